// Message tree records: constructors with their defaults, and releases.
#include "pp0int.h"

using pp::Alloc;
using pp::Free;

namespace {

// Both the document's regions and the objects placed in them take their names from these two
// constants, so an object's region name matches the region it belongs to.
const char kTextRegion[] = "Text";
const char kImageRegion[] = "Image";

// Returns a new string on each call, owned by the record it is stored in. Document, text object
// and image object each free their own copy, so the pointer must not be shared between them.
UCS2* RegionName(const char* apName) { return GetUcs2String(apName); }

// Releases a record through its own header.
void Release(void* apRecord) {
  if (apRecord == nullptr) return;
  // The cast needs the header to be the first member of the record. A record whose freeFunc was
  // never set is left allocated, which is why the constructors below set it right after
  // allocating.
  auto* h = static_cast<ORPHAN_MEM_HEADER*>(apRecord);
  if (h->freeFunc != nullptr) h->freeFunc(apRecord);
}

// Each node's record through its oms, then the node.
void FreeList(PP_S_LINK_LIST_NODE* apNode) {
  while (apNode != nullptr) {
    // The link is read before the node that holds it is freed.
    PP_S_LINK_LIST_NODE* vl_Next = apNode->next;
    Release(apNode->pData);
    Free(apNode);
    apNode = vl_Next;
  }
}

void SetRegion(PP_S_SMIL_REGION* r, u16 h, u16 w, u16 top, u16 left) {
  r->height = h;
  r->width = w;
  r->top = top;
  r->left = left;
  r->unitHtInPixel = r->unitWidthInPixel = r->unitTopInPixel = r->unitLeftInPixel = 1;
  r->fit = static_cast<PP_E_SMIL_FIT>(DeviceConfigDefaultFitAttribute());
}

}  // namespace

// Returns null for a type above EXhtmlTree or when memory runs out. Only a SMIL tree gets its
// document here; for other types the caller attaches one.
PP_S_MESSAGE_TREE* CreateMsgTree(u8 apMsgTreeType) {
  if (apMsgTreeType > EXhtmlTree) return nullptr;
  auto* t = Alloc<PP_S_MESSAGE_TREE>();
  if (t == nullptr) return nullptr;
  t->oms.freeFunc = FreeMsgTree;
  t->msgTreeType = static_cast<PP_E_MESSAGE_TREE_TYPE>(apMsgTreeType);
  if (apMsgTreeType == ESmilTree) {
    t->messageDoc.pSmilDoc = CreateSmilDoc();
    if (t->messageDoc.pSmilDoc == nullptr) {
      // Nothing hangs on the tree yet, so freeing the bare record is enough.
      Free(t);
      return nullptr;
    }
  }
  return t;
}

// Builds a document sized to the device's client area, with the text region above the image region
// and both at full width.
PP_S_SMIL_DOC* CreateSmilDoc() {
  auto* d = Alloc<PP_S_SMIL_DOC>();
  if (d == nullptr) return nullptr;
  d->oms.freeFunc = FreeSmilDoc;
  V3_MRect r{};
  DeviceMMSGetClientRect(&r);
  // The corners are inclusive, hence the 1 added: rows 0 to 160 give a height of 161.
  d->height = static_cast<u16>(r.bottomRight.uY - r.topLeft.uY + 1);
  d->width = static_cast<u16>(r.bottomRight.uX - r.topLeft.uX + 1);
  d->bgColor = 0xFFFF;
  // The image region takes the remainder, so an odd height loses no row: 161 gives 80 rows of
  // text, then 81 of image starting at top + 80.
  const u16 vl_TextH = static_cast<u16>(d->height / 2);
  const u16 top = static_cast<u16>(r.topLeft.uY);
  const u16 left = static_cast<u16>(r.topLeft.uX);
  SetRegion(&d->regionText, vl_TextH, d->width, top, left);
  SetRegion(&d->regionImage, static_cast<u16>(d->height - vl_TextH), d->width, static_cast<u16>(top + vl_TextH),
            left);
  d->regionText.regionId = RegionName(kTextRegion);
  d->regionImage.regionId = RegionName(kImageRegion);
  if (d->regionText.regionId == nullptr || d->regionImage.regionId == nullptr) {
    // One of the names may have been allocated, so the full release is used. It also walks the
    // three lists, which relies on Alloc returning zeroed memory.
    FreeSmilDoc(d);
    return nullptr;
  }
  return d;
}

PP_S_SMIL_SLIDE* CreateSmilSlide() {
  auto* s = Alloc<PP_S_SMIL_SLIDE>();
  if (s != nullptr) s->oms.freeFunc = FreeSmilSlide;
  return s;
}

PP_S_SMIL_TEXT_OBJECT* CreateSmilTextObject() {
  auto* o = Alloc<PP_S_SMIL_TEXT_OBJECT>();
  if (o == nullptr) return nullptr;
  o->oms.freeFunc = FreeSmilTextObject;
  o->textId = PP_NEW_OBJECT_ID;
  // Text starts out sourced from a buffer, while image and sound objects start with the message
  // parser as source.
  o->objSource = ETextBuffer;
  o->endTime = 10000;
  o->txtFormat.smallOrBig = 1;
  o->pRegionId = RegionName(kTextRegion);
  if (o->pRegionId == nullptr) {
    Free(o);
    return nullptr;
  }
  return o;
}

PP_S_SMIL_IMAGE_OBJECT* CreateSmilImageObject() {
  auto* o = Alloc<PP_S_SMIL_IMAGE_OBJECT>();
  if (o == nullptr) return nullptr;
  o->oms.freeFunc = FreeSmilImageObject;
  o->imageId = PP_NEW_OBJECT_ID;
  o->objSource = EMessageParser;
  o->endTime = 10000;
  o->pRegionId = RegionName(kImageRegion);
  if (o->pRegionId == nullptr) {
    Free(o);
    return nullptr;
  }
  return o;
}

// A sound has no region, so unlike text and image there is no second allocation to undo on
// failure.
PP_S_SMIL_SOUND_OBJECT* CreateSmilSoundObject() {
  auto* o = Alloc<PP_S_SMIL_SOUND_OBJECT>();
  if (o == nullptr) return nullptr;
  o->oms.freeFunc = FreeSmilSoundObject;
  o->soundID = PP_NEW_OBJECT_ID;
  o->objSource = EMessageParser;
  o->endTime = 10000;
  return o;
}

PP_S_META_DATA* CreateSmilMetaData() {
  auto* m = Alloc<PP_S_META_DATA>();
  if (m != nullptr) m->oms.freeFunc = FreeMetaData;
  return m;
}

PP_S_SMIL_SEQ_DESCRIPTER* CreateSmilSeqDescp() {
  auto* s = Alloc<PP_S_SMIL_SEQ_DESCRIPTER>();
  if (s == nullptr) return nullptr;
  s->oms.freeFunc = FreeSmilSeqDesc;
  s->repeatCount = 1;
  return s;
}

// Allocates aNum records as one block. Each record carries a freeFunc, but only the address of the
// first may be passed to it, because the others are not blocks of their own.
PP_S_MIME_OBJECT* CreatePPMimeObject(MDword aNum) {
  auto* a = Alloc<PP_S_MIME_OBJECT>(aNum);
  if (a == nullptr) return nullptr;
  for (MDword i = 0; i < aNum; ++i) {
    a[i].oms.freeFunc = FreeMimeObject;
    a[i].objId = PP_NEW_OBJECT_ID;
    a[i].contentType = EMtUnknown;
    a[i].objSource = ESrcTypeUnknown;
  }
  return a;
}

PP_S_MIME_OBJECT_ARRAY* CreatePPMimeObjectArray() {
  auto* a = Alloc<PP_S_MIME_OBJECT_ARRAY>();
  if (a != nullptr) a->oms.freeFunc = FreeMimeObjectArray;
  return a;
}

// One block again, so only the first record's address can be released.
PP_S_OBJECT_ATTRIB* CreatePPObjectAttributes(MDword aNum) {
  auto* a = Alloc<PP_S_OBJECT_ATTRIB>(aNum);
  if (a == nullptr) return nullptr;
  for (MDword i = 0; i < aNum; ++i) {
    a[i].oms.freeFunc = FreeObjectAttribute;
    a[i].objId = PP_NEW_OBJECT_ID;
  }
  return a;
}

PP_S_OBJECT_DATA* CreatePPObjectData(MDword aNum) {
  auto* a = Alloc<PP_S_OBJECT_DATA>(aNum);
  if (a == nullptr) return nullptr;
  for (MDword i = 0; i < aNum; ++i) {
    a[i].oms.freeFunc = FreeObjectData;
    a[i].dataType = EPPBinary;
  }
  return a;
}

// ---- Releases -------------------------------------------------------------------

void FreeMsgTree(void* apTree) {
  auto* t = static_cast<PP_S_MESSAGE_TREE*>(apTree);
  if (t == nullptr) return;
  FreeAttachmentList(t->pAttachment);
  // The type selects which member of messageDoc is read, so it must keep matching the document
  // attached. Releasing through the record's header lets the document bring its own release
  // function.
  if (t->msgTreeType == ESmilTree) {
    Release(t->messageDoc.pSmilDoc);
  } else if (t->msgTreeType == EEmsTree) {
    Release(t->messageDoc.pEmsDoc);
  }
  Free(t);
}

void FreeSmilDoc(void* apDoc) {
  auto* d = static_cast<PP_S_SMIL_DOC*>(apDoc);
  if (d == nullptr) return;
  // The list heads live in the document, so the lists go before the record itself.
  FreeMetaDataList(d->pMetaList);
  FreeSeqDescList(d->pSeqList);
  FreeSmilSlideList(d->pSmilSlide);
  Free(d->regionImage.regionId);
  Free(d->regionText.regionId);
  Free(d);
}

void FreeSmilSlide(void* apSlide) {
  auto* s = static_cast<PP_S_SMIL_SLIDE*>(apSlide);
  if (s == nullptr) return;
  // A slide may lack any of the three objects, since Release ignores null. The reference list's
  // nodes are released along with their records.
  Release(s->pText);
  Release(s->pImage);
  Release(s->pSound);
  FreeRefList(s->pRefList);
  Free(s);
}

void FreeSmilTextObject(void* apObj) {
  auto* o = static_cast<PP_S_SMIL_TEXT_OBJECT*>(apObj);
  if (o == nullptr) return;
  Free(o->pAltBuf);
  Free(o->pRegionId);
  Free(o->pTxtData);
  Free(o);
}

void FreeSmilImageObject(void* apObj) {
  auto* o = static_cast<PP_S_SMIL_IMAGE_OBJECT*>(apObj);
  if (o == nullptr) return;
  Free(o->pAltBuf);
  Free(o->pRegionId);
  Free(o->pSmilName);
  Free(o);
}

void FreeSmilSoundObject(void* apObj) {
  auto* o = static_cast<PP_S_SMIL_SOUND_OBJECT*>(apObj);
  if (o == nullptr) return;
  Free(o->pAltBuf);
  Free(o->pSmilName);
  Free(o);
}

void FreeMetaData(void* apMeta) {
  auto* m = static_cast<PP_S_META_DATA*>(apMeta);
  if (m == nullptr) return;
  Free(m->name);
  Free(m->content);
  Free(m);
}

// Only the record itself is freed; nothing it might point to is followed.
void FreeSmilSeqDesc(void* apSeq) { Free(apSeq); }

// The five list releases share one walk, because each record's header already names the right
// release. An empty list is a null head and does nothing.
void FreeAttachmentList(PP_S_LINK_LIST_NODE* apNode) { FreeList(apNode); }
void FreeMetaDataList(PP_S_LINK_LIST_NODE* apNode) { FreeList(apNode); }
void FreeSeqDescList(PP_S_LINK_LIST_NODE* apNode) { FreeList(apNode); }
void FreeSmilSlideList(PP_S_LINK_LIST_NODE* apNode) { FreeList(apNode); }
void FreeRefList(PP_S_LINK_LIST_NODE* apNode) { FreeList(apNode); }

void FreeMimeObject(void* apObj) {
  // Null is turned away before the lock is taken. This and the releases below free under the
  // engine lock, unlike the tree releases above.
  if (apObj == nullptr) return;
  PP_LOCK();
  Free(apObj);
  PP_UNLOCK();
}

void FreeMimeObjectArray(void* apArray) {
  auto* a = static_cast<PP_S_MIME_OBJECT_ARRAY*>(apArray);
  if (a == nullptr) return;
  PP_LOCK();
  // The objects are one block from a single allocation, so one Free covers them all and their own
  // freeFunc is not called.
  Free(a->pMsgObject);
  Free(a);
  PP_UNLOCK();
}

void FreeObjectAttribute(void* apAttrib) {
  auto* a = static_cast<PP_S_OBJECT_ATTRIB*>(apAttrib);
  if (a == nullptr) return;
  PP_LOCK();
  // The strings belong to the record and must go first, as their pointers are read from it. Only
  // the record passed in is visited.
  Free(a->pContentId);
  Free(a->pContentLoc);
  Free(a->pObjectName);
  Free(a);
  PP_UNLOCK();
}

void FreeObjectData(void* apData) {
  auto* d = static_cast<PP_S_OBJECT_DATA*>(apData);
  if (d == nullptr) return;
  PP_LOCK();
  // The data buffer is freed through pByteData whatever dataType says, so the record must own that
  // buffer as a heap block.
  Free(d->objData.pByteData);
  Free(d);
  PP_UNLOCK();
}
