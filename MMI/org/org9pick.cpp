// The organiser's phonebook pick record.
#include "orgpick.h"

u8 gv_OrgPb;
char OrgPbName[51], OrgPbPhoneNum[42];
