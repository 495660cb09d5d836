// Trace on the kernel's hot path: a message round trip between two tasks
// with every process untraced and with every process traced whole (both
// hooks writing records into the ring), and application records per second.
// The line is held busy, so records stay in the ring; it is emptied between
// iterations.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "rtke.h"
#include "rtkpool.h"
#include "rtktestcore.h"
#include "trace.h"

namespace {

enum : u8 { TASK_A = 10, PRIO_A = 150, TASK_B = 11, PRIO_B = 160 };
enum : u8 { PROC_A = PROCESS_SN, PROC_B = PROCESS_DSM };
enum : t_OperationType { OP_PING = 0x1C01, OP_PONG = 0x1D01 };
constexpr u32 kRoundTrips = 40;  // 160 records of 36 bytes fit the ring

HOSTCPU_STACK(ga_StackA, 64 * 1024);
HOSTCPU_STACK(ga_StackB, 64 * 1024);

u32 gv_Remaining;

const t_OperationDescriptor* OnPong(t_RtkObject*) {
  if (gv_Remaining == 0) return nullptr;
  --gv_Remaining;
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROC_A), rtk_MakeIdentity(0, PROC_B), OP_PING,
                          static_cast<t_MsgHeader*>(RtkGetMemory(16)));
  return nullptr;
}
const t_OperationDescriptor* OnPing(t_RtkObject*) {
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROC_B), rtk_MakeIdentity(0, PROC_A), OP_PONG,
                          static_cast<t_MsgHeader*>(RtkGetMemory(16)));
  return nullptr;
}

const t_OperationDescriptor ka_StateA[] = {{{OnPong}, nullptr, RTK_OP_DEFAULT}};
const t_OperationDescriptor ka_StateB[] = {{{OnPing}, nullptr, RTK_OP_DEFAULT}};
t_FsmCtx gs_CtxA, gs_CtxB;
const t_ProcessDescriptor ka_ProcA[] = {{{.p_FsmPointer = &gs_CtxA}, ka_StateA, RTK_PROCESS_FSM, PROC_A}};
const t_ProcessDescriptor ka_ProcB[] = {{{.p_FsmPointer = &gs_CtxB}, ka_StateB, RTK_PROCESS_FSM, PROC_B}};
const t_TaskDescriptor ks_DescA = {ka_ProcA, TASK_A, TASK_A, 1};
const t_TaskDescriptor ks_DescB = {ka_ProcB, TASK_B, TASK_B, 1};

void BodyA() { Rtk05_1RunProcess(&ks_DescA); }
void BodyB() { Rtk05_1RunProcess(&ks_DescB); }

void ReportError(u32 vp_Blocking, u32 vp_Code) {
  std::fprintf(stderr, "kernel error %u %08X\n", vp_Blocking, vp_Code);
  std::abort();
}

void CreateTask(u8 vp_Id, u8 vp_Prio, u8* pp_Stack, void (*pp_Entry)()) {
  rtktest_InitTask(vp_Id, vp_Prio, pp_Stack + HOSTCPU_PAGE, hostcpu_HostStackBytes(64 * 1024), pp_Entry);
  RtkStartTask(vp_Id);
}

void StartKernel() {
  rtktest_StartCore(ReportError);
  Rtk50_0StartPools();
  Rtk8_InitTimers(a_TimDescTable);
  v_MbxMsgCountingEnabled = 1;
  for (u8 t = 1; t < RTK_NB_TASK; ++t) RtkInitMailBox(t);
  rtktest_RouteProcesses();
  s_ProcessImplementationTable[PROC_A] = {&ks_DescA, 0};
  s_ProcessImplementationTable[PROC_B] = {&ks_DescB, 0};
  u8 vl_Instance;
  Rtk05_3CreateProcessInstance(PROC_A, &vl_Instance);
  Rtk05_3CreateProcessInstance(PROC_B, &vl_Instance);
  hostcpu_SetStatus(0);
  CreateTask(TASK_A, PRIO_A, ga_StackA, BodyA);
  CreateTask(TASK_B, PRIO_B, ga_StackB, BodyB);
  p_RtkProcessTracePoint1 = tra0_7TraceSysP1;
  p_RtkProcessTracePoint2 = tra0_6TraceSysP2;
  v_E2pInitialised = 1;
  kidTraceEnable = 1;
  vIorbBusy = 1;  // the line is busy: nothing is issued
}

void EmptyRing() {
  TraceWriteIndex = TraceReadIndex = 0;
  tTraLostMsg = t_kidTraLostData{};
}

double gv_Ns[2];

void RoundTrips(benchmark::State& state, u8 vp_Flags, double* pp_Ns) {
  tra0_ClearTable();
  for (t_TCTEntry& e : a_tra0_TCTList) e.v_Flags = vp_Flags;
  double vl_Ns = 0;
  for (auto _ : state) {
    EmptyRing();
    gv_Remaining = kRoundTrips;
    const auto vl_Start = std::chrono::steady_clock::now();
    Rtk05_2SendMsgToProcess(0, rtk_MakeIdentity(0, PROC_A), OP_PONG, static_cast<t_MsgHeader*>(RtkGetMemory(16)));
    vl_Ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - vl_Start).count();
  }
  if (tTraLostMsg.ulNrOfLostMsg) state.SkipWithError("records lost: the ring is too small for the batch");
  *pp_Ns = vl_Ns / (static_cast<double>(state.iterations()) * kRoundTrips);
  state.counters["ns_per_round_trip"] = *pp_Ns;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRoundTrips);
}

void BM_RoundTripUntraced(benchmark::State& state) { RoundTrips(state, 0x80, &gv_Ns[0]); }
void BM_RoundTripTracedWhole(benchmark::State& state) { RoundTrips(state, 0x8A, &gv_Ns[1]); }

void BM_ApplicationRecords(benchmark::State& state) {
  tra0_ClearTable();
  a_tra0_TCTList[PROC_A].v_Flags |= TRA_APPL_ON;
  u8 al_Data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  u32 n = 0;
  for (auto _ : state) {
    if (++n == 200) {  // 200 records of 37 bytes fit the ring
      n = 0;
      EmptyRing();
    }
    tra1_2TraceApplOutput(PROC_A, 0, 1, nullptr, sizeof al_Data, al_Data);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

BENCHMARK(BM_RoundTripUntraced);
BENCHMARK(BM_RoundTripTracedWhole);
BENCHMARK(BM_ApplicationRecords);

}  // namespace

int main(int argc, char** argv) {
  StartKernel();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gv_Ns[0] > 0 && gv_Ns[1] > 0)
    std::printf("message round trip: untraced %.1f ns, every process traced whole %.1f ns, ratio %.2fx\n", gv_Ns[0],
                gv_Ns[1], gv_Ns[1] / gv_Ns[0]);
  return 0;
}
