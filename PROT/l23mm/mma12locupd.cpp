// Location updating, IMSI attach and detach, and the return to idle: the
// update's start and failure handling, the states that wait for RR and for
// the network, the rejection, the random-access retries, and the idle
// states' reaction to RR's cell reports.
#include <cstring>

#include "mma12locupd.h"
#include "mma8gmm.h"

namespace {

// LU_KEEP is a request to leave v_mma_LocUpdType alone, used for retries; mma0_19PrepareLocUpd
// does not store it as a type.
enum : u8 { LU_IMSI_ATTACH = 0, LU_NORMAL = 1, LU_KEEP = 2, LU_PERIODIC = 3 };
enum : u8 { KIND_LU = 9, KIND_DETACH = 8, KIND_TMSI_COMPLETE = 10, KIND_STATUS = 11, KIND_IDENTITY = 7 };
enum : u8 { EST_PAGING = 1, SLOT_MIDENT = 0 };

// The MM STATUS a refused or unexpected message is owed.
void StatusIfOwed() {
  if (mma3_26StatusToSent() != 0) {
    mma4_05CreateRrDataMsg(KIND_STATUS);
    mma7_01PmbP0(PROCESS_RR, RR_DATA_REQ);
    v_mma_StatusToBeSent = 0;
  }
}

void SendRrData(u8 vp_Kind) {
  mma4_05CreateRrDataMsg(vp_Kind);
  mma7_01PmbP0(PROCESS_RR, RR_DATA_REQ);
}

void SendNewLaParam(u8 vp_Kind) {
  mma4_07CreateRrParaMsg(vp_Kind);
  mma7_01PmbP0(PROCESS_RR, RR_NEW_LA_PARAM_REQ);
}

// Aborts the RR connection and waits for RR's confirmation.
void AbortAndWaitCnf() {
  // Callers stay in their state after this. RR's release or abort message arrives there, clears
  // v_mma_WaitAbortCnf and completes the procedure.
  mma4_08CreateRrAbortMsg(0);
  mma7_01PmbP0(PROCESS_RR, RR_ABORT_REQ);
  v_mma_WaitAbortCnf = 1;
}

u8 ReleaseReason() {
  // A body too short to hold the field yields 255, which matches none of the reasons tested and so
  // counts as an ordinary failure.
  return mma_BodyLength(p_mma_InFsmMsgPtr) > offsetof(T_rr_release_ind, reason)
             ? mma_BodyAs<const T_rr_release_ind>(p_mma_InFsmMsgPtr)->reason
             : u8{255};
}

u8 EstablishCause() {
  // 255 for a short body differs from EST_PAGING, so the callers take their non-paging branch.
  return mma_BodyLength(p_mma_InFsmMsgPtr) > offsetof(T_rr_establish_ind, estab_cause)
             ? mma_BodyAs<const T_rr_establish_ind>(p_mma_InFsmMsgPtr)->estab_cause
             : u8{255};
}

// Stores the mobile identity of the message (TMSI or IMSI) as the TMSI.
void TakeIdentity(bool* pp_Tmsi) {
  *pp_Tmsi = false;
  const u8 vl_Type = mma0_07MobileIdent();
  // Identity type 1 is an IMSI, which means the network withdraws the TMSI: it is overwritten with
  // 0xFF and its length becomes 0.
  if (vl_Type == 1) {
    std::memset(a_mma_Tmsi, 0xFF, sizeof a_mma_Tmsi);
    v_mma_TmsiLen = 0;
    return;
  }
  if (vl_Type != 4 || !guf2_6IEPosition(SLOT_MIDENT)) return;
  // The position is read from the shared offset, which is then set back to 0 before the length
  // check can end the method.
  const u8 vl_At = sdl_base_offset;
  sdl_base_offset = 0;
  // Mobile identity LV: length 5, type octet, four TMSI octets.
  if (vl_At + 6u < mma_L3Length() && mma_L3()[vl_At + 1] == 5) {
    // With vl_At = 7 the length octet is at 8, the type at 9 and the TMSI at 10 to 13, so the
    // message needs at least 14 octets. If that fails, the old TMSI stays.
    std::memcpy(a_mma_Tmsi, mma_L3() + vl_At + 3, 4);
    v_mma_TmsiLen = 4;
    *pp_Tmsi = true;
  }
}

// The LAI of LOCATION UPDATING ACCEPT or TMSI REALLOCATION COMMAND.
void TakeLai() {
  // The LAI follows the two header octets. A shorter message leaves a_mma_Lai unchanged.
  if (mma_L3Length() >= 2 + MMA_LAI) std::memcpy(a_mma_Lai, mma_L3() + 2, MMA_LAI);
}

}  // namespace

// ---------------------------------------------------------------- procedures

void mma0_19PrepareLocUpd(u8 vp_Type) {
  // Marks an update as running. Other handlers use the flag to tell a connection opened for an
  // update from one opened for a call.
  v_mma_ChkSpecProc = 1;
  if (vp_Type != LU_KEEP) v_mma_LocUpdType = vp_Type;
  // An IMSI attach suits just the area of the last accepted update; elsewhere a normal update is
  // needed.
  if (v_mma_LocUpdType == LU_IMSI_ATTACH && mma0_05LaiDiffLastAccepted()) v_mma_LocUpdType = LU_NORMAL;
  // From the fourth failed attempt on, the type falls back to normal; this also catches a stored
  // type outside the known range.
  if (v_mma_AttemptCounter >= 4 || v_mma_LocUpdType > LU_PERIODIC) v_mma_LocUpdType = LU_NORMAL;
}

// Begins an update up to the request for an RR connection; the caller chooses the next state. GMM
// is suspended first, and T3210 is running before RR can answer.
void mma10_11StartLocUpd(u8 vp_Type) {
  mma2_06StopTimer(T3211);
  if (mma_GsmServiceRun()) mma8_05CreateAndSendMmGmSuspendReqMsg();
  mma0_19PrepareLocUpd(vp_Type);
  mma2_05StartTimer(T3210);
  // With GMM active and v_mma_OldNmo 0, an attach request also goes to GMM, marked as combined,
  // alongside MM's own connection request.
  if (v_mma_GmmActivated != 0 && v_mma_OldNmo == 0 && v_mma_CurrentService != MMA_SRV_GSM_GPRS_REFUSED) {
    v_mma_CombinedUpdateWithImsiAttach = 1;
    mma8_04CreateAndSendMmGmAttachReqMsg();
  }
  mma4_09CreateRrEstMsg(KIND_LU);
  mma7_01PmbP0(PROCESS_RR, RR_ESTABLISH_REQ);
}

void mma_HplmnTimerRule() {
  if (!mma0_22HomePlmn() && v_mma_RegistrationType != 1) {
    // A running timer is left alone, so frequent calls cannot keep postponing the search. At home
    // or with registration type 1 it is stopped instead.
    if (v_mma_ChkTmmaHplmnRunning == 0) mma2_05StartTimer(TMMA_HPLMN);
  } else {
    mma2_06StopTimer(TMMA_HPLMN);
  }
}

void mma_StartT3212IfDue() {
  // Due when v_mma_Nmo is not 0, or when the service is GSM alone. With v_mma_Nmo 0 and another
  // service T3212 is not started here.
  const bool vl_Due = v_mma_Nmo != 0 || v_mma_CurrentService == MMA_SRV_GSM ||
                      v_mma_CurrentService == MMA_SRV_GSM_GPRS_REFUSED;
  if (vl_Due && v_mma_ChkT3212Running == 0) mma2_05StartTimer(T3212);
}

// GMM is suspended before the detach takes the radio connection.
const t_OperationDescriptor* mma_ImsiDetachOverAir() {
  if (mma_GsmServiceRun()) mma8_05CreateAndSendMmGmSuspendReqMsg();
  return mma_ImsiDetachOverRr(true);
}

// Detaches without telling the network. At power-down RR is deactivated and MM returns to Initial;
// otherwise RR is activated with kind 0 and MM waits for it.
const t_OperationDescriptor* mma11_02LocalDetach() {
  mma2_06StopTimer(T3212);
  const bool vl_PowerDown = v_mma_ChkPdnOrReset != 0;
  if (vl_PowerDown) {
    mma_SendEmpty(PROCESS_RR, RR_DEACT_REQ);
  } else {
    mma4_03CreateRrActMsg(0);
    mma7_01PmbP0(PROCESS_RR, RR_ACT_REQ);
  }
  mma0_13SetUpdStat(MMA_NO_REGISTRATION);
  // Copied before the flag is cleared, because the confirmation below is owed for a requested
  // detach as well as for power-down.
  const bool vl_Requested = v_mma_ChkImsidet != 0;
  v_mma_ChkImsidet = 0;
  v_mma_ChkSpecProc = 0;
  if (vl_Requested || vl_PowerDown) mma_SendEmpty(PROCESS_SPN, CAPI_REG_DEREGISTRATION_CNF);
  if (vl_PowerDown) return s_mm_Initial;
  v_mma_ChkRegSent = 3;
  return s_mm_WaitRrActiv;
}

// Without GMM the detach is completed locally at once. With GMM active it gets the detach request
// and then the resume, and MM waits in ImsiDetachPending.
const t_OperationDescriptor* mma11_12Imsidetach() {
  v_mma_CurrentService = mma9_03StCapiServiceRequested(v_mma_RegAllowedState);
  if (v_mma_GmmActivated == 0) return mma11_02LocalDetach();
  mma8_01CreateAndSendMmGmDetachReqMsg(4, 0, 0);
  mma8_02CreateAndSendMmGmResumeReqMsg();
  return s_mm_ImsiDetachPending;
}

// Common end of a failed update. Counts the attempt and then picks between a short retry, a
// pending detach and the fallback to "not updated".
const t_OperationDescriptor* mma11_03LocUpdNotSucceeded() {
  mma2_06StopTimer(T3210);
  // Stops at 255, since wrapping to 0 would make a long series of failures look like a fresh
  // start.
  if (v_mma_AttemptCounter < 255) ++v_mma_AttemptCounter;
  v_mma_ChkSpecProc = 0;
  // In an unchanged area the first three failures keep the status and SIM data, and T3211 brings a
  // retry. A counter going from 3 to 4 fails this test and falls through.
  if (!mma0_05LaiDiffLastAccepted() && v_mma_AttemptCounter < 4) {
    mma2_05StartTimer(T3211);
    if (v_mma_ChkImsidet == 0) {
      mma10_07SendReg();
      return v_mma_UpdateStatus == MMA_UPDATED ? s_mm_IdleUpdated : s_mm_IdleNotUpdated;
    }
    // A deferred detach replaces the retry, over the air if the cell asks for attach and detach,
    // otherwise by mma11_12Imsidetach.
    if (v_mma_ChkAtt != 0) return mma_ImsiDetachOverAir();
    mma10_05UpdSimIfPresent();
    return mma11_12Imsidetach();
  }
  mma0_13SetUpdStat(MMA_NOT_UPDATED);
  mma10_10DelSimData();
  mma10_05UpdSimIfPresent();
  if (v_mma_ChkImsidet != 0) return mma11_12Imsidetach();
  // After four attempts T3211 no longer drives retries; T3212 and the search for the home PLMN
  // take over where their rules allow. With fewer attempts, which here means a changed area, T3211
  // still retries.
  if (v_mma_AttemptCounter >= 4) {
    mma2_06StopTimer(T3211);
    mma_StartT3212IfDue();
    mma_HplmnTimerRule();
  } else {
    mma2_05StartTimer(T3211);
  }
  mma10_07SendReg();
  return s_mm_IdleNotUpdated;
}

// Saved CM request refused when the update ends without service.
void mma_RefuseSaved(u8 vp_Cause) {
  if (mma_SavedRequest()) mma10_09MmCmRelSavMess(vp_Cause);
}

// Maps the update status to the idle state MM returns to, after first serving a detach deferred
// during the procedure. vp_Report asks for the registration state to be sent; pp_Obj may be null
// and passes on a cell report still to be evaluated.
const t_OperationDescriptor* mma11_01ContinueOnUpdateStatus(u8 vp_Report, T_FsmMsg* pp_Obj) {
  v_mma_ChkIncomingCall = 0;
  switch (v_mma_UpdateStatus) {
    case MMA_UPDATED:
    case MMA_NOT_UPDATED: {
      const bool vl_Updated = v_mma_UpdateStatus == MMA_UPDATED;
      if (v_mma_ChkImsidet != 0) {
        // The saved CM request must be answered before the detach, since it will not be served any
        // more.
        mma_RefuseSaved(5);
        if (vl_Updated && v_mma_ChkAtt != 0) return mma_ImsiDetachOverAir();
        mma10_05UpdSimIfPresent();
        return mma11_12Imsidetach();
      }
      if (!vl_Updated) mma_RefuseSaved(8);
      // T3211 marked as running with no time left has run out in the meantime, so the retry starts
      // now and does not wait for the expiry.
      if (v_mma_ChkT3211_running != 0 && mma_TimerLeft(T3211) == 0) {
        v_mma_ChkT3211_running = 0;
        mma10_11StartLocUpd(LU_KEEP);
        return s_mm_WaitRrConLocUpd;
      }
      mma_StartT3212IfDue();
      if (vp_Report) mma10_07SendReg();
      if (!vl_Updated) return s_mm_IdleNotUpdated;
      mma0_14SetRegType(0);
      if (mma_BothRequested() && v_mma_CurrentService != MMA_SRV_GPRS &&
          v_mma_CurrentService != MMA_SRV_GSM_GPRS_REFUSED && v_mma_Nmo == 255 && v_mma_RrClass != 0 &&
          v_mma_ClassBReqDuringCall != 0) {
        return mma_Reactivation();
      }
      // The cell report that led here has not yet been judged for IdleUpdated, so it is evaluated
      // on behalf of that state.
      if (pp_Obj != nullptr && pp_Obj->v_OperationType == RR_ACT_IND) return mma_IdleUpdatedReport(true);
      return s_mm_IdleUpdated;
    }
    // 6, 7 and 8 are the statuses parked by the user's PLMN search.
    case MMA_PLMN_NOT_ALLOWED: case 6: case 7: case 8:
      if (v_mma_ChkImsidet != 0) {
        mma10_05UpdSimIfPresent();
        return mma11_12Imsidetach();
      }
      return s_mm_IdlePlmnNotAllow;
    case MMA_LA_NOT_ALLOWED:
      if (v_mma_ChkImsidet != 0) {
        mma10_05UpdSimIfPresent();
        return mma11_12Imsidetach();
      }
      return s_mm_IdleLaNotAllow;
    case MMA_IMSI_UNUSABLE:
      if (v_mma_ChkImsidet != 0) {
        mma10_05UpdSimIfPresent();
        return mma11_12Imsidetach();
      }
      if (v_mma_CurrentService == MMA_SRV_GPRS) return s_mm_IdleNoService;
      // Tells RR or GMM that GSM service ends. These branches read v_mma_CurrentService, so it may
      // be set to MMA_SRV_NONE only after them.
      if (v_mma_GmmActivated == 0) {
        mma_SendActReq(0);
      } else if (v_mma_CurrentService == MMA_SRV_BOTH || v_mma_CurrentService == MMA_SRV_BOTH_GPRS_PREF) {
        mma8_01CreateAndSendMmGmDetachReqMsg(5, 2, 3);
      } else if (v_mma_CurrentService == MMA_SRV_NONE && v_mma_ChkAuthFailure != 0) {
        mma8_02CreateAndSendMmGmResumeReqMsg();
        mma8_01CreateAndSendMmGmDetachReqMsg(5, 1, 1);
        v_mma_ChkAuthFailure = 0;
      }
      v_mma_CurrentService = MMA_SRV_NONE;
      return s_mm_IdleNoImsi;
    case MMA_NO_REGISTRATION:
      return s_mm_RegOrEmCall;
    default:
      din3_0GeneralDefense(DIN_GD_BLOCKING, 0x0D0B0101);
      return s_mm_IdleNotUpdated;
  }
}

// ---------------------------------------------------------------- cell report

// A stored cell report in IdleUpdated, also for another state that returns
// there with it.
const t_OperationDescriptor* mma_IdleUpdatedReport(bool vp_OnBehalf) {
  if (mma_ClassCase()) {
    bool vl_Go = false;
    const t_OperationDescriptor* pl_Next = mma_Class30(vp_OnBehalf, &vl_Go);
    if (!vl_Go) return pl_Next;
  }
  // Tested before the area comparison, because a forbidden area would otherwise look like a new
  // one and start an update.
  if (mma3_29ForbLaiList()) {
    mma10_03SendNreg(12);
    return s_mm_IdleLaNotAllow;
  }
  if (mma0_05LaiDiffLastAccepted()) return mma_LocationUpdate();
  // An attach is still owed if the cell asks for it, none has been done and no periodic update is
  // pending.
  if (v_mma_ChkAtt != 0 && v_mma_ChkAttOrPeriodicLocUpdDone == 0 && v_mma_LocUpdType != LU_PERIODIC) {
    mma10_11StartLocUpd(LU_IMSI_ATTACH);
    return s_mm_WaitRrConLocUpd;
  }
  return mma_Registered();
}

// Copies RR's cell report into MM's variables. The value of new_camped_cell decides how much is
// taken: 5 nothing beyond the flag, 3 the attach flag and the T3212 value, others the whole cell
// data.
void mma3_21CheckSysInfo() {
  const T_FsmMsg* pl_In = p_mma_InFsmMsgPtr;
  // A report too short for the structure changes nothing, so v_mma_FlagNewCell keeps the value of
  // the previous one.
  if (mma_BodyLength(pl_In) < sizeof(T_rr_act_ind)) return;
  const auto* r = mma_BodyAs<const T_rr_act_ind>(p_mma_InFsmMsgPtr);
  v_mma_FlagNewCell = r->new_camped_cell;
  if (r->new_camped_cell == 5) return;
  v_mma_ChkAtt = r->att;
  v_mma_ChkEcCellPresent = 1;
  if (r->new_camped_cell != 3) {
    // The old identity must move to slot 1 before slot 0 is overwritten.
    v_mma_cell_identity[1] = v_mma_cell_identity[0];
    v_mma_cell_identity[0] = static_cast<u16>(r->cell_identity[0] << 8 | r->cell_identity[1]);
    std::memcpy(a_mma_NeighbourCell, r->neighbor_cell, MMA_BA);
    // 254 in v_mma_Nmo means no usable earlier mode, so the new one also serves as the old. From
    // 254, a report of 1 gives old 1 and new 1; a following 0 gives old 1 and new 0.
    v_mma_OldNmo = v_mma_Nmo == 254 ? r->network_mode : v_mma_Nmo;
    v_mma_Nmo = r->network_mode;
    // Saved before the new LAI is copied over it below.
    std::memcpy(a_mma_OldLai, a_mma_Lai, MMA_LAI);
    v_mma_SplitPgCycle = r->split_pg_cycle;
    std::memcpy(s_mma_Rai.a_Lai, r->rai.lai, MMA_LAI);
    s_mma_Rai.v_Rac = r->rai.rac;
    std::memcpy(a_mma_Lai, r->rai.lai, MMA_LAI);
    s_mma_Plmn = mma_PlmnOf(a_mma_Lai);
    // The neighbour list is remembered as the last one just while MM is updated and still on the
    // PLMN that accepted it.
    if (v_mma_UpdateStatus == MMA_UPDATED && mma_SamePlmn(s_mma_Plmn, mma_PlmnOf(a_mma_LaiLastLuAccepted)))
      std::memcpy(a_mma_LastNeighbourCell, a_mma_NeighbourCell, MMA_BA);
  }
  // T3212 value by state.
  if (mma_InState(s_mm_WaitNetRelease) || mma_InState(s_mm_RandAccFailled) || mma_InState(s_mm_IdleNoService) ||
      mma_InState(s_mm_ImsiDetachPending) || mma_InState(s_mm_LocUpdPending) ||
      ((mma_InState(s_mm_IdleUpdated) || mma_InState(s_mm_IdleNotUpdated)) && v_mma_Nmo == 0)) {
    v_mma_LocupdTime = r->t3212;
  } else if (mma_InState(s_mm_WaitRrActiveReg)) {
    // During activation the smaller value is kept: stored 10 and received 6 gives 6, stored 6 and
    // received 10 stays 6. A stored 0 is replaced by whatever arrives.
    if (r->t3212 < v_mma_LocupdTime || v_mma_LocupdTime == 0) v_mma_LocupdTime = r->t3212;
  } else if (mma_InState(s_mm_IdleUpdated)) {
    // Reached with v_mma_Nmo not 0, the case in which T3212 may be running, so the change goes
    // through mma_NewT3212Value and not by a plain store.
    mma_NewT3212Value(r->t3212);
  } else if (mma_InState(s_mm_IdleNotUpdated)) {
    v_mma_LocupdTime = r->t3212;
  }
  // A value of 0 means no periodic updating, so the retry of a periodic update is cancelled too.
  if (v_mma_LocupdTime == 0 && v_mma_LocUpdType == LU_PERIODIC) mma2_06StopTimer(T3211);
}

// Values 3 and 5 are the reports from which mma3_21CheckSysInfo takes no new cell data; handlers
// use this to wait for a full one.
bool mma_IncompleteReport() { return v_mma_FlagNewCell == 3 || v_mma_FlagNewCell == 5; }

// Registered: state reported, T3212 when due, registration type 0, idle.
const t_OperationDescriptor* mma_Registered() {
  mma10_07SendReg();
  mma_StartT3212IfDue();
  mma0_14SetRegType(0);
  mma8_02CreateAndSendMmGmResumeReqMsg();
  mma8_03CreateAndSendMmGmCellIndMsg();
  return s_mm_IdleUpdated;
}

const t_OperationDescriptor* mma_LocationUpdate() {
  mma10_11StartLocUpd(LU_NORMAL);
  return s_mm_WaitRrConLocUpd;
}

// ---------------------------------------------------------------- handlers

// WaitRrConLocUpd
MMA_HANDLER(mma28_01RrEstablishCnf) {
  mma_Take(pp_Object);
  // Read by mma17_14RrAbortCnf to tell whether the aborted connection was ever established.
  v_mma_RrEstabCnfReceived = 1;
  return nullptr;
}

// The connection failed before the network answered. The saved CM request is refused first, then a
// pending detach takes precedence over any retry.
MMA_HANDLER(mma28_02RrReleaseInd) {
  mma_Take(pp_Object);
  mma2_06StopTimer(T3210);
  if (mma_SavedRequest()) mma10_09MmCmRelSavMess(rrm51_15SimTestCard() ? 10 : 15);
  mma3_24CheckRrRelInd();
  if (v_mma_ChkImsidet != 0) return mma11_12Imsidetach();
  if (mma_ClassCase()) {
    mma9_02StGprsResumption();
    mma8_02CreateAndSendMmGmResumeReqMsg();
  }
  const u8 vl_Reason = ReleaseReason();
  // Reason 6 is retried through T3213 in RandAccFailled, without counting a failed attempt or
  // clearing v_mma_ChkSpecProc. Other reasons reset the T3213 counter.
  if (vl_Reason == 6) {
    mma2_05StartTimer(T3213);
    return s_mm_RandAccFailled;
  }
  mma0_15ResetT3213Counter();
  // These two reasons lead to "not updated" without raising the attempt counter or starting T3211.
  if (vl_Reason == 5 || vl_Reason == 10) {
    mma0_13SetUpdStat(MMA_NOT_UPDATED);
    v_mma_ChkSpecProc = 0;
    mma_HplmnTimerRule();
    mma10_07SendReg();
    return s_mm_IdleNotUpdated;
  }
  return mma11_03LocUpdNotSucceeded();
}

MMA_HANDLER(mma28_03RrActInd) {
  mma_Take(pp_Object);
  mma3_21CheckSysInfo();
  return nullptr;
}

MMA_HANDLER(mma28_05CapiRegDeregistrationReq) {
  mma_Take(pp_Object);
  mma_DecodeDeregistrationReq();
  // The detach is deferred: the flag is picked up when the connection is released, rejected or
  // timed out.
  v_mma_ChkImsidet = 1;
  return nullptr;
}

MMA_HANDLER(mma28_07T3210Expired) {
  mma_Take(pp_Object);
  v_mma_ChkSpecProc = 0;
  v_mma_ChkRegSent = 0;
  // Checked before the failure handling so that no retry timer is started for a phone about to
  // detach.
  if (v_mma_ChkImsidet != 0) return mma11_12Imsidetach();
  if (mma_ClassCase()) mma8_02CreateAndSendMmGmResumeReqMsg();
  return mma11_03LocUpdNotSucceeded();
}

MMA_HANDLER(mma28_08MmCmEstReq) {
  mma_Take(pp_Object);
  // The request waits for the end of the update; mma17_03RrActInd or mma14_02RrActInd then serves
  // or refuses it.
  mma10_23SaveMmCmEstReq(0);
  return nullptr;
}

MMA_HANDLER(mma28_11MmCmEstEmReq) {
  mma_Take(pp_Object);
  // On false the request has already been refused, so it must not be saved as well.
  if (!mma_EmergencyCellOrRefuse()) return nullptr;
  mma10_23SaveMmCmEstReq(2);
  return nullptr;
}

// Taken and ignored, because an update is already under way.
MMA_HANDLER(mma28_12T3212Expired) {
  mma_Take(pp_Object);
  return nullptr;
}

MMA_HANDLER(mma28_13RrEstablishInd) {
  mma_Take(pp_Object);
  mma2_06StopTimer(T3210);
  v_mma_ChkSpecProc = 0;
  if (EstablishCause() == EST_PAGING) {
    // Marks the connection as opened by paging. Any other cause is remembered as dedicated mode
    // for GPRS, which mma_WaitNetCmdReleased uses to return to the preceding state.
    v_mma_ChkIncomingCall = 1;
  } else {
    v_mma_ChkGprsDedicatedMode = 1;
  }
  return nullptr;
}

// WaitNetCmd
MMA_HANDLER(mma16_02RrDataInd) {
  mma_Take(pp_Object);
  // A message that fails the check is not processed any further here.
  if (mma_CheckReceivedMessage() != MMA_CHECK_ACCEPT) return nullptr;
  mma2_06StopTimer(T3212);
  // CM messages leave this handler; the switch below sees MM message types.
  if (mma1_12CmMessageOrigin() != MMA_PD_MM) return mma_CmMessageOpens();
  switch (mma3_05MessageType()) {
    case MM_LU_ACCEPT: {
      mma2_06StopTimer(T3210);
      v_mma_AttemptCounter = 0;
      v_mma_ChkAttOrPeriodicLocUpdDone = 1;
      v_mma_LastRegMode = v_mma_RegMode;
      v_mma_ChkReturnLast = 0;
      v_mma_ManualRegistration = 0;
      std::memcpy(a_mma_LastNeighbourCell, a_mma_NeighbourCell, MMA_BA);
      bool vl_Tmsi = false;
      // The type is read before TakeIdentity, as SendNewLaParam needs it later: 10 when the
      // message carries an IMSI, 0 otherwise.
      const u8 vl_Type = mma0_07MobileIdent();
      TakeIdentity(&vl_Tmsi);
      // The completion is owed just when a new TMSI was stored.
      if (vl_Tmsi) SendRrData(KIND_TMSI_COMPLETE);
      SendNewLaParam(vl_Type == 1 ? 10 : 0);
      StatusIfOwed();
      // Must come before the copies below, which all take their LAI from a_mma_Lai.
      TakeLai();
      s_mma_Plmn = mma_PlmnOf(a_mma_Lai);
      std::memcpy(a_mma_LaiForLu, a_mma_Lai, MMA_LAI);
      std::memcpy(a_mma_LaiForSim, a_mma_Lai, MMA_LAI);
      std::memcpy(a_mma_BaListForSim, a_mma_NeighbourCell, MMA_BA);
      mma0_13SetUpdStat(MMA_UPDATED);
      mma10_05UpdSimIfPresent();
      // Acceptance may remove this PLMN from the forbidden list. Comparing the counts avoids a SIM
      // write when nothing was removed.
      const u8 vl_Before = v_mma_ForbPlmnNb;
      mma0_24UpdateForbPlmn(1);
      mma3_45RemoveLaiFromForbLaiList(a_mma_Lai);
      v_mma_PlmnSelection_CauseTmpForbidden_OnGoing = 0;
      if (v_mma_ForbPlmnNb < vl_Before) mma6_19SendBinaryUpdateReq(MMA_EF_FPLMN);
      std::memcpy(a_mma_LaiLastLuAccepted, a_mma_Lai, MMA_LAI);
      // Guards the wait for the network's release; on expiry mma17_04T3240Expired aborts the
      // connection.
      mma2_05StartTimer(T3240);
      mma_HplmnTimerRule();
      return s_mm_WaitNetRelease;
    }
    case MM_LU_REJECT:
      mma2_06StopTimer(T3210);
      // The stored cause is acted on later: mma14_01RrReleaseIndOrAbortInd sets the status from it
      // at release, and mma14_02RrActInd chooses the next state at the following cell report.
      mma0_10StLuRejCause();
      mma0_14SetRegType(0);
      mma2_05StartTimer(T3240);
      StatusIfOwed();
      return s_mm_LocUpdRejected;
    case MM_AUTH_REJECT:
      // Outside an update the connection serves calls, so all CM connections are released. During
      // an update T3210 is what has to be stopped.
      if (v_mma_ChkSpecProc == 0) {
        mma5_05MmCmRelIndToAll(4, 0);
        v_mma_ChkEstInWork = 0;
      } else {
        mma2_06StopTimer(T3210);
      }
      mma2_05StartTimer(T3240);
      mma2_06StopTimer(T3230);
      // Evaluated at release by mma17_02RrReleaseInd, which then marks the IMSI unusable and
      // deletes the SIM data.
      v_mma_ChkAuthFailure = 1;
      StatusIfOwed();
      // The first origin recorded is kept; a later failure does not overwrite it.
      if (v_mma_tat_WhereAuthFailureComeFrom == 0) v_mma_tat_WhereAuthFailureComeFrom = 1;
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x0D100288);
      return s_mm_WaitNetRelease;
    case MM_AUTH_REQUEST:
      // The key sequence number is stored before the algorithm is requested; no reply to the
      // network is sent in this step.
      mma3_12StCiphKeySeq();
      mma6_07CreateRunGsmAlgReq();
      return nullptr;
    case MM_IDENTITY_REQUEST:
      SendRrData(KIND_IDENTITY);
      StatusIfOwed();
      return nullptr;
    case MM_TMSI_REALLOC_COMMAND: {
      bool vl_Tmsi = false;
      const u8 vl_Type = mma0_07MobileIdent();
      TakeIdentity(&vl_Tmsi);
      TakeLai();
      mma10_05UpdSimIfPresent();
      // Sent here whatever the identity was, unlike after an update's acceptance, because the
      // command itself asks for the completion.
      SendRrData(KIND_TMSI_COMPLETE);
      SendNewLaParam(vl_Type == 1 ? 10 : 0);
      StatusIfOwed();
      return nullptr;
    }
    case MM_CM_SERVICE_ACCEPT: return mma_CmServiceAccept();
    case MM_CM_SERVICE_REJECT:
      if (v_mma_ChkEstInWork != 0) return mma11_09CmServRej();
      return nullptr;
    case MM_ABORT: return mma11_08AbortMsg();
    case MM_STATUS: StatusIfOwed(); return nullptr;
    case MM_INFORMATION:
    default:
      // Message types without a case of their own, and MM_INFORMATION, are answered with an MM
      // STATUS carrying this cause.
      v_mma_MmStatus = MM_CAUSE_TYPE_NOT_COMPATIBLE;
      SendRrData(KIND_STATUS);
      return nullptr;
  }
}

// RR_RELEASE_IND, RR_ABORT_IND and RR_ABORT_CNF while waiting for the network.
const t_OperationDescriptor* mma_WaitNetCmdReleased(bool vp_Release) {
  v_mma_WaitAbortCnf = 0;
  // A connection opened for GPRS does not belong to an update or call, so MM goes back to the
  // state before it. Just a release clears the flag; an abort leaves it set.
  if (v_mma_ChkGprsDedicatedMode != 0) {
    if (vp_Release) v_mma_ChkGprsDedicatedMode = 0;
    const t_OperationDescriptor* pl_Prev = nullptr;
    Rtk05_8GetPrecedentProcessState(PROCESS_MM, &pl_Prev);
    return pl_Prev;
  }
  mma2_06StopTimer(T3230);
  if (mma_GsmServiceRun()) {
    if (vp_Release) mma9_02StGprsResumption();
    mma8_02CreateAndSendMmGmResumeReqMsg();
  }
  // With no update running, the calls on the connection are ended and the idle state follows from
  // the update status. Otherwise the lost connection counts as a failed update.
  if (v_mma_ChkSpecProc == 0) {
    mma5_05MmCmRelIndToAll(16, 0);
    mma_CsConnectionRelIndIfDue(vp_Release);
    return mma11_01ContinueOnUpdateStatus(1, nullptr);
  }
  if (v_mma_CurrentService == MMA_SRV_GSM && v_mma_GmmActivated != 0) mma8_01CreateAndSendMmGmDetachReqMsg(1, 0, 0);
  if (vp_Release) mma3_24CheckRrRelInd();
  return mma11_03LocUpdNotSucceeded();
}

MMA_HANDLER(mma16_03RrReleaseInd) {
  mma_Take(pp_Object);
  return mma_WaitNetCmdReleased(true);
}

MMA_HANDLER(mma16_05RrAbortInd) {
  mma_Take(pp_Object);
  v_mma_RrAbortIndReceived = 1;
  return mma_WaitNetCmdReleased(false);
}

MMA_HANDLER(mma16_16RrAbortCnf) {
  mma_Take(pp_Object);
  return mma_WaitNetCmdReleased(false);
}

MMA_HANDLER(mma16_06T3210Expired) {
  mma_Take(pp_Object);
  // The failure is not counted yet; that happens once RR answers and mma_WaitNetCmdReleased runs.
  AbortAndWaitCnf();
  return nullptr;
}

MMA_HANDLER(mma16_08CapiRegDeregistrationReq) {
  mma_Take(pp_Object);
  mma_DecodeDeregistrationReq();
  // During an update the detach waits for its end. Otherwise calls are released at once and the
  // detach goes ahead.
  if (v_mma_ChkSpecProc != 0) {
    v_mma_ChkImsidet = 1;
    mma10_05UpdSimIfPresent();
    return nullptr;
  }
  mma5_05MmCmRelIndToAll(5, 0);
  mma2_06StopTimer(T3210);
  mma2_06StopTimer(T3230);
  mma10_05UpdSimIfPresent();
  // The connection still exists, so the detach message can use it. T3220 limits the wait for the
  // release; if the cell wants no detach, or MM is not updated, the detach continues without this
  // message.
  if (v_mma_ChkAtt != 0 && v_mma_UpdateStatus == MMA_UPDATED) {
    v_mma_ChkImsidet = 1;
    SendRrData(KIND_DETACH);
    mma2_05StartTimer(T3220);
    return s_mm_WaitNetRelease;
  }
  return mma11_12Imsidetach();
}

// LocUpdRejected
MMA_HANDLER(mma14_01RrReleaseIndOrAbortInd) {
  mma_Take(pp_Object);
  v_mma_WaitAbortCnf = 0;
  mma2_06StopTimer(T3240);
  v_mma_ChkSpecProc = 0;
  mma9_02StGprsResumption();
  bool vl_Handled = true;
  // Causes 2, 3 and 6 make the IMSI unusable, 11 forbids the PLMN, and 12 and 13 the area. Just 12
  // is entered in the forbidden LAI list.
  switch (v_mma_LuRejCause) {
    case 2: case 3: case 6:
      mma0_13SetUpdStat(MMA_IMSI_UNUSABLE);
      break;
    case 11:
      // The home PLMN is not put on the forbidden list: cause 11 from it is treated as 12, and the
      // stored cause is rewritten so that mma14_02RrActInd follows the same path.
      if (mma0_22HomePlmn()) {
        mma0_13SetUpdStat(MMA_LA_NOT_ALLOWED);
        mma3_23AddForbLaiList();
        v_mma_LuRejCause = 12;
      } else {
        mma0_13SetUpdStat(MMA_PLMN_NOT_ALLOWED);
        mma0_31SetLastPlmnNotAll();
        mma0_24UpdateForbPlmn(0);
        mma6_19SendBinaryUpdateReq(MMA_EF_FPLMN);
      }
      v_mma_AttemptCounter = 0;
      break;
    case 12:
      mma0_13SetUpdStat(MMA_LA_NOT_ALLOWED);
      v_mma_AttemptCounter = 0;
      mma3_23AddForbLaiList();
      break;
    case 13:
      mma0_13SetUpdStat(MMA_LA_NOT_ALLOWED);
      v_mma_AttemptCounter = 0;
      break;
    default:
      // For other causes the status, SIM data and saved CM request stay as they are; the default
      // branch of mma14_02RrActInd decides about them.
      vl_Handled = false;
      break;
  }
  if (vl_Handled) {
    if (v_mma_UpdateStatus != MMA_UPDATED) mma_RefuseSaved(10);
    mma10_10DelSimData();
    mma10_05UpdSimIfPresent();
  }
  // Status and lists are now set, but the move out of this state waits for RR's next cell report.
  return nullptr;
}

MMA_HANDLER(mma14_06RrAbortCnf) { return mma14_01RrReleaseIndOrAbortInd(pp_Object); }

MMA_HANDLER(mma14_02RrActInd) {
  mma_Take(pp_Object);
  mma3_21CheckSysInfo();
  switch (v_mma_LuRejCause) {
    case 2: case 3: case 6:
      if (v_mma_ChkImsidet != 0) return mma11_12Imsidetach();
      mma10_03SendNreg(v_mma_LuRejCause);
      v_mma_CurrentService = MMA_SRV_NONE;
      mma4_03CreateRrActMsg(0);
      mma7_01PmbP0(PROCESS_RR, RR_ACT_REQ);
      return s_mm_IdleNoImsi;
    case 11:
      if (v_mma_ChkImsidet != 0) return mma11_12Imsidetach();
      mma10_03SendNreg(11);
      // In automatic mode away from home, another PLMN is sought. While mma0_23Eol is false
      // mma11_04RrActiv continues the selection; when it is true activation starts again with kind
      // 1 and registration type 2.
      if (v_mma_RegMode == 0 && !mma0_22HomePlmn()) {
        if (!mma0_23Eol()) return mma11_04RrActiv(0);
        mma4_03CreateRrActMsg(1);
        mma7_01PmbP0(PROCESS_RR, RR_ACT_REQ);
        mma0_14SetRegType(2);
        return s_mm_WaitRrActiveReg;
      }
      return s_mm_IdlePlmnNotAllow;
    case 12:
      v_mma_ManualRegistration = 255;
      if (v_mma_ChkImsidet != 0) return mma11_12Imsidetach();
      mma10_03SendNreg(12);
      return s_mm_IdleLaNotAllow;
    case 13:
      if (v_mma_ChkImsidet != 0) return mma11_12Imsidetach();
      mma10_03SendNreg(13);
      // Automatic mode looks for another PLMN; otherwise MM stays in the refused area with limited
      // choice.
      if (v_mma_RegMode == 0) {
        mma4_03CreateRrActMsg(1);
        mma7_01PmbP0(PROCESS_RR, RR_ACT_REQ);
        mma0_14SetRegType(2);
        return s_mm_WaitRrActiveReg;
      }
      return s_mm_IdleLaNotAllow;
    default:
      if (mma_ClassCase()) {
        bool vl_Go = false;
        const t_OperationDescriptor* pl_Next = mma_Class14(&vl_Go);
        if (!vl_Go) return pl_Next;
      }
      if (!mma_SavedRequest()) {
        if (mma_GsmServiceRun()) mma8_02CreateAndSendMmGmResumeReqMsg();
        return mma11_03LocUpdNotSucceeded();
      }
      // The saved request may go ahead if the area is still that of the last accepted update, and
      // either the status is updated or v_mma_ServType is 0. Failing that, it is refused and the
      // update counted as failed.
      if ((v_mma_UpdateStatus != MMA_UPDATED && v_mma_ServType != 0) || mma0_05LaiDiffLastAccepted()) {
        mma_RefuseSaved(10);
        return mma11_03LocUpdNotSucceeded();
      }
      mma10_02MmCmEstReqWorking(v_mma_ServType);
      return s_mm_WaitRrConMmCon;
  }
}

MMA_HANDLER(mma14_03RrActRej) {
  mma_Take(pp_Object);
  // Posts the rejection back to MM's own queue, so the idle state entered below receives it and
  // deals with the lost cell.
  mma7_03PrmP0(PROCESS_MM, RR_ACT_REJ);
  if (mma_GsmServiceRun()) {
    mma8_06CreateAndSendMmGmNoCellIndMsg();
    mma8_02CreateAndSendMmGmResumeReqMsg();
  }
  // The detach runs at once if no update is marked as running.
  if (v_mma_ChkImsidet != 0 && v_mma_ChkSpecProc == 0) {
    mma10_05UpdSimIfPresent();
    return mma11_12Imsidetach();
  }
  v_mma_ChkImsidet = 0;
  v_mma_ChkSpecProc = 0;
  mma_RefuseSaved(10);
  return mma11_01ContinueOnUpdateStatus(0, nullptr);
}

MMA_HANDLER(mma14_04T3240Expired) {
  mma_Take(pp_Object);
  // MM stays in LocUpdRejected, where RR's confirmation leads to the same handling as a release.
  AbortAndWaitCnf();
  return nullptr;
}

MMA_HANDLER(mma14_05CapiRegDeregistrationReq) {
  mma_Take(pp_Object);
  mma_DecodeDeregistrationReq();
  mma10_05UpdSimIfPresent();
  // Takes effect at the next cell report, where the cause branches test it before choosing an idle
  // state.
  v_mma_ChkImsidet = 1;
  return nullptr;
}

// WaitNetRelease
MMA_HANDLER(mma17_02RrReleaseInd) {
  mma_Take(pp_Object);
  // This handler also serves aborts, so the operation code decides whether GPRS resumption is
  // evaluated and which form of release is reported.
  const bool vl_Release = p_mma_InFsmMsgPtr->v_OperationType == RR_RELEASE_IND;
  if (!vl_Release) v_mma_RrAbortIndReceived = 1;
  if (vl_Release && v_mma_GmmActivated != 0 && v_mma_CurrentService != MMA_SRV_NONE &&
      v_mma_CurrentService != MMA_SRV_GSM_GPRS_REFUSED && v_mma_CurrentService != MMA_SRV_NOT_YET) {
    mma9_02StGprsResumption();
  }
  // Acts on an authentication rejection now that the connection is gone. Clearing the flag first
  // keeps it from being applied to a later release.
  if (v_mma_ChkAuthFailure != 0) {
    v_mma_ChkAuthFailure = 0;
    mma0_13SetUpdStat(MMA_IMSI_UNUSABLE);
    mma10_10DelSimData();
    mma10_05UpdSimIfPresent();
    mma10_03SendNreg(1);
  }
  mma2_06StopTimer(T3240);
  mma2_06StopTimer(T3220);
  v_mma_WaitAbortCnf = 0;
  mma_CsConnectionRelIndIfDue(vl_Release);
  // The next state is chosen by mma17_03RrActInd when RR reports a cell again.
  return nullptr;
}

MMA_HANDLER(mma17_14RrAbortCnf) {
  mma_Take(pp_Object);
  mma_CsConnectionRelIndIfDue(false);
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x0D110E00);
  v_mma_WaitAbortCnf = 0;
  // With a detach pending and no connection ever confirmed, the detach is carried out at once;
  // there is no need to wait for a cell report.
  if (v_mma_ChkImsidet != 0 && v_mma_RrEstabCnfReceived == 0) {
    mma2_06StopTimer(T3240);
    mma10_05UpdSimIfPresent();
    return mma11_12Imsidetach();
  }
  return mma17_02RrReleaseInd(pp_Object);
}

// Leaves the connection phase once RR camps on a cell again. The order sets priority: pending
// detach, GPRS-only service, class handling, saved CM request, VLR error, and then the update
// status.
MMA_HANDLER(mma17_03RrActInd) {
  mma_Take(pp_Object);
  mma_ResendKeptRefresh();
  v_mma_ChkIncomingCall = 0;
  mma0_15ResetT3213Counter();
  mma3_21CheckSysInfo();
  // Stays in the state until a full report comes; the T3213 counter and the incoming-call flag are
  // already reset by then.
  if (mma_IncompleteReport()) return nullptr;
  if (v_mma_ChkImsidet != 0) {
    if (mma_GsmServiceRun()) {
      mma8_03CreateAndSendMmGmCellIndMsg();
      mma8_02CreateAndSendMmGmResumeReqMsg();
    }
    // If an update was running, the dispatcher performs the detach, since it also weighs the
    // update status and refuses the saved request itself.
    if (v_mma_ChkSpecProc != 0) {
      v_mma_ChkSpecProc = 0;
      return mma11_01ContinueOnUpdateStatus(0, nullptr);
    }
    mma10_05UpdSimIfPresent();
    mma_RefuseSaved(10);
    return mma11_12Imsidetach();
  }
  // GSM service is no longer wanted, so a waiting CM request is refused. GMM gets the cell before
  // it is resumed; if it is not active, the service is activated again instead.
  if (v_mma_CurrentService == MMA_SRV_GPRS) {
    mma10_03SendNreg(254);
    mma_RefuseSaved(10);
    if (v_mma_GmmActivated == 0) return mma_Reactivation();
    mma8_03CreateAndSendMmGmCellIndMsg();
    mma8_02CreateAndSendMmGmResumeReqMsg();
    mma8_01CreateAndSendMmGmDetachReqMsg(6, 0, 0);
    return s_mm_IdleNoService;
  }
  if (mma_ClassCase()) {
    bool vl_Go = false;
    const t_OperationDescriptor* pl_Next = mma_Class17(&vl_Go);
    if (!vl_Go) return pl_Next;
  }
  v_mma_ChkSpecProc = 0;
  if (mma_SavedRequest()) {
    // The saved request needs an unchanged area, and an updated status unless v_mma_ServType is 0.
    // When refused, the report goes on to the dispatcher, which may start a new update.
    if ((v_mma_UpdateStatus != MMA_UPDATED && v_mma_ServType != 0) || mma0_05LaiDiffLastAccepted()) {
      mma_RefuseSaved(10);
      return mma11_01ContinueOnUpdateStatus(1, p_mma_InFsmMsgPtr);
    }
    mma10_02MmCmEstReqWorking(v_mma_ServType);
    return s_mm_WaitRrConMmCon;
  }
  // The error calls for a new location update, which makes no sense with an unusable IMSI; then MM
  // goes to IdleNoImsi.
  if (v_mma_ChkVlrError != 0) {
    v_mma_ChkVlrError = 0;
    if (v_mma_UpdateStatus != MMA_IMSI_UNUSABLE) {
      mma10_03SendNreg(4);
      return mma_LocationUpdate();
    }
    v_mma_CurrentService = MMA_SRV_NONE;
    return s_mm_IdleNoImsi;
  }
  if (mma_GsmServiceRun()) mma8_02CreateAndSendMmGmResumeReqMsg();
  return mma11_01ContinueOnUpdateStatus(1, p_mma_InFsmMsgPtr);
}

MMA_HANDLER(mma17_04T3240Expired) {
  mma_Take(pp_Object);
  AbortAndWaitCnf();
  return nullptr;
}

MMA_HANDLER(mma17_06T3220Expired) {
  mma_Take(pp_Object);
  // T3240 and T3220 may both guard this release, so the other one is stopped before the abort to
  // avoid a second one.
  mma2_06StopTimer(T3240);
  AbortAndWaitCnf();
  return nullptr;
}

// RandAccFailled
MMA_HANDLER(mma12_02T3213Expired) {
  mma_Take(pp_Object);
  // No connection exists here, so a pending detach is done locally.
  if (v_mma_ChkImsidet != 0) {
    mma10_05UpdSimIfPresent();
    mma2_06StopTimer(T3212);
    return mma11_02LocalDetach();
  }
  // After the last allowed random-access retry the whole update counts as one failed attempt,
  // unless the IMSI has become unusable.
  if (mma0_28LastT3213()) {
    v_mma_ChkSpecProc = 0;
    if (v_mma_UpdateStatus != MMA_IMSI_UNUSABLE) return mma11_03LocUpdNotSucceeded();
    mma10_03SendNreg(3);
    return mma11_01ContinueOnUpdateStatus(0, nullptr);
  }
  v_mma_ChkT3213Running = 0;
  // Chooses the type again, as the cell may have changed during the wait. A new area forces a
  // normal update; otherwise an attach or periodic update keeps its type through LU_KEEP.
  if (mma0_05LaiDiffLastAccepted()) {
    mma10_11StartLocUpd(LU_NORMAL);
  } else if (v_mma_LocUpdType == LU_IMSI_ATTACH || v_mma_LocUpdType == LU_PERIODIC) {
    mma10_11StartLocUpd(LU_KEEP);
  } else if (v_mma_UpdateStatus == MMA_NOT_UPDATED) {
    mma10_11StartLocUpd(LU_NORMAL);
  } else if (v_mma_ChkAtt != 0 && v_mma_ChkAttOrPeriodicLocUpdDone == 0 && v_mma_UpdateStatus == MMA_UPDATED) {
    mma10_11StartLocUpd(LU_IMSI_ATTACH);
  } else {
    // No update is needed any more, so the procedure mark is cleared and the state follows from
    // the status.
    v_mma_ChkSpecProc = 0;
    mma10_07SendReg();
    return mma11_01ContinueOnUpdateStatus(1, nullptr);
  }
  return s_mm_WaitRrConLocUpd;
}

// Idle states
MMA_HANDLER(mma30_04RrActIndOrGetHplmnCnf) {
  mma_Take(pp_Object);
  mma3_21CheckSysInfo();
  if (v_mma_FlagNewCell == 5) return nullptr;
  // A partial report is ignored when GPRS is involved; with GSM alone it is still evaluated.
  if (mma_IncompleteReport() && (mma_BothRequested() || v_mma_CurrentService == MMA_SRV_GPRS)) return nullptr;
  if (p_mma_InFsmMsgPtr->v_OperationType == RR_GET_HPLMN_CNF) v_mma_ChkRegSent = 0;
  if (v_mma_ChkImsidet != 0) return mma11_12Imsidetach();
  return mma_IdleUpdatedReport(false);
}

MMA_HANDLER(mma21_02RrActIndOrGetHplmnCnf) {
  mma_Take(pp_Object);
  mma3_21CheckSysInfo();
  if (v_mma_FlagNewCell == 5) return nullptr;
  if (v_mma_ChkImsidet != 0) return mma11_12Imsidetach();
  if (mma_ClassCase()) {
    bool vl_Go = false;
    const t_OperationDescriptor* pl_Next = mma_Class21(&vl_Go);
    if (!vl_Go) return pl_Next;
  }
  // A forbidden area ends the retries: T3211 is stopped so that its expiry cannot start an update
  // here.
  if (mma3_29ForbLaiList()) {
    mma2_06StopTimer(T3211);
    mma10_03SendNreg(12);
    return s_mm_IdleLaNotAllow;
  }
  // For these two values no update is started and the attempt counter stays. Other values lift the
  // limit of four attempts and start an update at once.
  if (v_mma_FlagNewCell == 0 || v_mma_FlagNewCell == 3) return nullptr;
  v_mma_AttemptCounter = 0;
  return mma_LocationUpdate();
}

MMA_HANDLER(mma27_01RrActCnfOrGetHplmnCnf) {
  mma_Take(pp_Object);
  mma3_21CheckSysInfo();
  if (mma_IncompleteReport()) {
    // Lets mma27_10RrActInd treat a later RR_ACT_IND as the completion of this activation.
    v_mma_WaitActInd = 1;
    return nullptr;
  }
  v_mma_WaitActInd = 0;
  if (v_mma_CurrentService == MMA_SRV_GPRS) {
    // A saved request with v_mma_ServType 0 is served even though GSM service is not active.
    if (mma_SavedRequest() && v_mma_ServType == 0) {
      mma10_02MmCmEstReqWorking(0);
      return s_mm_WaitRrConMmCon;
    }
    if (v_mma_GmmActivated == 0) mma8_04CreateAndSendMmGmAttachReqMsg();
    mma8_03CreateAndSendMmGmCellIndMsg();
    mma8_02CreateAndSendMmGmResumeReqMsg();
    return s_mm_IdleNoService;
  }
  if (mma_ClassCase()) {
    bool vl_Go = false;
    const t_OperationDescriptor* pl_Next = mma_Class27(&vl_Go);
    if (!vl_Go) return pl_Next;
  }
  if (mma3_29ForbLaiList()) {
    mma10_03SendNreg(12);
    return s_mm_IdleLaNotAllow;
  }
  // RR gets parameter kind 10 if the area differs from the last accepted one and 0 if it is the
  // same.
  SendNewLaParam(mma0_05LaiDiffLastAccepted() ? 10 : 0);
  switch (v_mma_UpdateStatus) {
    case MMA_UPDATED:
      if (mma0_05LaiDiffLastAccepted()) return mma_LocationUpdate();
      mma_HplmnTimerRule();
      if (v_mma_ChkAtt != 0 && v_mma_ChkAttOrPeriodicLocUpdDone == 0 && v_mma_LocUpdType != LU_PERIODIC) {
        mma10_11StartLocUpd(LU_IMSI_ATTACH);
        return s_mm_WaitRrConLocUpd;
      }
      // A periodic update that fell due during PLMN selection was merely recorded by
      // mma27_11T3212Expired and is made up for here.
      if (v_mma_LocUpdType == LU_PERIODIC && v_mma_ChkAttOrPeriodicLocUpdDone == 0) {
        mma10_11StartLocUpd(LU_PERIODIC);
        return s_mm_WaitRrConLocUpd;
      }
      return mma_Registered();
    case MMA_PLMN_NOT_ALLOWED:
      // The earlier ban belonged to the previous PLMN. If the new one is allowed, the status is
      // lowered to "not updated" and an update may start.
      if (mma0_32NewPlmnAllowed()) {
        mma0_13SetUpdStat(MMA_NOT_UPDATED);
        return mma_LocationUpdate();
      }
      mma10_03SendNreg(11);
      return s_mm_IdlePlmnNotAllow;
    case MMA_LA_NOT_ALLOWED:
      // The area passed the forbidden-list test above, so the old refusal no longer applies.
      mma0_13SetUpdStat(MMA_NOT_UPDATED);
      return mma_LocationUpdate();
    case MMA_IMSI_UNUSABLE:
      mma10_03SendNreg(3);
      v_mma_CurrentService = MMA_SRV_NONE;
      return s_mm_IdleNoImsi;
    default:
      return mma_LocationUpdate();
  }
}

MMA_HANDLER(mma27_10RrActInd) {
  if (v_mma_WaitActInd == 0) {
    mma_Take(pp_Object);
    mma3_21CheckSysInfo();
    return nullptr;
  }
  // mma_Take is left to the called handler, which runs it itself.
  return mma27_01RrActCnfOrGetHplmnCnf(pp_Object);
}

// Paging in an idle state.
MMA_HANDLER(mma30_01RrEstablishInd) {
  mma_Take(pp_Object);
  if (EstablishCause() == EST_PAGING) {
    if (mma_GsmServiceRun()) mma8_05CreateAndSendMmGmSuspendReqMsg();
    // The paging connection takes over, so T3211 must not start an update in the middle of it.
    mma2_06StopTimer(T3211);
    v_mma_ChkIncomingCall = 1;
  } else {
    v_mma_ChkGprsDedicatedMode = 1;
  }
  return nullptr;
}

MMA_HANDLER(mma21_10RrEstablishInd) { return mma30_01RrEstablishInd(pp_Object); }

MMA_HANDLER(mma19_10RrEstablishInd) {
  mma_Take(pp_Object);
  // The establishment cause is not examined in this state; an incoming connection counts as a
  // call.
  v_mma_ChkIncomingCall = 1;
  return nullptr;
}

MMA_HANDLER(mma30_10T3211Expired) {
  mma_Take(pp_Object);
  mma10_11StartLocUpd(LU_KEEP);
  return nullptr;
}

MMA_HANDLER(mma21_01T3211Expired) {
  mma_Take(pp_Object);
  mma10_11StartLocUpd(LU_KEEP);
  // The type of the failed update is kept, subject to the corrections in mma0_19PrepareLocUpd.
  return s_mm_WaitRrConLocUpd;
}

MMA_HANDLER(mma30_11T3212Expired) {
  mma_Take(pp_Object);
  // 0 means that the network wants no periodic updates.
  if (v_mma_LocupdTime == 0) return nullptr;
  v_mma_AttemptCounter = 0;
  // Marked as not done before the start, so the update remains due if this attempt fails;
  // mma27_01RrActCnfOrGetHplmnCnf looks at the same flag.
  v_mma_ChkAttOrPeriodicLocUpdDone = 0;
  mma10_11StartLocUpd(LU_PERIODIC);
  return s_mm_WaitRrConLocUpd;
}

MMA_HANDLER(mma21_09T3212Expired) { return mma30_11T3212Expired(pp_Object); }

MMA_HANDLER(mma27_11T3212Expired) {
  mma_Take(pp_Object);
  // PLMN selection is running, so no update can start yet. These two values make
  // mma27_01RrActCnfOrGetHplmnCnf start it after a successful selection.
  v_mma_ChkAttOrPeriodicLocUpdDone = 0;
  v_mma_LocUpdType = LU_PERIODIC;
  return nullptr;
}

MMA_HANDLER(mma30_06CapiRegDeregistrationReq) {
  mma_Take(pp_Object);
  mma_DecodeDeregistrationReq();
  v_mma_ChkImsidet = 1;
  mma2_06StopTimer(T3211);
  mma2_06StopTimer(T3212);
  // With v_mma_Nmo 0 and GMM active the detach goes through GMM. Otherwise MM sends it itself if
  // the cell asks for it, and failing that takes the common detach path.
  if (v_mma_Nmo == 0 && v_mma_GmmActivated != 0) {
    v_mma_CurrentService = v_mma_ChkPdnOrReset != 0 ? MMA_SRV_NOT_YET : MMA_SRV_NONE;
    mma8_01CreateAndSendMmGmDetachReqMsg(4, 0, 0);
    return s_mm_ImsiDetachPending;
  }
  if (v_mma_ChkAtt != 0) return mma_ImsiDetachOverAir();
  return mma11_12Imsidetach();
}

MMA_HANDLER(mma21_08CapiRegDeregistrationReq) {
  mma_Take(pp_Object);
  mma_DecodeDeregistrationReq();
  mma2_06StopTimer(T3211);
  v_mma_ChkImsidet = 1;
  mma10_05UpdSimIfPresent();
  mma2_06StopTimer(T3212);
  // MM is not updated in this state, so no detach is sent over the air by MM itself.
  return mma11_12Imsidetach();
}

// WaitRrConImsiDet
MMA_HANDLER(mma13_09RrEstablishCnf) {
  mma_Take(pp_Object);
  v_mma_RrEstabCnfReceived = 1;
  return nullptr;
}

MMA_HANDLER(mma13_02RrReleaseInd) {
  mma_Take(pp_Object);
  mma2_06StopTimer(T3220);
  mma10_05UpdSimIfPresent();
  // No deregistration is pending, so just the GSM side was detached for a change to GPRS service.
  // GMM is resumed or attached and the service activated anew.
  if (v_mma_ChkImsidet == 0 && v_mma_CurrentService == MMA_SRV_GPRS) {
    if (v_mma_GmmActivated != 0) {
      mma9_02StGprsResumption();
      mma8_02CreateAndSendMmGmResumeReqMsg();
    } else {
      mma8_04CreateAndSendMmGmAttachReqMsg();
    }
    return mma_Reactivation();
  }
  if (v_mma_ChkImsidet != 0) mma8_02CreateAndSendMmGmResumeReqMsg();
  return mma11_12Imsidetach();
}

MMA_HANDLER(mma13_04T3220Expired) {
  mma_Take(pp_Object);
  // The detach is finished when RR confirms the abort, not here.
  AbortAndWaitCnf();
  return nullptr;
}

// ---------------------------------------------------------------- RR_ACT_REJ during an update

namespace {

// No cell: list, GMM and supervisor told; with deregistration the IMSI
// detach, else the PLMN selection again.
const t_OperationDescriptor* ActRejRestart(u32 vp_Gd) {
  // Evaluated before the PLMN list is updated from the same message; the result selects the cause
  // reported below, 11 or 255.
  const bool vl_Found = mma_ActRejFound();
  mma3_35UpdatePlmnListByPossible(false);
  if (mma_GsmServiceRun()) mma8_06CreateAndSendMmGmNoCellIndMsg();
  if (mma_BodyLength(p_mma_InFsmMsgPtr) >= sizeof(T_rr_act_rej))
    mma6_32CheckCellInfoChanged(mma_BodyAs<const T_rr_act_rej>(p_mma_InFsmMsgPtr));
  mma10_03SendNreg(vl_Found ? 11 : 255);
  if (v_mma_ChkImsidet != 0) return mma11_12Imsidetach();
  mma2_06StopTimer(T3210);
  // The attach or periodic update was interrupted and is still owed on the next cell.
  v_mma_ChkAttOrPeriodicLocUpdDone = 0;
  if (v_mma_RegMode == 0) {
    mma_SendActReq(2);
  } else if (v_mma_RegMode == 1) {
    // Manual mode first tries to go back to the last PLMN. A null result means that this is not
    // done, and the manual selection is requested again.
    if (const t_OperationDescriptor* pl_Back = mma_ReturnToLastPlmn()) return pl_Back;
    mma_SendActReq(3);
  } else {
    // vp_Gd tells the two calling handlers apart in the defence report.
    din3_0GeneralDefense(DIN_GD_BLOCKING, vp_Gd);
    return nullptr;
  }
  return s_mm_WaitRrActiveReg;
}

}  // namespace

MMA_HANDLER(mma28_04RrActRej) {
  mma_Take(pp_Object);
  return ActRejRestart(0x0D1C0404);
}

MMA_HANDLER(mma12_03RrActRej) {
  mma_Take(pp_Object);
  // Stopped here because the shared restart ends T3210 but not T3213, whose expiry would otherwise
  // start an update without a cell.
  mma2_06StopTimer(T3213);
  return ActRejRestart(0x0D0C0304);
}

// ---------------------------------------------------------------- RandAccFailled

MMA_HANDLER(mma12_01RrActIndOrConf) {
  mma_Take(pp_Object);
  mma3_21CheckSysInfo();
  if (mma_IncompleteReport()) return nullptr;
  if (mma_ClassCase()) {
    if (v_mma_ChkImsidet != 0) {
      mma8_03CreateAndSendMmGmCellIndMsg();
      return mma11_12Imsidetach();
    }
    bool vl_Go = false;
    return mma_Class12(&vl_Go);
  }
  // Without a pending detach the report is just stored; T3213 keeps control of the next attempt.
  if (v_mma_ChkImsidet == 0) return nullptr;
  v_mma_ChkSpecProc = 0;
  mma10_05UpdSimIfPresent();
  mma2_06StopTimer(T3212);
  return mma11_12Imsidetach();
}

MMA_HANDLER(mma12_04RrEstablishInd) {
  mma_Take(pp_Object);
  v_mma_ChkSpecProc = 0;
  // An incoming connection replaces the waiting retry, which would otherwise start a second
  // procedure.
  mma2_06StopTimer(T3213);
  if (EstablishCause() == EST_PAGING) {
    if (mma_GsmServiceRun()) mma8_05CreateAndSendMmGmSuspendReqMsg();
    v_mma_ChkIncomingCall = 1;
  } else {
    v_mma_ChkGprsDedicatedMode = 1;
  }
  return nullptr;
}

MMA_HANDLER(mma12_05MmCmEstEmReq) {
  mma_Take(pp_Object);
  // A refused request leaves T3213 and the interrupted update as they were.
  if (!mma_EmergencyCellOrRefuse()) return nullptr;
  v_mma_ChkSpecProc = 0;
  mma2_06StopTimer(T3213);
  // The emergency call does not wait for the update; it asks for its connection directly.
  mma10_02MmCmEstReqWorking(0);
  return s_mm_WaitRrConMmCon;
}

MMA_HANDLER(mma12_06MmCmEstOrReestReq) {
  mma_Take(pp_Object);
  v_mma_ChkSpecProc = 0;
  mma0_15ResetT3213Counter();
  mma2_06StopTimer(T3213);
  // The request is saved as 1 for a re-establishment and 0 for a new connection. The update is
  // then started at once and does not wait for T3213, so that the request is served sooner.
  mma10_23SaveMmCmEstReq(p_mma_InFsmMsgPtr->v_OperationType == MMCM_REEST_REQ ? 1 : 0);
  mma10_11StartLocUpd(LU_KEEP);
  return nullptr;
}

MMA_HANDLER(mma12_10CapiRegDeregistrationReq) {
  mma_Take(pp_Object);
  mma_DecodeDeregistrationReq();
  v_mma_ChkSpecProc = 0;
  mma2_06StopTimer(T3213);
  mma10_05UpdSimIfPresent();
  mma2_06StopTimer(T3212);
  // T3213 and T3212 are stopped before this, so neither can start an update after the detach.
  return mma11_12Imsidetach();
}

MMA_HANDLER(mma12_15CapiRegRegistrationReq) {
  mma_Take(pp_Object);
  mma2_06StopTimer(T3213);
  // Both timers belong to the old service and must not expire during the change.
  mma2_06StopTimer(T3212);
  return mma_ServiceChange();
}

// ---------------------------------------------------------------- WaitRrConImsiDet

MMA_HANDLER(mma13_03RrActInd) {
  mma_Take(pp_Object);
  mma3_21CheckSysInfo();
  return nullptr;
}

MMA_HANDLER(mma13_05CapiRegDeregistrationReq) {
  mma_Take(pp_Object);
  mma_DecodeDeregistrationReq();
  mma10_05UpdSimIfPresent();
  return nullptr;
}

// Losing the cell ends the detach attempt. A requested deregistration is completed without the
// network; otherwise the PLMN list is updated and activation continues for the remaining service.
MMA_HANDLER(mma13_08RrActRej) {
  mma_Take(pp_Object);
  mma2_06StopTimer(T3220);
  mma10_05UpdSimIfPresent();
  if (v_mma_ChkImsidet != 0) {
    mma8_06CreateAndSendMmGmNoCellIndMsg();
    mma8_02CreateAndSendMmGmResumeReqMsg();
    return mma11_12Imsidetach();
  }
  mma3_35UpdatePlmnListByPossible(false);
  if (v_mma_CurrentService == MMA_SRV_GPRS) {
    if (v_mma_GmmActivated == 0) {
      // An inactive GMM must get the attach request before the news that there is no cell. An
      // active one is told first and then resumed.
      mma8_04CreateAndSendMmGmAttachReqMsg();
      mma8_06CreateAndSendMmGmNoCellIndMsg();
    } else {
      mma8_06CreateAndSendMmGmNoCellIndMsg();
      mma8_02CreateAndSendMmGmResumeReqMsg();
    }
  }
  return mma_ActAfterReject(0x0D0D0804, true);
}

// ---------------------------------------------------------------- WaitNetRelease

MMA_HANDLER(mma17_05RrActRej) {
  mma_Take(pp_Object);
  mma_ResendKeptRefresh();
  // Queued to MM again so that the idle state chosen below handles the missing cell, as in
  // mma14_03RrActRej.
  mma7_03PrmP0(PROCESS_MM, RR_ACT_REJ);
  if (mma_GsmServiceRun()) {
    mma8_06CreateAndSendMmGmNoCellIndMsg();
    mma8_02CreateAndSendMmGmResumeReqMsg();
  }
  // If an update is marked as running, the dispatcher at the end performs the detach, because it
  // sees v_mma_ChkImsidet still set.
  if (v_mma_ChkImsidet != 0 && v_mma_ChkSpecProc == 0) {
    mma10_05UpdSimIfPresent();
    return mma11_12Imsidetach();
  }
  v_mma_ChkSpecProc = 0;
  mma_RefuseSaved(rrm51_15SimTestCard() ? 10 : 15);
  return mma11_01ContinueOnUpdateStatus(0, nullptr);
}
