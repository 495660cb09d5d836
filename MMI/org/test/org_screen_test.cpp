// The organiser in the booted handset with the virtual card, by keys from
// the idle screen: the calculator's result, the clock set by its editor,
// and an alarm set for the next morning that rings a virtual night later
// and again after a snooze; pictures compared with goldens.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "acc.h"
#include "din0state.h"
#include "handsetboot.h"
#include "harness.h"
#include "hcl.h"
#include "hostpmic.h"
#include "hostsim.h"
#include "lk4date.h"
#include "lk8orgscr.h"
#include "lk8screen.h"
#include "look.h"
#include "orgint.h"
#include "pap.h"
#include "sec.h"
#include "shell.h"

extern char CalculatorResultString[30];
extern const t_mcc mcc_org_calculator[], mcc_lk_idle_charging[];

namespace {

using harness::Key;
using handsetboot::kSecond;
constexpr u64 kMinute = 60 * kSecond;

std::string Golden(const char* name) { return std::string(ORG_GOLDEN_DIR) + "/" + name + ".png"; }

class OrgScreen : public handsetboot::Operational {
 protected:
  void Type(const char* keys) {
    for (const char* p = keys; *p != '\0'; ++p) {
      Key k;
      const char name[2] = {*p, 0};
      ASSERT_TRUE(harness::KeyByName(name, &k)) << *p;
      Press(k);
    }
  }
  // Idle, the main grid, the organiser (item 3) and its entry vp_Item; or
  // the organiser's menu started directly (after a first visit by keys,
  // which leaves the idle screen's keys with the framework's end of menus).
  void OpenOrganiser(int vp_Item, bool vp_ByKeys = true) {
    if (vp_ByKeys) {
      Press(Key::kLsk);
      ASSERT_TRUE(AwaitWait(MCC_NAVIG_S)) << gs_look.s_me.v_State;
      Press(Key::k3);
    } else {
      Start(mcc_org_main_menu);
    }
    ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
    handset->RunFor(kSecond / 2);
    Press(Key::kDown, vp_Item);
    Press(Key::kSend);
  }
  // The clock set to 22:00 by its editor; the morning call set by keys as
  // a one-time alarm at 07:00: stored and armed in the clock driver for the
  // next day, whose date is returned; back at the idle screen.
  RTC_Date_t SetMorningCallAt7After22ByKeys() {
    RTC_Date_t next{};
    OpenOrganiser(0);
    EXPECT_TRUE(AwaitWait(MCC_NAVIG_S));
    Press(Key::kSend);  // Set time
    EXPECT_TRUE(AwaitWait(MCC_EDIT_S));
    handset->RunFor(kSecond);
    Type("2200");
    Press(Key::kSend);
    EXPECT_TRUE(AwaitWait(MCC_REPORT_S));
    EXPECT_TRUE(AwaitWait(MCC_NAVIG_S));
    Press(Key::kEnd);
    handset->RunFor(2 * kSecond);
    const RTC_Date_t today = s_RTC_Date;
    EXPECT_EQ(v_RtcInitFlag, 1) << "the alarm list started after the power-on settings";

    OpenOrganiser(1, false);  // Alarm
    EXPECT_TRUE(AwaitWait(MCC_NAVIG_S));
    Press(Key::kSend);  // Morning call
    EXPECT_TRUE(AwaitWait(MCC_NAVIG_ALARM));
    Press(Key::kLsk);  // Options
    EXPECT_TRUE(AwaitWait(MCC_NAVIG_S));
    Press(Key::kSend);  // Alarm Day
    EXPECT_TRUE(AwaitWait(MCC_NAVIG_LIST_CHECK));
    Press(Key::kDown);
    Press(Key::kLsk);  // One-time alarm
    ExpectScreen("org-alarm-days");
    Press(Key::kRsk);
    EXPECT_TRUE(AwaitWait(MCC_EDIT_S)) << "the alarm's time next";
    handset->RunFor(kSecond);
    Type("0700");
    Press(Key::kSend);
    EXPECT_TRUE(AwaitWait(MCC_REPORT_S)) << gs_look.s_me.v_State;
    handset->RunFor(3 * kSecond);
    const t_OrgAlarm a = org_ReadAlarm(0);
    EXPECT_EQ(a.v_Set, 1);
    EXPECT_EQ(a.v_Hrs, 7);
    EXPECT_EQ(a.v_Mins, 0);
    EXPECT_EQ(a.v_Mode, 2);
    EXPECT_EQ(a.v_Days, 0);
    const RTC_Alarm_t& armed = AlarmListArray[1];  // one-time alarms from slot 1, by index
    EXPECT_EQ(armed.mode, 2);
    EXPECT_EQ(armed.time.hrs, 7);
    EXPECT_EQ(armed.date.day, today.day == org_GetDaysOneMonth(today.year, today.month) ? 1 : today.day + 1)
        << "tomorrow";
    next = armed.date;
    EXPECT_TRUE(AwaitWait(MCC_NAVIG_S));
    Press(Key::kEnd);
    handset->RunFor(2 * kSecond);
    return next;
  }
  void ExpectScreen(const char* name) { Operational::ExpectScreen(Golden(name)); }
  static Time_t Now() {
    Time_t t{};
    RtcGetTime(&t);
    return t;
  }
};

TEST_F(OrgScreen, CalculatorByKeys) {
  OpenOrganiser(2);
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  handset->RunFor(kSecond);
  // "#" steps through the operators + - * / % ( ); "*" is the point.
  Type("1#2###3");
  Press(Key::kSend);
  handset->RunFor(kSecond);
  EXPECT_STREQ(CalculatorResultString, "7");
  ExpectScreen("org-calculator");
  Press(Key::kEnd);
  handset->RunFor(kSecond);
}

TEST_F(OrgScreen, CalculatorErrorByKeys) {
  OpenOrganiser(2);
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  handset->RunFor(kSecond);
  Type("1####");  // 1/: the operator typed last highlighted on the strip
  handset->RunFor(kSecond / 2);
  ExpectScreen("org-calculator-operator");
  Type("0");
  Press(Key::kSend);
  handset->RunFor(kSecond);
  EXPECT_EQ(Err, 4) << gs_Editor.v_EditedString;
  EXPECT_STREQ(CalculatorResultString, "");
  ExpectScreen("org-calculator-div-zero");
  Press(Key::kEnd);
  handset->RunFor(kSecond);
}

TEST_F(OrgScreen, DateSetByItsEditor) {
  OpenOrganiser(0);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Press(Key::kDown);
  Press(Key::kSend);  // Set date
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  handset->RunFor(kSecond);
  Type("29022009");
  Press(Key::kSend);
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S)) << "29/02/2009 is refused";
  ExpectScreen("org-invalid-date");
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S, 10 * kSecond)) << "the editor again";
  handset->RunFor(kSecond);
  Type("29022008");
  Press(Key::kSend);
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
  handset->RunFor(3 * kSecond);
  // The date editor opened again starts from the clock's date.
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Press(Key::kSend);
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << gs_look.s_me.v_State;
  EXPECT_STREQ(ga_OrgDateField, "29/02/2008");
  EXPECT_EQ(Org_SysDate.weekday, 5);
  Press(Key::kEnd);
}


// The converter by keys: length, 1 typed, "From" moved back to mile, "To"
// on to km, SEND converts (1 / 0.0006214 x 0.001).
TEST_F(OrgScreen, ConverterByKeys) {
  OpenOrganiser(3);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_LIST_NUMBER));
  Press(Key::kSend);  // Length
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  handset->RunFor(kSecond);
  EXPECT_EQ(DspConversion.v_Type, 0);
  EXPECT_EQ(DspConversion.v_Count, 8);
  Type("1");
  Press(Key::kDown);   // "From"
  Press(Key::kLeft);   // mile
  Press(Key::kDown);   // "To"
  Press(Key::kRight, 3);  // km
  Press(Key::kSend);
  handset->RunFor(kSecond);
  EXPECT_EQ(DspConversion.v_From, 7);
  EXPECT_EQ(DspConversion.v_To, 3);
  EXPECT_STREQ(DspConversion.a_Result, "1.609269") << gs_Editor.v_EditedString;
  ExpectScreen("org-converter");
  Press(Key::kEnd);
  handset->RunFor(kSecond);
}

// The clock set to 22:00 by its editor; the morning call set by keys as a
// one-time alarm at 07:00: it is stored, armed in the clock driver for the
// next day, rings after a virtual night and, snoozed, rings again 5
// minutes later (the snooze the ringing screen gives for a key).
TEST_F(OrgScreen, AlarmSetByKeysRingsNextMorningAndAfterASnooze) {
  const RTC_Date_t next = SetMorningCallAt7After22ByKeys();
  ASSERT_FALSE(HasFailure());
  const auto wall = std::chrono::steady_clock::now();
  const u64 from = handset->Now();

  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_DISP_ALARM_OUT_S; }, 10 * 60 * kMinute))
      << "rings in the morning";
  std::printf("the night to the alarm: %.0f s virtual, %.1f s host\n", (handset->Now() - from) / 1e9,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count());
  EXPECT_EQ(s_RTC_Date.day, next.day);
  EXPECT_EQ(s_RTC_Time.hrs, 7);
  EXPECT_EQ(s_RTC_Time.mins, 0);
  ExpectScreen("org-alarm-ringing");
  Press(Key::kRsk);  // snooze
  handset->RunFor(2 * kSecond);
  EXPECT_NE(gs_look.s_me.v_State, MCC_DISP_ALARM_OUT_S);
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_DISP_ALARM_OUT_S; }, 15 * kMinute))
      << "rings again after the snooze";
  EXPECT_EQ(s_RTC_Time.hrs, 7);
  EXPECT_EQ(s_RTC_Time.mins, 5);
}

// The alarm screen of an alarm start reached directly (the start cause and
// the clock's indication given here) with the morning call due: it rings;
// its snooze ends the screen, which switches the handset off with the
// snooze armed in the power chip, and the chip switches it on again 5
// minutes later.
TEST_F(OrgScreen, AlarmStartSwitchesOffAfterTheSnoozeAndTheSnoozeSwitchesOn) {
  handset->Inject([] {
    org_WriteAlarm(0, t_OrgAlarm{1, 7, 0, 2, 0, 0});
    SetStartUpCause(65);
    t_clk_MobiAlarmEventInd e{};
    e.Alarm.enable = 1, e.Alarm.state = 1, e.Alarm.mode = 2, e.Alarm.descIndex = 0;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_CLK), rtk_MakeIdentity(0, PROCESS_MMI), MOBI_CLK_ALARM_EVENT_IND, e);
  });
  ASSERT_TRUE(AwaitWait(MCC_DISP_ALARM_OUT_S)) << "rings";
  EXPECT_TRUE(Org_IsAutopowerOn());
  const u32 rang = hostpmic_RtcCounter();
  const u32 offs = handset->SwitchOffs();
  Press(Key::kRsk);  // snooze
  handset->RunFor(2 * kSecond);
  ASSERT_FALSE(handset->Powered()) << "off again after the alarm screen";
  EXPECT_EQ(handset->SwitchOffs(), offs + 1);
  EXPECT_FALSE(handset->PowerOnAtAlarm(4 * kMinute)) << "not before the snooze";
  ASSERT_TRUE(handset->PowerOnAtAlarm(6 * kMinute)) << "on at the snooze";
  const u32 after = hostpmic_RtcCounter() - rang;  // seconds, the snooze's minute
  EXPECT_GE(after, 4 * 60u);
  EXPECT_LE(after, 5 * 60u);
}

// The morning call set by keys for 07:00, the handset switched off at
// 22:00: the power chip's alarm switches it on at 07:00, the start-up
// records the alarm start and the due alarm rings; its snooze switches the
// handset off, and the chip switches it on again 5 minutes later to ring.
TEST_F(OrgScreen, SwitchedOffTheAlarmSwitchesOnAndRingsThenAfterTheSnooze) {
  const RTC_Date_t next = SetMorningCallAt7After22ByKeys();
  ASSERT_FALSE(HasFailure());
  const auto ringing = [] { return gs_look.s_me.v_State == MCC_DISP_ALARM_OUT_S; };
  handset->PowerOffKeepingClock();
  ASSERT_TRUE(handset->PowerOnAtAlarm(10 * 60 * kMinute)) << "on at the morning call";
  EXPECT_EQ(v_din_PowerOnCause, 2) << "an alarm start";
  ASSERT_TRUE(handset->RunUntil(ringing, 2 * kMinute)) << "rings; script state " << gs_look.s_me.v_State;
  EXPECT_EQ(CheckStartUpCause(), 65);
  EXPECT_TRUE(Org_IsAutopowerOn());
  EXPECT_EQ(s_RTC_Date.day, next.day);
  EXPECT_EQ(s_RTC_Time.hrs, 7);
  EXPECT_EQ(s_RTC_Time.mins, 0);
  ExpectScreen("org-alarm-power-on");
  const u32 offs = handset->SwitchOffs();
  Press(Key::kRsk);  // snooze
  handset->RunFor(2 * kSecond);
  ASSERT_FALSE(handset->Powered()) << "off again after the alarm screen";
  EXPECT_EQ(handset->SwitchOffs(), offs + 1);
  ASSERT_TRUE(handset->PowerOnAtAlarm(6 * kMinute)) << "on at the snooze";
  ASSERT_TRUE(handset->RunUntil(ringing, 2 * kMinute)) << "rings again";
  EXPECT_TRUE(Org_IsAutopowerOn());
  EXPECT_EQ(s_RTC_Time.hrs, 7);
  EXPECT_EQ(s_RTC_Time.mins, 5);
}

// The switched-off charging screen: the battery's bars by level above
// "Charging".
TEST_F(OrgScreen, ChargingScreenShowsTheBatteryAndItsState) {
  handset->Inject([] {
    gv_full_charge_reached = 0;
    gv_BatLevel = 12;
  });
  Start(mcc_lk_idle_charging);
  handset->RunFor(kSecond);
  ExpectScreen("org-charging");
}

}  // namespace
