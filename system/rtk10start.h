// Kernel start and task table.
#pragma once

#include "rtkcore.h"
#include "rtkpool.h"

typedef struct st_rtk_KernelInit {
  t_RtkInitPool* PtrMemoryPoolDescriptor;
  t_RtkInitDynPool* PtrDynMemoryPoolDescriptor;
  t_RtkExcptHandler rtkExceptionHandlerAdress;
  u8* DataAreaPtr;
  u16 rtkNbOfEnvelop;
  u16 rtkNbOfPool;
  u16 rtkNbOfDynPool;
  u8 rtkNbOfTask;
  u8 rtkNbOfSemaphor;
  u8 rtkNbOfTimer;
} t_rtk_KernelInit;

extern u8 v_Rtk_DebugLevel;
extern u8 v_RtkNbTask;
extern u8 v_RtkNbSem;
extern u8 v_RtkNbTimer;
extern u16 v_RtkNbEnv;
extern u16 v_RtkNbPool;
extern u16 v_RtkNbDynPool;

void Rtk00Go();
u8 RtkInitKernel(t_rtk_KernelInit* pp_PtrInitTable);

// Task table: entry, stack array (guard page + host stack), the target
// stack size, initial running-process record, task number, priority.
typedef struct st_rtk10_TaskRow {
  void (*p_Entry)();
  u8* p_Array;
  size_t v_ArrayBytes;
  t_ProcessIdentityFields s_Identity;
  u16 v_TargetStackBytes;
  u8 v_Task;
  u8 v_Priority;
} t_rtk10_TaskRow;
extern const t_rtk10_TaskRow a_rtk10_TaskTable[RTK_NB_TASK];
// Lowest byte (the guard byte) and size of a task's host stack.
u8* rtk10_StackLow(u8 vp_Task);
u32 rtk10_StackBytes(u8 vp_Task);


// Processes whose instance 0 the kernel start creates.
enum { RTK10_NB_KERNEL_INSTANCES = 21 };
extern const u8 a_rtk10_KernelInstances[RTK10_NB_KERNEL_INSTANCES];

void RtkTask2(); void RtkTask3(); void RtkTask4(); void RtkTask5(); void RtkTask6();
void RtkTask7(); void RtkTask8(); void RtkTask9(); void RtkTask10(); void RtkTask11();
void RtkTask12(); void RtkTask14(); void RtkTask15(); void RtkTask16(); void RtkTask17();
void RtkTask18(); void RtkTask19(); void RtkTask20(); void RtkTask21(); void RtkTask22();
void RtkTask23(); void RtkTask25(); void RtkTask26(); void RtkTask27(); void RtkTask28();
void RtkTask29(); void RtkTask30(); void RtkTask31(); void RtkTask32(); void RtkTask33();
