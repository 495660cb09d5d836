// The SM entities: one PDP context each, activated, modified and
// deactivated for the GPRS call supervisor.
#include <cstring>

#include "din3gd.h"
#include "rtke.h"
#include "sm0int.h"
#include "spvgcalli.h"

// Runs the PDP contexts, one per process instance, between the network, SNDCP and the call
// supervisor. A handler first calls Take, which points the shared p_Ctx, v_Entity and p_In at the
// current input; the helpers work on these, so they are valid only after it. Messages needed later
// are held in the context: p_MsgToRepeat feeds repeats and SNDCP indications, p_DeactivateMsg
// keeps a network deactivation that arrived while SNDCP was busy. Replies must be sent before the
// context is cleared, because they read its NSAPI and transaction from there.
t_sm_Context a_sm_EntityContextTable[SM_NB_ENTITIES];
// Set to 1 together with v_sm_StoredSmEntity to mark one entity's activation request;
// SM_NB_ENTITIES there means that no entity is marked.
u8 v_sm_PDPActReqDuringRAU;
u8 v_sm_StoredSmEntity = SM_NB_ENTITIES;

namespace {

enum : u32 {
  GD_IDLE_OTHER = 0xD6010101u, GD_NET_PARSE = 0xD6010200u, GD_ADDR_TYPE = 0xD6010301u, GD_ADDR = 0xD6010302u,
  GD_ACT_OTHER = 0xD6020101u, GD_ACC_HELD = 0xD6020300u, GD_REJ_HELD = 0xD6020400u, GD_DEACT_TWICE = 0xD6020501u,
  GD_STATUS = 0xD6020700u, GD_SNDCP_HELD = 0xD6020800u, GD_SNDCP_STATE = 0xD6020900u, GD_T3380_HELD = 0xD6020B00u,
  GD_TSNDCP_HELD = 0xD6020C00u, GD_DEACTPEN_OTHER = 0xD6030101u, GD_DEACT_ORIG = 0xD6030300u,
  GD_DEACT_ORIG_SM = 0xD6030301u, GD_DEACTPEN_ORIG = 0xD6030500u, GD_ACTIVE_OTHER = 0xD6040101u,
  GD_CAPI_SELECT = 0xD6040200u, GD_NET_DEACT_ORIG = 0xD6040400u, GD_MOD_HELD = 0xD6040600u,
  GD_SHORT = 0xD6000C00u,
};
enum : u8 { SM_CAUSE_SELECT_SNDCP = 254, SNDCP_REPEAT = 252 };

// The entity of the input and its record.
t_sm_Context* p_Ctx;
u8 v_Entity;
t_MsgHeader* p_In;

// The user data is the entity number that sm0_01InitProcess stored. A value outside the table
// selects entity 0, so the index stays in range. p_In is nullptr when the input is not a message,
// which is why handlers test it.
void Take(t_RtkObject* pp_Object) {
  v_Entity = static_cast<u8>(pp_Object->v_UserData < SM_NB_ENTITIES ? pp_Object->v_UserData : 0);
  p_Ctx = &a_sm_EntityContextTable[v_Entity];
  p_In = pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE ? pp_Object->u_ReceivedObj.p_MessageAddress : nullptr;
}

// The input's body as T when it is long enough; a shorter one is reported.
template <typename T>
const T* In() {
  // v_Length counts the header too, so the body size is added to it. The report carries the low
  // octet of the operation, which fits because GD_SHORT ends in a zero octet.
  if (p_In == nullptr || p_In->v_Length < sizeof(t_MsgHeader) + sizeof(T)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_SHORT | (p_In != nullptr ? p_In->v_OperationType & 0xFF : 0));
    return nullptr;
  }
  return reinterpret_cast<const T*>(p_In + 1);
}
// CAPI records carry their header; vp_Length is theirs.
template <typename T>
const T* InCapi(u16 vp_Length) {
  // vp_Length already covers the header, so nothing is added here, unlike in In.
  if (p_In == nullptr || p_In->v_Length < vp_Length) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_SHORT | (p_In != nullptr ? p_In->v_OperationType & 0xFF : 0));
    return nullptr;
  }
  return reinterpret_cast<const T*>(p_In);
}
// Makes no length check: the messages in the two slots went through In before Hold. The caller
// must know which type is held, usually by testing v_OperationType.
template <typename T>
const T* HeldAs(const t_MsgHeader* pp_Msg) {
  return reinterpret_cast<const T*>(pp_Msg + 1);
}

// Keeps a received message beyond its handler by taking a link on it; Release gives that link
// back. A message already in the slot is released first, so a slot owns at most one.
void Hold(t_MsgHeader** pp_Slot, t_MsgHeader* pp_Msg) {
  if (*pp_Slot != nullptr) RtkReleaseMemory(*pp_Slot);
  RtkLinkMemory(pp_Msg);
  *pp_Slot = pp_Msg;
}
void Release(t_MsgHeader** pp_Slot) {
  if (*pp_Slot != nullptr) RtkReleaseMemory(*pp_Slot);
  *pp_Slot = nullptr;
}

// The sender is the current entity, the receiver instance 0 of the process.
void SendTo(u8 vp_Process, t_OperationType vp_Op, t_MsgHeader* pp_Msg) {
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(v_Entity, PROCESS_SM), rtk_MakeIdentity(0, vp_Process), vp_Op, pp_Msg);
}
// A CAPI record (header included) of type T and length vp_Length, zeroed.
template <typename T>
T* NewCapi(u16 vp_Length) {
  // The memory covers the whole structure, while v_Length is then cut to vp_Length. Memory for
  // sizeof(T) is requested because sm_NewMsg adds the header itself.
  T* r = reinterpret_cast<T*>(sm_NewMsg(sizeof(T) - sizeof(t_MsgHeader)));
  if (r != nullptr) r->s_Header.v_Length = vp_Length;
  return r;
}
// A nullptr record is dropped here, so callers may pass on the result of NewCapi untested; the
// supervisor then gets no message, but the state change goes on.
void SendCapi(t_OperationType vp_Op, void* pp_Rec) {
  if (pp_Rec != nullptr) SendTo(PROCESS_SPG, vp_Op, static_cast<t_MsgHeader*>(pp_Rec));
}

void CapiNsapi(t_OperationType vp_Op) {
  auto* r = NewCapi<t_sm_CapiSmNsapi>(SM_CAPI_LENGTH(t_sm_CapiSmNsapi, v_Nsapi));
  if (r != nullptr) r->v_Nsapi = p_Ctx->v_Nsapi;
  SendCapi(vp_Op, r);
}
void DeactInd(u8 vp_Cause) {
  auto* r = NewCapi<t_sm_CapiSmNsapiCause>(SM_CAPI_LENGTH(t_sm_CapiSmNsapiCause, v_Cause));
  // The header is copied into the new value, or the assignment would wipe the length set by
  // NewCapi.
  if (r != nullptr) *r = {r->s_Header, p_Ctx->v_Nsapi, SM_CAUSE_SELECT_NETWORK, vp_Cause};
  SendCapi(CAPI_SM_PDP_DEACT_IND, r);
}
void ActRej(u8 vp_Select, u8 vp_Cause, const t_Pco* pp_Pco = nullptr) {
  auto* r = NewCapi<t_sm_CapiSmPdpActRej>(SM_CAPI_LENGTH(t_sm_CapiSmPdpActRej, v_Cause));
  if (r != nullptr) {
    // Without a PCO the element stays zero from the allocation.
    if (pp_Pco != nullptr) r->s_Pco = *pp_Pco;
    r->v_Nsapi = p_Ctx->v_Nsapi;
    r->v_CauseSelect = vp_Select;
    r->v_Cause = vp_Cause;
  }
  SendCapi(CAPI_SM_PDP_ACT_REJ, r);
}

// A peer message on the context's transaction.
void Peer(u8 vp_Type, u8 vp_Cause = 0) {
  u16 vl_Length = 0;
  u8* f = sm5_02BuildSmPeerMsg(&vl_Length, p_Ctx->v_Ti, p_Ctx->v_TiFlag, vp_Type, 0, 0, vp_Cause, nullptr, nullptr,
                               nullptr, nullptr);
  if (f != nullptr) sm5_07SendToGmm(f, vl_Length, PROCESS_SM, v_Entity);
}
// ACTIVATE PDP CONTEXT REQUEST from the held request.
void ActivateRequest() {
  const auto* q = HeldAs<t_sm_ActPdpCtxReq>(p_Ctx->p_MsgToRepeat);
  u16 vl_Length = 0;
  u8* f = sm5_02BuildSmPeerMsg(&vl_Length, q->v_TiValue, p_Ctx->v_TiFlag, SM_MT_ACT_REQ, q->v_Nsapi, q->v_LlcSapi, 0,
                               &q->s_Qos, &q->s_Apn, &q->s_PdpAddress, &q->s_Pco);
  if (f != nullptr) sm5_07SendToGmm(f, vl_Length, PROCESS_SM, v_Entity);
}

void SndcpInd(t_OperationType vp_Op, const t_Qos* pp_Qos, u8 vp_Sapi, u8 vp_Rp) {
  if (vp_Op == SNSM_DEACT_IND) {
    if (t_MsgHeader* m = sm_NewMsg(sizeof(t_snsm_DeactInd))) {
      sm_Body<t_snsm_DeactInd>(m)->v_Nsapi = p_Ctx->v_Nsapi;
      SendTo(PROCESS_SN, vp_Op, m);
    }
  } else if (t_MsgHeader* m = sm_NewMsg(sizeof(t_snsm_ActInd))) {
    *sm_Body<t_snsm_ActInd>(m) = {*pp_Qos, p_Ctx->v_Nsapi, vp_Sapi, vp_Rp};
    SendTo(PROCESS_SN, vp_Op, m);
  }
  // Started even when no message could be allocated: the expiry handler then sends the indication
  // again.
  sm_StartTimer(v_Entity, SM_TSNDCP, SM_TSNDCP_TICKS);
}
void SndcpActInd() {
  const auto* c = HeldAs<t_sm_ActPdpCtxCnf>(p_Ctx->p_MsgToRepeat);
  SndcpInd(SNSM_ACT_IND, &c->s_Qos, c->v_LlcSapi, c->v_RadioPriority);
}
void SndcpModInd() {
  const auto* c = HeldAs<t_sm_ModPdpCtxReq>(p_Ctx->p_MsgToRepeat);
  SndcpInd(SNSM_MOD_IND, &c->s_Qos, c->v_LlcSapi, c->v_RadioPriority);
}
void SndcpDeactInd() {
  // Marks the wait first, so that a further accept or deactivation from the network does not ask
  // SNDCP a second time.
  p_Ctx->v_SndcpState = SM_SNDCP_WAIT;
  SndcpInd(SNSM_DEACT_IND, nullptr, 0, 0);
}

u8 HeldDeactCause() { return HeldAs<t_sm_DeactPdpCtxReq>(p_Ctx->p_DeactivateMsg)->v_Cause; }

// The context ends: SMR frees its NSAPI and TI.
const t_OperationDescriptor* End() {
  if (t_MsgHeader* m = sm_NewMsg(sizeof(t_sm_FreeNsapiTiReq))) {
    *sm_Body<t_sm_FreeNsapiTiReq>(m) = {p_Ctx->v_Nsapi, p_Ctx->v_Ti, p_Ctx->v_TiFlag};
    SendTo(PROCESS_SMR, SM_FREE_NSAPI_TI_REQ, m);
  }
  sm5_01InitContext(p_Ctx);
  return s_sm_Idle;
}

// Default rows of the busy states: a network message the state cannot
// take gets SM STATUS 98, anything else is reported.
const t_OperationDescriptor* Other(u32 vp_Gd, std::initializer_list<t_OperationType> vp_Status) {
  // An input that is not a message counts as operation 0.
  const t_OperationType vl_Op = p_In != nullptr ? p_In->v_OperationType : 0;
  for (t_OperationType op : vp_Status) {
    if (op == vl_Op) {
      Peer(SM_MT_STATUS, SM_CAUSE_STATE);
      return nullptr;
    }
  }
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Gd);
  return nullptr;
}

}  // namespace

// Clears the context and gives back both held messages. s_PdpAddress keeps its old value; it is
// read only when v_ActOriginator is SM_ORIG_NET, and the handler that sets this stores a new
// address too.
void sm5_01InitContext(t_sm_Context* pp_Ctx) {
  pp_Ctx->v_Nsapi = pp_Ctx->v_Ti = pp_Ctx->v_TiFlag = SM_NONE;
  pp_Ctx->v_ActOriginator = pp_Ctx->v_DeactOriginator = pp_Ctx->v_ModifyOriginator = SM_NONE;
  pp_Ctx->v_SndcpState = SM_SNDCP_NONE;
  Release(&pp_Ctx->p_DeactivateMsg);
  Release(&pp_Ctx->p_MsgToRepeat);
  pp_Ctx->v_DeactCause = SM_NONE;
  pp_Ctx->v_T3380Counter = pp_Ctx->v_T3390Counter = pp_Ctx->v_ActRetryCounter = 0;
  // No timer of an ended context may fire into the next one.
  for (t_OperationType t : {SM_T3380, SM_T3390, SM_TSNDCP}) sm_StopTimer(pp_Ctx->v_EntityNumber, t);
}

void sm0_01InitProcess() {
  for (u8 i = 0; i < SM_NB_ENTITIES; ++i) {
    u8 vl_Instance = 0;
    Rtk05_3CreateProcessInstance(PROCESS_SM, &vl_Instance);
    // The instance number given by the runtime, not the loop counter, is the table index, so it is
    // checked before use.
    if (vl_Instance >= SM_NB_ENTITIES) continue;
    t_sm_Context& c = a_sm_EntityContextTable[vl_Instance];
    // The slots and the entity number must be set before sm5_01InitContext, which releases what
    // the slots point to and stops timers by that number.
    c.p_DeactivateMsg = c.p_MsgToRepeat = nullptr;
    c.v_EntityNumber = vl_Instance;
    sm5_01InitContext(&c);
    // This is the value that Take reads back to find the context.
    Rtk05_6SetProcessInstanceUserData(PROCESS_SM, vl_Instance, vl_Instance);
  }
  v_sm_PDPActReqDuringRAU = 0;
  v_sm_StoredSmEntity = SM_NB_ENTITIES;
}

// ---------------------------------------------------------------- Idle

SM_HANDLER(sm1_01OtherEvents) {
  (void)pp_Object;
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_IDLE_OTHER);
  return nullptr;
}

// A network request for activation is only passed to the supervisor; the entity stays idle until
// SM_ACT_PDP_CTX_REQ or CAPI_SM_PDP_ACT_ERR answers it. Address and transaction are kept for that
// answer.
SM_HANDLER(sm1_02NetPdpCtxActReq) {
  Take(pp_Object);
  const auto* r = In<t_sm_NetPdpCtxActReq>();
  if (r == nullptr) return nullptr;
  if (r->v_ParseResult != 0) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_NET_PARSE);
    return nullptr;
  }
  // A repeated request, while the supervisor has not yet answered the first, is dropped.
  if (p_Ctx->v_ActOriginator == SM_ORIG_NET) return nullptr;
  p_Ctx->v_Nsapi = r->v_Nsapi;
  p_Ctx->v_Ti = r->v_TiValue & 7;
  p_Ctx->v_TiFlag = 1;
  p_Ctx->s_PdpAddress = r->s_PdpAddress;
  p_Ctx->v_ActOriginator = SM_ORIG_NET;
  auto* i = NewCapi<t_sm_CapiSmPdpActInd>(SM_CAPI_LENGTH(t_sm_CapiSmPdpActInd, v_Nsapi));
  if (i != nullptr) {
    i->s_PdpAddress = r->s_PdpAddress;
    i->s_Apn = r->s_Apn;
    i->v_Nsapi = r->v_Nsapi;
  }
  SendCapi(CAPI_SM_PDP_ACT_IND, i);
  return nullptr;
}

// The supervisor refuses the network's request. The NSAPI to free comes from its record, and the
// rejection goes out before the context is cleared.
SM_HANDLER(sm1_04CapiSmPdpActErr) {
  Take(pp_Object);
  const auto* e = InCapi<t_sm_CapiSmNsapiCause>(SM_CAPI_LENGTH(t_sm_CapiSmNsapiCause, v_Cause));
  if (e == nullptr) return nullptr;
  if (t_MsgHeader* m = sm_NewMsg(sizeof(t_sm_FreeNsapiTiReq))) {
    *sm_Body<t_sm_FreeNsapiTiReq>(m) = {e->v_Nsapi, p_Ctx->v_Ti, p_Ctx->v_TiFlag};
    SendTo(PROCESS_SMR, SM_FREE_NSAPI_TI_REQ, m);
  }
  p_Ctx->v_TiFlag = 1;
  Peer(SM_MT_REQ_ACT_REJ, e->v_Cause);
  sm5_01InitContext(p_Ctx);
  return nullptr;
}

// Starts an activation for either side. v_ActOriginator still being SM_ORIG_NET means that this
// answers a network request, so v_TiFlag becomes 1 and the address is compared with the one the
// network offered. Otherwise the mobile started it and the flag is 0.
SM_HANDLER(sm1_03PdpCtxActReq) {
  Take(pp_Object);
  const auto* q = In<t_sm_ActPdpCtxReq>();
  if (q == nullptr) return s_sm_Idle;
  if (p_Ctx->v_ActOriginator != SM_ORIG_NET) {
    p_Ctx->v_ActOriginator = SM_ORIG_MS;
    p_Ctx->v_TiFlag = 0;
  } else {
    p_Ctx->v_TiFlag = 1;
    const t_PdpAddress& a = q->s_PdpAddress;
    const t_PdpAddress& b = p_Ctx->s_PdpAddress;
    if (a.v_Length != b.v_Length || a.v_PdpTypeOrg != b.v_PdpTypeOrg || a.v_PdpAddressType != b.v_PdpAddressType) {
      // A mismatch is reported here, and no branch of its own rejects the request.
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_ADDR_TYPE);
    } else if (a.v_Length > 2 &&
               std::memcmp(a.a_AddressInfo, b.a_AddressInfo,
                           a.v_Length - 2u < sizeof a.a_AddressInfo ? a.v_Length - 2u : sizeof a.a_AddressInfo) != 0) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_ADDR);
    }
  }
  // Held before ActivateRequest, which builds the message from the slot.
  Hold(&p_Ctx->p_MsgToRepeat, p_In);
  p_Ctx->v_Nsapi = q->v_Nsapi;
  p_Ctx->v_Ti = q->v_TiValue & 7;
  ActivateRequest();
  return s_sm_ActPen;
}

SM_HANDLER(sm2_07StatusInd) {
  Take(pp_Object);
  const auto* s = In<t_sm_DeactPdpCtxReq>();
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_STATUS | (s != nullptr ? s->v_Cause : 0));
  return nullptr;
}

// ---------------------------------------------------------------- ActPen

SM_HANDLER(sm2_01OtherEvents) {
  Take(pp_Object);
  return Other(GD_ACT_OTHER, {SM_MOD_PDP_CTX_REQ});
}

// The network has accepted. Only the request is released here; c points into the new input and
// stays usable. With an acceptable QoS the confirmation takes the request's place, as SNDCP and
// later the supervisor are served from it.
SM_HANDLER(sm2_03PdpCtxActAcc) {
  Take(pp_Object);
  const auto* c = In<t_sm_ActPdpCtxCnf>();
  if (c == nullptr) return nullptr;
  if (p_Ctx->p_MsgToRepeat == nullptr) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_ACC_HELD);
    return nullptr;
  }
  Release(&p_Ctx->p_MsgToRepeat);
  sm_StopTimer(v_Entity, SM_T3380);
  if (!spg1_120CheckQos(&c->s_Qos, p_Ctx->v_Nsapi)) {
    // The unacceptable QoS is answered by a deactivation of our own. The entity stays in this
    // state with SM_ORIG_SM as originator until the network accepts or T3390 runs out.
    p_Ctx->v_DeactCause = SM_CAUSE_QOS;
    p_Ctx->v_DeactOriginator = SM_ORIG_SM;
    Peer(SM_MT_DEACT_REQ, SM_CAUSE_QOS);
    return nullptr;
  }
  Hold(&p_Ctx->p_MsgToRepeat, p_In);
  p_Ctx->v_SndcpState = SM_SNDCP_WAIT;
  p_Ctx->v_DeactOriginator = SM_NONE;
  SndcpActInd();
  return nullptr;
}

// SNDCP is ready, so the supervisor gets its confirmation. The record is filled before the held
// message is released, because c points into that message.
SM_HANDLER(sm2_08SndcpActRsp) {
  Take(pp_Object);
  if (p_Ctx->p_MsgToRepeat == nullptr || p_Ctx->p_MsgToRepeat->v_OperationType != SM_ACT_PDP_CTX_CNF) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_SNDCP_HELD);
    return s_sm_ActPen;
  }
  const auto* c = HeldAs<t_sm_ActPdpCtxCnf>(p_Ctx->p_MsgToRepeat);
  auto* r = NewCapi<t_sm_CapiSmPdpActCnf>(SM_CAPI_LENGTH(t_sm_CapiSmPdpActCnf, v_Nsapi));
  if (r != nullptr) {
    r->s_Qos = c->s_Qos;
    r->s_PdpAddress = c->s_PdpAddress;
    r->s_Pco = c->s_Pco;
    r->v_Nsapi = p_Ctx->v_Nsapi;
  }
  Release(&p_Ctx->p_MsgToRepeat);
  sm_StopTimer(v_Entity, SM_TSNDCP);
  p_Ctx->v_SndcpState = SM_SNDCP_NONE;
  SendCapi(CAPI_SM_PDP_ACT_CNF, r);
  if (p_Ctx->p_DeactivateMsg == nullptr) return s_sm_Act;
  // A network deactivation came during the wait. The supervisor first sees the activation
  // confirmed, then the deactivation; the cause is read before its message is released.
  DeactInd(HeldDeactCause());
  p_Ctx->v_DeactOriginator = SM_ORIG_NET;
  Release(&p_Ctx->p_DeactivateMsg);
  return s_sm_DeactPen;
}

SM_HANDLER(sm2_12TimerSndcpExpired) {
  Take(pp_Object);
  if (p_Ctx->p_MsgToRepeat == nullptr || p_Ctx->p_MsgToRepeat->v_OperationType != SM_ACT_PDP_CTX_CNF) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_TSNDCP_HELD);
    return nullptr;
  }
  SndcpActInd();
  return nullptr;
}

// The supervisor is told before End, which clears the NSAPI that ActRej copies.
SM_HANDLER(sm2_04PdpCtxActRej) {
  Take(pp_Object);
  const auto* j = In<t_sm_ActPdpCtxRej>();
  if (p_Ctx->p_MsgToRepeat == nullptr) din3_0GeneralDefense(DIN_GD_BLOCKING, GD_REJ_HELD);
  Release(&p_Ctx->p_MsgToRepeat);
  if (j != nullptr) ActRej(SM_CAUSE_SELECT_NETWORK, j->v_Cause, &j->s_Pco);
  sm_StopTimer(v_Entity, SM_T3380);
  return End();
}

SM_HANDLER(sm2_11T3380Expired) {
  Take(pp_Object);
  if (p_Ctx->p_MsgToRepeat == nullptr || p_Ctx->p_MsgToRepeat->v_OperationType != SM_ACT_PDP_CTX_REQ) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_T3380_HELD);
    return s_sm_ActPen;
  }
  // This entity's mark is cleared, whether the request is now repeated or given up.
  if (v_sm_PDPActReqDuringRAU == 1 && v_sm_StoredSmEntity == v_Entity) {
    v_sm_PDPActReqDuringRAU = 0;
    v_sm_StoredSmEntity = SM_NB_ENTITIES;
  }
  // The first four expiries repeat the request; the fifth finds the counter at 4 and rejects
  // locally. The network may thus get the request five times.
  if (p_Ctx->v_T3380Counter >= 4) {
    ActRej(SM_CAUSE_SELECT_LOCAL, SM_LOCAL_TIMEOUT);
    return End();
  }
  ++p_Ctx->v_T3380Counter;
  ActivateRequest();
  return s_sm_ActPen;
}

// While SNDCP is still setting up, the network's message is held and sm2_08SndcpActRsp or
// sm2_09SndcpStatusReq deals with it. In other cases it is accepted at once and the supervisor
// sees a rejected activation.
SM_HANDLER(sm2_05NetPdpCtxDeactReq) {
  Take(pp_Object);
  const auto* d = In<t_sm_DeactPdpCtxReq>();
  if (d == nullptr) return s_sm_ActPen;
  if (p_Ctx->v_DeactOriginator != SM_ORIG_SM && p_Ctx->v_SndcpState == SM_SNDCP_WAIT) {
    if (p_Ctx->p_DeactivateMsg != nullptr) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_DEACT_TWICE);
    } else {
      p_Ctx->v_DeactOriginator = SM_ORIG_NET;
      p_Ctx->v_DeactCause = d->v_Cause;
      Hold(&p_Ctx->p_DeactivateMsg, p_In);
    }
    return s_sm_ActPen;
  }
  Peer(SM_MT_DEACT_ACC);
  sm_StopTimer(v_Entity, SM_T3390);
  sm_StopTimer(v_Entity, SM_T3380);
  ActRej(SM_CAUSE_SELECT_NETWORK, d->v_Cause);
  return End();
}

SM_HANDLER(sm2_06PdpCtxDeactAcc) {
  Take(pp_Object);
  // Nobody asked for a deactivation, so the accept does not fit the state and is answered with a
  // status.
  if (p_Ctx->v_DeactOriginator == SM_NONE) {
    Peer(SM_MT_STATUS, SM_CAUSE_STATE);
    return s_sm_ActPen;
  }
  sm_StopTimer(v_Entity, SM_T3390);
  // The supervisor is still waiting for its activation, so the end is told as a rejection with the
  // cause stored when the deactivation began.
  ActRej(SM_CAUSE_SELECT_NETWORK, p_Ctx->v_DeactCause);
  return End();
}

SM_HANDLER(sm2_13T3390Expired) {
  Take(pp_Object);
  // Four repeats, then the fifth expiry ends the context without the network's accept.
  if (p_Ctx->v_T3390Counter >= 4) {
    ActRej(SM_CAUSE_SELECT_LOCAL, SM_LOCAL_TIMEOUT);
    return End();
  }
  ++p_Ctx->v_T3390Counter;
  Peer(SM_MT_DEACT_REQ, p_Ctx->v_DeactCause);
  return s_sm_ActPen;
}

// SNDCP could not do its part. It either wants the indication again, or the activation fails: with
// a held network deactivation that is accepted and the context ends, without one we ask the
// network to deactivate and wait here.
SM_HANDLER(sm2_09SndcpStatusReq) {
  Take(pp_Object);
  sm_StopTimer(v_Entity, SM_TSNDCP);
  const auto* s = In<t_snsm_StatusReq>();
  if (p_Ctx->v_SndcpState != SM_SNDCP_WAIT) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_SNDCP_STATE);
    return s_sm_ActPen;
  }
  if (s != nullptr && s->v_CauseSelect == SM_CAUSE_SELECT_SNDCP && s->v_Cause == SNDCP_REPEAT &&
      p_Ctx->p_MsgToRepeat != nullptr) {
    SndcpActInd();
    return s_sm_ActPen;
  }
  p_Ctx->v_SndcpState = SM_SNDCP_NONE;
  if (p_Ctx->p_DeactivateMsg == nullptr) {
    p_Ctx->v_DeactCause = SM_CAUSE_LLC_FAILURE;
    p_Ctx->v_DeactOriginator = SM_ORIG_SM;
    Peer(SM_MT_DEACT_REQ, SM_CAUSE_LLC_FAILURE);
    return s_sm_ActPen;
  }
  Peer(SM_MT_DEACT_ACC);
  ActRej(SM_CAUSE_SELECT_NETWORK, HeldDeactCause());
  Release(&p_Ctx->p_DeactivateMsg);
  return End();
}

// Serves all three busy states. The entity is cleared without a message to the supervisor or to
// SMR.
SM_HANDLER(sm2_10DetachInd) {
  Take(pp_Object);
  sm_StopTimer(v_Entity, SM_TSNDCP);
  sm5_01InitContext(p_Ctx);
  return s_sm_Idle;
}

// ---------------------------------------------------------------- DeactPen

SM_HANDLER(sm3_01OtherEvents) {
  Take(pp_Object);
  return Other(GD_DEACTPEN_OTHER, {SM_ACT_PDP_CTX_CNF, SM_ACT_PDP_CTX_REJ, SM_MOD_PDP_CTX_REQ});
}

// The supervisor agrees to a network deactivation, so the network gets its accept and SNDCP is
// told to stop.
SM_HANDLER(sm3_03CapiSmPdpDeactRsp) {
  Take(pp_Object);
  if (p_Ctx->v_DeactOriginator != SM_ORIG_NET) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, p_Ctx->v_DeactOriginator == SM_ORIG_SM ? GD_DEACT_ORIG_SM : GD_DEACT_ORIG);
    return nullptr;
  }
  // A request instead of a response changes the originator, so sm3_06SndcpRsp later reports
  // CAPI_SM_PDP_DEACT_CNF and not the complete indication.
  if (p_In != nullptr && p_In->v_OperationType == CAPI_SM_PDP_DEACT_REQ) p_Ctx->v_DeactOriginator = SM_ORIG_MS;
  Peer(SM_MT_DEACT_ACC);
  SndcpDeactInd();
  return nullptr;
}

SM_HANDLER(sm3_04PdpCtxDeactAcc) {
  Take(pp_Object);
  sm_StopTimer(v_Entity, SM_T3390);
  // If SNDCP was already asked, its answer is awaited and no second indication is sent.
  if (p_Ctx->v_SndcpState != SM_SNDCP_WAIT) SndcpDeactInd();
  return nullptr;
}

SM_HANDLER(sm3_05NetPdpCtxDeactReq) {
  Take(pp_Object);
  if (p_Ctx->v_SndcpState == SM_SNDCP_WAIT) return nullptr;
  switch (p_Ctx->v_DeactOriginator) {
    case SM_NONE: din3_0GeneralDefense(DIN_GD_BLOCKING, GD_DEACTPEN_ORIG); break;
    // A repeat of the network's own request: the supervisor's answer is still due and will bring
    // the accept.
    case SM_ORIG_NET: break;
    // Both sides are deactivating at once. The network's request replaces the accept we waited
    // for, so T3390 stops and SNDCP is asked directly.
    default:
      Peer(SM_MT_DEACT_ACC);
      sm_StopTimer(v_Entity, SM_T3390);
      SndcpDeactInd();
      break;
  }
  return nullptr;
}

SM_HANDLER(sm3_06SndcpRsp) {
  Take(pp_Object);
  if (p_Ctx->v_DeactOriginator == SM_NONE) din3_0GeneralDefense(DIN_GD_BLOCKING, GD_DEACTPEN_ORIG);
  if (p_Ctx->v_SndcpState != SM_SNDCP_WAIT) {
    // SNDCP was not asked yet (the network's accept is awaited): the
    // context ends here, or its NSAPI and TI would stay taken.
    sm_StopTimer(v_Entity, SM_T3390);
    return End();
  }
  sm_StopTimer(v_Entity, SM_TSNDCP);
  p_Ctx->v_SndcpState = SM_SNDCP_NONE;
  // The choice depends on who began: the mobile gets a confirmation, the other originators lead to
  // a complete indication. It is sent before End clears the NSAPI.
  CapiNsapi(p_Ctx->v_DeactOriginator == SM_ORIG_MS ? CAPI_SM_PDP_DEACT_CNF : CAPI_SM_PDP_DEACT_COMPLETE_IND);
  return End();
}

SM_HANDLER(sm3_07TimerSndcpExpired) {
  Take(pp_Object);
  SndcpDeactInd();
  return nullptr;
}

SM_HANDLER(sm3_08T3390Expired) {
  Take(pp_Object);
  // After four repeats the missing accept is no longer awaited, and the fifth expiry goes on with
  // SNDCP.
  if (p_Ctx->v_T3390Counter >= 4) {
    SndcpDeactInd();
    return nullptr;
  }
  ++p_Ctx->v_T3390Counter;
  Peer(SM_MT_DEACT_REQ, p_Ctx->v_DeactCause);
  return nullptr;
}

// A late answer to a modification only closes it towards the supervisor; nothing goes to the
// network or SNDCP.
SM_HANDLER(sm3_09CapiSmPdpModRsp) {
  Take(pp_Object);
  p_Ctx->v_ModifyOriginator = SM_NONE;
  CapiNsapi(CAPI_SM_PDP_MOD_COMPLETE_IND);
  return nullptr;
}

// ---------------------------------------------------------------- Act

SM_HANDLER(sm4_01OtherEvents) {
  Take(pp_Object);
  return Other(GD_ACTIVE_OTHER, {SM_ACT_PDP_CTX_CNF, SM_ACT_PDP_CTX_REJ, SM_DEACT_PDP_CTX_CNF});
}

// A request brings its own cause. A response answers an earlier indication, so the cause stored
// with that failure is sent to the network.
SM_HANDLER(sm4_03CapiSmPdpDeactRsp) {
  Take(pp_Object);
  if (p_In != nullptr && p_In->v_OperationType == CAPI_SM_PDP_DEACT_REQ) {
    const auto* r = InCapi<t_sm_CapiSmNsapiCause>(SM_CAPI_LENGTH(t_sm_CapiSmNsapiCause, v_Cause));
    if (r == nullptr) return s_sm_Act;
    if (r->v_CauseSelect != SM_CAUSE_SELECT_NETWORK) din3_0GeneralDefense(DIN_GD_BLOCKING, GD_CAPI_SELECT);
    p_Ctx->v_DeactOriginator = SM_ORIG_MS;
    p_Ctx->v_DeactCause = r->v_Cause;
  }
  Peer(SM_MT_DEACT_REQ, p_Ctx->v_DeactCause);
  return s_sm_DeactPen;
}

SM_HANDLER(sm4_04NetPdpCtxDeactReq) {
  Take(pp_Object);
  const auto* d = In<t_sm_DeactPdpCtxReq>();
  if (d == nullptr || p_Ctx->v_DeactOriginator == SM_ORIG_NET) return s_sm_Act;
  // SNDCP is busy with a modification; the message is held until ModificationDone passes it on.
  if (p_Ctx->v_SndcpState == SM_SNDCP_WAIT) {
    Hold(&p_Ctx->p_DeactivateMsg, p_In);
    p_Ctx->v_DeactOriginator = SM_ORIG_NET;
    return s_sm_Act;
  }
  // The supervisor is told only if no deactivation is under way. With SM_ORIG_SM it already had
  // its indication when SNDCP failed.
  if (p_Ctx->v_DeactOriginator == SM_NONE) {
    DeactInd(d->v_Cause);
  } else if (p_Ctx->v_DeactOriginator != SM_ORIG_SM) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_NET_DEACT_ORIG);
  }
  p_Ctx->v_DeactOriginator = SM_ORIG_NET;
  return s_sm_DeactPen;
}

SM_HANDLER(sm4_05PdpCtxModReq) {
  Take(pp_Object);
  // The accept was sent before this wait began, so a new request here is answered by the accept
  // again without asking the supervisor twice.
  if (p_Ctx->v_SndcpState == SM_SNDCP_WAIT) {
    Peer(SM_MT_MOD_ACC);
    return nullptr;
  }
  // The supervisor still has the first request; its answer will serve this one too.
  if (p_Ctx->v_ModifyOriginator == SM_ORIG_NET) return nullptr;
  const auto* m = In<t_sm_ModPdpCtxReq>();
  if (m == nullptr) return nullptr;
  p_Ctx->v_ModifyOriginator = SM_ORIG_NET;
  Hold(&p_Ctx->p_MsgToRepeat, p_In);
  auto* i = NewCapi<t_sm_CapiSmPdpModInd>(SM_CAPI_LENGTH(t_sm_CapiSmPdpModInd, v_Nsapi));
  if (i != nullptr) {
    i->s_Qos = m->s_Qos;
    i->v_Nsapi = p_Ctx->v_Nsapi;
  }
  SendCapi(CAPI_SM_PDP_MOD_IND, i);
  return nullptr;
}

SM_HANDLER(sm4_06CapiSmPdpModRsp) {
  Take(pp_Object);
  if (p_Ctx->p_MsgToRepeat == nullptr || p_Ctx->p_MsgToRepeat->v_OperationType != SM_MOD_PDP_CTX_REQ) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_MOD_HELD);
    return nullptr;
  }
  // Cleared before SNDCP is asked, since sm4_08SndcpStatusReq ignores a status while an originator
  // is set.
  p_Ctx->v_ModifyOriginator = SM_NONE;
  Peer(SM_MT_MOD_ACC);
  p_Ctx->v_SndcpState = SM_SNDCP_WAIT;
  SndcpModInd();
  return nullptr;
}

namespace {
// SNDCP is done with the modification: a held network deactivation now
// goes to the supervisor.
const t_OperationDescriptor* ModificationDone(bool vp_Failed) {
  sm_StopTimer(v_Entity, SM_TSNDCP);
  Release(&p_Ctx->p_MsgToRepeat);
  CapiNsapi(CAPI_SM_PDP_MOD_COMPLETE_IND);
  p_Ctx->v_SndcpState = SM_SNDCP_NONE;
  // A held network deactivation goes before a failed modification: the supervisor gets one
  // indication, with the network's cause.
  if (p_Ctx->p_DeactivateMsg != nullptr) {
    DeactInd(HeldDeactCause());
    p_Ctx->v_DeactOriginator = SM_ORIG_NET;
    Release(&p_Ctx->p_DeactivateMsg);
    return s_sm_DeactPen;
  }
  // The state stays active after a failure. The supervisor's answer reaches
  // sm4_03CapiSmPdpDeactRsp, which sends the cause stored here.
  if (vp_Failed) {
    p_Ctx->v_DeactOriginator = SM_ORIG_SM;
    p_Ctx->v_DeactCause = SM_CAUSE_LLC_FAILURE;
    DeactInd(SM_CAUSE_LLC_FAILURE);
  }
  return s_sm_Act;
}
}  // namespace

SM_HANDLER(sm4_07SndcpModRsp) {
  Take(pp_Object);
  return ModificationDone(false);
}

SM_HANDLER(sm4_08SndcpStatusReq) {
  Take(pp_Object);
  if (p_Ctx->v_ModifyOriginator != SM_NONE) return s_sm_Act;
  // A failure outside a modification: the supervisor is told and its answer starts the
  // deactivation.
  if (p_Ctx->v_SndcpState != SM_SNDCP_WAIT) {
    p_Ctx->v_DeactOriginator = SM_ORIG_SM;
    p_Ctx->v_DeactCause = SM_CAUSE_LLC_FAILURE;
    DeactInd(SM_CAUSE_LLC_FAILURE);
    return s_sm_Act;
  }
  return ModificationDone(true);
}

SM_HANDLER(sm4_09TimerSndcpExpired) {
  Take(pp_Object);
  // Repeats the indication only while the modification is held, as SndcpModInd reads its values
  // from that message.
  if (p_Ctx->p_MsgToRepeat != nullptr && p_Ctx->p_MsgToRepeat->v_OperationType == SM_MOD_PDP_CTX_REQ) SndcpModInd();
  return nullptr;
}
