// The MMS network process's own state, handlers and tables (not for other
// modules).
#pragma once

#include "mmsnet.h"
#include "rtke.h"

// Operation codes of the process (family 0x5600; timers end in 6).
enum : t_OperationType {
  MMSNET_TXN_ENDED_REQ = 0x5618,
  MMSNET_LINGER_TIMER = 0x562E,
  MMSNET_CALL_CALLBACK_FUNC_IND = 0x5633,
  MMSNET_GPRS_PDP_ACT_REQ_TIMER = 0x563E,
  MMSNET_GPRS_PDP_ACT_RETRY_TIMER = 0x5646,
  MMSNET_TOTAL_GPRS_USED_TIMER = 0x564E,
  MMSNET_SOCKET_HEARTBEAT_TIMER = 0x5656,
  MMSNET_PRIVATE_TIMER = 0x565E,
  MMSNET_POST_MESSAGE_IND = 0x567B,
  MMSNET_DEACTIVATE_CANCEL = 0x5683,
  // Of the neighbours.
  MMSNET_APPI_ACC_NEW_SIM_CARD_IN_IND = 0x2213,
  MMSNET_APPI_DIR_LIST_STATUS_IND = 0x2A1B,
  MMSNET_APPI_NET_REGISTRATION_IND = 0x2C0B,
  MMSNET_APPI_NET_NO_REGISTRATION_IND = 0x2C13,
  MMSNET_APPI_NET_GPRS_SWITCH_CLASS_IND = 0x2C5B,
  MMSNET_APPI_NET_GPRS_AVAILABILITY_IND = 0x2C63,
  MMSNET_DCM_START_COUNTER_IND = 0x312B,
  MMSNET_DCM_STOP_COUNTER_IND = 0x3133,
  MMSNET_DNR_NOTIFICATION_IND = 0x3203,
  MMSNET_IPSTACK_NOTIFICATION_IND = 0x2500,
  MAPI_DCM_START_TRANSACTION_CNF_OP = 0x3101,
  MAPI_DCM_START_TRANSACTION_ERR_OP = 0x3102,
  MAPI_DCM_STOP_TRANSACTION_CNF_OP = 0x3109,
  MAPI_DCM_STOP_TRANSACTION_ERR_OP = 0x310A,
  MAPI_DCM_ASYNC_STOP_TRANSACTION_IND_OP = 0x3113,
};

// Durations in ticks.
enum : u32 {
  MMSNET_LINGER_TICKS = 13002,
  MMSNET_PDP_REQ_TICKS = 16252,
  MMSNET_PDP_RETRY_TICKS = 217,
  MMSNET_GPRS_USED_TICKS = 9331201,
};
enum : u8 { MMSNET_APPLICATION_ID = 86, MMSNET_MAX_PDP_RETRIES = 3 };
// General Defense codes: start refused by the manager (cause 0 to 2), an
// availability out of range, a timeout with no socket to tell.
enum : u32 { MMSNET_GD_DCM_CAUSE = 0xEE010C01, MMSNET_GD_AVAILABILITY = 0xEE010201, MMSNET_GD_NO_SOCKET = 0xEE010D01,
             MMSNET_GD_NULL_HANDLE = 0xEE010F01 };

#define MMSNET_HANDLER(name) const t_OperationDescriptor* name([[maybe_unused]] t_RtkObject* pp_Object)
MMSNET_HANDLER(mmsnet1_0SemStoreRegistration);
MMSNET_HANDLER(mmsnet1_1SemStoreGprsAvailability);
MMSNET_HANDLER(mmsnet1_2SemActivationInitial);
MMSNET_HANDLER(mmsnet1_10SemStartTxnReq);
MMSNET_HANDLER(mmsnet1_11SemStartTxnCnf);
MMSNET_HANDLER(mmsnet1_12SemStartTxnErr);
MMSNET_HANDLER(mmsnet1_13SemStopTxnReq);
MMSNET_HANDLER(mmsnet1_14SemStopTxnCnf);
MMSNET_HANDLER(mmsnet1_15SemAsyncStopInd);
MMSNET_HANDLER(mmsnet1_16SemDeactivateCancel);
MMSNET_HANDLER(mmsnet1_17SemDirListStatus);
MMSNET_HANDLER(mmsnet1_18SemPrivateTimer);
MMSNET_HANDLER(mmsnet1_19SemAbortConnection);
MMSNET_HANDLER(mmsnet1_20SemNothing);
MMSNET_HANDLER(mmsnet1_21SemStoreRegistrationStay);
MMSNET_HANDLER(mmsnet1_23SemDnrNotification);
MMSNET_HANDLER(mmsnet1_24SemActivationWhileStopping);
MMSNET_HANDLER(mmsnet1_18SemPPPNotification);
MMSNET_HANDLER(mmsnet1_41SemHeartbeat);
MMSNET_HANDLER(mmsnet1_42SemPrivateTimer);
// The last written socket's owner hears V3_ESocketTimedout, through the
// deferred callback below (none written: a non-blocking report).
void mmsnet2_39SocketTimeout();
// A socket callback run later by the process (MMSNET_CALL_CALLBACK_FUNC_IND).
typedef struct st_mmsnet_CallCallbackInd {
  t_MsgHeader s_Header;
  s16 v_Notification;
  u16 v_SocketId;
  u32 v_Status;
} t_mmsnet_CallCallbackInd;
void mmsnet2_39CallSocketCallback(s16 vp_Notification, u16 vp_SocketId, u32 vp_Status);
MMSNET_HANDLER(mmsnet1_40SemCallCallbackFunc);
// Empties the socket table (process start).
void mmsnet2_1SocketReset();
// Forgets a pending lookup (process start).
void mmsnet2_0DnsReset();
MMSNET_HANDLER(mmsnet1_22SemStoreGprsAvailabilityStay);
// An engine event handed to the process to post (MMSNET_POST_MESSAGE_IND).
typedef struct st_mmsnet_post_msg_ind {
  t_MsgHeader s_Header;
  V3_EVENT_ID v_aeId;
  V3_EVENT_TYPE v_aeType;
  MESSAGE_PARAM v_ampParam;
  EVT_HANDLE s_aevtHandle;
} t_mmsnet_post_msg_ind;
MMSNET_HANDLER(mmsnet1_43SemPostMessage);

extern const t_OperationDescriptor s_mmsnet_NULL[], s_mmsnet_DEACTIVATED[], s_mmsnet_ACTIVATING[],
    s_mmsnet_ACTIVATED[], s_mmsnet_DEACTIVATING[], s_mmsnet_CLOSE[];
