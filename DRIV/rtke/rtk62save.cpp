// The saved queue: objects deferred by the running task, put back in front
// of its mailbox on the next state change.
#include "rtk70mbxint.h"

// Defers elements for the running task on its saved queue and later splices that list in front of
// the normal queue, keeping its order. RtkSaveMsgQueue takes the element address that
// RtkWaitEvSysMsg returns, a block header or a timer, not a message's user area.
void RtkSaveMsgQueue(void* pp_Msg, u8 vp_Type) {
  u32 vl_TimerBit = vp_Type == RTK_SAVE_MESSAGE ? 0 : RTK_LINK_TIMER;
  u32 vl_Status = mc_rtk_save_disable_int();
  if (vl_TimerBit == 0 && static_cast<t_RtkCluster*>(pp_Msg)->p_PtrNext != RTK_LINK_NONE) {
    mc_rtk_restore_int(vl_Status);
    Rtk91_1IndirectExcptHandler(rtk_ErrParam(62, 1, 115));
    return;
  }
  t_RtkTaskDesc* pl_Task = p_Rtk_PtrCurrentTask;
  t_rtk_CounterQueue& sl_Q = pl_Task->s_MbxQueue.s_MsgQueue.s_MemorisedQueue;
  rtk_SetLink(pp_Msg, vl_TimerBit);
  if (sl_Q.p_First == nullptr) {
    sl_Q.p_First = pp_Msg;
  } else {
    u32 vl_LastLink = rtk_GetLink(sl_Q.p_Last);
    // The timer bit describes the last element itself, so it survives while the address part
    // changes.
    rtk_SetLink(sl_Q.p_Last, (vl_LastLink & RTK_LINK_TIMER) | rtk_PtrToU32(pp_Msg));
  }
  sl_Q.p_Last = pp_Msg;
  ++sl_Q.v_NumberMsgInQueue;
  mc_rtk_restore_int(vl_Status);
}

void RtkRestoreMsgQueue() {
  u32 vl_Status = mc_rtk_save_disable_int();
  t_RtkTaskDesc* pl_Task = p_Rtk_PtrCurrentTask;
  t_rtk_CounterQueue& sl_Saved = pl_Task->s_MbxQueue.s_MsgQueue.s_MemorisedQueue;
  t_rtk_CounterQueue& sl_Normal = pl_Task->s_MbxQueue.s_MsgQueue.s_NormalQueue;
  if (sl_Saved.p_First != nullptr) {
    if (sl_Normal.p_First != nullptr) {
      u32 vl_LastLink = rtk_GetLink(sl_Saved.p_Last);
      // Saved A, B before normal C becomes A, B, C with count 2 + 1 = 3; p_Last stays at C.
      rtk_SetLink(sl_Saved.p_Last, (vl_LastLink & RTK_LINK_TIMER) | rtk_PtrToU32(sl_Normal.p_First));
      sl_Normal.v_NumberMsgInQueue += sl_Saved.v_NumberMsgInQueue;
    } else {
      sl_Normal.p_Last = sl_Saved.p_Last;
      sl_Normal.v_NumberMsgInQueue = sl_Saved.v_NumberMsgInQueue;
      sl_Normal.p_First = sl_Saved.p_First;
      // Comes after the list is complete, since this call can wake the task.
      rtk_SetTaskEvents(pl_Task, RTK_EVENT_MAILBOX);
    }
    sl_Normal.p_First = sl_Saved.p_First;
    sl_Saved.p_First = nullptr;
    sl_Saved.p_Last = nullptr;
    sl_Saved.v_NumberMsgInQueue = 0;
  }
  mc_rtk_restore_int(vl_Status);
}
