// Queries of the store: headers, bodies, listings, the search by server id,
// delivery reports and the field getters and setters.
#include <cstring>

#include "mm0int.h"

// Hands out a deep copy, which the caller owns, so later changes to the node do not reach it. The
// output is null after any failure past the null check.
V3_ESTATUS MM_RetrieveMessageHeader(MM_MESSAGE_ID aMesssageId, MM_S_MESSAGE_HEADER** appMessageHeader) {
  MM_LOCK;
  if (appMessageHeader == nullptr) return V3_ENullsForbidden;
  *appMessageHeader = nullptr;
  const MM_S_MESSAGE_NODE* n = mm_FindNode(aMesssageId);
  if (n == nullptr) return V3_EHeaderNotFound;
  *appMessageHeader = MM_DuplicateMessageHeader(&n->header);
  return *appMessageHeader != nullptr ? V3_ENoError : V3_EOutOfMemory;
}

// Joins the parts of the body file into one run of bytes. *apSize is the capacity on entry and the
// length on return; with apData null the capacity is ignored and just the length comes back. Parts
// of 300 and 200 bytes need a capacity of 500: with 499 nothing is copied, *apSize becomes 0 and
// the answer is V3_EOutOfMemory.
V3_ESTATUS MM_RetrieveMessageBody(MM_MESSAGE_ID aMessageId, MByte* apData, MDword* apSize) {
  MM_LOCK;
  if (apSize == nullptr) return V3_ENullsForbidden;
  const MM_S_MESSAGE_NODE* n = mm_FindNode(aMessageId);
  if (n == nullptr || n->fileHandle == 0) {
    *apSize = 0;
    return V3_EFileNotFound;
  }
  MM_S_MESSAGE_BODY_PART_LIST* list = nullptr;
  V3_ESTATUS r = ReadMessageBody(n->fileHandle, n->header.location, &list);
  if (r != V3_ENoError) {
    *apSize = 0;
    return r;
  }
  // Summed in 64 bits so that large parts cannot wrap to a small total that would pass the
  // capacity check below.
  u64 total = 0;
  for (const MM_S_MESSAGE_BODY_PART_NODE* p = list->pHead; p != nullptr; p = p->pNext) total += p->pMsgPart->size;
  if (apData != nullptr) {
    if (total > *apSize) {
      r = V3_EOutOfMemory;
    } else {
      MByte* at = apData;
      for (const MM_S_MESSAGE_BODY_PART_NODE* p = list->pHead; p != nullptr; p = p->pNext) {
        if (p->pMsgPart->size != 0) std::memcpy(at, p->pMsgPart->pData, p->pMsgPart->size);
        at += p->pMsgPart->size;
      }
    }
  }
  mm_FreePartList(list);
  *apSize = r == V3_ENoError ? static_cast<MDword>(total) : 0;
  return r;
}

V3_ESTATUS MM_UtilGetEncodedMmsMessageSize(MM_MESSAGE_ID aId, MDword* apSize) {
  if (apSize == nullptr) return V3_ENullsForbidden;
  *apSize = 0;
  return MM_RetrieveMessageBody(aId, nullptr, apSize);
}

// Builds a message from a copied header and the parts read from the body file. A failure after the
// first allocation leaves through FreeMessage, so the caller gets a whole message or null. A body
// with no parts is a success with a null array.
V3_ESTATUS MM_RetrieveMessageComplete(MM_S_MESSAGE** appMsg, MM_MESSAGE_ID aMessageId) {
  MM_LOCK;
  if (appMsg == nullptr) return V3_ENullsForbidden;
  *appMsg = nullptr;
  const MM_S_MESSAGE_NODE* n = mm_FindNode(aMessageId);
  if (n == nullptr) return V3_EHeaderNotFound;
  if (n->fileHandle == 0) return V3_EFileNotFound;
  auto* m = static_cast<MM_S_MESSAGE*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE)));
  if (m == nullptr) return V3_EOutOfMemory;
  m->memHdr.freeFunc = FreeMessage;
  m->pHeader = MM_DuplicateMessageHeader(&n->header);
  MM_S_MESSAGE_BODY_PART_LIST* list = nullptr;
  V3_ESTATUS r = m->pHeader != nullptr ? ReadMessageBody(n->fileHandle, n->header.location, &list) : V3_EOutOfMemory;
  if (r == V3_ENoError && list->numMessageParts != 0) {
    m->pBody.ppMessageParts = static_cast<MM_S_MESSAGE_PART_DATA**>(
        MMS_MemMgr_Callocate(list->numMessageParts, sizeof(MM_S_MESSAGE_PART_DATA*)));
    if (m->pBody.ppMessageParts == nullptr) {
      r = V3_EOutOfMemory;
    } else {
      for (MM_S_MESSAGE_BODY_PART_NODE* p = list->pHead; p != nullptr; p = p->pNext) {
        // The part moves from the list node to the message; the node's pointer is then cleared so
        // that mm_FreePartList does not release data the message now owns. The array was sized
        // from numMessageParts, which must therefore match the length of the chain.
        m->pBody.ppMessageParts[m->pBody.numMessageParts++] = p->pMsgPart;
        p->pMsgPart = nullptr;
      }
    }
  }
  mm_FreePartList(list);
  if (r != V3_ENoError) {
    FreeMessage(m);
    return r;
  }
  *appMsg = m;
  return V3_ENoError;
}

// ---- Listing ---------------------------------------------------------------------

namespace {

struct Entry {
  TIMESTAMP seconds;
  const MM_S_MESSAGE_NODE* node;
};

// Stable merge sort, largest time first; equal times keep list order.
void SortNewestFirst(Entry* a, Entry* tmp, MDword n) {
  // Sorted runs of `width` entries are merged in pairs into tmp, which needs room for n entries,
  // and copied back; then the width doubles. Times 3 5 5 1 4 become 5 3 | 5 1 | 4, then 5 5 3 1 |
  // 4, then 5 5 4 3 1. A last run without a partner is copied as it is, because mid and hi are
  // clipped to n.
  for (MDword width = 1; width < n; width *= 2) {
    for (MDword lo = 0; lo < n; lo += 2 * width) {
      const MDword mid = lo + width < n ? lo + width : n;
      const MDword hi = lo + 2 * width < n ? lo + 2 * width : n;
      MDword i = lo, j = mid, k = lo;
      while (i < mid && j < hi) tmp[k++] = a[j].seconds > a[i].seconds ? a[j++] : a[i++];
      while (i < mid) tmp[k++] = a[i++];
      while (j < hi) tmp[k++] = a[j++];
    }
    std::memcpy(a, tmp, n * sizeof(Entry));
  }
}

}  // namespace

// Lists copies of the headers that share at least one flag bit with aParams, newest first.
// MM_FLAG_INBOX | MM_FLAG_UNREAD (0x201) therefore also takes a read inbox message with flags
// 0x101. A mask of 0 matches nothing, and no match is a success with an empty list.
V3_ESTATUS MM_ListMessagesByParam(MM_S_MESSAGE_HEADER_LIST** appMessages, MM_LIST_PARAM aParams) {
  MM_LOCK;
  if (appMessages == nullptr) return V3_ENullsForbidden;
  *appMessages = nullptr;
  MDword count = 0;
  for (const MM_S_MESSAGE_NODE* n = mm_message_list.pHead; n != nullptr; n = n->pNext)
    if ((n->header.messageFlags & aParams) != 0) ++count;
  auto* l = static_cast<MM_S_MESSAGE_HEADER_LIST*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER_LIST)));
  if (l == nullptr) return V3_EOutOfMemory;
  l->memHdr.freeFunc = FreeMessageHdrList;
  if (count == 0) {
    *appMessages = l;
    return V3_ENoError;
  }
  l->ppList = static_cast<MM_S_MESSAGE_HEADER**>(MMS_MemMgr_Callocate(count, sizeof(MM_S_MESSAGE_HEADER*)));
  auto* e = static_cast<Entry*>(MMS_MemMgr_Allocate(2 * count * static_cast<MDword>(sizeof(Entry))));
  if (l->ppList == nullptr || e == nullptr) {
    MMS_MemMgr_Deallocate(e);
    FreeMessageHdrList(l);
    return V3_EOutOfMemory;
  }
  MDword k = 0;
  for (const MM_S_MESSAGE_NODE* n = mm_message_list.pHead; n != nullptr; n = n->pNext) {
    // Must stay the same test as in the counting pass, since count sized both arrays that k and i
    // index.
    if ((n->header.messageFlags & aParams) == 0) continue;
    e[k].seconds = 0;
    TIM_ConvertDateToSeconds(&e[k].seconds, &n->header.timestamp);
    e[k].node = n;
    ++k;
  }
  SortNewestFirst(e, e + count, count);
  V3_ESTATUS r = V3_ENoError;
  for (MDword i = 0; i < count && r == V3_ENoError; ++i) {
    l->ppList[i] = MM_DuplicateMessageHeader(&e[i].node->header);
    if (l->ppList[i] == nullptr) r = V3_EOutOfMemory;
  }
  // Set before the failure path, so that FreeMessageHdrList is told of the copies already made.
  // Slots after a failed copy are still null from the zeroed allocation.
  l->size = count;
  MMS_MemMgr_Deallocate(e);
  if (r != V3_ENoError) {
    FreeMessageHdrList(l);
    return r;
  }
  *appMessages = l;
  return V3_ENoError;
}

// ---- Server id and delivery reports -------------------------------------------------

namespace {

// The id without one leading '"' or '<' and one trailing '"' or '>'.
void Trim(const UCS2* s, const UCS2** b, MDword* n) {
  // The result points into s and is not terminated at its new end, so callers must use the length:
  // m1 in quotes gives length 2. The two ends need not match. A lone quote drops to length 0
  // first, and the second test of len then prevents a read before the text.
  MDword len = MMS_GetStringChars(s);
  if (len > 0 && (s[0] == '"' || s[0] == '<')) {
    ++s;
    --len;
  }
  if (len > 0 && (s[len - 1] == '"' || s[len - 1] == '>')) --len;
  *b = s;
  *n = len;
}

// Counts commas plus one: "a,b" gives 2 and "a,,b" gives 3. Empty entries count because the walk
// in MM_UtilSetDeliveryReport numbers them too, and the two must agree.
MDword Recipients(const UCS2* list) {
  if (list == nullptr || list[0] == 0) return 0;
  MDword n = 1;
  for (; *list != 0; ++list)
    if (*list == ',') ++n;
  return n;
}

}  // namespace

// Compares ids without their outer quotes or angle brackets, so "m1" in quotes finds a plain m1.
// The scan does not stop at a match: of several messages with the same id, the last in list order
// is returned.
MM_MESSAGE_ID MM_UtilMmsFindIdByServerId(const UCS2* apServerMessageId) {
  MM_LOCK;
  if (apServerMessageId == nullptr) return MM_ID_NOT_FOUND;
  const UCS2* a = nullptr;
  MDword an = 0;
  Trim(apServerMessageId, &a, &an);
  MM_MESSAGE_ID found = MM_ID_NOT_FOUND;
  for (const MM_S_MESSAGE_NODE* n = mm_message_list.pHead; n != nullptr; n = n->pNext) {
    if (!IsMMS(n->header.type) || n->header.messageTypeHeader.mms.pServerMessageId == nullptr) continue;
    const UCS2* b = nullptr;
    MDword bn = 0;
    Trim(n->header.messageTypeHeader.mms.pServerMessageId, &b, &bn);
    if (an == bn && std::memcmp(a, b, an * sizeof(UCS2)) == 0) found = n->header.id;
  }
  return found;
}

// Records the status of one recipient in the header under update. Recipients are numbered through
// To, Cc and Bcc in turn, one slot each. With To "a,b" and Cc "a" the slots are 0, 1 and 2: a
// first nonzero report for a fills slot 0, and a second one goes to slot 2. An address that
// matches no free slot is ignored with V3_ENoError.
V3_ESTATUS MM_UtilSetDeliveryReport(MM_MESSAGE_ID aId, const UCS2* apAddress, MM_E_STATUS aDeliveryStatus) {
  MM_LOCK;
  if (pUpdateMsgNode == nullptr) return V3_EHeaderUpdateFailed;
  if (pUpdateMsgNode->header.id != aId) return V3_EHeaderNotFound;
  if (!IsMMS(pUpdateMsgNode->header.type)) return V3_EHeaderUpdateFailed;
  if (apAddress == nullptr) return V3_ENullsForbidden;
  MM_S_MMS_MSG_HDR& m = pUpdateMsgNode->header.messageTypeHeader.mms;
  const UCS2* lists[3] = {m.pToList, m.pCcList, m.pBccList};
  MDword total = 0;
  for (const UCS2* l : lists) total += Recipients(l);
  MDword index = 0;
  bool found = false;
  for (const UCS2* l : lists) {
    if (found || l == nullptr || l[0] == 0) {
      if (!found) index += Recipients(l);
      continue;
    }
    for (const UCS2* entry = l;; ++index) {
      // Status 0 marks a slot without a report. With no array yet each slot is free; once there is
      // one, numbers at or past dwEntryCount are not, so a match stays inside the array.
      const bool free = m.deliveryReports.pEntries == nullptr ||
                        (index < m.deliveryReports.dwEntryCount && m.deliveryReports.pEntries[index] == 0);
      if (free && DeviceCompareAddresses(entry, apAddress)) {
        found = true;
        break;
      }
      while (*entry != 0 && *entry != ',') ++entry;
      // The break skips the loop's own ++index, so the last entry of this list is counted here and
      // the next list starts at the right number.
      if (*entry == 0) {
        ++index;
        break;
      }
      ++entry;
    }
  }
  if (!found) return V3_ENoError;
  if (m.deliveryReports.pEntries == nullptr) {
    m.deliveryReports.pEntries = static_cast<MM_E_STATUS*>(MMS_MemMgr_Callocate(total, 1));
    if (m.deliveryReports.pEntries == nullptr) return V3_EOutOfMemory;
    m.deliveryReports.dwEntryCount = total;
  }
  if (index < m.deliveryReports.dwEntryCount) m.deliveryReports.pEntries[index] = aDeliveryStatus;
  return V3_ENoError;
}

// Drops the array, so the next report allocates one sized to the recipient lists as they are then.
// Without a matching header under update nothing changes and the answer is still V3_ENoError.
V3_ESTATUS MM_UtilClearDeliveryReports(MM_MESSAGE_ID aId) {
  MM_LOCK;
  if (pUpdateMsgNode != nullptr && pUpdateMsgNode->header.id == aId && IsMMS(pUpdateMsgNode->header.type)) {
    MM_S_MMS_MSG_HDR& m = pUpdateMsgNode->header.messageTypeHeader.mms;
    MMS_MemMgr_Deallocate(m.deliveryReports.pEntries);
    m.deliveryReports = {};
  }
  return V3_ENoError;
}

// ---- Getters and setters ------------------------------------------------------------------

namespace {

// The pointer handed out is into the node itself, so the getters use it under MM_LOCK. With
// mmsOnly a short message counts as not found, which keeps the mms member of the union from being
// read for it.
V3_ESTATUS Lookup(MM_MESSAGE_ID aId, bool mmsOnly, const MM_S_MESSAGE_HEADER** h) {
  const MM_S_MESSAGE_NODE* n = mm_FindNode(aId);
  if (n == nullptr || (mmsOnly && !IsMMS(n->header.type))) return V3_EHeaderNotFound;
  *h = &n->header;
  return V3_ENoError;
}

V3_ESTATUS GetString(const UCS2* s, MSafeString* out) {
  out->memHeader.freeFunc = StaticSafeStringDestructor;
  out->size = 0;
  out->pString = nullptr;
  if (s == nullptr) return V3_ENoError;
  out->pString = MMS_CreateCopyString(s);
  if (out->pString == nullptr) return V3_EOutOfMemory;
  // In bytes and with the terminator: a text of 3 units gives 8.
  out->size = (MMS_GetStringChars(s) + 1) * 2;
  return V3_ENoError;
}

// Gives a setter the header only if aId is the message now under update. *h is not written on
// failure, so callers test the status first.
V3_ESTATUS Updating(MM_MESSAGE_ID aId, bool mmsOnly, MM_S_MESSAGE_HEADER** h) {
  if (pUpdateMsgNode == nullptr) return V3_EHeaderUpdateFailed;
  if (pUpdateMsgNode->header.id != aId) return V3_EHeaderNotFound;
  if (mmsOnly && !IsMMS(pUpdateMsgNode->header.type)) return V3_EHeaderUpdateFailed;
  *h = &pUpdateMsgNode->header;
  return V3_ENoError;
}

// Puts a new string in a field of the header under update, unless the
// record would no longer fit its 16-bit length (then V3_EInvalidArgument,
// the field as it was).
V3_ESTATUS mm_Replace(UCS2** field, UCS2* copy) {
  UCS2* old = *field;
  *field = copy;
  // CalculateNodeSize measures the node, so the new string has to be in place first, and the old
  // one is kept until the size is accepted. The copy is stored or released here, so callers must
  // not touch it afterwards.
  if (CalculateNodeSize(pUpdateMsgNode) > 0xFFFF) {
    *field = old;
    MMS_MemMgr_Deallocate(copy);
    return V3_EInvalidArgument;
  }
  MMS_MemMgr_Deallocate(old);
  return V3_ENoError;
}

// A copy of `size` bytes of the argument, zero-terminated; the argument's
// buffer is released.
V3_ESTATUS SetString(UCS2** field, MSafeString& arg) {
  UCS2* copy = nullptr;
  V3_ESTATUS r = V3_ENoError;
  // A null argument or one under 2 bytes leaves copy null, which clears the field. An odd size is
  // rounded down: 5 bytes give 2 units. The extra unit allocated holds the terminator, which the
  // argument need not bring.
  if (arg.pString != nullptr && arg.size >= 2) {
    const MDword units = arg.size / 2;
    copy = static_cast<UCS2*>(MMS_MemMgr_Allocate((units + 1) * 2));
    if (copy == nullptr) {
      r = V3_EOutOfMemory;
    } else {
      std::memcpy(copy, arg.pString, units * 2);
      copy[units] = 0;
    }
  }
  MMS_MemMgr_Deallocate(arg.pString);
  if (r != V3_ENoError) return r;
  return mm_Replace(field, copy);
}


}  // namespace

// mmstore.h expands the list in mmstoreacc.h into prototypes with macros of these names; here the
// same list becomes the bodies, so both signatures must match. A failed getter leaves *apArg
// untouched.
#define MM_GET(name, T, field, mms)                              \
  V3_ESTATUS name(MM_MESSAGE_ID aId, T* apArg) {                 \
    MM_LOCK;                                                     \
    if (apArg == nullptr) return V3_ENullsForbidden;             \
    const MM_S_MESSAGE_HEADER* h = nullptr;                      \
    const V3_ESTATUS r = Lookup(aId, mms, &h);                   \
    if (r == V3_ENoError) *apArg = h->field;                     \
    return r;                                                    \
  }
#define MM_GETS(name, field, mms)                                \
  V3_ESTATUS name(MM_MESSAGE_ID aId, MSafeString* apArg) {       \
    MM_LOCK;                                                     \
    if (apArg == nullptr) return V3_ENullsForbidden;             \
    const MM_S_MESSAGE_HEADER* h = nullptr;                      \
    const V3_ESTATUS r = Lookup(aId, mms, &h);                   \
    if (r != V3_ENoError) {                                      \
      apArg->size = 0;                                           \
      apArg->pString = nullptr;                                  \
      return r;                                                  \
    }                                                            \
    return GetString(h->field, apArg);                           \
  }
#define MM_SET(name, T, field, mms)                              \
  V3_ESTATUS name(MM_MESSAGE_ID aId, T aArg) {                   \
    MM_S_MESSAGE_HEADER* h = nullptr;                            \
    const V3_ESTATUS r = Updating(aId, mms, &h);                 \
    if (r == V3_ENoError) h->field = aArg;                       \
    return r;                                                    \
  }
// The setter owns the argument's buffer from the call on, so a refused update releases it here;
// otherwise SetString does.
#define MM_SETS(name, field, mms)                                \
  V3_ESTATUS name(MM_MESSAGE_ID aId, MSafeString aArg) {         \
    MM_S_MESSAGE_HEADER* h = nullptr;                            \
    const V3_ESTATUS r = Updating(aId, mms, &h);                 \
    if (r != V3_ENoError) {                                      \
      MMS_MemMgr_Deallocate(aArg.pString);                       \
      return r;                                                  \
    }                                                            \
    return SetString(&h->field, aArg);                           \
  }
#include "mmstoreacc.h"

V3_ESTATUS MM_UtilSetFolder(MM_MESSAGE_ID aId, MM_E_MESSAGE_LOCATION aArg) {
  MM_S_MESSAGE_HEADER* h = nullptr;
  V3_ESTATUS r = Updating(aId, false, &h);
  if (r != V3_ENoError) return r;
  // The body file moves first and location changes only if that succeeded, so the header does not
  // name a folder the file failed to reach.
  if (pUpdateMsgNode->fileHandle != 0) r = RenameMoveMessage(pUpdateMsgNode->fileHandle, aArg, h->location);
  if (r == V3_ENoError) h->location = aArg;
  return r;
}

namespace {

// Unlike SetString, leaves the argument with the caller. Null clears the field; without memory the
// field keeps its old value.
V3_ESTATUS SetZString(UCS2** field, const UCS2* s) {
  UCS2* copy = nullptr;
  if (s != nullptr) {
    copy = MMS_CreateCopyString(s);
    if (copy == nullptr) return V3_EOutOfMemory;
  }
  return mm_Replace(field, copy);
}

}  // namespace

V3_ESTATUS MM_UtilSetReplyChargingID(MM_MESSAGE_ID aId, const UCS2* apArg) {
  // Its results differ from the other setters'.
  if (pUpdateMsgNode == nullptr) return V3_EHeaderNotFound;
  // Updating would answer the other way round: V3_EHeaderUpdateFailed with no update open and
  // V3_EHeaderNotFound for another id.
  if (pUpdateMsgNode->header.id != aId || !IsMMS(pUpdateMsgNode->header.type)) return V3_EHeaderUpdateFailed;
  return SetZString(&pUpdateMsgNode->header.messageTypeHeader.mms.pReplyChargingID, apArg);
}

V3_ESTATUS MM_UtilSetName(MM_MESSAGE_ID aId, const UCS2* apArg) {
  MM_S_MESSAGE_HEADER* h = nullptr;
  // pName is in the common part of the header, yet true limits this setter to multimedia messages;
  // a short one gets V3_EHeaderUpdateFailed.
  const V3_ESTATUS r = Updating(aId, true, &h);
  if (r != V3_ENoError) return r;
  return SetZString(&h->pName, apArg);
}
