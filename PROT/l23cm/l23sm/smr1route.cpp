// The SM router: network messages to their entity, the supervisor's and
// SNDCP's messages to the entity of their NSAPI, GPRS signalling with GMM.
#include <cstring>

#include "din3gd.h"
#include "lint.h"
#include "rtke.h"
#include "sm0int.h"
#include "spvgcalli.h"

namespace {

// GD_SHORT keeps its low octet zero because the low octet of the operation type is ORed into it,
// so the report of a short body also tells which message it was.
enum : u32 {
  GD_OTHER = 0xD7010101u, GD_EST_CNF = 0xD7010200u, GD_EST_REJ = 0xD7010300u, GD_REL_ENTITY = 0xD7010500u,
  GD_FWD_SNSM = 0xD7010700u, GD_FWD_CAPI = 0xD7010701u, GD_NET_ENTITY = 0xD7010702u, GD_HELD = 0xD7010800u,
  GD_FREE_COUNT = 0xD7010900u, GD_STATUS_NSAPI = 0xD7010B00u, GD_SHORT = 0xD7010C00u,
};

t_MsgHeader* Msg(t_RtkObject* pp_Object) { return pp_Object->u_ReceivedObj.p_MessageAddress; }

// The received body when it holds vp_Need octets; a shorter one is reported.
const u8* Body(t_RtkObject* pp_Object, u16 vp_Need) {
  // sm_InBody gives null when the body is shorter than asked. Handlers that can do without a
  // missing cause call it directly and so leave no report.
  const u8* b = sm_InBody(pp_Object, vp_Need);
  if (b == nullptr) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_SHORT | (Msg(pp_Object)->v_OperationType & 0xFF));
  return b;
}

// The sender is given as SMR instance 0. smr1_07ForwardMsg does not use this helper, because a
// forwarded message has to keep its first sender.
void Send(u8 vp_Process, u8 vp_Instance, t_OperationType vp_Op, t_MsgHeader* pp_Msg) {
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_SMR), rtk_MakeIdentity(vp_Instance, vp_Process), vp_Op, pp_Msg);
}

// For signals without a body. When no message can be had, the signal is dropped without a report.
void SendEmpty(u8 vp_Process, t_OperationType vp_Op) {
  if (t_MsgHeader* m = sm_NewMsg(0)) Send(vp_Process, 0, vp_Op, m);
}

void ActRej(u8 vp_Nsapi, u8 vp_Cause) {
  // The CAPI structures begin with the message header while sm_NewMsg is given the length of the
  // body, so the header is subtracted. The t_sm_ bodies used with sm_Body need no such correction.
  t_MsgHeader* m = sm_NewMsg(sizeof(t_sm_CapiSmPdpActRej) - sizeof(t_MsgHeader));
  if (m == nullptr) return;
  m->v_Length = SM_CAPI_LENGTH(t_sm_CapiSmPdpActRej, v_Cause);
  auto* r = reinterpret_cast<t_sm_CapiSmPdpActRej*>(m);
  r->v_Nsapi = vp_Nsapi;
  r->v_CauseSelect = SM_CAUSE_SELECT_LOCAL;
  r->v_Cause = vp_Cause;
  Send(PROCESS_SPG, 0, CAPI_SM_PDP_ACT_REJ, m);
}

// A message SMR answers itself on a received TI: value, flag inverted.
void Answer(u8 vp_Type, u8 vp_TiValue, u8 vp_TiFlag, u8 vp_Cause) {
  // The flag goes into the message as given, so the caller must have inverted it already.
  // smr2_07SmSendStatus differs: it takes the TI as received and inverts the flag itself.
  u16 vl_Length = 0;
  u8* f = sm5_02BuildSmPeerMsg(&vl_Length, vp_TiValue, vp_TiFlag, vp_Type, 0, 0, vp_Cause, nullptr, nullptr, nullptr,
                               nullptr);
  if (f != nullptr) sm5_07SendToGmm(f, vl_Length, PROCESS_SMR, 0);
}

// SM_ACT_PDP_CTX_REQ from the supervisor's request on the TI index.
void ActPdpCtxReq(const t_sm_CapiSmPdpActReq& rp_Req, u8 vp_Index) {
  // The NSAPI must have its entity before this call. The handlers ensure that by allocating first
  // or by finding the NSAPI in the TI table, so SM_NONE here means the tables disagree and is
  // reported as blocking.
  const u8 vl_Entity = smr2_05GetEntityNumberFromNsapi(rp_Req.v_Nsapi);
  if (vl_Entity >= SM_NB_ENTITIES) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_EST_CNF);
    return;
  }
  t_MsgHeader* m = sm_NewMsg(sizeof(t_sm_ActPdpCtxReq));
  if (m == nullptr) return;
  auto* q = sm_Body<t_sm_ActPdpCtxReq>(m);
  q->s_PdpAddress = rp_Req.s_PdpAddress;
  q->s_Qos = rp_Req.s_Qos;
  q->s_Apn = rp_Req.s_Apn;
  q->s_Pco = rp_Req.s_Pco;
  // The entity gets the bare TI value without the flag bit: index 11, the network's TI 3, gives 3.
  q->v_TiValue = vp_Index & 7;
  q->v_LlcSapi = smr2_10ChooseLlcSapiFromQos(&rp_Req.s_Qos);
  q->v_Nsapi = rp_Req.v_Nsapi;
  Send(PROCESS_SM, vl_Entity, SM_ACT_PDP_CTX_REQ, m);
}

// Valid only while a request is held. The reference points into the held message, so it must not
// be used after ReleaseHeld.
const t_sm_CapiSmPdpActReq& Held() { return *reinterpret_cast<const t_sm_CapiSmPdpActReq*>(p_smr_ActivateMsg); }

// Clearing the pointer is what allows smr1_08CapiSmPdpActReq to take another request; until then
// it answers busy.
void ReleaseHeld() {
  RtkReleaseMemory(p_smr_ActivateMsg);
  p_smr_ActivateMsg = nullptr;
}

// The decoded network message to the entity of its TI.
struct t_Decoded {
  u8 v_Ti, v_Type, v_LlcSapi, v_Rp, v_Cause;
  t_Qos s_Qos;
  t_Apn s_Apn;
  t_PdpAddress s_Pdp;
  t_Pco s_Pco;
};

// Finds the entity through the TI, builds the body that matches the message type and sends it. The
// TI must be in use by now, which the decoder checks for known transactions and NetworkRequest
// arranges for new ones. vp_Nsapi is read for a network activation request alone; other types pass
// 0.
void ToEntity(const t_Decoded& d, u8 vp_Nsapi) {
  const u8 vl_Entity = smr2_02GetEntityNumberFromTi(d.v_Ti);
  if (vl_Entity >= SM_NB_ENTITIES) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_NET_ENTITY);
    return;
  }
  const u8 vl_Value = d.v_Ti & 7;
  // The message stays null when memory runs out. Each case still sets the operation, and the test
  // before Send then drops the message.
  t_MsgHeader* m = nullptr;
  t_OperationType vl_Op = 0;
  switch (d.v_Type) {
    case SM_MT_ACT_ACC:
      if ((m = sm_NewMsg(sizeof(t_sm_ActPdpCtxCnf))) != nullptr) {
        auto* b = sm_Body<t_sm_ActPdpCtxCnf>(m);
        *b = {d.s_Pdp, d.s_Qos, d.s_Pco, 0, vl_Value, d.v_LlcSapi, d.v_Rp};
      }
      vl_Op = SM_ACT_PDP_CTX_CNF;
      break;
    case SM_MT_ACT_REJ:
      if ((m = sm_NewMsg(sizeof(t_sm_ActPdpCtxRej))) != nullptr) {
        *sm_Body<t_sm_ActPdpCtxRej>(m) = {d.s_Pco, 0, vl_Value, SM_CAUSE_SELECT_NETWORK, d.v_Cause};
      }
      vl_Op = SM_ACT_PDP_CTX_REJ;
      break;
    // The one case that passes on an NSAPI: the network's request names none, so the entity learns
    // the one allocated in NetworkRequest.
    case SM_MT_REQ_ACT:
      if ((m = sm_NewMsg(sizeof(t_sm_NetPdpCtxActReq))) != nullptr) {
        *sm_Body<t_sm_NetPdpCtxActReq>(m) = {d.s_Pdp, d.s_Apn, 0, vl_Value, vp_Nsapi};
      }
      vl_Op = SM_NET_PDP_CTX_ACT_REQ;
      break;
    // Both messages carry a network cause and share one body layout, so only the operation tells
    // the entity whether this is a deactivation or a status.
    case SM_MT_DEACT_REQ:
    case SM_MT_STATUS:
      if ((m = sm_NewMsg(sizeof(t_sm_DeactPdpCtxReq))) != nullptr) {
        *sm_Body<t_sm_DeactPdpCtxReq>(m) = {0, vl_Value, SM_CAUSE_SELECT_NETWORK, d.v_Cause};
      }
      vl_Op = d.v_Type == SM_MT_STATUS ? SM_STATUS_IND : SM_DEACT_PDP_CTX_REQ;
      break;
    case SM_MT_DEACT_ACC:
      if ((m = sm_NewMsg(sizeof(t_sm_DeactPdpCtxCnf))) != nullptr) *sm_Body<t_sm_DeactPdpCtxCnf>(m) = {0, vl_Value};
      vl_Op = SM_DEACT_PDP_CTX_CNF;
      break;
    case SM_MT_MOD_REQ:
      if ((m = sm_NewMsg(sizeof(t_sm_ModPdpCtxReq))) != nullptr) {
        *sm_Body<t_sm_ModPdpCtxReq>(m) = {d.s_Qos, 0, vl_Value, d.v_LlcSapi, d.v_Rp};
      }
      vl_Op = SM_MOD_PDP_CTX_REQ;
      break;
    default: din3_0GeneralDefense(DIN_GD_BLOCKING, GD_FWD_CAPI); return;
  }
  if (m != nullptr) Send(PROCESS_SM, vl_Entity, vl_Op, m);
}

// Opens a transaction that the network starts: allocate an NSAPI, bind it to the TI and an entity,
// then pass the request on. The order matters, since ToEntity looks the entity up by the TI that
// the allocation enters.
void NetworkRequest(const t_Decoded& d) {
  // A request from the network shows that GMM signalling is up, so later requests of the
  // supervisor need no MMSM_EST_REQ. This is set even when the request is dropped or refused
  // below.
  v_smr_GmmAttach = 1;
  // A set flag marks a TI that the mobile allotted, on which the network cannot open a
  // transaction; the request is dropped without an answer.
  if ((d.v_Ti & SM_TI_FLAG) != 0) return;
  const u8 vl_Nsapi = spg1_070AllocateNsapi();
  const u8 r = smr2_01AllocateTiAndSmEntity(vl_Nsapi, d.v_Ti & 7);
  // 255 means no room and 253 an unusable NSAPI; both refuse the request. 254 means the TI is
  // already in use and is let through, so a repeated request reaches the entity that already holds
  // the TI.
  if (r == 255 || r == 253) {
    Answer(SM_MT_REQ_ACT_REJ, d.v_Ti & 7, 1, SM_CAUSE_RESOURCES);
    return;
  }
  ToEntity(d, vl_Nsapi);
}

}  // namespace

SM_HANDLER(smr1_01OtherEvents) {
  (void)pp_Object;
  // The request is dropped after the report; no table or flag changes.
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_OTHER);
  return nullptr;
}

SM_HANDLER(smr1_06GmmDataInd) {
  // Only the part before v_FrameTrace is needed, so an indication without trace data is accepted.
  const u8* b = Body(pp_Object, offsetof(t_mmsm_UnitDataInd, v_FrameTrace));
  if (b == nullptr) return nullptr;
  t_mmsm_UnitDataInd sl_Ind;
  std::memcpy(&sl_Ind, b, offsetof(t_mmsm_UnitDataInd, v_FrameTrace));
  if (sl_Ind.p_SmPduPtr == nullptr) return nullptr;
  // One static record serves every call, so the handler must not be entered again while it runs.
  // It is cleared each time because the decoder leaves fields unset on early returns, for instance
  // the type of a short message.
  static t_Decoded d;
  std::memset(&d, 0, sizeof d);
  const u8 r = smr2_06DecodeSmPeerMsg(sl_Ind.p_SmPduPtr + sl_Ind.v_SmPduOffset, sl_Ind.v_SmPduLength, &d.v_Ti,
                                      &d.v_Type, &d.v_LlcSapi, &d.v_Rp, &d.v_Cause, &d.s_Qos, &d.s_Apn, &d.s_Pdp,
                                      &d.s_Pco);
  // The decoder has copied all it needs into the record, so the frame can go before the result is
  // looked at. Releasing it here covers every result below.
  RtkReleaseMemory(sl_Ind.p_SmPduPtr);
  // An answer carries the opposite flag: a message received with flag 0 is answered with flag 1.
  const u8 vl_Value = d.v_Ti & 7, vl_Flag = (d.v_Ti & SM_TI_FLAG) ? 0 : 1;
  switch (r) {
    case SM_DEC_SHORT:
    case SM_DEC_DROP: break;
    case SM_DEC_UNKNOWN_TYPE: smr2_07SmSendStatus(SM_CAUSE_NO_TYPE, d.v_Ti); break;
    case SM_DEC_BAD_TI:
      // A deactivation of a transaction unknown here is accepted, so the network can close its
      // side. TI value 7 is reserved and gets a status instead, as does everything when
      // lint04_02IsSimMode(2) holds.
      if (d.v_Type == SM_MT_DEACT_REQ && vl_Value != 7 && !lint04_02IsSimMode(2)) {
        Answer(SM_MT_DEACT_ACC, vl_Value, vl_Flag, 0);
      } else {
        smr2_07SmSendStatus(SM_CAUSE_BAD_TI, d.v_Ti);
      }
      break;
    case SM_DEC_INVALID:
      // A faulty activation request has no entity yet, so the router refuses it itself with a
      // reject; other faulty messages get a status.
      if (d.v_Type == SM_MT_REQ_ACT) {
        Answer(SM_MT_REQ_ACT_REJ, vl_Value, 1, SM_CAUSE_MANDATORY);
      } else {
        smr2_07SmSendStatus(SM_CAUSE_MANDATORY, d.v_Ti);
      }
      break;
    // SM_DEC_OK and SM_DEC_OPTIONAL both arrive here; the router makes no difference between them.
    default:
      if (d.v_Type == SM_MT_REQ_ACT) {
        NetworkRequest(d);
      } else {
        ToEntity(d, 0);
      }
      break;
  }
  return nullptr;
}

SM_HANDLER(smr1_08CapiSmPdpActReq) {
  // The body must reach as far as v_Nsapi, since even a refusal has to name the NSAPI.
  const u8* b = Body(pp_Object, SM_CAPI_LENGTH(t_sm_CapiSmPdpActReq, v_Nsapi) - sizeof(t_MsgHeader));
  if (b == nullptr) return nullptr;
  t_MsgHeader* pl_Msg = Msg(pp_Object);
  const auto& q = *reinterpret_cast<const t_sm_CapiSmPdpActReq*>(pl_Msg);
  // There is a single place for a waiting request. A second one is refused rather than queued, and
  // the first keeps waiting for GMM.
  if (p_smr_ActivateMsg != nullptr) {
    ActRej(q.v_Nsapi, SM_LOCAL_BUSY);
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_HELD);
    return nullptr;
  }
  // Without GMM signalling the request is linked, so that it outlives this handler, and kept.
  // smr1_02GmmEstablishCnf or smr1_03GmmEstablishRej finishes it and releases it.
  if (v_smr_GmmAttach == 0) {
    RtkLinkMemory(pl_Msg);
    p_smr_ActivateMsg = pl_Msg;
    SendEmpty(PROCESS_GMM, MMSM_EST_REQ);
    return nullptr;
  }
  // An NSAPI without a TI is a new activation by the mobile. One on a TI with the flag set belongs
  // to a transaction the network opened, and this request is the supervisor's consent to it, so
  // the existing entity is used. One on a mobile TI is already being served and is refused as
  // busy.
  u8 vl_Index = smr2_09GetTiFromNsapi(q.v_Nsapi);
  if (vl_Index == SM_NONE) {
    vl_Index = smr2_01AllocateTiAndSmEntity(q.v_Nsapi, SM_NONE);
    // 253, 254 and 255 are the failure values of the allocation; valid indexes stay below
    // SM_NB_TI.
    if (vl_Index >= 253) {
      ActRej(q.v_Nsapi, SM_LOCAL_NO_ROOM);
      return nullptr;
    }
  } else if ((vl_Index & SM_TI_FLAG) == 0) {
    ActRej(q.v_Nsapi, SM_LOCAL_BUSY);
    return nullptr;
  }
  ActPdpCtxReq(q, vl_Index);
  return nullptr;
}

SM_HANDLER(smr1_02GmmEstablishCnf) {
  (void)pp_Object;
  // With no request waiting the confirmation is unexpected, and the attach flag stays as it was.
  if (p_smr_ActivateMsg == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_EST_CNF);
    return nullptr;
  }
  v_smr_GmmAttach = 1;
  const t_sm_CapiSmPdpActReq& q = Held();
  const u8 vl_Index = smr2_01AllocateTiAndSmEntity(q.v_Nsapi, SM_NONE);
  if (vl_Index >= 253) {
    ActRej(q.v_Nsapi, SM_LOCAL_NO_ROOM);
  } else {
    ActPdpCtxReq(q, vl_Index);
  }
  // Both branches read the held request, so it is released last.
  ReleaseHeld();
  return nullptr;
}

SM_HANDLER(smr1_03GmmEstablishRej) {
  if (p_smr_ActivateMsg == nullptr) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_EST_REJ);
    return nullptr;
  }
  // A missing cause is read as 0 and therefore reported to the supervisor as SM_LOCAL_BUSY; only
  // cause 6 has a local cause of its own.
  const u8* b = sm_InBody(pp_Object, sizeof(t_mmsm_Cause));
  const u8 vl_Cause = b != nullptr ? b[0] : 0;
  ActRej(Held().v_Nsapi, vl_Cause == 6 ? SM_LOCAL_GMM_6 : SM_LOCAL_BUSY);
  ReleaseHeld();
  return nullptr;
}

// The first body octet is taken as the NSAPI and selects the entity. The same message goes on
// without a copy, with its operation and transmitter unchanged.
SM_HANDLER(smr1_07ForwardMsg) {
  t_MsgHeader* pl_Msg = Msg(pp_Object);
  const t_OperationType vl_Op = pl_Msg->v_OperationType;
  const bool vl_Snsm = vl_Op == SNSM_ACT_RSP || vl_Op == SNSM_DEACT_RSP || vl_Op == SNSM_MOD_RSP;
  const u8* b = Body(pp_Object, 1);
  if (b == nullptr) return nullptr;
  u8 vl_Entity = SM_NONE;
  // The range is checked before the table is indexed; an NSAPI outside it keeps SM_NONE and fails
  // the next test together with an unassigned one.
  if (b[0] >= SM_FIRST_NSAPI && b[0] <= SM_LAST_NSAPI) vl_Entity = a_smr_NsapiTable[b[0]];
  if (vl_Entity >= SM_NB_ENTITIES) {
    // A stray message from SNDCP is reported as non-blocking, one from the supervisor as blocking.
    din3_0GeneralDefense(vl_Snsm ? DIN_GD_NON_BLOCKING : DIN_GD_BLOCKING, vl_Snsm ? GD_FWD_SNSM : GD_FWD_CAPI);
    return nullptr;
  }
  // The message is linked before it is sent on, because the entity still uses it after this
  // handler has returned.
  RtkLinkMemory(pl_Msg);
  Rtk05_2SendMsgToProcess(pl_Msg->s_Transmitter, rtk_MakeIdentity(vl_Entity, PROCESS_SM), vl_Op, pl_Msg);
  return nullptr;
}

SM_HANDLER(smr1_11SndcpStatusReq) {
  const u8* b = Body(pp_Object, sizeof(t_snsm_StatusReq));
  if (b == nullptr) return nullptr;
  t_snsm_StatusReq s;
  std::memcpy(&s, b, sizeof s);
  for (u8 n = SM_FIRST_NSAPI; n <= SM_LAST_NSAPI; ++n) {
    // Bit n stands for NSAPI n: mask 0x60 selects NSAPIs 5 and 6, and each one's entity gets its
    // own copy of the whole request.
    if ((s.v_NsapiMask & (1u << n)) == 0) continue;
    const u8 e = a_smr_NsapiTable[n];
    if (e >= SM_NB_ENTITIES) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_STATUS_NSAPI);
      // An NSAPI without an entity does not keep the others from getting their copy, whereas lack
      // of memory ends the loop.
      continue;
    }
    t_MsgHeader* m = sm_NewMsg(sizeof(t_snsm_StatusReq));
    if (m == nullptr) return nullptr;
    *sm_Body<t_snsm_StatusReq>(m) = s;
    Send(PROCESS_SM, e, SNSM_STATUS_REQ, m);
  }
  return nullptr;
}

SM_HANDLER(smr1_09FreeNsapiTi) {
  const u8* b = Body(pp_Object, sizeof(t_sm_FreeNsapiTiReq));
  if (b == nullptr) return nullptr;
  // The TI index is rebuilt from value and flag: value 3 with flag 1 gives 1 << 3 | 3 = 11. The
  // masks keep it within 0 to 15.
  const u8 vl_Nsapi = b[0], vl_Index = static_cast<u8>((b[2] & 1) << 3 | (b[1] & 7));
  if (vl_Nsapi < SM_NB_NSAPI) a_smr_NsapiTable[vl_Nsapi] = SM_NONE;
  // The entity number is stored in the TI entry, so the entity must be freed before that entry is
  // cleared.
  if (a_smr_TiTable[vl_Index] != SM_NONE) {
    const u8 e = a_smr_TiTable[vl_Index] & 0x0F;
    if (e < SM_NB_ENTITIES) a_smr_SmEntityTable[e] = SM_NONE;
  }
  a_smr_TiTable[vl_Index] = SM_NONE;
  // Stops the count from wrapping from 0 to 255, which would make the router look full.
  if (v_smr_NbNsapiActive == 0) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_FREE_COUNT);
    return nullptr;
  }
  // The supervisor's network side is told once, when the last context goes.
  if (--v_smr_NbNsapiActive == 0) SendEmpty(PROCESS_SPN, CAPI_SM_LAST_PDP_DEACT_IND);
  return nullptr;
}

// Signalling is lost: SNDCP, each entity in use and the supervisor are told, then the tables
// return to their initial state. The loop reads the tables, so they may be cleared only after it.
SM_HANDLER(smr1_05GmmRelInd) {
  const u8* b = sm_InBody(pp_Object, sizeof(t_mmsm_Cause));
  const u8 vl_Cause = b != nullptr ? b[0] : 0;
  SendEmpty(PROCESS_SN, SNSM_REL_IND);
  for (u8 i = 0; i < SM_NB_TI; ++i) {
    if (a_smr_TiTable[i] == SM_NONE) continue;
    // The upper half of a TI entry is the NSAPI, which leads to the entity: entry 0x72 gives NSAPI
    // 7.
    const u8 e = a_smr_NsapiTable[a_smr_TiTable[i] >> 4];
    if (e >= SM_NB_ENTITIES) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_REL_ENTITY);
      continue;
    }
    if (t_MsgHeader* m = sm_NewMsg(sizeof(t_sm_RelInd))) {
      sm_Body<t_sm_RelInd>(m)->v_CauseSelect = SM_CAUSE_SELECT_LOCAL;
      Send(PROCESS_SM, e, SM_REL_IND, m);
    }
  }
  if (t_MsgHeader* m = sm_NewMsg(sizeof(t_sm_CapiSmRelInd) - sizeof(t_MsgHeader))) {
    auto* r = reinterpret_cast<t_sm_CapiSmRelInd*>(m);
    r->v_CauseSelect = SM_CAUSE_SELECT_LOCAL;
    r->v_Cause = vl_Cause == 3 ? SM_LOCAL_REL_3 : SM_LOCAL_BUSY;
    Send(PROCESS_SPG, 0, CAPI_SM_REL_IND, m);
  }
  v_smr_GmmAttach = 0;
  std::memset(a_smr_TiTable, SM_NONE, sizeof a_smr_TiTable);
  std::memset(a_smr_NsapiTable, SM_NONE, sizeof a_smr_NsapiTable);
  // Tested before the count is cleared, so the indication is sent only if a context was counted.
  if (v_smr_NbNsapiActive != 0) SendEmpty(PROCESS_SPN, CAPI_SM_LAST_PDP_DEACT_IND);
  v_smr_NbNsapiActive = 0;
  std::memset(a_smr_SmEntityTable, SM_NONE, sizeof a_smr_SmEntityTable);
  return nullptr;
}

SM_HANDLER(smr1_04GmmSeqInd) {
  const u8* b = Body(pp_Object, sizeof(t_mmsm_SeqInd));
  if (b == nullptr) return nullptr;
  t_MsgHeader* m = sm_NewMsg(sizeof(t_snsm_SeqInd));
  if (m == nullptr) return nullptr;
  auto* s = sm_Body<t_snsm_SeqInd>(m);
  // The packed list of GMM is unpacked straight into the message to SNDCP, and the count returned
  // is the number of pairs written. smr1_10SndcpSeqRsp does the reverse.
  s->v_NbItems = smr2_03DecodeNpduList(b, GMM_NPDU_LIST, s->a_Items);
  Send(PROCESS_SN, 0, SNSM_SEQ_IND, m);
  return nullptr;
}

SM_HANDLER(smr1_10SndcpSeqRsp) {
  const u8* b = Body(pp_Object, 1);
  if (b == nullptr) return nullptr;
  const u8 vl_Count = b[0];
  // The count is limited first, so the pairs fit al_Pairs, and then the body must hold them all: 3
  // pairs need 1 + 2 * 3 = 7 octets.
  if (vl_Count > SNSM_MAX_SEQ_ITEMS || sm_InBody(pp_Object, static_cast<u16>(1 + 2 * vl_Count)) == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_SHORT | (SNSM_SEQ_RSP & 0xFF));
    return nullptr;
  }
  u8 al_Pairs[SNSM_MAX_SEQ_ITEMS][2];
  std::memcpy(al_Pairs, b + 1, 2u * vl_Count);
  t_MsgHeader* m = sm_NewMsg(sizeof(t_mmsm_SeqInd));
  if (m == nullptr) return nullptr;
  smr2_04CodeNpduList(sm_Body<t_mmsm_SeqInd>(m)->a_NpduNumberList, al_Pairs, vl_Count);
  Send(PROCESS_GMM, 0, MMSM_SEQ_RSP, m);
  return nullptr;
}

// Must run before any handler or table function. The tables are filled with SM_NONE and not with
// 0, because 0 is a valid entity number.
void smr0_01InitProcess() {
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_SMR, &vl_Instance);
  v_smr_GmmAttach = 0;
  p_smr_ActivateMsg = nullptr;
  std::memset(a_smr_TiTable, SM_NONE, sizeof a_smr_TiTable);
  std::memset(a_smr_NsapiTable, SM_NONE, sizeof a_smr_NsapiTable);
  std::memset(a_smr_SmEntityTable, SM_NONE, sizeof a_smr_SmEntityTable);
  v_smr_NbNsapiActive = 0;
}
