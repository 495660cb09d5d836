// The data-connection queue: one activation or release runs in the device
// layer at a time, for all transactions together. MM1's transport requests
// wait for their transaction's connection.
#include <cstdint>

#include "q7netif.h"
#include "tm5int.h"

namespace {

// Nodes carry transaction references, not pointers, so a node can outlast its transaction. The
// head stands for the request now running in the device layer and stays linked while that runs.
// One transaction can have two nodes: its activation at the head and its release further back.
PP_S_LINK_LIST_NODE* gpNetworkQueue = nullptr;
// PopNetworkQueue passes this one handle on to the next head instead of allocating another.
EVT_HANDLE gpQueueHandle = nullptr;  // the handle of the head's request

// The reference travels in the pointer-sized pData field; the completions resolve it again with
// tmContextOf and test for null.
void* RefData(Q7_OBJECT_REF aRef) { return reinterpret_cast<void*>(static_cast<uintptr_t>(aRef)); }
Q7_OBJECT_REF DataRef(const void* p) { return static_cast<Q7_OBJECT_REF>(reinterpret_cast<uintptr_t>(p)); }

EVT_HANDLE NewHandle(Q7_OBJECT_REF aRef, EVT_HANDLER aHandler) {
  auto* h = static_cast<EVT_STRUCT*>(MMS_MemMgr_Callocate(1, sizeof(EVT_STRUCT)));
  if (h == nullptr) return nullptr;
  h->handler = aHandler;
  h->pData = RefData(aRef);
  return h;
}

// Clears the global when it names this handle, so that tmNetworkQueueCloseDown cannot free it a
// second time.
void FreeHandle(EVT_HANDLE h) {
  if (h == gpQueueHandle) gpQueueHandle = nullptr;
  MMS_MemMgr_Deallocate(h);
}

// A result known at once is posted as a completion too, so it reaches the handler by message and
// not by a nested call.
void PostDone(EVT_HANDLE h, MESSAGE_PARAM aStatus) { TM_POST(V3_EBNX_NetworkOpDone, 0, aStatus, h); }

PP_S_LINK_LIST_NODE* Tail() {
  PP_S_LINK_LIST_NODE* n = gpNetworkQueue;
  while (n != nullptr && n->next != nullptr) n = n->next;
  return n;
}

// Gives the first node of a transaction. TM_CancelTransaction uses it while the activation still
// waits.
PP_S_LINK_LIST_NODE* NodeOf(Q7_OBJECT_REF aRef) {
  for (PP_S_LINK_LIST_NODE* n = gpNetworkQueue; n != nullptr; n = n->next)
    if (DataRef(n->pData) == aRef) return n;
  return nullptr;
}

// The head moves on first, while n->next can still be read.
void Unlink(PP_S_LINK_LIST_NODE* n) {
  if (n == gpNetworkQueue) gpNetworkQueue = n->next;
  DeleteLLNode(n);
}

V3_ESTATUS Enqueue(Q7_OBJECT_REF aRef) {
  PP_S_LINK_LIST_NODE* n = CreateLLNode();
  if (n == nullptr) return V3_EOutOfMemory;
  n->pData = RefData(aRef);
  if (gpNetworkQueue == nullptr)
    gpNetworkQueue = n;
  else
    InsertIntoLLNode(Tail(), n);
  return V3_ENoError;
}

// Maps the event TM receives to the one MM1 receives, and to the one that tells the requester that
// the connection failed.
struct Route {
  V3_EVENT_ID from;
  V3_EVENT_ID to;
  V3_EVENT_ID failure;
};
constexpr Route kRoutes[] = {
    {V3_EBNX_TM_UPMmsPostStart, V3_EBNX_MM1UPMmsPostStart, V3_EBNX_MM1UpMmsPostStartDone},
    {V3_EBNX_TM_UPMmsGet, V3_EBNX_MM1UPMmsGet, V3_EBNX_MM1UpMmsGetDone},
    {V3_EBNX_TM_UPMmsPostCancel, V3_EBNX_MM1UPMmsPostCancel, V3_EBNX_MM1MmsPostCancelDone},
};

// Matches either id, because TM_RouteNetworkEvent asks with the incoming event while a parked
// request is kept under its MM1 event.
const Route* RouteOf(V3_EVENT_ID aeId) {
  for (const Route& r : kRoutes)
    if (r.from == aeId || r.to == aeId) return &r;
  return nullptr;
}

// The message id and requester of a transport request record.
bool RecordOf(V3_EVENT_ID aeId, MESSAGE_PARAM amParam, MM_MESSAGE_ID* apId, EVT_HANDLE* apRequester) {
  const Route* r = RouteOf(aeId);
  if (r == nullptr || amParam == 0) return false;
  // Switching on r->from lets both ids of a route select the same record type; the default is the
  // table's third route, the cancel.
  switch (r->from) {
    case V3_EBNX_TM_UPMmsPostStart: {
      const auto* rec = rtk_U32ToPtr<MM1_S_MMSPOSTSTART>(amParam);
      *apId = rec->messageId;
      *apRequester = rec->requesterHandle;
      return true;
    }
    case V3_EBNX_TM_UPMmsGet: {
      const auto* rec = rtk_U32ToPtr<MM1_S_MMSGET>(amParam);
      *apId = rec->messageId;
      *apRequester = rec->requesterHandle;
      return true;
    }
    default: {
      const auto* rec = rtk_U32ToPtr<MM1_S_POSTCANCEL>(amParam);
      *apId = rec->messageId;
      *apRequester = rec->requesterHandle;
      return true;
    }
  }
}

}  // namespace

V3_ESTATUS TM_ActivateNetworkDone(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle);
V3_ESTATUS TM_DeactivateNetworkDone(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle);

// Starts the request in the device layer when the queue is empty, else records it in wapActivated
// and queues it. EActivating asks for an activation; other values are handled as a release.
V3_ESTATUS PushNetworkQueue(TM_S_CONTEXT* pContext, TM_E_ACTIVATE_STATE aNextState) {
  TM_LOCK;
  const bool activate = aNextState == EActivating;
  if (gpNetworkQueue == nullptr) {
    // Node and handle are allocated before the device is called, so nothing can run out of memory
    // once the device has accepted the request.
    PP_S_LINK_LIST_NODE* n = CreateLLNode();
    EVT_HANDLE h = n != nullptr ? NewHandle(pContext->thisRef, activate ? TM_ActivateNetworkDone : TM_DeactivateNetworkDone)
                                : nullptr;
    V3_ESTATUS st = h != nullptr ? V3_ENoError : V3_EOutOfMemory;
    if (st == V3_ENoError)
      st = activate ? DeviceNetworkActivateAsync(pContext->messageId, h)
                    : DeviceNetworkDeactivateAsync(pContext->messageId, h);
    // On failure the queue and wapActivated are still untouched, and the caller gets the status
    // directly.
    if (st != V3_ENoError) {
      if (h != nullptr) FreeHandle(h);
      if (n != nullptr) DeleteLLNode(n);
      return st;
    }
    n->pData = RefData(pContext->thisRef);
    gpNetworkQueue = n;
    gpQueueHandle = h;
    pContext->wapActivated = aNextState;
    return V3_ENoError;
  }
  switch (pContext->wapActivated) {
    case EActivatePending:
      if (activate) {
        DeviceDebugAssert(0, __FILE__, __LINE__);
        return V3_ENoError;
      }
      // The waiting node serves both requests, so no second one is queued. When its turn comes,
      // PopNetworkQueue finishes the transaction without calling the device.
      pContext->wapActivated = EActivateAndDeactivatePending;
      return V3_ENoError;
    case EActivating:
      if (activate) {
        DeviceDebugAssert(0, __FILE__, __LINE__);
        return V3_ENoError;
      }
      // The activation is already running and cannot be merged, so the release gets its own node
      // behind it. The new state keeps TM_ActivateNetworkDone from marking the connection as
      // activated.
      pContext->wapActivated = EActivatingPendingDeactivate;
      break;
    default:
      pContext->wapActivated = activate ? EActivatePending : EDeactivating;
      break;
  }
  return Enqueue(pContext->thisRef);
}

// Drops the finished head and starts the next request with the same handle, which the caller gives
// up here. Nodes whose transaction is gone are skipped.
V3_ESTATUS PopNetworkQueue(EVT_HANDLE aHandle) {
  TM_LOCK;
  if (gpNetworkQueue != nullptr) Unlink(gpNetworkQueue);
  while (gpNetworkQueue != nullptr) {
    TM_S_CONTEXT* ctx = tmContextOf(DataRef(gpNetworkQueue->pData));
    if (ctx == nullptr) {
      Unlink(gpNetworkQueue);
      continue;
    }
    // The handle must point to the new transaction before the request starts, as the completion
    // finds its context through pData.
    aHandle->pData = RefData(ctx->thisRef);
    gpQueueHandle = aHandle;
    // The activation half is over once this node is the head, so the combined state is reduced to
    // the release that remains.
    if (ctx->wapActivated == EActivatingPendingDeactivate) ctx->wapActivated = EDeactivating;
    if (ctx->wapActivated == EActivatingPendingTransactionDone) ctx->wapActivated = ETransactionDone;
    V3_ESTATUS st = V3_ENoError;
    switch (ctx->wapActivated) {
      // Nothing is connected here, so the device is skipped and a completion is posted. Example:
      // an activation fails with its release queued; the state becomes EDeactivated, this node
      // turns it into ETransactionDone, and TM_DeactivateNetworkDone frees the context.
      case EDeactivated:
      case EActivateAndDeactivatePending:
        ctx->wapActivated = ETransactionDone;
        aHandle->handler = TM_DeactivateNetworkDone;
        PostDone(aHandle, V3_EFailNoError);
        break;
      case EActivatePending:
        ctx->wapActivated = EActivating;
        aHandle->handler = TM_ActivateNetworkDone;
        // A transaction that MM1 is cancelling gets no connection; the posted status goes to
        // TM_ActivateNetworkDone instead.
        if (MM1_IsTransactionBeingCancelled(ctx->messageId))
          PostDone(aHandle, V3_EFailNoError);
        else
          st = DeviceNetworkActivateAsync(ctx->messageId, aHandle);
        break;
      case EDeactivating:
      case ETransactionDone:
        aHandle->handler = TM_DeactivateNetworkDone;
        st = DeviceNetworkDeactivateAsync(ctx->messageId, aHandle);
        break;
      default:
        DeviceDebugAssert(0, __FILE__, __LINE__);
        break;
    }
    // A refused request also ends through its handler, which then pops this node and keeps the
    // queue moving.
    if (st != V3_ENoError) PostDone(aHandle, st);
    return V3_ENoError;
  }
  // The queue has run empty; the next PushNetworkQueue makes a new handle.
  FreeHandle(aHandle);
  return V3_ENoError;
}

// Serves two cases: the head's activation has ended, or TM_CancelTransaction has withdrawn one
// that was still waiting. amParam is the status.
V3_ESTATUS TM_ActivateNetworkDone(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle) {
  TM_LOCK;
  const Q7_OBJECT_REF ref = DataRef(aevtHandle->pData);
  TM_S_CONTEXT* ctx = tmContextOf(ref);
  if (ctx == nullptr) {
    // Its node may still be the head: the queue goes on without it.
    if (gpNetworkQueue != nullptr && DataRef(gpNetworkQueue->pData) == ref)
      PopNetworkQueue(aevtHandle);
    else
      FreeHandle(aevtHandle);
    return V3_ENoError;
  }
  const auto st = static_cast<V3_ESTATUS>(amParam);
  ctx->wapActivateStatus = st;
  const V3_EVENT_ID parked = ctx->netifEventId;
  const MESSAGE_PARAM record = ctx->netifAmpParam;
  // The parked request is cleared before it is handed on, so it can be delivered or failed once.
  ctx->netifEventId = static_cast<V3_EVENT_ID>(0);
  ctx->netifAmpParam = 0;
  // The id and the head test are taken now, so nothing after the cancel calls below has to read
  // the context.
  const MM_MESSAGE_ID id = ctx->messageId;
  const bool head = gpNetworkQueue != nullptr && DataRef(gpNetworkQueue->pData) == ref;
  if (st != V3_ENoError) {
    // Set before the failure is reported: a later transport request then finds EDeactivated and is
    // failed with wapActivateStatus.
    ctx->wapActivated = EDeactivated;
    if (parked != 0)
      TM_ActivateNetworkFailed(parked, record, st);
    else
      MM1_CancelTransaction(id, st);
  } else if (ctx->wapActivated == EActivatingPendingDeactivate ||
             ctx->wapActivated == EActivatingPendingTransactionDone) {
    // The state is left alone here; PopNetworkQueue reduces it when the queued release becomes the
    // head.
    if (parked != 0) DeviceDebugAssert(0, __FILE__, __LINE__);
  } else {
    ctx->wapActivated = EActivated;
    if (parked != 0) TM_POST(parked, 2, record, nullptr);
  }
  // A withdrawn activation has its own handle and no node. Popping for it would remove another
  // transaction's running request and start a second one beside it.
  if (head)
    PopNetworkQueue(aevtHandle);
  else
    FreeHandle(aevtHandle);
  return V3_ENoError;
}

// The device's status is ignored: a release counts as done however it ended.
V3_ESTATUS TM_DeactivateNetworkDone(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM, EVT_HANDLE aevtHandle) {
  TM_LOCK;
  TM_S_CONTEXT* ctx = tmContextOf(DataRef(aevtHandle->pData));
  if (ctx == nullptr) {
    DeviceDebugAssert(0, __FILE__, __LINE__);
    return V3_ENoError;
  }
  switch (ctx->wapActivated) {
    case EDeactivating:
      ctx->wapActivated = EDeactivated;
      break;
    case ETransactionDone:
      ctx->wapActivated = EDeactivated;
      // Freeing before the pop works because PopNetworkQueue unlinks the head by position and does
      // not need this context.
      ctx->memHdr.freeFunc(ctx);
      break;
    default:
      DeviceDebugAssert(0, __FILE__, __LINE__);
      break;
  }
  return PopNetworkQueue(aevtHandle);
}

// Accepts the incoming or the MM1 event id, tells the requester first and then cancels the
// transaction in MM1.
void TM_ActivateNetworkFailed(V3_EVENT_ID aeId, MESSAGE_PARAM amParam, V3_ESTATUS aStatus) {
  MM_MESSAGE_ID id = 0;
  EVT_HANDLE requester = nullptr;
  if (!RecordOf(aeId, amParam, &id, &requester)) return;
  TM_POST(RouteOf(aeId)->failure, 1, aStatus, requester);
  MM1_CancelTransaction(id, aStatus);
}

// Decides by the connection's state whether a request goes to MM1 now, waits for the activation or
// fails.
V3_ESTATUS TM_RouteNetworkEvent(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam, EVT_HANDLE) {
  TM_LOCK;
  MM_MESSAGE_ID id = 0;
  EVT_HANDLE requester = nullptr;
  if (!RecordOf(aeId, amParam, &id, &requester)) return V3_ENoError;
  TM_S_CONTEXT* ctx = ptmArena != nullptr ? tmFindContext(id) : nullptr;
  if (ctx == nullptr) return V3_ENoError;
  const V3_EVENT_ID to = RouteOf(aeId)->to;
  switch (ctx->wapActivated) {
    case EDeactivated:
      TM_ActivateNetworkFailed(to, amParam, ctx->wapActivateStatus);
      break;
    case EActivatePending:
    case EActivating:
      if (ctx->netifEventId != 0) {
        DeviceDebugAssert(0, __FILE__, __LINE__);
        break;
      }
      // A transaction has one parking slot. The MM1 event is stored, so TM_ActivateNetworkDone can
      // post it unchanged.
      ctx->netifEventId = to;
      ctx->netifAmpParam = amParam;
      break;
    case EActivated:
      TM_POST(to, aeType, amParam, nullptr);
      break;
    case EDeactivating:
    case ETransactionDone:
      // A failed transaction withdraws its running request while its
      // release is queued: the connection is still up, the cancel goes on.
      if (to == V3_EBNX_MM1UPMmsPostCancel) {
        TM_POST(to, aeType, amParam, nullptr);
        break;
      }
      DeviceDebugAssert(0, __FILE__, __LINE__);
      break;
    default:
      DeviceDebugAssert(0, __FILE__, __LINE__);
      break;
  }
  return V3_ENoError;
}

// Acts on an activation that is still waiting; in other states it returns V3_ENoError and changes
// nothing.
V3_ESTATUS TM_CancelTransaction(MM_MESSAGE_ID aMessageId) {
  TM_LOCK;
  TM_S_CONTEXT* ctx = ptmArena != nullptr ? tmFindContext(aMessageId) : nullptr;
  if (ctx == nullptr || ctx->wapActivated != EActivatePending) return V3_ENoError;
  // Allocated before the node is unlinked, so that running out of memory leaves the queue as it
  // was.
  EVT_HANDLE h = NewHandle(ctx->thisRef, TM_ActivateNetworkDone);
  if (h == nullptr) return V3_EOutOfMemory;
  if (PP_S_LINK_LIST_NODE* n = NodeOf(ctx->thisRef)) Unlink(n);
  // TM_ActivateNetworkDone then finds no node at the head for this transaction, fails it and frees
  // the handle.
  PostDone(h, V3_ETransactionCancelled);
  return V3_ENoError;
}

void tmNetworkQueueCloseDown() {
  while (gpNetworkQueue != nullptr) Unlink(gpNetworkQueue);
  if (gpQueueHandle != nullptr) FreeHandle(gpQueueHandle);
}
