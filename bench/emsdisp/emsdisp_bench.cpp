// EMS screens: a 10-segment message with pictures laid out whole by the
// display manager; the first screen of a long message (layout is lazy); a
// full-screen text drawn by the draw layer's multi-line layout.
#include <benchmark/benchmark.h>

#include <vector>

#include "emsdisp.h"
#include "emshost.h"
#include "emsnav.h"

namespace {

struct Message {
  EMSTagOps* ops = nullptr;
  TMEditor ed{};
  DisplayView v{};
};

// Text runs, bold runs and 32 x 32 pictures: about 10 segments.
void Build(Message& m, int parts, int chars) {
  emshost::Reset();
  ClientInitApplication(0, 0, 0, 0, emshost::HEAP_SIZE, emshost::HeapArea());
  TagQueue_Create(&m.ops);
  m.ops->boEditorFormat = 1;
  std::vector<UCS2> text(chars);
  const char* s = "The quick brown fox jumps over the lazy dog, 0123456789. ";
  for (int i = 0; i < chars; i++) text[i] = (UCS2)s[i % 57];
  TInfo* last = nullptr;
  auto add = [&](TInfo* t) {
    TagManager_InsertTagIntoList(m.ops, last, t);
    last = t;
  };
  for (int k = 0; k < parts; k++) {
    add(TagManager_CreateFormattedTextTag(text.data(), (MUint)chars, FMT_DEFAULT));
    add(TagManager_CreateFormattedTextTag(text.data(), 20, FMT_DEFAULT | FMT_BOLD));
    if (k % 2 == 0) {
      TInfo* p = CreateTInfo();
      p->BaseType = BT_PICTURE;
      p->u.Anim = ANIM{0, 1, 1, 32, 32, 1, 0, nullptr, 0, 0};
      MByte* d = static_cast<MByte*>(MemMgr_Allocate(128));
      for (int i = 0; i < 128; i++) d[i] = (MByte)(i * 7 + k);
      p->u.Anim.AnimData = d;
      add(p);
    }
  }
  m.ed = TMEditor{m.ops, {nullptr, 0}, FMT_DEFAULT, FMT_DEFAULT, 0};
  m.v.mode = 1;
  m.v.editor = &m.ed;
  m.v.viewWidth = 122;
  m.v.viewHeight = 100;
  DisplayMgr_Preset(&m.v);
  DisplayMgr_Set(&m.v);
}

// Reads from the start: the whole message, or the lines of one screen.
int Read(Message& m, int maxLines) {
  DisplayMgr_Invalidate(&m.v, nullptr);
  DisplayItem it{};
  int n = 0;
  while (DisplayMgr_Read(&m.v, &it) == ENoError && it.kind != DI_END && it.line < maxLines) n++;
  return n;
}

void BM_LayoutTenSegmentsWithPictures(benchmark::State& state) {
  Message m;
  Build(m, 10, 120);
  for (auto _ : state) benchmark::DoNotOptimize(Read(m, 0xFFFF));
  state.counters["items"] = Read(m, 0xFFFF);
}
BENCHMARK(BM_LayoutTenSegmentsWithPictures);

void BM_FirstScreenOfALongMessage(benchmark::State& state) {
  Message m;
  Build(m, 60, 150);
  for (auto _ : state) benchmark::DoNotOptimize(Read(m, 10));
}
BENCHMARK(BM_FirstScreenOfALongMessage);

void BM_EditTextFullScreen(benchmark::State& state) {
  emshost::Reset();
  ClientInitApplication(0, 0, 0, 0, emshost::HEAP_SIZE, emshost::HeapArea());
  DL_Reset();
  std::vector<UCS2> text(300);
  const char* s = "The quick brown fox jumps over the lazy dog, 0123456789. ";
  for (int i = 0; i < 299; i++) text[i] = (UCS2)s[i % 57];
  text[299] = 0;
  for (auto _ : state) {
    emshost::Rec().texts.clear();
    DrawTextInfo info{};
    info.text = text.data();
    info.rect = MRect{{0, 0}, {121, 111}};
    info.cursor = 150;
    info.flags = DT_CARET | DT_WRAP;
    DL_EditText(&info);
    benchmark::DoNotOptimize(info.charsDrawn);
  }
}
BENCHMARK(BM_EditTextFullScreen);

}  // namespace

BENCHMARK_MAIN();
