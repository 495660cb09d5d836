// The MMS controller process (PROCESS_MMS 77, task 27): the messaging
// engine's host. The MMI's MMS module sends one request per engine
// operation; the controller makes the call in its task and answers the
// MMI with a confirmation (request + 1) or an error (request + 2).
// PROCESS_MMSPCI (78) drops every message.
#pragma once

#include "mmsdal.h"
#include "mmstore.h"
#include "mmstypes.h"
#include "ppmime.h"
#include "rtke.h"

// Requests are spaced by eight so that their answers fit behind them: 0x7E68 is confirmed by
// 0x7E69 and refused by 0x7E6A. A new request must leave its next two codes free, since mmsctr_Cnf
// and mmsctr_Err compute them without a table.
enum : t_OperationType {
  MAPI_MMSCTR_CHECK_EDITOR_VIEWER_REQ = 0x7E00,
  MAPI_MMSCTR_CHECK_PLAY_VIEWER_REQ = 0x7E08,
  MAPI_MMSCTR_EDIT_SEND_REQ = 0x7E10,
  MAPI_MMSCTR_EDIT_SAVE_REQ = 0x7E18,
  MAPI_MMSCTR_GET_MESSAGE_REQ = 0x7E20,
  MAPI_MMSCTR_GET_TEMPLATES_REQ = 0x7E28,
  MAPI_MMSCTR_SET_TEMPLATES_REQ = 0x7E30,
  MAPI_MMSCTR_ADD_TEMPLATES_REQ = 0x7E38,
  MAPI_MMSCTR_DELETE_TEMPLATES_REQ = 0x7E40,
  MAPI_MMSCTR_TERMINATE_REQ = 0x7E48,
  // Lies at offset 3 of the block at 0x7E50, which no request here uses, so it cannot be mistaken
  // for an answer.
  MAPI_MMSCTR_DAL_POST_MSG = 0x7E53,
  MAPI_MMSCTR_EV_INITIALISE_REQ = 0x7E58,
  MAPI_MMSCTR_EV_UNINITIALISE_REQ = 0x7E60,
  MAPI_MMSCTR_EV_CREATE_DOC_REQ = 0x7E68,
  MAPI_MMSCTR_EV_READ_EXTRACTABLE_ITEM_REQ = 0x7E70,
  MAPI_MMSCTR_EV_GET_EXTRACTABLE_LIST_REQ = 0x7E78,
  MAPI_MMSCTR_EV_PLAY_MESSAGE_REQ = 0x7E80,
  MAPI_MMSCTR_EV_OPEN_DOC_REQ = 0x7E88,
  MAPI_MMSCTR_EV_GET_CURRENT_SLIDE_INFO_REQ = 0x7E90,
  MAPI_MMSCTR_EV_INSERT_OBJECT_BY_NAME_REQ = 0x7E98,
  MAPI_MMSCTR_MM_RETRIEVE_MESSAGE_HEADER_REQ = 0x7EA0,
  MAPI_MMSCTR_MM_CREATE_MESSAGE_ENTRY_REQ = 0x7EA8,
  MAPI_MMSCTR_MM_MODIFY_MESSAGE_PARAMS_REQ = 0x7EB0,
  MAPI_MMSCTR_MM_LIST_MESSAGES_BY_PARAM_REQ = 0x7EB8,
  MAPI_MMSCTR_MM_DELETE_MESSAGE_REQ = 0x7EC0,
  MAPI_MMSCTR_MM_BEGIN_UPDATE_HEADER_REQ = 0x7EC8,
  MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ = 0x7ED0,
  MAPI_MMSCTR_MM_UTIL_GET_HEADER_FIELD_REQ = 0x7ED8,
  MAPI_MMSCTR_MM_UTIL_SET_HEADER_FIELD_REQ = 0x7EE0,
  MAPI_MMSCTR_OM_LIST_OBJECTS_BY_PARAM_REQ = 0x7EE8,
  MAPI_MMSCTR_OM_STORE_OBJECT_REQ = 0x7EF0,
  MAPI_MMSCTR_OM_DELETE_OBJECT_REQ = 0x7EF8,
  // The codes go on in another range from here and are lower than those above. The list is not
  // sorted, so a test for "between the first and the last" would not recognise the controller's
  // operations.
  MAPI_MMSCTR_TM_GET_MESSAGE_REQ = 0x4D00,
  MAPI_MMSCTR_TM_SEND_MESSAGE_REQ = 0x4D08,
  MAPI_MMSCTR_TM_FORWARD_MESSAGE_REQ = 0x4D10,
  MAPI_MMSCTR_TM_GET_MESSAGE_CANCEL_REQ = 0x4D18,
  MAPI_MMSCTR_TM_SEND_MESSAGE_CANCEL_REQ = 0x4D20,
  MAPI_MMSCTR_TM_PROCESS_ACK_FOR_MESSAGE_REQ = 0x4D28,
  MAPI_MMSCTR_PP_OPEN_MESSAGE_REQ = 0x4D30,
  MAPI_MMSCTR_PP_LIST_MESSAGE_OBJECTS_REQ = 0x4D38,
  MAPI_MMSCTR_PP_GET_OBJECT_BY_ID_REQ = 0x4D40,
  MAPI_MMSCTR_PP_GET_OBJECT_ATTRIBUTES_REQ = 0x4D48,
  MAPI_MMSCTR_PP_GET_MESSAGE_DRM_STATUS_REQ = 0x4D50,
  MAPI_MMSCTR_PP_CLOSE_MESSAGE_SESSION_REQ = 0x4D58,
  // One operation for the whole store exchange. The receiver must look at v_MsgProcess to learn
  // which body came, and the confirmation 0x7F01 carries the same field.
  MAPI_MMSCTR_MM_MSG_REQ = 0x7F00,
  MAPI_MMSCTR_FREE_FUNC_REQ = 0x4DC0,
  MAPI_MMSCTR_RELEASE_MMSTASK_IND = 0x4DEB,
  MMSNET_TXN_ENDED_REQ = 0x5618,
};
// The answers: request + 1 (confirmation) or + 2 (error).
constexpr t_OperationType mmsctr_Cnf(t_OperationType vp_Req) { return static_cast<t_OperationType>(vp_Req + 1); }
// Give it the request code, not the confirmation: mmsctr_Err(0x7E20) is 0x7E22, while 0x7E21 would
// yield 0x7E23, which is no answer.
constexpr t_OperationType mmsctr_Err(t_OperationType vp_Req) { return static_cast<t_OperationType>(vp_Req + 2); }

// ---- Records the MMI owns and keeps alive until the answer --------------------------

enum t_MMIEventType : u8 {
  // Only the first value is written out; the others follow by position up to MMI_END_MSG at 19. An
  // entry put in the middle renumbers those behind it.
  MMI_NO_MSG = 0, MMI_EV_CREATE_MSG, MMI_EV_OPEN_MSG, MMI_EV_PLAY_MSG, MMI_MM_CREATE_MSG, MMI_MM_EDIT_MSG,
  MMI_MM_STORE_MSG_HDR, MMI_MM_COMMIT_UPDATE_MSG, MMI_MM_DELETE_MSG, MMI_TM_SEND_MSG, MMI_TM_GET_MSG,
  MMI_TM_FWD_MSG, MMI_TM_PROCESS_ACK, MMI_OM_STORE_OBJECT, MMI_OM_DELETE_OBJECT, MMI_OM_DELETE_OBJ_LIST,
  MMI_MM_IMPORT_NOTI, MMI_MM_IMPORT_HEADER, MMI_MM_IMPORT_BODY, MMI_END_MSG,
};
struct t_MMIEventStruct {
  // The address of a record's first member is also the address of the record, so a handler can
  // turn the EVT_HANDLE it gets back into a t_MMIEventStruct pointer. A field placed before this
  // one would break that conversion.
  EVT_STRUCT s_EventHandle;  // first: the engine hands it back to the handler
  t_MMIEventType v_MMIEventType;
  MM_MESSAGE_ID v_MessageId;
  MM_MESSAGE_ID v_InMessageId;
  MM_MESSAGE_ID v_OutMessageId;
  int v_ObjectId;
  u8 v_MessageType;
};

// ---- Message bodies ------------------------------------------------------------------------

struct t_mmsctr_DummyReq {
  // The message bodies below all begin with this header, so a receiver can read it before it knows
  // which body follows. New bodies must do the same.
  t_MsgHeader s_MsgHeader;
  u8 dummy;
};
struct t_mmsctr_StatusCnf {
  t_MsgHeader s_MsgHeader;
  V3_ESTATUS v_EStatus;
};
// Carries the four arguments of a completion handler, in the handler's order, and adds the status
// of the operation.
struct t_mmsctr_EventCnf {
  t_MsgHeader s_MsgHeader;
  V3_EVENT_ID v_EventId;
  V3_EVENT_TYPE v_EventType;
  MESSAGE_PARAM v_MessageParam;
  // Can lead back to the MMI's t_MMIEventStruct, whose first member is the event handle. This is
  // how the MMI finds the record belonging to the answer.
  EVT_HANDLE p_EvtHandle;
  V3_ESTATUS v_EStatus;
};
// The same fields as t_mmsctr_EventCnf with the message id added at the end. It is a separate
// type, so a change to the shared fields has to be made in both.
struct t_mmsctr_TmEventCnf {
  t_MsgHeader s_MsgHeader;
  V3_EVENT_ID v_EventId;
  V3_EVENT_TYPE v_EventType;
  MESSAGE_PARAM v_MessageParam;
  EVT_HANDLE p_EvtHandle;
  V3_ESTATUS v_EStatus;
  MM_MESSAGE_ID v_MessageId;
};
struct t_mmsctr_HandleReq {
  t_MsgHeader s_MsgHeader;
  // Only the pointer travels in the message. The record must stay in place until the operation's
  // event comes back, so a local variable of the sending function will not do.
  t_MMIEventStruct* p_MMIEventHandle;
};
struct t_mmsctr_HeaderHandleReq {
  t_MsgHeader s_MsgHeader;
  t_MMIEventStruct* p_MMIEventHandle;
  MM_S_MESSAGE_HEADER* p_MessageHeader;
};
struct t_mmsctr_MessageIdReq {
  t_MsgHeader s_MsgHeader;
  MM_MESSAGE_ID v_MessageId;
};
struct t_mmsctr_RetrieveHeaderReq {
  t_MsgHeader s_MsgHeader;
  MM_MESSAGE_ID v_MessageId;
  // Points to the MMI's own pointer variable. The header's address comes back through it and not
  // in the answer, so that variable has to outlive the request and is of use only after the
  // confirmation.
  MM_S_MESSAGE_HEADER** pp_MessageHeader;
};
struct t_mmsctr_ListMessagesReq {
  t_MsgHeader s_MsgHeader;
  MM_S_MESSAGE_HEADER_LIST** pp_MessageHeaderList;
  // The selection is copied into the message, unlike the result list, which comes back through the
  // pointer above.
  MM_LIST_PARAM v_ListParam;
};
// The event as a completion handler would receive it, packed into a message. Unlike
// t_mmsctr_EventCnf it has no status field.
struct t_mmsctr_DalPostMsg {
  t_MsgHeader s_MsgHeader;
  V3_EVENT_ID v_EventId;
  V3_EVENT_TYPE v_EventType;
  MESSAGE_PARAM v_MessageParam;
  EVT_HANDLE p_EvtHandle;
};
// The bodies below use these types only through pointers, so the declarations are enough, and
// includers of this header do not need their definitions.
struct EV_S_OBJECT_INFO;
struct EV_S_EXTRACTABLE_IN_MESSAGE;
// The items a user may take out of the shown message, and one item's data
// (the MMI keeps both records until the answer).
struct t_mmsctr_ReadExtractableItemReq {
  t_MsgHeader s_MsgHeader;
  const EV_S_OBJECT_INFO* p_ObjectInfo;
  PP_S_OBJECT_DATA** pp_ObjectData;
};
struct t_mmsctr_GetExtractableListReq {
  t_MsgHeader s_MsgHeader;
  // Held as a plain u32, so the enum named here need not be declared; the compiler does not check
  // the values put in.
  u32 v_ExtractRange;  // EV_E_EXTRACT_RANGE
  EV_S_EXTRACTABLE_IN_MESSAGE* p_ExtractableInMessage;
};
struct EV_S_SLIDE_INFO;
// The current slide's timing and effects, and the objects it holds (the
// MMI keeps both records until the answer).
struct t_mmsctr_SlideInfoReq {
  t_MsgHeader s_MsgHeader;
  EV_S_SLIDE_INFO* p_SlideInfo;
  MDword* p_ObjectStatus;
};
struct t_mmsctr_InsertObjectReq {
  t_MsgHeader s_MsgHeader;
  u16 v_DirectoryId;  // a location
  // The name itself is stored in the message, so the sender's buffer may be reused once the
  // message is filled. A name has to fit into MMS_FILE_NAME_CHARS units.
  UCS2 p_FileName[MMS_FILE_NAME_CHARS];
};

// The values follow from position: MMS_HEADER_READ is 0, the last field is 32 and MMS_HEADER_END
// is 33. A value is a valid field only if it is below MMS_HEADER_END, and new fields belong
// directly before that entry.
enum t_MmsHeaderField : u8 {
  MMS_HEADER_READ = 0, MMS_HEADER_FOLDER, MMS_HEADER_TRANSACTION_ID, MMS_HEADER_MESSAGE_SIZE,
  MMS_HEADER_SERVER_MESSAGE_ID, MMS_HEADER_MESSAGE_CLASS, MMS_HEADER_VERSION, MMS_HEADER_DELIVERY_REPORT,
  MMS_HEADER_READ_REPORT, MMS_HEADER_FROM, MMS_HEADER_TO, MMS_HEADER_BCC, MMS_HEADER_CC, MMS_HEADER_SUBJECT,
  MMS_HEADER_URL, MMS_HEADER_READ_REMOTE, MMS_HEADER_DELIVERED, MMS_HEADER_EXPIRED, MMS_HEADER_RETRIEVED,
  MMS_HEADER_SET_REJECTED, MMS_HEADER_SET_DEFERRED, MMS_HEADER_PRIORITY, MMS_HEADER_CONTENT_TYPE,
  MMS_HEADER_SENT_STATUS, MMS_HEADER_PHONEBOOK_NAME, MMS_HEADER_READ_STATUS, MMS_HEADER_REPLY_CHARGING_ID,
  MMS_HEADER_REPLY_CHARGING_VALUE, MMS_HEADER_REPLY_CHARGING_DEADLINE, MMS_HEADER_REPLY_CHARGING_SIZE,
  MMS_HEADER_ENCODED_MMS_NOTI_SIZE, MMS_HEADER_ENCODED_MMS_HEADER_SIZE, MMS_HEADER_ENCODED_MMS_MESSAGE_SIZE,
  MMS_HEADER_END,
};
// One body serves all the header fields, with a separate output pointer for each kind of value.
// v_HeaderField decides which pointer applies, and the targets must stay valid until the answer.
struct t_mmsctr_GetHeaderFieldReq {
  t_MsgHeader s_MsgHeader;
  t_MmsHeaderField v_HeaderField;
  MM_MESSAGE_ID v_MessageId;
  u8* p_MessageLocation;
  u8* p_MessageClass;
  MSafeString* p_SafeString;
  u32* p_Argument;
  void* p_Object;
};
// Repeats the field and the message id, so the MMI can match the answer to its question when
// several are under way. Only a value that fits 32 bits can travel in v_Argument; a string has no
// place here.
struct t_mmsctr_GetHeaderFieldCnf {
  t_MsgHeader s_MsgHeader;
  V3_ESTATUS v_EStatus;
  t_MmsHeaderField v_HeaderField;
  MM_MESSAGE_ID v_MessageId;
  u32 v_Argument;
};
// The counterpart of t_mmsctr_GetHeaderFieldReq with the values going in. Location, class and
// number are copied into the message, while the string and the object are still pointers into the
// sender's memory.
struct t_mmsctr_SetHeaderFieldReq {
  t_MsgHeader s_MsgHeader;
  t_MmsHeaderField v_HeaderField;
  MM_MESSAGE_ID v_MessageId;
  u8 v_MessageLocation;
  u8 v_MessageClass;
  MSafeString* p_SafeString;
  u32 v_Argument;
  void* p_Object;
};
struct t_mmsctr_OmListReq {
  t_MsgHeader s_MsgHeader;
  u32 v_Conditions;
  void** pp_ObjectList;
};
struct t_mmsctr_OmStoreReq {
  t_MsgHeader s_MsgHeader;
  t_MMIEventStruct* p_MMIEventHandle;
  void* p_ObjectItem;
  void* p_ObjectAttrib;
};
struct t_mmsctr_OmDeleteReq {
  t_MsgHeader s_MsgHeader;
  t_MMIEventStruct* p_MMIEventHandle;
  u32 v_ObjectId;
};
struct t_mmsctr_PpListReq {
  t_MsgHeader s_MsgHeader;
  PP_MESSAGE_HANDLE v_MessageHandle;
  PP_S_MIME_OBJECT_ARRAY** pp_MimeObjectArray;
};
struct t_mmsctr_PpObjectReq {
  t_MsgHeader s_MsgHeader;
  PP_MESSAGE_HANDLE v_MessageHandle;
  PP_OBJECT_ID v_ObjectId;
  // Untyped because two operations share this body: the request for an object's data and the one
  // for its attributes. The compiler cannot notice a mix-up, so the pointer's type must match the
  // operation code sent.
  void* pp_Out;  // PP_S_OBJECT_DATA** or PP_S_OBJECT_ATTRIB**
};
struct t_mmsctr_PpDrmReq {
  t_MsgHeader s_MsgHeader;
  PP_MESSAGE_HANDLE v_MessageHandle;
  // A pointer to the caller's flag despite the v_ prefix: the result is written there, so the flag
  // must exist until the answer.
  MBool* v_HasDrm;
};
struct t_mmsctr_PpCloseReq {
  t_MsgHeader s_MsgHeader;
  PP_MESSAGE_HANDLE v_MessageHandle;
};
struct t_mmsctr_FreeFuncReq {
  t_MsgHeader s_MsgHeader;
  // A copy of the memory header and not a pointer to it, so the request holds it independently of
  // the sender's own.
  ORPHAN_MEM_HEADER omh;
  void* p_Object;
};

// The MM store exchange of the master link: v_MsgProcess selects the body.
// Codes 0 to 41 and 56 to 60 are the master link's (mmsdual.h).
enum t_MmsMMMsgProcess : u8 {
  MMS_MM_MSG_PROCESS_START = 0,
  // The codes come in threes, request, confirmation and error, and the two answers run in the
  // opposite direction: M2S request 1 is answered by S2M 2 or 3, S2M request 4 by M2S 5 or 6.
  MMS_MM_MSG_PROCESS_M2S_SAVE_NOTI_REQ, MMS_MM_MSG_PROCESS_S2M_SAVE_NOTI_CNF, MMS_MM_MSG_PROCESS_S2M_SAVE_NOTI_ERR,
  MMS_MM_MSG_PROCESS_S2M_SAVE_NOTI_REQ, MMS_MM_MSG_PROCESS_M2S_SAVE_NOTI_CNF, MMS_MM_MSG_PROCESS_M2S_SAVE_NOTI_ERR,
  MMS_MM_MSG_PROCESS_M2S_SAVE_HEADER_REQ, MMS_MM_MSG_PROCESS_S2M_SAVE_HEADER_CNF,
  MMS_MM_MSG_PROCESS_S2M_SAVE_HEADER_ERR,
  MMS_MM_MSG_PROCESS_S2M_SAVE_HEADER_REQ, MMS_MM_MSG_PROCESS_M2S_SAVE_HEADER_CNF,
  MMS_MM_MSG_PROCESS_M2S_SAVE_HEADER_ERR,
  MMS_MM_MSG_PROCESS_M2S_SAVE_BODY_REQ, MMS_MM_MSG_PROCESS_S2M_SAVE_BODY_CNF, MMS_MM_MSG_PROCESS_S2M_SAVE_BODY_ERR,
  MMS_MM_MSG_PROCESS_S2M_SAVE_BODY_REQ, MMS_MM_MSG_PROCESS_M2S_SAVE_BODY_CNF, MMS_MM_MSG_PROCESS_M2S_SAVE_BODY_ERR,
  MMS_MM_MSG_PROCESS_M2S_RETRIEVE_REQ, MMS_MM_MSG_PROCESS_S2M_RETRIEVE_CNF, MMS_MM_MSG_PROCESS_S2M_RETRIEVE_ERR,
  MMS_MM_MSG_PROCESS_M2S_SEND_REQ, MMS_MM_MSG_PROCESS_S2M_SEND_CNF, MMS_MM_MSG_PROCESS_S2M_SEND_ERR,
  MMS_MM_MSG_PROCESS_M2S_RETRIEVE_CANCEL_REQ, MMS_MM_MSG_PROCESS_S2M_RETRIEVE_CANCEL_CNF,
  MMS_MM_MSG_PROCESS_S2M_RETRIEVE_CANCEL_ERR,
  MMS_MM_MSG_PROCESS_M2S_SEND_CANCEL_REQ, MMS_MM_MSG_PROCESS_S2M_SEND_CANCEL_CNF, MMS_MM_MSG_PROCESS_S2M_SEND_CANCEL_ERR,
  MMS_MM_MSG_PROCESS_M2S_FILE_LIST_REQ, MMS_MM_MSG_PROCESS_S2M_FILE_LIST_CNF, MMS_MM_MSG_PROCESS_S2M_FILE_LIST_ERR,
  MMS_MM_MSG_PROCESS_M2S_FILE_LIST_DELETE_REQ, MMS_MM_MSG_PROCESS_S2M_FILE_LIST_DELETE_CNF,
  MMS_MM_MSG_PROCESS_S2M_FILE_LIST_DELETE_ERR,
  // From here to 41 the pattern of threes ends: 37 and 38 are a pair without an error code, 39
  // stands alone, and 40 and 41 are one request for each direction.
  MMS_MM_MSG_PROCESS_M2S_TRACE_REQ, MMS_MM_MSG_PROCESS_S2M_TRACE,
  MMS_MM_MSG_PROCESS_M2S_MMSDPRAM_REQ,
  // The counted values end here at 41, directly below the fixed 42. One more entry above would
  // shift the codes behind it and give the last one 42 as well, and C++ accepts two enumerators
  // with the same value.
  MMS_MM_MSG_PROCESS_M2S_MORE_DATA_REQ, MMS_MM_MSG_PROCESS_S2M_MORE_DATA_REQ,
  // Codes 42 to 53 are pairs of request and confirmation without an error code. A failure has to
  // be read from v_EStatus in t_mms_mm_msg_cnf.
  MMS_MM_MSG_PROCESS_LOAD_NOTI_REQ = 42,
  MMS_MM_MSG_PROCESS_LOAD_NOTI_CNF = 43,
  MMS_MM_MSG_PROCESS_SAVE_NOTI_REQ = 44,
  MMS_MM_MSG_PROCESS_SAVE_NOTI_CNF = 45,
  MMS_MM_MSG_PROCESS_LOAD_HEADER_REQ = 46,
  MMS_MM_MSG_PROCESS_LOAD_HEADER_CNF = 47,
  MMS_MM_MSG_PROCESS_SAVE_HEADER_REQ = 48,
  MMS_MM_MSG_PROCESS_SAVE_HEADER_CNF = 49,
  MMS_MM_MSG_PROCESS_LOAD_BODY_REQ = 50,
  MMS_MM_MSG_PROCESS_LOAD_BODY_CNF = 51,
  MMS_MM_MSG_PROCESS_SAVE_BODY_REQ = 52,
  MMS_MM_MSG_PROCESS_SAVE_BODY_CNF = 53,
  MMS_MM_MSG_PROCESS_SEND_NOTI = 54,
  MMS_MM_MSG_PROCESS_RETIEVE_RESULT_IND = 55,
  MMS_MM_MSG_PROCESS_GPRS_ICON_IND = 56,
  MMS_MM_MSG_PROCESS_PROFILE_IND = 57,
  MMS_MM_MSG_PROCESS_SENDING_OPTION_IND = 58,
  MMS_MM_MSG_PROCESS_RETRIEVING_OPTION_IND = 59,
  MMS_MM_MSG_PROCESS_END = 60,
};
struct t_mms_mm_msg_export_header_req {  // 42, 46; also 50 (t_mms_mm_msg_export_body_req)
  t_MsgHeader s_MsgHeader;
  // Comes directly after the message header in each body of this exchange. It must stay there,
  // because it has to be read before the type of the rest is known.
  t_MmsMMMsgProcess v_MsgProcess;
  MM_MESSAGE_ID v_MessageId;
  // Used in both directions, so it has to be set to the buffer's room again before each request.
  // Otherwise the size of the last result would pass for the room: after 300 bytes, a buffer of
  // 1000 would count as 300.
  MDword* p_DataSize;  // in: room of the buffer; out: bytes written
  MByte* p_DataBuffer;
};
// Only another name for the same type: a field added for the body export also appears in the
// header export, and functions cannot be overloaded on the two.
typedef t_mms_mm_msg_export_header_req t_mms_mm_msg_export_body_req;
struct t_mms_mm_msg_import_header_req {  // 44, 48
  t_MsgHeader s_MsgHeader;
  t_MmsMMMsgProcess v_MsgProcess;
  MSafeData* p_MSafeData;
  t_MMIEventStruct* p_MMIEventHandle;
  MM_MESSAGE_ID v_MessageId;
};
// Has the same members as t_mms_mm_msg_import_header_req but with the message id before the data
// pointer. The two must not be cast into each other; the process code tells which one was sent.
struct t_mms_mm_msg_import_body_req {  // 52
  t_MsgHeader s_MsgHeader;
  t_MmsMMMsgProcess v_MsgProcess;
  MM_MESSAGE_ID v_MessageId;
  MSafeData* p_MSafeData;
  t_MMIEventStruct* p_MMIEventHandle;
};
struct t_mms_mm_msg_retrieve_result_req {  // 55
  t_MsgHeader s_MsgHeader;
  t_MmsMMMsgProcess v_MsgProcess;
  MM_MESSAGE_ID v_MessageId;
  V3_ESTATUS v_EStatus;
};
// One form of answer for the whole exchange. Where there is no data to report, the size is 0 and
// the buffer null, the defaults of mms18_104SendMmMsgCnfMms2Mmi.
struct t_mms_mm_msg_cnf {  // MAPI_MMSCTR_MM_MSG_CNF
  t_MsgHeader s_MsgHeader;
  t_MmsMMMsgProcess v_MsgProcess;
  V3_ESTATUS v_EStatus;
  MM_MESSAGE_ID v_MessageId;
  MDword v_DataSize;
  MByte* p_DataBuffer;
};
// The exchange with the master from its initial state (mmsdual).
void mms18_0Init();
// From the MMS process to the MMI (mmsdual).
void mms18_104SendMmMsgCnfMms2Mmi(t_MmsMMMsgProcess vp_Process, V3_ESTATUS vp_Status, MM_MESSAGE_ID vp_MessageId,
                                  MDword vp_DataSize = 0, MByte* pp_Data = nullptr);

// ---- Process -----------------------------------------------------------------------------------

extern const t_OperationDescriptor a_mmsctr_Init[];
// Declared without a bound, so a file that includes this header cannot take its size with sizeof.
extern const t_OperationDescriptor a_mmsctr_Idle[];
extern const t_OperationDescriptor a_mmspci_Idle[];
void mmsctr0_0Init();
void mmspci0_0Init();

// Completion handlers stored into the MMI's event handles: each sends the
// event reply of the operation that finished to the MMI.
V3_ESTATUS mmsctr8_50MMIEventHandler(V3_EVENT_ID vp_Id, V3_EVENT_TYPE vp_Type, MESSAGE_PARAM vp_Param,
                                     EVT_HANDLE pp_Handle);
// Has the same signature as mmsctr8_50MMIEventHandler, so the compiler accepts either in an event
// handle. Which one is stored decides the form of the reply the MMI receives.
V3_ESTATUS mmsctr8_63TM_EventHandler(V3_EVENT_ID vp_Id, V3_EVENT_TYPE vp_Type, MESSAGE_PARAM vp_Param,
                                     EVT_HANDLE pp_Handle);
// Results of a send or retrieval to the session scheduler; the second also
// keeps the user information of its status.
void mmsctr8_60SendResultInd(MM_MESSAGE_ID vp_MessageId, V3_EVENT_ID vp_Event, V3_ESTATUS vp_Status);
// Takes the same arguments as mmsctr8_60SendResultInd, so a call of the wrong one compiles. Only
// this one keeps the user information.
void mmsctr8_61RetrieveResultInd(MM_MESSAGE_ID vp_MessageId, V3_EVENT_ID vp_Event, V3_ESTATUS vp_Status);
// Ends a deferred data session; 0.
V3_ESTATUS mmsctr8_62SendMmsWapSessionEndReq(MM_MESSAGE_ID vp_MessageId, V3_EVENT_ID vp_Event, V3_ESTATUS vp_Status);
// The object manager was opened for an editor or viewer request; the end
// event closes it.
extern bool gv_MmsctrOmOpened;

enum : u32 { MMSCTR_GD_SHORT = 0xE7000100 };

// Cleared by V3_EBNX_Exit (the play-confirmed flag of the display side).
extern u8 gv_MmsPlayMessageConfirmed;
