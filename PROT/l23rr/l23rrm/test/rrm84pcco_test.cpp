// Packet cell change order: the order decoded and stored (checked against
// tshark), a target that cannot be used, the failure and the way back to the
// old cell, the order's list in the BA list and the cell database, and the
// first TBF on the target.
#include "rrm02camp.h"
#include "rrm30ptr.h"
#include "rrmpsi.h"
#include "rrmtshark.h"

namespace {

using namespace rrmtest;

struct AddSpec {
  u16 freq;
  u8 bsic = 9;
  bool params = false;
  u8 offset = 0;  // GPRS_RESELECT_OFFSET code, given when params
};

// A PCCO for TLLI C0001234 (from its message-type octet, 44 octets).
Bytes PccoText(u16 arfcn, u8 bsic, std::vector<AddSpec> add = {}, std::vector<u8> removed = {}, u8 nc = 1) {
  Bits b;
  b.Put(0x01, 6).Put(0, 2).Put(2, 2).Put(0xC0001234, 32).Put(0, 1).Put(1, 1).Put(arfcn, 10).Put(bsic, 6);
  b.Put(nc, 2).Put(0, 1);
  if (add.empty() && removed.empty()) {
    b.Put(0, 1);
  } else {
    b.Put(1, 1);
    if (removed.empty()) {
      b.Put(0, 1);
    } else {
      b.Put(1, 1).Put(removed.size() - 1, 5);
      for (u8 r : removed) b.Put(r, 6);
    }
    for (const AddSpec& a : add) {
      b.Put(1, 1).Put(a.freq, 10).Put(a.bsic, 6).Put(a.params, 1);
      if (a.params) {
        // Not barred; RXLEV_ACCESS_MIN 10 and power 5; no penalty; the offset; no HCS, no location.
        b.Put(0, 1).Put(0, 1).Put(1, 1).Put(1, 1).Put(10, 6).Put(5, 5).Put(0, 1).Put(1, 1).Put(a.offset, 5);
        b.Put(0, 1).Put(0, 1);
      }
      b.Put(0, 5).Put(0, 3);
    }
    b.Put(0, 1);
  }
  return b.Block(44);
}

class Pcco : public PsiStates {
 protected:
  void SetUp() override {
    PsiStates::SetUp();
    Psi::CcchGprsCell(cell);
    std::memcpy(cell->lai, "\x00\xF1\x10\x00\x01", 5);
    rrm_SetCtxStatus(cell, RRM_CTX_SERVING);
    target = AddCell(20, 35);
    target->bsic = 0x11;
    rrm_SetCtxStatus(target, RRM_CTX_NEAR);
    v_rrm_NMO = 1;
    v_rrm_MacIsReady = 1;
    v_rrm_MacProcedure_AbortCause = 0;
    v_rrm_CellChangeFailureReportPending = 0;
    v_rrm_CauseOfPccoFailure = 0;
    v_rrm_CellChInProgress = 0;
    std::memcpy(v_rrm_MsIdentity.tlli, "\xC0\x00\x12\x34", 4);
    SetState(s_rrm_Ptr);
  }
  void Order(const Bytes& text) { Inject(0x071B, text, PROCESS_RLD); }
  T_cell_info* target = nullptr;
};

TEST_F(Pcco, WrongBsicIsRefusedWithCause0AndTransferGoesOn) {
  Order(PccoText(20, 0x12));
  EXPECT_EQ(State(), s_rrm_Ptr);
  EXPECT_FALSE(v_rrm_T3174Running);
  EXPECT_EQ(v_rrm_CauseOfPccoFailure, 0);
  const auto blk = Of(RAM_SEND_CTRL_BLOCK_REQ);
  ASSERT_EQ(blk.size(), 1u);
  EXPECT_EQ(v_rrm_CellChangeFailureReportPending, 2);
  EXPECT_EQ(s_rrm_PackCellChFailureRep.Arfcn, 20);
  EXPECT_EQ(s_rrm_PackCellChFailureRep.Bsic, 0x12);
  EXPECT_EQ(s_rrm_PackCellChFailureRep.Cause, 0);
  // An ARFCN not in the cell list is not handled either.
  got.clear();
  Order(PccoText(77, 0x11));
  EXPECT_EQ(Of(RAM_SEND_CTRL_BLOCK_REQ).size(), 0u);  // MAC has not confirmed the first yet
  EXPECT_EQ(v_rrm_CellChangeFailureReportPending, 1);
  EXPECT_EQ(State(), s_rrm_Ptr);
}

// A failure report waiting for MAC goes when MAC is ready again, from the
// idle and transfer states, once RR is back on the order's old cell.
TEST_F(Pcco, MacReadySendsAWaitingFailureReportFromTheOldCell) {
  Order(PccoText(20, 0x12));  // wrong BSIC: cause 0, sent at once
  ASSERT_EQ(v_rrm_CellChangeFailureReportPending, 2);
  struct Case {
    const t_OperationDescriptor* state;
    u8 pending;
    bool old_cell;
    bool sent;
  };
  const Case cases[] = {
      {s_rrm_I51, 1, true, true},  {s_rrm_I52, 1, true, true},   {s_rrm_Ptr, 1, true, true},
      {s_rrm_Wae, 1, true, false}, {s_rrm_I51, 1, false, false}, {s_rrm_I51, 2, true, false},
      {s_rrm_Ptr, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << rrm51_26GetDebugCurrentState() << " " << int{c.pending} << " " << c.old_cell);
    SetState(c.state);
    got.clear();
    v_rrm_MacIsReady = 0;
    v_rrm_CellChangeFailureReportPending = c.pending;
    s_rrm_PackCellChFailureRep = {};
    v_rrm_OldCellArfcn = c.old_cell ? cell->bcch_arfcn : target->bcch_arfcn;
    Inject(RAM_MAC_IS_READY_IND, {}, PROCESS_MAC);
    EXPECT_EQ(v_rrm_MacIsReady, c.sent ? 2 : 1);  // a block handed over waits for MAC
    EXPECT_EQ(State(), c.state);
    EXPECT_EQ(Of(RAM_SEND_CTRL_BLOCK_REQ).size(), c.sent ? 1u : 0u);
    EXPECT_EQ(v_rrm_CellChangeFailureReportPending, c.sent ? 2 : c.pending);
    if (!c.sent) continue;
    EXPECT_EQ(s_rrm_PackCellChFailureRep.Arfcn, 20);
    EXPECT_EQ(s_rrm_PackCellChFailureRep.Bsic, 0x12);
    EXPECT_EQ(s_rrm_PackCellChFailureRep.Cause, 0);
  }
}

TEST_F(Pcco, NoAnswerOnTheTargetReturnsToTheOldCellAndReportsInTime) {
  Order(PccoText(20, 0x11));
  EXPECT_TRUE(rrm51_11TimerRunning(T3174));
  EXPECT_EQ(v_rrm_OldCellArfcn, 871);
  EXPECT_EQ(v_rrm_OldCellPsiStored, 0);
  EXPECT_EQ(v_rrm_CellChInProgress, 1);
  EXPECT_EQ(p_rrm_TargetCellPtr, target);
  // (The reselection's own abort of MAC is left aside here.)
  v_rrm_MacProcedure_AbortCause = 0;
  SetState(s_rrm_Ptr);
  // T3174 runs out after 15 s: MAC is aborted for the failed order.
  Ticks(rrm_ToTicks(15, RRM_UNIT_S) + 2);
  Run();
  EXPECT_EQ(v_rrm_CauseOfPccoFailure, 1);
  EXPECT_EQ(v_rrm_MacProcedure_AbortCause, 6);
  SetState(s_rrm_Ptr);
  Inject(0x0271, {0, 0, 0, 0}, PROCESS_MAC);
  // Back to the old cell without saved PSIs: its BCCH on CCCH, T3176 running.
  EXPECT_EQ(State(), s_rrm_Cch);
  EXPECT_EQ(p_rrm_CampedCellPtr, cell);
  EXPECT_EQ(v_rrm_CellReselectReason, RRM_CR_OLD_CELL);
  EXPECT_TRUE(rrm51_11TimerRunning(T3176));
  EXPECT_FALSE(rrm51_11TimerRunning(T3174));
  // The report still pending when T3176 runs out: MAC is aborted (cause 5).
  SetState(s_rrm_Ptr);
  v_rrm_CellChangeFailureReportPending = 1;
  got.clear();
  Ticks(rrm_ToTicks(5, RRM_UNIT_S) + 2);
  Run();
  EXPECT_EQ(v_rrm_MacProcedure_AbortCause, 5);
  EXPECT_EQ(v_rrm_CellChangeFailureReportPending, 0);
  EXPECT_EQ(Of(RAM_ABORT_MAC_PROCEDURE_REQ).size(), 1u);
}

TEST_F(Pcco, FailureDuringAccessWithOldPsiResumesPacketIdleThenReestablishes) {
  v_rrm_OldCellArfcn = 871;
  v_rrm_OldCellPsiStored = 1;
  v_rrm_CellChInProgress = 1;
  p_rrm_CampedCellPtr = target;
  SetState(s_rrm_Wae);
  EXPECT_EQ(rrm84_04MacFailureDuringCellChange(), s_rrm_Psa);
  Run();
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0].op, PH_PACK_IDLE_51_REQ);
  EXPECT_EQ(Of(PH_PACK_REESTAB_REQ).size(), 1u);
  EXPECT_EQ(p_rrm_CampedCellPtr, cell);
  EXPECT_EQ(rrm_CtxStatus(cell), RRM_CTX_SERVING);
  EXPECT_EQ(rrm_CtxStatus(target), RRM_CTX_NEAR);
  EXPECT_EQ(v_rrm_NMO, 0xFF);
  EXPECT_EQ(v_rrm_CellChInProgress, 0);
}

TEST_F(Pcco, AnOldCellOutsideTheListTakesARowThroughTheInsertion) {
  ClearCells();
  v_rrm_MaxNumberOfNeighbors = RRM_MAX_NEIGHBORS;
  for (u16 a = 1; a <= RRM_MAX_NEIGHBORS; ++a) AddCell(a, static_cast<u8>(10 + a % 20));
  p_rrm_CampedCellPtr = &a_rrm_CellList[0];
  v_rrm_OldCellArfcn = 500;
  v_rrm_OldCellPsiStored = 0;
  EXPECT_EQ(rrm84_04MacFailureDuringCellChange(), s_rrm_Cch);
  T_cell_info* r = rrm_FindCell(500);
  ASSERT_NE(r, nullptr);
  EXPECT_LT(r - a_rrm_CellList, RRM_MAX_NEIGHBORS);
  EXPECT_EQ(a_rrm_CellList[RRM_MAX_NEIGHBORS].bcch_arfcn, RRM_ARFCN_NONE);
  EXPECT_EQ(p_rrm_SearchedCellPtr, r);
}

TEST_F(Pcco, TheOrdersListInTheBaListAndTheCellDatabase) {
  const T_radio_freq_no ba[] = {10, 20, 30};
  for (u8 i = 0; i < RRM_BA_SIZE; ++i) {
    s_rrm_IdleBaCells.rf_nei_cell_channels[i] = i < 3 ? ba[i] : RRM_ARFCN_NONE;
    s_rrm_UnfilteredIdleBaCells.rf_nei_cell_channels[i] = i < 3 ? ba[i] : RRM_ARFCN_NONE;
  }
  T_cell_info* c2 = AddCell(40, 20);
  T_cell_info* c3 = AddCell(50, 20);
  // A first order of five, then one of three: 20 again, then 40 and 50.
  Received(0x071B, PccoText(20, 0x11, {{61}, {62}, {63}, {64}, {65}}));
  rrm84_10DecodeStorePcco();
  EXPECT_EQ(s_rrm_PackCellChOrder.s_rrm_NcFreqList.NoOfFreq, 5);
  Received(0x071B, PccoText(20, 0x11, {{20, 9, true, 1}, {40}, {50}}, {0}));
  rrm84_10DecodeStorePcco();
  const t_rrm_NcFreqList& l = s_rrm_PackCellChOrder.s_rrm_NcFreqList;
  ASSERT_EQ(l.NoOfFreq, 3);
  EXPECT_EQ(l.NoOfRemovedFreq, 1);
  v_rrm_PccoRecd = 1;
  p_rrm_CampedCellPtr = cell;
  cell->bcch_arfcn = 20;  // camped on the order's target
  // Only the later 20 is valid; removal index 0 drops 10.
  rrm83_07SetBaList(3);
  rrm84_14ModifyBaListDueToPcco();
  std::vector<u16> v;
  for (u8 i = 0; i < RRM_MEAS_BA; ++i)
    if (s_rrm_BaListForMeas.ValidFreq[i]) v.push_back(s_rrm_BaListForMeas.Arfcn[i]);
  EXPECT_EQ(v, (std::vector<u16>{30, 20, 40, 50}));
  cell->bcch_arfcn = 871;
  // Parameters only for the first: the others copy theirs and are flagged.
  rrm84_15InitGprsParamRecdinPcco();
  EXPECT_EQ(target->rxlev_access_min & 0x3F, 10);
  EXPECT_EQ(target->cell_reselect_offset, 1);
  EXPECT_EQ(target->hcs_thr, 0xFF);
  for (T_cell_info* c : {c2, c3}) {
    EXPECT_TRUE(c->GprsReselParamRecvFlag);
    EXPECT_EQ(c->rxlev_access_min & 0x3F, 10);
    EXPECT_EQ(c->ms_txpwr_max_cch & 0x1F, 5);
    EXPECT_EQ(c->cell_reselect_offset, 1);
    EXPECT_EQ(c->hcs_thr, 0xFF);
  }
}

TEST_F(Pcco, FirstTbfOnTheTargetCompletesTheOrder) {
  Order(PccoText(20, 0x11));
  ASSERT_TRUE(v_rrm_T3174Running);
  got.clear();
  Inject(0x02AB, {0, 0, 0, 0}, PROCESS_MAC);
  EXPECT_EQ(Of(RR_ACT_IND).size(), 1u);
  EXPECT_FALSE(rrm51_11TimerRunning(T3174));
  EXPECT_EQ(v_rrm_CellArfcnForPmo, RRM_ARFCN_NONE);
}

TEST_F(Pcco, TsharkReadsTheOrderAsRrStoresIt) {
  if (!HaveTshark()) GTEST_SKIP() << "tshark not installed";
  const Bytes text = PccoText(871, 0x2A, {{500, 12, true, 3}, {503, 13}}, {4, 9}, 2);
  Received(0x071B, text);
  rrm84_10DecodeStorePcco();
  const t_rrm_PackCellChOrder& o = s_rrm_PackCellChOrder;
  const t_rrm_NcFreqList& l = o.s_rrm_NcFreqList;
  ASSERT_EQ(l.NoOfFreq, 2);
  const Wanted w = {{"dl.arfcn", o.ArfcnTargetCell},
                    {"dl.taget_cell_gsm_bsic", o.BsicTargetCell},
                    {"dl.nc_measurement_parameters_network_control_order", o.s_rrm_NcParamStruct.NcOrder},
                    {"dl.add_frequency_list_nr_of_removed_freq", l.NoOfRemovedFreq},
                    {"dl.removed_freq_index", l.RemovedFreqIndex[0]},
                    {"dl.removed_freq_index", l.RemovedFreqIndex[1]},
                    {"dl.add_frequency_list_start_frequency", l.Freq[0]},
                    {"dl.add_frequency_list_bsic", l.Bsic[0]},
                    {"dl.cell_selection2_gprs_rxlev_access_min", l.s_rrm_CellSelectionParam[0].GprsRxLevAccMin},
                    {"dl.cell_selection2_gprs_ms_txpwr_max_cch", l.s_rrm_CellSelectionParam[0].GprsMsTxPwrMaxCch},
                    {"dl.cell_selection2_gprs_reselect_offset", l.s_rrm_CellSelectionParam[0].GprsReselOffset},
                    {"dl.add_frequency_list_start_frequency", l.Freq[1]},
                    {"dl.add_frequency_list_bsic", l.Bsic[1]}};
  const auto got_ = Dissect({Cat({{0x40}, Bytes(text.begin(), text.begin() + 22)})}, 147, kTsharkDl);
  ASSERT_EQ(got_.size(), 1u);
  ExpectShown(got_[0], w, "gsm_rlcmac.", 0);
}

}  // namespace
