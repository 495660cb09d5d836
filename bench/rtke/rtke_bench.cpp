// Kernel hot paths: a message round trip between two tasks (allocate, send,
// engine dispatch, release, and back), timer start and stop, pool get and
// release; and, for comparison, the same round trip between two OS threads
// handing over through a mutex and a condition variable.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "rtke.h"
#include "rtkpool.h"
#include "rtktestcore.h"

namespace {

enum : u8 { TASK_A = 10, PRIO_A = 150, TASK_B = 11, PRIO_B = 160 };
enum : u8 { PROC_A = PROCESS_SN, PROC_B = PROCESS_DSM };
enum : t_OperationType { OP_PING = 0x1C01, OP_PONG = 0x1D01 };
constexpr u32 kRoundTripsPerIteration = 1000;

HOSTCPU_STACK(ga_StackA, 64 * 1024);
HOSTCPU_STACK(ga_StackB, 64 * 1024);

u32 gv_Remaining;

// Ping-pong: A sends a ping to B; B answers with a pong; A counts.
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

// The kernel as the kernel start leaves it, the calling thread as task 0,
// and the two ping-pong tasks waiting on their mailboxes.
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
}

double gv_KernelNs;  // per round trip, last run
double gv_ThreadNs;

double NsPerRoundTrip(std::chrono::steady_clock::duration vp_Elapsed, benchmark::State& state) {
  double vl_Trips = static_cast<double>(state.iterations()) * kRoundTripsPerIteration;
  return std::chrono::duration<double, std::nano>(vp_Elapsed).count() / vl_Trips;
}

void BM_KernelMessageRoundTrip(benchmark::State& state) {
  auto vl_Start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // A pong from task 0 sets A off: kRoundTripsPerIteration pings, each
    // answered, before both tasks wait again.
    gv_Remaining = kRoundTripsPerIteration;
    Rtk05_2SendMsgToProcess(0, rtk_MakeIdentity(0, PROC_A), OP_PONG,
                            static_cast<t_MsgHeader*>(RtkGetMemory(16)));
  }
  gv_KernelNs = NsPerRoundTrip(std::chrono::steady_clock::now() - vl_Start, state);
  state.counters["ns_per_round_trip"] = gv_KernelNs;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRoundTripsPerIteration);
}

void BM_ThreadRoundTrip(benchmark::State& state) {
  std::mutex vl_Mutex;
  std::condition_variable vl_Cv;
  int vl_Turn = 0;  // 0: pinger's turn, 1: ponger's turn, 2: stop
  std::thread vl_Ponger([&] {
    std::unique_lock<std::mutex> vl_Lock(vl_Mutex);
    for (;;) {
      vl_Cv.wait(vl_Lock, [&] { return vl_Turn != 0; });
      if (vl_Turn == 2) return;
      vl_Turn = 0;
      vl_Cv.notify_all();
    }
  });
  auto vl_Start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::unique_lock<std::mutex> vl_Lock(vl_Mutex);
    for (u32 i = 0; i < kRoundTripsPerIteration; ++i) {
      vl_Turn = 1;
      vl_Cv.notify_all();
      vl_Cv.wait(vl_Lock, [&] { return vl_Turn == 0; });
    }
  }
  gv_ThreadNs = NsPerRoundTrip(std::chrono::steady_clock::now() - vl_Start, state);
  {
    std::lock_guard<std::mutex> vl_Lock(vl_Mutex);
    vl_Turn = 2;
  }
  vl_Cv.notify_all();
  vl_Ponger.join();
  state.counters["ns_per_round_trip"] = gv_ThreadNs;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRoundTripsPerIteration);
}

void BM_TimerStartStop(benchmark::State& state) {
  // Ten other timers running, as in a busy handset.
  for (u16 i = 0; i < 10; ++i) {
    RtkStartTimer(rtk_TimerIdentity(0, PROC_A, static_cast<u16>(0x100 + i)), TASK_A, 20u + 7u * i,
                  RTK_TIMER_PERIODIC, 0);
  }
  const t_TimerID vl_Id = rtk_TimerIdentity(0, PROC_A, 0x0006);
  for (auto _ : state) {
    RtkStartTimer(vl_Id, TASK_A, 40, RTK_TIMER_ONE_SHOT, 0);
    RtkStopTimer(vl_Id);
  }
  for (u16 i = 0; i < 10; ++i) RtkStopTimer(rtk_TimerIdentity(0, PROC_A, static_cast<u16>(0x100 + i)));
}

void BM_PoolGetRelease(benchmark::State& state) {
  for (auto _ : state) {
    void* pl_Block = RtkGetMemory(40);
    benchmark::DoNotOptimize(pl_Block);
    RtkReleaseMemory(pl_Block);
  }
}

BENCHMARK(BM_KernelMessageRoundTrip);
BENCHMARK(BM_ThreadRoundTrip)->UseRealTime();
BENCHMARK(BM_TimerStartStop);
BENCHMARK(BM_PoolGetRelease);

}  // namespace

int main(int argc, char** argv) {
  StartKernel();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gv_KernelNs > 0 && gv_ThreadNs > 0) {
    std::printf("message round trip: kernel tasks %.1f ns, OS threads %.1f ns, ratio %.1fx\n",
                gv_KernelNs, gv_ThreadNs, gv_ThreadNs / gv_KernelNs);
  }
  return 0;
}
