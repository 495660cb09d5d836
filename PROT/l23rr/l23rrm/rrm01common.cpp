// The common rows every state ends in: layer-1 results (synchronisation
// failures, BSIC results, errors, the end of a power campaign, page modes),
// deactivation, key and charger events, MM's and GMM's requests and the
// timers whose expiry matters in several states.
#include <cstring>

#include "hkbd.h"
#include "rrm02camp.h"
#include "rrm85csn1.h"

// The values 0 and 1 are handled alike and 2 is paging reorganisation. PageMode() acts on a move
// between these two groups.
u8 v_rrm_PageMode;
// Bit 0 stands for a running GMM attach. Any other bit set keeps the non-DRX state alive after the
// attach ends, so tests compare the whole value with 0 or 1.
u8 v_rrm_NonDrxFlags;
u8 v_rrm_SendMacProcedureAllowed;
u8 v_rrm_CellChAfterMacAbort;
// AssignmentError() tells three cases apart: 1 means layer 1 is on the new channel, 0 that it is
// not, and any other value makes the error be ignored there.
u8 v_rrm_L1OnNewChannel;
u8 v_rrm_ReestabOngoing;
u8 v_rrm_NotifiedMacPdchAssign;
u8 v_rrm_Action;
u8 v_rrm_MacIsReady;
// 0: no report; 1: waiting for MAC to be ready; 2: handed to MAC. A final refusal by MAC takes 2
// back to 1, so that the report is offered again.
u8 v_rrm_CellChangeFailureReportPending;
u8 v_rrm_PrachPersistenceLevel[4];
u8 a_LastStoredLaiFromPsParamReq[5];
u8 v_rrm_LastStoredRacFromPsParamReq;

namespace {

enum : u32 {
  GD_POWER_END_STATUS = 0x0C010D00, GD_PCCF_ENCODE = 0x0C011400, GD_T3134_STATE = 0x0C011900,
  GD_PAGE_MODE_TARGET = 0x0C011D01,
};
enum : u8 { ERROR_DL_SIGNALLING = 17, MAC_ERR_PACKET_LAYER_1 = 21, NON_DRX_ATTACH = 1 };

void Gd(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }
bool In(const t_OperationDescriptor* s, std::initializer_list<const t_OperationDescriptor*> l) {
  for (const t_OperationDescriptor* i : l)
    if (s == i) return true;
  return false;
}
bool PlmnSearch() { return rrm_Flag(RRM_HPLMN_SEARCH) || rrm_Flag(RRM_ALL_PLMNS_SEARCH); }
// Reads the message through p_rrm_InFsmMsgPtr, so a handler has to call rrm_Take before it uses
// this or a helper built on it.
bool Valid(u8 vp_Kind) { return rrm52_24IndMessageValid(vp_Kind, p_rrm_InFsmMsgPtr->v_OperationType); }
bool Near() { return Valid(2); }
// The argument selects which limit is checked and differs by state and by kind of failure; it is
// not itself a number of attempts. A result other than 1 counts as not reached.
bool Reached(u8 k) { return rrm60_27MaxValueReached(k) == 1; }
void Book(u8 j) { rrm60_40UpdateCellList(j); }
void Tried() { rrm60_35SetFlag(3); }
void Context(u8 k) { rrm63_02CreMultiCtxReq(k); }
// A weak candidate that is the cell last camped on turns cause 1 into 6.
void WeakCause() {
  if (v_rrm_CellReselectReason == RRM_CR_BETTER_CELL && Valid(6)) v_rrm_CellReselectReason = RRM_CR_BCCH_FAILURE;
}
// Looks up the ARFCN of the current message and empties its entry. It also runs for
// synchronisation errors, so their body must carry the ARFCN at the same place as Ph_BsicInd_t.
// The entry owns its message: the pointer is cleared after the release so that the block is not
// released twice.
void FreeFalseNear() {
  u8 i = 0;
  if (!rrm51_30IsArfcnInFalseNearInfo(rrm_BodyAs<Ph_BsicInd_t>(p_rrm_InFsmMsgPtr)->Arfcn, &i)) return;
  T_rrm_FalseNearInfo& e = a_rrm_FalseNearInfo[i];
  e.arfcn = RRM_ARFCN_NONE;
  e.RecvFalseNearSysinfoFlags = 0;
  if (e.msgPtr != nullptr) RtkReleaseMemory(e.msgPtr);
  e.msgPtr = nullptr;
}
void SearchCellDone() {
  FreeFalseNear();
  rrm60_35SetFlag(2);
}
// In Sel, the carrier that failed: a fresh campaign after the last serving
// cell, else the next carrier.
void SelCarrierFailed() {
  // The flag is cleared here, so the fresh campaign is started once per reconfiguration. That
  // first failed carrier is not put in the black list; a later failure is, and the search moves
  // on.
  if (rrm_Flag(RRM_RECONF)) {
    rrm_ClearFlag(RRM_RECONF);
    rrm52_18CrePowerReq(0);
    return;
  }
  rrm60_12AddCellInBlackList();
  rr02_04SearchCell();
}
bool BsicGood() { return !rrm52_02BadFrameBsic(); }
void ClearPmo() {
  v_rrm_CellArfcnForPmo = RRM_ARFCN_NONE;
  v_rrm_PmoRecd = 0;
  v_rrm_PmoValidForNcMeas = 0;
  v_rrm_PmoValidForExtMeas = 0;
}
// The cell change order's way back: reselection onto the old cell.
const t_OperationDescriptor* ReturnToOldCell() {
  rrm51_10StopTimer(T3134);
  // rr01_19 reads this mark: if the way back fails too, it drops the order and starts an ordinary
  // radio failure reselection instead of trying the old cell again.
  s_rrm_RrCellChangeOrder.returnToOldCell = 1;
  return rr02_03InitCellRes(RRM_CR_OLD_CELL);
}
// The target of a running reselection has its BCCH read again.
void NearBcchRenewal(u32 vp_GdNotSynchronised) {
  if (!v_rrm_ExitCampedCellTimerRunning) return;
  p_rrm_SearchedCellPtr = p_rrm_TargetCellPtr;
  if (rrm58_23CellSynchronised(4)) {
    rrm81_26SendReadNearBcchReq();
  } else {
    Gd(vp_GdNotSynchronised);
  }
}
// Cause 1 with the candidate being the cell last camped on becomes 2.
void WeakCandidateIsRadioFailure() {
  if (v_rrm_CellReselectReason == RRM_CR_BETTER_CELL && p_rrm_CampedCellPtr != nullptr &&
      p_rrm_CampedCellPtr->bcch_arfcn == v_rrm_LastCampedArfcn) {
    v_rrm_CellReselectReason = RRM_CR_RADIO_FAILURE;
  }
}

// ---------------------------------------------------------------- dedicated states

enum : u8 {
  ERROR_RADIO_LINK = 16, SAPI_0 = 0, SAPI_3 = 3, RELEASE_LOCAL = 1, REL_ACCESS_FAILED = 4, FTM_RELEASE = 2,
  FTM_ACCESS_FAILED = 0x28, PDCH_UPLINK = 1, PDCH_DOWNLINK = 2, PDCH_NONE = 3, MAC_ABORT_PDCH = 17,
  MAC_PROC_UPLINK = 2, ACTION_DOWNLINK_TBF = 4,
};

// Clearing v_rrm_ReestabOngoing matters for what follows in Lro: the synchronisation and BSIC
// handlers continue a re-establishment there while it is 1.
const t_OperationDescriptor* ReleaseToLro() {
  rrm51_02DeallocStoredMessage();
  rrm53_03CreDlReleaseReq(RELEASE_LOCAL, SAPI_0);
  v_rrm_ReestabOngoing = 0;
  return s_rrm_Lro;
}
// Local release of SAPI 3, then of SAPI 0.
void ReleaseBothLocally() {
  rrm53_03CreDlReleaseReq(RELEASE_LOCAL, SAPI_3);
  rrm53_03CreDlReleaseReq(RELEASE_LOCAL, SAPI_0);
}
// An access that answers paging leaves at once: MM gets no release indication and the stored
// message is not freed. Otherwise MM is told first, the cause is recorded, and the message is
// released last.
void AccessGivenUp() {
  if (rrm59_07PagingPerformed()) return;
  rrm54_10CreRrRelInd(SAPI_0, REL_ACCESS_FAILED);
  v_rrm_ftm_LastReleaseOrAbortType = FTM_RELEASE;
  v_rrm_ftm_LastReleaseOrAbortCause = FTM_ACCESS_FAILED;
  rrm51_02DeallocStoredMessage();
}
// With T3174 running, or with failure cause 10, a reselection ordered by the network is continued
// under that cause. In other cases a new one starts for radio failure.
const t_OperationDescriptor* GprsFailureEnd() {
  if (v_rrm_T3174Running || v_rrm_CauseOfPccoFailure == 10) {
    v_rrm_CellReselectReason = RRM_CR_NETWORK_ORDER;
    return rr02_02ContinueCellRes();
  }
  return rr02_03InitCellRes(RRM_CR_RADIO_FAILURE);
}
bool PdchAssignment() { return s_rrm_Assign.pdch_type == PDCH_UPLINK || s_rrm_Assign.pdch_type == PDCH_DOWNLINK; }

// Error during an assignment. On the new channel a packet assignment is aborted through MAC, while
// a circuit one suspends the data link and goes to Asf. Before the new channel, MAC is asked to
// abort if it already knows of the packet assignment; otherwise the assignment is forgotten and
// the link released to Lro. A null result names no next state, as after each abort request to MAC
// here.
const t_OperationDescriptor* AssignmentError() {
  if (v_rrm_L1OnNewChannel == 1) {
    if (PdchAssignment()) {
      rrm70_05CreAbortMacProcedureReq(MAC_ABORT_PDCH);
      return nullptr;
    }
    rrm53_05CreDlSuspendReq();
    return s_rrm_Asf;
  }
  if (v_rrm_L1OnNewChannel != 0) return nullptr;
  if (PdchAssignment() && v_rrm_NotifiedMacPdchAssign) {
    rrm70_05CreAbortMacProcedureReq(MAC_ABORT_PDCH);
    return nullptr;
  }
  if (PdchAssignment()) s_rrm_Assign.pdch_type = PDCH_NONE;
  return ReleaseToLro();
}

// Error while going back from a failed assignment. An uplink assignment made for an uplink MAC
// procedure is forgotten and the link released. A downlink one made for a downlink TBF is left to
// MAC's abort, with no link release here. Other combinations release the link directly.
const t_OperationDescriptor* AssignmentFailureError() {
  if (v_rrm_MacProcedure_Type == MAC_PROC_UPLINK && s_rrm_Assign.pdch_type == PDCH_UPLINK) {
    s_rrm_Assign.pdch_type = PDCH_NONE;
    v_rrm_NotifiedMacPdchAssign = 0;
    return ReleaseToLro();
  }
  if (s_rrm_Assign.pdch_type == PDCH_DOWNLINK && v_rrm_Action == ACTION_DOWNLINK_TBF) {
    rrm70_05CreAbortMacProcedureReq(MAC_ABORT_PDCH);
    return nullptr;
  }
  return ReleaseToLro();
}

// A cell change order's target found synchronised while T3134 runs in Syn:
// reselection onto it.
const t_OperationDescriptor* CellChangeOrderTarget(const t_OperationDescriptor* s) {
  // The tests run from cheap to specific, and a state other than Syn ends them at once, so rr01_10
  // can call this for whatever state is active.
  if (s != s_rrm_Syn || !v_rrm_T3134Running || !rrm59_12IsBsicIndOnRrCcoTargetCell() ||
      !rrm59_13IsRrCcoTargetCellSynchronised()) {
    return nullptr;
  }
  p_rrm_TargetCellPtr = rrm_FindCell(s_rrm_RrCellChangeOrder.arfcn);
  return rr02_03InitCellRes(RRM_CR_NETWORK_ORDER);
}

// PH_ERROR_IND in the access, dedicated and packet transfer states.
const t_OperationDescriptor* DedicatedError(u8 vp_Type) {
  const t_OperationDescriptor* s = rrm_ActiveState();
  if (s == s_rrm_Wl0) {
    AccessGivenUp();
    // In Wl0 the access is given up first, whatever the error type. A radio link error then
    // releases the link and leaves for idle, a downlink signalling failure starts a reselection,
    // and another type names no next state.
    if (vp_Type == ERROR_RADIO_LINK) {
      rrm53_06CreMdlReleaseReq(0);
      return rr02_08ExitEmergencyPacketOrGsmIdle();
    }
    return vp_Type == ERROR_DL_SIGNALLING ? rr02_03InitCellRes(RRM_CR_RADIO_FAILURE) : nullptr;
  }
  // These three states release SAPI 3 before SAPI 0. Wl3 alone has a stored message to free here,
  // and Nrt names no next state, whereas the other two go to Lrt.
  if (In(s, {s_rrm_Wl3, s_rrm_Es3, s_rrm_Nrt})) {
    if (s == s_rrm_Wl3) rrm51_02DeallocStoredMessage();
    ReleaseBothLocally();
    return s == s_rrm_Nrt ? nullptr : s_rrm_Lrt;
  }
  if (s == s_rrm_Nro) {
    rrm53_03CreDlReleaseReq(RELEASE_LOCAL, SAPI_0);
    return nullptr;
  }
  if (s == s_rrm_Asy) {
    // Re-establishment of the old channel makes sense once layer 1 is on the new one; before that
    // the whole link is released.
    if (v_rrm_L1OnNewChannel != 1) return ReleaseToLro();
    rrm52_19CreReestabReq();
    return s_rrm_Hof;
  }
  if (s == s_rrm_Aht) {
    rrm53_05CreDlSuspendReq();
    return s_rrm_Hof;
  }
  if (s == s_rrm_Syn) {
    if (v_rrm_L1OnNewChannel == 1) {
      rrm53_05CreDlSuspendReq();
      return s_rrm_Hof;
    }
    return v_rrm_L1OnNewChannel == 0 ? ReleaseToLro() : nullptr;
  }
  if (s == s_rrm_Es0) {
    rrm53_03CreDlReleaseReq(RELEASE_LOCAL, SAPI_0);
    v_rrm_ReestabOngoing = 0;
    return s_rrm_Lro;
  }
  if (s == s_rrm_Hof) return ReleaseToLro();
  if (s == s_rrm_Ass) return AssignmentError();
  if (s == s_rrm_Asf) return AssignmentFailureError();
  if (s == s_rrm_Wae) {
    // The random access is stopped before it is reported as given up, and T3126 is stopped before
    // the reselection, so that neither runs on into the new cell search.
    rrm52_20CreStopRachReq();
    AccessGivenUp();
    rrm51_10StopTimer(T3126);
    return GprsFailureEnd();
  }
  if (s == s_rrm_Ptr) return GprsFailureEnd();
  return nullptr;
}

// RR_DEACT_REQ's clean-up in the access and dedicated states.
void DedicatedDeactivation(const t_OperationDescriptor* s) {
  if (s == s_rrm_Wae) {
    rrm52_20CreStopRachReq();
    if (!rrm59_07PagingPerformed()) rrm51_02DeallocStoredMessage();
    rrm51_10StopTimer(T3126);
    rrm51_10StopTimer(T3146);
    if (v_rrm_T3178Running) rrm51_10StopTimer(T3178);
    return;
  }
  if (In(s, {s_rrm_Es3, s_rrm_Nrt, s_rrm_Lrt, s_rrm_Wl3})) {
    if (s == s_rrm_Wl3) rrm51_02DeallocStoredMessage();
    rrm53_06CreMdlReleaseReq(1);
  } else if (s == s_rrm_Lro) {
    rrm54_14DallocEstMsg();
  } else if (s == s_rrm_Wl0) {
    if (!rrm59_07PagingPerformed()) rrm51_02DeallocStoredMessage();
  } else if (s == s_rrm_Ass) {
    if (p_rrm_PdchAssignMsgPtr != nullptr) rrm51_02DeallocStoredMessage();
  }
  rrm53_06CreMdlReleaseReq(0);
}

}  // namespace

// ---------------------------------------------------------------- layer-1 results

RRM_HANDLER(rr01_08All_MPH_SYNC_ERROR_IND) {
  rrm_Take(pp_Object);
  const t_OperationDescriptor* s = rrm_ActiveState();
  if (s == s_rrm_Null) return nullptr;
  if (s == s_rrm_Sel) {
    if (!v_rrm_TimerPowerReqRunning && Valid(3) && Reached(2)) SelCarrierFailed();
    return nullptr;
  }
  if (s == s_rrm_Cch) {
    // A failure of kind 1 at its limit ends the present attempt and moves the reselection on. A
    // failed neighbour is merely booked and marked as tried, and the reselection keeps its
    // candidate.
    if (Valid(1)) {
      if (!Reached(16)) return nullptr;
      Book(0);
      return rr02_02ContinueCellRes();
    }
    if (Near()) {
      if (Reached(6)) {
        Book(0);
        Tried();
      }
      return nullptr;
    }
    if (rrm_CampedInStatus145() && PlmnSearch() && Valid(5)) {
      // The entry held for this carrier is released before the next search step, which is started
      // without leaving Cch.
      SearchCellDone();
      rr02_06SearchNextPlmnCellInReselection();
    }
    return nullptr;
  }
  if (s == s_rrm_Gap) {
    if (Valid(5)) {
      SearchCellDone();
      return rr02_05SearchNextPlmnCell();
    }
    if (Valid(3)) return rr02_05SearchNextPlmnCell();
    if (Near() && Reached(6)) {
      Book(0);
      Context(0);
    }
    return nullptr;
  }
  if (s == s_rrm_Lro) {
    if (Valid(1)) {
      if (Reached(12)) {
        Book(0);
        // Without a running re-establishment Lro is a plain release: the failure is booked, but no
        // other cell is tried.
        if (v_rrm_ReestabOngoing == 1) {
          Tried();
          return rr02_09ContinueReestablishment();
        }
      }
    } else if (Near() && Reached(12)) {
      Book(0);
      if (v_rrm_ReestabOngoing == 1) Tried();
    }
    return nullptr;
  }
  const bool vl_Idle = In(s, {s_rrm_Idl, s_rrm_Emi, s_rrm_I51, s_rrm_I52, s_rrm_Ptr});
  // Stored ahead of the neighbour test, so packet states record the result even when the cell is
  // not a valid neighbour or its limit is not reached.
  if (In(s, {s_rrm_I51, s_rrm_I52, s_rrm_Ptr})) rrm83_15StoreSyncResults(2);
  if (vl_Idle || In(s, {s_rrm_Wae, s_rrm_Wl0})) {
    if (Near() && Reached(6)) {
      Book(0);
      // The idle states ask for a new context after the cell list has changed. In the access
      // states Wae and Wl0 the list is updated alone.
      if (vl_Idle) Context(0);
    }
    return nullptr;
  }
  if (Near() && Reached(20)) Book(0);
  return nullptr;
}

RRM_HANDLER(rr01_10All_MPH_BSIC_IND) {
  rrm_Take(pp_Object);
  const t_OperationDescriptor* s = rrm_ActiveState();
  if (s == s_rrm_Sel) {
    if (v_rrm_TimerPowerReqRunning || !Valid(3)) return nullptr;
    // Each valid BSIC result restarts the time allowed for reading the BCCH. A bad one below the
    // limit leaves the timer running; at the limit it is stopped before the next carrier is
    // chosen, so that it can't expire for the wrong one.
    rrm51_09StartTimer(T_RRM_TIME_TO_READ_BCCH);
    if (BsicGood()) {
      rrm60_13AddCellInWhiteList();
    } else if (Reached(1)) {
      rrm51_10StopTimer(T_RRM_TIME_TO_READ_BCCH);
      SelCarrierFailed();
    }
    return nullptr;
  }
  if (s == s_rrm_Emi) {
    if (!Near()) return nullptr;
    if (BsicGood()) {
      // In Emi an unchanged BSIC asks for context 10 and stores nothing; a changed one is stored
      // and no context is asked for.
      if (rrm52_30BsicUnchanged()) {
        Context(10);
      } else {
        rrm52_27StoreBsicData();
      }
    } else if (Reached(7)) {
      Book(1);
      Context(0);
    }
    return nullptr;
  }
  if (s == s_rrm_Cch) {
    if (Valid(1)) {
      if (BsicGood()) {
        rrm52_27StoreBsicData();
        WeakCause();
      } else if (Reached(17)) {
        Book(1);
        // The cause must be corrected before rr02_02ContinueCellRes goes on with it.
        WeakCause();
        return rr02_02ContinueCellRes();
      }
    } else if (Near()) {
      if (BsicGood()) {
        rrm52_27StoreBsicData();
      } else if (Reached(7)) {
        Book(1);
        Tried();
      }
    } else if (rrm_CampedInStatus145() && PlmnSearch() && Valid(5) && !BsicGood()) {
      SearchCellDone();
      rr02_06SearchNextPlmnCellInReselection();
    }
    return nullptr;
  }
  if (s == s_rrm_Gap) {
    if (Valid(5)) {
      if (BsicGood()) return nullptr;
      SearchCellDone();
      return rr02_05SearchNextPlmnCell();
    }
    if (Valid(3)) {
      if (!BsicGood() && Reached(1)) return rr02_05SearchNextPlmnCell();
      rrm60_13AddCellInWhiteList();
      return nullptr;
    }
    if (Valid(1)) {
      if (BsicGood()) {
        rrm52_27StoreBsicData();
      } else if (Reached(4)) {
        // The kind 1 cell can no longer be read at its limit, so the PLMN search is left for a
        // reselection.
        return rr02_03InitCellRes(RRM_CR_BCCH_FAILURE);
      }
    } else if (Near()) {
      if (BsicGood()) {
        rrm52_27StoreBsicData();
      } else if (Reached(7)) {
        Book(1);
        Context(0);
      }
    }
    return nullptr;
  }
  if (s == s_rrm_Lro) {
    if (!Valid(1)) return nullptr;
    if (BsicGood()) {
      rrm52_27StoreBsicData();
    } else if (Reached(13) && v_rrm_ReestabOngoing == 1) {
      Tried();
      return rr02_09ContinueReestablishment();
    }
    return nullptr;
  }
  const bool vl_Dedicated = In(s, {s_rrm_Asy, s_rrm_Aht, s_rrm_Syn, s_rrm_Hof, s_rrm_Wl3, s_rrm_Lrt, s_rrm_Ass,
                                   s_rrm_Asf, s_rrm_Es0, s_rrm_Es3, s_rrm_Nro, s_rrm_Nrt});
  if (!Near()) return CellChangeOrderTarget(s);
  const bool vl_Good = BsicGood();
  if (In(s, {s_rrm_Idl, s_rrm_I51, s_rrm_I52, s_rrm_Ptr, s_rrm_Psa})) {
    if (vl_Good) {
      rrm52_27StoreBsicData();
    } else if (Reached(7)) {
      Book(1);
      Context(0);
      WeakCause();
    }
    return nullptr;
  }
  if (vl_Dedicated || In(s, {s_rrm_Wae, s_rrm_Wl0})) {
    if (vl_Good) {
      rrm52_27StoreBsicData();
      // The network colour code is the upper three of the BSIC's six bits, and bit NCC of
      // v_rrm_PlmnsPermitted allows it. Example: BSIC 0x2D gives 0x2D >> 3 & 7 = 5; with permitted
      // 0x20 the bit is 1 and the cell stays, with 0x0F it is 0 and the cell is booked with 3.
      const u8 vl_Ncc = rrm_Body(p_rrm_InFsmMsgPtr)[2] >> 3 & 7;
      if (vl_Dedicated && !(v_rrm_PlmnsPermitted >> vl_Ncc & 1)) Book(3);
    } else if (Reached(19)) {
      Book(1);
    }
  }
  // Reached also after the neighbour has been handled, so one BSIC result can both update the cell
  // list and complete a cell change order.
  return CellChangeOrderTarget(s);
}

RRM_HANDLER(rr01_09All_MPH_ERROR_IND) {
  rrm_Take(pp_Object);
  const u8 vl_Type = rrm52_23ErrorType();
  // Done before the state is looked at: measurement orders of the lost cell are dropped in every
  // state.
  if (vl_Type == ERROR_DL_SIGNALLING) ClearPmo();
  const t_OperationDescriptor* s = rrm_ActiveState();
  if (In(s, {s_rrm_Emi, s_rrm_Gap, s_rrm_Idl})) {
    // T3174 running means that a cell change ordered by the network is under way, so the
    // reselection continues with that cause instead of starting afresh.
    if (v_rrm_T3174Running) {
      v_rrm_CellReselectReason = RRM_CR_NETWORK_ORDER;
      return rr02_02ContinueCellRes();
    }
    return rr02_03InitCellRes(RRM_CR_RADIO_FAILURE);
  }
  if (s == s_rrm_Cch) {
    if (v_rrm_T3174Running) {
      v_rrm_CellReselectReason = RRM_CR_NETWORK_ORDER;
    } else {
      WeakCandidateIsRadioFailure();
    }
    return rr02_02ContinueCellRes();
  }
  return DedicatedError(vl_Type);
}

RRM_HANDLER(rr01_19All_PH_PACK_ERROR_IND) {
  rrm_Take(pp_Object);
  ClearPmo();
  // Cleared whatever the state, so system information noted as received before the error no longer
  // counts.
  v_rrm_ReceivedSysinfoFlags = 0;
  const t_OperationDescriptor* s = rrm_ActiveState();
  if (s == s_rrm_Wl0) {
    AccessGivenUp();
    return v_rrm_T3134Running ? ReturnToOldCell() : rr02_03InitCellRes(RRM_CR_RADIO_FAILURE);
  }
  if (s == s_rrm_Wae) {
    // Wae has three cases. An uplink TBF access is reported to MAC as failed and its timers are
    // stopped. An access not waiting for a second assignment part stops the random access and is
    // given up. One waiting for the second downlink part has just that timer to stop.
    if (rrm42_12AccessIsForUlTbf()) {
      rrm70_04CreStartMacProcedureErr(MAC_ERR_PACKET_LAYER_1);
      for (t_rrm_timer_event t : {T3146, T_WAIT_2ND_DL_TBF_IA, T_WAIT_2ND_UL_TBF_IA})
        if (rrm51_11TimerRunning(t)) rrm51_10StopTimer(t);
    } else if (!rrm42_15WaitingFor2ndIaPartForDlTbf()) {
      rrm52_20CreStopRachReq();
      AccessGivenUp();
      rrm51_10StopTimer(T3126);
    } else if (rrm51_11TimerRunning(T_WAIT_2ND_DL_TBF_IA)) {
      rrm51_10StopTimer(T_WAIT_2ND_DL_TBF_IA);
    }
    return v_rrm_T3134Running ? ReturnToOldCell() : GprsFailureEnd();
  }
  if (In(s, {s_rrm_Emi, s_rrm_Gap})) {
    v_rrm_CellReselectReason = RRM_CR_NETWORK_ORDER;
    return v_rrm_T3174Running ? rr02_02ContinueCellRes() : rr02_03InitCellRes(RRM_CR_RADIO_FAILURE);
  }
  if (In(s, {s_rrm_Idl, s_rrm_I51, s_rrm_I52, s_rrm_Ptr})) {
    v_rrm_GprsParamRecdInPmo = 0;
    // Tested before the order's data are reset, because the way back marks and uses them.
    if (v_rrm_T3134Running) return ReturnToOldCell();
    rrm59_15ResetRrCcoData();
    return GprsFailureEnd();
  }
  if (In(s, {s_rrm_Psa, s_rrm_Cch})) {
    WeakCandidateIsRadioFailure();
    // The tests run in order of precedence. T3176 comes first and also cancels the pending failure
    // report; then a running T3134 leads back to the old cell; then a failure on that way back
    // drops the order. An ordinary reselection is continued when none of these applies.
    if (v_rrm_T3176Running) {
      rrm51_10StopTimer(T3176);
      v_rrm_CellChangeFailureReportPending = 0;
      return rr02_03InitCellRes(RRM_CR_RADIO_FAILURE);
    }
    if (v_rrm_T3134Running) return ReturnToOldCell();
    if (s_rrm_RrCellChangeOrder.returnToOldCell == 1) {
      rrm59_15ResetRrCcoData();
      return rr02_03InitCellRes(RRM_CR_RADIO_FAILURE);
    }
    return rr02_02ContinueCellRes();
  }
  return nullptr;
}

RRM_HANDLER(rr01_13All_MPH_POWER_IND) {
  const T_FsmMsg* m = rrm_Take(pp_Object);
  const auto* b = rrm_BodyAs<const Ph_PowerInd_t>(p_rrm_InFsmMsgPtr);
  // Counts the entries the message really holds. A length no larger than the header gives 0, which
  // also keeps the unsigned subtraction from wrapping. The loop takes the smaller of this and
  // PH_POWER_ENTRIES, and may end sooner at an RRM_ARFCN_NONE entry.
  const u32 vl_Room = m->v_Length > sizeof(t_MsgHeader) ? (m->v_Length - sizeof(t_MsgHeader)) / sizeof(Measure_t) : 0;
  const u32 vl_Max = vl_Room < PH_POWER_ENTRIES ? vl_Room : u32{PH_POWER_ENTRIES};
  for (u32 i = 0; i < vl_Max; ++i) {
    const T_radio_freq_no a = b->Meas[i].Arfcn;
    if (a == RRM_ARFCN_NONE) break;
    rrm51_34PutRxlevInLevelList(a, b->Meas[i].RxLev, RRM_LEVEL_FROM_CAMPAIGN);
  }
  rrm63_42SynchCellListWithPowerInd();
  if (v_rrm_BaListNoService != 1 && !v_rrm_FastPwr) {
    T_FreqBandReq& r = v_rrm_FreqBandReq;
    // One campaign per listed band, a zero ending the list. Example: with two bands and a zero,
    // the first result moves index from 0 to 1 and requests the second band; the next moves it to
    // 2, finds zero and goes on below. Until then no state acts on the levels.
    if (++r.index < sizeof r.List && r.List[r.index] != 0) {
      rrm52_42CreNextPowerReq(r.synchro_type);
      return nullptr;
    }
  }
  v_rrm_FastPwr = 0;
  v_rrm_PowerCampaignOccur = 0;
  rrm_SetFlag(RRM_POWER_IND_RECEIVED);
  const t_OperationDescriptor* s = rrm_ActiveState();
  if (s == s_rrm_Gap) {
    if (v_rrm_CampedStatus == RRM_NOT_CAMPED) {
      rrm52_26SortPowerCnf();
      return rr02_05SearchNextPlmnCell();
    }
    // A result of 1 keeps RR in Gap. Otherwise the search is over: one search flag is cleared, the
    // home PLMN search having precedence, and RR returns to the idle state that fits its camped
    // status.
    if (rrm63_02CreMultiCtxReq(14) == 1) return s_rrm_Gap;
    if (rrm_Flag(RRM_HPLMN_SEARCH)) {
      rrm_ClearFlag(RRM_HPLMN_SEARCH);
    } else if (rrm_Flag(RRM_ALL_PLMNS_SEARCH)) {
      rrm_ClearFlag(RRM_ALL_PLMNS_SEARCH);
      rrm51_10StopTimer(T_RRM_PLMN_REQ);
      // The search flag is cleared and the request timer stopped before MM gets the list, so the
      // finished search can't also be ended by the timer.
      rrm54_08CreRrGetPlmnCnf();
    }
    switch (v_rrm_CampedStatus) {
      case RRM_CAMPED_NORMAL: return s_rrm_Idl;
      case RRM_CAMPED_ANY: return s_rrm_Emi;
      case RRM_PACKET_IDLE_CCCH: return s_rrm_I51;
      case RRM_PACKET_IDLE_PCCCH: return s_rrm_I52;
      default:
        Gd(GD_POWER_END_STATUS);
        return nullptr;
    }
  }
  if (s == s_rrm_Emi) {
    Context(8);
  } else if (s == s_rrm_Sel) {
    rrm52_26SortPowerCnf();
    rr02_04SearchCell();
  } else if (s == s_rrm_Psa) {
    // Psa does not use the campaign, so the mark set a few steps above is taken back.
    rrm_ClearFlag(RRM_POWER_IND_RECEIVED);
  }
  return nullptr;
}

namespace {
// Acts on entering or leaving reorganisation alone. Example: mode 1 received while 0 is stored
// changes nothing, not even the stored value; 2 received then stores 2; 0 after that is the way
// back, which resumes SMSCB listening in the matching idle state. Values above 2 are ignored.
void PageMode(bool vp_Packet) {
  const u8 m = rrm_Body(p_rrm_InFsmMsgPtr)[0];
  const bool vl_Back = m <= 1 && v_rrm_PageMode == 2;
  const bool vl_Reorg = m == 2 && v_rrm_PageMode <= 1;
  if (!vl_Back && !vl_Reorg) return;
  if (vp_Packet && In(rrm_ActiveState(), {s_rrm_I51, s_rrm_I52})) NearBcchRenewal(GD_PAGE_MODE_TARGET);
  v_rrm_PageMode = m;
  if (vl_Reorg) return;
  if (rrm_ActiveState() == (vp_Packet ? s_rrm_I51 : s_rrm_Idl)) rr02_10SmscbToListen();
  v_rrm_PowerCampaignOccur = 0;
}
}  // namespace

RRM_HANDLER(rr01_35All_PH_PAGE_MODE_IND) {
  rrm_Take(pp_Object);
  PageMode(false);
  return nullptr;
}

RRM_HANDLER(rr01_29All_PH_PACK_PAGE_MODE_IND) {
  rrm_Take(pp_Object);
  PageMode(true);
  return nullptr;
}

// ---------------------------------------------------------------- deactivation and user events

RRM_HANDLER(rr01_04All_RR_DEACT_REQ) {
  rrm_Take(pp_Object);
  const t_OperationDescriptor* s = rrm_ActiveState();
  auto stop3178 = [] {
    if (v_rrm_T3178Running) rrm51_10StopTimer(T3178);
  };
  if (s == s_rrm_Sel) {
    rrm51_10StopTimer(T_RRM_POWER_REQ);
    stop3178();
    rrm51_10StopTimer(T_RRM_TIME_TO_READ_BCCH);
  } else if (In(s, {s_rrm_Emi, s_rrm_Idl, s_rrm_Null})) {
    stop3178();
  } else if (s == s_rrm_Cch) {
    rrm51_10StopTimer(T_RRM_CELL_RES);
    rrm51_10StopTimer(T_RRM_CR_CAMP_ALLOW);
    stop3178();
  } else if (s == s_rrm_Gap) {
    rr02_11RejectPlmnSearch(0);
    stop3178();
  } else if (In(s, {s_rrm_I51, s_rrm_I52})) {
    rrm51_10StopTimer(T_PSI_1_13);
    stop3178();
  } else if (s == s_rrm_Psa) {
    rrm51_10StopTimer(T_RRM_CELL_RES);
    rrm51_10StopTimer(T_RRM_CR_CAMP_ALLOW);
    rrm51_10StopTimer(T_RRM_ABNORMAL_RESEL);
    rrm51_10StopTimer(T_PSI_1_13);
    stop3178();
  } else {
    DedicatedDeactivation(s);
  }
  if (v_rrm_TimerPowerReqRunning == 1) rrm51_10StopTimer(T_RRM_POWER_REQ);
  if (v_rrm_T3174Running) rrm51_10StopTimer(T3174);
  if (v_rrm_T3176Running) rrm51_10StopTimer(T3176);
  // rr01_11 sets this flag when the timer expires, so a clear flag means the timer may still be
  // running.
  if (!rrm_Flag(RRM_DECODE_FULL_BCCH)) rrm51_10StopTimer(T_RRM_DECODE_FULL_BCCH);
  rrm60_22Init();
  rrm52_12CreInitReq();
  rrm80_20NMOChangeIndNeeded(3);
  rrm55_03sendFieldBarInfoToMMI(1);
  return nullptr;
}

RRM_HANDLER(rr01_02All_RR_TDA_KBD_IND) {
  rrm_Take(pp_Object);
  const t_OperationDescriptor* s = rrm_ActiveState();
  if (s == s_rrm_Emi) {
    // A key press starts a new campaign unless no PLMN is requested or a power request timer
    // already runs; the guard timer does not hold it back.
    if (rrm54_19NoPlmnReq() || (v_rrm_TimerPowerReqRunning && !v_rrm_EmiGuardPowerReqRunning)) return nullptr;
    rrm51_41ResetAllPowerLevListSearchStatus(4);
    rrm60_43ResetEmIdleDelays();
    // The ordinary timer is replaced by the Emi one, started after the request.
    rrm51_10StopTimer(T_RRM_POWER_REQ);
    v_rrm_PowerReqIntervall = 0;
    rrm52_18CrePowerReq(2);
    rrm51_09StartTimer(T_RRM_POWER_REQ_EMI);
  } else if (s == s_rrm_Sel) {
    rrm51_41ResetAllPowerLevListSearchStatus(4);
    rr02_16StartMeasCampaign();
  }
  return nullptr;
}

RRM_HANDLER(rr01_06All_CAPI_BAT_INFO_IND) {
  rrm_Take(pp_Object);
  rrm55_02HandleBatteryInfoInd();
  if (rrm_ActiveState() == s_rrm_Sel) rr02_16StartMeasCampaign();
  return nullptr;
}

RRM_HANDLER(rr01_51All_CAPI_RMI_TIMING_ADVANCE_REQ) {
  rrm_Take(pp_Object);
  rrm65_07CreTimingAdvanceCnf();
  return nullptr;
}

// ---------------------------------------------------------------- MM and GMM

RRM_HANDLER(rr01_03All_RR_NEW_LA_PARAM_REQ) {
  rrm_Take(pp_Object);
  const t_OperationDescriptor* s = rrm_ActiveState();
  if (!In(s, {s_rrm_Null, s_rrm_Sel, s_rrm_Emi})) rrm60_42UpdateLaParam();
  const u8* f = rrm_BodyAs<const T_rr_new_la_param_req>(p_rrm_InFsmMsgPtr)->forb_lai_for_national_raom;
  T_rrm_PlmnList& l = s_rrm_PlmnList;
  const u8 k = rrm64_02SearchPlmnInPlmnList(l.Number, f);
  // An index of RRM_PLMN_LIST or more means the PLMN is not listed. The mark is cleared just when
  // the stored LAC is the forbidden one: for an LAI ending in 12 34 the list must hold 0x1234.
  // Another area of the same PLMN leaves it as it was.
  if (k < RRM_PLMN_LIST && l.lac[k] == rtk_GetBe16(f + 3)) l.Plmn[k].CellInfo = 0;
  return nullptr;
}

RRM_HANDLER(rr01_18All_RR_NEW_GPRS_PARAM_REQ) {
  rrm_Take(pp_Object);
  const auto* r = rrm_BodyAs<const T_rr_new_gprs_param_req>(p_rrm_InFsmMsgPtr);
  std::memcpy(a_LastStoredLaiFromPsParamReq, r->stored_rai.lai, 5);
  v_rrm_LastStoredRacFromPsParamReq = r->stored_rai.rac;
  T_ms_identity& m = v_rrm_MsIdentity;
  // Saved before it is overwritten, because the old P-TMSI must keep the flag it was valid with.
  // If the P-TMSI itself is unchanged, the old pair stays as it is and just the current flag is
  // renewed.
  const u8 vl_PtmsiFlag = m.ptmsi_flag;
  m.ptmsi_flag = r->ptmsi_flag;
  if (std::memcmp(m.ptmsi, r->ptmsi, 4) != 0) {
    m.old_ptmsi_flag = vl_PtmsiFlag;
    std::memcpy(m.old_ptmsi, m.ptmsi, 4);
    std::memcpy(m.ptmsi, r->ptmsi, 4);
  }
  const u8 vl_TlliFlag = m.tlli_flag;
  m.tlli_flag = r->tlli_flag;
  const bool vl_Gprs = v_rrm_MsMode != 1 && rrm40_09GprsSupported();
  if (std::memcmp(m.tlli, r->tlli, 4) != 0) {
    m.old_tlli_flag = vl_TlliFlag;
    std::memcpy(m.old_tlli, m.tlli, 4);
    std::memcpy(m.tlli, r->tlli, 4);
    // The uplink is reconfigured when the TLLI has changed, whereas the downlink update below goes
    // out for each request in a GPRS mode.
    if (vl_Gprs) rrm72_01CreUpUpdateConfigReq();
  }
  if (vl_Gprs) rrm72_02CreDwUpdateConfigReq();
  return nullptr;
}

namespace {
// Sends the packet idle request again after v_rrm_NonDrxFlags has changed; in I51 SMSCB listening
// is resumed afterwards. States other than I51 and I52 are left alone.
void RenewPacketIdle() {
  const t_OperationDescriptor* s = rrm_ActiveState();
  if (s == s_rrm_I51) {
    rrm71_02CrePackIdle51Req(1);
    rr02_10SmscbToListen();
  } else if (s == s_rrm_I52) {
    rrm71_03CrePackIdle52Req(2, 0);
  }
}
}  // namespace

RRM_HANDLER(rr01_22All_RR_ATTACH_BEGIN_REQ) {
  rrm_Take(pp_Object);
  v_rrm_NonDrxFlags = static_cast<u8>(v_rrm_NonDrxFlags | 1);
  // Renewed when the attach is the sole reason for non-DRX. Example: flags 0 become 1 and the
  // request goes out; flags 2 become 3 and nothing is sent, as non-DRX already holds. The end of
  // the attach mirrors this: 1 to 0 renews, 3 to 2 does not.
  if (v_rrm_NonDrxFlags == 1) RenewPacketIdle();
  return nullptr;
}

RRM_HANDLER(rr01_23All_RR_ATTACH_END_REQ) {
  rrm_Take(pp_Object);
  v_rrm_NonDrxFlags = static_cast<u8>(v_rrm_NonDrxFlags & ~1);
  if (v_rrm_NonDrxFlags == 0) RenewPacketIdle();
  return nullptr;
}

RRM_HANDLER(rr01_24All_RR_ACT_RSP) {
  rrm_Take(pp_Object);
  const auto* r = rrm_BodyAs<const T_rr_act_rsp>(p_rrm_InFsmMsgPtr);
  const T_cell_info* c = p_rrm_CampedCellPtr;
  // The answer must name the present cell by identity, LAI and RAC. One that belongs to a cell RR
  // has since left is dropped, and RR goes on waiting. The null test has to come first.
  if (c == nullptr || std::memcmp(r->cell_identity, v_rrm_CellIdentity, 2) != 0 ||
      std::memcmp(r->rai.lai, c->lai, 5) != 0 || r->rai.rac != v_rrm_Rac) {
    return nullptr;
  }
  rrm_ClearFlag(RRM_RR_ACT_RSP_AWAITED);
  const t_OperationDescriptor* s = rrm_ActiveState();
  const bool vl_PacketIdle = v_rrm_CampedStatus == RRM_PACKET_IDLE_CCCH || v_rrm_CampedStatus == RRM_PACKET_IDLE_PCCCH;
  // Gap counts as packet idle if the search was started from there, which the camped status still
  // shows.
  if (!(s == s_rrm_I51 || s == s_rrm_I52 || (s == s_rrm_Gap && vl_PacketIdle))) return nullptr;
  if (v_rrm_T3134Running || v_rrm_T3174Running) {
    if (v_rrm_MsMode != 1) rrm70_01CreMacProcedureAllowedReq(1);
    v_rrm_SendMacProcedureAllowed = 0;
    return nullptr;
  }
  if (v_rrm_MsMode != 1) rrm70_01CreMacProcedureAllowedReq(1);
  return nullptr;
}

// ---------------------------------------------------------------- timers

RRM_HANDLER(rr01_11All_T_RRM_DECODE_FULL_BCCH) {
  rrm_Take(pp_Object);
  rrm_SetFlag(RRM_DECODE_FULL_BCCH);
  return nullptr;
}

RRM_HANDLER(rr01_15All_T3122_EXPIRED) {
  rrm_Take(pp_Object);
  v_rrm_AccessAllowed = 1;
  rrm_SetFlag(RRM_EMERGENCY_CALL_ALLOWED);
  rrm_SetFlag(RRM_T3122_HAS_EXPIRED);
  v_rrm_T3122Running = 0;
  return nullptr;
}

RRM_HANDLER(rr01_16All_T3142_EXPIRED) {
  rrm_Take(pp_Object);
  v_rrm_T3142Running = 0;
  // While T3146 runs MAC is not given leave, even though T3142 has ended.
  if (v_rrm_MsMode != 1 && !v_rrm_T3146Running) rrm70_01CreMacProcedureAllowedReq(0);
  return nullptr;
}

// The end of a non-DRX period: DRX again, unless an attach runs.
RRM_HANDLER(rr01_21All_T_NON_DRX_EXPIRED) {
  v_rrm_T_NON_DRX_Running = 0;
  if (v_rrm_NonDrxFlags & NON_DRX_ATTACH) {
    // The attach bit alone survives: flags 3 become 1, and DRX stays off until rr01_23 clears it.
    v_rrm_NonDrxFlags = NON_DRX_ATTACH;
    return nullptr;
  }
  v_rrm_NonDrxFlags = 0;
  RenewPacketIdle();
  rrm72_02CreDwUpdateConfigReq();
  return nullptr;
}

// MAC refused a control block: offered again for the passing causes, else
// given up.
RRM_HANDLER(rr01_26All_RAM_SEND_CTRL_BLOCK_REJ) {
  rrm_Take(pp_Object);
  const u8 vl_Cause = rrm_Body(p_rrm_InFsmMsgPtr)[0];
  // For cause 1 and 0x20 to 0x23 the block is requested again without being encoded anew, and the
  // pending marks stay as they are.
  if (vl_Cause == 1 || (vl_Cause >= 0x20 && vl_Cause <= 0x23)) {
    rrm70_03CreSendCtrlBlockReq();
    return nullptr;
  }
  v_rrm_MacIsReady = 0;
  if (v_rrm_ExtReportPending == 1) v_rrm_ExtReportPending = 0;
  v_rrm_EntireNcReportSent = 1;
  // Unlike the extended report, which is dropped, this one returns to waiting and goes out when
  // MAC is next ready on the old cell.
  if (v_rrm_CellChangeFailureReportPending == 2) v_rrm_CellChangeFailureReportPending = 1;
  return nullptr;
}

// MAC can take a control block: a cell change failure report waiting
// since RR came back to the old cell goes now.
RRM_HANDLER(rr01_20All_RAM_MAC_IS_READY_IND) {
  rrm_Take(pp_Object);
  v_rrm_MacIsReady = 1;
  if (!In(rrm_ActiveState(), {s_rrm_I51, s_rrm_I52, s_rrm_Ptr})) return nullptr;
  const bool vl_OldCell = p_rrm_CampedCellPtr != nullptr && p_rrm_CampedCellPtr->bcch_arfcn == v_rrm_OldCellArfcn;
  if (v_rrm_CellChangeFailureReportPending != 1 || !vl_OldCell) return nullptr;
  rrm84_09SetParamForFailureReport();
  // The parameters must be set before encoding. A negative result leaves the report at 1, so the
  // next ready indication tries again; it becomes 2 once the block has been requested.
  if (rrm86_10Csn1EncodMain(RRM_CSN_CELL_CHG_FAIL, 0) < 0) {
    Gd(GD_PCCF_ENCODE);
    return nullptr;
  }
  rrm70_03CreSendCtrlBlockReq();
  v_rrm_CellChangeFailureReportPending = 2;
  return nullptr;
}

// PSI1 or SI13 not received in time.
RRM_HANDLER(rr01_28All_T_PSI_1_13_EXPIRED) {
  const t_OperationDescriptor* s = rrm_ActiveState();
  if (In(s, {s_rrm_I51, s_rrm_I52, s_rrm_Ptr})) return rr02_03InitCellRes(RRM_CR_PSI_TIMEOUT);
  // During an uplink TBF access the timeout is put off by starting the timer again, so the access
  // is not broken off by a reselection.
  if (s == s_rrm_Wae && rrm42_12AccessIsForUlTbf()) rrm51_09StartTimer(T_PSI_1_13);
  return nullptr;
}

RRM_HANDLER(rr01_31All_RLM_DW_UPDATE_PERSISTENCE_LEVEL_IND) {
  rrm_Take(pp_Object);
  const t_OperationDescriptor* s = rrm_ActiveState();
  if (!In(s, {s_rrm_Ptr, s_rrm_Wae, s_rrm_Wl0})) return nullptr;
  const u16 v = rrm_BodyAs<const t_rld_UpdatePersistenceLevelInd>(p_rrm_InFsmMsgPtr)->v_PersistenceLevel;
  u8 al_New[4];
  // Splits the 16 bits into four levels, the highest four bits first: 0x1234 gives shifts of 12,
  // 8, 4 and 0 and so the levels 1, 2, 3, 4.
  for (u8 i = 0; i < 4; ++i) al_New[i] = static_cast<u8>(v >> (12 - 4 * i) & 15);
  // In Ptr the request takes both the old and the new levels, so it has to go before the copy
  // overwrites the old ones.
  if (s == s_rrm_Ptr) rrm70_12CreUpdatePersistenceLevelReq(v_rrm_PrachPersistenceLevel, al_New);
  std::memcpy(v_rrm_PrachPersistenceLevel, al_New, sizeof al_New);
  return nullptr;
}

RRM_HANDLER(rr01_25All_T3134_EXPIRED) {
  rrm_Take(pp_Object);
  v_rrm_T3134Running = 0;
  const t_OperationDescriptor* s = rrm_ActiveState();
  if (s == s_rrm_Ptr) {
    // In packet transfer MAC has to abort its procedure first, so no reselection is started from
    // here.
    rrm70_05CreAbortMacProcedureReq(8);
    return nullptr;
  }
  if (In(s, {s_rrm_Idl, s_rrm_I51, s_rrm_I52, s_rrm_Wae, s_rrm_Cch, s_rrm_Psa})) {
    if (s == s_rrm_Wae) rrm70_04CreStartMacProcedureErr(16);
    return rr02_03InitCellRes(RRM_CR_OLD_CELL);
  }
  // The code's low octet is zero and takes the state number: state 5 reports 0x0C011905.
  Gd(GD_T3134_STATE | rrm51_26GetDebugCurrentState());
  return nullptr;
}

RRM_HANDLER(rr01_34All_T_RRM_WAITING_FOR_SI13) {
  rrm_Take(pp_Object);
  v_rrm_TimeToWaitForSi13Expired = 1;
  const t_OperationDescriptor* s = rrm_ActiveState();
  if ((s == s_rrm_Idl || s == s_rrm_Gap) && p_rrm_CampedCellPtr != nullptr) {
    T_cell_info* c = p_rrm_CampedCellPtr;
    // Without SI13 the cell is treated as one without GPRS. The indicators are cleared before the
    // idle request and the network mode update, which follow from them.
    c->Si3GprsIndicatorFlag = c->Si4GprsIndicatorFlag = c->Si7GprsIndicatorFlag = c->Si8GprsIndicatorFlag = 0;
    rrm52_11CreIdleReq(RRM_IDLE_NORMAL);
    rrm80_20NMOChangeIndNeeded(3);
    // MM gets a confirmation if its activation request is still open, otherwise an indication of
    // the cell.
    if (v_rrm_ActReqReceived) {
      rrm_SendActCnf();
    } else {
      rrm_SendActInd();
    }
  }
  // The mark is set just for the calls made in this handler and is cleared again at its end in
  // every state.
  v_rrm_TimeToWaitForSi13Expired = 0;
  return nullptr;
}
