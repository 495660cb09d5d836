// GMM's primitives with MM, the CM router and SM: the senders, the
// re-posting of requests that wait for a procedure's end, and the answers
// of each state to MM's location-update request, to the registration-state
// enquiry and to SM's requests.
#include <cstring>

#include "dmm.h"
#include "gmm0int.h"
#include "gmm1rows.h"
#include "sm.h"

namespace {

// The class and cause of a rejection to MM travel as a pair. Where this file names the class
// itself, CLASS_INTERNAL goes with cause 0 or CAUSE_NO_LAU, and CLASS_NETWORK goes with the cause
// held in v_gmm_Cause. CAUSE_RETRY_LATER is put in place of a stored cause in LauWhileAttempting
// and nowhere else here.
enum : u8 { CLASS_INTERNAL = 1, CLASS_NETWORK = 2, CAUSE_NO_LAU = 3, CAUSE_RETRY_LATER = 111 };
// The value follows from the state whose handler answers, not from a variable: states 12, 13, 14,
// 17 and 20 give ATTACHED, states 15, 16, 18 and 19 give ATTACHED_NO_SERVICE, and the other states
// with a handler here give NOT_ATTACHED.
enum : u8 { NOT_ATTACHED = 0, ATTACHED = 1, ATTACHED_NO_SERVICE = 2 };
// SM causes.
enum : u8 { SM_SIM_INVALID = 1, SM_LA_NOT_ALLOWED = 5, SM_RETRYING = 6, SM_DETACHED = 7, SM_POWER_OFF = 8,
            SM_NO_CELL = 9, SM_FORBIDDEN_DETACHED = 13 };
enum : u8 { TIPD_SMS = 0xF9 };

}  // namespace

// ---------------------------------------------------------------- senders

void gmm32_01AnswerMmGmDetachCnf(u8 vp_MsDetachType) {
  // The senders share one pattern: get a body, fill it, and hand it to gmm43_01PmbP0 as the last
  // step. Without a body nothing is sent and the caller gets no sign of it, so no caller may count
  // on the message having gone out.
  auto* pl_Cnf = gmm_NewBody<t_mmgm_DetachCnf>();
  if (pl_Cnf == nullptr) return;
  pl_Cnf->v_MsDetachType = vp_MsDetachType;
  gmm43_01PmbP0(pl_Cnf, PROCESS_MM, MMGM_DETACH_CNF);
}

// Both values go out as given, with no check that the cause fits the class. The choice is made by
// the callers, mainly RejectStored, RejectInternalUnlessNetwork and LauWhileAttempting below.
void gmm32_02SendMmGmLauRej(u8 vp_CauseSelect, u8 vp_Cause) {
  auto* pl_Rej = gmm_NewBody<t_mmgm_LauRej>();
  if (pl_Rej == nullptr) return;
  pl_Rej->v_CauseSelect = vp_CauseSelect;
  pl_Rej->v_Cause = vp_Cause;
  gmm43_01PmbP0(pl_Rej, PROCESS_MM, MMGM_LAU_REJ);
}

namespace {
// Shared by the indication and the confirmation, which differ only in operation type. pp_Lai must
// point to at least 5 readable bytes, and pp_Tmsi to as many as the clamped length.
void SendLau(t_OperationType vp_Op, const u8* pp_Lai, const u8* pp_Tmsi, u8 vp_TmsiLen) {
  auto* pl_Lau = gmm_NewBody<t_mmgm_LauCnf>();
  if (pl_Lau == nullptr) return;
  // The clamp bounds both the copy and the length byte, so the two agree: a length of 4 gives the
  // byte 4 and four identity bytes, while 9 gives 5 and five bytes. A length of 0 leaves a length
  // byte of 0 and copies nothing.
  const u8 vl_Len = vp_TmsiLen <= 5 ? vp_TmsiLen : u8{5};
  std::memcpy(pl_Lau->a_Lai, pp_Lai, 5);
  pl_Lau->a_MobileIdentity[0] = vl_Len;
  std::memcpy(&pl_Lau->a_MobileIdentity[1], pp_Tmsi, vl_Len);
  gmm43_01PmbP0(pl_Lau, PROCESS_MM, vp_Op);
}
}  // namespace

void gmm32_03SendMmGmLauInd(const u8* pp_Lai, const u8* pp_Tmsi, u8 vp_TmsiLen) {
  SendLau(MMGM_LAU_IND, pp_Lai, pp_Tmsi, vp_TmsiLen);
}

void gmm32_05SendMmGmLauCnf(const u8* pp_Lai, const u8* pp_Tmsi, u8 vp_TmsiLen) {
  SendLau(MMGM_LAU_CNF, pp_Lai, pp_Tmsi, vp_TmsiLen);
}

// The body is filled by position from a braced list, so the order of the members in
// t_mmgm_DetachInd must match detach type, class, cause. As all three arguments are u8, swapping
// two members would still compile and send wrong values.
void gmm32_04SendMmGmDetachInd(u8 vp_NetDetachType, u8 vp_CauseSelect, u8 vp_Cause) {
  auto* pl_Ind = gmm_NewBody<t_mmgm_DetachInd>();
  if (pl_Ind == nullptr) return;
  *pl_Ind = {vp_NetDetachType, vp_CauseSelect, vp_Cause};
  gmm43_01PmbP0(pl_Ind, PROCESS_MM, MMGM_DETACH_IND);
}

void gmm32_06SendMmGmT3312WhileNoCellInd() { gmm_SendEmpty(PROCESS_MM, MMGM_T3312_WHILE_NO_CELL_IND); }

void gmm32_07SendMmGmCombinedProcInd(u8 vp_AttemptCounter) {
  auto* pl_Ind = gmm_NewBody<t_mmgm_CombinedProcInd>();
  if (pl_Ind == nullptr) return;
  pl_Ind->v_AttemptCounter = vp_AttemptCounter;
  gmm43_01PmbP0(pl_Ind, PROCESS_MM, MMGM_COMBINED_PROC_IND);
}

namespace {
// The update status is read from v_gmm_GprsUpdateStatus at the moment of sending, so a caller that
// changes it must do so before calling. The body is filled by position: TI/PD byte, status,
// attached flag.
void SendRegState(t_OperationType vp_Op, u8 vp_TiPd, u8 vp_AttachedFlag) {
  auto* pl_Msg = gmm_NewBody<t_mmcm_RegStateCnf>();
  if (pl_Msg == nullptr) return;
  *pl_Msg = {vp_TiPd, v_gmm_GprsUpdateStatus, vp_AttachedFlag};
  gmm43_01PmbP0(pl_Msg, PROCESS_CMR, vp_Op);
}
}  // namespace

// A null request is allowed: RegStateReq returns null when the received body is too short, and the
// enquiry is then still answered, with 0 as the TI/PD byte.
void gmm33_01AnswerMmCmRegStateCnf(const t_mmcm_RegStateReq* pp_RegStateReq, u8 vp_AttachedFlag) {
  SendRegState(MMCM_REG_STATE_CNF, pp_RegStateReq != nullptr ? pp_RegStateReq->v_TiPd : u8{0}, vp_AttachedFlag);
}

// No enquiry is at hand to copy the TI/PD byte from, so the fixed TIPD_SMS goes out instead.
void gmm33_03SendMmCmRegStateInd(u8 vp_AttachedFlag) { SendRegState(MMCM_REG_STATE_IND, TIPD_SMS, vp_AttachedFlag); }

void gmm33_02SendMmCmRadioPriorityInd(u8 vp_RpSms) {
  auto* pl_Ind = gmm_NewBody<t_mmcm_RadioPriorityInd>();
  if (pl_Ind == nullptr) return;
  *pl_Ind = {TIPD_SMS, vp_RpSms};
  gmm43_01PmbP0(pl_Ind, PROCESS_CMR, MMCM_RADIO_PRIORITY_IND);
}

namespace {
// Release indication and establishment rejection share this body. The operation type alone tells
// SM which of the two it has received.
void SendSmCause(t_OperationType vp_Op, u8 vp_SmCause) {
  auto* pl_Msg = gmm_NewBody<t_mmsm_Cause>();
  if (pl_Msg == nullptr) return;
  pl_Msg->v_SmCause = vp_SmCause;
  gmm43_01PmbP0(pl_Msg, PROCESS_SMR, vp_Op);
}
}  // namespace

void gmm37_01SendMmSmRelInd(u8 vp_SmCause) { SendSmCause(MMSM_REL_IND, vp_SmCause); }
void gmm37_02AnswerMmSmEstRej(u8 vp_SmCause) { SendSmCause(MMSM_EST_REJ, vp_SmCause); }
void gmm37_04AnswerMmSmEstCnf() { gmm_SendEmpty(PROCESS_SMR, MMSM_EST_CNF); }

// The frame is passed on by pointer and not copied. Once called, this method has charge of
// pp_PDUPtr on both paths: it goes to SM inside the indication, or is released here. The caller
// must not release it again.
void gmm37_03SendMmSmUnitDataInd(u8* pp_PDUPtr, u16 vp_PDULength, u16 vp_PDUOffset) {
  const u16 vl_Trace = sm5_05GetTraceLength(MMSM_UNITDATA_IND, vp_PDULength);
  // The body is sized by hand: the fixed part ends at v_FrameTrace and the trace length is added.
  // With a trace length of 0 the body stops before v_FrameTrace, so that member must not be
  // touched.
  auto* pl_Ind = gmm_NewBody<t_mmsm_UnitDataInd>(static_cast<u16>(offsetof(t_mmsm_UnitDataInd, v_FrameTrace) + vl_Trace));
  if (pl_Ind == nullptr) {
    // With no body there is nobody to hand the frame to, so it has to be released here or its
    // memory would be lost.
    dmm0_5ReleaseMemory(pp_PDUPtr);
    return;
  }
  pl_Ind->p_SmPduPtr = pp_PDUPtr;
  pl_Ind->v_SmPduLength = vp_PDULength;
  pl_Ind->v_SmPduOffset = static_cast<u8>(vp_PDUOffset);
  // Tracing comes after the fields are filled and before the send, as the message must not be used
  // once it has been handed over. It is skipped for length 0, where the body has no room for a
  // trace.
  if (vl_Trace != 0) sm5_04TraceSm(MMSM_UNITDATA_IND, gmm_MsgOf(pl_Ind), vp_PDULength);
  gmm43_01PmbP0(pl_Ind, PROCESS_SMR, MMSM_UNITDATA_IND);
}

// The first byte of the list is the count of bytes that follow it, so a list of 3 is copied as 4
// bytes. An empty list still sends the indication, with the single byte 0.
void gmm37_05SendMmSmSeqInd(const u8* ap_NpduNumberList) {
  auto* pl_Ind = gmm_NewBody<t_mmsm_SeqInd>();
  if (pl_Ind == nullptr) return;
  // The count is held to GMM_NPDU_LIST - 1 so that count byte and entries together never pass
  // GMM_NPDU_LIST bytes.
  const u8 vl_Len = ap_NpduNumberList[0] < GMM_NPDU_LIST ? ap_NpduNumberList[0] : u8{GMM_NPDU_LIST - 1};
  std::memcpy(pl_Ind->a_NpduNumberList, ap_NpduNumberList, vl_Len + 1u);
  // The copy brought the caller's count along; it is overwritten so that a shortened list does not
  // claim more entries than it holds.
  pl_Ind->a_NpduNumberList[0] = vl_Len;
  gmm43_01PmbP0(pl_Ind, PROCESS_SMR, MMSM_SEQ_IND);
}

// ---------------------------------------------------------------- re-posting

namespace {
// Sends the received message back to GMM itself under another operation type, with its body left
// as it was. The new type leads it to the handlers for pending requests, which answer according to
// the state GMM is in by then.
void RePost(t_RtkObject* pp_Object, t_OperationType vp_Op, u8* pp_Counter) {
  T_FsmMsg* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  // The link is taken before the message is queued again, because the same memory is still the one
  // being handled. Without it the queued message would have no hold of its own on that memory.
  RtkLinkMemory(pl_Msg);
  pl_Msg->s_Transmitter = rtk_MakeIdentity(0, PROCESS_GMM);
  pl_Msg->s_Receiver = rtk_MakeIdentity(0, PROCESS_GMM);
  pl_Msg->v_OperationType = vp_Op;
  ++*pp_Counter;
  RtkSaveMsgQueue(rtk_ClusterOf(pl_Msg), RTK_SAVE_MESSAGE);
}
}  // namespace

// At most one location-update request waits at a time. While the counter is not 0 a further
// request is dropped without an answer of its own, and MM gets one answer when the waiting one is
// handled.
void gmm38_01GmGmMmLauPendingReq(t_RtkObject* pp_Object) {
  if (v_gmm_MmLauPendingReq != 0) return;
  RePost(pp_Object, GMGM_MM_LAU_PENDING_REQ, &v_gmm_MmLauPendingReq);
}

// Unlike the location update there is no limit of one: every request is queued and counted. Two
// requests during a procedure bring the counter to 2, and each gets its own answer later.
void gmm38_02GmGmSmEstPendingReq(t_RtkObject* pp_Object) {
  RePost(pp_Object, GMGM_SM_EST_PENDING_REQ, &v_gmm_SmEstPendingReq);
}

// For use where no request from MM is in hand: an empty message stands in for it. That works
// because the handlers for the pending request answer from GMM's stored values and never read the
// message body.
void gmm38_03GmGmMmRePostLauPendingReq() {
  if (v_gmm_MmLauPendingReq != 0) return;
  ++v_gmm_MmLauPendingReq;
  gmm_SendEmpty(PROCESS_GMM, GMGM_MM_LAU_PENDING_REQ);
}

// ---------------------------------------------------------------- answers

namespace {

// Called first by every handler of a re-posted request. The test for 0 matters: an unsigned byte
// would wrap to 255, and gmm38_01GmGmMmLauPendingReq would then take a request as waiting and drop
// the new ones.
void Served(u8* pp_Counter) {
  if (*pp_Counter != 0) --*pp_Counter;
}

void RejectStored() { gmm32_02SendMmGmLauRej(v_gmm_CauseSelect, v_gmm_Cause); }
// Only a network cause is passed on to MM. With any other stored class, the stored cause is left
// out and internal with cause 0 is sent, whereas RejectStored sends both values as they stand.
void RejectInternalUnlessNetwork() {
  if (v_gmm_CauseSelect == CLASS_NETWORK) {
    gmm32_02SendMmGmLauRej(CLASS_NETWORK, v_gmm_Cause);
  } else {
    gmm32_02SendMmGmLauRej(CLASS_INTERNAL, 0);
  }
}
// Only attach type 2 yields a confirmation, built from the stored area and TMSI. For other types
// MM gets a rejection even though GMM itself is in normal service.
void LauNormalService() {
  if (v_gmm_AttachType == 2) {
    gmm32_05SendMmGmLauCnf(s_gmm_Rai.a_Lai, s_gmm_Tmsi, v_gmm_TmsiLen);
  } else {
    RejectStored();
  }
}
// The re-posted request in an attempting state: T3311 running means the
// request comes again when the retry starts.
void LauWhileAttempting(bool vp_Replace) {
  // The cause is changed in a local copy only, so v_gmm_Cause keeps its value for later readers.
  // With attach type 2, mode GMM_NMO_I and stored cause 9, MM receives 111; with stored cause 7 it
  // receives 7. State 06 asks for this replacement, states 14 and 17 do not.
  u8 vl_Cause = v_gmm_Cause;
  if (vp_Replace && v_gmm_AttachType == 2 && v_gmm_Nmo == GMM_NMO_I && (vl_Cause == 2 || vl_Cause == 9)) {
    vl_Cause = CAUSE_RETRY_LATER;
  }
  gmm32_02SendMmGmLauRej(v_gmm_CauseSelect, vl_Cause);
  // MM has been answered already; the flag only records that another request is to be posted.
  if (v_gmm_T3311Running != 0) v_gmm_LauRepost = 1;
}

const t_mmcm_RegStateReq* RegStateReq() {
  // The length is checked before the body is read as this type, so a short message yields null and
  // not stray bytes.
  return gmm_BodyLength(p_gmm_InFsmMsgPtr) >= sizeof(t_mmcm_RegStateReq)
             ? gmm_BodyAs<const t_mmcm_RegStateReq>(p_gmm_InFsmMsgPtr)
             : nullptr;
}

// With an internal class the detach type picks the cause: power-off gives 8, any other type gives
// 7. Every other class, a network cause included, is reported to SM as 1.
void SmEstNull() {
  if (v_gmm_CauseSelect == CLASS_INTERNAL) {
    gmm37_02AnswerMmSmEstRej(v_gmm_DetachType == GMM_DETACH_POWER_OFF ? SM_POWER_OFF : SM_DETACHED);
  } else {
    gmm37_02AnswerMmSmEstRej(SM_SIM_INVALID);
  }
}

// SM's frame, sent or handed back.
const t_mmsm_UnitDataReq* SmData() {
  // Only the fixed part is required, up to v_FrameTrace, because the trace is optional. Asking for
  // the full sizeof would turn away requests that carry none. A null frame pointer also counts as
  // no request, so neither user below has to test for it.
  if (gmm_BodyLength(p_gmm_InFsmMsgPtr) < offsetof(t_mmsm_UnitDataReq, v_FrameTrace)) return nullptr;
  const auto* pl_Req = gmm_BodyAs<const t_mmsm_UnitDataReq>(p_gmm_InFsmMsgPtr);
  return pl_Req->p_SmPduPtr != nullptr ? pl_Req : nullptr;
}

void SmDataSend() {
  // The frame pointer is passed on and not released here, unlike in SmDataDrop. Releasing it as
  // well would pull the memory away from the sender.
  if (const t_mmsm_UnitDataReq* pl_Req = SmData()) gmm34_12SendLlmUnitDataSM(pl_Req->p_SmPduPtr, pl_Req->v_SmPduLength);
}

// Confirms the frame to SM although it was not transmitted, so that SM does not go on waiting for
// it. With vp_Hold, which only state 20 sets, the entity may also be noted for later.
void SmDataDrop(bool vp_Hold) {
  const t_mmsm_UnitDataReq* pl_Req = SmData();
  if (pl_Req == nullptr) return;
  u8* pl_F = pl_Req->p_SmPduPtr;
  smr2_12DataCnf(pl_F[GMM_FRAME_TI], pl_F[GMM_FRAME_PD], pl_F[GMM_FRAME_MT]);
  // The order of the tests matters: the entity is stored only if none is held yet, and the mark
  // and the TI are set only if storing worked. A second frame in state 20 thus leaves the first
  // one's TI in place.
  if (vp_Hold && !smr2_18IsSetPdpActReqRau() && smr2_16StoreSmEntity(pl_F[GMM_FRAME_TI], pl_F[GMM_FRAME_PD], pl_F[GMM_FRAME_MT])) {
    smr2_17SetPdpActReqRau();
    v_gmm_PDPActReqStoredTi = pl_F[GMM_FRAME_TI];
  }
  // Released last, since the TI, PD and message type are read out of the frame up to this point.
  dmm0_5ReleaseMemory(pl_F);
}

}  // namespace

// Builds a whole handler: take the message, run the given statements, and return null, which names
// no next state. The take must come first, because the statements read p_gmm_InFsmMsgPtr. They may
// also use pp_Object, as the postponing handlers do.
#define GMM_DO(name, ...)  \
  GMM_HANDLER(name) {      \
    gmm_Take(pp_Object);   \
    __VA_ARGS__;           \
    return nullptr;        \
  }
// The counter goes down before the answer, so a new request can be postponed again. States 08 and
// 19 give no statements: the request is counted off and MM gets no answer. In states 01 and 04 the
// answer differs from the one to a direct request, so the two tables must not be merged.
#define GMM_LAU_PENDING(name, ...) GMM_DO(name, Served(&v_gmm_MmLauPendingReq); __VA_ARGS__)
// The answer may differ from the direct one here too: in state 03 a direct request is refused with
// SM_FORBIDDEN_DETACHED, a re-posted one with SM_LA_NOT_ALLOWED.
#define GMM_SM_PENDING(name, ...) GMM_DO(name, Served(&v_gmm_SmEstPendingReq); __VA_ARGS__)
#define GMM_REG_STATE(name, flag) GMM_DO(name, gmm33_01AnswerMmCmRegStateCnf(RegStateReq(), flag))
#define GMM_SM_REJ(name, cause) GMM_DO(name, gmm37_02AnswerMmSmEstRej(cause))

// MM's location-update request.
GMM_DO(gmm01_07MmGmLauReq, RejectInternalUnlessNetwork())
GMM_DO(gmm03_02MmGmLauReq, RejectStored())
GMM_DO(gmm04_02MmGmLauReq, gmm32_02SendMmGmLauRej(CLASS_INTERNAL, 0))
GMM_DO(gmm05_01MmGmLauReq, RejectStored())
GMM_DO(gmm07_02MmGmLauReq, gmm32_02SendMmGmLauRej(CLASS_INTERNAL, CAUSE_NO_LAU))
GMM_DO(gmm09_01MmGmLauReq, RejectStored())
GMM_DO(gmm11_02MmGmLauReq, gmm38_01GmGmMmLauPendingReq(pp_Object))
GMM_DO(gmm12_02MmGmLauReq, LauNormalService())
GMM_DO(gmm13_02MmGmLauReq, RejectStored())
GMM_DO(gmm15_02MmGmLauReq, gmm32_02SendMmGmLauRej(CLASS_INTERNAL, 0))
GMM_DO(gmm16_02MmGmLauReq, RejectStored())
GMM_DO(gmm18_02MmGmLauReq, gmm32_02SendMmGmLauRej(CLASS_INTERNAL, CAUSE_NO_LAU))
GMM_DO(gmm20_02MmGmLauReq, gmm38_01GmGmMmLauPendingReq(pp_Object))

GMM_LAU_PENDING(gmm01_05GmGmMmLauPendingReq, RejectStored())
GMM_LAU_PENDING(gmm03_12GmGmMmLauPendingReq, RejectStored())
GMM_LAU_PENDING(gmm04_12GmGmMmLauPendingReq, RejectInternalUnlessNetwork())
GMM_LAU_PENDING(gmm05_11GmGmMmLauPendingReq, RejectStored())
GMM_LAU_PENDING(gmm06_13GmGmMmLauPendingReq, LauWhileAttempting(true))
GMM_LAU_PENDING(gmm07_09GmGmMmLauPendingReq, gmm32_02SendMmGmLauRej(CLASS_INTERNAL, CAUSE_NO_LAU))
GMM_LAU_PENDING(gmm08_08GmGmMmLauPendingReq)
GMM_LAU_PENDING(gmm09_20GmGmMmLauPendingReq, RejectStored())
GMM_LAU_PENDING(gmm12_18GmGmMmLauPendingReq, LauNormalService())
GMM_LAU_PENDING(gmm14_18GmGmMmLauPendingReq, LauWhileAttempting(false))
GMM_LAU_PENDING(gmm15_21GmGmMmLauPendingReq, gmm32_02SendMmGmLauRej(CLASS_INTERNAL, 0))
GMM_LAU_PENDING(gmm16_14GmGmMmLauPendingReq, RejectStored())
GMM_LAU_PENDING(gmm17_18GmGmMmLauPendingReq, LauWhileAttempting(false))
GMM_LAU_PENDING(gmm18_12GmGmMmLauPendingReq, gmm32_02SendMmGmLauRej(CLASS_INTERNAL, CAUSE_NO_LAU))
GMM_LAU_PENDING(gmm19_10GmGmMmLauPendingReq)

// The CM router's registration-state enquiry.
GMM_REG_STATE(gmm01_04MmCmRegStateReq, NOT_ATTACHED)
GMM_REG_STATE(gmm02_03MmCmRegStateReq, NOT_ATTACHED)
GMM_REG_STATE(gmm03_07MmCmRegStateReq, NOT_ATTACHED)
GMM_REG_STATE(gmm04_07MmCmRegStateReq, NOT_ATTACHED)
GMM_REG_STATE(gmm05_07MmCmRegStateReq, NOT_ATTACHED)
GMM_REG_STATE(gmm06_07MmCmRegStateReq, NOT_ATTACHED)
GMM_REG_STATE(gmm07_07MmCmRegStateReq, NOT_ATTACHED)
GMM_REG_STATE(gmm08_04MmCmRegStateReq, NOT_ATTACHED)
GMM_REG_STATE(gmm09_07MmCmRegStateReq, NOT_ATTACHED)
GMM_REG_STATE(gmm11_07MmCmRegStateReq, NOT_ATTACHED)
GMM_REG_STATE(gmm12_07MmCmRegStateReq, ATTACHED)
GMM_REG_STATE(gmm13_07MmCmRegStateReq, ATTACHED)
GMM_REG_STATE(gmm14_06MmCmRegStateReq, ATTACHED)
GMM_REG_STATE(gmm15_07MmCmRegStateReq, ATTACHED_NO_SERVICE)
GMM_REG_STATE(gmm16_07MmCmRegStateReq, ATTACHED_NO_SERVICE)
GMM_REG_STATE(gmm17_07MmCmRegStateReq, ATTACHED)
GMM_REG_STATE(gmm18_07MmCmRegStateReq, ATTACHED_NO_SERVICE)
GMM_REG_STATE(gmm19_04MmCmRegStateReq, ATTACHED_NO_SERVICE)
GMM_REG_STATE(gmm20_07MmCmRegStateReq, ATTACHED)

// SM's request for GPRS signalling.
GMM_DO(gmm01_08MmSmEstReq, SmEstNull())
GMM_SM_REJ(gmm03_08MmSmEstReq, SM_FORBIDDEN_DETACHED)
GMM_SM_REJ(gmm04_08MmSmEstReq, SM_NO_CELL)
GMM_SM_REJ(gmm05_08MmSmEstReq, SM_SIM_INVALID)
GMM_SM_REJ(gmm07_08MmSmEstReq, SM_NO_CELL)
GMM_SM_REJ(gmm08_05MmSmEstReq, SM_RETRYING)
GMM_SM_REJ(gmm09_05MmSmEstReq, SM_DETACHED)
GMM_DO(gmm11_08MmSmEstReq, gmm38_02GmGmSmEstPendingReq(pp_Object))
GMM_DO(gmm12_08MmSmEstReq, gmm37_04AnswerMmSmEstCnf())
GMM_DO(gmm13_08MmSmEstReq, gmm37_04AnswerMmSmEstCnf())
GMM_DO(gmm14_07MmSmEstReq, gmm37_04AnswerMmSmEstCnf())
GMM_SM_REJ(gmm15_08MmSmEstReq, SM_NO_CELL)
GMM_SM_REJ(gmm16_08MmSmEstReq, SM_LA_NOT_ALLOWED)
GMM_SM_REJ(gmm18_08MmSmEstReq, SM_NO_CELL)
GMM_DO(gmm20_08MmSmEstReq, gmm38_02GmGmSmEstPendingReq(pp_Object))

GMM_SM_PENDING(gmm01_06GmGmSmEstPendingReq, SmEstNull())
GMM_SM_PENDING(gmm03_13GmGmSmEstPendingReq, gmm37_02AnswerMmSmEstRej(SM_LA_NOT_ALLOWED))
GMM_SM_PENDING(gmm04_13GmGmSmEstPendingReq, gmm37_02AnswerMmSmEstRej(SM_NO_CELL))
GMM_SM_PENDING(gmm05_12GmGmSmEstPendingReq, gmm37_02AnswerMmSmEstRej(SM_SIM_INVALID))
GMM_SM_PENDING(gmm06_14GmGmSmEstPendingReq, gmm37_02AnswerMmSmEstRej(SM_RETRYING))
GMM_SM_PENDING(gmm07_10GmGmSmEstPendingReq, gmm37_02AnswerMmSmEstRej(SM_NO_CELL))
GMM_SM_PENDING(gmm08_09GmGmSmEstPendingReq, gmm37_02AnswerMmSmEstRej(SM_RETRYING))
GMM_SM_PENDING(gmm09_21GmGmSmEstPendingReq, gmm37_02AnswerMmSmEstRej(SM_DETACHED))
GMM_SM_PENDING(gmm12_19GmGmSmEstPendingReq, gmm37_04AnswerMmSmEstCnf())
GMM_SM_PENDING(gmm14_19GmGmSmEstPendingReq, gmm37_04AnswerMmSmEstCnf())
GMM_SM_PENDING(gmm15_22GmGmSmEstPendingReq, gmm37_02AnswerMmSmEstRej(SM_NO_CELL))
GMM_SM_PENDING(gmm16_15GmGmSmEstPendingReq, gmm37_02AnswerMmSmEstRej(SM_LA_NOT_ALLOWED))
GMM_SM_PENDING(gmm17_19GmGmSmEstPendingReq, gmm37_02AnswerMmSmEstRej(SM_RETRYING))
GMM_SM_PENDING(gmm18_13GmGmSmEstPendingReq, gmm37_02AnswerMmSmEstRej(SM_NO_CELL))

// SM's frames: sent where GPRS signalling runs, else handed back.
GMM_DO(gmm01_12MmSmUnitDataReq, SmDataDrop(false))
GMM_DO(gmm02_07MmSmUnitDataReq, SmDataDrop(false))
GMM_DO(gmm03_14MmSmUnitDataReq, SmDataDrop(false))
GMM_DO(gmm04_14MmSmUnitDataReq, SmDataDrop(false))
GMM_DO(gmm05_15MmSmUnitDataReq, SmDataDrop(false))
GMM_DO(gmm06_16MmSmUnitDataReq, SmDataDrop(false))
GMM_DO(gmm07_12MmSmUnitDataReq, SmDataDrop(false))
GMM_DO(gmm08_12MmSmUnitDataReq, SmDataDrop(false))
GMM_DO(gmm09_10MmSmUnitDataReq, SmDataDrop(false))
GMM_DO(gmm11_18MmSmUnitDataReq, SmDataDrop(false))
GMM_DO(gmm12_09MmSmUnitDataReq, SmDataSend())
GMM_DO(gmm13_09MmSmUnitDataReq, SmDataSend())
GMM_DO(gmm14_08MmSmUnitDataReq, SmDataSend())
GMM_DO(gmm15_09MmSmUnitDataReq, SmDataDrop(false))
GMM_DO(gmm16_09MmSmUnitDataReq, SmDataDrop(false))
GMM_DO(gmm17_09MmSmUnitDataReq, SmDataDrop(false))
GMM_DO(gmm18_09MmSmUnitDataReq, SmDataDrop(false))
GMM_DO(gmm19_06MmSmUnitDataReq, SmDataDrop(false))
GMM_DO(gmm20_10MmSmUnitDataReq, SmDataDrop(true))

// SMM's answers to GMM's writes, in every state.
#define GMM_UPDATE_ANSWERS(cnf, err) GMM_DO(cnf, gmm36_UpdateCnf()) GMM_DO(err, gmm36_UpdateErr())
GMM_UPDATE_ANSWERS(gmm01_10MobiSapBinaryUpdateCnf, gmm01_11MobiSapBinaryUpdateErr)
GMM_UPDATE_ANSWERS(gmm03_09MobiSapBinaryUpdateCnf, gmm03_10MobiSapBinaryUpdateErr)
GMM_UPDATE_ANSWERS(gmm04_09MobiSapBinaryUpdateCnf, gmm04_10MobiSapBinaryUpdateErr)
GMM_UPDATE_ANSWERS(gmm05_09MobiSapBinaryUpdateCnf, gmm05_10MobiSapBinaryUpdateErr)
GMM_UPDATE_ANSWERS(gmm06_09MobiSapBinaryUpdateCnf, gmm06_10MobiSapBinaryUpdateErr)
GMM_UPDATE_ANSWERS(gmm07_14MobiSapBinaryUpdateCnf, gmm07_15MobiSapBinaryUpdateErr)
GMM_UPDATE_ANSWERS(gmm08_14MobiSapBinaryUpdateCnf, gmm08_15MobiSapBinaryUpdateErr)
GMM_UPDATE_ANSWERS(gmm09_11MobiSapBinaryUpdateCnf, gmm09_12MobiSapBinaryUpdateErr)
GMM_UPDATE_ANSWERS(gmm11_09MobiSapBinaryUpdateCnf, gmm11_10MobiSapBinaryUpdateErr)
GMM_UPDATE_ANSWERS(gmm12_10MobiSapBinaryUpdateCnf, gmm12_11MobiSapBinaryUpdateErr)
GMM_UPDATE_ANSWERS(gmm13_10MobiSapBinaryUpdateCnf, gmm13_11MobiSapBinaryUpdateErr)
GMM_UPDATE_ANSWERS(gmm14_09MobiSapBinaryUpdateCnf, gmm14_10MobiSapBinaryUpdateErr)
GMM_UPDATE_ANSWERS(gmm15_10MobiSapBinaryUpdateCnf, gmm15_11MobiSapBinaryUpdateErr)
GMM_UPDATE_ANSWERS(gmm16_10MobiSapBinaryUpdateCnf, gmm16_11MobiSapBinaryUpdateErr)
GMM_UPDATE_ANSWERS(gmm17_10MobiSapBinaryUpdateCnf, gmm17_11MobiSapBinaryUpdateErr)
GMM_UPDATE_ANSWERS(gmm18_14MobiSapBinaryUpdateCnf, gmm18_15MobiSapBinaryUpdateErr)
GMM_UPDATE_ANSWERS(gmm19_15MobiSapBinaryUpdateCnf, gmm19_16MobiSapBinaryUpdateErr)
GMM_UPDATE_ANSWERS(gmm20_11MobiSapBinaryUpdateCnf, gmm20_12MobiSapBinaryUpdateErr)

// Received frames in the states that read none, or pass on only SM's.
#define GMM_FRAME_RELEASED(name) GMM_DO(name, gmm34_97ReleaseFrame(false))
GMM_FRAME_RELEASED(gmm01_14LlmUnitDataInd)
GMM_FRAME_RELEASED(gmm02_06LlmUnitDataInd)
GMM_FRAME_RELEASED(gmm03_11LlmUnitDataInd)
GMM_FRAME_RELEASED(gmm04_11LlmUnitDataInd)
GMM_FRAME_RELEASED(gmm05_14LlmUnitDataInd)
GMM_FRAME_RELEASED(gmm06_15LlmUnitDataInd)
GMM_FRAME_RELEASED(gmm07_11LlmUnitDataInd)
GMM_FRAME_RELEASED(gmm08_07LlmUnitDataInd)
GMM_FRAME_RELEASED(gmm15_13LlmUnitDataInd)
GMM_FRAME_RELEASED(gmm16_13LlmUnitDataInd)
GMM_FRAME_RELEASED(gmm18_11LlmUnitDataInd)
GMM_FRAME_RELEASED(gmm19_09LlmUnitDataInd)
GMM_DO(gmm17_13LlmUnitDataInd, gmm34_97ReleaseFrame(true))

// READY timer expiry.
GMM_DO(gmm12_16T3314Expired, gmm41_09ReadyTimerExpired(true))
GMM_DO(gmm14_17T3314Expired, gmm41_09ReadyTimerExpired(false))
GMM_DO(gmm15_18T3314Expired, gmm41_09ReadyTimerExpired(true))
