// Dynamic-memory manager.
#include "dmm.h"

#include "din3gd.h"
#include "rtke.h"

// Wraps the kernel's dynamic pools with low and high watermarks and a per-entity access mask.
// Public calls find a pool's control block through Slot or Associated, which check the pool number
// against the range set by dmm0_0Init. GetMemory reports a pool as low once, and
// dmm0_5ReleaseMemory reports it recovered once enough is free again. Blocks and callback lists
// are changed with interrupts disabled where an allocation or release could otherwise see them
// half done.
t_PoolTable s_PoolTablePointer;

namespace {

enum : u8 { CAUSE_BELOW = 1, CAUSE_ABOVE = 2, CAUSE_ASSOCIATED = 3, CAUSE_NOT_ASSOCIATED = 4,
            CAUSE_PERCENT = 5, CAUSE_LOW_HIGH = 6 };

// The code holds the number from the public function's name and the cause: dmm0_2Configure on a
// pool without a control block gives 2 << 8 | 4, reported as 0xDA000204.
void Fail(u8 vp_Function, u8 vp_Cause) {
  dmm1_0ExceptionHandler(1, static_cast<u32>(vp_Function) << 8 | vp_Cause);
}

// Range check; returns the control block slot or none after an error.
t_PoolControlBlock** Slot(u8 vp_Function, u8 vp_Pool) {
  if (vp_Pool < s_PoolTablePointer.v_FirstDynPoolNb) {
    Fail(vp_Function, CAUSE_BELOW);
    return nullptr;
  }
  if (vp_Pool > s_PoolTablePointer.v_LastDynPoolNb) {
    Fail(vp_Function, CAUSE_ABOVE);
    return nullptr;
  }
  // The table is null if its allocation failed in dmm0_0Init; callers then get nothing and no
  // report is made.
  if (!s_PoolTablePointer.p_PoolControlBlock) return nullptr;
  // Slots count from the first dynamic pool, so with 23 as the first, pool 25 uses slot 2.
  return &s_PoolTablePointer.p_PoolControlBlock[vp_Pool - s_PoolTablePointer.v_FirstDynPoolNb];
}

t_PoolControlBlock* Associated(u8 vp_Function, u8 vp_Pool) {
  t_PoolControlBlock** pl_Slot = Slot(vp_Function, vp_Pool);
  if (!pl_Slot) return nullptr;
  if (!*pl_Slot) Fail(vp_Function, CAUSE_NOT_ASSOCIATED);
  return *pl_Slot;
}

// Runs the newest registration first. Both callers hold interrupts disabled, so the callbacks run
// that way too and should be short.
void Notify(t_PoolControlBlock* pp_Block, u8 vp_State) {
  for (t_RegisteringQueue* p = pp_Block->p_FunctionList; p; p = p->p_NextFunction)
    if (p->p_Function2Call) p->p_Function2Call(vp_State);
}

void* GetMemory(u8 vp_Function, u8 vp_Pool, u8 vp_Entity, u32 vp_Size, bool vp_Trap) {
  t_PoolControlBlock** pl_Slot = Slot(vp_Function, vp_Pool);
  if (!pl_Slot) return nullptr;
  // Bit 15 asks the kernel not to trap on failure: pool 25 becomes 0x8019.
  u16 vl_Type = static_cast<u16>(vp_Trap ? vp_Pool : 0x8000u | vp_Pool);
  u32 vl_Status = mc_rtk_save_disable_int();
  t_PoolControlBlock* pl_Block = *pl_Slot;
  void* pl_Mem = nullptr;
  // A pool without a control block is served with no access check and no watermarks.
  if (!pl_Block) {
    pl_Mem = Rtk50_11GetDynMemory(vl_Type, vp_Size);
  } else if (pl_Block->v_AccesState && vp_Entity < 32 &&
             !(pl_Block->v_Configuration & (1u << vp_Entity))) {
    // A refused entity gets null without a report, even in the trapping variant. With mask
    // 0x00000002 entity 1 is served and 0 refused, while 40 passes because the mask covers only 0
    // to 31.
    pl_Mem = nullptr;
  } else {
    pl_Mem = Rtk50_11GetDynMemory(vl_Type, vp_Size);
    // The state test limits this to one notice per fall. A failed request without trap does not
    // count as a fall, and the size is read after the allocation so that it includes it.
    if (pl_Block->v_FlowState == 0 && (pl_Mem || vp_Trap) &&
        Rtk50_13AvailableDynPoolSize(vp_Pool) <= pl_Block->v_LowSize) {
      pl_Block->v_FlowState = 1;
      Notify(pl_Block, 1);
    }
  }
  mc_rtk_restore_int(vl_Status);
  return pl_Mem;
}

}  // namespace

u8 dmm2_0GetNbOfStaticPools() { return RTK_NB_POOL; }
u8 dmm2_1GetNbOfDynamicPools() { return RTK_NB_DYN_POOL; }

void dmm1_0ExceptionHandler(u8 vp_Blocking, u32 vp_ErrNumber) {
  din3_0GeneralDefense(vp_Blocking ? DIN_GD_BLOCKING : DIN_GD_NON_BLOCKING, 0xDA000000u | vp_ErrNumber);
}

void dmm0_0Init() {
  s_PoolTablePointer.v_NbStaticPools = dmm2_0GetNbOfStaticPools();
  s_PoolTablePointer.v_FirstDynPoolNb = dmm2_0GetNbOfStaticPools();
  // The last number is inclusive, which the range tests here rely on.
  s_PoolTablePointer.v_LastDynPoolNb =
      static_cast<u8>(s_PoolTablePointer.v_FirstDynPoolNb + dmm2_1GetNbOfDynamicPools() - 1);
  auto** pl_Array = static_cast<t_PoolControlBlock**>(
      RtkGetMemory(static_cast<u16>(sizeof(t_PoolControlBlock*) * DMM_NB_DYN_POOLS)));
  if (pl_Array)
    for (u8 i = 0; i < DMM_NB_DYN_POOLS; ++i) pl_Array[i] = nullptr;
  s_PoolTablePointer.p_PoolControlBlock = pl_Array;
}

u8 dmm0_1AssociatePool(u8 vp_PoolNumber, u8 vp_LowLimit, u8 vp_HighLimit) {
  if (vp_LowLimit > 100 || vp_HighLimit > 100) {
    Fail(1, CAUSE_PERCENT);
    return 0;
  }
  // The limits must differ, or a pool hovering at one size would switch state with each small
  // request and release.
  if (vp_LowLimit >= vp_HighLimit) {
    Fail(1, CAUSE_LOW_HIGH);
    return 0;
  }
  t_PoolControlBlock** pl_Slot = Slot(1, vp_PoolNumber);
  if (!pl_Slot) return 0;
  // A pool is associated once; a second call is reported and leaves the existing limits and
  // callbacks alone.
  if (*pl_Slot) {
    Fail(1, CAUSE_ASSOCIATED);
    return 0;
  }
  auto* pl_Block = static_cast<t_PoolControlBlock*>(RtkGetMemory(sizeof(t_PoolControlBlock)));
  if (!pl_Block) return 0;
  u32 vl_Size = Rtk50_14InitialDynPoolSize(vp_PoolNumber);
  pl_Block->v_FlowState = 0;
  pl_Block->v_AccesState = 0;
  // The product is formed in 64 bits because a large pool size times 100 can exceed 32. A size of
  // 10000 with limits 55 and 80 gives 5500 and 8000.
  pl_Block->v_LowSize = static_cast<u32>(u64{vl_Size} * vp_LowLimit / 100);
  pl_Block->v_HighSize = static_cast<u32>(u64{vl_Size} * vp_HighLimit / 100);
  // With all bits set, dmm0_7LimitAcces refuses nobody until dmm0_2Configure clears some.
  pl_Block->v_Configuration = 0xFFFFFFFFu;
  pl_Block->p_FunctionList = nullptr;
  u32 vl_Status = mc_rtk_save_disable_int();
  // A pool that is already low starts in state 1 without a notice, so its first notice will be the
  // recovery.
  if (Rtk50_13AvailableDynPoolSize(vp_PoolNumber) <= pl_Block->v_LowSize) pl_Block->v_FlowState = 1;
  *pl_Slot = pl_Block;
  mc_rtk_restore_int(vl_Status);
  return 0;
}

u8 dmm0_2Configure(u8 vp_PoolNumber, u32* pp_BitConfig) {
  t_PoolControlBlock* pl_Block = Associated(2, vp_PoolNumber);
  if (!pl_Block || !pp_BitConfig) return 0;
  u32 vl_Status = mc_rtk_save_disable_int();
  pl_Block->v_Configuration = *pp_BitConfig;
  mc_rtk_restore_int(vl_Status);
  return 0;
}

u8 dmm0_3Register(u8 vp_PoolNumber, t_dmm_Callback pp_Function) {
  t_PoolControlBlock* pl_Block = Associated(3, vp_PoolNumber);
  if (!pl_Block) return 0;
  auto* pl_Node = static_cast<t_RegisteringQueue*>(RtkGetMemory(sizeof(t_RegisteringQueue)));
  if (!pl_Node) return 0;
  pl_Node->p_Function2Call = pp_Function;
  // The node joins the list with interrupts off because Notify may walk it. A function registered
  // twice is called twice, and one registered while the pool is low is not told so.
  u32 vl_Status = mc_rtk_save_disable_int();
  pl_Node->p_NextFunction = pl_Block->p_FunctionList;
  pl_Block->p_FunctionList = pl_Node;
  mc_rtk_restore_int(vl_Status);
  return 0;
}

void* dmm0_4GetMemoryNoTrap(u8 vp_PoolNumber, u8 vp_EntityId, u32 vp_RequestedSize) {
  return GetMemory(4, vp_PoolNumber, vp_EntityId, vp_RequestedSize, false);
}

void* dmm0_9GetMemory(u8 vp_PoolNumber, u8 vp_EntityId, u32 vp_RequestedSize) {
  return GetMemory(9, vp_PoolNumber, vp_EntityId, vp_RequestedSize, true);
}

void dmm0_5ReleaseMemory(void* pp_PtrMem) {
  // Null has no cluster to look up, so it goes straight to the kernel.
  if (!pp_PtrMem) {
    RtkReleaseMemory(pp_PtrMem);
    return;
  }
  // Read before the release, since the block may no longer be ours afterwards.
  u8 vl_Pool = rtk_ClusterOf(pp_PtrMem)->v_PoolNumber;
  u32 vl_Status = mc_rtk_save_disable_int();
  RtkReleaseMemory(pp_PtrMem);
  if (vl_Pool >= s_PoolTablePointer.v_FirstDynPoolNb && vl_Pool <= s_PoolTablePointer.v_LastDynPoolNb &&
      s_PoolTablePointer.p_PoolControlBlock) {
    t_PoolControlBlock* pl_Block =
        s_PoolTablePointer.p_PoolControlBlock[vl_Pool - s_PoolTablePointer.v_FirstDynPoolNb];
    // Free space between the two limits changes nothing: with 5500 and 8000, a pool that went low
    // recovers at 8000, not at 5501.
    if (pl_Block && pl_Block->v_FlowState == 1 &&
        Rtk50_13AvailableDynPoolSize(vl_Pool) >= pl_Block->v_HighSize) {
      pl_Block->v_FlowState = 0;
      Notify(pl_Block, 0);
    }
  }
  mc_rtk_restore_int(vl_Status);
}

u8 dmm0_6UnlimitAcces(u8 vp_PoolNumber) {
  if (t_PoolControlBlock* pl_Block = Associated(6, vp_PoolNumber)) pl_Block->v_AccesState = 0;
  return 0;
}

u8 dmm0_7LimitAcces(u8 vp_PoolNumber) {
  if (t_PoolControlBlock* pl_Block = Associated(7, vp_PoolNumber)) pl_Block->v_AccesState = 1;
  return 0;
}

u8 dmm0_8GetAccesState(u8 vp_PoolNumber, u8* pp_AccesState) {
  t_PoolControlBlock* pl_Block = Associated(8, vp_PoolNumber);
  // The caller's variable stays untouched when the pool has no control block, so it needs a value
  // beforehand.
  if (pl_Block && pp_AccesState) *pp_AccesState = static_cast<u8>(pl_Block->v_AccesState);
  return 0;
}

u8 dmm0_10LinkMemory(void* pp_PtrMem) { return RtkLinkMemory(pp_PtrMem); }
