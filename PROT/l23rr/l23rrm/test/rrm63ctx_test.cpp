// The measurement context: the change record and PH_MULTI_CTX_REQ, the
// update of each event, the PLMN-search start and a full cell list.
#include <cstring>

#include "rrmtest.h"

namespace {

using namespace rrmtest;

class Ctx : public RrTest {
 protected:
  void SetUp() override {
    RrTest::SetUp();
    rrm60_22Init();
    ClearCells();
    std::memset(&a_rrm_PowerLevelList, 0, sizeof a_rrm_PowerLevelList);
    v_rrm_searched_cells_900 = v_rrm_searched_cells_1800 = 0;
    v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS;
    v_rrm_CampedStatus = RRM_CAMPED_NORMAL;
    v_rrm_MaxNearCellsCurrentPlmn = RRM_CTX_NEAR_MAX;
    for (T_radio_freq_no& a : s_rrm_IdleBaCells.rf_nei_cell_channels) a = RRM_ARFCN_NONE;
  }
  static T_cell_info* Row(T_radio_freq_no a, u8 level, u8 kind) {
    T_cell_info* c = AddCell(a, level);
    rrm_SetCtxStatus(c, kind);
    rrm_SetSyncStatus(c, RRM_SYNC_OK);
    return c;
  }
  // The entries of the requests sent: (ARFCN, code).
  std::vector<std::pair<u16, u8>> Entries() {
    Run();
    std::vector<std::pair<u16, u8>> out;
    for (const auto& m : Of(PH_MULTI_CTX_REQ)) {
      const size_t vl_First = offsetof(Ph_MultiCtxReq_t, CtxInfo);
      EXPECT_EQ(m.body.size(), vl_First + 4u * m.body[0]);
      EXPECT_EQ(m.to, PROCESS_L1A);
      for (u8 i = 0; i < m.body[0]; ++i) {
        out.emplace_back(Ph16At(&m.body[vl_First + 4 * i]), m.body[vl_First + 2 + 4 * i]);
      }
    }
    return out;
  }
  static void Level(T_radio_freq_no a, u8 level) {
    rrm51_34PutRxlevInLevelList(a, level, RRM_LEVEL_FROM_CAMPAIGN);
  }
};

using E = std::vector<std::pair<u16, u8>>;

TEST_F(Ctx, RecordGoesOutInItsOrder) {
  T_cell_info* gone1 = Row(10, 30, RRM_CTX_FAR);
  T_cell_info* gone2 = Row(11, 30, RRM_CTX_NEAR);
  T_cell_info* down = Row(12, 30, RRM_CTX_NEAR);
  T_cell_info* n1 = Row(13, 20, RRM_CTX_NONE);
  T_cell_info* n2 = Row(14, 40, RRM_CTX_FAR);
  T_cell_info* n3 = Row(15, 20, RRM_CTX_NONE);
  T_cell_info* f1 = Row(16, 50, RRM_CTX_NONE);
  T_cell_info* f2 = Row(17, 5, RRM_CTX_NONE);
  t_rrm_Context r{};
  rrm63_35CreateFarCell(&r, f1, 1);
  rrm63_34CreateNearCell(1, &r, n1, 1);
  rrm63_36RemoveFromContext(&r, gone1, 4);
  rrm63_35CreateFarCell(&r, down, 1);
  rrm63_34CreateNearCell(1, &r, n2, 1);
  rrm63_34CreateNearCell(1, &r, n3, 1);
  rrm63_36RemoveFromContext(&r, gone2, 4);
  rrm63_35CreateFarCell(&r, f2, 0);
  rrm63_30CreMultiCtxReq(&r);
  // Removals, near-to-far, near strongest first (equal ones in order), new far.
  EXPECT_EQ(Entries(), (E{{10, 5}, {11, 5}, {12, 4}, {14, 3}, {13, 1}, {15, 1}, {16, 2}, {17, 2}}));
  EXPECT_EQ(Of(PH_MULTI_CTX_REQ)[0].body[1], 0);  // NewCtx
  EXPECT_EQ(v_rrm_NbNearCellCreationNew, 3u);
  EXPECT_EQ(rrm_CtxStatus(f2), RRM_CTX_FAR);
  EXPECT_EQ(rrm_CtxStatus(gone1), RRM_CTX_NONE);
  // Kinds that do not fit add nothing and are reported.
  t_rrm_Context s{};
  EXPECT_FALSE(rrm63_35CreateFarCell(&s, f2, 1));
  EXPECT_TRUE(HasGd(0x0C3F2300));
  EXPECT_TRUE(rrm63_34CreateNearCell(1, &s, down, 1));  // far to near
  EXPECT_FALSE(HasGd(0x0C3F2200));
  rrm_SetCtxStatus(down, RRM_CTX_NEAR);
  EXPECT_FALSE(rrm63_34CreateNearCell(1, &s, down, 1));
  EXPECT_TRUE(HasGd(0x0C3F2201));
  rrm63_36RemoveFromContext(&s, &a_rrm_CellList[20], 4);
  EXPECT_TRUE(HasGd(0x0C3F2400));
}

TEST_F(Ctx, UpdateThatChangesNothingSendsNothing) {
  p_rrm_CampedCellPtr = Row(20, 40, RRM_CTX_SERVING);
  for (u16 a = 21; a <= 26; ++a) Row(a, 30, RRM_CTX_NEAR);
  EXPECT_EQ(rrm63_02CreMultiCtxReq(6), 0);
  EXPECT_TRUE(Entries().empty());
  // A far cell 6 above the weakest near cell swaps with it.
  T_cell_info* f = Row(27, 36, RRM_CTX_FAR);
  f->timer_counters = 0;
  rrm63_02CreMultiCtxReq(6);
  EXPECT_EQ(Entries(), (E{{21, 4}, {27, 3}}));
  EXPECT_EQ(rrm_CtxStatus(f), RRM_CTX_NEAR);
  EXPECT_EQ(rrm_SyncStatus(rrm_FindCell(21)), RRM_SYNC_LOST);
}

TEST_F(Ctx, WeakNearCellLeavesAndTheStrongestFarCellComesIn) {
  p_rrm_CampedCellPtr = Row(20, 40, RRM_CTX_SERVING);
  Row(21, 1, RRM_CTX_NEAR);
  Row(22, 30, RRM_CTX_NEAR);
  Row(23, 10, RRM_CTX_FAR);
  Row(24, 12, RRM_CTX_FAR);
  rrm63_02CreMultiCtxReq(6);
  EXPECT_EQ(Entries(), (E{{21, 4}, {24, 3}, {23, 3}}));
}

TEST_F(Ctx, SelectionToIdleBuildsTheIdleContext) {
  p_rrm_CampedCellPtr = Row(20, 40, RRM_CTX_NONE);
  const T_radio_freq_no ba[] = {30, 31, 32, 33, 34, 35, 36, 37, RRM_ARFCN_NONE};
  std::memcpy(s_rrm_IdleBaCells.rf_nei_cell_channels, ba, sizeof ba);
  Row(99, 50, RRM_CTX_NONE);  // not in the BA list: leaves the cell list
  for (u16 a = 30; a <= 37; ++a) Level(a, static_cast<u8>(a - 20));
  Level(37, 1);
  // rrm57_10StoreSysinfo2 rebuilds the BA list from a stored SI2.
  u8* si2 = a_rrm_CampedSysinfo[RRM_SLOT_SI2];
  std::memset(si2, 0, RRM_SI_SIZE);
  si2[1] = 0x06;
  si2[2] = RRM_MT_SI2;
  for (u16 a : ba)
    if (a != RRM_ARFCN_NONE) si2[3 + 15 - (a - 1) / 8] |= static_cast<u8>(1 << ((a - 1) % 8));
  v_rrm_ConfigFreqBand = RRM_BAND_PGSM;
  rrm63_02CreMultiCtxReq(1);
  EXPECT_EQ(Entries(), (E{{36, 1}, {35, 1}, {34, 1}, {33, 1}, {32, 1}, {31, 1}, {20, 2}, {30, 2}, {37, 2}}));
  EXPECT_EQ(rrm_FindCell(99), nullptr);
  EXPECT_EQ(p_rrm_CampedCellPtr->bcch_arfcn, 20);
  EXPECT_EQ(rrm_CtxStatus(p_rrm_CampedCellPtr), RRM_CTX_NONE);
  EXPECT_EQ(rrm63_70NoOfNearCells(), 6);
  EXPECT_EQ(a_rrm_PowerLevelList.rxlev_GSM900[30], 0);  // cleared
}

TEST_F(Ctx, PlmnSearchStartWantsFewerNearCells) {
  p_rrm_CampedCellPtr = Row(20, 40, RRM_CTX_SERVING);
  Row(21, 30, RRM_CTX_NEAR);
  Row(22, 30, RRM_CTX_NEAR);
  // Nothing new in the power-level list: false, nothing sent.
  Level(20, 40);
  EXPECT_EQ(rrm63_02CreMultiCtxReq(14), 0);
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(v_rrm_MaxNearCellsCurrentPlmn, 6);
  // One new carrier: a PLMN-search near cell, five near cells wanted.
  Level(600, 20);
  EXPECT_EQ(rrm63_02CreMultiCtxReq(14), 1);
  EXPECT_EQ(Entries(), (E{{600, 10}}));
  EXPECT_EQ(v_rrm_MaxNearCellsCurrentPlmn, 5);
  EXPECT_TRUE(rrm63_41IsPlmnSearchCell(rrm_FindCell(600)));
  // Four new carriers (of six): two near cells wanted, excess near ones far.
  got.clear();
  for (u16 a : {601, 602, 603, 604, 605, 606}) Level(a, static_cast<u8>(a - 580));
  rrm_FindCell(21)->rx_level = 30;
  EXPECT_EQ(rrm63_02CreMultiCtxReq(14), 1);
  EXPECT_EQ(v_rrm_MaxNearCellsCurrentPlmn, 2);
  const E e = Entries();
  ASSERT_EQ(e.size(), 4u);
  for (const auto& [a, code] : e) EXPECT_EQ(code, 10);
  EXPECT_EQ(e[0].first, 606);
}

TEST_F(Ctx, EventTableAndFullList) {
  for (u8 code : {20, 21, 255}) {
    din3_GdClearReports();
    EXPECT_EQ(rrm63_02CreMultiCtxReq(code), 0);
    EXPECT_TRUE(HasGd(0x0C3F4200u | code)) << int(code);
  }
  EXPECT_EQ(v_rrm_ArfcnTrace.v_Ctx, 255);
  // A full list camped on any cell with no row to give up: no row, the
  // list and its end marker as they were.
  v_rrm_CampedStatus = RRM_CAMPED_ANY;
  for (u16 a = 1; a <= RRM_MAX_NEIGHBORS; ++a) Row(a, 10, RRM_CTX_NEAR);
  p_rrm_CampedCellPtr = &a_rrm_CellList[0];
  EXPECT_EQ(rrm63_67InitCellListPointer(500), nullptr);
  EXPECT_TRUE(HasGd(0x0C3F4301));
  EXPECT_EQ(a_rrm_CellList[RRM_MAX_NEIGHBORS].bcch_arfcn, RRM_ARFCN_NONE);
  EXPECT_EQ(rrm63_44GetCellListSize(), RRM_MAX_NEIGHBORS);
  // With a row outside the context whose PLMN is not decoded, that row.
  rrm_SetCtxStatus(&a_rrm_CellList[5], RRM_CTX_NONE);
  EXPECT_EQ(rrm63_67InitCellListPointer(500), &a_rrm_CellList[5]);
}

TEST_F(Ctx, LimitedServiceKeepsTwoNearCells) {
  v_rrm_CampedStatus = RRM_CAMPED_ANY;
  v_rrm_LastIdleCampedArfcn = 23;
  p_rrm_CampedCellPtr = Row(20, 40, RRM_CTX_NONE);
  for (u16 a = 21; a <= 24; ++a) Row(a, static_cast<u8>(50 - a), RRM_CTX_NEAR);
  // Reselection without a BCCH reading: near cells beyond the first two
  // leave; the last idle camped cell stays as a far cell.
  v_rrm_CellReselectReason = 4;
  v_rrm_IsBcchSent = 0;
  rrm63_02CreMultiCtxReq(4);
  EXPECT_EQ(Entries(), (E{{24, 5}, {23, 4}}));
  EXPECT_EQ(rrm63_70NoOfNearCells(), 2);
  EXPECT_TRUE(HasGd(0x0C3F080C));  // two near cells left
  // A better near cell for a cell without a row: nothing is exchanged.
  got.clear();
  Received(PH_BSIC_IND, Cat({Ph16(500), {0x07, 0x00}}));
  rrm63_02CreMultiCtxReq(10);
  EXPECT_TRUE(Entries().empty());
  EXPECT_TRUE(HasGd(0x0C3F0701));
  // For a near cell that is not among the two best: exchanged for the
  // strongest undecoded cell whose level rose.
  T_cell_info* rise = Row(30, 35, RRM_CTX_NONE);
  rise->flags |= RRM_CELL_FAR_STRONG;
  rrm_SetSyncStatus(rrm_FindCell(21), RRM_SYNC_LOST);
  rrm_SetSyncStatus(rrm_FindCell(22), RRM_SYNC_LOST);
  rrm_FindCell(22)->c1 = 50;
  Received(PH_BSIC_IND, Cat({Ph16(22), {0x07, 0x00}}));
  rrm63_02CreMultiCtxReq(10);
  EXPECT_EQ(Entries(), (E{{22, 5}, {30, 1}}));
  EXPECT_EQ(rrm_FindCell(22)->timer_counters, 1200);
}

}  // namespace
