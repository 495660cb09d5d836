// GMM's timers: identities and durations, the GPRS Timer conversion, the
// READY and standby rules, the two functions LLC calls from its own task,
// and the pauses. LLC's task is more urgent than GMM's: every change of the
// running flags and of the state sent to RR is made with task switches
// locked, in LLC's calls and in GMM's own.
#include "gmm0int.h"
#include "sm.h"

namespace {

// The low byte of each code is 0 and takes the offending timer or protocol discriminator: a
// discriminator of 5 would be reported as 0xD3290605.
enum : u32 { GD_START = 0xD3290100, GD_STOP = 0xD3290300, GD_PD = 0xD3290600 };
// One tick is two frames, so frame counts are halved before use. SUPERVISION_TICKS is already in
// ticks and equals what MsToTicks gives for 15000.
enum : u32 { SUPERVISION_TICKS = 1626, DECIHOUR_FRAMES = 77760, MINUTE_FRAMES = 12960 };
enum : u8 { UNIT_DEACTIVATED = 7, MT_ATTACH_REQ = 0x01, MT_ATTACH_CMPL = 0x03, MT_DETACH_REQ = 0x05, MT_DETACH_ACC = 0x06,
            MT_UPDATE_REQ = 0x08 };

// No task switch while it lives.
class Locked {
 public:
  Locked() { RtkEnterRegion(); }
  ~Locked() { RtkLeaveRegion(); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

// The flag, not the kernel timer, says whether a timer counts as running. A timer without a flag
// here is refused by the start and stop functions.
u8* Flag(t_OperationType vp_Timer) {
  switch (vp_Timer) {
    case T3302: return &v_gmm_T3302Running;
    case T3310: return &v_gmm_T3310Running;
    case T3311: return &v_gmm_T3311Running;
    case T3312: return &v_gmm_T3312Running;
    case T3314: return &v_gmm_T3314Running;
    case T3321: return &v_gmm_T3321Running;
    case T3330: return &v_gmm_T3330Running;
    case TEXTINCTION: return &v_gmm_TExtinctionRunning;
    default: return nullptr;
  }
}

t_TimerID Identity(t_OperationType vp_Timer) { return rtk_TimerIdentity(0, PROCESS_GMM, vp_Timer); }

void Kernel(t_OperationType vp_Timer, u32 vp_Ticks) {
  RtkStartTimer(Identity(vp_Timer), Rtk06_3DetermineTaskNumber(PROCESS_GMM), vp_Ticks, RTK_TIMER_ONE_SHOT, 0);
}

// Frames of 4615 microseconds, halved to ticks, plus one so that the result is never 0: 300 ms
// gives 65 frames, then 32 + 1 = 33 ticks. The product must fit 32 bits, so the argument may not
// exceed 4294967.
u32 MsToTicks(u32 vp_Ms) { return (vp_Ms * 1000 / 4615) / 2 + 1; }
u8 Unit(u8 vp_Timer) { return static_cast<u8>(vp_Timer >> 5); }
u8 Value(u8 vp_Timer) { return static_cast<u8>(vp_Timer & 0x1F); }

// READY again: the READY timer restarted, or standby left.
void RestartReady() {
  if (v_gmm_T3314Running != 0) {
    gmm41_04ReStartTimer(T3314);
  } else if (v_gmm_T3312Running != 0 && gmm41_ReadyTimerNotZero()) {
    gmm41_03StopTimer(T3312);
    gmm41_04ReStartTimer(T3314);
    gmm35_01SendRrGprsStateReq(GMM_READY);
  }
}

bool NoCell() { return v_gmm_CellIdentity == 0xFFFF; }

}  // namespace

// The top three bits are the unit, the low five the value. 0x21 is unit 1, value 1: 12960 / 2 + 1
// = 6481 ticks. 0x49 is unit 2, value 9: 349921 ticks. A result of 0 means that no kernel timer is
// to run.
u32 gmm41_02CalcTimerInTick(u8 vp_TimerGprs) {
  const u64 vl_Value = Value(vp_TimerGprs);
  if (vl_Value == 0) return 0;
  switch (Unit(vp_TimerGprs)) {
    case 0: return static_cast<u32>((vl_Value * 2000000 / 4615) / 2 + 1);
    case 1: return static_cast<u32>(vl_Value * MINUTE_FRAMES / 2 + 1);
    case 2: return static_cast<u32>(vl_Value * DECIHOUR_FRAMES / 2 + 1);
    case UNIT_DEACTIVATED: return 0;
    default: return static_cast<u32>((vl_Value * 60000000 / 4615) / 2 + 1);
  }
}

bool gmm41_ReadyTimerNotZero() {
  // A deactivated timer counts as not zero, because READY then lasts without end: 0xE0 gives true
  // although its value is 0, while 0x20 gives false.
  return Value(v_gmm_T3314Timeout) != 0 || Unit(v_gmm_T3314Timeout) == UNIT_DEACTIVATED;
}

void gmm41_01StartTimer(t_OperationType vp_Timer) {
  u8* pl_Flag = Flag(vp_Timer);
  if (pl_Flag == nullptr) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_START | (vp_Timer & 0xFF));
    return;
  }
  Locked vl_Lock;
  u32 vl_Ticks = 0;
  switch (vp_Timer) {
    case T3302:
      v_gmm_StoredT3302Timeout = 0;
      // A remaining time is in ticks already and goes before the configured one. Otherwise a
      // timeout of 2 gives 2 * 77760 / 2 + 1 = 77761 ticks.
      vl_Ticks = v_gmm_T3302RemainingTime != 0 ? v_gmm_T3302RemainingTime
                 : v_gmm_T3302Timeout != 0     ? u32{v_gmm_T3302Timeout} * DECIHOUR_FRAMES / 2 + 1
                                               : 0;
      break;
    case T3312:
      v_gmm_StoredT3312Timeout = 0;
      vl_Ticks = gmm41_02CalcTimerInTick(v_gmm_T3312Timeout);
      break;
    case T3314:
      vl_Ticks = gmm41_02CalcTimerInTick(v_gmm_T3314Timeout);
      // With a zero READY time the flag must stay down. A deactivated one passes, and is then
      // marked running with no kernel timer behind it.
      if (!gmm41_ReadyTimerNotZero()) return;
      break;
    case TEXTINCTION: vl_Ticks = MsToTicks(v_gmm_TExtinctionTimeout); break;
    default: vl_Ticks = SUPERVISION_TICKS; break;
  }
  *pl_Flag = 1;
  if (vl_Ticks != 0) Kernel(vp_Timer, vl_Ticks);
}

void gmm41_03StopTimer(t_OperationType vp_Timer) {
  u8* pl_Flag = Flag(vp_Timer);
  if (pl_Flag == nullptr) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_STOP | (vp_Timer & 0xFF));
    return;
  }
  Locked vl_Lock;
  // Read before the kernel timer is stopped. The remainder is stored only if the flag was up, so a
  // second stop does not overwrite it.
  const u32 vl_Left = RtkTimerExtractValue(Identity(vp_Timer));
  if (vp_Timer == T3302 && *pl_Flag != 0) v_gmm_StoredT3302Timeout = vl_Left;
  if (vp_Timer == T3312 && *pl_Flag != 0) v_gmm_StoredT3312Timeout = vl_Left;
  RtkStopTimer(Identity(vp_Timer));
  *pl_Flag = 0;
}

void gmm41_04ReStartTimer(t_OperationType vp_Timer) {
  // The outer lock keeps LLC's task from seeing the flag down between stop and start.
  Locked vl_Lock;
  gmm41_03StopTimer(vp_Timer);
  gmm41_01StartTimer(vp_Timer);
}

u32 gmm41_Left(t_OperationType vp_Timer) { return RtkTimerExtractValue(Identity(vp_Timer)); }

// Takes the duration from the caller and leaves the stored remainders alone. With 0 ticks the flag
// goes up but no expiry will follow.
void gmm41_StartFor(t_OperationType vp_Timer, u32 vp_Ticks) {
  u8* pl_Flag = Flag(vp_Timer);
  if (pl_Flag == nullptr) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_START | (vp_Timer & 0xFF));
    return;
  }
  Locked vl_Lock;
  *pl_Flag = 1;
  if (vp_Ticks != 0) Kernel(vp_Timer, vp_Ticks);
}

void gmm41_05ReStartT3314IfRunning() {
  Locked vl_Lock;
  RestartReady();
}

// Called for frames that were sent and for those that were dropped; vp_Transmit is 0 for sent. SM
// is confirmed in both cases, but only a sent frame can renew READY.
void gmm41_06StartGMMrequestTimer(u8 vp_Ti, u8 vp_PD, u8 vp_MsgTyp, u8 vp_Transmit) {
  Locked vl_Lock;
  const bool vl_Sent = vp_Transmit == 0;
  if (vp_PD == GMM_PD_SM) {
    smr2_12DataCnf(vp_Ti, vp_PD, vp_MsgTyp);
    if (vl_Sent) RestartReady();
    return;
  }
  if (vp_PD != GMM_PD_GMM) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_PD | vp_PD);
    return;
  }
  switch (vp_MsgTyp) {
    case MT_ATTACH_REQ:
      // While a retry timer runs or there is no cell, T3310 is not started. Otherwise it starts
      // even for a dropped frame, so its expiry still ends the attempt.
      if (v_gmm_T3311Running != 0 || v_gmm_T3302Running != 0 || NoCell()) return;
      if (vl_Sent) v_mma_GprsServiceStarted = 1;
      gmm41_04ReStartTimer(T3310);
      return;
    case MT_DETACH_REQ:
      if (v_gmm_DetachType == GMM_DETACH_POWER_OFF) {
        v_gmm_TExtinctionTimeout = 300;
        gmm41_04ReStartTimer(TEXTINCTION);
      } else if (v_gmm_SentGmmOpe == GMM_OPE_DETACH && !NoCell()) {
        gmm41_04ReStartTimer(T3321);
      }
      return;
    case MT_DETACH_ACC:
      if (v_gmm_DetachType == 1 && v_gmm_Cause != 2) {
        v_gmm_TExtinctionTimeout = 300;
        gmm41_04ReStartTimer(TEXTINCTION);
      }
      if (v_gmm_ForceToStandby == 0 && vl_Sent && v_gmm_T3330Running == 0) RestartReady();
      return;
    case MT_UPDATE_REQ:
      if (v_gmm_T3311Running != 0 || v_gmm_T3302Running != 0 || NoCell() ||
          v_gmm_DetachType == GMM_DETACH_POWER_OFF)
        return;
      gmm41_04ReStartTimer(T3330);
      return;
    case MT_ATTACH_CMPL:
      // Sent or dropped: MM may now register on its own.
      if (v_gmm_LauRejOwed != 0) {
        v_gmm_LauRejOwed = 0;
        // If a request from MM is waiting, its own handler will answer it, and a rejection here
        // would be a second answer.
        if (v_gmm_MmLauPendingReq == 0) gmm32_02SendMmGmLauRej(GMM_CLASS_NETWORK, GMM_CAUSE_NONE);
      }
      if (v_gmm_ForceToStandby == 0 && vl_Sent) RestartReady();
      return;
    default:
      if (v_gmm_ForceToStandby == 0 && vl_Sent) RestartReady();
      return;
  }
}

void gmm41_07ReadyOrStandbyAfterAccept() {
  Locked vl_Lock;
  // Deactivation outranks the network's order to standby. Otherwise that order or a zero value
  // leads to standby with T3312, and the rest to READY with T3314.
  const bool vl_Deactivated = Unit(v_gmm_T3314Timeout) == UNIT_DEACTIVATED;
  const bool vl_Standby = !vl_Deactivated && (v_gmm_ForceToStandby != 0 || Value(v_gmm_T3314Timeout) == 0);
  gmm35_01SendRrGprsStateReq(vl_Standby ? GMM_FORCED_STANDBY : GMM_READY);
  gmm41_01StartTimer(vl_Standby ? T3312 : T3314);
}

void gmm41_08ForceToStandby(u8 vp_ForceToStandby) {
  Locked vl_Lock;
  // In this state T3312 is neither stopped nor started here, only T3314 and RR's state change.
  const bool vl_UpdateMm = gmm_InState(s_gmm_RegAttemptingToUpdateMm);
  if (vp_ForceToStandby == 0 && v_gmm_GmmState != GMM_READY && gmm41_ReadyTimerNotZero()) {
    gmm35_01SendRrGprsStateReq(GMM_READY);
    if (!vl_UpdateMm) gmm41_03StopTimer(T3312);
    gmm41_01StartTimer(T3314);
  } else if (vp_ForceToStandby != 0 && v_gmm_GmmState == GMM_READY && Unit(v_gmm_T3314Timeout) != UNIT_DEACTIVATED) {
    gmm35_01SendRrGprsStateReq(GMM_FORCED_STANDBY);
    gmm41_03StopTimer(T3314);
    if (!vl_UpdateMm) gmm41_01StartTimer(T3312);
  }
  v_gmm_ForceToStandby = vp_ForceToStandby;
}

void gmm41_09ReadyTimerExpired(bool vp_UseT3312) {
  Locked vl_Lock;
  // The one-shot kernel timer has run out by itself, so only the flag is cleared. States 12 and 15
  // go on to T3312, state 14 does not.
  v_gmm_T3314Running = 0;
  gmm35_01SendRrGprsStateReq(GMM_STANDBY);
  if (vp_UseT3312) gmm41_01StartTimer(T3312);
}

// ---------------------------------------------------------------- pauses

namespace {
const t_OperationDescriptor* gp_gmm_StateBeforePause;
t_gmm_AfterPause gp_gmm_AfterPause;
}  // namespace

// Only one pause can be held, and it uses the TEXTINCTION timer. vp_Ticks must not be 0, or no
// expiry would end it.
const t_OperationDescriptor* gmm41_10Pause(u32 vp_Ticks, t_gmm_AfterPause pp_Then) {
  gp_gmm_StateBeforePause = gmm_ActiveState();
  gp_gmm_AfterPause = pp_Then;
  gmm41_StartFor(TEXTINCTION, vp_Ticks);
  return s_gmm_Pause;
}

GMM_HANDLER(gmm41_11PauseEnd) {
  gmm_Take(pp_Object);
  v_gmm_TExtinctionRunning = 0;
  const t_gmm_AfterPause pl_Then = gp_gmm_AfterPause;
  // Cleared before the call, so that a follow-up which sets a new one does not have it wiped.
  gp_gmm_AfterPause = nullptr;
  const t_OperationDescriptor* pl_Next = pl_Then != nullptr ? pl_Then() : nullptr;
  // A missing follow-up, or one that returns null, leads back to the state left at the pause.
  return pl_Next != nullptr ? pl_Next : gp_gmm_StateBeforePause;
}
