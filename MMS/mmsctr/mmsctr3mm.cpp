// Controller: message-store requests and header fields.
#include "mmsctr0int.h"
#include "trace.h"

namespace {

// Widens a getter's own type to the u32 that the request offers, so flags, words and enums share
// one output.
template <typename T>
void PutArgument(u32* pp_Argument, T vp_Value) {
  *pp_Argument = static_cast<u32>(vp_Value);
}

// One getter of a flag or number into the argument.
template <typename T>
V3_ESTATUS GetArgument(V3_ESTATUS (*fp_Get)(MM_MESSAGE_ID, T*), MM_MESSAGE_ID vp_Id, u32* pp_Argument) {
  // Checked before the engine is asked, so a request without a destination costs no store access.
  if (pp_Argument == nullptr) return V3_EBadArgument;
  // The getter writes into a variable of its exact type. Handing it the u32 directly would let a
  // narrower getter fill only some of the bytes. The caller's argument is changed only on success.
  T vl_Value{};
  const V3_ESTATUS vl_Status = fp_Get(vp_Id, &vl_Value);
  if (vl_Status == V3_ENoError) PutArgument(pp_Argument, vl_Value);
  return vl_Status;
}

// The getter works directly on the caller's string, so unlike GetArgument nothing here guards its
// content when the getter fails.
V3_ESTATUS GetString(V3_ESTATUS (*fp_Get)(MM_MESSAGE_ID, MSafeString*), MM_MESSAGE_ID vp_Id, MSafeString* pp_Out) {
  return pp_Out != nullptr ? fp_Get(vp_Id, pp_Out) : V3_EBadArgument;
}

// The field decides which one of the request's output pointers is used: p_Argument, p_SafeString,
// p_MessageLocation, p_MessageClass or p_Object. If that one is null the result is
// V3_EBadArgument; the others are not looked at, so they may stay null.
V3_ESTATUS GetField(const t_mmsctr_GetHeaderFieldReq& r) {
  const MM_MESSAGE_ID id = r.v_MessageId;
  switch (r.v_HeaderField) {
    case MMS_HEADER_READ: return GetArgument(MM_UtilGetRead, id, r.p_Argument);
    case MMS_HEADER_FOLDER: {
      if (r.p_MessageLocation == nullptr) return V3_EBadArgument;
      // Read into a local first, so the caller's location keeps its old value when the engine
      // reports an error.
      MM_E_MESSAGE_LOCATION vl_Location{};
      const V3_ESTATUS s = MM_UtilGetFolder(id, &vl_Location);
      if (s == V3_ENoError) *r.p_MessageLocation = vl_Location;
      return s;
    }
    case MMS_HEADER_TRANSACTION_ID: return GetString(MM_UtilGetMmsTransactionId, id, r.p_SafeString);
    case MMS_HEADER_MESSAGE_SIZE: return GetArgument(MM_UtilGetMmsMessageSize, id, r.p_Argument);
    case MMS_HEADER_SERVER_MESSAGE_ID: return GetString(MM_UtilGetMmsServerMessageId, id, r.p_SafeString);
    case MMS_HEADER_MESSAGE_CLASS:
      // The class goes straight into the caller's object, with no local copy in between.
      return r.p_MessageClass != nullptr ? MM_UtilGetMmsMessageClass(id, r.p_MessageClass) : V3_EBadArgument;
    case MMS_HEADER_VERSION: return GetArgument(MM_UtilGetMmsVersion, id, r.p_Argument);
    case MMS_HEADER_DELIVERY_REPORT: return GetArgument(MM_UtilGetMmsDeliverReportReq, id, r.p_Argument);
    case MMS_HEADER_READ_REPORT: return GetArgument(MM_UtilGetMmsReadReportReq, id, r.p_Argument);
    case MMS_HEADER_FROM: return GetString(MM_UtilGetMmsFrom, id, r.p_SafeString);
    case MMS_HEADER_TO: return GetString(MM_UtilGetMmsTo, id, r.p_SafeString);
    case MMS_HEADER_BCC: return GetString(MM_UtilGetMmsBcc, id, r.p_SafeString);
    case MMS_HEADER_CC: return GetString(MM_UtilGetMmsCc, id, r.p_SafeString);
    case MMS_HEADER_SUBJECT: return GetString(MM_UtilGetMmsSubject, id, r.p_SafeString);
    case MMS_HEADER_URL: return GetString(MM_UtilGetMmsUrl, id, r.p_SafeString);
    case MMS_HEADER_READ_REMOTE: return GetArgument(MM_UtilGetMmsSetReadRemote, id, r.p_Argument);
    case MMS_HEADER_DELIVERED: return GetArgument(MM_UtilGetMmsDelivered, id, r.p_Argument);
    case MMS_HEADER_EXPIRED: return GetArgument(MM_UtilGetMmsExpired, id, r.p_Argument);
    case MMS_HEADER_RETRIEVED: return GetArgument(MM_UtilGetMmsRetrieved, id, r.p_Argument);
    case MMS_HEADER_SET_REJECTED: return GetArgument(MM_UtilGetMmsSetRejected, id, r.p_Argument);
    case MMS_HEADER_SET_DEFERRED: return GetArgument(MM_UtilGetMmsSetDeferred, id, r.p_Argument);
    case MMS_HEADER_PRIORITY: return GetArgument(MM_UtilGetMmsPriority, id, r.p_Argument);
    case MMS_HEADER_CONTENT_TYPE: return GetString(MM_UtilGetMmsContentType, id, r.p_SafeString);
    case MMS_HEADER_PHONEBOOK_NAME: return GetString(MM_UtilGetName, id, r.p_SafeString);
    case MMS_HEADER_READ_STATUS: return GetArgument(MM_UtilGetReadStatus, id, r.p_Argument);
    case MMS_HEADER_REPLY_CHARGING_ID: return GetString(MM_UtilGetReplyChargingID, id, r.p_SafeString);
    case MMS_HEADER_REPLY_CHARGING_VALUE: return GetArgument(MM_UtilGetReplyChargingValue, id, r.p_Argument);
    case MMS_HEADER_REPLY_CHARGING_DEADLINE:
      // p_Object has no type of its own, so the caller must point it at an MM_S_TIME_STAMP for
      // this field; only null can be detected here.
      return r.p_Object != nullptr ? MM_UtilGetReplyChargingDeadline(id, static_cast<MM_S_TIME_STAMP*>(r.p_Object))
                                   : V3_EBadArgument;
    case MMS_HEADER_REPLY_CHARGING_SIZE: return GetArgument(MM_UtilGetReplyChargingSize, id, r.p_Argument);
    // Both sizes come from the same getter, so for one message they are the same number. The full
    // message size below has a getter of its own.
    case MMS_HEADER_ENCODED_MMS_NOTI_SIZE:
    case MMS_HEADER_ENCODED_MMS_HEADER_SIZE: return GetArgument(MM_UtilGetExportedMmsHeaderSize, id, r.p_Argument);
    case MMS_HEADER_ENCODED_MMS_MESSAGE_SIZE: return GetArgument(MM_UtilGetEncodedMmsMessageSize, id, r.p_Argument);
    default:  // sent status, and every field from the end on
      return V3_EHeaderNotFound;
  }
}

// Only a missing string object is refused. An object that holds an empty string is passed on, and
// the engine decides about it.
V3_ESTATUS SetString(V3_ESTATUS (*fp_Set)(MM_MESSAGE_ID, MSafeString), MM_MESSAGE_ID vp_Id, const MSafeString* pp_In) {
  return pp_In != nullptr ? fp_Set(vp_Id, *pp_In) : V3_EBadArgument;
}

// The mirror of GetField, but most inputs travel by value: numbers in v_Argument, the folder and
// the class in fields of their own. Strings and p_Object come by pointer and are refused when
// null.
V3_ESTATUS SetField(const t_mmsctr_SetHeaderFieldReq& r) {
  const MM_MESSAGE_ID id = r.v_MessageId;
  // The argument is cut to the width of the setter: 257 becomes 1 as a flag but stays 257 as a
  // word, and 65537 becomes 1 in both. Sizes use r.v_Argument itself and are not cut here.
  const u8 vl_Flag = static_cast<u8>(r.v_Argument);
  const u16 vl_Word = static_cast<u16>(r.v_Argument);
  switch (r.v_HeaderField) {
    case MMS_HEADER_READ: return MM_UtilSetRead(id, vl_Flag);
    case MMS_HEADER_FOLDER: return MM_UtilSetFolder(id, static_cast<MM_E_MESSAGE_LOCATION>(r.v_MessageLocation));
    case MMS_HEADER_TRANSACTION_ID: return SetString(MM_UtilSetMmsTransactionId, id, r.p_SafeString);
    case MMS_HEADER_MESSAGE_SIZE: return MM_UtilSetMmsMessageSize(id, r.v_Argument);
    case MMS_HEADER_SERVER_MESSAGE_ID: return SetString(MM_UtilSetMmsServerMessageId, id, r.p_SafeString);
    case MMS_HEADER_MESSAGE_CLASS: return MM_UtilSetMmsMessageClass(id, r.v_MessageClass);
    case MMS_HEADER_VERSION: return MM_UtilSetMmsVersion(id, vl_Word);
    case MMS_HEADER_DELIVERY_REPORT: return MM_UtilSetMmsDeliverReportReq(id, vl_Flag);
    case MMS_HEADER_READ_REPORT: return MM_UtilSetMmsReadReportReq(id, vl_Flag);
    case MMS_HEADER_FROM: return SetString(MM_UtilSetMmsFrom, id, r.p_SafeString);
    case MMS_HEADER_TO: return SetString(MM_UtilSetMmsTo, id, r.p_SafeString);
    case MMS_HEADER_BCC: return SetString(MM_UtilSetMmsBcc, id, r.p_SafeString);
    case MMS_HEADER_CC: return SetString(MM_UtilSetMmsCc, id, r.p_SafeString);
    case MMS_HEADER_SUBJECT: return SetString(MM_UtilSetMmsSubject, id, r.p_SafeString);
    case MMS_HEADER_URL: return SetString(MM_UtilSetMmsUrl, id, r.p_SafeString);
    case MMS_HEADER_READ_REMOTE: return MM_UtilSetMmsSetReadRemote(id, vl_Flag);
    case MMS_HEADER_DELIVERED: return MM_UtilSetMmsDelivered(id, vl_Flag);
    case MMS_HEADER_EXPIRED: return MM_UtilSetMmsExpired(id, vl_Flag);
    // Both are accepted without storing anything, so success here does not mean that a later get
    // returns the value sent. GetField asks the engine for the retrieved flag and answers
    // V3_EHeaderNotFound for the sent status.
    case MMS_HEADER_RETRIEVED:
    case MMS_HEADER_SENT_STATUS: return V3_ENoError;
    case MMS_HEADER_SET_REJECTED: return MM_UtilSetMmsSetRejected(id, vl_Flag);
    case MMS_HEADER_SET_DEFERRED: return MM_UtilSetMmsSetDeferred(id, vl_Flag);
    // The argument passes through the 16-bit word before it becomes the enum, so its upper half
    // has no effect.
    case MMS_HEADER_PRIORITY: return MM_UtilSetMmsPriority(id, static_cast<MM_E_PRIORITY>(vl_Word));
    case MMS_HEADER_CONTENT_TYPE: return SetString(MM_UtilSetMmsContentType, id, r.p_SafeString);
    case MMS_HEADER_PHONEBOOK_NAME:
      // This setter takes the bare characters instead of the string object, so only the object
      // pointer is tested; pString goes on as it is.
      return r.p_SafeString != nullptr ? MM_UtilSetName(id, r.p_SafeString->pString) : V3_EBadArgument;
    case MMS_HEADER_READ_STATUS: return MM_UtilSetReadStatus(id, vl_Flag);
    case MMS_HEADER_REPLY_CHARGING_ID:
      // Setting the id takes UCS2 text through p_Object, whereas GetField returns it through
      // p_SafeString. A caller doing both must fill different fields.
      return r.p_Object != nullptr ? MM_UtilSetReplyChargingID(id, static_cast<const UCS2*>(r.p_Object))
                                   : V3_EBadArgument;
    case MMS_HEADER_REPLY_CHARGING_VALUE: return MM_UtilSetReplyChargingValue(id, vl_Flag);
    case MMS_HEADER_REPLY_CHARGING_DEADLINE:
      // The stamp is read through the untyped pointer, so p_Object must point at a complete
      // MM_S_TIME_STAMP.
      return r.p_Object != nullptr
                 ? MM_UtilSetReplyChargingDeadline(id, *static_cast<const MM_S_TIME_STAMP*>(r.p_Object))
                 : V3_EBadArgument;
    case MMS_HEADER_REPLY_CHARGING_SIZE: return MM_UtilSetReplyChargingSize(id, r.v_Argument);
    default: return V3_EHeaderNotFound;
  }
}

// An asynchronous store call with the MMI's handler: only the status is recorded.
template <typename F>
const t_OperationDescriptor* Async(t_MMIEventStruct* pp_Event, F fp_Call) {
  // The handler has to be in place before the engine is called, because the engine is given the
  // handle that holds it.
  t_MMIEventStruct* pl_Event = mmsctr_Handle(pp_Event, mmsctr8_50MMIEventHandler);
  // The missing record was already reported by mmsctr_Handle; the engine is not called and the
  // last API status stays unchanged.
  if (pl_Event == nullptr) return nullptr;
  // The handle lies inside the MMI's record, so the MMI must keep that record alive until the
  // request has completed. A refusal at once shows up only in the recorded status, not as a
  // message to the MMI.
  mms3_117SetMmsApiErrStatus(fp_Call(&pl_Event->s_EventHandle, pl_Event));
  return nullptr;
}

// For requests that finish within the call. The status is recorded before the reply goes out, so
// the MMI finds it set when the confirmation arrives. A failure also uses the confirmation
// operation.
void Answer(t_OperationType vp_Req, V3_ESTATUS vp_Status) {
  mms3_117SetMmsApiErrStatus(vp_Status);
  mmsctr_Status(mmsctr_Cnf(vp_Req), vp_Status);
}

}  // namespace

const t_OperationDescriptor* mmsctr3_0SemMMRetrieveMessageHeader(t_RtkObject* pp_Object) {
  const auto* m = mmsctr_Body<t_mmsctr_RetrieveHeaderReq>(pp_Object);
  if (m == nullptr) return nullptr;
  // The header comes back through the MMI's own pointer; the confirmation carries the status
  // alone. A null pointer is answered as a bad argument, so the MMI still gets its reply.
  Answer(MAPI_MMSCTR_MM_RETRIEVE_MESSAGE_HEADER_REQ,
         m->pp_MessageHeader != nullptr ? MM_RetrieveMessageHeader(m->v_MessageId, m->pp_MessageHeader)
                                        : V3_EBadArgument);
  return nullptr;
}

const t_OperationDescriptor* mmsctr3_1SemMMCreateMessageEntry(t_RtkObject* pp_Object) {
  const auto* m = mmsctr_Body<t_mmsctr_HeaderHandleReq>(pp_Object);
  if (m == nullptr) return nullptr;
  // Taken out of the body so that the lambda holds the pointer itself. Create leaves the record's
  // message id unused, as the entry is only being made.
  MM_S_MESSAGE_HEADER* pl_Header = m->p_MessageHeader;
  return Async(m->p_MMIEventHandle, [pl_Header](EVT_HANDLE h, t_MMIEventStruct*) {
    return MM_CreateMessageEntryAsync(h, pl_Header);
  });
}

const t_OperationDescriptor* mmsctr3_2SemMMModifyMessageParams(t_RtkObject* pp_Object) {
  const auto* m = mmsctr_Body<t_mmsctr_HeaderHandleReq>(pp_Object);
  if (m == nullptr) return nullptr;
  MM_S_MESSAGE_HEADER* pl_Header = m->p_MessageHeader;
  return Async(m->p_MMIEventHandle, [pl_Header](EVT_HANDLE h, t_MMIEventStruct* e) {
    // The message is named by the record, not by the request body, so the MMI must fill in
    // v_MessageId before it sends the request.
    return MM_ModifyMessageParamsAsync(h, e->v_MessageId, pl_Header);
  });
}

const t_OperationDescriptor* mmsctr1_3SemMMListMessagesByParam(t_RtkObject* pp_Object) {
  const auto* m = mmsctr_Body<t_mmsctr_ListMessagesReq>(pp_Object);
  if (m == nullptr) return nullptr;
  // The list is handed over through the MMI's pointer, as with the single header, and only the
  // status is sent.
  Answer(MAPI_MMSCTR_MM_LIST_MESSAGES_BY_PARAM_REQ,
         m->pp_MessageHeaderList != nullptr ? MM_ListMessagesByParam(m->pp_MessageHeaderList, m->v_ListParam)
                                            : V3_EBadArgument);
  return nullptr;
}

const t_OperationDescriptor* mmsctr1_4SemMMDeleteMessage(t_RtkObject* pp_Object) {
  const auto* m = mmsctr_Body<t_mmsctr_HandleReq>(pp_Object);
  if (m == nullptr) return nullptr;
  // No confirmation is sent from here; the outcome of the deletion reaches the MMI's handler.
  return Async(m->p_MMIEventHandle,
               [](EVT_HANDLE h, t_MMIEventStruct* e) { return MM_DeleteMessageAsync(h, e->v_MessageId); });
}

const t_OperationDescriptor* mmsctr1_5SemMMBeginUpdateHeader(t_RtkObject* pp_Object) {
  const auto* m = mmsctr_Body<t_mmsctr_MessageIdReq>(pp_Object);
  if (m == nullptr) return nullptr;
  // Begin is answered at once and takes the id from the body, while commit is asynchronous and
  // takes it from the event record. Both must name the same message for an update to be completed.
  Answer(MAPI_MMSCTR_MM_BEGIN_UPDATE_HEADER_REQ, MM_BeginUpdateHeader(m->v_MessageId));
  return nullptr;
}

const t_OperationDescriptor* mmsctr1_6SemMMCommitUpdateHeader(t_RtkObject* pp_Object) {
  const auto* m = mmsctr_Body<t_mmsctr_HandleReq>(pp_Object);
  if (m == nullptr) return nullptr;
  return Async(m->p_MMIEventHandle,
               [](EVT_HANDLE h, t_MMIEventStruct* e) { return MM_CommitUpdateHeaderAsync(h, e->v_MessageId); });
}

const t_OperationDescriptor* mmsctr1_7SemMMUtilGetHeaderField(t_RtkObject* pp_Object) {
  const auto* m = mmsctr_Body<t_mmsctr_GetHeaderFieldReq>(pp_Object);
  if (m == nullptr) return nullptr;
  // Must run before the confirmation is built, because the value is read back from *p_Argument
  // further down.
  const V3_ESTATUS vl_Status = GetField(*m);
  mms3_117SetMmsApiErrStatus(vl_Status);
  t_mmsctr_GetHeaderFieldCnf sl_Cnf{};
  sl_Cnf.v_EStatus = vl_Status;
  // The field and the id are echoed, so the MMI can match the answer to its request; strings,
  // class, folder and time stamp stay in the caller's own objects.
  sl_Cnf.v_HeaderField = m->v_HeaderField;
  sl_Cnf.v_MessageId = m->v_MessageId;
  // Fields that use another output may leave p_Argument null, and then 0 is sent. After a failed
  // get this is whatever the caller had stored there, so the status has to be read first.
  sl_Cnf.v_Argument = m->p_Argument != nullptr ? *m->p_Argument : 0;
  mmsctr_ToMmi(mmsctr_Cnf(MAPI_MMSCTR_MM_UTIL_GET_HEADER_FIELD_REQ), sl_Cnf);
  return nullptr;
}

const t_OperationDescriptor* mmsctr1_8SemMMUtilSetHeaderField(t_RtkObject* pp_Object) {
  const auto* m = mmsctr_Body<t_mmsctr_SetHeaderFieldReq>(pp_Object);
  if (m == nullptr) return nullptr;
  // An unknown field is answered too, with V3_EHeaderNotFound as the status.
  Answer(MAPI_MMSCTR_MM_UTIL_SET_HEADER_FIELD_REQ, SetField(*m));
  return nullptr;
}

// ---- MM store exchange of the master link ------------------------------------------------

namespace {

// Serves the three load requests: the caller's buffer is filled in place, and the answer tells
// only how it went.
const t_OperationDescriptor* Export(t_RtkObject* pp_Object, t_MmsMMMsgProcess vp_Process) {
  const auto* m = mmsctr_Body<t_mms_mm_msg_export_header_req>(pp_Object);
  if (m == nullptr) return nullptr;
  // Starts as the error, so a request without a buffer or a size is answered and the requester is
  // not left waiting.
  V3_ESTATUS vl_Status = V3_EBadArgument;
  if (m->p_DataSize != nullptr && m->p_DataBuffer != nullptr) {
    // Only the body has a call of its own; a notification and a header are both exported as a
    // message header.
    vl_Status = vp_Process == MMS_MM_MSG_PROCESS_LOAD_BODY_REQ
                    ? MM_RetrieveMessageBody(m->v_MessageId, m->p_DataBuffer, m->p_DataSize)
                    : MM_ExportMessageHeader(m->v_MessageId, m->p_DataBuffer, m->p_DataSize);
  }
  mms3_117SetMmsApiErrStatus(vl_Status);
  // V3_ENoError can come only from the branch above, where p_DataSize was found not null, so
  // reading it in the trace needs no second test.
  if (vl_Status == V3_ENoError)
    tra1_3trace(PROCESS_MMS, "MM export %d: %lu bytes", vp_Process, static_cast<unsigned long>(*m->p_DataSize));
  // The confirmation is the number after the request: request n is answered with n + 1. The enum
  // must therefore keep each load confirmation directly behind its request. The id is sent as 0.
  mms18_104SendMmMsgCnfMms2Mmi(static_cast<t_MmsMMMsgProcess>(vp_Process + 1), vl_Status, 0);
  return nullptr;
}

}  // namespace

const t_OperationDescriptor* mmsctr3_15SemMMMsg(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  // At least one byte must follow the header, so a length equal to the header size is refused as
  // well. Only the process byte is covered here; each case checks its full body again.
  if (pl_Msg->v_Length <= sizeof(t_MsgHeader)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSCTR_GD_SHORT | (MAPI_MMSCTR_MM_MSG_REQ & 0xFF));
    return nullptr;
  }
  // The byte is read before the body type is known, so the bodies of this request must carry the
  // process directly behind the header.
  const auto vl_Process = static_cast<t_MmsMMMsgProcess>(reinterpret_cast<const u8*>(pl_Msg)[sizeof(t_MsgHeader)]);
  switch (vl_Process) {
    case MMS_MM_MSG_PROCESS_LOAD_NOTI_REQ:
    case MMS_MM_MSG_PROCESS_LOAD_HEADER_REQ:
    case MMS_MM_MSG_PROCESS_LOAD_BODY_REQ:
      return Export(pp_Object, vl_Process);
    case MMS_MM_MSG_PROCESS_SAVE_NOTI_REQ:
    case MMS_MM_MSG_PROCESS_SAVE_HEADER_REQ: {
      // The longer check for this body. A message that holds the process byte but not the rest is
      // reported and dropped without an answer.
      const auto* m = mmsctr_Body<t_mms_mm_msg_import_header_req>(pp_Object);
      if (m == nullptr) return nullptr;
      t_MMIEventStruct* e = mmsctr_Handle(m->p_MMIEventHandle, mmsctr8_50MMIEventHandler);
      if (e == nullptr) return nullptr;
      // When the engine accepts the import nothing is sent from here; completion goes to the
      // stored handler. For a refusal the id is taken from the request, since this call is not
      // given one.
      const V3_ESTATUS vl_Status = MM_ImportMessageHeaderAsync(m->p_MSafeData, &e->s_EventHandle);
      mms3_117SetMmsApiErrStatus(vl_Status);
      // A notification refused at once is answered too: the master waits for it.
      if (vl_Status != V3_ENoError)
        mms18_104SendMmMsgCnfMms2Mmi(vl_Process == MMS_MM_MSG_PROCESS_SAVE_HEADER_REQ
                                         ? MMS_MM_MSG_PROCESS_SAVE_HEADER_CNF
                                         : MMS_MM_MSG_PROCESS_SAVE_NOTI_CNF,
                                     vl_Status, m->v_MessageId);
      return nullptr;
    }
    case MMS_MM_MSG_PROCESS_SAVE_BODY_REQ: {
      const auto* m = mmsctr_Body<t_mms_mm_msg_import_body_req>(pp_Object);
      if (m == nullptr) return nullptr;
      t_MMIEventStruct* e = mmsctr_Handle(m->p_MMIEventHandle, mmsctr8_50MMIEventHandler);
      if (e == nullptr) return nullptr;
      // Here the target message is named by the event record, and a refusal below is answered with
      // that same id. As with the header, an accepted call is left to the handler.
      const V3_ESTATUS vl_Status = MM_StoreMessageBodyAsync(e->v_MessageId, m->p_MSafeData, &e->s_EventHandle);
      mms3_117SetMmsApiErrStatus(vl_Status);
      if (vl_Status != V3_ENoError)
        mms18_104SendMmMsgCnfMms2Mmi(MMS_MM_MSG_PROCESS_SAVE_BODY_CNF, vl_Status, e->v_MessageId);
      return nullptr;
    }
    case MMS_MM_MSG_PROCESS_RETIEVE_RESULT_IND: {
      const auto* m = mmsctr_Body<t_mms_mm_msg_retrieve_result_req>(pp_Object);
      // The result is passed on under the same process number, with status and id unchanged; there
      // is no separate confirmation number.
      if (m != nullptr) mms18_104SendMmMsgCnfMms2Mmi(MMS_MM_MSG_PROCESS_RETIEVE_RESULT_IND, m->v_EStatus, m->v_MessageId);
      return nullptr;
    }
    // Needs nothing beyond the process byte, so no body is checked, and no answer is sent.
    case MMS_MM_MSG_PROCESS_SEND_NOTI:
      mmsctr2_23SetClearQueueMNotiInd();
      return nullptr;
    // Other numbers, such as the confirmations, are ignored without a report.
    default:
      return nullptr;
  }
}
