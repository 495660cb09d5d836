// A TCH/F call in the whole handset over a virtual cell: RR establishes
// with a location update and is assigned a TCH/F (signalling only, the
// network's peer answering), then each iteration runs one frame of the
// call: the frame interrupt, the DSP stand-in's work on the air, the
// DSP-result interrupt and whatever the tasks do in it (items: frames).
// Counter: call seconds per wall second. Argument: the GSMTAP tap off (0)
// or writing every block to a capture file (1).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "harness.h"
#include "hfda.h"
#include "hostcellnet.h"
#include "rrm0int.h"
#include "rtke.h"
#include "rtkmsg.h"
#include "rrbenchmm.h"

namespace {

constexpr u64 kFrameNs = 60'000'000ull / 13ull;
using namespace rrbenchmm;

// ASSIGNMENT COMMAND to TCH/F on TN 2, TSC 7, channel 871, power 7, signalling only.
void Assign() {
  const t_air_Chan tch = {AIR_CH_TCHF, 0, 2, 7, 0, 7};
  hostair_NetAddChannel(0, tch);
  const std::vector<u8> ia = hostair_ImmediateAssignment(tch, 871, 0, 0);
  hostair_NetSend(0, 0, {0x06, 0x2E, ia[4], ia[5], ia[6], 0x07, 0x63, 0x00});
}

void BM_TchFullRateCallFrame(benchmark::State& state) {
  const bool tap = state.range(0) != 0;
  const char* dir = std::getenv("TMPDIR");
  const std::string pcap =
      tap ? std::string(dir ? dir : "/tmp") + "/" + std::to_string(getpid()) + "-l1s_call_bench.pcap" : "";
  harness::Options o;
  o.gsmtap_pcap = pcap;
  harness::Handset h(o);
  if (!h.PowerOn()) {
    state.SkipWithError("boot did not reach the idle loop");
    return;
  }
  g_Previous = p_RtkProcessTracePoint2;
  p_RtkProcessTracePoint2 = Watch;
  g_Seen.v_Camped = g_Seen.v_Confirmed = g_Seen.v_Synced = false;
  h.Inject(ActReq);
  bool ok = h.RunUntil([] { return g_Seen.v_Camped; }, 30'000'000'000ull);
  if (ok) {
    h.RunFor(2'000'000'000ull);
    h.Inject(EstReq);
    ok = h.RunUntil([] { return g_Seen.v_Confirmed; }, 5'000'000'000ull);
  }
  if (ok) {
    h.Inject(Assign);
    ok = h.RunUntil([] { return g_Seen.v_Synced; }, 5'000'000'000ull);
  }
  p_RtkProcessTracePoint2 = g_Previous;
  if (!ok) {
    state.SkipWithError("no call on the TCH/F");
    return;
  }
  h.RunFor(kFrameNs * 104);
  for (auto _ : state) h.RunFor(kFrameNs);
  const double frames = static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
  state.counters["call_s_per_s"] = benchmark::Counter(frames * kFrameNs / 1e9, benchmark::Counter::kIsRate);
  if (tap) std::remove(pcap.c_str());
}
BENCHMARK(BM_TchFullRateCallFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
