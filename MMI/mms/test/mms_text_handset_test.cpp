// A preset message of the SMS module begun as a multimedia message by keys
// on the booted handset: Messages, "Preset messages", the text's options,
// "Send multimedia msg.", and the MMS editor's page holding the text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "din0state.h"
#include "handsetcell.h"
#include "handsetkeys.h"
#include "hostsim.h"
#include "lk4int.h"
#include "lk5menu.h"
#include "lk6ctx.h"
#include "lk7anim.h"
#include "lk8screen.h"
#include "look.h"
#include "mmsctr.h"
#include "mmsedit.h"
#include "mmsglobals.h"
#include "mmshook.h"
#include "mmstask.h"
#include "mmstore.h"
#include "sms7scr.h"

namespace {

using handsetcell::kSecond;
using harness::Key;

MDword g_Messages = 0xFFFF;
void CountMessages(void*) {
  g_Messages = 0xFFFF;
  MM_GetNumberOfMessages(&g_Messages);
}

class MmsTextHandset : public handsetkeys::OnIdle {
 protected:
};

// The third preset text, sent as a multimedia message: the editor page
// shows it as the page's text (`mms-preset-editor`), the store holds the
// new message's entry; END asks to save it (the page holds a text), No
// leaves, and the unsaved entry is deleted.
TEST_F(MmsTextHandset, APresetMessageOpensTheMmsEditorOnItsText) {
  Boot();
  if (HasFatalFailure()) return;
  mmstask::InMmsTask(*handset, mmstask::MakeDirectories, nullptr);
  handset->Inject([] {
    for (u8 i = 0; i < SMS_PRESET_COUNT; ++i) {
      gv_PresetMsgIndex = i;
      sms7_Preset(SMS_PRESET_DELETE);
    }
    gv_PresetMsgIndex = 2;
    sms7_SavePreset("Meet at 5");
    gv_PresetMsgIndex = 0;
  });
  Keys({"LSK", "5"});  // the main grid, Messages
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S; }, 5 * kSecond));
  Keys({"8"});  // Preset messages
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_USER_EVENT_WAIT_S; }, 5 * kSecond));
  Keys({"DOWN", "DOWN", "LSK"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S && MaxItemMenu == 4; }, 5 * kSecond));
  EXPECT_EQ(std::string(MenuString[3]), "Send multimedia msg.");
  Keys({"4"});
  ASSERT_TRUE(handset->RunUntil(
      [] { return gp_MmsEditPage != nullptr && Title().rfind("New [", 0) == 0 &&
                  gs_look.s_me.v_State == MCC_USER_EVENT_WAIT_S; },
      10 * kSecond))
      << Title();
  handset->RunFor(kSecond);
  EXPECT_STREQ(gp_MmsEditPage->p_Page->s_Message.a_Data, "Meet at 5");
  EXPECT_TRUE(gp_MmsEditPage->p_Page->s_Message.v_IsStored);
  mmstask::InMmsTask(*handset, CountMessages, nullptr);
  EXPECT_EQ(g_Messages, 1u) << "the new message's store entry";
  EXPECT_EQ(handset->ExpectScreen(std::string(MMS_GOLDEN_DIR) + "/mms-preset-editor.png"), "");

  Keys({"END"});
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_CONFIRM_S; }, 5 * kSecond))
      << "a message with a text asks to be saved";
  Keys({"RSK"});  // No
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_ZERO_S; }, 5 * kSecond));
  EXPECT_EQ(gp_MmsEditPage, nullptr);
  handset->RunFor(kSecond);
  mmstask::InMmsTask(*handset, CountMessages, nullptr);
  EXPECT_EQ(g_Messages, 0u) << "left unsaved, the entry is deleted";
  EXPECT_EQ(DspList.pList, nullptr);
}

}  // namespace
