// Stack depth never reached.
#include "rtkcore.h"

namespace {
// Reads stack bytes that may lie under other frames' sanitizer poisoning.
__attribute__((no_sanitize("address"))) u32 unusedBytes(const u8* pp_Low, u32 vp_Size) {
  if (pp_Low == nullptr || vp_Size == 0 || pp_Low[0] != 0x55) return 0;
  u32 vl_Count = 1;
  while (vl_Count < vp_Size && pp_Low[vl_Count] == 0) ++vl_Count;
  return vl_Count;
}
}  // namespace

u32 Rtk50_10UnusedStack(u8 vp_TaskID) {
  if (vp_TaskID == 0xFF) return unusedBytes(Rtk07_InterruptStackLow(), Rtk07_InterruptStackBytes());
  if (vp_TaskID >= RTK_NB_TASK) {
    rtk_Error(RTK_FILE_POOL, 10, RTK_ERR_TASK);
    return 0;
  }
  const t_RtkTaskDesc& s_Task = a_TaskDescTable[vp_TaskID];
  return unusedBytes(rtk_U32ToPtr<const u8>(s_Task.s_Reg.p_TopOfStack), s_Task.v_StackBytes);
}
