// A send of a stored 100 KB message through a transport that answers at
// once: from TM_SendMessageAsync to V3_EBNX_NetworkOpDone, with the engine
// events it runs and the engine heap it takes at most.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "dalrun.h"
#include "mmsdevtest.h"
#include "q7netif.h"
#include "tmmanager.h"

namespace {

struct Requester {
  EVT_STRUCT evt;
  int done = 0;
  MDword lowest = 0xFFFFFFFF;  // free heap seen
};

V3_ESTATUS Seen(V3_EVENT_ID id, V3_EVENT_TYPE, MESSAGE_PARAM p, EVT_HANDLE h) {
  auto* r = reinterpret_cast<Requester*>(h);
  r->lowest = std::min(r->lowest, MMS_MemMgr_TotalAvailableMemory());
  if (id == V3_EBNX_NetworkOpDone && p == 1) ++r->done;
  if (id == V3_EBNX_FileOpDone) r->done = static_cast<int>(p);
  return V3_ENoError;
}

MM_MESSAGE_ID StoreMessage(MDword aBytes) {
  auto* h = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
  h->memHdr.freeFunc = MM_FreeMessageHeader;
  h->type = EMtMms;
  h->location = EMlOutbox;
  h->messageTypeHeader.mms.pToList = GetUcs2String("+4912345,someone@example.org");
  h->messageTypeHeader.mms.pSubject = GetUcs2String("Holiday photos");
  Requester r{{Seen, nullptr, nullptr, 0}};
  MM_CreateMessageEntryAsync(&r.evt, h);
  mmsdevtest::Pump();
  const MM_MESSAGE_ID id = static_cast<MM_MESSAGE_ID>(r.done);
  auto* d = static_cast<MSafeData*>(MMS_MemMgr_Callocate(1, sizeof(MSafeData)));
  d->size = aBytes;
  d->pData = static_cast<MByte*>(MMS_MemMgr_Allocate(aBytes));
  for (MDword i = 0; i < aBytes; ++i) d->pData[i] = static_cast<MByte>(i * 7);
  MM_StoreMessageBodyAsync(id, d, &r.evt);
  mmsdevtest::Pump();
  return id;
}

// Pumps the engine and serves its requests at once, sampling the free heap
// between the transport's calls.
void Run(Requester* r, MInt32 room) {
  std::vector<u8> buf(static_cast<size_t>(room));
  mmsdevtest::Net& net = mmsdevtest::Network();
  for (;;) {
    int served = 0;
    const int ran = mmsdevtest::Pump();
    for (size_t i = 0; i < net.requests.size(); ++i) {
      if (net.requests[i].served) continue;
      net.requests[i].served = true;
      ++served;
      const MDword h = net.requests[i].handle;
      MInt32 at = 0;
      while (MInt32 n = Q7_MmsRequestPostData(h, buf.data(), room, at)) {
        at += n;
        r->lowest = std::min(r->lowest, MMS_MemMgr_TotalAvailableMemory());
      }
      mmsdevtest::Answer(h, V3_ENoError, net.reply.body, 1000);
    }
    if (ran == 0 && served == 0) return;
  }
}

void BM_Send100K(benchmark::State& state) {
  mmsdevtest::Reset();
  mmsdevtest::Rec().keepLog = false;
  if (mmsdevtest::StartEngine() != V3_ENoError) {
    state.SkipWithError("engine did not start");
    return;
  }
  const MM_MESSAGE_ID id = StoreMessage(100 * 1024);
  mmsdevtest::Network().reply.body = {0x8C, 0x81, 0x98, '1', 0, 0x8D, 0x90, 0x92, 0x80};
  Requester r{{Seen, nullptr, nullptr, 0}};
  const MDword before = MMS_MemMgr_TotalAvailableMemory();
  size_t events = 0;
  for (auto _ : state) {
    r.done = 0;
    mmsdevtest::Rec().ran.clear();
    mmsdevtest::Network().requests.clear();
    if (TM_SendMessageAsync(&r.evt, id) != V3_ENoError) state.SkipWithError("refused");
    Run(&r, static_cast<MInt32>(state.range(0)));
    if (r.done != 1) state.SkipWithError("not sent");
    events += mmsdevtest::Rec().ran.size();
  }
  state.counters["events"] = static_cast<double>(events) / static_cast<double>(state.iterations());
  state.counters["heap_peak_bytes"] = static_cast<double>(before - r.lowest);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 100 * 1024);
  DAL_ApplicationUnInitialise();
}
BENCHMARK(BM_Send100K)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
