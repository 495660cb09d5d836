// Keys on the booted handset, host time: a key on the dark display, which
// the keyboard swallows, to the panel out of standby with its main light
// on; beside it a key on the lit main grid to its redrawn panel.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "din0state.h"
#include "harness.h"
#include "hostlcd.h"
#include "hostsim.h"

namespace {

using harness::Key;
constexpr u64 kSecond = 1'000'000'000ull;
constexpr int kKeys = 40;

struct Booted {
  std::unique_ptr<hostsim::SimCard> card = std::make_unique<hostsim::SimCard>(hostsim::DefaultProfile());
  std::unique_ptr<harness::Handset> h;
  bool Boot() {
    harness::Options o;
    o.sim_card = card.get();
    h = std::make_unique<harness::Handset>(o);
    if (!h->PowerOn()) return false;
    h->RunFor(30 * kSecond);
    return true;
  }
};

// The panel lit again: out of standby, the main light on.
bool Lit() { return !hostlcd_GetState().v_Standby && v_din_LcdlightOn == 1; }

void BM_SwallowedKeyToLitPanel(benchmark::State& state) {
  Booted b;
  if (!b.Boot()) {
    state.SkipWithError("the handset did not start");
    return;
  }
  for (auto _ : state) {
    if (!b.h->RunUntil([&b] { return b.h->PanelDark(); }, 120 * kSecond)) {
      state.SkipWithError("the panel stayed lit");
      break;
    }
    b.h->KeyAt(b.h->Now(), Key::kRight);
    const auto t0 = std::chrono::steady_clock::now();
    const bool lit = b.h->RunUntil(Lit, kSecond);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!lit) {
      state.SkipWithError("the key did not light the panel");
      break;
    }
    state.SetIterationTime(s);
    b.h->RunFor(kSecond);
  }
}

void BM_KeyToRedrawnGrid(benchmark::State& state) {
  Booted b;
  if (!b.Boot() || !b.h->PressAsPerson(Key::kLsk)) {
    state.SkipWithError("the handset did not start");
    return;
  }
  b.h->RunFor(kSecond);
  for (auto _ : state) {
    const u32 changes = hostlcd_ChangeCount();
    b.h->KeyAt(b.h->Now(), Key::kRight);
    const auto t0 = std::chrono::steady_clock::now();
    const bool drawn = b.h->RunUntil([changes] { return hostlcd_ChangeCount() != changes; }, kSecond);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!drawn) {
      state.SkipWithError("the key did not redraw the grid");
      break;
    }
    state.SetIterationTime(s);
    b.h->RunFor(kSecond / 2);
  }
}

BENCHMARK(BM_SwallowedKeyToLitPanel)->Iterations(kKeys)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyToRedrawnGrid)->Iterations(kKeys)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
