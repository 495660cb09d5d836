// The DTMF editor's phonebook pick record.
#include "callpick.h"

char CallDtmfPbName[51], CallDtmfPhoneNum[42];
