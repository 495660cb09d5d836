// Call forwarding's phonebook pick: set before it opens the phonebook, the
// picked number (20 characters) comes back.
#pragma once

#include "mcc.h"
#include "rtkgener.h"

extern u8 gv_CfPb;
extern char CfPbPhoneNum[21];
// The forwarding editor the phonebook returns to (picked or not).
extern const t_mcc mcc_ss_check_return_edit_screen[];
