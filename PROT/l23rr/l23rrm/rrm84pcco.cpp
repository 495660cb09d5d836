// Packet cell change order: the order decoded and stored, its neighbour
// list applied to the BA list and the cell database (the measurement
// order's list too), the change to the target, the failure report and the
// way back to the old cell.
#include <cstring>

#include "lint.h"
#include "rrm02camp.h"
#include "rrm30ptr.h"

// Carries a network-ordered cell change through shared globals, from decoding to either the new
// cell or a return to the old one. rrm84_10 fills the stored order that the later steps read, so
// it has to run first, and rrm84_07 has to note the old cell while the camped pointer still refers
// to it. rrm84_01 then checks the target and starts the change, or sets a cause and sends the
// failure report. rrm84_04 undoes an attempt from what was noted, while rr41_04 and rr41_07 pick
// the next state from what is known of the chosen cell. Functions that return an operation
// descriptor hand back the next state.
t_rrm_PackCellChOrder s_rrm_PackCellChOrder;
// Set to 1 only by rrm84_07 when the old cell had a PBCCH and its PSI data was copied. rrm84_04
// then re-establishes from that copy instead of reading the cell again.
u8 v_rrm_OldCellPsiStored;

namespace {

// PENDING and HANDED_TO_MAC are the two stages of the failure report: it stays PENDING until the
// send request to MAC has been created.
enum : u8 { MS_GSM_ONLY = 1, CAUSE_NOT_HANDLED = 0, MAC_ERR_NOT_NOW = 16, PENDING = 1, HANDED_TO_MAC = 2 };
enum : u32 { GD_REPORT_ENCODE = 0x0C540500, GD_LIST_FULL = 0x0C540C01 };

t_rrm_PackCellChOrder& Order() { return s_rrm_PackCellChOrder; }
// Accepts null, so callers can pass the camped cell pointer unchecked.
bool Pbcch(const T_cell_info* c) { return c != nullptr && rrm80_02PbcchPresentInCell(c); }

// The parameter rows are left as they are, because rrm84_12 zeroes each row when it takes it into
// use. A Bsic of 0xFF cannot be mistaken for a real one, which has six bits.
void EmptyList(t_rrm_NcFreqList& l) {
  l.NoOfRemovedFreq = l.NoOfFreq = 0;
  std::memset(l.RemovedFreqIndex, 0, sizeof l.RemovedFreqIndex);
  std::memset(l.Bsic, 0xFF, sizeof l.Bsic);
  for (u16& f : l.Freq) f = RRM_ARFCN_NONE;
  std::memset(l.CellSelectionParamFlag, 0, sizeof l.CellSelectionParamFlag);
}

}  // namespace

// ---------------------------------------------------------------- the order

void rrm84_10DecodeStorePcco() {
  v_rrm_PccoRecd = 1;
  // The order's 44 octets, as far as the indication carries them.
  u8 vl_Text[RRM_PMO_OCTETS];
  // Octets the indication doesn't carry keep the GSM padding value 0x2B, so a short order reaches
  // the decoder padded. With a 30 octet body, 30 are copied and the last 14 stay padding.
  std::memset(vl_Text, 0x2B, sizeof vl_Text);
  const T_FsmMsg* m = p_rrm_InFsmMsgPtr;
  // The length test comes before the subtraction, since a message no longer than its header would
  // otherwise wrap to a huge unsigned count. Such a message gives 0 and nothing is copied.
  const u16 vl_Have = m->v_Length > sizeof(t_MsgHeader) ? static_cast<u16>(m->v_Length - sizeof(t_MsgHeader)) : 0;
  std::memcpy(vl_Text, rrm_Body(p_rrm_InFsmMsgPtr), vl_Have < sizeof vl_Text ? vl_Have : sizeof vl_Text);
  t_rrm_PackCellChOrder& o = Order();
  // The list, flags and target are reset before decoding, so a decoding failure or a target of
  // another technology leaves no neighbours and no target ARFCN. The list must also be empty
  // because rrm84_12 appends to it.
  EmptyList(o.s_rrm_NcFreqList);
  o.NcFreqFlag = o.NcParamStFlag = 0;
  o.ArfcnTargetCell = RRM_ARFCN_NONE;
  if (rrm85_01Csn1InitMsgDecode(RRM_CSN_PCCO, vl_Text, sizeof vl_Text) != 0) return;
  const t_PakCellChgOrdType& d = s_rrm_PakDLinkMsg.s_PakCellChgOrd;
  o.PageMode = d.PageMode;
  if (d.CellChgParamsPresence != 1) return;  // a target of another technology: not handled
  // Only the ten ARFCN bits are taken before the band adjustment. The list frequencies in rrm84_12
  // get the same adjustment, so both kinds can be looked up with rrm_FindCell.
  T_radio_freq_no a = d.s_CellChgParams.Arfcn & 0x3FF;
  rrm51_33SetPCS1900Bit(&a);
  o.ArfcnTargetCell = a;
  o.BsicTargetCell = d.s_CellChgParams.Bsic;
  o.ImmRel = d.s_CellChgParams.ImmediateRel;
  const t_NcMeasParamsStructType& nc = d.s_NcMeasParamsStruct;
  o.NcParamStFlag = 1;
  o.NcFreqFlag = nc.NcFreqListFlag;
  o.s_rrm_NcParamStruct.NcOrder = nc.NetworkCtlOrd;
  // The validity flag is cleared first and set only when the order carries the periods. Without
  // them the period fields keep older values, which must not be read while the flag is 0.
  o.s_rrm_NcParamStruct.NcRepPerValid = 0;
  if (nc.DrxFlag == 1) {
    o.s_rrm_NcParamStruct.NcRepPerValid = 1;
    o.s_rrm_NcParamStruct.NcNonDrxPeriod = nc.s_NcParamsStruct.NcNonDrxPeriod;
    o.s_rrm_NcParamStruct.NcRepPeriodI = nc.s_NcParamsStruct.NcRepPerI;
    o.s_rrm_NcParamStruct.NcRepPeriodT = nc.s_NcParamsStruct.NcRepPerT;
  }
  if (nc.NcFreqListFlag == 1) rrm84_12InitGprsParams(&o.s_rrm_NcFreqList, &nc.s_NcFreqList);
}

// Returns 0 when the ordered target can be used and 1 when it can't. The row found by frequency
// must also match the ordered BSIC in its low six bits, because another cell may use the same
// ARFCN.
u8 rrm84_06FreqNotHandled(T_radio_freq_no vp_Freq) {
  T_cell_info* c = rrm_FindCell(vp_Freq);
  if (c == nullptr || (c->bsic & 0x3F) != (Order().BsicTargetCell & 0x3F)) return 1;
  const u8 vl_Status = rrm_SyncStatus(c);
  if (vl_Status == RRM_SYNC_OK) return 0;
  // The target's BSIC is read again: usable while the order's countdown runs.
  if (vl_Status == RRM_SYNC_LOST && c->pcco_valid_timer != 0 && rrm63_14UpdCtxSynchCellChangeTargetCell(c) == 1) {
    rrm_SetSyncStatus(c, RRM_SYNC_OK);
    // Clearing the countdown ends the window, so a later loss of synchronisation can't be repaired
    // again on the strength of the same countdown.
    c->pcco_valid_timer = 0;
    return 0;
  }
  return 1;
}

// Must run before the camped pointer moves, as rrm84_04 finds its way back through the ARFCN and
// flag stored here. With no camped cell the ARFCN becomes RRM_ARFCN_NONE and no PSI data counts as
// stored.
void rrm84_07StoreOldCellInfo() {
  const T_cell_info* c = p_rrm_CampedCellPtr;
  v_rrm_OldCellArfcn = c != nullptr ? c->bcch_arfcn : RRM_ARFCN_NONE;
  if (Pbcch(c)) {
    rrm40_67CpyOldPsiInfo();
    v_rrm_OldCellPsiStored = 1;
  } else {
    v_rrm_OldCellPsiStored = 0;
  }
}

const t_OperationDescriptor* rrm84_01CampOnNewCell() {
  t_rrm_PackCellChOrder& o = Order();
  T_cell_info* t = rrm_FindCell(o.ArfcnTargetCell);
  // The channel settings are saved ahead of the target check, so the old copies are refreshed even
  // when the change is refused.
  v_rrm_TscOld = v_rrm_Tsc;
  v_rrm_ArfcnFlagOld = v_rrm_ArfcnFlag;
  v_rrm_MAOI_Old = v_rrm_MAOI;
  v_rrm_ARFCN_Old = v_rrm_ARFCN;
  // Evaluation order matters: a near cell is accepted at once, and the context update is tried
  // only for another cell whose countdown still runs. Unlike rrm84_06, this leaves the countdown
  // untouched.
  const bool vl_Near = t != nullptr && (rrm_IsNear(t) || (t->pcco_valid_timer != 0 &&
                                                          rrm63_14UpdCtxSynchCellChangeTargetCell(t) == 1));
  if (!vl_Near) {
    // The cause must be set before sending, because the report copies it while being built. The
    // null return gives the caller no new state.
    rrm84_08SetCause(CAUSE_NOT_HANDLED);
    rrm84_05SendCellChangeFailureReport();
    return nullptr;
  }
  p_rrm_TargetCellPtr = t;
  v_rrm_CellChInProgress = 1;
  // An access attempt still under way in the old cell is closed first: its timer is stopped, MAC
  // is told of the failure and packet idle is requested. Only then does the reselection start.
  if (rrm_ActiveState() == s_rrm_Wae) {
    if (v_rrm_T3146Running) rrm51_10StopTimer(T3146);
    rrm70_04CreStartMacProcedureErr(MAC_ERR_NOT_NOW);
    rrm71_02CrePackIdle51Req(1);
    v_rrm_CellChAfterMacAbort = 0;
  }
  // 0xFF marks these three values as unknown, so those of the old cell aren't carried over to the
  // target. rrm84_04 tests v_rrm_NMO against the same value, written there as 255.
  if (o.ImmRel == 1 || t->PbcchPresentFlag) v_rrm_Rac = v_rrm_NMO = v_rrm_SpgcCcchSup = 0xFF;
  return rr02_03InitCellRes(RRM_CR_NETWORK_ORDER);
}

// Ends the attempt and goes back by one of three routes. An old cell still in the database with
// stored PSI data is re-established through s_rrm_Psa; one without it goes to s_rrm_Cch by way of
// a packet idle request; one no longer in the database gets a new row and a BCCH search.
const t_OperationDescriptor* rrm84_04MacFailureDuringCellChange() {
  if (v_rrm_T3174Running) rrm51_10StopTimer(T3174);
  rrm51_09StartTimer(T3176);
  // From here on rrm_PccoImmediateRelease returns false and rrm_PccoTargetAllowed no longer
  // accepts a cell by its BSIC, although the order's fields remain stored.
  v_rrm_PccoRecd = 0;
  T_cell_info* s = p_rrm_CampedCellPtr;
  if (v_rrm_OldCellPsiStored == 1 && rrm_ActiveState() == s_rrm_Wae) {
    if (Pbcch(s)) {
      rrm71_03CrePackIdle52Req(2, 0);
    } else {
      rrm71_02CrePackIdle51Req(1);
    }
  }
  if (v_rrm_CellChInProgress != 1) {
    if (s != nullptr && (Pbcch(s) || (rrm80_05GprsSupportedIncell(s) && v_rrm_NMO != 255))) {
      v_rrm_LastCampedArfcn = v_rrm_OldCellArfcn;
    }
  } else {
    v_rrm_CellChInProgress = 0;
  }
  T_cell_info* old = rrm_FindCell(v_rrm_OldCellArfcn);
  if (old != nullptr) {
    p_rrm_SearchedCellPtr = old;
    // The context states are swapped only when the camped pointer had moved. The cell being left
    // drops to near before the old one becomes serving, so the two aren't both marked as serving.
    if (old != s) {
      if (s != nullptr) rrm_SetCtxStatus(s, RRM_CTX_NEAR);
      rrm_SetCtxStatus(old, RRM_CTX_SERVING);
    }
    p_rrm_CampedCellPtr = old;
    rrm80_20NMOChangeIndNeeded(2);
    if (v_rrm_OldCellPsiStored == 1) {
      rrm71_10CrePackReestablishReq();
      v_rrm_Rac = v_rrm_NMO = v_rrm_SpgcCcchSup = 0xFF;
      return s_rrm_Psa;
    }
    v_rrm_CellReselectReason = RRM_CR_OLD_CELL;
    rrm71_02CrePackIdle51Req(3);
    return s_rrm_Cch;
  }
  // The old cell takes a row through the database's insertion.
  T_cell_info* r = rrm63_67InitCellListPointer(v_rrm_OldCellArfcn);
  rrm60_23InitCell(r);
  // The ARFCN is written after the row is initialised, so that initialising can't overwrite it.
  r->bcch_arfcn = v_rrm_OldCellArfcn;
  p_rrm_SearchedCellPtr = r;
  v_rrm_CellReselectReason = RRM_CR_PATH_LOSS;
  rr09_06StartReSelection();
  rrm52_13CreIsBcchReq(6);
  return s_rrm_Cch;
}

// The idle request goes out before MAC procedures are allowed again, and the state returned
// matches the kind of idle requested: s_rrm_I52 with a PBCCH, s_rrm_I51 without one or with no
// camped cell.
const t_OperationDescriptor* rrm84_11FindOldState() {
  if (Pbcch(p_rrm_CampedCellPtr)) {
    rrm71_03CrePackIdle52Req(2, 0);
    rrm70_01CreMacProcedureAllowedReq(1);
    return s_rrm_I52;
  }
  rrm71_02CrePackIdle51Req(1);
  rrm70_01CreMacProcedureAllowedReq(1);
  return s_rrm_I51;
}

// ---------------------------------------------------------------- the failure report

void rrm84_08SetCause(u8 vp_Cause) {
  v_rrm_CauseOfPccoFailure = vp_Cause;
  v_rrm_CellChangeFailureReportPending = PENDING;
}

// Builds the report from the stored order and the last cause. The masks cut the values to the ten
// and six bits of ARFCN and BSIC, dropping any band mark added when the order was stored.
void rrm84_09SetParamForFailureReport() {
  t_PakCellChgFailType& f = s_rrm_PackCellChFailureRep;
  f.Arfcn = Order().ArfcnTargetCell & 0x3FF;
  f.Bsic = Order().BsicTargetCell & 0x3F;
  f.Cause = v_rrm_CauseOfPccoFailure;
}

void rrm84_05SendCellChangeFailureReport() {
  rrm84_09SetParamForFailureReport();
  // Marked before encoding, so the report remains pending if encoding fails or the MAC status
  // check stops the sending below.
  v_rrm_CellChangeFailureReportPending = PENDING;
  if (rrm86_10Csn1EncodMain(RRM_CSN_CELL_CHG_FAIL, 0) < 0) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_REPORT_ENCODE);
    return;
  }
  if (!rrm80_04MacStatus()) return;
  rrm70_03CreSendCtrlBlockReq();
  v_rrm_CellChangeFailureReportPending = HANDED_TO_MAC;
}

// ---------------------------------------------------------------- reselection after MAC's abort

const t_OperationDescriptor* rr41_04ContinueCRAfterMacAbortCnf() {
  if (v_rrm_CellReselectReason == RRM_CR_NEW_PLMN && rrm54_19NoPlmnReq()) {
    const bool vl_Pccch = v_rrm_CampedStatus == RRM_PACKET_IDLE_PCCCH;
    rrm52_11CreIdleReq(vl_Pccch ? 2 : RRM_IDLE_ANY_CELL);
    rrm80_20NMOChangeIndNeeded(3);
    if (!vl_Pccch) rrm54_05CreRrActRej(false);
    lint02_04SetLastServingCell(0xFFFF);
    return vl_Pccch ? s_rrm_Cch : s_rrm_Emi;
  }
  T_cell_info* t = p_rrm_TargetCellPtr;
  // Without a target there is nothing to continue, so cell selection starts. For a PLMN change the
  // databases are deleted first, and the BA list lookup then decides whether a list is marked as
  // available for the new search.
  if (t == nullptr) {
    v_rrm_CellChAfterMacAbort = 0;
    if (v_rrm_CellReselectReason != RRM_CR_NEW_PLMN) return rrm41_06StartSelection();
    v_rrm_PowerReqIntervall = 0;
    rrm60_19DeleteCellDataBases(1);
    rrm55_03sendFieldBarInfoToMMI(1);
    rrm80_20NMOChangeIndNeeded(3);
    v_rrm_BaList = rrm54_01BaListFound() ? 1 : 0;
    rrm52_18CrePowerReq(0);
    rrm81_19StopCellReselection();
    lint02_04SetLastServingCell(0xFFFF);
    return s_rrm_Sel;
  }
  p_rrm_SearchedCellPtr = t;
  v_rrm_CellChAfterMacAbort = 0;
  if (rrm58_23CellSynchronised(4)) {
    if (rrm80_05GprsSupportedIncell(t) && v_rrm_MsMode != MS_GSM_ONLY) {
      // Both tests are needed: the flag says a PBCCH exists, while a location of 0xFF means its
      // position isn't known, so PSI reading can't start yet.
      if (t->PbcchPresentFlag && t->pbcch_location != 0xFF) {
        const T_cell_info* s = p_rrm_CampedCellPtr;
        v_rrm_Tsc = s != nullptr ? s->bsic & 0x07 : 0;
        v_rrm_ArfcnFlag = 0;
        rrm71_03CrePackIdle52Req(3, 1);
        rrm80_20NMOChangeIndNeeded(2);
        lint02_04SetLastServingCell(0xFFFF);
        return s_rrm_Psa;
      }
      if (rrm80_03Psi13LocationKnown(t)) {
        rrm71_02CrePackIdle51Req(3);
        rrm80_20NMOChangeIndNeeded(2);
      } else {
        rrm52_11CreIdleReq(2);
        rrm80_20NMOChangeIndNeeded(3);
      }
    } else {
      rrm52_11CreIdleReq(2);
      rrm80_20NMOChangeIndNeeded(3);
    }
  } else {
    rr02_11RejectPlmnSearch(0);
    rrm52_13CreIsBcchReq(6);
    rrm80_20NMOChangeIndNeeded(3);
  }
  lint02_04SetLastServingCell(0xFFFF);
  return s_rrm_Cch;
}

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
    // Entries that fit are kept and the rest dropped. With one row free and three frequencies to
    // add, the first is stored, the second sets vl_Full and the loop ends; the error is reported
    // once, after both loops.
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
    // Zeroing the row first makes absent groups read as 0 with their flags clear. CopyOrderParams
    // relies on those flags to tell a missing group from one sent with the value 0.
    std::memset(&o, 0, sizeof o);
    if (a.CellSelFlag != 1) continue;
    // This flag is set for a cell change order as well, and rrm84_14 reads it to decide whether to
    // switch the parameters to GPRS.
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
      // The presence value selects one of two layouts: 0 means a PBCCH position with its PSI1
      // repeat period, anything else an SI13 position.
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
  // Entries of the current BA list are marked valid and the rest invalid before the order's list
  // is appended. With a length of 6, entries 0 to 5 get 1 and those from 6 on get 0. The idle list
  // is derived last, so that it sees the appended result.
  for (u8 i = 0; i < RRM_MEAS_BA; ++i) m.ValidFreq[i] = i < v_rrm_BaLength ? 1 : 0;
  rrm83_AppendOrderList(s_rrm_PackCellChOrder.s_rrm_NcFreqList, v_rrm_UnfilteredBaLength);
  rrm83_IdleBaFromMeasList();
}

namespace {

// The groups of fields an order may leave out.
void TakeLevels(T_cell_info& c, const T_cell_info& from) {
  // Only the level bits are copied; the upper bits hold other data of the receiving cell. For
  // example 0xE5 with a source of 0x4A becomes 0xEA.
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
    // Advanced before the null check, so a frequency missing from the database breaks the chain.
    // In a list A, missing, C, the cell C has no predecessor and inherits nothing from A.
    pl_Prev = c;
    if (c == nullptr) continue;
    if (!vp_Pcco) c->bsic_recieved_from_nw = l.Bsic[i];
    const u8 vl_Flag = l.CellSelectionParamFlag[i];
    c->GprsReselParamRecvFlag = vl_Flag;
    c->GprsReselParamUpdatedI51Flag = vl_Flag;
    if (vl_Flag != 1) {
      // A cell sent without parameters takes over the whole set of its predecessor, but only once
      // the first-cell treatment is over. Copies cascade: if A has parameters and B and C have
      // none, B copies A and C then copies the completed B. Otherwise both flags stay as received.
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
      // For the first cell a missing offset gets the fixed code 16 rather than the camped cell's
      // value; later cells inherit it.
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
      // Only the threshold is set here, so the cell keeps its previous priority class.
      c->hcs_thr = 0xFF;
    } else if (from != nullptr) {
      c->hcs_thr = from->hcs_thr;
      c->priority_class = from->priority_class;
    }
    if (p.Si13PbcchLocFlag) {
      c->Si3GprsIndicatorFlag = c->Si4GprsIndicatorFlag = 1;
      if (p.s_Si13PbcchLoc.Si13LocPresence == 0) {
        c->PbcchPresentFlag = 1;
        // Stored one higher than received, so 0 becomes 1 and 3 becomes 4.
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
    // Reached only by cells with parameters of their own. In a measurement order the first such
    // cell ends the treatment. In a cell change order with offset codes 5, 1 and 7, the first two
    // cells are treated as first, and the third takes its missing fields from the second.
    if (vl_First) vl_First = vp_Pcco && !(p.GprsOffsetFlag && p.GprsReselOffset == 1) ? true : false;
  }
}

}  // namespace

void rrm84_15InitGprsParamRecdinPcco() { CopyOrderParams(s_rrm_PackCellChOrder.s_rrm_NcFreqList, true); }
void rrm83_24InitGprsParamRecdinPmo() { CopyOrderParams(s_rrm_PmoNc.s_rrm_NcFreqList, false); }

// Without a PBCCH on the camped cell, or with no reselection candidate left, this falls back to
// selecting a cell afresh. Otherwise it works on p_rrm_SearchedCellPtr and chooses PSI, packet
// idle, plain idle or a BCCH search by what is known of that cell.
const t_OperationDescriptor* rr41_07InitAbnormalReselection() {
  if (!Pbcch(p_rrm_CampedCellPtr) || rrm58_29ReselectCellLeft() != 1) {
    v_rrm_CellChAfterMacAbort = 2;
    rrm58_25InitCellRes(2);
    return rrm81_24SelectCellAndStartSiOrPsiAcq();
  }
  if (rrm_Flag(RRM_DECODE_FULL_BCCH)) rrm51_10StopTimer(T_RRM_DECODE_FULL_BCCH);
  const T_cell_info* t = p_rrm_SearchedCellPtr;
  const t_OperationDescriptor* vl_Next = s_rrm_Cch;
  if (t != nullptr && rrm58_23CellSynchronised(4)) {
    if (t->PbcchPresentFlag && t->pbcch_location != 0xFF && v_rrm_MsMode != MS_GSM_ONLY) {
      const T_cell_info* s = p_rrm_CampedCellPtr;
      v_rrm_Tsc = s != nullptr ? s->bsic & 0x07 : 0;
      v_rrm_ArfcnFlag = 0;
      rrm71_03CrePackIdle52Req(3, 1);
      vl_Next = s_rrm_Psa;
    } else if (rrm80_03Psi13LocationKnown(t) && v_rrm_MsMode != MS_GSM_ONLY) {
      rrm71_02CrePackIdle51Req(3);
    } else {
      rrm52_11CreIdleReq(2);
    }
  } else {
    rr02_11RejectPlmnSearch(0);
    rrm52_13CreIsBcchReq(6);
  }
  rr81_16StartAbnormalReselection();
  lint02_04SetLastServingCell(0xFFFF);
  return vl_Next;
}

// When the abnormal reselection timer expires, its running flag is cleared before an ordinary path
// loss reselection starts.
RRM_HANDLER(rr41_03All_T_RRM_ABNORMAL_RESEL) {
  rrm_Take(pp_Object);
  v_rrm_TimerAbnormalReselRunning = 0;
  return rr02_03InitCellRes(RRM_CR_PATH_LOSS);
}

// While the RR cell change order is active every cell passes, even a null one. Otherwise a
// received packet order is needed and only the six BSIC bits are compared, not the ARFCN.
bool rrm_PccoTargetAllowed(const T_cell_info* pp_Cell) {
  if (rrm59_14IsRrCcoActive()) return true;
  return v_rrm_PccoRecd == 1 && pp_Cell != nullptr && (pp_Cell->bsic & 0x3F) == (Order().BsicTargetCell & 0x3F);
}

// The received flag has to be tested too, because ImmRel keeps its value after rrm84_04 has ended
// the order.
bool rrm_PccoImmediateRelease() { return v_rrm_PccoRecd == 1 && Order().ImmRel == 1; }
