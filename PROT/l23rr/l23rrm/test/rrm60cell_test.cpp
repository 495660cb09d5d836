// The cell database: list operations, sorting, failures and delays,
// measurements, PLMN lists, serving-cell data, paging identities,
// forbidden location areas and initialisation.
#include <cstring>

#include "hfda.h"
#include "hkbd.h"
#include "lint.h"
#include "rrmtest.h"

namespace {

using namespace rrmtest;

// Exercises the cell database through its global list, a_rrm_CellList, whose used rows are packed
// from the front and closed by a row with ARFCN RRM_ARFCN_NONE. Tests fill rows with AddCell,
// place a layer 1 or MM message as the current one with Received, then call the handler, which
// takes its input from that message. Because removing and sorting move rows, the camped, target
// and searched cell pointers have to be moved along. Rows are therefore looked up again by ARFCN
// after such calls.
class CellDb : public RrTest {
 protected:
  void SetUp() override {
    RrTest::SetUp();
    rrm60_22Init();
    v_rrm_ConfigFreqBand = 0x01 | 0x02 | 0x08;  // E-GSM and DCS
  }
  static std::vector<u16> Arfcns() {
    std::vector<u16> v;
    // The end mark stops the walk; the bound on i keeps it inside the array should the mark be
    // missing.
    for (u8 i = 0; i < RRM_MAX_NEIGHBORS && a_rrm_CellList[i].bcch_arfcn != RRM_ARFCN_NONE; ++i)
      v.push_back(a_rrm_CellList[i].bcch_arfcn);
    return v;
  }
  static void Lai(T_cell_info* c, std::initializer_list<u8> lai) { std::copy(lai.begin(), lai.end(), c->lai); }
};

TEST_F(CellDb, ListOfThirtyEightRowsOfFortyFourBytes) {
  EXPECT_EQ(sizeof(T_cell_info), 44u);
  EXPECT_EQ(std::size(a_rrm_CellList), 38u);
  AddCell(10);
  AddCell(20);
  EXPECT_EQ(rrm60_30SearchCellInList(20), &a_rrm_CellList[1]);
  // An unknown ARFCN yields the first free row, not null. A caller tells the two apart by looking
  // at bcch_arfcn.
  T_cell_info* end = rrm60_30SearchCellInList(30);
  EXPECT_EQ(end, &a_rrm_CellList[2]);
  EXPECT_EQ(end->bcch_arfcn, RRM_ARFCN_NONE);
  EXPECT_EQ(v_rrm_MaxNeighCountExceeded, 0);
  // A full list answers its last row as the end and says so.
  for (u16 a = 100; a < 135; ++a) AddCell(a);
  // Two cells plus the 35 from 100 to 134 make 37. Row 37, the last of 38, stays reserved for the
  // end mark.
  EXPECT_EQ(Arfcns().size(), 37u);
  end = rrm60_30SearchCellInList(999);
  EXPECT_EQ(end, &a_rrm_CellList[37]);
  EXPECT_EQ(end->bcch_arfcn, RRM_ARFCN_NONE);
  EXPECT_EQ(v_rrm_MaxNeighCountExceeded, 1);
}

TEST_F(CellDb, InitialisedRow) {
  T_cell_info c;
  // A pattern other than zero shows up fields that the initialisation leaves untouched.
  std::memset(&c, 0x5A, sizeof c);
  rrm60_23InitCell(&c);
  EXPECT_EQ(c.bcch_arfcn, RRM_ARFCN_NONE);
  EXPECT_EQ(c.bsic, 255);
  // The very low value and the C1 flag keep a cell that has not been measured from looking
  // suitable.
  EXPECT_EQ(c.c1, -100);
  EXPECT_EQ(c.flags, RRM_CELL_C1_NOT_OK);
  EXPECT_EQ(c.rxlev_access_min, 2);
  EXPECT_EQ(c.sync_errs, 254);
  EXPECT_EQ(c.rx_level, 0);
  EXPECT_EQ(c.timer_counters, 0);
}

TEST_F(CellDb, BsicIndicationInsertsAtTheEnd) {
  AddCell(10);
  // The two top bits of the received BSIC octet are dropped: 0x47 is stored as 0x07.
  Received(PH_BSIC_IND, Cat({Ph16(20), {0x47, 0}}));
  rrm52_27StoreBsicData();
  EXPECT_EQ(Arfcns(), (std::vector<u16>{10, 20}));
  EXPECT_EQ(a_rrm_CellList[1].bsic, 0x07);
  EXPECT_EQ(a_rrm_CellList[1].counters, 0);
  EXPECT_EQ(a_rrm_CellList[2].bcch_arfcn, RRM_ARFCN_NONE);
  // A known cell keeps its row: BSIC, counters bits 7-4, threshold = level.
  a_rrm_CellList[0].counters = 0xFF;
  a_rrm_CellList[0].rx_level = 33;
  // The octet packs two values: the top two bits are the synchronisation status and the lower six
  // the threshold. Here 0xC0 has to survive while 33 fills the lower part.
  a_rrm_CellList[0].sync_errs = 0xC0;
  Received(PH_BSIC_IND, Cat({Ph16(10), {0x11, 0}}));
  rrm52_27StoreBsicData();
  EXPECT_EQ(a_rrm_CellList[0].bsic, 0x11);
  EXPECT_EQ(a_rrm_CellList[0].counters, 0xF0);
  EXPECT_EQ(a_rrm_CellList[0].sync_errs, 0xC0 | 33);
}

TEST_F(CellDb, FullListTakesNoRowFromABsicIndication) {
  // ARFCNs 100 to 136 take the 37 usable rows. Writing one more would overwrite the end mark that
  // closes the list.
  for (u16 a = 100; a < 137; ++a) AddCell(a);
  Received(PH_BSIC_IND, Cat({Ph16(500), {0x07, 0}}));
  rrm52_27StoreBsicData();
  EXPECT_EQ(Arfcns().size(), 37u);
  EXPECT_EQ(rrm60_30SearchCellInList(500)->bcch_arfcn, RRM_ARFCN_NONE);
}

TEST_F(CellDb, RemovingARowRestoresThePointers) {
  T_cell_info* a = AddCell(10);
  T_cell_info* b = AddCell(20);
  T_cell_info* c = AddCell(30);
  p_rrm_CampedCellPtr = b;
  p_rrm_TargetCellPtr = c;
  p_rrm_SearchedCellPtr = a;
  // Rows behind the removed one move up, so cell 30 goes from row 2 to row 1 and the target
  // pointer must follow. The camped pointer referred to the removed cell and becomes null, while
  // the searched pointer lies before the gap and stays.
  rrm60_10RemoveCell(b);
  EXPECT_EQ(Arfcns(), (std::vector<u16>{10, 30}));
  EXPECT_EQ(p_rrm_CampedCellPtr, nullptr);
  EXPECT_EQ(p_rrm_TargetCellPtr, &a_rrm_CellList[1]);
  EXPECT_EQ(p_rrm_TargetCellPtr->bcch_arfcn, 30);
  EXPECT_EQ(p_rrm_SearchedCellPtr, &a_rrm_CellList[0]);
  // The last row of a full list.
  for (u16 x = 100; x < 135; ++x) AddCell(x);
  // Cells 10 and 30 plus 35 more fill rows 0 to 36. Nothing lies behind row 36 to move up, so the
  // new end mark must be written there.
  rrm60_10RemoveCell(&a_rrm_CellList[36]);
  EXPECT_EQ(Arfcns().size(), 36u);
  EXPECT_EQ(a_rrm_CellList[36].bcch_arfcn, RRM_ARFCN_NONE);
}

TEST_F(CellDb, BlackListRemovesTheCellAndDelaysAnUnsynchronisedCarrier) {
  T_cell_info* a = AddCell(10);
  a->bsic = 0x05;  // synchronised
  AddCell(20);
  // This entry takes the row itself. The one without an argument finds the cell by the ARFCN in
  // the current indication.
  rrm60_12AddACellInBlackList(a);
  EXPECT_EQ(Arfcns(), (std::vector<u16>{20}));
  Received(PH_SYNC_ERROR_IND, Ph16(20));
  rrm60_12AddCellInBlackList();
  EXPECT_TRUE(Arfcns().empty());
}

TEST_F(CellDb, SortByLevelPutsSynchronisedCellsFirst) {
  AddCell(10, 20)->bsic = 0xC0;
  AddCell(20, 40)->bsic = 0xC0;
  AddCell(30, 20)->bsic = 0x01;
  AddCell(40, 5);
  p_rrm_CampedCellPtr = &a_rrm_CellList[2];
  // Level decides first: cell 20 leads with 40 although its BSIC bits say it is not synchronised.
  // Synchronisation only breaks the tie at level 20, where cell 30 goes before cell 10.
  rrm60_38SortCellListByLevel();
  EXPECT_EQ(Arfcns(), (std::vector<u16>{20, 30, 10, 40}));
  EXPECT_EQ(p_rrm_CampedCellPtr->bcch_arfcn, 30);
}

TEST_F(CellDb, SortByC2PutsTheCampedCellFirstAmongEqualValues) {
  AddCell(10, 30, 12);
  AddCell(20, 40, 15);
  AddCell(30, 10, 15);
  AddCell(40, 50, 12);
  AddCell(50, 20, 15);
  p_rrm_CampedCellPtr = &a_rrm_CellList[2];  // 30
  // The key is the field c1. Among the three cells at 15 the camped cell 30 leads despite its
  // level of 10, then level orders 20 before 50. At 12, cell 40 with level 50 precedes cell 10
  // with 30.
  rrm60_37SortCellListByC1();
  EXPECT_EQ(Arfcns(), (std::vector<u16>{30, 20, 50, 40, 10}));
  EXPECT_EQ(p_rrm_CampedCellPtr, &a_rrm_CellList[0]);
}

TEST_F(CellDb, FailureCountsReachTheirLimits) {
  struct Row {
    u8 kind;
    int reached_at;
  };
  T_cell_info* camped = AddCell(10, 5);
  AddCell(20);
  p_rrm_CampedCellPtr = p_rrm_SearchedCellPtr = camped;
  // The limit of kind 2 depends on whether this carrier is in the idle BA list, so it starts with
  // one that is not.
  v_rrm_LastReqArfcn = 77;  // not in the idle BA list
  const Row rows[] = {{0, 3}, {1, 3}, {2, 1}, {4, 2}, {5, 15}, {6, 2}, {12, 1}, {20, 3}, {7, 3},
                      {19, 3}, {13, 2}, {16, 3}, {17, 3}, {18, 9}, {8, 3}, {14, 2}};
  // Kinds read the carrier from different message layouts: one has the ARFCN behind 26 octets, the
  // other at the very start. Both places carry 10 so that a single message serves the table.
  for (const Row& r : rows) {
    // Message cell and CCCH cell: carrier 10, in both layouts.
    Received(PH_CCCH_IND, Cat({Bytes(26, 0), Ph16(10)}));
    const u16 vl_Arfcn = 10;
    std::memcpy(rrm_Body(p_rrm_InFsmMsgPtr), &vl_Arfcn, sizeof vl_Arfcn);
    // n starts at 1 so that it counts the call that reaches the limit. A limit of 3 means two
    // calls returning 0 and a third that does not. The bound of 20 ends the loop if a limit is not
    // reached.
    int n = 1;
    while (rrm60_27MaxValueReached(r.kind) == 0 && n < 20) ++n;
    EXPECT_EQ(n, r.reached_at) << int(r.kind);
  }
  // On the idle BA list a lost carrier gets three tries; near cells and a
  // good level shorten the camped cell's BCCH count.
  s_rrm_IdleBaCells.rf_nei_cell_channels[0] = 77;
  int n = 1;
  while (rrm60_27MaxValueReached(2) == 0 && n < 20) ++n;
  EXPECT_EQ(n, 3);
  camped->rx_level = 10;
  rrm_SetCtxStatus(&a_rrm_CellList[1], RRM_CTX_NEAR);
  n = 1;
  while (rrm60_27MaxValueReached(18) == 0 && n < 20) ++n;
  EXPECT_EQ(n, 4);
  // Kind 9 has no counter: the answer is 0 and a report is left.
  EXPECT_EQ(rrm60_27MaxValueReached(9), 0);
  EXPECT_TRUE(HasGd(0x0C3C1B00));
  p_rrm_SearchedCellPtr = nullptr;
  // The report expected next has the same code as the one before, so the old one must go first or
  // it would satisfy the check.
  din3_GdClearReports();
  EXPECT_EQ(rrm60_27MaxValueReached(0), 0);
  EXPECT_TRUE(HasGd(0x0C3C1B00));
}

TEST_F(CellDb, FailureBookkeeping) {
  T_cell_info* c = AddCell(10, 30);
  Lai(c, {0x32, 0xF4, 0x51, 0x00, 0x01});
  // 10 is the threshold, with status bits 0; together with level 30 it gives the average of 20
  // checked below.
  c->sync_errs = 10;
  c->c1 = 20;
  c->flags = 0;
  v_rrm_CampedStatus = RRM_CAMPED_NORMAL;
  Received(PH_BSIC_IND, Cat({Ph16(10), {0, 1}}));
  rrm60_40UpdateCellList(1);
  EXPECT_EQ(rrm_SyncStatus(c), RRM_SYNC_LOST);
  EXPECT_EQ(rrm_Threshold(c), (10 + 30 + 1) / 2);
  EXPECT_EQ(c->timer_counters, 15);  // 3 x 5 at delay level 0
  EXPECT_EQ(rrm_DelayLevel(c), 1);
  // Only the PLMN part of the LAI is wiped.
  EXPECT_TRUE(rr62_05NoPlmnDecoded(c->lai));
  EXPECT_EQ(c->lai[4], 0x01);  // the LAC stays
  EXPECT_EQ(c->c1, -100);
  EXPECT_TRUE(c->flags & RRM_CELL_C1_NOT_OK);
  // While the delay runs, nothing more; kind 3 always sets 30 seconds.
  rrm60_40UpdateCellList(0);
  EXPECT_EQ(rrm_SyncStatus(c), RRM_SYNC_LOST);
  rrm60_40UpdateCellList(3);
  EXPECT_EQ(c->timer_counters, 30);
  // With the delay over, the next failure counts again. It gives 35, the second step for normal
  // camping, so the 30 set by kind 3 did not move the delay level.
  c->timer_counters = 0;
  rrm60_40UpdateCellList(0);
  EXPECT_EQ(rrm_SyncStatus(c), RRM_SYNC_FAILED);
  EXPECT_EQ(c->timer_counters, 35);
}

// A call sets the delay for the current level and then raises the level up to the limit of the
// state, so the last delay repeats: 485 from level 5 when camped normally, 365 from level 4 in
// limited service, 20 from level 1 in dedicated mode. When not camped the level stays 0 and the
// delay 15.
TEST_F(CellDb, CellDelayGrowsWithItsLevel) {
  struct Row {
    u8 status;
    std::vector<u16> delays;
    std::vector<u8> levels;
  };
  const Row rows[] = {
      {RRM_CAMPED_NORMAL, {15, 35, 65, 125, 305, 485, 485}, {1, 2, 3, 4, 5, 5, 5}},
      {RRM_CAMPED_ANY, {15, 35, 65, 185, 365, 365}, {1, 2, 3, 4, 4, 4}},
      {RRM_DEDICATED_MODE, {10, 20, 20}, {1, 1, 1}},
      {RRM_NOT_CAMPED, {15, 15}, {0, 0}},
  };
  for (const Row& r : rows) {
    v_rrm_CampedStatus = r.status;
    T_cell_info c;
    // A fresh row starts at delay level 0, which the first entry of the table relies on.
    rrm60_23InitCell(&c);
    for (size_t i = 0; i < r.delays.size(); ++i) {
      rrm60_33SetCellDelay(&c);
      EXPECT_EQ(c.timer_counters, r.delays[i]) << int(r.status) << " " << i;
      EXPECT_EQ(rrm_DelayLevel(&c), r.levels[i]);
    }
  }
}

TEST_F(CellDb, DelaysResetForLimitedService) {
  T_cell_info* a = AddCell(10);
  T_cell_info* b = AddCell(20);
  a->timer_counters = b->timer_counters = 25;
  rrm_SetDelayLevel(a, 4);
  Lai(b, {0x32, 0xF4, 0x51, 0, 1});
  v_rrm_CampedStatus = RRM_CAMPED_NORMAL;
  // Normal service leaves the delays alone; the same call acts only after the switch to limited
  // service.
  rrm60_43ResetEmIdleDelays();
  EXPECT_EQ(a->timer_counters, 25);
  v_rrm_CampedStatus = RRM_CAMPED_ANY;
  rrm60_43ResetEmIdleDelays();
  EXPECT_EQ(a->timer_counters, 0);
  // The level is lowered from 4 to 2, not cleared, so a further failure does not start again from
  // the shortest delay.
  EXPECT_EQ(rrm_DelayLevel(a), 2);
  EXPECT_EQ(b->timer_counters, 25);  // its PLMN is known
  EXPECT_EQ(v_hdkb_u8Flags & 1, 1);
  rrm58_33UpdateCellDelay();
  EXPECT_EQ(b->timer_counters, 0);
}

TEST_F(CellDb, DedicatedMeasurementsSmoothLevelsAndMarkStrongFarCells) {
  T_cell_info* near = AddCell(10, 20);
  rrm_SetCtxStatus(near, RRM_CTX_NEAR);
  T_cell_info* far = AddCell(20, 10);
  rrm_SetCtxStatus(far, RRM_CTX_FAR);
  // A low threshold of 5, against which the reported 30 is high.
  far->sync_errs = 5;
  far->timer_counters = 12;
  v_rrm_ReduceDelayCounter = 1;  // this report is the tenth
  // 2 near entries announced (one of them beyond the list), 1 far entry,
  // and a far count beyond what the indication holds.
  Ph_DediMeasInd_t ind{};
  ind.NbMeasNear = 2;
  ind.NbMeasFar = 1;
  ind.MeasNear[0] = {10, 10, 0};
  ind.MeasNear[1] = {99, 40, 0};
  ind.MeasFar[0] = {20, 30, 0};
  Received(PH_DEDI_MEASURE_IND, Rec(ind));
  rrm60_41UpdateCellMeasures();
  // Sorting has moved the rows, so the pointers near and far no longer refer to their cells and
  // the lookup goes by ARFCN. (20 + 10) / 2 gives 15.
  EXPECT_EQ(rrm60_30SearchCellInList(10)->rx_level, 15);  // lower: averaged
  EXPECT_EQ(rrm60_30SearchCellInList(20)->rx_level, 30);  // higher: taken
  EXPECT_TRUE(rrm60_30SearchCellInList(20)->flags & RRM_CELL_FAR_STRONG);
  EXPECT_EQ(Arfcns(), (std::vector<u16>{20, 10}));       // sorted by level
  // On the tenth report the running delay drops from 12 to 5 and the report counter starts again
  // at 10.
  EXPECT_EQ(rrm60_30SearchCellInList(20)->timer_counters, 5);
  EXPECT_EQ(v_rrm_ReduceDelayCounter, 10);
  // Counts beyond the indication's length read nothing past it: a fourth
  // near entry lies behind this body of three, in the same pool block.
  const size_t vl_Short = offsetof(Ph_DediMeasInd_t, MeasNear) + 3 * sizeof(Measure_t);
  Bytes short_ind(vl_Short, 0);
  short_ind[offsetof(Ph_DediMeasInd_t, NbMeasNear)] = 6;
  short_ind[offsetof(Ph_DediMeasInd_t, NbMeasFar)] = 33;
  T_FsmMsg* m = Received(PH_DEDI_MEASURE_IND, short_ind);
  // If this entry were read, cell 10 would jump to level 60.
  const Measure_t vl_Beyond{10, 60, 0};
  std::memcpy(rrm_Body(m) + vl_Short, &vl_Beyond, sizeof vl_Beyond);
  const u8 before = rrm60_30SearchCellInList(10)->rx_level;
  rrm60_41UpdateCellMeasures();
  EXPECT_EQ(rrm60_30SearchCellInList(10)->rx_level, before);
}

TEST_F(CellDb, NearAndFarDefaultsAndSearches) {
  v_rrm_ConfigFreqBand = 0x01 | 0x02 | 0x08;
  T_cell_info* camped = AddCell(10, 40);
  T_cell_info* n1 = AddCell(20, 25);
  T_cell_info* n2 = AddCell(600, 15);
  T_cell_info* f1 = AddCell(30, 35);
  T_cell_info* f2 = AddCell(700, 45);
  p_rrm_CampedCellPtr = camped;
  v_rrm_CampedStatus = RRM_CAMPED_NORMAL;
  for (T_cell_info* c : {n1, n2}) {
    c->timer_counters = 20;
    c->sync_errs = 0;
    rrm60_44SetDefaultNearCellInfo(c);
    EXPECT_EQ(rrm_CtxStatus(c), RRM_CTX_NEAR);
    EXPECT_EQ(rrm_SyncStatus(c), RRM_SYNC_NEW);
    EXPECT_EQ(c->timer_counters, 0);
    // The current level becomes the threshold, so later changes are judged from here.
    EXPECT_EQ(rrm_Threshold(c), c->rx_level);
  }
  for (T_cell_info* c : {f1, f2}) {
    rrm60_45SetDefaultFarCellInfo(c);
    EXPECT_EQ(rrm_CtxStatus(c), RRM_CTX_FAR);
    EXPECT_EQ(c->pcco_valid_timer, 10);
  }
  T_cell_info* out = nullptr;
  // 1 limits the search to the camped cell's band, here GSM 900, while 2 takes both bands. The far
  // search below shows this, as 2 falls back from cell 700 to cell 30.
  EXPECT_EQ(rrm60_50FindLowestLevelNearCell(&out, 2), n2);
  EXPECT_EQ(rrm60_50FindLowestLevelNearCell(&out, 1), n1);  // the camped cell's band
  EXPECT_EQ(rrm60_50FindLowestLevelNearCell(&out, 0), n2);
  EXPECT_EQ(rrm60_09FindHighestLevelFarCell(&out, 2), f2);
  EXPECT_EQ(rrm60_09FindHighestLevelFarCell(&out, 1), f1);
  f2->timer_counters = 10;  // delayed: not eligible unless strong
  EXPECT_EQ(rrm60_09FindHighestLevelFarCell(&out, 2), f1);
  // The strong mark outweighs a delay that is still running.
  f2->flags |= RRM_CELL_FAR_STRONG;
  EXPECT_EQ(rrm60_09FindHighestLevelFarCell(&out, 2), f2);
  EXPECT_EQ(out, f2);
  // Limited service: a strong cell first, else the strongest free one.
  EXPECT_EQ(rrm60_08FindHighestLevelEmCell(&out), f2);
  f2->flags &= static_cast<u16>(~RRM_CELL_FAR_STRONG);
  // With the mark gone, cell 700 is ruled out by its delay of 10, and cell 30 at level 35 is
  // chosen. The camped cell is not returned although its level is 40.
  EXPECT_EQ(rrm60_08FindHighestLevelEmCell(&out), f1);
}

TEST_F(CellDb, FifteenForbiddenLocationAreasAtMost) {
  // New entries go in at the front, so the sixteenth pushes out the first and stands at index 0.
  for (u8 i = 1; i <= 16; ++i) {
    const u8 lai[5] = {0x32, 0xF4, 0x51, 0, i};
    rr62_02AddForbLaiList(lai);
  }
  const u8 first[5] = {0x32, 0xF4, 0x51, 0, 1}, second[5] = {0x32, 0xF4, 0x51, 0, 2};
  EXPECT_FALSE(rr62_01LaiInForbidenList(first));
  EXPECT_TRUE(rr62_01LaiInForbidenList(second));
  EXPECT_EQ(a_rrm_ForbidenLaiList[0][4], 16);
  // A repeated LAI neither takes a second place nor moves to the front.
  rr62_02AddForbLaiList(second);  // already there: unchanged
  EXPECT_EQ(a_rrm_ForbidenLaiList[0][4], 16);
  // Two entries are declared so that the reset has a PLMN at index 1 to mark.
  s_rrm_PlmnList.Number = 2;
  Inject(RR_RESET_FORBIDDEN_LAI_REQ, {}, PROCESS_MM);
  EXPECT_FALSE(rr62_01LaiInForbidenList(second));
  EXPECT_EQ(s_rrm_PlmnList.Plmn[1].CellInfo, 1);
  EXPECT_NE(RtkTimerExtractValue(rtk_TimerIdentity(0, PROCESS_RR, 0x035E)), 0u);
  const u8 zero[5] = {};
  EXPECT_FALSE(rr62_04ValidLai(zero));
  EXPECT_TRUE(rr62_04ValidLai(first));
}

TEST_F(CellDb, BitMapZeroList) {
  u8 all[16];
  std::memset(all, 0xFF, sizeof all);
  // One element more than the limit, filled with a pattern, so that writing past 64 would show.
  T_radio_freq_no out[65];
  std::fill(std::begin(out), std::end(out), 0x1234);
  EXPECT_EQ(rrm60_06CreateRfList(all, out, 64), 64);
  for (u16 i = 0; i < 64; ++i) EXPECT_EQ(out[i], i + 1);
  EXPECT_EQ(out[64], 0x1234);  // no end mark
  u8 some[16] = {};
  // ARFCN 1 is the lowest bit of the last octet and numbers rise towards the front: bit 3 of octet
  // 0 is 15 x 8 + 4 = 124. The output is in rising order, with 0xFFFF after it when there is room.
  some[0] = 0x08;   // ARFCN 124
  some[15] = 0x03;  // ARFCNs 1, 2
  EXPECT_EQ(rrm60_06CreateRfList(some, out, 64), 3);
  EXPECT_EQ(std::vector<u16>(out, out + 4), (std::vector<u16>{1, 2, 124, 0xFFFF}));
}

TEST_F(CellDb, PagingIdentities) {
  T_ms_identity& ms = v_rrm_MsIdentity;
  ms.tmsi_valid = 1;
  const u8 tmsi[4] = {0, 0, 0x12, 0x34};
  std::memcpy(ms.tmsi, tmsi, 4);
  // A value the function does not use, so that the 0 checked below must have been written.
  u8 ptmsi_match = 9;
  // A TMSI of 2 octets matches 00 00 12 34.
  const u8 short_tmsi[] = {3, 0xF4, 0x12, 0x34};
  EXPECT_TRUE(rrm60_01CompareImsi(short_tmsi, &ptmsi_match));
  EXPECT_EQ(ptmsi_match, 0);
  EXPECT_TRUE(rrm_Flag(RRM_TMSI_USED));
  EXPECT_TRUE(rrm60_02CompareTmsi(tmsi));
  // Lengths outside 1 to 4 TMSI octets match nothing.
  const u8 zero_len[] = {0, 0xF4};
  const u8 one_len[] = {1, 0xF4};
  // Length 6 would be five TMSI octets, one more than a TMSI has, even though the stored value
  // appears in it.
  const u8 long_len[] = {6, 0xF4, 0, 0, 0x12, 0x34, 0};
  for (const u8* id : {zero_len, one_len, long_len}) EXPECT_FALSE(rrm60_01CompareImsi(id, &ptmsi_match));
  // The P-TMSI, then the old one.
  ms.tmsi_valid = 0;
  ms.ptmsi_flag = 1;
  ms.old_ptmsi_flag = 1;
  ms.old_tlli_flag = 1;
  const u8 ptmsi[4] = {0xC1, 2, 3, 4}, old_ptmsi[4] = {0xC5, 6, 7, 8};
  std::memcpy(ms.ptmsi, ptmsi, 4);
  std::memcpy(ms.old_ptmsi, old_ptmsi, 4);
  const u8 by_old[] = {5, 0xF4, 0xC5, 6, 7, 8};
  EXPECT_TRUE(rrm60_01CompareImsi(by_old, &ptmsi_match));
  EXPECT_EQ(ptmsi_match, 1);
  const u8 by_ptmsi[] = {5, 0xF4, 0xC1, 2, 3, 4};
  // Being paged with the new P-TMSI ends the use of the old one: its flag and that of the old TLLI
  // are cleared, so the same old identity no longer matches.
  EXPECT_TRUE(rrm60_01CompareImsi(by_ptmsi, &ptmsi_match));
  EXPECT_EQ(ms.old_ptmsi_flag, 0);
  EXPECT_EQ(ms.old_tlli_flag, 0);
  EXPECT_FALSE(rrm60_01CompareImsi(by_old, &ptmsi_match));
  // The IMSI: every octet and the length.
  const u8 imsi[8] = {0x09, 0x10, 0x10, 0, 0, 0, 0, 0x10};
  ms.imsi_length = 8;
  std::memcpy(ms.imsi, imsi, 8);
  const u8 paged[] = {8, 0x09, 0x10, 0x10, 0, 0, 0, 0, 0x10};
  EXPECT_TRUE(rrm60_01CompareImsi(paged, &ptmsi_match));
  EXPECT_FALSE(rrm_Flag(RRM_TMSI_USED));
  // Only the last octet differs, which proves that the comparison runs to the end.
  const u8 other[] = {8, 0x09, 0x10, 0x10, 0, 0, 0, 0, 0x20};
  EXPECT_FALSE(rrm60_01CompareImsi(other, &ptmsi_match));
  // An IMSI of 9 octets or more matches nothing and is not read.
  ms.imsi_length = 9;
  const u8 nine[] = {9, 0x09};
  EXPECT_FALSE(rrm60_01CompareImsi(nine, &ptmsi_match));
}

TEST_F(CellDb, PlmnListsFromTheCells) {
  // The last LAI octet repeats the ARFCN, which gives the cells different location areas, also
  // within one PLMN.
  auto cell = [&](u16 arfcn, u8 level, u8 mnc, u16 flags) {
    T_cell_info* c = AddCell(arfcn, level);
    Lai(c, {0x32, 0xF4, mnc, 0x00, static_cast<u8>(arfcn)});
    c->flags = flags;
    return c;
  };
  cell(10, 30, 0x10, 0);
  cell(20, 20, 0x20, RRM_CELL_C1_NOT_OK);
  cell(30, 1, 0x30, 0);
  cell(40, 25, 0x40, RRM_CELL_BAR_ACCESS);
  cell(50, 25, 0x50, RRM_CELL_BAR_ACCESS)->cell_bar_qualify = 1;
  cell(60, 35, 0x10, 0);
  AddCell(70, 40);  // no PLMN decoded
  // Two PLMNs remain from seven cells: 20 fails C1, 30 is too weak at level 1, 40 is barred and 70
  // has no PLMN. Cell 50 is barred too, but its CELL_BAR_QUALIFY of 1 lets it in. Cells 10 and 60
  // share one entry.
  rrm60_49CrePlmnList();
  ASSERT_EQ(s_rrm_PlmnList.Number, 2);
  EXPECT_EQ(s_rrm_PlmnList.Plmn[0].mnc, 0x10);
  EXPECT_EQ(s_rrm_PlmnList.Plmn[1].mnc, 0x50);
  EXPECT_EQ(s_rrm_VisiblePlmnList.Number, 2);
  // While camped, the qualifying cells are marked for the search.
  rrm_SetFlag(RRM_ALL_PLMNS_SEARCH);
  rrm60_29SaveCampedCellData();
  EXPECT_EQ(s_rrm_PlmnList.Number, 0);
  EXPECT_EQ(s_rrm_VisiblePlmnList.Plmn[0].CellInfo, 1);
  // The entry keeps the best level of its cells, 35 from cell 60 over 30 from cell 10.
  EXPECT_EQ(s_rrm_VisiblePlmnList.Rxlevel[0], 35);
  // The mark shares an octet with the access level, which is why other tests mask that field with
  // 0x3F.
  EXPECT_TRUE(rrm60_30SearchCellInList(60)->rxlev_access_min & RRM_RXLEV_BCCH_REQUESTED);
  EXPECT_FALSE(rrm60_30SearchCellInList(20)->rxlev_access_min & RRM_RXLEV_BCCH_REQUESTED);
  // Sorted by C1, all 10 here: then by level.
  EXPECT_EQ(Arfcns(), (std::vector<u16>{70, 60, 10, 40, 50, 20, 30}));
}

TEST_F(CellDb, ServingCellDataFromStoredSystemInformation) {
  v_rrm_ConfigFreqBand = 0x04;  // P-GSM only: bit map 0 lists
  p_rrm_CampedCellPtr = AddCell(10);
  u8* si1 = a_rrm_CampedSysinfo[RRM_SLOT_SI1];
  si1[0] = 0x55;
  // Octet 18 is the last of the cell channel description, whose lowest bit is ARFCN 1, so 0x06
  // gives 2 and 3.
  si1[18] = 0x06;  // ARFCNs 2 and 3
  u8* si3 = a_rrm_CampedSysinfo[RRM_SLOT_SI3];
  // Octet 10 is 0x49: ATT 1, BS_AG_BLKS_RES 1, CCCH_CONF 1. Octet 13, 0x5F, holds power control 1,
  // DTX 1 and radio link timeout 15. Octet 14, 0x65, holds hysteresis step 3, stored as 6 dB, and
  // power level 5.
  const u8 body[] = {0x49, 0x06, 0x1B, 0x12, 0x34, 0x32, 0xF4, 0x51, 0x00, 0x07,
                     0x48 | 0x08 | 0x01, 0x03, 0x0A, 0x5F, 0x65, 0x0A, 0xB4, 0x00, 0x00};
  std::memcpy(si3, body, sizeof body);
  rrm60_36SetupGlobalData();
  EXPECT_EQ(std::vector<u16>(s_rrm_CellChannelDesc.rf_cell_channels, s_rrm_CellChannelDesc.rf_cell_channels + 3),
            (std::vector<u16>{2, 3, 0xFFFF}));
  EXPECT_EQ(v_rrm_CellIdentity[0], 0x12);
  EXPECT_EQ(p_rrm_CampedCellPtr->lai[4], 0x07);
  EXPECT_EQ(v_rrm_Attach, 1);
  EXPECT_EQ(v_rrm_BsAgBlksRes, 1);
  EXPECT_EQ(v_rrm_CcchConf, 1);
  EXPECT_EQ(v_rrm_BaPaMfrms, 3);
  EXPECT_EQ(v_rrm_T3212Value, 0x0A);
  EXPECT_EQ(v_rrm_RadioLinkTimeOut, 0x0F);
  EXPECT_EQ(v_rrm_Dtx, 1);
  EXPECT_EQ(v_rrm_PowerControl, 1);
  EXPECT_EQ(p_rrm_CampedCellPtr->ms_txpwr_max_cch & 0x1F, 5);
  EXPECT_EQ(v_rrm_CellReselectHysteresis, 6);
  EXPECT_EQ(p_rrm_CampedCellPtr->rxlev_access_min & 0x3F, 10);
  EXPECT_EQ(v_rrm_LaChangeCounter, 15);
  EXPECT_TRUE(rrm_Flag(RRM_EMERGENCY_CALL_ALLOWED));
  // Barred and emergency-call flags of SI3 and SI4.
  si3[16] = 0x02;
  si3[17] = 0x04;
  rrm60_05CreateNeiCellData(si3);
  EXPECT_EQ(p_rrm_CampedCellPtr->flags & 3, RRM_CELL_BAR_ACCESS | RRM_CELL_EC_NOT_ALLOWED);
  const u8 si4[13] = {0x31, 0x06, 0x1C, 0x32, 0xF4, 0x51, 0x00, 0x09, 0, 0, 0, 0, 0};
  rrm60_05CreateNeiCellData(si4);
  EXPECT_EQ(p_rrm_CampedCellPtr->flags & 3, 0);
  EXPECT_EQ(p_rrm_CampedCellPtr->lai[4], 0x09);
}

TEST_F(CellDb, LocationAreaParametersFromMm) {
  const Bytes kc = {1, 2, 3, 4, 5, 6, 7, 8}, kc2 = {9, 9, 9, 9, 9, 9, 9, 9};
  // The body runs: TMSI flag, four TMSI octets, one more octet, the key of eight octets, then the
  // LAI to be forbidden.
  Received(RR_NEW_LA_PARAM_REQ, Cat({{1, 0xA, 0xB, 0xC, 0xD, 3}, kc, {0x32, 0xF4, 0x51, 0, 5}}), PROCESS_MM);
  rrm60_42UpdateLaParam();
  EXPECT_EQ(v_rrm_MsIdentity.tmsi_valid, 1);
  EXPECT_EQ(v_rrm_MsIdentity.tmsi[3], 0xD);
  EXPECT_EQ(Bytes(a_rrm_EncryptKey, a_rrm_EncryptKey + 8), kc);
  EXPECT_EQ(v_rrm_EncryptKeyLength, 8);
  const u8 lai[5] = {0x32, 0xF4, 0x51, 0, 5};
  EXPECT_TRUE(rr62_01LaiInForbidenList(lai));
  // A key in use stays; the SIM's is kept beside it.
  Received(RR_NEW_LA_PARAM_REQ, Cat({{0, 0, 0, 0, 0, 4}, kc2, {0, 0, 0, 0, 0}}), PROCESS_MM);
  rrm60_42UpdateLaParam();
  EXPECT_EQ(Bytes(a_rrm_EncryptKey, a_rrm_EncryptKey + 8), kc);
  EXPECT_EQ(Bytes(a_rrm_EncryptKeySimStored, a_rrm_EncryptKeySimStored + 8), kc2);
  EXPECT_EQ(a_rrm_ForbidenLaiList[1][0], 0);  // a zero LAI is not added
}

TEST_F(CellDb, InitialisationAndFreshSelection) {
  AddCell(10)->flags = RRM_CELL_TRIED;
  AddCell(20);
  s_rrm_SelectedPlmn = {{0x32, 0xF4}, 0x51};
  // Only cell 10, marked as tried, is carried over into the dedicated BA list before the rows are
  // wiped. Afterwards the camped pointer refers to row 0, which is empty, so a pointer that is not
  // null does not mean a cell here.
  rrm60_19DeleteCellDataBases(2);
  EXPECT_EQ(s_rrm_DedicatedBaCells.rf_nei_cell_channels[0], 10);
  EXPECT_EQ(s_rrm_DedicatedBaCells.rf_nei_cell_channels[1], RRM_ARFCN_NONE);
  EXPECT_TRUE(Arfcns().empty());
  EXPECT_EQ(p_rrm_CampedCellPtr, &a_rrm_CellList[0]);
  EXPECT_EQ(lint02_05ReadLastServingCell(), 0xFFFF);
  EXPECT_TRUE(rrm_Flag(RRM_DECODE_FULL_BCCH));
  rrm60_22Init();
  EXPECT_EQ(p_rrm_CampedCellPtr, nullptr);
  EXPECT_EQ(v_rrm_CellReselectReason, 19);
  EXPECT_EQ(v_rrm_GmmState, 1);
  EXPECT_EQ(v_rrm_NMO, 255);
  EXPECT_EQ(s_rrm_Assign.timing_advance, 255);
  // Index 32 is the entry behind 32 carriers and must hold the end mark even in an empty list.
  EXPECT_EQ(s_rrm_IdleBaCells.rf_nei_cell_channels[32], RRM_ARFCN_NONE);
}

TEST_F(CellDb, AccessCauseForAnswersToPaging) {
  // The access request has eight bits, and random ones fill what the cause leaves: 0x80 leaves
  // five, 0x20 leaves four. Channel need 2 gives 0x20 only when bit 20 of the setup parameter is
  // set, while need 1 gives 0x11 either way.
  struct Row {
    u8 needed, amr, reason, bits;
  };
  const Row rows[] = {{1, 0, 0x11, 4}, {0, 0, 0x80, 5}, {2, 0, 0x80, 5}, {0, 1, 0x80, 5},
                      {1, 1, 0x11, 4}, {2, 1, 0x20, 4}, {3, 1, 0x30, 4}};
  for (const Row& r : rows) {
    rtk_PutBe32(s_hee_SetupParam + 16, r.amr ? 1u << 20 : 0);
    s_rrm_Assign.channel_description.channel_type = r.needed;
    rrm60_34SetEstPaging();
    EXPECT_EQ(s_rrm_Access.establish_reason, r.reason);
    EXPECT_EQ(s_rrm_Access.random_size, r.bits);
    EXPECT_EQ(v_rrm_CmServiceType, 255);
  }
  // The setup parameter is global, so the bit is cleared again for the tests that follow.
  rtk_PutBe32(s_hee_SetupParam + 16, 0);
}

TEST_F(CellDb, MarksFromLayerOneIndications) {
  T_cell_info* a = AddCell(10);
  T_cell_info* b = AddCell(20);
  // A BSIC found during selection: the cell is searched and camped on.
  Received(PH_BSIC_IND, Cat({Ph16(20), {0xC7, 0}}));
  rrm60_13AddCellInWhiteList();
  EXPECT_EQ(b->bsic, 0x07);
  EXPECT_EQ(p_rrm_CampedCellPtr, b);
  EXPECT_EQ(p_rrm_SearchedCellPtr, b);
  rrm60_35SetFlag(3);
  EXPECT_TRUE(b->flags & RRM_CELL_TRIED);
  b->rxlev_access_min = 0x42;
  rrm60_35SetFlag(2);
  // The upper two bits of the octet change from 01 to 10, while the access level 2 in the lower
  // six stays.
  EXPECT_EQ(b->rxlev_access_min, 0x82);
  Received(PH_BSIC_IND, Cat({Ph16(30), {0x07, 0}}));
  // A carrier that is not in the list leaves a report, and so does the flag call that follows it.
  rrm60_13AddCellInWhiteList();
  EXPECT_TRUE(HasGd(0x0C3C0D00));
  rrm60_35SetFlag(3);
  EXPECT_TRUE(HasGd(0x0C3C2300));
  // SI3 or SI4 of a cell whose C1 is not acceptable.
  Bytes si3 = Cat({Bytes(26, 0), Ph16(10)});
  // The message type is the third octet of the block, which begins behind two header octets.
  si3[4] = 0x1B;
  Received(PH_CCCH_IND, si3);
  EXPECT_FALSE(rrm60_14C1Positive());
  a->flags = 0;
  EXPECT_TRUE(rrm60_14C1Positive());
  si3 = Cat({Bytes(si3.begin(), si3.begin() + 26), Ph16(99)});
  Received(PH_CCCH_IND, si3);
  // A carrier that is not in the list is not refused: the answer is true, along with a report.
  EXPECT_TRUE(rrm60_14C1Positive());
  EXPECT_TRUE(HasGd(0x0C3C0E00));
  // The camped cell is in the measurement context when it is a BA cell.
  s_rrm_DedicatedBaCells.rf_nei_cell_channels[0] = 20;
  rrm60_16CampedCellL1StatusChgd();
  EXPECT_EQ(rrm_CtxStatus(b), RRM_CTX_SERVING);
  s_rrm_DedicatedBaCells.rf_nei_cell_channels[0] = RRM_ARFCN_NONE;
  rrm60_16CampedCellL1StatusChgd();
  EXPECT_EQ(rrm_CtxStatus(b), RRM_CTX_NONE);
  b->GprsReselParamUpdatedI51Flag = 1;
  rrm60_57ResetGprsReselParamUpdatedI51Flags();
  EXPECT_EQ(b->GprsReselParamUpdatedI51Flag, 0);
}

TEST_F(CellDb, CellsOfOtherPlmnsUnderExamination) {
  u8 index = 9;
  // There is room for four carriers, and index returns the place taken, so the last one gives 3.
  // The fifth is refused with a report and is not found afterwards.
  for (u16 arfcn : {10, 20, 30, 40}) EXPECT_TRUE(rrm51_31AddArfcnInFalseNearInfo(arfcn, &index));
  EXPECT_EQ(index, 3);
  EXPECT_TRUE(rrm51_30IsArfcnInFalseNearInfo(20, &index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(rrm51_31AddArfcnInFalseNearInfo(50, &index));
  EXPECT_TRUE(HasGd(0x0C331F00));
  EXPECT_FALSE(rrm51_30IsArfcnInFalseNearInfo(50, &index));
}

TEST_F(CellDb, ReestablishmentTriesOnlyPermittedColourCodes) {
  T_cell_info* a = AddCell(10, 20);
  T_cell_info* b = AddCell(20, 40);
  AddCell(30, 30)->bsic = 0xC0 | 2 << 3;  // not synchronised
  a->bsic = 1 << 3;                      // NCC 1
  b->bsic = 2 << 3;                      // NCC 2
  a->flags = b->flags = RRM_CELL_TRIED;
  // Bit n permits NCC n, and the NCC is bits 3 to 5 of the BSIC. Cell 20 with NCC 2 therefore
  // keeps its tried mark and is passed over, while cell 10 with NCC 1 loses it and can be tried
  // again.
  v_rrm_PlmnsPermitted = 0x02;  // NCC 1 only
  v_rrm_ReceivedSysinfoFlags = 0x0F;
  rrm60_25InitReestablishment();
  EXPECT_EQ(Arfcns(), (std::vector<u16>{20, 30, 10}));
  EXPECT_TRUE(rrm60_30SearchCellInList(20)->flags & RRM_CELL_TRIED);
  EXPECT_FALSE(rrm60_30SearchCellInList(10)->flags & RRM_CELL_TRIED);
  EXPECT_FALSE(rrm60_30SearchCellInList(30)->flags & RRM_CELL_TRIED);
  // Cleared so that system information is gathered afresh for the cell chosen next.
  EXPECT_EQ(v_rrm_ReceivedSysinfoFlags, 0);
}

}  // namespace
