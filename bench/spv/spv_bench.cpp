// The router against bare kernel sends: each message is allocated, routed,
// dispatched to a receiver that drops it and released; and the SIM file
// access test a supervisor makes before each SIM request.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "rapi.h"
#include "rtke.h"
#include "rtkpool.h"
#include "rtktestcore.h"
#include "upvi.h"

namespace {

enum : u8 { SINK_TASK = 15, SINK_PRIO = 100 };
enum : u16 { MSG_BYTES = 40 };
constexpr u8 ka_Sinks[] = {PROCESS_DCM, PROCESS_MMI, PROCESS_ATPCTM, PROCESS_MMSNET};

HOSTCPU_STACK(ga_Stack, 64 * 1024);

const t_OperationDescriptor* Drop(t_RtkObject*) { return nullptr; }

t_ProcessDescriptor ga_Processes[sizeof ka_Sinks];
const t_TaskDescriptor ks_Sink = {ga_Processes, SINK_TASK, SINK_TASK, sizeof ka_Sinks};

void Body() { Rtk05_1RunProcess(&ks_Sink); }

void ReportError(u32 vp_Blocking, u32 vp_Code) {
  std::fprintf(stderr, "kernel error %u %08X\n", vp_Blocking, vp_Code);
  std::abort();
}

// The kernel as its start leaves it, the calling thread as task 0, the
// applications' sink waiting on its mailbox and the router's table sorted.
void StartKernel() {
  rtktest_StartCore(ReportError);
  Rtk50_0StartPools();
  Rtk8_InitTimers(a_TimDescTable);
  for (u8 t = 1; t < RTK_NB_TASK; ++t) RtkInitMailBox(t);
  rtktest_RouteProcesses();
  for (u8 i = 0; i < sizeof ka_Sinks; ++i) {
    ga_Processes[i] = {{.p_CFunction = Drop}, nullptr, RTK_PROCESS_FUNCTION, ka_Sinks[i]};
    s_ProcessImplementationTable[ka_Sinks[i]] = {&ks_Sink, i};
  }
  hostcpu_SetStatus(0);
  rtktest_InitTask(SINK_TASK, SINK_PRIO, ga_Stack + HOSTCPU_PAGE, hostcpu_HostStackBytes(64 * 1024), Body);
  RtkStartTask(SINK_TASK);
  rap1_7Init();
}

t_MsgHeader* NewMsg() {
  t_MsgHeader* pl_Msg = static_cast<t_MsgHeader*>(RtkGetMemory(MSG_BYTES));
  pl_Msg->v_Length = MSG_BYTES;
  return pl_Msg;
}

void BM_BareSend(benchmark::State& state) {
  for (auto _ : state)
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_SPC), rtk_MakeIdentity(0, PROCESS_MMI), 0x2D11, NewMsg());
}

void BM_FourBareSends(benchmark::State& state) {
  for (auto _ : state)
    for (u8 vl_Process : ka_Sinks)
      Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_SPC), rtk_MakeIdentity(0, vl_Process), 0x2C0B, NewMsg());
}

void BM_RouterReply(benchmark::State& state) {
  for (auto _ : state) rap1_01SendAppiMessage(PROCESS_SPC, 0, PROCESS_MMI, 0, 0x2D11, NewMsg());
}

// APPI_NET_REGISTRATION_IND: ATPCTM, MMI, DCM and MMSNET, three copies.
void BM_RouterBroadcastToFour(benchmark::State& state) {
  for (auto _ : state) {
    if (rap1_01SendAppiMessage(PROCESS_SPN, 0, PROCESS_MMI, 0, 0x2C0B, NewMsg()) != 4) state.SkipWithError("not four");
  }
}

void BM_AccessTest(benchmark::State& state) {
  s_upv_SimAccessRights.v_SimAccess = UPV_SIM_ACCESS_NORMAL;
  s_upv_SimAccessRights.v_Chv1Status = 1;
  for (u8 i = 0; i < UPV_NB_FILES; ++i) {
    a_upv_StatusOfFile[i].v_Activation = UPV_STATUS_YES;
    a_upv_StatusOfFile[i].v_Invalidation = UPV_STATUS_YES;
    a_upv_StatusOfFile[i].v_AccessRead = UPV_AC_CHV1;
  }
  u8 vl_Index = 0;
  for (auto _ : state) {
    u8 vl_Process;
    benchmark::DoNotOptimize(upv1_9TestSimAccessFile(vl_Index, &vl_Process));
    vl_Index = static_cast<u8>(vl_Index == 69 ? 8 : vl_Index + 1);
  }
}

BENCHMARK(BM_BareSend);
BENCHMARK(BM_FourBareSends);
BENCHMARK(BM_RouterReply);
BENCHMARK(BM_RouterBroadcastToFour);
BENCHMARK(BM_AccessTest);

}  // namespace

int main(int argc, char** argv) {
  StartKernel();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
