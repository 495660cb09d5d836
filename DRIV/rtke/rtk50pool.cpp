// Static memory pools: clusters of fixed size chosen by length, references
// and release by the last holder (for dynamic blocks too), statistics.
#include <cstring>

#include "rtk50poolint.h"

// Hands out fixed-size clusters from per-pool free lists and counts references for static and
// dynamic blocks alike. A get by length charges the first permitted pool whose clusters are long
// enough, its home pool, and moves on to later pools when that one is empty; the cluster remembers
// the home so that release can lift the charge. Link and release find the header from the user
// pointer, and the last release returns a cluster to its list or passes a dynamic block to
// rtk50_DynRelease. Start-up must lay out and chain the pools before use, and the lists and
// counters then change with interrupts masked.
alignas(16) u8 Pool[RTK_POOL_AREA_SIZE];
t_RtkPoolDesc a_PoolDescTable[RTK_NB_POOL];
u8* p_Rtk_Ptr1stPoolMem;
u8* p_Rtk_PtrLastPoolMem;
// Bit n permits RtkGetMemory to use pool n; gets that name a pool do not look at it.
u32 v_Rtk_PoolDroit;
// Length of the latest RtkGetMemory request that found no cluster; successful requests leave it
// alone.
u16 v_Rtk_MemoryLengthRequired;

namespace {

// Where each pool's clusters start and how far apart they lie.
u8* a_rtk50_PoolStart[RTK_NB_POOL];
u32 a_rtk50_PoolStride[RTK_NB_POOL];
// ceil(2^64 / stride): an offset below 2^32 is a multiple of the stride when
// offset * this, modulo 2^64, is below this.
u64 a_rtk50_StrideMultiple[RTK_NB_POOL];

// May exceed v_ClusterLength when the stride contains padding. Release poisons all of it, while a
// take opens only v_ClusterLength bytes.
u32 rtk50_SlotBytes(u8 vp_Pool) { return a_rtk50_PoolStride[vp_Pool] - static_cast<u32>(sizeof(t_RtkCluster)); }

// Charges a request to its home pool.
void rtk50_ChargeRequest(t_RtkPoolDesc* pp_Desc, u16 vp_Length) {
  ++pp_Desc->v_NeededClusters;
  if (pp_Desc->v_NeededClusters > pp_Desc->v_MaxNeededClusters) {
    pp_Desc->v_MaxNeededClusters = pp_Desc->v_NeededClusters;
  }
  if (vp_Length > pp_Desc->v_MaxSize) pp_Desc->v_MaxSize = vp_Length;
  if (vp_Length < pp_Desc->v_MinSize) pp_Desc->v_MinSize = vp_Length;
}

// A request that got no block holds nothing; its demand stays in the high-water.
void rtk50_UnchargeRequest(t_RtkPoolDesc* pp_Desc) {
  if (pp_Desc->v_NeededClusters > 0) --pp_Desc->v_NeededClusters;
}

// Takes the first free cluster of a pool that has one.
t_RtkCluster* rtk50_TakeCluster(u8 vp_Pool, u32 vp_Caller, u8 vp_EmptyPool) {
  // p_First must not be null, and the caller must hold the critical section.
  t_RtkPoolDesc* pl_Desc = &a_PoolDescTable[vp_Pool];
  t_RtkCluster* pl_Cluster = pl_Desc->p_First;
  pl_Desc->p_First = rtk_U32ToPtr<t_RtkCluster>(pl_Cluster->p_PtrNext);
  pl_Cluster->v_Linkcounter = 1;
  pl_Cluster->ProgCounter = vp_Caller;
  pl_Cluster->v_EmptyPool = vp_EmptyPool;
  // The same field links free clusters, so it is reset on taking. Release relies on this: any
  // other value in a held block makes it refuse.
  pl_Cluster->p_PtrNext = RTK_LINK_NONE;
  RTK_UNPOISON(rtk_UserArea(pl_Cluster), pl_Desc->v_ClusterLength);
  return pl_Cluster;
}

void* rtk50_UserWithLength(t_RtkCluster* pp_Cluster, u16 vp_Length) {
  void* pl_User = rtk_UserArea(pp_Cluster);
  // A one-byte request has no room for the two-byte length, so its memory is left as it was.
  if (vp_Length >= 2) std::memcpy(pl_User, &vp_Length, sizeof vp_Length);
  return pl_User;
}

void rtk50_ReleaseStatic(t_RtkCluster* pp_Cluster, u32 vp_Caller) {
  u8 vl_Own = pp_Cluster->v_PoolNumber;
  // Finds the pool that was charged. If pool 0 was empty and the cluster came from pool 2, the
  // charge is lifted from pool 0 while the cluster goes back to the list of pool 2.
  u8 vl_Home = pp_Cluster->v_EmptyPool == RTK_NOT_OVERFLOWED ? vl_Own : pp_Cluster->v_EmptyPool;
  if (vl_Home < RTK_NB_POOL) rtk50_UnchargeRequest(&a_PoolDescTable[vl_Home]);
  t_RtkPoolDesc* pl_Desc = &a_PoolDescTable[vl_Own];
  pp_Cluster->v_Linkcounter = 0;
  pp_Cluster->ProgCounter = vp_Caller;
  // Goes to the front of the list, so the cluster released last is the next one taken.
  pp_Cluster->p_PtrNext = rtk_PtrToU32(pl_Desc->p_First);
  pl_Desc->p_First = pp_Cluster;
  RTK_POISON(rtk_UserArea(pp_Cluster), rtk50_SlotBytes(vl_Own));
}

// The header a user pointer names, when it lies in one of the pool areas;
// nothing is read from a pointer outside them.
t_RtkCluster* rtk50_HeaderInArea(void* pp_Pointer) {
  constexpr std::size_t vl_Header = sizeof(t_RtkCluster);
  constexpr std::size_t vl_DynHeader = sizeof(t_RtkDynBlock);
  // The limits are header addresses, so both are shifted by the header size to compare them with
  // user pointers.
  if (p_Rtk_Ptr1stPoolMem != nullptr &&
      rtk50_Within(pp_Pointer, p_Rtk_Ptr1stPoolMem + vl_Header, p_Rtk_PtrLastPoolMem + vl_Header)) {
    t_RtkCluster* pl_Cluster = rtk_ClusterOf(pp_Pointer);
    return rtk50_IsStaticCluster(pl_Cluster) ? pl_Cluster : nullptr;
  }
  if (p_Rtk_FirstDynPoolMem != nullptr &&
      rtk50_Within(pp_Pointer, p_Rtk_FirstDynPoolMem + vl_DynHeader, p_Rtk_LastDynPoolMem + vl_DynHeader)) {
    t_RtkCluster* pl_Cluster = rtk_ClusterOf(pp_Pointer);
    if (rtk50_InDynArea(rtk50_DynBlockOf(pl_Cluster)) && rtk50_IsDynPool(pl_Cluster->v_PoolNumber)) {
      return pl_Cluster;
    }
  }
  return nullptr;
}

}  // namespace

bool rtk50_IsStaticCluster(const t_RtkCluster* pp_Cluster) {
  u8 vl_Pool = pp_Cluster->v_PoolNumber;
  // A pool without clusters is refused here, because v_NbCluster - 1 below would otherwise give a
  // meaningless upper limit.
  if (vl_Pool >= RTK_NB_POOL || a_rtk50_PoolStart[vl_Pool] == nullptr ||
      a_PoolDescTable[vl_Pool].v_NbCluster == 0) {
    return false;
  }
  const u8* pl_Start = a_rtk50_PoolStart[vl_Pool];
  const u8* pl_Header = reinterpret_cast<const u8*>(pp_Cluster);
  u32 vl_Stride = a_rtk50_PoolStride[vl_Pool];
  if (!rtk50_Within(pl_Header, pl_Start, pl_Start + (a_PoolDescTable[vl_Pool].v_NbCluster - 1) * vl_Stride)) {
    return false;
  }
  const u64 vl_Offset = static_cast<u64>(pl_Header - pl_Start);
  // Tests divisibility by one multiplication instead of a division. With a stride of 48, offset 96
  // leaves 64 modulo 2^64, which is below the multiple and passes; offset 100 leaves four
  // multiples plus 64 and fails.
  return vl_Offset * a_rtk50_StrideMultiple[vl_Pool] < a_rtk50_StrideMultiple[vl_Pool];
}

// ---- Start-up -------------------------------------------------------------

void Rtk50_0BuildPoolDeclarations(t_RtkInitPool* pp_Pools, t_RtkInitDynPool* pp_DynPools) {
  Rtk_ClearArea(Pool, sizeof Pool);
  u8* pl_At = Pool;
  for (u8 vl_Pool = 0; vl_Pool < RTK_NB_POOL; ++vl_Pool) {
    pp_Pools[vl_Pool] = {pl_At, a_rtk_PoolTab[vl_Pool].v_Length, a_rtk_PoolTab[vl_Pool].v_NbCluster};
    // Pools follow each other without gaps, so Pool must be large enough for the sum of all
    // cluster counts times their strides.
    pl_At += a_rtk_PoolTab[vl_Pool].v_NbCluster * rtk_ClusterStride(a_rtk_PoolTab[vl_Pool].v_Length);
  }
  rtk50_BuildDynDeclarations(pp_DynPools);
}

u8 Rtk50_0InitPools(const t_RtkInitPool* pp_Pools, const t_RtkInitDynPool* pp_DynPools) {
  // Starting values only. The loop widens them cluster by cluster, so the pools may be declared in
  // any address order and the upper limit ends as the highest cluster header.
  p_Rtk_Ptr1stPoolMem = pp_Pools[0].p_PtrOfPool;
  p_Rtk_PtrLastPoolMem = pp_Pools[0].p_PtrOfPool;
  for (u8 vl_Pool = 0; vl_Pool < RTK_NB_POOL; ++vl_Pool) {
    const t_RtkInitPool& sl_Decl = pp_Pools[vl_Pool];
    t_RtkPoolDesc* pl_Desc = &a_PoolDescTable[vl_Pool];
    u32 vl_Stride = rtk_ClusterStride(sl_Decl.v_ClusterLength);
    *pl_Desc = {nullptr, sl_Decl.v_NbOfCluster, static_cast<u16>(rtk_Round4(sl_Decl.v_ClusterLength)),
                0xFFFF, 0, 0, 0};
    a_rtk50_PoolStart[vl_Pool] = sl_Decl.p_PtrOfPool;
    a_rtk50_PoolStride[vl_Pool] = vl_Stride;
    // This is the rounded-up quotient described at the table, obtained without needing 2^64
    // itself, which does not fit in 64 bits.
    a_rtk50_StrideMultiple[vl_Pool] = ~u64{0} / vl_Stride + 1;
    // Chained from the last cluster back, so the free list is in address order.
    for (u32 vl_Index = sl_Decl.v_NbOfCluster; vl_Index-- > 0;) {
      u8* pl_At = sl_Decl.p_PtrOfPool + vl_Index * vl_Stride;
      RTK_UNPOISON(pl_At, sizeof(t_RtkCluster));
      t_RtkCluster* pl_Cluster = reinterpret_cast<t_RtkCluster*>(pl_At);
      *pl_Cluster = {vl_Pool, 0, 0, rtk_PtrToU32(pl_Desc->p_First), 0, RTK_NOT_OVERFLOWED};
      pl_Desc->p_First = pl_Cluster;
      RTK_POISON(rtk_UserArea(pl_Cluster), vl_Stride - sizeof(t_RtkCluster));
      if (pl_At < p_Rtk_Ptr1stPoolMem) p_Rtk_Ptr1stPoolMem = pl_At;
      if (pl_At > p_Rtk_PtrLastPoolMem) p_Rtk_PtrLastPoolMem = pl_At;
    }
  }
  return rtk50_InitDynPools(pp_DynPools);
}

// Layout comes first, then the chaining, then the rights. The result is that of the dynamic pools,
// as setting up the static ones reports no errors.
u8 Rtk50_0StartPools() {
  static t_RtkInitPool a_Pools[RTK_NB_POOL];
  static t_RtkInitDynPool a_DynPools[RTK_NB_DYN_POOL];
  Rtk50_0BuildPoolDeclarations(a_Pools, a_DynPools);
  u8 vl_Result = Rtk50_0InitPools(a_Pools, a_DynPools);
  v_Rtk_PoolDroit = RTK_POOL_RIGHTS;
  v_DefaultDynPool = RTK_DEFAULT_DYN_POOL;
  return vl_Result;
}

// ---- Taking blocks --------------------------------------------------------

void* RtkGetMemory_ClusterDebug(void* pp_ProgCounter, u16 vp_Length) {
  if (vp_Length == 0) {
    rtk50_Error(RTK_FN_GET, RTK_ERR_LENGTH);
    return nullptr;
  }
  t_RtkCluster* pl_Cluster = nullptr;
  {
    t_rtk50_Critical sl_Critical;
    u8 vl_Home = RTK_NOT_OVERFLOWED;
    // Pools are tried in table order, so the order decides which size is preferred. With pools of
    // 32 and 64, a request for 30 is charged to the first, and if that is empty it takes a cluster
    // from the second, marked with the first as its home.
    for (u8 vl_Pool = 0; vl_Pool < RTK_NB_POOL; ++vl_Pool) {
      t_RtkPoolDesc* pl_Desc = &a_PoolDescTable[vl_Pool];
      if (pl_Desc->v_ClusterLength < vp_Length || (v_Rtk_PoolDroit & (1u << vl_Pool)) == 0) continue;
      if (vl_Home == RTK_NOT_OVERFLOWED) {
        vl_Home = vl_Pool;
        rtk50_ChargeRequest(pl_Desc, vp_Length);
      }
      if (pl_Desc->p_First != nullptr) {
        pl_Cluster = rtk50_TakeCluster(vl_Pool, rtk50_Caller(pp_ProgCounter),
                                       vl_Pool == vl_Home ? u8{RTK_NOT_OVERFLOWED} : vl_Home);
        break;
      }
    }
    if (pl_Cluster == nullptr) {
      // The current demand is taken back, but the peak keeps the failed request, so the statistics
      // show that more clusters were wanted.
      if (vl_Home != RTK_NOT_OVERFLOWED) rtk50_UnchargeRequest(&a_PoolDescTable[vl_Home]);
      v_Rtk_MemoryLengthRequired = vp_Length;
    }
  }
  if (pl_Cluster == nullptr) {
    rtk50_Error(RTK_FN_GET, RTK_ERR_NO_MEMORY);
    return nullptr;
  }
  return rtk50_UserWithLength(pl_Cluster, vp_Length);
}

namespace {
// Serves only the named pool, with no move to another when it is empty. A bad pool number is
// reported even when vp_Trap is false.
void* rtk50_GetPoolMemory(void* pp_ProgCounter, u8 vp_PoolId, u8 vp_Function, bool vp_Trap) {
  if (vp_PoolId >= RTK_NB_POOL) {
    rtk50_Error(vp_Function, RTK_ERR_POOL_ID);
    return nullptr;
  }
  t_RtkPoolDesc* pl_Desc = &a_PoolDescTable[vp_PoolId];
  t_RtkCluster* pl_Cluster = nullptr;
  {
    t_rtk50_Critical sl_Critical;
    if (pl_Desc->p_First != nullptr) {
      // No length is known here, so the full cluster length goes into the size statistics.
      rtk50_ChargeRequest(pl_Desc, pl_Desc->v_ClusterLength);
      pl_Cluster = rtk50_TakeCluster(vp_PoolId, rtk50_Caller(pp_ProgCounter), RTK_NOT_OVERFLOWED);
    } else if (pl_Desc->v_NeededClusters + 1u > pl_Desc->v_MaxNeededClusters) {
      pl_Desc->v_MaxNeededClusters = static_cast<u16>(pl_Desc->v_NeededClusters + 1u);
    }
  }
  if (pl_Cluster == nullptr) {
    if (vp_Trap) rtk50_Error(vp_Function, RTK_ERR_NO_MEMORY);
    return nullptr;
  }
  return rtk50_UserWithLength(pl_Cluster, pl_Desc->v_ClusterLength);
}
}  // namespace

void* RtkGetPoolMemory_ClusterDebug(void* pp_ProgCounter, u8 vp_PoolId) {
  return rtk50_GetPoolMemory(pp_ProgCounter, vp_PoolId, RTK_FN_GETPOOL, true);
}

void* RtkGetPoolMemoryNoTrap_ClusterDebug(void* pp_ProgCounter, u8 vp_PoolId) {
  return rtk50_GetPoolMemory(pp_ProgCounter, vp_PoolId, RTK_FN_GETPOOL_NOTRAP, false);
}

// ---- References -----------------------------------------------------------

u8 RtkLinkMemory_ClusterDebug(void* pp_ProgCounter, void* pp_Pointer) {
  if (pp_Pointer == nullptr) {
    rtk50_Error(RTK_FN_LINK, RTK_ERR_NULL);
    return RTK_ERR_NULL;
  }
  bool vl_Linked = false;
  {
    t_rtk50_Critical sl_Critical;
    t_RtkCluster* pl_Cluster = rtk50_HeaderInArea(pp_Pointer);
    // A count of 0 means the block is free and cannot be linked. At 0xFF one more would wrap to 0
    // and make a held block look free, so it is refused.
    if (pl_Cluster != nullptr && pl_Cluster->v_Linkcounter > 0 && pl_Cluster->v_Linkcounter < 0xFF) {
      ++pl_Cluster->v_Linkcounter;
      pl_Cluster->ProgCounter = rtk50_Caller(pp_ProgCounter);
      vl_Linked = true;
    }
  }
  if (!vl_Linked) {
    rtk50_Error(RTK_FN_LINK, RTK_ERR_NOT_BLOCK);
    return RTK_ERR_NOT_BLOCK;
  }
  return RTK_OK;
}

// Only the release that finds a count of 1 gives the memory back; earlier ones just lower the
// count. Errors are raised after the critical section.
u8 RtkReleaseMemory_ClusterDebug(void* pp_ProgCounter, void* pp_Pointer) {
  if (pp_Pointer == nullptr) {
    rtk50_Error(RTK_FN_RELEASE, RTK_ERR_NULL);
    return RTK_ERR_NULL;
  }
  u8 vl_Result = RTK_OK;
  {
    t_rtk50_Critical sl_Critical;
    t_RtkCluster* pl_Cluster = rtk50_HeaderInArea(pp_Pointer);
    if (pl_Cluster == nullptr || pl_Cluster->v_Linkcounter == 0) {
      vl_Result = RTK_ERR_NOT_BLOCK;
    } else if (pl_Cluster->v_Linkcounter > 1) {
      --pl_Cluster->v_Linkcounter;
    } else if (pl_Cluster->p_PtrNext != RTK_LINK_NONE) {
      vl_Result = RTK_ERR_RELEASE_QUEUED;
    } else if (pl_Cluster->v_PoolNumber < RTK_NB_POOL) {
      rtk50_ReleaseStatic(pl_Cluster, rtk50_Caller(pp_ProgCounter));
    } else {
      vl_Result = rtk50_DynRelease(rtk50_DynBlockOf(pl_Cluster), rtk50_Caller(pp_ProgCounter));
    }
  }
  if (vl_Result != RTK_OK) rtk50_Error(RTK_FN_RELEASE, vl_Result);
  return vl_Result;
}

// True for free blocks as well, since only the address and the pool number are checked.
bool RtkIsMemory(void* pp_Pointer) {
  if (pp_Pointer == nullptr) {
    rtk50_Error(RTK_FN_ISMEM, RTK_ERR_NULL);
    return false;
  }
  return rtk50_HeaderInArea(pp_Pointer) != nullptr;
}

// The pointer must be the user address of a block, because the header in front of it is read
// directly. Pool numbers and error codes share the return type.
u8 Rtk50_16GetPoolIdentifier(void* pp_Pointer) {
  if (pp_Pointer == nullptr) {
    rtk50_Error(RTK_FN_POOLID, RTK_ERR_NULL);
    return RTK_ERR_NULL;
  }
  u8 vl_Pool = rtk_ClusterOf(pp_Pointer)->v_PoolNumber;
  if (vl_Pool >= RTK_FIRST_DYN_POOL + RTK_NB_DYN_POOL) {
    rtk50_Error(RTK_FN_POOLID, RTK_ERR_POOL_ID);
    return RTK_ERR_POOL_ID;
  }
  return vl_Pool;
}

// ---- Statistics -----------------------------------------------------------

s16 Rtk50_7UnusedCluster(u8 vp_PoolId) {
  if (vp_PoolId >= RTK_NB_POOL) {
    rtk50_Error(RTK_FN_UNUSED, RTK_ERR_POOL_ID);
    return 0;
  }
  const t_RtkPoolDesc& sl_Desc = a_PoolDescTable[vp_PoolId];
  // Negative when demand went beyond the pool: 10 clusters with a peak of 12 give -2, the number
  // that were short.
  return static_cast<s16>(sl_Desc.v_NbCluster - sl_Desc.v_MaxNeededClusters);
}

u16 Rtk50_8MinSizeUsedClusters(u8 vp_PoolId) {
  if (vp_PoolId >= RTK_NB_POOL) {
    rtk50_Error(RTK_FN_MINSIZE, RTK_ERR_POOL_ID);
    return 0;
  }
  u16 vl_Min = a_PoolDescTable[vp_PoolId].v_MinSize;
  // 0xFFFF is the starting value, so it means that no request has been charged yet and is shown as
  // 0.
  return vl_Min == 0xFFFF ? 0 : vl_Min;
}

u16 Rtk50_9MaxSizeUsedClusters(u8 vp_PoolId) {
  if (vp_PoolId >= RTK_NB_POOL) {
    rtk50_Error(RTK_FN_MAXSIZE, RTK_ERR_POOL_ID);
    return 0;
  }
  // Stays 0 until a request is charged. Lengths count for the home pool, even if another pool
  // supplied the cluster.
  return a_PoolDescTable[vp_PoolId].v_MaxSize;
}

// ---- Public entries: they pass their caller's address on ------------------

#define RTK50_CALLER __builtin_return_address(0)

// These entries must stay out of line, or the recorded address would belong to a function further
// up the call chain.
__attribute__((noinline)) void* RtkGetMemory(u16 vp_Length) {
  return RtkGetMemory_ClusterDebug(RTK50_CALLER, vp_Length);
}
__attribute__((noinline)) void* RtkGetPoolMemory(u8 vp_PoolId) {
  return RtkGetPoolMemory_ClusterDebug(RTK50_CALLER, vp_PoolId);
}
__attribute__((noinline)) void* RtkGetPoolMemoryNoTrap(u8 vp_PoolId) {
  return RtkGetPoolMemoryNoTrap_ClusterDebug(RTK50_CALLER, vp_PoolId);
}
__attribute__((noinline)) u8 RtkLinkMemory(void* pp_Pointer) {
  return RtkLinkMemory_ClusterDebug(RTK50_CALLER, pp_Pointer);
}
__attribute__((noinline)) u8 RtkReleaseMemory(void* pp_Pointer) {
  return RtkReleaseMemory_ClusterDebug(RTK50_CALLER, pp_Pointer);
}
