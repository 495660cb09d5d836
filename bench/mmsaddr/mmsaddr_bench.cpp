// 20 recipients of every form (e-mail, PLMN and IPv4 device addresses,
// short codes, numbers) parsed from one UCS-2 list and validated.
#include <benchmark/benchmark.h>

#include <string>

#include "mmshook.h"
#include "mmsvalid.h"

// Times the parsing of a recipient list and the validation of its entries as separate benchmarks.
// Both build the same text with List, and the parser leaves its result in the global
// gs_Recipients, which the validation then reads; the trace hook is defined empty here.
void mms18_208S2M_Trace(u16, const char*) {}

namespace {

std::u16string List() {
  static const char* const kForms[] = {"first.last@mail.example.com", "+441234567890/TYPE=PLMN",
                                       "192.168.001.010/TYPE=IPv4", "*1234", "0612345678"};
  std::string s;
  // Cycles through the five forms, giving four of each, with no separator after the last.
  for (int i = 0; i < 20; ++i) s += std::string(kForms[i % 5]) + (i < 19 ? ", " : "");
  return std::u16string(s.begin(), s.end());
}

void BM_Parse20Recipients(benchmark::State& state) {
  const std::u16string l = List();
  for (auto _ : state) {
    gs_Recipients = {};
    benchmark::DoNotOptimize(mms3_45GetToListInMessage(reinterpret_cast<const UCS2*>(l.c_str()), MMS_RECIPIENT_TO));
  }
}
BENCHMARK(BM_Parse20Recipients)->Unit(benchmark::kMicrosecond);

void BM_Validate20Recipients(benchmark::State& state) {
  const std::u16string l = List();
  gs_Recipients = {};
  mms3_45GetToListInMessage(reinterpret_cast<const UCS2*>(l.c_str()), MMS_RECIPIENT_TO);
  for (auto _ : state) {
    int valid = 0;
    // Visits every slot, not just 20, so unused slots must add 0 for the total to match.
    for (u8 i = 0; i < MMS_MAX_RECIPIENTS; ++i) valid += mms3_302ValidateMMSAddress(gs_Recipients.s_RecipientsAddress[i]);
    if (valid != 20) state.SkipWithError("not 20 valid");
    benchmark::DoNotOptimize(valid);
  }
}
BENCHMARK(BM_Validate20Recipients)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
