// Power saving against the chip stand-in: the veto masks, the length of a
// deep sleep, the frames credited at the wake-up, the cancel window, the
// DSP's error words, layer 1's sleep frames and the calibration.
#include <gtest/gtest.h>

#include "bustest.h"
#include "din2ctl.h"
#include "din3gd.h"
#include "din5reg.h"
#include "dpw.h"
#include "dsp.h"
#include "hen0data.h"
#include "hostchip.h"
#include "hostcpu.h"
#include "hostdsp.h"
#include "hosttimer.h"
#include "l1aprim.h"
#include "rtkmsgtest.h"

namespace {

enum : u16 { FRAME_BIT = 1u << 14, KEYPAD_BIT = 1u << 3 };
constexpr u64 kFrameNs = 60000000ull / 13ull;

u32 g_Frames;

class Sleep : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    bustest_AttachProcessor();
    ASSERT_TRUE(hostdsp_AttachBus());
    hostdsp_Reset();
    hostchip_PowerOn();
    din3_GdClearReports();
    DSP7_0InitAll(2);
    dsp_StartState();
    g_Frames = 0;
    // Frames count and tick the kernel every second one, as the frame
    // treatment does.
    rtktest_SetInterrupt(HOSTCHIP_FRAME_SOURCE, 3, [] {
      ++g_Frames;
      if (++v_din1_RtkTick >= 2) {
        v_din1_RtkTick = 0;
        RtkEnterRegion();
        Rtk8_TimerHandler();
        RtkLeaveRegion();
      }
    });
    rtktest_SetInterrupt(3, 2, [] {});  // keypad
    din5_Wr16(DIN_REG_ICU_ENABLE, FRAME_BIT | KEYPAD_BIT);
    v_dpw_SleepBitField = 0;
    v_dpw_DSPSleep = 1;
    v_dpw_AskedSleepTime = 100;
    v_dpw_MaxSleepDuration = 0xFFFF;
    v_din1_RtkTick = 0;
    v_l1a_Mode = 0;
    env_SetMobileFlag(ENV_MOBILE_ON, true);
    p_dpw_Layer1FrameRoutine = Layer1Frame;
  }
  static void Layer1Frame() {}

  // One pass of the idle task's loop at a frame-timer position: the loop,
  // the cancel check and the DSP's sleep command (two reads) see vp_Timer,
  // the last look before the clock stops vp_Last.
  static void Loop(u16 vp_Timer = 5000, u16 vp_Last = 0) {
    const u16 t[] = {vp_Timer, vp_Timer, vp_Timer, vp_Timer, vp_Last ? vp_Last : vp_Timer};
    hostchip_ScriptTimebase(t, 5);
    dpw0_0BackgroundLoop();
  }
  static std::vector<u16> Markers() {
    std::vector<u16> v;
    for (u16* p = v_dsp_PhysicalTrace; p + 1 < p_TRA_BuffPtr; ++p)
      if (*p == DPW_MARKER) v.push_back(*++p);
    return v;
  }
  static bool Reported(u32 vp_Code) {
    for (u32 i = 0; i < din3_GdReportCount(); ++i)
      if (din3_GdReport(i).v_Code == vp_Code) return true;
    return false;
  }
};

// What a single veto bit leaves: deep sleep, the clock halt only, or
// neither (the loop runs on). Whichever it is, the idle task leaves with
// IRQs and FIQs unmasked as it came (the SIM interface's are FIQs).
TEST_F(Sleep, VetoBitsAndArmedTimersDecideBetweenDeepSleepHaltAndNothing) {
  ASSERT_TRUE(hosttimer_AttachBus());
  hosttimer_Reset();
  // A timer channel armed (its compare interrupt enabled) allows the halt
  // only: the timer units stop in deep sleep. A reached compare whose
  // interrupt is off is nothing pending.
  struct Case {
    u32 v_Bits;
    u16 v_Timer0, v_Timer1;  // control words
    u8 v_Flags0;
    u32 v_DeepSleeps, v_Halts;
  } const cases[] = {
      {0, 0, 0, 0, 1, 0},
      {DPW_SIM, 0, 0, 0, 0, 0},
      {DPW_PCM, 0, 0, 0, 0, 0},
      {DPW_SPEECH, 0, 0, 0, 0, 1},
      {DPW_SLEEP_FORBID_BY_TAT, 0, 0, 0, 0, 0},
      {DPW_FIRST_CALIBRATION, 0, 0, 0, 1, 0},
      {0, 0x0155 | HOSTTIMER_CTL_COMPARE1, 0x0155, 0, 0, 1},
      {0, 0x0155, 0x0155 | HOSTTIMER1_CTL_COMPARE2, 0, 0, 1},
      {0, 0x0155, 0x0155 | 0x0040, HOSTTIMER_FLAG_COMPARE1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.v_Bits << " " << c.v_Timer0 << " " << c.v_Timer1);
    hostbus_Write16(HOSTTIMER_CONTROL, c.v_Timer0);
    hostbus_Write16(HOSTTIMER1_CONTROL, c.v_Timer1);
    hostbus_Write8(HOSTTIMER_FLAGS, c.v_Flags0);
    const t_hostchip_Sleep before = hostchip_SleepFigures();
    v_dpw_SleepBitField = c.v_Bits;
    v_dpw_DSPSleep = 1;
    v_dpw_AskedSleepTime = 20;
    mc_rtk_enable_int();
    mc_rtk_enable_fiq();
    Loop();
    EXPECT_EQ(hostcpu_GetStatus() & (HOSTCPU_IRQ_MASK | HOSTCPU_FIQ_MASK), 0u);
    const t_hostchip_Sleep after = hostchip_SleepFigures();
    EXPECT_EQ(after.v_DeepSleeps - before.v_DeepSleeps, c.v_DeepSleeps);
    EXPECT_EQ(after.v_Halts - before.v_Halts, c.v_Halts);
  }
}

// A timer due in 3 ticks at tick phase 1 leaves 4 frames; the counter runs
// out, the wake-up credits them (2 ticks, phase 1) and the frame that
// follows gives the third tick: the timer is due on time.
TEST_F(Sleep, NextKernelTimerBoundsTheSleepAndTheFramesAreCredited) {
  RtkStartTimer(rtk_TimerIdentity(0, PROCESS_MEL, 0x0C16), 5, 2, RTK_TIMER_ONE_SHOT, 0);
  ASSERT_EQ(RtkDetermineSleep(), 3u);
  v_din1_RtkTick = 1;
  const u32 ticks = Rtk80_14GetTickCounterValue();
  Loop();
  EXPECT_EQ(v_dpw_ProgrammedSleepTime, 4u);
  EXPECT_EQ(hostchip_SleepFigures().v_FramesSlept, 4u);
  EXPECT_EQ(g_Frames, 1u);  // none while asleep
  EXPECT_EQ(v_dpw_SleptTimeNew, 4u);
  EXPECT_EQ(v_din1_RtkTick, 0u);
  EXPECT_EQ(Rtk80_14GetTickCounterValue() - ticks, 3u);
  EXPECT_EQ(v_dpw_CumWakeUpOther, 1u);
  EXPECT_EQ(v_dpw_AskedSleepTime, 96u);
  EXPECT_FALSE(hostchip_InDeepSleep());
  EXPECT_EQ(hostbus_Read16(0xFFFF9306), 0u);  // counters cleared
}

// Another source wakes the handset after 9 of 10 frames at phase 1: five
// ticks, phase 0 (1 after the frame that follows), the rest of the asked
// time kept.
TEST_F(Sleep, EarlyWakeUpCreditsTheFramesSlept) {
  v_dpw_AskedSleepTime = 10;
  v_din1_RtkTick = 1;
  const u32 ticks = Rtk80_14GetTickCounterValue();
  hostcpu_ScheduleIn(9 * kFrameNs + kFrameNs / 2, [](void*) { hostcpu_RaiseLine(3); }, nullptr);
  Loop();
  EXPECT_EQ(v_dpw_ProgrammedSleepTime, 10u);
  EXPECT_EQ(v_dpw_SCounter, 1u);
  EXPECT_EQ(v_dpw_SleptTimeNew, 9u);
  EXPECT_EQ(Rtk80_14GetTickCounterValue() - ticks, 5u);
  EXPECT_EQ(v_din1_RtkTick, 1u);
  EXPECT_EQ(v_dpw_DSPSleep, 2);
  EXPECT_EQ(v_dpw_CumWakeUpOther, 1u);
  EXPECT_EQ(v_dpw_AskedSleepTime, 1u);
}

// Waking when layer 1's time has run out reinstalls its frame routine.
TEST_F(Sleep, LayerOnesOwnWakeUpEndsItsAskedTime) {
  v_dpw_AskedSleepTime = 6;
  din2_8ResetFrameIntTo(dpw0_3L1SleepMode);
  Loop();
  EXPECT_EQ(v_dpw_CumWakeUpL1, 1u);
  EXPECT_EQ(v_dpw_AskedSleepTime, 0xFFFFu);
  EXPECT_EQ(p_din_AddressFrameInt, Layer1Frame);
}

TEST_F(Sleep, FrameTimerInTheCancelWindowOrLateStopsTheSleep) {
  const u16 cancel[] = {1000, 2000};
  hostchip_ScriptTimebase(cancel, 2);
  dpw0_0BackgroundLoop();
  EXPECT_EQ(hostchip_SleepFigures().v_DeepSleeps, 0u);
  EXPECT_EQ(v_dpw_DSPSleep, 1);  // the DSP was not put to sleep
  // Past 16,000 at the last look: the DSP restarts, marker 3.
  Loop(1000, 16500);
  EXPECT_EQ(hostchip_SleepFigures().v_DeepSleeps, 0u);
  EXPECT_EQ(Markers(), std::vector<u16>{3});
  EXPECT_EQ(v_dpw_DSPSleep, 1);
}

TEST_F(Sleep, DspErrorWordsGiveABlockingReport) {
  hostdsp_Queue({0xFF03, 0x0001, 0x1242});
  // Late in the frame, so that the DSP restarts at once (the wake-up's
  // restart would clear the trace).
  Loop(5000, 16500);
  EXPECT_TRUE(Reported(DPW_GD_DSP_ERROR + 0x42));
  EXPECT_EQ(Markers(), (std::vector<u16>{5, 3}));
}

// Layer 1 asks for 3 frames: two are slept with the marker and the DSP
// transfer, the third reinstalls the switched-off handset's routine.
TEST_F(Sleep, LayerOneSleepFramesRunTheDspTransferThenEnd) {
  env_SetMobileFlag(ENV_MOBILE_ON, false);
  v_env_PhaseSwitchoff = 0;
  v_dpw_AskedSleepTime = 0xFFFF;
  dpw0_1SetSleepTime(3);
  EXPECT_EQ(v_dpw_AskedSleepTime, 2u);
  EXPECT_EQ(p_din_AddressFrameInt, dpw0_3L1SleepMode);
  for (int i = 0; i < 3; ++i) dpw0_3L1SleepMode();
  EXPECT_EQ(Markers(), (std::vector<u16>{1, 1}));
  EXPECT_EQ(v_dpw_SleepTimeRequestNew, 2u);
  EXPECT_EQ(p_din_AddressFrameInt, DSP0_3Send);
  dpw0_1SetSleepTime(5);
  dpw0_1SetSleepTime(0);
  EXPECT_EQ(v_dpw_AskedSleepTime, 0xFFFFu);
  EXPECT_EQ(p_din_AddressFrameInt, DSP0_3Send);
}

// The drift decides. With no radio temperature read yet its variation
// counts 3,000,000: 160 x 6,000,000 + 320 x 3,000,000 reaches the
// threshold, 159 does not.
TEST_F(Sleep, CalibrationStartsWhenTheDriftReachesTheThreshold) {
  struct Case {
    s16 v_Foi;
    u8 v_Stable;
    u32 v_Bits;
    bool v_Calibrates;
    u32 v_BitsAfter;
  } const cases[] = {
      {159, 1, 0, false, DPW_CALI_LAUNCHED_OR_TESTED_OK},
      {160, 1, 0, true, DPW_CALIBRATION_IN_PROGRESS | DPW_CALI_LAUNCHED_OR_TESTED_OK},
      {-160, 0, 0, false, DPW_CALIBRATION_MUST_BE_DONE},
      {0, 1, DPW_CALIBRATION_MUST_BE_DONE, true, DPW_CALIBRATION_IN_PROGRESS | DPW_CALI_LAUNCHED_OR_TESTED_OK},
      {0, 1, DPW_FIRST_CALIBRATION, true, DPW_CALIBRATION_IN_PROGRESS | DPW_CALI_LAUNCHED_OR_TESTED_OK},
      {0, 0, DPW_FIRST_CALIBRATION, false, DPW_FIRST_CALIBRATION},
  };
  v_l1a_Mode = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v_Foi);
    RtkStopTimer(DPW_CALIBRATION_TIMER);
    v_dpw_StopDuringCali = 0;
    v_dpw_SumDeltaFoi = c.v_Foi;
    v_dpw_RadioTemp_Variation = 0;
    v_l1s_FoiStabilized = c.v_Stable;
    v_dpw_SleepBitField = c.v_Bits;
    dpw0_10StartCaliIfNeeded();
    EXPECT_EQ(v_dpw_SleepBitField, c.v_BitsAfter);
    // The kernel counts the tick in progress as well.
    EXPECT_EQ(RtkTimerExtractValue(DPW_CALIBRATION_TIMER), c.v_Calibrates ? DPW_CALIBRATION_TICKS + 1 : 0u);
    EXPECT_EQ(v_dpw_StopDuringCali, c.v_Calibrates ? 1 : 0);
  }
  v_dpw_SumDeltaFoi = -160;
  dpw0_20EndCalibration();
  EXPECT_EQ(v_dpw_SleepBitField & (DPW_CALIBRATION_IN_PROGRESS | DPW_CALIBRATION_MUST_BE_DONE),
            DPW_CALIBRATION_MUST_BE_DONE);
  EXPECT_EQ(v_dpw_StopDuringCali, 0);
}

}  // namespace
