// GPRS idle on CCCH (I51) and what it shares with GPRS idle on PCCCH (I52):
// packet measurements and the cell change they may call for, CCCH blocks,
// MAC's request for a packet procedure, MM's requests, the NC and extended
// reports and the timers of the measurement and cell change orders.
#include "rrm02camp.h"
#include "rrm40gprs.h"
#include "rrm99pending.h"
#include "rtktimer.h"

namespace {

// NC_REPORT_COMPLETE and NC_BLOCK_WAITS_FOR_MAC are separate bits of one byte,
// v_rrm_EntireNcReportSent, so they are tested with a mask and set with OR.
enum : u8 {
  GMM_READY = 4, NC2 = 2, CTX_MEASUREMENTS = 6, CTX_BAD_NEAR = 0, MS_GSM_ONLY = 1, MS_GPRS_ONLY = 2,
  MAC_WAITS_FOR_CNF = 2, MAC_ERR_NOT_NOW = 16, ON_TBF_3 = 3, ON_TBF_4 = 4, NEAR_BAD_BLOCKS = 8,
  CELL_LIST_BAD_BLOCKS = 2, NC_BLOCK_WAITS_FOR_MAC = 0x80, NC_REPORT_COMPLETE = 0x01, REPORT_TYPE_2 = 2,
  FAILURE_NO_RESPONSE = 1,
};
constexpr u32 GD_I51_MESSAGE = 0x0C1F0101, GD_I51_GPRS_ONLY = 0x0C1F0D00, GD_NC_ENCODE = 0x0C1F0400,
              GD_EXT_ENCODE = 0x0C1F0200;

void Gd(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }
// Handlers call this before they read a body through a cast. It is false when no message is in
// hand or when the length does not cover the header plus vp_Size octets.
bool BodyHolds(u32 vp_Size) {
  const T_FsmMsg* m = p_rrm_InFsmMsgPtr;
  return m != nullptr && m->v_Length >= sizeof(t_MsgHeader) + vp_Size;
}
// While either timer runs, neither an NC report nor a new extended measurement request is started.
bool AccessTimerRuns() { return v_rrm_T3142Running || v_rrm_T3146Running; }

// MM/GMM hear of a level well above the one of the last failed access.
void ActIndIfBetterLevel() {
  if (!rrm54_28MaxRetransAndBetterLevel()) return;
  // The body of a confirmation goes as an indication.
  rrm54_03CreRrActCnf();
  // Set between building the body and putting the message, so that it leaves as RR_ACT_IND.
  v_rrm_OpType = RR_ACT_IND;
  rrm51_04PutMessageBuffer();
}

}  // namespace

// Shared by I51 and I52; vp_Pccch picks the reselection test. Null means the state is kept. A
// change that is carried out returns early, so the context request, level check and measurement
// report at the end belong to the case without a change.
const t_OperationDescriptor* rrm31_PacketIdleMeasures(bool vp_Pccch) {
  rrm81_02StoreI51Measure();
  rrm55_FieldStrengthIfChanged();
  const bool vl_Change = vp_Pccch ? rrm81_01CellChangeNeededGprsPbcch() : rrm81_07CellChangeNeededGprs() == 1;
  if (vl_Change) {
    // Tested ahead of the network control check: path loss starts a reselection even under NC2 in
    // READY.
    if (v_rrm_CellReselectReason == RRM_CR_PATH_LOSS) return rr02_03InitCellRes(RRM_CR_PATH_LOSS);
    // Under NC2 in READY the network orders the change.
    if (rrm80_01IsGmmState(GMM_READY) && rrm80_11IsNetworkCtrlOrder(NC2)) {
      // The reason is cleared because no reselection follows here; left set, later code that tests
      // it would take one to be under way.
      v_rrm_CellReselectReason = RRM_CR_NONE;
      rrm63_02CreMultiCtxReq(CTX_MEASUREMENTS);
      ActIndIfBetterLevel();
      return nullptr;
    }
    // On PCCCH the reason is fixed to C32; on CCCH it is the one in force after the test above.
    return rr02_03InitCellRes(vp_Pccch ? u8{RRM_CR_BETTER_C32} : v_rrm_CellReselectReason);
  }
  // A reason can still be set although no change is needed now. The context request is then held
  // back, and on PCCCH only such a reason lets the level check run.
  if (v_rrm_CellReselectReason == RRM_CR_NONE) rrm63_02CreMultiCtxReq(CTX_MEASUREMENTS);
  if (!vp_Pccch || v_rrm_CellReselectReason != RRM_CR_NONE) ActIndIfBetterLevel();
  // 255 stands in for the level when there is no camped cell.
  const u8 vl_Level = p_rrm_CampedCellPtr != nullptr ? p_rrm_CampedCellPtr->rx_level : 255;
  rrm65_06CreMeasReport(&s_rrm_IdleBaCells, 255, vl_Level, 255, 255);
  return nullptr;
}

RRM_HANDLER(rr31_03I51_PH_PACK_MEAS_IND) {
  rrm_Take(pp_Object);
  return rrm31_PacketIdleMeasures(false);
}

// ---------------------------------------------------------------- CCCH blocks

RRM_HANDLER(rr31_01I51_MPH_CCCH_IND) {
  rrm_Take(pp_Object);
  if (!BodyHolds(sizeof(Ph_CcchInd_t))) return nullptr;
  // A bad block counts only if it belongs to the reselection target or passes one of the two
  // validity checks. Nothing more happens until the limit of 8 is reached; after that the cell
  // list is updated, and the reselection reason decides what follows.
  if (rrm52_03BadFrameCcchInd()) {
    const bool vl_Target = rrm40_TargetBlock();
    const bool vl_Camped = rrm52_24IndMessageValid(1, PH_CCCH_IND);
    if (!vl_Target && !vl_Camped && !rrm52_24IndMessageValid(2, PH_CCCH_IND)) return nullptr;
    if (!rrm60_27MaxValueReached(NEAR_BAD_BLOCKS)) return nullptr;
    rrm60_40UpdateCellList(CELL_LIST_BAD_BLOCKS);
    if (v_rrm_CellReselectReason == RRM_CR_NONE) {
      rrm63_02CreMultiCtxReq(CTX_BAD_NEAR);
      return nullptr;
    }
    // The camped cell itself fails while a better one is being read, so the reason becomes a BCCH
    // failure. The state changes only if the block came from the target.
    if (vl_Camped && v_rrm_CellReselectReason == RRM_CR_BETTER_CELL) v_rrm_CellReselectReason = RRM_CR_BCCH_FAILURE;
    return vl_Target ? rr02_02ContinueCellRes() : nullptr;
  }
  // Only RR messages count; an L2 fill frame of an empty block is none.
  const u8* d = rrm_BodyAs<const Ph_CcchInd_t>(p_rrm_InFsmMsgPtr)->Data;
  // Octet 0 is the L2 pseudo length, the low half of octet 1 the protocol discriminator (6 is RR),
  // octet 2 the message type. A fill octet 0x2B gives 0x2B & 0x0F = 0x0B and is dropped.
  if ((d[1] & 0x0F) != 0x06) return nullptr;
  const u8 t = d[2];
  switch (t) {
    case RRM_MT_SI13: case RRM_MT_SI2BIS: case RRM_MT_SI2TER: case RRM_MT_SI8: case RRM_MT_SI1: case RRM_MT_SI2:
    case RRM_MT_SI3: case RRM_MT_SI4: case RRM_MT_SI7:
      return rrm40_01I51HandleSI();
    case 0x21: case 0x22: case 0x24: return rrm42_02HandlePagingInI51(t);
    case 0x39: case 0x3A: case 0x3F: return rrm42_01HandleIaInI51(t);
    case 0x2B: return nullptr;
    default:
      Gd(GD_I51_MESSAGE);
      return nullptr;
  }
}

// ---------------------------------------------------------------- MAC and MM

// Procedures on an existing TBF go at once; the others need an access on
// CCCH (one phase or a single block).
RRM_HANDLER(rr31_06I51_RAM_START_MAC_PROCEDURE_IND) {
  rrm_Take(pp_Object);
  enum : u8 { SINGLE_BLOCK = 0x70, ONE_PHASE = 0x78, TYPE_SINGLE_BLOCK = 0 };
  // The value 2 must survive a new request; any other becomes 1.
  if (v_rrm_MacIsReady != MAC_WAITS_FOR_CNF) v_rrm_MacIsReady = 1;
  rrm80_06StoreMacProcedureMsg();
  if (v_rrm_MsMode == MS_GSM_ONLY || rrm_Flag(RRM_RR_ACT_RSP_AWAITED)) {
    rrm70_04CreStartMacProcedureErr(MAC_ERR_NOT_NOW);
    return nullptr;
  }
  const u8 t = v_rrm_MacProcedure_Type;
  // Types 3 and 4 skip the access check and the channel request and lead straight to packet
  // transfer.
  if (t == ON_TBF_3 || t == ON_TBF_4) {
    rrm70_10StartMacProcRspAndStopExtMeas(2);
    v_rrm_L1aNotYetInPtr = 1;
    return s_rrm_Ptr;
  }
  u8 vl_Cause = 0;
  if (!rrm42_03AccessForTbfAllowed(1, v_rrm_MacProcedure_RadioPrio, &vl_Cause)) {
    // A refusal that leaves the cause at 0 is also remembered in a flag; MAC gets the error in
    // either case.
    if (vl_Cause == 0) rrm_SetFlag(RRM_MS_CLASS_NOT_ALLOWED);
    rrm70_04CreStartMacProcedureErr(vl_Cause);
    return nullptr;
  }
  return rrm42_04AccessCcchForTbf(t == TYPE_SINGLE_BLOCK ? SINGLE_BLOCK : ONE_PHASE);
}

namespace {

// The exit-camped-cell timer's expiry handled at once: RR moves to the
// cell it was reading.
const t_OperationDescriptor* ExitCampedCellNow() {
  // Stopped first, so that the expiry handled here does not come a second time. The handler gets
  // null because there is no timer message.
  rrm51_10StopTimer(T_RRM_EXIT_CAMPED_CELL);
  return rr01_32All_T_RRM_EXIT_CAMPED_CELL(nullptr);
}

}  // namespace

// The PLMN and forbidden area checks come before the mode comparison, since either one calls for
// another cell whatever mode is requested.
RRM_HANDLER(rr31_07I51_RR_ACT_REQ) {
  rrm_Take(pp_Object);
  v_rrm_ModeChangeInActReq = 0;
  if (!BodyHolds(sizeof(T_rr_act_req))) return nullptr;
  const u8 vl_Mode = rrm_BodyAs<const T_rr_act_req>(p_rrm_InFsmMsgPtr)->ms_mode;
  if (rrm54_18NewPlmn()) return rr02_03InitCellRes(RRM_CR_NEW_PLMN);
  if (p_rrm_CampedCellPtr != nullptr && rr62_01LaiInForbidenList(p_rrm_CampedCellPtr->lai)) {
    return rr02_03InitCellRes(RRM_CR_PATH_LOSS);
  }
  if (vl_Mode == v_rrm_MsMode) {
    v_rrm_ModeChangeInActReq = 1;
    rrm_SendActCnf();
    return nullptr;
  }
  if (v_rrm_T3134Running) {
    if (vl_Mode != MS_GSM_ONLY) return nullptr;
    v_rrm_MsMode = vl_Mode;
    rrm51_10StopTimer(T3134);
    return rr02_03InitCellRes(RRM_CR_OLD_CELL);
  }
  // Kept before the overwrite, because the branches below depend on both the old and the new mode.
  const u8 vl_Old = v_rrm_MsMode;
  v_rrm_MsMode = vl_Mode;
  const u8 r = v_rrm_CellReselectReason;
  const bool vl_NearRead = r == RRM_CR_BETTER_CELL || r == RRM_CR_BETTER_C32;
  if (vl_Old == MS_GSM_ONLY) {
    const T_cell_info* s = p_rrm_CampedCellPtr;
    // Without a PBCCH there are no PSIs to collect, so the request is confirmed at once and the
    // state stays.
    if (s == nullptr || !s->PbcchPresentFlag) {
      rrm_SendActCnf();
      rrm70_01CreMacProcedureAllowedReq(0);
      return nullptr;
    }
    if (vl_NearRead) return ExitCampedCellNow();
    rrm71_03CrePackIdle52Req(3, 1);
    // Receive flags and partial acknowledgement are reset before Psa is entered, so that its
    // acquisition starts afresh.
    rrm40_18ResetPsiRcvFlags();
    rrm40_62InitPartialAck();
    rrm40_25SetAcqFlag(RRM_ACQ_PSI_COMPLETE);
    return s_rrm_Psa;
  }
  // Both modes include GPRS here, so only the confirmation is due.
  if (vl_Mode != MS_GSM_ONLY) {
    rrm_SendActCnf();
    return nullptr;
  }
  if (v_rrm_ExitCampedCellTimerRunning) return ExitCampedCellNow();
  rrm52_11CreIdleReq(RRM_IDLE_NORMAL);
  rrm_SendActCnf();
  // GPRS is being switched off: the PSI timers must not expire in Idl.
  rrm51_10StopTimer(T_PSI_1_13);
  rrm51_10StopTimer(T_RRM_PSI_1_13_TO_BE_DECODED);
  rr02_10SmscbToListen();
  return s_rrm_Idl;
}

RRM_HANDLER(rr31_13I51_RR_ESTABLISH_REQ) {
  rrm_Take(pp_Object);
  return rrm29_EstablishInPacketIdle(GD_I51_GPRS_ONLY);
}

// ---------------------------------------------------------------- NC and extended reports

RRM_HANDLER(rr31_04I51_PH_PACK_NC12_MEAS_IND) {
  rrm_Take(pp_Object);
  if (!BodyHolds(sizeof(t_l1a_Ph_PackNc12MeasInd))) return nullptr;
  if (v_rrm_SendNcReport != 1 || !rrm80_01IsGmmState(GMM_READY)) return nullptr;
  if (!rrm80_11IsNetworkCtrlOrder(1) && !rrm80_11IsNetworkCtrlOrder(NC2)) return nullptr;
  // The complete bit must be set before another report is built.
  if (!(v_rrm_EntireNcReportSent & NC_REPORT_COMPLETE) || AccessTimerRuns()) return nullptr;
  if (!rrm83_05CrePackNCMeasReport()) return nullptr;
  v_rrm_Csn1EncodInitFlag = 1;
  if (rrm86_10Csn1EncodMain(RRM_CSN_MEAS_REPORT, RRM_REPORT_NC) < 0) {
    Gd(GD_NC_ENCODE);
    return nullptr;
  }
  if (rrm80_04MacStatus()) {
    rrm70_03CreSendCtrlBlockReq();
  } else {
    // MAC cannot take the block yet, so it is marked as waiting and the complete bit stays: 0x01
    // becomes 0x81.
    v_rrm_EntireNcReportSent = static_cast<u8>(v_rrm_EntireNcReportSent | NC_BLOCK_WAITS_FOR_MAC);
  }
  return nullptr;
}

RRM_HANDLER(rr31_02I51_PH_PACK_EXT_MEAS_CNF) {
  rrm_Take(pp_Object);
  if (!BodyHolds(sizeof(t_l1a_Ph_PackExtMeasCnf)) || v_rrm_ExtMode != RRM_EM1) return nullptr;
  // The parameters come from the stored measurement order when it is valid for extended
  // measurements, otherwise from PSI5.
  const t_rrm_ExtParamStruct& e =
      v_rrm_PmoValidForExtMeas == 1 ? s_rrm_PackMeasOrder : s_rrm_Psi5Msg.s_rrm_ExtParamStruct;
  if (e.ExtRepType == REPORT_TYPE_2) {
    rrm83_13FormulateExtReport();
    v_rrm_Csn1EncodInitFlag = 1;
    if (rrm86_10Csn1EncodMain(RRM_CSN_MEAS_REPORT, RRM_REPORT_EXT) < 0) {
      Gd(GD_EXT_ENCODE);
      return nullptr;
    }
    if (rrm80_04MacStatus()) rrm70_03CreSendCtrlBlockReq();
    return nullptr;
  }
  // The BSICs of the six strongest are read first.
  const t_OperationDescriptor* st = rrm_ActiveState();
  // In transfer or during an access no BSICs are read; the cycle is given up and its pending mark
  // cleared.
  if (st == s_rrm_Ptr || st == s_rrm_Wae) {
    v_rrm_ExtReportPending = 0;
    return nullptr;
  }
  v_rrm_ExtMeasFreqRequested = 0;
  v_rrm_BsicForExtMeasRecd = 0;
  // Old BSIC results are wiped before six new cells are chosen, so that none is credited to the
  // wrong cell.
  for (t_rrm_SyncResult& y : s_rrm_SyncResult) y = {0, 0xFF, 0};
  rrm83_16FindSixStrongestCells();
  rrm71_08CrePackSchReq();
  return nullptr;
}

RRM_HANDLER(rr31_12I51_T3178_EXPIRED) {
  rrm_Take(pp_Object);
  v_rrm_T3178Running = 0;
  if (v_rrm_ExtMode != RRM_EM1) return nullptr;
  // Restarted before the checks below, so the periodic cycle goes on even when this round is
  // skipped.
  rrm83_StartT3178();
  // Only 0 and 0xFF allow a new request; any other value means a cycle is still open.
  if (AccessTimerRuns() || (v_rrm_ExtReportPending != 0 && v_rrm_ExtReportPending != 0xFF)) return nullptr;
  v_rrm_ExtReportPending = 1;
  rrm71_01CrePackExtMeasReq();
  return nullptr;
}

// ---------------------------------------------------------------- cell change order timers

RRM_HANDLER(rr31_10I51_T3174_EXPIRED) {
  rrm_Take(pp_Object);
  v_rrm_T3174Running = 0;
  // The cause is set before the failure handling, which also supplies the next state.
  rrm84_08SetCause(FAILURE_NO_RESPONSE);
  return rrm84_04MacFailureDuringCellChange();
}

RRM_HANDLER(rr31_11I51_T3176_EXPIRED) {
  rrm_Take(pp_Object);
  v_rrm_T3176Running = 0;
  // When T3176 ends, the failure report is no longer pending; the state does not change.
  v_rrm_CellChangeFailureReportPending = 0;
  return nullptr;
}
