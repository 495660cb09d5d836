// Message store with 50 and 500 stored messages (files in memory): one
// creation, one header update and one deletion, each rewriting the whole
// index (bytes written per change as a counter), and a listing of 500.
#include <benchmark/benchmark.h>

#include "dalrun.h"
#include "mmsdevtest.h"
#include "mmstore.h"

namespace {

// Each change goes through the store's asynchronous calls: a request is queued with an event
// structure, mmsdevtest::Pump runs the work, and the callback named in the structure hears the
// result. Creations use g_Created, whose callback keeps the new message's id in g_Last; updates
// and deletions use g_Done, whose result is dropped. Fill must succeed before a benchmark touches
// the store, and each run that gets past it ends by uninitialising the application.
V3_ESTATUS Ignore(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM, EVT_HANDLE) { return V3_ENoError; }
EVT_STRUCT g_Done{Ignore, nullptr, nullptr, 0};
MM_MESSAGE_ID g_Last;

V3_ESTATUS Remember(V3_EVENT_ID id, V3_EVENT_TYPE, MESSAGE_PARAM p, EVT_HANDLE) {
  if (id == V3_EBNX_FileOpDone) g_Last = p;
  return V3_ENoError;
}
EVT_STRUCT g_Created{Remember, nullptr, nullptr, 0};

// A header like a received message's: addresses, subject, server id.
MM_S_MESSAGE_HEADER* Header(u32 i) {
  // The zeroed allocation leaves every field not set below null or zero.
  auto* h = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
  h->memHdr.freeFunc = MM_FreeMessageHeader;
  h->type = EMtMms;
  h->location = EMlInbox;
  // The date varies with i but stays valid in any month, as the day never passes 28: i = 13 gives
  // 14 February 2023, 12:00:00.
  h->timestamp = {ETimestampAbsolute, static_cast<u16>(2020 + i % 5), static_cast<u8>(1 + i % 12),
                  static_cast<u8>(1 + i % 28), 12, 0, 0};
  MM_S_MMS_MSG_HDR& m = h->messageTypeHeader.mms;
  m.pFrom = GetUcs2String("+441234567890/TYPE=PLMN");
  m.pToList = GetUcs2String("+449876543210/TYPE=PLMN");
  m.pSubject = GetUcs2String("Holiday pictures from the coast");
  m.pServerMessageId = GetUcs2String("<20240501123456-0001@mmsc.example>");
  m.pContentType = GetUcs2String("application/vnd.wap.multipart.related");
  return h;
}

MM_MESSAGE_ID Create(u32 i) {
  // The id arrives only through Remember, so Pump has to run before g_Last is read.
  MM_CreateMessageEntryAsync(&g_Created, Header(i));
  mmsdevtest::Pump();
  return g_Last;
}

// On false the run is already marked as skipped, and the caller must return without calling
// Finish.
bool Fill(benchmark::State& state, u32 n) {
  mmsdevtest::Reset();
  mmsdevtest::Rec().keepLog = false;
  if (mmsdevtest::StartEngine() != V3_ENoError) {
    state.SkipWithError("engine start");
    return false;
  }
  for (u32 i = 0; i < n; ++i) Create(i);
  return true;
}

void Finish(benchmark::State& state, u64 bytes, u64 changes) {
  // A run without changes reports 0 instead of dividing by zero.
  state.counters["bytes_per_change"] = changes != 0 ? static_cast<double>(bytes) / changes : 0;
  DAL_ApplicationUnInitialise();
}

void BM_Create(benchmark::State& state) {
  const u32 n = static_cast<u32>(state.range(0));
  if (!Fill(state, n)) return;
  u64 bytes = 0, changes = 0;
  for (auto _ : state) {
    const u64 b0 = mmsdevtest::Rec().bytesWritten;
    const MM_MESSAGE_ID id = Create(n);
    // Read before the clean-up deletion below, so that only the creation's bytes count.
    bytes += mmsdevtest::Rec().bytesWritten - b0;
    ++changes;
    // Deleting the new message off the clock brings the store back to n messages, so every timed
    // creation meets the same index size.
    state.PauseTiming();
    MM_DeleteMessageAsync(&g_Done, id);
    mmsdevtest::Pump();
    state.ResumeTiming();
  }
  Finish(state, bytes, changes);
}
BENCHMARK(BM_Create)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_HeaderUpdate(benchmark::State& state) {
  const u32 n = static_cast<u32>(state.range(0));
  if (!Fill(state, n)) return;
  // An id inside the filled store: 27 for 50 messages, 252 for 500.
  const MM_MESSAGE_ID id = 2 + n / 2;
  u64 bytes = 0, changes = 0;
  MBool read = MFalse;
  for (auto _ : state) {
    const u64 b0 = mmsdevtest::Rec().bytesWritten;
    MM_BeginUpdateHeader(id);
    // The flag flips each time, so every commit carries a changed header; the first pass sets it
    // to read.
    MM_UtilSetRead(id, read = !read);
    MM_CommitUpdateHeaderAsync(&g_Done, id);
    mmsdevtest::Pump();
    bytes += mmsdevtest::Rec().bytesWritten - b0;
    ++changes;
  }
  Finish(state, bytes, changes);
}
BENCHMARK(BM_HeaderUpdate)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_Delete(benchmark::State& state) {
  const u32 n = static_cast<u32>(state.range(0));
  if (!Fill(state, n)) return;
  u64 bytes = 0, changes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const MM_MESSAGE_ID id = Create(n);
    state.ResumeTiming();
    // Taken after the untimed creation, whose bytes would otherwise be counted as the deletion's.
    const u64 b0 = mmsdevtest::Rec().bytesWritten;
    MM_DeleteMessageAsync(&g_Done, id);
    mmsdevtest::Pump();
    bytes += mmsdevtest::Rec().bytesWritten - b0;
    ++changes;
  }
  Finish(state, bytes, changes);
}
BENCHMARK(BM_Delete)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_List500(benchmark::State& state) {
  if (!Fill(state, 500)) return;
  for (auto _ : state) {
    MM_S_MESSAGE_HEADER_LIST* l = nullptr;
    MM_ListMessagesByParam(&l, 0xFFFFFFFF);
    benchmark::DoNotOptimize(l);
    // Freeing the list is part of the measured time.
    if (l != nullptr) l->memHdr.freeFunc(l);
  }
  DAL_ApplicationUnInitialise();
}
BENCHMARK(BM_List500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
