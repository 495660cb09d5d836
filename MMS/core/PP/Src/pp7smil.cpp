// SMIL document handler: the presentation tree from the parser's events,
// and the default tree of a message without a usable SMIL.
#include <cstring>

#include "mmscodecs.h"
#include "pp0int.h"

using pp::Alloc;
using pp::Free;

// Values kept on the element stack. ENoTagFound stands for an empty stack, so Top() can be used in
// a switch without a separate test. Media are stacked by the kind they were stored as, so a ref
// inside a par appears as ETextTag, EImgTag or EAudioTag.
enum PP_E_SMIL_TAGS : u8 {
  ESmilTag = 0, EHeadTag = 1, EMetaTag = 2, ELayoutTag = 3, ERootLayoutTag = 4, ERegionTag = 5, EBodyTag = 6,
  ESeqTag = 7, EParTag = 8, ETextTag = 9, EParamTag = 10, EImgTag = 11, EAudioTag = 12, ERefTag = 13,
  ENoTagFound = 14
};

// A layout region held until a medium names it. Each unit flag is 1 for pixels and 0 for percent,
// as GetValAndUnit sets it. pRegionId is an owned copy, released by FreeTempLayout.
struct PP_S_TEMP_REGION {
  UCS2* pRegionId;
  u16 height, width, top, left;
  u8 unitHtInPixel, unitWidthInPixel, unitTopInPixel, unitLeftInPixel;
  PP_E_SMIL_FIT fit;
};
// Two slots, filled in document order; HandleRegion skips any region after the second.
struct PP_S_TEMP_LAYOUT {
  PP_S_TEMP_REGION region1, region2;
};

// Deepest accepted nesting is smil, body, seq, par, text, param.
enum { PP_SMIL_STACK = 16 };

// State of the one document being read. The first row holds the list heads, the second the node
// last appended to each. The lists stay here, apart from the tree, until Smil_EndDocument links
// them in, so an abandoned parse can free both separately.
struct PP_S_SMILDH_STATE {
  PP_S_LINK_LIST_NODE *psSeqLLNode, *psSlideLLNode, *psMetaLLNode, *psRefLLNode;
  PP_S_LINK_LIST_NODE *psCurrSlideLL, *psCurrSeqDescLL, *psCurrMetaLL, *psCurrRefLL;
  // Set at the start and when a seq closes: the next par or medium directly in the body must open
  // a sequence of its own.
  u8 bDefaultSeq;
  // Set at the start and when a par closes: the next medium outside a par must open a slide.
  u8 bDefaultSlide;
  u8 nSlideIndex;  // slides so far (counts on past 255 without wrapping the first-slide test)
  PP_S_MESSAGE_TREE* psMessageTree;
  u8 nImgRegionCount, nTxtRegionCount, nRegionCount;
  // One flag for three elements: closing head, layout or root-layout clears it, and from then on
  // none of the three can be opened again. Regions do not test it, so they may follow root-layout.
  u8 bIsValidHead_Lyt_RtLyt;
  // Stays 1 until the body closes. It refuses a second body, and Smil_EndDocument reads a value of
  // 1 as a body that never ended.
  u8 bIsValidBody;
  PP_E_SMIL_TAGS psStack[PP_SMIL_STACK];
  u8 nStack;
  PP_S_TEMP_LAYOUT* pTempLayout;
  // Cleared when both regions carry the same id, because positions then cannot tell image from
  // text.
  u8 bRegionFlag;
  // Set once the document's image or text region has been copied from the layout.
  u8 bIsImgRegIdentified, bIsTextRegIdentified;
  // Slides made so far. It is also the 1-based number of the current slide.
  u32 nSlides;
};

namespace {

// Shared by all the handler functions, so one document can be parsed at a time.
PP_S_SMILDH_STATE sDocHdlrState;

// Exact, case-sensitive comparison. If s is the shorter one, its terminator differs from the next
// wanted character and ends the loop, so nothing is read past the end.
bool Is(const UCS2* s, const char* want) {
  if (s == nullptr) return false;
  for (; *want != 0; ++s, ++want)
    if (*s != static_cast<UCS2>(static_cast<unsigned char>(*want))) return false;
  return *s == 0;
}
// As Is, but s goes through LowU first. The wanted word does not, so it has to be given in lower
// case.
bool IsI(const UCS2* s, const char* want) {
  if (s == nullptr) return false;
  for (; *want != 0; ++s, ++want)
    if (pp::LowU(*s) != static_cast<UCS2>(static_cast<unsigned char>(*want))) return false;
  return *s == 0;
}
bool StartsWith(const UCS2* s, const char* want) {
  if (s == nullptr) return false;
  for (; *want != 0; ++s, ++want)
    if (*s != static_cast<UCS2>(static_cast<unsigned char>(*want))) return false;
  return true;
}
bool SameI(const UCS2* a, const UCS2* b) {
  if (a == nullptr || b == nullptr) return false;
  for (; *a != 0 && *b != 0; ++a, ++b)
    if (pp::LowU(*a) != pp::LowU(*b)) return false;
  // The loop stops when either string ends. The two are equal if both stopped on the terminator,
  // so "img" does not match "img1".
  return *a == *b;
}

// Returns the first match in list order. The result points into the parser's attribute list, so
// whatever must outlive the event has to be copied.
const UCS2* Attr(const PP_S_ATTRIBNODEINFO* a, const char* name) {
  for (; a != nullptr; a = a->pNextAttribNodeInfo)
    if (Is(a->pucsAttribName, name)) return a->pucsAttribVal;
  return nullptr;
}

// Does nothing when *r already holds an error. Callers can therefore do their work and then push
// without a test, and a failed element never gets onto the stack.
void Push(PP_E_SMIL_TAGS t, V3_ESTATUS* r) {
  if (*r != V3_ENoError) return;
  if (sDocHdlrState.nStack >= PP_SMIL_STACK) {
    *r = V3_EInvalidSmilDoc;
    return;
  }
  sDocHdlrState.psStack[sDocHdlrState.nStack++] = t;
}
PP_E_SMIL_TAGS Top() {
  return sDocHdlrState.nStack == 0 ? ENoTagFound : sDocHdlrState.psStack[sDocHdlrState.nStack - 1];
}

// Appends a record to a list; the node becomes the current one.
V3_ESTATUS Append(PP_S_LINK_LIST_NODE** head, PP_S_LINK_LIST_NODE** curr, void* data) {
  // The node is made before the list is touched. On failure nothing is linked and the caller still
  // owns data and must free it.
  PP_S_LINK_LIST_NODE* n = CreateLLNode();
  if (n == nullptr) return V3_EOutOfMemory;
  n->pData = data;
  if (*head == nullptr) {
    *head = n;
  } else {
    // The walk starts at the current node, normally already the last one, so appending does not
    // run through the whole list.
    PP_S_LINK_LIST_NODE* last = *curr != nullptr ? *curr : *head;
    while (last->next != nullptr) last = last->next;
    InsertIntoLLNode(last, n);
  }
  *curr = n;
  return V3_ENoError;
}

// Null until the first slide exists. Inside a par it is set, since EParTag is pushed after
// NewSlide has succeeded.
PP_S_SMIL_SLIDE* CurSlide() {
  return sDocHdlrState.psCurrSlideLL != nullptr ? static_cast<PP_S_SMIL_SLIDE*>(sDocHdlrState.psCurrSlideLL->pData)
                                                : nullptr;
}
PP_S_SMIL_DOC* Doc() { return sDocHdlrState.psMessageTree->messageDoc.pSmilDoc; }

V3_ESTATUS NewSeq() {
  PP_S_SMIL_SEQ_DESCRIPTER* d = CreateSmilSeqDescp();
  if (d == nullptr) return V3_EOutOfMemory;
  const V3_ESTATUS r = Append(&sDocHdlrState.psSeqLLNode, &sDocHdlrState.psCurrSeqDescLL, d);
  if (r != V3_ENoError) FreeSmilSeqDesc(d);
  // Later pars and media in the body now join this sequence until a seq element closes.
  sDocHdlrState.bDefaultSeq = 0;
  return r;
}

// Counts the newest slide into the current sequence. The first slide also fixes slideNumber: if
// one sequence took slides 1 and 2, the next one gets slideNumber 3 and numOfSlides 1 with its
// first slide. Without a sequence there is nothing to count.
void UpdateSeqDesc() {
  if (sDocHdlrState.psCurrSeqDescLL == nullptr) return;
  auto* d = static_cast<PP_S_SMIL_SEQ_DESCRIPTER*>(sDocHdlrState.psCurrSeqDescLL->pData);
  if (d->slideNumber == 0) d->slideNumber = static_cast<u16>(sDocHdlrState.nSlides);
  if (d->numOfSlides < 0xFFFF) ++d->numOfSlides;
}

// Appends a slide and makes it current. Media outside a par pass a dur of 0, and so does the empty
// slide made at the end of the document.
V3_ESTATUS NewSlide(u32 dur) {
  if (sDocHdlrState.nSlides >= 0xFFFF) return V3_EInvalidSmilDoc;  // the count is 16 bits
  PP_S_SMIL_SLIDE* s = CreateSmilSlide();
  if (s == nullptr) return V3_EOutOfMemory;
  s->dur = dur;
  const V3_ESTATUS r = Append(&sDocHdlrState.psSlideLLNode, &sDocHdlrState.psCurrSlideLL, s);
  if (r != V3_ENoError) {
    FreeSmilSlide(s);
    return r;
  }
  // Must come before UpdateSeqDesc, which takes nSlides as the 1-based number of the new slide.
  ++sDocHdlrState.nSlides;
  if (sDocHdlrState.nSlideIndex < 0xFF) ++sDocHdlrState.nSlideIndex;
  UpdateSeqDesc();
  sDocHdlrState.bDefaultSlide = 0;
  return V3_ENoError;
}

// True while the first slide is the current one. MatchRegion copies the document's regions in that
// time.
bool FirstSlide() { return sDocHdlrState.nSlides == 1; }

// ---- Values ----------------------------------------------------------------------------

MDword Len(const UCS2* s) { return MMS_GetStringChars(s); }

bool Number(const UCS2* s, MDword n, double* v) {
  // Signed values are refused here, so callers that cast the result to an unsigned type need to
  // test the upper bound alone.
  if (n == 0 || s[0] == '-' || s[0] == '+') return false;
  return ConvStrToFloatPoint(s, n, v) == MTrue;
}

// The result is meaningful when *ok is true. An unknown word gives false, and the caller then
// keeps the fit it had.
PP_E_SMIL_FIT CheckForFitAttribVal(const UCS2* v, bool* ok) {
  *ok = true;
  if (IsI(v, "hidden")) return ESmilFitHidden;
  if (Is(v, "meet")) return ESmilFitMeet;
  if (Is(v, "slice")) return ESmilFitSlice;
  if (Is(v, "scroll")) return ESmilFitScroll;
  if (Is(v, "fill")) return ESmilFitFill;
  *ok = false;
  return ESmilFitHidden;
}

// Leaves *size as it was when the word is unknown, so a bad parameter does not change the text's
// format.
bool CheckForTextSizeAttribVal(const UCS2* v, u8* size) {
  if (IsI(v, "small")) *size = 0;
  else if (IsI(v, "normal")) *size = 1;
  else if (IsI(v, "large")) *size = 2;
  else return false;
  return true;
}

// ---- Regions ------------------------------------------------------------------------------

void FreeTempLayout() {
  PP_S_TEMP_LAYOUT* l = sDocHdlrState.pTempLayout;
  if (l == nullptr) return;
  Free(l->region1.pRegionId);
  Free(l->region2.pRegionId);
  Free(l);
  // Cleared so that a second call, from Smil_EndDocument and then UnInitializeDocHdlr, finds
  // nothing to free.
  sDocHdlrState.pTempLayout = nullptr;
}

V3_ESTATUS CheckRegionAttribInfo(const PP_S_ATTRIBNODEINFO* a, PP_S_TEMP_REGION* r) {
  // Defaults for attributes that are absent or unreadable. GetValAndUnit writes nothing when it
  // fails, so these values survive a bad number.
  r->unitHtInPixel = r->unitWidthInPixel = r->unitTopInPixel = r->unitLeftInPixel = 1;
  r->fit = ESmilFitHidden;
  for (; a != nullptr; a = a->pNextAttribNodeInfo) {
    const UCS2* n = a->pucsAttribName;
    const UCS2* v = a->pucsAttribVal;
    if (Is(n, "id")) {
      UCS2* c = MMS_CreateCopyString(v);
      if (c == nullptr) return V3_EOutOfMemory;
      // A repeated id replaces the earlier copy, which is released here. The new copy is made
      // first, so the old one stays valid if memory runs out.
      Free(r->pRegionId);
      r->pRegionId = c;
    } else if (Is(n, "top")) {
      GetValAndUnit(v, &r->top, &r->unitTopInPixel);
    } else if (Is(n, "left")) {
      GetValAndUnit(v, &r->left, &r->unitLeftInPixel);
    } else if (Is(n, "height")) {
      GetValAndUnit(v, &r->height, &r->unitHtInPixel);
    } else if (Is(n, "width")) {
      GetValAndUnit(v, &r->width, &r->unitWidthInPixel);
    } else if (Is(n, "fit")) {
      bool ok = false;
      const PP_E_SMIL_FIT f = CheckForFitAttribVal(v, &ok);
      if (ok) r->fit = f;
    }
  }
  return V3_ENoError;
}

V3_ESTATUS HandleRegion(const PP_S_ATTRIBNODEINFO* a) {
  // A region without an id could never be matched by a medium, so the document is refused.
  if (Attr(a, "id") == nullptr) return V3_EInvalidSmilDoc;
  PP_S_SMILDH_STATE& s = sDocHdlrState;
  if (s.nRegionCount >= 2) return V3_ENoError;  // later regions are not read
  if (s.pTempLayout == nullptr) {
    s.pTempLayout = Alloc<PP_S_TEMP_LAYOUT>();
    if (s.pTempLayout == nullptr) return V3_EOutOfMemory;
  }
  PP_S_TEMP_REGION* r = s.nRegionCount == 0 ? &s.pTempLayout->region1 : &s.pTempLayout->region2;
  ++s.nRegionCount;
  return CheckRegionAttribInfo(a, r);
}

void CopyRegion(PP_S_SMIL_REGION* d, const PP_S_TEMP_REGION& r) {
  d->height = r.height;
  d->width = r.width;
  d->top = r.top;
  d->left = r.left;
  d->unitHtInPixel = r.unitHtInPixel;
  d->unitWidthInPixel = r.unitWidthInPixel;
  d->unitTopInPixel = r.unitTopInPixel;
  d->unitLeftInPixel = r.unitLeftInPixel;
  d->fit = r.fit;
}

// A medium's "region": which region is on top, and on the first slide the
// document's region of the medium's class.
void MatchRegion(const UCS2* v, bool image, PP_S_SMIL_SLIDE* slide) {
  PP_S_SMILDH_STATE& s = sDocHdlrState;
  PP_S_TEMP_LAYOUT* l = s.pTempLayout;
  const bool identified = image ? s.bIsImgRegIdentified : s.bIsTextRegIdentified;
  const bool both = l != nullptr && s.nRegionCount >= 2;
  // Equal ids make the lookup ambiguous. The flag stays 0 for the rest of the document, and the
  // order in which media arrive then decides what is on top.
  if ((FirstSlide() || !identified) && both && SameI(l->region1.pRegionId, l->region2.pRegionId)) s.bRegionFlag = 0;
  if (s.bRegionFlag && l != nullptr) {
    const PP_S_TEMP_REGION* m = nullptr;
    const PP_S_TEMP_REGION* other = nullptr;
    if (both && SameI(v, l->region2.pRegionId)) {
      m = &l->region2;
      other = &l->region1;
    } else if (SameI(v, l->region1.pRegionId)) {
      m = &l->region1;
      // With one region there is nothing to compare with, and the medium counts as the upper one.
      other = both ? &l->region2 : nullptr;
    }
    if (m != nullptr) {
      if (slide->eFirstObject == EPPNone) {
        // Example: the image region is at left 0, top 0 and the text region at left 0, top 40. An
        // image finds mine true, and true == image gives EPPImageFirst. Had the text come first,
        // mine would be false (40 > 0), and false == image again gives EPPImageFirst. The answer
        // does not depend on which medium arrives first.
        const bool mine = other == nullptr || (m->left <= other->left && m->top <= other->top);
        slide->eFirstObject = mine == image ? EPPImageFirst : EPPTextFirst;
      }
      if (FirstSlide()) {
        CopyRegion(image ? &Doc()->regionImage : &Doc()->regionText, *m);
        (image ? s.bIsImgRegIdentified : s.bIsTextRegIdentified) = 1;
      }
    }
  }
  // No region matched or positions are ignored: the medium seen first goes on top.
  if (slide->eFirstObject == EPPNone) slide->eFirstObject = image ? EPPImageFirst : EPPTextFirst;
}

// ---- Media -------------------------------------------------------------------------------------

// Adds text to the slide's text: after it, or before it; a slide without
// text gets a text object with it.
V3_ESTATUS AddTextToSlide(PP_S_SMIL_SLIDE* slide, const UCS2* text, MDword n, PP_OBJECT_ID id, u8 drm,
                          bool before) {
  PP_S_SMIL_TEXT_OBJECT* t = slide->pText;
  const MDword have = t != nullptr && t->pTxtData != nullptr ? t->numOfChars : 0;
  // The 2 is for the line breaks between the old and the new text. With 5 characters present and 3
  // added after them, total is 10: old text at 0 to 4, breaks at 5 and 6, new text at 7 to 9,
  // terminator at 10.
  const MDword total = t != nullptr ? have + 2 + n : n;
  if (total > 0xFFFF) return V3_EInvalidSmilDoc;  // the count is 16 bits
  // Allocated before anything on the slide changes, so a failure leaves the slide as it was.
  UCS2* buf = CreateString(total);
  if (buf == nullptr) return V3_EOutOfMemory;
  if (t == nullptr) {
    t = CreateSmilTextObject();
    if (t == nullptr) {
      Free(buf);
      return V3_EOutOfMemory;
    }
    if (n != 0) std::memcpy(buf, text, n * sizeof(UCS2));
    t->textId = id;
    t->objSource = EMessageParser;
    t->drmInfo = drm;
    t->endTime = slide->dur;
    slide->pText = t;
  } else {
    const UCS2* first = before ? text : t->pTxtData;
    const MDword n1 = before ? n : have;
    const UCS2* second = before ? t->pTxtData : text;
    const MDword n2 = before ? have : n;
    if (n1 != 0) std::memcpy(buf, first, n1 * sizeof(UCS2));
    buf[n1] = '\n';
    buf[n1 + 1] = '\n';
    if (n2 != 0) std::memcpy(buf + n1 + 2, second, n2 * sizeof(UCS2));
  }
  buf[total] = 0;
  // Must follow the copying, since first or second points into this old buffer.
  Free(t->pTxtData);
  t->pTxtData = buf;
  t->numOfChars = static_cast<u16>(total);
  // In bytes, two per character, without the terminator.
  t->bufferSize = total * 2;
  return V3_ENoError;
}

// The text of a message object.
V3_ESTATUS TextOf(PP_MESSAGE_HANDLE h, PP_OBJECT_ID id, PP_S_OBJECT_DATA** d) {
  const V3_ESTATUS r = Mime_GetObjectByID(h, id, d);
  if (r == V3_EObjIdNotFound) return V3_EInvalidSmilDoc;
  return r;
}

// In characters. Gives 0 when the object holds no text, which makes the callers skip their copy.
MDword TextLen(const PP_S_OBJECT_DATA* d) {
  return d->dataType == EPPText && d->objData.pUcsData != nullptr ? d->lObjectDataSize : 0;
}

// The attribute "src" resolved: V3_ENoError with *attr, or *attr null for a
// broken reference.
V3_ESTATUS Resolve(const UCS2* src, PP_MESSAGE_HANDLE h, PP_S_OBJECT_ATTRIB** attr) {
  *attr = nullptr;
  const V3_ESTATUS r = Mime_GetObjAtrribByObjSrc(h, src, attr);
  // These three codes mean that the reference leads nowhere, which is not an error for the
  // document. Anything else, such as lack of memory, ends the parse.
  if (r == V3_EObjIdNotFound || r == V3_EContIdNotFound || r == V3_EInvalidArgument) {
    *attr = nullptr;
    return V3_ENoError;
  }
  return r;
}

// Each time is replaced on its own and only if it can be read. Otherwise the caller's defaults
// stay: begin 0 and end at the slide's duration.
void Times(const PP_S_ATTRIBNODEINFO* a, u32* begin, u32* end) {
  const UCS2* b = Attr(a, "begin");
  const UCS2* e = Attr(a, "end");
  u32 v = 0;
  if (b != nullptr && GetValForTimeAttrib(b, &v)) *begin = v;
  if (e != nullptr && GetValForTimeAttrib(e, &v)) *end = v;
}

V3_ESTATUS CopyAlt(const PP_S_ATTRIBNODEINFO* a, UCS2** alt) {
  const UCS2* v = Attr(a, "alt");
  if (v == nullptr) return V3_ENoError;
  UCS2* c = MMS_CreateCopyString(v);
  if (c == nullptr) return V3_EOutOfMemory;
  Free(*alt);
  *alt = c;
  return V3_ENoError;
}

// An image (image) or sound (!image) of the slide from its element.
V3_ESTATUS StoreMedium(PP_S_SMIL_SLIDE* slide, const PP_S_ATTRIBNODEINFO* a, PP_MESSAGE_HANDLE h, bool image) {
  const UCS2* src = Attr(a, "src");
  if (src == nullptr) return V3_EInvalidSmilDoc;
  PP_S_SMIL_IMAGE_OBJECT* img = nullptr;
  PP_S_SMIL_SOUND_OBJECT* snd = nullptr;
  if (image) {
    img = CreateSmilImageObject();
    if (img == nullptr) return V3_EOutOfMemory;
    img->imageId = 0xFFFFFFFF;
    img->beginTime = 0;
    img->endTime = slide->dur;
    slide->pImage = img;
  } else {
    snd = CreateSmilSoundObject();
    if (snd == nullptr) return V3_EOutOfMemory;
    snd->soundID = 0xFFFFFFFF;
    snd->beginTime = 0;
    snd->endTime = slide->dur;
    slide->pSound = snd;
  }
  PP_S_OBJECT_ATTRIB* at = nullptr;
  V3_ESTATUS r = Resolve(src, h, &at);
  if (r != V3_ENoError) return r;
  if (at == nullptr) {
    UCS2* name = MMS_CreateCopyString(src);
    if (name == nullptr) return V3_EOutOfMemory;
    (image ? img->pSmilName : snd->pSmilName) = name;
    return V3_ENoError;  // broken: repaired by the manager
  }
  const u16 type = at->contentType;
  const bool mine = image ? Mime_IsImageObj(type) : Mime_IsAudioObj(type);
  // An img or audio element whose source is really text. The text joins the slide's text, and the
  // empty medium object is removed again so that its place is free for a later element.
  if (!mine && Mime_IsTextObj(type)) {
    PP_S_OBJECT_DATA* d = nullptr;
    r = TextOf(h, at->objId, &d);
    if (r == V3_ENoError) {
      r = AddTextToSlide(slide, d->objData.pUcsData, TextLen(d), at->objId, at->DRMBit, false);
      FreeObjectData(d);
    }
    FreeObjectAttribute(at);
    if (image) {
      FreeSmilImageObject(slide->pImage);
      slide->pImage = nullptr;
    } else {
      FreeSmilSoundObject(slide->pSound);
      slide->pSound = nullptr;
    }
    return r;
  }
  if (!mine) {
    FreeObjectAttribute(at);
    return V3_EInvalidSmilDoc;
  }
  if (image) {
    img->imageId = at->objId;
    img->drmInfo = at->DRMBit;
    img->mediaSize = at->objectSize;
    img->objSource = EMessageParser;
    // r is kept and returned after the attributes are released, so a failed copy of the alt text
    // does not leak them.
    r = CopyAlt(a, &img->pAltBuf);
    Times(a, &img->beginTime, &img->endTime);
    const UCS2* region = Attr(a, "region");
    if (region != nullptr) MatchRegion(region, true, slide);
  } else {
    snd->soundID = at->objId;
    snd->drmInfo = at->DRMBit;
    snd->mediaSize = at->objectSize;
    snd->objSource = EMessageParser;
    r = CopyAlt(a, &snd->pAltBuf);
    Times(a, &snd->beginTime, &snd->endTime);
  }
  FreeObjectAttribute(at);
  return r;
}

V3_ESTATUS StoreTextInSlide(PP_S_SMIL_SLIDE* slide, const PP_S_ATTRIBNODEINFO* a, PP_MESSAGE_HANDLE h) {
  const UCS2* src = Attr(a, "src");
  if (src == nullptr) return V3_EInvalidSmilDoc;
  // Remembered before the object is made below. Text already present, for instance from an img
  // element that pointed to text, is kept, and the new text goes in front of it.
  const bool had = slide->pText != nullptr;
  if (!had) {
    PP_S_SMIL_TEXT_OBJECT* t = CreateSmilTextObject();
    if (t == nullptr) return V3_EOutOfMemory;
    // Placeholder id, which remains if the reference turns out to be broken.
    t->textId = 0xFFFFFFFF;
    t->beginTime = 0;
    t->endTime = slide->dur;
    slide->pText = t;
  }
  PP_S_OBJECT_ATTRIB* at = nullptr;
  V3_ESTATUS r = Resolve(src, h, &at);
  if (r != V3_ENoError || at == nullptr) return r;  // broken: repaired by the manager
  if (!Mime_IsTextObj(at->contentType)) {
    FreeObjectAttribute(at);
    return V3_EInvalidSmilDoc;
  }
  PP_S_OBJECT_DATA* d = nullptr;
  r = TextOf(h, at->objId, &d);
  if (r != V3_ENoError) {
    FreeObjectAttribute(at);
    return r;
  }
  PP_S_SMIL_TEXT_OBJECT* t = slide->pText;
  const MDword n = TextLen(d);
  if (had) {
    r = AddTextToSlide(slide, d->objData.pUcsData, n, at->objId, at->DRMBit, true);
  } else if (n > 0xFFFF) {
    r = V3_EInvalidSmilDoc;  // the count is 16 bits
  } else {
    UCS2* c = CreateString(n);
    if (c == nullptr) {
      r = V3_EOutOfMemory;
    } else {
      if (n != 0) std::memcpy(c, d->objData.pUcsData, n * sizeof(UCS2));
      t->pTxtData = c;
      t->numOfChars = static_cast<u16>(n);
      t->bufferSize = n * 2;
      t->textId = at->objId;
      t->drmInfo = at->DRMBit;
      t->objSource = EMessageParser;
      r = CopyAlt(a, &t->pAltBuf);
      Times(a, &t->beginTime, &t->endTime);
      const UCS2* region = Attr(a, "region");
      if (region != nullptr) MatchRegion(region, false, slide);
    }
  }
  FreeObjectData(d);
  FreeObjectAttribute(at);
  return r;
}

// Applies one param to the current slide's text. Unknown names and unreadable values are ignored
// instead of failing the document.
V3_ESTATUS CheckParamAttribInfo(const PP_S_ATTRIBNODEINFO* a) {
  PP_S_SMIL_SLIDE* slide = CurSlide();
  PP_S_SMIL_TEXT_OBJECT* t = slide != nullptr ? slide->pText : nullptr;
  const UCS2* name = Attr(a, "name");
  const UCS2* value = Attr(a, "value");
  if (t == nullptr || name == nullptr || value == nullptr) return V3_ENoError;
  if (IsI(name, "foreground-color")) {
    COLOR c = 0;
    if (GetColorFromColorStr(value, &c) == V3_ENoError) t->txtColor = c;
  } else if (Is(name, "textsize")) {
    CheckForTextSizeAttribVal(value, &t->txtFormat.smallOrBig);
  } else if (Is(name, "textattribute")) {
    if (IsI(value, "bold")) t->txtFormat.bold = 1;
    else if (IsI(value, "italic")) t->txtFormat.italic = 1;
    else if (IsI(value, "strikethrough")) t->txtFormat.strikeThrough = 1;
    else if (IsI(value, "underline")) t->txtFormat.underline = 1;
  }
  return V3_ENoError;
}

bool IsMedium(const UCS2* n) {
  return Is(n, "img") || Is(n, "video") || Is(n, "text") || Is(n, "audio") || Is(n, "ref");
}

// The value of the last attribute in document order.
const UCS2* LastValue(const PP_S_ATTRIBNODEINFO* a) { return a != nullptr ? a->pucsAttribVal : nullptr; }

V3_ESTATUS HandleMediaObjInPar(const UCS2* n, const PP_S_ATTRIBNODEINFO* a, PP_MESSAGE_HANDLE h) {
  PP_S_SMIL_SLIDE* slide = CurSlide();
  V3_ESTATUS r = V3_ENoError;
  PP_E_SMIL_TAGS kind;
  // A ref does not say what it is, so the attribute values decide: one starting with "Image" makes
  // it an image, otherwise a last value starting with "Text" makes it text, and the rest count as
  // sound. The comparison is case-sensitive.
  if (Is(n, "ref")) {
    bool img = false;
    for (const PP_S_ATTRIBNODEINFO* x = a; x != nullptr; x = x->pNextAttribNodeInfo)
      if (StartsWith(x->pucsAttribVal, "Image")) img = true;
    kind = img ? EImgTag : StartsWith(LastValue(a), "Text") ? ETextTag : EAudioTag;
    if (kind == ETextTag && slide->pText != nullptr) {
      // The slide keeps the text it has. The tag is still pushed so that nested params and the
      // closing ref are accepted.
      Push(ETextTag, &r);
      return r;
    }
  } else {
    kind = Is(n, "text") ? ETextTag : Is(n, "audio") ? EAudioTag : EImgTag;
  }
  if (kind == EImgTag) {
    // A second image in the same par is skipped without an error, but is pushed below so that its
    // end tag matches.
    if (slide->pImage == nullptr) r = StoreMedium(slide, a, h, true);
  } else if (kind == EAudioTag) {
    if (slide->pSound == nullptr) r = StoreMedium(slide, a, h, false);
  } else {
    r = StoreTextInSlide(slide, a, h);
  }
  Push(kind, &r);
  return r;
}

// Media directly in the body or a seq, where slides are implied. For img, text, img the first
// opens slide 1, the text joins it, and the second img finds pImage taken and opens slide 2.
V3_ESTATUS HandlerForMediaObjects(const UCS2* n, const PP_S_ATTRIBNODEINFO* a, PP_MESSAGE_HANDLE h) {
  PP_S_SMILDH_STATE& s = sDocHdlrState;
  V3_ESTATUS r = V3_ENoError;
  if (Is(n, "ref")) {
    // Outside a par a ref is accepted for nesting but stores nothing.
    Push(ERefTag, &r);
    return r;
  }
  const bool img = Is(n, "img");
  const bool txt = Is(n, "text");
  // IsMedium also lets video through; outside a par it is refused here.
  if (!img && !txt && !Is(n, "audio")) return V3_EInvalidSmilDoc;
  if (s.bDefaultSeq) r = NewSeq();
  if (r == V3_ENoError && s.bDefaultSlide) r = NewSlide(0);
  if (r != V3_ENoError) return r;
  PP_S_SMIL_SLIDE* slide = CurSlide();
  if ((img && slide->pImage != nullptr) || (txt && slide->pText != nullptr) ||
      (!img && !txt && slide->pSound != nullptr)) {
    r = NewSlide(0);
    if (r != V3_ENoError) return r;
    slide = CurSlide();
  }
  r = img ? StoreMedium(slide, a, h, true) : txt ? StoreTextInSlide(slide, a, h) : StoreMedium(slide, a, h, false);
  Push(img ? EImgTag : txt ? ETextTag : EAudioTag, &r);
  return r;
}

V3_ESTATUS HandleParInBodyAndSeq(const PP_S_ATTRIBNODEINFO* a) {
  u32 dur = 0;
  for (const PP_S_ATTRIBNODEINFO* x = a; x != nullptr; x = x->pNextAttribNodeInfo) {
    u32 v = 0;
    // the first readable one in document order: the list runs backwards
    if (Is(x->pucsAttribName, "dur") && GetValForTimeAttrib(x->pucsAttribVal, &v)) dur = v;
  }
  V3_ESTATUS r = NewSlide(dur);
  Push(EParTag, &r);
  return r;
}

V3_ESTATUS NewMeta(const PP_S_ATTRIBNODEINFO* a) {
  PP_S_META_DATA* m = CreateSmilMetaData();
  if (m == nullptr) return V3_EOutOfMemory;
  // Linked before the strings are copied, so if a copy fails the record already belongs to the
  // list and is freed with it.
  V3_ESTATUS r = Append(&sDocHdlrState.psMetaLLNode, &sDocHdlrState.psCurrMetaLL, m);
  if (r != V3_ENoError) {
    FreeMetaData(m);
    return r;
  }
  const UCS2* name = Attr(a, "name");
  const UCS2* content = Attr(a, "content");
  if (name != nullptr && (m->name = MMS_CreateCopyString(name)) == nullptr) return V3_EOutOfMemory;
  if (content != nullptr && (m->content = MMS_CreateCopyString(content)) == nullptr) return V3_EOutOfMemory;
  return V3_ENoError;
}

void CheckRootLaytAttribInfo(const PP_S_ATTRIBNODEINFO* a) {
  PP_S_SMIL_DOC* d = Doc();
  for (; a != nullptr; a = a->pNextAttribNodeInfo) {
    u16 v = 0;
    u8 px = 0;
    // Percentages are skipped, because the document's width and height have no unit flag beside
    // them.
    if (Is(a->pucsAttribName, "width") && GetValAndUnit(a->pucsAttribVal, &v, &px) && px) d->width = v;
    if (Is(a->pucsAttribName, "height") && GetValAndUnit(a->pucsAttribVal, &v, &px) && px) d->height = v;
    COLOR c = 0;
    if (Is(a->pucsAttribName, "background-color") && GetColorFromColorStr(a->pucsAttribVal, &c) == V3_ENoError) {
      d->bgColor = c;
      // Takes effect at once, before it is known whether the rest of the document is valid.
      DeviceSetBackgroundColour(c);
    }
  }
}

}  // namespace

void FreeSmilRef(void* apRef) {
  auto* r = static_cast<PP_S_SMIL_REF*>(apRef);
  if (r == nullptr) return;
  Free(r->pUriBuf);
  Free(r->pAltBuf);
  Free(r->pRegionId);
  Free(r);
}

// Converts a time to milliseconds: "5s" gives 5000, "1500ms" gives 1500, and a bare "800" is taken
// as 800. On failure *apMs is not written, which callers rely on for their defaults.
MBool GetValForTimeAttrib(const UCS2* apVal, u32* apMs) {
  if (apVal == nullptr) return MFalse;
  MDword n = Len(apVal);
  double mul = 1;
  // Tested before the plain "s", since "ms" ends in "s" too and would be read as seconds.
  if (n >= 2 && apVal[n - 2] == 'm' && apVal[n - 1] == 's') {
    n -= 2;
  } else if (n >= 1 && (apVal[n - 1] == 's' || apVal[n - 1] == 'S')) {
    n -= 1;
    mul = 1000;
  }
  double v = 0;
  if (!Number(apVal, n, &v)) return MFalse;
  v *= mul;
  // A larger value would not fit the 32-bit result, and the cast would be undefined.
  if (v > 4294967295.0) return MFalse;
  *apMs = static_cast<u32>(v);
  return MTrue;
}

// Splits a length into number and unit: "120px" and "120" give 120 with unit 1, "50%" gives 50
// with unit 0. Both outputs are left alone on failure.
MBool GetValAndUnit(const UCS2* apVal, u16* apValue, u8* apUnitInPixel) {
  if (apVal == nullptr) return MFalse;
  MDword n = Len(apVal);
  u8 px = 1;
  if (n >= 2 && pp::LowU(apVal[n - 2]) == 'p' && pp::LowU(apVal[n - 1]) == 'x') {
    n -= 2;
  } else if (n >= 1 && apVal[n - 1] == '%') {
    n -= 1;
    px = 0;
  }
  double v = 0;
  if (!Number(apVal, n, &v) || v >= 65536.0) return MFalse;
  *apValue = static_cast<u16>(v);
  *apUnitInPixel = px;
  return MTrue;
}

V3_ESTATUS Smil_StartDocument() {
  // Releases whatever an earlier parse left behind if it never got to its end.
  UnInitializeDocHdlr();
  PP_S_SMILDH_STATE& s = sDocHdlrState;
  s.psMessageTree = CreateMsgTree(ESmilTree);
  if (s.psMessageTree == nullptr) return V3_EOutOfMemory;
  s.bDefaultSeq = s.bDefaultSlide = 1;
  s.bIsValidHead_Lyt_RtLyt = s.bIsValidBody = 1;
  s.bRegionFlag = 1;
  V3_ESTATUS r = V3_ENoError;
  // The smil entry is pushed here and not by an element event. It stays at the bottom of the stack
  // for the whole parse.
  Push(ESmilTag, &r);
  return r;
}

// The innermost open element decides which children are allowed. Handlers run before Push, so an
// element that fails is not left open.
V3_ESTATUS Smil_StartElement(const UCS2* n, const PP_S_ATTRIBNODEINFO* a, PP_MESSAGE_HANDLE h) {
  PP_S_SMILDH_STATE& s = sDocHdlrState;
  if (s.psMessageTree == nullptr) return V3_EInvalidSmilDoc;
  V3_ESTATUS r = V3_ENoError;
  switch (Top()) {
    case ESmilTag:
      if (Is(n, "head") && s.bIsValidHead_Lyt_RtLyt) Push(EHeadTag, &r);
      else if (Is(n, "body") && s.bIsValidBody) Push(EBodyTag, &r);
      else r = V3_EInvalidSmilDoc;
      break;
    case EHeadTag:
      if (Is(n, "meta")) {
        r = NewMeta(a);
        Push(EMetaTag, &r);
      } else if (Is(n, "layout") && s.bIsValidHead_Lyt_RtLyt) {
        Push(ELayoutTag, &r);
      } else {
        r = V3_EInvalidSmilDoc;
      }
      break;
    case ELayoutTag:
      if (Is(n, "root-layout") && s.bIsValidHead_Lyt_RtLyt) {
        CheckRootLaytAttribInfo(a);
        Push(ERootLayoutTag, &r);
      } else if (Is(n, "region")) {
        r = HandleRegion(a);
        Push(ERegionTag, &r);
      } else {
        r = V3_EInvalidSmilDoc;
      }
      break;
    case EBodyTag:
    case ESeqTag:
      // seq is accepted directly in the body alone, so sequences do not nest.
      if (Top() == EBodyTag && Is(n, "seq")) {
        r = NewSeq();
        if (r == V3_ENoError) {
          const UCS2* rc = Attr(a, "repeatcount");
          double v = 0;
          // The bound keeps the value within 16 bits. An unreadable or larger count leaves the
          // value the descriptor was created with.
          if (rc != nullptr && Number(rc, Len(rc), &v) && v < 65536.0)
            static_cast<PP_S_SMIL_SEQ_DESCRIPTER*>(s.psCurrSeqDescLL->pData)->repeatCount = static_cast<u16>(v);
        }
        Push(ESeqTag, &r);
      } else if (Is(n, "par")) {
        // A par inside a seq uses that sequence; one directly in the body may need an implied one
        // first.
        if (Top() == EBodyTag && s.bDefaultSeq) r = NewSeq();
        if (r == V3_ENoError) r = HandleParInBodyAndSeq(a);
      } else if (IsMedium(n)) {
        r = HandlerForMediaObjects(n, a, h);
      } else {
        r = V3_EInvalidSmilDoc;
      }
      break;
    case EParTag:
      r = IsMedium(n) ? HandleMediaObjInPar(n, a, h) : V3_EInvalidSmilDoc;
      break;
    case ETextTag:
      if (Is(n, "param")) {
        r = CheckParamAttribInfo(a);
        Push(EParamTag, &r);
      } else {
        r = V3_EInvalidSmilDoc;
      }
      break;
    default:
      r = V3_EInvalidSmilDoc;
      break;
  }
  return r == V3_EObjIdNotFound ? V3_EInvalidSmilDoc : r;
}

// The name must fit the innermost open element, otherwise the state is left untouched and the
// document is refused. A ref may close text, image or sound, because it was stacked under the kind
// it was taken for.
V3_ESTATUS Smil_EndElement(const UCS2* n) {
  PP_S_SMILDH_STATE& s = sDocHdlrState;
  const PP_E_SMIL_TAGS t = Top();
  bool ok;
  switch (t) {
    case EHeadTag: ok = Is(n, "head"); break;
    case EMetaTag: ok = Is(n, "meta"); break;
    case ELayoutTag: ok = Is(n, "layout"); break;
    case ERootLayoutTag: ok = Is(n, "root-layout"); break;
    case ERegionTag: ok = Is(n, "region"); break;
    case EBodyTag: ok = Is(n, "body"); break;
    case ESeqTag: ok = Is(n, "seq"); break;
    case EParTag: ok = Is(n, "par"); break;
    case ETextTag: ok = Is(n, "text") || Is(n, "ref"); break;
    case EParamTag: ok = Is(n, "param"); break;
    case EImgTag: ok = Is(n, "img") || Is(n, "video") || Is(n, "ref"); break;
    case EAudioTag: ok = Is(n, "audio") || Is(n, "ref"); break;
    case ERefTag: ok = Is(n, "ref"); break;
    // Also catches the smil entry, so the bottom of the stack cannot be popped.
    default: ok = false; break;
  }
  if (!ok) return V3_EInvalidSmilDoc;
  --s.nStack;
  if (t == EHeadTag || t == ELayoutTag || t == ERootLayoutTag) s.bIsValidHead_Lyt_RtLyt = 0;
  if (t == EBodyTag) s.bIsValidBody = 0;
  if (t == ESeqTag) s.bDefaultSeq = 1;
  if (t == EParTag) s.bDefaultSlide = 1;
  return V3_ENoError;
}

// Success is reported as V3_EReturnMsgTree, not V3_ENoError, and the caller then owns *appTree. On
// an error the state is kept, and UnInitializeDocHdlr or the next Smil_StartDocument frees it.
V3_ESTATUS Smil_EndDocument(PP_S_MESSAGE_TREE** appTree, PP_MESSAGE_HANDLE h) {
  PP_S_SMILDH_STATE& s = sDocHdlrState;
  FreeTempLayout();
  // The body must have been closed and every element ended, which leaves the smil entry alone on
  // the stack.
  if (s.psMessageTree == nullptr || s.bIsValidBody || s.nStack != 1 || Top() != ESmilTag) return V3_EInvalidSmilDoc;
  V3_ESTATUS r = V3_ENoError;
  // A body without media still yields one empty slide.
  if (s.psSlideLLNode == nullptr) r = NewSlide(0);
  PP_S_LINK_LIST_NODE* att = nullptr;
  if (r == V3_ENoError) r = Mime_GetAttachments(h, &att);
  if (r == V3_EObjIdNotFound) r = V3_ENoError;  // no session: no attachments
  if (r != V3_ENoError) return r;
  PP_S_SMIL_DOC* d = Doc();
  d->pMetaList = s.psMetaLLNode;
  d->pSeqList = s.psSeqLLNode;
  d->pSmilSlide = s.psSlideLLNode;
  d->numOfSlides = static_cast<u16>(s.nSlides);
  s.psMessageTree->pAttachment = att;
  *appTree = s.psMessageTree;
  // Cleared without freeing, since the lists and the tree now belong to the caller.
  s = PP_S_SMILDH_STATE{};
  return V3_EReturnMsgTree;
}

// Drops an unfinished parse. The lists are freed one by one because the tree does not refer to
// them before Smil_EndDocument.
void UnInitializeDocHdlr() {
  PP_S_SMILDH_STATE& s = sDocHdlrState;
  FreeTempLayout();
  FreeMetaDataList(s.psMetaLLNode);
  FreeSeqDescList(s.psSeqLLNode);
  FreeSmilSlideList(s.psSlideLLNode);
  FreeRefList(s.psRefLLNode);
  FreeMsgTree(s.psMessageTree);
  s = PP_S_SMILDH_STATE{};
}

// ---- Default tree ------------------------------------------------------------------------------------

namespace {

bool DefaultImage(u16 t) {
  // Videos share the image's place on a slide. The range test depends on the video types lying
  // next to each other in their enum.
  return t == EMtEmsBitmap || t == EMtMimeJpeg || t == EMtMimeGif || t == EMtMimeWbmp || t == EMtMimePng ||
         t == EMtMimeBmp || (t >= EMtMimeVideoMpeg && t <= EMtMimeVideoH263_2000);
}
bool DefaultAudio(u16 t) {
  return t == EMtEmsMelody || t == EMtMimeAmr || t == EMtMimeMidi || t == EMtMimeSMidi || t == EAudioWav ||
         t == EMtSMAF || t == EMtMp3;
}

// Records id, type and source of the object, not its data. *tail is the last node and must start
// as null for an empty list.
V3_ESTATUS AddAttachment(PP_S_MESSAGE_TREE* tree, PP_S_LINK_LIST_NODE** tail, const PP_S_MIME_OBJECT& o) {
  PP_S_MIME_OBJECT* m = CreatePPMimeObject(1);
  PP_S_LINK_LIST_NODE* n = m != nullptr ? CreateLLNode() : nullptr;
  if (n == nullptr) {
    FreeMimeObject(m);
    return V3_EOutOfMemory;
  }
  m->objId = o.objId;
  m->contentType = o.contentType;
  m->objSource = o.objSource;
  n->pData = m;
  if (*tail == nullptr) tree->pAttachment = n;
  else InsertIntoLLNode(*tail, n);
  *tail = n;
  return V3_ENoError;
}

V3_ESTATUS BuildDefault(const PP_S_MIME_OBJECT_ARRAY* arr, PP_MESSAGE_HANDLE h, PP_S_MESSAGE_TREE* tree) {
  PP_S_SMIL_DOC* d = tree->messageDoc.pSmilDoc;
  PP_S_LINK_LIST_NODE* cur = nullptr;
  PP_S_LINK_LIST_NODE* attTail = nullptr;
  MDword slides = 0;
  // Picks the slide for an object of the given kind: the last slide if its place is free,
  // otherwise a new one. Image, text, image, sound becomes slide 1 with image and text, and slide
  // 2 with image and sound. Earlier slides are not filled up afterwards.
  auto slideFor = [&](int kind, PP_S_SMIL_SLIDE** out) -> V3_ESTATUS {
    PP_S_SMIL_SLIDE* s = cur != nullptr ? static_cast<PP_S_SMIL_SLIDE*>(cur->pData) : nullptr;
    const bool taken =
        s == nullptr || (kind == 0 ? s->pImage != nullptr : kind == 1 ? s->pSound != nullptr : s->pText != nullptr);
    if (taken) {
      if (slides >= 0xFFFF) return V3_EInvalidArgument;
      s = CreateSmilSlide();
      if (s == nullptr) return V3_EOutOfMemory;
      const V3_ESTATUS r = Append(&d->pSmilSlide, &cur, s);
      if (r != V3_ENoError) {
        FreeSmilSlide(s);
        return r;
      }
      ++slides;
    }
    *out = s;
    return V3_ENoError;
  };
  for (u16 i = 0; i < (arr != nullptr ? arr->numOfObjects : 0); ++i) {
    const PP_S_MIME_OBJECT& o = arr->pMsgObject[i];
    const u16 t = o.contentType;
    // 0 is image, 1 sound, 2 plain text, 3 the SMIL part itself, which is left out, and 4 anything
    // else, which becomes an attachment.
    const int kind = DefaultImage(t) ? 0 : DefaultAudio(t) ? 1 : t == EMtTextPlain ? 2 : t == EMtSmil ? 3 : 4;
    if (kind == 3) continue;
    PP_S_OBJECT_ATTRIB* at = nullptr;
    PP_S_OBJECT_DATA* data = nullptr;
    V3_ESTATUS r = V3_ENoError;
    if (kind != 4) r = Mime_GetObjectAttributes(h, o.objId, &at);
    if (r == V3_ENoError && kind == 2) {
      r = Mime_GetObjectByID(h, o.objId, &data);
      // a text too long for a slide stays an attachment
      if (r == V3_ENoError && TextLen(data) > 0xFFFF) {
        // Both are released here because continue skips the common release at the end of the loop.
        FreeObjectData(data);
        data = nullptr;
        FreeObjectAttribute(at);
        at = nullptr;
        r = AddAttachment(tree, &attTail, o);
        if (r != V3_ENoError) return r;
        continue;
      }
    }
    if (r != V3_ENoError) {
      FreeObjectAttribute(at);
      return r;
    }
    if (kind == 4) {
      r = AddAttachment(tree, &attTail, o);
      if (r != V3_ENoError) return r;
      continue;
    }
    PP_S_SMIL_SLIDE* s = nullptr;
    r = slideFor(kind, &s);
    if (r == V3_ENoError && kind == 0) {
      PP_S_SMIL_IMAGE_OBJECT* m = CreateSmilImageObject();
      if (m == nullptr) {
        r = V3_EOutOfMemory;
      } else {
        m->imageId = o.objId;
        m->objSource = EMessageParser;
        m->beginTime = 0;
        m->endTime = s->dur;
        m->drmInfo = at->DRMBit;
        m->mediaSize = at->objectSize;
        s->pImage = m;
        if (s->eFirstObject == EPPNone) s->eFirstObject = EPPImageFirst;
      }
    } else if (r == V3_ENoError && kind == 1) {
      PP_S_SMIL_SOUND_OBJECT* m = CreateSmilSoundObject();
      if (m == nullptr) {
        r = V3_EOutOfMemory;
      } else {
        m->soundID = o.objId;
        m->objSource = EMessageParser;
        m->beginTime = 0;
        m->endTime = s->dur;
        m->drmInfo = at->DRMBit;
        m->mediaSize = at->objectSize;
        s->pSound = m;
      }
    } else if (r == V3_ENoError) {
      PP_S_SMIL_TEXT_OBJECT* m = CreateSmilTextObject();
      const MDword n = TextLen(data);
      UCS2* c = m != nullptr ? CreateString(n) : nullptr;
      // One test covers both failures: c is null when either the object or its buffer could not be
      // made.
      if (c == nullptr) {
        FreeSmilTextObject(m);
        r = V3_EOutOfMemory;
      } else {
        if (n != 0) std::memcpy(c, data->objData.pUcsData, n * sizeof(UCS2));
        m->pTxtData = c;
        m->numOfChars = static_cast<u16>(n);
        m->bufferSize = n * 2;
        m->textId = o.objId;
        m->objSource = EMessageParser;
        m->beginTime = 0;
        m->endTime = s->dur;
        m->drmInfo = at->DRMBit;
        s->pText = m;
        if (s->eFirstObject == EPPNone) s->eFirstObject = EPPTextFirst;
      }
    }
    FreeObjectData(data);
    FreeObjectAttribute(at);
    if (r != V3_ENoError) return r;
  }
  // No object went onto a slide. With cur still null, slideFor makes an empty one, so the tree has
  // at least one slide.
  if (slides == 0) {
    PP_S_SMIL_SLIDE* s = nullptr;
    const V3_ESTATUS r = slideFor(0, &s);
    if (r != V3_ENoError) return r;
  }
  d->numOfSlides = static_cast<u16>(slides);
  PP_S_SMIL_SEQ_DESCRIPTER* q = CreateSmilSeqDescp();
  if (q == nullptr) return V3_EOutOfMemory;
  // A single sequence, played once, covers all slides from the first on.
  q->slideNumber = 1;
  q->numOfSlides = static_cast<u16>(slides);
  q->repeatCount = 1;
  PP_S_LINK_LIST_NODE* qc = nullptr;
  const V3_ESTATUS r = Append(&d->pSeqList, &qc, q);
  // Append linked nothing, so the descriptor is still ours. The rest of the tree is freed by
  // Smil_GetDefaultSmilTree.
  if (r != V3_ENoError) FreeSmilSeqDesc(q);
  return r;
}

}  // namespace

// Takes over apArray and frees it on success and on failure, so the caller must not use it
// afterwards. *appTree is written on success alone.
V3_ESTATUS Smil_GetDefaultSmilTree(PP_S_MIME_OBJECT_ARRAY* apArray, PP_MESSAGE_HANDLE aHandle,
                                   PP_S_MESSAGE_TREE** appTree) {
  // Held until the array is freed; a return added in between would have to unlock first.
  PP_LOCK();
  PP_S_MESSAGE_TREE* tree = CreateMsgTree(ESmilTree);
  V3_ESTATUS r = tree != nullptr ? BuildDefault(apArray, aHandle, tree) : V3_EOutOfMemory;
  if (r != V3_ENoError) {
    FreeMsgTree(tree);
  } else {
    *appTree = tree;
  }
  FreeMimeObjectArray(apArray);
  PP_UNLOCK();
  return r;
}
