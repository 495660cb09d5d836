// The measurement context: which cells of the cell list layer 1 measures
// as near cells and which as far cells, the change record of one update,
// PH_MULTI_CTX_REQ, and the update run at each idle-mode, limited-service,
// PLMN-search and reselection event.
#include <cstring>
#include <utility>

#include "hkbd.h"
#include "rrm0int.h"

// Each event enters through rrm63_02CreMultiCtxReq, which starts an empty record and lets the
// event code pick one update. An update first brings the cell list into line with the neighbour
// list, the new levels or a sort order, then moves rows between the near, far and search classes.
// Moves go through rrm63_34CreateNearCell, rrm63_35CreateFarCell and rrm63_36RemoveFromContext,
// which append the entry layer 1 needs, and rrm63_30CreMultiCtxReq turns the record into one
// message. The updates share a_rrm_CellList, the camped, searched and target pointers and
// v_rrm_MaxNearCellsCurrentPlmn. List order matters, because many loops give near places to the
// first rows that qualify.
u8 v_rrm_MaxNearCellsCurrentPlmn = RRM_CTX_NEAR_MAX;
u32 v_rrm_NbNearCellCreationNew;
T_rrm_ArfcnTrace v_rrm_ArfcnTrace;
u8 v_rrm_CellListTrace[RRM_CELL_LIST_TRACE];

namespace {

// Codes that end in 00 mostly serve as a base into which the caller folds a class, flag or camped
// status: GD_SET_FLAG with flag 9 is reported as 0x0C3F2109.
enum : u32 {
  GD_STOP_CAUSE = 0x0C3F0600, GD_BAD_NEAR = 0x0C3F0700, GD_BAD_NEAR_UNLISTED = 0x0C3F0701,
  GD_BAD_NEAR_ACT_LEV = 0x0C3F0703, GD_IDLE_STATUS = 0x0C3F1F00, GD_SET_FLAG = 0x0C3F2100,
  GD_NEAR_KIND = 0x0C3F2200, GD_FAR_KIND = 0x0C3F2300, GD_FAR_PLMN_SEARCH = 0x0C3F2315,
  GD_REMOVE = 0x0C3F2400, GD_EXCESS_IN_RECORD = 0x0C3F3500, GD_EXCESS_STAYED = 0x0C3F3501,
  GD_MEASURE_KIND = 0x0C3F3B00, GD_CODE = 0x0C3F4200, GD_INIT_ROW = 0x0C3F4300, GD_INIT_ROW_NONE = 0x0C3F4301,
};
// Codes of rrm63_38GetContextCellType.
enum : u8 { TYPE_FAR = 0, TYPE_NEAR = 1, TYPE_NEAR2 = 2, TYPE_PLMN_SEARCH = 3, TYPE_OUTSIDE = 4 };
// Flags of rrm63_33SetContextFlag.
enum : u8 {
  // The values 0 to 4 agree with the class codes above. FLAG_SERVING has no class of its own, so a
  // serving row reads back as outside the context unless its search mark is set.
  FLAG_FAR = 0, FLAG_NEAR = 1, FLAG_NEAR2 = 2, FLAG_PLMN_SEARCH = 3, FLAG_NONE = 4, FLAG_SERVING = 5, FLAG_OUT = 6,
};
// CTX_FULL bounds near, far and PLMN-search cells taken together. TRUE_NEAR is the number of near
// places that limited service and a PLMN search hold back for the best known cells.
constexpr u8 CTX_FULL = 32, TRUE_NEAR = 2;

void Gd(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }

// The list ends at the first row holding RRM_ARFCN_NONE, so whoever appends a row must also end
// the list behind it. The count is taken afresh on each call, which lets loops written as i <
// Rows() follow removals and additions made in their own body.
u8 Rows() {
  u8 n = 0;
  while (n < v_rrm_MaxNumberOfNeighbors && a_rrm_CellList[n].bcch_arfcn != RRM_ARFCN_NONE) ++n;
  return n;
}

bool IsCamped(const T_cell_info* c) { return c == p_rrm_CampedCellPtr; }
bool PlmnDecoded(const T_cell_info* c) { return !rr62_05NoPlmnDecoded(c->lai); }
bool OnPccch() { return v_rrm_CampedStatus == RRM_PACKET_IDLE_PCCCH; }
bool PlmnSearch() { return rrm_Flag(RRM_HPLMN_SEARCH) || rrm_Flag(RRM_ALL_PLMNS_SEARCH); }
// While camped on PCCCH this is the extra condition for a near place: the cell's GPRS reselection
// parameters have been received, or network control order 2 applies.
bool Nc2OrFlag(const T_cell_info* c) { return c->GprsReselParamRecvFlag || rrm80_11IsNetworkCtrlOrder(2); }
u8 NearType() { return OnPccch() ? 2 : 1; }
u8 NearFlag(u8 vp_Type) { return vp_Type == 2 ? FLAG_NEAR2 : FLAG_NEAR; }

// BSIC to be read again, the level threshold raised by half the level.
void ReadBsicAgain(T_cell_info* c) {
  rrm_SetSyncStatus(c, RRM_SYNC_LOST);
  // The threshold is kept in the low six bits of sync_errs, hence the cap at 63 and the mask that
  // saves the top two bits. With threshold 10 and level 21 the new threshold is 10 + 22 / 2 = 21.
  const u8 vl_Threshold = static_cast<u8>(rrm_Threshold(c) + (c->rx_level + 1) / 2);
  c->sync_errs = static_cast<u8>((c->sync_errs & 0xC0) | (vl_Threshold > 63 ? 63 : vl_Threshold));
}

// The search answers 255 for an absent ARFCN, so index 0 still counts as found.
bool InIdleBa(T_radio_freq_no vp_Arfcn) {
  return rrm64_01SearchArfcnInBa(vp_Arfcn, s_rrm_IdleBaCells.rf_nei_cell_channels) != 255;
}

void ClearPowerLevelList() {
  std::memset(&a_rrm_PowerLevelList, 0, sizeof a_rrm_PowerLevelList);
  v_rrm_searched_cells_850 = v_rrm_searched_cells_900 = v_rrm_searched_cells_1800 = v_rrm_searched_cells_1900 = 0;
}

// Near cell of type 1 or 2 with the near-cell defaults.
bool MakeNear(t_rrm_Context* r, T_cell_info* c, u8 vp_Type) {
  // The entry is made before the flag is set because rrm63_34CreateNearCell reads the old class to
  // pick its code. A refusal returns here with the row's class unchanged.
  if (!rrm63_34CreateNearCell(vp_Type, r, c, 1)) return false;
  rrm63_33SetContextFlag(c, NearFlag(vp_Type));
  return true;
}

// With action 1 rrm63_35CreateFarCell does not set the far flag itself but leaves the row to
// rrm60_45SetDefaultFarCellInfo.
bool MakeFar(t_rrm_Context* r, T_cell_info* c) { return rrm63_35CreateFarCell(r, c, 1); }

// A near cell that leaves for the far class with a new delay.
void DemoteNear(t_rrm_Context* r, T_cell_info* c) {
  // The level is judged before MakeFar puts far-cell defaults on the row. A weak cell then gets
  // the fixed low threshold 2, while a stronger one has its threshold raised by ReadBsicAgain. The
  // delay is set last, once the sync state is final.
  const bool vl_Weak = c->rx_level < 2;
  MakeFar(r, c);
  if (vl_Weak) {
    rrm_SetSyncStatus(c, RRM_SYNC_LOST);
    c->sync_errs = static_cast<u8>((c->sync_errs & 0xC0) | 2);
  } else {
    ReadBsicAgain(c);
  }
  rrm60_33SetCellDelay(c);
}

// Removes a row from the context and from the list.
void Drop(t_rrm_Context* r, T_cell_info* c) {
  // The delete entry takes its ARFCN from the row, so the context is left before the row is taken
  // out of the list. Rows behind it may move up: loops that call this stay at the same index, and
  // held row pointers have to be restored.
  if (rrm63_38GetContextCellType(c) != TYPE_OUTSIDE) rrm63_36RemoveFromContext(r, c, 4);
  rrm60_10RemoveCell(c);
}

u8 CountPlmnSearchOutside(u8 vp_Max) {
  // Counting stops at vp_Max, so a caller that passes 4 reserves at most four places for search
  // cells.
  u8 n = 0;
  for (u8 i = 0; i < Rows() && n < vp_Max; ++i)
    if (rrm63_41IsPlmnSearchCell(&a_rrm_CellList[i])) ++n;
  return n;
}

}  // namespace

u8 rrm63_MultibandReporting() {
  // Both bits must be set: a valid dedicated list that lacks RRM_BA_STATE_SI does not count here.
  const bool vl_Ded = (s_rrm_DedicatedBaCells.v_Header & (RRM_BA_VALIDITY | RRM_BA_STATE_SI)) ==
                      (RRM_BA_VALIDITY | RRM_BA_STATE_SI);
  const bool vl_Idle = (s_rrm_IdleBaCells.v_Header & RRM_BA_VALIDITY) && p_rrm_CampedCellPtr != nullptr &&
                       p_rrm_CampedCellPtr->si2terind;
  if (!vl_Ded && !vl_Idle) return 0;
  // The shift binds before the mask, so bits 5 and 6 of the byte are the result, from 0 to 3: 0x40
  // gives 2. The SI2ter slot is read in the dedicated case as well.
  return a_rrm_CampedSysinfo[RRM_SLOT_SI2TER][3] >> 5 & 3;
}

// ---------------------------------------------------------------- kinds

void rrm63_33SetContextFlag(T_cell_info* c, u8 vp_Flag) {
  // Cases that break also clear the PLMN-search mark, while those that return leave it alone. The
  // mark is a bit of rxlev_access_min, separate from the context status, so setting it does not
  // take a row out of its present class.
  switch (vp_Flag) {
    case FLAG_FAR: rrm_SetCtxStatus(c, RRM_CTX_FAR); return;
    case FLAG_NEAR: rrm_SetCtxStatus(c, RRM_CTX_NEAR); break;
    case FLAG_NEAR2: rrm_SetCtxStatus(c, RRM_CTX_NEAR_PCCCH); break;
    case FLAG_PLMN_SEARCH: c->rxlev_access_min |= RRM_RXLEV_PLMN_SEARCH; return;
    case FLAG_NONE: case FLAG_OUT: rrm_SetCtxStatus(c, RRM_CTX_NONE); break;
    case FLAG_SERVING: rrm_SetCtxStatus(c, RRM_CTX_SERVING); return;
    default: Gd(GD_SET_FLAG | vp_Flag); return;
  }
  c->rxlev_access_min &= static_cast<u8>(~RRM_RXLEV_PLMN_SEARCH);
}

// The context status outranks the search mark, so a near or far row that still carries the mark is
// reported as near or far. A serving row falls to the default branch, which is why loops test
// IsCamped on their own.
u8 rrm63_38GetContextCellType(const T_cell_info* c) {
  switch (rrm_CtxStatus(c)) {
    case RRM_CTX_NEAR: return TYPE_NEAR;
    case RRM_CTX_NEAR_PCCCH: return TYPE_NEAR2;
    case RRM_CTX_FAR: return TYPE_FAR;
    default: return (c->rxlev_access_min & RRM_RXLEV_PLMN_SEARCH) ? TYPE_PLMN_SEARCH : TYPE_OUTSIDE;
  }
}

bool rrm63_39IsNearCell(const T_cell_info* c) { return rrm_IsNear(c); }
bool rrm63_40IsFarCell(const T_cell_info* c) { return rrm_CtxStatus(c) == RRM_CTX_FAR; }
bool rrm63_41IsPlmnSearchCell(const T_cell_info* c) { return rrm63_38GetContextCellType(c) == TYPE_PLMN_SEARCH; }

// PLMN-search cells and a row flagged as serving are not counted, so callers that check against
// CTX_FULL add the search cells themselves.
u8 rrm63_52GetContextSize() {
  u8 n = 0;
  for (u8 i = 0; i < Rows(); ++i)
    if (rrm63_39IsNearCell(&a_rrm_CellList[i]) || rrm63_40IsFarCell(&a_rrm_CellList[i])) ++n;
  return n;
}

u8 rrm63_70NoOfNearCells() {
  u8 n = 0;
  for (u8 i = 0; i < Rows(); ++i)
    if (rrm63_39IsNearCell(&a_rrm_CellList[i])) ++n;
  return n;
}

u8 rrm63_44GetCellListSize() { return Rows(); }
u8 rrm63_37GetSizeTrueNearContext() { return TRUE_NEAR; }

T_cell_info* rrm63_63FindLowestLevelCellInList() {
  T_cell_info* pl_Best = nullptr;
  for (u8 i = 0; i < Rows(); ++i) {
    T_cell_info* c = &a_rrm_CellList[i];
    if (IsCamped(c) || rrm63_39IsNearCell(c)) continue;
    // The <= lets the later row win a tie: among levels 7, 5, 5 the third row is returned. Camped
    // and near rows are passed over, so the result is null when nothing else is listed.
    if (pl_Best == nullptr || c->rx_level <= pl_Best->rx_level) pl_Best = c;
  }
  return pl_Best;
}

// Only near and far entries of the record are looked at; a cell that has just a delete entry is
// not found.
bool rrm63_71IsCellInContext(const t_rrm_Context* r, T_radio_freq_no vp_Arfcn) {
  for (u8 i = 0; i < r->NearCellCount; ++i)
    if (r->NearCells[i].Arfcn == vp_Arfcn) return true;
  for (u8 i = 0; i < r->FarCellCount; ++i)
    if (r->FarCells[i].Arfcn == vp_Arfcn) return true;
  return false;
}

// ---------------------------------------------------------------- the record

namespace {
void Put(CtxInfo_t& e, T_radio_freq_no vp_Arfcn, u8 vp_Code) {
  e.Arfcn = vp_Arfcn;
  e.CtxParam = vp_Code;
  e.v_Pad = 0;
}
}  // namespace

// The entry code names the change, from the present class to the wanted type. To type 1 it is 1
// from outside or from a search cell, 3 from far and 7 from type 2. To type 2 it is 6 from
// outside, 9 from far and 8 from type 1. Code 10 is a search cell. Zero means no such change
// exists, for instance a near cell asked to take the type it already has.
bool rrm63_34CreateNearCell(u8 vp_Type, t_rrm_Context* r, T_cell_info* c, u8 vp_Action) {
  const u8 vl_Cur = rrm63_38GetContextCellType(c);
  u8 vl_Code = 0;
  switch (vl_Cur) {
    case TYPE_FAR: vl_Code = vp_Type == 1 ? 3 : vp_Type == 2 ? 9 : 0; break;
    case TYPE_NEAR: vl_Code = vp_Type == 2 ? 8 : 0; break;
    case TYPE_NEAR2: vl_Code = vp_Type == 1 ? 7 : 0; break;
    case TYPE_PLMN_SEARCH: vl_Code = vp_Type == 1 ? 1 : vp_Type == 3 ? 10 : 0; break;
    default: vl_Code = vp_Type == 1 ? 1 : vp_Type == 2 ? 6 : vp_Type == 3 ? 10 : 0; break;
  }
  // Both checks come before anything is written, so false means that neither the record nor the
  // row was changed.
  if (vl_Code == 0 || r->NearCellCount >= RRM_CTX_NEAR_MAX) {
    Gd(GD_NEAR_KIND + vl_Cur);
    return false;
  }
  Put(r->NearCells[r->NearCellCount++], c->bcch_arfcn, vl_Code);
  // With any other action the row keeps its measured data, and the caller has to set the class
  // flag itself.
  if (vp_Action == 1) rrm60_44SetDefaultNearCellInfo(c);
  return true;
}

// Code 4 is a cell coming from the near or search class, code 2 one from outside. The codes also
// fix the place in the message, since rrm63_30CreMultiCtxReq sends code 4 before the near cells
// and code 2 after them. A cell that is already far is refused.
bool rrm63_35CreateFarCell(t_rrm_Context* r, T_cell_info* c, u8 vp_Action) {
  const u8 vl_Cur = rrm63_38GetContextCellType(c);
  u8 vl_Code;
  switch (vl_Cur) {
    case TYPE_NEAR: case TYPE_NEAR2: vl_Code = 4; break;
    case TYPE_PLMN_SEARCH:
      vl_Code = 4;
      c->rxlev_access_min = static_cast<u8>((c->rxlev_access_min & ~RRM_RXLEV_PLMN_SEARCH) | RRM_RXLEV_BCCH_REQUESTED);
      Gd(GD_FAR_PLMN_SEARCH);
      break;
    case TYPE_OUTSIDE: vl_Code = 2; break;
    default: Gd(GD_FAR_KIND | vl_Cur); return false;
  }
  if (r->FarCellCount >= RRM_CTX_FAR_MAX) {
    Gd(GD_FAR_KIND | vl_Cur);
    return false;
  }
  Put(r->FarCells[r->FarCellCount++], c->bcch_arfcn, vl_Code);
  if (vp_Action == 1) {
    rrm60_45SetDefaultFarCellInfo(c);
  } else if (!IsCamped(c)) {
    // This is reached for rows other than the camped one. The camped cell gets its far entry for
    // layer 1, but its own status is left to the caller.
    rrm63_33SetContextFlag(c, FLAG_FAR);
  }
  return true;
}

// Type 4 asks for the class to be looked up; with another value the caller states it. The row
// stays in the cell list with its data, since only the membership ends here.
void rrm63_36RemoveFromContext(t_rrm_Context* r, T_cell_info* c, u8 vp_Type) {
  const u8 t = vp_Type == 4 ? rrm63_38GetContextCellType(c) : vp_Type;
  if (t == TYPE_OUTSIDE) {
    Gd(GD_REMOVE);
    return;
  }
  if (r->DeleteCellCount < RRM_CTX_DELETE_MAX) Put(r->DeleteCells[r->DeleteCellCount++], c->bcch_arfcn, 5);
  rrm63_33SetContextFlag(c, FLAG_OUT);
}

namespace {

// Near entries by decreasing level of their cells, equal ones in order.
void rrm63_68SortContextCategory(CtxInfo_t* pp_Entries, u8 n) {
  // An entry whose cell is no longer listed counts as level 0 and so sinks towards the end.
  auto level = [](const CtxInfo_t& e) {
    const T_cell_info* c = rrm_FindCell(e.Arfcn);
    return c != nullptr ? c->rx_level : u8{0};
  };
  // The strict comparison below is also what ends the loop: swapping equal levels would set
  // vl_Swapped on every pass. Levels 10, 20, 20 become 20, 20, 10.
  for (bool vl_Swapped = true; vl_Swapped;) {
    vl_Swapped = false;
    for (u8 i = 0; i + 1 < n; ++i) {
      if (level(pp_Entries[i]) < level(pp_Entries[i + 1])) {
        std::swap(pp_Entries[i], pp_Entries[i + 1]);
        vl_Swapped = true;
      }
    }
  }
}

void rrm63_69VerifyEmiNearCellsExist(const t_rrm_Context* r) {
  const u8 vl_Near = rrm63_70NoOfNearCells();
  // When deletions have emptied the near class, nothing is left to wait for: the delays are reset,
  // the request interval goes back to 0 and a power request is sent at once.
  if (vl_Near == 0 && r->DeleteCellCount > 0) {
    rrm60_43ResetEmIdleDelays();
    rrm51_10StopTimer(T_RRM_POWER_REQ);
    v_rrm_PowerReqIntervall = 0;
    rrm52_18CrePowerReq(2);
    rrm51_09StartTimer(T_RRM_POWER_REQ_EMI);
    return;
  }
  // The rest is for two situations: no near cell at all, or exactly TRUE_NEAR of them with no near
  // entry in this record. In other cases the running timers are left alone.
  if (!(vl_Near == 0 || (vl_Near == TRUE_NEAR && r->NearCellCount == 0))) return;
  // With the two places filled and no further cell to try, the search over all PLMNs has come to
  // its end, so the list is built and the confirmation sent. The flag is cleared so that this
  // answer is given once.
  if (vl_Near > 0 && rrm_Flag(RRM_ALL_PLMNS_SEARCH)) {
    rrm51_10StopTimer(T_RRM_PLMN_REQ);
    rrm60_49CrePlmnList();
    rrm_ClearFlag(RRM_ALL_PLMNS_SEARCH);
    rrm54_08CreRrGetPlmnCnf();
  }
  if (!rrm54_19NoPlmnReq()) return;
  rrm51_10StopTimer(T_RRM_POWER_REQ);
  // The flag is up just for the duration of the StartTimer call, so anything called from there can
  // see that this is the guard run.
  rrm_SetFlag(RRM_EMI_GUARD_TIMER_RUNNING);
  rrm51_09StartTimer(T_RRM_POWER_REQ_EMI);
  rrm_ClearFlag(RRM_EMI_GUARD_TIMER_RUNNING);
}

}  // namespace

// Entries that give up a place go first, deletions and then near cells turned far, followed by the
// near cells and last the new far cells. Copying stops at PH_CTX_MAX, so the new far cells are the
// first to be cut.
void rrm63_30CreMultiCtxReq(t_rrm_Context* r) {
  const u8 n = static_cast<u8>(r->NearCellCount + r->FarCellCount + r->DeleteCellCount);
  // An empty record sends nothing and also skips the trace and the near-cell check below.
  if (n == 0) return;
  auto* b = rrm_Build<Ph_MultiCtxReq_t>(PH_MULTI_CTX_REQ, RRM_DEST_L1);
  u8 k = 0;
  auto add = [&](const CtxInfo_t& e) {
    if (k < PH_CTX_MAX) b->CtxInfo[k++] = e;
  };
  for (u8 i = 0; i < r->DeleteCellCount; ++i) add(r->DeleteCells[i]);
  for (u8 i = 0; i < r->FarCellCount; ++i)
    if (r->FarCells[i].CtxParam == 4) add(r->FarCells[i]);
  // The near entries are sorted in the record itself just before copying, so layer 1 receives the
  // strongest near cell first.
  rrm63_68SortContextCategory(r->NearCells, r->NearCellCount);
  for (u8 i = 0; i < r->NearCellCount; ++i) add(r->NearCells[i]);
  for (u8 i = 0; i < r->FarCellCount; ++i)
    if (r->FarCells[i].CtxParam == 2) add(r->FarCells[i]);
  b->NbOfCtx = k;
  b->NewCtx = 0;
  // The length covers the header and the k entries filled, not the whole array, and must be set
  // before the buffer is handed on.
  p_rrm_OutFsmMsgPtr->v_Length = static_cast<u16>(offsetof(Ph_MultiCtxReq_t, CtxInfo) + k * sizeof(CtxInfo_t));
  rrm51_04PutMessageBuffer();
  // Just the codes that bring a cell into the near class from far or outside are counted. Codes 7
  // and 8 change the type of a cell that is near already, and 10 is a search cell.
  for (u8 i = 0; i < r->NearCellCount; ++i) {
    const u8 c = r->NearCells[i].CtxParam;
    if (c == 1 || c == 3 || c == 6 || c == 9) ++v_rrm_NbNearCellCreationNew;
  }
  rrm63_71CellListTrace();
  if (v_rrm_CampedStatus == RRM_CAMPED_ANY) rrm63_69VerifyEmiNearCellsExist(r);
}

// The trace has a head of 6 bytes, then 12 bytes for each row, and the flag bytes in the last 4.
// All of it is first filled with 0xFF, so unused row space and the unwritten twelfth byte of each
// row stay recognisable.
void rrm63_71CellListTrace() {
  u8* t = v_rrm_CellListTrace;
  std::memset(t, 0xFF, RRM_CELL_LIST_TRACE);
  const T_cell_info* pl_Camped = p_rrm_CampedCellPtr;
  t[0] = rrm51_26GetDebugCurrentState();
  rtk_PutBe16(t + 1, pl_Camped != nullptr ? pl_Camped->bcch_arfcn : RRM_ARFCN_NONE);
  rtk_PutBe16(t + 3, pl_Camped != nullptr ? static_cast<u16>(pl_Camped->c1) : 0x8000);
  const u8 n = Rows();
  u16 p = 6;
  // The limit stops the rows before the last four bytes. The count in t[5] is the full list size,
  // so it can be larger than the number of rows traced.
  for (u8 i = 0; i < n && p + 12 <= RRM_CELL_LIST_TRACE - 4; ++i, p = static_cast<u16>(p + 12)) {
    const T_cell_info& c = a_rrm_CellList[i];
    rtk_PutBe16(t + p, c.bcch_arfcn);
    t[p + 2] = c.rx_level;
    t[p + 3] = c.rxlev_access_min;
    rtk_PutBe16(t + p + 4, c.flags);
    // The delay level goes into the top three bits and the counter into the lower 13: counter 60
    // with level 4 gives 0x803C.
    rtk_PutBe16(t + p + 6, static_cast<u16>((c.timer_counters & 0x1FFF) | rrm_DelayLevel(&c) << 13));
    t[p + 8] = c.bsic;
    rtk_PutBe16(t + p + 9, static_cast<u16>(c.c1));
  }
  t[5] = n;
  std::memcpy(t + RRM_CELL_LIST_TRACE - 4, s_rrm_Flags.a_Byte, 4);
}

// ---------------------------------------------------------------- rows

T_cell_info* rrm63_67InitCellListPointer(T_radio_freq_no vp_Arfcn) {
  // The answer is the row already holding the ARFCN, else the free row behind the list, else a row
  // to be given up. In the last two cases the caller has to initialise the row and write its
  // ARFCN. Null means that no row may be sacrificed.
  const u8 n = Rows();
  for (u8 i = 0; i < n; ++i) {
    if (a_rrm_CellList[i].bcch_arfcn == vp_Arfcn) {
      Gd(GD_INIT_ROW | v_rrm_CampedStatus);
      return &a_rrm_CellList[i];
    }
  }
  if (n < v_rrm_MaxNumberOfNeighbors) {
    // The end mark is set one row further on before the caller fills row n. As n + 1 can equal
    // v_rrm_MaxNumberOfNeighbors, the array needs a row beyond that maximum.
    a_rrm_CellList[n + 1].bcch_arfcn = RRM_ARFCN_NONE;
    return &a_rrm_CellList[n];
  }
  T_cell_info* pl_Cand = &a_rrm_CellList[0];
  // The last idle camped cell is passed over as well as pp_Skip, so the result can be null even
  // with a full list. On equal levels the earlier row is chosen.
  auto weakest = [n](const T_cell_info* pp_Skip) {
    T_cell_info* w = nullptr;
    for (u8 i = 0; i < n; ++i) {
      T_cell_info* c = &a_rrm_CellList[i];
      if (c == pp_Skip || c->bcch_arfcn == v_rrm_LastIdleCampedArfcn) continue;
      if (w == nullptr || c->rx_level < w->rx_level) w = c;
    }
    return w;
  };
  switch (v_rrm_CampedStatus) {
    case RRM_CAMPED_ANY:
      // Row 0 is only the starting value for comparison and stands for nothing found, so it is not
      // given up in limited service. Rows in use by the context are also kept. Undecoded rows are
      // taken regardless of C1, decoded ones when their C1 is below that of the present candidate.
      for (u8 i = 1; i < n; ++i) {
        T_cell_info* c = &a_rrm_CellList[i];
        if (IsCamped(c) || rrm63_38GetContextCellType(c) != TYPE_OUTSIDE || c->bcch_arfcn == v_rrm_LastIdleCampedArfcn) continue;
        if (!PlmnDecoded(c) || c->c1 < pl_Cand->c1) pl_Cand = c;
      }
      if (pl_Cand == &a_rrm_CellList[0]) {
        Gd(GD_INIT_ROW_NONE);
        return nullptr;
      }
      return pl_Cand;
    case RRM_NOT_CAMPED:
      // Without a camped cell, a row that is not of normal priority goes first, and level decides
      // only if there is none.
      for (u8 i = 0; i < n; ++i)
        if (!rrm64_04CrNormalPriorityCell(&a_rrm_CellList[i])) return &a_rrm_CellList[i];
      return weakest(nullptr);
    default:
      if (PlmnSearch()) return weakest(p_rrm_CampedCellPtr);
      for (u8 i = 0; i < n; ++i) Gd(GD_INIT_ROW);
      return IsCamped(pl_Cand) ? nullptr : pl_Cand;
  }
}

// Takes the next strongest ARFCN from the power-level list that has no row yet and returns 1 if an
// entry was made. Callers loop on it to fill places, so 0 must be read as stop: the list is
// exhausted, no row is available or the record refused the cell.
u8 rrm63_66GetNearCellFromPowerLevelList(t_rrm_Context* r, u8 vp_MinLevel, u8 vp_Type, T_cell_info* pp_Cell) {
  u8 vl_Level = 0;
  T_radio_freq_no a;
  for (;;) {
    a = rrm51_32GetNextHighestCell(0, vp_MinLevel, &vl_Level, false);
    if (a == RRM_ARFCN_NONE) return 0;
    if (rrm_FindCell(a) == nullptr) break;
    Gd(GD_CODE | a);
  }
  T_cell_info* c = pp_Cell;
  // A given row is reused in place, so a near or far cell in it must first get its delete entry.
  // After rrm60_23InitCell its old ARFCN would be gone.
  if (c != nullptr) {
    if (rrm63_39IsNearCell(c) || rrm63_40IsFarCell(c)) rrm63_36RemoveFromContext(r, c, 4);
  } else {
    c = rrm63_67InitCellListPointer(a);
    if (c == nullptr) return 0;
  }
  rrm60_23InitCell(c);
  c->bcch_arfcn = a;
  c->rx_level = vl_Level;
  if (vp_Type == 3) {
    // A search cell gets its mark first and is entered with action 0, so the near-cell defaults
    // are not applied and its status does not become near.
    rrm63_33SetContextFlag(c, FLAG_PLMN_SEARCH);
    return rrm63_34CreateNearCell(3, r, c, 0) ? 1 : 0;
  }
  return MakeNear(r, c, 1) ? 1 : 0;
}

// ---------------------------------------------------------------- pieces of the updates

void rrm63_43StoreLevel(T_cell_info* c, u8 vp_Level) {
  if (rrm51_15SimTestCard()) {
    c->rx_level = vp_Level;
    return;
  }
  // If the camped cell is poor, with C1 below 5, a rising level is taken over at once instead of
  // being smoothed, so a better neighbour shows without delay.
  const bool vl_CampedWeak = p_rrm_CampedCellPtr != nullptr && p_rrm_CampedCellPtr->c1 < 5;
  if (vp_Level >= c->rx_level && vl_CampedWeak) {
    c->rx_level = vp_Level;
  } else if (rrm63_39IsNearCell(c) || rrm63_40IsFarCell(c)) {
    // Context cells move halfway to the new value, rounded up: 20 and 31 give 26. Cells outside
    // weigh the new value four to one: 20 and 30 give 140 / 5 = 28.
    c->rx_level = static_cast<u8>((c->rx_level + vp_Level + 1) >> 1);
  } else {
    c->rx_level = static_cast<u8>((c->rx_level + 4 * vp_Level) / 5);
  }
}

void rrm63_42SynchCellListWithPowerInd() {
  const bool vl_Any = v_rrm_CampedStatus == RRM_CAMPED_ANY;
  for (u8 i = 0; i < Rows(); ++i) {
    T_cell_info* c = &a_rrm_CellList[i];
    // A copy is passed because the check takes a pointer and may change the value. A row whose
    // ARFCN does not validate keeps its old level.
    T_radio_freq_no vl_Index = c->bcch_arfcn;
    if (rrm51_38ValidateArfcn(&vl_Index) == 0) continue;
    rrm63_43StoreLevel(c, rrm51_35GetRxLevFromLevelList(c->bcch_arfcn));
    if (!vl_Any) continue;
    if (!rrm63_39IsNearCell(c) && !PlmnDecoded(c)) {
      // With threshold 10 an undecoded cell needs level 14 to count as strong. It then has its
      // counter set to 0, which makes it due at once, and the flag lets it compete for a near
      // place in rrm63_45EnsureStrongestLevCellsInNearCtx.
      if (c->rx_level >= rrm_Threshold(c) + 4) {
        c->flags |= RRM_CELL_FAR_STRONG;
        c->timer_counters = 0;
        rrm_SetDelayLevel(c, 2);
      } else {
        c->flags &= static_cast<u16>(~RRM_CELL_FAR_STRONG);
      }
    }
    // C1 follows from the level just stored, so it is worked out again here; the limited-service
    // sort and thresholds depend on it.
    if (PlmnDecoded(c)) rrm58_07CalculateC1(c);
  }
}

// Shrinks the near and far cells until they fit beside the search cells. With 31 cells and 4
// search cells the limit is 28, so three rows go. The pointers are remembered by ARFCN, because
// removals can move the rows they refer to, and set again at the end.
void rrm63_53RemoveExcessFarCells(t_rrm_Context* r, u8 vp_Size, u8 vp_PlmnCells) {
  const T_radio_freq_no a0 = p_rrm_CampedCellPtr ? p_rrm_CampedCellPtr->bcch_arfcn : RRM_ARFCN_NONE;
  const T_radio_freq_no a1 = p_rrm_SearchedCellPtr ? p_rrm_SearchedCellPtr->bcch_arfcn : RRM_ARFCN_NONE;
  const T_radio_freq_no a2 = p_rrm_ActLevPtr ? p_rrm_ActLevPtr->bcch_arfcn : RRM_ARFCN_NONE;
  const T_radio_freq_no a3 = p_rrm_TargetCellPtr ? p_rrm_TargetCellPtr->bcch_arfcn : RRM_ARFCN_NONE;
  u8 size = vp_Size;
  const u8 vl_Limit = vp_PlmnCells >= CTX_FULL ? 0 : static_cast<u8>(CTX_FULL - vp_PlmnCells);
  // Running from the end keeps the indexes still to be visited valid after a removal, and gives up
  // the last rows of the list first. The camped and the searched cell are spared, so the size may
  // stay above the limit.
  for (int i = Rows() - 1; i >= 0 && size > vl_Limit; --i) {
    T_cell_info* c = &a_rrm_CellList[i];
    if (c->bcch_arfcn == a0 || c->bcch_arfcn == a1) continue;
    if (!rrm63_39IsNearCell(c) && !rrm63_40IsFarCell(c)) continue;
    const T_radio_freq_no vl_Arfcn = c->bcch_arfcn;
    if (rrm63_71IsCellInContext(r, vl_Arfcn)) Gd(GD_EXCESS_IN_RECORD);
    Drop(r, c);
    if (rrm_FindCell(vl_Arfcn) != nullptr) Gd(GD_EXCESS_STAYED);
    --size;
  }
  rrm51_21RestorePointer(a0, a1, a2, a3);
}

// Makes the cell list follow a neighbour list: rows not in it leave, missing ARFCNs are added.
// With vp_Add its cells also enter the context as far cells. Without it the rows are only listed,
// and the caller builds the context afterwards.
void rrm63_50SynchCellListWithBA(t_rrm_Context* r, const T_radio_freq_no* pp_Ba, bool vp_PlmnSearch, bool vp_Add) {
  const T_radio_freq_no a0 = p_rrm_CampedCellPtr ? p_rrm_CampedCellPtr->bcch_arfcn : RRM_ARFCN_NONE;
  const T_radio_freq_no a1 = p_rrm_SearchedCellPtr ? p_rrm_SearchedCellPtr->bcch_arfcn : RRM_ARFCN_NONE;
  const T_radio_freq_no a2 = p_rrm_ActLevPtr ? p_rrm_ActLevPtr->bcch_arfcn : RRM_ARFCN_NONE;
  const T_radio_freq_no a3 = p_rrm_TargetCellPtr ? p_rrm_TargetCellPtr->bcch_arfcn : RRM_ARFCN_NONE;
  const u8 vl_Plmn = vp_PlmnSearch ? CountPlmnSearchOutside(4) : 0;
  auto in_ba = [pp_Ba](T_radio_freq_no a) { return rrm64_01SearchArfcnInBa(a, pp_Ba) != 255; };
  for (u8 i = 0; i < Rows();) {
    T_cell_info* c = &a_rrm_CellList[i];
    if (in_ba(c->bcch_arfcn)) {
      if (c->bcch_arfcn == a0) {
        // The camped cell is not dropped in this pass. Being in the neighbour list or not decides
        // just whether it is flagged as serving or as outside.
        rrm63_33SetContextFlag(c, FLAG_SERVING);
      } else if (vp_Add && rrm63_38GetContextCellType(c) == TYPE_OUTSIDE &&
                 (!vp_PlmnSearch || rrm63_52GetContextSize() + vl_Plmn < CTX_FULL)) {
        MakeFar(r, c);
        c->timer_counters = 0;
        rrm_SetDelayLevel(c, 0);
      }
      ++i;
      continue;
    }
    if (c->bcch_arfcn == a0) {
      rrm63_33SetContextFlag(c, FLAG_OUT);
      ++i;
      continue;
    }
    const bool vl_InCtx = rrm63_39IsNearCell(c) || rrm63_40IsFarCell(c);
    // Without a search, each row outside the neighbour list goes. During a search only near and
    // far rows go, and those only while v_rrm_IsBcchSent is 0; search cells stay.
    if ((v_rrm_IsBcchSent == 0 && (vl_InCtx || (rrm63_41IsPlmnSearchCell(c) && !vp_PlmnSearch))) || !vp_PlmnSearch) {
      Drop(r, c);
      // The index is not advanced, because the next row now stands at this place.
      continue;
    }
    ++i;
  }
  // The pointers are restored between the two passes, after the last removal of the first and
  // before the list grows again.
  rrm51_21RestorePointer(a0, a1, a2, a3);
  for (u8 i = 0; i < RRM_BA_SIZE - 1 && pp_Ba[i] != RRM_ARFCN_NONE; ++i) {
    const T_radio_freq_no a = pp_Ba[i];
    if (rrm_FindCell(a) != nullptr) continue;
    // During a search the places of the search cells are kept free: with 28 context cells and 4
    // search cells the sum is 32 and the ARFCN is passed over.
    if (vp_PlmnSearch && rrm63_52GetContextSize() + vl_Plmn >= CTX_FULL) continue;
    T_cell_info* c = rrm60_30SearchCellInList(a);
    // A full list is signalled through the flag that rrm60_30SearchCellInList leaves behind. It
    // has to be cleared on each path, or the next ARFCN would be passed over as well.
    if (v_rrm_MaxNeighCountExceeded == 1 || Rows() >= v_rrm_MaxNumberOfNeighbors) {
      v_rrm_MaxNeighCountExceeded = 0;
      continue;
    }
    rrm60_23InitCell(c);
    c->bcch_arfcn = a;
    if (c + 1 < a_rrm_CellList + RRM_CELL_ROWS) (c + 1)->bcch_arfcn = RRM_ARFCN_NONE;
    if (vp_Add) {
      // The row has just been initialised, so action 0 is enough: it makes the entry and sets the
      // far flag.
      rrm63_35CreateFarCell(r, c, 0);
      if (v_rrm_CampedStatus == RRM_CAMPED_ANY || v_rrm_CampedStatus == RRM_DEDICATED) {
        rrm51_39ResetAlreadySearched(a);
        rrm51_36SetPowerLevListSearchStatus(a, RRM_SEARCH_KNOWN);
      }
    } else if (rrm51_44IsNonGsmCell(a)) {
      rrm51_41ResetAllPowerLevListSearchStatus(4);
    } else {
      c->rx_level = rrm51_35GetRxLevFromLevelList(a);
    }
    v_rrm_MaxNeighCountExceeded = 0;
  }
  if (vp_PlmnSearch) {
    // During a search the neighbour cells are marked as examined in the power-level list, and the
    // context is then cut back to make room for the search cells.
    for (u8 i = 0; i < RRM_BA_SIZE - 1 && s_rrm_IdleBaCells.rf_nei_cell_channels[i] != RRM_ARFCN_NONE; ++i) {
      rrm51_36SetPowerLevListSearchStatus(s_rrm_IdleBaCells.rf_nei_cell_channels[i], RRM_SEARCH_EXAMINED);
    }
    const u8 vl_Size = rrm63_52GetContextSize();
    if (vl_Size + vl_Plmn > CTX_FULL) rrm63_53RemoveExcessFarCells(r, vl_Size, vl_Plmn);
  }
}

void rrm63_31CreateIdleContext(t_rrm_Context* r) {
  const u8 st = v_rrm_CampedStatus;
  if (st != RRM_CAMPED_NORMAL && st != RRM_PACKET_IDLE_CCCH && st != RRM_PACKET_IDLE_PCCCH) {
    Gd(GD_IDLE_STATUS | st);
    return;
  }
  u8 vl_Near = 0, vl_Far = 0;
  // Near places go to the first rows that qualify. Both callers sort by level just before, so
  // these are the strongest.
  for (u8 i = 0; i < Rows(); ++i) {
    T_cell_info* c = &a_rrm_CellList[i];
    if (IsCamped(c)) continue;
    const bool vl_Candidate = vl_Near < v_rrm_MaxNearCellsCurrentPlmn && c->rx_level >= 2 && (!OnPccch() || Nc2OrFlag(c));
    if (vl_Candidate) {
      // A cell that is near already takes a place without a new entry. If it no longer qualifies,
      // it falls through to MakeFar below.
      if (rrm63_39IsNearCell(c) || MakeNear(r, c, NearType())) {
        ++vl_Near;
        continue;
      }
    }
    if (vl_Near + vl_Far >= RRM_CTX_FAR_MAX) continue;
    if (rrm63_40IsFarCell(c) || MakeFar(r, c)) ++vl_Far;
  }
}

// Brings the number of near cells from other bands to the number the network asks for, and returns
// how many near cells the first loop added.
u8 rrm63_62EnsureMultibandReporting(t_rrm_Context* r) {
  const u8 vl_Wanted = rrm63_MultibandReporting();
  if (vl_Wanted == 0 || p_rrm_CampedCellPtr == nullptr) return 0;
  const u8 vl_Band = rrm64_06ArfcnInWhichBand(p_rrm_CampedCellPtr->bcch_arfcn);
  u8 vl_Other = 0, vl_All = 0, vl_Added = 0;
  for (u8 i = 0; i < Rows(); ++i) {
    const T_cell_info* c = &a_rrm_CellList[i];
    if (!rrm63_39IsNearCell(c)) continue;
    ++vl_All;
    if (rrm64_06ArfcnInWhichBand(c->bcch_arfcn) != vl_Band) ++vl_Other;
  }
  T_cell_info* f = nullptr;
  T_cell_info* n = nullptr;
  while (vl_Other < vl_Wanted) {
    if (rrm60_09FindHighestLevelFarCell(&f, 0) == nullptr) break;
    // When the near class is full, the weakest near cell of the serving band makes room first; the
    // total then stays the same while the share of other bands grows.
    if (vl_All >= RRM_CTX_NEAR_MAX) {
      if (rrm60_50FindLowestLevelNearCell(&n, 1) == nullptr) break;
      DemoteNear(r, n);
      --vl_All;
    }
    if (!MakeNear(r, f, NearType())) break;
    ++vl_Other;
    ++vl_All;
    ++vl_Added;
  }
  // A surplus is traded one for one against far cells of the serving band. Both partners must be
  // found before anything is moved, so a missing far cell does not cost a near place.
  while (vl_Other > vl_Wanted) {
    if (rrm60_50FindLowestLevelNearCell(&n, 0) == nullptr || rrm60_09FindHighestLevelFarCell(&f, 1) == nullptr) break;
    DemoteNear(r, n);
    if (!MakeNear(r, f, NearType())) break;
    --vl_Other;
  }
  return vl_Added;
}

u8 rrm63_59SynchNearCtxWithUpdCellList(t_rrm_Context* r, u8 vp_Kind) {
  u8 vl_Seen = 0;
  for (u8 i = 0; i < Rows(); ++i) {
    T_cell_info* c = &a_rrm_CellList[i];
    if (!rrm63_39IsNearCell(c)) continue;
    ++vl_Seen;
    bool vl_Out;
    if (vp_Kind == 0) {
      // For kind 0 the BSIC state counts too, and a weak cell leaves only after its weak count has
      // reached 2. For the other kinds a level below 2 is enough.
      const u8 s = rrm_SyncStatus(c);
      vl_Out = vl_Seen > RRM_CTX_NEAR_MAX || s == RRM_SYNC_FAILED || s == RRM_SYNC_LOST ||
               (c->rx_level < 2 && rrm_WeakCount(c) >= 2);
    } else {
      vl_Out = c->rx_level < 2;
    }
    if (vl_Out) DemoteNear(r, c);
  }
  // The band shares are settled before free places are filled by level alone, since otherwise
  // cells of the serving band could take them all.
  if (vp_Kind == 0 && (v_rrm_ConfigFreqBand & RRM_BAND_MULTI)) rrm63_62EnsureMultibandReporting(r);
  u8 vl_Near = rrm63_70NoOfNearCells();
  T_cell_info* f = nullptr;
  while (vl_Near < v_rrm_MaxNearCellsCurrentPlmn && rrm60_09FindHighestLevelFarCell(&f, 2) != nullptr) {
    if (!MakeNear(r, f, NearType())) break;
    ++vl_Near;
  }
  // The caller compares this with the near limit and swaps cells only when no place is free.
  return vl_Near;
}

void rrm63_61SwapCells(t_rrm_Context* r, u8 vp_Kind) {
  const bool vl_BandWise = vp_Kind == 0 && rrm60_54IsSysInfoTerSupported() && rrm63_MultibandReporting() != 0;
  const u8 vl_Serving = p_rrm_CampedCellPtr != nullptr ? rrm64_06ArfcnInWhichBand(p_rrm_CampedCellPtr->bcch_arfcn) : 0;
  // A swap adds two entries to the record, so the loop ends once the record is long.
  while (r->NearCellCount + r->FarCellCount + r->DeleteCellCount < 64) {
    T_cell_info* f = nullptr;
    T_cell_info* n = nullptr;
    if (rrm60_09FindHighestLevelFarCell(&f, 2) == nullptr) return;
    // Selector 0 looks for a cell of another band, 1 for one of the serving band and 2 ignores the
    // band. Swapping within the same group keeps the band shares reached by
    // rrm63_62EnsureMultibandReporting.
    const u8 vl_Band = !vl_BandWise ? 2 : rrm64_06ArfcnInWhichBand(f->bcch_arfcn) == vl_Serving ? 1 : 0;
    if (rrm60_50FindLowestLevelNearCell(&n, vl_Band) == nullptr) return;
    // Kind 0 accepts a far cell that is stronger at all but needs its weak count at 2. The other
    // kinds ask for a margin of 6: a far cell at 20 replaces a near cell at 14, but not one at 15.
    // The margin keeps two similar cells from changing places at each measurement.
    const bool vl_Swap = vp_Kind == 0 ? f->rx_level > n->rx_level && rrm_WeakCount(f) >= 2
                                      : f->rx_level >= n->rx_level + 6;
    if (!vl_Swap) return;
    // The far cell is moved up first, so if it is refused the near cell keeps its place.
    if (!MakeNear(r, f, NearType())) return;
    MakeFar(r, n);
    ReadBsicAgain(n);
  }
}

void rrm63_49MoveExcessNearCellsToFar(t_rrm_Context* r) {
  u8 vl_Near = 0;
  for (u8 i = 0; i < Rows(); ++i) {
    T_cell_info* c = &a_rrm_CellList[i];
    if (!rrm63_39IsNearCell(c)) continue;
    // The first near rows up to the limit stay, so the list order decides which cells are moved.
    if (++vl_Near <= v_rrm_MaxNearCellsCurrentPlmn) continue;
    MakeFar(r, c);
    ReadBsicAgain(c);
  }
}

// Adapts the context kept from before the reselection in one pass, instead of building it anew as
// rrm63_31CreateIdleContext does. n counts the near cells confirmed so far, so earlier rows have
// first claim to the places.
void rrm63_57UpdExistingCtxAfterReselect(t_rrm_Context* r) {
  const u8 vl_Plmn = PlmnSearch() ? CountPlmnSearchOutside(4) : 0;
  u8 n = 0;
  for (u8 i = 0; i < Rows(); ++i) {
    T_cell_info* c = &a_rrm_CellList[i];
    if (IsCamped(c)) continue;
    const u8 t = rrm63_38GetContextCellType(c);
    if (t == TYPE_NEAR || t == TYPE_NEAR2) {
      // The sync state is saved here because MakeFar puts defaults on the row. A cell that leaves
      // for a sync fault alone gets its old state back below.
      const u8 s = rrm_SyncStatus(c);
      if (n >= v_rrm_MaxNearCellsCurrentPlmn || s == RRM_SYNC_FAILED || s == RRM_SYNC_LOST || c->rx_level < 2) {
        const bool vl_OverCount = n >= v_rrm_MaxNearCellsCurrentPlmn;
        MakeFar(r, c);
        if (c->rx_level < 2) {
          rrm_SetSyncStatus(c, RRM_SYNC_LOST);
          c->sync_errs = static_cast<u8>((c->sync_errs & 0xC0) | 2);
          rrm60_33SetCellDelay(c);
        } else if (vl_OverCount) {
          ReadBsicAgain(c);
        } else {
          rrm_SetSyncStatus(c, s);
        }
        continue;
      }
      // A change between PCCCH and the other idle modes changes the near type. A cell that meets
      // the condition is entered again, with code 8 or 7, and one that does not becomes far. For
      // the way back to type 1 the level must be at least 3.
      if (OnPccch() && t == TYPE_NEAR) {
        if (Nc2OrFlag(c)) {
          MakeNear(r, c, 2);
        } else {
          MakeFar(r, c);
          continue;
        }
      } else if (!OnPccch() && t == TYPE_NEAR2) {
        if (c->rx_level >= 3) {
          MakeNear(r, c, 1);
        } else {
          MakeFar(r, c);
          continue;
        }
      }
      ++n;
    } else if (t == TYPE_FAR) {
      // A far cell moves up only if its counter is nearly run out, below 5, or if it was marked as
      // strong.
      if (n < v_rrm_MaxNearCellsCurrentPlmn && c->rx_level >= 2 &&
          (c->timer_counters < 5 || (c->flags & RRM_CELL_FAR_STRONG))) {
        if (!OnPccch()) {
          if (MakeNear(r, c, 1)) ++n;
        } else if (Nc2OrFlag(c) && MakeNear(r, c, 2)) {
          ++n;
        }
      }
    } else if (!PlmnSearch()) {
      if (rrm63_52GetContextSize() >= CTX_FULL) continue;
      if (n < v_rrm_MaxNearCellsCurrentPlmn && c->rx_level >= 2) {
        if (!OnPccch()) {
          if (MakeNear(r, c, 1)) ++n;
          continue;
        }
        if (Nc2OrFlag(c)) {
          if (MakeNear(r, c, 2)) ++n;
          continue;
        }
        // A strong cell on PCCCH without reselection parameters stays outside while near places
        // are free. Only weak cells, or those that find no place, go on to become far.
        continue;
      }
      MakeFar(r, c);
    } else if (InIdleBa(c->bcch_arfcn) && rrm63_52GetContextSize() + vl_Plmn <= CTX_FULL) {
      // During a search the outside rows that belong to the idle neighbour list still become far
      // cells, as long as the search cells leave room. Marking them as examined comes along with
      // it.
      rrm51_36SetPowerLevListSearchStatus(c->bcch_arfcn, RRM_SEARCH_EXAMINED);
      MakeFar(r, c);
    }
  }
  const u8 vl_Size = rrm63_52GetContextSize();
  if (PlmnSearch() && vl_Size + vl_Plmn > CTX_FULL) rrm63_53RemoveExcessFarCells(r, vl_Size, vl_Plmn);
}

// Limited service: decoded cells near, the rest delayed, completed from
// the power-level list.
void rrm63_32CreateEmIdleContext(t_rrm_Context* r) {
  u8 vl_Near = 0;
  // Only the low six bits of the access level are kept; the marks stored above them do not carry
  // over into the new context.
  for (u8 i = 0; i < Rows(); ++i) a_rrm_CellList[i].rxlev_access_min &= 0x3F;
  for (u8 i = 0; i < Rows(); ++i) {
    T_cell_info* c = &a_rrm_CellList[i];
    if (IsCamped(c) || !PlmnDecoded(c)) {
      c->timer_counters = 0;
      continue;
    }
    // The first two decoded cells of sufficient level take the near places. The caller has sorted
    // by C1, so these are the best ones.
    if (c->rx_level >= 2 && vl_Near < TRUE_NEAR && (rrm63_39IsNearCell(c) || MakeNear(r, c, 1))) {
      ++vl_Near;
      continue;
    }
    // A cell of the selected PLMN is due again after a count of 60 at delay level 0, others after
    // 1200 at level 4, which rrm63_45EnsureStrongestLevCellsInNearCtx also holds back.
    if (rrm60_31SelectedPlmn(c->lai)) {
      c->timer_counters = 60;
      rrm_SetDelayLevel(c, 0);
    } else {
      c->timer_counters = 1200;
      rrm_SetDelayLevel(c, 4);
    }
  }
  // The count is taken again because near rows beyond the first two may still be there. The places
  // left go to unlisted ARFCNs of at least level 2.
  vl_Near = rrm63_70NoOfNearCells();
  while (vl_Near < RRM_CTX_NEAR_MAX && rrm63_66GetNearCellFromPowerLevelList(r, 2, 1, nullptr)) ++vl_Near;
  // The cell last camped on in normal idle mode is kept at least as a far cell. If it lost its row
  // but is still received at level 2 or more, it gets a new one; if that fails, its ARFCN is
  // forgotten.
  const T_radio_freq_no a = v_rrm_LastIdleCampedArfcn;
  if (a == RRM_ARFCN_NONE || (p_rrm_CampedCellPtr != nullptr && p_rrm_CampedCellPtr->bcch_arfcn == a)) return;
  T_cell_info* c = rrm_FindCell(a);
  T_radio_freq_no vl_Index = a;
  if (c == nullptr && rrm51_38ValidateArfcn(&vl_Index) != 0 && rrm51_35GetRxLevFromLevelList(a) >= 2) {
    c = rrm63_67InitCellListPointer(a);
    if (c != nullptr) {
      rrm60_23InitCell(c);
      c->bcch_arfcn = a;
      c->rx_level = rrm51_35GetRxLevFromLevelList(a);
    }
  }
  if (c == nullptr) {
    v_rrm_LastIdleCampedArfcn = RRM_ARFCN_NONE;
    return;
  }
  if (!rrm63_39IsNearCell(c) && !rrm63_40IsFarCell(c) && MakeFar(r, c)) c->sync_errs &= 0xC0;
}

// ---------------------------------------------------------------- updates

namespace {

void FewNearCells(const t_rrm_Context* r, u32 vp_Gd);

void NonGsmBaResets() {
  // One non-GSM entry is enough to reset the search states, so the loop ends at the first.
  for (u8 i = 0; i < RRM_BA_SIZE - 1 && s_rrm_IdleBaCells.rf_nei_cell_channels[i] != RRM_ARFCN_NONE; ++i) {
    T_radio_freq_no a = s_rrm_IdleBaCells.rf_nei_cell_channels[i];
    T_radio_freq_no vl_Index = a;
    if (rrm51_38ValidateArfcn(&vl_Index) != 0 && rrm51_44IsNonGsmCell(a)) {
      rrm51_41ResetAllPowerLevListSearchStatus(4);
      return;
    }
  }
}

void rrm63_01UpdCtxSelToIdle(t_rrm_Context* r) {
  v_rrm_MaxNearCellsCurrentPlmn = RRM_CTX_NEAR_MAX;
  // The stored system information comes first and the neighbour list is read after it. The sort
  // must come before rrm63_31CreateIdleContext, which hands out places in list order. The
  // power-level list is cleared only at the end, because new rows still take their levels from it.
  rrm57_10StoreSysinfo2();
  for (u8 i = 0; i < Rows(); ++i) a_rrm_CellList[i].rxlev_access_min &= 0x3F;
  if (p_rrm_CampedCellPtr != nullptr) rrm63_35CreateFarCell(r, p_rrm_CampedCellPtr, 0);
  rrm63_50SynchCellListWithBA(r, s_rrm_IdleBaCells.rf_nei_cell_channels, false, false);
  rrm60_38SortCellListByLevel();
  rrm63_31CreateIdleContext(r);
  rrm63_30CreMultiCtxReq(r);
  ClearPowerLevelList();
  v_rrm_IsBcchSent = 0;
}

void rrm63_02UpdCtxSelToEmi(t_rrm_Context* r) {
  v_rrm_MaxNearCellsCurrentPlmn = RRM_CTX_NEAR_MAX;
  rrm60_37SortCellListByC1();
  rrm63_32CreateEmIdleContext(r);
  // The far entry tells layer 1 to go on measuring the camped cell, while its row is set back to
  // no context status, so the near and far counts leave it out.
  if (p_rrm_CampedCellPtr != nullptr && rrm63_35CreateFarCell(r, p_rrm_CampedCellPtr, 0)) {
    rrm63_33SetContextFlag(p_rrm_CampedCellPtr, FLAG_NONE);
  }
  rrm63_30CreMultiCtxReq(r);
  v_rrm_IsBcchSent = 0;
  NonGsmBaResets();
}

// Only near and far rows outside the neighbour list are dropped, so the search cells of a running
// PLMN search survive. Missing neighbours are listed without an entry;
// rrm63_57UpdExistingCtxAfterReselect decides on them next.
void rrm63_56RemoveContextCellsNotInBA(t_rrm_Context* r) {
  const T_radio_freq_no* ba = s_rrm_IdleBaCells.rf_nei_cell_channels;
  for (u8 i = 0; i < Rows();) {
    T_cell_info* c = &a_rrm_CellList[i];
    if (!IsCamped(c) && (rrm63_39IsNearCell(c) || rrm63_40IsFarCell(c)) && rrm64_01SearchArfcnInBa(c->bcch_arfcn, ba) == 255) {
      Drop(r, c);
      continue;
    }
    ++i;
  }
  for (u8 i = 0; i < RRM_BA_SIZE - 1 && ba[i] != RRM_ARFCN_NONE; ++i) {
    if (rrm_FindCell(ba[i]) != nullptr || Rows() >= v_rrm_MaxNumberOfNeighbors) continue;
    T_cell_info* c = &a_rrm_CellList[Rows()];
    rrm60_23InitCell(c);
    c->bcch_arfcn = ba[i];
    (c + 1)->bcch_arfcn = RRM_ARFCN_NONE;
    T_radio_freq_no vl_Index = ba[i];
    if (rrm51_38ValidateArfcn(&vl_Index) != 0) c->rx_level = rrm51_35GetRxLevFromLevelList(ba[i]);
  }
}

void rrm63_09UpdCtxReselectToIdle(t_rrm_Context* r) {
  rrm57_10StoreSysinfo2();
  // v_rrm_IsBcchSent decides between building the context anew and adapting the existing one.
  // rrm63_50SynchCellListWithBA reads it too, so it may only be cleared at the end.
  const bool vl_Bcch = v_rrm_IsBcchSent != 0;
  if (vl_Bcch) {
    v_rrm_MaxNearCellsCurrentPlmn = RRM_CTX_NEAR_MAX;
    if (p_rrm_CampedCellPtr != nullptr) rrm63_35CreateFarCell(r, p_rrm_CampedCellPtr, 0);
  }
  rrm63_50SynchCellListWithBA(r, s_rrm_IdleBaCells.rf_nei_cell_channels, PlmnSearch(), false);
  rrm60_38SortCellListByLevel();
  if (vl_Bcch) {
    rrm63_31CreateIdleContext(r);
  } else {
    rrm63_57UpdExistingCtxAfterReselect(r);
  }
  rrm63_30CreMultiCtxReq(r);
  ClearPowerLevelList();
  v_rrm_IsBcchSent = 0;
}

// This path runs while a PLMN search is under way. Unlike the plain idle update it leaves the
// power-level list filled, because replacement search cells are still drawn from it.
void rrm63_10UpdCtxReselectToGap(t_rrm_Context* r) {
  rrm57_10StoreSysinfo2();
  rrm63_56RemoveContextCellsNotInBA(r);
  rrm60_38SortCellListByLevel();
  rrm63_57UpdExistingCtxAfterReselect(r);
  rrm63_30CreMultiCtxReq(r);
}

void rrm63_04UpdCtxSynchWithBA(t_rrm_Context* r) {
  rrm63_50SynchCellListWithBA(r, s_rrm_IdleBaCells.rf_nei_cell_channels, PlmnSearch(), true);
  rrm63_30CreMultiCtxReq(r);
}

// Delays of the best rows outside the context run out.
void rrm63_60ResetDelaysOnBestNonCtxCells(u8 k) {
  // An outside cell must beat the C1 of the k-th near cell with a valid BSIC by more than 5: if
  // that is 12, it needs 18. With fewer than k such near cells, -95 is the bar.
  s16 vl_Threshold = -95;
  u8 m = 0;
  for (u8 i = 0; i < Rows(); ++i) {
    const T_cell_info* c = &a_rrm_CellList[i];
    if (rrm63_39IsNearCell(c) && rrm_SyncStatus(c) == RRM_SYNC_OK && ++m == k) {
      vl_Threshold = static_cast<s16>(c->c1 + 5);
      break;
    }
  }
  u8 n = 0;
  // Both good near rows and released rows count towards k, so the walk ends once k rows have been
  // passed that are worth measuring.
  for (u8 i = 0; i < Rows() && n < k; ++i) {
    T_cell_info* c = &a_rrm_CellList[i];
    if (rrm63_39IsNearCell(c)) {
      if (rrm_SyncStatus(c) == RRM_SYNC_OK) ++n;
      continue;
    }
    if (IsCamped(c) || !PlmnDecoded(c) || (c->flags & RRM_CELL_C1_NOT_OK) || c->c1 <= vl_Threshold) continue;
    c->timer_counters = 0;
    rrm_SetDelayLevel(c, 2);
    ++n;
  }
}

void rrm63_45EnsureStrongestLevCellsInNearCtx(t_rrm_Context* r) {
  u8 n = 0;
  for (u8 i = 0; i < Rows(); ++i) {
    T_cell_info* c = &a_rrm_CellList[i];
    if (IsCamped(c)) continue;
    if (!rrm63_39IsNearCell(c)) {
      // A row may move up if its counter is below 5 and it is not at delay level 4, or if it is
      // marked as strong.
      const bool vl_Free = (c->timer_counters < 5 && rrm_DelayLevel(c) != 4) || (c->flags & RRM_CELL_FAR_STRONG);
      if (n < TRUE_NEAR && vl_Free && c->rx_level >= 2 && MakeNear(r, c, 1)) ++n;
      continue;
    }
    // The first two near cells stay in any case; beyond these only undecoded ones stay, up to the
    // limit, as their BCCH still has to be read.
    if (n < v_rrm_MaxNearCellsCurrentPlmn && (n < TRUE_NEAR || !PlmnDecoded(c))) {
      ++n;
      continue;
    }
    if (c->bcch_arfcn == v_rrm_LastIdleCampedArfcn) {
      MakeFar(r, c);
      ReadBsicAgain(c);
    } else if (!PlmnDecoded(c)) {
      // A surplus undecoded cell leaves the list as well, and its search state is reset so that it
      // can be picked again. That reset reads the ARFCN and so must come before the row is
      // removed. Stepping the index back makes the loop visit the row that moved up.
      rrm63_36RemoveFromContext(r, c, 4);
      rrm51_39ResetAlreadySearched(c->bcch_arfcn);
      rrm60_10RemoveCell(c);
      --i;
    } else {
      rrm63_36RemoveFromContext(r, c, 4);
      ReadBsicAgain(c);
    }
  }
}

void rrm63_13UpdCtxMeasureInd(t_rrm_Context* r, u8 vp_Kind) {
  switch (vp_Kind) {
    case 0:
      // A changed dedicated neighbour list is applied once, before near places are filled, so that
      // cells which have left it are not moved up.
      if (v_rrm_DedicatedBaListChanged) {
        v_rrm_DedicatedBaListChanged = 0;
        rrm63_50SynchCellListWithBA(r, s_rrm_DedicatedBaCells.rf_nei_cell_channels, PlmnSearch(), true);
      }
      [[fallthrough]];
    case 1: case 2:
      // Swapping makes sense only when the near class is full; as long as places are free, the
      // fill has already taken the far cells it could get.
      if (rrm63_59SynchNearCtxWithUpdCellList(r, vp_Kind) == v_rrm_MaxNearCellsCurrentPlmn) rrm63_61SwapCells(r, vp_Kind);
      break;
    case 3:
      rrm63_60ResetDelaysOnBestNonCtxCells(TRUE_NEAR);
      rrm63_45EnsureStrongestLevCellsInNearCtx(r);
      break;
    default: Gd(GD_MEASURE_KIND | vp_Kind); break;
  }
  rrm63_30CreMultiCtxReq(r);
}

void rrm63_11UpdCtxEmiPowerInd(t_rrm_Context* r) {
  const T_radio_freq_no a0 = p_rrm_CampedCellPtr ? p_rrm_CampedCellPtr->bcch_arfcn : RRM_ARFCN_NONE;
  const T_radio_freq_no a1 = p_rrm_SearchedCellPtr ? p_rrm_SearchedCellPtr->bcch_arfcn : RRM_ARFCN_NONE;
  rrm63_42SynchCellListWithPowerInd();
  rrm51_21RestorePointer(a0, a1, RRM_ARFCN_NONE, RRM_ARFCN_NONE);
  rrm60_37SortCellListByC1();
  rrm63_60ResetDelaysOnBestNonCtxCells(TRUE_NEAR);
  rrm63_45EnsureStrongestLevCellsInNearCtx(r);
  u8 vl_Near = rrm63_70NoOfNearCells();
  while (vl_Near < RRM_CTX_NEAR_MAX && rrm63_66GetNearCellFromPowerLevelList(r, 2, 1, nullptr)) ++vl_Near;
  const u8 vl_Plmn = CountPlmnSearchOutside(4);
  const u8 vl_Size = rrm63_52GetContextSize();
  // Cells taken from the power-level list may have pushed the context over its size, so the
  // surplus is removed before the message is built.
  if (vl_Size + vl_Plmn > CTX_FULL) rrm63_53RemoveExcessFarCells(r, vl_Size, vl_Plmn);
  rrm63_30CreMultiCtxReq(r);
  // This comes after the message and uses the record's near entries to tell whether the update
  // found anything new.
  FewNearCells(r, 0x0C3F0B0A);
}

void rrm63_03UpdCtxHandoOnNewServCell(t_rrm_Context* r) {
  T_cell_info* s = p_rrm_SearchedCellPtr;
  if (s == nullptr || !rrm63_40IsFarCell(s)) return;
  u8 n = 0;
  T_cell_info* pl_Last = nullptr;
  for (u8 i = 0; i < Rows(); ++i) {
    T_cell_info* c = &a_rrm_CellList[i];
    // The serving cell and the new cell each count as one place beside the near cells. If the sum
    // is over the limit, the last near row is made far.
    if (IsCamped(c) || c == s || rrm63_39IsNearCell(c)) ++n;
    if (rrm63_39IsNearCell(c)) pl_Last = c;
  }
  if (n > RRM_CTX_NEAR_MAX && pl_Last != nullptr) {
    MakeFar(r, pl_Last);
    ReadBsicAgain(pl_Last);
  }
  // Action 0 keeps the measured data of the cell about to serve, so the near flag has to be set by
  // hand.
  if (rrm63_34CreateNearCell(1, r, s, 0)) rrm63_33SetContextFlag(s, FLAG_NEAR);
  rrm63_30CreMultiCtxReq(r);
}

void rrm63_07UpdCtxBadNearCell(t_rrm_Context* r) {
  T_cell_info* c = rrm_FindCell(rrm51_16GiveArfcnInMessage(p_rrm_InFsmMsgPtr->v_OperationType));
  if (c == nullptr) {
    Gd(GD_BAD_NEAR_UNLISTED);
  } else if (rrm63_39IsNearCell(c)) {
    // The rank is the number of near rows ahead of the bad one. It is taken before the cell is
    // moved, since Drop can shift the rows.
    u8 vl_Rank = 0;
    for (u8 i = 0; i < Rows() && &a_rrm_CellList[i] != c; ++i)
      if (rrm63_39IsNearCell(&a_rrm_CellList[i])) ++vl_Rank;
    switch (v_rrm_CampedStatus) {
      case RRM_CAMPED_NORMAL: case RRM_PACKET_IDLE_CCCH: case RRM_PACKET_IDLE_PCCCH: {
        MakeFar(r, c);
        T_cell_info* f = nullptr;
        if (rrm60_09FindHighestLevelFarCell(&f, 2) != nullptr) MakeNear(r, f, NearType());
        break;
      }
      case RRM_CAMPED_ANY: {
        if (c->bcch_arfcn == v_rrm_LastIdleCampedArfcn) {
          MakeFar(r, c);
          ReadBsicAgain(c);
        } else {
          Drop(r, c);
        }
        // Only the loss of one of the first two near cells is made good here, first from the
        // listed cells and then from the power-level list.
        if (vl_Rank < TRUE_NEAR) {
          T_cell_info* e = nullptr;
          if (rrm60_08FindHighestLevelEmCell(&e) != nullptr) {
            MakeNear(r, e, 1);
          } else {
            rrm63_66GetNearCellFromPowerLevelList(r, 2, 1, nullptr);
          }
        }
        break;
      }
      default: Gd(GD_BAD_NEAR | v_rrm_CampedStatus); break;
    }
  } else if (PlmnSearch() && rrm63_41IsPlmnSearchCell(c)) {
    // The search cell gets its delete entry first, and its row is then reused for the next
    // strongest ARFCN.
    rrm63_36RemoveFromContext(r, c, TYPE_PLMN_SEARCH);
    rrm63_66GetNearCellFromPowerLevelList(r, 2, 3, c);
  } else {
    Gd(GD_BAD_NEAR);
  }
  if (p_rrm_ActLevPtr != nullptr) {
    p_rrm_ActLevPtr = nullptr;
    Gd(GD_BAD_NEAR_ACT_LEV);
  }
  rrm63_30CreMultiCtxReq(r);
}

bool rrm63_05UpdCtxStartPlmnSearch(t_rrm_Context* r) {
  rrm63_42SynchCellListWithPowerInd();
  rrm60_29SaveCampedCellData();
  for (u8 i = 0; i < Rows(); ++i) {
    T_cell_info* c = &a_rrm_CellList[i];
    if (InIdleBa(c->bcch_arfcn)) c->rxlev_access_min |= RRM_RXLEV_BCCH_REQUESTED;
  }
  // Counting starts at two, so two near places stay with the current PLMN and n - 2 is the number
  // of search cells taken. If none is found, the function returns before the limit is touched or a
  // message is sent.
  u8 n = TRUE_NEAR;
  while (n < RRM_CTX_NEAR_MAX && rrm63_66GetNearCellFromPowerLevelList(r, 2, 3, nullptr)) ++n;
  if (n == TRUE_NEAR) return false;
  // The search cells are paid for with near places: one found makes n = 3 and leaves 5 near cells,
  // four make n = 6 and leave 2. The near cells above the new limit are moved to far straight
  // away.
  v_rrm_MaxNearCellsCurrentPlmn = static_cast<u8>(8 - n);
  rrm63_49MoveExcessNearCellsToFar(r);
  const u8 vl_Size = rrm63_52GetContextSize();
  if (vl_Size + (n - TRUE_NEAR) > CTX_FULL) rrm63_53RemoveExcessFarCells(r, vl_Size, static_cast<u8>(n - TRUE_NEAR));
  rrm63_30CreMultiCtxReq(r);
  return true;
}

void rrm63_06UpdCtxStopPlmnSearch(t_rrm_Context* r, u8 vp_Cause) {
  // The near places lent to the search are given back whatever the cause. Cause 0 ends the one
  // cell named in the message, cause 1 all search cells, and cause 2 turns those in the idle
  // neighbour list into near cells.
  v_rrm_MaxNearCellsCurrentPlmn = RRM_CTX_NEAR_MAX;
  switch (vp_Cause) {
    case 0: {
      T_cell_info* c = rrm_FindCell(rrm51_16GiveArfcnInMessage(p_rrm_InFsmMsgPtr->v_OperationType));
      if (c != nullptr && rrm63_41IsPlmnSearchCell(c)) rrm63_36RemoveFromContext(r, c, TYPE_PLMN_SEARCH);
      break;
    }
    case 1:
      for (u8 i = 0; i < Rows(); ++i)
        if (rrm63_41IsPlmnSearchCell(&a_rrm_CellList[i])) rrm63_36RemoveFromContext(r, &a_rrm_CellList[i], TYPE_PLMN_SEARCH);
      break;
    case 2:
      if (v_rrm_CampedStatus != RRM_CAMPED_NORMAL && v_rrm_CampedStatus != RRM_PACKET_IDLE_CCCH) break;
      for (u8 i = 0; i < Rows(); ++i) {
        T_cell_info* c = &a_rrm_CellList[i];
        if (rrm63_41IsPlmnSearchCell(c) && InIdleBa(c->bcch_arfcn)) MakeNear(r, c, 1);
      }
      break;
    default: Gd(GD_STOP_CAUSE | vp_Cause); break;
  }
  if (vp_Cause == 0 || vp_Cause == 2) {
    // The far cells that had to make room for the search come back through this pass.
    rrm63_50SynchCellListWithBA(r, s_rrm_IdleBaCells.rf_nei_cell_channels, PlmnSearch(), true);
  }
  rrm63_30CreMultiCtxReq(r);
  ClearPowerLevelList();
  // The entries own their stored messages, so these are released here, and the pointer is set to
  // null so that a later stop does not release them twice.
  for (T_rrm_FalseNearInfo& e : a_rrm_FalseNearInfo) {
    if (e.msgPtr != nullptr) RtkReleaseMemory(e.msgPtr);
    e = {RRM_ARFCN_NONE, 0, nullptr};
  }
}

// Near cells with a valid BSIC beyond the first two leave.
void rrm63_55RemoveExcessNearCells(t_rrm_Context* r) {
  u8 n = 0;
  for (u8 i = 0; i < Rows(); ++i) {
    T_cell_info* c = &a_rrm_CellList[i];
    // The count is raised only for near rows with a valid BSIC, because the earlier tests end the
    // condition first. Near cells whose BSIC is still open are left alone.
    if (!rrm63_39IsNearCell(c) || rrm_SyncStatus(c) != RRM_SYNC_OK || ++n <= TRUE_NEAR) continue;
    if (c->bcch_arfcn == v_rrm_LastIdleCampedArfcn) {
      MakeFar(r, c);
    } else {
      rrm63_36RemoveFromContext(r, c, 4);
    }
    rrm_SetSyncStatus(c, RRM_SYNC_LOST);
    rrm60_33SetCellDelay(c);
  }
}

// With at most two near cells after a limited-service update: the PLMN
// list answer, and the next campaign paced by the guard timer.
void FewNearCells(const t_rrm_Context* r, u32 vp_Gd) {
  const u8 vl_Near = rrm63_70NoOfNearCells();
  if (vl_Near > TRUE_NEAR) return;
  // No near entry in this update means there was nothing more to try, so a pending search over all
  // PLMNs is answered with what has been found.
  if (r->NearCellCount == 0 && rrm_Flag(RRM_ALL_PLMNS_SEARCH)) {
    rrm51_10StopTimer(T_RRM_PLMN_REQ);
    rrm60_49CrePlmnList();
    rrm_ClearFlag(RRM_ALL_PLMNS_SEARCH);
    rrm54_08CreRrGetPlmnCnf();
  }
  rrm51_10StopTimer(T_RRM_POWER_REQ);
  rrm_SetFlag(RRM_EMI_GUARD_TIMER_RUNNING);
  rrm51_09StartTimer(T_RRM_POWER_REQ_EMI);
  rrm_ClearFlag(RRM_EMI_GUARD_TIMER_RUNNING);
  // The near count, 0 to 2, is added to the code: 0x0C3F0B0A with two cells is reported as
  // 0x0C3F0B0C.
  Gd(vp_Gd + vl_Near);
}

void rrm63_08UpdCtxReselectToEmi(t_rrm_Context* r) {
  if (v_rrm_CellReselectReason == 4) {
    rrm60_38SortCellListByLevel();
  } else {
    rrm60_37SortCellListByC1();
  }
  // If v_rrm_IsBcchSent is set, near cells are chosen afresh in the order sorted above, and rows
  // that get no place leave the context. Otherwise the context stands and only surplus near cells
  // go.
  if (v_rrm_IsBcchSent) {
    if (p_rrm_CampedCellPtr != nullptr) rrm63_35CreateFarCell(r, p_rrm_CampedCellPtr, 0);
    u8 vl_Near = 0;
    for (u8 i = 0; i < Rows(); ++i) {
      T_cell_info* c = &a_rrm_CellList[i];
      if (IsCamped(c)) continue;
      if (c->rx_level >= 2 && vl_Near < v_rrm_MaxNearCellsCurrentPlmn && (rrm63_39IsNearCell(c) || MakeNear(r, c, 1))) {
        ++vl_Near;
      } else if (c->bcch_arfcn == v_rrm_LastIdleCampedArfcn) {
        // The last idle camped cell is held as a far cell instead of being removed, so it goes on
        // being measured.
        if (!rrm63_40IsFarCell(c)) MakeFar(r, c);
      } else if (rrm63_38GetContextCellType(c) != TYPE_OUTSIDE) {
        rrm63_36RemoveFromContext(r, c, 4);
      }
    }
    while (vl_Near < RRM_CTX_NEAR_MAX && rrm63_66GetNearCellFromPowerLevelList(r, 2, 1, nullptr)) ++vl_Near;
  } else {
    rrm63_55RemoveExcessNearCells(r);
  }
  rrm63_30CreMultiCtxReq(r);
  v_rrm_IsBcchSent = 0;
  NonGsmBaResets();
  FewNearCells(r, 0x0C3F080A);
}

// C1 of the k-th near row with a valid BSIC, in list order; -100 without.
s16 rrm63_48GetMinC1(u8 k) {
  // The k-th row is the k-th best only if the list has been sorted by C1 before.
  u8 n = 0;
  for (u8 i = 0; i < Rows(); ++i) {
    const T_cell_info* c = &a_rrm_CellList[i];
    if (rrm63_39IsNearCell(c) && rrm_SyncStatus(c) == RRM_SYNC_OK && ++n == k) return c->c1;
  }
  return RRM_C1_NONE;
}

// Takes one near cell out and puts another in its place: the cell the caller names, else the
// strongest undecoded row marked as strong, else one from the power-level list. The old cell
// leaves the context but not the list, so pp_New stays valid.
void rrm63_58UpdateEmiFalseNearContext(t_rrm_Context* r, T_cell_info* pp_Old, T_cell_info* pp_New) {
  if (pp_Old->bcch_arfcn == v_rrm_LastIdleCampedArfcn) {
    if (!rrm63_40IsFarCell(pp_Old)) MakeFar(r, pp_Old);
  } else {
    rrm63_36RemoveFromContext(r, pp_Old, 4);
  }
  rrm_SetSyncStatus(pp_Old, RRM_SYNC_LOST);
  // The removed cell gets a long delay, so it does not take the place again at the next update; a
  // cell of the selected PLMN comes back sooner.
  if (rrm60_31SelectedPlmn(pp_Old->lai)) {
    pp_Old->timer_counters = 60;
    rrm_SetDelayLevel(pp_Old, 0);
  } else {
    pp_Old->timer_counters = 1200;
    rrm_SetDelayLevel(pp_Old, 4);
  }
  T_cell_info* c = pp_New;
  if (c == nullptr) {
    for (u8 i = 0; i < Rows(); ++i) {
      T_cell_info* x = &a_rrm_CellList[i];
      if (IsCamped(x) || rrm_CtxStatus(x) == RRM_CTX_NEAR || PlmnDecoded(x) || !(x->flags & RRM_CELL_FAR_STRONG) ||
          x->rx_level < 1) {
        continue;
      }
      if (c == nullptr || x->rx_level >= c->rx_level) c = x;
    }
  }
  if (c == nullptr) {
    rrm63_66GetNearCellFromPowerLevelList(r, 2, 1, nullptr);
    return;
  }
  MakeNear(r, c, 1);
}

void rrm63_12UpdCtxEmiChangeNearCell(t_rrm_Context* r) {
  const T_radio_freq_no vl_X = rrm51_16GiveArfcnInMessage(p_rrm_InFsmMsgPtr->v_OperationType);
  if (rrm_FindCell(vl_X) == nullptr) {
    Gd(GD_BAD_NEAR_UNLISTED);
    return;
  }
  rrm60_37SortCellListByC1();
  // The sort can move rows, so the pointer is looked up after it; the earlier lookup only proved
  // that the cell is listed.
  T_cell_info* x = rrm_FindCell(vl_X);
  const s16 vl_Threshold = static_cast<s16>(rrm63_48GetMinC1(TRUE_NEAR) + 5);
  u8 n = 0;
  bool vl_Found = false;
  T_cell_info* pl_Lowest = nullptr;
  T_cell_info* pl_Candidate = nullptr;
  for (u8 i = 0; i < Rows(); ++i) {
    T_cell_info* c = &a_rrm_CellList[i];
    if (rrm63_39IsNearCell(c)) {
      if (rrm_SyncStatus(c) != RRM_SYNC_OK) continue;
      ++n;
      if (PlmnDecoded(c) && (pl_Lowest == nullptr || c->c1 < pl_Lowest->c1)) pl_Lowest = c;
      if (c == x && n <= TRUE_NEAR) vl_Found = true;
      continue;
    }
    // Only rows ahead of the second good near cell are considered, and they must beat its C1 by
    // more than 5. As the list is sorted, the first to pass is the best and becomes the candidate.
    if (IsCamped(c) || n >= TRUE_NEAR || !PlmnDecoded(c) || (c->flags & RRM_CELL_C1_NOT_OK) || c->c1 <= vl_Threshold) continue;
    c->timer_counters = 0;
    rrm_SetDelayLevel(c, 2);
    if (pl_Candidate == nullptr) pl_Candidate = c;
  }
  if (!vl_Found) {
    // The cell is not among the first two good near cells, so it gives way. The candidate takes
    // over only if fewer than two good ones are left; otherwise the replacement is looked up.
    rrm63_58UpdateEmiFalseNearContext(r, x, n < TRUE_NEAR ? pl_Candidate : nullptr);
  } else if (n > TRUE_NEAR && pl_Lowest != nullptr) {
    rrm63_58UpdateEmiFalseNearContext(r, pl_Lowest, nullptr);
  } else if (rrm63_39IsNearCell(x) && (x->flags & RRM_CELL_BAR_ACCESS) && !x->cell_bar_qualify) {
    rrm63_58UpdateEmiFalseNearContext(r, x, nullptr);
  }
  rrm63_30CreMultiCtxReq(r);
}

}  // namespace

// Runs outside the event dispatcher, with its own record and message. A near cell of type 1 needs
// no change, and for a cell that is neither near nor far the answer is 0; in both cases the record
// is empty and nothing is sent.
u8 rrm63_14UpdCtxSynchCellChangeTargetCell(T_cell_info* pp_Cell) {
  t_rrm_Context r{};
  u8 vl_Result = 1;
  switch (rrm63_38GetContextCellType(pp_Cell)) {
    case TYPE_FAR: {
      u8 n = 0;
      T_cell_info* pl_Last = nullptr;
      for (u8 i = 0; i < Rows(); ++i) {
        T_cell_info* c = &a_rrm_CellList[i];
        if (c != pp_Cell && rrm63_39IsNearCell(c)) {
          ++n;
          pl_Last = c;
        }
      }
      if (n >= 7 && pl_Last != nullptr) {
        MakeFar(&r, pl_Last);
        ReadBsicAgain(pl_Last);
      }
      MakeNear(&r, pp_Cell, 1);
      break;
    }
    case TYPE_NEAR2: MakeNear(&r, pp_Cell, 1); break;
    case TYPE_NEAR: break;
    default: vl_Result = 0; break;
  }
  rrm63_30CreMultiCtxReq(&r);
  return vl_Result;
}

u8 rrm63_02CreMultiCtxReq(u8 vp_CtxType) {
  // The record has to start at zero, because its counts are both the write positions and the test
  // for an empty message. It lives for this one event only.
  t_rrm_Context r{};
  v_rrm_ArfcnTrace.v_Ctx = vp_CtxType;
  switch (vp_CtxType) {
    case 0: case 15: rrm63_07UpdCtxBadNearCell(&r); break;
    case 1: rrm63_01UpdCtxSelToIdle(&r); break;
    case 2: rrm63_02UpdCtxSelToEmi(&r); break;
    case 4: rrm63_08UpdCtxReselectToEmi(&r); break;
    case 10: rrm63_12UpdCtxEmiChangeNearCell(&r); break;
    case 3:
      // After a reselection a running PLMN search needs the path that spares its search cells.
      if (PlmnSearch()) {
        rrm63_10UpdCtxReselectToGap(&r);
      } else {
        rrm63_09UpdCtxReselectToIdle(&r);
      }
      break;
    case 5: case 11: case 12: rrm63_04UpdCtxSynchWithBA(&r); break;
    case 6: rrm63_13UpdCtxMeasureInd(&r, 1); break;
    case 13: rrm63_13UpdCtxMeasureInd(&r, 0); break;
    case 19: rrm63_13UpdCtxMeasureInd(&r, 3); break;
    case 7: rrm63_09UpdCtxReselectToIdle(&r); break;
    case 8: rrm63_11UpdCtxEmiPowerInd(&r); break;
    case 9: rrm63_03UpdCtxHandoOnNewServCell(&r); break;
    // This is the only event with a meaningful result: 1 says that at least one search cell was
    // found and the request sent. The other paths return 0.
    case 14: return rrm63_05UpdCtxStartPlmnSearch(&r) ? 1 : 0;
    case 16: rrm63_06UpdCtxStopPlmnSearch(&r, 1); break;
    case 17: rrm63_06UpdCtxStopPlmnSearch(&r, 2); break;
    case 18: rrm63_06UpdCtxStopPlmnSearch(&r, 0); break;
    default: Gd(GD_CODE | vp_CtxType); break;
  }
  return 0;
}
