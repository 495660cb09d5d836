// One DOWN on a 20-item numbered page, from the move to the page redrawn and
// invalidated; one step of a long list of 100 messages with its two row reads.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "lk5menu.h"
#include "rtke.h"
#include "rtkmsgtest.h"

// 100 stored messages.
const char* sms3_86GetListName(void*, u16 i) {
  static char s[32];
  std::snprintf(s, sizeof s, "Message from +4412345%03u", i);
  return s;
}

namespace {

void BM_PageDown20(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  lcd_SetWorkingScreen(0);
  for (int i = 0; i < 20; ++i) std::snprintf(MenuString[i], LK_MENU_TEXT, "Entry number %d", i + 1);
  CurrentMenu = 2, MaxItemMenu = 20;
  for (auto _ : state) {
    ScrollDown();
    TitleAndLineMode();
    lk4_9LcdInvalidate(0, 21, 128, 90, 0, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PageDown20);

void BM_LongListStep100(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  LongList_t l{};
  const Position_t p{0, 21, 128, 90};
  lk_PutLongList(&l, LONGLIST_SMS_INBOX, nullptr, 100, 0, 0);
  lk_SetLongListExtInfo(&l, &p, KCP_FRAMESTYLE_NONE, KDX_SCROLLBAR_BAR);
  lk_SetLongList(&l);
  for (auto _ : state) {
    lk_LongListMove(&l, LK_KEY_DOWN);
    for (u16 r : {l.CurList, l.FirstDspList}) {
      char* s = lk_GetLongListStrItem(&l, r);
      if (s != nullptr) RtkReleaseMemory(s);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LongListStep100);

}  // namespace

BENCHMARK_MAIN();
