// Service strings: a forwarding registration parsed, and built back from
// its command; a USSD text packed in 7 bits.
#include <benchmark/benchmark.h>

#include "fixture.h"
#include "spvssi.h"

namespace {

void BM_ParseRegistration(benchmark::State& state) {
  fixture_PowerOn();
  t_upv_AppiSsRestriction c;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sps3_1CheckGsmString("**61*+4912345678*11*25#", &c));
    // Makes the compiler treat memory as read here, so the fields written to c can't be dropped as
    // unused.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ParseRegistration);

void BM_BuildRegistration(benchmark::State& state) {
  fixture_PowerOn();
  t_upv_AppiSsRestriction c;
  // Parsed once outside the loop, so that only the conversion back to a string is timed.
  sps3_1CheckGsmString("**61*+4912345678*11*25#", &c);
  t_upv_SsString s;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sps3_40ConvertSsStruct(&c, &s));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BuildRegistration);

void BM_PackUssd(benchmark::State& state) {
  fixture_PowerOn();
  u8 out[3 + 3 + 160];
  u16 n = 0;
  for (auto _ : state) {
    // The text has 19 characters, so 19 * 7 = 133 bits need 17 bytes, far fewer than out holds.
    benchmark::DoNotOptimize(sps2_104FormatUssd(0x0F, 0, "*#100*2*1234567890#", out, &n));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PackUssd);

}  // namespace

BENCHMARK_MAIN();
