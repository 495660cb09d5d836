// State tables of the engineering-mode interpreter.
#include "tatman.h"

#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}
#define ROW_TO(op, fn, next) {{fn}, next, static_cast<t_OperationType>(op)}

const t_OperationDescriptor s_mat_INIT[] = {
    ROW(MATMAN_STOP_REFRESH_REQ, tat70_05DoNothing),
    ROW(MATMAN_REFRESH_TIMER, tat70_05DoNothing),
    ROW(MATMAN_DSP_REFRESH_REQ, tat70_05DoNothing),
    ROW(MATMAN_CHANGE_MODE_REQ, tat70_05DoNothing),
    ROW_TO(RTK_OP_DEFAULT, tat70_08Common, RTK_STATE_FROM_HANDLER),
};

const t_OperationDescriptor s_mat_REFRESH[] = {
    ROW_TO(MATMAN_STOP_REFRESH_REQ, tat70_06DoStopRefresh, s_mat_INIT),
    ROW(MATMAN_REFRESH_TIMER, tat70_03HandleTimeout),
    ROW(MATMAN_DSP_REFRESH_REQ, tat70_03HandleTimeout),
    ROW(MATMAN_CHANGE_MODE_REQ, tat70_07ChangeMode),
    ROW_TO(RTK_OP_DEFAULT, tat70_08Common, RTK_STATE_FROM_HANDLER),
};

const t_OperationDescriptor s_mat_COMMON[] = {
    ROW_TO(MATMAN_DO_ACTION_REQ, tat70_01MMIStringTreatment, RTK_STATE_FROM_HANDLER),
    ROW(RTK_OP_DEFAULT, tat70_05DoNothing),
};
