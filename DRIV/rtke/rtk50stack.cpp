// Stack depth never reached; clearing of stacks and pool areas.
#include "rtkcore.h"

#if defined(FW_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace {
// Reads stack bytes that may lie under other frames' sanitizer poisoning.
__attribute__((no_sanitize("address"))) u32 unusedBytes(const u8* pp_Low, u32 vp_Size) {
  if (pp_Low == nullptr || vp_Size == 0 || pp_Low[0] != 0x55) return 0;
  u32 vl_Count = 1;
  while (vl_Count < vp_Size && pp_Low[vl_Count] == 0) ++vl_Count;
  return vl_Count;
}

// Clears one run of whole words and its tail, writing only what is not
// zero yet.
__attribute__((no_sanitize("address"))) void clearUnlessClear(u8* pp_Low, u32 vp_Bytes) {
  u32 i = 0;
  for (; i + sizeof(u64) <= vp_Bytes; i += sizeof(u64)) {
    u64 vl_Word;
    __builtin_memcpy(&vl_Word, pp_Low + i, sizeof vl_Word);
    if (vl_Word != 0) __builtin_memset(pp_Low + i, 0, sizeof vl_Word);
  }
  for (; i < vp_Bytes; ++i)
    if (pp_Low[i] != 0) pp_Low[i] = 0;
}
}  // namespace

void Rtk_ClearArea(u8* pp_Low, u32 vp_Bytes) {
  if (pp_Low == nullptr || vp_Bytes == 0) return;
#if defined(FW_ASAN)
  // Frames or clusters of a previous run leave their marks.
  if (__asan_region_is_poisoned(pp_Low, vp_Bytes)) __asan_unpoison_memory_region(pp_Low, vp_Bytes);
#endif
  clearUnlessClear(pp_Low, vp_Bytes);
}

u32 Rtk50_10UnusedStack(u8 vp_TaskID) {
  if (vp_TaskID == 0xFF) return unusedBytes(Rtk07_InterruptStackLow(), Rtk07_InterruptStackBytes());
  if (vp_TaskID >= RTK_NB_TASK) {
    rtk_Error(RTK_FILE_POOL, 10, RTK_ERR_TASK);
    return 0;
  }
  const t_RtkTaskDesc& s_Task = a_TaskDescTable[vp_TaskID];
  return unusedBytes(rtk_U32ToPtr<const u8>(s_Task.s_Reg.p_TopOfStack), s_Task.v_StackBytes);
}
