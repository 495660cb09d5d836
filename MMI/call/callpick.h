// The DTMF editor's phonebook pick during a call: the flag and the picked
// name and number.
#pragma once

#include "rtkgener.h"

extern char CallDtmfPbName[51], CallDtmfPhoneNum[42];
extern u8 gv_CallDtmfPb;
