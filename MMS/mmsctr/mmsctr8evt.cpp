// Completion handlers stored into the MMI's event handles: each finished
// engine operation becomes the reply the MMI waits for and, for sends and
// retrievals, a result for the session scheduler.
#include "mmsctr0int.h"
#include "mmsdal.h"
#include "mmsnetutil.h"
#include "mmssm.h"

namespace {

// Mask for the status in the low 11 bits of an error event's parameter. A parameter of 0x1805
// gives status 0x005; comparing it unmasked would miss the match.
enum : u32 { MMSCTR_STATUS_BITS = 0x7FF };

// The cast holds only while the handle stays the first member of t_MMIEventStruct. A null handle
// stays null, so both event handlers check the result before reading it.
const t_MMIEventStruct* Record(EVT_HANDLE pp_Handle) {
  // The handle is the first member of the MMI's record.
  return reinterpret_cast<const t_MMIEventStruct*>(pp_Handle);
}

// The master exchange's imports: their store confirmation. An error keeps
// the message of the record and carries the engine's status.
void StoreExchangeReply(u8 vp_Type, V3_EVENT_ID vp_Id, MESSAGE_PARAM vp_Param, const t_MMIEventStruct* pp_Event) {
  t_MmsMMMsgProcess vl_Process;
  switch (vp_Type) {
    case MMI_MM_IMPORT_NOTI: vl_Process = MMS_MM_MSG_PROCESS_SAVE_NOTI_CNF; break;
    case MMI_MM_IMPORT_HEADER: vl_Process = MMS_MM_MSG_PROCESS_SAVE_HEADER_CNF; break;
    case MMI_MM_IMPORT_BODY: vl_Process = MMS_MM_MSG_PROCESS_SAVE_BODY_CNF; break;
    // Records of other types get no store confirmation, which lets the event handler's default
    // branches call this function freely. It also means that a missing record, passed as
    // MMI_NO_MSG, is never read below.
    default: return;
  }
  // The parameter's meaning depends on the event. On success it is the stored message's id: 42 is
  // sent on as message 42 with V3_ENoError. On V3_EBNX_OpError it holds the status, so the id has
  // to come from the record.
  const bool vl_Failed = vp_Id == V3_EBNX_OpError;
  mms18_104SendMmMsgCnfMms2Mmi(vl_Process,
                               vl_Failed ? static_cast<V3_ESTATUS>(vp_Param & MMSCTR_STATUS_BITS) : V3_ENoError,
                               vl_Failed ? pp_Event->v_MessageId : vp_Param);
}

// The status argument is V3_ENoError even for error events; the MMI must read a failure from the
// event id and the parameter.
void EventReply(t_OperationType vp_Req, V3_EVENT_ID vp_Id, V3_EVENT_TYPE vp_Type, MESSAGE_PARAM vp_Param,
                EVT_HANDLE pp_Handle) {
  mmsctr_EventReply(mmsctr_Cnf(vp_Req), vp_Id, vp_Type, vp_Param, pp_Handle, V3_ENoError);
}

// Like EventReply, but the message id is passed separately, so the reply does not depend on the
// record still holding it.
void TmReply(t_OperationType vp_Req, V3_EVENT_ID vp_Id, V3_EVENT_TYPE vp_Type, MESSAGE_PARAM vp_Param,
             EVT_HANDLE pp_Handle, MM_MESSAGE_ID vp_MessageId) {
  mmsctr_TmReply(mmsctr_Cnf(vp_Req), vp_Id, vp_Type, vp_Param, pp_Handle, V3_ENoError, vp_MessageId);
}

// Swaps the message's id for 0xFFFFFFFF in its event handle. It is called last in a branch, once
// the reply and the scheduler's result have gone out under the real id.
void Finish(MM_MESSAGE_ID vp_MessageId) { mms3_225ExchangeEventHandleMessageID(vp_MessageId, 0xFFFFFFFF); }

// A failed retrieval or acknowledgement: when only the acknowledgement of
// a received message failed (vp_AckState), the retrieval still succeeded.
void RetrievalFailed(t_OperationType vp_Req, u8 vp_AckState, V3_EVENT_TYPE vp_Type, MESSAGE_PARAM vp_Param,
                     EVT_HANDLE pp_Handle, MM_MESSAGE_ID vp_MessageId, V3_ESTATUS vp_Status) {
  if (mms3_100GetReceivingMmsStatus(vp_MessageId) != vp_AckState) {
    // A cancelled transaction is no fault to explain to the user, so no general information is
    // sent for it.
    if (vp_Status != V3_ETransactionCancelled) mms3_119SendMmsGeneralInformation(vp_Status, vp_MessageId);
    TmReply(vp_Req, V3_EBNX_OpError, vp_Type, vp_Param, pp_Handle, vp_MessageId);
    mmsctr8_61RetrieveResultInd(vp_MessageId, V3_EBNX_OpError, vp_Status);
  } else {
    mms3_98SetReceivingMmsStatus(vp_MessageId, MMS_IDLE);
    // The event id becomes NetworkOpDone, but vp_Param and the status sent to the scheduler still
    // describe the failed acknowledgement. Receivers have to judge the retrieval by the event id.
    TmReply(vp_Req, V3_EBNX_NetworkOpDone, vp_Type, vp_Param, pp_Handle, vp_MessageId);
    mmsctr8_61RetrieveResultInd(vp_MessageId, V3_EBNX_NetworkOpDone, vp_Status);
  }
}

}  // namespace

// Set by OpenObjectManager in mmsctr6pp.cpp when a document is created or opened, and cleared by
// the end event below.
bool gv_MmsctrOmOpened;

// Dispatches first on the event and then on the operation type stored in the MMI's record, because
// one handler serves many kinds of request. That type selects the confirmation, so it must be set
// before the operation starts.
V3_ESTATUS mmsctr8_50MMIEventHandler(V3_EVENT_ID vp_Id, V3_EVENT_TYPE vp_Type, MESSAGE_PARAM vp_Param,
                                     EVT_HANDLE pp_Handle) {
  const t_MMIEventStruct* pl_Event = Record(pp_Handle);
  const u8 vl_Type = pl_Event != nullptr ? pl_Event->v_MMIEventType : MMI_NO_MSG;
  switch (vp_Id) {
    case V3_EBNX_FileOpDone:
      switch (vl_Type) {
        case MMI_EV_OPEN_MSG: EventReply(MAPI_MMSCTR_EV_OPEN_DOC_REQ, vp_Id, vp_Type, vp_Param, pp_Handle); break;
        case MMI_EV_PLAY_MSG:
          // The play is confirmed: its first unplayable sound is told to the MMI.
          gv_MmsPlayMessageConfirmed = 1;
          EventReply(MAPI_MMSCTR_EV_PLAY_MESSAGE_REQ, vp_Id, vp_Type, vp_Param, pp_Handle);
          break;
        // Creating and editing are both confirmed as the create-entry request.
        case MMI_MM_CREATE_MSG:
        case MMI_MM_EDIT_MSG:
          EventReply(MAPI_MMSCTR_MM_CREATE_MESSAGE_ENTRY_REQ, vp_Id, vp_Type, vp_Param, pp_Handle);
          break;
        case MMI_MM_STORE_MSG_HDR:
          EventReply(MAPI_MMSCTR_MM_MODIFY_MESSAGE_PARAMS_REQ, vp_Id, vp_Type, vp_Param, pp_Handle);
          break;
        case MMI_MM_COMMIT_UPDATE_MSG:
          EventReply(MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ, vp_Id, vp_Type, vp_Param, pp_Handle);
          break;
        case MMI_MM_DELETE_MSG: EventReply(MAPI_MMSCTR_MM_DELETE_MESSAGE_REQ, vp_Id, vp_Type, vp_Param, pp_Handle); break;
        default: StoreExchangeReply(vl_Type, vp_Id, vp_Param, pl_Event); break;
      }
      break;
    case V3_EBNX_OpError:
      // Memory shortage is noted before the dispatch, so it is registered even for record types
      // that get no reply.
      if ((vp_Param & MMSCTR_STATUS_BITS) == V3_EOutOfMemory) mms3_212SetOutOfMemoryOccur();
      switch (vl_Type) {
        case MMI_EV_OPEN_MSG: EventReply(MAPI_MMSCTR_EV_OPEN_DOC_REQ, vp_Id, vp_Type, vp_Param, pp_Handle); break;
        case MMI_EV_PLAY_MSG: EventReply(MAPI_MMSCTR_EV_PLAY_MESSAGE_REQ, vp_Id, vp_Type, vp_Param, pp_Handle); break;
        case MMI_MM_COMMIT_UPDATE_MSG:
          EventReply(MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ, vp_Id, vp_Type, vp_Param, pp_Handle);
          break;
        default: StoreExchangeReply(vl_Type, vp_Id, vp_Param, pl_Event); break;
      }
      break;
    case V3_EBNX_MM_OpDone: StoreExchangeReply(vl_Type, vp_Id, vp_Param, pl_Event); break;
    case V3_EBNX_End:
      // The flag prevents closing a manager that was not opened for a document, and clearing it
      // keeps a second end event from closing it again.
      if (gv_MmsctrOmOpened) {
        OM_Closedown();
        gv_MmsctrOmOpened = false;
      }
      break;
    case V3_EBNX_PlayComplete:
    case V3_EBNX_PreviewComplete: mmsdal1_26DisplayEndingTitle(); break;
    default: break;
  }
  return V3_ENoError;
}

// Handles the end of sends, retrievals, forwards and acknowledgements. Only NetworkOpDone and
// OpError are acted on; progress and other events pass without effect.
V3_ESTATUS mmsctr8_63TM_EventHandler(V3_EVENT_ID vp_Id, V3_EVENT_TYPE vp_Type, MESSAGE_PARAM vp_Param,
                                     EVT_HANDLE pp_Handle) {
  const t_MMIEventStruct* pl_Event = Record(pp_Handle);
  if (pl_Event == nullptr) return V3_ENoError;
  // The id is copied first because Finish replaces it in the event handle.
  const MM_MESSAGE_ID vl_Id = pl_Event->v_MessageId;
  const u8 vl_Type = pl_Event->v_MMIEventType;
  if (vp_Id == V3_EBNX_NetworkOpDone) {
    switch (vl_Type) {
      case MMI_TM_SEND_MSG:
        // The message is set idle before the reply and the result go out, so their receivers no
        // longer find it marked as sending.
        mms3_112SetSendingMmsStatus(vl_Id, MMS_IDLE);
        TmReply(MAPI_MMSCTR_TM_SEND_MESSAGE_REQ, vp_Id, vp_Type, vp_Param, pp_Handle, vl_Id);
        mmsctr8_60SendResultInd(vl_Id, V3_EBNX_NetworkOpDone, V3_ENoError);
        Finish(vl_Id);
        break;
      case MMI_TM_GET_MSG:
        TmReply(MAPI_MMSCTR_TM_GET_MESSAGE_REQ, vp_Id, vp_Type, vp_Param, pp_Handle, vl_Id);
        mmsctr8_61RetrieveResultInd(vl_Id, V3_EBNX_NetworkOpDone, V3_ENoError);
        Finish(vl_Id);
        break;
      case MMI_TM_FWD_MSG:
        // A forward is confirmed with message id 0; it gives the scheduler no result and does not
        // go through Finish.
        mmsctr_TmReply(mmsctr_Cnf(MAPI_MMSCTR_TM_FORWARD_MESSAGE_REQ), vp_Id, vp_Type, vp_Param, pp_Handle,
                       V3_ENoError, 0);
        break;
      case MMI_TM_PROCESS_ACK:
        TmReply(MAPI_MMSCTR_TM_PROCESS_ACK_FOR_MESSAGE_REQ, vp_Id, vp_Type, vp_Param, pp_Handle, vl_Id);
        mmsctr8_61RetrieveResultInd(vl_Id, V3_EBNX_NetworkOpDone, V3_ENoError);
        Finish(vl_Id);
        break;
      default: break;
    }
    return V3_ENoError;
  }
  if (vp_Id != V3_EBNX_OpError) return V3_ENoError;
  const auto vl_Status = static_cast<V3_ESTATUS>(vp_Param & MMSCTR_STATUS_BITS);
  if (vl_Status == V3_EOutOfMemory) mms3_212SetOutOfMemoryOccur();
  switch (vl_Type) {
    case MMI_TM_SEND_MSG:
      if (vl_Status != V3_ETransactionCancelled) mms3_119SendMmsGeneralInformation(vl_Status, vl_Id);
      mms3_112SetSendingMmsStatus(vl_Id, MMS_IDLE);
      TmReply(MAPI_MMSCTR_TM_SEND_MESSAGE_REQ, vp_Id, vp_Type, vp_Param, pp_Handle, vl_Id);
      mmsctr8_60SendResultInd(vl_Id, V3_EBNX_OpError, vl_Status);
      Finish(vl_Id);
      break;
    case MMI_TM_GET_MSG:
      // The state passed here is the one in which only the acknowledgement was still open:
      // MMS_ACK_IND for a retrieval, MMS_NOTI_RESP_IND_IMMEDIATE for a pending acknowledgement. An
      // error in that state is reported as a finished retrieval.
      RetrievalFailed(MAPI_MMSCTR_TM_GET_MESSAGE_REQ, MMS_ACK_IND, vp_Type, vp_Param, pp_Handle, vl_Id, vl_Status);
      Finish(vl_Id);
      break;
    case MMI_TM_PROCESS_ACK:
      RetrievalFailed(MAPI_MMSCTR_TM_PROCESS_ACK_FOR_MESSAGE_REQ, MMS_NOTI_RESP_IND_IMMEDIATE, vp_Type, vp_Param,
                      pp_Handle, vl_Id, vl_Status);
      Finish(vl_Id);
      break;
    default: break;  // a forward's error has no reply
  }
  return V3_ENoError;
}

// Carries the result from the engine's task to the scheduler's as a message. Event and status are
// narrowed to 16 bits to fit the indication.
void mmsctr8_60SendResultInd(MM_MESSAGE_ID vp_MessageId, V3_EVENT_ID vp_Event, V3_ESTATUS vp_Status) {
  t_mmsctr_send_result_ind sl_Ind{};
  sl_Ind.v_MessageId = vp_MessageId;
  sl_Ind.v_EventId = static_cast<u16>(vp_Event);
  sl_Ind.v_EStatus = static_cast<u16>(vp_Status);
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMS), rtk_MakeIdentity(0, PROCESS_MMSSM), MMSCTR_SEND_RESULT_IND, sl_Ind);
}

void mmsctr8_61RetrieveResultInd(MM_MESSAGE_ID vp_MessageId, V3_EVENT_ID vp_Event, V3_ESTATUS vp_Status) {
  // The global is set before the message is sent, so the scheduler's task finds it matching the
  // status it receives.
  gv_GeneralInformation = mms3_118GetMmsGeneralInformation(vp_Status);
  t_mmsctr_send_result_ind sl_Ind{};
  sl_Ind.v_MessageId = vp_MessageId;
  sl_Ind.v_EventId = static_cast<u16>(vp_Event);
  sl_Ind.v_EStatus = static_cast<u16>(vp_Status);
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMS), rtk_MakeIdentity(0, PROCESS_MMSSM), MMSCTR_RETRIEVE_RESULT_IND,
              sl_Ind);
}

V3_ESTATUS mmsctr8_62SendMmsWapSessionEndReq(MM_MESSAGE_ID vp_MessageId, V3_EVENT_ID, V3_ESTATUS) {
  // The network process is told only when no WAP activation is left and a close was asked for;
  // either condition alone is not enough.
  if (v_NumWapActivate == 0 && gv_MmsWapSessionClosePending) {
    gv_wntDcmError = 0;
    // The WAP transport has no side here: only the network process is told.
    if (mmsnet3_6UtilGetTransportProtocol() != 0)
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMS), rtk_MakeIdentity(0, PROCESS_MMSNET), MMSNET_DEACTIVATION_ASER_IND);
  }
  // An id other than 0xFFFFFFFF means that the message is being cancelled, so its sending state is
  // put back to idle here.
  if (mms3_119GetMmsCancellingId(vp_MessageId) != 0xFFFFFFFF) mms3_112SetSendingMmsStatus(vp_MessageId, MMS_IDLE);
  gv_MmsWapSessionClosePending = false;
  return V3_ENoError;
}
