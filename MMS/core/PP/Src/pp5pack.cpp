// Multipart packing: a pack session's objects written part by part into
// the body format the parser reads.
#include <cstring>

#include "pp0int.h"

using pp::Alloc;
using pp::Free;

namespace {

// Object data aimed at per part. The body header is added to it, and entry headers may enlarge the
// buffer further.
enum : MDword { kPartDataBytes = 5000 };
// Values of curStatus. kPartlyWritten lasts from one part to the next, so an entry's data
// continues there without a second set of headers.
enum : u8 { kNotStarted = 0, kPartlyWritten = 1, kWritten = 2 };

// Packer state: one packing at a time.
u16 V3_gCount;
// Entry to be written next or already under way, kept between calls of Mime_GetMsgPart; null once
// all are done.
MIME_S_OBJECT_INFO_TABLE* gpMimeObj;
// Span of that entry being copied; glObjOffSet below counts the bytes of this span that are
// already in earlier parts.
MIME_S_OBJ_POINTERS* gpMimeObjPtr;
MDword glObjOffSet;
// Media item whose data is being written. It is held across parts until its entry is complete,
// because the pointer below leads into it.
Q7_S_OBJECT_ITEM* gpItem;
// Next unwritten byte of gpItem; the field below holds how many are left.
const MByte* glMediaMangObjPtr;
MDword glMediaMangObjSize;

const char kSmilType[] = "application/smil";
// Mime_InsertObject derives the entry's name and Content-ID from this text. BodyHeader then writes
// that name as the start parameter, which is how the body refers to its presentation.
const char kSmilName[] = "AAAA";

// Bytes written into a buffer, or only counted when it has none.
struct Out {
  MByte* p = nullptr;
  MDword n = 0;
  void Put(MByte b) {
    // No capacity is tracked: a buffer must be sized by a counting run over the same input.
    if (p != nullptr) p[n] = b;
    ++n;
  }
  void Put(const char* s, MDword len) {
    if (p != nullptr) std::memcpy(p + n, s, len);
    n += len;
  }
  void Var(MDword v) {
    MByte t[5];
    const MDword k = EncVarInt(v, t);
    for (MDword i = 0; i < k; ++i) Put(t[i]);
  }
  // A text with its zero byte, quoted when its first byte is 128 or more.
  void Text(const char* s) {
    // An empty text comes out as the zero byte alone.
    const MDword len = static_cast<MDword>(std::strlen(s));
    if (len != 0 && static_cast<MByte>(s[0]) >= 128) Put(0x7F);
    Put(s, len);
    Put(0);
  }
};

// The item is released through its own function, and the two fields that refer to its data are
// cleared with it. Error paths call this even when no item is held.
void ReleaseItem() {
  if (gpItem != nullptr && gpItem->memHdr.freeFunc != nullptr) gpItem->memHdr.freeFunc(gpItem);
  gpItem = nullptr;
  glMediaMangObjPtr = nullptr;
  glMediaMangObjSize = 0;
}

bool IsText(const MIME_S_OBJECT_INFO_TABLE* o) {
  return o->contType.eContTypeEnum == EMtTextPlain || o->contType.eContTypeEnum == EMtSmil;
}

// The value of a content type: media type, then its parameters.
V3_ESTATUS ContentTypeValue(const MIME_S_OBJECT_INFO_TABLE* o, const MIME_S_CONT_TYPE_HDR& h, const char* name,
                            bool body, Out& w) {
  u16 num = 0;
  const char* text = nullptr;
  // A number below 0x80 goes out as one byte with the high bit set, so 0x23 becomes 0xA3. Larger
  // numbers and types without one are written as text.
  if (GetContTypeIntbyEnum(&h, &num) == V3_ENoError && num < 0x80) {
    w.Put(static_cast<MByte>(num | 0x80));
  } else if (GetContTypeStringbyEnum(&h, &text) == V3_ENoError) {
    w.Put(text, static_cast<MDword>(std::strlen(text)));
    w.Put(0);
  } else {
    return V3_EPackError;
  }
  // A name is required in both branches below. Bytes already put into w do not matter, since
  // callers give up the buffer or count on an error.
  if (name == nullptr) return V3_EPackError;
  if (body) {
    // Parameter number 9 with its high bit, the type of the main object; 0x8A below is number 10,
    // the start parameter. The parser reads them as cases 0x09 and 0x0A.
    w.Put(0x89);
    w.Put(kSmilType, sizeof kSmilType - 1);
    w.Put(0);
    w.Put(0x8A);
    if (static_cast<MByte>(name[0]) >= 128) w.Put(0x7F);
    w.Put('<');
    w.Put(name, static_cast<MDword>(std::strlen(name)));
    w.Put('>');
    w.Put(0);
    return V3_ENoError;
  }
  if (IsText(o)) {
    w.Put(0x81);
    if (h.charSet < 0x80) {
      w.Put(static_cast<MByte>(h.charSet | 0x80));
    } else {  // a Long-integer: a charset past 127 does not fit a Short-integer
      // Length 2, then the high byte first: charset 1000 becomes 0x02 0x03 0xE8, the form the
      // parser's charset case accepts.
      w.Put(2);
      w.Put(static_cast<MByte>(h.charSet >> 8));
      w.Put(static_cast<MByte>(h.charSet));
    }
  }
  w.Put(0x85);
  w.Text(name);
  return V3_ENoError;
}

// The general form: value length, then the value.
V3_ESTATUS EncContentType(const MIME_S_OBJECT_INFO_TABLE* o, const MIME_S_CONT_TYPE_HDR& h, const UCS2* name,
                          bool body, Out& w) {
  char* n = pp::Narrow(name);
  // A null name is not a memory failure; ContentTypeValue answers it with V3_EPackError.
  if (name != nullptr && n == nullptr) return V3_EOutOfMemory;
  // The length stands before the value, so the value is first only counted. An entry that cannot
  // be encoded fails here, before w has been touched.
  Out probe;
  V3_ESTATUS r = ContentTypeValue(o, h, n, body, probe);
  if (r == V3_ENoError) {
    // Up to 30 the length is one byte; from 31 on the byte 31 announces a variable-length number.
    // A value of 200 bytes starts with 31, 0x81, 0x48.
    if (probe.n <= 30) {
      w.Put(static_cast<MByte>(probe.n));
    } else {
      w.Put(31);
      w.Var(probe.n);
    }
    r = ContentTypeValue(o, h, n, body, w);
  }
  Free(n);
  return r;
}

V3_ESTATUS EncEntityHdr(const MIME_S_OBJECT_INFO_TABLE* o, Out& w) {
  // Each entry needs a Content-ID, and all but a SMIL one need a location too; an empty string
  // counts as missing.
  if (o->contId.pContIdData == nullptr || o->contId.pContIdData[0] == 0) return V3_EPackError;
  const bool smil = o->contType.eContTypeEnum == EMtSmil;
  if (!smil && (o->pContLoc == nullptr || o->pContLoc[0] == 0)) return V3_EPackError;
  char* id = pp::Narrow(o->contId.pContIdData);
  char* loc = smil ? nullptr : pp::Narrow(o->pContLoc);
  if (id == nullptr || (!smil && loc == nullptr)) {
    Free(id);
    Free(loc);
    return V3_EOutOfMemory;
  }
  // Content-ID with the high bit set, followed by an opening quote that has no closing one. The
  // parser drops that quote when it reads the text.
  w.Put(0xC0);
  w.Put(0x22);
  w.Put(id, static_cast<MDword>(std::strlen(id)));
  w.Put(0);
  if (!smil) {
    // Content-Location, in the short form with its high bit set.
    w.Put(0x8E);
    w.Text(loc);
  }
  Free(id);
  Free(loc);
  return V3_ENoError;
}

// Content type and headers of an entry, into a new buffer.
V3_ESTATUS EntryHeaders(const MIME_S_OBJECT_INFO_TABLE* o, MByte** out, MDword* len) {
  // The counting run sizes the buffer and also rejects entries that cannot be encoded. The caller
  // owns the result and frees it.
  Out probe;
  V3_ESTATUS r = EncContentType(o, o->contType, o->contType.pucs2Name, false, probe);
  if (r == V3_ENoError) r = EncEntityHdr(o, probe);
  if (r != V3_ENoError) return r;
  Out w;
  w.p = static_cast<MByte*>(MMS_MemMgr_Allocate(probe.n));
  if (w.p == nullptr) return V3_EOutOfMemory;
  EncContentType(o, o->contType, o->contType.pucs2Name, false, w);
  EncEntityHdr(o, w);
  *out = w.p;
  *len = w.n;
  return V3_ENoError;
}

// 0x84, the body's content type and the entry count, into a new buffer.
V3_ESTATUS BodyHeader(const MIME_S_OBJECT_INFO_TABLE* root, u16 count, MByte** out, MDword* len) {
  const MIME_S_OBJECT_INFO_TABLE* first = root->pNext;
  MIME_S_CONT_TYPE_HDR h{};
  h.charSet = 4;
  h.valueType = EWellKnownContType;
  // The body is related only when a SMIL entry comes first, which is where Mime_InsertObject puts
  // its object.
  h.eContTypeEnum =
      first != nullptr && first->contType.eContTypeEnum == EMtSmil ? EMtMultiPartRelated : EMtMultiPartMixed;
  // With no entries the name stays null and EncContentType fails, so an empty session cannot be
  // packed.
  const UCS2* name = first != nullptr ? first->contType.pucs2Name : nullptr;
  // The first pass counts and leaves the size in *len; the second allocates that much and writes.
  // w.p is null in the first pass.
  for (int pass = 0; pass < 2; ++pass) {
    Out w;
    if (pass == 1) {
      w.p = static_cast<MByte*>(MMS_MemMgr_Allocate(*len));
      if (w.p == nullptr) return V3_EOutOfMemory;
    }
    w.Put(0x84);
    const V3_ESTATUS r = EncContentType(first, h, name, true, w);
    if (r != V3_ENoError) {
      Free(w.p);
      return r;
    }
    w.Var(count);
    *len = w.n;
    *out = w.p;
  }
  return V3_ENoError;
}

MIME_S_OBJECT_INFO_TABLE* PackRoot(PP_MESSAGE_HANDLE h) {
  MIME_S_OBJECT_INFO_TABLE* r = pp::Root(h);
  // A parse session has a message and is refused here, so the packing calls cannot change its
  // objects.
  return r != nullptr && ParserTable[h - 1].pMessage == nullptr ? r : nullptr;
}

// Location, name and Content-ID of a new entry from its location.
V3_ESTATUS Name(MIME_S_OBJECT_INFO_TABLE* e, UCS2* loc) {
  // The entry takes over loc before anything can fail, so a caller that frees the entry on an
  // error frees loc with it.
  e->pContLoc = loc;
  e->contType.pucs2Name = MMS_CreateCopyString(loc);
  if (e->contType.pucs2Name == nullptr) return V3_EOutOfMemory;
  return CreateContentIdString(loc, &e->contId);
}

// A location from a file name: shortened when no entry uses it, else made.
V3_ESTATUS LocationFrom(const MIME_S_OBJECT_INFO_TABLE* root, const UCS2* file, PP_E_CONTENT_TYPE t, UCS2** out) {
  if (file != nullptr) {
    // One more unit than the longest file name, for the closing zero.
    UCS2* s = CreateString(DeviceGetMaxFilenameLength() + 1);
    if (s == nullptr) return V3_EOutOfMemory;
    const V3_ESTATUS r = ShortenFilename(s, file, root, t);
    // An error from the shortening ends the attempt. A shortened name that another entry already
    // uses is thrown away, and a location is generated below instead.
    if (r != V3_ENoError || CheckForUniqueContLoc(root, s) == V3_EMatchNotFound) {
      if (r == V3_ENoError) *out = s;
      else Free(s);
      return r;
    }
    Free(s);
  }
  return GenarateUniqueContLoc(root, t, out);
}

// UCS-2 text as UTF-8 in one owned span.
V3_ESTATUS TextSpan(MIME_S_OBJECT_INFO_TABLE* e, const UCS2* text) {
  const MDword n = MMS_GetStringChars(text);
  // Keeps 3 * n within 32 bits for the allocation and the conversion limit.
  if (n > 0x7FFFFFF0u / 3) return V3_EOutOfMemory;
  // A UCS-2 unit takes at most three bytes in UTF-8. An empty text still asks for one byte, so a
  // null result can only mean that memory ran out.
  auto* buf = static_cast<MByte*>(MMS_MemMgr_Allocate(n != 0 ? 3 * n : 1));
  auto* s = Alloc<MIME_S_OBJ_POINTERS>();
  MDword size = 0;
  // A failed conversion is reported in the same way as a failed allocation, and both blocks are
  // released in either case.
  if (buf == nullptr || s == nullptr || ConvertUCS2ToUtf_8(text, n, buf, &size, 3 * n) != V3_ENoError) {
    Free(buf);
    Free(s);
    return V3_EOutOfMemory;
  }
  // Owned, since the buffer was made here; spans that point into a stored message are borrowed.
  s->freeFlag = MIME_SPAN_OWNED;
  s->pStartPtr = buf;
  s->pEndPtr = buf + size;
  // The entry is new and has only its head node, so the span can be linked without looking for the
  // end.
  e->pObjData->pNext = s;
  e->lObjDataSize = size;
  // Goes with the UTF-8 bytes just made; ContentTypeValue writes it as the charset parameter of a
  // text entry.
  e->contType.charSet = 106;
  return V3_ENoError;
}

MIME_S_OBJECT_INFO_TABLE* Existing(const MIME_S_OBJECT_INFO_TABLE* root, PP_E_OBJECT_SRC_TYPE src, PP_OBJECT_ID id,
                                   MByte disp) {
  // Only inline objects are shared. The same picture used on two slides gets one entry, while each
  // attachment gets an entry of its own.
  if (disp != MIME_DISP_INLINE) return nullptr;
  for (MIME_S_OBJECT_INFO_TABLE* o = root->pNext; o != nullptr; o = o->pNext)
    if (o->eObjSrcType == src && o->objId == id && o->dispInfo == MIME_DISP_INLINE) return o;
  return nullptr;
}

V3_ESTATUS FromMediaManager(MIME_S_OBJECT_INFO_TABLE* root, PP_OBJECT_ID id, MByte disp, MIME_S_OBJECT_INFO_TABLE* e) {
  Q7_S_OBJECT_ATTRIB* a = nullptr;
  V3_ESTATUS r = OM_GetAttrib(id, &a);
  if (r != V3_ENoError) return r;
  e->dRMBit = a->drmInfo != 0 ? EDrmSet : EDrmNotSet;
  // Size from the attributes alone; the data is fetched later by Mime_GetMsgPart, which fails if
  // the size has changed by then.
  e->lObjDataSize = a->objectSize;
  e->contType.eContTypeEnum = a->type;
  // An unknown type has neither a number nor a text: it cannot be packed.
  e->contType.valueType = a->type != EMtUnknown ? EWellKnownContType : static_cast<MIME_E_TYPE_OF_CONT_TYPE>(0);
  e->dispInfo = disp;
  e->objId = id;
  UCS2* loc = nullptr;
  // Must run before the attributes are released, because the file name belongs to them.
  r = LocationFrom(root, a->objectFile.pFileName, a->type, &loc);
  if (a->memHdr.freeFunc != nullptr) a->memHdr.freeFunc(a);
  return r != V3_ENoError ? r : Name(e, loc);
}

V3_ESTATUS FromParser(MIME_S_OBJECT_INFO_TABLE* root, PP_OBJECT_ID id, MIME_S_OBJECT_INFO_TABLE* e) {
  const MIME_S_OBJECT_INFO_TABLE* src = nullptr;
  // Looks through the open parse sessions in slot order and stops at the first object with this
  // id.
  for (PP_MESSAGE_HANDLE h = 1; h <= MIME_SESSIONS && src == nullptr; ++h)
    if (ParserTable[h - 1].pMessage != nullptr) src = pp::FindObject(h, id);
  if (src == nullptr) return V3_EContIdNotFound;
  const MIME_S_CONT_TYPE_HDR& sh = src->contType;
  e->contType.eContTypeEnum = sh.eContTypeEnum;
  e->contType.valueType = sh.valueType;
  e->contType.contTypeVal = sh.contTypeVal;
  e->contType.charSet = sh.charSet;
  if (sh.eContTypeEnum == EMtUnknown && sh.valueType == EStrContType) {
    // The assignment above shares the source's text, so it is replaced by a copy of its own. If
    // the copy fails the field is null, and freeing the entry cannot free the source's text.
    e->contType.contTypeVal.pStrVal = MMS_CreateCopyCharString(sh.contTypeVal.pStrVal);
    if (e->contType.contTypeVal.pStrVal == nullptr) return V3_EOutOfMemory;
  }
  if (sh.pStartParam != nullptr) {
    e->contType.pStartParam = MMS_CreateCopyCharString(sh.pStartParam);
    if (e->contType.pStartParam == nullptr) return V3_EOutOfMemory;
  }
  e->contentEnc = src->contentEnc;
  e->dispInfo = src->dispInfo;
  e->dRMBit = src->dRMBit;
  e->objId = src->objId;
  MIME_S_OBJ_POINTERS* last = e->pObjData;
  // The spans are new nodes but the bytes are not copied. The parse session and its stored message
  // must therefore stay until this object has been packed.
  for (const MIME_S_OBJ_POINTERS* s = src->pObjData->pNext; s != nullptr; s = s->pNext) {
    auto* c = Alloc<MIME_S_OBJ_POINTERS>();
    if (c == nullptr) return V3_EOutOfMemory;
    c->freeFlag = MIME_SPAN_BORROWED;
    c->pStartPtr = s->pStartPtr;
    c->pEndPtr = s->pEndPtr;
    last->pNext = c;
    last = c;
  }
  e->lObjDataSize = src->lObjDataSize;
  UCS2* loc = nullptr;
  // The content-type name is preferred as a base for the new location; the old location serves
  // when there is no name.
  const UCS2* file = sh.pucs2Name != nullptr ? sh.pucs2Name : src->pContLoc;
  const V3_ESTATUS r = LocationFrom(root, file, sh.eContTypeEnum, &loc);
  return r != V3_ENoError ? r : Name(e, loc);
}

}  // namespace

namespace pp {

void ResetPacker() {
  // Frees a media item left over from a packing that was broken off.
  ReleaseItem();
  // Zero makes the next Mime_GetMsgPart start again with the body header.
  V3_gCount = 0;
  gpMimeObj = nullptr;
  gpMimeObjPtr = nullptr;
  glObjOffSet = 0;
}

}  // namespace pp

MDword EncVarInt(MDword aValue, MByte* apOut) {
  MByte t[5];
  MDword n = 0;
  // Takes seven bits at a time, lowest first. The test at the end makes zero produce one byte.
  do {
    t[n++] = static_cast<MByte>(aValue & 0x7F);
    aValue >>= 7;
  } while (aValue != 0);
  // Turns the groups round to highest first and marks all but the last with the high bit: 300
  // becomes 0x82 0x2C. The caller must provide five bytes for the largest values.
  for (MDword i = 0; i < n; ++i) apOut[i] = static_cast<MByte>(t[n - 1 - i] | (i + 1 < n ? 0x80 : 0));
  return n;
}

V3_ESTATUS Mime_OpenPackSession(PP_MESSAGE_HANDLE* apMsgHandle) {
  int k = 0;
  while (k < MIME_SESSIONS && ParserTable[k].pObjectTable != nullptr) ++k;
  if (k == MIME_SESSIONS) return V3_EMsgTableFull;
  MIME_S_OBJECT_INFO_TABLE* root = CreateObjInfoTable();
  if (root == nullptr) return V3_EOutOfMemory;
  // The null message marks the slot as a pack session for PackRoot.
  ParserTable[k] = MIME_S_PARSER_TABLE{0, root, nullptr};
  *apMsgHandle = static_cast<PP_MESSAGE_HANDLE>(k + 1);
  return V3_ENoError;
}

// Returns the location under which an object goes into the message, reusing an inline entry or
// building one from its source. The location handed out is a copy that the caller frees.
V3_ESTATUS Mime_GetContentLocAndTypebyObjID(PP_MESSAGE_HANDLE aHandle, PP_OBJECT_ID aObjId, const UCS2* apData,
                                            PP_E_OBJECT_SRC_TYPE aObjSrcType, MByte dispInfo,
                                            UCS2** appContentLoc, Q7_E_OBJECT_TYPE* pType) {
  MIME_S_OBJECT_INFO_TABLE* root = PackRoot(aHandle);
  if (root == nullptr) return V3_EInvalidInParam;
  if (aObjSrcType == EMediaManager || aObjSrcType == EMessageParser) {
    // Text buffers are not looked up, so each call with text makes a new entry.
    const MIME_S_OBJECT_INFO_TABLE* o = Existing(root, aObjSrcType, aObjId, dispInfo);
    if (o != nullptr) {
      UCS2* loc = MMS_CreateCopyString(o->pContLoc);
      if (loc == nullptr) return V3_EOutOfMemory;
      *appContentLoc = loc;
      if (pType != nullptr) *pType = o->contType.eContTypeEnum;
      return V3_ENoError;
    }
  }
  if (!(aObjSrcType == EMediaManager || aObjSrcType == EMessageParser ||
        (aObjSrcType == ETextBuffer && apData != nullptr)))
    return V3_EContIdNotFound;
  MIME_S_OBJECT_INFO_TABLE* e = CreateObjInfoTable();
  if (e == nullptr) return V3_EOutOfMemory;
  e->eObjSrcType = aObjSrcType;
  V3_ESTATUS r;
  if (aObjSrcType == EMediaManager) {
    r = FromMediaManager(root, aObjId, dispInfo, e);
  } else if (aObjSrcType == EMessageParser) {
    r = FromParser(root, aObjId, e);
  } else {
    e->contType.eContTypeEnum = EMtTextPlain;
    e->contType.valueType = EWellKnownContType;
    e->dispInfo = dispInfo;
    e->objId = pp::NextObjectId();
    r = TextSpan(e, apData);
    UCS2* loc = nullptr;
    if (r == V3_ENoError) r = GenarateUniqueContLoc(root, EMtTextPlain, &loc);
    if (r == V3_ENoError) r = Name(e, loc);
  }
  // Made before the entry is linked, so if it fails the entry can be freed without touching the
  // list or the count.
  UCS2* copy = r == V3_ENoError ? MMS_CreateCopyString(e->pContLoc) : nullptr;
  if (r == V3_ENoError && copy == nullptr) r = V3_EOutOfMemory;
  if (r != V3_ENoError) {
    FreeObjInfoTable(e);
    return r;
  }
  pp::Append(root, e);
  ++ParserTable[aHandle - 1].nNumOfObjects;
  *appContentLoc = copy;
  if (pType != nullptr) *pType = e->contType.eContTypeEnum;
  return V3_ENoError;
}

V3_ESTATUS Mime_GetContentLocbyObjID(PP_MESSAGE_HANDLE aHandle, PP_OBJECT_ID aObjId, const UCS2* apData,
                                     PP_E_OBJECT_SRC_TYPE aObjSrcType, MByte dispInfo, UCS2** appContentLoc) {
  return Mime_GetContentLocAndTypebyObjID(aHandle, aObjId, apData, aObjSrcType, dispInfo, appContentLoc, nullptr);
}

V3_ESTATUS Mime_AddAttachments(PP_S_LINK_LIST_NODE* apList, PP_MESSAGE_HANDLE aHandle) {
  for (PP_S_LINK_LIST_NODE* n = apList; n != nullptr; n = n->next) {
    const auto* m = static_cast<const PP_S_MIME_OBJECT*>(n->pData);
    if (m == nullptr) continue;
    UCS2* loc = nullptr;
    const V3_ESTATUS r =
        Mime_GetContentLocbyObjID(aHandle, m->objId, nullptr, m->objSource, MIME_DISP_ATTACHMENT, &loc);
    // Stops at the first failure; attachments added before it stay in the session.
    if (r != V3_ENoError) return r;
    Free(loc);
  }
  return V3_ENoError;
}

// Puts a text object, such as the presentation, in front of the entries already there. apPresObj
// is released on every path, so the caller gives it up even when the call fails.
V3_ESTATUS Mime_InsertObject(PP_MESSAGE_HANDLE aHandle, PP_S_OBJECT_DATA* apPresObj) {
  MIME_S_OBJECT_INFO_TABLE* root = PackRoot(aHandle);
  V3_ESTATUS r = V3_ENoError;
  MIME_S_OBJECT_INFO_TABLE* e = nullptr;
  if (root == nullptr || apPresObj == nullptr || apPresObj->dataType != EPPText ||
      apPresObj->objData.pUcsData == nullptr) {
    r = V3_EInvalidInParam;
  } else if ((e = CreateObjInfoTable()) == nullptr) {
    r = V3_EOutOfMemory;
  } else {
    e->eObjSrcType = ETextBuffer;
    e->contType.eContTypeEnum = apPresObj->contentType;
    e->contType.valueType = EStrContType;
    e->objId = pp::NextObjectId();
    r = TextSpan(e, apPresObj->objData.pUcsData);
    if (r == V3_ENoError) r = GenarateUniqueContLoc(root, apPresObj->contentType, &e->pContLoc);
    if (r == V3_ENoError) {
      // The name is fixed and not taken from the location, unlike for other entries, because the
      // start parameter of the body has to match it.
      UCS2* name = GetUcs2String(kSmilName);
      e->contType.pucs2Name = name;
      r = name == nullptr ? V3_EOutOfMemory : CreateContentIdString(name, &e->contId);
    }
    if (r == V3_ENoError) {
      // Goes to the front of the list: BodyHeader looks at the first entry to choose the body's
      // type and name.
      e->pNext = root->pNext;
      root->pNext = e;
      ++ParserTable[aHandle - 1].nNumOfObjects;
    } else {
      FreeObjInfoTable(e);
    }
  }
  FreeObjectData(apPresObj);
  return r;
}

V3_ESTATUS Mime_ClosePackSession(PP_MESSAGE_HANDLE aHandle) {
  // A parse session is left open, but the packer state below is reset whatever the handle.
  if (PackRoot(aHandle) != nullptr) pp::CloseSession(aHandle);
  pp::ResetPacker();
  gnContLocCount = 0;
  return V3_ENoError;
}

namespace {

// Copies what fits of the current object's data; true when it is complete.
bool WriteData(MByte* buf, MDword cap, MDword* pos) {
  MIME_S_OBJECT_INFO_TABLE* o = gpMimeObj;
  if (o->eObjSrcType == EMediaManager) {
    // Media data is one block, so the pointer and the count alone record the progress. An empty
    // object is complete at once.
    const MDword k = glMediaMangObjSize < cap - *pos ? glMediaMangObjSize : cap - *pos;
    if (k != 0) std::memcpy(buf + *pos, glMediaMangObjPtr, k);
    *pos += k;
    glMediaMangObjPtr += k;
    glMediaMangObjSize -= k;
    return glMediaMangObjSize == 0;
  }
  while (gpMimeObjPtr != nullptr) {
    // What remains of the current span after the bytes that went into earlier parts.
    const MDword len = static_cast<MDword>(gpMimeObjPtr->pEndPtr - gpMimeObjPtr->pStartPtr) - glObjOffSet;
    const MDword k = len < cap - *pos ? len : cap - *pos;
    if (k != 0) std::memcpy(buf + *pos, gpMimeObjPtr->pStartPtr + glObjOffSet, k);
    *pos += k;
    // The buffer is full inside a span. With 8000 bytes to write and room for 4900, the offset
    // becomes 4900 and the next part continues with the other 3100.
    if (k < len) {
      glObjOffSet += k;
      return false;
    }
    // A finished span is left even when the buffer is exactly full, so a last span that just fits
    // completes the object.
    gpMimeObjPtr = gpMimeObjPtr->pNext;
    glObjOffSet = 0;
  }
  return true;
}

}  // namespace

// Makes one part per call, and the globals carry the position to the next. V3_ENoError means that
// more parts follow; V3_EMimePackOver comes with the last part, which is just as valid. Calls for
// two sessions must not be mixed.
V3_ESTATUS Mime_GetMsgPart(PP_MESSAGE_HANDLE aHandle, MM_MESSAGE_ID aMsgId, MM_S_MESSAGE_PART** appMsgPartData) {
  MIME_S_OBJECT_INFO_TABLE* root = PackRoot(aHandle);
  if (root == nullptr || appMsgPartData == nullptr) return V3_EInvalidInParam;
  auto* part = Alloc<MM_S_MESSAGE_PART>();
  auto* data = part != nullptr ? Alloc<MM_S_MESSAGE_PART_DATA>() : nullptr;
  if (data == nullptr) {
    Free(part);
    return V3_EOutOfMemory;
  }
  part->memHdr.freeFunc = MM_FreeMessagePart;
  part->id = aMsgId;
  part->type = EMtMmsSmil;
  part->pData = data;
  const bool first = V3_gCount == 0;
  if (first) gpMimeObj = root->pNext;
  u64 sum = 0;
  // An object already partly written counts with its full size, so the sum is an upper bound for
  // the data left. It is 64 bits wide so that many large objects cannot wrap it.
  for (const MIME_S_OBJECT_INFO_TABLE* o = gpMimeObj; o != nullptr; o = o->pNext) sum += o->lObjDataSize;
  MDword size = sum < kPartDataBytes ? static_cast<MDword>(sum) : kPartDataBytes;
  MByte* head = nullptr;
  MDword headLen = 0;
  V3_ESTATUS r = V3_ENoError;
  if (first) {
    r = BodyHeader(root, ParserTable[aHandle - 1].nNumOfObjects, &head, &headLen);
    size += headLen;  // the header rides on top of the part's data
  } else if (gpMimeObj != nullptr && size == 0) {
    size = 16;  // only empty objects left: their headers enlarge it
  }
  MByte* buf = nullptr;
  // When memory is short the part is made smaller by halves until an allocation succeeds or the
  // size reaches zero.
  while (r == V3_ENoError && size != 0 && (buf = static_cast<MByte*>(MMS_MemMgr_Allocate(size))) == nullptr)
    size /= 2;
  if (r == V3_ENoError && buf == nullptr) r = V3_EOutOfMemory;
  MDword pos = 0;
  if (r == V3_ENoError && first) {
    // Halving may have left less room than the body header needs, and that header cannot be split.
    if (headLen > size) {
      r = V3_EOutOfMemory;
    } else {
      std::memcpy(buf, head, headLen);
      pos = headLen;
      // Set only once the header is in the buffer, so a failure before this point lets the next
      // call begin with the header again.
      V3_gCount = 1;
    }
  }
  Free(head);
  // Tells below whether this part already holds some of an entry.
  const MDword entriesFrom = pos;
  while (r == V3_ENoError && gpMimeObj != nullptr && pos < size) {
    MIME_S_OBJECT_INFO_TABLE* o = gpMimeObj;
    if (o->curStatus == kWritten) {
      gpMimeObj = o->pNext;
      continue;
    }
    if (o->curStatus == kNotStarted) {
      MByte* hb = nullptr;
      MDword hn = 0;
      r = EntryHeaders(o, &hb, &hn);
      if (r != V3_ENoError) break;
      // Two variable-length numbers of at most five bytes each: header length, then data length.
      MByte v[10];
      MDword vn = EncVarInt(hn, v);
      vn += EncVarInt(o->lObjDataSize, v + vn);
      const MDword need = vn + hn;
      // Headers are not split between parts, and ten bytes are kept spare. With 50 bytes free and
      // 83 needed, 50 is less than 93 and the entry does not fit.
      if (size - pos < need + 10) {
        if (pos != entriesFrom) {
          Free(hb);
          break;  // the next part starts with this entry
        }
        // Nothing of an entry is in this part yet, so waiting for the next one would not help: it
        // would be just as small. The buffer grows by the full need, which leaves the earlier room
        // for data.
        auto* grown = static_cast<MByte*>(MMS_MemMgr_Reallocate(buf, size + need + 10));
        if (grown == nullptr) {
          Free(hb);
          r = V3_EOutOfMemory;
          break;
        }
        buf = grown;
        size += need + 10;
      }
      if (o->eObjSrcType == EMediaManager) {
        // The data is fetched only when the headers are sure to fit, so an entry put off to the
        // next part holds no item.
        r = OM_RetrieveObject(&gpItem, o->objId);
        // The data length is already encoded in v, so an item of another size would not match its
        // own header.
        if (r == V3_ENoError && (gpItem == nullptr || gpItem->objectSize != o->lObjDataSize)) r = V3_EPackError;
        if (r != V3_ENoError) {
          Free(hb);
          break;
        }
        glMediaMangObjPtr = gpItem->pData;
        glMediaMangObjSize = gpItem->objectSize;
      }
      std::memcpy(buf + pos, v, vn);
      std::memcpy(buf + pos + vn, hb, hn);
      pos += need;
      Free(hb);
      // Skips the head node, which has no data.
      gpMimeObjPtr = o->pObjData->pNext;
      glObjOffSet = 0;
      // From here on later calls pass over the header step and go straight to WriteData.
      o->curStatus = kPartlyWritten;
    }
    // gpMimeObj and the data position stay where they are, and the next call resumes there.
    if (!WriteData(buf, size, &pos)) break;  // the part is full
    o->curStatus = kWritten;
    ReleaseItem();
    gpMimeObj = o->pNext;
  }
  if (r != V3_ENoError) {
    // The buffer is not attached to the part yet, so the two are released separately.
    Free(buf);
    MM_FreeMessagePart(part);
    ReleaseItem();
    return r;
  }
  data->pData = buf;
  data->size = pos;
  *appMsgPartData = part;
  while (gpMimeObj != nullptr && gpMimeObj->curStatus == kWritten) gpMimeObj = gpMimeObj->pNext;
  // Finished entries were passed over just above, so what is left here really has something to
  // write and calls for another part.
  if (gpMimeObj != nullptr) return V3_ENoError;
  // Lets the next packing start with a body header.
  V3_gCount = 0;
  return V3_EMimePackOver;
}
