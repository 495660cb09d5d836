// RR's service access point: every primitive RR builds, field by field,
// the PLMN lists in random order, RR's random numbers, the evaluation of
// RR_ACT_REQ and the tests on MM's requests.
#include <cstring>
#include <set>

#include "lint.h"
#include "rrmtest.h"

namespace {

using namespace rrmtest;

// The tests set RR's globals or put a request in hand with Received(), call RR's routines directly
// and compare the result. A created primitive can be examined once Run() has delivered it; it then
// stands in got, from which Last() and Of() pick. The activation confirmation and indication also
// need rrm51_04PutMessageBuffer between creation and Run(). Camp() lays down the cell, system
// information and identity that fill the bodies, and a test wanting a deviation changes single
// globals afterwards. PLMNs are in the coding of a location area identification, with the two
// digits of an octet swapped: 0x32 is 2, then 3.
const T_plmn_selected kHome = {{0x32, 0xF4}, 0x51};  // 234/15

class Sap : public RrTest {
 protected:
  // The band and the mode are written after rrm60_22Init, so the tests start from these values
  // whatever the initialisation leaves there.
  void SetUp() override {
    RrTest::SetUp();
    rrm60_22Init();
    v_rrm_ConfigFreqBand = 0x01 | 0x02 | 0x08;
    v_rrm_MsMode = 1;
  }
  // Camps on a cell of the given PLMN with its SI2 and SI3 stored.
  T_cell_info* Camp(u16 arfcn, const T_plmn_selected& plmn) {
    T_cell_info* c = AddCell(arfcn, 30);
    // The PLMN fills octets 0 to 2 of the LAI and 0x1234, the location area code, octets 3 and 4.
    // Tests that look for 0x12, 0x34 in a body rely on this.
    std::memcpy(c->lai, &plmn, 3);
    c->lai[3] = 0x12;
    c->lai[4] = 0x34;
    p_rrm_CampedCellPtr = c;
    v_rrm_CampedStatus = RRM_CAMPED_NORMAL;
    u8* si2 = a_rrm_CampedSysinfo[RRM_SLOT_SI2];
    si2[2] = 0x1A;
    si2[3] = 0x00;   // bit map 0
    si2[18] = 0x01;  // ARFCN 1
    v_rrm_CellIdentity[0] = 0xAB;
    v_rrm_CellIdentity[1] = 0xCD;
    v_rrm_Attach = 1;
    v_rrm_T3212Value = 10;
    v_rrm_Rac = 7;
    v_rrm_NMO = 2;
    v_rrm_SpgcCcchSup = 0;
    // With 6 the confirmation reports a network mode; ActivationConfirmationFieldByField lowers it
    // to 2 and gets 0xFF instead.
    v_rrm_PriorityAccessThr = 6;
    // Selected and camped PLMN agree by default, so an activation raises no GD report. A test of
    // the disagreement must overwrite s_rrm_SelectedPlmn after Camp().
    s_rrm_SelectedPlmn = plmn;
    return c;
  }
  // The activation confirmation as RR builds and sends it.
  T_rr_act_cnf ActCnf() {
    // Creation only prepares the confirmation; rrm51_04PutMessageBuffer sends it and Run()
    // delivers it to the test. The checks are EXPECT because gtest's ASSERT needs a function
    // returning void, and this one returns the body.
    rrm54_03CreRrActCnf();
    rrm51_04PutMessageBuffer();
    Run();
    T_rr_act_cnf b;
    EXPECT_EQ(Last().op, RR_ACT_CNF);
    EXPECT_EQ(Last().body.size(), sizeof b);
    std::memcpy(&b, Last().body.data(), sizeof b);
    return b;
  }
  // Builds a list from pairs of MNC octet and level, starting from an all-zero record so that
  // unused entries read as the end of the list. The location area code is derived from the MNC
  // octet, which makes entries recognisable in a body: 0x10 gives 0x0110, sent as 0x01, 0x10.
  // CellInfo starts as 1.
  static void PlmnList(T_rrm_PlmnList& l, std::initializer_list<std::pair<u8, u8>> mnc_level) {
    std::memset(&l, 0, sizeof l);
    for (auto [mnc, level] : mnc_level) {
      l.Plmn[l.Number] = {{0x32, 0xF4}, mnc, 1};
      l.Rxlevel[l.Number] = level;
      l.lac[l.Number] = static_cast<u16>(0x100 + mnc);
      ++l.Number;
    }
  }
};

TEST_F(Sap, SmallPrimitivesToMmAndGmm) {
  rrm54_29CreRrAbortCnf();
  rrm54_02CreRrAbortInd(1);
  rrm54_06CreRrEstCnf(3);
  rrm54_07CreRrEstInd(0, 2);
  // The release indication carries this status as its third octet, so it must be set before
  // rrm54_10CreRrRelInd.
  v_rrm_GprsResumptionStatus = 1;
  rrm54_10CreRrRelInd(3, 5);
  // The synchronisation indication takes channel type and mode from the assignment record, which
  // gives the expected body 2, 1, 0x21.
  s_rrm_Assign.channel_description.channel_type = 1;
  s_rrm_Assign.channel_mode = 0x21;
  rrm54_11CreRrSyncInd(2);
  rrm54_26CreRrGetHplmnRej();
  rrm54_09CreRrGetPlmnRej();
  rrm54_31CrePacketPagingInd(4);
  Run();
  const std::vector<std::pair<t_OperationType, Bytes>> expect = {
      {RR_ABORT_CNF, {}},        {RR_ABORT_IND, {1}},   {RR_ESTABLISH_CNF, {3}}, {RR_ESTABLISH_IND, {0, 2}},
      {RR_RELEASE_IND, {3, 5, 1}}, {RR_SYNC_IND, {2, 1, 0x21}}, {RR_GET_HPLMN_REJ, {}}, {RR_GET_PLMN_REJ, {}},
      {RR_PACKET_PAGING_IND, {4}},
  };
  ASSERT_EQ(got.size(), expect.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].op, expect[i].first);
    EXPECT_EQ(got[i].body, expect[i].second) << std::hex << got[i].op;
    EXPECT_EQ(got[i].to, got[i].op == RR_PACKET_PAGING_IND ? PROCESS_GMM : PROCESS_MM);
    EXPECT_EQ(got[i].from, PROCESS_RR);
  }
  // The 1 has gone out with the release indication, and the status is back at 0xFF.
  EXPECT_EQ(v_rrm_GprsResumptionStatus, 0xFF);
  EXPECT_EQ(v_rrm_ftm_LastReleaseOrAbortType, 2);
  // Of the abort with cause 1 and the later release with cause 5, the later one is what remains
  // recorded.
  EXPECT_EQ(v_rrm_ftm_LastReleaseOrAbortCause, 5);
  EXPECT_EQ(v_rrm_Abort, 2);
  rrm54_24CreRrCiphInd();
  Run();
  EXPECT_EQ(Last().op, RR_CIPH_IND);
}

TEST_F(Sap, ActivationConfirmationFieldByField) {
  Camp(20, kHome);
  // The last camped carrier equals the present one, which is why new_camped_cell is expected to be
  // 0 below.
  v_rrm_LastCampedArfcn = 20;
  const T_rr_act_cnf b = ActCnf();
  EXPECT_EQ(Bytes(b.rai.lai, b.rai.lai + 5), (Bytes{0x32, 0xF4, 0x51, 0x12, 0x34}));
  EXPECT_EQ(b.rai.rac, 7);
  EXPECT_EQ(rtk_GetBe16(b.cell_identity), 0xABCD);
  EXPECT_EQ(b.att, 1);
  EXPECT_EQ(b.t3212, 10);
  EXPECT_EQ(b.network_mode, 1);  // mode 2 reported as 1
  EXPECT_EQ(b.split_pg_cycle, 0);
  EXPECT_EQ(b.new_camped_cell, 0);
  // The SI2 bit map with the camped carrier, kept for the SIM.
  Bytes nc(16, 0);
  // Bit map 0 counts back from its last octet: ARFCN n is bit (n - 1) % 8 of octet 15 - (n - 1) /
  // 8. For 20 that is bit 3 of octet 13, for 1 bit 0 of octet 15.
  nc[13] = 0x08;  // ARFCN 20
  nc[15] = 0x01;  // ARFCN 1
  EXPECT_EQ(Bytes(b.neighbor_cell, b.neighbor_cell + 16), nc);
  EXPECT_EQ(Bytes(s_rrm_SaveBaList.BaList, s_rrm_SaveBaList.BaList + 16), nc);
  EXPECT_EQ(s_rrm_SaveBaList.LastCampedArfcn, 20);
  EXPECT_EQ(lint02_05ReadLastServingCell(), 20);
  EXPECT_EQ(v_rrm_FreqBandInUse, 2);
  EXPECT_EQ(v_rrm_ActReqReceived, 0);
  EXPECT_EQ(GdCount(), 0u);
  // A low priority access threshold hides the network mode.
  v_rrm_PriorityAccessThr = 2;
  EXPECT_EQ(ActCnf().network_mode, 0xFF);
  // With a PBCCH the mode goes as it is, with split paging.
  p_rrm_CampedCellPtr->PbcchPresentFlag = 1;
  v_rrm_NMO = 2;
  // The threshold is still the 2 that hid the mode above. With a PBCCH it no longer does, and mode
  // 2 is not turned into 1 either.
  EXPECT_EQ(ActCnf().network_mode, 2);
  EXPECT_EQ(ActCnf().split_pg_cycle, 1);
}

TEST_F(Sap, NewCampedCell) {
  Camp(20, kHome);
  v_rrm_LastCampedArfcn = 20;
  EXPECT_EQ(ActCnf().new_camped_cell, 0);
  v_rrm_LastCampedArfcn = 30;
  EXPECT_EQ(ActCnf().new_camped_cell, 1);
  // The same carrier after a handover, an expired T3122, or access allowed
  // again to a class that was refused.
  v_rrm_LastCampedArfcn = 20;
  for (u16 mark : {RRM_HANDOVER_OCCURED, RRM_T3122_HAS_EXPIRED, RRM_MS_CLASS_NOT_ALLOWED}) {
    rrm_SetFlag(mark);
    // Needed for the mark RRM_MS_CLASS_NOT_ALLOWED, which counts as a new cell when access is
    // allowed again.
    v_rrm_AccessAllowed = 1;
    EXPECT_EQ(ActCnf().new_camped_cell, 1);
    EXPECT_FALSE(rrm_Flag(mark));
    // The first confirmation uses the mark up, so a second one with the same carrier reports 0.
    EXPECT_EQ(ActCnf().new_camped_cell, 0);
  }
  // An activation that only changed the mode: 0 once.
  v_rrm_LastCampedArfcn = 30;
  v_rrm_ActOnlyMsModeChanged = 1;
  EXPECT_EQ(ActCnf().new_camped_cell, 0);
  // The carrier is set to 30 again, so the cell counts as changed whatever the previous
  // confirmation stored. The 1 that follows shows that v_rrm_ActOnlyMsModeChanged worked for one
  // confirmation and was then spent.
  v_rrm_LastCampedArfcn = 30;
  EXPECT_EQ(ActCnf().new_camped_cell, 1);
  // GPRS only in a cell without GPRS; an expired wait for SI13.
  v_rrm_MsMode = 2;
  EXPECT_EQ(ActCnf().new_camped_cell, 4);
  v_rrm_MsMode = 3;
  // Mode 3 gives 4 through the expired wait, where mode 2 gave it through the cell's lack of GPRS.
  v_rrm_TimeToWaitForSi13Expired = 1;
  EXPECT_EQ(ActCnf().new_camped_cell, 4);
}

TEST_F(Sap, ActivationOnAnotherPlmnIsReportedAndSent) {
  Camp(20, {{0x32, 0xF4}, 0x61});
  s_rrm_SelectedPlmn = kHome;
  SetState(s_rrm_Sel);
  const T_rr_act_cnf b = ActCnf();
  EXPECT_TRUE(HasGd(0x0C360301));
  EXPECT_FALSE(HasGd(0x0C360301, DIN_GD_BLOCKING));
  // The body names the PLMN of the cell, 0x61, and not the selected one, 0x51.
  EXPECT_EQ(b.rai.lai[2], 0x61);
  rrm54_04CreRrActInd();
  rrm51_04PutMessageBuffer();
  Run();
  EXPECT_EQ(Last().op, RR_ACT_IND);
  EXPECT_TRUE(HasGd(0x0C360401));
  EXPECT_TRUE(rrm_Flag(RRM_RR_ACT_RSP_AWAITED));
  // The home PLMN in another guise is the selected one.
  const u8 imsi[8] = {0x29, 0x43, 0x51, 0, 0, 0, 0, 0};
  T_plmn_selected home;
  guf5_5StHomePlmn(imsi, &home);
  std::memcpy(p_rrm_CampedCellPtr->lai, &home, 3);
  s_rrm_SelectedPlmn = kHome;
  // Two reports are already recorded from the steps above; they must go before the count below can
  // speak for this confirmation alone.
  din3_GdClearReports();
  ActCnf();
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(Sap, ActivationIndicationReportsACellChange) {
  Camp(20, kHome);
  v_rrm_LastCampedArfcn = 10;
  v_rrm_RegistrationAccepted = 0;
  rrm54_04CreRrActInd();
  rrm51_04PutMessageBuffer();
  Run();
  T_rr_act_ind b;
  ASSERT_EQ(Last().body.size(), sizeof b);
  std::memcpy(&b, Last().body.data(), sizeof b);
  EXPECT_EQ(b.new_camped_cell, 1);
  EXPECT_EQ(b.rai.rac, 7);
  EXPECT_EQ(b.neighbor_cell[13], 0x08);
  EXPECT_EQ(s_rrm_SaveBaList.LastCampedArfcn, 0);  // not kept before registration
  // With the registration accepted the same indication does store the BA list and the carrier 20.
  v_rrm_RegistrationAccepted = 1;
  rrm_SetFlag(RRM_HANDOVER_OCCURED);
  rrm54_04CreRrActInd();
  rrm51_04PutMessageBuffer();
  Run();
  EXPECT_EQ(s_rrm_SaveBaList.LastCampedArfcn, 20);
  EXPECT_FALSE(rrm_Flag(RRM_HANDOVER_OCCURED));
}

TEST_F(Sap, RejectionListInRandomOrder) {
  Camp(20, kHome);
  std::set<std::vector<u8>> orders;
  // The camped cell's own PLMN is not in the list (C1 not acceptable); its
  // level changes the seed.
  for (u8 level = 5; level < 45; ++level) {
    // Forty levels give forty seeds. The PLMN list is filled anew each round, so a different order
    // comes from the draw and not from the round before.
    got.clear();
    p_rrm_CampedCellPtr->rx_level = level;
    PlmnList(s_rrm_PlmnList, {{0x10, 10}, {0x20, 40}, {0x30, 30}});
    rrm54_05CreRrActRej(true);
    Run();
    ASSERT_EQ(Last().op, RR_ACT_REJ);
    T_rr_act_rej b;
    std::memcpy(&b, Last().body.data(), sizeof b);
    orders.insert({b.possible_plmn[0].mnc, b.possible_plmn[1].mnc, b.possible_plmn[2].mnc});
    // Levels 40 and 30 change places with one another, while level 10 stays behind them in each
    // draw.
    EXPECT_EQ(b.possible_plmn[2].mnc, 0x10);
    EXPECT_EQ(b.possible_plmn[0].CellInfo, 1);
    EXPECT_EQ(Bytes(&b.possible_plmn[3].mcc[0], &b.possible_plmn[3].mcc[0] + 3), Bytes(3, 0));
    EXPECT_EQ(Bytes(b.lai, b.lai + 5), (Bytes{0x32, 0xF4, 0x51, 0x12, 0x34}));
    EXPECT_EQ(rtk_GetBe16(b.cell_identity), 0xABCD);
    EXPECT_EQ(std::memcmp(&b.previous_selected_plmn, &kHome, 3), 0);
  }
  // Both orders of the two strong PLMNs have to turn up within the forty draws, and no third one.
  EXPECT_EQ(orders, (std::set<std::vector<u8>>{{0x20, 0x30, 0x10}, {0x30, 0x20, 0x10}}));
}

TEST_F(Sap, WeakPlmnsAreListedOnlyForPlmnSearch) {
  Camp(20, kHome);
  PlmnList(s_rrm_PlmnList, {{0x10, 1}});
  rrm54_05CreRrActRej(true);
  PlmnList(s_rrm_VisiblePlmnList, {{0x10, 1}});
  rrm54_08CreRrGetPlmnCnf();
  Run();
  const std::vector<rrmtest::Received> rej = Of(RR_ACT_REJ), cnf = Of(RR_GET_PLMN_CNF);
  ASSERT_EQ(rej.size(), 1u);
  EXPECT_EQ(Bytes(rej[0].body.begin(), rej[0].body.begin() + 3), Bytes(3, 0));
  ASSERT_EQ(cnf.size(), 1u);
  // An entry is six octets: two of MCC, the MNC, CellInfo and the location area code. The zeros
  // after the first entry end the list.
  EXPECT_EQ(Bytes(cnf[0].body.begin(), cnf[0].body.begin() + 12),
            (Bytes{0x32, 0xF4, 0x10, 1, 0x01, 0x10, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(cnf[0].body.size(), 60u);
  // Without any PLMN the rejection has an empty list, and without a list
  // no location.
  std::memset(&s_rrm_PlmnList, 0, sizeof s_rrm_PlmnList);
  rrm54_05CreRrActRej(false);
  Run();
  EXPECT_EQ(Bytes(Last().body.begin(), Last().body.begin() + 2), Bytes(2, 0));
  EXPECT_EQ(Last().body[43], 0xFF);
}

TEST_F(Sap, RejectionCollectsThePlmnsOfTheCells) {
  Camp(20, kHome);
  // Adds a cell at level 20 with its own PLMN. The ARFCN in the last LAI octet keeps the areas
  // apart, so forbidding the area of ARFCN 60 leaves the other cells alone.
  auto cell = [&](u16 arfcn, u8 mnc, u16 flags, bool forbidden) {
    T_cell_info* c = AddCell(arfcn, 20);
    c->lai[0] = 0x32;
    c->lai[1] = 0xF4;
    c->lai[2] = mnc;
    c->lai[4] = static_cast<u8>(arfcn);
    c->flags = flags;
    if (forbidden) rr62_02AddForbLaiList(c->lai);
  };
  cell(30, 0x61, 0, false);
  cell(40, 0x71, RRM_CELL_BAR_ACCESS, false);
  cell(50, 0x81, RRM_CELL_C1_NOT_OK, false);
  cell(60, 0x91, 0, true);
  // With an empty list and the argument true, RR has to gather the PLMNs from the cell list
  // itself.
  std::memset(&s_rrm_PlmnList, 0, sizeof s_rrm_PlmnList);
  rrm54_05CreRrActRej(true);
  Run();
  T_rr_act_rej b;
  std::memcpy(&b, Last().body.data(), sizeof b);
  std::set<std::pair<u8, u8>> plmns;
  for (const auto& p : b.possible_plmn) {
    if (p.mcc[0] == 0 && p.mcc[1] == 0) break;
    plmns.insert({p.mnc, p.CellInfo});
  }
  // Barred 0x71 and 0x81 with its C1 not fulfilled are left out. The forbidden area's 0x91 stays
  // in with CellInfo 0. A set is compared because the order may be random.
  EXPECT_EQ(plmns, (std::set<std::pair<u8, u8>>{{0x61, 1}, {0x91, 0}}));
}

TEST_F(Sap, PlmnSearchConfirmationGoesWithPriority) {
  Camp(20, kHome);
  PlmnList(s_rrm_VisiblePlmnList, {{0x10, 20}, {0x20, 3}});
  s_rrm_VisiblePlmnList.Plmn[1].CellInfo = 0;
  // Within the region both messages are queued before either is delivered, so their order shows
  // the priority: the confirmation, created second, arrives first.
  RtkEnterRegion();
  rrm54_29CreRrAbortCnf();
  rrm54_08CreRrGetPlmnCnf();
  RtkLeaveRegion();
  Run();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].op, RR_GET_PLMN_CNF);
  EXPECT_EQ(Bytes(got[0].body.begin(), got[0].body.begin() + 18),
            (Bytes{0x32, 0xF4, 0x10, 1, 0x01, 0x10, 0x32, 0xF4, 0x20, 0, 0x01, 0x20, 0, 0, 0, 0, 0, 0}));
  rrm54_25CreRrGetHplmnCnf();
  Run();
  EXPECT_EQ(Last().op, RR_GET_HPLMN_CNF);
  EXPECT_EQ(Last().to, PROCESS_MM);
  EXPECT_EQ(Last().body.size(), sizeof(T_rr_get_hplmn_cnf));
}

TEST_F(Sap, RandomNumbers) {
  v_rrm_RandomSeed = 1;
  u32 seed = 1;
  for (u16 n : {255, 0, 1, 9, 1000}) {
    // The generator is repeated here step by step. From seed 1 it goes to 7428, and n = 255 then
    // gives 256 * 7428 / 29282 = 64. As the seed stays below 29282, the result cannot exceed n,
    // and n = 0 gives 0.
    seed = (seed * 1255 + 6173) % 29282;
    EXPECT_EQ(rrm54_30GenerateRandomNumber(n), (n + 1u) * seed / 29282u);
    EXPECT_EQ(v_rrm_RandomSeed, seed);
  }
  for (int i = 0; i < 1000; ++i) EXPECT_LE(rrm54_30GenerateRandomNumber(9), 9);
}

TEST_F(Sap, ActivationRequestDecidesWhetherThePlmnIsNew) {
  v_rrm_ConfigFreqBand = 0x04;  // P-GSM only: the SIM's BA list as bit map 0
  // Builds a request of 34 octets: IMSI length and eight IMSI octets, three of PLMN, a 16-octet BA
  // bit map, and six more of which the fifth is the administrative mode. rrm54_18NewPlmn then
  // evaluates the message in hand.
  auto act = [&](const T_plmn_selected& sel, u8 ad_op_mode = 0x00) {
    Bytes body = {8, 0x29, 0x43, 0x51, 0x10, 0x32, 0x54, 0x76, 0x98, sel.mcc[0], sel.mcc[1], sel.mnc};
    Bytes nc(16, 0);
    nc[15] = 0x02;  // ARFCN 2
    body.insert(body.end(), nc.begin(), nc.end());
    body.insert(body.end(), {0x02, 0x00, 1, 2, ad_op_mode, 0});
    Received(RR_ACT_REQ, body, PROCESS_MM);
    return rrm54_18NewPlmn();
  };
  EXPECT_EQ(act({{0x62, 0x02}, 0x10}), 1);  // 262/010 after none
  EXPECT_EQ(v_rrm_MsIdentity.imsi_length, 8);
  EXPECT_EQ(v_rrm_MsIdentity.imsi[1], 0x43);
  EXPECT_EQ(s_rrm_HomePlmn.mnc, 0x51);
  EXPECT_EQ(s_rrm_IdleBaCells.rf_nei_cell_channels[0], 2);
  v_rrm_LastIdleCampedArfcn = 20;
  v_rrm_RegistrationAccepted = 1;
  v_rrm_EncryptKeyLength = 8;
  v_rrm_CampedStatus = RRM_CAMPED_NORMAL;
  // The request carries ARFCN 2, so 77 survives only if the list is not loaded again. The values
  // set above serve the same purpose.
  s_rrm_IdleBaCells.rf_nei_cell_channels[0] = 77;
  // Only the third MNC digit became F: not new, the BA list stays.
  EXPECT_EQ(act({{0x62, 0xF2}, 0x10}), 0);  // 262/01
  EXPECT_EQ(v_rrm_LastIdleCampedArfcn, 20);
  EXPECT_EQ(v_rrm_RegistrationAccepted, 1);
  EXPECT_EQ(s_rrm_IdleBaCells.rf_nei_cell_channels[0], 77);
  // The key length is cleared even though the PLMN is not new.
  EXPECT_EQ(v_rrm_EncryptKeyLength, 0);
  EXPECT_EQ(v_rrm_SimAdOpMode, 0x00);
  EXPECT_EQ(v_rrm_ActReqReceived, 1);
  // Another PLMN is new.
  EXPECT_EQ(act({{0x32, 0xF4}, 0x61}, 0x80), 1);
  EXPECT_EQ(v_rrm_LastIdleCampedArfcn, RRM_ARFCN_NONE);
  EXPECT_EQ(v_rrm_RegistrationAccepted, 0);
  EXPECT_TRUE(rrm51_15SimTestCard());
  // No PLMN requested: no administrative mode.
  act({{0, 0}, 0}, 0x80);
  EXPECT_TRUE(rrm54_19NoPlmnReq());
  // An all-zero PLMN stands for no request, and the mode then becomes 0xFF despite the 0x80 in the
  // message.
  EXPECT_EQ(v_rrm_SimAdOpMode, 0xFF);
  // An IMSI longer than 8 octets is not taken.
  Bytes body(34, 0);
  body[0] = 9;
  Received(RR_ACT_REQ, body, PROCESS_MM);
  rrm54_18NewPlmn();
  EXPECT_EQ(v_rrm_MsIdentity.imsi_length, 0);
}

TEST_F(Sap, TestsOnRequests) {
  // An emergency call is a CM SERVICE REQUEST, type 0x24, with service 2 in the lower half of the
  // third octet. Bit 0x40 of the type is N(SD) and must not matter, hence the 0x64. A message
  // without the third octet is no emergency.
  struct Row {
    Bytes msg;
    bool emergency;
  };
  const Row rows[] = {
      {{0x05, 0x24, 0x12}, true}, {{0x05, 0x64, 0x22}, true}, {{0x05, 0x24, 0x11}, false},
      {{0x05, 0x08, 0x02}, false}, {{0x05, 0x24}, false},
  };
  for (const Row& r : rows) {
    Bytes body = {0, 0, static_cast<u8>(r.msg.size())};
    body.insert(body.end(), r.msg.begin(), r.msg.end());
    Received(RR_ESTABLISH_REQ, body, PROCESS_MM);
    EXPECT_EQ(rrm54_15EmergencyCall(), r.emergency);
    EXPECT_FALSE(rrm54_16EstReqForSapi3());
  }
  Received(RR_ESTABLISH_REQ, {3, 0, 3, 0x05, 0x24, 0x12}, PROCESS_MM);
  // The same emergency message on SAPI 3 does not count as one.
  EXPECT_FALSE(rrm54_15EmergencyCall());
  EXPECT_TRUE(rrm54_16EstReqForSapi3());
  T_FsmMsg* data = Received(RR_DATA_REQ, {3, 2, 0x09, 0x01}, PROCESS_MM);
  EXPECT_TRUE(rrm54_13DataForSapi3());
  rrm54_22StoreRrData();
  EXPECT_EQ(p_rrm_RrDataPtr, data);
  // Storing takes a second link on the message; rrm51_02DeallocStoredMessage afterwards gives the
  // stored one back.
  EXPECT_EQ(rtk_ClusterOf(data)->v_Linkcounter, 2);
  rrm51_02DeallocStoredMessage();
  T_FsmMsg* ind = Received(0x013B, {0x43, 2, 0x09, 0x01}, PROCESS_L2M);
  rrm54_20PreRrDataInd();
  // The first octet 0x43 is reduced to the bare SAPI 3 before the message goes on to MM.
  EXPECT_EQ(rrm_Body(ind)[0], 3);
  T_FsmMsg* est = Received(RR_ESTABLISH_REQ, {0, 0, 0}, PROCESS_MM);
  // The extra link keeps the message allocated after rrm54_14DallocEstMsg has dropped its own, so
  // the counter can still be read.
  RtkLinkMemory(est);
  p_rrm_KeptEstabMessagePtr = est;
  rrm54_14DallocEstMsg();
  EXPECT_EQ(p_rrm_KeptEstabMessagePtr, nullptr);
  EXPECT_EQ(rtk_ClusterOf(est)->v_Linkcounter, 1);
  v_rrm_SyncIndType = 2;
  EXPECT_TRUE(rrm54_23SyncIndNeeded(2));
  EXPECT_FALSE(rrm54_23SyncIndNeeded(0));
  s_rrm_DedicatedBaCells.rf_nei_cell_channels[0] = 5;
  // A filled dedicated list does not help while the idle list is empty. Once the idle list has an
  // entry the answer is true, and the dedicated list is found emptied.
  EXPECT_FALSE(rrm54_01BaListFound());
  s_rrm_IdleBaCells.rf_nei_cell_channels[0] = 9;
  EXPECT_TRUE(rrm54_01BaListFound());
  EXPECT_EQ(s_rrm_DedicatedBaCells.rf_nei_cell_channels[0], RRM_ARFCN_NONE);
  p_rrm_CampedCellPtr = AddCell(20, 26);
  EXPECT_FALSE(rrm54_28MaxRetransAndBetterLevel());
  // The level must be more than 5 above the stored one: 26 against 20 passes, 26 against 21 does
  // not.
  v_rrm_MaxRetransLevel = 20;
  EXPECT_TRUE(rrm54_28MaxRetransAndBetterLevel());
  v_rrm_MaxRetransLevel = 21;
  EXPECT_FALSE(rrm54_28MaxRetransAndBetterLevel());
}

}  // namespace
