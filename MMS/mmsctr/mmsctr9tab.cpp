// State tables of the MMS controller and of PROCESS_MMSPCI. Default rows
// have no handler: an operation not listed is dropped.
#include "mmsctr0int.h"
#include "spvmsgi.h"

// A row that stays in the current state. The braces follow the descriptor's member order: handler,
// next state, operation. The cast is needed because the codes come from several sets of constants,
// not just from t_OperationType.
#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}
// A row that also names the state to enter afterwards, either as a table or as
// RTK_STATE_FROM_HANDLER, which leaves the choice to the handler's return value.
#define ROW_TO(op, fn, next) {{fn}, next, static_cast<t_OperationType>(op)}
// Timer codes lie 8 apart: n = 0 gives the base itself, n = 1 gives base + 8 and n = 7 gives base
// + 56. One handler serves all of them, and the codes in between fall to the default row.
#define TIMER_ROW(n) ROW(MMSDAL_TIMER_BASE + 8 * (n), mmsdal1_1ExpiryPrivateTimer)

// State before the application is initialised. Editor, message and transport requests are not
// listed and are therefore dropped until the init handler selects another state. A terminate
// request is accepted here too, but without a change of state, unlike in the idle table.
const t_OperationDescriptor a_mmsctr_Init[] = {
    ROW_TO(MAPI_MMSCTR_DAL_INIT_REQ, mmsdal1_10InitDalApplication, RTK_STATE_FROM_HANDLER),
    ROW(MMSDAL_DELETE_ALL_MSGBOX_REQ, mmsdal1_18DeleteAllMmsMsgbox),
    ROW(MAPI_MMSCTR_TERMINATE_REQ, mmsctr1_6SemTerminate),
    ROW(MAPI_MMSCTR_RELEASE_MMSTASK_IND, mmsctr1_11SemReleaseMMSTask),
    ROW(RTK_OP_DEFAULT, nullptr),
};

// Working state; a new request needs its row here or it is dropped without a reply. Terminate is
// the one row that leaves this state, back to a_mmsctr_Init. The number at the start of a
// handler's name is not unique: mmsctr1_3 begins SemSetTemplates, SemEVPlayMessage and
// SemMMListMessagesByParam, so match rows by the full name.
const t_OperationDescriptor a_mmsctr_Idle[] = {
    ROW(MAPI_MMSCTR_EDIT_SEND_REQ, mmsctr1_0SemEditSend),
    ROW(MAPI_MMSCTR_EDIT_SAVE_REQ, mmsctr1_1SemEditSave),
    ROW(MAPI_MMSCTR_GET_TEMPLATES_REQ, mmsctr1_2SemGetTemplates),
    ROW(MAPI_MMSCTR_SET_TEMPLATES_REQ, mmsctr1_3SemSetTemplates),
    ROW(MAPI_MMSCTR_ADD_TEMPLATES_REQ, mmsctr1_4SemAddTemplates),
    ROW(MAPI_MMSCTR_DELETE_TEMPLATES_REQ, mmsctr1_5SemDeleteTemplates),
    ROW_TO(MAPI_MMSCTR_TERMINATE_REQ, mmsctr1_6SemTerminate, a_mmsctr_Init),
    ROW(MAPI_MMSCTR_GET_MESSAGE_REQ, mmsctr1_7SemGetMessage),
    ROW(MMSDAL_POST_RTOS_MSG, mmsdal1_3PostRTOSMsg),
    ROW(MAPI_MMSCTR_DAL_POST_MSG, mmsctr1_10SemDalPostMsg),
    ROW(MAPI_MMSCTR_EV_CREATE_DOC_REQ, mmsctr2_0SemEVCreateDoc),
    ROW(MAPI_MMSCTR_EV_READ_EXTRACTABLE_ITEM_REQ, mmsctr2_1SemEVReadExtractableItem),
    ROW(MAPI_MMSCTR_EV_GET_EXTRACTABLE_LIST_REQ, mmsctr2_2SemEVGetExtractableList),
    ROW(MAPI_MMSCTR_EV_PLAY_MESSAGE_REQ, mmsctr1_3SemEVPlayMessage),
    ROW(MAPI_MMSCTR_EV_OPEN_DOC_REQ, mmsctr1_4SemEVOpenDoc),
    ROW(MAPI_MMSCTR_EV_INITIALISE_REQ, mmsctr2_5SemEVInitialise),
    ROW(MAPI_MMSCTR_EV_UNINITIALISE_REQ, mmsctr2_6SemEVUnInitialise),
    ROW(MAPI_MMSCTR_EV_GET_CURRENT_SLIDE_INFO_REQ, mmsctr1_7SemEVGetCurrentSlideInfo),
    ROW(MAPI_MMSCTR_EV_INSERT_OBJECT_BY_NAME_REQ, mmsctr1_8SemEVInsertObjectByName),
    ROW(MAPI_MMSCTR_MM_RETRIEVE_MESSAGE_HEADER_REQ, mmsctr3_0SemMMRetrieveMessageHeader),
    ROW(MAPI_MMSCTR_MM_CREATE_MESSAGE_ENTRY_REQ, mmsctr3_1SemMMCreateMessageEntry),
    ROW(MAPI_MMSCTR_MM_MODIFY_MESSAGE_PARAMS_REQ, mmsctr3_2SemMMModifyMessageParams),
    ROW(MAPI_MMSCTR_MM_LIST_MESSAGES_BY_PARAM_REQ, mmsctr1_3SemMMListMessagesByParam),
    ROW(MAPI_MMSCTR_MM_DELETE_MESSAGE_REQ, mmsctr1_4SemMMDeleteMessage),
    ROW(MAPI_MMSCTR_MM_BEGIN_UPDATE_HEADER_REQ, mmsctr1_5SemMMBeginUpdateHeader),
    ROW(MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ, mmsctr1_6SemMMCommitUpdateHeader),
    ROW(MAPI_MMSCTR_MM_UTIL_GET_HEADER_FIELD_REQ, mmsctr1_7SemMMUtilGetHeaderField),
    ROW(MAPI_MMSCTR_MM_UTIL_SET_HEADER_FIELD_REQ, mmsctr1_8SemMMUtilSetHeaderField),
    ROW(MAPI_MMSCTR_MM_MSG_REQ, mmsctr3_15SemMMMsg),
    ROW(MAPI_MMSCTR_TM_GET_MESSAGE_REQ, mmsctr5_0SemTMGetMessage),
    ROW(MAPI_MMSCTR_TM_SEND_MESSAGE_REQ, mmsctr5_1SemTMSendMessage),
    ROW(MAPI_MMSCTR_TM_FORWARD_MESSAGE_REQ, mmsctr5_2SemTMForwardMessage),
    ROW(MAPI_MMSCTR_TM_GET_MESSAGE_CANCEL_REQ, mmsctr5_3SemTMGetMessageCancel),
    ROW(MAPI_MMSCTR_TM_SEND_MESSAGE_CANCEL_REQ, mmsctr5_4SemTMSendMessageCancel),
    ROW(MAPI_MMSCTR_TM_PROCESS_ACK_FOR_MESSAGE_REQ, mmsctr5_5SemTMProcessAckForMessage),
    ROW(MAPI_MMSCTR_OM_LIST_OBJECTS_BY_PARAM_REQ, mmsctr4_0SemOMListObjectsByParam),
    ROW(MAPI_MMSCTR_OM_STORE_OBJECT_REQ, mmsctr4_1SemOMStoreObject),
    ROW(MAPI_MMSCTR_OM_DELETE_OBJECT_REQ, mmsctr4_2SemOMDeleteObject),
    ROW(MAPI_MMSCTR_PP_OPEN_MESSAGE_REQ, mmsctr6_0SemPPOpenMessage),
    ROW(MAPI_MMSCTR_PP_LIST_MESSAGE_OBJECTS_REQ, mmsctr6_1SemPPListMessageObjects),
    ROW(MAPI_MMSCTR_PP_GET_OBJECT_BY_ID_REQ, mmsctr6_2SemPPGetObjectById),
    ROW(MAPI_MMSCTR_PP_GET_OBJECT_ATTRIBUTES_REQ, mmsctr6_3SemPPGetObjectAttributes),
    ROW(MAPI_MMSCTR_PP_GET_MESSAGE_DRM_STATUS_REQ, mmsctr6_4SemPPGetMessageDrmStatus),
    ROW(MAPI_MMSCTR_PP_CLOSE_MESSAGE_SESSION_REQ, mmsctr6_5SemPPCloseMessageSession),
    TIMER_ROW(0),
    TIMER_ROW(1),
    TIMER_ROW(2),
    TIMER_ROW(3),
    TIMER_ROW(4),
    TIMER_ROW(5),
    TIMER_ROW(6),
    TIMER_ROW(7),
    ROW(MMSDAL_DELETE_ALL_MSGBOX_REQ, mmsdal1_18DeleteAllMmsMsgbox),
    ROW(MAPI_MMSCTR_FREE_FUNC_REQ, mmsctr6_6ProcessFreeFuncReq),
    ROW(MAPI_MMSCTR_RELEASE_MMSTASK_IND, mmsctr1_11SemReleaseMMSTask),
    ROW(APPI_SMS_RECEIVE_MSG_WAP_IND, mmsctr2_9DeviceReceiveMNoti),
    ROW(F_MNOTI_TIMER, mmsctr2_14DevicePostMNoti),
    ROW(RTK_OP_DEFAULT, nullptr),
};

// PROCESS_MMSPCI has only the default row without a handler, so whatever message reaches it is
// dropped.
const t_OperationDescriptor a_mmspci_Idle[] = {
    ROW(RTK_OP_DEFAULT, nullptr),
};
