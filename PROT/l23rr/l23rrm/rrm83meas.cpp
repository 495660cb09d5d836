// NC and extended measurements: which source (broadcast, PSI5, measurement
// order, cell change order) governs them, the Packet Measurement Order
// collected and stored, the measurement BA list, layer 1 driven, and the
// NC and extended reports filled for the encoder.
#include <cstring>
#include <initializer_list>

#include "rrm02camp.h"
#include "rrm30ptr.h"
#include "rtktimer.h"

// Decides which network source sets the NC reporting order and the extended measurement mode, then
// drives layer 1 and fills the reports accordingly. The NC record in force is rewritten on a cell
// change, on new broadcast data and on an NC reset. The two validity flags of the measurement
// order keep broadcast values from replacing what that order set. A complete order is decoded
// instance by instance into shared records, and its frequency changes are laid over a measurement
// list built from the broadcast BA. In the extended cycle, levels are ranked first, BSIC answers
// are then counted against the ranked cells, and the last answer triggers the report.
t_rrm_PmoNc s_rrm_PmoNc;
t_GprsPmoBits s_rrm_PmoInstanceBits;
t_rrm_BaListForMeas s_rrm_BaListForMeas;
// Extended carriers as copied before unsupported ones are removed from the order's list; report
// indices are positions in this copy, while measurement results are positions in the source's own
// list.
T_radio_freq_no a_rrm_UnfilteredExtFreqList[RRM_EXT_FREQS];
u8 v_rrm_UnfilteredBaLength;
u8 v_rrm_ExtMode;
// Armed once per complete order, so that the first instance carrying NC or extended data resets
// the stored record and later instances add to it.
u8 v_rrm_FirstInsForNc, v_rrm_FirstInsForExt;
// The one further cell on which the NC part of an order stays valid after the cell it was received
// on has been left.
u16 v_rrm_NextCellArfcnForPmo = RRM_ARFCN_NONE;

namespace {

enum : u8 { GMM_READY = 4, REPORT_TYPE_2 = 2, CELL_LIST_TOO_LONG = 2 };
enum : u32 {
  GD_EXT_ENCODE = 0x0C530200, GD_NC_MODE = 0x0C530500, GD_NC_SHORT = 0x0C530501, GD_PMO_INDEX = 0x0C530600, GD_PMO_DECODE = 0x0C530601,
  GD_PMO_EXT_FULL = 0x0C530602, GD_NC_ORDER = 0x0C530A00, GD_NOT_IN_LIST = 0x0C531F00,
};

void Gd(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }

// Compares pointers, so a state matches by being the same descriptor object, not by equal
// contents.
bool In(std::initializer_list<const t_OperationDescriptor*> l) {
  const t_OperationDescriptor* s = rrm_ActiveState();
  for (const t_OperationDescriptor* x : l)
    if (s == x) return true;
  return false;
}

T_cell_info* Camped() { return p_rrm_CampedCellPtr; }
T_radio_freq_no CampedArfcn() { return Camped() != nullptr ? Camped()->bcch_arfcn : RRM_ARFCN_NONE; }
bool Pbcch() { return Camped() != nullptr && rrm80_02PbcchPresentInCell(Camped()); }
bool GprsCell() { return Camped() != nullptr && rrm80_05GprsSupportedIncell(Camped()); }
bool Nc12(u8 o) { return o == RRM_NC1 || o == RRM_NC2; }
// PSI1 and PSI2 complete.
bool Psi1() { return s_rrm_PsiRcvFlags.Psi1 != 0; }
bool Psi2() { return s_rrm_PsiRcvFlags.Psi2 != 0; }
t_rrm_NcParamStruct& Nc() { return s_rrm_NcParamStruct; }

// The extended parameters in force: the order's, else PSI5's.
const t_rrm_ExtParamStruct& ExtSource() {
  return v_rrm_PmoValidForExtMeas == 1 ? s_rrm_PackMeasOrder : s_rrm_Psi5Msg.s_rrm_ExtParamStruct;
}

// Index 0 is a valid frequency index, so the zeroed count is what marks the entries as unused. A
// Bsic of 0xFF stands for "not decoded".
void ResetSyncResults() {
  v_rrm_ExtMeasFreqRequested = 0;
  v_rrm_BsicForExtMeasRecd = 0;
  for (t_rrm_SyncResult& r : s_rrm_SyncResult) r = {0, 0xFF, 0};
}

void StopT3178() {
  if (v_rrm_T3178Running) rrm51_10StopTimer(T3178);
}

// When T3178 ends, in kernel ticks; 0 when not started here.
u32 v_T3178End;

// The period code comes from the source in force, so the result changes when the order's validity
// flag does. Code 5 gives 60 << 5 = 1920 seconds, converted to ticks.
u32 T3178Ticks() { return rrm_ToTicks(rrm83_20InitExtReportTimer(rrm83_ExtReportPeriodCode()), RRM_UNIT_S); }

// On a miss *pp_Index keeps its old value, so callers use it only after a true result.
bool InLists(T_radio_freq_no vp_Arfcn, const T_radio_freq_no* pp_List, u8 vp_Max, u8* pp_Index) {
  for (u8 i = 0; i < vp_Max; ++i) {
    if (pp_List[i] == vp_Arfcn) {
      *pp_Index = i;
      return true;
    }
  }
  return false;
}

// The last PH_PACK_EXT_MEAS_CNF.
t_l1a_Ph_PackExtMeasCnf s_ExtMeasCnf;

// The confirmation is copied because the report is built later, when the incoming message is
// already a BSIC or sync error indication. A message of another type or too short leaves the
// previous copy in place.
void KeepExtMeasCnf() {
  const T_FsmMsg* m = p_rrm_InFsmMsgPtr;
  if (m != nullptr && m->v_OperationType == PH_PACK_EXT_MEAS_CNF &&
      m->v_Length >= sizeof(t_MsgHeader) + sizeof(t_l1a_Ph_PackExtMeasCnf)) {
    s_ExtMeasCnf = *rrm_BodyAs<const t_l1a_Ph_PackExtMeasCnf>(p_rrm_InFsmMsgPtr);
  }
}

}  // namespace

const u8 a_rrm_NcNonDrxTimer[8] = {0, 24, 48, 72, 96, 120, 144, 192};

// ---------------------------------------------------------------- NC parameters

void rrm83_12InitNcParamStructToDefault(t_rrm_NcParamStruct* p) {
  // Sets the periods only; NcOrder stays as the caller left it, so the order has to be stored
  // separately.
  p->NcRepPerValid = 1;
  p->NcNonDrxPeriod = 2;
  p->NcRepPeriodI = 7;
  p->NcRepPeriodT = 3;
}

// Leaves NcOrder alone as well. The 0xFF in NcNonDrxPeriod makes rrm83_27GetNcNonDrxValue return
// 0.
void rrm83_21InitNcParamStructToInvalid(t_rrm_NcParamStruct* p) {
  p->NcRepPerValid = 0;
  p->NcNonDrxPeriod = p->NcRepPeriodI = p->NcRepPeriodT = 0xFF;
}

// Takes over order and periods together. Periods have meaning only under NC1 and NC2, so any other
// order invalidates them whatever the source holds.
void rrm83_01UpdateNcParamStruct(t_rrm_NcParamStruct* pp_Source) {
  t_rrm_NcParamStruct& r = Nc();
  r.NcOrder = pp_Source->NcOrder;
  if (!Nc12(r.NcOrder)) {
    rrm83_21InitNcParamStructToInvalid(&r);
  } else if (pp_Source->NcRepPerValid != 1) {
    // The defaults are written into the caller's record too, for example the stored PSI5
    // parameters. From then on that source counts as having valid periods, and a later call takes
    // the copying branch.
    rrm83_12InitNcParamStructToDefault(pp_Source);
    rrm83_12InitNcParamStructToDefault(&r);
  } else {
    r.NcRepPerValid = pp_Source->NcRepPerValid;
    r.NcNonDrxPeriod = pp_Source->NcNonDrxPeriod;
    r.NcRepPeriodI = pp_Source->NcRepPeriodI;
    r.NcRepPeriodT = pp_Source->NcRepPeriodT;
  }
}

// The broadcast order in force, its record the default or invalid.
static void BroadcastOrder() {
  Nc().NcOrder = v_rrm_NetworkContolOrder;
  if (Nc12(Nc().NcOrder)) {
    rrm83_12InitNcParamStructToDefault(&Nc());
  } else {
    rrm83_21InitNcParamStructToInvalid(&Nc());
  }
}

// Brings layer 1 in line with the order in force. NC0 and NC1/NC2 finish at once; a reset first
// replaces the record by the broadcast order or NC0 and goes round again to act on it.
void rrm83_10StartNcMeas() {
  // A RESET settles on another order; it needs at most two more rounds.
  for (u8 round = 0; round < 3; ++round) {
    // A request goes to layer 1 in these four states only; in others the report flag is still
    // updated but nothing is sent.
    const bool vl_Send = In({s_rrm_I51, s_rrm_I52, s_rrm_Wae, s_rrm_Ptr});
    switch (Nc().NcOrder) {
      case RRM_NC0:
        // The cancelling request is tied to the flag, so repeated calls under NC0 do not send it
        // again.
        if (v_rrm_SendNcReport == 1) {
          v_rrm_SendNcReport = 0;
          if (vl_Send) rrm71_05CrePackNc12MeasReq();
        }
        return;
      case RRM_NC1:
      case RRM_NC2:
        v_rrm_SendNcReport = 1;
        if (vl_Send) rrm71_05CrePackNc12MeasReq();
        return;
      case RRM_NC_RESET:
        if (!Pbcch()) {
          if (GprsCell() && v_rrm_NMO != 255) {
            // Once the measurement order has given way, a reset has nothing left to undo. This
            // also ends the loop when the broadcast order is itself a reset: round one clears the
            // flag, round two returns here.
            if (v_rrm_PmoValidForNcMeas != 1) return;
            v_rrm_PmoValidForNcMeas = 0;
            BroadcastOrder();
          } else {
            v_rrm_PmoValidForNcMeas = 0;
            Nc().NcOrder = RRM_NC0;
            rrm83_21InitNcParamStructToInvalid(&Nc());
          }
        } else {
          const bool vl_Psi5Nc = s_rrm_Psi5Msg.NcMeasFlag == 1;
          // PSI5 can take over only when PSI1 and PSI2 are complete and it carries NC parameters.
          // Clearing the flag first means that a reset found in PSI5 itself returns in the next
          // round.
          if (Psi1() && Psi2() && vl_Psi5Nc && v_rrm_PmoValidForNcMeas == 1) {
            v_rrm_PmoValidForNcMeas = 0;
            rrm83_01UpdateNcParamStruct(&s_rrm_Psi5Msg.s_rrm_NcParamStruct);
          } else if (!Psi1() || (v_rrm_PmoValidForNcMeas == 1 && !Psi2()) || (Psi1() && Psi2() && !vl_Psi5Nc)) {
            Nc().NcOrder = RRM_NC0;
            rrm83_21InitNcParamStructToInvalid(&Nc());
            v_rrm_PmoValidForNcMeas = 0;
          } else {
            // Reached when the measurement order no longer governs and either PSI5 has NC
            // parameters or PSI2 is still incomplete; the reset order then stays in the record.
            return;
          }
        }
        break;
      default:
        Gd(GD_NC_ORDER);
        return;
    }
  }
}

// Lets NC1 and NC2 through only. A change to NC0 has to call rrm83_10StartNcMeas directly, or the
// cancelling request would not go out.
void rr44_03StartNcMeas() {
  if (rrm80_01IsGmmState(GMM_READY) && (rrm80_11IsNetworkCtrlOrder(RRM_NC1) || rrm80_11IsNetworkCtrlOrder(RRM_NC2))) {
    rrm83_10StartNcMeas();
  }
}

// Withdraws both dedicated sources, the measurement order and the cell change order, and falls
// back to the broadcast one. Only the records change here; no layer 1 request is made.
void rr44_04StopNcMeas() {
  v_rrm_PmoValidForNcMeas = 0;
  v_rrm_EntireNcReportSent = 0xFF;
  s_rrm_PackCellChOrder.NcParamStFlag = 0;
  s_rrm_PackCellChOrder.s_rrm_NcParamStruct.NcOrder = 0;
  if (Pbcch()) {
    if (Psi1() && Psi2() && s_rrm_Psi5Msg.NcMeasFlag == 1) {
      rrm83_01UpdateNcParamStruct(&s_rrm_Psi5Msg.s_rrm_NcParamStruct);
    } else if (Psi1() || !Psi2()) {
      Nc().NcOrder = RRM_NC0;
      rrm83_21InitNcParamStructToInvalid(&Nc());
    }
    return;
  }
  Nc().NcOrder = v_rrm_NetworkContolOrder;
  if (Nc12(Nc().NcOrder)) {
    s_rrm_PmoNc.NcMeasFlag = 1;
    rrm83_12InitNcParamStructToDefault(&Nc());
  }
}

void rr44_02ProcessPSI5() {
  if (In({s_rrm_Psa}) || v_rrm_GprsI52Flags.v_MeasOrder == 0) return;
  // A valid measurement order outranks PSI5, separately for the NC part and the extended part.
  if (s_rrm_Psi5Msg.NcMeasFlag == 1 && v_rrm_PmoValidForNcMeas != 1) {
    rrm83_01UpdateNcParamStruct(&s_rrm_Psi5Msg.s_rrm_NcParamStruct);
    // Calls the starter directly, not through rr44_03StartNcMeas, so that a PSI5 carrying NC0 can
    // also cancel reporting already under way.
    if (rrm80_01IsGmmState(GMM_READY)) rrm83_10StartNcMeas();
  }
  if (s_rrm_Psi5Msg.ExtMeasFlag == 1 && v_rrm_PmoValidForExtMeas != 1) rrm83_03SetExtParamFromPsi5();
}

void rr44_01ProcessPSI4() { rrm71_04CrePackIntMeasReq(); }

// ---------------------------------------------------------------- extended parameters

u16 rrm83_20InitExtReportTimer(u8 vp_Code) { return vp_Code < 8 ? static_cast<u16>(60u << vp_Code) : 0; }

u8 rrm83_ExtReportPeriodCode() {
  const t_rrm_ExtParamStruct& s = ExtSource();
  // Without a signalled period, code 5 applies, which is 1920 seconds.
  return s.ExtRepPeriodFlag == 1 ? s.ExtRepPeriod : 5;
}

// Timer and end tick are set together; rrm83_03SetExtParamFromPsi5 needs the end tick to tell how
// much of a running period is left.
void rrm83_StartT3178() {
  rrm51_09StartTimer(T3178);
  v_T3178End = v_Rtk_TickCounter + T3178Ticks();
}

void rrm83_03SetExtParamFromPsi5() {
  // With the pending mark cleared, BSIC answers still arriving for the previous cycle are ignored
  // by rrm83_15StoreSyncResults.
  v_rrm_ExtReportPending = 0;
  ResetSyncResults();
  v_rrm_ExtMode = s_rrm_Psi5Msg.s_rrm_ExtParamStruct.ExtMeasOrder;
  if (v_rrm_ExtMode == RRM_EM1) {
    std::memcpy(a_rrm_UnfilteredExtFreqList, s_rrm_Psi5Msg.s_rrm_ExtParamStruct.ExtFreqList,
                sizeof a_rrm_UnfilteredExtFreqList);
    // In this state the frequencies and mode are taken over, but the timer is neither started nor
    // shortened.
    if (In({s_rrm_Ptr})) return;
    // A running period is cut short to the new one, never lengthened.
    if (!v_rrm_T3178Running || static_cast<s32>(v_T3178End - v_Rtk_TickCounter) > static_cast<s32>(T3178Ticks())) {
      rrm83_StartT3178();
    }
  } else {
    StopT3178();
  }
}

void rr44_05StartExtMeas() {
  // A running period is left alone, since a restart on every call would keep pushing the next
  // measurement back.
  if (v_rrm_ExtMode == RRM_EM1 && !v_rrm_T3178Running) rrm83_StartT3178();
}

// Kind 0 ends the timer as well; other kinds discard the results of the current cycle but let the
// period run on.
void rr44_06StopExtMeas(u8 vp_Kind) {
  if (v_rrm_ExtMode != RRM_EM1 || v_rrm_L1aNotYetInPtr != 0) return;
  if (vp_Kind == 0) StopT3178();
  ResetSyncResults();
}

// T3178 ran out in GSM idle: extended measurements end there.
void rrm83_StopExtMeasMode1() {
  // The mode itself stays RRM_EM1, so rr44_05StartExtMeas can begin the cycle again later.
  if (v_rrm_ExtMode != RRM_EM1) return;
  v_rrm_ExtReportPending = 0;
  ResetSyncResults();
}

// ---------------------------------------------------------------- which source governs

void rrm83_26CheckMeasurementOrder() {
  // While T3174 runs, the parameters are left exactly as they are.
  if (v_rrm_T3174Running) return;
  t_rrm_NcParamStruct& r = Nc();
  if (!GprsCell()) {
    r.NcOrder = RRM_NC0;
    rrm83_21InitNcParamStructToInvalid(&r);
    v_rrm_ExtMode = RRM_EM0;
    StopT3178();
    return;
  }
  if (!Pbcch()) {
    if (v_rrm_PmoValidForNcMeas == 1) return;
    const u8 vl_Broadcast = v_rrm_NetworkContolOrder;
    // Layer 1 is involved only when reporting goes from off to on or from on to off. The start
    // goes through the READY check, while the stop must bypass it because that function refuses
    // NC0.
    if (!Nc12(r.NcOrder) && Nc12(vl_Broadcast)) {
      r.NcOrder = vl_Broadcast;
      rrm83_12InitNcParamStructToDefault(&r);
      rr44_03StartNcMeas();
    } else if (Nc12(r.NcOrder) && !Nc12(vl_Broadcast)) {
      r.NcOrder = RRM_NC0;
      rrm83_21InitNcParamStructToInvalid(&r);
      rrm83_10StartNcMeas();
    } else {
      // Nothing starts or stops here: a change from NC1 to NC2 keeps the periods and sends no
      // request. A broadcast reset is stored as NC0.
      r.NcOrder = vl_Broadcast == RRM_NC_RESET ? u8{RRM_NC0} : vl_Broadcast;
    }
    return;
  }
  if (v_rrm_GprsI52Flags.v_MeasOrder == 0) {
    // PSI5 is not in use on this cell, so whatever the measurement order does not cover is
    // switched off, NC and extended separately.
    if (v_rrm_PmoValidForNcMeas != 1) {
      r.NcOrder = RRM_NC0;
      rrm83_21InitNcParamStructToInvalid(&r);
      rrm83_10StartNcMeas();
    }
    if (v_rrm_PmoValidForExtMeas != 1) {
      v_rrm_ExtMode = RRM_EM0;
      StopT3178();
    }
    return;
  }
  // PSI5 is used only once PSI1 and PSI2 are both complete; until then the current parameters
  // stand.
  if (!Psi1() || !Psi2()) return;
  if (s_rrm_Psi5Msg.NcMeasFlag == 1 && v_rrm_PmoValidForNcMeas != 1) {
    rrm83_01UpdateNcParamStruct(&s_rrm_Psi5Msg.s_rrm_NcParamStruct);
    rrm83_07SetBaList(3);
    rr44_03StartNcMeas();
  }
  if (s_rrm_Psi5Msg.ExtMeasFlag == 1 && v_rrm_PmoValidForExtMeas != 1) rrm83_03SetExtParamFromPsi5();
}

// Rebuilds the measurement state after a cell change. The steps depend on each other: the validity
// of the measurement order on this cell is settled first, because the extended and NC choices
// below both read it.
void rrm83_04SetMeasModeForNewCell() {
  t_rrm_NcParamStruct& r = Nc();
  const T_radio_freq_no vl_Here = CampedArfcn();
  // NC0 is the starting point and stays in force if none of the sources further down applies.
  r.NcOrder = RRM_NC0;
  rrm83_21InitNcParamStructToInvalid(&r);
  v_rrm_EntireNcReportSent = 0xFF;
  v_rrm_ExtReportPending = 0xFF;
  ResetSyncResults();
  t_rrm_PackCellChOrder& o = s_rrm_PackCellChOrder;
  // A packet cell change order counts only on the cell it named; on any other cell it is dropped.
  const bool vl_PccoHere = v_rrm_PccoRecd == 1 && o.ArfcnTargetCell == vl_Here;
  if (v_rrm_PccoRecd == 1 && !vl_PccoHere) v_rrm_PccoRecd = 0;

  // The measurement order's validity on this cell.
  if (v_rrm_PmoRecd != 1) {
    if (v_rrm_PmoValidForNcMeas == 1) {
      v_rrm_PmoValidForNcMeas = 0;
    } else {
      v_rrm_PmoValidForExtMeas = 0;
    }
  } else if (v_rrm_CellArfcnForPmo != vl_Here) {
    // An order survives one cell change for its NC part. Received on 20, a move to 35 stores 35 as
    // the next cell; a move on to 50 then fails the comparison further down and the order ends. A
    // cell reached by packet cell change order is not recorded as that next cell.
    if (v_rrm_NextCellArfcnForPmo == RRM_ARFCN_NONE && !vl_PccoHere) {
      v_rrm_CellArfcnForPmo = RRM_ARFCN_NONE;
      v_rrm_NextCellArfcnForPmo = vl_Here;
    }
    // The order's frequency list, GPRS parameters and extended part belong to the cell it was
    // received on, so they are dropped even when its NC part carries over.
    s_rrm_PmoNc.NcFreqListFlag = 0;
    v_rrm_GprsParamRecdInPmo = 0;
    v_rrm_PmoValidForExtMeas = 0;
    if (v_rrm_PmoValidForNcMeas != 1) {
      v_rrm_PmoRecd = 0;
      v_rrm_CellArfcnForPmo = v_rrm_NextCellArfcnForPmo = RRM_ARFCN_NONE;
    }
  }
  if (v_rrm_PmoRecd == 1 && v_rrm_NextCellArfcnForPmo != RRM_ARFCN_NONE && v_rrm_NextCellArfcnForPmo != vl_Here) {
    v_rrm_NextCellArfcnForPmo = RRM_ARFCN_NONE;
    v_rrm_PmoRecd = v_rrm_PmoValidForNcMeas = 0;
  }

  // Extended measurements.
  const bool vl_PmoExt = v_rrm_PmoValidForExtMeas == 1;
  if (v_rrm_CellArfcnForPmo == vl_Here && vl_PmoExt) {
    // Still on the order's own cell: its extended parameters stay, and a running period is not
    // restarted.
    if (v_rrm_ExtMode == RRM_EM1 && !v_rrm_T3178Running) rrm83_StartT3178();
  } else if (!(vl_PmoExt && vl_Here == v_rrm_LastCampedArfcn) && Psi1() && Psi2() &&
             s_rrm_Psi5Msg.ExtMeasFlag == 1) {
    rrm83_03SetExtParamFromPsi5();
  } else {
    v_rrm_ExtMode = RRM_EM0;
    StopT3178();
  }

  // NC: the first source that applies.
  if (vl_PccoHere && o.NcParamStFlag == 1) {
    rrm83_01UpdateNcParamStruct(&o.s_rrm_NcParamStruct);
  } else if (rrm59_14IsRrCcoActive() && s_rrm_RrCellChangeOrder.arfcn == vl_Here) {
    r.NcOrder = s_rrm_RrCellChangeOrder.ncMode;
    if (Nc12(r.NcOrder)) {
      rrm83_12InitNcParamStructToDefault(&r);
    } else {
      rrm83_21InitNcParamStructToInvalid(&r);
    }
  } else if (v_rrm_PmoRecd == 1 && s_rrm_PmoNc.NcMeasFlag == 1 && v_rrm_PmoValidForNcMeas == 1) {
    rrm83_01UpdateNcParamStruct(&s_rrm_PmoNc.s_rrm_NcParamStruct);
  } else if (!Pbcch() && GprsCell()) {
    r.NcOrder = v_rrm_NetworkContolOrder;
    if (Nc12(r.NcOrder)) {
      s_rrm_PmoNc.NcMeasFlag = 1;
      rrm83_12InitNcParamStructToDefault(&r);
    }
  } else if (Pbcch() && Psi1() && Psi2() && (s_rrm_PsiRcvFlags.Psi1 & 0x80) && v_rrm_GprsI52Flags.v_MeasOrder &&
             s_rrm_Psi5Msg.NcMeasFlag == 1) {
    rrm83_01UpdateNcParamStruct(&s_rrm_Psi5Msg.s_rrm_NcParamStruct);
  }
  // The measurement list is rebuilt before reporting starts, so that it holds the new cell's
  // neighbours.
  rrm83_07SetBaList(3);
  rr44_03StartNcMeas();
}

// ---------------------------------------------------------------- the measurement order

namespace {

void EmptyNcList(t_rrm_NcFreqList& l) {
  l.NoOfRemovedFreq = l.NoOfFreq = 0;
  std::memset(l.RemovedFreqIndex, 0, sizeof l.RemovedFreqIndex);
  std::memset(l.Bsic, 0xFF, sizeof l.Bsic);
  for (u16& f : l.Freq) f = RRM_ARFCN_NONE;
  std::memset(l.CellSelectionParamFlag, 0, sizeof l.CellSelectionParamFlag);
}

// Clearing bitmap and counter is enough: the stored count is compared only when something has been
// received, and each instance buffer is overwritten on arrival.
void ClearCollection() {
  t_GprsPmoBits& b = s_rrm_PmoInstanceBits;
  b.PmoBitMap = b.PmoNumRcv = 0;
}

void NcInstance(const t_NcMeasParamsStructType& m) {
  t_rrm_PmoNc& o = s_rrm_PmoNc;
  o.NcMeasFlag = 1;
  o.s_rrm_NcParamStruct.NcOrder = m.NetworkCtlOrd;
  // The first NC instance discards the previous order's periods and list. Later instances can
  // raise the list flag but not clear it, so a list in any one instance is kept.
  if (v_rrm_FirstInsForNc == 1) {
    v_rrm_FirstInsForNc = 0;
    v_rrm_PmoValidForNcMeas = 1;
    rrm83_12InitNcParamStructToDefault(&o.s_rrm_NcParamStruct);
    EmptyNcList(o.s_rrm_NcFreqList);
    o.NcFreqListFlag = m.NcFreqListFlag;
  } else if (m.NcFreqListFlag == 1) {
    o.NcFreqListFlag = 1;
  }
  // Signalled periods replace the defaults set above; an instance without them leaves earlier
  // values standing.
  if (m.DrxFlag == 1) {
    o.s_rrm_NcParamStruct.NcRepPerValid = 1;
    o.s_rrm_NcParamStruct.NcNonDrxPeriod = m.s_NcParamsStruct.NcNonDrxPeriod;
    o.s_rrm_NcParamStruct.NcRepPeriodI = m.s_NcParamsStruct.NcRepPerI;
    o.s_rrm_NcParamStruct.NcRepPeriodT = m.s_NcParamsStruct.NcRepPerT;
  }
  if (m.NcFreqListFlag == 1) rrm84_12InitGprsParams(&o.s_rrm_NcFreqList, &m.s_NcFreqList);
}

void ExtInstance(const t_ExtMeasParamsStructType& m) {
  t_rrm_ExtParamStruct& e = s_rrm_PackMeasOrder;
  s_rrm_PmoNc.ExtMeasFlag = 1;
  v_rrm_ExtMode = m.ExtMeasOrder;
  e.ExtMeasOrder = m.ExtMeasOrder;
  // Sets defaults for all optional fields, which rrm83_11InitExtStruct then overwrites only where
  // the instance carries a value.
  if (v_rrm_FirstInsForExt == 1) {
    v_rrm_FirstInsForExt = 0;
    v_rrm_PmoValidForExtMeas = 1;
    v_rrm_ExtReportPending = 0;
    ResetSyncResults();
    e.ExtRepTypeFlag = 1;
    e.ExtRepType = 0;
    e.ExtRepPeriodFlag = 1;
    e.ExtRepPeriod = 5;
    e.NumExtFreq = 0;
    e.u.s_Int.IntFreqFlag = 0;
    e.u.s_Int.IntFreq = 0xFF;
    for (u16& f : e.ExtFreqList) f = RRM_ARFCN_NONE;
  }
  if (m.ExtMeasOrder != RRM_EM1) return;
  rrm83_11InitExtStruct(m.s_Em1Info);
  const t_Em1StructType& i = m.s_Em1Info;
  bool vl_Full = false;
  for (u8 g = 0; g < i.ExtFreqListLen && g < RRM_EXT_GROUPS; ++g) {
    const t_ExtFreqListType& f = i.s_ExtFreqList[g];
    // Each group is a start frequency followed by cumulative differences modulo 1024. Start 1000
    // with differences 30 and 5 gives 1000, 6 and 11, so a group yields one carrier more than its
    // count of differences.
    u16 vl_Freq = f.StartFreq & 0x3FF;
    const u8 vl_Diffs = f.NrOfFreq < RRM_FREQ_DIFFS ? f.NrOfFreq : u8{RRM_FREQ_DIFFS};
    for (u8 k = 0; k <= vl_Diffs; ++k) {
      if (k > 0) vl_Freq = static_cast<u16>((vl_Freq + f.FreqDiff[k - 1]) % 1024);
      // The break leaves only the current group; any following group meets the same full list on
      // its first carrier.
      if (e.NumExtFreq >= RRM_EXT_FREQS) {
        vl_Full = true;
        break;
      }
      T_radio_freq_no a = vl_Freq;
      rrm51_33SetPCS1900Bit(&a);
      e.ExtFreqList[e.NumExtFreq++] = a;
    }
  }
  if (vl_Full) Gd(GD_PMO_EXT_FULL);
  // Must precede the removal of unsupported carriers, because rrm83_31ReturnUnfilteredListIndex
  // looks extended carriers up in this copy.
  std::memcpy(a_rrm_UnfilteredExtFreqList, e.ExtFreqList, sizeof a_rrm_UnfilteredExtFreqList);
  e.NumExtFreq = rrm57_53RemoveUnsupportedARFCNs(e.ExtFreqList, RRM_EXT_FREQS);
}

}  // namespace

// Overwrites just the fields the instance signals, so values from defaults or earlier instances
// survive. An absent interference frequency is marked 0xFF.
void rrm83_11InitExtStruct(const t_Em1StructType& rp_Em1) {
  t_rrm_ExtParamStruct& e = s_rrm_PackMeasOrder;
  if (rp_Em1.ExtRepTypeFlag == 1) {
    e.ExtRepTypeFlag = 1;
    e.ExtRepType = rp_Em1.ExtRepType;
    if (e.ExtRepType == 1) e.u.NccPermitted = rp_Em1.u_NccIntFreq.NccPermitted;
    if (e.ExtRepType == REPORT_TYPE_2) {
      e.u.s_Int.IntFreqFlag = rp_Em1.u_NccIntFreq.s_IntFreqStruct.IntFreqFlag;
      e.u.s_Int.IntFreq = e.u.s_Int.IntFreqFlag ? rp_Em1.u_NccIntFreq.s_IntFreqStruct.IntFreq : 0xFF;
    }
  }
  if (rp_Em1.ExtRepPeriodFlag == 1) {
    e.ExtRepPeriodFlag = 1;
    e.ExtRepPeriod = rp_Em1.ExtRepPeriod;
  }
}

// Stores one instance and returns true only when it completes the set and every instance decodes.
// False therefore also covers the ordinary case of waiting for more.
bool rrm83_06DecodeStorePackMeasOrder(const u8* pp_Block, u16 vp_Size) {
  if (vp_Size < 3) return false;
  const u16 vl_Size = vp_Size < RRM_PMO_OCTETS ? vp_Size : u16{RRM_PMO_OCTETS};
  const u32 vl_Bits = 8u * vl_Size;
  u32 vl_At = 8;
  const u32 vl_Tlli = rrm87_51GetBitsAndCheckOverflow(pp_Block, &vl_At, 1, vl_Bits);
  // Skips to the instance index. Without the TLLI flag, index and count end at bit 21, within the
  // three octets required above; with it they end at bit 48, so a shorter block is caught by the
  // range check.
  vl_At += vl_Tlli == 1 ? 33 : 6;
  const u32 vl_Index = rrm87_51GetBitsAndCheckOverflow(pp_Block, &vl_At, 3, vl_Bits);
  const u32 vl_Count = rrm87_51GetBitsAndCheckOverflow(pp_Block, &vl_At, 3, vl_Bits);
  if (vl_Index > 7 || vl_Count > 7) return false;  // the header ran past the block
  if (vl_Index > vl_Count) {
    Gd(GD_PMO_INDEX);
    return false;
  }
  t_GprsPmoBits& b = s_rrm_PmoInstanceBits;
  // A different count means that the stored instances belong to another order, so collection
  // begins again with this block.
  if (b.PmoNumRcv != 0 && b.PmoCount != vl_Count) ClearCollection();
  b.PmoCount = static_cast<u8>(vl_Count);
  // A repeated instance refreshes its buffer but is counted once, otherwise a repetition could
  // pass for a missing instance.
  if ((b.PmoBitMap & (1u << vl_Index)) == 0) {
    b.PmoBitMap = static_cast<u8>(b.PmoBitMap | 1u << vl_Index);
    ++b.PmoNumRcv;
  }
  // The whole buffer is filled first because decoding always covers RRM_PMO_OCTETS; octets of a
  // longer earlier block must not show through behind a short one.
  std::memset(b.PmoInst[vl_Index], 0x2B, RRM_PMO_OCTETS);
  std::memcpy(b.PmoInst[vl_Index], pp_Block, vl_Size);
  // The count field is the highest index, not the number of instances: a value of 2 means that 0,
  // 1 and 2 are needed.
  if (b.PmoNumRcv < vl_Count + 1) return false;

  t_rrm_PmoNc& o = s_rrm_PmoNc;
  o.PmoIndex = static_cast<u8>(vl_Index);
  o.PmoCount = static_cast<u8>(vl_Count);
  for (u8 i = 0; i <= vl_Count; ++i) {
    // Decoding runs in index order whatever the order of arrival. Each pass uses the same message
    // structure, so its contents are taken over before the next pass.
    if (rrm85_01Csn1InitMsgDecode(RRM_CSN_PMO, b.PmoInst[i], RRM_PMO_OCTETS) != 0) {
      Gd(GD_PMO_DECODE);
      ClearCollection();
      return false;
    }
    const t_PakMeasOrdType& m = s_rrm_PakDLinkMsg.s_PakMeasOrd;
    if (i == 0) {
      o.PageMode = m.PageMode;
      v_rrm_GprsParamRecdInPmo = 0;
      v_rrm_FirstInsForNc = v_rrm_FirstInsForExt = 1;
      o.NcMeasFlag = o.ExtMeasFlag = 0;
    }
    if (m.NcMeasFlag == 1) NcInstance(m.s_NcMeasParams);
    if (m.ExtMeasFlag == 1) ExtInstance(m.s_ExtMeasParamsStruct);
  }
  ClearCollection();
  return true;
}

// ---------------------------------------------------------------- the measurement BA list

namespace {

T_radio_freq_no* IdleBa() { return s_rrm_IdleBaCells.rf_nei_cell_channels; }

u8 Length(const T_radio_freq_no* pp_List, u8 vp_Max) { return rrm83_18SetIndexOfListToInvalid(pp_List, vp_Max); }

}  // namespace

void rrm83_IdleBaFromMeasList() {
  t_rrm_BaListForMeas& m = s_rrm_BaListForMeas;
  u8 n = 0;
  // Stops one entry short so that the list always ends with RRM_ARFCN_NONE. Gaps close up here, so
  // positions no longer match those in the measurement list.
  for (u8 i = 0; i < RRM_MEAS_BA && n < RRM_BA_SIZE - 1; ++i) {
    if (m.ValidFreq[i] == 1 && m.Arfcn[i] != RRM_ARFCN_NONE) IdleBa()[n++] = m.Arfcn[i];
  }
  for (u8 i = n; i < RRM_BA_SIZE; ++i) IdleBa()[i] = RRM_ARFCN_NONE;
}

// Lays an order's changes over the list from position vp_After. Entries are invalidated, not
// deleted, so positions stay stable. With 10, 20, 30 in place, removing index 1 and adding 30 and
// 40 after 3 gives 10, 20, 30, 30, 40 with validity 1, 0, 0, 1, 1.
void rrm83_AppendOrderList(const t_rrm_NcFreqList& l, u8 vp_After) {
  t_rrm_BaListForMeas& m = s_rrm_BaListForMeas;
  // Removal indices refer to the list before additions, so they are applied first.
  for (u8 i = 0; i < l.NoOfRemovedFreq && i < RRM_NC_LIST; ++i) {
    const u8 k = l.RemovedFreqIndex[i];
    if (k < RRM_MEAS_BA) m.ValidFreq[k] = 0;
  }
  u8 w = vp_After;
  for (u8 i = 0; i < l.NoOfFreq && i < RRM_NC_LIST && w < RRM_MEAS_BA; ++i, ++w) {
    T_radio_freq_no a = l.Freq[i];
    rrm51_33SetPCS1900Bit(&a);
    // An earlier entry for the same carrier is switched off, which leaves one valid entry per
    // carrier.
    for (u8 k = 0; k < w; ++k)
      if (m.Arfcn[k] == a) m.ValidFreq[k] = 0;
    m.Arfcn[w] = a;
    m.ValidFreq[w] = 1;
  }
  for (; w < RRM_MEAS_BA; ++w) {
    m.Arfcn[w] = RRM_ARFCN_NONE;
    m.ValidFreq[w] = 0;
  }
}

// Kind 3 rebuilds the list from the unfiltered BA, kind 1 applies the stored order on top of it,
// and kind 2 fetches the broadcast BA afresh. Kind 1 relies on the unfiltered length and positions
// that kind 3 sets up.
void rrm83_07SetBaList(u8 vp_Kind) {
  t_rrm_BaListForMeas& m = s_rrm_BaListForMeas;
  if (!Pbcch() && v_rrm_GprsParamRecdInPmo == 1) rrm80_16ChangeParamsToGprs();
  switch (vp_Kind) {
    case 1: {
      for (u8 i = 0; i < RRM_MEAS_BA; ++i) m.ValidFreq[i] = i < v_rrm_BaLength ? 1 : 0;
      rrm83_AppendOrderList(s_rrm_PmoNc.s_rrm_NcFreqList, v_rrm_UnfilteredBaLength);
      // Carriers of bands the handset lacks are not measured.
      for (u8 i = 0; i < RRM_MEAS_BA; ++i) {
        if (m.ValidFreq[i] && rrm64_06ArfcnInWhichBand(m.Arfcn[i]) == 0) m.ValidFreq[i] = 0;
      }
      // Writes the result back to the idle BA, so idle mode uses the same neighbours as the
      // measurements.
      rrm83_IdleBaFromMeasList();
      break;
    }
    case 2:
      if (!Pbcch()) {
        rrm57_10StoreSysinfo2();
        rrm63_02CreMultiCtxReq(5);
      } else {
        rrm40_53UpdateBalist();
      }
      // Counted only after the BA has been stored again, since the validity marks below depend on
      // it.
      v_rrm_BaLength = Length(IdleBa(), RRM_BA_SIZE);
      for (u8 i = 0; i < RRM_MEAS_BA; ++i) {
        m.Arfcn[i] = i < RRM_BA_SIZE ? IdleBa()[i] : RRM_ARFCN_NONE;
        m.ValidFreq[i] = i < v_rrm_BaLength ? 1 : 0;
      }
      break;
    case 3: {
      const T_radio_freq_no* u = s_rrm_UnfilteredIdleBaCells.rf_nei_cell_channels;
      v_rrm_BaLength = Length(IdleBa(), RRM_BA_SIZE);
      v_rrm_UnfilteredBaLength = Length(u, RRM_BA_SIZE);
      for (u8 i = 0; i < RRM_MEAS_BA; ++i) {
        m.Arfcn[i] = i < RRM_BA_SIZE ? u[i] : RRM_ARFCN_NONE;
        m.ValidFreq[i] = i < v_rrm_UnfilteredBaLength ? 1 : 0;
      }
      break;
    }
    default: break;
  }
}

// Rebuilds from the broadcast BA before applying changes, so that those of an earlier order do not
// add up. A list from a cell change order to this cell takes precedence over the measurement
// order's, and the layer 1 request goes out last, with the final list.
void rrm83_29UpdateBaListPmoPcco() {
  v_rrm_BaLength = rrm57_53RemoveUnsupportedARFCNs(IdleBa(), RRM_BA_SIZE);
  rrm83_07SetBaList(3);
  const t_rrm_PackCellChOrder& o = s_rrm_PackCellChOrder;
  if (v_rrm_PccoRecd == 1 && o.ArfcnTargetCell == CampedArfcn() && o.NcFreqFlag == 1) {
    rrm84_14ModifyBaListDueToPcco();
  } else if (v_rrm_PmoRecd == 1 && s_rrm_PmoNc.NcFreqListFlag == 1) {
    rrm83_07SetBaList(3);
    rrm83_07SetBaList(1);
  }
  rrm63_02CreMultiCtxReq(5);
}

// Uses the same precedence as rrm83_29UpdateBaListPmoPcco, so that cell parameters and frequencies
// come from the same order.
void rrm83_30UpdateCellListPmoPcco() {
  const t_rrm_PackCellChOrder& o = s_rrm_PackCellChOrder;
  if (v_rrm_PccoRecd == 1 && o.ArfcnTargetCell == CampedArfcn() && o.NcFreqFlag == 1) {
    rrm84_15InitGprsParamRecdinPcco();
  } else if (v_rrm_PmoRecd == 1 && s_rrm_PmoNc.NcFreqListFlag == 1) {
    rrm83_24InitGprsParamRecdinPmo();
  }
}

bool rrm83_25CellInNcFreqList(T_radio_freq_no vp_Arfcn) {
  const t_rrm_BaListForMeas& m = s_rrm_BaListForMeas;
  for (u16 i = 0; i <= v_rrm_BaLength && i < RRM_MEAS_BA; ++i) {
    if (m.ValidFreq[i] == 1 && m.Arfcn[i] == vp_Arfcn) return true;
  }
  return false;
}

// Only counts the entries before the first RRM_ARFCN_NONE and writes nothing. A list without that
// mark gives vp_Max.
u8 rrm83_18SetIndexOfListToInvalid(const T_radio_freq_no* pp_List, u8 vp_Max) {
  u8 n = 0;
  while (n < vp_Max && pp_List[n] != RRM_ARFCN_NONE) ++n;
  return n;
}

// Turns a carrier into the index used in reports: kind 1 searches the extended list, any other
// kind the order's NC list and then the unfiltered BA.
u8 rrm83_31ReturnUnfilteredListIndex(T_radio_freq_no vp_Arfcn, u8 vp_List) {
  u8 i = 0;
  if (vp_List == 1) {
    if (InLists(vp_Arfcn, a_rrm_UnfilteredExtFreqList, RRM_EXT_FREQS, &i)) return i;
  } else {
    const t_rrm_NcFreqList& l = s_rrm_PmoNc.s_rrm_NcFreqList;
    if (v_rrm_PmoRecd == 1 && s_rrm_PmoNc.NcFreqListFlag == 1 &&
        InLists(vp_Arfcn, l.Freq, l.NoOfFreq < RRM_NC_LIST ? l.NoOfFreq : u8{RRM_NC_LIST}, &i)) {
      return i;
    }
    if (InLists(vp_Arfcn, s_rrm_UnfilteredIdleBaCells.rf_nei_cell_channels, RRM_BA_SIZE, &i)) return i;
  }
  // A miss is signalled through the defence call and yields 0, which is also the index of the
  // first entry.
  Gd(GD_NOT_IN_LIST);
  return 0;
}

bool rrm83_17NCCPermitted(u8 vp_Index) {
  if (vp_Index >= 6) return false;
  // The NCC is the upper three bits of the six-bit BSIC: 43 is 101 011, so NCC 5, and bit 5 of the
  // mask decides. An undecoded 0xFF would read as NCC 7, so the caller excludes it beforehand.
  const u8 vl_Ncc = (s_rrm_SyncResult[vp_Index].Bsic >> 3) & 7;
  return (ExtSource().u.NccPermitted >> vl_Ncc & 1) != 0;
}

u8 rrm83_27GetNcNonDrxValue() {
  const u8 c = Nc().NcNonDrxPeriod;
  // The invalid code 0xFF gives 0; the default code 2 gives 48.
  return c < 8 ? a_rrm_NcNonDrxTimer[c] : 0;
}

// ---------------------------------------------------------------- the extended cycle

void rrm83_16FindSixStrongestCells() {
  KeepExtMeasCnf();
  const t_l1a_Ph_PackExtMeasCnf& c = s_ExtMeasCnf;
  const u8 n = c.NbMeas_EM < PH_PACK_EM_MAX ? c.NbMeas_EM : u8{PH_PACK_EM_MAX};
  u8 vl_Level[PH_PACK_EM_MAX] = {};
  for (u8 i = 0; i < n; ++i) vl_Level[i] = c.RxLev_EM[i] == 0xFF ? 0 : c.RxLev_EM[i];
  bool vl_Taken[PH_PACK_EM_MAX] = {};
  v_rrm_ExtMeasFreqRequested = n < 6 ? n : 6;
  for (u8 k = 0; k < v_rrm_ExtMeasFreqRequested; ++k) {
    u8 vl_Best = 0xFF;
    for (u8 i = 0; i < PH_PACK_EM_MAX; ++i) {
      // The strict comparison lets the lower index win a tie. Unused entries beyond n have level 0
      // and higher indices, so they are not picked ahead of a measured one.
      if (!vl_Taken[i] && (vl_Best == 0xFF || vl_Level[i] > vl_Level[vl_Best])) vl_Best = i;
    }
    vl_Taken[vl_Best] = true;
    s_rrm_SyncResult[k] = {vl_Best, 0xFF, vl_Level[vl_Best]};
  }
}

bool rrm83_28BsicIndForExtMeas(u8 vp_Kind) {
  const T_radio_freq_no vl_Arfcn = vp_Kind == 0 ? rrm_BodyAs<const Ph_BsicInd_t>(p_rrm_InFsmMsgPtr)->Arfcn
                                                : rrm_BodyAs<const Ph_SyncErrorInd_t>(p_rrm_InFsmMsgPtr)->Arfcn;
  const t_rrm_ExtParamStruct& s = ExtSource();
  for (u8 i = 0; i < v_rrm_ExtMeasFreqRequested && i < 6; ++i) {
    const u8 k = s_rrm_SyncResult[i].FreqIndex;
    if (k < RRM_EXT_FREQS && s.ExtFreqList[k] == vl_Arfcn) return true;
  }
  return false;
}

void rrm83_15StoreSyncResults(u8 vp_Kind) {
  // Answers count only while a cycle is waiting and only for a ranked carrier; BSIC indications
  // for other purposes are left out.
  if (v_rrm_ExtReportPending != 1 || !rrm83_28BsicIndForExtMeas(vp_Kind)) return;
  const T_radio_freq_no vl_Arfcn = vp_Kind == 0 ? rrm_BodyAs<const Ph_BsicInd_t>(p_rrm_InFsmMsgPtr)->Arfcn
                                                : rrm_BodyAs<const Ph_SyncErrorInd_t>(p_rrm_InFsmMsgPtr)->Arfcn;
  const t_rrm_ExtParamStruct& s = ExtSource();
  // Failures count as well as successes, so a cell that cannot be decoded does not hold up the
  // report.
  ++v_rrm_BsicForExtMeasRecd;
  for (u8 i = 0; i < v_rrm_ExtMeasFreqRequested && i < 6; ++i) {
    const u8 k = s_rrm_SyncResult[i].FreqIndex;
    if (k >= RRM_EXT_FREQS || s.ExtFreqList[k] != vl_Arfcn) continue;
    s_rrm_SyncResult[i].Bsic = vp_Kind == 0 ? rrm_BodyAs<const Ph_BsicInd_t>(p_rrm_InFsmMsgPtr)->Bsic & 0x3F : 0xFF;
    break;
  }
  if (v_rrm_BsicForExtMeasRecd < v_rrm_ExtMeasFreqRequested) return;
  // Cleared before sending, so a late answer cannot trigger a second report for the same cycle.
  v_rrm_ExtReportPending = 0;
  if (!In({s_rrm_Psa, s_rrm_Cch})) rrm83_02SendExtMeas();
}

void rrm83_14InitIntfField() {
  t_ExtMeasRepStructType& r = s_rrm_PackExtMeasReport;
  r.TnFlag = 0;
  std::memset(r.TnFlagArray, 0, sizeof r.TnFlagArray);
  std::memset(r.TnILevelArray, 0xFF, sizeof r.TnILevelArray);
  r.NoOfMeas = 0;
}

// Fills the report by type. Type 2 gives interference per timeslot and levels in list order
// without BSIC; the other types use the ranked cells.
void rrm83_13FormulateExtReport() {
  KeepExtMeasCnf();
  const t_l1a_Ph_PackExtMeasCnf& c = s_ExtMeasCnf;
  const t_rrm_ExtParamStruct& s = ExtSource();
  t_ExtMeasRepStructType& r = s_rrm_PackExtMeasReport;
  rrm83_14InitIntfField();
  r.ExtRepType = s.ExtRepType;
  auto add = [&](u8 vp_Index, u8 vp_Level, u8 vp_BsicFlag, u8 vp_Bsic) {
    // Entries beyond the report's capacity are dropped; ranked cells are added strongest first, so
    // the weakest go.
    if (r.NoOfMeas >= RRM_EXT_MEAS) return;
    r.s_NcMeasList[r.NoOfMeas++] = {vp_Index, vp_BsicFlag, vp_Bsic, vp_Level};
  };
  if (s.ExtRepType == REPORT_TYPE_2) {
    for (u8 tn = 0; tn < 8; ++tn) {
      // 0xFF marks a timeslot without a measurement; it keeps the cleared flag and the 0xFF level
      // set by rrm83_14InitIntfField.
      if (c.IntMeas_EM[tn] == 0xFF) continue;
      r.TnFlag = 1;
      r.TnFlagArray[tn] = 1;
      r.TnILevelArray[tn] = c.IntMeas_EM[tn];
    }
    const u8 n = c.NbMeas_EM < PH_PACK_EM_MAX ? c.NbMeas_EM : u8{PH_PACK_EM_MAX};
    for (u8 i = 0; i < n && i < RRM_EXT_FREQS; ++i) {
      if (s.ExtFreqList[i] == RRM_ARFCN_NONE) continue;
      add(rrm83_31ReturnUnfilteredListIndex(s.ExtFreqList[i], 1), c.RxLev_EM[i], 0, 0xFF);
    }
    return;
  }
  for (u8 i = 0; i < v_rrm_ExtMeasFreqRequested && i < 6; ++i) {
    const t_rrm_SyncResult& y = s_rrm_SyncResult[i];
    if (y.FreqIndex >= RRM_EXT_FREQS) continue;
    const u8 vl_Index = rrm83_31ReturnUnfilteredListIndex(s.ExtFreqList[y.FreqIndex], 1);
    if (s.ExtRepType == 1) {
      // Type 1 needs a decoded BSIC with a permitted NCC, while the other types also report
      // undecoded cells, with the BSIC flag at 0.
      if (y.Bsic != 0xFF && rrm83_17NCCPermitted(i)) add(vl_Index, y.RxLev, 1, y.Bsic);
    } else {
      add(vl_Index, y.RxLev, y.Bsic == 0xFF ? 0 : 1, y.Bsic);
    }
  }
}

void rrm83_02SendExtMeas() {
  if (v_rrm_ExtMode != RRM_EM1) return;
  rrm83_13FormulateExtReport();
  // Set ahead of the encoder call, which is made only after the report record is complete.
  v_rrm_Csn1EncodInitFlag = 1;
  if (rrm86_10Csn1EncodMain(RRM_CSN_MEAS_REPORT, RRM_REPORT_EXT) < 0) {
    Gd(GD_EXT_ENCODE);
    return;
  }
  // A control block is requested only when MAC is ready; otherwise the function ends after
  // encoding.
  if (rrm80_04MacStatus()) rrm70_03CreSendCtrlBlockReq();
}

// ---------------------------------------------------------------- the NC report

namespace {

// The BSIC of a reported neighbour: for the cell's own BA part on CCCH when
// its BSIC is known.
void SetReportBsic(t_NcMeasListType& e, T_radio_freq_no vp_Arfcn, u8 vp_MeasIndex) {
  e.BsicFlag = 0;
  e.Bsic_N = 0xFF;
  const T_cell_info* c = rrm_FindCell(vp_Arfcn);
  if (c == nullptr || Pbcch() || rrm_SyncStatus(c) != RRM_SYNC_OK) return;
  // Positions below the unfiltered BA length come from the cell's own BA; carriers appended by an
  // order lie behind it and are reported without a BSIC.
  if (vp_MeasIndex < v_rrm_UnfilteredBaLength) {
    e.BsicFlag = 1;
    e.Bsic_N = c->bsic & 0x3F;
  }
}

}  // namespace

// Fills the NC report from the layer 1 indication and returns false if the message is too short or
// the order in force is neither NC1 nor NC2.
bool rrm83_05CrePackNCMeasReport() {
  // The count follows the entries: an indication shorter than the whole
  // record is refused before anything of the report is written.
  const T_FsmMsg* pl_In = p_rrm_InFsmMsgPtr;
  if (pl_In == nullptr || pl_In->v_Length < sizeof(t_MsgHeader) + sizeof(t_l1a_Ph_PackNc12MeasInd)) {
    Gd(GD_NC_SHORT);
    return false;
  }
  const auto* in = rrm_BodyAs<const t_l1a_Ph_PackNc12MeasInd>(p_rrm_InFsmMsgPtr);
  t_NcMeasRepStructType& r = s_rrm_PackNcMeasReport;
  if (rrm80_11IsNetworkCtrlOrder(RRM_NC1)) {
    r.NcMode = 0;
  } else if (rrm80_11IsNetworkCtrlOrder(RRM_NC2)) {
    r.NcMode = 1;
  } else {
    Gd(GD_NC_MODE);
    return false;
  }
  r.RxLevServCell = in->Serving.RxLev;
  // An interference value of 0xFF means there is none, so flag and value are set from the same
  // test.
  r.InterferenceFlag = in->IntMeas_NC < 0xFF ? 1 : 0;
  r.InterferenceServingCell = in->IntMeas_NC < 0xFF ? in->IntMeas_NC : 0xFF;
  r.NoOfNcMeas = 0;
  const t_rrm_BaListForMeas& m = s_rrm_BaListForMeas;
  const u8 n = in->NbMeasNear < PH_PACK_NEAR_MAX ? in->NbMeasNear : u8{PH_PACK_NEAR_MAX};
  for (u8 i = 0; i < n && r.NoOfNcMeas < RRM_NC_MEAS; ++i) {
    const Measure_t& x = in->MeasNear[i];
    u8 k = 0;
    while (k < RRM_MEAS_BA && !(m.ValidFreq[k] == 1 && m.Arfcn[k] == x.Arfcn)) ++k;
    // A neighbour without a valid list entry is skipped before a report slot is taken, so the
    // report has no gaps.
    if (k == RRM_MEAS_BA) continue;
    t_NcMeasListType& e = r.s_NcMeasList[r.NoOfNcMeas++];
    e.Frequency_N = rrm83_31ReturnUnfilteredListIndex(x.Arfcn, 0);
    e.RxLev_N = x.RxLev;
    SetReportBsic(e, x.Arfcn, k);
  }
  return true;
}

// ---------------------------------------------------------------- rrm80

bool rrm80_04MacStatus() { return v_rrm_MacIsReady == 1; }

// Derives GPRS reselection parameters from the GSM ones for a cell without a PBCCH, where
// rrm83_07SetBaList calls it when an order brought GPRS parameters.
void rrm80_16ChangeParamsToGprs() {
  v_rrm_C32Qual = 0;
  v_rrm_GprsCellReselectHysteresis = static_cast<u8>(v_rrm_CellReselectHysteresis);
  v_rrm_RaReselHysteresis = static_cast<u8>(v_rrm_CellReselectHysteresis);
  const T_cell_info* s = Camped();
  for (T_cell_info& c : a_rrm_CellList) {
    // The first free entry ends the cell list, so cells are expected without gaps.
    if (c.bcch_arfcn == RRM_ARFCN_NONE) break;
    c.c31 = 0;
    // Neighbour offsets become relative to the serving cell, kept in six bits: 5 against a serving
    // offset of 8 gives 61. The serving cell's own offset must stay unchanged, as the other
    // entries are computed from it.
    if (&c != s && s != nullptr) c.cell_reselect_offset = (c.cell_reselect_offset - s->cell_reselect_offset) & 0x3F;
    c.priority_class = 0;
    c.bsic_recieved_from_nw = 255;
    c.cell_bar_access_2 = (c.flags & RRM_CELL_BAR_ACCESS) && c.cell_bar_qualify ? 1 : 0;
    c.exc_acc = 0;
  }
}
