// GPRS idle on PCCCH (I52): PBCCH and CCCH blocks, MM's requests and what
// RLC passes up from the PCCCH: circuit paging, cell change and
// measurement orders.
#include "rrm02camp.h"
#include "rrm40gprs.h"
#include "rrm99pending.h"
#include "rtktimer.h"

namespace {

// Several unrelated value sets share this enum, so equal numbers do not mean equal things:
// CELL_LIST_DL_FAILURE, ON_TBF_4, IDENTITY_TMSI and GMM_READY are all 4. Choose the name by the
// field or parameter it goes into.
enum : u8 {
  MS_GSM_ONLY = 1, MS_GPRS_ONLY = 2, NEAR_BAD_BLOCKS = 8, CELL_LIST_DL_FAILURE = 4, MAC_ERR_NOT_NOW = 16,
  ON_TBF_3 = 3, ON_TBF_4 = 4, IDENTITY_TMSI = 4, GMM_STANDBY = 2, GMM_OTHER = 3, GMM_READY = 4, CTX_NEW_BA = 5,
  PCCO_NOT_HANDLED = 0, PCCO_IN_ACCESS = 3, PCCO_STANDBY = 5, PCCO_GMM_OTHER = 6, BA_FROM_SI2 = 2, BA_UNFILTERED = 3,
  BA_WITH_ORDER = 1,
};
constexpr u32 GD_I52_GPRS_ONLY = 0x0C200800;

// vp_Size counts octets after the message header. A null message fails the test, so a handler that
// gets true may read the body up to vp_Size without a null check of its own.
bool BodyHolds(u32 vp_Size) {
  const T_FsmMsg* m = p_rrm_InFsmMsgPtr;
  return m != nullptr && m->v_Length >= sizeof(t_MsgHeader) + vp_Size;
}

}  // namespace

// Good blocks go straight to the near-cell SI handling; the rest of the handler counts bad ones. A
// bad block of the target cell counts without the validity test that others must pass. Nothing
// happens until the NEAR_BAD_BLOCKS limit is reached; then the cell list is updated, and only the
// loss of the target carries the reselection on.
RRM_HANDLER(rr32_11I52_MPH_CCCH_IND) {
  rrm_Take(pp_Object);
  if (!rrm52_03BadFrameCcchInd()) return rrm40_02I52HandleNearSI();
  const bool vl_Target = rrm40_TargetBlock();
  if (!vl_Target && !rrm52_24IndMessageValid(2, PH_CCCH_IND)) return nullptr;
  if (!rrm60_27MaxValueReached(NEAR_BAD_BLOCKS)) return nullptr;
  rrm60_40UpdateCellList(2);
  return vl_Target ? rr02_02ContinueCellRes() : nullptr;
}

RRM_HANDLER(rr32_01I52_PH_PACK_MEAS_IND) {
  rrm_Take(pp_Object);
  return rrm31_PacketIdleMeasures(true);
}

// MAC may start once the PSIs are in; it hears when they are.
RRM_HANDLER(rr32_03I52_RAM_START_MAC_PROCEDURE_IND) {
  rrm_Take(pp_Object);
  // A value of 2 is kept; any other becomes 1.
  if (v_rrm_MacIsReady != 2) v_rrm_MacIsReady = 1;
  rrm80_06StoreMacProcedureMsg();
  // MAC is refused while an acquisition runs or RR_ACT_RSP is awaited. Only the acquisition case
  // leaves v_rrm_SendMacProcedureAllowed set, because the end of an acquisition is where that flag
  // is looked at and MAC is told it may try again.
  if (v_rrm_AcqInProgress != RRM_ACQ_NONE || rrm_Flag(RRM_RR_ACT_RSP_AWAITED)) {
    if (v_rrm_AcqInProgress != RRM_ACQ_NONE) v_rrm_SendMacProcedureAllowed = 1;
    rrm70_04CreStartMacProcedureErr(MAC_ERR_NOT_NOW);
    return nullptr;
  }
  u8 vl_Cause = 0;
  const u8 t = v_rrm_MacProcedure_Type;
  // Types 3 and 4 skip the access test. For other types the test fills vl_Cause when it refuses,
  // and a refusal that leaves it 0 is recorded below as RRM_MS_CLASS_NOT_ALLOWED.
  if (t == ON_TBF_3 || t == ON_TBF_4 || rrm42_03AccessForTbfAllowed(0, v_rrm_MacProcedure_RadioPrio, &vl_Cause)) {
    rrm70_10StartMacProcRspAndStopExtMeas(5);
    // While this is set, PtrPsi1 holds back its decode request to layer 1.
    v_rrm_L1aNotYetInPtr = 1;
    return s_rrm_Ptr;
  }
  if (vl_Cause == 0) rrm_SetFlag(RRM_MS_CLASS_NOT_ALLOWED);
  rrm70_04CreStartMacProcedureErr(vl_Cause);
  return nullptr;
}

RRM_HANDLER(rr32_08I52_RR_ESTABLISH_REQ) {
  rrm_Take(pp_Object);
  return rrm29_EstablishInPacketIdle(GD_I52_GPRS_ONLY);
}

// MM's mode or PLMN: a change to GSM only leaves the PBCCH cell.
RRM_HANDLER(rr32_09I52_RR_ACT_REQ) {
  rrm_Take(pp_Object);
  v_rrm_ModeChangeInActReq = 0;
  const u8 vl_Mode = rrm_BodyAs<const T_rr_act_req>(p_rrm_InFsmMsgPtr)->ms_mode;
  // The PLMN and forbidden-area tests come before the mode comparison, so a request that repeats
  // the present mode can still start a reselection.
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
    // The new mode is stored and T3134 stopped before the reselection starts, so the return to the
    // old cell already runs as GSM only.
    v_rrm_MsMode = vl_Mode;
    rrm51_10StopTimer(T3134);
    v_rrm_T3134Running = 0;
    return rr02_03InitCellRes(RRM_CR_OLD_CELL);
  }
  v_rrm_MsMode = vl_Mode;
  if (vl_Mode == MS_GSM_ONLY) return rr02_03InitCellRes(RRM_CR_GPRS_EXCLUDE);
  rrm_SendActCnf();
  return nullptr;
}

RRM_HANDLER(rr32_06I52_RLM_DW_MAX_BAD_FRAME_IND) {
  rrm_Take(pp_Object);
  rrm60_40UpdateCellList(CELL_LIST_DL_FAILURE);
  return rr02_03InitCellRes(RRM_CR_BCCH_FAILURE);
}

RRM_HANDLER(rr32_12I52_RLM_DW_OLD_TLLI_INVALID_IND) {
  rrm_Take(pp_Object);
  v_rrm_MsIdentity.old_ptmsi_flag = 0;
  v_rrm_MsIdentity.old_tlli_flag = 0;
  return nullptr;
}

// A circuit paging on PCCCH: the access on CCCH with the cause its
// channel needed asks for.
RRM_HANDLER(rr32_05I52_RLM_DW_CIRCUIT_PAGING_IND) {
  rrm_Take(pp_Object);
  // Offsets into the body, and the size that makes both readable: octets 1 and 2 are used, so
  // three must be present.
  enum : u8 { CHANNEL_NEEDED = 1, IDENTITY = 2, BODY = 3 };
  if (!BodyHolds(BODY)) return nullptr;
  if (v_rrm_MsMode == MS_GPRS_ONLY || !rrm58_01AccessAllowed()) return nullptr;
  const u8* b = rrm_Body(p_rrm_InFsmMsgPtr);
  s_rrm_Assign.channel_description.channel_type = b[CHANNEL_NEEDED];
  if (b[IDENTITY] == IDENTITY_TMSI) rrm_SetFlag(RRM_TMSI_USED);
  rrm40_25SetAcqFlag(RRM_ACQ_NONE);
  rrm60_34SetEstPaging();
  // A running reselection is given up only here, after the length, mode and access tests, so a
  // paging that is ignored does not disturb it.
  if (v_rrm_CellReselectReason != RRM_CR_NONE) rrm81_19StopCellReselection();
  rrm52_09CreFullCcchReq();
  return s_rrm_Wae;
}

// A packet cell change order (also in I51, Psa and Wae): refused with a
// failure report, else RR camps on the target.
RRM_HANDLER(rr32_04I52_RLM_DW_CELL_CHANGE_IND) {
  rrm_Take(pp_Object);
  rrm84_10DecodeStorePcco();
  // 0xFF means no refusal, as 0 is itself a cause (PCCO_NOT_HANDLED). The first match wins: an
  // order to an unhandled frequency received in GMM standby is reported with 0, not 5.
  u8 vl_Cause = 0xFF;
  if (rrm84_06FreqNotHandled(s_rrm_PackCellChOrder.ArfcnTargetCell)) {
    vl_Cause = PCCO_NOT_HANDLED;
  } else if (rrm80_01IsGmmState(GMM_STANDBY)) {
    vl_Cause = PCCO_STANDBY;
  } else if (rrm80_01IsGmmState(GMM_OTHER)) {
    vl_Cause = PCCO_GMM_OTHER;
  } else if (rrm_ActiveState() == s_rrm_Wae && !rrm42_12AccessIsForUlTbf() &&
             !rrm42_15WaitingFor2ndIaPartForDlTbf()) {
    vl_Cause = PCCO_IN_ACCESS;
  }
  if (vl_Cause != 0xFF) {
    rrm84_08SetCause(vl_Cause);
    rrm84_05SendCellChangeFailureReport();
    return nullptr;
  }
  // From here the order is accepted. The old cell's data is stored before RR camps on the new one,
  // while it is still the current cell.
  rrm51_09StartTimer(T3174);
  rrm84_07StoreOldCellInfo();
  return rrm84_01CampOnNewCell();
}

namespace {

// The NC part of a complete measurement order.
void NcOrder() {
  // The NC parameters of an earlier cell change order give way to those of this measurement order.
  v_rrm_PccoRecd = 0;
  s_rrm_PackCellChOrder.NcParamStFlag = s_rrm_PackCellChOrder.NcFreqFlag = 0;
  if (rrm_ActiveState() != s_rrm_Psa) {
    if (s_rrm_PmoNc.NcFreqListFlag != 1) {
      rrm60_57ResetGprsReselParamUpdatedI51Flags();
      rrm83_07SetBaList(BA_FROM_SI2);
    } else {
      // The target is remembered by its ARFCN and looked up again once the list has been rebuilt,
      // because its entry may have moved.
      const T_radio_freq_no vl_Target = rrm40_TargetArfcn();
      rrm83_07SetBaList(BA_UNFILTERED);
      rrm83_07SetBaList(BA_WITH_ORDER);
      rrm63_02CreMultiCtxReq(CTX_NEW_BA);
      rrm40_FindTargetAgain(vl_Target);
      rrm83_30UpdateCellListPmoPcco();
    }
  }
  // The parameters must be in place before rrm83_10StartNcMeas uses them.
  rrm83_01UpdateNcParamStruct(&s_rrm_PmoNc.s_rrm_NcParamStruct);
  if (rrm80_01IsGmmState(GMM_READY)) rrm83_10StartNcMeas();
}

void StopT3178() {
  if (v_rrm_T3178Running) rrm51_10StopTimer(T3178);
}

// T3178 (re)started for the order's period unless it would run out sooner.
void StartT3178() {
  if (v_rrm_T3178Running) {
    // Both times are compared in ticks. With 30 s left and a period of 60 s the timer runs on;
    // with 90 s left it is started again, so a new order can shorten the wait but not lengthen it.
    const u32 vl_Left = RtkTimerExtractValue(rtk_TimerIdentity(0, PROCESS_RR, rrm_TimerOp(T3178)));
    const u32 vl_Period = rrm_ToTicks(rrm83_20InitExtReportTimer(rrm83_ExtReportPeriodCode()), RRM_UNIT_S);
    if (vl_Left <= vl_Period) return;
  }
  rrm83_StartT3178();
}

// The extended part of a complete measurement order.
void ExtOrder() {
  // The mode is stored whatever its value; a value without a case below changes nothing else.
  v_rrm_ExtMode = s_rrm_PackMeasOrder.ExtMeasOrder;
  switch (v_rrm_ExtMode) {
    case RRM_EM0:
      StopT3178();
      v_rrm_PmoValidForExtMeas = 1;
      break;
    case RRM_EM1:
      v_rrm_PmoValidForExtMeas = 1;
      // In transfer the order is only marked valid and T3178 is not started.
      if (rrm_ActiveState() != s_rrm_Ptr) StartT3178();
      break;
    case RRM_EM_RESET: {
      v_rrm_PmoValidForExtMeas = 0;
      const T_cell_info* s = p_rrm_CampedCellPtr;
      // A reset falls back on PSI5's parameters if the cell has a PBCCH and PSI5 carried them.
      // Otherwise extended measurements go to RRM_EM0, and the timer, the request flags and the
      // synchronisation results are cleared with them.
      if (s != nullptr && rrm80_02PbcchPresentInCell(s) && s_rrm_Psi5Msg.ExtMeasFlag == 1) {
        rrm83_03SetExtParamFromPsi5();
        break;
      }
      s_rrm_Psi5Msg.s_rrm_ExtParamStruct.ExtMeasOrder = RRM_EM0;
      v_rrm_ExtMode = RRM_EM0;
      StopT3178();
      v_rrm_BsicForExtMeasRecd = 0;
      v_rrm_ExtMeasFreqRequested = 0;
      for (t_rrm_SyncResult& y : s_rrm_SyncResult) y = {0, 0xFF, 0};
      break;
    }
    default: break;
  }
}

}  // namespace

// A Packet Measurement Order (also in I51, Psa, Ptr, Wae and Gap): taken
// once all its instances are in.
RRM_HANDLER(rr32_07I52_RLM_DW_MEASUREMENT_ORDER_IND) {
  rrm_Take(pp_Object);
  const T_FsmMsg* m = p_rrm_InFsmMsgPtr;
  // A message with a header and no body is dropped too, so the subtraction below cannot wrap and
  // vl_Size is at least 1.
  if (m == nullptr || m->v_Length <= sizeof(t_MsgHeader)) return nullptr;
  const u16 vl_Size = static_cast<u16>(m->v_Length - sizeof(t_MsgHeader));
  if (!rrm83_06DecodeStorePackMeasOrder(rrm_Body(p_rrm_InFsmMsgPtr), vl_Size)) return nullptr;
  v_rrm_PmoRecd = 1;
  v_rrm_CellArfcnForPmo = p_rrm_CampedCellPtr != nullptr ? p_rrm_CampedCellPtr->bcch_arfcn : RRM_ARFCN_NONE;
  v_rrm_NextCellArfcnForPmo = RRM_ARFCN_NONE;
  // The two parts are independent: one order may carry both, either or neither.
  if (s_rrm_PmoNc.NcMeasFlag == 1) NcOrder();
  if (s_rrm_PmoNc.ExtMeasFlag == 1) ExtOrder();
  return nullptr;
}
