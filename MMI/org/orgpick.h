// The organiser's phonebook pick: set before it opens the phonebook, the
// picked name and number come back.
#pragma once

#include "rtkgener.h"

extern u8 gv_OrgPb;
extern char OrgPbName[51], OrgPbPhoneNum[42];
