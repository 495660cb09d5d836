// GPRS detach: MM's detach request where nothing is registered, the two
// analyses that choose the state after a detach, and the implicit detach.
#include <cstring>

#include "gmm1rows.h"

namespace {

// The low byte of each code is zero so the offending value can be ORed in: detach type 9 gives
// 0xD32F0109.
enum : u32 { GD_DETACH_TYPE = 0xD32F0100, GD_ANALYSIS = 0xD32F0300, GD_BEFORE_TX = 0xD32F0400 };
enum : u8 { SM_SIM_INVALID = 1, SM_REATTACH = 3, SM_DETACHED = 7, SM_POWER_OFF = 8 };
enum : u8 { CAUSE_DETACHED = 50, CAUSE_SIM_INVALID = 35 };

// Tests the class that supplied the cause as well as the cause itself, unlike SimGone, which looks
// at detach type 5 and cause 1.
bool SimInvalid() { return v_gmm_CauseSelect == GMM_CLASS_INTERNAL && v_gmm_Cause == 1; }

void DetachedInd(u8 vp_Cause) { gmm31_02SendCapiRegStateInd(GMM_REG_DETACHED, GMM_CAPI_GMM, vp_Cause); }

// A network detach or reject with a cause that bars the identity or the area.
bool Barring(u8 vp_Cause) { return (vp_Cause >= 3 && vp_Cause <= 8 && vp_Cause != 4 && vp_Cause != 5) || (vp_Cause >= 11 && vp_Cause <= 14); }

// Requested service 0, 1 or 2 becomes attach type 1, 2 or 3. A larger value sends nothing and ends
// in s_gmm_Null, yet the attempt counters and the TLLI have been reset by then.
const t_OperationDescriptor* Reattach() {
  v_gmm_GprsAttachAttemptCounter = v_gmm_GprsRAUpdateAttemptCounter = 0;
  gmm46_UnassignTlli();
  if (v_gmm_ReqService > 2) return s_gmm_Null;
  gmm34_01SendLlmUnitDataAttachReq(static_cast<u8>(v_gmm_ReqService + 1));
  return s_gmm_RegAttachInitiated;
}

// Entered from gmm47_03AnalyseDereg when v_gmm_Initiator is 2. An invalid SIM is tested first and
// wins over the detach type; the cause switch at the end is reached with types other than 1 and 3.
const t_OperationDescriptor* ByNetwork() {
  if (SimInvalid()) {
    gmm46_UnassignTlli();
    gmm32_04SendMmGmDetachInd(1, GMM_CLASS_INTERNAL, 1);
    return s_gmm_DeregNoImsi;
  }
  if (v_gmm_DetachType == 1) {
    // Causes 3, 6, 7, 8 and 11 to 14 wipe the stored location; 4, 5, 9 and 10 leave it alone, and
    // so does 0.
    if (Barring(v_gmm_Cause)) {
      v_gmm_LaiForbidden = 1;
      v_gmm_CellIdentity = 0xFFFF;
      gmm45_02ResetLocData(GMM_GU3, 1, 1);
    }
    gmm31_02SendCapiRegStateInd(GMM_REG_DETACHED, GMM_CAPI_NETWORK, v_gmm_Cause);
    gmm46_UnassignTlli();
    gmm35_01SendRrGprsStateReq(GMM_IDLE);
    gmm32_04SendMmGmDetachInd(1, GMM_CLASS_NETWORK, v_gmm_Cause);
    return s_gmm_Null;
  }
  // v_gmm_ReqService must hold the wanted service by now, because it selects the attach type;
  // ReattachByNetwork adjusts it before starting the analysis.
  if (v_gmm_DetachType == 3) return Reattach();
  gmm46_UnassignTlli();
  switch (v_gmm_Cause) {
    case 3:
    case 6:
    case 7:
    case 8: return s_gmm_DeregNoImsi;
    case 11: return s_gmm_DeregNoCellAvailable;
    // The PLMN has to be stored while s_gmm_Rai still holds the area, because the fallthrough path
    // resets it.
    case 14: gmm44_17StorePlmnForbidden(s_gmm_Rai.a_Lai); [[fallthrough]];
    case 12:
    case 13:
      v_gmm_LaiForbidden = 1;
      v_gmm_CellIdentity = 0xFFFF;
      gmm44_14ResetRai(&s_gmm_Rai);
      return s_gmm_DeregLimitedService;
    default: din3_0GeneralDefense(DIN_GD_BLOCKING, GD_ANALYSIS | v_gmm_Cause); return s_gmm_Null;
  }
}

}  // namespace

// Works on v_gmm_DetachType and v_gmm_Cause, so TakeDetach copies both from the request before
// calling it. Type 5 with cause 1 bars the area and resets the location data; cause 4 also resets
// it, but with a different second argument, and has the SIM marked as not yet read.
void gmm47_02ResetGU3IfNecessary() {
  if (v_gmm_DetachType == 5 && v_gmm_Cause == 1) {
    v_gmm_LaiForbidden = 1;
    gmm45_02ResetLocData(GMM_GU3, 1, 1);
  } else if (v_gmm_DetachType == 5 && v_gmm_Cause == 4) {
    gmm45_02ResetLocData(GMM_GU3, 0, 1);
    v_gmm_SimAlreadyRead = 0;
  } else if (v_gmm_DetachType == GMM_DETACH_POWER_OFF) {
    v_gmm_SimAlreadyRead = 0;
  }
}

// Types 1, 3, 4 and 5 release SM, report the detach and let gmm47_03AnalyseDereg pick the state.
// Types 2 and 6 clear the requested service and are confirmed to MM at once, and nullptr names no
// new state.
const t_OperationDescriptor* gmm47_01DealMmGmDetachReq(const t_mmgm_DetachReq* pp_DetachReq) {
  switch (pp_DetachReq->v_MsDetachType) {
    case 1:
    case 3:
      gmm37_01SendMmSmRelInd(SM_DETACHED);
      DetachedInd(CAUSE_DETACHED);
      return gmm47_03AnalyseDereg();
    case 2:
    case 6:
      v_gmm_ReqService = v_gmm_AttachType = 0;
      v_gmm_GprsAttachAttemptCounter = v_gmm_GprsRAUpdateAttemptCounter = 0;
      gmm32_01AnswerMmGmDetachCnf(pp_DetachReq->v_MsDetachType);
      return nullptr;
    case 4:
      gmm37_01SendMmSmRelInd(SM_POWER_OFF);
      DetachedInd(CAUSE_DETACHED);
      return gmm47_03AnalyseDereg();
    case 5:
      // Cause 1 turns the SM release into 1 and the reported cause into 35; with another cause
      // they are 7 and 50.
      gmm37_01SendMmSmRelInd(pp_DetachReq->v_Cause == 1 ? SM_SIM_INVALID : SM_DETACHED);
      DetachedInd(pp_DetachReq->v_Cause == 1 ? CAUSE_SIM_INVALID : CAUSE_DETACHED);
      return gmm47_03AnalyseDereg();
    default:
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_DETACH_TYPE | pp_DetachReq->v_MsDetachType);
      return nullptr;
  }
}

// Last step shared by the detach paths. v_gmm_Initiator must be set beforehand: 1 by TakeDetach
// for a request from MM, 2 for the network, 3 by gmm47_05ImplicitDetach. An unknown initiator is
// reported and ends in s_gmm_Null. In case 1 this is also where MM gets its confirmation, so
// callers that come through here must not confirm as well.
const t_OperationDescriptor* gmm47_03AnalyseDereg() {
  gmm33_03SendMmCmRegStateInd(0);
  v_gmm_Periodic = 0;
  switch (v_gmm_Initiator) {
    case 1: {
      gmm46_UnassignTlli();
      gmm35_01SendRrGprsStateReq(GMM_IDLE);
      gmm32_01AnswerMmGmDetachCnf(v_gmm_DetachType);
      // Cleared after the confirmation, which carries the type. Code that needs the type, such as
      // EndBracketUnlessPowerOff, has to run before this analysis.
      v_gmm_DetachType = 0;
      return SimInvalid() ? s_gmm_DeregNoImsi : s_gmm_Null;
    }
    case 2: return ByNetwork();
    case 3: return Reattach();
    default: din3_0GeneralDefense(DIN_GD_BLOCKING, GD_ANALYSIS | v_gmm_Initiator); return s_gmm_Null;
  }
}

// Ends an attach for which nothing has gone out to the network, so no detach request is sent. It
// neither confirms MM nor clears v_gmm_DetachType; gmm11_05MmGmDetachReq confirms after it
// returns.
const t_OperationDescriptor* gmm47_04AnalyseDeregBeforeFirstTx(u8 vp_ProcPending) {
  v_gmm_Periodic = 0;
  v_gmm_Tlli = 0;
  gmm34_17SendLlmFlushBufferReq();
  gmm33_03SendMmCmRegStateInd(0);
  gmm34_04SendLlmAssignReq();
  gmm35_03SendRrNewGprsParamReq(0, 0, 0, &s_gmm_PtmsiUnsignificant);
  // The attach end goes to RR only if the matching begin was sent, and ahead of the change to
  // GMM_IDLE.
  const bool vl_Bracket = v_gmm_RrAttachBeginSent != 0;
  switch (vp_ProcPending) {
    case 1:
      gmm37_01SendMmSmRelInd(SM_SIM_INVALID);
      DetachedInd(CAUSE_SIM_INVALID);
      if (vl_Bracket) gmm35_05SendAttachEndReq();
      gmm35_01SendRrGprsStateReq(GMM_IDLE);
      return s_gmm_DeregNoImsi;
    case 2:
    case 3:
      gmm37_01SendMmSmRelInd(SM_POWER_OFF);
      DetachedInd(CAUSE_DETACHED);
      if (vl_Bracket) gmm35_05SendAttachEndReq();
      gmm35_01SendRrGprsStateReq(GMM_IDLE);
      return s_gmm_Null;
    default: din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_BEFORE_TX | vp_ProcPending); return s_gmm_Null;
  }
}

// Counterpart of gmm47_07PostponeDetach: puts the four saved values back so that
// gmm47_03AnalyseDereg sees the postponed detach as if it had just arrived. Whatever detach was
// held in those variables is overwritten.
void gmm47_06RunPostponedDetach() {
  v_gmm_DelayedGmmOpe = GMM_OPE_NONE;
  v_gmm_DetachType = v_gmm_DelayedDetachType;
  v_gmm_CauseSelect = v_gmm_DelayedCauseSelect;
  v_gmm_Cause = v_gmm_DelayedCause;
  v_gmm_Initiator = v_gmm_DelayedInitiator;
}

// There is one slot: postponing a second detach replaces the first. The current type, cause class,
// cause and initiator must already be those of the detach to be saved.
void gmm47_07PostponeDetach() {
  v_gmm_DelayedGmmOpe = GMM_OPE_DETACH;
  v_gmm_DelayedDetachType = v_gmm_DetachType;
  v_gmm_DelayedCauseSelect = v_gmm_CauseSelect;
  v_gmm_DelayedCause = v_gmm_Cause;
  v_gmm_DelayedInitiator = v_gmm_Initiator;
}

// The saved detach is restored first because the analysis at the end depends on its initiator and
// type. A type 1 request from MM postponed by gmm20_05MmGmDetachReq comes back with initiator 1,
// so MM is confirmed here with type 1.
const t_OperationDescriptor* gmm47_08PostponedDetachEndsUpdate() {
  gmm47_06RunPostponedDetach();
  gmm41_03StopTimer(T3330);
  v_gmm_T3330ExpiredCounter = 0;
  gmm35_05SendAttachEndReq();
  gmm37_01SendMmSmRelInd(SM_DETACHED);
  DetachedInd(CAUSE_DETACHED);
  gmm34_17SendLlmFlushBufferReq();
  return gmm47_03AnalyseDereg();
}

void gmm46_RePost() {
  // Clearing the flag after the repost makes the request go out once, however many of the stop
  // sequences call this.
  if (v_gmm_LauRepost != 1) return;
  gmm38_03GmGmMmRePostLauPendingReq();
  v_gmm_LauRepost = 0;
}

const t_OperationDescriptor* gmm47_05ImplicitDetach() {
  // A detach waiting for the end of the update takes precedence; otherwise initiator 3 below would
  // lead to a new attach despite the request.
  if (gmm_InState(s_gmm_RoutingAreaUpdatingInitiated) && v_gmm_DelayedGmmOpe == GMM_OPE_DETACH) {
    return gmm47_08PostponedDetachEndsUpdate();
  }
  v_gmm_Initiator = 3;
  v_gmm_CauseSelect = v_gmm_Cause = 0;
  // Set for the two procedures that are still open towards RR, attach and routing area update;
  // these need an attach end before the analysis may start a new attach.
  bool vl_Bracket = false;
  if (gmm_InState(s_gmm_RegAttachInitiated)) {
    gmm41_03StopTimer(T3310);
    vl_Bracket = true;
  } else if (gmm_InState(s_gmm_RoutingAreaUpdatingInitiated)) {
    gmm41_03StopTimer(T3330);
    vl_Bracket = true;
  } else if (gmm_InState(s_gmm_RegNormalService)) {
    gmm41_03StopTimer(T3314);
    gmm41_03StopTimer(T3312);
  } else if (gmm_InState(s_gmm_RegImsiDetachInitiated)) {
    gmm41_03StopTimer(T3321);
  } else {
    // Any state not named above is treated as one waiting to retry, hence the retry timers and the
    // pending location update repost.
    gmm41_03StopTimer(T3302);
    gmm41_03StopTimer(T3311);
    gmm46_RePost();
  }
  gmm45_03ResetLocDataWithoutRai();
  if (vl_Bracket) gmm35_05SendAttachEndReq();
  gmm37_01SendMmSmRelInd(SM_REATTACH);
  // Initiator 3 leads to Reattach: with requested service 1, an attach of type 2 is sent and the
  // state becomes s_gmm_RegAttachInitiated.
  return gmm47_03AnalyseDereg();
}

// Finishes both a power off and an accepted detach, since each leaves its MM confirmation to the
// extinction timer. With initiator 1 the analysis sends that confirmation. The state it returns is
// dropped, because PowerOff and the accept branch have already chosen s_gmm_Null.
void gmm47_09PowerOffCompleted() {
  v_gmm_TExtinctionRunning = 0;
  gmm47_03AnalyseDereg();
  gmm34_17SendLlmFlushBufferReq();
  for (t_OperationType t : {T3302, T3310, T3311, T3312, T3314, T3321, T3330}) gmm41_03StopTimer(t);
}

GMM_HANDLER(gmm01_16TExtinctionExpired) {
  gmm_Take(pp_Object);
  gmm47_09PowerOffCompleted();
  return nullptr;
}

// ---------------------------------------------------------------- network detach

namespace {

bool InState(const t_OperationDescriptor* pp_State) { return gmm_InState(pp_State); }

// The timers of the state the network detaches in.
void StopStateTimers() {
  // Looks at the state still in force, so it must run before the handler returns a new one. Later
  // InState tests in the same handler therefore still see the old state. States not listed have no
  // timer stopped.
  if (InState(s_gmm_RegNormalService)) {
    gmm41_03StopTimer(T3314);
    gmm41_03StopTimer(T3312);
  } else if (InState(s_gmm_RegAttemptingToUpdateMm)) {
    gmm41_03StopTimer(T3302);
    gmm41_03StopTimer(T3311);
    gmm41_03StopTimer(T3314);
    gmm46_RePost();
  } else if (InState(s_gmm_RegImsiDetachInitiated)) {
    gmm41_03StopTimer(T3321);
  } else if (InState(s_gmm_RoutingAreaUpdatingInitiated)) {
    gmm41_03StopTimer(T3330);
    v_gmm_T3330ExpiredCounter = 0;
  }
}

// A combined service counts only in network mode I, where one update can serve both GPRS and MM.
bool CombinedModeI() { return v_gmm_AttachType != 0 && v_gmm_Nmo == GMM_NMO_I; }

// A detach of type 2 from the network leaves GPRS attached. During a routing area update it is
// dropped without an accept; while our own IMSI detach runs it is accepted and nothing more
// happens.
const t_OperationDescriptor* ImsiDetachByNetwork(const t_gmm_Decoded& m) {
  if (InState(s_gmm_RoutingAreaUpdatingInitiated)) return nullptr;
  if (InState(s_gmm_RegImsiDetachInitiated)) {
    gmm34_11SendLlmUnitDataDetachAccept();
    return nullptr;
  }
  const bool vl_Mm = InState(s_gmm_RegAttemptingToUpdateMm);
  const bool vl_Update = vl_Mm || CombinedModeI();
  if (vl_Update) {
    v_gmm_Initiator = 2;
    gmm34_06SendLlmSuspendReq();
  }
  gmm34_11SendLlmUnitDataDetachAccept();
  // Without a combined service there is nothing to restore for MM, so the accept and the standby
  // order are enough.
  if (!vl_Update) {
    gmm41_08ForceToStandby(m.v_ForceToStandby);
    return nullptr;
  }
  v_gmm_ForceToStandby = m.v_ForceToStandby;
  StopStateTimers();
  gmm32_04SendMmGmDetachInd(2, GMM_CLASS_NETWORK, 0);
  // StopStateTimers leaves T3312 running in s_gmm_RegAttemptingToUpdateMm, so both timers are
  // stopped here whatever the state.
  gmm41_03StopTimer(T3314);
  gmm41_03StopTimer(T3312);
  gmm34_02SendLlmUnitDataUpdateReq(2);
  return s_gmm_RoutingAreaUpdatingInitiated;
}

// Reads the cause from the decoded message because gmm47_10NetworkDetach keeps v_gmm_Cause at 0
// for type 3.
const t_OperationDescriptor* ReattachByNetwork(const t_gmm_Decoded& m) {
  const bool vl_Update = InState(s_gmm_RoutingAreaUpdatingInitiated);
  v_gmm_Initiator = 2;
  StopStateTimers();
  gmm34_11SendLlmUnitDataDetachAccept();
  if (vl_Update) gmm35_05SendAttachEndReq();
  gmm37_01SendMmSmRelInd(SM_REATTACH);
  if (CombinedModeI()) {
    if (m.v_Flag_Cause != 0) gmm32_04SendMmGmDetachInd(3, GMM_CLASS_NETWORK, m.v_Cause);
    // Selects the service that Reattach will ask for. Cause 2 gives service 0 and thus attach type
    // 1, GPRS alone; no cause, 7 or 14 gives service 1 and attach type 2. Other causes leave the
    // service as it was.
    if (m.v_Flag_Cause != 0 && m.v_Cause == 2) {
      v_gmm_ReqService = 0;
    } else if (m.v_Flag_Cause == 0 || m.v_Cause == 7 || m.v_Cause == 14) {
      v_gmm_ReqService = 1;
    }
  }
  // A postponed detach replaces the network's. If it came from MM its initiator is 1, so the
  // analysis confirms MM instead of attaching again.
  if (vl_Update && v_gmm_DelayedGmmOpe == GMM_OPE_DETACH) gmm47_06RunPostponedDetach();
  return gmm47_03AnalyseDereg();
}

// Reached with cause 2 on a type 1 detach: the IMSI side is lost but GPRS stays registered. Normal
// service keeps its state, and the other states return to it after closing what was running.
const t_OperationDescriptor* ImsiUnknownByNetwork(const t_gmm_Decoded& m) {
  gmm34_11SendLlmUnitDataDetachAccept();
  gmm32_04SendMmGmDetachInd(1, GMM_CLASS_NETWORK, 2);
  v_gmm_ReqService = v_gmm_AttachType = 0;
  if (InState(s_gmm_RegNormalService)) {
    gmm41_08ForceToStandby(m.v_ForceToStandby);
    return nullptr;
  }
  if (InState(s_gmm_RoutingAreaUpdatingInitiated)) gmm35_05SendAttachEndReq();
  StopStateTimers();
  // In s_gmm_RegAttemptingToUpdateMm, StopStateTimers has already sent the pending repost.
  // Clearing the flag after it discards one left over in the other states.
  v_gmm_LauRepost = 0;
  // The network's detach completes our own IMSI detach, so the TMSI is invalidated just as on an
  // accept in gmm13_13LlmUnitDataInd.
  if (InState(s_gmm_RegImsiDetachInitiated)) {
    std::memcpy(s_gmm_Tmsi, s_gmm_TmsiUnsignificant, sizeof s_gmm_Tmsi);
    v_gmm_TmsiLen = 0;
  }
  v_gmm_ForceToStandby = m.v_ForceToStandby;
  gmm41_07ReadyOrStandbyAfterAccept();
  return s_gmm_RegNormalService;
}

}  // namespace

// Records the network's request and splits it by type. Types 2 and 3 have their own paths; the
// rest end in s_gmm_Null unless the cause is 2.
const t_OperationDescriptor* gmm47_10NetworkDetach(const t_gmm_Decoded& m) {
  v_gmm_LastDetachRequest = gmm34_94ReceivedCiphered();
  v_gmm_CauseSelect = GMM_CLASS_NETWORK;
  v_gmm_DetachType = m.v_DetachType;
  // The cause is kept for type 1 with the cause flag set. Type 1 with cause 2 therefore gives 2,
  // while type 3 with cause 2 gives 0 and cannot be taken for the IMSI-unknown case below.
  v_gmm_Cause = m.v_DetachType == 1 && m.v_Flag_Cause != 0 ? m.v_Cause : u8{0};
  switch (m.v_DetachType) {
    case 2: return ImsiDetachByNetwork(m);
    case 3: return ReattachByNetwork(m);
    default: break;
  }
  if (v_gmm_Cause == 2) return ImsiUnknownByNetwork(m);
  v_gmm_Initiator = 2;
  gmm31_02SendCapiRegStateInd(GMM_REG_DETACHED, GMM_CLASS_NETWORK, CAUSE_DETACHED);
  StopStateTimers();
  gmm34_11SendLlmUnitDataDetachAccept();
  if (InState(s_gmm_RoutingAreaUpdatingInitiated)) gmm35_05SendAttachEndReq();
  gmm37_01SendMmSmRelInd(SM_DETACHED);
  return s_gmm_Null;
}

// ---------------------------------------------------------------- MS detach

namespace {

enum : u8 { DETACH_POWER_OFF_CODED = 8, CAUSE_NO_CELL = 51, CAUSE_FORBIDDEN = 53, CAUSE_AUTH = 52 };

// Common entry for MM's requests. A body shorter than the structure returns nullptr before any
// detach variable changes. The pointer returned lies inside the input message, so it is good only
// while that message is.
const t_mmgm_DetachReq* TakeDetach(t_RtkObject* pp_Object) {
  gmm_Take(pp_Object);
  if (gmm_BodyLength(p_gmm_InFsmMsgPtr) < sizeof(t_mmgm_DetachReq)) return nullptr;
  const auto* pl_Req = gmm_BodyAs<const t_mmgm_DetachReq>(p_gmm_InFsmMsgPtr);
  v_gmm_Initiator = 1;
  v_gmm_DetachType = pl_Req->v_MsDetachType;
  v_gmm_CauseSelect = pl_Req->v_CauseSelect;
  v_gmm_Cause = pl_Req->v_Cause;
  // Must follow the assignments above, since it decides by the stored type and cause.
  gmm47_02ResetGU3IfNecessary();
  return pl_Req;
}

bool SimGone() { return v_gmm_DetachType == 5 && v_gmm_Cause == 1; }

// Detach without telling the network. Type 5 with cause 1 gives SM 1 and CAPI cause 35, type 4
// gives 8 and 50, type 1 gives 7 and 50. Both messages are built before the analysis clears the
// type.
const t_OperationDescriptor* LocalDetach() {
  const u8 t = v_gmm_DetachType;
  gmm37_01SendMmSmRelInd(t == 4 ? SM_POWER_OFF : SimGone() ? SM_SIM_INVALID : SM_DETACHED);
  DetachedInd(SimGone() ? CAUSE_SIM_INVALID : CAUSE_DETACHED);
  return gmm47_03AnalyseDereg();
}

// Sends the detach and moves to s_gmm_Null without waiting for an accept. MM is not confirmed
// here: that happens in gmm47_09PowerOffCompleted when the extinction timer expires. Pass false to
// suppress the CAPI indication.
const t_OperationDescriptor* PowerOff(bool vp_Capi = true) {
  gmm34_05SendLlmUnitDataDetachReq(DETACH_POWER_OFF_CODED);
  if (v_gmm_RrAttachBeginSent != 0) gmm35_05SendAttachEndReq();
  gmm37_01SendMmSmRelInd(SM_POWER_OFF);
  if (vp_Capi) DetachedInd(CAUSE_DETACHED);
  // A wait already running is left as it is, so a repeated power off does not lengthen it.
  if (v_gmm_TExtinctionRunning == 0) {
    v_gmm_TExtinctionTimeout = 3000;
    gmm41_04ReStartTimer(TEXTINCTION);
  }
  return s_gmm_Null;
}

// Starts a detach that waits for the network's accept. v_gmm_DetachType must stay valid
// throughout, because T3321 expiry resends with it, and MM is confirmed when the procedure ends.
const t_OperationDescriptor* SendDetach(bool vp_Capi = true) {
  v_gmm_GprsDetachAttemptCounter = 0;
  v_gmm_SentGmmOpe = GMM_OPE_DETACH;
  gmm34_05SendLlmUnitDataDetachReq(v_gmm_DetachType);
  if (vp_Capi) DetachedInd(CAUSE_DETACHED);
  return s_gmm_DeregInitiated;
}

void Confirm() { gmm32_01AnswerMmGmDetachCnf(v_gmm_DetachType); }

// Service, kind and the given counters cleared, MM confirmed.
void ServiceDropped(bool vp_AttachCounter, bool vp_TmsiInvalid) {
  v_gmm_ReqService = v_gmm_AttachType = 0;
  v_gmm_GprsRAUpdateAttemptCounter = 0;
  // The attach counters are reset for callers in which an attach may be pending or under way.
  if (vp_AttachCounter) v_gmm_GprsAttachAttemptCounter = v_gmm_T3310ExpiredCounter = 0;
  if (vp_TmsiInvalid) {
    std::memcpy(s_gmm_Tmsi, s_gmm_TmsiUnsignificant, sizeof s_gmm_Tmsi);
    v_gmm_TmsiLen = 0;
  }
  Confirm();
}

void Stop(std::initializer_list<t_OperationType> vp_Timers) {
  for (t_OperationType t : vp_Timers) gmm41_03StopTimer(t);
}

// Reports an unknown type with the handler's own code: type 9 under 0xD3020200 gives 0xD3020209.
bool TypeKnown(u8 vp_Type, u32 vp_GdCode) {
  if (vp_Type >= 1 && vp_Type <= 6) return true;
  din3_0GeneralDefense(DIN_GD_BLOCKING, vp_GdCode | vp_Type);
  return false;
}

const t_OperationDescriptor* Dereg(u32 vp_GdCode, t_RtkObject* pp_Object) {
  const t_mmgm_DetachReq* pl_Req = TakeDetach(pp_Object);
  if (pl_Req == nullptr || !TypeKnown(pl_Req->v_MsDetachType, vp_GdCode)) return nullptr;
  return gmm47_01DealMmGmDetachReq(pl_Req);
}

}  // namespace

// These states treat a request alike and differ in the code reported for an unknown type.
#define GMM_DETACH(name, code) \
  GMM_HANDLER(name) { return Dereg(code, pp_Object); }
GMM_DETACH(gmm02_02MmGmDetachReq, 0xD3020200)
GMM_DETACH(gmm03_05MmGmDetachReq, 0xD3030500)
GMM_DETACH(gmm04_05MmGmDetachReq, 0xD3040500)
GMM_DETACH(gmm07_05MmGmDetachReq, 0xD3070500)
GMM_DETACH(gmm08_16MmGmDetachReq, 0xD3081000)

GMM_HANDLER(gmm01_02MmGmDetachReq) {
  if (TakeDetach(pp_Object) != nullptr) Confirm();
  return nullptr;
}

GMM_HANDLER(gmm05_04MmGmDetachReq) {
  const t_mmgm_DetachReq* pl_Req = TakeDetach(pp_Object);
  if (pl_Req == nullptr) return nullptr;
  Confirm();
  // Power off moves to s_gmm_Null; other types are confirmed and name no new state.
  return pl_Req->v_MsDetachType == 4 ? s_gmm_Null : nullptr;
}

GMM_HANDLER(gmm06_05MmGmDetachReq) {
  const t_mmgm_DetachReq* pl_Req = TakeDetach(pp_Object);
  if (pl_Req == nullptr || !TypeKnown(pl_Req->v_MsDetachType, 0xD3060500)) return nullptr;
  switch (pl_Req->v_MsDetachType) {
    case 2:
      v_gmm_ReqService = 0;
      // With no combined service, dropping the IMSI side changes nothing for the network, so a
      // confirmation suffices. Otherwise the attach is started afresh without it.
      if (v_gmm_AttachType == 0) {
        Confirm();
        return nullptr;
      }
      v_gmm_AttachType = 0;
      gmm46_UnassignTlli();
      gmm46_ResetCounters();
      Confirm();
      Stop({T3302, T3311});
      gmm46_RePost();
      return gmm46_StartAttach();
    case 6: ServiceDropped(true, false); return nullptr;
    default:
      Stop({T3302, T3311});
      gmm46_RePost();
      gmm37_01SendMmSmRelInd(v_gmm_DetachType == 4 ? SM_POWER_OFF : SimGone() ? SM_SIM_INVALID : SM_DETACHED);
      return gmm47_03AnalyseDereg();
  }
}

GMM_HANDLER(gmm09_04MmGmDetachReq) {
  gmm_Take(pp_Object);
  if (gmm_BodyLength(p_gmm_InFsmMsgPtr) < sizeof(t_mmgm_DetachReq)) return nullptr;
  // The type is inspected before TakeDetach so that an ignored request cannot overwrite the type,
  // cause and initiator of the detach already running.
  const u8 vl_Type = gmm_BodyAs<const t_mmgm_DetachReq>(p_gmm_InFsmMsgPtr)->v_MsDetachType;
  if (!TypeKnown(vl_Type, 0xD3090400) || vl_Type == 1 || vl_Type == 3 || vl_Type == 5) return nullptr;
  TakeDetach(pp_Object);
  if (vl_Type == 4) {
    gmm41_03StopTimer(T3321);
    // The CAPI indication is left out, as the detach in progress was begun through SendDetach.
    return PowerOff(false);
  }
  ServiceDropped(true, false);
  return nullptr;
}

GMM_HANDLER(gmm11_05MmGmDetachReq) {
  const t_mmgm_DetachReq* pl_Req = TakeDetach(pp_Object);
  if (pl_Req == nullptr || !TypeKnown(pl_Req->v_MsDetachType, 0xD30B0500)) return nullptr;
  const u8 t = pl_Req->v_MsDetachType;
  // Nothing has been sent yet, so there is no registration to cancel on the network side. Types 2
  // and 6 are excluded because the GPRS attach goes on after them.
  if (t != 2 && t != 6 && v_mma_GprsServiceStarted == 0) {
    gmm41_03StopTimer(T3310);
    const t_OperationDescriptor* pl_Next = gmm47_04AnalyseDeregBeforeFirstTx(2);
    Confirm();
    return pl_Next;
  }
  switch (t) {
    case 1:
    case 3:
      gmm41_03StopTimer(T3310);
      v_gmm_T3310ExpiredCounter = 0;
      return SendDetach();
    case 2:
      v_gmm_ReqService = 0;
      // The combined attach is abandoned and repeated as type 1, GPRS alone. T3310 and the old
      // TLLI go first so that they cannot disturb the new attempt.
      if (v_gmm_AttachType != 0) {
        v_gmm_AttachType = 0;
        gmm46_ResetCounters();
        gmm41_03StopTimer(T3310);
        gmm46_UnassignTlli();
        gmm34_01SendLlmUnitDataAttachReq(1);
      }
      Confirm();
      return nullptr;
    case 4: gmm41_03StopTimer(T3310); return PowerOff();
    case 5:
      gmm41_03StopTimer(T3310);
      // LocalDetach does not close the RR attach, unlike PowerOff, so it is done here. After
      // SendDetach it is left to the end of the detach.
      gmm35_05SendAttachEndReq();
      return LocalDetach();
    default: ServiceDropped(true, false); return nullptr;
  }
}

GMM_HANDLER(gmm12_05MmGmDetachReq) {
  const t_mmgm_DetachReq* pl_Req = TakeDetach(pp_Object);
  if (pl_Req == nullptr || !TypeKnown(pl_Req->v_MsDetachType, 0xD30C0500)) return nullptr;
  switch (pl_Req->v_MsDetachType) {
    case 2:
      v_gmm_ReqService = 0;
      if (v_gmm_AttachType == 0) {
        Confirm();
        return nullptr;
      }
      v_gmm_AttachType = 0;
      v_gmm_GprsRAUpdateAttemptCounter = 0;
      Stop({T3314, T3312});
      // Network mode III gets a routing area update of type 0; in the other modes an IMSI detach
      // is sent, and MM is confirmed when that ends.
      if (v_gmm_Nmo == GMM_NMO_III) {
        gmm34_02SendLlmUnitDataUpdateReq(0);
        return s_gmm_RoutingAreaUpdatingInitiated;
      }
      v_gmm_SentGmmOpe = GMM_OPE_DETACH;
      v_gmm_GprsDetachAttemptCounter = 0;
      gmm34_05SendLlmUnitDataDetachReq(2);
      return s_gmm_RegImsiDetachInitiated;
    case 6: ServiceDropped(false, true); return nullptr;
    default: break;
  }
  Stop({T3314, T3312});
  switch (pl_Req->v_MsDetachType) {
    case 4: return PowerOff();
    case 5: return LocalDetach();
    default: return SendDetach();
  }
}

GMM_HANDLER(gmm13_05MmGmDetachReq) {
  gmm_Take(pp_Object);
  if (gmm_BodyLength(p_gmm_InFsmMsgPtr) < sizeof(t_mmgm_DetachReq)) return nullptr;
  const u8 vl_Type = gmm_BodyAs<const t_mmgm_DetachReq>(p_gmm_InFsmMsgPtr)->v_MsDetachType;
  // Type 2 is already in progress in this state. Dropping it before TakeDetach keeps the running
  // detach's data intact.
  if (!TypeKnown(vl_Type, 0xD30D0500) || vl_Type == 2) return nullptr;
  TakeDetach(pp_Object);
  if (vl_Type == 6) {
    Confirm();
    return nullptr;
  }
  gmm41_03StopTimer(T3321);
  switch (vl_Type) {
    case 4: return PowerOff();
    case 5: return LocalDetach();
    default: return SendDetach(vl_Type != 1);
  }
}

GMM_HANDLER(gmm14_04MmGmDetachReq) {
  const t_mmgm_DetachReq* pl_Req = TakeDetach(pp_Object);
  if (pl_Req == nullptr || !TypeKnown(pl_Req->v_MsDetachType, 0xD30E0400)) return nullptr;
  const u8 t = pl_Req->v_MsDetachType;
  // What was still being retried was the MM side, which is no longer wanted, so GPRS returns to
  // normal service. T3312 is started here unless the READY state is in force.
  if (t == 2 || t == 6) {
    ServiceDropped(false, false);
    Stop({T3302, T3311});
    gmm46_RePost();
    if (v_gmm_GmmState != GMM_READY) gmm41_01StartTimer(T3312);
    return s_gmm_RegNormalService;
  }
  Stop({T3302, T3311, T3314});
  gmm46_RePost();
  switch (t) {
    case 4: return PowerOff();
    case 5: return LocalDetach();
    default: return SendDetach();
  }
}

// No detach request goes to the network from this state: types 2 and 6 are confirmed, the others
// end through LocalDetach.
GMM_HANDLER(gmm15_05MmGmDetachReq) {
  const t_mmgm_DetachReq* pl_Req = TakeDetach(pp_Object);
  if (pl_Req == nullptr || !TypeKnown(pl_Req->v_MsDetachType, 0xD30F0500)) return nullptr;
  const u8 t = pl_Req->v_MsDetachType;
  if (t == 2 || t == 6) {
    v_gmm_ReqService = 0;
    if (v_gmm_AttachType != 0) {
      v_gmm_AttachType = 0;
      v_gmm_GprsRAUpdateAttemptCounter = 0;
      Stop({T3302, T3311, T3314, T3312, T3321});
      std::memcpy(s_gmm_Tmsi, s_gmm_TmsiUnsignificant, sizeof s_gmm_Tmsi);
      v_gmm_TmsiLen = 0;
    }
    Confirm();
    return nullptr;
  }
  Stop({T3302, T3311, T3314, T3312, T3321});
  v_gmm_T3312WhileNoCellInd = 0;
  return LocalDetach();
}

// For states with limited service: a full detach is purely local, while types 2 and 6 clear the
// service and the TMSI and keep the state.
#define GMM_DETACH_LIMITED(name, code)                                                          \
  GMM_HANDLER(name) {                                                                           \
    const t_mmgm_DetachReq* pl_Req = TakeDetach(pp_Object);                                     \
    if (pl_Req == nullptr || !TypeKnown(pl_Req->v_MsDetachType, code)) return nullptr;          \
    if (pl_Req->v_MsDetachType != 2 && pl_Req->v_MsDetachType != 6) return LocalDetach();       \
    ServiceDropped(false, true);                                                                \
    return nullptr;                                                                             \
  }
GMM_DETACH_LIMITED(gmm16_05MmGmDetachReq, 0xD3100500)
GMM_DETACH_LIMITED(gmm18_05MmGmDetachReq, 0xD3120500)

GMM_HANDLER(gmm17_05MmGmDetachReq) {
  const t_mmgm_DetachReq* pl_Req = TakeDetach(pp_Object);
  if (pl_Req == nullptr || !TypeKnown(pl_Req->v_MsDetachType, 0xD3110500)) return nullptr;
  const u8 t = pl_Req->v_MsDetachType;
  if (t == 6) {
    ServiceDropped(false, true);
    return nullptr;
  }
  if (t == 2) {
    v_gmm_ReqService = 0;
    if (v_gmm_AttachType == 0) {
      Confirm();
      return nullptr;
    }
    v_gmm_AttachType = 0;
    v_gmm_GprsRAUpdateAttemptCounter = 0;
    Confirm();
    Stop({T3302, T3311});
    gmm46_RePost();
    gmm34_02SendLlmUnitDataUpdateReq(0);
    return s_gmm_RoutingAreaUpdatingInitiated;
  }
  Stop({T3302, T3311});
  gmm46_RePost();
  const t_Rai sl_Loci = gmm_LociRai();
  // The network is told only if the update status is GMM_GU1 and the stored area equals the
  // current one. Otherwise the registration does not hold here and the detach stays local.
  const bool vl_Registered = v_gmm_GprsUpdateStatus == GMM_GU1 && std::memcmp(&sl_Loci, &s_gmm_Rai, sizeof sl_Loci) == 0;
  if (t == 5 || !vl_Registered) return LocalDetach();
  return t == 4 ? PowerOff() : SendDetach();
}

GMM_HANDLER(gmm19_17MmGmDetachReq) {
  const t_mmgm_DetachReq* pl_Req = TakeDetach(pp_Object);
  if (pl_Req == nullptr || !TypeKnown(pl_Req->v_MsDetachType, 0xD3131100)) return nullptr;
  // Every known type is handled as a full detach here, including 2 and 6.
  gmm37_01SendMmSmRelInd(SM_DETACHED);
  DetachedInd(CAUSE_DETACHED);
  return gmm47_03AnalyseDereg();
}

GMM_HANDLER(gmm20_05MmGmDetachReq) {
  const t_mmgm_DetachReq* pl_Req = TakeDetach(pp_Object);
  if (pl_Req == nullptr || !TypeKnown(pl_Req->v_MsDetachType, 0xD3140500)) return nullptr;
  switch (pl_Req->v_MsDetachType) {
    case 1:
    case 3:
      // The update must finish first. The CAPI hears of the detach at once, but MM is confirmed
      // when the postponed detach is run.
      gmm47_07PostponeDetach();
      DetachedInd(CAUSE_DETACHED);
      return nullptr;
    case 2:
      v_gmm_ReqService = 0;
      if (v_gmm_AttachType != 0) {
        v_gmm_AttachType = 0;
        gmm47_07PostponeDetach();
      } else {
        Confirm();
      }
      return nullptr;
    case 4:
      // Power off cannot wait for the update, so it is abandoned.
      gmm41_03StopTimer(T3330);
      v_gmm_T3330ExpiredCounter = 0;
      return PowerOff();
    case 5:
      gmm41_03StopTimer(T3330);
      gmm35_05SendAttachEndReq();
      return LocalDetach();
    default: ServiceDropped(false, false); return nullptr;
  }
}

// ---------------------------------------------------------------- DeregInitiated

namespace {

enum : u32 { GD_FRAME_09 = 0xD3090E00, GD_FRAME_13 = 0xD30D0D00 };

// PowerOff has already sent the attach end if one was due; sending it again here would double it.
void EndBracketUnlessPowerOff() {
  if (v_gmm_DetachType != GMM_DETACH_POWER_OFF) gmm35_05SendAttachEndReq();
}

// The detach ends without the network's accept.
const t_OperationDescriptor* DetachEndsLocally() {
  // The bracket test needs v_gmm_DetachType, which the analysis sets to 0 for a request from MM,
  // so this order must be kept.
  gmm37_01SendMmSmRelInd(SM_DETACHED);
  EndBracketUnlessPowerOff();
  return gmm47_03AnalyseDereg();
}

}  // namespace

GMM_HANDLER(gmm09_14LlmUnitDataInd) {
  t_gmm_Decoded m;
  const t_OperationDescriptor* pl_Next = nullptr;
  // On false the message has been dealt with or rejected, and pl_Next is the result to hand back;
  // the decoded fields are used only on true.
  if (!gmm49_13Receive(pp_Object, GD_FRAME_09, false, &m, &pl_Next)) return pl_Next;
  switch (m.v_MsgTyp) {
    case GMM_MT_DETACH_ACC:
      gmm41_03StopTimer(T3321);
      gmm37_01SendMmSmRelInd(SM_DETACHED);
      // The accept leaves the final analysis and the MM confirmation to gmm47_09PowerOffCompleted,
      // after a wait of 100 instead of the 3000 used for power off.
      v_gmm_TExtinctionTimeout = 100;
      gmm41_04ReStartTimer(TEXTINCTION);
      gmm35_05SendAttachEndReq();
      return s_gmm_Null;
    // Both sides are detaching. The network's request is accepted, and our own continues until its
    // accept or T3321.
    case GMM_MT_DETACH_REQ:
      v_gmm_LastDetachRequest = gmm34_94ReceivedCiphered();
      gmm34_11SendLlmUnitDataDetachAccept();
      return nullptr;
    default: return nullptr;
  }
}

GMM_HANDLER(gmm09_19T3321Expired) {
  gmm_Take(pp_Object);
  v_gmm_T3321Running = 0;
  ++v_gmm_GprsDetachAttemptCounter;
  // SendDetach starts the counter at 0, so a limit of n allows n sends in all: the first and n - 1
  // repeats. Without a cell the repeats are skipped.
  if (v_gmm_GprsDetachAttemptCounter < GMM_RETRY_LIMIT && v_gmm_CellIdentity != 0xFFFF) {
    gmm34_05SendLlmUnitDataDetachReq(v_gmm_DetachType);
    return nullptr;
  }
  return DetachEndsLocally();
}

GMM_HANDLER(gmm09_13LlmStatusInd) {
  gmm_Take(pp_Object);
  gmm41_03StopTimer(T3321);
  // The next state is kept in a variable so that the flush follows the messages of the analysis.
  const t_OperationDescriptor* pl_Next = DetachEndsLocally();
  gmm34_17SendLlmFlushBufferReq();
  return pl_Next;
}

GMM_HANDLER(gmm09_03MmGmNoCellInd) {
  gmm_Take(pp_Object);
  gmm46_CellLost();
  gmm41_03StopTimer(T3321);
  gmm37_01SendMmSmRelInd(v_gmm_Cause == 1 ? SM_SIM_INVALID : SM_DETACHED);
  EndBracketUnlessPowerOff();
  return gmm47_03AnalyseDereg();
}

GMM_HANDLER(gmm09_02MmGmCellInd) {
  gmm_Take(pp_Object);
  const t_mmgm_CellInd* c = gmm46_CellIndOfInput();
  if (c == nullptr) return nullptr;
  switch (gmm46_EvaluateCell(*c, true)) {
    case GMM_CELL_FORBIDDEN:
      v_gmm_NewCampedCell = 0;
      gmm41_03StopTimer(T3321);
      gmm31_02SendCapiRegStateInd(GMM_REG_NO_SERVICE, GMM_CAPI_GMM, CAUSE_FORBIDDEN);
      gmm37_01SendMmSmRelInd(SM_DETACHED);
      // The detach is saved before the bracket and TLLI are closed, so it can still be run after
      // the move to limited service.
      gmm47_07PostponeDetach();
      gmm46_ActRspIndication(*c);
      EndBracketUnlessPowerOff();
      gmm46_UnassignTlli();
      gmm35_01SendRrGprsStateReq(GMM_IDLE);
      gmm34_17SendLlmFlushBufferReq();
      return s_gmm_RegLimitedService;
    case GMM_CELL_IGNORED: return nullptr;
    default: break;
  }
  // In a new routing area the update goes first and the detach waits in the delayed variables;
  // gmm47_08PostponedDetachEndsUpdate can complete it later.
  if (!gmm44_10RaiEquality(&c->s_Rai, &s_gmm_Rai)) {
    gmm34_17SendLlmFlushBufferReq();
    gmm41_03StopTimer(T3321);
    gmm47_07PostponeDetach();
    gmm46_04UpdateMmGmCellInd(c, 0);
    gmm46_ActRspCurrent();
    return s_gmm_RoutingAreaUpdatingInitiated;
  }
  gmm34_03SendLlmTriggerReq(0);
  gmm46_ActRspCurrent();
  return nullptr;
}

GMM_HANDLER(gmm09_06MmGmSuspendReq) {
  gmm_Take(pp_Object);
  v_gmm_StoredFsmState = 9;
  gmm34_06SendLlmSuspendReq();
  // Saves the unfinished detach so that its type, cause and initiator survive the suspension.
  gmm47_07PostponeDetach();
  return nullptr;
}

GMM_HANDLER(gmm09_17T3302Expired) {
  gmm_Take(pp_Object);
  // The expiry is just recorded: a retry would make no sense while a detach is running.
  v_gmm_T3302Running = 0;
  v_gmm_StoredT3302Timeout = 0;
  return nullptr;
}

GMM_HANDLER(gmm09_18T3311Expired) {
  gmm_Take(pp_Object);
  v_gmm_T3311Running = 0;
  return nullptr;
}

// ---------------------------------------------------------------- RegImsiDetachInitiated

namespace {

// The IMSI detach ends: MM confirmed, READY or standby again.
const t_OperationDescriptor* ImsiDetachEnds() {
  gmm32_01AnswerMmGmDetachCnf(v_gmm_DetachType);
  gmm41_07ReadyOrStandbyAfterAccept();
  return s_gmm_RegNormalService;
}

}  // namespace

GMM_HANDLER(gmm13_13LlmUnitDataInd) {
  t_gmm_Decoded m;
  const t_OperationDescriptor* pl_Next = nullptr;
  if (!gmm49_13Receive(pp_Object, GD_FRAME_13, true, &m, &pl_Next)) return pl_Next;
  switch (m.v_MsgTyp) {
    case GMM_MT_DETACH_ACC:
      gmm41_03StopTimer(T3321);
      // The TMSI is dropped on the network's accept. When the procedure ends through T3321 or an
      // LLC status, it is kept.
      std::memcpy(s_gmm_Tmsi, s_gmm_TmsiUnsignificant, sizeof s_gmm_Tmsi);
      v_gmm_TmsiLen = 0;
      v_gmm_ForceToStandby = m.v_ForceToStandby;
      return ImsiDetachEnds();
    case GMM_MT_DETACH_REQ: return gmm47_10NetworkDetach(m);
    default: return nullptr;
  }
}

GMM_HANDLER(gmm13_17T3321Expired) {
  gmm_Take(pp_Object);
  v_gmm_T3321Running = 0;
  ++v_gmm_GprsDetachAttemptCounter;
  // After the last attempt the IMSI detach counts as done: MM is confirmed and GPRS stays in
  // normal service. The repeats carry a fixed type 2, which is what started this state.
  if (v_gmm_GprsDetachAttemptCounter < GMM_RETRY_LIMIT) {
    gmm34_05SendLlmUnitDataDetachReq(2);
    return nullptr;
  }
  return ImsiDetachEnds();
}

GMM_HANDLER(gmm13_12LlmStatusInd) {
  gmm_Take(pp_Object);
  gmm41_03StopTimer(T3321);
  return ImsiDetachEnds();
}

GMM_HANDLER(gmm13_03MmGmCellInd) {
  gmm_Take(pp_Object);
  const t_mmgm_CellInd* c = gmm46_CellIndOfInput();
  if (c == nullptr) return nullptr;
  switch (gmm46_EvaluateCell(*c, true)) {
    case GMM_CELL_FORBIDDEN:
      v_gmm_NewCampedCell = 0;
      gmm41_03StopTimer(T3321);
      gmm31_02SendCapiRegStateInd(GMM_REG_NO_SERVICE, GMM_CAPI_GMM, CAUSE_FORBIDDEN);
      gmm46_ActRspIndication(*c);
      gmm37_01SendMmSmRelInd(SM_SIM_INVALID);
      gmm46_UnassignTlli();
      gmm35_01SendRrGprsStateReq(GMM_IDLE);
      gmm34_17SendLlmFlushBufferReq();
      // The IMSI detach is given up rather than postponed, so MM gets its confirmation now.
      gmm32_01AnswerMmGmDetachCnf(v_gmm_DetachType);
      return s_gmm_RegLimitedService;
    case GMM_CELL_IGNORED: return nullptr;
    default: break;
  }
  if (!gmm44_10RaiEquality(&c->s_Rai, &s_gmm_Rai)) {
    gmm41_03StopTimer(T3321);
    // Unlike gmm09_02MmGmCellInd, a change of area ends the detach: MM is confirmed before the
    // update starts, and nothing is saved for later.
    gmm32_01AnswerMmGmDetachCnf(v_gmm_DetachType);
    gmm46_04UpdateMmGmCellInd(c, 0);
    return s_gmm_RoutingAreaUpdatingInitiated;
  }
  gmm34_03SendLlmTriggerReq(0);
  gmm31_02SendCapiRegStateInd(GMM_REG_ATTACHED, 0, 0);
  gmm46_ActRspCurrent();
  return nullptr;
}

GMM_NO_CELL(gmm13_04MmGmNoCellInd, GMM_NOCELL_REPORT)

GMM_HANDLER(gmm13_06MmGmSuspendReq) {
  gmm_Take(pp_Object);
  v_gmm_StoredFsmState = 12;
  gmm34_06SendLlmSuspendReq();
  return nullptr;
}
