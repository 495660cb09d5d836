// EMS editor: a character typed into a 10-segment message (text and three
// 16 x 16 pictures) to its redrawn screen, then the packed size the client
// asks after each key.
#include <benchmark/benchmark.h>

#include <string>

#include "emsedit.h"
#include "emshost.h"

namespace {

ESTATUS Send(u32 id, MPARAM p = 0) { return ClientProcessMessage(id, EBNX_Type_DeviceEvent, p); }

void Open() {
  emshost::Reset();
  ClientInitApplication(0, 0, 0, 0, emshost::HEAP_SIZE, emshost::HeapArea());
  emshost::SetClient([](u32 id, u32 type, u32 param) { return ClientProcessMessage(id, type, param); });
  ClientProcessMessage(MU_Create, 0, 0);
  const char* s = "The quick brown fox jumps over the lazy dog, 0123456789. ";
  std::u16string text;
  for (int i = 0; i < 480; i++) text += (char16_t)s[i % 57];
  static const MByte bits[32] = {0x81, 0x42, 0x24, 0x18};
  for (int k = 0; k < 3; k++) {
    INSERTTEXT t{reinterpret_cast<const UCS2*>(text.c_str()), 0};
    Send(MU_InsertText, reinterpret_cast<MPARAM>(&t));
    MEDIAOBJECT o{BT_PICTURE, 0, {}};
    o.data.picture = MUPICTURE{1, 16, 16, bits};
    Send(MU_InsertObject, reinterpret_cast<MPARAM>(&o));
  }
}

void BM_TypedCharacterRedrawnAndSized(benchmark::State& state) {
  Open();
  PACKEDSIZE ps{};
  Send(MU_PackedSize, reinterpret_cast<MPARAM>(&ps));
  if (ps.num_tpdu < 10) state.SkipWithError("fewer than 10 segments");
  for (auto _ : state) {
    Send(EBNX_Character, 'x');
    Send(MU_PackedSize, reinterpret_cast<MPARAM>(&ps));
    state.PauseTiming();
    Send(MU_Backspace, 1);
    state.ResumeTiming();
  }
  state.counters["segments"] = ps.num_tpdu;
  Navigator_Pop(10);
}
BENCHMARK(BM_TypedCharacterRedrawnAndSized)->Unit(benchmark::kMicrosecond);

void BM_TypedCharacterRedrawn(benchmark::State& state) {
  Open();
  for (auto _ : state) {
    Send(EBNX_Character, 'x');
    state.PauseTiming();
    Send(MU_Backspace, 1);
    state.ResumeTiming();
  }
  Navigator_Pop(10);
}
BENCHMARK(BM_TypedCharacterRedrawn)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
