// Content types, object names and the objects of a MIME session.
#include <cstring>

#include "pp0int.h"

using pp::Alloc;
using pp::Free;

// Looks up, names and hands out the objects of parsed MIME messages. Each session slot owns a
// linked list whose first entry is a root that carries no object of its own, so the walks over
// objects start at its pNext. A 1-based handle picks the slot, the object id picks the entry, and
// the query functions return freshly allocated copies that the caller owns. Content types are
// translated between enum, number and text through one device table. Resolving a reference marks
// its object inline, which changes what a later attachment query returns.
MIME_S_PARSER_TABLE ParserTable[MIME_SESSIONS];
u16 gObjIdCounter;
u16 gnContLocCount;

namespace pp {

// Counts n in characters of apText, which need not end in a zero here because the length is passed
// on.
UCS2* Widen(const char* apText, MDword n) {
  return MMS_Convert8BitStringToUcs2(reinterpret_cast<const MByte*>(apText), n, nullptr, 0);
}

char* Narrow(const UCS2* apText) {
  if (apText == nullptr) return nullptr;
  return ConvertUcs2ToSigned8BitString(apText, MMS_GetStringChars(apText), nullptr, 0);
}

// Handles run from 1 to MIME_SESSIONS, so handle 1 is slot 0 and handle 0 means no session. The
// result is also null when the slot holds no object table.
MIME_S_OBJECT_INFO_TABLE* Root(PP_MESSAGE_HANDLE aHandle) {
  if (aHandle == 0 || aHandle > MIME_SESSIONS) return nullptr;
  return ParserTable[aHandle - 1].pObjectTable;
}

// Starts behind the root, so the root's own id is never matched. An invalid handle and an unknown
// id both give null.
MIME_S_OBJECT_INFO_TABLE* FindObject(PP_MESSAGE_HANDLE aHandle, PP_OBJECT_ID aId) {
  MIME_S_OBJECT_INFO_TABLE* r = Root(aHandle);
  for (MIME_S_OBJECT_INFO_TABLE* o = r != nullptr ? r->pNext : nullptr; o != nullptr; o = o->pNext)
    if (o->objId == aId) return o;
  return nullptr;
}

PP_OBJECT_ID NextObjectId() {
  // Ids stay within 0 to 65519 and then start again at 0. The counter is shared by all sessions,
  // so an id is only meaningful together with its handle.
  if (gObjIdCounter >= 65520) gObjIdCounter = 0;
  return gObjIdCounter++;
}

// Needs a root that is not null. Entries keep the order in which they were appended, and the
// listing functions report them in that order.
void Append(MIME_S_OBJECT_INFO_TABLE* apRoot, MIME_S_OBJECT_INFO_TABLE* apEntry) {
  MIME_S_OBJECT_INFO_TABLE* p = apRoot;
  while (p->pNext != nullptr) p = p->pNext;
  p->pNext = apEntry;
  apEntry->pNext = nullptr;
}

// Does not check the handle, so the caller must pass one from 1 to MIME_SESSIONS. The root is
// freed along with its objects because the walk starts at pObjectTable itself.
void CloseSession(PP_MESSAGE_HANDLE aHandle) {
  MIME_S_PARSER_TABLE& s = ParserTable[aHandle - 1];
  MIME_S_OBJECT_INFO_TABLE* o = s.pObjectTable;
  while (o != nullptr) {
    // The successor is read first because the entry is gone after the next call.
    MIME_S_OBJECT_INFO_TABLE* n = o->pNext;
    FreeObjInfoTable(o);
    o = n;
  }
  // The message goes after the entries, whose borrowed spans point at bytes they do not own. It is
  // released through its own function, and a message without one is left alone.
  if (s.pMessage != nullptr && s.pMessage->memHdr.freeFunc != nullptr) s.pMessage->memHdr.freeFunc(s.pMessage);
  // Clearing the slot makes Root return null for this handle, so later calls fail with
  // V3_EObjIdNotFound instead of reaching freed entries.
  s = MIME_S_PARSER_TABLE{};
}

}  // namespace pp

// ---- Entries ---------------------------------------------------------------------

MIME_S_OBJECT_INFO_TABLE* CreateObjInfoTable() {
  // The entry comes with one head span that carries no data. Real data spans hang behind it at
  // pObjData->pNext, so readers can start there and list edits always have a predecessor to
  // relink.
  auto* e = Alloc<MIME_S_OBJECT_INFO_TABLE>();
  if (e == nullptr) return nullptr;
  e->pObjData = Alloc<MIME_S_OBJ_POINTERS>();
  if (e->pObjData == nullptr) {
    Free(e);
    return nullptr;
  }
  e->pObjData->freeFlag = MIME_SPAN_BORROWED;
  // A new entry counts as an attachment until Mime_GetObjAtrribByObjSrc finds a reference to it.
  e->dispInfo = MIME_DISP_ATTACHMENT;
  // This value has no case of its own in CoverterRoutine, so text without another charset goes
  // through the 8-bit converter.
  e->contType.charSet = 4;
  return e;
}

// Frees the entry with everything it owns but does not unlink it, so the caller must have saved
// pNext or detached it before.
void FreeObjInfoTable(MIME_S_OBJECT_INFO_TABLE* apEntry) {
  if (apEntry == nullptr) return;
  Free(apEntry->contId.pContIdData);
  Free(apEntry->contType.pStartParam);
  // contTypeVal holds either a number or a string. Only an unknown type with a string value owns
  // heap text there; freeing in other cases would treat a number as a pointer.
  if (apEntry->contType.eContTypeEnum == EMtUnknown && apEntry->contType.valueType == EStrContType)
    Free(apEntry->contType.contTypeVal.pStrVal);
  Free(apEntry->contType.pucs2Name);
  Free(apEntry->pContLoc);
  MIME_S_OBJ_POINTERS* s = apEntry->pObjData;
  while (s != nullptr) {
    MIME_S_OBJ_POINTERS* n = s->pNext;
    // Borrowed spans point into storage that belongs to someone else, so only their descriptors
    // are freed.
    if (s->freeFlag == MIME_SPAN_OWNED) Free(s->pStartPtr);
    Free(s);
    s = n;
  }
  Free(apEntry);
}

// ---- Content types ---------------------------------------------------------------

namespace {

// The device always answers a row; a null answer is reported and taken as
// the final row.
const MIME_S_CONT_TYPE_TABLE* Row(const u16* apNumber, const u16* apType, const char* apText) {
  // The number 0xFF and the empty text are what the lookups below test for to report that a type
  // has no number or no text.
  static const MIME_S_CONT_TYPE_TABLE kNone = {0xFF, EMtUnknown, ""};
  const MIME_S_CONT_TYPE_TABLE* r = DeviceDecodeMimeType(apNumber, apType, apText);
  DeviceDebugAssert(r != nullptr, __FILE__, __LINE__);
  return r != nullptr ? r : &kNone;
}

}  // namespace

PP_E_CONTENT_TYPE GetEnumByContTypeVal(u16 aNumber) {
  return static_cast<PP_E_CONTENT_TYPE>(Row(&aNumber, nullptr, nullptr)->eContTypeEnum);
}

PP_E_CONTENT_TYPE GetEnumByContTypeString(const char* apText) {
  if (apText == nullptr) return EMtUnknown;
  return static_cast<PP_E_CONTENT_TYPE>(Row(nullptr, nullptr, apText)->eContTypeEnum);
}

// An unrecognised text is not an error here: the outputs then come from the row the device chose.
// Only a null text fails, and it leaves both outputs untouched.
V3_ESTATUS GetEnumAndIntByContTypeString(const char* apText, PP_E_CONTENT_TYPE* apType, u16* apNumber) {
  if (apText == nullptr) return V3_EInvalidArgument;
  const MIME_S_CONT_TYPE_TABLE* r = Row(nullptr, nullptr, apText);
  *apType = static_cast<PP_E_CONTENT_TYPE>(r->eContTypeEnum);
  *apNumber = r->nWellknowValue;
  return V3_ENoError;
}

// An unknown type can still have a number, kept in the header itself from the message. Known types
// take theirs from the table, where 0xFF means there is none.
V3_ESTATUS GetContTypeIntbyEnum(const MIME_S_CONT_TYPE_HDR* apHdr, u16* apNumber) {
  if (apHdr->eContTypeEnum == EMtUnknown) {
    if (apHdr->valueType != EWellKnownContType) return V3_EUnknownContentType;
    *apNumber = apHdr->contTypeVal.assNum;
    return V3_ENoError;
  }
  const u16 t = apHdr->eContTypeEnum;
  const MIME_S_CONT_TYPE_TABLE* r = Row(nullptr, &t, nullptr);
  if (r->nWellknowValue == 0xFF) return V3_EUnknownContentType;
  *apNumber = r->nWellknowValue;
  return V3_ENoError;
}

// The text returned still belongs to the header or the table row. The caller must not free it, and
// header text lasts only as long as its entry.
V3_ESTATUS GetContTypeStringbyEnum(const MIME_S_CONT_TYPE_HDR* apHdr, const char** appText) {
  if (apHdr->eContTypeEnum == EMtUnknown) {
    if (apHdr->valueType != EStrContType || apHdr->contTypeVal.pStrVal == nullptr ||
        apHdr->contTypeVal.pStrVal[0] == 0)
      return V3_EUnknownContentType;
    *appText = apHdr->contTypeVal.pStrVal;
    return V3_ENoError;
  }
  const u16 t = apHdr->eContTypeEnum;
  const MIME_S_CONT_TYPE_TABLE* r = Row(nullptr, &t, nullptr);
  if (r->contStr[0] == 0) return V3_EUnknownContentType;
  *appText = r->contStr;
  return V3_ENoError;
}

// Wider than its name: unknown types and the whole enum range from EMtMimeVideoMpeg to
// EMtMimeVideoH263_2000 pass too. The range test depends on the order of the enum values.
MBool Mime_IsImageObj(u16 t) {
  return (t == EMtUnknown || t == EMtMimeJpeg || t == EMtMimeGif || t == EMtMimeWbmp || t == EMtMimePng ||
          t == EMtMimeBmp || (t >= EMtMimeVideoMpeg && t <= EMtMimeVideoH263_2000))
             ? MTrue
             : MFalse;
}

// Unknown types pass here as well as in Mime_IsImageObj, so the two answers do not exclude each
// other.
MBool Mime_IsAudioObj(u16 t) {
  return (t == EMtUnknown || t == EMtEmsMelody || t == EMtMimeAmr || t == EMtMimeMidi || t == EMtMimeSMidi ||
          t == EAudioWav || t == EMtSMAF || t == EMtMp3)
             ? MTrue
             : MFalse;
}

MBool Mime_IsTextObj(u16 t) { return t == EMtTextPlain ? MTrue : MFalse; }

// ---- Names -------------------------------------------------------------------------

MBool BadCharsPresentInMimeName(const UCS2* apName) {
  // A null name has no bad characters, so callers must test for a missing name themselves.
  for (; apName != nullptr && *apName != 0; ++apName) {
    switch (*apName) {
      case '*': case '/': case '>': case '|': case '<': case '?': case '\\': case ':': case '"':
        return MTrue;
      default:
        break;
    }
  }
  return MFalse;
}

// V3_EMatchFound means the location is already taken. Objects without a location are passed over,
// and a null root leaves every name free.
V3_ESTATUS CheckForUniqueContLoc(const MIME_S_OBJECT_INFO_TABLE* apRoot, const UCS2* apLoc) {
  for (const MIME_S_OBJECT_INFO_TABLE* o = apRoot != nullptr ? apRoot->pNext : nullptr; o != nullptr; o = o->pNext)
    if (o->pContLoc != nullptr && MMS_StringCompare(o->pContLoc, apLoc)) return V3_EMatchFound;
  return V3_EMatchNotFound;
}

// On success the caller owns the string in appOut. On failure appOut is not written.
V3_ESTATUS GenarateUniqueContLoc(const MIME_S_OBJECT_INFO_TABLE* apRoot, PP_E_CONTENT_TYPE aeType, UCS2** appOut) {
  const char* vl_Ext = DeviceGetFileExtension(aeType);
  if (vl_Ext == nullptr) vl_Ext = "";
  const size_t vl_ExtLen = std::strlen(vl_Ext);
  if (vl_ExtLen > 40) return V3_EInvalidArgument;
  // "Ar" + up to 5 digits + extension, one try per counter value.
  for (u32 vl_Try = 0; vl_Try <= 0xFFFF; ++vl_Try) {
    // The counter is shared by all sessions and moves on before each try. With the counter at 11
    // and the extension ".jpg" the first candidate is "Ar12.jpg"; if that is taken, "Ar13.jpg"
    // follows.
    ++gnContLocCount;
    // CreateString is given the length without the terminator, which is written behind it.
    UCS2* s = CreateString(static_cast<MDword>(2 + 5 + vl_ExtLen));
    if (s == nullptr) return V3_EOutOfMemory;
    s[0] = 'A';
    s[1] = 'r';
    UCS2 d[MMS_SIGNED_WORD_CHARS];
    MMS_SignedWordToString(gnContLocCount, d, MMS_SIGNED_WORD_CHARS);
    MDword n = 2;
    for (MDword i = 0; d[i] != 0; ++i) s[n++] = d[i];
    for (size_t i = 0; i < vl_ExtLen; ++i) s[n++] = static_cast<u8>(vl_Ext[i]);
    s[n] = 0;
    if (CheckForUniqueContLoc(apRoot, s) == V3_EMatchNotFound) {
      *appOut = s;
      return V3_ENoError;
    }
    Free(s);
  }
  return V3_EOutOfMemory;  // every counter value is taken
}

// Writes at most the device's maximum number of characters plus a terminator, so apOut must have
// room for max + 1. The result may equal an existing location; ShortenFilenameMsgId checks for
// that.
V3_ESTATUS ShortenFilename(UCS2* apOut, const UCS2* apFilename, const MIME_S_OBJECT_INFO_TABLE* apRoot,
                           PP_E_CONTENT_TYPE aeType) {
  const MDword max = DeviceGetMaxFilenameLength();
  static const UCS2 kEmpty[1] = {0};
  const UCS2* n = apFilename != nullptr ? apFilename : kEmpty;
  const int vl_Slash = [&] {
    int last = -1;
    for (int i = 0; n[i] != 0; ++i)
      if (n[i] == '/') last = i;
    return last;
  }();
  // Keeps only what follows the last slash. Without a slash vl_Slash is -1 and the name is used
  // whole.
  n += vl_Slash + 1;
  const MDword len = MMS_GetStringChars(n);
  // Empty names, "." and ".." cannot serve as file names. Together with forbidden characters,
  // non-ASCII characters and '%', they cause the whole name to be replaced instead of repaired.
  bool bad = len == 0 || (len == 1 && n[0] == '.') || (len == 2 && n[0] == '.' && n[1] == '.') ||
             BadCharsPresentInMimeName(n) == MTrue;
  for (MDword i = 0; i < len && !bad; ++i) bad = n[i] > 127 || n[i] == '%';
  if (bad) {
    UCS2* g = nullptr;
    const V3_ESTATUS r = GenarateUniqueContLoc(apRoot, aeType, &g);
    if (r != V3_ENoError) return r;
    const MDword gl = MMS_GetStringChars(g);
    const MDword k = gl < max ? gl : max;
    std::memcpy(apOut, g, k * sizeof(UCS2));
    apOut[k] = 0;
    Free(g);
    return V3_ENoError;
  }
  if (len <= max) {
    std::memcpy(apOut, n, len * sizeof(UCS2));
    apOut[len] = 0;
    return V3_ENoError;
  }
  // The last dot among the last max characters keeps its extension.
  MDword vl_Dot = len;
  // Looking only at the last max characters ensures that the extension, dot included, fits into
  // the result.
  for (MDword i = len - max; i < len; ++i)
    if (n[i] == '.') vl_Dot = i;
  // Without such a dot the end of the name is kept, not its beginning.
  if (vl_Dot == len) {
    std::memcpy(apOut, n + len - max, max * sizeof(UCS2));
  } else {
    // The stem gives way to the extension. With max 10, "holidayphoto.jpg" has its dot at 12, so
    // ext is 4 and the result is "holida" followed by ".jpg".
    const MDword ext = len - vl_Dot;
    std::memcpy(apOut, n, (max - ext) * sizeof(UCS2));
    std::memcpy(apOut + (max - ext), n + vl_Dot, ext * sizeof(UCS2));
  }
  apOut[max] = 0;
  return V3_ENoError;
}

// Puts the text in angle brackets, the form in which content ids are compared: "abc" becomes
// "<abc>" with ContSize 5, terminator not counted. The caller owns pContIdData, and a former value
// is not freed.
V3_ESTATUS CreateContentIdString(const UCS2* apText, MIME_S_CONTENT_ID* apId) {
  const MDword n = MMS_GetStringChars(apText);
  // ContSize has 16 bits, so a longer id is refused before the cast could cut its length.
  if (n + 2 > 0xFFFF) return V3_EInvalidArgument;
  UCS2* s = CreateString(n + 2);
  if (s == nullptr) return V3_EOutOfMemory;
  s[0] = '<';
  std::memcpy(s + 1, apText, n * sizeof(UCS2));
  s[n + 1] = '>';
  s[n + 2] = 0;
  apId->pContIdData = s;
  apId->ContSize = static_cast<u16>(n + 2);
  return V3_ENoError;
}

V3_ESTATUS ShortenFilenameMsgId(UCS2** appOut, const UCS2* apFilename, PP_MESSAGE_HANDLE aHandle,
                                PP_E_CONTENT_TYPE aeType) {
  // An invalid handle gives a null root, and then no name counts as taken.
  const MIME_S_OBJECT_INFO_TABLE* root = pp::Root(aHandle);
  UCS2* s = CreateString(DeviceGetMaxFilenameLength() + 1);
  if (s == nullptr) return V3_EOutOfMemory;
  V3_ESTATUS r = ShortenFilename(s, apFilename, root, aeType);
  // Shortening can make two different names equal, so the result is checked against the session
  // before use.
  if (r == V3_ENoError && CheckForUniqueContLoc(root, s) == V3_EMatchFound) {
    Free(s);
    s = nullptr;
    r = GenarateUniqueContLoc(root, aeType, &s);
  }
  if (r != V3_ENoError) {
    Free(s);
    return r;
  }
  *appOut = s;
  return V3_ENoError;
}

// ---- Objects of a session ------------------------------------------------------------

V3_ESTATUS Mime_ListObjects(PP_MESSAGE_HANDLE aHandle, PP_S_MIME_OBJECT_ARRAY** appArray) {
  MIME_S_OBJECT_INFO_TABLE* root = pp::Root(aHandle);
  if (root == nullptr) return V3_EObjIdNotFound;
  const u16 n = ParserTable[aHandle - 1].nNumOfObjects;
  PP_S_MIME_OBJECT_ARRAY* a = CreatePPMimeObjectArray();
  if (a == nullptr) return V3_EOutOfMemory;
  if (n != 0) {
    a->pMsgObject = CreatePPMimeObject(n);
    if (a->pMsgObject == nullptr) {
      Free(a);
      return V3_EOutOfMemory;
    }
  }
  u16 i = 0;
  // Both limits matter: n is the room allocated, while the list may end earlier. The count
  // reported is the number of elements actually filled.
  for (MIME_S_OBJECT_INFO_TABLE* o = root->pNext; o != nullptr && i < n; o = o->pNext, ++i) {
    a->pMsgObject[i].objId = o->objId;
    a->pMsgObject[i].contentType = o->contType.eContTypeEnum;
    a->pMsgObject[i].objSource = EMessageParser;
  }
  a->numOfObjects = i;
  *appArray = a;
  return V3_ENoError;
}

namespace {

// Copies the strings, so the result stays valid after the session is closed.
V3_ESTATUS Attributes(const MIME_S_OBJECT_INFO_TABLE* o, PP_S_OBJECT_ATTRIB** appAttrib) {
  PP_S_OBJECT_ATTRIB* a = CreatePPObjectAttributes(1);
  if (a == nullptr) return V3_EOutOfMemory;
  a->DRMBit = o->dRMBit;
  a->objId = o->objId;
  a->contentType = o->contType.eContTypeEnum;
  a->objectSize = o->lObjDataSize;
  a->contentEnc = o->contentEnc;
  bool ok = true;
  auto copy = [&](const UCS2* s, UCS2** d) {
    if (s == nullptr) return;
    *d = MMS_CreateCopyString(s);
    // One failed copy keeps ok false even when later copies succeed, and the partly filled result
    // is then freed as a whole.
    ok = ok && *d != nullptr;
  };
  copy(o->contId.pContIdData, &a->pContentId);
  copy(o->pContLoc, &a->pContentLoc);
  copy(o->contType.pucs2Name, &a->pObjectName);
  if (!ok) {
    FreeObjectAttribute(a);
    return V3_EOutOfMemory;
  }
  *appAttrib = a;
  return V3_ENoError;
}

// UCS-2 text of a text object, span by span with the charset's converter.
V3_ESTATUS CoverterRoutine(const MIME_S_OBJECT_INFO_TABLE* o, PP_S_OBJECT_DATA* d) {
  // One character per data byte plus the terminator is enough, since none of these encodings
  // yields more UCS-2 units than it has bytes.
  const MDword cap = o->lObjDataSize + 1;
  UCS2* t = CreateString(o->lObjDataSize);
  if (t == nullptr) return V3_EOutOfMemory;
  MDword n = 0;
  // Decoder state lives outside the loop so that a character split between two spans is completed
  // when the next span is read.
  UTF_8_INFO u8s{};
  UTF_16_INFO u16s{};
  V3_ESTATUS r = V3_ENoError;
  for (const MIME_S_OBJ_POINTERS* s = o->pObjData->pNext; s != nullptr && r == V3_ENoError; s = s->pNext) {
    const MDword len = static_cast<MDword>(s->pEndPtr - s->pStartPtr);
    if (len == 0) continue;
    switch (o->contType.charSet) {
      case 3: r = Convert7BitToUCS2AndAppend(s->pStartPtr, len, t, &n, cap); break;
      case 106: r = ConvertUTF8ToUCS2(s->pStartPtr, len, t, &n, cap, &u8s); break;
      case 1000: r = ConvertUtf_16ToUCS2_MultipleParts(s->pStartPtr, len, t, &n, cap, &u16s); break;
      default: r = Convert8BitToUCS2AndAppend(s->pStartPtr, len, t, &n, cap); break;
    }
  }
  if (r != V3_ENoError) {
    Free(t);
    return r;
  }
  // Keeps the terminator inside the buffer when the converters have filled it.
  if (n >= cap) n = cap - 1;
  t[n] = 0;
  d->dataType = EPPText;
  d->objData.pUcsData = t;
  // For text the size is counted in characters, unlike the byte count reported for other objects.
  d->lObjectDataSize = n;
  return V3_ENoError;
}

}  // namespace

V3_ESTATUS Mime_GetObjectAttributes(PP_MESSAGE_HANDLE aHandle, PP_OBJECT_ID aId, PP_S_OBJECT_ATTRIB** appAttrib) {
  const MIME_S_OBJECT_INFO_TABLE* o = pp::FindObject(aHandle, aId);
  if (o == nullptr) return V3_EObjIdNotFound;
  return Attributes(o, appAttrib);
}

// Plain text and SMIL come back as UCS-2, everything else as one contiguous copy of the bytes
// gathered from the spans.
V3_ESTATUS Mime_GetObjectByID(PP_MESSAGE_HANDLE aHandle, PP_OBJECT_ID aId, PP_S_OBJECT_DATA** appData) {
  const MIME_S_OBJECT_INFO_TABLE* o = pp::FindObject(aHandle, aId);
  if (o == nullptr) return V3_EObjIdNotFound;
  PP_S_OBJECT_DATA* d = CreatePPObjectData(1);
  if (d == nullptr) return V3_EOutOfMemory;
  d->contentType = o->contType.eContTypeEnum;
  if (o->contType.eContTypeEnum == EMtTextPlain || o->contType.eContTypeEnum == EMtSmil) {
    const V3_ESTATUS r = CoverterRoutine(o, d);
    if (r != V3_ENoError) {
      FreeObjectData(d);
      return r;
    }
  } else {
    // Asking for at least one byte keeps a null result an unambiguous sign of exhausted memory,
    // even for an empty object.
    d->objData.pByteData = static_cast<MByte*>(MMS_MemMgr_Allocate(o->lObjDataSize != 0 ? o->lObjDataSize : 1));
    if (d->objData.pByteData == nullptr) {
      FreeObjectData(d);
      return V3_EOutOfMemory;
    }
    MDword n = 0;
    for (const MIME_S_OBJ_POINTERS* s = o->pObjData->pNext; s != nullptr; s = s->pNext) {
      const MDword len = static_cast<MDword>(s->pEndPtr - s->pStartPtr);
      // Written as a subtraction because n never exceeds the size, so it cannot wrap as a sum
      // could.
      if (len > o->lObjDataSize - n) break;  // spans never pass the size
      if (len != 0) std::memcpy(d->objData.pByteData + n, s->pStartPtr, len);
      n += len;
    }
    d->lObjectDataSize = n;
  }
  *appData = d;
  return V3_ENoError;
}

// One protected object is enough to mark the whole message. ParseOmaDrm sets the bit on entries it
// has unpacked.
V3_ESTATUS Mime_GetDRMStatus(PP_MESSAGE_HANDLE aHandle, MBool* apDrm) {
  const MIME_S_OBJECT_INFO_TABLE* root = pp::Root(aHandle);
  if (root == nullptr) return V3_EObjIdNotFound;
  *apDrm = MFalse;
  for (const MIME_S_OBJECT_INFO_TABLE* o = root->pNext; o != nullptr; o = o->pNext)
    if (o->dRMBit == EDrmSet) *apDrm = MTrue;
  return V3_ENoError;
}

// Adds up the object data only; the root is not counted.
V3_ESTATUS Mime_GetMessageSize(PP_MESSAGE_HANDLE aHandle, MDword* apSize) {
  const MIME_S_OBJECT_INFO_TABLE* root = pp::Root(aHandle);
  if (root == nullptr) return V3_EObjIdNotFound;
  MDword n = 0;
  for (const MIME_S_OBJECT_INFO_TABLE* o = root->pNext; o != nullptr; o = o->pNext) n += o->lObjDataSize;
  *apSize = n;
  return V3_ENoError;
}

// Having no attachments is a success with a null list. Objects become inline only when their
// references are resolved, so do that first or they are listed here too.
V3_ESTATUS Mime_GetAttachments(PP_MESSAGE_HANDLE aHandle, PP_S_LINK_LIST_NODE** appList) {
  const MIME_S_OBJECT_INFO_TABLE* root = pp::Root(aHandle);
  if (root == nullptr) return V3_EObjIdNotFound;
  PP_S_LINK_LIST_NODE* head = nullptr;
  PP_S_LINK_LIST_NODE* tail = nullptr;
  for (const MIME_S_OBJECT_INFO_TABLE* o = root->pNext; o != nullptr; o = o->pNext) {
    if (o->dispInfo != MIME_DISP_ATTACHMENT) continue;
    PP_S_LINK_LIST_NODE* n = CreateLLNode();
    PP_S_MIME_OBJECT* m = n != nullptr ? CreatePPMimeObject(1) : nullptr;
    if (m == nullptr) {
      // The node is not linked yet, so freeing the list built so far would miss it.
      Free(n);
      FreeAttachmentList(head);
      return V3_EOutOfMemory;
    }
    m->objId = o->objId;
    m->contentType = o->contType.eContTypeEnum;
    m->objSource = EMessageParser;
    n->pData = m;
    if (tail == nullptr) {
      head = n;
    } else {
      InsertIntoLLNode(tail, n);
    }
    tail = n;
  }
  *appList = head;
  return V3_ENoError;
}

namespace {

enum Field { kIdOrLoc, kName };

// An object that lacks the requested field never matches. byCid chooses between content id and
// location and has no effect on name searches.
bool Matches(const MIME_S_OBJECT_INFO_TABLE* o, Field f, bool byCid, const UCS2* key, bool exact) {
  const UCS2* v = f == kName ? o->contType.pucs2Name : byCid ? o->contId.pContIdData : o->pContLoc;
  if (v == nullptr) return false;
  return (exact ? MMS_StringCompare(v, key) : MMS_StringICompare(v, key)) == MTrue;
}

}  // namespace

// Also changes the object found: it becomes inline and drops out of Mime_GetAttachments, even if
// copying its attributes then fails.
V3_ESTATUS Mime_GetObjAtrribByObjSrc(PP_MESSAGE_HANDLE aHandle, const UCS2* apObjSrc, PP_S_OBJECT_ATTRIB** appAttrib) {
  MIME_S_OBJECT_INFO_TABLE* root = pp::Root(aHandle);
  if (root == nullptr || apObjSrc == nullptr) return V3_EObjIdNotFound;
  // The tests run left to right and stop at the first mismatch, so a reference shorter than four
  // characters is not read past its end.
  const bool byCid = pp::LowU(apObjSrc[0]) == 'c' && pp::LowU(apObjSrc[1]) == 'i' && pp::LowU(apObjSrc[2]) == 'd' &&
                     apObjSrc[3] == ':';
  UCS2* key = nullptr;
  if (byCid) {
    MIME_S_CONTENT_ID id{};
    // "cid:abc" is searched as "<abc>", with the prefix removed and the brackets added.
    const V3_ESTATUS r = CreateContentIdString(apObjSrc + 4, &id);
    if (r != V3_ENoError) return r;
    key = id.pContIdData;
  }
  const UCS2* k = byCid ? key : apObjSrc;
  const struct {
    // Each pass covers all objects before the next begins, so an exact match on a later object
    // wins over a match that ignores case on an earlier one.
    Field f;
    bool exact;
  } passes[] = {{kIdOrLoc, true}, {kName, true}, {kIdOrLoc, false}, {kName, false}};
  MIME_S_OBJECT_INFO_TABLE* found = nullptr;
  for (const auto& p : passes) {
    for (MIME_S_OBJECT_INFO_TABLE* o = root->pNext; o != nullptr && found == nullptr; o = o->pNext)
      if (Matches(o, p.f, byCid, k, p.exact)) found = o;
    if (found != nullptr) break;
  }
  Free(key);
  if (found == nullptr) return V3_EObjIdNotFound;
  found->dispInfo = MIME_DISP_INLINE;
  return Attributes(found, appAttrib);
}

V3_ESTATUS Mime_SetObjectName(PP_MESSAGE_HANDLE aHandle, PP_OBJECT_ID aId, const UCS2* apName) {
  MIME_S_OBJECT_INFO_TABLE* o = pp::FindObject(aHandle, aId);
  // A name can be given only once. An object that already has one is refused with the same code as
  // a missing object, and so is a failed copy.
  if (o == nullptr || o->contType.pucs2Name != nullptr || apName == nullptr) return V3_EObjIdNotFound;
  o->contType.pucs2Name = MMS_CreateCopyString(apName);
  return o->contType.pucs2Name != nullptr ? V3_ENoError : V3_EObjIdNotFound;
}
