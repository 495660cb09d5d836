// Caller text shifting: the buffers with their gap and the line mark, one
// step per whole UTF-8 character, the timer kept only while something
// moves.
#include <string>

#include "calint.h"
#include "look.h"
#include "settest.h"

using namespace settest;

namespace {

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
    t_CallTrackElement& c = ga_CallTrack[3];
    c.v_State = CALL_MT_ALERT_STATE;
    c.v_CallInfo = CALL_INFO_SPEECH;
    std::snprintf(c.a_CallerName, sizeof c.a_CallerName, "%s", pp_Name);
    std::snprintf(c.a_PhoneNumber, sizeof c.a_PhoneNumber, "%s", pp_Number);
    gv_Call_TextShiftCallState = CALL_MT_ALERT_STATE;
    cal_ShiftBackup();
    gv_CallTextShiftTimerStarted = 1;
  }
  static size_t Timers() { return g_Timers.size(); }
};

TEST_F(CallShift, LongNumberGetsItsGapAndMovesOneDigitPerStep) {
  Ringing("", "01234567890123456789");
  EXPECT_EQ(std::string(ga_Call_ShiftNumber), "01234567890123456789  ");
  cal0_7TaskCalShiftText(1);
  EXPECT_EQ(std::string(ga_Call_ShiftNumber), "1234567890123456789  0");
  ASSERT_EQ(Timers(), 1u);
  EXPECT_EQ(g_Timers[0].v_Id, lk_TimerId(0x2B));
  EXPECT_EQ(g_Timers[0].v_Count, 55u);
  for (int i = 0; i < 21; ++i) cal0_7TaskCalShiftText(1);
  EXPECT_EQ(std::string(ga_Call_ShiftNumber), "01234567890123456789  ") << "a whole turn";
}

TEST_F(CallShift, ShortNumberStaysAndTheTimerStops) {
  Ringing("", "0123456789");
  EXPECT_EQ(std::string(ga_Call_ShiftNumber), "0123456789");
  cal0_7TaskCalShiftText(1);
  EXPECT_EQ(std::string(ga_Call_ShiftNumber), "0123456789");
  EXPECT_EQ(Timers(), 0u);
}

TEST_F(CallShift, MultiByteNameRotatesWholeCharacters) {
  // "Ä" and "€" are two and three bytes.
  Ringing("\xC3\x84rger \xE2\x82\xAC Gesellschaft mbH Nord", "123");
  const std::string before = ga_Call_ShiftName;
  ASSERT_EQ(before.substr(before.size() - 2), "  ");
  cal0_7TaskCalShiftText(0);
  EXPECT_EQ(std::string(ga_Call_ShiftName), before.substr(2) + "\xC3\x84");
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
  gv_Call_TextShiftCallState = CALL_ACTIVE_STATE;
  cal0_7TaskCalShiftText(1);
  EXPECT_EQ(std::string(ga_Call_ShiftNumber), "01234567890123456789  ");
  EXPECT_EQ(Timers(), 0u);
}

TEST_F(CallShift, LineMarkOnTheOuterDisplayOnly) {
  gv_AlsLine_info = 2;
  Ringing("Bob", "0123");
  EXPECT_EQ(std::string(ga_Call_SubShiftName), "Bob\xEE\xA5\xB1");
  EXPECT_EQ(std::string(ga_Call_SubShiftNumber), "0123\xEE\xA5\xB1");
  EXPECT_EQ(std::string(ga_Call_ShiftName), "Bob");
  EXPECT_EQ(std::string(ga_Call_SubName), "Bob");
  gv_AlsLine_info = 1;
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
  EXPECT_EQ(ga_Call_ShiftName[0] | ga_Call_ShiftNumber[0] | ga_Call_SubShiftName[0] | ga_Call_SubNumber[0], 0);
}

}  // namespace
