// Requests of the MMS application and the ends of their transactions.
#include "tm5int.h"

namespace {

void FreeProc(TM_S_MM1_PROCESS_CONTEXT* p) { p->memHdr.freeFunc(p); }

// A request that failed before its first asynchronous step: nothing stays.
V3_ESTATUS Abandon(TM_S_CONTEXT* ctx, TM_S_MM1_PROCESS_CONTEXT* p, TM_E_EVT_STATE aState, V3_ESTATUS aStatus) {
  // Closes the phase on the device and asks for the network's release while ctx is certain to
  // exist.
  tmSetNetworkState(ctx, aState, MFalse, aStatus);
  // p holds the only user, so freeing it also destroys the context. Without p no user was taken
  // and the context must be destroyed directly; doing both would destroy it twice.
  if (p != nullptr)
    FreeProc(p);
  else
    tmContextDestructor(ctx);
  return aStatus;
}

// A context with decoder for the message, or null.
TM_S_CONTEXT* NewContext(EVT_HANDLE aRequester, MM_MESSAGE_ID aId) {
  TM_S_CONTEXT* ctx = tmContextConstructor(MTrue);
  if (ctx == nullptr) return nullptr;
  // Makes the message count as busy for tmFindContext until the context is destroyed.
  ctx->messageId = aId;
  ctx->requesterHandle = aRequester;
  return ctx;
}

// Starts an MM1 transaction for ctx in state aState; the request's result.
V3_ESTATUS StartMm1(TM_S_CONTEXT* ctx, TM_E_EVT_STATE aState, TM_E_EVT_STATE aErrorState, EVT_HANDLER aHandler,
                    V3_ESTATUS (*aStart)(TM_S_CONTEXT*, EVT_HANDLE, const void*), const void* apArg) {
  // The state comes before the process context, so every later failure has an open phase that
  // Abandon closes with aErrorState. If tmMM1ContextConstructor fails, for instance, Abandon gets
  // a null p and destroys ctx itself.
  V3_ESTATUS st = tmSetNetworkState(ctx, aState, MTrue, V3_ENoError);
  TM_S_MM1_PROCESS_CONTEXT* p = nullptr;
  if (st == V3_ENoError) {
    p = tmMM1ContextConstructor(ctx);
    if (p == nullptr) st = V3_EOutOfMemory;
  }
  if (st == V3_ENoError) {
    // Set before aStart, since the transaction's events are delivered through it.
    p->base.handler = aHandler;
    st = aStart(ctx, &p->base, apArg);
  }
  return st == V3_ENoError ? st : Abandon(ctx, p, aErrorState, st);
}

V3_ESTATUS StartSend(TM_S_CONTEXT* ctx, EVT_HANDLE h, const void*) { return MM1_SendMMSMessageAsync(h, ctx->messageId); }
// url points into a header that TM_GetMessageAsync frees after the start returns, so it is valid
// for this call alone.
V3_ESTATUS StartGet(TM_S_CONTEXT* ctx, EVT_HANDLE h, const void* url) {
  return MM1_RetrieveMMSMessageAsync(h, static_cast<const UCS2*>(url), ctx->messageId);
}
// Answers ERetrieved because TM_ProcessAckForMessage lets through only messages whose body is
// already in the store.
V3_ESTATUS StartNotifyResp(TM_S_CONTEXT* ctx, EVT_HANDLE h, const void*) {
  return MM1_SendMMSNotificationRespAsync(h, ctx->messageId, ERetrieved);
}

}  // namespace

V3_ESTATUS TM_Initialize() {
  ptmArena = Q7_InitialiseObjectArena();
  return ptmArena != nullptr ? V3_ENoError : static_cast<V3_ESTATUS>(1);
}

// Destroys the remaining transactions without telling their requesters. It does nothing when the
// arena is already gone, so it may be called twice.
V3_ESTATUS TM_CloseDown() {
  if (ptmArena == nullptr) return V3_ENoError;
  tmNetworkQueueCloseDown();
  // Asks for the first object each time, because the destructor has just removed the previous one.
  while (void* o = Q7_GetNextObject(ptmArena, nullptr)) {
    // Forced, since in another network state the destructor would return early, leave the object
    // in the arena and keep this loop running forever.
    static_cast<TM_S_CONTEXT*>(o)->wapActivated = EDeactivated;
    tmContextDestructor(o);
  }
  arenaDestructor(ptmArena);
  ptmArena = nullptr;
  return V3_ENoError;
}

// A failure to start is returned here and leaves no context behind; later results come through
// Txn_MM1SendHandler.
V3_ESTATUS TM_SendMessageAsync(EVT_HANDLE aevtHandle, MM_MESSAGE_ID aMessageId) {
  TM_LOCK;
  TM_S_CONTEXT* ctx = NewContext(aevtHandle, aMessageId);
  if (ctx == nullptr) return V3_EOutOfMemory;
  ctx->eProtocolState = EtmSending;
  return StartMm1(ctx, ETxSendingBody, ETxError, Txn_MM1SendHandler, StartSend, nullptr);
}

// Fetches a message whose notification was answered earlier. A deferred push is refused with
// V3_ENotifyNotProcessed while pendingAck is set, and can be fetched once Txn_NotifyRespCompleted
// has had the flag cleared.
V3_ESTATUS TM_GetMessageAsync(EVT_HANDLE aevtHandle, MM_MESSAGE_ID aMessageId) {
  TM_LOCK;
  if (tmFindContext(aMessageId) != nullptr) return V3_EDuplicateTransaction;
  MM_S_MESSAGE_HEADER* hdr = nullptr;
  V3_ESTATUS st = MM_RetrieveMessageHeader(aMessageId, &hdr);
  if (st == V3_ENoError && !IsMMS(hdr->type)) st = V3_EHeaderNotFound;
  if (st == V3_ENoError && hdr->messageTypeHeader.mms.retrieved) st = V3_EMessageRetrievedEarlier;
  if (st == V3_ENoError && hdr->messageTypeHeader.mms.pendingAck) st = V3_ENotifyNotProcessed;
  TM_S_CONTEXT* ctx = st == V3_ENoError ? NewContext(aevtHandle, aMessageId) : nullptr;
  if (st == V3_ENoError && ctx == nullptr) st = V3_EOutOfMemory;
  if (st == V3_ENoError) {
    ctx->eProtocolState = EtmReceiving;
    ctx->retrievalType = EMmsDeferredDownload;
    ctx->msgSize = hdr->messageTypeHeader.mms.size;
    st = StartMm1(ctx, ERxReceivingBody, ERxError, Txn_MM1ReceiveHandler, StartGet, hdr->messageTypeHeader.mms.pUrl);
  }
  if (hdr != nullptr) hdr->memHdr.freeFunc(hdr);
  return st;
}

// Sends the answer still owed for a message that is already retrieved, for example when the body
// arrived but pendingAck remained set. Txn_NotifyRespCompleted then has the flag cleared in the
// store.
V3_ESTATUS TM_ProcessAckForMessage(EVT_HANDLE aevtHandle, MM_MESSAGE_ID aMessageId) {
  TM_LOCK;
  if (tmFindContext(aMessageId) != nullptr) return V3_EDuplicateTransaction;
  MM_S_MESSAGE_HEADER* hdr = nullptr;
  V3_ESTATUS st = MM_RetrieveMessageHeader(aMessageId, &hdr);
  if (st != V3_ENoError) return st;
  // Refers into hdr, which is why the header is freed only after the transaction has been started.
  const MM_S_MMS_MSG_HDR& m = hdr->messageTypeHeader.mms;
  if (!IsMMS(hdr->type))
    st = V3_EHeaderNotFound;
  else if (!m.pendingAck)
    st = V3_ENotifyAlreadyProcessed;
  else if (!m.retrieved)
    st = V3_ENotSupported;  // the retrieval decision of a fresh notification is not built
  TM_S_CONTEXT* ctx = st == V3_ENoError ? NewContext(aevtHandle, aMessageId) : nullptr;
  if (st == V3_ENoError && ctx == nullptr) st = V3_EOutOfMemory;
  if (st == V3_ENoError) {
    ctx->msgClass = m.mmsClass;
    ctx->msgSize = m.size;
    st = StartMm1(ctx, ERxSendNotifyResp, ERxError, Txn_NotifyRespCompleted, StartNotifyResp, nullptr);
  }
  hdr->memHdr.freeFunc(hdr);
  return st;
}

V3_ESTATUS TM_SendMessageCancel(MM_MESSAGE_ID aMessageId) {
  TM_LOCK;
  // MM1 is cancelled first; if it refuses, its status is returned and the transaction manager's
  // own cancel is not tried.
  const V3_ESTATUS st = MM1_CancelTransaction(aMessageId, V3_ETransactionCancelled);
  return st != V3_ENoError ? st : TM_CancelTransaction(aMessageId);
}

// Transactions are found by message id alone, so sending and fetching are cancelled in the same
// way.
V3_ESTATUS TM_GetMessageCancel(MM_MESSAGE_ID aMessageId) { return TM_SendMessageCancel(aMessageId); }

V3_ESTATUS TM_ForwardMessageAsync(EVT_HANDLE aevtHandle, MM_MESSAGE_ID) {
  return aevtHandle == nullptr ? V3_EBadArgument : V3_ENotSupported;
}

MBool TM_IsProcessingMessage(u32 aMessageId) {
  TM_LOCK;
  // The arena is tested first, so the question may be asked before TM_Initialize or after
  // TM_CloseDown and is answered with MFalse.
  return ptmArena != nullptr && tmFindContext(aMessageId) != nullptr ? MTrue : MFalse;
}

V3_ESTATUS TM_EventHandler(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM, EVT_HANDLE aevtHandle) {
  return aevtHandle == nullptr ? V3_EBadArgument : V3_ENoError;
}
