// Counting semaphores; waiters queue in kernel envelopes, first come first
// served.
#include "rtkcore.h"

// Keeps a signed count for each semaphore: above zero it is the number of free units, below zero
// the number of waiting tasks. A consumer that finds no unit queues an envelope with its task and
// waits for the semaphore event. A producer takes the first envelope and wakes that task, so the
// unit passes straight to it.
t_RtkSemaphore a_SemDescTable[RTK_NB_SEM];
t_RtkSemaphore* p_Rtk_Ptr1stSem = a_SemDescTable;

void Rtk40_InitSemaphores() {
  p_Rtk_Ptr1stSem = a_SemDescTable;
  for (t_RtkSemaphore& s_Sem : a_SemDescTable) s_Sem = {nullptr, nullptr, 0, 0};
}

// Refused while a task is queued, because resetting the count would lose track of the waiters.
u8 RtkInitSem(u8 vp_semID, u8 vp_InitVal, u8 vp_MaxVal) {
  if (vp_semID >= RTK_NB_SEM) {
    rtk_Error(RTK_FILE_SEMAPHORE, 1, RTK_ERR_SEM_ID);
    return RTK_ERR_SEM_ID;
  }
  u32 vl_Status = mc_rtk_save_disable_int();
  t_RtkSemaphore* pl_Sem = &a_SemDescTable[vp_semID];
  u8 vl_Error = 0;
  if (pl_Sem->p_FirstEnv != nullptr) {
    vl_Error = RTK_ERR_SEM_BUSY;
  } else if (vp_InitVal > vp_MaxVal) {
    vl_Error = RTK_ERR_SEM_INIT;
  } else {
    pl_Sem->v_CurrentValue = vp_InitVal;
    pl_Sem->v_MaxValue = vp_MaxVal;
    pl_Sem->p_LastEnv = nullptr;
  }
  mc_rtk_restore_int(vl_Status);
  if (vl_Error) {
    rtk_Error(RTK_FILE_SEMAPHORE, 1, vl_Error);
    return vl_Error;
  }
  return RTK_OK;
}

u8 RtkSemConsume(u8 vp_semID) {
  if (vp_semID >= RTK_NB_SEM) {
    rtk_Error(RTK_FILE_SEMAPHORE, 3, RTK_ERR_SEM_ID);
    return RTK_ERR_SEM_ID;
  }
  if (v_RtkInitFlag != 0 || p_Rtk_PtrCurrentTask == nullptr) {
    rtk_Error(RTK_FILE_SEMAPHORE, 3, RTK_ERR_CONTEXT);
    return 0;
  }
  u32 vl_Status = mc_rtk_save_disable_int();
  t_RtkSemaphore* pl_Sem = &a_SemDescTable[vp_semID];
  // Bounds the queue: at -255 one more waiter is accepted, which makes -256, and the next call is
  // refused.
  if (pl_Sem->v_CurrentValue < -255) {
    mc_rtk_restore_int(vl_Status);
    rtk_Error(RTK_FILE_SEMAPHORE, 3, RTK_ERR_SEM_WAITERS);
    return 0;
  }
  if (pl_Sem->v_CurrentValue > 0) {
    --pl_Sem->v_CurrentValue;
    mc_rtk_restore_int(vl_Status);
    return RTK_OK;
  }
  // Waiting is for task code outside regions only; refused before any
  // change, so the semaphore stays consistent.
  if (!Rtk90_MayWait()) {
    mc_rtk_restore_int(vl_Status);
    rtk_Error(RTK_FILE_SEMAPHORE, 3, RTK_ERR_CONTEXT);
    return 0;
  }
  // The envelope is obtained before the count changes, so running out of them leaves the semaphore
  // as it was.
  t_RtkEnvelop* pl_Env = Rtk61_GetEnvelop();
  if (pl_Env == nullptr) {
    mc_rtk_restore_int(vl_Status);
    rtk_Error(RTK_FILE_SEMAPHORE, 3, RTK_ERR_SEM_ENVELOPE);
    return RTK_ERR_SEM_ENVELOPE;
  }
  --pl_Sem->v_CurrentValue;
  t_RtkTaskDesc* pl_Self = p_Rtk_PtrCurrentTask;
  pl_Env->u_obj.p_PtrTask = pl_Self;
  if (pl_Sem->p_LastEnv) {
    pl_Sem->p_LastEnv->p_PtrNext = pl_Env;
  } else {
    pl_Sem->p_FirstEnv = pl_Env;
  }
  pl_Sem->p_LastEnv = pl_Env;
  Rtk90_WaitEvents(RTK_EVENT_SEMAPHORE);
  // Cleared after waking, so that the next wait does not find an old event.
  pl_Self->v_Set_Event &= ~RTK_EVENT_SEMAPHORE;
  mc_rtk_restore_int(vl_Status);
  return RTK_OK;
}

u8 RtkSemProduce(u8 vp_semID) {
  if (vp_semID >= RTK_NB_SEM) {
    rtk_Error(RTK_FILE_SEMAPHORE, 2, RTK_ERR_SEM_ID);
    return RTK_ERR_SEM_ID;
  }
  u32 vl_Status = mc_rtk_save_disable_int();
  t_RtkSemaphore* pl_Sem = &a_SemDescTable[vp_semID];
  if (pl_Sem->v_CurrentValue >= pl_Sem->v_MaxValue) {
    mc_rtk_restore_int(vl_Status);
    rtk_Error(RTK_FILE_SEMAPHORE, 2, RTK_ERR_SEM_MAX);
    return RTK_ERR_SEM_MAX;
  }
  ++pl_Sem->v_CurrentValue;
  // A result of zero or less means that a task was waiting: from -2 the count goes to -1, one
  // waiter is released and one remains. From 0 it goes to 1 and the unit stays free.
  if (pl_Sem->v_CurrentValue <= 0 && pl_Sem->p_FirstEnv != nullptr) {
    t_RtkEnvelop* pl_Env = pl_Sem->p_FirstEnv;
    pl_Sem->p_FirstEnv = pl_Env->p_PtrNext;
    if (pl_Sem->p_FirstEnv == nullptr) pl_Sem->p_LastEnv = nullptr;
    // The task is read before the envelope is given back, since the envelope may be reused
    // afterwards.
    t_RtkTaskDesc* pl_Task = pl_Env->u_obj.p_PtrTask;
    Rtk61_FreeEnvelop(pl_Env);
    pl_Task->v_Set_Event |= RTK_EVENT_SEMAPHORE;
    Rtk90_WakeUpTask(pl_Task);
  }
  mc_rtk_restore_int(vl_Status);
  return RTK_OK;
}

u8 RtkSemTest(u8 vp_semID) {
  if (vp_semID >= RTK_NB_SEM) {
    rtk_Error(RTK_FILE_SEMAPHORE, 5, RTK_ERR_SEM_ID);
    return RTK_ERR_SEM_ID;
  }
  u32 vl_Status = mc_rtk_save_disable_int();
  bool vl_Waiters = a_SemDescTable[vp_semID].v_CurrentValue < 0;
  mc_rtk_restore_int(vl_Status);
  return vl_Waiters ? RTK_SEM_WAITERS : RTK_SEM_NO_WAITER;
}
