// The sleep-veto field every module sets its bit in, and the power-saving
// state the DSP interface reads and writes; power saving itself is in
// dpw.h.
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
  DPW_SLEEP_FORBID_BY_GSM_STRING1 = 1u << 12,
  DPW_UART1_USED = 1u << 17,
  DPW_UART1_TX = 1u << 18,
  DPW_UART1_RX = 1u << 19,
  DPW_SLEEP_FORBID_BY_TAT = 1u << 20,
  DPW_PCM = 1u << 29,
  DPW_STOP_LOOP = 0x00103000u,   // the background loop returns at once
  DPW_NO_SLEEP = 0xE46EC580u,    // neither deep sleep nor clock halt
  DPW_NO_DEEP_SLEEP = 0xDFFFFFF4u,
};

extern u8 v_dpw_StopSleepExit;  // 1 after a deep-sleep stop mode: the transceiver is re-programmed
extern s16 v_dpw_SumDeltaFoi;   // frequency drift since the last calibration (layer 1)
