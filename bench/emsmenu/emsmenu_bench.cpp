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
  // 20 received messages from 21-character numbers ("+" and 20 digits),
  // every third unread; the inbox builds its list from the store.
  for (int k = 0; k < 20; k++) {
    SMS_PACKET_LIST seg{};
    InitialiseSMS_PACKET(&seg.SmsPacket);
    TPDU& t = seg.SmsPacket.TPDUData;
    t.iOrigAddrLen = 20;
    t.iOrigAddrType = 145;
    const MByte d = (MByte)(k % 10);
    t.iOrigAddr[0] = 0x44;
    t.iOrigAddr[1] = 0x97;
    for (int b = 2; b < 10; b++) t.iOrigAddr[b] = (MByte)(d << 4 | d);
    t.iUserDataLength = 0;
    StoreMessage(&seg, MAILBOX_INBOX);
  }
  u16 n = 0;
  FileInfo* list = nullptr;
  if (FS_ListSMS(MAILBOX_INBOX, &n, &list) == ENoError) {
    for (u16 k = 0; k < n; k++)
      if (k % 3 != 0) FS_SetReadIndicator(&list[k], 1);
    FS_FreeFileInfo(list, n, 1);
  }
  Navigator_Push(INBOX_ROW, 0, 0);
}

void BM_MailboxKeyToRedrawnList(benchmark::State& state) {
  Open();
  auto* box = reinterpret_cast<MenuNode*>(Navigator_Foreground());
  if (box == nullptr || box->node.kind != NK_MAILBOX || box->count != 20) state.SkipWithError("no mailbox of 20");
  for (auto _ : state) {
    ClientProcessMessage(EBNX_ScrollDown, 0, 0);
    state.PauseTiming();
    emshost::Rec().texts.clear();
    state.ResumeTiming();
  }
  state.counters["visible"] = box != nullptr && box->node.kind == NK_MAILBOX ? box->visible : 0;
  Navigator_Pop(10);
}
BENCHMARK(BM_MailboxKeyToRedrawnList)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
