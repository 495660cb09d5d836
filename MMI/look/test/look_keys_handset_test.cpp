// The booted handset on the default cell (its own small network), driven
// only by keys at a person's pace and judged by the panel: a key on the
// dark display wakes it, the next key works, for as long as the handset
// runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "handsetcell.h"
#include "keyscript.h"
#include "keywalk.h"

namespace {

using handsetcell::kSecond;
using harness::Key;
using harness::KeyStep;
using harness::Sees;

std::string Golden(const char* name) { return std::string(LK_GOLDEN_DIR) + "/" + name + ".png"; }

class KeysHandset : public handsetcell::OnCell {
 protected:
  void Boot() {
    t_air_Cell c = hostair_DefaultCell();
    c.s_Msc.v_On = true;
    c.s_Msc.v_Name = "Test Net";
    Start(hostsim::DefaultProfile(), nullptr, {c});
  }
};

constexpr u64 kPace = 800'000'000;  // between the keys of one move

// Power-on, a minute left alone (dark), the left soft key wakes the panel
// and opens the main grid; a minute more in the grid, DOWN wakes it and
// moves the highlight; END goes back to the idle screen.
TEST_F(KeysHandset, AfterAMinuteInTheDarkKeysWakeTheDisplayAndWork) {
  Boot();
  const std::vector<KeyStep> walk = {
      {60 * kSecond, Key::kLsk, Sees::kWakes, Golden("keys-idle-woken")},
      {kPace, Key::kLsk, Sees::kChange, Golden("keys-main-grid")},
      {60 * kSecond, Key::kDown, Sees::kWakes, Golden("keys-main-grid")},
      {kPace, Key::kDown, Sees::kChange, Golden("keys-main-grid-down")},
      {kPace, Key::kEnd, Sees::kChange, Golden("keys-idle-again")},
  };
  // The idle clock's line (47 to 59) runs on by itself.
  EXPECT_EQ(harness::WalkKeys(*handset, walk, 500'000'000, {{47, 59}}), "");
}

// Phonebook > Information: its entries show no value box (no call timer
// over "Country code", which is not a call-log entry).
TEST_F(KeysHandset, PhonebookInformationShowsItsEntriesWithoutAValue) {
  Boot();
  const std::vector<KeyStep> walk = {
      {60 * kSecond, Key::kLsk, Sees::kWakes, ""},
      {kPace, Key::kLsk, Sees::kChange, ""},
      {kPace, Key::kUp, Sees::kChange, ""},    // 2 Phonebook
      {kPace, Key::kLsk, Sees::kChange, ""},
      {kPace, Key::kDown, Sees::kChange, ""},
      {kPace, Key::kDown, Sees::kChange, ""},
      {kPace, Key::kDown, Sees::kChange, ""},
      {kPace, Key::kDown, Sees::kChange, Golden("keys-pb-information-item")},
      {kPace, Key::kLsk, Sees::kChange, ""},
      {kPace, Key::kDown, Sees::kChange, Golden("keys-pb-country-code")},
  };
  // The main menu's title slides while it waits; the idle clock runs on.
  EXPECT_EQ(harness::WalkKeys(*handset, walk, 500'000'000, {{0, 20}, {47, 59}}), "");
}

// Phone settings: no other setting's value on its entries; the right soft
// key goes back to the main menu on Phone settings, and END there gives the
// idle screen whole at once (bars, texts, soft keys).
TEST_F(KeysHandset, PhoneSettingsBackToTheMainMenuAndEndToTheWholeIdleScreen) {
  Boot();
  const std::vector<KeyStep> walk = {
      {60 * kSecond, Key::kLsk, Sees::kWakes, ""},
      {kPace, Key::kLsk, Sees::kChange, ""},
      {kPace, Key::kLeft, Sees::kChange, ""},
      {kPace, Key::kLeft, Sees::kChange, ""},
      {kPace, Key::kLeft, Sees::kChange, ""},
      {kPace, Key::kLeft, Sees::kChange, ""},
      {kPace, Key::kLeft, Sees::kChange, ""},  // 9 Phone settings
      {kPace, Key::kLsk, Sees::kChange, ""},
      {kPace, Key::kDown, Sees::kChange, ""},
      {kPace, Key::kDown, Sees::kChange, Golden("keys-phone-settings-offline")},
      {kPace, Key::kRsk, Sees::kChange, Golden("keys-main-grid-phone-settings")},
      {kPace, Key::kEnd, Sees::kChange, Golden("keys-idle-after-settings")},
  };
  // The idle clock's line and the main menu's sliding title.
  EXPECT_EQ(harness::WalkKeys(*handset, walk, 500'000'000, {{0, 20}, {47, 59}}), "");
}

// A call ended by END: "Call ended" and the number in the pop-up, whole on
// its panel; when the report's time is over the idle screen comes back with
// its bars, texts and soft keys at once.
TEST_F(KeysHandset, ACallEndedByEndShowsItsReportThenTheWholeIdleScreen) {
  Boot();
  const std::vector<KeyStep> walk = {
      {60 * kSecond, Key::kRight, Sees::kWakes, ""},
      {kPace, Key::k1, Sees::kChange, ""},
      {kPace, Key::k0, Sees::kChange, ""},
      {kPace, Key::k0, Sees::kChange, ""},
      {kPace, Key::k2, Sees::kChange, ""},
      {kPace, Key::kSend, Sees::kChange, ""},
      {6 * kSecond, Key::kEnd, Sees::kChange, Golden("keys-call-ended")},
  };
  EXPECT_EQ(harness::WalkKeys(*handset, walk, 500'000'000, {{47, 59}}), "");
  // Looked at every tenth of a second for three seconds: the report, then
  // the whole idle screen, nothing between them.
  int report = 0, idle = 0;
  for (int i = 0; i < 30; ++i) {
    handset->RunFor(kSecond / 10);
    if (handset->ExpectScreen(Golden("keys-call-ended")).empty()) {
      EXPECT_EQ(idle, 0) << "the report again at " << handset->Now() / 1e9 << " s";
      ++report;
      continue;
    }
    EXPECT_EQ(handset->ExpectScreen(Golden("keys-idle-after-call"), {{47, 59}}), "")
        << "at " << handset->Now() / 1e9 << " s";
    ++idle;
  }
  // About two seconds from the key (the walk looked for half a second).
  EXPECT_GE(report, 10);
  EXPECT_LE(report, 20);
  EXPECT_GT(idle, 0);
}

// The grid by keys: its nine pictures with the middle one lit, DOWN lights
// the one below and, from the bottom row, the top of the next column; the
// 9 key opens the phone settings under their title, and DOWN walks their
// numbered lines past the fifth.
TEST_F(KeysHandset, TheGridAndThePhoneSettingsByKeys) {
  Boot();
  const std::vector<KeyStep> walk = {
      {60 * kSecond, Key::kLsk, Sees::kWakes, ""},
      {kPace, Key::kLsk, Sees::kChange, Golden("keys-grid-5")},
      {kPace, Key::kDown, Sees::kChange, Golden("keys-grid-8")},
      {kPace, Key::kDown, Sees::kChange, Golden("keys-grid-3")},
      {1'500'000'000, Key::k9, Sees::kChange, Golden("keys-phone-settings")},
      {kPace, Key::kDown, Sees::kChange, ""},
      {kPace, Key::kDown, Sees::kChange, ""},
      {kPace, Key::kDown, Sees::kChange, ""},
      {kPace, Key::kDown, Sees::kChange, ""},
      {kPace, Key::kDown, Sees::kChange, Golden("keys-phone-settings-6")},
      {kPace, Key::kEnd, Sees::kChange, ""},
  };
  // The idle clock's line (47 to 59) runs on by itself.
  EXPECT_EQ(harness::WalkKeys(*handset, walk, 500'000'000, {{47, 59}}), "");
}

// Ten digits 50 ms apart from the runner's key script: each press ends
// before the next, and every digit reaches the dial editor.
TEST_F(KeysHandset, DigitsFiftyMillisecondsApartAreEachTyped) {
  Boot();
  std::vector<runner::KeyEvent> vl_Script;
  std::string vl_Error;
  ASSERT_TRUE(runner::ParseKeyScript("60 1\n+0.05 2\n+0.05 3\n+0.05 4\n+0.05 5\n+0.05 6\n+0.05 7\n+0.05 8\n"
                                     "+0.05 9\n+0.05 0\n",
                                     &vl_Script, &vl_Error))
      << vl_Error;
  for (const runner::KeyEvent& e : vl_Script) ASSERT_TRUE(handset->KeyAt(e.at_ns, e.key, e.hold_ns));
  handset->RunUntil([] { return false; }, 62 * kSecond - handset->Now());
  EXPECT_EQ(handset->ExpectScreen(Golden("keys-dial-fast")), "");
}

// Keys every 30 to 300 s, each time on a dark display, on the idle screen,
// in the main grid and in the dial editor, for the virtual time given.
std::vector<KeyStep> LongWalk(u64 vp_Until) {
  std::vector<KeyStep> v;
  u32 vl_Seed = 184;
  u64 vl_At = 0;
  // 30 to 300 s (from vp_Min s): longer than the light and its dimming.
  const auto Pause = [&vl_Seed, &vl_At](u64 vp_Min = 30) {
    vl_Seed = vl_Seed * 1103515245u + 12345u;
    const u64 p = (vp_Min + (vl_Seed >> 16) % (301 - vp_Min)) * kSecond;
    vl_At += p;
    return p;
  };
  const auto Add = [&v, &vl_At](u64 vp_Pause, Key vp_Key, Sees vp_Sees) {
    if (vp_Pause == kPace) vl_At += kPace;
    v.push_back({vp_Pause, vp_Key, vp_Sees, ""});
  };
  while (vl_At < vp_Until) {
    // The main grid: open, move, back to idle.
    Add(Pause(), Key::kLsk, Sees::kWakes);
    Add(kPace, Key::kLsk, Sees::kChange);
    Add(Pause(), Key::kRight, Sees::kWakes);
    Add(kPace, Key::kRight, Sees::kChange);
    Add(Pause(), Key::kDown, Sees::kWakes);
    Add(kPace, Key::kDown, Sees::kChange);
    Add(kPace, Key::kEnd, Sees::kChange);
    // The dial editor: a digit on the dark idle screen opens it, the dark
    // display takes the next digit too (the keyboard lets digits through
    // there); END is woken first. An editor's light dims for a minute.
    Add(Pause(), Key::k1, Sees::kChange);
    Add(Pause(75), Key::k2, Sees::kChange);
    Add(Pause(75), Key::kEnd, Sees::kWakes);
    Add(kPace, Key::kEnd, Sees::kChange);
  }
  return v;
}

// Twenty virtual minutes (6 s of host time); LOOK_KEYS_MINUTES=120 walks
// the two hours (half a minute).
TEST_F(KeysHandset, KeysWorkEveryTimeOnALongWalk) {
  const char* vl_Minutes = std::getenv("LOOK_KEYS_MINUTES");
  const u64 vl_For = (vl_Minutes != nullptr ? std::strtoull(vl_Minutes, nullptr, 10) : 20) * 60 * kSecond;
  Boot();
  handset->RunFor(30 * kSecond);
  const std::vector<KeyStep> vl_Walk = LongWalk(vl_For);
  std::printf("%zu keys in %.0f virtual minutes\n", vl_Walk.size(), vl_For / 60e9);
  // The grid's title slides while it waits.
  EXPECT_EQ(harness::WalkKeys(*handset, vl_Walk, kSecond / 2, {{0, 20}}), "");
}

}  // namespace
