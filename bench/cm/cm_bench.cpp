// Connection management: the facility scanner per component (a return
// result with its raw block, a USSD invoke, a return error).
#include <benchmark/benchmark.h>

#include <vector>

#include "guf.h"

namespace {

using Bytes = std::vector<u8>;

void Facility(benchmark::State& state, Bytes comp, u8 mode) {
  for (auto _ : state) {
    u8 n = static_cast<u8>(comp.size());
    v_uaf_ss_result = GUF_FAC_ACCEPTED;
    benchmark::DoNotOptimize(guf1_6Asn1ScanFacilityComponent(comp.data(), &n, mode));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(Facility, interrogate_result,
                  Bytes{0xA2, 0x0B, 0x02, 0x01, 0x05, 0x30, 0x06, 0x02, 0x01, 0x0E, 0x80, 0x01, 0x05},
                  u8{GUF_FAC_MODE_SS});
BENCHMARK_CAPTURE(Facility, ussd_invoke,
                  Bytes{0xA1, 0x12, 0x02, 0x01, 0x03, 0x02, 0x01, 60, 0x30, 0x0A, 0x04, 0x01, 0x0F, 0x04, 0x05, 0xAA,
                        0x51, 0x4C, 0x36, 0x02},
                  u8{GUF_FAC_MODE_SS});
BENCHMARK_CAPTURE(Facility, return_error, Bytes{0xA3, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 72}, u8{GUF_FAC_MODE_CC});

}  // namespace

BENCHMARK_MAIN();
