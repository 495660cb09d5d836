// GSM idle and null modes: the own paging block, the schedule, BA
// monitoring, extended paging, page modes, the hyperframe wrap and sleep.
#include <gtest/gtest.h>

#include "dpw.h"
#include "l1s1idle.h"
#include "l1sidle.h"

namespace {

using l1test::CampParams;
using l1test::g_Orders;
using l1test::g_Sleeps;
using l1test::Named;
using l1test::Order;

class Idle : public l1test::IdleTest {
 protected:
  void SetUp() override {
    IdleTest::SetUp();
    Record({PROCESS_L1A});
  }
  // Paging bursts: serving orders outside the BCCH block (frames 2 to 5).
  static bool IsPaging(const Order& o) {
    // Paging is told by carrier and frame position alone, so supervision and extended paging
    // blocks count as well. The carrier is compared with the present c0_arfcn, so orders must be
    // examined before the serving cell changes.
    return o.name == "rx" && o.rx.Freq == s_l1s_Gl.c0_arfcn && (o.fn % 51 < 2 || o.fn % 51 > 5);
  }
  static std::vector<Order> Paging(const std::vector<Order>& v) {
    std::vector<Order> r;
    for (const Order& o : v)
      if (IsPaging(o)) r.push_back(o);
    return r;
  }
  // Runs until the first paging burst; its frame, or -1.
  s32 RunUntilPaging(u32 vp_Limit) {
    for (u32 n = 0; n < vp_Limit; ++n) {
      Run(1);
      // Taking the orders after every single frame keeps later ones for the caller's next Take.
      for (const Order& o : Take())
        if (IsPaging(o)) return o.fn;
    }
    return -1;
  }
  u32 Sent(t_OperationType op) const {
    u32 n = 0;
    for (const auto& m : got) n += m.op == op;
    return n;
  }
  // BA list of vp_N carriers (0xFFFF: an empty entry).
  static void Ba(std::initializer_list<u16> vp_Freqs) {
    u8 n = 0, vl_Len = 0;
    for (u16 f : vp_Freqs) {
      // Positions and carriers are counted apart: ba_indexMax includes empty entries, ba_length
      // does not. Each entry gets an AGC of its own, so a measurement made with another entry's
      // AGC is noticed.
      s_l1s_Gl.BaFreq[n] = f;
      s_l1s_Gl.BaAgc[n] = static_cast<s16>(-100 - n);
      ++n;
      vl_Len += f != 0xFFFF;
    }
    s_l1s_Gl.ba_indexMax = n;
    s_l1s_Gl.ba_length = vl_Len;
  }
  static std::vector<t_expect_code> AllCodes(const std::vector<Order>& v) {
    std::vector<t_expect_code> r;
    for (const Order& o : v) r.insert(r.end(), o.codes.begin(), o.codes.end());
    return r;
  }
};

using Codes = std::vector<t_expect_code>;

TEST_F(Idle, OwnPagingBlockFallsInItsMultiframeWithTheDscOfItsPeriod) {
  struct Case {
    u8 P, M, I, R;
    s32 start, first;
    u16 dsc;
  };
  // 91 / P: 2 gives 45, 7 gives 13, 9 gives 10.
  for (Case c : {Case{2, 1, 2, 0, 0, 67, 45}, Case{7, 3, 0, 1, 100, 165, 13}, Case{9, 0, 8, 0, 275, 505, 10}}) {
    Fresh();
    Camp({.bs_pa_frms = c.P, .paging_index = c.I, .paging_mfrm_index = c.M, .bs_ag_blk_res = c.R}, c.start);
    EXPECT_EQ(s_l1s_Gl.dsc, c.dsc);
    EXPECT_EQ(s_l1s_Dbg.BsPaMfrms, c.P);
    Run(c.first - c.start + 3);
    const std::vector<Order> p = Paging(Take());
    ASSERT_EQ(p.size(), 4u) << int(c.P);
    for (u8 b = 0; b < 4; ++b) {
      EXPECT_EQ(p[b].fn, c.first + b);
      EXPECT_EQ(p[b].rx.BurstNumber, b);
    }
    // Code 1 goes with the first burst, 2 with the middle ones and 3 with the last; other kinds of
    // block use other codes after the first burst.
    EXPECT_EQ(AllCodes(p), (Codes{1, 2, 2, 3}));
    // The next block one period later.
    Run(51 * c.P);
    const std::vector<Order> n = Paging(Take());
    ASSERT_EQ(n.size(), 4u);
    EXPECT_EQ(n[0].fn, c.first + 51 * c.P);
    EXPECT_EQ(GdCount(), 0u);
  }
}

TEST_F(Idle, MultiframeIndexNotBelowThePeriodIsReported) {
  Camp({.bs_pa_frms = 4, .paging_mfrm_index = 4});
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x13000000));
  // Parameters that would divide by zero or leave the block table are
  // reported the same way and read like the default group.
  for (CampParams p : {CampParams{.bs_pa_frms = 0, .paging_mode = 1}, CampParams{.paging_index = 8, .bs_ag_blk_res = 2}}) {
    Fresh();
    Camp(p);
    EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x13000000));
    EXPECT_EQ(s_l1s_Gl.paging_param.bs_pa_frms, p.bs_pa_frms == 0 ? 9 : p.bs_pa_frms);
  }
}

TEST_F(Idle, PagingBurstsCarryTheirFlagsAndTheDrxOrdersFrameTheBlock) {
  Camp({.bs_pa_frms = 2, .paging_index = 2, .paging_mfrm_index = 1});
  // The own block starts at frame 67, so this stops one frame short of it and the next Take holds
  // just the orders of burst 0.
  Run(66);
  Take();
  Run(1);
  std::vector<Order> v = Take();
  ASSERT_GE(v.size(), 2u);
  EXPECT_EQ(v[0].name, "drx");
  EXPECT_EQ(v[0].drx.DRX_Mode, 1);
  EXPECT_EQ(v[0].drx.STC, 0);
  Run(3);
  v = Take();
  const std::vector<Order> p = Paging(v);
  // These are bursts 1 to 3 in frames 68 to 70, so p[0] is burst 1.
  ASSERT_EQ(p.size(), 3u);
  // Burst 1 decodes and copies, burst 2 stops comparing.
  EXPECT_TRUE(p[0].rx.CCH_decoder && p[0].rx.Copy_CCH_CMI_BUFF);
  EXPECT_FALSE(p[1].rx.CCH_compare);
  EXPECT_EQ(v.back().name, "drx");
  EXPECT_EQ(v.back().drx.DRX_Mode, 0);
  EXPECT_EQ(v.back().drx.STC, 8192);
  // An empty paging block seen by the result side: the DSP compares from burst 0.
  s_l1s_Lo.idle.PagingAction = 1;
  // PagingAction was changed by hand, so the schedule must be built again before it takes effect.
  l1s1_0IdleBuildMinSleepTime();
  // From frame 70 this ends on 169 = 67 + 102, the first burst of the next own block, hence a
  // single order.
  Run(102 - 3);
  const std::vector<Order> c = Paging(Take());
  ASSERT_EQ(c.size(), 1u);
  EXPECT_TRUE(c[0].rx.CCH_compare);
  EXPECT_FALSE(c[0].rx.CCH_decoder);
  EXPECT_EQ(c[0].codes, Codes{2});
}

TEST_F(Idle, BaMonitoringSplitsItsMeasurementsOverTheFirstTwoBursts) {
  Ba({512, 513, 514, 515, 516, 517, 518, 519, 520, 521, 522, 523, 524, 525, 526, 527});
  Camp({.bs_pa_frms = 2});
  EXPECT_EQ(v_l1s_Nb_MonitoringB0, 4);
  EXPECT_EQ(v_l1s_Nb_MonitoringB1, 3);
  ASSERT_NE(RunUntil("rx", 200), nullptr);
  Run(1);
  const std::vector<Order> v = Take();
  const std::vector<Order> m = Named(v, "power");
  ASSERT_EQ(m.size(), 7u);
  for (u8 k = 0; k < 7; ++k) {
    EXPECT_EQ(m[k].rx.Freq, 512 + k);
    EXPECT_EQ(m[k].rx.Agc, -100 - k);
    EXPECT_EQ(m[k].rx.FreqBand, 4);
    // Windows lie 910 apart, at 1350, 2260, 3170 and 4080, and start again at 1350 in the second
    // frame.
    EXPECT_EQ(m[k].rx.Start, 1350 + 910 * (k < 4 ? k : k - 4));
  }
  EXPECT_EQ(AllCodes(m), (Codes{19, 19, 19, 19, 19, 19, 21}));
  EXPECT_EQ(m[3].fn + 1, m[4].fn);
}

TEST_F(Idle, BaMonitoringWrapsAtTheListEndAndSkipsEmptyEntries) {
  struct Case {
    std::initializer_list<u16> ba;
    std::vector<Codes> blocks;  // codes of three blocks in turn
    std::vector<u16> freqs;
  };
  // Code 19 is a plain measurement, 20 one at the end of the list, 21 the last of the block and 22
  // both at once. Three carriers taken two at a time give 600 and 601 (19, 21), 602 and 600 (20,
  // 21), then 601 and 602 (19, 22).
  const Case cases[] = {
      {{600, 601, 602}, {{19, 21}, {20, 21}, {19, 22}}, {600, 601, 602, 600, 601, 602}},
      {{600, 0xFFFF, 602}, {{19, 22}, {19, 22}, {19, 22}}, {600, 602, 600, 602, 600, 602}},
      {{700}, {{22}, {22}, {22}}, {700, 700, 700}},
  };
  for (const Case& c : cases) {
    Fresh();
    Ba(c.ba);
    Camp({.bs_pa_frms = 2});
    std::vector<u16> freqs;
    u32 frames = 9;  // blocks at 6, 108 and 210
    for (const Codes& want : c.blocks) {
      Run(frames);
      frames = 102;
      const std::vector<Order> m = Named(Take(), "power");
      EXPECT_EQ(AllCodes(m), want);
      for (const Order& o : m) freqs.push_back(o.rx.Freq);
    }
    EXPECT_EQ(freqs, c.freqs);
  }
}

TEST_F(Idle, MonitoringCountFollowsTheListAndThePeriod) {
  struct Case {
    u8 length, P, b0, b1;
  };
  // Burst 0 is filled up to 4 before burst 1 gets any: five measurements split into 4 and 1, seven
  // into 4 and 3. The 33 carriers still give only seven, and a short list is not measured twice in
  // one block.
  for (Case c : {Case{0, 2, 0, 0}, Case{1, 9, 1, 0}, Case{16, 2, 4, 3}, Case{2, 2, 2, 0}, Case{6, 3, 4, 1},
                 Case{33, 9, 4, 3}}) {
    s_l1s_Gl.ba_length = c.length;
    s_l1s_Gl.paging_param.bs_pa_frms = c.P;
    l1s6_27ComputeNbMonitoring();
    EXPECT_EQ(v_l1s_Nb_MonitoringB0, c.b0) << int(c.length);
    EXPECT_EQ(v_l1s_Nb_MonitoringB1, c.b1) << int(c.length);
  }
}

TEST_F(Idle, MeasurementReportFallsOnFrameTwoEvery1071Frames) {
  Camp({.bs_pa_frms = 9}, 51 * 40 + 30);
  const s32 start = s_l1s_Gl.fn;
  got.clear();
  std::vector<s32> at;
  // The first report waits for frame 2 of a multiframe and so comes less than 1071 + 51 frames
  // after the start; 60 frames on top of two periods are enough to see the second.
  for (u32 n = 0; n < 2 * 1071 + 60; ++n) {
    const size_t before = got.size();
    Run(1);
    // Counts only a report sent in the frame just run, as the last message of that frame.
    if (Sent(MP_meas_ind) > 0 && got.size() > before && got.back().op == MP_meas_ind) at.push_back(s_l1s_Gl.fn);
  }
  ASSERT_EQ(at.size(), 2u);
  EXPECT_EQ(at[0] % 51, 2);
  EXPECT_LT(at[0] - start, 1071 + 51);
  EXPECT_EQ(at[1] - at[0], 1071);
}

TEST_F(Idle, SupervisionWithoutPagingGroupReadsBlockOneEveryNinthMultiframe) {
  Camp({.bs_pa_frms = 0, .paging_mode = 0}, 51 * 3);
  EXPECT_EQ(s_l1s_Lo.idle.PagingAction, 2);
  // Twice the distance of 9 * 51 = 459 frames, so exactly two blocks fall into it, at frames 471
  // and 930.
  Run(51 * 18);
  const std::vector<Order> p = Paging(Take());
  ASSERT_EQ(p.size(), 8u);
  for (const Order* o : {&p[0], &p[4]}) {
    EXPECT_EQ(o->fn % 51, 12);
    EXPECT_EQ(o->fn / 51 % 9, 0);
  }
  EXPECT_EQ(p[4].fn - p[0].fn, 459);
  EXPECT_EQ(AllCodes({p[0], p[1], p[2], p[3]}), (Codes{1, 4, 4, 5}));
}

TEST_F(Idle, ExtendedPagingDistanceByChannelCombination) {
  struct Case {
    u8 comb, R, I;
    s16 D;
  };
  // D is the way from the own block to the next but one among the blocks not reserved, and the
  // stored value is the way on to the next own block. With R = 2 and I = 6 the own block is the
  // last, at 46; counting two on leads to block 3, at 22 of the next multiframe, so D = 27. A
  // combined CCCH has three blocks: R = 1 leaves two, so D is one multiframe, and R = 2 leaves
  // one, so D is two.
  for (Case c : {Case{1, 1, 0, 51}, Case{1, 2, 0, 102}, Case{0, 0, 0, 16 - 6}, Case{0, 2, 6, 22 + 51 - 46},
                 Case{1, 0, 0, 16 - 6}}) {
    s_l1s_Lo.idle.Periode[1] = 51 * 4;
    const t_paging_param p{4, 1, c.I, 0, c.comb, c.R};
    l1s6_15CalcExtPag(&p);
    EXPECT_EQ(s_l1s_Lo.idle.dist_ext_to_normpag, 204 - c.D) << int(c.comb) << int(c.R) << int(c.I);
  }
  EXPECT_EQ(GdCount(), 0u);
  // The first set asks for block 1 + 2 = 3 where a combined CCCH ends at block 2, the second for
  // block 9 where a non-combined one ends at 8. Each gets a report of its own.
  const t_paging_param bad[] = {{4, 1, 2, 0, 1, 1}, {4, 1, 9, 0, 0, 0}};
  for (const t_paging_param& p : bad) l1s6_15CalcExtPag(&p);
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x13060F00));
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x13060F01));
}

TEST_F(Idle, ExtendedPagingReadsTheNextButOneBlockThenTheOwnAgain) {
  // Just after the own block 0 (frame 6): the extended block (block 2,
  // frame 16) comes first.
  Camp({.bs_pa_frms = 2, .paging_mode = 1, .paging_index = 0}, 10);
  EXPECT_EQ(s_l1s_Lo.idle.PagingAction, 4);
  // The 224 frames from 10 to 234 take in the blocks at 16, 108 and 210. Only the first is an
  // extended block, which shows in codes 6 and 7 in place of 2 and 3.
  const std::vector<Order> p = Paging((Run(2 * 102 + 20), Take()));
  ASSERT_EQ(p.size(), 12u);
  EXPECT_EQ(p[0].fn % 51, 16);
  EXPECT_EQ(AllCodes({p[0], p[1], p[2], p[3]}), (Codes{1, 6, 6, 7}));
  EXPECT_EQ(p[4].fn % 51, 6);
  EXPECT_EQ(p[4].fn - p[0].fn, 102 - 10);
  EXPECT_EQ(AllCodes({p[4], p[5], p[6], p[7]}), (Codes{1, 2, 2, 3}));
  // Without page mode 1 from the block read, normal paging again.
  EXPECT_EQ(p[8].fn - p[4].fn, 102);
}

TEST_F(Idle, PageModesSwitchExtendedPagingAndReportReorganisation) {
  Camp({.bs_pa_frms = 4});
  Run(10);  // the own block read at 6 to 9
  // Puts the page mode where the result side finds it in the decoded block and calls the handler
  // directly, with no paging block received.
  auto Page = [](u8 mode) {
    a_Dsp_JobResult[0].rxnbdecode.Data[3] = mode;
    s_l1s_Gl.QueueType = 0;
    l1s1_20SetNewPageMode();
  };
  Page(1);
  EXPECT_EQ(s_l1s_Lo.idle.PagingMode, 1);
  EXPECT_EQ(s_l1s_Lo.idle.PagingAction, 4);
  // The own block was at 6, so the next but one starts at 16, six frames from now.
  EXPECT_EQ(s_l1s_Gl.fn + s_l1s_Gl.SleepCounter, 16);
  EXPECT_EQ(s_l1s_Lo.idle.Action, 9);
  EXPECT_EQ(Sent(MP_paging_mode_ind), 0u);
  Page(2);
  // The same mode again is no change and must not be reported a second time.
  Page(2);
  ASSERT_EQ(Sent(MP_paging_mode_ind), 1u);
  EXPECT_EQ(Last(MP_paging_mode_ind).paging_mode_ind.mode, 2);
  Page(1);  // reorganisation to extended: reported, the schedule kept
  EXPECT_EQ(Last(MP_paging_mode_ind).paging_mode_ind.mode, 1);
  EXPECT_EQ(s_l1s_Lo.idle.PagingAction, 4);
  Page(0);
  EXPECT_EQ(s_l1s_Lo.idle.PagingMode, 0);
  // The return to normal paging is not reported: the count stays at the 2 from entering and
  // leaving reorganisation.
  EXPECT_EQ(Sent(MP_paging_mode_ind), 2u);
  // Page mode 3 repeats the extended block only while extended paging holds.
  s_l1s_Lo.idle.PagingAction = 0;
  Page(3);
  EXPECT_EQ(s_l1s_Lo.idle.PagingAction, 0);
  s_l1s_Lo.idle.PagingMode = 1;
  // Chosen so that 6 frames are left once the distance to the own block and the frames already run
  // off are taken away: the extended block is then due in 6 frames.
  s_l1s_Lo.idle.Sleep[1] = static_cast<s16>(s_l1s_Lo.idle.dist_ext_to_normpag + 6 + l1s1_Elapsed());
  Page(3);
  EXPECT_EQ(s_l1s_Lo.idle.PagingAction, 4);
  EXPECT_EQ(s_l1s_Gl.SleepCounter, 6);
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(Idle, HyperframeWrapMovesThePagingBlockByThePeriodsRemainder) {
  struct Case {
    u8 P, M;
    s32 before;  // frames before the wrap when camping
    s32 shift;
  };
  // 7: 51 earlier; 4: no move; 9: 255 earlier; 7 with the earlier block
  // already past: a period later.
  for (Case c : {Case{7, 0, 300, -51}, Case{4, 0, 100, 0}, Case{9, 0, 196, -255}, Case{7, 6, 48, 306}}) {
    Fresh();
    Camp({.bs_pa_frms = c.P, .paging_mfrm_index = c.M}, L1_HYPERFRAME - c.before);
    // Where the block would be if the frame number simply ran on; taken before any frame runs,
    // since Sleep[1] is relative to the frame of camping.
    const s32 planned = s_l1s_Gl.fn + s_l1s_Lo.idle.Sleep[1];
    ASSERT_GE(planned, L1_HYPERFRAME) << int(c.P);
    EXPECT_EQ(RunUntilPaging(600), planned - L1_HYPERFRAME + c.shift) << int(c.P);
    EXPECT_EQ(GdCount(), 0u);
  }
}

TEST_F(Idle, ScheduleWithNothingPlannedWaitsForANeighbourRequest) {
  Null(1000);
  EXPECT_EQ(s_l1s_Gl.SleepCounter, 0x7FFF);
  EXPECT_EQ(s_l1s_Lo.idle.Action, 37);
  t_req r{};
  r.rx_SCH_req.agc_arfcn = {62, -120};
  r.rx_SCH_req.exec_time.qb = 1200;
  r.rx_SCH_req.repetitions = 2;
  Neighbour(MP_rx_SCH_req, 1010, r);
  Run(1);
  // The request is for 1010 and frame 1001 has just run.
  EXPECT_EQ(s_l1s_Gl.SleepCounter, 9);
  const Order* o = RunUntil("sch", 20);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->fn, 1010);
  EXPECT_EQ(o->rx.Start, 1200);
  EXPECT_EQ(o->rx.Agc, -120);
  EXPECT_EQ(s_l1s_Gl.neigh_fn, 1010);
  Run(1);
  const std::vector<Order> s = Named(Take(), "sch");
  ASSERT_EQ(s.size(), 2u);
  // The two repetitions are read in successive frames, 80 for the first and 81 for the last, after
  // which the slot is empty again.
  EXPECT_EQ(AllCodes(s), (Codes{80, 81}));
  EXPECT_EQ(s_l1s_Lo.idle.Sleep[3], 0x7FFF);
}

TEST_F(Idle, SchedulerReportsWhatCannotBe) {
  Camp({.bs_pa_frms = 2});
  s_l1s_Lo.idle.PagingAction = 7;
  l1s1_0IdleBuildMinSleepTime();
  EXPECT_TRUE(HasGd(DIN_GD_NON_BLOCKING, 0x13010007));
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x13010005));
  s_l1s_Lo.idle.PagingAction = 0;
  // A neighbour task whose time has passed: cause 11, dropped.
  s_l1s_Lo.idle.Sleep[3] = static_cast<s16>(s_l1s_Lo.idle.OldSleepCounter - s_l1s_Gl.SleepCounter);
  got.clear();
  l1s1_0IdleBuildMinSleepTime();
  ASSERT_EQ(Sent(MP_error_ind), 1u);
  EXPECT_EQ(Last(MP_error_ind).error_ind.error, 11);
  EXPECT_EQ(s_l1s_Lo.idle.Sleep[3], 0x7FFF);
  // The sequence carries out an action only when the counter has run out, so it is set to 0 to
  // bring the unknown action 38 up at once.
  s_l1s_Gl.SleepCounter = 0;
  s_l1s_Lo.idle.Action = 38;
  l1s1_7IdleSeq();
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x13010708));
  s_l1s_Gl.mode = L1S_MODE_SDCCH;
  l1s1_0IdleBuildMinSleepTime();
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x13010000));
}

TEST_F(Idle, SleepIsAskedOnlyWithNothingButCancelledResultsExpected) {
  Camp({.bs_pa_frms = 9});
  s_l1s_Lo.idle.AwakeCounter = 0;
  g_Sleeps.clear();
  // A BA result still to come keeps the handset awake; a cancelled one does not.
  s_l1s_Gl.ret[0] = 19;
  s_l1s_Gl.wret[0] = s_l1s_Gl.ret + 1;
  l1s1_8SeqSetSleepTime();
  EXPECT_TRUE(g_Sleeps.empty());
  s_l1s_Gl.ret[0] = L1S_CODE_CANCELLED;
  l1s1_8SeqSetSleepTime();
  ASSERT_EQ(g_Sleeps.size(), 1u);
  EXPECT_EQ(g_Sleeps[0], s_l1s_Gl.SleepCounter);
  // From the result side also only with the four FIFOs empty.
  for (u8 q = 0; q < L1S_NB_FIFO; ++q) {
    s_l1s_Fifo[q].count = 1;
    l1s1_9DspReadSetSleepTime();
    s_l1s_Fifo[q].count = 0;
  }
  EXPECT_EQ(g_Sleeps.size(), 1u);
  l1s1_9DspReadSetSleepTime();
  EXPECT_EQ(g_Sleeps.size(), 2u);
  s_l1s_Lo.idle.AwakeCounter = 1;
  l1s1_9DspReadSetSleepTime();
  EXPECT_EQ(g_Sleeps.size(), 2u);
}

// The paging block may move at the hyperframe's end: no sleep passes it.
TEST_F(Idle, SleepEndsAtTheHyperframesEnd) {
  Camp({.bs_pa_frms = 9});
  s_l1s_Lo.idle.AwakeCounter = 0;
  s_l1s_Gl.ret[0] = L1S_CODE_CANCELLED;
  s_l1s_Gl.wret[0] = s_l1s_Gl.ret + 1;
  s_l1s_Gl.SleepCounter = 300;
  const struct {
    u32 fn;
    u16 sleep;
  } cases[] = {{L1_HYPERFRAME - 301, 300}, {L1_HYPERFRAME - 300, 300}, {L1_HYPERFRAME - 299, 299},
               {L1_HYPERFRAME - 2, 2}, {0, 300}};
  for (const auto& c : cases) {
    g_Sleeps.clear();
    s_l1s_Gl.fn = c.fn;
    l1s1_8SeqSetSleepTime();
    ASSERT_EQ(g_Sleeps.size(), 1u) << c.fn;
    EXPECT_EQ(g_Sleeps[0], c.sleep) << c.fn;
  }
}

TEST_F(Idle, AbortedDrxLeavesTheDspOutOfItsScheme) {
  Camp({.bs_pa_frms = 2});
  Take();
  // Without DRX allowed first there is nothing to abort, so no order goes out.
  l1s1_16AbortDspDrxMode();
  EXPECT_TRUE(Take().empty());
  l1s1_15DspAllowDrx(1);
  l1s1_16AbortDspDrxMode();
  const std::vector<Order> d = Named(Take(), "drx");
  // The first order is the one that allowed DRX; the abort adds two, first back to mode 0 and then
  // to mode 2.
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[1].drx.STC, 8192);
  EXPECT_EQ(d[1].drx.DRX_Mode, 0);
  EXPECT_EQ(d[2].drx.STC, 0);
  EXPECT_EQ(d[2].drx.DRX_Mode, 2);
  EXPECT_EQ(s_l1s_Lo.idle.AwakeCounter, 2);
}

TEST_F(Idle, ReEntryOnTheSameCellRealignsTheReportAndKeepsTheServingWindow) {
  Camp({.bs_pa_frms = 2});
  s_l1s_Lo.idle.BcchPower[0] = -120;
  Run(200);
  Camp({.bs_pa_frms = 4}, s_l1s_Gl.fn, L1S_MODE_IDLE);
  EXPECT_EQ(s_l1s_Lo.idle.BcchPower[0], -120);
  // The slot holds a distance, so it is added to the present t3: wherever the re-entry falls, the
  // report must land on frame 2 again.
  EXPECT_EQ((s_l1s_Gl.t3 + s_l1s_Lo.idle.Sleep[4]) % 51, 2);
  EXPECT_EQ(GdCount(), 0u);
  Camp({.bs_pa_frms = 4, .arfcn = 872}, s_l1s_Gl.fn, L1S_MODE_IDLE);
  // Another carrier makes the old serving measurements meaningless, so the window starts again
  // from 2048, which is no measured level.
  EXPECT_EQ(s_l1s_Lo.idle.BcchPower[0], 2048);
  // Paging reorganisation enters the all-CCCH mode.
  Camp({.bs_pa_frms = 4, .paging_mode = 2}, 51 * 7 + 23, L1S_MODE_IDLE);
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_IDLE_ALL_CCCH);
  EXPECT_EQ(s_l1s_Lo.idle.Burst, a_l1s_InitBurst[3]);
}

}  // namespace
