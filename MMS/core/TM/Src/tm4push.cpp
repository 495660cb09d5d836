// Pushes: an m-notification-ind becomes an inbox entry that is fetched,
// deferred or refused as the device layer decides; the answer to the
// server clears the entry's pending flag.
#include "tm5int.h"

namespace {

// Adds the low 11 bits of the status to TM_OP_ERROR_BASE, so the requester gets one event id with
// the cause in its parameter: status 5 is posted as TM_OP_ERROR_BASE + 5. Higher bits of the
// status are dropped.
void PostError(EVT_HANDLE aRequester, V3_ESTATUS aStatus) {
  TM_POST(V3_EBNX_OpError, 1, TM_OP_ERROR_BASE + (aStatus & 0x7FFu), aRequester);
}

// Gives back the user that NewStoreCtx took; whoever drops the last user destroys the transaction
// context. The context is looked up by reference instead of being kept as a pointer, because it
// may have been destroyed while the store was working.
void tmStoreCtxDestructor(void* apCtx) {
  TM_LOCK;
  auto* s = static_cast<TM_S_MM_PROCESS_CONTEXT*>(apCtx);
  TM_S_CONTEXT* ctx = tmContextOf(s->contextRef);
  if (ctx != nullptr && Q7_RemoveUser(ptmArena, s->contextRef) == 0) tmContextDestructor(ctx);
  MMS_MemMgr_Deallocate(s);
}

// Makes the handle that a store operation answers to. It counts as a user of ctx, so the
// transaction outlives the call that started the operation. The completion handlers cast the event
// handle back to this struct, so base must share its address. If the operation can't be started,
// the starter frees it; otherwise the completion handler does, or passes it on to a further
// operation.
TM_S_MM_PROCESS_CONTEXT* NewStoreCtx(TM_S_CONTEXT* ctx, EVT_HANDLER aHandler) {
  auto* s = static_cast<TM_S_MM_PROCESS_CONTEXT*>(MMS_MemMgr_Callocate(1, sizeof(TM_S_MM_PROCESS_CONTEXT)));
  if (s == nullptr) return nullptr;
  s->memHdr.freeFunc = tmStoreCtxDestructor;
  s->base.handler = aHandler;
  s->base.parentEvtHandle = ctx->requesterHandle;
  s->contextRef = ctx->thisRef;
  Q7_AddUser(ptmArena, ctx->thisRef);
  return s;
}
void FreeStoreCtx(TM_S_MM_PROCESS_CONTEXT* s) { s->memHdr.freeFunc(s); }

// The parameter 0xFFFFFFFF is tested first and gives aFailed whatever the event is. Otherwise an
// error event carries its status in the low 11 bits, and other events count as success.
V3_ESTATUS StoreStatus(V3_EVENT_ID aeId, MESSAGE_PARAM amParam, V3_ESTATUS aFailed) {
  if (amParam == 0xFFFFFFFFu) return aFailed;
  return aeId == V3_EBNX_OpError ? static_cast<V3_ESTATUS>(amParam & 0x7FFu) : V3_ENoError;
}

// Two missing texts are equal and a missing one differs from a present one, so a push without a
// subject can still match an entry that has none.
bool SameText(const UCS2* a, const UCS2* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return MMS_StringCompare(a, b) != MFalse;
}

// Fails the notification's transaction: one error to the requester.
void NfFailed(TM_S_CONTEXT* ctx, EVT_HANDLE aRequester, V3_ESTATUS aStatus) {
  // Changing the state first ends an open retrieval or acknowledgement on the device with this
  // status and asks for the network to be released. The caller must still hold a user of ctx here.
  tmSetNetworkState(ctx, ERxError, MFalse, aStatus);
  PostError(aRequester, aStatus);
}

// Last step of a delivery report and of a notification answer: the store has written the header,
// so the transaction goes idle and the requester hears the one final result. With the context
// gone, nobody is told and the handle is just freed.
V3_ESTATUS Txn_NotifyUpdateHeaderCompletion(V3_EVENT_ID aeId, V3_EVENT_TYPE, MESSAGE_PARAM amParam, EVT_HANDLE h) {
  TM_LOCK;
  auto* s = reinterpret_cast<TM_S_MM_PROCESS_CONTEXT*>(h);
  TM_S_CONTEXT* ctx = tmContextOf(s->contextRef);
  if (ctx != nullptr) {
    const V3_ESTATUS st = StoreStatus(aeId, amParam, V3_EHeaderUpdateFailed);
    tmSetNetworkState(ctx, EIdle, MFalse, st);
    if (st == V3_ENoError)
      TM_POST(V3_EBNX_NetworkOpDone, 1, 0, s->base.parentEvtHandle);
    else
      PostError(s->base.parentEvtHandle, st);
  }
  // Freed last, because this may drop the last user and destroy ctx, and the requester's handle is
  // read from s above.
  FreeStoreCtx(s);
  return V3_ENoError;
}

// Runs once the retrieval decision is stored. An immediate download starts fetching the body; a
// deferred or refused one sends the answer to the server. In both cases p takes over as user of
// the context, and s is freed at the end whatever happened.
V3_ESTATUS Txn_UpdateHeaderFlagsCompletion(V3_EVENT_ID aeId, V3_EVENT_TYPE, MESSAGE_PARAM amParam, EVT_HANDLE h) {
  TM_LOCK;
  auto* s = reinterpret_cast<TM_S_MM_PROCESS_CONTEXT*>(h);
  TM_S_CONTEXT* ctx = tmContextOf(s->contextRef);
  if (ctx == nullptr) {
    FreeStoreCtx(s);
    return V3_ENoError;
  }
  // From here on st guards each step: the first failure skips the rest and is reported once at the
  // bottom.
  V3_ESTATUS st = StoreStatus(aeId, amParam, V3_EHeaderUpdateFailed);
  TM_S_MM1_PROCESS_CONTEXT* p = st == V3_ENoError ? tmMM1ContextConstructor(ctx) : nullptr;
  if (st == V3_ENoError && p == nullptr) st = V3_EOutOfMemory;
  if (st == V3_ENoError && ctx->retrievalType == EMmsImmediateDownload) {
    st = tmSetNetworkState(ctx, ERxReceivingBody, MTrue, V3_ENoError);
    MDword avail = 0;
    // Free space must exceed the announced size: with msgSize 30000, 30000 free bytes are refused
    // and 30001 are enough. A push that gave no size has msgSize 0, so one free byte passes.
    if (st == V3_ENoError && (NFS_GetFreeFileSpace(&avail) != V3_ENoError || avail <= ctx->msgSize))
      st = V3_EFileSystemMemoryUnavailable;
    MM_S_MESSAGE_HEADER* hdr = nullptr;
    if (st == V3_ENoError && MM_RetrieveMessageHeader(ctx->messageId, &hdr) != V3_ENoError) st = V3_EMsgMgrOpFailed;
    if (st == V3_ENoError && hdr->messageTypeHeader.mms.pUrl == nullptr) st = V3_EMsgMgrOpFailed;
    if (st == V3_ENoError) {
      ctx->eProtocolState = EtmReceiving;
      // The handler is set before the start, since the transaction's events are delivered through
      // it.
      p->base.handler = Txn_MM1ReceiveHandler;
      st = MM1_RetrieveMMSMessageAsync(&p->base, hdr->messageTypeHeader.mms.pUrl, ctx->messageId);
    }
    if (hdr != nullptr) hdr->memHdr.freeFunc(hdr);
  } else if (st == V3_ENoError) {
    st = tmSetNetworkState(ctx, ERxSendNotifyResp, MTrue, V3_ENoError);
    p->base.handler = Txn_NotifyRespCompleted;
    // A decision other than immediate or deferred is answered with 130, the value that
    // DeliveryReport records as rejected.
    const MM_E_STATUS answer = ctx->retrievalType == EMmsDeferredDownload ? MM_E_STATUS{EDeferred} : MM_E_STATUS{130};
    // Whatever prevents the answer from starting is reported as V3_EWAPNetFail; the cause itself
    // is not passed on.
    if (st == V3_ENoError && MM1_SendMMSNotificationRespAsync(&p->base, ctx->messageId, answer) != V3_ENoError)
      st = V3_EWAPNetFail;
  }
  if (st != V3_ENoError) {
    // Reported while s and perhaps p still hold the context. After a successful start p belongs to
    // the running transaction and its handler frees it, so it is released here on failure alone.
    NfFailed(ctx, s->base.parentEvtHandle, st);
    if (p != nullptr) p->memHdr.freeFunc(p);
  }
  FreeStoreCtx(s);
  return V3_ENoError;
}

// Reached in two ways: the store answers a create, or Notification posts the event itself for an
// entry that already exists. Either way amParam is the message id. The device's decision is then
// written to the header, which leads on to Txn_UpdateHeaderFlagsCompletion.
V3_ESTATUS Txn_CreateHeaderCompletion(V3_EVENT_ID aeId, V3_EVENT_TYPE, MESSAGE_PARAM amParam, EVT_HANDLE h) {
  TM_LOCK;
  auto* s = reinterpret_cast<TM_S_MM_PROCESS_CONTEXT*>(h);
  TM_S_CONTEXT* ctx = tmContextOf(s->contextRef);
  if (ctx == nullptr) {
    FreeStoreCtx(s);
    return V3_ENoError;
  }
  if (aeId == V3_EBNX_OpError || amParam == 0xFFFFFFFFu) {
    NfFailed(ctx, s->base.parentEvtHandle, V3_EMsgMgrOpFailed);
    FreeStoreCtx(s);
    return V3_ENoError;
  }
  // From now on tmFindContext finds this transaction by its message, so a further request for the
  // same message is seen as a duplicate.
  ctx->messageId = amParam;
  MM_S_MESSAGE_HEADER* hdr = nullptr;
  V3_ESTATUS st = MM_RetrieveMessageHeader(ctx->messageId, &hdr);
  if (st == V3_ENoError) {
    // The sender in the push wins over the stored one. It can still be read here because
    // Notification copies the From text and leaves the decoder's own in place.
    const WAP209_S_FROM& from = ctx->pDecoder->psWap209Hdr->pHdrLst->frmLstStruct;
    const UCS2* sender = from.bPres ? from.pValue : hdr->messageTypeHeader.mms.pFrom;
    ctx->retrievalType = DeviceCheckMmsRetrievalCondition(ctx->messageId, ctx->msgSize, ctx->msgClass, sender);
    hdr->messageTypeHeader.mms.retrievalType = ctx->retrievalType;
    tmSetNetworkState(ctx, ENfUpdatingHeader, MFalse, V3_ENoError);
    // The same store context serves the second operation with a new handler, so its user of ctx is
    // carried over and must not be released on success.
    s->base.handler = Txn_UpdateHeaderFlagsCompletion;
    st = MM_ModifyMessageParamsAsync(&s->base, ctx->messageId, hdr);  // the store's header now
    if (st == V3_ENoError) return V3_ENoError;
  }
  NfFailed(ctx, s->base.parentEvtHandle, st);
  FreeStoreCtx(s);
  return V3_ENoError;
}

// The inbox entry of an earlier push of this notification, or MM_ID_NOT_FOUND.
MM_MESSAGE_ID FindEntry(const TM_S_WAP209_HEADER* r, MM_S_MESSAGE_HEADER* apFound) {
  MM_S_MESSAGE_HEADER_LIST* list = nullptr;
  // A failed listing is treated like an empty one, so the push then goes on as a new notification.
  if (MM_ListMessagesByParam(&list, 0x20441) != V3_ENoError || list == nullptr) return MM_ID_NOT_FOUND;
  MM_MESSAGE_ID id = MM_ID_NOT_FOUND;
  const UCS2* subject = r->pHdrLst->subjectStruct.bPres ? r->pHdrLst->subjectStruct.pValue : nullptr;
  const UCS2* tid = r->tranIdStruct.bPres ? r->tranIdStruct.pValue : nullptr;
  for (MDword i = 0; i < list->size && id == MM_ID_NOT_FOUND; ++i) {
    const MM_S_MESSAGE_HEADER* h = list->ppList[i];
    if (h == nullptr || h->type <= 2) continue;
    // Subject and transaction id must both match; the first such entry ends the search.
    if (!SameText(h->messageTypeHeader.mms.pSubject, subject) ||
        !SameText(h->messageTypeHeader.mms.pMmsTransactionId, tid))
      continue;
    id = h->id;
    // The two flags are copied out because the list, and h with it, is freed before returning.
    // Without a match apFound stays as the caller set it.
    apFound->messageTypeHeader.mms.retrieved = h->messageTypeHeader.mms.retrieved;
    apFound->messageTypeHeader.mms.pendingAck = h->messageTypeHeader.mms.pendingAck;
  }
  list->memHdr.freeFunc(list);
  return id;
}

// Moves a decoded string to the caller. The slot is emptied so that destroying the decoder does
// not release the string a second time; later readers of the slot see the field as absent.
UCS2* Taken(WAP209_S_STRING_SLOT& aSlot) {
  if (!aSlot.bPres) return nullptr;
  UCS2* v = aSlot.pValue;
  aSlot.pValue = nullptr;
  aSlot.bPres = MFalse;
  return v;
}

// Decides whether a push is new, a repeat to resume or a repeat to refuse. An error return means
// no asynchronous step is pending; success means Txn_CreateHeaderCompletion will run.
V3_ESTATUS Notification(TM_S_CONTEXT* ctx, const MM_S_TIME_STAMP* apTimeStamp) {
  TM_S_WAP209_HEADER* r = ctx->pDecoder->psWap209Hdr;
  TM_S_HDRLIST* l = r->pHdrLst;
  const UCS2* location = l->cntLocStruct.bPres ? l->cntLocStruct.pValue : nullptr;
  // Looks for a running transaction of the same content location. ctx is already in the arena and
  // would match itself, so it is skipped.
  for (void* o = Q7_GetNextObject(ptmArena, nullptr); o != nullptr; o = Q7_GetNextObject(ptmArena, o)) {
    auto* other = static_cast<TM_S_CONTEXT*>(o);
    if (other == ctx || other->pDecoder == nullptr) continue;
    const TM_S_WAP209_HEADER* oh = other->pDecoder->psWap209Hdr;
    if (oh->msgtypeStruct.bPres && oh->msgtypeStruct.value == ENotification && oh->pHdrLst->cntLocStruct.bPres &&
        SameText(oh->pHdrLst->cntLocStruct.pValue, location))
      return V3_ENotifyAlreadyProcessed;
  }
  ctx->msgClass = l->msgClassStruct.bPres ? l->msgClassStruct.value : 0;
  ctx->msgSize = l->msgSzStruct.bPres ? l->msgSzStruct.value : 0;
  MM_S_MESSAGE_HEADER found{};
  const MM_MESSAGE_ID existing = FindEntry(r, &found);
  if (existing != MM_ID_NOT_FOUND) {
    // ctx cannot be found here itself, since its messageId is still MM_ID_NOT_FOUND.
    if (tmFindContext(existing) != nullptr) return V3_EDuplicateTransaction;
    tmSetNetworkState(ctx, ERxCreateEntry, MFalse, V3_ENoError);
    // Resuming needs an entry that is not retrieved and whose answer is still owed. Retrieved, or
    // pendingAck already cleared, means the earlier push was dealt with.
    if (found.messageTypeHeader.mms.retrieved || !found.messageTypeHeader.mms.pendingAck)
      return V3_EMessageRetrievedEarlier;
    if (mm1FindTransaction(existing) != nullptr) return V3_EUnExpectedStatus;
    TM_S_MM_PROCESS_CONTEXT* s = NewStoreCtx(ctx, Txn_CreateHeaderCompletion);
    if (s == nullptr) return V3_EOutOfMemory;
    // Stands in for the store's create answer, with the existing id as parameter, so a resumed
    // push follows the same path as a new one.
    TM_POST(V3_EBNX_MM_OpDone, 1, existing, &s->base);
    return V3_ENoError;
  }
  tmSetNetworkState(ctx, ERxCreateEntry, MFalse, V3_ENoError);
  auto* h = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
  if (h == nullptr) return V3_EOutOfMemory;
  h->memHdr.freeFunc = MM_FreeMessageHeader;
  h->type = EMtMms;
  h->location = EMlInbox;
  DeviceMMSGetTime(&h->timestamp);
  MM_S_MMS_MSG_HDR& m = h->messageTypeHeader.mms;
  m.pMmsTransactionId = Taken(r->tranIdStruct);
  // Copied and not taken, because Txn_CreateHeaderCompletion reads the sender from the decoder
  // later.
  m.pFrom = l->frmLstStruct.bPres ? MMS_CreateCopyString(l->frmLstStruct.pValue) : nullptr;
  m.pSubject = Taken(l->subjectStruct);
  // Also a copy: the location must stay in the decoder for as long as this transaction runs, since
  // later pushes are compared with it above.
  m.pUrl = MMS_CreateCopyString(location);
  m.mmsClass = ctx->msgClass;
  m.version = r->verStruct.value;
  m.size = ctx->msgSize;
  if (l->expiryStruct.bPres) m.expiryTime = l->expiryStruct.value;
  // Stays set until Txn_NotifyRespCompleted has the answer out. Until then TM_GetMessageAsync
  // refuses the message, and a repeated push may resume it.
  m.pendingAck = MTrue;
  if (apTimeStamp != nullptr) m.wap209DownloadDate = *apTimeStamp;
  TM_S_MM_PROCESS_CONTEXT* s = NewStoreCtx(ctx, Txn_CreateHeaderCompletion);
  if (s == nullptr || m.pUrl == nullptr) {
    if (s != nullptr) FreeStoreCtx(s);
    h->memHdr.freeFunc(h);
    return V3_EOutOfMemory;
  }
  const V3_ESTATUS st = MM_CreateMessageEntryAsync(&s->base, h);
  // The header went to the store with the call and is not touched again; the store context is
  // still ours after a failed start.
  if (st != V3_ENoError) FreeStoreCtx(s);
  return st;
}

// An m-delivery-ind: the sent message's flags and the recipient's status.
V3_ESTATUS DeliveryReport(TM_S_CONTEXT* ctx) {
  TM_S_WAP209_HEADER* r = ctx->pDecoder->psWap209Hdr;
  TM_S_HDRLIST* l = r->pHdrLst;
  const UCS2* to = l->toLstStruct.bPres ? l->toLstStruct.pValue : nullptr;
  const MM_E_STATUS status = r->statusStruct.bPres ? r->statusStruct.value : 0;
  MM_S_TIME_STAMP date{};
  if (l->dateStruct.bPres) {
    date.type = ETimestampAbsolute;
    TIM_ConvertTimeStamp(&date, l->dateStruct.value);
  }
  const MM_MESSAGE_ID id =
      r->svrMsgIdStruct.bPres ? MM_UtilMmsFindIdByServerId(r->svrMsgIdStruct.pValue) : MM_ID_NOT_FOUND;
  // A successful begin must be closed by a commit or a cancel, which is why the failure path below
  // cancels.
  V3_ESTATUS st = id != MM_ID_NOT_FOUND ? MM_BeginUpdateHeader(id) : V3_EHeaderNotFound;
  if (st == V3_EHeaderNotFound) {
    // The device hears of the report even when no sent message matches, with 0xFFFFFFFF in place
    // of the id.
    if (to != nullptr) DeviceNotifyMMSDelivered(0xFFFFFFFFu, to, &date, status);
    return st;
  }
  if (st != V3_ENoError) return st;
  // Picks the flag for the recipient's status. Other values set no flag, but the status is still
  // recorded by MM_UtilSetDeliveryReport.
  switch (status) {
    case 128: st = MM_UtilSetMmsExpired(id, MTrue); break;
    case ERetrieved: st = MM_UtilSetMmsDelivered(id, MTrue); break;
    case 130: st = MM_UtilSetMmsSetRejected(id, MTrue); break;
    case EDeferred: st = MM_UtilSetMmsSetDeferred(id, MTrue); break;
    default: break;
  }
  if (st == V3_ENoError) st = MM_UtilSetDeliveryReport(id, to, status);
  TM_S_MM_PROCESS_CONTEXT* s = st == V3_ENoError ? NewStoreCtx(ctx, Txn_NotifyUpdateHeaderCompletion) : nullptr;
  if (st == V3_ENoError && s == nullptr) st = V3_EOutOfMemory;
  if (st != V3_ENoError) {
    MM_CancelUpdateHeader(id);
    return st;
  }
  ctx->messageId = id;
  st = MM_CommitUpdateHeaderAsync(&s->base, id);
  if (st != V3_ENoError) {
    FreeStoreCtx(s);
    return st;
  }
  // The device is told once the commit has started; the requester waits for the store's answer in
  // Txn_NotifyUpdateHeaderCompletion.
  if (to != nullptr) DeviceNotifyMMSDelivered(id, to, &date, status);
  return V3_ENoError;
}

}  // namespace

// Ends the MM1 transaction that carried a notification answer, whether it was started by a push or
// by TM_ProcessAckForMessage. After a sent answer the requester is not told yet: pendingAck must
// first be cleared in the store, and that write's completion reports the result.
V3_ESTATUS Txn_NotifyRespCompleted(V3_EVENT_ID aeId, V3_EVENT_TYPE, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle) {
  TM_LOCK;
  auto* p = reinterpret_cast<TM_S_MM1_PROCESS_CONTEXT*>(aevtHandle);
  // Progress is not an end, so p stays alive for the events still to come.
  if (aeId == V3_EBNX_OpProgress) return V3_ENoError;
  TM_S_CONTEXT* ctx = tmContextOf(p->contextRef);
  const EVT_HANDLE requester = p->base.parentEvtHandle;
  if (ctx == nullptr) {
    p->memHdr.freeFunc(p);
    return V3_ENoError;
  }
  V3_ESTATUS st = V3_ENoError;
  if (aeId == V3_EBNX_OpError) {
    st = static_cast<V3_ESTATUS>(amParam & 0x7FFu);
    // The MM1 layer may still list the transaction after an error; it is cancelled so that a later
    // attempt for this message is not blocked.
    if (mm1FindTransaction(ctx->messageId) != nullptr) MM1_CancelTransaction(ctx->messageId, st);
  } else if (aeId != V3_EBNX_MM1_OpDone) {
    DeviceDebugAssert(0, __FILE__, __LINE__);
    return V3_ENoError;
  } else if (ctx->eEventState == ERxSendNotifyResp) {
    MM_S_MESSAGE_HEADER* hdr = nullptr;
    st = MM_RetrieveMessageHeader(ctx->messageId, &hdr);
    // Takes its own user of ctx, which keeps the context alive when p is freed below.
    TM_S_MM_PROCESS_CONTEXT* s = st == V3_ENoError ? NewStoreCtx(ctx, Txn_NotifyUpdateHeaderCompletion) : nullptr;
    if (st == V3_ENoError && s == nullptr) st = V3_EOutOfMemory;
    if (st == V3_ENoError) {
      s->base.parentEvtHandle = requester;
      hdr->messageTypeHeader.mms.pendingAck = MFalse;
      st = MM_ModifyMessageParamsAsync(&s->base, ctx->messageId, hdr);  // the store's header now
      // Cleared so that the release below does not free a header now owned by the store.
      hdr = nullptr;
      if (st != V3_ENoError) FreeStoreCtx(s);
    }
    if (hdr != nullptr) hdr->memHdr.freeFunc(hdr);
  } else {
    tmSetNetworkState(ctx, EIdle, MFalse, V3_ENoError);
    TM_POST(V3_EBNX_NetworkOpDone, 1, 0, requester);
  }
  if (st != V3_ENoError) NfFailed(ctx, requester, st);
  p->memHdr.freeFunc(p);
  return V3_ENoError;
}

// Success means the push was accepted and its memory released here; the outcome follows as an
// event to aevtHandle. On an error return apPart is untouched by this cleanup and no completion
// follows.
V3_ESTATUS TM_MMSHandlePushMessageAsync(EVT_HANDLE aevtHandle, MM_S_MESSAGE_PART_DATA* apPart,
                                        const MM_S_TIME_STAMP* apTimeStamp) {
  TM_LOCK;
  if (aevtHandle == nullptr || apPart == nullptr || ptmArena == nullptr) return V3_EBadArgument;
  TM_S_CONTEXT* ctx = tmContextConstructor(MTrue);
  if (ctx == nullptr) return V3_EOutOfMemory;
  ctx->requesterHandle = aevtHandle;
  ctx->eProtocolState = EtmReceiving;
  // Without this user, a failing step that frees its store context would drop the last one and
  // destroy ctx while it is still in use. Accepted push: 1 here, 2 with the store context, back to
  // 1 below. Refused push: back to 0, and ctx is destroyed.
  Q7_AddUser(ptmArena, ctx->thisRef);  // held while the push is handled here
  V3_ESTATUS st = WAP209DecodePdu(apPart, ctx->pDecoder, ctx->pDecStatus);
  const TM_S_WAP209_HEADER* r = ctx->pDecoder->psWap209Hdr;
  // The decoder can return success with the header still incomplete; such a push is refused before
  // its fields are used.
  if (st == V3_ENoError && !ctx->pDecoder->bHdrComplete) st = V3_EBadPDU;
  if (st == V3_ENoError) {
    if (!r->msgtypeStruct.bPres)
      st = V3_EUnExpectedMessageType;
    else if (r->msgtypeStruct.value == ENotification)
      st = Notification(ctx, apTimeStamp);
    else if (r->msgtypeStruct.value == EDelivery)
      st = DeliveryReport(ctx);
    else  // read reports are refused under the 0x10 profile, which is the only one
      st = V3_EUnExpectedMessageType;
  }
  const int users = Q7_RemoveUser(ptmArena, ctx->thisRef);
  if (st != V3_ENoError) {
    // Refused: the push stays its caller's.
    if (users == 0) tmContextDestructor(ctx);
    return st;
  }
  MMS_MemMgr_Deallocate(apPart->pData);
  MMS_MemMgr_Deallocate(apPart);
  return V3_ENoError;
}
