// Transaction contexts, process contexts and the state change.
#include "tm5int.h"

// Holds the live transaction contexts and counts their users. It exists between TM_Initialize and
// TM_CloseDown and is null otherwise. Asynchronous steps keep a Q7_OBJECT_REF into it and not a
// pointer, so they notice when their context has gone.
Q7_OBJECT_ARENA* ptmArena = nullptr;

namespace {

TM_S_DECODER* tmDecoderConstructor() {
  auto* d = static_cast<TM_S_DECODER*>(MMS_MemMgr_Callocate(1, sizeof(TM_S_DECODER)));
  TM_S_WAP209_HEADER* h = d != nullptr ? WAP209HeaderCreate() : nullptr;
  if (h == nullptr) {
    MMS_MemMgr_Deallocate(d);
    return nullptr;
  }
  d->memHeader.freeFunc = tmDecoderDestructor;
  d->psWap209Hdr = h;
  return d;
}

}  // namespace

// Accepts null, because contexts built without a decoder, or whose decoder could not be allocated,
// are destroyed through the same path.
void tmDecoderDestructor(void* apDecoder) {
  auto* d = static_cast<TM_S_DECODER*>(apDecoder);
  if (d == nullptr) return;
  if (d->psWap209Hdr != nullptr) WAP209HeaderDestroy(d->psWap209Hdr);
  MMS_MemMgr_Deallocate(d);
}

// The new context has no user yet: the caller adds one or destroys it directly. Fields not set
// here are relied on to come cleared from the arena, as the destructor reads them.
TM_S_CONTEXT* tmContextConstructor(MBool needDecoder) {
  void* obj = nullptr;
  const Q7_OBJECT_REF ref = Q7_CreateAndInsertObject(ptmArena, &obj, sizeof(TM_S_CONTEXT));
  if (ref == Q7_NO_OBJECT_REF) return nullptr;
  auto* ctx = static_cast<TM_S_CONTEXT*>(obj);
  ctx->memHdr.freeFunc = tmContextDestructor;
  ctx->thisRef = ref;
  ctx->messageId = MM_ID_NOT_FOUND;
  ctx->retrievalType = EMmsDeferredDownload;
  if (needDecoder) {
    ctx->pDecoder = tmDecoderConstructor();
    ctx->pDecStatus =
        static_cast<WAP_S_209DECODESTATUSINFO*>(MMS_MemMgr_Callocate(1, sizeof(WAP_S_209DECODESTATUSINFO)));
    if (ctx->pDecoder == nullptr || ctx->pDecStatus == nullptr || WAP209DecoderInit(ctx->pDecStatus) != V3_ENoError) {
      // Also handles the half-built case, since each part is released according to whether it was
      // created.
      tmContextDestructor(ctx);
      return nullptr;
    }
  }
  return ctx;
}

// Frees the context at once only when the network is deactivated. In two other states it just
// marks the transaction as done, and in the rest it returns without a change, leaving the context
// in the arena. Callers therefore ask for release through tmSetNetworkState first, and must not
// use ctx afterwards.
void tmContextDestructor(void* apCtx) {
  TM_LOCK;
  auto* ctx = static_cast<TM_S_CONTEXT*>(apCtx);
  switch (ctx->wapActivated) {
    case EDeactivated:
      break;
    case EActivatingPendingDeactivate:
      ctx->wapActivated = EActivatingPendingTransactionDone;
      return;
    case EDeactivating:
      ctx->wapActivated = ETransactionDone;
      return;
    default:
      return;
  }
  if (ctx->pDecStatus != nullptr) WAP209StatusInfoDestroy(ctx->pDecStatus);
  tmDecoderDestructor(ctx->pDecoder);
  if (ctx->pTransactionId != nullptr) ctx->pTransactionId->memHeader.freeFunc(ctx->pTransactionId);
  // Taken out of the arena before the memory goes, so that no lookup or walk can meet a freed
  // context.
  Q7_RemoveObject(ptmArena, ctx->thisRef);
  MMS_MemMgr_Deallocate(ctx);
}

// Takes no lock and returns a borrowed pointer, so the caller must hold TM_LOCK for as long as it
// uses the result.
TM_S_CONTEXT* tmFindContext(MM_MESSAGE_ID aMessageId) {
  for (void* o = Q7_GetNextObject(ptmArena, nullptr); o != nullptr; o = Q7_GetNextObject(ptmArena, o))
    if (static_cast<TM_S_CONTEXT*>(o)->messageId == aMessageId) return static_cast<TM_S_CONTEXT*>(o);
  return nullptr;
}

TM_S_CONTEXT* tmContextOf(Q7_OBJECT_REF aRef) { return static_cast<TM_S_CONTEXT*>(Q7_GetObject(ptmArena, aRef)); }

// Counts as a user of ctx until its freeFunc runs. The caller still has to set base.handler before
// starting a transaction with it.
TM_S_MM1_PROCESS_CONTEXT* tmMM1ContextConstructor(TM_S_CONTEXT* ctx) {
  auto* p = static_cast<TM_S_MM1_PROCESS_CONTEXT*>(MMS_MemMgr_Callocate(1, sizeof(TM_S_MM1_PROCESS_CONTEXT)));
  if (p == nullptr) return nullptr;
  p->memHdr.freeFunc = tmMM1ContextDestructor;
  p->contextRef = ctx->thisRef;
  p->base.parentEvtHandle = ctx->requesterHandle;
  Q7_AddUser(ptmArena, ctx->thisRef);
  return p;
}

void tmMM1ContextDestructor(void* apCtx) {
  TM_LOCK;
  auto* p = static_cast<TM_S_MM1_PROCESS_CONTEXT*>(apCtx);
  TM_S_CONTEXT* ctx = tmContextOf(p->contextRef);
  if (ctx != nullptr && Q7_RemoveUser(ptmArena, p->contextRef) == 0) tmContextDestructor(ctx);
  MMS_MemMgr_Deallocate(p);
}

// Records the new state, tells the device which phase ended and which began, and queues network
// changes. actionStatus describes how the old phase ended, not the new one. The state is recorded
// even if queueing fails, so a caller that gets an error must move on to an error state to close
// the phase.
V3_ESTATUS tmSetNetworkState(TM_S_CONTEXT* pContext, TM_E_EVT_STATE newState, MBool wapNeeded,
                             V3_ESTATUS actionStatus) {
  // Callers often hold this lock already, so evtQueueSync must allow the same thread to enter
  // again.
  TM_LOCK;
  pContext->eEventState = newState;
  V3_ESTATUS st = V3_ENoError;
  if (!wapNeeded && pContext->wapActivated != EDeactivated) st = PushNetworkQueue(pContext, EDeactivating);
  const MM_MESSAGE_ID id = pContext->messageId;
  // Repeating a state produces no second begin or end. Going from ERxReceivingBody to ERxError
  // calls DeviceEndRetrieval with actionStatus and begins nothing.
  if (newState != pContext->eNotifiedState) {
    switch (pContext->eNotifiedState) {
      case ERxReceivingBody:
        DeviceEndRetrieval(id, actionStatus);
        break;
      case ERxSendNotifyResp:
        DeviceEndAck(id, actionStatus);
        DeviceNotifyMMSNotifyRespInd(id, actionStatus);
        break;
      case ERxSendAckowledgeInd:
        DeviceEndAck(id, actionStatus);
        break;
      default:
        break;
    }
    switch (newState) {
      case ERxReceivingBody:
        DeviceBeginRetrieval(id);
        break;
      case ERxSendNotifyResp:
      case ERxSendAckowledgeInd:
        DeviceBeginAck(id);
        break;
      default:
        break;
    }
  }
  // Asked for after the device calls, and just from EDeactivated, so an activation already under
  // way is not queued twice.
  if (wapNeeded && pContext->wapActivated == EDeactivated) st = PushNetworkQueue(pContext, EActivating);
  pContext->eNotifiedState = pContext->eEventState;
  return st;
}
