// GPRS cell reselection: the reselect offsets, C31 and C32 with C32_QUAL
// and penalties, the decision on PCCCH by C31, class and C32, the decision
// on CCCH confirmed over three periods, the camped cell's C1 counted low,
// the ranking of the list and the engineering display.
#include "rrmpsi.h"

namespace {

using namespace rrmtest;

// MCC 001, MNC 01 and area code 1. The first three octets equal the selected PLMN set in SetUp, so
// the cells belong to it.
constexpr u8 kLai[5] = {0x00, 0xF1, 0x10, 0x00, 0x01};

// Builds small cell lists with plain numbers and checks what the reselection functions make of
// them. Cell adds a neighbour, Serving the camped cell, and Measure stores a measurement
// indication and applies it without going through the state table; Inject, in contrast, lets the
// current state act on it. Many tests call SetUp again for each table row, since the decisions
// leave counters, causes and flags in shared globals. The list may be sorted during a call, so a
// cell is looked up again by its ARFCN where its place can have changed.
class GprsResel : public RrTest {
 protected:
  void SetUp() override {
    RrTest::SetUp();
    ClearCells();
    v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS;
    s_rrm_SelectedPlmn = {{0x00, 0xF1}, 0x10};
    v_rrm_PlmnsPermitted = 0xFF;
    v_rrm_C32Qual = 0;
    v_rrm_C31Hyst = 0;
    v_rrm_GprsCellReselectHysteresis = 0;
    v_rrm_RaReselHysteresis = 0;
    v_rrm_LaChangeCounter = 0;
    v_rrm_LastCampedArfcn = RRM_ARFCN_NONE;
    v_rrm_C1BelowThresholdCounter = 0;
    v_rrm_GmmState = 0;
    v_rrm_CellReselectReason = RRM_CR_NONE;
    std::memset(a_rrm_CampedSysinfo, 0, sizeof a_rrm_CampedSysinfo);
    rrm_ClearFlag(RRM_FIRST_CAMPED_C1_BELOW_0);
    // Put back here because a test may call SetUp several times; the CCCH fixture then sets its
    // own value after this one.
    offset_code = 16;
  }
  // A DCS cell at 0 dBm whose C1 is its level, near and in the same routing
  // area and PLMN as the others.
  T_cell_info* Cell(T_radio_freq_no arfcn, u8 level) {
    T_cell_info* c = AddCell(arfcn, level);
    c->flags = 0;
    rrm_SetCtxStatus(c, RRM_CTX_NEAR);
    c->ms_txpwr_max_cch = c->gprs_ms_txpwr_max_cch = 15;
    // Network colour code 7 and base station colour code 7, so bit 7 of v_rrm_PlmnsPermitted
    // decides whether the cell is allowed.
    c->bsic = 0x3F;
    c->bsic_recieved_from_nw = 255;
    // 255 stands for a cell without an HCS threshold, for which no C31 is formed when the serving
    // cell has none either.
    c->hcs_thr = 255;
    c->cell_reselect_offset = offset_code;
    // With the access minimum at 0 nothing is taken off the level; a test that needs a negative C1
    // raises it.
    c->rxlev_access_min = 0;
    std::memcpy(c->lai, kLai, 5);
    return c;
  }
  // Does not turn an earlier serving cell into a neighbour, so it is meant to be called once for
  // each fresh list.
  T_cell_info* Serving(T_radio_freq_no arfcn, u8 level) {
    T_cell_info* c = Cell(arfcn, level);
    rrm_SetCtxStatus(c, RRM_CTX_SERVING);
    p_rrm_CampedCellPtr = c;
    return c;
  }
  // The body of a PH_PACK_MEAS_IND with the serving level and neighbour
  // levels, and the indication stored.
  static Bytes MeasInd(u8 time_reference, u8 serving_level, std::initializer_list<std::pair<u16, u8>> meas) {
    Bytes b = Cat({Ph16(p_rrm_CampedCellPtr->bcch_arfcn), {serving_level, 0}});
    for (auto [arfcn, level] : meas) b = Cat({b, Ph16(arfcn), {level, 0}});
    // The neighbour table has a fixed size of 33 entries of 4 octets, and unused ones are 0xFF.
    // The count and the time reference follow it, at octets 136 and 137, so without the filling
    // they would be read from the wrong place.
    b.resize(4 + 33 * 4, 0xFF);
    return Cat({b, {static_cast<u8>(meas.size()), time_reference, 0, 0}});
  }
  void Measure(u8 time_reference, u8 serving_level, std::initializer_list<std::pair<u16, u8>> meas) {
    Received(PH_PACK_MEAS_IND, MeasInd(time_reference, serving_level, meas));
    rrm81_02StoreI51Measure();
  }
  u8 offset_code = 16;  // GPRS_RESELECT_OFFSET 0 dB
};

TEST_F(GprsResel, ReselectOffsetByCode) {
  // The steps are 4 dB up to code 10, 2 dB from there to code 22 and 4 dB above: code 9 is -52 + 9
  // x 4 = -16, code 22 is 6 x 2 = 12 and code 31 is 12 + 9 x 4 = 48.
  const std::pair<u8, s16> rows[] = {{0, -52}, {9, -16}, {10, -12}, {16, 0}, {22, 12}, {23, 16}, {31, 48}};
  for (auto [code, offset] : rows) EXPECT_EQ(rrm81_17GetGprsReselectOffset(code), offset) << int(code);
  EXPECT_FALSE(HasGd(0x0C511100));
  // A code beyond 31 is reported and takes the value of the last one.
  EXPECT_EQ(rrm81_17GetGprsReselectOffset(32), 48);
  EXPECT_TRUE(HasGd(0x0C511100));
}

TEST_F(GprsResel, C32QualKeepsThePositiveOffsetOfTheStrongestSuitableCellOnly) {
  T_cell_info* weak = Cell(600, 30);
  T_cell_info* strong = Cell(610, 45);
  T_cell_info* barred = Cell(620, 50);
  // The barred cell has the highest level on purpose: it must neither be chosen nor take the
  // offset away from the strongest cell that is suitable.
  barred->cell_bar_access_2 = 1;
  Serving(871, 40)->hcs_thr = 255;
  for (T_cell_info* c : {weak, strong, barred}) {
    // Set by hand, because rrm81_05 starts from a C1 that is already there.
    c->c1 = c->rx_level;
    c->cell_reselect_offset = 20;  // +8
    c->penalty_time_timer = 1000;  // no penalty
  }
  v_rrm_C32Qual = 1;
  // The serving cell has 40 and the barred one is left out, which leaves 45 as the highest.
  EXPECT_EQ(rrm81_11FindSuitablecellWithHighestLevel(), strong);
  for (T_cell_info* c : {weak, strong, barred}) rrm81_05CalculateC31AndC32(c);
  EXPECT_EQ(strong->c32, 45 + 8);
  EXPECT_EQ(weak->c32, 30);
  EXPECT_EQ(barred->c32, 50);
  // Negative offsets stay for every cell.
  weak->cell_reselect_offset = 0;
  rrm81_05CalculateC31AndC32(weak);
  EXPECT_EQ(weak->c32, 30 - 52);
  // Without HCS in the serving cell there is no C31.
  EXPECT_EQ(weak->c31, -125);
}

TEST_F(GprsResel, PenaltyOfTheTemporaryOffset) {
  T_cell_info* s = Serving(871, 40);
  s->hcs_thr = 5;
  s->priority_class = 3;
  struct Row {
    u8 priority_class;
    u8 temporary_offset;
    bool last_camped;
    s8 c31;
    s16 c32;
  };
  // Level 40, HCS_THR 10: C31 20; C1 40 and offset 0: C32 40.
  const Row rows[] = {
      {3, 7, false, 20, -1000}, {2, 7, false, -125, 40}, {3, 2, false, 20, 20},
      {2, 2, false, 0, 40},     {3, 7, true, 20, 40},
  };
  for (const Row& r : rows) {
    T_cell_info* n = Cell(600, 40);
    n->c1 = 40;
    n->hcs_thr = 10;
    n->priority_class = r.priority_class;
    n->temporary_offset = r.temporary_offset;
    n->penalty_time = 1;
    // The timer stands exactly on the limit, so these rows also show that the limit itself still
    // counts as penalty time.
    n->penalty_time_timer = 20;  // within 10 x 1 + 10
    v_rrm_LastCampedArfcn = r.last_camped ? 600 : RRM_ARFCN_NONE;
    rrm81_05CalculateC31AndC32(n);
    EXPECT_EQ(n->c31, r.c31) << int(r.priority_class) << " TO " << int(r.temporary_offset);
    EXPECT_EQ(n->c32, r.c32) << int(r.priority_class) << " TO " << int(r.temporary_offset);
    // The next row needs a fresh neighbour 600, and clearing removes the serving cell too, so it
    // is built again.
    ClearCells();
    s = Serving(871, 40);
    s->hcs_thr = 5;
    s->priority_class = 3;
  }
  // A neighbour without HCS threshold beside a serving cell with one stays
  // far below zero instead of wrapping to a positive C31.
  T_cell_info* n = Cell(600, 40);
  n->penalty_time_timer = 1000;
  rrm81_05CalculateC31AndC32(n);
  // 40 - 2 x 255 = -470 does not fit an s8 and would wrap to 42, a positive C31; it is held at
  // -128.
  EXPECT_EQ(n->c31, -128);
  EXPECT_FALSE(rrm80_22IsC31Greaterthan0(n->c31));
}

TEST_F(GprsResel, DecisionOnPccchByC31ClassAndC32) {
  struct Row {
    const char* what;
    s8 serving_c31, c31;
    u8 neighbour_class;
    s16 c32;
    bool change;
  };
  // The serving cell: class 2, C32 30; hysteresis 3 dB (not a test SIM).
  const Row rows[] = {
      {"positive C31 beside a negative serving C31", -5, 10, 1, 0, true},
      {"higher class", 5, 10, 3, 0, true},
      {"same class, better C32", 5, 10, 2, 34, true},
      {"same class, C32 within the hysteresis", 5, 10, 2, 33, false},
      {"lower class, better C32", 5, 10, 1, 60, false},
      {"no HCS: better C32", -125, -125, 1, 34, true},
      {"no HCS: C32 within the hysteresis", -125, -125, 1, 33, false},
  };
  for (const Row& r : rows) {
    SetUp();
    T_cell_info* s = Serving(871, 40);
    s->c31 = r.serving_c31;
    s->c32 = 30;
    s->priority_class = 2;
    T_cell_info* n = Cell(600, 40);
    n->c31 = r.c31;
    n->c32 = r.c32;
    n->priority_class = r.neighbour_class;
    n->same_ra_as_serving_cell = 1;
    EXPECT_EQ(rrm81_01CellChangeNeededGprsPbcch(), r.change) << r.what;
    // The cause is the same whether C31, class or C32 decided.
    EXPECT_EQ(v_rrm_CellReselectReason, r.change ? RRM_CR_BETTER_C32 : RRM_CR_NONE) << r.what;
  }
  // A neighbour that is not allowed by its BSIC or is barred never counts.
  SetUp();
  Serving(871, 40)->c31 = -5;
  T_cell_info* n = Cell(600, 40);
  n->c31 = 10;
  // Bit 7 is off, so the neighbour is refused although its C31 would win at once.
  v_rrm_PlmnsPermitted = 0x7F;  // NCC 7 not permitted
  EXPECT_FALSE(rrm81_01CellChangeNeededGprsPbcch());
  // The serving C1 lost: path loss.
  p_rrm_CampedCellPtr->flags |= RRM_CELL_C1_NOT_OK;
  // Reset first, so that the cause checked below comes from this call. The neighbour is still
  // refused: a lost C1 asks for a change without any better cell.
  v_rrm_CellReselectReason = RRM_CR_NONE;
  EXPECT_TRUE(rrm81_01CellChangeNeededGprsPbcch());
  EXPECT_EQ(v_rrm_CellReselectReason, RRM_CR_PATH_LOSS);
}

// The same cells in idle mode on CCCH, where C2 decides, and a better neighbour or a lost C1 must
// hold for three counted periods before it takes effect.
class GprsReselCcch : public GprsResel {
 protected:
  void SetUp() override {
    GprsResel::SetUp();
    SetState(s_rrm_I51);
    // On CCCH the field is the offset of C2, where 0 adds nothing; read as a GPRS code it would be
    // -52 dB.
    offset_code = 0;  // C2 = C1
    v_rrm_CampedStatus = RRM_PACKET_IDLE_CCCH;
  }
};

TEST_F(GprsReselCcch, ABetterNeighbourCountsOnlyIndicationsOfTimeReference1) {
  Serving(600, 30);
  T_cell_info* n = Cell(610, 40);
  // The three indications with reference 1 raise the count to 3. The two with 0 leave it alone,
  // and not even the third counted one brings the change yet.
  for (u8 t : {1, 0, 1, 0, 1}) {
    Measure(t, 30, {{610, 40}});
    EXPECT_EQ(rrm81_07CellChangeNeededGprs(), 0) << "reference " << int(t);
  }
  // Looked up again because the calls may have moved the entry.
  n = rrm_FindCell(610);
  EXPECT_EQ(n->better_c2_counter, 3);
  EXPECT_EQ(n->c1, 40);
  // The full count is acted on by the next indication, whose own reference is 0. The count then
  // starts again from 0.
  Measure(0, 30, {{610, 40}});
  EXPECT_EQ(rrm81_07CellChangeNeededGprs(), 1);
  EXPECT_EQ(v_rrm_CellReselectReason, RRM_CR_BETTER_CELL);
  EXPECT_EQ(rrm_FindCell(610)->better_c2_counter, 0);
  EXPECT_EQ(v_rrm_ReceivedSysinfoFlags, 0);
  // Cell 610 was added second and is now at the head of the list, as the best candidate.
  EXPECT_EQ(p_rrm_SearchedCellPtr, &a_rrm_CellList[0]);

  // A neighbour no longer better loses its count.
  SetUp();
  // The serving cell stays at 30, so a neighbour must be above 33 to be counted.
  Serving(600, 30);
  Cell(610, 40);
  Measure(1, 30, {{610, 40}});
  rrm81_07CellChangeNeededGprs();
  Measure(1, 30, {{610, 30}});  // smoothed to 35: still better than 30 + 3
  rrm81_07CellChangeNeededGprs();
  EXPECT_EQ(rrm_FindCell(610)->better_c2_counter, 2);
  // (35 + 20) / 2 = 27 after rounding down. One period below the limit throws away the whole count
  // instead of lowering it by one.
  Measure(1, 30, {{610, 20}});  // 27: no longer better
  rrm81_07CellChangeNeededGprs();
  EXPECT_EQ(rrm_FindCell(610)->better_c2_counter, 0);
}

TEST_F(GprsReselCcch, TheServingC1CountedLowForThreePeriodsBeforeItIsLost) {
  T_cell_info* s = Serving(600, 2);
  s->rxlev_access_min = 10;  // C1 -8
  // Like the neighbour's count, this one rises at reference 1: three of the five indications
  // count, and the flag is still off after the third.
  for (u8 t : {0, 1, 1, 0, 1}) {
    Measure(t, 2, {});
    EXPECT_FALSE(s->flags & RRM_CELL_C1_NOT_OK) << "reference " << int(t);
  }
  EXPECT_EQ(v_rrm_C1BelowThresholdCounter, 3);
  // The flag comes with the next indication, and the decision then gives path loss although there
  // is no neighbour in the list.
  Measure(0, 2, {});
  EXPECT_TRUE(s->flags & RRM_CELL_C1_NOT_OK);
  EXPECT_EQ(rrm81_07CellChangeNeededGprs(), 1);
  EXPECT_EQ(v_rrm_CellReselectReason, RRM_CR_PATH_LOSS);
  // A recovery clears the count.
  SetUp();
  s = Serving(600, 2);
  s->rxlev_access_min = 10;
  Measure(1, 2, {});
  Measure(1, 2, {});
  // A single period with C1 above 0 is enough to clear the count of two.
  Measure(1, 20, {});  // 11: C1 1
  EXPECT_EQ(v_rrm_C1BelowThresholdCounter, 0);
}

TEST_F(GprsResel, MeasurementsAreSmoothedAndCountDown) {
  v_rrm_CampedStatus = RRM_PACKET_IDLE_PCCCH;
  T_cell_info* s = Serving(871, 40);
  T_cell_info* n = Cell(600, 20);
  // One period at reference 1 moves the timers by 2: this delay goes from 3 to 1, the reselection
  // time from 2 to 0, and the penalty timer counts upwards from 0 to 2.
  n->timer_counters = 3;
  n->t_resel = 2;
  n->penalty_time_timer = 0;
  s->c1 = 10;
  // ARFCN 999 is not in the cell list, so its level has no cell to go to.
  Measure(1, 30, {{600, 40}, {999, 50}});
  EXPECT_EQ(s->rx_level, 35);  // falling: averaged
  EXPECT_EQ(n->rx_level, 30);  // serving C1 at least 5: averaged
  EXPECT_EQ(n->timer_counters, 1);
  EXPECT_EQ(n->t_resel, 0);
  EXPECT_EQ(n->penalty_time_timer, 2);
  EXPECT_EQ(n->c1, 30);  // computed on PCCCH
  Measure(0, 60, {{600, 60}});
  EXPECT_EQ(n->timer_counters, 1);  // only at time reference 1
  // A rising level is averaged as well: (35 + 60) / 2 is 47 after rounding down.
  EXPECT_EQ(s->rx_level, 47);
  // An indication cut before its count and time reference is not read.
  const u8 before = n->rx_level;
  // Complete up to the first neighbour but without the rest of the table. Neither level may be
  // taken, not even the serving one that is present.
  Received(PH_PACK_MEAS_IND, Cat({Ph16(871), {40, 0}, Ph16(600), {2, 0}}));
  rrm81_02StoreI51Measure();
  EXPECT_EQ(n->rx_level, before);
  EXPECT_EQ(s->rx_level, 47);
}

TEST_F(GprsResel, InI52AHigherClassStartsAReselectionUnlessTheNetworkControlsIt) {
  for (const bool nc2 : {false, true}) {
    SetUp();
    SetState(s_rrm_I52);
    v_rrm_CampedStatus = RRM_PACKET_IDLE_PCCCH;
    T_cell_info* s = Serving(871, 40);
    s->hcs_thr = 5;  // C31 30
    s->priority_class = 1;
    T_cell_info* n = Cell(600, 40);
    n->hcs_thr = 5;
    n->priority_class = 2;
    n->penalty_time_timer = 1000;
    // The network's order 2 is set in both rounds; it holds the mobile back in GMM state 4 and has
    // no effect in state 3.
    v_rrm_GmmState = nc2 ? 4 : 3;
    s_rrm_NcParamStruct.NcOrder = 2;
    // Reference 0 shows that the decision on PCCCH does not wait for a counted period. C31 is 30
    // in both cells, so class 2 beats class 1.
    Inject(PH_PACK_MEAS_IND, MeasInd(0, 40, {{600, 40}}));
    EXPECT_EQ(State() == s_rrm_I52, nc2) << "NC2 " << nc2;
    if (nc2) {
      EXPECT_EQ(v_rrm_CellReselectReason, RRM_CR_NONE);
    }
  }
}

TEST_F(GprsResel, RankingByC31ThenClassThenC32) {
  struct Row {
    u16 arfcn;
    s8 c31;
    u8 priority_class;
    s16 c32;
  };
  // C31 only parts the cells at zero. Cell 630 with C31 5 goes before 610 with 20, because both
  // are class 2 and C32 9 beats 1, while cell 620 with C31 -3 comes last in spite of C32 50.
  for (const Row& r : {Row{600, 10, 1, 5}, Row{610, 20, 2, 1}, Row{620, -3, 0, 50}, Row{630, 5, 2, 9}}) {
    T_cell_info* c = Cell(r.arfcn, 30);
    c->c31 = r.c31;
    c->priority_class = r.priority_class;
    c->c32 = r.c32;
  }
  p_rrm_CampedCellPtr = rrm_FindCell(600);
  rrm81_09SortCellListByPriorityClassC32andC31BetterThan0();
  const u16 order[] = {630, 610, 600, 620};
  for (u8 i = 0; i < 4; ++i) EXPECT_EQ(a_rrm_CellList[i].bcch_arfcn, order[i]) << int(i);
  // Sorting moves the entries, and the camped pointer has to follow its cell to the new place.
  EXPECT_EQ(p_rrm_CampedCellPtr->bcch_arfcn, 600);

  // Every C31 negative: the whole list by C32.
  ClearCells();
  for (const Row& r : {Row{600, -1, 1, 5}, Row{610, -2, 2, 9}}) {
    T_cell_info* c = Cell(r.arfcn, 30);
    c->c31 = r.c31;
    c->c32 = r.c32;
  }
  rrm81_09SortCellListByPriorityClassC32andC31BetterThan0();
  EXPECT_EQ(a_rrm_CellList[0].bcch_arfcn, 610);
}

TEST_F(GprsResel, AbnormalReselectionGivesUpAfterSixTriedOrDelayedCells) {
  struct Row {
    u8 tried, delayed;
    bool found;
  };
  // Seven cells by level: the strongest tried, then the delayed, then free ones.
  for (const Row r : {Row{5, 0, true}, Row{6, 0, false}, Row{3, 3, false}, Row{3, 2, true}}) {
    SetUp();
    for (u8 i = 0; i < 7; ++i) {
      T_cell_info* c = Cell(static_cast<u16>(600 + i), static_cast<u8>(40 - i));
      if (i < r.tried) c->flags |= RRM_CELL_TRIED;
      if (i >= r.tried && i < r.tried + r.delayed) c->timer_counters = 10;
    }
    v_rrm_CellReselectReason = RRM_CR_ABNORMAL_GPRS;
    EXPECT_EQ(rrm81_15ReselectCellLeftGprs(), r.found ? 1 : 0) << int(r.tried) << " tried " << int(r.delayed) << " delayed";
    if (r.found) {
      // The first cell that is neither tried nor delayed: for 3 and 2 it is 605.
      EXPECT_EQ(p_rrm_SearchedCellPtr->bcch_arfcn, 600 + r.tried + r.delayed);
    }
  }
}

TEST_F(GprsResel, CandidateByRankAndHowItIsRead) {
  SetState(s_rrm_I51);
  T_cell_info* s = Serving(871, 40);
  for (u16 a : {600, 610}) {
    T_cell_info* c = Cell(a, 40);
    c->GprsReselParamRecvFlag = 1;
    // Cell 600 ranks first by C31, so getting 610 below shows that the delay made the search pass
    // it over.
    c->c31 = a == 600 ? 20 : 10;
  }
  s->c31 = -1;
  // The cell last camped on, ranked first, waits for its delay.
  rrm_FindCell(600)->timer_counters = 10;
  v_rrm_LastCampedArfcn = 600;
  v_rrm_CellReselectReason = RRM_CR_GPRS_EXCLUDE;
  ASSERT_EQ(rrm81_15ReselectCellLeftGprs(), 1);
  T_cell_info* c = p_rrm_SearchedCellPtr;
  EXPECT_EQ(c->bcch_arfcn, 610);
  // The choice leaves its mark at once, so that a later search does not return to the same cell.
  EXPECT_TRUE(c->flags & RRM_CELL_TRIED);
  // The camped cell is given up with this cause: the candidate takes over as serving cell and the
  // old one becomes a neighbour.
  EXPECT_EQ(rrm_CtxStatus(c), RRM_CTX_SERVING);
  EXPECT_EQ(rrm_CtxStatus(rrm_FindCell(871)), RRM_CTX_NEAR);

  // A better cell without PBCCH is read as a near cell: no swap.
  SetUp();
  SetState(s_rrm_I51);
  Serving(871, 40)->c31 = -1;
  c = Cell(600, 40);
  c->GprsReselParamRecvFlag = 1;
  v_rrm_CellReselectReason = RRM_CR_BETTER_C32;
  ASSERT_EQ(rrm81_15ReselectCellLeftGprs(), 1);
  EXPECT_EQ(rrm_CtxStatus(p_rrm_SearchedCellPtr), RRM_CTX_NEAR);
  EXPECT_EQ(rrm_CtxStatus(rrm_FindCell(871)), RRM_CTX_SERVING);
  // Nothing left.
  EXPECT_EQ(rrm81_15ReselectCellLeftGprs(), 0);
}

TEST_F(GprsResel, ExitCampedCellTimerMovesRrToTheTarget) {
  struct Row {
    const char* what;
    const t_OperationDescriptor* from;
    bool gprs, pbcch;
    const t_OperationDescriptor* next;
    t_OperationType request;
  };
  // What RR found out about the target selects the request: a PBCCH gives the 52-multiframe idle,
  // GPRS with SI13 the 51-multiframe idle, and no GPRS the GSM idle. During a transfer the MAC
  // procedure must be aborted first, so that row expects no new state.
  const Row rows[] = {
      {"PBCCH target", s_rrm_I51, true, true, s_rrm_Psa, PH_PACK_IDLE_52_REQ},
      {"SI13 target", s_rrm_I52, true, false, s_rrm_Cch, PH_PACK_IDLE_51_REQ},
      {"GSM target", s_rrm_I51, false, false, s_rrm_Cch, PH_IDLE_REQ},
      {"in transfer", s_rrm_Ptr, true, true, nullptr, RAM_ABORT_MAC_PROCEDURE_REQ},
  };
  for (const Row& r : rows) {
    SetUp();
    got.clear();
    v_rrm_MsMode = 3;
    v_rrm_MacProcedure_AbortCause = 0;
    SetState(r.from);
    T_cell_info* s = Serving(871, 40);
    T_cell_info* t = Cell(600, 45);
    t->Si3GprsIndicatorFlag = r.gprs;
    t->PbcchPresentFlag = r.pbcch;
    t->pbcch_location = 2;
    t->Si13PositionKnownFlag = 1;
    // The low three bits, the base station colour code, are 5; with a PBCCH they become the
    // training sequence checked below.
    t->bsic = 0x2D;
    p_rrm_TargetCellPtr = t;
    v_rrm_ExitCampedCellTimerRunning = 1;
    EXPECT_EQ(rr01_32All_T_RRM_EXIT_CAMPED_CELL(nullptr), r.next) << r.what;
    Run();
    EXPECT_EQ(Of(r.request).size(), 1u) << r.what;
    EXPECT_EQ(v_rrm_ExitCampedCellTimerRunning, 0) << r.what;
    if (r.from == s_rrm_Ptr) {
      EXPECT_EQ(v_rrm_MacProcedure_AbortCause, 16) << r.what;
      // The move has to wait for the end of the abort, so RR is still camped on the old cell.
      EXPECT_EQ(p_rrm_CampedCellPtr, s) << r.what;
      continue;
    }
    EXPECT_EQ(p_rrm_CampedCellPtr, t) << r.what;
    EXPECT_EQ(rrm_CtxStatus(t), RRM_CTX_SERVING) << r.what;
    EXPECT_EQ(rrm_CtxStatus(s), RRM_CTX_NEAR) << r.what;
    if (r.pbcch) {
      EXPECT_EQ(v_rrm_Tsc, 5) << r.what;
    }
  }
  // A target that is the camped cell leaves RR where it is.
  SetUp();
  SetState(s_rrm_I51);
  // Serving returns the camped cell, so both pointers are equal and no request may go out.
  p_rrm_TargetCellPtr = Serving(871, 40);
  got.clear();
  EXPECT_EQ(rr01_32All_T_RRM_EXIT_CAMPED_CELL(nullptr), nullptr);
  Run();
  EXPECT_TRUE(got.empty());
}

TEST_F(GprsResel, NetworkModeToldOnceAsNoneThenAsThePsi1Gives) {
  Serving(871, 40)->PbcchPresentFlag = 1;
  v_rrm_NMO = 255;
  v_rrm_OldNMO = 255;
  // Gives the mode in the latest indication, or -1 when there was none, and drops the messages so
  // that the next call sees new ones alone.
  auto told = [this] {
    Run();
    const auto m = Of(CAPI_RMI_NMO_CHANGE_IND);
    const int mode = m.empty() ? -1 : m.back().body[0];
    got.clear();
    return mode;
  };
  rrm80_20NMOChangeIndNeeded(2);  // a PBCCH whose PSI1 is not read yet
  EXPECT_EQ(told(), 254);
  // 254 is sent in the message, but the stored mode stays at 255 until PSI1 brings a real one.
  EXPECT_EQ(v_rrm_NMO, 255);
  rrm80_20NMOChangeIndNeeded(2);
  rrm80_20NMOChangeIndNeeded(1);
  EXPECT_EQ(told(), -1);  // once only
  // A change of the stored mode makes the next call tell it once; the repeat after that is silent,
  // and so it is again with mode 0 below.
  v_rrm_NMO = 1;  // PSI1 stored
  rrm80_20NMOChangeIndNeeded(1);
  EXPECT_EQ(told(), 1);
  rrm80_20NMOChangeIndNeeded(1);
  EXPECT_EQ(told(), -1);
  v_rrm_NMO = 0;  // GPRS lost in the cell
  rrm80_20NMOChangeIndNeeded(3);
  EXPECT_EQ(told(), 0);
  rrm80_20NMOChangeIndNeeded(4);
  EXPECT_EQ(told(), -1);
}

TEST_F(GprsResel, DisplayFillsWhatNoNearCellTakes) {
  T_cell_info* s = Serving(871, 40);
  s->c31 = 7;
  s->c32 = 12;
  T_cell_info* n = Cell(600, 33);
  n->c31 = 3;
  n->c32 = -4;
  rrm81_21DisplayIdleCells();
  EXPECT_EQ(v_rrm_CampedCellArfcn, 871);
  EXPECT_EQ(v_rrm_CampedCellC31, 7);
  EXPECT_EQ(v_rrm_CampedCellC32, 12);
  EXPECT_EQ(a_rrm_NearCellList[0].arfcn, 600);
  EXPECT_EQ(a_rrm_NearCellList[0].c32, -4);
  // The single near cell takes entry 0 and the camped cell does not appear in this list. The other
  // entries must be overwritten, or a cell of an earlier display would remain; -125 and -1000 are
  // the values that also stand for no C31 and an infinite penalty.
  for (u8 i = 1; i < RRM_NEAR_DISPLAY; ++i) {
    const T_cell_trace& e = a_rrm_NearCellList[i];
    EXPECT_EQ(e.arfcn, 65535);
    EXPECT_EQ(e.level, 255);
    EXPECT_EQ(e.c31, -125);
    EXPECT_EQ(e.c32, -1000);
  }
}

}  // namespace

namespace {

using namespace rrmtest;

// The next candidate and how it is read: each of the seven actions, and the
// cell RR is still camped on as candidate.
TEST_F(GprsResel, CandidateActions) {
  struct Row {
    const char* what;
    const t_OperationDescriptor* from;
    u8 cause;
    bool gprs, pbcch, si13_known, synchronised, candidate;
    const t_OperationDescriptor* next;
    t_OperationType request;
  };
  // With path loss the camped cell is given up, so the candidate is read as RR's own cell and the
  // state changes. With a better cell RR stays camped and reads the candidate from where it is, so
  // no state is expected. During a transfer both causes lead to the abort. A GPRS cell whose SI13
  // position is unknown is read like a GSM cell.
  const Row rows[] = {
      {"1 GSM reading", s_rrm_I51, RRM_CR_PATH_LOSS, false, false, false, true, true, s_rrm_Cch, PH_IDLE_REQ},
      {"1 SI13 position unknown", s_rrm_I51, RRM_CR_PATH_LOSS, true, false, false, true, true, s_rrm_Cch,
       PH_IDLE_REQ},
      {"2 SI13 reading", s_rrm_I51, RRM_CR_PATH_LOSS, true, false, true, true, true, s_rrm_Cch, PH_PACK_IDLE_51_REQ},
      {"3 PBCCH reading", s_rrm_I52, RRM_CR_PATH_LOSS, true, true, false, true, true, s_rrm_Psa, PH_PACK_IDLE_52_REQ},
      {"4 synchronisation first", s_rrm_I51, RRM_CR_PATH_LOSS, true, false, true, false, true, s_rrm_Cch,
       PH_IS_BCCH_REQ},
      {"5 near-cell reading", s_rrm_I51, RRM_CR_BETTER_C32, true, false, true, true, true, nullptr,
       PH_PACK_READ_NEAR_BCCH_REQ},
      {"5 near-cell reading of a GSM cell", s_rrm_I52, RRM_CR_BETTER_CELL, false, false, false, true, true, nullptr,
       PH_PACK_READ_NEAR_BCCH_REQ},
      {"6 in transfer", s_rrm_Ptr, RRM_CR_BETTER_C32, true, true, false, true, true, nullptr,
       RAM_ABORT_MAC_PROCEDURE_REQ},
      {"6 in transfer, not synchronised", s_rrm_Ptr, RRM_CR_PATH_LOSS, true, false, false, false, true, nullptr,
       RAM_ABORT_MAC_PROCEDURE_REQ},
      {"7 no candidate", s_rrm_I51, RRM_CR_PATH_LOSS, true, false, false, true, false, s_rrm_Sel, PH_POWER_REQ},
  };
  const t_OperationType kRequests[] = {PH_IDLE_REQ,    PH_PACK_IDLE_51_REQ,        PH_PACK_IDLE_52_REQ,
                                       PH_IS_BCCH_REQ, PH_PACK_READ_NEAR_BCCH_REQ, PH_POWER_REQ,
                                       RAM_ABORT_MAC_PROCEDURE_REQ};
  for (const Row& r : rows) {
    SetUp();
    got.clear();
    SetState(r.from);
    v_rrm_ReselectionType = 3;
    v_rrm_MsMode = 3;
    v_rrm_CampedStatus = r.from == s_rrm_I51 ? RRM_PACKET_IDLE_CCCH : RRM_PACKET_IDLE_PCCCH;
    v_rrm_TimerCellReselectRunning = 1;
    v_rrm_ExitCampedCellTimerRunning = 0;
    v_rrm_L1aNotYetInPtr = 0;
    v_rrm_MacProcedure_AbortCause = 0;
    T_cell_info* s = Serving(871, 40);
    // Keeps the serving cell from being the candidate itself; the next test covers that case.
    s->flags |= RRM_CELL_TRIED;
    T_cell_info* c = Cell(600, 45);
    c->GprsReselParamRecvFlag = 1;
    c->Si3GprsIndicatorFlag = r.gprs;
    c->PbcchPresentFlag = r.pbcch;
    c->pbcch_location = r.pbcch ? 1 : 255;
    c->Si13PositionKnownFlag = r.si13_known;
    c->bsic = 0x2D;
    if (!r.synchronised) rrm_SetSyncStatus(c, RRM_SYNC_NEW);
    // Now both cells are tried, so the search ends empty and RR goes back to cell selection with a
    // power measurement.
    if (!r.candidate) c->flags |= RRM_CELL_TRIED;
    v_rrm_CellReselectReason = r.cause;
    EXPECT_EQ(rrm81_24SelectCellAndStartSiOrPsiAcq(), r.next) << r.what;
    Run();
    // Checks the whole set, so a second request beside the expected one fails as well.
    for (t_OperationType op : kRequests) {
      EXPECT_EQ(Of(op).size(), op == r.request ? 1u : 0u) << r.what << ": " << op;
    }
    if (r.request == PH_PACK_IDLE_51_REQ) {
      EXPECT_EQ(Of(r.request)[0].body[2], 4) << r.what;  // mode 3: no paging while reading
    }
    if (r.request == PH_PACK_IDLE_52_REQ) {
      EXPECT_EQ(v_rrm_Tsc, 5) << r.what;
      EXPECT_EQ(p_rrm_CampedCellPtr->bcch_arfcn, 600) << r.what;
    }
    if (r.request == PH_PACK_READ_NEAR_BCCH_REQ) {
      // The exit timer limits how long RR stays on the old cell; when it runs out, the target set
      // here is the cell RR moves to.
      EXPECT_EQ(v_rrm_ExitCampedCellTimerRunning, 1) << r.what;
      EXPECT_EQ(p_rrm_TargetCellPtr, rrm_FindCell(600)) << r.what;
      EXPECT_EQ(p_rrm_CampedCellPtr->bcch_arfcn, 871) << r.what;  // still camped
    }
    if (r.request == RAM_ABORT_MAC_PROCEDURE_REQ) {
      // Cause 3 belongs to an abort for a candidate; when the exit timer runs out the cause is 16.
      EXPECT_EQ(v_rrm_MacProcedure_AbortCause, 3) << r.what;
    }
  }
}

TEST_F(GprsResel, TheCampedCellAsCandidateEndsTheReselection) {
  // The exit timer running stands for a near cell being read at that moment.
  for (const bool exit_timer : {true, false}) {
    SetUp();
    got.clear();
    SetState(s_rrm_I51);
    v_rrm_ReselectionType = 3;
    v_rrm_MsMode = 3;
    v_rrm_CampedStatus = RRM_PACKET_IDLE_CCCH;
    v_rrm_TimerCellReselectRunning = 1;
    T_cell_info* s = Serving(871, 40);
    s->GprsReselParamRecvFlag = 1;
    s->Si3GprsIndicatorFlag = 1;
    s->Si13PositionKnownFlag = 1;
    // Cell 600 is stronger but tried, which leaves the camped cell as the best candidate.
    Cell(600, 45)->flags |= RRM_CELL_TRIED;
    v_rrm_LastCampedArfcn = 871;
    v_rrm_ExitCampedCellTimerRunning = exit_timer;
    v_rrm_CellReselectReason = RRM_CR_BETTER_CELL;
    EXPECT_EQ(rrm81_24SelectCellAndStartSiOrPsiAcq(), nullptr);
    Run();
    EXPECT_EQ(v_rrm_CellReselectReason, RRM_CR_NONE);
    EXPECT_EQ(p_rrm_TargetCellPtr, nullptr);
    EXPECT_EQ(v_rrm_ExitCampedCellTimerRunning, 0);
    EXPECT_EQ(p_rrm_CampedCellPtr->bcch_arfcn, 871);
    // Only the packet idle request, and only when a near cell was being read.
    ASSERT_EQ(got.size(), exit_timer ? 1u : 0u);
    if (exit_timer) {
      EXPECT_EQ(Last().op, PH_PACK_IDLE_51_REQ);
      EXPECT_NE(Last().body[2], 4);  // mode 1: paging again
    }
  }
}

// The criteria traces of a measurement period on PCCCH: the serving cell
// and the traced near cells in ascending order, unknown where a near cell
// is not synchronised, encoded high octet first.
TEST_F(GprsResel, CriteriaTracesOnPccch) {
  v_rrm_CampedStatus = RRM_PACKET_IDLE_PCCCH;
  T_cell_info* s = Serving(871, 40);
  s->hcs_thr = 5;
  s->PbcchPresentFlag = 1;
  // Added out of order, so that the ascending order in the trace can come from sorting alone.
  for (u16 a : {620, 600, 610}) {
    T_cell_info* n = Cell(a, 30);
    n->hcs_thr = 5;
    n->penalty_time_timer = 1000;
    rrm_SetCtxStatus(n, RRM_CTX_NEAR_PCCCH);
  }
  // Cell 610 keeps its place in the trace but gives no values.
  rrm_SetSyncStatus(rrm_FindCell(610), RRM_SYNC_NEW);
  Measure(1, 40, {{600, 30}, {610, 30}, {620, 36}});
  EXPECT_EQ(v_rrm_ArfcnTrace.v_NbrOfNear, 3);
  EXPECT_EQ(v_rrm_ArfcnTrace.nei_arfcn[0], 600);
  EXPECT_EQ(v_rrm_ArfcnTrace.nei_arfcn[2], 620);
  EXPECT_EQ(v_rrm_ArfcnTrace.nei_arfcn[3], 65535);
  EXPECT_EQ(v_rrm_C31Trace.serv_c31, 30);
  // The threshold 5 takes off 10: 30 - 10 = 20 for cell 600, and for 620, averaged to (30 + 36) /
  // 2 = 33, the result is 23. Cell 610 and the three unused entries are unknown, -128.
  const s8 c31[6] = {20, -128, 23, -128, -128, -128};
  for (u8 i = 0; i < 6; ++i) EXPECT_EQ(v_rrm_C31Trace.nei_c31[i], c31[i]) << int(i);
  EXPECT_EQ(v_rrm_C32Trace.serv_c32, 40);
  EXPECT_EQ(v_rrm_C1Trace.nei_c1[1], static_cast<s16>(0x8000));
  u8 out[16];
  rrm81_EncodeC32Trace(out);
  // Two octets for the serving cell, two for each of the six neighbours and two zeros at the end.
  // Unknown is -32768, which goes out as 0x80, 0.
  const u8 want[16] = {0, 40, 0, 30, 0x80, 0, 0, 33, 0x80, 0, 0x80, 0, 0x80, 0, 0, 0};
  EXPECT_EQ(Bytes(out, out + 16), Bytes(want, want + 16));
  // Not valid: every entry unknown.
  rrm81_20BuildC1C31C32Trace(0);
  EXPECT_EQ(v_rrm_C31Trace.serv_c31, -128);
  EXPECT_EQ(v_rrm_C32Trace.nei_c32[0], -32768);
  EXPECT_EQ(v_rrm_C1Trace.serv_c1, static_cast<s16>(0x8000));
}

}  // namespace
