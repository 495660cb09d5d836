// What RR's files still to come provide, in one list: the state tables of
// the idle, access, dedicated and GPRS states (for now their deferral row
// and the fallback), the handlers of fallback rows, and the functions the
// built files call. A file that builds one of these removes it here.
// Handlers do nothing and keep the state; functions do the least their
// callers need, as said at each.
#include <cstring>
#include <utility>

#include "rrm0int.h"
#include "rrm40gprs.h"
#include "rrm99pending.h"

#define SAVE(list) {{.p_OpTypeToMemorize = list}, nullptr, RTK_OP_SAVE}
#define COMMON {{nullptr}, s_rrm_Common, RTK_OP_CONTINUE}
#define RRM_STATE(name) const t_OperationDescriptor name[] = {COMMON}
#define RRM_STATE_SAVE(name, list) const t_OperationDescriptor name[] = {SAVE(list), COMMON}

// ---------------------------------------------------------------- states

RRM_STATE(s_rrm_I51);
RRM_STATE(s_rrm_Ptr);
RRM_STATE(s_rrm_PtrTestMode);

// ---------------------------------------------------------------- fallback handlers

#define RRM_PENDING(name) \
  RRM_HANDLER(name) {     \
    (void)pp_Object;      \
    return nullptr;       \
  }

RRM_PENDING(rr01_17All_RR_GPRS_STATE_REQ)
RRM_PENDING(rr01_20All_RAM_MAC_IS_READY_IND)
RRM_PENDING(rr31_11I51_T3176_EXPIRED)
RRM_PENDING(rr32_04I52_RLM_DW_CELL_CHANGE_IND)
RRM_PENDING(rr31_02I51_PH_PACK_EXT_MEAS_CNF)
RRM_PENDING(rr31_04I51_PH_PACK_NC12_MEAS_IND)
RRM_PENDING(rr31_10I51_T3174_EXPIRED)
RRM_PENDING(rr31_12I51_T3178_EXPIRED)
RRM_PENDING(rr32_07I52_RLM_DW_MEASUREMENT_ORDER_IND)
RRM_PENDING(rr41_03All_T_RRM_ABNORMAL_RESEL)
RRM_PENDING(rr13_11Gap_PH_PACK_MEAS_IND)
RRM_PENDING(rr13_14Gap_RAM_START_MAC_PROCEDURE_IND)
RRM_PENDING(rr13_15Gap_RLM_DW_CELL_CHANGE_IND)
RRM_PENDING(rr13_17Gap_RLM_DW_CIRCUIT_PAGING_IND)
RRM_PENDING(rr13_17Gap_RAM_STOP_MAC_PROCEDURE_IND)
RRM_PENDING(rr31_13I51_RR_ESTABLISH_REQ)
RRM_PENDING(rr32_05I52_RLM_DW_CIRCUIT_PAGING_IND)

// The access states answer a home-PLMN search with a refusal.
RRM_HANDLER(rr22_09Wae_RR_GET_HPLMN_REQ) {
  (void)pp_Object;
  rrm54_26CreRrGetHplmnRej();
  return nullptr;
}

// ---------------------------------------------------------------- GPRS, measurements, messages

void rrm80_23ConvertReselParamfromI52toI51() {}
void rrm80_ResetGprsReselParams() { rrm60_57ResetGprsReselParamUpdatedI51Flags(); }
bool rrm42_12AccessIsForUlTbf() { return false; }
bool rrm42_15WaitingFor2ndIaPartForDlTbf() { return false; }
void rrm40_74ProcessSi4RestOctets(const u8*) {}

// Extended reporting period: 60 x 2^code seconds, 0 for 8 and above.
u16 rrm83_20InitExtReportTimer(u8 vp_Code) { return vp_Code < 8 ? static_cast<u16>(60u << vp_Code) : 0; }
// Without a measurement order or PSI5 the default period code.
u8 rrm83_ExtReportPeriodCode() { return 5; }

// ---------------------------------------------------------------- camping's later parts

void rrm83_04SetMeasModeForNewCell() {}
void rrm83_15StoreSyncResults(u8) {}
void rrm83_StopExtMeasMode1() {}
const t_OperationDescriptor* rr41_07InitAbnormalReselection() { return nullptr; }
const t_OperationDescriptor* rrm84_04MacFailureDuringCellChange() { return nullptr; }
bool rrm42_05OurPagingIsForCircuit() { return true; }
bool rrm42_06OurPagingContainsPtmsi() { return false; }
void rrm64_11ProcessNearCellBaList(T_FsmMsg*) {}
void rr44_06StopExtMeas(u8) {}
void rr44_05StartExtMeas() {}

// ---------------------------------------------------------------- measurement orders, GPRS reselection, cell change order

void rrm83_26CheckMeasurementOrder() {}
void rrm83_29UpdateBaListPmoPcco() {}
void rrm83_30UpdateCellListPmoPcco() {}
// No cell change order yet: no cell is its target.
bool rrm_PccoTargetAllowed(const T_cell_info*) { return false; }
bool rrm_PccoImmediateRelease() { return false; }
// No PSI4 interference or PSI5 measurement order is applied yet.
void rr44_01ProcessPSI4() {}
void rr44_02ProcessPSI5() {}
