// A text typed and sent by keys alone on the booted handset on the virtual
// cell: the menu key, Messages, Create, the text by multi-tap in the
// messaging editor, its options, Send, the recipient typed, the send soft
// key; the scripted network takes the SUBMIT and acknowledges it, and
// "Message sent" is shown. A test engine (the engine itself is
// sms_engine_handset_test.cpp's) keeps the text the editor's input parser builds from the
// multi-tap keys and makes the one part from it. The SIM access module's
// start-up is a test module's (screenacc.h), as the PIN screens are not
// this test's.
#include "smskeys.h"

namespace {

TEST_F(SmsKeys, TextTypedAndSentByKeysAlone) {
  TypeAndSend();
  if (HasFatalFailure()) return;
  const Bytes cp = AcknowledgeOnTheNetwork();
  ASSERT_FALSE(cp.empty());
  ASSERT_TRUE(AwaitSent(PROCESS_SPM, PROCESS_MMI, APPI_SMS_SEND_MSG_CNF));
  handset->RunFor(kSecond / 5);
  ExpectScreen("sms-keys-sent");

  EXPECT_EQ(SubmittedText(cp), "Hello world. This is");
}

// END on the sending screen: the idle screen stays; the send goes on, and
// its acknowledgement ends it without screens.
TEST_F(SmsKeys, EndLeavesTheSendingScreenAndTheSendGoesOn) {
  TypeAndSend();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(AwaitWait(MCC_USER_EVENT_WAIT_S)) << "sending";
  Press("END");
  handset->RunFor(kSecond);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_ZERO_S) << "the sending screen did not come back";
  EXPECT_EQ(gv_sms_SendAway, 1);
  ASSERT_FALSE(AcknowledgeOnTheNetwork().empty());
  ASSERT_TRUE(AwaitSent(PROCESS_SPM, PROCESS_MMI, APPI_SMS_SEND_MSG_CNF));
  handset->RunFor(kSecond);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_ZERO_S) << "no \"Message sent\" screen";
  EXPECT_EQ(gv_sms_SendAway, 0) << "the send ended";
  EXPECT_EQ(gv_sms_using_flag, 0);
}

// The text as the second handset (card 1002) receives it: the network's
// DELIVER from 1001 handed to the SMS supervisor as the SMS entity does
// (the scripted cell has no mobile-terminated short message), stored and
// indexed, the envelope shown, the inbox by keys lists it, and select opens
// it in the viewer: the header with the sender and date drawn by the device
// layer, the text by a test engine in the messaging engine's place through
// the device functions.
TEST_F(SmsKeys, TheTextReceivedIsListedAndReadByKeys) {
  StartAs1002();
  if (HasFatalFailure()) return;
  // SMS-DELIVER from 1001, 7-bit, the text.
  Bytes tpdu = {0x04, 0x04, 0x81, 0x01, 0x10, 0x00, 0x00, 0x62, 0x21, 0x61, 0x90, 0x32, 0x00, 0x00, 9};
  const Bytes ud = Pack7("HELLO1002");
  tpdu.insert(tpdu.end(), ud.begin(), ud.end());
  Receive(tpdu);
  if (HasFatalFailure()) return;
  EXPECT_EQ(lk_GetIndicatorState(LK_IND_SMS), LK_IND_STATE_ON) << "the envelope";
  EXPECT_NE(gs_look.v_flag & (1u << 30), 0u) << "a new message for the idle screen";
  ExpectScreen("sms-keys-envelope");
  Keys({"LSK", "5", "SEND", "DOWN", "SEND"});  // Messages, Short messages, Inbox
  handset->RunFor(kSecond);
  ExpectScreen("sms-keys-inbox");
  EXPECT_EQ(gs_look.s_me.v_State, MCC_USER_EVENT_WAIT_S) << "the inbox list waits for its keys";
  EXPECT_STREQ(ga_sms_InboxMenuTable[0].a_OaDa, "1001");

  handset->Inject([] { bnxview::Install(); });
  Press("SEND");  // open
  handset->RunFor(kSecond);
  EXPECT_EQ(gv_SmsEditMode, 1) << "the viewer";
  EXPECT_EQ(bnxview::Played(), 1u);
  EXPECT_EQ(bnxview::Active(), 1u);
  const std::vector<std::string> lines = bnxview::Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "HELLO1002");
  EXPECT_EQ(lines.back(), "***END***");
  EXPECT_EQ(gs_look.s_me.v_State, MCC_USER_EVENT_WAIT_S) << "the reading screen waits for its keys";
  ExpectScreen("sms-keys-read");
  // The options and back: the viewer drawn again, the message now read.
  Press("LSK");
  handset->RunFor(kSecond);
  Press("RSK");
  handset->RunFor(kSecond);
  ExpectScreen("sms-keys-read-again");
  // Back to the list: the viewer's client ends.
  Press("RSK");
  handset->RunFor(kSecond);
  EXPECT_EQ(bnxview::Active(), 0u) << "the engine told to exit";
  EXPECT_EQ(gv_SmsEditMode, 0);
  ExpectScreen("sms-keys-inbox");
}

// A received EMS with a small picture and a predefined animation, opened by
// keys: the picture on the screen bit for bit as its data (set bits dark
// over a white box), the animation's box, the text below.
TEST_F(SmsKeys, AnEmsPictureIsShownBitForBit) {
  StartAs1002();
  if (HasFatalFailure()) return;
  const Bytes pic = SmallPicture();
  const Bytes tpdu = EmsWithPicture(pic, "PIC");
  Receive(tpdu);
  if (HasFatalFailure()) return;
  handset->Inject([] { bnxview::Install(); });
  Keys({"LSK", "5", "SEND", "DOWN", "SEND"});  // Messages, Short messages, Inbox
  handset->RunFor(kSecond);
  Press("SEND");  // open
  handset->RunFor(kSecond);
  ASSERT_EQ(bnxview::Played(), 1u);
  const std::vector<std::string> lines = bnxview::Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "PIC");
  // The picture at client (2, 2): the screen's (2, 41).
  EXPECT_EQ(PictureMismatch(pic, 2, 41), 0) << "pixels unlike the picture's bits";
  ExpectScreen("sms-keys-read-ems");
}

// The same message with a word by predictive keys: multi-tap, the right
// soft key's input-method menu, Quick English, "good" by 4663, English
// again; the SUBMIT carries the engine's whole text.
TEST_F(SmsKeys, InputMethodSwitchedByKeysInTheMiddleOfTheMessage) {
  TypeAndSend(true);
  if (HasFatalFailure()) return;
  const Bytes cp = AcknowledgeOnTheNetwork();
  ASSERT_GE(cp.size(), 3u);
  ASSERT_TRUE(AwaitSent(PROCESS_SPM, PROCESS_MMI, APPI_SMS_SEND_MSG_CNF));
  const Bytes rp(cp.begin() + 3, cp.end());
  ASSERT_GE(rp.size(), 5u);
  const size_t sc = rp[3];
  ASSERT_GE(rp.size(), 5 + sc);
  const Bytes tpdu(rp.begin() + 5 + sc, rp.end());
  ASSERT_GE(tpdu.size(), 10u);
  const size_t ud = (tpdu[0] & 0x18) != 0 ? 9 : 8;
  EXPECT_EQ(Unpack7(tpdu.data() + ud + 1, tpdu.size() - ud - 1, tpdu[ud]), "Hello world. This is good");
}

}  // namespace
