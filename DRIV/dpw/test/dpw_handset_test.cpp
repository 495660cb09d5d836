// Power saving on the whole idle handset (no cell to camp on, an empty SIM
// slot): no veto stays set, so the clock halts every frame; without a sleep
// request of layer 1 there is no deep sleep. With one (made here as layer
// 1's idle mode makes it), the chip sleeps through frames without their
// interrupts and the frames slept are credited to the kernel at the wake-up.
#include <gtest/gtest.h>

#include "din2ctl.h"
#include "dpw.h"
#include "dpwdata.h"
#include "harness.h"
#include "hostchip.h"
#include "hostcpu.h"
#include "hostkeypad.h"
#include "l1s.h"
#include "rtkproc.h"
#include "rtktimer.h"

namespace {

constexpr u64 kSecond = 1'000'000'000ull;
constexpr u64 kFrameNs = 60'000'000ull / 13ull;

TEST(DpwOnHandset, IdleHandsetWithAnEmptySlotHaltsTheClockEveryFrame) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(3 * kSecond);
  EXPECT_EQ(v_dpw_SleepBitField & DPW_NO_SLEEP, 0u);  // the SIM's veto goes with the card's absence
  const t_hostchip_Sleep before = hostchip_SleepFigures();
  h.RunFor(2 * kSecond);
  const t_hostchip_Sleep after = hostchip_SleepFigures();
  EXPECT_GT(after.v_Halts - before.v_Halts, 400u);  // about one a frame
  EXPECT_EQ(after.v_DeepSleeps, before.v_DeepSleeps);
}

// Layer 1 asks for 11 frames in a frame of tick phase 0; the next frame
// counts one of them and leaves tick phase 1, so 10 are programmed. A key
// press wakes the handset after 9: five ticks go to the kernel
// timers, the phase becomes 0 (1 after the frame that follows), and layer 1
// finds its frames counted to the last.
TEST(DpwOnHandset, DeepSleepWokenAfterNineOfTenFramesCreditsFiveTicks) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(3 * kSecond);
  const t_TimerID timer = rtk_TimerIdentity(0, PROCESS_HBAT, 0x7F7E);
  ASSERT_TRUE(h.RunUntil([] { return v_din1_RtkTick == 0; }, kSecond));
  h.Inject([=] {
    RtkStartTimer(timer, Rtk06_3DetermineTaskNumber(PROCESS_HBAT), 1000, RTK_TIMER_ONE_SHOT, 0);
    s_l1s_Gl.SleepCounter = 12;
    dpw0_1SetSleepTime(12);
  });
  u8 phase = 0xFF;
  u32 ticks = 0, left = 0;
  ASSERT_TRUE(h.RunUntil(
      [&] {
        if (!hostchip_InDeepSleep()) return false;
        phase = v_din1_RtkTick, ticks = v_Rtk_TickCounter, left = RtkTimerExtractValue(timer);
        return true;
      },
      kSecond));
  EXPECT_EQ(phase, 1);
  EXPECT_EQ(v_dpw_ProgrammedSleepTime, 10u);
  const t_hostchip_Sleep before = hostchip_SleepFigures();
  const u32 slept = v_dpw_SleptTimeNew, others = v_dpw_CumWakeUpOther, reports = h.GdCount();

  hostkeypad_KeyAt(hostcpu_Now() + 9 * kFrameNs + kFrameNs / 2, 11, 100'000'000);
  h.RunFor(9 * kFrameNs);
  EXPECT_TRUE(hostchip_InDeepSleep());
  h.RunFor(kFrameNs + kFrameNs / 2);  // the key wakes, then the frame after it
  EXPECT_FALSE(hostchip_InDeepSleep());
  EXPECT_EQ(hostchip_SleepFigures().v_FramesSlept - before.v_FramesSlept, 9u);
  EXPECT_EQ(v_dpw_SCounter, 1u);
  EXPECT_EQ(v_dpw_SleptTimeNew - slept, 9u);
  EXPECT_EQ(v_dpw_CumWakeUpOther - others, 1u);
  EXPECT_EQ(v_Rtk_TickCounter - ticks, 5u);
  EXPECT_EQ(v_din1_RtkTick, 1);
  EXPECT_EQ(RtkTimerExtractValue(timer), left - 5);
  // The rest of layer 1's time runs out on frame interrupts; its own count
  // of the frames slept agrees (else a blocking report).
  h.RunFor(4 * kFrameNs);
  EXPECT_EQ(v_dpw_AskedSleepTime, 0xFFFFu);
  EXPECT_EQ(h.GdCount(), reports);
  EXPECT_EQ(v_Rtk_TickCounter - ticks, (1 + 9 + 1 + 4) / 2u);
}

}  // namespace
