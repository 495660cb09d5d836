// The reselection target's system information read while camped in the
// GPRS states: a complete and acceptable set makes it the camped cell, a
// refused one moves the reselection on, a PBCCH it announces starts the PSI
// acquisition (in transfer: MAC aborted), and other neighbours' blocks are
// only stored.
#include <cstring>

#include "rrmpsi.h"

namespace {

using namespace rrmtest;

constexpr T_radio_freq_no kTarget = 20;

class TargetCell : public PsiCamped {
 protected:
  void SetUp() override {
    PsiCamped::SetUp();
    target = AddCell(kTarget, 40);
    rrm_SetCtxStatus(target, RRM_CTX_NEAR);
    rrm_SetCtxStatus(cell, RRM_CTX_SERVING);
    p_rrm_TargetCellPtr = target;
    v_rrm_CellReselectReason = RRM_CR_BETTER_CELL;
    v_rrm_TargetSysinfoFlags = 0;
    v_rrm_NearCellSI13e = 0;
  }
  void TearDown() override {
    p_rrm_TargetCellPtr = nullptr;
    PsiCamped::TearDown();
  }
  // A BCCH block of a carrier at a position of the BCCH cycle.
  const t_OperationDescriptor* Near(const Bytes& block, u8 scn = 2, T_radio_freq_no arfcn = kTarget, u8 origin = 2) {
    Received(PH_CCCH_IND, Psi::Ccch(block, arfcn, scn));
    const t_OperationDescriptor* next =
        origin == 2 ? rrm40_02I52HandleNearSI() : rrm40_81ProcessNearCellInformation(origin);
    Run();
    return next;
  }
  // SI3 of a cell of PLMN 001-01 anyone may access, SI4 likewise.
  static Bytes Si3() {
    Bytes b = Psi::Si(RRM_MT_SI3);
    const u8 lai[5] = {0x00, 0xF1, 0x10, 0x00, 0x02};
    std::memcpy(&b[5], lai, 5);
    b[14] = 0;
    b[15] = 0;
    b[16] = b[17] = b[18] = 0;
    return b;
  }
  static Bytes Si4() {
    Bytes b = Psi::Si(RRM_MT_SI4);
    const u8 lai[5] = {0x00, 0xF1, 0x10, 0x00, 0x02};
    std::memcpy(&b[3], lai, 5);
    b[8] = b[9] = b[10] = b[11] = b[12] = 0;
    return b;
  }
  static Bytes Si2() {
    Bytes b = Psi::Si(RRM_MT_SI2);
    b[3] = 0;  // no SI2bis
    return b;
  }
  // The whole set: SI1, SI2, SI3 and SI4; the state after the last.
  const t_OperationDescriptor* WholeSet() {
    Near(Psi::Si(RRM_MT_SI1), 0);
    Near(Si2());
    Near(Si3());
    return Near(Si4());
  }
  T_cell_info* target = nullptr;
};

TEST_F(TargetCell, CompleteAcceptableTargetBecomesTheCampedCell) {
  // A cell without GPRS: GSM idle on it. (The cell list is sorted again on
  // the way: rows are found by carrier.)
  EXPECT_EQ(WholeSet(), s_rrm_Idl);
  ASSERT_NE(p_rrm_CampedCellPtr, nullptr);
  EXPECT_EQ(p_rrm_CampedCellPtr->bcch_arfcn, kTarget);
  EXPECT_EQ(rrm_CtxStatus(p_rrm_CampedCellPtr), RRM_CTX_SERVING);
  EXPECT_EQ(v_rrm_CellReselectReason, RRM_CR_NONE);
  EXPECT_EQ(v_rrm_TargetSysinfoFlags, 0);
}

TEST_F(TargetCell, IncompleteOrRefusedTargets) {
  // Without SI4 nothing is decided.
  Near(Psi::Si(RRM_MT_SI1));
  Near(Si2());
  EXPECT_EQ(Near(Si3()), nullptr);
  EXPECT_EQ(p_rrm_CampedCellPtr, cell);
  EXPECT_EQ(v_rrm_TargetSysinfoFlags, 0x01 | 0x02 | 0x04 | 0x20 | 0x80);

  // A barred target: the reselection goes on without it.
  SetUp();
  Near(Psi::Si(RRM_MT_SI1));
  Near(Si2());
  Bytes si3 = Si3();
  si3[16] = 0x02;  // cell barred
  Near(si3);
  Bytes si4 = Si4();
  si4[10] = 0x02;
  Near(si4);
  EXPECT_EQ(p_rrm_CampedCellPtr->bcch_arfcn, 871);
  EXPECT_EQ(v_rrm_TargetSysinfoFlags, 0);
  EXPECT_TRUE(rrm_FindCell(kTarget)->flags & RRM_CELL_BAR_ACCESS);
}

TEST_F(TargetCell, AnotherBlockInSi1sPlaceMeansTheTargetHasNoSi1) {
  Near(Si2(), 0);
  EXPECT_EQ(v_rrm_TargetSysinfoFlags & 0x01, 0x01);
  // SI13 there counts only when it is not read at its extended position.
  SetUp();
  v_rrm_NearCellSI13e = 1;
  Near(Psi::Si13(1, 0), 0);
  EXPECT_EQ(v_rrm_TargetSysinfoFlags, 0x100);
}

TEST_F(TargetCell, APbcchOfTheTargetStartsItsPsiAcquisition) {
  v_rrm_MsMode = 3;
  EXPECT_EQ(Near(Psi::Si13Pbcch()), s_rrm_Psa);
  EXPECT_EQ(p_rrm_CampedCellPtr, target);
  EXPECT_EQ(v_rrm_AcqInProgress, RRM_ACQ_PSI_COMPLETE);
  EXPECT_EQ(Of(PH_PACK_IDLE_52_REQ).size(), 1u);
  // From transfer MAC is aborted (cause 12) and the camped cell kept.
  SetUp();
  SetState(s_rrm_Ptr);
  v_rrm_MacProcedure_AbortCause = 0;
  EXPECT_EQ(Near(Psi::Si13Pbcch(), 2, kTarget, 3), nullptr);
  EXPECT_EQ(v_rrm_MacProcedure_AbortCause, RRM_ABORT_TARGET_PBCCH);
  EXPECT_EQ(p_rrm_CampedCellPtr, cell);
  v_rrm_MacProcedure_AbortCause = 0;
  // GSM only: the PBCCH is passed over.
  SetUp();
  v_rrm_MsMode = 1;
  EXPECT_EQ(Near(Psi::Si13Pbcch()), nullptr);
}

TEST_F(TargetCell, OtherNeighboursAndUnknownOrigins) {
  T_cell_info* other = AddCell(30, 35);
  rrm_SetCtxStatus(other, RRM_CTX_NEAR);
  EXPECT_EQ(Near(Si3(), 2, 30), nullptr);
  EXPECT_EQ(other->lai[4], 0x02);
  EXPECT_EQ(v_rrm_TargetSysinfoFlags, 0);
  // No reselection running: the target's blocks are a neighbour's too.
  v_rrm_CellReselectReason = RRM_CR_NONE;
  Near(Si3());
  EXPECT_EQ(v_rrm_TargetSysinfoFlags, 0);
  EXPECT_EQ(target->lai[4], 0x02);
  EXPECT_EQ(Near(Si3(), 2, kTarget, 9), s_rrm_I51);
  EXPECT_TRUE(HasGd(0x0C285100));
}

}  // namespace
