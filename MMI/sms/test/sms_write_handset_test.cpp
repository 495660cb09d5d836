// Writing a text by keys on a fresh handset on the virtual cell, as a
// person does: keys at a person's pace within the light's time (the light
// comes on at power-on), judged by the panel and by what the network
// takes; the messaging engine itself, the test as the network's MSC.
#include "bnxems.h"
#include "smskeys.h"

namespace {

[[maybe_unused]] const bool k_EngineSet = (gp_sms_EngineStart = Bnx_EngineStart, true);

class SmsWrite : public SmsKeys {
 protected:
  void SetUp() override {
    testEngine = false;
  }
  void TearDown() override {
    if (handset) handset->Inject([] { Bnx_EngineStop(); });
    SmsKeys::TearDown();
  }
  // Power-on on the default card, to the idle screen (about a second).
  void Boot() {
    Start(hostsim::DefaultProfile());
    ASSERT_TRUE(handset->RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 10 * kSecond));
  }
  // Keys in turn at a person's pace; "." a pause that closes the open
  // multi-tap letter.
  void Type(const std::vector<std::string>& vp_Keys) {
    for (const std::string& k : vp_Keys) {
      if (k == ".") {
        handset->RunFor(kSecond);
        continue;
      }
      Press(k);
      if (HasFatalFailure()) return;
    }
  }
  void Menu() {
    Type({"LSK", "5", "SEND", "SEND"});  // Messages, Short messages, Create
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  }
  // From the text: SEND, 1002 (while the handset registers), the list of
  // recipients, the send soft key, the network's acknowledgement; the
  // text the SUBMIT holds.
  std::string SendTo1002(const char* vp_NumberGolden, const std::vector<std::string>& vp_Number = {"1", "0", "0", "2"}) {
    Press("SEND");
    if (!AwaitWait(MCC_EDIT_S)) return "no number editor";
    Type(vp_Number);
    if (vp_NumberGolden != nullptr) ExpectScreen(vp_NumberGolden);
    if (!Register(true)) return "not registered";
    Press("LSK");
    if (!AwaitWait(MCC_USER_EVENT_WAIT_S)) return "no recipients' list";
    Press("RSK");
    const Bytes cp = AcknowledgeOnTheNetwork();
    if (!AwaitSent(PROCESS_SPM, PROCESS_MMI, APPI_SMS_SEND_MSG_CNF)) return "not confirmed";
    return SubmittedText(cp);
  }
};

// A fresh image: the editor starts in English multi-tap with a capital
// first letter ("Hi" by 44 and 444); the number typed shows in its field;
// the SUBMIT holds the text, and "Message sent" is shown.
TEST_F(SmsWrite, AFreshHandsetWritesEnglishMultiTap) {
  Boot();
  if (HasFatalFailure()) return;
  Menu();
  if (HasFatalFailure()) return;
  Type({"4", "4", ".", "4", "4", "4", "."});
  ExpectScreen("sms-write-hi");
  EXPECT_EQ(SendTo1002("sms-write-number"), "Hi");
  handset->RunFor(kSecond / 5);
  ExpectScreen("sms-write-sent");
}

}  // namespace

namespace {

// The right soft key's input-method menu, by keys: Pinyin, CHN S Stroke,
// Quick English, English, Numbers, Symbols, Add Word; it starts on the
// method in use.
struct Method {
  const char* name;
  int item;          // its place in the menu
  const char* key;   // a key typed in it
};
const Method k_Methods[] = {{"pinyin", 0, "9"}, {"stroke", 1, "1"}, {"quick", 2, "4"}, {"numbers", 4, "2"}};

class SmsWriteSwitch : public SmsWrite {
 protected:
  // From the method at vp_From to the one at vp_To; back in the text.
  void Switch(int vp_From, int vp_To) {
    Press("RSK");
    ASSERT_TRUE(AwaitWait(MCC_NAVIGSD_S)) << "no input-method menu";
    for (int i = vp_From; i < vp_To; ++i) Press("DOWN");
    for (int i = vp_From; i > vp_To; --i) Press("UP");
    Press("LSK");
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << "not back in the text";
  }
};

// Each method chosen from English and English again: the editor takes keys
// in both, its options open and close, and SEND then asks for the number.
TEST_F(SmsWriteSwitch, EachMethodAndBackLeavesAnEditorThatTakesKeys) {
  for (const Method& m : k_Methods) {
    SCOPED_TRACE(m.name);
    Boot();
    if (HasFatalFailure()) return;
    Menu();
    if (HasFatalFailure()) return;
    Type({"2", "."});  // "A"
    Switch(3, m.item);
    if (HasFatalFailure()) return;
    Type({m.key, "."});
    ExpectScreen((std::string("sms-write-") + m.name).c_str());
    Switch(m.item, 3);
    if (HasFatalFailure()) return;
    Type({"3", "."});
    ExpectScreen((std::string("sms-write-") + m.name + "-back").c_str());
    Press("LSK");
    EXPECT_TRUE(AwaitWait(MCC_NAVIG_S)) << "no options";
    Press("RSK");
    EXPECT_TRUE(AwaitWait(MCC_EDIT_S)) << "not back from the options";
    Press("SEND");
    EXPECT_TRUE(AwaitWait(MCC_EDIT_S) && gs_Editor.v_Editor != ED_BNX) << "no number editor";
    TearDown();
    seen.clear();
  }
}

}  // namespace

namespace {

// The input language chosen in Phone settings (its list of Pinyin, CHN S
// Stroke, Quick English and English starts on English), then a text: the
// editor starts in it, takes keys, and SEND asks for the number.
struct Setting {
  const char* name;
  int ups;  // from English
  std::vector<std::string> keys;
};
const Setting k_Settings[] = {{"set-quick", 1, {"4", "6", "6", "3"}}, {"set-pinyin", 3, {"9"}}};

TEST_F(SmsWrite, TheInputLanguageOfThePhoneSettingsStartsTheEditor) {
  for (const Setting& c : k_Settings) {
    SCOPED_TRACE(c.name);
    Boot();
    if (HasFatalFailure()) return;
    // The main grid, Phone settings (bottom right), Input language (fifth
    // from the bottom, the list wraps).
    Type({"LSK", "DOWN", "RIGHT", "SEND", "UP", "UP", "UP", "UP", "UP", "SEND"});
    ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
    for (int i = 0; i < c.ups; ++i) Press("UP");
    Press("LSK");
    ASSERT_TRUE(AwaitWait(MCC_NAVIG_S)) << "back in Phone settings after the report";
    // END goes back to the grid: Messages, Short messages, Create.
    Type({"END", "5", "SEND", "SEND"});
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
    Type(c.keys);
    ExpectScreen((std::string("sms-write-") + c.name).c_str());
    Press("SEND");
    EXPECT_TRUE(AwaitWait(MCC_EDIT_S) && gs_Editor.v_Editor != ED_BNX) << "no number editor";
    TearDown();
    seen.clear();
  }
}

}  // namespace

namespace {

// The method switched in the middle of a letter: the open letter is kept
// as typed, the number follows it, and the SUBMIT holds both.
TEST_F(SmsWriteSwitch, ASwitchInTheMiddleOfALetterKeepsIt) {
  Boot();
  if (HasFatalFailure()) return;
  Menu();
  if (HasFatalFailure()) return;
  Type({"4", "4"});  // "H", still open
  Switch(3, 4);      // Numbers
  if (HasFatalFailure()) return;
  Type({"2", "."});
  ExpectScreen("sms-write-midword");
  EXPECT_EQ(SendTo1002(nullptr), "H2");
}

}  // namespace

namespace {

// CLEAR on the empty text changes nothing; a wrong digit of the number
// is corrected with CLEAR: the SUBMIT goes to the corrected number.
TEST_F(SmsWrite, ClearOnAnEmptyTextAndOnAWrongDigit) {
  Boot();
  if (HasFatalFailure()) return;
  Menu();
  if (HasFatalFailure()) return;
  Type({"CLEAR", "."});
  ExpectScreen("sms-write-clear-empty");
  Type({"2", "."});  // "A": the text starts with a capital still
  EXPECT_EQ(SendTo1002("sms-write-number-corrected", {"1", "0", "0", "3", "CLEAR", "2"}), "A");
}

}  // namespace

namespace {

// Symbols from the menu: the table over the text, a key picks its cell's
// symbol and the table stays; OK puts the text back with the symbol, the
// method before it goes on and SEND asks for the number (the title and
// soft keys of the table stay on the text: not judged here).
TEST_F(SmsWriteSwitch, SymbolsPickedFromTheTableJoinTheText) {
  Boot();
  if (HasFatalFailure()) return;
  Menu();
  if (HasFatalFailure()) return;
  Type({"2", "."});  // "A"
  Switch(3, 5);
  if (HasFatalFailure()) return;
  Type({"2", "."});  // the third cell: ","
  ExpectScreen("sms-write-symbols");
  Press("LSK");
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Type({"3", "."});
  EXPECT_EQ(SendTo1002(nullptr), "A,d");
}

}  // namespace

namespace {

// After "Message sent" the way back is the Messages menu; END, END leave
// it with no script running (the text editor's screen, stored by its send
// key, came back there with the text sent), and the next "Create" starts
// an empty text.
TEST_F(SmsWrite, AfterASendEndLeavesForIdleAndCreateStartsEmpty) {
  Boot();
  if (HasFatalFailure()) return;
  Menu();
  if (HasFatalFailure()) return;
  Type({"4", "4", ".", "4", "4", "4", "."});
  ASSERT_EQ(SendTo1002(nullptr), "Hi");
  handset->RunFor(4 * kSecond);  // the report's time
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S)) << "not back in the Messages menu";
  Type({"END", ".", "END", "."});
  EXPECT_EQ(gs_look.s_me.v_State, MCC_ZERO_S) << "no script left running: the text sent came back";
  Menu();
  if (HasFatalFailure()) return;
  Type({"2", "."});  // "A" alone
  ExpectScreen("sms-write-after-send");
}

}  // namespace
namespace {

// The capital first letter is for that letter alone, whether the time-out
// or the next key closes it; the same key again changes the open letter,
// still a capital. The panel and the SUBMIT hold the text.
struct Capital {
  const char* name;
  std::vector<std::string> keys;
  const char* text;
};
const Capital k_Capitals[] = {{"next-key", {"2", "3", "4", "5", ".", "6", "7", "."}, "Adgjmp"},
                              {"same-key", {"2", "2", "3", "3", "3", "4", "."}, "Bfg"}};

TEST_F(SmsWrite, TheFirstCapitalEndsWithItsLetter) {
  for (const Capital& c : k_Capitals) {
    SCOPED_TRACE(c.name);
    Boot();
    if (HasFatalFailure()) return;
    Menu();
    if (HasFatalFailure()) return;
    Type(c.keys);
    ExpectScreen((std::string("sms-write-capital-") + c.name).c_str());
    EXPECT_EQ(SendTo1002(nullptr), c.text);
    TearDown();
    seen.clear();
  }
}

}  // namespace
