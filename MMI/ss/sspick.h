// Call forwarding's phonebook pick: set before it opens the phonebook, the
// picked number (20 characters) comes back.
#pragma once

#include "rtkgener.h"

extern u8 gv_CfPb;
extern char CfPbPhoneNum[21];
