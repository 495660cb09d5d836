// The messaging editors' pick record, until their screens are built.
#include "smspick.h"

u8 gv_SmsPb[2], gv_SmsPbInsert[2];
char SmsPbPhoneNum[43], gv_SmsPbName[52], SmsPbInsertPhoneNum[52], gv_SmsName[52];
