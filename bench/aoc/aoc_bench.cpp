// Advice-of-charge texts: the cost of a unit count (price 12.5, "EUR"),
// the HH:MM:SS text, and one second of a call's timing (counter, the
// call's time, the in-call text into the edit buffer).
#include <benchmark/benchmark.h>

#include <cstring>

#include "aocint.h"
#include "call.h"
#include "fixture.h"
#include "look.h"
#include "rtkmsgtest.h"

namespace {

void BM_CostText(benchmark::State& state) {
  aoc0_0init();
  std::strcpy(gv_CurrencyType, "EUR");
  ga_SimPpu[0] = 0x07;
  ga_SimPpu[1] = 0x3D;  // 125 x 10^-1
  char s[AOC_COST_TEXT];
  u32 units = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(aoc1_19ConvCostToStrWithUnit(units, s));
    units = (units + 7919) & 0xFFFFF;
  }
}
BENCHMARK(BM_CostText);

void BM_TimeText(benchmark::State& state) {
  char s[9];
  u32 t = 0;
  for (auto _ : state) {
    aoc1_12Int2TimeDisplayFormat(s, t);
    benchmark::DoNotOptimize(s);
    t += 37;
  }
}
BENCHMARK(BM_TimeText);

void Task(u16 vp_Code, u16 a3 = 0) {
  const t_mcc m = {MCC_TASK, SG_AOC, vp_Code, a3, 0, nullptr, 0};
  aoc0_5task(&m);
}

void BM_CallSecond(benchmark::State& state) {
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  aoc0_0init();
  lk3_0InitEditBuffer();
  gv_AOCCallId = 1;
  Task(9, 0);
  for (auto _ : state) {
    ++gv_AccumulatedTimeSec;
    Task(17);
    Task(10);
  }
  lk3_0InitEditBuffer();
}
BENCHMARK(BM_CallSecond);

}  // namespace

BENCHMARK_MAIN();
