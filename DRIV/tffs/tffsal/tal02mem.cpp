// Memory of the file system: first-fit blocks in a static area, released
// blocks merged with their free neighbours.
#include <cstring>

#include "tffsal.h"

namespace {

enum : u32 { kAreaBytes = 192 * 1024, kAlign = 8 };

struct t_Head {
  u32 v_Size;  // bytes of the block, header included
  u32 v_Used;
};
static_assert(sizeof(t_Head) == kAlign);

alignas(16) u8 a_Area[kAreaBytes];
bool v_Ready;
u32 v_InUse;

t_Head* head(u32 vp_Offset) {
  void* pl_At = a_Area + vp_Offset;
  return static_cast<t_Head*>(pl_At);
}

void ready() {
  if (v_Ready) return;
  *head(0) = {kAreaBytes, 0};
  v_Ready = true;
}

u32 offsetOf(const void* pp_Ptr) {
  return static_cast<u32>(static_cast<const u8*>(pp_Ptr) - a_Area) - sizeof(t_Head);
}

bool inArea(const void* pp_Ptr) {
  const u8* pl = static_cast<const u8*>(pp_Ptr);
  return pl >= a_Area + sizeof(t_Head) && pl < a_Area + kAreaBytes;
}

}  // namespace

void* mallocAL(u32 vp_Size) {
  ready();
  if (vp_Size == 0) vp_Size = 1;
  if (vp_Size > kAreaBytes) return nullptr;
  u32 vl_Need = (vp_Size + sizeof(t_Head) + kAlign - 1) & ~(kAlign - 1);
  for (u32 vl_Off = 0; vl_Off < kAreaBytes; vl_Off += head(vl_Off)->v_Size) {
    t_Head* pl = head(vl_Off);
    if (pl->v_Used || pl->v_Size < vl_Need) continue;
    if (pl->v_Size - vl_Need >= 2 * sizeof(t_Head)) {
      *head(vl_Off + vl_Need) = {pl->v_Size - vl_Need, 0};
      pl->v_Size = vl_Need;
    }
    pl->v_Used = 1;
    v_InUse += pl->v_Size;
    return a_Area + vl_Off + sizeof(t_Head);
  }
  return nullptr;
}

void* callocAL(u32 vp_Nelem, u32 vp_Elsize) {
  u64 vl_Bytes = u64{vp_Nelem} * vp_Elsize;
  if (vl_Bytes > kAreaBytes) return nullptr;
  void* pl = mallocAL(static_cast<u32>(vl_Bytes));
  if (pl) std::memset(pl, 0, static_cast<size_t>(vl_Bytes));
  return pl;
}

void freeAL(void* pp_Ptr) {
  if (pp_Ptr == nullptr || !inArea(pp_Ptr)) return;
  u32 vl_Target = offsetOf(pp_Ptr);
  u32 vl_Prev = kAreaBytes;
  for (u32 vl_Off = 0; vl_Off < kAreaBytes; vl_Off += head(vl_Off)->v_Size) {
    if (vl_Off != vl_Target) {
      vl_Prev = vl_Off;
      continue;
    }
    t_Head* pl = head(vl_Off);
    if (!pl->v_Used) return;
    pl->v_Used = 0;
    v_InUse -= pl->v_Size;
    u32 vl_Next = vl_Off + pl->v_Size;
    if (vl_Next < kAreaBytes && !head(vl_Next)->v_Used) pl->v_Size += head(vl_Next)->v_Size;
    if (vl_Prev < kAreaBytes && !head(vl_Prev)->v_Used) head(vl_Prev)->v_Size += pl->v_Size;
    return;
  }
}

void* reallocAL(void* pp_Ptr, u32 vp_Size) {
  if (pp_Ptr == nullptr) return mallocAL(vp_Size);
  if (!inArea(pp_Ptr)) return nullptr;
  u32 vl_Old = head(offsetOf(pp_Ptr))->v_Size - sizeof(t_Head);
  if (vl_Old >= vp_Size) return pp_Ptr;
  void* pl_New = mallocAL(vp_Size);
  if (pl_New == nullptr) return nullptr;
  std::memcpy(pl_New, pp_Ptr, vl_Old);
  freeAL(pp_Ptr);
  return pl_New;
}

u32 tffsal_MemInUse() { return v_InUse; }
