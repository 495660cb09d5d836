// Key walks: keys with a person's pauses, each judged by what the person
// sees on the panel, and a verdict that names the first key that did not
// do what its step says.
//
//   std::vector<harness::KeyStep> walk = {
//       {60 * kS, Key::kLsk, harness::Sees::kWakes},          // dark: only lit
//       {kS / 2, Key::kLsk, harness::Sees::kChange, "menu.png"},
//   };
//   EXPECT_EQ(harness::WalkKeys(handset, walk), "");
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace harness {

enum class Sees : u8 {
  kWakes,   // the panel was dark and is lit, its picture as before
  kChange,  // the panel is lit and its picture changed
  kSame,    // the panel is lit and its picture as before (a key that does nothing)
};

struct KeyStep {
  u64 pause_ns;  // before the key
  Key key;
  Sees sees;
  std::string golden;  // the panel after the key equals this PNG (empty: not compared)
  u64 hold_ns = kKeyPressNs;
};

// Runs the steps in turn: "" when every key did what its step says, else
// "step N (KEY at T s): what was wrong" for the first that did not. The
// last second of each pause the panel is watched: pixels that change by
// themselves then (a blinking cursor, an animation) are not the key's.
// settle_ns is how long the person looks after a key before judging; rows
// inside an ignored band (a sliding title, a running clock) are not looked
// at, in the goldens nor in telling a change.
std::string WalkKeys(Handset& handset, const std::vector<KeyStep>& steps, u64 settle_ns = 500'000'000,
                     const std::vector<std::pair<int, int>>& ignored_rows = {});

}  // namespace harness
