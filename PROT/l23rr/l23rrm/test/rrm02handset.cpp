// RR camping over the real layer 1 and the DSP stand-in's virtual cells,
// in the whole handset: the test sends MM's requests to RR and records
// every message RR sends or receives.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "rrmcells.h"
#include "rrmhandset.h"

namespace {

using rrmhandset::Bytes;
using rrmhandset::kSecond;
using rrmhandset::Seen;
using RrHandset = rrmhandset::RrHandset;

// The default cell (DCS 871, BSIC 63, 001-01-1, cell 6969, combined CCCH,
// BS_AG_BLKS_RES 1, BS_PA_MFRMS 5) among noise on every other carrier.
TEST_F(RrHandset, OneSuitableCellAmongNoiseIsCampedOn) {
  Start();
  Activate();
  ASSERT_TRUE(RunUntilSeen(RR_ACT_CNF, 30 * kSecond));

  const auto power = Of(PH_POWER_REQ);
  ASSERT_FALSE(power.empty());
  EXPECT_EQ(power[0].body.size(), sizeof(Ph_PowerReq_t));
  const auto ind = Of(PH_POWER_IND);
  ASSERT_FALSE(ind.empty());
  Ph_PowerInd_t pi;
  ASSERT_EQ(ind[0].body.size(), sizeof pi);
  std::memcpy(&pi, ind[0].body.data(), sizeof pi);
  u8 vl_Strong = 0;
  u16 vl_StrongArfcn = 0;
  for (const Measure_t& m : pi.Meas) {
    if (m.Arfcn == PH_ARFCN_NONE) break;
    if (m.RxLev > vl_Strong) vl_Strong = m.RxLev, vl_StrongArfcn = m.Arfcn;
  }
  EXPECT_EQ(vl_StrongArfcn, 871);
  EXPECT_EQ(vl_Strong, 50);  // -60 dBm

  const auto bcch = Of(PH_IS_BCCH_REQ);
  ASSERT_EQ(bcch.size(), 1u);
  EXPECT_EQ(Field16(bcch[0].body, offsetof(Ph_IsBcchReq_t, Arfcn)), 871);
  ASSERT_FALSE(Of(PH_BSIC_IND).empty());

  // The paging block of IMSI 001010000000001: multiframe 0, block 1.
  const auto idle = Of(PH_IDLE_REQ);
  ASSERT_EQ(idle.size(), 1u);
  Ph_IdleReq_t ir;
  ASSERT_EQ(idle[0].body.size(), sizeof ir);
  std::memcpy(&ir, idle[0].body.data(), sizeof ir);
  EXPECT_EQ(ir.Arfcn, 871);
  EXPECT_EQ(ir.NoMulti51Pch, 0);
  EXPECT_EQ(ir.IdxBlocPch, 1);
  EXPECT_EQ(ir.BsAgBlkRes, 1);
  EXPECT_EQ(ir.CchCnfGrp, 0x20);
  EXPECT_EQ(ir.BsPaMfrms, 3);
  EXPECT_FALSE(Of(PH_MULTI_CTX_REQ).empty());

  const auto cnf = Of(RR_ACT_CNF);
  ASSERT_EQ(cnf.size(), 1u);
  T_rr_act_cnf b;
  ASSERT_EQ(cnf[0].body.size(), sizeof b);
  std::memcpy(&b, cnf[0].body.data(), sizeof b);
  EXPECT_EQ(Bytes(b.rai.lai, b.rai.lai + 5), (Bytes{0x00, 0xF1, 0x10, 0x00, 0x01}));
  EXPECT_EQ(rtk_GetBe16(b.cell_identity), 0x1B39);
  EXPECT_EQ(b.att, 1);
  EXPECT_EQ(b.t3212, 5);
  // The neighbour cell description of the cell's SI2 (TC 1).
  const t_air_Cell c = hostair_DefaultCell();
  ASSERT_GE(c.a_Bcch[1].size(), 3u + 16u);
  EXPECT_EQ(Bytes(b.neighbor_cell, b.neighbor_cell + 16), Bytes(c.a_Bcch[1].begin() + 3, c.a_Bcch[1].begin() + 19));

  // Idle reports come from layer 1 and no blocking report is made.
  hs().RunFor(15 * kSecond);
  EXPECT_GE(Of(PH_IDLE_MEASURE_IND).size(), 2u);
  EXPECT_EQ(State(), s_rrm_Idl);
  EXPECT_TRUE(NoBlockingGd());
}

TEST_F(RrHandset, PlmnListAndDeactivation) {
  Start();
  Activate();
  ASSERT_TRUE(RunUntilSeen(RR_ACT_CNF, 30 * kSecond));
  FromMm(RR_GET_PLMN_REQ, {});
  ASSERT_TRUE(RunUntilSeen(RR_GET_PLMN_CNF, 60 * kSecond));
  const auto cnf = Of(RR_GET_PLMN_CNF);
  T_rr_get_plmn_cnf b;
  ASSERT_EQ(cnf[0].body.size(), sizeof b);
  std::memcpy(&b, cnf[0].body.data(), sizeof b);
  EXPECT_EQ(Bytes(b.possible_plmn[0].mcc, b.possible_plmn[0].mcc + 3), (Bytes{0x00, 0xF1, 0x10}));
  EXPECT_EQ(rtk_GetBe16(b.possible_plmn[0].a_Lac), 1);
  hs().RunFor(2 * kSecond);
  EXPECT_EQ(State(), s_rrm_Idl);

  const size_t vl_Inits = Of(PH_INIT_REQ).size();
  FromMm(RR_DEACT_REQ, {});
  hs().RunFor(kSecond);
  EXPECT_EQ(State(), s_rrm_Null);
  EXPECT_EQ(Of(PH_INIT_REQ).size(), vl_Inits + 1);
  // Layer 1 is back in null mode: no more idle reports.
  const size_t vl_Reports = Of(PH_IDLE_MEASURE_IND).size();
  hs().RunFor(10 * kSecond);
  EXPECT_EQ(Of(PH_IDLE_MEASURE_IND).size(), vl_Reports);
  EXPECT_TRUE(NoBlockingGd());
}

}  // namespace

namespace {

// A cell of 001/01 LAC 1 sending the SI 1 to 4 of the scripted cells, its
// SI2 listing both carriers.
t_air_Cell Cell(u16 arfcn, u8 bsic, u16 cell_id, s16 dbm) {
  rrmcells::VCell v{arfcn, 0, bsic, 1, cell_id, {871, 875}};
  t_air_Cell c = hostair_DefaultCell();
  c.v_Carrier = arfcn;
  c.v_Bsic = bsic;
  c.v_LevelDbm = dbm;
  for (auto& b : c.a_Bcch) b.clear();
  c.a_Bcch[0] = rrmcells::Si1(v);
  c.a_Bcch[1] = rrmcells::Si2(v);
  c.a_Bcch[2] = c.a_Bcch[6] = rrmcells::Si3(v);
  c.a_Bcch[3] = c.a_Bcch[7] = rrmcells::Si4(v);
  return c;
}

u16 CellIdentity(const Bytes& act_ind) {
  T_rr_act_ind b;
  if (act_ind.size() != sizeof b) return 0;
  std::memcpy(&b, act_ind.data(), sizeof b);
  return rtk_GetBe16(b.cell_identity);
}

TEST_F(RrHandset, ABetterNeighbourIsTakenAfterItsSecondReport) {
  Start({Cell(871, 63, 0x1B39, -60), Cell(875, 21, 0x0875, -95)});
  Activate();
  ASSERT_TRUE(RunUntilSeen(RR_ACT_CNF, 30 * kSecond));
  hs().RunFor(10 * kSecond);
  ASSERT_TRUE(Of(RR_ACT_IND).empty());
  const size_t vl_Before = Of(PH_IDLE_MEASURE_IND).size();
  hs().Inject([] { hostair_Cell(1)->v_LevelDbm = -40; });
  ASSERT_TRUE(RunUntilSeen(RR_ACT_IND, 60 * kSecond));
  // Not at the first report that shows the neighbour better.
  size_t vl_Reports = 0;
  for (const Seen& x : seen) {
    if (x.op == RR_ACT_IND) break;
    if (x.op == PH_IDLE_MEASURE_IND) ++vl_Reports;
  }
  EXPECT_GE(vl_Reports, vl_Before + 2);
  EXPECT_EQ(CellIdentity(Of(RR_ACT_IND).back().body), 0x0875);
  EXPECT_EQ(Field16(Of(PH_IDLE_REQ).back().body, offsetof(Ph_IdleReq_t, Arfcn)), 875);
  EXPECT_TRUE(NoBlockingGd());
}

TEST_F(RrHandset, TheServingCellSwitchedOffIsLeftForTheOther) {
  Start({Cell(871, 63, 0x1B39, -60), Cell(875, 21, 0x0875, -75)});
  Activate();
  ASSERT_TRUE(RunUntilSeen(RR_ACT_CNF, 30 * kSecond));
  hs().RunFor(10 * kSecond);
  hs().Inject([] { hostair_Cell(0)->v_On = false; });
  ASSERT_TRUE(RunUntilSeen(RR_ACT_IND, 60 * kSecond));
  EXPECT_EQ(CellIdentity(Of(RR_ACT_IND).back().body), 0x0875);
  EXPECT_EQ(Field16(Of(PH_IDLE_REQ).back().body, offsetof(Ph_IdleReq_t, Arfcn)), 875);
  EXPECT_TRUE(NoBlockingGd());
}

}  // namespace
