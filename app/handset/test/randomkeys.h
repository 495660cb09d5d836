// Random keys into the whole handset on the default cell: bytes decoded
// into a key script (any key, any gap, plain, short, long and power-key
// presses, chords where a press outlasts the gap to the next, folder
// flips), played as the keypad gives them, then judged: no blocking report,
// no watchdog reset, no stop the keys did not ask for, and keys that still
// work (after a dark minute: a waking key, END, and the left soft key opens
// the main menu, through "Unlock" then star when the keypad is locked).
//
//   randomkeys::Booted h;                       // registered on the cell
//   const auto script = randomkeys::Decode(data, size, 0);
//   EXPECT_EQ(randomkeys::Play(*h, script), "");
//   EXPECT_EQ(randomkeys::KeysStillWork(*h), "");
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "handsetgd.h"
#include "harness.h"
#include "hostsim.h"

bool lk_IsKeypadLocked();

namespace randomkeys {

constexpr u64 kMs = 1'000'000ull;
constexpr u64 kS = 1'000 * kMs;

struct Event {
  u64 at_ns;
  bool folder;  // a folder flip (closed says which way), else a key
  bool closed;
  harness::Key key;
  u64 hold_ns;
};

// Two bytes an event. The first: the key (0 to 27 in harness::Key's order),
// 28 the folder closed, 29 opened (modulo 30). The second: bits 6-7 the
// press (0 plain 100 ms, 1 long 1 s, 2 short 30 ms, 3 held 3 s: the power
// key's time), bits 0-5 the gap to the next event (0-15: 20 to 320 ms,
// 16-47: 0.5 to 16 s, 48-63: 30 s to 8 min).
inline u64 Gap(u8 vp_Timing) {
  const u8 g = vp_Timing & 0x3F;
  return g < 16 ? 20 * kMs * (g + 1) : g < 48 ? kS / 2 * (g - 15) : 30 * kS * (g - 47);
}
inline std::vector<Event> Decode(const u8* data, size_t size, u64 start_ns) {
  std::vector<Event> v;
  u64 at = start_ns;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const u8 k = data[i] % 30, b = data[i + 1];
    static constexpr u64 ka_Hold[4] = {100 * kMs, 1 * kS, 30 * kMs, 3 * kS};
    v.push_back({at, k >= 28, k == 28, static_cast<harness::Key>(k < 28 ? k : 0), ka_Hold[b >> 6]});
    at += Gap(b);
  }
  return v;
}

// The handset powered on with the default card on the default cell (its
// MSC on), registered.
class Booted {
 public:
  Booted() : card_(hostsim::DefaultProfile()) {
    harness::Options o;
    o.sim_card = &card_;
    t_air_Cell c = hostair_DefaultCell();
    c.s_Msc.v_On = true;
    c.s_Msc.v_Name = "Test Net";
    o.cells = {c};
    handset_ = std::make_unique<harness::Handset>(o);
    booted_ = handset_->PowerOn();
    if (booted_) handset_->RunFor(20 * kS);
  }
  ~Booted() {
    handset_.reset();
    hostsim_InsertCard(nullptr);
  }
  Booted(const Booted&) = delete;
  Booted& operator=(const Booted&) = delete;
  bool ok() const { return booted_; }
  harness::Handset* operator->() { return handset_.get(); }
  harness::Handset& operator*() { return *handset_; }

 private:
  hostsim::SimCard card_;
  std::unique_ptr<harness::Handset> handset_;
  bool booted_ = false;
};

// The first blocking report since report index `from`, as text ("" none).
inline std::string Blocking(harness::Handset& h, u32 from = 0) {
  for (u32 i = from; i < h.GdCount(); ++i) {
    const t_din_GdReport r = h.Gd(i);
    if (r.v_Level == 1 && !HandsetExpectedGd(r.v_Code)) {
      char s[64];
      std::snprintf(s, sizeof s, "blocking report 0x%08X", static_cast<unsigned>(r.v_Code));
      return s;
    }
  }
  return "";
}

// Plays the script event by event, each after its gap to the one before (a
// press given while the one before may still be held), then 5 s. "" or
// what went wrong. A power key held its time may switch the handset off
// (its clock starts again at the next power-on): the next event is then
// the person's power key, held 3 s, and the script goes on.
inline std::string Play(harness::Handset& h, const std::vector<Event>& script) {
  const u32 gd = h.GdCount();
  bool power_held = false;
  for (size_t i = 0; i < script.size(); ++i) {
    const Event& e = script[i];
    if (i > 0 && h.Powered()) h.RunFor(e.at_ns - script[i - 1].at_ns);
    const std::string why = Blocking(h, gd);
    if (!why.empty() || h.Resets() != 0) {
      char at[64];
      std::snprintf(at, sizeof at, " before event %zu", i + 1);
      return (why.empty() ? std::string("a watchdog reset") : why) + at;
    }
    if (!h.Powered()) {
      if (!power_held) return "the handset stopped without its power key";
      if (!h.PressKey(harness::Key::kEnd, 3 * kS)) return "the power key does not switch the handset on again";
      h.RunFor(20 * kS);
      continue;
    }
    if (e.folder) {
      h.FolderAt(h.Now(), e.closed);
      continue;
    }
    power_held = power_held ||
                 ((e.key == harness::Key::kEnd || e.key == harness::Key::kOn) && e.hold_ns > harness::kPowerKeyNs);
    h.KeyAt(h.Now(), e.key, e.hold_ns);
  }
  h.RunFor(5 * kS);
  const std::string why = Blocking(h, gd);
  if (!why.empty()) return why + " after the script";
  if (h.Resets() != 0) return "a watchdog reset after the script";
  if (!h.Powered()) {
    if (!power_held) return "the handset stopped without its power key";
    if (!h.PressKey(harness::Key::kEnd, 3 * kS)) return "the power key does not switch the handset on again";
    h.RunFor(30 * kS);
  }
  return "";
}

// After a dark minute with the folder open: END twice (back to the idle
// screen from wherever the keys left it), then the left soft key changes
// the panel (the main menu) and END brings the idle screen back; with the
// keypad locked ("Unlock" on the panel) the star key after it unlocks
// first. "" or which key was dead.
inline std::string KeysStillWork(harness::Handset& h) {
  h.FolderAt(h.Now(), false);
  h.RunFor(60 * kS);
  for (int i = 0; i < 2; ++i) {
    if (!h.PressAsPerson(harness::Key::kEnd)) return "END could not be pressed";
    h.RunFor(5 * kS);
  }
  if (h.PanelDark()) h.PressAsPerson(harness::Key::kRight), h.RunFor(kS);
  if (lk_IsKeypadLocked()) {
    h.PressAsPerson(harness::Key::kLsk);
    h.RunFor(kS / 2);
    h.PressAsPerson(harness::Key::kStar);
    h.RunFor(4 * kS);
    if (lk_IsKeypadLocked()) return "Unlock then * leaves the keypad locked";
  }
  const std::vector<u16> before = h.Screen();
  h.PressAsPerson(harness::Key::kLsk);
  h.RunFor(kS);
  if (h.PanelDark()) return "the panel is dark after LSK";
  if (h.Screen() == before) return "LSK on the idle screen had no effect";
  const std::vector<u16> menu = h.Screen();
  h.PressAsPerson(harness::Key::kEnd);
  h.RunFor(3 * kS);
  if (h.Screen() == menu) return "END in the main menu had no effect";
  return "";
}

}  // namespace randomkeys
