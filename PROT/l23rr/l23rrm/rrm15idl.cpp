// The GSM idle states: Idl (normal service) and Emi (limited service).
#include <cstring>

#include "lint.h"
#include "rrm02camp.h"

u8 v_rrm_C1BelowThresholdCounter;
// Cleared at the start of each RR_ACT_REQ in Idl and set to 1 only when the request keeps the PLMN
// but brings another mode. The branches that leave for a new PLMN or a forbidden area return with
// 0, even if the mode changed too.
u8 v_rrm_ModeChangeInActReq;

namespace {

// The two MESSAGE codes end in a zero byte so that the message type can be ORed in: type 0x3E in
// Idl is reported as 0x0C0F013E.
enum : u32 {
  GD_IDL_MESSAGE = 0x0C0F0100,
  GD_IDL_GPRS_ONLY = 0x0C0F0300,
  GD_EMI_MESSAGE = 0x0C0A0200,
  GD_EMI_SYSINFO = 0x0C0A0201,
  GD_EMI_GPRS_ONLY = 0x0C0A0400,
};
enum : u8 { MS_GPRS_ONLY = 2, REASON_IMPOSSIBLE = 3, REASON_NO_ACCESS = 10 };

void Gd(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }
void Forget() { lint02_04SetLastServingCell(RRM_ARFCN_NONE); }
// Reads whatever message is current, so it may be used only while that message is a CCCH
// indication; Estab() views the same pointer as an establishment request.
const Ph_CcchInd_t* Ccch() { return rrm_BodyAs<const Ph_CcchInd_t>(p_rrm_InFsmMsgPtr); }
bool IsPaging(u8 t) { return t == 0x21 || t == 0x22 || t == 0x24; }
bool Si2Family(u8 t) { return t == RRM_MT_SI2 || t == RRM_MT_SI2BIS || t == RRM_MT_SI2TER; }
// The null test must come first because the support check is given the pointer. Callers also rely
// on a true result to dereference p_rrm_CampedCellPtr without testing it again.
bool GprsHere() {
  return p_rrm_CampedCellPtr != nullptr && rrm80_05GprsSupportedIncell(p_rrm_CampedCellPtr) && v_rrm_MsMode != 1;
}
const T_rr_establish_req* Estab() { return rrm_BodyAs<const T_rr_establish_req>(p_rrm_InFsmMsgPtr); }

// A waiting activation request gets its confirmation; with none waiting the same news goes up as
// an unsolicited indication.
void ActCnfOrInd() {
  if (v_rrm_ActReqReceived) {
    rrm_SendActCnf();
  } else {
    rrm_SendActInd();
  }
}

// A near cell's third bad block is booked and the context renewed.
void NearBadFrame() {
  if (rrm52_24IndMessageValid(2, PH_CCCH_IND) && rrm60_27MaxValueReached(8)) {
    rrm60_40UpdateCellList(2);
    rrm63_02CreMultiCtxReq(0);
  }
}

// The access of an establishment: cause and message kept, CCCH read in full.
void StartAccess() {
  rrm54_22StoreRrData();
  rrm52_09CreFullCcchReq();
}

// Measurement reports common to both idle states.
void StoreMeasures() {
  rrm52_28StoreIdleMeasure();
  // With no camped cell the level is passed as 255, the value that the Emi measurement handler
  // skips as no reading.
  const u8 vl_Full = p_rrm_CampedCellPtr != nullptr ? p_rrm_CampedCellPtr->rx_level : 255;
  rrm65_06CreMeasReport(&s_rrm_IdleBaCells, 255, vl_Full, 255, 255);
}

}  // namespace

// ---------------------------------------------------------------- a new SI3 of the serving cell

const t_OperationDescriptor* rrm51_27SysInfo3InMphCcchInd() {
  const u8* d = Ccch()->Data;
  // An SI3 is broadcast over and over; an unchanged one ends here, so the requests and indications
  // below are not repeated for it.
  if (!rrm57_13Sysinfo3Changed(d)) return nullptr;
  // The cell counts as barred only if all three ways out fail. A cell with its bar bit set but low
  // priority gives true && false, so the mobile stays on it.
  const bool vl_Barred = !rrm58_20CellNotBarred() && !rrm58_34CellLowPriority() &&
                         !(rrm58_37CellTestMode() && rrm58_38HomePlmn() && rrm58_39Acc15Barred());
  if (vl_Barred) return rr02_03InitCellRes(RRM_CR_BARRED);
  // Tested after the barring, so a cell that is both barred and outside the selected PLMN is left
  // with RRM_CR_BARRED.
  if (!rrm57_08SelectedPlmn()) return rr02_03InitCellRes(RRM_CR_RADIO_FAILURE);
  T_cell_info* s = p_rrm_CampedCellPtr;
  // A cell with a PBCCH is handed to Psa, but only once SI13 has been received. GprsHere() stands
  // first because it covers the null case before s is dereferenced.
  if (GprsHere() && (v_rrm_ReceivedSysinfoFlags & RRM_SI_FLAG_SI13) && s->PbcchPresentFlag) {
    rrm71_03CrePackIdle52Req(3, 1);
    rrm40_18ResetPsiRcvFlags();
    return s_rrm_Psa;
  }
  // GPRS is usable but the idle request with SI13 has not been made yet. It is made now, and the
  // early return skips the parameter comparison and the second activation indication below.
  if (GprsHere() && !v_rrm_StateIdlReqSi13) {
    rrm71_02CrePackIdle51Req(2);
    rrm80_20NMOChangeIndNeeded(2);
    ActCnfOrInd();
    rr02_10SmscbToListen();
    return nullptr;
  }
  bool vl_Sent = false;
  if (rrm57_03IdleReqParamChanged(1)) {
    if (v_rrm_StateIdlReqSi13 && rrm_ActiveState() == s_rrm_Ptr && v_rrm_AcqInProgress != RRM_ACQ_NONE) {
      // In transfer MAC is aborted once no SI is awaited any more.
      if (v_rrm_sysinfo_Flags == 0) {
        rrm70_05CreAbortMacProcedureReq(RRM_ABORT_SI3_CHANGED);
      } else {
        // System information is still awaited, so the abort is not sent now and the change is just
        // noted in this flag.
        v_rrm_SysInfo_3_ChangedDuringPtr = 1;
      }
      return nullptr;
    }
    if (v_rrm_StateIdlReqSi13) {
      // This function asks for the active state because it can run outside Idl: in I51 the request
      // takes 1, elsewhere 2 and is followed by the NMO check.
      rrm71_02CrePackIdle51Req(rrm_ActiveState() == s_rrm_I51 ? 1 : 2);
      if (rrm_ActiveState() != s_rrm_I51) rrm80_20NMOChangeIndNeeded(2);
    } else {
      rrm52_11CreIdleReq(RRM_IDLE_NORMAL);
      rrm80_20NMOChangeIndNeeded(3);
    }
    rr02_10SmscbToListen();
  }
  // Upper layers hear of the new SI3 only if the location area data changed, or if T3122 has
  // expired and access is allowed. Other changes end without an indication.
  if (v_rrm_LaParamChanged || (rrm_Flag(RRM_T3122_HAS_EXPIRED) && rrm58_01AccessAllowed())) {
    rrm_SendActInd();
    vl_Sent = true;
  }
  (void)vl_Sent;
  return nullptr;
}

// ---------------------------------------------------------------- Idl

RRM_HANDLER(rr15_01Idl_MPH_CCCH_IND) {
  rrm_Take(pp_Object);
  // Bad blocks are sorted out before the data is read. In Idl they count only for near cells,
  // whereas Emi also leaves a serving cell whose limit is reached.
  if (rrm52_03BadFrameCcchInd()) {
    NearBadFrame();
    return nullptr;
  }
  const u8* d = Ccch()->Data;
  const u8 t = d[2];
  // The low half of octet 1 is the protocol discriminator; anything other than 6, radio resource
  // management, is dropped without a report.
  if ((d[1] & 0x0F) != 0x06) return nullptr;
  const bool vl_Serving = rrm52_24IndMessageValid(1, PH_CCCH_IND);
  if (IsPaging(t)) {
    if (!rrm52_05CcchMsgCorrect() || !vl_Serving || !rrm56_30OurPaging()) return nullptr;
    // Packet paging does not leave Idl. It is passed up with 4 if it carries a P-TMSI and with 1
    // otherwise, or dropped in mode 1; circuit paging goes on to the access below.
    if (!rrm42_05OurPagingIsForCircuit()) {
      if (v_rrm_MsMode != 1) rrm54_31CrePacketPagingInd(rrm42_06OurPagingContainsPtmsi() ? 4 : 1);
      return nullptr;
    }
    // A circuit page cannot be answered by a GPRS-only mobile or while access is not allowed, so
    // it is ignored rather than rejected.
    if (v_rrm_MsMode == MS_GPRS_ONLY || !rrm58_01AccessAllowed()) return nullptr;
    rrm64_07AccessNetworkForPaging();
    return s_rrm_Wae;
  }
  if (t == 0x2B || t == 0x39 || t == 0x3A || t == 0x3F) return nullptr;
  const bool vl_Si = t == RRM_MT_SI13 || Si2Family(t) || t == RRM_MT_SI7 || t == RRM_MT_SI8 || t == RRM_MT_SI1 ||
                     t == RRM_MT_SI3 || t == RRM_MT_SI4;
  // The type is checked before the sending cell, so an unexpected type is reported for near cells
  // too, and the switch below sees none but the listed ones.
  if (!vl_Si) {
    Gd(GD_IDL_MESSAGE | t);
    return nullptr;
  }
  if (!vl_Serving) {
    // System information of a near cell is stored for evaluation and has no effect on the serving
    // cell's state.
    if (rrm52_24IndMessageValid(2, PH_CCCH_IND)) rrm57_09StoreSysinfo(RRM_STORE_EVALUATED, 2);
    return nullptr;
  }
  switch (t) {
    case RRM_MT_SI13:
      // This test also protects rrm15_21EnterNextState, which dereferences the camped cell without
      // a null check of its own.
      if (!GprsHere()) return nullptr;
      rrm57_40UpdateSysinfo13(d);
      return rrm15_21EnterNextState();
    case RRM_MT_SI3: return rrm51_27SysInfo3InMphCcchInd();
    case RRM_MT_SI7: case RRM_MT_SI8: rrm57_31UpdateSysinfo7_8(d); break;
    case RRM_MT_SI1: rrm57_18UpdateSysinfo1(d); break;
    case RRM_MT_SI4:
      rrm57_14Sysinfo4Changed(d);
      rrm40_74ProcessSi4RestOctets(d);
      break;
    default:
      // Only the SI2 family can arrive here, because the other accepted types have their own
      // cases. A changed neighbour list calls for a new multi-context request.
      if (rrm57_12Sysinfo2Changed(d)) rrm63_02CreMultiCtxReq(5);
      break;
  }
  // SI3 and SI13 have returned by now. The mode is tested here because rrm15_20SendIdl51Req looks
  // only at the cell and at whether the request has been made.
  if (v_rrm_MsMode != 1) rrm15_20SendIdl51Req();
  return nullptr;
}

// Does nothing once v_rrm_StateIdlReqSi13 is set, so it can be called after each system
// information block. The caller must have ruled out mode 1.
void rrm15_20SendIdl51Req() {
  if (v_rrm_StateIdlReqSi13 || p_rrm_CampedCellPtr == nullptr || !rrm80_05GprsSupportedIncell(p_rrm_CampedCellPtr)) {
    return;
  }
  rrm71_02CrePackIdle51Req(2);
  rrm80_20NMOChangeIndNeeded(2);
  ActCnfOrInd();
  rr02_10SmscbToListen();
}

// Needs a camped cell, which the SI13 branch of Idl ensures through GprsHere(). The PBCCH flag and
// the mode then decide between Psa and I51.
const t_OperationDescriptor* rrm15_21EnterNextState() {
  T_cell_info* s = p_rrm_CampedCellPtr;
  rrm80_20NMOChangeIndNeeded(s->PbcchPresentFlag ? 2 : 1);
  v_rrm_LastCampedArfcn = s->bcch_arfcn;
  // This way out sends no activation indication, unlike the I51 way below. In mode 1 the PBCCH is
  // disregarded and the cell is handled as one without it.
  if (s->PbcchPresentFlag && v_rrm_MsMode != 1) {
    rrm71_03CrePackIdle52Req(3, 1);
    rrm40_18ResetPsiRcvFlags();
    return s_rrm_Psa;
  }
  rrm83_04SetMeasModeForNewCell();
  rrm40_85GetSI2ter2bisIfPresent(2);
  rrm71_02CrePackIdle51Req(1);
  rrm_SendActInd();
  rr02_10SmscbToListen();
  return s_rrm_I51;
}

RRM_HANDLER(rr15_02Idl_MPH_IDLE_MEASURE_IND) {
  rrm_Take(pp_Object);
  StoreMeasures();
  rrm55_FieldStrengthIfChanged();
  u8 vl_Cause = RRM_CR_NONE;
  // The check fills in the cause that the cell change is started with. Leaving here skips the
  // retransmission test and the multi-context request.
  if (rrm58_18CellChangeNeeded(&vl_Cause)) return rr02_03InitCellRes(vl_Cause);
  if (rrm54_28MaxRetransAndBetterLevel()) {
    // The body of a confirmation goes as an indication.
    rrm54_03CreRrActCnf();
    // The type has to be overwritten after the confirmation is built and before the buffer is
    // sent, otherwise the message would go out as a confirmation.
    v_rrm_OpType = RR_ACT_IND;
    rrm51_04PutMessageBuffer();
  }
  rrm63_02CreMultiCtxReq(6);
  return nullptr;
}

RRM_HANDLER(rr15_03Idl_RR_ESTABLISH_REQ) {
  rrm_Take(pp_Object);
  // An abort that came before this request cancels it: the request is dropped without an answer
  // and the mark is used up, so the next one goes through.
  if (v_rrm_Abort == 1) {
    v_rrm_Abort = 0;
    return nullptr;
  }
  v_rrm_Abort = 0;
  if (v_rrm_MsMode == MS_GPRS_ONLY) {
    Gd(GD_IDL_GPRS_ONLY);
    return nullptr;
  }
  const bool vl_Emergency = rrm54_15EmergencyCall();
  // Emergency calls depend on the cell alone, ordinary calls on the access class. With
  // RRM_MS_CLASS_NOT_ALLOWED set, an emergency call in a cell that permits it passes both halves
  // and starts the access.
  if ((vl_Emergency && !rrm58_10EmergencyCallAllowed(p_rrm_CampedCellPtr)) ||
      (!vl_Emergency && rrm_Flag(RRM_MS_CLASS_NOT_ALLOWED))) {
    rrm54_10CreRrRelInd(Estab()->sapi, REASON_NO_ACCESS);
    return nullptr;
  }
  StartAccess();
  return s_rrm_Wae;
}

RRM_HANDLER(rr15_04Idl_RR_GET_PLMN_REQ) {
  rrm_Take(pp_Object);
  // A search cannot start while this timer runs, so the request is turned down before any flag or
  // list is touched.
  if (v_rrm_TimerCellReselectRunning == 1) {
    rrm54_09CreRrGetPlmnRej();
    return nullptr;
  }
  rrm_SetFlag(RRM_ALL_PLMNS_SEARCH);
  if (v_rrm_NonDrxFlags != 0 && GprsHere()) {
    const u8 vl_Flags = v_rrm_NonDrxFlags;
    // The idle request has to be made while these flags read 0; they are put back right after it.
    // v_rrm_Before_Gap_State records which request was used, 2 with a PBCCH and 1 without.
    v_rrm_NonDrxFlags = 0;
    if (p_rrm_CampedCellPtr->PbcchPresentFlag) {
      rrm71_03CrePackIdle52Req(2, 0);
      v_rrm_Before_Gap_State = 2;
    } else {
      rrm71_02CrePackIdle51Req(1);
      v_rrm_Before_Gap_State = 1;
    }
    v_rrm_NonDrxFlags = vl_Flags;
  }
  // Both lists are emptied before the power request so that results of an earlier search do not
  // mix with the new ones.
  std::memset(&s_rrm_VisiblePlmnList, 0, sizeof s_rrm_VisiblePlmnList);
  std::memset(&a_rrm_PowerLevelList, 0, sizeof a_rrm_PowerLevelList);
  rrm51_09StartTimer(T_RRM_PLMN_REQ);
  rrm52_18CrePowerReq(2);
  Forget();
  return s_rrm_Gap;
}

RRM_HANDLER(rr15_05Idl_RR_GET_HPLMN_REQ) {
  rrm_Take(pp_Object);
  // Unlike the search for all PLMNs, which sets the non-DRX flags aside for a moment, the home
  // PLMN search gives way to them and to page mode 2.
  if (v_rrm_NonDrxFlags != 0 || v_rrm_PageMode == 2) {
    rrm54_26CreRrGetHplmnRej();
    return nullptr;
  }
  rrm_SetFlag(RRM_HPLMN_SEARCH);
  std::memset(&s_rrm_VisiblePlmnList, 0, sizeof s_rrm_VisiblePlmnList);
  std::memset(&a_rrm_PowerLevelList, 0, sizeof a_rrm_PowerLevelList);
  rrm52_18CrePowerReq(2);
  Forget();
  return s_rrm_Gap;
}

RRM_HANDLER(rr15_06Idl_RR_ACT_REQ) {
  rrm_Take(pp_Object);
  v_rrm_ModeChangeInActReq = 0;
  const u8 vl_Mode = rrm_BodyAs<const T_rr_act_req>(p_rrm_InFsmMsgPtr)->ms_mode;
  if (rrm54_18NewPlmn()) {
    v_rrm_MsMode = vl_Mode;
    // A PLMN was asked for and no known cell belongs to it, so the cell databases are deleted and
    // a power scan starts in Sel. If one is known, or no PLMN is wanted, the cell choice starts
    // straight away.
    if (!rrm54_19NoPlmnReq() && !rrm58_27OneCellNewPlmnFound()) {
      v_rrm_PowerReqIntervall = 0;
      rrm60_19DeleteCellDataBases(1);
      rrm55_03sendFieldBarInfoToMMI(1);
      rrm80_20NMOChangeIndNeeded(3);
      v_rrm_BaList = rrm54_01BaListFound();
      rrm52_18CrePowerReq(0);
      Forget();
      return s_rrm_Sel;
    }
    return rr02_03InitCellRes(RRM_CR_NEW_PLMN);
  }
  if (p_rrm_CampedCellPtr != nullptr && rr62_01LaiInForbidenList(p_rrm_CampedCellPtr->lai)) {
    v_rrm_MsMode = vl_Mode;
    return rr02_03InitCellRes(RRM_CR_PATH_LOSS);
  }
  // The comparison needs the old mode, which is why the assignments further up sit only in
  // branches that return.
  if (vl_Mode != v_rrm_MsMode) {
    // Must be stored before the branches below, as GprsHere() reads it. Going from 1 to 2 in a
    // GPRS cell with no SI13 request yet thus sends the packet idle request.
    v_rrm_MsMode = vl_Mode;
    if (vl_Mode == 1 && v_rrm_StateIdlReqSi13) {
      rrm52_11CreIdleReq(RRM_IDLE_NORMAL);
      rr02_10SmscbToListen();
    } else if (vl_Mode != 1 && GprsHere() && !v_rrm_StateIdlReqSi13) {
      rrm71_02CrePackIdle51Req(2);
      rr02_10SmscbToListen();
    }
    v_rrm_ModeChangeInActReq = 1;
  }
  rrm_SendActCnf();
  return nullptr;
}

RRM_HANDLER(rr15_10Idl_CAPI_RMI_NET_MEASURE_INF_REQ) {
  rrm_Take(pp_Object);
  rrm65_01StoreNetMeasureInfReq();
  // The stored list is handed over either way; 2 or 0 tells the receiver whether its header
  // carries the validity bit.
  const bool vl_Valid = (s_rrm_IdleBaCells.v_Header & RRM_BA_VALIDITY) != 0;
  rrm65_05CreNetMeasureInfCnf(vl_Valid ? 2 : 0, &s_rrm_IdleBaCells);
  return nullptr;
}

RRM_HANDLER(rr15_23Idl_T3178_EXPIRED) {
  rrm_Take(pp_Object);
  v_rrm_T3178Running = 0;
  rrm83_StopExtMeasMode1();
  return nullptr;
}

// ---------------------------------------------------------------- Emi

RRM_HANDLER(rr10_01Emi_MPH_IDLE_MEASURE_IND) {
  rrm_Take(pp_Object);
  StoreMeasures();
  const auto* b = rrm_BodyAs<const Ph_IdleMeasInd_t>(p_rrm_InFsmMsgPtr);
  // Limits the count to the size of the array, so a larger NbMeas cannot lead the loop past Meas.
  const u8 n = b->NbMeas < PH_BA_MAX ? b->NbMeas : u8{PH_BA_MAX};
  T_rrm_PlmnList& l = s_rrm_PlmnList;
  for (u8 i = 0; i < n; ++i) {
    const T_radio_freq_no a = b->Meas[i].Arfcn;
    const u8 vl_Level = b->Meas[i].RxLev;
    if (vl_Level == 255) continue;
    // Bounded by the list's own count and by its capacity. There is no break, so an ARFCN entered
    // more than once gets the new level in each entry.
    for (u8 k = 0; k < l.Number && k < RR_PLMN_LIST_MAX; ++k)
      if (l.arfcn[k] == a) l.Rxlevel[k] = vl_Level;
    rrm51_34PutRxlevInLevelList(a, vl_Level, RRM_LEVEL_FROM_IDLE);
  }
  // Divides the reports by 13: twelve just count up, the thirteenth resets the counter and updates
  // the reattempt delays.
  if (++v_rrm_ReattemptDelaySubTick >= 13) {
    v_rrm_ReattemptDelaySubTick = 0;
    rrm51_43UpdateNonGsmCellReattemptDelay();
  }
  // While all PLMNs are being listed, an available PLMN does not end Emi; the cell change test
  // below applies even then.
  if (!rrm_Flag(RRM_ALL_PLMNS_SEARCH) && rrm58_21CellSelecPlmnAvailable()) {
    return rr02_03InitCellRes(RRM_CR_PLMN_AVAILABLE);
  }
  u8 vl_Cause = RRM_CR_NONE;
  if (rrm58_18CellChangeNeeded(&vl_Cause)) return rr02_03InitCellRes(vl_Cause);
  rrm63_02CreMultiCtxReq(19);
  rrm55_FieldStrengthIfChanged();
  return nullptr;
}

RRM_HANDLER(rr10_02Emi_MPH_CCCH_IND) {
  rrm_Take(pp_Object);
  const bool vl_Serving = rrm52_24IndMessageValid(1, PH_CCCH_IND);
  if (rrm52_03BadFrameCcchInd()) {
    if (vl_Serving) {
      // In limited service a serving cell that reaches its bad block limit is given up at once.
      if (rrm60_27MaxValueReached(5)) return rr02_03InitCellRes(RRM_CR_BCCH_FAILURE);
    } else if (rrm52_24IndMessageValid(2, PH_CCCH_IND) && rrm60_27MaxValueReached(8)) {
      rrm60_40UpdateCellList(2);
      rrm63_02CreMultiCtxReq(0);
    }
    return nullptr;
  }
  const u8* d = Ccch()->Data;
  const u8 t = d[2];
  if ((d[1] & 0x0F) != 0x06) return nullptr;
  if (IsPaging(t) || t == 0x39 || t == 0x3A || t == 0x3F || t == RRM_MT_SI13) return nullptr;
  const bool vl_Si = Si2Family(t) || t == RRM_MT_SI7 || t == RRM_MT_SI8 || t == RRM_MT_SI1 || t == RRM_MT_SI3 ||
                     t == RRM_MT_SI4;
  if (!vl_Si) {
    Gd(GD_EMI_MESSAGE | t);
    return nullptr;
  }
  if (vl_Serving) {
    // SI3 and SI4 of the serving cell are checked for barring before they are stored. The test
    // mode exception of Idl does not apply here.
    if ((t == RRM_MT_SI3 || t == RRM_MT_SI4) && !rrm58_20CellNotBarred() && !rrm58_34CellLowPriority()) {
      return rr02_03InitCellRes(RRM_CR_BARRED);
    }
    switch (t) {
      case RRM_MT_SI7: case RRM_MT_SI8: rrm57_31UpdateSysinfo7_8(d); break;
      case RRM_MT_SI1: rrm57_18UpdateSysinfo1(d); break;
      case RRM_MT_SI3:
        if (!rrm57_13Sysinfo3Changed(d)) break;
        // The serving cell turns out to belong to the selected PLMN and no list search is running,
        // so normal service begins: the power request timer is stopped, the idle request matches
        // the cell's GPRS support, and Idl follows.
        if (!rrm_Flag(RRM_ALL_PLMNS_SEARCH) && rrm57_08SelectedPlmn()) {
          rrm51_10StopTimer(T_RRM_POWER_REQ);
          rrm60_36SetupGlobalData();
          ActCnfOrInd();
          if (GprsHere()) {
            rrm71_02CrePackIdle51Req(2);
            rrm80_20NMOChangeIndNeeded(2);
          } else {
            rrm52_11CreIdleReq(RRM_IDLE_NORMAL);
          }
          rrm63_02CreMultiCtxReq(11);
          rr02_10SmscbToListen();
          return s_rrm_Idl;
        }
        if (rrm_Flag(RRM_ALL_PLMNS_SEARCH)) rrm57_06PlmnFound(0);
        // Service stays limited here, so the renewed idle request is for any cell, not the normal
        // one.
        if (rrm57_03IdleReqParamChanged(0)) rrm52_11CreIdleReq(RRM_IDLE_ANY_CELL);
        break;
      case RRM_MT_SI4:
        rrm57_14Sysinfo4Changed(d);
        rrm40_74ProcessSi4RestOctets(d);
        rrm57_06PlmnFound(0);
        break;
      default:
        if (Si2Family(t)) {
          rrm57_19UpdateSysinfo2(d);
        } else {
          Gd(GD_EMI_SYSINFO);
        }
        break;
    }
    return nullptr;
  }
  if (!rrm52_24IndMessageValid(2, PH_CCCH_IND)) return nullptr;
  rrm57_09StoreSysinfo(RRM_STORE_EVALUATED, 2);
  const bool vl_List = rrm_Flag(RRM_ALL_PLMNS_SEARCH);
  if (!vl_List && rrm58_22CellSelecPlmnNotBarred()) return rr02_03InitCellRes(RRM_CR_PLMN_AVAILABLE);
  if (t == RRM_MT_SI3 || t == RRM_MT_SI4) {
    // rrm57_06PlmnFound stands first so that it also runs during a list search; the rejection is
    // held back in that case.
    if (rrm57_06PlmnFound(1) && !vl_List) rrm54_05CreRrActRej(true);
    rrm63_02CreMultiCtxReq(10);
    if (rrm63_70NoOfNearCells() == 2 && rrm58_21CellSelecPlmnAvailable()) {
      return rr02_03InitCellRes(RRM_CR_PLMN_AVAILABLE);
    }
  }
  return nullptr;
}

RRM_HANDLER(rr10_03Emi_RR_ACT_REQ) {
  rrm_Take(pp_Object);
  // A running PLMN search is rejected before the new request is looked at, because the two cannot
  // go on together.
  if (rrm_Flag(RRM_ALL_PLMNS_SEARCH)) rr02_11RejectPlmnSearch(0);
  v_rrm_MsMode = rrm_BodyAs<const T_rr_act_req>(p_rrm_InFsmMsgPtr)->ms_mode;
  // Sampled before rrm54_18NewPlmn runs, while the later tests ask again, so this value describes
  // the situation before the request.
  const bool vl_WasNone = rrm54_19NoPlmnReq();
  const bool vl_New = rrm54_18NewPlmn() != 0;
  if (vl_New && vl_WasNone) rrm51_41ResetAllPowerLevListSearchStatus(4);
  if (vl_New && rrm58_27OneCellNewPlmnFound()) {
    rrm51_10StopTimer(T_RRM_POWER_REQ);
    return rr02_03InitCellRes(RRM_CR_NEW_PLMN);
  }
  if (!rrm54_19NoPlmnReq() && rrm58_21CellSelecPlmnAvailable()) return rr02_03InitCellRes(RRM_CR_PLMN_AVAILABLE);
  if (vl_New && !rrm54_19NoPlmnReq()) {
    v_rrm_BaOrHighRxLvlCellCheck = 1;
    // If a suitable cell is already known, the databases are kept and no new power scan is
    // requested. Both cases go on in Sel.
    if (!rrm51_46GetBaOrMaxRxLvlCell()) {
      rrm60_19DeleteCellDataBases(1);
      rrm55_03sendFieldBarInfoToMMI(1);
      rrm52_18CrePowerReq(0);
    }
    rrm51_10StopTimer(T_RRM_POWER_REQ);
    v_rrm_PowerReqIntervall = 0;
    return s_rrm_Sel;
  }
  // Reached if no PLMN is wanted, or if the PLMN is unchanged and none of its cells is available.
  rrm54_05CreRrActRej(true);
  return nullptr;
}

RRM_HANDLER(rr10_04Emi_RR_ESTABLISH_REQ) {
  rrm_Take(pp_Object);
  if (v_rrm_MsMode == MS_GPRS_ONLY) {
    Gd(GD_EMI_GPRS_ONLY);
    return nullptr;
  }
  if (v_rrm_Abort == 1) {
    v_rrm_Abort = 0;
    return nullptr;
  }
  const bool vl_Emergency = rrm54_15EmergencyCall();
  // Limited service allows emergency calls only, and only in a camped cell that permits them.
  // Other calls are released with reason 3, a refused emergency call with 10.
  if (vl_Emergency && p_rrm_CampedCellPtr != nullptr && rrm58_10EmergencyCallAllowed(p_rrm_CampedCellPtr)) {
    rrm51_10StopTimer(T_RRM_POWER_REQ);
    rrm54_22StoreRrData();
    rrm63_02CreMultiCtxReq(12);
    rrm52_09CreFullCcchReq();
    return s_rrm_Wae;
  }
  rrm54_10CreRrRelInd(Estab()->sapi, vl_Emergency ? REASON_NO_ACCESS : REASON_IMPOSSIBLE);
  return nullptr;
}

RRM_HANDLER(rr10_05Emi_RR_GET_PLMN_REQ) {
  rrm_Take(pp_Object);
  rrm_SetFlag(RRM_ALL_PLMNS_SEARCH);
  std::memset(&s_rrm_VisiblePlmnList, 0, sizeof s_rrm_VisiblePlmnList);
  rrm51_41ResetAllPowerLevListSearchStatus(6);
  rrm60_43ResetEmIdleDelays();
  // The regular power request is paused for the search; T_RRM_PLMN_REQ takes over and ends the
  // search in rr10_06Emi_T_RRM_PLMN_REQ, with Emi kept throughout.
  rrm51_10StopTimer(T_RRM_POWER_REQ);
  rrm52_18CrePowerReq(2);
  rrm51_09StartTimer(T_RRM_PLMN_REQ);
  return nullptr;
}

RRM_HANDLER(rr10_06Emi_T_RRM_PLMN_REQ) {
  rrm_Take(pp_Object);
  rrm60_49CrePlmnList();
  // Once the flag is cleared, an available PLMN may end Emi again, so the check for one comes
  // after the confirmation.
  rrm_ClearFlag(RRM_ALL_PLMNS_SEARCH);
  rrm54_08CreRrGetPlmnCnf();
  if (rrm58_21CellSelecPlmnAvailable()) return rr02_03InitCellRes(RRM_CR_PLMN_AVAILABLE);
  return nullptr;
}

RRM_HANDLER(rr10_09Emi_T_RRM_POWER_REQ) {
  rrm_Take(pp_Object);
  v_rrm_TimerPowerReqRunning = 0;
  rrm52_18CrePowerReq(2);
  // Started anew at each expiry, which repeats the power scan for as long as Emi lasts and nothing
  // stops the timer.
  rrm51_09StartTimer(T_RRM_POWER_REQ_EMI);
  v_rrm_BaListNoService = 0;
  return nullptr;
}
