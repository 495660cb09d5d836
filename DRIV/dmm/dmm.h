// Dynamic-memory manager: flow control of dynamic pools by low and high
// watermarks, callbacks on crossing them, and limited access by entity.
#pragma once

#include "rtkgener.h"

// Describes the watermark state kept for each dynamic pool and the calls that work on it.
// dmm0_0Init builds the table and dmm0_1AssociatePool gives a pool its control block, which
// configuring, registering and limiting need. Allocations and releases then compare the free size
// with the two limits and call the registered functions.
typedef void (*t_dmm_Callback)(u8 vp_State);  // 1 = pool went low, 0 = recovered

typedef struct st_RegisteringQueue {
  st_RegisteringQueue* p_NextFunction;
  t_dmm_Callback p_Function2Call;
} t_RegisteringQueue;

typedef struct st_PoolControlBlock {
  // Stays 1 from reaching v_LowSize until the free size is back at v_HighSize.
  u32 v_FlowState;
  u32 v_AccesState;
  u32 v_LowSize;
  u32 v_HighSize;
  // Bit n admits entity n while access is limited; entities from 32 up have no bit and are not
  // refused.
  u32 v_Configuration;
  t_RegisteringQueue* p_FunctionList;
} t_PoolControlBlock;

enum : u8 { DMM_NB_DYN_POOLS = 5 };
typedef struct st_PoolTable {
  u8 v_NbStaticPools;
  u8 v_FirstDynPoolNb;
  u8 v_LastDynPoolNb;
  t_PoolControlBlock** p_PoolControlBlock;  // DMM_NB_DYN_POOLS entries
} t_PoolTable;
extern t_PoolTable s_PoolTablePointer;

u8 dmm2_0GetNbOfStaticPools();
u8 dmm2_1GetNbOfDynamicPools();
void dmm1_0ExceptionHandler(u8 vp_Blocking, u32 vp_ErrNumber);

void dmm0_0Init();
u8 dmm0_1AssociatePool(u8 vp_PoolNumber, u8 vp_LowLimit, u8 vp_HighLimit);
u8 dmm0_2Configure(u8 vp_PoolNumber, u32* pp_BitConfig);
u8 dmm0_3Register(u8 vp_PoolNumber, t_dmm_Callback pp_Function);
void* dmm0_4GetMemoryNoTrap(u8 vp_PoolNumber, u8 vp_EntityId, u32 vp_RequestedSize);
void* dmm0_9GetMemory(u8 vp_PoolNumber, u8 vp_EntityId, u32 vp_RequestedSize);
void dmm0_5ReleaseMemory(void* pp_PtrMem);
u8 dmm0_6UnlimitAcces(u8 vp_PoolNumber);
u8 dmm0_7LimitAcces(u8 vp_PoolNumber);
u8 dmm0_8GetAccesState(u8 vp_PoolNumber, u8* pp_AccesState);
u8 dmm0_10LinkMemory(void* pp_PtrMem);
