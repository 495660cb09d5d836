// State tables of the engineering-mode interpreter.
#include "matkdt.h"
#include "tatman.h"

// Maps operations to handlers and next states for two states, one without a refreshed page and one
// with it. Both end in a default row that passes the object to tat70_08Common, which searches the
// shared s_mat_COMMON. ROW leaves the next state null for handlers that do not change it, while
// RTK_STATE_FROM_HANDLER takes the state the handler returns.
#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}
#define ROW_TO(op, fn, next) {{fn}, next, static_cast<t_OperationType>(op)}

// A timer tick still queued when refreshing ends arrives in this state and is dropped.
const t_OperationDescriptor s_mat_INIT[] = {
    ROW(MATMAN_STOP_REFRESH_REQ, tat70_05DoNothing),
    ROW(MATMAN_REFRESH_TIMER, tat70_05DoNothing),
    ROW(MATMAN_DSP_REFRESH_REQ, tat70_05DoNothing),
    ROW(MATMAN_CHANGE_MODE_REQ, tat70_05DoNothing),
    ROW_TO(RTK_OP_DEFAULT, tat70_08Common, RTK_STATE_FROM_HANDLER),
};

// The timer and the explicit refresh request share one handler, so both replay the saved request.
// A new MATMAN_DO_ACTION_REQ goes through the default row and may replace the page or end the
// refresh.
const t_OperationDescriptor s_mat_REFRESH[] = {
    ROW_TO(MATMAN_STOP_REFRESH_REQ, tat70_06DoStopRefresh, s_mat_INIT),
    ROW(MATMAN_REFRESH_TIMER, tat70_03HandleTimeout),
    ROW(MATMAN_DSP_REFRESH_REQ, tat70_03HandleTimeout),
    ROW(MATMAN_CHANGE_MODE_REQ, tat70_07ChangeMode),
    ROW_TO(RTK_OP_DEFAULT, tat70_08Common, RTK_STATE_FROM_HANDLER),
};

// The default row must stay last, because it matches whatever reaches it and stops the search in
// tat70_08Common.
const t_OperationDescriptor s_mat_COMMON[] = {
    ROW_TO(MATMAN_DO_ACTION_REQ, tat70_01MMIStringTreatment, RTK_STATE_FROM_HANDLER),
    ROW_TO(0x6B00, tat71_64TAT_AudioMsg, RTK_STATE_FROM_HANDLER),
    ROW_TO(0x6D38, tat71_60TATmsgUpdateLevel, RTK_STATE_FROM_HANDLER),
    ROW_TO(0x6D40, tat71_61TATmsgUpdateChanel, RTK_STATE_FROM_HANDLER),
    ROW_TO(0x6D08, tat71_63TAT_AFC_DAC, RTK_STATE_FROM_HANDLER),
    ROW_TO(0x6D98, tat71_62TATmsgTxBurst, RTK_STATE_FROM_HANDLER),
    ROW(0x6D90, tat70_05DoNothing),
    ROW_TO(0x1239, tat71_65SimMsg, RTK_STATE_FROM_HANDLER),
    ROW_TO(0x2351, tat71_127PrmReadBlockCnf, RTK_STATE_FROM_HANDLER),
    ROW_TO(0x2769, tat71_136DeleteSmsAnswer, RTK_STATE_FROM_HANDLER),
    ROW_TO(0x276A, tat71_136DeleteSmsAnswer, RTK_STATE_FROM_HANDLER),
    ROW_TO(MATMAN_SMS_DELETE_TIMER, tat71_136DeleteSmsAnswer, RTK_STATE_FROM_HANDLER),
    ROW_TO(0x4729, tat71_175FormatAnswer, RTK_STATE_FROM_HANDLER),
    ROW_TO(0x472A, tat71_175FormatAnswer, RTK_STATE_FROM_HANDLER),
    ROW_TO(0x4DB1, tat71_321MmsDeleteAnswer, RTK_STATE_FROM_HANDLER),
    ROW_TO(0x4DB2, tat71_321MmsDeleteAnswer, RTK_STATE_FROM_HANDLER),
    ROW_TO(MATMAN_MMS_DELETE_TIMER, tat71_321MmsDeleteAnswer, RTK_STATE_FROM_HANDLER),
    ROW_TO(TAT_NET_SWITCH_CLASS_REQ + 1, tat71_123SwitchClassAnswer, RTK_STATE_FROM_HANDLER),
    ROW_TO(TAT_NET_SWITCH_CLASS_REQ + 2, tat71_123SwitchClassAnswer, RTK_STATE_FROM_HANDLER),
    ROW(RTK_OP_DEFAULT, tat70_05DoNothing),
};

// The test-SIM check of the keypad test pages reaches MAT through these.
[[maybe_unused]] static const bool kTestSimHooks =
    (p_mateng_ReadAccessState = userMATeep_01ReadAccessState, p_mateng_StartAutotestByMat = tat70_22StartManuelAutotest,
     true);
