// The end of a retrieval: the m-retrieve-conf's header is decoded as its
// blocks arrive, the body is stored part by part, the stored header is
// updated from the decoded fields and the server is answered.
#include "tm5int.h"

namespace {

// The handle is the address of the context's base, so base has to stay the first member for this
// cast to hold.
TM_S_MM1_PROCESS_CONTEXT* Proc(EVT_HANDLE h) { return reinterpret_cast<TM_S_MM1_PROCESS_CONTEXT*>(h); }
void FreeProc(TM_S_MM1_PROCESS_CONTEXT* p) { p->memHdr.freeFunc(p); }
// The low 11 bits of the status, 0 to 2047, are added to the base value; the handlers here read an
// error's parameter back with the same mask.
void PostError(EVT_HANDLE aRequester, V3_ESTATUS aStatus) {
  TM_POST(V3_EBNX_OpError, 1, TM_OP_ERROR_BASE + (aStatus & 0x7FFu), aRequester);
}
// The receiver owns the block and its data. The data goes first, since its pointer is read from
// the block.
void FreeBlock(MESSAGE_PARAM amParam) {
  auto* part = rtk_U32ToPtr<MM_S_MESSAGE_PART_DATA>(amParam);
  if (part != nullptr) MMS_MemMgr_Deallocate(part->pData);
  MMS_MemMgr_Deallocate(part);
}

// Gives back the user taken in NewStoreCtx; the last user to go destroys the transaction. If the
// transaction is already gone, just the store context is freed.
void tmMMContextDestructor(void* apCtx) {
  TM_LOCK;
  auto* s = static_cast<TM_S_MM_PROCESS_CONTEXT*>(apCtx);
  TM_S_CONTEXT* ctx = tmContextOf(s->contextRef);
  if (ctx != nullptr && Q7_RemoveUser(ptmArena, s->contextRef) == 0) tmContextDestructor(ctx);
  MMS_MemMgr_Deallocate(s);
}

// The context counts as a user of the transaction, which therefore stays alive until the store has
// answered. The user is added after the allocation has succeeded, so each FreeStoreCtx has one to
// give back.
TM_S_MM_PROCESS_CONTEXT* NewStoreCtx(TM_S_CONTEXT* ctx, EVT_HANDLE aRequester, EVT_HANDLER aHandler) {
  auto* s = static_cast<TM_S_MM_PROCESS_CONTEXT*>(MMS_MemMgr_Callocate(1, sizeof(TM_S_MM_PROCESS_CONTEXT)));
  if (s == nullptr) return nullptr;
  s->memHdr.freeFunc = tmMMContextDestructor;
  s->base.handler = aHandler;
  s->base.parentEvtHandle = aRequester;
  s->contextRef = ctx->thisRef;
  s->eProtocolState = EtmReceiving;
  Q7_AddUser(ptmArena, ctx->thisRef);
  return s;
}
void FreeStoreCtx(TM_S_MM_PROCESS_CONTEXT* s) { s->memHdr.freeFunc(s); }

V3_ESTATUS StoreStatus(V3_EVENT_ID aeId, MESSAGE_PARAM amParam, V3_ESTATUS aFailed) {
  // Tested before the mask: 0xFFFFFFFF means failure whatever the event, and masking would turn it
  // into the meaningless status 2047.
  if (amParam == 0xFFFFFFFFu) return aFailed;
  return aeId == V3_EBNX_OpError ? static_cast<V3_ESTATUS>(amParam & 0x7FFu) : V3_ENoError;
}

// The outcome of the deletion is not looked at, as RxFailed has already reported the retrieval's
// error.
V3_ESTATUS Txn_DeleteMessageBodyCompleted(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM, EVT_HANDLE h) {
  FreeStoreCtx(reinterpret_cast<TM_S_MM_PROCESS_CONTEXT*>(h));
  return V3_ENoError;
}

V3_ESTATUS Txn_StoreMsgPartCompleted(V3_EVENT_ID aeId, V3_EVENT_TYPE, MESSAGE_PARAM amParam, EVT_HANDLE h);

// A part of the body (aSize octets at apData, copied) to the store.
V3_ESTATUS StorePart(TM_S_CONTEXT* ctx, EVT_HANDLE aRequester, const MByte* apData, u32 aSize, bool aLast) {
  TM_S_MM_PROCESS_CONTEXT* s = NewStoreCtx(ctx, aRequester, Txn_StoreMsgPartCompleted);
  if (s == nullptr) return V3_EOutOfMemory;
  // Txn_StoreMsgPartCompleted goes on to the header update for the part marked last, and for no
  // other.
  s->lastMessagePacket = aLast ? MTrue : MFalse;
  MM_S_MESSAGE_PART* part = MM_CreateMessagePart(EMtMms, ctx->messageId, apData, aSize);
  const V3_ESTATUS st = part != nullptr ? MM_StoreMessagePartAsync(&s->base, part) : V3_EOutOfMemory;
  // Without a started store operation no completion will come, so the context has to be freed
  // here.
  if (st != V3_ENoError) FreeStoreCtx(s);
  return st;
}

// A failed retrieval: the parts stored so far go and the requester gets the
// one error. MM1's transaction is cancelled; a cancel during the response
// ends with an error that frees the MM1 context (in ERxError).
void RxFailed(TM_S_MM1_PROCESS_CONTEXT* p, TM_S_CONTEXT* ctx, V3_ESTATUS aStatus, bool aEnded) {
  const bool cancelled = mm1FindTransaction(ctx->messageId) != nullptr &&
                         MM1_CancelTransaction(ctx->messageId, aStatus) == V3_ENoError;
  // The deletion has no requester because its result is not reported to anyone.
  if (TM_S_MM_PROCESS_CONTEXT* s = NewStoreCtx(ctx, nullptr, Txn_DeleteMessageBodyCompleted)) {
    if (MM_DeleteMessageBodyAsync(&s->base, ctx->messageId) != V3_ENoError) FreeStoreCtx(s);
  }
  // From ERxError on, later blocks and part completions are dropped quietly, which keeps the
  // requester at one error.
  tmSetNetworkState(ctx, ERxError, MFalse, aStatus);
  PostError(p->base.parentEvtHandle, aStatus);
  // MM1 still holds p when a cancel is under way. If a block fails and the cancel is accepted, p
  // waits for MM1's final event; if the failure came with that final event, p is freed now.
  if (aEnded || !cancelled) FreeProc(p);
}

void DecoderReset(TM_S_CONTEXT* ctx) {
  WAP209HeaderClear(ctx->pDecoder->psWap209Hdr);
  ctx->pDecoder->bHdrComplete = MFalse;
  ctx->pDecoder->pBeginData = nullptr;
  WAP209DecoderInit(ctx->pDecStatus);
}

// A block of the response: V3_ENoError, or the retrieval's failure.
V3_ESTATUS RxBlock(TM_S_MM1_PROCESS_CONTEXT* p, TM_S_CONTEXT* ctx, MM_S_MESSAGE_PART_DATA* part) {
  // The count goes from 0 to 1 on the first block, even an empty one, and the decoder is reset so
  // that fields of an earlier PDU do not mix with this one.
  if (++ctx->lPacketNumber == 1) DecoderReset(ctx);
  if (part == nullptr || part->size == 0) return V3_ENoError;
  TM_S_DECODER* d = ctx->pDecoder;
  // Once the header is complete, a whole block is body and goes to the store undecoded.
  if (d->bHdrComplete) return StorePart(ctx, p->base.parentEvtHandle, part->pData, part->size, false);
  // Cleared for each block, because the subtraction below is valid only if the pointer lies in
  // this block's data.
  d->pBeginData = nullptr;
  WAP209DecodePdu(part, d, ctx->pDecStatus);
  if (!d->bHdrComplete) return V3_ENoError;
  // The type is checked as soon as the header is complete, before any body octet is stored.
  const WAP209_S_MESSAGETYPE& t = d->psWap209Hdr->msgtypeStruct;
  if (!t.bPres || t.value != ERetrieve) {
    ctx->eEventState = ERxError;
    return V3_EWAPBadServerResponse;
  }
  if (d->pBeginData == nullptr) return V3_ENoError;
  // The block that ends the header can also carry the first body octets. With 500 octets and a
  // body starting at offset 120, 380 are stored; with offset 500 nothing is left to store.
  const u32 at = static_cast<u32>(d->pBeginData - part->pData);
  if (at >= part->size) return V3_ENoError;
  return StorePart(ctx, p->base.parentEvtHandle, d->pBeginData, part->size - at, false);
}

// Runs when MM1 has delivered the whole response. A missing or wrong type gives V3_EBadPDU, an
// unfinished header V3_EWAPDataError.
V3_ESTATUS RxEnd(TM_S_MM1_PROCESS_CONTEXT* p, TM_S_CONTEXT* ctx) {
  const TM_S_WAP209_HEADER* r = ctx->pDecoder->psWap209Hdr;
  if (!r->msgtypeStruct.bPres || r->msgtypeStruct.value != ERetrieve) return V3_EBadPDU;
  if (!ctx->pDecoder->bHdrComplete) return V3_EWAPDataError;
  const TM_S_HDRLIST* l = r->pHdrLst;
  DeviceNotifyMMSRetrieved(ctx->messageId, l->retrieveTextStruct.bPres ? l->retrieveTextStruct.pValue : nullptr,
                           l->retrieveStatusStruct.bPres ? l->retrieveStatusStruct.value : 0);
  // An empty part closes the body; its completion starts the update of the stored header.
  return StorePart(ctx, p->base.parentEvtHandle, nullptr, 0, true);
}

// Takes a decoded string over into a stored one.
void Take(UCS2** appStored, WAP209_S_STRING_SLOT& aSlot, bool aClearWhenAbsent) {
  // An absent field either keeps the stored value or clears it, as the caller chooses.
  if (!aSlot.bPres && !aClearWhenAbsent) return;
  MMS_MemMgr_Deallocate(*appStored);
  *appStored = aSlot.bPres ? aSlot.pValue : nullptr;
  // The string now belongs to the stored header, so the slot is emptied to leave it with one
  // owner.
  aSlot.pValue = nullptr;
  aSlot.bPres = MFalse;
}

V3_ESTATUS Txn_RxMMCommitChangesCompleted(V3_EVENT_ID aeId, V3_EVENT_TYPE, MESSAGE_PARAM amParam, EVT_HANDLE h);

}  // namespace

V3_ESTATUS Txn_NotifyRespCompleted(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam, EVT_HANDLE h);

// Moves the decoded strings out of the decoder, so a second call for the same PDU would find them
// absent. Lists and the server's message id are cleared when absent; transaction id, sender and
// subject then keep their stored values.
V3_ESTATUS tmSetValuesMsgMgr(TM_S_DECODER* pDecoder, MM_S_MESSAGE_HEADER* appMsgHdr) {
  TM_S_WAP209_HEADER* r = pDecoder->psWap209Hdr;
  TM_S_HDRLIST* l = r->pHdrLst;
  MM_S_MMS_MSG_HDR& m = appMsgHdr->messageTypeHeader.mms;
  Take(&m.pMmsTransactionId, r->tranIdStruct, false);
  if (r->verStruct.bPres) m.version = r->verStruct.value;
  Take(&m.pFrom, l->frmLstStruct, false);
  if (l->msgClassStruct.bPres) m.mmsClass = l->msgClassStruct.value;
  Take(&m.pToList, l->toLstStruct, true);
  Take(&m.pCcList, l->ccLstStruct, true);
  Take(&m.pSubject, l->subjectStruct, false);
  // 128 is the encoded Yes; No and an absent field both give MFalse.
  m.deliveryReport = l->dlvryRprtStruct.bPres && l->dlvryRprtStruct.value == 128 ? MTrue : MFalse;
  m.readReport = l->rdRpyStruct.bPres && l->rdRpyStruct.value == 128 ? MTrue : MFalse;
  if (l->priorityStruct.bPres) m.priority = l->priorityStruct.value;
  Take(&m.pServerMessageId, r->svrMsgIdStruct, true);
  DeviceMMSGetTime(&m.downloadDate);
  appMsgHdr->location = EMlInbox;
  return V3_ENoError;
}

namespace {

// Called once for each part. Parts before the last just release their context on success; the last
// one updates the stored header.
V3_ESTATUS Txn_StoreMsgPartCompleted(V3_EVENT_ID aeId, V3_EVENT_TYPE, MESSAGE_PARAM amParam, EVT_HANDLE h) {
  TM_LOCK;
  auto* s = reinterpret_cast<TM_S_MM_PROCESS_CONTEXT*>(h);
  TM_S_CONTEXT* ctx = tmContextOf(s->contextRef);
  const V3_ESTATUS st = StoreStatus(aeId, amParam, V3_EMsgMgrOpFailed);
  if (ctx == nullptr || ctx->eEventState == ERxError || (st == V3_ENoError && !s->lastMessagePacket)) {
    FreeStoreCtx(s);
    return V3_ENoError;
  }
  if (st != V3_ENoError && !s->lastMessagePacket) {
    // A body part failed while the response still comes: MM1's end reports it.
    if (MM1_CancelTransaction(ctx->messageId, st) != V3_ENoError) {
      // MM1 could not cancel, so no error event can be counted on and the failure is reported
      // here.
      tmSetNetworkState(ctx, ERxError, MFalse, st);
      PostError(s->base.parentEvtHandle, st);
    }
    FreeStoreCtx(s);
    return V3_ENoError;
  }
  V3_ESTATUS r = st;
  MM_S_MESSAGE_HEADER* hdr = nullptr;
  if (r == V3_ENoError) r = MM_RetrieveMessageHeader(ctx->messageId, &hdr);
  if (r == V3_ENoError) {
    // After an immediate retrieval the m-notifyresp-ind answers the
    // notification: its transaction id stays. Else the m-acknowledge-ind
    // answers the m-retrieve-conf, whose id is taken over.
    MM_S_MMS_MSG_HDR& m = hdr->messageTypeHeader.mms;
    const bool keep = ctx->retrievalType == EMmsImmediateDownload && m.pMmsTransactionId != nullptr;
    // The notification's id is lifted out first, since Take would free it when the response
    // carries an id of its own. Afterwards the response's id is freed and the old one put back.
    UCS2* pl_Notified = keep ? m.pMmsTransactionId : nullptr;
    if (keep) m.pMmsTransactionId = nullptr;
    r = tmSetValuesMsgMgr(ctx->pDecoder, hdr);
    if (keep) {
      MMS_MemMgr_Deallocate(m.pMmsTransactionId);
      m.pMmsTransactionId = pl_Notified;
    }
  }
  if (r == V3_ENoError) {
    tmSetNetworkState(ctx, ERxUpdatingHeader, MTrue, V3_ENoError);
    // The same store context carries the second operation, so its handler is switched before the
    // call.
    s->base.handler = Txn_RxMMCommitChangesCompleted;
    r = MM_ModifyMessageParamsAsync(&s->base, ctx->messageId, hdr);  // the store's header now
    // The store has the header even if the call failed; clearing the pointer keeps the cleanup
    // below from freeing it.
    hdr = nullptr;
    if (r == V3_ENoError) return V3_ENoError;
  }
  if (hdr != nullptr) hdr->memHdr.freeFunc(hdr);
  tmSetNetworkState(ctx, ERxError, MFalse, r);
  PostError(s->base.parentEvtHandle, r);
  FreeStoreCtx(s);
  return V3_ENoError;
}

// With the header written, the server is answered through a new MM1 context that takes over the
// requester. The store context ends here on every path.
V3_ESTATUS Txn_RxMMCommitChangesCompleted(V3_EVENT_ID aeId, V3_EVENT_TYPE, MESSAGE_PARAM amParam, EVT_HANDLE h) {
  TM_LOCK;
  auto* s = reinterpret_cast<TM_S_MM_PROCESS_CONTEXT*>(h);
  TM_S_CONTEXT* ctx = tmContextOf(s->contextRef);
  if (ctx == nullptr) {
    FreeStoreCtx(s);
    return V3_ENoError;
  }
  V3_ESTATUS st = StoreStatus(aeId, amParam, V3_EHeaderUpdateFailed);
  if (st == V3_ENoError) {
    TM_S_MM1_PROCESS_CONTEXT* p = tmMM1ContextConstructor(ctx);
    if (p == nullptr) {
      st = V3_EOutOfMemory;
    } else {
      p->base.handler = Txn_NotifyRespCompleted;
      p->base.parentEvtHandle = s->base.parentEvtHandle;
      if (ctx->retrievalType == EMmsImmediateDownload) {
        st = tmSetNetworkState(ctx, ERxSendNotifyResp, MTrue, V3_ENoError);
        if (st == V3_ENoError) st = MM1_SendMMSNotificationRespAsync(&p->base, ctx->messageId, ERetrieved);
      } else {
        st = tmSetNetworkState(ctx, ERxSendAckowledgeInd, MTrue, V3_ENoError);
        if (st == V3_ENoError) st = MM1_SendAcknowledgeIndAsync(&p->base, ctx->messageId);
      }
      // The answer was not started, so Txn_NotifyRespCompleted will not run to free p.
      if (st != V3_ENoError) FreeProc(p);
    }
  }
  if (st != V3_ENoError) {
    tmSetNetworkState(ctx, ERxError, MFalse, st);
    PostError(s->base.parentEvtHandle, st);
  }
  FreeStoreCtx(s);
  return V3_ENoError;
}

}  // namespace

// Takes MM1's events for a retrieval: blocks are decoded or stored, progress is passed on, and the
// final event closes the body or fails the retrieval.
V3_ESTATUS Txn_MM1ReceiveHandler(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle) {
  TM_LOCK;
  TM_S_MM1_PROCESS_CONTEXT* p = Proc(aevtHandle);
  TM_S_CONTEXT* ctx = tmContextOf(p->contextRef);
  const bool ends = aeId == V3_EBNX_MM1_OpDone || aeId == V3_EBNX_OpError;
  if (ctx == nullptr || ctx->eEventState == ERxError) {
    if (aeId == V3_EBNX_MM1HandleMessageData) FreeBlock(amParam);
    // After a failure p stays until MM1's final event, as MM1 still uses it as its handle.
    if (ctx == nullptr || ends) FreeProc(p);
    return V3_ENoError;
  }
  V3_ESTATUS st = V3_ENoError;
  switch (aeId) {
    case V3_EBNX_MM1HandleMessageData:
      st = RxBlock(p, ctx, rtk_U32ToPtr<MM_S_MESSAGE_PART_DATA>(amParam));
      // Freed whether or not RxBlock succeeded, which is possible because StorePart copies the
      // octets.
      FreeBlock(amParam);
      break;
    case V3_EBNX_OpProgress:
      TM_POST(V3_EBNX_OpProgress, aeType, amParam, p->base.parentEvtHandle);
      break;
    case V3_EBNX_MM1_OpDone:
      st = RxEnd(p, ctx);
      if (st == V3_ENoError) FreeProc(p);
      break;
    case V3_EBNX_OpError:
      st = static_cast<V3_ESTATUS>(amParam & 0x7FFu);
      // An error event whose low 11 bits are 0 would read as success, so it gets a real status.
      if (st == V3_ENoError) st = V3_EWAPDataError;
      break;
    default:
      DeviceDebugAssert(0, __FILE__, __LINE__);
      break;
  }
  if (st != V3_ENoError) RxFailed(p, ctx, st, ends);
  return V3_ENoError;
}
