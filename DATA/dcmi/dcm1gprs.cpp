// Data connection manager: a transaction instance's procedures on a GPRS
// PDP context, the IP stack's bring-up and interface events, and the state
// tables.
#include <cstring>

#include "dcm0int.h"
#include "spn.h"

namespace {

using State = const t_OperationDescriptor*;

// Finds the sender's record in the current instance by its identity and the application id at byte
// 12. The length must exceed 12 for that byte to exist, and dcm_Msg must have run first to set the
// instance. Gives null for a short message or an unknown sender.
t_dcm_ConnectedApplications* AppOf(const t_MsgHeader* m) {
  if (m->v_Length <= 12) return nullptr;
  return dcm3_17AppliFoundWithCurrentInstance(rtk_IdentityFields(m->s_Transmitter), reinterpret_cast<const u8*>(m)[12]);
}

bool Shared() { return dcm3_3SeveralAppliOnTransaction(); }

// Keeps the reason in the record, because the message that reports it may be sent much later, when
// the bearer is down.
void Cause(t_dcm_ConnectedApplications* a, u8 vp_Select, u8 vp_Cause) {
  a->v_CauseSelect = vp_Select;
  a->v_Cause = vp_Cause;
}

}  // namespace

// When shared, the record is freed here, so the caller must not touch it afterwards. When alone,
// the record has to survive: dcm_LastClosing finds it through its state, the bearer is closed, and
// the error is sent from the stored cause.
void dcm_FailStart(t_dcm_ConnectedApplications* a, u8 vp_Select, u8 vp_Cause) {
  Cause(a, vp_Select, vp_Cause);
  if (Shared()) {
    dcm3_9SendToMapiStartTransErr(a, vp_Select, vp_Cause);
    dcm_FreeAppli(a);
  } else {
    a->v_TransactionState = DCM_ST_START_FAILED;
  }
}

namespace {
void FailStart(t_dcm_ConnectedApplications* a, u8 vp_Select, u8 vp_Cause) { dcm_FailStart(a, vp_Select, vp_Cause); }

u8 IpCause(u32 vp_Instance) { return dcm_MapPppCause(_bsd_get_failure_cause(vp_Instance)); }

// Calls f for each occupied slot and does nothing without a context. The pointer is read before
// the call, so f may free the application it is given, but it must not free the context, whose
// slots are still being walked.
template <class F>
void ForEach(F f) {
  t_dcm_ContextTable* c = dcm_Ctx();
  if (!c) return;
  for (auto* a : c->p_ConnectedApplications)
    if (a) f(a);
}

// Sends a body to the GPRS supervisor in the name of the current instance. The header is added
// here, so callers pass the body alone.
void SendSpg(t_OperationType vp_Op, const void* pp_Body, u16 vp_Length) {
  auto* m = rtk_NewMsg<t_MsgHeader>(static_cast<u16>(sizeof(t_MsgHeader) + vp_Length));
  if (!m) return;
  std::memcpy(m + 1, pp_Body, vp_Length);
  // A message that could not be sent still belongs to this side and must be released.
  if (Rtk05_2SendMsgToProcess(rtk_MakeIdentity(v_dcm_CurrentInstance, PROCESS_DCM), rtk_MakeIdentity(0, PROCESS_SPG),
                              vp_Op, m) != RTK_OK)
    RtkReleaseMemory(m);
}

// Just sends the request. The context and its records stay until the supervisor's answer is
// handled in PdpDeactivation.
void Deactivate() {
  const t_dcm_ContextTable* c = dcm_Ctx();
  const u8 vl_Nsapi = c ? c->v_NSapi : u8{0};
  SendSpg(APPI_GCALL_PDP_DEACTIVATE_REQ, &vl_Nsapi, 1);
}

// A detach when the last GPRS transaction goes away during attachment.
void DetachIfLast() {
  // Both callers free their own context before this count, so it is about the other transactions.
  if (dcm3_40GetNbOfGprsConnections() != 0) return;
  // Senders take the current instance as their source, so it is set to 0 for this one request and
  // then put back for the rest of the handler.
  const u8 vl_Current = v_dcm_CurrentInstance;
  v_dcm_CurrentInstance = 0;
  const u8 b[] = {64, 0};
  dcm_SendAppi(rtk_MakeIdentity(0, PROCESS_SPN), APPI_NET_GPRS_SWITCH_CLASS_REQ, b, sizeof b);
  v_dcm_CurrentInstance = vl_Current;
}

}  // namespace

// Depends on the cause stored earlier by the failing step.
void dcm3_30StartError(const t_dcm_ConnectedApplications* a) {
  dcm3_9SendToMapiStartTransErr(a, a->v_CauseSelect, a->v_Cause);
}

// ---------------------------------------------------------------- IP stack

void dcm_StackUp(t_dcm_ConnectedApplications* a) {
  const t_dcm_ContextTable* c = dcm_Ctx();
  if (!c) return;
  t_ipstack_IPNetDesc d{};
  t_ipstack_Pco vl_Pco{};
  const t_dcm_LoginPassword* l = nullptr;
  // On GPRS the stack gets the values negotiated at activation, so StoreActivation must have run
  // before.
  if (c->v_BearerType == DCM_BEARER_GPRS) {
    d.v_Type = 2;
    d.v_Nsapi = c->v_NSapi;
    const t_spg_PdpAddressInfo& pa = c->s_PdPAddressInfoNeg;
    if (pa.v_Length >= 4)
      d.v_LocalAddr = static_cast<u32>(pa.a_AddressInfo[0] << 24 | pa.a_AddressInfo[1] << 16 |
                                       pa.a_AddressInfo[2] << 8 | pa.a_AddressInfo[3]);
    const t_dcm_GprsBearerProfile& g = c->u_BearerProfile.u_BearerProfile.s_Gprs;
    // The profile holds either a login or a ready PCO in the same union, so the login may be read
    // only when the type is 0.
    if (g.v_IdOrPcoType == 0) l = &g.u_IdOrPco.s_LoginPassword;
    vl_Pco.v_Length = c->s_PcoNeg.v_Length;
    std::memcpy(vl_Pco.a_PcoValue, c->s_PcoNeg.a_PcoValue, sizeof vl_Pco.a_PcoValue);
    // Points to a local copy that is valid until this function returns.
    d.p_Pco = &vl_Pco;
  } else {
    d.v_Type = 1;
    d.v_Nsapi = 255;
    d.v_LocalAddr = 65535;
    l = &c->u_BearerProfile.u_BearerProfile.s_Csd.s_LoginPassword;
    d.p_Pco = &vl_Pco;
  }
  d.v_AppId = {a->s_ProcessIdentity.v_ProcessName, a->s_ProcessIdentity.v_FsmInstance};
  d.v_DcmId = {PROCESS_DCM, v_dcm_CurrentInstance};
  if (l) {
    // The start checks kept both within 31 characters.
    d.v_UsernameLen = static_cast<u16>(strnlen(l->a_UserName, sizeof d.a_Username - 1));
    d.v_PasswordLen = static_cast<u16>(strnlen(l->a_Password, sizeof d.a_Password - 1));
    // The lengths stop one short of the field size and the descriptor starts zeroed, so both
    // strings keep a terminating zero.
    std::memcpy(d.a_Username, l->a_UserName, d.v_UsernameLen);
    std::memcpy(d.a_Password, l->a_Password, d.v_PasswordLen);
  }
  u16 vl_Instance = 0xFFFF;
  // A refusal is reported at once through FailStart, which may free the record; hence the
  // immediate return.
  if (_bsd_stack_up(&d, &vl_Instance) != 0) {
    FailStart(a, DCM_SELECT_IP, IpCause(vl_Instance));
    return;
  }
  // Success means that the interface is on its way, not up. The start is confirmed later by
  // dcm_InterfaceEvent, which finds the record through this status and instance number.
  a->v_StackStatus = DCM_IF_COMING;
  a->v_PPPInstance = vl_Instance;
}

void dcm_StackDown(t_dcm_ConnectedApplications* a) {
  // When the stack accepts the request, the status is left alone and the interface event completes
  // the work. The rest handles a refusal, where the closing is finished right here.
  if (_bsd_stack_down(a->v_PPPInstance) != -1) return;
  if (Shared()) {
    // The state chooses the answer, so callers must set it before calling. States 2 and 5 get a
    // stop confirmation, 0 and 1 a start error, and the others are freed without a message. The
    // record is gone afterwards.
    if (a->v_TransactionState == DCM_ST_STOP_BEFORE_UP || a->v_TransactionState == DCM_ST_STOP_WHILE_UP)
      dcm3_11SendToMapiStopTransCnf(a);
    else if (a->v_TransactionState <= DCM_ST_START_FAILED)
      dcm3_9SendToMapiStartTransErr(a, DCM_SELECT_IP, IpCause(a->v_PPPInstance));
    dcm_FreeAppli(a);
  } else {
    // The last application keeps its record; marking the interface down lets dcm_LastClosing
    // select it.
    a->v_StackStatus = DCM_IF_DOWN;
  }
}

bool dcm_InterfaceEvent(const t_MsgHeader* m, bool) {
  if (m->v_Length < sizeof(t_tcpip_SockNotificationInd)) return false;
  const auto n = upv_Body<t_tcpip_SockNotificationInd>(m);
  t_dcm_ConnectedApplications* a = nullptr;
  ForEach([&](t_dcm_ConnectedApplications* x) {
    // A record whose interface is down is skipped, so an old or unset instance number cannot
    // match.
    if (!a && x->v_StackMode == DCM_STACK_OWN && x->v_StackStatus != DCM_IF_DOWN && x->v_PPPInstance == n.v_AppInstance)
      a = x;
  });
  if (!a) return false;
  if (n.v_Event == IPSTACK_EV_IF_UP) {
    a->v_StackStatus = DCM_IF_UP;
    // An application that asked to stop while the interface was coming up gets no start
    // confirmation; just its status changes.
    if (a->v_TransactionState == DCM_ST_STARTING) {
      dcm3_15SendToMapiStartTransCnf(a);
      a->v_TransactionState = DCM_ST_ACTIVE;
    }
    return true;
  }
  // Other events for a known application count as handled but change nothing.
  if (n.v_Event != IPSTACK_EV_IF_DOWN && n.v_Event != IPSTACK_EV_IF_FAILED) return true;
  a->v_StackStatus = n.v_Event == IPSTACK_EV_IF_DOWN ? DCM_IF_DOWN : DCM_IF_FAILED;
  switch (a->v_TransactionState) {
    case DCM_ST_STARTING:
      FailStart(a, DCM_SELECT_IP, IpCause(a->v_PPPInstance));
      break;
    // The application has already acknowledged the stop, so it is removed without a message. The
    // last one is left for the end checks, which still need it.
    case DCM_ST_ASYNC_ACK:
      if (Shared()) dcm_FreeAppli(a);
      break;
    // A shared application can be confirmed now because the bearer stays for the others. The last
    // one waits for its confirmation until the bearer is closed.
    case DCM_ST_STOP_WHILE_UP:
      if (Shared()) {
        dcm3_33SendToMapiStopCounterInd(a);
        dcm3_11SendToMapiStopTransCnf(a);
        dcm_FreeAppli(a);
      }
      break;
    // The application did not ask for this, so it is told the cause and stays in ASYNC_STOP until
    // it responds.
    case DCM_ST_ACTIVE:
      a->v_TransactionState = DCM_ST_ASYNC_STOP;
      Cause(a, DCM_SELECT_IP, IpCause(a->v_PPPInstance));
      dcm3_14SendToMapiAsyncStopTransInd(a);
      break;
    default: break;
  }
  return true;
}

// ---------------------------------------------------------------- end checks

// The one application left, when it is in a closing state with its
// interface down or failed.
t_dcm_ConnectedApplications* dcm_LastClosing() {
  if (dcm3_20NumberOfAppliConnected() != 1) return nullptr;
  t_dcm_ConnectedApplications* a = nullptr;
  ForEach([&](t_dcm_ConnectedApplications* x) { a = x; });
  // DCM_ST_ASYNC_STOP is left out on purpose: the application has yet to respond, and its record
  // must not vanish before that.
  const u8 s = a->v_TransactionState;
  const bool closing = s == DCM_ST_START_FAILED || s == DCM_ST_STOP_BEFORE_UP || s == DCM_ST_ASYNC_ACK ||
                       s == DCM_ST_STOP_WHILE_UP;
  return (a->v_StackStatus == DCM_IF_DOWN || a->v_StackStatus == DCM_IF_FAILED) && closing ? a : nullptr;
}

// Ends the transaction when no application is left, or when the last one is closing and the bearer
// is already down. Otherwise it returns pp_Stay.
State dcm3_28GprsCheckIfAllAppliAreDisconnected(State pp_Stay) {
  t_dcm_ContextTable* c = dcm_Ctx();
  if (!c) return a_dcm_Idle;
  if (dcm3_20NumberOfAppliConnected() == 0) {
    dcm_FreeContext();
    return a_dcm_Idle;
  }
  t_dcm_ConnectedApplications* a = dcm_LastClosing();
  if (!a || c->v_CallConnectionState != DCM_NOT_CONNECTED) return pp_Stay;
  // The final answer is built from the record, so it goes out before the context is freed. An
  // application in ASYNC_ACK has already responded and gets none.
  if (a->v_TransactionState == DCM_ST_START_FAILED)
    dcm3_30StartError(a);
  else if (a->v_TransactionState != DCM_ST_ASYNC_ACK)
    dcm3_11SendToMapiStopTransCnf(a);
  dcm_SendToController(DCM_END_COMMUNICATION_IND, nullptr, 0);
  dcm_FreeContext();
  return a_dcm_Idle;
}

// Counterpart of dcm3_28 for a bearer that is still connected: once the last application is
// closing with its interface down, the context is deactivated and the answer waits for the result.
State dcm3_29GprsCheckIfCallMustbeDisconnected(State pp_Stay) {
  const t_dcm_ContextTable* c = dcm_Ctx();
  if (!c || c->v_CallConnectionState != DCM_CONNECTED || !dcm_LastClosing()) return pp_Stay;
  Deactivate();
  return a_dcm_PdpDeactivation;
}

namespace {
// Tries to end the transaction first and closes the bearer only if that changed nothing. For
// example, a last application in state 5 with its interface down and the bearer CONNECTED passes
// the first check and makes the second send the deactivation.
State Checks(State pp_Stay) {
  const State s = dcm3_28GprsCheckIfAllAppliAreDisconnected(pp_Stay);
  return s == pp_Stay ? dcm3_29GprsCheckIfCallMustbeDisconnected(pp_Stay) : s;
}
void StopTreatment(t_dcm_ConnectedApplications* a) { dcm_StopTreatment(a); }
}  // namespace

void dcm_StopTreatment(t_dcm_ConnectedApplications* a) {
  // The state moves on before the stack is taken down, since dcm_StackDown may free the record. An
  // interface that is not up needs no request.
  if (a->v_TransactionState == DCM_ST_ASYNC_STOP) a->v_TransactionState = DCM_ST_ASYNC_ACK;
  if (a->v_StackStatus == DCM_IF_UP) dcm_StackDown(a);
}

// ---------------------------------------------------------------- activation

State dcm3_36BuildPdpActivationReq() {
  t_dcm_ContextTable* c = dcm_Ctx();
  if (!c) return a_dcm_Idle;
  const t_dcm_GprsBearerProfile& g = c->u_BearerProfile.u_BearerProfile.s_Gprs;
  t_spg_PdpActivateReq r{};
  t_spg_GprsBearerProfile& p = r.s_GprsBearerProfile;
  p.s_Qos = g.s_QoS;
  p.s_QosMin = g.s_QoSMin;
  p.s_PdpAddressInfo = g.s_PdPAddressInfo;
  p.s_PdpType = g.s_PdPType;
  p.s_Apn = g.s_Apn;
  p.v_HComp = g.v_HComp;
  p.v_DComp = g.v_DComp;
  // A login has to be encoded into a PCO for the network, while a PCO supplied by the application
  // is passed on unchanged.
  if (g.v_IdOrPcoType == 0) {
    t_PCORequest q{};
    q.optionFlags = 0x16;
    const t_dcm_LoginPassword& l = g.u_IdOrPco.s_LoginPassword;
    q.username_len = static_cast<u8>(strnlen(l.a_UserName, sizeof q.username));
    q.password_len = static_cast<u8>(strnlen(l.a_Password, sizeof q.password));
    std::memcpy(q.username, l.a_UserName, q.username_len);
    std::memcpy(q.password, l.a_Password, q.password_len);
    t_ipstack_Pco vl_Pco{};
    // Nothing has been sent to the supervisor yet, so a PCO that fails to encode or does not fit
    // ends the start directly: each application gets the error and the instance returns to Idle.
    if (_bsd_encode_pco(&q, &vl_Pco) < 0 || vl_Pco.v_Length > sizeof p.s_Pco.a_PcoValue) {
      ForEach([](t_dcm_ConnectedApplications* a) { dcm3_9SendToMapiStartTransErr(a, DCM_SELECT_IP, DCM_IP_PCO); });
      dcm_FreeContext();
      return a_dcm_Idle;
    }
    p.s_Pco.v_Length = vl_Pco.v_Length;
    std::memcpy(p.s_Pco.a_PcoValue, vl_Pco.a_PcoValue, vl_Pco.v_Length);
  } else {
    p.s_Pco = g.u_IdOrPco.s_Pco;
  }
  r.v_Process = PROCESS_PPP;
  ForEach([&](t_dcm_ConnectedApplications* a) {
    r.v_Process = a->v_StackMode == DCM_STACK_PPP_SERVER ? u8{PROCESS_PPPS} : u8{PROCESS_PPP};
  });
  r.v_Instance = 0;
  // SendSpg adds its own header, so the body starts at the profile and the header's size is taken
  // off. This relies on the profile being the first member after s_Header.
  SendSpg(APPI_GCALL_PDP_ACTIVATE_REQ, &r.s_GprsBearerProfile, sizeof r - sizeof r.s_Header);
  return a_dcm_PdpActivation;
}

namespace {

// The context's values from the supervisor's confirmation; a PCO longer
// than its field is dropped whole (the IP stack then has no DNS from it).
void StoreActivation(t_dcm_ContextTable* c, const t_MsgHeader* m) {
  const auto k = upv_Body<t_spg_PdpActivateCnf>(m);
  // From here on the end checks must deactivate the context before the transaction can end.
  c->v_CallConnectionState = DCM_CONNECTED;
  c->v_NSapi = k.v_Nsapi;
  c->s_PdPAddressInfoNeg = k.s_PdpAddressInfo;
  // The length is trusted by later readers, so an address that claims more than its field holds is
  // cleared as a whole.
  if (c->s_PdPAddressInfoNeg.v_Length > sizeof c->s_PdPAddressInfoNeg.a_AddressInfo) c->s_PdPAddressInfoNeg = {};
  c->s_QoSNeg = k.s_Qos;
  c->s_PcoNeg = k.s_Pco;
  if (c->s_PcoNeg.v_Length > sizeof c->s_PcoNeg.a_PcoValue) {
    dcm_Gd(0x6F040C01);
    c->s_PcoNeg = {};
  }
}

}  // namespace

DCM_HANDLER(dcm4_12ActivationPdpActivateCnf) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  t_dcm_ContextTable* c = dcm_Ctx();
  if (!c) return nullptr;
  // A truncated confirmation is logged and ignored, and the instance keeps waiting in
  // PdpActivation.
  if (m->v_Length < sizeof(t_spg_PdpActivateCnf)) {
    dcm_Gd(0x6F040C02);
    return nullptr;
  }
  StoreActivation(c, m);
  if (dcm3_20NumberOfAppliConnected() == 0) {
    dcm_Gd(0x6F040C00);
    return nullptr;
  }
  for (auto* a : c->p_ConnectedApplications) {
    if (!a) continue;
    dcm3_32SendToMapiStartCounterInd(a);
    // In server mode this side brings up no IP stack, so the start is confirmed as soon as the
    // context is active.
    if (a->v_StackMode == DCM_STACK_PPP_SERVER) {
      dcm3_15SendToMapiStartTransCnf(a);
      a->v_TransactionState = DCM_ST_ACTIVE;
      return a_dcm_PdpActivated;
    }
    if (a->v_StackMode == DCM_STACK_OWN)
      dcm_StackUp(a);
    else
      dcm_Gd(0x6F040C00);
  }
  // dcm_StackUp may have failed or freed records, so the slots are scanned again to see whether a
  // start is still pending.
  bool vl_Starting = false;
  t_dcm_ConnectedApplications* first = nullptr;
  ForEach([&](t_dcm_ConnectedApplications* a) {
    vl_Starting |= a->v_TransactionState == DCM_ST_STARTING;
    if (!first) first = a;
  });
  if (vl_Starting) return a_dcm_PdpActivated;
  // No start survived, so the context just activated is closed again. A remaining record is marked
  // failed so that dcm4_27 answers it when the deactivation ends.
  if (first) first->v_TransactionState = DCM_ST_START_FAILED;
  Deactivate();
  return a_dcm_PdpDeactivation;
}

// ---------------------------------------------------------------- Idle

DCM_HANDLER(dcm4_10IdleStartTransReq) {
  // Called for its side effect: it sets the current instance on which dcm_Ctx depends.
  dcm_Msg(pp_Object);
  t_dcm_ContextTable* c = dcm_Ctx();
  if (!c) return nullptr;
  if (c->v_BearerType != DCM_BEARER_GPRS) return dcm_CsdSetup();
  // State 2 allows activation at once; the same value is expected from the confirmation in dcm4_5.
  // Otherwise the controller is asked for the class change and this instance waits.
  if (s_dcm_BearersInfos.v_GprsNetworkRegistrationState == 2) return dcm3_36BuildPdpActivationReq();
  const u8 b[] = {2, 1};
  dcm_SendToController(APPI_NET_GPRS_SWITCH_CLASS_REQ, b, sizeof b);
  return a_dcm_GprsAttachment;
}

DCM_HANDLER(dcm4_11StopTransErr) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  // The answer is addressed from the message itself because there may be no record. Without an
  // application id nothing can be answered.
  if (m->v_Length > 12)
    dcm3_10SendToMapiStopTransErr(rtk_IdentityFields(m->s_Transmitter), reinterpret_cast<const u8*>(m)[12],
                                  DCM_SELECT, DCM_INVALID);
  return nullptr;
}

DCM_HANDLER(dcm4_0Consume) {
  dcm_Msg(pp_Object);
  return nullptr;
}

// ---------------------------------------------------------------- GprsAttachment

DCM_HANDLER(dcm4_5AttachSwitchClassCnf) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  if (!dcm_Ctx()) return a_dcm_Idle;
  if (m->v_Length > 12 && reinterpret_cast<const u8*>(m)[12] == 2) return dcm3_36BuildPdpActivationReq();
  // Any other class, or a message too short to hold one, refuses the start for all waiting
  // applications.
  ForEach([](t_dcm_ConnectedApplications* a) { dcm3_9SendToMapiStartTransErr(a, DCM_SELECT, DCM_REFUSED); });
  dcm_FreeContext();
  return a_dcm_Idle;
}

DCM_HANDLER(dcm4_6AttachStopTransReq) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  t_dcm_ConnectedApplications* a = AppOf(m);
  if (!a) return dcm4_11StopTransErr(pp_Object);
  // The confirmation reads the record, so it must precede the freeing. The attachment goes on if
  // other applications still wait for it.
  dcm3_11SendToMapiStopTransCnf(a);
  dcm_FreeAppli(a);
  if (dcm3_20NumberOfAppliConnected() != 0) return nullptr;
  dcm_FreeContext();
  DetachIfLast();
  return a_dcm_Idle;
}

DCM_HANDLER(dcm4_7AttachStopAll) {
  dcm_Msg(pp_Object);
  ForEach([](t_dcm_ConnectedApplications* a) { dcm3_9SendToMapiStartTransErr(a, DCM_SELECT, DCM_STOPPED); });
  dcm_FreeContext();
  DetachIfLast();
  return a_dcm_Idle;
}

// ---------------------------------------------------------------- PdpActivation

namespace {
// Every application answered with the cause of an error or release, or
// the stop confirmation; the context freed.
State AnswerAllAndFree(u8 vp_Select, u8 vp_Cause) {
  ForEach([&](t_dcm_ConnectedApplications* a) {
    if (a->v_TransactionState == DCM_ST_STOP_BEFORE_UP)
      dcm3_11SendToMapiStopTransCnf(a);
    else
      dcm3_9SendToMapiStartTransErr(a, vp_Select, vp_Cause);
  });
  dcm_FreeContext();
  return a_dcm_Idle;
}

// Select and cause of an activation error {select, cause} or a release {cause, select}.
void ErrCause(const t_MsgHeader* m, u8* pp_Select, u8* pp_Cause) {
  // For a body of 8, 3 an error gives select 8 and cause 3, while a release gives select 3 and
  // cause 8. A body under two bytes gives zero for both.
  const u8* b = reinterpret_cast<const u8*>(m) + sizeof(t_MsgHeader);
  const bool ok = m->v_Length >= sizeof(t_MsgHeader) + 2;
  const bool release = m->v_OperationType == APPI_GCALL_PDP_RELEASE_IND;
  *pp_Select = ok ? b[release ? 1 : 0] : u8{0};
  *pp_Cause = ok ? b[release ? 0 : 1] : u8{0};
}
}  // namespace

DCM_HANDLER(dcm4_13ActivationErr) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  u8 s, c;
  ErrCause(m, &s, &c);
  return AnswerAllAndFree(s, c);
}

DCM_HANDLER(dcm4_14ActivationStopTransReq) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  t_dcm_ConnectedApplications* a = AppOf(m);
  if (!a) return dcm4_11StopTransErr(pp_Object);
  // With others still waiting, just this application leaves and the activation continues.
  if (Shared()) {
    dcm3_11SendToMapiStopTransCnf(a);
    dcm_FreeAppli(a);
    return nullptr;
  }
  // The activation is still unanswered, so the confirmation is held back until dcm4_27 sees the
  // end; a late activation result is accepted in that state.
  a->v_TransactionState = DCM_ST_STOP_BEFORE_UP;
  Deactivate();
  return a_dcm_PdpDeactivation;
}

DCM_HANDLER(dcm4_15ActivationStopAll) {
  dcm_Msg(pp_Object);
  // Applications are marked rather than answered; dcm4_27 sends the stored DCM_STOPPED cause once
  // the deactivation is over.
  ForEach([](t_dcm_ConnectedApplications* a) {
    a->v_TransactionState = DCM_ST_START_FAILED;
    Cause(a, DCM_SELECT, DCM_STOPPED);
  });
  Deactivate();
  return a_dcm_PdpDeactivation;
}

// ---------------------------------------------------------------- PdpActivated

DCM_HANDLER(dcm4_17ActivatedStartTransReq) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  t_dcm_ConnectedApplications* a = AppOf(m);
  if (!a) return nullptr;
  // The context is already up, so an application that joins in server mode is confirmed without
  // any network procedure.
  if (a->v_StackMode == DCM_STACK_PPP_SERVER) {
    dcm3_32SendToMapiStartCounterInd(a);
    dcm3_15SendToMapiStartTransCnf(a);
    a->v_TransactionState = DCM_ST_ACTIVE;
  } else if (a->v_StackMode == DCM_STACK_OWN) {
    dcm_StackUp(a);
    if (a->v_StackStatus == DCM_IF_COMING) dcm3_32SendToMapiStartCounterInd(a);
  } else {
    dcm_Gd(0x6F040C00);
  }
  return nullptr;
}

DCM_HANDLER(dcm4_16ActivatedPdpStopTransReq) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  t_dcm_ConnectedApplications* a = AppOf(m);
  if (!a) {
    dcm_Gd(0x6F011500);
    return nullptr;
  }
  switch (a->v_TransactionState) {
    case DCM_ST_ACTIVE:
      if (a->v_StackMode == DCM_STACK_PPP_SERVER && Shared()) {
        dcm3_33SendToMapiStopCounterInd(a);
        dcm3_11SendToMapiStopTransCnf(a);
        dcm_FreeAppli(a);
      } else {
        // The state is set first because dcm_StackDown picks its answer from it when the stack
        // refuses.
        a->v_TransactionState = DCM_ST_STOP_WHILE_UP;
        if (a->v_StackMode == DCM_STACK_OWN) dcm_StackDown(a);
      }
      break;
    case DCM_ST_STARTING:
      a->v_TransactionState = DCM_ST_STOP_BEFORE_UP;
      // An interface on its way must be taken down first. If there is none, a shared application
      // leaves at once, and a last one is caught by the check at the end: state 2 with the
      // interface DOWN starts the deactivation.
      if (a->v_StackStatus == DCM_IF_COMING) {
        dcm_StackDown(a);
      } else if (Shared()) {
        dcm3_33SendToMapiStopCounterInd(a);
        dcm3_11SendToMapiStopTransCnf(a);
        dcm_FreeAppli(a);
      }
      break;
    // The stop request crossed the indication already sent to the application, so it is taken as
    // the response.
    case DCM_ST_ASYNC_STOP: StopTreatment(a); return Checks(nullptr);
    default: break;
  }
  return dcm3_29GprsCheckIfCallMustbeDisconnected(nullptr);
}

DCM_HANDLER(dcm4_18AsyncStopTransRsp) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  if (t_dcm_ConnectedApplications* a = AppOf(m)) {
    // Setting ASYNC_STOP first makes StopTreatment move on to ASYNC_ACK whatever the state was.
    a->v_TransactionState = DCM_ST_ASYNC_STOP;
    StopTreatment(a);
  }
  return Checks(nullptr);
}

DCM_HANDLER(dcm4_19ActivatedReleaseInd) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  t_dcm_ContextTable* c = dcm_Ctx();
  if (!c) return a_dcm_Idle;
  u8 s = 0, k = 0;
  if (m->v_OperationType == APPI_GCALL_PDP_RELEASE_IND) {
    ErrCause(m, &s, &k);
  } else if (m->v_Length >= sizeof(t_MsgHeader) + 3) {
    // This indication has cause and select as its second and third bytes: a body of 5, 8, 3 gives
    // cause 8 and select 3. A shorter one leaves both zero.
    const u8* b = reinterpret_cast<const u8*>(m) + sizeof(t_MsgHeader);
    k = b[1];
    s = b[2];
  }
  ForEach([&](t_dcm_ConnectedApplications* a) {
    // Stored before the state is examined, because the messages that follow report it from the
    // record.
    Cause(a, s, k);
    if (a->v_StackMode == DCM_STACK_OWN && a->v_TransactionState == DCM_ST_STARTING) {
      a->v_TransactionState = DCM_ST_START_FAILED;
      dcm_StackDown(a);
    } else if (a->v_TransactionState == DCM_ST_ACTIVE) {
      a->v_TransactionState = DCM_ST_ASYNC_STOP;
      dcm3_14SendToMapiAsyncStopTransInd(a);
      dcm3_33SendToMapiStopCounterInd(a);
    }
  });
  // The network has closed the context, so no deactivation may be sent. With this flag the checks
  // can end the transaction directly; otherwise PdpDeactivation waits for the remaining
  // applications.
  c->v_CallConnectionState = DCM_NOT_CONNECTED;
  return Checks(a_dcm_PdpDeactivation);
}

DCM_HANDLER(dcm4_20ModificationCompleteInd) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  t_dcm_ContextTable* c = dcm_Ctx();
  // A short message leaves the negotiated values as they were.
  if (c && m->v_Length >= sizeof(t_spg_PdpModificationCompleteInd))
    c->s_QoSNeg = upv_Body<t_spg_PdpModificationCompleteInd>(m).s_Qos;
  return nullptr;
}

DCM_HANDLER(dcm4_22ActivatedStopAll) {
  dcm_Msg(pp_Object);
  // Unlike a network release, the context is still connected here, so the checks may go on to send
  // a deactivation. Active applications must first respond to their indication.
  ForEach([](t_dcm_ConnectedApplications* a) {
    Cause(a, DCM_SELECT, DCM_STOPPED);
    if (a->v_TransactionState == DCM_ST_STARTING) {
      a->v_TransactionState = DCM_ST_START_FAILED;
      if (a->v_StackStatus != DCM_IF_DOWN) dcm_StackDown(a);
    } else if (a->v_TransactionState == DCM_ST_ACTIVE) {
      a->v_TransactionState = DCM_ST_ASYNC_STOP;
      dcm3_14SendToMapiAsyncStopTransInd(a);
    }
  });
  return Checks(a_dcm_PdpDeactivation);
}

DCM_HANDLER(dcm4_21GprsTcpIpNotificationInd) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  // The checks run whatever the result, since an interface that went down may have been the last
  // thing keeping the context open.
  dcm_InterfaceEvent(m, true);
  return Checks(nullptr);
}

// ---------------------------------------------------------------- PdpDeactivation

DCM_HANDLER(dcm4_23DeactivationStartTransReq) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  // The context is on its way out, so a newcomer is refused and its record removed; otherwise it
  // would hold up the end of the transaction.
  if (t_dcm_ConnectedApplications* a = AppOf(m)) {
    dcm3_9SendToMapiStartTransErr(a, DCM_SELECT, DCM_NO_RESOURCES);
    dcm_FreeAppli(a);
  }
  return nullptr;
}

DCM_HANDLER(dcm4_24DeactivationStopTransReq) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  dcm4_11StopTransErr(pp_Object);
  if (t_dcm_ConnectedApplications* a = AppOf(m)) StopTreatment(a);
  return Checks(nullptr);
}

DCM_HANDLER(dcm4_25DeactivationAsyncRsp) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  // This response takes the application from ASYNC_STOP to ASYNC_ACK, the step without which
  // dcm_LastClosing would not let the transaction end.
  if (t_dcm_ConnectedApplications* a = AppOf(m)) StopTreatment(a);
  return Checks(nullptr);
}

DCM_HANDLER(dcm4_26LateActivateCnf) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  t_dcm_ContextTable* c = dcm_Ctx();
  if (!c || m->v_Length < sizeof(t_spg_PdpActivateCnf)) return nullptr;
  // The activation succeeded after its stop had been requested. The values are stored and the
  // counters started, so that the counter stop in dcm4_27 has its match, but no IP stack is
  // brought up.
  StoreActivation(c, m);
  ForEach([](t_dcm_ConnectedApplications* a) { dcm3_32SendToMapiStartCounterInd(a); });
  return nullptr;
}

DCM_HANDLER(dcm4_27DeactivationEnd) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  t_dcm_ContextTable* c = dcm_Ctx();
  if (!c) return a_dcm_Idle;
  // An activation error means that the context did not come up, so there is no counter to stop.
  const bool vl_Counters = m->v_OperationType != APPI_GCALL_PDP_ACTIVATE_ERR;
  // Must be set before the checks, which end the transaction only when the bearer is not
  // connected.
  c->v_CallConnectionState = DCM_NOT_CONNECTED;
  ForEach([&](t_dcm_ConnectedApplications* a) {
    if (vl_Counters) dcm3_33SendToMapiStopCounterInd(a);
    // Failed starts and requested stops get their delayed answers now. ASYNC_STOP and ASYNC_ACK
    // records stay for the checks or for the application's response.
    const u8 s = a->v_TransactionState;
    if (s == DCM_ST_START_FAILED) {
      dcm3_30StartError(a);
      dcm_FreeAppli(a);
    } else if (s == DCM_ST_STOP_BEFORE_UP || s == DCM_ST_STOP_WHILE_UP) {
      dcm3_11SendToMapiStopTransCnf(a);
      dcm_FreeAppli(a);
    }
  });
  return Checks(nullptr);
}

DCM_HANDLER(dcm4_28DeactivationNotification) {
  const t_MsgHeader* m = dcm_Msg(pp_Object);
  // Interface events can still arrive during the closing, and the last one may be what allows the
  // return to Idle.
  dcm_InterfaceEvent(m, true);
  return Checks(nullptr);
}
