// The MMS session scheduler (PROCESS_MMSSM 80, task 29): the sends and
// retrievals waiting for the network, started one at a time, oldest first.
// Others add and cancel sessions by message and read the list directly.
#pragma once

#include "rtke.h"

enum : u8 { MMSSM_NB_SESSIONS = 40, MMSSM_NB_RETRIES = 4 };
enum : u32 { MMSSM_FREE_ID = 0xFFFFFFFF };
// 255 given to the setter: the field keeps its value.
enum : u8 { MMSSM_TR_CURRENT = 255, MMSSM_STATUS_CURRENT = 255, MMS_MESSAGE_STATUS_CURRENT = 255 };

enum t_MmsSmTrasmissionType : u8 {
  MMSSM_TR_NONE = 0, MMSSM_TR_SEND, MMSSM_TR_RETRIEVE_AUTOMATIC, MMSSM_TR_RETRIEVE_MANUAL,
};
enum t_MmsSmStatusType : u8 {
  MMSSM_STATUS_NONE = 0, MMSSM_STATUS_SENDING, MMSSM_STATUS_RETRIEVING, MMSSM_STATUS_WAITING,
  MMSSM_STATUS_SENDING_AGAIN, MMSSM_STATUS_RETRIEVING_AGAIN, MMSSM_STATUS_PENDING, MMSSM_STATUS_SENDING_FAIL,
  MMSSM_STATUS_RETRIEVING_FAIL,
};
// One session of the scheduler's list.
struct t_MmsSmSessionList {
  u32 v_MessageId;  // MMSSM_FREE_ID: free
  bool v_Used;
  u8 v_MmsSmTrasmissionType;
  u8 v_MmsSmStatusType;
  u8 v_MMIEventType;
  u8 v_MmsMessageStatus;
  u8 v_RetryCnt;
  u8 v_LingerTimerCnt;
  u8 v_Age;
  bool v_Cancel;
};
extern t_MmsSmSessionList gv_MmsSmSessionList[MMSSM_NB_SESSIONS];
extern t_MmsSmSessionList gv_MmsSmSessionListBack;
extern bool gv_MmsSmInitialize;
extern u16 gv_MmsDuplicatedNotiCount;
extern const u8 gv_MmsRetryTime[MMSSM_NB_RETRIES];

// ---- Messages ----------------------------------------------------------------------------

enum : t_OperationType {
  MAPI_MMSSM_LIST_INIT_REQ = 0x5000,
  MAPI_MMSSM_ADD_SEND_SESSION_REQ = 0x5008,
  MAPI_MMSSM_ADD_RETRIEVE_SESSION_REQ = 0x5010,
  MAPI_MMSSM_START_SEND_IND = 0x501B,
  MAPI_MMSSM_START_RETRIEVE_IND = 0x5023,
  MAPI_MMSSM_RUN_SCHEDULER_REQ = 0x5030,
  MAPI_MMSSM_CANCEL_SESSION_REQ = 0x5038,
  MMSSM_RETRY_TIMER = 0x5046,
  MMSCTR_SEND_RESULT_IND = 0x4DD3,
  MMSCTR_RETRIEVE_RESULT_IND = 0x4DDB,
};
// An add the scheduler refuses (id already listed, list full) is answered
// to its sender with the request + 2 and the message id.
constexpr t_OperationType mmssm_Err(t_OperationType vp_Req) { return static_cast<t_OperationType>(vp_Req + 2); }

struct t_mmssm_AddSendReq {
  t_MsgHeader s_MsgHeader;
  u32 v_MessageId;
  u8 v_MmsSmTrasmissionType;
  u8 v_MMIEventType;
};
struct t_mmssm_AddRetrieveReq {
  t_MsgHeader s_MsgHeader;
  u32 v_MessageId;
  u8 v_MmsSmTrasmissionType;
  u8 v_MMIEventType;
  u8 v_MmsMessageStatus;
};
struct t_mmssm_StartSendInd {
  t_MsgHeader s_MsgHeader;
  u32 v_MessageId;
  u8 v_MMIEventType;
};
struct t_mmssm_StartRetrieveInd {
  t_MsgHeader s_MsgHeader;
  u32 v_MessageId;
  u8 v_MMIEventType;
  u8 v_MmsMessageStatus;
};
struct t_mmssm_MessageIdReq {  // cancel; also the refusal of an add
  t_MsgHeader s_MsgHeader;
  u32 v_MessageId;
};
struct t_mmsctr_send_result_ind {  // both result indications
  t_MsgHeader s_MsgHeader;
  u32 v_MessageId;
  u16 v_EventId;
  u16 v_EStatus;
};
enum : u16 { MMSSM_EVENT_DONE = 0x4C01, MMSSM_EVENT_ERROR = 0x7C02 };

// ---- Request senders ------------------------------------------------------------------------

void mmssm2_40SemSendListInitReq();
void mmssm2_41SemAddSendSessionReq(u8 vp_Sender, u8 vp_Receiver, u32 vp_MessageId, u8 vp_Transmission,
                                   u8 vp_MMIEvent);
void mmssm2_42SemAddRetrieveSessionReq(u8 vp_Sender, u8 vp_Receiver, u32 vp_MessageId, u8 vp_Transmission,
                                       u8 vp_MMIEvent, u8 vp_MessageStatus);
// Sends the scheduler a request to cancel the message's session.
void mmssm2_43SemCancelSessionReq(u8 vp_Sender, u8 vp_Receiver, u32 vp_MessageId);

// ---- Queries and setters of the list ----------------------------------------------------------

// Sets the id's entry (a field given as 255 keeps its value; v_Cancel is
// cleared unless vp_KeepCancel); an id not listed takes the first free one.
// False when the list is full.
bool mmssm2_1SetSessionListStatus(u32 vp_MessageId, u8 vp_Used, u8 vp_Transmission, u8 vp_Status, u8 vp_MMIEvent,
                                  u8 vp_MessageStatus, u8 vp_KeepCancel);
// 1 and a copy of the entry (when pp_Entry is given) when the id is listed.
u8 mmssm2_2GetSessionListStatus(u32 vp_MessageId, t_MmsSmSessionList* pp_Entry);
// Frees the id's entry; false (reported) when it is not listed.
bool mmssm2_4SemClearSession(u32 vp_MessageId);
u8 mmssm2_5SemCheckEmptySession();
u8 mmssm2_7SemSetRetryCount(u32 vp_MessageId, u8 vp_Value, u8 vp_Increase);
u8 mmssm2_8SemSetLinterTimerCount(u32 vp_MessageId, u8 vp_Value, u8 vp_Increase);
u8 mmssm2_10GetSendingSessionListStatus(t_MmsSmSessionList* pp_Entry);
u8 mmssm2_11GetRetrievingSessionListStatus(t_MmsSmSessionList* pp_Entry);
u8 mmssm2_12IsSendingStatusByID(u32 vp_MessageId);
u8 mmssm2_13IsRetrievingStatusByID(u32 vp_MessageId);
u8 mmssm2_14CheckSessionListWithMessageId(u32 vp_MessageId);
u8 mmssm2_15IsMMSRetrieving();
// Number of multimedia-message sessions active (sending or retrieving).
u8 mmssm2_20SemGetNumSessionActivate();
u8 mmssm2_25SemGetNumAllSessions();
u8 mmssm2_44IsPopUp();
u8 mmssm2_45IsToRetryFail();
u8 mmssm2_46StatusTypeConfirm(u32 vp_MessageId, u8 vp_Status);
u8 mmssm2_48GetNumPending(u8 vp_Mask);
u8 mmssm2_49CancelValue(u32 vp_MessageId, u8 vp_Mode, u8* pp_Flag);
u8 mmssm2_50CheckNumAutoReRetry(u32 vp_MessageId);
enum t_MmsSmReturnType : u8 {
  MMSSM_USED = 0, MMSSM_TRANS, MMSSM_STATUS_TYPE, MMSSM_MESSAGE_STATUS, MMSSM_RETRY_CNT, MMSSM_TIME, MMSSM_AGE,
  MMSSM_CANCEL,
};
s16 mmssm2_51RetunValuebyID(u32 vp_MessageId, u8 vp_Field);
u8 mmssm2_52IsIdlePopUp();
u8 mmssm2_53GetTotalNumAutoRe();
// Sessions sending, retrieving, or doing either again.
u8 mmssm2_54GetNumTransferring();
// The MMS module's view of the list (set at the scheduler's start).
struct t_mms_SchedulerLink;
extern const t_mms_SchedulerLink gs_mmssm_Link;

// ---- Process ------------------------------------------------------------------------------------

extern const t_OperationDescriptor ar_mmssm_Init[];
extern const t_OperationDescriptor ar_mmssm_Idle[];
void mmssm_0InitInstance();
void mmssm1_5SemRunScheduler();

// General Defense codes.
enum : u32 {
  MMSSM_GD_DUP_SEND = 0xED010100,
  MMSSM_GD_DUP_RETRIEVE = 0xED010200,
  MMSSM_GD_TWO_ACTIVE = 0xED010500,
  MMSSM_GD_NO_CANDIDATE = 0xED010502,
  MMSSM_GD_BAD_TYPE = 0xED010503,
  MMSSM_GD_SET_FULL = 0xED020100,
  MMSSM_GD_SET_NEW = 0xED020101,
  MMSSM_GD_CLEAR_UNKNOWN = 0xED020401,
  MMSSM_GD_NO_EMPTY = 0xED020501,
  MMSSM_GD_RETRY_UNKNOWN = 0xED020701,
  MMSSM_GD_LINGER_UNKNOWN = 0xED020801,
  MMSSM_GD_NO_SENDING = 0xED020A01,
  MMSSM_GD_NO_RETRIEVING = 0xED020B01,
  MMSSM_GD_NONE_RUNNING = 0xED020E01,
  MMSSM_GD_SHORT = 0xED030100,
};
