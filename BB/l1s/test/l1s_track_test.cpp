// Timing and frequency tracking: the TOI loop, the AFC step with its DAC
// quantisation, the crystal estimation from the temperature and the
// temperature interval.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dpw.h"
#include "dpwdata.h"
#include "dspcal.h"
#include "l1s.h"
#include "l1stest.h"
#include "l1t.h"
#include "trace.h"

namespace {
struct TraceRecord {
  u8 code;
  std::vector<u8> bytes;
};
std::vector<TraceRecord> g_Traces;
}  // namespace

void tra1_2TraceApplOutput(u8, u8, u8 vp_Code, u8*, s16 vp_Size, void* pp_Data) {
  const u8* p = static_cast<const u8*>(pp_Data);
  g_Traces.push_back({vp_Code, p ? std::vector<u8>(p, p + vp_Size) : std::vector<u8>{}});
}

namespace {

using l1test::Calls;

s32 LastArg() { return a_l1t_PendingCalls[(v_l1t_PendingCallCount - 1) % L1T_PENDING_CALLS].v_Arg1; }

class Track : public l1test::L1sTest {
 protected:
  void SetUp() override {
    L1sTest::SetUp();
    Record({PROCESS_L1A});
    g_Traces.clear();
    s_l1s_Gl.mode = L1S_MODE_IDLE;
    s_l1s_Gl.paging_param.bs_pa_frms = 2;
    s_l1s_Gl.FreqBand = 4;
    Cal(HEE_GENERIC + HEE_G_FOI_STEP + 2 * HEE_BAND_DCS, 655);  // 100 Hz a DAC step
  }
  static void Cal(u32 vp_Offset, u16 v) { rtk_PutBe16(s_dsp_Store.p_Radio + vp_Offset, v); }
  // A usable FOI sum of h Hz, and the temperature result that lets one
  // AFC step run.
  static void Estimate(s16 h) {
    s_l1s_Afc.FoiNb = 10;
    s_l1s_Afc.SumFoiRe = 8690;
    s_l1s_Afc.SumFoiIm = 10 * h;
    s_l1s_Xtal.EstimationDone[s_l1s_Xtal.EstimationRdToggle] = 1;
  }
};

TEST_F(Track, ToiMovesTheTimeBaseByOneWhenTheMeanIsTwoAway) {
  struct Case {
    s16 sum;
    s32 move;  // 0: nothing
  };
  for (const Case& c : {Case{8, 1}, Case{7, 0}, Case{-7, 0}, Case{-8, -1}}) {
    s_l1s_Gl.toi_count = 4;
    s_l1s_Gl.toi_sum = c.sum;
    Calls();
    l1s6_3ToiHandling();
    const std::vector<std::string> calls = Calls();
    if (c.move) {
      ASSERT_EQ(calls, std::vector<std::string>{"dsp7_3CtrlAdjustToi"}) << c.sum;
      EXPECT_EQ(LastArg(), c.move);
    } else {
      EXPECT_TRUE(calls.empty()) << c.sum;
    }
    EXPECT_EQ(s_l1s_ToiTrace.ToiCorrection, c.move);
    EXPECT_EQ(s_l1s_ToiTrace.ToiGap, c.sum / 4);
    EXPECT_EQ(s_l1s_Gl.toi_count, 0);
    EXPECT_EQ(s_l1s_Gl.toi_sum, 0);
  }
  EXPECT_EQ(s_l1s_Dbg.NbToiP, 1);
  EXPECT_EQ(s_l1s_Dbg.NbToiN, 1);
  // No samples: nothing moves, nothing is traced.
  g_Traces.clear();
  l1s6_3ToiHandling();
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(g_Traces.empty());
}

TEST_F(Track, InSleepModeAFarMeanAsksForTheSleepClocksCalibration) {
  for (s16 vl_Sum : {s16{39}, s16{40}, s16{-40}}) {
    v_dpw_SleepBitField = 0;
    v_dpw_NumberSleepEntries = 5;
    s_l1s_Gl.toi_count = 4;
    s_l1s_Gl.toi_sum = vl_Sum;
    l1s6_19ToiHandlingSleepMode();
    EXPECT_EQ(v_dpw_NumberSleepEntries, 0);
    EXPECT_EQ((v_dpw_SleepBitField & DPW_CALIBRATION_MUST_BE_DONE) != 0, vl_Sum != 39) << vl_Sum;
  }
}

TEST_F(Track, TheAfcCorrectsInWholeDacStepsAndKeepsTheResidual) {
  EXPECT_EQ(l1s6_48CapBankResolution(4), 100);
  struct Case {
    s16 hz;
    s16 correction;
    s16 residual;
  };
  for (const Case& c : {Case{160, 200, 40}, Case{60, 100, 40}, Case{40, 0, -40}, Case{-160, -200, -40},
                        Case{-60, -100, -40}}) {
    Estimate(c.hz);
    Calls();
    l1s6_4FoiHandling();
    EXPECT_EQ(s_l1s_Afc.HzFoi, c.hz);
    EXPECT_EQ(s_l1s_Afc.FoiCorrection, c.correction) << c.hz;
    EXPECT_EQ(s_l1s_Xtal.ResidualFoi, c.residual) << c.hz;
    const std::vector<std::string> calls = Calls();
    if (c.correction) {
      ASSERT_EQ(calls, std::vector<std::string>{"dsp7_4CtrlAdjustFoi"});
      EXPECT_EQ(LastArg(), c.hz);  // the DSP is told the estimate
    } else {
      EXPECT_TRUE(calls.empty());
    }
    EXPECT_EQ(s_l1s_Afc.FoiNb, 0);  // the sums start again
    EXPECT_EQ(s_l1s_Afc.SumFoiRe, 0);
    ASSERT_FALSE(g_Traces.empty());
    EXPECT_EQ(g_Traces.back().code, 2);
    EXPECT_EQ(g_Traces.back().bytes.size(), 16u);
  }
  EXPECT_EQ(s_l1s_AfcDisplay.NbAfcCorr, 4);
  EXPECT_EQ(s_l1s_AfcDisplay.CumFoi, 0);
  // Without a temperature result no step runs, however good the sums.
  s_l1s_Afc.FoiNb = 10;
  s_l1s_Afc.SumFoiRe = 8690;
  s_l1s_Afc.SumFoiIm = 1600;
  l1s6_4FoiHandling();
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(s_l1s_Afc.FoiNb, 10);
}

// An uncalibrated DAC step (0) realises no correction rather than divide by it.
TEST_F(Track, AnUncalibratedDacStepCorrectsNothing) {
  Cal(HEE_GENERIC + HEE_G_FOI_STEP + 2 * HEE_BAND_DCS, 0);
  EXPECT_EQ(l1s6_48CapBankResolution(4), 0x7FFF);
  EXPECT_EQ(l1s6_47DacAfcCorrection(5000, 4), 0);
  Estimate(500);
  Calls();
  l1s6_4FoiHandling();
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(s_l1s_Afc.FoiCorrection, 0);
  EXPECT_EQ(s_l1s_Xtal.ResidualFoi, -500);
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(Track, WeakSumsAreNeverAppliedAndThreeOfThemResetTheHistory) {
  Estimate(160);
  l1s6_4FoiHandling();
  ASSERT_EQ(s_l1s_Afc.FirstFoiComputation, 1);
  Calls();
  for (int i = 1; i <= 3; ++i) {
    s_l1s_Afc.FoiNb = 10;
    s_l1s_Afc.SumFoiRe = 399;  // below 40 per sample
    s_l1s_Afc.SumFoiIm = 1000;
    s_l1s_Xtal.EstimationDone[s_l1s_Xtal.EstimationRdToggle] = 1;
    l1s6_4FoiHandling();
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(s_l1s_Afc.FirstFoiComputation, i < 3 ? 1 : 0) << i;
    EXPECT_EQ(s_l1s_Afc.FoiNb, i < 3 ? 10 : 0) << i;  // they keep accumulating until then
  }
  EXPECT_EQ(s_l1s_Afc.NewFoi, 0);
}

TEST_F(Track, TheTemperatureReadsTheCrystalCurveAndItsChangeIsCorrectedAhead) {
  Cal(HEE_XTAL + 2 * 550, 100);                       // 25.0 degrees: 100 ppb
  Cal(HEE_XTAL + 2 * 650, static_cast<u16>(-100));   // 35.0 degrees: -100 ppb
  l1s6_13FoiReset(0);
  EXPECT_EQ(got.size(), 1u);  // the reset asks for a temperature at once
  EXPECT_EQ(got[0].op, MP_temp_meas_req);
  s_l1s_Xtal.StartFn = 0xFFFFFFFF;
  l1s6_24TempMeasResult(25000000);
  EXPECT_EQ(s_l1s_Xtal.Temperature, 250);
  EXPECT_EQ(s_l1s_Xtal.NewFoi, 100);
  EXPECT_EQ(s_l1s_Xtal.FirstFoiEstimation, 1);
  EXPECT_EQ(s_l1s_Xtal.EstimationDone[0], 1);  // enables the next AFC step
  EXPECT_EQ(s_l1s_Xtal.EstimationWrToggle, 1);
  l1s6_24TempMeasResult(35000000);
  // -200 ppb at 1795 MHz: -359 Hz to correct ahead of the drift.
  EXPECT_EQ(s_l1s_Xtal.CurrentFoi, -359);
  EXPECT_EQ(s_l1s_Xtal.DriftCompensation, 1);
  Calls();
  l1s6_4FoiHandling();  // no FOI samples, but the drift is compensated
  ASSERT_EQ(Calls(), std::vector<std::string>{"dsp7_4CtrlAdjustFoi"});
  EXPECT_EQ(LastArg(), 309);  // the DSP corrects -(2c + R) / 2
  EXPECT_EQ(s_l1s_Afc.FoiCorrection, 400);
  EXPECT_EQ(s_l1s_Xtal.ResidualFoi, -359 + 400);
  EXPECT_EQ(s_l1s_Xtal.CurrentFoi, 0);
  // Out of the curve's range the ends are read.
  Cal(HEE_XTAL, 7);
  l1s6_24TempMeasResult(-40000000);
  EXPECT_EQ(s_l1s_Xtal.NewFoi, 7);
}

TEST_F(Track, TheTemperatureIntervalFollowsTheDriftWithinItsBounds) {
  s_l1s_Afc.FoiMode = 0;
  // Idle, BS_PA_MFRMS 2: base period 102, at most 1300 frames.
  EXPECT_EQ(l1s6_46ComputeXtalIntPeriod(0), 12);
  EXPECT_EQ(l1s6_46ComputeXtalIntPeriod(44), 1);
  EXPECT_EQ(l1s6_46ComputeXtalIntPeriod(10), 4);  // 2 s until 20 ppb: 4 periods of 102 frames
  s_l1s_Gl.mode = L1S_MODE_SDCCH;
  EXPECT_EQ(l1s6_46ComputeXtalIntPeriod(0), 35);
  EXPECT_EQ(l1s6_49ComputeShortPeriodDuration(), 8);
  // Null mode has no paging parameters yet: one multiframe, at most 1326 frames.
  s_l1s_Gl.mode = L1S_MODE_NULL;
  s_l1s_Gl.paging_param.bs_pa_frms = 0;
  EXPECT_EQ(l1s6_46ComputeXtalIntPeriod(0), 26);
  // A mode without a base period is reported.
  s_l1s_Gl.mode = L1S_MODE_NONE;
  l1s6_46ComputeXtalIntPeriod(0);
  EXPECT_TRUE(HasGd(1, 0x13062E00));
  // The order: three frames after the reset, then every IntPeriod base periods.
  s_l1s_Gl.mode = L1S_MODE_IDLE;
  At(1000);
  l1s6_13FoiReset(0);
  got.clear();
  s_l1s_Xtal.IntPeriod = 2;
  At(1003);
  l1s6_23TempMeasOrder();
  EXPECT_NE(s_l1s_Xtal.StartFn, 0xFFFFFFFF);
  At(1004);
  for (int i = 0; i < 5; ++i) l1s6_23TempMeasOrder();
  EXPECT_EQ(got.size(), 2u);
}

TEST_F(Track, ANewServingCellSetsTheFrameCounters) {
  At(1000);
  t_req r{};
  r.mode_idle_req.exec_time.tdma_frame = 1010;
  r.mode_idle_req.gsm_time = {500, 3};
  l1s6_16SetNewScellTime(&r);
  EXPECT_EQ(s_l1s_Gl.fn_mod42432, 500 - 10);
  EXPECT_EQ(s_l1s_Gl.fn, 3 * 42432 + 490);
  EXPECT_EQ(s_l1s_Gl.t3, (3 * 42432 + 490) % 51);
  r.mode_idle_req.gsm_time = {5, 63};  // the last lap of the hyperframe
  At(1000);
  l1s6_16SetNewScellTime(&r);
  EXPECT_EQ(s_l1s_Gl.fn_mod42432, 42432 + 5 - 10);
  EXPECT_EQ(s_l1s_Gl.fn, 63 * 42432 + 42427);
}

}  // namespace
