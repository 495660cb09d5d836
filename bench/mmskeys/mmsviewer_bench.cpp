// A key in the MMS viewer on the booted handset, from the key's press to
// the redrawn panel: a retrieved inbox message of two text slides, stored
// as a retrieval stores it, opened by keys and played by the real
// controller, engine and store. Each iteration is one RIGHT or LEFT key
// (next, then previous slide: the engine draws the other slide, its title
// and arrows), timed on the host from the press to the last pixel the
// key's work sends to the panel; each slide's panel is checked after
// every key. Counters: the median, 90th percentile and
// worst key; the first pixel (first_); the median processor time of a key
// (cpu_: the host's other programs left out); the most virtual time from
// the press to the last pixel; the pixels a key sends.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "benchboot.h"
#include "din0state.h"
#include "harness.h"
#include "hostlcd.h"
#include "hostsim.h"
#include "lk6ctx.h"
#include "look.h"
#include "mms.h"
#include "mmsctr.h"
#include "mmsdal.h"
#include "mmsglobals.h"
#include "mmsiconlist.h"
#include "mmstask.h"
#include "mmstore.h"

namespace {

using harness::Key;
using Clock = std::chrono::steady_clock;
constexpr u64 kSecond = 1'000'000'000ull;
constexpr int kKeys = 200;

void Watch(t_MsgHeader*) {}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Run in the MMS task: the store's answers to the entry and its parts.
std::vector<std::pair<V3_EVENT_ID, MESSAGE_PARAM>> g_Stored;
V3_ESTATUS StoreDone(V3_EVENT_ID vp_Id, V3_EVENT_TYPE, MESSAGE_PARAM vp_Param, EVT_HANDLE) {
  g_Stored.emplace_back(vp_Id, vp_Param);
  return V3_ENoError;
}
EVT_STRUCT g_StoreEvt{StoreDone, nullptr, nullptr, 0};
MM_MESSAGE_ID g_Id = 0xFFFFFFFF;

// A multipart/mixed of two text/plain parts: a slide each.
std::string Body() {
  const char* texts[] = {"Greetings from the cell, the first slide of two",
                         "And the second slide, with a few more words on it"};
  std::string b("\x84\xa3\x02", 3);
  for (const char* t : texts) {
    const std::string s(t);
    b += '\x01';
    b += static_cast<char>(s.size());
    b += '\x83';
    b += s;
  }
  return b;
}
void CreateEntry(void*) {
  g_Stored.clear();
  auto* h = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
  h->memHdr.freeFunc = MM_FreeMessageHeader;
  h->type = EMtMms;
  h->location = EMlInbox;
  h->timestamp = MM_S_TIME_STAMP{ETimestampAbsolute, 2026, 12, 19, 10, 30, 0};
  MM_S_MMS_MSG_HDR& m = h->messageTypeHeader.mms;
  m.pFrom = GetUcs2String("+1001/TYPE=PLMN");
  m.pSubject = GetUcs2String("Postcard");
  m.pContentType = GetUcs2String("application/vnd.wap.multipart.mixed");
  m.size = 1500;
  m.retrievalType = static_cast<Q7_E_MMS_RETRIEVAL_CONDITION>(1);  // immediate, its answer sent
  if (MM_CreateMessageEntryAsync(&g_StoreEvt, h) != V3_ENoError) g_Stored.emplace_back(V3_EBNX_OpError, 0);
}
// The body, then the last, empty part that marks the message complete.
void StorePart(void* pp_Last) {
  g_Stored.clear();
  const std::string b = pp_Last != nullptr ? std::string() : Body();
  MM_S_MESSAGE_PART* part = MM_CreateMessagePart(
      EMtMms, g_Id, b.empty() ? nullptr : reinterpret_cast<const MByte*>(b.data()), static_cast<u32>(b.size()));
  if (part == nullptr || MM_StoreMessagePartAsync(&g_StoreEvt, part) != V3_ENoError)
    g_Stored.emplace_back(V3_EBNX_OpError, 0);
}

struct Rig {
  std::unique_ptr<hostsim::SimCard> card;
  std::unique_ptr<harness::Handset> h;

  bool Stored() {
    return h->RunUntil([] { return !g_Stored.empty(); }, 10 * kSecond) && g_Stored[0].first == V3_EBNX_FileOpDone;
  }
  bool StoreMessage() {
    mmstask::InMmsTask(*h, mmstask::MakeDirectories, nullptr);
    mmstask::InMmsTask(*h, CreateEntry, nullptr);
    if (!Stored()) return false;
    g_Id = g_Stored[0].second;
    static int s_Last = 1;
    for (void* last : {static_cast<void*>(nullptr), static_cast<void*>(&s_Last)}) {
      mmstask::InMmsTask(*h, StorePart, last);
      if (!Stored()) return false;
    }
    return true;
  }
  bool Press(Key k) {
    h->Inject([] { v_din_LcdState = 1; });  // a key in the dark only lights the screen
    if (!h->PressKey(k)) return false;
    h->RunFor(kSecond / 5);
    return true;
  }
  static std::string Title() {
    const auto* t = static_cast<const char*>(lk6_GetRestoreData(RESTORE_TITLE, 255));
    return t != nullptr ? t : "";
  }
  bool AwaitTitle(const char* pp_Title) {
    return h->RunUntil([pp_Title] { return Title() == pp_Title; }, 5 * kSecond);
  }
  // Menu, Messages, its MMS main menu, the inbox, the message played.
  bool OpenViewer() {
    if (!Press(Key::kLsk) || !Press(Key::k5) ||
        !h->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S; }, 5 * kSecond))
      return false;
    if (!Press(Key::kDown) || !Press(Key::kSend) || !AwaitTitle("MMS Main menu")) return false;
    if (!Press(Key::kDown) || !Press(Key::kLsk) || !AwaitTitle("Inbox [1/1]")) return false;
    if (!Press(Key::kLsk)) return false;
    if (!h->RunUntil([] { return (gv_MmsMsgStatus & 0x2) != 0 && gv_TotalSlide == 2; }, 10 * kSecond)) return false;
    h->RunFor(kSecond);
    return gv_NumSlide == 1;
  }
};

double At(std::vector<double> v, size_t vp_Num, size_t vp_Den) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * vp_Num / vp_Den)];
}

void BM_MmsViewerSlideKey(benchmark::State& state) {
  Rig r;
  r.card = std::make_unique<hostsim::SimCard>(hostsim::DefaultProfile());
  if (!benchboot::BootToOperational(r.card.get(), Watch, &r.h)) {
    state.SkipWithError("the handset did not start");
    return;
  }
  if (!r.StoreMessage()) {
    state.SkipWithError("the message was not stored");
    return;
  }
  if (!r.OpenViewer()) {
    state.SkipWithError("the viewer did not play the message");
    return;
  }
  // Each slide's panel, checked after every key: the two differ and a
  // slide drawn again is drawn the same.
  std::vector<u16> frames[3];
  frames[1] = hostlcd_Frame();
  std::vector<double> last, first, cpu;
  u64 worst_virtual = 0, pixels_total = 0;
  bool next = true;
  for (auto _ : state) {
    r.h->Inject([] { v_din_LcdState = 1; });
    const u16 target = next ? 2 : 1;
    const u32 p0 = hostlcd_GetState().v_PixelWrites;
    u32 seen = p0;
    Clock::time_point t_first{}, t_last{};
    u64 v_last = 0;
    const u64 v0 = r.h->Now();
    r.h->KeyAt(v0, next ? Key::kRight : Key::kLeft);
    const auto t0 = Clock::now();
    const double c0 = ThreadCpuSeconds();
    double c_last = c0;
    // The key's press, its release and the engine's drawing: every change
    // of the panel's pixel count is noted, the last one ends the key.
    r.h->RunUntil(
        [&] {
          const u32 p = hostlcd_GetState().v_PixelWrites;
          if (p != seen) {
            seen = p;
            t_last = Clock::now();
            c_last = ThreadCpuSeconds();
            v_last = r.h->Now();
            if (t_first == Clock::time_point{}) t_first = t_last;
          }
          return false;
        },
        harness::kKeyPressNs + kSecond / 5);
    if (gv_NumSlide != target || t_first == Clock::time_point{}) {
      state.SkipWithError("a key did not redraw the slide");
      break;
    }
    const std::vector<u16> f = hostlcd_Frame();
    if (frames[target].empty()) frames[target] = f;
    if (f != frames[target] || frames[1] == frames[2]) {
      state.SkipWithError("a slide was not drawn as before, or both slides look the same");
      break;
    }
    const double s = std::chrono::duration<double>(t_last - t0).count();
    state.SetIterationTime(s);
    last.push_back(s);
    first.push_back(std::chrono::duration<double>(t_first - t0).count());
    cpu.push_back(c_last - c0);
    worst_virtual = std::max(worst_virtual, v_last - v0);
    pixels_total += seen - p0;
    next = !next;
  }
  if (!last.empty()) {
    state.counters["median_us"] = At(last, 1, 2) * 1e6;
    state.counters["p90_us"] = At(last, 9, 10) * 1e6;
    state.counters["worst_us"] = At(last, 1, 1) * 1e6;
    state.counters["first_median_us"] = At(first, 1, 2) * 1e6;
    state.counters["cpu_median_us"] = At(cpu, 1, 2) * 1e6;
    state.counters["virtual_worst_us"] = static_cast<double>(worst_virtual) / 1e3;
    state.counters["pixels"] = static_cast<double>(pixels_total) / static_cast<double>(last.size());
  }
  r.h->Inject([] { p_RtkProcessTracePoint2 = nullptr; });
  r.h.reset();
  hostsim_InsertCard(nullptr);
}
BENCHMARK(BM_MmsViewerSlideKey)->Iterations(kKeys)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
