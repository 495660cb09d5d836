// Memory of the file system: blocks of the kernel's dynamic pool 27. The
// pool aligns blocks to 4 bytes; the records kept here hold host pointers,
// so each block is handed out 8-byte aligned behind a small head: the
// size asked for and the distance back to the pool block.
#include <cstring>

#include "rtkpool.h"
#include "tffsal.h"

namespace {
constexpr u8 k_FfsPool = 27;
constexpr u32 k_Head = 8;

u8* poolBlock(void* pp_Ptr) {
  u8* pl = static_cast<u8*>(pp_Ptr);
  u32 vl_Back;
  std::memcpy(&vl_Back, pl - 4, 4);
  return pl - vl_Back;
}
u32 sizeOf(void* pp_Ptr) {
  u32 vl_Size;
  std::memcpy(&vl_Size, static_cast<u8*>(pp_Ptr) - k_Head, 4);
  return vl_Size;
}
}  // namespace

void* mallocAL(u32 vp_Size) {
  if (vp_Size > 0xFFFFFFFFu - k_Head - 4) return nullptr;
  u8* pl_Raw = static_cast<u8*>(Rtk50_11GetDynMemory(k_FfsPool, vp_Size + k_Head + 4));
  if (pl_Raw == nullptr) return nullptr;
  u32 vl_Back = k_Head + (rtk_PtrToU32(pl_Raw + k_Head) & 4u);
  u8* pl = pl_Raw + vl_Back;
  std::memcpy(pl - k_Head, &vp_Size, 4);
  std::memcpy(pl - 4, &vl_Back, 4);
  return pl;
}

void* callocAL(u32 vp_Nelem, u32 vp_Elsize) {
  u64 vl_Bytes = u64{vp_Nelem} * vp_Elsize;
  if (vl_Bytes > 0xFFFFFFFFu) return nullptr;
  void* pl = mallocAL(static_cast<u32>(vl_Bytes));
  if (pl) std::memset(pl, 0, static_cast<size_t>(vl_Bytes));
  return pl;
}

void freeAL(void* pp_Ptr) {
  if (pp_Ptr != nullptr) RtkReleaseMemory(poolBlock(pp_Ptr));
}

void* reallocAL(void* pp_Ptr, u32 vp_Size) {
  if (pp_Ptr == nullptr) return mallocAL(vp_Size);
  u32 vl_Old = sizeOf(pp_Ptr);
  if (vl_Old >= vp_Size) return pp_Ptr;
  void* pl_New = mallocAL(vp_Size);
  if (pl_New == nullptr) return nullptr;
  std::memcpy(pl_New, pp_Ptr, vl_Old);
  freeAL(pp_Ptr);
  return pl_New;
}

u32 tffsal_MemInUse() {
  return Rtk50_14InitialDynPoolSize(k_FfsPool) - Rtk50_13AvailableDynPoolSize(k_FfsPool);
}
