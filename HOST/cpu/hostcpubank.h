// Processor model: what taking an IRQ or an FIQ banks for the mode it
// enters, as the processor does: the interrupted status word and the mode
// it ran in (the saved status), and the code address the interrupted
// context goes on at (the link register; the delivery point's caller).
#pragma once

#include <cstdint>

#include "rtkgener.h"

struct t_hostcpu_Banked {
  u32 v_Status;        // mask bits of the interrupted context
  u8 v_Interrupted;    // 0 task code, 1 an IRQ, 2 an FIQ
  uintptr_t v_Resume;  // where the interrupted context goes on
};
// The innermost IRQ's or FIQ's bank; all zero before any.
t_hostcpu_Banked hostcpu_Banked(bool vp_Fiq);
// True while the innermost interrupt being served is an FIQ.
bool hostcpu_InFiq();
