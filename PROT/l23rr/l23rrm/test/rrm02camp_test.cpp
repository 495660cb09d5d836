// Camping: the reselection decision, selection's answers, page modes, the
// PLMN list search's edges and the supervisors' channel list.
#include <cstring>

#include "dsm.h"
#include "hkbd.h"
#include "rrm02camp.h"
#include "rrmtest.h"

namespace {

using namespace rrmtest;

// Fixture for camping in normal service. The selected PLMN equals the first three octets of the
// area identity that Cell writes, so cells made by it belong to that PLMN until a test changes one
// of the two.
class Camp : public RrTest {
 protected:
  void SetUp() override {
    RrTest::SetUp();
    rrm60_22Init();
    ClearCells();
    v_rrm_CampedStatus = RRM_CAMPED_NORMAL;
    // A counter above zero means that the location area changed a short while ago and makes
    // another change harder; 0 keeps this out of tests that do not ask for it.
    v_rrm_LaChangeCounter = 0;
    s_rrm_SelectedPlmn = {{0x00, 0xF1}, 0x10};
  }
  // Adds a synchronised cell with level 40 and no flags, so that C2 and the location area are what
  // set cells apart. lac goes into the last octet of the area identity. The pointer refers to a
  // row of the cell list and must not be used after ClearCells.
  static T_cell_info* Cell(u16 arfcn, s16 c2, u8 lac) {
    T_cell_info* c = AddCell(arfcn, 40, c2);
    const u8 lai[5] = {0x00, 0xF1, 0x10, 0x00, lac};
    std::memcpy(c->lai, lai, 5);
    c->flags = 0;
    rrm_SetSyncStatus(c, RRM_SYNC_OK);
    return c;
  }
};

TEST_F(Camp, BetterNeighbourChangesAtTheSecondEvaluation) {
  struct Row {
    const char* what;
    s16 c2;
    u8 lac;
    bool second;
    u8 la_change = 0;  // seconds left of the last LA change's 15
  };
  // Serving C2 20, introduced hysteresis 3, CRH 4 (SI3 octet 14).
  const Row rows[] = {
      {"same LA, hi + 1", 24, 1, true},
      {"same LA, hi", 23, 1, false},
      {"other LA, hi + CRH", 27, 2, false},
      {"other LA, hi + CRH + 1", 28, 2, true},
      {"other LA soon after a change, hi + CRH + 5", 32, 2, false, 15},
      {"other LA soon after a change, hi + CRH + 6", 33, 2, true, 15},
  };
  // The neighbour has to exceed the limit, not just reach it. In the same area that is 20 + 3 =
  // 23, so 24 wins. Another area adds CRH: 27 fails and 28 wins. Soon after a change 5 more are
  // asked for: 32 fails and 33 wins.
  for (const Row& r : rows) {
    v_rrm_LaChangeCounter = r.la_change;
    ClearCells();
    T_cell_info* s = Cell(871, 20, 1);
    p_rrm_CampedCellPtr = s;
    Cell(880, r.c2, r.lac);
    // CRH sits in the top three bits of the octet in steps of 2 dB, so the value 2 stands for 4
    // dB.
    a_rrm_CampedSysinfo[RRM_SLOT_SI3][14] = 2 << 5;
    u8 cause = RRM_CR_NONE;
    // The first evaluation must refuse in each row, even where the neighbour is good enough; a
    // change takes a second evaluation with the same result.
    EXPECT_FALSE(rrm58_18CellChangeNeeded(&cause)) << r.what;
    // The serving cell is looked up and set again so that the second evaluation compares the same
    // two cells as the first.
    p_rrm_CampedCellPtr = rrm_FindCell(871);
    EXPECT_EQ(rrm58_18CellChangeNeeded(&cause), r.second) << r.what;
    if (r.second) {
      EXPECT_EQ(cause, RRM_CR_BETTER_CELL) << r.what;
    }
  }
}

TEST_F(Camp, LimitedServiceTakesOnlySynchronisedBetterCells) {
  v_rrm_CampedStatus = RRM_CAMPED_ANY;
  p_rrm_CampedCellPtr = Cell(871, 10, 1);
  T_cell_info* n = Cell(880, 30, 2);
  // With C2 30 against 10 the neighbour is far better, so the failed synchronisation is what must
  // hold it back.
  rrm_SetSyncStatus(n, RRM_SYNC_FAILED);
  u8 cause = RRM_CR_NONE;
  // Three rounds go one beyond the second evaluation, at which a usable neighbour would be taken.
  for (int i = 0; i < 3; ++i) {
    p_rrm_CampedCellPtr = rrm_FindCell(871);
    EXPECT_FALSE(rrm58_18CellChangeNeeded(&cause));
  }
}

TEST_F(Camp, NewPlmnWithoutItsCellHasNoCandidate) {
  p_rrm_CampedCellPtr = Cell(871, 20, 1);
  Cell(880, 30, 1);
  // Both cells carry the PLMN octets 00 F1 10. Selecting 00 F2 20 leaves none that fits, so the
  // reselection must end with 0 although 880 is strong and synchronised.
  s_rrm_SelectedPlmn = {{0x00, 0xF2}, 0x20};
  rrm58_25InitCellRes(RRM_CR_NEW_PLMN);
  EXPECT_EQ(rrm58_29ReselectCellLeft(), 0);
}

TEST_F(Camp, EstablishmentDuringSelection) {
  SetState(s_rrm_Sel);
  const Bytes req = {0, 1, 0};
  // v_rrm_Abort decides the answer. At 0 or 2 the request is released at once and the variable
  // ends at 2; at 1 there is no release and it goes back to 0. The selection itself goes on in all
  // three cases.
  for (u8 abort : {0, 2, 1}) {
    got.clear();
    v_rrm_Abort = abort;
    Inject(RR_ESTABLISH_REQ, req, PROCESS_MM);
    const auto rel = Of(RR_RELEASE_IND);
    if (abort == 1) {
      EXPECT_TRUE(rel.empty());
    } else {
      ASSERT_EQ(rel.size(), 1u) << int(abort);
      EXPECT_EQ(rel[0].body[1], 3);
    }
    EXPECT_EQ(v_rrm_Abort, abort == 1 ? 0 : 2);  // a release answers the request
    EXPECT_EQ(State(), s_rrm_Sel);
  }
}

TEST_F(Camp, PageModesMoveOnlyBetweenNormalAndReorganisation) {
  SetState(s_rrm_Idl);
  struct Row {
    u8 before, in, after;
  };
  // Mode 1 is not stored: coming from 0 it leaves 0. A 2 is taken from either side, and from 2 a 0
  // leads back to normal.
  const Row rows[] = {{0, 1, 0}, {1, 2, 2}, {2, 0, 0}, {2, 2, 2}, {0, 2, 2}};
  for (const Row& r : rows) {
    v_rrm_PageMode = r.before;
    v_rrm_PowerCampaignOccur = 1;
    Inject(PH_PAGE_MODE_IND, {r.in});
    EXPECT_EQ(v_rrm_PageMode, r.after) << int(r.before) << "->" << int(r.in);
    // The mark of a power campaign is cleared when reorganisation is left, as in the row from 2 to
    // 0, and is kept in the others.
    EXPECT_EQ(v_rrm_PowerCampaignOccur, r.before == 2 && r.in <= 1 ? 0 : 1);
  }
}

TEST_F(Camp, IdleEntryInAModeOutsideTheListIsReportedAndOrdersNothing) {
  rr02_20ProcessIdleMode(9);
  // The function is called directly and not through Inject, so Run has to come before got is read;
  // without it an empty got would prove nothing.
  Run();
  EXPECT_TRUE(HasGd(0x0C021409));
  EXPECT_TRUE(got.empty());
}

TEST_F(Camp, PlmnAbortOutsideASearchChangesNothing) {
  SetState(s_rrm_Idl);
  Inject(RR_GET_PLMN_ABORT_REQ, {}, PROCESS_MM);
  EXPECT_TRUE(HasGd(0x0C0D0801));
  EXPECT_EQ(State(), s_rrm_Idl);
  EXPECT_TRUE(got.empty());
}

TEST_F(Camp, DeactivationLeavesEveryStateForNull) {
  for (const t_OperationDescriptor* s : {s_rrm_Sel, s_rrm_Idl, s_rrm_Emi, s_rrm_Cch, s_rrm_Gap}) {
    got.clear();
    SetState(s);
    Inject(RR_DEACT_REQ, {}, PROCESS_MM);
    EXPECT_EQ(State(), s_rrm_Null);
    EXPECT_EQ(Of(PH_INIT_REQ).size(), 1u);
    const auto fs = Of(CAPI_RMI_FIELD_STRENGTH_IND);
    // Leaving service is shown to the user as well: one field strength of 0 goes to SPP, whichever
    // state was left.
    ASSERT_EQ(fs.size(), 1u);
    EXPECT_EQ(fs[0].to, rtk_MakeIdentity(0, PROCESS_SPP));
    EXPECT_EQ(fs[0].body, Bytes{0});
    // No PLMN search was open, so deactivation must not answer one, neither with a result nor with
    // a refusal.
    EXPECT_TRUE(Of(RR_GET_PLMN_CNF).empty() && Of(RR_GET_PLMN_REJ).empty());
  }
}

TEST_F(Camp, ChannelListPacksTenBitsPerCarrier) {
  // The list ends at RRM_ARFCN_NONE. Five carriers of ten bits make 50 bits, rounded up to 7
  // octets; with the length octet in front the function returns 8.
  const T_radio_freq_no ba[] = {1, 2, 871, 1023, 512, RRM_ARFCN_NONE};
  u8 out[41];
  EXPECT_EQ(rrm65_04CreBcchChannelListPar(ba, out), 8);
  // The bits run on across octets, highest first. 1 is 0000000001 and 2 is 0000000010, which gives
  // 00, 40 and the high half of 2D; 871 is 1101100111 and supplies the rest of 2D and the start of
  // 9F. The last six bits are zero filling.
  EXPECT_EQ(Bytes(out, out + 8), (Bytes{7, 0x00, 0x40, 0x2D, 0x9F, 0xFF, 0x80, 0x00}));
}

TEST_F(Camp, FieldStrengthWithoutACampedCell) {
  p_rrm_CampedCellPtr = nullptr;
  rrm55_03sendFieldBarInfoToMMI(0);
  rrm55_03sendFieldBarInfoToMMI(1);
  Run();
  const auto fs = Of(CAPI_RMI_FIELD_STRENGTH_IND);
  ASSERT_EQ(fs.size(), 2u);
  EXPECT_EQ(fs[0].body, Bytes{0});
  EXPECT_TRUE(HasGd(0x0C370100));
  // 255 marks that no field strength is known, while the message to the user carries 0.
  EXPECT_EQ(v_rrm_CampedFieldStrength, 255);
}

}  // namespace

namespace {

// A return value of 0 is the refusal. Modes 0x0B and 0x13 get it when the test card is in; 0x03
// and 0xFF are accepted with either card.
TEST(DataServices, WithoutADataCallOnlyTheTestCardRefusesItsModes) {
  for (u8 test_card : {0, 1}) {
    v_dsm_TestSimCard = test_card;
    for (u8 mode : {0x03, 0x0B, 0x13, 0xFF}) {
      const bool refused = test_card == 1 && (mode == 0x0B || mode == 0x13);
      EXPECT_EQ(dsm1_05ModifyReq(0x08, mode) == 0, refused) << int(test_card) << " " << int(mode);
    }
  }
  // This test has no fixture to restore the global, so it puts the normal card back for the tests
  // that run after it.
  v_dsm_TestSimCard = 0;
}

}  // namespace

namespace {

using namespace rrmtest;

TEST_F(Camp, FallbackWalkGivesUpAfterSixTriedOrDelayedRows) {
  // One pass stays just below the limit of six counted rows and the other reaches it; the rest of
  // the list is the same, so the limit alone decides whether 101 is found.
  for (u8 counted : {5, 6}) {
    ClearCells();
    p_rrm_CampedCellPtr = nullptr;
    v_rrm_LastCampedArfcn = RRM_ARFCN_NONE;
    for (u8 i = 0; i < counted; ++i) {
      T_cell_info* c = Cell(static_cast<u16>(10 + i), 30, 1);
      c->flags |= RRM_CELL_C1_NOT_OK;  // none taken by the first choice
      // Tried and delayed rows alternate to show that both kinds count towards the same limit:
      // five rows are three delayed and two tried, six are three of each.
      if (i % 2) {
        c->flags |= RRM_CELL_TRIED;
      } else {
        c->timer_counters = 10;
      }
    }
    // This row is rejected for its level of 1 without being counted. If it were counted, it would
    // be the sixth in the pass with five rows, and 101 would never be reached.
    T_cell_info* weak = Cell(100, -20, 1);  // fresh, but too weak
    weak->rx_level = 1;
    weak->flags |= RRM_CELL_C1_NOT_OK;
    T_cell_info* ok = Cell(101, -30, 1);
    ok->flags |= RRM_CELL_C1_NOT_OK;  // passed over by the first choice
    v_rrm_CellReselectReason = RRM_CR_RADIO_FAILURE;
    v_rrm_ReselectionType = 2;
    const u8 found = rrm58_29ReselectCellLeft();
    EXPECT_EQ(found, counted == 5 ? 1 : 0) << int(counted);
    if (found) {
      EXPECT_EQ(p_rrm_SearchedCellPtr->bcch_arfcn, 101);
    }
  }
}

TEST_F(Camp, NewCellBeatenByAnUntriedRowIsNotAccepted) {
  const Bytes si3 = {0x49, 0x06, 0x1B, 0x1B, 0x39, 0x00, 0xF1, 0x10, 0x00, 0x01, 0xC9, 0x03,
                     0x05, 0x27, 0x47, 0x00, 0xE5, 0x04, 0x00, 0x2B, 0x2B, 0x2B, 0x2B};
  // The reselection is judged from stored system information. The SI3 carries the same PLMN and
  // area as the cells below, and octet 14 (0x47) has 2 in its top three bits, a CRH of 4 dB. For
  // SI2 and SI4 the protocol discriminator and the message type are filled in.
  std::memcpy(a_rrm_CampedSysinfo[RRM_SLOT_SI3], si3.data(), si3.size());
  for (u8 slot : {RRM_SLOT_SI2, RRM_SLOT_SI4}) {
    a_rrm_CampedSysinfo[slot][1] = 0x06;
    a_rrm_CampedSysinfo[slot][2] = slot == RRM_SLOT_SI2 ? RRM_MT_SI2 : RRM_MT_SI4;
  }
  struct Row {
    u8 other_level;
    bool accepted;
  };
  for (const Row& r : {Row{30, true}, Row{60, false}}) {
    ClearCells();
    T_cell_info* n = Cell(871, 0, 1);
    n->rx_level = 40;
    n->flags |= RRM_CELL_TRIED;
    // The row's value goes in as the C2 of 875, whose level is the 40 that Cell gives to all; 30
    // does not beat the new cell and 60 does.
    Cell(875, static_cast<s16>(r.other_level), 1);
    p_rrm_CampedCellPtr = n;
    // The last area is made equal to the new cell's, so the choice is not affected by a change of
    // area.
    std::memcpy(v_rrm_LastCampedLai, n->lai, 5);
    v_rrm_LastCampedArfcn = 900;
    v_rrm_LastCampedC1 = 10;
    v_rrm_CellReselectReason = RRM_CR_RADIO_FAILURE;
    EXPECT_EQ(rrm58_17CellChangeAccepted(), r.accepted) << int(r.other_level);
    // An accepted cell keeps its tried mark. A refused one loses it, so it is again an ordinary
    // candidate for a later choice.
    EXPECT_EQ((n->flags & RRM_CELL_TRIED) != 0, r.accepted) << int(r.other_level);
  }
}

TEST_F(Camp, BetterCellWaitsForTheRunningReselectionButARadioFailureReplacesIt) {
  SetState(s_rrm_Idl);
  p_rrm_CampedCellPtr = Cell(871, 20, 1);
  v_rrm_TimerCellReselectRunning = 1;
  v_rrm_CellReselectReason = RRM_CR_BETTER_C32;
  // A null return means that no state change follows, and the reason of the reselection already
  // running must not be overwritten. A radio failure is more urgent: it replaces the reason
  // although the timer still runs.
  EXPECT_EQ(rr02_03InitCellRes(RRM_CR_BETTER_CELL), nullptr);
  EXPECT_EQ(v_rrm_CellReselectReason, RRM_CR_BETTER_C32);
  rr02_03InitCellRes(RRM_CR_RADIO_FAILURE);
  EXPECT_EQ(v_rrm_CellReselectReason, RRM_CR_RADIO_FAILURE);
  v_rrm_TimerCellReselectRunning = 0;
}

// Camp with a serving cell on 871 in state Idl. serving points into the cell list, so tests that
// call ClearCells must not use it afterwards.
class Idle : public Camp {
 protected:
  void SetUp() override {
    Camp::SetUp();
    SetState(s_rrm_Idl);
    serving = Cell(871, 20, 1);
    p_rrm_CampedCellPtr = serving;
    v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS;
  }
  // Sends an SI3 for the serving carrier as if read from the air. Barring is one bit of the RACH
  // control octet, the difference between 0xE5 and 0xE7. In the rest octets 0x2B is padding; the
  // first bit of 0xC0 announces selection parameters and the second is the cell bar qualifier.
  void Si3(bool barred, bool cbq) {
    Bytes b = {0x49, 0x06, 0x1B, 0x1B, 0x39, 0x00, 0xF1, 0x10, 0x00, 0x01, 0xC9, 0x03,
               0x05, 0x27, 0x47, 0x00, static_cast<u8>(barred ? 0xE7 : 0xE5), 0x04, 0x00};
    const Bytes rest = cbq ? Bytes{0xC0, 0x00, 0x2B, 0x2B} : Bytes{0x2B, 0x2B, 0x2B, 0x2B};
    b.insert(b.end(), rest.begin(), rest.end());
    // Two octets precede the 23 of the message and one follows, so the ARFCN begins at the even
    // offset 26.
    Inject(PH_CCCH_IND, Cat({{2, 0}, b, {0}, Ph16(871)}));
  }
  T_cell_info* serving = nullptr;
};

TEST_F(Idle, BarredServingCellIsLeftUnlessItIsLowPriority) {
  Si3(false, false);
  ASSERT_EQ(State(), s_rrm_Idl);
  // The qualifier is set both in the cell's row and in the message. Together with the bar it means
  // low priority, not forbidden, so the mobile stays and starts no reselection.
  serving->cell_bar_qualify = 1;
  Si3(true, true);
  EXPECT_EQ(State(), s_rrm_Idl);
  EXPECT_EQ(v_rrm_CellReselectReason, RRM_CR_NONE);
  serving->cell_bar_qualify = 0;
  // Barred for good: with no other cell, a new selection.
  Si3(true, false);
  EXPECT_EQ(State(), s_rrm_Sel);
  EXPECT_EQ(Of(RR_ACT_REJ).size(), 1u);
}

TEST_F(Idle, EstablishmentStartsTheAccessOrIsReleased) {
  v_rrm_AccessAllowed = 1;
  rrm_SetFlag(RRM_EMERGENCY_CALL_ALLOWED);
  const Bytes normal = {0, 0x00, 3, 0x05, 0x24, 0x11};
  Inject(RR_ESTABLISH_REQ, normal, PROCESS_MM);
  EXPECT_EQ(State(), s_rrm_Wae);
  EXPECT_EQ(Of(PH_FULL_CCCH_REQ).size(), 1u);
  // The first request has moved on to the access, so Idl is set again. The same request then meets
  // a barred class and has to be released to MM without leaving Idl.
  SetState(s_rrm_Idl);
  got.clear();
  rrm_SetFlag(RRM_MS_CLASS_NOT_ALLOWED);
  Inject(RR_ESTABLISH_REQ, normal, PROCESS_MM);
  EXPECT_EQ(State(), s_rrm_Idl);
  const auto rel = Of(RR_RELEASE_IND);
  ASSERT_EQ(rel.size(), 1u);
  EXPECT_EQ(rel[0].body[1], 10);
}

TEST_F(Idle, HomeSearchDuringNonDrxIsRefused) {
  v_rrm_NonDrxFlags = 2;
  Inject(RR_GET_HPLMN_REQ, {}, PROCESS_MM);
  EXPECT_EQ(State(), s_rrm_Idl);
  EXPECT_EQ(Of(RR_GET_HPLMN_REJ).size(), 1u);
  v_rrm_NonDrxFlags = 0;
}

TEST_F(Idle, T3122ExpiryIsReportedInIdlAndOnlyNotedInCch) {
  Inject(rrm_TimerOp(T3122), {});
  EXPECT_EQ(Of(RR_ACT_IND).size(), 1u);
  EXPECT_FALSE(rrm_Flag(RRM_T3122_HAS_EXPIRED));
  got.clear();
  SetState(s_rrm_Cch);
  Inject(rrm_TimerOp(T3122), {});
  EXPECT_TRUE(Of(RR_ACT_IND).empty());
  // In Cch the flag is the one trace of the expiry. In Idl it is the other way round: MM gets the
  // indication and the flag stays clear.
  EXPECT_TRUE(rrm_Flag(RRM_T3122_HAS_EXPIRED));
}

TEST_F(Idle, ReselectionTakingTooLongStartsASelection) {
  SetState(s_rrm_Cch);
  v_rrm_TimerCellReselectRunning = 1;
  Inject(rrm_TimerOp(T_RRM_CELL_RES), {});
  EXPECT_EQ(State(), s_rrm_Sel);
  const auto rej = Of(RR_ACT_REJ);
  ASSERT_EQ(rej.size(), 1u);
  EXPECT_EQ(rej[0].body[0], 0);
  // The new selection begins with a power measurement, and the timer that ended the reselection
  // must be marked as stopped.
  EXPECT_EQ(Of(PH_POWER_REQ).size(), 1u);
  EXPECT_EQ(v_rrm_TimerCellReselectRunning, 0);
}

TEST_F(Idle, TimingAdvanceIsZeroOutsideDedicatedStates) {
  s_rrm_Assign.timing_advance = 7;
  for (const t_OperationDescriptor* s : {s_rrm_Idl, s_rrm_Gap, s_rrm_Es0}) {
    got.clear();
    SetState(s);
    Inject(CAPI_RMI_TIMING_ADVANCE_REQ, {}, PROCESS_SPP);
    const auto cnf = Of(CAPI_RMI_TIMING_ADVANCE_CNF);
    ASSERT_EQ(cnf.size(), 1u);
    // The stored advance 7 is returned in all three states. The first octet is what differs: 1 in
    // Es0 and 0 in Idl and Gap, telling the receiver whether the value is in use.
    EXPECT_EQ(cnf[0].body, (Bytes{static_cast<u8>(s == s_rrm_Es0 ? 1 : 0), 7}));
  }
}

TEST_F(Idle, MeasurementResultsAndTheChannelList) {
  s_rrm_IdleBaCells.v_Header = RRM_BA_VALIDITY;
  const T_radio_freq_no ba[] = {512, 600, 871, 880, 1023};
  for (u8 i = 0; i < 5; ++i) s_rrm_IdleBaCells.rf_nei_cell_channels[i] = ba[i];
  s_rrm_IdleBaCells.rf_nei_cell_channels[5] = RRM_ARFCN_NONE;
  rrm65_06CreMeasReport(&s_rrm_IdleBaCells, 255, 33, 255, 255);
  const Bytes nmr(s_rrm_NMR, s_rrm_NMR + RRM_NMR_SIZE);
  EXPECT_EQ(nmr[0], 16);
  EXPECT_EQ(nmr[1] & 0x3F, 33);
  // With 255 for all four values there is nothing to report, and the earlier result must stay as
  // it was.
  rrm65_06CreMeasReport(&s_rrm_IdleBaCells, 255, 255, 255, 255);
  EXPECT_EQ(Bytes(s_rrm_NMR, s_rrm_NMR + RRM_NMR_SIZE), nmr);
  Inject(CAPI_RMI_NET_MEASURE_INF_REQ, {}, PROCESS_SPP);
  const auto cnf = Of(CAPI_RMI_NET_MEASURE_INF_CNF);
  ASSERT_EQ(cnf.size(), 1u);
  // The answer is the 17 octets of measurement results followed by 41 for the channel list. Octet
  // 17 is therefore the length octet of the list: five carriers take 50 bits, hence 7 octets.
  ASSERT_EQ(cnf[0].body.size(), 58u);
  EXPECT_EQ(Bytes(cnf[0].body.begin(), cnf[0].body.begin() + 17), nmr);
  EXPECT_EQ(cnf[0].body[17], 7);
}

TEST_F(Idle, EveryThirteenthReportInLimitedServiceRunsDownTheDelays) {
  SetState(s_rrm_Emi);
  v_rrm_CampedStatus = RRM_CAMPED_ANY;
  // Changing the third octet of the area identity takes the only cell out of the selected PLMN, so
  // the delays are run down.
  serving->lai[2] = 0x20;  // no cell of the selected PLMN
  v_rrm_ReattemptDelaySubTick = 0;
  const Bytes report = Cat({Ph16(871), {20, 0}, {0, 0, 0, 0}});
  for (int i = 1; i <= 13; ++i) {
    Inject(PH_IDLE_MEASURE_IND, report);
    // The count rises with each report and is 0 again at the thirteenth, which is when the delays
    // are served.
    EXPECT_EQ(v_rrm_ReattemptDelaySubTick, i % 13) << i;
  }
}

TEST_F(Idle, PlmnListKeepsTheStrongerCellOfAPlmn) {
  struct Row {
    const char* what;
    u8 first_level, first_cbq, second_level, second_cbq;
    u16 kept;
  };
  // Priority comes before level. A second cell at 30 does not replace one at 20 if it is low
  // priority, while a normal one at 20 replaces a low priority one at 30. Level decides between
  // cells of equal priority.
  const Row rows[] = {
      {"stronger second", 20, 0, 30, 0, 2},
      {"weaker second", 30, 0, 20, 0, 1},
      {"stronger but low priority", 20, 0, 30, 1, 1},
      {"low priority replaced by normal", 30, 1, 20, 0, 2},
  };
  for (const Row& r : rows) {
    ClearCells();
    std::memset(&s_rrm_PlmnList, 0, sizeof s_rrm_PlmnList);
    SetState(s_rrm_Emi);
    v_rrm_CampedStatus = RRM_CAMPED_ANY;
    for (u16 a : {1, 2}) {
      T_cell_info* c = AddCell(a, a == 1 ? r.first_level : r.second_level);
      c->cell_bar_qualify = a == 1 ? r.first_cbq : r.second_cbq;
      const Bytes si3 = {0x49, 0x06, 0x1B, 0, 1, 0x00, 0xF1, 0x20, 0x00, 0x05, 0xC9, 0x03,
                         0x05, 0x27, 0x07, 0x00, 0xE5, 0x04, 0x00, 0x2B, 0x2B, 0x2B, 0x2B};
      Received(PH_CCCH_IND, Cat({{2, 0}, si3, {0}, Ph16(a)}));
      rrm57_06PlmnFound(0);
    }
    // Both cells send the same PLMN, so the list must hold one entry, with the carrier of the
    // better cell.
    ASSERT_EQ(s_rrm_PlmnList.Number, 1) << r.what;
    EXPECT_EQ(s_rrm_PlmnList.arfcn[0], r.kept) << r.what;
  }
}

TEST_F(Idle, PlmnListHoldsTenAndNeverTheZeroPlmn) {
  SetState(s_rrm_Emi);
  v_rrm_CampedStatus = RRM_CAMPED_ANY;
  std::memset(&s_rrm_PlmnList, 0, sizeof s_rrm_PlmnList);
  // Twelve PLMNs are offered. The first is all zeros and must be skipped; the next eleven differ
  // in the last octet, 0x11 to 0x1B, and the eleventh finds the ten places taken.
  for (u8 i = 0; i <= 11; ++i) {
    ClearCells();
    AddCell(10, 30);
    const u8 mnc = i == 0 ? 0x00 : static_cast<u8>(0x10 + i);
    const u8 mcc = i == 0 ? 0x00 : 0x00;
    const u8 mcc2 = i == 0 ? 0x00 : 0xF1;
    const Bytes si3 = {0x49, 0x06, 0x1B, 0, 1, mcc, mcc2, mnc, 0x00, 0x05, 0xC9, 0x03,
                       0x05, 0x27, 0x07, 0x00, 0xE5, 0x04, 0x00, 0x2B, 0x2B, 0x2B, 0x2B};
    Received(PH_CCCH_IND, Cat({{2, 0}, si3, {0}, Ph16(10)}));
    rrm57_06PlmnFound(0);
  }
  EXPECT_EQ(s_rrm_PlmnList.Number, 10);
  for (u8 k = 0; k < 10; ++k) EXPECT_NE(s_rrm_PlmnList.Plmn[k].mnc, 0) << int(k);
}

TEST_F(Idle, PlmnMetBeforeTheListSearchIsInItsAnswer) {
  SetState(s_rrm_Emi);
  v_rrm_CampedStatus = RRM_CAMPED_ANY;
  std::memset(&s_rrm_PlmnList, 0, sizeof s_rrm_PlmnList);
  std::memset(&s_rrm_VisiblePlmnList, 0, sizeof s_rrm_VisiblePlmnList);
  ClearCells();
  AddCell(10, 30);
  const Bytes si3 = {0x49, 0x06, 0x1B, 0, 1, 0x00, 0xF1, 0x20, 0x00, 0x05, 0xC9, 0x03,
                     0x05, 0x27, 0x07, 0x00, 0xE5, 0x04, 0x00, 0x2B, 0x2B, 0x2B, 0x2B};
  // Met while camping, then again during the list search.
  for (bool search : {false, true}) {
    if (search) rrm_SetFlag(RRM_ALL_PLMNS_SEARCH);
    Received(PH_CCCH_IND, Cat({{2, 0}, si3, {0}, Ph16(10)}));
    rrm57_06PlmnFound(0);
  }
  rrm_ClearFlag(RRM_ALL_PLMNS_SEARCH);
  EXPECT_EQ(s_rrm_PlmnList.Number, 1);
  rrm54_08CreRrGetPlmnCnf();
  Run();
  const auto cnf = Of(RR_GET_PLMN_CNF);
  ASSERT_EQ(cnf.size(), 1u);
  ASSERT_GE(cnf[0].body.size(), 6u);
  // The answer starts with the three PLMN octets, and the last two octets compared are the
  // location area code 0x0005 from the SI3.
  EXPECT_EQ(Bytes(cnf[0].body.begin(), cnf[0].body.begin() + 6), (Bytes{0x00, 0xF1, 0x20, 1, 0x00, 0x05}));
}

TEST_F(Idle, PowerIndicationReadsAtMost548PairsAndEndsAFastCampaignAtOnce) {
  SetState(s_rrm_Emi);
  v_rrm_CampedStatus = RRM_CAMPED_ANY;
  v_rrm_FreqBandReq = {{2, 4, 0, 0}, 0, 0};
  v_rrm_BaListNoService = 1;
  Bytes b;
  // Each entry is an ARFCN and two octets, the first being the level. The carriers repeat after
  // 300, so all 548 entries lie between 512 and 811, well away from the 850 to 879 added past the
  // bound.
  for (u16 i = 0; i < 548; ++i) b = Cat({b, Ph16(static_cast<u16>(512 + i % 300)), {10, 0}});
  for (u16 i = 0; i < 30; ++i) b = Cat({b, Ph16(static_cast<u16>(850 + i)), {20, 0}});  // past the bound
  Inject(PH_POWER_IND, b);
  EXPECT_TRUE(rrm_Flag(RRM_POWER_IND_RECEIVED));
  EXPECT_EQ(v_rrm_FreqBandReq.index, 0);
  EXPECT_EQ(v_rrm_FastPwr, 0);
  EXPECT_TRUE(Of(PH_POWER_REQ).empty());
  // The last entry within the bound has index 547, and 547 % 300 is 247, so its carrier is 759.
  // Carrier 860 occurs past the bound alone; a level of 20 there would mean that the reading went
  // too far.
  EXPECT_EQ(rrm51_35GetRxLevFromLevelList(512 + 547 % 300), 10);
  EXPECT_NE(rrm51_35GetRxLevFromLevelList(860), 20);
}

TEST_F(Idle, CommonRequestsOfMmAndGmm) {
  // A P-TMSI unchanged with another flag keeps the old one.
  T_ms_identity& m = v_rrm_MsIdentity;
  const u8 ptmsi[4] = {1, 2, 3, 4}, old[4] = {9, 9, 9, 9};
  std::memcpy(m.ptmsi, ptmsi, 4);
  std::memcpy(m.old_ptmsi, old, 4);
  m.ptmsi_flag = 1;
  m.old_ptmsi_flag = 0;
  T_rr_new_gprs_param_req g;
  // Fields that the test does not set are filled with 0xFF so that they are not mistaken for zeros
  // that were meant.
  std::memset(&g, 0xFF, sizeof g);
  g.ptmsi_flag = 0;
  std::memcpy(g.ptmsi, ptmsi, 4);
  const u8* p = reinterpret_cast<const u8*>(&g);
  Inject(RR_NEW_GPRS_PARAM_REQ, Bytes(p, p + sizeof g), PROCESS_GMM);
  EXPECT_EQ(m.ptmsi_flag, 0);
  EXPECT_EQ(m.old_ptmsi_flag, 0);
  // Had the request counted as a new P-TMSI, the current 1, 2, 3, 4 would have moved into the old
  // one. Only the flag is new, so 9, 9, 9, 9 must remain.
  EXPECT_EQ(Bytes(m.old_ptmsi, m.old_ptmsi + 4), Bytes(old, old + 4));
  // An answer for another cell changes nothing.
  rrm_SetFlag(RRM_RR_ACT_RSP_AWAITED);
  v_rrm_CellIdentity[0] = 0x1B;
  v_rrm_CellIdentity[1] = 0x39;
  v_rrm_Rac = 5;
  // Area and RAC fit and the cell identity differs in its last octet, 3A against 39; that alone
  // must keep the answer from being accepted. The second message has the right identity and ends
  // the wait.
  Inject(RR_ACT_RSP, Cat({Bytes(serving->lai, serving->lai + 5), {5}, {0x1B, 0x3A}}), PROCESS_GMM);
  EXPECT_TRUE(rrm_Flag(RRM_RR_ACT_RSP_AWAITED));
  Inject(RR_ACT_RSP, Cat({Bytes(serving->lai, serving->lai + 5), {5}, {0x1B, 0x39}}), PROCESS_GMM);
  EXPECT_FALSE(rrm_Flag(RRM_RR_ACT_RSP_AWAITED));
  // T3134 in a state that has no use for it.
  SetState(s_rrm_Es0);
  Inject(rrm_TimerOp(T3134), {});
  EXPECT_TRUE(HasGd(0x0C011908));
  EXPECT_EQ(State(), s_rrm_Es0);
}

TEST_F(Idle, KeyInLimitedServiceLooksForServiceAtOnce) {
  SetState(s_rrm_Emi);
  v_rrm_CampedStatus = RRM_CAMPED_ANY;
  rrm51_09StartTimer(T_RRM_POWER_REQ);
  // The power timer runs in all three steps. This flag tells whether it merely guards the wait in
  // limited service, which a key may cut short; at 0 the key must leave it alone.
  v_rrm_EmiGuardPowerReqRunning = 0;
  Inject(MOBI_HKBD_KEY_PRESSED_IND, {0}, PROCESS_HKBD);
  EXPECT_TRUE(Of(PH_POWER_REQ).empty());  // a plain power timer runs
  v_rrm_EmiGuardPowerReqRunning = 1;
  Inject(MOBI_HKBD_KEY_PRESSED_IND, {0}, PROCESS_HKBD);
  EXPECT_EQ(Of(PH_POWER_REQ).size(), 1u);
  s_rrm_SelectedPlmn = {{0, 0}, 0};
  // The flag is set again so that the empty PLMN is the only thing left that can stop the
  // measurement. got is not cleared, so a count still at 1 means that no second request was sent.
  v_rrm_EmiGuardPowerReqRunning = 1;
  Inject(MOBI_HKBD_KEY_PRESSED_IND, {0}, PROCESS_HKBD);
  EXPECT_EQ(Of(PH_POWER_REQ).size(), 1u);  // no PLMN requested
}

}  // namespace
