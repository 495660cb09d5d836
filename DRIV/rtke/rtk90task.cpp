// Task control blocks: creation, start, suspension, waking and waiting.
#include <cstring>

#include "rtkcore.h"

// Keeps one control block per task number and links the initialised ones into a list of
// descending, unique priorities. Starting, resuming, suspending, waiting and waking change state
// bits in a block with IRQ masked. A task made ready goes through runIfMoreUrgent, while one that
// stops itself calls Rtk3_Schedule; a switch falling due while v_Rtk_RegionCount is above 0 is
// only noted in v_Rtk_Reschedule. Rtk90_InitTasks must come first, then RtkInitTask for a task
// before it is started.
t_RtkTaskDesc a_TaskDescTable[RTK_NB_TASK];
t_RtkTaskDesc* p_Rtk_Ptr1stTask;
t_RtkTaskDesc* p_Rtk_PtrCurrentTask;
t_RtkTaskDesc* p_Rtk_PtrHighPrio;
t_RtkTaskDesc* p_Rtk_PtrNextTask;
u8 v_Rtk_RegionCount;
u8 v_Rtk_Reschedule;
u8 v_RtkInitFlag;

namespace {

// The task is ready and more urgent than the running one: switch now, or
// when the region or interrupt ends. Under the critical section.
void runIfMoreUrgent(t_RtkTaskDesc* pp_Task) {
  // The whole state is compared, so a leftover bit blocks the switch: resuming a suspended,
  // waiting task turns 0x1B into 0x13, not 3.
  if (pp_Task->v_Task_State != RTK_TASK_READY) return;
  if (p_Rtk_PtrCurrentTask != nullptr && pp_Task->v_Prio <= p_Rtk_PtrCurrentTask->v_Prio) return;
  if (v_Rtk_RegionCount == 0) {
    p_Rtk_PtrNextTask = pp_Task;
    Rtk07_ActivateTask();
  } else {
    v_Rtk_Reschedule = 1;
  }
}

bool priorityTaken(u8 vp_Prio, const t_RtkTaskDesc* pp_Except) {
  for (t_RtkTaskDesc* pl_Task = p_Rtk_PtrHighPrio; pl_Task; pl_Task = pl_Task->p_PtrNext) {
    if (pl_Task != pp_Except && pl_Task->v_Prio == vp_Prio) return true;
  }
  return false;
}

void unlinkTask(t_RtkTaskDesc* pp_Task) {
  // Walking the links rather than the tasks needs no special case for the head; a task not yet
  // listed changes nothing.
  t_RtkTaskDesc** pl_Link = &p_Rtk_PtrHighPrio;
  while (*pl_Link && *pl_Link != pp_Task) pl_Link = &(*pl_Link)->p_PtrNext;
  if (*pl_Link) *pl_Link = pp_Task->p_PtrNext;
}

void insertByPriority(t_RtkTaskDesc* pp_Task) {
  t_RtkTaskDesc** pl_Link = &p_Rtk_PtrHighPrio;
  while (*pl_Link && (*pl_Link)->v_Prio > pp_Task->v_Prio) pl_Link = &(*pl_Link)->p_PtrNext;
  pp_Task->p_PtrNext = *pl_Link;
  *pl_Link = pp_Task;
}

bool badTask(u8 vp_TaskID, u8 vp_Function) {
  if (vp_TaskID != 0 && vp_TaskID < RTK_NB_TASK) return false;
  rtk_Error(RTK_FILE_TASK, vp_Function, RTK_ERR_TASK);
  return true;
}

}  // namespace

void Rtk90_InitTasks() {
  std::memset(static_cast<void*>(a_TaskDescTable), 0, sizeof a_TaskDescTable);
  p_Rtk_Ptr1stTask = a_TaskDescTable;
  // Task 0 counts as running from here on, with priority 0 until it is initialised.
  p_Rtk_PtrCurrentTask = a_TaskDescTable;
  p_Rtk_PtrHighPrio = nullptr;
  p_Rtk_PtrNextTask = nullptr;
  v_Rtk_RegionCount = 0;
  v_Rtk_Reschedule = 0;
}

u8 RtkInitTask(t_rtk_TaskInit* pp_PtrTaskInfo) {
  if (pp_PtrTaskInfo == nullptr || pp_PtrTaskInfo->rtkTaskNumber >= RTK_NB_TASK ||
      (pp_PtrTaskInfo->rtkTaskNumber != 0 && pp_PtrTaskInfo->rtkTaskStack == 0)) {
    rtk_Error(RTK_FILE_TASK, 1, RTK_ERR_TASK);
    return RTK_ERR_TASK;
  }
  t_RtkTaskDesc* pl_Task = &a_TaskDescTable[pp_PtrTaskInfo->rtkTaskNumber];
  u32 vl_Status = mc_rtk_save_disable_int();
  // Checked before the block is touched, so a refusal leaves an existing task intact; the task's
  // own old priority is no conflict.
  if (priorityTaken(pp_PtrTaskInfo->rtkTaskPriority, pl_Task)) {
    mc_rtk_restore_int(vl_Status);
    rtk_Error(RTK_FILE_TASK, 1, RTK_ERR_PRIORITY);
    return RTK_ERR_PRIORITY;
  }
  // A repeated initialisation must leave the list before its link and priority change, or the list
  // would break.
  unlinkTask(pl_Task);
  pl_Task->p_PtrNext = nullptr;
  pl_Task->s_Reg.p_SP = 0;
  // A stack address of 0x8000 with size 0x1000 gives 0x7000, the guard byte.
  pl_Task->s_Reg.p_TopOfStack =
      pp_PtrTaskInfo->rtkTaskStack ? pp_PtrTaskInfo->rtkTaskStack - pp_PtrTaskInfo->rtkTaskStackSize : 0;
  pl_Task->v_StackBytes = pp_PtrTaskInfo->rtkTaskStack ? pp_PtrTaskInfo->rtkTaskStackSize : 0;
  pl_Task->s_MbxQueue = {};
  pl_Task->v_Waited_Event = 0;
  pl_Task->v_Set_Event = 0;
  pl_Task->s_CurrentProcess = pp_PtrTaskInfo->rtkTaskProcess;
  pl_Task->v_Prio = pp_PtrTaskInfo->rtkTaskPriority;
  pl_Task->v_Id = pp_PtrTaskInfo->rtkTaskNumber;
  pl_Task->p_Entry = pp_PtrTaskInfo->rtkStartAdress;
  // RtkStartTask rejects task 0, so it becomes ready here.
  if (pl_Task->v_Id == 0) {
    pl_Task->v_Task_State = RTK_TASK_READY;
  } else {
    pl_Task->v_Task_State = RTK_TASK_CREATED;
    Rtk07_PrepareTaskContext(pl_Task, pp_PtrTaskInfo->rtkTaskStack);
  }
  insertByPriority(pl_Task);
  mc_rtk_restore_int(vl_Status);
  return RTK_OK;
}

u8 RtkStartTask(u8 vp_TaskID) {
  if (badTask(vp_TaskID, 2)) return 0;
  u32 vl_Status = mc_rtk_save_disable_int();
  t_RtkTaskDesc* pl_Task = &a_TaskDescTable[vp_TaskID];
  pl_Task->v_Task_State |= RTK_TASK_STARTED;
  runIfMoreUrgent(pl_Task);
  mc_rtk_restore_int(vl_Status);
  return RTK_OK;
}

u8 RtkSuspendTask(u8 vp_TaskID) {
  if (badTask(vp_TaskID, 5)) return 0;
  u32 vl_Status = mc_rtk_save_disable_int();
  t_RtkTaskDesc* pl_Task = &a_TaskDescTable[vp_TaskID];
  pl_Task->v_Task_State |= RTK_TASK_SUSPENDED;
  // Suspending another task needs no switch, as that task is not running.
  if (pl_Task == p_Rtk_PtrCurrentTask) {
    if (v_Rtk_RegionCount == 0) {
      Rtk3_Schedule(pl_Task->p_PtrNext);
    } else {
      v_Rtk_Reschedule = 1;
    }
  }
  mc_rtk_restore_int(vl_Status);
  return RTK_OK;
}

u8 RtkResumeTask(u8 vp_TaskID) {
  if (badTask(vp_TaskID, 6)) return 0;
  u32 vl_Status = mc_rtk_save_disable_int();
  t_RtkTaskDesc* pl_Task = &a_TaskDescTable[vp_TaskID];
  if (pl_Task->v_Task_State & RTK_TASK_SUSPENDED) {
    pl_Task->v_Task_State &= static_cast<u8>(~RTK_TASK_SUSPENDED);
    runIfMoreUrgent(pl_Task);
  }
  mc_rtk_restore_int(vl_Status);
  return RTK_OK;
}

void Rtk90_WakeUpTask(t_RtkTaskDesc* pp_Task) {
  // A task that is not waiting has mask 0 and stops here; its event bits stay set for a later
  // wait.
  if (!(pp_Task->v_Set_Event & pp_Task->v_Waited_Event)) return;
  pp_Task->v_Task_State &= static_cast<u8>(~RTK_TASK_WAITING);
  pp_Task->v_Waited_Event = 0;
  runIfMoreUrgent(pp_Task);
}

bool Rtk90_WaitEvents(u32 vp_Events) {
  u32 vl_Status = mc_rtk_save_disable_int();
  t_RtkTaskDesc* pl_Self = p_Rtk_PtrCurrentTask;
  // Tested with IRQ masked, so no interrupt can set the event between this test and the wait. The
  // bits are not cleared here.
  bool vl_Set = (pl_Self->v_Set_Event & vp_Events) != 0;
  if (!vl_Set && Rtk90_MayWait()) {
    pl_Self->v_Waited_Event = vp_Events;
    pl_Self->v_Task_State |= RTK_TASK_WAITING;
    // Every more urgent task is known not to be ready.
    do {
      // A return from the scheduler does not prove a wake-up; only the bit cleared by
      // Rtk90_WakeUpTask ends the loop.
      Rtk3_Schedule(pl_Self->p_PtrNext);
    } while (pl_Self->v_Task_State & RTK_TASK_WAITING);
    vl_Set = true;
  }
  mc_rtk_restore_int(vl_Status);
  return vl_Set;
}

bool Rtk90_MayWait() {
  return v_RtkInitFlag == 0 && p_Rtk_PtrCurrentTask != nullptr && p_Rtk_PtrCurrentTask->v_Id != 0 &&
         v_Rtk_RegionCount == 0 && Rtk07_Determine_Source() != 0xFF;
}
