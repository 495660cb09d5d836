// The message and voice-mail alerts on the kernel's timers: the melody
// player's starts recorded, the vibrator register's steps with their tick,
// the memory status and the alert block set by the tests.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "hostbus.h"
#include "lk4ind.h"
#include "lk5menu.h"
#include "look.h"
#include "rtkmsgtest.h"
#include "settings.h"
#include "sms.h"
#include "smsint.h"
#include "spm0int.h"

namespace {
struct Melody {
  // The defaulted comparison lets whole lists of recorded starts be checked with EXPECT_EQ.
  u8 id, level, priority;
  bool operator==(const Melody&) const = default;
};
std::vector<Melody> g_Melodies;
u8 g_MemoryStatus, g_QuietVibMute, g_RingVolume = 4;
u32 g_AlertWord;  // block 0x0F5D word 0: tone, type, repetition from the top byte
u32 g_AlertSaves;
u8 g_MmsFull, g_MmsIcon;
}  // namespace

u8 mms3_75IsMemoryFull() { return g_MmsFull; }
void mms3_95ControlIcon() { ++g_MmsIcon; }

// Only the first three arguments are recorded, so the tests say nothing about the other three.
void hmel1_20SendStartMessage(u8 id, u8 level, u8 priority, u8, u32, u8) { g_Melodies.push_back({id, level, priority}); }
u8 sms3_54CheckMemoryStatus() { return g_MemoryStatus; }
u8* set1_0read_eeprom(u8 id) {
  // One static byte serves every call, so a returned pointer shows the value of the latest item
  // read. Items other than the two named ones read 0.
  static u8 v;
  v = id == SET_ITEM_RING_VOLUME ? g_RingVolume : id == SET_ITEM_QUIET_VIBMUTE ? g_QuietVibMute : 0;
  return &v;
}
u32 upv0_BlockWord(u16 b, u8 i) { return b == SMS_BLOCK_ALERT && i == 0 ? g_AlertWord : 0; }
// Only word 0 of the alert block is modelled. Bits outside the mask keep their value, and each
// accepted save is counted even when it changes nothing.
bool upv0_SaveBlockBits(u16 b, u8 i, u32 mask, u32 value) {
  if (b != SMS_BLOCK_ALERT || i != 0) return false;
  g_AlertWord = (g_AlertWord & ~mask) | (value & mask);
  ++g_AlertSaves;
  return true;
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
                                   // Bit 3 drives the vibrator, and a step is logged only when
                                   // that bit changes. The comparison needs the old port value, so
                                   // it must come before the assignment.
                                   if (((v ^ g_Gpio) & 0x8) != 0) g_Steps.push_back({(v & 0x8) != 0, g_Now});
                                   g_Gpio = v;
                                 },
                                 nullptr, nullptr, nullptr};

// Alert(2, 1, 1) gives 0x02010100.
void Alert(u8 tone, u8 type, u8 repetition) { g_AlertWord = u32{tone} << 24 | u32{type} << 16 | u32{repetition} << 8; }
u32 Left(u8 timer) { return RtkTimerExtractValue(lk_TimerId(timer)); }

// Each test sets the alert word and state, starts an alert, then drives the kernel ticks by hand.
// Melody starts and vibrator steps collect in the global lists, and g_Now, advanced beside each
// tick that matters, stamps the steps.
class SmsAlert : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    ASSERT_TRUE(hostbus_Attach(&k_Gpio, 0xFFFF840A, 0xFFFF840B));
    Reset();
  }
  // Kept apart from SetUp because the table test calls it before each of its cases. The globals
  // outlive a test, so a new one that a test changes belongs here too.
  void Reset() {
    RtkStopTimer(lk_TimerId(TIMER_SMS_ALERT));
    RtkStopTimer(lk_TimerId(TIMER_SMS_VIB));
    g_Melodies.clear(), g_Steps.clear();
    g_Gpio = 0x0100;  // another bit of the port, kept
    g_Now = 0;
    g_MemoryStatus = 4;  // unread messages
    g_QuietVibMute = 0;
    g_AlertSaves = 0;
    Alert(2, 1, 1);
    gs_look.v_flag = gs_look.v_flag2 = 0;
    gv_AlertsOnCall = 1;
    gv_SmsAlertInCallFlag = 0;
    mmi_quiet_mode_onoff = 0;
    smafplaying2 = 0;
    sms2_55ResetSmsAlertParam();
  }
  void TearDown() override {
    RtkStopTimer(lk_TimerId(TIMER_SMS_ALERT));
    RtkStopTimer(lk_TimerId(TIMER_SMS_VIB));
    hostbus_Reset();
  }
  // Ticks until the pulse timer expires, then its expiry as the router
  // hands it over; false when it is not running.
  bool NextPulse() {
    if (Left(TIMER_SMS_VIB) == 0) return false;
    while (Left(TIMER_SMS_VIB) != 0) Tick(), ++g_Now;
    // Argument 0 starts an alert in these tests, and 1 reports the pulse timer's expiry.
    sms2_47CtrlSmsAlert(1);
    return true;
  }
  int Pulses() {
    // The limit of 100 keeps a pulse timer that is restarted without end from hanging the test.
    int n = 0;
    while (NextPulse() && n < 100) ++n;
    return n;
  }
};

TEST_F(SmsAlert, VibrationGivesSixPulsesOfSeventeenTicksThenRepeats) {
  // The ticks a kernel timer of 17 takes from a start between ticks.
  RtkStartTimer(lk_TimerId(TIMER_TEST), LK_MMI_TASK, 17, RTK_TIMER_ONE_SHOT, 1);
  u32 period = 0;
  while (Left(TIMER_TEST) != 0) Tick(), ++period;
  ASSERT_GE(period, 17u);
  ASSERT_LE(period, 18u);
  Alert(2, 2, 1);
  sms2_47CtrlSmsAlert(0);
  Pulses();
  // Six pulses are twelve steps, on at even and off at odd indexes. The steps must lie exactly one
  // measured period apart: with a period of 17, step 3 falls on tick 51.
  ASSERT_EQ(g_Steps.size(), 12u);
  for (size_t i = 0; i < g_Steps.size(); ++i) {
    EXPECT_EQ(g_Steps[i].on, i % 2 == 0) << i;
    EXPECT_EQ(g_Steps[i].tick, period * i) << i;
  }
  EXPECT_EQ(g_Gpio, 0x0100) << "off at the end, the port's other bits kept";
  EXPECT_TRUE(g_Melodies.empty());
  EXPECT_EQ(Left(TIMER_SMS_VIB), 0u) << "quiet until the repetition";
  const u32 repeat = Left(TIMER_SMS_ALERT);
  // The lower bound allows for a repetition timer that was started with the alert and ran down
  // during the pulses: with a period of 17 it is 13002 - 204 = 12798.
  EXPECT_GE(repeat, 13002u - period * 12);
  EXPECT_LE(repeat, 13002u + 1);
  // The repetition: flags, pulse state reset, six pulses again.
  while (Left(TIMER_SMS_ALERT) != 0) Tick(), ++g_Now;
  // Cleared so that only the second round is counted. g_Now runs on, so the ticks of this round do
  // not start at 0 and are not checked.
  g_Steps.clear();
  sms2_RepeatTimerExpired();
  Pulses();
  EXPECT_EQ(g_Steps.size(), 12u);
  EXPECT_NE(Left(TIMER_SMS_ALERT), 0u);
}

TEST_F(SmsAlert, VibrateThenRingPlaysTheToneAfterSixPulses) {
  Alert(3, 3, 0);
  sms2_47CtrlSmsAlert(0);
  EXPECT_TRUE(g_Melodies.empty());
  Pulses();
  EXPECT_EQ(g_Steps.size(), 12u);
  // The expected melody is the tone plus 107 throughout these tests: 3 gives 110 here, 2 gives 109
  // and 5 gives 112. The level 4 equals g_RingVolume.
  EXPECT_EQ(g_Melodies, (std::vector<Melody>{{110, 4, 132}}));
  EXPECT_EQ(Left(TIMER_SMS_ALERT), 0u) << "repetition off";
}

TEST_F(SmsAlert, SoundByStateAndSetting) {
  // Each row sets the inputs and the expected sound, vibration and repetition. The repetition does
  // not depend on anything being heard: it also runs for the silent, busy and quiet rows, and
  // stays off only when nothing is waiting. A full memory replaces the chosen tone with melody 134
  // at priority 5.
  struct Case {
    const char* what;
    u8 status, type;
    u32 flag, flag2;
    u8 quiet, vibmute, alertsOnCall, busy;
    std::vector<Melody> melodies;
    bool vibrates, repeats;
  } const cases[] = {
      {"ring, unread", 4, 1, 0, 0, 0, 0, 1, 0, {{109, 4, 132}}, false, true},
      {"ring, memory full", 1, 1, 0, 0, 0, 0, 1, 0, {{134, 4, 5}}, false, true},
      {"ring, SIM full", 2, 1, 0, 0, 0, 0, 1, 0, {{134, 4, 5}}, false, true},
      {"silent", 4, 0, 0, 0, 0, 0, 1, 0, {}, false, true},
      {"new-message flag alone", 0, 1, 1u << 22, 0, 0, 0, 1, 0, {{109, 4, 132}}, false, true},
      {"settings message alone", 0, 1, 0, 1u << 12, 0, 0, 1, 0, {{109, 4, 132}}, false, true},
      {"nothing waiting", 0, 1, 0, 0, 0, 0, 1, 0, {}, false, false},
      {"in a call", 4, 1, 1u << 2, 0, 0, 0, 1, 0, {{82, 3, 2}}, false, true},
      {"in a call, alerts off", 4, 1, 1u << 2, 0, 0, 0, 0, 0, {}, false, true},
      {"quiet, vibrate", 4, 1, 0, 0, 1, 0, 1, 0, {}, true, true},
      {"quiet, mute, memory full", 1, 1, 0, 0, 1, 1, 1, 0, {}, false, true},
      {"player busy", 4, 1, 0, 0, 0, 0, 1, 1, {}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    g_MemoryStatus = c.status;
    Alert(2, c.type, 1);
    gs_look.v_flag = c.flag;
    gs_look.v_flag2 = c.flag2;
    mmi_quiet_mode_onoff = c.quiet;
    g_QuietVibMute = c.vibmute;
    gv_AlertsOnCall = c.alertsOnCall;
    smafplaying2 = c.busy;
    sms2_47CtrlSmsAlert(0);
    EXPECT_EQ(g_Melodies, c.melodies);
    // Only the first step is checked, since no ticks pass here; the empty test guards the index. A
    // pulse timer left running is stopped by the next Reset.
    EXPECT_EQ(!g_Steps.empty() && g_Steps[0].on, c.vibrates);
    EXPECT_EQ(Left(TIMER_SMS_ALERT) != 0, c.repeats);
  }
  // The last row leaves the player marked busy, and these globals would carry over into tests
  // outside this fixture.
  smafplaying2 = 0;
  mmi_quiet_mode_onoff = 0;
}

TEST_F(SmsAlert, TheInCallBeepOnceForMessagesEachTimeForVoiceMail) {
  // Bit 2 of v_flag marks a call, as in the table above.
  gs_look.v_flag = 1u << 2;
  sms2_47CtrlSmsAlert(0);
  sms2_47CtrlSmsAlert(0);
  EXPECT_EQ(g_Melodies, (std::vector<Melody>{{82, 3, 2}}));
  g_Melodies.clear();
  sms2_60AlertVoiceMailWaitingInd();
  sms2_60AlertVoiceMailWaitingInd();
  // The parentheses select the count constructor: two equal entries, one for each call.
  EXPECT_EQ(g_Melodies, (std::vector<Melody>(2, {82, 1, 2})));
}

TEST_F(SmsAlert, VoiceMailRingsWithItsPriorityAndNeverRepeats) {
  g_MemoryStatus = 1;  // a full memory changes nothing for voice mail
  Alert(5, 1, 1);
  sms2_60AlertVoiceMailWaitingInd();
  EXPECT_EQ(g_Melodies, (std::vector<Melody>{{112, 4, 133}}));
  EXPECT_EQ(Left(TIMER_SMS_ALERT), 0u);
  // Vibrate then ring: a pulse counts when the vibrator goes on.
  g_Melodies.clear();
  Alert(5, 3, 1);
  // Voice mail uses this one function both to start the alert and to handle each expiry of the
  // pulse timer, so NextPulse, which calls the message alert, cannot be used here.
  sms2_60AlertVoiceMailWaitingInd();
  int n = 0;
  while (Left(TIMER_SMS_VIB) != 0 && n < 100) {
    while (Left(TIMER_SMS_VIB) != 0) Tick(), ++g_Now;
    sms2_60AlertVoiceMailWaitingInd();
    ++n;
  }
  // Only the steps that switch on are counted, because the sixth is where the melody takes over
  // and a count of all steps would depend on the last switch-off.
  EXPECT_EQ(std::count_if(g_Steps.begin(), g_Steps.end(), [](const Step& s) { return s.on; }), 6);
  EXPECT_EQ(g_Melodies, (std::vector<Melody>{{112, 4, 133}}));
}

TEST_F(SmsAlert, SavingTheSettingsFollowsARunningRepetition) {
  sms2_53SaveAlertInfo(SMS_ALERT_INFO_TONE, 7);
  EXPECT_EQ(g_AlertWord >> 24, 7u);
  EXPECT_EQ(g_AlertSaves, 1u);
  EXPECT_EQ(Left(TIMER_SMS_ALERT), 0u) << "not started by a save";
  // True means that this call started the timer; false means it was already running or the
  // repetition is switched off.
  ASSERT_TRUE(sms2_56CtrlSmsAlertRepetition());
  EXPECT_FALSE(sms2_56CtrlSmsAlertRepetition()) << "already running";
  Tick(100);
  sms2_53SaveAlertInfo(SMS_ALERT_INFO_TONE, 3);  // restarted
  // After 100 ticks the old timer would have about 12902 left, below the limit of 12952, so
  // passing shows that the save restarted it.
  EXPECT_GT(Left(TIMER_SMS_ALERT), 13002u - 50);
  sms2_53SaveAlertInfo(SMS_ALERT_INFO_TYPE, 0);  // silent: stopped
  EXPECT_EQ(Left(TIMER_SMS_ALERT), 0u);
  sms2_53SaveAlertInfo(SMS_ALERT_INFO_TYPE, 1);
  ASSERT_TRUE(sms2_56CtrlSmsAlertRepetition());
  sms2_53SaveAlertInfo(SMS_ALERT_INFO_REPETITION, 0);  // off: stopped
  EXPECT_EQ(Left(TIMER_SMS_ALERT), 0u);
  EXPECT_FALSE(sms2_56CtrlSmsAlertRepetition());
  // Tone 3, type 1 and repetition 0 give 0x03010000, which shows that each save changed its own
  // byte and left the others.
  EXPECT_EQ(g_AlertWord, u32{3} << 24 | u32{1} << 16);
}

TEST_F(SmsAlert, MemoryFullFlagsAndIcons) {
  g_MemoryStatus = 0;
  sms2_UpdateLookFlag_4smsFull();
  EXPECT_EQ(gs_look.v_flag2 & (1u << 3), 0u);
  EXPECT_EQ(Left(TIMER_SMS_ALERT), 0u);
  g_MemoryStatus = 1;
  sms2_UpdateLookFlag_4smsFull();
  EXPECT_NE(gs_look.v_flag2 & (1u << 3), 0u);
  EXPECT_NE(Left(TIMER_SMS_ALERT), 0u);
  // SIM-full warning from the argument; the envelope by the new-message flag.
  sms2_54UpdateLookFlag(2);
  // The memory status is still 1 here, so bit 2 can only come from the argument 2.
  EXPECT_NE(gs_look.v_flag2 & (1u << 2), 0u);
  sms2_54UpdateLookFlag(0);
  EXPECT_EQ(gs_look.v_flag2 & (1u << 2), 0u);
  g_MemoryStatus = 0;
  gs_look.v_flag = 1u << 22;
  sms2_57CtrlMsgIcon();
  EXPECT_EQ(lk_GetIndicatorState(LK_IND_SMS), LK_IND_STATE_ON);
  gs_look.v_flag = 0;
  sms2_57CtrlMsgIcon();
  EXPECT_EQ(lk_GetIndicatorState(LK_IND_SMS), LK_IND_STATE_OFF);
  // The multimedia store full: flag-2 bit 9, its icon refreshed.
  g_MmsFull = 1, g_MmsIcon = 0;
  sms2_63ControlMemoryFullIcon();
  EXPECT_NE(gs_look.v_flag2 & (1u << 9), 0u);
  g_MmsFull = 0;
  sms2_63ControlMemoryFullIcon();
  EXPECT_EQ(gs_look.v_flag2 & (1u << 9), 0u);
  // The counter was cleared before the two calls, so the icon is refreshed once when the store is
  // full and once when it is not.
  EXPECT_EQ(g_MmsIcon, 2);
}

}  // namespace
