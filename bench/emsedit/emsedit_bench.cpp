// EMS editor: a character typed into a 10-segment message (text and three
// 16 x 16 pictures) to its redrawn screen, then the packed size the client
// asks after each key; cursor down in it and page down in the viewer to the
// redrawn screen; a 255-segment message laid out whole.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "emsedit.h"
#include "emshost.h"

namespace {

ESTATUS Send(u32 id, MPARAM p = 0) { return ClientProcessMessage(id, EBNX_Type_DeviceEvent, p); }

// Shared set-up: an editor holding three rounds of 480 characters and one picture, 1,440
// characters in all. The client is installed before MU_Create so that it is there for whatever the
// new editor sends; its messages loop straight back into ClientProcessMessage.
void Open() {
  emshost::Reset();
  ClientInitApplication(0, 0, 0, 0, emshost::HEAP_SIZE, emshost::HeapArea());
  emshost::SetClient([](u32 id, u32 type, u32 param) { return ClientProcessMessage(id, type, param); });
  ClientProcessMessage(MU_Create, 0, 0);
  const char* s = "The quick brown fox jumps over the lazy dog, 0123456789. ";
  std::u16string text;
  for (int i = 0; i < 480; i++) text += (char16_t)s[i % 57];
  // One bit a pixel: 16 x 16 / 8 = 32 bytes, of which the last 28 are zero.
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
    // The typed character is removed off the clock, so each pass edits a message of the same
    // length.
    state.PauseTiming();
    Send(MU_Backspace, 1);
    state.ResumeTiming();
  }
  // Comes from the last query, made while the extra character was still in the text.
  state.counters["segments"] = ps.num_tpdu;
  Navigator_Pop(10);
}
BENCHMARK(BM_TypedCharacterRedrawnAndSized)->Unit(benchmark::kMicrosecond);

// The same key without the size query; the difference from the benchmark above is what that query
// costs.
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

void BM_CursorDownRedrawn(benchmark::State& state) {
  Open();
  Send(EBNX_ScrollUpLong);  // the top
  int lines = 0;
  for (auto _ : state) {
    Send(MU_ScrollDown);
    // After 40 steps the cursor goes back to the top untimed, so that a long run keeps scrolling
    // through text instead of pressing against its end.
    if (++lines == 40) {
      state.PauseTiming();
      Send(EBNX_ScrollUpLong);
      lines = 0;
      state.ResumeTiming();
    }
  }
  Navigator_Pop(10);
}
BENCHMARK(BM_CursorDownRedrawn)->Unit(benchmark::kMicrosecond);

// The 10-segment message built as above, packed and played in the viewer.
void OpenViewer(std::vector<SMS_PACKET>* segs) {
  Open();
  BUILDMSG b{};
  Send(MU_BuildMessage, reinterpret_cast<MPARAM>(&b));
  // The packets are copied by value because MU_DestroyMessage gives the list back right after.
  for (const SMS_PACKET_LIST* p = b.pTpdu; p != nullptr; p = p->next) segs->push_back(p->SmsPacket);
  Send(MU_DestroyMessage, reinterpret_cast<MPARAM>(&b));
  Navigator_Pop(10);
  std::vector<SMS_PACKET*> ptrs;
  // These pointers lead into *segs, so they are taken once it has stopped growing; adding to it
  // later could move the packets.
  for (SMS_PACKET& p : *segs) ptrs.push_back(&p);
  PLAYMSG m{ptrs.data(), (MUint)ptrs.size()};
  ClientProcessMessage(MU_PlayMessage, 0, reinterpret_cast<MPARAM>(&m));
}

void BM_PageDownRedrawn(benchmark::State& state) {
  std::vector<SMS_PACKET> segs;
  OpenViewer(&segs);
  if (segs.size() < 10) state.SkipWithError("fewer than 10 segments");
  int pages = 0;
  for (auto _ : state) {
    Send(MU_PageDown);
    if (++pages == 10) {
      state.PauseTiming();
      Send(EBNX_ScrollUpLong);
      pages = 0;
      state.ResumeTiming();
    }
  }
  state.counters["segments"] = (double)segs.size();
  Navigator_Pop(10);
}
BENCHMARK(BM_PageDownRedrawn)->Unit(benchmark::kMicrosecond);

// 255 DELIVERs of 40 characters, every fifth with a 16 x 16 picture (the
// UI heap of 64 KiB holds no 255 full segments: 39,015 characters are 78 KB
// of UCS-2).
std::vector<SMS_PACKET> LargestMessage() {
  std::vector<SMS_PACKET> segs(255);
  const char* s = "The quick brown fox jumps over the lazy dog, 0123456789. ";
  UCS2 text[40];
  for (int i = 0; i < 40; i++) text[i] = (UCS2)s[i];
  for (int k = 0; k < 255; k++) {
    SMS_PACKET& p = segs[(size_t)k];
    InitialiseSMS_PACKET(&p);
    TPDU& t = p.TPDUData;
    t.iHeaderByte1 = TP_MTI_DELIVER | TP_UDHI;
    MByte* u = t.iUserData;
    const bool pic = k % 5 == 0;
    // The first byte is the header length without itself. A plain segment has 5: the concatenation
    // element with reference 0x77, 255 parts and part k + 1, which runs from 1 to 255 and just
    // fits its byte. A picture adds 35 (identifier, length 33, position 10, 32 bitmap bytes),
    // giving 40.
    const MByte head[] = {(MByte)(pic ? 40 : 5), 0x00, 3, 0x77, 255, (MByte)(k + 1), IEI_SMALLPIC, 33, 10};
    const MUint h = pic ? 41 : 6;
    std::copy(head, head + (pic ? 9 : 6), u);
    // Fills the 32 bitmap bytes, 9 to 40; with h = 6 the loop does not run.
    for (MUint i = 9; i < h; i++) u[i] = (MByte)(i * 5 + (MUint)k);
    const MUint bits = PackSevenBitsToEight(u + h, text, h, 40);
    // The length is in septets, header and fill bits included, hence the rounding up: (48 + 280 +
    // 6) / 7 = 47 for a plain segment, (328 + 280 + 6) / 7 = 87 with a picture.
    t.iUserDataLength = (MByte)((h * 8 + bits + 6) / 7);
  }
  return segs;
}

void BM_Layout255Segments(benchmark::State& state) {
  emshost::Reset();
  ClientInitApplication(0, 0, 0, 0, emshost::HEAP_SIZE, emshost::HeapArea());
  emshost::SetClient([](u32 id, u32 type, u32 param) { return ClientProcessMessage(id, type, param); });
  std::vector<SMS_PACKET> segs = LargestMessage();
  std::vector<SMS_PACKET*> ptrs;
  for (SMS_PACKET& p : segs) ptrs.push_back(&p);
  PLAYMSG m{ptrs.data(), (MUint)ptrs.size()};
  if (ClientProcessMessage(MU_PlayMessage, 0, reinterpret_cast<MPARAM>(&m)) != ENoError) {
    state.SkipWithError("not played");
    return;
  }
  DisplayView& v = reinterpret_cast<EditorNode*>(Navigator_Foreground())->view;
  int items = 0;
  for (auto _ : state) {
    DisplayMgr_Invalidate(&v, nullptr);
    DisplayMgr_SetAtLineStart(&v, 0);
    DisplayMgr_SetReadForward(&v);
    DisplayItem it{};
    items = 0;
    while (DisplayMgr_Read(&v, &it) == ENoError && it.kind != DI_END) items++;
  }
  // Read before the pop, while the message still occupies the heap.
  state.counters["heap"] = MemMgr_BytesInBlocks();
  state.counters["items"] = items;
  Navigator_Pop(10);
}
BENCHMARK(BM_Layout255Segments)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
