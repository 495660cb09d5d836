// One command line from the PC to its last answer: "AT+CMEE=1;+CREG=2"
// as a MIS data indication through ATPCTM's accumulation, the permission
// answers, the parser and the two handlers, to the data requests of the
// echo and OK; in host time per line (the tasks run in virtual time).
#include <benchmark/benchmark.h>

#include <cstring>

#include "atprig.h"
#include "fixture.h"

namespace {

void BM_LineThroughAtpctmAndParser(benchmark::State& state) {
  fixture_PowerOn();
  atprig::Start();
  atprig::Ticks(100);
  static const char ka_Line[] = "AT+CMEE=1;+CREG=2\r";
  const u32 vl_Before = atprig::DataRequests();
  u64 vl_Lines = 0;
  for (auto _ : state) {
    atprig::Pc(reinterpret_cast<const u8*>(ka_Line), static_cast<u16>(std::strlen(ka_Line)), 1);
    ++vl_Lines;
    if (atprig::Output().size() > 50'000) atprig::Output().clear();
  }
  state.counters["data_requests_per_line"] =
      vl_Lines == 0 ? 0 : static_cast<double>(atprig::DataRequests() - vl_Before) / static_cast<double>(vl_Lines);
  atprig::Stop();
}
BENCHMARK(BM_LineThroughAtpctmAndParser)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
