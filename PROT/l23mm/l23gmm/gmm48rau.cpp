// The routing-area update: its start and type, and RoutingAreaUpdatingInitiated
// with the accept, the reject, T3330, lower-layer failures, cells, suspension,
// the N-PDU numbers exchanged with SM and the postponed detach.
#include <cstring>

#include "gmm1rows.h"
#include "sm.h"

namespace {

// Carries a routing area update from its request to its end. After the request has gone out, the
// gmm20 handlers react to whatever comes first: an answer, a T3330 expiry, a failure below,
// another cell, no cell or a suspension. An accept may need two further steps, a pause and SM's
// sequence numbers, so UpdateAccept leaves its result in globals for the continuations that end in
// UpdateEnds. A detach asked for meanwhile waits in v_gmm_DelayedGmmOpe until the update ends.
// Handlers return the next state, or null when they name none.
enum : u32 { GD_FRAME_20 = 0xD3140F00 };
enum : u8 { CAUSE_LOWER_LAYER = 51, CAUSE_FORBIDDEN = 53, CAUSE_NO_ANSWER = 54, CAUSE_DETACHED = 50 };
enum : u8 { SM_SIM_INVALID = 1, SM_IDENTITY = 2, SM_ROAMING = 4, SM_LA_NOT_ALLOWED = 5, SM_DETACHED = 7,
            SM_NO_CELL = 9 };

bool Combined() { return v_gmm_AttachType != 0; }
bool ModeI() { return v_gmm_Nmo == GMM_NMO_I; }
bool LauAllowed() { return v_gmm_MmLauPendingReq == 0; }
bool Postponed() { return v_gmm_DelayedGmmOpe == GMM_OPE_DETACH; }
bool SameAsLoci() {
  const t_Rai sl_Loci = gmm_LociRai();
  return std::memcmp(&sl_Loci, &s_gmm_Rai, sizeof sl_Loci) == 0;
}

void LauRejCombinedModeI(u8 vp_Class, u8 vp_Cause) {
  if (Combined() && ModeI() && LauAllowed()) gmm32_02SendMmGmLauRej(vp_Class, vp_Cause);
}

// The failure ending of an update.
const t_OperationDescriptor* Failed(const t_OperationDescriptor* pp_Next) {
  gmm33_03SendMmCmRegStateInd(0);
  gmm35_05SendAttachEndReq();
  return pp_Next;
}

// One more failed attempt: at the fifth GU2, SM released, T3302; below it
// T3311. vp_Ready: the RR state rule below the fifth.
void FailedAttempt(u8 vp_Class, u8 vp_Cause, u8 vp_SmCause, bool vp_Ready) {
  // The counter is raised before the test, so with a limit of five the values 1 to 4 lead to T3311
  // and the fifth failure to T3302.
  ++v_gmm_GprsRAUpdateAttemptCounter;
  if (v_gmm_GprsRAUpdateAttemptCounter >= GMM_RETRY_LIMIT) {
    gmm35_01SendRrGprsStateReq(GMM_IDLE);
    v_gmm_GprsRAUpdateAttemptCounter = 0;
    gmm45_02ResetLocData(GMM_GU2, 1, 0);
    gmm31_02SendCapiRegStateInd(GMM_REG_DETACHED, vp_Class, vp_Cause);
    gmm37_01SendMmSmRelInd(vp_SmCause);
    gmm46_UnassignTlli();
    gmm41_01StartTimer(T3302);
    return;
  }
  if (vp_Ready) gmm35_01SendRrGprsStateReq(v_gmm_ForceToStandby != 0 ? GMM_FORCED_STANDBY : v_gmm_GmmState);
  if (!SameAsLoci()) gmm45_02ResetLocData(GMM_GU2, 1, 0);
  gmm31_02SendCapiRegStateInd(GMM_REG_RETRYING, vp_Class, vp_Cause);
  gmm41_01StartTimer(T3311);
}

u8 g_T3302Mark;

// The end of an accepted update (after the accept, or SM's sequence answer).
const t_OperationDescriptor* UpdateEnds(bool vp_FromSeqRsp) {
  if (!Postponed()) gmm31_02SendCapiRegStateInd(GMM_REG_ATTACHED, 0, 0);
  v_gmm_GprsUpdateStatus = GMM_GU1;
  if (v_mma_ChkStkRefreshStart == 0) gmm36_04SendMobiSapBinaryUpdateReq(GMM_SIM_LOCI);
  const bool vl_Postponed = Postponed();
  // The postponed detach runs first, so that LLC is resumed for its request.
  if (vl_Postponed) gmm47_06RunPostponedDetach();
  gmm34_07SendLlmResumeReq();
  if (vl_Postponed) {
    v_gmm_GprsDetachAttemptCounter = 0;
    gmm34_05SendLlmUnitDataDetachReq(v_gmm_DetachType);
    if (vp_FromSeqRsp) {
      gmm35_05SendAttachEndReq();
      if (v_gmm_DetachType != 2) v_gmm_Initiator = 1;
    }
    v_gmm_SentGmmOpe = GMM_OPE_DETACH;
    return v_gmm_DetachType == 2 ? s_gmm_RegImsiDetachInitiated : s_gmm_DeregInitiated;
  }
  // The GPRS part was accepted but the CS part refused. Cause 2 is left out: it ends in normal
  // service, with v_gmm_ReqService cleared below so that the CS service is not asked for again.
  const bool vl_Refused = v_gmm_CauseSelect == GMM_CLASS_NETWORK && v_gmm_Cause != 0 && v_gmm_Cause != 2;
  if (vl_Refused) {
    ++v_gmm_GprsRAUpdateAttemptCounter;
    if (v_gmm_GprsRAUpdateAttemptCounter >= GMM_RETRY_LIMIT) {
      v_gmm_GprsRAUpdateAttemptCounter = 0;
      // The product is formed before the halving, so an odd timeout keeps its half: 1 gives 38881,
      // 2 gives 77761. The added 1 keeps the value nonzero even for a timeout of 0, and
      // gmm46_RetryType tests for nonzero.
      if (g_T3302Mark != 0 && !vp_FromSeqRsp) v_gmm_T3302RemainingTime = u32{v_gmm_T3302Timeout} * 77760 / 2 + 1;
      gmm41_01StartTimer(T3302);
    } else {
      gmm41_01StartTimer(T3311);
    }
    if (v_gmm_GmmState == GMM_READY) gmm41_01StartTimer(T3314);
    gmm35_05SendAttachEndReq();
    return s_gmm_RegAttemptingToUpdateMm;
  }
  gmm41_01StartTimer(v_gmm_GmmState == GMM_READY ? T3314 : T3312);
  if (v_gmm_CauseSelect == GMM_CLASS_NETWORK && v_gmm_Cause == 2) v_gmm_ReqService = 0;
  gmm35_05SendAttachEndReq();
  return s_gmm_RegNormalService;
}

// True from an accept with an N-PDU list until SM answers. AfterAccept then stays in this state,
// and gmm20_09 ends the update in its place.
bool g_ListPending;

const t_OperationDescriptor* AfterAccept() { return g_ListPending ? s_gmm_RoutingAreaUpdatingInitiated : UpdateEnds(false); }

// A combined update refused for the CS part, after its pause.
const t_OperationDescriptor* AfterRefusedPause() {
  if (g_T3302Mark != 0 && LauAllowed()) gmm32_02SendMmGmLauRej(GMM_CLASS_NETWORK, v_gmm_Cause);
  return AfterAccept();
}

const t_OperationDescriptor* UpdateAccept(const t_gmm_Decoded& m) {
  const bool vl_Combined = Combined();
  const bool vl_Periodic = v_gmm_Periodic != 0;
  // An accept is ignored, with T3330 still running, if it names another area than the one asked
  // for or its result does not fit the request: result 0 without a cause for a combined update, or
  // result 1 for one that was not combined. A periodic update passes with either result.
  if (!gmm44_10RaiEquality(&m.s_Rai, &s_gmm_Rai) ||
      (m.v_UpdateResult == 0 && m.v_Flag_Cause == 0 && vl_Combined && !vl_Periodic) ||
      (m.v_UpdateResult == 1 && !vl_Combined && !vl_Periodic)) {
    return nullptr;
  }
  if (smr2_18IsSetPdpActReqRau()) smr2_15RestartT3380(v_gmm_PDPActReqStoredTi);
  gmm41_03StopTimer(T3330);
  v_gmm_T3330ExpiredCounter = 0;
  const bool vl_List = m.v_Flag_NpduNumberList != 0 && m.a_NpduNumberList[0] != 0;
  if (gmm46_TakePtmsi(m)) {
    // With a list the complete message waits: it must carry the numbers SM returns, and gmm20_09
    // sends it.
    if (!vl_List) gmm34_09SendLlmUnitDataUpdateCmpl(a_gmm_NpduNumberList);
  } else if (!vl_List) {
    if (m.v_Flag_Tmsi != 0) {
      gmm34_09SendLlmUnitDataUpdateCmpl(a_gmm_NpduNumberList);
    } else if (m.v_Flag_T3314Value != 0 && m.v_T3314Value != v_gmm_T3314Timeout && m.v_ForceToStandby == 0) {
      gmm34_03SendLlmTriggerReq(2);
    }
  }
  v_gmm_ForceToStandby = m.v_ForceToStandby;
  v_gmm_T3312Timeout = m.v_T3312Value;
  // Stored only after the comparison above, which needs the old value.
  if (m.v_Flag_T3314Value != 0) v_gmm_T3314Timeout = m.v_T3314Value;
  // The top three bits are the unit and the low five the value. 0xE0 has unit 7 and stays ready
  // even if standby is forced; 0x20 has value 0 and goes to standby; 0x21 does so only if
  // v_gmm_ForceToStandby is set.
  const bool vl_Standby = (v_gmm_T3314Timeout >> 5) != 7 && (v_gmm_ForceToStandby != 0 || (v_gmm_T3314Timeout & 0x1F) == 0);
  gmm35_01SendRrGprsStateReq(vl_Standby ? GMM_FORCED_STANDBY : GMM_READY);
  g_T3302Mark = 0;
  g_ListPending = vl_List;
  if (vl_List) {
    v_gmm_SmSeqProcessing = 1;
    gmm37_05SendMmSmSeqInd(m.a_NpduNumberList);
  }
  if (m.v_Flag_Cause == 0 && vl_Combined) {
    v_gmm_ReqService = v_gmm_AttachType = 2;
    std::memcpy(s_gmm_Tmsi, m.a_Tmsi, sizeof s_gmm_Tmsi);
    v_gmm_TmsiLen = m.v_TmsiLen;
    v_gmm_CauseSelect = v_gmm_Cause = 0;
    v_gmm_T3302RemainingTime = 0;
    if (ModeI() && LauAllowed()) gmm32_03SendMmGmLauInd(s_gmm_Rai.a_Lai, s_gmm_Tmsi, v_gmm_TmsiLen);
    return AfterAccept();
  }
  std::memcpy(s_gmm_Tmsi, s_gmm_TmsiUnsignificant, sizeof s_gmm_Tmsi);
  v_gmm_TmsiLen = 0;
  if (!vl_Combined) {
    v_gmm_CauseSelect = v_gmm_Cause = 0;
    return AfterAccept();
  }
  // Asked for 2 but attached with 0: by this difference gmm15_03 later recognises that only the MM
  // part is still to be done.
  v_gmm_ReqService = 2;
  v_gmm_AttachType = 0;
  v_gmm_CauseSelect = GMM_CLASS_NETWORK;
  v_gmm_Cause = m.v_Cause;
  if (ModeI()) g_T3302Mark = 1;
  return gmm41_10Pause(GMM_PAUSE_UPDATE, AfterRefusedPause);
}

u8 SmCauseOfReject(u8 vp_Cause) {
  switch (vp_Cause) {
    case 11:
    case 14: return SM_ROAMING;
    case 12:
    case 13: return SM_LA_NOT_ALLOWED;
    default: return SM_SIM_INVALID;
  }
}

const t_OperationDescriptor* AfterRejectPause() {
  const u8 vl_Cause = v_gmm_Cause;
  if (LauAllowed()) gmm32_02SendMmGmLauRej(GMM_CLASS_NETWORK, vl_Cause);
  v_gmm_LaiForbidden = 1;
  gmm31_02SendCapiRegStateInd(GMM_REG_DETACHED, GMM_CAPI_NETWORK, vl_Cause);
  // These two causes leave out the GU3 reset; 9 resets location data through gmm45_03, 10 does
  // not. A postponed detach is carried out here, otherwise detach type 3 is set before gmm47_03 is
  // asked.
  if (vl_Cause == 9 || vl_Cause == 10) {
    if (vl_Cause == 9) gmm45_03ResetLocDataWithoutRai();
    gmm37_01SendMmSmRelInd(vl_Cause == 9 && !Postponed() ? SM_IDENTITY : SM_DETACHED);
    if (Postponed()) {
      v_gmm_GprsDetachAttemptCounter = 0;
      gmm47_06RunPostponedDetach();
    } else {
      v_gmm_DetachType = 3;
    }
    gmm35_05SendAttachEndReq();
    return gmm47_03AnalyseDereg();
  }
  v_gmm_CellIdentity = 0xFFFF;
  gmm45_02ResetLocData(GMM_GU3, 1, 1);
  gmm37_01SendMmSmRelInd(SmCauseOfReject(vl_Cause));
  gmm35_05SendAttachEndReq();
  return gmm47_03AnalyseDereg();
}

const t_OperationDescriptor* UpdateReject(const t_gmm_Decoded& m) {
  v_gmm_ForceToStandby = m.v_ForceToStandby;
  gmm41_03StopTimer(T3330);
  v_gmm_T3330ExpiredCounter = 0;
  v_gmm_CauseSelect = GMM_CLASS_NETWORK;
  v_gmm_Cause = m.v_Cause;
  // These causes end the registration. Others, such as 4, 5 or 17, only count as a failed attempt,
  // unless a postponed detach ends the update first.
  if (m.v_Cause == 3 || (m.v_Cause >= 6 && m.v_Cause <= 14)) {
    v_gmm_Initiator = 2;
    gmm35_01SendRrGprsStateReq(GMM_IDLE);
    return gmm41_10Pause(GMM_PAUSE_REJECT, AfterRejectPause);
  }
  LauRejCombinedModeI(GMM_CLASS_NETWORK, m.v_Cause);
  if (Postponed()) return gmm47_08PostponedDetachEndsUpdate();
  FailedAttempt(GMM_CAPI_NETWORK, m.v_Cause, SM_SIM_INVALID, true);
  return Failed(s_gmm_RegAttemptingToUpdate);
}

}  // namespace

// ---------------------------------------------------------------- starting

void gmm46_03ReattemptRAU(u8 vp_UpdateType) { gmm34_02SendLlmUnitDataUpdateReq(vp_UpdateType); }

void gmm46_06ReattemptRAUReset(u8 vp_UpdateType) {
  v_gmm_GprsRAUpdateAttemptCounter = 0;
  gmm46_03ReattemptRAU(vp_UpdateType);
}

// Leaves v_gmm_GprsRAUpdateAttemptCounter as it is; the count goes up when an attempt fails, not
// when one is sent.
void gmm46_10ReattemptRAUIncrement(u8 vp_UpdateType) { gmm46_03ReattemptRAU(vp_UpdateType); }

void gmm46_04UpdateMmGmCellInd(const t_mmgm_CellInd* pp_mmgm_CellInd, u8 vp_triggProc) {
  v_gmm_GprsRAUpdateAttemptCounter = 0;
  s_gmm_Rai = pp_mmgm_CellInd->s_Rai;
  gmm34_02SendLlmUnitDataUpdateReq(v_gmm_ReqService == 0 ? u8{0} : vp_triggProc == 1 ? u8{2} : u8{1});
}

u8 gmm46_RetryType(u8 vp_Exception) {
  const bool vl_Step1 = v_gmm_Nmo == GMM_NMO_I && v_gmm_ReqService != 0;
  if (v_gmm_T3302RemainingTime != 0 &&
      (vp_Exception == GMM_T3302_ALWAYS || (vp_Exception == GMM_T3302_STEP1 && vl_Step1))) {
    return 0;
  }
  if (vl_Step1) {
    if (v_gmm_StoredNmo != GMM_NMO_I || v_gmm_ATChange != 0 || v_gmm_RAUWithIMSIAttach != 0) return 2;
    return v_gmm_Periodic != 0 ? 3 : 1;
  }
  return v_gmm_Periodic != 0 ? 3 : 0;
}

// ---------------------------------------------------------------- RoutingAreaUpdatingInitiated

GMM_HANDLER(gmm20_15LlmUnitDataInd) {
  t_gmm_Decoded m;
  const t_OperationDescriptor* pl_Next = nullptr;
  // False means there is nothing left for this state to read, for instance after a common
  // procedure such as authentication, whose next state is then in pl_Next.
  if (!gmm49_13Receive(pp_Object, GD_FRAME_20, true, &m, &pl_Next)) return pl_Next;
  switch (m.v_MsgTyp) {
    case GMM_MT_UPDATE_ACC: return UpdateAccept(m);
    case GMM_MT_UPDATE_REJ: return UpdateReject(m);
    case GMM_MT_DETACH_REQ: return gmm47_10NetworkDetach(m);
    default: return nullptr;
  }
}

GMM_HANDLER(gmm20_09MmSmSeqRsp) {
  gmm_Take(pp_Object);
  // T3330 was stopped by the accept. If it runs again, a new request has gone out and these
  // numbers belong to the former update.
  if (v_gmm_T3330Running != 0 || gmm_BodyLength(p_gmm_InFsmMsgPtr) < sizeof(t_mmsm_SeqInd)) return nullptr;
  v_gmm_SmSeqProcessing = 0;
  g_ListPending = false;
  std::memcpy(a_gmm_NpduNumberList, gmm_Body(p_gmm_InFsmMsgPtr), GMM_NPDU_LIST);
  // The first byte counts the bytes after it, so it may be at most one less than the array; a
  // larger value from SM would lead readers past the end.
  if (a_gmm_NpduNumberList[0] > GMM_NPDU_LIST - 1) a_gmm_NpduNumberList[0] = GMM_NPDU_LIST - 1;
  gmm34_09SendLlmUnitDataUpdateCmpl(a_gmm_NpduNumberList);
  return UpdateEnds(true);
}

GMM_HANDLER(gmm20_14LlmSuspendCnf) {
  gmm_Take(pp_Object);
  if (gmm_BodyLength(p_gmm_InFsmMsgPtr) < sizeof(t_llm_SuspendReq)) return nullptr;
  if (gmm_BodyAs<const t_llm_SuspendReq>(p_gmm_InFsmMsgPtr)->v_Reference >= v_gmm_SuspendReference) {
    gmm46_ActRspCurrent();
  }
  return nullptr;
}

GMM_HANDLER(gmm20_18T3330Expired) {
  gmm_Take(pp_Object);
  v_gmm_T3330Running = 0;
  v_gmm_CauseSelect = GMM_CLASS_INTERNAL;
  v_gmm_Cause = 2;
  ++v_gmm_T3330ExpiredCounter;
  // With a limit of five, the first four expiries repeat the request at once and the fifth counts
  // as one failed attempt. The two counters are separate.
  if (v_gmm_T3330ExpiredCounter < GMM_RETRY_LIMIT) {
    gmm31_02SendCapiRegStateInd(GMM_REG_RETRYING, GMM_CAPI_GMM, CAUSE_NO_ANSWER);
    gmm34_02SendLlmUnitDataUpdateReq(gmm46_RetryType(GMM_T3302_ALWAYS));
    gmm33_03SendMmCmRegStateInd(0);
    return nullptr;
  }
  v_gmm_T3330ExpiredCounter = 0;
  if (Postponed()) return gmm47_08PostponedDetachEndsUpdate();
  LauRejCombinedModeI(GMM_CLASS_INTERNAL, 2);
  FailedAttempt(GMM_CAPI_GMM, CAUSE_NO_ANSWER, SM_SIM_INVALID, false);
  return Failed(s_gmm_RegAttemptingToUpdate);
}

GMM_HANDLER(gmm20_13LlmStatusInd) {
  gmm_Take(pp_Object);
  u8 vl_Status = 0;
  if (!gmm46_LowerLayerFailure(T3330, &v_gmm_T3330ExpiredCounter, &vl_Status)) return nullptr;
  if (Postponed()) return gmm47_08PostponedDetachEndsUpdate();
  // Status 1 is no failed attempt: the counter stays and the update is left for RegUpdateNeeded to
  // start.
  if (vl_Status == 1) {
    gmm31_02SendCapiRegStateInd(GMM_REG_RETRYING, GMM_CAPI_GMM, CAUSE_LOWER_LAYER);
    return Failed(s_gmm_RegUpdateNeeded);
  }
  LauRejCombinedModeI(GMM_CLASS_INTERNAL, 3);
  FailedAttempt(GMM_CAPI_GMM, CAUSE_LOWER_LAYER, SM_NO_CELL, false);
  return Failed(s_gmm_RegAttemptingToUpdate);
}

GMM_HANDLER(gmm20_03MmGmCellInd) {
  gmm_Take(pp_Object);
  const t_mmgm_CellInd* c = gmm46_CellIndOfInput();
  if (c == nullptr) return nullptr;
  switch (gmm46_EvaluateCell(*c, true)) {
    case GMM_CELL_FORBIDDEN:
      v_gmm_NewCampedCell = 0;
      gmm41_03StopTimer(T3330);
      v_gmm_T3330ExpiredCounter = 0;
      gmm46_ForbiddenCellReset();
      if (Postponed()) {
        gmm47_06RunPostponedDetach();
        gmm31_02SendCapiRegStateInd(GMM_REG_DETACHED, GMM_CAPI_GMM, CAUSE_DETACHED);
        gmm34_17SendLlmFlushBufferReq();
        return gmm47_03AnalyseDereg();
      }
      gmm31_02SendCapiRegStateInd(GMM_REG_NO_SERVICE, GMM_CAPI_GMM, CAUSE_FORBIDDEN);
      LauRejCombinedModeI(v_gmm_CauseSelect, v_gmm_Cause);
      gmm46_ActRspIndication(*c);
      gmm35_05SendAttachEndReq();
      gmm37_01SendMmSmRelInd(SM_SIM_INVALID);
      gmm46_UnassignTlli();
      gmm35_01SendRrGprsStateReq(GMM_IDLE);
      gmm34_17SendLlmFlushBufferReq();
      return s_gmm_RegLimitedService;
    case GMM_CELL_IGNORED: return nullptr;
    case GMM_CELL_FAILED: {
      gmm41_03StopTimer(T3330);
      v_gmm_T3330ExpiredCounter = 0;
      gmm46_ActRspIndication(*c);
      const t_OperationDescriptor* pl_Next = gmm44_06RetrieveStoredCellIdentity();
      // If the stored cell leads to another attach or update, that procedure still needs the
      // bracket and closes it itself.
      if (pl_Next != s_gmm_RegAttachInitiated && pl_Next != s_gmm_RoutingAreaUpdatingInitiated) {
        gmm35_05SendAttachEndReq();
      }
      return pl_Next;
    }
    default: break;
  }
  const bool vl_NewRa = !gmm44_10RaiEquality(&c->s_Rai, &s_gmm_Rai);
  if (vl_NewRa) {
    v_gmm_RAChange = 1;
    if (v_gmm_Periodic != 0 && v_gmm_T3330Running == 0) gmm34_17SendLlmFlushBufferReq();
  }
  const bool vl_Trigger = ModeI() && v_gmm_ReqService != 0 &&
                          (v_gmm_StoredNmo != GMM_NMO_I || v_gmm_ATChange != 0 || v_gmm_RAUWithIMSIAttach != 0);
  // The running request no longer fits, either in its area or in its type. gmm46_04 clears the
  // attempt counter, as this is a new update and not a retry.
  if (vl_NewRa || vl_Trigger) {
    gmm34_17SendLlmFlushBufferReq();
    gmm41_03StopTimer(T3330);
    v_gmm_T3330ExpiredCounter = 0;
    if (Postponed()) return gmm47_08PostponedDetachEndsUpdate();
    gmm46_04UpdateMmGmCellInd(c, vl_Trigger ? 1 : 0);
    gmm45_02ResetLocData(GMM_GU2, 1, 0);
    gmm46_ActRspCurrent();
    return nullptr;
  }
  gmm34_03SendLlmTriggerReq(0);
  if (v_gmm_RegState == GMM_REG_ATTACHED && !Postponed()) gmm31_02SendCapiRegStateInd(GMM_REG_ATTACHED, 0, 0);
  gmm46_ActRspCurrent();
  return nullptr;
}

GMM_HANDLER(gmm20_04MmGmNoCellInd) {
  gmm_Take(pp_Object);
  gmm41_03StopTimer(T3330);
  v_gmm_T3330ExpiredCounter = 0;
  gmm46_CellLost();
  if (Postponed()) {
    gmm41_03StopTimer(T3311);
    gmm41_03StopTimer(T3302);
    gmm47_06RunPostponedDetach();
    gmm37_01SendMmSmRelInd(SM_DETACHED);
    gmm31_02SendCapiRegStateInd(GMM_REG_DETACHED, GMM_CAPI_GMM, CAUSE_DETACHED);
    gmm34_17SendLlmFlushBufferReq();
    return gmm47_03AnalyseDereg();
  }
  gmm31_02SendCapiRegStateInd(GMM_REG_NO_SERVICE, GMM_CAPI_GMM, CAUSE_LOWER_LAYER);
  gmm41_01StartTimer(v_gmm_GprsRAUpdateAttemptCounter < GMM_RETRY_LIMIT ? T3311 : T3302);
  gmm35_05SendAttachEndReq();
  return s_gmm_RegNoCellAvailable;
}

GMM_HANDLER(gmm20_06MmGmSuspendReq) {
  gmm_Take(pp_Object);
  // On resumption gmm19_03 does not return to the state stored as 19; if there is a cell it starts
  // a new update.
  v_gmm_StoredFsmState = 19;
  if (Postponed()) return gmm47_08PostponedDetachEndsUpdate();
  gmm34_06SendLlmSuspendReq();
  gmm35_05SendAttachEndReq();
  return s_gmm_RegSuspended;
}
