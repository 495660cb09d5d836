// The SS entity's states.
#include "ss0int.h"

// Where next names a table, the handler returns that same table; keep the two equal when changing
// either.
#define ROW(op, fn, next) {{fn}, next, static_cast<t_OperationType>(op)}
// For handlers with more than one outcome: the next state is the one they return.
#define RET RTK_STATE_FROM_HANDLER
#define OTHERWISE {{ss04_03Otherwise_Event}, nullptr, RTK_OP_DEFAULT}

// Only a supervisor request or a network REGISTER opens a transaction; a late MMCM_EST_CNF ends in
// OTHERWISE.
const t_OperationDescriptor s_ss_Idle[] = {
    ROW(CAPI_SS_FACILITY_REQ, ss04_01IdleCapiSsFacilityReq, RET),
    ROW(MMCM_EST_IND, ss04_02IdleMmssEstInd, RET),
    OTHERWISE,
};

const t_OperationDescriptor s_ss_Conn[] = {
    ROW(MMCM_EST_CNF, ss05_02ConnMmssEstCnf, s_ss_Data),
    ROW(MMCM_REL_IND, ss05_03MmssRelInd, s_ss_Idle),
    ROW(MMCM_ERR_IND, ss05_04MmssErrInd, s_ss_Idle),
    ROW(CAPI_SS_CLEAR_REQ, ss05_01ConnCapiSsClearReq, s_ss_Idle),
    ROW(SS_RESPONSE_TIMER, ss05_05SseResponseTimeout, s_ss_Idle),
    OTHERWISE,
};

// Release, error and timeout share their handlers with s_ss_Conn, but clearing has its own, since
// here the network must be told.
const t_OperationDescriptor s_ss_Data[] = {
    ROW(MMCM_DATA_IND, ss06_03DataMmssDataInd, RET),
    ROW(CAPI_SS_FACILITY_RSP, ss06_02DataCapiSsFacilityRsp, RET),
    ROW(CAPI_SS_CLEAR_REQ, ss06_01DataCapiSsClearReq, s_ss_Idle),
    ROW(MMCM_REL_IND, ss05_03MmssRelInd, s_ss_Idle),
    ROW(MMCM_ERR_IND, ss05_04MmssErrInd, s_ss_Idle),
    ROW(SS_RESPONSE_TIMER, ss05_05SseResponseTimeout, s_ss_Idle),
    OTHERWISE,
};
