// Trace on the kernel's hot path: a message round trip between two tasks
// with every process untraced and with every process traced whole (both
// hooks writing records into the ring), and application records per second.
// The line is held busy, so records stay in the ring; it is emptied between
// iterations.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "benchkernel.h"
#include "rtkpool.h"
#include "trace.h"

namespace {

constexpr u32 kRoundTrips = 40;  // 160 records of 36 bytes fit the ring

// The ping-pong kernel with every hook of the trace in place.
void StartKernel() {
  benchkernel_Start();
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
    gv_bk_Remaining = kRoundTrips;
    const auto vl_Start = std::chrono::steady_clock::now();
    benchkernel_SetOff();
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
  a_tra0_TCTList[BK_PROC_A].v_Flags |= TRA_APPL_ON;
  u8 al_Data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  u32 n = 0;
  for (auto _ : state) {
    if (++n == 200) {  // 200 records of 37 bytes fit the ring
      n = 0;
      EmptyRing();
    }
    tra1_2TraceApplOutput(BK_PROC_A, 0, 1, nullptr, sizeof al_Data, al_Data);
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
