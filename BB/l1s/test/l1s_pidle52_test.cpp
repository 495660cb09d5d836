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
  u8 nc_mode = 0;
  u8 paging_mode = 0;
};

class PackIdle52 : public l1test::IdleTest {
 protected:
  void SetUp() override {
    IdleTest::SetUp();
    Record({PROCESS_L1A});
    s_l1s_PackIdle51 = {};
    Take();
  }
  static void Fill(t_freq_alloc& a, const std::vector<u16>& f) {
    a = {};
    a.nb_freq = static_cast<u8>(f.size());
    a.freq_band = 2;
    for (size_t i = 0; i < f.size(); ++i) a.arfcn[i] = f[i];
  }
  // The request at the head of the mode FIFO, executing at frame vp_Fn.
  static void Request(const Cell52& c, s32 vp_Fn) {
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
    r.nc_meas_param = {c.nc_mode, 0, 0};
    s_l1s_Gl.queue_idx[L1S_Q_MODE] = 1;
  }
  // Mode 25 from frame vp_Fn - 1 on, entered from vp_From: the request
  // executes at vp_Fn - 2 (mode 26, then 27 in the same frame).
  void Start(const Cell52& c, s32 vp_Fn, u8 vp_From = L1S_MODE_IDLE) {
    At(vp_Fn - 3);
    s_l1s_Gl.mode = vp_From;
    seq = nullptr;
    Request(c, vp_Fn - 2);
    Run(3);
  }
  static t_pack_idle_52_local& P() { return s_l1s_Lo.pack_idle_52; }
  // Frames from now to activity k.
  static s32 Ahead(u8 k) { return P().Sleep[k] - (P().OldSleepCounter - s_l1s_Gl.SleepCounter); }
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

TEST_F(PackIdle52, TablesFollowTheBlockStarts) {
  for (u8 f = 0; f < 52; ++f) {
    // 1 + the first paging block starting two frames or more later, block 1 of the next multiframe from 46 on.
    u8 k = 0;
    while (k < L1S_PCCCH_PAGING_BLOCKS && a_l1s_PccchIndex[k] < f + 2) ++k;
    EXPECT_EQ(a_l1s_NextPccchShift[f], k == L1S_PCCCH_PAGING_BLOCKS ? 1 : k + 1) << int(f);
  }
  for (u8 f = 0; f < 26; ++f) {
    u8 s = 0;
    for (u8 b : a_l1s_PccchBlockStart) if (b <= f) s = b;
    EXPECT_EQ(a_l1s_InitBurstPccch[f], f == 12 || f == 25 ? 0 : f - s) << int(f);
  }
}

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
    EXPECT_EQ(l1s12_SetPbcchBlocks(b.bs_pbcch_blks), b.ok);
    for (size_t i = 0; i < b.at.size(); ++i) EXPECT_EQ(s_l1s_Psi.a_avail_pbcch_blks[i], b.at[i]);
    EXPECT_EQ(s_l1s_Psi.pccch_org.bs_pbcch_blks, b.at.size() - 1);
    EXPECT_EQ(s_l1s_Psi.avail_hr_pbcch_in_per, b.avail_hr);
    EXPECT_EQ(s_l1s_Psi.avail_lr_pbcch_in_per, b.avail_lr);
  }
}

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
    for (auto [m, v] : k.b) r.split_paging_param.b[m] = v;
    r.psi_param = {1, 0, 0};
    l1s12_22GeneralIdleInit(&r);
    EXPECT_EQ(P().Sleep[L1S_SLOT_PAGING], k.sleep);
    EXPECT_EQ(P().PagingAction, k.paging_action);
    EXPECT_EQ(GdCount(), 0u);
  }
}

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
  P().fn52_for_ext_split_pg = 5;  // no block starts there
  l1s12_25CalcExtSplitPaging();
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x130C1900));
}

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
    EXPECT_EQ(s_l1s_Gl.cn_agc, -110);
    EXPECT_EQ(s_l1s_Gl.pbcch_agc, -110);
    EXPECT_EQ(s_l1s_Gl.c0_arfcn, 40);
    EXPECT_EQ(GdCount(), 0u);
  }
  // Every PCCCH block read: packet access on PCCCH (mode 29) at once.
  Fresh();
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
    const t_expect_code base = i % 4 == 3 ? 129 : 127;
    ASSERT_FALSE(o.codes.empty());
    EXPECT_EQ(o.codes[0], f == 40 ? base + 1 : base);
  }
  EXPECT_EQ(GdCount(), 0u);
}

}  // namespace
