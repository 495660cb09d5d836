// Packet idle on the 51-multiframe frame by frame: the bursts of paging,
// system-information and neighbour blocks with their codes, the reports,
// the neighbour tasks, the downlink single block, the hyperframe wrap and
// the mode request that starts it all.
#include <gtest/gtest.h>

#include "l1s11idle.h"
#include "l1s1idle.h"
#include "l1sidle.h"

namespace {

using l1test::g_Sleeps;
using l1test::Order;
using Codes = std::vector<t_expect_code>;

// Parameters that Camp turns into a mode request. The defaults give split paging, and a case
// overrides only what it needs. The word b is a bitmap of blocks: bit 1 is the block at frame 6,
// bit 4 (0x0010) the one at frame 22.
struct Packet51 {
  u8 paging_action = 0;
  u16 cycle = 64;
  u16 b = 0x0002;  // every multiframe: block 0 (frame 6)
  u8 bs_pa_frms = 0, mfrm = 0, index = 0, agblk = 0;
  u16 sys = 0;
  u8 start = 1;
};

// The tests share the layer's global state, so SetUp clears the packet idle record and the
// neighbour monitoring counters. Camp consumes the request directly, then Run steps the frames
// with seq as the handler, and the orders recorded on the way are read back with Take.
class PackIdle51Seq : public l1test::IdleTest {
 protected:
  void SetUp() override {
    IdleTest::SetUp();
    seq = l1s11_7IdleSeq;
    s_l1s_PackIdle51 = {};
    v_l1s_Nb_MonitoringTotal = v_l1s_Nb_MonitoringLeft = v_l1s_Nb_Ext_MonitoringLeft = 0;
  }
  // Executes MP_pack_mode_idle_51_req at frame vp_Fn from the null mode.
  void Camp(const Packet51& p, s32 vp_Fn = 0) {
    At(vp_Fn);
    t_req& q = a_l1s_BufMode;
    q = {};
    q.s_Header.s_FsmHeader.v_OperationType = MP_pack_mode_idle_51_req;
    t_pack_mode_idle_51_req& r = q.pack_mode_idle_51_req;
    r.exec_time = {s_l1s_Gl.fn_mod42432, 0};
    // The time is split in two: the frame number modulo 42432 and the count of such periods. The
    // wrap test starts near the end of the hyperframe, where the second part is no longer 0.
    r.gsm_time = {s_l1s_Gl.fn_mod42432, static_cast<u16>(vp_Fn / L1_FN_MOD)};
    r.agc_arfcn = {871, -100};
    r.paging_action = p.paging_action;
    r.tsc = 3;
    r.paging_param = {p.bs_pa_frms, 0, p.index, p.mfrm, 0, p.agblk};
    r.split_paging_param.split_pg_cycle = p.cycle;
    // Each multiframe of the cycle gets the same word, so the chosen block returns every 51
    // frames.
    for (u16& w : r.split_paging_param.b) w = p.b;
    r.si_to_decode = {p.sys, p.start};
    // The FIFO entry and its count must both be set before the queue check, which sees a request
    // only through them. Take then drops the orders of the start itself, so that a test sees just
    // those of its own frames.
    s_l1s_Fifo[L1S_Q_MODE].buf = &q;
    s_l1s_Gl.queue_idx[L1S_Q_MODE] = 1;
    l1s58_5CheckModeQueue();
    Take();
  }
  // Serving receptions since the last look: frame, burst and codes.
  struct Rx {
    s32 fn;
    u8 burst;
    Codes codes;
    bool compare;
    // The compare flag is left out of the equality, so a test that cares about it has to check it
    // on its own.
    bool operator==(const Rx& o) const { return fn == o.fn && burst == o.burst && codes == o.codes; }
  };
  // Take empties the record, so orders that do not match the serving carrier 871 and training
  // sequence 3 are lost too. A call whose result is ignored serves to skip a block.
  std::vector<Rx> ServingRx() {
    std::vector<Rx> v;
    for (const Order& o : Take())
      if (o.name == "rx" && o.rx.Freq == 871 && o.rx.Tsc == 3)
        v.push_back({o.fn, o.rx.BurstNumber, o.codes, o.rx.CCH_compare});
    return v;
  }
  // Counts messages in got. The tests that use it call Record with PROCESS_L1A first, and again
  // after each Fresh.
  size_t Count(t_OperationType op) const {
    size_t n = 0;
    for (const auto& r : got) n += r.op == op;
    return n;
  }
  static t_req Request() { return t_req{}; }
};

TEST_F(PackIdle51Seq, TheModeRequestStartsPacketIdleAndConfirms) {
  Record({PROCESS_L1A});
  Camp({});
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_PACK_IDLE_51);
  EXPECT_EQ(s_l1s_Gl.queue_idx[L1S_Q_MODE], 0);
  EXPECT_EQ(Count(MP_pack_mode_idle_51_cnf), 1u);
  EXPECT_EQ(GdCount(), 0u);
}

// The second block shows the period: 6 + 51 = 57 and 22 + 51 = 73 for split paging. In the group
// case the block sits at frame 22 of multiframe 1, so 51 + 22 = 73, and returns after four
// multiframes, 73 + 204 = 277.
TEST_F(PackIdle51Seq, OwnPagingBlocksAreReadBurstByBurst) {
  struct Case {
    const char* name;
    Packet51 p;
    s32 first, second;
  };
  const Case cases[] = {
      {"split, block 0 of every multiframe", {}, 6, 57},
      {"split, block 3", {.b = 0x0010}, 22, 73},
      {"group 4/1/2/1", {.paging_action = 1, .bs_pa_frms = 4, .mfrm = 1, .index = 2, .agblk = 1}, 73, 277},
  };
  for (const Case& c : cases) {
    Fresh();
    Camp(c.p);
    Run(static_cast<u32>(c.second + 4));
    const std::vector<Rx> v = ServingRx();
    ASSERT_EQ(v.size(), 8u) << c.name;
    // The first burst registers code 92, the two middle ones share 93, and the last registers 94.
    const Codes vl_Codes[4] = {{92}, {93}, {93}, {94}};
    for (u8 k = 0; k < 4; ++k) {
      EXPECT_EQ(v[k], (Rx{c.first + k, k, vl_Codes[k], false})) << c.name << " burst " << int(k);
      EXPECT_EQ(v[4 + k], (Rx{c.second + k, k, vl_Codes[k], false})) << c.name << " burst " << int(k);
    }
    EXPECT_EQ(GdCount(), 0u) << c.name;
  }
}

// After an empty block the next one starts with code 93 in place of 92 and with the compare flag
// set. The flag is off again by the third burst. The first block, at frame 6, is read and thrown
// away before the state is changed.
TEST_F(PackIdle51Seq, AnEmptyBlockMakesTheNextOneCompareFromItsFirstBurst) {
  Camp({});
  Run(10);
  ServingRx();
  s_l1s_Lo.idle.PagingAction = 1;  // as the empty-paging rule leaves it
  l1s11_0IdleBuildMinSleepTime();
  Run(50);
  const std::vector<Rx> v = ServingRx();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0], (Rx{57, 0, {93}, true}));
  EXPECT_TRUE(v[0].compare);
  EXPECT_FALSE(v[2].compare);
  EXPECT_EQ(v[3], (Rx{60, 3, {94}, false}));
}

// Frame 206 is 4 × 51 + 2, the third frame of multiframe 4. Its block ends with code 99, not the
// 94 of a paging block. The next read is 6120 frames on, which is 15 × 8 × 51 and so meets
// multiframe 4 of the eight again.
TEST_F(PackIdle51Seq, Si13IsReadInTc4WithTheReportDueThere) {
  Record({PROCESS_L1A});
  Camp({.sys = 0x200});  // SI13: the TC4 slot
  Run(212);
  std::vector<Rx> v = ServingRx();
  std::vector<Rx> vl_Bcch;
  // Paging blocks use the same carrier and training sequence, so only the frame numbers tell the
  // two kinds apart. One such block starts right behind, at 210.
  for (const Rx& r : v)
    if (r.fn >= 206 && r.fn <= 209) vl_Bcch.push_back(r);
  ASSERT_EQ(vl_Bcch.size(), 4u);
  EXPECT_EQ(vl_Bcch[0], (Rx{206, 0, {92}, false}));
  EXPECT_EQ(vl_Bcch[3], (Rx{209, 3, {99}, false}));
  EXPECT_EQ(s_l1s_PackIdle51.check_for_si13, 1);
  // The report due at frame 206 went out with the block.
  EXPECT_EQ(Count(MP_pack_meas_ind), 1u);
  // Every wanted slot read: the same slot again 6120 frames on.
  EXPECT_EQ(s_l1s_Lo.idle.Sleep[L1S_SLOT_BCCH] - l1s1_Elapsed(), 206 + 6120 - s_l1s_Gl.fn);
  EXPECT_EQ(GdCount(), 0u);
}

// With split paging the reports are 204 frames apart, four multiframes. The group case has its
// first one at 410, which is 8 × 51 + 2, so 415 frames hold just one.
TEST_F(PackIdle51Seq, MeasurementReportsFollowTheirPeriod) {
  struct Case {
    Packet51 p;
    u32 frames;
    size_t reports;
  };
  const Case cases[] = {
      {{.cycle = 64}, 415, 2},                                                  // 206, 410
      {{.paging_action = 1, .bs_pa_frms = 5, .mfrm = 0, .index = 0}, 415, 1},  // 410
  };
  for (const Case& c : cases) {
    Fresh();
    Record({PROCESS_L1A});
    Camp(c.p);
    Run(c.frames);
    EXPECT_EQ(Count(MP_pack_meas_ind), c.reports);
  }
}

// Four bursts from frame 53 end in frame 56, just clear of the paging block at 57. The same frame
// with an offset of 3750 quarter bits is refused, as is a start at 54, whose fourth burst would
// fall on frame 57.
TEST_F(PackIdle51Seq, ANeighbourBcchIsRefusedWhenAPagingBlockStartsWithinFiveFrames) {
  // The paging block starts at frame 57.
  struct Case {
    u16 frame, qb;
    bool refused;
  };
  for (const Case c : {Case{20, 0, false}, Case{54, 0, true}, Case{53, 0, false}, Case{53, 3750, true}}) {
    Fresh();
    Record({PROCESS_L1A});
    Camp({});
    // Twelve frames take the run past the first paging block, frames 6 to 9, before the neighbour
    // request is queued.
    Run(12);
    t_req r = Request();
    r.BCCH_req.agc_arfcn = {880, -90};
    r.BCCH_req.tsc = 1;
    Neighbour(MP_rx_BCCH_req, c.frame, r);
    // Neighbour is given the frame alone, so the quarter-bit offset is written into the queued
    // request itself before further frames run.
    a_l1s_BufNcell.BCCH_req.exec_time.qb = c.qb;
    Run(c.frame + 6 - 12);
    std::vector<Order> n;
    for (const Order& o : Take())
      if (o.name == "rx" && o.rx.Freq == 880) n.push_back(o);
    if (c.refused) {
      EXPECT_TRUE(n.empty()) << c.frame;
      EXPECT_EQ(Last(MP_error_ind).error_ind.error, L1_ERR_NOT_EXECUTED) << c.frame;
    } else {
      ASSERT_EQ(n.size(), 4u) << c.frame;
      EXPECT_EQ(n[0].fn, c.frame);
      EXPECT_EQ(n[0].codes, Codes{122});
      EXPECT_EQ(n[3].codes, Codes{123});
      EXPECT_TRUE(n[3].rx.CCH_decoder);
      EXPECT_EQ(Count(MP_error_ind), 0u) << c.frame;
    }
    EXPECT_EQ(GdCount(), 0u) << c.frame << "/" << c.qb << " " << std::hex << (GdCount() ? din3_GdReport(0).v_Code : 0);
  }
}

// The stop picks its table entry by the number of continuations. The value 40 is planted before
// the search; a count that ran on from it would give 43 here, not 3.
TEST_F(PackIdle51Seq, TheFcchStopIndexesItsTableWithThisSearchsContinuations) {
  Camp({});
  Run(12);
  s_l1s_Gl.NbContSearchFch = 40;  // left over by an earlier search
  t_req r = Request();
  r.rx_FCH_req.agc_arfcn = {880, -90};
  r.rx_FCH_req.repetitions = 12;
  Neighbour(MP_rx_FCH_req, 20, r);
  Run(11);
  const std::vector<Order> o = Take();
  ASSERT_EQ(l1test::Named(o, "fch_start").size(), 1u);
  EXPECT_EQ(l1test::Named(o, "fch_start")[0].codes, Codes{114});
  EXPECT_EQ(s_l1s_Gl.NbContSearchFch, 3);
  s_l1s_Lo.idle.Action = 52;  // the burst was found
  Run(1);
  EXPECT_EQ(l1test::Named(Take(), "fch_stop").size(), 1u);
  EXPECT_EQ(s_l1s_Gl.FcbToiMax, a_l1s_TabQbFcbToiMax[3]);
  EXPECT_EQ(s_l1s_Gl.FCH_search_active, 0);
  EXPECT_EQ(GdCount(), 0u);
}

// Six measurements fit in one frame, 708 quarter bits apart, with gains from -200 to 40 in steps
// of 48. The confirmation is due only if no result has changed the request's gain field by the end
// of the wait.
TEST_F(PackIdle51Seq, AGainRequestIsAnsweredOnce) {
  for (bool vl_AnsweredByAResult : {false, true}) {
    Fresh();
    Record({PROCESS_L1A});
    Camp({});
    Run(12);
    t_req r = Request();
    r.pack_rx_AGC_req.agc_arfcn = {880, 4095};
    Neighbour(MP_pack_rx_AGC_req, 20, r);
    Run(9);
    const std::vector<Order> p = l1test::Named(Take(), "power");
    ASSERT_EQ(p.size(), 6u);
    for (u8 k = 0; k < 6; ++k) {
      EXPECT_EQ(p[k].rx.Agc, -200 + 48 * k);
      EXPECT_EQ(p[k].rx.Start, 708 * k);
      EXPECT_EQ(p[k].codes, Codes{113});
    }
    // Stands in for a measurement result that arrives during the wait frames.
    if (vl_AnsweredByAResult) a_l1s_BufNcell.pack_rx_AGC_req.agc_arfcn.agc = -90;
    Run(3);
    EXPECT_EQ(Count(MP_pack_rx_AGC_cnf), vl_AnsweredByAResult ? 0u : 1u);
    EXPECT_EQ(s_l1s_Lo.idle.Sleep[L1S_SLOT_NEIGH], L1S_NOTHING_PLANNED);
  }
}

// Eight carriers take two frames: six at frame 20 and two at 21. Code 125 marks a measurement with
// more to follow and 126 the last one.
TEST_F(PackIdle51Seq, APowerCampaignMeasuresSixAFrame) {
  Camp({});
  Run(12);
  t_req r = Request();
  r.power_req.NbFreq = 8;
  for (u8 k = 0; k < 8; ++k) r.power_req.agc_arfcn[k] = {static_cast<u16>(10 + k), -80};
  Neighbour(MP_power_req, 20, r);
  Run(10);
  const std::vector<Order> p = l1test::Named(Take(), "power");
  ASSERT_EQ(p.size(), 8u);
  EXPECT_EQ(p[0].fn, 20);
  EXPECT_EQ(p[5].rx.Start, 5 * 708);
  EXPECT_EQ(p[6].fn, 21);
  EXPECT_EQ(p[6].codes, Codes{125});
  EXPECT_EQ(p[7].codes, Codes{126});
  EXPECT_EQ(p[7].rx.Freq, 17);
  EXPECT_EQ(GdCount(), 0u);
}

// Codes depend on whether the block lies on the serving carrier 871 or on another one. In both
// cases the frequency list taken for the block must be given back once the fourth burst is done.
TEST_F(PackIdle51Seq, ADownlinkSingleBlockIsReadAndConfirmed) {
  struct Case {
    u16 arfcn;
    Codes info, last;
  };
  for (const Case& c : {Case{871, {103}, {90}}, Case{880, {89}, {91}}}) {
    Fresh();
    Record({PROCESS_L1A});
    Camp({});
    Run(12);
    const u32 vl_Held = Held();
    t_req q{};
    q.s_Header.s_FsmHeader.v_OperationType = MP_pack_mode_dl_single_block_req;
    q.pack_mode_dl_single_block_req.exec_time = {static_cast<u16>(s_l1s_Gl.fn_mod42432), 625};
    q.pack_mode_dl_single_block_req.tsc = 2;
    q.pack_mode_dl_single_block_req.freq_alloc.nb_freq = 1;
    q.pack_mode_dl_single_block_req.freq_alloc.arfcn[0] = c.arfcn;
    l1s8_16GprsModeQueueMessage(&q);
    EXPECT_EQ(Held(), vl_Held + 1);  // the block's frequency list
    Run(6);
    std::vector<Order> b;
    for (const Order& o : Take())
      if (o.name == "rx" && o.rx.Tsc == 2 && o.rx.Start == 625) b.push_back(o);
    ASSERT_EQ(b.size(), 4u) << c.arfcn;
    for (u8 k = 0; k < 3; ++k) EXPECT_EQ(b[k].codes, c.info) << c.arfcn;
    EXPECT_EQ(b[3].codes, c.last);
    EXPECT_EQ(b[0].rx.Freq, c.arfcn);
    EXPECT_EQ(b[0].rx.Start, 625);
    EXPECT_TRUE(b[3].rx.CCH_decoder);
    EXPECT_EQ(Count(MP_pack_mode_dl_single_block_cnf), 1u);
    EXPECT_EQ(Held(), vl_Held);
    EXPECT_EQ(s_l1s_Lo.idle.Sleep[L1S_SLOT_SINGLE], L1S_NOTHING_PLANNED);
    EXPECT_EQ(GdCount(), 0u);
  }
}

// The start is 30 frames before the wrap. The hyperframe is a whole number of 51-multiframes, so
// block 0 lies at frames 6 to 9 of the new one, inside the 40 frames run.
TEST_F(PackIdle51Seq, TheSplitScheduleIsRebuiltAfterTheHyperframeWrap) {
  Camp({.b = 0x0002}, L1_HYPERFRAME - 30);
  Run(40);
  const std::vector<Rx> v = ServingRx();
  ASSERT_FALSE(v.empty());
  EXPECT_EQ(v.back().fn, 9);
  EXPECT_EQ(v[v.size() - 4].fn, 6);
  EXPECT_EQ(GdCount(), 0u);
}

// A pending entry in one FIFO holds back the sleep request. Once it is gone, a single frame is
// enough, and the sleep reaches exactly to the next paging block at frame 57.
TEST_F(PackIdle51Seq, SleepWaitsForEmptyFifos) {
  Camp({});
  Run(10);
  g_Sleeps.clear();
  s_l1s_Gl.queue_idx[L1S_Q_TEMP] = 1;
  Run(3);
  EXPECT_TRUE(g_Sleeps.empty());
  s_l1s_Gl.queue_idx[L1S_Q_TEMP] = 0;
  Run(1);
  ASSERT_FALSE(g_Sleeps.empty());
  EXPECT_EQ(g_Sleeps.back(), 57 - s_l1s_Gl.fn);
}

}  // namespace
