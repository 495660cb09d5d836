// Through a transport that answers at once, with the engine events run and
// the engine heap taken at most: a send of a stored 100 KB message from
// TM_SendMessageAsync to V3_EBNX_NetworkOpDone, and a pushed notification
// from Q7_MmsHandlePushMsg to the stored 60 KB message with its
// acknowledgement posted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dalrun.h"
#include "mmsdevtest.h"
#include "q7netif.h"
#include "tmmanager.h"

namespace {

// Measures one large send and one pushed retrieval by driving the messaging engine against a
// scripted transport. The engine is given the address of a Requester's evt, and the callbacks cast
// that handle back to the whole object, so evt must stay the first member and the object must
// outlive its events. Run alternates between pumping the engine and answering its requests until
// both are idle. Callbacks and Run alike lower the lowest free heap seen, from which a counter is
// derived.
struct Requester {
  EVT_STRUCT evt;
  int done = 0;
  MDword lowest = 0xFFFFFFFF;  // free heap seen
};

V3_ESTATUS Seen(V3_EVENT_ID id, V3_EVENT_TYPE, MESSAGE_PARAM p, EVT_HANDLE h) {
  auto* r = reinterpret_cast<Requester*>(h);
  r->lowest = std::min(r->lowest, MMS_MemMgr_TotalAvailableMemory());
  if (id == V3_EBNX_NetworkOpDone && p == 1) ++r->done;
  // A file operation overwrites done with its parameter instead of counting; StoreMessage reads
  // the new message's id from it.
  if (id == V3_EBNX_FileOpDone) r->done = static_cast<int>(p);
  return V3_ENoError;
}

// Works in two stages, each pumped to its end, because the body is stored under the id that
// creating the entry reports. The second pump must also finish before the return, as the events
// carry the address of the local r.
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

// The m-send-conf for the message's stored transaction id.
std::vector<u8> ConfFor(MM_MESSAGE_ID id) {
  std::vector<u8> b = {0x8C, 0x81, 0x98};
  MM_S_MESSAGE_HEADER* h = nullptr;
  // The reply must repeat the id stored with the message, so it is read back and narrowed to
  // bytes. If the header can't be retrieved, the id stays empty.
  if (MM_RetrieveMessageHeader(id, &h) == V3_ENoError) {
    for (const UCS2* t = h->messageTypeHeader.mms.pMmsTransactionId; t != nullptr && *t != 0; ++t)
      b.push_back(static_cast<u8>(*t));
    h->memHdr.freeFunc(h);
  }
  b.insert(b.end(), {0, 0x8D, 0x90, 0x92, 0x80});
  return b;
}

// Pumps the engine and serves its requests at once, sampling the free heap
// between the transport's calls.
void Run(Requester* r, MInt32 room, MM_MESSAGE_ID aSent = MM_ID_NOT_FOUND) {
  std::vector<u8> buf(static_cast<size_t>(room));
  mmsdevtest::Net& net = mmsdevtest::Network();
  // An answer can set off new events, so the loop ends only after a round that neither ran an
  // event nor served a request.
  for (;;) {
    int served = 0;
    const int ran = mmsdevtest::Pump();
    r->lowest = std::min(r->lowest, MMS_MemMgr_TotalAvailableMemory());
    for (size_t i = 0; i < net.requests.size(); ++i) {
      if (net.requests[i].served) continue;
      net.requests[i].served = true;
      ++served;
      const MDword h = net.requests[i].handle;
      MInt32 at = 0;
      // Drains the request in pieces of at most room bytes until 0 comes back; with full pieces of
      // 4096 the offsets run 0, 4096, 8192.
      while (MInt32 n = Q7_MmsRequestPostData(h, buf.data(), room, at)) {
        at += n;
        r->lowest = std::min(r->lowest, MMS_MemMgr_TotalAvailableMemory());
      }
      // A push passes no aSent, so its retrieval and its acknowledgement both get the body set by
      // the benchmark.
      if (aSent != MM_ID_NOT_FOUND && net.requests[i].post) net.reply.body = ConfFor(aSent);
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
  Requester r{{Seen, nullptr, nullptr, 0}};
  // Baselines are taken after the message is stored, so heap still held from storing it is not
  // charged to the send.
  const MDword before = MMS_MemMgr_TotalAvailableMemory();
  const MDword inUse = MMS_MemMgr_BytesInUse();
  MMS_MemMgr_PeakBytesInUse(MTrue);
  size_t events = 0;
  for (auto _ : state) {
    // Only done is reset; lowest carries over, so the counter reports the deepest dip of all
    // iterations.
    r.done = 0;
    mmsdevtest::Rec().ran.clear();
    mmsdevtest::Network().requests.clear();
    if (TM_SendMessageAsync(&r.evt, id) != V3_ENoError) state.SkipWithError("refused");
    Run(&r, static_cast<MInt32>(state.range(0)), id);
    if (r.done != 1) state.SkipWithError("not sent");
    events += mmsdevtest::Rec().ran.size();
  }
  state.counters["events"] = static_cast<double>(events) / static_cast<double>(state.iterations());
  state.counters["heap_peak_bytes"] = static_cast<double>(before - r.lowest);
  state.counters["heap_peak_exact"] = static_cast<double>(MMS_MemMgr_PeakBytesInUse(MFalse) - inUse);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 100 * 1024);
  DAL_ApplicationUnInitialise();
}
BENCHMARK(BM_Send100K)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);

V3_ESTATUS PushDone(V3_EVENT_ID id, V3_EVENT_TYPE, MESSAGE_PARAM, EVT_HANDLE h) {
  auto* r = reinterpret_cast<Requester*>(h);
  r->lowest = std::min(r->lowest, MMS_MemMgr_TotalAvailableMemory());
  if (id == V3_EBNX_MM1HandlePushMsgDone) ++r->done;
  return V3_ENoError;
}

void BM_PushRetrieve60K(benchmark::State& state) {
  mmsdevtest::Reset();
  mmsdevtest::Rec().keepLog = false;
  if (mmsdevtest::StartEngine() != V3_ENoError) {
    state.SkipWithError("engine did not start");
    return;
  }
  mmsdevtest::Net& net = mmsdevtest::Network();
  net.decision = 1;  // immediate
  std::vector<u8> conf = {0x8C, 0x84, 0x98, 'T', 0, 0x8D, 0x90, 0x85, 0x04, 0x44, 0x0A, 0xE0, 0x00, 0x84, 0xA3};
  for (MDword i = 0; i < 60 * 1024; ++i) conf.push_back(static_cast<u8>(i * 7));
  net.reply.body = conf;
  const MDword before = MMS_MemMgr_TotalAvailableMemory();
  const MDword inUse = MMS_MemMgr_BytesInUse();
  MMS_MemMgr_PeakBytesInUse(MTrue);
  MDword lowest = before;
  size_t events = 0;
  int n = 0;
  for (auto _ : state) {
    // A running number gives each push its own id: B-0, B-1 and so on. The 0 that opens the next
    // insert terminates it.
    const std::string tid = "B-" + std::to_string(n++);
    std::vector<u8> push = {0x8C, 0x82, 0x98};
    push.insert(push.end(), tid.begin(), tid.end());
    const std::string url = "http://mmsc.test/b";
    push.insert(push.end(), {0, 0x8D, 0x90, 0x8A, 0x80, 0x8E, 0x03, 0x00, 0xF0, 0x00, 0x88, 0x04, 0x81, 0x02, 0x0E,
                             0x10, 0x83});
    push.insert(push.end(), url.begin(), url.end());
    push.push_back(0);
    mmsdevtest::Rec().ran.clear();
    net.requests.clear();
    const MM_S_TIME_STAMP ts{ETimestampAbsolute, 2006, 3, 5, 9, 7, 3};
    Q7_MmsHandlePushMsg(push.data(), static_cast<MInt32>(push.size()), &ts);
    Requester r{{PushDone, nullptr, nullptr, 0}};
    Run(&r, 4096);
    lowest = std::min(lowest, r.lowest);
    // Success is judged by the traffic, not by done: exactly two requests, the second a post.
    if (net.requests.size() != 2 || !net.requests[1].post) state.SkipWithError("not retrieved and acknowledged");
    events += mmsdevtest::Rec().ran.size();
    // Deleting keeps messages from piling up across iterations. It is untimed, and its events run
    // after the count was summed. The pump must come before the end of the pass, since the
    // deletions carry the address of r.
    state.PauseTiming();
    MM_S_MESSAGE_HEADER_LIST* list = nullptr;
    if (MM_ListMessagesByParam(&list, 0x20441) == V3_ENoError && list != nullptr) {
      for (MDword i = 0; i < list->size; ++i) MM_DeleteMessageAsync(&r.evt, list->ppList[i]->id);
      list->memHdr.freeFunc(list);
    }
    mmsdevtest::Pump();
    state.ResumeTiming();
  }
  state.counters["events"] = static_cast<double>(events) / static_cast<double>(state.iterations());
  state.counters["heap_peak_bytes"] = static_cast<double>(before - std::min(lowest, before));
  state.counters["heap_peak_exact"] = static_cast<double>(MMS_MemMgr_PeakBytesInUse(MFalse) - inUse);
  DAL_ApplicationUnInitialise();
}
BENCHMARK(BM_PushRetrieve60K)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
