// The task switch, and the IRQ and FIQ entries.
#include <cstdio>
#include <cstdlib>

#include "rtkcore.h"

u32 Rtk_ImageInt;
u8* p_Rtk_InterruptStackTop;

namespace {

HOSTCPU_STACK(InterruptStack, v_InterruptStackSize);
t_hostcpu_Context gs_IrqContext;
t_hostcpu_Context* gp_Interrupted;
t_hostcpu_Context gs_BootContext;

void defaultDispatcher() { hostcpu_RunLineHandler(hostcpu_ServedIrq()); }
void defaultFiqDispatcher() { hostcpu_RunLineHandler(hostcpu_ServedFiq()); }
void (*gp_IrqDispatcher)() = defaultDispatcher;
void (*gp_FiqDispatcher)() = defaultFiqDispatcher;
void (*gp_StackJob)();

bool onInterruptStack() { return hostcpu_CurrentContext() == &gs_IrqContext; }

// The interrupt stack's own loop: run the job, then back to the
// interrupted context.
void interruptStackLoop(void*) {
  for (;;) {
    gp_StackJob();
    hostcpu_Switch(gp_Interrupted);
  }
}

// Runs an interrupt's work on the interrupt stack, moving there unless
// already on it (nested interrupt).
void runOnInterruptStack(void (*pp_Job)()) {
  if (onInterruptStack()) {
    pp_Job();
    return;
  }
  gp_Interrupted = hostcpu_CurrentContext();
  gp_StackJob = pp_Job;
  hostcpu_Switch(&gs_IrqContext);
}

void irqDispatch() { gp_IrqDispatcher(); }
void fiqDispatch() { gp_FiqDispatcher(); }

// FIQ: on the interrupt stack, not counted, never pre-empts.
void fiqEntry() { runOnInterruptStack(fiqDispatch); }

// IRQ entry and exit around the dispatcher. Answers 1 when the interrupted
// task must be pre-empted (outermost exit, outside any region).
u32 irqEntry() {
  u8 vl_Function = hostcpu_IrqDepth() > 1 ? 13 : 14;
  if (v_Rtk_RegionCount == 0xFF) {
    rtk_Error(RTK_FILE_SWITCH, vl_Function, RTK_ERR_NEST_OVERFLOW);
  } else {
    ++v_Rtk_RegionCount;
  }
  runOnInterruptStack(irqDispatch);
  if (v_Rtk_RegionCount == 0) {
    rtk_Error(RTK_FILE_SWITCH, vl_Function, RTK_ERR_NEST_UNDERFLOW);
    return 0;
  }
  --v_Rtk_RegionCount;
  if (v_Rtk_RegionCount > 0) return 0;
  return Rtk30_PreemptionAsked();
}

// Pre-emption at the outermost exit: the interrupted task switches as if
// it had called the switch itself.
void irqPreempt() { Rtk07_ActivateTask(); }

__attribute__((no_sanitize("address"))) bool guardByteIntact(u32 vp_Address) {
  return *rtk_U32ToPtr<volatile u8>(vp_Address) == 0x55;
}

// First entry of a task: IRQ and FIQ enabled, then the task's entry. A
// task never ends; one whose entry returns is reported and never runs
// again.
void taskEntry(void* pp_Task) {
  t_RtkTaskDesc* pl_Task = static_cast<t_RtkTaskDesc*>(pp_Task);
  hostcpu_SetStatus(0);
  pl_Task->p_Entry();
  rtk_Error(RTK_FILE_TASK_BODY, pl_Task->v_Id, RTK_ERR_ENGINE_ENDED);
  mc_rtk_save_disable_int();
  pl_Task->v_Task_State |= RTK_TASK_SUSPENDED;
  for (;;) Rtk3_Schedule(p_Rtk_PtrHighPrio);
}

void task0Entry(void* pp_Task) {
  static_cast<t_RtkTaskDesc*>(pp_Task)->p_Entry();
  std::fprintf(stderr, "rtk: the idle task returned\n");
  std::abort();
}

}  // namespace

// ---- Interrupt entry ------------------------------------------------------

u8* Rtk07_InterruptStackLow() { return InterruptStack + HOSTCPU_PAGE; }
u32 Rtk07_InterruptStackBytes() { return hostcpu_HostStackBytes(v_InterruptStackSize); }

void Rtk07_InitInterruptEntry() {
  u8* pl_Low = Rtk07_InterruptStackLow();
  p_Rtk_InterruptStackTop = pl_Low + Rtk07_InterruptStackBytes();
  hostcpu_MakeContext(&gs_IrqContext, pl_Low, Rtk07_InterruptStackBytes(), interruptStackLoop,
                      nullptr);
  hostcpu_SetIrqVector(irqEntry, irqPreempt);
  hostcpu_SetFiqVector(fiqEntry);
}

void Rtk07_SetIrqDispatcher(void (*pp_Dispatcher)()) {
  gp_IrqDispatcher = pp_Dispatcher ? pp_Dispatcher : defaultDispatcher;
}

void Rtk07_SetFiqDispatcher(void (*pp_Dispatcher)()) {
  gp_FiqDispatcher = pp_Dispatcher ? pp_Dispatcher : defaultFiqDispatcher;
}

// ---- Switch ---------------------------------------------------------------

void Rtk07_HostThreadIsTask0() { hostcpu_InitThreadContext(&a_TaskDescTable[0].s_Context); }

void Rtk07_ActivateTask() {
  t_RtkTaskDesc* pl_From = p_Rtk_PtrCurrentTask;
  t_RtkTaskDesc* pl_To = p_Rtk_PtrNextTask;
  if (pl_To == nullptr || pl_To == pl_From) return;
  pl_From->v_SavedStatus = hostcpu_GetStatus();
  if (pl_From->s_Reg.p_TopOfStack != 0) {
    pl_From->s_Reg.p_SP = rtk_PtrToU32(__builtin_frame_address(0));
    if (!guardByteIntact(pl_From->s_Reg.p_TopOfStack)) {
      rtk_Error(RTK_FILE_SWITCH, 10, RTK_ERR_STACK);
    }
  }
  p_Rtk_PtrCurrentTask = pl_To;
  hostcpu_Switch(&pl_To->s_Context);
  // Resumed: this task continues with its own status.
  hostcpu_LoadStatus(pl_From->v_SavedStatus);
}

void Rtk07_ActivateTask0(u32 vp_TopOfStack, void (*pp_Entry)()) {
  t_RtkTaskDesc* pl_Task0 = &a_TaskDescTable[0];
  // The start-up runs on the thread's own stack, never resumed afterwards.
  if (hostcpu_CurrentContext() == nullptr || hostcpu_CurrentContext() == &pl_Task0->s_Context) {
    hostcpu_InitThreadContext(&gs_BootContext);
  }
  u8* pl_Low = rtk_U32ToPtr<u8>(pl_Task0->s_Reg.p_TopOfStack);
  pl_Task0->p_Entry = pp_Entry;
  hostcpu_MakeContext(&pl_Task0->s_Context, pl_Low, vp_TopOfStack - pl_Task0->s_Reg.p_TopOfStack,
                      task0Entry, pl_Task0);
  hostcpu_LoadStatus(hostcpu_GetStatus() | HOSTCPU_IRQ_MASK);
  p_Rtk_PtrCurrentTask = pl_Task0;
  hostcpu_Switch(&pl_Task0->s_Context);
  std::fprintf(stderr, "rtk: the start-up context was resumed\n");
  std::abort();
}

void Rtk07_PrepareTaskContext(t_RtkTaskDesc* pp_Task, u32 vp_StackTop) {
  u8* pl_Low = rtk_U32ToPtr<u8>(pp_Task->s_Reg.p_TopOfStack);
  hostcpu_MakeContext(&pp_Task->s_Context, pl_Low, vp_StackTop - pp_Task->s_Reg.p_TopOfStack,
                      taskEntry, pp_Task);
}

u8 RtkCurrentTask() { return p_Rtk_PtrCurrentTask ? p_Rtk_PtrCurrentTask->v_Id : 0; }

u8 Rtk07_Determine_Source() {
  if (hostcpu_InInterrupt() || onInterruptStack()) return 0xFF;
  return RtkCurrentTask();
}
