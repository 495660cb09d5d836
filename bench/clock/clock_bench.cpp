// Counter-to-date conversions per second: in full, and by a step from the
// previous result (the clock's path when it reads once a minute).
#include <benchmark/benchmark.h>

#include "hcl.h"

namespace {

void Full(benchmark::State& state) {
  t_hclk_Date_Time t;
  u32 c = 123456789;
  for (auto _ : state) {
    hclk2_9ResetConversion();
    hclk2_1ConvertCounterToTime(c, &t);
    benchmark::DoNotOptimize(t);
    c += 86461;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Full);

void Step(benchmark::State& state) {
  t_hclk_Date_Time t;
  u32 c = 123456789;
  hclk2_9ResetConversion();
  hclk2_1ConvertCounterToTime(c, &t);
  for (auto _ : state) {
    c += 60;
    hclk2_1ConvertCounterToTime(c, &t);
    benchmark::DoNotOptimize(t);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Step);

}  // namespace

BENCHMARK_MAIN();
