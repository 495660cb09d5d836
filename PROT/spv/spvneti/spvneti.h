// Network supervisor, process SPN (44): the functions it offers other processes.
#pragma once

#include "rtkgener.h"

// The visited network's MCC word in the SIM's digit order (460: 0x64F0);
// 0xFFFF when none.
u16 spn1_141GetVisitedMcc();
// The last circuit-switched registration state reported by MM (0-3; 2 is
// full service).
extern u8 v_spn_CurrRegState;
