// State Psa: the PSIs of a newly selected PBCCH cell are read before RR
// camps on it; the blocks from PBCCH and those RLC forwards from PACCH, the
// cell's suitability, and MM's, the supervisors' and MAC's requests met in
// the meantime.
#include <cstring>

#include "lint.h"
#include "rrm02camp.h"
#include "rrm40gprs.h"
#include "rrm99pending.h"

namespace {

// Moves RR from reading a new cell's PSIs to camping on it, or back into reselection when the cell
// turns out wrong. Handlers take their input with rrm_Take first, since the code after it reads
// p_rrm_InFsmMsgPtr, and return the next state's table, or nullptr when they name none. Blocks
// read from PBCCH are saved and counted in s_rrm_PsiRcvFlags; once PSI1, PSI2 and PSI3 are flagged
// and the cell is suitable, Camp ends the acquisition. PSIs forwarded by RLC never camp by
// themselves: they restart the PSI timers or start a reselection. MM's requests can cut the
// acquisition short, while a MAC start is stored and refused.
enum : u8 {
  RRM_SUITABLE = 43, RRM_BAD_PBCCH = 18, MS_GSM_ONLY = 1, MS_GPRS_ONLY = 2, REASON_NO_ACCESS = 10, ERR_NOT_NOW = 16,
  MAC_WAITS_FOR_CNF = 2,
};
constexpr u32 GD_PSA_GPRS_ONLY = 0x0C1D0600, GD_PSA_MESSAGE = 0x0C1D0100;

void Gd(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }
bool PlmnSearch() { return rrm_Flag(RRM_HPLMN_SEARCH) || rrm_Flag(RRM_ALL_PLMNS_SEARCH); }
// RRM_ARFCN_NONE stands for no camped cell, so callers can compare or pass on the result without
// testing the pointer.
T_radio_freq_no CampedArfcn() { return p_rrm_CampedCellPtr != nullptr ? p_rrm_CampedCellPtr->bcch_arfcn : RRM_ARFCN_NONE; }

// The PBCCH is gone: the acquisition ends in a reselection.
const t_OperationDescriptor* PbcchReleased() {
  // Timers, acquisition flag and receive flags are cleared before the reselection starts, so that
  // nothing left from this cell counts towards the next one.
  rrm51_10StopTimer(T_PSI_1_13);
  rrm51_10StopTimer(T_RRM_PSI_1_13_TO_BE_DECODED);
  rrm40_25SetAcqFlag(RRM_ACQ_NONE);
  rrm40_18ResetPsiRcvFlags();
  v_rrm_ReceivedSysinfoFlags = static_cast<u16>(v_rrm_ReceivedSysinfoFlags & ~RRM_SI_FLAG_SI13);
  return rr02_03InitCellRes(RRM_CR_PLMN_LIST);
}

// Of the cell's GSM system information only what names SI2 and SI3 stays,
// so that the rest is read afresh.
void ForgetGsmSysinfo() {
  // The lists are byte positions within a stored block. Byte 14 of SI2 survives, for example,
  // while byte 8 comes back as 0.
  static constexpr u8 ka_Si2Keep[] = {2, 5, 6, 7, 14}, ka_Si3Keep[] = {3, 4, 5};
  u8 vl_Si2[RRM_SI_SIZE] = {}, vl_Si3[RRM_SI_SIZE] = {};
  for (u8 i : ka_Si2Keep) vl_Si2[i] = a_rrm_CampedSysinfo[RRM_SLOT_SI2][i];
  for (u8 i : ka_Si3Keep) vl_Si3[i] = a_rrm_CampedSysinfo[RRM_SLOT_SI3][i];
  // The wipe covers all slots, SI2 and SI3 among them, so the kept bytes must already be in the
  // local buffers.
  std::memset(a_rrm_CampedSysinfo, 0, sizeof a_rrm_CampedSysinfo);
  std::memcpy(a_rrm_CampedSysinfo[RRM_SLOT_SI2], vl_Si2, RRM_SI_SIZE);
  std::memcpy(a_rrm_CampedSysinfo[RRM_SLOT_SI3], vl_Si3, RRM_SI_SIZE);
}

// PSI1, PSI2 and PSI3 are held: RR camps on the cell.
const t_OperationDescriptor* Camp() {
  // Copied before it is cleared, because the counter reset further down still depends on why the
  // cell was reselected.
  const u8 vl_Reason = v_rrm_CellReselectReason;
  if (vl_Reason != RRM_CR_NONE) {
    v_rrm_CellReselectReason = RRM_CR_NONE;
    rrm51_10StopTimer(T_RRM_CELL_RES);
    rrm51_10StopTimer(T_RRM_CR_CAMP_ALLOW);
  }
  rrm40_19UpdateGlobalData();
  rrm80_20NMOChangeIndNeeded(1);
  rrm83_04SetMeasModeForNewCell();
  // Sampled before the acquisition flag is reset; it decides below whether MAC is allowed at once
  // or later.
  const bool vl_Pending = rrm40_Psi45Pending();
  rrm40_25SetAcqFlag(RRM_ACQ_NONE);
  rrm40_Idle52ForMissingPsi45();
  rrm58_44UpdateLaChangeCounter();
  rrm51_09StartTimer(T_RRM_DECODE_FULL_BCCH);
  // PSI4 and PSI5 are processed here when they were both expected and received; one still missing
  // does not hold up camping.
  if (s_rrm_PsiRcvFlags.Psi4ToBeRcv && s_rrm_PsiRcvFlags.Psi4) rr44_01ProcessPSI4();
  if (s_rrm_PsiRcvFlags.Psi5ToBeRcv && s_rrm_PsiRcvFlags.Psi5) rr44_02ProcessPSI5();
  rrm40_53UpdateBalist();
  // Compared before v_rrm_LastCampedArfcn is updated below, or the two would always match. Going
  // from ARFCN 20 to 35 clears the counters; camping on 20 again keeps them, as does a reselection
  // for RRM_CR_PLMN_LIST.
  if (CampedArfcn() != v_rrm_LastCampedArfcn && vl_Reason != RRM_CR_PLMN_LIST) {
    v_rrm_C1BelowThresholdCounter = 0;
    for (T_cell_info& c : a_rrm_CellList) c.better_c2_counter = 0;
  }
  // MM gets a confirmation if its activation request is still open, otherwise an indication. With
  // the confirmation, MAC is allowed now, or v_rrm_SendMacProcedureAllowed is set to 1 while PSI4
  // or PSI5 is pending.
  if (v_rrm_ActReqReceived) {
    rrm_SendActCnf();
    if (!vl_Pending) {
      rrm70_01CreMacProcedureAllowedReq(0);
      v_rrm_SendMacProcedureAllowed = 0;
    } else {
      v_rrm_SendMacProcedureAllowed = 1;
    }
  } else {
    rrm_SendActInd();
  }
  v_rrm_LastCampedArfcn = CampedArfcn();
  ForgetGsmSysinfo();
  // A PLMN search goes on in s_rrm_Gap instead of packet idle, with no last serving cell noted.
  if (PlmnSearch()) {
    lint02_04SetLastServingCell(RRM_ARFCN_NONE);
    return s_rrm_Gap;
  }
  return s_rrm_I52;
}

}  // namespace

// Strips the block's header, then takes the message type from the upper six bits of the first text
// byte: 0x84 gives 0x21. A block that cannot be saved changes nothing.
const t_OperationDescriptor* rrm40_04PsaHandlePSI(const u8* pp_Block, u8 vp_Group, u8 vp_RateIndex) {
  const u8 vl_Header = rrm40_HeaderLength(pp_Block);
  const u8* pl_Text = pp_Block + vl_Header;
  const u8 vl_Type = pl_Text[0] >> 2;
  if (!rrm40_15SavePsi(pl_Text, static_cast<u8>(RRM_PSI_SIZE - vl_Header), vp_Group, vp_RateIndex)) return nullptr;
  if (rrm40_20Psi1Rcv(vl_Type)) {
    if (rrm40_21BsPccRel() == 1) return PbcchReleased();
    rrm40_StartPsiTimers();
  }
  const T_rrm_PsiRcvFlags& f = s_rrm_PsiRcvFlags;
  // Suitability needs PSI2 and PSI3 but not PSI1, so an unsuitable cell is left early. If PSI1
  // comes last, the cell passes here first, waits at the test below, and is checked again when
  // PSI1 arrives.
  if (f.Psi2 && f.Psi3) {
    const u8 vl_Result = rrm40_26CellSuitable(CampedArfcn());
    if (vl_Result != RRM_SUITABLE) {
      // Outside a reselection the cell loses its PBCCH mark and the failed result becomes the
      // reason of a new one; a reselection already running just goes on.
      if (v_rrm_CellReselectReason == RRM_CR_NONE) {
        if (p_rrm_CampedCellPtr != nullptr) p_rrm_CampedCellPtr->PbcchPresentFlag = 0;
        return rr02_03InitCellRes(vl_Result);
      }
      return rr02_02ContinueCellRes();
    }
  }
  if (!(f.Psi1 && f.Psi2 && f.Psi3)) return nullptr;
  return Camp();
}

// Handles PSI1 and PSI13 and ignores other types. Both must decode without error before any stored
// copy is replaced.
const t_OperationDescriptor* rrm40_80PsaHandleForwardedPsi(const u8* pp_Text) {
  const u8 vl_Type = rrm40_86GetMessageTypeForwardedPsi(pp_Text);
  T_cell_info* c = p_rrm_CampedCellPtr;
  t_GprsSysInfoBit& s = s_rrm_SysInfoBit;
  if (vl_Type == RRM_PMT_PSI1) {
    if (c == nullptr || !c->PbcchPresentFlag) return nullptr;
    if (rrm85_01Csn1InitMsgDecode(RRM_CSN_PSI1, pp_Text, sizeof(t_rld_ForwardPsiInd)) != 0) return nullptr;
    rrm40_30StorePsi1();
    // Filled with 0x2B first, so that bytes beyond the forwarded text do not keep parts of the
    // previous PSI1.
    std::memset(s.a_Psi1, 0x2B, RRM_PSI_SIZE);
    std::memcpy(s.a_Psi1, pp_Text, sizeof(t_rld_ForwardPsiInd));
    if (rrm40_21BsPccRel() == 1) return PbcchReleased();
    rrm40_StartPsiTimers();
    return nullptr;
  }
  if (vl_Type != RRM_PMT_PSI13) return nullptr;
  if (rrm85_01Csn1InitMsgDecode(RRM_CSN_PSI13, pp_Text, sizeof(t_rld_ForwardPsiInd)) != 0) return nullptr;
  // Evaluated before the new PSI13 overwrites the stored one, and acted on only after it has been
  // saved.
  const bool vl_Changed = rrm40_64PbcchChgOrActivated();
  std::memset(s.a_SiPsi13, 0x2B, RRM_PSI_SIZE);
  std::memcpy(s.a_SiPsi13, pp_Text, sizeof(t_rld_ForwardPsiInd));
  rrm40_65SavePsi13();
  rrm51_10StopTimer(T_RRM_WAITING_FOR_SI13);
  if (vl_Changed) {
    rrm40_18ResetPsiRcvFlags();
    rrm40_25SetAcqFlag(RRM_ACQ_PSI_COMPLETE);
    return rr02_03InitCellRes(RRM_CR_PLMN_LIST);
  }
  rrm40_StartPsiTimers();
  return nullptr;
}

// ---------------------------------------------------------------- Psa

RRM_HANDLER(rr29_02Psa_PH_PACK_PBCCH_IND) {
  rrm_Take(pp_Object);
  const auto* b = rrm_BodyAs<const t_l1a_Ph_PackPbcchInd>(p_rrm_InFsmMsgPtr);
  if (!rrm52_39BadFramePbcchInd()) return rrm40_04PsaHandlePSI(b->Data, b->RateGroup, b->RateGroupIndex);
  // Bad blocks are tolerated until the limit for RRM_BAD_PBCCH is reported; only then is the
  // failure booked and the cell given up.
  if (!rrm60_27MaxValueReached(RRM_BAD_PBCCH)) return nullptr;
  rrm60_40UpdateCellList(2);
  if (v_rrm_CellReselectReason == RRM_CR_BETTER_CELL && rrm52_24IndMessageValid(6, PH_PACK_PBCCH_IND)) {
    v_rrm_CellReselectReason = RRM_CR_BCCH_FAILURE;
  }
  // With T3176 running, a fresh reselection starts for BCCH failure; otherwise the one in progress
  // continues.
  if (v_rrm_T3176Running) {
    rrm51_10StopTimer(T3176);
    v_rrm_T3176Running = 0;
    return rr02_03InitCellRes(RRM_CR_BCCH_FAILURE);
  }
  return rr02_02ContinueCellRes();
}

RRM_HANDLER(rr29_07Psa_RLM_DW_FORWARD_PSI_IND) {
  rrm_Take(pp_Object);
  return rrm40_80PsaHandleForwardedPsi(rrm_BodyAs<const t_rld_ForwardPsiInd>(p_rrm_InFsmMsgPtr)->a_PacketSystemInformation);
}

RRM_HANDLER(rr29_05Psa_RR_ACT_REQ) {
  rrm_Take(pp_Object);
  const u8 vl_Mode = rrm_BodyAs<const T_rr_act_req>(p_rrm_InFsmMsgPtr)->ms_mode;
  if (rrm54_18NewPlmn()) {
    rrm51_10StopTimer(T_RRM_CELL_RES);
    rrm51_10StopTimer(T_RRM_CR_CAMP_ALLOW);
    rrm51_10StopTimer(T_RRM_ABNORMAL_RESEL);
    rrm58_14AllowCampedCell();
    return rr02_03InitCellRes(RRM_CR_NEW_PLMN);
  }
  if (p_rrm_CampedCellPtr != nullptr && rr62_01LaiInForbidenList(p_rrm_CampedCellPtr->lai)) {
    return rr02_03InitCellRes(RRM_CR_PATH_LOSS);
  }
  if (vl_Mode == v_rrm_MsMode) return nullptr;
  // Without T3134, a mode other than MS_GSM_ONLY is just stored and the acquisition goes on.
  // MS_GSM_ONLY makes the PSIs pointless, so RR asks for idle and leaves for s_rrm_Cch.
  if (!v_rrm_T3134Running) {
    v_rrm_MsMode = vl_Mode;
    if (vl_Mode != MS_GSM_ONLY) return nullptr;
    // Started only if not already running, so that a reselection under supervision gets no extra
    // time.
    if (!v_rrm_TimerCellReselectRunning) rrm51_09StartTimer(T_RRM_CELL_RES);
    rrm51_10StopTimer(T_RRM_ABNORMAL_RESEL);
    rrm58_14AllowCampedCell();
    rrm52_11CreIdleReq(2);
    lint02_04SetLastServingCell(RRM_ARFCN_NONE);
    return s_rrm_Cch;
  }
  if (vl_Mode == MS_GSM_ONLY) {
    rrm51_10StopTimer(T3134);
    v_rrm_T3134Running = 0;
    v_rrm_MsMode = vl_Mode;
    return rr02_03InitCellRes(RRM_CR_OLD_CELL);
  }
  return nullptr;
}

// Shared with s_rrm_I51, hence the test of the active state below and the caller's own defence
// code. The request must already have been taken, as it is read from p_rrm_InFsmMsgPtr.
const t_OperationDescriptor* rrm29_EstablishInPacketIdle(u32 vp_GprsOnlyGd) {
  // An abort mark of 2 is cleared and the request goes on; a mark of 1 is used up and the request
  // dropped without an answer.
  if (v_rrm_Abort == 2) v_rrm_Abort = 0;
  if (v_rrm_Abort == 1) {
    v_rrm_Abort = 0;
    return nullptr;
  }
  if (v_rrm_MsMode == MS_GPRS_ONLY) {
    Gd(vp_GprsOnlyGd);
    return nullptr;
  }
  const auto* e = rrm_BodyAs<const T_rr_establish_req>(p_rrm_InFsmMsgPtr);
  const bool vl_Emergency = rrm54_15EmergencyCall();
  if (vl_Emergency && !rrm58_10EmergencyCallAllowed(p_rrm_CampedCellPtr)) {
    rrm54_10CreRrRelInd(e->sapi, REASON_NO_ACCESS);
    return nullptr;
  }
  if (!vl_Emergency && !rrm58_01AccessAllowed()) {
    rrm_SetFlag(RRM_MS_CLASS_NOT_ALLOWED);
    rrm54_10CreRrRelInd(e->sapi, REASON_NO_ACCESS);
    return nullptr;
  }
  if (rrm_ActiveState() == s_rrm_I51) {
    if (v_rrm_CellReselectReason != RRM_CR_NONE) rrm81_19StopCellReselection();
  } else {
    rrm40_25SetAcqFlag(RRM_ACQ_NONE);
  }
  rrm54_22StoreRrData();
  rrm52_09CreFullCcchReq();
  return s_rrm_Wae;
}

RRM_HANDLER(rr29_06Psa_RR_ESTABLISH_REQ) {
  rrm_Take(pp_Object);
  return rrm29_EstablishInPacketIdle(GD_PSA_GPRS_ONLY);
}

RRM_HANDLER(rr29_09Psa_T3178_EXPIRED) {
  rrm_Take(pp_Object);
  v_rrm_T3178Running = 0;
  return nullptr;
}

RRM_HANDLER(rr29_08Psa_RAM_START_MAC_PROCEDURE_IND) {
  rrm_Take(pp_Object);
  // The value 2 is kept, because RR then still waits for a confirmation from MAC.
  if (v_rrm_MacIsReady != MAC_WAITS_FOR_CNF) v_rrm_MacIsReady = 1;
  rrm80_06StoreMacProcedureMsg();
  rrm70_04CreStartMacProcedureErr(ERR_NOT_NOW);
  return nullptr;
}

// The layer 1 went back to the old cell of a cell change order: RR camps
// there again on the PSIs it kept.
RRM_HANDLER(rr29_10Psa_PH_PACK_REESTAB_CNF) {
  rrm_Take(pp_Object);
  v_rrm_ReturnToOldCell = 1;
  T_cell_info* c = rrm_FindCell(v_rrm_OldCellArfcn);
  // If the old cell is no longer in the list, the camped cell pointer stays as it is.
  if (c != nullptr) p_rrm_CampedCellPtr = c;
  v_rrm_Tsc = v_rrm_TscOld;
  v_rrm_ArfcnFlag = v_rrm_ArfcnFlagOld;
  v_rrm_MAOI = v_rrm_MAOI_Old;
  v_rrm_ARFCN = v_rrm_ARFCN_Old;
  rrm40_68RestoreOldPsi();
  // The flags show whether T_NON_DRX needs stopping, so they are tested before being cleared.
  if (v_rrm_NonDrxFlags != 0) rrm51_10StopTimer(T_NON_DRX);
  v_rrm_NonDrxFlags = 0;
  lint02_04SetLastServingCell(CampedArfcn());
  rrm71_03CrePackIdle52Req(2, 0);
  return s_rrm_I52;
}

// CCCH blocks met while reading the PSIs: those of a cell of another PLMN
// during a PLMN search.
RRM_HANDLER(rr29_01Psa_MPH_CCCH_IND) {
  rrm_Take(pp_Object);
  const auto* b = rrm_BodyAs<const Ph_CcchInd_t>(p_rrm_InFsmMsgPtr);
  const T_radio_freq_no vl_Arfcn = b->Arfcn;
  u8 vl_Index = 0;
  const bool vl_Search = PlmnSearch() && rrm51_30IsArfcnInFalseNearInfo(vl_Arfcn, &vl_Index);
  // A bad frame from a searched ARFCN still closes that ARFCN through rrm09_FalseNearDone, so the
  // search does not wait for it.
  if (rrm52_03BadFrameCcchInd()) {
    if (vl_Search) rrm09_FalseNearDone(vl_Arfcn);
    return nullptr;
  }
  const u8 t = b->Data[2];
  // The low four bits of octet 1 must be 6: 0x06 and 0x16 pass, 0x05 is dropped.
  if ((b->Data[1] & 0x0F) != 0x06) return nullptr;
  switch (t) {
    case RRM_MT_SI13: case RRM_MT_SI2BIS: case RRM_MT_SI2TER: case RRM_MT_SI1: case RRM_MT_SI2: case RRM_MT_SI3:
    case RRM_MT_SI4: case RRM_MT_SI7: case RRM_MT_SI8:
      break;
    // These types are dropped silently, while an unlisted one is reported with its value in the
    // low byte: 0x50 gives 0x0C1D0150.
    case 0x21: case 0x22: case 0x24: case 0x39: case 0x3A: case 0x3F: return nullptr;
    default:
      Gd(GD_PSA_MESSAGE | t);
      return nullptr;
  }
  if (!vl_Search || !rrm09_FalseNearBlockInReselection(t)) return nullptr;
  lint02_04SetLastServingCell(RRM_ARFCN_NONE);
  return s_rrm_Cch;
}
