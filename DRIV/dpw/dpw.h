// Power saving: the sleep-veto field every module sets its bit in, the
// background loop of the idle task (clock halt or deep sleep for a number
// of frames), the wake-up treatment that credits the frames slept, and the
// calibration of the 32 kHz clock.
#pragma once

#include "dpwdata.h"
#include "rtkgener.h"

// Sleep control state (frame counts).
extern u16 v_dpw_AskedSleepTime;  // 0xFFFF none, 0xFFFE switched off
extern u16 v_dpw_MaxSleepDuration;
extern u16 v_dpw_ProgrammedSleepTime;
extern u16 v_dpw_L1SleepTime;
extern u16 v_dpw_FrameInterruptInSleep;
extern u8 v_dpw_DSPSleep;  // 0 asleep, 1 running, 2 just restarted, 3 restarted a frame ago
extern u8 v_dpw_ModePWSEntered;  // 1: the long sleep counter is used
extern u8 v_dpw_WakeUpInterrupt;
extern u8 v_dpw_NumberSleepEntries;
extern u8 v_dpw_Inc10Sleep;
extern u16 v_dpw_Number10sleep;
extern u8 v_dpw_StopModeByMacro;
extern u8 v_dpw_StopDuringCali;
extern u8 v_dpw_FirstBDExt;
extern u16 v_dpw_SCounter;  // sleep counter at the wake-up
extern u32 v_dpw_QBC, v_dpw_QBCPSM, v_dpw_QBCWU;  // frame timer before, at and after the sleep
extern s32 v_dpw_RadioTemp_Variation;
extern s32 v_dpw_PreviousRadioTemp;
// Statistics; a_dpw_SleepBit and v_dpw_fncount only while
// v_dpw_sleepflagcount is set.
extern u32 v_dpw_CumWakeUpL1, v_dpw_CumWakeUpOther;
extern u32 a_dpw_SleepBit[32];
extern u32 v_dpw_fncount;
extern u8 v_dpw_sleepflagcount;
// In protected RAM.
extern u32 v_dpw_SleptTimeNew, v_dpw_SleepTimeRequestNew, v_dpw_WakedUpTimeNew, v_dpw_WakeUp;
extern u32 v_dpw_NbCalibrationNew, v_dpw_CalibrationL1New, v_dpw_CalibrationTempNew, v_dpw_CalibrationFOINew;

enum : u32 {
  DPW_GD_EXT_LINES_SLEEP = 0x3B000000,
  DPW_GD_EXT_LINES_HALT = 0x3B000001,
  DPW_GD_DSP_ERROR = 0x3B000200,
  DPW_GD_NO_FRAME_AFTER_WAKEUP = 0x3B000D00,
  DPW_GD_SLEEP_NOT_TAKEN = 0x3B000D01,
};
enum : u16 { DPW_MARKER = 0xFA02 };
// The cyclic process's calibration timer and its length in ticks.
enum : u32 { DPW_CALIBRATION_TIMER = 0x00090966, DPW_CALIBRATION_TICKS = 412 };
enum : u64 { DPW_DRIFT_THRESHOLD = 0x7270E000 };

// Layer 1's frame routine, installed by the environment's start: the
// routine that ends a sleep while the handset is on (else DSP0_3Send).
typedef void (*t_dpw_Routine)();
extern t_dpw_Routine p_dpw_Layer1FrameRoutine;

// Layer 1's request: 0 stay awake, 1 a frame at a time, n >= 2 sleep n - 1
// frames.
void dpw0_1SetSleepTime(u16 vp_AskedSleepTime);
// Called by the idle task after every watchdog reload.
void dpw0_0BackgroundLoop();
void dpw0_2PutMobileInSleepMode();
// The frame routine while layer 1 sleeps.
void dpw0_3L1SleepMode();
void dpw0_10StartCaliIfNeeded();
void dpw0_11DoCalibration();
// The wake-up interrupt (FIQ source 15).
void dpw0_12WakeUpTreatment();
void dpw0_13WakeUp();
void dpw0_20EndCalibration();
// Stops the processor's clock until an interrupt request.
void dpw2_0SetSleepMode();
