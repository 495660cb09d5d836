// The LLC entities' state tables.
#include "ll0int.h"

// The state field stays null, so the pointer the handler returns names no next state. A handler
// whose result must choose the state needs ROW_RESULT.
#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}
#define ROW_TO(op, fn, state) {{fn}, state, static_cast<t_OperationType>(op)}
#define ROW_RESULT(op, fn) {{fn}, RTK_STATE_FROM_HANDLER, static_cast<t_OperationType>(op)}
// Carries no handler, only the table where the lookup goes on. Keep it last, because s_ll_Common
// ends in a default row that takes whatever is left.
#define CONTINUE(state) {{nullptr}, state, RTK_OP_CONTINUE}

namespace {
// LLE_RESET_REQ leads to ADM from each state that continues here. s_ll_ADM is defined further
// down, so this relies on its extern declaration.
const t_OperationDescriptor s_ll_Common[] = {
    ROW(LL_UNITDATA_REQ, ll03_05UnitDataReq),
    ROW_RESULT(GRR_UNITDATA_IND, ll03_01GrrDataInd),
    ROW_RESULT(GRR_DATA_IND, ll03_01GrrDataInd),
    ROW_RESULT(LLE_ASSIGN_REQ, ll03_06AssignReq),
    ROW_TO(LLE_RESET_REQ, ll03_07ResetReq, s_ll_ADM),
    ROW(LLE_SUSPEND_REQ, ll03_08SuspendReq),
    ROW(LLE_RESUME_REQ, ll03_09ResumeReq),
    ROW(LLE_SEND_RNR_REQ, ll03_10SendRnrReq),
    ROW(LLE_SEND_RR_REQ, ll03_11SendRrReq),
    {{ll03_14Unexpected}, nullptr, RTK_OP_DEFAULT},
};
}  // namespace

// Does not continue into s_ll_Common: until an assignment, LL_UNITDATA_REQ or LLE_SUSPEND_REQ, for
// example, ends in the default row.
const t_OperationDescriptor s_ll_TLLIUnassigned[] = {
    ROW_RESULT(LLE_ASSIGN_REQ, ll03_06AssignReq),
    ROW_RESULT(GRR_UNITDATA_IND, ll03_01GrrDataInd),
    ROW_RESULT(GRR_DATA_IND, ll03_01GrrDataInd),
    {{ll03_14Unexpected}, nullptr, RTK_OP_DEFAULT},
};

// Expiries of the two acknowledged-mode timers have rows here to keep them from the default row.
const t_OperationDescriptor s_ll_ADM[] = {
    ROW(LL_XID_REQ, ll02_01XidReq),
    ROW(LL_XID_RSP, ll02_02XidRsp),
    ROW_RESULT(LL_ESTABLISH_REQ, ll03_02EstablishReq),
    ROW_RESULT(LL_T200_EXP, ll02_03T200Exp),
    ROW(LL_DATA_REQ, ll03_12DataReqReleased),
    ROW(LL_WAIT_SNPDU_EXP, ll03_13Ignored),
    ROW(LL_T201_EXP, ll03_13Ignored),
    ROW(LL_RELEASE_REQ, ll03_13Ignored),
    CONTINUE(s_ll_Common),
};

// An LL_XID_REQ has no row here or in s_ll_Common, so it reaches ll03_14Unexpected.
const t_OperationDescriptor s_ll_LocalEstablish[] = {
    ROW_RESULT(LL_T200_EXP, ll02_03T200Exp),
    ROW(LL_DATA_REQ, ll03_12DataReqReleased),
    ROW_RESULT(LL_ESTABLISH_RSP, ll03_03EstablishRsp),
    CONTINUE(s_ll_Common),
};

// LL_ESTABLISH_RSP answers the peer; LL_ESTABLISH_REQ is accepted too.
const t_OperationDescriptor s_ll_RemoteEstablish[] = {
    ROW_RESULT(LL_ESTABLISH_REQ, ll03_02EstablishReq),
    ROW_RESULT(LL_ESTABLISH_RSP, ll03_03EstablishRsp),
    ROW(LL_DATA_REQ, ll03_12DataReqReleased),
    ROW(LL_XID_REQ, ll03_15XidReqIgnored),
    CONTINUE(s_ll_Common),
};

// The one state that passes LL_DATA_REQ to ll04_05DataReq. T201 expiry takes its state from the
// handler, while a release goes to ADM.
const t_OperationDescriptor s_ll_ABM[] = {
    ROW(LL_XID_REQ, ll02_01XidReq),
    ROW(LL_XID_RSP, ll02_02XidRsp),
    ROW_RESULT(LL_ESTABLISH_REQ, ll03_02EstablishReq),
    ROW_RESULT(LL_T200_EXP, ll02_03T200Exp),
    ROW(LL_DATA_REQ, ll04_05DataReq),
    ROW(LL_WAIT_SNPDU_EXP, ll04_07WaitSnpduExp),
    ROW_RESULT(LL_T201_EXP, ll04_06T201Exp),
    ROW_TO(LL_RELEASE_REQ, ll03_04ReleaseReq, s_ll_ADM),
    CONTINUE(s_ll_Common),
};
