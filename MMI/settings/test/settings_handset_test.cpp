// The whole handset: a settings change is in the parameter store after a
// restart, and a power cut during its write boots to the old or the new
// settings block, never a mix.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "harness.h"
#include "hfda.h"
#include "settings.h"

namespace {

constexpr u64 kSecond = 1'000'000'000ull;

void Task(u16 vp_Code, u16 a3 = 0, u16 a4 = 0) {
  const t_mcc m = {MCC_TASK, SG_SET, vp_Code, a3, a4, nullptr, 0};
  set0_5task(&m);
}

// The greeting (a block of 76 bytes) and the ring volume (a field of the
// sound block) set together.
void Change(char vp_Letter, u8 vp_Volume) {
  std::memset(gv_GreetMsg, 0, sizeof gv_GreetMsg);
  std::memset(gv_GreetMsg, vp_Letter, 32);
  Task(10, 39);
  set1_1write_eeprom(SET_ITEM_RING_VOLUME, &vp_Volume);
}

std::string Greeting() {
  Task(99);
  return gv_GreetMsg;
}

TEST(SettingsHandset, ChangesSurviveARestart) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(3 * kSecond);
  h.Inject([] { Change('A', 3); });
  h.RunFor(5 * kSecond);  // the parameter store writes behind
  h.CutPowerAtFlashOp(0);
  h.RunFor(kSecond);
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(3 * kSecond);
  EXPECT_EQ(Greeting(), std::string(32, 'A'));
  EXPECT_EQ(*set1_0read_eeprom(SET_ITEM_RING_VOLUME), 3);
}

// A handset started on a virgin flash: every setting holds its factory
// value, read through its item or, for the fields without a readable item,
// straight from its block.
TEST(SettingsHandset, AFreshHandsetHoldsTheFactoryValues) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(3 * kSecond);
  struct Item {
    u8 id, value;
  } items[] = {
      {SET_ITEM_RING_VOLUME, 5},        {SET_ITEM_SPEAKER_VOLUME, 4},    {SET_ITEM_LINE_MELODY, 1},
      {SET_ITEM_KEYTONE_ALERT, 1},      {SET_ITEM_ALERT_TYPE, 0},        {SET_ITEM_BATTERY_LOW_ALERT, 1},
      {SET_ITEM_DIM, 1},                {SET_ITEM_MONO_FONT, 1},         {SET_ITEM_SHOW_CALLER_INFO, 1},
      {SET_ITEM_PRIVACY, 0},            {SET_ITEM_BACKLIGHT, 0},         {SET_ITEM_AUTO_ANSWER, 0},
      {SET_ITEM_ANYKEY_ANSWER, 1},      {SET_ITEM_AUTO_REDIAL, 1},       {SET_ITEM_POWER_ONOFF_MELODY, 1},
      {SET_ITEM_CONNECTION_TONE, 1},    {SET_ITEM_MINUTE_MINDER, 0},     {SET_ITEM_INDICATIVE_TONES, 0},
      {SET_ITEM_QUIET_VIBMUTE, 0},      {SET_ITEM_QUIET_ONOFF, 0},       {SET_ITEM_ACTIVE_FOLDER, 0},
      {SET_ITEM_SIDE_KEY, 1},
  };
  for (const Item& i : items) EXPECT_EQ(*set1_0read_eeprom(i.id), i.value) << "item " << int(i.id);
  struct Field {
    u16 block;
    u8 word, width, shift, value;
  } fields[] = {
      {0x0F01, 0, 6, 20, 1},  // line 2 melody
      {0x0F01, 0, 3, 5, 3},   // key-tone volume
      {0x0F05, 0, 1, 29, 1},  // time format
      {0x0F05, 0, 1, 27, 1},  // new-message alert
      {0x0F05, 0, 3, 16, 3},  // contrast
      {0x0F06, 0, 4, 3, 1},   // alerts on call
  };
  for (const Field& f : fields) {
    const u8* p = hfd2_30ReadBlockNameInRamImage(f.block);
    ASSERT_NE(p, nullptr);
    const u32 w = u32{p[4 * f.word]} << 24 | u32{p[4 * f.word + 1]} << 16 | u32{p[4 * f.word + 2]} << 8 |
                  p[4 * f.word + 3];
    EXPECT_EQ(w >> f.shift & ((1u << f.width) - 1), f.value) << std::hex << f.block << " bit " << std::dec
                                                               << int(f.shift);
  }
  const u8* pl_Lcd = hfd2_30ReadBlockNameInRamImage(0x0F68);
  ASSERT_NE(pl_Lcd, nullptr);
  EXPECT_EQ(pl_Lcd[0], 0) << "wallpaper";
  EXPECT_EQ(pl_Lcd[1], 1) << "the idle texts (operator, date and time) at the top";
  EXPECT_EQ(pl_Lcd[2], 1) << "idle text colour";
}

// The cut falls on the n-th flash operation after the change.
class SettingsPowerCut : public ::testing::TestWithParam<u32> {};

TEST_P(SettingsPowerCut, BootsToTheOldOrTheNewSettings) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(3 * kSecond);
  h.Inject([] { Change('A', 3); });
  h.RunFor(5 * kSecond);
  h.Inject([] { Change('B', 5); });
  h.CutPowerAtFlashOp(GetParam());
  h.RunFor(5 * kSecond);
  if (h.Powered()) GTEST_SKIP() << "the writes took fewer flash operations";
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(3 * kSecond);
  const std::string g = Greeting();
  EXPECT_TRUE(g == std::string(32, 'A') || g == std::string(32, 'B')) << g;
  const u8 v = *set1_0read_eeprom(SET_ITEM_RING_VOLUME);
  EXPECT_TRUE(v == 3 || v == 5) << int{v};
}

INSTANTIATE_TEST_SUITE_P(Ops, SettingsPowerCut, ::testing::Values(0u, 1u, 2u, 3u, 5u, 8u));

}  // namespace
