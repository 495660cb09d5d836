// MM-GMM coordination: the primitives to GMM, the service MM runs, the
// change of the requested service, and the class handling of the cell
// reports by network operation mode.
#include "mma8gmm.h"

#include <cstring>

#include "lint.h"
#include "mma12locupd.h"

// Copy of the last cell report built for GMM, taken before any T3212 override. mma8_08SameCellInd
// compares it with the live variables so that an unchanged cell is not reported twice.
t_mmgm_CellInd s_mma_OldCellInd;

namespace {

// NMO_UNKNOWN is not the same as NMO_NONE: 255 turns a cell report into a no-cell indication,
// while 254 matches no case in the class handlers and ends in their default branch. Only the
// change from MMA_SRV_GSM accepts 254 by name.
enum : u8 { NMO_I = 0, NMO_II = 1, NMO_III = 2, NMO_NONE = 255, NMO_UNKNOWN = 254 };
enum : u8 { LU_IMSI_ATTACH = 0, LU_NORMAL = 1 };

bool GmmActive() { return v_mma_GmmActivated != 0; }
bool Forbidden() { return mma3_29ForbLaiList(); }
bool LaiChanged() { return mma0_05LaiDiffLastAccepted(); }
// Wider than Reselected: every non-zero flag except 3 counts. A flag of 5 makes NewCell true but
// Reselected false, so it can start a location update without a reactivation.
bool NewCell() { return v_mma_FlagNewCell != 0 && v_mma_FlagNewCell != 3; }
bool PrevModeI() { return v_mma_OldNmo == NMO_I; }
bool Reselected() { return v_mma_FlagNewCell == 1 || v_mma_FlagNewCell == 2; }
bool RrClassAsked() { return v_mma_RrClass != 0; }
// Brings the running service in line with the requested one. Code that needs the old service has
// to read it before this call, and code that builds a message from the service has to run on the
// intended side of it.
void Recompute() { v_mma_CurrentService = mma9_03StCapiServiceRequested(v_mma_RegAllowedState); }
// Called from branches where the current mode is I, so the attach request goes out only on entry
// from another mode. It must come before the cell report, because the request also marks GMM
// active and the other senders stay silent until then.
void AttachIfPrevNotModeI() {
  if (!PrevModeI()) mma8_04CreateAndSendMmGmAttachReqMsg();
}
void StopT3211And3212() {
  mma2_06StopTimer(T3211);
  mma2_06StopTimer(T3212);
}
const t_OperationDescriptor* LaNotAllowed12() {
  mma10_03SendNreg(12);
  return s_mm_IdleLaNotAllow;
}
// Service 1 on the same LAI with IMSI attach: GPRS suspended and the IMSI
// detached over RR; else GMM keeps GPRS alone.
const t_OperationDescriptor* GprsOnly(bool vp_Attached) {
  // The suspend request goes out before the RR connection is asked for, and does nothing when GMM
  // is inactive or already suspended. Callers set the service to MMA_SRV_GPRS themselves before
  // they come here.
  if (vp_Attached) {
    mma8_05CreateAndSendMmGmSuspendReqMsg();
    return mma_ImsiDetachOverRr(false);
  }
  mma8_01CreateAndSendMmGmDetachReqMsg(6, 0, 0);
  return s_mm_IdleNoService;
}

}  // namespace

// ---------------------------------------------------------------- senders

void mma8_01CreateAndSendMmGmDetachReqMsg(u8 vp_Type, u8 vp_Select, u8 vp_Cause) {
  // The send call takes only the process and the operation, not the body, so the body has to be
  // filled between mma_NewMsg and mma7_01PmbP0. The other senders with a body keep the same order.
  auto* b = reinterpret_cast<t_mmgm_DetachReq*>(mma_NewMsg(sizeof(t_mmgm_DetachReq)));
  *b = {vp_Type, vp_Select, vp_Cause};
  mma7_01PmbP0(PROCESS_GMM, MMGM_DETACH_REQ);
}

void mma8_02CreateAndSendMmGmResumeReqMsg() {
  // Counterpart of mma8_05CreateAndSendMmGmSuspendReqMsg: a resume leaves only if a suspend was
  // recorded, and the flag is cleared at once. A second call in a row sends nothing, so handlers
  // may call this without checking first.
  if (!GmmActive() || v_mma_ChkGmmSuspended == 0) return;
  v_mma_ChkGmmSuspended = 0;
  // 255 is the mark left by an attach request and is sent as 1. With 255 stored, no RR abort and
  // nothing pending, the message carries 1 and 0, and the stored value drops to 0 for the next
  // resume.
  if (v_mma_GprsResumption == 255) v_mma_GprsResumption = 1;
  u8 vl_Resumption = v_mma_GprsResumption;
  // An RR abort overrides whatever resumption value was stored, but just for one resume request,
  // since the flag is consumed here.
  if (v_mma_RrAbortIndReceived != 0) {
    vl_Resumption = 0;
    v_mma_RrAbortIndReceived = 0;
  }
  v_mma_GprsResumption = 0;
  u8 vl_Pending = 0;
  // An authentication failure wins over a pending IMSI detach. With both flags set the value is 1;
  // with the detach alone it is 2 or 3, depending on v_mma_ChkPdnOrReset.
  if (v_mma_ChkAuthFailure != 0) {
    vl_Pending = 1;
  } else if (v_mma_ChkImsidet != 0) {
    vl_Pending = v_mma_ChkPdnOrReset != 0 ? 2 : 3;
  }
  // Runs after the stored value was cleared and after the abort override, so it beats both. The 1
  // also stays in v_mma_GprsResumption, where the next resume finds it unless something changes it
  // first.
  if (vl_Pending == 2 && !lint02_06ReadRauAtSwitchOff()) vl_Resumption = v_mma_GprsResumption = 1;
  auto* b = reinterpret_cast<t_mmgm_ResumeReq*>(mma_NewMsg(sizeof(t_mmgm_ResumeReq)));
  *b = {vl_Resumption, vl_Pending};
  mma7_01PmbP0(PROCESS_GMM, MMGM_RESUME_REQ);
}

void mma8_03CreateAndSendMmGmCellIndMsg() {
  if (!GmmActive()) return;
  // Callers may use this sender without looking at the mode. On this path s_mma_OldCellInd is not
  // refreshed, so a later comparison still runs against the last real cell report.
  if (v_mma_Nmo == NMO_NONE) {
    mma8_06CreateAndSendMmGmNoCellIndMsg();
    return;
  }
  const bool vl_TestSim = lint04_02IsSimMode(2);
  // Value initialisation makes any field that is not assigned below go out as zero.
  t_mmgm_CellInd vl_Ind{};
  vl_Ind.s_Rai = s_mma_Rai;
  rtk_PutBe16(vl_Ind.v_CellIdentity, v_mma_cell_identity[0]);
  vl_Ind.v_T3212 = v_mma_LocupdTime;
  vl_Ind.v_NewCampedCell = v_mma_FlagNewCell;
  vl_Ind.v_Nmo = v_mma_Nmo;
  vl_Ind.v_SplitPgCycle = v_mma_SplitPgCycle;
  // Saved before the T3212 override, because mma8_08SameCellInd compares against v_mma_LocupdTime.
  // With a cell value of 10 and an attempt counter of 4, GMM receives 1 while the copy keeps 10.
  // Saving afterwards would make the unchanged cell look different.
  s_mma_OldCellInd = vl_Ind;
  if (!vl_TestSim && v_mma_AttemptCounter >= 4) vl_Ind.v_T3212 = 1;
  *reinterpret_cast<t_mmgm_CellInd*>(mma_NewMsg(sizeof(t_mmgm_CellInd))) = vl_Ind;
  mma7_01PmbP0(PROCESS_GMM, MMGM_CELL_IND);
  // The flag is cleared after both the message and the saved copy have taken the 1. The next
  // comparison therefore sees 1 against 0 and reports the cell once more, and NewCell is false for
  // whatever runs after this.
  if (vl_TestSim && v_mma_FlagNewCell == 1) v_mma_FlagNewCell = 0;
}

void mma8_04CreateAndSendMmGmAttachReqMsg() {
  auto* b = reinterpret_cast<t_mmgm_AttachReq*>(mma_NewMsg(sizeof(t_mmgm_AttachReq)));
  // The type depends on the service at the time of the call, so Recompute before or after matters.
  // MMA_SRV_GPRS gives 0; another service gives 1 if the location is updated and the attach or
  // periodic update is done, else 2. The combined flag then overrides any of these with 3.
  b->v_AttachType = v_mma_CurrentService == MMA_SRV_GPRS ? 0
                    : v_mma_UpdateStatus == MMA_UPDATED && v_mma_ChkAttOrPeriodicLocUpdDone == 1 ? 1
                                                                                                  : 2;
  if (v_mma_CombinedUpdateWithImsiAttach == 1) b->v_AttachType = 3;
  b->v_T3314 = 255;
  mma7_01PmbP0(PROCESS_GMM, MMGM_ATTACH_REQ);
  v_mma_CombinedUpdateWithImsiAttach = 0;
  // Set by the sender itself, so cell reports, resume and update requests that follow in the same
  // handler pass their GmmActive check without waiting for an answer.
  v_mma_GmmActivated = 1;
  v_mma_GprsResumption = 255;
}

void mma8_05CreateAndSendMmGmSuspendReqMsg() {
  // Sends at most one suspend until a resume clears the flag, so repeated calls do not stack up.
  if (!GmmActive() || v_mma_ChkGmmSuspended != 0) return;
  mma_SendEmpty(PROCESS_GMM, MMGM_SUSPEND_REQ);
  v_mma_ChkGmmSuspended = 1;
}

void mma8_06CreateAndSendMmGmNoCellIndMsg() {
  // Flag values 3 and 5 suppress the indication even when GMM is active. The diversion from
  // mma8_03CreateAndSendMmGmCellIndMsg passes through the same check.
  if (!GmmActive() || v_mma_FlagNewCell == 3 || v_mma_FlagNewCell == 5) return;
  mma_SendEmpty(PROCESS_GMM, MMGM_NO_CELL_IND);
}

void mma8_07CreateAndSendMmGmLauReqMsg() {
  if (GmmActive()) mma_SendEmpty(PROCESS_GMM, MMGM_LAU_REQ);
}

bool mma8_08SameCellInd() {
  // The new-cell flag is part of the comparison, so a change in that flag alone makes the report
  // count as new. Of v_mma_cell_identity only the first entry is compared, the same one that is
  // sent.
  const t_mmgm_CellInd& o = s_mma_OldCellInd;
  return std::memcmp(&o.s_Rai, &s_mma_Rai, sizeof o.s_Rai) == 0 &&
         rtk_GetBe16(o.v_CellIdentity) == v_mma_cell_identity[0] && o.v_T3212 == v_mma_LocupdTime &&
         o.v_NewCampedCell == v_mma_FlagNewCell && o.v_Nmo == v_mma_Nmo && o.v_SplitPgCycle == v_mma_SplitPgCycle;
}

void mma9_02StGprsResumption() {
  const T_FsmMsg* m = p_mma_InFsmMsgPtr;
  // The release indication may arrive without its tail. The field is read only when the body
  // extends past its offset: at offset 4 a body of 4 bytes is too short. In that case the stored
  // resumption value stays as it was.
  if (m != nullptr && m->v_OperationType == RR_RELEASE_IND &&
      mma_BodyLength(m) > offsetof(T_rr_release_ind, gprs_resumption)) {
    v_mma_GprsResumption = mma_BodyAs<const T_rr_release_ind>(p_mma_InFsmMsgPtr)->gprs_resumption;
  }
}

// ---------------------------------------------------------------- shared steps

bool mma_GsmServiceRun() {
  return v_mma_CurrentService == MMA_SRV_GSM || v_mma_CurrentService == MMA_SRV_BOTH ||
         v_mma_CurrentService == MMA_SRV_BOTH_GPRS_PREF;
}
bool mma_BothRequested() { return v_mma_RegAllowedState == 4 || v_mma_RegAllowedState == 5; }
bool mma_ClassCase() { return mma_BothRequested() && v_mma_CurrentService != MMA_SRV_GSM_GPRS_REFUSED; }
bool mma_GmmForGsm() { return GmmActive() && mma_GsmServiceRun(); }

void mma_SendActReq(u8 vp_Kind) {
  mma4_03CreateRrActMsg(vp_Kind);
  mma7_01PmbP0(PROCESS_RR, RR_ACT_REQ);
}

const t_OperationDescriptor* mma_Reactivation() {
  // Together with the returned state this forms one step: the request goes out and MM waits for RR
  // to become active. Branches that send the same kind 6 and return nullptr do not ask for that
  // wait state.
  mma_SendActReq(6);
  return s_mm_WaitRrActiveReg;
}

void mma_CellIndUnlessSame() {
  if (!mma8_08SameCellInd()) mma8_03CreateAndSendMmGmCellIndMsg();
}

void mma_GprsDetachPair() {
  // The order of the two messages depends on whether the GPRS service has started: if so, GMM
  // learns the new cell before the detach, otherwise after it. The service ends as MMA_SRV_GSM
  // either way.
  if (v_mma_GprsServiceStarted != 0) {
    mma8_03CreateAndSendMmGmCellIndMsg();
    mma8_01CreateAndSendMmGmDetachReqMsg(1, 0, 0);
  } else {
    mma8_01CreateAndSendMmGmDetachReqMsg(1, 0, 0);
    mma8_03CreateAndSendMmGmCellIndMsg();
  }
  v_mma_CurrentService = MMA_SRV_GSM;
}

const t_OperationDescriptor* mma_CombinedUpdate() {
  // Each sender below drops its message if GMM is inactive, yet the pending state is returned
  // regardless. Callers therefore make sure GMM is active first, or MM would wait for an update
  // nobody was asked to run.
  AttachIfPrevNotModeI();
  mma8_03CreateAndSendMmGmCellIndMsg();
  mma8_02CreateAndSendMmGmResumeReqMsg();
  mma8_07CreateAndSendMmGmLauReqMsg();
  return s_mm_LocUpdPending;
}

const t_OperationDescriptor* mma_ImsiDetachOverRr(bool vp_Deregistration) {
  mma4_09CreateRrEstMsg(8);
  mma7_01PmbP0(PROCESS_RR, RR_ESTABLISH_REQ);
  // The flag outlives this call: mma_Class27 reads it to finish the detach before anything else,
  // and the resume request derives its pending value from it. The calls made for a service change
  // pass false, so the mobile is not treated as deregistering.
  if (vp_Deregistration) v_mma_ChkImsidet = 1;
  mma2_05StartTimer(T3220);
  return s_mm_WaitRrConImsiDet;
}

const t_OperationDescriptor* mma_ActAfterReject(u32 vp_Gd, bool vp_HomeKeepsType) {
  if (v_mma_RegMode == 0) {
    mma_SendActReq(2);
    // In mode 0 the registration type becomes 2, except on the home PLMN when the caller asked to
    // keep the type there. Mode 1 has no such exception.
    if (!(vp_HomeKeepsType && mma0_22HomePlmn())) mma0_14SetRegType(2);
  } else if (v_mma_RegMode == 1) {
    mma_SendActReq(3);
    mma0_14SetRegType(1);
  } else {
    din3_0GeneralDefense(DIN_GD_BLOCKING, vp_Gd);
    // For any other registration mode no activation is sent, and nullptr tells the caller that
    // there is no next state.
    return nullptr;
  }
  return s_mm_WaitRrActiveReg;
}

const t_OperationDescriptor* mma_ReturnToLastPlmn() {
  if (v_mma_RegMode != 1 || v_mma_ManualRegistration != 1) return nullptr;
  // Marks the manual registration as used up, so a second call returns nullptr unless the value
  // has been set to 1 again in between.
  v_mma_ManualRegistration = 255;
  if (v_mma_LastRegMode != 0) {
    // With a non-zero last mode the PLMN is rebuilt from the last accepted LAI and selected
    // manually again. With 0 the code below goes back to mode 0 with a fresh attempt counter.
    s_mma_ManualPlmn = mma_PlmnOf(a_mma_LaiLastLuAccepted);
    return mma11_04RrActiv(1);
  }
  v_mma_AttemptCounter = 0;
  mma0_25SetMode(0);
  mma0_14SetRegType(0);
  mma_SendActReq(4);
  return s_mm_WaitRrActiveReg;
}

bool mma_ActRejFound() {
  // A cell was found if any of the three MCC digits is non-zero; they are the two nibbles of the
  // first byte and the low nibble of the second. Bytes 62 F2 give 2, 6, 2 and count as found, 00
  // F0 gives 0, 0, 0 and does not. The length is tested before any byte is read, so a short body
  // means not found.
  const u8* e = mma_Body(p_mma_InFsmMsgPtr);
  return mma_BodyLength(p_mma_InFsmMsgPtr) >= sizeof(T_plmn_cellinfo_selected) &&
         ((e[0] & 0x0F) != 0 || (e[0] >> 4) != 0 || (e[1] & 0x0F) != 0);
}

bool mma_TakeActRej() {
  if (mma_GsmServiceRun()) mma8_06CreateAndSendMmGmNoCellIndMsg();
  mma3_35UpdatePlmnListByPossible(false);
  const bool vl_Found = mma_ActRejFound();
  // The longer body is needed only for the change check and the status report. A reject that is
  // too short for it still returns a usable found result from the step above.
  if (mma_BodyLength(p_mma_InFsmMsgPtr) >= sizeof(T_rr_act_rej) &&
      mma6_32CheckCellInfoChanged(mma_BodyAs<const T_rr_act_rej>(p_mma_InFsmMsgPtr))) {
    mma10_03SendNreg(vl_Found ? 11 : 255);
  }
  return vl_Found;
}

// ---------------------------------------------------------------- service change

const t_OperationDescriptor* mma9_05Capi_RegManagement() {
  // The service, request and mode are copied at entry because Recompute overwrites
  // v_mma_CurrentService inside the branches. The outer switch thus decides on the service being
  // left. A nullptr return means that no state change is asked for.
  const u8 vl_Cur = v_mma_CurrentService;
  const u8 vl_Req = v_mma_RegAllowedState;
  const u8 vl_Nmo = v_mma_Nmo;
  const bool vl_I = vl_Nmo == NMO_I, vl_III = vl_Nmo == NMO_III;
  const bool vl_IIOrNone = vl_Nmo == NMO_II || vl_Nmo == NMO_NONE;
  const bool vl_Named = vl_I || vl_III || vl_IIOrNone;
  // 4 or 5 to GPRS only in mode II: the IMSI detached over RR when the
  // cell applies it on the last accepted LAI.
  auto ToGprsOnlyModeII = []() -> const t_OperationDescriptor* {
    mma2_06StopTimer(T3212);
    mma2_06StopTimer(T3211);
    v_mma_CurrentService = MMA_SRV_GPRS;
    // The RR detach needs both an unchanged LAI and v_mma_ChkAtt. If either fails, GprsOnly sends
    // the GMM detach of type 6 and goes to the idle state without service.
    return GprsOnly(!LaiChanged() && v_mma_ChkAtt != 0);
  };
  switch (vl_Cur) {
    case MMA_SRV_GPRS:
      if ((vl_Req == 1 && vl_Named) || (vl_Req == 4 && vl_III)) {
        // Clearing the done flag and choosing the IMSI attach type prepares the next location
        // update, since the mobile was running GPRS alone until now.
        v_mma_ChkAttOrPeriodicLocUpdDone = 0;
        v_mma_LocUpdType = LU_IMSI_ATTACH;
        Recompute();
        mma8_01CreateAndSendMmGmDetachReqMsg(1, 0, 0);
        return s_mm_IdleNoService;
      }
      if ((vl_Req == 4 || vl_Req == 5) && vl_I) {
        // Recompute comes before the attach request, otherwise the old MMA_SRV_GPRS would give
        // attach type 0. The done flag is cleared only after the request, because choosing between
        // types 1 and 2 still needs its old value.
        Recompute();
        mma8_04CreateAndSendMmGmAttachReqMsg();
        v_mma_ChkAttOrPeriodicLocUpdDone = 0;
        return mma_Reactivation();
      }
      if ((vl_Req == 4 || vl_Req == 5) && vl_IIOrNone) {
        Recompute();
        mma8_04CreateAndSendMmGmAttachReqMsg();
        v_mma_ChkAttOrPeriodicLocUpdDone = 0;
        v_mma_LocUpdType = LU_IMSI_ATTACH;
        return mma_Reactivation();
      }
      return nullptr;
    case MMA_SRV_GSM:
      if ((vl_Req == 3 && vl_Named) || (vl_Req == 5 && vl_III)) {
        Recompute();
        // The periodic update timer has to stop before the IMSI is detached, or its expiry could
        // start an update for a service that was just given up.
        mma2_06StopTimer(T3212);
        return mma_ImsiDetachOverRr(false);
      }
      if ((vl_Req == 4 || vl_Req == 5) && (vl_I || vl_IIOrNone || vl_Nmo == NMO_UNKNOWN)) {
        Recompute();
        return mma_Reactivation();
      }
      return nullptr;
    case MMA_SRV_BOTH:
      // Only GPRS is given up, so the location registration stays valid and MM goes to the updated
      // idle state instead of registering again.
      if (vl_Req == 1 && (vl_I || vl_IIOrNone)) {
        Recompute();
        mma8_01CreateAndSendMmGmDetachReqMsg(1, 0, 0);
        return s_mm_IdleUpdated;
      }
      if (vl_Req == 3 && vl_I) {
        mma2_06StopTimer(T3212);
        Recompute();
        mma8_01CreateAndSendMmGmDetachReqMsg(2, 0, 0);
        return s_mm_IdleNoService;
      }
      if (vl_Req == 3 && vl_IIOrNone) return ToGprsOnlyModeII();
      if ((vl_Req == 3 || vl_Req == 5) && vl_III) {
        mma2_06StopTimer(T3212);
        Recompute();
        return mma_ImsiDetachOverRr(false);
      }
      if (vl_Req == 5 && vl_I && v_mma_ChkNMO1LUfirst != 0) {
        // The first-update flag is consumed, so this branch is taken once. The done flag is
        // cleared before the attach request this time, which rules out type 1: the request goes
        // out with type 2, or 3 if the combined flag is set.
        v_mma_ChkNMO1LUfirst = 0;
        v_mma_ChkDelaySwitchClassCnf = 1;
        v_mma_ChkAttOrPeriodicLocUpdDone = 0;
        mma8_04CreateAndSendMmGmAttachReqMsg();
        return mma_Reactivation();
      }
      if (vl_Req == 5) mma_SendEmpty(PROCESS_GMM, MMGM_FORCE_TO_UPDATE_IND);
      return nullptr;
    case MMA_SRV_BOTH_GPRS_PREF:
      if (vl_Req == 1 && (vl_I || vl_IIOrNone)) {
        Recompute();
        mma8_01CreateAndSendMmGmDetachReqMsg(1, 0, 0);
        return s_mm_IdleUpdated;
      }
      if ((vl_Req == 1 && vl_III) || (vl_Req == 4 && vl_III)) {
        v_mma_ChkAttOrPeriodicLocUpdDone = 0;
        if (vl_Req == 1) v_mma_LocUpdType = LU_IMSI_ATTACH;
        Recompute();
        mma8_01CreateAndSendMmGmDetachReqMsg(1, 0, 0);
        return s_mm_IdleNoService;
      }
      if (vl_Req == 3 && vl_I) {
        Recompute();
        mma8_01CreateAndSendMmGmDetachReqMsg(2, 0, 0);
        return s_mm_IdleNoService;
      }
      if (vl_Req == 3 && vl_IIOrNone) return ToGprsOnlyModeII();
      if (vl_Req == 5) mma_SendEmpty(PROCESS_GMM, MMGM_FORCE_TO_UPDATE_IND);
      return nullptr;
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------- class handling

const t_OperationDescriptor* mma_Class30(bool vp_OnBehalf, bool* pp_Go) {
  *pp_Go = false;
  // Repeats are filtered only when acting on behalf, and only where the mobile stays registered.
  // The forbidden and changed-LAI branches send the report unconditionally.
  auto CellInd = [vp_OnBehalf] {
    if (vp_OnBehalf) {
      mma_CellIndUnlessSame();
    } else {
      mma8_03CreateAndSendMmGmCellIndMsg();
    }
  };
  switch (v_mma_Nmo) {
    case NMO_I:
      if (!GmmActive()) {
        Recompute();
        StopT3211And3212();
        return mma_Reactivation();
      }
      AttachIfPrevNotModeI();
      if (Forbidden()) {
        mma10_03SendNreg(12);
        mma8_03CreateAndSendMmGmCellIndMsg();
        return s_mm_IdleLaNotAllow;
      }
      StopT3211And3212();
      if (LaiChanged()) {
        // In mode I GMM runs the combined update, so MM only reports the cell and waits. With
        // MMA_SRV_GSM there is no GPRS side to combine with, and MM does the location update
        // itself.
        if (v_mma_CurrentService == MMA_SRV_GSM) return mma_LocationUpdate();
        mma8_03CreateAndSendMmGmCellIndMsg();
        mma8_02CreateAndSendMmGmResumeReqMsg();
        mma8_07CreateAndSendMmGmLauReqMsg();
        return s_mm_LocUpdPending;
      }
      CellInd();
      return mma_Registered();
    case NMO_II:
    // Also entered from mode III by goto, when the service is MMA_SRV_GSM and GMM is active. A
    // change to the mode II steps below therefore affects that case as well.
    mode_ii:
      if (!GmmActive()) {
        Recompute();
        return mma_Reactivation();
      }
      if (Forbidden()) {
        mma10_03SendNreg(12);
        mma8_03CreateAndSendMmGmCellIndMsg();
        return s_mm_IdleLaNotAllow;
      }
      if (LaiChanged() || PrevModeI()) return mma_LocationUpdate();
      CellInd();
      return mma_Registered();
    case NMO_III:
      // Mode III does not let both services run side by side. MMA_SRV_BOTH gives up GPRS and
      // continues as GSM, while the services left over after the GSM check fall to GPRS alone. A
      // location update that is due comes before the GPRS detach.
      if (v_mma_CurrentService == MMA_SRV_BOTH) {
        if (Forbidden()) {
          mma_GprsDetachPair();
          return s_mm_IdleLaNotAllow;
        }
        if (LaiChanged() || PrevModeI()) return mma_LocationUpdate();
        mma_GprsDetachPair();
        return s_mm_IdleUpdated;
      }
      if (v_mma_CurrentService == MMA_SRV_GSM) {
        if (GmmActive()) goto mode_ii;
        *pp_Go = true;
        return nullptr;
      }
      v_mma_CurrentService = MMA_SRV_GPRS;
      StopT3211And3212();
      return GprsOnly(!LaiChanged() && v_mma_ChkAtt != 0);
    case NMO_NONE:
      if (Forbidden()) {
        mma10_03SendNreg(12);
        mma8_06CreateAndSendMmGmNoCellIndMsg();
        return s_mm_IdleLaNotAllow;
      }
      mma8_06CreateAndSendMmGmNoCellIndMsg();
      if (RrClassAsked() && Reselected()) {
        Recompute();
        return mma_Reactivation();
      }
      if (LaiChanged()) return mma_LocationUpdate();
      return mma_Registered();
    default:
      // Any mode other than the four named ones lands here, 254 included. It is reported as
      // non-blocking and the mobile is handled as still registered.
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x0D1E0408);
      return mma_Registered();
  }
}

// The new-cell flag, not a changed LAI, decides on a location update here. Flag value 3 is the
// quiet case: on an allowed LAI with GMM active it returns without a cell report. pp_Go is true
// only for an unexpected mode.
const t_OperationDescriptor* mma_Class21(bool* pp_Go) {
  *pp_Go = false;
  const bool vl_Value3 = v_mma_FlagNewCell == 3;
  switch (v_mma_Nmo) {
    case NMO_I:
      if (Forbidden()) {
        mma10_03SendNreg(12);
        mma8_03CreateAndSendMmGmCellIndMsg();
        return s_mm_IdleLaNotAllow;
      }
      if (NewCell()) {
        StopT3211And3212();
        const bool vl_Both = v_mma_CurrentService == MMA_SRV_BOTH || v_mma_CurrentService == MMA_SRV_BOTH_GPRS_PREF;
        // The combined update needs GMM to be active, since its messages would be dropped
        // otherwise. Without GMM the new cell is handled by an ordinary location update.
        if (vl_Both && GmmActive()) return mma_CombinedUpdate();
        return mma_LocationUpdate();
      }
      if (!GmmActive()) {
        Recompute();
        return mma_Reactivation();
      }
      if (vl_Value3) return nullptr;
      AttachIfPrevNotModeI();
      mma_CellIndUnlessSame();
      return nullptr;
    case NMO_II:
      if (Forbidden()) {
        mma10_03SendNreg(12);
        mma8_03CreateAndSendMmGmCellIndMsg();
        return s_mm_IdleLaNotAllow;
      }
      if (NewCell()) {
        // A new cell starts with a full set of attempts. A counter left at 4 would also make the
        // next cell report carry T3212 as 1 outside SIM mode 2.
        v_mma_AttemptCounter = 0;
        return mma_LocationUpdate();
      }
      if (!GmmActive()) {
        Recompute();
        return mma_Reactivation();
      }
      if (vl_Value3) return nullptr;
      if (PrevModeI()) return mma_LocationUpdate();
      mma_CellIndUnlessSame();
      return nullptr;
    case NMO_III:
      if (v_mma_CurrentService == MMA_SRV_BOTH) {
        const bool vl_Forbidden = Forbidden();
        // Two cases share the detach: a forbidden LAI, and a cell that is not new. Only the
        // forbidden one may report the cell first, and only if GPRS has started and the flag is
        // not 3. On a new allowed cell the update runs and the service stays MMA_SRV_BOTH here.
        if (vl_Forbidden || !NewCell()) {
          if (vl_Forbidden && v_mma_GprsServiceStarted != 0 && !vl_Value3) mma8_03CreateAndSendMmGmCellIndMsg();
          mma8_01CreateAndSendMmGmDetachReqMsg(1, 0, 0);
          v_mma_CurrentService = MMA_SRV_GSM;
          return vl_Forbidden ? s_mm_IdleLaNotAllow : nullptr;
        }
        return mma_LocationUpdate();
      }
      if (v_mma_CurrentService == MMA_SRV_GSM) {
        if (Forbidden()) {
          mma10_03SendNreg(12);
          if (!vl_Value3) mma8_03CreateAndSendMmGmCellIndMsg();
          return s_mm_IdleLaNotAllow;
        }
        if (NewCell()) {
          v_mma_AttemptCounter = 0;
          return mma_LocationUpdate();
        }
        if (!vl_Value3) mma8_03CreateAndSendMmGmCellIndMsg();
        return nullptr;
      }
      v_mma_CurrentService = MMA_SRV_GPRS;
      v_mma_AttemptCounter = 0;
      StopT3211And3212();
      return mma_Reactivation();
    case NMO_NONE:
      if (Forbidden()) {
        mma10_03SendNreg(12);
        mma8_06CreateAndSendMmGmNoCellIndMsg();
        return s_mm_IdleLaNotAllow;
      }
      if (RrClassAsked() && Reselected()) {
        Recompute();
        return mma_Reactivation();
      }
      if (NewCell()) {
        v_mma_AttemptCounter = 0;
        return mma_LocationUpdate();
      }
      if (!vl_Value3) mma8_06CreateAndSendMmGmNoCellIndMsg();
      return nullptr;
    default:
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x0D150208);
      *pp_Go = true;
      return nullptr;
  }
}

const t_OperationDescriptor* mma_Class19(bool* pp_Go) {
  *pp_Go = false;
  // Evaluated once, before any branch changes the service or sends a message. On a forbidden LAI
  // the second call is skipped by the short circuit, and the result is the same as for an
  // unchanged LAI: no update.
  const bool vl_Stay = Forbidden() || !mma0_06NewLai();
  switch (v_mma_Nmo) {
    case NMO_I:
    case NMO_II:
      if (!GmmActive()) {
        Recompute();
        if (RrClassAsked()) return mma_Reactivation();
        // Without a class request from RR there is no reactivation, so GMM is attached directly.
        // That also marks it active, which the combined update further down depends on.
        mma8_04CreateAndSendMmGmAttachReqMsg();
      }
      if (vl_Stay) return nullptr;
      if (v_mma_Nmo == NMO_II) {
        mma0_13SetUpdStat(MMA_NOT_UPDATED);
        return mma_LocationUpdate();
      }
      if (v_mma_CurrentService == MMA_SRV_GSM) return mma_LocationUpdate();
      return mma_CombinedUpdate();
    case NMO_III:
      switch (v_mma_CurrentService) {
        case MMA_SRV_BOTH:
          if (!vl_Stay) return mma_LocationUpdate();
          mma_GprsDetachPair();
          return nullptr;
        case MMA_SRV_GSM:
          if (!vl_Stay) return mma_LocationUpdate();
          mma8_03CreateAndSendMmGmCellIndMsg();
          return nullptr;
        // GPRS is preferred, so the GSM side is dropped whether or not the LAI is new, and vl_Stay
        // plays no part.
        case MMA_SRV_BOTH_GPRS_PREF:
          v_mma_CurrentService = MMA_SRV_GPRS;
          mma8_01CreateAndSendMmGmDetachReqMsg(6, 0, 0);
          return s_mm_IdleNoService;
        default:
          mma8_03CreateAndSendMmGmCellIndMsg();
          return s_mm_IdleNoService;
      }
    case NMO_NONE:
      mma8_06CreateAndSendMmGmNoCellIndMsg();
      if (vl_Stay) return nullptr;
      if (RrClassAsked() && Reselected()) {
        Recompute();
        return mma_Reactivation();
      }
      return mma_LocationUpdate();
    default:
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x0D130108);
      *pp_Go = true;
      return nullptr;
  }
}

// pp_Go separates two kinds of nullptr: true where the branch leaves the matter open, false where
// it has settled it and MM keeps its state. It is true only together with nullptr, so callers can
// test the returned state first.
const t_OperationDescriptor* mma_Class20(bool* pp_Go) {
  *pp_Go = false;
  switch (v_mma_Nmo) {
    case NMO_I:
    case NMO_II:
      if (v_mma_Nmo == NMO_I && GmmActive()) {
        mma8_03CreateAndSendMmGmCellIndMsg();
        mma8_02CreateAndSendMmGmResumeReqMsg();
      }
      if (Forbidden()) {
        mma10_03SendNreg(12);
        mma8_03CreateAndSendMmGmCellIndMsg();
        return s_mm_IdleLaNotAllow;
      }
      if (GmmActive()) {
        *pp_Go = true;
        return nullptr;
      }
      Recompute();
      return mma_Reactivation();
    case NMO_III:
      if (v_mma_CurrentService == MMA_SRV_BOTH) {
        if (!Forbidden()) return mma_LocationUpdate();
        mma_GprsDetachPair();
        return nullptr;
      }
      if (v_mma_CurrentService == MMA_SRV_GSM) {
        *pp_Go = true;
        return nullptr;
      }
      v_mma_CurrentService = MMA_SRV_GPRS;
      mma8_01CreateAndSendMmGmDetachReqMsg(6, 0, 0);
      return s_mm_IdleNoService;
    case NMO_NONE:
      mma8_06CreateAndSendMmGmNoCellIndMsg();
      if (Forbidden()) return LaNotAllowed12();
      if (RrClassAsked() && Reselected()) {
        Recompute();
        return mma_Reactivation();
      }
      *pp_Go = true;
      return nullptr;
    default:
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x0D140108);
      *pp_Go = true;
      return nullptr;
  }
}

// This handler does not look at the forbidden list and never sets pp_Go to true, so nullptr here
// means that MM keeps its state.
const t_OperationDescriptor* mma_Class12(bool* pp_Go) {
  *pp_Go = false;
  switch (v_mma_Nmo) {
    case NMO_I:
      v_mma_ChkSpecProc = 0;
      // T3213 would start a retry of the location update and T3212 a periodic one. Both stop
      // because an update or a reactivation follows in each branch below.
      mma2_06StopTimer(T3213);
      mma2_06StopTimer(T3212);
      if (!GmmActive()) {
        Recompute();
        return mma_Reactivation();
      }
      if (v_mma_CurrentService == MMA_SRV_GSM) return mma_LocationUpdate();
      mma8_03CreateAndSendMmGmCellIndMsg();
      mma8_02CreateAndSendMmGmResumeReqMsg();
      mma8_07CreateAndSendMmGmLauReqMsg();
      return s_mm_LocUpdPending;
    case NMO_II:
      if (GmmActive()) {
        mma8_03CreateAndSendMmGmCellIndMsg();
        return nullptr;
      }
      mma2_06StopTimer(T3213);
      Recompute();
      return mma_Reactivation();
    case NMO_III:
      if (v_mma_CurrentService == MMA_SRV_BOTH) {
        // Here the cell report goes before the detach whether or not GPRS has started, unlike in
        // mma_GprsDetachPair.
        mma8_03CreateAndSendMmGmCellIndMsg();
        mma8_01CreateAndSendMmGmDetachReqMsg(1, 0, 0);
        v_mma_CurrentService = MMA_SRV_GSM;
        return nullptr;
      }
      if (v_mma_CurrentService == MMA_SRV_GSM) {
        mma8_03CreateAndSendMmGmCellIndMsg();
        return nullptr;
      }
      v_mma_CurrentService = MMA_SRV_GPRS;
      mma2_06StopTimer(T3213);
      mma2_06StopTimer(T3212);
      return mma_Reactivation();
    case NMO_NONE:
      mma8_06CreateAndSendMmGmNoCellIndMsg();
      return nullptr;
    default:
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x0D0C0108);
      return nullptr;
  }
}

const t_OperationDescriptor* mma_Class24(bool* pp_Go) {
  *pp_Go = false;
  // Tells all CM users that their connection is gone. Branches that end in mma10_07SendReg do
  // without it, because the registration still holds there and the connections need not be
  // dropped.
  auto Released = [](u8 vp_Cause) { mma5_05MmCmRelIndToAll(vp_Cause, 0); };
  switch (v_mma_Nmo) {
    case NMO_I:
      if (!GmmActive()) {
        Released(2);
        Recompute();
        StopT3211And3212();
        return mma_Reactivation();
      }
      AttachIfPrevNotModeI();
      if (Forbidden()) {
        Released(13);
        mma10_03SendNreg(12);
        mma8_03CreateAndSendMmGmCellIndMsg();
        return s_mm_IdleLaNotAllow;
      }
      StopT3211And3212();
      if (!LaiChanged()) {
        mma10_07SendReg();
        return nullptr;
      }
      // The users are released before the update begins, and only once the LAI is known to have
      // changed. Calling this earlier would also hit mobiles that remain registered.
      Released(2);
      if (v_mma_CurrentService == MMA_SRV_GSM) return mma_LocationUpdate();
      mma8_03CreateAndSendMmGmCellIndMsg();
      mma8_02CreateAndSendMmGmResumeReqMsg();
      mma8_07CreateAndSendMmGmLauReqMsg();
      return s_mm_LocUpdPending;
    case NMO_II:
      if (!GmmActive()) {
        Recompute();
        return mma_Reactivation();
      }
      if (Forbidden()) {
        Released(13);
        mma8_03CreateAndSendMmGmCellIndMsg();
        return LaNotAllowed12();
      }
      if (LaiChanged() || PrevModeI()) {
        Released(2);
        return mma_LocationUpdate();
      }
      mma8_03CreateAndSendMmGmCellIndMsg();
      mma10_07SendReg();
      return nullptr;
    case NMO_III:
      if (v_mma_CurrentService == MMA_SRV_BOTH) {
        Released(2);
        if (Forbidden()) {
          mma_GprsDetachPair();
          return s_mm_IdleLaNotAllow;
        }
        if (LaiChanged() || !PrevModeI()) return mma_LocationUpdate();
        mma_GprsDetachPair();
        return nullptr;
      }
      if (v_mma_CurrentService == MMA_SRV_GSM) {
        if (Forbidden()) {
          mma10_03SendNreg(12);
          mma8_03CreateAndSendMmGmCellIndMsg();
          return s_mm_IdleLaNotAllow;
        }
        if (LaiChanged() || !PrevModeI()) {
          Released(2);
          return mma_LocationUpdate();
        }
        mma8_03CreateAndSendMmGmCellIndMsg();
        mma10_07SendReg();
        return nullptr;
      }
      Released(5);
      v_mma_CurrentService = MMA_SRV_GPRS;
      StopT3211And3212();
      return GprsOnly(!LaiChanged() && v_mma_ChkAtt != 0);
    case NMO_NONE:
      if (Forbidden()) {
        Released(3);
        mma10_03SendNreg(12);
        mma8_06CreateAndSendMmGmNoCellIndMsg();
        return s_mm_IdleLaNotAllow;
      }
      mma8_06CreateAndSendMmGmNoCellIndMsg();
      if (LaiChanged()) {
        Released(2);
        return mma_LocationUpdate();
      }
      if (RrClassAsked() && Reselected()) {
        Released(2);
        Recompute();
        return mma_Reactivation();
      }
      mma10_07SendReg();
      return nullptr;
    default:
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x0D180508);
      mma10_07SendReg();
      return nullptr;
  }
}

const t_OperationDescriptor* mma_Class14(bool* pp_Go) {
  *pp_Go = false;
  switch (v_mma_Nmo) {
    case NMO_I:
    case NMO_II:
      if (!GmmActive()) {
        mma8_04CreateAndSendMmGmAttachReqMsg();
        Recompute();
        return mma_Reactivation();
      }
      mma8_03CreateAndSendMmGmCellIndMsg();
      *pp_Go = true;
      return nullptr;
    case NMO_III:
      if (v_mma_CurrentService == MMA_SRV_BOTH) {
        // The started flag decides on which side of the detach the cell report goes. The resume
        // comes before the detach in both orders, so GMM is no longer marked suspended when it is
        // told to detach.
        const bool vl_Started = v_mma_GprsServiceStarted != 0;
        if (vl_Started) mma8_03CreateAndSendMmGmCellIndMsg();
        mma8_02CreateAndSendMmGmResumeReqMsg();
        mma8_01CreateAndSendMmGmDetachReqMsg(1, 0, 0);
        if (!vl_Started) mma8_03CreateAndSendMmGmCellIndMsg();
        v_mma_CurrentService = MMA_SRV_GSM;
        *pp_Go = true;
        return nullptr;
      }
      if (v_mma_CurrentService == MMA_SRV_GSM) {
        mma8_03CreateAndSendMmGmCellIndMsg();
        *pp_Go = true;
        return nullptr;
      }
      mma_RefuseSaved(10);
      if (!GmmActive()) mma8_04CreateAndSendMmGmAttachReqMsg();
      return mma_Reactivation();
    case NMO_NONE:
      mma8_06CreateAndSendMmGmNoCellIndMsg();
      if (RrClassAsked() && Reselected()) {
        Recompute();
        // Sent after Recompute, so the attach type follows the service that is now requested and
        // not the one running before.
        mma8_04CreateAndSendMmGmAttachReqMsg();
        return mma_Reactivation();
      }
      *pp_Go = true;
      return nullptr;
    default:
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x0D0E0208);
      *pp_Go = true;
      return nullptr;
  }
}

const t_OperationDescriptor* mma_Class17(bool* pp_Go) {
  *pp_Go = false;
  const bool vl_VlrNoImsi = v_mma_ChkVlrError != 0 && v_mma_UpdateStatus == MMA_IMSI_UNUSABLE;
  switch (v_mma_Nmo) {
    case NMO_I:
    case NMO_II:
      if (GmmActive()) {
        mma8_03CreateAndSendMmGmCellIndMsg();
      } else if (!vl_VlrNoImsi) {
        Recompute();
        mma_RefuseSaved(10);
        return mma_Reactivation();
      }
      *pp_Go = true;
      return nullptr;
    case NMO_III:
      // Service and mode are unchanged at this point, so mma_Class14 takes its own MMA_SRV_BOTH
      // branch of mode III and sets pp_Go to true.
      if (v_mma_CurrentService == MMA_SRV_BOTH) return mma_Class14(pp_Go);
      if (v_mma_CurrentService == MMA_SRV_GSM) {
        if (GmmActive()) mma8_03CreateAndSendMmGmCellIndMsg();
        *pp_Go = true;
        return nullptr;
      }
      v_mma_CurrentService = MMA_SRV_GPRS;
      v_mma_ChkSpecProc = 0;
      mma10_03SendNreg(254);
      mma_RefuseSaved(10);
      if (!GmmActive()) {
        if (!vl_VlrNoImsi) mma_SendActReq(6);
        return s_mm_WaitRrActiveReg;
      }
      // An IMSI detach over RR makes sense only for a mobile registered in this area, so all four
      // conditions have to hold. If the LAI is the same and the status is updated but v_mma_ChkAtt
      // is 0, GMM is resumed and sent a detach of type 6 instead.
      if (LaiChanged() || v_mma_ChkAtt == 0 || v_mma_UpdateStatus != MMA_UPDATED ||
          v_mma_ChkAttOrPeriodicLocUpdDone == 0) {
        mma8_03CreateAndSendMmGmCellIndMsg();
        mma8_02CreateAndSendMmGmResumeReqMsg();
        mma8_01CreateAndSendMmGmDetachReqMsg(6, 0, 0);
        return s_mm_IdleNoService;
      }
      mma8_05CreateAndSendMmGmSuspendReqMsg();
      mma8_03CreateAndSendMmGmCellIndMsg();
      return mma_ImsiDetachOverRr(false);
    case NMO_NONE:
      mma8_06CreateAndSendMmGmNoCellIndMsg();
      if (RrClassAsked() && Reselected()) {
        mma8_02CreateAndSendMmGmResumeReqMsg();
        Recompute();
        mma_RefuseSaved(10);
        return mma_Reactivation();
      }
      *pp_Go = true;
      return nullptr;
    default:
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x0D110308);
      *pp_Go = true;
      return nullptr;
  }
}

const t_OperationDescriptor* mma_Class27(bool* pp_Go) {
  *pp_Go = false;
  const bool vl_Dereg = v_mma_ChkImsidet != 0;
  switch (v_mma_Nmo) {
    case NMO_I:
      mma2_06StopTimer(T3212);
      if (vl_Dereg) {
        mma8_01CreateAndSendMmGmDetachReqMsg(4, 0, 0);
        return s_mm_ImsiDetachPending;
      }
      if (GmmActive()) {
        mma8_03CreateAndSendMmGmCellIndMsg();
        mma8_02CreateAndSendMmGmResumeReqMsg();
      } else {
        Recompute();
        // The attach request comes first because it marks GMM active, without which the cell
        // report would be dropped. It also needs the old done flag for its type, so that flag is
        // cleared last.
        mma8_04CreateAndSendMmGmAttachReqMsg();
        mma8_03CreateAndSendMmGmCellIndMsg();
        v_mma_ChkAttOrPeriodicLocUpdDone = 0;
        if (RrClassAsked()) {
          mma_SendActReq(6);
          return nullptr;
        }
      }
      if (Forbidden()) return LaNotAllowed12();
      *pp_Go = true;
      return nullptr;
    case NMO_II:
      if (vl_Dereg) return mma11_12Imsidetach();
      if (!GmmActive()) {
        Recompute();
        mma8_04CreateAndSendMmGmAttachReqMsg();
        if (RrClassAsked()) {
          mma_SendActReq(6);
          return nullptr;
        }
      }
      if (Forbidden()) {
        mma10_03SendNreg(12);
        if (GmmActive()) {
          mma8_02CreateAndSendMmGmResumeReqMsg();
          mma8_03CreateAndSendMmGmCellIndMsg();
        }
        return s_mm_IdleLaNotAllow;
      }
      *pp_Go = true;
      return nullptr;
    case NMO_III:
      if (vl_Dereg) return mma11_12Imsidetach();
      if (v_mma_CurrentService == MMA_SRV_BOTH) {
        if (Forbidden()) {
          if (GmmActive()) {
            mma8_02CreateAndSendMmGmResumeReqMsg();
            mma_GprsDetachPair();
          }
          // Set again outside the GMM check, so the service becomes MMA_SRV_GSM even if GMM was
          // inactive and mma_GprsDetachPair did not run.
          v_mma_CurrentService = MMA_SRV_GSM;
          return s_mm_IdleLaNotAllow;
        }
        if (LaiChanged() || PrevModeI()) return mma_LocationUpdate();
        v_mma_CurrentService = MMA_SRV_GSM;
        if (!GmmActive()) {
          mma_SendActReq(6);
          return nullptr;
        }
        mma8_02CreateAndSendMmGmResumeReqMsg();
        mma_GprsDetachPair();
        return s_mm_IdleNoService;
      }
      if (v_mma_CurrentService == MMA_SRV_GSM) {
        *pp_Go = true;
        return nullptr;
      }
      v_mma_CurrentService = MMA_SRV_GPRS;
      StopT3211And3212();
      // The same four conditions as in mma_Class17, written the other way round: only a mobile
      // fully registered in this area detaches its IMSI over RR. Otherwise GMM is attached if
      // needed and RR is asked to activate.
      if (!LaiChanged() && v_mma_ChkAtt != 0 && v_mma_UpdateStatus == MMA_UPDATED &&
          v_mma_ChkAttOrPeriodicLocUpdDone != 0) {
        if (GmmActive()) {
          mma8_05CreateAndSendMmGmSuspendReqMsg();
          mma8_03CreateAndSendMmGmCellIndMsg();
        }
        return mma_ImsiDetachOverRr(false);
      }
      if (!GmmActive()) mma8_04CreateAndSendMmGmAttachReqMsg();
      mma_SendActReq(6);
      return nullptr;
    case NMO_NONE:
      if (vl_Dereg) return mma11_12Imsidetach();
      if (GmmActive()) {
        mma8_02CreateAndSendMmGmResumeReqMsg();
      } else {
        // Either way GMM is active afterwards, so the no-cell indication that follows is held back
        // only by flag values 3 and 5.
        mma8_04CreateAndSendMmGmAttachReqMsg();
      }
      mma8_06CreateAndSendMmGmNoCellIndMsg();
      // The reselection check precedes the forbidden check here, so a class request from RR on a
      // reselected cell leads to activation even on a forbidden LAI. mma_Class30 tests the two in
      // the opposite order.
      if (RrClassAsked() && Reselected()) {
        Recompute();
        mma_SendActReq(6);
        return nullptr;
      }
      if (Forbidden()) return LaNotAllowed12();
      *pp_Go = true;
      return nullptr;
    default:
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x0D1B0108);
      *pp_Go = true;
      return nullptr;
  }
}
