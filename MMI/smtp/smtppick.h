// The infrared exchange's phonebook send: the entry to send and the
// exchange's state word (bits 15 to 12: a send in progress).
#pragma once

#include "rtkgener.h"

extern char ga_IrdaPbName[61], ga_IrdaPbNb[42];
extern u16 gv_IrdaPbIndex, gv_IrdaState, gv_TempMeIndex;
// The card received last: numbers by type (mobile, home, other) and as
// received, name (UTF-8), e-mail, note (count and big-endian UCS-2).
extern char ga_InboxObjectNumber[3][43], ga_InboxObjectPbNumber[3][43], ga_InboxObjectName[61],
    ga_InboxObjectEmail[52];
extern u8 ga_InboxObjectNote[102];
