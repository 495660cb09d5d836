// A 160-character UCS2 text to GSM, per character: with accented letters
// that only the approximation table holds, and with letters of the exact
// table only; the same accented text by searching the route's tables row by
// row (what the direct index replaces); beside iconv's UCS-2BE to
// ISO-8859-1 on the text of Latin-1 letters.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <vector>

#include "dmn.h"
#include "rtkpool.h"
#include "rtktest.h"

namespace {

std::vector<u8> Text(const char16_t* pp_Pattern) {
  std::vector<u8> b;
  for (int k = 0; b.size() < 320; ++k) {
    const char16_t c = pp_Pattern[k % std::char_traits<char16_t>::length(pp_Pattern)];
    b.push_back(static_cast<u8>(c >> 8));
    b.push_back(static_cast<u8>(c));
  }
  return b;
}

void Pools() {
  static const bool s_Ready = [] {
    rtktest_Setup();
    return Rtk50_0StartPools() == 10;
  }();
  (void)s_Ready;
}

void Convert(benchmark::State& state, const char16_t* pp_Pattern) {
  Pools();
  std::vector<u8> text = Text(pp_Pattern);
  const t_dmn_String s = {text.data(), 160, DMN_UCS2};
  for (auto _ : state) {
    t_dmn_ConvertedString* r = dmn2_00ConvertString(&s, DMN_GSM, DMN_MODE_PLAIN);
    benchmark::DoNotOptimize(r->p_String);
    dmn2_01DesallocConvertString(r);
  }
  state.SetItemsProcessed(state.iterations() * 160);
}

void BM_Ucs2ToGsmAccented(benchmark::State& state) { Convert(state, u"Ce\u0161ky \u0159\u00ed\u010d\u00e1 \u017ee "); }
void BM_Ucs2ToGsmExactOnly(benchmark::State& state) { Convert(state, u"Caf\u00e9 \u00e0 l'h\u00f4tel "); }

void BM_Ucs2ToGsmTableSearch(benchmark::State& state) {
  std::vector<u8> text = Text(u"Ce\u0161ky \u0159\u00ed\u010d\u00e1 \u017ee ");
  const t_dmn_ConversionTables& r = ar_dmn_ConversionTable[1];
  u8 out[160];
  for (auto _ : state) {
    for (u16 k = 0; k < 160; ++k) {
      for (u8 t = 0; t < r.v_NumberOfTables; ++t) {
        out[k] = '?';
        const t_dmn_ConvertTable& c = r.p_ConversionTables[t];
        if (dmn2_100SearchCharacter(&text[2 * k], &out[k], 2, 1, c.p_Table, c.v_ReadAccess) == 1) break;
      }
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * 160);
}

void BM_IconvUcs2beToLatin1(benchmark::State& state) {
  std::vector<u8> text = Text(u"Caf\u00e9 \u00e0 l'h\u00f4tel ");
  iconv_t cd = iconv_open("ISO-8859-1", "UCS-2BE");
  char out[200];
  for (auto _ : state) {
    char* in = reinterpret_cast<char*>(text.data());
    size_t in_left = text.size();
    char* o = out;
    size_t out_left = sizeof out;
    iconv(cd, &in, &in_left, &o, &out_left);
    benchmark::DoNotOptimize(out);
  }
  iconv_close(cd);
  state.SetItemsProcessed(state.iterations() * 160);
}

}  // namespace

BENCHMARK(BM_Ucs2ToGsmAccented);
BENCHMARK(BM_Ucs2ToGsmExactOnly);
BENCHMARK(BM_Ucs2ToGsmTableSearch);
BENCHMARK(BM_IconvUcs2beToLatin1);
BENCHMARK_MAIN();
