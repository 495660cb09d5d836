// A key in a predictive editor to its echo: the whole text converted again
// after every key (a 1000-byte UTF-8 editor), and a stroke key with its
// candidate page.
#include <benchmark/benchmark.h>

#include <string>

#include "edp.h"
#include "fixture.h"
#include "hostt9.h"
#include "predict.h"
#include "rtkmsgtest.h"
#include "t9glue.h"

namespace {

struct Editor {
  t_edp_EditorDef e{};
  char text[3001] = {};
  explicit Editor(u32 vp_Module, const std::string& rp_Init) {
    fixture_PowerOn();
    rtkmsgtest::StartKernel();
    hostt9::Install();
    T9ResInit();
    e.v_EditorType = EDP_T9_MODE;
    e.v_MaxLength = 1000;
    e.v_ConvType = EDP_CONV_UTF8;
    e.p_EditResult = text;
    e.v_EditSize = sizeof text;
    T9Initialize(&e, rp_Init.c_str());
    ChangeT9Mode(vp_Module);
    ConvertT9Info(&e);
  }
  ~Editor() {
    T9Destroy(&e);
    while (gpTimer != nullptr) RemoveTimer(gpTimer);
  }
  int Key(int k) {
    const int r = GetT9InputState()->Module->HandleButtonUp(k);
    ConvertT9Info(&e);
    return r;
  }
};

std::string Chinese(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\xe6\x88\x91";
  return s;
}

// 990 bytes of text and "466" composed; each iteration takes key 3 ("good")
// and clear back, the echo rebuilt after each.
void BM_Utf8EchoKey(benchmark::State& state) {
  Editor ed(ENGLISH_T9_MODULE, Chinese(330));
  ed.Key(PKEY_4), ed.Key(PKEY_6), ed.Key(PKEY_6);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ed.Key(PKEY_3));
    benchmark::DoNotOptimize(ed.Key(PKEY_CLEAR));
  }
  state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_Utf8EchoKey);

// Stroke 1 (a page of five candidates, more behind it) and clear, in a
// 300-byte text.
void BM_StrokeKey(benchmark::State& state) {
  Editor ed(SSTROKE_T9_MODULE, Chinese(100));
  for (auto _ : state) {
    benchmark::DoNotOptimize(ed.Key(PKEY_1));
    benchmark::DoNotOptimize(ed.Key(PKEY_CLEAR));
  }
  state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_StrokeKey);

}  // namespace

BENCHMARK_MAIN();
