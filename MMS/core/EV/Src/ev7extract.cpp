// The extractable list: each slide's image and sound, its text objects and
// the message's attachments, with the names offered for saving.
#include <cstring>

#include "ev0int.h"

namespace {

// Builds the list of what can be saved from a message and releases it again. ExtractableList walks
// the slides, has their image and sound described by the object manager or the message parser,
// collects the text objects and then adds the attachments. Names are copied, so the list owns them
// after the source attributes are freed. Release goes through FreeExtractableInMessage, which
// calls the release function stored in a slide entry; a build that fails halfway uses the same
// path through ReleaseAll. Both release functions hold the event queue's critical section while
// they work.
struct Lock {
  Lock() { TraceDeviceEnterCriticalSection(evtQueueSync, __LINE__, __FILE__); }
  ~Lock() { TraceDeviceLeaveCriticalSection(evtQueueSync, __LINE__, __FILE__); }
};

// Adds room for the terminator, which the caller writes.
UCS2* NewString(MDword chars) {
  return static_cast<UCS2*>(MMS_MemMgr_Allocate((chars + 1) * static_cast<MDword>(sizeof(UCS2))));
}

bool IsDotName(const UCS2* n) {
  return n != nullptr && n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0));
}

// Frees the name and not the record, because attachment records are elements of one array.
void FreeObjectInfo(EV_S_OBJECT_INFO* info) {
  if (info == nullptr) return;
  MMS_MemMgr_Deallocate(info->pObjectName);
  info->pObjectName = nullptr;
}

// The name of a message part: its name, location or id (without < >), "?"
// with none. A name a file could not carry (a bad character, "." or "..")
// is replaced by the parser's generated one.
V3_ESTATUS NamePart(const PP_S_OBJECT_ATTRIB* a, PP_MESSAGE_HANDLE h, UCS2** out) {
  static const UCS2 kUnknown[] = {'?', 0};
  UCS2* stripped = nullptr;
  const UCS2* name = a->pObjectName;
  if (name == nullptr) name = a->pContentLoc;
  if (name == nullptr && a->pContentId != nullptr) {
    if (a->pContentId[0] == '<') {
      // The stripped id is a copy, held until the final name has been made from it.
      stripped = StripLTGTChars(a->pContentId);
      if (stripped == nullptr) return V3_EOutOfMemory;
      name = stripped;
    } else {
      name = a->pContentId;
    }
  }
  if (name == nullptr) name = kUnknown;
  V3_ESTATUS r;
  if (BadCharsPresentInMimeName(name) || IsDotName(name)) {
    r = ShortenFilenameMsgId(out, name, h, a->contentType);
  } else {
    r = _SetObjectName(out, name, 0);
  }
  MMS_MemMgr_Deallocate(stripped);
  return r;
}

// Describes one object (slide media or attachment) into a cleared record.
V3_ESTATUS Describe(PP_E_OBJECT_SRC_TYPE source, PP_OBJECT_ID id, PP_MESSAGE_HANDLE h, EV_S_OBJECT_INFO* info) {
  // Both branches copy the name before the attributes are released, because the name belongs to
  // them.
  info->ObjectSource = source;
  if (source == EMediaManager) {
    Q7_S_OBJECT_ATTRIB* a = nullptr;
    V3_ESTATUS r = OM_GetAttrib(id, &a);
    if (r != V3_ENoError) return r;
    info->ObjectType = static_cast<u16>(a->type);
    info->ObjectSize = a->objectSize;
    info->DrmInfo = a->drmInfo;
    info->ObjectId.omObjectId = a->objectId;
    // A length of 0 makes _SetObjectName measure the string itself.
    r = _SetObjectName(&info->pObjectName, a->objectFile.pFileName, a->objectFile.fileNameLen);
    if (a->memHdr.freeFunc != nullptr) a->memHdr.freeFunc(a);
    return r;
  }
  if (source == EMessageParser) {
    PP_S_OBJECT_ATTRIB* a = nullptr;
    V3_ESTATUS r = PP_GetObjectAttributes(h, id, &a);
    if (r != V3_ENoError) return r;
    info->ObjectType = static_cast<u16>(a->contentType);
    info->ObjectSize = a->objectSize;
    info->DrmInfo = a->DRMBit;
    info->ObjectId.ppObjectId = a->objId;
    r = NamePart(a, h, &info->pObjectName);
    if (a->oms.freeFunc != nullptr) a->oms.freeFunc(a);
    return r;
  }
  // Other sources give V3_EInvalidAttrib, an error that ExtractableList passes over without giving
  // up the list.
  return V3_EInvalidAttrib;
}

// A slide's image or sound into *slot (null on any failure).
V3_ESTATUS AssignMedia(PP_E_OBJECT_SRC_TYPE source, PP_OBJECT_ID id, PP_MESSAGE_HANDLE h, EV_S_OBJECT_INFO** slot) {
  // Cleared memory gives a null name, so a failure before the name is set leaves nothing wrong to
  // free.
  auto* info = static_cast<EV_S_OBJECT_INFO*>(MMS_MemMgr_Callocate(1, sizeof(EV_S_OBJECT_INFO)));
  if (info == nullptr) return V3_EOutOfMemory;
  const V3_ESTATUS r = Describe(source, id, h, info);
  if (r != V3_ENoError) {
    FreeObjectInfo(info);
    MMS_MemMgr_Deallocate(info);
    info = nullptr;
  }
  *slot = info;
  return r;
}

V3_ESTATUS AssignAttachAttrib(const PP_S_LINK_LIST_NODE* list, PP_MESSAGE_HANDLE h, EV_S_EXTRACTABLE_IN_MESSAGE* out) {
  // Counted first, so that the records fit in one allocation.
  MDword n = 0;
  for (const PP_S_LINK_LIST_NODE* p = list; p != nullptr; p = p->next) ++n;
  out->NumOfAttachments = 0;
  out->pAttachmentsInMessage = nullptr;
  if (n == 0) return V3_ENoError;
  // The count is a byte: more attachments than that are not offered.
  if (n > 0xFF) n = 0xFF;
  auto* arr = static_cast<EV_S_OBJECT_INFO*>(MMS_MemMgr_Callocate(n, sizeof(EV_S_OBJECT_INFO)));
  if (arr == nullptr) return V3_EOutOfMemory;
  MDword k = 0;
  V3_ESTATUS r = V3_ENoError;
  for (const PP_S_LINK_LIST_NODE* p = list; p != nullptr && k < n && r == V3_ENoError; p = p->next, ++k) {
    const auto* o = static_cast<const PP_S_MIME_OBJECT*>(p->pData);
    // A node without data counts as a failure, and one failure drops the whole attachment array.
    r = o != nullptr ? Describe(o->objSource, o->objId, h, &arr[k]) : V3_EInvalidAttrib;
  }
  if (r != V3_ENoError) {
    // Runs over the full array: records not reached are still cleared and hold a null name.
    for (MDword i = 0; i < n; ++i) FreeObjectInfo(&arr[i]);
    MMS_MemMgr_Deallocate(arr);
    return r;
  }
  out->pAttachmentsInMessage = arr;
  out->NumOfAttachments = static_cast<u8>(n);
  return V3_ENoError;
}

}  // namespace

// Makes a terminated copy that the caller owns. A null source succeeds and leaves the destination
// null; a length of 0 means the source is measured.
V3_ESTATUS _SetObjectName(UCS2** appDestStr, const UCS2* apObjectName, u16 aObjectNameLen) {
  *appDestStr = nullptr;
  if (apObjectName == nullptr) return V3_ENoError;
  const MDword n = aObjectNameLen != 0 ? aObjectNameLen : MMS_GetStringChars(apObjectName);
  UCS2* s = NewString(n);
  if (s == nullptr) return V3_EOutOfMemory;
  std::memcpy(s, apObjectName, n * sizeof(UCS2));
  s[n] = 0;
  *appDestStr = s;
  return V3_ENoError;
}

UCS2* StripLTGTChars(const UCS2* pString) {
  if (pString == nullptr) return nullptr;
  MDword n = MMS_GetStringChars(pString);
  // Both brackets must be there: "<ab>" gives "ab" and "<>" an empty string, while "<ab" is copied
  // unchanged.
  const bool enclosed = n >= 2 && pString[0] == '<' && pString[n - 1] == '>';
  if (enclosed) {
    ++pString;
    n -= 2;
  }
  UCS2* s = NewString(n);
  if (s == nullptr) return nullptr;
  std::memcpy(s, pString, n * sizeof(UCS2));
  s[n] = 0;
  return s;
}

// Releases what the entry holds and not the entry, which is an element of the message's array. The
// pointers are cleared, so a second call finds nothing left.
void FreeExtractableInSlide(void* pBlock) {
  auto* e = static_cast<EV_S_EXTRACTABLE_IN_SLIDE*>(pBlock);
  if (e == nullptr) return;
  Lock lock;
  FreeTextInfo(e->pTextInfo);
  e->pTextInfo = nullptr;
  FreeObjectInfo(e->pImageInfo);
  MMS_MemMgr_Deallocate(e->pImageInfo);
  e->pImageInfo = nullptr;
  FreeObjectInfo(e->pSoundInfo);
  MMS_MemMgr_Deallocate(e->pSoundInfo);
  e->pSoundInfo = nullptr;
}

void FreeExtractableInMessage(void* pBlock) {
  auto* m = static_cast<EV_S_EXTRACTABLE_IN_MESSAGE*>(pBlock);
  if (m == nullptr) return;
  // The slide release function called below enters the same section again, so the section must let
  // its holder in twice.
  Lock lock;
  if (m->pExtractableInSlide != nullptr) {
    // The count must cover the entries filled so far; ReleaseAll sets it for a list still being
    // built.
    for (u32 i = 0; i < m->NumOfExtractableSlides; ++i) {
      EV_S_EXTRACTABLE_IN_SLIDE* e = &m->pExtractableInSlide[i];
      if (e->omh.freeFunc != nullptr) e->omh.freeFunc(e);
    }
  }
  MMS_MemMgr_Deallocate(m->pExtractableInSlide);
  m->pExtractableInSlide = nullptr;
  if (m->pAttachmentsInMessage != nullptr)
    for (u32 i = 0; i < m->NumOfAttachments; ++i) FreeObjectInfo(&m->pAttachmentsInMessage[i]);
  MMS_MemMgr_Deallocate(m->pAttachmentsInMessage);
  m->pAttachmentsInMessage = nullptr;
}

namespace {

// Releases all of out and clears its counts.
void ReleaseAll(EV_S_EXTRACTABLE_IN_MESSAGE* out, u32 filled) {
  // The caller passes k + 1 while a slide is under construction, so that its parts are released
  // too.
  out->NumOfExtractableSlides = static_cast<u8>(filled);
  FreeExtractableInMessage(out);
  // Entries past the filled ones may hold a partly built slide.
  out->NumOfExtractableSlides = 0;
  out->NumOfAttachments = 0;
}

}  // namespace

// Fills out, which is overwritten without releasing what it held. ECurrentPage takes one slide and
// no attachments; otherwise the whole document and the attachments are listed. Slides without
// items get no entry.
V3_ESTATUS ExtractableList(const EV_S_EXTRACT_SOURCE* src, EV_E_EXTRACT_RANGE range,
                           EV_S_EXTRACTABLE_IN_MESSAGE* out) {
  DeviceDebugAssert(out != nullptr, __FILE__, __LINE__);
  if (out == nullptr || src == nullptr) return V3_EBadArgument;
  *out = EV_S_EXTRACTABLE_IN_MESSAGE{};
  out->omh.freeFunc = FreeExtractableInMessage;
  const PP_S_LINK_LIST_NODE* slides = nullptr;
  const PP_S_LINK_LIST_NODE* attachments = nullptr;
  MDword count = 0;
  if (range == ECurrentPage) {
    slides = src->pCurrentSlide;
    count = slides != nullptr ? 1 : 0;
  } else {
    if (src->pSmilDoc != nullptr) {
      slides = src->pSmilDoc->pSmilSlide;
      for (const PP_S_LINK_LIST_NODE* p = slides; p != nullptr; p = p->next) ++count;
    }
    attachments = src->pAttachment;
  }
  if (slides == nullptr && attachments == nullptr) return V3_ENoError;
  // The number of slides in the document, which may be larger than the number offered.
  out->NumberOfSlides = src->pSmilDoc != nullptr ? src->pSmilDoc->numOfSlides : 0;
  // The kept count is a byte: slides past 255 with items are not offered.
  if (count > 0xFF) count = 0xFF;
  if (count != 0) {
    out->pExtractableInSlide =
        static_cast<EV_S_EXTRACTABLE_IN_SLIDE*>(MMS_MemMgr_Callocate(count, sizeof(EV_S_EXTRACTABLE_IN_SLIDE)));
    if (out->pExtractableInSlide == nullptr) return V3_EOutOfMemory;
  }
  // V3_EInvalidAttrib is remembered here and the work goes on, so a list can be returned along
  // with that status.
  V3_ESTATUS last = V3_ENoError;
  u32 k = 0;
  u32 position = 0;
  for (const PP_S_LINK_LIST_NODE* p = slides; p != nullptr && k < count; p = p->next) {
    // Counts slides without items as well: if slides 1 and 3 have items, entries 0 and 1 carry the
    // numbers 1 and 3.
    ++position;
    const auto* slide = static_cast<const PP_S_SMIL_SLIDE*>(p->pData);
    // The current slide is a node of a longer list, so its successors must not be followed.
    if (range == ECurrentPage && p != slides) break;
    EV_S_EXTRACTABLE_IN_SLIDE* e = &out->pExtractableInSlide[k];
    // Set before the entry gets contents, as release on failure goes through this pointer.
    e->omh.freeFunc = FreeExtractableInSlide;
    if (slide == nullptr) continue;
    bool items = false;
    if (slide->pImage != nullptr) {
      // Set before the media is described, so a slide whose picture has invalid attributes still
      // gets an entry.
      items = true;
      last = AssignMedia(slide->pImage->objSource, slide->pImage->imageId, src->msgHandle, &e->pImageInfo);
    }
    if (last != V3_ENoError && last != V3_EInvalidAttrib) {
      ReleaseAll(out, k + 1);
      return last;
    }
    if (slide->pSound != nullptr) {
      items = true;
      last = AssignMedia(slide->pSound->objSource, slide->pSound->soundID, src->msgHandle, &e->pSoundInfo);
    }
    if (last != V3_ENoError && last != V3_EInvalidAttrib) {
      ReleaseAll(out, k + 1);
      return last;
    }
    if (slide->pText != nullptr && slide->pText->pTxtData != nullptr) {
      auto* t = static_cast<EV_S_TEXT_INFO*>(MMS_MemMgr_Callocate(1, sizeof(EV_S_TEXT_INFO)));
      if (t == nullptr) {
        ReleaseAll(out, k + 1);
        return V3_EOutOfMemory;
      }
      t->omh.freeFunc = FreeTextInfo;
      // Attached to the entry before it is filled, so that a failing GetTextObj leaves it for
      // ReleaseAll.
      e->pTextInfo = t;
      last = GetTextObj(slide->pText->pTxtData, slide->pText->numOfChars, t);
      if (last != V3_ENoError) {
        ReleaseAll(out, k + 1);
        return last;
      }
      // Text in which no object was found does not make the slide worth listing.
      if (t->NumOfObjects == 0) {
        FreeTextInfo(t);
        e->pTextInfo = nullptr;
      }
    }
    if (e->pTextInfo != nullptr) items = true;
    if (items) {
      e->SlideNumber = static_cast<u16>(range == ECurrentPage ? src->currentSlideNum : position);
      // Moves on only for a slide with items; an empty one is cleared and its entry used for the
      // next slide.
      ++k;
    } else {
      *e = EV_S_EXTRACTABLE_IN_SLIDE{};
    }
  }
  if (attachments != nullptr) {
    const V3_ESTATUS r = AssignAttachAttrib(attachments, src->msgHandle, out);
    last = r;
    if (r != V3_ENoError && r != V3_EInvalidAttrib) {
      // No slide is under construction any more, so k covers the filled entries.
      ReleaseAll(out, k);
      return r;
    }
  }
  if (k == 0) {
    // No slide was kept, so the array goes, while attachments may still be offered.
    MMS_MemMgr_Deallocate(out->pExtractableInSlide);
    out->pExtractableInSlide = nullptr;
    out->NumOfExtractableSlides = 0;
    if (out->NumOfAttachments == 0) ReleaseAll(out, 0);
    return last;
  }
  // The array was sized for the slides walked and is cut down to the k entries in use.
  auto* trimmed = static_cast<EV_S_EXTRACTABLE_IN_SLIDE*>(
      MMS_MemMgr_Reallocate(out->pExtractableInSlide, k * static_cast<MDword>(sizeof(EV_S_EXTRACTABLE_IN_SLIDE))));
  if (trimmed == nullptr) {
    ReleaseAll(out, k);
    return V3_EOutOfMemory;
  }
  out->pExtractableInSlide = trimmed;
  out->NumOfExtractableSlides = static_cast<u8>(k);
  return last;
}
