// Start and close of the store and its asynchronous changes: each call
// queues V3_EBNX_MM_OpDone to a context of its own; the handler does the
// work and the requester gets one completion.
#include <cstring>

#include "mm0int.h"

namespace {

// Runs the message store's changes in two stages under MM_LOCK. An asynchronous call wraps its
// argument and the requester in a context and queues it; the matching handler later looks the
// message up, changes the in-memory list and the body file, and then usually has the index
// rewritten with a completion context for the requester. Multimedia and short message parts gather
// in the node's body list until the body can be written. A whole body is cut into parts that pass
// through the same part call one after another. MM_Initialise fills the shared list and MM_Close
// writes and empties it, while pUpdateMsgNode links the begin, commit and cancel calls.
template <typename T>
T* DataOf(EVT_HANDLE h) {
  return static_cast<T*>(h->pData);
}

// Queues the step; on failure releases ctx and answers the status.
V3_ESTATUS Queue(EVT_HANDLE ctx) {
  // The data behind ctx->pData stays with the caller, which has to release it when this fails.
  const V3_ESTATUS r = mm_Post(V3_EBNX_MM_OpDone, 0, ctx);
  if (r != V3_ENoError) mm_FreeContext(ctx);
  return r;
}

void ReleaseHeader(MM_S_MESSAGE_HEADER* h) {
  if (h == nullptr) return;
  // A header that brings its own free function must go back through it; MM_FreeMessageHeader
  // serves the others.
  if (h->memHdr.freeFunc != nullptr)
    h->memHdr.freeFunc(h);
  else
    MM_FreeMessageHeader(h);
}

void ReleasePart(MM_S_MESSAGE_PART* p) {
  if (p == nullptr) return;
  if (p->memHdr.freeFunc != nullptr)
    p->memHdr.freeFunc(p);
  else
    MM_FreeMessagePart(p);
}

// Index rewrite whose close completes the request with `param`; a failure
// is reported at once.
void WriteAndComplete(MM_S_MESSAGE_NODE* n, int mode, EVT_HANDLE requester, MESSAGE_PARAM param,
                      bool removeOnFailure = false) {
  EVT_HANDLE done = mm_CompletionContext(requester, param);
  // The flag travels with the completion context, next to the parameter the requester is to
  // receive.
  if (done != nullptr) done->userFlag = removeOnFailure ? 1 : 0;
  V3_ESTATUS r = done != nullptr ? ModifyMessageHeader(n, mode, done) : V3_EOutOfMemory;
  if (r == V3_ENoError) return;
  mm_FreeContext(done);
  // This branch serves entries that were only just appended: if the index write is refused, the
  // node leaves the list again. Changes to existing messages keep their node.
  if (removeOnFailure) {
    mm_Unlink(n);
    mm_ReleaseNode(n);
  }
  mm_ReportError(requester, r);
}

// ---- Create -------------------------------------------------------------------

V3_ESTATUS CreateEntryAsyncEvtHandler(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM, EVT_HANDLE ctx) {
  MM_LOCK;
  // The header and requester are taken out before the context is freed. From here on the handler
  // owns the header and releases it on each path.
  auto* hdr = DataOf<MM_S_MESSAGE_HEADER>(ctx);
  const EVT_HANDLE requester = ctx->parentEvtHandle;
  mm_FreeContext(ctx);
  MM_S_MESSAGE_NODE* n = nullptr;
  V3_ESTATUS r = hdr->type < MT_NUM_MESSAGE_TYPES ? V3_ENoError : V3_EInvalidArgument;
  if (r == V3_ENoError) {
    n = mm_NewNode();
    if (n == nullptr) r = V3_EOutOfMemory;
  }
  if (r == V3_ENoError) {
    // The id and flags are set in the requester's header first, so the copy made for the node
    // carries them too.
    hdr->id = GenerateMessageID();
    ConstructMessageFlag(hdr);
    r = CopyMessageHeader(&n->header, hdr);
    if (r != V3_ENoError) MMS_MemMgr_Deallocate(n);
  }
  if (r != V3_ENoError) {
    ReleaseHeader(hdr);
    mm_ReportError(requester, r);
    return V3_ENoError;
  }
  // The node's copy belongs to the store and must not be released through the free function of the
  // requester's header.
  n->header.memHdr.freeFunc = nullptr;
  SetMessageUpdateType(&n->header, EUTCreated);
  mm_Append(n);
  const MM_MESSAGE_ID id = n->header.id;
  ReleaseHeader(hdr);
  WriteAndComplete(n, MM_MODE_ADDED, requester, id, true);
  return V3_ENoError;
}

// ---- Parts of a multimedia body and of a short message -----------------------

MM_S_MESSAGE_BODY_PART_NODE* NewPartNode(const MM_S_MESSAGE_PART_DATA* d, u16 partNo) {
  auto* node = static_cast<MM_S_MESSAGE_BODY_PART_NODE*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_BODY_PART_NODE)));
  auto* data = static_cast<MM_S_MESSAGE_PART_DATA*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_PART_DATA)));
  // A size without a data pointer counts as zero, so a part claiming 50 bytes with null data
  // becomes an empty part.
  const u32 size = d != nullptr && d->pData != nullptr ? d->size : 0;
  MByte* bytes = size != 0 ? static_cast<MByte*>(MMS_MemMgr_Allocate(size)) : nullptr;
  // The three allocations are tested together, so one exit gives back whichever of them succeeded.
  if (node == nullptr || data == nullptr || (size != 0 && bytes == nullptr)) {
    MMS_MemMgr_Deallocate(node);
    MMS_MemMgr_Deallocate(data);
    MMS_MemMgr_Deallocate(bytes);
    return nullptr;
  }
  if (size != 0) std::memcpy(bytes, d->pData, size);
  data->size = size;
  data->xData = d != nullptr ? d->xData : 0;
  data->pData = bytes;
  node->pMsgPart = data;
  node->partNo = partNo;
  return node;
}

bool EnsureBodyList(MM_S_MESSAGE_NODE* n) {
  if (n->pbodyList != nullptr) return true;
  n->pbodyList = static_cast<MM_S_MESSAGE_BODY_PART_LIST*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_BODY_PART_LIST)));
  if (n->pbodyList == nullptr) return false;
  // For the first part of a short message the node has no generated id yet; StoreSMSMessagePart
  // sets this field again afterwards.
  n->pbodyList->messageID = n->header.id;
  return true;
}

V3_ESTATUS ApplyTypeHeader(MM_S_MESSAGE_NODE* n, const MM_S_MESSAGE_PART* p) {
  if (p->pHeader == nullptr) return V3_ENoError;
  // The new type header is copied completely before the old one is released, so a failed copy
  // leaves the node as it was. A part without a header keeps the current one.
  MM_U_TYPE_HEADER copy;
  const V3_ESTATUS r = mm_CopyTypeHeader(n->header.type, &copy, p->pHeader);
  if (r != V3_ENoError) return r;
  mm_ReleaseTypeHeader(n->header.type, &n->header.messageTypeHeader);
  n->header.messageTypeHeader = copy;
  return V3_ENoError;
}

void StoreMMSMessagePart(MM_S_MESSAGE_PART* p, EVT_HANDLE requester) {
  MM_S_MESSAGE_NODE* n = mm_FindNode(p->id);
  if (n == nullptr || !IsMMS(n->header.type)) {
    mm_ReportError(requester, V3_EHeaderNotFound);
    return;
  }
  // A part without data marks the end of the body. A part of size zero with a non-null data
  // pointer is still stored as an ordinary, empty part.
  const bool last = p->pData == nullptr || (p->pData->size == 0 && p->pData->pData == nullptr);
  if (last) {  // HandleLastMMSPart
    // If no part came before the end mark, the list is null and WriteMessageBody answers
    // V3_EBadArgument. The collected parts are released whether or not the write succeeds.
    V3_ESTATUS r = WriteMessageBody(n->pbodyList, n->header.location, n->header.id);
    mm_ReleaseBodyList(n);
    if (r != V3_ENoError) {
      mm_ReportError(requester, r);
      return;
    }
    n->fileHandle = n->header.id;
    n->header.complete = MTrue;
    n->header.messageTypeHeader.mms.retrieved = MTrue;
    SetMessageUpdateType(&n->header, EUTBodySet);
    ConstructMessageFlag(&n->header);
    WriteAndComplete(n, MM_MODE_UPDATED, requester, n->header.id);
    return;
  }
  // HandleFirstMMSPart / HandleIntermediateMMSPart
  V3_ESTATUS r = ApplyTypeHeader(n, p);
  MM_S_MESSAGE_BODY_PART_NODE* part = nullptr;
  if (r == V3_ENoError && EnsureBodyList(n)) {
    // Multimedia parts are numbered by arrival: with two parts in the list, the next becomes
    // number 3.
    part = NewPartNode(p->pData, static_cast<u16>(n->pbodyList->numMessageParts + 1));
  }
  // One test covers a failed header copy, a missing list and a failed part; r tells the first from
  // the memory failures. The parts collected so far are dropped as well.
  if (part == nullptr) {
    mm_ReleaseBodyList(n);
    mm_ReportError(requester, r != V3_ENoError ? r : V3_EOutOfMemory);
    return;
  }
  MM_S_MESSAGE_BODY_PART_NODE** at = &n->pbodyList->pHead;
  while (*at != nullptr) at = &(*at)->pNext;
  *at = part;
  ++n->pbodyList->numMessageParts;
  // Until the end mark arrives the part exists only in memory, so the request completes without an
  // index write.
  mm_ReportDone(requester, n->header.id);
}

// Body and index of a short message whose parts are all in (a one-part
// message counts as an addition).
void WriteMessageToFile(MM_S_MESSAGE_NODE* n, int mode, EVT_HANDLE requester) {
  const V3_ESTATUS r = WriteMessageBody(n->pbodyList, n->header.location, n->header.id);
  mm_ReleaseBodyList(n);
  if (r != V3_ENoError) {
    // The caller has already marked the message complete, so a failed body write takes that back
    // and rebuilds the flags.
    n->header.complete = MFalse;
    ConstructMessageFlag(&n->header);
    mm_ReportError(requester, r);
    return;
  }
  n->fileHandle = n->header.id;
  WriteAndComplete(n, mode, requester, n->header.id);
}

// InsertPartIntoSMSBodyList: in partNo order; a number already present is
// dropped.
V3_ESTATUS InsertPartIntoSMSBodyList(MM_S_MESSAGE_NODE* n, const MM_S_MESSAGE_PART* p, u16 partNo) {
  if (!EnsureBodyList(n)) return V3_EOutOfMemory;
  MM_S_MESSAGE_BODY_PART_NODE** at = &n->pbodyList->pHead;
  while (*at != nullptr && (*at)->partNo < partNo) at = &(*at)->pNext;
  // A repeated part answers success without being counted. Otherwise the walk stops at the first
  // higher number: with 1 and 3 present, part 2 goes in before 3.
  if (*at != nullptr && (*at)->partNo == partNo) return V3_ENoError;
  MM_S_MESSAGE_BODY_PART_NODE* part = NewPartNode(p->pData, partNo);
  if (part == nullptr) return V3_EOutOfMemory;
  part->pNext = *at;
  *at = part;
  ++n->pbodyList->numMessageParts;
  return V3_ENoError;
}

void StoreSMSMessagePart(MM_S_MESSAGE_PART* p, EVT_HANDLE requester) {
  // Parts of one short message are matched by their reference among the short messages in the
  // list.
  MM_S_MESSAGE_NODE* n = mm_message_list.pHead;
  while (n != nullptr && !(IsSMS(n->header.type) && n->header.reference == p->reference)) n = n->pNext;
  if (p->pHeader == nullptr) {
    mm_ReportError(requester, V3_EInvalidArgument);
    return;
  }
  const u16 partNo = p->pHeader->sms.partNum;
  if (n == nullptr) {  // HandleFirstSMSPart
    n = mm_NewNode();
    if (n == nullptr) {
      mm_ReportError(requester, V3_EOutOfMemory);
      return;
    }
    n->header.type = p->type;
    n->header.reference = p->reference;
    // The location is needed before any body is written, because WriteMessageBody opens the file
    // there.
    n->header.location = EMlInbox;
    V3_ESTATUS r = mm_CopyTypeHeader(p->type, &n->header.messageTypeHeader, p->pHeader);
    if (r == V3_ENoError) r = InsertPartIntoSMSBodyList(n, p, partNo);
    if (r != V3_ENoError) {
      // The node is not in the list yet, so it is released without being unlinked.
      mm_ReleaseNode(n);
      mm_ReportError(requester, r);
      return;
    }
    // The id is drawn only after the copying has succeeded, and the body list made before that
    // receives it here.
    n->header.id = GenerateMessageID();
    n->pbodyList->messageID = n->header.id;
    mm_Append(n);
    // A count of 0 or 1 means the message is already whole. Its body file is written before the
    // index, so the entry is not recorded ahead of its body.
    if (n->header.messageTypeHeader.sms.numParts <= 1) {
      n->header.complete = MTrue;
      ConstructMessageFlag(&n->header);
      const V3_ESTATUS w = WriteMessageBody(n->pbodyList, n->header.location, n->header.id);
      mm_ReleaseBodyList(n);
      if (w != V3_ENoError) {
        mm_Unlink(n);
        mm_ReleaseNode(n);
        mm_ReportError(requester, w);
        return;
      }
      n->fileHandle = n->header.id;
    } else {
      ConstructMessageFlag(&n->header);
    }
    WriteAndComplete(n, MM_MODE_ADDED, requester, n->header.id, true);
    return;
  }
  // HandleInterSMSPart
  if (n->fileHandle != 0) {
    // A part whose reference matches a message already on file starts that message over: the body
    // file goes, and the entry becomes incomplete and unread while parts are collected again.
    const V3_ESTATUS r = DeleteMessageBody(n->fileHandle, n->header.location);
    if (r != V3_ENoError) {
      mm_ReportError(requester, r);
      return;
    }
    n->fileHandle = 0;
    n->header.complete = MFalse;
    n->header.read = MFalse;
  }
  V3_ESTATUS r = ApplyTypeHeader(n, p);
  if (r == V3_ENoError) r = InsertPartIntoSMSBodyList(n, p, partNo);
  if (r != V3_ENoError) {
    mm_ReportError(requester, r);
    return;
  }
  ConstructMessageFlag(&n->header);
  // Duplicates are not counted, so the count stands for distinct part numbers. With numParts 3,
  // receiving 1, 3 and 3 gives 2 and the message waits; part 2 then completes it.
  if (n->pbodyList->numMessageParts >= n->header.messageTypeHeader.sms.numParts) {
    n->header.complete = MTrue;
    ConstructMessageFlag(&n->header);
    WriteMessageToFile(n, MM_MODE_UPDATED, requester);
    return;
  }
  // An incomplete message gets only its index entry rewritten; its parts stay in the body list in
  // memory.
  WriteAndComplete(n, MM_MODE_UPDATED, requester, n->header.id);
}

V3_ESTATUS StoreMsgPartAsyncEvtHandler(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM, EVT_HANDLE ctx) {
  MM_LOCK;
  auto* p = DataOf<MM_S_MESSAGE_PART>(ctx);
  const EVT_HANDLE requester = ctx->parentEvtHandle;
  mm_FreeContext(ctx);
  if (IsSMS(p->type))
    StoreSMSMessagePart(p, requester);
  else if (IsMMS(p->type))
    StoreMMSMessagePart(p, requester);
  else
    mm_ReportError(requester, V3_EInvalidArgument);
  // Both store paths copy what they keep, so the part can be released here whatever the outcome.
  ReleasePart(p);
  return V3_ENoError;
}

// ---- A whole body in parts of at most 5000 bytes ---------------------------------

struct BodyContext {
  // Must stay the first member: the handler receives a pointer to evt and casts it back to the
  // whole BodyContext.
  EVT_STRUCT evt;  // userFlag: bytes stored so far
  // Held until the last completion or a failure, since each part is cut from it, and then released
  // with the context.
  MSafeData* data;
  MM_MESSAGE_ID id;
  // Set once the empty closing part is being sent, so that the next completion is taken as the end
  // of the whole body.
  bool endSent;
};

void ReleaseSafeData(MSafeData* d) {
  if (d == nullptr) return;
  if (d->memHeader.freeFunc != nullptr) {
    d->memHeader.freeFunc(d);
    return;
  }
  MMS_MemMgr_Deallocate(d->pData);
  MMS_MemMgr_Deallocate(d);
}

V3_ESTATUS SendNextBodyPart(BodyContext* c) {
  const u32 done = static_cast<u32>(c->evt.userFlag);
  const u32 size = c->data->pData != nullptr ? c->data->size : 0;
  // With parts of 5000 bytes, 12000 bytes go out as 5000, 5000, 2000 and then an empty part. An
  // exact multiple such as 10000 also ends with the empty one.
  const u32 n = size - done < MM_BODY_PART_BYTES ? size - done : MM_BODY_PART_BYTES;
  MM_S_MESSAGE_PART* p = MM_CreateMessagePart(EMtMms, c->id, c->data->pData + done, n);
  if (p == nullptr) return V3_EOutOfMemory;
  if (n == 0) {
    c->endSent = true;
    c->evt.userFlag = 0;
  } else {
    c->evt.userFlag = static_cast<int>(done + n);
  }
  // The context names itself as requester, so the completion of this part calls
  // _StoreMessageBodyPart, which sends the next. The part is released by the callee if queuing
  // fails.
  return MM_StoreMessagePartAsync(&c->evt, p);
}

V3_ESTATUS _StoreMessageBodyPart(V3_EVENT_ID aeId, V3_EVENT_TYPE, MESSAGE_PARAM amParam, EVT_HANDLE ctx) {
  MM_LOCK;
  auto* c = reinterpret_cast<BodyContext*>(ctx);
  V3_ESTATUS r = V3_ENoError;
  if (aeId != V3_EBNX_FileOpDone) {
    // Any other event is treated as a failure, with its status in the low 11 bits of the
    // parameter.
    r = static_cast<V3_ESTATUS>(amParam & 0x7FF);
  } else if (!c->endSent) {
    r = SendNextBodyPart(c);
    // The context and data stay alive here because the next completion needs them.
    if (r == V3_ENoError) return V3_ENoError;
  } else {
    mm_ReportDone(c->evt.parentEvtHandle, amParam);
    ReleaseSafeData(c->data);
    MMS_MemMgr_Deallocate(c);
    return V3_ENoError;
  }
  mm_ReportError(c->evt.parentEvtHandle, r);
  ReleaseSafeData(c->data);
  MMS_MemMgr_Deallocate(c);
  return V3_ENoError;
}

// ---- Delete, modify, commit ------------------------------------------------------

V3_ESTATUS DeleteMsgAsyncEvtHandler(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM, EVT_HANDLE ctx) {
  MM_LOCK;
  const auto id = static_cast<MM_MESSAGE_ID>(reinterpret_cast<uintptr_t>(ctx->pData));
  const EVT_HANDLE requester = ctx->parentEvtHandle;
  mm_FreeContext(ctx);
  // The message is looked up and checked again, since it may have gone or come into use between
  // the call and this handler.
  MM_S_MESSAGE_NODE* n = mm_FindNode(id);
  if (n == nullptr) {
    mm_ReportError(requester, V3_EHeaderNotFound);
    return V3_ENoError;
  }
  if (TM_IsProcessingMessage(id)) {
    mm_ReportError(requester, V3_EInvalidMsgHandle);
    return V3_ENoError;
  }
  // The body file goes first; if that fails, the entry stays in the list with its handle.
  if (n->fileHandle != 0) {
    const V3_ESTATUS r = DeleteMessageBody(n->fileHandle, n->header.location);
    if (r != V3_ENoError) {
      mm_ReportError(requester, r);
      return V3_ENoError;
    }
    // Cleared at once, so that a repeated delete after a failed index change does not try to
    // remove the file again.
    n->fileHandle = 0;
  }
  mm_ReleaseBodyList(n);
  SetMessageUpdateType(&n->header, EUTDeleted);
  EVT_HANDLE done = mm_CompletionContext(requester, 1);
  const V3_ESTATUS r = done != nullptr ? ModifyMessageHeader(n, MM_MODE_DELETING, done) : V3_EOutOfMemory;
  if (r != V3_ENoError) {
    mm_FreeContext(done);
    mm_ReportError(requester, r);
    return V3_ENoError;
  }
  // The node is released only after ModifyMessageHeader has accepted the change, as that call
  // still works on it.
  mm_Unlink(n);
  mm_ReleaseNode(n);
  return V3_ENoError;
}

V3_ESTATUS DeleteBodyAsyncEvtHandler(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM, EVT_HANDLE ctx) {
  MM_LOCK;
  const auto id = static_cast<MM_MESSAGE_ID>(reinterpret_cast<uintptr_t>(ctx->pData));
  const EVT_HANDLE requester = ctx->parentEvtHandle;
  mm_FreeContext(ctx);
  MM_S_MESSAGE_NODE* n = mm_FindNode(id);
  if (n == nullptr) {
    mm_ReportError(requester, V3_EHeaderNotFound);
    return V3_ENoError;
  }
  // Only the parts held in memory are released; the body file, the handle and the index entry stay
  // as they are.
  mm_ReleaseBodyList(n);
  mm_ReportDone(requester, 1);
  return V3_ENoError;
}

V3_ESTATUS ModifyMsgParamAsyncEvtHandler(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM, EVT_HANDLE ctx) {
  MM_LOCK;
  auto* hdr = DataOf<MM_S_MESSAGE_HEADER>(ctx);
  const auto id = static_cast<MM_MESSAGE_ID>(ctx->userFlag);
  const EVT_HANDLE requester = ctx->parentEvtHandle;
  mm_FreeContext(ctx);
  MM_S_MESSAGE_NODE* n = mm_FindNode(id);
  V3_ESTATUS r = V3_ENoError;
  // The header must carry the id it was sent for and keep its type, except that one multimedia
  // type may replace another.
  if (hdr->id != id)
    r = V3_EInvalidArgument;
  else if (n == nullptr)
    r = V3_EHeaderNotFound;
  else if (hdr->type != n->header.type && !(IsMMS(hdr->type) && IsMMS(n->header.type)))
    r = V3_EInvalidArgument;
  // The new header is prepared in a separate copy, so the node keeps its old one until the steps
  // that can refuse the change have passed.
  MM_S_MESSAGE_HEADER copy{};
  if (r == V3_ENoError) {
    ConstructMessageFlag(hdr);
    r = CopyMessageHeader(&copy, hdr);
  }
  if (r == V3_ENoError) {
    // The probe only borrows the copy's fields to measure the resulting node, so copy alone is
    // released when the size exceeds 65535.
    MM_S_MESSAGE_NODE probe{};
    probe.header = copy;
    if (CalculateNodeSize(&probe) > 0xFFFF) {
      MM_ReleaseHeaderFields(&copy);
      r = V3_EInvalidArgument;
    }
  }
  if (r == V3_ENoError && n->fileHandle != 0) {
    // Moving the file comes last among the checks, because a later refusal would leave it in a
    // place the old header does not name.
    r = RenameMoveMessage(n->fileHandle, hdr->location, n->header.location);
    if (r != V3_ENoError) MM_ReleaseHeaderFields(&copy);
  }
  ReleaseHeader(hdr);
  if (r != V3_ENoError) {
    mm_ReportError(requester, r);
    return V3_ENoError;
  }
  // From here the change stands in memory: the old fields are released and the node takes over
  // those of the copy. A failed index write is reported but does not restore the old header.
  MM_ReleaseHeaderFields(&n->header);
  copy.memHdr.freeFunc = nullptr;
  n->header = copy;
  SetMessageUpdateType(&n->header, EUTHeaderUpdate);
  WriteAndComplete(n, MM_MODE_UPDATED, requester, 1);
  return V3_ENoError;
}

V3_ESTATUS CommitUpdateHdrAsyncEvtHandler(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM, EVT_HANDLE ctx) {
  MM_LOCK;
  const auto id = static_cast<MM_MESSAGE_ID>(reinterpret_cast<uintptr_t>(ctx->pData));
  const EVT_HANDLE requester = ctx->parentEvtHandle;
  mm_FreeContext(ctx);
  MM_S_MESSAGE_NODE* n = mm_FindNode(id);
  if (n == nullptr) {
    mm_ReportError(requester, V3_EHeaderNotFound);
    return V3_ENoError;
  }
  // The flags are derived again from the header as it stands when the handler runs, not when the
  // commit was called.
  ConstructMessageFlag(&n->header);
  SetMessageUpdateType(&n->header, EUTHeaderUpdate);
  WriteAndComplete(n, MM_MODE_UPDATED, requester, id);
  return V3_ENoError;
}

// The id is carried in the pointer value itself, so there is nothing to free; the handlers convert
// it back the same way.
void* IdData(MM_MESSAGE_ID id) { return reinterpret_cast<void*>(static_cast<uintptr_t>(id)); }

}  // namespace

// ---- Start and close ---------------------------------------------------------------

V3_ESTATUS MM_Initialise() {
  MM_LOCK;
  const V3_ESTATUS r = ReadMessageHeaderList();
  if (r != V3_ENoError) {
    // A failed read may leave entries behind, so the list is emptied before the status is
    // returned.
    MM_EmptyList();
    return r;
  }
  // The index is written back only when MM_Recover answers true, and the result of that write does
  // not affect the start.
  if (MM_Recover()) WriteHeaderList();
  return V3_ENoError;
}

V3_ESTATUS MM_Close() {
  MM_LOCK;
  // The list is emptied even if this write fails; the caller learns of it from the returned
  // status.
  const V3_ESTATUS r = WriteHeaderList();
  MM_EmptyList();
  return r;
}

V3_ESTATUS MM_GetNumberOfMessages(MDword* apNumMsgs) {
  MM_LOCK;
  if (apNumMsgs != nullptr) *apNumMsgs = mm_message_list.numMessages;
  return V3_ENoError;
}

// ---- Asynchronous calls --------------------------------------------------------------

V3_ESTATUS MM_CreateMessageEntryAsync(EVT_HANDLE evtHandle, MM_S_MESSAGE_HEADER* apMessageHeader) {
  MM_LOCK;
  if (apMessageHeader == nullptr) return V3_ENullsForbidden;
  EVT_HANDLE ctx = mm_NewContext(CreateEntryAsyncEvtHandler, evtHandle, apMessageHeader);
  if (ctx == nullptr) {
    ReleaseHeader(apMessageHeader);
    mm_ReportError(evtHandle, V3_EOutOfMemory);
    return V3_EOutOfMemory;
  }
  const V3_ESTATUS r = Queue(ctx);
  // Once a non-null header is passed in, the store owns it, so a failed call releases it and the
  // caller must not.
  if (r != V3_ENoError) ReleaseHeader(apMessageHeader);
  return r;
}

V3_ESTATUS MM_StoreMessagePartAsync(EVT_HANDLE evtHandle, void* apMessagePart) {
  MM_LOCK;
  auto* p = static_cast<MM_S_MESSAGE_PART*>(apMessagePart);
  if (p == nullptr) return V3_ENullsForbidden;
  EVT_HANDLE ctx = mm_NewContext(StoreMsgPartAsyncEvtHandler, evtHandle, p);
  const V3_ESTATUS r = ctx != nullptr ? Queue(ctx) : V3_EOutOfMemory;
  // The part is consumed on failure too; SendNextBodyPart relies on this and does not release it.
  if (r != V3_ENoError) ReleasePart(p);
  return r;
}

V3_ESTATUS MM_StoreMessageBodyAsync(MM_MESSAGE_ID aMessageId, MSafeData* apData, EVT_HANDLE aevtHandle) {
  MM_LOCK;
  if (apData == nullptr) return V3_ENullsForbidden;
  auto* c = static_cast<BodyContext*>(MMS_MemMgr_Callocate(1, sizeof(BodyContext)));
  if (c == nullptr) {
    ReleaseSafeData(apData);
    return V3_EOutOfMemory;
  }
  // The context is built by hand because it outlives a single event. The stored byte count and
  // endSent are not set here and have to start at zero from the allocation.
  c->evt.handler = _StoreMessageBodyPart;
  c->evt.parentEvtHandle = aevtHandle;
  c->data = apData;
  c->id = aMessageId;
  // Only the first part is sent from here. If that fails, the data is released and the requester
  // learns it from the return value alone.
  const V3_ESTATUS r = SendNextBodyPart(c);
  if (r != V3_ENoError) {
    ReleaseSafeData(apData);
    MMS_MemMgr_Deallocate(c);
  }
  return r;
}

V3_ESTATUS MM_DeleteMessageAsync(EVT_HANDLE evtHandle, MM_MESSAGE_ID aMessageId) {
  MM_LOCK;
  // An early check that gives the caller an immediate answer; the handler repeats it when it runs.
  if (mm_FindNode(aMessageId) == nullptr) return V3_EHeaderNotFound;
  if (TM_IsProcessingMessage(aMessageId)) return V3_EInvalidMsgHandle;
  EVT_HANDLE ctx = mm_NewContext(DeleteMsgAsyncEvtHandler, evtHandle, IdData(aMessageId));
  return ctx != nullptr ? Queue(ctx) : V3_EOutOfMemory;
}

V3_ESTATUS MM_DeleteMessageBodyAsync(EVT_HANDLE evtHandle, MM_MESSAGE_ID aMessageId) {
  MM_LOCK;
  if (mm_FindNode(aMessageId) == nullptr) return V3_EHeaderNotFound;
  EVT_HANDLE ctx = mm_NewContext(DeleteBodyAsyncEvtHandler, evtHandle, IdData(aMessageId));
  return ctx != nullptr ? Queue(ctx) : V3_EOutOfMemory;
}

V3_ESTATUS MM_ModifyMessageParamsAsync(EVT_HANDLE evtHandle, MM_MESSAGE_ID aMessageId,
                                       MM_S_MESSAGE_HEADER* apMessageHeader) {
  MM_LOCK;
  if (apMessageHeader == nullptr) return V3_ENullsForbidden;
  EVT_HANDLE ctx = mm_NewContext(ModifyMsgParamAsyncEvtHandler, evtHandle, apMessageHeader);
  if (ctx == nullptr) {
    ReleaseHeader(apMessageHeader);
    return V3_EOutOfMemory;
  }
  // pData already holds the header, so the id travels in userFlag and is cast back in the handler.
  ctx->userFlag = static_cast<int>(aMessageId);
  const V3_ESTATUS r = Queue(ctx);
  if (r != V3_ENoError) ReleaseHeader(apMessageHeader);
  return r;
}

V3_ESTATUS MM_BeginUpdateHeader(MM_MESSAGE_ID aId) {
  MM_LOCK;
  MM_S_MESSAGE_NODE* n = mm_FindNode(aId);
  if (n == nullptr) return V3_EHeaderNotFound;
  // There is one update slot for the whole store, so a second begin is refused, even for the same
  // message, until a commit or cancel frees it.
  if (pUpdateMsgNode != nullptr) return V3_EHeaderUpdateFailed;
  pUpdateMsgNode = n;
  return V3_ENoError;
}

V3_ESTATUS MM_CommitUpdateHeaderAsync(EVT_HANDLE evtHandle, MM_MESSAGE_ID aId) {
  MM_LOCK;
  if (pUpdateMsgNode == nullptr) {
    // Here the failure goes to the requester as an event while the call returns V3_ENoError, so
    // the return value alone does not show that the commit was accepted.
    mm_ReportError(evtHandle, V3_EHeaderUpdateFailed);
    return V3_ENoError;
  }
  if (pUpdateMsgNode->header.id != aId) {
    mm_ReportError(evtHandle, V3_EHeaderNotFound);
    return V3_ENoError;
  }
  // The slot is freed before queuing, so another update can begin before the handler runs, and it
  // stays free if queuing fails.
  pUpdateMsgNode = nullptr;
  EVT_HANDLE ctx = mm_NewContext(CommitUpdateHdrAsyncEvtHandler, evtHandle, IdData(aId));
  return ctx != nullptr ? Queue(ctx) : V3_EOutOfMemory;
}

V3_ESTATUS MM_CancelUpdateHeader(MM_MESSAGE_ID aId) {
  MM_LOCK;
  if (pUpdateMsgNode == nullptr) return V3_EHeaderUpdateFailed;
  // An id that does not match leaves the running update in place.
  if (pUpdateMsgNode->header.id != aId) return V3_EHeaderNotFound;
  pUpdateMsgNode = nullptr;
  return V3_ENoError;
}
