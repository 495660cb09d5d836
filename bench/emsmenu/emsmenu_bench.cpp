// EMS mailbox: a scroll key in a mailbox of 20 messages (each item a
// 21-character number behind its read or unread icon) to its redrawn list.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "emshost.h"
#include "emsedit.h"
#include "emsnav.h"

namespace {

void Open() {
  emshost::Reset();
  emshost::StartLayer();
  emshost::SetClient([](u32 id, u32 type, u32 param) { return ClientProcessMessage(id, type, param); });
  Navigator_Push(7, 0, 0);  // the inbox's mailbox, built at run time
  auto* box = reinterpret_cast<MenuNode*>(Navigator_Foreground());
  for (int k = 0; k < 20; k++) {
    const std::u16string number = u"+4479" + std::u16string(16, (char16_t)(u'0' + k % 10));
    auto* item = static_cast<MenuItem*>(MemMgr_Allocate(sizeof(MenuItem)));
    std::memset(item, 0, sizeof *item);
    item->text = static_cast<UCS2*>(MemMgr_Allocate((u32)(number.size() + 1) * 2));
    std::memcpy(item->text, number.c_str(), (number.size() + 1) * 2);
    item->glyphs[0] = GLYPH_PRESENT | (k % 3 == 0 ? 5u : 6u);
    Action_Set(&item->action, Mailbox_DoOpenMessage, 24, 0, 0);
    Menu_AddItem(box, item);
  }
  Node_Draw(&box->node);
}

void BM_MailboxKeyToRedrawnList(benchmark::State& state) {
  Open();
  auto* box = reinterpret_cast<MenuNode*>(Navigator_Foreground());
  if (box == nullptr || box->count != 20) state.SkipWithError("no mailbox of 20");
  for (auto _ : state) {
    ClientProcessMessage(EBNX_ScrollDown, 0, 0);
    state.PauseTiming();
    emshost::Rec().texts.clear();
    state.ResumeTiming();
  }
  state.counters["visible"] = box != nullptr ? box->visible : 0;
  Navigator_Pop(10);
}
BENCHMARK(BM_MailboxKeyToRedrawnList)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
