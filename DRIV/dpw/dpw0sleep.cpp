// Background loop of the idle task, layer 1's sleep requests, deep sleep
// and the wake-up treatment.
#include "din2ctl.h"
#include "din3gd.h"
#include "din5reg.h"
#include "din6cpu.h"
#include "dpw.h"
#include "dpw9int.h"
#include "dsp.h"
#include "dspcmd.h"
#include "hen0data.h"
#include "l1aprim.h"
#include "rtkcore.h"
#include "rtktimer.h"

// Picks, on each pass of the idle task, between running on, halting the clock until the next
// request, and a deep sleep over several frames with the DSP asleep too. A deep sleep goes from
// dpw0_2PutMobileInSleepMode into the clock stop, where dpw0_12WakeUpTreatment latches the counter
// and frame timer, and on to dpw0_13WakeUp, which credits the frames slept to the kernel.
// v_dpw_AskedSleepTime ties this to layer 1: it holds the frames still to sleep, 0xFFFF for no
// request, and is counted down one by one by dpw0_3L1SleepMode or in bulk at the wake-up.
u16 v_dpw_AskedSleepTime = 0xFFFF;
u16 v_dpw_MaxSleepDuration = 0xFFFF;
u16 v_dpw_ProgrammedSleepTime;
u16 v_dpw_L1SleepTime;
u16 v_dpw_FrameInterruptInSleep;
// 1 allows a deep sleep, 0 holds from the DSP's sleep command on, and 2 follows a wake-up;
// DeepSleepAllowed accepts 1 alone.
u8 v_dpw_DSPSleep = 1;
u8 v_dpw_ModePWSEntered;
u8 v_dpw_WakeUpInterrupt;
u8 v_dpw_NumberSleepEntries;
u8 v_dpw_Inc10Sleep;
u16 v_dpw_Number10sleep;
u8 v_dpw_StopModeByMacro;
u8 v_dpw_StopDuringCali;
u8 v_dpw_FirstBDExt;
u16 v_dpw_SCounter;
u32 v_dpw_QBC, v_dpw_QBCPSM, v_dpw_QBCWU;
u32 v_dpw_CumWakeUpL1, v_dpw_CumWakeUpOther;
u32 a_dpw_SleepBit[32];
u32 v_dpw_fncount;
u8 v_dpw_sleepflagcount;
DIN_PROTECTED_RAM u32 v_dpw_SleptTimeNew;
DIN_PROTECTED_RAM u32 v_dpw_SleepTimeRequestNew;
DIN_PROTECTED_RAM u32 v_dpw_WakedUpTimeNew;
DIN_PROTECTED_RAM u32 v_dpw_WakeUp;

namespace {

enum : u16 { FRAME_BIT = 1u << 14, DSP_RESULT_BIT = 1u << 13, UART0_BITS = 0x0700, EXT_LINE_BITS = 0x0003 };
enum : u8 { SLEEP_LEVEL = 7, DSP_ERROR = 0x02, LONG_RUN = 10 };
enum : u32 {
  QBC_SLEEP_LIMIT = 17400,
  QBC_CANCEL_LOW = 1828,
  QBC_CANCEL_HIGH = 2199,
  QBC_EARLY = 801,
  QBC_LATE = 16000,
  QBC_RESTART_GAP = 206,
  QBC_RESUME = 534,
  QBC_NOT_TAKEN_LOW = 1025,
  WAKEUP_POLLS = 10000,
};
enum : u32 { REG_WAKE_THRESHOLD = 0xFFFF9507 };

u16 Pending() { return static_cast<u16>(din5_Rd16(DIN_REG_ICU_PENDING_CLEAR) & din5_Rd16(DIN_REG_ICU_ENABLE)); }
// Also the lines above 15 (DMA), which the pending register does not show.
bool NothingPending() { return Pending() == 0 && !din6_InterruptRequested(); }
bool ModeIs(u8 a, u8 b) { return v_l1a_Mode == a || v_l1a_Mode == b; }

void Marker(u16 vp_Code) {
  dsp0_TraceWord(DPW_MARKER);
  dsp0_TraceWord(vp_Code);
  dsp0_CommitTrace();
}

// Polls the frame timer until it has moved on vp_Gap quarter-bits.
void WaitQuarterBits(u32 vp_Gap) {
  const u32 vl_Start = dpw9_FrameTimer();
  for (;;) {
    const u32 t = dpw9_FrameTimer();
    // The timer wraps at 20,000: from 19,900 to 106 counts as 206. The gap must stay below one
    // frame, or the loop never ends.
    const u32 vl_Moved = t >= vl_Start ? t - vl_Start : t + DPW_FRAME_TICKS - vl_Start;
    if (vl_Moved >= vp_Gap) return;
    hostbus_BusyPoll();
  }
}

void RestartDspWithMarker(u16 vp_Code) {
  WaitQuarterBits(QBC_RESTART_GAP);
  Marker(vp_Code);
  DSP0_3Send();
}

void ClearCounters() {
  din5_Wr16(DPW_REG_SLEEP_LONG, 0);
  din5_Wr16(DPW_REG_SLEEP_SHORT, 0);
}

void HaltIfNothingPending() {
  if (NothingPending()) dpw2_0SetSleepMode();
}

void ExternalLinesCheck(u32 vp_Code) {
  if ((din5_Rd16(DIN_REG_ICU_ENABLE) & EXT_LINE_BITS) && v_dpw_FirstBDExt == 1) {
    v_dpw_FirstBDExt = 0;
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code);
  }
}

// A timer channel whose interrupt is enabled is armed or not yet served;
// the timer units stop with the clock in deep sleep.
bool TimersPending() {
  return (din5_Rd16(DIN_REG_TIMER0_CONTROL) | din5_Rd16(DIN_REG_TIMER1_CONTROL)) & DIN_TIMER_CHANNEL_ENABLES;
}

// In modes 2 and 5 the calibration flag must be set, in the others clear, so
// dpw0_10StartCaliIfNeeded has to run earlier in the pass. A calibration still owed vetoes through
// DPW_NO_DEEP_SLEEP; one in progress does not.
bool DeepSleepAllowed() {
  const u32 f = v_dpw_SleepBitField;
  const bool vl_Cali = (f & DPW_CALI_LAUNCHED_OR_TESTED_OK) != 0;
  return v_dpw_DSPSleep == 1 && v_dpw_AskedSleepTime >= 2 && v_dpw_AskedSleepTime < 0xFFFF &&
         (f & DPW_NO_DEEP_SLEEP) == 0 && vl_Cali == ModeIs(2, 5) && !TimersPending() && v_l1a_Mode != 1;
}

// Frames to the next kernel timer: 2n - tick phase - 1, none 0xFFFF.
u16 FramesToNextTimer() {
  const u32 n = RtkDetermineSleep();
  if (n == 0xFFFFFFFFu) return 0xFFFF;
  const u64 vl_Frames = 2ull * n;
  // 5 ticks at phase 0 give 10 - 1 = 9 frames; 1 tick at phase 1 gives 0, which keeps the caller
  // out of deep sleep.
  const u64 vl_Used = static_cast<u64>(v_din1_RtkTick) + 1;
  if (vl_Frames <= vl_Used) return 0;
  return vl_Frames - vl_Used > 0xFFFF ? 0xFFFF : static_cast<u16>(vl_Frames - vl_Used);
}

// A deep sleep refused as too early in the frame: the frame timer position
// from which the next pass of the loop may take it.
u32 gv_SleepFrom;

u16 Least(u16 a, u16 b) { return a < b ? a : b; }

// Step 6 of the deep sleep: the DSP's error words, a blocking report.
void DspErrorCheck() {
  if (!(din5_Rd8(DSP_PORT_STATUS) & DSP_ERROR)) return;
  Marker(5);
  DSP0_3Send();
  u16 w[3];
  for (u16& x : w) x = dsp0_ReadWord(DPW_GD_DSP_ERROR);
  dsp0_CommitTrace();
  din3_0GeneralDefense(DIN_GD_BLOCKING, DPW_GD_DSP_ERROR + (w[0] == 0xFF03 ? (w[2] & 0xFF) : 0));
}

// In modes 2 and 5 the long counter takes over after 11 short sleeps, since only those raise
// v_dpw_NumberSleepEntries. v_dpw_ModePWSEntered records the choice, which the wake-up needs to
// read the right counter.
u32 ChooseCounter() {
  const bool vl_Run = v_dpw_NumberSleepEntries > LONG_RUN && (v_l1a_Mode == 1 || ModeIs(2, 5));
  if (vl_Run) {
    v_dpw_ModePWSEntered = 1;
    if (!v_dpw_Inc10Sleep && v_dpw_Number10sleep < 0xFFFF) ++v_dpw_Number10sleep;
    v_dpw_Inc10Sleep = 1;
    return DPW_REG_SLEEP_LONG;
  }
  v_dpw_Inc10Sleep = 0;
  if (!(v_l1a_Mode == 1 || ModeIs(2, 5))) v_dpw_NumberSleepEntries = 0;
  if (v_dpw_StopModeByMacro || v_dpw_StopDuringCali) {
    v_dpw_ModePWSEntered = 1;
    return DPW_REG_SLEEP_LONG;
  }
  v_dpw_ModePWSEntered = 0;
  return DPW_REG_SLEEP_SHORT;
}

}  // namespace

t_dpw_Routine p_dpw_Layer1FrameRoutine;

t_din_Routine dpw9_ReinstallFrameRoutine() {
  const bool vl_Layer1 = (env_MobileFlag(ENV_MOBILE_ON) || v_env_PhaseSwitchoff == 1) && p_dpw_Layer1FrameRoutine;
  const t_din_Routine r = vl_Layer1 ? p_dpw_Layer1FrameRoutine : DSP0_3Send;
  din2_8ResetFrameIntTo(r);
  return r;
}

u32 dpw9_FrameTimer() { return din5_Rd16(DIN_REG_FRAME_TIMER); }

// 0 cancels a pending request, 1 only resets the frame count, and n from 2 up stores n - 1 and
// routes the frame interrupt to dpw0_3L1SleepMode.
void dpw0_1SetSleepTime(u16 vp_AskedSleepTime) {
  if (vp_AskedSleepTime == 0) {
    if (v_dpw_AskedSleepTime != 0xFFFF) {
      v_dpw_AskedSleepTime = 0xFFFF;
      dpw9_ReinstallFrameRoutine();
    }
    return;
  }
  v_dpw_FrameInterruptInSleep = 1;
  if (vp_AskedSleepTime == 1) return;
  v_dpw_AskedSleepTime = v_dpw_L1SleepTime = static_cast<u16>(vp_AskedSleepTime - 1);
  din2_8ResetFrameIntTo(dpw0_3L1SleepMode);
}

// A stored 2 goes 1, 0, 0xFFFF over three frame interrupts: two sleep frames, then the wrap ends
// the request. Layer 1's reinstalled routine is called directly so that it handles this frame as
// well.
void dpw0_3L1SleepMode() {
  v_dpw_AskedSleepTime = static_cast<u16>(v_dpw_AskedSleepTime - 1);
  if (v_dpw_AskedSleepTime != 0xFFFF) {
    ++v_dpw_FrameInterruptInSleep;
    Marker(1);
    DSP0_3Send();
    ++v_dpw_SleepTimeRequestNew;
    return;
  }
  const t_din_Routine r = dpw9_ReinstallFrameRoutine();
  if (r != DSP0_3Send) {
    r();
    ++v_dpw_WakedUpTimeNew;
  }
}

void dpw0_0BackgroundLoop() {
  if (v_dpw_SleepBitField & DPW_STOP_LOOP) {
    dpw9_Spin();
    return;
  }
  u32 s = mc_rtk_save_disable_int();
  dpw0_10StartCaliIfNeeded();
  mc_rtk_restore_int(s);

  s = mc_rtk_save_disable_all_int();
  RtkEnterRegion();
  const u8 vl_Level = din5_Rd8(DIN_REG_ICU_LEVEL);
  // At level 7 a request stays pending instead of being served, so one that arrives between the
  // last check and the clock stop still ends the stop.
  din5_Wr8(DIN_REG_ICU_LEVEL, SLEEP_LEVEL);
  mc_rtk_restore_all_int(s);

  if (v_dpw_sleepflagcount) {
    for (u32 i = 0; i < 32; ++i) a_dpw_SleepBit[i] += (v_dpw_SleepBitField >> i) & 1;
    ++v_dpw_fncount;
  }
  const u32 vl_Halts = dpw9_Stops();
  gv_SleepFrom = 0;
  if (!(v_dpw_SleepBitField & DPW_NO_SLEEP) && (din5_Rd16(DIN_REG_ICU_ENABLE) & FRAME_BIT)) {
    if (!env_MobileFlag(ENV_MOBILE_ON) && v_env_PhaseSwitchoff != 1) v_dpw_AskedSleepTime = 0xFFFE;
    if (DeepSleepAllowed()) {
      ExternalLinesCheck(DPW_GD_EXT_LINES_SLEEP);
      v_dpw_QBC = dpw9_FrameTimer();
      if (v_dpw_QBC < QBC_SLEEP_LIMIT && !(Pending() & FRAME_BIT))
        dpw0_2PutMobileInSleepMode();
      else
        HaltIfNothingPending();
    } else {
      ExternalLinesCheck(DPW_GD_EXT_LINES_HALT);
      if (NothingPending()) {
        ClearCounters();
        dpw2_0SetSleepMode();
      }
    }
  }

  din5_Wr8(DIN_REG_ICU_LEVEL, vl_Level);
  RtkLeaveRegion();
  // Without a clock stop in this pass, wait for an interrupt or for the position in gv_SleepFrom.
  // The old level is back by now, so requests can be served.
  if (dpw9_Stops() == vl_Halts) dpw9_Spin(gv_SleepFrom);
}

void dpw0_2PutMobileInSleepMode() {
  v_dpw_WakeUpInterrupt = 0;
  v_dpw_ProgrammedSleepTime =
      Least(Least(FramesToNextTimer(), v_dpw_AskedSleepTime), v_dpw_MaxSleepDuration);
  if (v_dpw_ProgrammedSleepTime < 2) {
    HaltIfNothingPending();
    return;
  }
  const u16 vl_Enable = din5_Rd16(DIN_REG_ICU_ENABLE);
  // UART0 requests must not end the sleep; only the bits that were set before are put back
  // afterwards.
  din5_Wr16(DIN_REG_ICU_ENABLE, static_cast<u16>(vl_Enable & ~UART0_BITS));
  const u32 vl_Timer = dpw9_FrameTimer();
  // Inside this window, at 2,000 say, the sleep is given up before the DSP is touched, so nothing
  // has to be restarted.
  if (vl_Timer >= QBC_CANCEL_LOW && vl_Timer <= QBC_CANCEL_HIGH) {
    din5_Wr16(DIN_REG_ICU_ENABLE, vl_Enable);
    ClearCounters();
    return;
  }
  v_dpw_DSPSleep = 0;
  DSP4_2SleepDSP();
  // Writing 0 to a bit clears it. A DSP result left over would, if enabled, count as pending below
  // and cancel the sleep.
  din5_Wr16(DIN_REG_ICU_PENDING_CLEAR, static_cast<u16>(~DSP_RESULT_BIT));

  const u32 vl_Counter = ChooseCounter();
  din5_Wr16(vl_Counter, v_dpw_ProgrammedSleepTime);
  DspErrorCheck();
  const bool vl_Short = vl_Counter == DPW_REG_SLEEP_SHORT;
  if (vl_Short) din5_Wr16(DPW_REG_CLOCK_CONTROL, din5_Rd16(DPW_REG_CLOCK_CONTROL) | DPW_SHORT_SLEEP_BIT);

  if (!NothingPending()) {
    v_dpw_DSPSleep = 1;
    RestartDspWithMarker(2);
  } else {
    v_dpw_QBCPSM = dpw9_FrameTimer();
    // The clock may stop from 801 up to 15,999. At 700 the next pass is put off until 801; at
    // 16,500 gv_SleepFrom stays 0 and the loop waits for an interrupt.
    if (v_dpw_QBCPSM < QBC_EARLY || v_dpw_QBCPSM >= QBC_LATE) {
      if (v_dpw_QBCPSM < QBC_EARLY) gv_SleepFrom = QBC_EARLY;
      v_dpw_DSPSleep = 1;
      RestartDspWithMarker(3);
    } else {
      if (vl_Short) ++v_dpw_NumberSleepEntries;
      dpw2_0SetSleepMode();
      if (v_dpw_WakeUpInterrupt)
        dpw0_13WakeUp();
      else
        RestartDspWithMarker(4);
    }
  }
  while (dpw9_FrameTimer() < QBC_RESUME) hostbus_BusyPoll();

  din5_Wr16(DPW_REG_CLOCK_CONTROL, din5_Rd16(DPW_REG_CLOCK_CONTROL) & ~DPW_SHORT_SLEEP_BIT);
  din5_Wr16(DIN_REG_ICU_ENABLE, static_cast<u16>(din5_Rd16(DIN_REG_ICU_ENABLE) | (vl_Enable & UART0_BITS)));
  ClearCounters();
}

void dpw0_12WakeUpTreatment() {
  v_dpw_WakeUpInterrupt = 1;
  v_dpw_SCounter = din5_Rd16(v_dpw_ModePWSEntered ? DPW_REG_SLEEP_LONG : DPW_REG_SLEEP_SHORT);
  v_dpw_QBCWU = dpw9_FrameTimer();
}

void dpw0_13WakeUp() {
  u32 vl_Polls = 0;
  while (!(din5_Rd16(DIN_REG_ICU_PENDING_CLEAR) & FRAME_BIT)) {
    if (vl_Polls == WAKEUP_POLLS) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, DPW_GD_NO_FRAME_AFTER_WAKEUP);
      break;
    }
    vl_Polls += hostbus_BusyPolls(WAKEUP_POLLS - vl_Polls);
  }
  const u16 r = din5_Rd16(v_dpw_ModePWSEntered ? DPW_REG_SLEEP_LONG : DPW_REG_SLEEP_SHORT);
  // A counter at 0 with the timer further on than at entry is taken as a sleep that did not
  // happen: it is reported and no frame is credited.
  if (v_dpw_QBCPSM >= QBC_NOT_TAKEN_LOW && v_dpw_QBCPSM < v_dpw_QBCWU && v_dpw_SCounter == 0) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, DPW_GD_SLEEP_NOT_TAKEN);
    v_dpw_DSPSleep = 1;
    return;
  }
  v_dpw_StopSleepExit = 1;
  DSP7_0InitAll(2);
  v_dpw_DSPSleep = 2;
  // Programmed less left: 10 with 1 left means 9 slept.
  const s32 s = static_cast<s32>(v_dpw_ProgrammedSleepTime) - r;
  if (s <= 0) return;
  v_dpw_SleptTimeNew += static_cast<u32>(s);
  v_dpw_FrameInterruptInSleep = static_cast<u16>(v_dpw_FrameInterruptInSleep + s);
  if (!v_dpw_StopModeByMacro && !v_dpw_StopDuringCali && s > din5_Rd8(REG_WAKE_THRESHOLD)) ++v_dpw_WakeUp;
  // Two frames make a tick: phase 1 plus 9 frames is 10, so 5 ticks and phase 0. An odd frame is
  // kept in v_din1_RtkTick, or the kernel would lose it.
  const u32 vl_Frames = v_din1_RtkTick + static_cast<u32>(s);
  v_din1_RtkTick = static_cast<u8>(vl_Frames % 2);
  RtkUpdateTimerAfterSleep(vl_Frames / 2);
  // The programmed time never exceeds the asked one, so t is at least -1, seen as 0xFFFF: 6 asked
  // and 6 slept ends the request. 10 asked and 9 slept gives 0, and 1 is stored.
  const u16 t = static_cast<u16>(v_dpw_AskedSleepTime - s - 1);
  if (t == 0xFFFF) {
    ++v_dpw_CumWakeUpL1;
    v_dpw_AskedSleepTime = 0xFFFF;
    dpw9_ReinstallFrameRoutine();
  } else {
    ++v_dpw_CumWakeUpOther;
    v_dpw_AskedSleepTime = static_cast<u16>(t + 1);
  }
}
