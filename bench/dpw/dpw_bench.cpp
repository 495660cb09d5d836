// An idle handset with deep sleep allowed and with the clock halt only:
// virtual seconds simulated per wall second, and the wake-ups and frames
// slept per virtual minute.
#include <benchmark/benchmark.h>

#include <chrono>

#include "dpw.h"
#include "harness.h"
#include "hostchip.h"

namespace {

void Idle(benchmark::State& state, bool vp_HaltOnly) {
  harness::Handset h;
  if (!h.PowerOn()) {
    state.SkipWithError("boot did not reach the idle loop");
    return;
  }
  h.RunFor(5'000'000'000ull);  // past the start-up
  const t_hostchip_Sleep before = hostchip_SleepFigures();
  const u64 chunk = 10'000'000'000ull;
  u64 virtual_ns = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // Speech vetoes deep sleep and leaves the halt.
    if (vp_HaltOnly) h.Inject([] { v_dpw_SleepBitField |= DPW_SPEECH; });
    h.RunFor(chunk);
    virtual_ns += chunk;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const t_hostchip_Sleep after = hostchip_SleepFigures();
  const double minutes = virtual_ns / 60e9;
  state.counters["virtual_s_per_wall_s"] = wall > 0 ? virtual_ns / 1e9 / wall : 0;
  state.counters["deep_sleeps_per_min"] = (after.v_DeepSleeps - before.v_DeepSleeps) / minutes;
  state.counters["halts_per_min"] = (after.v_Halts - before.v_Halts) / minutes;
  state.counters["frames_slept_per_min"] = static_cast<double>(after.v_FramesSlept - before.v_FramesSlept) / minutes;
}

void BM_IdleDeepSleep(benchmark::State& state) { Idle(state, false); }
void BM_IdleHaltOnly(benchmark::State& state) { Idle(state, true); }
BENCHMARK(BM_IdleDeepSleep)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_IdleHaltOnly)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

BENCHMARK_MAIN();
