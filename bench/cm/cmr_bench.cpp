// The CM router per primitive from MM: the table's handler from the
// received message to its send to the CC entity. The kernel and the message
// are prepared outside the timing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cmr01route.h"
#include "l3proctest.h"
#include "rtktestcore.h"

namespace {

void ReportError(u32 vp_Blocking, u32 vp_Code) {
  std::fprintf(stderr, "kernel error %u %08X\n", vp_Blocking, vp_Code);
  std::abort();
}

// A call on TI 0 (the mobile's side).
void Setup() {
  rtktest_StartCore(ReportError);
  Rtk50_0StartPools();
  rtktest_RouteProcesses();
  rtktest_HostProcess(PROCESS_CMR, s_cmr_Idle);
  cmr_InitTask();
  a_cm_process_trans_id[0] = 0;
}

struct t_Prim {
  const char* name;
  t_OperationType op;
  std::vector<u8> body;
};
const t_Prim ka_Prims[] = {
    {"MMCM_DATA_IND CONNECT", MMCM_DATA_IND, {0x83, 0x07}},
    {"MMCM_EST_CNF", MMCM_EST_CNF, {0x03, 0xFF}},
    {"MMCM_SYNC_IND", MMCM_SYNC_IND, {0x03, 0x01, 0x02, 0x03}},
};

void RouterDispatch(benchmark::State& state) {
  const t_Prim& p = ka_Prims[state.range(0)];
  state.SetLabel(p.name);
  t_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  u32 vl_Count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (vl_Count++ % 32 == 0) Setup();
    o.u_ReceivedObj.p_MessageAddress = l3proctest::NewMessage(p.op, p.body, PROCESS_MM, PROCESS_CMR);
    state.ResumeTiming();
    benchmark::DoNotOptimize(cmr01_06RouteCmMsg(&o));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RouterDispatch)->DenseRange(0, std::size(ka_Prims) - 1);

}  // namespace

int main(int argc, char** argv) {
  Setup();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
