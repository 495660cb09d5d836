// MM1 transport events: the answer to the request, the PDU given block by
// block, the response passed on, the cancel's answer and pushes.
#include <cstring>

#include "mm10int.h"

namespace {

// The cast holds because the EVT_STRUCT named base is the first member of the context, so a
// pointer to either has the same address. Moving base would break every handler that goes through
// here.
MM1_S_TRANSACTION_CONTEXT* Ctx(EVT_HANDLE h) { return reinterpret_cast<MM1_S_TRANSACTION_CONTEXT*>(h); }

// Slots kept free of progress reports, so that completions always find one.
constexpr int MM1_PROGRESS_HEADROOM = 16;

// The percentage posted, when it moved with the last aGiven octets and the
// queue has room to spare: a transport that pulls small blocks must not
// fill the queue with reports.
void Progress(MM1_S_TRANSACTION_CONTEXT* ctx, MDword aGiven) {
  // Without a known PDU size there is no percentage, and the divisions below would be by zero.
  if (ctx->lMsgSize == 0) return;
  // Widened to 64 bits before the multiplication, so a large octet count times 100 does not wrap.
  // The division rounds down: 1024 of 5400 octets gives 18, and 100 is reached only with the last
  // octet.
  const u64 pct = static_cast<u64>(ctx->curMsgSize) * 100u / ctx->lMsgSize;
  const u64 before = static_cast<u64>(ctx->curMsgSize - aGiven) * 100u / ctx->lMsgSize;
  // The second test lets the very first block through even when it moves nothing: 10 of 5400
  // octets gives 0 against 0 and is still posted, as a sign that posting has begun.
  if (pct == before && ctx->curMsgSize != aGiven) return;
  // A report skipped here is not made up for later, because the next call compares just its own
  // two counts. Receivers must therefore accept gaps in the percentages.
  if (g_EventSlotsUsed >= static_cast<int>(DAL_QUEUE_SLOTS) - MM1_PROGRESS_HEADROOM) return;
  MM1_POST(V3_EBNX_OpProgress, 0, static_cast<u16>(pct), ctx->requesterHandle);
}

// Gives the next header octets and returns how many. It may be called only while bHdrComplete is
// false, since the call that hands out the last octet also frees the buffer.
MDword mm1CopyFromHeader(MM1_S_TRANSACTION_CONTEXT* ctx, MByte* apOut, MDword aRoom) {
  const MDword n = ctx->lHdrSize < aRoom ? ctx->lHdrSize : aRoom;
  std::memcpy(apOut, ctx->pTempPtr, n);
  ctx->pTempPtr += n;
  ctx->lHdrSize -= n;
  // pTempPtr points into pHdrBuf, so both are cleared together once the buffer is gone. Setting
  // bHdrComplete is what lets the caller go on to the body within the same block.
  if (ctx->lHdrSize == 0) {
    MMS_MemMgr_Deallocate(ctx->pHdrBuf);
    ctx->pHdrBuf = ctx->pTempPtr = nullptr;
    ctx->bHdrComplete = MTrue;
    // Only the pointer moves to the first part. lBodyPartSize must already hold that part's size
    // from when the context was prepared. The other PDUs consist of the header alone and leave
    // pTempPtr null.
    if (ctx->lMsgType == ESendReq && ctx->lNoOfParts != 0) ctx->pTempPtr = ctx->ppMsgPart[0]->pData;
  }
  return n;
}

// Gives octets from the current part alone, so one call may return less than aRoom although more
// parts follow; the caller loops. With the last part used up it releases the message and sets
// bBodyComplete.
MDword mm1CopyFromMessageBody(MM1_S_TRANSACTION_CONTEXT* ctx, MByte* apOut, MDword aRoom) {
  const MDword n = ctx->lBodyPartSize < aRoom ? ctx->lBodyPartSize : aRoom;
  // An empty part may come with a null pointer, which memcpy must not be given even for zero
  // octets.
  if (n != 0) std::memcpy(apOut, ctx->pTempPtr, n);
  ctx->pTempPtr += n;
  ctx->lBodyPartSize -= n;
  // A loop and not a single step, so that empty parts are passed over. With parts of 5, 0 and 3
  // octets, the end of the first moves lPartCount to 1, finds size 0, moves on to 2 and stops with
  // 3 octets ready.
  while (ctx->lBodyPartSize == 0 && !ctx->bBodyComplete) {
    if (++ctx->lPartCount < ctx->lNoOfParts) {
      ctx->pTempPtr = ctx->ppMsgPart[ctx->lPartCount]->pData;
      ctx->lBodyPartSize = ctx->ppMsgPart[ctx->lPartCount]->size;
    } else {
      ctx->bBodyComplete = MTrue;
      // ppMsgPart and pTempPtr lead into the message, so they are cleared along with it. A null
      // pMessage afterwards keeps later requests away from the body.
      ctx->pMessage->memHdr.freeFunc(ctx->pMessage);
      ctx->pMessage = nullptr;
      ctx->ppMsgPart = nullptr;
      ctx->pTempPtr = nullptr;
      ctx->lPartCount = ctx->lNoOfParts = 0;
    }
  }
  return n;
}

}  // namespace

// bufSize works both ways: the room on entry, the octets given on return, where 0 means none.
// Unlike the response records handled below, r stays with the caller and is not freed here.
void mm1ProcessRequestPostData(MM1_S_TRANSACTION_CONTEXT* ctx, MM1_S_REQUESTPOSTDATA* r) {
  const MDword room = r->bufSize > 0 ? static_cast<MDword>(r->bufSize) : 0;
  // Cleared before the checks, so that each early return reports an empty block.
  r->bufSize = 0;
  // A block is only given where the PDU stands.
  if (ctx->eTranState >= ETranDiscard || r->pDataBuf == nullptr || r->offSet < 0 ||
      static_cast<MDword>(r->offSet) != ctx->curMsgSize)
    return;
  MDword n = 0;
  bool body = false;
  if (!ctx->bHdrComplete) n = mm1CopyFromHeader(ctx, r->pDataBuf, room);
  // bHdrComplete is read again because the header copy may just have set it. A header of 300
  // octets and room for 1024 thus yields one block of 300 header and 724 body octets.
  if (ctx->lMsgType == ESendReq && ctx->bHdrComplete && ctx->pMessage != nullptr) {
    // Each round either copies something or completes the body, so the loop ends. It fills the
    // block across part borders and leaves no gap between parts.
    while (n < room && !ctx->bBodyComplete) {
      n += mm1CopyFromMessageBody(ctx, r->pDataBuf + n, room - n);
      body = true;
    }
  }
  // The sum is also the offset the next request must name; a repeated or skipped offset then gets
  // nothing.
  ctx->curMsgSize += n;
  r->bufSize = static_cast<MInt32>(n);
  // In a send, a block with header octets alone is not reported. The other PDUs have no body, so
  // for them the header itself counts as progress.
  if (n != 0 && (body || ctx->lMsgType != ESendReq)) Progress(ctx, n);
}

// Runs when the network interface has answered the request to start the POST. The request record
// is released in either case, before the status decides how to go on.
void mm1UPMmsPostStartCompletion(MM1_S_TRANSACTION_CONTEXT* ctx, V3_ESTATUS aStatus) {
  mm1FreeRequest(ctx);
  if (aStatus != V3_ENoError) {
    mm1EndWithError(ctx, mm1CancelStatus(ctx, aStatus));
    return;
  }
  // A cancel that came while the POST was being set up could only be noted as ETranCancelPending.
  // Now that the transport has answered, it is issued again; the status of the first cancel is the
  // one finally reported.
  if (ctx->eTranState == ETranCancelPending) MM1_CancelTransaction(ctx->messageId, V3_ETransactionCancelled);
}

void mm1UPMmsGetCompletion(MM1_S_TRANSACTION_CONTEXT* ctx, V3_ESTATUS aStatus) {
  mm1FreeRequest(ctx);
  if (aStatus != V3_ENoError) {
    mm1EndWithError(ctx, mm1CancelStatus(ctx, aStatus));
    return;
  }
  // Same delayed cancel as for the POST. The status passed here does not replace the one that the
  // first cancel left.
  if (ctx->eTranState == ETranCancelPending) MM1_CancelTransaction(ctx->messageId, V3_ENoError);
}

void mm1ProcessMessageStart(MM1_S_TRANSACTION_CONTEXT* ctx, MM1_S_HANDLEMSGSTART* r) {
  // Taken out first, because the record is freed before the status is used.
  const V3_ESTATUS st = r->eStatus;
  MMS_MemMgr_Deallocate(r);
  // A cancelled or failed transaction ends through its cancel.
  if (st == V3_ENoError || ctx->eTranState >= ETranDiscard) return;
  // These three PDUs are answers whose requester waits for delivery and not for a response body.
  const bool answer = ctx->lMsgType == ENotifyRsp || ctx->lMsgType == EAcknowledge || ctx->lMsgType == EReadRec;
  // For an answer, a status in this range still counts as delivered, while a send with the same
  // status fails below. The range test relies on the order of the V3 status values.
  if (answer && st >= V3_EHTTPMethodNotAllowed && st <= V3_EHTTPVersionNotSupported) {
    mm1EndDone(ctx);
    return;
  }
  mm1EndWithError(ctx, mm1CancelStatus(ctx, st));
}

// Takes over r and its buffer on each path. When the block is passed on, the buffer moves into a
// part record and r alone is freed; otherwise both are freed here.
void mm1ProcessMessageData(MM1_S_TRANSACTION_CONTEXT* ctx, MM1_S_HANDLEMSGDATA* r) {
  // Responses to the two kinds of answers are thrown away, as are blocks that arrive after a
  // cancel went out or an error was reported.
  const bool drop = ctx->transactionType == ETranNotificationResp || ctx->transactionType == ETranAcknowledgeInd ||
                    ctx->eTranState >= ETranDiscard;
  // A null record stands for a block that could not be delivered, and it is reported as
  // V3_EOutOfMemory.
  if (r == nullptr) {
    if (drop) return;
    // ETranError lies above ETranDiscard, so later blocks and the end are ignored and the error is
    // reported once. The context stays until a cancel completes, and mm1CancelCompletion then
    // frees it without a second report.
    ctx->eTranState = ETranError;
    MM1_POST(V3_EBNX_OpError, 1, MM1_OP_ERROR_BASE + static_cast<u32>(V3_EOutOfMemory), ctx->requesterHandle);
    return;
  }
  if (drop || r->eStatus != V3_ENoError) {
    const V3_ESTATUS st = r->eStatus;
    MMS_MemMgr_Deallocate(r->pDataBuf);
    MMS_MemMgr_Deallocate(r);
    if (!drop) {
      ctx->eTranState = ETranError;
      // The mask keeps the low eleven bits of the status. They are zero in MM1_OP_ERROR_BASE, so
      // the sum stays between 0x1800000 and 0x18007FF and the status can be taken out again.
      MM1_POST(V3_EBNX_OpError, 1, MM1_OP_ERROR_BASE + (st & 0x7FFu), ctx->requesterHandle);
    }
    return;
  }
  auto* part = static_cast<MM_S_MESSAGE_PART_DATA*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_PART_DATA)));
  if (part == nullptr) {
    MMS_MemMgr_Deallocate(r->pDataBuf);
    MMS_MemMgr_Deallocate(r);
    // The cancel normally ends the transaction with this status. If it is refused, nothing else
    // would tell the requester, so the error is posted directly.
    if (MM1_CancelTransaction(ctx->messageId, V3_EOutOfMemory) != V3_ENoError) {
      ctx->eTranState = ETranError;
      MM1_POST(V3_EBNX_OpError, 1, MM1_OP_ERROR_BASE + static_cast<u32>(V3_EOutOfMemory), ctx->requesterHandle);
    }
    return;
  }
  *part = MM_S_MESSAGE_PART_DATA{static_cast<u32>(r->bufSize), 0, r->pDataBuf};
  // Only the record goes; its buffer now belongs to the part.
  MMS_MemMgr_Deallocate(r);
  if (MM1_POST(V3_EBNX_MM1HandleMessageData, 1, mm1_Param(part), ctx->requesterHandle) != V3_ENoError) {
    // Nobody will own it: the response is not whole any more.
    MMS_MemMgr_Deallocate(part->pData);
    MMS_MemMgr_Deallocate(part);
    // One block is lost, so the retrieval is stopped instead of ending as if the response were
    // complete.
    MM1_CancelTransaction(ctx->messageId, V3_EOutOfMemory);
  }
}

void mm1ProcessMessageEnd(MM1_S_TRANSACTION_CONTEXT* ctx, MM1_S_HANDLEMSGEND* r) {
  const V3_ESTATUS st = r->eStatus;
  MMS_MemMgr_Deallocate(r);
  // The requester has had its error, or will get its end from the cancel's completion. Ending here
  // as well would report twice.
  if (ctx->eTranState >= ETranDiscard) return;
  if (st == V3_ENoError)
    mm1EndDone(ctx);
  else
    mm1EndWithError(ctx, mm1CancelStatus(ctx, st));
}

// ---- Handlers -----------------------------------------------------------------------

V3_ESTATUS mm1PostEventHandler(V3_EVENT_ID aeId, V3_EVENT_TYPE, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle) {
  MM1_LOCK;
  MM1_S_TRANSACTION_CONTEXT* ctx = Ctx(aevtHandle);
  switch (aeId) {
    case V3_EBNX_MM1UpMmsPostStartDone:
      // Here the parameter is the status itself, while the other events carry a record's pointer
      // packed into 32 bits.
      mm1UPMmsPostStartCompletion(ctx, static_cast<V3_ESTATUS>(amParam));
      break;
    case V3_EBNX_MM1RequestPostData:
      mm1ProcessRequestPostData(ctx, rtk_U32ToPtr<MM1_S_REQUESTPOSTDATA>(amParam));
      break;
    case V3_EBNX_MM1HandleMessageStart:
      mm1ProcessMessageStart(ctx, rtk_U32ToPtr<MM1_S_HANDLEMSGSTART>(amParam));
      break;
    case V3_EBNX_MM1HandleMessageData:
      mm1ProcessMessageData(ctx, rtk_U32ToPtr<MM1_S_HANDLEMSGDATA>(amParam));
      break;
    case V3_EBNX_MM1HandleMessageEnd:
      mm1ProcessMessageEnd(ctx, rtk_U32ToPtr<MM1_S_HANDLEMSGEND>(amParam));
      break;
    default:
      DeviceDebugAssert(0, __FILE__, __LINE__);
      break;
  }
  return V3_ENoError;
}

// The handler while a GET runs. It has no case for V3_EBNX_MM1RequestPostData, because a GET has
// no PDU to give.
V3_ESTATUS mm1GetEventHandler(V3_EVENT_ID aeId, V3_EVENT_TYPE, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle) {
  MM1_LOCK;
  MM1_S_TRANSACTION_CONTEXT* ctx = Ctx(aevtHandle);
  switch (aeId) {
    case V3_EBNX_MM1UpMmsGetDone:
      mm1UPMmsGetCompletion(ctx, static_cast<V3_ESTATUS>(amParam));
      break;
    case V3_EBNX_MM1HandleMessageStart:
      mm1ProcessMessageStart(ctx, rtk_U32ToPtr<MM1_S_HANDLEMSGSTART>(amParam));
      break;
    case V3_EBNX_MM1HandleMessageData:
      mm1ProcessMessageData(ctx, rtk_U32ToPtr<MM1_S_HANDLEMSGDATA>(amParam));
      break;
    case V3_EBNX_MM1HandleMessageEnd:
      mm1ProcessMessageEnd(ctx, rtk_U32ToPtr<MM1_S_HANDLEMSGEND>(amParam));
      break;
    default:
      DeviceDebugAssert(0, __FILE__, __LINE__);
      break;
  }
  return V3_ENoError;
}

V3_ESTATUS MM1_EventHandler(V3_EVENT_ID aeId, V3_EVENT_TYPE, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle) {
  MM1_LOCK;
  // Must come before the null test and the cast: a push belongs to no transaction, and its handle
  // is just the place where the outcome is reported.
  if (aeId == V3_EBNX_MM1HandlePushMsg) {
    mm1ProcessPushMessage(rtk_U32ToPtr<MM1_S_HANDLEPUSHMSG>(amParam), aevtHandle);
    return V3_ENoError;
  }
  if (aevtHandle == nullptr) return V3_EBadArgument;
  MM1_S_TRANSACTION_CONTEXT* ctx = Ctx(aevtHandle);
  switch (aeId) {
    case V3_EBNX_MM1GetMessage:
      mm1RetrieveMMSMessage(ctx, rtk_U32ToPtr<MM1_S_GET_PARMS>(amParam));
      break;
    case V3_EBNX_MM1RequestPostData:
      mm1ProcessRequestPostData(ctx, rtk_U32ToPtr<MM1_S_REQUESTPOSTDATA>(amParam));
      break;
    case V3_EBNX_MM1HandleMessageStart:
      mm1ProcessMessageStart(ctx, rtk_U32ToPtr<MM1_S_HANDLEMSGSTART>(amParam));
      break;
    case V3_EBNX_MM1HandleMessageData:
      mm1ProcessMessageData(ctx, rtk_U32ToPtr<MM1_S_HANDLEMSGDATA>(amParam));
      break;
    case V3_EBNX_MM1HandleMessageEnd:
      mm1ProcessMessageEnd(ctx, rtk_U32ToPtr<MM1_S_HANDLEMSGEND>(amParam));
      break;
    default:
      // An unknown event is returned as an error here, whereas the two step handlers above assert
      // and return V3_ENoError.
      return V3_EInvalidArgument;
  }
  return V3_ENoError;
}

V3_ESTATUS mm1CancelCompletion(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle) {
  MM1_LOCK;
  // The request itself was the network interface's to free.
  auto* cctx = reinterpret_cast<MM1_S_CANCEL_CONTEXT*>(aevtHandle);
  // Looked up by message id, since the transaction may have ended while the cancel was on its way.
  // The id must be read before the cancel context is freed.
  MM1_S_TRANSACTION_CONTEXT* ctx = mm1FindTransaction(cctx->cancelledMessageId);
  MMS_MemMgr_Deallocate(cctx);
  if (ctx == nullptr) return V3_ENoError;
  if (ctx->eTranState == ETranError) {
    mm1FreeContext(ctx);  // its error was reported when the response broke
    return V3_ENoError;
  }
  // A cancel that succeeded arrives with 0, which must not reach the requester as success, so it
  // becomes V3_ETransactionCancelled. mm1CancelStatus then settles which status is reported.
  const V3_ESTATUS st = amParam != 0 ? static_cast<V3_ESTATUS>(amParam) : V3_ETransactionCancelled;
  mm1EndWithError(ctx, mm1CancelStatus(ctx, st));
  return V3_ENoError;
}

// ---- Pushes -------------------------------------------------------------------------

void mm1ProcessPushMessage(MM1_S_HANDLEPUSHMSG* r, EVT_HANDLE aDefault) {
  if (r == nullptr) return;
  auto* part = static_cast<MM_S_MESSAGE_PART_DATA*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_PART_DATA)));
  auto* h = static_cast<EVT_STRUCT*>(MMS_MemMgr_Callocate(1, sizeof(EVT_STRUCT)));
  // Both records are requested before the check, so that one branch cleans up after either
  // failure. The push body goes too, and aDefault still gets its done event, with parameter 0.
  if (part == nullptr || h == nullptr) {
    MMS_MemMgr_Deallocate(part);
    MMS_MemMgr_Deallocate(h);
    MMS_MemMgr_Deallocate(r->pPushBuf);
    MMS_MemMgr_Deallocate(r);
    MM1_POST(V3_EBNX_MM1HandlePushMsgDone, 1, 0, aDefault);
    return;
  }
  *part = MM_S_MESSAGE_PART_DATA{static_cast<u32>(r->bufSize), 0, r->pPushBuf};
  *h = EVT_STRUCT{mm1PushMsgCompletion, aDefault, nullptr, 0};
  // Copied out because r is freed before the call that needs the time stamp.
  const MM_S_TIME_STAMP ts = r->timestamp;
  MMS_MemMgr_Deallocate(r);
  // Once this is accepted, the part belongs to the transaction manager, and h lives until
  // mm1PushMsgCompletion frees it.
  const V3_ESTATUS st = TM_MMSHandlePushMessageAsync(h, part, &ts);
  if (st != V3_ENoError) {
    // Refused at once: the push is still ours.
    MMS_MemMgr_Deallocate(part->pData);
    MMS_MemMgr_Deallocate(part);
    MMS_MemMgr_Deallocate(h);
    // A refused push gets no completion, so this error takes its place.
    MM1_POST(V3_EBNX_OpError, 1, MM1_OP_ERROR_BASE + (st & 0x7FFu), aDefault);
  }
}

V3_ESTATUS mm1PushMsgCompletion(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam,
                                EVT_HANDLE aevtHandle) {
  MM1_LOCK;
  // The parent is the aDefault stored when the push was handed over. It is read first because the
  // handle is freed before the return.
  EVT_HANDLE parent = aevtHandle->parentEvtHandle;
  // Progress is passed on and the handle kept, as more events will follow. Whatever else arrives
  // is taken as the last event and frees the handle.
  if (aeId == V3_EBNX_OpProgress) {
    MM1_POST(V3_EBNX_OpProgress, aeType, amParam, parent);
    return V3_ENoError;
  }
  MM1_POST(aeId == V3_EBNX_OpError ? V3_EBNX_OpError : V3_EBNX_MM1HandlePushMsgDone, 1, amParam, parent);
  MMS_MemMgr_Deallocate(aevtHandle);
  return V3_ENoError;
}
