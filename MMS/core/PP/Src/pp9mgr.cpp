// Parser/packer manager: opens stored messages into parse sessions, answers
// questions on them, builds their presentation trees and packs edited trees
// into the store part by part.
#include <cstring>

#include "dalrun.h"
#include "pp0int.h"

using pp::Free;

namespace {

// Posts an event; one that cannot be queued is delivered at once so that it
// is not lost.
void Deliver(V3_EVENT_ID id, V3_EVENT_TYPE type, MESSAGE_PARAM param, EVT_HANDLE h) {
  // With no handle nobody waits for the result, and the event is dropped.
  if (h == nullptr) return;
  // On direct delivery the handler runs inside this call, while the caller still holds the PP
  // lock.
  if (DVT_TracePostMessage(id, type, param, h, __LINE__, __FILE__) != V3_ENoError && h->handler != nullptr)
    h->handler(id, type, param, h);
}

// Only the low 11 bits of the status travel in the parameter, added to the error base; higher bits
// are lost.
MESSAGE_PARAM ErrorParam(V3_ESTATUS s) { return PP_OP_ERROR_BASE + (static_cast<u32>(s) & 0x7FFu); }

// On failure the data stays with the caller, who has to free it.
EVT_HANDLE NewHandle(EVT_HANDLER handler, EVT_HANDLE parent, void* data) {
  auto* h = pp::Alloc<EVT_STRUCT>();
  if (h == nullptr) return nullptr;
  h->handler = handler;
  h->parentEvtHandle = parent;
  h->pData = data;
  return h;
}

// The presentation tree is not freed here: the context only points at it.
void freeContextData(void* apCtx) {
  auto* c = static_cast<S_PACK_CONTEXT_DATA*>(apCtx);
  if (c == nullptr) return;
  if (c->pMsgHdr != nullptr) MM_FreeMessageHeader(c->pMsgHdr);
  Free(c);
}

// Releases the context through its own freeFunc, so that must be set before a handle can come
// here.
void FreePackHandle(EVT_HANDLE h) {
  auto* c = static_cast<S_PACK_CONTEXT_DATA*>(h->pData);
  if (c != nullptr) c->oms.freeFunc(c);
  Free(h);
}

V3_ESTATUS PP_UpdateDRMSettingCompletion(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM, EVT_HANDLE h) {
  // The store took the header copy; only the handle is left.
  Free(h);
  return V3_ENoError;
}

// The two kinds part ways on opening: these need no body and no MIME session, while the MIME kinds
// need both. A type in neither group is refused as unsupported.
bool IsSmsKind(u8 t) { return t == EMtSms || t == EMtSmscb || t == EMtWemt; }
bool IsMimeKind(u8 t) { return t == EMtMms || t == EMtMmsSmil || t == EMtMmsMixed; }

}  // namespace

V3_ESTATUS PP_Initialize() { return Mime_Initialize(); }

V3_ESTATUS PP_UnInitialize() {
  PP_LOCK();
  Mime_UnInitialize();
  PP_UNLOCK();
  return V3_ENoError;
}

// The return value is V3_ENoError in every case; the caller learns the outcome only from the event
// sent to its handle.
V3_ESTATUS PP_OpenMessageAsync(EVT_HANDLE aEvtHandle, MM_MESSAGE_ID aMsgId) {
  PP_LOCK();
  const bool valid = aMsgId != 0xFFFFFFFFu;
  DeviceDebugAssert(valid, __FILE__, __LINE__);
  if (!valid) {
    Deliver(V3_EBNX_OpError, 1, ErrorParam(V3_EInvalidMsgId), aEvtHandle);
    PP_UNLOCK();
    return V3_ENoError;
  }
  EVT_HANDLE h = NewHandle(PP_OpenMessageRoutine, aEvtHandle, nullptr);
  if (h == nullptr) {
    Deliver(V3_EBNX_OpError, 1, ErrorParam(V3_EOutOfMemory), aEvtHandle);
  } else if (DVT_TracePostMessage(V3_EBNX_OpenMessage, 0, aMsgId, h, __LINE__, __FILE__) != V3_ENoError) {
    // The routine will not run for an event that was not queued, so the handle it would have freed
    // is freed here.
    Free(h);
    Deliver(V3_EBNX_OpError, 1, ErrorParam(V3_EOutOfMemory), aEvtHandle);
  }
  PP_UNLOCK();
  return V3_ENoError;
}

V3_ESTATUS PP_OpenMessageRoutine(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle) {
  PP_LOCK();
  const EVT_HANDLE parent = aevtHandle->parentEvtHandle;
  // The kind first: a short message's body is not needed (nor always kept).
  MM_S_MESSAGE_HEADER* hdr = nullptr;
  V3_ESTATUS r = MM_RetrieveMessageHeader(amParam, &hdr);
  // The kind is copied out because the header is freed on the next line.
  const u8 kind = hdr != nullptr ? hdr->type : 0;
  if (hdr != nullptr) hdr->memHdr.freeFunc(hdr);
  MM_S_MESSAGE* msg = nullptr;
  if (r == V3_ENoError && IsMimeKind(kind)) r = MM_RetrieveMessageComplete(&msg, amParam);
  // A retrieval that reports success but brings no message or no header is also a failure, sent as
  // V3_EMsgMgrOpFailed.
  if (r != V3_ENoError || (IsMimeKind(kind) && (msg == nullptr || msg->pHeader == nullptr))) {
    if (msg != nullptr) msg->memHdr.freeFunc(msg);
    Deliver(V3_EBNX_OpError, 1, ErrorParam(r != V3_ENoError ? r : V3_EMsgMgrOpFailed), parent);
    Free(aevtHandle);
    PP_UNLOCK();
    return V3_ENoError;
  }
  // Short messages are reported as opened with this value in place of a session. PP_GetMessageDoc
  // refuses it.
  PP_MESSAGE_HANDLE handle = PP_NO_MIME_SESSION;
  if (!IsSmsKind(kind) && !IsMimeKind(kind)) {
    r = V3_EMsgTypeNotSupported;
  } else if (IsMimeKind(kind)) {
    // Cleared first so that, after a failed open, a nonzero handle shows that a session exists and
    // owns the message. With zero the message is still ours to free. After a success it stays with
    // the session.
    handle = 0;
    r = Mime_OpenParserSession(msg, &handle);
    if (r != V3_ENoError) {
      if (handle != 0) {
        Mime_CloseParseSession(handle);  // frees msg with the session
      } else {
        msg->memHdr.freeFunc(msg);
      }
      if (r != V3_EMsgTableFull) PP_UnInitialize();
    } else if (msg->pHeader->drmSet == 0) {
      PP_UpdateDRMSetting(msg->pHeader, handle, aevtHandle);  // a failure changes nothing here
    }
  }
  if (r == V3_ENoError) {
    Deliver(V3_EBNX_FileOpDone, 0, handle, parent);
  } else {
    Deliver(V3_EBNX_OpError, 0, ErrorParam(r), parent);
  }
  Free(aevtHandle);
  PP_UNLOCK();
  return V3_ENoError;
}

// Finds out whether the message has protected content, notes it in the header at hand and sends a
// copy of that header to the store. The store's answer arrives at PP_UpdateDRMSettingCompletion.
V3_ESTATUS PP_UpdateDRMSetting(MM_S_MESSAGE_HEADER* apHdr, PP_MESSAGE_HANDLE aMsgHandle, EVT_HANDLE aParent) {
  MBool drm = MFalse;
  V3_ESTATUS r = PP_GetMessageDrmStatus(aMsgHandle, &drm);
  if (r != V3_ENoError) return r;
  // 2 stands for protected and 1 for not protected, which leaves 0 for unknown.
  apHdr->drmSet = drm ? 2 : 1;
  EVT_HANDLE h = NewHandle(PP_UpdateDRMSettingCompletion, aParent, nullptr);
  if (h == nullptr) return V3_EOutOfMemory;
  // The store takes over the header it is given, while apHdr remains part of the open message,
  // hence the duplicate.
  MM_S_MESSAGE_HEADER* copy = MM_DuplicateMessageHeader(apHdr);
  if (copy == nullptr) {
    Free(h);
    return V3_EOutOfMemory;
  }
  r = MM_ModifyMessageParamsAsync(h, apHdr->id, copy);  // takes the copy
  // Only the handle is freed: the copy went with the call, and no completion will come to release
  // the handle.
  if (r != V3_ENoError) Free(h);
  return r;
}

V3_ESTATUS PP_CloseMessageSession(PP_MESSAGE_HANDLE aMsgHandle) {
  // This and the query functions below add only the lock; the status of the MIME layer is passed
  // on unchanged.
  PP_LOCK();
  const V3_ESTATUS r = Mime_CloseParseSession(aMsgHandle);
  PP_UNLOCK();
  return r;
}

V3_ESTATUS PP_ListMessageObjects(PP_MESSAGE_HANDLE aMsgHandle, PP_S_MIME_OBJECT_ARRAY** appMimeObjList) {
  PP_LOCK();
  const V3_ESTATUS r = Mime_ListObjects(aMsgHandle, appMimeObjList);
  PP_UNLOCK();
  return r;
}

V3_ESTATUS PP_GetObjectAttributes(PP_MESSAGE_HANDLE aMsgHandle, PP_OBJECT_ID aObjId,
                                  PP_S_OBJECT_ATTRIB** appObjAttrib) {
  PP_LOCK();
  const V3_ESTATUS r = Mime_GetObjectAttributes(aMsgHandle, aObjId, appObjAttrib);
  PP_UNLOCK();
  return r;
}

V3_ESTATUS PP_GetObjectByID(PP_MESSAGE_HANDLE aMsgHandle, PP_OBJECT_ID aObjId, PP_S_OBJECT_DATA** appObjData) {
  PP_LOCK();
  const V3_ESTATUS r = Mime_GetObjectByID(aMsgHandle, aObjId, appObjData);
  PP_UNLOCK();
  return r;
}

V3_ESTATUS PP_GetMessageDrmStatus(PP_MESSAGE_HANDLE aMsgHandle, MBool* apDrmStatus) {
  // PP_OpenMessageRoutine gets here through PP_UpdateDRMSetting with the lock already held, so the
  // lock has to allow the same thread in again.
  PP_LOCK();
  const V3_ESTATUS r = Mime_GetDRMStatus(aMsgHandle, apDrmStatus);
  PP_UNLOCK();
  return r;
}

// ---- Presentation tree --------------------------------------------------------------

namespace {

// Unlinks and frees an attachment node; *head moves on when it was first.
void DropAttachment(PP_S_LINK_LIST_NODE** head, PP_S_LINK_LIST_NODE* n) {
  // The head is moved while n can still be read. A caller walking the list must save n->next
  // beforehand.
  if (*head == n) *head = n->next;
  FreeMimeObject(n->pData);
  DeleteLLNode(n);
}

// Ties a slide's image to a part of the message, replacing the broken id with the part's own and
// taking over its size and DRM flag.
V3_ESTATUS FillImage(PP_S_SMIL_IMAGE_OBJECT* img, PP_MESSAGE_HANDLE h, PP_OBJECT_ID id) {
  PP_S_OBJECT_ATTRIB* at = nullptr;
  V3_ESTATUS r = Mime_GetObjectAttributes(h, id, &at);
  if (r != V3_ENoError) return r;
  img->imageId = id;
  img->drmInfo = at->DRMBit;
  img->mediaSize = at->objectSize;
  img->objSource = EMessageParser;
  // The name used in the SMIL text is given to the part only when it has neither a location nor a
  // name, so existing ones are kept.
  if (at->pContentLoc == nullptr && at->pObjectName == nullptr && img->pSmilName != nullptr)
    r = Mime_SetObjectName(h, id, img->pSmilName);
  FreeObjectAttribute(at);
  return r;
}

V3_ESTATUS FillSound(PP_S_SMIL_SOUND_OBJECT* snd, PP_MESSAGE_HANDLE h, PP_OBJECT_ID id) {
  PP_S_OBJECT_ATTRIB* at = nullptr;
  V3_ESTATUS r = Mime_GetObjectAttributes(h, id, &at);
  if (r != V3_ENoError) return r;
  snd->soundID = id;
  snd->drmInfo = at->DRMBit;
  snd->mediaSize = at->objectSize;
  snd->objSource = EMessageParser;
  if (at->pContentLoc == nullptr && at->pObjectName == nullptr && snd->pSmilName != nullptr)
    r = Mime_SetObjectName(h, id, snd->pSmilName);
  FreeObjectAttribute(at);
  return r;
}

// Works like FillImage, but also copies the part's characters into the slide, since a text object
// carries its content.
V3_ESTATUS FillText(PP_S_SMIL_TEXT_OBJECT* t, PP_MESSAGE_HANDLE h, PP_OBJECT_ID id) {
  PP_S_OBJECT_ATTRIB* at = nullptr;
  V3_ESTATUS r = Mime_GetObjectAttributes(h, id, &at);
  if (r != V3_ENoError) return r;
  PP_S_OBJECT_DATA* d = nullptr;
  r = Mime_GetObjectByID(h, id, &d);
  if (r == V3_ENoError) {
    // A part that did not come out as text, or has no data, counts as empty text instead of an
    // error.
    const MDword n = d->dataType == EPPText && d->objData.pUcsData != nullptr ? d->lObjectDataSize : 0;
    // The count has to fit the 16-bit numOfChars. Longer text gets no buffer and ends as
    // V3_EOutOfMemory.
    UCS2* c = n <= 0xFFFF ? CreateString(n) : nullptr;
    if (c == nullptr) {
      r = V3_EOutOfMemory;
    } else {
      if (n != 0) std::memcpy(c, d->objData.pUcsData, n * sizeof(UCS2));
      // The old text is released only when the new copy is ready, so a failure leaves the object
      // as it was.
      Free(t->pTxtData);
      t->pTxtData = c;
      t->numOfChars = static_cast<u16>(n);
      // The buffer size is in bytes, two for each character: 10 characters give 20.
      t->bufferSize = n * 2;
      t->textId = id;
      t->objSource = EMessageParser;
      t->drmInfo = at->DRMBit;
    }
    FreeObjectData(d);
  }
  FreeObjectAttribute(at);
  return r;
}

// This id marks a slide's medium that is not tied to any part; MoveAttachmentsToBadSmilSlides
// looks for it.
const PP_OBJECT_ID kBroken = 0xFFFFFFFFu;

}  // namespace

// Gives each broken medium the first attachment of its kind still in the list. A used attachment
// leaves the list, so it serves one slide only: with two slides lacking images and attachments A
// and B, both images, the first slide gets A and the second B.
V3_ESTATUS MoveAttachmentsToBadSmilSlides(PP_S_MESSAGE_TREE* apTree, PP_MESSAGE_HANDLE aMsgHandle) {
  if (apTree == nullptr) return V3_ENoMsgTree;
  if (apTree->msgTreeType != ESmilTree || apTree->messageDoc.pSmilDoc == nullptr) return V3_EInvalidMsgTreeType;
  for (PP_S_LINK_LIST_NODE* sn = apTree->messageDoc.pSmilDoc->pSmilSlide; sn != nullptr; sn = sn->next) {
    auto* s = static_cast<PP_S_SMIL_SLIDE*>(sn->pData);
    if (s == nullptr) continue;
    bool img = s->pImage != nullptr && s->pImage->imageId == kBroken;
    bool snd = s->pSound != nullptr && s->pSound->soundID == kBroken;
    bool txt = s->pText != nullptr && s->pText->textId == kBroken;
    PP_S_LINK_LIST_NODE* n = apTree->pAttachment;
    while (n != nullptr && (img || snd || txt)) {
      // Saved now because DropAttachment may delete n before the loop moves on.
      PP_S_LINK_LIST_NODE* next = n->next;
      const auto* m = static_cast<const PP_S_MIME_OBJECT*>(n->pData);
      V3_ESTATUS r = V3_ENoError;
      bool used = false;
      if (img && Mime_IsImageObj(m->contentType)) {
        r = FillImage(s->pImage, aMsgHandle, m->objId);
        img = false;
        used = true;
      } else if (snd && Mime_IsAudioObj(m->contentType)) {
        r = FillSound(s->pSound, aMsgHandle, m->objId);
        snd = false;
        used = true;
      } else if (txt && Mime_IsTextObj(m->contentType)) {
        r = FillText(s->pText, aMsgHandle, m->objId);
        txt = false;
        used = true;
      }
      // Slides handled so far keep their changes and the tree stays with the caller;
      // PP_GetMessageDoc frees it.
      if (r != V3_ENoError) return r;
      if (used) DropAttachment(&apTree->pAttachment, n);
      n = next;
    }
    // A flag still set means no attachment matched. The medium is removed, so no broken id remains
    // in the slide.
    if (img) {
      FreeSmilImageObject(s->pImage);
      s->pImage = nullptr;
    }
    if (snd) {
      FreeSmilSoundObject(s->pSound);
      s->pSound = nullptr;
    }
    if (txt) {
      FreeSmilTextObject(s->pText);
      s->pText = nullptr;
    }
  }
  return V3_ENoError;
}

V3_ESTATUS PP_GetMessageDoc(PP_MESSAGE_HANDLE aMsgHandle, PP_OBJECT_ID aObjId, PP_S_MESSAGE_TREE** appMsgTree) {
  const bool valid = aMsgHandle != PP_NO_MIME_SESSION;
  DeviceDebugAssert(valid, __FILE__, __LINE__);
  if (!valid) return V3_EInvalidMsgHandle;
  if (appMsgTree == nullptr) return V3_EInvalidInParam;
  PP_LOCK();
  *appMsgTree = nullptr;
  // 0xFFFF means the caller names no document, which leads straight to the default tree.
  if (aObjId != 0xFFFF) {
    PP_S_OBJECT_DATA* d = nullptr;
    V3_ESTATUS r = Mime_GetObjectByID(aMsgHandle, aObjId, &d);
    PP_S_MESSAGE_TREE* tree = nullptr;
    if (r == V3_ENoError) r = Parser_ParseDoc(d, aMsgHandle, &tree);
    // If the object cannot be fetched or parsed, control falls through to the default tree built
    // from the part list. A failure while placing attachments is returned instead.
    if (r == V3_ENoError) {
      r = MoveAttachmentsToBadSmilSlides(tree, aMsgHandle);
      if (r == V3_ENoError) {
        *appMsgTree = tree;
      } else {
        FreeMsgTree(tree);
      }
      PP_UNLOCK();
      return r;
    }
  }
  PP_S_MIME_OBJECT_ARRAY* arr = nullptr;
  V3_ESTATUS r = Mime_ListObjects(aMsgHandle, &arr);
  if (r == V3_ENoError) r = Smil_GetDefaultSmilTree(arr, aMsgHandle, appMsgTree);
  PP_UNLOCK();
  return r;
}

// ---- Packing ----------------------------------------------------------------------------

void PP_FreeMessagePart(void* apPart) {
  auto* p = static_cast<MM_S_MESSAGE_PART*>(apPart);
  if (p == nullptr) return;
  PP_LOCK();
  // Freed from the inside out, since the data record holds the pointer to the payload.
  if (p->pData != nullptr) Free(p->pData->pData);
  Free(p->pData);
  Free(p);
  PP_UNLOCK();
}

// Starts packing a tree into the store under aMsgId. As with opening, the result comes by event
// and the return value is V3_ENoError in every case.
V3_ESTATUS PP_CreateMessageAsync(EVT_HANDLE aEvtHandle, PP_S_MESSAGE_TREE* apMsgTree, MM_MESSAGE_ID aMsgId) {
  PP_LOCK();
  const bool valid = aMsgId != 0xFFFFFFFFu;
  DeviceDebugAssert(valid, __FILE__, __LINE__);
  if (!valid) {
    Deliver(V3_EBNX_OpError, 1, ErrorParam(V3_EInvalidMsgId), aEvtHandle);
    PP_UNLOCK();
    return V3_ENoError;
  }
  auto* c = pp::Alloc<S_PACK_CONTEXT_DATA>();
  // A missing context also gives a null handle, so the one test below covers both allocations.
  EVT_HANDLE h = c != nullptr ? NewHandle(PP_CreateMessageRoutine, aEvtHandle, c) : nullptr;
  if (h == nullptr) {
    Free(c);
    Deliver(V3_EBNX_OpError, 1, ErrorParam(V3_EOutOfMemory), aEvtHandle);
    PP_UNLOCK();
    return V3_ENoError;
  }
  // Set before the event is posted, because FreePackHandle relies on it when posting fails.
  c->oms.freeFunc = freeContextData;
  c->state = EPackContextBegin;
  // Only the pointer is kept. The caller's tree must stay alive at least until
  // PP_CreateMessageRoutine has read it in its first state.
  c->pMsgTree = apMsgTree;
  c->msgId = aMsgId;
  if (DVT_TracePostMessage(V3_EBNX_PackMessageTree, 0, aMsgId, h, __LINE__, __FILE__) != V3_ENoError) {
    FreePackHandle(h);
    Deliver(V3_EBNX_OpError, 1, ErrorParam(V3_EOutOfMemory), aEvtHandle);
  }
  PP_UNLOCK();
  return V3_ENoError;
}

namespace {

// Ends a pack request with an error.
void PackFailed(EVT_HANDLE h, MESSAGE_PARAM param, bool closeSession) {
  auto* c = static_cast<S_PACK_CONTEXT_DATA*>(h->pData);
  Deliver(V3_EBNX_OpError, 1, param, h->parentEvtHandle);
  if (closeSession && c->msgHandle != 0) Mime_ClosePackSession(c->msgHandle);
  FreePackHandle(h);
}

}  // namespace

// Runs once per event, and c->state carries the progress between runs. The first run builds
// everything in a pack session and stores one part. Since each store is given this same handle,
// its completion comes back here to send the next part, then a closing part, and at last the done
// event.
V3_ESTATUS PP_CreateMessageRoutine(V3_EVENT_ID aeId, V3_EVENT_TYPE, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle) {
  PP_LOCK();
  auto* c = static_cast<S_PACK_CONTEXT_DATA*>(aevtHandle->pData);
  const EVT_HANDLE parent = aevtHandle->parentEvtHandle;
  // A failed store arrives as this event. Its low 11 bits are taken as the status and passed on to
  // the parent.
  if (aeId == V3_EBNX_OpError) {
    PackFailed(aevtHandle, ErrorParam(static_cast<V3_ESTATUS>(amParam & 0x7FF)), true);
    PP_UNLOCK();
    return V3_ENoError;
  }
  if (c->state == EPackContextPackSmil) {
    PP_UNLOCK();
    return V3_ENoError;
  }
  if (c->state == EPackContextBegin) {
    const bool smil = c->pMsgTree != nullptr && c->pMsgTree->msgTreeType == ESmilTree;
    DeviceDebugAssert(smil, __FILE__, __LINE__);
    if (!smil) {
      // No session has been opened yet, so there is none to close.
      PackFailed(aevtHandle, ErrorParam(V3_EInvalidMsgTreeType), false);
      PP_UNLOCK();
      return V3_ENoError;
    }
  }
  // Widened to 64 bits so that the multiplication cannot overflow. 3000 bytes of 12000 report 25;
  // a total of zero reports 0, and anything above 100 is held at 100.
  const u64 pct = c->totalSize == 0 ? 0 : static_cast<u64>(c->curSize) * 100 / c->totalSize;
  Deliver(V3_EBNX_OpProgress, 0, static_cast<MESSAGE_PARAM>(pct > 100 ? 100 : pct), parent);
  V3_ESTATUS r = V3_ENoError;
  switch (c->state) {
    case EPackContextBegin: {
      r = Mime_OpenPackSession(&c->msgHandle);
      // Zero marks the absence of a session, which PackFailed checks before closing.
      if (r != V3_ENoError) c->msgHandle = 0;
      PP_S_OBJECT_DATA* smil = nullptr;
      // The order matters: Smil_Pack adds the media, then the SMIL text joins them, and only then
      // does the size cover the whole message.
      if (r == V3_ENoError) r = Smil_Pack(c->pMsgTree, c->msgHandle, &smil);
      if (r == V3_ENoError) r = Mime_InsertObject(c->msgHandle, smil);
      MDword size = 0;
      if (r == V3_ENoError) r = Mime_GetMessageSize(c->msgHandle, &size);
      if (r != V3_ENoError) {
        PackFailed(aevtHandle, ErrorParam(r), r != V3_EMsgTableFull);
        // The context is gone after PackFailed, so the switch is left without touching c again.
        break;
      }
      c->totalSize = size;
      // Control continues into the next state, so the first part is stored in this same run.
      c->state = EPackContextGetMsgPart;
    }
      [[fallthrough]];
    case EPackContextGetMsgPart: {
      MM_S_MESSAGE_PART* part = nullptr;
      r = Mime_GetMsgPart(c->msgHandle, c->msgId, &part);
      if (r == V3_EMimePackOver) {
        // This status can come together with the last part, which is still stored below. The next
        // event then finds the closing state.
        c->state = EPackContextComplete;
      } else if (r != V3_ENoError) {
        if (part != nullptr) part->memHdr.freeFunc(part);
        PackFailed(aevtHandle, ErrorParam(r), true);
        break;
      }
      // A missing part is an error even when the session reports that it is done.
      if (part == nullptr) {
        PackFailed(aevtHandle, ErrorParam(V3_EPackError), true);
        break;
      }
      // Counted before the store call, because the part belongs to the store afterwards.
      if (part->pData != nullptr) c->curSize += part->pData->size;
      r = MM_StoreMessagePartAsync(aevtHandle, part);  // takes the part
      if (r != V3_ENoError) PackFailed(aevtHandle, ErrorParam(r), true);
      break;
    }
    case EPackContextComplete: {
      // Moved on before the store call, so that the completion event finds the final state.
      c->state = EPackContextReturn;
      auto* part = pp::Alloc<MM_S_MESSAGE_PART>();
      auto* data = part != nullptr ? pp::Alloc<MM_S_MESSAGE_PART_DATA>() : nullptr;
      if (data == nullptr) {
        Free(part);
        PackFailed(aevtHandle, ErrorParam(V3_EOutOfMemory), true);
        break;
      }
      part->memHdr.freeFunc = PP_FreeMessagePart;
      // The closing part carries the message id and the type that marks the whole as a SMIL
      // multimedia message.
      part->id = c->msgId;
      part->type = EMtMmsSmil;
      part->pData = data;
      r = MM_StoreMessagePartAsync(aevtHandle, part);
      if (r != V3_ENoError) PackFailed(aevtHandle, ErrorParam(r), true);
      break;
    }
    case EPackContextReturn:
      // The parameter of the last store event is handed to the parent unchanged.
      Deliver(V3_EBNX_PackDone, 0, amParam, parent);
      Mime_ClosePackSession(c->msgHandle);
      FreePackHandle(aevtHandle);
      break;
    default:
      break;
  }
  PP_UNLOCK();
  return V3_ENoError;
}

V3_ESTATUS PP_EventHandler(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle) {
  // Only the two events that start an open or a pack are routed here; others get V3_EBadCommand.
  // Both routines read the handle without a test, so null is turned away first.
  if (aevtHandle == nullptr) return V3_EInvalidInParam;
  if (aeId == V3_EBNX_OpenMessage) return PP_OpenMessageRoutine(aeId, aeType, amParam, aevtHandle);
  if (aeId == V3_EBNX_PackMessageTree) return PP_CreateMessageRoutine(aeId, aeType, amParam, aevtHandle);
  return V3_EBadCommand;
}
