// No-preemption regions, the schedule walk and the pre-emption question.
#include "rtkcore.h"

namespace {
// Picks the first ready task along the p_PtrNext chain and switches to it if it is not the current
// one. Inside a region a wanted switch stays noted in v_Rtk_Reschedule and is made when the
// outermost region is left. At the end of an interrupt, Rtk30_PreemptionAsked only chooses the
// next task and leaves the switch to its caller.
t_RtkTaskDesc* firstReady(t_RtkTaskDesc* pp_From) {
  t_RtkTaskDesc* pl_Task = pp_From;
  while (pl_Task != nullptr && pl_Task->v_Task_State != RTK_TASK_READY) pl_Task = pl_Task->p_PtrNext;
  return pl_Task;
}
}  // namespace

void Rtk3_Schedule(t_RtkTaskDesc* pp_PtrTaskForStartSearch) {
  u32 vl_Status = mc_rtk_save_disable_int();
  t_RtkTaskDesc* pl_Ready = firstReady(pp_PtrTaskForStartSearch);
  if (pl_Ready != nullptr && pl_Ready != p_Rtk_PtrCurrentTask) {
    p_Rtk_PtrNextTask = pl_Ready;
    Rtk07_ActivateTask();
  }
  mc_rtk_restore_int(vl_Status);
}

u32 Rtk30_PreemptionAsked() {
  if (!v_Rtk_Reschedule) return 0;
  // The request is used up even when the current task turns out to be the right one.
  v_Rtk_Reschedule = 0;
  t_RtkTaskDesc* pl_Ready = firstReady(p_Rtk_PtrHighPrio);
  if (pl_Ready == nullptr || pl_Ready == p_Rtk_PtrCurrentTask) return 0;
  p_Rtk_PtrNextTask = pl_Ready;
  return 1;
}

u8 RtkEnterRegion() {
  u32 vl_Status = mc_rtk_save_disable_int();
  if (v_Rtk_RegionCount == 0xFF) {
    mc_rtk_restore_int(vl_Status);
    rtk_Error(RTK_FILE_REGION, 2, RTK_ERR_NEST_OVERFLOW);
    return RTK_ERR_NEST_OVERFLOW;
  }
  ++v_Rtk_RegionCount;
  mc_rtk_restore_int(vl_Status);
  return RTK_OK;
}

u8 RtkLeaveRegion() {
  u32 vl_Status = mc_rtk_save_disable_int();
  if (v_Rtk_RegionCount == 0) {
    mc_rtk_restore_int(vl_Status);
    rtk_Error(RTK_FILE_REGION, 3, RTK_ERR_NEST_UNDERFLOW);
    return RTK_ERR_NEST_UNDERFLOW;
  }
  --v_Rtk_RegionCount;
  // With a count of 2, the first leave only brings it to 1; the second reaches 0 and may switch.
  if (v_Rtk_RegionCount == 0 && v_Rtk_Reschedule) {
    v_Rtk_Reschedule = 0;
    Rtk3_Schedule(p_Rtk_PtrHighPrio);
  }
  mc_rtk_restore_int(vl_Status);
  return RTK_OK;
}
