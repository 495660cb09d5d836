// Kernel timers: free, running (delta list) and expired lists over one
// table of 100 elements linked by byte offsets.
#include "rtk70mbxint.h"

// Runs software timers from a fixed table whose elements move between a free, a running and an
// expired list. RtkStartTimer puts a timer in the running list, where v_Counter holds the ticks
// after its predecessor, so a tick changes just the first one. At zero Rtk8_TimerHandler moves it
// to the expired list and also queues it in its task's mailbox, until it is received and cleared.
// The two memberships use separate links: v_NextPtrTimer here, p_PtrNext in the mailbox.
// Rtk8_InitTimers must come first, and RtkDetermineSleep and RtkUpdateTimerAfterSleep serve a
// stopped tick.
t_RtkTimer a_TimDescTable[RTK_NB_TIMER];
// Base from which the byte offsets in v_NextPtrTimer are measured.
t_RtkTimer* p_Rtk_PtrFirstTimer;
t_RtkTimer* p_Rtk_PtrFirstFreeTimer;
t_RtkTimer* p_Rtk_PtrFirstUsedTimer;
t_RtkTimer* p_Rtk_PtrLastUsedTimer;
t_RtkTimer* p_Rtk_PtrFirstExpiredTimer;
t_RtkTimer* p_Rtk_PtrLastExpiredTimer;
// Sum of the v_Counter values in the running list, that is, ticks until the last timer expires. It
// lets InsertRunning append without walking the list.
u32 v_Rtk_TailTimerCount;
u32 v_Rtk_TickCounter;

namespace {

enum : u8 { FILE_TIMER = 80 };
enum : u8 { FN_START = 2, FN_EXTRACT = 4, FN_CLEAR = 6 };
enum : u8 {
  ERR_NO_TIMER = 133,
  ERR_OTHER_TASK = 134,
  ERR_NOT_EXPIRED = 135,
  ERR_NOT_IN_QUEUES = 136,
  ERR_PRECISION = 137,
  ERR_TASK = 242
};

inline void Error(u8 vp_Function, u8 vp_Error, bool vp_Blocking = true) {
  Rtk91_1IndirectExcptHandler(rtk_ErrParam(FILE_TIMER, vp_Function, vp_Error, vp_Blocking));
}

inline t_RtkTimer* Next(const t_RtkTimer* pp_Timer) {
  // A separate end mark is needed because offset 0 is a valid link, to the first element of the
  // table.
  if (pp_Timer->v_NextPtrTimer == RTK_TIMER_LINK_NONE) return nullptr;
  return p_Rtk_PtrFirstTimer + pp_Timer->v_NextPtrTimer / sizeof(t_RtkTimer);
}
inline void SetNext(t_RtkTimer* pp_Timer, const t_RtkTimer* pp_Next) {
  pp_Timer->v_NextPtrTimer =
      pp_Next == nullptr ? static_cast<u16>(RTK_TIMER_LINK_NONE)
                         : static_cast<u16>((pp_Next - p_Rtk_PtrFirstTimer) * sizeof(t_RtkTimer));
}

void PushFree(t_RtkTimer* pp_Timer) {
  SetNext(pp_Timer, p_Rtk_PtrFirstFreeTimer);
  p_Rtk_PtrFirstFreeTimer = pp_Timer;
}

t_RtkTimer* PopFree() {
  t_RtkTimer* pl_Timer = p_Rtk_PtrFirstFreeTimer;
  if (pl_Timer != nullptr) p_Rtk_PtrFirstFreeTimer = Next(pl_Timer);
  return pl_Timer;
}

// Running list search; pp_Prev gets the element before (none for the first).
t_RtkTimer* FindRunning(t_TimerID vp_Id, t_RtkTimer** pp_Prev) {
  // *pp_Prev is written just when the timer is found, so callers must not read it after a null
  // result.
  t_RtkTimer* pl_Prev = nullptr;
  for (t_RtkTimer* pl_T = p_Rtk_PtrFirstUsedTimer; pl_T != nullptr; pl_T = Next(pl_T)) {
    if (pl_T->v_TimerID == vp_Id) {
      *pp_Prev = pl_Prev;
      return pl_T;
    }
    pl_Prev = pl_T;
  }
  return nullptr;
}

void UnlinkRunning(t_RtkTimer* pp_Prev, t_RtkTimer* pp_Timer) {
  t_RtkTimer* pl_Next = Next(pp_Timer);
  if (pl_Next != nullptr) {
    // The successor takes over the removed ticks so that its expiry does not move. With counters
    // 5, 3, 4 (expiries 5, 8, 12), removing the second leaves 5, 7.
    pl_Next->v_Counter += pp_Timer->v_Counter;
  } else {
    // Removing the last timer shortens the list's total: in 5, 3, 4 the total drops from 12 to 8.
    v_Rtk_TailTimerCount -= pp_Timer->v_Counter;
    p_Rtk_PtrLastUsedTimer = pp_Prev;
  }
  if (pp_Prev == nullptr) {
    p_Rtk_PtrFirstUsedTimer = pl_Next;
  } else {
    SetNext(pp_Prev, pl_Next);
  }
  if (p_Rtk_PtrFirstUsedTimer == nullptr) v_Rtk_TailTimerCount = 0;
}

// Places an unlinked timer so that it expires vp_Duration ticks from now, splitting the counter of
// its successor where there is one. The total changes just when the timer becomes the last.
void InsertRunning(t_RtkTimer* pp_Timer, u32 vp_Duration) {
  t_RtkTimer* pl_First = p_Rtk_PtrFirstUsedTimer;
  if (pl_First == nullptr) {
    pp_Timer->v_Counter = vp_Duration;
    SetNext(pp_Timer, nullptr);
    p_Rtk_PtrFirstUsedTimer = p_Rtk_PtrLastUsedTimer = pp_Timer;
    v_Rtk_TailTimerCount = vp_Duration;
  } else if (pl_First->v_Counter > vp_Duration) {
    pp_Timer->v_Counter = vp_Duration;
    // The old first timer now counts from the new one: 5 with a new 2 in front becomes 2, 3.
    pl_First->v_Counter -= vp_Duration;
    SetNext(pp_Timer, pl_First);
    p_Rtk_PtrFirstUsedTimer = pp_Timer;
  } else if (vp_Duration >= v_Rtk_TailTimerCount) {
    // Past the end, the counter is the distance to the former last expiry: a total of 12 and a
    // duration of 15 give 3.
    pp_Timer->v_Counter = vp_Duration - v_Rtk_TailTimerCount;
    SetNext(pp_Timer, nullptr);
    SetNext(p_Rtk_PtrLastUsedTimer, pp_Timer);
    p_Rtk_PtrLastUsedTimer = pp_Timer;
    v_Rtk_TailTimerCount = vp_Duration;
  } else {
    // Some timer expires at vp_Duration or later, so the walk ends.
    t_RtkTimer* pl_Cur = pl_First;
    u32 vl_Sum = pl_First->v_Counter;
    // Not null here: with one timer its counter equals the total, and the branches above have
    // taken both cases.
    t_RtkTimer* pl_Succ = Next(pl_Cur);
    while (vl_Sum + pl_Succ->v_Counter < vp_Duration) {
      pl_Cur = pl_Succ;
      vl_Sum += pl_Cur->v_Counter;
      pl_Succ = Next(pl_Cur);
    }
    // With 5, 3, 4 and a duration of 10 the walk stops at sum 8. The new counter is 2 and the
    // successor's 4 becomes 2, giving 5, 3, 2, 2.
    pp_Timer->v_Counter = vp_Duration - vl_Sum;
    pl_Succ->v_Counter -= pp_Timer->v_Counter;
    SetNext(pp_Timer, pl_Succ);
    SetNext(pl_Cur, pp_Timer);
  }
}

void AppendExpired(t_RtkTimer* pp_Timer) {
  // Reuses the link of the running list, so the timer must be out of that list already.
  SetNext(pp_Timer, nullptr);
  if (p_Rtk_PtrFirstExpiredTimer == nullptr) {
    p_Rtk_PtrFirstExpiredTimer = pp_Timer;
  } else {
    SetNext(p_Rtk_PtrLastExpiredTimer, pp_Timer);
  }
  p_Rtk_PtrLastExpiredTimer = pp_Timer;
}

// Expired list search by identity or by element (pp_Elem).
t_RtkTimer* TakeExpired(t_TimerID vp_Id, const t_RtkTimer* pp_Elem) {
  t_RtkTimer* pl_Prev = nullptr;
  for (t_RtkTimer* pl_T = p_Rtk_PtrFirstExpiredTimer; pl_T != nullptr; pl_T = Next(pl_T)) {
    // A given element takes precedence and vp_Id is then ignored; otherwise the oldest expiry with
    // that identity matches. The caller decides whether to free the result.
    if (pp_Elem != nullptr ? pl_T == pp_Elem : pl_T->v_TimerID == vp_Id) {
      t_RtkTimer* pl_Next = Next(pl_T);
      if (pl_Prev == nullptr) {
        p_Rtk_PtrFirstExpiredTimer = pl_Next;
      } else {
        SetNext(pl_Prev, pl_Next);
      }
      if (p_Rtk_PtrLastExpiredTimer == pl_T) p_Rtk_PtrLastExpiredTimer = pl_Prev;
      return pl_T;
    }
    pl_Prev = pl_T;
  }
  return nullptr;
}

t_RtkTimer* FindExpired(t_TimerID vp_Id) {
  for (t_RtkTimer* pl_T = p_Rtk_PtrFirstExpiredTimer; pl_T != nullptr; pl_T = Next(pl_T)) {
    if (pl_T->v_TimerID == vp_Id) return pl_T;
  }
  return nullptr;
}

// Unlinks the expired element with that identity from one queue; none
// when the queue holds no such element.
t_RtkTimer* ExtractOfQueue(t_rtk_CounterQueue* pp_Queue, t_TimerID vp_TimerID) {
  void* pl_Prev = nullptr;
  for (void* pl_E = pp_Queue->p_First; pl_E != nullptr;) {
    u32 vl_Link = rtk_GetLink(pl_E);
    // Messages share the queue, so the timer bit must be tested before the element is read as a
    // timer.
    if ((vl_Link & RTK_LINK_TIMER) && static_cast<t_RtkTimer*>(pl_E)->v_TimerID == vp_TimerID) {
      rtk70_Unlink(pp_Queue, pl_Prev, pl_E);
      // Back to the bare timer bit, so no stale address stays in the element.
      static_cast<t_RtkTimer*>(pl_E)->p_PtrNext = RTK_LINK_TIMER;
      return static_cast<t_RtkTimer*>(pl_E);
    }
    pl_Prev = pl_E;
    pl_E = rtk_LinkTarget(vl_Link);
  }
  return nullptr;
}

// Takes the expired element with that identity out of a task's normal,
// else its saved queue; under the caller's critical section.
t_RtkTimer* Unqueue(u8 vp_TaskId, t_TimerID vp_TimerID) {
  t_RtkTaskDesc* pl_Task = rtk_Task(vp_TaskId);
  t_rtk_CounterQueue& sl_Normal = pl_Task->s_MbxQueue.s_MsgQueue.s_NormalQueue;
  t_RtkTimer* pl_Timer = ExtractOfQueue(&sl_Normal, vp_TimerID);
  if (pl_Timer != nullptr) {
    // The event follows the normal queue alone, so taking a timer from the saved queue leaves it
    // untouched.
    if (sl_Normal.p_First == nullptr) pl_Task->v_Set_Event &= ~RTK_EVENT_MAILBOX;
    return pl_Timer;
  }
  return ExtractOfQueue(&pl_Task->s_MbxQueue.s_MsgQueue.s_MemorisedQueue, vp_TimerID);
}

}  // namespace

void Rtk8_InitTimers(t_RtkTimer* pp_TimDescTable) {
  u32 vl_Status = mc_rtk_save_disable_int();
  // Set before the loop because SetNext computes offsets from it.
  p_Rtk_PtrFirstTimer = pp_TimDescTable;
  for (u32 i = 0; i < RTK_NB_TIMER; ++i) {
    t_RtkTimer& sl_T = pp_TimDescTable[i];
    sl_T = {};
    sl_T.p_PtrNext = RTK_LINK_TIMER;
    SetNext(&sl_T, i + 1 < RTK_NB_TIMER ? &pp_TimDescTable[i + 1] : nullptr);
  }
  p_Rtk_PtrFirstFreeTimer = pp_TimDescTable;
  p_Rtk_PtrFirstUsedTimer = p_Rtk_PtrLastUsedTimer = nullptr;
  p_Rtk_PtrFirstExpiredTimer = p_Rtk_PtrLastExpiredTimer = nullptr;
  v_Rtk_TailTimerCount = 0;
  v_Rtk_TickCounter = 0;
  mc_rtk_restore_int(vl_Status);
}

// Starts a timer, or restarts a running one of the same identity if it belongs to the same task.
// Expired elements of that identity are left alone, and a new element is then taken. A type other
// than RTK_TIMER_ONE_SHOT is treated as periodic.
u8 RtkStartTimer(t_TimerID vp_TimerID, u8 vp_Task, u32 vp_Count, u8 vp_TypeOfTimer,
                 u32 vp_Precision) {
  if (vp_Task >= RTK_NB_TASK) {
    Error(FN_START, ERR_TASK);
    return 0;
  }
  if (vp_Precision > vp_Count) {
    Error(FN_START, ERR_PRECISION, false);
    // The error is reported as non-blocking and the start goes on, with the tolerance cut to the
    // count.
    vp_Precision = vp_Count;
  }
  u32 vl_Duration;
  if (vp_TypeOfTimer == RTK_TIMER_ONE_SHOT) {
    // The extra tick must not wrap the longest duration round to 0.
    vl_Duration = vp_Count == 0xFFFFFFFFu ? vp_Count : vp_Count + 1;
  } else {
    // A period of 0 would expire again within the same tick, for ever.
    vl_Duration = vp_Count == 0 ? 1 : vp_Count;
  }
  u32 vl_Status = mc_rtk_save_disable_int();
  t_RtkTimer* pl_Prev;
  t_RtkTimer* pl_Timer = FindRunning(vp_TimerID, &pl_Prev);
  if (pl_Timer != nullptr) {
    if (pl_Timer->v_TaskId != vp_Task) {
      mc_rtk_restore_int(vl_Status);
      Error(FN_START, ERR_OTHER_TASK);
      return 0;
    }
    // Unlinked first because the new duration may belong elsewhere in the list; the element itself
    // is reused.
    UnlinkRunning(pl_Prev, pl_Timer);
  } else {
    pl_Timer = PopFree();
    if (pl_Timer == nullptr) {
      mc_rtk_restore_int(vl_Status);
      Error(FN_START, ERR_NO_TIMER);
      return 0;
    }
    pl_Timer->v_TimerID = vp_TimerID;
  }
  pl_Timer->v_TaskId = vp_Task;
  // Keeps the adjusted duration for periodic restarts. It is at least 1 there, so passing it
  // through this function again does not change it.
  pl_Timer->v_CounterInitial = vl_Duration;
  pl_Timer->v_TypeOfTimer = vp_TypeOfTimer;
  pl_Timer->v_Precision = vp_Precision;
  InsertRunning(pl_Timer, vl_Duration);
  mc_rtk_restore_int(vl_Status);
  return RTK_OK;
}

// Looks among the running timers first, then among expired ones still waiting. Stopping a running
// periodic timer does not withdraw its earlier expiries from the mailbox.
u8 RtkStopTimer(t_TimerID vp_TimerID) {
  u32 vl_Status = mc_rtk_save_disable_int();
  t_RtkTimer* pl_Prev;
  t_RtkTimer* pl_Timer = FindRunning(vp_TimerID, &pl_Prev);
  if (pl_Timer != nullptr) {
    UnlinkRunning(pl_Prev, pl_Timer);
    PushFree(pl_Timer);
    mc_rtk_restore_int(vl_Status);
    return RTK_OK;
  }
  pl_Timer = FindExpired(vp_TimerID);
  if (pl_Timer == nullptr) {
    mc_rtk_restore_int(vl_Status);
    return RTK_TIMER_NOT_FOUND;
  }
  // Several expiries of one identity may wait; the one withdrawn from the
  // queues is the one freed.
  t_RtkTimer* pl_Queued = Unqueue(pl_Timer->v_TaskId, vp_TimerID);
  // Null when the expiry has left the mailbox but is not cleared yet. The element then stays on
  // the expired list, an error is reported and RTK_OK is still returned.
  if (pl_Queued != nullptr) {
    TakeExpired(0, pl_Queued);
    PushFree(pl_Queued);
  }
  mc_rtk_restore_int(vl_Status);
  if (pl_Queued == nullptr) Error(FN_EXTRACT, ERR_NOT_IN_QUEUES);
  return RTK_OK;
}

u32 RtkTimerExtractValue(t_TimerID vp_TimerID) {
  u32 vl_Status = mc_rtk_save_disable_int();
  u32 vl_Sum = 0;
  u32 vl_Result = 0;
  for (t_RtkTimer* pl_T = p_Rtk_PtrFirstUsedTimer; pl_T != nullptr; pl_T = Next(pl_T)) {
    // Adds counters up to the wanted timer: in 5, 3, 4 the second has 8 ticks left. The result is
    // 0 when it is not running.
    vl_Sum += pl_T->v_Counter;
    if (pl_T->v_TimerID == vp_TimerID) {
      vl_Result = vl_Sum;
      break;
    }
  }
  mc_rtk_restore_int(vl_Status);
  return vl_Result;
}

void Rtk8_TimerHandler() {
  u32 vl_Status = mc_rtk_save_disable_int();
  // Ticks are counted even when no timer runs.
  ++v_Rtk_TickCounter;
  t_RtkTimer* pl_First = p_Rtk_PtrFirstUsedTimer;
  if (pl_First == nullptr) {
    mc_rtk_restore_int(vl_Status);
    return;
  }
  if (pl_First->v_Counter > 0) {
    --pl_First->v_Counter;
    --v_Rtk_TailTimerCount;
  }
  // Timers due together have counter 0 behind the first, so 1, 0, 6 expires two on this tick. The
  // head is read afresh because a periodic restart may insert there.
  while ((pl_First = p_Rtk_PtrFirstUsedTimer) != nullptr && pl_First->v_Counter == 0) {
    // The order matters: unlinking needs the running link that AppendExpired overwrites.
    UnlinkRunning(nullptr, pl_First);
    AppendExpired(pl_First);
    RtkTimerSend(pl_First->v_TaskId, pl_First);
    if (pl_First->v_TypeOfTimer != RTK_TIMER_ONE_SHOT) {
      // The expired element is still waiting to be received, so this start takes another element
      // from the free list unless that identity is already running.
      RtkStartTimer(pl_First->v_TimerID, pl_First->v_TaskId, pl_First->v_CounterInitial,
                    RTK_TIMER_PERIODIC, pl_First->v_Precision);
    }
  }
  mc_rtk_restore_int(vl_Status);
}

// Frees the oldest expired element of that identity. It must be out of the mailbox already, as its
// queue link is not looked at here.
u8 Rtk8_ClearTimer(t_TimerID vp_TimerID) {
  u32 vl_Status = mc_rtk_save_disable_int();
  t_RtkTimer* pl_Timer = TakeExpired(vp_TimerID, nullptr);
  if (pl_Timer == nullptr) {
    mc_rtk_restore_int(vl_Status);
    Error(FN_CLEAR, ERR_NOT_EXPIRED);
    return 0;
  }
  PushFree(pl_Timer);
  mc_rtk_restore_int(vl_Status);
  return RTK_OK;
}

void rtk80_FreeExpired(t_RtkTimer* pp_Timer) {
  // Freed just if it was found on the expired list, so an element cannot enter the free list
  // twice.
  if (TakeExpired(0, pp_Timer) != nullptr) PushFree(pp_Timer);
}

// Finds the longest sleep that stays within the tolerance of the running timers, which is the
// smallest expiry plus precision. Expiries 10 and 12 with precisions 5 and 1 allow 15 and 13, so
// the result is 13. Without running timers it is 0xFFFFFFFF.
u32 RtkDetermineSleep() {
  u32 vl_Status = mc_rtk_save_disable_int();
  // -1 means no bound yet; 64 bits keep the sums from wrapping.
  s64 vl_Min = -1;
  s64 vl_Expiry = 0;
  for (t_RtkTimer* pl_T = p_Rtk_PtrFirstUsedTimer; pl_T != nullptr; pl_T = Next(pl_T)) {
    vl_Expiry += pl_T->v_Counter;
    // Timers from here on expire after the bound already found, so they cannot lower it.
    if (vl_Min >= 0 && vl_Expiry - static_cast<s64>(pl_T->v_Precision) > vl_Min) break;
    s64 vl_Bound = vl_Expiry + pl_T->v_Precision;
    if (vl_Min < 0 || vl_Bound < vl_Min) vl_Min = vl_Bound;
  }
  mc_rtk_restore_int(vl_Status);
  if (vl_Min < 0) return 0xFFFFFFFFu;
  return vl_Min > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<u32>(vl_Min);
}

// Takes the slept ticks off the running list and expires the timers whose tolerance reaches back
// to now, all through one call of the tick handler.
u8 RtkUpdateTimerAfterSleep(u32 vp_SleepDuration) {
  u32 vl_Status = mc_rtk_save_disable_int();
  v_Rtk_TickCounter += vp_SleepDuration;
  if (p_Rtk_PtrFirstUsedTimer == nullptr) {
    mc_rtk_restore_int(vl_Status);
    return RTK_OK;
  }
  const s64 vl_Slept = vp_SleepDuration;
  v_Rtk_TailTimerCount =
      v_Rtk_TailTimerCount > vp_SleepDuration ? v_Rtk_TailTimerCount - vp_SleepDuration : 0;
  bool vl_AnyDue = false;
  bool vl_AllDue = true;
  s64 vl_Expiry = 0;
  for (t_RtkTimer* pl_T = p_Rtk_PtrFirstUsedTimer; pl_T != nullptr; pl_T = Next(pl_T)) {
    vl_Expiry += pl_T->v_Counter;
    if (vl_Expiry - static_cast<s64>(pl_T->v_Precision) <= vl_Slept) {
      // The first due timer gets 1 and later ones 0, so a single tick expires them together. After
      // 13 ticks, expiries 10, 12, 20 with precisions 5, 1, 2 become counters 1, 0, 7.
      pl_T->v_Counter = vl_AnyDue ? 0 : 1;
      vl_AnyDue = true;
      continue;
    }
    // Positive, since a timer that is not due has expiry minus precision above the slept time.
    // Later counters are relative to this one and need no change.
    pl_T->v_Counter = static_cast<u32>(vl_Expiry - vl_Slept);
    vl_AllDue = false;
    break;
  }
  if (vl_AllDue) {
    v_Rtk_TailTimerCount = 1;
  } else if (vl_AnyDue) {
    // Accounts for the 1 given to the first due timer: in the example the total is 20 - 13 + 1 =
    // 8, and the handler's tick brings it to 7.
    ++v_Rtk_TailTimerCount;
  }
  mc_rtk_restore_int(vl_Status);
  if (vl_AnyDue) {
    RtkEnterRegion();
    Rtk8_TimerHandler();
    RtkLeaveRegion();
  }
  return RTK_OK;
}

u32 Rtk80_14GetTickCounterValue() { return v_Rtk_TickCounter; }

void Rtk80_13SetTickCounterValue(u32 vp_TickCounterValue) { v_Rtk_TickCounter = vp_TickCounterValue; }

u8 Rtk8_FreeTimerCount() {
  u32 vl_Status = mc_rtk_save_disable_int();
  u8 vl_Count = 0;
  for (t_RtkTimer* pl_T = p_Rtk_PtrFirstFreeTimer; pl_T != nullptr; pl_T = Next(pl_T)) ++vl_Count;
  mc_rtk_restore_int(vl_Status);
  return vl_Count;
}

// ---- Expired elements in the mailboxes -------------------------------------

u8 Rtk8_ExtractTimerOfQueue(t_rtk_CounterQueue* pp_Queue, t_TimerID vp_TimerID) {
  u32 vl_Status = mc_rtk_save_disable_int();
  // Leaves the element on the expired list, and does not update the mailbox event.
  t_RtkTimer* pl_Timer = ExtractOfQueue(pp_Queue, vp_TimerID);
  mc_rtk_restore_int(vl_Status);
  if (pl_Timer == nullptr) return RTK_TIMER_NOT_FOUND;
  return RTK_OK;
}

// Withdraws an expiry from a task's mailbox, clearing the event if the normal queue empties. The
// element stays on the expired list, so Rtk8_ClearTimer is still needed to free it.
u8 Rtk8_TimerExtract(u8 vp_TaskId, t_TimerID vp_TimerID) {
  if (vp_TaskId >= RTK_NB_TASK) {
    Error(FN_EXTRACT, ERR_TASK);
    return 0;
  }
  u32 vl_Status = mc_rtk_save_disable_int();
  t_RtkTimer* pl_Timer = Unqueue(vp_TaskId, vp_TimerID);
  mc_rtk_restore_int(vl_Status);
  if (pl_Timer == nullptr) {
    Error(FN_EXTRACT, ERR_NOT_IN_QUEUES);
    return 0;
  }
  return RTK_OK;
}
