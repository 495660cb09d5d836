// The messaging engine itself on the booted handset: started with the SMS
// module on the MMI task (the start is set as the program sets it, before
// power-on), a received text listed and opened by keys in the engine's
// viewer, the screen against its golden.
#include <strings.h>

#include <algorithm>
#include <string>

#include "bnxems.h"
#include "lk5menu.h"
#include "lk6ctx.h"
#include "mbox.h"
#include "mboxems.h"
#include "sms7media.h"
#include "tfsapp.h"
#include "smskeys.h"

namespace {

// What the program does: the SMS module's start starts the engine.
[[maybe_unused]] const bool k_EngineSet = (gp_sms_EngineStart = Bnx_EngineStart, true);

class SmsEngineKeys : public SmsKeys {
 protected:
  void TearDown() override {
    if (handset) handset->Inject([] { Bnx_EngineStop(); });
    SmsKeys::TearDown();
  }
};

TEST_F(SmsEngineKeys, TheRealEngineShowsATextOpenedByKeys) {
  StartAs1002();
  if (HasFatalFailure()) return;
  EXPECT_NE(gp_bnx_ClientProcessMessage, nullptr) << "the engine's entry installed at the module's start";
  EXPECT_EQ(gp_sms_Engine, &g_bnx_SmsEngine);
  Bytes tpdu = {0x04, 0x04, 0x81, 0x01, 0x10, 0x00, 0x00, 0x62, 0x21, 0x61, 0x90, 0x32, 0x00, 0x00, 9};
  const Bytes ud = Pack7("HELLO1002");
  tpdu.insert(tpdu.end(), ud.begin(), ud.end());
  Receive(tpdu);
  if (HasFatalFailure()) return;
  Keys({"LSK", "5", "SEND", "DOWN", "SEND"});  // Messages, Short messages, Inbox
  handset->RunFor(kSecond);
  ExpectScreen("sms-keys-inbox");
  Press("SEND");  // open
  handset->RunFor(kSecond);
  EXPECT_EQ(gv_SmsEditMode, 1) << "the viewer";
  EXPECT_TRUE(Brenix_Client_Active()) << "the engine's viewer is in front";
  EXPECT_EQ(gs_look.s_me.v_State, MCC_USER_EVENT_WAIT_S) << "the reading screen waits for its keys";
  ExpectScreen("sms-engine-read");
  // Back to the list: the engine's viewer ends.
  Press("RSK");
  handset->RunFor(kSecond);
  EXPECT_FALSE(Brenix_Client_Active());
  EXPECT_EQ(gv_SmsEditMode, 0);
  ExpectScreen("sms-keys-inbox");
}

// A received EMS with a small picture and a predefined animation opened by
// keys in the engine's viewer: the picture somewhere in the view, bit for
// bit as its data, and the text.
TEST_F(SmsEngineKeys, TheRealEngineShowsAnEmsPictureBitForBit) {
  StartAs1002();
  if (HasFatalFailure()) return;
  const Bytes pic = SmallPicture();
  Receive(EmsWithPicture(pic, "PIC"));
  if (HasFatalFailure()) return;
  Keys({"LSK", "5", "SEND", "DOWN", "SEND"});  // Messages, Short messages, Inbox
  handset->RunFor(kSecond);
  Press("SEND");  // open
  handset->RunFor(kSecond);
  EXPECT_TRUE(Brenix_Client_Active());
  int best = 256, at_x = -1, at_y = -1;
  for (int y = 39; y + 16 <= 111; ++y)
    for (int x = 0; x + 16 <= 124; ++x)
      if (const int w = PictureMismatch(pic, x, y); w < best) {
        best = w;
        at_x = x;
        at_y = y;
      }
  EXPECT_EQ(best, 0) << "closest at (" << at_x << ", " << at_y << ")";
  ExpectScreen("sms-engine-read-ems");
}

// A received EMS picture saved into the media box by keys: the reading
// options' "Save media" takes the engine's objects of the message viewed,
// the picture is shown under "Select content", saved under a name typed by
// multi-tap, listed in the box and shown by its viewer bit for bit.
TEST_F(SmsEngineKeys, AnEmsPictureIsSavedByKeysIntoTheMediaBox) {
  StartAs1002();
  if (HasFatalFailure()) return;
  handset->Inject([] {
    TFFS_101TFFSMakeBaseTFFSDir();
    mbox0_0init();
  });
  const Bytes pic = SmallPicture();
  // The header holds the picture alone (position 0), then "PIC".
  Bytes ud = {35, 0x11, 33, 0};
  ud.insert(ud.end(), pic.begin(), pic.end());
  const size_t start = (ud.size() * 8 + 6) / 7;
  const std::string text = "PIC";
  ud.resize((start + text.size()) * 7 / 8 + 1, 0);
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t bit = (start + i) * 7;
    const unsigned v = static_cast<unsigned>(text[i]) << (bit % 8);
    ud[bit / 8] |= static_cast<u8>(v);
    if (bit % 8 > 1) ud[bit / 8 + 1] |= static_cast<u8>(v >> 8);
  }
  Bytes tpdu = {0x44, 0x04, 0x81, 0x01, 0x10, 0x00, 0x00, 0x62, 0x21, 0x61, 0x90, 0x32, 0x00, 0x00,
                static_cast<u8>(start + text.size())};
  tpdu.insert(tpdu.end(), ud.begin(), ud.end());
  Receive(tpdu);
  if (HasFatalFailure()) return;
  Keys({"LSK", "5", "SEND", "DOWN", "SEND"});  // Messages, Short messages, Inbox
  handset->RunFor(kSecond);
  Press("SEND");  // open in the engine's viewer
  handset->RunFor(kSecond);
  ASSERT_TRUE(Brenix_Client_Active());
  Press("LSK");  // the reading options
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  ASSERT_STREQ(lk_MenuItemText(static_cast<u16>(MaxItemMenu - 1)), "Save media");
  Press(std::to_string(MaxItemMenu));
  handset->RunFor(kSecond);
  EXPECT_EQ(gv_ExtractAllMedia.v_Count, 1) << "the engine's objects of the message";
  EXPECT_STREQ(gs_MboxView.a_Title, "Select content");
  EXPECT_STREQ(gs_MboxView.a_Counter, "1/1");
  EXPECT_EQ(ExtractImage.v_Width, 16);
  EXPECT_EQ(ExtractImage.v_Height, 16);
  ExpectScreen("sms-engine-save-media");
  Press("LSK");  // save: the name
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Keys({"2", "2", "2", "-", "2", "-", "8", "-"});  // "cat"
  Press("LSK");
  ASSERT_TRUE(handset->RunUntil([] { return gv_NbImage == 1; }, 5 * kSecond));
  EXPECT_EQ(strcasecmp(Mbox_GetImageListName(0), "cat"), 0) << Mbox_GetImageListName(0);
  handset->RunFor(3 * kSecond);
  // END, then the box by keys: the picture listed and shown.
  Press("END");
  handset->RunFor(2 * kSecond);
  Keys({"LSK", "5", "UP", "SEND"});  // Messages, Media box
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Press("SEND");  // Downloaded images
  ASSERT_TRUE(AwaitWait(MCC_USER_EVENT_WAIT_S));
  EXPECT_EQ(strcasecmp(gv_MboxScreenText, ">cat\n"), 0) << gv_MboxScreenText;
  Press("LSK");  // the picture
  handset->RunFor(kSecond);
  EXPECT_STREQ(gs_MboxView.a_Counter, "1/1");
  const std::vector<u16> screen = handset->Screen();
  const u16 paper = screen[static_cast<size_t>(100 * 128 + 2)];
  int wrong = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool set = (pic[static_cast<size_t>(y * 2 + x / 8)] >> (7 - x % 8)) & 1;
      wrong += set == (screen[static_cast<size_t>((gs_MboxView.y + y) * 128 + gs_MboxView.x + x)] == paper);
    }
  EXPECT_EQ(wrong, 0) << "pixels unlike the message's picture at (" << gs_MboxView.x << ", " << gs_MboxView.y << ")";
  ExpectScreen("sms-engine-mbox-saved");
}

// A text typed by keys into the engine's editor and sent: the SUBMIT the
// network takes carries the engine's built part.
TEST_F(SmsEngineKeys, TheRealEngineSendsATextTypedByKeys) {
  testEngine = false;
  TypeAndSend();
  if (HasFatalFailure()) return;
  const Bytes cp = AcknowledgeOnTheNetwork();
  ASSERT_FALSE(cp.empty());
  ASSERT_TRUE(AwaitSent(PROCESS_SPM, PROCESS_MMI, APPI_SMS_SEND_MSG_CNF));
  handset->RunFor(kSecond / 5);
  ExpectScreen("sms-keys-sent");
  EXPECT_EQ(SubmittedText(cp), "Hello world. This is");
}

// By keys: bold on (Options, Text, Bold, On), "Hi", a preset picture
// (Options, Add media, Add picture, Preset picture, select), then sent to
// 1002: the SUBMIT's header carries the text's formatting (bold) and the
// picture the engine packed.
TEST_F(SmsEngineKeys, TheRealEngineSendsBoldTextAndAPictureTypedByKeys) {
  Start(hostsim::DefaultProfile());
  ASSERT_TRUE(Register());
  ASSERT_TRUE(handset->RunUntil([] { return AnimationTimerId == IDLE_ANIMATION && gv_SmsServiceReadInitEnd; },
                                60 * kSecond));
  Keys({"LSK", "5", "SEND", "SEND"});  // Messages, Short messages, Create
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Keys({"LSK"});  // Options
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S)) << gs_look.s_me.v_State;
  Keys({"2", "3", "2"});  // Text, Bold, On
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << gs_look.s_me.v_State;
  EXPECT_EQ(gv_BnxWriteStyleBold, 1);
  Keys({"4", "4", "-", "4", "4", "4", "-"});  // "Hi"
  Keys({"LSK", "3", "1", "1"});  // Options, Add media, Add picture, Preset picture
  ASSERT_TRUE(AwaitWait(MCC_USER_EVENT_WAIT_S)) << gs_look.s_me.v_State;
  Keys({"LSK"});  // inserted
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << gs_look.s_me.v_State;
  Press("SEND");
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Keys({"1", "0", "0", "2", "LSK"});
  ASSERT_TRUE(AwaitWait(MCC_USER_EVENT_WAIT_S));
  Press("RSK");
  const Bytes cp = AcknowledgeOnTheNetwork();
  ASSERT_FALSE(cp.empty());
  ASSERT_TRUE(AwaitSent(PROCESS_SPM, PROCESS_MMI, APPI_SMS_SEND_MSG_CNF));
  // The TPDU after the RP-DATA's centre; its header's elements.
  const Bytes rp(cp.begin() + 3, cp.end());
  const size_t sc = rp[3];
  const Bytes tpdu(rp.begin() + 5 + sc, rp.end());
  ASSERT_GE(tpdu.size(), 10u);
  EXPECT_NE(tpdu[0] & 0x40, 0) << "a user data header";
  const size_t ud = (tpdu[0] & 0x18) != 0 ? 9 : 8;
  std::vector<u8> ieis;
  const size_t udhl = tpdu[ud + 1];
  for (size_t at = ud + 2; at + 1 < ud + 2 + udhl && at + 1 < tpdu.size(); at += 2u + tpdu[at + 1]) {
    ieis.push_back(tpdu[at]);
    if (tpdu[at] == 0x0A && at + 4 < tpdu.size()) {
      EXPECT_NE(tpdu[at + 4] & 0x10, 0) << "bold";
    }
  }
  EXPECT_NE(std::find(ieis.begin(), ieis.end(), 0x0A), ieis.end()) << "text formatting";
  const bool picture = std::find(ieis.begin(), ieis.end(), 0x10) != ieis.end() ||
                       std::find(ieis.begin(), ieis.end(), 0x11) != ieis.end() ||
                       std::find(ieis.begin(), ieis.end(), 0x12) != ieis.end();
  EXPECT_TRUE(picture) << "a picture";
}

}  // namespace

// The editor process's slots in use (four in all).
int acctest_EditorsOpen();

namespace {

// The SUBMIT's text past its user data header.
std::string SubmittedTextPastHeader(const Bytes& cp) {
  if (cp.size() < 3 || cp.size() < 3u + cp[2]) return "";
  const Bytes rp(cp.begin() + 3, cp.begin() + 3 + cp[2]);
  if (rp.size() < 5 || rp.size() < 5u + rp[3]) return "";
  const Bytes tpdu(rp.begin() + 5 + rp[3], rp.end());
  const size_t ud = (tpdu[0] & 0x18) != 0 ? 9 : 8;
  if (tpdu.size() <= ud + 1) return "";
  const std::string all = Unpack7(tpdu.data() + ud + 1, tpdu.size() - ud - 1, tpdu[ud]);
  const size_t skip = (tpdu[0] & 0x40) != 0 ? ((tpdu[ud + 1] + 1u) * 8 + 6) / 7 : 0;
  return skip < all.size() ? all.substr(skip) : "";
}

// By keys: "Hi" typed, then five trips through the editor's options and
// back to the text (Text, Bold, On; once Add media, Add picture, a preset;
// once Add media, Add melody, My melody, a melody of the media box):
// the engine's editor is taken up again, not started anew in another of the
// editor process's four slots (the fifth start was refused and the text
// lost), and the text is sent.
TEST_F(SmsEngineKeys, TripsThroughTheEditorsOptionsLeaveNoEditorOpen) {
  Start(hostsim::DefaultProfile());
  ASSERT_TRUE(Register());
  ASSERT_TRUE(handset->RunUntil([] { return AnimationTimerId == IDLE_ANIMATION && gv_SmsServiceReadInitEnd; },
                                60 * kSecond));
  handset->Inject([] {
    TFFS_101TFFSMakeBaseTFFSDir();
    mbox0_0init();
    static const char tune[] = "BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\nMELODY:c2d2\r\nEND:IMELODY\r\n";
    u8 slot = MBOX_SLOT_EMPTY;
    mbox_SaveNewMelody({1, 2, 0, sizeof tune - 1, reinterpret_cast<const u8*>(tune)}, "tune", true, &slot);
  });
  Keys({"LSK", "5", "SEND", "SEND"});  // Messages, Short messages, Create
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Keys({"4", "4", "-", "4", "4", "4", "-"});  // "Hi"
  const int open = acctest_EditorsOpen();
  EXPECT_EQ(open, 1) << "the engine's editor";
  // Each return to the text brings the editor's stored context back with
  // the menu stack it had: no trip leaves menus or contexts behind.
  const u8 depth = gs_look.s_me.s_MenuStack.v_Index, stored = gv_IndexContextNoCall;
  for (int trip = 0; trip < 10; ++trip) {
    Keys({"LSK"});  // Options
    ASSERT_TRUE(AwaitWait(MCC_NAVIG_S)) << "trip " << trip;
    if (trip == 3) {
      Keys({"3", "3", "2"});  // Add media, Add melody, My melody: the fifth start before
      ASSERT_TRUE(AwaitWait(MCC_USER_EVENT_WAIT_S)) << "the box's melodies, state " << gs_look.s_me.v_State;
      Keys({"LSK"});  // inserted
      EXPECT_EQ(gv_SmsInsertFailed, 0);
    } else if (trip == 6) {
      Keys({"RSK"});  // back from the options
    } else if (trip != 1) {
      Keys({"2", "3", "2"});  // Text, Bold, On
    } else {
      Keys({"3", "1", "1"});  // Add media, Add picture, Preset picture
      ASSERT_TRUE(AwaitWait(MCC_USER_EVENT_WAIT_S)) << "trip " << trip << " state " << gs_look.s_me.v_State;
      Keys({"LSK"});  // inserted
    }
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << "trip " << trip << " state " << gs_look.s_me.v_State;
    EXPECT_EQ(gs_Editor.v_Editor, ED_BNX) << "trip " << trip;
    EXPECT_EQ(acctest_EditorsOpen(), open) << "trip " << trip;
    EXPECT_EQ(gs_look.s_me.s_MenuStack.v_Index, depth) << "trip " << trip;
    EXPECT_EQ(gv_IndexContextNoCall, stored) << "trip " << trip;
  }
  Press("SEND");
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Keys({"1", "0", "0", "2", "LSK"});
  ASSERT_TRUE(AwaitWait(MCC_USER_EVENT_WAIT_S));
  Press("RSK");
  const Bytes cp = AcknowledgeOnTheNetwork();
  ASSERT_FALSE(cp.empty());
  ASSERT_TRUE(AwaitSent(PROCESS_SPM, PROCESS_MMI, APPI_SMS_SEND_MSG_CNF));
  EXPECT_EQ(SubmittedTextPastHeader(cp), "Hi");
  const std::string bytes(cp.begin(), cp.end());
  EXPECT_NE(bytes.find("MELODY:c2d2"), std::string::npos) << "the box's melody in the header";
  // The send goes one level back from the editor's: the "Messages" menu.
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S, 10 * kSecond)) << gs_look.s_me.v_State;
  EXPECT_EQ(gs_look.s_me.s_MenuStack.v_Index, depth - 1);
  EXPECT_EQ(std::string(MenuString[0]), "Short messages");
  Keys({"SEND", "SEND"});  // Short messages, Create: a new message
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  EXPECT_EQ(gs_look.s_me.s_MenuStack.v_Index, depth);
  EXPECT_EQ(gv_IndexContextNoCall, stored) << "nothing of the sent message's editor is taken up";
  EXPECT_EQ(acctest_EditorsOpen(), open);
}

}  // namespace
