// MMS module: the replies of the MMS controller, the device layer and the
// session scheduler update the transfer lists, counters and icons, start
// follow-up requests, become the replies the module's scripts wait for,
// and engine statuses become user information.
#include <cstdio>
#include <cstring>

#include "evmgr.h"
#include "look.h"
#include "mmsalert.h"
#include "mmsbox.h"
#include "mmsdal.h"
#include "mmsdual.h"
#include "mmshook.h"
#include "mmsedit.h"
#include "mmsreply.h"
#include "mmssm.h"
#include "mmsvalid.h"


namespace {

// Turns messages from the controller, the device layer and the session scheduler into changes of
// the transfer lists, icons and counters. mms3_51ProcessOperation dispatches on the operation and
// checks the body's length before a handler sees it. When a transfer ends at the network, its
// handler posts a confirm or error message back to the same process, and the final bookkeeping
// happens when that message arrives. Failures for the user take the same way as a general
// information message. mms3_50CheckBSRPOperation separately names the replies that scripts wait
// for.
constexpr u32 k_NoMessage = 0xFFFFFFFF;
// The low eleven bits, 0 to 2047: a play reply's parameter of 0x13E8 gives 0x3E8, status 1000.
enum : u32 { STATUS_BITS = 0x7FF };

void Trace(const char* pp_Text) { mms18_208S2M_Trace(static_cast<u16>(std::strlen(pp_Text)), pp_Text); }

// The sender is given as PROCESS_MMS, so the receiver sees the message as one from the controller
// although this module made it.
template <typename T>
void FromController(t_OperationType vp_Op, const T& rp_Body) {
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMS), rtk_MakeIdentity(0, PROCESS_MMI), vp_Op, rp_Body);
}
void HeaderOnly(t_OperationType vp_Op) {
  t_mmsctr_DummyReq sl_Body{};
  FromController(vp_Op, sl_Body);
}
// The status is V3_ENoError for the error operations as well: the operation code alone tells
// failure from success.
void WithId(t_OperationType vp_Op, u32 vp_MessageId) {
  t_mms_edit_send_cnf sl_Body{};
  sl_Body.v_EStatus = V3_ENoError;
  sl_Body.v_MessageId = vp_MessageId;
  FromController(vp_Op, sl_Body);
}

// The body of the message as T; null when the message is shorter.
template <typename T>
const T* Body(const t_MsgHeader* pp_Msg) {
  // The length must cover the whole T with its header, as the header's own address is cast. Longer
  // messages pass; callers have to test for null.
  if (pp_Msg->v_Length < sizeof(T)) return nullptr;
  return reinterpret_cast<const T*>(pp_Msg);
}

// Only queues the work. The retrieval begins when MAPI_MMSSM_START_RETRIEVE_IND reaches
// mms3_51ProcessOperation, which calls mms3_223DoBackgroundRetrieve.
void AddRetrieveSession(u32 vp_MessageId, u8 vp_Transmission, u8 vp_Event, u8 vp_Status) {
  t_mmssm_AddRetrieveReq sl_Req{};
  sl_Req.v_MessageId = vp_MessageId;
  sl_Req.v_MmsSmTrasmissionType = vp_Transmission;
  sl_Req.v_MMIEventType = vp_Event;
  sl_Req.v_MmsMessageStatus = vp_Status;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMSSM), MAPI_MMSSM_ADD_RETRIEVE_SESSION_REQ,
              sl_Req);
}

// The per-message update of the shown box.
void BoxUpdate(u8 vp_Box, u32 vp_MessageId, u16 vp_Status, t_OperationType vp_Op) {
  // A message of a box that is not shown needs no redraw.
  if (gv_MmsMsgBoxLocation == vp_Box) mms3_21UpdateFieldsOfMessageForMultiTasking(vp_MessageId, vp_Status, vp_Op);
}

void CountDown() {
  // The floor keeps a repeated end of a transfer from taking the count below zero.
  if (gv_SendingRetrievingCount > 0) --gv_SendingRetrievingCount;
}

void GeneralInformation(u8 vp_Type, u32 vp_MessageId, V3_ESTATUS vp_Status) {
  // Posted rather than stored directly, so the globals the user information is read from change
  // when the message is handled, not at this call.
  t_mms_general_information_ind sl_Ind{};
  sl_Ind.v_MessageId = vp_MessageId;
  sl_Ind.v_GeneralInformationType = vp_Type;
  sl_Ind.v_EStatus = vp_Status;
  FromController(MAPI_MMSCTR_GENERAL_INFORMATION_IND, sl_Ind);
}

void QueueRetrieval(u32 vp_MessageId, u8 vp_MessageStatus) {
  // Here the message itself needs no new download; only its acknowledgement is repeated.
  if (vp_MessageStatus == MMS_DEFERRED_NOTI_ACK_FAIL) {
    AddRetrieveSession(vp_MessageId, MMSSM_TR_RETRIEVE_AUTOMATIC, MMI_TM_PROCESS_ACK, MMS_DEFERRED_NOTI_ACK_FAIL);
    return;
  }
  // An unexpected status is traced but still queued as a failed download, so the message is not
  // left without a retrieval.
  if (vp_MessageStatus != MMS_DEFERRED_DOWNLOAD_FAIL) {
    char al_Text[40];
    std::snprintf(al_Text, sizeof al_Text, "Illegal Message Status=%d", vp_MessageStatus);
    Trace(al_Text);
  }
  AddRetrieveSession(vp_MessageId, MMSSM_TR_RETRIEVE_AUTOMATIC, MMI_TM_GET_MSG, MMS_DEFERRED_DOWNLOAD_FAIL);
}

void NotifyInd(const t_mms_notify_ind& m) {
  mms3_11ProcessMessageHeaderList(MMS_PROCESS_UNREAD_MESSAGE_NUMBER, MMS_MSGBOX_INBOX);
  u8 vl_Fake = m.v_MutlitaskingFake;
  switch (m.v_Status) {
    // Without room a retrieval would be pointless: the mode is forced to none, which skips the
    // queueing below, and the user is told why.
    case V3_EStorageFull: case V3_ENotEnoughSpaceForMMS: case V3_EFileSystemMemoryUnavailable: case V3_EOutOfMemory:
    case V3_ENotEnoughSpaceForSMS:
      vl_Fake = MMS_MULTITASKING_FAKE_NONE;
      mms3_119SendMmsGeneralInformation(m.v_Status, m.v_MessageId);
      break;
    default: break;
  }
  // The flag is true only for a manual-on-manual notification without error. It is worked out
  // after the switch above, which may have changed the mode.
  mms3_NoteNotification(m.v_MessageId, vl_Fake == MMS_MULTITASKING_FAKE_MANUAL_ON_MANUAL && m.v_Status == V3_ENoError);
  switch (vl_Fake) {
    case MMS_MULTITASKING_FAKE_NONE:
    case MMS_MULTITASKING_FAKE_AUTO_ON_MANUAL: Trace("should not go retrieving."); break;
    case MMS_MULTITASKING_FAKE_AUTO_ON_AUTO:
    case MMS_MULTITASKING_FAKE_MANUAL_ON_MANUAL: break;
    case MMS_MULTITASKING_FAKE_MANUAL_ON_AUTO:
      // In automatic reception the id enters the retrieving list before its session is requested;
      // in other settings the retrieval is queued without that entry.
      if (mms3_20CheckMessageReception() == MMS_RECEPTION_AUTOMATIC) mms3_12SetRetrievingList(m.v_MessageId, 2);
      QueueRetrieval(m.v_MessageId, m.v_MmsMessageStatus);
      break;
    default: Trace("Illegal multitasking mode"); break;
  }
}

// A background retrieval or acknowledgement ended (TM reply).
void RetrievalEnded(const t_mmsctr_TmEventCnf& m, bool vp_Ack) {
  // An error status means that the operation failed as a whole: the lists and the count are
  // settled here and no reply is posted. Otherwise the event picks a confirm or error reply, whose
  // handler counts down. Either way the count drops once per transfer.
  const u32 vl_Id = m.v_MessageId;
  if (m.v_EStatus != V3_ENoError) {
    // A duplicate transaction is cleaned up like other failures, but the user is not told.
    if (m.v_EStatus != V3_EDuplicateTransaction) mms3_119SendMmsGeneralInformation(m.v_EStatus, vl_Id);
    mms3_12SetRetrievingList(vl_Id, 0);
    mms3_98SetReceivingMmsStatus(vl_Id, MMS_IDLE);
    CountDown();
    return;
  }
  const bool vl_Failed = m.v_EventId == V3_EBNX_OpError;
  if (vp_Ack && gv_MmsMsgBoxLocation != MMS_MSGBOX_INIT && gs_MmsContext.p_MM_SelectedMessageHeader != nullptr)
    mms3_122SetPendingAck(gs_MmsContext.p_MM_SelectedMessageHeader->id, vl_Failed ? 1 : 0);
  // V3_EBNX_OpError is the one event taken as failure; SendEnded does the reverse and takes one
  // event as success.
  if (vl_Failed)
    mms3_35BsrpGetMessageErr(vl_Id);
  else
    mms3_34BsrpGetMessageCnf(vl_Id);
}

void SendEnded(const t_mmsctr_TmEventCnf& m) {
  // Split as in RetrievalEnded: an error status is settled here, while an event goes on as a
  // posted reply that counts down later.
  const u32 vl_Id = m.v_MessageId;
  if (m.v_EStatus != V3_ENoError) {
    mms3_119SendMmsGeneralInformation(m.v_EStatus, vl_Id);
    mms3_112SetSendingMmsStatus(vl_Id, MMS_IDLE);
    CountDown();
    return;
  }
  if (m.v_EventId == V3_EBNX_NetworkOpDone)
    mms3_32BsrpEditSendCnf(vl_Id);
  else
    mms3_33BsrpEditSendErr(vl_Id);
}

void MessageRetrieved(const t_mms_edit_send_cnf& m) {
  const u32 vl_Id = m.v_MessageId;
  // The header request leaves its answer in this global. Clearing it first makes a request without
  // an answer read as 0, which skips the update below.
  gv_MmsHeaderArgument = 0;
  mms2_29MapiMmsctrMMUtilGetHeaderArgumentFieldReq(vl_Id, MMS_HEADER_READ);
  // The value sits in the top byte: 0x80000000 gives 128 and 0x01000000 gives 1.
  const u8 vl_Read = static_cast<u8>(gv_MmsHeaderArgument >> 24);
  gv_IdleMMSPopUp = 1;
  mms3_96ControlLookFlag();
  // These two values are replaced by 0 and the message is counted as unread. With a read field of
  // 0 the block is skipped, so a message already handled is not counted again.
  if (vl_Read == 1 || vl_Read == 128) {
    // The field is set between begin and commit. The commit takes its own event record, emptied
    // first so that nothing of an earlier retrieval remains in it.
    mms2_25MapiMmsctrMMBeginUpdateHeaderReq(vl_Id);
    mms2_30MapiMmsctrMMUtilSetHeaderArgumentFieldReq(vl_Id, MMS_HEADER_READ, 0);
    gs_MmsCommitUpdateMMIEventHandleForRetrieving = {};
    gs_MmsCommitUpdateMMIEventHandleForRetrieving.v_MessageId = vl_Id;
    mms2_26MapiMmsctrMMCommitUpdateHeaderReq(&gs_MmsCommitUpdateMMIEventHandleForRetrieving);
    ++gv_UnreadMessageNumber;
    if (gv_MmsSentRetrievedCnfInformation) GeneralInformation(MMI_RETRIEVED, vl_Id, m.v_EStatus);
    BoxUpdate(MMS_MSGBOX_INBOX, vl_Id, m.v_EStatus, MAPI_MMSCTR_GET_MESSAGE_CNF);
  }
  mms3_95ControlIcon();
  // Outside the block above: the transfer has ended whatever the read field said.
  CountDown();
}

void MessageSent(const t_mms_edit_send_cnf& m) {
  mms3_95ControlIcon();
  BoxUpdate(MMS_MSGBOX_OUTBOX, m.v_MessageId, m.v_EStatus, MAPI_MMSCTR_EDIT_SEND_CNF);
  CountDown();
  if (gv_MmsSentRetrievedCnfInformation) GeneralInformation(MMI_SENT, m.v_MessageId, m.v_EStatus);
  // Only a message the master handed over is the master's to hear about:
  // its report deletes the message.
  if (gv_ImportMsgID != 0 && m.v_MessageId == gv_ImportMsgID) mms18_45S2M_SendCnf();
}

void OpenDocReply(const t_mmsctr_EventCnf& m) {
  // Opening a document matters only when forwarding, and only until the infos have been extracted
  // once; later open replies are dropped.
  if (gv_MmsEditorMode != MMS_EDITOR_FORWARD || gs_MmsExtractinfosInMessageDone != 0) return;
  if (m.v_EventId == V3_EBNX_FileOpDone) {
    mms3_9ExtractInfosInMessage();
    // Set on success only, so after an error a later open reply can still do the extraction. The
    // confirm follows the extraction because it tells the waiting side that the editor is ready.
    gs_MmsExtractinfosInMessageDone = 1;
    mms3_30BsrpCheckEditorViewerCnf();
  } else if (m.v_EventId == V3_EBNX_OpError) {
    mms3_31BsrpCheckEditorViewerErr();
    mms3_119SendMmsGeneralInformation(m.v_EStatus);
  }
}

void CommitReply(const t_mmsctr_EventCnf& m) {
  // The send's commit by its own record: the editor has been left (its
  // mode reset) by the time the controller answers.
  const t_MMIEventStruct& s = gs_MmsCommitUpdateMMIEventHandleForSending;
  // The editor's save gets the first look at the reply; when it takes it, none of the tests below
  // may act on it.
  if (mms5_3SaveEnded(m)) return;
  // A box view's move asks nothing more.
  if (m.p_EvtHandle == static_cast<const void*>(&gs_MmsCommitUpdateMMIEventHandleForFolder)) return;
  // Replies are told apart by the address of the event record given with the request. The pointer
  // is only compared, so a send must pass this very record to be recognised.
  if (m.p_EvtHandle == static_cast<const void*>(&s)) {
    // On failure the id comes from the send's record, on success from the reply's parameter, which
    // is then queued for sending.
    if (m.v_EventId == V3_EBNX_OpError)
      mms3_33BsrpEditSendErr(s.v_MessageId);
    else
      mms3_226AddSendSession(m.v_MessageParam);
    return;
  }
  // Reached by commits that none of the records above claimed; the editor's mode decides what they
  // meant.
  switch (gv_MmsEditorMode) {
    case MMS_EDITOR_SENDING:
      if (m.v_EventId == V3_EBNX_OpError)
        mms3_33BsrpEditSendErr(gs_MmsContextEvent.v_MessageId);
      else
        mms3_226AddSendSession(m.v_MessageParam);
      break;
    // Nothing is posted for these modes: the context just notes which kind of event comes next.
    case MMS_EDITOR_CREATE:
    case MMS_EDITOR_READ_REPLY: gs_MmsContextEvent.v_MMIEventType = MMI_MM_CREATE_MSG; break;
    case MMS_EDITOR_FORWARD: gs_MmsContextEvent.v_MMIEventType = MMI_MM_EDIT_MSG; break;
    default: break;
  }
}

// The new document: its first slide with the page's timing, then the
// editor is ready.
void CreateDocReply(const t_mmsctr_StatusCnf& m) {
  // Other modes make no new document here, so their replies are dropped.
  if (gv_MmsEditorMode != MMS_EDITOR_CREATE && gv_MmsEditorMode != MMS_EDITOR_READ_REPLY) return;
  if (m.v_EStatus != V3_ENoError) {
    mms3_31BsrpCheckEditorViewerErr();
    mms3_119SendMmsGeneralInformation(m.v_EStatus);
    return;
  }
  // Has to come before the confirm, since whoever waits for it goes on with the document at once.
  mms3_EditDocCreated();
  mms3_30BsrpCheckEditorViewerCnf();
}

// The viewed message's header was written back: it is played.
void ModifyReply() {
  if (gv_MmsEditorMode != MMS_EDITOR_VIEW) return;
  // Both ids go to the play record before the request that uses it, and to the context so that the
  // two agree.
  gs_MmsContextEvent.v_MessageId = gs_MmsPlayMsgMMIEventHandle.v_MessageId = gs_MmsModifyMsgMMIEventHandle.v_MessageId;
  gs_MmsContextEvent.v_InMessageId = gs_MmsPlayMsgMMIEventHandle.v_InMessageId =
      gs_MmsModifyMsgMMIEventHandle.v_InMessageId;
  mms2_18MapiMmsctrEVPlayMessageReq(&gs_MmsPlayMsgMMIEventHandle);
  // Read after the play request, so the context takes the event type the record holds by then.
  gs_MmsContextEvent.v_MMIEventType = gs_MmsPlayMsgMMIEventHandle.v_MMIEventType;
}

void TraceIgnored(t_OperationType vp_Op) {
  char al_Text[64];
  std::snprintf(al_Text, sizeof al_Text, "mms3_51ProcessMessage : 0x%x not processed", vp_Op);
  Trace(al_Text);
}

}  // namespace

// Like a retrieval, a send is only queued here; MAPI_MMSSM_START_SEND_IND later makes
// mms3_51ProcessOperation call mms3_222DoBackgroundSend.
void mms3_226AddSendSession(u32 vp_MessageId) {
  t_mmssm_AddSendReq sl_Req{};
  sl_Req.v_MessageId = vp_MessageId;
  sl_Req.v_MmsSmTrasmissionType = MMSSM_TR_SEND;
  sl_Req.v_MMIEventType = MMI_TM_SEND_MSG;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMSSM), MAPI_MMSSM_ADD_SEND_SESSION_REQ,
              sl_Req);
}

// ---- User information --------------------------------------------------------------------------

u8 mms3_118GetMmsGeneralInformation(u16 vp_Status) {
  // The first match wins: single codes and short ranges come first, then the ranges of a broken
  // message, then the general failure. For example 52 gives memory full, 4 a broken message and 66
  // the general failure.
  const u16 s = vp_Status;
  if (s == 0) return MMI_GENERAL_INFORMATION_TYPE_INIT;
  if (s == 43 || s == 52) return MMI_RETRIEVING_FAIL_MEM_FULL;
  if (s == 1 || s == 29 || s == 45 || s == 46 || s == 53 || s == 54) return MMI_OUT_OF_RESOURCE;
  if (s == 24) return MMI_TRY_AGAIN;
  if (s == 500) return MMI_SENDING_FAIL;
  if (s == 506) return MMI_CANCELLED;
  // Maps eight statuses by offset, 509 giving MMI_FAIL_UNSPECIFIED + 2, so the eight information
  // types from there on must stay consecutive and in this order.
  if (s >= 507 && s <= 514) return static_cast<u8>(MMI_FAIL_UNSPECIFIED + (s - 507));
  if (s == 900) return MMI_ALREADY_USE_WAP_SESSION;
  if (s >= 901 && s <= 903) return MMI_WAP_CONFIG_ERROR;
  if (s == 904 || s == 909) return MMI_NETWORK_FAIL;
  if (s == 905 || s == 910) return MMI_UNALBLE_TO_PROCESS_REQUEST;
  if (s == 906) return MMI_CANNOT_CONNECT_TO_SERVER;
  if (s == 907) return MMI_INVALIDE_SERVER_RESPONSE;
  if (s == 908) return MMI_AUTHENTICATION_ERROR;
  if (s == 911) return MMI_NO_MESSAGE_FOUND;
  if (s >= 1001 && s <= 1018) return MMI_HTTP_SERVICE_FAIL;
  if (s == 1034) return MMI_GENERAL_COFIG_ERROR;
  const bool vl_Broken = s == 4 || (s >= 6 && s <= 19) || (s >= 31 && s <= 37) || s == 44 || (s >= 47 && s <= 51) ||
                         (s >= 55 && s <= 65) || (s >= 501 && s <= 505) || (s >= 600 && s <= 606) ||
                         (s >= 700 && s <= 733) || (s >= 800 && s <= 805) || s == 1035;
  return vl_Broken ? MMI_BROKEN_MSG : MMI_GENERAL_FAIL;
}

void mms3_119SendMmsGeneralInformation(u16 vp_Status, u32 vp_MessageId) {
  // The raw status travels along with the type derived from it, so a reader can still tell apart
  // codes that share one type.
  GeneralInformation(mms3_118GetMmsGeneralInformation(vp_Status), vp_MessageId, static_cast<V3_ESTATUS>(vp_Status));
}

// ---- Synthesised replies -------------------------------------------------------------------------

void mms3_30BsrpCheckEditorViewerCnf() { HeaderOnly(MAPI_MMSCTR_CHECK_EDITOR_VIEWER_CNF); }
// The replies without an id serve waiting scripts: mms3_50CheckBSRPOperation answers 1 for them,
// while mms3_51ProcessOperation merely traces them.
void mms3_31BsrpCheckEditorViewerErr() { HeaderOnly(MAPI_MMSCTR_CHECK_EDITOR_VIEWER_ERR); }
// The four replies with an id work the other way round: mms3_51ProcessOperation acts on them and
// mms3_50CheckBSRPOperation answers 0.
void mms3_32BsrpEditSendCnf(u32 vp_MessageId) { WithId(MAPI_MMSCTR_EDIT_SEND_CNF, vp_MessageId); }
void mms3_33BsrpEditSendErr(u32 vp_MessageId) { WithId(MAPI_MMSCTR_EDIT_SEND_ERR, vp_MessageId); }
void mms3_34BsrpGetMessageCnf(u32 vp_MessageId) { WithId(MAPI_MMSCTR_GET_MESSAGE_CNF, vp_MessageId); }
void mms3_35BsrpGetMessageErr(u32 vp_MessageId) { WithId(MAPI_MMSCTR_GET_MESSAGE_ERR, vp_MessageId); }
void mms3_36BsrpCheckPlayViewerCnf() { HeaderOnly(MAPI_MMSCTR_CHECK_PLAY_VIEWER_CNF); }
void mms3_37BsrpCheckPlayVeiwerErr() { HeaderOnly(MAPI_MMSCTR_CHECK_PLAY_VIEWER_ERR); }

// ---- The framework's entries -----------------------------------------------------------------------

u8 mms3_50CheckBSRPOperation(t_OperationType vp_Op) {
  // A reply that a script is to wait for must be listed here. The dispatcher's default branch asks
  // the same list, so a listed operation is not traced as foreign.
  switch (vp_Op) {
    case MAPI_MMSCTR_CHECK_EDITOR_VIEWER_CNF: case MAPI_MMSCTR_CHECK_EDITOR_VIEWER_ERR:
    case MAPI_MMSCTR_CHECK_PLAY_VIEWER_CNF: case MAPI_MMSCTR_CHECK_PLAY_VIEWER_ERR:
    case mmsctr_Cnf(MAPI_MMSCTR_EDIT_SAVE_REQ): case mmsctr_Err(MAPI_MMSCTR_EDIT_SAVE_REQ):
    case mmsctr_Cnf(MAPI_MMSCTR_GET_TEMPLATES_REQ): case mmsctr_Err(MAPI_MMSCTR_GET_TEMPLATES_REQ):
    case mmsctr_Cnf(MAPI_MMSCTR_SET_TEMPLATES_REQ): case mmsctr_Err(MAPI_MMSCTR_SET_TEMPLATES_REQ):
    case mmsctr_Cnf(MAPI_MMSCTR_ADD_TEMPLATES_REQ): case mmsctr_Err(MAPI_MMSCTR_ADD_TEMPLATES_REQ):
    case mmsctr_Cnf(MAPI_MMSCTR_DELETE_TEMPLATES_REQ): case mmsctr_Err(MAPI_MMSCTR_DELETE_TEMPLATES_REQ):
    case mmsctr_Cnf(MAPI_MMSCTR_TERMINATE_REQ): case mmsctr_Err(MAPI_MMSCTR_TERMINATE_REQ):
    case mmsctr_Cnf(MAPI_MMSCTR_EV_INITIALISE_REQ): case mmsctr_Cnf(MAPI_MMSCTR_EV_UNINITIALISE_REQ):
    case mmsctr_Cnf(MAPI_MMSCTR_EV_READ_EXTRACTABLE_ITEM_REQ):
    case mmsctr_Cnf(MAPI_MMSCTR_EV_INSERT_OBJECT_BY_NAME_REQ):
    case mmsctr_Cnf(MAPI_MMSCTR_MM_UTIL_SET_HEADER_FIELD_REQ): return 1;
    default: return 0;
  }
}

bool mms3_50CheckBSRPMessage(const st_mes* pp_Mes) {
  // More than a test: a refused save also reaches mms5_6SaveRefused below, so a second call with
  // the same message would run that again.
  if (pp_Mes == nullptr || pp_Mes->v_IsTimer) return false;
  // The box save's scripts wait for no reply: its refusal (the engine's
  // save never posted) lets the editor's held exit go here.
  if (pp_Mes->v_OperationType == mmsctr_Err(MAPI_MMSCTR_EDIT_SAVE_REQ)) mms5_6SaveRefused();
  return mms3_50CheckBSRPOperation(pp_Mes->v_OperationType) != 0;
}

void mms3_51ProcessMessage(const st_mes* pp_Mes) {
  // The parameter carries the message's address as a 32-bit number; 0 means there is no message.
  if (pp_Mes == nullptr || pp_Mes->v_IsTimer || pp_Mes->v_Inparam == 0) return;
  mms3_51ProcessOperation(static_cast<const t_MsgHeader*>(rtk_U32ToPtr(pp_Mes->v_Inparam)));
}

void mms3_51ProcessOperation(const t_MsgHeader* pp_Msg) {
  if (pp_Msg == nullptr) return;
  const t_OperationType vl_Op = pp_Msg->v_OperationType;
  switch (vl_Op) {
    case MAPI_MMSCTR_DAL_INIT_REQ:
      // The scheduler is asked to empty its list before the unread number and the memory icon are
      // brought up to date.
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMSSM), MAPI_MMSSM_LIST_INIT_REQ);
      mms3_11ProcessMessageHeaderList(MMS_PROCESS_UNREAD_MESSAGE_NUMBER, MMS_MSGBOX_INBOX);
      mms3_116ControlMemoryFullIcon();
      return;
    case MAPI_MMSCTR_GENERAL_INFORMATION_IND: {
      const auto* m = Body<t_mms_general_information_ind>(pp_Msg);
      // Once the failure by a second call is the current information, later ones are dropped until
      // gv_GeneralInformation is changed elsewhere, so they can not overwrite it. At power-off
      // nothing is taken either.
      if (m == nullptr || gv_MmsIsPowerOff == 1 || gv_GeneralInformation == MMI_FAIL_BY_2ND_CALL) return;
      gv_CurrentID = m->v_MessageId;
      gv_GeneralInformation = m->v_GeneralInformationType;
      gv_GeneralStatus = m->v_EStatus;
      if (gv_GeneralInformation == MMI_DELIVERY_REPORT) {
        if (gp_mms_Controller != nullptr) gp_mms_Controller->p_CheckOtherMNoti();
        BoxUpdate(MMS_MSGBOX_OUTBOX, m->v_MessageId, m->v_EStatus, MAPI_MMSCTR_GENERAL_INFORMATION_IND);
      }
      return;
    }
    case MAPI_MMSDAL_NOTIFY_IND:
      if (const auto* m = Body<t_mms_notify_ind>(pp_Msg)) {
        // The current id is recorded before the handler runs; the other indications below keep the
        // same order.
        gv_CurrentID = m->v_MessageId;
        NotifyInd(*m);
      }
      return;
    case MAPI_MMSDAL_NOTIFY_MSG_CHANGE_IND:
    case MAPI_MMSDAL_BEGIN_ACK_IND:
      if (const auto* m = Body<t_mms_id_ind>(pp_Msg)) gv_CurrentID = m->v_MessageId;
      return;
    case MAPI_MMSDAL_BEGIN_RETRIEVAL_IND:
      if (const auto* m = Body<t_mms_id_ind>(pp_Msg)) {
        gv_CurrentID = m->v_MessageId;
        // In manual reception the id is listed and the icon redrawn. Otherwise it is listed only
        // when a nonzero message status is stored for it; an id missing from the receiving list
        // reads as 0 and is left out.
        if (mms3_20CheckMessageReception() == MMS_RECEPTION_MANUAL) {
          mms3_12SetRetrievingList(m->v_MessageId, 2);
          mms3_95ControlIcon();
        } else if (mms3_109GetMmsMessageStatus(m->v_MessageId) != 0) {
          mms3_12SetRetrievingList(m->v_MessageId, 2);
        }
      }
      return;
    case MAPI_MMSDAL_END_RETRIEVAL_IND:
      if (const auto* m = Body<t_mms_id_status_ind>(pp_Msg)) {
        gv_CurrentID = m->v_MessageId;
        // The id leaves the retrieving list before the box is updated, so the redraw no longer
        // finds it there.
        mms3_12SetRetrievingList(m->v_MessageId, 0);
        BoxUpdate(MMS_MSGBOX_INBOX, m->v_MessageId, m->v_EStatus, MAPI_MMSDAL_END_RETRIEVAL_IND);
      }
      return;
    case MAPI_MMSDAL_END_ACK_IND:
      if (const auto* m = Body<t_mms_id_status_ind>(pp_Msg)) {
        gv_CurrentID = m->v_MessageId;
        // Only a failure is recorded here; a successful acknowledgement leaves the stored mark as
        // it is.
        if (m->v_EStatus != V3_ENoError) mms3_122SetPendingAck(m->v_MessageId, 1);
      }
      return;
    case MAPI_MMSDAL_DELETENOTI_IND:
      if (const auto* m = Body<t_mms_id_ind>(pp_Msg)) {
        gv_CurrentID = m->v_MessageId;
        mms2_77MapiMmsctrMMDeleteNotiReq(&gs_MmsMMIEventHandleForDeleteNoti, m->v_MessageId);
      }
      return;
    case MAPI_MMSSM_START_SEND_IND:
      if (const auto* m = Body<t_mmssm_StartSendInd>(pp_Msg)) {
        gv_CurrentID = m->v_MessageId;
        mms3_222DoBackgroundSend(m->v_MessageId, m->v_MMIEventType);
      }
      return;
    case MAPI_MMSSM_START_RETRIEVE_IND:
      if (const auto* m = Body<t_mmssm_StartRetrieveInd>(pp_Msg)) {
        gv_CurrentID = m->v_MessageId;
        mms3_223DoBackgroundRetrieve(m->v_MessageId, m->v_MMIEventType, m->v_MmsMessageStatus);
      }
      return;
    case mmsctr_Cnf(MAPI_MMSCTR_TM_GET_MESSAGE_REQ):
    case mmsctr_Cnf(MAPI_MMSCTR_TM_PROCESS_ACK_FOR_MESSAGE_REQ):
      if (const auto* m = Body<t_mmsctr_TmEventCnf>(pp_Msg))
        RetrievalEnded(*m, vl_Op == mmsctr_Cnf(MAPI_MMSCTR_TM_PROCESS_ACK_FOR_MESSAGE_REQ));
      return;
    case mmsctr_Cnf(MAPI_MMSCTR_TM_SEND_MESSAGE_REQ):
      if (const auto* m = Body<t_mmsctr_TmEventCnf>(pp_Msg)) SendEnded(*m);
      return;
    case MAPI_MMSCTR_GET_MESSAGE_CNF:
      if (const auto* m = Body<t_mms_edit_send_cnf>(pp_Msg)) MessageRetrieved(*m);
      return;
    case MAPI_MMSCTR_GET_MESSAGE_ERR:
    case MAPI_MMSCTR_EDIT_SEND_ERR:
      if (const auto* m = Body<t_mms_edit_send_cnf>(pp_Msg)) {
        mms3_95ControlIcon();
        // One branch serves both failures: the operation decides whether the outbox or the inbox
        // is updated.
        BoxUpdate(vl_Op == MAPI_MMSCTR_EDIT_SEND_ERR ? MMS_MSGBOX_OUTBOX : MMS_MSGBOX_INBOX, m->v_MessageId,
                  m->v_EStatus, vl_Op);
        CountDown();
      }
      return;
    case MAPI_MMSCTR_EDIT_SEND_CNF:
      if (const auto* m = Body<t_mms_edit_send_cnf>(pp_Msg)) MessageSent(*m);
      return;
    case mmsctr_Cnf(MAPI_MMSCTR_EV_OPEN_DOC_REQ):
      if (const auto* m = Body<t_mmsctr_EventCnf>(pp_Msg)) OpenDocReply(*m);
      return;
    case mmsctr_Cnf(MAPI_MMSCTR_MM_CREATE_MESSAGE_ENTRY_REQ):
      // Other events, errors among them, leave the editor's entry as it was.
      if (const auto* m = Body<t_mmsctr_EventCnf>(pp_Msg); m != nullptr && m->v_EventId == V3_EBNX_FileOpDone)
        mms3_EditEntryCreated(m->v_MessageParam);
      return;
    case mmsctr_Cnf(MAPI_MMSCTR_EV_PLAY_MESSAGE_REQ):
      // The play reply has no status: the message parameter's low bits are it.
      if (const auto* m = Body<t_mmsctr_EventCnf>(pp_Msg); m != nullptr && gv_MmsEditorMode == MMS_EDITOR_VIEW) {
        gv_EVPlayErrorStatus = static_cast<u16>(m->v_MessageParam & STATUS_BITS);
        // Zero means that the message plays. The status is stored before the reply is posted, so
        // it can be read when the error arrives.
        if (gv_EVPlayErrorStatus != 0)
          mms3_37BsrpCheckPlayVeiwerErr();
        else
          mms3_36BsrpCheckPlayViewerCnf();
      }
      return;
    case mmsctr_Cnf(MAPI_MMSCTR_EV_CREATE_DOC_REQ):
      if (const auto* m = Body<t_mmsctr_StatusCnf>(pp_Msg)) CreateDocReply(*m);
      return;
    case mmsctr_Cnf(MAPI_MMSCTR_MM_MODIFY_MESSAGE_PARAMS_REQ):
      // Nothing of the body is used; the test only rejects a message that is too short.
      if (Body<t_mmsctr_EventCnf>(pp_Msg) != nullptr) ModifyReply();
      return;
    case mmsctr_Cnf(MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ):
      if (const auto* m = Body<t_mmsctr_EventCnf>(pp_Msg)) CommitReply(*m);
      return;
    case mmsctr_Cnf(MAPI_MMSCTR_TM_GET_MESSAGE_CANCEL_REQ):
    case mmsctr_Cnf(MAPI_MMSCTR_TM_SEND_MESSAGE_CANCEL_REQ):
    case mmsctr_Cnf(MAPI_MMSCTR_MM_UTIL_GET_HEADER_FIELD_REQ):
    case mmsctr_Cnf(MAPI_MMSCTR_MM_MSG_REQ):
    case mmssm_Err(MAPI_MMSSM_ADD_SEND_SESSION_REQ):
      // The exchange with the master: cancels, export sizes, store steps.
      if (gp_mms18_MmiMessage != nullptr) gp_mms18_MmiMessage(pp_Msg);
      return;
    // These replies need no action. They are named so that they are traced as known ones and do
    // not fall to the default branch, which calls a message foreign.
    case mmsctr_Cnf(MAPI_MMSCTR_TM_FORWARD_MESSAGE_REQ):
    case mmsctr_Cnf(MAPI_MMSCTR_PP_OPEN_MESSAGE_REQ):
    case mmsctr_Cnf(MAPI_MMSCTR_PP_LIST_MESSAGE_OBJECTS_REQ):
    case mmsctr_Cnf(MAPI_MMSCTR_PP_GET_OBJECT_BY_ID_REQ):
    case mmsctr_Cnf(MAPI_MMSCTR_PP_GET_OBJECT_ATTRIBUTES_REQ):
    case mmsctr_Cnf(MAPI_MMSCTR_PP_GET_MESSAGE_DRM_STATUS_REQ):
    case mmsctr_Cnf(MAPI_MMSCTR_PP_CLOSE_MESSAGE_SESSION_REQ):
    case mmsctr_Cnf(MAPI_MMSCTR_EV_GET_EXTRACTABLE_LIST_REQ):
    case mmsctr_Cnf(MAPI_MMSCTR_EV_GET_CURRENT_SLIDE_INFO_REQ):
    case mmsctr_Cnf(MAPI_MMSCTR_MM_RETRIEVE_MESSAGE_HEADER_REQ):
    case mmsctr_Cnf(MAPI_MMSCTR_MM_LIST_MESSAGES_BY_PARAM_REQ):
    case mmsctr_Cnf(MAPI_MMSCTR_MM_DELETE_MESSAGE_REQ):
    case mmsctr_Cnf(MAPI_MMSCTR_MM_BEGIN_UPDATE_HEADER_REQ):
    case mmsctr_Cnf(MAPI_MMSCTR_OM_LIST_OBJECTS_BY_PARAM_REQ):
    case mmsctr_Cnf(MAPI_MMSCTR_OM_STORE_OBJECT_REQ):
    case mmsctr_Cnf(MAPI_MMSCTR_OM_DELETE_OBJECT_REQ): TraceIgnored(vl_Op); return;
    default:
      if (mms3_50CheckBSRPOperation(vl_Op) != 0) {
        TraceIgnored(vl_Op);
        return;
      }
      break;
  }
  // With eight hex digits the text has 97 characters, 98 with its terminator, so it just fits.
  char al_Text[100];
  std::snprintf(al_Text, sizeof al_Text,
                "mms3_51ProcessMessage(default) : This Message is not belong to MMS - v_OperationType = 0x%x", vl_Op);
  Trace(al_Text);
}
