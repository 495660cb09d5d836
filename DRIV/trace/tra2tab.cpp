// The trace process's state table.
#include "trace.h"

// Ties each request operation of the trace process to the handler that treats it. The handlers are
// defined with the process and declared again here, so a changed signature must be changed in both
// places or the link fails. The table is what the kernel is given when the process is hosted.
const t_OperationDescriptor* tra0_0SysOnReq(t_RtkObject*);
const t_OperationDescriptor* tra0_1SelectEventReq(t_RtkObject*);
const t_OperationDescriptor* tra0_2SysOffReq(t_RtkObject*);
const t_OperationDescriptor* tra0_3OffReq(t_RtkObject*);
const t_OperationDescriptor* tra0_4Accepted(t_RtkObject*);
const t_OperationDescriptor* tra1_0ApplOnReq(t_RtkObject*);
const t_OperationDescriptor* tra1_1ApplOffReq(t_RtkObject*);
const t_OperationDescriptor* tra0_13SysApplOnReq(t_RtkObject*);
const t_OperationDescriptor* tra0_10ReportVersion(t_RtkObject*);
const t_OperationDescriptor* tra5_4StartProcTrace(t_RtkObject*);
const t_OperationDescriptor* tra5_5EndProcTrace(t_RtkObject*);
const t_OperationDescriptor* tra3_2CatchAllOtherRequests(t_RtkObject*);

#define ROW(op, fn) {{fn}, nullptr, op}

// Operations tied to tra0_4Accepted are taken without effect; removing such a row would let the
// default row report them as unknown requests.
const t_OperationDescriptor s_tra_INIT[] = {
    ROW(TRA_SYS_ON_REQ, tra0_0SysOnReq),
    ROW(TRA_SELECT_EVENT_REQ, tra0_1SelectEventReq),
    ROW(TRA_SYS_OFF_REQ, tra0_2SysOffReq),
    ROW(TRA_OFF_REQ, tra0_3OffReq),
    ROW(TRA_SAVE_REQ, tra0_4Accepted),
    ROW(TRA_CONF_INIT_REQ, tra0_4Accepted),
    ROW(TRA_APPL_ON_REQ, tra1_0ApplOnReq),
    ROW(TRA_APPL_OFF_REQ, tra1_1ApplOffReq),
    ROW(TRA_SEND_FRAME_TO_PC_REQ, tra0_4Accepted),
    ROW(TRA_SYS_APPL_ON_REQ, tra0_13SysApplOnReq),
    ROW(TRA_VERSION_REQ, tra0_10ReportVersion),
    ROW(TRA_GLOBALVAR_CFG, tra0_4Accepted),
    ROW(TRA_GLOBALVAR_ENABLE, tra0_4Accepted),
    ROW(TRA_GLOBALVAR_DISABLE, tra0_4Accepted),
    ROW(TRA_START_PROC_TRACE, tra5_4StartProcTrace),
    ROW(TRA_END_PROC_TRACE, tra5_5EndProcTrace),
    ROW(RTK_OP_DEFAULT, tra3_2CatchAllOtherRequests),
};
