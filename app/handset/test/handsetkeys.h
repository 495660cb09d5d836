// The booted handset on the scripted cell, driven by keys from its idle
// screen: registered, the idle animation running, keys pressed as a person
// does (a dark panel is woken by a first key, which the keyboard swallows).
//
//   class MyKeys : public handsetkeys::OnIdle {};
//   TEST_F(MyKeys, DialEditorOpens) {
//     Boot();                              // registered, idle screen up
//     Type("1002");
//     ASSERT_TRUE(Press(harness::Key::kSend));
//   }
#pragma once

#include <string>
#include <vector>

#include "din0state.h"
#include "handsetcell.h"
#include "keys.h"
#include "lk4int.h"
#include "lk6ctx.h"
#include "lk7anim.h"
#include "look.h"

namespace handsetkeys {

using handsetcell::kSecond;
using harness::Key;

class OnIdle : public handsetcell::OnCell {
 protected:
  // Registered with the scripted network, the idle screen up.
  void Boot() {
    Start(hostsim::DefaultProfile());
    ASSERT_TRUE(Register());
    ASSERT_TRUE(handset->RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 60 * kSecond));
    ASSERT_TRUE(Idle());
  }
  // No script waiting and no call.
  bool Idle(u64 vp_Max = 15 * kSecond) {
    return handset->RunUntil(
        [] {
          return (gs_look.s_me.p_mcc == nullptr || gs_look.s_me.v_State == 0) && (gs_look.v_flag & FL_INCALL) == 0;
        },
        vp_Max);
  }
  // As a person: a dark panel is woken first.
  bool Press(Key vp_Key) { return handset->PressAsPerson(vp_Key); }
  // Keys by their names, a fifth of a second apart.
  void Keys(const std::vector<const char*>& keys) {
    for (const char* name : keys) {
      Key k;
      ASSERT_TRUE(harness::KeyByName(name, &k)) << name;
      ASSERT_TRUE(Press(k)) << name;
      handset->RunFor(kSecond / 5);
    }
  }
  // The title the screen registered last.
  static std::string Title() {
    const auto* t = static_cast<const char*>(lk6_GetRestoreData(RESTORE_TITLE, 255));
    return t != nullptr ? t : "";
  }
  bool AwaitTitle(const std::string& title, u64 vp_Max = 10 * kSecond) {
    return handset->RunUntil([&title] { return Title() == title; }, vp_Max);
  }
  // Each character pressed as the key of that name.
  void Type(const char* pp_Keys) {
    for (const char* p = pp_Keys; *p != 0; ++p) {
      Key k;
      ASSERT_TRUE(harness::KeyByName(std::string(1, *p), &k)) << *p;
      ASSERT_TRUE(Press(k));
    }
  }
};

}  // namespace handsetkeys
