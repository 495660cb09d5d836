// PLMN list search: the state Gap, the PLMN lists and their recording, and
// the cell queries selection and reselection share with it.
#include <cstring>

#include "lint.h"
#include "rrm02camp.h"
#include "rrm40gprs.h"

namespace {

enum : u32 {
  // The low octet is zero so that the message type can be put into it: type 0x05 is reported as
  // 0x0C0D0105.
  GD_GAP_MESSAGE = 0x0C0D0100,
  GD_ABORT_STATUS = 0x0C0D0800,
  GD_ABORT_NO_SEARCH = 0x0C0D0801,
  GD_PLMN_TIMER_STATUS = 0x0C0D0A00,
  GD_ESTABLISH_STATUS = 0x0C0D1000,
  GD_PLMN_NO_CELL = 0x0C390600,
};
// NOT_FOUND cannot collide with an index, since Search counts a u8 below a u8 limit and so returns
// 254 at most.
enum : u8 { NOT_FOUND = 255, MS_GPRS_ONLY = 2 };

void Gd(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }
const Ph_CcchInd_t* Ccch() { return rrm_BodyAs<const Ph_CcchInd_t>(p_rrm_InFsmMsgPtr); }
bool ListSearch() { return rrm_Flag(RRM_ALL_PLMNS_SEARCH); }
bool HomeSearch() { return rrm_Flag(RRM_HPLMN_SEARCH); }

// vp_Index is the number of entries to look at from the front, not a position, and is limited to
// RRM_PLMN_LIST. Only the three PLMN octets are compared.
u8 Search(const T_rrm_PlmnList& l, u8 vp_Index, const u8* pp_Plmn) {
  const u8 n = vp_Index < RRM_PLMN_LIST ? vp_Index : u8{RRM_PLMN_LIST};
  for (u8 i = 0; i < n; ++i)
    if (std::memcmp(&l.Plmn[i], pp_Plmn, 3) == 0) return i;
  return NOT_FOUND;
}

// A PLMN is listed once.
void Add(T_rrm_PlmnList& l, const T_cell_info* c) {
  // A full list or a PLMN already in it changes nothing, so callers wanting better cell data must
  // use Update.
  if (l.Number >= RR_PLMN_LIST_MAX || Search(l, l.Number, c->lai) != NOT_FOUND) return;
  // While not camped normally, a PLMN whose first two octets match no entry resets the search
  // status of the carriers. With 00 F1 10 listed, 00 F1 20 matches and 99 F9 10 causes the reset.
  // The first entry has nothing to be compared with and never does.
  if ((v_rrm_CampedStatus == RRM_NOT_CAMPED || v_rrm_CampedStatus == RRM_CAMPED_ANY) && l.Number > 0) {
    bool vl_Country = false;
    for (u8 i = 0; i < l.Number; ++i) vl_Country = vl_Country || std::memcmp(&l.Plmn[i], c->lai, 2) == 0;
    if (!vl_Country) rrm51_41ResetAllPowerLevListSearchStatus(6);
  }
  // The arrays of the list run in parallel: one index must address the same PLMN in each of them.
  const u8 n = l.Number++;
  std::memcpy(&l.Plmn[n], c->lai, 3);
  // A forbidden area does not keep a PLMN out of the list, it only gives the entry CellInfo 0.
  l.Plmn[n].CellInfo = rr62_01LaiInForbidenList(c->lai) ? 0 : 1;
  l.Rxlevel[n] = c->rx_level;
  l.arfcn[n] = c->bcch_arfcn;
  l.info[n] = c->cell_bar_qualify;
  l.lac[n] = rtk_GetBe16(c->lai + 3);
}

// Replaces the cell data only; the PLMN and its CellInfo are left to the caller.
void TakeCell(T_rrm_PlmnList& l, u8 k, const T_cell_info* c) {
  l.arfcn[k] = c->bcch_arfcn;
  l.Rxlevel[k] = c->rx_level;
  l.info[k] = c->cell_bar_qualify;
  l.lac[k] = rtk_GetBe16(c->lai + 3);
}

// A PLMN already listed: a better cell of it replaces the entry's.
void Update(T_rrm_PlmnList& l, u8 k, const T_cell_info* c, bool vp_Qualifies, bool vp_QualifiesForReplace) {
  // The order of the tests matters. An entry without a usable cell takes the first one that
  // qualifies, whatever its level, and only this branch raises CellInfo to 1.
  if (l.Plmn[k].CellInfo != 1 && vp_Qualifies) {
    l.Plmn[k].CellInfo = 1;
    TakeCell(l, k, c);
  } else if (l.info[k] == 1 && c->cell_bar_qualify == 0 && vp_QualifiesForReplace) {
    // A normal cell displaces one with the bar qualifier set, even when it is weaker.
    TakeCell(l, k, c);
  } else if (c->bcch_arfcn == l.arfcn[k]) {
    // The same carrier again: only its level is refreshed, and it may also go down.
    l.Rxlevel[k] = c->rx_level;
  } else if (vp_QualifiesForReplace && c->rx_level > l.Rxlevel[k] && !(c->cell_bar_qualify && l.info[k] == 0)) {
    // A stronger cell wins unless it would put a qualified one in place of a normal one. Against
    // an entry at level 20 with info 0, a cell at 30 is taken with qualifier 0 and left out with
    // qualifier 1.
    TakeCell(l, k, c);
  }
}

// Carrier, flags and kept SI2 are cleared together, so that the slot holds nothing of the old cell
// when it is used again. An unknown carrier is ignored.
void FreeFalseNear(T_radio_freq_no vp_Arfcn) {
  u8 i = 0;
  if (!rrm51_30IsArfcnInFalseNearInfo(vp_Arfcn, &i)) return;
  T_rrm_FalseNearInfo& e = a_rrm_FalseNearInfo[i];
  e.arfcn = RRM_ARFCN_NONE;
  e.RecvFalseNearSysinfoFlags = 0;
  if (e.msgPtr != nullptr) RtkReleaseMemory(e.msgPtr);
  e.msgPtr = nullptr;
}

const t_OperationDescriptor* SearchCellDone(T_radio_freq_no vp_Arfcn) {
  FreeFalseNear(vp_Arfcn);
  rrm60_35SetFlag(2);
  return rr02_05SearchNextPlmnCell();
}

// Blocks of a cell of another PLMN whose SI2 gives the next carriers.
const t_OperationDescriptor* FalseNearBlock(T_radio_freq_no vp_Arfcn, u8 t) {
  u8 i = 0;
  // The first block of a carrier opens an entry; when none can be had the block is dropped.
  if (!rrm51_30IsArfcnInFalseNearInfo(vp_Arfcn, &i) && !rrm51_31AddArfcnInFalseNearInfo(vp_Arfcn, &i)) return nullptr;
  T_rrm_FalseNearInfo& e = a_rrm_FalseNearInfo[i];
  if (t == RRM_MT_SI2) {
    e.RecvFalseNearSysinfoFlags |= 0x02;
    // A repeated SI2 replaces the kept copy, which must be released first or it would be lost.
    if (e.msgPtr != nullptr) RtkReleaseMemory(e.msgPtr);
    // A copy is needed because the SI3 or SI4 that completes the entry comes in another message,
    // possibly later.
    e.msgPtr = static_cast<T_FsmMsg*>(RtkGetMemory(p_rrm_InFsmMsgPtr->v_Length));
    std::memcpy(e.msgPtr, p_rrm_InFsmMsgPtr, p_rrm_InFsmMsgPtr->v_Length);
  } else if (t == RRM_MT_SI3 || t == RRM_MT_SI4) {
    rrm57_09StoreSysinfo(RRM_STORE_EVALUATED, 2);
    // Either SI3 or SI4 sets both bits, so one of them is enough: 0x0C with 0x02 from SI2 gives
    // the 0x0E tested below.
    e.RecvFalseNearSysinfoFlags |= 0x0C;
    if (ListSearch()) rrm57_06PlmnFound(0);
    // A qualifying home cell ends the collection here, without waiting for SI2 or going on to the
    // next carrier.
    if (HomeSearch() && rrm57_06PlmnFound(2)) {
      rrm60_35SetFlag(2);
      rrm52_13CreIsBcchReq(4);
      return nullptr;
    }
  } else {
    return nullptr;
  }
  if ((e.RecvFalseNearSysinfoFlags & 0x0E) != 0x0E) return nullptr;
  // This releases the copy and clears e.msgPtr. It must run before SearchCellDone, which wipes the
  // entry whose carrier it needs to find the cell.
  rrm64_11ProcessNearCellBaList(e.msgPtr);
  return SearchCellDone(vp_Arfcn);
}

// The carrier under test: a list search reads its PLMN, a home search camps.
const t_OperationDescriptor* TestedBlock(u8 t) {
  if (ListSearch()) {
    // The PLMN is read from SI3 or SI4 alone, so a list search leaves the carrier after the first
    // of them.
    if (t != RRM_MT_SI3 && t != RRM_MT_SI4) return nullptr;
    rrm60_35SetFlag(2);
    rrm57_06PlmnFound(0);
    return rr02_05SearchNextPlmnCell();
  }
  rrm57_09StoreSysinfo(RRM_STORE_CAMPED, 1);
  const bool vl_Complete = rrm57_17SysinfoCompleted();
  if (t == RRM_MT_SI3 || t == RRM_MT_SI4) {
    // The bar is looked at on SI3 only. A barred cell still passes when it has low priority, or
    // with a test mode cell of the home PLMN that bars access class 15.
    const bool vl_Barred = t == RRM_MT_SI3 && !rrm58_20CellNotBarred();
    const bool vl_BarredOk = !vl_Barred || rrm58_34CellLowPriority() ||
                             (rrm58_37CellTestMode() && rrm58_38HomePlmn() && rrm58_39Acc15Barred());
    // An unsuitable cell is left at once instead of waiting for the rest of its system
    // information.
    if (!rrm57_08SelectedPlmn() || !rrm60_14C1Positive() || !vl_BarredOk) return rr02_05SearchNextPlmnCell();
  }
  if (!vl_Complete) return nullptr;
  if (rrm57_08SelectedPlmn() && rrm58_16CellAccepted()) return rr02_17Gap_IdleMode();
  return rr02_05SearchNextPlmnCell();
}

// The serving cell's blocks as in idle.
const t_OperationDescriptor* ServingBlock(u8 t) {
  const u8* d = Ccch()->Data;
  switch (t) {
    // SI3 is the only block here whose processing can lead to another state; the others update
    // stored data and keep Gap.
    case RRM_MT_SI3: return rrm51_27SysInfo3InMphCcchInd();
    case RRM_MT_SI1: rrm57_18UpdateSysinfo1(d); break;
    case RRM_MT_SI7: case RRM_MT_SI8: rrm57_31UpdateSysinfo7_8(d); break;
    case RRM_MT_SI4:
      rrm57_14Sysinfo4Changed(d);
      rrm40_74ProcessSi4RestOctets(d);
      break;
    case RRM_MT_SI2: case RRM_MT_SI2BIS: case RRM_MT_SI2TER:
      if (rrm57_12Sysinfo2Changed(d)) rrm63_02CreMultiCtxReq(5);
      break;
    default: break;
  }
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- lists

u8 rrm64_02SearchPlmnInPlmnList(u8 vp_Index, const u8* pp_Plmn) { return Search(s_rrm_PlmnList, vp_Index, pp_Plmn); }
// The two lists are searched and filled by the same helpers but kept apart, so a PLMN can stand in
// one and not in the other.
u8 rrm64_02SearchPlmnInVisiblePlmnList(u8 vp_Index, const u8* pp_Plmn) {
  return Search(s_rrm_VisiblePlmnList, vp_Index, pp_Plmn);
}
void rrm64_03AddPlmnInPlmnList(const T_cell_info* pp_Cell) { Add(s_rrm_PlmnList, pp_Cell); }
void rrm64_12AddVisiblePlmnInPlmnList(const T_cell_info* pp_Cell) { Add(s_rrm_VisiblePlmnList, pp_Cell); }

// A barred cell still counts as normal when its bar qualifier is set, or when it is a test mode
// cell of the home PLMN with class 15 barred.
bool rrm64_04CrNormalPriorityCell(const T_cell_info* c) {
  if (!(c->flags & RRM_CELL_BAR_ACCESS) || c->cell_bar_qualify) return true;
  return rrm58_37CellTestMode() && guf5_4HomePlmn(rrm_LaiPlmn(c->lai)) && c->acc15_barred;
}

s16 rrm64_05GetIntroducedHysteresis() {
  // With a test SIM the hysteresis is 0 unless any cell is camped on; otherwise it is 3, or 0 once
  // the first camping was made with C1 below 0.
  if (rrm51_15SimTestCard() && v_rrm_CampedStatus != RRM_CAMPED_ANY) return 0;
  return rrm_Flag(RRM_FIRST_CAMPED_C1_BELOW_0) ? 0 : 3;
}

// The neighbours an SI2 of a kept cell of another PLMN describes are marked
// for the power search; the kept copy is released, used or not.
void rrm64_11ProcessNearCellBaList(T_FsmMsg* pp_Si2) {
  // Takes over pp_Si2: it is released on every path below, so the caller must not touch it
  // afterwards.
  if (pp_Si2 == nullptr) return;
  T_rrm_FalseNearInfo* e = nullptr;
  // Only the message is passed in, so its table entry, and through it the carrier, is found by
  // comparing pointers.
  for (T_rrm_FalseNearInfo& f : a_rrm_FalseNearInfo)
    if (f.msgPtr == pp_Si2) e = &f;
  const T_cell_info* c = e != nullptr ? rrm_FindCell(e->arfcn) : nullptr;
  if (c != nullptr && c->bcch_arfcn != RRM_ARFCN_NONE && (c->flags & (RRM_CELL_C1_NOT_OK | RRM_CELL_BAR_ACCESS)) == 0 &&
      pp_Si2->v_Length >= sizeof(t_MsgHeader) + sizeof(Ph_CcchInd_t)) {
    const u8* d = rrm_BodyAs<const Ph_CcchInd_t>(pp_Si2)->Data;
    T_radio_freq_no al_List[RRM_BA_SIZE];
    const u8 b = v_rrm_ConfigFreqBand;
    u8 vl_Indicator = (b & RRM_BAND_PCS) ? 1 : 0;
    // The indicator set above from the configured bands is a default; the PLMN table gets its
    // address and can replace it.
    const bool vl_Listed = rrm64_10SearchPlmnInPlmnBandIndList(rrm_LaiPlmn(c->lai), &vl_Indicator);
    const u8 vl_Band = rrm64_06ArfcnInWhichBand(c->bcch_arfcn);
    if ((b & (RRM_BAND_EGSM | RRM_BAND_DCS | RRM_BAND_PCS | RRM_BAND_850)) == 0) {
      rrm57_02CnvFreqBitPattToFreqList(d + 3, al_List, RRM_BA_SIZE);
    } else {
      rrm57_22DecodeFreqList(d + 3, 16, al_List, RRM_BA_SIZE, 0, vl_Band, vl_Indicator);
    }
    // 512..810 are 1800 or 1900 carriers; unknown which, they are left out.
    const bool vl_Ambiguous = !vl_Listed && vl_Band != GUF_BAND_DCS && vl_Band != GUF_BAND_PCS &&
                              (b & RRM_BAND_DCS) && (b & RRM_BAND_PCS);
    for (u8 i = 0; i < RRM_BA_SIZE && al_List[i] != RRM_ARFCN_NONE; ++i) {
      // The top bit is masked for the range test only and the entry itself is passed on unchanged.
      // For example 0x8200 is tested as 512 and is skipped while the band is ambiguous.
      const u16 a = al_List[i] & 0x7FFF;
      if (vl_Ambiguous && a >= 512 && a <= 810) continue;
      rrm51_36SetPowerLevListSearchStatus(al_List[i], RRM_SEARCH_EXAMINED);
    }
  }
  RtkReleaseMemory(pp_Si2);
  if (e != nullptr) e->msgPtr = nullptr;
}

void rrm64_07AccessNetworkForPaging() {
  rrm60_34SetEstPaging();
  rrm52_09CreFullCcchReq();
}

// For type 2 the result is 1 when a home cell qualifies, which also makes it the active one. For
// other types it is 1 only when a PLMN was newly added; updating a known one gives 0.
u8 rrm57_06PlmnFound(u8 vp_PlmnType) {
  const Ph_CcchInd_t* ind = Ccch();
  const u8* d = ind->Data;
  T_cell_info* c = rrm_FindCell(ind->Arfcn);
  if (c == nullptr) {
    Gd(GD_PLMN_NO_CELL);
    return 0;
  }
  const bool vl_Si3 = d[2] == RRM_MT_SI3;
  // SI3 carries the two octet cell identity before the LAI, so the LAI starts at 5 and not at 3.
  // Behind it SI3 also has four octets of channel description and cell options: 5 + 5 + 4 = 14 for
  // the selection parameters, against 3 + 5 = 8 in SI4.
  const u8* pl_Lai = d + (vl_Si3 ? 5 : 3);
  const u8* pl_Sel = d + (vl_Si3 ? 14 : 8);
  const u8* pl_Rach = d + (vl_Si3 ? 16 : 10);
  // The cell judged on a record of its own.
  T_cell_info sl_Tmp;
  rrm60_23InitCell(&sl_Tmp);
  sl_Tmp.bcch_arfcn = c->bcch_arfcn;
  sl_Tmp.rx_level = c->rx_level;
  sl_Tmp.ms_txpwr_max_cch = pl_Sel[0] & 0x1F;
  sl_Tmp.rxlev_access_min = pl_Sel[1] & 0x3F;
  sl_Tmp.cell_bar_qualify = c->cell_bar_qualify;
  std::memcpy(sl_Tmp.lai, pl_Lai, 5);
  rrm58_07CalculateC1(&sl_Tmp);
  const bool vl_C1 = !(sl_Tmp.flags & RRM_CELL_C1_NOT_OK);
  const bool vl_Barred = (pl_Rach[0] & 0x02) != 0;
  if (rr62_05NoPlmnDecoded(pl_Lai)) return 0;
  const bool vl_Forbidden = rr62_01LaiInForbidenList(pl_Lai);
  const bool vl_Qualifies = !vl_Forbidden && !vl_Barred && vl_C1;
  if (vp_PlmnType == 2) {
    if (!guf5_4HomePlmn(rrm_LaiPlmn(pl_Lai))) return 0;
    // The home PLMN becomes the selected one as soon as it is seen, even if this cell then fails
    // the test below.
    std::memcpy(&s_rrm_SelectedPlmn, pl_Lai, 3);
    if (!vl_Qualifies) return 0;
    p_rrm_ActLevPtr = c;
    return 1;
  }
  u8 vl_Result = 0;
  const u8 k = Search(s_rrm_PlmnList, s_rrm_PlmnList.Number, pl_Lai);
  if (k != NOT_FOUND) {
    Update(s_rrm_PlmnList, k, &sl_Tmp, vl_Qualifies, vl_Qualifies);
  } else if (!vl_Barred && vl_C1 && !(rrm_ActiveState() == s_rrm_Sel && rrm60_31SelectedPlmn(pl_Lai)) &&
             s_rrm_PlmnList.Number < RR_PLMN_LIST_MAX) {
    // A new entry needs an unbarred cell with good C1, but may be forbidden. During selection the
    // selected PLMN itself is not added.
    Add(s_rrm_PlmnList, &sl_Tmp);
    vl_Result = 1;
  }
  if (ListSearch()) {
    // The visible list is kept on its own: a PLMN of the other list is
    // still reported by the search.
    const u8 v = Search(s_rrm_VisiblePlmnList, s_rrm_VisiblePlmnList.Number, pl_Lai);
    if (v != NOT_FOUND) {
      // Here the last argument ignores the forbidden state, so a forbidden PLMN also moves to its
      // better cell.
      Update(s_rrm_VisiblePlmnList, v, &sl_Tmp, vl_Qualifies, !vl_Barred && vl_C1);
    } else if (s_rrm_VisiblePlmnList.Number < RR_PLMN_LIST_MAX) {
      Add(s_rrm_VisiblePlmnList, &sl_Tmp);
      vl_Result = 1;
    }
  }
  return vl_Result;
}

void rrm13_EndPlmnSearch(bool vp_Reject) {
  // A list search takes precedence over a home search, and without either nothing happens. Its
  // timer is stopped here so that it cannot expire after the search has been answered.
  if (ListSearch()) {
    if (rrm_CampedInStatus145()) rrm63_02CreMultiCtxReq(17);
    rrm_ClearFlag(RRM_ALL_PLMNS_SEARCH);
    rrm51_10StopTimer(T_RRM_PLMN_REQ);
    if (vp_Reject) {
      rrm54_09CreRrGetPlmnRej();
    } else {
      rrm54_08CreRrGetPlmnCnf();
    }
    v_rrm_MaxNearCellsCurrentPlmn = RRM_CTX_NEAR_MAX;
  } else if (HomeSearch()) {
    rr02_11RejectPlmnSearch(1);
  }
}

// ---------------------------------------------------------------- Gap

RRM_HANDLER(rr13_01Gap_MPH_CCCH_IND) {
  rrm_Take(pp_Object);
  const T_radio_freq_no vl_Arfcn = Ccch()->Arfcn;
  u8 vl_Index = 0;
  // The roles are settled before the bad frame test, as a lost block is handled by the role of its
  // carrier. Where several apply, the cell of another PLMN comes first, then the tested one, then
  // the serving one.
  const bool vl_FalseNear = rrm51_30IsArfcnInFalseNearInfo(vl_Arfcn, &vl_Index) || rrm52_24IndMessageValid(5, 1);
  const bool vl_Tested = rrm52_24IndMessageValid(3, PH_CCCH_IND);
  const bool vl_Serving = rrm52_24IndMessageValid(1, PH_CCCH_IND);
  if (rrm52_03BadFrameCcchInd()) {
    if (vl_FalseNear) return SearchCellDone(vl_Arfcn);
    if (vl_Tested) {
      // The tested carrier gets further tries until the counter reaches its limit; only then is it
      // blacklisted and left.
      if (!rrm60_27MaxValueReached(0)) return nullptr;
      rrm60_12AddCellInBlackList();
      return rr02_05SearchNextPlmnCell();
    }
    if (rrm52_24IndMessageValid(2, PH_CCCH_IND) && rrm60_27MaxValueReached(8)) {
      rrm60_40UpdateCellList(2);
      rrm63_02CreMultiCtxReq(0);
    }
    return nullptr;
  }
  const u8* d = Ccch()->Data;
  const u8 t = d[2];
  if ((d[1] & 0x0F) != 0x06) return nullptr;
  if (t == 0x21 || t == 0x22 || t == 0x24) {
    if (!vl_Serving || !rrm52_05CcchMsgCorrect() || !rrm56_30OurPaging()) return nullptr;
    // A packet paging is only passed on and the search continues; a circuit paging ends it below.
    if (!rrm42_05OurPagingIsForCircuit()) {
      if (v_rrm_MsMode != 1) rrm54_31CrePacketPagingInd(rrm42_06OurPagingContainsPtmsi() ? 4 : 1);
      return nullptr;
    }
    if (v_rrm_MsMode == MS_GPRS_ONLY || !rrm58_01AccessAllowed()) return nullptr;
    // The search is answered before the access starts, since Gap is left for Wae and would not
    // finish it.
    rrm13_EndPlmnSearch(true);
    rrm64_07AccessNetworkForPaging();
    return s_rrm_Wae;
  }
  const bool vl_Si = t == RRM_MT_SI1 || t == RRM_MT_SI2 || t == RRM_MT_SI2BIS || t == RRM_MT_SI2TER ||
                     t == RRM_MT_SI3 || t == RRM_MT_SI4 || t == RRM_MT_SI7 || t == RRM_MT_SI8 || t == RRM_MT_SI13;
  if (!vl_Si) {
    if (t != 0x39 && t != 0x3A && t != 0x3F && t != 0x2B && t != 0x2D) Gd(GD_GAP_MESSAGE | t);
    return nullptr;
  }
  if (vl_FalseNear) return FalseNearBlock(vl_Arfcn, t);
  if (vl_Tested) return TestedBlock(t);
  if (vl_Serving) return ServingBlock(t);
  if (rrm_FindCell(vl_Arfcn) != nullptr) rrm57_09StoreSysinfo(RRM_STORE_EVALUATED, 2);
  return rrm40_TargetBlock() ? rrm40_81ProcessNearCellInformation(4) : nullptr;
}

RRM_HANDLER(rr13_03Gap_MPH_IDLE_MEASURE_IND) {
  rrm_Take(pp_Object);
  rrm52_28StoreIdleMeasure();
  rrm55_FieldStrengthIfChanged();
  u8 vl_Cause = RRM_CR_NONE;
  // A needed cell change goes before everything else, including finishing the search.
  if (rrm58_18CellChangeNeeded(&vl_Cause)) return rr02_03InitCellRes(vl_Cause);
  rrm63_02CreMultiCtxReq(6);
  // 255 stands in for the values that do not exist in idle, and for the level when there is no
  // camped cell.
  const u8 vl_Full = p_rrm_CampedCellPtr != nullptr ? p_rrm_CampedCellPtr->rx_level : 255;
  rrm65_06CreMeasReport(&s_rrm_IdleBaCells, 255, vl_Full, 255, 255);
  // From here on the search may be finished: no carrier is under test, no campaign is running and
  // a power result has arrived or is not waited for.
  if (rrm58_40PlmnSearchCellInProgress() || v_rrm_PowerCampaignOccur) return nullptr;
  if (!rrm_Flag(RRM_POWER_IND_RECEIVED) && v_rrm_PageMode != 2) {
    rrm52_18CrePowerReq(2);
    return nullptr;
  }
  if (HomeSearch()) {
    rrm_ClearFlag(RRM_HPLMN_SEARCH);
  } else if (ListSearch()) {
    rrm_ClearFlag(RRM_ALL_PLMNS_SEARCH);
    rrm51_10StopTimer(T_RRM_PLMN_REQ);
    rrm54_08CreRrGetPlmnCnf();
  }
  v_rrm_MaxNearCellsCurrentPlmn = RRM_CTX_NEAR_MAX;
  return rrm_CampedState();
}

RRM_HANDLER(rr13_05Gap_RR_GET_PLMN_REQ) {
  rrm_Take(pp_Object);
  if (ListSearch()) return nullptr;
  // A running home search is rejected in favour of the list search.
  rr02_11RejectPlmnSearch(1);
  rrm_SetFlag(RRM_ALL_PLMNS_SEARCH);
  // Only the visible list is emptied, so it holds what this search finds; s_rrm_PlmnList is kept.
  std::memset(&s_rrm_VisiblePlmnList, 0, sizeof s_rrm_VisiblePlmnList);
  rrm51_09StartTimer(T_RRM_PLMN_REQ);
  rrm52_18CrePowerReq(2);
  return nullptr;
}

RRM_HANDLER(rr13_06Gap_RR_GET_HPLMN_REQ) {
  rrm_Take(pp_Object);
  // During a list search the home search is refused; a repeated request during a home search gets
  // no answer.
  if (ListSearch()) rrm54_26CreRrGetHplmnRej();
  return nullptr;
}

RRM_HANDLER(rr13_07Gap_RR_ACT_REQ) {
  rrm_Take(pp_Object);
  rrm51_10StopTimer(T_RRM_PLMN_REQ);
  rr02_11RejectPlmnSearch(1);
  v_rrm_MsMode = rrm_BodyAs<const T_rr_act_req>(p_rrm_InFsmMsgPtr)->ms_mode;
  const bool vl_New = rrm54_18NewPlmn() != 0;
  // With the PLMN unchanged the request is confirmed at once: normal camping goes on to a
  // reselection, packet idle simply stays. All other cases start a new cell selection.
  if (!vl_New && v_rrm_CampedStatus == RRM_CAMPED_NORMAL) {
    rrm_SendActCnf();
    return rr02_03InitCellRes(RRM_CR_NEW_PLMN_SEARCH);
  }
  if (!vl_New && (v_rrm_CampedStatus == RRM_PACKET_IDLE_CCCH || v_rrm_CampedStatus == RRM_PACKET_IDLE_PCCCH)) {
    rrm_SendActCnf();
    return nullptr;
  }
  rrm80_20NMOChangeIndNeeded(3);
  return rr02_01StartCellSelection();
}

RRM_HANDLER(rr13_08Gap_RR_GET_PLMN_ABORT_REQ) {
  rrm_Take(pp_Object);
  if (!ListSearch()) {
    Gd(GD_ABORT_NO_SEARCH);
    return nullptr;
  }
  rrm_ClearFlag(RRM_ALL_PLMNS_SEARCH);
  rrm51_10StopTimer(T_RRM_PLMN_REQ);
  // The packet idle requests need both the remembered state and the matching camped status. The
  // memory is then cleared so that it cannot act on a later search.
  if (v_rrm_Before_Gap_State == 1 && v_rrm_CampedStatus == RRM_PACKET_IDLE_CCCH) rrm71_02CrePackIdle51Req(1);
  if (v_rrm_Before_Gap_State == 2 && v_rrm_CampedStatus == RRM_PACKET_IDLE_PCCCH) rrm71_03CrePackIdle52Req(2, 0);
  v_rrm_Before_Gap_State = 0;
  v_rrm_MaxNearCellsCurrentPlmn = RRM_CTX_NEAR_MAX;
  switch (v_rrm_CampedStatus) {
    case RRM_NOT_CAMPED:
      // Without a camped cell there is nothing to return to: the cell data is deleted, activation
      // rejected and selection begun again with a fresh power request.
      rrm55_03sendFieldBarInfoToMMI(1);
      rrm60_19DeleteCellDataBases(2);
      rrm54_05CreRrActRej(false);
      rrm52_18CrePowerReq(0);
      v_rrm_PowerReqIntervall = 0;
      v_rrm_BaList = 0;
      return s_rrm_Sel;
    case RRM_CAMPED_NORMAL:
      rrm63_02CreMultiCtxReq(17);
      return s_rrm_Idl;
    case RRM_CAMPED_ANY:
      if (!v_rrm_TimerPowerReqRunning) rrm51_09StartTimer(T_RRM_POWER_REQ_EMI);
      return s_rrm_Emi;
    case RRM_PACKET_IDLE_CCCH: case RRM_PACKET_IDLE_PCCCH:
      rrm63_02CreMultiCtxReq(17);
      rrm70_01CreMacProcedureAllowedReq(0);
      return v_rrm_CampedStatus == RRM_PACKET_IDLE_CCCH ? s_rrm_I51 : s_rrm_I52;
    default:
      Gd(GD_ABORT_STATUS);
      return nullptr;
  }
}

RRM_HANDLER(rr13_10Gap_T_RRM_PLMN_REQ) {
  rrm_Take(pp_Object);
  if (ListSearch()) {
    if (v_rrm_CampedStatus != RRM_NOT_CAMPED) {
      rrm63_02CreMultiCtxReq(17);
      v_rrm_MaxNearCellsCurrentPlmn = RRM_CTX_NEAR_MAX;
    }
    rrm_ClearFlag(RRM_ALL_PLMNS_SEARCH);
    // Expiry is no failure: the search is confirmed with whatever has been listed so far.
    rrm54_08CreRrGetPlmnCnf();
  }
  switch (v_rrm_CampedStatus) {
    case RRM_CAMPED_NORMAL: return s_rrm_Idl;
    case RRM_NOT_CAMPED:
      rrm55_03sendFieldBarInfoToMMI(1);
      rrm60_19DeleteCellDataBases(2);
      rrm54_05CreRrActRej(false);
      rrm52_18CrePowerReq(0);
      v_rrm_PowerReqIntervall = 0;
      v_rrm_BaList = 0;
      return s_rrm_Sel;
    case RRM_PACKET_IDLE_CCCH: return s_rrm_I51;
    case RRM_PACKET_IDLE_PCCCH: return s_rrm_I52;
    default:
      Gd(GD_PLMN_TIMER_STATUS);
      return nullptr;
  }
}

RRM_HANDLER(rr13_16Gap_RR_ESTABLISH_REQ) {
  rrm_Take(pp_Object);
  rrm13_EndPlmnSearch(false);
  switch (v_rrm_CampedStatus) {
    case RRM_CAMPED_NORMAL: {
      // The idle handler may return nullptr to stay where it is, but here that would keep Gap
      // after its search has ended, so it is turned into Idl.
      const t_OperationDescriptor* s = rr15_03Idl_RR_ESTABLISH_REQ(pp_Object);
      return s != nullptr ? s : s_rrm_Idl;
    }
    case RRM_PACKET_IDLE_CCCH: case RRM_PACKET_IDLE_PCCCH: return rr31_13I51_RR_ESTABLISH_REQ(pp_Object);
    default:
      Gd(GD_ESTABLISH_STATUS);
      return nullptr;
  }
}

// A circuit paging on the packet channel ends the search and is answered
// on CCCH as in packet idle.
RRM_HANDLER(rr13_17Gap_RLM_DW_CIRCUIT_PAGING_IND) {
  rrm_Take(pp_Object);
  const T_FsmMsg* m = p_rrm_InFsmMsgPtr;
  // The message must hold at least three octets behind its header. This and the access test come
  // before the search is touched, so an unusable paging does not end it.
  if (m == nullptr || m->v_Length < sizeof(t_MsgHeader) + 3) return nullptr;
  if (v_rrm_MsMode == MS_GPRS_ONLY || !rrm58_01AccessAllowed()) return nullptr;
  rrm13_EndPlmnSearch(true);
  return rr32_05I52_RLM_DW_CIRCUIT_PAGING_IND(pp_Object);
}

// A packet cell change order in packet idle on PCCCH ends the search; it is
// then carried out (or refused) as in that state.
RRM_HANDLER(rr13_15Gap_RLM_DW_CELL_CHANGE_IND) {
  rrm_Take(pp_Object);
  // With any other camped status the order is ignored and the search goes on.
  if (v_rrm_CampedStatus != RRM_PACKET_IDLE_PCCCH) return nullptr;
  rrm13_EndPlmnSearch(false);
  v_rrm_Before_Gap_State = 0;
  return rr32_04I52_RLM_DW_CELL_CHANGE_IND(pp_Object);
}

// No packet access while the search runs.
RRM_HANDLER(rr13_14Gap_RAM_START_MAC_PROCEDURE_IND) { return rr29_08Psa_RAM_START_MAC_PROCEDURE_IND(pp_Object); }

RRM_HANDLER(rr13_17Gap_RAM_STOP_MAC_PROCEDURE_IND) {
  rrm_Take(pp_Object);
  // The stop is answered directly and neither the search nor the state changes.
  rrm70_06CreStopMacProcedureRsp();
  return nullptr;
}
