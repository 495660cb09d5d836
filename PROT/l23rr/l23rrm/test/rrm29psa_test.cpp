// PSIs in the packet states: the acquisition of a new PBCCH cell in Psa
// (camping, PSI4/PSI5 still to read, the PBCCH released or changed, an
// unsuitable cell, bad blocks, MM's requests) and PSI1's change marks with
// the partial acquisition while camped (I52) or searching PLMNs (Gap).
#include <cstring>

#include "rrm02camp.h"
#include "rrm40gprs.h"
#include "rrmcsn1.h"

namespace {

using namespace rrmtest;

constexpr u8 kMacHeader = 0x40;  // payload type 01: one octet

// The PSIs of a cell of PLMN 001-01, LAC 1, no PSI4/PSI5 unless PSI1 says.
struct Psi {
  static Bytes Psi1(u8 mark, u8 change_field = 0, u8 rel = 0, u8 int_meas = 0, u8 meas_order = 0) {
    Bits b;
    b.Put(0x31, 6).Put(0, 2).Put(mark, 3).Put(change_field, 4).Put(5, 4).Put(6, 6).Put(0, 1).Put(meas_order, 1);
    b.Put(1, 2).Put(3, 3).Put(2, 3).Put(3, 3).Put(0, 1).Put(1, 1).Put(15, 4).Put(0, 1).Put(0, 1);
    b.Put(0x1234, 16).Put(0x1B, 8).Put(5, 4).Put(6, 4).Put(0, 1);
    b.Put(rel, 1).Put(1, 2).Put(2, 4).Put(3, 4);
    b.Put(5, 4).Put(16, 5).Put(16, 5).Put(3, 4).Put(0, 1).Put(int_meas, 1).Put(8, 4).Put(1, 1).Put(0, 1);
    return b.Block(22);
  }
  static Bytes Psi2(u8 mark = 0, u8 index = 0, u8 count = 0) {
    Bits b;
    b.Put(0x32, 6).Put(0, 2).Put(mark, 2).Put(index, 3).Put(count, 3).Put(1, 1);
    for (u8 o : {u8{0x00}, u8{0xF1}, u8{0x10}, u8{0x00}, u8{0x01}}) b.Put(o, 8);
    b.Put(0, 8).Put(0x1B39, 16).Put(0, 1).Put(0, 4);
    return b.Block(22);
  }
  static Bytes Psi3(u8 barred = 0) {
    Bits b;
    b.Put(0x33, 6).Put(0, 2).Put(0, 2).Put(0, 4).Put(barred, 1).Put(0, 1).Put(10, 6).Put(19, 5).Put(0, 1).Put(0, 2);
    b.Put(0, 8).Put(0, 1);
    return b.Block(22);
  }
  static Bytes Psi3bis() {
    Bits b;
    b.Put(0x34, 6).Put(0, 2).Put(0, 2).Put(0, 4).Put(0, 4).Put(0, 1).Put(0, 1);
    return b.Block(22);
  }
  static Bytes Psi4(u8 index, u8 count) {
    Bits b;
    b.Put(0x35, 6).Put(0, 2).Put(0, 2).Put(index, 3).Put(count, 3).Put(0, 1).Put(100 + index, 10).Put(0x80, 8).Put(0, 1);
    return b.Block(22);
  }
  // PSI13 announcing a PBCCH on ARFCN 700, TN 3, TSC 5.
  static Bytes Psi13Pbcch(u16 arfcn = 700) {
    Bits b;
    b.Put(0x37, 6).Put(0, 2).Put(3, 3).Put(2, 4).Put(0, 1).Put(1, 1).Put(6, 4).Put(2, 4).Put(5, 3).Put(3, 3);
    b.Put(1, 1).Put(0, 1).Put(arfcn, 10);
    return b.Block(22);
  }
};

class PsiStates : public RrTest {
 protected:
  void SetUp() override {
    RrTest::SetUp();
    ClearCells();
    cell = AddCell(871, 40);
    cell->flags = 0;
    cell->PbcchPresentFlag = 1;
    p_rrm_CampedCellPtr = cell;
    p_rrm_SearchedCellPtr = cell;
    s_rrm_SelectedPlmn = {{0x00, 0xF1}, 0x10};
    v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS;
    s_rrm_SysInfoBit = {};
    rrm40_18ResetPsiRcvFlags();
    rrm40_62InitPartialAck();
    v_rrm_AcqInProgress = 0;
    v_rrm_MsMode = 3;
    v_rrm_CellReselectReason = RRM_CR_NONE;
    v_rrm_ActReqReceived = 1;
    v_rrm_PbcchChangeMark = 0;
    v_rrm_LastCampedArfcn = RRM_ARFCN_NONE;
    v_rrm_SendMacProcedureAllowed = 0;
    v_rrm_ReceivedSysinfoFlags = RRM_SI_FLAG_SI13;
  }
  // A PBCCH block of the camped cell behind a one-octet MAC header.
  static Bytes Block(const Bytes& text, u8 group = 1, u8 position = 0, u8 bfi = 0) {
    Bytes b = Cat({{kMacHeader}, text});
    b.resize(23, 0x2B);
    return Cat({b, {bfi, group, position}, Be16(871)});
  }
  void Pbcch(const Bytes& text, u8 group = 1, u8 position = 0) { Inject(PH_PACK_PBCCH_IND, Block(text, group, position)); }
  // The three sets that complete PSI1, PSI2 and PSI3 (PSI3 waits for its PSI3bis).
  void Psi2And3() {
    Pbcch(Psi::Psi2(), 1, 1);
    Pbcch(Psi::Psi3(), 1, 2);
    Pbcch(Psi::Psi3bis(), 1, 3);
  }
  bool Sent(t_OperationType op) const { return !Of(op).empty(); }
  T_cell_info* cell = nullptr;
};

// ---------------------------------------------------------------- Psa

TEST_F(PsiStates, PsaCampsOnceItHoldsPsi1Psi2AndPsi3) {
  SetState(s_rrm_Psa);
  Pbcch(Psi::Psi1(4));
  EXPECT_EQ(State(), s_rrm_Psa);
  EXPECT_TRUE(v_rrm_PSI_1_13_RECEIPT);
  EXPECT_EQ(v_rrm_PbcchChangeMark, 4);
  ASSERT_EQ(Of(PH_PACK_IDLE_52_REQ).size(), 1u);  // the first PSI1 starts the PSI reading
  Pbcch(Psi::Psi2(), 1, 1);
  Pbcch(Psi::Psi3(), 1, 2);
  EXPECT_EQ(State(), s_rrm_Psa);  // PSI3 still needs its PSI3bis
  EXPECT_FALSE(Sent(RR_ACT_CNF));
  Pbcch(Psi::Psi3bis(), 1, 3);
  EXPECT_EQ(State(), s_rrm_I52);
  EXPECT_TRUE(Sent(RR_ACT_CNF));
  ASSERT_EQ(Of(RAM_MAC_PROCEDURE_ALLOWED_REQ).size(), 1u);
  EXPECT_EQ(Of(RAM_MAC_PROCEDURE_ALLOWED_REQ)[0].body[2], 0);
  EXPECT_EQ(Of(PH_PACK_IDLE_52_REQ).size(), 2u);
  EXPECT_EQ(v_rrm_AcqInProgress, RRM_ACQ_NONE);
  EXPECT_EQ(v_rrm_LastCampedArfcn, 871);
  EXPECT_EQ(cell->lai[4], 0x01);
}

TEST_F(PsiStates, PsaEndsByWhatIsPendingAndWhoAsked) {
  struct Row {
    const char* what;
    u8 act_req, int_meas;
    t_OperationType told;
    bool mac_allowed;
    u8 acq, pending_mac;
  };
  const Row rows[] = {
      {"after RR_ACT_REQ, PSI4 announced", 1, 1, RR_ACT_CNF, false, RRM_ACQ_PSI, 1},
      {"after RR_ACT_REQ, nothing pending", 1, 0, RR_ACT_CNF, true, RRM_ACQ_NONE, 0},
      {"without RR_ACT_REQ", 0, 0, RR_ACT_IND, false, RRM_ACQ_NONE, 0},
  };
  for (const Row& r : rows) {
    SetUp();
    got.clear();
    v_rrm_ActReqReceived = r.act_req;
    SetState(s_rrm_Psa);
    Pbcch(Psi::Psi1(0, 0, 0, r.int_meas));
    Psi2And3();
    EXPECT_EQ(State(), s_rrm_I52) << r.what;
    EXPECT_TRUE(Sent(r.told)) << r.what;
    EXPECT_EQ(Sent(RAM_MAC_PROCEDURE_ALLOWED_REQ), r.mac_allowed) << r.what;
    EXPECT_EQ(v_rrm_AcqInProgress, r.acq) << r.what;
    EXPECT_EQ(v_rrm_SendMacProcedureAllowed, r.pending_mac) << r.what;
    EXPECT_EQ(v_rrm_PartialAcq.Psi4, r.int_meas) << r.what;
  }
}

TEST_F(PsiStates, PsaGoesToGapDuringAPlmnSearch) {
  rrm_SetFlag(RRM_ALL_PLMNS_SEARCH);
  SetState(s_rrm_Psa);
  Pbcch(Psi::Psi1(0));
  Psi2And3();
  EXPECT_EQ(State(), s_rrm_Gap);
  rrm_ClearFlag(RRM_ALL_PLMNS_SEARCH);
}

TEST_F(PsiStates, PsaIgnoresBlocksItDoesNotRecord) {
  SetState(s_rrm_Psa);
  Pbcch(Psi::Psi2(0, 3, 2));  // index above count
  Pbcch(Bytes{0x3C << 2, 0});  // not a PSI
  EXPECT_EQ(State(), s_rrm_Psa);
  EXPECT_EQ(s_rrm_SysInfoBit.Psi2NumRcv, 0);
  EXPECT_FALSE(s_rrm_PsiRcvFlags.Psi1);
  EXPECT_TRUE(got.empty());
}

TEST_F(PsiStates, PsaLeavesTheCellWhenThePbcchGoesOrTheCellIsUnsuitable) {
  // PSI1 releasing the PBCCH: the cell is read again as a CCCH cell.
  SetState(s_rrm_Psa);
  Pbcch(Psi::Psi1(0, 0, 1));
  EXPECT_EQ(v_rrm_CellReselectReason, RRM_CR_PLMN_LIST);
  EXPECT_FALSE(cell->PbcchPresentFlag);
  EXPECT_FALSE(v_rrm_ReceivedSysinfoFlags & RRM_SI_FLAG_SI13);
  EXPECT_FALSE(s_rrm_PsiRcvFlags.Psi1);
  EXPECT_EQ(State(), s_rrm_Cch);

  // A barred cell found once PSI2 and PSI3 are complete.
  SetUp();
  SetState(s_rrm_Psa);
  Pbcch(Psi::Psi1(0));
  Pbcch(Psi::Psi2(), 1, 1);
  Pbcch(Psi::Psi3(1), 1, 2);
  Pbcch(Psi::Psi3bis(), 1, 3);
  // The reselection (cause 5) finds no other cell and selects afresh.
  EXPECT_NE(State(), s_rrm_I52);
  EXPECT_NE(State(), s_rrm_Psa);
  EXPECT_FALSE(cell->PbcchPresentFlag);
  EXPECT_FALSE(Sent(RR_ACT_CNF));
}

TEST_F(PsiStates, PsaForwardedPsi13WithAnotherPbcchRestartsTheAcquisition) {
  SetState(s_rrm_Psa);
  v_rrm_Pb = 2;
  v_rrm_Tsc = 5;
  cell->pbcch_location = 3;
  v_rrm_ArfcnFlag = RRM_ARFCN_GIVEN;
  v_rrm_ARFCN = 700;
  Inject(RLM_DW_FORWARD_PSI_IND, Psi::Psi13Pbcch(700), PROCESS_RLD);
  EXPECT_EQ(State(), s_rrm_Psa);  // the same PBCCH: the timers run
  EXPECT_TRUE(v_rrm_PSI_1_13_RECEIPT);
  Inject(RLM_DW_FORWARD_PSI_IND, Psi::Psi13Pbcch(701), PROCESS_RLD);
  EXPECT_EQ(v_rrm_CellReselectReason, RRM_CR_PLMN_LIST);
  EXPECT_EQ(v_rrm_AcqInProgress, RRM_ACQ_PSI_COMPLETE);
  EXPECT_EQ(v_rrm_ARFCN, 701);
}

TEST_F(PsiStates, PsaBadBlocksEndTheAttemptAtTheLimit) {
  SetState(s_rrm_Psa);
  v_rrm_CellReselectReason = RRM_CR_BETTER_CELL;
  v_rrm_LastCampedArfcn = 871;
  u32 n = 0;
  while (State() == s_rrm_Psa && n < 100) {
    Inject(PH_PACK_PBCCH_IND, Block(Psi::Psi1(0), 1, 0, 1));
    ++n;
  }
  EXPECT_GT(n, 1u);
  EXPECT_LT(n, 100u);
  EXPECT_FALSE(s_rrm_PsiRcvFlags.Psi1);
}

TEST_F(PsiStates, PsaRequestsOfMm) {
  // An establishment in GPRS-only mode is refused.
  SetState(s_rrm_Psa);
  v_rrm_MsMode = 2;
  Inject(RR_ESTABLISH_REQ, {0, 2, 0x05, 0x08}, PROCESS_MM);
  EXPECT_TRUE(HasGd(0x0C1D0600));
  EXPECT_EQ(State(), s_rrm_Psa);

  // GSM only: idle on CCCH, through Cch.
  v_rrm_MsMode = 3;
  v_rrm_T3134Running = 0;
  T_rr_act_req a{};
  a.ms_mode = 1;
  a.sel_plmn = s_rrm_SelectedPlmn;
  Bytes body(reinterpret_cast<const u8*>(&a), reinterpret_cast<const u8*>(&a) + sizeof a);
  Inject(RR_ACT_REQ, body, PROCESS_MM);
  EXPECT_EQ(v_rrm_MsMode, 1);
  EXPECT_EQ(State(), s_rrm_Cch);
  EXPECT_TRUE(Sent(PH_IDLE_REQ));
}

// ---------------------------------------------------------------- camped: I52 and Gap

class PsiCamped : public PsiStates {
 protected:
  void SetUp() override {
    PsiStates::SetUp();
    SetState(s_rrm_Psa);
    Pbcch(Psi::Psi1(7, 0, 0, 1));
    Psi2And3();
    ASSERT_EQ(State(), s_rrm_I52);
    InI52(Psi::Psi4(0, 1), 0, 4);
    InI52(Psi::Psi4(1, 1), 0, 5);
    ASSERT_TRUE(rrm40_17PsiCompleteAcqFinished());
    got.clear();
  }
  // A PBCCH block taken in I52 (whose rows belong to GPRS idle).
  const t_OperationDescriptor* InI52(const Bytes& text, u8 group = 1, u8 position = 0) {
    const Bytes b = Block(text, group, position);
    return rrm40_03I52HandlePSI(b.data(), group, position);
  }
};

TEST_F(PsiCamped, Psi1ChangeMarkOneStepReadsOnlyWhatTheChangeFieldNames) {
  EXPECT_EQ(v_rrm_PbcchChangeMark, 7);
  EXPECT_EQ(InI52(Psi::Psi1(0, 4, 0, 1)), nullptr);  // 7 to 0: one step, PSI4 changed
  Run();
  EXPECT_EQ(v_rrm_AcqInProgress, RRM_ACQ_PSI);
  EXPECT_TRUE(v_rrm_PartialAcq.Psi4);
  EXPECT_FALSE(v_rrm_PartialAcq.Psi2 || v_rrm_PartialAcq.Psi3);
  EXPECT_TRUE(s_rrm_PsiRcvFlags.Psi2 && s_rrm_PsiRcvFlags.Psi3);
  ASSERT_EQ(Of(PH_PACK_PSI_DECODE_REQ).size(), 1u);
  EXPECT_EQ(a_rrm_HrBitMap[0], 0x30);

  // Blocks of other sets are passed over; the PSI4 set ends the acquisition.
  InI52(Psi::Psi2(1, 0, 0), 1, 1);
  EXPECT_EQ(s_rrm_SysInfoBit.Psi2ChangeMark, 0);
  v_rrm_SendMacProcedureAllowed = 1;
  v_rrm_T3174Running = 0;
  InI52(Psi::Psi4(0, 1), 0, 4);
  EXPECT_EQ(v_rrm_AcqInProgress, RRM_ACQ_PSI);
  InI52(Psi::Psi4(1, 1), 0, 5);
  Run();
  EXPECT_EQ(v_rrm_AcqInProgress, RRM_ACQ_NONE);
  EXPECT_FALSE(v_rrm_PartialAcq.Psi4);
  EXPECT_EQ(Of(PH_PACK_PSI_DECODE_REQ).size(), 2u);  // back to the normal reading
  ASSERT_EQ(Of(RAM_MAC_PROCEDURE_ALLOWED_REQ).size(), 1u);
  EXPECT_EQ(v_rrm_SendMacProcedureAllowed, 0);
}

TEST_F(PsiCamped, Psi1ChangeMarkTwoStepsOrThePbcchReleasedRereadTheCell) {
  struct Row {
    const char* what;
    u8 mark, rel, acq;
    bool sets_kept;
  };
  const Row rows[] = {
      {"7 to 1: two steps", 1, 0, RRM_ACQ_PSI_COMPLETE, false},
      {"BS_PCC_REL 1", 7, 1, RRM_ACQ_NONE, true},
  };
  for (const Row& r : rows) {
    SetUp();
    SetState(s_rrm_I52);
    const t_OperationDescriptor* next = InI52(Psi::Psi1(r.mark, 0, r.rel, 1));
    EXPECT_NE(next, nullptr) << r.what;
    EXPECT_EQ(v_rrm_CellReselectReason, RRM_CR_PLMN_LIST) << r.what;
    EXPECT_EQ(v_rrm_AcqInProgress, r.acq) << r.what;
    EXPECT_EQ(s_rrm_PsiRcvFlags.Psi2, r.sets_kept) << r.what;
  }
}

TEST_F(PsiCamped, SamePsi1ChangesNothingAChangedOneIsStored) {
  SetState(s_rrm_I52);
  EXPECT_EQ(InI52(Psi::Psi1(7, 0, 0, 1)), nullptr);
  Run();
  EXPECT_TRUE(got.empty());
  // The same mark with MEASUREMENT_ORDER now set: PSI5 is read.
  EXPECT_EQ(InI52(Psi::Psi1(7, 0, 0, 1, 1)), nullptr);
  Run();
  EXPECT_EQ(v_rrm_AcqInProgress, RRM_ACQ_PSI);
  EXPECT_TRUE(v_rrm_PartialAcq.Psi5);
  EXPECT_EQ(Of(PH_PACK_IDLE_52_REQ).size(), 1u);
}

TEST_F(PsiCamped, GapTakesPbcchAndForwardedPsis) {
  SetState(s_rrm_Gap);
  rrm_SetFlag(RRM_ALL_PLMNS_SEARCH);
  Pbcch(Psi::Psi1(0, 2, 0, 1));  // PSI2 re-read
  EXPECT_TRUE(v_rrm_PartialAcq.Psi2);
  Pbcch(Psi::Psi2(1, 0, 0), 1, 1);
  EXPECT_EQ(v_rrm_AcqInProgress, RRM_ACQ_NONE);
  EXPECT_EQ(State(), s_rrm_Gap);
  EXPECT_EQ(Of(PH_PACK_IDLE_52_REQ).size(), 1u);
  // A forwarded PSI1 identical to the stored one only restarts the timers.
  got.clear();
  Inject(RLM_DW_FORWARD_PSI_IND, Psi::Psi1(0, 2, 0, 1), PROCESS_RLD);
  EXPECT_TRUE(got.empty());
  rrm_ClearFlag(RRM_ALL_PLMNS_SEARCH);
}

}  // namespace
