// Data connection manager: the state tables.
#include "dcm0int.h"
#include "spc.h"
#include "spn.h"

// Routes each message to a handler according to the state that a transaction instance is in. A
// state is a table of operation and handler pairs, and the handler's return value chooses what
// follows: another table moves the instance there, null leaves it where it is. A controller table
// comes first, followed by Idle, the CSD call states and the GPRS states; Idle is where both
// bearers start and where they end. The handlers are declared here because the tables need their
// addresses, while their bodies live with the procedures of each bearer.
DCM_HANDLER(dcm1_0UnexpectedEvent);
DCM_HANDLER(dcm1_41InstanceMgmt);
DCM_HANDLER(dcm1_1CtrlStartTransReq);
DCM_HANDLER(dcm1_2CtrlStopTransReq);
// Serves the controller as well as the CallSetup, CallConnected and PdpActivated states; in the
// other states a counter request falls to the default row.
DCM_HANDLER(dcm1_39ReadCounterReq);
DCM_HANDLER(dcm1_35CtrlStopAllTransReq);
DCM_HANDLER(dcm1_34CtrlEndCommunicationInd);
DCM_HANDLER(dcm1_3CtrlMoSetupInd);
DCM_HANDLER(dcm1_4CtrlDsmConnectInd);
DCM_HANDLER(dcm1_33CtrlDsmDisconnectInd);
// Reached from CallSetup, IncomingCall and Disconnection, so it must cope with a confirmation that
// arrives after the call has begun to close.
DCM_HANDLER(dcm1_10MoSetupCnf);
DCM_HANDLER(dcm1_11MoConnectInd);
DCM_HANDLER(dcm1_12MoSetupInd);
DCM_HANDLER(dcm1_13DsmConnectInd);
DCM_HANDLER(dcm1_14SetupDsmDisconnectInd);
DCM_HANDLER(dcm1_15SetupStopTransReq);
DCM_HANDLER(dcm1_16CallEnded);
DCM_HANDLER(dcm1_17SetupStopAll);
DCM_HANDLER(dcm1_18IncomingStartTransReq);
DCM_HANDLER(dcm1_19IncomingStopTransReq);
DCM_HANDLER(dcm1_20ConnectedStartTransReq);
DCM_HANDLER(dcm1_21ConnectedStopTransReq);
DCM_HANDLER(dcm1_22ConnectedAsyncRsp);
DCM_HANDLER(dcm1_23ConnectedCallLost);
DCM_HANDLER(dcm1_24ConnectedDataPathLost);
// Shared by CallConnected and Disconnection, because interface events still matter while the call
// is being closed.
DCM_HANDLER(dcm1_25TcpIpNotificationInd);
DCM_HANDLER(dcm1_26DisconnectionStartTransReq);
DCM_HANDLER(dcm1_27DisconnectionStopTransReq);
DCM_HANDLER(dcm1_28DisconnectionAsyncRsp);
DCM_HANDLER(dcm1_29DisconnectionSetupErr);
DCM_HANDLER(dcm1_30DisconnectionCallEnd);
DCM_HANDLER(dcm1_5CtrlComStartInd);
DCM_HANDLER(dcm1_6CtrlComEndInd);
DCM_HANDLER(dcm1_7CtrlRegistrationInd);
DCM_HANDLER(dcm1_8CtrlNoRegistrationInd);
DCM_HANDLER(dcm4_1CtrlGprsSwitchClassInd);
DCM_HANDLER(dcm4_3CtrlGprsSwitchClassReq);
DCM_HANDLER(dcm4_4CtrlGprsSwitchClassCnf);
// Makes a message harmless in a state that has no use for it: no answer is sent and the state is
// kept.
DCM_HANDLER(dcm4_0Consume);
DCM_HANDLER(dcm4_10IdleStartTransReq);
DCM_HANDLER(dcm4_11StopTransErr);
DCM_HANDLER(dcm4_5AttachSwitchClassCnf);
DCM_HANDLER(dcm4_6AttachStopTransReq);
DCM_HANDLER(dcm4_7AttachStopAll);
DCM_HANDLER(dcm4_12ActivationPdpActivateCnf);
DCM_HANDLER(dcm4_13ActivationErr);
DCM_HANDLER(dcm4_14ActivationStopTransReq);
DCM_HANDLER(dcm4_15ActivationStopAll);
DCM_HANDLER(dcm4_17ActivatedStartTransReq);
DCM_HANDLER(dcm4_16ActivatedPdpStopTransReq);
DCM_HANDLER(dcm4_18AsyncStopTransRsp);
DCM_HANDLER(dcm4_19ActivatedReleaseInd);
// Also listed in PdpDeactivation, since it just stores the new quality of service and has no
// effect on the closing.
DCM_HANDLER(dcm4_20ModificationCompleteInd);
DCM_HANDLER(dcm4_22ActivatedStopAll);
DCM_HANDLER(dcm4_21GprsTcpIpNotificationInd);
DCM_HANDLER(dcm4_23DeactivationStartTransReq);
DCM_HANDLER(dcm4_24DeactivationStopTransReq);
DCM_HANDLER(dcm4_25DeactivationAsyncRsp);
DCM_HANDLER(dcm4_26LateActivateCnf);
DCM_HANDLER(dcm4_27DeactivationEnd);
DCM_HANDLER(dcm4_28DeactivationNotification);

namespace {
// The indication codes are derived from the request codes by changing the kind, so they follow the
// requests if those are ever renumbered.
constexpr t_OperationType APPI_CALL_MO_SETUP_IND = upv_OpWithKind(APPI_CALL_MO_SETUP_REQ, UPV_IND);
constexpr t_OperationType APPI_CALL_DISCONNECT_IND = upv_OpWithKind(APPI_CALL_DISCONNECT_REQ, UPV_IND);
}  // namespace

// Closes every state table and catches the operations that have no row of their own. The tables
// carry no other end mark, so new rows belong above it.
#define UNEXPECTED DCM_ROW(dcm1_0UnexpectedEvent, RTK_OP_DEFAULT)

// Unlike the other state tables this one has no extern declaration in the shared header, so as a
// const array it is local to this file and is reached through ar_dcm_FsmTable. Two different GPRS
// indications, switch class and availability, lead to the same handler.
const t_OperationDescriptor a_dcm_Controller[] = {
    DCM_ROW(dcm1_41InstanceMgmt, DCM_INIT_INSTANCE_REQ),
    DCM_ROW(dcm1_1CtrlStartTransReq, MAPI_DCM_START_TRANSACTION_REQ),
    DCM_ROW(dcm1_2CtrlStopTransReq, MAPI_DCM_STOP_TRANSACTION_REQ),
    DCM_ROW(dcm1_39ReadCounterReq, MAPI_DCM_READ_COUNTER_REQ),
    DCM_ROW(dcm1_35CtrlStopAllTransReq, MAPI_DCM_STOP_ALL_TRANSACTIONS_REQ),
    DCM_ROW(dcm1_34CtrlEndCommunicationInd, DCM_END_COMMUNICATION_IND),
    DCM_ROW(dcm1_3CtrlMoSetupInd, APPI_CALL_MO_SETUP_IND),
    DCM_ROW(dcm1_4CtrlDsmConnectInd, MOBI_DSM_CONNECT_IND),
    DCM_ROW(dcm1_33CtrlDsmDisconnectInd, MOBI_DSM_DISCONNECT_IND),
    DCM_ROW(dcm1_5CtrlComStartInd, APPI_CALL_COM_START_IND),
    DCM_ROW(dcm1_6CtrlComEndInd, APPI_CALL_COM_END_IND),
    DCM_ROW(dcm1_7CtrlRegistrationInd, APPI_NET_REGISTRATION_IND),
    DCM_ROW(dcm1_8CtrlNoRegistrationInd, APPI_NET_NO_REGISTRATION_IND),
    DCM_ROW(dcm4_1CtrlGprsSwitchClassInd, APPI_NET_GPRS_SWITCH_CLASS_IND),
    DCM_ROW(dcm4_1CtrlGprsSwitchClassInd, APPI_NET_GPRS_AVAILABILITY_IND),
    DCM_ROW(dcm4_3CtrlGprsSwitchClassReq, APPI_NET_GPRS_SWITCH_CLASS_REQ),
    DCM_ROW(dcm4_4CtrlGprsSwitchClassCnf, APPI_NET_GPRS_SWITCH_CLASS_CNF),
    UNEXPECTED,
};

// The start request is the one message that leaves this state, and its handler picks the CSD or
// GPRS path from the context's bearer type. A stop request is answered with an error because
// nothing is running, while stack notifications and stop-all have nothing left to act on.
const t_OperationDescriptor a_dcm_Idle[] = {
    DCM_ROW(dcm4_10IdleStartTransReq, MAPI_DCM_START_TRANSACTION_REQ),
    DCM_ROW(dcm4_11StopTransErr, MAPI_DCM_STOP_TRANSACTION_REQ),
    DCM_ROW(dcm4_0Consume, IPSTACK_NOTIFICATION_IND),
    DCM_ROW(dcm4_0Consume, MAPI_DCM_STOP_ALL_TRANSACTIONS_REQ),
    UNEXPECTED,
};

// Expands to four rows that give the same handler to each way a call can end. The last row has no
// trailing comma, so the place of use must supply it.
#define CALL_ENDED(h)                              \
  DCM_ROW(h, APPI_CALL_MO_SETUP_ERR), DCM_ROW(h, APPI_CALL_DISCONNECT_CNF), \
      DCM_ROW(h, APPI_CALL_DISCONNECT_IND), DCM_ROW(h, APPI_CALL_ASYNC_DISCONNECT_IND)

// Waits for both the call and the data path, hence the rows for call messages and for DSM
// messages. A second start request is swallowed without an answer.
const t_OperationDescriptor a_dcm_CallSetup[] = {
    DCM_ROW(dcm1_10MoSetupCnf, APPI_CALL_MO_SETUP_CNF),
    DCM_ROW(dcm1_11MoConnectInd, APPI_CALL_MO_CONNECT_IND),
    DCM_ROW(dcm1_12MoSetupInd, APPI_CALL_MO_SETUP_IND),
    DCM_ROW(dcm1_13DsmConnectInd, MOBI_DSM_CONNECT_IND),
    DCM_ROW(dcm1_14SetupDsmDisconnectInd, MOBI_DSM_DISCONNECT_IND),
    DCM_ROW(dcm1_15SetupStopTransReq, MAPI_DCM_STOP_TRANSACTION_REQ),
    CALL_ENDED(dcm1_16CallEnded),
    DCM_ROW(dcm1_17SetupStopAll, MAPI_DCM_STOP_ALL_TRANSACTIONS_REQ),
    DCM_ROW(dcm1_39ReadCounterReq, MAPI_DCM_READ_COUNTER_REQ),
    DCM_ROW(dcm4_0Consume, MAPI_DCM_START_TRANSACTION_REQ),
    DCM_ROW(dcm4_0Consume, IPSTACK_NOTIFICATION_IND),
    UNEXPECTED,
};

// Adds the disconnect error to the call endings, so a refused disconnect is handled here like an
// ended call. Stop-all is consumed without effect.
const t_OperationDescriptor a_dcm_IncomingCall[] = {
    DCM_ROW(dcm1_18IncomingStartTransReq, MAPI_DCM_START_TRANSACTION_REQ),
    DCM_ROW(dcm1_19IncomingStopTransReq, MAPI_DCM_STOP_TRANSACTION_REQ),
    DCM_ROW(dcm1_10MoSetupCnf, APPI_CALL_MO_SETUP_CNF),
    CALL_ENDED(dcm1_16CallEnded),
    DCM_ROW(dcm1_16CallEnded, APPI_CALL_DISCONNECT_ERR),
    DCM_ROW(dcm4_0Consume, MAPI_DCM_STOP_ALL_TRANSACTIONS_REQ),
    DCM_ROW(dcm4_0Consume, IPSTACK_NOTIFICATION_IND),
    UNEXPECTED,
};

// Loss of the data path and stop-all share a handler, separate from the one for loss of the call
// itself.
const t_OperationDescriptor a_dcm_CallConnected[] = {
    DCM_ROW(dcm1_20ConnectedStartTransReq, MAPI_DCM_START_TRANSACTION_REQ),
    DCM_ROW(dcm1_21ConnectedStopTransReq, MAPI_DCM_STOP_TRANSACTION_REQ),
    DCM_ROW(dcm1_22ConnectedAsyncRsp, MAPI_DCM_ASYNC_STOP_TRANSACTION_RSP),
    DCM_ROW(dcm1_23ConnectedCallLost, APPI_CALL_DISCONNECT_IND),
    DCM_ROW(dcm1_23ConnectedCallLost, APPI_CALL_ASYNC_DISCONNECT_IND),
    DCM_ROW(dcm1_24ConnectedDataPathLost, MOBI_DSM_DISCONNECT_IND),
    DCM_ROW(dcm1_24ConnectedDataPathLost, MAPI_DCM_STOP_ALL_TRANSACTIONS_REQ),
    DCM_ROW(dcm1_25TcpIpNotificationInd, IPSTACK_NOTIFICATION_IND),
    DCM_ROW(dcm1_39ReadCounterReq, MAPI_DCM_READ_COUNTER_REQ),
    UNEXPECTED,
};

// The endings are written out instead of using CALL_ENDED, because here a setup error has its own
// handler while the disconnect results, including the error, share another.
const t_OperationDescriptor a_dcm_Disconnection[] = {
    DCM_ROW(dcm1_26DisconnectionStartTransReq, MAPI_DCM_START_TRANSACTION_REQ),
    DCM_ROW(dcm1_27DisconnectionStopTransReq, MAPI_DCM_STOP_TRANSACTION_REQ),
    DCM_ROW(dcm1_28DisconnectionAsyncRsp, MAPI_DCM_ASYNC_STOP_TRANSACTION_RSP),
    DCM_ROW(dcm1_10MoSetupCnf, APPI_CALL_MO_SETUP_CNF),
    DCM_ROW(dcm1_29DisconnectionSetupErr, APPI_CALL_MO_SETUP_ERR),
    DCM_ROW(dcm1_30DisconnectionCallEnd, APPI_CALL_DISCONNECT_CNF),
    DCM_ROW(dcm1_30DisconnectionCallEnd, APPI_CALL_DISCONNECT_ERR),
    DCM_ROW(dcm1_30DisconnectionCallEnd, APPI_CALL_DISCONNECT_IND),
    DCM_ROW(dcm1_30DisconnectionCallEnd, APPI_CALL_ASYNC_DISCONNECT_IND),
    DCM_ROW(dcm1_25TcpIpNotificationInd, IPSTACK_NOTIFICATION_IND),
    DCM_ROW(dcm4_0Consume, MAPI_DCM_STOP_ALL_TRANSACTIONS_REQ),
    UNEXPECTED,
};

// Waits for the switch class confirmation, which decides between PDP activation and a refused
// start.
const t_OperationDescriptor a_dcm_GprsAttachment[] = {
    DCM_ROW(dcm4_5AttachSwitchClassCnf, APPI_NET_GPRS_SWITCH_CLASS_CNF),
    DCM_ROW(dcm4_6AttachStopTransReq, MAPI_DCM_STOP_TRANSACTION_REQ),
    DCM_ROW(dcm4_7AttachStopAll, MAPI_DCM_STOP_ALL_TRANSACTIONS_REQ),
    DCM_ROW(dcm4_0Consume, MAPI_DCM_START_TRANSACTION_REQ),
    DCM_ROW(dcm4_0Consume, IPSTACK_NOTIFICATION_IND),
    UNEXPECTED,
};

// An activation error and a release share a handler although their bodies carry select and cause
// in opposite order; the handler tells them apart by operation type. A switch class confirmation
// no longer matters once activation has begun.
const t_OperationDescriptor a_dcm_PdpActivation[] = {
    DCM_ROW(dcm4_12ActivationPdpActivateCnf, APPI_GCALL_PDP_ACTIVATE_CNF),
    DCM_ROW(dcm4_13ActivationErr, APPI_GCALL_PDP_ACTIVATE_ERR),
    DCM_ROW(dcm4_13ActivationErr, APPI_GCALL_PDP_RELEASE_IND),
    DCM_ROW(dcm4_14ActivationStopTransReq, MAPI_DCM_STOP_TRANSACTION_REQ),
    DCM_ROW(dcm4_15ActivationStopAll, MAPI_DCM_STOP_ALL_TRANSACTIONS_REQ),
    DCM_ROW(dcm4_0Consume, MAPI_DCM_START_TRANSACTION_REQ),
    DCM_ROW(dcm4_0Consume, APPI_NET_GPRS_SWITCH_CLASS_CNF),
    DCM_ROW(dcm4_0Consume, IPSTACK_NOTIFICATION_IND),
    UNEXPECTED,
};

// Further applications can join or leave here while the PDP context stays up. Both network endings
// use one handler, which reads the cause from a different place for each operation.
const t_OperationDescriptor a_dcm_PdpActivated[] = {
    DCM_ROW(dcm4_17ActivatedStartTransReq, MAPI_DCM_START_TRANSACTION_REQ),
    DCM_ROW(dcm4_16ActivatedPdpStopTransReq, MAPI_DCM_STOP_TRANSACTION_REQ),
    DCM_ROW(dcm4_18AsyncStopTransRsp, MAPI_DCM_ASYNC_STOP_TRANSACTION_RSP),
    DCM_ROW(dcm4_19ActivatedReleaseInd, APPI_GCALL_PDP_DEACTIVATE_COMPLETE_IND),
    DCM_ROW(dcm4_19ActivatedReleaseInd, APPI_GCALL_PDP_RELEASE_IND),
    DCM_ROW(dcm4_20ModificationCompleteInd, APPI_GCALL_PDP_MODIFICATION_COMPLETE_IND),
    DCM_ROW(dcm4_22ActivatedStopAll, MAPI_DCM_STOP_ALL_TRANSACTIONS_REQ),
    DCM_ROW(dcm4_21GprsTcpIpNotificationInd, IPSTACK_NOTIFICATION_IND),
    DCM_ROW(dcm1_39ReadCounterReq, MAPI_DCM_READ_COUNTER_REQ),
    DCM_ROW(dcm4_0Consume, APPI_NET_GPRS_SWITCH_CLASS_CNF),
    UNEXPECTED,
};

// Activation results are listed because a stop during PdpActivation enters this state while the
// activation is still unanswered. An activation error therefore ends the deactivation just as its
// own confirmation does. Stop-all is consumed, as the closing is already under way.
const t_OperationDescriptor a_dcm_PdpDeactivation[] = {
    DCM_ROW(dcm4_23DeactivationStartTransReq, MAPI_DCM_START_TRANSACTION_REQ),
    DCM_ROW(dcm4_24DeactivationStopTransReq, MAPI_DCM_STOP_TRANSACTION_REQ),
    DCM_ROW(dcm4_25DeactivationAsyncRsp, MAPI_DCM_ASYNC_STOP_TRANSACTION_RSP),
    DCM_ROW(dcm4_26LateActivateCnf, APPI_GCALL_PDP_ACTIVATE_CNF),
    DCM_ROW(dcm4_27DeactivationEnd, APPI_GCALL_PDP_ACTIVATE_ERR),
    DCM_ROW(dcm4_27DeactivationEnd, APPI_GCALL_PDP_DEACTIVATE_CNF),
    DCM_ROW(dcm4_27DeactivationEnd, APPI_GCALL_PDP_RELEASE_IND),
    DCM_ROW(dcm4_20ModificationCompleteInd, APPI_GCALL_PDP_MODIFICATION_COMPLETE_IND),
    DCM_ROW(dcm4_28DeactivationNotification, IPSTACK_NOTIFICATION_IND),
    DCM_ROW(dcm4_0Consume, MAPI_DCM_STOP_ALL_TRANSACTIONS_REQ),
    DCM_ROW(dcm4_0Consume, APPI_NET_GPRS_SWITCH_CLASS_CNF),
    UNEXPECTED,
};

// Gathers all the state tables, with the controller first and a null entry as the end mark; a new
// table must go before that entry.
const t_upv_FsmTable ar_dcm_FsmTable[] = {
    {a_dcm_Controller}, {a_dcm_Idle}, {a_dcm_CallSetup}, {a_dcm_IncomingCall}, {a_dcm_CallConnected},
    {a_dcm_Disconnection}, {a_dcm_GprsAttachment}, {a_dcm_PdpActivation},
    {a_dcm_PdpActivated}, {a_dcm_PdpDeactivation}, {nullptr},
};
