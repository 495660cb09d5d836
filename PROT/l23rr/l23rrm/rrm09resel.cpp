// Cell reselection: its start for every cause, the next candidate after a
// failure, the state Cch that reads the candidate, camping on it, the
// return to idle after an access and the cell choice of a GSM reselection.
#include <cstring>

#include "lint.h"
#include "rrm02camp.h"

namespace {

// Carries a cell change from its cause to the newly camped cell. rr02_03InitCellRes takes the
// cause and picks the way to a candidate, and state Cch then reads that cell's system information.
// Blocks of the candidate go through CchSysinfo, which ends in rrm09_07EnterNextState, in limited
// camping or, after a failure, in rr02_02ContinueCellRes for another try; with no cell left,
// rrm41_06StartSelection begins again from a power campaign. The paths share p_rrm_SearchedCellPtr
// (the candidate), p_rrm_CampedCellPtr, v_rrm_CellReselectReason and the guard timers. A returned
// table is the next state; null keeps the present one.
enum : u32 {
  GD_CCH_MESSAGE = 0x0C090100,
  GD_CELL_RES_P900 = 0x0C090300,
  GD_CELL_RES = 0x0C000000,
  GD_CONTINUE_ORDER = 0x0C020200,
  GD_EXIT_NOT_SYNCHRONISED = 0x0C020801,
};

void Gd(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }
void Forget() { lint02_04SetLastServingCell(RRM_ARFCN_NONE); }
bool PlmnSearch() { return rrm_Flag(RRM_HPLMN_SEARCH) || rrm_Flag(RRM_ALL_PLMNS_SEARCH); }
// Tests the pointer first because rrm80_05GprsSupportedIncell reads the row unchecked. With
// v_rrm_MsMode 1 a cell counts as a plain GSM cell, whatever it broadcasts.
bool GprsCell(const T_cell_info* c) { return c != nullptr && rrm80_05GprsSupportedIncell(c) && v_rrm_MsMode != 1; }
const Ph_CcchInd_t* Ccch() { return rrm_BodyAs<const Ph_CcchInd_t>(p_rrm_InFsmMsgPtr); }
bool IsPaging(u8 t) { return t == 0x21 || t == 0x22 || t == 0x24; }
bool IsAssignment(u8 t) { return t == 0x39 || t == 0x3A || t == 0x3F; }
bool IsSi(u8 t) {
  switch (t) {
    case RRM_MT_SI13: case RRM_MT_SI2BIS: case RRM_MT_SI2TER: case RRM_MT_SI1: case RRM_MT_SI2: case RRM_MT_SI3:
    case RRM_MT_SI4: case RRM_MT_SI7: case RRM_MT_SI8:
      return true;
    default: return false;
  }
}
// Tells rr02_02ContinueCellRes how to mark the failed cell: by the ARFCN of the message in hand,
// or, for a timer expiry or no message, through the camped-cell pointer.
bool InputHasArfcn() {
  const T_FsmMsg* m = p_rrm_InFsmMsgPtr;
  if (m == nullptr) return false;
  const t_OperationType op = m->v_OperationType;
  return op == PH_CCCH_IND || op == PH_BSIC_IND || op == PH_SYNC_ERROR_IND;
}

// Flag values 0 and 1 leave the timer and the layer-1 configuration alone. For other values the
// flags are cleared before the configuration request is built, so that it goes out after the
// change.
void EndNonDrx() {
  if (v_rrm_NonDrxFlags == 0 || v_rrm_NonDrxFlags == 1) return;
  rrm51_10StopTimer(T_NON_DRX);
  v_rrm_NonDrxFlags = 0;
  rrm72_02CreDwUpdateConfigReq();
}

// The searched cell becomes the cell layer 1 camps on.
void CampOnSearched() {
  // Without a searched cell the old camped cell stays, so the pointer is not lost here.
  if (p_rrm_SearchedCellPtr != nullptr) p_rrm_CampedCellPtr = p_rrm_SearchedCellPtr;
}

// Reads the candidate: BCCH first when not synchronised, else idle on it.
const t_OperationDescriptor* ReadCandidate() {
  // The searched cell must be set, as its row is read here. The status is the top two bits of
  // bsic: 0x12 gives 0, synchronised, while 0x52 gives 1 and the BCCH has to be requested first.
  if (rrm_SyncStatus(p_rrm_SearchedCellPtr) != RRM_SYNC_OK) {
    rrm52_13CreIsBcchReq(6);
  } else {
    CampOnSearched();
    rrm52_11CreIdleReq(2);
  }
  rrm80_20NMOChangeIndNeeded(3);
  Forget();
  return s_rrm_Cch;
}

// Cause 4 with a synchronised candidate whose PLMN is known: camped at once,
// in packet idle when the cell's GPRS data are at hand (so that GMM's answer
// to the indication lets MAC start again), else in GSM idle.
const t_OperationDescriptor* CampAtOnce() {
  CampOnSearched();
  v_rrm_CellReselectReason = RRM_CR_NONE;
  rrm_SendActInd();
  rrm58_44UpdateLaChangeCounter();
  s_rrm_NMR[0] = 0;
  T_cell_info* c = p_rrm_CampedCellPtr;
  const auto vl_InPacketIdle = [] {
    rrm51_09StartTimer(T_RRM_PSI_1_13_TO_BE_DECODED);
    v_rrm_PSI_1_13_RECEIPT = 1;
  };
  // The order matters: a PBCCH wins over a known SI13 position, and GSM idle is left for cells
  // with neither or for a handset in mode 1.
  if (GprsCell(c) && c->PbcchPresentFlag) {
    rrm83_04SetMeasModeForNewCell();
    rrm71_03CrePackIdle52Req(2, 0);
    rrm40_53UpdateBalist();
    rrm80_20NMOChangeIndNeeded(1);
    vl_InPacketIdle();
    return s_rrm_I52;
  }
  if (GprsCell(c) && c->Si13PositionKnownFlag) {
    rrm40_85GetSI2ter2bisIfPresent(3);
    // Without a usable change mark the handset waits in GSM idle with request mode 2, the same
    // pair that rrm09_07EnterNextState uses while SI13 is still to come.
    if (v_rrm_BcchChangeMark == 0xFF) {
      rrm71_02CrePackIdle51Req(2);
      rrm80_20NMOChangeIndNeeded(2);
      rr02_10SmscbToListen();
      return s_rrm_Idl;
    }
    rrm83_04SetMeasModeForNewCell();
    rrm71_02CrePackIdle51Req(1);
    rrm83_29UpdateBaListPmoPcco();
    rrm80_20NMOChangeIndNeeded(1);
    vl_InPacketIdle();
    rr02_10SmscbToListen();
    return s_rrm_I51;
  }
  rrm52_11CreIdleReq(RRM_IDLE_NORMAL);
  // Skipped in just one case: the cell offers GPRS but v_rrm_MsMode is 1.
  if (GprsCell(c) || !rrm80_05GprsSupportedIncell(c)) rrm80_20NMOChangeIndNeeded(3);
  rr02_10SmscbToListen();
  return s_rrm_Idl;
}

// Return to idle after an access, with three ways on: an unsynchronised candidate has its BCCH
// read in Cch, a synchronised one with a known PLMN is camped on at once, and otherwise the
// handset idles on it while Cch reads the rest. A pending full BCCH decode rules out camping at
// once.
const t_OperationDescriptor* BackToIdle() {
  if (rrm58_29ReselectCellLeft() != 1) return rrm41_06StartSelection();
  T_cell_info* f = p_rrm_SearchedCellPtr;
  if (rrm_SyncStatus(f) != RRM_SYNC_OK) {
    if (rrm_Flag(RRM_DECODE_FULL_BCCH)) rrm51_10StopTimer(T_RRM_DECODE_FULL_BCCH);
    rrm52_13CreIsBcchReq(6);
    rrm80_20NMOChangeIndNeeded(3);
    rr09_06StartReSelection();
    Forget();
    return s_rrm_Cch;
  }
  if (!rr62_05NoPlmnDecoded(f->lai) && !rrm_Flag(RRM_DECODE_FULL_BCCH)) return CampAtOnce();
  if (rrm_Flag(RRM_DECODE_FULL_BCCH)) rrm51_10StopTimer(T_RRM_DECODE_FULL_BCCH);
  CampOnSearched();
  rrm52_11CreIdleReq(rrm60_31SelectedPlmn(f->lai) ? 4 : 2);
  if (v_rrm_MsMode != 1) rrm80_20NMOChangeIndNeeded(3);
  rr09_06StartReSelection();
  Forget();
  return s_rrm_Cch;
}

// The way to the new PLMN depends on the state that was active when the request came, so
// rrm_ActiveState is read before any state is returned.
const t_OperationDescriptor* NewPlmnReselection() {
  if (!rrm_Flag(RRM_DECODE_FULL_BCCH)) rrm51_10StopTimer(T_RRM_DECODE_FULL_BCCH);
  const t_OperationDescriptor* st = rrm_ActiveState();
  // No PLMN is wanted: from Idl or I51 the handset goes straight to limited service and MM gets a
  // reject with the list; from I52 or Lro the cell is read again in Cch. Other states fall through
  // to the cases below.
  if (rrm54_19NoPlmnReq()) {
    if (st == s_rrm_Idl || st == s_rrm_I51) {
      rrm52_11CreIdleReq(RRM_IDLE_ANY_CELL);
      rrm80_20NMOChangeIndNeeded(3);
      rrm54_05CreRrActRej(true);
      Forget();
      return s_rrm_Emi;
    }
    if (st == s_rrm_I52 || st == s_rrm_Lro) {
      rrm52_11CreIdleReq(2);
      rrm80_20NMOChangeIndNeeded(3);
      return s_rrm_Cch;
    }
  }
  // Packet idle states drop the cell databases and start a fresh power campaign. I51 and I52 get
  // here only with a PLMN request, since the block above returns for them otherwise.
  if (st == s_rrm_I51 || st == s_rrm_I52 || st == s_rrm_Psa) {
    v_rrm_PowerReqIntervall = 0;
    rrm60_19DeleteCellDataBases(1);
    rrm55_03sendFieldBarInfoToMMI(1);
    rrm80_20NMOChangeIndNeeded(3);
    v_rrm_BaList = rrm54_01BaListFound();
    rrm52_18CrePowerReq(0);
    return s_rrm_Sel;
  }
  // A running packet transfer must be aborted first, so the state stays as it is and no target
  // cell is left set.
  if (st == s_rrm_Ptr) {
    p_rrm_TargetCellPtr = nullptr;
    rrm70_05CreAbortMacProcedureReq(3);
    return nullptr;
  }
  if (!rrm58_23CellSynchronised(4)) {
    rrm52_13CreIsBcchReq(6);
    rrm80_20NMOChangeIndNeeded(3);
  } else {
    rrm52_11CreIdleReq(2);
    rrm80_20NMOChangeIndNeeded(3);
    rr09_06StartReSelection();
  }
  Forget();
  return s_rrm_Cch;
}

// A paging for the handset read on the candidate waits for the new cell.
void KeepPaging() {
  // Just one paging is kept: a newer one replaces the older, whose memory is released first. The
  // copy starts at the header, so v_Length is taken as the size of header and body together.
  // rrm09_07EnterNextState hands it on through rrm51_13SendKeptMessage.
  if (p_rrm_KeptPagMessagePtr != nullptr) RtkReleaseMemory(p_rrm_KeptPagMessagePtr);
  const u16 vl_Length = p_rrm_InFsmMsgPtr->v_Length;
  p_rrm_KeptPagMessagePtr = static_cast<T_FsmMsg*>(RtkGetMemory(vl_Length));
  std::memcpy(p_rrm_KeptPagMessagePtr, p_rrm_InFsmMsgPtr, vl_Length);
}

// Does nothing for an ARFCN that is not in the table. The pointer is cleared after the release so
// that the same SI2 is not released twice.
void FreeFalseNear(T_radio_freq_no vp_Arfcn) {
  u8 i = 0;
  if (!rrm51_30IsArfcnInFalseNearInfo(vp_Arfcn, &i)) return;
  T_rrm_FalseNearInfo& e = a_rrm_FalseNearInfo[i];
  e.arfcn = RRM_ARFCN_NONE;
  e.RecvFalseNearSysinfoFlags = 0;
  if (e.msgPtr != nullptr) RtkReleaseMemory(e.msgPtr);
  e.msgPtr = nullptr;
}

// Limited-service camping on an accepted candidate.
const t_OperationDescriptor* CampLimited(bool vp_Reject) {
  if (vp_Reject) rrm54_05CreRrActRej(true);
  rrm52_11CreIdleReq(RRM_IDLE_ANY_CELL);
  rrm80_20NMOChangeIndNeeded(3);
  rrm63_02CreMultiCtxReq(4);
  rrm51_10StopTimer(T_RRM_CR_CAMP_ALLOW);
  // rr09_04 makes this call when T_RRM_CR_CAMP_ALLOW expires; as the timer was just stopped, it
  // has to be made here.
  rrm58_14AllowCampedCell();
  // The emergency-idle timer is started only when no power-request timer runs already, so a
  // running campaign interval is not disturbed.
  if (!v_rrm_TimerPowerReqRunning) {
    rrm_SetFlag(RRM_EMI_GUARD_TIMER_RUNNING);
    rrm51_09StartTimer(T_RRM_POWER_REQ_EMI);
  }
  v_rrm_CellReselectReason = RRM_CR_NONE;
  return s_rrm_Emi;
}

// Evaluates one system information block of the candidate. It rejects the cell as early as SI3
// allows, waits with null while blocks are outstanding, and only then checks acceptance and PLMN
// to choose between normal and limited camping.
const t_OperationDescriptor* CchSysinfo(u8 vp_Type) {
  T_cell_info* n = p_rrm_CampedCellPtr;
  if (vp_Type == RRM_MT_SI13 && v_rrm_MsMode == 1) return nullptr;
  rrm57_09StoreSysinfo(RRM_STORE_CAMPED, 2);
  // Taken from the global again, so the code below works on the row that is camped after the
  // store.
  n = p_rrm_CampedCellPtr;
  // With a PBCCH the rest of the BCCH is not needed: SI13 and SI1 are enough, and the PSI reading
  // in Psa takes over.
  if (vp_Type == RRM_MT_SI13 && n->PbcchPresentFlag && (v_rrm_ReceivedSysinfoFlags & RRM_SI_FLAG_SI1) &&
      rrm57_08SelectedPlmn()) {
    return rrm09_07EnterNextState();
  }
  // Bis and ter parts that layer 1 is not decoding must not be waited for, so their announcements
  // are dropped before completeness is checked. With decoding bits 0x20 and flags 0x00AF the bis
  // mark stays and the ter mark goes, giving 0x002F.
  if (!(v_rrm_SysinfoL1IsDecoding & 0x20)) v_rrm_ReceivedSysinfoFlags &= static_cast<u16>(~RRM_SI_FLAG_SI2BIS_ANNOUNCED);
  if (!(v_rrm_SysinfoL1IsDecoding & 0x80)) v_rrm_ReceivedSysinfoFlags &= static_cast<u16>(~RRM_SI_FLAG_SI2TER_ANNOUNCED);
  if (vp_Type == RRM_MT_SI3) {
    const u8* d = Ccch()->Data;
    // The rest octets are the last four of the 23-octet block, 19 to 22. Result 0 resets the C2
    // parameters, or values of an earlier reading would still shape the cell's ranking.
    if (rrm57_32DecodeSiRestOctets(d + 19, 4, n, RRM_MT_SI3) == 0) {
      n->cell_bar_qualify = 0;
      n->cell_reselect_offset = 0;
      n->temporary_offset = 0;
      n->penalty_time = 0;
    }
    // A barred cell is still usable as a low-priority cell, or in test mode on the home PLMN with
    // class 15 barred; all three exemptions must fail for it to be refused.
    const bool vl_Barred = !rrm58_20CellNotBarred() && !rrm58_34CellLowPriority() &&
                           !(rrm58_37CellTestMode() && rrm58_38HomePlmn() && rrm58_39Acc15Barred());
    // Returning to the old cell after a cell change order is allowed with a C1 that is not
    // positive, but barring still counts.
    const bool vl_OldCell = v_rrm_CellReselectReason == RRM_CR_OLD_CELL && rrm59_16IsRrCcoReturnToOldCell();
    if (vl_Barred || (!rrm60_14C1Positive() && !vl_OldCell)) return rr02_02ContinueCellRes();
  }
  if (!rrm57_17SysinfoCompleted()) return nullptr;
  if (!rrm58_17CellChangeAccepted()) return rr02_02ContinueCellRes();
  rrm51_10StopTimer(T_RRM_CELL_RES);
  rrm51_10StopTimer(T_RRM_ABNORMAL_RESEL);
  rrm55_FieldStrengthIfChanged();
  // Another PLMN gives limited service only. MM is sent a reject unless a search for all PLMNs is
  // running, which has its own answer to give.
  if (!rrm57_08SelectedPlmn()) return CampLimited(!rrm_Flag(RRM_ALL_PLMNS_SEARCH));
  if (v_rrm_CampedStatus == RRM_CAMPED_ANY && rrm_Flag(RRM_ALL_PLMNS_SEARCH)) return CampLimited(false);
  return rrm09_07EnterNextState();
}

// Bad frames of the candidate, a near cell or a searched carrier.
const t_OperationDescriptor* CchBadFrame() {
  // Single bad frames are tolerated; the candidate is given up when its counter reaches the limit.
  if (rrm52_24IndMessageValid(1, PH_CCCH_IND)) {
    if (!rrm60_27MaxValueReached(18)) return nullptr;
    rrm60_40UpdateCellList(2);
    // If the failing candidate is the cell last camped on, the cause is no longer a better cell
    // but the loss of its BCCH.
    if (p_rrm_CampedCellPtr->bcch_arfcn == v_rrm_LastCampedArfcn && v_rrm_CellReselectReason == RRM_CR_BETTER_CELL) {
      v_rrm_CellReselectReason = RRM_CR_BCCH_FAILURE;
    }
    return rr02_02ContinueCellRes();
  }
  // A neighbour that cannot be read is marked and dropped, but the reading of the candidate goes
  // on.
  if (rrm52_24IndMessageValid(2, PH_CCCH_IND)) {
    if (rrm60_27MaxValueReached(8)) {
      rrm60_40UpdateCellList(2);
      if (rrm52_24IndMessageValid(6, PH_CCCH_IND) && v_rrm_CellReselectReason == RRM_CR_BETTER_CELL) {
        v_rrm_CellReselectReason = RRM_CR_BCCH_FAILURE;
      }
      rrm60_35SetFlag(3);
    }
    return nullptr;
  }
  if (rrm52_24IndMessageValid(5, PH_CCCH_IND) && PlmnSearch() && rrm_CampedInStatus145()) {
    rrm09_FalseNearDone(Ccch()->Arfcn);
  }
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- start and continuation

void rr09_06StartReSelection() {
  // A network order and the return from it run without these two timers; for the order,
  // rr02_02ContinueCellRes looks at T3134 and T3174 instead.
  const u8 r = v_rrm_CellReselectReason;
  if (r != RRM_CR_NETWORK_ORDER && r != RRM_CR_OLD_CELL) {
    rrm51_09StartTimer(T_RRM_CELL_RES);
    rrm51_09StartTimer(T_RRM_CR_CAMP_ALLOW);
  }
  v_rrm_CellChAfterMacAbort = 0;
}

// Entry for every cause. It first settles what a running reselection, cell change order or non-DRX
// period leaves behind, then lets rrm58_25InitCellRes prepare the data and branches on the cause.
const t_OperationDescriptor* rr02_03InitCellRes(u8 vp_Reason) {
  const t_OperationDescriptor* st = rrm_ActiveState();
  if (st != s_rrm_Emi) rrm51_10StopTimer(T_RRM_POWER_REQ);
  rrm51_10StopTimer(T_RRM_WAITING_FOR_SI13);
  const bool vl_Urgent = vp_Reason == 3 || vp_Reason == 7 || vp_Reason == 8 || vp_Reason == 10 ||
                         vp_Reason == 13 || vp_Reason == 16;
  // A reselection is already under way. A merely better cell is ignored; another cause that is not
  // urgent replaces the old one, and the exit handler is called directly with a null object
  // instead of waiting for its timer.
  if (v_rrm_TimerCellReselectRunning && v_rrm_CellReselectReason != RRM_CR_NONE && !vl_Urgent) {
    if (vp_Reason == RRM_CR_BETTER_CELL || vp_Reason == RRM_CR_BETTER_C32) return nullptr;
    v_rrm_CellReselectReason = vp_Reason;
    rrm51_10StopTimer(T_RRM_EXIT_CAMPED_CELL);
    return rr01_32All_T_RRM_EXIT_CAMPED_CELL(nullptr);
  }
  if (vp_Reason != RRM_CR_NETWORK_ORDER) {
    if (v_rrm_T3134Running) rrm51_10StopTimer(T3134);
    // The order's data survive only for the return to the old cell, because CchSysinfo still asks
    // rrm59_16IsRrCcoReturnToOldCell then.
    if (vp_Reason != RRM_CR_OLD_CELL && rrm59_16IsRrCcoReturnToOldCell()) rrm59_15ResetRrCcoData();
  }
  if (vp_Reason != RRM_CR_PLMN_LIST) EndNonDrx();
  rrm58_25InitCellRes(vp_Reason);
  // Branches on the stored cause, not on the argument, so rrm58_25InitCellRes must run first.
  switch (v_rrm_CellReselectReason) {
    case RRM_CR_ABNORMAL_GPRS: return rr41_07InitAbnormalReselection();
    case RRM_CR_BACK_TO_IDLE: return BackToIdle();
    case RRM_CR_NEW_PLMN: case RRM_CR_PLMN_AVAILABLE: return NewPlmnReselection();
    case RRM_CR_PLMN_LIST: {
      // While the exit timer runs, the camped cell itself becomes the one to read.
      if (v_rrm_ExitCampedCellTimerRunning) p_rrm_SearchedCellPtr = p_rrm_CampedCellPtr;
      const T_cell_info* f = p_rrm_SearchedCellPtr;
      if (f == nullptr || !f->PbcchPresentFlag) {
        rrm71_02CrePackIdle51Req(3);
        Forget();
        rr09_06StartReSelection();
        return s_rrm_Cch;
      }
      // If PSI1 was already received the request is (1, 0); otherwise it is (3, 1), which starts
      // the PSI1 reading.
      rrm71_03CrePackIdle52Req(s_rrm_PsiRcvFlags.Psi1 ? 1 : 3, s_rrm_PsiRcvFlags.Psi1 ? 0 : 1);
      return s_rrm_Psa;
    }
    case RRM_CR_GPRS_EXCLUDE:
      p_rrm_SearchedCellPtr = p_rrm_CampedCellPtr;
      // Marked as tried before the list is sorted again, so that the excluded cell already carries
      // the mark in the new order.
      if (p_rrm_CampedCellPtr != nullptr) p_rrm_CampedCellPtr->flags |= RRM_CELL_TRIED;
      rrm81_09SortCellListByPriorityClassC32andC31BetterThan0();
      if (st == s_rrm_Ptr) {
        rrm70_05CreAbortMacProcedureReq(14);
        rr09_06StartReSelection();
        return nullptr;
      }
      rrm52_11CreIdleReq(8);
      rr09_06StartReSelection();
      Forget();
      return s_rrm_Cch;
    default: return rrm81_24SelectCellAndStartSiOrPsiAcq();
  }
}

// Next step after a candidate failed. The cell is marked first, then the cause decides. Failures
// of an ordered change move along a chain, NETWORK_ORDER to OLD_CELL to AFTER_OLD_CELL, so the
// same order is not tried in a loop.
const t_OperationDescriptor* rr02_02ContinueCellRes() {
  v_rrm_TargetSysinfoFlags = 0;
  if (InputHasArfcn()) {
    rrm60_35SetFlag(3);
  } else if (p_rrm_CampedCellPtr != nullptr) {
    p_rrm_CampedCellPtr->flags |= RRM_CELL_TRIED;
  }
  rrm_SetFlag(RRM_POWER_IND_RECEIVED);
  switch (v_rrm_CellReselectReason) {
    case RRM_CR_BACK_TO_IDLE:
      if (rrm58_29ReselectCellLeft() != 1) return rrm41_06StartSelection();
      return ReadCandidate();
    case RRM_CR_NETWORK_ORDER:
      // T3134 and T3174 tell which kind of order is running. With T3174 the packet side handles
      // the failure; with neither running, the state is inconsistent and a blocking defence is
      // raised.
      if (v_rrm_T3134Running) {
        rrm51_10StopTimer(T3134);
      } else if (v_rrm_T3174Running) {
        return rrm84_04MacFailureDuringCellChange();
      } else {
        din3_0GeneralDefense(DIN_GD_BLOCKING, GD_CONTINUE_ORDER);
      }
      return rr02_03InitCellRes(RRM_CR_OLD_CELL);
    case RRM_CR_OLD_CELL: return rr02_03InitCellRes(RRM_CR_AFTER_OLD_CELL);
    case RRM_CR_PLMN_LIST:
      EndNonDrx();
      rrm51_10StopTimer(T_RRM_CELL_RES);
      rrm51_10StopTimer(T_RRM_CR_CAMP_ALLOW);
      return rr02_03InitCellRes(RRM_CR_GPRS_CONTINUE);
    case RRM_CR_GPRS_EXCLUDE: return rrm41_06StartSelection();
    default: return rrm81_24SelectCellAndStartSiOrPsiAcq();
  }
}

// ---------------------------------------------------------------- cell choice

const t_OperationDescriptor* rrm41_06StartSelection() {
  // Starts over with nothing remembered: reselection stopped, a PLMN search rejected, cell
  // databases, search marks and PLMN list cleared. The power request comes after the clearing, so
  // its results meet empty lists.
  v_rrm_LastCampedArfcn = RRM_ARFCN_NONE;
  rrm81_19StopCellReselection();
  if (PlmnSearch()) rr02_11RejectPlmnSearch(0);
  rrm51_10StopTimer(T_RRM_ABNORMAL_RESEL);
  rrm55_03sendFieldBarInfoToMMI(1);
  rrm80_20NMOChangeIndNeeded(3);
  rrm60_19DeleteCellDataBases(2);
  if (v_rrm_TimerPowerReqRunning) rrm51_10StopTimer(T_RRM_POWER_REQ);
  if (rrm_Flag(RRM_DECODE_FULL_BCCH)) rrm51_10StopTimer(T_RRM_DECODE_FULL_BCCH);
  rrm54_05CreRrActRej(false);
  rrm51_41ResetAllPowerLevListSearchStatus(6);
  std::memset(&s_rrm_PlmnList, 0, sizeof s_rrm_PlmnList);
  v_rrm_FastPwr = 1;
  v_rrm_BaListNoService = 1;
  rrm52_18CrePowerReq(0);
  v_rrm_PowerReqIntervall = 0;
  Forget();
  return s_rrm_Sel;
}

// Clears the reselection but picks no state. It does not release the camped-cell restriction after
// stopping T_RRM_CR_CAMP_ALLOW; rr09_03 calls rrm58_14AllowCampedCell itself.
void rrm81_19StopCellReselection() {
  rrm51_10StopTimer(T_RRM_CELL_RES);
  rrm51_10StopTimer(T_RRM_CR_CAMP_ALLOW);
  rrm51_10StopTimer(T_RRM_EXIT_CAMPED_CELL);
  v_rrm_CellReselectReason = RRM_CR_NONE;
  p_rrm_TargetCellPtr = nullptr;
}

// The row must not be null. SI13 is not considered here, just the indicators of SI3, SI4, SI7 and
// SI8.
bool rrm80_05GprsSupportedIncell(const T_cell_info* c) {
  return c->Si3GprsIndicatorFlag || c->Si4GprsIndicatorFlag || c->Si7GprsIndicatorFlag || c->Si8GprsIndicatorFlag;
}

// ---------------------------------------------------------------- camping on the candidate

const t_OperationDescriptor* rrm09_07EnterNextState() {
  T_cell_info* n = p_rrm_CampedCellPtr;
  // The flags are copied and then cleared, so the next cell starts with none; the choices below
  // use the copy.
  const u16 f = v_rrm_ReceivedSysinfoFlags;
  v_rrm_ReceivedSysinfoFlags = 0;
  // On a different cell the counters gathered against the old one no longer mean anything. The
  // loop ends at the first empty row, which marks the end of the list.
  if (n->bcch_arfcn != v_rrm_LastCampedArfcn && v_rrm_CellReselectReason != RRM_CR_PLMN_LIST) {
    v_rrm_C1BelowThresholdCounter = 0;
    for (T_cell_info& c : a_rrm_CellList) {
      if (c.bcch_arfcn == RRM_ARFCN_NONE) break;
      c.better_c2_counter = 0;
    }
  }
  // For a GPRS cell without PBCCH, flags 0x010F contain SI13 (0x0100) and lead to I51; flags
  // 0x000F lack it, so the handset stays in Idl until SI13 arrives.
  u8 vl_Mode = RRM_MODE_GSM;
  if (rrm80_05GprsSupportedIncell(n) && v_rrm_MsMode != 1) {
    // The PSI messages must be read before camping is complete, so MM gets no activation message
    // on this path and the cause stays set.
    if ((f & RRM_SI_FLAG_SI13) && n->PbcchPresentFlag) {
      rrm71_03CrePackIdle52Req(3, 1);
      rrm80_20NMOChangeIndNeeded(2);
      rrm40_18ResetPsiRcvFlags();
      return s_rrm_Psa;
    }
    vl_Mode = (f & RRM_SI_FLAG_SI13) ? RRM_MODE_CCCH : RRM_MODE_SI13;
  }
  rrm51_09StartTimer(T_RRM_DECODE_FULL_BCCH);
  rrm51_13SendKeptMessage(PH_CCCH_IND);
  switch (vl_Mode) {
    case RRM_MODE_GSM:
      rrm52_11CreIdleReq(RRM_IDLE_NORMAL);
      rrm80_20NMOChangeIndNeeded(rrm80_05GprsSupportedIncell(n) ? 2 : 3);
      rrm51_10StopTimer(T_RRM_PSI_1_13_TO_BE_DECODED);
      break;
    case RRM_MODE_SI13:
      rrm71_02CrePackIdle51Req(2);
      rrm80_20NMOChangeIndNeeded(2);
      break;
    default:
      rrm83_04SetMeasModeForNewCell();
      rrm40_85GetSI2ter2bisIfPresent(2);
      rrm71_02CrePackIdle51Req(1);
      rrm80_20NMOChangeIndNeeded(1);
      break;
  }
  // MM is answered with a confirmation if its request is open, otherwise it gets an indication.
  if (v_rrm_ActReqReceived) {
    rrm_SendActCnf();
  } else {
    rrm_SendActInd();
  }
  if (!v_rrm_T3174Running) {
    rrm63_02CreMultiCtxReq(3);
  } else {
    rrm57_10StoreSysinfo2();
  }
  rrm51_10StopTimer(T_RRM_CR_CAMP_ALLOW);
  rrm58_14AllowCampedCell();
  rr02_10SmscbToListen();
  v_rrm_CellReselectReason = RRM_CR_NONE;
  // An unfinished PLMN search continues from Gap instead of the normal idle state.
  if (PlmnSearch()) {
    Forget();
    return s_rrm_Gap;
  }
  s_rrm_NMR[0] = 0;
  return vl_Mode == RRM_MODE_CCCH ? s_rrm_I51 : s_rrm_Idl;
}

// Chooses the idle state that fits the camped cell again: limited service without a cell of the
// selected PLMN, then I52 with a PBCCH, I51 or Idl for GPRS on the CCCH, and GSM idle otherwise.
const t_OperationDescriptor* rr02_08ExitEmergencyPacketOrGsmIdle() {
  T_cell_info* s = p_rrm_CampedCellPtr;
  if (s == nullptr || !rrm60_31SelectedPlmn(s->lai)) {
    rrm52_11CreIdleReq(RRM_IDLE_ANY_CELL);
    rrm80_20NMOChangeIndNeeded(3);
    if (!v_rrm_TimerPowerReqRunning) {
      rrm_SetFlag(RRM_EMI_GUARD_TIMER_RUNNING);
      rrm51_09StartTimer(T_RRM_POWER_REQ_EMI);
    }
    Forget();
    return s_rrm_Emi;
  }
  if (GprsCell(s) && s->PbcchPresentFlag) {
    rrm71_03CrePackIdle52Req(2, 1);
    rrm80_20NMOChangeIndNeeded(1);
    return s_rrm_I52;
  }
  if (GprsCell(s)) {
    if (v_rrm_NMO == 255) {
      rrm71_02CrePackIdle51Req(2);
      rrm80_20NMOChangeIndNeeded(2);
      rr02_10SmscbToListen();
      return s_rrm_Idl;
    }
    rrm71_02CrePackIdle51Req(1);
    // An access interrupted the change to a better cell. The target becomes the searched cell
    // again and its BCCH is requested, provided it is still synchronised.
    if (rrm_ActiveState() == s_rrm_Wae && v_rrm_ExitCampedCellTimerRunning) {
      p_rrm_SearchedCellPtr = p_rrm_TargetCellPtr;
      if (p_rrm_SearchedCellPtr != nullptr && rrm_SyncStatus(p_rrm_SearchedCellPtr) == RRM_SYNC_OK) {
        rrm81_26SendReadNearBcchReq();
      } else {
        Gd(GD_EXIT_NOT_SYNCHRONISED);
      }
    }
    rrm80_20NMOChangeIndNeeded(1);
    rr02_10SmscbToListen();
    return s_rrm_I51;
  }
  rrm52_11CreIdleReq(RRM_IDLE_NORMAL);
  rrm80_20NMOChangeIndNeeded(3);
  rr02_10SmscbToListen();
  return s_rrm_Idl;
}

// Tries the next cell for a call re-establishment. After the six strongest the attempt ends: the
// stored request is released, MM is told of the release and a normal return to idle starts. Before
// that, the state stays Lro.
const t_OperationDescriptor* rr02_09ContinueReestablishment() {
  if (rrm58_31SixStrongestSearched()) {
    rrm51_10StopTimer(T_RRM_CELL_REEST);
    rrm54_14DallocEstMsg();
    rrm54_10CreRrRelInd(0, 3);
    v_rrm_NoSysInfoReqToL1 = 0;
    return rr02_03InitCellRes(RRM_CR_BACK_TO_IDLE);
  }
  if (rrm_SyncStatus(p_rrm_SearchedCellPtr) == RRM_SYNC_OK) {
    CampOnSearched();
    rrm52_11CreIdleReq(2);
  } else {
    rrm52_13CreIsBcchReq(6);
  }
  rrm80_20NMOChangeIndNeeded(3);
  return s_rrm_Lro;
}

// Listening needs normal camping on a CCCH, and page mode 2 rules it out. The read request goes
// last, after the CBCH check and the flag reset.
void rr02_10SmscbToListen() {
  if (v_rrm_CampedStatus != RRM_CAMPED_NORMAL && v_rrm_CampedStatus != RRM_PACKET_IDLE_CCCH) return;
  if (!rrm61_01SmscbReqToListen() || v_rrm_PageMode == 2) return;
  rrm61_16CbchChanged();
  rrm61_10ResetSmscbFlags(5);
  rrm61_03CreSmscbReadReq(3);
}

// ---------------------------------------------------------------- Cch

RRM_HANDLER(rr09_01Cch_MPH_CCCH_IND) {
  rrm_Take(pp_Object);
  // Bad frames are sorted out before the octets are looked at, since their content cannot be
  // relied on.
  if (rrm52_03BadFrameCcchInd()) return CchBadFrame();
  const u8* d = Ccch()->Data;
  const u8 t = d[2];
  // The low four bits are the protocol discriminator; 6 is radio resource management, and other
  // protocols are ignored.
  if ((d[1] & 0x0F) != 0x06) return nullptr;
  const bool vl_Candidate = rrm52_24IndMessageValid(1, PH_CCCH_IND);
  if (IsPaging(t)) {
    // Just pagings of the candidate are kept; those of neighbours would not apply to the new cell.
    if (rrm52_05CcchMsgCorrect() && vl_Candidate && rrm56_30OurPaging()) KeepPaging();
    return nullptr;
  }
  if (IsAssignment(t)) return nullptr;
  if (!IsSi(t)) {
    // The message type goes into the low octet: type 0x30 is reported as 0x0C090130.
    Gd(GD_CCH_MESSAGE | t);
    return nullptr;
  }
  if (vl_Candidate) return CchSysinfo(t);
  // A neighbour's block updates that cell's data but does not affect the progress on the
  // candidate.
  if (rrm52_24IndMessageValid(2, PH_CCCH_IND)) {
    rrm57_09StoreSysinfo(RRM_STORE_EVALUATED, 2);
    return nullptr;
  }
  if (!PlmnSearch()) return nullptr;
  rrm09_FalseNearBlockInReselection(t);
  return nullptr;
}

// A block of a cell of another PLMN read during a PLMN search in a
// reselection: true when a home-PLMN search found its PLMN there.
bool rrm09_FalseNearBlockInReselection(u8 t) {
  const T_radio_freq_no vl_Arfcn = Ccch()->Arfcn;
  // Works on entry 0 alone; blocks of another ARFCN are ignored.
  T_rrm_FalseNearInfo& e = a_rrm_FalseNearInfo[0];
  if (e.arfcn != vl_Arfcn) return false;
  if (t == RRM_MT_SI2) {
    // The neighbour list of SI2 is used once the cell's SI3 or SI4 has been read, in whichever
    // order they come, so SI2 is kept until then. SI2 sets 0x02 and either SI3 or SI4 sets 0x0C;
    // together they give 0x0E, which completes the cell.
    e.RecvFalseNearSysinfoFlags |= 0x02;
    if (e.msgPtr != nullptr) RtkReleaseMemory(e.msgPtr);
    e.msgPtr = static_cast<T_FsmMsg*>(RtkGetMemory(p_rrm_InFsmMsgPtr->v_Length));
    std::memcpy(e.msgPtr, p_rrm_InFsmMsgPtr, p_rrm_InFsmMsgPtr->v_Length);
    if (e.RecvFalseNearSysinfoFlags & 0x0C) rrm64_11ProcessNearCellBaList(e.msgPtr);
  } else if (t == RRM_MT_SI3 || t == RRM_MT_SI4) {
    rrm57_09StoreSysinfo(RRM_STORE_EVALUATED, 2);
    e.RecvFalseNearSysinfoFlags |= 0x0C;
    if (rrm_Flag(RRM_ALL_PLMNS_SEARCH)) rrm57_06PlmnFound(0);
    if (rrm_Flag(RRM_HPLMN_SEARCH) && rrm57_06PlmnFound(2)) {
      rrm60_35SetFlag(2);
      rrm52_13CreIsBcchReq(4);
      return true;
    }
    if (e.msgPtr != nullptr) rrm64_11ProcessNearCellBaList(e.msgPtr);
  }
  if ((e.RecvFalseNearSysinfoFlags & 0x0E) == 0x0E) rrm09_FalseNearDone(vl_Arfcn);
  return false;
}

// The entry is freed before the next carrier is looked for, so the finished cell does not occupy
// it during that step.
void rrm09_FalseNearDone(T_radio_freq_no vp_Arfcn) {
  FreeFalseNear(vp_Arfcn);
  rrm60_35SetFlag(2);
  rr02_06SearchNextPlmnCellInReselection();
}

// No candidate was accepted in time. The databases are cleared and a new power campaign is
// requested, but the state stays Cch.
RRM_HANDLER(rr09_03Cch_T_RRM_CELL_RES) {
  rrm_Take(pp_Object);
  const u16 f = v_rrm_ReceivedSysinfoFlags;
  // The mask drops bit 0x01, the multiband mark: 0x05 still counts as P-GSM only. Other bands also
  // report the decoding bits: 0x20 with flags 0x010D gives 0x0C00200D.
  if ((v_rrm_ConfigFreqBand & 0x3E) == RRM_BAND_PGSM) {
    Gd(GD_CELL_RES_P900 | (f & 0xFF));
  } else {
    Gd(GD_CELL_RES | static_cast<u32>(v_rrm_SysinfoL1IsDecoding) << 8 | (f & 0xFF));
  }
  v_rrm_LastCampedArfcn = RRM_ARFCN_NONE;
  rrm81_19StopCellReselection();
  if (PlmnSearch()) rr02_11RejectPlmnSearch(0);
  v_rrm_TimerCellReselectRunning = 0;
  rrm55_03sendFieldBarInfoToMMI(1);
  rrm60_19DeleteCellDataBases(2);
  rrm54_05CreRrActRej(false);
  rrm52_18CrePowerReq(0);
  v_rrm_PowerReqIntervall = 0;
  rrm51_10StopTimer(T_RRM_CR_CAMP_ALLOW);
  rrm58_14AllowCampedCell();
  v_rrm_BaList = 0;
  return nullptr;
}

RRM_HANDLER(rr09_04Cch_T_RRM_CR_CAMP_ALLOW) {
  rrm_Take(pp_Object);
  v_rrm_TimerCellResOnCampedAllowed = 0;
  rrm58_14AllowCampedCell();
  return nullptr;
}

RRM_HANDLER(rr09_05Cch_RR_ACT_REQ) {
  rrm_Take(pp_Object);
  v_rrm_MsMode = rrm_BodyAs<const T_rr_act_req>(p_rrm_InFsmMsgPtr)->ms_mode;
  // Read before rrm54_18NewPlmn takes over the new request, because the test below needs the old
  // one.
  const bool vl_WasNone = rrm54_19NoPlmnReq();
  // For an unchanged PLMN the reselection simply goes on; a search still running is rejected.
  if (!rrm54_18NewPlmn()) {
    if (PlmnSearch()) rr02_11RejectPlmnSearch(0);
    return nullptr;
  }
  if (v_rrm_CampedStatus == RRM_CAMPED_ANY && vl_WasNone) rrm51_41ResetAllPowerLevListSearchStatus(4);
  rrm51_10StopTimer(T_RRM_CELL_RES);
  rrm51_10StopTimer(T_RRM_CR_CAMP_ALLOW);
  rrm51_10StopTimer(T_RRM_ABNORMAL_RESEL);
  rrm58_14AllowCampedCell();
  // With no PLMN wanted the candidate is read on, now without the three timers stopped above.
  if (rrm54_19NoPlmnReq()) return nullptr;
  if (rrm58_27OneCellNewPlmnFound()) return rr02_03InitCellRes(RRM_CR_NEW_PLMN);
  rrm55_03sendFieldBarInfoToMMI(1);
  rrm80_20NMOChangeIndNeeded(3);
  v_rrm_PowerReqIntervall = 0;
  rrm60_19DeleteCellDataBases(2);
  v_rrm_BaList = rrm54_01BaListFound();
  rrm52_18CrePowerReq(0);
  return s_rrm_Sel;
}

// The abort is confirmed at once and the reading continues. v_rrm_Abort goes from 2 to 0, and from
// other values to 1.
RRM_HANDLER(rr09_08Cch_RR_ABORT_REQ) {
  rrm_Take(pp_Object);
  v_rrm_Abort = v_rrm_Abort == 2 ? 0 : 1;
  v_rrm_ftm_LastReleaseOrAbortType = 0;
  v_rrm_ftm_LastReleaseOrAbortCause = 255;
  rrm54_29CreRrAbortCnf();
  return nullptr;
}
