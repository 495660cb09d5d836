// Packet idle on the 52-multiframe: the start in three frames, paging on
// the PCCCH, the PBCCH reading, interference and neighbour tasks in the
// idle frames, the schedule and the sleep requests.
#include <gtest/gtest.h>

#include "dpwdata.h"
#include "l1s11idle.h"
#include "l1s12idle.h"
#include "l1s16psi.h"
#include "l1s60int.h"
#include "l1sidle.h"

namespace {

using l1test::Named;
using l1test::Order;
using Codes = std::vector<t_expect_code>;

// Parameters that Request and Start turn into a mode request. The defaults describe a cell with
// one carrier for BCCH, PBCCH and PCCCH and the two packet channels on the same timeslot, so a
// case states only what differs from that.
struct Cell52 {
  u8 paging_action = 0;
  u16 cycle = 64;
  std::vector<std::pair<u8, u16>> b = {};  // multiframe, entry; empty: B4 of every multiframe
  u8 bs_pbcch_blks = 0, bs_pag_blks_res = 0;
  u8 pbcch_ts = 2, pccch_ts = 2;
  t_psi_param psi = {4, 0, 0};
  u8 psi_order = 3, period_start = 1;  // nothing to read
  std::vector<u16> pccch = {40};        // PCCCH carriers (hsn 0: cyclic)
  std::vector<u16> pbcch = {40};
  u16 arfcn = 40;
  s16 agc = -100;
  u8 pb = 0;
  u8 nc_mode = 0, nc_period_t = 0;
  u8 paging_mode = 0;
};

// Start, or a direct change of the globals, brings the layer into a mode; Run or a direct call
// then drives it. What came of it is read as orders (Take, Given), as messages (Reports) and from
// the schedule record P.
class PackIdle52 : public l1test::IdleTest {
 protected:
  void SetUp() override {
    IdleTest::SetUp();
    Record({PROCESS_L1A});
    s_l1s_PackIdle51 = {};
    Take();
  }
  // Clearing the record first leaves the hopping sequence number at 0, which means cyclic hopping:
  // the frame number modulo the list length picks the carrier. The list has to fit the arfcn
  // array.
  static void Fill(t_freq_alloc& a, const std::vector<u16>& f) {
    a = {};
    a.nb_freq = static_cast<u8>(f.size());
    a.freq_band = 2;
    for (size_t i = 0; i < f.size(); ++i) a.arfcn[i] = f[i];
  }
  // The request at the head of the mode FIFO, executing at frame vp_Fn.
  static void Request(const Cell52& c, s32 vp_Fn) {
    // The request is built in place in the buffer at the head of the FIFO. Setting queue_idx at
    // the end makes it visible to the queue check, while tests that pass the buffer straight to
    // the message handler do not depend on that count.
    t_req& q = *s_l1s_Fifo[L1S_Q_MODE].buf;
    q = {};
    q.s_Header.s_FsmHeader.v_OperationType = MP_pack_mode_idle_52_req;
    t_pack_mode_idle_52_req& r = q.pack_mode_idle_52_req;
    r.exec_time = {static_cast<u16>(vp_Fn % L1_FN_MOD), 0};
    r.gsm_time = {static_cast<u16>(vp_Fn % L1_FN_MOD), static_cast<u16>(vp_Fn / L1_FN_MOD)};
    r.agc_arfcn = {c.arfcn, c.agc};
    r.paging_action = c.paging_action;
    r.pccch_org = {c.bs_pbcch_blks, c.bs_pag_blks_res, 0};
    r.paging_param.paging_mode = c.paging_mode;
    r.split_paging_param.split_pg_cycle = c.cycle;
    if (c.b.empty())
      for (u16& e : r.split_paging_param.b) e = 1u << 2;
    // A list replaces the default bitmap as a whole: entries it does not name stay 0, so those
    // multiframes hold no paging block.
    for (auto [m, v] : c.b) r.split_paging_param.b[m] = v;
    r.psi_param = c.psi;
    r.psi_to_decode.psi_to_decode = c.psi_order;
    r.psi_to_decode.period_start = c.period_start;
    r.pbcch_ts = c.pbcch_ts;
    r.pccch_ts = c.pccch_ts;
    r.pbcch_tsc = 3;
    r.pccch_tsc = 5;
    Fill(r.pbcch_freq_alloc, c.pbcch);
    Fill(r.pccch_freq_alloc, c.pccch);
    r.global_power_control_param = {0, 0, 0, c.pb, 0, 255};
    r.nc_meas_param = {c.nc_mode, 0, c.nc_period_t};
    s_l1s_Gl.queue_idx[L1S_Q_MODE] = 1;
  }
  // Mode 25 from frame vp_Fn - 1 on, entered from vp_From: the request
  // executes at vp_Fn - 2 (mode 26, then 27 in the same frame).
  void Start(const Cell52& c, s32 vp_Fn, u8 vp_From = L1S_MODE_IDLE) {
    // Starting three frames early leaves one frame for the request to execute, at vp_Fn - 2, and
    // one for the change to mode 25.
    At(vp_Fn - 3);
    s_l1s_Gl.mode = vp_From;
    seq = nullptr;
    Request(c, vp_Fn - 2);
    Run(3);
  }
  // The schedule that the tests set up and check. Sleep[k] counts from the frame in which the
  // schedule was last made, not from now, and 0x7FFF means nothing is planned. The frames gone
  // since are OldSleepCounter - SleepCounter: with 20 and 15 that is 5, so a Sleep of 15 lies 10
  // frames ahead.
  static t_pack_idle_52_local& P() { return s_l1s_Lo.pack_idle_52; }
  // Frames from now to activity k.
  static s32 Ahead(u8 k) { return P().Sleep[k] - (P().OldSleepCounter - s_l1s_Gl.SleepCounter); }
  // The orders given since the last look, the codes registered after the
  // last of them included.
  std::vector<Order> Given() {
    // Take attaches codes to orders as these come in, so the codes registered after the last order
    // are still in the ring. They are added to that order here. If there was no order they are
    // dropped.
    std::vector<Order> v = Take();
    t_seq_global& g = s_l1s_Gl;
    if (!v.empty()) v.back().codes.insert(v.back().codes.end(), g.ret, g.wret[0]);
    // Both pointers go back to the start of their buffers, so that the codes just collected are
    // not seen a second time.
    g.wret[0] = g.rret[0] = g.ret;
    g.wdebug[0] = g.rdebug[0] = g.debug;
    return v;
  }
  // Each call returns only the messages since the call before, because reported remembers how far
  // got has been read. A test that calls Fresh must set reported back to 0 before it counts again.
  std::vector<t_OperationType> Reports() {
    std::vector<t_OperationType> v;
    for (; reported < got.size(); ++reported) v.push_back(got[reported].op);
    return v;
  }
  size_t reported = 0;
};

u32 CountOf(const std::vector<t_OperationType>& v, t_OperationType op) {
  return static_cast<u32>(std::count(v.begin(), v.end(), op));
}

// Both tables are checked against a rule computed from the block starts, so a change to the starts
// has to be carried into them.
TEST_F(PackIdle52, TablesFollowTheBlockStarts) {
  for (u8 f = 0; f < 52; ++f) {
    // 1 + the first paging block starting two frames or more later, block 1 of the next multiframe from 46 on.
    u8 k = 0;
    while (k < L1S_PCCCH_PAGING_BLOCKS && a_l1s_PccchIndex[k] < f + 2) ++k;
    // At frame 2 the block at 4 is still reachable, so the entry is 1. At frame 3 it is too near
    // and the block at 8 gives 2. From 46 on no block is left in this multiframe and the entry
    // falls back to 1.
    EXPECT_EQ(a_l1s_NextPccchShift[f], k == L1S_PCCCH_PAGING_BLOCKS ? 1 : k + 1) << int(f);
  }
  for (u8 f = 0; f < 26; ++f) {
    u8 s = 0;
    for (u8 b : a_l1s_PccchBlockStart) if (b <= f) s = b;
    // The entry is the burst number within the running block: frame 10 lies in the block that
    // started at 8, so it is 2. Frames 12 and 25 belong to no block; without the exception they
    // would give 4, which is not a burst number.
    EXPECT_EQ(a_l1s_InitBurstPccch[f], f == 12 || f == 25 ? 0 : f - s) << int(f);
  }
}

// The paging periods match 64 × 52 / cycle, rounded down and held to at most 416: a cycle of 16
// gives 208, 9 gives 369, and 4 would give 832 but is cut to 416. The split-paging dsc values
// match 90 × cycle / 64, at least 10: 16 gives 22, and 4 would give 5 but is raised to 10.
TEST_F(PackIdle52, PagingRulesPeriodsAndPbcchBlocks) {
  struct Case {
    u8 action;
    u16 cycle;
    u16 dsc;
    s16 period, report;
  };
  const Case cases[] = {
      {0, 4, 10, 416, 416}, {0, 8, 11, 416, 416}, {0, 9, 12, 369, 416}, {0, 16, 22, 208, 208},
      {0, 64, 90, 52, 208}, {4, 64, 0, 52, 208},  {2, 8, 1080, 416, 416},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.action) << "/" << k.cycle);
    Fresh();
    Cell52 c;
    c.paging_action = k.action;
    c.cycle = k.cycle;
    At(1000);
    Request(c, 1000);
    // Both counters are cleared first, so that the values checked below can only come from this
    // request.
    s_l1s_Gl.dsc = s_l1s_Gl.dsc_act = 0;
    l1s8_16GprsModeQueueMessage(s_l1s_Fifo[L1S_Q_MODE].buf);
    EXPECT_EQ(P().Periode[L1S_SLOT_PAGING], k.period);
    EXPECT_EQ(P().Periode[L1S_SLOT_REPORT], k.report);
    EXPECT_EQ(s_l1s_Gl.dsc, k.dsc);
    EXPECT_EQ(s_l1s_Gl.dsc_act, k.dsc);
    EXPECT_EQ(s_l1s_Gl.global_power_control_param.n_avg_i, 2);
    if (k.action == 4) {
      EXPECT_EQ(P().Sleep[L1S_SLOT_PAGING], 0x7FFF);
    }
    EXPECT_EQ(s_l1s_Gl.mode, k.action == 2 ? L1S_MODE_PACK_IDLE_52_REORG_REQ : L1S_MODE_PACK_IDLE_52_REQ);
    EXPECT_EQ(GdCount(), 0u);
  }

  // The high-rate and low-rate counts share out the PBCCH blocks of one period, so they add up to
  // blocks per multiframe times the repeat period. Two blocks and a period of 4 give 8, split 4
  // and 4; three blocks and a period of 2 give 6, split 2 and 4.
  struct Blocks {
    u8 bs_pbcch_blks, hr, prp;
    std::vector<u8> at;
    u8 avail_hr, avail_lr;
    bool ok;
  };
  const Blocks blocks[] = {
      {0, 2, 4, {0}, 3, 1, true},          {1, 2, 4, {0, 26}, 4, 4, true},
      {2, 0, 2, {0, 13, 26}, 2, 4, true},  {3, 1, 1, {0, 13, 26, 39}, 3, 1, true},
      {255, 3, 4, {0}, 1, 3, true},        {4, 0, 1, {0}, 1, 0, false},
  };
  for (const Blocks& b : blocks) {
    SCOPED_TRACE(int{b.bs_pbcch_blks});
    s_l1s_Psi = {};
    s_l1s_Psi.psi_param = {b.prp, b.hr, 2};
    // A count of 4 is rejected, yet the record is still left usable with the single block at frame
    // 0. A count of 255 also ends with one block but is accepted.
    EXPECT_EQ(l1s12_SetPbcchBlocks(b.bs_pbcch_blks), b.ok);
    for (size_t i = 0; i < b.at.size(); ++i) EXPECT_EQ(s_l1s_Psi.a_avail_pbcch_blks[i], b.at[i]);
    // The stored count is one less than the number of blocks, the same form in which the request
    // carries it.
    EXPECT_EQ(s_l1s_Psi.pccch_org.bs_pbcch_blks, b.at.size() - 1);
    EXPECT_EQ(s_l1s_Psi.avail_hr_pbcch_in_per, b.avail_hr);
    EXPECT_EQ(s_l1s_Psi.avail_lr_pbcch_in_per, b.avail_lr);
  }
}

// The search begins with the first block at least two frames away and goes on through the
// following multiframes. In the seventh case the block is in multiframe 9 and the search starts at
// frame 10 of multiframe 3: 42 frames to the end, five whole multiframes and 4 frames, 306 in all.
TEST_F(PackIdle52, TheNextSplitPagingBlockOfTheBitmap) {
  struct Case {
    u32 fn;
    std::vector<std::pair<u8, u16>> b;
    s16 sleep;
    u8 paging_action;
  };
  const Case cases[] = {
      {52 * 3 + 2, {{3, 1u << 1}}, 2, 0},                 // B1 at frame 4
      {52 * 3 + 3, {{3, 1u << 1 | 1u << 2}}, 5, 0},       // B1 one frame on: B2 at 8
      {52 * 3 + 42, {{3, 1u << 11}}, 5, 0},               // B11 at 47
      {52 * 3 + 46, {{3, 1u << 11}, {4, 1u << 3}}, 19, 0},  // from 46 on: the next multiframe
      {52 * 3 + 5, {{3, 0x8000 | 1u << 5}}, 16, 2},       // bit 15: the flagged pair
      {52 * 63 + 50, {{0, 1u << 1}}, 2 + 4, 0},           // the cycle wraps
      {52 * 3 + 10, {{9, 1u << 1}}, 42 + 5 * 52 + 4, 0},
      {52 * 3 + 10, {}, 0x7FFF, 0},                       // no block in 64 multiframes: paging off
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.fn);
    Fresh();
    At(k.fn);
    s_l1s_Gl.mode = L1S_MODE_PACK_IDLE_52;
    t_pack_mode_idle_52_req r{};
    r.split_paging_param.split_pg_cycle = 64;
    // Only the named entries are set; the rest of the bitmap is 0 from the initialiser, which is
    // what lets the search run across several multiframes.
    for (auto [m, v] : k.b) r.split_paging_param.b[m] = v;
    r.psi_param = {1, 0, 0};
    l1s12_22GeneralIdleInit(&r);
    EXPECT_EQ(P().Sleep[L1S_SLOT_PAGING], k.sleep);
    EXPECT_EQ(P().PagingAction, k.paging_action);
    EXPECT_EQ(GdCount(), 0u);
  }
}

// Counting starts behind the own block and skips the blocks used for PBCCH or reserved. In the
// last case only the blocks at 21 and 47 remain. After the own one at 47 come 21 and 47 of the
// next multiframe and then 21 of the one after, 74 frames from frame 51.
TEST_F(PackIdle52, TheExtendedBlockIsTheThirdPagingBlockAfterTheOwn) {
  struct Case {
    u8 own;  // frame of the own block
    u8 bs_pbcch_blks, bs_pag_blks_res;
    u8 now;  // FN mod 52 when the page mode is seen
    s16 sleep;
  };
  const Case cases[] = {
      {4, 0, 0, 8, 17 - 8},        // B0 excluded: B2, B3, then B4 (17)
      {4, 1, 1, 8, 21 - 8},        // B0, B6, B3 excluded: B2, B4, then B5 (21)
      {43, 0, 0, 47, 52 + 8 - 47},  // B11, then B1 and B2 (8) of the next multiframe
      {47, 3, 6, 51, 52 + 52 + 21 - 51},  // only B5 and B11 left: B5 two multiframes on
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int{k.own});
    Fresh();
    At(52 * 10 + k.now);
    s_l1s_Gl.mode = L1S_MODE_PACK_IDLE_52;
    s_l1s_Psi.pccch_org.bs_pbcch_blks = k.bs_pbcch_blks;
    P().bs_pag_blks_res = k.bs_pag_blks_res;
    P().fn52_for_ext_split_pg = k.own;
    l1s12_25CalcExtSplitPaging();
    EXPECT_EQ(Ahead(L1S_SLOT_PAGING), k.sleep);
    EXPECT_EQ(GdCount(), 0u);
  }
  // The own frame must be a block start, since the count of three begins from that block. Any
  // other value is reported as a blocking fault.
  P().fn52_for_ext_split_pg = 5;  // no block starts there
  l1s12_25CalcExtSplitPaging();
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x130C1900));
}

// Mode 27 is reached after the first frame and mode 25, with the single confirmation, after the
// second. Calibration is asked for when coming from idle or from the 51-multiframe, but not when
// the layer was already in packet idle on the 52-multiframe.
TEST_F(PackIdle52, StartsInThreeFramesAndConfirms) {
  struct Case {
    u8 from;
    bool calibration;
  };
  for (const Case& k : {Case{L1S_MODE_IDLE, true}, Case{L1S_MODE_PACK_IDLE_51, true},
                        Case{L1S_MODE_PACK_IDLE_52, false}}) {
    SCOPED_TRACE(int{k.from});
    Fresh();
    reported = 0;
    v_dpw_SleepBitField = 0;
    Cell52 c;
    c.agc = -90;
    c.pb = 5;
    At(1000 - 1);
    s_l1s_Gl.mode = k.from;
    seq = nullptr;
    Request(c, 1000);
    // The mode queue sets 26 and the same frame's control loop moves it to 27.
    Run(1);
    EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_PACK_IDLE_52_INIT);
    EXPECT_EQ((v_dpw_SleepBitField & DPW_CALIBRATION_MUST_BE_DONE) != 0, k.calibration);
    EXPECT_EQ(CountOf(Reports(), MP_pack_mode_idle_52_cnf), 0u);
    Run(1);
    EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_PACK_IDLE_52);
    EXPECT_EQ(CountOf(Reports(), MP_pack_mode_idle_52_cnf), 1u);
    EXPECT_EQ(s_l1s_Gl.c0_agc, -90);
    // The gain for the other carriers is derived from the request: -90 less 4 × 5 for a pb of 5
    // gives -110. The BCCH carrier keeps -90 unchanged.
    EXPECT_EQ(s_l1s_Gl.cn_agc, -110);
    EXPECT_EQ(s_l1s_Gl.pbcch_agc, -110);
    EXPECT_EQ(s_l1s_Gl.c0_arfcn, 40);
    EXPECT_EQ(GdCount(), 0u);
  }
  // Every PCCCH block read: packet access on PCCCH (mode 29) at once.
  Fresh();
  // With paging_action 2 reading may begin in the middle of a block, so the burst number has to be
  // taken from the frame: 2000 mod 26 is 24, three frames into the block that started at 21.
  Cell52 c;
  c.paging_action = 2;
  At(2000 - 1);
  s_l1s_Gl.mode = L1S_MODE_IDLE;
  seq = nullptr;
  Request(c, 2000);
  Run(1);
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_PACK_IDLE_52_REORG_INIT);
  EXPECT_EQ(P().Burst, a_l1s_InitBurstPccch[2000 % 26]);
}

// Two multiframes hold two own blocks, so eight bursts are expected at frames 8 to 11. The fourth
// burst is ordered as rx52, the other three as rx, and the frame number picks carrier 40 when even
// and 60 when odd.
TEST_F(PackIdle52, ReadsTheOwnPagingBlockEveryPeriod) {
  Cell52 c;  // B2 (frame 8) of every multiframe
  c.pccch = {40, 60};
  Start(c, 52 * 20 + 1);
  Take();
  std::vector<Order> rx;
  for (int n = 0; n < 2 * 52; ++n) {
    Run(1);
    for (const Order& o : Take())
      if (o.name == "rx" || o.name == "rx52") rx.push_back(o);
  }
  ASSERT_EQ(rx.size(), 8u);
  for (size_t i = 0; i < rx.size(); ++i) {
    const Order& o = rx[i];
    EXPECT_EQ(o.fn % 52, 8 + i % 4) << i;
    EXPECT_EQ(o.rx.BurstNumber, i % 4);
    EXPECT_EQ(o.name, i % 4 == 3 ? "rx52" : "rx");
    EXPECT_EQ(o.rx.Tsc, 5);
    // Cyclic hopping over the two carriers; the BCCH carrier takes the even codes.
    const u16 f = (o.fn % 2 == 0) ? 40 : 60;
    EXPECT_EQ(o.rx.Freq, f);
    // Code 127 stands for the first three bursts and 129 for the last. The BCCH carrier adds 1 to
    // either, giving 128 and 130.
    const t_expect_code base = i % 4 == 3 ? 129 : 127;
    ASSERT_FALSE(o.codes.empty());
    EXPECT_EQ(o.codes[0], f == 40 ? base + 1 : base);
  }
  EXPECT_EQ(GdCount(), 0u);
}

// Timeslot 0 comes before timeslot 5, so within a frame counted from the PCCCH timeslot the PBCCH
// falls three timeslots later, at 8 + 0 - 5, or 1875 quarter bits. That moment already belongs to
// the next frame number, hence the order one frame early.
TEST_F(PackIdle52, APbcchBeforeThePccchTimeslotIsOrderedOneFrameEarlier) {
  Cell52 c;
  c.pbcch_ts = 0;
  c.pccch_ts = 5;
  // A repeat period of 1 brings a PBCCH block in every multiframe, so 104 frames give two blocks
  // and eight bursts.
  c.psi = {1, 0, 0};
  c.psi_order = 2;  // PSI1 only, from now
  c.pbcch = {40, 60};
  c.b = {{0, 0}};  // B4 of every multiframe but the first
  Start(c, 52 * 30 + 10);
  EXPECT_EQ(s_l1s_Pbcch.Start, 625 * 3);
  Take();
  std::vector<Order> pbcch;
  for (int n = 0; n < 2 * 52; ++n) {
    Run(1);
    for (const Order& o : Take())
      if (o.name == "rx" && o.rx.Tsc == 3) pbcch.push_back(o);
  }
  ASSERT_EQ(pbcch.size(), 8u);
  for (size_t i = 0; i < pbcch.size(); ++i) {
    const Order& o = pbcch[i];
    EXPECT_EQ((o.fn + 1) % 52, i % 4) << i;  // the burst is read in the next frame
    EXPECT_EQ(o.rx.BurstNumber, i % 4);
    EXPECT_EQ(o.rx.Start, 1875);
    // The carrier must be computed with the frame in which the burst is on air. Using the frame of
    // the order would swap 40 and 60.
    const u16 f = (o.fn + 1) % 2 == 0 ? 40 : 60;  // the carrier of the next frame
    EXPECT_EQ(o.rx.Freq, f) << i;
    const t_expect_code base = i % 4 == 3 ? 137 : 135;
    ASSERT_FALSE(o.codes.empty());
    EXPECT_EQ(o.codes[0], f == 40 ? base + 1 : base);
  }
  EXPECT_EQ(GdCount(), 0u);
}

// In 416 frames the 208-frame report comes twice. The same stretch holds 416 / 13 = 32 idle
// frames, and the test asks for more than 20 measurements without fixing the exact number.
TEST_F(PackIdle52, ReportsAndInterferenceInTheIdleFrames) {
  Cell52 c;
  c.nc_mode = 1;
  c.nc_period_t = 5;
  c.pccch = {60};  // not the BCCH carrier: its interference is measured
  c.pccch_ts = 3;
  Start(c, 52 * 40 + 3);
  Take();
  reported = 0;
  std::vector<Order> interf;
  for (int n = 0; n < 416; ++n) {
    Run(1);
    for (const Order& o : Take())
      if (o.name == "interf") interf.push_back(o);
  }
  EXPECT_EQ(CountOf(Reports(), MP_pack_meas_ind), 2u);  // every 208 frames
  EXPECT_EQ(s_l1s_Gl.nc_reporting_period_t, 32);  // for a transfer: 32 steps of 104 frames
  ASSERT_GT(interf.size(), 20u);
  for (const Order& o : interf) {
    EXPECT_EQ(o.fn % 13, 12) << o.fn;  // frames 12 and 25 of each 26
    EXPECT_EQ(o.rx.Freq, 60);
    EXPECT_EQ(o.rx.BurstNumber, 4);  // timeslots 3 to 6
    EXPECT_EQ(o.rx.Start, 625 * 3);
    EXPECT_EQ(o.codes, Codes{178});
  }
  EXPECT_EQ(GdCount(), 0u);
}

// A measurement covers up to four timeslots from the PCCCH one and stays within the frame, so
// timeslot 5 leaves three. If a PBCCH burst follows, the expected counts also keep one timeslot
// free before it: with timeslots 5 and 0 that leaves 8 - 5 - 1 = 2, and with 7 and 0 nothing.
TEST_F(PackIdle52, InterferenceTimeslotsAndPairs) {
  struct Case {
    u8 pccch_ts, pbcch_ts;
    bool pbcch_next;
    u8 timeslots;  // 0: nothing ordered
  };
  const Case cases[] = {{0, 0, false, 4}, {3, 1, true, 4}, {5, 2, true, 3}, {5, 0, false, 3},
                        {5, 0, true, 2},  {7, 0, true, 0}, {7, 3, false, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.pccch_ts) << "/" << int(k.pbcch_ts) << "/" << k.pbcch_next);
    Fresh();
    // Frame 25 of the 26 is one of the idle frames, where the measurement is allowed.
    At(52 * 5 + 25);
    s_l1s_Gl.mode = L1S_MODE_PACK_IDLE_52;
    s_l1s_Gl.c0_arfcn = 40;
    s_l1s_Gl.int_meas.idle_index = L1S_INTERF_EXT;
    s_l1s_Gl.ext_int_arfcn = 77;
    P().pccch_ts = k.pccch_ts;
    P().pbcch_ts = k.pbcch_ts;
    l1s12_26StartIntMeas(k.pbcch_next);
    const std::vector<Order> o = Named(Take(), "interf");
    if (k.timeslots == 0) {
      EXPECT_TRUE(o.empty());
      continue;
    }
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].rx.BurstNumber, k.timeslots);
    EXPECT_EQ(o[0].rx.Freq, 77);
  }
  // A pair is one measurement in each kind of idle frame.
  const t_interf_info& e = s_l1s_Gl.int_meas.intf[L1S_INTERF_EXT];
  // The reference e names a global record, so it stays valid across Fresh.
  Fresh();
  s_l1s_Gl.mode = L1S_MODE_PACK_IDLE_52;
  s_l1s_Gl.int_meas.idle_index = L1S_INTERF_EXT;
  struct Step {
    u32 fn;
    u8 done;
  };
  // Frames 25, 51 and 77 are 25 modulo 26 and take the first half of a pair; 38 and 90 are 12
  // modulo 26 and complete it. Going from 51 to 77 skips a second half, and the pair simply begins
  // anew with first_meas_done still 1.
  for (const Step& k : {Step{25, 1}, Step{38, 0}, Step{51, 1}, Step{77, 1}, Step{90, 0}}) {
    At(k.fn);
    l1s12_26StartIntMeas(0);
    EXPECT_EQ(e.first_meas_done, k.done) << k.fn;
  }
  // Index 0 is no carrier to measure in an idle frame, and calling with it raises a blocking
  // report.
  s_l1s_Gl.int_meas.idle_index = 0;
  l1s12_26StartIntMeas(0);
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x130C1A06));
}

// A search may start late in the frame before an idle frame, from 3750 quarter bits on, or in the
// idle frame itself up to 3984. The cases sit on both sides of each limit. Whether it is taken or
// refused, the neighbour slot ends up free.
TEST_F(PackIdle52, SchAndFcchOnlyWhereTheIdleFrameAllows) {
  struct Case {
    u8 t2;  // FN mod 26 of the request's frame
    u16 start;
    bool taken;
  };
  const Case cases[] = {{24, 3750, true},  {24, 3749, false}, {11, 4999, true}, {25, 3984, true},
                        {25, 3985, false}, {12, 0, true},     {13, 0, false},   {10, 4000, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.t2) << "/" << k.start);
    Fresh();
    reported = 0;
    At(26 * 100 + k.t2);
    s_l1s_Gl.mode = L1S_MODE_PACK_IDLE_52;
    // With nothing else planned, the frame and the offset alone decide whether the request is
    // taken.
    for (s16& v : P().Sleep) v = 0x7FFF;
    t_req r{};
    r.rx_SCH_req.exec_time.qb = k.start;
    r.rx_SCH_req.agc_arfcn = {99, -80};
    r.rx_SCH_req.repetitions = 1;
    a_l1s_BufNcell = r;
    a_l1s_BufNcell.s_Header.s_FsmHeader.v_OperationType = MP_rx_SCH_req;
    s_l1s_Gl.ncell_msg = &a_l1s_BufNcell;
    P().Sleep[L1S_SLOT_NEIGH] = 0;  // due now
    l1s12_28StartSchSearch();
    // The code 120 is registered after the order, so Given is needed here; Take alone would not
    // attach it.
    const std::vector<Order> sch = Named(Given(), "sch");
    EXPECT_EQ(sch.size(), k.taken ? 1u : 0u);
    EXPECT_EQ(CountOf(Reports(), MP_error_ind), k.taken ? 0u : 1u);
    EXPECT_EQ(P().Sleep[L1S_SLOT_NEIGH], 0x7FFF);
    if (k.taken) {
      EXPECT_EQ(sch[0].codes, Codes{120});
      EXPECT_EQ(sch[0].rx.Freq, 99);
      EXPECT_EQ(s_l1s_Gl.neigh_qb, k.start);
    }
  }
  // A paging block or a PBCCH burst it would reach into refuses it; a later frame waits.
  struct Clash {
    u8 slot;
    s16 pbcch_start, sleep3;
    bool refused;
  };
  // A PBCCH burst due in the same frame blocks the search if it starts at 1015 quarter bits or
  // earlier. At 1016 the search still fits in front of it.
  for (const Clash& k : {Clash{L1S_SLOT_PAGING, 0, 0, true}, Clash{L1S_SLOT_BCCH, 1015, 0, true},
                         Clash{L1S_SLOT_BCCH, 1016, 0, false}, Clash{L1S_SLOT_PAGING, 0, 5, true}}) {
    Fresh();
    reported = 0;
    At(26 * 100 + 12);
    s_l1s_Gl.mode = L1S_MODE_PACK_IDLE_52;
    for (s16& v : P().Sleep) v = 0x7FFF;
    a_l1s_BufNcell = {};
    a_l1s_BufNcell.s_Header.s_FsmHeader.v_OperationType = MP_rx_SCH_req;
    a_l1s_BufNcell.rx_SCH_req.repetitions = 1;
    s_l1s_Gl.ncell_msg = &a_l1s_BufNcell;
    s_l1s_Pbcch.Start = k.pbcch_start;
    P().Sleep[k.slot] = 0;
    P().Sleep[L1S_SLOT_NEIGH] = k.sleep3;
    l1s12_28StartSchSearch();
    EXPECT_EQ(CountOf(Reports(), MP_error_ind), k.refused ? 1u : 0u) << int(k.slot) << "/" << k.pbcch_start;
    EXPECT_EQ(Named(Take(), "sch").size(), k.refused ? 0u : 1u);
  }

  // FCCH: refused near a block or with a mode order waiting; the search
  // counts its continuations from 0, so its stop stays inside the table.
  Fresh();
  reported = 0;
  // Frame 11 is the last before the idle frame 12, so the search can begin at its end and run on
  // into the idle frame.
  At(52 * 7 + 11);
  s_l1s_Gl.mode = L1S_MODE_PACK_IDLE_52;
  for (s16& v : P().Sleep) v = 0x7FFF;
  a_l1s_BufNcell = {};
  a_l1s_BufNcell.s_Header.s_FsmHeader.v_OperationType = MP_rx_FCH_req;
  a_l1s_BufNcell.rx_FCH_req.agc_arfcn = {99, -80};
  s_l1s_Gl.ncell_msg = &a_l1s_BufNcell;
  // A paging block one frame ahead leads to a refusal. Two frames ahead is far enough, so the next
  // refusal is due to the waiting mode order alone.
  P().Sleep[L1S_SLOT_PAGING] = 1;
  l1s12_27StartFchSearch();
  EXPECT_EQ(CountOf(Reports(), MP_error_ind), 1u);
  P().Sleep[L1S_SLOT_PAGING] = 2;
  s_l1s_Gl.queue_idx[L1S_Q_MODE] = 1;
  s_l1s_Gl.queue_idx[L1S_Q_NCELL] = 1;
  l1s12_27StartFchSearch();
  EXPECT_EQ(CountOf(Reports(), MP_error_ind), 1u);
  EXPECT_EQ(s_l1s_Gl.queue_idx[L1S_Q_NCELL], 0);
  EXPECT_FALSE(s_l1s_Gl.FCH_search_active);
  s_l1s_Gl.queue_idx[L1S_Q_MODE] = 0;
  // A count from an earlier search is planted here; the start has to set it to 0, because the stop
  // uses it as a table index.
  s_l1s_Gl.NbContSearchFch = 200;
  l1s12_27StartFchSearch();
  const std::vector<Order> start = Named(Given(), "fch_start");
  ASSERT_EQ(start.size(), 1u);
  EXPECT_EQ(start[0].rx.Start, 3750);
  EXPECT_EQ(start[0].codes, Codes{115});
  EXPECT_EQ(s_l1s_Gl.NbContSearchFch, 0);
  EXPECT_EQ(P().Action, 52);
  // Both counters at 0 mean that no frame has passed since the schedule was made, so the sequence
  // goes straight to action 52, the stop, 120 quarter bits after the start offset.
  s_l1s_Gl.SleepCounter = 0;
  P().OldSleepCounter = 0;
  l1s12_7IdleSeq();
  const std::vector<Order> stop = Named(Take(), "fch_stop");
  ASSERT_EQ(stop.size(), 1u);
  EXPECT_EQ(stop[0].rx.Start, 3750 + 120);
  EXPECT_EQ(s_l1s_Gl.FcbToiMax, a_l1s_TabQbFcbToiMax[0]);
  EXPECT_FALSE(s_l1s_Gl.FCH_search_active);
  EXPECT_EQ(P().AwakeCounter, 3);
  EXPECT_EQ(GdCount(), 0u);
}

// The page mode is the low two bits of the message's first octet: 0 normal, 1 extended, 2
// reorganisation, 3 no change. An indication goes out only when reorganisation is entered or left.
// Extended paging seen from normal mode just plans one further block.
TEST_F(PackIdle52, PageModeOfTheDecodedBlock) {
  struct Case {
    u8 mac, octet1, octet2;  // the block's first octets
    u8 mode_before;
    u8 mode_after, action_after;
    std::vector<u16> indications;
  };
  const Case cases[] = {
      {0x40, 0x01, 0x00, 0, 0, 4, {}},    // extended: the extended block comes next
      {0x40, 0x02, 0x00, 0, 2, 0, {2}},   // reorganisation
      {0x40, 0x02, 0x00, 2, 2, 0, {}},    // already
      {0x40, 0x00, 0x00, 2, 0, 0, {0}},   // back to normal
      {0x40, 0x01, 0x00, 2, 1, 0, {1}},   // from reorganisation to extended
      {0x80, 0x00, 0x01, 0, 0, 4, {}},    // optional octets, no address: the message at octet 2
      {0x80, 0x01, 0x02, 0, 0, 0, {}},    // with the address octet it starts at octet 3
      {0x00, 0x01, 0x01, 0, 0, 0, {}},    // a data block has no page mode
      {0x40, 0x03, 0x00, 0, 0, 0, {}},    // same as before
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << int(k.mac) << " " << int(k.octet1));
    Fresh();
    reported = 0;
    At(52 * 3 + 12);
    s_l1s_Gl.mode = L1S_MODE_PACK_IDLE_52;
    for (s16& v : P().Sleep) v = 0x7FFF;
    s_l1s_Psi.pccch_org.bs_pbcch_blks = 0;
    P().paging_action = 0;
    P().fn52_for_ext_split_pg = 8;
    P().PagingMode = k.mode_before;
    s_l1s_Gl.QueueType = 0;
    // The octet after the header may be optional, so the message can start at octet 1, 2 or 3.
    // Octet 3 is set to 0 for the case with an address: a read from octet 2 there would find 0x02
    // and wrongly switch to reorganisation.
    u8* d = l1s10_Result().rxnbdecode.Data;
    d[0] = k.mac;
    d[1] = k.octet1;
    d[2] = k.octet2;
    d[3] = 0;
    l1s12_20SetNewPageMode();
    EXPECT_EQ(P().PagingMode, k.mode_after);
    EXPECT_EQ(P().PagingAction, k.action_after);
    if (k.action_after == 4) {
      // The own block at frame 8 is followed by those at 13, 17 and 21. The third is the extended
      // one, nine frames after frame 12.
      EXPECT_EQ(Ahead(L1S_SLOT_PAGING), 21 - 12);  // B5, the third after B2
    }
    std::vector<u16> ind;
    for (const l1test::Received& r : got)
      if (r.op == MP_paging_mode_ind) ind.push_back(r.As<t_l1s_Msg>().paging_mode_ind.mode);
    EXPECT_EQ(ind, k.indications);
  }
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(PackIdle52, TheScheduleAfterAHighPriorityReadAndItsFaults) {
  // Builds a schedule that is 23 frames old, as 20 - (-3), at frame 30 of multiframe 9. An entry
  // with a Sleep of 23 is thus due now, and a smaller one has run out. The bitmap offers the block
  // at frame 39 in this multiframe and the next.
  auto Prepare = [&](u8 vp_Action) {
    Fresh();
    reported = 0;
    At(52 * 9 + 30);
    s_l1s_Gl.mode = L1S_MODE_PACK_IDLE_52;
    for (s16& v : P().Sleep) v = 0x7FFF;
    P().split_paging_param.b[9] = P().split_paging_param.b[10] = 1u << 9;  // B9 (39)
    P().paging_action = 0;
    P().Periode[L1S_SLOT_REPORT] = 208;
    P().Action = vp_Action;
    P().HighNeighAction = 254;
    P().OldSleepCounter = 20;
    s_l1s_Gl.SleepCounter = -3;  // 23 frames since the schedule
  };
  // The paging block and the report ran out during the read: both move on.
  Prepare(70);
  // These entries ran out two frames and one frame ago. Paging is searched for afresh and found
  // nine frames ahead. The report keeps its grid, so its new count is 208 less the one frame it is
  // late.
  P().Sleep[L1S_SLOT_PAGING] = 21;
  P().Sleep[L1S_SLOT_REPORT] = 22;
  l1s12_0IdleBuildMinSleepTime();
  EXPECT_EQ(P().Sleep[L1S_SLOT_PAGING], 39 - 30);
  EXPECT_EQ(P().Sleep[L1S_SLOT_REPORT], 208 - 1);
  EXPECT_EQ(s_l1s_Gl.SleepCounter, 9);
  EXPECT_EQ(P().Action, 0);
  EXPECT_EQ(P().PagingExpectCode, 129);
  EXPECT_EQ(CountOf(Reports(), MP_pack_meas_ind), 1u);
  EXPECT_EQ(GdCount(), 0u);
  // Elsewhere a paging block run out is a fault; a neighbour request run out is refused.
  Prepare(40);
  // With action 40 there is no excuse for the missed block, which ran out two frames ago, and it
  // is reported as a blocking fault. The neighbour request is due in this very frame and is
  // answered with an error.
  P().Sleep[L1S_SLOT_PAGING] = 21;
  P().Sleep[L1S_SLOT_NEIGH] = 23;
  l1s12_0IdleBuildMinSleepTime();
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x130C0005));
  EXPECT_EQ(CountOf(Reports(), MP_error_ind), 1u);
  EXPECT_EQ(P().Sleep[L1S_SLOT_NEIGH], 0x7FFF);
  // A flagged block found empty (PagingAction 3) keeps the flagged states.
  Prepare(26);
  P().PagingAction = 3;
  // The block is seven frames ahead, so this part is about the choice of state alone: action 18
  // and code 131, where an ordinary block gets 0 and 129.
  P().Sleep[L1S_SLOT_PAGING] = 30;
  l1s12_0IdleBuildMinSleepTime();
  EXPECT_EQ(P().Action, 18);
  EXPECT_EQ(P().PagingExpectCode, 131);
  // The high-priority read's wait frames: 0, -1 and -2 enter 65 to 67.
  for (s16 d : {0, -1, -2}) {
    Prepare(40);
    // HighNeighAction must be the waiting state 64 here. Each further frame that has passed leads
    // one state on: Sleep of 23, 22 and 21 against 23 elapsed frames gives 65, 66 and 67.
    P().HighNeighAction = 64;
    P().Sleep[L1S_SLOT52_HIGH_NEIGH] = static_cast<s16>(23 + d);
    l1s12_0IdleBuildMinSleepTime();
    EXPECT_EQ(P().Action, 65 - d);
  }
  Prepare(40);
  // Three frames late is beyond the last wait state, so the schedule reports a blocking fault.
  P().Sleep[L1S_SLOT52_HIGH_NEIGH] = 20;
  l1s12_0IdleBuildMinSleepTime();
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x130C0001));
}

TEST_F(PackIdle52, WhatRanOutDuringAGainAcquisitionOrFcchSearchIsTakenUp) {
  // The gain acquisition holds four frames, the FCCH search two: a PBCCH
  // block, a paging block or a report due meanwhile is missed, not a fault.
  struct Case {
    u8 action;
    u32 missed;  // level-2 reports of a missed paging block
  };
  // Action 70 ends a high-priority read, which passes over a lost paging block silently. Actions
  // 48 and 52 end a gain acquisition and an FCCH search, and each leaves one non-blocking report
  // for it.
  for (const Case c : {Case{70, 0}, Case{48, 1}, Case{52, 1}}) {
    SCOPED_TRACE(int{c.action});
    Fresh();
    reported = 0;
    At(52 * 9 + 30);
    s_l1s_Gl.mode = L1S_MODE_PACK_IDLE_52;
    for (s16& v : P().Sleep) v = 0x7FFF;
    P().split_paging_param.b[9] = P().split_paging_param.b[10] = 1u << 9;  // B9 (39)
    P().paging_action = 0;
    P().Periode[L1S_SLOT_REPORT] = 208;
    P().Action = c.action;
    P().HighNeighAction = 254;
    P().OldSleepCounter = 2;
    s_l1s_Gl.SleepCounter = -1;  // 3 frames since the schedule
    // A valid PBCCH setup and a pending PSI order are needed, since the missed PBCCH block has to
    // be planned again from them.
    s_l1s_Psi.psi_param = {4, 0, 0};
    l1s12_SetPbcchBlocks(0);
    s_l1s_Gl.psi_to_decode.psi_to_decode = 2;
    s_l1s_Gl.psi_to_decode.period_start = 1;
    // Three frames have passed, so the PBCCH block is two frames late, the paging block one, and
    // the report is due now. Its new count is therefore the full 208.
    P().Sleep[L1S_SLOT_BCCH] = 1;
    P().Sleep[L1S_SLOT_PAGING] = 2;
    P().Sleep[L1S_SLOT_REPORT] = 3;
    l1s12_0IdleBuildMinSleepTime();
    EXPECT_EQ(GdCount(), c.missed);
    EXPECT_EQ(HasGd(DIN_GD_NON_BLOCKING, 0x130C0009), c.missed == 1);
    EXPECT_GT(P().Sleep[L1S_SLOT_BCCH], 0);
    EXPECT_NE(P().Sleep[L1S_SLOT_BCCH], 0x7FFF);
    EXPECT_EQ(P().Sleep[L1S_SLOT_PAGING], 39 - 30);
    EXPECT_EQ(P().Sleep[L1S_SLOT_REPORT], 208);
    EXPECT_EQ(CountOf(Reports(), MP_pack_meas_ind), 1u);
    EXPECT_EQ(s_l1s_Gl.SleepCounter, 9);
  }
}

// Five measurements are made here, with gains from -200 to -8. The request's gain field doubles as
// a marker: the sequence sets it to -240, and only if it still holds that after the wait frames is
// the confirmation sent. A different value, even 4095, means an answer is no longer due.
TEST_F(PackIdle52, AGainRequestIsAnsweredOnce) {
  struct Case {
    s16 agc;  // the request's gain field when its last wait frame ends
    u32 answers;
  };
  for (const Case& k : {Case{-240, 1}, Case{-100, 0}, Case{4095, 0}}) {
    Fresh();
    reported = 0;
    At(52 * 3 + 12);
    s_l1s_Gl.mode = L1S_MODE_PACK_IDLE_52;
    for (s16& v : P().Sleep) v = 0x7FFF;
    a_l1s_BufNcell = {};
    a_l1s_BufNcell.s_Header.s_FsmHeader.v_OperationType = MP_pack_rx_AGC_req;
    a_l1s_BufNcell.pack_rx_AGC_req.agc_arfcn = {99, 4095};
    s_l1s_Gl.ncell_msg = &a_l1s_BufNcell;
    P().Sleep[L1S_SLOT_NEIGH] = 0;
    P().Action = 45;
    l1s12_7IdleSeq();
    const std::vector<Order> m = Named(Given(), "power");
    ASSERT_EQ(m.size(), 5u);
    for (size_t i = 0; i < m.size(); ++i) {
      EXPECT_EQ(m[i].rx.Agc, -200 + 48 * static_cast<s16>(i));
      EXPECT_EQ(m[i].rx.Start, 708 * static_cast<s16>(i));
      EXPECT_EQ(m[i].codes, Codes{113});
    }
    EXPECT_EQ(a_l1s_BufNcell.pack_rx_AGC_req.agc_arfcn.agc, -240);
    // Two wait frames pass before the field is changed, and the third call is the one that looks
    // at it.
    l1s12_7IdleSeq();
    l1s12_7IdleSeq();
    a_l1s_BufNcell.pack_rx_AGC_req.agc_arfcn.agc = k.agc;
    l1s12_7IdleSeq();
    EXPECT_EQ(CountOf(Reports(), MP_pack_rx_AGC_cnf), k.answers) << k.agc;
    EXPECT_EQ(P().Sleep[L1S_SLOT_NEIGH], 0x7FFF);
  }
}

// The first report must fall on frame 1 of a multiframe. From frame 10 the transfer's own 52
// frames lead to 62, and the next frame 1 after that is 105, which is 95 ahead. Coming from idle
// there is no countdown to keep: 209 - 10 = 199.
TEST_F(PackIdle52, TheReportCountdownOfAnotherPacketModeRunsOn) {
  struct Case {
    u8 from;
    s32 report;  // frames to the first MP_pack_meas_ind, always at FN mod 52 = 1
  };
  for (const Case& k : {Case{L1S_MODE_TRANSFER, 95}, Case{L1S_MODE_IDLE, 208 + 1 - 10}}) {
    SCOPED_TRACE(int{k.from});
    Fresh();
    At(52 * 7 + 10);
    s_l1s_Gl.mode = k.from;
    s_l1s_Lo.tran.SleepMeas = 2;  // 52 frames to the transfer's report
    Request(Cell52{}, 52 * 7 + 10);
    l1s8_16GprsModeQueueMessage(s_l1s_Fifo[L1S_Q_MODE].buf);
    EXPECT_EQ(Ahead(L1S_SLOT_REPORT), k.report);
  }
}

// With a repeat period of 2 a period lasts 104 frames, and the test stands at its frame 62, so the
// next one begins in 42. A PBCCH timeslot before the PCCCH one makes that 41. With period_start 0
// the read is put off by another 6240 frames, which are 60 whole periods.
TEST_F(PackIdle52, ANewPsiOrderMovesThePbcchCountdown) {
  struct Case {
    u8 mode, order, period_start, pbcch_ts;
    s32 pbcch;      // mode 25: frames to the PBCCH block (0x7FFF: none)
    u8 action;      // mode 34: pbcch_action
    u32 act_fn;     // mode 34: pbcch_act_fn
  };
  // PRP 2, now at frame 10 of the second multiframe of a period.
  const Case cases[] = {
      {L1S_MODE_PACK_IDLE_52, 3, 1, 2, 0x7FFF, 0, 0},
      {L1S_MODE_PACK_IDLE_52, 2, 1, 2, 52 - 10, 0, 0},            // PSI1 at the next period
      {L1S_MODE_PACK_IDLE_52, 2, 1, 1, 52 - 10 - 1, 0, 0},        // PBCCH before the PCCCH timeslot
      {L1S_MODE_PACK_IDLE_52, 2, 0, 2, 6240 + 52 - 10, 0, 0},     // about 30 s later
      {L1S_MODE_TRANSFER, 2, 1, 2, 0, 5, 52 - 10 + 1},
      {L1S_MODE_TRANSFER, 2, 1, 1, 0, 5, 52 - 10},
      {L1S_MODE_TRANSFER, 3, 1, 2, 0, 7, 1234},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.mode) << "/" << int(k.order) << "/" << int(k.period_start));
    Fresh();
    reported = 0;
    At(104 * 30 + 52 + 10);
    s_l1s_Gl.mode = k.mode;
    for (s16& v : P().Sleep) v = 0x7FFF;
    P().Action = 40;
    P().pccch_ts = 2;
    s_l1s_Gl.pbcch_ts = k.pbcch_ts;
    s_l1s_Gl.first_slot = 2;
    s_l1s_Psi.psi_param = {2, 0, 0};
    l1s12_SetPbcchBlocks(0);
    // Values planted for the transfer cases: with order 3 the action must change to 7 while the
    // 1234 stays untouched, which shows that no new frame was computed.
    s_l1s_Lo.tran.scell_queue_var.pbcch_action = 5;
    s_l1s_Lo.tran.scell_queue_var.pbcch_act_fn = 1234;
    t_req& q = *s_l1s_Fifo[L1S_Q_MODE].buf;
    q = {};
    q.s_Header.s_FsmHeader.v_OperationType = MP_pack_psi_decode_req;
    q.pack_psi_decode_req.psi_to_decode.psi_to_decode = k.order;
    q.pack_psi_decode_req.psi_to_decode.period_start = k.period_start;
    l1s8_16GprsModeQueueMessage(&q);
    EXPECT_EQ(s_l1s_Gl.psi_to_decode.psi_to_decode, k.order);
    if (k.mode == L1S_MODE_PACK_IDLE_52) {
      // An unplanned slot is compared as it stands, because Ahead would subtract the elapsed
      // frames from 0x7FFF and spoil the mark.
      EXPECT_EQ(P().Sleep[L1S_SLOT_BCCH] == 0x7FFF ? 0x7FFF : Ahead(L1S_SLOT_BCCH), k.pbcch);
    } else {
      EXPECT_EQ(s_l1s_Lo.tran.scell_queue_var.pbcch_action, k.action);
      EXPECT_EQ(s_l1s_Lo.tran.scell_queue_var.pbcch_act_fn, k.act_fn);
    }
    EXPECT_EQ(CountOf(Reports(), MP_pack_psi_decode_cnf), 1u);
    EXPECT_EQ(GdCount(), 0u);
  }
}

}  // namespace

// ---- High-priority requests and the measurement rows of the mode queue ----

class PackIdle52Queue : public PackIdle52 {
 protected:
  // Mode vp_Mode at frame vp_Fn with an empty schedule made 5 frames ago.
  void Prepare(u8 vp_Mode, s32 vp_Fn) {
    Fresh();
    reported = 0;
    At(vp_Fn);
    s_l1s_Gl.mode = vp_Mode;
    for (s16& v : P().Sleep) v = 0x7FFF;
    P().HighNeighAction = P().Action = 254;
    // The schedule is 5 frames old, so a request n frames ahead must be entered as n + 5.
    P().OldSleepCounter = 20;
    s_l1s_Gl.SleepCounter = 15;
  }
  // Queues a request vp_Ahead frames from now; the frame number wraps at L1_FN_MOD. The returned
  // reference is the queued buffer itself, so callers fill in the remaining fields after this call
  // but before the queue is checked.
  static t_req& HighPrio(t_OperationType vp_Op, u16 vp_Ahead) {
    t_req& q = a_l1s_BufPreemptiveNcell;
    q = {};
    q.s_Header.s_FsmHeader.v_OperationType = vp_Op;
    q.s_Header.v_message_id = 9;
    q.def.exec_time.tdma_frame = static_cast<u16>((s_l1s_Gl.fn_mod42432 + vp_Ahead) % L1_FN_MOD);
    s_l1s_Fifo[L1S_Q_PREEMPT].buf = &q;
    s_l1s_Gl.queue_idx[L1S_Q_PREEMPT] = 1;
    return q;
  }
  static void Mode(t_req& q) {
    *s_l1s_Fifo[L1S_Q_MODE].buf = q;
    l1s8_16GprsModeQueueMessage(s_l1s_Fifo[L1S_Q_MODE].buf);
  }
  // A power campaign that was started but not finished still holds its answer message. It is given
  // back before the base class cleans up.
  void TearDown() override {
    if (s_l1s_Gl.PowerCnfMsg) RtkReleaseMemory(s_l1s_Gl.PowerCnfMsg);
    s_l1s_Gl.PowerCnfMsg = nullptr;
    PackIdle52::TearDown();
  }
};

// The slot holds the distance plus the 5 elapsed frames: 10 gives 15, 1 gives 6 and 3 gives 8. A
// BCCH read enters state 0x40 and a power campaign 0x39. A request the mode cannot run is a
// blocking fault, one that comes too late is answered with error code 11.
TEST_F(PackIdle52Queue, HighPriorityRequestsRunFromTheirOwnSlot) {
  struct Case {
    t_OperationType op;
    u8 mode;
    u16 ahead;
    s16 slot;    // Sleep[8] after
    u8 action;   // HighNeighAction after
    u32 report;  // blocking report, 0 none
    u32 refused;  // MP_pack_error_ind
  };
  const Case cases[] = {
      {MP_pack_rx_BCCH_req, L1S_MODE_PACK_IDLE_52, 10, 15, 0x40, 0, 0},
      {MP_pack_rx_BCCH_req, L1S_MODE_PACK_PCCCH, 1, 6, 0x40, 0, 0},
      {MP_pack_power_req, L1S_MODE_PACK_IDLE_52_REORG, 3, 8, 0x39, 0, 0},
      {MP_pack_power_req, L1S_MODE_PACK_PCCCH, 3, 0x7FFF, 254, 0x133A0E01, 0},
      {MP_rx_FCH_req, L1S_MODE_PACK_IDLE_52, 3, 0x7FFF, 254, 0x133A0E03, 0},
      {MP_pack_rx_BCCH_req, L1S_MODE_PACK_IDLE_52, 0, 0x7FFF, 254, 0, 1},  // too late
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    SCOPED_TRACE(int{c.mode});
    Prepare(c.mode, 52 * 9 + 30);
    // Puts the elapsed frames at 0, so the request is due in the very frame in which it is seen.
    if (c.ahead == 0) s_l1s_Gl.SleepCounter = P().OldSleepCounter;
    t_req& q = HighPrio(c.op, c.ahead);
    q.pack_rx_BCCH_req.ext_bcch = 1;
    if (c.op == MP_pack_power_req) {
      q.pack_power_req.NbFreq = 3;
      for (u8 k = 0; k < 3; ++k) q.pack_power_req.agc_arfcn[k] = {static_cast<u16>(10 + k), -100};
    }
    // True is returned for the refused requests as well, and the queue is emptied in each case.
    EXPECT_TRUE(l1s58_14CheckHighPrioNcellQueue());
    EXPECT_EQ(s_l1s_Gl.queue_idx[L1S_Q_PREEMPT], 0);
    EXPECT_EQ(P().Sleep[L1S_SLOT52_HIGH_NEIGH], c.slot);
    EXPECT_EQ(P().HighNeighAction, c.action);
    if (c.report)
      EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, c.report));
    else
      EXPECT_EQ(GdCount(), 0u);
    const std::vector<t_OperationType> r = Reports();
    EXPECT_EQ(CountOf(r, MP_pack_error_ind), c.refused);
    if (c.refused) {
      EXPECT_EQ(Last(MP_pack_error_ind).pack_error_ind.gprs_error_code, 11);
    }
    if (c.action == 0x40) {
      EXPECT_EQ(P().ext_bcch, 1);
    }
    if (c.action == 0x39) {
      // The answer is allocated when the campaign is accepted and takes over the message id of the
      // request. From then on one pointer walks the carriers in the request buffer and the other
      // the results in the answer.
      ASSERT_NE(s_l1s_Gl.PowerCnfMsg, nullptr);
      EXPECT_EQ(s_l1s_Gl.PowerCnfMsg->s_Header.s_FsmHeader.v_OperationType, MP_pack_power_cnf);
      EXPECT_EQ(s_l1s_Gl.PowerCnfMsg->s_Header.v_message_id, 9);
      EXPECT_EQ(s_l1s_Gl.PowerCnfMsgUsed, 1);
      EXPECT_EQ(P().NbMeasuresLeft, 3);
      EXPECT_EQ(P().PtrMeasuresLeft, q.pack_power_req.agc_arfcn);
      EXPECT_EQ(P().PtrCnfMeasures, s_l1s_Gl.PowerCnfMsg->pack_power_cnf.power);
      // A second campaign keeps the answer already held.
      t_l1s_Msg* const pl_Held = s_l1s_Gl.PowerCnfMsg;
      HighPrio(MP_pack_power_req, 4);
      l1s58_14CheckHighPrioNcellQueue();
      EXPECT_EQ(s_l1s_Gl.PowerCnfMsg, pl_Held);
    } else {
      EXPECT_EQ(s_l1s_Gl.PowerCnfMsg, nullptr);
    }
  }
}

// The distance decides the state: 0 is active at once with a counter of 6, 1 is active with no
// count yet, up to 510 is due later, and 511 is refused. From frame 42431 a distance of 1 gives
// frame 0, and 510 gives 509.
TEST_F(PackIdle52Queue, InTransferAHighPriorityBcchReadGoesToTheTransfersQueue) {
  struct Case {
    t_OperationType op;
    u16 ahead;
    u8 state, counter;  // of the transfer's queue record after
    u32 refused, report;
  };
  const Case cases[] = {
      {MP_pack_rx_BCCH_req, 0, L1S_BCCH_ACT, 6, 0, 0},     {MP_pack_rx_BCCH_req, 1, L1S_BCCH_ACT, 255, 0, 0},
      {MP_pack_rx_BCCH_req, 510, L1S_BCCH_DUE, 255, 0, 0}, {MP_pack_rx_BCCH_req, 511, L1S_NO_BCCH, 255, 1, 0},
      {MP_pack_power_req, 20, L1S_NO_BCCH, 255, 0, 0x133A0E04},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ahead);
    Prepare(L1S_MODE_TRANSFER, 42431);  // the request's frame wraps
    t_ncell_queue_var& n = s_l1s_Lo.tran.ncell_queue_var;
    n = {};
    n.bcch_state = L1S_NO_BCCH;
    // 255 is the counter's idle value, so a case that expects 255 shows that the counter was left
    // alone.
    n.bcch_frame_cntr = 255;
    t_req& q = HighPrio(c.op, c.ahead);
    q.pack_rx_BCCH_req.exec_time.qb = 1250;
    q.pack_rx_BCCH_req.agc_arfcn = {600, -110};
    q.pack_rx_BCCH_req.tsc = 6;
    EXPECT_FALSE(l1s58_14CheckHighPrioNcellQueue());
    EXPECT_EQ(s_l1s_Gl.queue_idx[L1S_Q_PREEMPT], 0);
    EXPECT_EQ(n.bcch_state, c.state);
    EXPECT_EQ(n.bcch_frame_cntr, c.counter);
    if (c.state != L1S_NO_BCCH) {
      EXPECT_EQ(n.bcch_act_fn, (42431 + c.ahead) % L1_FN_MOD);
      EXPECT_EQ(n.bcch_act_qb, 1250);
      EXPECT_EQ(n.arfcn, 600);
      EXPECT_EQ(n.agc, -110);
      EXPECT_EQ(n.tsc, 6);
      EXPECT_EQ(n.freqband, 4);
    }
    EXPECT_EQ(CountOf(Reports(), MP_pack_error_ind), c.refused);
    if (c.report) {
      EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, c.report));
    } else {
      EXPECT_EQ(GdCount(), 0u);
    }
  }
}

// The read must use four consecutive frames with unchanged offset and training sequence. The first
// three bursts end with code 122 and the last with 124.
TEST_F(PackIdle52Queue, AHighPriorityBcchReadTakesFourBurstsAndFreesItsSlot) {
  Start(Cell52{}, 52 * 40 + 3);
  // Frames 8 to 11 hold the own paging block; the request is queued only after them so that the
  // two do not compete.
  Run(10);  // past the paging block at frame 8
  Given();
  t_req& q = HighPrio(MP_pack_rx_BCCH_req, 6);
  q.pack_rx_BCCH_req.agc_arfcn = {77, -120};
  q.pack_rx_BCCH_req.tsc = 4;
  q.pack_rx_BCCH_req.exec_time.qb = 1000;
  std::vector<Order> rx;
  for (int n = 0; n < 12; ++n) {
    Run(1);
    for (const Order& o : Given())
      if (o.rx.Freq == 77) rx.push_back(o);
  }
  ASSERT_EQ(rx.size(), 4u);
  for (size_t i = 0; i < rx.size(); ++i) {
    EXPECT_EQ(rx[i].fn, rx[0].fn + static_cast<s32>(i));
    EXPECT_EQ(rx[i].rx.Tsc, 4);
    EXPECT_EQ(rx[i].rx.Start, 1000);
    EXPECT_EQ(rx[i].codes.back(), i == 3 ? 124 : 122);
  }
  EXPECT_EQ(P().Sleep[L1S_SLOT52_HIGH_NEIGH], 0x7FFF);
  EXPECT_EQ(GdCount(), 0u);
}

// Frame 498 is 4 modulo 26, so the next frame 25 is 21 frames away; the interference checks below
// rest on that. A reporting period of 2 gives (104 << 2) / 52 = 8 multiframes on the counter, and
// switching reporting off sets it to 0xFFFF.
TEST_F(PackIdle52Queue, MeasurementRowsOfThe52Modes) {
  // NC reporting on and off.
  Prepare(L1S_MODE_PACK_IDLE_52, 52 * 9 + 30);
  P().paging_action = 0;
  s_l1s_Gl.split_pg_cycle = 64;
  s_l1s_Gl.c0_arfcn = 40;
  s_l1s_Gl.nc_mode = 0;
  t_req q{};
  q.s_Header.s_FsmHeader.v_OperationType = MP_pack_nc12_meas_req;
  q.pack_nc12_meas_req.nc_meas_param = {1, 2, 0};
  Mode(q);
  const t_l1s_PackIdle51& n = s_l1s_PackIdle51;
  EXPECT_EQ(n.nc_reporting_cnt, (104 << 2) / 52);
  EXPECT_EQ(v_l1s_last_mode, L1S_MODE_PACK_IDLE_52);
  EXPECT_EQ(s_l1s_Gl.int_meas.int_mode, 1);
  EXPECT_EQ(Ahead(L1S_SLOT52_INTERF), 25 - (52 * 9 + 30) % 26);  // the PCCCH carriers' interference
  EXPECT_EQ(CountOf(Reports(), MP_pack_nc12_meas_cnf), 1u);
  q.pack_nc12_meas_req.nc_meas_param = {0, 2, 0};
  Mode(q);
  EXPECT_EQ(n.nc_reporting_cnt, 0xFFFF);
  EXPECT_EQ(s_l1s_Gl.int_meas.int_mode, 0);
  EXPECT_EQ(P().Sleep[L1S_SLOT52_INTERF], 0x7FFF);  // nothing left to measure
  EXPECT_EQ(GdCount(), 0u);

  // The extended list with an interference carrier, then without one.
  struct Ext {
    u8 mode;
    u16 int_arfcn;
    s16 interf;  // frames to the interference measurement, 0x7FFF none
    s16 report;  // frames to the extended report
  };
  const s32 F = 52 * 9 + 30;
  // Mode 25 counts from now; the nested modes from their own start (5
  // frames ago here).
  const Ext ext[] = {
      {L1S_MODE_PACK_IDLE_52, 90, 25 - F % 26, static_cast<s16>(155 - F % 52)},
      {L1S_MODE_PACK_IDLE_52_REORG, 90, 25 - F % 26, static_cast<s16>(155 - F % 52 - 5)},
      {L1S_MODE_PACK_IDLE_52, 0xFFFF, 0x7FFF, static_cast<s16>(155 - F % 52)},
  };
  for (const Ext& e : ext) {
    SCOPED_TRACE(e.int_arfcn);
    Prepare(e.mode, F);
    s_l1s_Gl.c0_arfcn = 40;
    // Values from an earlier list are planted here, since a new order has to start both the
    // iteration and the level count afresh. The iteration index then reads 1, not 8.
    s_l1s_Gl.int_meas.intf[L1S_INTERF_EXT].iteration_index = 7;
    s_l1s_Gl.nr_ext_rxlev[0] = 3;
    t_req x{};
    x.s_Header.s_FsmHeader.v_OperationType = MP_pack_ext_meas_req;
    x.pack_ext_meas_req.ext_meas_freq_list.int_arfcn = e.int_arfcn;
    x.pack_ext_meas_req.ext_meas_freq_list.nb_meas = 2;
    x.pack_ext_meas_req.ext_meas_freq_list.arfcn[0] = 91;
    x.pack_ext_meas_req.ext_meas_freq_list.arfcn[1] = 92;
    Mode(x);
    EXPECT_EQ(s_l1s_Gl.nb_ext_meas, 2);
    EXPECT_EQ(s_l1s_Gl.ext_int_arfcn, e.int_arfcn);
    EXPECT_EQ(s_l1s_Gl.nr_ext_rxlev[0], 0);
    EXPECT_EQ(Ahead(6), e.report);
    if (e.interf == 0x7FFF) {
      EXPECT_EQ(P().Sleep[L1S_SLOT52_INTERF], 0x7FFF);
    } else {
      EXPECT_EQ(Ahead(L1S_SLOT52_INTERF), e.interf);
      EXPECT_EQ(s_l1s_Gl.int_meas.idle_index, L1S_INTERF_EXT);
      EXPECT_EQ(s_l1s_Gl.int_meas.intf[L1S_INTERF_EXT].iteration_index, 1);
    }
    EXPECT_EQ(CountOf(Reports(), MP_pack_ext_meas_cnf), 1u);
    EXPECT_EQ(GdCount(), 0u);
  }
}

// A neighbour set is planned for the next frame 25, 21 frames ahead. Sending the same index with a
// first parameter of 0 removes it, and with no other carrier to measure the interference slot
// becomes free.
TEST_F(PackIdle52Queue, NeighbourInterferenceSetsArePlannedAndStopped) {
  const s32 F = 52 * 9 + 30;
  Prepare(L1S_MODE_PACK_IDLE_52, F);
  s_l1s_Gl.c0_arfcn = 40;
  t_req q{};
  q.s_Header.s_FsmHeader.v_OperationType = MP_pack_int_meas_req;
  t_pack_int_meas_req& r = q.pack_int_meas_req;
  r.int_meas_param = {2, 1};
  r.int_meas_index = 3;
  r.freq_alloc.nb_freq = 1;
  r.freq_alloc.freq_band = 2;
  r.freq_alloc.arfcn[0] = 70;
  Mode(q);
  EXPECT_EQ(s_l1s_Gl.int_meas.nr_of_ncell_int, 1);
  EXPECT_EQ(s_l1s_Gl.int_meas.idle_index, L1S_INTERF_FIRST_NCELL);
  EXPECT_EQ(Ahead(L1S_SLOT52_INTERF), 25 - F % 26);
  EXPECT_EQ(CountOf(Reports(), MP_pack_int_meas_cnf), 1u);
  // Taken away again (no new set): nothing is left to measure.
  r.int_meas_param = {0, 1};
  Mode(q);
  EXPECT_EQ(s_l1s_Gl.int_meas.nr_of_ncell_int, 0);
  EXPECT_EQ(P().Sleep[L1S_SLOT52_INTERF], 0x7FFF);
  // Reports returns only what is new, so this is the confirmation of the removal and not the first
  // one again.
  EXPECT_EQ(CountOf(Reports(), MP_pack_int_meas_cnf), 1u);
  EXPECT_EQ(GdCount(), 0u);
}
