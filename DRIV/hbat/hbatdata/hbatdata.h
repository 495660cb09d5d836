// The battery's state as the drivers below the battery process read it.
#pragma once

#include "rtkgener.h"

// The voltage is under the transmitter's compensation threshold (written
// with interrupts locked: layer 1 reads it in its frame interrupt).
extern bool v_hbat_LowBatIndication;
// 0, 5, 10, 15, 20 or 255 (unknown); kept across a restart.
extern u8 v_hbat_StateOfChargeLevel;
