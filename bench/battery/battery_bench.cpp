// A discharging handset: wall time per virtual hour while the battery
// model behind the converter loses 0.1 V an hour, and the level the
// battery process shows at the end.
#include <benchmark/benchmark.h>

#include <chrono>

#include "harness.h"
#include "hbat.h"
#include "hostdsp.h"

namespace {

constexpr u64 kHour = 3600ull * 1000000000ull;

void BM_DischargeHour(benchmark::State& state) {
  harness::Handset h;
  if (!h.PowerOn()) {
    state.SkipWithError("boot did not reach the idle loop");
    return;
  }
  s32 volts = 4100000;
  double wall = 0;
  u64 hours = 0;
  for (auto _ : state) {
    hostdsp_SetBattery(volts, 25000000);
    const auto t0 = std::chrono::steady_clock::now();
    h.RunFor(kHour);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    volts -= 100000;
    ++hours;
  }
  state.counters["wall_s_per_virtual_hour"] = hours ? wall / static_cast<double>(hours) : 0;
  state.counters["level"] = v_hbat_StateOfChargeLevel;
}
BENCHMARK(BM_DischargeHour)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
