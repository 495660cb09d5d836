// MMS module: the message box views built from the engine's header lists.
#pragma once

#include "mms.h"
#include "mmsctr.h"
#include "mmstore.h"

enum : u8 { MMS_MSGBOX_INIT = 0, MMS_MSGBOX_INBOX = 1, MMS_MSGBOX_OUTBOX = 2, MMS_MSGBOX_DRAFT = 4,
            MMS_MSGBOX_MYFOLDER1 = 8 };
enum : u8 { MMS_LOCAL_MESSAGE_HEADER_LIST = 0, MMS_GENERAL_MESSAGE_HEADER_LIST = 1 };

// The module's working state of the box views.
struct t_MmsContext {
  MM_S_MESSAGE_HEADER_LIST* p_LocalMessageHeaderList;
  MM_S_MESSAGE_HEADER_LIST* p_GeneralMessageHeaderList;
  MM_S_MESSAGE_HEADER* p_MM_SelectedMessageHeader;  // an element of the general list
  // The header of a message being created, and one fetched by id (the
  // engine's copy, released by its free function).
  MM_S_MESSAGE_HEADER s_MM_MessageHeader;
  MM_S_MESSAGE_HEADER* p_MM_MessageHeader;
};
extern t_MmsContext gs_MmsContext;

struct t_MmsSortingMessageHeaderList {
  MM_S_MESSAGE_HEADER* p_Header;
};
extern t_MmsSortingMessageHeaderList* gp_SortingMessageHeaderList;
extern u32 gv_SortingMessageHeaderNumber;

// Builds the view of the box from the general list: for the inbox unread
// messages first; each group newest first, equal stamps in list order. The
// selection is re-pointed at the message of the same id, else the view's
// first message (none when the view is empty).
void mms3_15SortingMessageHeaderList(u8 vp_Box);
void mms3_16FreeSortingMessageHeaderList();
// Releases the local list (0), or the view and the general list (1); the
// selection of a released general list keeps only its id.
void mms3_17FreeMessageHeaderList(u8 vp_Which);

// The records of the background transactions (mms.h).
extern t_MMIEventStruct ga_MmsSendingRetrievingMMIEventHandle[MMS_NB_BACKGROUND];

// Counts of the boxes, the unread inbox messages, the delete-all selection
// (bit 0 all boxes, 1 inbox read, 2 inbox unread, 3 outbox, 4 draft, 5 my
// folder) and the record of the deletion in progress.
struct t_MmsNumberOfMessage {
  u32 v_NumberInInbox, v_NumberInOutbox, v_NumberInDraft, v_NumberInMyfolder1, v_NumberInMyfolder2;
};
extern t_MmsNumberOfMessage gs_NumberInMsgBox;
extern u16 gv_UnreadMessageNumber;
extern u8 gv_MessageDeleteAll;
extern t_MMIEventStruct gs_MmsDeleteMsgMMIEventHandle;
extern t_MMIEventStruct gs_MmsContextEvent;  // the context's event record

// The editor's and the store's requests on the context: the current
// slide's information; a new message entry (the header cleared, a SMIL
// message; the handle's event type as the caller set it); one header
// fetched by id into p_MM_MessageHeader (a held one released first); that
// header written back (MMI_MM_STORE_MSG_HDR; the engine takes it, the
// module's pointer is cleared); header field v_HeaderField
// of gs_MmsHeaderField read into the caller's string.
void mms2_13MapiMmsctrEVGetCurrentSlideInfoReq();
void mms2_20MapiMmsctrMMCreateMessageEntryReq(t_MMIEventStruct* pp_Handle);
void mms2_21MapiMmsctrMMRetrieveMessageHeaderReq(u32 vp_MessageId);
void mms2_22MapiMmsctrMMModifyMessageParamsReq(t_MMIEventStruct* pp_Handle);
void mms2_27MapiMmsctrMMUtilGetHeaderFieldReq(u32 vp_MessageId, MSafeString* pp_String);
// Releases the fetched header.
void mms3_18FreeMessageHeader();
// The context's message fetched, field 3 (size) or 21 (priority) into
// pp_Value, 13 (the subject as UTF-8, at most 40 bytes) into pp_Text (41
// bytes); the header released.
void mms3_82GetChangedFieldOfMessage(u8 vp_Field, u32* pp_Value, char* pp_Text);
// 1 when a listed inbox message is in a transfer by its receiving entry
// (only while the inbox is shown); inconsistent entries are reported.
enum : u32 { MMS_GD_RETRIEVING_BROKEN = 0x7E034A00 };
u8 mms3_74GetRetrievingStatusById(const MM_S_MESSAGE_HEADER* pp_Header);
// A send or retrieval runs: the editor's mode, or the transfer lists.
bool mms3_84CheckOnTransaction();
// Field read (0), folder (1), read report (8) or sent status (23) of the
// context's message set to vp_Value in its stored header (written back
// when it changed; a sent status already "sent" stays).
void mms3_24ChangeFieldOfMessage(u8 vp_Field, u32 vp_Value);
// False only when the inbox is shown and its view holds the message id.
bool mms3_226IsNewNotificationInd(u32 vp_MessageId);
// Updates the view's header of the id in place after an operation's reply
// (sent, send failed, retrieved, read cleared, delivered); nothing when the
// view lacks the id.
void mms3_21UpdateFieldsOfMessageForMultiTasking(u32 vp_MessageId, u16 vp_Status, t_OperationType vp_Op);
// The shown box's header of the id after a retrieval or delivery
// (vp_Unchanged: only the redraw is asked for).
void mms3_23UpdateFieldsOfMessage(u32 vp_MessageId, u8 vp_Unchanged);

// Asks the controller for the header list of a box (0 local, 1 general),
// after releasing the previous list of that kind.
void mms2_23MapiMmsctrMMListMessagesByParamReq(u8 vp_List, u8 vp_Location);
enum : u8 {
  MMS_PROCESS_DELETE_ALL = 0, MMS_PROCESS_MESSAGE_NUMBER, MMS_PROCESS_UNREAD_MESSAGE_NUMBER,
  MMS_PROCESS_READ_MESSAGE_NUMBER_INBOX, MMS_PROCESS_UNREAD_MESSAGE_NUMBER_INBOX,
};
// Lists the box into the local list and counts or deletes by vp_Type.
u32 mms3_11ProcessMessageHeaderList(u8 vp_Type, u8 vp_Box);
// One step of delete-all: one message deleted, the bits of emptied boxes
// cleared.
void mms3_83CheckMessageDeleteAll();

// The selected message's state by its pending acknowledgement, retrieval
// and retrieval mode (the MMS_MESSAGE_ values of t_MmsMessageStatus: 1 to 7,
// 10 downloaded, 11 broken, reported at level 2); the predicates name the
// states 1 to 5. False / broken with no selection.
enum : u8 {
  MMS_MESSAGE_DOWNLOAD_DEFAULT = 0, MMS_DEFERRED_NOTI_ACK_FAIL, MMS_DEFERRED_DOWNLOAD_FAIL,
  MMS_DEFERRED_DOWNLOAD_ACK_FAIL, MMS_IMMEDIATE_DOWNLOAD_FAIL, MMS_IMMEDIATE_ACK_FAIL, MMS_REJECT_NOTI_ACK_FAIL,
  MMS_REJECT_SUCCESS, MMS_MESSAGE_RETRIEVING, MMS_MESSAGE_SENDING, MMS_MESSAGE_DOWNLOADED,
  MMS_MESSAGE_STATUS_BROKEN, MMS_MESSAGE_DOWNLOAD_DEFERRED,
};
enum : u32 { MMS_GD_STATUS_BROKEN = 0x7E036B00 };
u8 mms3_107CheckMessageStatusInMailBox();
bool mms3_102CheckDeferredNotiAckFail();
bool mms3_103CheckDeferredDownloadFailOrNotiArrived();
bool mms3_104CheckDeferredDownloadAckFailOrSuccess();
bool mms3_105CheckImmediateDownloadFail();
bool mms3_106CheckImmediateAckFail();
// Sets pendingAck of the id's message in the view and of the selection.
void mms3_122SetPendingAck(u32 vp_MessageId, u8 vp_Value);
