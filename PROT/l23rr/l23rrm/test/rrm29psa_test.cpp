// PSIs in the packet states: the acquisition of a new PBCCH cell in Psa
// (camping, PSI4/PSI5 still to read, the PBCCH released or changed, an
// unsuitable cell, bad blocks, MM's requests) and PSI1's change marks with
// the partial acquisition while camped (I52) or searching PLMNs (Gap).
#include <cstring>

#include "rrmpsi.h"

namespace {

using namespace rrmtest;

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

TEST_F(PsiStates, PsaRefusesMacProceduresAndKeepsTheRequest) {
  SetState(s_rrm_Psa);
  for (const u8 ready : {u8{0}, u8{2}}) {
    v_rrm_MacIsReady = ready;
    Inject(RAM_START_MAC_PROCEDURE_IND, {3, 1, 0, 1, 0x01, 0x02, 9}, PROCESS_MAC);
    EXPECT_EQ(v_rrm_MacIsReady, ready == 2 ? 2 : 1);
  }
  const auto e = Of(RAM_START_MAC_PROCEDURE_ERR);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].body[0], 3);
  EXPECT_EQ(e[0].body[1], 16);
  EXPECT_EQ(v_rrm_MacProcedure_RadioPrio, 1);
  EXPECT_EQ(v_rrm_MacProcedure_NbOctetCount, 0x0102);
  EXPECT_EQ(v_rrm_MacProcedure_PeakThroughput, 9);
  // A short body leaves what it lacks at 0.
  Inject(RAM_START_MAC_PROCEDURE_IND, {4}, PROCESS_MAC);
  EXPECT_EQ(v_rrm_MacProcedure_Type, 4);
  EXPECT_EQ(v_rrm_MacProcedure_PeakThroughput, 0);
  EXPECT_EQ(State(), s_rrm_Psa);
}

TEST_F(PsiStates, PsaBackOnTheOldCellCampsOnItsKeptPsis) {
  SetState(s_rrm_Psa);
  Pbcch(Psi::Psi1(3));
  Psi2And3();
  ASSERT_EQ(State(), s_rrm_I52);
  rrm40_67CpyOldPsiInfo();
  v_rrm_OldCellArfcn = 871;
  v_rrm_TscOld = 6;
  v_rrm_ARFCN_Old = 700;
  // The order's target: another cell, nothing read of it yet.
  p_rrm_CampedCellPtr = AddCell(20, 30);
  rrm40_18ResetPsiRcvFlags();
  s_rrm_SysInfoBit = {};
  v_rrm_NonDrxFlags = 2;
  v_rrm_ActReqReceived = 0;
  got.clear();
  SetState(s_rrm_Psa);
  Inject(PH_PACK_REESTAB_CNF, {});
  EXPECT_EQ(State(), s_rrm_I52);
  EXPECT_EQ(p_rrm_CampedCellPtr, cell);
  EXPECT_TRUE(cell->PbcchPresentFlag);
  EXPECT_TRUE(s_rrm_PsiRcvFlags.Psi1 && s_rrm_PsiRcvFlags.Psi2 && s_rrm_PsiRcvFlags.Psi3);
  EXPECT_EQ(s_rrm_SysInfoBit.a_Psi1[0] >> 2, RRM_PMT_PSI1);
  EXPECT_EQ(v_rrm_Tsc, 6);
  EXPECT_EQ(v_rrm_ARFCN, 700);
  EXPECT_EQ(v_rrm_ReturnToOldCell, 1);
  EXPECT_EQ(v_rrm_NonDrxFlags, 0);
  EXPECT_TRUE(Sent(RR_ACT_IND));
  ASSERT_EQ(Of(PH_PACK_IDLE_52_REQ).size(), 1u);
  v_rrm_ReturnToOldCell = 0;
}

TEST_F(PsiStates, PsaCcchBlocksOfOtherCells) {
  SetState(s_rrm_Psa);
  Inject(PH_CCCH_IND, Psi::Ccch({0x2D, 0x06, 0x3E}, 20));  // not an RR message of the CCCH
  EXPECT_TRUE(HasGd(0x0C1D013E));
  // Without a PLMN search the system information of other cells is passed over.
  Inject(PH_CCCH_IND, Psi::Ccch(Psi::Si(RRM_MT_SI3), 20));
  EXPECT_EQ(State(), s_rrm_Psa);
  EXPECT_TRUE(got.empty());
}

// ---------------------------------------------------------------- camped: I52 and Gap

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

namespace {

using namespace rrmtest;

// I52's own rows, reached through RR's state table.
class I52Rows : public PsiCamped {
 protected:
  void ActReq(u8 mode) {
    T_rr_act_req a{};
    a.ms_mode = mode;
    a.sel_plmn = s_rrm_SelectedPlmn;
    Inject(RR_ACT_REQ, Bytes(reinterpret_cast<const u8*>(&a), reinterpret_cast<const u8*>(&a) + sizeof a), PROCESS_MM);
  }
};

TEST_F(I52Rows, BroadcastAndRlcIndicationsReachTheirHandlers) {
  SetState(s_rrm_I52);
  Pbcch(Psi::Psi1(0, 4, 0, 1));  // one step, PSI4 changed
  EXPECT_TRUE(v_rrm_PartialAcq.Psi4);
  EXPECT_EQ(State(), s_rrm_I52);
  v_rrm_MsIdentity.old_tlli_flag = v_rrm_MsIdentity.old_ptmsi_flag = 1;
  Inject(0x070A /* RLM_DW_OLD_TLLI_INVALID_IND */, {}, PROCESS_RLD);
  EXPECT_EQ(v_rrm_MsIdentity.old_tlli_flag, 0);
  EXPECT_EQ(v_rrm_MsIdentity.old_ptmsi_flag, 0);
  // A neighbour's SI3 on CCCH is stored for it.
  T_cell_info* n = AddCell(30, 35);
  rrm_SetCtxStatus(n, RRM_CTX_NEAR);
  Bytes si3 = Psi::Si(RRM_MT_SI3);
  si3[9] = 0x07;
  Inject(PH_CCCH_IND, Psi::Ccch(si3, 30));
  EXPECT_EQ(rrm_FindCell(30)->lai[4], 0x07);
  EXPECT_EQ(State(), s_rrm_I52);
  // Downlink signalling failure: reselection with cause 6.
  Inject(0x073B /* RLM_DW_MAX_BAD_FRAME_IND */, {}, PROCESS_RLD);
  EXPECT_NE(State(), s_rrm_I52);
}

TEST_F(I52Rows, MmRequests) {
  SetState(s_rrm_I52);
  ActReq(3);  // unchanged
  EXPECT_EQ(Of(RR_ACT_CNF).size(), 1u);
  EXPECT_EQ(v_rrm_ModeChangeInActReq, 1);
  EXPECT_EQ(State(), s_rrm_I52);
  v_rrm_MsMode = 2;
  Inject(RR_ESTABLISH_REQ, {0, 2, 0x05, 0x08}, PROCESS_MM);
  EXPECT_TRUE(HasGd(0x0C200800));
  EXPECT_EQ(State(), s_rrm_I52);
  // GSM only: the PBCCH cell is left (cause 18).
  v_rrm_T3134Running = 0;
  ActReq(1);
  EXPECT_EQ(v_rrm_MsMode, 1);
  EXPECT_NE(State(), s_rrm_I52);
}

}  // namespace
