// The MMS alert on the kernel's timers (melody starts recorded, the
// vibrator register's steps with their tick), the status-bar indicators,
// look flags and sizes in KB; the status parts and settings set by the test.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "hostbus.h"
#include "lk4ind.h"
#include "lk5menu.h"
#include "look.h"
#include "mms.h"
#include "mmsalert.h"
#include "mmsbox.h"
#include "mmscommon.h"
#include "rtkmsgtest.h"
#include "settings.h"

namespace {
// Runs the alert module on the kernel's timers with its neighbours replaced, then checks the date,
// size and icon-list helpers. The functions defined before the fixture answer from g_ variables
// and record melody starts in g_Melodies, while a register device turns changes of the vibrator
// bit into g_Steps, stamped with g_Now. An alert test sets these through Reset and Alert, starts
// with mms3_93ControlAlert(0), then moves time by Tick and hands the timer expiries to the module
// itself. All of this state is global, so a table row that relies on the starting values needs a
// Reset first.
struct Melody {
  u8 id, level, priority;
  bool operator==(const Melody&) const = default;
};
std::vector<Melody> g_Melodies;
u8 g_Full, g_QuietVibMute, g_RingVolume = 4, g_IdlePopUp = 1, g_AutoPending;
bool g_Retrieving, g_Sending;
u8 g_Setting[MMS_EEPROM_END];
}  // namespace

u8 mms3_75IsMemoryFull() { return g_Full; }
bool mms3_13GetRetrievingStatus() { return g_Retrieving; }
bool mms3_220GetSendingStatus() { return g_Sending; }
u8 mmssm2_52IsIdlePopUp() { return g_IdlePopUp; }
u8 mmssm2_53GetTotalNumAutoRe() { return g_AutoPending; }
// An item past the table reads as 0 and a write to one is dropped, so an unknown item cannot reach
// outside g_Setting.
u8 mms4_0read_eeprom(u8 id) { return id < MMS_EEPROM_END ? g_Setting[id] : 0; }
void mms4_1write_eeprom(u8 id, const u8* v) {
  if (id < MMS_EEPROM_END) g_Setting[id] = *v;
}
void hmel1_20SendStartMessage(u8 id, u8 level, u8 priority, u8, u32, u8) { g_Melodies.push_back({id, level, priority}); }
// The result points at one static byte that the next call overwrites, so a caller must use the
// value before asking for another setting.
u8* set1_0read_eeprom(u8 id) {
  static u8 v;
  v = id == SET_ITEM_RING_VOLUME ? g_RingVolume : id == SET_ITEM_QUIET_VIBMUTE ? g_QuietVibMute : 0;
  return &v;
}

namespace {

struct Step {
  bool on;
  u32 tick;
};
std::vector<Step> g_Steps;
u16 g_Gpio;
u32 g_Now;
const t_hostbus_Device k_Gpio = {"gpio", nullptr, nullptr, [](u32) { return g_Gpio; },
                                 [](u32, u16 v) {
                                   // Compared before g_Gpio is replaced, so a write that leaves
                                   // bit 3 alone adds no step: from 0x0100, writing 0x0108 records
                                   // on, and writing 0x0100 again records off.
                                   if (((v ^ g_Gpio) & 0x8) != 0) g_Steps.push_back({(v & 0x8) != 0, g_Now});
                                   g_Gpio = v;
                                 },
                                 nullptr, nullptr, nullptr};

void Alert(u8 tone, u8 type, u8 repetition) {
  g_Setting[MMS_EEPROM_TONE] = tone;
  g_Setting[MMS_EEPROM_ALERT_TYPE] = type;
  g_Setting[MMS_EEPROM_REPETITION] = repetition;
}
// Ticks until expiry; the tests take 0 as not running, whether the timer was stopped, never
// started or has run out.
u32 Left(u8 timer) { return RtkTimerExtractValue(lk_TimerId(timer)); }

class MmsAlert : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    ASSERT_TRUE(hostbus_Attach(&k_Gpio, 0xFFFF840A, 0xFFFF840B));
    Reset();
  }
  // Also called between table rows, so a row starts with stopped timers, one unread message, tone
  // 2, the ring alert and the vibrator bit off. g_AutoPending and g_RingVolume are not restored
  // here.
  void Reset() {
    RtkStopTimer(lk_TimerId(TIMER_MMS_ALERT));
    RtkStopTimer(lk_TimerId(TIMER_MMS_VIB));
    g_Melodies.clear(), g_Steps.clear();
    g_Gpio = 0x0100;
    g_Now = 0;
    g_Full = 0;
    g_Retrieving = g_Sending = false;
    gv_UnreadMessageNumber = 1;
    gv_GeneralInformation = 0;
    g_QuietVibMute = 0;
    g_IdlePopUp = 1;
    Alert(2, 1, 1);
    gs_look.v_flag = gs_look.v_flag2 = 0;
    gv_AlertsOnCall = 1;
    gv_MmsAlertInCallFlag = false;
    mmi_quiet_mode_onoff = 0;
    smafplaying2 = 0;
    mms3_92ResetAlertParam();
    lk_InitIndicator();
  }
  void TearDown() override {
    RtkStopTimer(lk_TimerId(TIMER_MMS_ALERT));
    RtkStopTimer(lk_TimerId(TIMER_MMS_VIB));
    hostbus_Reset();
  }
  // Ticks to the step timer's expiry, then the expiry as the router gives it.
  bool NextStep() {
    // A stopped step timer means the pattern has ended. Without this test the loop below would
    // fall through and deliver an expiry that never happened.
    if (Left(TIMER_MMS_VIB) == 0) return false;
    while (Left(TIMER_MMS_VIB) != 0) Tick(), ++g_Now;
    mms3_93ControlAlert(1);
    return true;
  }
  // Delivers step expiries until the timer stays stopped and returns their number. The limit of
  // 100 ends a pattern that keeps restarting itself, which the caller then sees as a wrong count.
  int Steps() {
    int n = 0;
    while (NextStep() && n < 100) ++n;
    return n;
  }
};

TEST_F(MmsAlert, VibrateThenRingSixPulsesOfSeventeenTicksThenTheMelody) {
  // Measures how many Tick calls a 17-tick timer takes, so the step times below are compared with
  // the kernel's own count and not with an assumed one.
  RtkStartTimer(lk_TimerId(TIMER_TEST), LK_MMI_TASK, 17, RTK_TIMER_ONE_SHOT, 1);
  u32 period = 0;
  while (Left(TIMER_TEST) != 0) Tick(), ++period;
  Alert(3, 3, 1);
  mms3_93ControlAlert(0);
  EXPECT_TRUE(g_Melodies.empty());
  // One expiry more than the changes they cause: the first change comes from the call above,
  // expiries 1 to 11 make the other eleven, and expiry 12 starts the melody.
  EXPECT_EQ(Steps(), 12);  // the 13th step plays the melody and starts no step timer
  ASSERT_EQ(g_Steps.size(), 12u);
  // Even entries switch on and odd ones off, one period apart: on at 0, off at one period, and so
  // on to the last off at 11 periods.
  for (size_t i = 0; i < g_Steps.size(); ++i) {
    EXPECT_EQ(g_Steps[i].on, i % 2 == 0) << i;
    EXPECT_EQ(g_Steps[i].tick, period * i) << i;
  }
  EXPECT_EQ(g_Melodies, (std::vector<Melody>{{110, 4, 133}}));
  // The vibrator bit is off again, and bit 8, set by Reset, has survived the writes to the shared
  // register.
  EXPECT_EQ(g_Gpio, 0x0100);
  EXPECT_EQ(Left(TIMER_MMS_VIB), 0u);
  // Repeated every 13,002 ticks while something is pending, counters reset.
  EXPECT_NE(Left(TIMER_MMS_ALERT), 0u);
  while (Left(TIMER_MMS_ALERT) != 0) Tick(), ++g_Now;
  // The records are emptied but g_Now runs on, so the second round is judged by its counts and not
  // by its times.
  g_Steps.clear();
  g_Melodies.clear();
  mms3_AlertRepeatTimerExpired();
  Steps();
  EXPECT_EQ(g_Steps.size(), 12u);
  EXPECT_EQ(g_Melodies.size(), 1u);
  // Nothing pending: the repetition stops.
  gv_UnreadMessageNumber = 0;
  mms3_93ControlAlert(0);
  EXPECT_EQ(Left(TIMER_MMS_ALERT), 0u);
}

TEST_F(MmsAlert, SoundByStateAndSetting) {
  // A row holds the state set before the alert, then the melodies and vibration expected. With the
  // information value 1 two unread messages stay silent while a single one still rings.
  struct Case {
    const char* what;
    u8 full, type;
    u16 unread;
    u8 info;
    u32 flag;
    u8 quiet, vibmute, busy;
    std::vector<Melody> melodies;
    bool vibrates;
  } const cases[] = {
      {"ring, unread", 0, 1, 1, 0, 0, 0, 0, 0, {{109, 4, 133}}, false},
      {"ring, memory full", 1, 1, 1, 0, 0, 0, 0, 0, {{133, 4, 5}}, false},
      {"vibration", 0, 2, 1, 0, 0, 0, 0, 0, {}, true},
      {"second retrieved while one is unread", 0, 1, 2, 1, 0, 0, 0, 0, {}, false},
      {"first retrieved", 0, 1, 1, 1, 0, 0, 0, 0, {{109, 4, 133}}, false},
      {"in a call", 0, 1, 1, 0, 1u << 2, 0, 0, 0, {{82, 3, 2}}, false},
      {"quiet: vibration", 0, 1, 1, 0, 0, 1, 0, 0, {}, true},
      {"quiet, muted", 0, 1, 1, 0, 0, 1, 1, 0, {}, false},
      {"player busy", 0, 1, 1, 0, 0, 0, 0, 1, {}, false},
      {"other alert type", 0, 0, 1, 0, 0, 0, 0, 0, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    g_Full = c.full;
    Alert(2, c.type, 1);
    gv_UnreadMessageNumber = c.unread;
    gv_GeneralInformation = c.info;
    gs_look.v_flag = c.flag;
    mmi_quiet_mode_onoff = c.quiet;
    g_QuietVibMute = c.vibmute;
    smafplaying2 = c.busy;
    mms3_93ControlAlert(0);
    EXPECT_EQ(g_Melodies, c.melodies);
    // The test for an empty record comes first because g_Steps[0] does not exist when nothing
    // vibrated.
    EXPECT_EQ(!g_Steps.empty() && g_Steps[0].on, c.vibrates);
    // The repetition timer must run even in the rows that give no sound, such as a busy player, so
    // the next round still comes.
    EXPECT_NE(Left(TIMER_MMS_ALERT), 0u);
  }
  // In a call the beep is given once.
  Reset();
  gs_look.v_flag = 1u << 2;
  mms3_93ControlAlert(0);
  // There is no Reset between the two calls, so this one meets what the first left behind and must
  // add no melody.
  mms3_93ControlAlert(0);
  EXPECT_EQ(g_Melodies, (std::vector<Melody>{{82, 3, 2}}));
  smafplaying2 = 0;
  mmi_quiet_mode_onoff = 0;
}

TEST_F(MmsAlert, IndicatorsAndLookFlags) {
  // Unread messages turn the MMS indicator on and a full memory makes it flash; retrieving and
  // sending drive their own indicators and leave this one off.
  struct Case {
    u8 full;
    u16 unread;
    bool retrieving, sending;
    u8 mms, automatic, send;
  } const cases[] = {
      {0, 0, false, false, LK_IND_STATE_OFF, LK_IND_STATE_OFF, LK_IND_STATE_OFF},
      {0, 3, false, false, LK_IND_STATE_ON, LK_IND_STATE_OFF, LK_IND_STATE_OFF},
      {1, 3, false, false, LK_IND_STATE_FLASH, LK_IND_STATE_OFF, LK_IND_STATE_OFF},  // full and unread: 2
      {0, 0, true, true, LK_IND_STATE_OFF, LK_IND_STATE_ON, LK_IND_STATE_ON},
  };
  for (const Case& c : cases) {
    Reset();
    g_Full = c.full;
    gv_UnreadMessageNumber = c.unread;
    g_Retrieving = c.retrieving;
    g_Sending = c.sending;
    mms3_95ControlIcon();
    EXPECT_EQ(lk_GetIndicatorState(LK_IND_MMS), c.mms);
    EXPECT_EQ(lk_GetIndicatorState(LK_IND_MMS_AUTO), c.automatic);
    EXPECT_EQ(lk_GetIndicatorState(LK_IND_MMS_SEND), c.send);
    mms3_96ControlLookFlag();
    EXPECT_EQ((GetLookFlag2() & MMS_LOOK_FLAG_FULL) != 0, c.full != 0);
    EXPECT_EQ((GetLookFlag2() & MMS_LOOK_FLAG_UNREAD) != 0, c.unread != 0);
  }
  // The repetition stops when nothing is pending.
  mms3_94ControlAlertRepetition(1);
  // The last row's state still holds: nothing unread and memory not full, but a retrieval and a
  // sending under way. The timer runs in that state, whereas after Reset, with no transfer and
  // nothing unread, it must be stopped.
  EXPECT_NE(Left(TIMER_MMS_ALERT), 0u);
  Reset();
  gv_UnreadMessageNumber = 0;
  mms3_94ControlAlertRepetition(1);
  mms3_95ControlIcon();
  EXPECT_EQ(Left(TIMER_MMS_ALERT), 0u);
  // Without the idle pop-up the unread flag is left as it is.
  g_IdlePopUp = 0;
  gv_UnreadMessageNumber = 2;
  mms3_96ControlLookFlag();
  EXPECT_EQ(GetLookFlag2() & MMS_LOOK_FLAG_UNREAD, 0u);
}

// The idle screen's count: the unread messages less the automatic
// retrievals still pending, never below none.
TEST_F(MmsAlert, UnreadCountLeavesOutPendingAutomaticRetrievals) {
  // The rows reach both ends: 1 unread with 4 pending gives 0 instead of wrapping below zero, and
  // 65,535 less 1 keeps the full 16-bit range.
  struct Case {
    u16 unread;
    u8 pending;
    u16 count;
  } const cases[] = {{0, 0, 0}, {3, 0, 3}, {3, 2, 1}, {2, 2, 0}, {1, 4, 0}, {65535, 1, 65534}};
  for (const Case& c : cases) {
    gv_UnreadMessageNumber = c.unread;
    g_AutoPending = c.pending;
    EXPECT_EQ(mms3_19CheckUnreadMessageNumber(), c.count) << c.unread << " less " << int(c.pending);
  }
  // Reset does not restore the pending count, so it is put back here for the tests that follow.
  g_AutoPending = 0;
  gv_UnreadMessageNumber = 0;
}

TEST_F(MmsAlert, SavingTheSettingsFollowsARunningRepetition) {
  mms3_91SaveAlertInfo(MMS_EEPROM_TONE, 7);
  EXPECT_EQ(g_Setting[MMS_EEPROM_TONE], 7);
  EXPECT_EQ(Left(TIMER_MMS_ALERT), 0u);
  mms3_94ControlAlertRepetition(1);
  Tick(100);
  mms3_91SaveAlertInfo(MMS_EEPROM_TONE, 3);
  // Shows a restart: after 100 ticks the old run would have about 12,902 left, below the 12,952
  // asked for here.
  EXPECT_GT(Left(TIMER_MMS_ALERT), 13002u - 50);
  mms3_91SaveAlertInfo(MMS_EEPROM_ALERT_TYPE, 0);
  EXPECT_EQ(Left(TIMER_MMS_ALERT), 0u);
  mms3_91SaveAlertInfo(9, 1);  // no such item
  mms3_85FailBy2ndCall();
  EXPECT_EQ(gv_GeneralInformation, 61);
}

TEST(MmsSize, KilobytesRoundedUp) {
  // Rounding goes up at the first byte past a whole kilobyte, so 1,024 gives 1 and 1,025 gives 2,
  // while 245,760 is exactly 240 times 1,024.
  for (auto [bytes, kb] : {std::pair<u32, u16>{0, 0}, {1, 1}, {600, 1}, {1024, 1}, {1025, 2}, {245760, 240}})
    EXPECT_EQ(mms3_62GetUsedSizeInKB(bytes), kb) << bytes;
}

}  // namespace

// ---- Texts of the MMS screens ------------------------------------------------------------------

#include "mmstext.h"

namespace {

std::string DateText(const MM_S_TIME_STAMP& stamp, const MM_S_TIME_STAMP& now, u8 date, u8 time) {
  DateFormat = date;
  TimeFormat = time;
  // One byte more than the text and all zero, because the function called writes no terminator.
  char out[MMS_DATE_TIME_CHARS + 1] = {};
  mms1_20ComputeDateAndTimeToString(out, &stamp, &now);
  // Both formats are global settings, put back so that no other test inherits them.
  DateFormat = TimeFormat = 0;
  return std::string(out, strnlen(out, sizeof out));
}

TEST(MmsText, DatesClocksAndRelativeStamps) {
  const MM_S_TIME_STAMP now{ETimestampAbsolute, 2024, 12, 31, 23, 0, 0};
  // On the 12-hour clock hour 0 reads 12 with A and noon reads 12 with P. Time format 2 is neither
  // clock: the date and its space are written and the time is left out.
  struct Case {
    u8 hour, min, time;
    const char* text;
  } cases[] = {
      {0, 5, 1, "07.03.2025 12:05A"}, {12, 0, 1, "07.03.2025 12:00P"}, {23, 59, 1, "07.03.2025 11:59P"},
      {9, 30, 1, "07.03.2025 09:30A"}, {23, 59, 0, "07.03.2025 23:59"},  {13, 1, 2, "07.03.2025 "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DateText({ETimestampAbsolute, 2025, 3, 7, c.hour, c.min, 0}, now, 0, c.time), c.text);
  EXPECT_EQ(DateText({ETimestampAbsolute, 2025, 3, 7, 8, 0, 0}, now, 1, 0), "2025.03.07 08:00");
  // One day from 31 December 23:00: 1 January of the next year.
  EXPECT_EQ(DateText({ETimestampRelative, 1970, 1, 2, 0, 0, 0}, now, 0, 0), "01.01.2025 23:00");
  // Relative stamps count from 1 January 1970, so this one means 31 days and 2.5 hours: 31
  // December 23:00 becomes 31 January 23:00, then 1 February 01:30.
  EXPECT_EQ(DateText({ETimestampRelative, 1970, 2, 1, 2, 30, 0}, now, 0, 0), "01.02.2025 01:30");
  // A relative stamp no period can hold is shown as it is, never added.
  EXPECT_EQ(DateText({ETimestampRelative, 1970, 13, 40, 99, 99, 0}, now, 0, 0), "40.13.1970 99:99");
}

TEST(MmsText, MemoryPercentagesAndSizes) {
  // With 1,214 free, 1,000 remain for the user beside 1,000 used, which gives 50. With 107 free,
  // half of the 214 held back is gone, so the system share is 50. When the user part has no room
  // at all, as with 214 free and 0 used, it reads 100 instead of dividing by zero.
  struct Case {
    u32 free;
    u16 used;
    u8 user, system;
  } cases[] = {{214, 0, 100, 0}, {215, 1, 50, 0}, {0, 0, 100, 100}, {0, 500, 100, 100}, {107, 3, 100, 50},
               {1214, 1000, 50, 0}};
  for (const Case& c : cases) {
    u8 user = 0, system = 0;
    mms1_2_1MemoryStatusPercent(c.free, c.used, &user, &system);
    EXPECT_EQ(user, c.user) << c.free << " " << c.used;
    EXPECT_EQ(system, c.system) << c.free << " " << c.used;
  }
  char s[16];
  mms1_3_1SizeText(600, s, sizeof s);
  EXPECT_STREQ(s, "600 B");
  mms1_3_1SizeText(1025, s, sizeof s);
  EXPECT_STREQ(s, "2 KB");
  mms1_3_1SizeText(1024, s, sizeof s);
  EXPECT_STREQ(s, "1 KB");
}

}  // namespace

// ---- The icon lists' window ---------------------------------------------------------------------

#include "mmsiconlist.h"

namespace {

struct Window {
  u16 c, s;
  u8 row, code;
  bool operator==(const Window&) const = default;
};
Window Of(const t_MmsIconListMenu& l) {
  return {l.v_MmsListItemCurrentIndex, l.v_MmsListScreenStartIndex, l.v_MmsListScreenSelectedIndex,
          l.v_IsListScreenChanged};
}
// Lets gtest print a failed comparison. The two u8 members are cast because a stream would write
// them as characters.
std::ostream& operator<<(std::ostream& o, const Window& w) {
  return o << "c" << w.c << " s" << w.s << " row" << int(w.row) << " code" << int(w.code);
}

TEST(MmsIconList, ScrollingWrapsAndTheWindowFollows) {
  t_MmsIconListMenu l{};
  mms1_24IconListMenuInit(&l, 0, 10, 5, 1, 1, 0, 0, 0);
  EXPECT_EQ(Of(l), (Window{0, 0, 0, 0}));
  EXPECT_EQ(l.v_MmsListScreenMaxNum, 5);
  mms1_22IconListMenuScrollUp(&l);  // 0 -> 9: window 5..9, cursor in the last row
  EXPECT_EQ(Of(l), (Window{9, 5, 4, MMS_LIST_JUMPED}));
  mms1_23IconListMenuScrollDown(&l);  // 9 -> 0: window at 0
  EXPECT_EQ(Of(l), (Window{0, 0, 0, MMS_LIST_JUMPED}));
  // Steps 1 to 4 stay within the window of items 0 to 4; the fifth leaves it, so the start moves
  // to 1 and the cursor keeps the last row. The five ups below mirror this, the window moving at
  // the step to 0.
  for (int i = 0; i < 5; ++i) mms1_23IconListMenuScrollDown(&l);  // 5: moved down by one
  EXPECT_EQ(Of(l), (Window{5, 1, 4, MMS_LIST_MOVED_DOWN}));
  for (int i = 0; i < 5; ++i) mms1_22IconListMenuScrollUp(&l);  // 0: moved up to it
  EXPECT_EQ(Of(l), (Window{0, 0, 0, MMS_LIST_MOVED_UP}));
  mms1_23IconListMenuScrollDown(&l);
  EXPECT_EQ(Of(l), (Window{1, 0, 1, MMS_LIST_STAYED}));
  // Fewer items than rows: always from 0.
  mms1_24IconListMenuInit(&l, 0, 3, 5, 0, 0, 0, 0, 2);
  EXPECT_EQ(Of(l), (Window{2, 0, 2, 0}));
  EXPECT_EQ(l.v_MmsListScreenMaxNum, 3);
  mms1_23IconListMenuScrollDown(&l);
  // The cursor wraps from 2 to 0 as in the long list, but the code is 0 and not a jump, since the
  // window already starts at 0.
  EXPECT_EQ(Of(l), (Window{0, 0, 0, 0}));
  // An index past the end stands on the last item; no items, no move.
  mms1_24IconListMenuInit(&l, 0, 10, 5, 0, 0, 0, 0, 40);
  EXPECT_EQ(Of(l), (Window{9, 5, 4, 0}));
  mms1_24IconListMenuInit(&l, 0, 0, 5, 0, 0, 0, 0, 0);
  // With no items the wrap must not turn index 0 into the last index of an empty list, which would
  // be 65,535 in 16 bits.
  mms1_22IconListMenuScrollUp(&l);
  EXPECT_EQ(Of(l), (Window{0, 0, 0, 0}));
}

TEST(MmsIconList, ReloadKeepsTheRowAndGeometry) {
  t_MmsIconListMenu l{};
  mms1_24IconListMenuInit(&l, 0, 12, 5, 1, 0, 1, 0, 11);
  EXPECT_EQ(Of(l), (Window{11, 7, 4, 0}));
  l.v_MmsListNewItemCurrentIndex = 11;
  mms1_49IconListMenuInitReload(&l, 0, 12, 5, 1, 0, 1, 0);
  EXPECT_EQ(Of(l), (Window{11, 7, 4, MMS_LIST_JUMPED}));  // window 7..11
  // The wanted index 11 is past the last of 11 items, so the cursor goes to 10 and the window to
  // 6..10.
  mms1_49IconListMenuInitReload(&l, 0, 11, 5, 1, 0, 1, 0);  // one deleted: the last is 10
  EXPECT_EQ(Of(l), (Window{10, 6, 4, MMS_LIST_JUMPED}));
  // Reload takes its cursor from this field: the current index was 10 and becomes 2.
  l.v_MmsListNewItemCurrentIndex = 2;
  mms1_49IconListMenuInitReload(&l, 0, 4, 5, 1, 0, 1, 0);
  EXPECT_EQ(Of(l), (Window{2, 0, 2, MMS_LIST_JUMPED}));
  EXPECT_EQ(l.v_MmsListScreenMaxNum, 4);

  mms1_24IconListMenuInit(gp_MmsMsgBoxList, 0, 30, 5, 1, 1, 1, 0, 0);
  mms1_25IconListMenuSetData(gp_MmsMsgBoxList, MMS_LIST_MSGBOX);
  EXPECT_EQ(gp_MmsMsgBoxList->v_ScrollbarX, 124);
  // The scroll bar is as high as the rows together, five of 18.
  EXPECT_EQ(gp_MmsMsgBoxList->v_ScrollbarH, 90);
  EXPECT_EQ(gp_MmsMsgBoxList->v_ListRowH, 18);
  mms1_24IconListMenuInit(gp_MmsPictureList, 0, 8, 3, 1, 0, 0, 0, 0);
  mms1_25IconListMenuSetData(gp_MmsPictureList, MMS_LIST_PICTURE);
  EXPECT_EQ(gp_MmsPictureList->v_ListRowH, 30);
  mms1_25IconListMenuSetData(gp_MmsPictureList, MMS_LIST_PICTURE_PREVIEW);
  EXPECT_EQ(gp_MmsPictureList->v_WorkScreenW, 128);
}

}  // namespace
