// The infrared exchange's phonebook send: the entry to send and the
// exchange's state word (bits 15 to 12: a send in progress).
#pragma once

#include "rtkgener.h"

extern char ga_IrdaPbName[61], ga_IrdaPbNb[42];
extern u16 gv_IrdaPbIndex, gv_IrdaState, gv_TempMeIndex;
