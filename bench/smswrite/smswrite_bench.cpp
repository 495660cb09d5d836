// A multi-tap key in the messaging editor on the booted handset, from the
// key's press to the last pixel its work sends to the panel: the editor
// opened by keys (Messages, Short messages, Create) with the messaging
// engine itself. BM_SmsMultiTapNewLetter: key 2 with the letter closed by
// the time-out before the next (the text grows a letter a key);
// BM_SmsMultiTapSameLetter: key 2 within the time-out (the open letter
// replaced: a, b, c, 2, a ...). Counters: the median, 90th percentile and
// worst key, the median processor time of a key (cpu_), the pixels a key
// sends. The panel is checked to change with every key.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "benchboot.h"
#include "bnxems.h"
#include "din0state.h"
#include "harness.h"
#include "hostlcd.h"
#include "hostsim.h"
#include "look.h"
#include "sms.h"
#include "smssend.h"

namespace {

using harness::Key;
using Clock = std::chrono::steady_clock;
constexpr u64 kSecond = 1'000'000'000ull;
constexpr int kKeys = 150;

// What the program does: the SMS module's start starts the engine.
[[maybe_unused]] const bool k_EngineSet = (gp_sms_EngineStart = Bnx_EngineStart, true);

void Watch(t_MsgHeader*) {}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double At(std::vector<double> v, size_t vp_Num, size_t vp_Den) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * vp_Num / vp_Den)];
}

struct Rig {
  std::unique_ptr<hostsim::SimCard> card;
  std::unique_ptr<harness::Handset> h;
  bool Press(Key k) {
    h->Inject([] { v_din_LcdState = 1; });
    if (!h->PressKey(k)) return false;
    h->RunFor(kSecond / 5);
    return true;
  }
  bool OpenEditor() {
    for (Key k : {Key::kLsk, Key::k5, Key::kSend, Key::kSend})
      if (!Press(k)) return false;
    return h->RunUntil([] { return gs_look.s_me.v_State == MCC_EDIT_S && gs_Editor.v_Editor == 55; }, 5 * kSecond);
  }
};

void MultiTap(benchmark::State& state, bool vp_Close) {
  Rig r;
  r.card = std::make_unique<hostsim::SimCard>(hostsim::DefaultProfile());
  if (!benchboot::BootToOperational(r.card.get(), Watch, &r.h) ||
      !r.h->RunUntil([] { return gv_SmsServiceReadInitEnd; }, 60 * kSecond)) {
    state.SkipWithError("the handset did not start");
    return;
  }
  if (!r.OpenEditor()) {
    state.SkipWithError("the messaging editor did not open");
    return;
  }
  std::vector<double> last, cpu;
  u64 pixels_total = 0;
  std::vector<u16> before = hostlcd_Frame();
  for (auto _ : state) {
    r.h->Inject([] { v_din_LcdState = 1; });
    const u32 p0 = hostlcd_GetState().v_PixelWrites;
    u32 seen = p0;
    Clock::time_point t_last{};
    r.h->KeyAt(r.h->Now(), Key::k2);
    const auto t0 = Clock::now();
    const double c0 = ThreadCpuSeconds();
    double c_last = c0;
    r.h->RunUntil(
        [&] {
          const u32 p = hostlcd_GetState().v_PixelWrites;
          if (p != seen) {
            seen = p;
            t_last = Clock::now();
            c_last = ThreadCpuSeconds();
          }
          return false;
        },
        harness::kKeyPressNs + kSecond / 5);
    const std::vector<u16> after = hostlcd_Frame();
    if (t_last == Clock::time_point{} || after == before) {
      state.SkipWithError("a key did not redraw the editor");
      break;
    }
    const double s = std::chrono::duration<double>(t_last - t0).count();
    state.SetIterationTime(s);
    last.push_back(s);
    cpu.push_back(c_last - c0);
    pixels_total += seen - p0;
    // The time-out closes the letter (its redraw is not the key's).
    if (vp_Close) r.h->RunFor(kSecond);
    before = hostlcd_Frame();
  }
  if (!last.empty()) {
    state.counters["median_us"] = At(last, 1, 2) * 1e6;
    state.counters["p90_us"] = At(last, 9, 10) * 1e6;
    state.counters["worst_us"] = At(last, 1, 1) * 1e6;
    state.counters["cpu_median_us"] = At(cpu, 1, 2) * 1e6;
    state.counters["pixels"] = static_cast<double>(pixels_total) / static_cast<double>(last.size());
  }
  r.h->Inject([] {
    Bnx_EngineStop();
    p_RtkProcessTracePoint2 = nullptr;
  });
  r.h->RunFor(kSecond / 10);
  r.h.reset();
  hostsim_InsertCard(nullptr);
}

void BM_SmsMultiTapNewLetter(benchmark::State& state) { MultiTap(state, true); }
BENCHMARK(BM_SmsMultiTapNewLetter)->Iterations(kKeys)->UseManualTime()->Unit(benchmark::kMicrosecond);
void BM_SmsMultiTapSameLetter(benchmark::State& state) { MultiTap(state, false); }
BENCHMARK(BM_SmsMultiTapSameLetter)->Iterations(kKeys)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
