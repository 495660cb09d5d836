// Inter-processor link: the fatal cause for the master and what the master
// wrote into the shared-memory record.
#pragma once

#include "rtkgener.h"

// Writes the fatal cause into the shared-memory record and raises the
// master's interrupt.
void dpram_send_BDCause(u32 vp_Code);
u8 Tipc7_21GetStartType();   // byte 26: the start type
u8 Tipc7_23GetRamumpOn();    // byte 27: the RAM-dump flag
u32 Tipc7_25GetBDCause();    // bytes 20-23: the master's fatal cause
// Byte 120 of the settings shared memory: calibration section 3 still holds
// its defaults.
void Tipc10_SetCalCheck();
