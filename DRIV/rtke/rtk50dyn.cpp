// Dynamic memory pools: blocks of any size in address order, next-fit
// search, split on taking, merge with free neighbours on release, resize.
#include <cstring>

#include "rtk50poolint.h"

// Each pool is a ring of blocks linked both ways by 32-bit addresses and closed by an end marker
// that does not count as free, so merges stop at a pool's edges. A get searches, then takes the
// block, splitting it if enough is left over; a release joins free neighbours; a resize tries the
// block's own place before it takes, copies and releases. The descriptor's v_CurrentSize equals
// the user bytes of the pool's free blocks, so code that splits or merges must adjust it too.
// Start-up must link the pools first; after that the ring is changed with interrupts masked.
alignas(16) u8 DynPool[RTK_DYN_POOL_AREA_SIZE];
t_RtkDynPoolDesc a_DynPoolDescTable[RTK_NB_DYN_POOL];
u8* p_Rtk_FirstDynPoolMem;
// Holds the address of the last pool's end marker header, not the end of its memory, so a range
// test up to here still accepts that marker.
u8* p_Rtk_LastDynPoolMem;
u8 v_DefaultDynPool;
t_RtkStoreProgCounter s_Rtk_StoreProgCounter;

namespace {

constexpr u32 H = RTK_DYN_HEADER;
constexpr u32 RTK_DYN_MIN_NEED = 12;
// Larger requests cannot fit any pool; keeps the size arithmetic in range.
constexpr u32 RTK_DYN_MAX_REQUEST = 0x7FFFFFF0u;

// Success code of search, take and in-place resize. It differs from RTK_OK, which release and
// start-up return, so the two must not be compared with each other.
enum : u8 { RTK_DYN_FOUND = 0 };

u32 rtk50_Addr(const t_RtkDynBlock* pp_Block) { return rtk_PtrToU32(pp_Block); }
t_RtkDynBlock* rtk50_Block(u32 vp_Address) { return rtk_U32ToPtr<t_RtkDynBlock>(vp_Address); }
t_RtkDynBlock* rtk50_Next(const t_RtkDynBlock* pp_Block) { return rtk50_Block(pp_Block->p_NextBlock); }
t_RtkDynBlock* rtk50_Prev(const t_RtkDynBlock* pp_Block) { return rtk50_Block(pp_Block->p_PrevBlock); }
u8* rtk50_User(t_RtkDynBlock* pp_Block) { return reinterpret_cast<u8*>(pp_Block) + H; }
// Does no range check: the pool number must have passed rtk50_IsDynPool or come from a block
// header already checked.
t_RtkDynPoolDesc* rtk50_Desc(u8 vp_Pool) { return &a_DynPoolDescTable[vp_Pool - RTK_FIRST_DYN_POOL]; }

// The end marker carries a link count of 1 and is excluded by its number as well, so it is neither
// handed out nor merged.
bool rtk50_IsFree(const t_RtkDynBlock* pp_Block) {
  return pp_Block->s_DynCluster.v_Linkcounter == 0 && pp_Block->s_DynCluster.v_PoolNumber != RTK_DYN_END_MARKER;
}

// A real block's successor lies in the area and leaves room for its header.
bool rtk50_NextSound(const t_RtkDynBlock* pp_Block) {
  return rtk50_InDynArea(pp_Block->p_NextBlock) && pp_Block->p_NextBlock >= rtk50_Addr(pp_Block) + H;
}

// Unsigned difference, so it wraps to a huge value if the successor lies lower. Check
// rtk50_NextSound first, and do not pass the end marker, whose successor is the pool's first
// block.
u32 rtk50_UserBytes(const t_RtkDynBlock* pp_Block) { return pp_Block->p_NextBlock - rtk50_Addr(pp_Block) - H; }

// Rounds to 4 bytes and then lifts to the minimum: 5 becomes 8 and then 12, while 13 becomes 16.
// Block addresses stay on the 4-byte boundary that rtk50_InDynArea demands.
u32 rtk50_Need(u32 vp_Size) {
  u32 vl_Need = rtk_Round4(vp_Size);
  return vl_Need < RTK_DYN_MIN_NEED ? RTK_DYN_MIN_NEED : vl_Need;
}

// Call after v_CurrentSize has been lowered, as the peak is worked out from it. Used bytes include
// all headers, so even a fresh pool counts 2 * H.
void rtk50_NoteUsage(t_RtkDynPoolDesc* pp_Desc, u32 vp_BlockBytes) {
  t_RtkDynPoolInfo& sl_Info = pp_Desc->s_PoolInfo;
  if (vp_BlockBytes > sl_Info.v_BlockMaxSize) sl_Info.v_BlockMaxSize = vp_BlockBytes;
  u32 vl_Used = pp_Desc->v_InitialSize - pp_Desc->v_CurrentSize;
  if (vl_Used > sl_Info.v_MaxUsedBytes) sl_Info.v_MaxUsedBytes = vl_Used;
}

// Cuts a block after vp_Bytes user bytes; the rest becomes a free block.
t_RtkDynBlock* rtk50_Split(t_RtkDynBlock* pp_Block, u32 vp_Bytes, u32 vp_Caller) {
  // The old successor is read before the links change, since it has to point back to the new block
  // at the end.
  t_RtkDynBlock* pl_Next = rtk50_Next(pp_Block);
  t_RtkDynBlock* pl_Rest = rtk50_Block(rtk50_Addr(pp_Block) + H + vp_Bytes);
  // The new header is written into what was user space and may be poisoned until now.
  RTK_UNPOISON(pl_Rest, H);
  pl_Rest->p_NextBlock = rtk50_Addr(pl_Next);
  pl_Rest->p_PrevBlock = rtk50_Addr(pp_Block);
  pl_Rest->s_DynCluster = {pp_Block->s_DynCluster.v_PoolNumber, 0, 0, RTK_LINK_NONE, vp_Caller, RTK_NOT_OVERFLOWED};
  pl_Next->p_PrevBlock = rtk50_Addr(pl_Rest);
  pp_Block->p_NextBlock = rtk50_Addr(pl_Rest);
  RTK_POISON(rtk50_User(pl_Rest), rtk50_UserBytes(pl_Rest));
  return pl_Rest;
}

// Joins a block's successor to it; the successor's header is gone.
void rtk50_Absorb(t_RtkDynBlock* pp_Block, t_RtkDynBlock* pp_Next) {
  t_RtkDynBlock* pl_After = rtk50_Next(pp_Next);
  pp_Block->p_NextBlock = rtk50_Addr(pl_After);
  pl_After->p_PrevBlock = rtk50_Addr(pp_Block);
}

// Next fit from the search pointer. Returns RTK_DYN_FOUND with the block,
// RTK_ERR_NO_MEMORY, or RTK_ERR_DYN_CORRUPT.
u8 rtk50_Search(t_RtkDynPoolDesc* pp_Desc, u32 vp_Need, t_RtkDynBlock** pp_Found, u16* pp_Loops) {
  t_RtkDynBlock* pl_Start = pp_Desc->p_SearchPtr;
  t_RtkDynBlock* pl_Block = pl_Start;
  // Each block takes at least H bytes, so a sound ring has no more than v_InitialSize / H blocks.
  // Passing this limit means the links run in a circle that misses the start.
  u32 vl_Limit = pp_Desc->v_InitialSize / H + 1;
  u32 vl_Loops = 0;
  do {
    // The address is tested before the header is read, so a damaged link is reported and not
    // followed.
    if (!rtk50_InDynArea(pl_Block) || vl_Loops > vl_Limit) return RTK_ERR_DYN_CORRUPT;
    ++vl_Loops;
    *pp_Loops = static_cast<u16>(vl_Loops > 0xFFFF ? 0xFFFF : vl_Loops);
    if (rtk50_IsFree(pl_Block)) {
      if (!rtk50_NextSound(pl_Block)) return RTK_ERR_DYN_CORRUPT;
      if (rtk50_UserBytes(pl_Block) >= vp_Need) {
        *pp_Found = pl_Block;
        return RTK_DYN_FOUND;
      }
    }
    // From the end marker this leads back to the first block, so a search that starts in the
    // middle still covers the whole pool.
    pl_Block = rtk50_Next(pl_Block);
  } while (pl_Block != pl_Start);
  return RTK_ERR_NO_MEMORY;
}

// Takes a block of at least vp_Size bytes, under the caller's critical
// section. *pp_Need gets the user bytes handed out.
u8 rtk50_Take(u8 vp_Pool, u32 vp_Size, u32 vp_Caller, t_RtkDynBlock** pp_Block, u32* pp_Need) {
  t_RtkDynPoolDesc* pl_Desc = rtk50_Desc(vp_Pool);
  // Refusing oversized requests here keeps the rounding and the later additions of H from
  // wrapping, and saves a search that could not succeed.
  if (vp_Size > RTK_DYN_MAX_REQUEST || vp_Size > pl_Desc->v_InitialSize) return RTK_ERR_NO_MEMORY;
  u32 vl_Need = rtk50_Need(vp_Size);
  t_RtkDynBlock* pl_Block = nullptr;
  u16 vl_Loops = 0;
  u8 vl_Result = rtk50_Search(pl_Desc, vl_Need, &pl_Block, &vl_Loops);
  if (vl_Result != RTK_DYN_FOUND) return vl_Result;

  u32 vl_Bytes = rtk50_UserBytes(pl_Block);
  // A split needs room for a header and 12 user bytes; otherwise the whole block is handed out. A
  // need of 20 from a block of 28 gives all 28, while a block of 32 + H is cut into 20 and a free
  // 12.
  if (vl_Bytes < vl_Need + H + RTK_DYN_MIN_NEED) {
    vl_Need = vl_Bytes;
    pl_Desc->v_CurrentSize -= vl_Bytes;
  } else {
    rtk50_Split(pl_Block, vl_Need, vp_Caller);
    pl_Desc->v_CurrentSize -= vl_Need + H;
  }
  pl_Block->s_DynCluster.v_Linkcounter = 1;
  pl_Block->s_DynCluster.ProgCounter = vp_Caller;
  pl_Block->s_DynCluster.v_EmptyPool = RTK_NOT_OVERFLOWED;
  pl_Block->s_DynCluster.p_PtrNext = RTK_LINK_NONE;
  // If the search pointer named this block, it moves to the next one, which after a split is the
  // free rest. A block found further on leaves the pointer where it was.
  if (pl_Desc->p_SearchPtr == pl_Block) pl_Desc->p_SearchPtr = rtk50_Next(pl_Block);

  t_RtkDynPoolInfo& sl_Info = pl_Desc->s_PoolInfo;
  rtk50_NoteUsage(pl_Desc, vl_Need);
  if (vl_Loops > sl_Info.v_MaxSearchLoops) sl_Info.v_MaxSearchLoops = vl_Loops;
  ++sl_Info.v_CurrBlocksNb;
  if (sl_Info.v_CurrBlocksNb > sl_Info.v_MaxBlocksNb) sl_Info.v_MaxBlocksNb = sl_Info.v_CurrBlocksNb;

  RTK_UNPOISON(rtk50_User(pl_Block), vl_Need);
  *pp_Block = pl_Block;
  *pp_Need = vl_Need;
  return RTK_DYN_FOUND;
}

// Keeps only the latest failing caller; each call overwrites the one before.
void rtk50_RecordFailure(u32 vp_Caller) { s_Rtk_StoreProgCounter.FctProgCounter = vp_Caller; }

}  // namespace

// ---- Start-up -------------------------------------------------------------

void rtk50_BuildDynDeclarations(t_RtkInitDynPool* pp_DynPools) {
  // Pool setup poisons the user areas, so a repeated start has to lift that before it can clear
  // them.
  RTK_UNPOISON(DynPool, sizeof DynPool);
  std::memset(DynPool, 0, sizeof DynPool);
  u8* pl_At = DynPool;
  for (u8 vl_Pool = 0; vl_Pool < RTK_NB_DYN_POOL; ++vl_Pool) {
    pp_DynPools[vl_Pool] = {pl_At, a_rtk_DynPoolTab[vl_Pool]};
    // Pools lie back to back in ascending order. Rounding each size keeps the next pool's first
    // header on a 4-byte boundary.
    pl_At += rtk_Round4(a_rtk_DynPoolTab[vl_Pool]);
  }
}

// Pools must be declared in ascending address order, because the area limits come from the first
// pool's memory and the last pool's end marker. A pool that is too small stops the set-up, leaving
// later pools unlinked.
u8 rtk50_InitDynPools(const t_RtkInitDynPool* pp_DynPools) {
  p_Rtk_FirstDynPoolMem = nullptr;
  p_Rtk_LastDynPoolMem = nullptr;
  for (u8 vl_Index = 0; vl_Index < RTK_NB_DYN_POOL; ++vl_Index) {
    u32 vl_Size = rtk_Round4(pp_DynPools[vl_Index].v_InitialSize);
    // A pool needs room for two headers, the first block's and the end marker's; less would make
    // the size arithmetic below wrap.
    if (vl_Size < 2 * H) {
      rtk_Error(RTK_FILE_INIT, 1, RTK_ERR_LENGTH);
      return RTK_ERR_LENGTH;
    }
    u8* pl_Memory = pp_DynPools[vl_Index].p_PtrOfPool;
    t_RtkDynBlock* pl_First = reinterpret_cast<t_RtkDynBlock*>(pl_Memory);
    t_RtkDynBlock* pl_End = reinterpret_cast<t_RtkDynBlock*>(pl_Memory + vl_Size - H);
    RTK_UNPOISON(pl_First, H);
    RTK_UNPOISON(pl_End, H);
    u8 vl_Pool = static_cast<u8>(RTK_FIRST_DYN_POOL + vl_Index);
    *pl_First = {rtk50_Addr(pl_End), rtk50_Addr(pl_End), {vl_Pool, 0, 0, RTK_LINK_NONE, 0, RTK_NOT_OVERFLOWED}};
    *pl_End = {rtk50_Addr(pl_First), rtk50_Addr(pl_First),
               {RTK_DYN_END_MARKER, 1, 0, RTK_LINK_NONE, 0, RTK_NOT_OVERFLOWED}};
    *rtk50_Desc(vl_Pool) = {pl_First, pl_First, vl_Size, vl_Size - 2 * H, {0, 2 * H, 0, 0, 0}};
    RTK_POISON(rtk50_User(pl_First), vl_Size - 2 * H);
    if (p_Rtk_FirstDynPoolMem == nullptr) p_Rtk_FirstDynPoolMem = pl_Memory;
    p_Rtk_LastDynPoolMem = reinterpret_cast<u8*>(pl_End);
  }
  return RTK_OK;
}

// ---- Release of the last reference ---------------------------------------

u8 rtk50_DynRelease(t_RtkDynBlock* pp_Block, u32 vp_Caller) {
  // Both neighbours are fetched and checked before anything is written, so a corrupt ring leaves
  // the block held and the counters unchanged.
  t_RtkDynBlock* pl_Prev = rtk50_Prev(pp_Block);
  t_RtkDynBlock* pl_Next = rtk50_Next(pp_Block);
  if (!rtk50_InDynArea(pl_Prev) || !rtk50_NextSound(pp_Block) ||
      (rtk50_IsFree(pl_Next) && !rtk50_InDynArea(pl_Next->p_NextBlock))) {
    return RTK_ERR_DYN_CORRUPT;
  }
  t_RtkDynPoolDesc* pl_Desc = rtk50_Desc(pp_Block->s_DynCluster.v_PoolNumber);
  if (pl_Desc->s_PoolInfo.v_CurrBlocksNb > 0) --pl_Desc->s_PoolInfo.v_CurrBlocksNb;
  pp_Block->s_DynCluster.v_Linkcounter = 0;
  pp_Block->s_DynCluster.ProgCounter = vp_Caller;
  u32 vl_Bytes = rtk50_UserBytes(pp_Block);
  pl_Desc->v_CurrentSize += vl_Bytes;
  RTK_POISON(rtk50_User(pp_Block), vl_Bytes);

  t_RtkDynBlock* pl_Merged = pp_Block;
  // Merging with the predecessor comes first and decides which header survives. With free
  // neighbours of 40 and 60 around a block of 20, the result is one block of 120 + 2 * H, and
  // v_CurrentSize grows by 20 + 2 * H.
  if (rtk50_IsFree(pl_Prev)) {
    rtk50_Absorb(pl_Prev, pp_Block);
    pl_Desc->v_CurrentSize += H;
    // The pointer is moved without testing it, as it may have named the header that has just
    // vanished.
    pl_Desc->p_SearchPtr = pl_Prev;
    pl_Prev->s_DynCluster.ProgCounter = vp_Caller;
    RTK_POISON(pp_Block, H);
    pl_Merged = pl_Prev;
  }
  if (rtk50_IsFree(pl_Next)) {
    rtk50_Absorb(pl_Merged, pl_Next);
    pl_Desc->v_CurrentSize += H;
    pl_Desc->p_SearchPtr = pl_Merged;
    RTK_POISON(pl_Next, H);
  }
  return RTK_OK;
}

// ---- Operations -----------------------------------------------------------

void* Rtk50_11GetDynMemory_ClusterDebug(void* pp_ProgCounter, u16 vp_TypePool, u32 vp_Size) {
  // The low byte names the pool and RTK_DYN_NO_TRAP is a flag in the same word. The flag silences
  // only a lack of memory; a bad pool number, a zero size and a corrupt ring are still reported.
  u8 vl_Pool = static_cast<u8>(vp_TypePool & 0xFF);
  bool vl_Quiet = (vp_TypePool & RTK_DYN_NO_TRAP) != 0;
  if (!rtk50_IsDynPool(vl_Pool)) {
    rtk50_Error(RTK_FN_GETDYN, RTK_ERR_POOL_ID);
    return nullptr;
  }
  u32 vl_Caller = rtk50_Caller(pp_ProgCounter);
  if (vp_Size == 0) {
    rtk50_RecordFailure(vl_Caller);
    rtk50_Error(RTK_FN_GETDYN, RTK_ERR_LENGTH);
    return nullptr;
  }
  t_RtkDynBlock* pl_Block = nullptr;
  u32 vl_Need = 0;
  u8 vl_Result;
  {
    t_rtk50_Critical sl_Critical;
    vl_Result = rtk50_Take(vl_Pool, vp_Size, vl_Caller, &pl_Block, &vl_Need);
    if (vl_Result == RTK_ERR_DYN_CORRUPT || (vl_Result == RTK_ERR_NO_MEMORY && !vl_Quiet)) rtk50_RecordFailure(vl_Caller);
  }
  // The error is raised after the critical section has ended, so interrupts are no longer masked
  // by this call.
  if (vl_Result != RTK_DYN_FOUND) {
    if (vl_Result == RTK_ERR_DYN_CORRUPT || !vl_Quiet) rtk50_Error(RTK_FN_GETDYN, vl_Result);
    return nullptr;
  }
  u16 vl_Length = static_cast<u16>(vl_Need);
  std::memcpy(rtk50_User(pl_Block), &vl_Length, sizeof vl_Length);
  return rtk50_User(pl_Block);
}

namespace {

// Resize in place, under the caller's critical section. Returns
// RTK_DYN_FOUND when done in place, RTK_ERR_NO_MEMORY when the block must
// move, RTK_ERR_DYN_CORRUPT.
u8 rtk50_ResizeInPlace(t_RtkDynBlock* pp_Block, u32 vp_Need, u32 vp_Caller) {
  t_RtkDynPoolDesc* pl_Desc = rtk50_Desc(pp_Block->s_DynCluster.v_PoolNumber);
  if (!rtk50_NextSound(pp_Block)) return RTK_ERR_DYN_CORRUPT;
  t_RtkDynBlock* pl_Next = rtk50_Next(pp_Block);
  if (rtk50_IsFree(pl_Next) && !rtk50_NextSound(pl_Next)) return RTK_ERR_DYN_CORRUPT;
  u32 vl_Bytes = rtk50_UserBytes(pp_Block);

  if (vp_Need <= vl_Bytes) {
    // Too little would be left for a block of its own, so the block keeps its size and nothing
    // changes.
    if (vl_Bytes - vp_Need < H + RTK_DYN_MIN_NEED) return RTK_DYN_FOUND;
    pp_Block->s_DynCluster.ProgCounter = vp_Caller;
    t_RtkDynBlock* pl_Tail = rtk50_Split(pp_Block, vp_Need, vp_Caller);
    pl_Desc->v_CurrentSize += vl_Bytes - vp_Need - H;
    // The cut-off tail is joined to a free successor at once, so no two free blocks lie side by
    // side.
    if (rtk50_IsFree(pl_Next)) {
      rtk50_Absorb(pl_Tail, pl_Next);
      pl_Desc->v_CurrentSize += H;
      if (pl_Desc->p_SearchPtr == pl_Next) pl_Desc->p_SearchPtr = pl_Tail;
      RTK_POISON(pl_Next, H);
    }
    return RTK_DYN_FOUND;
  }

  // Taking in the successor also frees its header for use. Growing from 20 to 50 bytes needs 30,
  // which H plus the successor's user bytes must cover. A refusal here has changed nothing.
  if (!rtk50_IsFree(pl_Next) || H + rtk50_UserBytes(pl_Next) < vp_Need - vl_Bytes) return RTK_ERR_NO_MEMORY;
  u32 vl_NextBytes = rtk50_UserBytes(pl_Next);
  bool vl_SearchHere = pl_Desc->p_SearchPtr == pl_Next;
  rtk50_Absorb(pp_Block, pl_Next);
  // The whole successor leaves the free total first; if a split follows, the part given back is
  // added again.
  pl_Desc->v_CurrentSize -= vl_NextBytes;
  u32 vl_Grown = vl_Bytes + H + vl_NextBytes;
  RTK_UNPOISON(rtk50_User(pp_Block) + vl_Bytes, H + vl_NextBytes);
  if (vl_Grown >= vp_Need + H + RTK_DYN_MIN_NEED) {
    rtk50_Split(pp_Block, vp_Need, vp_Caller);
    pl_Desc->v_CurrentSize += vl_Grown - vp_Need - H;
    vl_Grown = vp_Need;
  }
  // The absorbed header can no longer serve as a starting point. The new successor is either the
  // split-off rest or the block after the absorbed one.
  if (vl_SearchHere) pl_Desc->p_SearchPtr = rtk50_Next(pp_Block);
  pp_Block->s_DynCluster.ProgCounter = vp_Caller;
  rtk50_NoteUsage(pl_Desc, vl_Grown);
  return RTK_DYN_FOUND;
}

}  // namespace

// Size 0 releases the block, and a null pointer makes this a plain get from the default pool.
// Otherwise the old block stays valid if no larger one is found, and null is returned, without an
// error when vp_Trap is 0.
void* Rtk50_12DynReallocBlock_ClusterDebug(void* pp_ProgCounter, void* pp_Pointer, u32 vp_NewSize, u8 vp_Trap) {
  if (pp_Pointer == nullptr && vp_NewSize == 0) {
    rtk50_Error(RTK_FN_REALLOC, RTK_ERR_NULL);
    return nullptr;
  }
  if (vp_NewSize == 0) {
    RtkReleaseMemory_ClusterDebug(pp_ProgCounter, pp_Pointer);
    return nullptr;
  }
  if (pp_Pointer == nullptr) {
    u16 vl_Type = static_cast<u16>(v_DefaultDynPool | (vp_Trap != 0 ? 0 : RTK_DYN_NO_TRAP));
    return Rtk50_11GetDynMemory_ClusterDebug(pp_ProgCounter, vl_Type, vp_NewSize);
  }
  u32 vl_Caller = rtk50_Caller(pp_ProgCounter);
  void* pl_Result = nullptr;
  u8 vl_Error = RTK_OK;
  {
    t_rtk50_Critical sl_Critical;
    t_RtkCluster* pl_Cluster = nullptr;
    if (p_Rtk_FirstDynPoolMem != nullptr &&
        rtk50_Within(pp_Pointer, p_Rtk_FirstDynPoolMem + H, p_Rtk_LastDynPoolMem)) {
      pl_Cluster = rtk_ClusterOf(pp_Pointer);
      if (!rtk50_InDynArea(rtk50_DynBlockOf(pl_Cluster)) || !rtk50_IsDynPool(pl_Cluster->v_PoolNumber)) {
        pl_Cluster = nullptr;
      }
    }
    if (pl_Cluster == nullptr || pl_Cluster->v_Linkcounter == 0) {
      if (pl_Cluster != nullptr) s_Rtk_StoreProgCounter.LnkProgCounter = pl_Cluster->ProgCounter;
      vl_Error = RTK_ERR_NOT_BLOCK;
    } else {
      t_RtkDynBlock* pl_Block = rtk50_DynBlockOf(pl_Cluster);
      // The cap keeps the rounding from wrapping; a capped request is still too large and is
      // refused by rtk50_Take.
      u32 vl_Need = rtk50_Need(vp_NewSize > RTK_DYN_MAX_REQUEST ? RTK_DYN_MAX_REQUEST : vp_NewSize);
      u8 vl_Result = rtk50_ResizeInPlace(pl_Block, vl_Need, vl_Caller);
      t_RtkDynBlock* pl_New = nullptr;
      u32 vl_NewNeed = 0;
      if (vl_Result == RTK_ERR_NO_MEMORY) {
        vl_Result = rtk50_Take(pl_Cluster->v_PoolNumber, vl_Need, vl_Caller, &pl_New, &vl_NewNeed);
        if (vl_Result == RTK_DYN_FOUND) {
          // A move happens only when the need exceeds the old user bytes, so the old contents fit
          // in the new block.
          std::memcpy(rtk50_User(pl_New), pp_Pointer, rtk50_UserBytes(pl_Block));
          // Uses the ordinary release, so if the old block has other holders it loses one
          // reference and stays in place for them.
          RtkReleaseMemory_ClusterDebug(pp_ProgCounter, pp_Pointer);
          pl_Result = rtk50_User(pl_New);
        } else if (vl_Result == RTK_ERR_DYN_CORRUPT || vp_Trap != 0) {
          vl_Error = vl_Result;
        }
      } else if (vl_Result == RTK_DYN_FOUND) {
        pl_Result = pp_Pointer;
      } else {
        vl_Error = vl_Result;
      }
    }
    if (vl_Error != RTK_OK) rtk50_RecordFailure(vl_Caller);
  }
  if (vl_Error != RTK_OK) rtk50_Error(RTK_FN_REALLOC, vl_Error);
  return pl_Result;
}

// This is the sum over all free blocks, not the largest request that fits: two separate free
// blocks of 40 give 80, yet a request for 60 fails.
u32 Rtk50_13AvailableDynPoolSize(u8 vp_PoolId) {
  if (!rtk50_IsDynPool(vp_PoolId)) {
    rtk50_Error(RTK_FN_AVAILDYN, RTK_ERR_POOL_ID);
    return 0;
  }
  return rtk50_Desc(vp_PoolId)->v_CurrentSize;
}

// The size includes the headers, so it is 2 * H above what a fresh pool reports as available.
u32 Rtk50_14InitialDynPoolSize(u8 vp_PoolId) {
  if (!rtk50_IsDynPool(vp_PoolId)) {
    rtk50_Error(RTK_FN_INITDYN, RTK_ERR_POOL_ID);
    return 0;
  }
  return rtk50_Desc(vp_PoolId)->v_InitialSize;
}

// Must not be inlined, or the return address would be that of an outer function and the wrong
// caller would be recorded.
__attribute__((noinline)) void* Rtk50_11GetDynMemory(u16 vp_TypePool, u32 vp_Size) {
  return Rtk50_11GetDynMemory_ClusterDebug(__builtin_return_address(0), vp_TypePool, vp_Size);
}

__attribute__((noinline)) void* Rtk50_12DynReallocBlock(void* pp_Pointer, u32 vp_NewSize, u8 vp_Trap) {
  return Rtk50_12DynReallocBlock_ClusterDebug(__builtin_return_address(0), pp_Pointer, vp_NewSize, vp_Trap);
}
