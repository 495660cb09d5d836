// Cell-broadcast pages: decoding a 7-bit page with its language prefix and
// a UCS2 page.
#include <benchmark/benchmark.h>

#include <cstring>

#include "fixture.h"
#include "spb0int.h"

namespace {

// A page of "EN", CR and 90 letters packed, or UCS2 characters.
void Page(u8* pp_Page, bool vp_Ucs2) {
  std::memset(pp_Page, 0, SPB_PAGE);
  pp_Page[0] = 0x40, pp_Page[1] = 0x10, pp_Page[2] = 0x00, pp_Page[3] = 0x32;
  pp_Page[4] = vp_Ucs2 ? 0x11 : 0x10;
  pp_Page[5] = 0x11;
  u8* c = pp_Page + 6;
  if (vp_Ucs2) {
    c[0] = 'e', c[1] = 'n';
    for (u8 i = 2; i + 1 < 82; i = static_cast<u8>(i + 2)) c[i] = 0x4E, c[i + 1] = static_cast<u8>(i);
    return;
  }
  char t[93];
  t[0] = 'E', t[1] = 'N', t[2] = '\r';
  for (u8 i = 3; i < 93; ++i) t[i] = static_cast<char>('a' + i % 26);
  for (u8 i = 0; i < 93; ++i) {
    const u32 v = static_cast<u8>(t[i]) & 0x7F, bit = i * 7u;
    c[bit / 8] |= static_cast<u8>(v << (bit % 8));
    if (bit % 8 > 1 && bit / 8 + 1 < 82) c[bit / 8 + 1] |= static_cast<u8>(v >> (8 - bit % 8));
  }
}

void BM_DecodePage(benchmark::State& state) {
  fixture_PowerOn();
  u8 p[SPB_PAGE];
  Page(p, state.range(0) != 0);
  t_spb_DecodedSmsCb d;
  for (auto _ : state) {
    spb2_7DecodeSmsCb(p, &d);
    benchmark::DoNotOptimize(d);
  }
  state.SetLabel(state.range(0) != 0 ? "UCS2" : "7-bit");
}
BENCHMARK(BM_DecodePage)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
