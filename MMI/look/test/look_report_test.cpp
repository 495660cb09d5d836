// Text, report and confirmation instructions on the framework's test rig:
// report waits (time-out, closing keys, interruptions), the report tones,
// confirmations and their labels, positioned texts.
#include <cstring>

#include "cyc.h"
#include "dscr.h"
#include "lk5popup.h"
#include "lk6ctx.h"
#include "lk8nav.h"
#include "lk8report.h"
#include "looktest.h"
#include "navscripts.h"
#include "rtke.h"
#include "rtkproc.h"
#include "settings.h"

using namespace looktest;

// These definitions take the place of the keyboard, display and melody functions. Drawn texts and
// started melodies become strings in g_Calls, in call order, and the tests look them up with Saw,
// so changing a string's layout here means changing the expected strings below.
void lk2_set_keyboard(u8 vp_Config) { gv_KbdConfig = vp_Config; }
void lk4_9LcdInvalidate(s16, s16, s16, s16, u8, u8) {}
// The texts written: "win <window> <format> <invalid> <text>" and
// "pos <x>,<y> <w>x<h> f<font> <format> <invalid> <text>".
void lk4_7WriteWindow(char w, const char* t, int n, u16 f, u8 inv, u8) {
  // The text is taken by its length n, so it need not be terminated. The format prints in decimal:
  // 0x05 appears as 5.
  g_Calls.push_back("win " + std::to_string(int{w}) + " " + std::to_string(f) + " " + std::to_string(inv) + " " +
                    std::string(t, static_cast<size_t>(n)));
}
// The unnamed parameters are not recorded, so no test notices a change in them.
void lk4_10WriteWindow1(s16 x, s16 y, s16 w, s16 h, u8 font, const char* t, int n, u16 f, u8 inv, u8, u16, u8) {
  g_Calls.push_back("pos " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                    std::to_string(h) + " f" + std::to_string(font) + " " + std::to_string(f) + " " +
                    std::to_string(inv) + " " + std::string(t, static_cast<size_t>(n)));
}
// The melodies started, "mel <id>/<level>/<priority>".
void hmel1_20SendStartMessage(u8 vp_Id, u8 vp_Level, u8 vp_Priority, u8, u32, u8) {
  g_Calls.push_back("mel " + std::to_string(vp_Id) + "/" + std::to_string(vp_Level) + "/" +
                    std::to_string(vp_Priority));
}

namespace {

// The first operand is the type that shows up in ReportType, the second the time, and 700 the text
// id. Tests take "task 0/99" as the sign that the script got past the waiting instruction into
// AFTER.
constexpr t_mcc k_Report3s[] = {I(MCC_REPORT, 1, 3, 0, 700), AFTER};
constexpr t_mcc k_Report10[] = {I(MCC_REPORT, 10, 2, 0, 700), AFTER};
// Differs from k_Report3s only in the last operand, 4. With it v_MsgToBeRestored stays 0 and an
// indication is stored instead of ending the report.
constexpr t_mcc k_Hold[] = {I(MCC_REPORT, 1, 3, 0, 700, nullptr, 4), AFTER};
constexpr t_mcc k_ReportMore[] = {I(MCC_REPORT_MORE, 6, 3, 0, 700), AFTER};
// The last operand ends up in v_KeyFilter and decides which keys the confirmation accepts.
constexpr t_mcc k_Confirm[] = {I(MCC_CONFIRM, 0, 72, 26, 700, nullptr, 0x0103), AFTER};
constexpr t_mcc k_SetConfirm[] = {I(MCC_SET_CONFIRM, 0, 0x0001), AFTER};

class Report : public LookTest {
 protected:
  void SetUp() override {
    LookTest::SetUp();
    DrainMmiTask();
    // The light requests' mailbox is emptied.
    const u8 cyc = rtktest_TaskOf(PROCESS_CYC);
    StartTask(cyc, 230, [cyc] {
      for (;;) {
        st_RtkObject o{};
        // Only message objects carry memory to give back; after a failed receive or another kind
        // of object the loop just waits again.
        if (RtkReceive(cyc, &o) == RTK_OK && o.v_TypeOfObj == RTK_OBJ_MESSAGE)
          RtkReleaseMemory(o.u_ReceivedObj.p_MessageAddress);
      }
    });
    // Tests start out of a call with no flags left over; those that need a call set FL_INCALL
    // themselves.
    gs_look.v_flag = 0;
    keytone_volume = 3;
    FolderCloseId = 0;
    lk3_0InitEditBuffer();
  }
  // A test may end with a report still waiting or an indication still stored, so both are removed
  // before the base class takes the rig down.
  void TearDown() override {
    lk5_3DeleteAllStoredMsg();
    RtkStopTimer(lk_TimerId(TIMER_DISPLAY));
    LookTest::TearDown();
  }
  static t_me& Me() { return gs_look.s_me; }
  static u16 State() { return Me().v_State; }
  // Matches whole strings, not parts of them. g_Calls grows until it is cleared, so a check that
  // something is absent needs a clear before the step under test.
  static bool Saw(const std::string& c) { return std::find(g_Calls.begin(), g_Calls.end(), c) != g_Calls.end(); }
  // Clearing first means that a following Saw speaks for this key alone.
  static void Press(u8 k, u8 d = 0) {
    g_Calls.clear();
    Dispatch(Key(k, d));
  }
};

TEST_F(Report, AReportEndsByItsTimeOutWithRestoreKindSixtyThree) {
  Start(k_Report3s);
  EXPECT_EQ(State(), MCC_REPORT_S);
  EXPECT_EQ(ReportType, 1);
  EXPECT_TRUE(Saw("mel 127/3/5"));
  EXPECT_EQ(Me().v_MsgToBeRestored, 4);
  Press(LK_K_OK);
  EXPECT_TRUE(Saw("tone 80")) << "OK does not close a report";
  EXPECT_EQ(State(), MCC_REPORT_S);
  g_Calls.clear();
  // The expiry is dispatched by hand, so the test does not wait out the report's time. The clear
  // above ensures that "task 0/99" comes from the timer and not from the refused key.
  DispatchTimer(lk_TimerId(TIMER_DISPLAY));
  EXPECT_EQ(ReportType, 0);
  EXPECT_EQ(ReportStr, nullptr);
  EXPECT_TRUE(Saw("task 0/99"));
}

TEST_F(Report, EndAndTheRightSoftKeyCloseAReport) {
  // Tone 56 marks an accepted key, where the refused OK gives tone 80.
  for (u8 k : {LK_K_END, LK_K_RSOFT}) {
    Start(k_Report3s);
    Press(k);
    EXPECT_TRUE(Saw("tone 56"));
    EXPECT_TRUE(Saw("task 0/99"));
    EXPECT_EQ(ReportType, 0);
  }
}

// A report with more: the title and the edit buffer's two entries as
// lines, closed by time-out or key with the script state cleared; with no
// lines it is a plain report.
TEST_F(Report, AReportWithMoreShowsTheBuffersLinesUnderItsTitle) {
  for (bool by_key : {false, true}) {
    // The buffer is filled again on each pass, so that closing by key starts from the same two
    // lines as closing by time-out.
    lk3_0InitEditBuffer();
    // Positions 1 and 2 supply ReportStr2 and ReportStr3; the title in ReportStr comes from text
    // 700, not from the buffer.
    lk3_1SetEditBufferPosition(1);
    lk3_2WriteEditBuffer("2");
    lk3_1SetEditBufferPosition(2);
    lk3_2WriteEditBuffer("Attempts left");
    Start(k_ReportMore);
    EXPECT_EQ(State(), MCC_REPORT_M);
    EXPECT_STREQ(ReportStr, lk_get_text(700));
    ASSERT_NE(ReportStr2, nullptr);
    ASSERT_NE(ReportStr3, nullptr);
    EXPECT_STREQ(ReportStr2, "2");
    EXPECT_STREQ(ReportStr3, "Attempts left");
    EXPECT_NE(std::strstr(DspReportStr, "2\nAttempts left"), nullptr) << DspReportStr;
    Press(LK_K_OK);
    EXPECT_TRUE(Saw("tone 80")) << "OK does not close it";
    g_Calls.clear();
    if (by_key) Press(LK_K_END);
    else DispatchTimer(lk_TimerId(TIMER_DISPLAY));
    EXPECT_TRUE(Saw("task 0/99"));
    EXPECT_EQ(ReportStr, nullptr);
    EXPECT_EQ(ReportStr2, nullptr);
    EXPECT_EQ(ReportStr3, nullptr);
  }
  // With the buffer emptied the same script waits in MCC_REPORT_S instead of MCC_REPORT_M.
  lk3_0InitEditBuffer();
  Start(k_ReportMore);
  EXPECT_EQ(State(), MCC_REPORT_S);
  EXPECT_STREQ(ReportStr, lk_get_text(700));
}

namespace {
bool g_LitCall;  // a call keeps the light on
// The text instructions write the edit buffer's entry, each by its own
// rules, and go on; an empty entry writes nothing. MCC_TPRESENT 7 waits as a
// report, 8 as a confirmation on OK and the exit keys.
TEST_F(Report, ThePresentFamilyWritesItsAreas) {
  // Read from the font table, so the expected boxes follow a change of the font's height.
  const std::string h1 = std::to_string(aFontHeight[1]);
  // The widths follow from x. From 10, width 108 leaves 10 free on both sides of 128, while 118
  // runs up to 128, as does 58 from 70. In the formats, 0x105 reaches the writer as 5, the text
  // too wide for its box turns 5 into 1, and MCC_PRESENTPOS1 adds 0x1000, giving 4101.
  struct Case {
    t_mcc op;
    const char* text;
    std::string want;
  } cases[] = {
      {I(MCC_PRESENT, 39, 0x05), "ok", "win 39 5 1 ok"},
      {I(MCC_PRESENTINVALID, 39, 0x05), "ok", "win 39 5 0 ok"},
      {I(MCC_PRESENTPOS, 10, 40, 0x105, 1, nullptr, 1), "ok", "pos 10,40 108x" + h1 + " f1 5 1 ok"},
      {I(MCC_PRESENTPOS, 10, 40, 0x05, 1, nullptr, 1), "a text far wider than the box",
       "pos 10,40 108x" + h1 + " f1 1 1 a text far wider than the box"},
      {I(MCC_PRESENTPOS1, 70, 40, 0x05, 1, nullptr, 1), "ok", "pos 70,40 58x" + h1 + " f1 4101 1 ok"},
      {I(MCC_INVALID_PRESENTPOS, 10, 40, 0x05, 30, nullptr, 1), "ok", "pos 10,40 118x30 f1 5 0 ok"},
      {I(MCC_PRESENTPOS_WAP, 10, 40, 0x05, 1, nullptr, 1), "ok", "pos 10,40 118x48 f1 5 1 ok"},
      {I(MCC_PRESENTPOS, 10, 40, 0x05, 1, nullptr, 1), "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    lk3_0InitEditBuffer();
    lk3_2WriteEditBuffer(c.text);
    const t_mcc script[] = {c.op, AFTER};
    g_Calls.clear();
    Start(script);
    // Starting a script records other calls too, so only the strings with a drawing prefix are
    // kept. Comparing the whole list also catches a text drawn twice.
    std::vector<std::string> writes;
    for (const std::string& k : g_Calls)
      if (k.rfind("win ", 0) == 0 || k.rfind("pos ", 0) == 0) writes.push_back(k);
    EXPECT_EQ(writes, c.want.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.want});
    EXPECT_TRUE(Saw("task 0/99")) << "the script goes on";
  }
  constexpr t_mcc k_Ss7[] = {I(MCC_TPRESENT, 7, 3), AFTER};
  constexpr t_mcc k_Ss8[] = {I(MCC_TPRESENT, 8, 3), AFTER};
  Start(k_Ss7);
  EXPECT_EQ(State(), MCC_REPORT_S);
  EXPECT_EQ(ReportType, 7);
  Start(k_Ss8);
  EXPECT_EQ(State(), MCC_CONFIRM_S);
  EXPECT_EQ(Me().v_KeyFilter, 0x0303);
  EXPECT_EQ(ReportStr, nullptr);
}

}  // namespace
// Defined outside the unnamed namespace because it needs external linkage to be called from other
// sources; g_LitCall lets a test choose the answer.
bool cal4_43IsCallInStateLcdOn() { return g_LitCall; }
namespace {
std::vector<t_hen_MobiCycActiveMainlightReq> g_Mainlight;
// Checks the operation type before the cast, since other messages may pass through the hook. It
// keeps a copy rather than the pointer because the task started in SetUp releases the messages it
// receives.
void RecordMainlight(t_MsgHeader* m) {
  if (m->v_OperationType == MOBI_CYC_ACTIVE_MAINLIGHT_REQ)
    g_Mainlight.push_back(*reinterpret_cast<t_hen_MobiCycActiveMainlightReq*>(m));
}
}  // namespace

// A report with more: silent with bit 15 of its time, none of the plain
// report's low-battery and alarm tones; in a call with bit 6 of the flags the
// main light takes the light and dim settings.
TEST_F(Report, AReportWithMoreSoundsAndLightsByItsOwnRules) {
  constexpr t_mcc k_Quiet[] = {I(MCC_REPORT_MORE, 1, 0x8003, 0, 700), AFTER};
  constexpr t_mcc k_Info[] = {I(MCC_REPORT_MORE, 1, 3, 0, 700), AFTER};
  constexpr t_mcc k_Low[] = {I(MCC_REPORT_MORE, 10, 3, 0, 700), AFTER};
  // The type picks the melody: 1 gives 127, 6 gives 128 and 10 gives none. 0x8003 is time 3 with
  // bit 15 set, which silences type 1.
  const struct {
    const t_mcc* script;
    const char* mel;  // null: none
  } cases[] = {{k_Quiet, nullptr}, {k_Info, "mel 127/3/5"}, {k_Low, nullptr}, {k_ReportMore, "mel 128/3/5"}};
  for (const auto& c : cases) {
    g_Calls.clear();
    Start(c.script);
    const bool any = std::any_of(g_Calls.begin(), g_Calls.end(), [](const std::string& x) { return x.rfind("mel ", 0) == 0; });
    if (c.mel == nullptr) EXPECT_FALSE(any);
    else EXPECT_TRUE(Saw(c.mel)) << c.mel;
    // Each script leaves its report waiting, so the context is cleared before the next one starts.
    lk6_ClearOneContext(CT_CURRENT, 0);
  }
  gv_DisplayOns = 0;
  gv_backlight = 1;
  gv_dim = 2;
  g_Mainlight.clear();
  auto* const recorder = p_RtkProcessTracePoint2;
  p_RtkProcessTracePoint2 = RecordMainlight;
  // Bit 6 is the 0x40 here, set together with the call flag.
  gs_look.v_flag = FL_INCALL | 0x40;
  g_LitCall = true;
  Start(k_Info);
  g_LitCall = false;
  ASSERT_EQ(g_Mainlight.size(), 1u);
  EXPECT_EQ(g_Mainlight[0].v_MainlightActiveTime, 30000u);
  EXPECT_EQ(g_Mainlight[0].v_MainlightDimTime, 30000u);
  EXPECT_EQ(g_Mainlight[0].v_MainlightLoop, 1);
  // The loop's last pass cleared g_Calls and its script sounds melody 128, so a 127 found here
  // could only come from the start in the call.
  EXPECT_FALSE(Saw("mel 127/3/5")) << "in a call";
  p_RtkProcessTracePoint2 = recorder;
}

TEST_F(Report, TheLowBatteryReportSoundsByTheCall) {
  g_Calls.clear();
  Start(k_Report10);
  EXPECT_TRUE(Saw("mel 131/1/5")) << "folder open, out of a call";
  // Leaves the first report's wait, so the second start begins afresh, now with the call flag set.
  lk2_11init_menu_edit_fsm();
  gs_look.v_flag = FL_INCALL;
  g_Calls.clear();
  Start(k_Report10);
  EXPECT_TRUE(Saw("mel 85/2/2"));
  EXPECT_FALSE(Saw("mel 131/1/5"));
}

TEST_F(Report, IndicationsYieldUnlessTheReportHoldsThem) {
  Start(k_Report3s);
  g_Calls.clear();
  Dispatch(Msg(lkop::APPI_CALL_USER_ALERT_IND, 45, {0, 0, 0, 0}));
  EXPECT_EQ(ReportType, 0);
  EXPECT_NE(State(), MCC_REPORT_S);

  Start(k_Hold);
  // The plain report holds 4 here; 0 goes with keeping the indication for later.
  EXPECT_EQ(Me().v_MsgToBeRestored, 0);
  Dispatch(Msg(lkop::APPI_CALL_USER_ALERT_IND, 45, {0, 0, 0, 0}));
  EXPECT_EQ(State(), MCC_REPORT_S);
  EXPECT_EQ(StoredCount(), 1u) << "kept for replay";
}

TEST_F(Report, AConfirmationShowsExitLabelsAsTheExitIconAndWaitsForItsKeys) {
  struct Case {
    u8 slot;
    u16 label;
    u8 icon;
  };
  // Slot and label decide together: label 26 gives icon 13 in slot 0 but none in slot 22, where
  // label 44 gives it.
  for (const Case& c : {Case{0, 26, 13}, Case{0, 27, 0}, Case{0, 128, 13}, Case{22, 44, 13}, Case{22, 26, 0}}) {
    SCOPED_TRACE(std::to_string(c.slot) + "/" + std::to_string(c.label));
    EXPECT_EQ(lk8_ConfirmExitIcon(c.slot, c.label), c.icon);
  }
  Start(k_Confirm);
  EXPECT_EQ(State(), MCC_CONFIRM_S);
  EXPECT_EQ(Me().v_KeyFilter, 0x0103);
  // Refused keys leave the confirmation waiting, which is why the left soft key can still close it
  // afterwards.
  Press(LK_K_RSOFT);
  EXPECT_TRUE(Saw("tone 80"));
  Press(LK_K_VOL_UP);
  EXPECT_TRUE(Saw("tone 80")) << "out of the filter";
  Press(LK_K_LSOFT);
  EXPECT_TRUE(Saw("tone 56"));
  EXPECT_TRUE(Saw("task 0/99"));
}

TEST_F(Report, TheConfirmWaitWithoutDrawingYieldsToIndications) {
  Start(k_SetConfirm);
  EXPECT_EQ(State(), MCC_CONFIRM_S);
  g_Calls.clear();
  Dispatch(Msg(lknav::APPI_NET_REGISTRATION_IND, 1, {0, 0, 0, 0}));
  EXPECT_NE(State(), MCC_CONFIRM_S);
  EXPECT_FALSE(Saw("store ctx")) << "a registration resets without storing";
}

TEST_F(Report, APositionedTextWiderThanItsBoxIsNotCentred) {
  s16 w = 0;
  const char* wide = "a text far wider than the box";
  // Guards the premise: if the text measured 108 or less in font 1, the next check would prove
  // nothing.
  ASSERT_GT(CountImagLength(reinterpret_cast<const u8*>(wide), static_cast<u16>(std::strlen(wide)), 1), 108u);
  // The 0x04 bit is dropped, so 0x05 becomes 0x01, while the width stays that of the box and not
  // of the text.
  EXPECT_EQ(lk8_PresentPosFormat(10, 0x05, 1, wide, &w), 0x01);
  EXPECT_EQ(w, 108);
  EXPECT_EQ(lk8_PresentPosFormat(10, 0x05, 1, "ok", &w), 0x05);
  // From x 70 the box is 128 - 70 = 58 wide; the short text fits, so 0x04 is kept.
  EXPECT_EQ(lk8_PresentPosFormat(70, 0x04, 1, "ok", &w), 0x04);
  EXPECT_EQ(w, 58);
}

}  // namespace
