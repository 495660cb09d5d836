// A key in a predictive editor to its echo: the whole text converted again
// after every key (a 1000-byte UTF-8 editor), a stroke key with its
// candidate page, and a multi-tap key in the messaging editor to the
// engine's text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "bnx.h"
#include "bnxedit.h"

#include "edp.h"
#include "hkbd.h"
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

// The engine keeping its text (the cursor at its end) and answering its
// packed size from it.
std::u16string g_EngineText;
s8 KeepText(u16 vp_Event, u32 vp_Param, void* pp_Data) {
  switch (vp_Event) {
    case MU_InsertText:
      for (const u16* p = static_cast<const u16*>(pp_Data); *p != 0; ++p) g_EngineText += static_cast<char16_t>(*p);
      return 0;
    case MU_Backspace:
      g_EngineText.resize(g_EngineText.size() - std::min<size_t>(vp_Param, g_EngineText.size()));
      return 0;
    case MU_ClientActive: *static_cast<u32*>(pp_Data) = 2; return 0;
    case MU_PackedSize: {
      const u8 size[3] = {1, static_cast<u8>(1 + std::min<size_t>(g_EngineText.size(), 150)), 0};
      std::memcpy(pp_Data, size, 3);
      return 0;
    }
    default: return 0;
  }
}

// A 100-character message, then key 2 again and again in English
// multi-tap: each key through the messaging editor's parser and the
// engine's input parser (the open letter cleared, the next one inserted
// inverted, the size check) to the engine's text.
void BM_MessagingKeyToEngineText(benchmark::State& state) {
  fixture_PowerOn();
  rtkmsgtest::StartKernel();
  hostt9::Install();
  T9ResInit();
  gp_bnx_ClientProcessMessage = KeepText;
  gv_SmsEditMode = 2;
  t_edp_EditorDef e{};
  char text[3001] = {};
  e.v_EditorType = EDP_T9_BRENIX;
  e.v_MaxLength = 160;
  e.v_ConvType = EDP_CONV_UTF8;
  e.p_EditResult = text;
  e.v_EditSize = sizeof text;
  edp4_InitT9(nullptr, &e);
  ChangeT9Mode(ENGLISH_SP_MODULE);
  g_EngineText.assign(100, u'a');
  t_hkbd_KeyInfoInd k{};
  t_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  o.u_ReceivedObj.p_MessageAddress = &k.s_Header;
  const auto Key = [&] {
    k.s_Header.v_Length = sizeof k;
    k.s_Header.v_OperationType = MOBI_HKBD_KEY_INFO_IND;
    k.v_KeyInfo = EDP_KEY_DIGIT;
    k.v_DigitValue = 2;
    k.v_TypeOfPress = 0;
    return edp4_T9BrenixParser(&o, &e);
  };
  Key();
  for (auto _ : state) benchmark::DoNotOptimize(Key());
  if (g_EngineText.size() != 101) state.SkipWithError("the engine's text did not keep its length");
  state.SetItemsProcessed(state.iterations());
  T9Destroy(&e);
  while (gpTimer != nullptr) RemoveTimer(gpTimer);
  gp_bnx_ClientProcessMessage = nullptr;
}
BENCHMARK(BM_MessagingKeyToEngineText);

}  // namespace

BENCHMARK_MAIN();
