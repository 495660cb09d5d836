// Packet cell change order: the order decoded and stored, its neighbour
// list applied to the BA list and the cell database (the measurement
// order's list too), the change to the target, the failure report and the
// way back to the old cell.
#include <cstring>

#include "rrm02camp.h"
#include "rrm30ptr.h"

t_rrm_PackCellChOrder s_rrm_PackCellChOrder;
u8 v_rrm_OldCellPsiStored;

namespace {

enum : u32 { GD_LIST_FULL = 0x0C540C01 };

}  // namespace

// ---------------------------------------------------------------- the order's lists

void rrm84_12InitGprsParams(t_rrm_NcFreqList* pp_Dest, const t_NcFreqListType* pp_Src) {
  t_rrm_NcFreqList& d = *pp_Dest;
  bool vl_Full = false;
  const u8 vl_Removed = pp_Src->NrOfRemFreq < RRM_REM_FREQ ? pp_Src->NrOfRemFreq : u8{RRM_REM_FREQ};
  for (u8 i = 0; i < vl_Removed; ++i) {
    if (d.NoOfRemovedFreq >= RRM_NC_LIST) {
      vl_Full = true;
      break;
    }
    d.RemovedFreqIndex[d.NoOfRemovedFreq++] = pp_Src->RemFreqIndex[i];
  }
  const u8 vl_Added = pp_Src->AddFreqListLen < RRM_ADD_FREQ ? pp_Src->AddFreqListLen : u8{RRM_ADD_FREQ};
  for (u8 i = 0; i < vl_Added; ++i) {
    if (d.NoOfFreq >= RRM_NC_LIST) {
      vl_Full = true;
      break;
    }
    const t_AddFreqListType& a = pp_Src->s_AddFreqList[i];
    const u8 n = d.NoOfFreq++;
    T_radio_freq_no f = a.Freq;
    rrm51_33SetPCS1900Bit(&f);
    d.Freq[n] = f;
    d.Bsic[n] = a.Bsic;
    d.CellSelectionParamFlag[n] = a.CellSelFlag;
    t_CellSelMeasOrdType& o = d.s_rrm_CellSelectionParam[n];
    std::memset(&o, 0, sizeof o);
    if (a.CellSelFlag != 1) continue;
    v_rrm_GprsParamRecdInPmo = 1;
    const t_CellSelMeasOrdType& s = a.s_CellSelMeasOrd;
    o.CellBarAccess_2 = s.CellBarAccess_2;
    o.ExcAcc = s.ExcAcc;
    o.SameRaAsServingCell = s.SameRaAsServingCell;
    o.GprsRxFlag = s.GprsRxFlag;
    if (s.GprsRxFlag) {
      o.GprsRxLevAccMin = s.GprsRxLevAccMin;
      o.GprsMsTxPwrMaxCch = s.GprsMsTxPwrMaxCch;
    }
    o.GprsOffsetFlag = s.GprsOffsetFlag;
    if (s.GprsOffsetFlag) o.GprsReselOffset = s.GprsReselOffset;
    o.GprsPenaltyFlag = s.GprsPenaltyFlag;
    if (s.GprsPenaltyFlag) {
      o.GprsTempOffset = s.GprsTempOffset;
      o.GprsPenaltyTime = s.GprsPenaltyTime;
    }
    o.HcsFlag = s.HcsFlag;
    if (s.HcsFlag) {
      o.GprsPrioClass = s.GprsPrioClass;
      o.GprsHcsThr = s.GprsHcsThr;
    }
    o.Si13PbcchLocFlag = s.Si13PbcchLocFlag;
    if (s.Si13PbcchLocFlag) {
      o.s_Si13PbcchLoc.Si13LocPresence = s.s_Si13PbcchLoc.Si13LocPresence;
      if (s.s_Si13PbcchLoc.Si13LocPresence == 0) {
        o.s_Si13PbcchLoc.PbcchLocation = s.s_Si13PbcchLoc.PbcchLocation;
        o.s_Si13PbcchLoc.Psi1RepeatPeriod = s.s_Si13PbcchLoc.Psi1RepeatPeriod;
      } else {
        o.s_Si13PbcchLoc.Si13Location = s.s_Si13PbcchLoc.Si13Location;
      }
    }
  }
  if (vl_Full) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_LIST_FULL);
}

void rrm84_14ModifyBaListDueToPcco() {
  if (!rrm80_02PbcchPresentInCell(p_rrm_CampedCellPtr) && v_rrm_GprsParamRecdInPmo == 1) rrm80_16ChangeParamsToGprs();
  if (s_rrm_PackCellChOrder.NcFreqFlag != 1) return;
  t_rrm_BaListForMeas& m = s_rrm_BaListForMeas;
  for (u8 i = 0; i < RRM_MEAS_BA; ++i) m.ValidFreq[i] = i < v_rrm_BaLength ? 1 : 0;
  rrm83_AppendOrderList(s_rrm_PackCellChOrder.s_rrm_NcFreqList, v_rrm_UnfilteredBaLength);
  rrm83_IdleBaFromMeasList();
}

namespace {

// The groups of fields an order may leave out.
void TakeLevels(T_cell_info& c, const T_cell_info& from) {
  c.ms_txpwr_max_cch = static_cast<u8>((c.ms_txpwr_max_cch & 0xE0) | (from.ms_txpwr_max_cch & 0x1F));
  c.rxlev_access_min = static_cast<u8>((c.rxlev_access_min & 0xC0) | (from.rxlev_access_min & 0x3F));
}
void TakePenalty(T_cell_info& c, const T_cell_info& from) {
  c.temporary_offset = from.temporary_offset;
  c.penalty_time = from.penalty_time;
}
void TakeLocation(T_cell_info& c, const T_cell_info& from) {
  c.Si3GprsIndicatorFlag = from.Si3GprsIndicatorFlag;
  c.Si4GprsIndicatorFlag = from.Si4GprsIndicatorFlag;
  c.PbcchPresentFlag = from.PbcchPresentFlag;
  c.Si13PositionKnownFlag = from.Si13PositionKnownFlag;
  c.pbcch_location = from.pbcch_location;
  c.psi1_repeat_period = from.psi1_repeat_period;
  c.si13_location = from.si13_location;
}

// An order's parameters for the cells of its list (vp_Pcco: the first-cell
// treatment lasts until an offset code 1 is handled; else for one cell).
void CopyOrderParams(const t_rrm_NcFreqList& l, bool vp_Pcco) {
  const T_cell_info* s = p_rrm_CampedCellPtr;
  bool vl_First = true;
  const T_cell_info* pl_Prev = nullptr;
  const u8 n = l.NoOfFreq < RRM_NC_LIST ? l.NoOfFreq : u8{RRM_NC_LIST};
  for (u8 i = 0; i < n; ++i) {
    T_cell_info* c = rrm_FindCell(l.Freq[i]);
    const T_cell_info* pl_Before = pl_Prev;
    pl_Prev = c;
    if (c == nullptr) continue;
    if (!vp_Pcco) c->bsic_recieved_from_nw = l.Bsic[i];
    const u8 vl_Flag = l.CellSelectionParamFlag[i];
    c->GprsReselParamRecvFlag = vl_Flag;
    c->GprsReselParamUpdatedI51Flag = vl_Flag;
    if (vl_Flag != 1) {
      if (!vl_First && i > 0 && pl_Before != nullptr) {
        c->GprsReselParamRecvFlag = 1;
        c->GprsReselParamUpdatedI51Flag = 1;
        c->cell_bar_access_2 = pl_Before->cell_bar_access_2;
        c->exc_acc = pl_Before->exc_acc;
        c->same_ra_as_serving_cell = pl_Before->same_ra_as_serving_cell;
        TakeLevels(*c, *pl_Before);
        c->cell_reselect_offset = pl_Before->cell_reselect_offset;
        TakePenalty(*c, *pl_Before);
        c->hcs_thr = pl_Before->hcs_thr;
        c->priority_class = pl_Before->priority_class;
        TakeLocation(*c, *pl_Before);
      }
      continue;
    }
    const t_CellSelMeasOrdType& p = l.s_rrm_CellSelectionParam[i];
    c->cell_bar_access_2 = p.CellBarAccess_2;
    c->exc_acc = p.ExcAcc;
    c->same_ra_as_serving_cell = p.SameRaAsServingCell;
    // Where missing fields come from: the camped cell for the first, the
    // previous cell of the list after it.
    const T_cell_info* from = vl_First ? s : pl_Before;
    if (p.GprsRxFlag) {
      c->rxlev_access_min = static_cast<u8>((c->rxlev_access_min & 0xC0) | p.GprsRxLevAccMin);
      c->ms_txpwr_max_cch = static_cast<u8>((c->ms_txpwr_max_cch & 0xE0) | p.GprsMsTxPwrMaxCch);
    } else if (from != nullptr) {
      TakeLevels(*c, *from);
    }
    if (p.GprsOffsetFlag) {
      c->cell_reselect_offset = p.GprsReselOffset;
    } else if (vl_First) {
      c->cell_reselect_offset = 16;
    } else if (from != nullptr) {
      c->cell_reselect_offset = from->cell_reselect_offset;
    }
    if (p.GprsPenaltyFlag) {
      c->temporary_offset = p.GprsTempOffset;
      c->penalty_time = p.GprsPenaltyTime;
    } else if (from != nullptr) {
      TakePenalty(*c, *from);
    }
    if (p.HcsFlag) {
      c->hcs_thr = p.GprsHcsThr;
      c->priority_class = p.GprsPrioClass;
    } else if (vl_First) {
      c->hcs_thr = 0xFF;
    } else if (from != nullptr) {
      c->hcs_thr = from->hcs_thr;
      c->priority_class = from->priority_class;
    }
    if (p.Si13PbcchLocFlag) {
      c->Si3GprsIndicatorFlag = c->Si4GprsIndicatorFlag = 1;
      if (p.s_Si13PbcchLoc.Si13LocPresence == 0) {
        c->PbcchPresentFlag = 1;
        c->pbcch_location = static_cast<u8>(p.s_Si13PbcchLoc.PbcchLocation + 1);
        c->psi1_repeat_period = p.s_Si13PbcchLoc.Psi1RepeatPeriod;
      } else {
        c->Si13PositionKnownFlag = 1;
        c->si13_location = p.s_Si13PbcchLoc.Si13Location & 1;
      }
    } else if (vl_First) {
      c->PbcchPresentFlag = 0;
      c->Si13PositionKnownFlag = 0;
    } else if (from != nullptr) {
      TakeLocation(*c, *from);
    }
    if (vl_First) vl_First = vp_Pcco && !(p.GprsOffsetFlag && p.GprsReselOffset == 1) ? true : false;
  }
}

}  // namespace

void rrm84_15InitGprsParamRecdinPcco() { CopyOrderParams(s_rrm_PackCellChOrder.s_rrm_NcFreqList, true); }
void rrm83_24InitGprsParamRecdinPmo() { CopyOrderParams(s_rrm_PmoNc.s_rrm_NcFreqList, false); }
