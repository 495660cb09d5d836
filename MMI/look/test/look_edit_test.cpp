// Editing instructions on the framework's test rig: the editor a script
// opens, the start and editing waits with the messages of a test editor
// process built here, and the small instructions around them.
#include <cstring>

#include "lk5popup.h"
#include "lk6ctx.h"
#include "lk8edit.h"
#include "lk8input.h"
#include "lk8nav.h"
#include "looktest.h"
#include "navscripts.h"
#include "rtke.h"

using namespace looktest;

void lk2_set_keyboard(u8 vp_Config) { gv_KbdConfig = vp_Config; }
void lk4_9LcdInvalidate(s16, s16, s16, s16, u8, u8) {}
// Internal events and the stored input mode.
void lk2_send_internal_event(u16 vp_Event) { g_Calls.push_back("event " + std::to_string(vp_Event)); }
void set1_1write_eepromT9(const u8* pp_Data) { g_Calls.push_back("input mode " + std::to_string(*pp_Data)); }
// The messaging module's memory-full refresh.
void sms2_54UpdateLookFlag(u8 vp_Flag) { g_Calls.push_back("sms flags " + std::to_string(vp_Flag)); }
void sms2_57CtrlMsgIcon() { g_Calls.push_back("sms icon"); }
// A call ringing (state 4) or not.
static bool g_Ringing;
bool cal4_3IsCallInState(u8 vp_State) { return vp_State == 4 && g_Ringing; }

namespace {

// Editor-process messages as the editor process lays them out (bytes after
// the 8-byte header).
Bytes Le(Bytes b, size_t at, u16 v) {
  b[at] = static_cast<u8>(v), b[at + 1] = static_cast<u8>(v >> 8);
  return b;
}
Bytes StartCnf(const std::string& s, u8 id = 2, u16 cursor = 0xFFFF, s16 remain = 20, u8 mode = 0) {
  Bytes b(22 + s.size() + 1, 0);
  b = Le(b, 4, cursor == 0xFFFF ? static_cast<u16>(s.size()) : cursor);
  b[6] = 1;                                   // cursor type
  b = Le(b, 8, static_cast<u16>(s.size()));   // input length
  b[11] = id;
  b = Le(b, 12, static_cast<u16>(remain));
  b[14] = mode;
  std::memcpy(b.data() + 22, s.data(), s.size());
  return b;
}
Bytes Echo(const std::string& s, u8 press = 0, u16 cursor = 0xFFFF, s16 remain = 20, u8 mode = 0) {
  Bytes b(24 + s.size() + 1, 0);
  b = Le(b, 4, cursor == 0xFFFF ? static_cast<u16>(s.size()) : cursor);
  b[6] = 1;
  b[11] = press;
  b = Le(b, 12, static_cast<u16>(s.size()));
  b = Le(b, 14, static_cast<u16>(remain));
  b[16] = mode;
  std::memcpy(b.data() + 24, s.data(), s.size());
  return b;
}

Bytes StateCnf(const std::string& s, u8 id = 2) {
  Bytes b(26 + s.size() + 1, 0);
  b = Le(b, 6, static_cast<u16>(s.size()));
  b = Le(b, 12, static_cast<u16>(s.size()));
  b[15] = id;
  std::memcpy(b.data() + 26, s.data(), s.size());
  return b;
}

constexpr u16 k_Filter = 0x0103;  // SEND/OK, END, left soft key
// The editor, then "task 0/99" and exit.
constexpr t_mcc k_Dial[] = {I(MCC_EDIT, 0, 12 | 0x80, k_Filter, 500), AFTER};
constexpr t_mcc k_Name[] = {I(MCC_EDIT, 0, 21, k_Filter, 501), AFTER};
constexpr t_mcc k_Search[] = {I(MCC_EDIT, 0, ED_PBSEARCH, 0x0033, 0), AFTER};
constexpr t_mcc k_Stk[] = {I(MCC_EDIT, 0, 39, k_Filter, 0), AFTER};
constexpr t_mcc k_Password[] = {I(MCC_EDIT, 0, 54, k_Filter, 0), AFTER};
constexpr t_mcc k_Small[] = {I(MCC_SET_EDIT_PARAM, 0, 77), I(MCC_T9PARAM, 3, 4, 100, 40, nullptr, 0x3123),
                             I(MCC_EBUF, 2), I(MCC_EBUF, 9), I(MCC_EDIT_END), AFTER};

class Edit : public LookTest {
 protected:
  void SetUp() override {
    LookTest::SetUp();
    // The requests to the editor process (task 15) are dropped as they come.
    DrainMmiTask();
    gs_Editor = t_editor{};
    gs_Editor.s_InputBox.T9Mode = 0;
    std::memset(v_EditSaving, 0, sizeof v_EditSaving);
    lk3_0InitEditBuffer();
    din3_GdClearReports();
  }
  void TearDown() override {
    lk5_3DeleteAllStoredMsg();
    InputBox_Destroy(&gs_Editor.s_InputBox);
    LookTest::TearDown();
  }
  static t_me& Me() { return gs_look.s_me; }
  static u16 State() { return Me().v_State; }
  static bool Saw(const std::string& c) { return std::find(g_Calls.begin(), g_Calls.end(), c) != g_Calls.end(); }
  static int Count(const std::string& c) { return static_cast<int>(std::count(g_Calls.begin(), g_Calls.end(), c)); }
  static bool Sent(u16 op) {
    for (const t_MsgHeader& h : g_Sent)
      if (h.v_OperationType == op) return true;
    return false;
  }
  static void FromEdp(u16 op, const Bytes& b) { Dispatch(Msg(op, PROCESS_EDP, b)); }
  static void Press(u8 k, u8 d = 0, u8 press = 0) { Dispatch(Key(k, d, press)); }
  // Opens the script and lets the editor start on s.
  static void Open(const t_mcc* pp_Script, const std::string& s = "") {
    Start(pp_Script);
    FromEdp(APPI_EDP_INIT_EDITOR_CNF, StartCnf(s));
    g_Calls.clear();
  }
};

TEST_F(Edit, AnEditorOpensWithItsFilterLongKeysKeyboardAndTitleByEditor) {
  struct Case {
    const t_mcc* script;
    u8 editor, keyboard, long_keys;
  };
  const Case cases[] = {{k_Dial, 12, 6, 1}, {k_Name, 21, 6, 0}, {k_Search, ED_PBSEARCH, 7, 0}, {k_Stk, 39, 6, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.editor});
    g_Sent.clear();
    std::strcpy(v_EditSaving, "old");
    Start(c.script);
    EXPECT_EQ(State(), MCC_EDIT_START_S);
    EXPECT_EQ(Me().v_MsgToBeRestored, 0);
    EXPECT_EQ(Me().v_KeyFilter, c.script->v_attrib3);
    EXPECT_EQ(gs_Editor.v_Editor, c.editor);
    EXPECT_EQ(gv_KbdConfig, c.keyboard);
    EXPECT_EQ(gv_accept_long_key, c.long_keys);
    EXPECT_TRUE(Sent(APPI_EDP_INIT_EDITOR_REQ));
    if (c.editor == ED_PBSEARCH) {
      EXPECT_STREQ(v_EditSaving, "") << "the search string is cleared";
    }
    lk2_11init_menu_edit_fsm();
  }
}

TEST_F(Edit, TheStartConfirmationTakesTheEditorAndABadOneIsRefused) {
  Start(k_Name);
  // A string with no terminator inside the message: reported, still waiting.
  Bytes bad = StartCnf("abc");
  bad.back() = 'x';
  FromEdp(APPI_EDP_INIT_EDITOR_CNF, bad);
  EXPECT_EQ(State(), MCC_EDIT_START_S);
  EXPECT_EQ(Reports(), "2:86010A20 ");
  EXPECT_FALSE(gs_Editor.v_Started);
  // A short one.
  FromEdp(APPI_EDP_INIT_EDITOR_CNF, {1, 2, 3});
  EXPECT_EQ(State(), MCC_EDIT_START_S);

  FromEdp(APPI_EDP_INIT_EDITOR_CNF, StartCnf("hello", 3, 2, -4, 2));
  EXPECT_EQ(State(), MCC_EDIT_S);
  EXPECT_EQ(Me().v_MsgToBeRestored, 4);
  EXPECT_TRUE(gs_Editor.v_Started);
  EXPECT_EQ(gs_Editor.v_EditorId, 3);
  EXPECT_STREQ(gs_Editor.v_EditedString, "hello");
  EXPECT_EQ(gs_Editor.v_InputLength, 5);
  EXPECT_EQ(gs_Editor.v_nbRemain, -4);
  EXPECT_EQ(gs_Editor.s_InputBox.T9Mode, 2);
  EXPECT_EQ(gs_Editor.s_InputBox.cursor.index, 2);
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "hello");
}

TEST_F(Edit, ARefusedStartStopsEveryEditorAndPassesTheError) {
  Start(k_Name);
  g_Sent.clear();
  g_Calls.clear();
  FromEdp(APPI_EDP_INIT_EDITOR_ERR, {});
  EXPECT_TRUE(Sent(APPI_EDP_END_EDITOR_REQ));
  EXPECT_NE(State(), MCC_EDIT_START_S);
  EXPECT_FALSE(Saw("task 0/99"));
}

TEST_F(Edit, DigitsTypedBeforeTheDialEditorStartsAreReplayedBehindItsString) {
  lk3_2WriteEditBuffer("0");
  Start(k_Dial);
  Press(LK_K_DIGIT, 1);
  Press(LK_K_DIGIT, 2);
  Press(LK_K_UP);  // not a digit: consumed
  EXPECT_STREQ(EditString, "12");
  EXPECT_EQ(SavedPhoneNumLnegth, 2);
  EXPECT_EQ(StoredCount(), 2u);
  g_Calls.clear();
  FromEdp(APPI_EDP_INIT_EDITOR_CNF, StartCnf("0"));
  // The kept digits come back to the editing wait; both play the accept tone.
  for (int i = 0; i < 3 && State() == MCC_EDIT_S; ++i) DispatchTimer(lk_TimerId(TIMER_TEST));
  EXPECT_STREQ(EditString, "012");
  EXPECT_EQ(Count("tone 56"), 2);
  EXPECT_FALSE(Saw("tone 80"));
  EXPECT_TRUE(Saw("task 0/99"));
}

TEST_F(Edit, DigitsBeforeTheStartStopAtNinetyNineWithTheTerminator) {
  Start(k_Dial);
  // The stored-message table keeps 20; the count never passes what is kept
  // nor 99 characters.
  for (int i = 0; i < 30; ++i) Press(LK_K_DIGIT, 7);
  EXPECT_EQ(SavedPhoneNumLnegth, StoredCount());
  EXPECT_EQ(std::strlen(EditString), SavedPhoneNumLnegth);
  lk5_3DeleteAllStoredMsg();
  std::memset(EditString, '7', 99);
  EditString[99] = 0;
  SavedPhoneNumLnegth = 99;
  Press(LK_K_DIGIT, 7);
  EXPECT_EQ(SavedPhoneNumLnegth, 99);
  EXPECT_EQ(EditString[99], 0);
  EXPECT_EQ(std::strlen(EditString), 99u);
}

TEST_F(Edit, EchoesAreMirroredAndALongDigitAloneIsAQuickDial) {
  gs_look.v_State = MMI_STATE_OPERATIONAL;
  Open(k_Dial, "");
  FromEdp(lkedit::APPI_EDP_EDITOR_ECHO_IND, Echo("0123", 0, 2, 16));
  EXPECT_STREQ(gs_Editor.v_EditedString, "0123");
  EXPECT_EQ(gs_Editor.v_nbRemain, 16);
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "0123");
  EXPECT_EQ(State(), MCC_EDIT_S);
  // An echo whose string runs past the message changes nothing.
  Bytes bad = Echo("99");
  bad.back() = '9';
  FromEdp(lkedit::APPI_EDP_EDITOR_ECHO_IND, bad);
  EXPECT_STREQ(gs_Editor.v_EditedString, "0123");

  // A long 5 as the only character: speed dial with its digit.
  FromEdp(lkedit::APPI_EDP_EDITOR_ECHO_IND, Echo("5", 1));
  EXPECT_EQ(Digit_Value, 5);
  EXPECT_EQ(gv_accept_long_key, 0);
  EXPECT_TRUE(Sent(APPI_EDP_END_EDITOR_REQ));
}

// A key's indication suspends the editor; the echo that comes before the
// resume is confirmed keeps only its string, and only for that editor.
TEST_F(Edit, AnEchoBeforeTheResumeConfirmationKeepsOnlyItsString) {
  gs_look.v_State = MMI_STATE_OPERATIONAL;
  Open(k_Dial, "2");
  lk3_0InitEditBuffer();
  const u8 vl_Id = gs_Editor.v_EditorId;
  gs_Editor.v_Started = false;
  gv_EditorResuming = true;
  Bytes e = Echo("2#");
  e[10] = static_cast<u8>(vl_Id + 1);
  FromEdp(lkedit::APPI_EDP_EDITOR_ECHO_IND, e);
  EXPECT_STREQ(gs_Editor.v_EditedString, "2") << "another editor's echo";
  e[10] = vl_Id;
  gv_EditorResuming = false;
  FromEdp(lkedit::APPI_EDP_EDITOR_ECHO_IND, e);
  EXPECT_STREQ(gs_Editor.v_EditedString, "2") << "a stopped editor's echo";
  gv_EditorResuming = true;
  FromEdp(lkedit::APPI_EDP_EDITOR_ECHO_IND, e);
  EXPECT_STREQ(gs_Editor.v_EditedString, "2#");
  EXPECT_FALSE(gs_Editor.v_Started);
  lk3_1SetEditBufferPosition(1);
  const char* vl_Buffer = lk3_3ReadEditBuffer();
  EXPECT_TRUE(vl_Buffer == nullptr || vl_Buffer[0] == 0) << "nothing drawn or written before the resume";
  gv_EditorResuming = false;
}

// The network settings' password shows stars; the letter a multi-tap key
// is still choosing (the character cursor's) shows as typed until it is
// taken. What the editor holds stays the real text.
TEST_F(Edit, ThePasswordEditorShowsStarsButTheLetterBeingChosen) {
  gs_look.v_State = MMI_STATE_OPERATIONAL;
  enum : u8 { CURSOR_BAR = 1, CURSOR_CHAR = 2 };
  struct Case {
    const char* text;
    u16 cursor;
    u8 cursor_type;
    const char* shown;
  };
  const Case cases[] = {
      {"ab", 2, CURSOR_CHAR, "*b "},  {"ab", 2, CURSOR_BAR, "** "},    {"abc", 1, CURSOR_CHAR, "a** "},
      {"a\xC3\xA9", 3, CURSOR_CHAR, "*\xC3\xA9 "},  // a two-byte letter being chosen
      {"", 0, CURSOR_BAR, " "},
  };
  Open(k_Password, "");
  for (const Case& c : cases) {
    Bytes e = Echo(c.text, 0, c.cursor);
    e[6] = c.cursor_type;
    FromEdp(lkedit::APPI_EDP_EDITOR_ECHO_IND, e);
    const char* d = gs_Editor.s_InputBox.DspData.textinfo.data;
    ASSERT_NE(d, nullptr) << c.text;
    EXPECT_STREQ(d, c.shown) << c.text;
    EXPECT_STREQ(gs_Editor.v_EditedString, c.text);
    EXPECT_STREQ(lk3_3ReadEditBuffer(), c.text);
  }
  // Another editor shows its text.
  InputBox_Destroy(&gs_Editor.s_InputBox);
  Open(k_Name, "");
  FromEdp(lkedit::APPI_EDP_EDITOR_ECHO_IND, Echo("ab"));
  EXPECT_STREQ(gs_Editor.s_InputBox.DspData.textinfo.data, "ab ");
}

TEST_F(Edit, ALongDigitAfterOthersIsOnlyAnEcho) {
  gs_look.v_State = MMI_STATE_OPERATIONAL;
  Open(k_Dial, "12");
  Digit_Value = 0;
  FromEdp(lkedit::APPI_EDP_EDITOR_ECHO_IND, Echo("125", 1));
  EXPECT_EQ(Digit_Value, 0);
  EXPECT_EQ(gv_accept_long_key, 1);
  EXPECT_STREQ(gs_Editor.v_EditedString, "125");
}

TEST_F(Edit, KeysInTheFilterEndTheWaitOthersGiveTheErrorTone) {
  Open(k_Name, "ab");
  Press(LK_K_DIGIT, 4);
  EXPECT_TRUE(Saw("tone 80"));
  EXPECT_EQ(State(), MCC_EDIT_S);
  EXPECT_FALSE(Saw("sms icon"));
  Press(LK_K_CLEAR);  // never accepted
  EXPECT_EQ(State(), MCC_EDIT_S);
  g_Sent.clear();
  Press(LK_K_SEND);
  EXPECT_TRUE(Saw("tone 56"));
  EXPECT_TRUE(Saw("task 0/99"));
  EXPECT_TRUE(Sent(APPI_EDP_END_EDITOR_REQ)) << "the editor stops";
  EXPECT_TRUE(Saw("sms flags 0") && Saw("sms icon")) << "the message-memory-full icon refreshed";
}

TEST_F(Edit, AShortToolkitInputKeepsItsEditorAndATooLongPredictiveTextIsRefused) {
  Open(k_Stk, "a");
  gs_Editor.v_MinSize = 3;
  g_Sent.clear();
  Press(LK_K_SEND);
  EXPECT_FALSE(Saw("task 0/99")) << "the script does not read the key";
  EXPECT_TRUE(Saw("store ctx")) << "stored with its editor for the pop-up";
  // INT with help asked: the script goes on (a help request).
  Open(k_Stk, "a");
  gs_Editor.v_MinSize = 3;
  gv_HelpInfo = 1;
  constexpr t_mcc k_IntStk[] = {I(MCC_EDIT, 0, 39, 0x0100, 0), AFTER};
  Open(k_IntStk, "a");
  gs_Editor.v_MinSize = 3;
  Press(LK_K_INT);
  EXPECT_TRUE(Saw("task 0/99"));
  gv_HelpInfo = 0;

  Open(k_Name, "abcdef");
  gs_Editor.v_EditorMode = 18, gs_Editor.v_nbRemain = -2, gs_Editor.v_MinSize = 0;
  g_Calls.clear();
  Press(LK_K_SEND);
  EXPECT_FALSE(Saw("task 0/99"));
  EXPECT_TRUE(Saw("store ctx"));
}

TEST_F(Edit, ThePhonebookSearchStepsOnOnlyWhenItsStringChanged) {
  Open(k_Search, "");
  FromEdp(lkedit::APPI_EDP_EDITOR_ECHO_IND, Echo("Jo"));
  EXPECT_TRUE(Saw("task 0/99"));
  EXPECT_STREQ(v_EditSaving, "Jo");
  Open(k_Search, "");
  std::strcpy(v_EditSaving, "Jo");
  FromEdp(lkedit::APPI_EDP_EDITOR_ECHO_IND, Echo("Jo"));
  EXPECT_FALSE(Saw("task 0/99"));
  EXPECT_EQ(State(), MCC_EDIT_S);
}

TEST_F(Edit, AnEditorBackFromARestoreIsTakenAgainAndTheSearchComparesItsString) {
  Open(k_Search, "");
  std::strcpy(v_EditSaving, "Jo");
  gs_Editor.v_Started = false;  // as the restore leaves it
  gv_EditorResuming = true;
  FromEdp(lkedit::APPI_EDP_CHANGE_EDITOR_STATE_CNF, StateCnf("Jo"));
  EXPECT_TRUE(gs_Editor.v_Started);
  EXPECT_EQ(gs_Editor.v_EditorId, 2);
  EXPECT_EQ(State(), MCC_EDIT_S);
  EXPECT_FALSE(Saw("task 0/99"));
  gv_EditorResuming = true;  // restored again
  FromEdp(lkedit::APPI_EDP_CHANGE_EDITOR_STATE_CNF, StateCnf("Jon"));
  EXPECT_STREQ(gs_Editor.v_EditedString, "Jon");
  EXPECT_TRUE(Saw("task 0/99"));
}

TEST_F(Edit, AStringTypedWhileTheEditorWasSuspendedReachesTheEditBuffer) {
  // A key's indication stores and restores the context: the echo comes
  // while the editor waits for its resume and is dropped; the resume
  // carries the string.
  Open(k_Name, "");
  gs_Editor.v_Started = false;  // as the restore leaves it
  gv_EditorResuming = true;
  FromEdp(lkedit::APPI_EDP_EDITOR_ECHO_IND, Echo("1"));
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "");
  FromEdp(lkedit::APPI_EDP_CHANGE_EDITOR_STATE_CNF, StateCnf("1"));
  EXPECT_STREQ(gs_Editor.v_EditedString, "1");
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "1");
  FromEdp(lkedit::APPI_EDP_EDITOR_ECHO_IND, Echo("10"));
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "10");
  EXPECT_EQ(State(), MCC_EDIT_S);
}

TEST_F(Edit, TheMessageTooLongMenuAndIndicationsYield) {
  Open(k_Name, "x");
  FromEdp(lkedit::APPI_EDP_T9_ENTERMENU_IND, {0, 0, 0, 0, 4, 0});
  EXPECT_TRUE(Saw("store ctx"));
  Open(k_Name, "x");
  FromEdp(lkedit::APPI_EDP_T9_ENTERMENU_IND, {0, 0, 0, 0, 2, 1});
  EXPECT_EQ(gs_Editor.v_EditorState, 2);
  EXPECT_TRUE(Saw("store ctx"));
  EXPECT_NE(State(), MCC_EDIT_S);
}

// A messaging or memo input stored outside a context: the opening
// resumes that editor instead of starting one, and waits in the editing
// wait for the editor process's state confirmation.
TEST_F(Edit, AStoredInputWithoutAContextResumesItsEditor) {
  const struct {
    u8 editor, record;
  } cases[] = {{ED_BNX, LK_INPUT_BNX}, {ED_NEWMEMO, LK_INPUT_MEMO}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.editor});
    const t_mcc k_Open[] = {I(MCC_EDIT, 0, c.editor, k_Filter, 0), AFTER};
    t_UdbEditor& r = gs_StoreInputBuf[c.record];
    r = t_UdbEditor{};
    r.v_Editor = c.editor, r.v_EditorId = 5, r.v_Started = true, r.v_MaxSize = 300, r.v_InputLength = 7;
    r.a_Softkey[0] = 0x42;
    InputBox_Destroy(&gs_Editor.s_InputBox);
    gs_Editor = t_editor{};
    g_Sent.clear();
    gv_KbdConfig = 0;
    Start(k_Open);
    EXPECT_EQ(State(), MCC_EDIT_S);
    EXPECT_EQ(Me().v_MsgToBeRestored, 4);
    EXPECT_EQ(gv_KbdConfig, 6);
    EXPECT_FALSE(Sent(APPI_EDP_INIT_EDITOR_REQ)) << "no new editor";
    EXPECT_TRUE(Sent(APPI_EDP_CHANGE_EDITOR_STATE_REQ)) << "the stored one resumed";
    EXPECT_FALSE(Saw("restore ctx"));
    EXPECT_EQ(gs_Editor.v_Editor, c.editor);
    EXPECT_EQ(gs_Editor.v_EditorId, 5);
    EXPECT_EQ(gs_Editor.v_MaxSize, 300);
    EXPECT_EQ(gs_Editor.v_InputLength, 7);
    EXPECT_EQ(reinterpret_cast<const u8*>(&gs_Editor.s_Softkey)[0], 0x42);
    EXPECT_FALSE(gs_Editor.v_Started) << "until the editor process confirms";
    EXPECT_FALSE(gs_StoreInputBuf[c.record].v_Started) << "the slot cleared";
    FromEdp(lkedit::APPI_EDP_CHANGE_EDITOR_STATE_CNF, StateCnf("resumed", 5));
    EXPECT_TRUE(gs_Editor.v_Started);
    EXPECT_EQ(State(), MCC_EDIT_S);
    lk2_11init_menu_edit_fsm();
  }
  // Held in a context, the context is restored instead.
  t_UdbEditor& r = gs_StoreInputBuf[LK_INPUT_BNX];
  r = t_UdbEditor{};
  r.v_Editor = ED_BNX, r.v_Started = true, r.v_InCtx = 1, r.v_EditorCtx = 1;
  g_Sent.clear();
  const t_mcc k_Bnx[] = {I(MCC_EDIT, 0, ED_BNX, k_Filter, 0), AFTER};
  Start(k_Bnx);
  EXPECT_TRUE(Saw("restore ctx"));
  EXPECT_FALSE(Sent(APPI_EDP_CHANGE_EDITOR_STATE_REQ));
  r = t_UdbEditor{};
}

// The data connection's indications leave the editing wait: a connection
// or disconnection stores the screen first, a byte count does not.
TEST_F(Edit, DataConnectionIndicationsLeaveTheEditingWait) {
  const struct {
    u16 op;
    bool stored;
  } cases[] = {{lknav::MAPI_ATP_CONNECT_IND, true}, {lknav::MAPI_ATP_DISCONNECT_IND, true},
               {lknav::MAPI_ATP_BYTE_COUNT_IND, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op);
    Open(k_Name, "x");
    Dispatch(Msg(c.op, PROCESS_ATPCTM, Bytes(8, 0)));
    EXPECT_EQ(Saw("store ctx"), c.stored);
    EXPECT_NE(State(), MCC_EDIT_S);
  }
}

// The messaging editor's size line is redrawn by its indication, once the
// write screen has drawn it.
TEST_F(Edit, ThePackedSizeIndicationRedrawsTheMessageSize) {
  static int s_Redraws;
  s_Redraws = 0;
  gp_lk_BnxMsgSize = nullptr;
  Open(k_Name, "x");
  FromEdp(lkedit::APPI_EDP_BNX_DISPLAY_PACKEDSIZE_IND, Bytes(4, 0));
  EXPECT_EQ(State(), MCC_EDIT_S) << "without a write screen nothing to redraw";
  gp_lk_BnxMsgSize = [](bool vp_Refresh) { s_Redraws += vp_Refresh ? 1 : 100; };
  FromEdp(lkedit::APPI_EDP_BNX_DISPLAY_PACKEDSIZE_IND, Bytes(4, 0));
  EXPECT_EQ(s_Redraws, 1);
  EXPECT_EQ(State(), MCC_EDIT_S);
  gp_lk_BnxMsgSize = nullptr;
}

// The in-call editors' own indications: the call's end stores the dial
// editors in the idle stack, an alarm while a call rings waits behind the
// in-call service editor; everything else stores the screen as usual.
TEST_F(Edit, TheInCallEditorsKeepTheirScreenByTheirOwnIndicationRows) {
  const struct {
    u8 editor;
    u16 op;
    bool ringing;
    u8 stack;  // 0: kept for replay, nothing stored
  } cases[] = {
      {13, lkop::APPI_CALL_ASYNC_DISCONNECT_IND, false, 1}, {32, lkop::APPI_CALL_ASYNC_DISCONNECT_IND, false, 1},
      {33, lkop::APPI_CALL_ASYNC_DISCONNECT_IND, false, 1}, {21, lkop::APPI_CALL_ASYNC_DISCONNECT_IND, false, 2},
      {ED_SS_INCALL, lkop::MOBI_CLK_ALARM_EVENT_IND, true, 0}, {ED_SS_INCALL, lkop::MOBI_CLK_ALARM_EVENT_IND, false, 2},
      {21, lkop::MOBI_CLK_ALARM_EVENT_IND, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.editor});
    SCOPED_TRACE(c.op);
    const t_mcc k_Open[] = {I(MCC_EDIT, 0, c.editor, k_Filter, 0), AFTER};
    Open(k_Open, "12");
    g_Stores.clear();
    g_Ringing = c.ringing;
    if (c.ringing) gs_look.v_flag |= FL_INCALL;
    Dispatch(Msg(c.op, PROCESS_MMI, Bytes(8, 0)));
    g_Ringing = false;
    gs_look.v_flag &= ~FL_INCALL;
    if (c.stack == 0) {
      EXPECT_TRUE(g_Stores.empty());
      EXPECT_EQ(State(), MCC_EDIT_S) << "the editor stays";
    } else {
      ASSERT_EQ(g_Stores.size(), 1u);
      EXPECT_EQ(g_Stores[0].first, c.stack);
      EXPECT_EQ(g_Stores[0].second, 1);
      EXPECT_NE(State(), MCC_EDIT_S);
    }
    lk5_3DeleteAllStoredMsg();
    lk2_11init_menu_edit_fsm();
  }
}

// A service code typed: an editor of type 7 steps on past the editing
// instruction unless the action is 11 or 12; otherwise, and in every other
// editor, the editor is ended and the script machine starts again.
TEST_F(Edit, AServiceCodeStepsOnOnlyInATypeSevenEditor) {
  constexpr t_mcc k_Code[] = {I(MCC_EDIT, 0, 9, k_Filter, 0), AFTER};
  const struct {
    const t_mcc* script;
    u8 action;
    bool on;
  } cases[] = {{k_Code, 5, true}, {k_Code, 11, false}, {k_Code, 12, false}, {k_Name, 5, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.action});
    Open(c.script, "12");
    g_Sent.clear();
    FromEdp(lkedit::APPI_EDP_ACTIVATION_INT_IND, {0, 0, 0, 0, c.action, 0});
    EXPECT_EQ(Saw("task 0/99"), c.on) << "the next instruction";
    bool ended = false;
    for (const t_MsgHeader& h : g_Sent) ended |= h.v_OperationType == APPI_EDP_END_EDITOR_REQ;
    EXPECT_EQ(ended, !c.on) << "the editor ended";
    EXPECT_NE(State(), MCC_EDIT_S);
  }
}

// The current editor drawn again: the editing wait, ready to give way.
TEST_F(Edit, EditCurrentRedrawsTheEditorAndWaits) {
  Open(k_Name, "abc");
  InputBox_t& b = gs_Editor.s_InputBox;
  b.cursor.Op = KDX_CURSOROP_HIDE;
  Me().v_MsgToBeRestored = 0;
  constexpr t_mcc k_Current[] = {I(MCC_EDIT_CURRENT), AFTER};
  Start(k_Current);
  EXPECT_EQ(State(), MCC_EDIT_S);
  EXPECT_EQ(Me().v_MsgToBeRestored, 4);
  EXPECT_EQ(b.cursor.Op, KDX_CURSOROP_SHOW);
  EXPECT_FALSE(Saw("task 0/99"));
}

// The dial editor's box fills the screen between title and soft keys, in
// the dial fonts.
TEST_F(Edit, TheDialEditorTakesItsDisplayRecord) {
  Open(k_Dial, "12");
  const InputBox_t& b = gs_Editor.s_InputBox;
  EXPECT_EQ(gs_Editor.v_Format, 27);
  EXPECT_EQ(b.TotalPos.y, 21);
  EXPECT_EQ(b.TotalPos.w, 128);
  EXPECT_EQ(b.TotalPos.h, 90);
  EXPECT_EQ(b.TextStyle.fontsize, KRE_FONTSIZE_DIAL_LARGE);
}

// An editor resumed after another ran (the dial editor's record and format
// left in the editor record) is laid out by its own again.
TEST_F(Edit, AResumedEditorTakesItsOwnDisplayRecordAgain) {
  Open(k_Name, "ab");
  const u8 vl_Format = gs_Editor.v_Format;
  const u16 vl_Y = gs_Editor.s_InputBox.TotalPos.y;
  ASSERT_NE(vl_Format, 27);
  gs_Editor.v_Format = 27;
  gs_Editor.v_ExtInfo.TotalPos = {0, 21, 128, 90};
  gs_Editor.v_Started = false;  // as the restore leaves it
  gv_EditorResuming = true;
  FromEdp(lkedit::APPI_EDP_CHANGE_EDITOR_STATE_CNF, StateCnf("ab"));
  EXPECT_EQ(gs_Editor.v_Format, vl_Format);
  EXPECT_EQ(gs_Editor.s_InputBox.TotalPos.y, vl_Y);
  EXPECT_EQ(gs_Editor.s_InputBox.TotalPos.h, 80);
}

// The release of a key typed into the editor is no interruption: the
// editor and its string stay, and the accepted key after it ends the wait.
TEST_F(Edit, AKeyReleaseLeavesTheEditorRunning) {
  Open(k_Dial, "2");
  FromEdp(APPI_EDP_KEY_RELEASED_IND, {0, 0, 0, 0});
  EXPECT_FALSE(Saw("store ctx"));
  EXPECT_EQ(State(), MCC_EDIT_S);
  EXPECT_STREQ(gs_Editor.v_EditedString, "2");
  Press(LK_K_SEND);
  EXPECT_NE(State(), MCC_EDIT_S);
}

// Whether the editor process had been asked to end an editor when the
// script's task ran.
bool g_EndedAtTask;
void NoteEndAtTask(u8, const t_mcc*) {
  g_EndedAtTask = false;
  for (const t_MsgHeader& h : g_Sent)
    if (h.v_OperationType == APPI_EDP_END_EDITOR_REQ) g_EndedAtTask = true;
}

// An in-call editor resumed after a context restore and not yet confirmed
// by the editor process is ended there by the accepted key. Another editor
// is left open while the script's actions run (a code prompt's read its
// code there) and ended once the script has ended: left open, it took the
// digits typed next on the idle screen or the main grid.
TEST_F(Edit, AnAcceptedKeyEndsAnInCallEditorWhoseResumeIsUnconfirmed) {
  constexpr t_mcc k_InCall[] = {I(MCC_EDIT, 0, 13, k_Filter, 0), AFTER};
  g_TaskHook = NoteEndAtTask;
  for (const t_mcc* script : {k_InCall, k_Dial}) {
    Open(script, "2");
    gs_Editor.v_Started = false;  // as the restore leaves it
    gv_EditorResuming = true;
    g_Sent.clear();
    Press(LK_K_SEND);
    ASSERT_TRUE(Saw("task 0/99"));
    EXPECT_EQ(g_EndedAtTask, script == k_InCall);
    EXPECT_TRUE(Sent(APPI_EDP_END_EDITOR_REQ)) << "ended by the script's end";
    EXPECT_EQ(State(), MCC_ZERO_S);
    EXPECT_FALSE(gv_EditorResuming);
  }
}

// END abandons an editor whose resume is unconfirmed (the key press before
// it stored and restored the context) at once; an accepted key leaves it
// to the script's actions, and the script's end ends it.
TEST_F(Edit, EndEndsAnEditorWhoseResumeIsUnconfirmed) {
  const struct {
    u8 key;
    bool ended_at_task;
  } cases[] = {{LK_K_END, true}, {LK_K_SEND, false}, {LK_K_LSOFT, false}};
  g_TaskHook = NoteEndAtTask;
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.key});
    Open(k_Dial, "12");
    gs_Editor.v_Started = false;  // as the restore leaves it
    gv_EditorResuming = true;
    g_Sent.clear();
    Press(c.key);
    ASSERT_TRUE(Saw("task 0/99"));
    EXPECT_EQ(g_EndedAtTask, c.ended_at_task);
    EXPECT_TRUE(Sent(APPI_EDP_END_EDITOR_REQ));
    EXPECT_NE(State(), MCC_EDIT_S);
    EXPECT_FALSE(gv_EditorResuming);
  }
}

// A menu after an editor its key left open, in the same script: the
// editor is ended before the menu is drawn, and the menu takes its digits;
// a started editor and one stored with its context are not ended there.
TEST_F(Edit, AMenuAfterAnEditorItsKeyLeftOpenEndsTheEditor) {
  constexpr t_mcc k_NameThenGrid[] = {I(MCC_EDIT, 0, 21, k_Filter, 0), I(MCC_TRANSF, 0, 0, 0, 0, k_Main)};
  const struct {
    bool started, resuming, ended;
  } cases[] = {{false, true, true}, {true, false, false}, {false, false, false}};
  Open(k_NameThenGrid, "Bob");
  gs_Editor.v_Started = false;  // as the restore leaves it
  gv_EditorResuming = true;
  g_Sent.clear();
  Press(LK_K_LSOFT);
  ASSERT_EQ(State(), MCC_NAVIG_S) << "the grid";
  EXPECT_TRUE(Sent(APPI_EDP_END_EDITOR_REQ));
  EXPECT_FALSE(gv_EditorResuming);
  lk2_ResetScript();
  // The grid started while an editor is in each state.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resuming);
    Open(k_Name, "Bob");
    gs_Editor.v_Started = c.started;
    gv_EditorResuming = c.resuming;
    g_Sent.clear();
    Start(k_Main);
    ASSERT_EQ(State(), MCC_NAVIG_S);
    EXPECT_EQ(Sent(APPI_EDP_END_EDITOR_REQ), c.ended);
    EXPECT_FALSE(gv_EditorResuming);
    g_Calls.clear();
    Press(LK_K_DIGIT, 2);
    EXPECT_TRUE(Saw("task 0/2")) << "the digit opened item 2";
    lk2_ResetScript();
  }
}

// An editor its accepted key left open while its resume was unconfirmed,
// in a script without MCC_EDIT_END, is ended before the next editor starts
// (the phonebook's adds by keys used one of the four slots per editor and
// the fifth start was refused); a started or suspended editor is not.
TEST_F(Edit, TheNextEditorsStartEndsAnEditorItsKeyLeftOpen) {
  const struct {
    bool started, resuming, ended;
  } cases[] = {{false, true, true}, {true, false, false}, {false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resuming);
    Open(k_Name, "Bob");
    gs_Editor.v_Started = false;  // as the restore leaves it
    gv_EditorResuming = true;
    Press(LK_K_LSOFT);
    ASSERT_NE(State(), MCC_EDIT_S);
    gs_Editor.v_Started = c.started;
    gv_EditorResuming = c.resuming;
    g_Sent.clear();
    Start(k_Dial);
    ASSERT_TRUE(Sent(APPI_EDP_INIT_EDITOR_REQ));
    EXPECT_EQ(Sent(APPI_EDP_END_EDITOR_REQ), c.ended);
    if (c.ended) {
      EXPECT_EQ(g_Sent.front().v_OperationType, APPI_EDP_END_EDITOR_REQ) << "the end goes first";
    }
    EXPECT_FALSE(gv_EditorResuming);
    lk2_ResetScript();
  }
}

// A code prompt's editor, left open by the accepted key while its resume is
// unconfirmed, is ended by the next MCC_EDIT_END (each prompt would keep
// one of the editor process's four slots otherwise); a late confirmation
// of that resume is not taken for the next editor.
TEST_F(Edit, EditEndEndsAnEditorLeftOpenByItsKey) {
  constexpr t_mcc k_Prompt[] = {I(MCC_EDIT, 0, 21, k_Filter, 0), I(MCC_EDIT_END), AFTER};
  Open(k_Prompt, "");
  gs_Editor.v_EditorId = 1;
  gs_Editor.v_Started = false;  // as the restore leaves it
  gv_EditorResuming = true;
  g_Sent.clear();
  Press(LK_K_SEND);
  ASSERT_TRUE(Sent(APPI_EDP_END_EDITOR_REQ));
  EXPECT_EQ(g_Sent.back().v_OperationType, APPI_EDP_END_EDITOR_REQ);
  EXPECT_FALSE(gv_EditorResuming);
  EXPECT_TRUE(Saw("task 0/99"));

  Open(k_Name, "");
  FromEdp(lkedit::APPI_EDP_CHANGE_EDITOR_STATE_CNF, StateCnf("1234", 1));
  EXPECT_EQ(gs_Editor.v_EditorId, 2);
  EXPECT_STREQ(gs_Editor.v_EditedString, "");
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "");
}

// A resume confirmation is the resuming editor's only when it carries that
// editor's id: one of another context's editor (stored again before its
// confirmation came) is not taken for it.
TEST_F(Edit, AResumeIsConfirmedOnlyByItsOwnEditor) {
  Open(k_Name, "");
  gs_Editor.v_Started = false;  // as the restore leaves it
  gv_EditorResuming = true;
  FromEdp(lkedit::APPI_EDP_CHANGE_EDITOR_STATE_CNF, StateCnf("other", 0));
  EXPECT_FALSE(gs_Editor.v_Started);
  EXPECT_TRUE(gv_EditorResuming);
  EXPECT_EQ(gs_Editor.v_EditorId, 2);
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "");
  FromEdp(lkedit::APPI_EDP_CHANGE_EDITOR_STATE_CNF, StateCnf("own"));
  EXPECT_TRUE(gs_Editor.v_Started);
  EXPECT_FALSE(gv_EditorResuming);
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "own");
}

TEST_F(Edit, AnIncomingCallInTheWordAddEditorClosesTheWordMenuFirst) {
  constexpr t_mcc k_Add[] = {I(MCC_EDIT, 0, 27, k_Filter, 0), AFTER};
  Open(k_Add, "");
  g_Sent.clear();
  Dispatch(Msg(lkop::APPI_CALL_USER_ALERT_IND, 45, {0, 0, 0, 0}));
  ASSERT_GE(g_Sent.size(), 2u);
  EXPECT_EQ(g_Sent[0].v_OperationType, APPI_EDP_END_EDITOR_REQ);
  EXPECT_EQ(g_Sent[1].v_OperationType, APPI_EDP_T9_ENTERMENU_RSP);
  EXPECT_TRUE(Saw("store ctx"));
}

TEST_F(Edit, SoftKeyPredictiveWindowAndEditBufferInstructionsContinue) {
  Start(k_Small);
  EXPECT_EQ(gs_Editor.s_Softkey.v_ext_left, 77);
  EXPECT_EQ(T9pos.xpos, 3);
  EXPECT_EQ(T9pos.ypos, 4);
  EXPECT_EQ(T9pos.width, 100);
  EXPECT_EQ(T9pos.height, 40);
  EXPECT_EQ(T9pos.maxlength, 0x123);
  EXPECT_EQ(T9pos.type, 0x3000);
  EXPECT_TRUE(Saw("task 0/99"));
}

}  // namespace

namespace {
// APPI_EDP_T9_MODECHANGE_IND: the change type, then the editor state (mode,
// shift, tone, state, remaining count).
Bytes ModeInd(u8 type, u8 mode, s16 remain = 30) {
  Bytes b(16, 0);
  b[4] = type;
  b[8] = mode;
  return Le(b, 14, static_cast<u16>(remain));
}

// Into the symbol table and out again: the screen kept and given back, the
// symbol box made and let go, the internal events 1 and 2, the new mode
// stored as the settings keep it.
TEST_F(Edit, ModeChangesIntoAndOutOfTheSymbolTable) {
  Open(k_Name, "ab");
  FromEdp(lkedit::APPI_EDP_T9_MODECHANGE_IND, ModeInd(0, 4));
  EXPECT_EQ(gs_Editor.s_InputBox.T9Mode, 4);
  EXPECT_TRUE(Saw("event 1"));
  EXPECT_FALSE(Saw("event 2"));
  EXPECT_EQ(State(), MCC_EDIT_S);
  g_Calls.clear();
  FromEdp(lkedit::APPI_EDP_T9_MODECHANGE_IND, ModeInd(0, 2, 12));
  EXPECT_EQ(gs_Editor.s_InputBox.T9Mode, 2);
  EXPECT_EQ(gs_Editor.v_nbRemain, 12);
  EXPECT_TRUE(Saw("event 2"));
  EXPECT_TRUE(Saw("input mode 2"));
  EXPECT_EQ(State(), MCC_EDIT_S);
}

TEST_F(Edit, TheStoredInputModeFollowsTheNewMode) {
  Open(k_Name, "ab");
  const struct {
    u8 mode;
    int stored;  // -1: the stored value kept
  } cases[] = {{0, 3}, {1, 3}, {2, 2}, {3, 4}, {5, 1}, {7, 0}, {6, -1}, {8, -1}};
  for (const auto& c : cases) {
    g_Calls.clear();
    FromEdp(lkedit::APPI_EDP_T9_MODECHANGE_IND, ModeInd(0, c.mode));
    int n = 0;
    for (const std::string& x : g_Calls) n += x.rfind("input mode ", 0) == 0 ? 1 : 0;
    if (c.stored < 0)
      EXPECT_EQ(n, 0) << int(c.mode);
    else
      EXPECT_TRUE(Saw("input mode " + std::to_string(c.stored))) << int(c.mode);
  }
  // A state change stores nothing; a message shorter than its state changes nothing.
  g_Calls.clear();
  FromEdp(lkedit::APPI_EDP_T9_MODECHANGE_IND, ModeInd(1, 0));
  EXPECT_FALSE(Saw("input mode 3"));
  FromEdp(lkedit::APPI_EDP_T9_MODECHANGE_IND, Bytes{0, 0, 0, 0, 0, 0, 0, 0, 5});
  EXPECT_EQ(gs_Editor.s_InputBox.T9Mode, 0);
}

// The phonebook search leaving the symbol table searches again with the
// string it kept.
TEST_F(Edit, ThePhonebookSearchLeavingTheSymbolTableGoesOnWithItsString) {
  Open(k_Search, "");
  FromEdp(lkedit::APPI_EDP_T9_MODECHANGE_IND, ModeInd(0, 4));
  std::strcpy(v_EditSaving, "Ann");
  g_Calls.clear();
  FromEdp(lkedit::APPI_EDP_T9_MODECHANGE_IND, ModeInd(0, 0));
  EXPECT_TRUE(Saw("task 0/99"));
  EXPECT_FALSE(Saw("event 2"));
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "Ann");
}
}  // namespace
