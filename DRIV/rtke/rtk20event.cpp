// Task event bits.
#include "rtkcore.h"

// Sets an event bit of a given task and wakes it, or clears bits of the current task, with
// interrupts off around each update.
void RtkSetEvent(u8 vp_TaskID, u8 bit_Number) {
  if (vp_TaskID >= RTK_NB_TASK) {
    rtk_Error(RTK_FILE_EVENT, 3, RTK_ERR_TASK);
    return;
  }
  if (bit_Number > 31) {
    rtk_Error(RTK_FILE_EVENT, 3, RTK_ERR_EVENT_BIT);
    return;
  }
  u32 vl_Status = mc_rtk_save_disable_int();
  t_RtkTaskDesc* pl_Task = &a_TaskDescTable[vp_TaskID];
  pl_Task->v_Set_Event |= 1u << bit_Number;
  Rtk90_WakeUpTask(pl_Task);
  mc_rtk_restore_int(vl_Status);
}

// The list is widened before it is inverted, so bits 16 to 31 are kept.
void RtkClearEvents(u16 vp_EventList) {
  u32 vl_Status = mc_rtk_save_disable_int();
  if (p_Rtk_PtrCurrentTask != nullptr) p_Rtk_PtrCurrentTask->v_Set_Event &= ~static_cast<u32>(vp_EventList);
  mc_rtk_restore_int(vl_Status);
}
