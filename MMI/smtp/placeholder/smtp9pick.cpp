// The infrared exchange's phonebook send record.
#include "smtppick.h"

char ga_IrdaPbName[61], ga_IrdaPbNb[42];
u16 gv_IrdaPbIndex, gv_IrdaState, gv_TempMeIndex;
char ga_InboxObjectNumber[3][43], ga_InboxObjectPbNumber[3][43], ga_InboxObjectName[61], ga_InboxObjectEmail[52];
u8 ga_InboxObjectNote[102];
