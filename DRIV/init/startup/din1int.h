// Interrupts: routing tables, wrappers, frame treatment, the FIQ entry and
// the interrupt history.
#pragma once

#include "din2ctl.h"

enum : u8 { DIN_NB_SOURCES = 29 };

// Routing tables (source -> wrapper).
extern const t_din_Routine InterruptRoutTableIRQ[DIN_NB_SOURCES];
extern const t_din_Routine InterruptRoutTableFIQ[DIN_NB_SOURCES];

// Entries from the kernel's IRQ entry and the FIQ entry.
void InterruptHandler_IRQ();
void din1_23IntHandler_FIQ(u8 vp_Source);
void din1_23terIntHandler_IRQ();
void din1_23bisIntHandler_FIQ();

void InterruptHandler_FIQ();

// Frame interrupt and timers.
void din1_1FrameInterrupt();
void din1_1FrameTreatment();
void din1_3TimerTreatment();

// Interrupt history in the DSP trace buffer.
void din1_History(u16 vp_Marker);
