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
      if (!hostcpu_NextEventTime(&next) || next > t) break;
      hostcpu_WaitForInterrupt();
    }
  }
  static void Arm(u16 steps) {
    hosttimer_Write8(HOSTTIMER_FLAGS, static_cast<u8>(hosttimer_Read8(HOSTTIMER_FLAGS) & ~HOSTTIMER_FLAG_COMPARE1));
    hosttimer_Write16(HOSTTIMER_COMPARE1, static_cast<u16>(hosttimer_Read16(HOSTTIMER_COUNTER) + steps));
    hosttimer_Write16(HOSTTIMER_CONTROL, hosttimer_Read16(HOSTTIMER_CONTROL) | HOSTTIMER_CTL_COMPARE1);
  }
};

TEST_F(TimerTest, CounterStepsEvery20us) {
  EXPECT_EQ(hosttimer_Read16(HOSTTIMER_COUNTER), 0);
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
  RunUntil(200 * HOSTTIMER_STEP_NS);
  EXPECT_EQ(g_Taken, 1u);
}

}  // namespace
