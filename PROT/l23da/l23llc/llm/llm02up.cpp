// Uplink: UI frames of SAPIs 1 and 7, LLC management's own U frames, the
// null frame, flushing, suspension and resumption.
#include "din3gd.h"
#include "dmm.h"
#include "llm0int.h"

namespace {

// V(U) counts modulo 512. After 511 it returns to 0 and the overflow counter grows by 512, so
// counter plus V(U) keeps rising and the cipher input does not repeat with each cycle.
void Advance(t_llm& c) {
  c.v_VU = static_cast<u16>((c.v_VU + 1) & 511);
  if (c.v_VU == 0) c.v_OC_UI_Up += 512;
}

void Flush() {
  auto* pl_Req = rtk_NewMsg<t_rlu_GrrFlushBufferReq>();
  if (pl_Req == nullptr) return;
  pl_Req->v_FrameBufferToFlushed = RLU_FLUSH_ALL;
  llm02_03SendToRlu(&pl_Req->s_Header, GRR_FLUSH_BUFFER_REQ);
}

// A UI frame of n octets at pp_Frame: header written, FCS and cipher by
// the DSP, V(U) advanced.
void BuildUI(t_llm& c, u8 vp_Sapi, u8* pp_Frame, u16 n, bool vp_Cipher, bool vp_Protected) {
  // The header has to be written before the DSP request, because the FCS covers it. Ciphering
  // starts behind the header, which leaves address and control readable to the receiver. An
  // unprotected frame has only its first octets under the FCS: 7 for n = 20, against 17 for a
  // protected one.
  pp_Frame[0] = llc01_Address(0, vp_Sapi);
  llc01_WriteUIControl(pp_Frame + 1, c.v_VU, vp_Cipher, vp_Protected);
  t_dsp_LLCParam sl_Param{};
  llc03_05FillRequest(&sl_Param, pp_Frame, vp_Sapi, llc03_04FcsBytes(!vp_Protected, n), 0, n, vp_Cipher,
                      LLC_KIND_UI, v_llm_IOV_UI, 1, LLC_UI_HEADER, c.v_VU, c.v_OC_UI_Up);
  llc03_06Treat(&sl_Param);
  // V(U) moves only after the request has used it for both the control field and the cipher input.
  Advance(c);
}

}  // namespace

// Takes over pp_Msg: a failed send frees it here, so callers must not use the message after this
// call.
void llm02_03SendToRlu(t_MsgHeader* pp_Msg, t_OperationType vp_Op) {
  if (Rtk05_2SendMsgToProcess(llm_Self(), rtk_MakeIdentity(0, PROCESS_RLU), vp_Op, pp_Msg) != RTK_OK)
    RtkReleaseMemory(pp_Msg);
}

// The head of pp_Buffer must already be written, since the frame trace is read at the offset
// stored there. On a null result the buffer still belongs to the caller, who has to release it.
t_rlu_GrrDataReq* llm02_02NewGrrDataReq(u8* pp_Buffer, u16 vp_Length, u8 vp_Sapi, u8 vp_Cause) {
  auto* pl_Req = rtk_NewMsg<t_rlu_GrrDataReq>();
  if (pl_Req == nullptr) return nullptr;
  pl_Req->p_LlcFramePtr = rtk_PtrToU32(pp_Buffer);
  pl_Req->v_PduLength = vp_Length;
  pl_Req->v_Sapi = vp_Sapi;
  pl_Req->v_EstabCause = vp_Cause;
  pl_Req->v_LlPduType = 1;
  const u8* f = pp_Buffer + pp_Buffer[LLC_HEAD_OFFSET];
  for (u8 i = 0; i < 3; ++i) pl_Req->v_FrameTrace[i] = f[i];
  return pl_Req;
}

// Builds a complete U frame in a new buffer. The length is address, control, information and FCS:
// a DM has 2 + 0 + 3 = 5 octets, an XID with 3 octets of information has 8. False means that
// memory ran out and nothing is left allocated.
bool llm02_04SendUFrame(u8 vp_Sapi, u8 vp_CR, u8 vp_Control, const u8* pp_Info, u16 vp_InfoLgth) {
  const u16 n = static_cast<u16>(2 + vp_InfoLgth + LLC_FCS_LGTH);
  auto* b = static_cast<u8*>(RtkGetMemory(static_cast<u16>(LLC_OWN_FRAME_OFFSET + n)));
  if (b == nullptr) return false;
  std::memset(b, 0, LLC_OWN_FRAME_OFFSET + n);
  u8* f = b + LLC_OWN_FRAME_OFFSET;
  f[0] = llc01_Address(vp_CR, vp_Sapi);
  f[1] = vp_Control;
  if (vp_InfoLgth != 0) std::memcpy(f + 2, pp_Info, vp_InfoLgth);
  llc01_01WriteHead(b, 0, n, LLC_OWN_FRAME_OFFSET);
  t_dsp_LLCParam sl_Param{};
  // These frames go unciphered and carry an FCS over everything in front of it, so no counter or
  // IOV enters the request.
  llc03_05FillRequest(&sl_Param, f, vp_Sapi, llc03_04FcsBytes(false, n), 0, n, false, LLC_KIND_OTHER, 0, 1, 0, 0, 0);
  llc03_06Treat(&sl_Param);
  t_rlu_GrrDataReq* pl_Req =
      llm02_02NewGrrDataReq(b, n, vp_Sapi, vp_Sapi == 1 ? RLU_CAUSE_MM : RLU_CAUSE_USER_DATA);
  if (pl_Req == nullptr) {
    RtkReleaseMemory(b);
    return false;
  }
  llm02_03SendToRlu(&pl_Req->s_Header, GRR_DATA_REQ);
  return true;
}

const t_OperationDescriptor* llm02_01UnitDataReq(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  // The trace at the end of the body may be missing; only the fields before it are required.
  if (m->v_Length < sizeof(t_MsgHeader) + offsetof(t_llm_UnitDataReq, v_FrameTrace)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LLM_GD(2, 1, 1));
    return nullptr;
  }
  const auto* r = reinterpret_cast<const t_llm_UnitDataReq*>(m + 1);
  // The sending process alone chooses the SAPI: GMM gets SAPI 1 and any other sender SAPI 7. Only
  // GMM may send while no TLLI is assigned.
  const bool vl_Gmm = rtk_IdentityProcess(m->s_Transmitter) == PROCESS_GMM;
  const u8 vl_Sapi = vl_Gmm ? 1 : 7;
  if (!vl_Gmm && !v_llm_Assigned) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, LLM_GD(2, 1, 2));
    llm00_07ReleaseFrame(r->p_FramePtr);
    return nullptr;
  }
  u8* b = r->p_FramePtr;
  t_llm& c = llm_Ctx(vl_Sapi);
  // The PDU behind the head with room for the UI header in front of it; no
  // longer than N201-U.
  if (b == nullptr || b[LLC_HEAD_OFFSET] < LLC_OWN_FRAME_OFFSET + LLC_UI_HEADER ||
      r->v_L3PDULgth > c.a_L2ParameterCurrentValue[LLC_XID_N201_U]) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LLM_GD(2, 1, 3));
    llm00_07ReleaseFrame(b);
    return nullptr;
  }
  // The frame grows in place around the PDU, without a copy. A PDU of 100 octets gives n = 3 + 100
  // + 3 = 106, and the frame starts three octets before the PDU.
  const u8 vl_Offset = static_cast<u8>(b[LLC_HEAD_OFFSET] - LLC_UI_HEADER);
  const u16 n = static_cast<u16>(r->v_L3PDULgth + 6);
  // The new offset must be in the head before llm02_02NewGrrDataReq reads it. LLC_HEAD_KEEP leaves
  // the first octet of the head as it was.
  llc01_01WriteHead(b, LLC_HEAD_KEEP, n, vl_Offset);
  BuildUI(c, vl_Sapi, b + vl_Offset, n, r->v_Ciphering == LL_CIPHER_USED && v_llm_CipherUIFrame,
          r->v_ProtectedMode == LL_PROTECTED_UI);
  t_rlu_GrrDataReq* pl_Req = llm02_02NewGrrDataReq(b, n, vl_Sapi, vl_Gmm ? RLU_CAUSE_MM : RLU_CAUSE_USER_DATA);
  if (pl_Req == nullptr) {
    llm00_07ReleaseFrame(b);
    return nullptr;
  }
  pl_Req->v_RadioPriority = r->v_RadioPriority;
  pl_Req->v_PeakThPut = r->v_PeakThPut;
  // The frame is held fully built, with its V(U) and cipher already applied, so resumption only
  // has to send it. GMM's frames pass even during suspension.
  if (v_llm_Suspend && !vl_Gmm) {
    auto* pl_Node = static_cast<t_llm_SuspendUnitDataReq*>(RtkGetMemory(sizeof(t_llm_SuspendUnitDataReq)));
    if (pl_Node == nullptr) {
      llm00_07ReleaseFrame(b);
      RtkReleaseMemory(pl_Req);
      return nullptr;
    }
    pl_Node->p_Next = nullptr;
    pl_Node->p_UnitDataReq = pl_Req;
    t_llm& h = llm_Ctx(7);
    // A null write pointer stands for an empty list, so whoever empties the list must clear it as
    // well; otherwise the next frame would be chained to a freed node.
    if (h.p_SuspendUnitDataReqWr != nullptr)
      h.p_SuspendUnitDataReqWr->p_Next = pl_Node;
    else
      h.p_SuspendUnitDataReq = pl_Node;
    h.p_SuspendUnitDataReqWr = pl_Node;
    return nullptr;
  }
  llm02_03SendToRlu(&pl_Req->s_Header, GRR_DATA_REQ);
  return nullptr;
}

const t_OperationDescriptor* llm02_05TriggerReq(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (!rlu21_36IsBufferEmpty()) return nullptr;
  const u8 vl_Cause = m->v_Length > sizeof(t_MsgHeader) ? reinterpret_cast<const t_llm_TriggerReq*>(m + 1)->v_TriggerCause
                                                        : u8{RLU_CAUSE_CELL_UPDATE};
  // Three octets of UI header and three of FCS, with no information between them.
  constexpr u16 NULL_FRAME = 6;
  auto* b = static_cast<u8*>(RtkGetMemory(u16{LLC_OWN_FRAME_OFFSET} + NULL_FRAME));
  if (b == nullptr) return nullptr;
  std::memset(b, 0, u16{LLC_OWN_FRAME_OFFSET} + NULL_FRAME);
  llc01_01WriteHead(b, 0, NULL_FRAME, LLC_OWN_FRAME_OFFSET);
  // llm01_03DataCnf hands these three octets to gmm41_06StartGMMrequestTimer for each SAPI 1 UI
  // frame, so a null frame needs values here too.
  b[LLC_HEAD_TI] = 0x00;
  b[LLC_HEAD_PD] = 0x08;
  b[LLC_HEAD_MT] = 0xFF;
  BuildUI(llm_Ctx(1), 1, b + LLC_OWN_FRAME_OFFSET, NULL_FRAME, v_llm_CipherUIFrame != 0, true);
  t_rlu_GrrDataReq* pl_Req = llm02_02NewGrrDataReq(b, NULL_FRAME, 1, vl_Cause);
  if (pl_Req == nullptr) {
    RtkReleaseMemory(b);
    return nullptr;
  }
  llm02_03SendToRlu(&pl_Req->s_Header, GRR_DATA_REQ);
  return nullptr;
}

const t_OperationDescriptor* llm02_06FlushBufferReq(t_RtkObject*) {
  Flush();
  return nullptr;
}

const t_OperationDescriptor* llm02_07SuspendReq(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  // A repeated request flushes again and is confirmed again, but the entities are told of the
  // suspension only once.
  if (!v_llm_Suspend) {
    v_llm_Suspend = true;
    Flush();
    llm00_05ToEachLle(LLE_SUSPEND_REQ);
  } else {
    Flush();
  }
  auto* pl_Cnf = llm_NewBody<t_llm_SuspendReq>();
  if (pl_Cnf == nullptr) return nullptr;
  // A request without a reference is still confirmed; the zeroed body then carries reference 0.
  if (m->v_Length >= sizeof(t_MsgHeader) + sizeof(t_llm_SuspendReq))
    pl_Cnf->v_Reference = reinterpret_cast<const t_llm_SuspendReq*>(m + 1)->v_Reference;
  llm_Send(pl_Cnf, llm_Self(), m->s_Transmitter, LLM_SUSPEND_CNF);
  return nullptr;
}

const t_OperationDescriptor* llm02_08ResumeReq(t_RtkObject*) {
  v_llm_Suspend = false;
  t_llm& h = llm_Ctx(7);
  // Held frames leave oldest first, in the order of their V(U), and before the entities are told
  // to resume. The request passes to llm02_03SendToRlu, so only the node is freed here.
  while (h.p_SuspendUnitDataReq != nullptr) {
    t_llm_SuspendUnitDataReq* n = h.p_SuspendUnitDataReq;
    h.p_SuspendUnitDataReq = n->p_Next;
    llm02_03SendToRlu(&n->p_UnitDataReq->s_Header, GRR_DATA_REQ);
    RtkReleaseMemory(n);
  }
  h.p_SuspendUnitDataReqWr = nullptr;
  llm00_05ToEachLle(LLE_RESUME_REQ);
  return nullptr;
}
