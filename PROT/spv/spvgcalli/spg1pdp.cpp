// GPRS call supervisor: activation (with the dial-string check),
// deactivation by DCM or the network, modification by the network, and the
// release of every context.
#include <algorithm>
#include <cstring>

#include "accessi.h"
#include "din3gd.h"
#include "hfda.h"
#include "sndcp.h"
#include "spg0int.h"

namespace {

// These codes go to spg_Gd to tell which session-management message named an NSAPI that is not in
// use.
enum : u8 { FN_ACT_CNF = 15, FN_ACT_REJ = 16, FN_DEACT_CNF = 17, FN_DEACT_IND = 30, FN_ACT_IND = 40,
            FN_MOD_IND = 50 };

u8 SenderProcess(const t_MsgHeader* m) { return rtk_IdentityProcess(m->s_Transmitter); }
u8 SenderInstance(const t_MsgHeader* m) { return rtk_IdentityInstance(m->s_Transmitter); }

template <typename T>
T Body(t_RtkObject* pp_Object) {
  return upv_Body<T>(spg_Msg(pp_Object));
}

// The variable parts of a profile compared within their lengths.
bool spg1_205CompareProfile(const t_spg_GprsBearerProfile& a, const t_spg_GprsBearerProfile& b) {
  // Unequal lengths differ at once. Equal lengths are capped at the field size, so a length octet
  // larger than its array cannot make memcmp read past it.
  auto Same = [](u8 la, const u8* pa, u8 lb, const u8* pb, u8 max) {
    return la == lb && std::memcmp(pa, pb, std::min(la, max)) == 0;
  };
  return std::memcmp(&a.s_Qos, &b.s_Qos, sizeof a.s_Qos) == 0 &&
         std::memcmp(&a.s_QosMin, &b.s_QosMin, sizeof a.s_QosMin) == 0 &&
         Same(a.s_PdpAddressInfo.v_Length, a.s_PdpAddressInfo.a_AddressInfo, b.s_PdpAddressInfo.v_Length,
              b.s_PdpAddressInfo.a_AddressInfo, sizeof a.s_PdpAddressInfo.a_AddressInfo) &&
         std::memcmp(&a.s_PdpType, &b.s_PdpType, sizeof a.s_PdpType) == 0 &&
         Same(a.s_Apn.v_Length, a.s_Apn.a_ApnValue, b.s_Apn.v_Length, b.s_Apn.a_ApnValue, sizeof a.s_Apn.a_ApnValue) &&
         Same(a.s_Pco.v_Length, a.s_Pco.a_PcoValue, b.s_Pco.v_Length, b.s_Pco.a_PcoValue, sizeof a.s_Pco.a_PcoValue) &&
         a.v_HComp == b.v_HComp && a.v_DComp == b.v_DComp;
}

// The registered user is the process and instance named in the request body, not the DCM instance
// that sent it. The profile's two compression flags are passed on unchanged.
void spg2_170SnRegisterReq(u8 vp_Nsapi, const t_spg_PdpActivateReq& rp_Req) {
  t_sn_RegisterReq r{};
  r.s_NsapiCompDesc.v_Process = rp_Req.v_Process;
  r.s_NsapiCompDesc.v_Instance = rp_Req.v_Instance;
  r.s_NsapiCompDesc.v_UseRfc1144Comp = rp_Req.s_GprsBearerProfile.v_HComp;
  r.s_NsapiCompDesc.v_UseV42BisComp = rp_Req.s_GprsBearerProfile.v_DComp;
  r.s_NsapiCompDesc.v_UpperLayerAcknowledge = 0;
  r.s_NsapiCompDesc.v_UseDefaultParameter = 1;
  r.v_Nsapi = vp_Nsapi;
  spg_SendBody(PROCESS_SN, 0, SN_REGISTER_REQ, r);
}

// CAPI_SM_PDP_ACT_REQ from the kept profile.
const t_OperationDescriptor* SendActivation(u8 vp_Nsapi) {
  const t_spg_Nsapi_Context* e = spg_Entry(vp_Nsapi);
  // Needs the profile kept by spg_KeepProfile. After a dial-string check the request message is no
  // longer at hand, so the profile in the entry is the source here.
  const t_spg_GprsBearerProfile& p = *e->p_BearerProfile;
  t_sm_CapiSmPdpActReq q{};
  const u8 vl_Address = std::min<u8>(p.s_PdpAddressInfo.v_Length, sizeof q.s_PdpAddress.a_AddressInfo);
  // The length sent to session management counts the two type octets as well: an empty address
  // gives 2, a four-octet address gives 6. spg1_015SmPdpActCnf takes the 2 off again.
  q.s_PdpAddress.v_Length = static_cast<u8>(vl_Address + 2);
  q.s_PdpAddress.v_PdpTypeOrg = p.s_PdpType.v_PdpTypeOrg;
  q.s_PdpAddress.v_PdpAddressType = p.s_PdpType.v_PdpAddressType;
  std::memcpy(q.s_PdpAddress.a_AddressInfo, p.s_PdpAddressInfo.a_AddressInfo, vl_Address);
  q.s_Qos = p.s_Qos;
  q.s_Apn = p.s_Apn;
  q.s_Pco = p.s_Pco;
  q.v_Nsapi = vp_Nsapi;
  spg_SendBody(PROCESS_SMR, 0, CAPI_SM_PDP_ACT_REQ, q);
  return a_spg_WaitPdPActivateReq;
}

void FreeWithError(u8 vp_Nsapi, u8 vp_Select, u8 vp_Cause) {
  const t_spg_Nsapi_Context* e = spg_Entry(vp_Nsapi);
  // The error is addressed from the entry, so it must be sent before the NSAPI is deallocated.
  spg_ActivateErr(e->v_Process, e->v_Instance, vp_Select, vp_Cause);
  spg1_075DeallocateNsapi(vp_Nsapi);
}

// The next aborting NSAPI torn down (stay), or idle.
const t_OperationDescriptor* NextAbortOrIdle() {
  // Element 0 is nonzero while teardowns are pending and element 1 is the next NSAPI to tear down.
  // Only one request goes out at a time: its confirmation reaches spg1_017SmPdpDeactCnf, which
  // removes the entry and calls this again until none is left.
  if (v_spg_AbortingNsapi[0] != 0) {
    spg_SmNsapiCause(CAPI_SM_PDP_DEACT_REQ, v_spg_AbortingNsapi[1], SPG_CAUSE_SELECT, SPG_REGULAR);
    return nullptr;
  }
  return a_spg_Idle;
}

// A session-management answer for an NSAPI not in use.
const t_OperationDescriptor* NotInUse(u8 vp_Function, u8 vp_Nsapi) {
  spg_Gd(DIN_GD_NON_BLOCKING, vp_Function, vp_Nsapi);
  v_spg_AbortingNsapi[0] = 0;
  return a_spg_Idle;
}

// The NSAPI a DCM request names (0: the sender's).
u8 NamedNsapi(u8 vp_Nsapi, const t_MsgHeader* m) {
  if (vp_Nsapi != 0) return vp_Nsapi;
  // Only the instance is compared, and the lowest NSAPI wins if one instance holds several
  // contexts. With NSAPI 5 held by instance 0 and 6 by instance 1, a request from instance 1 gives
  // index 1, so 5 + 1 = 6. Without a match the result is 0.
  for (u8 i = 0; i < SPG_NB_NSAPI; ++i) {
    const t_spg_Nsapi_Context& e = a_NsapiList[i];
    if (e.v_NsapiState != SPG_STATE_FREE && e.v_Instance == SenderInstance(m))
      return static_cast<u8>(SPG_FIRST_NSAPI + i);
  }
  return 0;
}

// The running deactivation's NSAPI: DCM told with the cause, the NSAPI freed.
const t_OperationDescriptor* DeactivationComplete(u8 vp_Cause, u8 vp_Select) {
  // The shared NSAPI is taken and reset first, so a second completion cannot act on the same
  // context again.
  const u8 n = v_spg_CurrentNsapi;
  v_spg_CurrentNsapi = SPG_NO_NSAPI;
  if (!spg_InUse(n)) return a_spg_Idle;
  const t_spg_Nsapi_Context& e = *spg_Entry(n);
  t_spg_PdpDeactivateCompleteInd c{};
  c.v_Nsapi = n;
  c.v_Cause = vp_Cause;
  c.v_CauseSelect = vp_Select;
  // Sent while the entry still holds the owner's process and instance; deallocation comes after.
  spg_SendBody(e.v_Process, e.v_Instance, APPI_GCALL_PDP_DEACTIVATE_COMPLETE_IND, c);
  spg1_075DeallocateNsapi(n);
  return a_spg_Idle;
}

}  // namespace

// ---------------------------------------------------------------- activation

SPG_HANDLER(spg1_005PdpActivateReq) {
  const t_MsgHeader* m = spg_Msg(pp_Object);
  const auto q = Body<t_spg_PdpActivateReq>(pp_Object);
  // An activation allocates the NSAPI, checks the requested quality, keeps the profile, registers
  // with SNDCP and then asks session management, directly or after the dial-string check. Each
  // failure on the way answers DCM with an ACTIVATE_ERR and returns to idle.
  const u8 n = spg1_070AllocateNsapi();
  if (n == SPG_NO_NSAPI) {
    spg_ActivateErr(SenderProcess(m), SenderInstance(m), SPG_CAUSE_SELECT, SPG_NO_RESOURCES);
    return a_spg_Idle;
  }
  t_spg_Nsapi_Context& e = *spg_Entry(n);
  // The minimum must be in the entry before spg1_120CheckQos, which compares against it, and the
  // owner must be there before FreeWithError, which addresses its answer from it.
  e.s_QosMin = q.s_GprsBearerProfile.s_QosMin;
  e.v_Process = SenderProcess(m);
  e.v_Instance = SenderInstance(m);
  s_Qos = q.s_GprsBearerProfile.s_Qos;
  // The user's own request is measured against the user's own minimum, so a contradictory profile
  // is refused before SNDCP or session management hears of it.
  if (!spg1_120CheckQos(&s_Qos, n)) {
    FreeWithError(n, SPG_CAUSE_SELECT, SPG_QOS_REFUSED);
    return a_spg_Idle;
  }
  // The kept copy is read by SendActivation, possibly only after the check is answered, and by
  // spg1_006PdpActivateReqBusy to recognise a repeated request.
  spg_KeepProfile(n, q.s_GprsBearerProfile);
  spg2_170SnRegisterReq(n, q);
  const u8* b = hfd2_30ReadBlockNameInRamImage(SPG_BLOCK_FDN_CHECK);
  // A missing block or a first byte of 0 means no check, and activation is requested at once.
  if (b == nullptr || b[0] == 0) return SendActivation(n);
  // "*99#" checked against fixed dialling first.
  t_upv_CheckRestrictionReq c{};
  c.v_RestrictionType = ACC_RESTRICT_CALL;
  c.v_RestrictionCmd = 2;
  t_upv_PhoneNumberAndDtmf& d = c.u_RestrictionData.s_CallRestriction.s_PhoneNumAndDtmf;
  d.v_TonNpi = 0x80;
  d.v_Config = 0;
  std::memcpy(d.a_PhoneNumAndDtmf, "*99#", 4);
  // The answer handlers take the NSAPI from here, not from the message. The abandoned flag is
  // cleared so that one left by an earlier check does not end this one.
  v_spg_MemorizedNsapi = n;
  v_spg_CheckAbandoned = false;
  spg_SendBody(PROCESS_ACC, 0, SPV_CHECK_RESTRICTION_REQ, c);
  return a_spg_WaitPdPCheckRestriction;
}

SPG_HANDLER(spg1_010CheckRestrictionCnf) {
  // Taken and cleared in one go, as the check is over whichever way it ends.
  const u8 n = v_spg_MemorizedNsapi;
  v_spg_MemorizedNsapi = SPG_NO_NSAPI;
  if (!spg_InUse(n)) return a_spg_Idle;
  if (v_spg_CheckAbandoned) {
    // spg2_231AbortAfterCheckRestriction
    const t_spg_Nsapi_Context* e = spg_Entry(n);
    // Session management was not asked yet, so there is nothing to tear down there. DCM gets two
    // answers, the failed activation (73/38) and the refused deactivation, and then the NSAPI is
    // freed.
    spg_ActivateErr(e->v_Process, e->v_Instance, SPG_CAUSE_SELECT, SPG_NETWORK_FAILURE);
    spg_DeactivateErr(e->v_Process, e->v_Instance);
    spg1_075DeallocateNsapi(n);
    return a_spg_Idle;
  }
  return SendActivation(n);
}

SPG_HANDLER(spg1_011CheckRestrictionErr) {
  const auto r = Body<t_upv_CheckRestrictionErr>(pp_Object);
  const u8 n = v_spg_MemorizedNsapi;
  v_spg_MemorizedNsapi = SPG_NO_NSAPI;
  // The cause pair from the check is handed to DCM unchanged instead of a session-management
  // cause.
  if (spg_InUse(n)) FreeWithError(n, r.v_CauseSelect, r.v_Cause);
  return a_spg_Idle;
}

SPG_HANDLER(spg1_012DeactivateDuringCheck) {
  // The check is still outstanding, so only the wish is noted and the state stays;
  // spg1_010CheckRestrictionCnf acts on it when the answer comes.
  v_spg_CheckAbandoned = true;
  return nullptr;
}

SPG_HANDLER(spg1_015SmPdpActCnf) {
  const auto c = Body<t_sm_CapiSmPdpActCnf>(pp_Object);
  const u8 n = c.v_Nsapi;
  // Not in use: reported and the teardowns dropped (not a stop).
  if (!spg_InUse(n)) return NotInUse(FN_ACT_CNF, n);
  // An abort outweighs the quality check: the context is torn down with 36 if DCM gave it up, with
  // 37 if the negotiated quality fails the minimum.
  const bool vl_Aborting = spg_AbortFind(n) != 0;
  if (vl_Aborting || !spg1_120CheckQos(&c.s_Qos, n)) {
    spg_SmNsapiCause(CAPI_SM_PDP_DEACT_REQ, n, SPG_CAUSE_SELECT, vl_Aborting ? SPG_REGULAR : SPG_QOS_REFUSED);
    // The NSAPI stays allocated until the deactivation is confirmed. spg1_017SmPdpDeactCnf then
    // uses the abort list to decide whether DCM still needs an ACTIVATE_ERR.
    return nullptr;
  }
  t_spg_Nsapi_Context& e = *spg_Entry(n);
  t_spg_PdpActivateCnf k{};
  // The address length is SM's minus its two type octets, within the field.
  const u8 L = c.s_PdpAddress.v_Length;
  // A length of 6 gives 4 address octets, 1 gives 0 instead of wrapping around, and 40 gives 38,
  // cut to the 18 the field holds.
  k.s_PdpAddressInfo.v_Length = L < 2 ? u8{0} : std::min<u8>(static_cast<u8>(L - 2), sizeof k.s_PdpAddressInfo.a_AddressInfo);
  std::memcpy(k.s_PdpAddressInfo.a_AddressInfo, c.s_PdpAddress.a_AddressInfo, k.s_PdpAddressInfo.v_Length);
  k.s_PdpType.v_PdpTypeOrg = c.s_PdpAddress.v_PdpTypeOrg;
  k.s_PdpType.v_PdpAddressType = c.s_PdpAddress.v_PdpAddressType;
  k.s_Pco = c.s_Pco;
  k.s_Qos = c.s_Qos;
  k.v_Nsapi = n;
  spg_SendBody(e.v_Process, e.v_Instance, APPI_GCALL_PDP_ACTIVATE_CNF, k);
  e.v_NsapiState = SPG_STATE_ACTIVE;
  // Other contexts may have been given up while this activation ran; their teardowns start now.
  return NextAbortOrIdle();
}

SPG_HANDLER(spg1_016SmPdpActRej) {
  const auto r = Body<t_sm_CapiSmPdpActRej>(pp_Object);
  const u8 n = r.v_Nsapi;
  if (!spg_InUse(n)) return NotInUse(FN_ACT_REJ, n);
  // DCM had its answer when it gave the activation up, so an aborted context is freed silently;
  // otherwise the network's cause pair is passed on.
  if (spg_AbortFind(n) != 0) {
    spg_AbortRemove(n);
    spg1_075DeallocateNsapi(n);
  } else {
    FreeWithError(n, r.v_CauseSelect, r.v_Cause);
  }
  return NextAbortOrIdle();
}

SPG_HANDLER(spg1_017SmPdpDeactCnf) {
  const u8 n = Body<t_sm_CapiSmNsapi>(pp_Object).v_Nsapi;
  if (!spg_InUse(n)) return NotInUse(FN_DEACT_CNF, n);
  if (spg_AbortFind(n) != 0) {
    // Removed before NextAbortOrIdle runs, so that it does not ask for the same NSAPI again.
    spg_AbortRemove(n);
    spg1_075DeallocateNsapi(n);
  } else {
    // A teardown outside the abort list was started by spg1_015SmPdpActCnf for failed quality, so
    // DCM still waits for its activation answer and gets 73/37.
    FreeWithError(n, SPG_CAUSE_SELECT, SPG_QOS_REFUSED);
  }
  return NextAbortOrIdle();
}

SPG_HANDLER(spg1_006PdpActivateReqBusy) {
  const t_MsgHeader* m = spg_Msg(pp_Object);
  const auto q = Body<t_spg_PdpActivateReq>(pp_Object);
  // Looks for an activation that was given up but is still running with the same profile. Taking
  // it off the abort list revives it: nothing is sent now, and the coming confirmation is reported
  // as usual to the owner kept in the entry. Any other request is answered busy, 73/41.
  for (u8 i = 0; i < SPG_NB_NSAPI; ++i) {
    const t_spg_Nsapi_Context& e = a_NsapiList[i];
    const u8 n = static_cast<u8>(SPG_FIRST_NSAPI + i);
    // The null test must come before the comparison, which dereferences the profile.
    if (e.v_NsapiState == SPG_STATE_ACTIVATING && e.p_BearerProfile != nullptr && spg_AbortFind(n) != 0 &&
        spg1_205CompareProfile(*e.p_BearerProfile, q.s_GprsBearerProfile)) {
      spg_AbortRemove(n);
      return nullptr;
    }
  }
  spg_ActivateErr(SenderProcess(m), SenderInstance(m), SPG_CAUSE_SELECT, SPG_BUSY);
  return nullptr;
}

// ---------------------------------------------------------------- deactivation by DCM

SPG_HANDLER(spg1_035PdpDeactivateReq) {
  const t_MsgHeader* m = spg_Msg(pp_Object);
  // A refusal goes to the sender, whereas the confirmation goes to the owner in the entry.
  const u8 n = NamedNsapi(Body<t_spg_PdpNsapi>(pp_Object).v_Nsapi, m);
  if (!spg_InUse(n)) {
    spg_DeactivateErr(SenderProcess(m), SenderInstance(m));
    return nullptr;
  }
  const t_spg_Nsapi_Context& e = *spg_Entry(n);
  t_spg_PdpNsapi c{};
  c.v_Nsapi = n;
  spg_SendBody(e.v_Process, e.v_Instance, APPI_GCALL_PDP_DEACTIVATE_CNF, c);
  // DCM has its confirmation already. Being on the abort list makes spg1_017SmPdpDeactCnf free the
  // NSAPI without sending an ACTIVATE_ERR.
  spg_AbortAdd(n);
  spg_SmNsapiCause(CAPI_SM_PDP_DEACT_REQ, n, SPG_CAUSE_SELECT, SPG_REGULAR);
  return a_spg_WaitPdPDeactivateReq;
}

SPG_HANDLER(spg1_036PdpDeactivateReqAbortive) {
  const t_MsgHeader* m = spg_Msg(pp_Object);
  const u8 n = NamedNsapi(Body<t_spg_PdpNsapi>(pp_Object).v_Nsapi, m);
  // A context already on the abort list is refused too, so it is not entered or answered twice.
  if (!spg_InUse(n) || spg_AbortFind(n) != 0) {
    spg_DeactivateErr(SenderProcess(m), SenderInstance(m));
    return nullptr;
  }
  const t_spg_Nsapi_Context& e = *spg_Entry(n);
  // Nothing goes to session management from here. The teardown follows when the running procedure
  // ends, through NextAbortOrIdle or the late confirmation in spg1_015SmPdpActCnf.
  spg_AbortAdd(n);
  if (e.v_NsapiState == SPG_STATE_ACTIVATING) {
    // An activation still open needs its own answer, so DCM gets 73/38 for it and an error for the
    // deactivation. A context past that point simply gets a confirmation.
    spg_ActivateErr(e.v_Process, e.v_Instance, SPG_CAUSE_SELECT, SPG_NETWORK_FAILURE);
    spg_DeactivateErr(e.v_Process, e.v_Instance);
  } else {
    t_spg_PdpNsapi c{};
    c.v_Nsapi = n;
    spg_SendBody(e.v_Process, e.v_Instance, APPI_GCALL_PDP_DEACTIVATE_CNF, c);
  }
  return nullptr;
}

// ---------------------------------------------------------------- deactivation by the network

SPG_HANDLER(spg1_030SmPdpDeactivateInd) {
  const auto i = Body<t_sm_CapiSmNsapiCause>(pp_Object);
  if (!spg_InUse(i.v_Nsapi)) {
    spg_Gd(DIN_GD_NON_BLOCKING, FN_DEACT_IND, i.v_Nsapi);
    return nullptr;
  }
  // The completion handler takes cause and NSAPI from these shared variables, so they must last
  // until then. The context stays allocated for now.
  v_Cause = i.v_Cause;
  v_CauseSelect = i.v_CauseSelect;
  v_spg_CurrentNsapi = i.v_Nsapi;
  spg_SmNsapi(CAPI_SM_PDP_DEACT_RSP, i.v_Nsapi);
  return a_spg_WaitPdPDeactivateInd;
}

SPG_HANDLER(spg1_031SmPdpDeactCompleteInd) { return DeactivationComplete(v_Cause, v_CauseSelect); }

// ---------------------------------------------------------------- modification by the network

SPG_HANDLER(spg1_050SmPdpModInd) {
  const auto i = Body<t_sm_CapiSmPdpModInd>(pp_Object);
  if (!spg_InUse(i.v_Nsapi)) {
    spg_Gd(DIN_GD_NON_BLOCKING, FN_MOD_IND, i.v_Nsapi);
    return a_spg_Idle;
  }
  v_spg_CurrentNsapi = i.v_Nsapi;
  // Either way the same wait state follows: an accepted change ends in
  // spg1_051SmPdpModCompleteInd, a refused one in spg1_052SmPdpDeactCnfOnModification.
  if (spg1_120CheckQos(&i.s_Qos, i.v_Nsapi)) {
    // Held back until the change is complete; only then is DCM told the new quality.
    s_Qos_Modified = i.s_Qos;
    spg_SmNsapi(CAPI_SM_PDP_MOD_RSP, i.v_Nsapi);
  } else {
    v_CauseSelect = SPG_CAUSE_SELECT;
    v_Cause = SPG_QOS_REFUSED;
    spg_SmNsapiCause(CAPI_SM_PDP_DEACT_REQ, i.v_Nsapi, SPG_CAUSE_SELECT, SPG_QOS_REFUSED);
  }
  return a_spg_WaitPdPModification;
}

SPG_HANDLER(spg1_051SmPdpModCompleteInd) {
  const u8 n = v_spg_CurrentNsapi;
  v_spg_CurrentNsapi = SPG_NO_NSAPI;
  if (!spg_InUse(n)) return a_spg_Idle;
  const t_spg_Nsapi_Context& e = *spg_Entry(n);
  t_spg_PdpModificationCompleteInd c{};
  c.s_Qos = s_Qos_Modified;
  c.v_Nsapi = n;
  spg_SendBody(e.v_Process, e.v_Instance, APPI_GCALL_PDP_MODIFICATION_COMPLETE_IND, c);
  return a_spg_Idle;
}

SPG_HANDLER(spg1_052SmPdpDeactCnfOnModification) {
  // The deactivation was our own answer to a quality below the minimum, so the cause is fixed at
  // 73/37 and DCM sees a completed deactivation.
  return DeactivationComplete(SPG_QOS_REFUSED, SPG_CAUSE_SELECT);
}

// ---------------------------------------------------------------- network activation, release, detach

SPG_HANDLER(spg1_040SmPdpActInd) {
  const u8 n = Body<t_sm_CapiSmPdpActInd>(pp_Object).v_Nsapi;
  if (!spg_InUse(n)) {
    spg_Gd(DIN_GD_NON_BLOCKING, FN_ACT_IND, n);
    return nullptr;
  }
  // A network activation is not supported: it is refused with 73/40 and the context on that NSAPI
  // is freed.
  spg_SmNsapiCause(CAPI_SM_PDP_ACT_ERR, n, SPG_CAUSE_SELECT, SPG_NOT_SUPPORTED);
  spg1_075DeallocateNsapi(n);
  return nullptr;
}

SPG_HANDLER(spg1_045SmRelInd) {
  const auto r = Body<t_sm_CapiSmRelInd>(pp_Object);
  for (u8 i = 0; i < SPG_NB_NSAPI; ++i) {
    const u8 n = static_cast<u8>(SPG_FIRST_NSAPI + i);
    if (!spg_InUse(n)) continue;
    const t_spg_Nsapi_Context& e = a_NsapiList[i];
    // Owners of aborted contexts were answered when they gave up, so only the others get a
    // RELEASE_IND, sent before the entry is freed.
    if (spg_AbortFind(n) == 0) {
      t_spg_PdpCause c{};
      c.v_Cause = r.v_Cause;
      c.v_CauseSelect = r.v_CauseSelect;
      spg_SendBody(e.v_Process, e.v_Instance, APPI_GCALL_PDP_RELEASE_IND, c);
    }
    spg1_075DeallocateNsapi(n);
  }
  // Every context is gone, so pending teardowns and remembered NSAPIs are dropped too; a late
  // answer must not act on an NSAPI handed out again.
  v_spg_AbortingNsapi[0] = 0;
  v_spg_MemorizedNsapi = v_spg_CurrentNsapi = SPG_NO_NSAPI;
  return a_spg_Idle;
}

SPG_HANDLER(spg1_060DisconnectInd) {
  const t_MsgHeader* m = spg_Msg(pp_Object);
  // The answer is a bare header to whoever sent the indication; no context is touched here.
  spg_Send(SenderProcess(m), SenderInstance(m), SPV_GCALL_DISCONNECT_RSP, nullptr, 0);
  return a_spg_Idle;
}
