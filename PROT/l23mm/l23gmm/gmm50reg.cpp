// The registered states while no procedure runs: the messages they read,
// packet paging, cells, timers, suspension and resumption.
#include <cstring>

#include "gmm1rows.h"

namespace {

// Decides what a registered mobile does between procedures when a message, a cell, a timer or a
// suspension reaches it. Handlers with the same number serve the same state. The cell handlers
// share a pattern: take the message, let gmm46_EvaluateCell sort out unusable cells, then compare
// area and network mode and either stay or stop the state's timers and start an update. Timer
// handlers send the request again or, without a cell, note the expiry. A suspension stores the
// state's number, and gmm19_03 uses that and the changes noted meanwhile to return or to update.
enum : u32 { GD_FRAME_12 = 0xD30C0D00, GD_FRAME_14 = 0xD30E0C00 };

// RegNormalService and RegAttemptingToUpdateMm read alike.
const t_OperationDescriptor* Registered(t_RtkObject* pp_Object, u32 vp_GdCode) {
  t_gmm_Decoded m;
  const t_OperationDescriptor* pl_Next = nullptr;
  if (!gmm49_13Receive(pp_Object, vp_GdCode, true, &m, &pl_Next)) return pl_Next;
  switch (m.v_MsgTyp) {
    case GMM_MT_PTMSI_CMD: gmm49_05PtmsiReallocation(m); return nullptr;
    case GMM_MT_ATTACH_ACC: gmm49_06RepeatedAttachAccept(m); return nullptr;
    case GMM_MT_UPDATE_ACC: gmm49_07RepeatedUpdateAccept(m); return nullptr;
    case GMM_MT_DETACH_REQ: return gmm47_10NetworkDetach(m);
    default: return nullptr;
  }
}

}  // namespace

GMM_HANDLER(gmm12_13LlmUnitDataInd) {
  gmm_Take(pp_Object);
  // Looked at before Registered, which would read the frame as a GMM message and not as a test
  // command.
  if (gmm49_09TestMode(GD_FRAME_12)) return nullptr;
  return Registered(pp_Object, GD_FRAME_12);
}

GMM_HANDLER(gmm14_12LlmUnitDataInd) { return Registered(pp_Object, GD_FRAME_14); }

// Packet paging, with the handler's code for an unknown identity type.
#define GMM_PAGING(name, code)     \
  GMM_HANDLER(name) {              \
    gmm_Take(pp_Object);           \
    return gmm49_08Paging(code);   \
  }
// The low byte of each code is zero, because gmm49_08 puts the unknown type there: 0xD30C0E00 with
// type 3 is reported as 0xD30C0E03.
GMM_PAGING(gmm12_14RrPacketPagingInd, 0xD30C0E00)
GMM_PAGING(gmm12_15RldPccchPacketPagingInd, 0xD30C0F00)
GMM_PAGING(gmm13_15RrPacketPagingInd, 0xD30D0F00)
GMM_PAGING(gmm13_16RldPccchPacketPagingInd, 0xD30D1000)
GMM_PAGING(gmm14_13RrPacketPagingInd, 0xD30E0D00)
GMM_PAGING(gmm14_14RldPccchPacketPagingInd, 0xD30E0E00)
GMM_PAGING(gmm17_14RrPacketPagingInd, 0xD3110E00)
GMM_PAGING(gmm17_15RldPccchPacketPagingInd, 0xD3110F00)
GMM_PAGING(gmm20_16RrPacketPagingInd, 0xD3141000)
GMM_PAGING(gmm20_17RldPccchPacketPagingInd, 0xD3141100)

// ---------------------------------------------------------------- cells

namespace {

enum : u8 { CAUSE_LOWER_LAYER = 51, CAUSE_FORBIDDEN = 53, CAUSE_NO_ANSWER = 54 };
enum : u8 { SM_SIM_INVALID = 1 };

void NoService(u8 vp_Cause) { gmm31_02SendCapiRegStateInd(GMM_REG_NO_SERVICE, GMM_CAPI_GMM, vp_Cause); }
bool WantsImsiInModeI() { return v_gmm_Nmo == GMM_NMO_I && v_gmm_ReqService != 0; }

void Stop(std::initializer_list<t_OperationType> vp_Timers) {
  for (t_OperationType t : vp_Timers) gmm41_03StopTimer(t);
}
void StopFive() { Stop({T3302, T3311, T3312, T3314, T3321}); }

// A forbidden cell while registered: limited service.
const t_OperationDescriptor* ForbiddenExit(const t_mmgm_CellInd& rp_Ind, bool vp_Reset = true) {
  // Only gmm15_03 leaves the reset out. The caller has to stop its state's timers first, since
  // each state has its own set.
  if (vp_Reset) gmm46_ForbiddenCellReset();
  NoService(CAUSE_FORBIDDEN);
  gmm46_ActRspIndication(rp_Ind);
  gmm37_01SendMmSmRelInd(SM_SIM_INVALID);
  gmm46_UnassignTlli();
  gmm35_01SendRrGprsStateReq(GMM_IDLE);
  gmm34_17SendLlmFlushBufferReq();
  return s_gmm_RegLimitedService;
}

const t_OperationDescriptor* Update(const t_mmgm_CellInd& rp_Ind, bool vp_Trigger) {
  gmm46_04UpdateMmGmCellInd(&rp_Ind, vp_Trigger ? 1 : 0);
  return s_gmm_RoutingAreaUpdatingInitiated;
}

// The trigger of RegLimitedService, RegAttemptingToUpdate and RegUpdateNeeded.
bool LimitedTrigger() { return WantsImsiInModeI() && (v_gmm_RAUWithIMSIAttach != 0 || v_gmm_ATChange != 0); }

const t_mmgm_CellInd* TakeCell(t_RtkObject* pp_Object) {
  gmm_Take(pp_Object);
  return gmm46_CellIndOfInput();
}

const t_OperationDescriptor* FailedReselection(const t_mmgm_CellInd& rp_Ind) {
  gmm46_ActRspIndication(rp_Ind);
  return gmm44_06RetrieveStoredCellIdentity();
}

void SameRaCellUpdate() {
  // T3314 runs while the mobile is ready, and only then must the network learn of each cell; in
  // standby the area is enough.
  if (v_gmm_T3314Running != 0) gmm34_03SendLlmTriggerReq(0);
  gmm31_02SendCapiRegStateInd(GMM_REG_ATTACHED, 0, 0);
  gmm46_ActRspCurrent();
}

}  // namespace

GMM_HANDLER(gmm12_03MmGmCellInd) {
  const t_mmgm_CellInd* c = TakeCell(pp_Object);
  if (c == nullptr) return nullptr;
  switch (gmm46_EvaluateCell(*c, true)) {
    case GMM_CELL_FORBIDDEN:
      v_gmm_NewCampedCell = 0;
      Stop({T3314, T3312});
      return ForbiddenExit(*c);
    case GMM_CELL_IGNORED: return nullptr;
    case GMM_CELL_FAILED: return FailedReselection(*c);
    default: break;
  }
  const bool vl_NewRa = !gmm44_10RaiEquality(&c->s_Rai, &s_gmm_Rai);
  if (vl_NewRa) v_gmm_RAChange = 1;
  const bool vl_Trigger = WantsImsiInModeI() && (v_gmm_StoredNmo != GMM_NMO_I || v_gmm_ATChange != 0);
  if (vl_NewRa || vl_Trigger) {
    Stop({T3314, T3312});
    return Update(*c, vl_Trigger);
  }
  SameRaCellUpdate();
  return nullptr;
}

GMM_HANDLER(gmm14_02MmGmCellInd) {
  const t_mmgm_CellInd* c = TakeCell(pp_Object);
  if (c == nullptr) return nullptr;
  switch (gmm46_EvaluateCell(*c, true)) {
    case GMM_CELL_FORBIDDEN:
      v_gmm_NewCampedCell = 0;
      Stop({T3302, T3311, T3314});
      gmm46_RePost();
      return ForbiddenExit(*c);
    case GMM_CELL_IGNORED: return nullptr;
    case GMM_CELL_FAILED: return FailedReselection(*c);
    default: break;
  }
  const bool vl_NewRa = !gmm44_10RaiEquality(&c->s_Rai, &s_gmm_Rai);
  if (vl_NewRa) v_gmm_RAChange = 1;
  // The GPRS part is done here and the MM part is missing, so the state holds only in the same
  // area with mode I; any other usable cell starts an update, with the trigger set to ask for both
  // parts.
  if (!vl_NewRa && v_gmm_Nmo == GMM_NMO_I) {
    SameRaCellUpdate();
    return nullptr;
  }
  Stop({T3302, T3311, T3314});
  gmm46_RePost();
  return Update(*c, true);
}

GMM_HANDLER(gmm15_03MmGmCellInd) {
  const t_mmgm_CellInd* c = TakeCell(pp_Object);
  if (c == nullptr) return nullptr;
  if (gmm46_EvaluateCell(*c, false) == GMM_CELL_FORBIDDEN) {
    v_gmm_NewCampedCell = 0;
    v_gmm_T3312WhileNoCellInd = 0;
    StopFive();
    return ForbiddenExit(*c, false);
  }
  // The area stored in LOCI is the measure here, not s_gmm_Rai as in gmm12_03.
  const t_Rai sl_Loci = gmm_LociRai();
  const bool vl_NewRa = std::memcmp(&c->s_Rai, &sl_Loci, sizeof sl_Loci) != 0;
  const bool vl_Trigger = WantsImsiInModeI() && (v_gmm_ATChange != 0 || v_gmm_RAUWithIMSIAttach != 0);
  const bool vl_Running = v_gmm_T3302Running != 0 || v_gmm_T3311Running != 0 || v_gmm_T3312Running != 0 ||
                          v_gmm_T3314Running != 0 || v_gmm_T3321Running != 0;
  // A timer still running shows what was going on before the cell was lost. In the same area, with
  // v_gmm_Resumption 1 and no trigger, the mobile goes back to it without an update.
  if (vl_Running && !vl_NewRa && v_gmm_Resumption == 1 && !vl_Trigger) {
    s_gmm_Rai = c->s_Rai;
    gmm31_02SendCapiRegStateInd(GMM_REG_ATTACHED, 0, 0);
    gmm46_ActRspCurrent();
    if (v_gmm_T3321Running != 0) return s_gmm_RegImsiDetachInitiated;
    if (v_gmm_T3302Running != 0 || v_gmm_T3311Running != 0) {
      // An accept with the CS part refused left 0 and 2 here, so they differ and only the MM part
      // is still missing; equal values mean the whole update is to be retried.
      return v_gmm_AttachType != v_gmm_ReqService ? s_gmm_RegAttemptingToUpdateMm : s_gmm_RegAttemptingToUpdate;
    }
    if (v_gmm_T3314Running != 0 && !lint04_02IsSimMode(2)) gmm34_03SendLlmTriggerReq(0);
    return s_gmm_RegNormalService;
  }
  // T3312 ran out while there was no cell, so the periodic update is made up for now. The flag has
  // to be read before it is cleared on the next line.
  const bool vl_Periodic = !vl_NewRa && !vl_Trigger && v_gmm_Resumption == 1 && v_gmm_T3312WhileNoCellInd != 0;
  v_gmm_T3312WhileNoCellInd = 0;
  StopFive();
  if (vl_Periodic) {
    // gmm46_06 sends the request without setting the area, which gmm46_04 does in the other
    // branch.
    s_gmm_Rai = c->s_Rai;
    gmm46_06ReattemptRAUReset(3);
  } else {
    gmm46_04UpdateMmGmCellInd(c, vl_Trigger ? 1 : 0);
  }
  gmm46_ActRspCurrent();
  return s_gmm_RoutingAreaUpdatingInitiated;
}

GMM_HANDLER(gmm16_03MmGmCellInd) {
  const t_mmgm_CellInd* c = TakeCell(pp_Object);
  if (c == nullptr) return nullptr;
  switch (gmm46_EvaluateCell(*c, true)) {
    case GMM_CELL_FORBIDDEN:
      v_gmm_NewCampedCell = 0;
      gmm46_ActRspIndication(*c);
      return nullptr;
    case GMM_CELL_IGNORED: return nullptr;
    case GMM_CELL_FAILED: return FailedReselection(*c);
    default: return Update(*c, LimitedTrigger());
  }
}

GMM_HANDLER(gmm17_03MmGmCellInd) {
  const t_mmgm_CellInd* c = TakeCell(pp_Object);
  if (c == nullptr) return nullptr;
  switch (gmm46_EvaluateCell(*c, true)) {
    case GMM_CELL_FORBIDDEN:
      v_gmm_NewCampedCell = 0;
      Stop({T3302, T3311});
      gmm46_RePost();
      return ForbiddenExit(*c);
    case GMM_CELL_IGNORED: return nullptr;
    case GMM_CELL_FAILED: return FailedReselection(*c);
    default: break;
  }
  const bool vl_NewRa = !gmm44_10RaiEquality(&c->s_Rai, &s_gmm_Rai);
  if (vl_NewRa) v_gmm_RAChange = 1;
  // The retry timer goes on running unless the area or v_gmm_ATChange gives a reason to update, or
  // another cell is found after a cause for which gmm46_RetryCause allows a new try.
  if (!vl_NewRa && v_gmm_ATChange == 0 && !(gmm46_AnotherCell(*c) && gmm46_RetryCause())) {
    if (v_gmm_CauseSelect == GMM_CLASS_NETWORK) {
      gmm31_02SendCapiRegStateInd(GMM_REG_RETRYING, GMM_CAPI_NETWORK, v_gmm_Cause);
    } else {
      // Internal cause 2 was set by a T3330 expiry; other internal causes are reported as a
      // lower-layer failure.
      gmm31_02SendCapiRegStateInd(GMM_REG_RETRYING, GMM_CAPI_GMM, v_gmm_Cause == 2 ? CAUSE_NO_ANSWER : CAUSE_LOWER_LAYER);
    }
    gmm46_ActRspCurrent();
    return nullptr;
  }
  Stop({T3302, T3311});
  gmm46_RePost();
  return Update(*c, LimitedTrigger());
}

GMM_HANDLER(gmm18_03MmGmCellInd) {
  const t_mmgm_CellInd* c = TakeCell(pp_Object);
  if (c == nullptr) return nullptr;
  switch (gmm46_EvaluateCell(*c, true)) {
    case GMM_CELL_FORBIDDEN: v_gmm_NewCampedCell = 0; return ForbiddenExit(*c);
    case GMM_CELL_IGNORED: return nullptr;
    default: return Update(*c, LimitedTrigger());
  }
}

GMM_HANDLER(gmm19_01MmGmCellInd) {
  const t_mmgm_CellInd* c = TakeCell(pp_Object);
  if (c == nullptr) return nullptr;
  switch (gmm46_EvaluateCell(*c, true)) {
    case GMM_CELL_FORBIDDEN:
      v_gmm_NewCampedCell = c->v_NewCampedCell;
      Stop({T3302, T3311, T3312, T3314, T3321, T3330});
      v_gmm_T3330ExpiredCounter = 0;
      gmm46_ForbiddenCellReset();
      gmm46_ActRspIndication(*c);
      return nullptr;
    case GMM_CELL_IGNORED: return nullptr;
    default: break;
  }
  // While suspended no update is sent; the handler records changes for gmm19_03. The measure is
  // the LOCI area if T3312 ran out without a cell, otherwise the stored one.
  const t_Rai sl_Against = v_gmm_T3312WhileNoCellInd == 1 ? gmm_LociRai() : s_gmm_StoredRai;
  const bool vl_Differ = std::memcmp(&c->s_Rai, &sl_Against, sizeof sl_Against) != 0;
  if (vl_Differ || (gmm46_AnotherCell(*c) && gmm46_RetryCause()) ||
      (v_gmm_ReqService != 0 && v_gmm_Nmo == GMM_NMO_II && v_gmm_StoredNmo == GMM_NMO_I)) {
    v_gmm_GprsRAUpdateAttemptCounter = 0;
    v_gmm_RAChange = 1;
  }
  s_gmm_Rai = c->s_Rai;
  if (gmm46_CellId(*c) != v_gmm_StoredCellIdentity) v_gmm_CellChange = 1;
  gmm46_ActRspCurrent();
  return nullptr;
}

// ---------------------------------------------------------------- no cell

GMM_NO_CELL(gmm12_04MmGmNoCellInd, GMM_NOCELL_REPORT)
GMM_NO_CELL(gmm14_03MmGmNoCellInd, GMM_NOCELL_REPOST | GMM_NOCELL_REPORT)
GMM_NO_CELL(gmm17_04MmGmNoCellInd, GMM_NOCELL_REPOST | GMM_NOCELL_REPORT)
GMM_NO_CELL(gmm16_04MmGmNoCellInd, GMM_NOCELL_CLEAR_FORBIDDEN | GMM_NOCELL_REPORT)
GMM_NO_CELL(gmm18_04MmGmNoCellInd, GMM_NOCELL_CLEAR_LLF | GMM_NOCELL_REPORT)
GMM_NO_CELL(gmm19_02MmGmNoCellInd, GMM_NOCELL_CLEAR_LLF | GMM_NOCELL_CLEAR_FORBIDDEN)

GMM_HANDLER(gmm15_04MmGmNoCellInd) {
  gmm_Take(pp_Object);
  v_gmm_NewCampedCell = 0;
  return nullptr;
}

// ---------------------------------------------------------------- timers

GMM_HANDLER(gmm12_17T3312Expired) {
  gmm_Take(pp_Object);
  v_gmm_T3312Running = 0;
  v_gmm_StoredT3312Timeout = 0;
  gmm46_06ReattemptRAUReset(3);
  return nullptr;
}

GMM_HANDLER(gmm14_15T3302Expired) {
  gmm_Take(pp_Object);
  v_gmm_T3302Running = 0;
  v_gmm_StoredT3302Timeout = 0;
  v_gmm_LauRepost = 0;
  gmm41_03StopTimer(T3314);
  gmm46_10ReattemptRAUIncrement(2);
  return nullptr;
}

GMM_HANDLER(gmm14_16T3311Expired) {
  gmm_Take(pp_Object);
  v_gmm_T3311Running = 0;
  gmm46_RePost();
  gmm41_03StopTimer(T3314);
  // While T3302 time is left the CS part is not to be asked for again, so the request is a plain
  // one.
  gmm46_10ReattemptRAUIncrement(v_gmm_T3302RemainingTime != 0 ? 0 : 2);
  return nullptr;
}

GMM_HANDLER(gmm15_16T3302Expired) {
  gmm_Take(pp_Object);
  // No request can go out without a cell. The cleared flag is what matters: gmm15_03 reads it when
  // a cell is found.
  v_gmm_T3302Running = 0;
  v_gmm_StoredT3302Timeout = 0;
  return nullptr;
}

GMM_HANDLER(gmm15_17T3311Expired) {
  gmm_Take(pp_Object);
  v_gmm_T3311Running = 0;
  return nullptr;
}

GMM_HANDLER(gmm15_19T3312Expired) {
  gmm_Take(pp_Object);
  v_gmm_T3312Running = 0;
  v_gmm_StoredT3312Timeout = 0;
  v_gmm_GprsRAUpdateAttemptCounter = 0;
  if (v_gmm_Nmo == GMM_NMO_I && v_gmm_AttachType != 0) gmm32_06SendMmGmT3312WhileNoCellInd();
  // Remembered for the next cell: gmm15_03 and gmm19_03 then send the periodic update that could
  // not go out now, if the area is still the same.
  v_gmm_T3312WhileNoCellInd = 1;
  return nullptr;
}

GMM_HANDLER(gmm15_20T3321Expired) {
  gmm_Take(pp_Object);
  v_gmm_T3321Running = 0;
  // No answer from the network can come without a cell, so MM is given its confirmation here.
  gmm32_01AnswerMmGmDetachCnf(v_gmm_DetachType);
  return nullptr;
}

GMM_HANDLER(gmm17_16T3302Expired) {
  gmm_Take(pp_Object);
  v_gmm_T3302Running = 0;
  v_gmm_StoredT3302Timeout = 0;
  v_gmm_LauRepost = 0;
  // T3302 has just run out, so any time noted as left is disregarded.
  gmm46_03ReattemptRAU(gmm46_RetryType(GMM_T3302_NONE));
  return nullptr;
}

GMM_HANDLER(gmm17_17T3311Expired) {
  gmm_Take(pp_Object);
  v_gmm_T3311Running = 0;
  gmm46_RePost();
  gmm46_03ReattemptRAU(gmm46_RetryType(GMM_T3302_STEP1));
  return nullptr;
}

GMM_HANDLER(gmm17_21MmGmForceToUpdateInd) {
  gmm_Take(pp_Object);
  // Without T3302 running there is no wait to cut short, and the indication is ignored.
  if (v_gmm_T3302Running == 0) return nullptr;
  gmm41_03StopTimer(T3302);
  v_gmm_StoredT3302Timeout = 0;
  v_gmm_LauRepost = 0;
  gmm46_03ReattemptRAU(gmm46_RetryType(GMM_T3302_NONE));
  return s_gmm_RoutingAreaUpdatingInitiated;
}

// MM's and SM's requests that start an update.
GMM_HANDLER(gmm14_01MmGmLauReq) {
  gmm_Take(pp_Object);
  Stop({T3302, T3311, T3314});
  gmm46_RePost();
  gmm38_01GmGmMmLauPendingReq(pp_Object);
  gmm46_03ReattemptRAU(2);
  return nullptr;
}

GMM_HANDLER(gmm17_02MmGmLauReq) {
  gmm_Take(pp_Object);
  Stop({T3302, T3311});
  gmm46_RePost();
  gmm38_01GmGmMmLauPendingReq(pp_Object);
  gmm46_03ReattemptRAU(v_gmm_RAUWithIMSIAttach != 0 ? 2 : 1);
  return nullptr;
}

GMM_HANDLER(gmm17_08MmSmEstReq) {
  gmm_Take(pp_Object);
  Stop({T3302, T3311});
  gmm46_RePost();
  u8 vl_Type = 0;
  if (WantsImsiInModeI()) {
    // The same choice as in gmm46_RetryType for mode I, but without the periodic type and without
    // regard to T3302 time left.
    vl_Type = v_gmm_StoredNmo != GMM_NMO_I || v_gmm_ATChange != 0 || v_gmm_RAUWithIMSIAttach != 0 ? 2 : 1;
  }
  gmm46_03ReattemptRAU(vl_Type);
  gmm38_02GmGmSmEstPendingReq(pp_Object);
  return nullptr;
}

// ---------------------------------------------------------------- suspension

#define GMM_SUSPEND(name, index, repost) \
  GMM_HANDLER(name) {                    \
    gmm_Take(pp_Object);                 \
    if (repost) v_gmm_LauRepost = 0;     \
    v_gmm_StoredFsmState = index;        \
    gmm34_06SendLlmSuspendReq();         \
    return nullptr;                      \
  }
// The index must match a v_Index in a_gmm_StateInfo, or gmm19_03 finds no state to return to. The
// timers are not stopped here, so that state can be taken up again. The last argument drops a LAU
// re-post that is still noted.
GMM_SUSPEND(gmm12_06MmGmSuspendReq, 11, false)
GMM_SUSPEND(gmm14_05MmGmSuspendReq, 13, true)
GMM_SUSPEND(gmm15_06MmGmSuspendReq, 14, false)
GMM_SUSPEND(gmm16_06MmGmSuspendReq, 15, false)
GMM_SUSPEND(gmm17_06MmGmSuspendReq, 16, true)
GMM_SUSPEND(gmm18_06MmGmSuspendReq, 17, false)

GMM_HANDLER(gmm19_13MmGmSuspendReq) {
  gmm_Take(pp_Object);
  gmm46_ActRspCurrent();
  return nullptr;
}

GMM_HANDLER(gmm19_03MmGmResumeReq) {
  gmm_Take(pp_Object);
  if (gmm_BodyLength(p_gmm_InFsmMsgPtr) < sizeof(t_mmgm_ResumeReq)) return nullptr;
  const auto* pl_Req = gmm_BodyAs<const t_mmgm_ResumeReq>(p_gmm_InFsmMsgPtr);
  // A pending procedure takes precedence over resuming: the mobile turns to deregistration before
  // the cell or any change is looked at.
  if (pl_Req->v_ProcPending == 1) {
    v_gmm_DetachType = 5;
    v_gmm_CauseSelect = GMM_CLASS_INTERNAL;
    v_gmm_Cause = 1;
    return gmm47_04AnalyseDeregBeforeFirstTx(1);
  }
  v_gmm_Resumption = pl_Req->v_Resumption;
  // 0xFFFF means no usable cell, so no update can be started: a forbidden area leads to limited
  // service, anything else to waiting for a cell.
  if (v_gmm_CellIdentity == 0xFFFF) {
    v_gmm_RAChange = v_gmm_CellChange = 0;
    gmm34_07SendLlmResumeReq();
    gmm46_ActRspCurrent();
    if (v_gmm_LaiForbidden == 1) {
      NoService(CAUSE_FORBIDDEN);
      gmm37_01SendMmSmRelInd(SM_SIM_INVALID);
      gmm46_UnassignTlli();
      gmm35_01SendRrGprsStateReq(GMM_IDLE);
      gmm34_17SendLlmFlushBufferReq();
      return s_gmm_RegLimitedService;
    }
    NoService(CAUSE_LOWER_LAYER);
    return s_gmm_RegNoCellAvailable;
  }
  const u32 vl_Stored = v_gmm_StoredFsmState;
  const bool vl_Return = v_gmm_Resumption == 1 && v_gmm_ATChange == 0 &&
                         !(v_gmm_AttachType != v_gmm_ReqService && v_gmm_Nmo == GMM_NMO_I && v_gmm_T3302Running == 0) &&
                         v_gmm_RAChange == 0 && v_gmm_T3312WhileNoCellInd == 0 && vl_Stored != 19 &&
                         (vl_Stored != 17 || v_gmm_LowerLayerFailure == 1);
  if (vl_Return) {
    const t_OperationDescriptor* pl_Next = nullptr;
    for (const t_gmm_StateInfo& rl_I : a_gmm_StateInfo) {
      if (rl_I.v_Index == vl_Stored) pl_Next = rl_I.p_State;
    }
    if (v_gmm_CellChange == 1 && v_gmm_GprsUpdateStatus == GMM_GU1) {
      v_gmm_CellChange = 0;
      if (v_gmm_T3314Running != 0) gmm34_03SendLlmTriggerReq(0);
      gmm34_07SendLlmResumeReq();
      gmm46_ActRspCurrent();
      gmm31_02SendCapiRegStateInd(GMM_REG_ATTACHED, 0, 0);
    } else {
      gmm34_07SendLlmResumeReq();
      gmm46_ActRspCurrent();
    }
    return pl_Next;
  }
  // Must come before the timers are stopped, while T3302 can still tell how much time it has left.
  if (v_gmm_T3302RemainingTime != 0) v_gmm_T3302RemainingTime = gmm41_Left(T3302);
  Stop({T3302, T3311, T3312, T3314, T3321, T3330});
  v_gmm_T3330ExpiredCounter = 0;
  // A missed periodic update needs type 3, but only in the same area; with a changed area the
  // branches below choose.
  if (v_gmm_T3312WhileNoCellInd != 0 && v_gmm_RAChange == 0) {
    v_gmm_T3312WhileNoCellInd = 0;
    gmm46_06ReattemptRAUReset(3);
  } else if (WantsImsiInModeI()) {
    if (v_gmm_T3302RemainingTime != 0) {
      // The CS part still has to wait, so a plain update goes out and T3302 is started again.
      gmm46_03ReattemptRAU(0);
      gmm41_01StartTimer(T3302);
    } else if (v_gmm_StoredNmo != GMM_NMO_I || v_gmm_ATChange != 0 || v_gmm_RAUWithIMSIAttach != 0) {
      gmm46_03ReattemptRAU(2);
    } else {
      gmm46_06ReattemptRAUReset(1);
    }
  } else {
    gmm46_06ReattemptRAUReset(0);
  }
  return s_gmm_RoutingAreaUpdatingInitiated;
}
