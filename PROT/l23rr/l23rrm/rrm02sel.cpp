// Cell selection: activation, the states Null and Sel, the choice of the
// next carrier or cell to read, entry into idle mode from selection and the
// selection steps of the PLMN list search.
#include <cstring>

#include "hkbd.h"
#include "lint.h"
#include "rrm02camp.h"

// Runs cell selection from activation until a cell is camped on, and steps the PLMN search through
// its carriers. A power campaign fills the level table; the search routines then pick a carrier
// from the idle BA list or that table, give it a row in a_rrm_CellList and ask layer 1 for its
// BCCH. The system information that comes back is stored, then judged by SelSysinfo12 or
// SelSysinfo34, which either camp through rr02_18Sel_IdleMode or go on to the next carrier.
// Routines that return a descriptor name the next state, and null means that none was chosen.
// Steps communicate through shared pointers: p_rrm_ActLevPtr for the row to read,
// p_rrm_SearchedCellPtr for the candidate and p_rrm_CampedCellPtr for the result.
u8 v_rrm_BaList;

namespace {

// GD_SEL_MESSAGE, GD_IDLE_MODE and GD_PLMN_END_STATUS leave their low byte zero so that the
// offending value can be ORed in: message type 0x07 is reported as 0x0C040307.
enum : u32 {
  GD_SEL_MESSAGE = 0x0C040300,
  GD_BCCH_TIMEOUT = 0x0C040B00,
  GD_IDLE_MODE = 0x0C021400,
  GD_PLMN_END_STATUS = 0x0C020500,
  GD_SEARCHED = 0x0C3A0B02,
};

void Gd(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }

bool Listed(const T_cell_info& c) { return c.bcch_arfcn != RRM_ARFCN_NONE; }
// The used rows are contiguous and end at the first RRM_ARFCN_NONE, so whoever fills the end row
// must write a new end mark behind it.
u8 Rows() {
  u8 n = 0;
  while (n < RRM_MAX_NEIGHBORS && Listed(a_rrm_CellList[n])) ++n;
  return n;
}
bool C1Ok(const T_cell_info* c) { return !(c->flags & RRM_CELL_C1_NOT_OK); }

const Ph_CcchInd_t* Ccch() { return rrm_BodyAs<const Ph_CcchInd_t>(p_rrm_InFsmMsgPtr); }

// A row for a carrier taken from the power-level table, made the act-level cell.
bool TakeCarrier(T_radio_freq_no vp_Arfcn, u8 vp_Level) {
  T_cell_info* c = rrm63_67InitCellListPointer(vp_Arfcn);
  if (c == nullptr) return false;
  // Must be read before the row is overwritten: it tells whether this row was the end mark. If
  // rows 0 to 4 are used and row 5 is taken, row 6 becomes the new end. When an existing row is
  // reused, nothing is written behind it, as that would cut off the rows that follow.
  const bool vl_Last = c + 1 < a_rrm_CellList + RRM_CELL_ROWS && !Listed(*c);
  rrm60_23InitCell(c);
  c->bcch_arfcn = vp_Arfcn;
  c->rx_level = vp_Level;
  if (vl_Last && c + 1 < a_rrm_CellList + RRM_CELL_ROWS) (c + 1)->bcch_arfcn = RRM_ARFCN_NONE;
  p_rrm_ActLevPtr = c;
  return true;
}

// Clearing v_rrm_BaListNoService limits this to one extra campaign: when the carriers run out
// again, the search routines find it zero and wait for T_RRM_POWER_REQ instead.
void NewFullCampaign() {
  rr02_15DelDataAndSendPowerReq();
  v_rrm_BaListNoService = 0;
}

// No cell at all: layer 1 stopped, the next campaign waits for its timer.
void NothingFound() {
  rrm52_12CreInitReq();
  rrm51_09StartTimer(T_RRM_POWER_REQ);
  rrm54_05CreRrActRej(false);
}

bool IsSysinfo(u8 vp_Type) {
  switch (vp_Type) {
    case RRM_MT_SI1: case RRM_MT_SI2: case RRM_MT_SI2BIS: case RRM_MT_SI2TER: case RRM_MT_SI3: case RRM_MT_SI4:
      return true;
    default: return false;
  }
}
// CCCH messages selection does not use.
bool Ignored(u8 vp_Type) {
  switch (vp_Type) {
    case 0x00: case 0x04: case 0x18: case 0x1F: case 0x21: case 0x22: case 0x24: case 0x2B: case 0x39:
    case 0x3A: case 0x3F:
      return true;
    default: return false;
  }
}

void SetBaPart(u8 vp_Mask, u8 vp_Shift, u8 vp_Value) {
  T_neighbor_cell_data& ba = s_rrm_IdleBaCells;
  // The shift binds tighter than the mask, so the value is moved into place first and then trimmed
  // to its field; the other header bits are kept.
  ba.v_Header = static_cast<u8>((ba.v_Header & ~vp_Mask) | (vp_Value << vp_Shift & vp_Mask));
}

// An SI3 selection passes over (before the low-priority cells may be taken,
// the barred and low-priority ones; afterwards the barred normal ones).
bool SkipSi3() {
  const bool vl_Barred = !rrm58_20CellNotBarred();
  const bool vl_Low = rrm58_34CellLowPriority();
  // One barred cell is still read: normal priority, in test mode, on the home PLMN and with
  // rrm58_39Acc15Barred() true.
  if (vl_Barred && !vl_Low && rrm58_37CellTestMode() && rrm58_38HomePlmn() && rrm58_39Acc15Barred()) return false;
  // A cell that is both barred and low priority is skipped while RRM_LOW_PRIORITY_SUITABLE is
  // clear and let through once it is set. A barred cell of normal priority is skipped either way,
  // apart from the exception above.
  if (!rrm_Flag(RRM_LOW_PRIORITY_SUITABLE)) return vl_Barred || vl_Low;
  return vl_Barred && !vl_Low;
}

// Null means the cell was refused, and the caller then has to start the next search step itself.
const t_OperationDescriptor* CampLimitedIfAccepted() {
  if (rrm58_16CellAccepted()) return rr02_18Sel_IdleMode(RRM_MODE_LIMITED);
  return nullptr;
}

// Nothing is decided until the set of system information is complete. A cell of the selected PLMN
// is then camped on or left for the next one; a cell of another PLMN can give limited service at
// most.
const t_OperationDescriptor* SelSysinfo12(bool vp_Complete) {
  if (!vp_Complete) return nullptr;
  if (rrm57_08SelectedPlmn()) {
    if (rrm58_16CellAccepted()) return rrm04_20EnterNextState();
    rr02_19Sel_CheckBaAndSearchCell();
    return nullptr;
  }
  // With a PLMN requested, limited service has to wait until all carriers count as searched and
  // this cell is the best of the others. A best cell that is then refused also falls through to
  // rr02_12SearchEmCell.
  if (!rrm54_19NoPlmnReq()) {
    if (rrm58_1130Searched()) {
      if (rrm58_32ThisIsBestEmCell()) {
        if (const t_OperationDescriptor* s = CampLimitedIfAccepted()) return s;
      }
      rr02_12SearchEmCell();
    } else {
      rr02_04SearchCell();
    }
    return nullptr;
  }
  if (const t_OperationDescriptor* s = CampLimitedIfAccepted()) return s;
  rr02_04SearchCell();
  return nullptr;
}

const t_OperationDescriptor* SelSysinfo34(u8 vp_Type, bool vp_Complete) {
  // Tested before rrm57_06PlmnFound, so an SI3 that is passed over never gets that far. SI4 is not
  // subject to this test.
  if (vp_Type == RRM_MT_SI3 && SkipSi3()) {
    if (rrm57_08SelectedPlmn()) {
      rr02_19Sel_CheckBaAndSearchCell();
    } else {
      rr02_04SearchCell();
    }
    return nullptr;
  }
  rrm57_06PlmnFound(0);
  if (rrm57_08SelectedPlmn()) {
    // A failed C1 ends the attempt at once, without waiting for the remaining system information;
    // a good C1 still has to wait for the complete set.
    if (!rrm60_14C1Positive()) {
      rr02_19Sel_CheckBaAndSearchCell();
    } else if (vp_Complete) {
      if (rrm58_16CellAccepted()) return rrm04_20EnterNextState();
      rr02_19Sel_CheckBaAndSearchCell();
    }
    return nullptr;
  }
  // While the check is on, a cell of another PLMN is dropped as soon as a further BA or strong
  // carrier can be requested. rrm51_46GetBaOrMaxRxLvlCell turns the check off itself when none is
  // left, and the steps below then apply.
  if (v_rrm_BaOrHighRxLvlCellCheck && rrm51_46GetBaOrMaxRxLvlCell()) return nullptr;
  // With every carrier tried, the demands are lowered in steps: low-priority cells become
  // eligible, cells already in the list are checked again for the selected PLMN, and limited
  // service on the best remaining cell comes last.
  if (rrm58_1130Searched()) {
    v_rrm_FastPwr = 0;
    rrm_SetFlag(RRM_LOW_PRIORITY_SUITABLE);
    if (rr02_14SelectedPlmnCellFound()) return nullptr;
    // This call also has a side effect the next step needs: on success it points
    // p_rrm_SearchedCellPtr at the cell, and rrm58_16CellAccepted judges that row.
    if (!rrm58_32ThisIsBestEmCell()) {
      rr02_12SearchEmCell();
      return nullptr;
    }
    if (!vp_Complete) return nullptr;
    if (const t_OperationDescriptor* s = CampLimitedIfAccepted()) return s;
    rr02_13SearchNextCell();
    return nullptr;
  }
  if (rrm54_19NoPlmnReq() && rrm60_14C1Positive()) {
    if (!vp_Complete) return nullptr;
    if (const t_OperationDescriptor* s = CampLimitedIfAccepted()) return s;
    rr02_13SearchNextCell();
    return nullptr;
  }
  rr02_04SearchCell();
  return nullptr;
}

// What the handler of a BCCH failure does in Sel at its count.
void SelCarrierFailed() {
  // RRM_RECONF means activation went straight to the last serving cell without measuring. If that
  // cell cannot be read, the power campaign left out then is requested now, and the cell is not
  // blacklisted.
  if (rrm_Flag(RRM_RECONF)) {
    rrm_ClearFlag(RRM_RECONF);
    rrm52_18CrePowerReq(0);
    return;
  }
  rrm60_12AddCellInBlackList();
  rr02_04SearchCell();
}

}  // namespace

// ---------------------------------------------------------------- helpers of the handlers

T_FsmMsg* rrm_Take(t_RtkObject* pp_Object) {
  // For a timer, p_rrm_InFsmMsgPtr keeps its former value, so a handler that can be started by a
  // timer must go by the returned pointer.
  if (pp_Object != nullptr && pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE) {
    p_rrm_InFsmMsgPtr = pp_Object->u_ReceivedObj.p_MessageAddress;
    return p_rrm_InFsmMsgPtr;
  }
  return nullptr;
}

bool rrm_CampedInStatus145() {
  return v_rrm_CampedStatus == RRM_CAMPED_NORMAL || v_rrm_CampedStatus == RRM_PACKET_IDLE_CCCH ||
         v_rrm_CampedStatus == RRM_PACKET_IDLE_PCCCH;
}

const t_OperationDescriptor* rrm_CampedState() {
  switch (v_rrm_CampedStatus) {
    case RRM_CAMPED_NORMAL: return s_rrm_Idl;
    case RRM_PACKET_IDLE_CCCH: return s_rrm_I51;
    case RRM_PACKET_IDLE_PCCCH: return s_rrm_I52;
    // RRM_NOT_CAMPED also ends up here, so a caller has to rule it out beforehand, as
    // rr02_05SearchNextPlmnCell does.
    default: return s_rrm_Emi;
  }
}

void rrm_SendActCnf() {
  rrm54_03CreRrActCnf();
  rrm51_04PutMessageBuffer();
}

void rrm_SendActInd() {
  rrm54_04CreRrActInd();
  rrm51_04PutMessageBuffer();
}

void rrm55_FieldStrengthIfChanged() {
  if (rrm58_24FieldStrengthIndNeeded(0)) rrm55_03sendFieldBarInfoToMMI(0);
}

// ---------------------------------------------------------------- procedures

const t_OperationDescriptor* rr02_01StartCellSelection() {
  rrm60_19DeleteCellDataBases(1);
  v_rrm_PowerReqIntervall = 0;
  rrm55_03sendFieldBarInfoToMMI(1);
  v_rrm_BaList = rrm54_01BaListFound();
  rrm52_18CrePowerReq(0);
  rrm81_19StopCellReselection();
  lint02_04SetLastServingCell(RRM_ARFCN_NONE);
  if (!rrm_Flag(RRM_DECODE_FULL_BCCH)) rrm51_10StopTimer(T_RRM_DECODE_FULL_BCCH);
  return s_rrm_Sel;
}

void rr02_15DelDataAndSendPowerReq() {
  rrm60_19DeleteCellDataBases(1);
  rrm52_18CrePowerReq(0);
}

void rr02_16StartMeasCampaign() {
  // Acts only while the pause between campaigns is running. With a campaign already under way
  // there is nothing to shorten, and a second power request would discard its data.
  if (!v_rrm_TimerPowerReqRunning) return;
  rrm51_10StopTimer(T_RRM_POWER_REQ);
  v_rrm_PowerReqIntervall = 0;
  rr02_15DelDataAndSendPowerReq();
}

void rr02_04SearchCell() {
  // The order of preference is fixed: carriers of the idle BA list first, then one full campaign
  // if activation relied on that list, then the power-level table from the strongest down.
  if (v_rrm_BaList == 1 && rrm58_15BaCellLeft()) {
    rrm52_13CreIsBcchReq(3);
    return;
  }
  if (v_rrm_BaListNoService) {
    v_rrm_FastPwr = 0;
    NewFullCampaign();
    return;
  }
  v_rrm_BaList = 0;
  // Once everything is searched, the restrictions of the first pass are lifted, and cells already
  // read are looked through before limited service is considered.
  if (rrm58_1130Searched()) {
    v_rrm_FastPwr = 0;
    v_rrm_BaOrHighRxLvlCellCheck = 0;
    rrm_SetFlag(RRM_LOW_PRIORITY_SUITABLE);
    if (!rr02_14SelectedPlmnCellFound()) rr02_12SearchEmCell();
    return;
  }
  rr02_13SearchNextCell();
}

void rr02_13SearchNextCell() {
  // rrm58_19CellLeft has already set up the row and p_rrm_ActLevPtr when it returns true, so the
  // BCCH request can follow directly.
  if (rrm58_19CellLeft(0)) {
    rrm52_13CreIsBcchReq(1);
    return;
  }
  rrm52_12CreInitReq();
  v_rrm_FastPwr = 0;
  if (v_rrm_BaListNoService) {
    NewFullCampaign();
    return;
  }
  rrm51_09StartTimer(T_RRM_POWER_REQ);
  rrm54_05CreRrActRej(false);
}

void rr02_12SearchEmCell() {
  v_rrm_FastPwr = 0;
  if (rrm58_12AcceptableCellFound(false)) {
    // A candidate that is already synchronised needs no new BCCH request; it just stays selected
    // in p_rrm_SearchedCellPtr.
    if (rrm_SyncStatus(p_rrm_SearchedCellPtr) != RRM_SYNC_OK) rrm52_13CreIsBcchReq(0);
    return;
  }
  if (rrm58_19CellLeft(1)) {
    rrm52_13CreIsBcchReq(1);
    return;
  }
  if (v_rrm_BaListNoService) {
    NewFullCampaign();
    return;
  }
  NothingFound();
}

// True means that a candidate has been chosen and, where needed, requested, so the caller must not
// start another search step.
bool rr02_14SelectedPlmnCellFound() {
  if (!rrm58_12AcceptableCellFound(true)) return false;
  if (rrm_SyncStatus(p_rrm_SearchedCellPtr) != RRM_SYNC_OK) rrm52_13CreIsBcchReq(0);
  return true;
}

void rr02_19Sel_CheckBaAndSearchCell() {
  // The SI2 just read may have brought new BA carriers. While the BA list is in use any unexamined
  // usable one counts; while the power table is in use it must be at least as strong as the next
  // carrier there, so that a switch does not put a weaker carrier first.
  if ((v_rrm_BaList && rrm57_05NewBaListEntry(0)) || (!v_rrm_BaList && rrm57_05NewBaListEntry(1))) {
    v_rrm_BaList = 1;
    if (rrm58_15BaCellLeft()) {
      rrm52_13CreIsBcchReq(3);
      return;
    }
  }
  rr02_04SearchCell();
}

void rr02_20ProcessIdleMode(u8 vp_Mode) {
  v_rrm_StateIdlReqSi13 = 0;
  v_rrm_C1BelowThresholdCounter = 0;
  // The counters belong to the time before this idle entry; left standing, they would carry over
  // into the reselection decisions of the new cell.
  for (u8 i = 0; i < Rows(); ++i) a_rrm_CellList[i].better_c2_counter = 0;
  rrm51_10StopTimer(T_RRM_TIME_TO_READ_BCCH);
  const bool vl_Gprs = p_rrm_CampedCellPtr != nullptr && rrm80_05GprsSupportedIncell(p_rrm_CampedCellPtr);
  switch (vp_Mode) {
    case RRM_MODE_LIMITED:
    case RRM_MODE_GSM:
      rrm52_11CreIdleReq(vp_Mode);
      // The conditional covers the whole argument: 2 is passed for a GPRS cell in RRM_MODE_GSM
      // with v_rrm_MsMode 1, and 3 in every other case, including limited service.
      rrm80_20NMOChangeIndNeeded(vl_Gprs && vp_Mode == RRM_MODE_GSM && v_rrm_MsMode == 1 ? 2 : 3);
      break;
    case RRM_MODE_SI13:
      rrm71_02CrePackIdle51Req(2);
      rrm80_20NMOChangeIndNeeded(2);
      break;
    case RRM_MODE_CCCH:
      rrm83_04SetMeasModeForNewCell();
      rrm40_85GetSI2ter2bisIfPresent(2);
      rrm71_02CrePackIdle51Req(1);
      rrm80_20NMOChangeIndNeeded(1);
      rrm58_44UpdateLaChangeCounter();
      break;
    case RRM_MODE_PBCCH:
      rrm71_03CrePackIdle52Req(3, 1);
      rrm40_18ResetPsiRcvFlags();
      rrm80_20NMOChangeIndNeeded(1);
      break;
    default: Gd(GD_IDLE_MODE | vp_Mode); break;
  }
}

const t_OperationDescriptor* rr02_18Sel_IdleMode(u8 vp_Mode) {
  v_rrm_BaOrHighRxLvlCellCheck = 0;
  if (v_rrm_FastPwr) {
    v_rrm_FastPwr = 0;
    if (rrm_Flag(RRM_DECODE_FULL_BCCH)) rrm51_10StopTimer(T_RRM_DECODE_FULL_BCCH);
  }
  rrm55_FieldStrengthIfChanged();
  // The PLMN list is kept on entry to limited service, where rrm58_27OneCellNewPlmnFound can still
  // pick a carrier from it.
  if (vp_Mode != RRM_MODE_LIMITED) std::memset(&s_rrm_PlmnList, 0, sizeof s_rrm_PlmnList);
  rr02_20ProcessIdleMode(vp_Mode);
  switch (vp_Mode) {
    // Leaves before the activation answer and the storing of v_rrm_LastCampedArfcn below, so
    // neither is done here for a PBCCH cell.
    case RRM_MODE_PBCCH: return s_rrm_Psa;
    case RRM_MODE_LIMITED: {
      rrm63_02CreMultiCtxReq(2);
      // The number of neighbours decides how soon to measure again: with none, a power request
      // goes out at once; with one or two, the guard flag is set; with three or more, it is
      // cleared. T_RRM_POWER_REQ_EMI is started in all three cases.
      const u8 vl_Near = rrm63_70NoOfNearCells();
      if (vl_Near == 0) {
        rrm60_43ResetEmIdleDelays();
        rrm51_10StopTimer(T_RRM_POWER_REQ);
        v_rrm_PowerReqIntervall = 0;
        rrm52_18CrePowerReq(2);
        rrm_ClearFlag(RRM_EMI_GUARD_TIMER_RUNNING);
      } else if (vl_Near <= 2) {
        rrm_SetFlag(RRM_EMI_GUARD_TIMER_RUNNING);
      } else {
        rrm_ClearFlag(RRM_EMI_GUARD_TIMER_RUNNING);
      }
      rrm51_09StartTimer(T_RRM_POWER_REQ_EMI);
      rrm54_05CreRrActRej(true);
      return s_rrm_Emi;
    }
    case RRM_MODE_GSM:
    case RRM_MODE_SI13:
    case RRM_MODE_CCCH:
      rrm63_02CreMultiCtxReq(1);
      // An outstanding RR_ACT_REQ is answered with a confirmation; if there is none, the new cell
      // is announced by an indication.
      if (v_rrm_ActReqReceived) {
        rrm_SendActCnf();
      } else {
        rrm_SendActInd();
      }
      rr02_10SmscbToListen();
      if (p_rrm_CampedCellPtr != nullptr) v_rrm_LastCampedArfcn = p_rrm_CampedCellPtr->bcch_arfcn;
      if (vp_Mode != RRM_MODE_CCCH) return s_rrm_Idl;
      if (v_rrm_MsMode != 1) {
        rrm70_01CreMacProcedureAllowedReq(0);
        v_rrm_SendMacProcedureAllowed = 0;
      }
      return s_rrm_I51;
    default: return nullptr;
  }
}

const t_OperationDescriptor* rrm04_20EnterNextState() {
  // Works on a copy, because the shared flags are cleared for the next cell before the mode is
  // chosen from them.
  const u16 f = v_rrm_ReceivedSysinfoFlags;
  if (rrm60_53IsSysInfoBisSupported() && (f & RRM_SI_FLAG_SI2BIS)) SetBaPart(RRM_BA_STATE_SIBIS, 3, RRM_PART_RECEIVED);
  if (rrm60_54IsSysInfoTerSupported() && (f & RRM_SI_FLAG_SI2TER)) SetBaPart(RRM_BA_STATE_SITER, 1, RRM_PART_RECEIVED);
  v_rrm_ReceivedSysinfoFlags = 0;
  v_rrm_BaOrHighRxLvlCellCheck = 0;
  u8 vl_Mode = RRM_MODE_GSM;
  if (p_rrm_CampedCellPtr != nullptr && rrm80_05GprsSupportedIncell(p_rrm_CampedCellPtr) && v_rrm_MsMode != 1) {
    // For a GPRS cell with v_rrm_MsMode other than 1, a missing SI13 gives RRM_MODE_SI13; with
    // SI13 received, PbcchPresentFlag chooses between PBCCH and CCCH. Every mode but PBCCH starts
    // the full BCCH timer. This comes before rr02_18Sel_IdleMode, which stops that timer again
    // after a fast start if RRM_DECODE_FULL_BCCH is set.
    if (!(f & RRM_SI_FLAG_SI13)) {
      rrm51_09StartTimer(T_RRM_DECODE_FULL_BCCH);
      vl_Mode = RRM_MODE_SI13;
    } else if (!p_rrm_CampedCellPtr->PbcchPresentFlag) {
      rrm51_09StartTimer(T_RRM_DECODE_FULL_BCCH);
      vl_Mode = RRM_MODE_CCCH;
    } else {
      vl_Mode = RRM_MODE_PBCCH;
    }
  } else {
    rrm51_09StartTimer(T_RRM_DECODE_FULL_BCCH);
  }
  return rr02_18Sel_IdleMode(vl_Mode);
}

// Makes the same choice of mode as rrm04_20EnterNextState, but as the end of a home PLMN search:
// no full BCCH timer is started, and the answer is rrm54_25CreRrGetHplmnCnf in place of an
// activation message.
const t_OperationDescriptor* rr02_17Gap_IdleMode() {
  rrm55_FieldStrengthIfChanged();
  const u16 f = v_rrm_ReceivedSysinfoFlags;
  v_rrm_ReceivedSysinfoFlags = 0;
  u8 vl_Mode = RRM_MODE_GSM;
  const t_OperationDescriptor* pl_Next = s_rrm_Idl;
  T_cell_info* c = p_rrm_CampedCellPtr;
  if (c != nullptr && rrm80_05GprsSupportedIncell(c) && v_rrm_MsMode != 1) {
    if (!(f & RRM_SI_FLAG_SI13)) {
      vl_Mode = RRM_MODE_SI13;
    } else if (c->PbcchPresentFlag) {
      vl_Mode = RRM_MODE_PBCCH;
      pl_Next = s_rrm_Psa;
    } else {
      vl_Mode = RRM_MODE_CCCH;
      pl_Next = s_rrm_I51;
    }
  }
  rr02_20ProcessIdleMode(vl_Mode);
  std::memset(&s_rrm_PlmnList, 0, sizeof s_rrm_PlmnList);
  rrm63_02CreMultiCtxReq(1);
  rrm_ClearFlag(RRM_HPLMN_SEARCH);
  rrm54_25CreRrGetHplmnCnf();
  rr02_10SmscbToListen();
  if (vl_Mode == RRM_MODE_CCCH && v_rrm_MsMode != 1) {
    rrm70_01CreMacProcedureAllowedReq(0);
    v_rrm_SendMacProcedureAllowed = 0;
  }
  return pl_Next;
}

// ---------------------------------------------------------------- PLMN list search steps

namespace {
void EndListSearch() {
  // A home search ends without a message here, whereas a list search also stops its timer and
  // sends its confirmation. In both cases the neighbour limit lowered for the search goes back to
  // RRM_CTX_NEAR_MAX.
  if (rrm_Flag(RRM_HPLMN_SEARCH)) {
    rrm_ClearFlag(RRM_HPLMN_SEARCH);
  } else if (rrm_Flag(RRM_ALL_PLMNS_SEARCH)) {
    rrm_ClearFlag(RRM_ALL_PLMNS_SEARCH);
    rrm51_10StopTimer(T_RRM_PLMN_REQ);
    rrm54_08CreRrGetPlmnCnf();
  }
  v_rrm_MaxNearCellsCurrentPlmn = RRM_CTX_NEAR_MAX;
}
}  // namespace

const t_OperationDescriptor* rr02_05SearchNextPlmnCell() {
  const bool vl_Camped = v_rrm_CampedStatus != RRM_NOT_CAMPED;
  if (rrm58_28PlmnSearchCellLeft()) {
    // When camped, the search runs through the multi-context request beside the serving cell. When
    // not camped, the BCCH request reads the row that rrm58_28PlmnSearchCellLeft has just put in
    // p_rrm_ActLevPtr.
    if (vl_Camped) {
      rrm63_02CreMultiCtxReq(15);
    } else {
      rrm52_13CreIsBcchReq(4);
    }
    return s_rrm_Gap;
  }
  if (vl_Camped) {
    if (!rrm_CampedInStatus145()) {
      Gd(GD_PLMN_END_STATUS | v_rrm_CampedStatus);
      lint02_04SetLastServingCell(RRM_ARFCN_NONE);
      return s_rrm_Gap;
    }
    // No carrier is left to start, but rows are still being read. The search stays in Gap until
    // they are done, otherwise the answer would go out without their PLMNs.
    if (rrm58_40PlmnSearchCellInProgress()) {
      rrm63_02CreMultiCtxReq(15);
      lint02_04SetLastServingCell(RRM_ARFCN_NONE);
      return s_rrm_Gap;
    }
    EndListSearch();
    rrm63_02CreMultiCtxReq(18);
    return rrm_CampedState();
  }
  // Without a serving cell there is no idle state to return to: an open list search is answered,
  // the cell data is dropped and selection starts over with a new campaign.
  if (rrm_Flag(RRM_ALL_PLMNS_SEARCH)) {
    rrm_ClearFlag(RRM_ALL_PLMNS_SEARCH);
    rrm51_10StopTimer(T_RRM_PLMN_REQ);
    rrm54_08CreRrGetPlmnCnf();
  }
  rrm55_03sendFieldBarInfoToMMI(1);
  rrm60_19DeleteCellDataBases(2);
  rrm54_05CreRrActRej(false);
  rrm52_18CrePowerReq(0);
  v_rrm_MaxNearCellsCurrentPlmn = RRM_CTX_NEAR_MAX;
  v_rrm_PowerReqIntervall = 0;
  v_rrm_BaList = 0;
  return s_rrm_Sel;
}

void rr02_06SearchNextPlmnCellInReselection() {
  if (v_rrm_CampedStatus == RRM_NOT_CAMPED) return;
  rrm63_02CreMultiCtxReq(15);
  u8 vl_Level = 0;
  // With true as the last argument this only looks ahead and does not take the carrier. The search
  // ends when nothing is left to start and nothing is still being read.
  if (rrm51_32GetNextHighestCell(1, 2, &vl_Level, true) == RRM_ARFCN_NONE && !rrm58_40PlmnSearchCellInProgress()) {
    EndListSearch();
  }
}

void rr02_11RejectPlmnSearch(u8 vp_Kind) {
  v_rrm_Before_Gap_State = 0;
  if (rrm_CampedInStatus145()) rrm63_02CreMultiCtxReq(vp_Kind == 1 ? 17 : 16);
  if (v_rrm_CampedStatus != RRM_NOT_CAMPED) rrm51_10StopTimer(T_RRM_PLMN_REQ);
  // On deactivation no answer is sent for the aborted search; the flags are merely cleared at the
  // end.
  const bool vl_Deact = p_rrm_InFsmMsgPtr != nullptr && p_rrm_InFsmMsgPtr->v_OperationType == RR_DEACT_REQ;
  if (!vl_Deact) {
    if (rrm_Flag(RRM_HPLMN_SEARCH)) {
      rrm54_26CreRrGetHplmnRej();
      rrm_ClearFlag(RRM_HPLMN_SEARCH);
      v_rrm_MaxNearCellsCurrentPlmn = RRM_CTX_NEAR_MAX;
      return;
    }
    if (rrm_Flag(RRM_ALL_PLMNS_SEARCH)) {
      // A partial result is still an answer: with one PLMN or more in the list a confirmation is
      // sent, with none a rejection.
      if (s_rrm_PlmnList.Number > 0) {
        rrm54_08CreRrGetPlmnCnf();
      } else {
        rrm54_09CreRrGetPlmnRej();
      }
    }
  }
  rrm_ClearFlag(RRM_HPLMN_SEARCH);
  rrm_ClearFlag(RRM_ALL_PLMNS_SEARCH);
  v_rrm_MaxNearCellsCurrentPlmn = RRM_CTX_NEAR_MAX;
}

// ---------------------------------------------------------------- selection functions

u8 rrm58_1130Searched() {
  Gd(GD_SEARCHED);
  struct Band {
    u8 v_Config;
    const u16* p_Searched;
    u16 v_Limit;
  };
  static const Band ka_Bands[] = {{RRM_BAND_EGSM | RRM_BAND_PGSM, &v_rrm_searched_cells_900, 40},
                                  {RRM_BAND_DCS, &v_rrm_searched_cells_1800, 40},
                                  {RRM_BAND_PCS, &v_rrm_searched_cells_1900, 40},
                                  {RRM_BAND_850, &v_rrm_searched_cells_850, 30}};
  bool vl_All = true;
  // Only configured bands count. With 900 and 1800 configured and 40 and 25 carriers searched, the
  // 1800 band is still open, and the search is then finished only if the table holds no further
  // carrier.
  for (const Band& b : ka_Bands) {
    if ((v_rrm_ConfigFreqBand & b.v_Config) && *b.p_Searched < b.v_Limit) vl_All = false;
  }
  u8 vl_Level = 0;
  const bool vl_Done = vl_All || rrm51_32GetNextHighestCell(0, 2, &vl_Level, true) == RRM_ARFCN_NONE;
  if (!vl_Done) return 0;
  // Before the search is declared finished, carriers kept from the dedicated BA list get a second
  // chance if their level is at least 2. The list is emptied on the way, so 0 is returned once for
  // it and the next call can return 1.
  T_radio_freq_no* pl_Kept = s_rrm_DedicatedBaCells.rf_nei_cell_channels;
  if (pl_Kept[0] == RRM_ARFCN_NONE) return 1;
  for (u8 i = 0; i < RRM_BA_SIZE && pl_Kept[i] != RRM_ARFCN_NONE; ++i) {
    if (rrm51_35GetRxLevFromLevelList(pl_Kept[i]) >= 2) rrm51_39ResetAlreadySearched(pl_Kept[i]);
    pl_Kept[i] = RRM_ARFCN_NONE;
  }
  return 0;
}

bool rrm58_12AcceptableCellFound(bool vp_PlmnOnly) {
  // Sorted by level first, so that the first row passing the tests is also the strongest.
  rrm60_38SortCellListByLevel();
  for (u8 i = 0; i < Rows(); ++i) {
    T_cell_info* c = &a_rrm_CellList[i];
    if (!C1Ok(c) || c->rx_level < 2 || !rrm64_04CrNormalPriorityCell(c) || rrm63_41IsPlmnSearchCell(c)) continue;
    if (vp_PlmnOnly && !rrm60_31SelectedPlmn(c->lai)) continue;
    p_rrm_SearchedCellPtr = c;
    return true;
  }
  return false;
}

bool rrm58_15BaCellLeft() {
  const T_radio_freq_no* pl_Ba = s_rrm_IdleBaCells.rf_nei_cell_channels;
  T_radio_freq_no vl_Best = RRM_ARFCN_NONE;
  u8 vl_BestLevel = 0;
  for (u8 i = 0; i < 32 && pl_Ba[i] != RRM_ARFCN_NONE; ++i) {
    if (rrm51_37IsAlreadySearched(pl_Ba[i])) continue;
    const u8 vl_Level = rrm51_35GetRxLevFromLevelList(pl_Ba[i]);
    if (vl_Level <= 2 || vl_Level == 255) continue;
    // The comparison is strict, so the earlier entry wins a tie: levels 12, 30, 30 give the second
    // carrier. Levels up to 2 and the value 255 never compete.
    if (vl_Best == RRM_ARFCN_NONE || vl_Level > vl_BestLevel) {
      vl_Best = pl_Ba[i];
      vl_BestLevel = vl_Level;
    }
  }
  if (vl_Best == RRM_ARFCN_NONE) return false;
  // Marked as examined before the row is made, so the same carrier is not offered again even if
  // TakeCarrier finds no row.
  rrm51_36SetPowerLevListSearchStatus(vl_Best, RRM_SEARCH_EXAMINED);
  return TakeCarrier(vl_Best, vl_BestLevel);
}

bool rrm58_19CellLeft(u8 vp_Mode) {
  u8 vl_Level = 0;
  const T_radio_freq_no vl_Arfcn = rrm51_32GetNextHighestCell(vp_Mode, 2, &vl_Level, false);
  if (vl_Arfcn == RRM_ARFCN_NONE) return false;
  return TakeCarrier(vl_Arfcn, vl_Level);
}

bool rrm51_46GetBaOrMaxRxLvlCell() {
  // Reloads the BA choice first; line by line, BA carriers are tried before the strongest of the
  // table, and v_rrm_BaList is reset when the table supplies the carrier.
  v_rrm_BaList = rrm54_01BaListFound();
  if (rrm58_15BaCellLeft()) {
    rrm52_13CreIsBcchReq(3);
    return true;
  }
  if (rrm58_19CellLeft(1)) {
    v_rrm_BaList = 0;
    rrm52_13CreIsBcchReq(1);
    return true;
  }
  v_rrm_BaOrHighRxLvlCellCheck = 0;
  return false;
}

bool rrm58_16CellAccepted() {
  T_cell_info* c = p_rrm_SearchedCellPtr;
  if (rrm57_01CheckBcchData() && c != nullptr && Listed(*c) && rrm64_04CrNormalPriorityCell(c) && C1Ok(c)) {
    p_rrm_CampedCellPtr = c;
    rrm60_07CreateServCellData();
    c->flags &= static_cast<u16>(~RRM_CELL_C1_NOT_OK);
    // A newly accepted cell starts with access open: what is left from T3122 and T3142 on an
    // earlier cell is removed here.
    v_rrm_AccessAllowed = 1;
    rrm_SetFlag(RRM_EMERGENCY_CALL_ALLOWED);
    rrm_ClearFlag(RRM_T3122_HAS_EXPIRED);
    rrm51_10StopTimer(T3142);
    v_rrm_MaxRetransLevel = 255;
    return true;
  }
  // On refusal the stored SI1 is invalidated in its first byte, so that it is not taken for that
  // of a camped cell.
  a_rrm_CampedSysinfo[RRM_SLOT_SI1][0] = 0;
  return false;
}

u8 rrm58_32ThisIsBestEmCell() {
  T_cell_info* c = rrm_FindCell(Ccch()->Arfcn);
  if (c == nullptr) c = p_rrm_CampedCellPtr;
  if (c == nullptr || (c->flags & RRM_CELL_C1_NOT_OK)) {
    p_rrm_CampedCellPtr = nullptr;
    return 0;
  }
  // A rival must be strictly stronger, have a good C1 and belong to another PLMN than the selected
  // one. Against a cell at level 20, a suitable rival at 25 gives 0, while a barred one at 25
  // without cell_bar_qualify is ignored.
  for (u8 i = 0; i < Rows(); ++i) {
    const T_cell_info* o = &a_rrm_CellList[i];
    if (o == c || o->rx_level <= c->rx_level || rrm63_41IsPlmnSearchCell(o)) continue;
    if ((o->flags & RRM_CELL_BAR_ACCESS) && !o->cell_bar_qualify) continue;
    if (!C1Ok(o) || rrm60_31SelectedPlmn(o->lai)) continue;
    p_rrm_CampedCellPtr = nullptr;
    return 0;
  }
  p_rrm_CampedCellPtr = c;
  p_rrm_SearchedCellPtr = c;
  return 1;
}

bool rrm58_27OneCellNewPlmnFound() {
  for (u8 i = 0; i < Rows(); ++i) {
    T_cell_info* c = &a_rrm_CellList[i];
    if (rrm60_31SelectedPlmn(c->lai) && rrm64_04CrNormalPriorityCell(c) && C1Ok(c) && c->rx_level >= 2) {
      p_rrm_SearchedCellPtr = c;
      return true;
    }
  }
  // The carriers noted during a PLMN search are used only without normal service; in the other
  // camped states, the cell list alone decides.
  if (v_rrm_CampedStatus != RRM_NOT_CAMPED && v_rrm_CampedStatus != RRM_CAMPED_ANY) return false;
  const T_rrm_PlmnList& l = s_rrm_PlmnList;
  for (u8 k = 0; k < l.Number && k < RR_PLMN_LIST_MAX; ++k) {
    if (!guf5_13CmpPlmn(reinterpret_cast<const T_plmn_selected*>(&l.Plmn[k]), &s_rrm_SelectedPlmn)) continue;
    if (l.Rxlevel[k] < 2 || l.info[k] != 0) continue;
    T_cell_info* c = rrm_FindCell(l.arfcn[k]);
    if (c == nullptr) c = rrm63_67InitCellListPointer(l.arfcn[k]);
    if (c == nullptr) return false;
    // Read before rrm60_23InitCell and the new carrier number change the row, for the same reason
    // as in TakeCarrier: only a former end row needs a new end mark behind it.
    const bool vl_New = !Listed(*c);
    rrm60_23InitCell(c);
    c->bcch_arfcn = l.arfcn[k];
    c->rx_level = l.Rxlevel[k];
    if (vl_New && c + 1 < a_rrm_CellList + RRM_CELL_ROWS) (c + 1)->bcch_arfcn = RRM_ARFCN_NONE;
    p_rrm_SearchedCellPtr = c;
    return true;
  }
  return false;
}

bool rrm58_28PlmnSearchCellLeft() {
  p_rrm_ActLevPtr = nullptr;
  u8 vl_Level = 0;
  const T_radio_freq_no vl_Peek = rrm51_32GetNextHighestCell(1, 2, &vl_Level, true);
  // When camped, the answer is a plain yes or no and p_rrm_ActLevPtr stays null, since the
  // multi-context request does not use a row chosen here.
  if (v_rrm_CampedStatus != RRM_NOT_CAMPED) return vl_Peek != RRM_ARFCN_NONE;
  rrm60_37SortCellListByC1();
  const u8 n = Rows() < 120 ? Rows() : 120;
  for (u8 i = 0; i < n; ++i) {
    T_cell_info* c = &a_rrm_CellList[i];
    if ((c->rxlev_access_min & RRM_RXLEV_BCCH_REQUESTED) || rrm63_41IsPlmnSearchCell(c) || c->rx_level < 2) continue;
    // Known rows compete with the next unread carrier: if that has level 20, a row at 18 is passed
    // over and one at 22 is taken.
    if (vl_Peek != RRM_ARFCN_NONE && c->rx_level < vl_Level) continue;
    p_rrm_ActLevPtr = c;
    return true;
  }
  if (vl_Peek == RRM_ARFCN_NONE) return false;
  // The earlier call only looked; this one takes the carrier out of the table so that it is not
  // returned next time.
  rrm51_32GetNextHighestCell(1, 2, &vl_Level, false);
  return TakeCarrier(vl_Peek, vl_Level);
}

bool rrm58_40PlmnSearchCellInProgress() {
  for (u8 i = 0; i < Rows(); ++i)
    if (rrm63_41IsPlmnSearchCell(&a_rrm_CellList[i])) return true;
  return false;
}

bool rrm57_05NewBaListEntry(u8 vp_Kind) {
  const T_radio_freq_no* pl_Ba = s_rrm_IdleBaCells.rf_nei_cell_channels;
  for (u8 i = 0; i < 32 && pl_Ba[i] != RRM_ARFCN_NONE; ++i) {
    if (rrm51_37IsAlreadySearched(pl_Ba[i])) continue;
    const u8 vl_Level = rrm51_35GetRxLevFromLevelList(pl_Ba[i]);
    if (vl_Level == 255 || vl_Level <= 2) continue;
    // The strict check wants a carrier at least as strong as the next unexamined one.
    if (vp_Kind == 1) {
      // With the next table carrier at level 25, a BA carrier at 24 does not count and one at 25
      // does. If the table has nothing left, any usable BA carrier counts.
      u8 vl_Next = 0;
      if (rrm51_32GetNextHighestCell(0, 2, &vl_Next, true) != RRM_ARFCN_NONE && vl_Level < vl_Next) continue;
    }
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- Null and Sel

RRM_HANDLER(rr20_01Null_RR_ACT_REQ) {
  rrm_Take(pp_Object);
  const auto* r = rrm_BodyAs<const T_rr_act_req>(p_rrm_InFsmMsgPtr);
  rrm60_52InitSupportedFreqBand();
  rrm60_22Init();
  v_rrm_MsMode = r->ms_mode;
  rrm54_18NewPlmn();
  std::memcpy(s_rrm_SaveBaList.BaList, r->neighbor_cell, sizeof s_rrm_SaveBaList.BaList);
  const T_radio_freq_no vl_Last = lint02_05ReadLastServingCell();
  s_rrm_SaveBaList.LastCampedArfcn = vl_Last;
  v_rrm_BaList = rrm54_01BaListFound();
  // With a stored BA list and a requested PLMN, a fast start is made, and v_rrm_BaListNoService
  // reserves one full campaign in case it fails. Otherwise the idle BA list is emptied, so
  // rrm58_15BaCellLeft finds nothing in it.
  if (v_rrm_BaList && !rrm54_19NoPlmnReq()) {
    v_rrm_FastPwr = 1;
    v_rrm_BaListNoService = 1;
  } else {
    v_rrm_FastPwr = 0;
    s_rrm_IdleBaCells.v_Header = 0;
    for (T_radio_freq_no& a : s_rrm_IdleBaCells.rf_nei_cell_channels) a = RRM_ARFCN_NONE;
  }
  v_hdkb_u8Flags = static_cast<u8>(v_hdkb_u8Flags & ~RRM_HDKB_CAMPAIGN);
  // A reconfiguration skips the measurement: row 0 is filled by hand with level 18 and a good C1
  // flag, row 1 becomes the end mark, and the last serving cell is requested directly.
  // v_rrm_LastReqArfcn must be set as well, since the BCCH timeout looks up the cell by it.
  if (r->reconf && vl_Last != RRM_ARFCN_NONE) {
    rrm_SetFlag(RRM_RECONF);
    T_cell_info* c = &a_rrm_CellList[0];
    rrm60_23InitCell(c);
    c->bcch_arfcn = vl_Last;
    c->rx_level = 18;
    c->c1 = 0;
    c->flags &= static_cast<u16>(~RRM_CELL_C1_NOT_OK);
    a_rrm_CellList[1].bcch_arfcn = RRM_ARFCN_NONE;
    v_rrm_LastReqArfcn = vl_Last;
    p_rrm_ActLevPtr = c;
    rrm52_13CreIsBcchReq(3);
  } else {
    rrm52_18CrePowerReq(0);
  }
  return nullptr;
}

RRM_HANDLER(rr04_03Sel_MPH_CCCH_IND) {
  rrm_Take(pp_Object);
  // While the campaign timer runs no carrier is being read, so an indication arriving now is a
  // late one and is dropped.
  if (v_rrm_TimerPowerReqRunning || !rrm52_24IndMessageValid(3, PH_CCCH_IND)) return nullptr;
  if (rrm52_03BadFrameCcchInd()) {
    // Bad frames are tolerated until the counter reaches its limit; only then is the carrier given
    // up.
    if (rrm60_27MaxValueReached(0)) SelCarrierFailed();
    return nullptr;
  }
  rrm57_09StoreSysinfo(RRM_STORE_CAMPED, 1);
  // Clears the announcement of SI2bis or SI2ter when its decoding bit is not set. This has to
  // precede rrm57_17SysinfoCompleted, which judges the set after it.
  if (!(v_rrm_SysinfoL1IsDecoding & 0x20)) v_rrm_ReceivedSysinfoFlags &= static_cast<u16>(~RRM_SI_FLAG_SI2BIS_ANNOUNCED);
  if (!(v_rrm_SysinfoL1IsDecoding & 0x80)) v_rrm_ReceivedSysinfoFlags &= static_cast<u16>(~RRM_SI_FLAG_SI2TER_ANNOUNCED);
  const u8* d = Ccch()->Data;
  const u8 vl_Type = d[2];
  // The low half of this octet is the protocol discriminator, and 6 stands for radio resource
  // messages; others are left alone.
  if ((d[1] & 0x0F) != 0x06) return nullptr;
  if (!IsSysinfo(vl_Type)) {
    if (!Ignored(vl_Type)) Gd(GD_SEL_MESSAGE | vl_Type);
    return nullptr;
  }
  const bool vl_Complete = rrm57_17SysinfoCompleted();
  if (vl_Type == RRM_MT_SI3 || vl_Type == RRM_MT_SI4) return SelSysinfo34(vl_Type, vl_Complete);
  return SelSysinfo12(vl_Complete);
}

RRM_HANDLER(rr04_04Sel_RR_ACT_REQ) {
  rrm_Take(pp_Object);
  v_rrm_PowerReqIntervall = 0;
  v_rrm_MsMode = rrm_BodyAs<const T_rr_act_req>(p_rrm_InFsmMsgPtr)->ms_mode;
  const bool vl_New = rrm54_18NewPlmn() != 0;
  v_rrm_BaList = rrm54_01BaListFound();
  // During the pause, the request starts selection at once. The returned state is not needed
  // because this handler already runs in Sel. If a campaign or reading is under way, it carries on
  // unless a new PLMN matches a cell already known.
  if (v_rrm_TimerPowerReqRunning) {
    rrm51_10StopTimer(T_RRM_POWER_REQ);
    rr02_01StartCellSelection();
  } else if (vl_New && rrm58_27OneCellNewPlmnFound()) {
    rrm52_13CreIsBcchReq(2);
  }
  return nullptr;
}

RRM_HANDLER(rr04_05Sel_RR_GET_PLMN_REQ) {
  rrm_Take(pp_Object);
  rrm_SetFlag(RRM_ALL_PLMNS_SEARCH);
  if (v_rrm_TimerPowerReqRunning) rrm51_10StopTimer(T_RRM_POWER_REQ);
  // A fast start is broken off at layer 1, because a PLMN list needs a full campaign and not just
  // the BA carriers.
  if (v_rrm_FastPwr) {
    v_rrm_FastPwr = 0;
    rrm52_12CreInitReq();
  }
  v_rrm_BaListNoService = 0;
  rr02_15DelDataAndSendPowerReq();
  std::memset(&s_rrm_VisiblePlmnList, 0, sizeof s_rrm_VisiblePlmnList);
  rrm51_41ResetAllPowerLevListSearchStatus(6);
  return nullptr;
}

RRM_HANDLER(rr04_06Sel_RR_GET_HPLMN_REQ) {
  rrm_Take(pp_Object);
  // A home search is not started from selection; it is refused straight away.
  rrm54_26CreRrGetHplmnRej();
  return nullptr;
}

RRM_HANDLER(rr04_07Sel_RR_ESTABLISH_REQ) {
  rrm_Take(pp_Object);
  // Value 2 counts as no abort. Any other nonzero value means this request was already cancelled:
  // it is swallowed once without a release, and the mark is cleared for the next one.
  if (v_rrm_Abort == 2) v_rrm_Abort = 0;
  if (v_rrm_Abort == 0) {
    v_rrm_PowerReqIntervall = 0;
    rrm54_10CreRrRelInd(rrm_BodyAs<const T_rr_establish_req>(p_rrm_InFsmMsgPtr)->sapi, 3);
  } else {
    v_rrm_Abort = 0;
  }
  return nullptr;
}

RRM_HANDLER(rr04_08Sel_T_RRM_POWER_REQ) {
  rrm_Take(pp_Object);
  // Must be cleared before the new campaign, because rr04_03Sel_MPH_CCCH_IND drops everything
  // while it is set.
  v_rrm_TimerPowerReqRunning = 0;
  v_rrm_EmiGuardPowerReqRunning = 0;
  rrm_ClearFlag(RRM_EMI_GUARD_TIMER_RUNNING);
  v_hdkb_u8Flags = static_cast<u8>(v_hdkb_u8Flags & ~RRM_HDKB_CAMPAIGN);
  v_rrm_BaList = rrm54_01BaListFound();
  NewFullCampaign();
  return nullptr;
}

RRM_HANDLER(rr04_10Sel_T3122_EXPIRED) {
  rrm_Take(pp_Object);
  v_rrm_AccessAllowed = 1;
  rrm_SetFlag(RRM_EMERGENCY_CALL_ALLOWED);
  v_rrm_T3122Running = 0;
  const t_OperationDescriptor* s = rrm_ActiveState();
  // Also serves states other than Sel. The idle states and Gap report the regained access at once,
  // Sel and Emi just clear the mark, and any other state sets it so that the expiry is remembered.
  const bool vl_Report = s == s_rrm_Idl || s == s_rrm_Gap || s == s_rrm_I51 || s == s_rrm_I52;
  if (vl_Report) rrm_SendActInd();
  if (vl_Report || s == s_rrm_Sel || s == s_rrm_Emi) {
    rrm_ClearFlag(RRM_T3122_HAS_EXPIRED);
  } else {
    rrm_SetFlag(RRM_T3122_HAS_EXPIRED);
  }
  return nullptr;
}

RRM_HANDLER(rr04_11Sel_T_RRM_TIME_TO_READ_BCCH) {
  rrm_Take(pp_Object);
  v_rrm_TimerTimeToReadBcch = 0;
  Gd(GD_BCCH_TIMEOUT);
  // The cell may have left the list since the request, hence the lookup. Unlike bad frames, a
  // single timeout is enough for the blacklist.
  if (T_cell_info* c = rrm_FindCell(v_rrm_LastReqArfcn)) rrm60_12AddACellInBlackList(c);
  rr02_04SearchCell();
  return nullptr;
}
