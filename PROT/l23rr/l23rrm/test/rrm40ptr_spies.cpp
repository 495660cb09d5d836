// The broadcast during packet transfer, with MAC's update functions
// recorded: PSI1's change marks and the PBCCH's release, a partial
// acquisition handing its sets to MAC, forwarded PSI13s, SI re-reads on
// BCCH that tell MAC of power and cell allocation at their end, forwarded
// PRACH parameters, and the aborts that follow a lost or changed PBCCH.
#include <cstring>

#include "mac.h"
#include "rrmpsi.h"

namespace {

struct MacCalls {
  int psi1 = 0, psi2 = 0, psi3 = 0, psi13 = 0, levels = 0;
  u8 old_levels[4] = {};
  u8 new_levels[4] = {};
  const u8* psi2_inst[8] = {};
} g_Mac;

}  // namespace

void mac06_01RamUpdatePersistenceLevelReq(const u8* pp_Old, const u8* pp_New) {
  ++g_Mac.levels;
  std::memcpy(g_Mac.old_levels, pp_Old, 4);
  std::memcpy(g_Mac.new_levels, pp_New, 4);
}
void mac06_02RamUpdatePsi13Req(const u8*) { ++g_Mac.psi13; }
void mac06_03RamUpdatePsi1Req(const u8* pp_Old, const u8*) {
  ++g_Mac.psi1;
  std::memcpy(g_Mac.old_levels, pp_Old, 4);
}
void mac06_04RamUpdatePsi2Req(const u8* p1, const u8* p2, const u8* p3, const u8* p4, const u8* p5, const u8* p6,
                              const u8* p7, const u8* p8) {
  ++g_Mac.psi2;
  const u8* p[8] = {p1, p2, p3, p4, p5, p6, p7, p8};
  std::memcpy(g_Mac.psi2_inst, p, sizeof p);
}
void mac06_05RamUpdatePsi3Req(const u8*) { ++g_Mac.psi3; }

namespace {

using namespace rrmtest;

constexpr u8 kLevels[4] = {1, 2, 3, 4};

class PsiInTransfer : public PsiCamped {
 protected:
  void SetUp() override {
    PsiCamped::SetUp();
    g_Mac = {};
    SetState(s_rrm_Ptr);
    v_rrm_L1aNotYetInPtr = 0;
    v_rrm_PsiOnPbcch = 0;
    v_rrm_MacProcedure_AbortCause = 0;
    v_rrm_ExitCampedCellTimerRunning = 0;
    std::memcpy(v_rrm_PrachPersistenceLevel, kLevels, 4);
  }
  const t_OperationDescriptor* InPtr(const Bytes& text, u8 group = 1, u8 position = 0) {
    const Bytes b = Block(text, group, position);
    const t_OperationDescriptor* next = rrm40_07PtrHandlePSI(b.data(), group, position);
    Run();
    return next;
  }
  const t_OperationDescriptor* Forwarded(const Bytes& text) {
    const t_OperationDescriptor* next = rrm40_87PtrHandleForwardedPsi(text.data());
    Run();
    return next;
  }
  u8 AbortCause() const {
    const auto a = Of(RAM_ABORT_MAC_PROCEDURE_REQ);
    return a.empty() ? 0 : v_rrm_MacProcedure_AbortCause;
  }
};

TEST_F(PsiInTransfer, Psi1ByChangeMarkGoesToMacWithTheLevelsItHad) {
  struct Row {
    const char* what;
    Bytes psi1;
    int mac_calls;
    u8 acq, abort;
    bool psi2_marked;
  };
  const Row rows[] = {
      {"same PSI1", Psi::Psi1(7, 0, 0, 1), 0, RRM_ACQ_NONE, 0, false},
      {"same mark, another PSI1", Psi::Psi1(7, 0, 0, 1, 1), 1, RRM_ACQ_NONE, 0, false},
      {"one step, PSI2 changed", Psi::Psi1(0, 2, 0, 1), 1, RRM_ACQ_PSI, 0, true},
      {"two steps: every set again", Psi::Psi1(1, 0, 0, 1), 1, RRM_ACQ_PSI, 0, true},
      {"PBCCH released", Psi::Psi1(7, 0, 1, 1), 1, RRM_ACQ_NONE, RRM_ABORT_PBCCH_RELEASED, false},
  };
  for (const Row& r : rows) {
    SetUp();
    EXPECT_EQ(InPtr(r.psi1), nullptr) << r.what;  // transfer goes on
    EXPECT_EQ(g_Mac.psi1, r.mac_calls) << r.what;
    if (r.mac_calls) {
      EXPECT_EQ(0, std::memcmp(g_Mac.old_levels, kLevels, 4)) << r.what;
    }
    EXPECT_EQ(v_rrm_AcqInProgress, r.acq) << r.what;
    EXPECT_EQ(AbortCause(), r.abort) << r.what;
    EXPECT_EQ(v_rrm_PartialAcq.Psi2, r.psi2_marked) << r.what;
  }
  // Two steps mark PSI4 too; the release leaves the cell without PBCCH.
  SetUp();
  InPtr(Psi::Psi1(1, 0, 0, 1));
  EXPECT_TRUE(v_rrm_PartialAcq.Psi3 && v_rrm_PartialAcq.Psi4);
  SetUp();
  InPtr(Psi::Psi1(7, 0, 1, 1));
  EXPECT_FALSE(cell->PbcchPresentFlag);
}

TEST_F(PsiInTransfer, PeriodicPsi1ReadingIsAskedOnceAndOnlyInTransfer) {
  v_rrm_L1aNotYetInPtr = 1;
  InPtr(Psi::Psi1(7, 0, 0, 1));
  EXPECT_TRUE(Of(PH_PACK_PSI_DECODE_REQ).empty());
  v_rrm_L1aNotYetInPtr = 0;
  InPtr(Psi::Psi1(7, 0, 0, 1));
  InPtr(Psi::Psi1(7, 0, 0, 1));
  EXPECT_EQ(Of(PH_PACK_PSI_DECODE_REQ).size(), 1u);
  EXPECT_EQ(v_rrm_PsiOnPbcch, 4);
}

TEST_F(PsiInTransfer, PartialAcquisitionHandsItsSetsToMacAtItsEnd) {
  InPtr(Psi::Psi1(0, 2, 0, 1));  // PSI2 again
  got.clear();
  InPtr(Psi::Psi4(0, 1), 0, 4);  // not marked: passed over
  EXPECT_EQ(g_Mac.psi2, 0);
  InPtr(Psi::Psi2(1, 0, 0), 1, 1);
  EXPECT_EQ(v_rrm_AcqInProgress, RRM_ACQ_NONE);
  EXPECT_FALSE(v_rrm_PartialAcq.Psi2);
  ASSERT_EQ(g_Mac.psi2, 1);
  EXPECT_EQ(g_Mac.psi2_inst[0], s_rrm_SysInfoBit.a_Psi2[0]);
  for (int i = 1; i < 8; ++i) EXPECT_EQ(g_Mac.psi2_inst[i], nullptr) << i;
  EXPECT_EQ(g_Mac.psi3, 0);
  EXPECT_EQ(v_rrm_PsiOnPbcch, 4);  // back to the periodic reading
  EXPECT_EQ(Of(PH_PACK_PSI_DECODE_REQ).size(), 1u);
  EXPECT_TRUE(Of(PH_PACK_IDLE_52_REQ).empty());
}

TEST_F(PsiInTransfer, AbortsForTheBroadcastEndInAReselection) {
  struct Row {
    u8 cause;
    const t_OperationDescriptor* next;
  };
  // The PSI1 that released the PBCCH left the cell without one: it is read
  // on CCCH; a changed PBCCH is read afresh.
  for (const Row r : {Row{RRM_ABORT_PBCCH_RELEASED, s_rrm_Cch}, Row{RRM_ABORT_PBCCH_CHANGED, s_rrm_Psa}, Row{5, nullptr}}) {
    SetUp();
    cell->PbcchPresentFlag = r.cause != RRM_ABORT_PBCCH_RELEASED;
    EXPECT_EQ(rrm40_63AbortMacduringPtr(r.cause), r.next) << int(r.cause);
    EXPECT_EQ(s_rrm_PsiRcvFlags.Psi2, r.next == nullptr) << int(r.cause);
    EXPECT_EQ(v_rrm_CellReselectReason, r.next != nullptr ? RRM_CR_PLMN_LIST : RRM_CR_NONE) << int(r.cause);
  }
}

TEST_F(PsiInTransfer, ForwardedPsi1AndPsi13) {
  // An identical PSI1 only restarts the supervision.
  Forwarded(Bytes(s_rrm_SysInfoBit.a_Psi1, s_rrm_SysInfoBit.a_Psi1 + 22));
  EXPECT_EQ(g_Mac.psi1, 0);
  EXPECT_TRUE(got.empty());
  Forwarded(Psi::Psi1(0, 3, 0, 1));
  EXPECT_EQ(g_Mac.psi1, 1);
  EXPECT_TRUE(v_rrm_PartialAcq.Psi3);
  // A PSI13 naming another PBCCH aborts MAC (cause 11).
  v_rrm_Pb = 2;
  v_rrm_Tsc = 5;
  cell->pbcch_location = 3;
  v_rrm_ArfcnFlag = RRM_ARFCN_GIVEN;
  v_rrm_ARFCN = 700;
  EXPECT_EQ(Forwarded(Psi::Psi13Pbcch(701)), nullptr);
  EXPECT_EQ(AbortCause(), RRM_ABORT_PBCCH_CHANGED);
  EXPECT_EQ(g_Mac.psi13, 0);
}

class BcchInTransfer : public PsiInTransfer {
 protected:
  void SetUp() override {
    PsiInTransfer::SetUp();
    Psi::CcchGprsCell(cell);
    cell->ms_txpwr_max_cch = 5;
    v_rrm_PmaxOrCellDesc = 0;
    v_rrm_SysInfo_3_ChangedDuringPtr = 0;
    v_rrm_PSI_1_13_RECEIPT = 1;
    std::memset(s_rrm_SysInfoBit.a_SiPsi13, 0, RRM_PSI_SIZE);
  }
  const t_OperationDescriptor* Bcch(const Bytes& block) {
    Received(PH_CCCH_IND, Psi::Ccch(block));
    const t_OperationDescriptor* next = rrm40_08PtrHandleSI();
    Run();
    return next;
  }
};

TEST_F(BcchInTransfer, MacHearsOfANewCellAllocationOnlyWhenTheRereadEnds) {
  EXPECT_EQ(Bcch(Psi::Si13(2, 1)), nullptr);  // one step: SI1 again
  EXPECT_EQ(v_rrm_AcqInProgress, RRM_ACQ_SI_PARTIAL);
  ASSERT_EQ(Of(PH_PACK_SI_DECODE_REQ).size(), 1u);
  Bytes si1 = Psi::Si(RRM_MT_SI1);
  si1[3] = 0x8F;  // another cell channel description
  Bcch(si1);
  EXPECT_EQ(v_rrm_AcqInProgress, RRM_ACQ_NONE);
  const auto u = Of(RAM_UPDATE_SI_REQ);
  ASSERT_EQ(u.size(), 1u);
  EXPECT_EQ(u[0].body[0], 0x8F);
  EXPECT_EQ(u[0].body[17], RRM_CELL_DESC_CHANGED);
  EXPECT_EQ(v_rrm_PsiOnPbcch, 4);
  EXPECT_EQ(Of(PH_PACK_SI_DECODE_REQ).size(), 2u);

  // Mark more than one step: the whole SI read again in place; a changed SI3
  // meanwhile aborts MAC (cause 18) at the end instead.
  SetUp();
  a_rrm_CampedSysinfo[RRM_SLOT_SI4][9] = 0;
  EXPECT_EQ(Bcch(Psi::Si13(4, 0)), nullptr);
  EXPECT_EQ(v_rrm_AcqInProgress, RRM_ACQ_SI_COMPLETE);
  EXPECT_EQ(State(), s_rrm_Ptr);
  v_rrm_SysInfo_3_ChangedDuringPtr = 1;
  v_rrm_sysinfo_Flags = RRM_SIF_SI8;
  Bcch(Psi::Si(RRM_MT_SI8));
  EXPECT_EQ(v_rrm_AcqInProgress, RRM_ACQ_NONE);
  EXPECT_EQ(AbortCause(), RRM_ABORT_SI3_CHANGED);
  EXPECT_TRUE(Of(RAM_UPDATE_SI_REQ).empty());
}

TEST_F(BcchInTransfer, MacStopAskingForSystemInformationRereadsSi13BackInI51) {
  EXPECT_EQ(rrm40_06PtrArelReadSysInfo(RRM_STOP_READ_SI), s_rrm_I51);
  EXPECT_EQ(Of(PH_PACK_IDLE_51_REQ).size(), 1u);
  EXPECT_EQ(v_rrm_PSI_1_13_RECEIPT, 0);
  EXPECT_EQ(v_rrm_AcqInProgress, RRM_ACQ_NONE);
  EXPECT_TRUE(Of(RAM_MAC_PROCEDURE_ALLOWED_REQ).empty());
  // The next SI13 lets MAC start again.
  SetState(s_rrm_I51);
  Received(PH_CCCH_IND, Psi::Ccch(Psi::Si13(1, 0)));
  rrm40_01I51HandleSI();
  Run();
  EXPECT_EQ(Of(RAM_MAC_PROCEDURE_ALLOWED_REQ).size(), 1u);

  SetUp();
  EXPECT_EQ(rrm40_06PtrArelReadSysInfo(RRM_STOP_READ_ALL_SI), s_rrm_Cch);  // the cell read afresh on BCCH
  EXPECT_EQ(v_rrm_CellReselectReason, RRM_CR_PLMN_LIST);
}

TEST_F(BcchInTransfer, Si13WithAPbcchAbortsAndAnUnchangedOneIsReadPeriodically) {
  EXPECT_EQ(Bcch(Psi::Si13Pbcch()), nullptr);
  EXPECT_EQ(AbortCause(), RRM_ABORT_PBCCH_CHANGED);
  EXPECT_TRUE(cell->PbcchPresentFlag);

  SetUp();
  Bcch(Psi::Si13(1, 0));  // stored copy is no SI13 yet
  Bcch(Psi::Si13(1, 0));
  EXPECT_EQ(Of(PH_PACK_SI_DECODE_REQ).size(), 1u);
  EXPECT_EQ(v_rrm_PsiOnPbcch, 4);
  EXPECT_TRUE(Of(RAM_ABORT_MAC_PROCEDURE_REQ).empty());

  // Forwarded PSI13 of the same cell: stored ones go to MAC.
  SetUp();
  Forwarded(Psi::Psi13(2, 1));
  EXPECT_EQ(g_Mac.psi13, 1);
  EXPECT_EQ(v_rrm_AcqInProgress, RRM_ACQ_SI_PARTIAL);
}

TEST_F(PsiInTransfer, MacStopAskingForSystemInformationRereadsPsi2BackInI52) {
  EXPECT_EQ(rrm40_06PtrArelReadSysInfo(RRM_STOP_READ_SI), s_rrm_I52);
  EXPECT_EQ(v_rrm_AcqInProgress, RRM_ACQ_PSI);
  EXPECT_TRUE(v_rrm_PartialAcq.Psi2);
  EXPECT_FALSE(s_rrm_PsiRcvFlags.Psi2);
  EXPECT_TRUE(s_rrm_PsiRcvFlags.Psi3);
  const auto idle = Of(PH_PACK_IDLE_52_REQ);
  ASSERT_EQ(idle.size(), 1u);
  EXPECT_EQ(idle[0].body[3], 1);  // PSI1 read first
  EXPECT_EQ(v_rrm_SendMacProcedureAllowed, 1);
  // MAC may start again once PSI2 is in.
  SetState(s_rrm_I52);
  got.clear();
  InI52(Psi::Psi2(), 1, 1);
  EXPECT_EQ(Of(RAM_MAC_PROCEDURE_ALLOWED_REQ).size(), 1u);
  EXPECT_EQ(v_rrm_SendMacProcedureAllowed, 0);

  // Everything again: through a reselection that reads the cell afresh.
  SetUp();
  EXPECT_NE(rrm40_06PtrArelReadSysInfo(RRM_STOP_READ_ALL_SI), nullptr);
  EXPECT_EQ(v_rrm_AcqInProgress, RRM_ACQ_PSI_COMPLETE);
  EXPECT_EQ(v_rrm_CellReselectReason, RRM_CR_PLMN_LIST);
  EXPECT_EQ(v_rrm_SendMacProcedureAllowed, 0);
}

TEST_F(PsiInTransfer, MacStopReadsTheTargetOfARunningReselection) {
  T_cell_info* target = AddCell(600, 30);
  target->bsic = static_cast<u8>(RRM_SYNC_FAILED << 6);
  p_rrm_TargetCellPtr = target;
  v_rrm_CellReselectReason = RRM_CR_BETTER_C32;
  v_rrm_ExitCampedCellTimerRunning = 1;
  EXPECT_EQ(rrm40_06PtrArelReadSysInfo(RRM_STOP_READ_SI), s_rrm_I52);
  EXPECT_TRUE(HasGd(0x0C280601));
  EXPECT_EQ(p_rrm_SearchedCellPtr, target);
}

TEST_F(PsiInTransfer, ForwardedPrachParametersReachMacInTransferOnly) {
  // PRACH Control Parameters: ACC 0x0400, MAX_RETRANS 1 for all, S 5,
  // TX_INT 3, persistence levels 9, 8, 7, 6.
  Bits b;
  b.Put(0x0B, 6).Put(0, 2).Put(0x0400, 16).Put(1, 2).Put(1, 2).Put(1, 2).Put(1, 2).Put(5, 4).Put(3, 4).Put(1, 1);
  b.Put(9, 4).Put(8, 4).Put(7, 4).Put(6, 4);
  const Bytes text = b.Block(22);
  Inject(RLM_DW_FORWARD_PRACH_IND, text, PROCESS_RLD);
  ASSERT_EQ(g_Mac.levels, 1);
  EXPECT_EQ(0, std::memcmp(g_Mac.old_levels, kLevels, 4));
  const u8 fresh[4] = {9, 8, 7, 6};
  EXPECT_EQ(0, std::memcmp(g_Mac.new_levels, fresh, 4));
  EXPECT_EQ(v_rrm_PrachS, 5);
  EXPECT_TRUE(cell->flags & RRM_CELL_EC_NOT_ALLOWED);
  // Outside the states that take them nothing is stored.
  SetState(s_rrm_I51);
  v_rrm_PrachS = 0;
  Inject(RLM_DW_FORWARD_PRACH_IND, text, PROCESS_RLD);
  EXPECT_EQ(v_rrm_PrachS, 0);
  EXPECT_EQ(g_Mac.levels, 1);
}

TEST_F(PsiInTransfer, Psi113ReadingAskedAgainByTheCellItIsIn) {
  struct Row {
    const char* what;
    u8 pbcch, acq;
    t_OperationType op;
    u8 on_pbcch;
  };
  const Row rows[] = {
      {"PBCCH, no acquisition", 1, RRM_ACQ_NONE, PH_PACK_PSI_DECODE_REQ, 3},
      {"PBCCH, acquisition", 1, RRM_ACQ_PSI, PH_PACK_PSI_DECODE_REQ, 3},
      {"BCCH", 0, RRM_ACQ_NONE, PH_PACK_SI_DECODE_REQ, 2},
  };
  for (const Row& r : rows) {
    SetUp();
    cell->PbcchPresentFlag = r.pbcch;
    v_rrm_AcqInProgress = r.acq;
    Inject(rrm_TimerOp(T_RRM_PSI_1_13_TO_BE_DECODED), {});
    EXPECT_EQ(v_rrm_PSI_1_13_RECEIPT, 0) << r.what;
    EXPECT_EQ(Of(r.op).size(), 1u) << r.what;
    EXPECT_EQ(v_rrm_PsiOnPbcch, r.on_pbcch) << r.what;
  }
}

}  // namespace
