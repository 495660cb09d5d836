// The editor's state machine over the message tree: new documents, slides,
// media objects and attachments, slide navigation, save preparation and the
// estimate of the message's size.
#include <initializer_list>

#include "ev0int.h"
#include "evmgr.h"

namespace {

// Adds but stops at 0xFFFFFFFF instead of wrapping, so an oversized message can't come out looking
// small. With a = 0xFFFFFFF0 and b = 0x20, a exceeds 0xFFFFFFDF and the result is 0xFFFFFFFF.
u32 AddSat(u32 a, u32 b) { return a > 0xFFFFFFFFu - b ? 0xFFFFFFFFu : a + b; }

// Gives the slide behind a list node, or null both for a null node and for a node whose pData is
// null. Loops over the slide list therefore test the result before using it.
PP_S_SMIL_SLIDE* SlideOf(const PP_S_LINK_LIST_NODE* n) {
  return n != nullptr ? static_cast<PP_S_SMIL_SLIDE*>(n->pData) : nullptr;
}

// Types in the range from EMtMimeVideoMpeg to EMtMimeVideoH263_2000 count as images too, so a
// video takes the slide's image slot and replaces a picture there. The range test relies on the
// enum values staying contiguous.
bool IsImageType(u16 t) {
  return t == EMtMimeJpeg || t == EMtMimeGif || t == EMtMimeWbmp || t == EMtMimePng || t == EMtMimeBmp ||
         (t >= EMtMimeVideoMpeg && t <= EMtMimeVideoH263_2000);
}
bool IsSoundType(u16 t) {
  return t == EMtEmsMelody || t == EMtMimeAmr || t == EMtMimeMidi || t == EMtMimeSMidi || t == EAudioWav ||
         t == EMtSMAF || t == EMtMp3;
}

// Frees a record through the function pointer stored in its own header. The ORPHAN_MEM_HEADER must
// sit at the very start of the record, because the untyped pointer is cast straight to it. Null
// records and headers without a freeFunc are passed over.
void Release(void* rec) {
  if (rec != nullptr) {
    auto* h = static_cast<ORPHAN_MEM_HEADER*>(rec);
    if (h->freeFunc != nullptr) h->freeFunc(rec);
  }
}

// Number of slides using the id as image (sound).
u32 UsesOf(const S_MMS_EDITOR* e, PP_OBJECT_ID id, bool image) {
  // The count includes the slide the caller is working on if the object is still attached there.
  // The drop functions therefore test for more than 1, while InsertMedia tests for more than 0
  // before it attaches the new object.
  const PP_S_SMIL_DOC* doc = EV_Doc(e);
  u32 n = 0;
  for (const PP_S_LINK_LIST_NODE* p = doc != nullptr ? doc->pSmilSlide : nullptr; p != nullptr; p = p->next) {
    const PP_S_SMIL_SLIDE* s = SlideOf(p);
    if (s == nullptr) continue;
    if (image && s->pImage != nullptr && s->pImage->imageId == id) ++n;
    if (!image && s->pSound != nullptr && s->pSound->soundID == id) ++n;
  }
  return n;
}

// The state after moving to a slide: as the slide has text and image.
void FollowSlide(S_MMS_EDITOR* e, PP_S_LINK_LIST_NODE* node) {
  e->cursor = S_CURSOR{0, EDMFocusText, node};
  EV_CloseSelection(e);
  const PP_S_SMIL_SLIDE* s = SlideOf(node);
  e->eFSMState = EV_StateForSlide(s);
  e->bCharInserted = s != nullptr && s->pText != nullptr ? MTrue : MFalse;
  e->bSlideChanged = MTrue;
  e->bUpdateTitleBar = MTrue;
  e->imageUpdateStatus = s != nullptr && s->pImage != nullptr ? EEVObjAdded : EEVObjNoChange;
}

// A line height of 0 is replaced by 1, so the text region doesn't start out with no height at all.
u32 LineHeight(const S_MMS_EDITOR* e) {
  return e->displayInfo.lines.textLineHeight != 0 ? e->displayInfo.lines.textLineHeight : 1;
}

// Regions of a document without slides: one text line above the image.
void ResetRegions(S_MMS_EDITOR* e) {
  PP_S_SMIL_DOC* doc = EV_Doc(e);
  if (doc == nullptr) return;
  const u32 line = LineHeight(e) > doc->height ? doc->height : LineHeight(e);
  doc->regionText.top = 0;
  doc->regionText.left = 0;
  doc->regionText.width = doc->width;
  doc->regionText.height = static_cast<u16>(line);
  doc->regionImage.top = static_cast<u16>(line);
  doc->regionImage.left = 0;
  doc->regionImage.width = doc->width;
  doc->regionImage.height = static_cast<u16>(doc->height - line);
}

// Removes the media object of a slot, counting its size unless shared.
V3_ESTATUS DropImage(S_MMS_EDITOR* e, PP_S_SMIL_SLIDE* s) {
  PP_S_SMIL_IMAGE_OBJECT* img = s->pImage;
  if (img == nullptr) return V3_ENoError;
  V3_ESTATUS r = V3_ENoError;
  // More than one use means another slide still shows this image, so its bytes stay in the total.
  // UpdateMsgSize isn't reached on this path, which is why the title bar flag is set here.
  if (UsesOf(e, img->imageId, true) > 1) {
    e->bUpdateTitleBar = MTrue;
  } else {
    r = EV_CountSize(e, EObjImage, EDecMsgSize, img->objSource, img->imageId, 0);
  }
  FreeSmilImageObject(img);
  s->pImage = nullptr;
  return r;
}
// Works as DropImage does, with sharing judged by soundID among the slides' sounds only.
V3_ESTATUS DropSound(S_MMS_EDITOR* e, PP_S_SMIL_SLIDE* s) {
  PP_S_SMIL_SOUND_OBJECT* snd = s->pSound;
  if (snd == nullptr) return V3_ENoError;
  V3_ESTATUS r = V3_ENoError;
  if (UsesOf(e, snd->soundID, false) > 1) {
    e->bUpdateTitleBar = MTrue;
  } else {
    r = EV_CountSize(e, EObjAudio, EDecMsgSize, snd->objSource, snd->soundID, 0);
  }
  FreeSmilSoundObject(snd);
  s->pSound = nullptr;
  return r;
}
// Text belongs to one slide, so there is no sharing test. The amount is two bytes per character
// plus a fixed part: 10 characters take off 20 + EV_SIZE_TEXT_OBJECT. DM_GetMessageSize uses the
// same formula and the two must stay in step.
V3_ESTATUS DropText(S_MMS_EDITOR* e, PP_S_SMIL_SLIDE* s) {
  PP_S_SMIL_TEXT_OBJECT* t = s->pText;
  if (t == nullptr) return V3_ENoError;
  const V3_ESTATUS r = EV_CountSize(e, EObjText, EDecMsgSize, ETextBuffer, t->textId,
                                    2u * t->numOfChars + EV_SIZE_TEXT_OBJECT);
  FreeSmilTextObject(t);
  s->pText = nullptr;
  return r;
}

// A new slide after (or before) the cursor slide.
V3_ESTATUS CreateAndInitSlide(S_MMS_EDITOR* e, const EV_S_NEWSLIDE_INFO* info) {
  PP_S_SMIL_DOC* doc = EV_Doc(e);
  PP_S_LINK_LIST_NODE* node = CreateLLNode();
  PP_S_SMIL_SLIDE* slide = node != nullptr ? CreateSmilSlide() : nullptr;
  if (slide == nullptr) {
    if (node != nullptr) DeleteLLNode(node);
    return V3_ENotEnoughSpaceForMMS;
  }
  node->pData = slide;
  slide->dur = info != nullptr ? info->slideDuration : 0;
  PP_S_LINK_LIST_NODE* at = e->cursor.pMsgTreePos;
  if (doc->pSmilSlide == nullptr || at == nullptr) {
    doc->pSmilSlide = node;
    e->currentSlideNum = 1;
  } else if (info != nullptr && info->slidePosition == ENewSlideBefore) {
    if (at->prev != nullptr) {
      InsertIntoLLNode(at->prev, node);
    } else {
      node->next = at;
      at->prev = node;
      doc->pSmilSlide = node;
    }
  } else {
    InsertIntoLLNode(at, node);
    ++e->currentSlideNum;
  }
  e->cursor = S_CURSOR{0, EDMFocusText, node};
  e->bSlideChanged = MTrue;
  e->bCharInserted = MFalse;
  return V3_ENoError;
}

// The parameter is a pointer to an EV_S_NEWSLIDE_INFO carried as an integer, or 0 for none. The
// function owns that record and releases it at the end on success and failure alike, so there must
// be no early return.
V3_ESTATUS InsertSlide(S_MMS_EDITOR* e, MESSAGE_PARAM p, bool first) {
  auto* info = reinterpret_cast<EV_S_NEWSLIDE_INFO*>(static_cast<uintptr_t>(p));
  V3_ESTATUS r = EV_Doc(e) == nullptr ? V3_ENoMsgTree : V3_ENoError;
  // Before the cursor leaves a slide with text, its buffer goes through OptimizeBuffer. If that
  // fails, no slide is created.
  if (r == V3_ENoError && !first) {
    PP_S_SMIL_SLIDE* s = EV_CursorSlide(e);
    if (s != nullptr && s->pText != nullptr) r = OptimizeBuffer(&s->pText->pTxtData, &s->pText->bufferSize);
  }
  if (r == V3_ENoError) r = CreateAndInitSlide(e, info);
  if (r == V3_ENoError) {
    ++EV_Doc(e)->numOfSlides;
    if (first) {
      // The first slide brings the blinking cursor with it, but only when the editor isn't
      // suspended and no cursor timer exists yet. A non-null evtHandle is the sign that one does.
      if (e->suspendState == EEVNotSuspended && e->timer.cursor.evtHandle == nullptr) r = MTM_CreateCursor(e);
      e->bUpdateTitleBar = MTrue;
    } else {
      EV_CloseSelection(e);
    }
    e->eFSMState = EInit;
    // The slide is in the tree by now, so its size is counted even if the cursor timer could not
    // be created. The timer's error, being the earlier one, is the one returned.
    const V3_ESTATUS s = EV_CountSize(e, EObjSlide, EIncMsgSize, ESrcTypeUnknown, PP_NEW_OBJECT_ID, 0);
    if (r == V3_ENoError) r = s;
  }
  if (info != nullptr) Release(info);
  return r;
}

// Removes any slide of the list, whether or not the cursor is on it. The contents are dropped
// first, one kind at a time, so that the total shrinks by each of them and then by the slide
// itself. Only when all that succeeds is the node taken out.
V3_ESTATUS DeleteSlide(S_MMS_EDITOR* e, PP_S_LINK_LIST_NODE* node) {
  PP_S_SMIL_DOC* doc = EV_Doc(e);
  PP_S_SMIL_SLIDE* s = SlideOf(node);
  if (s == nullptr) return V3_ENoSlide;
  V3_ESTATUS r = DropImage(e, s);
  if (r == V3_ENoError) r = DropSound(e, s);
  if (r == V3_ENoError) r = DropText(e, s);
  if (r == V3_ENoError) r = EV_CountSize(e, EObjSlide, EDecMsgSize, ESrcTypeUnknown, PP_NEW_OBJECT_ID, 0);
  if (r != V3_ENoError) return r;
  // Position of the deleted slide relative to the cursor's.
  u32 index = 1;
  // Positions count from 1, as currentSlideNum does. The index is worked out while the node is
  // still linked.
  for (PP_S_LINK_LIST_NODE* p = doc->pSmilSlide; p != nullptr && p != node; p = p->next) ++index;
  FreeSmilSlide(s);
  node->pData = nullptr;
  if (doc->numOfSlides > 0) --doc->numOfSlides;
  if (node->prev != nullptr || node->next != nullptr) {
    // The head must move on before DeleteLLNode, or the document would keep pointing at a freed
    // node.
    if (doc->pSmilSlide == node) doc->pSmilSlide = node->next;
    if (e->cursor.pMsgTreePos != node) {
      // Only a slide deleted ahead of the cursor shifts its number: with the cursor on slide 3,
      // deleting slide 1 makes it slide 2, while deleting slide 4 changes nothing.
      if (index < e->currentSlideNum) --e->currentSlideNum;
    } else {
      // The cursor goes to the previous slide if there is one, and the number drops by one. If the
      // first slide is deleted, the next one becomes the first and the number stays 1.
      PP_S_LINK_LIST_NODE* to = node->prev;
      if (to != nullptr) {
        --e->currentSlideNum;
      } else {
        to = node->next;
      }
      FollowSlide(e, to);
    }
  } else {
    // The last slide is gone, so the editor returns to the state without slides: no cursor
    // position, slide number 0, timers stopped, regions back to their defaults. The ENone set here
    // is what EV0q later reads when it looks for an empty message.
    doc->pSmilSlide = nullptr;
    e->cursor = S_CURSOR{0, EDMFocusText, nullptr};
    e->currentSlideNum = 0;
    e->bCharInserted = MFalse;
    e->bSlideChanged = MTrue;
    e->bUpdateTitleBar = MTrue;
    e->cursorState = ERemove;
    EV_CloseSelection(e);
    e->eFSMState = ENone;
    StopAndFreeAllTimers(e);
    e->objInsertionOrder = EEVOrderNone;
    ResetRegions(e);
  }
  // The node is freed last, because the branches above still read its neighbours and compare it
  // with the cursor.
  DeleteLLNode(node);
  return V3_ENoError;
}

}  // namespace

// ---- Shared helpers ----------------------------------------------------------------

PP_S_SMIL_DOC* EV_Doc(const S_MMS_EDITOR* e) {
  return e != nullptr && e->pMsgTree != nullptr && e->pMsgTree->msgTreeType == ESmilTree
             ? e->pMsgTree->messageDoc.pSmilDoc
             : nullptr;
}
PP_S_SMIL_SLIDE* EV_CursorSlide(const S_MMS_EDITOR* e) { return SlideOf(e->cursor.pMsgTreePos); }

// Text decides before the image: text with characters gives EInsert, an empty text object EEdit.
// Without text an image gives EEdit, and a slide with neither, or with sound alone, gives EInit.
E_EDITOR_STATE EV_StateForSlide(const PP_S_SMIL_SLIDE* s) {
  if (s == nullptr) return EInit;
  if (s->pText != nullptr) return s->pText->numOfChars != 0 ? EInsert : EEdit;
  return s->pImage != nullptr ? EEdit : EInit;
}

// Only drops the selection marks. The state is left as it was, so a caller coming from ESelect has
// to choose the next state itself.
void EV_CloseSelection(S_MMS_EDITOR* e) {
  e->bSelecting = MFalse;
  e->selectAnchor = S_CURSOR{0, EDMFocusText, nullptr};
}

void EV_ReleaseParam(MESSAGE_PARAM p) { Release(reinterpret_cast<void*>(static_cast<uintptr_t>(p))); }

// True only from the second use on: an id found on a single slide gives MFalse.
MBool CheckForDuplicateImgObj(S_MMS_EDITOR* e, PP_OBJECT_ID id) { return UsesOf(e, id, true) > 1 ? MTrue : MFalse; }
MBool CheckForDuplicateSndObj(S_MMS_EDITOR* e, PP_OBJECT_ID id) { return UsesOf(e, id, false) > 1 ? MTrue : MFalse; }

// ---- Size accounting -----------------------------------------------------------------

namespace {
// Asks the owner of the object for its size: the message parser for EMessageParser, the object
// manager for EMediaManager. The attribute record handed out is released here, and a null record
// counts as size 0. Any other source is an error, and size is left untouched on failure.
V3_ESTATUS ObjectSize(const S_MMS_EDITOR* e, PP_E_OBJECT_SRC_TYPE src, PP_OBJECT_ID id, u32* size) {
  if (src == EMessageParser) {
    PP_S_OBJECT_ATTRIB* a = nullptr;
    const V3_ESTATUS r = PP_GetObjectAttributes(e->msgHandle, id, &a);
    if (r != V3_ENoError) return r;
    *size = a != nullptr ? a->objectSize : 0;
    Release(a);
    return V3_ENoError;
  }
  if (src == EMediaManager) {
    Q7_S_OBJECT_ATTRIB* a = nullptr;
    const V3_ESTATUS r = OM_GetAttrib(id, &a);
    if (r != V3_ENoError) return r;
    *size = a != nullptr ? a->objectSize : 0;
    Release(a);
    return V3_ENoError;
  }
  return V3_EInvalidAttrib;
}
}  // namespace

// Applies the request stored in psMessageSize to the running total. For media and attachments the
// size is looked up by source and id and a fixed extra added; dwObjSize is read for text only. If
// the lookup fails, the total stays as it was.
V3_ESTATUS UpdateMsgSize(S_MMS_EDITOR* e) {
  EV_S_MESSAGE_SIZE& m = e->psMessageSize;
  u32 amount = 0;
  switch (m.eObjType) {
    case EObjImage:
    case EObjAudio:
    case EObjAttachments: {
      u32 size = 0;
      const V3_ESTATUS r = ObjectSize(e, m.ObjSource, m.ObjId, &size);
      if (r != V3_ENoError) return r;
      amount = AddSat(size, m.eObjType == EObjAttachments ? EV_SIZE_ATTACHMENT_EXTRA : EV_SIZE_MEDIA_EXTRA);
      break;
    }
    case EObjSlide: amount = EV_SIZE_SLIDE; break;
    case EObjText: amount = m.dwObjSize; break;
  }
  if (m.eUpdateType == EIncMsgSize) {
    e->dwTotalMsgSize = AddSat(e->dwTotalMsgSize, amount);
  } else {
    // Taking away more than is there gives 0 rather than wrapping round to a huge total.
    e->dwTotalMsgSize = e->dwTotalMsgSize > amount ? e->dwTotalMsgSize - amount : 0;
  }
  e->bUpdateTitleBar = MTrue;
  return V3_ENoError;
}

// Fills psMessageSize and applies it at once, overwriting the previous request. The bytes argument
// matters for EObjText only, and the other callers pass 0.
V3_ESTATUS EV_CountSize(S_MMS_EDITOR* e, EV_E_OBJTYPE t, EV_E_SIZE_UPDATE u, PP_E_OBJECT_SRC_TYPE src,
                        PP_OBJECT_ID id, MDword bytes) {
  e->psMessageSize = EV_S_MESSAGE_SIZE{t, bytes, u, src, id};
  return UpdateMsgSize(e);
}

// Recomputes the total from the whole tree, independently of the running changes made by
// UpdateMsgSize. Both must use the same fixed amounts, or the total would jump on a recount. The
// result is stored only at the end, so an error leaves the old total in place.
V3_ESTATUS DM_GetMessageSize(S_MMS_EDITOR* e) {
  u32 total = EV_SIZE_EMPTY_MESSAGE;
  const PP_S_SMIL_DOC* doc = EV_Doc(e);
  const PP_S_LINK_LIST_NODE* att = e->pMsgTree != nullptr ? e->pMsgTree->pAttachment : nullptr;
  for (const PP_S_LINK_LIST_NODE* p = doc != nullptr ? doc->pSmilSlide : nullptr; p != nullptr; p = p->next) {
    const PP_S_SMIL_SLIDE* s = SlideOf(p);
    if (s == nullptr) continue;
    total = AddSat(total, EV_SIZE_SLIDE);
    // The text's characters, not its allocation: a typed text's block is
    // larger than what it holds.
    if (s->pText != nullptr) total = AddSat(total, 2u * s->pText->numOfChars + EV_SIZE_TEXT_OBJECT);
    // A media object counts at its last slide.
    for (int k = 0; k < 2; ++k) {
      const bool image = k == 0;
      if (image ? s->pImage == nullptr : s->pSound == nullptr) continue;
      const PP_OBJECT_ID id = image ? s->pImage->imageId : s->pSound->soundID;
      bool later = false;
      // Looks ahead for another slide using the same id. If image 7 is on slides 1 and 3, it is
      // skipped at slide 1 and counted at slide 3, so its bytes enter the total once. InsertMedia
      // and DropImage follow the same rule.
      for (const PP_S_LINK_LIST_NODE* q = p->next; q != nullptr && !later; q = q->next) {
        const PP_S_SMIL_SLIDE* t = SlideOf(q);
        if (t == nullptr) continue;
        later = image ? t->pImage != nullptr && t->pImage->imageId == id : t->pSound != nullptr && t->pSound->soundID == id;
      }
      if (later) continue;
      u32 size = 0;
      const V3_ESTATUS r = ObjectSize(e, image ? s->pImage->objSource : s->pSound->objSource, id, &size);
      if (r != V3_ENoError) return r;
      total = AddSat(total, AddSat(size, EV_SIZE_MEDIA_EXTRA));
    }
  }
  // Attachments are not checked for repeats: the same object attached twice counts twice, just as
  // EV0a11 adds it each time.
  for (; att != nullptr; att = att->next) {
    const auto* o = static_cast<const PP_S_MIME_OBJECT*>(att->pData);
    if (o == nullptr) continue;
    u32 size = 0;
    const V3_ESTATUS r = ObjectSize(e, o->objSource, o->objId, &size);
    if (r != V3_ENoError) return r;
    total = AddSat(total, AddSat(size, EV_SIZE_ATTACHMENT_EXTRA));
  }
  e->dwTotalMsgSize = total;
  return V3_ENoError;
}

// ---- Documents ---------------------------------------------------------------------

V3_ESTATUS MTM_SmilCreateDocument(S_MMS_EDITOR* e) {
  e->pMsgTree = CreateMsgTree(ESmilTree);
  if (e->pMsgTree == nullptr) return V3_ENotEnoughSpaceForMMS;
  PP_S_SMIL_DOC* doc = EV_Doc(e);
  doc->regionText.height = static_cast<u16>(doc->height / 2);
  doc->regionText.width = doc->width;
  // The image gets what the halving leaves over, so no pixel is lost with an odd height: 161
  // splits into 80 for text and 81 for the image.
  doc->regionImage.height = static_cast<u16>(doc->height - doc->regionText.height);
  doc->regionImage.width = doc->width;
  DeviceSetBackgroundColour(doc->bgColor);
  e->eFSMState = ENone;
  return V3_ENoError;
}

// Sets the editor up on a tree that already exists, with the cursor at the start of the first
// slide. State and flags follow from that slide's text and image.
V3_ESTATUS MTM_Initialize(S_MMS_EDITOR* e) {
  PP_S_SMIL_DOC* doc = EV_Doc(e);
  if (doc == nullptr) return V3_ENoMsgTree;
  e->cursor = S_CURSOR{0, EDMFocusText, doc->pSmilSlide};
  EV_CloseSelection(e);
  e->currentSlideNum = 1;
  e->cursorState = EActive;
  e->bUpdateTitleBar = MTrue;
  const PP_S_SMIL_SLIDE* s = SlideOf(doc->pSmilSlide);
  if (s != nullptr && s->pText != nullptr) {
    e->bCharInserted = MTrue;
    e->eFSMState = s->pText->numOfChars != 0 ? EInsert : EEdit;
  } else {
    e->bCharInserted = MFalse;
    e->eFSMState = s != nullptr && s->pImage != nullptr ? EEdit : EInit;
  }
  e->imageUpdateStatus = s != nullptr && s->pImage != nullptr ? EEVObjAdded : EEVObjNoChange;
  // Each text in the tree is marked as coming from ETextBuffer, whatever source it had before.
  for (PP_S_LINK_LIST_NODE* p = doc->pSmilSlide; p != nullptr; p = p->next)
    if (SlideOf(p) != nullptr && SlideOf(p)->pText != nullptr) SlideOf(p)->pText->objSource = ETextBuffer;
  // A suspended editor gets no cursor timer. Otherwise the result of the whole call is that of
  // creating the timer.
  if (e->suspendState == EEVNotSuspended) return MTM_CreateCursor(e);
  return V3_ENoError;
}

// Turns the percentages of both regions into pixels. Each value is marked as converted, so a
// second call changes nothing. The base is the document's width and height at the time of the
// call, which MTM_InitLayoutInfo overwrites, so the order of the two calls matters.
void MTM_ConvertPercentageToPixel(S_MMS_EDITOR* e) {
  PP_S_SMIL_DOC* doc = EV_Doc(e);
  if (doc == nullptr) return;
  for (PP_S_SMIL_REGION* r : {&doc->regionImage, &doc->regionText}) {
    // The product is formed in 32 bits, where even 65535 * 65535 fits, and the division rounds
    // down: 33 percent of 176 is 5808 / 100 = 58.
    auto px = [](u16 v, u16 root) { return static_cast<u16>(static_cast<u32>(v) * root / 100u); };
    if (!r->unitLeftInPixel) r->left = px(r->left, doc->width), r->unitLeftInPixel = 1;
    if (!r->unitTopInPixel) r->top = px(r->top, doc->height), r->unitTopInPixel = 1;
    if (!r->unitHtInPixel) r->height = px(r->height, doc->height), r->unitHtInPixel = 1;
    if (!r->unitWidthInPixel) r->width = px(r->width, doc->width), r->unitWidthInPixel = 1;
  }
}

void MTM_InitLayoutInfo(S_MMS_EDITOR* e) {
  PP_S_SMIL_DOC* doc = EV_Doc(e);
  if (doc == nullptr) return;
  // An image to the right of the text or below it means text first; regions with the same origin
  // give image first. The raw numbers are compared without regard to the unit flags, so both
  // regions have to be in the same unit.
  e->objInsertionOrder = doc->regionImage.left > doc->regionText.left || doc->regionImage.top > doc->regionText.top
                             ? EEVOrderTextFirst
                             : EEVOrderImageFirst;
  // The document stores 16-bit sizes, so a larger screen value is cut to 0xFFFF instead of losing
  // its upper bits.
  doc->height = static_cast<u16>(e->displayInfo.screenHeight > 0xFFFF ? 0xFFFF : e->displayInfo.screenHeight);
  doc->width = static_cast<u16>(e->displayInfo.screenWidth > 0xFFFF ? 0xFFFF : e->displayInfo.screenWidth);
}

V3_ESTATUS MTM_CreateCursor(S_MMS_EDITOR* e) {
  EVT_HANDLE h = EV_NewTimerHandle(e);
  if (h == nullptr) return V3_EOutOfMemory;
  // The handle is stored in the editor only after the timer exists, and freed if it could not be
  // created. A non-null evtHandle thus means a created timer, which InsertSlide relies on.
  const V3_ESTATUS r = CreateTimer(&e->timer.cursor.timerId, EV_CURSOR_BLINK_MS, MFalse, h);
  if (r != V3_ENoError) {
    MMS_MemMgr_Deallocate(h);
    return r;
  }
  e->timer.cursor.evtHandle = h;
  e->cursorState = EActive;
  return V3_ENoError;
}

// Removes slides without text, image and sound but keeps at least one: of two empty slides the
// first goes, the count falls to 1 and the loop ends. Only the document is known here, so an
// editor cursor or slide number set earlier isn't corrected.
V3_ESTATUS RemoveEmptySlides(PP_S_SMIL_DOC* doc) {
  PP_S_LINK_LIST_NODE* p = doc->pSmilSlide;
  while (p != nullptr && doc->numOfSlides >= 2 && (p->prev != nullptr || p->next != nullptr)) {
    PP_S_SMIL_SLIDE* s = SlideOf(p);
    if (s == nullptr) return V3_ENoSlide;
    // The successor is read before the node may be deleted.
    PP_S_LINK_LIST_NODE* next = p->next;
    if (s->pText == nullptr && s->pImage == nullptr && s->pSound == nullptr) {
      if (doc->pSmilSlide == p) doc->pSmilSlide = next;
      FreeSmilSlide(s);
      DeleteLLNode(p);
      --doc->numOfSlides;
    }
    p = next;
  }
  return V3_ENoError;
}

// ---- Handlers ------------------------------------------------------------------------

V3_ESTATUS NotSupported(S_MMS_EDITOR*, MESSAGE_PARAM p, EVT_HANDLE) {
  (void)p;
  return V3_ENotSupported;
}
V3_ESTATUS DoNothing(S_MMS_EDITOR*, MESSAGE_PARAM, EVT_HANDLE) { return V3_ENoError; }

// For a document without slides: the new slide becomes the first, and no text buffer is treated
// beforehand.
V3_ESTATUS EVNONEn(S_MMS_EDITOR* e, MESSAGE_PARAM p, EVT_HANDLE) { return InsertSlide(e, p, true); }
V3_ESTATUS EV0n(S_MMS_EDITOR* e, MESSAGE_PARAM p, EVT_HANDLE) { return InsertSlide(e, p, false); }

V3_ESTATUS EV0v(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) {
  if (EV_Doc(e) == nullptr) return V3_ENoMsgTree;
  if (e->cursor.pMsgTreePos == nullptr) return V3_ENoSlide;
  return DeleteSlide(e, e->cursor.pMsgTreePos);
}

// The parameter is the slide's position counted from 1, so 0 is refused along with anything above
// numOfSlides. The walk still checks for null in case the list is shorter than the count.
V3_ESTATUS EV0vDeleteSlideAtIndex(S_MMS_EDITOR* e, MESSAGE_PARAM p, EVT_HANDLE) {
  PP_S_SMIL_DOC* doc = EV_Doc(e);
  if (doc == nullptr) return V3_ENoMsgTree;
  if (p == 0 || p > doc->numOfSlides) return V3_ENoSlide;
  PP_S_LINK_LIST_NODE* n = doc->pSmilSlide;
  for (u32 k = 1; k < p && n != nullptr; ++k) n = n->next;
  if (n == nullptr) return V3_ENoSlide;
  return DeleteSlide(e, n);
}

V3_ESTATUS EV0o(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) {
  PP_S_LINK_LIST_NODE* n = e->cursor.pMsgTreePos;
  // On the first slide nothing changes, neither cursor nor state. Otherwise FollowSlide moves the
  // cursor and the slide number is lowered here, as FollowSlide doesn't touch it.
  if (n == nullptr || n->prev == nullptr) return V3_ENoPreviousSlide;
  FollowSlide(e, n->prev);
  --e->currentSlideNum;
  return V3_ENoError;
}
V3_ESTATUS EV0p(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) {
  PP_S_LINK_LIST_NODE* n = e->cursor.pMsgTreePos;
  if (n == nullptr || n->next == nullptr) return V3_ENoNextSlide;
  FollowSlide(e, n->next);
  ++e->currentSlideNum;
  return V3_ENoError;
}

namespace {
// Goes to the first or last slide, and there to the start or the end of the text. A selection is
// closed first, with EInsert as the provisional state that the steps below may replace.
V3_ESTATUS ToEndSlide(S_MMS_EDITOR* e, bool last) {
  if (e->eFSMState == ESelect) {
    EV_CloseSelection(e);
    e->eFSMState = EInsert;
  }
  PP_S_LINK_LIST_NODE* n = e->cursor.pMsgTreePos;
  if (n == nullptr) return V3_ENoSlide;
  PP_S_LINK_LIST_NODE* to = n;
  u32 passed = 0;
  while ((last ? to->next : to->prev) != nullptr) to = last ? to->next : to->prev, ++passed;
  PP_S_SMIL_SLIDE* s = SlideOf(to);
  if (to != n) {
    FollowSlide(e, to);
    // The first slide is number 1 by definition; for the last, the nodes passed are added. From
    // slide 2 of 5 the walk passes 3 nodes, giving 5.
    e->currentSlideNum = last ? e->currentSlideNum + passed : 1;
    // FollowSlide has set offset 0 and a state to match. The cursor belongs behind the last
    // character here, so both are set again.
    if (last && s != nullptr && s->pText != nullptr) {
      e->cursor.uOffset = s->pText->numOfChars;
      e->eFSMState = EEdit;
    }
  } else if (s != nullptr) {
    // Already on the end slide, so only the offset within the text moves. FollowSlide isn't called
    // and no slide change is reported.
    const u32 want = last && s->pText != nullptr ? s->pText->numOfChars : 0;
    if (e->cursor.uOffset != want) {
      e->cursor.uOffset = want;
      e->eFSMState = last ? EEdit : (s->pText != nullptr ? EInsert : e->eFSMState);
    }
  }
  e->bUpdateTitleBar = MTrue;
  return V3_ENoError;
}
}  // namespace
V3_ESTATUS EV1a6(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) { return ToEndSlide(e, false); }
V3_ESTATUS EV1a7(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) { return ToEndSlide(e, true); }

namespace {
// Puts an object of the object manager into the cursor slide, in the image or sound slot according
// to its type. The init flag affects only images: it also sets the insertion order, the state and
// the update status. The attribute record is released on each path once it has been obtained.
V3_ESTATUS InsertMedia(S_MMS_EDITOR* e, MESSAGE_PARAM p, bool init) {
  PP_S_SMIL_SLIDE* s = EV_CursorSlide(e);
  if (s == nullptr) return V3_ENoSlide;
  Q7_S_OBJECT_ATTRIB* a = nullptr;
  V3_ESTATUS r = OM_GetAttrib(p, &a);
  if (r != V3_ENoError) return r;
  if (a == nullptr) return V3_EInvalidAttrib;
  const u16 type = static_cast<u16>(a->type);
  const bool image = IsImageType(type);
  // An object marked EDrmSet isn't inserted, but the call still reports success. This test comes
  // before the type test, so such an object never gives V3_ENotSupported.
  if (a->drmInfo == EDrmSet) {
    r = V3_ENoError;
  } else if (!image && !IsSoundType(type)) {
    r = V3_ENotSupported;
  } else if (image) {
    // The new object is created before the old one is dropped, so running out of memory leaves the
    // slide's current image in place.
    auto* img = CreateSmilImageObject();
    if (img == nullptr) {
      r = V3_EOutOfMemory;
    } else {
      const bool had = s->pImage != nullptr;
      r = DropImage(e, s);
      e->imageUpdateStatus = had ? EEVObjReplaced : EEVObjAdded;
      img->beginTime = 0;
      img->endTime = s->dur;
      img->imageId = p;
      img->objSource = EMediaManager;
      img->drmInfo = a->drmInfo;
      // Asked after the old image is gone and before the new one is attached, so a use found here
      // belongs to another slide. Replacing an image by itself works out too: its size is taken
      // off by DropImage and added again below.
      const bool shared = UsesOf(e, p, true) > 0;
      s->pImage = img;
      if (r == V3_ENoError && !shared) r = EV_CountSize(e, EObjImage, EIncMsgSize, EMediaManager, p, 0);
      if (init) {
        if (e->objInsertionOrder == EEVOrderNone) e->objInsertionOrder = EEVOrderImageFirst;
        if (s->eFirstObject == EPPNone && e->enableAlternateMoLayout) s->eFirstObject = EPPImageFirst;
        // Replaces the EEVObjReplaced that may have been set above: on this path an image is
        // always reported as added.
        e->imageUpdateStatus = EEVObjAdded;
        e->eFSMState = EEdit;
      }
    }
  } else {
    auto* snd = CreateSmilSoundObject();
    if (snd == nullptr) {
      r = V3_EOutOfMemory;
    } else {
      r = DropSound(e, s);
      snd->beginTime = 0;
      snd->endTime = s->dur;
      snd->soundID = p;
      snd->objSource = EMediaManager;
      snd->drmInfo = a->drmInfo;
      // The same order as for images: drop, then ask for other uses, then attach. The editor state
      // isn't changed by a sound.
      const bool shared = UsesOf(e, p, false) > 0;
      s->pSound = snd;
      if (r == V3_ENoError && !shared) r = EV_CountSize(e, EObjAudio, EIncMsgSize, EMediaManager, p, 0);
    }
  }
  Release(a);
  return r;
}
}  // namespace
V3_ESTATUS EV0b(S_MMS_EDITOR* e, MESSAGE_PARAM p, EVT_HANDLE) { return InsertMedia(e, p, true); }
V3_ESTATUS EV1b(S_MMS_EDITOR* e, MESSAGE_PARAM p, EVT_HANDLE) { return InsertMedia(e, p, false); }

// Deletes one kind of content from the cursor slide, chosen by the parameter. Deleting something
// the slide doesn't have succeeds. An unknown value returns before selection and state are
// touched.
V3_ESTATUS EV1a5(S_MMS_EDITOR* e, MESSAGE_PARAM p, EVT_HANDLE) {
  PP_S_SMIL_SLIDE* s = EV_CursorSlide(e);
  PP_S_SMIL_DOC* doc = EV_Doc(e);
  if (s == nullptr || doc == nullptr) return V3_ENoSlide;
  const bool one = doc->numOfSlides == 1;
  V3_ESTATUS r = V3_ENoError;
  switch (p) {
    case EDeleteText:
      r = DropText(e, s);
      e->cursor.uOffset = 0;
      e->bCharInserted = MFalse;
      // The insertion order belongs to the whole document, so it is changed only when this is its
      // single slide.
      if (one) {
        e->objInsertionOrder = s->pImage != nullptr ? EEVOrderImageFirst : EEVOrderNone;
        if (s->pImage != nullptr) e->imageUpdateStatus = EEVObjReplaced;
      }
      break;
    case EDeleteImage:
      r = DropImage(e, s);
      e->imageUpdateStatus = EEVObjRemoved;
      if (one && s->pText == nullptr) {
        e->objInsertionOrder = EEVOrderNone;
        e->eLayoutType = ETextTop;
        ResetRegions(e);
      } else if (one) {
        e->objInsertionOrder = EEVOrderTextFirst;
      }
      break;
    case EDeleteAudio: r = DropSound(e, s); break;
    default: return V3_EInvalidArgument;
  }
  EV_CloseSelection(e);
  // The state is chosen from what is left on the slide. With text remaining, only ESelect needs
  // replacing: for a text of 5 characters, offset 3 gives EInsert and offset 5, behind the last
  // one, gives EEdit.
  if (s->pText == nullptr && s->pImage == nullptr) {
    e->eFSMState = EInit;
    s->eFirstObject = EPPNone;
  } else if (s->pText == nullptr) {
    e->eFSMState = EEdit;
  } else if (e->eFSMState == ESelect) {
    e->eFSMState = e->cursor.uOffset < s->pText->numOfChars ? EInsert : EEdit;
  }
  return r;
}

// Empties the cursor slide but keeps the slide itself in the document, so the slide count stays
// the same.
V3_ESTATUS EV1r(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) {
  PP_S_SMIL_SLIDE* s = EV_CursorSlide(e);
  PP_S_SMIL_DOC* doc = EV_Doc(e);
  if (s == nullptr || doc == nullptr) return V3_ENoSlide;
  V3_ESTATUS r = DropText(e, s);
  const V3_ESTATUS ri = DropImage(e, s);
  const V3_ESTATUS rs = DropSound(e, s);
  // All three drops have run by now, even if an earlier one failed. The first error in the order
  // text, image, sound is the one reported.
  if (r == V3_ENoError) r = ri != V3_ENoError ? ri : rs;
  e->imageUpdateStatus = EEVObjRemoved;
  EV_CloseSelection(e);
  if (doc->numOfSlides == 1) {
    e->objInsertionOrder = EEVOrderNone;
    e->eLayoutType = ETextTop;
    ResetRegions(e);
  }
  e->cursor.uOffset = 0;
  e->cursor.eObjectInFocus = EDMFocusText;
  e->bCharInserted = MFalse;
  e->eFSMState = EInit;
  s->eFirstObject = EPPNone;
  return r;
}

// Appends an object of the object manager to the attachments, which hang on the message tree and
// not on a slide, so no slide is needed. As in InsertMedia, an EDrmSet object is left out and the
// call succeeds.
V3_ESTATUS EV0a11(S_MMS_EDITOR* e, MESSAGE_PARAM p, EVT_HANDLE) {
  if (e->pMsgTree == nullptr) return V3_ENoMsgTree;
  Q7_S_OBJECT_ATTRIB* a = nullptr;
  V3_ESTATUS r = OM_GetAttrib(p, &a);
  if (r != V3_ENoError) return r;
  if (a == nullptr) return V3_EInvalidAttrib;
  if (a->drmInfo != EDrmSet) {
    PP_S_LINK_LIST_NODE* node = CreateLLNode();
    PP_S_MIME_OBJECT* o = node != nullptr ? CreatePPMimeObject(1) : nullptr;
    // The node is tested before the object, because a missing node leaves the object null as well;
    // the two cases return different errors.
    if (node == nullptr) {
      r = V3_ENotEnoughSpaceForMMS;
    } else if (o == nullptr) {
      DeleteLLNode(node);
      r = V3_EOutOfMemory;
    } else {
      o->objId = p;
      o->contentType = static_cast<u16>(a->type);
      o->objSource = EMediaManager;
      node->pData = o;
      PP_S_LINK_LIST_NODE* last = e->pMsgTree->pAttachment;
      while (last != nullptr && last->next != nullptr) last = last->next;
      if (last == nullptr) {
        e->pMsgTree->pAttachment = node;
      } else {
        InsertIntoLLNode(last, node);
      }
      r = EV_CountSize(e, EObjAttachments, EIncMsgSize, EMediaManager, p, 0);
    }
  }
  Release(a);
  return r;
}

// The parameter is a pointer to a record that is released here once it is known not to be null.
// Its source only has to be one of the two accepted kinds; the attachment itself is found by id
// alone. If none matches, the call still succeeds.
V3_ESTATUS EV0a12(S_MMS_EDITOR* e, MESSAGE_PARAM p, EVT_HANDLE) {
  auto* rec = reinterpret_cast<EV_S_DELETE_ATTACHMENT*>(static_cast<uintptr_t>(p));
  if (rec == nullptr) return V3_EInvalidArgument;
  V3_ESTATUS r = V3_ENoError;
  if (e->pMsgTree != nullptr && (rec->objSource == EMessageParser || rec->objSource == EMediaManager)) {
    for (PP_S_LINK_LIST_NODE* n = e->pMsgTree->pAttachment; n != nullptr; n = n->next) {
      auto* o = static_cast<PP_S_MIME_OBJECT*>(n->pData);
      if (o == nullptr || o->objId != rec->objId) continue;
      // Counted before the object is freed, with the source stored in the attachment. An error
      // here is returned, but the attachment is removed all the same.
      r = EV_CountSize(e, EObjAttachments, EDecMsgSize, o->objSource, o->objId, 0);
      FreeMimeObject(o);
      if (e->pMsgTree->pAttachment == n) e->pMsgTree->pAttachment = n->next;
      DeleteLLNode(n);
      // Only the first match is removed. Leaving the loop is also necessary because n has just
      // been deleted and its next pointer can't be read any more.
      break;
    }
  }
  Release(rec);
  return r;
}

// Copies durations into the cursor slide and those of its objects that exist. The values are taken
// over unchecked against one another. A null parameter is a success; a missing slide is an error,
// but the record is released first.
V3_ESTATUS EV0s(S_MMS_EDITOR* e, MESSAGE_PARAM p, EVT_HANDLE) {
  auto* info = reinterpret_cast<EV_S_SLIDE_INFO*>(static_cast<uintptr_t>(p));
  if (info == nullptr) return V3_ENoError;
  PP_S_SMIL_SLIDE* s = EV_CursorSlide(e);
  if (s != nullptr) {
    s->dur = info->slideDuration;
    if (s->pText != nullptr) s->pText->beginTime = info->textDuration.begin, s->pText->endTime = info->textDuration.end;
    if (s->pImage != nullptr) s->pImage->beginTime = info->imgDuration.begin, s->pImage->endTime = info->imgDuration.end;
    if (s->pSound != nullptr) s->pSound->beginTime = info->soundDuration.begin, s->pSound->endTime = info->soundDuration.end;
  }
  Release(info);
  return s != nullptr ? V3_ENoError : V3_ENoSlide;
}

namespace {
// In editor mode this is the slide under the cursor, in other modes the one on display. The text
// colour and format handlers use it to change the slide the user is looking at.
PP_S_SMIL_SLIDE* Shown(S_MMS_EDITOR* e) {
  return e->eEditorMode == EEditor ? EV_CursorSlide(e) : e->displayInfo.pSlide;
}
}  // namespace

V3_ESTATUS EV0SetTextForegroundColour(S_MMS_EDITOR* e, MESSAGE_PARAM p, EVT_HANDLE) {
  PP_S_SMIL_SLIDE* s = Shown(e);
  if (s == nullptr || s->pText == nullptr) return V3_EObjectNotFound;
  s->pText->txtColor = static_cast<TEXT_COLOUR>(p);
  return V3_ENoError;
}
// The background colour belongs to the document and so applies to all its slides; the device is
// told at once.
V3_ESTATUS EV0SetTextBackgroundColour(S_MMS_EDITOR* e, MESSAGE_PARAM p, EVT_HANDLE) {
  PP_S_SMIL_DOC* doc = EV_Doc(e);
  if (doc == nullptr) return V3_ENoMsgTree;
  doc->bgColor = static_cast<COLOR>(p);
  DeviceSetBackgroundColour(doc->bgColor);
  return V3_ENoError;
}
// Resets whatever is there: the device background is set even without a document. The result
// speaks only of the text, so V3_EObjectNotFound can come back although the background was reset.
V3_ESTATUS EV0SetTextDefaultColours(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) {
  PP_S_SMIL_DOC* doc = EV_Doc(e);
  PP_S_SMIL_SLIDE* s = Shown(e);
  if (s != nullptr && s->pText != nullptr) s->pText->txtColor = 0;
  if (doc != nullptr) doc->bgColor = 0xFFFF;
  DeviceSetBackgroundColour(0xFFFF);
  return s == nullptr || s->pText == nullptr ? V3_EObjectNotFound : V3_ENoError;
}
// Unpacks a bit field: bits 0-1 are the alignment, 2-3 the index into kSize, 4 to 7 bold, italic,
// underline and strike-through. For 0x59 the alignment is 1, the size index 2 gives smallOrBig 0,
// and bold and underline are on.
V3_ESTATUS EV0d(S_MMS_EDITOR* e, MESSAGE_PARAM p, EVT_HANDLE) {
  PP_S_SMIL_SLIDE* s = Shown(e);
  if (s == nullptr || s->pText == nullptr) return V3_EObjectNotFound;
  PP_S_TEXT_FORMAT& f = s->pText->txtFormat;
  static const u8 kSize[4] = {1, 2, 0, 1};
  // The mask limits the index to 0 to 3, the extent of the table. Indices 0 and 3 both give 1.
  f.smallOrBig = kSize[(p >> 2) & 3];
  f.alignment = static_cast<u8>(p & 3);
  f.bold = (p & 0x10) != 0;
  f.italic = (p & 0x20) != 0;
  f.underline = (p & 0x40) != 0;
  f.strikeThrough = (p & 0x80) != 0;
  return V3_ENoError;
}

// Prepares the tree for saving: closes a selection, runs OptimizeAllBuffer, takes out objects
// marked EDrmSet and builds the sequence list anew. A message with attachments but no slides
// passes the empty test.
V3_ESTATUS EV0q(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) {
  PP_S_SMIL_DOC* doc = EV_Doc(e);
  if (doc == nullptr) return V3_ENoMsgTree;
  if (e->pMsgTree->pAttachment == nullptr && e->eFSMState == ENone) return V3_EEmptyMessage;
  if (e->eFSMState == ESelect) {
    EV_CloseSelection(e);
    const PP_S_SMIL_SLIDE* s = EV_CursorSlide(e);
    // The same choice as in EV1a5: EInsert while the cursor stands before the end of the text,
    // EEdit at the end or without text.
    e->eFSMState = s != nullptr && s->pText != nullptr && e->cursor.uOffset < s->pText->numOfChars ? EInsert : EEdit;
  }
  V3_ESTATUS r = OptimizeAllBuffer(e);
  if (r != V3_ENoError) return r;
  for (PP_S_LINK_LIST_NODE* n = doc->pSmilSlide; n != nullptr; n = n->next) {
    PP_S_SMIL_SLIDE* s = SlideOf(n);
    if (s == nullptr) continue;
    if (s->pImage != nullptr && s->pImage->drmInfo == EDrmSet) FreeSmilImageObject(s->pImage), s->pImage = nullptr;
    if (s->pSound != nullptr && s->pSound->drmInfo == EDrmSet) FreeSmilSoundObject(s->pSound), s->pSound = nullptr;
    if (s->pText != nullptr && s->pText->drmInfo == EDrmSet) FreeSmilTextObject(s->pText), s->pText = nullptr;
  }
  PP_S_LINK_LIST_NODE* node = CreateLLNode();
  PP_S_SMIL_SEQ_DESCRIPTER* seq = node != nullptr ? CreateSmilSeqDescp() : nullptr;
  if (seq == nullptr) {
    if (node != nullptr) DeleteLLNode(node);
    return V3_ENotEnoughSpaceForMMS;
  }
  // One descriptor covers the whole show: starting at slide 1, over all slides, played once.
  seq->slideNumber = 1;
  seq->numOfSlides = doc->numOfSlides;
  seq->repeatCount = 1;
  node->pData = seq;
  // The old list is freed only after the new descriptor exists, so a failed allocation above
  // leaves pSeqList as it was.
  FreeSeqDescList(doc->pSeqList);
  doc->pSeqList = node;
  return V3_ENoError;
}

// Playback rows: the displayed slide moves.
namespace {
// Moves displayInfo.pSlide and leaves the editing cursor alone. The display holds a slide and not
// its node, so the list is searched for it first. A slide that isn't found is treated like one at
// the end of the list, and nothing changes.
V3_ESTATUS PlayMove(S_MMS_EDITOR* e, bool next) {
  DM_S_DISPLAY& d = e->displayInfo;
  PP_S_SMIL_DOC* doc = EV_Doc(e);
  PP_S_LINK_LIST_NODE* n = doc != nullptr ? doc->pSmilSlide : nullptr;
  while (n != nullptr && SlideOf(n) != d.pSlide) n = n->next;
  PP_S_LINK_LIST_NODE* to = n == nullptr ? nullptr : next ? n->next : n->prev;
  if (to == nullptr) return next ? V3_ENoNextSlide : V3_ENoPreviousSlide;
  d.pSlide = SlideOf(to);
  e->bUpdateTitleBar = MTrue;
  e->currentSlideNum = next ? e->currentSlideNum + 1 : e->currentSlideNum - 1;
  e->imageUpdateStatus = d.pSlide != nullptr && d.pSlide->pImage != nullptr ? EEVObjAdded : EEVObjNoChange;
  e->bSlideChanged = MTrue;
  // The render data belongs to the slide just left, so it is cleared for the new one to start
  // afresh.
  d.imageRender = DM_S_IMAGE_RENDER{};
  return V3_ENoError;
}
}  // namespace
V3_ESTATUS EVPLAYo(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) { return PlayMove(e, false); }
V3_ESTATUS EVPLAYp(S_MMS_EDITOR* e, MESSAGE_PARAM, EVT_HANDLE) { return PlayMove(e, true); }
