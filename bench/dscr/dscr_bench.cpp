// Glyph drawing and text measurement.
#include <benchmark/benchmark.h>

#include <cstring>

#include "dsc0mmi.h"
#include "dscr.h"

namespace {

// Times string drawing, length measurement, sliding text and a screen copy, each called repeatedly
// with fixed arguments. Drawing takes this zero-terminated line of 16-bit characters, while
// measuring and sliding take the byte string below with an explicit length.
const u16 kLine[] = {'T', 'h', 'e', ' ', 'q', 'u', 'i', 'c', 'k', ' ', 'b', 'r', 'o', 'w', 'n', 0};
// Ends in a two-byte and a three-byte UTF-8 character, so strlen gives 49 for 46 characters.
const char kText[] = "The quick brown fox jumps over the lazy dog \xC3\xA9\xE2\x82\xAC";

void BM_DrawString(benchmark::State& state) {
  lcd_SetFont(static_cast<u8>(state.range(0)), 0);
  for (auto _ : state) {
    dsc0_DrawString(kLine, 0, 40, 0xF800, static_cast<u16>(state.range(1)));
    benchmark::ClobberMemory();
  }
  // The 15 characters before the terminating zero; it must change with the line.
  state.SetItemsProcessed(state.iterations() * 15);
}
// The first argument is the font, the second the format flags.
BENCHMARK(BM_DrawString)->Args({7, 0})->Args({7, DSC0_FMT_OUTLINE})->Args({16, 0});

void BM_CountImagLength(benchmark::State& state) {
  const u16 len = static_cast<u16>(strlen(kText));
  for (auto _ : state) {
    benchmark::DoNotOptimize(CountImagLength(reinterpret_cast<const u8*>(kText), len, 7));
  }
}
BENCHMARK(BM_CountImagLength);

void BM_SlidingText(benchmark::State& state) {
  const u16 len = static_cast<u16>(strlen(kText));
  for (auto _ : state) {
    dsc0_DisplaySlidingText(reinterpret_cast<const u8*>(kText), len, 7, 0, 0xFFFF, 0x0000);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SlidingText);

void BM_CopyScreen(benchmark::State& state) {
  for (auto _ : state) {
    dsc0_CopyScreen(0, 0, 0, 128, 128, 1, 0, 0, 128, 128);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyScreen);

}  // namespace

BENCHMARK_MAIN();
