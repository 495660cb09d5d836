// The name list scrolled by keys on the booted handset: a card of 250 ADN
// records, all used (GSM and 0x80 names), and 300 cards in the phone store.
// Each iteration is one DOWN key, timed on the host from the key's press to
// the handset at rest with the next row drawn on the panel; 550 keys go
// once round the merged list, back to its first entry. Counters: the
// median, 90th percentile and worst key; the same from the keyboard
// process's press indication (ind_); the median and worst processor time
// of a key (cpu_: the host's other programs left out); the least and the
// most virtual time from the press to the redraw (the key's scan and the
// frames between); the pixels a key sends to the panel.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "acc.h"
#include "benchboot.h"
#include "din0state.h"
#include "dirint.h"
#include "harness.h"
#include "hkbd.h"
#include "hostlcd.h"
#include "hostsim.h"
#include "look.h"
#include "sec.h"
#include "smbtest.h"
#include "smpb.h"

namespace {

using harness::Key;
constexpr u64 kSecond = 1'000'000'000ull;
constexpr int kSimEntries = 250;
constexpr int kCards = 300;

std::vector<t_OperationType> g_SmpbAnswers;
// When the keyboard process sent the timed key's press on (zero: not yet).
std::chrono::steady_clock::time_point g_KeyIndAt;
void Watch(t_MsgHeader* m) {
  if (rtk_IdentityProcess(m->s_Transmitter) == PROCESS_SMPB) g_SmpbAnswers.push_back(m->v_OperationType);
  if (m->v_OperationType == MOBI_HKBD_KEY_PRESSED_IND && g_KeyIndAt == std::chrono::steady_clock::time_point{})
    g_KeyIndAt = std::chrono::steady_clock::now();
}

// A profiler's control and acknowledgement FIFOs (perf record --control
// fifo:CTL,ACK -D -1, the paths in FW_PERF_CTL and FW_PERF_ACK): only the
// timed stretches of the keys are recorded.
int g_PerfCtl = -1, g_PerfAck = -1;
void OpenPerfControl() {
  const char* ctl = std::getenv("FW_PERF_CTL");
  const char* ack = std::getenv("FW_PERF_ACK");
  if (ctl == nullptr || ack == nullptr) return;
  g_PerfCtl = open(ctl, O_WRONLY);
  g_PerfAck = open(ack, O_RDONLY);
  if (g_PerfCtl < 0 || g_PerfAck < 0) std::fprintf(stderr, "profiler FIFOs not opened\n");
}
void PerfControl(const char* pp_Command) {
  if (g_PerfCtl < 0 || g_PerfAck < 0) return;
  char a[8];
  if (write(g_PerfCtl, pp_Command, std::strlen(pp_Command)) > 0) (void)!read(g_PerfAck, a, sizeof a);
}

// The processor time this thread has used: a key's share of it leaves out
// the time the machine gave to other programs.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Distinct capitalised names of 3 to vp_Max letters.
std::vector<std::string> Names(size_t vp_Count, size_t vp_Max, std::mt19937& rng, std::vector<std::string>& seen) {
  std::vector<std::string> v;
  while (v.size() < vp_Count) {
    std::string n(1, static_cast<char>('A' + rng() % 26));
    const size_t len = 3 + rng() % (vp_Max - 2);
    while (n.size() < len) n += static_cast<char>('a' + rng() % 26);
    if (std::find(seen.begin(), seen.end(), n) != seen.end()) continue;
    seen.push_back(n);
    v.push_back(n);
  }
  return v;
}

// The default card with every ADN record used; every third name in the
// 0x80 form.
hostsim::SimProfile Profile(const std::vector<std::string>& rp_Names) {
  std::string text(hostsim::DefaultProfileText());
  const size_t a = text.find("ef 7F10/6F3A");
  const size_t b = text.find("ef 7F10/6F3B");
  std::string adn = "ef 7F10/6F3A linear 250x30 read=CHV1 update=CHV1\n";
  for (size_t i = 0; i < rp_Names.size(); ++i) {
    const std::string& n = rp_Names[i];
    std::string alpha = i % 3 == 2 ? "80" : "";
    char h[8];
    for (char c : n) {
      std::snprintf(h, sizeof h, i % 3 == 2 ? "00%02X" : "%02X", static_cast<unsigned>(c));
      alpha += h;
    }
    alpha.resize(32, 'F');
    char line[160];
    // 06 500 00 rrr in BCD, low digit first
    const int r = static_cast<int>(i) + 1;
    std::snprintf(line, sizeof line, "record %d %s 06 81 60 05 00 %d%d %d%d FF FF\n", r, alpha.c_str(), r / 100 % 10,
                  0, r % 10, r / 10 % 10);
    adn += line;
  }
  text.replace(a, b - a, adn);
  hostsim::SimProfile p;
  hostsim::ProfileError err;
  if (!hostsim::ParseProfile(text, p, err)) std::fprintf(stderr, "profile line %d: %s\n", err.line, err.text.c_str());
  return p;
}

struct Rig {
  std::unique_ptr<hostsim::SimCard> card;
  std::unique_ptr<harness::Handset> h;

  bool Boot(const std::vector<std::string>& rp_Sim) {
    card = std::make_unique<hostsim::SimCard>(Profile(rp_Sim));
    return benchboot::BootToOperational(card.get(), Watch, &h);
  }
  bool SaveCard(const std::string& n) {
    static t_smb_MapiSaveReq s_Req;
    s_Req = t_smb_MapiSaveReq{};
    s_Req.v_ListType = SMPB_LT_PHONEBOOK;
    s_Req.v_ResearchType = 2;
    s_Req.s_Record = smbtest::Card(std::u16string(n.begin(), n.end()), "0612345678");
    g_SmpbAnswers.clear();
    h->Inject([] {
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_IRMC), rtk_MakeIdentity(0, PROCESS_SMPB), MAPI_SMPB_SAVE_REQ, s_Req);
    });
    auto answered = [] {
      for (t_OperationType op : g_SmpbAnswers)
        if (op == MAPI_SMPB_SAVE_CNF || op == MAPI_SMPB_SAVE_ERR) return op;
      return t_OperationType{0};
    };
    return h->RunUntil([&] { return answered() != 0; }, 60 * kSecond) && answered() == MAPI_SMPB_SAVE_CNF;
  }
  bool Await(u16 vp_State) {
    return h->RunUntil([vp_State] { return gs_look.s_me.v_State == vp_State; }, 60 * kSecond);
  }
  bool Press(Key k) {
    h->Inject([] { v_din_LcdState = 1; });  // a key in the dark only lights the screen
    return h->PressKey(k);
  }
  // Main grid, up to the phonebook, its menu, "Find name": the list (tried
  // again while the supervisor still reads the card).
  bool OpenList() {
    for (int i = 0; i < 30; ++i) {
      if (!Press(Key::kLsk) || !Await(MCC_NAVIG_S) || !Press(Key::kUp) || !Await(MCC_NAVIG_S) ||
          !Press(Key::kLsk) || !Await(MCC_NAVIG_S) || !Press(Key::kLsk))
        return false;
      if (!h->RunUntil([] { return gs_look.s_me.v_State == MCC_EDIT_S || gs_look.s_me.v_State == MCC_REPORT_S; },
                       60 * kSecond))
        return false;
      if (gs_look.s_me.v_State == MCC_EDIT_S) return true;
      h->RunFor(5 * kSecond);
      if (!Press(Key::kEnd)) return false;
      h->RunFor(2 * kSecond);
    }
    return false;
  }
};

// The list's current row: its store and its name.
std::string Shown() {
  const u8 L = gv_NbTotalDspIndex < 4 ? gv_NbTotalDspIndex : 0;
  const bool s = (ga_SimPhoneId[L] & 0x0F) == 0;
  return (s ? "S:" : "P:") + std::string(s ? ga_DirSIMName[L] : ga_DirFLASHName[L]);
}

void BM_DownKeyToPhonebookScreen(benchmark::State& state) {
  std::mt19937 rng(7);
  std::vector<std::string> seen;
  const std::vector<std::string> sim = Names(kSimEntries, 7, rng, seen);  // 7: the 0x80 form's room
  const std::vector<std::string> cards = Names(kCards, 16, rng, seen);
  Rig r;
  if (!r.Boot(sim)) {
    state.SkipWithError("the handset did not start");
    return;
  }
  for (const std::string& n : cards)
    if (!r.SaveCard(n)) {
      state.SkipWithError("a card was not saved");
      return;
    }
  if (!r.OpenList()) {
    state.SkipWithError("the list did not open");
    return;
  }
  if (gv_NbFullRecords != kSimEntries || SMPBTotalRecord != kCards) {
    state.SkipWithError("the stores do not hold every entry");
    return;
  }
  const std::string first = Shown();
  std::vector<double> keys, from_ind, cpu;
  keys.reserve(kSimEntries + kCards);
  from_ind.reserve(kSimEntries + kCards);
  cpu.reserve(kSimEntries + kCards);
  u64 worst_virtual = 0, least_virtual = ~u64{0}, pixels_total = 0;
  OpenPerfControl();
  for (auto _ : state) {
    r.h->Inject([] { v_din_LcdState = 1; });
    const u32 pixels = hostlcd_GetState().v_PixelWrites;
    const std::string before = Shown();
    const u64 v0 = r.h->Now();
    PerfControl("enable\n");
    r.h->KeyAt(v0, Key::kDown);
    g_KeyIndAt = {};
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = ThreadCpuSeconds();
    const bool drawn = r.h->RunUntil(
        [&] {
          return gs_look.s_me.v_State == MCC_EDIT_S && hostlcd_GetState().v_PixelWrites != pixels && Shown() != before;
        },
        kSecond);
    const auto t1 = std::chrono::steady_clock::now();
    const double c1 = ThreadCpuSeconds();
    PerfControl("disable\n");
    const double s = std::chrono::duration<double>(t1 - t0).count();
    if (!drawn || g_KeyIndAt == std::chrono::steady_clock::time_point{}) {
      state.SkipWithError("a key did not redraw the list");
      break;
    }
    state.SetIterationTime(s);
    keys.push_back(s);
    cpu.push_back(c1 - c0);
    from_ind.push_back(std::chrono::duration<double>(t1 - g_KeyIndAt).count());
    worst_virtual = std::max(worst_virtual, r.h->Now() - v0);
    least_virtual = std::min(least_virtual, r.h->Now() - v0);
    pixels_total += hostlcd_GetState().v_PixelWrites - pixels;
    r.h->RunFor(harness::kKeyPressNs + kSecond / 5);  // the release, at rest
  }
  if (!keys.empty() && Shown() != first) state.SkipWithError("the scroll did not come round to the first entry");
  if (!keys.empty()) {
    std::vector<double> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    state.counters["median_us"] = sorted[sorted.size() / 2] * 1e6;
    state.counters["p90_us"] = sorted[sorted.size() * 9 / 10] * 1e6;
    state.counters["worst_us"] = sorted.back() * 1e6;
    state.counters["cpu_median_us"] = Median(cpu) * 1e6;
    state.counters["cpu_worst_us"] = *std::max_element(cpu.begin(), cpu.end()) * 1e6;
    state.counters["ind_median_us"] = Median(from_ind) * 1e6;
    state.counters["ind_worst_us"] = *std::max_element(from_ind.begin(), from_ind.end()) * 1e6;
    state.counters["virtual_least_us"] = static_cast<double>(least_virtual) / 1e3;
    state.counters["virtual_worst_us"] = static_cast<double>(worst_virtual) / 1e3;
    state.counters["keys"] = static_cast<double>(keys.size());
    state.counters["pixels"] = static_cast<double>(pixels_total) / static_cast<double>(keys.size());
  }
  r.h->Inject([] { p_RtkProcessTracePoint2 = nullptr; });
  r.h.reset();
  hostsim_InsertCard(nullptr);
}
BENCHMARK(BM_DownKeyToPhonebookScreen)
    ->Iterations(kSimEntries + kCards)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
