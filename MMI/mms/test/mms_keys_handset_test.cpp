// The MMS screens reached by keys on the booted handset: the menu key,
// Messages, then "Multimedia messages" or "MMS settings", and back.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "din0state.h"
#include "handsetcell.h"
#include "hostsim.h"
#include "lk5menu.h"
#include "lk6ctx.h"
#include "lk4int.h"
#include "lk7anim.h"
#include "look.h"
#include "mms.h"

namespace {

using handsetcell::kSecond;
using harness::Key;

std::string Golden(const char* name) { return std::string(MMS_GOLDEN_DIR) + "/" + name + ".png"; }

class MmsKeysHandset : public handsetcell::OnCell {
 protected:
  // Registered on the virtual cell, the idle screen up.
  void Boot() {
    Start(hostsim::DefaultProfile());
    ASSERT_TRUE(Register());
    ASSERT_TRUE(handset->RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 60 * kSecond));
  }
  void Keys(const std::vector<const char*>& keys) {
    for (const char* name : keys) {
      handset->Inject([] { v_din_LcdState = 1; });  // a key in the dark is swallowed
      Key k;
      ASSERT_TRUE(harness::KeyByName(name, &k)) << name;
      ASSERT_TRUE(handset->PressKey(k)) << name;
      handset->RunFor(kSecond / 5);
    }
  }
  static std::string Title() {
    const auto* t = static_cast<const char*>(lk6_GetRestoreData(RESTORE_TITLE, 255));
    return t != nullptr ? t : "";
  }
  bool AwaitTitle(const std::string& title) {
    return handset->RunUntil([&title] { return Title() == title; }, 5 * kSecond);
  }
};

// Messages' second entry is the MMS main menu; CLEAR goes back to Messages,
// whose MMS settings entry opens the settings; END leaves for the idle
// screen with no list kept.
TEST_F(MmsKeysHandset, MainMenuAndSettingsFromTheMessagesMenu) {
  Boot();
  if (HasFatalFailure()) return;
  Keys({"LSK", "5"});  // the main grid, Messages
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S; }, 5 * kSecond));
  EXPECT_EQ(MaxItemMenu, 9);
  Keys({"DOWN", "SEND"});
  ASSERT_TRUE(AwaitTitle("MMS Main menu"));
  ASSERT_NE(DspList.pList, nullptr);
  EXPECT_EQ(DspList.NumberOfList, 6);
  handset->RunFor(kSecond / 2);
  EXPECT_EQ(handset->ExpectScreen(Golden("mms-main-menu")), "");

  Keys({"CLEAR"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S; }, 5 * kSecond));
  EXPECT_EQ(DspList.pList, nullptr) << "the MMS menu's list released";
  EXPECT_EQ(MaxItemMenu, 9) << "back in Messages";
  handset->RunFor(kSecond / 2);
  EXPECT_EQ(handset->ExpectScreen(Golden("mms-messages-back")), "");

  Keys({"DOWN", "DOWN", "DOWN", "DOWN", "SEND"});  // MMS settings
  ASSERT_TRUE(AwaitTitle("Multimedia message settings")) << Title();
  ASSERT_NE(DspList.pList, nullptr);
  EXPECT_EQ(DspList.NumberOfList, 3);

  Keys({"END"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_ZERO_S; }, 5 * kSecond));
  EXPECT_EQ(DspList.pList, nullptr);
}

}  // namespace
