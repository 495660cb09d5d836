// GMM's results in MM: combined success and failure, GMM's detaches and
// their confirmation in every state with a row for them, and the two
// states that wait for GMM (LocUpdPending, ImsiDetachPending).
#include <cstring>

#include "lint.h"
#include "mma12locupd.h"
#include "mma8gmm.h"

namespace {

enum : u8 { NMO_I = 0, NMO_II = 1, NMO_III = 2, NMO_NONE = 255 };
enum : u8 { LU_IMSI_ATTACH = 0, LU_PERIODIC = 3 };
// The selector is the first byte of a rejection and the second byte of a detach indication. The
// detach bodies treat whatever is not SEL_NETWORK as a local loss of the subscription, while the
// rejection bodies ignore unknown values.
enum : u8 { SEL_INTERNAL = 1, SEL_NETWORK = 2 };

// The states whose rows share one body, by handler number.
enum St : u8 { ST_RAF = 12, ST_LANA = 19, ST_PLMNNA = 20, ST_NOTUPD = 21, ST_REEST = 24, ST_UPD = 30,
               ST_NOSRV = 33, ST_DETPEN = 34, ST_LUPEN = 35 };

bool Both() { return mma_BothRequested(); }
// Both services were requested but GPRS alone is in use. The bodies for limited service use this
// to tell a GPRS loss after which GSM can still be tried from one that ends the registration.
bool BothGprsOnly() { return Both() && v_mma_CurrentService == MMA_SRV_GPRS; }
bool Services45() { return v_mma_CurrentService == MMA_SRV_BOTH || v_mma_CurrentService == MMA_SRV_BOTH_GPRS_PREF; }
void StopBoth() {
  mma2_06StopTimer(T3211);
  mma2_06StopTimer(T3212);
}
// The data is deleted first so that the SIM update which follows works on the deleted state.
void SimDeleted() {
  mma10_10DelSimData();
  mma10_05UpdSimIfPresent();
}
void ForbidPlmnUnlessHome() {
  // The home PLMN is kept out of this list update, yet the write request below depends on the SIM
  // being present and not on whether the list changed.
  if (!mma0_22HomePlmn()) mma0_24UpdateForbPlmn(0);
  if (v_mma_ChkSimPresent == 1) mma6_19SendBinaryUpdateReq(MMA_EF_FPLMN);
}
void ActReq1Type2() {
  mma_SendActReq(1);
  mma0_14SetRegType(2);
}
void NewLaParam(u8 vp_Kind) {
  mma4_07CreateRrParaMsg(vp_Kind);
  mma7_01PmbP0(PROCESS_RR, RR_NEW_LA_PARAM_REQ);
}
const t_OperationDescriptor* NoImsiDeactivated() {
  mma_SendActReq(0);
  return s_mm_IdleNoImsi;
}
// Return to the last PLMN, only in mode I unless vp_AnyMode.
const t_OperationDescriptor* ReturnLast(bool vp_AnyMode) {
  // Null tells the caller to fall back to its own idle state. The LocUpdPending rows of LauRej
  // pass true and so skip the mode test.
  if (!vp_AnyMode && v_mma_Nmo != NMO_I) return nullptr;
  return mma_ReturnToLastPlmn();
}
// Automatic mode off the home PLMN: the next PLMN while one is left, else
// the search with registration type 2.
const t_OperationDescriptor* NextPlmnOrSearch(u8 vp_Cause, bool vp_Report) {
  // While a PLMN is left this returns before the report, so vp_Report matters only once the list
  // is used up.
  if (!mma0_23Eol()) return mma11_04RrActiv(0);
  if (vp_Report) mma10_03SendNreg(vp_Cause);
  ActReq1Type2();
  return s_mm_WaitRrActiveReg;
}

// A byte beyond the end of the message reads as 0. A one-byte rejection therefore yields its
// selector and cause 0, and an empty one yields a selector that matches neither SEL_INTERNAL nor
// SEL_NETWORK.
u8 BodyU8(u16 vp_At) {
  return mma_BodyLength(p_mma_InFsmMsgPtr) > vp_At ? mma_Body(p_mma_InFsmMsgPtr)[vp_At] : u8{0};
}

// ---------------------------------------------------------------- combined success

const t_OperationDescriptor* LauAccepted(St vp_St) {
  // Takes over the result of a combined update: identity, location area, SIM copies and forbidden
  // lists first, then the report and a waiting call request. The order matters, because the PLMN,
  // the SIM copies and the list clean-up all work on a_mma_Lai after the new value has been
  // stored.
  v_mma_ChkAttOrPeriodicLocUpdDone = 1;
  v_mma_ChkNMO1LUfirst = 0;
  // ManualStepAfterFour reads this later to choose between the last accepted PLMN and a return to
  // automatic mode. It also needs v_mma_ManualRegistration to be 1, so both values set below keep
  // that step off.
  v_mma_LastRegMode = v_mma_RegMode;
  v_mma_ManualRegistration = vp_St == ST_PLMNNA ? 255 : 0;
  // The structure starts zeroed and the copy is cut to the shorter of message and structure. A
  // short message leaves zeros behind, and the length tests below decide which fields count as
  // received.
  t_mmgm_LauCnf vl_Body{};
  const u16 vl_Len = mma_BodyLength(p_mma_InFsmMsgPtr);
  std::memcpy(&vl_Body, mma_Body(p_mma_InFsmMsgPtr), vl_Len < sizeof vl_Body ? vl_Len : sizeof vl_Body);
  const bool vl_WithLai = vl_Len >= sizeof vl_Body.a_Lai;
  // The identity is looked at only if both its length byte and its type byte have arrived;
  // otherwise length and type are 0 and the stored TMSI stays as it is.
  const u8 vl_IdLen = vl_Len >= offsetof(t_mmgm_LauCnf, a_MobileIdentity) + 2 ? vl_Body.a_MobileIdentity[0] : u8{0};
  const u8 vl_Type = vl_IdLen == 0 ? u8{0} : static_cast<u8>(vl_Body.a_MobileIdentity[1] & 0x07);
  // Type 1 is an IMSI, which means that the network has assigned no TMSI, so the old one is
  // dropped.
  if (vl_Type == 1) {
    mma2_04DelInformation(1);
    v_mma_TmsiLen = 0;
  } else if (vl_Type == 4 && vl_IdLen == 5 && vl_Len >= sizeof vl_Body) {
    // Length 5 is the type byte plus four TMSI bytes, so the TMSI starts at offset 2, behind the
    // length and type bytes.
    std::memcpy(a_mma_Tmsi, vl_Body.a_MobileIdentity + 2, 4);
    v_mma_TmsiLen = 4;
  }
  NewLaParam(vl_Type == 1 ? 10 : 0);
  if (vl_WithLai) std::memcpy(a_mma_Lai, vl_Body.a_Lai, MMA_LAI);
  // Derived after the optional copy above: without a received area the one already in a_mma_Lai is
  // taken as accepted.
  s_mma_Plmn = mma_PlmnOf(a_mma_Lai);
  std::memcpy(a_mma_LaiForLu, a_mma_Lai, MMA_LAI);
  std::memcpy(a_mma_LaiForSim, a_mma_Lai, MMA_LAI);
  std::memcpy(a_mma_BaListForSim, a_mma_NeighbourCell, MMA_BA);
  mma0_13SetUpdStat(MMA_UPDATED);
  mma10_05UpdSimIfPresent();
  // The count before the update shows whether the accepted PLMN left the forbidden list. If it
  // goes from 3 to 2 the SIM file is written; if it is unchanged the write is spared.
  const u8 vl_Before = v_mma_ForbPlmnNb;
  mma0_24UpdateForbPlmn(1);
  mma3_45RemoveLaiFromForbLaiList(a_mma_Lai);
  if (vp_St == ST_LUPEN && v_mma_PlmnSelection_CauseTmpForbidden_OnGoing != 0) mma0_37SClearTemporaryForbiddenPLMN();
  if (v_mma_ForbPlmnNb != vl_Before && v_mma_ChkSimPresent == 1) mma6_19SendBinaryUpdateReq(MMA_EF_FPLMN);
  std::memcpy(a_mma_LaiLastLuAccepted, a_mma_Lai, MMA_LAI);
  mma_HplmnTimerRule();
  // With a detach pending the new area is stored, but no registration is reported and no saved
  // call request is served.
  if (vp_St == ST_DETPEN) return nullptr;
  mma10_07SendReg();
  // A call request kept by mma35_06MmCmEstReq while the update was running is served now and takes
  // precedence over the idle state.
  if (mma_SavedRequest()) {
    v_mma_ChkIncomingCall = 0;
    mma10_02MmCmEstReqWorking(v_mma_ServType);
    return s_mm_WaitRrConMmCon;
  }
  return s_mm_IdleUpdated;
}

// ---------------------------------------------------------------- combined failure

// The manual-selection step of LocUpdPending after four GPRS attempts;
// null when not taken.
const t_OperationDescriptor* ManualStepAfterFour(bool* pp_Taken) {
  *pp_Taken = false;
  // A one-shot step: the flag must be 1 and is set to 255 at once, so a second failure does not
  // come back here until something sets it to 1 again.
  if (v_mma_RegMode != 1 || v_mma_ManualRegistration != 1) return nullptr;
  v_mma_ManualRegistration = 255;
  // The last success was in manual mode on another PLMN, so that PLMN is selected again. If it is
  // the same PLMN, the step is not taken and the caller goes on with its own fallback.
  if (v_mma_LastRegMode != 0 && !mma_SamePlmn(s_mma_Plmn, mma_PlmnOf(a_mma_LaiLastLuAccepted))) {
    *pp_Taken = true;
    s_mma_ManualPlmn = mma_PlmnOf(a_mma_LaiLastLuAccepted);
    return mma11_04RrActiv(1);
  }
  // The last success was in automatic mode, so the mode goes back to automatic with a fresh
  // attempt counter and a new activation request.
  if (v_mma_LastRegMode == 0) {
    *pp_Taken = true;
    v_mma_AttemptCounter = 0;
    mma0_25SetMode(0);
    mma0_14SetRegType(0);
    mma_SendActReq(4);
    return s_mm_WaitRrActiveReg;
  }
  return nullptr;
}

// MM registers by itself, without GMM. The flag is set before the update starts and is cleared by
// LauAccepted; T3212 is started afterwards and stays off if the network's value is 0.
const t_OperationDescriptor* OwnNormalUpdate() {
  v_mma_ChkNMO1LUfirst = 1;
  const t_OperationDescriptor* pl_Next = mma_LocationUpdate();
  mma2_05StartTimer(T3212);
  return pl_Next;
}

// s = 1 with a cause other than 1 (and, in LocUpdPending, the causes
// without a row): MM's own fallback after four GPRS attempts.
const t_OperationDescriptor* GprsAttemptsExhausted(St vp_St, bool vp_Internal) {
  // v_mma_GprsAttCounter comes from the combined procedure indications. At 1 to 3 attempts GMM is
  // still retrying, so MM does nothing; from 4 on MM acts.
  if (v_mma_GprsAttCounter < 4) return nullptr;
  // Outside LocUpdPending the loss is recorded and reported, but the state is not changed and no
  // update of MM's own is started.
  if (vp_St != ST_LUPEN) {
    mma0_13SetUpdStat(MMA_NOT_UPDATED);
    SimDeleted();
    mma10_07SendReg();
    return nullptr;
  }
  bool vl_Taken = false;
  const t_OperationDescriptor* pl_Next = nullptr;
  // For an internal failure the manual step comes before the status change, so if it is taken
  // neither the SIM data nor the reported registration is touched. For a network cause the same
  // step runs after them.
  if (vp_Internal) {
    pl_Next = ManualStepAfterFour(&vl_Taken);
    if (vl_Taken) return pl_Next;
  }
  mma0_13SetUpdStat(MMA_NOT_UPDATED);
  SimDeleted();
  mma10_07SendReg();
  if (!vp_Internal) {
    pl_Next = ManualStepAfterFour(&vl_Taken);
    if (vl_Taken) return pl_Next;
  }
  // In this SIM mode MM does not start an update of its own; the status set above stands.
  if (lint04_02IsSimMode(2)) return nullptr;
  return OwnNormalUpdate();
}

// Shared body for a failed combined update. It stores the cause, deals with internal failures,
// then filters network causes by state and runs the row for the cause. Inside the rows, vp_St
// selects the timers to stop and the steps that differ between states. Null means that no new
// state is named.
const t_OperationDescriptor* LauRej(St vp_St) {
  const u8 s = BodyU8(0);
  const u8 c = BodyU8(1);
  v_mma_GprsRejCause = c;
  const bool vl_Timers = vp_St == ST_UPD || vp_St == ST_NOTUPD || vp_St == ST_RAF;
  const bool vl_Limited = vp_St == ST_LANA || vp_St == ST_PLMNNA;
  // Which timers stop depends on the state. ST_RAF stops T3213, plus T3211 and T3212 if vp_Both is
  // set; ST_UPD stops T3211, plus T3212 if vp_Both is set; ST_NOTUPD stops T3211 alone; the other
  // states stop nothing.
  auto Stop = [vp_St, vl_Timers](bool vp_Both) {
    if (!vl_Timers) return;
    if (vp_St == ST_RAF) {
      mma2_06StopTimer(T3213);
      if (vp_Both) StopBoth();
      return;
    }
    mma2_06StopTimer(T3211);
    if (vp_Both && vp_St == ST_UPD) mma2_06StopTimer(T3212);
  };
  if (s == SEL_INTERNAL) {
    // Internal cause 1 makes the SIM unusable for both services, so this comes before the state
    // tests. LauRejDetachPending relies on the state returned here to recognise the case.
    if (c == 1) {
      v_mma_CurrentService = MMA_SRV_NONE;
      mma0_13SetUpdStat(MMA_IMSI_UNUSABLE);
      SimDeleted();
      mma10_03SendNreg(1);
      return s_mm_IdleNoImsi;
    }
    if (vl_Limited) return nullptr;
    return GprsAttemptsExhausted(vp_St, true);
  }
  if (s != SEL_NETWORK) return nullptr;
  // In the two limited states only network causes 2 to 22 are looked at, so GMM_CAUSE_NONE and
  // larger values do not reach their rows unless they lie in that range.
  if (vl_Limited && (c < 2 || c > 22)) return nullptr;
  if (vp_St == ST_RAF) v_mma_ChkSpecProc = 0;
  if (vp_St == ST_REEST) {
    u8 vl_Cause = 0;
    // Connections waiting for re-establishment are released before the state changes, with the GMM
    // cause mapped to a release cause: 7 gives 15 and 12 gives 13. A cause without a mapping, such
    // as 9, releases nothing here.
    if (c == 2 || c == 3 || c == 6 || c == 8) vl_Cause = 5;
    else if (c == 7) vl_Cause = 15;
    else if (c == 11) vl_Cause = 1;
    else if (c == 12 || c == 13) vl_Cause = 13;
    if (vl_Cause != 0) mma5_05MmCmRelIndToAll(vl_Cause, 0);
  }
  switch (c) {
    case GMM_CAUSE_NONE:
      // GPRS attached only: MM registers by its own location updating.
      return vp_St == ST_LUPEN ? OwnNormalUpdate() : nullptr;
    case 2:
      // ST_RAF stops just T3213 here, while ST_UPD stops both T3211 and T3212.
      Stop(vp_St != ST_RAF);
      // Cause 2 bars the GSM side alone, so GPRS stays as the current service and the registration
      // is reactivated with it.
      v_mma_CurrentService = MMA_SRV_GPRS;
      mma0_13SetUpdStat(MMA_IMSI_UNUSABLE);
      SimDeleted();
      mma10_03SendNreg(c);
      return mma_Reactivation();
    case 3: case 6: case 8:
      Stop(true);
      v_mma_CurrentService = MMA_SRV_NONE;
      mma0_13SetUpdStat(MMA_IMSI_UNUSABLE);
      SimDeleted();
      if (vp_St == ST_RAF) {
        mma_SendActReq(0);
        mma10_03SendNreg(c);
        return s_mm_IdleNoImsi;
      }
      mma10_03SendNreg(c);
      return NoImsiDeactivated();
    case 7: case 14:
      // Re-establishment has no row for cause 14, so it leaves the switch and ends in the general
      // defense report below.
      if (c == 14 && vp_St == ST_REEST) break;
      Stop(vp_St == ST_RAF);
      v_mma_CurrentService = MMA_SRV_GSM_GPRS_REFUSED;
      if (vp_St == ST_UPD || vp_St == ST_NOTUPD || vp_St == ST_RAF || vp_St == ST_REEST) v_mma_AttemptCounter = 0;
      if (vp_St == ST_RAF) mma0_15ResetT3213Counter();
      // These two states keep their update status and need the periodic timer for GSM alone. The
      // others are marked not updated, so that reactivation leads to a new registration.
      if (vp_St == ST_UPD || vp_St == ST_LUPEN) {
        mma2_05StartTimer(T3212);
      } else {
        mma0_13SetUpdStat(MMA_NOT_UPDATED);
      }
      return mma_Reactivation();
    case 9:
      // The network has lost the identity, so GMM is asked to repeat the combined update while MM
      // stays in LocUpdPending; other states take no step.
      if (vp_St == ST_LUPEN) mma8_07CreateAndSendMmGmLauReqMsg();
      return nullptr;
    case 10:
      if (vl_Limited) return nullptr;
      if (vp_St == ST_LUPEN) {
        mma10_03SendNreg(10);
        mma8_07CreateAndSendMmGmLauReqMsg();
        return nullptr;
      }
      if (vp_St == ST_RAF) {
        // From ST_RAF the combined update is repeated only if both services are in use and the
        // network is in mode I; otherwise the cause is ignored.
        if (!(Services45() && v_mma_Nmo == NMO_I)) return nullptr;
        mma0_13SetUpdStat(MMA_NOT_UPDATED);
        mma2_06StopTimer(T3213);
        mma0_15ResetT3213Counter();
        v_mma_AttemptCounter = 0;
        mma8_07CreateAndSendMmGmLauReqMsg();
        return s_mm_LocUpdPending;
      }
      if (v_mma_Nmo != NMO_I || (vp_St == ST_UPD && v_mma_RegAllowedState == 1)) return nullptr;
      if (vp_St == ST_UPD) StopBoth();
      if (vp_St == ST_NOTUPD) {
        mma2_06StopTimer(T3211);
        v_mma_AttemptCounter = 0;
      }
      mma8_07CreateAndSendMmGmLauReqMsg();
      return s_mm_LocUpdPending;
    case 11: {
      Stop(vp_St != ST_RAF);
      if (vp_St == ST_RAF) {
        mma0_15ResetT3213Counter();
        // The request that waited for this access cannot be served on a forbidden PLMN, so it is
        // refused before the status changes.
        mma_RefuseSaved(10);
      }
      mma0_13SetUpdStat(MMA_PLMN_NOT_ALLOWED);
      SimDeleted();
      ForbidPlmnUnlessHome();
      v_mma_AttemptCounter = 0;
      // Automatic mode looks for another PLMN unless this is the home PLMN, where it reports the
      // cause and stays. Manual mode reports first and then tries to return to the last PLMN.
      if (v_mma_RegMode == 0) {
        if (!mma0_22HomePlmn()) return NextPlmnOrSearch(c, true);
        mma10_03SendNreg(c);
        return s_mm_IdlePlmnNotAllow;
      }
      mma10_03SendNreg(c);
      if (const t_OperationDescriptor* pl_Back = ReturnLast(vp_St == ST_LUPEN)) return pl_Back;
      return s_mm_IdlePlmnNotAllow;
    }
    case 12:
      Stop(vp_St != ST_RAF);
      if (vp_St == ST_RAF) mma0_15ResetT3213Counter();
      if (vp_St == ST_LUPEN) v_mma_ManualRegistration = 255;
      mma0_13SetUpdStat(MMA_LA_NOT_ALLOWED);
      SimDeleted();
      // Cause 12 puts the area on the forbidden list and stays in the restricted idle state. Cause
      // 13 below sets the same status without the list entry and, in automatic mode, starts a
      // search.
      mma3_23AddForbLaiList();
      mma10_03SendNreg(c);
      return s_mm_IdleLaNotAllow;
    case 13:
      Stop(vp_St != ST_RAF);
      if (vp_St == ST_RAF) mma0_15ResetT3213Counter();
      mma0_13SetUpdStat(MMA_LA_NOT_ALLOWED);
      SimDeleted();
      mma10_03SendNreg(c);
      if (v_mma_RegMode == 0) {
        ActReq1Type2();
        return s_mm_WaitRrActiveReg;
      }
      if (const t_OperationDescriptor* pl_Back = ReturnLast(vp_St == ST_LUPEN)) return pl_Back;
      return s_mm_IdleLaNotAllow;
    case 16: case 17: case 22:
      if (vp_St == ST_LUPEN) {
        // With 3 attempts GMM is still trying and nothing happens. With 4 the manual step is tried
        // first, then MM's own update. Unlike GprsAttemptsExhausted, this path leaves the update
        // status and the SIM data alone.
        if (v_mma_GprsAttCounter < 4) return nullptr;
        bool vl_Taken = false;
        const t_OperationDescriptor* pl_Next = ManualStepAfterFour(&vl_Taken);
        return vl_Taken ? pl_Next : OwnNormalUpdate();
      }
      if (vl_Limited) {
        mma10_03SendNreg(c);
        return nullptr;
      }
      break;
    default:
      break;
  }
  // Causes without a row end here for the two limited states. LocUpdPending takes the attempt
  // fallback instead, and the states in the table below just report a general defense code.
  if (vl_Limited) return nullptr;
  if (vp_St == ST_LUPEN) return GprsAttemptsExhausted(vp_St, false);
  static const struct {
    St st;
    u32 gd;
  } kOther[] = {{ST_UPD, 0x0D1E1108}, {ST_RAF, 0x0D0C0E08}, {ST_NOTUPD, 0x0D151108}, {ST_REEST, 0x0D180A08}};
  for (const auto& o : kOther) {
    if (o.st == vp_St) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, o.gd);
  }
  return nullptr;
}

const t_OperationDescriptor* LauRejNoService() {
  const u8 s = BodyU8(0);
  const u8 c = BodyU8(1);
  v_mma_GprsRejCause = c;
  // ST_NOSRV selects no timers and no releases, so internal failures get the common treatment:
  // cause 1 ends the registration, other causes wait for four attempts.
  if (s == SEL_INTERNAL) return LauRej(ST_NOSRV);
  if (s != SEL_NETWORK || c < 2 || c > 14) return nullptr;
  const bool vl_BothGprs = BothGprsOnly();
  // GSM takes over from GPRS. Clearing the done flag and setting the type to IMSI attach makes the
  // reactivation register anew and not as a periodic update.
  auto Reattach = [] {
    v_mma_CurrentService = MMA_SRV_GSM_GPRS_REFUSED;
    v_mma_ChkAttOrPeriodicLocUpdDone = 0;
    v_mma_LocUpdType = LU_IMSI_ATTACH;
    return mma_Reactivation();
  };
  switch (c) {
    case 2:
      if (vl_BothGprs) {
        mma0_13SetUpdStat(MMA_IMSI_UNUSABLE);
        SimDeleted();
        mma10_03SendNreg(c);
      }
      return nullptr;
    case 3: case 6:
      mma0_13SetUpdStat(MMA_IMSI_UNUSABLE);
      v_mma_CurrentService = MMA_SRV_NONE;
      SimDeleted();
      mma10_03SendNreg(c);
      return NoImsiDeactivated();
    case 7:
      if (vl_BothGprs) return Reattach();
      // GSM was not requested as well, so nothing is left to fall back on. GMM is asked to detach,
      // and mma34_08MmGmDetachCnf completes the detach when the confirmation arrives.
      mma8_01CreateAndSendMmGmDetachReqMsg(4, 0, 0);
      v_mma_CurrentService = MMA_SRV_NONE;
      return s_mm_ImsiDetachPending;
    case 11:
      mma0_13SetUpdStat(MMA_PLMN_NOT_ALLOWED);
      if (vl_BothGprs) SimDeleted();
      ForbidPlmnUnlessHome();
      v_mma_AttemptCounter = 0;
      // Called with vp_Report false, so the search starts without a report even when the PLMN list
      // is used up.
      if (v_mma_RegMode == 0 && !mma0_22HomePlmn()) return NextPlmnOrSearch(c, false);
      if (v_mma_RegMode == 1) {
        if (const t_OperationDescriptor* pl_Back = ReturnLast(false)) return pl_Back;
      }
      return s_mm_IdlePlmnNotAllow;
    case 12:
      mma0_13SetUpdStat(MMA_LA_NOT_ALLOWED);
      mma3_23AddForbLaiList();
      if (vl_BothGprs) SimDeleted();
      return s_mm_IdleLaNotAllow;
    case 13:
      mma0_13SetUpdStat(MMA_LA_NOT_ALLOWED);
      if (vl_BothGprs) SimDeleted();
      if (v_mma_RegAllowedState == 3 && v_mma_CurrentService == MMA_SRV_GPRS) NewLaParam(10);
      if (v_mma_RegMode == 0) {
        ActReq1Type2();
        return s_mm_WaitRrActiveReg;
      }
      if (const t_OperationDescriptor* pl_Back = ReturnLast(false)) return pl_Back;
      return mma_Reactivation();
    case 14:
      if (vl_BothGprs) return Reattach();
      if (v_mma_RegMode == 0 && !mma0_22HomePlmn()) return NextPlmnOrSearch(c, false);
      return s_mm_IdlePlmnNotAllow;
    default:
      return nullptr;
  }
}

const t_OperationDescriptor* LauRejDetachPending() {
  const u8 s = BodyU8(0);
  const u8 c = BodyU8(1);
  v_mma_GprsRejCause = c;
  if (s == SEL_INTERNAL) {
    const t_OperationDescriptor* pl_Next = LauRej(ST_DETPEN);
    // The status, SIM data and report for cause 1 are already done by LauRej. Only its new state
    // is dropped, because the detach is still waiting for its confirmation.
    return pl_Next == s_mm_IdleNoImsi ? nullptr : pl_Next;
  }
  if (s != SEL_NETWORK || c < 2 || c > 14) return nullptr;
  const bool vl_SimRule = BothGprsOnly();
  switch (c) {
    case 2: case 3: case 6: case 8:
      v_mma_CurrentService = c == 2 ? u8{MMA_SRV_GPRS} : u8{MMA_SRV_NONE};
      mma0_13SetUpdStat(MMA_IMSI_UNUSABLE);
      SimDeleted();
      mma10_03SendNreg(c);
      return s_mm_IdleNoImsi;
    case 7: case 9: case 14:
      // The combined detach can no longer go through GMM. If MM is still attached and updated, it
      // sends its own IMSI detach over RR; otherwise the wait goes on.
      if (v_mma_UpdateStatus == MMA_UPDATED && v_mma_ChkAtt != 0) return mma_ImsiDetachOverRr(true);
      return nullptr;
    case 11:
      mma0_13SetUpdStat(MMA_PLMN_NOT_ALLOWED);
      if (vl_SimRule) SimDeleted();
      ForbidPlmnUnlessHome();
      v_mma_AttemptCounter = 0;
      mma10_03SendNreg(c);
      return s_mm_IdlePlmnNotAllow;
    case 12: case 13:
      mma0_13SetUpdStat(MMA_LA_NOT_ALLOWED);
      if (vl_SimRule) SimDeleted();
      // Both causes set the same status, but only cause 12 puts the area on the forbidden list.
      if (c == 12) mma3_23AddForbLaiList();
      mma10_03SendNreg(c);
      return s_mm_IdleLaNotAllow;
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------- GMM's detach

const t_OperationDescriptor* DetachInd(St vp_St) {
  // The message carries the detach type, the selector and the cause in that order. Types 2 and 3
  // are handled first and do not store a cause; for the other types the selector and cause decide
  // how much service is left.
  const u8 t = BodyU8(0);
  const u8 s = BodyU8(1);
  const u8 c = BodyU8(2);
  if (vp_St == ST_LUPEN) mma_RefuseSaved(10);
  if (vp_St == ST_RAF) v_mma_ChkSpecProc = 0;
  if (t == 2 || t == 3) {
    const bool vl_Combined = Services45() && v_mma_Nmo == NMO_I;
    if (vp_St == ST_RAF) mma_RefuseSaved(10);
    if (vp_St == ST_NOTUPD && vl_Combined) mma2_06StopTimer(T3211);
    if (vp_St == ST_REEST && vl_Combined) mma5_05MmCmRelIndToAll(5, 0);
    if (vl_Combined) {
      NewLaParam(10);
      mma10_03SendNreg(254);
      return s_mm_LocUpdPending;
    }
    static const struct {
      St st;
      u32 gd;
    } kGd[] = {{ST_UPD, 0x0D1E1008}, {ST_LUPEN, 0x0D230A08}, {ST_RAF, 0x0D0C0D08}, {ST_LANA, 0x0D130E08},
               {ST_PLMNNA, 0x0D140C08}, {ST_NOTUPD, 0x0D151008}, {ST_REEST, 0x0D180908}};
    for (const auto& g : kGd) {
      if (g.st == vp_St) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, g.gd);
    }
    return nullptr;
  }
  v_mma_GprsRejCause = c;
  const bool vl_NoTimers = vp_St == ST_LUPEN || vp_St == ST_REEST;
  // T3213 is the only timer stopped for ST_RAF, whatever vp_Both says. ST_NOTUPD stops T3211
  // alone; ST_UPD and the two limited states also stop T3212 if vp_Both is set.
  auto Stop = [vp_St, vl_NoTimers](bool vp_Both) {
    if (vl_NoTimers) return;
    if (vp_St == ST_RAF) {
      mma2_06StopTimer(T3213);
      return;
    }
    mma2_06StopTimer(T3211);
    if (vp_Both && vp_St != ST_NOTUPD) mma2_06StopTimer(T3212);
  };
  // Does nothing outside ST_REEST, so the rows below can call it without a test. It runs before
  // the state changes, while the connections still wait for re-establishment.
  auto Released = [vp_St](u8 vp_Cause) {
    if (vp_St == ST_REEST) mma5_05MmCmRelIndToAll(vp_Cause, 0);
  };
  const bool vl_Service3 = vp_St == ST_LUPEN;
  // A detach that did not come from the network ends both services and is reported as cause 1,
  // whatever cause the message holds.
  if (s != SEL_NETWORK) {
    Released(5);
    v_mma_GmmActivated = 0;
    Stop(true);
    v_mma_CurrentService = MMA_SRV_NONE;
    mma0_13SetUpdStat(MMA_IMSI_UNUSABLE);
    SimDeleted();
    mma10_03SendNreg(1);
    return NoImsiDeactivated();
  }
  // Causes outside 2, 3, 6, 7, 8, 11, 12 and 13 end GPRS but leave GSM usable. Because they return
  // below, the default row of the switch is reached by cause 13 alone.
  const bool vl_OtherC = (c >= 14 && (vp_St == ST_RAF || vp_St == ST_NOTUPD)) ||
                         !(c == 2 || c == 3 || c == 6 || c == 8 || c == 7 || c == 11 || c == 12 || c == 13);
  if (vl_OtherC) {
    Released(15);
    v_mma_GmmActivated = 0;
    v_mma_RegAllowedState = 1;
    v_mma_CurrentService = MMA_SRV_GSM;
    return mma_Reactivation();
  }
  switch (c) {
    case 2:
      Released(13);
      if (vp_St == ST_RAF) v_mma_GmmActivated = 0;
      v_mma_CurrentService = MMA_SRV_GPRS;
      mma0_13SetUpdStat(MMA_IMSI_UNUSABLE);
      SimDeleted();
      mma10_03SendNreg(2);
      return mma_Reactivation();
    case 3: case 6: case 8:
      Released(5);
      v_mma_GmmActivated = 0;
      Stop(true);
      v_mma_CurrentService = MMA_SRV_NONE;
      mma0_13SetUpdStat(MMA_IMSI_UNUSABLE);
      SimDeleted();
      if (vp_St == ST_RAF) mma_RefuseSaved(10);
      mma10_03SendNreg(c);
      return NoImsiDeactivated();
    case 7:
      Released(15);
      v_mma_GmmActivated = 0;
      // Passing false leaves T3212 running in the states that have it; the lines below then
      // restart or stop it according to the state.
      Stop(false);
      v_mma_CurrentService = MMA_SRV_GSM_GPRS_REFUSED;
      v_mma_AttemptCounter = 0;
      if (vp_St == ST_UPD || vp_St == ST_LUPEN) {
        mma2_05StartTimer(T3212);
      } else if (vp_St == ST_RAF || vp_St == ST_LANA || vp_St == ST_PLMNNA) {
        // The earlier Stop(false) stopped just T3211 for the two limited states, so T3212 is
        // stopped here before they are marked not updated.
        if (vp_St != ST_RAF) mma2_06StopTimer(T3212);
        mma0_13SetUpdStat(MMA_NOT_UPDATED);
      }
      return mma_Reactivation();
    case 11:
      Released(1);
      if (vp_St != ST_NOTUPD) v_mma_GmmActivated = 0;
      Stop(true);
      // LocUpdPending keeps GPRS marked as refused and later reactivates, since its own GSM
      // registration is still open. The other states drop to GSM and go to the restricted idle
      // state or a search.
      v_mma_CurrentService = vl_Service3 ? u8{MMA_SRV_GSM_GPRS_REFUSED} : u8{MMA_SRV_GSM};
      mma0_13SetUpdStat(MMA_PLMN_NOT_ALLOWED);
      SimDeleted();
      if (!vl_Service3) mma0_31SetLastPlmnNotAll();
      ForbidPlmnUnlessHome();
      if (!vl_Service3) v_mma_AttemptCounter = 0;
      if (vp_St != ST_NOTUPD && vp_St != ST_REEST) mma_RefuseSaved(10);
      mma10_03SendNreg(c);
      if (v_mma_RegMode != 0 || mma0_22HomePlmn()) return vl_Service3 ? mma_Reactivation() : s_mm_IdlePlmnNotAllow;
      return NextPlmnOrSearch(c, false);
    case 12:
      Released(13);
      v_mma_GmmActivated = 0;
      Stop(true);
      v_mma_CurrentService = vl_Service3 ? u8{MMA_SRV_GSM_GPRS_REFUSED} : u8{MMA_SRV_GSM};
      mma0_13SetUpdStat(MMA_LA_NOT_ALLOWED);
      SimDeleted();
      mma3_23AddForbLaiList();
      if (vp_St == ST_RAF) mma0_15ResetT3213Counter();
      mma10_03SendNreg(c);
      return vl_Service3 ? mma_Reactivation() : s_mm_IdleLaNotAllow;
    default:  // 13
      Released(13);
      v_mma_GmmActivated = 0;
      Stop(true);
      v_mma_CurrentService = vp_St == ST_UPD ? u8{MMA_SRV_GSM} : u8{MMA_SRV_GSM_GPRS_REFUSED};
      mma0_13SetUpdStat(MMA_LA_NOT_ALLOWED);
      SimDeleted();
      if (vp_St == ST_RAF) mma0_15ResetT3213Counter();
      mma10_03SendNreg(c);
      // Manual mode keeps the user's PLMN and reactivates there; automatic mode starts a search
      // for another one.
      if (v_mma_RegMode != 0) return mma_Reactivation();
      ActReq1Type2();
      return s_mm_WaitRrActiveReg;
  }
}

const t_OperationDescriptor* DetachIndNoService() {
  const u8 t = BodyU8(0);
  const u8 s = BodyU8(1);
  const u8 c = BodyU8(2);
  // With no service on the GSM side there is nothing to update, so a request to attach again is
  // only reported and the stored reject cause stays as it was.
  if (t == 2 || t == 3) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x0D210908);
    return nullptr;
  }
  v_mma_GprsRejCause = c;
  const bool vl_BothGprs = BothGprsOnly();
  // The caller names the service that is left; the rest makes the reactivation start with an IMSI
  // attach.
  auto Reattach = [](u8 vp_Service) {
    v_mma_CurrentService = vp_Service;
    v_mma_ChkAttOrPeriodicLocUpdDone = 0;
    v_mma_LocUpdType = LU_IMSI_ATTACH;
    return mma_Reactivation();
  };
  if (s != SEL_NETWORK) {
    v_mma_GmmActivated = 0;
    v_mma_CurrentService = MMA_SRV_NONE;
    return mma11_12Imsidetach();
  }
  switch (c) {
    case 2:
      v_mma_CurrentService = MMA_SRV_GPRS;
      mma0_13SetUpdStat(MMA_IMSI_UNUSABLE);
      SimDeleted();
      return mma_Reactivation();
    case 3: case 6: case 8:
      v_mma_GmmActivated = 0;
      mma0_13SetUpdStat(MMA_IMSI_UNUSABLE);
      if (vl_BothGprs) SimDeleted();
      v_mma_CurrentService = MMA_SRV_NONE;
      return mma11_12Imsidetach();
    case 7:
      v_mma_GmmActivated = 0;
      if (vl_BothGprs) {
        v_mma_AttemptCounter = 0;
        return Reattach(MMA_SRV_GSM_GPRS_REFUSED);
      }
      v_mma_CurrentService = MMA_SRV_NONE;
      return mma11_12Imsidetach();
    case 11:
      v_mma_GmmActivated = 0;
      mma0_13SetUpdStat(MMA_PLMN_NOT_ALLOWED);
      mma0_31SetLastPlmnNotAll();
      ForbidPlmnUnlessHome();
      // Without GSM requested as well, losing GPRS leaves no service, so the registration ends
      // with a detach. The rows for causes 7 and 12 and the default row make the same choice.
      if (!vl_BothGprs) {
        v_mma_CurrentService = MMA_SRV_NONE;
        return mma11_12Imsidetach();
      }
      SimDeleted();
      v_mma_CurrentService = MMA_SRV_GSM_GPRS_REFUSED;
      v_mma_ChkAttOrPeriodicLocUpdDone = 0;
      v_mma_LocUpdType = LU_IMSI_ATTACH;
      // In manual mode or on the home PLMN the registration is tried again in place. Only
      // automatic mode away from home moves on to the next PLMN or a search.
      if (v_mma_RegMode != 0 || mma0_22HomePlmn()) return mma_Reactivation();
      return NextPlmnOrSearch(c, false);
    case 12:
      v_mma_GmmActivated = 0;
      mma0_13SetUpdStat(MMA_LA_NOT_ALLOWED);
      mma3_23AddForbLaiList();
      if (!vl_BothGprs) {
        v_mma_CurrentService = MMA_SRV_NONE;
        return mma11_12Imsidetach();
      }
      SimDeleted();
      return Reattach(MMA_SRV_GSM_GPRS_REFUSED);
    case 13:
      v_mma_GmmActivated = 0;
      mma0_13SetUpdStat(MMA_LA_NOT_ALLOWED);
      if (vl_BothGprs) return Reattach(MMA_SRV_GSM_GPRS_REFUSED);
      return mma11_12Imsidetach();
    default:
      v_mma_GmmActivated = 0;
      if (vl_BothGprs) {
        // GSM remains allowed when both were requested; in the other branch the allowed state
        // falls to 0 together with the service.
        v_mma_RegAllowedState = 1;
        return Reattach(MMA_SRV_GSM);
      }
      v_mma_CurrentService = MMA_SRV_NONE;
      v_mma_RegAllowedState = 0;
      return mma11_12Imsidetach();
  }
}

const t_OperationDescriptor* DetachIndDetachPending() {
  const u8 t = BodyU8(0);
  const u8 s = BodyU8(1);
  const u8 c = BodyU8(2);
  if (t == 2 || t == 3) {
    if (Services45() && v_mma_Nmo == NMO_I) {
      NewLaParam(10);
      mma10_03SendNreg(254);
      return s_mm_LocUpdPending;
    }
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x0D220908);
    return s_mm_IdleUpdated;
  }
  v_mma_GprsRejCause = c;
  if (s != SEL_NETWORK) {
    v_mma_GmmActivated = 0;
    mma0_13SetUpdStat(MMA_IMSI_UNUSABLE);
    SimDeleted();
    mma10_03SendNreg(1);
    return mma11_12Imsidetach();
  }
  switch (c) {
    case 2:
      v_mma_CurrentService = MMA_SRV_GPRS;
      mma0_13SetUpdStat(MMA_IMSI_UNUSABLE);
      SimDeleted();
      mma10_03SendNreg(2);
      // The loss of GSM is recorded and reported, but no new state is chosen, as the detach
      // confirmation is still to come.
      return nullptr;
    case 3: case 6: case 8: case 11: case 12: case 13:
      v_mma_GmmActivated = 0;
      // Cause 11 bars the PLMN, 12 and 13 bar the area, and 3, 6 and 8 make the IMSI unusable. The
      // test for 12 and above is enough because the case labels admit nothing larger than 13.
      mma0_13SetUpdStat(c == 11   ? MMA_PLMN_NOT_ALLOWED
                        : c >= 12 ? MMA_LA_NOT_ALLOWED
                                  : MMA_IMSI_UNUSABLE);
      SimDeleted();
      if (c == 11) ForbidPlmnUnlessHome();
      if (c == 12) mma3_23AddForbLaiList();
      mma10_03SendNreg(c);
      return mma11_12Imsidetach();
    default:
      v_mma_GmmActivated = 0;
      // GMM is gone and cannot carry the detach for MM, so an attached and updated MM sends it
      // over RR; otherwise the local detach is finished at once.
      if (v_mma_UpdateStatus == MMA_UPDATED && v_mma_ChkAtt != 0) return mma_ImsiDetachOverRr(true);
      return mma11_12Imsidetach();
  }
}

// ---------------------------------------------------------------- GMM's detach confirmation

// A refresh waited for the confirmation: flags cleared and the
// registration restarts with the SIM read.
const t_OperationDescriptor* Refresh(bool vp_OnlyFlag) {
  if (!vp_OnlyFlag) {
    // The callers for ST_UPD and ST_NOSRV pass true and leave these four flags as they are.
    v_mma_ChkGmmSuspended = v_mma_ChkGprsDedicatedMode = v_mma_EnterInNmo3Cell = v_mma_ClassBReqDuringCall = 0;
  }
  v_mma_ChkRefreshPending = 0;
  return mma11_13RefreshRegistration();
}

}  // namespace

// ---------------------------------------------------------------- combined procedure indication

namespace {
// This count feeds the four-attempt tests in GprsAttemptsExhausted and in the rows for causes 16,
// 17 and 22. An empty message sets it to 0, so the fallback does not start.
void TakeAttemptCounter() { v_mma_GprsAttCounter = BodyU8(0); }
}  // namespace

// GMM now runs the combined procedure, so MM's own retry timer must not start a second update
// alongside it, and the specific procedure flag is cleared.
MMA_HANDLER(mma12_11MmGmCombinedProcInd) {
  mma_Take(pp_Object);
  TakeAttemptCounter();
  mma2_06StopTimer(T3213);
  v_mma_ChkSpecProc = 0;
  return nullptr;
}
MMA_HANDLER(mma21_14MmGmCombinedProcInd) {
  mma_Take(pp_Object);
  TakeAttemptCounter();
  mma2_06StopTimer(T3211);
  return nullptr;
}
MMA_HANDLER(mma30_14MmGmCombinedProcInd) {
  mma_Take(pp_Object);
  TakeAttemptCounter();
  // T3211 would retry and T3212 would repeat an update that GMM is already carrying out, so both
  // are stopped.
  StopBoth();
  return nullptr;
}
MMA_HANDLER(mma34_11MmGmCombinedProcInd) {
  mma_Take(pp_Object);
  TakeAttemptCounter();
  return nullptr;
}
MMA_HANDLER(mma35_13MmGmCombinedProcInd) { return mma34_11MmGmCombinedProcInd(pp_Object); }

// ---------------------------------------------------------------- combined success

MMA_HANDLER(mma35_12MmGmLauInd) {
  mma_Take(pp_Object);
  return LauAccepted(ST_LUPEN);
}
MMA_HANDLER(mma20_13MmGmLauInd) {
  mma_Take(pp_Object);
  return LauAccepted(ST_PLMNNA);
}
MMA_HANDLER(mma34_12MmGmLauInd) {
  mma_Take(pp_Object);
  return LauAccepted(ST_DETPEN);
}

// ---------------------------------------------------------------- combined failure

#define MMA_LAU_REJ(name, st) \
  MMA_HANDLER(name) {         \
    mma_Take(pp_Object);      \
    return LauRej(st);        \
  }
MMA_LAU_REJ(mma30_17MmGmLauRej, ST_UPD)
MMA_LAU_REJ(mma35_11MmGmLauRej, ST_LUPEN)
MMA_LAU_REJ(mma12_14MmGmLauRej, ST_RAF)
MMA_LAU_REJ(mma21_17MmGmLauRej, ST_NOTUPD)
MMA_LAU_REJ(mma19_13MmGmLauRej, ST_LANA)
MMA_LAU_REJ(mma20_11MmGmLauRej, ST_PLMNNA)
MMA_LAU_REJ(mma24_10MmGmLauRej, ST_REEST)

MMA_HANDLER(mma33_10MmGmLauRej) {
  mma_Take(pp_Object);
  return LauRejNoService();
}
MMA_HANDLER(mma34_10MmGmLauRej) {
  mma_Take(pp_Object);
  return LauRejDetachPending();
}

// ---------------------------------------------------------------- GMM's detach

#define MMA_DETACH_IND(name, st) \
  MMA_HANDLER(name) {            \
    mma_Take(pp_Object);         \
    return DetachInd(st);        \
  }
MMA_DETACH_IND(mma30_16MmGmDetachInd, ST_UPD)
MMA_DETACH_IND(mma35_10MmGmDetachInd, ST_LUPEN)
MMA_DETACH_IND(mma12_13MmGmDetachInd, ST_RAF)
MMA_DETACH_IND(mma19_14MmGmDetachInd, ST_LANA)
MMA_DETACH_IND(mma20_12MmGmDetachInd, ST_PLMNNA)
MMA_DETACH_IND(mma21_16MmGmDetachInd, ST_NOTUPD)
MMA_DETACH_IND(mma24_09MmGmDetachInd, ST_REEST)

MMA_HANDLER(mma33_09MmGmDetachInd) {
  mma_Take(pp_Object);
  return DetachIndNoService();
}
MMA_HANDLER(mma34_09MmGmDetachInd) {
  mma_Take(pp_Object);
  return DetachIndDetachPending();
}

// ---------------------------------------------------------------- GMM's detach confirmation

MMA_HANDLER(mma12_12MmGmDetachCnf) {
  mma_Take(pp_Object);
  v_mma_GmmActivated = 0;
  mma_SendActReq(6);
  return nullptr;
}

MMA_HANDLER(mma18_12MmGmDetachCnf) {
  mma_Take(pp_Object);
  v_mma_GmmActivated = 0;
  // A waiting refresh goes before a waiting detach, as it restarts the whole registration. Only
  // when neither is pending does the RR class decide whether a new activation is requested.
  if (v_mma_ChkRefreshPending != 0) return Refresh(false);
  if (v_mma_ChkImsidet != 0) return mma11_12Imsidetach();
  if (v_mma_RrClass < 255) mma_SendActReq(0);
  return nullptr;
}

MMA_HANDLER(mma19_12MmGmDetachCnf) {
  mma_Take(pp_Object);
  v_mma_GmmActivated = 0;
  if (v_mma_ChkRefreshPending != 0) return Refresh(false);
  if (v_mma_ChkImsidet != 0) return mma11_12Imsidetach();
  return mma_Reactivation();
}
MMA_HANDLER(mma20_10MmGmDetachCnf) { return mma19_12MmGmDetachCnf(pp_Object); }

MMA_HANDLER(mma21_15MmGmDetachCnf) {
  mma_Take(pp_Object);
  v_mma_GmmActivated = 0;
  if (v_mma_ChkRefreshPending != 0) return Refresh(false);
  return mma_Reactivation();
}

MMA_HANDLER(mma30_15MmGmDetachCnf) {
  mma_Take(pp_Object);
  v_mma_GmmActivated = 0;
  if (v_mma_ChkRefreshPending != 0) return Refresh(true);
  // In this RR class the updated state is kept as it is; in the others the loss of GPRS leads to a
  // reactivation.
  if (v_mma_RrClass == 1) return nullptr;
  return mma_Reactivation();
}

MMA_HANDLER(mma24_08MmGmDetachCnf) {
  mma_Take(pp_Object);
  v_mma_GmmActivated = 0;
  // Re-establishment cannot go on after the detach, so the waiting connections are released before
  // the registration is reactivated.
  mma5_05MmCmRelIndToAll(13, 0);
  return mma_Reactivation();
}

MMA_HANDLER(mma33_08MmGmDetachCnf) {
  mma_Take(pp_Object);
  // The refresh is tested before the type, because it restarts the registration whichever detach
  // was confirmed.
  if (v_mma_ChkRefreshPending != 0) {
    v_mma_GmmActivated = 0;
    return Refresh(true);
  }
  // The first byte tells which detach was confirmed. Types 2 and 6 leave GMM active and make MM
  // register anew; types 1 and 4 end GMM. The request with type 6 that
  // mma35_03RrActIndOrGetHplmnCnf sends before going to s_mm_IdleNoService is answered here.
  switch (BodyU8(0)) {
    case 1:
      v_mma_GmmActivated = 0;
      if (v_mma_CurrentService == MMA_SRV_NONE) return mma11_02LocalDetach();
      return mma_Reactivation();
    case 2:
    case 6:
      mma10_03SendNreg(254);
      v_mma_ChkAttOrPeriodicLocUpdDone = 0;
      return mma_Reactivation();
    case 4:
      v_mma_GmmActivated = 0;
      return mma11_12Imsidetach();
    default:
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x0D210808);
      return nullptr;
  }
}

MMA_HANDLER(mma34_08MmGmDetachCnf) {
  mma_Take(pp_Object);
  v_mma_GmmActivated = 0;
  // A SIM refresh that waited for GMM takes the place of the rest of the detach.
  if (v_mma_ChkRefreshPending != 0) return Refresh(false);
  return mma11_12Imsidetach();
}

// ---------------------------------------------------------------- LocUpdPending

MMA_HANDLER(mma35_03RrActIndOrGetHplmnCnf) {
  mma_Take(pp_Object);
  mma3_21CheckSysInfo();
  // Nothing is decided until the system information is complete, since the mode and the area tests
  // below depend on it.
  if (mma_IncompleteReport()) return nullptr;
  const bool vl_Forbidden = mma3_29ForbLaiList();
  // The network mode decides who registers. In mode I GMM gets the cell and goes on with the
  // combined update; in mode II and without GPRS MM updates by itself; in mode III one of the two
  // services has to be given up.
  switch (v_mma_Nmo) {
    case NMO_I:
      mma8_03CreateAndSendMmGmCellIndMsg();
      return vl_Forbidden ? s_mm_IdleLaNotAllow : nullptr;
    case NMO_II:
      if (vl_Forbidden) {
        mma8_03CreateAndSendMmGmCellIndMsg();
        return s_mm_IdleLaNotAllow;
      }
      return mma_LocationUpdate();
    case NMO_III:
      // Plain MMA_SRV_BOTH keeps GSM and updates through MM. Any other service keeps GPRS, stops
      // MM's timers and leaves GSM by a detach.
      if (v_mma_CurrentService == MMA_SRV_BOTH) {
        if (vl_Forbidden) {
          mma8_03CreateAndSendMmGmCellIndMsg();
          return s_mm_IdleLaNotAllow;
        }
        v_mma_CurrentService = MMA_SRV_GSM;
        return mma_LocationUpdate();
      }
      v_mma_CurrentService = MMA_SRV_GPRS;
      StopBoth();
      // If MM is still attached in the same area, GMM is suspended and the IMSI detach goes over
      // RR. Otherwise GMM is asked for a type 6 detach, with the confirmation taken in the state
      // without service.
      if (!mma0_05LaiDiffLastAccepted() && v_mma_UpdateStatus == MMA_UPDATED && v_mma_ChkAtt != 0) {
        mma8_05CreateAndSendMmGmSuspendReqMsg();
        return mma_ImsiDetachOverRr(false);
      }
      mma8_01CreateAndSendMmGmDetachReqMsg(6, 0, 0);
      return s_mm_IdleNoService;
    case NMO_NONE:
      mma8_06CreateAndSendMmGmNoCellIndMsg();
      if (vl_Forbidden) return s_mm_IdleLaNotAllow;
      // Without GPRS in the cell a change of area needs an update by MM; in the area last accepted
      // the registration still holds and is only reported.
      if (mma0_05LaiDiffLastAccepted()) return mma_LocationUpdate();
      mma10_07SendReg();
      return nullptr;
    default:
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x0D230308);
      mma10_07SendReg();
      return nullptr;
  }
}

MMA_HANDLER(mma35_04RrActRej) {
  mma_Take(pp_Object);
  mma8_06CreateAndSendMmGmNoCellIndMsg();
  mma3_35UpdatePlmnListByPossible(false);
  return mma_ActAfterReject(0x0D230404, true);
}

MMA_HANDLER(mma35_05RrEstablishInd) {
  mma_Take(pp_Object);
  // A value of 1 marks an incoming call, for which GMM is suspended; other values only note the
  // dedicated mode.
  if (BodyU8(1) == 1) {
    mma8_05CreateAndSendMmGmSuspendReqMsg();
    v_mma_ChkIncomingCall = 1;
  } else {
    v_mma_ChkGprsDedicatedMode = 1;
  }
  return nullptr;
}

MMA_HANDLER(mma35_06MmCmEstReq) {
  mma_Take(pp_Object);
  // Only a registered mobile may keep the call request until the update ends, when LauAccepted
  // serves it or a failure refuses it. Otherwise the request is released at once. The update
  // request goes to GMM in both cases.
  if (v_mma_UpdateStatus == MMA_UPDATED) {
    mma10_23SaveMmCmEstReq(0);
  } else {
    mma5_04CreateMmCmRelMsg(10, 0);
  }
  mma8_07CreateAndSendMmGmLauReqMsg();
  return nullptr;
}

MMA_HANDLER(mma35_07MmCmReestReq) {
  mma_Take(pp_Object);
  // Re-establishment cannot wait for the combined update, so it either starts at once or all
  // connections are released.
  if (v_mma_UpdateStatus == MMA_UPDATED && mma1_04ReestPossible()) {
    mma10_02MmCmEstReqWorking(3);
    return s_mm_WaitRrConMmCon;
  }
  mma5_05MmCmRelIndToAll(9, 0);
  return nullptr;
}

MMA_HANDLER(mma35_02CapiRegDeregistrationReq) {
  mma_Take(pp_Object);
  mma_DecodeDeregistrationReq();
  // The state does not change here; the detach is finished when GMM's confirmation arrives.
  mma8_01CreateAndSendMmGmDetachReqMsg(4, 0, 0);
  return nullptr;
}

MMA_HANDLER(mma35_14CapiRegRegistrationReq) {
  mma_Take(pp_Object);
  const t_OperationDescriptor* pl_Next = mma_ServiceChange();
  if (!mma_SavedRequest()) return pl_Next;
  // The service change ended in the updated state, so the saved call can start now. GMM gets its
  // detach request first, and the incoming flag is cleared because this call is outgoing.
  if (pl_Next == s_mm_IdleUpdated) {
    mma8_01CreateAndSendMmGmDetachReqMsg(5, 1, 0);
    v_mma_ChkIncomingCall = 0;
    mma10_02MmCmEstReqWorking(v_mma_ServType);
    return s_mm_WaitRrConMmCon;
  }
  // Neither state can carry the saved call, so it is refused. For other next states the request
  // stays saved and is decided later.
  if (pl_Next == s_mm_IdleNoService || pl_Next == s_mm_WaitRrConImsiDet) mma_RefuseSaved(10);
  return pl_Next;
}

// ---------------------------------------------------------------- ImsiDetachPending

MMA_HANDLER(mma34_03RrActIndOrGetHplmnCnf) {
  mma_Take(pp_Object);
  mma3_21CheckSysInfo();
  if (mma_IncompleteReport()) return nullptr;
  // An IMSI detach is already requested, so the new cell is only passed on to GMM.
  if (v_mma_ChkImsidet != 0) {
    mma8_03CreateAndSendMmGmCellIndMsg();
    return nullptr;
  }
  // An IMSI detach of MM's own makes sense only if the network still holds MM as attached: same
  // area as last accepted, updated, and attach in use.
  const bool vl_Attached =
      !mma0_05LaiDiffLastAccepted() && v_mma_UpdateStatus == MMA_UPDATED && v_mma_ChkAtt != 0;
  switch (v_mma_Nmo) {
    case NMO_I:
      mma8_03CreateAndSendMmGmCellIndMsg();
      return nullptr;
    case NMO_II:
    case NMO_III:
      if (!vl_Attached) {
        mma8_03CreateAndSendMmGmCellIndMsg();
        return nullptr;
      }
      // GMM is suspended before it hears of the new cell, since the IMSI detach needs the RR
      // connection first.
      mma8_05CreateAndSendMmGmSuspendReqMsg();
      mma8_03CreateAndSendMmGmCellIndMsg();
      return mma_ImsiDetachOverRr(true);
    case NMO_NONE:
      if (!vl_Attached) {
        mma8_06CreateAndSendMmGmNoCellIndMsg();
        return nullptr;
      }
      // The same order as above, but GMM is told that the cell has no GPRS.
      mma8_05CreateAndSendMmGmSuspendReqMsg();
      mma8_06CreateAndSendMmGmNoCellIndMsg();
      return mma_ImsiDetachOverRr(false);
    default:
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x0D220308);
      return nullptr;
  }
}

MMA_HANDLER(mma34_04RrActRej) {
  mma_Take(pp_Object);
  mma8_06CreateAndSendMmGmNoCellIndMsg();
  return nullptr;
}

MMA_HANDLER(mma34_05RrEstablishInd) {
  mma_Take(pp_Object);
  v_mma_ChkGprsDedicatedMode = 1;
  return nullptr;
}

MMA_HANDLER(mma34_06MmCmEstOrEmReq) {
  mma_Take(pp_Object);
  // A detaching mobile takes no new calls, so the request is released and not saved as it may be
  // in LocUpdPending.
  mma5_04CreateMmCmRelMsg(10, 0);
  return nullptr;
}

MMA_HANDLER(mma34_07MmCmReestReq) {
  mma_Take(pp_Object);
  mma5_04CreateMmCmRelMsg(9, 0);
  return nullptr;
}

MMA_HANDLER(mma34_02CapiRegDeregistrationReq) {
  mma_Take(pp_Object);
  // The request is only decoded, as GMM has already been asked to detach; mma34_08MmGmDetachCnf
  // completes it.
  mma_DecodeDeregistrationReq();
  return nullptr;
}
