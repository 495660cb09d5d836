// Reselection decision and candidate choice: whether a better cell exists
// after an idle report, the bookkeeping at the start of a reselection, the
// next candidate, whether it can be read now and whether RR may stay on it.
#include <cstring>

#include "rrm02camp.h"

// Type 2 selects by C1 and C2 in this file, type 3 hands the choice to
// rrm81_15ReselectCellLeftGprs.
u8 v_rrm_ReselectionType = 2;
// Saved when the network orders a cell change, so that RRM_CR_OLD_CELL can find the way back.
u16 v_rrm_OldCellArfcn = RRM_ARFCN_NONE;
u16 v_rrm_NbNetworkLossNew;
u8 v_rrm_TResel;
const u16 a_rrm_TResel[8] = {5, 10, 15, 20, 30, 60, 120, 300};

namespace {

enum : u32 { GD_NO_SERVING = 0x0C3A1200, GD_BAD_CAUSE = 0x0C3A1900 };
enum : s16 { LA_CHANGE_PENALTY = 5 };
enum : u16 { DELAY_5S = 5 };

void Gd(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }

// The list has no gaps: the first RRM_ARFCN_NONE ends it, and entries behind that are not seen by
// the loops here.
u8 Rows() {
  u8 n = 0;
  while (n < RRM_MAX_NEIGHBORS && a_rrm_CellList[n].bcch_arfcn != RRM_ARFCN_NONE) ++n;
  return n;
}
bool C1Ok(const T_cell_info* c) { return !(c->flags & RRM_CELL_C1_NOT_OK); }
bool Tried(const T_cell_info* c) { return (c->flags & RRM_CELL_TRIED) != 0; }
bool PlmnDecoded(const u8* pp_Lai) { return !rr62_05NoPlmnDecoded(pp_Lai); }
bool SameLa(const u8* a, const u8* b) { return std::memcmp(a, b, 5) == 0; }
bool Limited() { return v_rrm_CampedStatus == RRM_CAMPED_ANY; }
bool IsLastCamped(const T_cell_info* c) { return c->bcch_arfcn == v_rrm_LastCampedArfcn; }
// The cell last camped on while its delay runs may not be taken.
bool LastCampedDelayed(const T_cell_info* c) { return IsLastCamped(c) && !rrm_DelayRunOut(c); }
// The hysteresis is the top three bits of the octet in steps of 2 dB: 0x60 gives 3, hence 6 dB.
s16 CrhOfSi3() { return static_cast<s16>((a_rrm_CampedSysinfo[RRM_SLOT_SI3][14] >> 5) * 2); }
// Drops the received flags of all blocks, not just SI1, so the system information counts as
// unread.
void Si1Absent() {
  a_rrm_CampedSysinfo[RRM_SLOT_SI1][0] = 0;
  v_rrm_ReceivedSysinfoFlags = 0;
}
T_cell_info* LastCampedRow() { return rrm_FindCell(v_rrm_LastCampedArfcn); }

// The serving cell becomes near and the candidate serving.
void Swap(T_cell_info* pp_Cand) {
  T_cell_info* s = p_rrm_CampedCellPtr;
  const t_OperationDescriptor* st = rrm_ActiveState();
  const bool vl_Gprs = (st == s_rrm_I51 || st == s_rrm_I52 || st == s_rrm_Ptr ||
                        (st == s_rrm_Gap && (v_rrm_CampedStatus == 4 || v_rrm_CampedStatus == 5)));
  const u8 r = v_rrm_CellReselectReason;
  // In these packet states a better cell without PBCCH leaves the contexts alone, as the serving
  // cell is still in use while the target is prepared.
  if (vl_Gprs && !pp_Cand->PbcchPresentFlag && (r == RRM_CR_BETTER_CELL || r == RRM_CR_BETTER_C32)) return;
  if (s != nullptr && s != pp_Cand) {
    rrm_SetCtxStatus(s, RRM_CTX_NEAR);
    rrm_SetCtxStatus(pp_Cand, RRM_CTX_SERVING);
  }
}

u8 Choose(T_cell_info* c, bool vp_Swap) {
  if (vp_Swap) Swap(c);
  // The mark is set on handing the cell out, so the next search passes over it and moves on to
  // another.
  c->flags |= RRM_CELL_TRIED;
  p_rrm_SearchedCellPtr = c;
  return 1;
}

// Type 2: C1 and C2 again, the serving LA's cells with CRH.
void RecomputeGsm() {
  const t_OperationDescriptor* st = rrm_ActiveState();
  const bool vl_SkipFar = st == s_rrm_Emi || st == s_rrm_Idl || st == s_rrm_I51 || st == s_rrm_Ptr;
  const T_cell_info* s = p_rrm_CampedCellPtr;
  const bool vl_ServingSelected = s != nullptr && rrm60_31SelectedPlmn(s->lai);
  for (u8 i = 0; i < Rows(); ++i) {
    T_cell_info* c = &a_rrm_CellList[i];
    if (!PlmnDecoded(c->lai)) continue;
    // rrm58_07CalculateC1 zeroes far cells in most of these states, so they are skipped to keep
    // the value they have.
    if (vl_SkipFar && c != s && rrm_CtxStatus(c) == RRM_CTX_FAR) continue;
    rrm58_07CalculateC1(c);
    if (C1Ok(c) && vl_ServingSelected && SameLa(c->lai, s->lai)) {
      // Cells of the serving area get the hysteresis as a bonus, so with 6 dB a C2 of 14 ranks
      // above an 18 from another area. It must follow the fresh calculation, or the bonus would
      // pile up with each run.
      c->c1 = static_cast<s16>(c->c1 + v_rrm_CellReselectHysteresis);
    }
  }
}

void ClearDelays() {
  for (u8 i = 0; i < Rows(); ++i) a_rrm_CellList[i].timer_counters = 0;
}

// Causes 8 and 9: the searched cell is read as the new serving cell.
void PrepareNewPlmn(bool vp_MarkOthers) {
  for (u8 i = 0; i < Rows(); ++i) {
    T_cell_info* c = &a_rrm_CellList[i];
    // Cells whose network is still unknown are left untried, since they may belong to the selected
    // PLMN.
    if (vp_MarkOthers && PlmnDecoded(c->lai) && !guf5_13CmpPlmn(rrm_LaiPlmn(c->lai), &s_rrm_SelectedPlmn)) {
      c->flags |= RRM_CELL_TRIED;
    }
  }
  ClearDelays();
  T_cell_info* s = p_rrm_CampedCellPtr;
  T_cell_info* f = p_rrm_SearchedCellPtr;
  if (f != nullptr && s != nullptr && f != s) {
    // The old serving cell takes over the context of the found one, so this must come before that
    // context becomes SERVING.
    rrm_SetCtxStatus(s, rrm_IsNear(f) ? RRM_CTX_NEAR : rrm_CtxStatus(f));
    rrm_SetCtxStatus(f, RRM_CTX_SERVING);
  }
  if (f != nullptr) f->flags |= RRM_CELL_TRIED;
  Si1Absent();
}

bool OfSelectedPlmn(const T_cell_info* c) { return rrm60_31SelectedPlmn(c->lai); }

}  // namespace

// ---------------------------------------------------------------- decision

bool rrm58_18CellChangeNeeded(u8* pp_Cause) {
  rrm60_37SortCellListByC1();
  const s16 vl_Crh = CrhOfSi3();
  T_cell_info* s = p_rrm_CampedCellPtr;
  // Without a serving cell there is nothing to compare with: the error is reported and the first
  // row of the sorted list becomes the candidate.
  if (s == nullptr) {
    Gd(GD_NO_SERVING);
    Si1Absent();
    p_rrm_SearchedCellPtr = &a_rrm_CellList[0];
    *pp_Cause = RRM_CR_PATH_LOSS;
    return true;
  }
  bool vl_Change = false;
  const s16 vl_C2s = s->c1;
  const s16 vl_Hi = rrm64_05GetIntroducedHysteresis();
  const bool vl_Limited = Limited();
  // A failed C1 forces the change whatever the neighbours offer, and takes precedence over the
  // better-cell cause.
  if (s->flags & RRM_CELL_C1_NOT_OK) {
    vl_Change = true;
    *pp_Cause = RRM_CR_PATH_LOSS;
  } else {
    const s16 p = v_rrm_LaChangeCounter != 0 && !vl_Limited ? LA_CHANGE_PENALTY : 0;
    // Finds the best value already available within the serving area. A cell of another area must
    // beat this and not merely the serving cell, so the area is not left while a good neighbour
    // exists inside it.
    s16 vl_Best = static_cast<s16>(vl_C2s + vl_Hi);
    for (u8 i = 0; i < Rows(); ++i) {
      const T_cell_info* c = &a_rrm_CellList[i];
      if (c != s && SameLa(c->lai, s->lai) && c->c1 > vl_Best && (c->flags & RRM_CELL_BETTER) &&
          rrm64_04CrNormalPriorityCell(c)) {
        vl_Best = c->c1;
      }
    }
    // The list is sorted by c1, so the search can stop at the serving cell: rows behind it cannot
    // be better.
    for (u8 i = 0; i < Rows() && &a_rrm_CellList[i] != s; ++i) {
      const T_cell_info* c = &a_rrm_CellList[i];
      // RRM_CELL_BETTER was set by the previous call, so a cell must win in two successive reports
      // before it causes a change.
      if (!rrm64_04CrNormalPriorityCell(c) || !C1Ok(c) || !(c->flags & RRM_CELL_BETTER)) continue;
      if (c->c1 <= vl_C2s + vl_Hi + p) continue;
      bool vl_Take;
      if (vl_Limited) {
        // In limited service the network and area do not matter, but the cell must be
        // synchronised.
        vl_Take = rrm_SyncStatus(c) == RRM_SYNC_OK;
      } else {
        // With serving 20, a same-area cell at 24, hysteresis 6 and no penalty or introduced
        // hysteresis, a cell of another area needs more than 30. With the penalty of 5 it needs
        // more than 35.
        vl_Take = SameLa(c->lai, s->lai) || (OfSelectedPlmn(c) && c->c1 > vl_Best + vl_Crh + p);
      }
      if (vl_Take) {
        vl_Change = true;
        *pp_Cause = RRM_CR_BETTER_CELL;
        break;
      }
    }
  }
  const s16 p2 = v_rrm_LaChangeCounter >= 6 && !vl_Limited ? LA_CHANGE_PENALTY : 0;
  // Marks the winners of this report for the next call. It must stay behind the decision above, or
  // one report would be enough for a change.
  for (u8 i = 0; i < Rows(); ++i) {
    T_cell_info* c = &a_rrm_CellList[i];
    const bool vl_OtherLa = !vl_Limited && !SameLa(c->lai, s->lai);
    const s16 vl_Margin = static_cast<s16>(vl_C2s + vl_Hi + p2 + (vl_OtherLa ? vl_Crh : 0));
    if (c != s && c->c1 > vl_Margin) {
      c->flags |= RRM_CELL_BETTER;
    } else {
      c->flags &= static_cast<u16>(~RRM_CELL_BETTER);
    }
  }
  p_rrm_SearchedCellPtr = &a_rrm_CellList[0];
  if (vl_Change) Si1Absent();
  return vl_Change;
}

// ---------------------------------------------------------------- start of a reselection

void rrm58_25InitCellRes(u8 vp_Reason) {
  v_rrm_TargetSysinfoFlags = 0;
  if (vp_Reason != RRM_CR_BETTER_CELL) rrm60_57ResetGprsReselParamUpdatedI51Flags();
  // Set before the recalculation further down, which depends on the type.
  v_rrm_ReselectionType = v_rrm_CampedStatus == RRM_PACKET_IDLE_PCCCH || v_rrm_GprsParamRecdInPmo ? 3 : 2;
  T_cell_info* s = p_rrm_CampedCellPtr;
  // Going back to idle or to the old cell keeps the earlier record of the last camped cell. A new
  // PLMN search stores no ARFCN, so no cell is then treated as the last camped one.
  if (vp_Reason != RRM_CR_BACK_TO_IDLE && vp_Reason != RRM_CR_OLD_CELL && s != nullptr) {
    v_rrm_LastCampedArfcn = vp_Reason == RRM_CR_NEW_PLMN_SEARCH ? RRM_ARFCN_NONE : s->bcch_arfcn;
    // Taken before RecomputeGsm can add the hysteresis to s->c1. rrm58_09CrAcceptableCell adds it
    // to this value itself.
    v_rrm_LastCampedC1 = s->c1;
    std::memcpy(v_rrm_LastCampedLai, s->lai, 5);
  }
  for (u8 i = 0; i < Rows(); ++i) {
    // A trip to the old cell and the search after it continue the running reselection, so cells
    // already tried stay excluded.
    if (vp_Reason != RRM_CR_OLD_CELL && vp_Reason != RRM_CR_AFTER_OLD_CELL) {
      a_rrm_CellList[i].flags &= static_cast<u16>(~RRM_CELL_TRIED);
    }
  }
  switch (vp_Reason) {
    case RRM_CR_BACK_TO_IDLE: case RRM_CR_ABNORMAL_GPRS: case RRM_CR_NETWORK_ORDER: case RRM_CR_OLD_CELL:
    case RRM_CR_PLMN_LIST:
      break;
    default:
      // The GPRS criteria come with the GPRS reselection.
      if (v_rrm_ReselectionType == 2) RecomputeGsm();
      break;
  }
  v_rrm_CellReselectReason = vp_Reason;
  switch (vp_Reason) {
    case RRM_CR_PATH_LOSS: case RRM_CR_BETTER_CELL:
      // The cell being left is delayed if its C1 failed. One left just for a better cell may be
      // taken again.
      if (s != nullptr && !C1Ok(s)) rrm60_33SetCellDelay(s);
      break;
    case RRM_CR_RADIO_FAILURE:
      if (s != nullptr) {
        // The mark keeps the cell out of this whole reselection, including the last resort in
        // rrm58_29ReselectCellLeft. The delay goes on acting after the marks are cleared.
        s->flags |= RRM_CELL_TRIED;
        s->timer_counters = DELAY_5S;
      }
      ++v_rrm_NbNetworkLossNew;
      break;
    case RRM_CR_RACH_FAILURE: case RRM_CR_PSI_TIMEOUT:
      // Delayed but not marked as tried, so the last resort may still come back to this cell when
      // nothing else is found.
      if (s != nullptr) s->timer_counters = DELAY_5S;
      break;
    case RRM_CR_BARRED:
      if (s != nullptr) {
        s->flags |= RRM_CELL_TRIED;
        s->timer_counters = DELAY_5S;
      }
      break;
    case RRM_CR_BCCH_FAILURE: case RRM_CR_GPRS_CONTINUE:
      if (s != nullptr) s->flags |= RRM_CELL_TRIED;
      break;
    case RRM_CR_NEW_PLMN_SEARCH:
      ClearDelays();
      // The search begins on the serving cell itself, with its system information and the idle
      // neighbour list emptied.
      p_rrm_SearchedCellPtr = s;
      Si1Absent();
      s_rrm_IdleBaCells.rf_nei_cell_channels[0] = RRM_ARFCN_NONE;
      break;
    case RRM_CR_NEW_PLMN:
      if (!rrm54_19NoPlmnReq()) PrepareNewPlmn(true);
      break;
    case RRM_CR_PLMN_AVAILABLE: PrepareNewPlmn(false); break;
    case RRM_CR_ABNORMAL_GPRS:
      if (s != nullptr) s->t_resel = static_cast<u8>(a_rrm_TResel[v_rrm_TResel & 7]);
      break;
    case RRM_CR_NETWORK_ORDER:
      if (s != nullptr) v_rrm_OldCellArfcn = s->bcch_arfcn;
      break;
    case RRM_CR_AFTER_OLD_CELL:
      // Renamed only now, because the tried marks and the recalculation above had to see the
      // original reason. From here on it runs as an ordinary better-cell reselection.
      v_rrm_CellReselectReason = v_rrm_ReselectionType == 2 ? RRM_CR_BETTER_CELL : RRM_CR_BETTER_C32;
      break;
    case RRM_CR_OLD_CELL: case RRM_CR_BACK_TO_IDLE: case RRM_CR_BETTER_C32: case RRM_CR_PLMN_LIST:
    case RRM_CR_GPRS_EXCLUDE:
      break;
    default:
      v_rrm_CellReselectReason = RRM_CR_NONE;
      Gd(GD_BAD_CAUSE);
      break;
  }
}

// ---------------------------------------------------------------- candidate

u8 rrm58_29ReselectCellLeft() {
  const u8 r = v_rrm_CellReselectReason;
  // The ordered target is returned without any check of level, C1 or earlier attempts, so repeated
  // calls give the same cell.
  if (r == RRM_CR_NETWORK_ORDER) {
    if (p_rrm_TargetCellPtr == nullptr) return 0;
    return Choose(p_rrm_TargetCellPtr, false);
  }
  if (r == RRM_CR_OLD_CELL) {
    T_cell_info* c = rrm_FindCell(v_rrm_OldCellArfcn);
    if (c == nullptr) {
      // The old cell has dropped out of the list, so the weakest entry is given up for it. If that
      // entry was the last idle cell, the reference to it is cleared too.
      c = rrm63_63FindLowestLevelCellInList();
      if (c == nullptr) return 0;
      if (c->bcch_arfcn == v_rrm_LastIdleCampedArfcn) v_rrm_LastIdleCampedArfcn = RRM_ARFCN_NONE;
      rrm60_23InitCell(c);
      c->bcch_arfcn = v_rrm_OldCellArfcn;
      // 2 is the lowest level the candidate tests in this file accept.
      c->rx_level = 2;
    }
    return Choose(c, false);
  }
  if (v_rrm_ReselectionType == 3) return rrm81_15ReselectCellLeftGprs();
  if (r != RRM_CR_BACK_TO_IDLE) rrm60_37SortCellListByC1();
  const bool vl_LastSelected = rrm60_31SelectedPlmn(v_rrm_LastCampedLai);
  if (r == RRM_CR_NEW_PLMN || r == RRM_CR_PLMN_AVAILABLE) {
    for (u8 i = 0; i < Rows(); ++i) {
      T_cell_info* c = &a_rrm_CellList[i];
      if (Tried(c) || !rrm64_04CrNormalPriorityCell(c) || !C1Ok(c) || LastCampedDelayed(c) || !OfSelectedPlmn(c)) {
        continue;
      }
      return Choose(c, true);
    }
    // A chosen new PLMN ends the search here when none of its cells is left. RRM_CR_PLMN_AVAILABLE
    // goes on to the general search.
    if (r == RRM_CR_NEW_PLMN) return 0;
  }
  bool vl_SkipFirst8 = false;
  if (r == RRM_CR_BACK_TO_IDLE) {
    T_cell_info* c = LastCampedRow();
    if (c != nullptr && !Tried(c) && rrm64_04CrNormalPriorityCell(c) && c->rx_level >= 2) {
      if (rrm_DelayRunOut(c)) return Choose(c, false);
      // The last cell is still delayed, so it is marked to keep the later stages from picking it
      // up again.
      c->flags |= RRM_CELL_TRIED;
    }
    // On return to idle the order is by level and the C1 stage is left out, so the search goes
    // straight to the level stage.
    rrm60_38SortCellListByLevel();
    vl_SkipFirst8 = true;
  }
  if (!vl_SkipFirst8) {
    // First stage: the eight best rows by C2, with C1 required. A known foreign network is refused
    // just when the last network was the selected one; an undecoded network is let through.
    const u8 n = Rows() < 8 ? Rows() : 8;
    for (u8 i = 0; i < n; ++i) {
      T_cell_info* c = &a_rrm_CellList[i];
      if (Tried(c) || !rrm64_04CrNormalPriorityCell(c) || !C1Ok(c) || LastCampedDelayed(c)) continue;
      if (vl_LastSelected && PlmnDecoded(c->lai) && !OfSelectedPlmn(c)) continue;
      return Choose(c, true);
    }
  }
  u8 vl_Counted = 0;
  for (u8 i = 0; i < Rows(); ++i) {
    T_cell_info* c = &a_rrm_CellList[i];
    // Second stage: level 2 or more is enough and C1 is not asked for. Rows already tried or still
    // delayed are counted.
    if (Tried(c) || !rrm_DelayRunOut(c)) {
      ++vl_Counted;
      continue;
    }
    const bool vl_Ok = c->rx_level >= 2 && (!PlmnDecoded(c->lai) || OfSelectedPlmn(c) || !vl_LastSelected);
    if (vl_Ok) return Choose(c, false);
    // After six counted rows the first unfit one ends the stage, though a fit row is still taken
    // before this test.
    if (vl_Counted >= 6) break;
  }
  // Last resort: the cell just left, with its delay lifted.
  T_cell_info* c = LastCampedRow();
  if (c != nullptr && !Tried(c) && rrm64_04CrNormalPriorityCell(c) && C1Ok(c)) {
    c->timer_counters = 0;
    // After a RACH failure its level is replaced by the stored v_rrm_MaxRetransLevel; 255 there
    // means none is stored.
    if (r == RRM_CR_RACH_FAILURE && !rrm59_07PagingPerformed() && v_rrm_MaxRetransLevel != 255) {
      c->rx_level = v_rrm_MaxRetransLevel;
    }
    return Choose(c, true);
  }
  return 0;
}

bool rrm58_23CellSynchronised(u8 vp_Mode) {
  T_cell_info* f = p_rrm_SearchedCellPtr;
  // Mode 3 is a plain question and changes nothing. Mode 4 also commits the cell as target or
  // camped cell, and other modes fail.
  if (vp_Mode == 3) return f != nullptr && rrm_SyncStatus(f) == RRM_SYNC_OK;
  if (vp_Mode != 4 || f == nullptr) return false;
  const t_OperationDescriptor* st = rrm_ActiveState();
  const bool vl_Ptr = st == s_rrm_Ptr;
  if (rrm_CtxStatus(f) > RRM_CTX_NEAR_PCCCH || rrm_SyncStatus(f) != RRM_SYNC_OK) {
    // The target is noted even though the cell cannot be read yet.
    if (vl_Ptr) p_rrm_TargetCellPtr = f;
    return false;
  }
  const u8 r = v_rrm_CellReselectReason;
  if (!f->PbcchPresentFlag && (r == RRM_CR_BETTER_CELL || r == RRM_CR_BETTER_C32)) {
    // The better cell becomes just the target here, and the camped pointer and contexts stay as
    // they are.
    const bool vl_Gap = st == s_rrm_Gap && p_rrm_CampedCellPtr != nullptr &&
                        rrm80_05GprsSupportedIncell(p_rrm_CampedCellPtr) && v_rrm_MsMode != 1;
    if (st == s_rrm_I51 || st == s_rrm_I52 || vl_Gap || st == s_rrm_Wae ||
        (vl_Ptr && v_rrm_CellChAfterMacAbort == 0)) {
      p_rrm_TargetCellPtr = f;
      return true;
    }
  }
  if (!vl_Ptr) {
    // The old cell's context must change before the pointer moves on, and a cell replacing itself
    // must not end up as NEAR.
    if (p_rrm_CampedCellPtr != nullptr && p_rrm_CampedCellPtr != f) rrm_SetCtxStatus(p_rrm_CampedCellPtr, RRM_CTX_NEAR);
    rrm_SetCtxStatus(f, RRM_CTX_SERVING);
    p_rrm_CampedCellPtr = f;
    return true;
  }
  p_rrm_TargetCellPtr = f;
  return true;
}

// ---------------------------------------------------------------- acceptance

bool rrm58_09CrAcceptableCell(T_cell_info* c) {
  if (!rrm64_04CrNormalPriorityCell(c) || LastCampedDelayed(c)) return false;
  // A poor C1 is excused solely on the return to the old cell after a failed network-ordered
  // change.
  if (!C1Ok(c) && !(v_rrm_CellReselectReason == RRM_CR_OLD_CELL && rrm59_16IsRrCcoReturnToOldCell())) return false;
  // A foreign cell will do if the last network was not the selected one either; otherwise it would
  // mean leaving the selected PLMN.
  if (!OfSelectedPlmn(c)) return !rrm60_31SelectedPlmn(v_rrm_LastCampedLai);
  if (v_rrm_CellReselectReason != RRM_CR_BETTER_CELL) return true;
  // With a last C2 of 20 and hysteresis 6, more than 26 is needed. A same-area cell carries the
  // bonus already, so a raw 21 counts as 27 and passes, while a cell of another area needs a raw
  // 27.
  const s16 vl_Needed = static_cast<s16>(v_rrm_LastCampedC1 + v_rrm_CellReselectHysteresis);
  if (SameLa(c->lai, v_rrm_LastCampedLai) && (c->c1 > vl_Needed || IsLastCamped(c))) return true;
  const T_cell_info* s = p_rrm_CampedCellPtr;
  // Once the camped cell lies outside the last area, the plain comparison applies to cells of any
  // area.
  if (s != nullptr && !SameLa(s->lai, v_rrm_LastCampedLai) && c->c1 > vl_Needed) return true;
  return false;
}

bool rrm58_17CellChangeAccepted() {
  // rrm58_23CellSynchronised may already have moved this pointer, so the new cell is judged here
  // while the LastCamped values describe the one left.
  T_cell_info* n = p_rrm_CampedCellPtr;
  if (n == nullptr || !rrm57_01CheckBcchData()) return false;
  rrm60_05CreateNeiCellData(a_rrm_CampedSysinfo[RRM_SLOT_SI3]);
  rrm58_07CalculateC1(n);
  if (OfSelectedPlmn(n) && PlmnDecoded(v_rrm_LastCampedLai) && SameLa(n->lai, v_rrm_LastCampedLai) && C1Ok(n)) {
    // rrm58_07CalculateC1 has just removed the same-area bonus. It is put back so that the
    // comparison with the list and with the last cell is fair.
    n->c1 = static_cast<s16>(n->c1 + v_rrm_CellReselectHysteresis);
  }
  if (!rrm58_09CrAcceptableCell(n)) return false;
  const u8 r = v_rrm_CellReselectReason;
  // Ordered changes, returns and new networks do not have to be the best cell, so the comparison
  // with the list is skipped.
  const bool vl_Compare = !(r == RRM_CR_BACK_TO_IDLE || r == RRM_CR_NEW_PLMN || r == RRM_CR_PLMN_AVAILABLE ||
                            r == RRM_CR_NETWORK_ORDER || r == RRM_CR_OLD_CELL ||
                            v_rrm_CampedStatus == RRM_PACKET_IDLE_PCCCH);
  if (vl_Compare) {
    const s16 vl_Hi = rrm64_05GetIntroducedHysteresis();
    for (u8 i = 0; i < Rows(); ++i) {
      T_cell_info* c = &a_rrm_CellList[i];
      if (c == n || Tried(c) || c->c1 <= n->c1 + vl_Hi || !rrm58_09CrAcceptableCell(c)) continue;
      // A better acceptable cell exists, so this one is refused but stays available for a later
      // attempt.
      n->flags &= static_cast<u16>(~RRM_CELL_TRIED);
      return false;
    }
  }
  // From here on the cell is accepted and the shared state is changed; the refusals above return
  // before this.
  rrm60_07CreateServCellData();
  rrm58_44UpdateLaChangeCounter();
  v_rrm_AccessAllowed = 1;
  rrm_SetFlag(RRM_EMERGENCY_CALL_ALLOWED);
  rrm51_10StopTimer(T3142);
  if (!IsLastCamped(n) && r != RRM_CR_PLMN_LIST) {
    v_rrm_C1BelowThresholdCounter = 0;
    const u8 st = v_rrm_CampedStatus;
    for (u8 i = 0; i < Rows(); ++i) {
      T_cell_info* c = &a_rrm_CellList[i];
      c->better_c2_counter = 0;
      // Synchronised neighbours start again at delay level 0. Other cells are cut to 2 at most, so
      // long waits earned under the old cell do not carry over.
      if (rrm_IsNear(c) && rrm_SyncStatus(c) == RRM_SYNC_OK) rrm_SetDelayLevel(c, 0);
      if (c != n && (st == 1 || st == 2 || st == 4 || st == 5) && rrm_DelayLevel(c) > 2) rrm_SetDelayLevel(c, 2);
      if (st == RRM_CAMPED_ANY && !PlmnDecoded(c->lai)) c->timer_counters = 0;
    }
    v_rrm_MaxRetransLevel = 255;
  }
  T_neighbor_cell_data& ba = s_rrm_IdleBaCells;
  const u16 f = v_rrm_ReceivedSysinfoFlags;
  if (rrm60_53IsSysInfoBisSupported() && !(f & RRM_SI_FLAG_SI2BIS)) {
    // A block that was announced but not yet received leaves its state cleared, still to come. One
    // not announced is wiped and recorded as absent, so nothing left from the previous cell is
    // used.
    const bool vl_Announced = (a_rrm_CampedSysinfo[RRM_SLOT_SI2][3] & 0x20) != 0;
    if (!vl_Announced) std::memset(a_rrm_CampedSysinfo[RRM_SLOT_SI2BIS], 0, RRM_SI_SIZE);
    ba.v_Header = static_cast<u8>((ba.v_Header & ~RRM_BA_STATE_SIBIS) | (vl_Announced ? 0 : RRM_PART_ABSENT << 3));
  }
  if (rrm60_54IsSysInfoTerSupported() && !(f & RRM_SI_FLAG_SI2TER)) {
    if (!n->si2terind) std::memset(a_rrm_CampedSysinfo[RRM_SLOT_SI2TER], 0, RRM_SI_SIZE);
    ba.v_Header = static_cast<u8>((ba.v_Header & ~RRM_BA_STATE_SITER) | (n->si2terind ? 0 : RRM_PART_ABSENT << 1));
  }
  return true;
}

// True also means that no usable cell is left, even with fewer than six tried. On false the
// searched cell has been set to the first untried row with level 2 or more.
bool rrm58_31SixStrongestSearched() {
  u8 vl_Tried = 0;
  for (u8 i = 0; i < Rows(); ++i) vl_Tried = static_cast<u8>(vl_Tried + (Tried(&a_rrm_CellList[i]) ? 1 : 0));
  if (vl_Tried >= 6) return true;
  for (u8 i = 0; i < Rows(); ++i) {
    T_cell_info* c = &a_rrm_CellList[i];
    if (!Tried(c) && c->rx_level >= 2) {
      p_rrm_SearchedCellPtr = c;
      return false;
    }
  }
  return true;
}

void rrm58_14AllowCampedCell() {
  T_cell_info* c = LastCampedRow();
  if (c != nullptr && rrm_SyncStatus(c) == RRM_SYNC_OK) c->timer_counters = 0;
}

void rrm58_44UpdateLaChangeCounter() {
  switch (v_rrm_CellReselectReason) {
    case RRM_CR_BACK_TO_IDLE: case RRM_CR_ABNORMAL_GPRS: case RRM_CR_NETWORK_ORDER: case RRM_CR_OLD_CELL:
    case RRM_CR_PLMN_LIST: case RRM_CR_GPRS_EXCLUDE: case RRM_CR_NONE:
      // 0 lifts the penalty on changing the location area; 15 puts it on both limits in
      // rrm58_18CellChangeNeeded. From 5 down to 1 just the decision is penalised and no longer
      // the marking, so a cell can be marked as better before it may be taken.
      v_rrm_LaChangeCounter = 0;
      break;
    default: v_rrm_LaChangeCounter = 15; break;
  }
}
