// Power saving: the sleep-veto field every module sets its bit in, the sleep
// state, the background loop of the idle task and the wake-up treatment.
#pragma once

#include "rtkgener.h"

extern u32 v_dpw_SleepBitField;  // in protected RAM
extern u16 v_dpw_FrameInterruptInSleep;
extern u16 v_dpw_AskedSleepTime;  // 0xFFFF none, 0xFFFE switched off
extern u8 v_dpw_DSPSleep;  // 0 asleep, 1 running, 2 just restarted, 3 restarted a frame ago
extern u32 v_dpw_WakedUpTimeNew;  // in protected RAM

// Layer 1's request: 0 stay awake, 1 a frame at a time, n >= 2 sleep n - 1
// frames.
void dpw0_1SetSleepTime(u16 vp_AskedSleepTime);
void dpw0_0BackgroundLoop();
void dpw0_12WakeUpTreatment();
