// MM1 requests, the transaction context, the transaction id and the cancel.
#include <cstring>

#include "mm10int.h"

// Starts MM1 transactions (send, retrieve, notification response, acknowledge) and cancels them.
// Each one lives as a context in the pmm1Sessions arena, looked up by message id, which holds the
// encoded header, the transport request and the state between events. A send first commits its
// stored header and goes on in mm1SendMMSMessage; a retrieve goes on in mm1RetrieveMMSMessage; the
// other two encode and post within the call. Errors found before a request function returns come
// back as its status, later ones as an event to the requester. MM1_Initialize has to run before
// any of this, because it creates the arena.
Q7_OBJECT_ARENA* pmm1Sessions = nullptr;
// The first value also means "not seeded yet" to the date-time rule in MM1_SendMMSMessageAsync.
MDword TransactionId = MM1_FIRST_TRANSACTION_ID;
const char kMm1ContentType[] = "application/vnd.wap.mms-message";

// ---- Context -----------------------------------------------------------------

MM1_S_TRANSACTION_CONTEXT* mm1ContextConstructor(MM1_T_TRAN_TYPE aType, EVT_HANDLE aRequester) {
  // The cancel request and its context are allocated up front, so a later cancel cannot fail for
  // lack of memory.
  auto* cancel = static_cast<MM1_S_POSTCANCEL*>(MMS_MemMgr_Callocate(1, sizeof(MM1_S_POSTCANCEL)));
  auto* cctx = static_cast<MM1_S_CANCEL_CONTEXT*>(MMS_MemMgr_Callocate(1, sizeof(MM1_S_CANCEL_CONTEXT)));
  void* obj = nullptr;
  const Q7_OBJECT_REF ref = cancel != nullptr && cctx != nullptr
                                ? Q7_CreateAndInsertObject(pmm1Sessions, &obj, sizeof(MM1_S_TRANSACTION_CONTEXT))
                                : Q7_NO_OBJECT_REF;
  if (ref == Q7_NO_OBJECT_REF) {
    MMS_MemMgr_Deallocate(cancel);
    MMS_MemMgr_Deallocate(cctx);
    return nullptr;
  }
  auto* ctx = static_cast<MM1_S_TRANSACTION_CONTEXT*>(obj);
  ctx->memHdr.freeFunc = mm1ContextDestructor;
  ctx->transactionType = aType;
  ctx->requesterHandle = aRequester;
  ctx->lMsgType = -1;
  // The arena's own reference serves as the id until mm1SetTransactionMessageId replaces it.
  ctx->messageId = ref;
  // MM1_CancelTransaction casts this back to the whole cancel context and the destructor frees it
  // as the block, so base must stay that type's first member.
  cancel->requesterHandle = &cctx->base;
  ctx->pPostCancel = cancel;
  return ctx;
}

void mm1SetTransactionMessageId(MM1_S_TRANSACTION_CONTEXT* ctx, MM_MESSAGE_ID aId) {
  // The id changes only when the arena accepts the new key, because the destructor removes the
  // entry by messageId and the two must agree.
  if (Q7_SetObjectRef(pmm1Sessions, ctx->messageId, ctx, aId)) ctx->messageId = aId;
}

void mm1ContextDestructor(void* apCtx) {
  MM1_LOCK;
  auto* ctx = static_cast<MM1_S_TRANSACTION_CONTEXT*>(apCtx);
  // Null once a cancel has been posted; the pair then no longer belongs to this context.
  if (ctx->pPostCancel != nullptr) {
    MMS_MemMgr_Deallocate(ctx->pPostCancel->requesterHandle);
    MMS_MemMgr_Deallocate(ctx->pPostCancel);
  }
  mm1FreeRequest(ctx);
  MMS_MemMgr_Deallocate(ctx->pHdrBuf);
  if (ctx->pMessage != nullptr) ctx->pMessage->memHdr.freeFunc(ctx->pMessage);
  // The entry goes before the memory, so the arena is not left with a pointer to a freed context.
  Q7_RemoveObject(pmm1Sessions, ctx->messageId);
  MMS_MemMgr_Deallocate(ctx);
}

MM1_S_TRANSACTION_CONTEXT* mm1FindTransaction(MM_MESSAGE_ID aMessageId) {
  return static_cast<MM1_S_TRANSACTION_CONTEXT*>(Q7_GetObject(pmm1Sessions, aMessageId));
}

void mm1EndWithError(MM1_S_TRANSACTION_CONTEXT* ctx, V3_ESTATUS aStatus) {
  // Only the low eleven bits of the status travel, so 0x805 would arrive as the base plus 5. The
  // post comes before the free because requesterHandle is read from the context.
  MM1_POST(V3_EBNX_OpError, 1, MM1_OP_ERROR_BASE + (aStatus & 0x7FFu), ctx->requesterHandle);
  mm1FreeContext(ctx);
}

void mm1EndDone(MM1_S_TRANSACTION_CONTEXT* ctx) {
  MM1_POST(V3_EBNX_MM1_OpDone, 1, 1, ctx->requesterHandle);
  mm1FreeContext(ctx);
}

V3_ESTATUS mm1CancelStatus(const MM1_S_TRANSACTION_CONTEXT* ctx, V3_ESTATUS aStatus) {
  return ctx->preCancelStatus != V3_ENoError ? ctx->preCancelStatus : aStatus;
}

// ---- Transport requests ------------------------------------------------------------

void mm1FreeRequest(MM1_S_TRANSACTION_CONTEXT* ctx) {
  void* r = ctx->base.pData;
  // Cleared first, so the destructor finds nothing left after mm1RequestPost has already released
  // a request it could not post.
  ctx->base.pData = nullptr;
  if (r == nullptr) return;
  // The transaction type tells which structure pData points to, so it must not change while a
  // request is held.
  if (ctx->transactionType == ETranReceive) {
    MMS_MemMgr_Deallocate(static_cast<MM1_S_MMSGET*>(r)->pMessageURL);
  } else {
    MMS_MemMgr_Deallocate(static_cast<MM1_S_MMSPOSTSTART*>(r)->pServerURL);
    MMS_MemMgr_Deallocate(static_cast<MM1_S_MMSPOSTSTART*>(r)->pContentType);
  }
  MMS_MemMgr_Deallocate(r);
}

V3_ESTATUS mm1ServerUrl(char** appUrl) {
  *appUrl = nullptr;
  MSafeString* s = nullptr;
  const V3_ESTATUS st = MMS_DeviceConfigDefaultServer(&s);
  if (st != V3_ENoError) return st;
  // A successful call without a string counts as missing configuration, as does an empty URL
  // below.
  if (s == nullptr) return V3_ESysBadConfig;
  const MDword n = MMS_GetStringChars(s->pString);
  V3_ESTATUS r = V3_ESysBadConfig;
  if (n != 0) {
    *appUrl = ConvertUcs2ToSigned8BitString(s->pString, n, nullptr, 0);
    r = *appUrl != nullptr ? V3_ENoError : V3_EOutOfMemory;
  }
  // The configuration string is released whether or not the conversion worked.
  s->memHeader.freeFunc(s);
  return r;
}

// Takes over apUrl in every case: it is freed here when memory runs out, otherwise with the
// request. Callers must not free it afterwards, but on failure the context is still theirs to end.
V3_ESTATUS mm1RequestPost(MM1_S_TRANSACTION_CONTEXT* ctx, char* apUrl) {
  auto* r = static_cast<MM1_S_MMSPOSTSTART*>(MMS_MemMgr_Callocate(1, sizeof(MM1_S_MMSPOSTSTART)));
  // A heap copy, because mm1FreeRequest deallocates the content type along with the request.
  char* type = MMS_CreateCopyCharString(kMm1ContentType);
  if (r == nullptr || type == nullptr) {
    MMS_MemMgr_Deallocate(r);
    MMS_MemMgr_Deallocate(type);
    MMS_MemMgr_Deallocate(apUrl);
    return V3_EOutOfMemory;
  }
  *r = MM1_S_MMSPOSTSTART{&ctx->lMsgHandle, apUrl, type, ctx->lMsgSize, &ctx->base, ctx->messageId};
  // Handler and request are in place before the post, so the answering event finds both.
  ctx->base.handler = mm1PostEventHandler;
  ctx->base.pData = r;
  const V3_ESTATUS st = MM1_POST(V3_EBNX_TM_UPMmsPostStart, 2, mm1_Param(r), nullptr);
  if (st != V3_ENoError) mm1FreeRequest(ctx);
  return st;
}

// ---- Transaction id ---------------------------------------------------------------

namespace {

// Fills from the right, which pads with zeros and drops excess high digits: 7 in two places gives
// "07", 123 gives "23".
void Digits(UCS2* apOut, MDword aValue, int aCount) {
  for (int i = aCount - 1; i >= 0; --i, aValue /= 10) apOut[i] = static_cast<UCS2>('0' + aValue % 10);
}

// The stored transaction id of the send, and the counter moved on.
V3_ESTATUS SetTransactionId(MM_MESSAGE_ID aId, E_TRANSACTION_ID_RULE aRule) {
  UCS2 text[MM1_TRANSACTION_ID_CHARS];
  V3_ESTATUS st;
  if (aRule == EDateTimeRandomIncrement) {
    MM_S_TIME_STAMP now{};
    DeviceMMSGetTime(&now);
    st = ConvertTimeStampToStringAndConcatTransId(&now, TransactionId, text, MM1_TRANSACTION_ID_CHARS);
  } else {
    st = MMS_SignedWordToString(static_cast<MInt32>(TransactionId), text, MM1_TRANSACTION_ID_CHARS);
  }
  if (st != V3_ENoError) return st;
  MSafeString s{};
  s.pString = MMS_CreateCopyString(text);
  if (s.pString == nullptr) return V3_EOutOfMemory;
  s.size = MMS_GetStringBytes(text);
  st = MM_UtilSetMmsTransactionId(aId, s);
  if (st != V3_ENoError) return st;
  // The counter moves only after the id was stored, so a failed attempt leaves the number for the
  // next send. After 0xFFFFFFFF it wraps to 0 and takes a new start value instead.
  if (++TransactionId == 0) TransactionId = aRule == EDateTimeRandomIncrement ? DeviceGetSystemTick() : MM1_FIRST_TRANSACTION_ID;
  return V3_ENoError;
}

// Runs between MM_BeginUpdateHeader and the commit or cancel in MM1_SendMMSMessageAsync. The first
// failing step skips the rest, and its status is returned for the caller to drop the update.
V3_ESTATUS PrepareHeader(MM_MESSAGE_ID id, E_TRANSACTION_ID_RULE aRule) {
  V3_ESTATUS st = SetTransactionId(id, aRule);
  MM_S_TIME_STAMP ts{};
  if (st == V3_ENoError) st = MM_UtilSetMmsVersion(id, DeviceConfigOmaVersion());
  if (st == V3_ENoError) {
    DeviceConfigMmsExpiryTime(&ts, id);
    st = MM_UtilSetMmsExpiryTime(id, ts);
  }
  if (st == V3_ENoError) st = MM_UtilSetMmsPriority(id, DeviceConfigMmsPriority(id));
  if (st == V3_ENoError) st = MM_UtilSetMmsDeliverReportReq(id, DeviceConfigMmsDeliverReport(id));
  if (st == V3_ENoError) st = MM_UtilSetMmsReadReportReq(id, DeviceConfigMmsReadReply(id));
  if (st == V3_ENoError) st = MM_UtilSetMmsSentStatus(id, ESsBeingSent);
  if (st == V3_ENoError) st = MM_UtilClearDeliveryReports(id);
  return st;
}

// Encodes the header of aType from the stored header into the context.
V3_ESTATUS BuildPdu(MM1_S_TRANSACTION_CONTEXT* ctx, MOctet aType, const MM_S_MMS_MSG_HDR* apStored,
                    MM_E_STATUS aStatus) {
  TM_S_WAP209_HEADER hdr{};
  V3_ESTATUS st = mm1SetWAP209Headers(aType, &hdr, apStored, aStatus, ctx->messageId);
  MM_S_MESSAGE_PART_DATA enc{};
  if (st == V3_ENoError) st = WAP209EncodePdu(&hdr, &enc);
  // Cleared on success and failure alike; from here on only the encoded bytes matter.
  mm1ClearWAP209Header(&hdr);
  if (st != V3_ENoError) {
    MMS_MemMgr_Deallocate(enc.pData);
    return st;
  }
  // The context is touched only after encoding succeeded, so a failed build leaves it as it was.
  ctx->eTranState = ETranPost;
  ctx->lMsgType = aType;
  ctx->lHdrSize = enc.size;
  // Both point to the same buffer. The destructor frees it through pHdrBuf, so pTempPtr must never
  // be freed.
  ctx->pHdrBuf = ctx->pTempPtr = enc.pData;
  // Header bytes only; mm1SendMMSMessage replaces this with the total once it has added the body
  // parts.
  ctx->lMsgSize = enc.size;
  return V3_ENoError;
}

}  // namespace

V3_ESTATUS ConvertTimeStampToStringAndConcatTransId(const MM_S_TIME_STAMP* apTime, MDword aId, UCS2* apOut,
                                                    MDword aCapacity) {
  // The date and time take 14 characters, so 15 is the least that leaves any room for the id. Day
  // 5, month 3, year 2024, 09:07:03 and id 42 give "0503202409070342".
  if (apTime == nullptr || apOut == nullptr || aCapacity < 15) return V3_EBadArgument;
  Digits(apOut, apTime->day, 2);
  Digits(apOut + 2, apTime->month, 2);
  Digits(apOut + 4, apTime->year, 4);
  Digits(apOut + 8, apTime->hour, 2);
  Digits(apOut + 10, apTime->min, 2);
  Digits(apOut + 12, apTime->sec, 2);
  return MMS_SignedWordToString(static_cast<MInt32>(aId), apOut + 14, aCapacity - 14);
}

// ---- Requests ---------------------------------------------------------------------

V3_ESTATUS MM1_Initialize() {
  pmm1Sessions = Q7_InitialiseObjectArena();
  // Back to the unseeded value, so the date-time rule seeds again at the next send.
  TransactionId = MM1_FIRST_TRANSACTION_ID;
  return pmm1Sessions != nullptr ? V3_ENoError : static_cast<V3_ESTATUS>(1);
}

// Each destructor call removes its context from the arena, so asking for the first object again
// ends the loop once none is left. The arena goes last because those calls still use it.
// Requesters get no event for transactions dropped this way.
void MM1_Uninitialize() {
  if (pmm1Sessions == nullptr) return;
  while (void* c = Q7_GetNextObject(pmm1Sessions, nullptr)) mm1ContextDestructor(c);
  arenaDestructor(pmm1Sessions);
  pmm1Sessions = nullptr;
}

V3_ESTATUS MM1_SendMMSMessageAsync(EVT_HANDLE aRequesterHandle, MM_MESSAGE_ID aMessageId) {
  MM1_LOCK;
  const E_TRANSACTION_ID_RULE rule = DeviceConfigTransactionIdRule();
  // The date-time rule starts from the system tick instead of the fixed first value.
  if (rule == EDateTimeRandomIncrement && TransactionId == MM1_FIRST_TRANSACTION_ID)
    TransactionId = DeviceGetSystemTick();
  MM1_S_TRANSACTION_CONTEXT* ctx = mm1ContextConstructor(ETranSend, aRequesterHandle);
  if (ctx == nullptr) return V3_EOutOfMemory;
  mm1SetTransactionMessageId(ctx, aMessageId);
  V3_ESTATUS st = MM_BeginUpdateHeader(aMessageId);
  // No update was opened, so there is none to cancel, unlike in the failure branch further down.
  if (st != V3_ENoError) {
    mm1FreeContext(ctx);
    return st;
  }
  st = PrepareHeader(aMessageId, rule);
  if (st == V3_ENoError) {
    // Completion of the commit continues the send in mm1SendMMSMessage.
    ctx->base.handler = mm1SendMMSMessage;
    st = MM_CommitUpdateHeaderAsync(&ctx->base, aMessageId);
  }
  if (st != V3_ENoError) {
    MM_CancelUpdateHeader(aMessageId);
    mm1FreeContext(ctx);
  }
  return st;
}

V3_ESTATUS mm1SendMMSMessage(V3_EVENT_ID aeId, V3_EVENT_TYPE, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle) {
  MM1_LOCK;
  // The commit was given &ctx->base, so this cast counts on base lying at the start of the
  // context.
  auto* ctx = reinterpret_cast<MM1_S_TRANSACTION_CONTEXT*>(aevtHandle);
  if (aeId == V3_EBNX_OpError) {
    mm1EndWithError(ctx, static_cast<V3_ESTATUS>(amParam & 0x7FF));
    return V3_ENoError;
  }
  // A cancel that came during the commit had no transport handle to act on and only marked the
  // context; the transaction ends here, before anything is posted.
  if (ctx->eTranState == ETranCancelPending) {
    mm1EndWithError(ctx, mm1CancelStatus(ctx, V3_ETransactionCancelled));
    // Failures in this handler reach the requester as an event, so the handler itself reports
    // success.
    return V3_ENoError;
  }
  if (aeId != V3_EBNX_FileOpDone || amParam == MM_ID_NOT_FOUND) {
    mm1EndWithError(ctx, V3_EInvalidMessageId);
    return V3_ENoError;
  }
  MM_S_MESSAGE* msg = nullptr;
  V3_ESTATUS st = MM_RetrieveMessageComplete(&msg, ctx->messageId);
  if (st == V3_ENoError) {
    // The context owns the message from here, and must keep it because ppMsgPart points into its
    // body.
    ctx->pMessage = msg;
    st = BuildPdu(ctx, ESendReq, &msg->pHeader->messageTypeHeader.mms, 255);
  }
  char* url = nullptr;
  if (st == V3_ENoError) st = mm1ServerUrl(&url);
  if (st == V3_ENoError) {
    const MM_S_MESSAGE_BODY& body = msg->pBody;
    ctx->lPartCount = 0;
    ctx->lNoOfParts = body.numMessageParts;
    ctx->ppMsgPart = body.ppMessageParts;
    ctx->lBodyPartSize = body.numMessageParts != 0 ? body.ppMessageParts[0]->size : 0;
    // Summed in 64 bits so that large parts cannot wrap the 32-bit size. A header of 200 with
    // parts of 1000 and 500 gives 1700; anything above 0xFFFFFFFF is refused.
    u64 total = ctx->lHdrSize;
    for (MDword i = 0; i < body.numMessageParts; ++i) total += body.ppMessageParts[i]->size;
    if (total > 0xFFFFFFFFu) st = V3_EBadArgument;
    ctx->lMsgSize = static_cast<MDword>(total);
  }
  if (st == V3_ENoError) {
    // The URL now belongs to the request, so only the other branch frees it.
    st = mm1RequestPost(ctx, url);
  } else {
    MMS_MemMgr_Deallocate(url);
  }
  if (st != V3_ENoError) mm1EndWithError(ctx, st);
  return V3_ENoError;
}

V3_ESTATUS MM1_RetrieveMMSMessageAsync(EVT_HANDLE aRequesterHandle, const UCS2* apMessageUri,
                                       MM_MESSAGE_ID aMessageId) {
  MM1_LOCK;
  if (apMessageUri == nullptr) return V3_EContIdNotFound;
  // Refuses an id that is already being sent or retrieved. A notification response or acknowledge
  // under the same id reports EMM1NoState and does not block the retrieve.
  if (MM1_GetMessageTransactionState(aMessageId) != EMM1NoState) return V3_EUnExpectedStatus;
  auto* parms = static_cast<MM1_S_GET_PARMS*>(MMS_MemMgr_Callocate(1, sizeof(MM1_S_GET_PARMS)));
  UCS2* url = MMS_CreateCopyString(apMessageUri);
  MM1_S_TRANSACTION_CONTEXT* ctx =
      parms != nullptr && url != nullptr ? mm1ContextConstructor(ETranReceive, aRequesterHandle) : nullptr;
  // Covers a failure of any of the three allocations, since the context is not attempted without
  // the other two.
  if (ctx == nullptr) {
    MMS_MemMgr_Deallocate(parms);
    MMS_MemMgr_Deallocate(url);
    return V3_EOutOfMemory;
  }
  *parms = MM1_S_GET_PARMS{url, aRequesterHandle};
  mm1SetTransactionMessageId(ctx, aMessageId);
  ctx->lMsgType = ERetrieve;
  ctx->base.handler = MM1_EventHandler;
  // The fetch itself is left to the event. Once posted, parms and url belong to its receiver; if
  // posting fails they are still ours and are freed below.
  const V3_ESTATUS st = MM1_POST(V3_EBNX_MM1GetMessage, 1, mm1_Param(parms), &ctx->base);
  if (st != V3_ENoError) {
    MMS_MemMgr_Deallocate(url);
    MMS_MemMgr_Deallocate(parms);
    mm1FreeContext(ctx);
  }
  return st;
}

void mm1RetrieveMMSMessage(MM1_S_TRANSACTION_CONTEXT* ctx, MM1_S_GET_PARMS* apParms) {
  UCS2* url = apParms != nullptr ? apParms->pUrl : nullptr;
  // The parameter block ends here; its URL lives on until it has been narrowed.
  MMS_MemMgr_Deallocate(apParms);
  // Cancelled between the request and this event, so the fetch is never started.
  if (ctx->eTranState == ETranCancelPending) {
    MMS_MemMgr_Deallocate(url);
    mm1EndWithError(ctx, mm1CancelStatus(ctx, V3_ETransactionCancelled));
    return;
  }
  ctx->eTranState = ETranGet;
  auto* r = static_cast<MM1_S_MMSGET*>(MMS_MemMgr_Callocate(1, sizeof(MM1_S_MMSGET)));
  char* narrow = url != nullptr ? ConvertUcs2ToSigned8BitString(url, MMS_GetStringChars(url), nullptr, 0) : nullptr;
  MMS_MemMgr_Deallocate(url);
  if (r == nullptr || narrow == nullptr) {
    MMS_MemMgr_Deallocate(r);
    MMS_MemMgr_Deallocate(narrow);
    mm1EndWithError(ctx, V3_EOutOfMemory);
    return;
  }
  *r = MM1_S_MMSGET{&ctx->lMsgHandle, narrow, &ctx->base, ctx->messageId};
  ctx->base.handler = mm1GetEventHandler;
  // Attached before the post, so that ending the transaction on a failed post also frees the
  // request and its URL.
  ctx->base.pData = r;
  const V3_ESTATUS st = MM1_POST(V3_EBNX_TM_UPMmsGet, 2, mm1_Param(r), nullptr);
  if (st != V3_ENoError) mm1EndWithError(ctx, st);
}

namespace {

V3_ESTATUS SendHeaderOnly(EVT_HANDLE aRequester, MM_MESSAGE_ID aId, MM1_T_TRAN_TYPE aType, MOctet aPdu,
                          MM_E_STATUS aStatus) {
  MM1_LOCK;
  MM1_S_TRANSACTION_CONTEXT* ctx = mm1ContextConstructor(aType, aRequester);
  if (ctx == nullptr) return V3_EOutOfMemory;
  mm1SetTransactionMessageId(ctx, aId);
  MM_S_MESSAGE_HEADER* stored = nullptr;
  V3_ESTATUS st = MM_RetrieveMessageHeader(aId, &stored);
  // A stored header of another message type has no MMS part to encode from.
  if (st == V3_ENoError && !IsMMS(stored->type)) st = V3_EHeaderNotFound;
  if (st == V3_ENoError) st = BuildPdu(ctx, aPdu, &stored->messageTypeHeader.mms, aStatus);
  // Needed only until the PDU is encoded.
  if (stored != nullptr) stored->memHdr.freeFunc(stored);
  char* url = nullptr;
  if (st == V3_ENoError) {
    st = mm1ServerUrl(&url);
    // An acknowledge reports every URL failure as V3_ESysBadConfig, while a notification response
    // lets V3_EOutOfMemory through unchanged.
    if (st != V3_ENoError && (aType == ETranAcknowledgeInd || st != V3_EOutOfMemory)) st = V3_ESysBadConfig;
  }
  if (st == V3_ENoError) st = mm1RequestPost(ctx, url);
  // The caller learns of the failure from the return value, so the context is freed without
  // posting an error event.
  if (st != V3_ENoError) mm1FreeContext(ctx);
  return st;
}

}  // namespace

V3_ESTATUS MM1_SendMMSNotificationRespAsync(EVT_HANDLE aRequesterHandle, MM_MESSAGE_ID aMessageId,
                                            MM_E_STATUS aStatus) {
  return SendHeaderOnly(aRequesterHandle, aMessageId, ETranNotificationResp, ENotifyRsp, aStatus);
}

V3_ESTATUS MM1_SendAcknowledgeIndAsync(EVT_HANDLE aRequesterHandle, MM_MESSAGE_ID aMessageId) {
  return SendHeaderOnly(aRequesterHandle, aMessageId, ETranAcknowledgeInd, EAcknowledge, 255);
}

// ---- Cancel and queries ----------------------------------------------------------------

V3_ESTATUS MM1_CancelTransaction(MM_MESSAGE_ID id, V3_ESTATUS aPreCancelStatus) {
  MM1_LOCK;
  MM1_S_TRANSACTION_CONTEXT* ctx = mm1FindTransaction(id);
  if (ctx == nullptr) return V3_EInvalidMsgId;
  // Cancelled already, or a cancel is on its way.
  if (ctx->eTranState == ETranCancelled || ctx->pPostCancel == nullptr) return V3_ENoError;
  // The first cancel reason stands; repeated cancels do not overwrite it.
  if (ctx->preCancelStatus == V3_ENoError) ctx->preCancelStatus = aPreCancelStatus;
  if (ctx->lMsgHandle != 0) {
    MM1_S_POSTCANCEL* c = ctx->pPostCancel;
    auto* cctx = reinterpret_cast<MM1_S_CANCEL_CONTEXT*>(c->requesterHandle);
    // Ownership passes on with the post. The null keeps the destructor from freeing the pair and
    // makes a further cancel return early.
    ctx->pPostCancel = nullptr;
    c->msgHandle = ctx->lMsgHandle;
    c->messageId = id;
    cctx->base.handler = mm1CancelCompletion;
    cctx->base.pData = c;
    cctx->cancelledMessageId = id;
    MM1_POST(V3_EBNX_TM_UPMmsPostCancel, 2, mm1_Param(c), nullptr);
    // A transaction that reported its error keeps its state: its end is
    // not reported again.
    if (ctx->eTranState != ETranError) ctx->eTranState = ETranCancelled;
  } else {
    // With no transport handle yet there is nothing to stop, so the next step sees this mark and
    // ends the transaction. A repeated cancel may still post if the handle has been set by then.
    ctx->eTranState = ETranCancelPending;
  }
  return V3_ENoError;
}

MM1_E_TRANSACTION_STATE MM1_GetMessageTransactionState(MM_MESSAGE_ID messageId) {
  MM1_LOCK;
  const MM1_S_TRANSACTION_CONTEXT* ctx = mm1FindTransaction(messageId);
  if (ctx == nullptr) return EMM1NoState;
  if (ctx->transactionType == ETranSend) return EMM1Transmitting;
  if (ctx->transactionType == ETranReceive) return EMM1Receiving;
  // Notification responses and acknowledges exist as contexts but are not reported.
  return EMM1NoState;
}

MBool MM1_IsTransactionBeingCancelled(MM_MESSAGE_ID amessageId) {
  MM1_LOCK;
  const MM1_S_TRANSACTION_CONTEXT* ctx = mm1FindTransaction(amessageId);
  // An unknown id counts as being cancelled. The comparison depends on the enum order: states from
  // ETranCancelPending upwards all answer true.
  return ctx == nullptr || ctx->eTranState >= ETranCancelPending ? MTrue : MFalse;
}
