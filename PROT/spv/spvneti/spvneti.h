// Network supervisor, process SPN (44): the functions it offers other processes.
#pragma once

#include "rtkgener.h"

// The visited network's MCC word in the SIM's digit order (460: 0x64F0);
// 0xFFFF when none.
u16 spn1_141GetVisitedMcc();
