// Plain registers, watchdog, reset status and frame timer of the chip.
#include "hostchip.h"

#include <gtest/gtest.h>

#include "hostbus.h"
#include "hostcpu.h"

namespace {

u32 g_Expired;
u32 g_Frames;

class Chip : public ::testing::Test {
 protected:
  void SetUp() override {
    hostcpu_Reset();
    hostbus_Reset();
    ASSERT_TRUE(hostchip_AttachBus());
    g_Expired = g_Frames = 0;
    hostchip_OnWatchdog([] { ++g_Expired; });
    hostcpu_ConfigureLine(HOSTCHIP_FRAME_SOURCE, 3, false, [](u8) { ++g_Frames; });
    hostcpu_SetStatus(0);
    hostbus_PowerOn();
  }
  void TearDown() override {
    hostchip_OnWatchdog(nullptr);
    hostbus_Reset();
  }
  static void RunTo(u64 t) {
    const u32 stop = hostcpu_ScheduleAt(t, [](void*) {}, nullptr);
    while (hostcpu_Now() < t && hostcpu_WaitForInterrupt()) {
    }
    hostcpu_Cancel(stop);
  }
};

TEST_F(Chip, PlainRegistersAreBigEndianWords) {
  hostbus_Write16(0xFFFF840A, 0x1234);
  EXPECT_EQ(hostbus_Read8(0xFFFF840A), 0x12);
  EXPECT_EQ(hostbus_Read8(0xFFFF840B), 0x34);
  hostbus_Write8(0xFFFF840B, 0x56);
  EXPECT_EQ(hostbus_Read16(0xFFFF840A), 0x1256);
  EXPECT_EQ(hostbus_FaultCount(), 0u);
}

// GPIO 9 wired to a pin reads its level whatever is written; while line 1
// is routed from it, each change of level requests source 1.
TEST_F(Chip, GpioInputFollowsItsPinAndRaisesExternalLine1) {
  u32 raised = 0;
  static u32* s_Raised;
  s_Raised = &raised;
  hostcpu_ConfigureLine(HOSTCHIP_EXT1_SOURCE, 3, false, [](u8) { ++*s_Raised; });
  hostbus_Write16(HOSTCHIP_GPIO, 0x0004);
  hostchip_SetGpioInput(HOSTCHIP_EXT1_GPIO_BIT, true);
  EXPECT_EQ(hostbus_Read16(HOSTCHIP_GPIO), 0x0204);
  hostbus_Write16(HOSTCHIP_GPIO, 0x1000);
  EXPECT_EQ(hostbus_Read16(HOSTCHIP_GPIO), 0x1200);
  EXPECT_EQ(hostbus_Read8(HOSTCHIP_GPIO), 0x12);
  hostchip_SetGpioInput(HOSTCHIP_EXT1_GPIO_BIT, false);  // not routed: no request
  hostcpu_DeliveryPoint();
  EXPECT_EQ(raised, 0u);
  EXPECT_EQ(hostbus_Read16(HOSTCHIP_GPIO), 0x1000);
  hostbus_Write16(HOSTCHIP_EXT_ROUTING, HOSTCHIP_EXT1_FROM_GPIO9);
  hostchip_SetGpioInput(HOSTCHIP_EXT1_GPIO_BIT, false);  // no change
  hostcpu_DeliveryPoint();
  EXPECT_EQ(raised, 0u);
  hostchip_SetGpioInput(HOSTCHIP_EXT1_GPIO_BIT, true);
  hostcpu_DeliveryPoint();
  hostchip_SetGpioInput(HOSTCHIP_EXT1_GPIO_BIT, false);
  hostcpu_DeliveryPoint();
  EXPECT_EQ(raised, 2u);
  hostbus_PowerOn();  // the board's wiring stays
  EXPECT_EQ(hostbus_Read16(HOSTCHIP_GPIO), 0x0000);
  hostchip_SetGpioInput(HOSTCHIP_EXT1_GPIO_BIT, true);
  EXPECT_EQ(hostbus_Read16(HOSTCHIP_GPIO), 0x0200);
}

TEST_F(Chip, WatchdogExpiresAfterItsReloadAndAReloadPostponesIt) {
  hostbus_Write16(HOSTCHIP_WATCHDOG, 4);  // 1 ms
  RunTo(900'000);
  hostbus_Write16(HOSTCHIP_WATCHDOG, 4);
  RunTo(1'800'000);
  EXPECT_EQ(g_Expired, 0u);
  RunTo(1'900'001);
  EXPECT_EQ(g_Expired, 1u);
  EXPECT_EQ(hostchip_WatchdogReloads(), 2u);
  // A byte write is no reload.
  hostbus_Write8(HOSTCHIP_WATCHDOG + 1, 4);
  EXPECT_EQ(hostchip_WatchdogReloads(), 2u);
}

TEST_F(Chip, WarmResetClearsTheRegistersAndTellsAWatchdogReset) {
  hostbus_Write16(0xFFFF80F0, 0xBEEF);
  hostbus_WarmReset(hostcpu_Reset);
  EXPECT_EQ(hostbus_Read16(0xFFFF80F0), 0);
  EXPECT_EQ(hostbus_Read8(HOSTCHIP_RESET_STATUS + 1), 0);  // not after the watchdog
  hostbus_Write16(HOSTCHIP_WATCHDOG, 1);
  RunTo(300'000);
  ASSERT_EQ(g_Expired, 1u);
  hostbus_WarmReset(hostcpu_Reset);
  EXPECT_EQ(hostbus_Read8(HOSTCHIP_RESET_STATUS + 1), HOSTCHIP_RESET_BY_WATCHDOG);
  hostbus_PowerOn();
  EXPECT_EQ(hostbus_Read8(HOSTCHIP_RESET_STATUS + 1), 0);
}

TEST_F(Chip, FrameInterruptEvery60Over13MsUntilStopped) {
  RunTo(13 * 60'000'000ull / 13);  // 13 frames: 60 ms
  EXPECT_EQ(g_Frames, 13u);
  EXPECT_EQ(hostchip_FrameCount(), 13u);
  hostchip_Stop();
  RunTo(120'000'000);
  EXPECT_EQ(g_Frames, 13u);
}

TEST_F(Chip, ASetFrameLengthEndsTheCurrentFrameOnlyAndScalesTheTimebase) {
  const u64 frame = 60000000ull / 13ull;
  RunTo(frame);
  EXPECT_EQ(hostchip_FrameStartTime(), frame);
  hostchip_SetFrameLength(4615000);  // the network's frames
  RunTo(frame + 4615000 / 2);
  EXPECT_EQ(hostbus_Read16(HOSTCHIP_TIMEBASE), 10000);
  RunTo(frame + 4615000 - 1);
  EXPECT_EQ(g_Frames, 1u);
  RunTo(frame + 4615000);
  EXPECT_EQ(g_Frames, 2u);
  RunTo(2 * frame + 4615000 - 1);  // nominal again
  EXPECT_EQ(g_Frames, 2u);
  RunTo(2 * frame + 4615000);
  EXPECT_EQ(g_Frames, 3u);
  // A length shorter than the time already passed ends the frame now.
  RunTo(2 * frame + 4615000 + 1000);
  hostchip_SetFrameLength(10);
  RunTo(2 * frame + 4615000 + 1001);
  EXPECT_EQ(g_Frames, 4u);
}

// A frame lock sets each frame's length as the frame starts (from the
// frame listener), now and then the nominal one: one interrupt a frame.
TEST_F(Chip, ALengthSetAsEachFrameStartsGivesOneFrameAtATime) {
  static u64 s_Listened;
  s_Listened = 0;
  hostchip_OnFrame([](u64) { hostchip_SetFrameLength(60000000ull / 13ull + ++s_Listened % 2); });
  RunTo(1'000'000'000);
  hostchip_OnFrame(nullptr);
  EXPECT_EQ(g_Frames, 216u);
  EXPECT_EQ(hostchip_FrameCount(), 216u);
  EXPECT_EQ(s_Listened, 216u);
  EXPECT_EQ(hostchip_FrameStartTime(), 216 * (60000000ull / 13ull) + 108);
}

TEST_F(Chip, TimebaseIsThePositionInTheFrameOrItsScript) {
  const u64 frame = 60000000ull / 13ull;
  EXPECT_EQ(hostbus_Read16(HOSTCHIP_TIMEBASE), 0);
  RunTo(frame / 4);
  EXPECT_EQ(hostbus_Read16(HOSTCHIP_TIMEBASE), 5000);
  RunTo(frame + frame / 2);
  EXPECT_EQ(hostbus_Read16(HOSTCHIP_TIMEBASE), 10000);
  RunTo(2 * frame - 1);
  EXPECT_EQ(hostbus_Read16(HOSTCHIP_TIMEBASE), 19999);
  const u16 script[] = {17400, 1828};
  hostchip_ScriptTimebase(script, 2);
  EXPECT_EQ(hostbus_Read8(HOSTCHIP_TIMEBASE), 17400 >> 8);
  EXPECT_EQ(hostbus_Read16(HOSTCHIP_TIMEBASE), 1828);
  EXPECT_EQ(hostbus_Read16(HOSTCHIP_TIMEBASE), 19999);  // the clock again
  hostbus_Write16(HOSTCHIP_TIMEBASE, 7);                // read-only
  EXPECT_EQ(hostbus_Read16(HOSTCHIP_TIMEBASE), 19999);
}

// Deep sleep: the frames pass without their interrupt until the counter
// runs out (wake-up line 15), or until bit 10 is cleared early; bit 10
// without a counter only halts.
TEST_F(Chip, DeepSleepCountsFramesDownAndWakesOnLine15) {
  const u64 frame = 60000000ull / 13ull;
  u32 wakeups = 0;
  static u32* s_Wakeups;
  s_Wakeups = &wakeups;
  hostcpu_ConfigureLine(HOSTCHIP_WAKEUP_SOURCE, 7, true, [](u8) { ++*s_Wakeups; });
  hostbus_Write16(HOSTCHIP_SLEEP_SHORT, 3);
  hostbus_Write16(HOSTCHIP_CLOCK_CONTROL, HOSTCHIP_CLOCK_STOP);
  EXPECT_TRUE(hostchip_InDeepSleep());
  RunTo(3 * frame + 10);
  EXPECT_EQ(g_Frames, 0u);
  EXPECT_EQ(wakeups, 1u);
  EXPECT_EQ(hostbus_Read16(HOSTCHIP_SLEEP_SHORT), 0);
  EXPECT_FALSE(hostchip_InDeepSleep());
  RunTo(4 * frame + 10);
  EXPECT_EQ(g_Frames, 1u);  // frames interrupt again
  // Woken early: the frames left stay in the counter.
  hostbus_Write16(HOSTCHIP_CLOCK_CONTROL, 0);
  hostbus_Write16(HOSTCHIP_SLEEP_LONG, 10);
  hostbus_Write16(HOSTCHIP_CLOCK_CONTROL, HOSTCHIP_CLOCK_STOP);
  RunTo(6 * frame + 10);
  hostbus_Write16(HOSTCHIP_CLOCK_CONTROL, 0);
  EXPECT_TRUE(hostcpu_LinePending(HOSTCHIP_WAKEUP_SOURCE));
  EXPECT_EQ(hostbus_Read16(HOSTCHIP_SLEEP_LONG), 8);
  hostbus_Write16(HOSTCHIP_SLEEP_LONG, 0);
  hostbus_Write16(HOSTCHIP_CLOCK_CONTROL, HOSTCHIP_CLOCK_STOP);  // a halt
  RunTo(7 * frame + 10);
  EXPECT_EQ(wakeups, 2u);
  EXPECT_EQ(g_Frames, 2u);
  const t_hostchip_Sleep f = hostchip_SleepFigures();
  EXPECT_EQ(f.v_DeepSleeps, 2u);
  EXPECT_EQ(f.v_FramesSlept, 5u);
  EXPECT_EQ(f.v_Halts, 1u);
  // Woken from outside: the wake-up line, the sleep ends.
  hostbus_Write16(HOSTCHIP_CLOCK_CONTROL, 0);
  hostbus_Write16(HOSTCHIP_SLEEP_SHORT, 10);
  hostbus_Write16(HOSTCHIP_CLOCK_CONTROL, HOSTCHIP_CLOCK_STOP);
  RunTo(8 * frame + 10);
  hostchip_WakeUp();
  EXPECT_FALSE(hostchip_InDeepSleep());
  EXPECT_TRUE(hostcpu_LinePending(HOSTCHIP_WAKEUP_SOURCE));
  EXPECT_EQ(hostbus_Read16(HOSTCHIP_SLEEP_SHORT), 9);
}

TEST_F(Chip, DeepSleepHoldsTheWatchdog) {
  const u64 frame = 60000000ull / 13ull;
  hostcpu_ConfigureLine(HOSTCHIP_WAKEUP_SOURCE, 7, true, [](u8) {});
  hostbus_Write16(HOSTCHIP_WATCHDOG, 40);  // 10 ms, about 2 frames
  hostbus_Write16(HOSTCHIP_SLEEP_LONG, 1000);
  hostbus_Write16(HOSTCHIP_CLOCK_CONTROL, HOSTCHIP_CLOCK_STOP);
  RunTo(1000 * frame + 10);  // the whole sleep, far beyond the watchdog
  EXPECT_FALSE(hostchip_InDeepSleep());
  EXPECT_EQ(g_Expired, 0u);
  // Awake, the 10 ms it had left run out.
  RunTo(1000 * frame + 9'000'000);
  EXPECT_EQ(g_Expired, 0u);
  RunTo(1000 * frame + 10'100'000);
  EXPECT_EQ(g_Expired, 1u);
  // A halt does not hold it.
  hostbus_Write16(HOSTCHIP_CLOCK_CONTROL, 0);
  hostbus_Write16(HOSTCHIP_WATCHDOG, 4);
  hostbus_Write16(HOSTCHIP_CLOCK_CONTROL, HOSTCHIP_CLOCK_STOP);
  RunTo(1000 * frame + 12'000'000);
  EXPECT_EQ(g_Expired, 2u);
}

}  // namespace
