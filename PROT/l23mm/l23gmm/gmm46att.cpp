// GPRS attach: MM's attach request, the evaluation of the cells MM reports,
// the deregistered states and the attach procedure with its accept, reject,
// retries and failures; the TLLI and counter steps the procedures share.
#include <cstring>

#include "gmm1rows.h"

// The TLLI is cleared before the LLC request, which takes no argument. RR is given the
// unsignificant P-TMSI, while the stored s_gmm_Ptmsi is kept for a later attach.
void gmm46_UnassignTlli() {
  v_gmm_Tlli = 0;
  gmm34_04SendLlmAssignReq();
  gmm35_03SendRrNewGprsParamReq(0, 0, 0, &s_gmm_PtmsiUnsignificant);
}

void gmm46_ResetCounters() {
  v_gmm_T3310ExpiredCounter = v_gmm_GprsAttachAttemptCounter = v_gmm_GprsRAUpdateAttemptCounter = 0;
}

// Derives the TLLI from the stored P-TMSI, so s_gmm_Ptmsi must already hold the new value. LLC and
// RR are both told, to keep them on the same TLLI.
void gmm46_AnnounceLocalTlli() {
  v_gmm_Tlli = gmm_TlliOf(s_gmm_Ptmsi, true);
  gmm34_04SendLlmAssignReq();
  gmm35_03SendRrNewGprsParamReq(1, v_gmm_Tlli, 1, &s_gmm_Ptmsi);
}

// Returns true only if the message brought a new P-TMSI; AttachAccept then owes the network a
// complete message. A signature belongs to its P-TMSI: a new P-TMSI without a signature voids the
// old one, and with neither present the old one stays.
bool gmm46_TakePtmsi(const t_gmm_Decoded& rp_Msg) {
  if (rp_Msg.v_Flag_PtmsiSignature != 0) {
    std::memcpy(s_gmm_PtmsiSignature.a_Sig, rp_Msg.a_PtmsiSignature, 3);
  } else if (rp_Msg.v_Flag_Ptmsi != 0) {
    s_gmm_PtmsiSignature = s_gmm_PtmsiSignatureUnsignificant;
  }
  v_gmm_CellNotification = 1;
  if (rp_Msg.v_Flag_Ptmsi != 0) {
    std::memcpy(s_gmm_Ptmsi.a_Ptmsi, rp_Msg.a_Ptmsi, 5);
    gmm46_AnnounceLocalTlli();
    return true;
  }
  // Without a new P-TMSI the TLLI in use is turned into a local one by setting its two top bits,
  // for example 0x80001234 becomes 0xC0001234.
  if (!gmm_LocalTlli(v_gmm_Tlli)) {
    v_gmm_Tlli |= 0xC0000000;
    gmm34_04SendLlmAssignReq();
    gmm35_03SendRrNewGprsParamReq(1, v_gmm_Tlli, 1, &s_gmm_Ptmsi);
  }
  return false;
}

void gmm46_CellLost() {
  v_gmm_CellIdentity = 0xFFFF;
  gmm44_14ResetRai(&s_gmm_Rai);
  v_gmm_NewCampedCell = 0;
}

// Returns false, with timer, counter and cause untouched, for a body that is too short or a status
// above 1. On true the procedure timer is stopped and the cause is set; the caller still has to
// choose the next state from the status, 0 or 1.
bool gmm46_LowerLayerFailure(t_OperationType vp_Timer, u8* pp_ExpiryCounter, u8* pp_Status) {
  if (gmm_BodyLength(p_gmm_InFsmMsgPtr) < sizeof(t_llm_StatusInd)) return false;
  *pp_Status = gmm_BodyAs<const t_llm_StatusInd>(p_gmm_InFsmMsgPtr)->v_LLMStatus;
  if (*pp_Status > 1) return false;
  gmm34_17SendLlmFlushBufferReq();
  gmm41_03StopTimer(vp_Timer);
  *pp_ExpiryCounter = 0;
  v_gmm_CauseSelect = GMM_CLASS_INTERNAL;
  v_gmm_Cause = 3;
  v_gmm_LowerLayerFailure = 1;
  return true;
}

// The step bits are independent of each other, while the loss of the cell is recorded in every
// case. The repost comes before the cell and RAI are reset.
void gmm46_NoCell(u8 vp_Steps) {
  if ((vp_Steps & GMM_NOCELL_REPOST) != 0) gmm46_RePost();
  gmm46_CellLost();
  if ((vp_Steps & GMM_NOCELL_CLEAR_LLF) != 0) v_gmm_LowerLayerFailure = 0;
  if ((vp_Steps & GMM_NOCELL_CLEAR_FORBIDDEN) != 0) v_gmm_LaiForbidden = 0;
  if ((vp_Steps & GMM_NOCELL_REPORT) != 0) gmm31_02SendCapiRegStateInd(GMM_REG_NO_SERVICE, GMM_CAPI_GMM, 51);
}

// ---------------------------------------------------------------- cells

u16 gmm46_CellId(const t_mmgm_CellInd& rp_Ind) {
  // High octet first: 0x12, 0x34 gives 0x1234.
  return static_cast<u16>(rp_Ind.v_CellIdentity[0] << 8 | rp_Ind.v_CellIdentity[1]);
}

// Null if the input is missing enough octets for a cell indication; the cell handlers then return
// without touching the context.
const t_mmgm_CellInd* gmm46_CellIndOfInput() {
  return gmm_BodyLength(p_gmm_InFsmMsgPtr) >= sizeof(t_mmgm_CellInd) ? gmm_BodyAs<const t_mmgm_CellInd>(p_gmm_InFsmMsgPtr)
                                                                      : nullptr;
}

// Moves the old RAI, cell identity and network mode to the stored copies before the new values
// overwrite them. s_gmm_Rai itself is deliberately not updated: the cell handlers still compare it
// with the indicated RAI afterwards, and copy the new one when they act on the change.
void gmm46_01UpdateLocalisationData(const t_mmgm_CellInd* pp_mmgm_CellInd) {
  v_gmm_NewCampedCell = pp_mmgm_CellInd->v_NewCampedCell;
  s_gmm_StoredRai = s_gmm_Rai;
  v_gmm_StoredCellIdentity = v_gmm_CellIdentity;
  v_gmm_StoredNmo = v_gmm_Nmo;
  v_gmm_CellIdentity = gmm46_CellId(*pp_mmgm_CellInd);
  v_gmm_Nmo = pp_mmgm_CellInd->v_Nmo;
  // gmm44_12TestIgnoreCellInd compares against this value, so a new v_T3212 alone is enough for an
  // indication not to be ignored.
  v_gmm_T3302Timeout = pp_mmgm_CellInd->v_T3212;
  u8 vl_Bits = 0;
  lint01_01MsNeCapa(a_gmm_MSNeCapability, &v_gmm_lengthMSNeCapability, &vl_Bits);
  lint01_02MsRaCapa(a_gmm_MSRaCapability, &v_gmm_lengthMSRaCapability, &vl_Bits);
  u8 al_Drx[sizeof a_gmm_MSDRXparameter];
  u8 vl_DrxLength = 0;
  lint01_03MsDRXParameter(al_Drx, &vl_DrxLength, &vl_Bits);
  if (vl_DrxLength > sizeof al_Drx) vl_DrxLength = sizeof al_Drx;
  // The length is compared first, so a shorter parameter that matches the start of the old one
  // still counts as changed. The change flag is only raised here, never cleared.
  if (vl_DrxLength != v_gmm_lengthMSDRXparameter || std::memcmp(al_Drx, a_gmm_MSDRXparameter, vl_DrxLength) != 0) {
    v_gmm_MSDRXparameterChange = 1;
    std::memcpy(a_gmm_MSDRXparameter, al_Drx, vl_DrxLength);
    v_gmm_lengthMSDRXparameter = vl_DrxLength;
  }
}

// Only an indication that repeats the cell, RAI, timer value and network mode can be ignored, and
// not while an attach type change is waiting. Then v_NewCampedCell decides: 1 after a stored 2 is
// ignored, 0 after a stored 5 is not, and otherwise everything but 1 is ignored.
bool gmm44_12TestIgnoreCellInd(const t_mmgm_CellInd* pp_mmgm_CellInd) {
  const t_mmgm_CellInd& c = *pp_mmgm_CellInd;
  if (gmm46_CellId(c) != v_gmm_CellIdentity || std::memcmp(&c.s_Rai, &s_gmm_Rai, sizeof c.s_Rai) != 0 ||
      c.v_T3212 != v_gmm_T3302Timeout || c.v_Nmo != v_gmm_Nmo || v_gmm_ATChange != 0) {
    return false;
  }
  if (v_gmm_NewCampedCell == 2 && c.v_NewCampedCell == 1) return true;
  if (v_gmm_NewCampedCell == 5 && c.v_NewCampedCell == 0) return false;
  return c.v_NewCampedCell != 1;
}

bool gmm44_13TestFailedCellInd(const t_mmgm_CellInd* pp_mmgm_CellInd) {
  return v_gmm_NewCampedCell == 2 && pp_mmgm_CellInd->v_NewCampedCell == 0;
}

namespace {
bool PlmnForbidden(const t_mmgm_CellInd& rp_Ind) { return gmm44_18TestPlmnForbidden(rp_Ind.s_Rai.a_Lai); }
// Index of the active state in a_gmm_StateInfo, or 0 if it has no row.
u8 StateIndex() {
  const t_OperationDescriptor* pl_State = gmm_ActiveState();
  for (const t_gmm_StateInfo& rl_I : a_gmm_StateInfo) {
    if (rl_I.p_State == pl_State) return rl_I.v_Index;
  }
  return 0;
}
}  // namespace

// The outcome fixes what the caller still has to do. Forbidden: the cause is set, but the cell
// reset and the answer to RR are left to the caller. Ignored: RR has been answered. Failed:
// nothing was changed. Accepted: the location data is updated, but neither the RAI nor the answer
// to RR. With vp_IgnoreTest false only forbidden and accepted can occur.
u8 gmm46_EvaluateCell(const t_mmgm_CellInd& rp_Ind, bool vp_IgnoreTest) {
  // Manual registration overrides both forbidden lists, but only in network mode I.
  const bool vl_Forbidden = (PlmnForbidden(rp_Ind) || gmm44_01ForbiddenLaiList(rp_Ind.s_Rai.a_Lai)) &&
                            !(v_mma_ManualRegistration == 1 && rp_Ind.v_Nmo == GMM_NMO_I);
  if (vl_Forbidden) {
    v_gmm_LaiForbidden = 1;
    v_gmm_CauseSelect = GMM_CLASS_NETWORK;
    // A forbidden PLMN gives 11 in mode I; in other modes, or when only the location area is
    // forbidden, the cause is 12.
    v_gmm_Cause = PlmnForbidden(rp_Ind) && rp_Ind.v_Nmo == GMM_NMO_I ? 11 : 12;
    return GMM_CELL_FORBIDDEN;
  }
  if (vp_IgnoreTest && gmm44_12TestIgnoreCellInd(&rp_Ind)) {
    v_gmm_NewCampedCell = rp_Ind.v_NewCampedCell;
    gmm35_02SendRrActRsp(gmm46_CellId(rp_Ind), &rp_Ind.s_Rai);
    return GMM_CELL_IGNORED;
  }
  // Reached only if the ignore test failed. A repeat of the same cell going from 2 to 0 has
  // already been ignored above, so a failed cell is one where some other value differs or an
  // attach type change is waiting.
  if (vp_IgnoreTest && gmm44_13TestFailedCellInd(&rp_Ind)) return GMM_CELL_FAILED;
  v_gmm_LowerLayerFailure = v_gmm_LaiForbidden = 0;
  gmm46_01UpdateLocalisationData(&rp_Ind);
  // A suspended state keeps the state to return to at resumption.
  if (!gmm_InState(s_gmm_RegSuspended) && !gmm_InState(s_gmm_DeregSuspended)) v_gmm_StoredFsmState = StateIndex();
  return GMM_CELL_ACCEPTED;
}

// Valid only after gmm46_EvaluateCell has accepted the cell, since that is what moves the previous
// identity to v_gmm_StoredCellIdentity.
bool gmm46_AnotherCell(const t_mmgm_CellInd& rp_Ind) {
  return gmm46_CellId(rp_Ind) != v_gmm_StoredCellIdentity || rp_Ind.v_NewCampedCell != 0;
}

// Network causes 48 to 63 are the ones for which a retry is allowed on entering a new cell, even
// within the same routing area.
bool gmm46_RetryCause() { return v_gmm_CauseSelect == GMM_CLASS_NETWORK && v_gmm_Cause >= 48 && v_gmm_Cause <= 63; }

void gmm46_ActRspIndication(const t_mmgm_CellInd& rp_Ind) { gmm35_02SendRrActRsp(gmm46_CellId(rp_Ind), &rp_Ind.s_Rai); }
// Answers with the stored cell, so identity and RAI must be up to date. After
// gmm46_ForbiddenCellReset the handlers answer with gmm46_ActRspIndication instead, as the stored
// values are void by then.
void gmm46_ActRspCurrent() { gmm35_02SendRrActRsp(v_gmm_CellIdentity, &s_gmm_Rai); }

// Unlike gmm46_CellLost this leaves v_gmm_NewCampedCell alone, which the callers set themselves.
void gmm46_ForbiddenCellReset() {
  v_gmm_CellIdentity = 0xFFFF;
  gmm44_14ResetRai(&s_gmm_Rai);
}

// ---------------------------------------------------------------- attach requests

void gmm46_07UpdateMmGmAttachReq(const t_mmgm_AttachReq* pp_AttachReq) {
  u8 vl_Type = pp_AttachReq->v_AttachType == 3 ? u8{2} : pp_AttachReq->v_AttachType;
  // Type 3 is stored as 2, so a repeated combined request would not show as a change below. With
  // no T3302 time remaining it is flagged here: type 3 on a stored service of 2 still sets
  // v_gmm_ATChange.
  if (pp_AttachReq->v_AttachType == 3 && v_gmm_T3302RemainingTime == 0) v_gmm_ATChange = 1;
  if (vl_Type != v_gmm_ReqService && v_gmm_Nmo != GMM_NMO_II) v_gmm_ATChange = 1;
  v_gmm_ReqService = vl_Type;
  // 255 means that MM gives no T3314 value, and the current timeout stays.
  if (pp_AttachReq->v_T3314 < 255) {
    v_gmm_T3314Timeout = pp_AttachReq->v_T3314;
    v_gmm_T3314Change = 1;
  }
  v_gmm_GprsRAUpdateAttemptCounter = 0;
  v_gmm_DelayedGmmOpe = GMM_OPE_NONE;
}

// Also clears the attach attempt counter, so a request arriving in a deregistered state gets the
// full number of attempts again.
void gmm46_02UpdateMmGmAttachReqAttCnt(const t_mmgm_AttachReq* pp_AttachReq) {
  gmm46_07UpdateMmGmAttachReq(pp_AttachReq);
  v_gmm_GprsAttachAttemptCounter = 0;
}

const t_mmgm_AttachReq* gmm46_AttachReqOfInput() {
  return gmm_BodyLength(p_gmm_InFsmMsgPtr) >= sizeof(t_mmgm_AttachReq)
             ? gmm_BodyAs<const t_mmgm_AttachReq>(p_gmm_InFsmMsgPtr)
             : nullptr;
}

// The attach type sent is the service plus one: 0, 1 and 2 become 1, 2 and 3. For a larger service
// nothing is sent, yet the same state is returned. Some callers drop the returned state and return
// null themselves.
const t_OperationDescriptor* gmm46_StartAttach() {
  if (v_gmm_ReqService <= 2) gmm34_01SendLlmUnitDataAttachReq(static_cast<u8>(v_gmm_ReqService + 1));
  return s_gmm_RegAttachInitiated;
}

// ---------------------------------------------------------------- deregistered states

namespace {

enum : u8 { CAUSE_LOWER_LAYER = 51, CAUSE_FORBIDDEN = 53, CAUSE_NO_ANSWER = 54 };

// Has to come first in a cell handler, because gmm46_CellIndOfInput reads the input pointer that
// gmm_Take sets.
const t_mmgm_CellInd* TakeCell(t_RtkObject* pp_Object) {
  gmm_Take(pp_Object);
  return gmm46_CellIndOfInput();
}

void NoService(u8 vp_Cause) { gmm31_02SendCapiRegStateInd(GMM_REG_NO_SERVICE, GMM_CAPI_GMM, vp_Cause); }

bool CombinedInModeI() { return v_gmm_AttachType != 0 && v_gmm_Nmo == GMM_NMO_I; }
// While a location update request from MM is pending, the attach procedure gives MM no location
// update answer of its own.
bool LauAnswerAllowed() { return v_gmm_MmLauPendingReq == 0; }

// A new cell taken for an attach: TLLI unassigned, counters reset, RAI copied.
const t_OperationDescriptor* AttachOnCell(const t_mmgm_CellInd& rp_Ind, bool vp_Unassign) {
  if (vp_Unassign) {
    gmm46_UnassignTlli();
    gmm46_ResetCounters();
  }
  // The RAI goes in before the answer, which is built from the stored cell. The cell identity was
  // already stored by gmm46_EvaluateCell.
  s_gmm_Rai = rp_Ind.s_Rai;
  gmm46_ActRspCurrent();
  return gmm46_StartAttach();
}

void StopRetries() {
  gmm41_03StopTimer(T3302);
  gmm41_03StopTimer(T3311);
  gmm46_RePost();
}

// Forbidden cell in an attempting or attaching state: TLLI unassigned, RR
// idle, LLC flushed.
void LeaveForForbidden() {
  gmm46_UnassignTlli();
  gmm35_01SendRrGprsStateReq(GMM_IDLE);
  gmm34_17SendLlmFlushBufferReq();
}

}  // namespace

GMM_HANDLER(gmm01_01MmGmAttachReq) {
  gmm_Take(pp_Object);
  const t_mmgm_AttachReq* pl_Req = gmm46_AttachReqOfInput();
  if (pl_Req == nullptr) return nullptr;
  v_gmm_T3302RemainingTime = 0;
  // TEXTINCTION still running means the previous session has not been wound up. That is done now:
  // lower layers are released and the remaining timers stopped before the new attach takes over
  // the context.
  if (v_gmm_TExtinctionRunning != 0) {
    gmm41_03StopTimer(TEXTINCTION);
    gmm46_UnassignTlli();
    gmm35_01SendRrGprsStateReq(GMM_IDLE);
    gmm34_17SendLlmFlushBufferReq();
    for (t_OperationType t : {T3302, T3310, T3311, T3312, T3314, T3321, T3330}) gmm41_03StopTimer(t);
  }
  // Once the SIM has been read, only the procedure fields are reset, so that identities and
  // location data survive. The full reset would wipe them, and no new SIM read would follow.
  if (v_gmm_SimAlreadyRead != 0) {
    gmm46_ResetCounters();
    v_gmm_GprsDetachAttemptCounter = v_gmm_T3330ExpiredCounter = 0;
    v_gmm_DetachType = v_gmm_CauseSelect = v_gmm_Cause = v_gmm_Initiator = 0;
    v_gmm_SapReq = 0;
    v_gmm_DelayedGmmOpe = v_gmm_SentGmmOpe = GMM_OPE_NONE;
    v_gmm_RegState = GMM_REG_NO_SERVICE;
  } else {
    gmm45_01ContextInit();
  }
  v_mma_GprsServiceStarted = 0;
  // Must follow the reset: gmm45_01ContextInit clears v_gmm_ATChange and v_gmm_T3314Change, which
  // this call may set from the request.
  gmm46_02UpdateMmGmAttachReqAttCnt(pl_Req);
  // With the SIM data already present the reading state is skipped. Otherwise the Kc and LOCI
  // reads are requested and gmm_DeregSimReading is entered.
  if (v_gmm_SimAlreadyRead != 0) return s_gmm_DeregNoCellAvailable;
  v_gmm_SimAlreadyRead = 1;
  gmm36_01SendMobiSapBinaryReadReq(GMM_SIM_KC);
  gmm36_01SendMobiSapBinaryReadReq(GMM_SIM_LOCI);
  gmm35_01SendRrGprsStateReq(GMM_IDLE);
  return s_gmm_DeregSimReading;
}

// A request that is too short is dropped. The take argument decides whether the attach attempt
// counter is cleared along with the update of the service.
#define GMM_ATTACH_REQ(name, take)                                       \
  GMM_HANDLER(name) {                                                    \
    gmm_Take(pp_Object);                                                 \
    if (const t_mmgm_AttachReq* pl_Req = gmm46_AttachReqOfInput()) take(pl_Req); \
    return nullptr;                                                      \
  }
// Handlers 02 to 08 start counting attach attempts afresh, while those from 11 on keep the count.
GMM_ATTACH_REQ(gmm02_01MmGmAttachReq, gmm46_02UpdateMmGmAttachReqAttCnt)
GMM_ATTACH_REQ(gmm03_01MmGmAttachReq, gmm46_02UpdateMmGmAttachReqAttCnt)
GMM_ATTACH_REQ(gmm04_01MmGmAttachReq, gmm46_02UpdateMmGmAttachReqAttCnt)
GMM_ATTACH_REQ(gmm05_13MmGmAttachReq, gmm46_02UpdateMmGmAttachReqAttCnt)
GMM_ATTACH_REQ(gmm06_01MmGmAttachReq, gmm46_02UpdateMmGmAttachReqAttCnt)
GMM_ATTACH_REQ(gmm07_01MmGmAttachReq, gmm46_02UpdateMmGmAttachReqAttCnt)
GMM_ATTACH_REQ(gmm08_10MmGmAttachReq, gmm46_02UpdateMmGmAttachReqAttCnt)
GMM_ATTACH_REQ(gmm11_01MmGmAttachReq, gmm46_07UpdateMmGmAttachReq)
GMM_ATTACH_REQ(gmm12_01MmGmAttachReq, gmm46_07UpdateMmGmAttachReq)
GMM_ATTACH_REQ(gmm13_01MmGmAttachReq, gmm46_07UpdateMmGmAttachReq)
GMM_ATTACH_REQ(gmm15_01MmGmAttachReq, gmm46_07UpdateMmGmAttachReq)
GMM_ATTACH_REQ(gmm16_01MmGmAttachReq, gmm46_07UpdateMmGmAttachReq)
GMM_ATTACH_REQ(gmm17_01MmGmAttachReq, gmm46_07UpdateMmGmAttachReq)
GMM_ATTACH_REQ(gmm18_01MmGmAttachReq, gmm46_07UpdateMmGmAttachReq)
GMM_ATTACH_REQ(gmm19_12MmGmAttachReq, gmm46_07UpdateMmGmAttachReq)
GMM_ATTACH_REQ(gmm20_01MmGmAttachReq, gmm46_07UpdateMmGmAttachReq)

// Null and DeregNoImsi: the cell is only answered.
#define GMM_CELL_ANSWERED(name)                                  \
  GMM_HANDLER(name) {                                            \
    const t_mmgm_CellInd* c = TakeCell(pp_Object);               \
    if (c == nullptr) return nullptr;                            \
    v_gmm_NewCampedCell = c->v_NewCampedCell;                    \
    gmm46_ActRspIndication(*c);                                  \
    return nullptr;                                              \
  }
GMM_CELL_ANSWERED(gmm01_03MmGmCellInd)
GMM_CELL_ANSWERED(gmm05_02MmGmCellInd)

GMM_HANDLER(gmm03_03MmGmCellInd) {
  const t_mmgm_CellInd* c = TakeCell(pp_Object);
  if (c == nullptr) return nullptr;
  switch (gmm46_EvaluateCell(*c, true)) {
    case GMM_CELL_FORBIDDEN:
      v_gmm_NewCampedCell = c->v_NewCampedCell;
      gmm46_ForbiddenCellReset();
      if (gmm44_18TestPlmnForbidden(c->s_Rai.a_Lai)) {
        if (c->v_Nmo != GMM_NMO_I) {
          v_gmm_Cause = 14;
          gmm32_02SendMmGmLauRej(GMM_CLASS_NETWORK, 14);
        } else {
          v_gmm_Cause = 11;
        }
      }
      gmm46_ActRspIndication(*c);
      return nullptr;
    case GMM_CELL_IGNORED: return nullptr;
    default:
      v_mma_GprsServiceStarted = 0;
      return AttachOnCell(*c, true);
  }
}

GMM_HANDLER(gmm04_03MmGmCellInd) {
  const t_mmgm_CellInd* c = TakeCell(pp_Object);
  if (c == nullptr) return nullptr;
  // The ignore test is off, so even a cell identical to the stored one leads to an attach.
  if (gmm46_EvaluateCell(*c, false) == GMM_CELL_FORBIDDEN) {
    v_gmm_NewCampedCell = c->v_NewCampedCell;
    NoService(CAUSE_FORBIDDEN);
    gmm46_ActRspIndication(*c);
    return s_gmm_DeregLimitedService;
  }
  const t_Rai sl_Loci = gmm_LociRai();
  // If the cell lies in the routing area read from LOCI, the TLLI and the counters are kept; any
  // other area unassigns the TLLI first.
  return AttachOnCell(*c, std::memcmp(&c->s_Rai, &sl_Loci, sizeof sl_Loci) != 0);
}

GMM_HANDLER(gmm06_03MmGmCellInd) {
  const t_mmgm_CellInd* c = TakeCell(pp_Object);
  if (c == nullptr) return nullptr;
  switch (gmm46_EvaluateCell(*c, true)) {
    case GMM_CELL_FORBIDDEN:
      v_gmm_NewCampedCell = 0;
      // The retries are stopped and reposted while the old cell data is still in place; the reset
      // follows.
      StopRetries();
      gmm46_ForbiddenCellReset();
      NoService(CAUSE_FORBIDDEN);
      gmm46_ActRspIndication(*c);
      LeaveForForbidden();
      return s_gmm_DeregLimitedService;
    case GMM_CELL_IGNORED: return nullptr;
    default: break;
  }
  const bool vl_NewRa = !gmm44_10RaiEquality(&c->s_Rai, &s_gmm_Rai);
  if (vl_NewRa) v_gmm_RAChange = 1;
  // In the same routing area the attach is repeated early only for an attach type change, or in
  // another cell after a retry cause. Moving from cell 0x1234 to 0x1235 after network cause 50
  // attaches at once; after cause 17 the running timer is left alone and only the retrying state
  // is reported.
  if (!vl_NewRa && !(v_gmm_ATChange != 0 || (gmm46_AnotherCell(*c) && gmm46_RetryCause()))) {
    if (v_gmm_CauseSelect == GMM_CLASS_NETWORK) {
      gmm31_02SendCapiRegStateInd(GMM_REG_RETRYING, GMM_CAPI_NETWORK, v_gmm_Cause);
    } else {
      gmm31_02SendCapiRegStateInd(GMM_REG_RETRYING, GMM_CAPI_GMM, v_gmm_Cause == 2 ? CAUSE_NO_ANSWER : CAUSE_LOWER_LAYER);
    }
    gmm46_ActRspCurrent();
    return nullptr;
  }
  StopRetries();
  return AttachOnCell(*c, true);
}

GMM_HANDLER(gmm07_03MmGmCellInd) {
  const t_mmgm_CellInd* c = TakeCell(pp_Object);
  if (c == nullptr) return nullptr;
  switch (gmm46_EvaluateCell(*c, true)) {
    case GMM_CELL_FORBIDDEN:
      v_gmm_NewCampedCell = c->v_NewCampedCell;
      gmm46_ForbiddenCellReset();
      NoService(CAUSE_FORBIDDEN);
      gmm46_ActRspIndication(*c);
      return s_gmm_DeregLimitedService;
    case GMM_CELL_IGNORED: return nullptr;
    // Any accepted cell starts a new attach here, with no comparison of routing areas.
    default: return AttachOnCell(*c, true);
  }
}

GMM_HANDLER(gmm08_01MmGmCellInd) {
  const t_mmgm_CellInd* c = TakeCell(pp_Object);
  if (c == nullptr) return nullptr;
  switch (gmm46_EvaluateCell(*c, true)) {
    case GMM_CELL_FORBIDDEN:
      v_gmm_NewCampedCell = c->v_NewCampedCell;
      for (t_OperationType t : {T3302, T3311, T3310}) gmm41_03StopTimer(t);
      v_gmm_T3310ExpiredCounter = 0;
      gmm46_ForbiddenCellReset();
      gmm46_ActRspIndication(*c);
      return nullptr;
    case GMM_CELL_IGNORED: return nullptr;
    default: break;
  }
  // No attach is started from here. A new routing area, or another cell after a retry cause, is
  // recorded in v_gmm_RAChange, and gmm08_03MmGmResumeReq uses it to decide between waiting on and
  // attaching afresh.
  if (!gmm44_10RaiEquality(&c->s_Rai, &s_gmm_Rai) || (gmm46_AnotherCell(*c) && gmm46_RetryCause())) {
    v_gmm_GprsAttachAttemptCounter = v_gmm_GprsRAUpdateAttemptCounter = 0;
    v_gmm_RAChange = 1;
    s_gmm_Rai = c->s_Rai;
  }
  gmm46_ActRspCurrent();
  return nullptr;
}

// No cell.
GMM_HANDLER(gmm01_15MmGmNoCellInd) {
  gmm_Take(pp_Object);
  v_gmm_NewCampedCell = 0;
  // A power-off detach has no cell left to be signalled on, so it is completed at once, unless
  // TEXTINCTION is running or no initiator is recorded.
  if (v_gmm_DetachType == GMM_DETACH_POWER_OFF && v_gmm_TExtinctionRunning == 0 && v_gmm_Initiator != 0) {
    v_gmm_Initiator = 1;
    gmm47_09PowerOffCompleted();
  }
  return nullptr;
}

GMM_HANDLER(gmm03_04MmGmNoCellInd) {
  gmm_Take(pp_Object);
  gmm46_ForbiddenCellReset();
  v_gmm_LaiForbidden = v_gmm_NewCampedCell = 0;
  // Cause 13 from the network is still reported as detached with that cause; everything else
  // becomes a plain loss of service.
  if (v_gmm_CauseSelect == GMM_CLASS_NETWORK && v_gmm_Cause == 13) {
    gmm31_02SendCapiRegStateInd(GMM_REG_DETACHED, GMM_CAPI_NETWORK, 13);
  } else {
    NoService(CAUSE_FORBIDDEN);
  }
  return nullptr;
}

GMM_HANDLER(gmm04_04MmGmNoCellInd) {
  gmm_Take(pp_Object);
  v_gmm_NewCampedCell = 0;
  NoService(CAUSE_LOWER_LAYER);
  return nullptr;
}

GMM_HANDLER(gmm05_03MmGmNoCellInd) {
  gmm_Take(pp_Object);
  v_gmm_NewCampedCell = 0;
  return nullptr;
}

GMM_HANDLER(gmm06_04MmGmNoCellInd) {
  gmm_Take(pp_Object);
  gmm41_03StopTimer(T3302);
  gmm41_03StopTimer(T3311);
  gmm46_NoCell(GMM_NOCELL_REPOST | GMM_NOCELL_REPORT);
  return nullptr;
}
GMM_NO_CELL(gmm07_04MmGmNoCellInd, GMM_NOCELL_CLEAR_LLF | GMM_NOCELL_REPORT)
GMM_NO_CELL(gmm08_02MmGmNoCellInd, GMM_NOCELL_CLEAR_LLF | GMM_NOCELL_CLEAR_FORBIDDEN)

// Suspension and resumption.
GMM_HANDLER(gmm06_06MmGmSuspendReq) {
  gmm_Take(pp_Object);
  v_gmm_LauRepost = 0;
  return nullptr;
}

GMM_HANDLER(gmm08_11MmGmSuspendReq) {
  gmm_Take(pp_Object);
  gmm46_ActRspCurrent();
  return nullptr;
}

GMM_HANDLER(gmm08_03MmGmResumeReq) {
  gmm_Take(pp_Object);
  if (gmm_BodyLength(p_gmm_InFsmMsgPtr) < sizeof(t_mmgm_ResumeReq)) return nullptr;
  const auto* pl_Req = gmm_BodyAs<const t_mmgm_ResumeReq>(p_gmm_InFsmMsgPtr);
  // A pending procedure 2 or 3 before GPRS service has started is handled as a power-off detach,
  // and procedure 1 below as a detach too. Both return before LLC is resumed, so no attach
  // follows.
  if ((pl_Req->v_ProcPending == 2 || pl_Req->v_ProcPending == 3) && v_mma_GprsServiceStarted == 0) {
    v_gmm_DetachType = GMM_DETACH_POWER_OFF;
    v_gmm_CauseSelect = v_gmm_Cause = 0;
    return gmm47_04AnalyseDeregBeforeFirstTx(pl_Req->v_ProcPending);
  }
  if (pl_Req->v_ProcPending == 1) {
    v_gmm_DetachType = 5;
    v_gmm_CauseSelect = GMM_CLASS_INTERNAL;
    v_gmm_Cause = 1;
    return gmm47_04AnalyseDeregBeforeFirstTx(1);
  }
  gmm34_07SendLlmResumeReq();
  gmm46_ActRspCurrent();
  // The cell was lost or reset while suspended. v_gmm_LaiForbidden tells whether to wait in
  // limited service or for a cell.
  if (v_gmm_CellIdentity == 0xFFFF) {
    if (v_gmm_LaiForbidden != 0) {
      NoService(CAUSE_FORBIDDEN);
      return s_gmm_DeregLimitedService;
    }
    NoService(CAUSE_LOWER_LAYER);
    return s_gmm_DeregNoCellAvailable;
  }
  // T3302 has not run out and the routing area is the same, so the wait after the failed attempts
  // simply goes on.
  if (v_gmm_T3302Running != 0 && v_gmm_RAChange == 0) return s_gmm_DeregAttemptingToAttach;
  for (t_OperationType t : {T3302, T3311, T3310}) gmm41_03StopTimer(t);
  // The TLLI is kept only if the stored state index is 10, ciphering was in use and the routing
  // area is unchanged; if one of these fails, the attach starts with the TLLI unassigned.
  const bool vl_KeepTlli = v_gmm_StoredFsmState == 10 && v_gmm_CipherAlgo != 0 && v_gmm_RAChange == 0;
  if (!vl_KeepTlli) gmm46_UnassignTlli();
  gmm46_ResetCounters();
  return gmm46_StartAttach();
}

// Retries while detached.
GMM_HANDLER(gmm06_11T3302Expired) {
  gmm_Take(pp_Object);
  // The timer ended by itself and not through gmm41_03StopTimer, so its running flag is cleared by
  // hand.
  v_gmm_T3302Running = 0;
  v_gmm_StoredT3302Timeout = 0;
  v_gmm_LauRepost = 0;
  gmm46_StartAttach();
  return nullptr;
}

GMM_HANDLER(gmm06_12T3311Expired) {
  gmm_Take(pp_Object);
  v_gmm_T3311Running = 0;
  gmm46_RePost();
  gmm46_StartAttach();
  return nullptr;
}

GMM_HANDLER(gmm06_02MmGmLauReq) {
  gmm_Take(pp_Object);
  gmm41_03StopTimer(T3302);
  gmm41_03StopTimer(T3311);
  // Earlier requests are reposted before the new one is recorded as pending; the attach then
  // starts at once instead of waiting for T3302 or T3311.
  gmm46_RePost();
  gmm38_01GmGmMmLauPendingReq(pp_Object);
  gmm46_StartAttach();
  return nullptr;
}

GMM_HANDLER(gmm06_08MmSmEstReq) {
  gmm_Take(pp_Object);
  gmm41_03StopTimer(T3302);
  gmm41_03StopTimer(T3311);
  gmm46_RePost();
  gmm38_02GmGmSmEstPendingReq(pp_Object);
  gmm46_StartAttach();
  return nullptr;
}

GMM_HANDLER(gmm06_18MmGmForceToUpdateInd) {
  gmm_Take(pp_Object);
  // Only the long T3302 wait is cut short; without it the indication has no effect.
  if (v_gmm_T3302Running == 0) return nullptr;
  gmm41_03StopTimer(T3302);
  v_gmm_StoredT3302Timeout = 0;
  v_gmm_LauRepost = 0;
  return gmm46_StartAttach();
}

// ---------------------------------------------------------------- attach procedure

namespace {

enum : u32 { GD_FRAME_11 = 0xD30B0C00, GD_PAGING_11 = 0xD30B0D00, GD_PCCCH_11 = 0xD30B0E00 };

void AttachEnds() { gmm35_05SendAttachEndReq(); }

// The fifth failed attempt: location data back to GU2, T3302.
void FifthAttempt(u8 vp_Class, u8 vp_Cause) {
  gmm35_01SendRrGprsStateReq(GMM_IDLE);
  v_gmm_GprsAttachAttemptCounter = v_gmm_GprsRAUpdateAttemptCounter = 0;
  gmm45_03ResetLocDataWithoutRai();
  gmm31_02SendCapiRegStateInd(GMM_REG_DETACHED, vp_Class, vp_Cause);
  gmm46_UnassignTlli();
  gmm35_01SendRrGprsStateReq(GMM_IDLE);
  gmm34_17SendLlmFlushBufferReq();
  gmm41_01StartTimer(T3302);
}

// One more failed attempt: the fifth ends the attaching, the others retry
// on T3311. The caller has given the reason.
const t_OperationDescriptor* FailedAttempt(u8 vp_Class, u8 vp_Cause, bool vp_Unassign) {
  // With the limit at five, a count of 3 becomes 4 and T3311 is started, while a count of 4
  // becomes 5 and FifthAttempt resets the count to 0. Both ways end the attach towards RR and
  // return the same state.
  ++v_gmm_GprsAttachAttemptCounter;
  if (v_gmm_GprsAttachAttemptCounter >= GMM_RETRY_LIMIT) {
    FifthAttempt(vp_Class, vp_Cause);
  } else {
    if (vp_Unassign) gmm46_UnassignTlli();
    gmm31_02SendCapiRegStateInd(GMM_REG_RETRYING, vp_Class, vp_Cause);
    gmm41_01StartTimer(T3311);
  }
  AttachEnds();
  return s_gmm_DeregAttemptingToAttach;
}

void LauRejIfCombined(u8 vp_Class, u8 vp_Cause) {
  if (CombinedInModeI() && LauAnswerAllowed()) gmm32_02SendMmGmLauRej(vp_Class, vp_Cause);
}

const t_OperationDescriptor* AttachAccept(const t_gmm_Decoded& m) {
  const bool vl_Combined = v_gmm_AttachType != 0;
  // An accept for another routing area, or a combined result that was not asked for, is dropped
  // with T3310 still running, so the attach goes on being retried.
  if (!gmm44_10RaiEquality(&m.s_Rai, &s_gmm_Rai) || (m.v_AttachResult == 3 && !vl_Combined)) return nullptr;
  gmm41_03StopTimer(T3310);
  v_gmm_T3310ExpiredCounter = 0;
  gmm33_02SendMmCmRadioPriorityInd(m.v_RpSms);
  // gmm46_TakePtmsi stands first so that its updates of P-TMSI, signature and TLLI are made
  // whatever the rest yields. A complete message is owed for a new P-TMSI, or for a TMSI in a
  // combined accept.
  const bool vl_Complete = gmm46_TakePtmsi(m) || (m.v_AttachResult == 3 && m.v_Flag_Tmsi != 0);
  if (vl_Complete) {
    gmm34_08SendLlmUnitDataAttachCmpl();
  } else if (m.v_Flag_T3314Value != 0 && m.v_T3314Value != v_gmm_T3314Timeout && m.v_ForceToStandby == 0) {
    // The comparison with the old T3314 value has to come before the new one is stored below. When
    // a complete message is sent, no separate trigger is requested.
    gmm34_03SendLlmTriggerReq(2);
  }
  v_gmm_ForceToStandby = m.v_ForceToStandby;
  v_gmm_T3312Timeout = m.v_T3312Value;
  if (m.v_Flag_T3314Value != 0) v_gmm_T3314Timeout = m.v_T3314Value;
  // The upper three bits are the timer's unit and the lower five its value; unit 7 means
  // deactivated. 0x00 gives standby, 0x21 gives ready unless standby is forced, and 0xE0 always
  // gives ready, even when standby is forced.
  const bool vl_Standby = (v_gmm_T3314Timeout >> 5) != 7 && (v_gmm_ForceToStandby != 0 || (v_gmm_T3314Timeout & 0x1F) == 0);
  gmm35_01SendRrGprsStateReq(vl_Standby ? GMM_FORCED_STANDBY : GMM_READY);
  if (m.v_AttachResult == 3) {
    v_gmm_ReqService = v_gmm_AttachType = 2;
    std::memcpy(s_gmm_Tmsi, m.a_Tmsi, sizeof s_gmm_Tmsi);
    v_gmm_TmsiLen = m.v_TmsiLen;
    v_gmm_CauseSelect = v_gmm_Cause = 0;
    if (v_gmm_Nmo == GMM_NMO_I && LauAnswerAllowed()) gmm32_03SendMmGmLauInd(s_gmm_Rai.a_Lai, s_gmm_Tmsi, v_gmm_TmsiLen);
  } else {
    std::memcpy(s_gmm_Tmsi, s_gmm_TmsiUnsignificant, sizeof s_gmm_Tmsi);
    v_gmm_TmsiLen = 0;
    if (vl_Combined) {
      // Combined service stays wanted although only GPRS was granted, so the location part can be
      // tried again later.
      v_gmm_ReqService = 2;
      v_gmm_AttachType = 0;
      v_gmm_CauseSelect = GMM_CLASS_NETWORK;
      // GPRS only without a cause: attached for GPRS, MM registers on its
      // own. MM waits for that answer in any mode once told of the
      // combined request.
      v_gmm_Cause = m.v_Flag_Cause != 0 ? m.v_Cause : u8{GMM_CAUSE_NONE};
      if (v_gmm_Cause == GMM_CAUSE_NONE && vl_Complete) {
        // With a complete message on its way, the answer to MM is only noted as owed and not sent
        // here.
        v_gmm_LauRejOwed = 1;
      } else if ((v_gmm_Nmo == GMM_NMO_I || v_gmm_Cause == GMM_CAUSE_NONE) && LauAnswerAllowed()) {
        gmm32_02SendMmGmLauRej(GMM_CLASS_NETWORK, v_gmm_Cause);
      }
    } else {
      v_gmm_CauseSelect = v_gmm_Cause = 0;
    }
  }
  gmm31_02SendCapiRegStateInd(GMM_REG_ATTACHED, 0, 0);
  v_gmm_GprsUpdateStatus = GMM_GU1;
  if (v_mma_ChkStkRefreshStart == 0) gmm36_04SendMobiSapBinaryUpdateReq(GMM_SIM_LOCI);
  // A combined request granted for GPRS only with, say, network cause 17 counts as a failed
  // update: T3311 is started and the state is s_gmm_RegAttemptingToUpdateMm. Cause 2 is exempt and
  // goes on to normal service.
  const bool vl_Refused = v_gmm_CauseSelect == GMM_CLASS_NETWORK && v_gmm_Cause != 0 && v_gmm_Cause != 2;
  if (vl_Refused) {
    ++v_gmm_GprsRAUpdateAttemptCounter;
    gmm41_01StartTimer(T3311);
    if (v_gmm_GmmState == GMM_READY) gmm41_01StartTimer(T3314);
    AttachEnds();
    return s_gmm_RegAttemptingToUpdateMm;
  }
  gmm41_01StartTimer(v_gmm_GmmState == GMM_READY ? T3314 : T3312);
  if (v_gmm_CauseSelect == GMM_CLASS_NETWORK && (v_gmm_Cause == 2 || v_gmm_Cause == GMM_CAUSE_NONE)) {
    // The combined part is given up here, so the next request is for GPRS only.
    v_gmm_ReqService = 0;
  }
  AttachEnds();
  return s_gmm_RegNormalService;
}

u8 SmCauseOfReject(u8 vp_Cause) {
  if (vp_Cause == 11 || vp_Cause == 14) return 4;
  if (vp_Cause == 12 || vp_Cause == 13) return 5;
  return 1;
}

// Second half of a barring reject, handed to gmm41_10Pause. It gets no arguments, so v_gmm_Cause
// has to keep the reject cause until then.
const t_OperationDescriptor* AfterRejectPause() {
  if (LauAnswerAllowed()) gmm32_02SendMmGmLauRej(GMM_CLASS_NETWORK, v_gmm_Cause);
  v_gmm_LaiForbidden = 1;
  gmm31_02SendCapiRegStateInd(GMM_REG_DETACHED, GMM_CAPI_NETWORK, v_gmm_Cause);
  v_gmm_CellIdentity = 0xFFFF;
  gmm45_02ResetLocData(GMM_GU3, 1, 1);
  AttachEnds();
  gmm37_01SendMmSmRelInd(SmCauseOfReject(v_gmm_Cause));
  return gmm47_03AnalyseDereg();
}

// These causes end the attaching through AfterRejectPause; the others count as a failed attempt
// and are retried.
bool BarringCause(u8 vp_Cause) {
  switch (vp_Cause) {
    case 3: case 6: case 7: case 8: case 11: case 12: case 13: case 14: return true;
    default: return false;
  }
}

const t_OperationDescriptor* AttachReject(const t_gmm_Decoded& m) {
  gmm41_03StopTimer(T3310);
  v_gmm_T3310ExpiredCounter = 0;
  v_gmm_CauseSelect = GMM_CLASS_NETWORK;
  v_gmm_Cause = m.v_Cause;
  if (BarringCause(m.v_Cause)) {
    v_gmm_Initiator = 2;
    gmm35_01SendRrGprsStateReq(GMM_IDLE);
    return gmm41_10Pause(GMM_PAUSE_REJECT, AfterRejectPause);
  }
  // Causes 2 and 9 reach MM as 111, while v_gmm_Cause and the report below keep the value
  // received.
  LauRejIfCombined(GMM_CLASS_NETWORK, m.v_Cause == 2 || m.v_Cause == 9 ? u8{111} : m.v_Cause);
  return FailedAttempt(GMM_CAPI_NETWORK, m.v_Cause, !lint04_02IsSimMode(2));
}

const t_OperationDescriptor* DetachDuringAttach(const t_gmm_Decoded& m) {
  if (m.v_DetachType != 1) return nullptr;
  const u8 vl_Cause = m.v_Flag_Cause != 0 ? m.v_Cause : u8{0};
  v_gmm_LastDetachRequest = gmm34_94ReceivedCiphered();
  // Cause 2 ends only the non-GPRS part: the detach is accepted, MM is informed and the service
  // falls back to GPRS only. T3310 is not stopped, so the attach continues.
  if (vl_Cause == 2) {
    gmm34_11SendLlmUnitDataDetachAccept();
    gmm32_04SendMmGmDetachInd(1, GMM_CLASS_NETWORK, 2);
    v_gmm_ReqService = v_gmm_AttachType = 0;
    gmm46_ResetCounters();
    return nullptr;
  }
  v_gmm_Initiator = 2;
  v_gmm_DetachType = 1;
  v_gmm_CauseSelect = GMM_CLASS_NETWORK;
  v_gmm_Cause = vl_Cause;
  gmm31_02SendCapiRegStateInd(GMM_REG_DETACHED, GMM_CLASS_NETWORK, 50);
  // For other causes the attach itself is over: the timer is stopped, the detach accepted, the
  // session layer released and s_gmm_Null entered.
  gmm41_03StopTimer(T3310);
  gmm34_11SendLlmUnitDataDetachAccept();
  AttachEnds();
  gmm37_01SendMmSmRelInd(7);
  return s_gmm_Null;
}

}  // namespace

GMM_HANDLER(gmm11_03MmGmCellInd) {
  const t_mmgm_CellInd* c = TakeCell(pp_Object);
  if (c == nullptr) return nullptr;
  switch (gmm46_EvaluateCell(*c, true)) {
    case GMM_CELL_FORBIDDEN:
      v_gmm_NewCampedCell = 0;
      gmm41_03StopTimer(T3310);
      v_gmm_T3310ExpiredCounter = 0;
      gmm46_ForbiddenCellReset();
      NoService(CAUSE_FORBIDDEN);
      // Uses the cause that gmm46_EvaluateCell has just set for the forbidden cell.
      LauRejIfCombined(v_gmm_CauseSelect, v_gmm_Cause);
      gmm46_ActRspIndication(*c);
      AttachEnds();
      LeaveForForbidden();
      return s_gmm_DeregLimitedService;
    case GMM_CELL_IGNORED: return nullptr;
    case GMM_CELL_FAILED: {
      gmm41_03StopTimer(T3310);
      v_gmm_T3310ExpiredCounter = 0;
      gmm46_ActRspIndication(*c);
      const t_OperationDescriptor* pl_Next = gmm44_06RetrieveStoredCellIdentity();
      // RR is told that the attach has ended only if the state returned to is not itself an attach
      // or routing area update in progress.
      if (pl_Next != s_gmm_RegAttachInitiated && pl_Next != s_gmm_RoutingAreaUpdatingInitiated) AttachEnds();
      return pl_Next;
    }
    default: break;
  }
  const bool vl_NewRa = !gmm44_10RaiEquality(&c->s_Rai, &s_gmm_Rai);
  if (vl_NewRa) v_gmm_RAChange = 1;
  const bool vl_ImsiWanted = v_gmm_Nmo == GMM_NMO_I && v_gmm_ReqService != 0 &&
                             (v_gmm_StoredNmo != GMM_NMO_I || v_gmm_ATChange != 0);
  if (vl_NewRa || vl_ImsiWanted) {
    gmm41_03StopTimer(T3310);
    gmm34_17SendLlmFlushBufferReq();
    const t_OperationDescriptor* pl_Next = AttachOnCell(*c, true);
    return pl_Next;
  }
  // Same routing area and nothing new wanted: the attach under way continues in the new cell with
  // T3310 untouched, and LLC is only triggered.
  gmm34_03SendLlmTriggerReq(0);
  if (v_gmm_RegState == GMM_REG_ATTACHED) gmm31_02SendCapiRegStateInd(GMM_REG_ATTACHED, 0, 0);
  gmm46_ActRspCurrent();
  return nullptr;
}

GMM_HANDLER(gmm11_04MmGmNoCellInd) {
  gmm_Take(pp_Object);
  gmm41_03StopTimer(T3310);
  v_gmm_T3310ExpiredCounter = 0;
  gmm46_CellLost();
  NoService(CAUSE_LOWER_LAYER);
  gmm34_17SendLlmFlushBufferReq();
  AttachEnds();
  return nullptr;
}

GMM_HANDLER(gmm11_06MmGmSuspendReq) {
  gmm_Take(pp_Object);
  // Saved before leaving, since gmm08_03MmGmResumeReq checks this index when it decides whether
  // the TLLI may be kept.
  v_gmm_StoredFsmState = StateIndex();
  gmm34_06SendLlmSuspendReq();
  AttachEnds();
  return nullptr;
}

GMM_HANDLER(gmm11_11LlmStatusInd) {
  gmm_Take(pp_Object);
  u8 vl_Status = 0;
  if (!gmm46_LowerLayerFailure(T3310, &v_gmm_T3310ExpiredCounter, &vl_Status)) return nullptr;
  // Status 1 costs no attempt: the attach is merely marked as needed again. Status 0 counts as a
  // failed attempt and may start T3302.
  if (vl_Status == 1) {
    gmm31_02SendCapiRegStateInd(GMM_REG_RETRYING, GMM_CAPI_GMM, CAUSE_LOWER_LAYER);
    AttachEnds();
    return s_gmm_DeregAttachNeeded;
  }
  LauRejIfCombined(GMM_CLASS_INTERNAL, 3);
  return FailedAttempt(GMM_CAPI_GMM, CAUSE_LOWER_LAYER, false);
}

GMM_HANDLER(gmm11_15T3310Expired) {
  gmm_Take(pp_Object);
  v_gmm_T3310Running = 0;
  v_gmm_CauseSelect = GMM_CLASS_INTERNAL;
  v_gmm_Cause = 2;
  ++v_gmm_T3310ExpiredCounter;
  // With a limit of five, expiries one to four resend the request and the fifth makes one failed
  // attempt. Five such attempts, 25 requests without an answer, lead to T3302.
  if (v_gmm_T3310ExpiredCounter < GMM_RETRY_LIMIT) {
    gmm31_02SendCapiRegStateInd(GMM_REG_RETRYING, GMM_CAPI_GMM, CAUSE_NO_ANSWER);
    gmm46_StartAttach();
    return nullptr;
  }
  v_gmm_T3310ExpiredCounter = 0;
  LauRejIfCombined(GMM_CLASS_INTERNAL, 2);
  return FailedAttempt(GMM_CAPI_GMM, CAUSE_NO_ANSWER, false);
}

GMM_HANDLER(gmm11_12LlmUnitDataInd) {
  t_gmm_Decoded m;
  const t_OperationDescriptor* pl_Next = nullptr;
  // When gmm49_13Receive returns false, the message is not to be evaluated here and the next state
  // is the one it supplied; m is read only after true.
  if (!gmm49_13Receive(pp_Object, GD_FRAME_11, false, &m, &pl_Next)) return pl_Next;
  switch (m.v_MsgTyp) {
    case GMM_MT_ATTACH_ACC: return AttachAccept(m);
    case GMM_MT_ATTACH_REJ: return AttachReject(m);
    case GMM_MT_DETACH_REQ: return DetachDuringAttach(m);
    case GMM_MT_DETACH_ACC: gmm34_96NotHandled(); return nullptr;
    default: return nullptr;
  }
}

GMM_HANDLER(gmm11_13RrPacketPagingInd) {
  gmm_Take(pp_Object);
  // Both paging handlers share gmm49_08Paging and differ only in the report code they pass.
  return gmm49_08Paging(GD_PAGING_11);
}

GMM_HANDLER(gmm11_14RldPccchPacketPagingInd) {
  gmm_Take(pp_Object);
  return gmm49_08Paging(GD_PCCCH_11);
}
