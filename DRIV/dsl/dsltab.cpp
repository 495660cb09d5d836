// The serial data link's state table.
#include "dsl9int.h"

// Maps each operation the link's process handles to its routine; messages that no other row names
// go to the RTK_OP_DEFAULT row's error routine.
#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}

const t_OperationDescriptor s_dsl_Idle[] = {
    ROW(MOBI_DRV_CONNECT_REQ, dsl1_1ConnectReq),
    ROW(MOBI_DRV_DISCONNECT_REQ, dsl1_3DisconnectReq),
    ROW(MOBI_DRV_DATA_REQ, dsl1_4DataReq),
    ROW(RTK_OP_USER_EVENT, dsl1_6UserEventTreatment),
    ROW(DSL_TIMER_DTR, dsl0_7DtrTimerExpired),
    ROW(RTK_OP_DEFAULT, dsl3_0errorEvent),
};
