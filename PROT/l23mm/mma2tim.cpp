// MM's timers: counts and precisions, running flags, the T3212 value
// changes and remainder, and the HPLMN timer after a rejected search.
#include "mma0int.h"

namespace {

// The low byte of both codes is zero, so OR-ing in an operation type below 256 leaves it readable
// in the report.
enum : u32 { GD_START = 0x0D020500, GD_STOP = 0x0D020600 };
// 38881 and 4665601 are 1 * 38880 + 1 and 120 * 38880 + 1, the count-plus-one form that
// Decihours() builds.
enum : u32 { SHORT_PRECISION = 28, FORB_LAI_TICKS = 4665601, ONE_DECIHOUR = 38881, NO_SUCH_TIMER = 131 };

struct TimerRow {
  t_OperationType op;
  u8* flag;
  u32 ticks;  // 0: from a value in decihours
};

// A row with 0 ticks needs its own case in mma2_05StartTimer, since the default branch would start
// it with the precision alone.
const TimerRow kTimers[] = {
    {T3210, &v_mma_ChkT3210Running, 2167},       {T3211, &v_mma_ChkT3211_running, 1626},
    {T3212, &v_mma_ChkT3212Running, 0},          {T3220, &v_mma_ChkT3220Running, 542},
    {T3230, &v_mma_ChkT3230Running, 1626},       {T3240, &v_mma_ChkT3240Running, 1084},
    {T3213, &v_mma_ChkT3213Running, 434},        {TMMA_FORB_LAI, &v_mma_ChkTmmaForbLaiRunning, FORB_LAI_TICKS},
    {TMMA_HPLMN, &v_mma_ChkTmmaHplmnRunning, 0},
};

const TimerRow* Row(t_OperationType vp_Op) {
  for (const TimerRow& r : kTimers) {
    if (r.op == vp_Op) return &r;
  }
  return nullptr;
}

t_TimerID Identity(t_OperationType vp_Op) { return rtk_TimerIdentity(0, PROCESS_MM, vp_Op); }

void Start(t_OperationType vp_Op, u32 vp_Count, u32 vp_Precision) {
  RtkStartTimer(Identity(vp_Op), Rtk06_3DetermineTaskNumber(PROCESS_MM), vp_Count, RTK_TIMER_ONE_SHOT, vp_Precision);
}

u32 Decihours(u8 vp_Value) { return MMA_TICKS_PER_DECIHOUR * vp_Value + 1; }

}  // namespace

// A zero period returns before the flag is set, so T3212 and TMMA_HPLMN are not marked running
// when they are switched off.
void mma2_05StartTimer(t_OperationType vp_Op) {
  const TimerRow* pl_Row = Row(vp_Op);
  if (pl_Row == nullptr) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_START | vp_Op);
    return;
  }
  switch (vp_Op) {
    case T3212:
      if (v_mma_LocupdTime == 0) return;
      Start(vp_Op, Decihours(v_mma_LocupdTime) + MMA_LONG_PRECISION, MMA_LONG_PRECISION);
      break;
    case TMMA_HPLMN:
      if (v_mma_TimerHplmn == 0) return;
      Start(vp_Op, Decihours(v_mma_TimerHplmn) + MMA_LONG_PRECISION, MMA_LONG_PRECISION);
      break;
    case TMMA_FORB_LAI: Start(vp_Op, u32{FORB_LAI_TICKS} + MMA_LONG_PRECISION, MMA_LONG_PRECISION); break;
    case T3213:
      // At most two retries per update; the flag is set in any case.
      if (v_mma_T3213Counter == 1 || v_mma_T3213Counter == 2) {
        // The counter goes from 1 to 2 and from 2 to 3; at 0 or 3 no timer is started.
        ++v_mma_T3213Counter;
        Start(vp_Op, pl_Row->ticks + SHORT_PRECISION, SHORT_PRECISION);
      }
      break;
    default: Start(vp_Op, pl_Row->ticks + SHORT_PRECISION, SHORT_PRECISION); break;
  }
  *pl_Row->flag = 1;
}

void mma2_06StopTimer(t_OperationType vp_Op) {
  const TimerRow* pl_Row = Row(vp_Op);
  // TMMA_FORB_LAI has a row but may not be stopped here; its flag is cleared on expiry.
  if (pl_Row == nullptr || vp_Op == TMMA_FORB_LAI) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_STOP | vp_Op);
    return;
  }
  if (*pl_Row->flag == 0) return;
  RtkStopTimer(Identity(vp_Op));
  *pl_Row->flag = 0;
}

u32 mma_TimerLeft(t_OperationType vp_Op) {
  const u32 vl_Left = RtkTimerExtractValue(Identity(vp_Op));
  // Zero stands for "not running", so callers need just one test.
  return vl_Left == NO_SUCH_TIMER ? 0 : vl_Left;
}

void mma_StartTimerTicks(t_OperationType vp_Op, u32 vp_Ticks) {
  const TimerRow* pl_Row = Row(vp_Op);
  if (pl_Row == nullptr) return;
  // Stopped whatever the flag says, so the new count replaces a timer that is still running.
  RtkStopTimer(Identity(vp_Op));
  Start(vp_Op, vp_Ticks, 0);
  *pl_Row->flag = 1;
}

void mma_NewT3212Value(u8 vp_Value) {
  if (vp_Value == v_mma_LocupdTime) return;
  if (vp_Value < v_mma_LocupdTime) {
    v_mma_LocupdTime = vp_Value;
    if (vp_Value == 0) {
      mma2_06StopTimer(T3212);
      return;
    }
    const u32 vl_Left = mma_TimerLeft(T3212);
    if (vl_Left == 0) {
      mma_StartTimerTicks(T3212, Decihours(vp_Value) + MMA_LONG_PRECISION);
    } else {
      // The elapsed part is kept: with 7 decihours left and a new value of 4, the timer restarts
      // with 3.
      mma_StartTimerTicks(T3212, vl_Left % (MMA_TICKS_PER_DECIHOUR * vp_Value));
    }
    return;
  }
  v_mma_LocupdTime = vp_Value;
  // A longer value leaves a running timer alone and counts from its next start.
  if (v_mma_ChkT3212Running == 0) mma_StartTimerTicks(T3212, Decihours(vp_Value) + MMA_LONG_PRECISION);
}

u8 mma_T3212RemainderByte() {
  if (v_mma_LocupdTime == 0) return 0;
  const u32 vl_Left = mma_TimerLeft(T3212);
  if (vl_Left == 0) return v_mma_LocupdTime;
  u32 vl_Dh = vl_Left / ONE_DECIHOUR;
  // Rounds a started decihour up without passing the set value: 100000 ticks left give 2, then 3
  // if the value is 5.
  if (vl_Dh < v_mma_LocupdTime) ++vl_Dh;
  return static_cast<u8>(vl_Dh > 255 ? 255 : vl_Dh);
}

void mma_TimerExpired(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_TIMER) return;
  const TimerRow* pl_Row = Row(static_cast<t_OperationType>(pp_Object->u_ReceivedObj.v_TimerID));
  if (pl_Row != nullptr) *pl_Row->flag = 0;
}

// The retry comes after one decihour, whatever v_mma_TimerHplmn holds.
void mma_RejectedHplmnSearch() {
  mma2_06StopTimer(TMMA_HPLMN);
  mma_StartTimerTicks(TMMA_HPLMN, ONE_DECIHOUR);
}
