// Call control's 19 state tables with their defer lists, and the messages
// each state accepts from the network.
#include "cc10act.h"
#include "cmr01route.h"

// A plain row leaves the next-state field null. ROW_TO names a fixed table there, and ROW_RESULT
// sets a marker for handlers whose returned table counts. A handler with several outcomes needs
// the marker: cc10_12MmccRelInd has a fixed s_cc_Null in most tables, but in s_cc_CloseData it may
// stay, so that row uses ROW_RESULT.
#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}
#define ROW_TO(op, fn, next) {{fn}, next, static_cast<t_OperationType>(op)}
#define ROW_RESULT(op, fn) {{fn}, RTK_STATE_FROM_HANDLER, static_cast<t_OperationType>(op)}
// For late or stray messages that are expected in a state. Without such a row they would fall to
// DEFAULT, whose handler reports them through din3_0GeneralDefense.
#define IGNORED(op) ROW(op, cc22_05DoNothing)
// The first field holds a list of operations here instead of a handler, and RTK_OP_SAVE tells the
// two apart. Listed operations are deferred rather than handled in this state.
#define SAVE(list) {{.p_OpTypeToMemorize = list}, nullptr, RTK_OP_SAVE}
// Ends each table. Where a table has a SAVE row, it stands directly before this one; keep that
// order when adding rows.
#define DEFAULT {{cc10_13Otherwise_Event}, nullptr, RTK_OP_DEFAULT}

// Rows 0-23 of the CC message table, most significant bit first: the
// messages accepted in each state index.
const u8 a_cce_DataIndAction[15][3] = {
    {0x03, 0xFE, 0x7E}, {0x01, 0xE0, 0x06}, {0x4D, 0xE0, 0x06}, {0x21, 0xE0, 0x06}, {0x49, 0xE0, 0x06},
    {0x00, 0xE0, 0x06}, {0x01, 0xE0, 0x06}, {0x5D, 0xE0, 0x06}, {0x01, 0xE0, 0x06}, {0x01, 0xE0, 0x06},
    {0x00, 0xE0, 0x06}, {0x5F, 0xFE, 0x7E}, {0x80, 0x00, 0x06}, {0x03, 0xE0, 0x06}, {0x03, 0xE0, 0x06},
};

namespace {

// DTMF messages between instances that arrive before the call is active or while its data path
// opens or closes. The lists carry no length, so each must end with RTK_OP_LIST_END.
const t_OperationType s_cc_SaveInputTablePendingDTMF[] = {CC_DTMF_ON_REQ, CC_DTMF_PREEMPTED_REQ,
                                                          CC_DTMF_PREEMPTED_OFF_REQ, RTK_OP_LIST_END};
// Hold, retrieve and service requests, and the timers guarding them, wait while a tone is current;
// s_cc_Active has a row for each of the six.
const t_OperationType s_cc_SaveInputTableActiveDTMF[] = {CAPI_CALL_HOLD_REQ, CAPI_CALL_RETRIEVE_REQ,
                                                         CAPI_CALL_INFO_REQ, CC_CALL_RELATED_SS,
                                                         CC_HOLD_TIMER,            CC_RETRIEVE_TIMER,
                                                         RTK_OP_LIST_END};
const t_OperationType s_cc_SaveInputTableActiveDTMFEnd[] = {CAPI_CALL_HOLD_REQ, CAPI_CALL_RETRIEVE_REQ,
                                                            CAPI_CALL_INFO_REQ, CC_CALL_RELATED_SS,
                                                            CC_HOLD_TIMER,            CC_RETRIEVE_TIMER,
                                                            RTK_OP_LIST_END};
// Shorter than the two lists above because s_cc_ActiveDTMFPreempted handles the three supervision
// timers in rows of its own.
const t_OperationType s_cc_SaveInputTableActiveDTMFPreempted[] = {CAPI_CALL_HOLD_REQ, CAPI_CALL_RETRIEVE_REQ,
                                                                  CAPI_CALL_INFO_REQ, RTK_OP_LIST_END};
// While re-establishment is pending, user requests, data path confirmations and DTMF messages are
// all held back, a disconnect request included. They can be acted on in the table that
// cc10_25MmccReestCnf selects.
const t_OperationType s_cc_SaveInputTableWaitReestCnf[] = {
    CAPI_CALL_DTMF_START_REQ, CAPI_CALL_DTMF_STOP_REQ, CAPI_CALL_HOLD_REQ,     CAPI_CALL_RETRIEVE_REQ,
    CAPI_CALL_DISCONNECT_REQ, CAPI_CALL_INFO_REQ,      MOBI_DSM_OPEN_CNF,      MOBI_DSM_CLOSE_CNF,
    CAPI_CALL_DTMF_SEND_REQ,  CC_DTMF_ON_REQ,          CC_DTMF_PREEMPTED_OFF_REQ, CC_DTMF_PREEMPTED_REQ,
    RTK_OP_LIST_END};

}  // namespace

// No call exists here, so two setup requests and an establishment indication are what can start
// one. Other user requests are accepted without effect. MOBI_DSM_CLOSE_CNF is ignored because
// handlers such as cc11_06MmccErrInd request a close and return to this state without waiting for
// the confirmation.
const t_OperationDescriptor s_cc_Null[] = {
    ROW_TO(CAPI_CALL_SETUP_REQ, cc19_01CapiCallSetupReq, RTK_STATE_FROM_HANDLER),
    ROW_TO(CAPI_CALL_SETUP_EMERGENCY_REQ, cc19_02CapiCallSetupEmergencyReq, RTK_STATE_FROM_HANDLER),
    ROW_RESULT(MMCM_EST_IND, cc19_03MmccEstInd),
    ROW(MMCM_ERR_IND, cc11_06MmccErrInd),
    ROW(MMCM_REL_IND, cc10_12MmccRelInd),
    ROW(MMCM_EST_CNF, cc22_05DoNothing),
    ROW(CAPI_CALL_DISCONNECT_REQ, cc19_20CapiCallReq),
    ROW(CAPI_CALL_DTMF_START_REQ, cc19_20CapiCallReq),
    ROW(CAPI_CALL_DTMF_STOP_REQ, cc19_20CapiCallReq),
    ROW(CAPI_CALL_DTMF_SEND_REQ, cc19_20CapiCallReq),
    ROW(CAPI_CALL_HOLD_REQ, cc19_20CapiCallReq),
    ROW(CAPI_CALL_RETRIEVE_REQ, cc19_20CapiCallReq),
    ROW(CAPI_CALL_INFO_REQ, cc19_20CapiCallReq),
    ROW(CAPI_CALL_CONNECT_RSP, cc19_20CapiCallReq),
    ROW(CAPI_CALL_ALERT_REQ, cc19_20CapiCallReq),
    IGNORED(CC_DTMF_ON_REQ),
    IGNORED(CC_DTMF_PREEMPTED_REQ),
    IGNORED(CC_DTMF_PREEMPTED_OFF_REQ),
    IGNORED(MOBI_DSM_CLOSE_CNF),
    DEFAULT,
};

// Waits for the lower connection. SETUP has not been sent, so timer expiry and a user disconnect
// both end directly in s_cc_Null with no clearing messages, and there is no row for network data.
const t_OperationDescriptor s_cc_CnxPend[] = {
    ROW_RESULT(MMCM_EST_CNF, cc13_01MmccEstCnf),
    ROW_TO(CC_T303, cc13_03T303Expired, s_cc_Null),
    ROW_TO(CAPI_CALL_DISCONNECT_REQ, cc13_04CapiCallDisconnectReq, s_cc_Null),
    ROW_TO(MMCM_REL_IND, cc13_02MmccRelInd, s_cc_Null),
    ROW_RESULT(MMCM_ERR_IND, cc11_06MmccErrInd),
    ROW(MMCM_SYNC_IND, cc10_07MmccSyncInd),
    DEFAULT,
};

// SETUP is out, so the same CC_T303 expiry that ended in s_cc_Null one state earlier now goes
// through s_cc_DiscReq. The DTMF requests use the establishment handler, which checks for a
// progress indicator first; a stop request is ignored because a sounding tone moves the call to
// another table.
const t_OperationDescriptor s_cc_Initiated[] = {
    ROW_RESULT(MMCM_DATA_IND, cc10_01MmccDataInd),
    ROW(MMCM_SYNC_IND, cc10_07MmccSyncInd),
    ROW_RESULT(CC_T303, cc18_03T303Expired),
    ROW_RESULT(MMCM_ERR_IND, cc11_06MmccErrInd),
    ROW_TO(MMCM_REL_IND, cc10_12MmccRelInd, s_cc_Null),
    ROW_RESULT(CAPI_CALL_DISCONNECT_REQ, cc18_06CapiCallDisconnectReq),
    ROW_RESULT(CAPI_CALL_DTMF_START_REQ, cc10_19CapiCallDtmfStartInEstablishment),
    ROW_RESULT(CAPI_CALL_DTMF_SEND_REQ, cc10_19CapiCallDtmfStartInEstablishment),
    IGNORED(CAPI_CALL_DTMF_STOP_REQ),
    ROW_RESULT(CC_DTMF_ON_REQ, cc10_41DtmfOn),
    DEFAULT,
};

// Like s_cc_Initiated, but supervised by CC_T310 in place of CC_T303. Both expiries lead to the
// same clearing with cause 18.
const t_OperationDescriptor s_cc_CallProc[] = {
    ROW_RESULT(MMCM_DATA_IND, cc10_01MmccDataInd),
    ROW(MMCM_SYNC_IND, cc10_07MmccSyncInd),
    ROW_RESULT(CC_T310, cc12_03T310Expired),
    ROW_RESULT(CAPI_CALL_DISCONNECT_REQ, cc12_04CapiCallDisconnectReq),
    ROW_RESULT(MMCM_ERR_IND, cc11_06MmccErrInd),
    ROW_TO(MMCM_REL_IND, cc10_12MmccRelInd, s_cc_Null),
    ROW_RESULT(CAPI_CALL_DTMF_START_REQ, cc10_19CapiCallDtmfStartInEstablishment),
    ROW_RESULT(CAPI_CALL_DTMF_SEND_REQ, cc10_19CapiCallDtmfStartInEstablishment),
    IGNORED(CAPI_CALL_DTMF_STOP_REQ),
    ROW_RESULT(CC_DTMF_ON_REQ, cc10_41DtmfOn),
    DEFAULT,
};

// No supervision timer has a row here, so the call leaves through network data, a lower-layer
// event, a user disconnect or a tone being started.
const t_OperationDescriptor s_cc_Deliver[] = {
    ROW_RESULT(MMCM_DATA_IND, cc10_01MmccDataInd),
    ROW_RESULT(CAPI_CALL_DISCONNECT_REQ, cc15_04CapiCallDisconnectReq),
    ROW(MMCM_SYNC_IND, cc10_07MmccSyncInd),
    ROW_RESULT(MMCM_ERR_IND, cc11_06MmccErrInd),
    ROW_TO(MMCM_REL_IND, cc10_12MmccRelInd, s_cc_Null),
    ROW_RESULT(CAPI_CALL_DTMF_START_REQ, cc10_19CapiCallDtmfStartInEstablishment),
    ROW_RESULT(CAPI_CALL_DTMF_SEND_REQ, cc10_19CapiCallDtmfStartInEstablishment),
    IGNORED(CAPI_CALL_DTMF_STOP_REQ),
    ROW_RESULT(CC_DTMF_ON_REQ, cc10_41DtmfOn),
    DEFAULT,
};

// An incoming call waits here for the user's setup response. That row takes its state from the
// handler because the answer may lead to s_cc_CallCnf, to s_cc_Null, or nowhere if it does not
// decode. A disconnect likewise stays or ends the call.
const t_OperationDescriptor s_cc_Present[] = {
    ROW_RESULT(CAPI_CALL_SETUP_RSP, cc20_01CapiCallSetupRsp),
    ROW(MMCM_SYNC_IND, cc10_07MmccSyncInd),
    ROW_RESULT(MMCM_DATA_IND, cc10_01MmccDataInd),
    ROW_RESULT(MMCM_ERR_IND, cc11_06MmccErrInd),
    ROW_TO(MMCM_REL_IND, cc10_12MmccRelInd, s_cc_Null),
    ROW_RESULT(CAPI_CALL_DISCONNECT_REQ, cc20_02CapiCallDisconnectReq),
    DEFAULT,
};

// The user may alert first or connect straight away, and each choice has one fixed next state.
// DTMF requests from the user are swallowed, while the DTMF messages between instances are
// deferred until the call has moved on.
const t_OperationDescriptor s_cc_CallCnf[] = {
    ROW_TO(CAPI_CALL_ALERT_REQ, cc11_01CapiCallAlertReq, s_cc_Received),
    ROW_TO(CAPI_CALL_CONNECT_RSP, cc11_03CapiCallConnectRsp, s_cc_CnxReq),
    ROW(MMCM_SYNC_IND, cc10_07MmccSyncInd),
    ROW_RESULT(MMCM_DATA_IND, cc10_01MmccDataInd),
    ROW_RESULT(CAPI_CALL_DISCONNECT_REQ, cc11_05CapiCallDisconnectReq),
    ROW_RESULT(MMCM_ERR_IND, cc11_06MmccErrInd),
    ROW_TO(MMCM_REL_IND, cc10_12MmccRelInd, s_cc_Null),
    ROW(CAPI_CALL_DTMF_START_REQ, cc22_07CapiCallDtmfReq),
    ROW(CAPI_CALL_DTMF_SEND_REQ, cc22_07CapiCallDtmfReq),
    ROW(CAPI_CALL_DTMF_STOP_REQ, cc22_07CapiCallDtmfReq),
    SAVE(s_cc_SaveInputTablePendingDTMF),
    DEFAULT,
};

// ALERTING has been sent, so connecting is the step left for the user and no alert row is needed.
// CAPI_CALL_CONNECT_RSP does the same work as in s_cc_CallCnf: CONNECT is sent and CC_T313
// started.
const t_OperationDescriptor s_cc_Received[] = {
    ROW_TO(CAPI_CALL_CONNECT_RSP, cc21_01CapiCallConnectRsp, s_cc_CnxReq),
    ROW_RESULT(MMCM_DATA_IND, cc10_01MmccDataInd),
    ROW_RESULT(CAPI_CALL_DISCONNECT_REQ, cc21_03CapiCallDisconnectReq),
    ROW(MMCM_SYNC_IND, cc10_07MmccSyncInd),
    ROW_RESULT(MMCM_ERR_IND, cc11_06MmccErrInd),
    ROW_TO(MMCM_REL_IND, cc10_12MmccRelInd, s_cc_Null),
    ROW(CAPI_CALL_DTMF_START_REQ, cc22_07CapiCallDtmfReq),
    ROW(CAPI_CALL_DTMF_SEND_REQ, cc22_07CapiCallDtmfReq),
    ROW(CAPI_CALL_DTMF_STOP_REQ, cc22_07CapiCallDtmfReq),
    DEFAULT,
};

// CONNECT has been sent and CC_T313 is running. The disconnect row takes the handler's result
// because a request that fails to decode must leave the call and its timer as they are.
const t_OperationDescriptor s_cc_CnxReq[] = {
    ROW_RESULT(MMCM_DATA_IND, cc10_01MmccDataInd),
    ROW_RESULT(CC_T313, cc14_02T313Expired),
    ROW_RESULT(CAPI_CALL_DISCONNECT_REQ, cc14_03CapiCallDisconnectReq),
    ROW(MMCM_SYNC_IND, cc10_07MmccSyncInd),
    ROW_RESULT(MMCM_ERR_IND, cc11_06MmccErrInd),
    ROW_TO(MMCM_REL_IND, cc10_12MmccRelInd, s_cc_Null),
    ROW(CAPI_CALL_DTMF_START_REQ, cc22_07CapiCallDtmfReq),
    ROW(CAPI_CALL_DTMF_SEND_REQ, cc22_07CapiCallDtmfReq),
    ROW(CAPI_CALL_DTMF_STOP_REQ, cc22_07CapiCallDtmfReq),
    SAVE(s_cc_SaveInputTablePendingDTMF),
    DEFAULT,
};

// The normal state of a connected call. A lower-layer error leads to s_cc_ReestCnf for an attempt
// to recover the connection, where establishment states drop the call. Starting a tone may move
// the call to a DTMF table, and CC_DTMF_PREEMPTED_REQ parks it in s_cc_ActiveDTMFPreempted while
// another instance has its turn.
const t_OperationDescriptor s_cc_Active[] = {
    ROW_RESULT(MMCM_DATA_IND, cc10_01MmccDataInd),
    ROW_RESULT(CC_DTMF_ON_REQ, cc10_41DtmfOn),
    ROW_TO(CC_DTMF_PREEMPTED_REQ, cc10_42DtmfPreempted, s_cc_ActiveDTMFPreempted),
    ROW_TO(CC_DTMF_PREEMPTED_OFF_REQ, cc10_43DtmfPreemptedOff, s_cc_Active),
    ROW_RESULT(CAPI_CALL_DTMF_START_REQ, cc10_02CapiCallDtmfStartReq),
    ROW_RESULT(CAPI_CALL_DTMF_SEND_REQ, cc10_18CapiCallDtmfSendReq),
    ROW(CAPI_CALL_DTMF_STOP_REQ, cc10_03CapiCallDtmfStopReq),
    ROW(CAPI_CALL_HOLD_REQ, cc10_05CapiCallHoldReq),
    ROW(CAPI_CALL_RETRIEVE_REQ, cc10_06CapiCallRetrieveReq),
    ROW(CAPI_CALL_INFO_REQ, cc10_04CapiCallInfoReq),
    ROW(MMCM_SYNC_IND, cc10_07MmccSyncInd),
    ROW_TO(MMCM_ERR_IND, cc10_09MmccErrInd, s_cc_ReestCnf),
    ROW_TO(MMCM_REL_IND, cc10_12MmccRelInd, s_cc_Null),
    ROW_RESULT(CAPI_CALL_DISCONNECT_REQ, cc10_08CapiCallDisconnectReq),
    ROW(CC_CALL_RELATED_SS, cc10_14CallRelatedSSTimeout),
    ROW(CC_HOLD_TIMER, cc10_16HoldTimeout),
    ROW(CC_RETRIEVE_TIMER, cc10_17RetrieveTimeout),
    DEFAULT,
};

// A tone of this call is starting, sounding or being stopped. The state can also be entered from
// establishment through cc10_19CapiCallDtmfStartInEstablishment, which is why CC_T303 and CC_T310
// have rows here: without them the supervision of an unfinished call setup would be lost while a
// tone plays.
const t_OperationDescriptor s_cc_ActiveDTMFCurrent[] = {
    ROW_RESULT(MMCM_DATA_IND, cc10_01MmccDataInd),
    ROW(MMCM_SYNC_IND, cc10_07MmccSyncInd),
    ROW_TO(MMCM_ERR_IND, cc10_09MmccErrInd, s_cc_ReestCnf),
    ROW_TO(MMCM_REL_IND, cc10_12MmccRelInd, s_cc_Null),
    ROW_RESULT(CAPI_CALL_DISCONNECT_REQ, cc10_08CapiCallDisconnectReq),
    ROW(CAPI_CALL_DTMF_START_REQ, cc10_02CapiCallDtmfStartReq),
    ROW(CAPI_CALL_DTMF_SEND_REQ, cc10_18CapiCallDtmfSendReq),
    ROW_RESULT(CAPI_CALL_DTMF_STOP_REQ, cc10_03CapiCallDtmfStopReq),
    ROW_RESULT(CC_DTMF_PERIOD, cc10_10DtmfPeriodTimeout),
    ROW_RESULT(CC_DTMF_PAUSE, cc10_11DtmfPauseTimeout),
    ROW_RESULT(CC_DTMF_ACTION, cc10_15DtmfActionTimeout),
    ROW_RESULT(CC_T303, cc18_03T303Expired),
    ROW_RESULT(CC_T310, cc12_03T310Expired),
    SAVE(s_cc_SaveInputTableActiveDTMF),
    DEFAULT,
};

// The stop has been acknowledged or a pause is running, as the mapping in cc10_25MmccReestCnf
// shows. CC_DTMF_PERIOD calls the same handler as in s_cc_ActiveDTMFCurrent, but here it ends this
// call's turn instead of sending STOP DTMF. Hold, retrieve and service requests remain deferred.
const t_OperationDescriptor s_cc_ActiveDTMFCurrentEnd[] = {
    ROW_RESULT(MMCM_DATA_IND, cc10_01MmccDataInd),
    ROW(MMCM_SYNC_IND, cc10_07MmccSyncInd),
    ROW_TO(MMCM_ERR_IND, cc10_09MmccErrInd, s_cc_ReestCnf),
    ROW_TO(MMCM_REL_IND, cc10_12MmccRelInd, s_cc_Null),
    ROW_RESULT(CAPI_CALL_DISCONNECT_REQ, cc10_08CapiCallDisconnectReq),
    ROW(CC_CALL_RELATED_SS, cc10_14CallRelatedSSTimeout),
    ROW(CC_HOLD_TIMER, cc10_16HoldTimeout),
    ROW(CC_RETRIEVE_TIMER, cc10_17RetrieveTimeout),
    ROW(CAPI_CALL_DTMF_START_REQ, cc10_02CapiCallDtmfStartReq),
    ROW(CAPI_CALL_DTMF_SEND_REQ, cc10_18CapiCallDtmfSendReq),
    ROW(CAPI_CALL_DTMF_STOP_REQ, cc10_03CapiCallDtmfStopReq),
    ROW_RESULT(CC_DTMF_PERIOD, cc10_10DtmfPeriodTimeout),
    ROW_RESULT(CC_DTMF_PAUSE, cc10_11DtmfPauseTimeout),
    ROW_RESULT(CC_DTMF_ACTION, cc10_15DtmfActionTimeout),
    ROW_RESULT(CC_T303, cc18_03T303Expired),
    ROW_RESULT(CC_T310, cc12_03T310Expired),
    SAVE(s_cc_SaveInputTableActiveDTMFEnd),
    DEFAULT,
};

// Another instance is using DTMF. Requests for new digits are decoded but not played, and
// CC_DTMF_PREEMPTED_OFF_REQ returns the call to s_cc_Active, where cc10_43DtmfPreemptedOff has
// restarted any queued digits. The DTMF timers have no rows because no tone of this call is
// running.
const t_OperationDescriptor s_cc_ActiveDTMFPreempted[] = {
    ROW_RESULT(MMCM_DATA_IND, cc10_01MmccDataInd),
    ROW(MMCM_SYNC_IND, cc10_07MmccSyncInd),
    ROW_TO(MMCM_ERR_IND, cc10_09MmccErrInd, s_cc_ReestCnf),
    ROW_TO(MMCM_REL_IND, cc10_12MmccRelInd, s_cc_Null),
    ROW_RESULT(CAPI_CALL_DISCONNECT_REQ, cc10_08CapiCallDisconnectReq),
    ROW_TO(CC_CALL_RELATED_SS, cc10_14CallRelatedSSTimeout, s_cc_Active),
    ROW_TO(CC_HOLD_TIMER, cc10_16HoldTimeout, s_cc_Active),
    ROW_TO(CC_RETRIEVE_TIMER, cc10_17RetrieveTimeout, s_cc_Active),
    ROW_TO(CC_DTMF_PREEMPTED_OFF_REQ, cc10_43DtmfPreemptedOff, s_cc_Active),
    ROW(CAPI_CALL_DTMF_START_REQ, cc10_02CapiCallDtmfStartReq),
    ROW(CAPI_CALL_DTMF_SEND_REQ, cc10_18CapiCallDtmfSendReq),
    ROW_RESULT(CAPI_CALL_DTMF_STOP_REQ, cc10_03CapiCallDtmfStopReq),
    SAVE(s_cc_SaveInputTableActiveDTMFPreempted),
    DEFAULT,
};

// A data call waits for its path to open before it counts as active. The confirmation row needs
// the handler's result: success gives s_cc_Active, failure s_cc_DiscInd. A user disconnect moves
// on to s_cc_CloseData, so that the path is closed before the clearing starts.
const t_OperationDescriptor s_cc_OpenData[] = {
    ROW_RESULT(MOBI_DSM_OPEN_CNF, cc10_30DsmOpenCnf),
    ROW_RESULT(MMCM_DATA_IND, cc10_01MmccDataInd),
    ROW_RESULT(CAPI_CALL_DISCONNECT_REQ, cc10_32CapiCallDisconnectReq),
    ROW(MMCM_SYNC_IND, cc10_07MmccSyncInd),
    ROW_RESULT(MMCM_ERR_IND, cc11_06MmccErrInd),
    ROW_RESULT(MMCM_REL_IND, cc10_12MmccRelInd),
    SAVE(s_cc_SaveInputTablePendingDTMF),
    DEFAULT,
};

// MOBI_DSM_CLOSE_CNF drives this state; the conditions set or reset meanwhile decide where it
// leads. A lost or released connection stays here for that confirmation, so those two rows must
// not be given a fixed s_cc_Null. A disconnect request just marks the clearing as wanted by the
// user.
const t_OperationDescriptor s_cc_CloseData[] = {
    ROW_RESULT(MOBI_DSM_CLOSE_CNF, cc10_31DsmCloseCnf),
    ROW_RESULT(MMCM_DATA_IND, cc10_01MmccDataInd),
    ROW_RESULT(CAPI_CALL_DISCONNECT_REQ, cc10_32CapiCallDisconnectReq),
    ROW(MMCM_SYNC_IND, cc10_07MmccSyncInd),
    ROW_RESULT(MMCM_ERR_IND, cc11_06MmccErrInd),
    ROW_RESULT(MMCM_REL_IND, cc10_12MmccRelInd),
    SAVE(s_cc_SaveInputTablePendingDTMF),
    DEFAULT,
};

// The user's side has begun clearing. Expiry of CC_T305 or CC_T303 moves on by sending RELEASE,
// with cause 16 or 102. A repeated disconnect request changes nothing. MOBI_DSM_CLOSE_CNF can
// still arrive because cc10_31DsmCloseCnf sends one more close request just before it enters this
// state.
const t_OperationDescriptor s_cc_DiscReq[] = {
    ROW_RESULT(MMCM_DATA_IND, cc10_01MmccDataInd),
    ROW_TO(CC_T305, cc17_02T305Expired, s_cc_RelReq),
    ROW_TO(CC_T303, cc17_03T303Expired, s_cc_RelReq),
    ROW_RESULT(MMCM_ERR_IND, cc11_06MmccErrInd),
    ROW_TO(MMCM_REL_IND, cc10_12MmccRelInd, s_cc_Null),
    ROW(CAPI_CALL_DISCONNECT_REQ, cc17_07CapiCallDisconnectReq),
    ROW(CC_CALL_RELATED_SS, cc10_14CallRelatedSSTimeout),
    ROW(CAPI_CALL_DTMF_START_REQ, cc22_07CapiCallDtmfReq),
    ROW(CAPI_CALL_DTMF_SEND_REQ, cc22_07CapiCallDtmfReq),
    ROW(CAPI_CALL_DTMF_STOP_REQ, cc22_07CapiCallDtmfReq),
    ROW(MMCM_SYNC_IND, cc10_07MmccSyncInd),
    ROW(CAPI_CALL_HOLD_REQ, cc22_03CapiCallHoldReq),
    IGNORED(CC_DTMF_ON_REQ),
    IGNORED(CC_DTMF_PREEMPTED_REQ),
    IGNORED(CC_DTMF_PREEMPTED_OFF_REQ),
    IGNORED(MOBI_DSM_CLOSE_CNF),
    DEFAULT,
};

// The user has been told of the disconnect and is expected to answer with a disconnect request,
// which sends RELEASE; CC_T305 does so if no answer comes. Hold, retrieve and service requests are
// refused with a failure result instead of being ignored, so the requester is not left waiting.
const t_OperationDescriptor s_cc_DiscInd[] = {
    ROW_TO(CAPI_CALL_DISCONNECT_REQ, cc16_02CapiCallDisconnectReq, s_cc_RelReq),
    ROW_RESULT(MMCM_DATA_IND, cc10_01MmccDataInd),
    ROW_RESULT(MMCM_ERR_IND, cc11_06MmccErrInd),
    ROW_TO(MMCM_REL_IND, cc10_12MmccRelInd, s_cc_Null),
    ROW(CC_CALL_RELATED_SS, cc10_14CallRelatedSSTimeout),
    ROW(CAPI_CALL_HOLD_REQ, cc22_03CapiCallHoldReq),
    ROW(CAPI_CALL_RETRIEVE_REQ, cc22_04CapiCallRetrieveReq),
    ROW(CAPI_CALL_INFO_REQ, cc22_06CapiCallInfoReq),
    ROW(CAPI_CALL_DTMF_START_REQ, cc22_07CapiCallDtmfReq),
    ROW(CAPI_CALL_DTMF_SEND_REQ, cc22_07CapiCallDtmfReq),
    ROW(CAPI_CALL_DTMF_STOP_REQ, cc22_07CapiCallDtmfReq),
    IGNORED(CC_DTMF_ON_REQ),
    IGNORED(CC_DTMF_PREEMPTED_REQ),
    IGNORED(CC_DTMF_PREEMPTED_OFF_REQ),
    ROW_TO(CC_T305, cc17_02T305Expired, s_cc_RelReq),
    IGNORED(MOBI_DSM_CLOSE_CNF),
    DEFAULT,
};

// RELEASE is out and CC_T308 is running. Its row takes the handler's result because the first
// expiry repeats the message and stays, while the second ends in s_cc_Null. Late connect, alert
// and disconnect requests are accepted without effect, since the call is already on its way out.
const t_OperationDescriptor s_cc_RelReq[] = {
    ROW_RESULT(MMCM_DATA_IND, cc10_01MmccDataInd),
    ROW_RESULT(CC_T308, cc22_02T308Expired),
    ROW_RESULT(MMCM_ERR_IND, cc11_06MmccErrInd),
    ROW_TO(MMCM_REL_IND, cc10_12MmccRelInd, s_cc_Null),
    ROW(CAPI_CALL_DISCONNECT_REQ, cc22_05DoNothing),
    ROW(CC_CALL_RELATED_SS, cc10_14CallRelatedSSTimeout),
    ROW(CAPI_CALL_HOLD_REQ, cc22_03CapiCallHoldReq),
    ROW(CAPI_CALL_RETRIEVE_REQ, cc22_04CapiCallRetrieveReq),
    ROW(CAPI_CALL_INFO_REQ, cc22_06CapiCallInfoReq),
    ROW(CAPI_CALL_DTMF_START_REQ, cc22_07CapiCallDtmfReq),
    ROW(CAPI_CALL_DTMF_STOP_REQ, cc22_07CapiCallDtmfReq),
    ROW(MMCM_SYNC_IND, cc10_07MmccSyncInd),
    ROW(CAPI_CALL_CONNECT_RSP, cc22_05DoNothing),
    ROW(CAPI_CALL_ALERT_REQ, cc22_05DoNothing),
    IGNORED(CC_DTMF_ON_REQ),
    IGNORED(CC_DTMF_PREEMPTED_REQ),
    IGNORED(CC_DTMF_PREEMPTED_OFF_REQ),
    IGNORED(MOBI_DSM_CLOSE_CNF),
    DEFAULT,
};

// Two events are acted on here: the confirmation, which resumes the call in the table that fits
// its DTMF state, and a release, which ends it and closes the path of a data call. The long SAVE
// list keeps the user's requests from being lost during the interruption.
const t_OperationDescriptor s_cc_ReestCnf[] = {
    ROW_RESULT(MMCM_REEST_CNF, cc10_25MmccReestCnf),
    ROW_TO(MMCM_REL_IND, cc10_12MmccRelInd, s_cc_Null),
    SAVE(s_cc_SaveInputTableWaitReestCnf),
    DEFAULT,
};
