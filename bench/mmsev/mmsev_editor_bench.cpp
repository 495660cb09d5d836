// Message editor on a running engine (test device layer, store in memory):
// a typed character to its updated text and size estimate; a slide
// inserted in a 20-slide message; the save of a 3-slide message (text, a
// picture, a sound) to its V3_EBNX_FileOpDone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dalrun.h"
#include "evmgr.h"
#include "mmsdevtest.h"

namespace {

// Stores the event's parameter plus one, so 0 can mean that no answer has come yet. A stored
// message with id 0 gives 1, and id 5 gives 6. Readers subtract one again.
V3_ESTATUS Note(V3_EVENT_ID id, V3_EVENT_TYPE, MESSAGE_PARAM p, EVT_HANDLE h) {
  if (id == V3_EBNX_FileOpDone) h->userFlag = static_cast<int>(p) + 1;
  return V3_ENoError;
}

MESSAGE_PARAM Ptr(void* p) { return static_cast<MESSAGE_PARAM>(reinterpret_cast<uintptr_t>(p)); }

// Each insert event needs a block of its own from the engine's memory manager. It carries its own
// free function, and the callers here don't free it after sending.
MESSAGE_PARAM NewSlide() {
  auto* s = static_cast<EV_S_NEWSLIDE_INFO*>(MMS_MemMgr_Callocate(1, sizeof(EV_S_NEWSLIDE_INFO)));
  s->omh.freeFunc = MMS_MemMgr_Deallocate;
  s->slideDuration = 3000;
  return Ptr(s);
}

struct Engine {
  EVT_STRUCT parent{};
  std::filesystem::path dir;
  // The recorder is filled after the reset and before the engine starts. Media ids 1 and 2
  // registered here are the ones the save benchmark inserts.
  Engine() {
    mmsdevtest::Reset();
    auto& rec = mmsdevtest::Rec();
    rec.keepLog = false;
    dir = std::filesystem::temp_directory_path() / "mmsev_editor_bench";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "a.jpg", std::ios::binary) << std::string(20000, 'J');
    std::ofstream(dir / "c.amr", std::ios::binary) << std::string(3000, 'A');
    rec.mediaDir = dir.string();
    rec.media.push_back({1, EMtMimeJpeg, "a.jpg"});
    rec.media.push_back({2, EMtMimeAmr, "c.amr"});
    mmsdevtest::StartEngine();
    parent.handler = Note;
  }
  // The editor goes first and its queued work is pumped while the engine still runs. The error
  // code keeps a failed directory removal from throwing out of the destructor.
  ~Engine() {
    if (pEditor != nullptr) EV_Uninitialize();
    mmsdevtest::Pump();
    DAL_ApplicationUnInitialise();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // Handles the event, then pumps the work it queued. Timed loops that call EV_EventHandler
  // directly leave that pumping out of the measurement.
  void Send(V3_EVENT_ID id, MESSAGE_PARAM p = 0) {
    EV_EventHandler(id, 0, p, nullptr);
    mmsdevtest::Pump();
  }
  void Open(MM_MESSAGE_ID out = 0) {
    EV_CreateDocument(&parent, EMtMmsSmil, out);
    Send(V3_EBNX_Resume);
    Send(V3_EBNX_InsertNewSlide, NewSlide());
  }
};

void BM_TypedCharacter(benchmark::State& state) {
  Engine e;
  e.Open();
  int n = 0;
  for (auto _ : state) {
    // A fresh text every 1,000 characters keeps the slide's layout small.
    if (++n % 1000 == 0) {
      state.PauseTiming();
      e.Send(V3_EBNX_DeleteAll);
      state.ResumeTiming();
    }
    // Cycles through the alphabet: n = 1 types 'b', n = 26 types 'a'.
    EV_EventHandler(V3_EBNX_Character, 0, 'a' + n % 26, nullptr);
    benchmark::DoNotOptimize(pEditor->dwTotalMsgSize);
  }
}
BENCHMARK(BM_TypedCharacter);

void BM_InsertSlideIn20(benchmark::State& state) {
  Engine e;
  e.Open();
  // Open has already inserted one slide, so 19 more make 20.
  for (int k = 1; k < 20; ++k) {
    e.Send(V3_EBNX_InsertNewSlide, NewSlide());
    e.Send(V3_EBNX_Character, 'x');
  }
  // Ten steps on from the start put the insertion inside the message instead of at its end.
  e.Send(V3_EBNX_StartOfMessage);
  for (int k = 0; k < 10; ++k) e.Send(V3_EBNX_NextSlide);
  for (auto _ : state) {
    // Allocating the slide info is timed too. The untimed delete brings the message back to 20
    // slides, so iterations don't work on an ever longer one.
    EV_EventHandler(V3_EBNX_InsertNewSlide, 0, NewSlide(), nullptr);
    state.PauseTiming();
    e.Send(V3_EBNX_DeleteSlide);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InsertSlideIn20)->Unit(benchmark::kMicrosecond);

void BM_SaveThreeSlides(benchmark::State& state) {
  Engine e;
  auto* h = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
  h->memHdr.freeFunc = MM_FreeMessageHeader;
  h->type = EMtMmsSmil;
  h->location = EMlDraft;
  e.parent.userFlag = 0;
  MM_CreateMessageEntryAsync(&e.parent, h);
  mmsdevtest::Pump();
  // Valid only after the pump above, which lets Note receive the new entry's id.
  const MM_MESSAGE_ID out = static_cast<MM_MESSAGE_ID>(e.parent.userFlag - 1);
  e.Open(out);
  for (int k = 0; k < 3; ++k) {
    if (k != 0) e.Send(V3_EBNX_InsertNewSlide, NewSlide());
    for (char c : std::string("A line of text on the slide.")) e.Send(V3_EBNX_Character, c);
    e.Send(V3_EBNX_InsertObject, 1);
    e.Send(V3_EBNX_InsertObject, 2);
  }
  for (auto _ : state) {
    // Cleared for each save, or the previous save's answer would pass the check below.
    e.parent.userFlag = 0;
    e.Send(V3_EBNX_SaveMsg);
    if (e.parent.userFlag == 0) state.SkipWithError("not saved");
  }
}
BENCHMARK(BM_SaveThreeSlides)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
