// Packet idle on the 51-multiframe: paging rules and their countdowns, the
// system-information slots, NC reporting and the schedule.
#include <gtest/gtest.h>

#include "dpwdata.h"
#include "l1s11idle.h"
#include "l1s13access.h"
#include "l1s1idle.h"
#include "l1stest.h"

namespace {

class PackIdle51 : public l1test::L1Test {
 protected:
  void SetUp() override {
    L1Test::SetUp();
    Record({PROCESS_L1A});
    l1s7_0InitGlobal();
    s_l1s_Lo = {};
    s_l1s_PackIdle51 = {};
    s_l1s_Gl.mode = L1S_MODE_PACK_IDLE_51;
  }
  static void At(u32 fn) {
    s_l1s_Gl.fn = static_cast<s32>(fn);
    s_l1s_Gl.fn_mod42432 = static_cast<u16>(fn % L1_FN_MOD);
    s_l1s_Gl.t3 = static_cast<u8>(fn % 51);
  }
  static t_pack_mode_idle_51_req Split(u16 cycle) {
    t_pack_mode_idle_51_req r{};
    r.paging_action = 0;
    r.split_paging_param.split_pg_cycle = cycle;
    r.split_paging_param.b[0] = 0x0002;
    return r;
  }
  static t_pack_mode_idle_51_req Group(u8 bs_pa_frms, u8 mfrm, u8 index, u8 agblk) {
    t_pack_mode_idle_51_req r{};
    r.paging_action = 1;
    r.paging_param = {bs_pa_frms, 0, index, mfrm, 0, agblk};
    return r;
  }
  static s16 Sleep(u8 k) { return s_l1s_Lo.idle.Sleep[k]; }
  std::vector<t_OperationType> Reports() {
    std::vector<t_OperationType> v;
    for (; seen < got.size(); ++seen) v.push_back(got[seen].op);
    return v;
  }
  size_t seen = 0;
};

TEST_F(PackIdle51, PagingRulesGiveDscStartValuesAndPeriods) {
  struct Case {
    u8 action;
    u16 cycle;
    u8 bs_pa_frms;
    u16 dsc;
    s16 paging_period, report_period;
  };
  const Case cases[] = {
      {0, 7, 0, 10, 408, 408},   {0, 8, 0, 11, 408, 408}, {0, 9, 0, 12, 362, 408},
      {0, 16, 0, 22, 204, 204},  {0, 64, 0, 90, 51, 204}, {1, 0, 7, 13, 357, 408},
      {4, 0, 4, 22, 204, 204},   {3, 0, 5, 18, 0, 408},   {2, 64, 0, 360, 0, 204},
  };
  At(1000);
  for (const Case& k : cases) {
    EXPECT_EQ(l1s11_DscStart(k.action, k.cycle, k.bs_pa_frms), k.dsc) << int(k.action) << "/" << k.cycle;
    EXPECT_EQ(l1s11_ReportPeriod(k.action, k.cycle, k.bs_pa_frms), k.report_period) << int(k.action) << "/" << k.cycle;
    if (k.action > 1 && k.action != 4) continue;
    t_pack_mode_idle_51_req r = k.action == 0 ? Split(k.cycle) : Group(k.bs_pa_frms, 1, 0, 1);
    r.paging_action = k.action;
    l1s11_22GeneralIdleInit(&r);
    EXPECT_EQ(s_l1s_Lo.idle.Periode[L1S_SLOT_PAGING], k.paging_period) << int(k.action) << "/" << k.cycle;
    EXPECT_EQ(s_l1s_Gl.dsc, k.dsc);
    EXPECT_EQ(s_l1s_Gl.dsc_act, k.dsc);
  }
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(PackIdle51, APagingGroupBlockIsCountedFromNow) {
  At(51 * 7 + 10);  // multiframe 7: 3 modulo 4
  t_pack_mode_idle_51_req r = Group(4, 1, 2, 1);  // block 3 (frame 22) of every multiframe 1 modulo 4
  r.global_power_control_param = {1, 2, 3, 4, 5, 255};
  l1s11_22GeneralIdleInit(&r);
  const u32 at = 51 * 7 + 10 + Sleep(L1S_SLOT_PAGING);
  EXPECT_EQ((at / 51) % 4, 1u);
  EXPECT_EQ(at % 51, 22u);
  EXPECT_EQ(Sleep(L1S_SLOT_PAGING), 114);
  EXPECT_EQ(s_l1s_Gl.global_power_control_param.n_avg_i, 2);
  EXPECT_EQ(s_l1s_Gl.global_power_control_param.pb, 0);
  EXPECT_EQ(s_l1s_Lo.idle.Action, 254);
  for (u8 k = L1S_SLOT_CBCH; k <= L1S_SLOT_SINGLE; ++k) EXPECT_EQ(Sleep(k), 0x7FFF);
  EXPECT_EQ(GdCount(), 0u);
  // A paging multiframe outside the period is refused, nothing divides by zero.
  for (t_pack_mode_idle_51_req bad : {Group(4, 4, 0, 0), Group(0, 0, 0, 0), Group(4, 0, 8, 2)}) {
    din3_GdClearReports();
    l1s11_22GeneralIdleInit(&bad);
    EXPECT_TRUE(HasGd(1, 0x130B1600));
    EXPECT_EQ(Sleep(L1S_SLOT_PAGING), 0x7FFF);
  }
}

// The test network's group (5 multiframes, multiframe 0, block 2 at frame
// 16): own blocks are the frames 16 modulo 255, also past 42432 and 65535.
TEST_F(PackIdle51, TheOwnBlockFollowsTheAbsoluteFrame) {
  struct Case {
    u32 now, block;
  };
  for (Case k : {Case{49231 - 130, 49231}, Case{70141 - 254, 70141}, Case{70141 - 1, 70141}, Case{70141, 70396},
                 Case{65530, 65551}, Case{84860, 84931}}) {
    At(k.now);
    t_pack_mode_idle_51_req r = Group(5, 0, 1, 1);
    r.paging_param.comb = 1;
    l1s11_22GeneralIdleInit(&r);
    EXPECT_EQ(k.now + Sleep(L1S_SLOT_PAGING), k.block) << k.now;
  }
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(PackIdle51, TheNextSplitPagingBlockOfTheBitmap) {
  struct Case {
    u32 fn;
    std::vector<std::pair<u8, u16>> b;  // multiframe, entry
    s16 sleep;
    u8 paging_action;
  };
  const Case cases[] = {
      {51 * 3 + 20, {{3, 1u << 5}}, 6, 0},                // block 4 (frame 26), 6 frames on
      {51 * 3 + 20, {{3, 1u << 4}}, 2, 0},                // block 3 starts two frames on
      {51 * 3 + 21, {{3, 1u << 4}, {4, 1u << 1}}, 36, 0},  // one frame on: block 0 of the next
      {51 * 3 + 47, {{3, 1u << 9}, {4, 1u << 1}}, 10, 0},  // from 45 on: the next multiframe
      {51 * 3 + 5, {{3, 0x8000 | 1u << 2}}, 7, 2},        // bit 15: the second expect pair
      {51 * 63 + 50, {{0, 1u << 9}}, 1 + 46, 0},          // the cycle wraps
      {51 * 3 + 10, {{9, 1u << 1}}, 41 + 5 * 51 + 6, 0},
  };
  for (const Case& k : cases) {
    At(k.fn);
    t_pack_mode_idle_51_req r = Split(64);
    r.split_paging_param.b[0] = 0;
    for (auto [m, v] : k.b) r.split_paging_param.b[m] = v;
    l1s11_22GeneralIdleInit(&r);
    EXPECT_EQ(Sleep(L1S_SLOT_PAGING), k.sleep) << k.fn;
    EXPECT_EQ(s_l1s_Lo.idle.PagingAction, k.paging_action) << k.fn;
  }
  EXPECT_EQ(GdCount(), 0u);
  // No block in 64 multiframes.
  t_pack_mode_idle_51_req none = Split(64);
  none.split_paging_param.b[0] = 0;
  l1s11_22GeneralIdleInit(&none);
  EXPECT_TRUE(HasGd(1, 0x130B1700));
  EXPECT_EQ(Sleep(L1S_SLOT_PAGING), 0x7FFF);
}

TEST_F(PackIdle51, SystemInformationSlots) {
  struct Case {
    u32 fn;
    u16 sys;
    u8 start;
    s16 sleep;  // 0x7FFF: nothing read
    u8 si13;
  };
  const Case cases[] = {
      {0, 0x000, 1, 0x7FFF, 0},          // nothing asked
      {0, 0x001, 1, 2, 0},               // TC 0
      {0, 0x001, 0, 2 + 6120, 0},        // the first reading 6120 frames later
      {0, 0x400, 1, 6, 0},               // extended slot after TC 0
      {0, 0x200, 1, 4 * 51 + 2, 1},      // SI13 on TC 4
      {0, 0x040, 1, 7 * 51 + 6, 0},      // extended slot after TC 7
      {5 * 51 + 10, 0x001, 1, 145, 0},   // from TC 5 round to TC 0
      {3 * 51 + 1, 0x020, 1, 1, 0},      // TC 3 at its frame 2
      {3 * 51 + 1, 0x010, 1, 154, 0},    // TC 2 and TC 6: TC 6
  };
  for (const Case& k : cases) {
    At(k.fn);
    s_l1s_Lo.idle.OldSleepCounter = s_l1s_Gl.SleepCounter = 0;
    const t_si_to_decode si = {k.sys, k.start};
    l1s11_2IdleSetBcch(&si);
    EXPECT_EQ(Sleep(L1S_SLOT_BCCH), k.sleep) << std::hex << k.sys << std::dec << " at " << k.fn;
    EXPECT_EQ(s_l1s_PackIdle51.si13_is_requested, k.si13);
    if (k.sleep != 0x7FFF && k.start) {
      const u32 at = k.fn + k.sleep;
      const u32 tc = (at / 51) % 8;
      EXPECT_TRUE(at % 51 == 2 || at % 51 == 6) << at;
      EXPECT_FALSE(s_l1s_Lo.idle.CurSysInfoMap & s_l1s_Lo.idle.SysInfo);
      (void)tc;
    }
  }
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(PackIdle51, NcReportsEveryReportingPeriodInOwnBlocks) {
  struct Case {
    u8 action;
    u16 cycle;
    u8 bs_pa_frms, period_i;
    u16 count;
  };
  for (Case k : {Case{0, 64, 0, 0, 2}, Case{0, 64, 0, 3, 16}, Case{1, 0, 5, 1, 1}, Case{1, 0, 2, 2, 4},
                 Case{0, 0, 0, 7, 32}}) {
    s_l1s_Lo.idle.paging_action = k.action;
    s_l1s_Gl.split_pg_cycle = k.cycle;
    s_l1s_Gl.paging_param.bs_pa_frms = k.bs_pa_frms;
    s_l1s_PackIdle51.nc_reporting_period_i = k.period_i;
    l1s11_24StartNc12Idle51Meas(1);
    EXPECT_EQ(s_l1s_PackIdle51.nc_reporting_cnt, k.count) << int(k.period_i);
    EXPECT_EQ(s_l1s_PackIdle51.nc_reporting_period_cnt, k.count);
  }
  Reports();
  s_l1s_PackIdle51.nc_reporting_cnt = s_l1s_PackIdle51.nc_reporting_period_cnt = 3;
  for (int n = 0; n < 7; ++n) l1s11_CountNcPaging();
  EXPECT_EQ(Reports(), (std::vector<t_OperationType>{MP_pack_nc12_meas_ind, MP_pack_nc12_meas_ind}));
  s_l1s_PackIdle51.nc_reporting_cnt = 0xFFFF;  // off
  l1s11_CountNcPaging();
  EXPECT_TRUE(Reports().empty());
  s_l1s_PackIdle51.nc_reporting_period_i = 8;
  l1s11_24StartNc12Idle51Meas(1);
  EXPECT_TRUE(HasGd(1, 0x130B1800));
}

TEST_F(PackIdle51, TheScheduleTakesTheNearestActivity) {
  t_IDLE_local& i = s_l1s_Lo.idle;
  for (s16& s : i.Sleep) s = 0x7FFF;
  i.Sleep[L1S_SLOT_PAGING] = 40;
  i.Sleep[L1S_SLOT_BCCH] = 50;
  i.Sleep[L1S_SLOT_REPORT] = 30;
  i.Sleep[L1S_SLOT_NEIGH] = 30;
  i.NeighAction = 45;
  i.PagingAction = 2;
  i.OldSleepCounter = s_l1s_Gl.SleepCounter = 10;  // no frame elapsed
  l1s11_0IdleBuildMinSleepTime();
  EXPECT_EQ(i.Action, 45);  // the neighbour wins a tie with the report
  EXPECT_EQ(s_l1s_Gl.SleepCounter, 30);
  i.Sleep[L1S_SLOT_NEIGH] = 0x7FFF;
  i.Sleep[L1S_SLOT_BCCH] = 30;
  l1s11_0IdleBuildMinSleepTime();
  EXPECT_EQ(i.Action, 27);  // so does the BCCH
  i.Sleep[L1S_SLOT_BCCH] = 50;
  s_l1s_Gl.SleepCounter = 10;  // 20 frames elapsed
  l1s11_0IdleBuildMinSleepTime();
  EXPECT_EQ(i.Action, 40);
  EXPECT_EQ(i.Sleep[L1S_SLOT_PAGING], 20);
  EXPECT_EQ(i.Sleep[L1S_SLOT_REPORT], 10);
  EXPECT_EQ(i.Sleep[L1S_SLOT_BCCH], 30);
  i.Sleep[L1S_SLOT_REPORT] = 0x7FFF;
  l1s11_0IdleBuildMinSleepTime();
  EXPECT_EQ(i.Action, 18);
  EXPECT_EQ(i.PagingExpectCode, 95);
  // Extended paging keeps the neighbour request back.
  i.PagingAction = 4;
  i.Sleep[L1S_SLOT_NEIGH] = 1;
  l1s11_0IdleBuildMinSleepTime();
  EXPECT_EQ(i.Action, 9);
  EXPECT_EQ(i.PagingExpectCode, 97);
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(PackIdle51, APagingBlockMissedByACampaignIsReportedAndTheNextScheduled) {
  t_IDLE_local& i = s_l1s_Lo.idle;
  for (s16& s : i.Sleep) s = 0x7FFF;
  i.paging_action = 1;
  i.PagingAction = 0;
  i.Periode[L1S_SLOT_PAGING] = 255;
  i.Sleep[L1S_SLOT_PAGING] = 20;
  i.Sleep[L1S_SLOT_NEIGH] = 25;
  i.Action = 57;  // a power campaign ran
  i.OldSleepCounter = 30;
  s_l1s_Gl.SleepCounter = 0;  // 30 frames: the paging block and the neighbour request passed
  s_l1s_PackIdle51.nc_reporting_cnt = s_l1s_PackIdle51.nc_reporting_period_cnt = 1;
  l1s11_0IdleBuildMinSleepTime();
  EXPECT_TRUE(HasGd(2, 0x130B0009));
  EXPECT_FALSE(HasGd(1, 0x130B0009));
  EXPECT_EQ(i.Sleep[L1S_SLOT_PAGING], 245);
  EXPECT_EQ(i.Action, 0);
  EXPECT_EQ(s_l1s_Gl.SleepCounter, 245);
  const std::vector<t_OperationType> r = Reports();
  EXPECT_EQ(r, (std::vector<t_OperationType>{MP_pack_nc12_meas_ind, MP_error_ind}));
  // In a state that cannot have held the frames it is a blocking report.
  i.Action = 27;
  i.OldSleepCounter = 245;
  s_l1s_Gl.SleepCounter = 0;
  l1s11_0IdleBuildMinSleepTime();
  EXPECT_TRUE(HasGd(1, 0x130B0004));
}

// A report period that ran out while another activity (packet access on
// CCCH) held the frames is reported without stopping the handset, and the
// countdown is taken up at its next period.
TEST_F(PackIdle51, AReportPeriodMissedWhileTheFramesWereHeldIsTakenUpAtTheNext) {
  t_IDLE_local& i = s_l1s_Lo.idle;
  for (s16& s : i.Sleep) s = 0x7FFF;
  i.Periode[L1S_SLOT_REPORT] = 102;
  i.Sleep[L1S_SLOT_REPORT] = 20;
  i.Action = 27;  // not an activity that ends with the report
  i.OldSleepCounter = 250;
  s_l1s_Gl.SleepCounter = 0;  // 250 frames elapsed: two periods and more
  l1s11_0IdleBuildMinSleepTime();
  EXPECT_TRUE(HasGd(2, 0x130B0006));
  EXPECT_FALSE(HasGd(1, 0x130B0006));
  EXPECT_EQ(i.Sleep[L1S_SLOT_REPORT], 20 - 250 + 3 * 102);
}

TEST_F(PackIdle51, OnlyEnteringFromAnotherModeAsksForACalibration) {
  for (u8 previous : {u8{L1S_MODE_PACK_IDLE_51}, u8{L1S_MODE_PACK_CCCH_REORG}, u8{L1S_MODE_IDLE}, u8{L1S_MODE_TRANSFER}}) {
    v_dpw_SleepBitField = 0;
    l1s11_EnterFrom(previous);
    EXPECT_EQ((v_dpw_SleepBitField & DPW_CALIBRATION_MUST_BE_DONE) != 0,
              previous != L1S_MODE_PACK_IDLE_51 && previous != L1S_MODE_PACK_CCCH_REORG)
        << int(previous);
  }
}

}  // namespace

namespace {

class PackIdle51Init : public PackIdle51 {
 protected:
  // The request at the head of the mode FIFO, for serving frame vp_Fn.
  static t_pack_mode_idle_51_req& Request(u32 vp_Fn, u8 paging_action) {
    At(1000);
    t_req* r = s_l1s_Fifo[L1S_Q_MODE].buf;
    *r = {};
    t_pack_mode_idle_51_req& m = r->pack_mode_idle_51_req;
    m.exec_time = {1000, 0};
    m.gsm_time = {static_cast<u16>(vp_Fn % L1_FN_MOD), static_cast<u16>(vp_Fn / L1_FN_MOD)};
    m.agc_arfcn = {62, -150};
    m.paging_action = paging_action;
    m.tsc = 5;
    m.paging_param = {5, 0, 0, 1, 1, 1};
    m.split_paging_param.split_pg_cycle = 64;
    for (u16& w : m.split_paging_param.b) w = 0x0002;  // block 0 of every multiframe
    m.global_power_control_param.n_avg_i = 4;
    m.si_to_decode = {0x201, 1};  // SI13 and TC 0
    m.nc_meas_param = {1, 0, 3};
    return m;
  }
};

TEST_F(PackIdle51Init, EnteringFromGsmIdle) {
  s_l1s_Gl.mode = L1S_MODE_IDLE;
  v_dpw_SleepBitField = 0;
  Request(51 * 10 + 20, 0);
  l1s11_3IdleInit();
  t_IDLE_local& i = s_l1s_Lo.idle;
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_PACK_IDLE_51);
  EXPECT_EQ(s_l1s_Gl.fn, 51 * 10 + 20);
  EXPECT_TRUE(v_dpw_SleepBitField & DPW_CALIBRATION_MUST_BE_DONE);
  EXPECT_EQ(s_l1s_Gl.c0_arfcn, 62);
  EXPECT_EQ(s_l1s_Gl.c0_agc, -150);
  EXPECT_EQ(s_l1s_Gl.dsc, 90);
  EXPECT_EQ(i.Periode[L1S_SLOT_REPORT], 204);
  EXPECT_EQ(i.Periode[L1S_SLOT_PAGING], 51);
  EXPECT_EQ(s_l1s_PackIdle51.nc_reporting_cnt, 2);  // 102 frames of 51
  EXPECT_EQ(s_l1s_Gl.nc_reporting_period_t, 8);    // for a transfer: 8 steps of 104 frames
  EXPECT_EQ(s_l1s_PackIdle51.si13_is_requested, 1);
  // The paging block (block 0 of the next multiframe, 37 frames on) comes first.
  EXPECT_EQ(i.Action, 0);
  EXPECT_EQ(s_l1s_Gl.SleepCounter, 37);
  EXPECT_EQ(i.PagingExpectCode, 93);
  EXPECT_EQ(i.Sleep[L1S_SLOT_REPORT], 204 - 20 + 2);
  EXPECT_EQ(i.Sleep[L1S_SLOT_BCCH], 84);  // SI13: TC 4, two multiframes on at frame 2
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(PackIdle51Init, AReconfigurationKeepsTheReportCountdown) {
  s_l1s_Gl.mode = L1S_MODE_PACK_IDLE_51;
  s_l1s_Gl.c0_arfcn = 62;
  s_l1s_Lo.idle.Sleep[L1S_SLOT_REPORT] = 77;
  v_dpw_SleepBitField = 0;
  Request(51 * 10 + 20, 1);
  l1s11_3IdleInit();
  EXPECT_FALSE(v_dpw_SleepBitField & DPW_CALIBRATION_MUST_BE_DONE);
  EXPECT_EQ(s_l1s_Lo.idle.Sleep[L1S_SLOT_REPORT], 77);
  EXPECT_EQ(s_l1s_Lo.idle.Periode[L1S_SLOT_REPORT], 408);  // paging group of 5 multiframes
  EXPECT_EQ(s_l1s_Gl.dsc, 18);
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(PackIdle51Init, ReadingEveryCcchBlockPreparesPacketAccessOnCcch) {
  for (u8 action : {u8{2}, u8{3}}) {
    s_l1s_Gl.mode = L1S_MODE_IDLE;
    // Left by an earlier mode in the CCCH modes' uplink single block slot:
    // no block may go out from it.
    s_l1s_Lo.idle.Sleep[L1S_NB_SLEEP - 1] = -28;
    Request(51 * 10 + 20, action);
    l1s11_3IdleInit();
    EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_PACK_CCCH_REORG);
    EXPECT_EQ(s_l1s_Lo.idle.Sleep[L1S_NB_SLEEP - 1], L1S_NOTHING_PLANNED);
    s_l1s_SingleTx.BurstNumber = 0;
    for (int f = 0; f < 4; ++f) l1s14_4PackFullCcchSeq();
    EXPECT_EQ(s_l1s_SingleTx.BurstNumber, 0);  // no burst of a block
    EXPECT_EQ(s_l1s_Lo.idle.SysInfoMap, 0x7CA0);
    EXPECT_EQ(s_l1s_Lo.idle.Burst, 0);  // combined CCCH past frame 20
    EXPECT_EQ(s_l1s_Gl.dsc, action == 2 ? 360 : 18);
  }
}

}  // namespace

namespace {

TEST_F(PackIdle51, PageModesOfDecodedPagingBlocks) {
  struct Case {
    u8 paging_action, mode_before, action_before, page_mode;
    u8 mode_after, action_after;
    s16 sleep_after;  // Sleep[1] from 200, dist_ext_to_normpag 51
    bool indication;
  };
  const Case cases[] = {
      {1, 0, 0, 0, 0, 0, 200, false}, {1, 2, 0, 0, 0, 0, 200, true},   // normal
      {1, 0, 0, 1, 1, 4, 149, false}, {1, 2, 0, 1, 1, 0, 200, true},   // extended
      {2, 0, 0, 1, 0, 0, 200, false},                                  // all blocks read anyway
      {1, 0, 0, 2, 2, 0, 200, true},  {1, 2, 0, 2, 2, 0, 200, false},  // reorganisation
      {1, 1, 0, 3, 1, 4, 149, false}, {1, 0, 0, 3, 0, 0, 200, false},  // same as before
  };
  for (const Case& k : cases) {
    t_IDLE_local& i = s_l1s_Lo.idle;
    i.paging_action = k.paging_action;
    i.PagingMode = k.mode_before;
    i.PagingAction = k.action_before;
    i.Sleep[L1S_SLOT_PAGING] = 200;
    i.dist_ext_to_normpag = 51;
    s_l1s_Gl.SleepCounter = 0;
    a_Dsp_JobResult[s_l1s_Gl.QueueType % DSP_NB_QUEUES].rxnbdecode.Data[3] = static_cast<u8>(0x20 | k.page_mode);
    Reports();
    l1s11_20SetNewPageMode();
    EXPECT_EQ(i.PagingMode, k.mode_after) << int(k.mode_before) << "/" << int(k.page_mode);
    EXPECT_EQ(i.PagingAction, k.action_after) << int(k.mode_before) << "/" << int(k.page_mode);
    EXPECT_EQ(i.Sleep[L1S_SLOT_PAGING], k.sleep_after) << int(k.mode_before) << "/" << int(k.page_mode);
    const auto r = Reports();
    EXPECT_EQ(!r.empty() && r[0] == MP_paging_mode_ind, k.indication) << int(k.mode_before) << "/" << int(k.page_mode);
  }
  EXPECT_EQ(GdCount(), 0u);
}

}  // namespace
