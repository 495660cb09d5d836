// Message nodes and headers: copies, release, flags, ids and the contexts of
// the asynchronous steps.
#include <cstring>

#include "mm0int.h"

// Holds the message list in memory and the code that builds, copies and frees what hangs from it.
// Nodes start zeroed, join at the tail and must be unlinked before they are released, because a
// release does not touch the list. Headers own their strings and arrays, so copies are deep and a
// failed copy leaves nothing owned behind. Asynchronous steps carry a context; its handler frees
// it, undoes a creation that failed and answers the parent handle. That handler takes the engine
// lock, the list functions themselves take none.
MM_S_MESSAGE_LIST mm_message_list;
// Borrowed pointer to a listed node; mm_Unlink and MM_EmptyList reset it so that it does not
// outlive the node.
MM_S_MESSAGE_NODE* pUpdateMsgNode;

// ---- Strings and headers ----------------------------------------------------

UCS2* mm_CopyString(const UCS2* apSrc) {
  // Null stays null, so a null result means lack of memory only when the source was not null.
  if (apSrc == nullptr) return nullptr;
  return MMS_CreateCopyString(apSrc);
}

namespace {

// Copies *pp (kept when null); false without memory (*pp null then).
bool Dup(UCS2** pp) {
  // After a struct copy *pp still points at the source's string, so it is replaced and not freed.
  if (*pp == nullptr) return true;
  *pp = MMS_CreateCopyString(*pp);
  return *pp != nullptr;
}

void Free(UCS2** pp) {
  MMS_MemMgr_Deallocate(*pp);
  *pp = nullptr;
}

template <typename T>
bool DupArray(T** pp, MDword n) {
  // An empty array becomes null without a free, since the pointer still belongs to the source.
  if (*pp == nullptr || n == 0) {
    *pp = nullptr;
    return true;
  }
  T* p = static_cast<T*>(MMS_MemMgr_Allocate(n * static_cast<MDword>(sizeof(T))));
  // Copies bytes only: pointers inside the elements stay the source's until the caller duplicates
  // them.
  if (p != nullptr) std::memcpy(p, *pp, n * sizeof(T));
  *pp = p;
  return p != nullptr;
}

enum { MMS_STRINGS = 10 };
void MmsStrings(MM_S_MMS_MSG_HDR& m, UCS2** s[MMS_STRINGS]) {
  // Release and copy share this table; a string left out would leak on release and be shared after
  // a copy.
  s[0] = &m.pMmsTransactionId;
  s[1] = &m.pServerMessageId;
  s[2] = &m.pContentType;
  s[3] = &m.pFrom;
  s[4] = &m.pToList;
  s[5] = &m.pCcList;
  s[6] = &m.pBccList;
  s[7] = &m.pSubject;
  s[8] = &m.pUrl;
  s[9] = &m.pReplyChargingID;
}

}  // namespace

void mm_ReleaseTypeHeader(MESSAGE_TYPE aType, MM_U_TYPE_HEADER* apHdr) {
  // The type picks the union member, so it must be the one the header was filled with.
  if (IsSMS(aType)) {
    Free(&apHdr->sms.pszAddress);
    return;
  }
  if (!IsMMS(aType)) return;
  MM_S_MMS_MSG_HDR& m = apHdr->mms;
  UCS2** s[MMS_STRINGS];
  MmsStrings(m, s);
  for (UCS2** p : s) Free(p);
  MMS_MemMgr_Deallocate(m.deliveryReports.pEntries);
  m.deliveryReports = {};
  // The entries' strings go first, because the array holds their pointers.
  if (m.previouslySentBy.pEntries != nullptr)
    for (MDword i = 0; i < m.previouslySentBy.dwEntryCount; ++i)
      MMS_MemMgr_Deallocate(m.previouslySentBy.pEntries[i].pValue);
  MMS_MemMgr_Deallocate(m.previouslySentBy.pEntries);
  m.previouslySentBy = {};
  MMS_MemMgr_Deallocate(m.previouslySentDate.pEntries);
  m.previouslySentDate = {};
}

V3_ESTATUS mm_CopyTypeHeader(MESSAGE_TYPE aType, MM_U_TYPE_HEADER* apDst, const MM_U_TYPE_HEADER* apSrc) {
  if (IsSMS(aType)) {
    // Clears the whole union, so that bytes beyond the sms member keep no old content.
    std::memset(apDst, 0, sizeof *apDst);
    apDst->sms = apSrc->sms;
    if (Dup(&apDst->sms.pszAddress)) return V3_ENoError;
    return V3_EOutOfMemory;
  }
  *apDst = *apSrc;
  if (!IsMMS(aType)) {
    std::memset(apDst, 0, sizeof *apDst);
    return V3_ENoError;
  }
  MM_S_MMS_MSG_HDR& m = apDst->mms;
  bool ok = true;
  UCS2** s[MMS_STRINGS];
  MmsStrings(m, s);
  // Goes on after a failure: every pointer must be a copy or null before the release below, which
  // would otherwise free strings of the source.
  for (UCS2** p : s)
    if (!Dup(p)) ok = false;
  if (!DupArray(&m.deliveryReports.pEntries, m.deliveryReports.dwEntryCount)) ok = false;
  if (m.deliveryReports.pEntries == nullptr) m.deliveryReports.dwEntryCount = 0;
  if (!DupArray(&m.previouslySentDate.pEntries, m.previouslySentDate.dwEntryCount)) ok = false;
  if (m.previouslySentDate.pEntries == nullptr) m.previouslySentDate.dwEntryCount = 0;
  if (!DupArray(&m.previouslySentBy.pEntries, m.previouslySentBy.dwEntryCount)) {
    ok = false;
  } else {
    for (MDword i = 0; i < m.previouslySentBy.dwEntryCount; ++i)
      if (!Dup(&m.previouslySentBy.pEntries[i].pValue)) {
        // Later entries still hold source pointers. With 4 entries and a failure at 1, entries 1
        // to 3 become null and only the copy in entry 0 is left to free.
        for (MDword k = i; k < m.previouslySentBy.dwEntryCount; ++k) m.previouslySentBy.pEntries[k].pValue = nullptr;
        ok = false;
        break;
      }
  }
  if (m.previouslySentBy.pEntries == nullptr) m.previouslySentBy.dwEntryCount = 0;
  if (ok) return V3_ENoError;
  mm_ReleaseTypeHeader(aType, apDst);
  return V3_EOutOfMemory;
}

// Overwrites apDst without releasing it, so apDst must own nothing yet. After a failure it owns no
// strings or arrays, though its plain fields are copied.
V3_ESTATUS CopyMessageHeader(MM_S_MESSAGE_HEADER* apDst, const MM_S_MESSAGE_HEADER* apSrc) {
  *apDst = *apSrc;
  // Drops the source's name before the first step that can fail.
  apDst->pName = nullptr;
  if (mm_CopyTypeHeader(apSrc->type, &apDst->messageTypeHeader, &apSrc->messageTypeHeader) != V3_ENoError) {
    apDst->messageTypeHeader = MM_U_TYPE_HEADER{};
    return V3_EOutOfMemory;
  }
  if (apSrc->pName != nullptr) {
    apDst->pName = MMS_CreateCopyString(apSrc->pName);
    if (apDst->pName == nullptr) {
      mm_ReleaseTypeHeader(apDst->type, &apDst->messageTypeHeader);
      return V3_EOutOfMemory;
    }
  }
  return V3_ENoError;
}

// Frees what the header owns but not the struct, which suits a header embedded in a node.
void MM_ReleaseHeaderFields(MM_S_MESSAGE_HEADER* apHdr) {
  if (apHdr == nullptr) return;
  mm_ReleaseTypeHeader(apHdr->type, &apHdr->messageTypeHeader);
  Free(&apHdr->pName);
}

void MM_FreeMessageHeader(void* apHdr) {
  auto* h = static_cast<MM_S_MESSAGE_HEADER*>(apHdr);
  if (h == nullptr) return;
  MM_ReleaseHeaderFields(h);
  MMS_MemMgr_Deallocate(h);
}

MM_S_MESSAGE_HEADER* MM_DuplicateMessageHeader(const MM_S_MESSAGE_HEADER* apSrc) {
  auto* h = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
  if (h == nullptr) return nullptr;
  if (CopyMessageHeader(h, apSrc) != V3_ENoError) {
    // A failed copy owns nothing, so freeing the bare block is enough.
    MMS_MemMgr_Deallocate(h);
    return nullptr;
  }
  // Must follow the copy, which overwrites memHdr with the source's.
  h->memHdr.freeFunc = MM_FreeMessageHeader;
  return h;
}

// ---- Parts --------------------------------------------------------------------

MM_S_MESSAGE_PART* MM_CreateMessagePart(MESSAGE_TYPE aType, MM_MESSAGE_ID aId, const MByte* apData, u32 aSize) {
  auto* p = static_cast<MM_S_MESSAGE_PART*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_PART)));
  if (p == nullptr) return nullptr;
  p->memHdr.freeFunc = MM_FreeMessagePart;
  p->id = aId;
  p->type = aType;
  p->pData = static_cast<MM_S_MESSAGE_PART_DATA*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_PART_DATA)));
  if (p->pData == nullptr) {
    // The part was zeroed, so MM_FreeMessagePart can take it half built.
    MM_FreeMessagePart(p);
    return nullptr;
  }
  // With size 0 the data struct exists but has a null pointer, and apData is not read.
  if (aSize != 0) {
    p->pData->pData = static_cast<MByte*>(MMS_MemMgr_Allocate(aSize));
    if (p->pData->pData == nullptr) {
      MM_FreeMessagePart(p);
      return nullptr;
    }
    std::memcpy(p->pData->pData, apData, aSize);
    p->pData->size = aSize;
  }
  return p;
}

void MM_FreeMessagePart(void* apPart) {
  auto* p = static_cast<MM_S_MESSAGE_PART*>(apPart);
  if (p == nullptr) return;
  if (p->pHeader != nullptr) {
    mm_ReleaseTypeHeader(p->type, p->pHeader);
    MMS_MemMgr_Deallocate(p->pHeader);
  }
  if (p->pData != nullptr) {
    MMS_MemMgr_Deallocate(p->pData->pData);
    MMS_MemMgr_Deallocate(p->pData);
  }
  MMS_MemMgr_Deallocate(p);
}

void mm_FreePartList(MM_S_MESSAGE_BODY_PART_LIST* apList) {
  if (apList == nullptr) return;
  MM_S_MESSAGE_BODY_PART_NODE* n = apList->pHead;
  while (n != nullptr) {
    MM_S_MESSAGE_BODY_PART_NODE* next = n->pNext;
    if (n->pMsgPart != nullptr) {
      // Here pData is a single block, unlike the struct with an inner block that
      // MM_FreeMessagePart takes apart.
      MMS_MemMgr_Deallocate(n->pMsgPart->pData);
      MMS_MemMgr_Deallocate(n->pMsgPart);
    }
    MMS_MemMgr_Deallocate(n);
    n = next;
  }
  MMS_MemMgr_Deallocate(apList);
}

void FreeMessage(void* apMsg) {
  auto* m = static_cast<MM_S_MESSAGE*>(apMsg);
  if (m == nullptr) return;
  MM_FreeMessageHeader(m->pHeader);
  if (m->pBody.ppMessageParts != nullptr) {
    for (MDword i = 0; i < m->pBody.numMessageParts; ++i) {
      // Null slots are skipped, so a partly filled array can be freed too.
      if (m->pBody.ppMessageParts[i] == nullptr) continue;
      MMS_MemMgr_Deallocate(m->pBody.ppMessageParts[i]->pData);
      MMS_MemMgr_Deallocate(m->pBody.ppMessageParts[i]);
    }
    MMS_MemMgr_Deallocate(m->pBody.ppMessageParts);
  }
  MMS_MemMgr_Deallocate(m);
}

void FreeMessageHdrList(void* apList) {
  auto* l = static_cast<MM_S_MESSAGE_HEADER_LIST*>(apList);
  if (l == nullptr) return;
  if (l->ppList != nullptr) {
    for (MDword i = 0; i < l->size; ++i) MM_FreeMessageHeader(l->ppList[i]);
    MMS_MemMgr_Deallocate(l->ppList);
  }
  MMS_MemMgr_Deallocate(l);
}

// ---- Flags and ids --------------------------------------------------------------

void ConstructMessageFlag(MM_S_MESSAGE_HEADER* apHdr) {
  // Everything outside the kept bits is rebuilt from the fields, so the two flags of a pair such
  // as read and unread do not pile up. Call this after changing any field it reads.
  u32 f = apHdr->messageFlags & MM_FLAGS_KEPT;
  if (apHdr->location < MT_NUM_LOCATIONS) f |= kMmFolderFlag[apHdr->location];
  f |= apHdr->read ? MM_FLAG_READ : MM_FLAG_UNREAD;
  f |= apHdr->complete ? MM_FLAG_COMPLETE : MM_FLAG_INCOMPLETE;
  f |= apHdr->drmSet != 0 ? MM_FLAG_DRM : MM_FLAG_NO_DRM;
  if (IsMMS(apHdr->type)) {
    const MM_S_MMS_MSG_HDR& m = apHdr->messageTypeHeader.mms;
    f |= m.delivered ? MM_FLAG_DELIVERED : MM_FLAG_NOT_DELIVERED;
    // The bound keeps a status read from the index inside the five-entry table.
    if (m.sentStatus <= ESsSendCancelled) f |= kMmSentStatusFlag[m.sentStatus];
    f |= m.pendingAck ? MM_FLAG_PENDING_ACK : MM_FLAG_NO_PENDING_ACK;
    f |= m.retrieved ? MM_FLAG_RETRIEVED : MM_FLAG_NOT_RETRIEVED;
  }
  apHdr->messageFlags = f;
}

void SetMessageUpdateType(MM_S_MESSAGE_HEADER* apHdr, MM_E_UPDATETYPE aType) {
  // updateType exists only in the mms member; for another type the write would land in foreign
  // union bytes.
  if (IsMMS(apHdr->type)) apHdr->messageTypeHeader.mms.updateType = aType;
}

namespace {

bool IdInUse(MM_MESSAGE_ID id) { return mm_FindNode(id) != nullptr; }

}  // namespace

// SearhForNextID: the first free id from the candidate on, wrapping past
// 0xFFFFFFFE to 2.
MM_MESSAGE_ID GenerateMessageID() {
  if (mm_message_list.pTail == nullptr) return MM_FIRST_MESSAGE_ID;
  // The tail need not have the highest id, so each candidate is looked up: tail 9 with 10 in use
  // gives 11. The id is not reserved; a second call before mm_Append can give the same one.
  MM_MESSAGE_ID c = mm_message_list.pTail->header.id + 1;
  for (;;) {
    if (c > 0xFFFFFFFEu || c < MM_FIRST_MESSAGE_ID) c = MM_FIRST_MESSAGE_ID;
    if (!IdInUse(c)) return c;
    ++c;
  }
}

// ---- Nodes ------------------------------------------------------------------------

MM_S_MESSAGE_NODE* mm_FindNode(MM_MESSAGE_ID aId) {
  // Linear search; the node stays owned by the list.
  for (MM_S_MESSAGE_NODE* n = mm_message_list.pHead; n != nullptr; n = n->pNext)
    if (n->header.id == aId) return n;
  return nullptr;
}

MM_S_MESSAGE_NODE* mm_NewNode() {
  return static_cast<MM_S_MESSAGE_NODE*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_NODE)));
}

void mm_Append(MM_S_MESSAGE_NODE* apNode) {
  // The node must not be linked already, since both its links are overwritten.
  apNode->pNext = nullptr;
  apNode->pPrev = mm_message_list.pTail;
  if (mm_message_list.pTail != nullptr)
    mm_message_list.pTail->pNext = apNode;
  else
    mm_message_list.pHead = apNode;
  mm_message_list.pTail = apNode;
  ++mm_message_list.numMessages;
}

// The node must be in the list: one with null links would set head and tail to null and lose all
// the others. Its memory stays with the caller.
void mm_Unlink(MM_S_MESSAGE_NODE* apNode) {
  if (apNode->pPrev != nullptr)
    apNode->pPrev->pNext = apNode->pNext;
  else
    mm_message_list.pHead = apNode->pNext;
  if (apNode->pNext != nullptr)
    apNode->pNext->pPrev = apNode->pPrev;
  else
    mm_message_list.pTail = apNode->pPrev;
  apNode->pNext = apNode->pPrev = nullptr;
  --mm_message_list.numMessages;
  if (pUpdateMsgNode == apNode) pUpdateMsgNode = nullptr;
}

void mm_ReleaseBodyList(MM_S_MESSAGE_NODE* apNode) {
  mm_FreePartList(apNode->pbodyList);
  apNode->pbodyList = nullptr;
}

// Does not unlink; a listed node has to pass through mm_Unlink first.
void mm_ReleaseNode(MM_S_MESSAGE_NODE* apNode) {
  if (apNode == nullptr) return;
  MM_ReleaseHeaderFields(&apNode->header);
  mm_ReleaseBodyList(apNode);
  MMS_MemMgr_Deallocate(apNode);
}

void MM_EmptyList() {
  MM_S_MESSAGE_NODE* n = mm_message_list.pHead;
  while (n != nullptr) {
    MM_S_MESSAGE_NODE* next = n->pNext;
    mm_ReleaseNode(n);
    n = next;
  }
  mm_message_list = {};
  pUpdateMsgNode = nullptr;
}

// ---- Contexts and completions ------------------------------------------------------

EVT_HANDLE mm_NewContext(EVT_HANDLER handler, EVT_HANDLE parent, void* pData) {
  auto* c = static_cast<EVT_STRUCT*>(MMS_MemMgr_Callocate(1, sizeof(EVT_STRUCT)));
  // userFlag starts at 0, which MM_EventHandler takes as no new node; a creator has to set 1
  // itself.
  if (c == nullptr) return nullptr;
  c->handler = handler;
  c->parentEvtHandle = parent;
  c->pData = pData;
  return c;
}

void mm_FreeContext(EVT_HANDLE ctx) { MMS_MemMgr_Deallocate(ctx); }

V3_ESTATUS mm_Post(V3_EVENT_ID id, MESSAGE_PARAM param, EVT_HANDLE h) {
  return DVT_TracePostMessage(id, 1, param, h, __LINE__, __FILE__);
}

namespace {

// A completion that cannot be queued is delivered at once, so that it is
// not lost.
void Deliver(V3_EVENT_ID id, MESSAGE_PARAM param, EVT_HANDLE requester) {
  if (requester == nullptr) return;
  // The direct call runs on the caller's stack, so under MM_EventHandler the requester is entered
  // with the engine lock held.
  if (mm_Post(id, param, requester) != V3_ENoError && requester->handler != nullptr)
    requester->handler(id, 1, param, requester);
}

}  // namespace

void mm_ReportError(EVT_HANDLE requester, V3_ESTATUS status) {
  // The low 11 bits of the status travel on top of the base; MM_EventHandler masks with 0x7FF to
  // get them back.
  Deliver(V3_EBNX_OpError, MM_OP_ERROR_BASE + (static_cast<u32>(status) & 0x7FFu), requester);
}

void mm_ReportDone(EVT_HANDLE requester, MESSAGE_PARAM param) { Deliver(V3_EBNX_FileOpDone, param, requester); }

// userFlag 1: the id in pData is a new node that leaves the list again when
// the index could not be written.
V3_ESTATUS MM_EventHandler(V3_EVENT_ID aeId, V3_EVENT_TYPE, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle) {
  MM_LOCK;
  // Everything needed is copied out before the context is freed.
  const MESSAGE_PARAM vl_Param = static_cast<MESSAGE_PARAM>(reinterpret_cast<uintptr_t>(aevtHandle->pData));
  const EVT_HANDLE vl_Requester = aevtHandle->parentEvtHandle;
  const bool vl_Created = aevtHandle->userFlag == 1;
  mm_FreeContext(aevtHandle);
  if (aeId == V3_EBNX_FileOpDone && amParam == V3_ENoError) {
    mm_ReportDone(vl_Requester, vl_Param);
    return V3_ENoError;
  }
  // A file completion carries its status in the low 16 bits, an error event in the low 11.
  const V3_ESTATUS vl_Status =
      aeId == V3_EBNX_FileOpDone ? static_cast<V3_ESTATUS>(amParam & 0xFFFF) : static_cast<V3_ESTATUS>(amParam & 0x7FF);
  if (vl_Created) {
    // Looks the node up by id, as it may have left the list while the write was pending.
    MM_S_MESSAGE_NODE* n = mm_FindNode(vl_Param);
    if (n != nullptr) {
      mm_Unlink(n);
      mm_ReleaseNode(n);
    }
  }
  mm_ReportError(vl_Requester, vl_Status);
  return V3_ENoError;
}

EVT_HANDLE mm_CompletionContext(EVT_HANDLE requester, MESSAGE_PARAM param) {
  // pData carries the number itself and not an address, so nothing has to be freed with it.
  return mm_NewContext(MM_EventHandler, requester, reinterpret_cast<void*>(static_cast<uintptr_t>(param)));
}
