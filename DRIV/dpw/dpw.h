// Power saving: the sleep-veto field every module sets its bit in, the sleep
// state, the background loop of the idle task and the wake-up treatment.
#pragma once

#include "rtkgener.h"

extern u32 v_dpw_SleepBitField;  // in protected RAM

// Bits of the veto field.
enum t_SleepFlags : u32 {
  DPW_FIRST_CALIBRATION = 1u << 0,
  DPW_CALIBRATION_IN_PROGRESS = 1u << 1,
  DPW_CALIBRATION_MUST_BE_DONE = 1u << 2,
  DPW_CALI_LAUNCHED_OR_TESTED_OK = 1u << 3,
  DPW_MELODY_DSP_IN_PROGRESS = 1u << 5,
  DPW_SIM = 1u << 10,
  DPW_SPEECH = 1u << 11,
  DPW_UART1_USED = 1u << 17,
  DPW_UART1_TX = 1u << 18,
  DPW_UART1_RX = 1u << 19,
  DPW_PCM = 1u << 29,
  DPW_STOP_LOOP = 0x00103000u,   // the background loop returns at once
  DPW_NO_SLEEP = 0xE46EC580u,    // neither deep sleep nor clock halt
  DPW_NO_DEEP_SLEEP = 0xDFFFFFF4u,
};
extern u16 v_dpw_FrameInterruptInSleep;
extern u16 v_dpw_AskedSleepTime;  // 0xFFFF none, 0xFFFE switched off
extern u8 v_dpw_DSPSleep;  // 0 asleep, 1 running, 2 just restarted, 3 restarted a frame ago
extern u32 v_dpw_WakedUpTimeNew;  // in protected RAM
extern u8 v_dpw_StopSleepExit;    // 1 after a deep-sleep stop mode: the transceiver is re-programmed
extern s16 v_dpw_SumDeltaFoi;     // frequency corrections since the last sleep-clock calibration

// Layer 1's request: 0 stay awake, 1 a frame at a time, n >= 2 sleep n - 1
// frames.
void dpw0_1SetSleepTime(u16 vp_AskedSleepTime);
void dpw0_0BackgroundLoop();
void dpw0_12WakeUpTreatment();
