// The DTMF editor's phonebook pick during a call (gv_CallDtmfPb is the
// flag) and the DTMF string being edited.
#pragma once

#include "rtkgener.h"

extern char CallDtmfPbName[51], CallDtmfPhoneNum[42], ga_DTMFEditedString[43];
extern u8 gv_CallDtmfPb;
