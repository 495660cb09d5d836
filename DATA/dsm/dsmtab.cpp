// The data manager's states.
#include "dsm0int.h"

// Each state of the data manager is a table that maps an operation to a handler. A call runs from
// s_dsm_Close to s_dsm_Open; an RLP call goes on through s_dsm_Xid, if values must be agreed, and
// s_dsm_Conn to s_dsm_Connect. Link errors there lead to s_dsm_Error, and a failed open to
// s_dsm_ClosePending. Most tables end by continuing in ka_Common, so its default row also catches
// whatever they do not list themselves.
const t_OperationDescriptor* dsm1_01OpenReq(t_RtkObject*);
const t_OperationDescriptor* dsm1_02CloseReq(t_RtkObject*);
const t_OperationDescriptor* dsm1_06StatusReq(t_RtkObject*);
const t_OperationDescriptor* dsm1_07OpenAgain(t_RtkObject*);
const t_OperationDescriptor* dsm1_10TransparentOpen(t_RtkObject*);
const t_OperationDescriptor* dsm1_11FaxOpenCnf(t_RtkObject*);
const t_OperationDescriptor* dsm1_16CloseInError(t_RtkObject*);
const t_OperationDescriptor* dsm1_17CloseInClose(t_RtkObject*);
const t_OperationDescriptor* dsm1_18ModifyMsg(t_RtkObject*);
const t_OperationDescriptor* dsm1_22PauseMsg(t_RtkObject*);
const t_OperationDescriptor* dsm1_24ResumeMsg(t_RtkObject*);
const t_OperationDescriptor* dsm1_25ProcessEvent(t_RtkObject*);
const t_OperationDescriptor* dsm1_26Unexpected(t_RtkObject*);
const t_OperationDescriptor* dsm4_04RegisterReq(t_RtkObject*);
const t_OperationDescriptor* dsm2_17RlpOpenCnf(t_RtkObject*);
const t_OperationDescriptor* dsm2_18StartTimer(t_RtkObject*);
const t_OperationDescriptor* dsm2_19XidIndInXid(t_RtkObject*);
const t_OperationDescriptor* dsm2_20XidIndLater(t_RtkObject*);
const t_OperationDescriptor* dsm2_21XidTimer(t_RtkObject*);
const t_OperationDescriptor* dsm2_22ConnCnf(t_RtkObject*);
const t_OperationDescriptor* dsm2_23ConnRetry(t_RtkObject*);
const t_OperationDescriptor* dsm2_24ConnInd(t_RtkObject*);
const t_OperationDescriptor* dsm2_25OpenError(t_RtkObject*);
const t_OperationDescriptor* dsm2_26ConnectTimer(t_RtkObject*);
const t_OperationDescriptor* dsm2_27ErrorInConnect(t_RtkObject*);
const t_OperationDescriptor* dsm2_28ResetCnf(t_RtkObject*);
const t_OperationDescriptor* dsm2_29ConnIndInError(t_RtkObject*);
const t_OperationDescriptor* dsm2_30ErrorInError(t_RtkObject*);
const t_OperationDescriptor* dsm2_31ResetInd(t_RtkObject*);
const t_OperationDescriptor* dsm2_32FaxDisconnect(t_RtkObject*);
const t_OperationDescriptor* dsm2_33FaxModify(t_RtkObject*);
const t_OperationDescriptor* dsm2_34ProtocolClosed(t_RtkObject*);

// For handlers that leave the state as it is; the RLP handlers listed this way return nullptr.
#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}
// The next state is what the handler returns, so a handler that changes state must be listed with
// this macro.
#define GO(op, fn) {{fn}, RTK_STATE_FROM_HANDLER, static_cast<t_OperationType>(op)}
// Belongs at the end of a table, because the table it continues in has a default row.
#define MORE(table) {{nullptr}, table, RTK_OP_CONTINUE}

namespace {
// The rows every state after the open shares.
const t_OperationDescriptor ka_Common[] = {
    ROW(RLP_RESET_IND, dsm2_31ResetInd),
    GO(MOBI_DSM_CLOSE_REQ, dsm1_02CloseReq),
    ROW(MOBI_DSM_OPEN_REQ, dsm1_07OpenAgain),
    ROW(MOBI_DSM_PAUSE_REQ, dsm1_22PauseMsg),
    ROW(MOBI_DSM_RESUME_REQ, dsm1_24ResumeMsg),
    ROW(MOBI_DSM_MODIFY_REQ, dsm1_18ModifyMsg),
    ROW(MOBI_DSM_STATUS_REQ, dsm1_06StatusReq),
    ROW(MOBI_DSM_REGISTER_REQ, dsm4_04RegisterReq),
    ROW(RTK_OP_USER_EVENT, dsm1_25ProcessEvent),
    ROW(RTK_OP_DEFAULT, dsm1_26Unexpected),
};
}  // namespace

// No call exists here, so the common rows are not joined: pause, resume and register requests end
// in the default row.
const t_OperationDescriptor s_dsm_Close[] = {
    GO(MOBI_DSM_OPEN_REQ, dsm1_01OpenReq),
    ROW(MOBI_DSM_CLOSE_REQ, dsm1_17CloseInClose),
    ROW(MOBI_DSM_MODIFY_REQ, dsm1_18ModifyMsg),
    ROW(MOBI_DSM_STATUS_REQ, dsm1_06StatusReq),
    ROW(RTK_OP_DEFAULT, dsm1_26Unexpected),
};
// The answer depends on the service: RLP confirms, fax confirms, or the frame hook reports
// transparent sync. The fax row does not change the state.
const t_OperationDescriptor s_dsm_Open[] = {
    GO(RLP_OPEN_CNF, dsm2_17RlpOpenCnf),
    ROW(FAX_OPEN_CNF, dsm1_11FaxOpenCnf),
    GO(MOBI_DSM_TRANSPARENT_OPEN_REQ, dsm1_10TransparentOpen),
    MORE(ka_Common),
};
// DSM_START_TIMER sends the first offer and DSM_XID_TIMER repeats it. A connection from the
// network ends the exchange early, while a disconnect or error fails the open.
const t_OperationDescriptor s_dsm_Xid[] = {
    GO(RLP_XID_IND, dsm2_19XidIndInXid),
    GO(RLP_CONN_IND, dsm2_24ConnInd),
    GO(RLP_DISC_IND, dsm2_25OpenError),
    GO(RLP_ERROR_IND, dsm2_25OpenError),
    ROW(DSM_XID_TIMER, dsm2_21XidTimer),
    ROW(DSM_START_TIMER, dsm2_18StartTimer),
    MORE(ka_Common),
};
// Here the connect timer repeats the request, whereas in s_dsm_Connect the same timer completes
// the open. XID messages are still answered, but no longer change the state.
const t_OperationDescriptor s_dsm_Conn[] = {
    GO(RLP_CONN_CNF, dsm2_22ConnCnf),
    GO(RLP_CONN_IND, dsm2_24ConnInd),
    GO(RLP_DISC_IND, dsm2_25OpenError),
    GO(RLP_ERROR_IND, dsm2_25OpenError),
    ROW(RLP_XID_IND, dsm2_20XidIndLater),
    ROW(DSM_XID_TIMER, dsm2_21XidTimer),
    ROW(DSM_CONNECT_TIMER, dsm2_23ConnRetry),
    MORE(ka_Common),
};
// Serves fax calls as well, hence the two fax rows. An RLP disconnect has no row of its own and
// falls through to the common default.
const t_OperationDescriptor s_dsm_Connect[] = {
    ROW(DSM_CONNECT_TIMER, dsm2_26ConnectTimer),
    GO(RLP_ERROR_IND, dsm2_27ErrorInConnect),
    ROW(FAX_DISCONNECT_IND, dsm2_32FaxDisconnect),
    ROW(FAX_MODIFY_IND, dsm2_33FaxModify),
    ROW(RLP_XID_IND, dsm2_20XidIndLater),
    ROW(DSM_XID_TIMER, dsm2_21XidTimer),
    MORE(ka_Common),
};
// The close request is listed before the common rows so that dsm1_16CloseInError takes it instead
// of dsm1_02CloseReq.
const t_OperationDescriptor s_dsm_Error[] = {
    GO(RLP_RESET_CNF, dsm2_28ResetCnf),
    GO(RLP_CONN_IND, dsm2_29ConnIndInError),
    ROW(RLP_ERROR_IND, dsm2_30ErrorInError),
    GO(MOBI_DSM_CLOSE_REQ, dsm1_16CloseInError),
    ROW(RLP_XID_IND, dsm2_20XidIndLater),
    ROW(DSM_XID_TIMER, dsm2_21XidTimer),
    ROW(DSM_CONNECT_TIMER, dsm2_26ConnectTimer),
    MORE(ka_Common),
};
// All four events end the close alike, so whichever comes first completes it, and the timer covers
// a link that gives no answer.
const t_OperationDescriptor s_dsm_CloseProtocol[] = {
    GO(RLP_DISC_IND, dsm2_34ProtocolClosed),
    GO(RLP_DISC_CNF, dsm2_34ProtocolClosed),
    GO(RLP_ERROR_IND, dsm2_34ProtocolClosed),
    GO(DSM_CLOSE_TIMER, dsm2_34ProtocolClosed),
    MORE(ka_Common),
};
// Only the common rows apply, and of those only the close request can change the state. Late RLP
// confirmations and timers end in the default row.
const t_OperationDescriptor s_dsm_ClosePending[] = {
    MORE(ka_Common),
};

void dsm0_01Init() {
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_DSM, &vl_Instance);
}
