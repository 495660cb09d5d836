// The messaging engine itself on the booted handset: started with the SMS
// module on the MMI task (the start is set as the program sets it, before
// power-on), a received text listed and opened by keys in the engine's
// viewer, the screen against its golden.
#include "bnxems.h"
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

}  // namespace
