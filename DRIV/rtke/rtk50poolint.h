// Shared by the static and dynamic pool code; not for other modules.
#pragma once

#include <cstddef>
#include <functional>

#include "rtk50pooltab.h"
#include "rtkpool.h"

#if defined(FW_ASAN)
#include <sanitizer/asan_interface.h>
#define RTK_POISON(pp_Addr, vp_Size) ASAN_POISON_MEMORY_REGION((pp_Addr), (vp_Size))
#define RTK_UNPOISON(pp_Addr, vp_Size) ASAN_UNPOISON_MEMORY_REGION((pp_Addr), (vp_Size))
#else
#define RTK_POISON(pp_Addr, vp_Size) ((void)(pp_Addr), (void)(vp_Size))
#define RTK_UNPOISON(pp_Addr, vp_Size) ((void)(pp_Addr), (void)(vp_Size))
#endif

// Function numbers of file 50.
enum : u8 {
  RTK_FN_GET = 1,
  RTK_FN_RELEASE = 2,
  RTK_FN_LINK = 3,
  RTK_FN_ISMEM = 4,
  RTK_FN_GETPOOL = 5,
  RTK_FN_GETPOOL_NOTRAP = 6,
  RTK_FN_UNUSED = 7,
  RTK_FN_MINSIZE = 8,
  RTK_FN_MAXSIZE = 9,
  RTK_FN_GETDYN = 11,
  RTK_FN_REALLOC = 12,
  RTK_FN_AVAILDYN = 13,
  RTK_FN_INITDYN = 14,
  RTK_FN_POOLID = 16
};

inline void rtk50_Error(u8 vp_Function, u8 vp_Error) { rtk_Error(RTK_FILE_POOL, vp_Function, vp_Error); }

inline u32 rtk50_Caller(void* pp_ProgCounter) { return rtk_PtrToU32(pp_ProgCounter); }

// IRQ masked for the lifetime of the object.
class t_rtk50_Critical {
 public:
  t_rtk50_Critical() : v_Status(mc_rtk_save_disable_int()) {}
  ~t_rtk50_Critical() { mc_rtk_restore_int(v_Status); }
  t_rtk50_Critical(const t_rtk50_Critical&) = delete;
  t_rtk50_Critical& operator=(const t_rtk50_Critical&) = delete;

 private:
  u32 v_Status;
};

inline bool rtk50_IsDynPool(u8 vp_Pool) {
  return vp_Pool >= RTK_FIRST_DYN_POOL && vp_Pool < RTK_FIRST_DYN_POOL + RTK_NB_DYN_POOL;
}

inline t_RtkDynBlock* rtk50_DynBlockOf(t_RtkCluster* pp_Cluster) {
  return reinterpret_cast<t_RtkDynBlock*>(reinterpret_cast<u8*>(pp_Cluster) -
                                          offsetof(t_RtkDynBlock, s_DynCluster));
}

// Address comparisons that hold for any pointer, even one of no pool.
inline bool rtk50_Within(const void* pp_At, const void* pp_Low, const void* pp_High) {
  return pp_Low != nullptr && std::less_equal<const void*>()(pp_Low, pp_At) &&
         std::less_equal<const void*>()(pp_At, pp_High);
}

// A dynamic block address inside the dynamic area, on a 4-byte boundary.
inline bool rtk50_InDynArea(const void* pp_Block) {
  return rtk50_Within(pp_Block, p_Rtk_FirstDynPoolMem, p_Rtk_LastDynPoolMem) &&
         (static_cast<const u8*>(pp_Block) - p_Rtk_FirstDynPoolMem) % 4 == 0;
}
inline bool rtk50_InDynArea(u32 vp_Block) { return rtk50_InDynArea(rtk_U32ToPtr<const void>(vp_Block)); }

// Static cluster header at a cluster boundary of the pool it names.
bool rtk50_IsStaticCluster(const t_RtkCluster* pp_Cluster);

// Start-up of the dynamic pools.
void rtk50_BuildDynDeclarations(t_RtkInitDynPool* pp_DynPools);
u8 rtk50_InitDynPools(const t_RtkInitDynPool* pp_DynPools);

// Release of a dynamic block's last reference, under the caller's critical
// section. 10, or 87 with nothing changed when a neighbour is corrupt.
u8 rtk50_DynRelease(t_RtkDynBlock* pp_Block, u32 vp_Caller);
