// GPRS idle on CCCH and PCCCH: MAC's request for a packet procedure, MM's
// mode changes, CCCH blocks, circuit paging on PCCCH, the extended part of a
// measurement order with T3178, the NC report, and the GPRS resumption octet
// read behind a CHANNEL RELEASE only inside the received block.
#include <cmath>

#include "hfda.h"
#include "rrm05ded.h"
#include "rrm30ptr.h"
#include "rrmpsi.h"
#include "rtktimer.h"

namespace {

using namespace rrmtest;

class GprsIdle : public PsiStates {
 protected:
  void SetUp() override {
    PsiStates::SetUp();
    Psi::CcchGprsCell(cell);
    const u8 lai[5] = {0x00, 0xF1, 0x10, 0x00, 0x01};
    std::memcpy(cell->lai, lai, 5);
    const u8 imsi[8] = {0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10};  // MCC 001
    v_rrm_MsIdentity.imsi_length = 8;
    std::memcpy(v_rrm_MsIdentity.imsi, imsi, 8);
    s_rrm_HomePlmn = {{0x00, 0xF1}, 0x10};
    v_rrm_AccessControlClass[0] = v_rrm_AccessControlClass[1] = 0;
    a_rrm_MsAccessControlClass[0] = 0;
    a_rrm_MsAccessControlClass[1] = 0x08;  // class 3
    v_rrm_T3142Running = v_rrm_T3146Running = 0;
    v_rrm_PriorityAccessThr = 255;
    v_rrm_MacIsReady = 0;
    v_rrm_NMO = v_rrm_OldNMO = 1;
    v_rrm_ExitCampedCellTimerRunning = 0;
    v_rrm_T3134Running = 0;
    v_rrm_AccessAllowed = 1;
    rrm_ClearFlag(RRM_RR_ACT_RSP_AWAITED);
    rrm_ClearFlag(RRM_MS_CLASS_NOT_ALLOWED);
    rrm_ClearFlag(RRM_TMSI_USED);
    v_rrm_CampedStatus = RRM_PACKET_IDLE_CCCH;
    SetState(s_rrm_I51);
    got.clear();
  }
  static Bytes ActReq(u8 mode) {
    T_rr_act_req r{};
    r.sel_plmn = {{0x00, 0xF1}, 0x10};
    r.ms_mode = mode;
    return Rec(r);
  }
  int ErrCause() const {
    const auto e = Of(RAM_START_MAC_PROCEDURE_ERR);
    return e.empty() ? -1 : e.back().body[1];
  }
};

TEST_F(GprsIdle, MacStartInI51) {
  struct Row {
    const char* what;
    u8 ms_mode;
    bool act_rsp_awaited, t3142;
    u8 thr, type, priority;
    const t_OperationDescriptor* next;
    int err;
    u8 establish;
  };
  const Row rows[] = {
      {"GSM only", 1, false, false, 255, 1, 0, s_rrm_I51, 16, 0},
      {"RR_ACT_RSP awaited", 3, true, false, 255, 1, 0, s_rrm_I51, 16, 0},
      {"on an existing TBF", 3, false, false, 255, 3, 0, s_rrm_Ptr, -1, 0},
      {"single block", 3, false, false, 255, 0, 0, s_rrm_Wae, -1, 0x70},
      {"one phase", 3, false, false, 255, 1, 1, s_rrm_Wae, -1, 0x78},
      {"priority above the threshold", 3, false, false, 4, 1, 2, s_rrm_I51, 32, 0},
      {"T3142 running", 3, false, true, 255, 1, 0, s_rrm_I51, 17, 0},
  };
  for (const Row& r : rows) {
    SetUp();
    v_rrm_MsMode = r.ms_mode;
    if (r.act_rsp_awaited) rrm_SetFlag(RRM_RR_ACT_RSP_AWAITED);
    v_rrm_T3142Running = r.t3142;
    v_rrm_PriorityAccessThr = r.thr;
    v_rrm_L1aNotYetInPtr = 0;
    Inject(RAM_START_MAC_PROCEDURE_IND, {r.type, r.priority, 0, 0, 0, 20, 0}, PROCESS_MAC);
    EXPECT_EQ(State(), r.next) << r.what;
    EXPECT_EQ(ErrCause(), r.err) << r.what;
    EXPECT_EQ(v_rrm_MacIsReady, 1) << r.what;
    if (r.next == s_rrm_Ptr) {
      EXPECT_EQ(v_rrm_L1aNotYetInPtr, 1) << r.what;
    }
    if (r.next == s_rrm_Wae) {
      EXPECT_EQ(s_rrm_Access.establish_reason, r.establish) << r.what;
    }
  }
}

TEST_F(GprsIdle, ModeChangesInI51) {
  struct Row {
    const char* what;
    u8 from, to;
    bool pbcch, exit_timer;
    const t_OperationDescriptor* next;
    std::vector<t_OperationType> sent;
  };
  const Row rows[] = {
      {"unchanged", 3, 3, false, false, s_rrm_I51, {RR_ACT_CNF}},
      {"GSM only to GPRS, no PBCCH", 1, 3, false, false, s_rrm_I51, {RR_ACT_CNF, RAM_MAC_PROCEDURE_ALLOWED_REQ}},
      {"GSM only to GPRS, PBCCH", 1, 2, true, false, s_rrm_Psa, {PH_PACK_IDLE_52_REQ}},
      {"GPRS to GSM only", 3, 1, false, false, s_rrm_Idl, {PH_IDLE_REQ, RR_ACT_CNF}},
      {"GPRS to GPRS only", 3, 2, false, false, s_rrm_I51, {RR_ACT_CNF}},
  };
  for (const Row& r : rows) {
    SetUp();
    v_rrm_MsMode = r.from;
    cell->PbcchPresentFlag = r.pbcch;
    Inject(RR_ACT_REQ, ActReq(r.to), PROCESS_MM);
    EXPECT_EQ(State(), r.next) << r.what;
    EXPECT_EQ(v_rrm_MsMode, r.to) << r.what;
    std::vector<t_OperationType> ops;
    for (const auto& m : got) {
      if (m.op != CAPI_RMI_NMO_CHANGE_IND && m.op != PH_MULTI_CTX_REQ) ops.push_back(m.op);
    }
    EXPECT_EQ(ops, r.sent) << r.what;
    EXPECT_EQ(v_rrm_ModeChangeInActReq, r.from == r.to ? 1 : 0) << r.what;
  }
}

TEST_F(GprsIdle, CcchBlocksByType) {
  auto block = [](u8 type) {
    Bytes d = {0x2D, 0x06, type};
    d.resize(23, 0x2B);
    return Cat({{0, 0}, d, {0}, Ph16(871)});
  };
  Inject(PH_CCCH_IND, block(0x2B));
  // The L2 fill frame of an empty CCCH block is no RR message.
  Bytes fill = {0x03, 0x03, 0x01};
  fill.resize(23, 0x2B);
  Inject(PH_CCCH_IND, Cat({{0, 0}, fill, {0}, Ph16(871)}));
  EXPECT_EQ(GdCount(), 0u);
  Inject(PH_CCCH_IND, block(0x05));
  EXPECT_TRUE(HasGd(0x0C1F0101));
  EXPECT_EQ(State(), s_rrm_I51);
  // A block cut short is not read.
  Inject(PH_CCCH_IND, {0, 0, 0x2D, 0x06});
  EXPECT_EQ(GdCount(), 1u);
}

// Channel needed 0 to 3, with and without half rate or AMR.
TEST_F(GprsIdle, CircuitPagingOnPccch) {
  auto half_rate = [](bool on) {
    u8* w = s_hee_SetupParam + 12;
    rtk_PutBe32(w, on ? (rtk_GetBe32(w) | 1u << 25) : (rtk_GetBe32(w) & ~(1u << 25)));
  };
  struct Row {
    u8 needed;
    bool hr;
    u8 cause, bits;
  };
  const Row rows[] = {{0, false, 0x80, 5}, {1, false, 0x11, 4}, {2, false, 0x80, 5}, {3, false, 0x80, 5},
                      {0, true, 0x80, 5},  {1, true, 0x11, 4},  {2, true, 0x20, 4},  {3, true, 0x30, 4}};
  for (const Row& r : rows) {
    SetUp();
    half_rate(r.hr);
    cell->PbcchPresentFlag = 1;
    SetState(s_rrm_I52);
    rrm40_25SetAcqFlag(RRM_ACQ_PSI);
    Inject(0x0723 /* RLM_DW_CIRCUIT_PAGING_IND */, {0, r.needed, 4}, PROCESS_RLD);
    EXPECT_EQ(State(), s_rrm_Wae) << int(r.needed) << " hr " << r.hr;
    EXPECT_EQ(s_rrm_Access.establish_reason, r.cause) << int(r.needed) << " hr " << r.hr;
    EXPECT_EQ(s_rrm_Access.random_size, r.bits) << int(r.needed) << " hr " << r.hr;
    EXPECT_TRUE(rrm_Flag(RRM_TMSI_USED));
    EXPECT_EQ(v_rrm_AcqInProgress, RRM_ACQ_NONE);
  }
  half_rate(false);
  // GPRS only: ignored.
  SetUp();
  SetState(s_rrm_I52);
  v_rrm_MsMode = 2;
  Inject(0x0723, {0, 1, 4}, PROCESS_RLD);
  EXPECT_EQ(State(), s_rrm_I52);
  EXPECT_TRUE(got.empty());
}

// The extended part of a measurement order: EM1 starts T3178 and restarts
// it only when it has longer to run than the new period; RESET takes PSI5's
// parameters in a PBCCH cell, else ends the extended measurements.
TEST_F(GprsIdle, ExtendedMeasurementOrderAndT3178) {
  auto order = [this](u8 mode, u8 period) {
    s_rrm_PmoInstanceBits = {};
    // A one-instance PMO with EXT_MEASUREMENT_ORDER and its period.
    Bits b;
    b.Put(0x05, 6).Put(0, 2).Put(2, 2).Put(0xC0001234, 32).Put(0, 3).Put(0, 3).Put(0, 1).Put(1, 1).Put(mode, 2);
    if (mode == 1) b.Put(1, 1).Put(0, 2).Put(1, 1).Put(period, 3).Put(0, 1);
    Inject(0x0743 /* RLM_DW_MEASUREMENT_ORDER_IND */, b.Block(44), PROCESS_RLD);
  };
  auto left = [] { return RtkTimerExtractValue(rtk_TimerIdentity(0, PROCESS_RR, rrm_TimerOp(T3178))); };
  // Remaining ticks, within the timers' precision.
  auto near = [&](u32 seconds) {
    const double want = rrm_ToTicks(seconds, RRM_UNIT_S);
    return std::abs(static_cast<double>(left()) - want) < want / 100;
  };
  order(1, 3);  // 480 s
  EXPECT_EQ(v_rrm_PmoRecd, 1);
  EXPECT_EQ(v_rrm_ExtMode, 1);
  EXPECT_EQ(v_rrm_PmoValidForExtMeas, 1);
  ASSERT_EQ(v_rrm_T3178Running, 1);
  EXPECT_TRUE(near(480));
  order(1, 4);  // 960 s: would run longer, the running period stays
  EXPECT_TRUE(near(480));
  order(1, 0);  // 60 s: cut short
  EXPECT_TRUE(near(60));
  // RESET in a cell without PBCCH: extended measurements end.
  order(3, 0);
  EXPECT_EQ(v_rrm_PmoValidForExtMeas, 0);
  EXPECT_EQ(v_rrm_ExtMode, 0);
  EXPECT_EQ(v_rrm_T3178Running, 0);
  // RESET in a PBCCH cell whose PSI5 carries extended parameters: PSI5's.
  cell->PbcchPresentFlag = 1;
  s_rrm_Psi5Msg.ExtMeasFlag = 1;
  s_rrm_Psi5Msg.s_rrm_ExtParamStruct.ExtMeasOrder = 1;
  s_rrm_Psi5Msg.s_rrm_ExtParamStruct.ExtRepPeriodFlag = 1;
  s_rrm_Psi5Msg.s_rrm_ExtParamStruct.ExtRepPeriod = 0;
  order(3, 0);
  EXPECT_EQ(v_rrm_ExtMode, 1);
  EXPECT_EQ(v_rrm_T3178Running, 1);
  EXPECT_TRUE(near(60));
  // T3178 runs out: restarted and the measurement asked for, unless an
  // access runs.
  got.clear();
  v_rrm_ExtReportPending = 0;
  rrm51_10StopTimer(T3178);
  Inject(rrm_TimerOp(T3178), {});
  EXPECT_EQ(v_rrm_T3178Running, 1);
  EXPECT_EQ(v_rrm_ExtReportPending, 1);
  EXPECT_EQ(Of(PH_PACK_EXT_MEAS_REQ).size(), 1u);
  v_rrm_T3142Running = 1;
  v_rrm_ExtReportPending = 0;
  rrm51_10StopTimer(T3178);
  Inject(rrm_TimerOp(T3178), {});
  EXPECT_EQ(v_rrm_T3178Running, 1);
  EXPECT_EQ(Of(PH_PACK_EXT_MEAS_REQ).size(), 1u);
}

// An NC report in READY under NC1 goes to MAC when it can take a block,
// and waits for it otherwise.
TEST_F(GprsIdle, NcReportWaitsForMac) {
  for (const bool ready : {true, false}) {
    SetUp();
    v_rrm_SendNcReport = 1;
    v_rrm_GmmState = 4;
    s_rrm_NcParamStruct.NcOrder = 1;
    v_rrm_EntireNcReportSent = 1;
    v_rrm_MacIsReady = ready ? 1 : 0;
    t_l1a_Ph_PackNc12MeasInd m{};
    m.Serving = {871, 40, 0};
    m.IntMeas_NC = 0xFF;
    Inject(PH_PACK_NC12_MEAS_IND, Rec(m));
    EXPECT_FALSE(HasGd(0x0C1F0400));
    EXPECT_EQ(Of(RAM_SEND_CTRL_BLOCK_REQ).size(), ready ? 1u : 0u) << ready;
    EXPECT_EQ((v_rrm_EntireNcReportSent & 0x80) != 0, !ready) << ready;
  }
  // Outside READY nothing is reported.
  SetUp();
  v_rrm_SendNcReport = 1;
  v_rrm_GmmState = 2;
  s_rrm_NcParamStruct.NcOrder = 1;
  v_rrm_EntireNcReportSent = 1;
  v_rrm_MacIsReady = 1;
  Inject(PH_PACK_NC12_MEAS_IND, Rec(t_l1a_Ph_PackNc12MeasInd{}));
  EXPECT_TRUE(Of(RAM_SEND_CTRL_BLOCK_REQ).empty());
}

// The end of a connection on a known GPRS cell (cause 4, camped at once):
// packet idle again when the cell's change mark is known, so that GMM's
// answer to the indication lets MAC start; GSM idle otherwise, where the
// routing area is read again and the answer waits for it.
TEST_F(GprsIdle, BackToIdleAfterAConnection) {
  struct Row {
    const char* what;
    u8 ms_mode, change_mark, si13_known, pbcch;
    const t_OperationDescriptor* next;
    t_OperationType idle;
    bool answered, mac_allowed;
  };
  const Row rows[] = {
      {"change mark known", 3, 1, 1, 0, s_rrm_I51, PH_PACK_IDLE_51_REQ, true, true},
      {"PBCCH", 3, 1, 1, 1, s_rrm_I52, PH_PACK_IDLE_52_REQ, true, true},
      {"change mark not yet read", 3, 0xFF, 1, 0, s_rrm_Idl, PH_PACK_IDLE_51_REQ, true, false},
      {"SI13 position not given", 3, 1, 0, 0, s_rrm_Idl, PH_IDLE_REQ, false, false},
      {"GSM only", 1, 1, 1, 0, s_rrm_Idl, PH_IDLE_REQ, false, false},
  };
  for (const Row& r : rows) {
    SetUp();
    v_rrm_MsMode = r.ms_mode;
    v_rrm_BcchChangeMark = r.change_mark;
    cell->Si13PositionKnownFlag = r.si13_known;
    cell->PbcchPresentFlag = r.pbcch;
    cell->bsic = 0x05;  // synchronised
    v_rrm_LastCampedArfcn = cell->bcch_arfcn;
    v_rrm_Rac = 0;
    v_rrm_CellIdentity[0] = 0x1B;
    v_rrm_CellIdentity[1] = 0x39;
    rrm_ClearFlag(RRM_DECODE_FULL_BCCH);
    SetState(s_rrm_Nro);
    Inject(DL_RELEASE_IND, {0}, PROCESS_L2M);
    EXPECT_EQ(State(), r.next) << r.what;
    EXPECT_EQ(Of(RR_RELEASE_IND).size(), 1u) << r.what;
    EXPECT_EQ(Of(RR_ACT_IND).size(), 1u) << r.what;
    EXPECT_FALSE(Of(r.idle).empty()) << r.what;
    EXPECT_TRUE(rrm_Flag(RRM_RR_ACT_RSP_AWAITED)) << r.what;
    // GMM's answer for the cell.
    Inject(RR_ACT_RSP, Cat({Bytes(cell->lai, cell->lai + 5), {0}, {0x1B, 0x39}}), PROCESS_GMM);
    EXPECT_EQ(!rrm_Flag(RRM_RR_ACT_RSP_AWAITED), r.answered) << r.what;
    EXPECT_EQ(!Of(RAM_MAC_PROCEDURE_ALLOWED_REQ).empty(), r.mac_allowed) << r.what;
  }
}

// The octet behind the message, where the length octet points, counts only
// inside the received block.
TEST_F(GprsIdle, GprsResumptionReadOnlyInsideTheBlock) {
  struct Row {
    const char* what;
    Bytes body;
    u8 before, after;
  };
  const Row rows[] = {
      {"behind the message, ACK", {0, 3, 0x06, 0x0D, 0x00, 0xC1}, 0, 1},
      {"behind the message, no ACK", {0, 3, 0x06, 0x0D, 0x00, 0xC0}, 0, 0},
      {"another octet behind", {0, 3, 0x06, 0x0D, 0x00, 0x2B}, 255, 255},
      {"the block ends with the message", {0, 4, 0x06, 0x0D, 0x00, 0xC1}, 0, 0},
      {"a length past the block", {0, 200, 0x06, 0x0D, 0x00}, 255, 255},
      {"no length octet", {0}, 0, 0},
  };
  for (const Row& r : rows) {
    v_rrm_GprsResumptionStatus = r.before;
    Received(DL_DATA_IND, r.body, PROCESS_L2M);
    rrm80_21GetGprsResumptionStatus();
    EXPECT_EQ(v_rrm_GprsResumptionStatus, r.after) << r.what;
  }
}

}  // namespace

namespace {

using namespace rrmtest;

// A packet cell change order on PCCCH: refused with its cause in standby,
// in the other GMM state and for a target whose BSIC differs; taken in
// READY, T3174 running and the old cell kept.
TEST_F(GprsIdle, CellChangeOrderOnPccch) {
  struct Row {
    const char* what;
    u8 gmm, bsic;
    int cause;  // -1 taken
  };
  const Row rows[] = {
      {"standby", 2, 45, 5}, {"other GMM state", 3, 45, 6}, {"wrong BSIC", 4, 44, 0}, {"ready", 4, 45, -1}};
  for (const Row& r : rows) {
    SetUp();
    cell->PbcchPresentFlag = 1;
    v_rrm_CampedStatus = RRM_PACKET_IDLE_PCCCH;
    SetState(s_rrm_I52);
    T_cell_info* t = AddCell(600, 45);
    t->flags = 0;
    rrm_SetCtxStatus(t, RRM_CTX_NEAR_PCCCH);
    t->bsic = 45;
    v_rrm_GmmState = r.gmm;
    v_rrm_T3174Running = 0;
    v_rrm_CauseOfPccoFailure = 0xEE;
    Bits c;
    c.Put(0x01, 6).Put(0, 2).Put(2, 2).Put(0xC0001234, 32).Put(0, 1).Put(0, 1).Put(600, 10).Put(r.bsic, 6);
    c.Put(0, 2).Put(0, 1).Put(0, 1);
    Inject(0x071B /* RLM_DW_CELL_CHANGE_IND */, c.Block(44), PROCESS_RLD);
    if (r.cause >= 0) {
      EXPECT_EQ(State(), s_rrm_I52) << r.what;
      EXPECT_EQ(v_rrm_CauseOfPccoFailure, r.cause) << r.what;
      EXPECT_EQ(v_rrm_T3174Running, 0) << r.what;
      continue;
    }
    EXPECT_EQ(v_rrm_T3174Running, 1) << r.what;
    EXPECT_EQ(v_rrm_OldCellArfcn, 871) << r.what;
    EXPECT_EQ(v_rrm_CellReselectReason, RRM_CR_NETWORK_ORDER) << r.what;
  }
}

// During a PLMN list search: a circuit paging on the packet channel and a
// cell change order end the search and are carried out; MAC's access is
// refused for now and its stop answered.
TEST_F(GprsIdle, PlmnListSearchYieldsToPagingAndCellChangeOrder) {
  auto search = [this] {
    SetUp();
    cell->PbcchPresentFlag = 1;
    v_rrm_CampedStatus = RRM_PACKET_IDLE_PCCCH;
    v_rrm_Before_Gap_State = 2;
    rrm_SetFlag(RRM_ALL_PLMNS_SEARCH);
    SetState(s_rrm_Gap);
  };
  search();
  Inject(0x0723 /* RLM_DW_CIRCUIT_PAGING_IND */, {0, 1, 4}, PROCESS_RLD);
  EXPECT_EQ(State(), s_rrm_Wae);
  EXPECT_EQ(s_rrm_Access.establish_reason, 0x11);
  EXPECT_TRUE(Sent(RR_GET_PLMN_REJ));
  EXPECT_FALSE(rrm_Flag(RRM_ALL_PLMNS_SEARCH));

  search();
  v_rrm_MsMode = 2;
  Inject(0x0723, {0, 1, 4}, PROCESS_RLD);
  EXPECT_EQ(State(), s_rrm_Gap) << "GPRS only: no circuit paging";
  EXPECT_TRUE(rrm_Flag(RRM_ALL_PLMNS_SEARCH));

  search();
  s_rrm_IdleBaCells.rf_nei_cell_channels[0] = 600;  // a neighbour of the BA list
  T_cell_info* t = AddCell(600, 45);
  t->flags = 0;
  rrm_SetCtxStatus(t, RRM_CTX_NEAR_PCCCH);
  t->bsic = 45;
  v_rrm_GmmState = 4;
  v_rrm_T3174Running = 0;
  Bits c;
  c.Put(0x01, 6).Put(0, 2).Put(2, 2).Put(0xC0001234, 32).Put(0, 1).Put(0, 1).Put(600, 10).Put(45, 6);
  c.Put(0, 2).Put(0, 1).Put(0, 1);
  Inject(0x071B /* RLM_DW_CELL_CHANGE_IND */, c.Block(44), PROCESS_RLD);
  EXPECT_TRUE(Sent(RR_GET_PLMN_CNF));
  EXPECT_EQ(v_rrm_Before_Gap_State, 0);
  EXPECT_EQ(v_rrm_T3174Running, 1);
  EXPECT_EQ(v_rrm_CellReselectReason, RRM_CR_NETWORK_ORDER);

  search();
  Inject(RAM_START_MAC_PROCEDURE_IND, {1, 1, 0, 0, 0, 20, 0}, PROCESS_MAC);
  const auto err = Of(RAM_START_MAC_PROCEDURE_ERR);
  ASSERT_EQ(err.size(), 1u);
  EXPECT_EQ(err[0].body[0], 1);
  EXPECT_EQ(err[0].body[1], 16);
  Inject(RAM_STOP_MAC_PROCEDURE_IND, {}, PROCESS_MAC);
  EXPECT_TRUE(Sent(RAM_STOP_MAC_PROCEDURE_RSP));
  EXPECT_EQ(State(), s_rrm_Gap);
  EXPECT_TRUE(rrm_Flag(RRM_ALL_PLMNS_SEARCH));
  rrm_ClearFlag(RRM_ALL_PLMNS_SEARCH);
}

// Leaving PBCCH camping: the neighbours' GPRS parameters turn into GSM
// ones; cells of no order forget their PBCCH.
TEST_F(GprsIdle, ReselectionParametersBackToGsm) {
  v_rrm_CampedStatus = RRM_PACKET_IDLE_PCCCH;
  v_rrm_PccoRecd = v_rrm_GprsParamRecdInPmo = 0;
  v_rrm_OldCellArfcn = RRM_ARFCN_NONE;
  struct Row {
    u8 recv, barred, penalty, bar_flag, penalty_after;
  };
  const Row rows[] = {{1, 1, 5, 1, 2}, {1, 0, 1, 0, 0}, {0, 1, 5, 0, 0}};
  u16 a = 600;
  for (const Row& r : rows) {
    T_cell_info* c = AddCell(a++, 30);
    c->flags = RRM_CELL_BAR_ACCESS;
    c->GprsReselParamRecvFlag = r.recv;
    c->cell_bar_access_2 = r.barred;
    c->penalty_time = r.penalty;
    c->cell_reselect_offset = 20;
    c->cell_bar_qualify = 1;
    c->Si3GprsIndicatorFlag = c->Si13PositionKnownFlag = c->PbcchPresentFlag = 1;
    c->pbcch_location = 2;
  }
  rrm80_23ConvertReselParamfromI52toI51();
  a = 600;
  for (const Row& r : rows) {
    const T_cell_info* c = rrm_FindCell(a++);
    EXPECT_EQ(c->flags & RRM_CELL_BAR_ACCESS, r.bar_flag) << c->bcch_arfcn;
    EXPECT_EQ(c->penalty_time, r.penalty_after) << c->bcch_arfcn;
    EXPECT_EQ(c->cell_reselect_offset, 0);
    EXPECT_EQ(c->cell_bar_qualify, 0);
    EXPECT_EQ(c->Si3GprsIndicatorFlag, 0);
    EXPECT_EQ(c->GprsReselParamRecvFlag, r.recv);
    EXPECT_EQ(c->PbcchPresentFlag, 0);
    EXPECT_EQ(c->pbcch_location, 255);
  }
  // The camped cell keeps its own.
  EXPECT_EQ(cell->PbcchPresentFlag, 0);  // a CCCH cell in this fixture
  EXPECT_EQ(cell->Si3GprsIndicatorFlag, 1);
}

}  // namespace
