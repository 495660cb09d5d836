// The end of a send: the m-send-conf is decoded and checked, the stored
// message is marked sent (with the server's Message-ID) or failed.
#include "tm5int.h"

namespace {

TM_S_MM1_PROCESS_CONTEXT* Proc(EVT_HANDLE h) { return reinterpret_cast<TM_S_MM1_PROCESS_CONTEXT*>(h); }
void FreeProc(TM_S_MM1_PROCESS_CONTEXT* p) { p->memHdr.freeFunc(p); }
void PostError(EVT_HANDLE aRequester, V3_ESTATUS aStatus) {
  TM_POST(V3_EBNX_OpError, 1, TM_OP_ERROR_BASE + (aStatus & 0x7FFu), aRequester);
}

// The store context of the sent-header update; holds a user of the transaction.
struct StoreCtx {
  // Has to come first: the store returns the address of base, and the completion casts it back to
  // StoreCtx.
  EVT_STRUCT base;
  Q7_OBJECT_REF contextRef;
};

// The requester is told that the send is done only now, after the stored header has been written.
// Both outcomes give back the transaction's user and free the context.
V3_ESTATUS Txn_SendCommitHeaderComplete(V3_EVENT_ID aeId, V3_EVENT_TYPE, MESSAGE_PARAM amParam, EVT_HANDLE h) {
  TM_LOCK;
  auto* s = reinterpret_cast<StoreCtx*>(h);
  TM_S_CONTEXT* ctx = tmContextOf(s->contextRef);
  if (aeId == V3_EBNX_OpError) {
    PostError(s->base.parentEvtHandle, static_cast<V3_ESTATUS>(amParam & 0x7FFu));
    if (ctx != nullptr) tmSetNetworkState(ctx, ETxError, MFalse, V3_EMsgMgrOpFailed);
  } else {
    TM_POST(V3_EBNX_NetworkOpDone, 1, 1, s->base.parentEvtHandle);
  }
  if (ctx != nullptr && Q7_RemoveUser(ptmArena, s->contextRef) == 0) tmContextDestructor(ctx);
  MMS_MemMgr_Deallocate(s);
  return V3_ENoError;
}

// Reports the send's own failure, kept in pData, and ignores whether the store managed to record
// it.
V3_ESTATUS txnSetSendStatusToFailedHandler(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM, EVT_HANDLE h) {
  TM_LOCK;
  PostError(h->parentEvtHandle, static_cast<V3_ESTATUS>(reinterpret_cast<uintptr_t>(h->pData)));
  MMS_MemMgr_Deallocate(h);
  return V3_ENoError;
}

// The response checked against the request: V3_ENoError for an accepted
// send, else the send's failure.
V3_ESTATUS CheckConf(TM_S_CONTEXT* ctx) {
  const TM_S_WAP209_HEADER* r = ctx->pDecoder->psWap209Hdr;
  // A response cut off inside its header is refused like one of the wrong type. Forwarding has its
  // own confirmation type, accepted here too.
  if (!ctx->pDecoder->bHdrComplete || !r->msgtypeStruct.bPres ||
      (r->msgtypeStruct.value != ESendConf && r->msgtypeStruct.value != EForwardConf))
    return V3_EWAPBadServerResponse;
  MM_S_MESSAGE_HEADER* stored = nullptr;
  V3_ESTATUS st = MM_RetrieveMessageHeader(ctx->messageId, &stored);
  if (st != V3_ENoError) return st;
  const UCS2* sent = stored->messageTypeHeader.mms.pMmsTransactionId;
  // The response must carry the transaction id the request was sent with; a missing id counts as a
  // mismatch.
  const bool same = r->tranIdStruct.bPres && MMS_StringCompare(sent, r->tranIdStruct.pValue);
  // Freed after the comparison, because sent points into this header.
  stored->memHdr.freeFunc(stored);
  if (!same) return V3_EUnExpectedTransactionId;
  // The device hears of refused sends as well, but not of a response that belongs to another
  // transaction.
  DeviceNotifyMMSSent(ctx->messageId, r->rspTxtStruct.bPres ? r->rspTxtStruct.pValue : nullptr,
                      r->rspStatStruct.bPres ? r->rspStatStruct.value : 0);
  return tmSendResult(r->rspStatStruct.value);
}

// Marks the message sent and writes it; the store's answer completes.
V3_ESTATUS CommitSent(TM_S_MM1_PROCESS_CONTEXT* p, TM_S_CONTEXT* ctx) {
  MM_S_MESSAGE_HEADER* hdr = nullptr;
  V3_ESTATUS st = MM_RetrieveMessageHeader(ctx->messageId, &hdr);
  if (st != V3_ENoError) return st;
  MM_S_MMS_MSG_HDR& m = hdr->messageTypeHeader.mms;
  TM_S_WAP209_HEADER* r = ctx->pDecoder->psWap209Hdr;
  if (r->svrMsgIdStruct.bPres) {
    MMS_MemMgr_Deallocate(m.pServerMessageId);
    m.pServerMessageId = r->svrMsgIdStruct.pValue;
    // The server's id now belongs to the stored header; emptying the slot leaves it with one
    // owner.
    r->svrMsgIdStruct.pValue = nullptr;
    r->svrMsgIdStruct.bPres = MFalse;
  }
  DeviceMMSGetTime(&hdr->timestamp);
  m.sentStatus = ESsSentOk;
  auto* s = static_cast<StoreCtx*>(MMS_MemMgr_Callocate(1, sizeof(StoreCtx)));
  if (s == nullptr) {
    hdr->memHdr.freeFunc(hdr);
    return V3_EOutOfMemory;
  }
  s->base.handler = Txn_SendCommitHeaderComplete;
  s->base.parentEvtHandle = p->base.parentEvtHandle;
  s->contextRef = ctx->thisRef;
  // Keeps the transaction alive until Txn_SendCommitHeaderComplete runs, even though p is freed as
  // soon as the update has started.
  Q7_AddUser(ptmArena, ctx->thisRef);
  tmSetNetworkState(ctx, ETxUpdatingHeader, MFalse, V3_ENoError);
  st = MM_ModifyMessageParamsAsync(&s->base, ctx->messageId, hdr);  // the header is the store's now
  // No completion will come, so user and context are taken back here. The header is not freed, as
  // the store already has it.
  if (st != V3_ENoError) {
    Q7_RemoveUser(ptmArena, ctx->thisRef);
    MMS_MemMgr_Deallocate(s);
  }
  return st;
}

void SendFailed(TM_S_MM1_PROCESS_CONTEXT* p, TM_S_CONTEXT* ctx, V3_ESTATUS aStatus) {
  // A transaction whose response broke is still in MM1: its cancel ends it
  // without a second report.
  if (mm1FindTransaction(ctx->messageId) != nullptr) MM1_CancelTransaction(ctx->messageId, aStatus);
  tmSetNetworkState(ctx, ETxError, MFalse, aStatus);
  // The requester normally gets the error once the failed status is stored. If that update cannot
  // start, the error is posted at once, so it is reported either way.
  if (txnSetSendStatusToFailed(p->base.parentEvtHandle, ctx->messageId, aStatus) != V3_ENoError)
    PostError(p->base.parentEvtHandle, aStatus);
  FreeProc(p);
}

}  // namespace

// Writes the failed or cancelled status in three steps: begin, set, commit. The requester hears
// from the commit's handler; an error returned here means that no report will follow and the
// caller must send it.
V3_ESTATUS txnSetSendStatusToFailed(EVT_HANDLE aevtHandle, MM_MESSAGE_ID aMsgId, V3_ESTATUS aStatus) {
  auto* h = static_cast<EVT_STRUCT*>(MMS_MemMgr_Callocate(1, sizeof(EVT_STRUCT)));
  if (h == nullptr) return V3_EOutOfMemory;
  h->handler = txnSetSendStatusToFailedHandler;
  h->parentEvtHandle = aevtHandle;
  h->pData = reinterpret_cast<void*>(static_cast<uintptr_t>(aStatus));
  V3_ESTATUS st = MM_BeginUpdateHeader(aMsgId);
  if (st == V3_ENoError) {
    st = MM_UtilSetMmsSentStatus(aMsgId, aStatus == V3_ETransactionCancelled ? ESsSendCancelled : ESsSendFailed);
    // An update that was begun has to be withdrawn if it is not committed.
    if (st != V3_ENoError)
      MM_CancelUpdateHeader(aMsgId);
    else
      st = MM_CommitUpdateHeaderAsync(h, aMsgId);
  }
  if (st != V3_ENoError) MMS_MemMgr_Deallocate(h);
  return st;
}

// Takes MM1's events for a send. Blocks are decoded until the header is complete, and the final
// event checks the confirmation before the message is marked sent.
V3_ESTATUS Txn_MM1SendHandler(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle) {
  TM_LOCK;
  TM_S_MM1_PROCESS_CONTEXT* p = Proc(aevtHandle);
  TM_S_CONTEXT* ctx = tmContextOf(p->contextRef);
  if (ctx == nullptr) {
    DeviceDebugAssert(0, __FILE__, __LINE__);
    return V3_EInvalidArgument;
  }
  switch (aeId) {
    case V3_EBNX_MM1HandleMessageData: {
      auto* part = rtk_U32ToPtr<MM_S_MESSAGE_PART_DATA>(amParam);
      ++ctx->lPacketNumber;
      // Data after the complete header is not decoded, but its block is still freed below.
      if (part != nullptr && !ctx->pDecoder->bHdrComplete) WAP209DecodePdu(part, ctx->pDecoder, ctx->pDecStatus);
      if (part != nullptr) MMS_MemMgr_Deallocate(part->pData);
      MMS_MemMgr_Deallocate(part);
      break;
    }
    case V3_EBNX_OpProgress:
      TM_POST(V3_EBNX_OpProgress, aeType, amParam, p->base.parentEvtHandle);
      break;
    case V3_EBNX_OpError:
      SendFailed(p, ctx, static_cast<V3_ESTATUS>(amParam & 0x7FFu));
      break;
    case V3_EBNX_MM1_OpDone: {
      V3_ESTATUS st = CheckConf(ctx);
      if (st == V3_ENoError) st = CommitSent(p, ctx);
      // Either way p ends here: SendFailed frees it itself, and after a started commit the store
      // context carries on.
      if (st != V3_ENoError)
        SendFailed(p, ctx, st);
      else
        FreeProc(p);
      break;
    }
    default:
      DeviceDebugAssert(0, __FILE__, __LINE__);
      break;
  }
  return V3_ENoError;
}
