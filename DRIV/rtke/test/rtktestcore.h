// Kernel set-up shared by the kernel tests and the benchmarks: a fresh core
// with the calling thread as task 0, and tasks on stacks of their own.
#pragma once

#include <cstring>

#include "rtkcore.h"
#include "rtkproc.h"

#if defined(FW_ASAN)
#include <sanitizer/asan_interface.h>
#endif

// Zeroes a stack with its guard byte at the low end. A stack left by an
// earlier task still carries the sanitizer's marks of the frames it held;
// a new task starts on clean memory.
inline void rtktest_ClearStack(u8* pp_Low, u32 vp_Bytes) {
#if defined(FW_ASAN)
  ASAN_UNPOISON_MEMORY_REGION(pp_Low, vp_Bytes);
#endif
  std::memset(pp_Low, 0, vp_Bytes);
  pp_Low[0] = 0x55;
}

// Fresh processor and kernel core: tasks, semaphores, envelopes, interrupt
// entry and error handler; the calling thread is task 0. IRQ and FIQ stay
// masked.
inline void rtktest_StartCore(void (*pp_Handler)(u32 vp_Blocking, u32 vp_Code)) {
  hostcpu_Reset();
  Rtk91_SetExcptHandler(pp_Handler);
  v_RtkInitFlag = 0;
  Rtk90_InitTasks();
  Rtk40_InitSemaphores();
  Rtk61_InitEnvelopes();
  Rtk07_HostThreadIsTask0();
  t_rtk_TaskInit s_Task0{};
  s_Task0.rtkTaskProcess = {0xFD, 0xFF};
  RtkInitTask(&s_Task0);
  rtktest_ClearStack(Rtk07_InterruptStackLow(), Rtk07_InterruptStackBytes());
  Rtk07_InitInterruptEntry();
}

// Creates task vp_Id on the stack [pp_Low, pp_Low + vp_Bytes), not started.
// Returns the result of RtkInitTask.
inline u8 rtktest_InitTask(u8 vp_Id, u8 vp_Prio, u8* pp_Low, u32 vp_Bytes, void (*pp_Entry)()) {
  rtktest_ClearStack(pp_Low, vp_Bytes);
  t_rtk_TaskInit s_Init{};
  s_Init.rtkStartAdress = pp_Entry;
  s_Init.rtkTaskStack = rtk_PtrToU32(pp_Low + vp_Bytes);
  s_Init.rtkTaskProcess = {0xFF, 0xFF};
  s_Init.rtkTaskStackSize = vp_Bytes;
  s_Init.rtkTaskNumber = vp_Id;
  s_Init.rtkTaskPriority = vp_Prio;
  return RtkInitTask(&s_Init);
}

// Every process of the process table starts without instances, as at
// power-on: an earlier test's instances lay in pools started again since.
inline void rtktest_ForgetInstances() {
  for (const t_ProcessTaskSpecification& e : s_ProcessImplementationTable) {
    const t_TaskDescriptor* t = e.p_TaskDescriptors;
    if (t == nullptr || t->p_AllProcessDescriptors == nullptr || e.v_ProcessNumberInTask >= t->v_NbProcessDescriptors)
      continue;
    const t_ProcessDescriptor& d = t->p_AllProcessDescriptors[e.v_ProcessNumberInTask];
    if (d.v_ProcessType == RTK_PROCESS_FSM && d.u_PtrProcess.p_FsmPointer != nullptr) *d.u_PtrProcess.p_FsmPointer = {};
  }
}
