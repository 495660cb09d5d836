// BCCH blocks of the camped cell in packet idle on CCCH: SI13 announcing a
// PBCCH, SI13's change marks, a partial re-read ended by the SI messages it
// awaits, and a cell that stops offering GPRS.
#include <cstring>

#include "rrmpsi.h"

namespace {

using namespace rrmtest;

class BcchInI51 : public RrTest {
 protected:
  void SetUp() override {
    RrTest::SetUp();
    ClearCells();
    cell = AddCell(871, 40);
    p_rrm_CampedCellPtr = cell;
    Psi::CcchGprsCell(cell);
    v_rrm_MsMode = 3;
    v_rrm_SendMacProcedureAllowed = 0;
    v_rrm_CellReselectReason = RRM_CR_NONE;
    v_rrm_ReceivedSysinfoFlags = RRM_SI_FLAG_SI13;
    SetState(s_rrm_I51);
  }
  // A BCCH block of the camped cell: 23 octets, no error, the carrier.
  const t_OperationDescriptor* Bcch(const Bytes& block) {
    Received(PH_CCCH_IND, Psi::Ccch(block));
    const t_OperationDescriptor* next = rrm40_01I51HandleSI();
    Run();
    return next;
  }
  T_cell_info* cell = nullptr;
};

TEST_F(BcchInI51, Si13AnnouncingAPbcchStartsThePsiAcquisition) {
  EXPECT_EQ(Bcch(Psi::Si13Pbcch()), s_rrm_Psa);
  EXPECT_EQ(v_rrm_AcqInProgress, RRM_ACQ_PSI_COMPLETE);
  EXPECT_TRUE(cell->PbcchPresentFlag);
  EXPECT_EQ(Of(PH_PACK_IDLE_52_REQ).size(), 1u);
  // GSM only: the PBCCH is no reason to leave.
  SetUp();
  v_rrm_MsMode = 1;
  EXPECT_NE(Bcch(Psi::Si13Pbcch()), s_rrm_Psa);
}

TEST_F(BcchInI51, Si13ChangeMarks) {
  // One step with SI_CHANGE_FIELD 0 counts as more: the cell is read again.
  EXPECT_NE(Bcch(Psi::Si13(2, 0)), nullptr);
  EXPECT_EQ(v_rrm_CellReselectReason, RRM_CR_PLMN_LIST);

  // One step with field 4: only stored.
  SetUp();
  EXPECT_EQ(Bcch(Psi::Si13(2, 4)), nullptr);
  EXPECT_EQ(v_rrm_BcchChangeMark, 2);
  EXPECT_EQ(v_rrm_AcqInProgress, RRM_ACQ_NONE);
  EXPECT_TRUE(Of(PH_PACK_SI_DECODE_REQ).empty());

  // The same mark sends a waiting MAC-allowed message.
  SetUp();
  v_rrm_SendMacProcedureAllowed = 1;
  EXPECT_EQ(Bcch(Psi::Si13(1, 0)), nullptr);
  EXPECT_EQ(Of(RAM_MAC_PROCEDURE_ALLOWED_REQ).size(), 1u);
  EXPECT_EQ(v_rrm_SendMacProcedureAllowed, 0);
}

TEST_F(BcchInI51, PartialRereadEndsWhenEveryAwaitedSiCame) {
  a_rrm_CampedSysinfo[RRM_SLOT_SI4][9] = 0x80;  // SI7 and SI8 announced
  EXPECT_EQ(Bcch(Psi::Si13(2, 3)), nullptr);         // SI3, SI4, SI7, SI8
  EXPECT_EQ(v_rrm_AcqInProgress, RRM_ACQ_SI_PARTIAL);
  EXPECT_EQ(v_rrm_sysinfo_Flags, 0xF0);
  Bcch(Psi::Si(RRM_MT_SI8));
  Bcch(Psi::Si(RRM_MT_SI7));
  EXPECT_EQ(v_rrm_sysinfo_Flags, 0x30);
  Bcch(Psi::Si(RRM_MT_SI4));
  EXPECT_EQ(v_rrm_AcqInProgress, RRM_ACQ_SI_PARTIAL);
  EXPECT_TRUE(Of(PH_PACK_IDLE_51_REQ).empty());
  v_rrm_sysinfo_Flags = 0x10;
  Bcch(Psi::Si(RRM_MT_SI1));  // not awaited: nothing ends
  EXPECT_EQ(v_rrm_AcqInProgress, RRM_ACQ_SI_PARTIAL);
  v_rrm_sysinfo_Flags = 0x01;
  Bcch(Psi::Si(RRM_MT_SI1));
  EXPECT_EQ(v_rrm_AcqInProgress, RRM_ACQ_NONE);
  EXPECT_EQ(Of(PH_PACK_IDLE_51_REQ).size(), 1u);
}

// An SI2 whose neighbour description (bit map 0) lists these ARFCNs.
Bytes Si2(std::initializer_list<u16> arfcns) {
  Bytes b = {0x59, 0x06, RRM_MT_SI2};
  b.resize(3 + 16, 0);
  for (u16 a : arfcns) b[3 + 15 - (a - 1) / 8] |= static_cast<u8>(1 << ((a - 1) % 8));
  b.resize(RRM_SI_SIZE, 0);
  b[19] = 0xFF;
  return b;
}

TEST_F(BcchInI51, ANewBaListFindsTheReselectionTargetAgain) {
  struct Row {
    std::initializer_list<u16> ba;
    bool kept;
  };
  for (const Row r : {Row{{10, 20, 30}, true}, Row{{10, 30}, false}}) {
    SetUp();
    v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS;
    Bcch(Si2({10, 20}));
    T_cell_info* target = rrm_FindCell(20);
    if (target == nullptr) target = AddCell(20, 35);
    p_rrm_TargetCellPtr = target;
    v_rrm_CellReselectReason = RRM_CR_BETTER_CELL;
    Bcch(Si2(r.ba));
    EXPECT_EQ(v_rrm_CellReselectReason, r.kept ? RRM_CR_BETTER_CELL : RRM_CR_NONE);
    if (r.kept) {
      ASSERT_NE(p_rrm_TargetCellPtr, nullptr);
      EXPECT_EQ(p_rrm_TargetCellPtr->bcch_arfcn, 20);
    } else {
      EXPECT_EQ(p_rrm_TargetCellPtr, nullptr);
    }
  }
}

TEST_F(BcchInI51, ACellWithoutGprsSendsRrBackToGsmIdle) {
  cell->Si3GprsIndicatorFlag = 0;
  v_rrm_ReceivedSysinfoFlags = 0;
  EXPECT_EQ(Bcch(Psi::Si(RRM_MT_SI1)), s_rrm_Idl);
  EXPECT_EQ(Of(RR_ACT_IND).size(), 1u);
  EXPECT_EQ(Of(PH_IDLE_REQ).size(), 1u);
}

}  // namespace
