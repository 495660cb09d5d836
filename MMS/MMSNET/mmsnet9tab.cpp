// State tables of the MMS network process. Default rows have no handler:
// any other message is dropped.
#include "mmsdal.h"
#include "mmsnet0int.h"

// Describes the network process as data: each array is one state, and each row pairs a message
// with a handler and a next state. ROW names no next state, ROW_TO fixes one, and ROW_FROM leaves
// the choice to the handler. A state's own rows stand before COMMON_ROWS, which ends with the
// default row, so a search from the top meets the specific rows first.
#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}
#define ROW_TO(op, fn, next) {{fn}, next, static_cast<t_OperationType>(op)}
#define ROW_FROM(op, fn) {{fn}, RTK_STATE_FROM_HANDLER, static_cast<t_OperationType>(op)}

// Rows every state but closed shares.
#define COMMON_ROWS                                                                      \
  ROW(MMSNET_APPI_NET_REGISTRATION_IND, mmsnet1_21SemStoreRegistrationStay),             \
      ROW(MMSNET_APPI_NET_NO_REGISTRATION_IND, mmsnet1_21SemStoreRegistrationStay),      \
      ROW(MMSNET_APPI_NET_GPRS_SWITCH_CLASS_IND, mmsnet1_22SemStoreGprsAvailabilityStay), \
      ROW(MMSNET_APPI_NET_GPRS_AVAILABILITY_IND, mmsnet1_22SemStoreGprsAvailabilityStay), \
      ROW(MMSNET_APPI_DIR_LIST_STATUS_IND, mmsnet1_17SemDirListStatus),                   \
      ROW(MMSNET_APPI_ACC_NEW_SIM_CARD_IN_IND, mmsnet1_20SemNothing),                     \
      ROW(MMSDAL_POST_RTOS_MSG, mmsdal1_3PostRTOSMsg),                                    \
      ROW_TO(MMSNET_TXN_ENDED_REQ, mmsnet1_20SemNothing, s_mmsnet_CLOSE), ROW(RTK_OP_DEFAULT, nullptr)

// The four registration and GPRS messages appear twice. The rows here let the handler choose the
// next state; those in COMMON_ROWS only store and stay, so the order must be kept.
const t_OperationDescriptor s_mmsnet_NULL[] = {
    ROW_FROM(MMSNET_APPI_NET_REGISTRATION_IND, mmsnet1_0SemStoreRegistration),
    ROW_FROM(MMSNET_APPI_NET_NO_REGISTRATION_IND, mmsnet1_0SemStoreRegistration),
    ROW_FROM(MMSNET_APPI_NET_GPRS_SWITCH_CLASS_IND, mmsnet1_1SemStoreGprsAvailability),
    ROW_FROM(MMSNET_APPI_NET_GPRS_AVAILABILITY_IND, mmsnet1_1SemStoreGprsAvailability),
    ROW(MMSNET_ACTIVATION_ASER_IND, mmsnet1_2SemActivationInitial),
    COMMON_ROWS,
};

// The retry timer shares the handler of a fresh activation request, so both take the same path.
const t_OperationDescriptor s_mmsnet_DEACTIVATED[] = {
    ROW_FROM(MMSNET_ACTIVATION_ASER_IND, mmsnet1_10SemStartTxnReq),
    ROW_FROM(MMSNET_GPRS_PDP_ACT_RETRY_TIMER, mmsnet1_10SemStartTxnReq),
    COMMON_ROWS,
};

// A second activation request is swallowed, as one is already under way. The private timer has no
// row here, so its expiry is dropped.
const t_OperationDescriptor s_mmsnet_ACTIVATING[] = {
    ROW_FROM(MAPI_DCM_START_TRANSACTION_CNF_OP, mmsnet1_11SemStartTxnCnf),
    ROW_FROM(MAPI_DCM_START_TRANSACTION_ERR_OP, mmsnet1_12SemStartTxnErr),
    ROW_FROM(MMSNET_DEACTIVATION_ASER_IND, mmsnet1_13SemStopTxnReq),
    ROW_FROM(MMSNET_GPRS_PDP_ACT_REQ_TIMER, mmsnet1_19SemAbortConnection),
    ROW_FROM(MAPI_DCM_ASYNC_STOP_TRANSACTION_IND_OP, mmsnet1_15SemAsyncStopInd),
    ROW_FROM(MMSNET_DEACTIVATE_CANCEL, mmsnet1_16SemDeactivateCancel),
    ROW(MMSNET_ACTIVATION_ASER_IND, mmsnet1_20SemNothing),
    ROW(MMSNET_DCM_START_COUNTER_IND, mmsnet1_20SemNothing),
    ROW(MMSNET_DCM_STOP_COUNTER_IND, mmsnet1_20SemNothing),
    COMMON_ROWS,
};

// The linger timer ends in the same abort handler as the activation request timer of
// s_mmsnet_ACTIVATING.
const t_OperationDescriptor s_mmsnet_ACTIVATED[] = {
    ROW_FROM(MMSNET_DEACTIVATION_ASER_IND, mmsnet1_13SemStopTxnReq),
    ROW_FROM(MAPI_DCM_ASYNC_STOP_TRANSACTION_IND_OP, mmsnet1_15SemAsyncStopInd),
    ROW_FROM(MMSNET_LINGER_TIMER, mmsnet1_19SemAbortConnection),
    ROW_FROM(MMSNET_DEACTIVATE_CANCEL, mmsnet1_16SemDeactivateCancel),
    ROW(MMSNET_DNR_NOTIFICATION_IND, mmsnet1_23SemDnrNotification),
    ROW_FROM(MMSNET_IPSTACK_NOTIFICATION_IND, mmsnet1_18SemPPPNotification),
    ROW(MMSNET_CALL_CALLBACK_FUNC_IND, mmsnet1_40SemCallCallbackFunc),
    ROW(MMSNET_SOCKET_HEARTBEAT_TIMER, mmsnet1_41SemHeartbeat),
    ROW(MMSNET_PRIVATE_TIMER, mmsnet1_42SemPrivateTimer),
    ROW(MMSNET_POST_MESSAGE_IND, mmsnet1_43SemPostMessage),
    COMMON_ROWS,
};

// A confirmed stop leads to s_mmsnet_DEACTIVATED, while a stop error runs the same handler but
// names no next state. A repeated deactivation request moves on without waiting for the answer.
// Callbacks, heartbeat and private timer are still served meanwhile.
const t_OperationDescriptor s_mmsnet_DEACTIVATING[] = {
    ROW_TO(MAPI_DCM_STOP_TRANSACTION_CNF_OP, mmsnet1_14SemStopTxnCnf, s_mmsnet_DEACTIVATED),
    ROW(MAPI_DCM_STOP_TRANSACTION_ERR_OP, mmsnet1_14SemStopTxnCnf),
    ROW_TO(MMSNET_DEACTIVATION_ASER_IND, mmsnet1_20SemNothing, s_mmsnet_DEACTIVATED),
    ROW(MMSNET_ACTIVATION_ASER_IND, mmsnet1_24SemActivationWhileStopping),
    ROW(MMSNET_DCM_STOP_COUNTER_IND, mmsnet1_20SemNothing),
    ROW_FROM(MMSNET_IPSTACK_NOTIFICATION_IND, mmsnet1_18SemPPPNotification),
    ROW(MMSNET_CALL_CALLBACK_FUNC_IND, mmsnet1_40SemCallCallbackFunc),
    ROW(MMSNET_SOCKET_HEARTBEAT_TIMER, mmsnet1_41SemHeartbeat),
    ROW(MMSNET_PRIVATE_TIMER, mmsnet1_42SemPrivateTimer),
    COMMON_ROWS,
};

// No row leads out of this state; the other states enter it on MMSNET_TXN_ENDED_REQ.
const t_OperationDescriptor s_mmsnet_CLOSE[] = {
    ROW(RTK_OP_DEFAULT, nullptr),
};
