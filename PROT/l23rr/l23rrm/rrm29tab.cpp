// State table of Psa, the acquisition of a new PBCCH cell's PSIs. Inputs of
// interfaces RR has no header of are given by number with their name
// beside them.
#include "rrm02camp.h"
#include "rrm40gprs.h"
#include "rrm99pending.h"

// Tells the state machine which handler serves an input while the PSIs are being read. Rows made
// with ROW name no next state, those with ROW_RESULT take it from the handler's return value, and
// timers are turned into inputs by rrm_TimerOp. Inputs without a row here are left to the save
// list and the common table at the end.
#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}
#define ROW_RESULT(op, fn) {{fn}, RTK_STATE_FROM_HANDLER, static_cast<t_OperationType>(op)}
// The row carries a list of inputs to memorize instead of a handler.
#define SAVE(list) {{.p_OpTypeToMemorize = list}, nullptr, RTK_OP_SAVE}
#define COMMON {{nullptr}, s_rrm_Common, RTK_OP_CONTINUE}
#define TIMER(id) rrm_TimerOp(id)

// A handler that can return a state, such as rr29_05Psa_RR_ACT_REQ, needs ROW_RESULT. COMMON stays
// last, so that the rows above come before s_rrm_Common.
const t_OperationDescriptor s_rrm_Psa[] = {
    ROW_RESULT(PH_PACK_PBCCH_IND, rr29_02Psa_PH_PACK_PBCCH_IND),
    ROW(PH_PACK_MEAS_IND, rr01_01SemDoNothing),
    ROW(PH_PACK_EXT_MEAS_CNF, rr01_01SemDoNothing),
    ROW(PH_PACK_NC12_MEAS_IND, rr01_01SemDoNothing),
    ROW(PH_DEDI_MEASURE_IND, rr01_01SemDoNothing),
    ROW(PH_ALOHA_IND, rr01_01SemDoNothing),
    ROW(0x0119 /* DL_RELEASE_CNF */, rr01_01SemDoNothing),
    ROW(0x011B /* DL_RELEASE_IND */, rr01_01SemDoNothing),
    ROW(DL_UNIT_DATA_IND, rr01_01SemDoNothing),
    ROW_RESULT(PH_CCCH_IND, rr29_01Psa_MPH_CCCH_IND),
    ROW(RAM_START_MAC_PROCEDURE_IND, rr29_08Psa_RAM_START_MAC_PROCEDURE_IND),
    ROW_RESULT(0x071B /* RLM_DW_CELL_CHANGE_IND */, rr32_04I52_RLM_DW_CELL_CHANGE_IND),
    ROW_RESULT(RLM_DW_FORWARD_PSI_IND, rr29_07Psa_RLM_DW_FORWARD_PSI_IND),
    ROW(0x0743 /* RLM_DW_MEASUREMENT_ORDER_IND */, rr32_07I52_RLM_DW_MEASUREMENT_ORDER_IND),
    ROW_RESULT(RR_ACT_REQ, rr29_05Psa_RR_ACT_REQ),
    ROW(TIMER(T3176), rr31_11I51_T3176_EXPIRED),
    ROW(TIMER(T3178), rr29_09Psa_T3178_EXPIRED),
    ROW_RESULT(TIMER(T_RRM_CELL_RES), rr09_03Cch_T_RRM_CELL_RES),
    ROW(TIMER(T_RRM_CR_CAMP_ALLOW), rr09_04Cch_T_RRM_CR_CAMP_ALLOW),
    ROW_RESULT(TIMER(T_RRM_ABNORMAL_RESEL), rr41_03All_T_RRM_ABNORMAL_RESEL),
    ROW_RESULT(TIMER(T3174), rr31_10I51_T3174_EXPIRED),
    ROW(TIMER(T3122), rr01_15All_T3122_EXPIRED),
    ROW_RESULT(RR_ESTABLISH_REQ, rr29_06Psa_RR_ESTABLISH_REQ),
    ROW(CAPI_RMI_NET_MEASURE_INF_REQ, rr15_10Idl_CAPI_RMI_NET_MEASURE_INF_REQ),
    ROW_RESULT(PH_PACK_REESTAB_CNF, rr29_10Psa_PH_PACK_REESTAB_CNF),
    SAVE(s_rrm_SaveInputTable7),
    COMMON,
};
