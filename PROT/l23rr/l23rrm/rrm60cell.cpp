// The cell database: the list of known cells (search, insert, remove,
// sort), failure counting and cell delays, dedicated-mode measurements,
// measurement-context defaults, PLMN lists built from the cells, serving-cell
// data from the stored system information, paging identities, and RR's
// initialisation.
#include <initializer_list>
#include <cstring>

#include "hkbd.h"
#include "lint.h"
#include "rrm0int.h"

namespace {

// Codes passed to din3_0GeneralDefense, which tell the reporting places apart.
enum : u32 {
  GD_WHITE_LIST = 0x0C3C0D00,
  GD_C1_CELL = 0x0C3C0E00,
  GD_FAILURE_KIND = 0x0C3C1B00,
  GD_SET_FLAG = 0x0C3C2300,
  GD_NEAR_NO_PARAM = 0x0C3C2C00,
};

// Failure counters within `counters`.
struct t_Counter {
  u8 v_Shift, v_Mask;
};
// Three counters share one octet: BSIC in bits 0-1 (up to 3), SYNC in bits 2-3 (up to 3) and BCCH
// in bits 4-7 (up to 15). A limit above a counter's mask could not be reached.
constexpr t_Counter BSIC = {0, 0x03}, SYNC = {2, 0x03}, BCCH = {4, 0x0F};

// rrm60_30SearchCellInList returns a row even when the ARFCN is unknown, so its result must pass
// this test before it is used as a known cell.
bool InList(const T_cell_info* pp_Cell) { return pp_Cell != nullptr && pp_Cell->bcch_arfcn != RRM_ARFCN_NONE; }

// One more failure; 1 (and the counter reset) when it is the vp_Limit-th.
u8 Count(T_cell_info* pp_Cell, t_Counter sp_Counter, u8 vp_Limit) {
  u8 vl_Value = static_cast<u8>(pp_Cell->counters >> sp_Counter.v_Shift & sp_Counter.v_Mask);
  // Stopping at the mask keeps the value from spilling into the neighbouring counter.
  if (vl_Value < sp_Counter.v_Mask) ++vl_Value;
  const u8 vl_Reached = vl_Value >= vp_Limit;
  if (vl_Reached) vl_Value = 0;
  // Only this counter's bits are replaced. With counters 0x25, BCCH and limit 3, the value goes
  // from 2 to 3, the limit is reached and 0x05 is stored.
  pp_Cell->counters = static_cast<u8>((pp_Cell->counters & ~(sp_Counter.v_Mask << sp_Counter.v_Shift)) |
                                      vl_Value << sp_Counter.v_Shift);
  return vl_Reached;
}

T_cell_info* MessageCell() { return rrm60_30SearchCellInList(rrm_BodyAs<Ph_BsicInd_t>(p_rrm_InFsmMsgPtr)->Arfcn); }
T_cell_info* CcchCell() {
  return rrm60_30SearchCellInList(rrm_BodyAs<Ph_CcchInd_t>(p_rrm_InFsmMsgPtr)->Arfcn);
}

// The scan ends at the first RRM_ARFCN_NONE, so a BA list must be filled from the front without
// gaps; a completely full list needs no end marker.
bool InBa(const T_neighbor_cell_data& rp_Ba, T_radio_freq_no vp_Arfcn) {
  for (u8 i = 0; i < RRM_BA_SIZE && rp_Ba.rf_nei_cell_channels[i] != RRM_ARFCN_NONE; ++i) {
    if (rp_Ba.rf_nei_cell_channels[i] == vp_Arfcn) return true;
  }
  return false;
}

// Counts the rows before the end marker, which is the part of the list in use. It is computed
// afresh on each call, so it follows insertions and removals.
u8 NbCells() {
  u8 n = 0;
  while (n < RRM_MAX_NEIGHBORS && a_rrm_CellList[n].bcch_arfcn != RRM_ARFCN_NONE) ++n;
  return n;
}

// ARFCNs of the four cell pointers, 65535 for none.
struct t_Pointers {
  // Rows move by value when the list is sorted or closed up, so a pointer would end up at another
  // cell. The ARFCNs are saved instead and turned back into pointers afterwards.
  T_radio_freq_no a_Arfcn[4];
};
T_radio_freq_no ArfcnOf(const T_cell_info* pp_Cell, const T_cell_info* pp_Removed = nullptr) {
  // A pointer to the row being removed is saved as none; otherwise its ARFCN would be looked up
  // again after the row has gone.
  return pp_Cell == nullptr || pp_Cell == pp_Removed ? RRM_ARFCN_NONE : pp_Cell->bcch_arfcn;
}
t_Pointers SavePointers(const T_cell_info* pp_Removed = nullptr) {
  return {{ArfcnOf(p_rrm_CampedCellPtr, pp_Removed), ArfcnOf(p_rrm_SearchedCellPtr, pp_Removed),
           ArfcnOf(p_rrm_ActLevPtr, pp_Removed), ArfcnOf(p_rrm_TargetCellPtr, pp_Removed)}};
}
void RestorePointers(const t_Pointers& rp_Saved) {
  rrm51_21RestorePointer(rp_Saved.a_Arfcn[0], rp_Saved.a_Arfcn[1], rp_Saved.a_Arfcn[2], rp_Saved.a_Arfcn[3]);
}

// Stable insertion sort of the rows before the end marker.
template <typename Before>
void SortRows(Before before) {
  // Must be taken before the first row moves, while the pointers still match their cells.
  const t_Pointers sl_Saved = SavePointers();
  const u8 n = NbCells();
  for (u8 i = 1; i < n; ++i) {
    // The predicate must be strict, false for equal rows: that is what keeps equal rows in their
    // old order. For levels 30, 20, 40 in descending order, row 2 passes both others and gives 40,
    // 30, 20.
    if (!before(a_rrm_CellList[i], a_rrm_CellList[i - 1])) continue;
    T_cell_info sl_Row = a_rrm_CellList[i];
    u8 j = i;
    while (j > 0 && before(sl_Row, a_rrm_CellList[j - 1])) {
      a_rrm_CellList[j] = a_rrm_CellList[j - 1];
      --j;
    }
    a_rrm_CellList[j] = sl_Row;
  }
  RestorePointers(sl_Saved);
}

// Subtracts 5 without wrapping the unsigned value: 7 gives 2, while 5 and 3 give 0.
u8 LowerBy5(u8 vp_Value) { return vp_Value <= 5 ? 0 : static_cast<u8>(vp_Value - 5); }

// Band filter of the near and far cell searches.
bool BandMatches(const T_cell_info& rp_Cell, u8 vp_Band) {
  // Band 2 switches the filter off, 1 asks for the camped cell's band and other values for a
  // different band. Without a camped cell there is nothing to compare with, so all cells pass.
  if (vp_Band == 2 || p_rrm_CampedCellPtr == nullptr) return true;
  const bool vl_Same =
      rrm64_06ArfcnInWhichBand(rp_Cell.bcch_arfcn) == rrm64_06ArfcnInWhichBand(p_rrm_CampedCellPtr->bcch_arfcn);
  return vp_Band == 1 ? vl_Same : !vl_Same;
}

bool PlmnDecoded(const T_cell_info& rp_Cell) { return !rr62_05NoPlmnDecoded(rp_Cell.lai); }

// Decodes a 16-octet frequency description of the camped cell's band.
void DecodeCellFrequencies(const u8* pp_Ie, T_radio_freq_no* pp_Out, u8 vp_Max) {
  // This configuration reads the octets directly as a bitmap of ARFCNs 1 to 124. The other path
  // also needs the camped cell's PLMN and band, so p_rrm_CampedCellPtr must be set;
  // rrm60_07CreateServCellData checks that first.
  if (v_rrm_ConfigFreqBand == 0x04) {
    rrm60_06CreateRfList(pp_Ie, pp_Out, vp_Max);
    return;
  }
  u8 vl_Indicator = 0;
  const T_cell_info* pl_Camped = p_rrm_CampedCellPtr;
  rrm64_10SearchPlmnInPlmnBandIndList(rrm_LaiPlmn(pl_Camped->lai), &vl_Indicator);
  rrm57_22DecodeFreqList(pp_Ie, 16, pp_Out, vp_Max, 0, rrm64_06ArfcnInWhichBand(pl_Camped->bcch_arfcn), vl_Indicator);
}

// The received identity octets equal the last octets of a stored
// 4-octet identity whose leading octets are 0.
bool TailMatches(const u8* pp_Stored, const u8* pp_Received, u8 vp_Count) {
  // With vp_Count 2, stored 00 00 12 34 matches received 12 34, but stored 01 00 12 34 does not.
  // vp_Count must be 1 to 4; rrm60_01CompareImsi checks the length before calling.
  for (u8 i = 0; i < 4 - vp_Count; ++i) {
    if (pp_Stored[i] != 0) return false;
  }
  return std::memcmp(pp_Stored + 4 - vp_Count, pp_Received, vp_Count) == 0;
}

}  // namespace

// ---------------------------------------------------------------- the list

T_cell_info* rrm60_30SearchCellInList(T_radio_freq_no vp_Arfcn) {
  // Returns the row holding the ARFCN or else the first free row, which a caller may fill to add
  // the cell. The result is not null, so callers tell the two cases apart by the row's bcch_arfcn.
  u8 i = 0;
  for (; i < RRM_MAX_NEIGHBORS; ++i) {
    const T_radio_freq_no vl_Arfcn = a_rrm_CellList[i].bcch_arfcn;
    if (vl_Arfcn == vp_Arfcn || vl_Arfcn == RRM_ARFCN_NONE) return &a_rrm_CellList[i];
  }
  // All RRM_MAX_NEIGHBORS rows are taken by other cells. The row after them is handed out, marked
  // as the end again so that InList rejects it, and the overflow is recorded.
  a_rrm_CellList[i].bcch_arfcn = RRM_ARFCN_NONE;
  v_rrm_MaxNeighCountExceeded = 1;
  return &a_rrm_CellList[i];
}

void rrm60_04CopyCellInfo(T_cell_info* pp_Dst, const T_cell_info* pp_Src) { std::memcpy(pp_Dst, pp_Src, sizeof(T_cell_info)); }

void rrm60_23InitCell(T_cell_info* pp_Cell) {
  // Zero first, then the fields whose idle value is not 0.
  std::memset(pp_Cell, 0, sizeof(T_cell_info));
  pp_Cell->bsic = 255;
  pp_Cell->c1 = RRM_C1_NONE;
  pp_Cell->flags = RRM_CELL_C1_NOT_OK;
  pp_Cell->rxlev_access_min = 2;
  // 254 is 0xFE, so the low six bits, where the threshold is written further down, start at 62.
  pp_Cell->sync_errs = 254;
  // An initialised row is therefore still an end marker; a caller that adds a cell has to write
  // the ARFCN afterwards, as rrm59_HandoverCell does.
  pp_Cell->bcch_arfcn = RRM_ARFCN_NONE;
}

// Closes the gap by copying the following rows down one place. Pointers held elsewhere to this or
// later rows then show another cell; the four global ones are restored by ARFCN.
void rrm60_10RemoveCell(T_cell_info* pp_Cell) {
  const t_Pointers sl_Saved = SavePointers(pp_Cell);
  for (T_cell_info* p = pp_Cell; p + 1 < a_rrm_CellList + RRM_CELL_ROWS; ++p) {
    // Tested before the copy, so the end marker itself is still moved down and the walk stops on
    // it. The bound on p + 1 covers a list without a marker.
    const bool vl_End = p->bcch_arfcn == RRM_ARFCN_NONE;
    if (vl_End) break;
    *p = *(p + 1);
  }
  RestorePointers(sl_Saved);
}

void rrm60_12AddACellInBlackList(T_cell_info* pp_Cell) {
  // Has to come before the removal: afterwards pp_Cell points at the row that moved up, with
  // another ARFCN.
  if (rrm_SyncStatus(pp_Cell) != RRM_SYNC_OK) rrm51_36SetPowerLevListSearchStatus(pp_Cell->bcch_arfcn, 4);
  rrm60_10RemoveCell(pp_Cell);
}

void rrm60_12AddCellInBlackList() {
  T_cell_info* pl_Cell = rrm60_30SearchCellInList(rrm51_16GiveArfcnInMessage(p_rrm_InFsmMsgPtr->v_OperationType));
  // An unknown ARFCN yields the end marker row, which must not be reported or removed.
  if (InList(pl_Cell)) rrm60_12AddACellInBlackList(pl_Cell);
}

void rrm60_13AddCellInWhiteList() {
  T_cell_info* pl_Cell = MessageCell();
  if (!InList(pl_Cell)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_WHITE_LIST);
    return;
  }
  // Keeps the six bits of the BSIC: the NCC in bits 3-5 and the BCC in bits 0-2.
  pl_Cell->bsic = rrm_BodyAs<Ph_BsicInd_t>(p_rrm_InFsmMsgPtr)->Bsic & 0x3F;
  p_rrm_SearchedCellPtr = pl_Cell;
  p_rrm_CampedCellPtr = pl_Cell;
}

void rrm60_35SetFlag(u8 vp_Kind) {
  T_cell_info* pl_Cell = rrm60_30SearchCellInList(rrm51_16GiveArfcnInMessage(p_rrm_InFsmMsgPtr->v_OperationType));
  if (!InList(pl_Cell)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_SET_FLAG);
    return;
  }
  // rxlev_access_min carries request flags besides the level; rrm60_07CreateServCellData replaces
  // its low six bits alone, so flags above them outlast new system information. Kinds other than 2
  // and 3 change nothing.
  if (vp_Kind == 2) {
    pl_Cell->rxlev_access_min = static_cast<u8>((pl_Cell->rxlev_access_min | RRM_RXLEV_BCCH_REQUESTED) &
                                                ~RRM_RXLEV_PLMN_SEARCH);
  } else if (vp_Kind == 3) {
    pl_Cell->flags |= RRM_CELL_TRIED;
  }
}

bool rrm60_14C1Positive() {
  const u8 vl_Type = rrm_BodyAs<Ph_CcchInd_t>(p_rrm_InFsmMsgPtr)->Data[2];
  // 0x1B and 0x1C are the message types of System Information 3 and 4. Other messages are not
  // judged by C1 and count as positive, as does a message from a cell missing from the list.
  if (vl_Type != 0x1B && vl_Type != 0x1C) return true;
  const T_cell_info* pl_Cell = CcchCell();
  if (!InList(pl_Cell)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_C1_CELL);
    return true;
  }
  return (pl_Cell->flags & RRM_CELL_C1_NOT_OK) == 0;
}

void rrm60_16CampedCellL1StatusChgd() {
  if (p_rrm_CampedCellPtr == nullptr) return;
  // The camped cell's context status depends on whether its ARFCN is in the dedicated BA list: 1
  // if present, 0 if not.
  rrm_SetCtxStatus(p_rrm_CampedCellPtr, InBa(s_rrm_DedicatedBaCells, p_rrm_CampedCellPtr->bcch_arfcn) ? 1 : 0);
}

void rrm60_57ResetGprsReselParamUpdatedI51Flags() {
  for (u8 i = 0; i < RRM_MAX_NEIGHBORS; ++i) a_rrm_CellList[i].GprsReselParamUpdatedI51Flag = 0;
  // The loop ends at RRM_MAX_NEIGHBORS, so the camped cell is reset through its pointer as well,
  // wherever that points.
  if (p_rrm_CampedCellPtr != nullptr) p_rrm_CampedCellPtr->GprsReselParamUpdatedI51Flag = 0;
}

// ---------------------------------------------------------------- failures and delays

u8 rrm60_27MaxValueReached(u8 vp_Kind) {
  T_cell_info* pl_Cell = nullptr;
  // The kind selects a cell, a counter and a limit, with BCCH and 3 as defaults. Kinds 1 and 2
  // count in globals instead and return directly, because they are not tied to a row of the list.
  t_Counter sl_Counter = BCCH;
  u8 vl_Limit = 3;
  switch (vp_Kind) {
    case 0:
      if (p_rrm_SearchedCellPtr == nullptr) {
        din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_FAILURE_KIND);
        return 0;
      }
      pl_Cell = p_rrm_SearchedCellPtr;
      break;
    case 1:
      // The first two errors return 0; the third returns 1 and starts the count again.
      if (++v_rrm_CellSelectBsicErrorCntr < 3) return 0;
      v_rrm_CellSelectBsicErrorCntr = 0;
      return 1;
    case 2: {
      ++v_rrm_NbBadSynchNew;
      // An ARFCN from the idle BA list gets three tries, any other fails at the first error.
      const u8 vl_Max = InBa(s_rrm_IdleBaCells, v_rrm_LastReqArfcn) ? 3 : 1;
      if (++v_rrm_CellSelectSyncErrorCntr < vl_Max) return 0;
      v_rrm_CellSelectSyncErrorCntr = 0;
      return 1;
    }
    case 4: pl_Cell = p_rrm_CampedCellPtr; sl_Counter = BSIC; vl_Limit = 2; break;
    // 15 is also the highest value the BCCH counter can hold, so this is the largest usable limit.
    case 5: pl_Cell = p_rrm_CampedCellPtr; vl_Limit = 15; break;
    case 6: case 12: case 20:
      pl_Cell = MessageCell();
      sl_Counter = SYNC;
      // Limits are 2, 1 and 3 for kinds 6, 12 and 20; with 1, the first failure already reports
      // the limit as reached. Kind 20 is left out of v_rrm_NbBadSynchNew.
      vl_Limit = vp_Kind == 6 ? 2 : vp_Kind == 12 ? 1 : 3;
      if (vp_Kind != 20 && InList(pl_Cell)) ++v_rrm_NbBadSynchNew;
      break;
    case 7: case 19: case 13:
      pl_Cell = MessageCell();
      sl_Counter = BSIC;
      vl_Limit = vp_Kind == 13 ? 2 : 3;
      break;
    case 8: case 14: pl_Cell = CcchCell(); vl_Limit = vp_Kind == 8 ? 3 : 2; break;
    case 16: pl_Cell = p_rrm_CampedCellPtr; sl_Counter = SYNC; break;
    case 17: pl_Cell = p_rrm_CampedCellPtr; sl_Counter = BSIC; break;
    case 18:
      pl_Cell = p_rrm_CampedCellPtr;
      // A camped cell at level 10 or more with near cells around it is given up after 4 failures,
      // otherwise after 9.
      vl_Limit = pl_Cell != nullptr && pl_Cell->rx_level >= 10 && rrm51_45NoOfNearCells() > 0 ? 4 : 9;
      break;
    default:
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_FAILURE_KIND);
      return 0;
  }
  // Catches both a null camped pointer and the end marker row returned for an unknown ARFCN.
  if (!InList(pl_Cell)) return 0;
  return Count(pl_Cell, sl_Counter, vl_Limit);
}

void rrm60_40UpdateCellList(u8 vp_Kind) {
  // The kind also tells which message body to read: kind 2 a CCCH indication, kind 4 none as it
  // uses the camped cell, the others a BSIC indication.
  T_cell_info* pl_Cell = vp_Kind == 2 ? CcchCell() : vp_Kind == 4 ? p_rrm_CampedCellPtr : MessageCell();
  if (!InList(pl_Cell)) return;
  // This kind sets a fixed delay of 30 and leaves the threshold, delay level, PLMN and C1 as they
  // are.
  if (vp_Kind == 3) {
    rrm_SetSyncStatus(pl_Cell, RRM_SYNC_LOST);
    pl_Cell->timer_counters = 30;
    return;
  }
  // While an earlier delay still runs, a further failure changes nothing, so the delay level does
  // not climb twice for it.
  if (!rrm_DelayRunOut(pl_Cell)) return;
  if (vp_Kind == 0) {
    rrm_SetSyncStatus(pl_Cell, RRM_SYNC_FAILED);
  } else {
    rrm_SetSyncStatus(pl_Cell, RRM_SYNC_LOST);
    // Mean of the old threshold and the current level, rounded up, and at least 2: threshold 10
    // and level 15 give (10 + 15 + 1) / 2 = 13. The two top bits of sync_errs are kept.
    u8 vl_Threshold = static_cast<u8>((rrm_Threshold(pl_Cell) + pl_Cell->rx_level + 1) / 2);
    if (vl_Threshold < 2) vl_Threshold = 2;
    pl_Cell->sync_errs = static_cast<u8>((pl_Cell->sync_errs & 0xC0) | (vl_Threshold & 0x3F));
  }
  // Must run before the PLMN octets are cleared below, since PlmnDecoded reads them.
  if (v_rrm_CampedStatus == RRM_CAMPED_ANY && vp_Kind <= 1 && !PlmnDecoded(*pl_Cell)) {
    rrm51_36SetPowerLevListSearchStatus(pl_Cell->bcch_arfcn, 4);
  }
  rrm60_33SetCellDelay(pl_Cell);
  // Clears the three PLMN octets; the location area code behind them stays.
  std::memset(pl_Cell->lai, 0, 3);
  pl_Cell->c1 = RRM_C1_NONE;
  pl_Cell->flags |= RRM_CELL_C1_NOT_OK;
}

void rrm60_33SetCellDelay(T_cell_info* pp_Cell) {
  // Delays by level, later multiplied by 5. In normal mode a cell at level 2 gets 13 * 5 = 65 and
  // moves to level 3, so repeated failures wait longer and longer, up to 97 * 5 = 485.
  static const u8 ka_Normal[6] = {3, 7, 13, 25, 61, 97};
  static const u8 ka_Limited[6] = {3, 7, 13, 37, 73, 121};
  u8 vl_Level = rrm_DelayLevel(pp_Cell);
  if (vl_Level > 5) vl_Level = 5;
  u8 vl_D;
  switch (v_rrm_CampedStatus) {
    case RRM_CAMPED_NORMAL: case RRM_PACKET_IDLE_CCCH: case RRM_PACKET_IDLE_PCCCH:
      vl_D = ka_Normal[vl_Level];
      rrm_SetDelayLevel(pp_Cell, vl_Level < 5 ? vl_Level + 1 : 5);
      break;
    case RRM_CAMPED_ANY:
      vl_D = ka_Limited[vl_Level];
      // Here the level stops at 4. A cell that arrives with level 5 from another mode still gets
      // 121 * 5 = 605 once and then drops to 4.
      rrm_SetDelayLevel(pp_Cell, vl_Level < 4 ? vl_Level + 1 : 4);
      break;
    case RRM_DEDICATED_MODE:
      // In dedicated mode the first delay is 10 and later ones 20; the level is raised from 0 to 1
      // and no further.
      vl_D = vl_Level == 0 ? 2 : 4;
      if (vl_Level == 0) rrm_SetDelayLevel(pp_Cell, 1);
      break;
    default:
      vl_D = 3;
      break;
  }
  pp_Cell->timer_counters = static_cast<u16>(5 * vl_D);
}

void rrm58_33UpdateCellDelay() {
  // Runs over the whole array, including rows behind the end marker.
  for (T_cell_info& rl_Cell : a_rrm_CellList) {
    rl_Cell.timer_counters = 0;
    rrm_SetDelayLevel(&rl_Cell, 0);
  }
}

void rrm60_43ResetEmIdleDelays() {
  if (v_rrm_CampedStatus != RRM_CAMPED_ANY) return;
  for (u8 i = 0; i < NbCells(); ++i) {
    T_cell_info& rl_Cell = a_rrm_CellList[i];
    // Cells without a running delay, or whose PLMN is already known, keep their state.
    if (rl_Cell.timer_counters == 0 || PlmnDecoded(rl_Cell)) continue;
    rl_Cell.timer_counters = 0;
    // At level 2 the next failure costs 13 * 5 = 65 again. This also lifts the level 4 that
    // rrm60_08FindHighestLevelEmCell excludes.
    if (rrm_DelayLevel(&rl_Cell) > 2) rrm_SetDelayLevel(&rl_Cell, 2);
  }
  v_hdkb_u8Flags = static_cast<u8>(v_hdkb_u8Flags | RRM_HDKB_CAMPAIGN);
}

// ---------------------------------------------------------------- measurements

void rrm60_41UpdateCellMeasures() {
  T_FsmMsg* pl_In = p_rrm_InFsmMsgPtr;
  const auto* pl_Ind = rrm_BodyAs<const Ph_DediMeasInd_t>(pl_In);
  // Counts beyond the entries the indication holds are not read.
  const u32 vl_Body = pl_In->v_Length > sizeof(t_MsgHeader) ? pl_In->v_Length - sizeof(t_MsgHeader) : 0;
  // Limits a count to the array size and then to the entries that lie wholly inside the body: a
  // count of 6 with room for four entries gives 4. v_Length includes the message header, hence the
  // subtraction above.
  auto fit = [vl_Body](u8 vp_Count, u8 vp_Max, u32 vp_Offset) -> u8 {
    u32 n = vp_Count < vp_Max ? vp_Count : vp_Max;
    while (n > 0 && vp_Offset + n * sizeof(Measure_t) > vl_Body) --n;
    return static_cast<u8>(n);
  };
  const u8 vl_Near = fit(pl_Ind->NbMeasNear, 6, offsetof(Ph_DediMeasInd_t, MeasNear));
  const u8 vl_Far = fit(pl_Ind->NbMeasFar, PH_BA_MAX, offsetof(Ph_DediMeasInd_t, MeasFar));
  // A rise is taken over at once, a fall is halved: a stored 40 followed by readings of 20 and 20
  // gives 30 and then 25.
  auto smooth = [](T_cell_info* pp_Cell, u8 vp_Level) {
    pp_Cell->rx_level = vp_Level >= pp_Cell->rx_level ? vp_Level
                                                      : static_cast<u8>((pp_Cell->rx_level + vp_Level) / 2);
  };
  // Stays 255 when no near cell was measured; the far loop then finds each level at or below it
  // and lowers the weak counts.
  u8 vl_LowestNear = 255;
  for (u8 i = 0; i < vl_Near; ++i) {
    const u8 vl_Level = pl_Ind->MeasNear[i].RxLev;
    T_cell_info* pl_Cell = rrm60_30SearchCellInList(pl_Ind->MeasNear[i].Arfcn);
    // Level 255 stands for no measurement and must not enter the average or the minimum.
    if (!InList(pl_Cell) || vl_Level == 255) continue;
    smooth(pl_Cell, vl_Level);
    if (vl_Level < vl_LowestNear) vl_LowestNear = vl_Level;
    const u8 vl_Weak = rrm_WeakCount(pl_Cell);
    // For a near cell this counts consecutive readings below 2, up to 2; a single better reading
    // clears it.
    rrm_SetWeakCount(pl_Cell, vl_Level >= 2 ? 0 : vl_Weak < 2 ? vl_Weak + 1 : 2);
  }
  for (u8 i = 0; i < vl_Far; ++i) {
    const u8 vl_Level = pl_Ind->MeasFar[i].RxLev;
    T_cell_info* pl_Cell = rrm60_30SearchCellInList(pl_Ind->MeasFar[i].Arfcn);
    if (!InList(pl_Cell) || vl_Level == 255) continue;
    smooth(pl_Cell, vl_Level);
    if (rrm_CtxStatus(pl_Cell) != RRM_CTX_FAR) continue;
    // With a threshold of 20, a reading of 24 marks the cell as strong and 23 clears the mark. The
    // raw reading is used, not the smoothed level.
    if (vl_Level >= rrm_Threshold(pl_Cell) + 4) {
      pl_Cell->flags |= RRM_CELL_FAR_STRONG;
    } else {
      pl_Cell->flags &= static_cast<u16>(~RRM_CELL_FAR_STRONG);
    }
    const u8 vl_Weak = rrm_WeakCount(pl_Cell);
    // For a far cell the count goes the other way: up to 2 while it is stronger than the weakest
    // near cell just measured, and down to 0 while it is not.
    rrm_SetWeakCount(pl_Cell, vl_Level <= vl_LowestNear ? (vl_Weak > 0 ? vl_Weak - 1 : 0) : vl_Weak < 2 ? vl_Weak + 1 : 2);
  }
  // Sorting moves rows, so it has to wait until both loops are done with their row pointers.
  rrm60_38SortCellListByLevel();
  if (v_rrm_ReduceDelayCounter > 0) --v_rrm_ReduceDelayCounter;
  // The ageing below runs on every tenth indication, or at once if the counter was 0.
  if (v_rrm_ReduceDelayCounter == 0) {
    v_rrm_ReduceDelayCounter = 10;
    for (u8 i = 0; i < NbCells(); ++i) {
      T_cell_info& rl_Cell = a_rrm_CellList[i];
      // Rounded down to a multiple of 5 and then lowered by 5: 33 becomes 25, and anything below
      // 10 but at least 5 becomes 0.
      const u16 vl_Delay = static_cast<u16>(rl_Cell.timer_counters / 5 * 5);
      rl_Cell.timer_counters = vl_Delay >= 5 ? static_cast<u16>(vl_Delay - 5) : 0;
      // rrm60_09FindHighestLevelFarCell passes over level 5 cells in idle modes unless they are
      // marked strong, so dropping to 2 lets such a cell be chosen again.
      if (rrm_DelayRunOut(&rl_Cell) && rrm_DelayLevel(&rl_Cell) == 5) rrm_SetDelayLevel(&rl_Cell, 2);
      rl_Cell.t_resel = LowerBy5(rl_Cell.t_resel);
      rl_Cell.pcco_valid_timer = LowerBy5(rl_Cell.pcco_valid_timer);
    }
  }
  rrm51_18DisplayDedicatedInfo();
}

void rrm60_44SetDefaultNearCellInfo(T_cell_info* pp_Cell) {
  // Read before rrm_SetCtxStatus overwrites the context it depends on.
  const bool vl_WasNear = rrm_IsNear(pp_Cell);
  u8 vl_Status = RRM_CTX_NEAR;
  if (v_rrm_CampedStatus == RRM_PACKET_IDLE_PCCCH) {
    vl_Status = RRM_CTX_NEAR_PCCCH;
    if (!pp_Cell->GprsReselParamRecvFlag && !rrm80_11IsNetworkCtrlOrder(2)) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_NEAR_NO_PARAM);
    }
  }
  rrm_SetCtxStatus(pp_Cell, vl_Status);
  // A cell that was already near keeps its synchronisation when it is set near on PCCCH; in the
  // other cases it has to synchronise anew.
  if (!(vl_WasNear && vl_Status == RRM_CTX_NEAR_PCCCH)) rrm_SetSyncStatus(pp_Cell, RRM_SYNC_NEW);
  // The threshold is only ever raised here: threshold 10 with level 25 becomes 25, while threshold
  // 30 stays.
  if (rrm_Threshold(pp_Cell) < pp_Cell->rx_level) {
    pp_Cell->sync_errs = static_cast<u8>((pp_Cell->sync_errs & 0xC0) | (pp_Cell->rx_level & 0x3F));
  }
  pp_Cell->flags &= static_cast<u16>(~RRM_CELL_FAR_STRONG);
  rrm_SetWeakCount(pp_Cell, 0);
  pp_Cell->timer_counters = 0;
  pp_Cell->penalty_time_timer = 0;
  pp_Cell->pcco_valid_timer = 0;
}

void rrm60_45SetDefaultFarCellInfo(T_cell_info* pp_Cell) {
  // Needs the old context, so it precedes the change to far. A failed synchronisation stays failed
  // rather than becoming lost.
  if (rrm_IsNear(pp_Cell) && rrm_SyncStatus(pp_Cell) != RRM_SYNC_FAILED) rrm_SetSyncStatus(pp_Cell, RRM_SYNC_LOST);
  pp_Cell->pcco_valid_timer = 10;
  rrm_SetWeakCount(pp_Cell, 0);
  rrm_SetCtxStatus(pp_Cell, RRM_CTX_FAR);
  pp_Cell->flags &= static_cast<u16>(~(RRM_CELL_FAR_STRONG | RRM_CELL_BAR_ACCESS));
}

T_cell_info* rrm60_50FindLowestLevelNearCell(T_cell_info** pp_Out, u8 vp_Band) {
  T_cell_info* pl_Best = nullptr;
  for (u8 i = 0; i < NbCells(); ++i) {
    T_cell_info& rl_Cell = a_rrm_CellList[i];
    if (!rrm_IsNear(&rl_Cell) || !BandMatches(rl_Cell, vp_Band)) continue;
    // The strict comparison keeps the first of equally weak cells. Without a match, both the
    // return value and *pp_Out are null.
    if (pl_Best == nullptr || rl_Cell.rx_level < pl_Best->rx_level) pl_Best = &rl_Cell;
  }
  *pp_Out = pl_Best;
  return pl_Best;
}

T_cell_info* rrm60_09FindHighestLevelFarCell(T_cell_info** pp_Out, u8 vp_Band) {
  T_cell_info* pl_Best = nullptr;
  for (u8 i = 0; i < NbCells(); ++i) {
    T_cell_info& rl_Cell = a_rrm_CellList[i];
    if (rrm_CtxStatus(&rl_Cell) != RRM_CTX_FAR || rl_Cell.rx_level <= 1 || !BandMatches(rl_Cell, vp_Band)) continue;
    // A cell marked strong skips the delay checks in the switch below.
    bool vl_Eligible = (rl_Cell.flags & RRM_CELL_FAR_STRONG) != 0;
    if (!vl_Eligible) {
      switch (v_rrm_CampedStatus) {
        case RRM_CAMPED_NORMAL: vl_Eligible = rrm_DelayRunOut(&rl_Cell) && rrm_DelayLevel(&rl_Cell) != 5; break;
        case RRM_PACKET_IDLE_CCCH: case RRM_PACKET_IDLE_PCCCH:
          // Packet idle demands a timer of exactly 0, where the other modes ask rrm_DelayRunOut.
          // Level 5, the highest, keeps a cell out in both idle cases.
          vl_Eligible = rl_Cell.timer_counters == 0 && rrm_DelayLevel(&rl_Cell) != 5;
          break;
        default: vl_Eligible = rrm_DelayRunOut(&rl_Cell); break;
      }
    }
    // Applies to strong cells too: on PCCCH a cell without received reselection parameters is
    // refused unless network control order 2 holds.
    if (v_rrm_CampedStatus == RRM_PACKET_IDLE_PCCCH && !rl_Cell.GprsReselParamRecvFlag &&
        !rrm80_11IsNetworkCtrlOrder(2)) {
      vl_Eligible = false;
    }
    if (vl_Eligible && (pl_Best == nullptr || rl_Cell.rx_level > pl_Best->rx_level)) pl_Best = &rl_Cell;
  }
  *pp_Out = pl_Best;
  return pl_Best;
}

T_cell_info* rrm60_08FindHighestLevelEmCell(T_cell_info** pp_Out) {
  T_cell_info* pl_Strong = nullptr;
  T_cell_info* pl_Free = nullptr;
  for (u8 i = 0; i < NbCells(); ++i) {
    T_cell_info& rl_Cell = a_rrm_CellList[i];
    // Camped and near cells are left out, as are levels below 2. Two candidates are then tracked,
    // the best strong cell and the best one free of delay, and a strong one wins even at a lower
    // level.
    if (&rl_Cell == p_rrm_CampedCellPtr || rrm_IsNear(&rl_Cell) || rl_Cell.rx_level < 2) continue;
    if ((rl_Cell.flags & RRM_CELL_FAR_STRONG) && (pl_Strong == nullptr || rl_Cell.rx_level > pl_Strong->rx_level)) {
      pl_Strong = &rl_Cell;
    }
    // Level 4 is the cap that rrm60_33SetCellDelay applies in this mode, so cells that failed
    // repeatedly wait for rrm60_43ResetEmIdleDelays.
    if (rrm_DelayRunOut(&rl_Cell) && rrm_DelayLevel(&rl_Cell) != 4 &&
        (pl_Free == nullptr || rl_Cell.rx_level > pl_Free->rx_level)) {
      pl_Free = &rl_Cell;
    }
  }
  *pp_Out = pl_Strong != nullptr ? pl_Strong : pl_Free;
  return *pp_Out;
}

// ---------------------------------------------------------------- sorting

void rrm60_38SortCellListByLevel() {
  // Strongest first; at equal level a synchronised cell goes ahead of one that is not.
  SortRows([](const T_cell_info& a, const T_cell_info& b) {
    if (a.rx_level != b.rx_level) return a.rx_level > b.rx_level;
    return rrm_SyncStatus(&a) == RRM_SYNC_OK && rrm_SyncStatus(&b) != RRM_SYNC_OK;
  });
}

void rrm60_37SortCellListByC1() {
  // Taken as an ARFCN before sorting, because the camped pointer does not follow its row while
  // rows are moving.
  const T_radio_freq_no vl_Camped = ArfcnOf(p_rrm_CampedCellPtr);
  SortRows([vl_Camped](const T_cell_info& a, const T_cell_info& b) {
    // Highest C1 first, then the camped cell, then the stronger level.
    if (a.c1 != b.c1) return a.c1 > b.c1;
    const bool vl_A = a.bcch_arfcn == vl_Camped, vl_B = b.bcch_arfcn == vl_Camped;
    if (vl_A != vl_B) return vl_A;
    return a.rx_level > b.rx_level;
  });
}

// ---------------------------------------------------------------- PLMN lists

void rrm60_49CrePlmnList() {
  // Limited to the first v_rrm_MaxNumberSearchedArfcn rows, so the current order of the list
  // decides which cells can contribute.
  const u8 n = NbCells() < v_rrm_MaxNumberSearchedArfcn ? NbCells() : v_rrm_MaxNumberSearchedArfcn;
  for (u8 i = 0; i < n; ++i) {
    const T_cell_info& rl_Cell = a_rrm_CellList[i];
    if (!PlmnDecoded(rl_Cell) || rl_Cell.rx_level < 2 || (rl_Cell.flags & RRM_CELL_C1_NOT_OK)) continue;
    // A barred cell still contributes when cell_bar_qualify is set.
    if ((rl_Cell.flags & RRM_CELL_BAR_ACCESS) && !rl_Cell.cell_bar_qualify) continue;
    rrm64_03AddPlmnInPlmnList(&rl_Cell);
    rrm64_12AddVisiblePlmnInPlmnList(&rl_Cell);
  }
}

void rrm60_29SaveCampedCellData() {
  // Starts the PLMN list again, while the visible list keeps its entries and is extended or
  // updated below.
  s_rrm_PlmnList.Number = 0;
  T_rrm_PlmnList& rl_Visible = s_rrm_VisiblePlmnList;
  for (u8 i = 0; i < NbCells(); ++i) {
    T_cell_info& rl_Cell = a_rrm_CellList[i];
    const bool vl_Qualifies = PlmnDecoded(rl_Cell) && rl_Cell.rx_level >= 2 &&
                              !(rl_Cell.flags & RRM_CELL_C1_NOT_OK) && rrm64_04CrNormalPriorityCell(&rl_Cell);
    if (!vl_Qualifies) {
      // Removes a mark left by an earlier pass, so the flag shows the present outcome.
      rl_Cell.rxlev_access_min &= static_cast<u8>(~RRM_RXLEV_BCCH_REQUESTED);
      continue;
    }
    rl_Cell.rxlev_access_min |= RRM_RXLEV_BCCH_REQUESTED;
    if (!rrm_Flag(RRM_ALL_PLMNS_SEARCH)) continue;
    u8 k = 0;
    while (k < rl_Visible.Number && std::memcmp(&rl_Visible.Plmn[k], rl_Cell.lai, 3) != 0) ++k;
    if (k == rl_Visible.Number) {
      // When the list is full, a new PLMN is dropped.
      if (rl_Visible.Number < RR_PLMN_LIST_MAX) rrm64_12AddVisiblePlmnInPlmnList(&rl_Cell);
      continue;
    }
    // A known PLMN whose CellInfo is 0 takes its details from the first qualifying cell that is
    // neither in a forbidden area nor barred; later cells leave them alone.
    if (rl_Visible.Plmn[k].CellInfo == 0 && !rr62_01LaiInForbidenList(rl_Cell.lai) &&
        !(rl_Cell.flags & RRM_CELL_BAR_ACCESS)) {
      rl_Visible.Plmn[k].CellInfo = 1;
      rl_Visible.arfcn[k] = rl_Cell.bcch_arfcn;
      rl_Visible.Rxlevel[k] = rl_Cell.rx_level;
      rl_Visible.info[k] = rl_Cell.cell_bar_qualify;
      rl_Visible.lac[k] = rtk_GetBe16(rl_Cell.lai + 3);
    }
    // The level is the highest seen for the PLMN, so it may come from another cell than the stored
    // ARFCN and area code.
    if (rl_Cell.rx_level > rl_Visible.Rxlevel[k]) rl_Visible.Rxlevel[k] = rl_Cell.rx_level;
  }
  rrm60_37SortCellListByC1();
}

// ---------------------------------------------------------------- serving cell

u8 rrm60_06CreateRfList(const u8* pp_Ie, T_radio_freq_no* pp_Out, u8 vp_Max) {
  u8 n = 0;
  for (u16 vl_Arfcn = 1; vl_Arfcn <= 124 && n < vp_Max; ++vl_Arfcn) {
    // The bitmap runs backwards: ARFCN 1 is bit 0 of octet 15, ARFCN 10 bit 1 of octet 14 and
    // ARFCN 124 bit 3 of octet 0.
    const u8 vl_Octet = pp_Ie[15 - (vl_Arfcn - 1) / 8];
    if (vl_Octet >> ((vl_Arfcn - 1) % 8) & 1) pp_Out[n++] = vl_Arfcn;
  }
  // A list filled to vp_Max gets no end marker, so readers must also stop at the array size.
  if (n < vp_Max) pp_Out[n] = RRM_ARFCN_NONE;
  return n;
}

void rrm60_07CreateServCellData() {
  T_cell_info* pl_Camped = p_rrm_CampedCellPtr;
  if (pl_Camped == nullptr) return;
  const u8* pl_Si1 = a_rrm_CampedSysinfo[RRM_SLOT_SI1];
  // 0x55 is the L2 pseudo length of System Information 1, 21 * 4 + 1. Without it the slot is taken
  // as empty and the channel list is cleared.
  if (pl_Si1[0] == 0x55) {
    DecodeCellFrequencies(pl_Si1 + 3, s_rrm_CellChannelDesc.rf_cell_channels, RRM_CA_SIZE - 1);
  } else {
    for (T_radio_freq_no& a : s_rrm_CellChannelDesc.rf_cell_channels) a = RRM_ARFCN_NONE;
  }
  DecodeCellFrequencies(a_rrm_CampedSysinfo[RRM_SLOT_SI2] + 3, s_rrm_IdleBaCells.rf_nei_cell_channels, RRM_BA_SIZE);
  rrm57_10StoreSysinfo2();
  // Octets 3-4 hold the cell identity, 5-9 the location area, 10-12 the control channel
  // description, 13 the cell options, 14-15 the selection parameters, and the RACH data start at
  // 16.
  const u8* s = a_rrm_CampedSysinfo[RRM_SLOT_SI3];
  v_rrm_CellIdentity[0] = s[3];
  v_rrm_CellIdentity[1] = s[4];
  std::memcpy(pl_Camped->lai, s + 5, 5);
  // Octet 10 packs three values: 0x49 gives attach 1, one block reserved for access grants and
  // CCCH configuration 1.
  v_rrm_Attach = s[10] >> 6 & 1;
  v_rrm_BsAgBlksRes = s[10] >> 3 & 7;
  v_rrm_CcchConf = s[10] & 7;
  v_rrm_BaPaMfrms = s[11] & 7;
  v_rrm_T3212Value = s[12];
  v_rrm_RadioLinkTimeOut = s[13] & 0x0F;
  v_rrm_Dtx = s[13] >> 4 & 3;
  v_rrm_PowerControl = s[13] >> 6 & 1;
  pl_Camped->ms_txpwr_max_cch = static_cast<u8>((pl_Camped->ms_txpwr_max_cch & 0xE0) | (s[14] & 0x1F));
  // The top three bits count steps of 2 dB: 0x65 gives 3 and so 6 dB. The low five bits are the
  // maximum power level stored above.
  v_rrm_CellReselectHysteresis = static_cast<s16>((s[14] >> 5) * 2);
  pl_Camped->rxlev_access_min = static_cast<u8>((pl_Camped->rxlev_access_min & 0xC0) | (s[15] & 0x3F));
  rrm59_11RachData(s + 16);
}

void rrm60_05CreateNeiCellData(const u8* pp_Si) {
  T_cell_info* pl_Camped = p_rrm_CampedCellPtr;
  if (pl_Camped == nullptr) return;
  // Type 0x1B, System Information 3, has its location area at 5 and RACH data at 16; any other
  // message is read with the offsets of type 4. The result goes into the camped cell's row.
  const bool vl_Si3 = pp_Si[2] == 0x1B;
  const u8* pl_Lai = pp_Si + (vl_Si3 ? 5 : 3);
  const u8* pl_Rach = pp_Si + (vl_Si3 ? 16 : 10);
  std::memcpy(pl_Camped->lai, pl_Lai, 5);
  // Both flags are cleared first, so a cell that is no longer barred loses its old mark.
  pl_Camped->flags = static_cast<u16>((pl_Camped->flags & ~(RRM_CELL_BAR_ACCESS | RRM_CELL_EC_NOT_ALLOWED)) |
                                      ((pl_Rach[0] & 0x02) ? RRM_CELL_BAR_ACCESS : 0) |
                                      ((pl_Rach[1] & 0x04) ? RRM_CELL_EC_NOT_ALLOWED : 0));
}

void rrm60_36SetupGlobalData() {
  rrm60_07CreateServCellData();
  v_rrm_LaChangeCounter = 15;
  v_rrm_AccessAllowed = 1;
  rrm_SetFlag(RRM_EMERGENCY_CALL_ALLOWED);
  rrm51_10StopTimer(T3142);
}

// ---------------------------------------------------------------- paging identities

bool rrm60_02CompareTmsi(const u8* pp_Tmsi) {
  if (v_rrm_MsIdentity.tmsi_valid != 1) return false;
  // Set before the comparison, so it is also set when the TMSI differs.
  rrm_SetFlag(RRM_TMSI_USED);
  return std::memcmp(v_rrm_MsIdentity.tmsi, pp_Tmsi, 4) == 0;
}

bool rrm60_01CompareImsi(const u8* pp_Identity, u8* pp_PtmsiMatch) {
  const u8 vl_Length = pp_Identity[0];
  if (vl_Length == 0) return false;
  const u8* pl_Value = pp_Identity + 1;
  T_ms_identity& rl_Ms = v_rrm_MsIdentity;
  // Bit 2 of the type octet marks a TMSI. *pp_PtmsiMatch is written on this path alone, so for an
  // IMSI or an empty identity it keeps the caller's value.
  if (pl_Value[0] & 0x04) {
    *pp_PtmsiMatch = 0;
    // A TMSI of 1 to 4 octets after the type octet; other lengths match nothing.
    if (vl_Length < 2 || vl_Length > 5) return false;
    const u8 vl_Count = static_cast<u8>(vl_Length - 1);
    const u8* pl_Tmsi = pl_Value + 1;
    if (rl_Ms.tmsi_valid == 1) {
      rrm_SetFlag(RRM_TMSI_USED);
      // The TMSI is tried first; if it equals the P-TMSI as well, the match is reported as a TMSI.
      if (TailMatches(rl_Ms.tmsi, pl_Tmsi, vl_Count)) return true;
    }
    if (rl_Ms.ptmsi_flag) rrm_SetFlag(RRM_TMSI_USED);
    if (rl_Ms.ptmsi_flag && TailMatches(rl_Ms.ptmsi, pl_Tmsi, vl_Count)) {
      *pp_PtmsiMatch = 1;
      // The network has used the current P-TMSI, so the old one and the old TLLI are no longer
      // accepted.
      rl_Ms.old_ptmsi_flag = 0;
      rl_Ms.old_tlli_flag = 0;
      return true;
    }
    if (rl_Ms.old_ptmsi_flag == 1 && TailMatches(rl_Ms.old_ptmsi, pl_Tmsi, vl_Count)) {
      *pp_PtmsiMatch = 1;
      return true;
    }
    return false;
  }
  // The lengths must agree and fit the array before the comparison. Both sides include the type
  // octet, since the value starts right after the length.
  if (vl_Length > sizeof(rl_Ms.imsi) || vl_Length != rl_Ms.imsi_length) return false;
  if (std::memcmp(pl_Value, rl_Ms.imsi, vl_Length) != 0) return false;
  rrm_ClearFlag(RRM_TMSI_USED);
  return true;
}

// ---------------------------------------------------------------- location-area parameters

bool rrm60_31SelectedPlmn(const u8* pp_Lai) {
  // A forbidden location area is refused even when its PLMN is the selected one.
  if (rrm54_19NoPlmnReq() || rr62_01LaiInForbidenList(pp_Lai)) return false;
  const T_plmn_selected* pl_Plmn = rrm_LaiPlmn(pp_Lai);
  return guf5_13CmpPlmn(pl_Plmn, &s_rrm_SelectedPlmn) ||
         (guf5_13CmpPlmn(pl_Plmn, &s_rrm_HomePlmn) && guf5_13CmpPlmn(&s_rrm_SelectedPlmn, &s_rrm_HomePlmn));
}

void rrm60_42UpdateLaParam() {
  const auto* pl_Req = rrm_BodyAs<const T_rr_new_la_param_req>(p_rrm_InFsmMsgPtr);
  T_ms_identity& rl_Ms = v_rrm_MsIdentity;
  // Compared before the new values overwrite the old ones; the result decides at the end whether a
  // configuration update is sent.
  const bool vl_Changed = rl_Ms.tmsi_valid != pl_Req->tmsi_valid || std::memcmp(rl_Ms.tmsi, pl_Req->tmsi, 4) != 0;
  rl_Ms.tmsi_valid = pl_Req->tmsi_valid;
  std::memcpy(rl_Ms.tmsi, pl_Req->tmsi, 4);
  v_rrm_EncryptKeySeq = pl_Req->enc_key_sequence;
  std::memcpy(a_rrm_EncryptKeySimStored, pl_Req->encr_key, 8);
  // A key already in use is kept; the new one then goes into the SIM copy alone.
  if (v_rrm_EncryptKeyLength == 0) {
    std::memcpy(a_rrm_EncryptKey, pl_Req->encr_key, 8);
    v_rrm_EncryptKeyLength = 8;
  }
  if (rr62_04ValidLai(pl_Req->forb_lai_for_national_raom)) rr62_02AddForbLaiList(pl_Req->forb_lai_for_national_raom);
  if (vl_Changed && v_rrm_MsMode != 1 && rrm40_09GprsSupported()) rrm72_02CreDwUpdateConfigReq();
}

// ---------------------------------------------------------------- initialisation

void rrm60_22Init() {
  p_rrm_CampedCellPtr = p_rrm_SearchedCellPtr = p_rrm_ActLevPtr = p_rrm_TargetCellPtr = nullptr;
  p_rrm_KeptPagMessagePtr = nullptr;
  p_rrm_Layer3MessagePtr = nullptr;
  v_rrm_PowerReqIntervall = 0;
  v_rrm_BaOrHighRxLvlCellCheck = 0;
  v_rrm_CampedFieldStrength = 255;
  v_rrm_LastCampedC1 = RRM_C1_NONE;
  v_rrm_LastIdleCampedArfcn = v_rrm_CurrentCellArfcn = v_rrm_LastCampedArfcn = v_rrm_CellArfcnForPmo = RRM_ARFCN_NONE;
  v_rrm_MaxRetransLevel = 255;
  // Every row becomes an end marker, so the list is empty wherever a search starts; the other
  // fields are left as they are.
  for (T_cell_info& rl_Cell : a_rrm_CellList) rl_Cell.bcch_arfcn = RRM_ARFCN_NONE;
  for (T_neighbor_cell_data* pl_Ba : {&s_rrm_IdleBaCells, &s_rrm_DedicatedBaCells}) {
    for (T_radio_freq_no& a : pl_Ba->rf_nei_cell_channels) a = RRM_ARFCN_NONE;
  }
  s_rrm_DedicatedBaCells.v_Header = 0;
  for (T_cell_channel_data* pl_Ca : {&s_rrm_CellChannelDesc, &s_rrm_CellChannelDescBackup}) {
    for (T_radio_freq_no& a : pl_Ca->rf_cell_channels) a = RRM_ARFCN_NONE;
  }
  rr62_03ResetForbidenLaiListAndRestartTimer(nullptr);
  rrm_SetFlag(RRM_DECODE_FULL_BCCH);
  rrm_ClearFlag(RRM_PLMN_FOUND);
  rrm_ClearFlag(RRM_EMI_GUARD_TIMER_RUNNING);
  rrm_ClearFlag(RRM_VALID_AMR_CONFIG);
  v_rrm_MaxNeighCountExceeded = v_rrm_NoSysInfoReqToL1 = v_rrm_PccoRecd = v_rrm_PmoRecd = 0;
  v_rrm_TimeToWaitForSi13Expired = v_rrm_NearCellSI13e = v_rrm_Abort = v_rrm_CampedStatus = 0;
  v_rrm_SmscbListenAll = 0;
  v_rrm_CellReselectReason = 19;
  v_rrm_Rac = v_rrm_NMO = v_rrm_SpgcCcchSup = v_rrm_GprsResumptionStatus = 255;
  v_rrm_GmmState = 1;
  s_rrm_Assign.timing_advance = 255;
  rrm59_15ResetRrCcoData();
}

void rrm60_19DeleteCellDataBases(u8 vp_Mode) {
  rrm_SetFlag(RRM_DECODE_FULL_BCCH);
  T_radio_freq_no* pl_Ba = s_rrm_DedicatedBaCells.rf_nei_cell_channels;
  // Mode 1 empties the BA list, mode 2 refills it from the cell list, and other modes leave it
  // alone. The steps after this apply to all modes.
  if (vp_Mode == 1) {
    for (u8 i = 0; i < RRM_BA_SIZE; ++i) pl_Ba[i] = RRM_ARFCN_NONE;
  } else if (vp_Mode == 2) {
    const bool vl_OwnPlmn = rrm60_31SelectedPlmn(v_rrm_LastCampedLai);
    u8 n = 0;
    // Stops one entry short, so the list keeps room for an end marker.
    for (u8 i = 0; i < NbCells() && n < RRM_BA_SIZE - 1; ++i) {
      const T_cell_info& rl_Cell = a_rrm_CellList[i];
      const bool vl_Other = vl_OwnPlmn && PlmnDecoded(rl_Cell) &&
                            !guf5_13CmpPlmn(rrm_LaiPlmn(rl_Cell.lai), &s_rrm_SelectedPlmn);
      // Takes cells already tried and, if the last camped area belonged to the selected PLMN,
      // cells decoded with a different PLMN.
      if ((rl_Cell.flags & RRM_CELL_TRIED) || vl_Other) pl_Ba[n++] = rl_Cell.bcch_arfcn;
    }
    for (; n < RRM_BA_SIZE; ++n) pl_Ba[n] = RRM_ARFCN_NONE;
  }
  lint02_04SetLastServingCell(RRM_ARFCN_NONE);
  // Row 0 becomes the end marker, which empties the list, so mode 2 must have read the rows before
  // this. The camped pointer is then set to this blank row and is not null.
  rrm60_23InitCell(&a_rrm_CellList[0]);
  p_rrm_CampedCellPtr = &a_rrm_CellList[0];
  v_rrm_LastReqArfcn = RRM_ARFCN_NONE;
}

void rrm60_25InitReestablishment() {
  for (u8 i = 0; i < NbCells(); ++i) {
    T_cell_info& rl_Cell = a_rrm_CellList[i];
    rl_Cell.flags &= static_cast<u16>(~RRM_CELL_TRIED);
    // The NCC is bits 3-5 of the BSIC: 0x2B gives 5, so bit 5 of v_rrm_PlmnsPermitted decides. A
    // synchronised cell with a barred NCC is marked as tried.
    const u8 vl_Ncc = rl_Cell.bsic >> 3 & 7;
    if (rrm_SyncStatus(&rl_Cell) == RRM_SYNC_OK && !(v_rrm_PlmnsPermitted >> vl_Ncc & 1)) rl_Cell.flags |= RRM_CELL_TRIED;
  }
  rrm60_38SortCellListByLevel();
  v_rrm_ReceivedSysinfoFlags = 0;
  rrm_SetFlag(RRM_DECODE_FULL_BCCH);
}

void rrm60_24InitRandomAccessData() {
  s_rrm_Access.ra_retrans_counter = 0;
  for (auto& rl_Ref : s_rrm_Access.request_reference) rl_Ref[0] = 0;
}

void rrm60_34SetEstPaging() {
  v_rrm_CmServiceType = 255;
  const u8 vl_Needed = s_rrm_Assign.channel_description.channel_type;
  T_access_data& rl_Access = s_rrm_Access;
  if (guf5_12GetAmrState() || guf5_9GetHrState()) {
    static const u8 ka_Reason[4] = {0x80, 0x11, 0x20, 0x30};
    // Indexed by the needed channel type; values of 4 and above fall back to 0x80. Reason 0x80
    // goes with 5 random bits, the other three with 4.
    rl_Access.establish_reason = vl_Needed < 4 ? ka_Reason[vl_Needed] : 0x80;
    rl_Access.random_size = vl_Needed == 0 || vl_Needed >= 4 ? 5 : 4;
  } else {
    // Without AMR or half rate, types 2 and 3 are not distinguished and use 0x80 like type 0.
    rl_Access.establish_reason = vl_Needed == 1 ? 0x11 : 0x80;
    rl_Access.random_size = vl_Needed == 1 ? 4 : 5;
  }
}
