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

// ---- Process table on descriptors of the fixture ----------------------------
// The process table as the kernel start leaves it, without the system's task
// table: every process is routed to the mailbox of its task, at its index
// there, and runs a state table of only the default row (a process whose
// module the test does not link). A test hosts the processes it runs and
// runs its task's descriptor:
//
//   rtktest_RouteProcesses();
//   rtktest_HostProcess(PROCESS_HECI, s_heci_Idle);
//   rtktest_SpawnTask(22, 225, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(22)); });

// First process of each task; tasks host consecutive process names.
inline constexpr u8 ka_rtktest_FirstProcess[RTK_NB_TASK + 1] = {
    0,  0,  1,  2,  6,  9,  14, 16, 18, 21, 28, 29, 35, 37, 38, 51, 56, 58,
    64, 65, 66, 68, 69, 70, 72, 73, 75, 77, 79, 80, 81, 82, 86, 87, RTK_NB_PROCESS_IN_SYS};
// Task that hosts a process (1..33).
constexpr u8 rtktest_TaskOf(u8 vp_Process) {
  u8 t = 1;
  while (t + 1 < RTK_NB_TASK && ka_rtktest_FirstProcess[t + 1] <= vp_Process) ++t;
  return t;
}
// Tasks that run loops of their own: they name their process only.
constexpr bool rtktest_OwnLoop(u8 vp_Task) { return vp_Task == 1 || vp_Task == 13 || vp_Task == 24; }

inline constexpr t_OperationDescriptor ka_rtktest_DefaultOnly[] = {{{nullptr}, nullptr, RTK_OP_DEFAULT}};
inline t_FsmCtx ga_rtktest_Contexts[RTK_NB_PROCESS_IN_SYS];
inline t_ProcessDescriptor ga_rtktest_Processes[RTK_NB_PROCESS_IN_SYS];
inline t_TaskDescriptor ga_rtktest_Tasks[RTK_NB_TASK];

inline void rtktest_HostProcess(u8 vp_Process, const t_OperationDescriptor* pp_Initial) {
  ga_rtktest_Contexts[vp_Process] = {};
  ga_rtktest_Processes[vp_Process] = {{.p_FsmPointer = &ga_rtktest_Contexts[vp_Process]}, pp_Initial,
                                      RTK_PROCESS_FSM, vp_Process};
}
inline void rtktest_HostFunction(u8 vp_Process, t_FsmFunction pp_Function) {
  ga_rtktest_Processes[vp_Process] = {{.p_CFunction = pp_Function}, nullptr, RTK_PROCESS_FUNCTION, vp_Process};
}
inline const t_TaskDescriptor* rtktest_TaskDescriptor(u8 vp_Task) { return &ga_rtktest_Tasks[vp_Task]; }

inline void rtktest_RouteProcesses() {
  for (u8 t = 1; t < RTK_NB_TASK; ++t) {
    const u8 vl_First = ka_rtktest_FirstProcess[t];
    const u8 vl_Count = static_cast<u8>(ka_rtktest_FirstProcess[t + 1] - vl_First);
    ga_rtktest_Tasks[t] = rtktest_OwnLoop(t) ? t_TaskDescriptor{nullptr, t, t, 0}
                                             : t_TaskDescriptor{&ga_rtktest_Processes[vl_First], t, t, vl_Count};
    for (u8 p = vl_First; p < vl_First + vl_Count; ++p) {
      rtktest_HostProcess(p, ka_rtktest_DefaultOnly);
      s_ProcessImplementationTable[p] = {&ga_rtktest_Tasks[t], static_cast<u8>(p - vl_First)};
    }
  }
}
