#include "hosttimer.h"

#include <gtest/gtest.h>

#include "hostcpu.h"

namespace {

u32 g_Taken;
void Count(u8) { ++g_Taken; }

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostcpu_Reset();
    hosttimer_Reset();
    g_Taken = 0;
    hostcpu_ConfigureLine(HOSTTIMER_LINE, 3, false, Count);
    hostcpu_SetStatus(0);
  }
  static void RunUntil(u64 t) {
    while (hostcpu_Now() < t) {
      u64 next = 0;
      // With nothing due by t the clock stays where it is, possibly short of t.
      if (!hostcpu_NextEventTime(&next) || next > t) break;
      hostcpu_WaitForInterrupt();
    }
  }
  static void Arm(u16 steps) {
    // The flag is cleared before control is written, because writing the enable bit with an old
    // flag still set would request the line at once.
    hosttimer_Write8(HOSTTIMER_FLAGS, static_cast<u8>(hosttimer_Read8(HOSTTIMER_FLAGS) & ~HOSTTIMER_FLAG_COMPARE1));
    hosttimer_Write16(HOSTTIMER_COMPARE1, static_cast<u16>(hosttimer_Read16(HOSTTIMER_COUNTER) + steps));
    hosttimer_Write16(HOSTTIMER_CONTROL, hosttimer_Read16(HOSTTIMER_CONTROL) | HOSTTIMER_CTL_COMPARE1);
  }
};

TEST_F(TimerTest, CounterStepsEvery20us) {
  EXPECT_EQ(hosttimer_Read16(HOSTTIMER_COUNTER), 0);
  // This is the last nanosecond of step 70000; the 16-bit counter then shows 70000 - 65536 = 4464.
  hostcpu_ScheduleAt(20000 * 70000ull + 19999, [](void*) {}, nullptr);
  RunUntil(20000 * 70000ull + 19999);
  EXPECT_EQ(hosttimer_Read16(HOSTTIMER_COUNTER), static_cast<u16>(70000));
}

TEST_F(TimerTest, CompareRaisesLineAfterTheGivenSteps) {
  Arm(25);
  RunUntil(25 * HOSTTIMER_STEP_NS - 1);
  EXPECT_EQ(g_Taken, 0u);
  RunUntil(25 * HOSTTIMER_STEP_NS);
  EXPECT_EQ(g_Taken, 1u);
  EXPECT_EQ(hostcpu_Now(), 25 * HOSTTIMER_STEP_NS);
  EXPECT_TRUE(hosttimer_Read8(HOSTTIMER_FLAGS) & HOSTTIMER_FLAG_COMPARE1);
}

TEST_F(TimerTest, DisabledCompareOnlySetsTheFlagUntilEnabled) {
  hosttimer_Write16(HOSTTIMER_COMPARE1, 2);
  RunUntil(1'000'000);
  EXPECT_EQ(g_Taken, 0u);
  EXPECT_TRUE(hosttimer_Read8(HOSTTIMER_FLAGS) & HOSTTIMER_FLAG_COMPARE1);
  hosttimer_Write16(HOSTTIMER_CONTROL, HOSTTIMER_CTL_COMPARE1);
  hostcpu_DeliveryPoint();
  EXPECT_EQ(g_Taken, 1u);
}

TEST_F(TimerTest, RearmingReplacesThePendingCompare) {
  Arm(100);
  Arm(10);
  RunUntil(10 * HOSTTIMER_STEP_NS);
  EXPECT_EQ(g_Taken, 1u);
  // Had the first Arm's event survived, it would fire at step 100 and set the flag with the enable
  // bit on, giving a second interrupt.
  RunUntil(200 * HOSTTIMER_STEP_NS);
  EXPECT_EQ(g_Taken, 1u);
}

// Unit 1 counts 13 steps per 64 us; its channel 2 requests the same line
// through its own flag and enable bit, and unit 0's compare is untouched.
TEST_F(TimerTest, Unit1Channel2ComparesOnItsOwnClock) {
  hostcpu_ScheduleAt(64000 * 100, [](void*) {}, nullptr);
  RunUntil(64000 * 100);
  EXPECT_EQ(hosttimer_Read16(HOSTTIMER1_COUNTER), 1300);
  hosttimer_Write8(HOSTTIMER1_FLAGS, 0);
  hosttimer_Write16(HOSTTIMER1_COMPARE2, 1300 + 5577);
  // The 0x0155 part leaves the enable bit out, so reading it back shows that the other control
  // bits are kept.
  hosttimer_Write16(HOSTTIMER1_CONTROL, 0x0155 | HOSTTIMER1_CTL_COMPARE2);
  // 6877 steps are 529 x 13, so the match falls exactly on 529 x 64000 = 33856000 ns. The added 1
  // puts due - 2 just before it and due + 1 just after.
  const u64 due = (1300 + 5577) * HOSTTIMER1_PER_NS / HOSTTIMER1_STEPS + 1;
  RunUntil(due - 2);
  EXPECT_EQ(g_Taken, 0u);
  RunUntil(due + 1);
  EXPECT_EQ(g_Taken, 1u);
  EXPECT_EQ(hosttimer_Read8(HOSTTIMER1_FLAGS), HOSTTIMER1_FLAG_COMPARE2);
  EXPECT_EQ(hosttimer_Read16(HOSTTIMER1_COUNTER), 1300 + 5577);
  EXPECT_EQ(hosttimer_Read8(HOSTTIMER_FLAGS), 0);
  EXPECT_EQ(hosttimer_Read16(HOSTTIMER1_CONTROL), 0x0155 | HOSTTIMER1_CTL_COMPARE2);
}

}  // namespace
