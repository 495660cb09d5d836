/*
 * Builds a small kernel in which two processes, each in its own task, keep one message moving
 * between them. Start-up prepares the core, pools, timers and mailboxes before it creates the
 * process instances and then the tasks that run them. After that a single pong is enough: A's
 * handler turns it into a ping while the shared countdown lasts, and B's handler turns each ping
 * back into a pong.
 */
#include "benchkernel.h"

#include <cstdio>
#include <cstdlib>

#include "rtkpool.h"
#include "rtktestcore.h"

namespace {

// Neither handler looks at its argument, so the receiving process decides the reply, not these
// codes.
enum : t_OperationType { OP_PING = 0x1C01, OP_PONG = 0x1D01 };

HOSTCPU_STACK(ga_StackA, 64 * 1024);
HOSTCPU_STACK(ga_StackB, 64 * 1024);

const t_OperationDescriptor* OnPong(t_RtkObject*) {
  // Stopping at zero sends nothing more and keeps the unsigned count from wrapping. A count of 2
  // takes two pings and three pongs, the first from task 0.
  if (gv_bk_Remaining == 0) return nullptr;
  --gv_bk_Remaining;
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, BK_PROC_A), rtk_MakeIdentity(0, BK_PROC_B), OP_PING,
                          static_cast<t_MsgHeader*>(RtkGetMemory(16)));
  return nullptr;
}
const t_OperationDescriptor* OnPing(t_RtkObject*) {
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, BK_PROC_B), rtk_MakeIdentity(0, BK_PROC_A), OP_PONG,
                          static_cast<t_MsgHeader*>(RtkGetMemory(16)));
  return nullptr;
}

const t_OperationDescriptor ka_StateA[] = {{{OnPong}, nullptr, RTK_OP_DEFAULT}};
const t_OperationDescriptor ka_StateB[] = {{{OnPing}, nullptr, RTK_OP_DEFAULT}};
t_FsmCtx gs_CtxA, gs_CtxB;
const t_ProcessDescriptor ka_ProcA[] = {{{.p_FsmPointer = &gs_CtxA}, ka_StateA, RTK_PROCESS_FSM, BK_PROC_A}};
const t_ProcessDescriptor ka_ProcB[] = {{{.p_FsmPointer = &gs_CtxB}, ka_StateB, RTK_PROCESS_FSM, BK_PROC_B}};
const t_TaskDescriptor ks_DescA = {ka_ProcA, BK_TASK_A, BK_TASK_A, 1};
const t_TaskDescriptor ks_DescB = {ka_ProcB, BK_TASK_B, BK_TASK_B, 1};

void BodyA() { Rtk05_1RunProcess(&ks_DescA); }
void BodyB() { Rtk05_1RunProcess(&ks_DescB); }

void ReportError(u32 vp_Blocking, u32 vp_Code) {
  std::fprintf(stderr, "kernel error %u %08X\n", vp_Blocking, vp_Code);
  std::abort();
}

void CreateTask(u8 vp_Id, u8 vp_Prio, u8* pp_Stack, void (*pp_Entry)()) {
  // The 64 * 1024 must match the size given to HOSTCPU_STACK above; the task's stack begins one
  // page in.
  rtktest_InitTask(vp_Id, vp_Prio, pp_Stack + HOSTCPU_PAGE, hostcpu_HostStackBytes(64 * 1024), pp_Entry);
  RtkStartTask(vp_Id);
}

}  // namespace

void benchkernel_Start() {
  rtktest_StartCore(ReportError);
  Rtk50_0StartPools();
  Rtk8_InitTimers(a_TimDescTable);
  v_MbxMsgCountingEnabled = 1;
  for (u8 t = 1; t < RTK_NB_TASK; ++t) RtkInitMailBox(t);
  rtktest_RouteProcesses();
  s_ProcessImplementationTable[BK_PROC_A] = {&ks_DescA, 0};
  s_ProcessImplementationTable[BK_PROC_B] = {&ks_DescB, 0};
  u8 vl_Instance;
  Rtk05_3CreateProcessInstance(BK_PROC_A, &vl_Instance);
  Rtk05_3CreateProcessInstance(BK_PROC_B, &vl_Instance);
  hostcpu_SetStatus(0);
  CreateTask(BK_TASK_A, BK_PRIO_A, ga_StackA, BodyA);
  CreateTask(BK_TASK_B, BK_PRIO_B, ga_StackB, BodyB);
}

// The previous run leaves gv_bk_Remaining at 0, so set it before each call, or this pong gets no
// ping.
void benchkernel_SetOff() {
  Rtk05_2SendMsgToProcess(0, rtk_MakeIdentity(0, BK_PROC_A), OP_PONG, static_cast<t_MsgHeader*>(RtkGetMemory(16)));
}
