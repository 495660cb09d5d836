// LLC management's state tables.
#include "llm0int.h"

#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}
// The next state is whatever the handler returns, so a handler in such a row must never return
// null.
#define ROW_RESULT(op, fn) {{fn}, RTK_STATE_FROM_HANDLER, static_cast<t_OperationType>(op)}
#define CONTINUE(state) {{nullptr}, state, RTK_OP_CONTINUE}

namespace {
const t_OperationDescriptor s_llm_Common[] = {
    ROW(LLM_UNITDATA_REQ, llm02_01UnitDataReq),
    ROW(GRR_DATA_IND, llm03_01GrrDataInd),
    ROW_RESULT(LLM_ASSIGN_REQ, llm04_01AssignReq),
    ROW(LLM_TRIGGER_REQ, llm02_05TriggerReq),
    ROW(LLM_FLUSH_BUFFER_REQ, llm02_06FlushBufferReq),
    ROW(GRR_STATUS_IND, llm04_02StatusInd),
    {{llm04_04Unexpected}, nullptr, RTK_OP_DEFAULT},
};
}  // namespace

// Suspension, resumption and the entities' indications have no row here, so before an assignment
// they reach the default row of the common table and are reported. Unit data passes, and its
// handler refuses senders other than GMM.
const t_OperationDescriptor s_llm_TLLIUnassigned[] = {
    CONTINUE(s_llm_Common),
};

const t_OperationDescriptor s_llm_TLLIAssigned[] = {
    ROW(LLM_SUSPEND_REQ, llm02_07SuspendReq),
    ROW(LLM_RESUME_REQ, llm02_08ResumeReq),
    ROW(LLE_STATUS_IND, llm04_02StatusInd),
    ROW(LLE_RESET_IND, llm04_03LleResetInd),
    CONTINUE(s_llm_Common),
};
