// A received message played in the viewer on a running engine (test device
// layer recording the drawing calls, store in memory): one playback timer's
// expiry (the next frame of an animated picture beside 2,000 characters of
// text) to its redrawn screen; a page down and back up over 2,000
// characters of text and a 320 x 240 JPEG, each to its redrawn screen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "dalrun.h"
#include "evmgr.h"
#include "mmsdevtest.h"
#include "pictools.h"
#include "smiltest.h"

namespace {

// Keeps only the first completion, as parameter plus one: id 4 is held as 5. Later completions,
// such as that of the stored body, leave the value alone because the flag is no longer 0.
V3_ESTATUS Note(V3_EVENT_ID id, V3_EVENT_TYPE, MESSAGE_PARAM p, EVT_HANDLE h) {
  if (id == V3_EBNX_FileOpDone && h->userFlag == 0) h->userFlag = static_cast<int>(p) + 1;
  return V3_ENoError;
}

// The sentence has 71 characters, so the loop stops after 29 copies at 2,059, and the cut brings
// the text to exactly 2,000.
std::string Text2000() {
  std::string s;
  while (s.size() < 2000) s += "Meet at the usual place at ten, then call or write to ann@example.com. ";
  return s.substr(0, 2000);
}

// Copies by range, not as a C string, so zero bytes inside the encoded pictures survive.
std::string Bytes(const std::vector<u8>& v) { return std::string(v.begin(), v.end()); }

struct Viewer {
  EVT_STRUCT parent{};
  // Takes a message from nothing to playing: an inbox entry is created, its body is stored under
  // the new id, and the viewer is opened on it. Each step is pumped before the next, since the
  // next depends on its result. The codec allocators are set before any picture can be decoded.
  explicit Viewer(const std::vector<smiltest::Obj>& objs) {
    mmsdevtest::Reset();
    mmsdevtest::Rec().keepLog = false;
    mmsdevtest::StartEngine();
    g_fpCodecAllocate = MMS_MemMgr_Allocate;
    g_fpCodecDeallocate = MMS_MemMgr_Deallocate;
    parent.handler = Note;
    auto* h = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
    h->memHdr.freeFunc = MM_FreeMessageHeader;
    h->type = EMtMmsSmil;
    h->location = EMlInbox;
    MM_CreateMessageEntryAsync(&parent, h);
    mmsdevtest::Pump();
    // Undoes the plus one of Note. The pump above must have delivered the completion first.
    const MM_MESSAGE_ID id = static_cast<MM_MESSAGE_ID>(parent.userFlag - 1);
    const smiltest::Bytes body = smiltest::Body(objs);
    auto* d = static_cast<MSafeData*>(MMS_MemMgr_Callocate(1, sizeof(MSafeData)));
    d->size = static_cast<MDword>(body.size());
    // The data is a second block beside its descriptor, both from the engine's memory manager.
    // Neither is freed here after being passed to the store.
    d->pData = static_cast<MByte*>(MMS_MemMgr_Allocate(d->size));
    std::copy(body.begin(), body.end(), d->pData);
    MM_StoreMessageBodyAsync(id, d, &parent);
    mmsdevtest::Pump();
    EV_PlayMessage(&parent, id);
    mmsdevtest::Pump();
    Send(V3_EBNX_Resume);
    Send(V3_EBNX_PlayMode, EPlayModeRun);
  }
  // The viewer is closed and its remaining work pumped before the layer under it is shut down.
  ~Viewer() {
    if (pEditor != nullptr) EV_Uninitialize();
    mmsdevtest::Pump();
    DAL_ApplicationUnInitialise();
  }
  static void Send(V3_EVENT_ID id, MESSAGE_PARAM p = 0) {
    EV_EventHandler(id, 0, p, nullptr);
    mmsdevtest::Pump();
  }
  // The recorded drawing calls, emptied now and then.
  static void Forget() {
    // Empties only the lists, which would otherwise grow with every redraw. The counters
    // screenUpdates and imageRenders are left alone, so the loops can go on comparing them.
    auto& r = mmsdevtest::Rec();
    r.texts.clear(), r.clears.clear(), r.drawn.clear(), r.titles.clear(), r.scrolls.clear();
    r.highlights.clear(), r.regionUpdates.clear(), r.firedTimers.clear();
  }
};

void BM_PlayTimerToScreen(benchmark::State& state) {
  const pictools::Image a = pictools::Pattern(64, 48, 1), b = pictools::Pattern(64, 48, 2);
  // The slide lasts 100,000 seconds, nearly 28 hours, so redraws come from the picture's frame
  // timer and not from a change of slide.
  Viewer v({{"application/smil", "s.smil",
             "<smil><body><par dur=\"100000000ms\"><img src=\"a.gif\"/>"
             "<text src=\"t.txt\"/></par></body></smil>"},
            {"image/gif", "a.gif", Bytes(pictools::EncodeGif({a, b}, 20))},
            {"text/plain", "t.txt", Text2000()}});
  auto& rec = mmsdevtest::Rec();
  // Without a running frame timer, moving the clock would measure nothing. After SkipWithError the
  // loop below doesn't run.
  if (pEditor == nullptr || pEditor->timer.frameDuration.timerId == 0) state.SkipWithError("no frame timer");
  int n = 0;
  for (auto _ : state) {
    const int updates = rec.screenUpdates;
    // The clock is moved by hand, so no real waiting enters the time. The pump then runs the
    // expired timer through to the redraw that the counter check confirms.
    mmsdevtest::AdvanceClock(200);
    mmsdevtest::Pump();
    if (rec.screenUpdates == updates) state.SkipWithError("screen not redrawn");
    // Every 256th iteration the recorded calls are dropped with the timer stopped, which bounds
    // memory without adding to the result.
    if (++n % 256 == 0) {
      state.PauseTiming();
      Viewer::Forget();
      state.ResumeTiming();
    }
  }
  state.counters["renders"] = rec.imageRenders;
}
BENCHMARK(BM_PlayTimerToScreen)->Unit(benchmark::kMicrosecond);

// Two moves an iteration.
void BM_PageDownUpToScreen(benchmark::State& state) {
  Viewer v({{"application/smil", "s.smil",
             "<smil><body><par dur=\"100000000ms\"><text src=\"t.txt\"/><img src=\"p.jpg\"/></par></body></smil>"},
            {"text/plain", "t.txt", Text2000()},
            {"image/jpeg", "p.jpg", Bytes(pictools::EncodeJpeg(pictools::Pattern(320, 240, 7), false))}});
  auto& rec = mmsdevtest::Rec();
  int n = 0;
  for (auto _ : state) {
    // Read once for both moves: from 10, the counter must reach at least 12, one redraw for each
    // key.
    const int updates = rec.screenUpdates;
    Viewer::Send(V3_EBNX_PageDown);
    Viewer::Send(V3_EBNX_PageUp);
    if (rec.screenUpdates < updates + 2) state.SkipWithError("screen not redrawn");
    if (++n % 256 == 0) {
      state.PauseTiming();
      Viewer::Forget();
      state.ResumeTiming();
    }
  }
  // The editor may be missing if the message did not open, so the line count falls back to 0.
  state.counters["lines"] = pEditor != nullptr ? pEditor->displayInfo.lines.totalNumOfLines : 0;
}
BENCHMARK(BM_PageDownUpToScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
