// The frame interrupt: its statistics, the frame counters, sleeps and the
// per-mode action of the control loop.
#include <gtest/gtest.h>

#include "dpw.h"
#include "hostchip.h"
#include "l1s.h"
#include "l1stest.h"
#include "l1t.h"

namespace {

using l1test::Calls;
using l1test::Has;

// Each test sets the layer's state by hand, runs one or more frames and reads the state back.
// Calls returns the DSP orders since it was last called, so a bare Calls() discards earlier ones.
class Loop : public l1test::L1sTest {
 protected:
  void SetUp() override {
    L1sTest::SetUp();
    Record({PROCESS_L1A});
  }
};

TEST_F(Loop, TheFrameInterruptKeepsItsWorstTimes) {
  struct Case {
    u16 entry, exit;
    u32 length;
  };
  // The timebase wraps at 20000: from 19000 to 1000 is 2000. Equal entry and exit count as a full
  // 20000, not 0. The last case is below every maximum and must leave them alone.
  const Case cases[] = {{100, 400, 300}, {5000, 5000, 20000}, {19000, 1000, 2000}, {200, 300, 100}};
  for (const Case& c : cases) {
    const u16 script[] = {c.entry, 0, c.exit};  // the transfer stamps its job list in between
    hostchip_ScriptTimebase(script, 3);
    l1s58_9TdmaInterrupt();
    EXPECT_EQ(s_l1s_Dbg.FI_L1_Entry, c.entry);
    EXPECT_EQ(s_l1s_Dbg.FI_L1_Exit, c.exit);
    EXPECT_EQ(s_l1s_Dbg.FI_L1_Length, c.length) << c.entry << " " << c.exit;
  }
  EXPECT_EQ(s_l1s_Dbg.FI_L1_MaxEntry, 19000u);
  // Dbg1, Dbg2 and Dbg3 repeat the three maxima in order: entry, exit, length.
  EXPECT_EQ(s_l1s_Dbg.Dbg1, 19000);
  EXPECT_EQ(s_l1s_Dbg.FI_L1_MaxExit, 5000u);
  EXPECT_EQ(s_l1s_Dbg.Dbg2, 5000);
  EXPECT_EQ(s_l1s_Dbg.FI_L1_MaxLength, 20000u);
  EXPECT_EQ(s_l1s_Dbg.Dbg3, 20000);
}

TEST_F(Loop, FramesCountT1T2T3AndWrapAtTheHyperframe) {
  At(1200);
  // The run from 1201 to 4200 crosses three T1 boundaries, at 1326, 2652 and 3978, as well as many
  // wraps of T2 and T3.
  for (int i = 0; i < 3000; ++i) {
    l1s56_0NewFrame();
    const s32 fn = 1201 + i;
    ASSERT_EQ(s_l1s_Gl.fn, fn);
    ASSERT_EQ(s_l1s_Gl.t1, fn / 1326);
    ASSERT_EQ(s_l1s_Gl.t2, fn % 26);
    ASSERT_EQ(s_l1s_Gl.t3, fn % 51);
  }
  // The DSP side keeps its own copies of the counters, which must agree with the layer's after the
  // run.
  EXPECT_EQ(v_dsp_CtxMod51, s_l1s_Gl.t3);
  EXPECT_EQ(v_dsp_CtxDiv51, s_l1s_Gl.fn / 51);
  EXPECT_EQ(v_dsp_CtxMod42432, s_l1s_Gl.fn_mod42432);

  At(L1_HYPERFRAME - 1);
  // Drops the orders of the 3000 frames above, so that the check below concerns the wrap alone.
  Calls();
  l1s56_0NewFrame();
  EXPECT_EQ(s_l1s_Gl.fn, 0);
  EXPECT_EQ(s_l1s_Gl.fn_mod42432, 0);
  EXPECT_EQ(s_l1s_Gl.t1, 0);
  EXPECT_EQ(s_l1s_Gl.t2, 0);
  EXPECT_EQ(s_l1s_Gl.t3, 0);
  EXPECT_TRUE(Calls().empty());  // no idle paging schedule to move
}

TEST_F(Loop, ASleepAdvancesByItsFramesAcrossTheWrap) {
  // Seven frames before the wrap, a sleep of ten lands on frame 3. The sleep counter loses the
  // same ten, from 12 to 2.
  At(L1_HYPERFRAME - 7);
  s_l1s_Gl.SleepCounter = 12;
  s_l1s_Dbg.FramesAfterWakeUp = 9;
  v_dpw_FrameInterruptInSleep = 10;
  s_l1s_Gl.psi_to_decode.psi_to_decode = 1;  // a PBCCH schedule to re-synchronise
  s_l1s_Gl.mode = L1S_MODE_TRANSFER;
  // A starting value no recomputed frame should reach, so any smaller value afterwards shows that
  // the schedule was rebuilt.
  s_l1s_Lo.tran.scell_queue_var.pbcch_act_fn = 0x7FFF;
  Calls();
  l1s56_0NewFrame();
  EXPECT_EQ(s_l1s_Gl.fn, 3);
  EXPECT_EQ(s_l1s_Gl.fn_mod42432, 3);
  EXPECT_EQ(s_l1s_Gl.t1, 0);
  EXPECT_EQ(s_l1s_Gl.t2, 3);
  EXPECT_EQ(s_l1s_Gl.t3, 3);
  EXPECT_EQ(s_l1s_Gl.SleepCounter, 2);
  EXPECT_EQ(s_l1s_Dbg.FramesAfterWakeUp, 0);
  EXPECT_EQ(v_dpw_FrameInterruptInSleep, 1);  // the sleep driver is back at one frame
  EXPECT_EQ(v_l1t_FrameInterruptInSleep, 10);
  EXPECT_LT(s_l1s_Lo.tran.scell_queue_var.pbcch_act_fn, 0x7FFFu);
  EXPECT_EQ(GdCount(), 0u);

  At(1000);  // within the hyperframe: no re-basing
  v_dpw_FrameInterruptInSleep = 100;
  s_l1s_Gl.SleepCounter = 100;
  l1s56_0NewFrame();
  EXPECT_EQ(s_l1s_Gl.fn, 1100);
  EXPECT_EQ(s_l1s_Gl.t3, 1100 % 51);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(Loop, SleepingPastTheWakeUpIsReportedAfterItsDefenceRecord) {
  At(500);
  // Five frames have passed where only three were left to sleep, so the counter cannot be reduced
  // by the whole amount.
  s_l1s_Gl.SleepCounter = 3;
  v_dpw_FrameInterruptInSleep = 5;
  l1s56_0NewFrame();
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x13380000));
  bool defence = false;
  // The defence record is looked for by type and key anywhere in the journal, since other records
  // may surround it.
  for (const l1test::JournalRecord& r : l1test::Journal()) defence |= r.type == L1T_DEFENSE && r.key == 0x13380000;
  EXPECT_TRUE(defence);
}

TEST_F(Loop, TheControlLoopStepsTheTransitionalModes) {
  struct Case {
    u8 mode, next;
    std::vector<std::string> calls;
  };
  // Each row gives the mode before, the mode after a single pass and the exact, ordered list of
  // DSP orders that pass may make.
  const Case cases[] = {
      {L1S_MODE_NONE, L1S_MODE_NONE, {}},
      // From the start state the access countdown is at 0: one burst at once.
      {L1S_MODE_IDLE_ALL_CCCH, L1S_MODE_IDLE_ALL_CCCH, {"dsp7_2CtrlSetTxPower"}},
      {L1S_MODE_SDCCH_REQ, L1S_MODE_SDCCH_ENTER, {}},
      {L1S_MODE_TCH_REQ, L1S_MODE_TCH_ENTER, {}},
      {L1S_MODE_TCH_ENTER, L1S_MODE_TCH_F, {"dsp7_1CtrlUseDtx", "dsp6_0CtrlStartTch", "dsp7_2CtrlSetTxPower"}},
      {L1S_MODE_TCH_TEST_END, L1S_MODE_TCH_STOP, {"dsp6_1CtrlStopTch"}},
      {L1S_MODE_TCH_STOP, L1S_MODE_TCH_STOPPED, {"dsp6_1CtrlStopTch"}},
      {L1S_MODE_TCH_STOPPED, L1S_MODE_TCH_STOPPED, {}},
      {L1S_MODE_PACK_IDLE_52_REQ, L1S_MODE_PACK_IDLE_52_INIT, {}},
      {L1S_MODE_PACK_IDLE_52_INIT, L1S_MODE_PACK_IDLE_52, {"dsp7_8CtrlCipherInit"}},
      {L1S_MODE_PACK_IDLE_52_REORG_INIT, L1S_MODE_PACK_IDLE_52_REORG,
       {"dsp7_8CtrlCipherInit"}},
      // Modes 35, 37 and 38 (the transfer set-up) have tests of their own.
      // The transfer's sequence runs (here a PTCCH frame with nothing to order).
      {L1S_MODE_TRANSFER_FAST_REQ, L1S_MODE_TRANSFER_FAST_INIT, {}},
      {L1S_MODE_TRANSFER_STOP, L1S_MODE_TRANSFER_STOPPED, {"dsp6_7CtrlStopPDTCH"}},
      {10, 10, {}},
  };
  // State is not reset between rows and each pass advances the frame number, so a row added in the
  // middle runs the later ones at other frames.
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.mode});
    s_l1s_Gl.mode = c.mode;
    // Set to a non-zero value in each row so that the check on the transfer's stop can see it
    // cleared.
    s_l1s_Gl.TestMode = 4;
    v_l1s_save_amr_config = 1;
    Calls();
    l1s58_8ControlLoop();
    EXPECT_EQ(s_l1s_Gl.mode, c.next);
    EXPECT_EQ(Calls(), c.calls);
    if (c.mode == L1S_MODE_TCH_STOP) {
      // The pending calls form a ring, and the newest entry is the one before the running count,
      // modulo the ring's size.
      EXPECT_EQ(a_l1t_PendingCalls[(v_l1t_PendingCallCount - 1) % L1T_PENDING_CALLS].v_Arg2, 1);  // SaveConfig
    }
    if (c.mode == L1S_MODE_TRANSFER_STOP) {
      EXPECT_EQ(s_l1s_Gl.TestMode, 0);
    }
  }
}

TEST_F(Loop, EachFrameCountsDownTheRandomAccessFlagAndClearsTheNeighbourReads) {
  RachFlagCount = 2;
  s_l1s_Gl.ncell_BCCH_active = s_l1s_Gl.ncell_SCH_active = 1;
  l1s58_8ControlLoop();
  EXPECT_EQ(RachFlagCount, 1);
  EXPECT_EQ(s_l1s_Gl.ncell_BCCH_active, 0);
  EXPECT_EQ(s_l1s_Gl.ncell_SCH_active, 0);
  l1s58_8ControlLoop();
  // The third pass finds the flag already at 0 and must leave it there. Three passes also account
  // for frame number 3.
  l1s58_8ControlLoop();
  EXPECT_EQ(RachFlagCount, 0);
  EXPECT_EQ(s_l1s_Gl.fn, 3);
}

TEST_F(Loop, ATestLoopClosesSevenFramesAfterTchEntry) {
  s_l1s_Gl.mode = L1S_MODE_TCH_F_LOOP_WAIT;
  // Shortened to two frames for the test: the first pass only counts down, the second closes the
  // loop.
  v_l1s_wait_before_tchloop = 2;
  v_l1s_current_test_mode = 5;
  l1s58_8ControlLoop();
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_TCH_F_LOOP_WAIT);
  EXPECT_EQ(s_l1s_Gl.TestMode, 0);
  Calls();
  const u8 vl_Position = s_l1s_Lo.ded.fn_sh_mod26;
  l1s58_8ControlLoop();
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_TCH_F);
  EXPECT_EQ(s_l1s_Gl.TestMode, 5);
  // The test mode has to be in the DSP's start parameters too, because the channel is started
  // again to close the loop.
  EXPECT_EQ(s_l1s_InitTch.TestMode, 5);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"dsp6_0CtrlStartTch"}));
  EXPECT_EQ(s_l1s_Lo.ded.fn_sh_mod26, vl_Position + 1);  // and the frame ran
}

TEST_F(Loop, TheHandoverEndsWhenTheFourAccessBurstsAreOut) {
  t_ded_local& d = s_l1s_Lo.ded;
  s_l1s_Gl.mode = L1S_MODE_TCH_F_HO;
  d.access_bursts.type = 1;
  // The pass sends the fourth burst but leaves the mode alone. The handover ends one frame later,
  // when the count is found at 4.
  d.access_bursts_sent = 3;
  l1s58_8ControlLoop();
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_TCH_F_HO);
  EXPECT_EQ(d.access_bursts_sent, 4);  // the handover sequence's burst

  d.access_bursts_sent = 4;
  d.txpwr_ordered = 7;
  s_l1s_Gl.chan_desc.mode = 2;
  s_l1s_Gl.chan_desc.dtx = 1;
  s_l1s_Gl.FreqBand = 4;
  l1s58_8ControlLoop();
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_TCH_F);
  EXPECT_EQ(d.access_bursts.type, 0);
  const std::vector<std::string> c = Calls();
  // The list spans both passes, so only the presence of the two orders is checked.
  EXPECT_TRUE(Has(c, "dsp7_1CtrlUseDtx") && Has(c, "dsp7_2CtrlSetTxPower"));
  EXPECT_EQ(d.access_bursts_sent, 4);  // the normal sequence: no further burst
  // The ordered power is taken over at once here, not approached one level at a time.
  EXPECT_EQ(s_l1s_SetPwr.PwrInd[0], 7);
  EXPECT_EQ(s_l1s_SetPwr.TS_nb, 1);
  EXPECT_EQ(s_l1s_SetPwr.FreqBand, 4);

  s_l1s_Gl.mode = L1S_MODE_TCH_H_HO;
  // The count is still 4 from the full-rate part, so the half-rate handover ends on its first
  // pass.
  d.access_bursts.type = 1;
  const u8 vl_Position = d.fn_sh_mod26;
  l1s58_8ControlLoop();
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_TCH_H);
  EXPECT_EQ(d.access_bursts_sent, 4);
  EXPECT_EQ(d.fn_sh_mod26, vl_Position + 1);
}

}  // namespace
