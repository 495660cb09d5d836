// MMS module: processing of the MMS processes' replies and indications,
// the user information of engine statuses and the replies the module
// synthesises for its waiting scripts.
#pragma once

#include "mms.h"
#include "mmsctr.h"

// Operations the module's scripts wait for (request + 1 / + 2).
enum : t_OperationType {
  MAPI_MMSCTR_CHECK_EDITOR_VIEWER_CNF = 0x7E01,
  MAPI_MMSCTR_CHECK_EDITOR_VIEWER_ERR = 0x7E02,
  MAPI_MMSCTR_CHECK_PLAY_VIEWER_CNF = 0x7E09,
  MAPI_MMSCTR_CHECK_PLAY_VIEWER_ERR = 0x7E0A,
  MAPI_MMSCTR_EDIT_SEND_CNF = 0x7E11,
  MAPI_MMSCTR_EDIT_SEND_ERR = 0x7E12,
  MAPI_MMSCTR_GET_MESSAGE_CNF = 0x7E21,
  MAPI_MMSCTR_GET_MESSAGE_ERR = 0x7E22,
};

// The context's slide records: the new slide the editor inserts, the
// current slide's information and object status the controller fills.
struct EV_S_NEWSLIDE_INFO;
struct EV_S_SLIDE_INFO;
extern EV_S_SLIDE_INFO gs_MmsCurrentSlideInfo;
extern u32 gv_MmsObjectStatus;

// The synthesised send and retrieval results.
struct t_mms_edit_send_cnf {  // also the get-message confirmation and the errors
  t_MsgHeader s_MsgHeader;
  V3_ESTATUS v_EStatus;
  u32 v_MessageId;
};

// User information kinds (t_MMIGerneralInformationType).
enum : u8 {
  MMI_GENERAL_INFORMATION_TYPE_INIT = 0,
  MMI_RETRIEVED = 1,
  MMI_SENT = 2,
  MMI_OUT_OF_RESOURCE = 8,
  MMI_TRY_AGAIN = 9,
  MMI_BROKEN_MSG = 20,
  MMI_SENDING_FAIL = 21,
  MMI_CANCELLED = 22,
  MMI_ALREADY_USE_WAP_SESSION = 23,
  MMI_WAP_CONFIG_ERROR = 24,
  MMI_NETWORK_FAIL = 25,
  MMI_UNALBLE_TO_PROCESS_REQUEST = 27,
  MMI_CANNOT_CONNECT_TO_SERVER = 28,
  MMI_INVALIDE_SERVER_RESPONSE = 30,
  MMI_AUTHENTICATION_ERROR = 31,
  MMI_NO_MESSAGE_FOUND = 32,
  MMI_GENERAL_COFIG_ERROR = 33,
  MMI_FAIL_UNSPECIFIED = 40,
  MMI_HTTP_SERVICE_FAIL = 48,
  MMI_GENERAL_FAIL = 60,
  MMI_FAIL_BY_2ND_CALL = 61,
};

// Module state of the reply processing.
extern u16 gv_GeneralStatus, gv_EVPlayErrorStatus;
extern bool gv_MmsSentRetrievedCnfInformation;
extern u8 gs_MmsExtractinfosInMessageDone;
// The event records of the editor and viewer requests and of the header
// rewrite after a retrieval.
extern t_MMIEventStruct gs_MmsOpenDocMMIEventHandle, gs_MmsPlayMsgMMIEventHandle, gs_MmsModifyMsgMMIEventHandle,
    gs_MmsCommitUpdateMMIEventHandleForRetrieving, gs_MmsMMIEventHandleForDeleteNoti;
// The editor mode of the module's context (t_MmsEditorMode).
enum : u8 {
  MMS_EDITOR_NONE = 0, MMS_EDITOR_CREATE, MMS_EDITOR_VIEW, MMS_EDITOR_REPLY, MMS_EDITOR_FORWARD, MMS_EDITOR_RESEND,
  MMS_EDITOR_READ_REPLY, MMS_EDITOR_CUT_NUMBER, MMS_EDITOR_CUT_EMAIL, MMS_EDITOR_REPLY_ALL, MMS_EDITOR_CUT_EMAIL_SMS,
  MMS_EDITOR_SENDING, MMS_EDITOR_SENDING_FAIL, MMS_EDITOR_SENDING_CANCEL, MMS_EDITOR_SENDED, MMS_EDITOR_RETRIEVING,
  MMS_EDITOR_RETRIEVED, MMS_EDITOR_CALL_LOG,
};
extern u8 gv_MmsEditorMode;
// The argument word of the last header-field request (the controller
// writes it).
extern u32 gv_MmsHeaderArgument;

// The synthesised replies, sent from MMS 77 to MMI 51 behind the queue.
void mms3_30BsrpCheckEditorViewerCnf();
void mms3_31BsrpCheckEditorViewerErr();
void mms3_32BsrpEditSendCnf(u32 vp_MessageId);
void mms3_33BsrpEditSendErr(u32 vp_MessageId);
void mms3_34BsrpGetMessageCnf(u32 vp_MessageId);
void mms3_35BsrpGetMessageErr(u32 vp_MessageId);
void mms3_36BsrpCheckPlayViewerCnf();
void mms3_37BsrpCheckPlayVeiwerErr();

// The message's header field vp_Field (argument fields) into
// gv_MmsHeaderArgument; its new argument.
void mms2_29MapiMmsctrMMUtilGetHeaderArgumentFieldReq(u32 vp_MessageId, u8 vp_Field);
void mms2_30MapiMmsctrMMUtilSetHeaderArgumentFieldReq(u32 vp_MessageId, u8 vp_Field, u32 vp_Argument);

// The operation of a message the module's scripts claim (1) or not (0).
u8 mms3_50CheckBSRPOperation(t_OperationType vp_Op);
// The processing of one message of the MMS processes.
void mms3_51ProcessOperation(const t_MsgHeader* pp_Msg);

// Queues the send of a saved message with the session scheduler.
void mms3_226AddSendSession(u32 vp_MessageId);

// The send follows the engine's save (mms5send.cpp): started by the send
// request; the editor's exit, held while the save runs, and the editor's
// record kept after it is left; the save's end on the document's record
// (true when the reply was it) commits the header, whose reply queues the
// send, or fails the send.
void mms5_0SendAfterSave();
// A save into a box (the draft save request) is followed the same way: the
// editor's exit held until it ends, then the header written and committed
// with nothing queued; a save the controller refused lets the exit go.
void mms5_5BoxSave();
void mms5_6SaveRefused();
// The move (action 33) right after a box save is asked: the saved message
// goes to that location (EMlDraft, EMlMyFolder1) at the save's end, before
// the held exit; true when taken (the box's selected message is not moved).
bool mms5_7MoveAfterSave(u8 vp_Location);
void mms5_1EditorExit();
void mms5_2EditorLeft();
bool mms5_3SaveEnded(const t_mmsctr_EventCnf& m);
// A play asked while a left editor's exit is held (the read reply's
// message played again): true when it is held too, and asked once the
// exit has gone.
bool mms5_4PlayAfterSave();

// The opened message's slides and objects into the edit page.
void mms3_9ExtractInfosInMessage();
