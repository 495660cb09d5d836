// The switch's object table and state tables.
#include "mis9int.h"

// The object type is the index, so rows must keep their places and unused numbers keep a filler
// row. The columns are protocol, UART, application process and driver process: row 1 gives AT
// commands UART0, ATPCTM and DSL. Rows with MIS_NO_DRIVER have no process to send a driver request
// to.
const t_mis_ObjectDesc a_mis_ObjectTable[MIS_NB_OBJECTS] = {
    {MIS_SL3, MIS_UART1, MIS_NO_PROCESS, PROCESS_SL3},          // 0 link object
    {MIS_DSL, MIS_UART0, PROCESS_ATPCTM, PROCESS_DSL},          // 1 AT commands
    {MIS_NO_PROTOCOL, MIS_NO_UART, MIS_NO_PROCESS, MIS_NO_PROCESS},
    {MIS_NO_PROTOCOL, MIS_NO_UART, MIS_NO_PROCESS, MIS_NO_PROCESS},
    {MIS_SL3, MIS_UART0, PROCESS_TD_SC, PROCESS_SL3},           // 4 trace
    {MIS_NO_PROTOCOL, MIS_NO_UART, MIS_NO_PROCESS, MIS_NO_PROCESS},
    {MIS_SL3, MIS_UART0, PROCESS_TAT, PROCESS_SL3},             // 6 factory test
    {MIS_DSL, MIS_UART0, MIS_NO_PROCESS, PROCESS_DSL},          // 7
    {MIS_BT, MIS_UART0, MIS_NO_PROCESS, MIS_NO_DRIVER},         // 8
    {MIS_BT, MIS_UART0, PROCESS_ATPCTM, MIS_NO_DRIVER},         // 9
    {MIS_BT, MIS_UART0, MIS_NO_PROCESS, MIS_NO_DRIVER},         // 10
};

// Each pair puts the BT object first and its counterpart second. The AT port shows both names: it
// is MIS_OBJ_AT towards DSL and MIS_OBJ_BT_AT towards ATPCTM.
const u8 a_mis_ObjectConvList[2][2] = {{MIS_OBJ_BT10, MIS_OBJ_DATA}, {MIS_OBJ_BT_AT, MIS_OBJ_AT}};

// A null next state keeps the current table whatever the message did.
#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}
// The next state is either a fixed table or RTK_STATE_FROM_HANDLER, where the handler's return
// value names the table and null stays put.
#define ROW_TO(op, fn, next) {{fn}, next, static_cast<t_OperationType>(op)}

namespace {
// Messages listed here are kept during the start and handled after it, when the factory-test port
// can carry them to the PC. The end marker closes the list.
const t_OperationType ka_InitSaved[] = {TRA_ERR_SEND_TO_PC, RTK_OP_LIST_END};
}  // namespace

// Both ways out, the link layer's answer and the timer, take the next state from their handlers,
// so a refused confirmation can stay here.
const t_OperationDescriptor s_mis_Init[] = {
    ROW(MOBI_MIS_MEDIUM_MANAGER_INIT_REQ, mis6_1ApplInitManagerReq),
    ROW_TO(MOBI_DRV_CONNECT_CNF, mis6_3InitDrvConnectCnf, RTK_STATE_FROM_HANDLER),
    ROW_TO(MIS_TIMER_START, mis6_4InitTimerExpire, RTK_STATE_FROM_HANDLER),
    ROW(MOBI_MIS_DATA_TO_SEND_REQ, mis6_5InitDataToSend),
    {{.p_OpTypeToMemorize = ka_InitSaved}, nullptr, RTK_OP_SAVE},
    ROW(RTK_OP_DEFAULT, mis6_6InitDefault),
};

// The configuration answers have rows of their own because a message without one reaches the
// default handler, which passes it to the PC as a factory-test frame. A freeze request is the one
// row that names a fixed next state.
const t_OperationDescriptor s_mis_Idle[] = {
    ROW(MOBI_MIS_CONNECT_REQ, mis1_3ApplConnectReq),
    ROW(MOBI_MIS_CONNECT_RSP, mis1_4ApplConnectRsp),
    ROW(MOBI_MIS_CONNECT_RJT, mis1_5ApplConnectRjt),
    ROW(MOBI_MIS_DISCONNECT_REQ, mis1_6ApplDisconnectReq),
    ROW(MOBI_MIS_DATA_REQ, mis1_7ApplDataReq),
    ROW(MOBI_MIS_DATA_TO_SEND_REQ, mis1_8ApplDataReqToSend),
    ROW(MOBI_MIS_STATUS_REQ, mis1_9ApplStatusReq),
    ROW(MOBI_MIS_ACTIVATE_REQ, mis1_0ApplActivateReq),
    ROW(MOBI_MIS_DESACTIVATE_REQ, mis1_1ApplDesactivateReq),
    ROW(MOBI_MIS_DISCOVER_REQ, mis1_50ApplDiscoverReq),
    ROW(MOBI_MIS_SET_PUSH_PROFILE_REQ, mis1_51ApplSetPushProfileReq),
    ROW(MOBI_MIS_GET_CURRENT_MEDIUM_REQ, mis1_32ApplGetCurrentMediumReq),
    ROW(MOBI_MIS_SWITCH_UART_REQ, mis1_15ApplSwitchUartReq),
    ROW_TO(MOBI_MIS_FREEZE_REQ, mis1_12ApplFreezeReq, s_mis_Freeze),
    ROW(MOBI_MIS_CONFIG_REQ, mis1_14ApplConfigReq),
    ROW(MOBI_MIS_CHANGE_SECURITY_MODE_REQ, mis1_30ApplChangeSecurityModeReq),
    ROW(MOBI_DRV_CONNECT_CNF, mis2_0DrivDrvConnectCnf),
    ROW(MOBI_DRV_CONNECT_IND, mis2_1DrivDrvConnectInd),
    ROW(MOBI_DRV_DISCONNECT_IND, mis2_2DrivDrvDisconnectInd),
    ROW(MOBI_DRV_DATA_IND, mis2_7DrivDrvDataInd),
    ROW(MOBI_DRV_STATUS_IND, mis2_8DrivDrvStatusInd),
    ROW(MOBI_DRV_DTR_ACTIVE_IND, mis2_9DrivDrvDtrOn),
    ROW(MOBI_DRV_DTR_DESACTIVE_IND, mis2_10DrivDrvDtrOff),
    ROW(MOBI_DRV_DTR_ESC_IND, mis2_11DrivDrvDtrEsc),
    ROW(MOBI_DRV_INIT_CNF, mis2_3DrivDrvInitCnf),
    ROW(MOBI_DRV_DEINIT_CNF, mis2_4DrivDrvDeinitCnf),
    ROW(MOBI_DRV_CONFIG_CNF, mis1_40Ignore),
    ROW(MOBI_DRV_CONFIG_IND, mis1_40Ignore),
    ROW(MOBI_DRV_CONFIG_ERR, mis1_40Ignore),
    ROW(MOBI_DRV_CHANGE_SECURITY_MODE_CNF, mis1_31ForwardSecurityAnswer),
    ROW(MOBI_DRV_CHANGE_SECURITY_MODE_ERR, mis1_31ForwardSecurityAnswer),
    ROW(MIS_TIMER_ESCAPE, mis4_0MacroTimerDataExpire),
    ROW(MIS_TIMER_REMOTE, mis4_1MacroTimerMediumExpire),
    ROW(RTK_OP_USER_EVENT, mis1_10ApplDsmEvent),
    ROW(RTK_OP_DEFAULT, mis1_11ApplAllOthersMessages),
};

// Init and deinit confirmations are still handled as in Idle. Other messages, the escape timer's
// among them, go to mis1_40Ignore instead of being saved or passed to the PC, so they are not made
// up for after the unfreeze.
const t_OperationDescriptor s_mis_Freeze[] = {
    ROW(MOBI_DRV_FREEZE_CNF, mis5_0FreezeDrvFreezeCnf),
    ROW(MOBI_MIS_UNFREEZE_REQ, mis5_1FreezeUnfreezeReq),
    ROW_TO(MOBI_DRV_UNFREEZE_CNF, mis5_2FreezeDrvUnfreezeCnf, RTK_STATE_FROM_HANDLER),
    ROW(MOBI_DRV_INIT_CNF, mis2_3DrivDrvInitCnf),
    ROW(MOBI_DRV_DEINIT_CNF, mis2_4DrivDrvDeinitCnf),
    ROW(RTK_OP_DEFAULT, mis1_40Ignore),
};
