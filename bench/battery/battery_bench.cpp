// A discharging handset: wall time per virtual hour while the battery
// model behind the converter loses 0.1 V an hour, and the level the
// battery process shows at the end. A charge: a charger plugged at 3.6 V,
// the battery climbing 0.1 V every 15 virtual minutes to 4.2 V, then the
// chip's full interrupt; wall time per virtual hour of it and the level
// reached.
#include <benchmark/benchmark.h>

#include <chrono>

#include "harness.h"
#include "hbat.h"
#include "hfda.h"
#include "hostdsp.h"
#include "hostpmic.h"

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

void BM_ChargeToLevel20(benchmark::State& state) {
  double wall = 0, virtual_hours = 0;
  u8 level = 0;
  for (auto _ : state) {
    state.PauseTiming();
    harness::Handset h;
    if (!h.PowerOn()) {
      state.SkipWithError("boot did not reach the idle loop");
      return;
    }
    hostdsp_SetBattery(3600000, 25000000);
    h.RunFor(kHour / 360);
    hfd2_30ReadBlockNameInRamImage(0x0701)[2] |= 1;  // charger detection
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    const u64 v0 = h.Now();
    hostpmic_PlugCharger(true);
    for (s32 uv = 3600000; uv <= 4200000; uv += 100000) {
      hostdsp_SetBattery(uv, 25000000);
      h.RunFor(kHour / 4);
    }
    hostpmic_ChargerEvent(0x00);
    h.RunUntil([] { return v_hbat_StateOfChargeStatus.v_BatLevel == 20; }, kHour);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    virtual_hours += static_cast<double>(h.Now() - v0) / static_cast<double>(kHour);
    level = v_hbat_StateOfChargeStatus.v_BatLevel;
  }
  state.counters["wall_s_per_virtual_hour"] = virtual_hours > 0 ? wall / virtual_hours : 0;
  state.counters["level"] = level;
}
BENCHMARK(BM_ChargeToLevel20)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
