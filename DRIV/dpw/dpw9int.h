// Power saving's own registers and helpers.
#pragma once

#include "din2ctl.h"
#include "rtkgener.h"

enum : u32 {
  DPW_REG_SLEEP_LONG = 0xFFFF9302,
  DPW_REG_SLEEP_SHORT = 0xFFFF9306,
  DPW_REG_CLOCK_CONTROL = 0xFFFF9502,
  DPW_FRAME_TICKS = 20000,  // frame timer values per frame
};
enum : u16 { DPW_CLOCK_STOP = 0x0400, DPW_SHORT_SLEEP_BIT = 0x0200, DPW_WAKEUP_BIT = 0x8000 };

u32 dpw9_FrameTimer();
// Installs layer 1's frame routine while the handset is on or switching
// off, else the DSP transfer; returns it.
t_din_Routine dpw9_ReinstallFrameRoutine();
// Clock stops since start (dpw2_0SetSleepMode calls).
u32 dpw9_Stops();
// The idle loop runs on without stopping the clock: until the frame timer
// reaches vp_FrameTimer (its next pass then sees that position), or, for 0
// or a position already passed, until the next interrupt.
void dpw9_Spin(u32 vp_FrameTimer = 0);
