// Packet transfer (Ptr) and the GPRS test mode (PtrTestMode): MAC's stop
// and abort answered by the way back to packet idle or on to a cell change,
// circuit-switched requests turned into a MAC abort, packet measurements,
// and the NC and extended reports sent on PACCH.
#include "lint.h"
#include <cstring>

#include "rrm02camp.h"
#include "rrm30ptr.h"

// Runs RR while MAC holds a packet transfer, which RR leaves mostly in two steps. A handler first
// asks MAC to abort with an ABORT_ cause; when MAC confirms,
// rr30_05Ptr_RAM_ABORT_MAC_PROCEDURE_CNF picks the next state from v_rrm_MacProcedure_AbortCause.
// A stop that comes from MAC itself is settled in rr30_02Ptr_RAM_STOP_MAC_PROCEDURE_IND, unless an
// abort is pending. Other handlers judge measurements, sort CCCH blocks, pair two-part assignments
// and send reports block by block as MAC confirms them. The function below has the BCCH of a
// synchronised target cell read after a stop or a layer 1 change, and does nothing unless a better
// cell is the reselection reason.
void rrm30_ReadTargetCell(u32 vp_Gd) {
  const u8 r = v_rrm_CellReselectReason;
  if (r != RRM_CR_BETTER_CELL && r != RRM_CR_BETTER_C32) return;
  p_rrm_SearchedCellPtr = p_rrm_TargetCellPtr;
  if (p_rrm_SearchedCellPtr != nullptr && rrm58_23CellSynchronised(4)) {
    rrm81_26SendReadNearBcchReq();
  } else {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Gd);
  }
}

namespace {

enum : u8 {
  MS_GSM_ONLY = 1, MS_GPRS_ONLY = 2, GMM_READY = 4, EST_EMERGENCY = 0xA0, REL_NOT_ALLOWED = 10, MAC_ERR_NOT_NOW = 16,
  CCCH_CAMPED_BAD = 5, CCCH_NEAR_BAD = 8, BOOK_BAD = 2, BOOK_DL_FAILURE = 4, CTX_BAD_NEAR = 0, CTX_MEASUREMENTS = 6,
  L1_IN_TRANSFER = 2, L1_TEST_MODE = 3, PROC_ON_TBF = 3, PCCO_CAUSE_NOT_HANDLED = 0, PCCO_CAUSE_NO_ANSWER = 1,
  PCCO_CAUSE_REJECTED = 2, PCCO_CAUSE_OLD_CELL = 10,
};
// MAC abort causes.
enum : u8 {
  // The cause given with the abort request selects the way on once MAC has confirmed. A new cause
  // needs its own case there, or the confirmation ends in GD_ABORT_CAUSE with no change of state.
  ABORT_PAGING = 1, ABORT_ESTABLISH = 2, ABORT_RESEL_3 = 3, ABORT_RESEL_4 = 4, ABORT_REPORT_LATE = 5, ABORT_PCCO_T3174 = 6,
  ABORT_RESEL_AFTER_PCCO = 8, ABORT_PSI_9 = 9, ABORT_PSI_11 = 11, ABORT_TARGET_PBCCH = 12, ABORT_NEXT_GSM_STATE = 13,
  ABORT_MS_CLASS = 14, ABORT_DEACT = 15, ABORT_EXIT_CAMPED = 16, ABORT_BACK_TO_CCCH = 18,
};
enum : u32 {
  GD_EST_GPRS_ONLY = 0x0C1E0100, GD_STOP_ACTION = 0x0C1E0200, GD_STOP_TARGET = 0x0C1E0201, GD_ABORT_CAUSE = 0x0C1E0500,
  GD_NC_ENCODE = 0x0C1E0600, GD_CHANNEL_NEEDED = 0x0C1E0900, GD_IA = 0x0C1E0F00, GD_L1_TARGET = 0x0C1E1201,
  GD_PCCF_ENCODE = 0x0C1E1300,
};

void Gd(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }
const u8* Body() { return rrm_Body(p_rrm_InFsmMsgPtr); }
bool PbcchCell() { return p_rrm_CampedCellPtr != nullptr && rrm80_02PbcchPresentInCell(p_rrm_CampedCellPtr); }
bool Resel() { return v_rrm_CellReselectReason == RRM_CR_BETTER_CELL || v_rrm_CellReselectReason == RRM_CR_BETTER_C32; }

// Packet idle again on the camped cell.
void PacketIdle() {
  // Only the request is sent; the state is the caller's choice. After an abort during a full PLMN
  // search, for instance, s_rrm_Gap follows instead of a packet idle state.
  if (PbcchCell()) {
    rrm71_03CrePackIdle52Req(2, 0);
  } else {
    rrm71_02CrePackIdle51Req(1);
  }
}

// Timer and valid flag go together: a first part left valid without its timer would wait for its
// second part without limit.
void DropFirstParts() {
  rrm51_10StopTimer(T_WAIT_2ND_DL_TBF_IA);
  rrm51_10StopTimer(T_WAIT_2ND_UL_TBF_IA);
  v_rrm_FirstPartDlTbfIaIsValid = v_rrm_FirstPartUlTbfIaIsValid = 0;
}

void DropDlFirstPart() {
  rrm51_10StopTimer(T_WAIT_2ND_DL_TBF_IA);
  v_rrm_FirstPartDlTbfIaIsValid = 0;
}

bool CampedBlock() { return rrm52_24IndMessageValid(1, PH_CCCH_IND); }

// Reason 1 becomes 6 when the block came from the cell last camped on.
void BadBlockReason() {
  if (v_rrm_CellReselectReason == RRM_CR_BETTER_CELL && rrm52_24IndMessageValid(6, PH_CCCH_IND)) {
    v_rrm_CellReselectReason = RRM_CR_BCCH_FAILURE;
  }
}

// The NC report in hand to MAC once it can take a block.
void SendNcBlock(u8 vp_Init) {
  // With vp_Init 1 the report begins at its first block, with 0 it goes on to the next. If MAC
  // cannot take a block, it is encoded but no send request is made.
  v_rrm_Csn1EncodInitFlag = vp_Init;
  if (rrm86_10Csn1EncodMain(RRM_CSN_MEAS_REPORT, RRM_REPORT_NC) < 0) {
    Gd(GD_NC_ENCODE);
    return;
  }
  if (rrm80_04MacStatus()) rrm70_03CreSendCtrlBlockReq();
}

// Under NC2 the non-DRX period follows the last report block.
void NcNonDrx() {
  if (!rrm80_11IsNetworkCtrlOrder(RRM_NC2)) return;
  v_rrm_NonDrxFlags = static_cast<u8>(v_rrm_NonDrxFlags | 0x02);
  v_rrm_NonDrxTimerValue = rrm83_27GetNcNonDrxValue();
  if (v_rrm_NonDrxTimerValue == 0) return;
  // A running period is only restarted; a new one is also made known through
  // rrm72_02CreDwUpdateConfigReq.
  if (v_rrm_T_NON_DRX_Running) {
    rrm51_10StopTimer(T_NON_DRX);
    rrm51_09StartTimer(T_NON_DRX);
  } else {
    rrm51_09StartTimer(T_NON_DRX);
    rrm72_02CreDwUpdateConfigReq();
  }
}

}  // namespace

// ---------------------------------------------------------------- MAC's stop and abort

RRM_HANDLER(rr30_02Ptr_RAM_STOP_MAC_PROCEDURE_IND) {
  rrm_Take(pp_Object);
  v_rrm_Action = Body()[0];
  // MAC gets its answer in any case, even when a pending abort leaves the rest to the
  // confirmation.
  rrm70_06CreStopMacProcedureRsp();
  if (v_rrm_MacProcedure_AbortCause != 0) return nullptr;  // the abort's confirmation decides
  v_rrm_PsiOnPbcch = 0;
  switch (v_rrm_Action) {
    case 0: {
      rr44_05StartExtMeas();
      const t_OperationDescriptor* vl_Next;
      if (!PbcchCell()) {
        rrm71_02CrePackIdle51Req(1);
        rr02_10SmscbToListen();
        vl_Next = s_rrm_I51;
      } else {
        // PSIs being read when the transfer ended are not lost: what was acquired so far goes into
        // the bitmap, and packet idle is requested with 4 and 1 instead of 2 and 0.
        if (v_rrm_AcqInProgress != RRM_ACQ_NONE) {
          rrm40_93UpdateLrHrBitmapWithPartialAcqInfo();
          rrm71_03CrePackIdle52Req(4, 1);
        } else {
          rrm71_03CrePackIdle52Req(2, 0);
        }
        vl_Next = s_rrm_I52;
      }
      rrm30_ReadTargetCell(GD_STOP_TARGET);
      return vl_Next;
    }
    case RRM_STOP_READ_ALL_SI:
    case RRM_STOP_READ_SI:
      rr44_05StartExtMeas();
      return rrm40_06PtrArelReadSysInfo(v_rrm_Action);
    case 3:
      rr44_05StartExtMeas();
      // The value 2 goes with a new reselection through rr02_03InitCellRes; the confirmed aborts
      // that set 1 carry on through other functions.
      v_rrm_CellChAfterMacAbort = 2;
      return rr02_03InitCellRes(RRM_CR_ABNORMAL_GPRS);
    case 5:
    case 8:
      rr44_05StartExtMeas();
      // A cell change order is still open here. Its old cause is tested before being replaced:
      // action 8 gives PCCO_CAUSE_REJECTED, action 5 gives PCCO_CAUSE_NO_ANSWER.
      if (v_rrm_T3174Running || v_rrm_CauseOfPccoFailure == PCCO_CAUSE_OLD_CELL) {
        v_rrm_CauseOfPccoFailure = v_rrm_Action == 8 ? u8{PCCO_CAUSE_REJECTED} : u8{PCCO_CAUSE_NO_ANSWER};
        return rrm84_04MacFailureDuringCellChange();
      }
      // With T3134 running instead, the failed change leads back towards the old cell; with
      // neither timer nor old-cell cause, the stop has no further effect.
      if (v_rrm_T3134Running) {
        rrm51_10StopTimer(T3134);
        v_rrm_CellChAfterMacAbort = 2;
        return rr02_03InitCellRes(RRM_CR_OLD_CELL);
      }
      return nullptr;
    case 6:
      v_rrm_CellChAfterMacAbort = 2;
      return rr02_03InitCellRes(RRM_CR_BARRED);
    default:
      Gd(GD_STOP_ACTION);
      return nullptr;
  }
}

RRM_HANDLER(rr30_05Ptr_RAM_ABORT_MAC_PROCEDURE_CNF) {
  rrm_Take(pp_Object);
  const u8 vl_Cause = v_rrm_MacProcedure_AbortCause;
  // Cleared before the switch, because a cause other than 0 makes the stop handler hold back its
  // decision for a confirmation.
  v_rrm_MacProcedure_AbortCause = 0;
  rr44_05StartExtMeas();
  v_rrm_PsiOnPbcch = 0;
  switch (vl_Cause) {
    case ABORT_PAGING:
    case ABORT_ESTABLISH:
      // A full PLMN search takes priority over the call or paging that caused the abort: packet
      // idle is requested and the search starts.
      if (rrm_Flag(RRM_ALL_PLMNS_SEARCH)) {
        PacketIdle();
        rr15_04Idl_RR_GET_PLMN_REQ(nullptr);
        return s_rrm_Gap;
      }
      // A reselection under way is stopped first, so that it does not compete with the network
      // access that follows.
      if (v_rrm_TimerCellReselectRunning && v_rrm_CellReselectReason != RRM_CR_NONE) rrm81_19StopCellReselection();
      DropDlFirstPart();
      return rrm42_07AccessNetworkAfterMacAbort();
    case ABORT_RESEL_3:
    case ABORT_RESEL_4:
      v_rrm_CellChAfterMacAbort = 1;
      return rr41_04ContinueCRAfterMacAbortCnf();
    case ABORT_REPORT_LATE: return rrm84_11FindOldState();
    case ABORT_PCCO_T3174: return rrm84_04MacFailureDuringCellChange();
    case ABORT_RESEL_AFTER_PCCO:
      v_rrm_CellChAfterMacAbort = 2;
      return rr02_03InitCellRes(RRM_CR_OLD_CELL);
    case ABORT_PSI_9:
    case ABORT_PSI_11:
      v_rrm_CellChAfterMacAbort = 1;
      return rrm40_63AbortMacduringPtr(vl_Cause);
    case ABORT_TARGET_PBCCH:
      p_rrm_SearchedCellPtr = p_rrm_TargetCellPtr;
      // The camped cell is marked first and the target second, so if both pointers name one cell
      // it ends as serving. RR then reads the target's PSIs in s_rrm_Psa.
      if (p_rrm_CampedCellPtr != nullptr) rrm_SetCtxStatus(p_rrm_CampedCellPtr, RRM_CTX_NEAR);
      if (p_rrm_TargetCellPtr != nullptr) rrm_SetCtxStatus(p_rrm_TargetCellPtr, RRM_CTX_SERVING);
      rrm57_48UpdateCampedSysinfo();
      rrm80_20NMOChangeIndNeeded(1);
      rrm71_03CrePackIdle52Req(3, 1);
      return s_rrm_Psa;
    case ABORT_NEXT_GSM_STATE:
      rrm81_19StopCellReselection();
      rrm57_48UpdateCampedSysinfo();
      rrm80_20NMOChangeIndNeeded(1);
      if (p_rrm_CampedCellPtr != nullptr && rrm58_24FieldStrengthIndNeeded(p_rrm_CampedCellPtr->rx_level)) {
        rrm55_03sendFieldBarInfoToMMI(0);
      }
      return rrm09_07EnterNextState();
    case ABORT_MS_CLASS:
      // Without T3134 the change to GSM only is complete, and MM gets its confirmation here. With
      // T3134 running, RR goes back towards the old cell instead.
      if (!v_rrm_T3134Running) {
        rrm52_11CreIdleReq(RRM_IDLE_NORMAL);
        rrm_SendActCnf();
        rr02_10SmscbToListen();
        return s_rrm_Idl;
      }
      rrm51_10StopTimer(T3134);
      rr02_10SmscbToListen();
      return rr02_03InitCellRes(RRM_CR_OLD_CELL);
    case ABORT_DEACT:
      // RR's own data is reset before the init request goes out, and s_rrm_Null follows.
      rrm60_22Init();
      rrm52_12CreInitReq();
      rrm80_20NMOChangeIndNeeded(3);
      rrm55_03sendFieldBarInfoToMMI(1);
      lint02_04SetLastServingCell(0xFFFF);
      return s_rrm_Null;
    case ABORT_EXIT_CAMPED: return rr81_18HandleEXIT_CAMPED_CELL_TIMER_EXPIRY();
    case ABORT_BACK_TO_CCCH:
      rrm71_02CrePackIdle51Req(1);
      // MAC is allowed again only after packet idle on the CCCH has been requested.
      rrm70_01CreMacProcedureAllowedReq(0);
      return s_rrm_I51;
    default:
      Gd(GD_ABORT_CAUSE);
      return nullptr;
  }
}

// ---------------------------------------------------------------- what layer 1 reports

RRM_HANDLER(rr30_03Ptr_PH_PACK_MEAS_IND) {
  rrm_Take(pp_Object);
  // The measurement is stored before the cell change checks below are made.
  rrm81_02StoreI51Measure();
  rrm55_FieldStrengthIfChanged();
  // A PBCCH cell, or GPRS parameters received in a PMO, selects the first check; other cells use
  // the second, where only a result of 1 means a change.
  const bool vl_Change = PbcchCell() || v_rrm_GprsParamRecdInPmo == 1 ? rrm81_01CellChangeNeededGprsPbcch()
                                                                      : rrm81_07CellChangeNeededGprs() == 1;
  if (!vl_Change) {
    // With a reselection already under way, neither new measurement contexts nor a report are
    // made.
    if (v_rrm_CellReselectReason == RRM_CR_NONE) {
      rrm63_02CreMultiCtxReq(CTX_MEASUREMENTS);
      // 255 is passed as the level when there is no camped cell.
      const u8 vl_Level = p_rrm_CampedCellPtr != nullptr ? p_rrm_CampedCellPtr->rx_level : 255;
      rrm65_06CreMeasReport(&s_rrm_IdleBaCells, 255, vl_Level, 255, 255);
    }
    return nullptr;
  }
  // Tested ahead of network control: a cell lost to path loss is left even under NC2, while other
  // reasons are dropped there in GMM_READY.
  if (v_rrm_CellReselectReason == RRM_CR_PATH_LOSS) return rr02_03InitCellRes(RRM_CR_PATH_LOSS);
  if (rrm80_01IsGmmState(GMM_READY) && rrm80_11IsNetworkCtrlOrder(RRM_NC2)) {
    v_rrm_CellReselectReason = RRM_CR_NONE;
    rrm63_02CreMultiCtxReq(CTX_MEASUREMENTS);
    return nullptr;
  }
  return rr02_03InitCellRes(v_rrm_CellReselectReason);
}

RRM_HANDLER(rr30_04Ptr_PH_PACK_PBCCH_IND) {
  rrm_Take(pp_Object);
  const auto* b = rrm_BodyAs<const t_l1a_Ph_PackPbcchInd>(p_rrm_InFsmMsgPtr);
  if (!rrm52_39BadFramePbcchInd()) return rrm40_07PtrHandlePSI(b->Data, b->RateGroup, b->RateGroupIndex);
  // Blocks below the limit are ignored; once it is reached, the failure is booked and a
  // reselection starts at once.
  if (!rrm60_27MaxValueReached(CCCH_CAMPED_BAD)) return nullptr;
  rrm60_40UpdateCellList(BOOK_BAD);
  return rr02_03InitCellRes(RRM_CR_BCCH_FAILURE);
}

RRM_HANDLER(rr30_14Ptr_RLM_DW_FORWARD_PSI_IND) {
  rrm_Take(pp_Object);
  if (v_rrm_PsiOnPbcch == 2 || v_rrm_PsiOnPbcch == 3) v_rrm_PsiOnPbcch = 4;
  return rrm40_87PtrHandleForwardedPsi(rrm_BodyAs<const t_rld_ForwardPsiInd>(p_rrm_InFsmMsgPtr)->a_PacketSystemInformation);
}

namespace {

const t_OperationDescriptor* PtrBadCcchBlock() {
  // A block of the camped cell can end the stay on it. One of a neighbour cell at most renews the
  // measurement contexts, or moves on a reselection already in progress.
  if (CampedBlock()) {
    if (!rrm60_27MaxValueReached(CCCH_CAMPED_BAD)) return nullptr;
    rrm60_40UpdateCellList(BOOK_BAD);
    BadBlockReason();
    return rr02_03InitCellRes(RRM_CR_BCCH_FAILURE);
  }
  if (!rrm52_24IndMessageValid(2, PH_CCCH_IND) || !rrm60_27MaxValueReached(CCCH_NEAR_BAD)) return nullptr;
  rrm60_40UpdateCellList(BOOK_BAD);
  if (v_rrm_CellReselectReason == RRM_CR_NONE) {
    rrm63_02CreMultiCtxReq(CTX_BAD_NEAR);
    return nullptr;
  }
  BadBlockReason();
  return rrm52_24IndMessageValid(7, PH_CCCH_IND) ? rr02_02ContinueCellRes() : nullptr;
}

void PtrPaging() {
  if (!rrm52_05CcchMsgCorrect() || !CampedBlock() || !rrm56_30OurPaging()) return;
  // Circuit paging needs the transfer ended first: the paging is noted, then the abort requested,
  // and the access follows MAC's confirmation. In GPRS only mode, or without access, it is
  // ignored.
  if (rrm42_05OurPagingIsForCircuit()) {
    if (v_rrm_MsMode == MS_GPRS_ONLY || !rrm58_01AccessAllowed()) return;
    rrm60_34SetEstPaging();
    rrm70_05CreAbortMacProcedureReq(ABORT_PAGING);
    return;
  }
  // Packet paging leaves the transfer running and is passed on with 4 if it named the P-TMSI,
  // otherwise with 1.
  if (v_rrm_MsMode != MS_GSM_ONLY) rrm54_31CrePacketPagingInd(rrm42_06OurPagingContainsPtmsi() ? 4 : 1);
}

void PtrImmediateAssignment() {
  if (!rrm52_05CcchMsgCorrect()) {
    Gd(GD_IA);
    return;
  }
  const Ph_CcchInd_t* c = rrm_BodyAs<const Ph_CcchInd_t>(p_rrm_InFsmMsgPtr);
  t_tbf_data_from_ia t;
  rrm42_08DecodeTbfRelatedDataFromIa(c->Data, &t);
  // A second part counts only while a first part waits and the three bytes from its octet 7 equal
  // the new request reference. If 12 34 56 was stored, 12 34 57 is ignored.
  const bool vl_Second = t.messageIsSecondPart && v_rrm_FirstPartDlTbfIaIsValid &&
                         std::memcmp(v_rrm_FirstPartDlTbfIa.Data + 7, t.requestReference, 3) == 0;
  const bool vl_Ours = vl_Second || (t.messageIsForDlAndNot2ndPart && rrm42_16CompareTlli(t.tlli));
  if (!vl_Ours) return;
  // A new downlink assignment for this mobile replaces a first part still waiting, so that two
  // halves of different assignments are never joined.
  if (t.messageIsForDlAndNot2ndPart) DropDlFirstPart();
  if (t.messageIsFirstPart) {
    // The whole block is kept, as its bytes are compared when the second part comes; nothing goes
    // to MAC before then.
    v_rrm_FirstPartDlTbfIa = *c;
    v_rrm_FirstPartDlTbfIaIsValid = 1;
    rrm51_09StartTimer(T_WAIT_2ND_DL_TBF_IA);
    return;
  }
  rrm70_07CreImmediateAssignForDwReq(vl_Second ? 1 : 0);
  // Dropped only after the request, which was told with 1 that a second part completed the
  // assignment.
  if (vl_Second) DropDlFirstPart();
}

}  // namespace

RRM_HANDLER(rr30_15Ptr_MPH_CCCH_IND) {
  rrm_Take(pp_Object);
  if (rrm52_03BadFrameCcchInd()) return PtrBadCcchBlock();
  // Read only once the frame is known to be good. Types 0x21, 0x22 and 0x24 go to paging, 0x3F to
  // assignment, and the rest to rrm40_08PtrHandleSI.
  const u8 t = rrm_BodyAs<const Ph_CcchInd_t>(p_rrm_InFsmMsgPtr)->Data[2];
  if (t == 0x21 || t == 0x22 || t == 0x24) {
    PtrPaging();
    return nullptr;
  }
  if (t == 0x3F) {
    PtrImmediateAssignment();
    return nullptr;
  }
  return rrm40_08PtrHandleSI();
}

// ---------------------------------------------------------------- MAC's control blocks and TBFs

RRM_HANDLER(rr30_06Ptr_RAM_SEND_CTRL_BLOCK_CNF) {
  rrm_Take(pp_Object);
  v_rrm_MacIsReady = 1;
  // The confirmation means MAC has sent the block, so T3176 no longer needs to guard the failure
  // report and its pending mark goes.
  if (v_rrm_T3176Running) {
    rrm51_10StopTimer(T3176);
    v_rrm_CellChangeFailureReportPending = 0;
  }
  bool vl_NcInProgress = false;
  if (v_rrm_SendNcReport == 1) {
    // Bit 0x80 means a report waiting to start, 0 one with blocks left, bit 0 one fully sent, and
    // 0xFF none. 0xFF is excluded explicitly because it has both bits set; 0x81 counts as waiting,
    // since that test comes first.
    const u8 e = v_rrm_EntireNcReportSent;
    if (e != 0xFF && (e & 0x80)) {
      // A report waited for MAC: it goes now, from its first block.
      SendNcBlock(1);
      vl_NcInProgress = v_rrm_EntireNcReportSent == 0;
    } else if (e == 0) {
      SendNcBlock(0);
      // Still 0 after encoding means more blocks follow, and the next confirmation sends another.
      vl_NcInProgress = v_rrm_EntireNcReportSent == 0;
    } else if (e != 0xFF && (e & 1)) {
      // Set to 0xFF so that a later confirmation does not start the non-DRX period for the same
      // report again.
      v_rrm_EntireNcReportSent = 0xFF;
      NcNonDrx();
    }
  }
  if (v_rrm_ExtMode == RRM_EM1 && v_rrm_ExtReportPending == 1) {
    v_rrm_Csn1EncodInitFlag = 0;
    if (rrm86_10Csn1EncodMain(RRM_CSN_MEAS_REPORT, RRM_REPORT_EXT) < 0) {
      Gd(GD_NC_ENCODE);
    } else if (rrm80_04MacStatus()) {
      rrm70_03CreSendCtrlBlockReq();
    }
  }
  // The failure report's mark is kept while NC blocks are still going out or extended reporting is
  // active.
  if (!vl_NcInProgress && v_rrm_ExtMode != RRM_EM1) v_rrm_CellChangeFailureReportPending = 0;
  return nullptr;
}

RRM_HANDLER(rr30_07Ptr_RAM_TBF_ESTABLISHED_IND) {
  rrm_Take(pp_Object);
  // A TBF within T3174 completes the ordered cell change: MM is told, and the measurement order
  // data of the change is forgotten.
  if (v_rrm_T3174Running) {
    rrm_SendActInd();
    rrm51_10StopTimer(T3174);
    v_rrm_PmoRecd = 0;
    v_rrm_CellArfcnForPmo = RRM_ARFCN_NONE;
  }
  // Here the TBF came up after the return to the old cell, so the cause is reset and would no
  // longer make a later stop look like a failed change.
  if (v_rrm_CauseOfPccoFailure == PCCO_CAUSE_OLD_CELL) {
    rrm_SendActInd();
    v_rrm_CauseOfPccoFailure = PCCO_CAUSE_NO_ANSWER;
    v_rrm_PmoRecd = v_rrm_PmoValidForNcMeas = 0;
    v_rrm_CellArfcnForPmo = v_rrm_NextCellArfcnForPmo = RRM_ARFCN_NONE;
  }
  // A change ordered from a circuit connection has succeeded, so its stored data and the old data
  // link are released.
  if (v_rrm_T3134Running) {
    rrm51_10StopTimer(T3134);
    rrm59_15ResetRrCcoData();
    rrm53_03CreDlReleaseReq(1, 0);
  }
  return nullptr;
}

RRM_HANDLER(rr30_08Ptr_RLM_DW_CELL_CHANGE_IND) {
  rrm_Take(pp_Object);
  rrm84_10DecodeStorePcco();
  // An order to a frequency that cannot be handled is answered with a failure report; T3174 is not
  // started and the camped cell stays.
  if (rrm84_06FreqNotHandled(s_rrm_PackCellChOrder.ArfcnTargetCell)) {
    rrm84_08SetCause(PCCO_CAUSE_NOT_HANDLED);
    rrm84_05SendCellChangeFailureReport();
    return nullptr;
  }
  rrm51_09StartTimer(T3174);
  // The old cell is stored before the new one is camped on, since a failed change has to find its
  // way back.
  rrm84_07StoreOldCellInfo();
  rrm84_01CampOnNewCell();
  return nullptr;
}

RRM_HANDLER(rr30_09Ptr_RLM_DW_CIRCUIT_PAGING_IND) {
  rrm_Take(pp_Object);
  if (v_rrm_MsMode == MS_GPRS_ONLY || !rrm58_01AccessAllowed()) return nullptr;
  const u8 vl_Needed = Body()[1];
  s_rrm_Assign.channel_description.channel_type = vl_Needed;
  if (Body()[2] == 4) {
    rrm_SetFlag(RRM_TMSI_USED);
  } else {
    rrm_ClearFlag(RRM_TMSI_USED);
  }
  // If MAC's abort cannot be requested, the paging is given up before the access values are set.
  if (!rrm70_05CreAbortMacProcedureReq(ABORT_PAGING)) return nullptr;
  v_rrm_CmServiceType = 0xFF;
  const bool vl_HrAmr = guf5_9GetHrState() != 0 || guf5_12GetAmrState() != 0;
  // 0x80 with 5 random bits serves channel need 0, and also needs 2 and 3 when neither half rate
  // nor AMR is on. Need 3 gives 0x30 with 4 bits if AMR is on, and 0x80 with 5 if both are off.
  u8 vl_Cause = 0x80, vl_Bits = 5;
  switch (vl_Needed) {
    case 0: break;
    case 1: vl_Cause = 0x11, vl_Bits = 4; break;
    case 2:
      if (vl_HrAmr) vl_Cause = 0x20, vl_Bits = 4;
      break;
    case 3:
      if (vl_HrAmr) vl_Cause = 0x30, vl_Bits = 4;
      break;
    default:
      Gd(GD_CHANNEL_NEEDED);
      return nullptr;
  }
  s_rrm_Access.establish_reason = vl_Cause;
  s_rrm_Access.random_size = vl_Bits;
  return nullptr;
}

// ---------------------------------------------------------------- MM's requests

RRM_HANDLER(rr30_01Ptr_RR_ESTABLISH_REQ) {
  rrm_Take(pp_Object);
  // A mark of 2 lets the request through, while another nonzero mark uses it up unanswered.
  if (v_rrm_Abort == 2) v_rrm_Abort = 0;
  if (v_rrm_Abort != 0) {
    v_rrm_Abort = 0;
    return nullptr;
  }
  if (v_rrm_MsMode == MS_GPRS_ONLY) {
    Gd(GD_EST_GPRS_ONLY);
    return nullptr;
  }
  const auto* e = rrm_BodyAs<const T_rr_establish_req>(p_rrm_InFsmMsgPtr);
  // Emergency calls are judged by what the camped cell allows and need such a cell; other calls
  // depend on the general access check.
  const bool vl_Allowed = rrm54_15EmergencyCall()
                              ? p_rrm_CampedCellPtr != nullptr && rrm58_10EmergencyCallAllowed(p_rrm_CampedCellPtr)
                              : rrm58_01AccessAllowed() != 0;
  // Reason and layer 3 message are saved only when the abort was accepted, because the access
  // starts later, from MAC's confirmation.
  if (vl_Allowed && rrm70_05CreAbortMacProcedureReq(ABORT_ESTABLISH)) {
    rrm56_56SaveEstablishReasonFromMM();
    rrm56_36SaveLayer3Message();
    return nullptr;
  }
  // Refused, or another abort pends: MM hears it at once.
  if (!vl_Allowed) rrm_SetFlag(RRM_MS_CLASS_NOT_ALLOWED);
  rrm54_10CreRrRelInd(e->sapi, REL_NOT_ALLOWED);
  return nullptr;
}

RRM_HANDLER(rr30_10Ptr_RR_ACT_REQ) {
  rrm_Take(pp_Object);
  v_rrm_ModeChangeInActReq = 0;
  const u8 vl_Mode = rrm_BodyAs<const T_rr_act_req>(p_rrm_InFsmMsgPtr)->ms_mode;
  if (rrm54_18NewPlmn()) {
    // Stored before the early return, so that the new PLMN is searched in the requested mode.
    v_rrm_MsMode = vl_Mode;
    return rr02_03InitCellRes(RRM_CR_NEW_PLMN);
  }
  if (p_rrm_CampedCellPtr != nullptr && rr62_01LaiInForbidenList(p_rrm_CampedCellPtr->lai)) {
    return rr02_03InitCellRes(RRM_CR_PATH_LOSS);
  }
  if (vl_Mode == v_rrm_MsMode) {
    rrm_SendActCnf();
    return nullptr;
  }
  if (v_rrm_T3134Running) {
    // During a cell change order only the step from mode 2 or 3 to GSM only aborts the transfer;
    // other changes leave the mode as it is.
    if (vl_Mode == MS_GSM_ONLY && (v_rrm_MsMode == 2 || v_rrm_MsMode == 3)) {
      v_rrm_MsMode = vl_Mode;
      rrm70_05CreAbortMacProcedureReq(ABORT_MS_CLASS);
    }
    return nullptr;
  }
  v_rrm_MsMode = vl_Mode;
  // Any mode that keeps GPRS is confirmed at once and the transfer goes on.
  if (vl_Mode != MS_GSM_ONLY) {
    v_rrm_ModeChangeInActReq = 1;
    rrm_SendActCnf();
    return nullptr;
  }
  // GSM only cannot stay on a PBCCH cell, so a reselection follows. On other cells MAC is aborted,
  // and MM's confirmation waits for MAC's.
  if (PbcchCell()) return rr02_03InitCellRes(RRM_CR_GPRS_EXCLUDE);
  v_rrm_ModeChangeInActReq = 1;
  rrm70_05CreAbortMacProcedureReq(ABORT_MS_CLASS);
  return nullptr;
}

RRM_HANDLER(rr30_16Ptr_RR_DEACT_REQ) {
  rrm_Take(pp_Object);
  rrm51_10StopTimer(T_PSI_1_13);
  rrm51_10StopTimer(T_RRM_PSI_1_13_TO_BE_DECODED);
  // The full BCCH timer keeps running if RRM_DECODE_FULL_BCCH is set; the remaining shutdown
  // follows the confirmed abort.
  if (!rrm_Flag(RRM_DECODE_FULL_BCCH)) rrm51_10StopTimer(T_RRM_DECODE_FULL_BCCH);
  rrm70_05CreAbortMacProcedureReq(ABORT_DEACT);
  return nullptr;
}

RRM_HANDLER(rr30_22Ptr_RR_ABORT_REQ) {
  rrm_Take(pp_Object);
  // The mark of 1 makes the next establish request be dropped, and that request clears it.
  v_rrm_Abort = 1;
  rrm54_29CreRrAbortCnf();
  if (rrm_BodyAs<const T_rr_abort_req>(p_rrm_InFsmMsgPtr)->length != 0) rrm_SendActInd();
  return nullptr;
}

RRM_HANDLER(rr30_17Ptr_RLM_DW_OLD_TLLI_INVALID_IND) {
  rrm_Take(pp_Object);
  v_rrm_MsIdentity.old_tlli_flag = 0;
  v_rrm_MsIdentity.old_ptmsi_flag = 0;
  return nullptr;
}

RRM_HANDLER(rr30_11Ptr_RLM_DW_MAX_BAD_FRAME_IND) {
  rrm_Take(pp_Object);
  rrm60_40UpdateCellList(BOOK_DL_FAILURE);
  return rr02_03InitCellRes(RRM_CR_BCCH_FAILURE);
}

// ---------------------------------------------------------------- timers

RRM_HANDLER(rr30_12Ptr_T3174_EXPIRED) {
  rrm_Take(pp_Object);
  v_rrm_T3174Running = 0;
  if (v_rrm_ExitCampedCellTimerRunning) rrm51_10StopTimer(T_RRM_EXIT_CAMPED_CELL);
  // Set ahead of the abort, whose confirmation goes on to the failure handling of the cell change.
  v_rrm_CauseOfPccoFailure = PCCO_CAUSE_NO_ANSWER;
  rrm70_05CreAbortMacProcedureReq(ABORT_PCCO_T3174);
  return nullptr;
}

RRM_HANDLER(rr30_13Ptr_T3176_EXPIRED) {
  rrm_Take(pp_Object);
  v_rrm_T3176Running = 0;
  // Expiry matters only while a failure report is unsent: the abort is then requested, and its
  // confirmation looks up the old state.
  if (v_rrm_CellChangeFailureReportPending == 0) return nullptr;
  v_rrm_CellChangeFailureReportPending = 0;
  rrm70_05CreAbortMacProcedureReq(ABORT_REPORT_LATE);
  return nullptr;
}

RRM_HANDLER(rr30_21Ptr_T_WAIT_2ND_DL_TBF_IA_EXPIRED) {
  rrm_Take(pp_Object);
  v_rrm_TWait2ndDlTbfIaRunning = 0;
  // A second part arriving after this no longer matches and is ignored.
  v_rrm_FirstPartDlTbfIaIsValid = 0;
  return nullptr;
}

// In the test mode a timer that ran out runs again: its effect waits.
RRM_HANDLER(rr30_35RestartTimer) {
  if (pp_Object == nullptr || pp_Object->v_TypeOfObj != RTK_OBJ_TIMER) return nullptr;
  const u16 vl_Op = static_cast<u16>(pp_Object->u_ReceivedObj.v_TimerID & 0xFFFF);
  // Inputs below the first timer's number are turned away, which keeps the subtraction below from
  // going negative.
  if (vl_Op < rrm_TimerOp(0)) return nullptr;
  // Timer inputs lie 8 apart: the base plus 24 gives timer 3. Numbers from RRM_NB_TIMERS on are
  // not started.
  const u8 vl_Id = static_cast<u8>((vl_Op - rrm_TimerOp(0)) / 8);
  if (vl_Id < RRM_NB_TIMERS) rrm51_09StartTimer(vl_Id);
  return nullptr;
}

// ---------------------------------------------------------------- layer 1 and MAC procedures

RRM_HANDLER(rr30_18Ptr_RAM_L1_CHANGE_STATE_IND) {
  rrm_Take(pp_Object);
  const u8 vl_State = Body()[0];
  if (vl_State == L1_TEST_MODE) return s_rrm_PtrTestMode;
  if (vl_State == L1_IN_TRANSFER) {
    // Cleared before the calls below act on the change, since layer 1 is now in transfer.
    v_rrm_L1aNotYetInPtr = 0;
    rrm40_90ActOnL1StateChange();
    rrm30_ReadTargetCell(GD_L1_TARGET);
    rr44_06StopExtMeas(0);
  }
  // Once layer 1 has changed state, halves of assignments still waiting are out of date, uplink
  // and downlink alike.
  DropFirstParts();
  return s_rrm_Ptr;
}

RRM_HANDLER(rr30_19Ptr_RAM_START_MAC_PROCEDURE_IND) {
  rrm_Take(pp_Object);
  if (v_rrm_MacIsReady != 2) {
    v_rrm_MacIsReady = 1;
    // Back on the old cell, a pending failure report goes now.
    const bool vl_OldCell = p_rrm_CampedCellPtr != nullptr && p_rrm_CampedCellPtr->bcch_arfcn == v_rrm_OldCellArfcn;
    // Sent only from the old cell. The mark then becomes 2, so another MAC start does not send the
    // same report again.
    if (v_rrm_CellChangeFailureReportPending == 1 && vl_OldCell) {
      rrm84_09SetParamForFailureReport();
      if (rrm86_10Csn1EncodMain(RRM_CSN_CELL_CHG_FAIL, 0) < 0) {
        Gd(GD_PCCF_ENCODE);
      } else {
        rrm70_03CreSendCtrlBlockReq();
        v_rrm_CellChangeFailureReportPending = 2;
      }
    }
  }
  rrm80_06StoreMacProcedureMsg();
  // A start is accepted only for PROC_ON_TBF and while no activation response is awaited;
  // otherwise MAC is told MAC_ERR_NOT_NOW, though its message has been stored.
  if (v_rrm_MacProcedure_Type == PROC_ON_TBF && !rrm_Flag(RRM_RR_ACT_RSP_AWAITED)) {
    rrm70_10StartMacProcRspAndStopExtMeas(2);
  } else {
    rrm70_04CreStartMacProcedureErr(MAC_ERR_NOT_NOW);
  }
  return nullptr;
}
