// Toolkit screens in the booted handset, registered on the default cell:
// the test plays the toolkit process's side towards the MMI (its commands
// as indications, the menu's item chain) and the user by keys; the
// answers the MMI sends the toolkit process are checked byte for byte and
// the screens against their golden pictures.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "handsetkeys.h"
#include "rtke.h"
#include "melody.h"
#include "stalpha.h"
#include "stint.h"

namespace {

using handsetcell::Bytes;
using handsetcell::kSecond;
using harness::Key;

std::string Golden(const char* name) { return std::string(ST_GOLDEN_DIR) + "/" + name + ".png"; }

// The toolkit's item chain of the SIM's menu.
const u8 k_Item1[] = "Balance", k_Item2[] = "Top up", k_Item3[] = "Help";
t_stk_ItemObject g_Items[3] = {
    {1u << 24 | 7, k_Item1, 0, &g_Items[1]}, {2u << 24 | 6, k_Item2, 0, &g_Items[2]}, {3u << 24 | 4, k_Item3, 0, nullptr}};

class StHandset : public handsetkeys::OnIdle {
 protected:
  // A command as the toolkit process sends it to the MMI.
  template <typename T>
  void Command(t_OperationType op, const T& body) {
    handset->Inject([op, body] {
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_STK), rtk_MakeIdentity(0, PROCESS_MMI), op, body);
    });
    handset->RunFor(kSecond);
  }
  void Keys(std::initializer_list<Key> keys) {
    for (Key k : keys) {
      ASSERT_TRUE(Press(k));
      handset->RunFor(kSecond / 2);
    }
  }
  // The body after the 12-byte header of the last answer of this kind.
  Bytes Answer(t_OperationType op, size_t n = 4) const {
    const handsetcell::Seen* s = Sent(PROCESS_MMI, PROCESS_STK, op);
    if (s == nullptr) return {};
    const size_t at = sizeof(t_upv_AppiMsgHeader) - sizeof(t_MsgHeader);
    if (s->body.size() < at + n) return {};
    return Bytes(s->body.begin() + at, s->body.begin() + at + n);
  }
  void ExpectScreen(const char* name) {
    handset->RunFor(kSecond / 2);
    EXPECT_EQ(handset->ExpectScreen(Golden(name)), "");
  }
  void SetUpMenu() {
    handset->Inject([] { p_stk_ItemObjects = &g_Items[0]; });
    t_stk_AppiSelectItemInd m{};
    m.v_CommandNumber = 1;
    m.v_NumberOfItem = 3;
    m.s_AlphaId = Alpha("Operator");
    Command(ST_SETUP_MENU_IND, m);
  }
  void TearDown() override {
    p_stk_ItemObjects = nullptr;
    handsetkeys::OnIdle::TearDown();
  }
};

TEST_F(StHandset, TheSimMenuBeforeTheCardSentItShowsInitializing) {
  Boot();
  if (HasFatalFailure()) return;
  Keys({Key::kLsk, Key::k4});
  EXPECT_STREQ(lk_get_text(TXT_ST_INITIALIZING), "SIM-AT\nInitializing");
  ExpectScreen("st-initializing");
  EXPECT_EQ(Sent(PROCESS_MMI, PROCESS_STK, ST_MENU_SELECTION_REQ), nullptr);
}

TEST_F(StHandset, MenuSelectionAndTheCommandsOfASession) {
  Boot();
  if (HasFatalFailure()) return;
  SetUpMenu();
  EXPECT_EQ(Answer(ST_SETUP_MENU_RSP), (Bytes{1, 0, 0, 0}));
  EXPECT_STREQ(ga_StPromptLabel, "Operator");

  const auto t0 = std::chrono::steady_clock::now();
  Keys({Key::kLsk, Key::k4});
  ExpectScreen("st-menu");
  Keys({Key::kDown, Key::kLsk});  // "Top up"
  ASSERT_TRUE(AwaitSent(PROCESS_MMI, PROCESS_STK, ST_MENU_SELECTION_REQ));
  EXPECT_EQ(Answer(ST_MENU_SELECTION_REQ, 2), (Bytes{2, 0}));
  EXPECT_EQ(gv_StFlag & (ST_FLAG_MENU_BY_USER | ST_FLAG_MENU_IN_CALL), ST_FLAG_MENU_BY_USER) << "opened outside a call";
  // The default card offers no menu selection (its refusal is the next
  // test's); the card's commands follow as a card with it would send them.
  handset->RunFor(3 * kSecond);

  t_stk_AppiDisplayTextInd d{};
  d.v_CommandNumber = 2;
  d.v_Clear = 1;
  d.s_Text.v_Alphabet = UPV_ALPHABET_GSM;
  std::strcpy(d.s_Text.a_Text, "Your balance is 10 EUR");
  Command(ST_DISPLAY_TEXT_IND, d);
  ExpectScreen("st-display-text");
  Keys({Key::kLsk});
  EXPECT_EQ(Answer(ST_DISPLAY_TEXT_RSP), (Bytes{2, 0, 0, 0}));

  t_stk_AppiGetInkeyInd k{};
  k.v_CommandNumber = 3;
  k.v_ResponseFormat = 2;
  k.v_ResponseAlphabet = UPV_ALPHABET_GSM;
  k.s_Text.v_Alphabet = UPV_ALPHABET_GSM;
  std::memcpy(k.s_Text.a_Text, "Top up now?", 11);
  Command(ST_GET_INKEY_IND, k);
  ExpectScreen("st-inkey-yes-no");
  Keys({Key::kRsk});
  EXPECT_EQ(Answer(ST_GET_INKEY_RSP, 6), (Bytes{3, 0, 0, 0, UPV_ALPHABET_GSM, 0x00})) << "no";

  t_stk_AppiSetupCallInd s{};
  s.v_CommandNumber = 4;
  s.v_TypeOfCommand = 0x10;
  s.v_Confirmation = 1;
  s.s_AlphaId1 = Alpha(" ");
  Command(ST_SETUP_CALL_IND, s);
  ExpectScreen("st-confirm-call");
  Keys({Key::kRsk});
  EXPECT_EQ(Answer(ST_COMMAND_RJT, 3), (Bytes{4, 18, ST_TR_USER_NOT_ACCEPTED}));

  Command(ST_END_SESSION_IND, t_upv_AppiMsgHeader{});
  EXPECT_TRUE(Idle());
  EXPECT_EQ(gv_StFlag & ST_FLAG_SESSION, 0);
  std::printf("toolkit session by keys: %.1f ms wall\n",
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
}

TEST_F(StHandset, GetInputAndTheIdleText) {
  Boot();
  if (HasFatalFailure()) return;
  t_stk_AppiGetInputInd g{};
  g.v_CommandNumber = 5;
  g.v_ResponseFormat = 0;
  g.v_ResponseAlphabet = UPV_ALPHABET_GSM;
  g.v_MinLength = 1;
  g.v_MaxLength = 4;
  g.s_Text.v_Alphabet = UPV_ALPHABET_GSM;
  std::memcpy(g.s_Text.a_Text, "PIN code?", 9);
  g.s_DefaultText.v_Alphabet = STK_ALPHABET_NONE;
  Command(ST_GET_INPUT_IND, g);
  // The toolkit editors have no display record of their own yet: no picture.
  Keys({Key::k1, Key::k2, Key::k3, Key::kLsk});
  EXPECT_EQ(Answer(ST_GET_INPUT_RSP, 8), (Bytes{5, 0, 0, 0, UPV_ALPHABET_GSM, '1', '2', '3'}));
  Command(ST_END_SESSION_IND, t_upv_AppiMsgHeader{});
  EXPECT_TRUE(Idle());

  t_stk_AppiIdleTextInd t{};
  t.v_CommandNumber = 6;
  t.s_Text.v_Alphabet = UPV_ALPHABET_GSM;
  std::strcpy(t.s_Text.a_Text, "Welcome");
  Command(ST_IDLE_TEXT_IND, t);
  EXPECT_STREQ(ga_StIdleText, "Welcome");
  // The idle screen shows it when next drawn.
  Keys({Key::kLsk, Key::kEnd});
  ExpectScreen("st-idle-text");
  t_stk_AppiIdleTextInd none{};
  none.s_Text.v_Alphabet = STK_ALPHABET_NONE;
  Command(ST_IDLE_TEXT_IND, none);
  EXPECT_STREQ(ga_StIdleText, "") << "removed";
}

}  // namespace

namespace {

// The last melody start the MMI asked for: its melody id (0: none).
u8 LastMelody(const std::vector<handsetcell::Seen>& s) {
  for (auto it = s.rbegin(); it != s.rend(); ++it)
    if (it->body.size() > 1 && it->body[0] == HMEL_CMD_START) return it->body[1];
  return 0;
}

TEST_F(StHandset, PlayToneDefaultsToTwoSecondsAndAnUnlistedToneBeeps) {
  Boot();
  if (HasFatalFailure()) return;
  struct Row {
    u8 tone;
    u16 duration;  // tenths of a second
    u8 melody;
    u64 answered_after;
  };
  u8 cmd = 10;
  for (const Row& r : {Row{9, 0, 78, 2 * kSecond}, Row{1, 5, 70, kSecond / 2}, Row{17, 10, 76, kSecond}}) {
    t_stk_AppiPlayToneInd p{};
    p.v_CommandNumber = cmd;
    p.v_Tone = r.tone;
    p.v_Duration = r.duration;
    const size_t before = Of(ST_PLAY_TONE_RSP).size();
    handset->Inject([p] {
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_STK), rtk_MakeIdentity(0, PROCESS_MMI), ST_PLAY_TONE_IND, p);
    });
    handset->RunFor(r.answered_after - r.answered_after / 4);
    EXPECT_EQ(Of(ST_PLAY_TONE_RSP).size(), before) << "tone " << +r.tone << " answered early";
    EXPECT_EQ(LastMelody(Of(MOBI_MEL_MULTIPOLY_MELODY_REQ)), r.melody) << "tone " << +r.tone;
    ASSERT_TRUE(AwaitSent(PROCESS_MMI, PROCESS_STK, ST_PLAY_TONE_RSP, kSecond));
    handset->RunFor(kSecond / 2);
    EXPECT_EQ(Answer(ST_PLAY_TONE_RSP, 1), (Bytes{cmd})) << "tone " << +r.tone;
    ++cmd;
  }
}

TEST_F(StHandset, ACommandWhileOneIsShownIsRefusedAsScreenBusy) {
  Boot();
  if (HasFatalFailure()) return;
  t_stk_AppiDisplayTextInd d{};
  d.v_CommandNumber = 20;
  d.s_Text.v_Alphabet = UPV_ALPHABET_GSM;
  std::strcpy(d.s_Text.a_Text, "First");
  Command(ST_DISPLAY_TEXT_IND, d);
  t_stk_AppiGetInkeyInd k{};
  k.v_CommandNumber = 21;
  k.v_ResponseFormat = 2;
  k.s_Text.v_Alphabet = UPV_ALPHABET_GSM;
  Command(ST_GET_INKEY_IND, k);
  EXPECT_EQ(Answer(ST_COMMAND_RJT, 3), (Bytes{21, 18, ST_TR_SCREEN_BUSY})) << "refused with its own number";
  EXPECT_STREQ(ga_StPromptText, "First") << "the shown command is kept";
  EXPECT_EQ(gv_CommandNumber, 20) << "the served command keeps its number for its answer";
}

TEST_F(StHandset, AMenuSelectionTheCardRefusesShowsSimBusy) {
  Boot();
  if (HasFatalFailure()) return;
  SetUpMenu();
  Keys({Key::kLsk, Key::k4, Key::kLsk});
  ASSERT_TRUE(AwaitSent(PROCESS_MMI, PROCESS_STK, ST_MENU_SELECTION_REQ));
  // The default card offers no menu selection: the toolkit process refuses it.
  ASSERT_TRUE(AwaitSent(PROCESS_STK, PROCESS_MMI, ST_MENU_SELECTION_ERR));
  EXPECT_EQ(handset->ExpectScreen(Golden("st-sim-busy")), "");
  EXPECT_TRUE(Idle(5 * kSecond));
  EXPECT_EQ(gv_StFlag & ST_FLAG_SESSION, 0) << "the session ends with the pop-up";
}

}  // namespace

namespace {

TEST_F(StHandset, ASelectItemChosenByKeysAndACallConfirmed) {
  Boot();
  if (HasFatalFailure()) return;
  handset->Inject([] { p_stk_ItemObjects = &g_Items[0]; });
  t_stk_AppiSelectItemInd s{};
  s.v_CommandNumber = 30;
  s.v_NumberOfItem = 3;
  s.v_DefaultItemId = 2;
  s.s_AlphaId = Alpha("Choose");
  Command(ST_SELECT_ITEM_IND, s);
  EXPECT_STREQ(ga_StSubPromptLabel, "Choose");
  Keys({Key::kDown, Key::kLsk});  // from the default item to the third
  ASSERT_TRUE(AwaitSent(PROCESS_MMI, PROCESS_STK, ST_SELECT_ITEM_RSP, kSecond));
  EXPECT_EQ(Answer(ST_SELECT_ITEM_RSP), (Bytes{30, 0, 0, 3}));
  EXPECT_EQ(gs_SelectItemList, nullptr) << "released after the answer";

  t_stk_AppiSetupCallInd c{};
  c.v_CommandNumber = 31;
  c.v_TypeOfCommand = 0x10;
  c.v_Confirmation = 1;
  c.s_AlphaId1 = Alpha("Call 1002?");
  Command(ST_SETUP_CALL_IND, c);
  EXPECT_STREQ(ga_StPromptText, "Call 1002?");
  Keys({Key::kLsk});
  EXPECT_EQ(Answer(ST_SETUP_CALL_RSP, 2), (Bytes{31, 2})) << "yes, no other call (a set-up call always marks its icon)";
}

}  // namespace

namespace {

TEST_F(StHandset, SendingProcessingRemovalAndReset) {
  Boot();
  if (HasFatalFailure()) return;
  // SEND SMS: answered at once, "Sending" while the toolkit works, its
  // confirmation reported back.
  t_stk_AppiNotificationInd n{};
  n.v_CommandNumber = 40;
  n.v_TypeOfCommand = 19;
  Command(ST_NOTIFICATION_IND, n);
  EXPECT_EQ(Answer(ST_NOTIFICATION_RSP, 1), (Bytes{40}));
  ExpectScreen("st-sending");
  Command(ST_SEND_SM_CNF, t_upv_AppiMsgHeader{});
  EXPECT_EQ(Answer(ST_REPORT_RSP, 1), (Bytes{0}));

  t_stk_AppiCommandInd p{};
  p.v_CommandNumber = 41;
  Command(ST_PROCESSING_IND, p);
  EXPECT_EQ(Answer(ST_PROCESSING_RSP, 1), (Bytes{41})) << "more time";
  Command(ST_END_SESSION_IND, t_upv_AppiMsgHeader{});
  EXPECT_TRUE(Idle());

  // The menu removed: the SIM item says so.
  SetUpMenu();
  t_stk_AppiCommandInd r{};
  r.v_CommandNumber = 42;
  Command(ST_REMOVE_MENU_IND, r);
  EXPECT_EQ(Answer(ST_REMOVE_MENU_RSP, 1), (Bytes{42}));
  Keys({Key::kLsk, Key::k4});
  ExpectScreen("st-not-available");
  Keys({Key::kEnd, Key::kEnd});
  EXPECT_TRUE(Idle());

  // A SIM reset drops the menu until the card sends it again.
  SetUpMenu();
  EXPECT_NE(gv_StFlag & ST_FLAG_SETUP_MENU, 0);
  t_stk_AppiRefreshInd f{};
  f.v_CommandNumber = 43;
  f.v_RefreshType = 4;
  Command(ST_REFRESH_IND, f);
  EXPECT_EQ(gv_StFlag & ST_FLAG_SETUP_MENU, 0);
  EXPECT_STREQ(ga_StPromptLabel, "");
  EXPECT_EQ(gs_SetupMenuList, nullptr);
}

}  // namespace

namespace {

// The editor holds the minimum of one character itself: an empty accept
// sends nothing but shows the minimum, and the digit typed then is the
// answer.
TEST_F(StHandset, AnEmptyKeyAnswerSendsNothingAndTheDigitTypedThenIsSent) {
  Boot();
  if (HasFatalFailure()) return;
  t_stk_AppiGetInkeyInd k{};
  k.v_CommandNumber = 50;
  k.v_ResponseFormat = 0;
  k.v_ResponseAlphabet = UPV_ALPHABET_GSM;
  k.s_Text.v_Alphabet = UPV_ALPHABET_GSM;
  std::memcpy(k.s_Text.a_Text, "Digit?", 6);
  Command(ST_GET_INKEY_IND, k);
  Keys({Key::kLsk});
  handset->RunFor(kSecond);
  EXPECT_EQ(Sent(PROCESS_MMI, PROCESS_STK, ST_GET_INKEY_RSP), nullptr) << "nothing sent for an empty answer";
  EXPECT_STREQ(lk_get_text(TXT_ST_POPUP), "Valid Length: 1");
  handset->RunFor(5 * kSecond);  // the pop-up, then the editor again
  Keys({Key::k5, Key::kLsk});
  ASSERT_TRUE(AwaitSent(PROCESS_MMI, PROCESS_STK, ST_GET_INKEY_RSP, kSecond));
  EXPECT_EQ(Answer(ST_GET_INKEY_RSP, 7), (Bytes{50, 0, 0, 0, UPV_ALPHABET_GSM, '5', 0xFF}));
}

}  // namespace
