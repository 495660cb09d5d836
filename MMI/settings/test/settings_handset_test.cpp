// The whole handset: a settings change is in the parameter store after a
// restart, and a power cut during its write boots to the old or the new
// settings block, never a mix.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "harness.h"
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
