// Boot and standby figures of the whole handset in virtual time.
#include <benchmark/benchmark.h>

#include <chrono>

#include "dinhost.h"
#include "harness.h"

namespace {

// Wall time of a cold boot to the idle loop.
void BM_BootToIdle(benchmark::State& state) {
  harness::Handset h;
  for (auto _ : state) {
    bool ok = h.PowerOn();
    benchmark::DoNotOptimize(ok);
    if (!ok) state.SkipWithError("boot did not reach the idle loop");
  }
}
BENCHMARK(BM_BootToIdle)->Unit(benchmark::kMillisecond);

// Firmware RAM back to its power-on image, as every power-on does.
void BM_RestoreRam(benchmark::State& state) {
  harness::Handset h;  // keeps the power-on image
  for (auto _ : state) dinhost_InitRam();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * dinhost_RamWindowSize());
}
BENCHMARK(BM_RestoreRam)->Unit(benchmark::kMicrosecond);

// An idle handset: virtual seconds simulated per wall second.
void BM_IdleStandby(benchmark::State& state) {
  harness::Handset h;
  if (!h.PowerOn()) {
    state.SkipWithError("boot did not reach the idle loop");
    return;
  }
  const u64 chunk = 10'000'000'000ull;  // 10 virtual seconds
  u64 virtual_ns = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    h.RunFor(chunk);
    virtual_ns += chunk;
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["virtual_s_per_wall_s"] = wall > 0 ? virtual_ns / 1e9 / wall : 0;
}
BENCHMARK(BM_IdleStandby)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
