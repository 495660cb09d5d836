// The module's conditions: the listed codes read the module's state, every
// other code (the memo, to-do and calendar ones, and 39 up) is true. The
// power-on tone and settings copies, and the timer box, over recorders of
// the settings words, the melody process and the window writer.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bnx.h"
#include "din0state.h"
#include "lk4date.h"
#include "lk8orgscr.h"
#include "lk8screen.h"
#include "orgint.h"
#include "pap.h"
#include "settings.h"

namespace {
std::map<u16, u32> g_Words;  // settings blocks' first words
struct Started {
  u8 id, level, priority;
};
std::vector<Started> g_Melodies;
std::string g_Window;
}  // namespace

u8 set_BlockField(u16 vp_Block, u8, u8 vp_Width, u8 vp_Shift) {
  return static_cast<u8>(g_Words[vp_Block] >> vp_Shift & ((1u << vp_Width) - 1));
}
void hmel1_20SendStartMessage(u8 vp_Id, u8 vp_Level, u8 vp_Priority, u8, u32, u8) {
  g_Melodies.push_back({vp_Id, vp_Level, vp_Priority});
}
void lk4_10WriteWindow1(s16, s16, s16, s16, u8, const char* pp_Text, int vp_Len, u16, u8, u8, u16, u8) {
  g_Window.assign(pp_Text, static_cast<size_t>(vp_Len));
}

namespace {
t_mcc If(u16 code, u16 a3 = 0) { return {MCC_IF, SG_ORG, code, a3, 0, nullptr, 0}; }
bool Cond(u16 code, u16 a3 = 0) {
  const t_mcc m = If(code, a3);
  return org0_4if(0, &m);
}
}  // namespace

TEST(OrgConditions, UnlistedCodesAreTrueAndListedOnesReadTheState) {
  for (u16 c : {2, 3, 4, 5, 6, 18, 19, 20, 21, 23, 24, 30, 31, 36, 37, 39, 40, 100, 65535})
    EXPECT_TRUE(Cond(c, 7)) << c;
  gv_OrgInvalid = 1;
  EXPECT_TRUE(Cond(0, 1));
  EXPECT_FALSE(Cond(1, 0));
  gv_OrgInvalid = 0;
  DspAlarm = {};
  DspAlarm.v_Kind = 2;
  EXPECT_TRUE(Cond(13, 2));
  EXPECT_TRUE(Cond(16));
  EXPECT_FALSE(Cond(35));
  EXPECT_TRUE(Cond(15, 1));  // empty
  EXPECT_TRUE(Cond(38, 0));
  DspAlarm.v_Enabled = 1;
  EXPECT_TRUE(Cond(15, 0));
  EXPECT_TRUE(Cond(38, 1));
  gv_OrgAlarmNoDay = 1;
  EXPECT_TRUE(Cond(14));
  gv_OrgAlarmNoDay = 0;
  EXPECT_FALSE(Cond(14));
  TimeFormat = 1;
  EXPECT_TRUE(Cond(25));
  TimeFormat = 0;
  EXPECT_FALSE(Cond(25));
  DspWorldTime = {};
  DspWorldTime.v_City = 25;
  EXPECT_FALSE(Cond(17));
  DspWorldTime.a_Dst[25] = 1;
  EXPECT_TRUE(Cond(17));
}

namespace {
void Task(u16 code) {
  const t_mcc m = {MCC_TASK, SG_ORG, code, 0, 0, nullptr, 0};
  org0_5task(&m);
}
}  // namespace

// The power-on tone: melody 123 at the key-tone volume (1 for 0), only
// when the power-on/off tone is set.
TEST(OrgPowerOn, ToneAtTheKeyToneVolumeWhenSet) {
  const std::vector<std::pair<u32, std::vector<u8>>> k_Cases = {
      {1u << 13 | 4u << 5, {123, 4, 133}}, {1u << 13, {123, 1, 133}}, {4u << 5, {}}, {2u << 13 | 4u << 5, {}}};
  for (const auto& [word, want] : k_Cases) {
    g_Words = {{0x0F01, word}};
    g_Melodies.clear();
    Task(93);
    std::vector<u8> got;
    for (const Started& m : g_Melodies) got.insert(got.end(), {m.id, m.level, m.priority});
    EXPECT_EQ(got, want) << std::hex << word;
  }
}

// The framework's copies of the sound settings, the folder and the
// messages' character support.
TEST(OrgPowerOn, SettingsCopiedIntoTheFramework) {
  g_Words = {{0x0F01, 5u << 17 | 1u << 13 | 2u << 10 | 3u << 5 | 6u << 2}, {0x0F06, 9u << 3}};
  Flip_On_Off_Flag = 1;  // open
  FolderCloseId = 1;
  gv_SmsMmsCharacterSupportIndex = 0;
  Task(94);
  EXPECT_EQ(Ringtone_volume, 5);
  EXPECT_EQ(gv_power_onoff, 1);
  EXPECT_EQ(gv_keytone_alert, 2);
  EXPECT_EQ(keytone_volume, 3);
  EXPECT_EQ(speaker_volume, 6);
  EXPECT_EQ(gv_AlertsOnCall, 9);
  EXPECT_EQ(FolderCloseId, 0);
  EXPECT_EQ(gv_SmsMmsCharacterSupportIndex, 2);
  Flip_On_Off_Flag = 0;
  Task(94);
  EXPECT_EQ(FolderCloseId, 1) << "closed";
}

// The timer box: hundredths of a second as hours, minutes and seconds.
TEST(OrgTimer, BoxShowsHoursMinutesSeconds) {
  for (const auto& [hundredths, text] : std::vector<std::pair<u32, std::string>>{
           {0, "00:00:00"}, {366100, "01:01:01"}, {359999, "00:59:59"}, {36000000, "100:00:00"}}) {
    org_sec = hundredths;
    g_Window.clear();
    Task(58);
    EXPECT_EQ(g_Window, text) << hundredths;
  }
}

// The switched-off charging screens: the state's text, the battery's bars
// by level, the redraw request taken.
TEST(OrgCharging, TextByStateAndBarsByLevel) {
  struct Case {
    u8 full, charging;
    u16 task;
    const char* text;
  };
  for (const Case& c : {Case{0, 1, 2, "Charging"}, Case{1, 1, 2, "Fully Charged"},
                        Case{0, 0, 3, "Paused by Temperature"}, Case{0, 1, 3, ""}}) {
    gv_full_charge_reached = c.full;
    gv_InCharge = c.charging;
    gv_BatLevel = 12;
    gv_DisplayPowerOffCharging = 1;
    g_Window.clear();
    Task(c.task);
    EXPECT_EQ(g_Window, c.text) << c.task << " " << int{c.full} << int{c.charging};
    EXPECT_EQ(gv_DisplayPowerOffCharging, 0);
  }
  for (const auto& [level, bars] : std::vector<std::pair<u8, u8>>{{0, 0}, {4, 0}, {5, 1}, {9, 1}, {10, 2}, {14, 2},
                                                                  {15, 3}, {19, 3}, {20, 3}})
    EXPECT_EQ(org_ChargingBars(level), bars) << int{level};
}
