// Packet transfer: MAC's stop and abort, circuit requests turned into an
// abort and then an access, NC report blocks on MAC's confirmations, and
// the GPRS test mode.
#include "rrm02camp.h"
#include "rrm30ptr.h"
#include "rrmpsi.h"

namespace {

using namespace rrmtest;

enum : t_OperationType {
  ABORT_CNF = 0x0271, CTRL_BLOCK_CNF = 0x0279, L1_CHANGE_STATE_IND = 0x02A3, CIRCUIT_PAGING_IND = 0x0723,
};

class Ptr : public PsiStates {
 protected:
  void SetUp() override {
    PsiStates::SetUp();
    Psi::CcchGprsCell(cell);
    std::memcpy(cell->lai, "\x00\xF1\x10\x00\x01", 5);
    v_rrm_AccessControlClass[0] = v_rrm_AccessControlClass[1] = 0;
    a_rrm_MsAccessControlClass[0] = 0;
    a_rrm_MsAccessControlClass[1] = 0x08;
    v_rrm_AccessAllowed = 1;
    v_rrm_MsIdentity.imsi_length = 8;
    v_rrm_MacProcedure_AbortCause = 0;
    v_rrm_Abort = 0;
    v_rrm_NMO = 1;
    s_rrm_Access = {};
    SetState(s_rrm_Ptr);
  }
  void FromMac(t_OperationType op, const Bytes& body = {0, 0, 0, 0}) { Inject(op, body, PROCESS_MAC); }
  // A CM service request for a call.
  void Establish() { Inject(RR_ESTABLISH_REQ, {0, 0x00, 3, 0x05, 0x24, 0x11}, PROCESS_MM); }
};

TEST_F(Ptr, EstablishmentAbortsMacThenAccessesTheCcch) {
  Establish();
  ASSERT_EQ(Of(RAM_ABORT_MAC_PROCEDURE_REQ).size(), 1u);
  EXPECT_EQ(v_rrm_MacProcedure_AbortCause, 2);
  EXPECT_EQ(State(), s_rrm_Ptr);
  // A stop meanwhile gets its response and nothing else.
  got.clear();
  FromMac(RAM_STOP_MAC_PROCEDURE_IND, {0, 0, 0, 0});
  EXPECT_EQ(State(), s_rrm_Ptr);
  EXPECT_EQ(Of(RAM_STOP_MAC_PROCEDURE_RSP).size(), 1u);
  EXPECT_EQ(got.size(), 1u);
  // The confirmation starts the circuit access.
  FromMac(ABORT_CNF);
  EXPECT_EQ(State(), s_rrm_Wae);
  EXPECT_EQ(v_rrm_MacProcedure_AbortCause, 0);
  EXPECT_EQ(Of(PH_FULL_CCCH_REQ).size(), 1u);

  // While another abort pends, a request is refused at once, not lost.
  SetUp();
  got.clear();
  ASSERT_TRUE(rrm70_05CreAbortMacProcedureReq(16));
  Establish();
  EXPECT_EQ(Of(RAM_ABORT_MAC_PROCEDURE_REQ).size(), 1u);
  EXPECT_EQ(v_rrm_MacProcedure_AbortCause, 16);
  const auto rel = Of(RR_RELEASE_IND);
  ASSERT_EQ(rel.size(), 1u);
  EXPECT_EQ(rel[0].body[1], 10);
}

TEST_F(Ptr, CircuitPagingTakesItsCauseFromTheChannelNeeded) {
  struct Row {
    u8 needed, cause, bits;
  };
  // Neither half rate nor AMR on this handset.
  const Row rows[] = {{0, 0x80, 5}, {1, 0x11, 4}, {2, 0x80, 5}, {3, 0x80, 5}};
  for (const Row& r : rows) {
    SetUp();
    Inject(CIRCUIT_PAGING_IND, {0, r.needed, 4, 0}, PROCESS_RLD);
    EXPECT_EQ(v_rrm_MacProcedure_AbortCause, 1) << int(r.needed);
    EXPECT_EQ(s_rrm_Access.establish_reason, r.cause) << int(r.needed);
    EXPECT_EQ(s_rrm_Access.random_size, r.bits) << int(r.needed);
    EXPECT_TRUE(rrm_Flag(RRM_TMSI_USED));
  }
  // After the abort the paging is answered on the CCCH.
  got.clear();
  FromMac(ABORT_CNF);
  EXPECT_EQ(State(), s_rrm_Wae);
  EXPECT_EQ(Of(PH_FULL_CCCH_REQ).size(), 1u);
}

TEST_F(Ptr, StopActionsLeadBackOrOn) {
  FromMac(RAM_STOP_MAC_PROCEDURE_IND, {0, 0, 0, 0});
  EXPECT_EQ(State(), s_rrm_I51);
  EXPECT_EQ(Of(PH_PACK_IDLE_51_REQ).size(), 1u);
  EXPECT_EQ(Of(RAM_STOP_MAC_PROCEDURE_RSP).size(), 1u);
  for (u8 a : {u8{3}, u8{6}}) {
    SetUp();
    FromMac(RAM_STOP_MAC_PROCEDURE_IND, {a, 0, 0, 0});
    EXPECT_NE(State(), s_rrm_Ptr) << int(a);
  }
  // 5 without a cell change order running: stay.
  SetUp();
  FromMac(RAM_STOP_MAC_PROCEDURE_IND, {5, 0, 0, 0});
  EXPECT_EQ(State(), s_rrm_Ptr);
  FromMac(RAM_STOP_MAC_PROCEDURE_IND, {7, 0, 0, 0});
  EXPECT_EQ(State(), s_rrm_Ptr);
  EXPECT_TRUE(HasGd(0x0C1E0200));
}

TEST_F(Ptr, AbortForPacketIdleOnCcchForbidsMacAndAllowsALaterAbort) {
  ASSERT_TRUE(rrm70_05CreAbortMacProcedureReq(18));
  FromMac(ABORT_CNF);
  EXPECT_EQ(State(), s_rrm_I51);
  const auto allowed = Of(RAM_MAC_PROCEDURE_ALLOWED_REQ);
  ASSERT_EQ(allowed.size(), 1u);
  EXPECT_EQ(allowed[0].body[2], 0);
  EXPECT_TRUE(rrm70_05CreAbortMacProcedureReq(2));
  // An unknown cause is reported and RR stays.
  SetUp();
  ASSERT_TRUE(rrm70_05CreAbortMacProcedureReq(7));
  FromMac(ABORT_CNF);
  EXPECT_EQ(State(), s_rrm_Ptr);
  EXPECT_TRUE(HasGd(0x0C1E0500));
}

TEST_F(Ptr, NcReportGoesBlockByBlockThenNonDrxUnderNc2) {
  s_rrm_NcParamStruct = {1, 3, 7, RRM_NC2, 2};
  v_rrm_SendNcReport = 1;
  v_rrm_T_NON_DRX_Running = 0;
  v_rrm_NonDrxFlags = 0;
  std::memcpy(v_rrm_MsIdentity.tlli, "\xC0\x12\x34\x56", 4);
  t_NcMeasRepStructType& r = s_rrm_PackNcMeasReport;
  r = {};
  r.NcMode = 1;
  r.RxLevServCell = 40;
  r.NoOfNcMeas = 7;
  for (u8 i = 0; i < 7; ++i) r.s_NcMeasList[i] = {i, 1, 9, 20};
  v_rrm_Csn1EncodInitFlag = 1;
  ASSERT_GT(rrm86_10Csn1EncodMain(RRM_CSN_MEAS_REPORT, RRM_REPORT_NC), 0);
  ASSERT_EQ(v_rrm_EntireNcReportSent, 0);  // seven entries need two blocks
  v_rrm_MacIsReady = 2;
  FromMac(CTRL_BLOCK_CNF);
  EXPECT_EQ(Of(RAM_SEND_CTRL_BLOCK_REQ).size(), 1u);
  EXPECT_EQ(v_rrm_EntireNcReportSent, 1);
  EXPECT_TRUE(Of(RLM_DW_UPDATE_CONFIG_REQ).empty());
  FromMac(CTRL_BLOCK_CNF);
  EXPECT_EQ(v_rrm_EntireNcReportSent, 0xFF);
  EXPECT_EQ(v_rrm_NonDrxFlags & 0x02, 0x02);
  EXPECT_EQ(v_rrm_NonDrxTimerValue, 48);
  EXPECT_TRUE(rrm51_11TimerRunning(T_NON_DRX));
  EXPECT_EQ(Of(RLM_DW_UPDATE_CONFIG_REQ).size(), 1u);
  EXPECT_EQ(Of(RAM_SEND_CTRL_BLOCK_REQ).size(), 1u);
}

TEST_F(Ptr, TestModeFreezesAndRestartsItsTimers) {
  FromMac(L1_CHANGE_STATE_IND, {3, 0, 0, 0});
  ASSERT_EQ(State(), s_rrm_PtrTestMode);
  rrm51_09StartTimer(T3174);
  got.clear();
  // T3174 runs out after 15 s and runs again, with nothing else done.
  Ticks(rrm_ToTicks(15, RRM_UNIT_S) + 2);
  Run();
  EXPECT_EQ(State(), s_rrm_PtrTestMode);
  EXPECT_TRUE(v_rrm_T3174Running);
  EXPECT_TRUE(rrm51_11TimerRunning(T3174));
  EXPECT_TRUE(got.empty());
  Inject(RR_DATA_REQ, {0, 2, 0x05, 0x08}, PROCESS_MM);
  t_l1a_Ph_PackMeasInd m{};
  m.Serving = {871, 40, 0};
  Inject(PH_PACK_MEAS_IND, Rec(m));
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(State(), s_rrm_PtrTestMode);
  EXPECT_EQ(GdCount(), 0u);
  // Layer 1 in transfer again: back to Ptr.
  FromMac(L1_CHANGE_STATE_IND, {2, 0, 0, 0});
  EXPECT_EQ(State(), s_rrm_PtrTestMode);  // the test mode ignores it; only MAC's stop ends it
  FromMac(RAM_STOP_MAC_PROCEDURE_IND, {0, 0, 0, 0});
  EXPECT_EQ(State(), s_rrm_I51);
}

TEST_F(Ptr, PlmnListRequestAbortsMacThenSearches) {
  Inject(RR_GET_PLMN_REQ, {1, 0, 0, 0}, PROCESS_MM);
  EXPECT_EQ(v_rrm_MacProcedure_AbortCause, 2);
  EXPECT_TRUE(rrm_Flag(RRM_ALL_PLMNS_SEARCH));
  EXPECT_TRUE(Of(RR_GET_PLMN_REJ).empty());
  FromMac(ABORT_CNF);
  EXPECT_EQ(State(), s_rrm_Gap);
  EXPECT_EQ(Of(PH_PACK_IDLE_51_REQ).size(), 1u);
  // With another abort pending the request is refused.
  SetUp();
  got.clear();
  rrm_ClearFlag(RRM_ALL_PLMNS_SEARCH);
  ASSERT_TRUE(rrm70_05CreAbortMacProcedureReq(16));
  Inject(RR_GET_PLMN_REQ, {1, 0, 0, 0}, PROCESS_MM);
  EXPECT_EQ(Of(RR_GET_PLMN_REJ).size(), 1u);
  EXPECT_FALSE(rrm_Flag(RRM_ALL_PLMNS_SEARCH));
}

}  // namespace
