// The radio link protocol's states.
#include "dsm0int.h"

const t_OperationDescriptor* rlp0_02OpenReq(t_RtkObject*);
const t_OperationDescriptor* rlp0_03ActivReq(t_RtkObject*);
const t_OperationDescriptor* rlp0_04InactivReq(t_RtkObject*);
const t_OperationDescriptor* rlp0_05ConnReq(t_RtkObject*);
const t_OperationDescriptor* rlp0_06ConnRsp(t_RtkObject*);
const t_OperationDescriptor* rlp0_07ResetReq(t_RtkObject*);
const t_OperationDescriptor* rlp0_08ResetRsp(t_RtkObject*);
const t_OperationDescriptor* rlp0_09DiscReq(t_RtkObject*);
const t_OperationDescriptor* rlp0_10CloseReq(t_RtkObject*);
const t_OperationDescriptor* rlp0_11XidReq(t_RtkObject*);
const t_OperationDescriptor* rlp0_12DataInd(t_RtkObject*);
const t_OperationDescriptor* rlp0_13Timer(t_RtkObject*);
const t_OperationDescriptor* rlp0_14Unexpected(t_RtkObject*);

// GO marks the next state as the table the handler returns; ROW names none, so a handler that may
// change the state needs a GO row.
#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}
#define GO(op, fn) {{fn}, RTK_STATE_FROM_HANDLER, static_cast<t_OperationType>(op)}
// Has no handler and sends the search on into another table. It belongs last, as the table it
// leads to ends the search with its own default row.
#define MORE(table) {{nullptr}, table, RTK_OP_CONTINUE}

namespace {
// The link states after the open: frames, timers, XID, leaving and closing.
const t_OperationDescriptor ka_Linked[] = {
    GO(RLP_DATA_IND, rlp0_12DataInd),
    GO(RLP_TIMER_T1, rlp0_13Timer),
    GO(RLP_TIMER_RCV, rlp0_13Timer),
    GO(RLP_TIMER_XID, rlp0_13Timer),
    ROW(RLP_XID_REQ, rlp0_11XidReq),
    GO(RLP_INACTIV_REQ, rlp0_04InactivReq),
    GO(RLP_CLOSE_REQ, rlp0_10CloseReq),
    ROW(RTK_OP_DEFAULT, rlp0_14Unexpected),
};
// A T1 expiry in s_rlp_Abm, for example, passes through this table and is found in ka_Linked.
const t_OperationDescriptor ka_Disc[] = {
    GO(RLP_DISC_REQ, rlp0_09DiscReq),
    MORE(ka_Linked),
};
}  // namespace

// The default row has no handler: frames and timers that arrive after a close are not passed to
// rlp0_14Unexpected.
const t_OperationDescriptor s_rlp_Close[] = {
    GO(RLP_OPEN_REQ, rlp0_02OpenReq),
    ROW(RTK_OP_DEFAULT, nullptr),
};
const t_OperationDescriptor s_rlp_Admi[] = {
    GO(RLP_ACTIV_REQ, rlp0_03ActivReq),
    GO(RLP_INACTIV_REQ, rlp0_04InactivReq),
    GO(RLP_CLOSE_REQ, rlp0_10CloseReq),
    GO(RLP_DATA_IND, rlp0_12DataInd),
    ROW(RTK_OP_DEFAULT, rlp0_14Unexpected),
};
// Has no row for RLP_DISC_REQ, which therefore ends in the rlp0_14Unexpected row of ka_Linked.
const t_OperationDescriptor s_rlp_Adma[] = {
    GO(RLP_CONN_REQ, rlp0_05ConnReq),
    MORE(ka_Linked),
};
const t_OperationDescriptor s_rlp_PenConReq[] = {
    MORE(ka_Disc),
};
const t_OperationDescriptor s_rlp_PenConInd[] = {
    GO(RLP_CONN_RSP, rlp0_06ConnRsp),
    MORE(ka_Disc),
};
const t_OperationDescriptor s_rlp_Abm[] = {
    GO(RLP_RESET_REQ, rlp0_07ResetReq),
    MORE(ka_Disc),
};
// Same rows as s_rlp_PenConReq, but rlp11_01ReadyInd tells states apart by table address, so each
// state needs its own array.
const t_OperationDescriptor s_rlp_PenResetReq[] = {
    MORE(ka_Disc),
};
const t_OperationDescriptor s_rlp_PenResetInd[] = {
    GO(RLP_RESET_RSP, rlp0_08ResetRsp),
    MORE(ka_Disc),
};
// A close while disconnecting is taken too: the manager's close-all after
// its protocol close ran out would otherwise leave the link open.
const t_OperationDescriptor s_rlp_Disconnect[] = {
    GO(RLP_DISC_REQ, rlp0_09DiscReq),
    GO(RLP_DATA_IND, rlp0_12DataInd),
    GO(RLP_TIMER_T1, rlp0_13Timer),
    GO(RLP_TIMER_RCV, rlp0_13Timer),
    GO(RLP_TIMER_XID, rlp0_13Timer),
    GO(RLP_CLOSE_REQ, rlp0_10CloseReq),
    ROW(RTK_OP_DEFAULT, rlp0_14Unexpected),
};
// Frames and timers have no row here and meet a default without a handler, so what still arrives
// from a failed link does not reach rlp0_14Unexpected. Reset, disconnect, inactivate and close
// lead on.
const t_OperationDescriptor s_rlp_Error[] = {
    GO(RLP_RESET_REQ, rlp0_07ResetReq),
    GO(RLP_DISC_REQ, rlp0_09DiscReq),
    GO(RLP_INACTIV_REQ, rlp0_04InactivReq),
    GO(RLP_CLOSE_REQ, rlp0_10CloseReq),
    ROW(RTK_OP_DEFAULT, nullptr),
};

void rlp0_01Init() {
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_RLP, &vl_Instance);
  // While this holds s_rlp_Close, rlp11_01ReadyInd leaves the send buffer alone.
  v_ActiveState = s_rlp_Close;
}
