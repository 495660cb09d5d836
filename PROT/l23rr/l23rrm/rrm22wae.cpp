// State Wae: the channel requests sent by layer 1 are counted, T3126
// (T3146 for a TBF) runs after the last, and the CCCH is watched for the
// immediate assignment, a reject or a paging while the serving cell's
// system information is still read.
#include "lint.h"
#include "rrm05ded.h"

namespace {

enum : u8 {
  MAC_ERR_NONE = 0, MAC_ERR_ABORTED = 16, MAC_ERR_NO_ANSWER = 33, ESTAB_EMERGENCY = 0xA0, PACKET_RESPONSE = 2,
  CTX_NEW_BA = 5, CTX_DEDICATED = 13, CCCH_BAD_LIMIT = 8, BOOK_BAD = 2, MS_GSM_ONLY = 1, MS_GPRS_ONLY = 2,
  CAUSE_PCCO_NO_ANSWER = 1, CAUSE_PCCO_REJECTED = 2, CAUSE_PCCO_UPLINK = 10, MAC_PROC_UPLINK_CCCH = 3,
  ACT_CNF_REJECT = 1,
};
enum : u32 {
  GD_IMM_ASS_CHECK = 0x0C160302, GD_IMM_REJ_CHECK = 0x0C160303, GD_DL_SECOND_PART_TARGET = 0x0C160301,
  GD_STOP_MAC = 0x0C161100,
};
// Indexed by the two-bit retransmission code of the cell: code 0 allows one repeat, code 3 allows
// seven. The reader masks the code with 3, so a larger value cannot run past the table.
constexpr u8 ka_ConvMaxRetrans[4] = {1, 2, 4, 7};

void Gd(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }
const Ph_CcchInd_t* Ccch() { return rrm_BodyAs<const Ph_CcchInd_t>(p_rrm_InFsmMsgPtr); }
bool TbfAccess() { return rrm42_12AccessIsForUlTbf(); }
bool GprsCell() { return p_rrm_CampedCellPtr != nullptr && rrm80_05GprsSupportedIncell(p_rrm_CampedCellPtr); }

void StopPsiTimer() {
  if (GprsCell()) rrm51_10StopTimer(T_PSI_1_13);
}

// Packet idle on the CCCH after a TBF access that ends.
const t_OperationDescriptor* BackToPacketIdle() {
  rrm71_02CrePackIdle51Req(1);
  rr02_10SmscbToListen();
  return s_rrm_I51;
}

// Idle after an RR access given up: RR_ACT_IND when T3122 ran out.
const t_OperationDescriptor* BackToIdle() {
  // The flag is cleared once the indication has gone out, so one expiry of T3122 is reported once.
  // TakeDedicated sets the same flag when it stops a running T3122.
  if (rrm_Flag(RRM_T3122_HAS_EXPIRED)) {
    rrm_SendActInd();
    rrm_ClearFlag(RRM_T3122_HAS_EXPIRED);
  }
  return rr02_08ExitEmergencyPacketOrGsmIdle();
}

// RR_ACT_IND goes out while the selected PLMN test holds, otherwise an activation reject. It
// changes no state, so callers go on to choose the next one themselves.
void ActIndOrRej() {
  if (rrm57_08SelectedPlmn()) {
    rrm_SendActInd();
  } else {
    rrm54_05CreRrActRej(false);
  }
}

// An immediate assignment of a dedicated channel for us: the channel is
// taken.
const t_OperationDescriptor* TakeDedicated() {
  // The timers to stop depend on the kind of access. An RR access that is assigned a channel also
  // ends a running T3122 early: access and emergency calls are allowed again, and the expired flag
  // is set as if the timer had run out, so that a later return to idle sends RR_ACT_IND.
  if (TbfAccess()) {
    rrm51_10StopTimer(T3146);
    rrm51_10StopTimer(T3142);
  } else {
    rrm51_10StopTimer(T3126);
    if (v_rrm_T3122Running) {
      rrm51_10StopTimer(T3122);
      v_rrm_AccessAllowed = 1;
      rrm_SetFlag(RRM_EMERGENCY_CALL_ALLOWED);
      rrm_SetFlag(RRM_T3122_HAS_EXPIRED);
    }
  }
  // T3174 still running means a packet cell change was under way. It is stopped here because its
  // expiry handler would otherwise treat the change as failed and leave the channel just assigned.
  if (v_rrm_T3174Running) {
    rrm_SendActInd();
    rrm51_10StopTimer(T3174);
    v_rrm_CauseOfPccoFailure = CAUSE_PCCO_NO_ANSWER;
  }
  if (v_rrm_TimerCellReselectRunning && v_rrm_CellReselectReason != RRM_CR_NONE) rrm81_19StopCellReselection();
  // Both halves of a two-part TBF assignment are forgotten, so a second part arriving later cannot
  // be joined to a first part from before the dedicated channel.
  v_rrm_FirstPartDlTbfIaIsValid = 0;
  v_rrm_FirstPartUlTbfIaIsValid = 0;
  rrm52_08CreDedicatedReq(0);
  if ((v_rrm_ConfigFreqBand & RRM_BAND_MULTI) && rrm63_MultibandReporting() != 0) {
    rrm63_02CreMultiCtxReq(CTX_DEDICATED);
  }
  rr44_06StopExtMeas(0);
  return s_rrm_Wl0;
}

const t_OperationDescriptor* ImmediateAssignment() {
  if (!rrm52_05CcchMsgCorrect()) {
    Gd(GD_IMM_ASS_CHECK);
    return nullptr;
  }
  const u8* d = Ccch()->Data;
  // Octet 3's bit 0x10: a packet (TBF) assignment; the extended message is
  // always dedicated.
  const bool vl_Dedicated = d[2] == 0x39 || (d[3] & 0x10) == 0;
  if (!vl_Dedicated) return rrm42_WaeTbfAssignment();
  // While the second part of a downlink TBF assignment is awaited, a dedicated assignment is
  // dropped before it is compared with our own requests.
  if (rrm42_15WaitingFor2ndIaPartForDlTbf()) return nullptr;
  if (!rrm56_28ImmediateAssignForUs()) return nullptr;
  return TakeDedicated();
}

const t_OperationDescriptor* ImmediateAssignmentReject() {
  if (!rrm52_05CcchMsgCorrect()) {
    Gd(GD_IMM_REJ_CHECK);
    return nullptr;
  }
  if (rrm42_15WaitingFor2ndIaPartForDlTbf()) return nullptr;
  // A second reject is not for us any more (the flag is set by the first).
  if (!rrm56_28ImmediateAssignForUs()) return nullptr;
  if (TbfAccess()) {
    // T3146 not running means layer 1 may still be sending requests, so they are stopped and the
    // timer is started. The state is kept, since an assignment answering an earlier request may
    // still come; T3146 bounds that wait, and its expiry then finds the reject flag and returns to
    // packet idle.
    if (!v_rrm_T3146Running) {
      rrm52_20CreStopRachReq();
      rrm51_09StartTimer(T3146);
    }
    rrm51_09StartTimer(T3142);
    return nullptr;
  }
  // During a packet cell change a reject is not waited out: the access is released at once and the
  // failure goes to the cell change code with cause 2. T3122 is not started on this path.
  if (v_rrm_T3174Running) {
    rrm51_10StopTimer(T3126);
    rrm54_10CreRrRelInd(RRM_SAPI_0, RRM_REL_REJECTED);
    v_rrm_CauseOfPccoFailure = CAUSE_PCCO_REJECTED;
    return rrm84_04MacFailureDuringCellChange();
  }
  // Same pattern as for the TBF access: requests are stopped if they were still running, and T3126
  // bounds the wait for a late assignment. The release towards the upper layer follows in
  // rr22_02Wae_T3126_EXPIRED, not here.
  if (!v_rrm_T3126Running) {
    rrm52_20CreStopRachReq();
    rrm51_09StartTimer(T3126);
  }
  rrm51_09StartTimer(T3122);
  // New accesses are blocked while T3122 runs. Emergency calls are blocked too when the rejected
  // access was itself an emergency call; a rejected normal call leaves that permission as it was.
  v_rrm_AccessAllowed = 0;
  rrm_ClearFlag(RRM_T3122_HAS_EXPIRED);
  if (s_rrm_Access.establish_reason == ESTAB_EMERGENCY) rrm_ClearFlag(RRM_EMERGENCY_CALL_ALLOWED);
  return nullptr;
}

// A paging for the handset during the access.
const t_OperationDescriptor* Paging() {
  if (!rrm52_05CcchMsgCorrect() || !rrm52_24IndMessageValid(1, PH_CCCH_IND) || !rrm56_30OurPaging()) {
    return nullptr;
  }
  if (!rrm42_05OurPagingIsForCircuit()) {
    // A packet paging does not disturb the access in progress. It is passed on with 4 when it
    // carries our P-TMSI and 1 otherwise, and dropped in GSM-only mode.
    if (v_rrm_MsMode != MS_GSM_ONLY) rrm54_31CrePacketPagingInd(rrm42_06OurPagingContainsPtmsi() ? 4 : 1);
    return nullptr;
  }
  if (v_rrm_MsMode == MS_GPRS_ONLY || !rrm58_01AccessAllowed()) return nullptr;
  v_rrm_FirstPartDlTbfIaIsValid = 0;
  if (TbfAccess()) {
    // A running T3146 means the last request has already been sent, so stopping the timer is
    // enough. Otherwise layer 1 is still sending and has to be told to stop.
    if (v_rrm_T3146Running) {
      rrm51_10StopTimer(T3146);
    } else {
      rrm52_20CreStopRachReq();
    }
    v_rrm_FirstPartUlTbfIaIsValid = 0;
    rrm70_04CreStartMacProcedureErr(MAC_ERR_ABORTED);
  } else {
    // An RR access gives way to a paging only after a reject, and only when T3122 is not running.
    // In the other cases the paging is ignored and the access goes on.
    if (!rrm_Flag(RRM_ASSIGN_REJ_RECEIVED) || v_rrm_T3122Running) return nullptr;
    // The release looks at establish_reason, so it has to run while s_rrm_Access still describes
    // the access being given up, before the paging access is started below.
    rrm22_ReleaseAccess(RRM_REL_REJECTED);
    rrm51_10StopTimer(T3126);
  }
  if (v_rrm_TimerCellReselectRunning && v_rrm_CellReselectReason != RRM_CR_NONE) rrm81_19StopCellReselection();
  rrm64_07AccessNetworkForPaging();
  return nullptr;
}

// Message types of PAGING REQUEST type 1, 2 and 3.
bool IsPaging(u8 t) { return t == 0x21 || t == 0x22 || t == 0x24; }

}  // namespace

// ---------------------------------------------------------------- shared

bool rrm59_07PagingPerformed() {
  // True when the access answers a paging. Such an access was not asked for by an upper layer,
  // which is why rrm22_ReleaseAccess then sends no release and RR_ABORT_REQ takes its other
  // branch.
  const u8 r = s_rrm_Access.establish_reason;
  return r == 0x80 || r == 0x11 || r == 0x20 || r == 0x30;
}

// True for the establishment reasons of a circuit access, paging answers included; other values,
// such as those of a TBF access, give false. Note 0x10 and 0x11: both are accepted here, but only
// 0x11 counts as a paging answer in rrm59_07PagingPerformed.
bool rrm42_18AccessIsForRrConnection() {
  switch (s_rrm_Access.establish_reason) {
    case 0x00: case 0x10: case 0x11: case 0x20: case 0x30: case 0x40: case 0x50: case 0x68: case 0x80: case 0xA0:
    case 0xC0: case 0xE0:
      return true;
    default:
      return false;
  }
}

// Stops the timers of both access kinds, so the caller need not know which one is running. It does
// not stop the requests in layer 1.
void rrm22_22StopAccess() {
  rrm51_10StopTimer(T3146);
  rrm51_10StopTimer(T3126);
}

// Ends an RR access towards the upper layer and drops the message kept for it. For a paging answer
// it does nothing, so callers may use it without testing first. It must not be called while the
// kept message is still needed for another attempt.
void rrm22_ReleaseAccess(u8 vp_Reason) {
  if (rrm59_07PagingPerformed()) return;
  rrm54_10CreRrRelInd(RRM_SAPI_0, vp_Reason);
  rrm51_02DeallocStoredMessage();
}

// Shared by Wae and Wl0 for system information of the serving cell; callers check the source
// first. A returned state means the access has been ended and the cell or mode is being left,
// while null means carry on. After each handled type the access check at the end runs, since new
// parameters may forbid what was allowed when the access began.
const t_OperationDescriptor* rrm22_ServingSysinfo(const u8* d) {
  switch (d[2]) {
    case RRM_MT_SI1: rrm57_11Sysinfo1Changed(d); break;
    case RRM_MT_SI2: case RRM_MT_SI2BIS: case RRM_MT_SI2TER:
      if (rrm57_12Sysinfo2Changed(d)) {
        if (v_rrm_CampedStatus == RRM_CAMPED_NORMAL || v_rrm_CampedStatus == RRM_CAMPED_ANY) {
          rrm63_02CreMultiCtxReq(CTX_NEW_BA);
        } else {
          rrm83_29UpdateBaListPmoPcco();
        }
      }
      break;
    case RRM_MT_SI3: {
      // An unchanged SI3 leaves by break and not by return, so the access check below still runs
      // on it.
      if (!rrm57_13Sysinfo3Changed(d)) break;
      // The cell counts as barred only if all three tests agree. A low-priority cell is still
      // usable, and so is a barred cell in test mode on the home PLMN with access class 15 barred.
      const bool vl_Barred = !rrm58_20CellNotBarred() && !rrm58_34CellLowPriority() &&
                             !(rrm58_37CellTestMode() && rrm58_38HomePlmn() && rrm58_39Acc15Barred());
      if (vl_Barred) {
        // The access is closed towards its owner before the cell is left: MAC gets an error for a
        // TBF access, the upper layer a release for an RR access. Leaving the timers running would
        // let them expire after the cell change.
        if (TbfAccess()) {
          rrm70_04CreStartMacProcedureErr(MAC_ERR_ABORTED);
          rrm51_10StopTimer(T3142);
          rrm51_10StopTimer(T3146);
        } else {
          rrm51_10StopTimer(T3126);
          rrm22_ReleaseAccess(RRM_REL_BARRED);
        }
        StopPsiTimer();
        return rr02_03InitCellRes(RRM_CR_BARRED);
      }
      if (v_rrm_LaParamChanged) rrm_SendActInd();
      break;
    }
    case RRM_MT_SI4:
      rrm57_14Sysinfo4Changed(d);
      rrm40_74ProcessSi4RestOctets(d);
      break;
    default: return nullptr;
  }
  // The access check.
  if (TbfAccess()) return nullptr;
  // A TBF access has already returned above, so this concerns RR accesses: if neither normal nor
  // emergency calls are allowed any more, the access is released and idle is entered.
  if (rrm58_26NormalOrECAllowed()) return nullptr;
  rrm51_10StopTimer(T3126);
  rrm22_ReleaseAccess(RRM_REL_NOT_ALLOWED);
  return rr02_08ExitEmergencyPacketOrGsmIdle();
}

// Shared by Wae and Wl0; vp_Wl0 tells which. The tests run in order: a new PLMN restarts cell
// selection, a camped cell outside the selected PLMN gives limited service, and otherwise just the
// mode changes. A change to GPRS only ends a circuit access, while other mode changes are
// confirmed and the access continues.
const t_OperationDescriptor* rrm22_ActReq(bool vp_Wl0) {
  const auto* r = rrm_BodyAs<const T_rr_act_req>(p_rrm_InFsmMsgPtr);
  const u8 vl_Mode = r->ms_mode;
  const bool vl_Tbf = TbfAccess();
  const bool vl_Paging = rrm59_07PagingPerformed();
  // Layer 2 exists only after rr23_01Wl0_MPH_DEDICATED_CNF has set the dedicated status. The value
  // is taken on entry, so leave() does not depend on what the steps before it do to the camped
  // status.
  const bool vl_Link = vp_Wl0 && v_rrm_CampedStatus == RRM_DEDICATED_MODE;
  auto leave = [&] {
    if (vl_Link) rrm53_03CreDlReleaseReq(RRM_RELEASE_LOCAL, RRM_SAPI_0);
  };
  if (!vl_Paging && !vl_Tbf && !rrm42_15WaitingFor2ndIaPartForDlTbf()) rrm51_02DeallocStoredMessage();
  if (rrm54_18NewPlmn()) {
    v_rrm_MsMode = vl_Mode;
    rrm22_22StopAccess();
    rrm80_20NMOChangeIndNeeded(3);
    if (vl_Tbf) {
      rrm70_04CreStartMacProcedureErr(MAC_ERR_ABORTED);
    } else {
      rrm54_10CreRrRelInd(RRM_SAPI_0, RRM_REL_NEW_PLMN);
    }
    leave();
    // If a cell of the new PLMN is already known it is tried directly; without a PLMN request or
    // such a cell, a full cell selection starts.
    if (!rrm54_19NoPlmnReq() && rrm58_27OneCellNewPlmnFound()) return rr02_03InitCellRes(RRM_CR_NEW_PLMN);
    return rr02_01StartCellSelection();
  }
  // The null test comes first and this branch returns, so the code below may use
  // p_rrm_CampedCellPtr without testing it again.
  if (p_rrm_CampedCellPtr == nullptr || !rrm60_31SelectedPlmn(p_rrm_CampedCellPtr->lai)) {
    v_rrm_MsMode = vl_Mode;
    leave();
    rrm22_22StopAccess();
    rrm52_11CreIdleReq(RRM_IDLE_ANY_CELL);
    rrm_SetFlag(RRM_EMI_GUARD_TIMER_RUNNING);
    rrm51_09StartTimer(T_RRM_POWER_REQ_EMI);
    rrm_ClearFlag(RRM_EMI_GUARD_TIMER_RUNNING);
    rrm54_05CreRrActRej(false);
    lint02_04SetLastServingCell(0xFFFF);
    return s_rrm_Emi;
  }
  // The old mode is saved before it is overwritten, because the choices below depend on the
  // change. For example, 1 to 2 during an RR access goes on to end it, while 2 to 2 is merely
  // confirmed.
  const u8 vl_Old = v_rrm_MsMode;
  const bool vl_ToGprsOnly = vl_Mode == MS_GPRS_ONLY && vl_Old != MS_GPRS_ONLY;
  v_rrm_MsMode = vl_Mode;
  if (!vl_ToGprsOnly || vl_Tbf) {
    if (vl_Mode == MS_GSM_ONLY && vl_Old != MS_GSM_ONLY) v_rrm_ModeChangeInActReq = 1;
    rrm_SendActCnf();
    return nullptr;
  }
  // GPRS only: the circuit access ends.
  if (!vp_Wl0) rrm52_20CreStopRachReq();
  rrm51_10StopTimer(T3126);
  leave();
  T_cell_info* s = p_rrm_CampedCellPtr;
  // From here the idle state is chosen by what the cell offers. With a PBCCH and a mobile that was
  // GSM only, the packet system information has to be collected afresh, so the receive flags are
  // reset and Psa is entered; this is the one branch below that sends no RR_ACT_CNF itself.
  if (GprsCell() && s->PbcchPresentFlag && vl_Old == MS_GSM_ONLY) {
    rrm71_03CrePackIdle52Req(3, 1);
    rrm40_18ResetPsiRcvFlags();
    return s_rrm_Psa;
  }
  if (GprsCell() && s->PbcchPresentFlag) {
    rrm71_03CrePackIdle52Req(2, 0);
    rrm_SendActCnf();
    return s_rrm_I52;
  }
  if (!GprsCell()) {
    rrm52_11CreIdleReq(RRM_IDLE_NORMAL);
    rrm_SendActCnf();
    return s_rrm_Idl;
  }
  if (v_rrm_NMO == 255) {
    rrm71_02CrePackIdle51Req(2);
    rrm80_20NMOChangeIndNeeded(2);
    rrm_SendActCnf();
    return s_rrm_Idl;
  }
  rrm71_02CrePackIdle51Req(1);
  // MAC procedures are allowed explicitly only when the old mode was GSM only.
  if (vl_Old == MS_GSM_ONLY) rrm70_01CreMacProcedureAllowedReq(0);
  rrm_SendActCnf();
  return s_rrm_I51;
}

// ---------------------------------------------------------------- handlers

RRM_HANDLER(rr22_01Wae_MPH_ALOHA_IND) {
  rrm_Take(pp_Object);
  rrm52_29StoreRandomAccessData();
  T_access_data& a = s_rrm_Access;
  ++a.ra_retrans_counter;
  // The counter includes the first request, so 2 means the first repetition. The retry bit is set
  // at that point and passed on.
  if (a.ra_retrans_counter == 2) {
    v_rrm_RetryBit = 1;
    rrm72_03CreDwUpdateRetryBit();
  }
  // The counter must exceed the allowed repeats, because the first request is not a repeat. With
  // code 1 the table gives 2, so the third request is the last and starts the timer; with code 3
  // it is the eighth.
  if (a.ra_retrans_counter > ka_ConvMaxRetrans[v_rrm_AccessMaxRetrans & 3]) {
    rrm51_09StartTimer(TbfAccess() ? T3146 : T3126);
  }
  return nullptr;
}

RRM_HANDLER(rr22_02Wae_T3126_EXPIRED) {
  rrm_Take(pp_Object);
  v_rrm_T3126Running = 0;
  // The outcome depends on whether a reject came. After a reject the cell did answer, so the
  // mobile goes back to idle on it; with no answer at all the cell is left with the RACH failure
  // reason.
  const bool vl_Rejected = rrm_Flag(RRM_ASSIGN_REJ_RECEIVED);
  rrm22_ReleaseAccess(vl_Rejected ? RRM_REL_REJECTED : RRM_REL_NO_ANSWER);
  if (v_rrm_T3174Running) {
    v_rrm_CauseOfPccoFailure = CAUSE_PCCO_NO_ANSWER;
    return rrm84_04MacFailureDuringCellChange();
  }
  if (rrm_Flag(RRM_T3122_HAS_EXPIRED)) {
    rrm_SendActInd();
    rrm_ClearFlag(RRM_T3122_HAS_EXPIRED);
  }
  if (vl_Rejected) return rr02_08ExitEmergencyPacketOrGsmIdle();
  StopPsiTimer();
  return rr02_03InitCellRes(RRM_CR_RACH_FAILURE);
}

RRM_HANDLER(rr22_03Wae_MPH_CCCH_IND) {
  rrm_Take(pp_Object);
  if (rrm52_03BadFrameCcchInd()) {
    // The bad frame counter is touched only for frames that are not from the serving cell, because
    // the test on the left stops the evaluation. When the limit of 8 is reached the cell list is
    // updated.
    if (!rrm52_24IndMessageValid(1, PH_CCCH_IND) && rrm60_27MaxValueReached(CCCH_BAD_LIMIT) == 1) {
      rrm60_40UpdateCellList(BOOK_BAD);
    }
    return nullptr;
  }
  const u8* d = Ccch()->Data;
  // The low half of this octet is the protocol discriminator; 6 is radio resource management. The
  // next octet is the message type.
  if ((d[1] & 0x0F) != 0x06) return nullptr;
  const u8 t = d[2];
  if (IsPaging(t)) return Paging();
  if (t == 0x3F || t == 0x39) return ImmediateAssignment();
  if (t == 0x3A) return ImmediateAssignmentReject();
  if (t == RRM_MT_SI13) {
    if (rrm52_24IndMessageValid(1, PH_CCCH_IND) && GprsCell()) {
      rrm51_09StartTimer(T_PSI_1_13);
      rrm51_09StartTimer(T_RRM_PSI_1_13_TO_BE_DECODED);
    }
    return nullptr;
  }
  if (t != RRM_MT_SI1 && t != RRM_MT_SI2 && t != RRM_MT_SI2BIS && t != RRM_MT_SI2TER && t != RRM_MT_SI3 &&
      t != RRM_MT_SI4) {
    return nullptr;
  }
  // System information not from the serving cell is stored when it passes the second source test,
  // and does not influence the running access.
  if (!rrm52_24IndMessageValid(1, PH_CCCH_IND)) {
    if (rrm52_24IndMessageValid(2, PH_CCCH_IND)) rrm57_09StoreSysinfo(RRM_STORE_EVALUATED, 2);
    return nullptr;
  }
  return rrm22_ServingSysinfo(d);
}

RRM_HANDLER(rr22_04Wae_MPH_IDLE_MEASURE_IND) {
  rrm_Take(pp_Object);
  rrm52_28StoreIdleMeasure();
  const u8 vl_Full = p_rrm_CampedCellPtr != nullptr ? p_rrm_CampedCellPtr->rx_level : 255;
  rrm65_06CreMeasReport(&s_rrm_IdleBaCells, 255, vl_Full, 255, 255);
  return nullptr;
}

RRM_HANDLER(rr22_05Wae_RR_ABORT_REQ) {
  rrm_Take(pp_Object);
  const bool vl_WithAct = rrm_BodyAs<const T_rr_abort_req>(p_rrm_InFsmMsgPtr)->length != 0;
  // An RR access that is not a paging answer is ended at once and its kept message dropped. In
  // other cases the abort is confirmed and remembered in v_rrm_Abort, and the state is kept.
  if (rrm42_18AccessIsForRrConnection() && !rrm59_07PagingPerformed()) {
    v_rrm_ftm_LastReleaseOrAbortType = 0;
    v_rrm_ftm_LastReleaseOrAbortCause = 255;
    rrm52_20CreStopRachReq();
    rrm51_02DeallocStoredMessage();
    rrm54_29CreRrAbortCnf();
    rrm51_10StopTimer(T3126);
    if (vl_WithAct) ActIndOrRej();
    return BackToIdle();
  }
  v_rrm_Abort = 1;
  rrm54_29CreRrAbortCnf();
  if (vl_WithAct) rrm_SendActInd();
  return nullptr;
}

RRM_HANDLER(rr22_06Wae_RR_ACT_REQ) {
  rrm_Take(pp_Object);
  return rrm22_ActReq(false);
}

RRM_HANDLER(rr22_08Wae_RR_GET_PLMN_REQ) {
  rrm_Take(pp_Object);
  rrm51_10StopTimer(T_RRM_PLMN_REQ);
  // In transfer MAC is aborted first; the search follows its confirmation.
  if (rrm_ActiveState() == s_rrm_Ptr) {
    // The flag must be set before the abort request so that the confirmation can find it. If no
    // abort was sent it is taken back, and the request is rejected below.
    rrm_SetFlag(RRM_ALL_PLMNS_SEARCH);
    if (rrm70_05CreAbortMacProcedureReq(2)) return nullptr;
    rrm_ClearFlag(RRM_ALL_PLMNS_SEARCH);
  } else if (rrm_ActiveState() == s_rrm_Wae && (TbfAccess() || rrm42_15WaitingFor2ndIaPartForDlTbf())) {
    rrm71_02CrePackIdle51Req(1);
    rr15_04Idl_RR_GET_PLMN_REQ(nullptr);
    return s_rrm_Gap;
  }
  rrm54_09CreRrGetPlmnRej();
  return nullptr;
}

// A data request in this state gives up the access: there is no connection to carry the data, so
// the upper layer gets a release and the mobile returns to idle.
RRM_HANDLER(rr22_11Wae_RR_DATA_REQ) {
  rrm_Take(pp_Object);
  rrm52_20CreStopRachReq();
  rrm51_02DeallocStoredMessage();
  rrm54_10CreRrRelInd(RRM_SAPI_0, RRM_REL_NORMAL);
  rrm51_10StopTimer(T3126);
  ActIndOrRej();
  return BackToIdle();
}

RRM_HANDLER(rr22_12Wae_PH_PACK_MEAS_IND) { return rr31_03I51_PH_PACK_MEAS_IND(pp_Object); }

// TBF access: no answer to the packet channel requests.
RRM_HANDLER(rr22_13Wae_T3146_EXPIRED) {
  rrm_Take(pp_Object);
  v_rrm_T3146Running = 0;
  rrm51_10StopTimer(T_WAIT_2ND_UL_TBF_IA);
  v_rrm_FirstPartUlTbfIaIsValid = 0;
  rrm70_04CreStartMacProcedureErr(MAC_ERR_NO_ANSWER);
  rrm51_10StopTimer(T_WAIT_2ND_DL_TBF_IA);
  if (v_rrm_T3174Running) {
    v_rrm_CauseOfPccoFailure = CAUSE_PCCO_NO_ANSWER;
    return rrm84_04MacFailureDuringCellChange();
  }
  // After a reject the mobile stays on the cell in packet idle. MAC may start again at once only
  // if T3142 is not running. Without a reject, T3142 is stopped and the cell is left as on a RACH
  // failure.
  if (rrm_Flag(RRM_ASSIGN_REJ_RECEIVED)) {
    if (!v_rrm_T3142Running) rrm70_01CreMacProcedureAllowedReq(0);
    return BackToPacketIdle();
  }
  rrm51_10StopTimer(T3142);
  return rr02_03InitCellRes(RRM_CR_RACH_FAILURE);
}

RRM_HANDLER(rr22_14Wae_T_WAIT_2ND_DL_TBF_IA_EXPIRED) {
  rrm_Take(pp_Object);
  v_rrm_TWait2ndDlTbfIaRunning = 0;
  v_rrm_FirstPartDlTbfIaIsValid = 0;
  // With an access still in progress the state is kept for it. Otherwise the second part was the
  // only thing awaited, and packet idle is resumed.
  if (TbfAccess() || rrm42_18AccessIsForRrConnection()) return nullptr;
  return BackToPacketIdle();
}

RRM_HANDLER(rr22_15Wae_PH_PACK_PBCCH_IND) { return rr29_02Psa_PH_PACK_PBCCH_IND(pp_Object); }

RRM_HANDLER(rr22_16Wae_RLM_DW_FORWARD_PSI_IND) {
  // The state returned by the called handler is dropped, so a forwarded PSI does not move the
  // mobile out of Wae.
  rr29_07Psa_RLM_DW_FORWARD_PSI_IND(pp_Object);
  return nullptr;
}

RRM_HANDLER(rr22_17Wae_RAM_STOP_MAC_PROCEDURE_IND) {
  rrm_Take(pp_Object);
  if (!TbfAccess()) {
    Gd(GD_STOP_MAC);
    return nullptr;
  }
  v_rrm_FirstPartUlTbfIaIsValid = 0;
  if (v_rrm_T3146Running) {
    rrm51_10StopTimer(T3146);
  } else {
    rrm52_20CreStopRachReq();
  }
  const u8 vl_Cause = rrm_Body(p_rrm_InFsmMsgPtr)[0];
  if (vl_Cause == 0) {
    rrm70_06CreStopMacProcedureRsp();
    return BackToPacketIdle();
  }
  // These causes belong to a cell change in progress. T3174 is tested first and reports failure,
  // with cause 2 if v_rrm_Action is 8 and 1 otherwise; T3134 leads back to the old cell. Unlike
  // cause 0, no stop response is sent here.
  if (vl_Cause == 5 || vl_Cause == 8) {
    v_rrm_FirstPartDlTbfIaIsValid = 0;
    if (v_rrm_T3174Running) {
      v_rrm_CauseOfPccoFailure = v_rrm_Action == 8 ? CAUSE_PCCO_REJECTED : CAUSE_PCCO_NO_ANSWER;
      return rrm84_04MacFailureDuringCellChange();
    }
    if (v_rrm_T3134Running) {
      rrm51_10StopTimer(T3134);
      v_rrm_CellChAfterMacAbort = 2;
      return rr02_03InitCellRes(RRM_CR_OLD_CELL);
    }
    return nullptr;
  }
  Gd(GD_STOP_MAC);
  return nullptr;
}

RRM_HANDLER(rr22_18Wae_T3174_EXPIRED) {
  rrm_Take(pp_Object);
  v_rrm_T3174Running = 0;
  if (v_rrm_ExitCampedCellTimerRunning) rrm51_10StopTimer(T_RRM_EXIT_CAMPED_CELL);
  v_rrm_CauseOfPccoFailure = CAUSE_PCCO_NO_ANSWER;
  // Despite its name, this is true when the requests are already over: an access timer runs or a
  // second part is awaited. It is read before the loop stops those timers, and layer 1 is told to
  // stop only when it is false.
  const bool vl_Rach = v_rrm_T3126Running || v_rrm_T3146Running || rrm42_15WaitingFor2ndIaPartForDlTbf();
  for (u8 t : {T_WAIT_2ND_DL_TBF_IA, T_WAIT_2ND_UL_TBF_IA, T3126, T3146}) rrm51_10StopTimer(t);
  if (!vl_Rach) rrm52_20CreStopRachReq();
  if (TbfAccess()) {
    rrm70_04CreStartMacProcedureErr(MAC_ERR_ABORTED);
  } else {
    rrm22_ReleaseAccess(rrm_Flag(RRM_ASSIGN_REJ_RECEIVED) ? RRM_REL_REJECTED : RRM_REL_NO_ANSWER);
  }
  return rrm84_04MacFailureDuringCellChange();
}

RRM_HANDLER(rr22_19Wae_T3176_EXPIRED) {
  rrm_Take(pp_Object);
  v_rrm_T3176Running = 0;
  // The expiry matters only while a cell change failure report is pending. The mark is cleared
  // before the access type is tested, so it does not outlive this expiry even in an RR access.
  if (!v_rrm_CellChangeFailureReportPending) return nullptr;
  v_rrm_CellChangeFailureReportPending = 0;
  if (!TbfAccess()) return nullptr;
  rrm51_10StopTimer(T3146);
  rrm70_04CreStartMacProcedureErr(MAC_ERR_ABORTED);
  return BackToPacketIdle();
}

RRM_HANDLER(rr22_20Wae_T_WAIT_2ND_UL_TBF_IA_EXPIRED) {
  rrm_Take(pp_Object);
  v_rrm_TWait2ndUlTbfIaRunning = 0;
  v_rrm_FirstPartUlTbfIaIsValid = 0;
  return nullptr;
}

RRM_HANDLER(rr22_21Wae_RAM_START_MAC_PROCEDURE_IND) {
  rrm_Take(pp_Object);
  // The value 2 is kept; any other value becomes 1.
  if (v_rrm_MacIsReady != 2) v_rrm_MacIsReady = 1;
  rrm80_06StoreMacProcedureMsg();
  // MAC may take over only when no RR access is in progress, the mode includes GPRS, the procedure
  // is an uplink one on the CCCH and no activation response is awaited. The access timers are then
  // stopped before Ptr is entered, as Wae no longer handles their expiry. In the other cases MAC
  // gets an error and the state stays.
  if (!rrm42_18AccessIsForRrConnection() && v_rrm_MsMode != MS_GSM_ONLY &&
      v_rrm_MacProcedure_Type == MAC_PROC_UPLINK_CCCH && !rrm_Flag(RRM_RR_ACT_RSP_AWAITED)) {
    v_rrm_FirstPartDlTbfIaIsValid = 0;
    v_rrm_FirstPartUlTbfIaIsValid = 0;
    rrm51_10StopTimer(T3146);
    rrm51_10StopTimer(T3142);
    rrm70_10StartMacProcRspAndStopExtMeas(PACKET_RESPONSE);
    v_rrm_PmaxOrCellDesc = 0;
    v_rrm_L1aNotYetInPtr = 1;
    return s_rrm_Ptr;
  }
  rrm70_04CreStartMacProcedureErr(MAC_ERR_ABORTED);
  return nullptr;
}
