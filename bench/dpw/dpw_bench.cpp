// An idle handset whose layer 1 sleeps between paging blocks, with deep
// sleep allowed and with the clock halt only: virtual seconds simulated per
// wall second, and the wake-ups and frames slept per virtual minute. No
// cell is camped on here, so the benchmark asks for layer 1's sleeps as its
// idle mode would: 100 frames each time it is awake with none asked.
#include <benchmark/benchmark.h>

#include <chrono>

#include "dpw.h"
#include "harness.h"
#include "hostchip.h"
#include "l1s.h"

namespace {

constexpr u16 kSleepFrames = 100;

bool Awake() { return v_dpw_AskedSleepTime == 0xFFFF && v_dpw_FrameInterruptInSleep == 1; }

void Idle(benchmark::State& state, bool vp_HaltOnly) {
  harness::Handset h;
  if (!h.PowerOn()) {
    state.SkipWithError("boot did not reach the idle loop");
    return;
  }
  h.RunFor(5'000'000'000ull);  // past the start-up
  // Speech vetoes deep sleep and leaves the halt.
  if (vp_HaltOnly) h.Inject([] { v_dpw_SleepBitField |= DPW_SPEECH; });
  const t_hostchip_Sleep before = hostchip_SleepFigures();
  const u32 vl_L1Before = v_dpw_CumWakeUpL1, vl_OtherBefore = v_dpw_CumWakeUpOther;
  const u64 chunk = 10'000'000'000ull;
  u64 virtual_ns = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const u64 vl_End = h.Now() + chunk;
    while (h.Now() < vl_End) {
      if (!h.RunUntil(Awake, vl_End - h.Now())) break;
      h.Inject([] {
        s_l1s_Gl.SleepCounter = kSleepFrames;
        dpw0_1SetSleepTime(kSleepFrames);
      });
      h.RunFor(1);
    }
    virtual_ns += chunk;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const t_hostchip_Sleep after = hostchip_SleepFigures();
  const double minutes = virtual_ns / 60e9;
  state.counters["virtual_s_per_wall_s"] = wall > 0 ? virtual_ns / 1e9 / wall : 0;
  state.counters["deep_sleeps_per_min"] = (after.v_DeepSleeps - before.v_DeepSleeps) / minutes;
  state.counters["wakeups_per_min"] = (v_dpw_CumWakeUpL1 - vl_L1Before + v_dpw_CumWakeUpOther - vl_OtherBefore) / minutes;
  state.counters["halts_per_min"] = (after.v_Halts - before.v_Halts) / minutes;
  state.counters["frames_slept_per_min"] = static_cast<double>(after.v_FramesSlept - before.v_FramesSlept) / minutes;
  if (h.GdCount() != 0 && h.HasGd(0x13380000)) state.SkipWithError("layer 1's frame count disagrees");
}

void BM_IdleDeepSleep(benchmark::State& state) { Idle(state, false); }
void BM_IdleHaltOnly(benchmark::State& state) { Idle(state, true); }
BENCHMARK(BM_IdleDeepSleep)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_IdleHaltOnly)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

BENCHMARK_MAIN();
