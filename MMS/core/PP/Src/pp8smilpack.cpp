// SMIL packer: the presentation tree written as SMIL text, each medium
// added to the pack session on the way.
#include <cstring>

#include "mmscodecs.h"
#include "pp0int.h"

using pp::Free;

namespace {

// The document grows here in UCS-2 units. The length leaves out the terminating zero, and the
// capacity is counted in units as well, not bytes. These are statics shared by the whole packer,
// so they are used only while Smil_Pack holds the PP lock.
UCS2* pucsObjectDoc = nullptr;
MDword lObjDocLen = 0;
MDword lObjDocCap = 0;
PP_S_MESSAGE_TREE* pMessageTree = nullptr;
MDword lObjDocBufsize = 0;
// Set from the device at each pack. Nonzero writes region sizes in the units the tree gives; zero
// turns pixel values into percentages.
u8 bLayoutInPixels = 1;
u32 imageHeight = 0;
V3_MRect gRect;

// Makes room for n more units plus the terminator, which is why the callers can write the closing
// zero without a test of their own.
V3_ESTATUS Room(MDword n) {
  // The test subtracts from the limit instead of adding to n, so a huge n cannot wrap round and
  // pass.
  if (n > 0x3FFFFFF0u - lObjDocLen) return V3_EOutOfMemory;
  if (lObjDocLen + n + 1 <= lObjDocCap) return V3_ENoError;
  // Capacity starts at 256 and doubles, so many small appends cost few reallocations. An empty
  // document that needs 300 units needs 301 with the terminator and gets 512.
  MDword cap = lObjDocCap < 256 ? 256 : lObjDocCap;
  while (cap < lObjDocLen + n + 1) cap = cap > 0x1FFFFFF0u ? 0x3FFFFFF0u : cap * 2;
  // The result goes to a temporary first: on a null return pucsObjectDoc still holds the old
  // buffer for ReleaseLocalData to free.
  auto* t = static_cast<UCS2*>(MMS_MemMgr_Reallocate(pucsObjectDoc, cap * sizeof(UCS2)));
  if (t == nullptr) return V3_EOutOfMemory;
  pucsObjectDoc = t;
  lObjDocCap = cap;
  return V3_ENoError;
}

// Appends UCS-2 text.
V3_ESTATUS UpdateSmilDoc(const UCS2* s, MDword n) {
  const V3_ESTATUS r = Room(n);
  if (r != V3_ENoError) return r;
  // With n at zero the source is not touched, so it may be null.
  if (n != 0) std::memcpy(pucsObjectDoc + lObjDocLen, s, n * sizeof(UCS2));
  lObjDocLen += n;
  pucsObjectDoc[lObjDocLen] = 0;
  return V3_ENoError;
}

// Appends 8-bit text.
V3_ESTATUS ConvertSmilElemAndUpdateDoc(const char* s) {
  const MDword n = static_cast<MDword>(std::strlen(s));
  const V3_ESTATUS r = Room(n);
  if (r != V3_ENoError) return r;
  // Widening goes through unsigned char so that a byte above 0x7F is not sign-extended: 0xE9
  // becomes 0x00E9, not 0xFFE9.
  for (MDword i = 0; i < n; ++i) pucsObjectDoc[lObjDocLen + i] = static_cast<unsigned char>(s[i]);
  lObjDocLen += n;
  pucsObjectDoc[lObjDocLen] = 0;
  return V3_ENoError;
}

// Appends a value inside double quotes: the characters markup gives a
// meaning to are written as references.
V3_ESTATUS AppendValue(const UCS2* s) {
  // A null string counts as an empty one, so optional names and regions need no test by the
  // callers.
  for (; s != nullptr && *s != 0; ++s) {
    V3_ESTATUS r;
    switch (*s) {
      case '<': r = ConvertSmilElemAndUpdateDoc("&lt;"); break;
      case '>': r = ConvertSmilElemAndUpdateDoc("&gt;"); break;
      case '&': r = ConvertSmilElemAndUpdateDoc("&amp;"); break;
      case '"': r = ConvertSmilElemAndUpdateDoc("&quot;"); break;
      default: r = UpdateSmilDoc(s, 1); break;
    }
    if (r != V3_ENoError) return r;
  }
  return V3_ENoError;
}

V3_ESTATUS AppendNumber(s64 v) {
  char t[24];
  int n = 0;
  // The magnitude is taken in unsigned arithmetic because negating the lowest s64 value would
  // overflow.
  u64 m = v < 0 ? 0ull - static_cast<u64>(v) : static_cast<u64>(v);
  char d[24];
  int k = 0;
  // Digits come out lowest first and are reversed into t: 305 is collected as 5, 0, 3. Testing at
  // the end of the loop gives zero its one digit.
  do {
    d[k++] = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  if (v < 0) t[n++] = '-';
  while (k > 0) t[n++] = d[--k];
  t[n] = 0;
  return ConvertSmilElemAndUpdateDoc(t);
}

// A number with "px" or "%".
V3_ESTATUS AppendUnitAndUpdateDoc(s64 v, bool pixels) {
  // The value is written as it stands. The flag only picks the suffix, so any conversion to
  // percent has to be done before the call.
  const V3_ESTATUS r = AppendNumber(v);
  return r != V3_ENoError ? r : ConvertSmilElemAndUpdateDoc(pixels ? "px" : "%");
}

V3_ESTATUS AppendMSUnitAndUpdateDoc(u32 v) {
  const V3_ESTATUS r = AppendNumber(v);
  return r != V3_ENoError ? r : ConvertSmilElemAndUpdateDoc("ms");
}

// Steps that stop at the first failure.
struct Writer {
  // Holds the first failure. Once it is set each append does nothing, so a chain of calls needs a
  // single check at its end. Callers also store the status of other functions here, which silences
  // the appends that follow.
  V3_ESTATUS r = V3_ENoError;
  Writer& S(const char* s) {
    if (r == V3_ENoError) r = ConvertSmilElemAndUpdateDoc(s);
    return *this;
  }
  Writer& V(const UCS2* s) {
    if (r == V3_ENoError) r = AppendValue(s);
    return *this;
  }
  Writer& Unit(s64 v, bool px) {
    if (r == V3_ENoError) r = AppendUnitAndUpdateDoc(v, px);
    return *this;
  }
  Writer& Ms(u32 v) {
    if (r == V3_ENoError) r = AppendMSUnitAndUpdateDoc(v);
    return *this;
  }
};

// Runs before and after each pack. It frees the document buffer, so a buffer that has been handed
// to a caller must be cleared from pucsObjectDoc first.
void ReleaseLocalData() {
  Free(pucsObjectDoc);
  pucsObjectDoc = nullptr;
  lObjDocLen = lObjDocCap = 0;
  pMessageTree = nullptr;
}

const char* FitText(u8 f) {
  switch (f) {
    case ESmilFitMeet: return "meet";
    case ESmilFitSlice: return "slice";
    case ESmilFitScroll: return "scroll";
    case ESmilFitFill: return "fill";
    default: return "hidden";
  }
}

// Integer division drops the fraction: 50 of 176 gives 28. A zero whole gives 0 instead of a
// division by zero, and s64 leaves room for the multiplication by 100.
s64 Percent(s64 v, s64 whole) { return whole == 0 ? 0 : v * 100 / whole; }

V3_ESTATUS CreateRegionTag(const PP_S_SMIL_DOC* d, const PP_S_SMIL_REGION& g, bool image) {
  const bool px = bLayoutInPixels != 0;
  s64 w = g.width, h = g.height, t = g.top, l = g.left;
  bool uw = g.unitWidthInPixel != 0, uh = g.unitHtInPixel != 0, ut = g.unitTopInPixel != 0,
       ul = g.unitLeftInPixel != 0;
  // Only values flagged as pixels are converted; one already in percent is kept.
  if (!px) {
    if (uw) w = Percent(w, d->width);
    // The text region's own pixel height is ignored here. With an image 40 high in a layout of
    // 160, imageHeight is 25 and the text region gets 75.
    if (uh) h = image ? Percent(h, d->height) : 100 - static_cast<s64>(imageHeight);
    if (ut) {
      // Positions are taken relative to the client area and held at 0 or more. A top of 30 with
      // the area starting at 10 and a layout height of 200 gives 20 of 200, or 10 percent.
      const s64 off = t - gRect.topLeft.uY;
      t = Percent(off > 0 ? off : 0, d->height);
    }
    if (ul) {
      const s64 off = l - gRect.topLeft.uX;
      l = Percent(off > 0 ? off : 0, d->width);
    }
    // All four values are percentages by now, converted or not, so the flags are cleared to make
    // each one print with "%".
    uw = uh = ut = ul = false;
  }
  Writer x;
  x.S("<region id=\"").V(g.regionId).S("\" width=\"").Unit(w, uw).S("\" height=\"").Unit(h, uh);
  x.S("\" top=\"").Unit(t, ut).S("\" left=\"").Unit(l, ul).S("\" fit=\"").S(FitText(g.fit)).S("\" />");
  return x.r;
}

// The image region's height in percent: the text region takes the rest.
void ComputeImageHeight(const PP_S_SMIL_DOC* d) {
  const PP_S_SMIL_REGION& g = d->regionImage;
  imageHeight = g.unitHtInPixel ? static_cast<u32>(Percent(g.height, d->height)) : g.height;
}

void CreateTimes(Writer& x, u32 begin, u32 end, u32 dur) {
  // Both times at zero mean the medium has no timing of its own, and no attribute is written.
  if (begin == 0 && end == 0) return;
  if (begin != 0) x.S(" begin=\"").Ms(begin).S("\"");
  // An end equal to the slide's duration is left out. Begin 0 and end 3000 in a slide of 5000
  // writes only end="3000ms".
  if (end != dur) x.S(" end=\"").Ms(end).S("\"");
}

V3_ESTATUS CreateImageTag(const PP_S_SMIL_SLIDE* s, PP_MESSAGE_HANDLE h) {
  const PP_S_SMIL_IMAGE_OBJECT* o = s->pImage;
  UCS2* loc = nullptr;
  Q7_E_OBJECT_TYPE type = EMtUnknown;
  V3_ESTATUS r =
      Mime_GetContentLocAndTypebyObjID(h, o->imageId, nullptr, o->objSource, MIME_DISP_INLINE, &loc, &type);
  if (r != V3_ENoError) return r;
  // A slide's image object can refer to a video, so the content type of the part decides the
  // element, not the object's kind.
  const bool video = type == EMtMimeVideoMpeg || type == EMtMimeVideo3gpp || type == EMtMimeVideoH263_1998 ||
                     type == EMtMimeVideoH263_2000;
  Writer x;
  x.S(video ? "<video src=\"" : "<img src=\"").V(loc).S("\" region=\"").V(o->pRegionId).S("\"");
  CreateTimes(x, o->beginTime, o->endTime, s->dur);
  x.S(" />");
  // The writer has copied the text by now, so loc is freed whether or not the writing succeeded.
  Free(loc);
  return x.r;
}

V3_ESTATUS CreateTextTag(const PP_S_SMIL_SLIDE* s, PP_MESSAGE_HANDLE h) {
  const PP_S_SMIL_TEXT_OBJECT* o = s->pText;
  // Empty text produces no element, and no location is asked for.
  if (o->pTxtData == nullptr || o->pTxtData[0] == 0) return V3_ENoError;
  UCS2* loc = nullptr;
  V3_ESTATUS r = Mime_GetContentLocbyObjID(h, o->textId, o->pTxtData, o->objSource, MIME_DISP_INLINE, &loc);
  if (r != V3_ENoError) return r;
  UCS2* colour = nullptr;
  r = GetColorStrFromColor(o->txtColor, &colour);
  if (r != V3_ENoError) {
    Free(loc);
    return r;
  }
  Writer x;
  x.S("<text src=\"").V(loc).S("\" region=\"").V(o->pRegionId).S("\"");
  CreateTimes(x, o->beginTime, o->endTime, s->dur);
  x.S(" >");
  x.S("<param name=\"foreground-color\" value=\"").V(colour).S("\" />");
  // 0 is small and 2 is large; any other value is written as normal.
  const u8 size = o->txtFormat.smallOrBig;
  x.S("<param name=\"textsize\" value=\"").S(size == 0 ? "small" : size == 2 ? "large" : "normal").S("\" />");
  const struct {
    u8 on;
    const char* name;
  } attrs[] = {{o->txtFormat.bold, "bold"},
               {o->txtFormat.italic, "italic"},
               {o->txtFormat.strikeThrough, "strikethrough"},
               {o->txtFormat.underline, "underline"}};
  // Each attribute that is on gets its own param, so bold italic text has two.
  for (const auto& a : attrs)
    if (a.on) x.S("<param name=\"textattribute\" value=\"").S(a.name).S("\" />");
  x.S("</text>");
  Free(colour);
  Free(loc);
  return x.r;
}

V3_ESTATUS CreateAudioTag(const PP_S_SMIL_SLIDE* s, PP_MESSAGE_HANDLE h) {
  const PP_S_SMIL_SOUND_OBJECT* o = s->pSound;
  UCS2* loc = nullptr;
  const V3_ESTATUS r =
      Mime_GetContentLocAndTypebyObjID(h, o->soundID, nullptr, o->objSource, MIME_DISP_INLINE, &loc, nullptr);
  if (r != V3_ENoError) return r;
  Writer x;
  x.S("<audio src=\"").V(loc).S("\"");
  CreateTimes(x, o->beginTime, o->endTime, s->dur);
  x.S(" />");
  Free(loc);
  return x.r;
}

// Unlike the other media, a reference has both times written even when they are zero. Nodes
// without data are skipped.
V3_ESTATUS CreateRefTag(const PP_S_SMIL_SLIDE* s) {
  Writer x;
  for (const PP_S_LINK_LIST_NODE* n = s->pRefList; n != nullptr && x.r == V3_ENoError; n = n->next) {
    const auto* f = static_cast<const PP_S_SMIL_REF*>(n->pData);
    if (f == nullptr) continue;
    x.S("<ref src=\"").V(f->pUriBuf).S("\" alt=\"").V(f->pAltBuf).S("\" region=\"").V(f->pRegionId);
    x.S("\" begin=\"").Ms(f->beginTime).S("\" end=\"").Ms(f->endTime).S("\" />");
  }
  return x.r;
}

V3_ESTATUS InsertParTag(const PP_S_SMIL_SLIDE* s, PP_MESSAGE_HANDLE h) {
  Writer x;
  x.S("<par dur=\"").Ms(s->dur).S("\" >");
  // Each tag's status goes into x.r, so the first medium that fails stops the later ones and the
  // closing tag.
  if (x.r == V3_ENoError && s->pImage != nullptr) x.r = CreateImageTag(s, h);
  if (x.r == V3_ENoError && s->pText != nullptr) x.r = CreateTextTag(s, h);
  if (x.r == V3_ENoError && s->pSound != nullptr) x.r = CreateAudioTag(s, h);
  if (x.r == V3_ENoError) x.r = CreateRefTag(s);
  x.S("</par>");
  return x.r;
}

V3_ESTATUS WriteDoc(const PP_S_SMIL_DOC* d, PP_MESSAGE_HANDLE h) {
  Writer x;
  x.S("<smil>").S("<head>");
  for (const PP_S_LINK_LIST_NODE* n = d->pMetaList; n != nullptr; n = n->next) {
    const auto* m = static_cast<const PP_S_META_DATA*>(n->pData);
    if (m != nullptr) x.S("<meta name=\"").V(m->name).S("\" content=\"").V(m->content).S("\" />");
  }
  UCS2* colour = nullptr;
  if (x.r == V3_ENoError) x.r = GetColorStrFromColor(d->bgColor, &colour);
  // The root layout is in pixels even when the regions inside it are written in percent.
  x.S("<layout><root-layout width=\"").Unit(d->width, true).S("\" height=\"").Unit(d->height, true);
  x.S("\" background-color=\"").V(colour).S("\" />");
  Free(colour);
  if (x.r == V3_ENoError) x.r = CreateRegionTag(d, d->regionImage, true);
  if (x.r == V3_ENoError) x.r = CreateRegionTag(d, d->regionText, false);
  x.S("</layout></head>").S("<body>");
  for (const PP_S_LINK_LIST_NODE* n = d->pSmilSlide; n != nullptr && x.r == V3_ENoError; n = n->next)
    if (n->pData != nullptr) x.r = InsertParTag(static_cast<const PP_S_SMIL_SLIDE*>(n->pData), h);
  x.S("</body></smil>");
  return x.r;
}

}  // namespace

V3_ESTATUS Smil_Pack(PP_S_MESSAGE_TREE* apMsgTree, PP_MESSAGE_HANDLE aMsgHandle, PP_S_OBJECT_DATA** appsObjData) {
  // These checks come before the lock and before any static is changed, so a refused call leaves
  // no trace.
  if (apMsgTree == nullptr || appsObjData == nullptr || apMsgTree->msgTreeType != ESmilTree ||
      apMsgTree->messageDoc.pSmilDoc == nullptr)
    return V3_EInvalidMsgTreeType;
  PP_LOCK();
  ReleaseLocalData();
  pMessageTree = apMsgTree;
  bLayoutInPixels = DeviceConfigLayoutInPixels() ? 1 : 0;
  DeviceMMSGetClientRect(&gRect);
  const PP_S_SMIL_DOC* d = apMsgTree->messageDoc.pSmilDoc;
  // Must run before WriteDoc, because the text region's height is worked out from the image's.
  ComputeImageHeight(d);
  V3_ESTATUS r = WriteDoc(d, aMsgHandle);
  if (r == V3_ENoError) r = Mime_AddAttachments(apMsgTree->pAttachment, aMsgHandle);
  PP_S_OBJECT_DATA* o = r == V3_ENoError ? CreatePPObjectData(1) : nullptr;
  if (r == V3_ENoError && o == nullptr) r = V3_EOutOfMemory;
  if (r == V3_ENoError) {
    o->dataType = EPPText;
    // The buffer now belongs to the returned object. Its size is given in UCS-2 units without the
    // terminator.
    o->objData.pUcsData = pucsObjectDoc;
    o->lObjectDataSize = lObjDocLen;
    o->contentType = EMtSmil;
    lObjDocBufsize = lObjDocLen;
    // Without this the ReleaseLocalData below would free the text just handed over.
    pucsObjectDoc = nullptr;
    *appsObjData = o;
  }
  ReleaseLocalData();
  PP_UNLOCK();
  return r;
}
