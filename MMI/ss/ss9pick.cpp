// Call forwarding's phonebook pick record.
#include "sspick.h"

u8 gv_CfPb;
char CfPbPhoneNum[21];
