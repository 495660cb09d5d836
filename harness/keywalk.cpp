// Key walks.
#include "keywalk.h"

#include <cstdio>

#include "hostlcd.h"

namespace harness {
namespace {

constexpr u64 kLookNs = 1'000'000'000;  // how long the person looks at the panel before a key
constexpr int kLooks = 10;

bool Ignored(size_t vp_Pixel, const std::vector<std::pair<int, int>>& ignored) {
  const int row = static_cast<int>(vp_Pixel / HOSTLCD_W);
  for (const auto& band : ignored)
    if (row >= band.first && row <= band.second) return true;
  return false;
}

// The panels differ in a pixel that is neither ignored nor moving by itself.
bool Differ(const std::vector<u16>& a, const std::vector<u16>& b, const std::vector<bool>& moving,
            const std::vector<std::pair<int, int>>& ignored) {
  if (a.size() != b.size()) return true;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && !moving[i] && !Ignored(i, ignored)) return true;
  return false;
}

}  // namespace

std::string WalkKeys(Handset& h, const std::vector<KeyStep>& steps, u64 settle_ns,
                     const std::vector<std::pair<int, int>>& ignored_rows) {
  for (size_t i = 0; i < steps.size(); ++i) {
    const KeyStep& s = steps[i];
    // The pause, the last of it spent looking: what moves by itself (a
    // cursor, an animation) is no key's doing.
    const u64 look = s.pause_ns < kLookNs ? s.pause_ns : kLookNs;
    h.RunFor(s.pause_ns - look);
    std::vector<u16> before = h.Screen();
    std::vector<bool> moving(before.size(), false);
    for (int k = 0; k < kLooks; ++k) {
      h.RunFor(look / kLooks);
      const std::vector<u16> now = h.Screen();
      for (size_t p = 0; p < now.size() && p < before.size(); ++p) moving[p] = moving[p] || now[p] != before[p];
      before = now;
    }
    const bool dark = h.PanelDark();
    char place[64];
    std::snprintf(place, sizeof place, "step %zu (%s at %.1f s): ", i + 1, KeyName(s.key), h.Now() / 1e9);
    if (!h.PressKey(s.key, s.hold_ns)) return place + std::string("no such key");
    h.RunFor(settle_ns);
    const bool changed = Differ(h.Screen(), before, moving, ignored_rows);
    if (h.PanelDark()) return place + std::string("the panel stayed dark");
    if (s.sees == Sees::kWakes && !dark) return place + std::string("the panel was lit before the key");
    if (s.sees == Sees::kWakes && changed) return place + std::string("the key did more than wake the panel");
    if (s.sees == Sees::kChange && !changed) return place + std::string("the key had no effect");
    if (s.sees == Sees::kSame && changed) return place + std::string("the key changed the panel");
    if (!s.golden.empty()) {
      const std::string why = h.ExpectScreen(s.golden, ignored_rows);
      if (!why.empty()) return place + why;
    }
  }
  return "";
}

}  // namespace harness
