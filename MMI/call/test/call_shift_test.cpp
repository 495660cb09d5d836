// Caller text shifting: the buffers with their gap and the line mark, one
// step per whole UTF-8 character, the timer kept only while something
// moves.
#include <algorithm>
#include <string>

#include "calint.h"
#include "dscr.h"
#include "look.h"
#include "settest.h"

using namespace settest;

extern u8 gv_ALS_ActiveLine;  // the settings' active line

namespace {

// Each test starts with an initialised call module and no line selected, so a mark left by an
// earlier test cannot reach the buffers.
class CallShift : public SetTest {
 protected:
  void SetUp() override {
    SetTest::SetUp();
    cal0_0init();
    gv_AlsLine_info = 0;
  }
  // A ringing call with this name and number, its buffers filled and the
  // shifting on.
  static void Ringing(const char* pp_Name, const char* pp_Number) {
    // The call sits in entry 3 on every use, so a second Ringing in the same test replaces the
    // texts of the first instead of adding a call.
    t_CallTrackElement& c = ga_CallTrack[3];
    c.v_State = CALL_MT_ALERT_STATE;
    c.v_CallInfo = CALL_INFO_SPEECH;
    std::snprintf(c.a_CallerName, sizeof c.a_CallerName, "%s", pp_Name);
    std::snprintf(c.a_PhoneNumber, sizeof c.a_PhoneNumber, "%s", pp_Number);
    // The state has to be set before cal_ShiftBackup, which fills the buffers from the call in
    // that state and empties them when there is none.
    gv_Call_TextShiftCallState = CALL_MT_ALERT_STATE;
    cal_ShiftBackup();
    // The flag is raised by hand. While it is 0 a step neither turns a buffer nor starts a timer.
    gv_CallTextShiftTimerStarted = 1;
  }
  static size_t Timers() { return g_Timers.size(); }
  // Hands one operation straight to cal0_5task, so an action can be checked without running a
  // script.
  static void Action(u16 vp_Code, u16 a3 = 0) {
    const t_mcc m = Op(0, vp_Code, a3);
    cal0_5task(&m);
  }
  // Pixels of rows y to y + h - 1 that are not the colour c.
  static int Other(int y, int h, u16 c) {
    // A row is 128 pixels, so Other(76, 16, c) looks at pixels 9728 to 11775, which are rows 76 to
    // 91. Given the fill colour, it counts what has been drawn over; given 0x0000, it counts what
    // stands out from the block's background.
    return static_cast<int>(std::count_if(vScreenMem + y * 128, vScreenMem + (y + h) * 128, [c](u16 p) { return p != c; }));
  }
};

TEST_F(CallShift, NameNumberAndLineActionsWriteTheShiftedCallsTexts) {
  Ringing("Bob", "0123");
  ga_CallTrack[3].v_LineId = 2;
  const struct {
    u16 code, a3;
    u8 line;
    const char* text;
  } cases[] = {
      {43, 0, 2, "Bob"}, {43, 1, 2, "Bob\xEE\xA5\xB1"}, {43, 1, 0, "Bob"}, {44, 0, 1, "0123"},
      {44, 1, 1, "0123\xEE\xA5\xB0"}, {44, 1, 0, "0123"},
  };
  for (const auto& c : cases) {
    gv_AlsLine_info = c.line;
    Action(c.code, c.a3);
    EXPECT_EQ(Entry(1), c.text) << c.code << " a3 " << c.a3 << " line " << int(c.line);
  }
  // Entry 1 still holds "0123" from the last row, so the empty text shows that the action
  // overwrites the entry even when it finds no call.
  gv_Call_TextShiftCallState = CALL_WAITING_STATE;
  Action(44, 0);
  EXPECT_EQ(Entry(1), "") << "no call in the state";

  gv_Call_TextShiftCallState = CALL_MT_ALERT_STATE;
  gv_ALS_ActiveLine = 1;
  Action(68, 0);
  EXPECT_EQ(gv_AlsLine_info, 2) << "the call's line";
  Action(68, 1);
  EXPECT_EQ(gv_AlsLine_info, 1) << "the active line";
  // This global outlives the test, so it is put back here. The checks above are EXPECTs, which let
  // the test run on to this line even when one fails.
  gv_ALS_ActiveLine = 0;
}

TEST_F(CallShift, CutTextsFitTheirLineAndKeepTheOperatedCall) {
  // 35 characters, too wide for the 128 pixels of a display row, so the cut has something to
  // remove.
  const std::string wide = "Wolfgang Amadeus Mozart Musikverlag";
  t_CallTrackElement& c = ga_CallTrack[2];
  c.v_State = CALL_ACTIVE_STATE;
  c.v_CallInfo = CALL_INFO_SPEECH;
  std::snprintf(c.a_CallerName, sizeof c.a_CallerName, "%s", wide.c_str());
  // The call is in entry 2, so a 5 that survives action 2 and turns into 2 after action 1
  // separates the two actions. Action 1 also writes the text uncut.
  gv_OperCallId = 5;
  Action(2, CALL_ACTIVE_STATE);
  const std::string cut = Entry(1);
  EXPECT_LT(cut.size(), wide.size());
  EXPECT_EQ(cut.substr(0, 8), "Wolfgang");
  EXPECT_LE(kreGetTextWidth(3, 0, reinterpret_cast<const u8*>(cut.c_str()), 0, 0), 128u);
  EXPECT_EQ(gv_OperCallId, 5) << "action 2 leaves the operated call";
  Action(1, CALL_ACTIVE_STATE);
  EXPECT_EQ(Entry(1), wide);
  EXPECT_EQ(gv_OperCallId, 2);

  Action(32);
  EXPECT_EQ(std::string(ga_call_disp_at), cut) << "the AT call's text is cut the same way";
  // With the name gone the same action falls back to the number.
  c.a_CallerName[0] = 0;
  std::snprintf(c.a_PhoneNumber, sizeof c.a_PhoneNumber, "0123");
  Action(32);
  EXPECT_STREQ(ga_call_disp_at, "0123");
  // Putting the call on hold leaves no active one, and the text is then emptied rather than kept
  // from the last run.
  c.v_State = CALL_ONHOLD_STATE;
  Action(32);
  EXPECT_STREQ(ga_call_disp_at, "") << "no active call";
}

TEST_F(CallShift, TheCallerBlockDrawsTheNameOverTheNumberOrTheNumberAlone) {
  // A fill colour that is not the block's own, so a pixel that still has it was not touched by the
  // drawing.
  const u16 k_Old = 0x1234;
  Ringing("Bob", "0123");
  std::fill(vScreenMem, vScreenMem + 128 * 128, k_Old);
  Action(73);
  // Together with the next check this bounds the block to rows 74 to 110: rows 0 to 73 and 111 to
  // 127 keep the fill.
  EXPECT_EQ(Other(0, 74, k_Old), 0) << "nothing above the block";
  EXPECT_EQ(Other(111, 17, k_Old), 0) << "nothing under it";
  EXPECT_GT(Other(76, 16, 0x0000), 0) << "the name";
  EXPECT_GT(Other(94, 16, 0x0000), 0) << "the number";

  Ringing("", "0123");
  std::fill(vScreenMem, vScreenMem + 128 * 128, k_Old);
  Action(73);
  // Rows 74 to 84 must be 0x0000 and not the fill, so the block is cleared even where it has no
  // text. Without a name the number moves up from row 94 to row 85.
  EXPECT_EQ(Other(74, 11, 0x0000), 0) << "no name line";
  EXPECT_GT(Other(85, 16, 0x0000), 0) << "the number alone";
  EXPECT_EQ(Other(101, 10, 0x0000), 0);

  ga_CallTrack[4].v_State = CALL_ACTIVE_STATE;
  std::snprintf(ga_CallTrack[4].a_CallerName, CALL_NUMBER_SIZE, "Ann");
  std::fill(vScreenMem, vScreenMem + 128 * 128, k_Old);
  // Action 32 prepares the active call's text and action 33 draws it, so they have to run in this
  // order.
  Action(32);
  Action(33);
  EXPECT_GT(Other(76, 16, 0x0000), 0) << "the AT call's text on the name line";
  // Unlike the caller block, this drawing leaves rows 92 to 127 alone.
  EXPECT_EQ(Other(92, 36, k_Old), 0);
}

TEST_F(CallShift, LongNumberGetsItsGapAndMovesOneDigitPerStep) {
  Ringing("", "01234567890123456789");
  // A number too wide for its line gets two spaces at its end, which keep the last digit apart
  // from the first one when the text turns.
  EXPECT_EQ(std::string(ga_Call_ShiftNumber), "01234567890123456789  ");
  cal0_7TaskCalShiftText(1);
  EXPECT_EQ(std::string(ga_Call_ShiftNumber), "1234567890123456789  0");
  // An ASSERT, because the next lines read the first timer and must not run on an empty list.
  ASSERT_EQ(Timers(), 1u);
  EXPECT_EQ(g_Timers[0].v_Id, lk_TimerId(0x2B));
  EXPECT_EQ(g_Timers[0].v_Count, 55u);
  // 20 digits and 2 spaces make 22 characters. The step above and these 21 bring the text back to
  // its start.
  for (int i = 0; i < 21; ++i) cal0_7TaskCalShiftText(1);
  EXPECT_EQ(std::string(ga_Call_ShiftNumber), "01234567890123456789  ") << "a whole turn";
}

// Bit 0 of the flag draws each step on the caller's line; without it the
// buffers turn and nothing is drawn. The outer display's text turns in its
// narrower area: a 14-digit number only there.
TEST_F(CallShift, StepsAreDrawnOnlyWithBitZeroAndTheOuterAreaIsNarrower) {
  const u16 k_Old = 0x1234;
  Ringing("", "01234567890123456789");
  std::fill(vScreenMem, vScreenMem + 128 * 128, k_Old);
  cal0_7TaskCalShiftText(0);
  EXPECT_EQ(std::string(ga_Call_ShiftNumber), "1234567890123456789  0");
  EXPECT_EQ(Other(0, 128, k_Old), 0) << "nothing drawn";
  cal0_7TaskCalShiftText(1);
  EXPECT_EQ(std::string(ga_Call_ShiftNumber), "234567890123456789  01");
  EXPECT_GT(Other(85, 16, k_Old), 0) << "the caller's line";
  // Rows 0 to 84 and 101 to 127 enclose the line at 85 to 100, so a step may redraw just those 16
  // rows.
  EXPECT_EQ(Other(0, 85, k_Old) + Other(101, 27, k_Old), 0) << "only that line";

  // Drops the timers of the first part, so that the count at the end belongs to the second number
  // alone.
  g_Timers.clear();
  Ringing("", "01234567890123");
  // Checks the premise first: 14 digits must fit 120 pixels on the main display but, with their
  // gap, exceed 96 on the outer one. Otherwise the rest of the test would prove nothing.
  ASSERT_LE(kreGetTextWidth(3, 0, reinterpret_cast<const u8*>(ga_Call_ShiftNumber), 0, 0), 120u);
  ASSERT_GT(kreGetTextWidth(3, 0, reinterpret_cast<const u8*>(ga_Call_SubShiftNumber), 0, 0), 96u);
  EXPECT_EQ(std::string(ga_Call_SubShiftNumber), "01234567890123  ");
  cal0_7TaskCalShiftText(0);
  EXPECT_EQ(std::string(ga_Call_ShiftNumber), "01234567890123") << "fits the main line";
  EXPECT_EQ(std::string(ga_Call_SubShiftNumber), "1234567890123  0");
  // One moving buffer is enough to keep the timer going, even though the main number stands still.
  EXPECT_EQ(Timers(), 1u) << "something moved";
}

// With a name the steps redraw the caller block's lines: the name on its
// line, a wide number on the line under it.
TEST_F(CallShift, StepsUnderANameRedrawTheBlocksLines) {
  const u16 k_Old = 0x1234;
  // In each row just one of the two texts is too wide. y is the top row of that text's line, the
  // one place where a step may draw.
  const struct {
    const char* what;
    const char* name;
    const char* number;
    int y;
  } cases[] = {
      {"a wide name", "Wolfgang Amadeus Mozart Musikverlag", "0123", 76},
      {"a wide number under a name", "Bob", "01234567890123456789", 94},
  };
  for (const auto& c : cases) {
    Ringing(c.name, c.number);
    std::fill(vScreenMem, vScreenMem + 128 * 128, k_Old);
    cal0_7TaskCalShiftText(1);
    EXPECT_GT(Other(c.y, 16, k_Old), 0) << c.what;
    EXPECT_EQ(Other(0, c.y, k_Old) + Other(c.y + 16, 128 - c.y - 16, k_Old), 0) << c.what << ": only that line";
  }
}

TEST_F(CallShift, ShortNumberStaysAndTheTimerStops) {
  Ringing("", "0123456789");
  // A text that fits gets no gap, and a step that moves nothing starts no timer, so the shifting
  // ends by itself.
  EXPECT_EQ(std::string(ga_Call_ShiftNumber), "0123456789");
  cal0_7TaskCalShiftText(1);
  EXPECT_EQ(std::string(ga_Call_ShiftNumber), "0123456789");
  EXPECT_EQ(Timers(), 0u);
}

TEST_F(CallShift, MultiByteNameRotatesWholeCharacters) {
  // "Ä" and "€" are two and three bytes.
  Ringing("\xC3\x84rger \xE2\x82\xAC Gesellschaft mbH Nord", "123");
  const std::string before = ga_Call_ShiftName;
  // The gap proves that the name is too wide. Without it the steps below would have nothing to
  // turn.
  ASSERT_EQ(before.substr(before.size() - 2), "  ");
  cal0_7TaskCalShiftText(0);
  // One step moves both bytes of the first letter to the end; moving a single byte would leave a
  // broken character at either end.
  EXPECT_EQ(std::string(ga_Call_ShiftName), before.substr(2) + "\xC3\x84");
  // With the step above, six characters have gone round, "Ä", "r", "g", "e", "r" and the space, so
  // the euro sign now leads.
  for (int i = 0; i < 5; ++i) cal0_7TaskCalShiftText(0);
  EXPECT_EQ(std::string(ga_Call_ShiftName).substr(0, 3), "\xE2\x82\xAC") << "the euro sign moves whole";
  EXPECT_EQ(std::string(ga_Call_ShiftNumber), "123");
}

TEST_F(CallShift, OnlyOutgoingRingingAndWaitingCallsShiftAndOnlyWhileOn) {
  Ringing("", "01234567890123456789");
  gv_CallTextShiftTimerStarted = 0;
  cal0_7TaskCalShiftText(1);
  EXPECT_EQ(std::string(ga_Call_ShiftNumber), "01234567890123456789  ");
  gv_CallTextShiftTimerStarted = 1;
  // The flag is on again, so now it is the state that holds the text still. The timer count below
  // covers both cases.
  gv_Call_TextShiftCallState = CALL_ACTIVE_STATE;
  cal0_7TaskCalShiftText(1);
  EXPECT_EQ(std::string(ga_Call_ShiftNumber), "01234567890123456789  ");
  EXPECT_EQ(Timers(), 0u);
}

TEST_F(CallShift, LineMarkOnTheOuterDisplayOnly) {
  // The line is set before Ringing, because the mark is added while the buffers are filled.
  gv_AlsLine_info = 2;
  Ringing("Bob", "0123");
  EXPECT_EQ(std::string(ga_Call_SubShiftName), "Bob\xEE\xA5\xB1");
  EXPECT_EQ(std::string(ga_Call_SubShiftNumber), "0123\xEE\xA5\xB1");
  EXPECT_EQ(std::string(ga_Call_ShiftName), "Bob");
  EXPECT_EQ(std::string(ga_Call_SubName), "Bob");
  gv_AlsLine_info = 1;
  // The "x" makes it visible that an empty text leaves the target untouched instead of emptying
  // it.
  char b[CAL_SHIFT_SUB] = "x";
  cal0_8utilDspwithAlsLineInfo(b, "");
  EXPECT_EQ(std::string(b), "x") << "nothing for an empty text";
  cal0_8utilDspwithAlsLineInfo(b, "A");
  EXPECT_EQ(std::string(b), "A\xEE\xA5\xB0");
}

TEST_F(CallShift, NoCallInTheStateClearsTheBuffers) {
  Ringing("Bob", "0123");
  gv_Call_TextShiftCallState = CALL_WAITING_STATE;
  cal_ShiftBackup();
  // The OR is 0 just when all four first characters are 0. Ringing filled the buffers before, so
  // the zeros come from the second cal_ShiftBackup.
  EXPECT_EQ(ga_Call_ShiftName[0] | ga_Call_ShiftNumber[0] | ga_Call_SubShiftName[0] | ga_Call_SubNumber[0], 0);
}

}  // namespace
