// Kernel memory pools: 23 static pools of fixed-size clusters and 5 dynamic
// pools of variable-size blocks. Every block, of either kind, starts with the
// block header t_RtkCluster directly in front of its user area; messages and
// queues link blocks through that header.
#pragma once

#include "rtkcore.h"

enum : u8 {
  RTK_NB_POOL = 23,          // static pools 0..22
  RTK_NB_DYN_POOL = 5,       // dynamic pools 23..27
  RTK_FIRST_DYN_POOL = 23,
  RTK_DYN_END_MARKER = 255,  // pool number of a dynamic pool's end marker
  RTK_NOT_OVERFLOWED = 0xFF  // v_EmptyPool of a block from its home pool
};

// Queue link of a block header (and of a timer element): bits 31..1 hold the
// address of the next element (0 at the end), bit 0 is set when the element
// holding the link is a timer element. All ones: the block is in no queue.
constexpr u32 RTK_LINK_NONE = 0xFFFFFFFFu;
constexpr u32 RTK_LINK_TIMER = 1u;

typedef struct st_RtkCluster {
  u8 v_PoolNumber;    // 0-22 static, 23-27 dynamic, 255 end marker
  u8 v_Linkcounter;   // references; 0 = free
  u16 v_Dummy;
  u32 p_PtrNext;      // free-list link while free, else queue link (see above)
  u32 ProgCounter;    // code that last took, linked or finally released it
  u8 v_EmptyPool;     // static: RTK_NOT_OVERFLOWED, or the exhausted home pool
} t_RtkCluster;

// The user area lies right behind the header.
inline t_RtkCluster* rtk_ClusterOf(void* pp_User) {
  return reinterpret_cast<t_RtkCluster*>(static_cast<u8*>(pp_User) - sizeof(t_RtkCluster));
}
inline void* rtk_UserArea(t_RtkCluster* pp_Cluster) { return pp_Cluster + 1; }

// ---- Static pools ---------------------------------------------------------

typedef struct st_RtkPoolDesc {
  t_RtkCluster* p_First;     // first free cluster (last released first)
  u16 v_NbCluster;
  u16 v_ClusterLength;       // user bytes per cluster, multiple of 4
  u16 v_MinSize;             // smallest length requested; 0xFFFF = never
  u16 v_MaxSize;             // largest length requested
  u16 v_NeededClusters;      // blocks now held by requests of this pool
  u16 v_MaxNeededClusters;   // high-water of v_NeededClusters
} t_RtkPoolDesc;

typedef struct st_RtkInitPool {
  u8* p_PtrOfPool;
  u16 v_ClusterLength;  // declared user bytes
  u16 v_NbOfCluster;
} t_RtkInitPool;

// ---- Dynamic pools --------------------------------------------------------

// Header of a dynamic block. The neighbour links are 32-bit addresses, so a
// header needs only 4-byte alignment, as block sizes are multiples of 4.
typedef struct st_RtkDynBlock {
  u32 p_NextBlock;   // next block in address order; end marker -> first
  u32 p_PrevBlock;
  t_RtkCluster s_DynCluster;
} t_RtkDynBlock;

// H: the size of a dynamic block header.
enum : u32 { RTK_DYN_HEADER = sizeof(t_RtkDynBlock) };

typedef struct st_RtkDynPoolInfo {
  u32 v_BlockMaxSize;
  u32 v_MaxUsedBytes;
  u16 v_MaxSearchLoops;
  u16 v_MaxBlocksNb;
  u16 v_CurrBlocksNb;
} t_RtkDynPoolInfo;

typedef struct st_RtkDynPoolDesc {
  t_RtkDynBlock* p_FirstBlock;
  t_RtkDynBlock* p_SearchPtr;  // next fit starts here
  u32 v_InitialSize;           // pool bytes, multiple of 4
  u32 v_CurrentSize;           // user bytes of all free blocks
  t_RtkDynPoolInfo s_PoolInfo;
} t_RtkDynPoolDesc;

typedef struct st_RtkInitDynPool {
  u8* p_PtrOfPool;
  u32 v_InitialSize;
} t_RtkInitDynPool;

typedef struct st_RtkStoreProgCounter {
  u32 FctProgCounter;  // caller of the last failing dynamic request
  u32 LnkProgCounter;  // recorded caller of a free block given to a resize
} t_RtkStoreProgCounter;

// ---- Kernel data ----------------------------------------------------------

extern t_RtkPoolDesc a_PoolDescTable[RTK_NB_POOL];
extern t_RtkDynPoolDesc a_DynPoolDescTable[RTK_NB_DYN_POOL];
extern u8* p_Rtk_Ptr1stPoolMem;    // first static cluster
extern u8* p_Rtk_PtrLastPoolMem;   // last static cluster
extern u8* p_Rtk_FirstDynPoolMem;  // first dynamic block
extern u8* p_Rtk_LastDynPoolMem;   // end marker of the last dynamic pool
extern u32 v_Rtk_PoolDroit;        // bit n: pool n serves RtkGetMemory
extern u8 v_DefaultDynPool;        // pool of a resize that starts from none
extern u16 v_Rtk_MemoryLengthRequired;
extern t_RtkStoreProgCounter s_Rtk_StoreProgCounter;

// ---- Start-up -------------------------------------------------------------

// Kernel start: builds the 23 static and 5 dynamic pool declarations over
// the pools' memory areas and zeroes that memory.
void Rtk50_0BuildPoolDeclarations(t_RtkInitPool* pp_Pools, t_RtkInitDynPool* pp_DynPools);

// Kernel initialisation: lays out the static pools, then the dynamic pools.
// 10, or 85 (after kernel error (10, 1, 85)) when a dynamic pool is smaller
// than two block headers.
u8 Rtk50_0InitPools(const t_RtkInitPool* pp_Pools, const t_RtkInitDynPool* pp_DynPools);

// Both steps with the system's pool tables, the pool rights 0xFF83FFFF and
// default dynamic pool 23, as the kernel start leaves them.
u8 Rtk50_0StartPools();

// ---- Operations (tasks and interrupt handlers; dynamic ones tasks only) ---

void* RtkGetMemory(u16 vp_Length);
void* RtkGetPoolMemory(u8 vp_PoolId);
void* RtkGetPoolMemoryNoTrap(u8 vp_PoolId);
u8 RtkLinkMemory(void* pp_Pointer);
u8 RtkReleaseMemory(void* pp_Pointer);
bool RtkIsMemory(void* pp_Pointer);
u8 Rtk50_16GetPoolIdentifier(void* pp_Pointer);

s16 Rtk50_7UnusedCluster(u8 vp_PoolId);
u16 Rtk50_8MinSizeUsedClusters(u8 vp_PoolId);
u16 Rtk50_9MaxSizeUsedClusters(u8 vp_PoolId);

// vp_TypePool: pool number in bits 0-7; bit 15 asks for no error when the
// pool cannot serve.
constexpr u16 RTK_DYN_NO_TRAP = 0x8000;
void* Rtk50_11GetDynMemory(u16 vp_TypePool, u32 vp_Size);
void* Rtk50_12DynReallocBlock(void* pp_Pointer, u32 vp_NewSize, u8 vp_Trap);
u32 Rtk50_13AvailableDynPoolSize(u8 vp_PoolId);
u32 Rtk50_14InitialDynPoolSize(u8 vp_PoolId);

// Working routines behind the operations above; pp_ProgCounter is the
// address recorded in the block header.
void* RtkGetMemory_ClusterDebug(void* pp_ProgCounter, u16 vp_Length);
void* RtkGetPoolMemory_ClusterDebug(void* pp_ProgCounter, u8 vp_PoolId);
void* RtkGetPoolMemoryNoTrap_ClusterDebug(void* pp_ProgCounter, u8 vp_PoolId);
u8 RtkLinkMemory_ClusterDebug(void* pp_ProgCounter, void* pp_Pointer);
u8 RtkReleaseMemory_ClusterDebug(void* pp_ProgCounter, void* pp_Pointer);
void* Rtk50_11GetDynMemory_ClusterDebug(void* pp_ProgCounter, u16 vp_TypePool, u32 vp_Size);
void* Rtk50_12DynReallocBlock_ClusterDebug(void* pp_ProgCounter, void* pp_Pointer, u32 vp_NewSize,
                                           u8 vp_Trap);
