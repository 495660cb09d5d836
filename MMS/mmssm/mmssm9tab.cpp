// State tables of the session scheduler and its retry waits. Default rows
// have no handler: any other message is dropped.
#include "mmssm0int.h"

const u8 gv_MmsRetryTime[MMSSM_NB_RETRIES] = {1, 2, 5, 10};

#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}
#define ROW_TO(op, fn, next) {{fn}, next, static_cast<t_OperationType>(op)}

const t_OperationDescriptor ar_mmssm_Init[] = {
    ROW_TO(MAPI_MMSSM_LIST_INIT_REQ, mmssm1_0SemListInit, ar_mmssm_Idle),
    ROW(RTK_OP_DEFAULT, nullptr),
};

const t_OperationDescriptor ar_mmssm_Idle[] = {
    ROW(MAPI_MMSSM_ADD_SEND_SESSION_REQ, mmssm1_1SemAddSendSession),
    ROW(MAPI_MMSSM_ADD_RETRIEVE_SESSION_REQ, mmssm1_2SemAddRetrieveSession),
    ROW(MAPI_MMSSM_RUN_SCHEDULER_REQ, mmssm1_5SemRunSchedulerReq),
    ROW(MAPI_MMSSM_CANCEL_SESSION_REQ, mmssm1_8SemCancelSession),
    ROW(MMSSM_RETRY_TIMER, mmssm2_43IsRetrySession),
    ROW(MMSCTR_SEND_RESULT_IND, mmssm1_6SemSendResult),
    ROW(MMSCTR_RETRIEVE_RESULT_IND, mmssm1_7SemRetrieveResult),
    ROW(RTK_OP_DEFAULT, nullptr),
};
