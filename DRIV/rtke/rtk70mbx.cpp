// Mailboxes: queueing, receiving, flushing and inspection.
#include "rtk70mbxint.h"

// Gives tasks a mailbox in which messages and expired timers share one linked list, told apart by
// the timer bit in the element's own link. Senders append or put first through the rtk70 helpers,
// which raise RTK_EVENT_MAILBOX when the normal queue stops being empty; TakeFirst clears it when
// the queue runs empty again. Receivers wait on that event and get the element described in an
// st_RtkObject. A second, saved queue per task is counted and flushed here too. The rtk70 helpers
// rely on the caller having disabled interrupts.
u8 v_MbxMsgCountingEnabled;

namespace {

enum : u8 { FILE_MBX = 70 };
enum : u8 {
  FN_INIT = 1,
  FN_SEND = 2,
  FN_SEND_PRIO = 3,
  FN_TIMER_SEND = 4,
  FN_WAIT = 6,
  FN_RECEIVE = 7,
  FN_NUMBER = 8,
  FN_MAX = 11
};
// ERR_QUEUED reports a message whose header is already linked, ERR_CONTEXT a wait where
// Rtk90_MayWait refuses it, and ERR_TASK a number of RTK_NB_TASK or above.
enum : u8 { ERR_QUEUED = 115, ERR_CONTEXT = 241, ERR_TASK = 242 };

inline void Error(u8 vp_Function, u8 vp_Error) {
  Rtk91_1IndirectExcptHandler(rtk_ErrParam(FILE_MBX, vp_Function, vp_Error));
}

inline bool BadTask(u8 vp_TaskId) { return vp_TaskId >= RTK_NB_TASK; }

// Records the largest number of elements held, saved ones included, because deferring an element
// does not take it off the task's hands. While counting is off the old mark stays.
void CountHighWater(t_RtkTaskDesc* pp_Task) {
  if (!v_MbxMsgCountingEnabled) return;
  t_RtkQueueTask& sl_Q = pp_Task->s_MbxQueue;
  u32 vl_Held = static_cast<u32>(sl_Q.s_MsgQueue.s_NormalQueue.v_NumberMsgInQueue) +
                sl_Q.s_MsgQueue.s_MemorisedQueue.v_NumberMsgInQueue;
  if (vl_Held > sl_Q.v_MaxNumberMsgMailbox) {
    // The sum is formed in 32 bits and capped: 40000 normal and 30000 saved give 70000, stored as
    // 65535 instead of wrapping to 4464.
    sl_Q.v_MaxNumberMsgMailbox = static_cast<u16>(vl_Held > 0xFFFF ? 0xFFFF : vl_Held);
  }
}

// Common part of RtkSend and RtkSendWithPrio.
u8 SendMessage(u8 vp_TaskId, void* pp_Msg, u8 vp_Function, bool vp_Prio) {
  if (BadTask(vp_TaskId)) {
    Error(vp_Function, ERR_TASK);
    return 0;
  }
  // pp_Msg has to be the user area of a pool block, because the header in front of it is read and
  // linked.
  t_RtkCluster* pl_Header = rtk_ClusterOf(pp_Msg);
  u32 vl_Status = mc_rtk_save_disable_int();
  // Tested in the same critical section as the linking, so two senders cannot both find the block
  // unqueued.
  if (pl_Header->p_PtrNext != RTK_LINK_NONE) {
    mc_rtk_restore_int(vl_Status);
    Error(vp_Function, ERR_QUEUED);
    return 0;
  }
  if (vp_Prio) {
    rtk70_PutFirst(rtk_Task(vp_TaskId), pl_Header, 0);
  } else {
    rtk70_Append(rtk_Task(vp_TaskId), pl_Header, 0);
  }
  mc_rtk_restore_int(vl_Status);
  return RTK_OK;
}

// Takes the first element of a non-empty normal queue and fills the object.
void* TakeFirst(t_RtkTaskDesc* pp_Task, st_RtkObject* pp_Object) {
  t_rtk_CounterQueue& sl_Q = pp_Task->s_MbxQueue.s_MsgQueue.s_NormalQueue;
  void* pl_Elem = sl_Q.p_First;
  u32 vl_Link = rtk_GetLink(pl_Elem);
  rtk70_Unlink(&sl_Q, nullptr, pl_Elem);
  // Keeps the event in step with the queue; left set, it would end the next wait with nothing to
  // take.
  if (sl_Q.p_First == nullptr) pp_Task->v_Set_Event &= ~RTK_EVENT_MAILBOX;
  if (vl_Link & RTK_LINK_TIMER) {
    t_RtkTimer* pl_Timer = static_cast<t_RtkTimer*>(pl_Elem);
    pp_Object->v_TypeOfObj = RTK_OBJ_TIMER;
    pp_Object->u_ReceivedObj.v_TimerID = pl_Timer->v_TimerID;
    // The bare timer bit means a timer in no queue; a message gets RTK_LINK_NONE instead, which
    // lets it be sent or saved again.
    pl_Timer->p_PtrNext = RTK_LINK_TIMER;
  } else {
    t_RtkCluster* pl_Header = static_cast<t_RtkCluster*>(pl_Elem);
    pp_Object->v_TypeOfObj = RTK_OBJ_MESSAGE;
    pp_Object->u_ReceivedObj.p_MessageAddress = static_cast<t_MsgHeader*>(rtk_UserArea(pl_Header));
    pl_Header->p_PtrNext = RTK_LINK_NONE;
  }
  // This is the header address for a message, not its user area, and is the form RtkSaveMsgQueue
  // takes.
  return pl_Elem;
}


}  // namespace

void rtk70_Append(t_RtkTaskDesc* pp_Task, void* pp_Elem, u32 vp_TimerBit) {
  t_rtk_CounterQueue& sl_Q = pp_Task->s_MbxQueue.s_MsgQueue.s_NormalQueue;
  rtk_SetLink(pp_Elem, vp_TimerBit);
  ++sl_Q.v_NumberMsgInQueue;
  if (sl_Q.p_First == nullptr) {
    sl_Q.p_First = pp_Elem;
    sl_Q.p_Last = pp_Elem;
    CountHighWater(pp_Task);
    // Last step on purpose: the element and both ends are in place before the task can wake. Later
    // appends raise no event because it stays set until the queue empties.
    rtk_SetTaskEvents(pp_Task, RTK_EVENT_MAILBOX);
    return;
  }
  u32 vl_LastLink = rtk_GetLink(sl_Q.p_Last);
  rtk_SetLink(sl_Q.p_Last, (vl_LastLink & RTK_LINK_TIMER) | rtk_PtrToU32(pp_Elem));
  sl_Q.p_Last = pp_Elem;
  CountHighWater(pp_Task);
}

void rtk70_PutFirst(t_RtkTaskDesc* pp_Task, void* pp_Elem, u32 vp_TimerBit) {
  t_rtk_CounterQueue& sl_Q = pp_Task->s_MbxQueue.s_MsgQueue.s_NormalQueue;
  bool vl_WasEmpty = sl_Q.p_First == nullptr;
  // On an empty queue the link is the timer bit alone, so the element also ends the list.
  rtk_SetLink(pp_Elem, vp_TimerBit | (vl_WasEmpty ? 0 : rtk_PtrToU32(sl_Q.p_First)));
  sl_Q.p_First = pp_Elem;
  ++sl_Q.v_NumberMsgInQueue;
  if (vl_WasEmpty) sl_Q.p_Last = pp_Elem;
  CountHighWater(pp_Task);
  if (vl_WasEmpty) rtk_SetTaskEvents(pp_Task, RTK_EVENT_MAILBOX);
}

// Takes an element out given its predecessor, but leaves the element's own link as it was. Callers
// reset that link afterwards, and clear the mailbox event if the normal queue became empty.
void rtk70_Unlink(t_rtk_CounterQueue* pp_Queue, void* pp_Prev, void* pp_Elem) {
  u32 vl_Link = rtk_GetLink(pp_Elem);
  void* pl_Next = rtk_LinkTarget(vl_Link);
  if (pp_Prev == nullptr) {
    pp_Queue->p_First = pl_Next;
  } else {
    u32 vl_PrevLink = rtk_GetLink(pp_Prev);
    // Combines the predecessor's own timer bit with the address from the removed element. Copying
    // the whole link would turn a message before a timer into a timer.
    rtk_SetLink(pp_Prev, (vl_PrevLink & RTK_LINK_TIMER) | (vl_Link & ~RTK_LINK_TIMER));
  }
  if (pp_Queue->p_Last == pp_Elem) pp_Queue->p_Last = pp_Prev;
  --pp_Queue->v_NumberMsgInQueue;
  if (pp_Queue->p_First == nullptr) pp_Queue->p_Last = nullptr;
}

u8 RtkSend(u8 vp_TaskId, void* E_pp_Msg) { return SendMessage(vp_TaskId, E_pp_Msg, FN_SEND, false); }

u8 RtkSendWithPrio(u8 vp_TaskId, void* E_pp_Msg) {
  return SendMessage(vp_TaskId, E_pp_Msg, FN_SEND_PRIO, true);
}

u8 RtkTimerSend(u8 vp_TaskId, t_RtkTimer* pp_Timer) {
  if (BadTask(vp_TaskId)) {
    Error(FN_TIMER_SEND, ERR_TASK);
    return 0;
  }
  u32 vl_Status = mc_rtk_save_disable_int();
  rtk70_Append(rtk_Task(vp_TaskId), pp_Timer, RTK_LINK_TIMER);
  mc_rtk_restore_int(vl_Status);
  return RTK_OK;
}

// Waits for a user event, message or expired timer, with user events served first. A null return
// means either an error or a user event; for the latter v_TypeOfObj is RTK_OBJ_USER_EVENT. The
// event bits are not cleared here. A received timer stays on the expired list until
// Rtk8_ClearTimer, unlike in RtkReceive.
void* RtkWaitEvSysMsg(u8 vp_TaskId, st_RtkObject* pp_Object) {
  if (BadTask(vp_TaskId)) {
    Error(FN_WAIT, ERR_TASK);
    return nullptr;
  }
  if (!Rtk90_MayWait()) {
    Error(FN_WAIT, ERR_CONTEXT);
    return nullptr;
  }
  t_RtkTaskDesc* pl_Task = rtk_Task(vp_TaskId);
  u32 vl_Status = mc_rtk_save_disable_int();
  u32 vl_Mask = pp_Object->v_UserEventMask | RTK_EVENT_KERNEL_MASK;
  if ((pl_Task->v_Set_Event & vl_Mask) == 0) Rtk90_WaitEvents(vl_Mask);
  u32 vl_User = pl_Task->v_Set_Event & pp_Object->v_UserEventMask & RTK_EVENT_USER_MASK;
  if (vl_User != 0) {
    pp_Object->v_TypeOfObj = RTK_OBJ_USER_EVENT;
    pp_Object->u_ReceivedObj.v_UserEvent = static_cast<u16>(vl_User);
    mc_rtk_restore_int(vl_Status);
    return nullptr;
  }
  // Another kernel event may have ended the first wait, so the queue itself decides whether there
  // is something to take.
  while (pl_Task->s_MbxQueue.s_MsgQueue.s_NormalQueue.p_First == nullptr) {
    Rtk90_WaitEvents(RTK_EVENT_MAILBOX);
  }
  void* pl_Elem = TakeFirst(pl_Task, pp_Object);
  mc_rtk_restore_int(vl_Status);
  return pl_Elem;
}

u8 RtkReceive(u8 vp_TaskId, st_RtkObject* pp_Object) {
  if (BadTask(vp_TaskId)) {
    Error(FN_RECEIVE, ERR_TASK);
    return 0;
  }
  if (!Rtk90_MayWait()) {
    Error(FN_RECEIVE, ERR_CONTEXT);
    return 0;
  }
  t_RtkTaskDesc* pl_Task = rtk_Task(vp_TaskId);
  u32 vl_Status = mc_rtk_save_disable_int();
  while (pl_Task->s_MbxQueue.s_MsgQueue.s_NormalQueue.p_First == nullptr) {
    Rtk90_WaitEvents(RTK_EVENT_MAILBOX);
  }
  TakeFirst(pl_Task, pp_Object);
  mc_rtk_restore_int(vl_Status);
  // The identity is already copied into the object, so the timer element can go back to the free
  // list at once.
  if (pp_Object->v_TypeOfObj == RTK_OBJ_TIMER) Rtk8_ClearTimer(pp_Object->u_ReceivedObj.v_TimerID);
  return RTK_OK;
}

// Empties the normal and then the saved queue, giving blocks back to their pools and timers to the
// free list, then resets counts, high-water mark and event.
u8 RtkInitMailBox(u8 vp_TaskId) {
  if (BadTask(vp_TaskId)) {
    Error(FN_INIT, ERR_TASK);
    return 0;
  }
  t_RtkTaskDesc* pl_Task = rtk_Task(vp_TaskId);
  t_rtk_CounterQueue* al_Queues[2] = {&pl_Task->s_MbxQueue.s_MsgQueue.s_NormalQueue,
                                      &pl_Task->s_MbxQueue.s_MsgQueue.s_MemorisedQueue};
  for (t_rtk_CounterQueue* pl_Q : al_Queues) {
    for (;;) {
      // One critical section per element keeps interrupts from being held off for the whole flush.
      u32 vl_Status = mc_rtk_save_disable_int();
      void* pl_Elem = pl_Q->p_First;
      if (pl_Elem == nullptr) {
        mc_rtk_restore_int(vl_Status);
        break;
      }
      u32 vl_Link = rtk_GetLink(pl_Elem);
      rtk70_Unlink(pl_Q, nullptr, pl_Elem);
      if (vl_Link & RTK_LINK_TIMER) {
        // Done before interrupts return, because rtk80_FreeExpired has no protection of its own.
        rtk80_FreeExpired(static_cast<t_RtkTimer*>(pl_Elem));
        mc_rtk_restore_int(vl_Status);
      } else {
        t_RtkCluster* pl_Header = static_cast<t_RtkCluster*>(pl_Elem);
        pl_Header->p_PtrNext = RTK_LINK_NONE;
        mc_rtk_restore_int(vl_Status);
        RtkReleaseMemory(rtk_UserArea(pl_Header));
      }
    }
  }
  u32 vl_Status = mc_rtk_save_disable_int();
  for (t_rtk_CounterQueue* pl_Q : al_Queues) {
    pl_Q->p_First = nullptr;
    pl_Q->p_Last = nullptr;
    pl_Q->v_NumberMsgInQueue = 0;
  }
  pl_Task->s_MbxQueue.v_MaxNumberMsgMailbox = 0;
  pl_Task->v_Set_Event &= ~RTK_EVENT_MAILBOX;
  mc_rtk_restore_int(vl_Status);
  return RTK_OK;
}

u16 RtkNumberMsgInMailBox(u8 vp_TaskId, u8 vp_Filter) {
  if (BadTask(vp_TaskId)) {
    Error(FN_NUMBER, ERR_TASK);
    return 0;
  }
  const t_RtkQueueTask& sl_Q = rtk_Task(vp_TaskId)->s_MbxQueue;
  // Timers waiting in the queues count as well. With both filter bits the counts add up, capped at
  // 65535; with neither the result is 0.
  u32 vl_Count = 0;
  if (vp_Filter & RTK_COUNT_NORMAL) vl_Count += sl_Q.s_MsgQueue.s_NormalQueue.v_NumberMsgInQueue;
  if (vp_Filter & RTK_COUNT_SAVED) vl_Count += sl_Q.s_MsgQueue.s_MemorisedQueue.v_NumberMsgInQueue;
  return static_cast<u16>(vl_Count > 0xFFFF ? 0xFFFF : vl_Count);
}

u16 Rtk70_11MaxMsgInMailbox(u8 vp_TaskId) {
  if (BadTask(vp_TaskId)) {
    Error(FN_MAX, ERR_TASK);
    return 0;
  }
  // The mark covers the time since the last RtkInitMailBox, as far as counting was enabled.
  return rtk_Task(vp_TaskId)->s_MbxQueue.v_MaxNumberMsgMailbox;
}
