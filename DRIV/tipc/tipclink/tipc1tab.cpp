// State tables of the link process.
#include "tipc2fam.h"

// Selects the handler for each operation by the state of the link process. Start-up accepts the
// init request and events, and only the event handler there can change the state, to idle.
const t_OperationDescriptor s_tipc_init[] = {
    {{Tipc1_02InitReq}, nullptr, MOBI_TIPC_INIT_REQ},
    {{Tipc1_03InitEvent}, RTK_STATE_FROM_HANDLER, MOBI_TIPC_EVENT_IND},
    {{Tipc1_00DefaultCase}, nullptr, RTK_OP_DEFAULT},
};

// The default row takes local messages for the master, so an operation without its own row is
// offered to the encoder.
const t_OperationDescriptor s_tipc_idle[] = {
    {{Tipc1_04EventHandler}, nullptr, MOBI_TIPC_EVENT_IND},
    {{TipcAliveCheckCbTimeSrv}, nullptr, TIPC_TIMER_ALIVE},
    {{TipcEmergencyAckWaitCbTimeSrv}, nullptr, TIPC_TIMER_EMERG_ACK},
    {{TipcNormalAckWaitCbTimeSrv}, nullptr, TIPC_TIMER_NORMAL_ACK},
    {{Tipc_Message_Receive_Tim}, nullptr, TIPC_TIMER_ACTIVITY},
    {{Tipc5_04SmsReplayTim}, nullptr, TIPC_TIMER_SMS_REPLAY},
    {{Tipc1_06MmiTxMsgHandler}, nullptr, RTK_OP_DEFAULT},
};

const t_OperationDescriptor s_tipc_sleep[] = {
    {{Tipc1_00DefaultCase}, nullptr, RTK_OP_DEFAULT},
};

const t_upv_FsmTable ar_Tipc_FsmTable[] = {{s_tipc_init}, {s_tipc_idle}, {s_tipc_sleep}, {nullptr}};
