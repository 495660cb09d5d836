// A dedicated exchange over LAPDm, the real layer 1 and a virtual cell's
// network side, in the whole handset: RR_ESTABLISH_REQ with a location
// update, the assignment, SABM and UA, then CHANNEL RELEASE, DISC and UA,
// until RR is idle again. Wall time per cycle; counters: frames from the
// request to RR_ESTABLISH_CNF, virtual seconds of a cycle, and virtual
// seconds run per wall second. Boot and camping are outside the timing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "harness.h"
#include "hfda.h"
#include "hostcellnet.h"
#include "rrm0int.h"
#include "rtke.h"
#include "rtkmsg.h"
#include "rrbenchmm.h"

namespace {

using namespace rrbenchmm;

const t_OperationDescriptor* State() {
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_RR, 0, &s);
  return s;
}

void BM_EstablishReleaseOnVirtualCell(benchmark::State& state) {
  harness::Handset h;
  if (!h.PowerOn()) {
    state.SkipWithError("boot did not reach the idle loop");
    return;
  }
  g_Previous = p_RtkProcessTracePoint2;
  p_RtkProcessTracePoint2 = Watch;
  g_Seen.v_Camped = false;
  h.Inject(ActReq);
  if (!h.RunUntil([] { return g_Seen.v_Camped; }, 30'000'000'000ull)) {
    p_RtkProcessTracePoint2 = g_Previous;
    state.SkipWithError("no RR_ACT_CNF");
    return;
  }
  h.RunFor(2'000'000'000ull);
  double frames = 0, virtual_s = 0;
  for (auto _ : state) {
    g_Seen.v_Confirmed = g_Seen.v_Released = false;
    const u64 start = h.Now();
    h.Inject(EstReq);
    if (!h.RunUntil([] { return g_Seen.v_Confirmed; }, 5'000'000'000ull)) {
      state.SkipWithError("no RR_ESTABLISH_CNF");
      break;
    }
    frames += static_cast<double>(h.Now() - start) / (60e6 / 13);
    h.Inject([] { hostair_NetSend(0, 0, {0x06, 0x0D, 0x00}); });
    if (!h.RunUntil([] { return g_Seen.v_Released && State() == s_rrm_Idl; }, 10'000'000'000ull)) {
      state.SkipWithError("not idle after the release");
      break;
    }
    virtual_s += static_cast<double>(h.Now() - start) / 1e9;
  }
  p_RtkProcessTracePoint2 = g_Previous;
  const double n = static_cast<double>(state.iterations());
  state.counters["est_frames"] = frames / n;
  state.counters["cycle_virtual_s"] = virtual_s / n;
  state.counters["virtual_s_per_s"] = benchmark::Counter(virtual_s, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EstablishReleaseOnVirtualCell)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
