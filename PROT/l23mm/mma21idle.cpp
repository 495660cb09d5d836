// The idle states' remaining rows: RR's cell reports and rejections in the
// limited-service states, registration and deregistration requests, and
// the states without registration (RegOrEmCall, WaitRrActiv, IdleNoService).
#include "mma12locupd.h"
#include "mma8gmm.h"

namespace {

// NMO_NONE stands for no mode value at all. Mode 1 has no name here and appears as a bare 1 in
// mma33_03RrActIndOrGetHplmnCnf.
enum : u8 { NMO_I = 0, NMO_III = 2, NMO_NONE = 255 };
enum : u8 { LU_IMSI_ATTACH = 0, LU_PERIODIC = 3 };

void SendNewLaParam(u8 vp_Kind) {
  mma4_07CreateRrParaMsg(vp_Kind);
  mma7_01PmbP0(PROCESS_RR, RR_NEW_LA_PARAM_REQ);
}

// Exclusive with PeriodicOwed, since the two demand opposite results from the test on
// v_mma_LocUpdType. Once v_mma_ChkAttOrPeriodicLocUpdDone is set, neither update is owed.
bool ImsiAttachOwed() {
  return v_mma_ChkAtt != 0 && v_mma_ChkAttOrPeriodicLocUpdDone == 0 && v_mma_LocUpdType != LU_PERIODIC;
}
bool PeriodicOwed() { return v_mma_LocUpdType == LU_PERIODIC && v_mma_ChkAttOrPeriodicLocUpdDone == 0; }
bool BothServices() { return v_mma_CurrentService == MMA_SRV_BOTH || v_mma_CurrentService == MMA_SRV_BOTH_GPRS_PREF; }

// Location update, through GMM for services 4 and 5 in mode I.
const t_OperationDescriptor* LocationUpdateGmm() {
  // All three conditions must hold for the GMM route. It sends one message and waits in
  // s_mm_LocUpdPending; every other case takes the ordinary update through mma_LocationUpdate.
  if (BothServices() && v_mma_Nmo == NMO_I && v_mma_GmmActivated != 0) {
    mma8_07CreateAndSendMmGmLauReqMsg();
    return s_mm_LocUpdPending;
  }
  return mma_LocationUpdate();
}

// The update owed on the same LAI with status 0, else registered.
const t_OperationDescriptor* SameLaiUpdated() {
  // Tested before the two MM cases, so when GMM can carry the update no separate MM update is
  // started. Unlike LocationUpdateGmm this also needs the done flag to be 0, because on an
  // unchanged LAI a finished update must not be repeated.
  if (BothServices() && v_mma_Nmo == NMO_I && v_mma_GmmActivated != 0 && v_mma_ChkAttOrPeriodicLocUpdDone == 0) {
    mma8_07CreateAndSendMmGmLauReqMsg();
    return s_mm_LocUpdPending;
  }
  if (ImsiAttachOwed()) {
    mma10_11StartLocUpd(LU_IMSI_ATTACH);
    return s_mm_WaitRrConLocUpd;
  }
  if (PeriodicOwed()) {
    mma10_11StartLocUpd(LU_PERIODIC);
    return s_mm_WaitRrConLocUpd;
  }
  return mma_Registered();
}

// Reverses ParkStatus: 6, 7 and 8 become updated, not updated and LA not allowed. Status 7, for
// example, reads kParked[1]. Any other value is left alone, so the call is harmless when nothing
// is parked.
void UnparkStatus() {
  if (v_mma_UpdateStatus >= 6 && v_mma_UpdateStatus <= 8) {
    static const u8 kParked[3] = {MMA_UPDATED, MMA_NOT_UPDATED, MMA_LA_NOT_ALLOWED};
    v_mma_UpdateStatus = kParked[v_mma_UpdateStatus - 6];
  }
}

// Keeps the old update status in coded form while the PLMN is refused, so that UnparkStatus can
// restore it later. Statuses other than these three stay as they are.
void ParkStatus() {
  if (v_mma_UpdateStatus == MMA_UPDATED) v_mma_UpdateStatus = 6;
  else if (v_mma_UpdateStatus == MMA_NOT_UPDATED) v_mma_UpdateStatus = 7;
  else if (v_mma_UpdateStatus == MMA_LA_NOT_ALLOWED) v_mma_UpdateStatus = 8;
}

// The common start of a cell-report handler: the report stored; false when
// the handler stops there (incomplete report).
bool TakeReport() {
  // Runs before the completeness test, so the system information is checked even for a report that
  // is then dropped.
  mma3_21CheckSysInfo();
  if (mma_IncompleteReport()) return false;
  // Callers receive several message types through one handler; only the HPLMN confirmation clears
  // the flag.
  if (p_mma_InFsmMsgPtr->v_OperationType == RR_GET_HPLMN_CNF) v_mma_ChkRegSent = 0;
  return true;
}

// Used by the idle states 18, 19 and 20, which update the SIM before the detach. The variants for
// 26, 27, 31 and 33 go straight to mma11_12Imsidetach.
const t_OperationDescriptor* Deregister() {
  mma10_05UpdSimIfPresent();
  return mma11_12Imsidetach();
}

}  // namespace

// ---------------------------------------------------------------- registration requests

const t_OperationDescriptor* mma_ServiceChange() {
  mma_DecodeRegistrationReq();
  return mma9_05Capi_RegManagement();
}

MMA_HANDLER(mma19_16CapiRegRegistrationReq) {
  mma_Take(pp_Object);
  return mma_ServiceChange();
}
MMA_HANDLER(mma20_14CapiRegRegistrationReq) {
  mma_Take(pp_Object);
  return mma_ServiceChange();
}
MMA_HANDLER(mma21_18CapiRegRegistrationReq) {
  mma_Take(pp_Object);
  // Both timers are stopped before the request is handled, so neither can expire for the old
  // registration while the service changes.
  mma2_06StopTimer(T3211);
  mma2_06StopTimer(T3212);
  return mma_ServiceChange();
}
MMA_HANDLER(mma30_19CapiRegRegistrationReq) {
  mma_Take(pp_Object);
  return mma_ServiceChange();
}
MMA_HANDLER(mma33_12CapiRegRegistrationReq) {
  mma_Take(pp_Object);
  return mma_ServiceChange();
}

// ---------------------------------------------------------------- deregistration requests

MMA_HANDLER(mma18_02CapiRegDeregistrationReq) {
  mma_Take(pp_Object);
  mma_DecodeDeregistrationReq();
  return Deregister();
}
MMA_HANDLER(mma19_06CapiRegDeregistrationReq) { return mma18_02CapiRegDeregistrationReq(pp_Object); }
MMA_HANDLER(mma20_03CapiRegDeregistrationReq) { return mma18_02CapiRegDeregistrationReq(pp_Object); }

MMA_HANDLER(mma27_03CapiRegDeregistrationReq) {
  mma_Take(pp_Object);
  mma_DecodeDeregistrationReq();
  return mma11_12Imsidetach();
}
MMA_HANDLER(mma31_01CapiRegDeregistrationReq) { return mma27_03CapiRegDeregistrationReq(pp_Object); }
MMA_HANDLER(mma33_02CapiRegDeregistrationReq) { return mma27_03CapiRegDeregistrationReq(pp_Object); }

MMA_HANDLER(mma26_03CapiRegDeregistrationReq) {
  mma_Take(pp_Object);
  mma_DecodeDeregistrationReq();
  // mma26_02MmCmEstEmReq can have saved a call request in this state, so it is refused before the
  // detach begins.
  mma_RefuseSaved(3);
  return mma11_12Imsidetach();
}

MMA_HANDLER(mma25_02CapiRegDeregistrationReq) {
  mma_Take(pp_Object);
  mma_DecodeDeregistrationReq();
  // The service is derived again from the allowed state after the request is decoded, and this
  // happens even when the handler leaves at the next test.
  v_mma_CurrentService = mma9_03StCapiServiceRequested(v_mma_RegAllowedState);
  // With the flag at 0 nothing is deactivated and no confirmation goes out from here. Otherwise RR
  // is deactivated, the status and conditions are reset, and the confirmation is sent before the
  // move to s_mm_Initial.
  if (v_mma_ChkPdnOrReset == 0) return nullptr;
  mma_SendEmpty(PROCESS_RR, RR_DEACT_REQ);
  mma0_13SetUpdStat(MMA_NO_REGISTRATION);
  mma2_03ResetAllCond();
  mma_SendEmpty(PROCESS_SPN, CAPI_REG_DEREGISTRATION_CNF);
  return s_mm_Initial;
}

// ---------------------------------------------------------------- IdleNoImsi

MMA_HANDLER(mma18_01RrActRej) {
  mma_Take(pp_Object);
  mma_TakeActRej();
  v_mma_ChkRegSent = 0;
  return nullptr;
}

MMA_HANDLER(mma18_06RrActIndOrCnf) {
  mma_Take(pp_Object);
  mma3_21CheckSysInfo();
  // GMM hears of the cell only when the report is complete.
  if (!mma_IncompleteReport()) mma8_03CreateAndSendMmGmCellIndMsg();
  return nullptr;
}

// ---------------------------------------------------------------- IdleLaNotAllow

MMA_HANDLER(mma19_01RrActIndOrGetHplmnCnf) {
  mma_Take(pp_Object);
  if (!TakeReport()) return nullptr;
  // A detach still outstanding takes precedence over anything the new cell would allow.
  if (v_mma_ChkImsidet != 0) return mma11_12Imsidetach();
  if (mma_ClassCase()) {
    bool vl_Go = false;
    // mma_Class19 reports through vl_Go whether normal handling continues. If it stays false, the
    // returned pointer is the final result, even when it is null.
    const t_OperationDescriptor* pl_Next = mma_Class19(&vl_Go);
    if (!vl_Go) return pl_Next;
  }
  // Leaving this state takes an LAI that is both new and not on the forbidden list; otherwise the
  // handler ends without a new state.
  if (mma3_29ForbLaiList() || !mma0_06NewLai()) return nullptr;
  if (v_mma_CurrentService == MMA_SRV_GPRS) {
    mma8_03CreateAndSendMmGmCellIndMsg();
    return s_mm_IdleNoService;
  }
  return mma_LocationUpdate();
}

MMA_HANDLER(mma19_02RrActRej) {
  mma_Take(pp_Object);
  mma_TakeActRej();
  return mma_ActAfterReject(0x0D130204, false);
}

// ---------------------------------------------------------------- IdlePlmnNotAllow

MMA_HANDLER(mma20_01RrActIndOrCnfOrGetHplmnCnf) {
  mma_Take(pp_Object);
  if (!TakeReport()) return nullptr;
  if (v_mma_ChkImsidet != 0) return mma11_12Imsidetach();
  // Must come before the switch below. A parked 6, 7 or 8 would match none of the meant cases and
  // could end in the default branch, starting a location update even where the LA was not allowed.
  UnparkStatus();
  if (v_mma_CurrentService == MMA_SRV_GPRS) {
    if (!mma0_32NewPlmnAllowed()) return nullptr;
    mma8_03CreateAndSendMmGmCellIndMsg();
    return s_mm_IdleNoService;
  }
  // A class case on a PLMN that is still not allowed skips mma_Class20 and falls through to the
  // status switch.
  if (mma_ClassCase() && mma0_32NewPlmnAllowed()) {
    bool vl_Go = false;
    const t_OperationDescriptor* pl_Next = mma_Class20(&vl_Go);
    if (!vl_Go) return pl_Next;
  }
  // Taken once and used twice: it chooses the parameter kind, 10 for a changed LAI and 0 for the
  // same one, and then decides in the updated case whether a full location update is needed.
  const bool vl_NewLai = mma0_05LaiDiffLastAccepted();
  SendNewLaParam(vl_NewLai ? 10 : 0);
  switch (v_mma_UpdateStatus) {
    case MMA_UPDATED:
      if (vl_NewLai) return LocationUpdateGmm();
      return SameLaiUpdated();
    case MMA_PLMN_NOT_ALLOWED:
      // With registration mode 0 a newly allowed PLMN is tried at once. In other modes the refusal
      // is reported first, then a return to the last PLMN is tried, and only after that an update,
      // provided the current PLMN is the manually chosen one.
      if (mma0_32NewPlmnAllowed() && v_mma_RegMode == 0) return LocationUpdateGmm();
      mma8_03CreateAndSendMmGmCellIndMsg();
      mma10_03SendNreg(11);
      if (v_mma_RegMode == 0) return nullptr;
      if (const t_OperationDescriptor* pl_Back = mma_ReturnToLastPlmn()) return pl_Back;
      if (mma0_32NewPlmnAllowed() && mma_SamePlmn(s_mma_Plmn, s_mma_ManualPlmn)) return LocationUpdateGmm();
      return nullptr;
    case MMA_LA_NOT_ALLOWED:
      if (mma0_06NewLai() && !mma3_29ForbLaiList()) return LocationUpdateGmm();
      mma10_03SendNreg(12);
      return s_mm_IdleLaNotAllow;
    case MMA_IMSI_UNUSABLE:
      mma10_03SendNreg(3);
      // Asked before v_mma_CurrentService is cleared. If GMM has to take over, it gets the detach
      // request before the cell indication; without it the IMSI is unusable for everything and the
      // state becomes s_mm_IdleNoImsi.
      if (mma_GmmForGsm()) {
        v_mma_CurrentService = MMA_SRV_NONE;
        mma8_01CreateAndSendMmGmDetachReqMsg(5, 2, 6);
        mma8_03CreateAndSendMmGmCellIndMsg();
        return s_mm_IdleNoService;
      }
      v_mma_CurrentService = MMA_SRV_NONE;
      return s_mm_IdleNoImsi;
    default:
      return LocationUpdateGmm();
  }
}

MMA_HANDLER(mma20_02RrActRej) {
  mma_Take(pp_Object);
  const bool vl_Found = mma_TakeActRej();
  if (v_mma_RegMode > 1) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0x0D140204);
    return nullptr;
  }
  if (vl_Found) {
    if (v_mma_RegMode == 0) {
      // The status stays parked on this exit. It is restored only when another activation follows
      // or when no cell was found.
      if (mma0_23Eol()) return nullptr;
      UnparkStatus();
      return mma11_04RrActiv(0);
    }
    if (const t_OperationDescriptor* pl_Back = mma_ReturnToLastPlmn()) return pl_Back;
    mma10_03SendNreg(11);
    return nullptr;
  }
  UnparkStatus();
  return mma_ActAfterReject(0x0D140204, true);
}

// ---------------------------------------------------------------- IdleNotUpdated, IdleUpdated

MMA_HANDLER(mma21_03RrActRej) {
  mma_Take(pp_Object);
  mma_TakeActRej();
  mma2_06StopTimer(T3211);
  // Mode 1 first tries to go back to the last PLMN; the common reject handling runs only if that
  // yields no state.
  if (v_mma_RegMode == 1) {
    if (const t_OperationDescriptor* pl_Back = mma_ReturnToLastPlmn()) return pl_Back;
  }
  return mma_ActAfterReject(0x0D150304, false);
}

MMA_HANDLER(mma30_05RrActRej) {
  mma_Take(pp_Object);
  mma_TakeActRej();
  mma2_06StopTimer(T3211);
  return mma_ActAfterReject(0x0D1E0504, true);
}

MMA_HANDLER(mma30_18MmGmT3312WhileNoCellInd) {
  mma_Take(pp_Object);
  // Nothing is started when periodic updating is off (time 0) or while T3212 is still running,
  // since that timer then governs the periodic update.
  if (v_mma_LocupdTime == 0 || v_mma_ChkT3212Running != 0) return nullptr;
  v_mma_ChkAttOrPeriodicLocUpdDone = 0;
  mma2_06StopTimer(T3212);
  mma10_11StartLocUpd(LU_PERIODIC);
  v_mma_AttemptCounter = 0;
  return s_mm_WaitRrConLocUpd;
}

// ---------------------------------------------------------------- RegOrEmCall, WaitRrActiv

MMA_HANDLER(mma25_05RrActIndOrConf) {
  mma_Take(pp_Object);
  mma3_21CheckSysInfo();
  return nullptr;
}

MMA_HANDLER(mma25_07RrActRej) {
  mma_Take(pp_Object);
  mma3_35UpdatePlmnListByPossible(false);
  // The PLMN list is already updated by now; the length test only guards the read of the body as
  // T_rr_act_rej.
  if (mma_BodyLength(p_mma_InFsmMsgPtr) < sizeof(T_rr_act_rej)) return nullptr;
  const auto* r = mma_BodyAs<const T_rr_act_rej>(p_mma_InFsmMsgPtr);
  const bool vl_Found = mma_ActRejFound();
  // Registration status is sent only if the cell information changed: 0 when a cell was found, 255
  // when none was.
  if (mma6_32CheckCellInfoChanged(r)) mma10_03SendNreg(vl_Found ? 0 : 255);
  return nullptr;
}

MMA_HANDLER(mma25_10MmGmDetachCnf) {
  mma_Take(pp_Object);
  if (mma_BodyLength(p_mma_InFsmMsgPtr) >= 1) {
    const u8 t = mma_Body(p_mma_InFsmMsgPtr)[0];
    // Detach types 1, 3 and 5 end the GMM activation. Other types, and an empty body, leave the
    // flag unchanged.
    if (t == 1 || t == 3 || t == 5) v_mma_GmmActivated = 0;
  }
  return nullptr;
}

MMA_HANDLER(mma26_01RrActRej) {
  mma_Take(pp_Object);
  mma2_06StopTimer(TMMA_HPLMN);
  if (mma_BodyLength(p_mma_InFsmMsgPtr) < sizeof(T_rr_act_rej)) return nullptr;
  const auto* r = mma_BodyAs<const T_rr_act_rej>(p_mma_InFsmMsgPtr);
  const bool vl_Found = mma_ActRejFound();
  if (!vl_Found) {
    if (mma6_32CheckCellInfoChanged(r)) mma10_03SendNreg(255);
    return nullptr;
  }
  mma3_35UpdatePlmnListByPossible(false);
  const u8 a = v_mma_RegAllowedState;
  // A usable SIM needs both a stored IMSI and one of the allowed states 1, 3, 4 or 5.
  const bool vl_SimUsable = v_mma_ImsiLen != 0 && (a == 1 || a == 3 || a == 4 || a == 5);
  if (mma_SavedRequest()) {
    // A saved request of service type 0 goes ahead if an emergency-capable cell is present. Any
    // other saved request is refused, with cause 3 for a test card and 15 otherwise, and handling
    // then continues below.
    if (v_mma_ChkEcCellPresent != 0 && v_mma_ServType == 0) {
      mma10_02MmCmEstReqWorking(0);
      return s_mm_WaitRrConMmCon;
    }
    mma_RefuseSaved(rrm51_15SimTestCard() ? 3 : 15);
  }
  if (vl_SimUsable) return mma6_18NextMobiSapBinaryReadReq(MMA_EF_BCCH);
  // mma2_03ResetAllCond would lose the emergency cell flag, so it is carried over the reset by
  // hand.
  const u8 vl_EcCell = v_mma_ChkEcCellPresent;
  mma2_03ResetAllCond();
  v_mma_ChkEcCellPresent = vl_EcCell;
  mma0_13SetUpdStat(MMA_NO_REGISTRATION);
  if (mma6_32CheckCellInfoChanged(r)) mma10_03SendNreg(0);
  return s_mm_RegOrEmCall;
}

MMA_HANDLER(mma26_02MmCmEstEmReq) {
  mma_Take(pp_Object);
  mma10_23SaveMmCmEstReq(2);
  return nullptr;
}

// ---------------------------------------------------------------- WaitRrActiveReg

MMA_HANDLER(mma27_02RrActRej) {
  mma_Take(pp_Object);
  if (mma_BodyLength(p_mma_InFsmMsgPtr) < sizeof(T_rr_act_rej)) return nullptr;
  const auto* r = mma_BodyAs<const T_rr_act_rej>(p_mma_InFsmMsgPtr);
  // A rejection for a PLMN other than the one now selected is ignored, as it belongs to an earlier
  // selection.
  if (!mma_SamePlmn(r->previous_selected_plmn, s_mma_Plmn)) return nullptr;
  if (mma_GsmServiceRun()) mma8_06CreateAndSendMmGmNoCellIndMsg();
  if (v_mma_RegMode > 1) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0x0D1B0204);
    return nullptr;
  }
  const bool vl_Found = mma_ActRejFound();
  if (!vl_Found) {
    v_mma_ChkEcCellPresent = 0;
    v_mma_HPLMNOrHigherPriorityPLMN_OnGoing = 0;
    mma2_06StopTimer(TMMA_HPLMN);
    // Called for its effect only: the result is dropped and 255 is reported whether or not the
    // cell information changed.
    mma6_32CheckCellInfoChanged(r);
    mma10_03SendNreg(255);
    if (const t_OperationDescriptor* pl_Back = mma_ReturnToLastPlmn()) return pl_Back;
    return nullptr;
  }
  mma3_35UpdatePlmnListByPossible(false);
  if (v_mma_RegMode == 1) {
    mma6_32CheckCellInfoChanged(r);
    if (v_mma_RegSetPlmnModeReqPend != 0) mma7_03PrmP0(PROCESS_MM, CAPI_REG_GO_BACK_LAST_PLMN_REQ);
    mma10_03SendNreg(11);
    mma0_14SetRegType(1);
  } else {
    // While the list has further entries the next one is activated, and neither a status report
    // nor parking takes place.
    if (!mma0_23Eol()) return mma11_04RrActiv(0);
    // At the end of the list, during a selection caused by a temporary refusal, a current PLMN
    // that differs from the first one leads to another activation request. Once the two match, the
    // refusal is reported.
    if (v_mma_PlmnSelection_CauseTmpForbidden_OnGoing != 0 &&
        !mma_SamePlmn(s_mma_Plmn, s_mma_FirstPlmn_4LAURej)) {
      mma_SendActReq(8);
      return nullptr;
    }
    mma6_32CheckCellInfoChanged(r);
    mma10_03SendNreg(11);
  }
  // The next cell report or rejection in s_mm_IdlePlmnNotAllow unparks this value. An updated
  // status, for example, waits there as 6.
  ParkStatus();
  v_mma_HPLMNOrHigherPriorityPLMN_OnGoing = 0;
  return s_mm_IdlePlmnNotAllow;
}

// Only marks the periodic update as owed, so that PeriodicOwed becomes true. In contrast to
// mma30_18MmGmT3312WhileNoCellInd it starts nothing itself.
MMA_HANDLER(mma27_09MmGmT3312WhileNoCellInd) {
  mma_Take(pp_Object);
  v_mma_ChkAttOrPeriodicLocUpdDone = 0;
  v_mma_LocUpdType = LU_PERIODIC;
  return nullptr;
}

// ---------------------------------------------------------------- IdleNoService

MMA_HANDLER(mma33_03RrActIndOrGetHplmnCnf) {
  mma_Take(pp_Object);
  if (!TakeReport()) return nullptr;
  const bool vl_Class = mma_ClassCase();
  // GSM wanted again: GPRS attached and RR activated for the IMSI attach.
  auto Reattach = [](bool vp_CellInd) -> const t_OperationDescriptor* {
    v_mma_CurrentService = mma9_03StCapiServiceRequested(v_mma_RegAllowedState);
    mma8_04CreateAndSendMmGmAttachReqMsg();
    if (vp_CellInd) {
      mma8_03CreateAndSendMmGmCellIndMsg();
    } else {
      mma8_06CreateAndSendMmGmNoCellIndMsg();
    }
    // The IMSI attach is marked as owed only if the LAI is not forbidden. The reactivation follows
    // in either case.
    if (!mma3_29ForbLaiList()) {
      v_mma_ChkAttOrPeriodicLocUpdDone = 0;
      v_mma_LocUpdType = LU_IMSI_ATTACH;
    }
    return mma_Reactivation();
  };
  // Mode III never reattaches, even in a class case. The other known modes do so only in a class
  // case, and differ in whether GMM is told of a cell or of none.
  switch (v_mma_Nmo) {
    case NMO_III:
      mma8_03CreateAndSendMmGmCellIndMsg();
      return nullptr;
    case NMO_NONE:
      if (!vl_Class) {
        mma8_06CreateAndSendMmGmNoCellIndMsg();
        return nullptr;
      }
      return Reattach(false);
    case NMO_I:
    case 1:
      if (!vl_Class) {
        mma8_03CreateAndSendMmGmCellIndMsg();
        return nullptr;
      }
      return Reattach(true);
    default:
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x0D210308);
      return nullptr;
  }
}

MMA_HANDLER(mma33_04RrActRej) {
  mma_Take(pp_Object);
  mma3_35UpdatePlmnListByPossible(false);
  mma8_06CreateAndSendMmGmNoCellIndMsg();
  return mma_ActAfterReject(0x0D210404, true);
}

MMA_HANDLER(mma33_05RrEstablishInd) {
  mma_Take(pp_Object);
  // The length test makes sure the body reaches estab_cause before it is read. A shorter message
  // counts as not being paging and so goes on to s_mm_WaitNetCmd.
  const bool vl_Paging = mma_BodyLength(p_mma_InFsmMsgPtr) > offsetof(T_rr_establish_ind, estab_cause) &&
                         mma_BodyAs<const T_rr_establish_ind>(p_mma_InFsmMsgPtr)->estab_cause == 1;
  if (vl_Paging) return nullptr;
  v_mma_ChkGprsDedicatedMode = 1;
  return s_mm_WaitNetCmd;
}

MMA_HANDLER(mma33_07MmCmReestReq) {
  mma_Take(pp_Object);
  // A re-establishment request is answered with a release, and the state is kept.
  mma5_04CreateMmCmRelMsg(9, 0);
  return nullptr;
}

MMA_HANDLER(mma33_11MmCmEstEmReq) {
  mma_Take(pp_Object);
  // The helper does the refusing itself, so a false result leaves nothing more to do. Otherwise
  // the request is saved before RR is reactivated, so that it is there when the activation result
  // arrives.
  if (!mma_EmergencyCellOrRefuse()) return nullptr;
  mma10_23SaveMmCmEstReq(2);
  return mma_Reactivation();
}

// ---------------------------------------------------------------- UpdinfReading and the common table

MMA_HANDLER(mma31_09MmGmDetachCnf) {
  mma_Take(pp_Object);
  return nullptr;
}

MMA_HANDLER(mma10_26RrAbortCnf) {
  mma_Take(pp_Object);
  v_mma_WaitAbortCnf = 0;
  return nullptr;
}
