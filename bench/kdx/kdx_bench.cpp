// A 1000-byte text word-wrapped into a 124 x 90 area and drawn, and a
// soft-key bar with a title redrawn: what a screen change costs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "kdx.h"
#include "look.h"
#include "rtke.h"
#include "rtkmsgtest.h"

namespace {

std::string Text1000() {
  std::string s;
  const char* words[] = {"alpha ", "beta ", "gamma ", "delta ", "epsilon ", "zeta ", "eta ", "theta "};
  // Whole words are added until the length reaches 1000 or more: 21 rounds of 46 bytes, then six
  // words, give 1002. The resize cuts this to 1000, so the text ends in "zet".
  for (int i = 0; s.size() < 1000; ++i) s += words[i % 8];
  s.resize(1000);
  return s;
}

void BM_WrapAndDrawText(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  const std::string text = Text1000();
  const kdxTextStyle_t st{KRE_FONTSIZE_16, KRE_FONTSTYLE_NORMAL, 0, KDX_ALIGN_LEFT, KDX_TEXTWRAP_WORDWRAP, 0};
  const Position_t area{2, 20, 124, 90};
  lcd_SetWorkingScreen(0);
  for (auto _ : state) {
    kdxText_t t{};
    // Each pass takes a new block for the text and its terminator, so allocation and copy are
    // timed too. The block is not released directly here: t goes to kcp_ReleaseTextObj.
    t.textinfo.data = static_cast<char*>(RtkGetMemory(static_cast<u16>(text.size() + 1)));
    std::memcpy(t.textinfo.data, text.c_str(), text.size() + 1);
    kcp_MakeTextObj(area, &st, &t);
    kdxDisplayText(area, &st, &t, 0, 0, 0xFFFF, 0);
    kcp_ReleaseTextObj(&t);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_WrapAndDrawText);

void BM_SoftKeyBarAndTitle(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  lcd_SetWorkingScreen(0);
  for (auto _ : state) {
    // Title and soft keys are drawn in the same pass, so the reported time is their sum.
    DrawTitle("Messages", TITLE_FILLBOX1, 0);
    SoftkeyDisplayInvalid(SG_LOOK, 45, 44);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SoftKeyBarAndTitle);

}  // namespace
BENCHMARK_MAIN();
