// One predictive key over the stand-in's word list, and one multi-tap key
// with its time-out request, each with the echo text built (the field's
// characters as UTF-8).
#include <benchmark/benchmark.h>

#include "fixture.h"
#include "hostt9.h"
#include "rtkmsgtest.h"
#include "t9glue.h"
#include "unicode.h"

namespace {

u8 g_Echo[3 * 64 + 1];

struct Field {
  T9FieldInfo* f;
  GeneralPhoneState* s;
  explicit Field(u32 vp_Module) {
    fixture_PowerOn();
    rtkmsgtest::StartKernel();
    hostt9::Install();
    T9ResInit();
    f = T9NewFieldInfo();
    s = T9NewPhoneState();
    s->TimerID = rtk_TimerIdentity(0, PROCESS_EDP, 0x37FF);
    SetT9FieldInfo(f);
    SetT9InputState(s);
    InitializePhone(s, vp_Module, 60);
  }
  ~Field() {
    DestroyPhone();
    while (gpTimer != nullptr) RemoveTimer(gpTimer);
    T9FreeRecords(f, s);
  }
  int Key(int k) {
    const int r = s->Module->HandleButtonUp(k);
    UCS2toUTF8(f->psTxtBuf, static_cast<u16>(f->nBufLen), g_Echo);
    return r;
  }
};

// "466" composed; each iteration takes key 3 ("good") and clear back.
void BM_PredictiveKey(benchmark::State& state) {
  Field fd(ENGLISH_T9_MODULE);
  fd.Key(PKEY_4), fd.Key(PKEY_6), fd.Key(PKEY_6);
  for (auto _ : state) {
    benchmark::DoNotOptimize(fd.Key(PKEY_3));
    benchmark::DoNotOptimize(fd.Key(PKEY_CLEAR));
  }
  state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_PredictiveKey);

// Key 2 over and over: the open letter cycles, one time-out request a press.
void BM_MultiTapKey(benchmark::State& state) {
  Field fd(ENGLISH_SP_MODULE);
  for (auto _ : state) benchmark::DoNotOptimize(fd.Key(PKEY_2));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MultiTapKey);

}  // namespace

BENCHMARK_MAIN();
