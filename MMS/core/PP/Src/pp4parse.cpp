// Multipart parsing: a stored body, in parts of any size, splits into
// objects whose data spans point into the stored message.
#include <cstring>

#include "pp0int.h"

using pp::Alloc;
using pp::Free;

namespace {

// The content-type parameters of a DRM entry, kept for ParseOmaDrm.
MByte* gDrmParams = nullptr;
// Byte count of gDrmParams. DecMediaType sets the two together and DropDrmParams clears them
// together; ParseOmaDrm is handed both.
MDword gDrmParamLen = 0;

// Runs before and after each entry, so that one entry's parameters cannot reach the next. Clearing
// the pointer keeps a second call from freeing the same block again.
void DropDrmParams() {
  Free(gDrmParams);
  gDrmParams = nullptr;
  gDrmParamLen = 0;
}

// These two types must stay the same as the DRM cases in DecMediaType, which are what fill
// gDrmParams.
bool IsDrm(u16 t) { return t == EMtOmaDrmMessage || t == EMtQorDrmMessage; }

// Read position over the stored parts.
struct MIME_S_MSG_INFO {
  // Next unread byte and, below, the end of the current part. Equal pointers mean the part is used
  // up; both start as null, which reads the same way and makes the first Byte call enter the first
  // part.
  MByte* pStartMsgPart;
  MByte* pEndMsgPart;
  const MM_S_MESSAGE_BODY* pMsgBodyStruct;
  // Index of the next part to enter, one past the current one, which is why Remaining can start
  // counting from it.
  MDword nMsgPartIndex;
  MDword consumed;  // bytes read since the start
};

// Moves to the next part that holds bytes, passing over null and empty ones, so after true at
// least one byte can be read. On false the pointers stay as they were and the cursor remains at
// its end.
bool EnterNext(MIME_S_MSG_INFO& c) {
  const MM_S_MESSAGE_BODY* b = c.pMsgBodyStruct;
  while (c.nMsgPartIndex < b->numMessageParts) {
    const MM_S_MESSAGE_PART_DATA* p = b->ppMessageParts[c.nMsgPartIndex++];
    if (p == nullptr || p->pData == nullptr || p->size == 0) continue;
    c.pStartMsgPart = p->pData;
    c.pEndMsgPart = p->pData + p->size;
    return true;
  }
  return false;
}

// May move the cursor into the next part, hence the non-const argument, but consumes no byte.
bool AtEnd(MIME_S_MSG_INFO& c) { return c.pStartMsgPart == c.pEndMsgPart && !EnterNext(c); }

// Bytes still unread in the current part and all later ones, without moving the cursor. The sum is
// 64 bits wide and capped at 0xFFFFFFFF, so a large total cannot wrap to a small one in the length
// checks that use it.
MDword Remaining(const MIME_S_MSG_INFO& c) {
  u64 n = static_cast<u64>(c.pEndMsgPart - c.pStartMsgPart);
  const MM_S_MESSAGE_BODY* b = c.pMsgBodyStruct;
  for (MDword i = c.nMsgPartIndex; i < b->numMessageParts; ++i) {
    const MM_S_MESSAGE_PART_DATA* p = b->ppMessageParts[i];
    if (p != nullptr && p->pData != nullptr) n += p->size;
  }
  return n > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<MDword>(n);
}

// One byte; `left` (when given) is the field's budget: past it 701, past
// the stored body 720.
V3_ESTATUS Byte(MIME_S_MSG_INFO& c, MDword* left, MByte* b) {
  // The budget is tested before the stored body, so a field that overruns its own length is a
  // parse error even when the body ends at the same byte.
  if (left != nullptr && *left == 0) return V3_EParseError;
  if (c.pStartMsgPart == c.pEndMsgPart && !EnterNext(c)) return V3_EMsgInComplete;
  *b = *c.pStartMsgPart++;
  ++c.consumed;
  if (left != nullptr) --*left;
  return V3_ENoError;
}

// Goes through Byte so that part borders and the budget are both respected. `n` is a copy, so
// callers may pass the same variable as count and as budget, as in Skip(c, &vl, vl).
V3_ESTATUS Skip(MIME_S_MSG_INFO& c, MDword* left, MDword n) {
  MByte b;
  for (; n != 0; --n) {
    const V3_ESTATUS r = Byte(c, left, &b);
    if (r != V3_ENoError) return r;
  }
  return V3_ENoError;
}

// `out` must have room for n bytes. On an error it holds the bytes read so far, and the cursor has
// moved past them.
V3_ESTATUS Copy(MIME_S_MSG_INFO& c, MDword* left, MByte* out, MDword n) {
  for (MDword i = 0; i < n; ++i) {
    const V3_ESTATUS r = Byte(c, left, &out[i]);
    if (r != V3_ENoError) return r;
  }
  return V3_ENoError;
}

// Seven bits per byte, highest group first; a set high bit says another byte follows. 0x81 0x00
// gives 1 * 128 + 0 = 128.
V3_ESTATUS ReadUintVarMime(MIME_S_MSG_INFO& c, MDword* left, MDword* v) {
  u64 x = 0;
  for (int i = 0; i < 5; ++i) {
    MByte b;
    const V3_ESTATUS r = Byte(c, left, &b);
    if (r != V3_ENoError) return r;
    x = x << 7 | (b & 0x7F);
    if ((b & 0x80) == 0) {
      // Five bytes carry 35 bits, so the value is gathered in 64 bits and checked here. 0x8F 0xFF
      // 0xFF 0xFF 0x7F is 0xFFFFFFFF and passes; 0x90 0x80 0x80 0x80 0x00 is 2^32 and fails.
      if (x > 0xFFFFFFFFu) return V3_EParseError;
      *v = static_cast<MDword>(x);
      return V3_ENoError;
    }
  }
  // The fifth byte still announced another one.
  return V3_EParseError;
}

// A text up to a zero byte (or a semicolon when asked), terminator
// consumed, as a new zero-terminated copy. `first` is its first byte when
// already read (-1 none); `drop` is a leading byte that is not text (-1).
V3_ESTATUS ReadText(MIME_S_MSG_INFO& c, MDword* left, int first, int drop, bool semicolon, char** out,
                    MDword* outLen) {
  // The copies run ahead to find the length. A missing terminator or an exceeded budget is thus
  // found before c or *left moves, and the allocation below has the exact size.
  MIME_S_MSG_INFO probe = c;
  MDword probeLeft = left != nullptr ? *left : 0;
  MDword* pl = left != nullptr ? &probeLeft : nullptr;
  MDword n = 0;
  bool dropFirst = false;
  MByte b = 0;
  if (first >= 0) {
    b = static_cast<MByte>(first);
  } else {
    const V3_ESTATUS r = Byte(probe, pl, &b);
    if (r != V3_ENoError) return r;
  }
  // At most one leading byte is dropped; a second one of the same value counts as text.
  if (drop >= 0 && b == drop) {
    dropFirst = true;
    const V3_ESTATUS r = Byte(probe, pl, &b);
    if (r != V3_ENoError) return r;
  }
  // n counts the text without its terminator: "text/plain;" read with `semicolon` set gives 10.
  while (b != 0 && !(semicolon && b == ';')) {
    ++n;
    const V3_ESTATUS r = Byte(probe, pl, &b);
    if (r != V3_ENoError) return r;
  }
  // With `out` null the text is only stepped over. The extra byte holds the closing zero.
  char* s = out != nullptr ? static_cast<char*>(MMS_MemMgr_Allocate(n + 1)) : nullptr;
  if (out != nullptr && s == nullptr) return V3_EOutOfMemory;
  // Read it for real: the probe proved every byte is there.
  MDword i = 0;
  if (first < 0) Byte(c, left, &b);
  else b = static_cast<MByte>(first);
  if (dropFirst) Byte(c, left, &b);
  // b already holds the first text byte, so each round stores b and then reads the next one; the
  // last read takes the terminator. For an empty text b is the terminator and the loop does not
  // run.
  while (i < n) {
    if (s != nullptr) s[i] = static_cast<char>(b);
    ++i;
    Byte(c, left, &b);
  }
  if (s != nullptr) {
    s[n] = 0;
    *out = s;
  }
  if (outLen != nullptr) *outLen = n;
  return V3_ENoError;
}

// ---- Parameters, over a copy of their bytes ----------------------------------------

struct Buf {
  // Next unread byte and, below, one past the last. The decoders move p forward and may leave it
  // midway when they fail, which does no harm because DecodeParams stops at the first failure.
  const MByte* p;
  const MByte* e;
};

// Short or Long integer; maxLen bounds a Long integer's length.
bool Int(Buf& b, MDword* v, MDword maxLen = 4) {
  if (b.p >= b.e) return false;
  const MByte x = *b.p++;
  // Short integer: the value is the low seven bits, so 0x85 is 5.
  if (x & 0x80) {
    *v = x & 0x7F;
    return true;
  }
  // Otherwise the byte is a length from 1 to 30, and that many bytes must be left in the buffer.
  if (x == 0 || x >= 31 || x > b.e - b.p) return false;
  MDword r = 0;
  // High byte first: 0x02 0x03 0xE8 gives 1000. Beyond four bytes only the low 32 bits remain, so
  // a caller that raises maxLen above 4 must not rely on the value.
  for (MByte i = 0; i < x; ++i) r = r << 8 | b.p[i];
  b.p += x;
  return x <= maxLen;
}

// Steps over a length byte and the bytes it counts. A length of zero is accepted here, unlike in
// Int; the -1 leaves the length byte itself out of the space check.
bool LongInt(Buf& b) {
  if (b.p >= b.e || *b.p >= 31 || *b.p > b.e - b.p - 1) return false;
  b.p += 1 + *b.p;
  return true;
}

// Text up to its zero byte; `drop` a leading quote byte.
bool Text(Buf& b, int drop, const MByte** s, MDword* n) {
  if (b.p < b.e && drop >= 0 && *b.p == drop) ++b.p;
  // The zero byte must lie inside the buffer. With nothing left the search covers no bytes and the
  // text is refused.
  const MByte* z = static_cast<const MByte*>(std::memchr(b.p, 0, static_cast<size_t>(b.e - b.p)));
  if (z == nullptr) return false;
  // Points into the buffer and is not a copy. DecParameters frees that buffer, so KeepName and
  // KeepStart copy the text before the decoders return.
  if (s != nullptr) *s = b.p;
  if (n != nullptr) *n = static_cast<MDword>(z - b.p);
  b.p = z + 1;
  return true;
}
// Byte 127 is the quote put before a text whose first byte is 128 or more, so that the text is not
// taken for a number.
bool TextString(Buf& b, const MByte** s = nullptr, MDword* n = nullptr) { return Text(b, 127, s, n); }
bool TextValue(Buf& b, const MByte** s = nullptr, MDword* n = nullptr) {
  // A lone zero byte is an empty value: s still points at a valid byte and n is 0.
  if (b.p < b.e && *b.p == 0) {
    ++b.p;
    if (s != nullptr) *s = b.p - 1;
    if (n != nullptr) *n = 0;
    return true;
  }
  return Text(b, '"', s, n);
}
bool ShortInt(Buf& b) {
  if (b.p >= b.e || (*b.p & 0x80) == 0) return false;
  ++b.p;
  return true;
}

// Without `replace` the first name stays, with it the newest wins. The new copy is made before the
// old one is freed, so a failed allocation leaves the earlier name in place.
bool KeepName(MIME_S_CONT_TYPE_HDR* h, const MByte* s, MDword n, bool replace) {
  if (h->pucs2Name != nullptr && !replace) return true;
  UCS2* w = pp::Widen(reinterpret_cast<const char*>(s), n);
  if (w == nullptr) return false;
  Free(h->pucs2Name);
  h->pucs2Name = w;
  return true;
}

// The last start parameter wins. As in KeepName, the old text is freed only once the new copy
// exists.
bool KeepStart(MIME_S_CONT_TYPE_HDR* h, const MByte* s, MDword n) {
  char* t = static_cast<char*>(MMS_MemMgr_Allocate(n + 1));
  if (t == nullptr) return false;
  std::memcpy(t, s, n);
  t[n] = 0;
  Free(h->pStartParam);
  h->pStartParam = t;
  return true;
}

// Reads a parameter number and then the value in the form that number calls for. Charset, name and
// start end up in h; other values are only checked and stepped over, so that p lands on the next
// parameter.
bool CheckTypedParam(Buf& b, MIME_S_CONT_TYPE_HDR* h) {
  MDword num = 0;
  if (!Int(b, &num)) return false;
  const MByte* s = nullptr;
  MDword n = 0;
  MDword v = 0;
  switch (num) {
    case 0x00:  // Q
      if (b.p >= b.e) return false;
      // One byte, or two when the first has its high bit set.
      if (*b.p++ & 0x80) {
        if (b.p >= b.e) return false;
        ++b.p;
      }
      return true;
    case 0x01: {  // Charset
      if (b.p >= b.e) return false;
      const MByte x = *b.p;
      if (x & 0x80) {
        h->charSet = x & 0x7F;
        ++b.p;
        return true;
      }
      // The long form holds one or two bytes, since charSet has 16 bits. 0x02 0x03 0xE8 sets it to
      // 1000; the -1 accounts for the length byte.
      if (x == 0 || x > 2 || x > b.e - b.p - 1) return false;
      h->charSet = x == 1 ? b.p[1] : static_cast<u16>(b.p[1] << 8 | b.p[2]);
      b.p += 1 + x;
      return true;
    }
    case 0x02:  // Level
      if (b.p < b.e && (*b.p & 0x80)) return ShortInt(b);
      return TextString(b);
    case 0x03:
    case 0x0E:
    case 0x16:
      // The limit of 30 lets every length Int can read pass, because the value itself is dropped.
      return Int(b, &v, 30);
    case 0x05:  // Name
      // Keeps an existing name, so a name set by case 0x17 survives a later 0x05.
      return TextString(b, &s, &n) && KeepName(h, s, n, false);
    case 0x06:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x0F:
      return TextString(b);
    case 0x07:  // Differences
    case 0x09:  // Type (multipart/related)
      if (b.p < b.e && (*b.p & 0x80)) return ShortInt(b);
      return TextString(b);
    case 0x08:
    case 0x11:
      return ShortInt(b);
    case 0x0A:
      return TextString(b, &s, &n) && KeepStart(h, s, n);
    case 0x10:  // Secure: no value
      if (b.p >= b.e || *b.p != 0) return false;
      ++b.p;
      return true;
    case 0x12:
    case 0x18:
    case 0x1A:
    case 0x1B:
    case 0x1C:
    case 0x1D:
      return TextValue(b);
    case 0x13:
    case 0x14:
    case 0x15:
      return LongInt(b);
    case 0x17:
      // Replaces an existing name, so this form wins over 0x05 in whichever order they come.
      return TextValue(b, &s, &n) && KeepName(h, s, n, true);
    case 0x19:
      return TextValue(b, &s, &n) && KeepStart(h, s, n);
    default:
      // The value's form is not known for other numbers, so there is no way to find where the next
      // parameter starts.
      return false;
  }
}

// A parameter whose name is text: the name and value are stepped over and nothing is kept. The
// value is a single byte with its high bit set, a counted run of bytes, or text; a lone zero
// passes through LongInt as a run of length 0.
bool CheckUnTypedParam(Buf& b) {
  if (!Text(b, -1, nullptr, nullptr)) return false;
  if (b.p >= b.e) return false;
  const MByte x = *b.p;
  if (x & 0x80) {
    ++b.p;
    return true;
  }
  if (x < 31) return LongInt(b);
  return Text(b, -1, nullptr, nullptr);
}

// Decodes what it can; the first faulty parameter ends the list.
void DecodeParams(const MByte* p, MDword n, MIME_S_CONT_TYPE_HDR* h) {
  Buf b{p, p + n};
  while (b.p < b.e) {
    const MByte x = *b.p;
    // A number opens with a high bit or with a length below 31; other bytes begin a text name.
    // 0x85 is typed, 'f' (0x66) is not.
    const bool typed = (x & 0x80) != 0 || x < 31;
    // A successful call moves p by at least one byte, so the loop comes to an end.
    if (!(typed ? CheckTypedParam(b, h) : CheckUnTypedParam(b))) return;
  }
}

// The parameters may straddle two stored parts, while the decoders need them in one block, hence
// the temporary copy. A faulty parameter is not reported: the parameters before it are kept and
// the entry goes on.
V3_ESTATUS DecParameters(MIME_S_MSG_INFO& c, MDword* left, MDword n, MIME_S_CONT_TYPE_HDR* h) {
  if (n == 0) return V3_ENoError;
  auto* t = static_cast<MByte*>(MMS_MemMgr_Allocate(n));
  if (t == nullptr) return V3_EOutOfMemory;
  const V3_ESTATUS r = Copy(c, left, t, n);
  if (r == V3_ENoError) DecodeParams(t, n, h);
  Free(t);
  return r;
}

// ---- Content type ------------------------------------------------------------------

void SetType(MIME_S_CONT_TYPE_HDR* h, MIME_E_TYPE_OF_CONT_TYPE how, u16 number, char* text) {
  // Takes over `text`: it is either stored in h or freed here, and the caller must not use it
  // afterwards.
  h->valueType = how;
  if (how == EWellKnownContType) {
    h->eContTypeEnum = GetEnumByContTypeVal(number);
    // The number is kept only for a type the table does not know; otherwise the enum alone stands
    // for it.
    if (h->eContTypeEnum == EMtUnknown) h->contTypeVal.assNum = number;
    return;
  }
  h->eContTypeEnum = GetEnumByContTypeString(text);
  if (h->eContTypeEnum == EMtUnknown) {
    // h owns the text from here. FreeTypeFields frees it under the same two conditions, an unknown
    // type and EStrContType.
    h->contTypeVal.pStrVal = text;
  } else {
    Free(text);
  }
}

// The general form: a media type and what follows it within the value.
V3_ESTATUS DecMediaType(MIME_S_MSG_INFO& c, MDword* left, MDword len, MIME_S_CONT_TYPE_HDR* h) {
  // The whole value must be stored before any of it is decoded, so a cut message is reported as
  // incomplete before the header budget is looked at.
  if (len > Remaining(c)) return V3_EMsgInComplete;
  if (left != nullptr) {
    if (len > *left) return V3_EParseError;
    *left -= len;
  }
  // The value is read against its own budget. The caller's budget was already reduced by the full
  // length above, so passing `left` to the reads as well would count the bytes twice.
  MDword vl = len;
  MByte m;
  V3_ESTATUS r = Byte(c, &vl, &m);
  if (r != V3_ENoError) return r;
  if (m & 0x80) {
    SetType(h, EWellKnownContType, m & 0x7F, nullptr);
  } else if (m < 31) {
    // The length must not be zero and must fit what is left of the value.
    if (m == 0 || m > vl) return V3_EParseError;
    MByte first;
    r = Byte(c, &vl, &first);
    if (r == V3_ENoError) r = Skip(c, &vl, m - 1u);
    if (r != V3_ENoError) return r;
    SetType(h, EWellKnownContType, first, nullptr);
  } else if (m == 31 || m == 127) {
    return V3_EParseError;
  } else {
    char* t = nullptr;
    // m is the first letter of the text and is handed over as already read. Only a zero byte ends
    // the text here, since the parameters follow in binary form.
    r = ReadText(c, &vl, m, -1, false, &t, nullptr);
    if (r != V3_ENoError) return r;
    SetType(h, EStrContType, 0, t);
  }
  switch (h->eContTypeEnum) {
    case EMtMultiPartMixed:
      // Parameters of this type are not kept, but they must be consumed to bring the cursor to
      // what follows the value.
      return Skip(c, &vl, vl);
    case EMtOmaDrmMessage:  // the DRM parser reads them
    case EMtQorDrmMessage:
      DropDrmParams();
      // Without parameters gDrmParams stays null and its length 0, and the parser receives them
      // so.
      if (vl == 0) return V3_ENoError;
      gDrmParams = static_cast<MByte*>(MMS_MemMgr_Allocate(vl));
      if (gDrmParams == nullptr) return V3_EOutOfMemory;
      gDrmParamLen = vl;
      // The count comes from gDrmParamLen while vl runs down to zero as the budget.
      return Copy(c, &vl, gDrmParams, gDrmParamLen);
    default:  // unknown types too: their parameters are not headers or data
      return DecParameters(c, &vl, vl, h);
  }
}

// The first byte selects the form: a set high bit is a type number by itself, 32 to 126 starts a
// plain text, and 0 to 31 leads to a length and the general form. `left` is null for the body's
// own type, which is bounded only by the stored data.
V3_ESTATUS DecContentTypeInfo(MIME_S_MSG_INFO& c, MDword* left, MIME_S_CONT_TYPE_HDR* h) {
  MByte b;
  V3_ESTATUS r = Byte(c, left, &b);
  if (r != V3_ENoError) return r;
  if (b & 0x80) {
    SetType(h, EWellKnownContType, b & 0x7F, nullptr);
    return V3_ENoError;
  }
  if (b == 127) return V3_EParseError;
  if (b >= 32) {
    char* t = nullptr;
    // In this form a semicolon ends the text as well as a zero byte does.
    r = ReadText(c, left, b, -1, true, &t, nullptr);
    if (r != V3_ENoError) return r;
    SetType(h, EStrContType, 0, t);
    return V3_ENoError;
  }
  // Values 0 to 30 are the length itself; 31 says that a variable-length number follows. A length
  // of 0 fails in DecMediaType, whose first read finds an empty budget.
  MDword len = b;
  if (b == 31) {
    r = ReadUintVarMime(c, left, &len);
    if (r != V3_ENoError) return r;
  }
  return DecMediaType(c, left, len, h);
}

// ---- Headers of an entry ---------------------------------------------------------------

bool SameToken(const char* s, const char* want) {
  // `want` must be given in lower case, since only `s` is folded. What follows a semicolon in `s`
  // is ignored, so "NoForward;x" matches "noforward".
  for (; *want != 0; ++s, ++want)
    if (pp::Low(static_cast<MByte>(*s)) != static_cast<MByte>(*want)) return false;
  return *s == 0 || *s == ';';
}

// Finds the end of a value from its first byte alone: 128 and up is complete, below 31 counts the
// bytes that follow, 31 is followed by a longer count, and anything else is text up to a zero
// byte.
V3_ESTATUS SkipValue(MIME_S_MSG_INFO& c, MDword* left) {
  MByte b;
  V3_ESTATUS r = Byte(c, left, &b);
  if (r != V3_ENoError || (b & 0x80)) return r;
  if (b < 31) return Skip(c, left, b);
  if (b == 31) {
    MDword n = 0;
    r = ReadUintVarMime(c, left, &n);
    return r != V3_ENoError ? r : Skip(c, left, n);
  }
  return ReadText(c, left, b, -1, false, nullptr, nullptr);
}

// The byte text is a temporary; the caller owns the widened copy. `chars` receives the number of
// bytes read, without the terminator.
V3_ESTATUS WidenText(MIME_S_MSG_INFO& c, MDword* left, int drop, UCS2** out, MDword* chars) {
  char* t = nullptr;
  MDword n = 0;
  V3_ESTATUS r = ReadText(c, left, -1, drop, false, &t, &n);
  if (r != V3_ENoError) return r;
  *out = pp::Widen(t, n);
  Free(t);
  if (chars != nullptr) *chars = n;
  return *out != nullptr ? V3_ENoError : V3_EOutOfMemory;
}

V3_ESTATUS DecApplicationHdr(MIME_S_MSG_INFO& c, MDword* left, MByte code, MIME_S_OBJECT_INFO_TABLE* e) {
  char* name = nullptr;
  char* value = nullptr;
  // The caller has already read the name's first byte as the header code, so it is passed in as
  // `first`.
  V3_ESTATUS r = ReadText(c, left, code, -1, false, &name, nullptr);
  if (r == V3_ENoError) r = ReadText(c, left, -1, -1, false, &value, nullptr);
  // Only this header has an effect. A value other than "noforward" clears the mark, so a later
  // header overrides an earlier one.
  if (r == V3_ENoError && SameToken(name, "x-drm")) e->dRMBit = SameToken(value, "noforward") ? EDrmSet : EDrmNotSet;
  Free(name);
  Free(value);
  return r;
}

V3_ESTATUS DecodeMimeHeaders(MIME_S_MSG_INFO& c, MDword* left, MIME_S_OBJECT_INFO_TABLE* e) {
  while (*left != 0) {
    MByte code;
    V3_ESTATUS r = Byte(c, left, &code);
    if (r != V3_ENoError) return r;
    // A header code needs at least one byte of value after it.
    if (*left == 0) return V3_EParseError;
    MByte b;
    switch (code & 0x7F) {
      case 0x0B:  // Content-Encoding
        r = Byte(c, left, &b);
        if (r == V3_ENoError) {
          // The known encodings are stored with their high bit, as 128 to 130. A text encoding is
          // skipped, and a zero byte is an empty text that has already ended.
          if (b >= 128 && b <= 130) e->contentEnc = b;
          else if (b != 0 && (b & 0x80) == 0) r = ReadText(c, left, b, -1, false, nullptr, nullptr);
        }
        break;
      case 0x0C:  // Content-Language
        r = Byte(c, left, &b);
        if (r == V3_ENoError && (b & 0x80) == 0) {
          if (b < 31) r = Skip(c, left, b);
          else if (b == 31) r = V3_EParseError;
          else r = ReadText(c, left, b, -1, false, nullptr, nullptr);
        }
        break;
      case 0x0D:  // Content-Length
        r = Byte(c, left, &b);
        if (r == V3_ENoError && (b & 0x80) == 0) r = b < 31 ? Skip(c, left, b) : V3_EParseError;
        break;
      case 0x0E:  // Content-Location
        // A second location is refused; storing it would lose the pointer to the first one.
        if (e->pContLoc != nullptr) return V3_EParseError;
        r = WidenText(c, left, 127, &e->pContLoc, nullptr);
        break;
      case 0x2E:
      case 0x45: {  // Content-Disposition
        r = Byte(c, left, &b);
        if (r != V3_ENoError) break;
        if (b <= 31) {
          // The length covers the disposition byte and its parameters. After the byte is read, len
          // - 1 bytes remain to be skipped.
          MDword len = b;
          if (b == 31) r = ReadUintVarMime(c, left, &len);
          if (r == V3_ENoError && len != 0) {
            MByte d;
            r = Byte(c, left, &d);
            if (r == V3_ENoError) {
              // Kept as the raw byte, 128 to 130; other dispositions are recorded as 0.
              e->dispInfo = d >= 128 && d <= 130 ? d : 0;
              r = Skip(c, left, len - 1);
            }
          } else if (r == V3_ENoError) {
            e->dispInfo = 0;
          }
        } else {
          r = ReadText(c, left, b, -1, false, nullptr, nullptr);
        }
        break;
      }
      case 0x40: {  // Content-ID
        UCS2* id = nullptr;
        MDword n = 0;
        r = WidenText(c, left, '"', &id, &n);
        if (r != V3_ENoError) break;
        // The first Content-ID is kept. A later one, or one too long for the 16-bit ContSize, is
        // dropped without an error.
        if (e->contId.pContIdData == nullptr && n <= 0xFFFF) {
          e->contId.pContIdData = id;
          e->contId.ContSize = static_cast<u16>(n);
        } else {
          Free(id);
        }
        break;
      }
      default:
        if (code & 0x80) {
          r = SkipValue(c, left);  // a well-known header this parser does not keep
        } else {
          r = DecApplicationHdr(c, left, code, e);
          if (r == V3_EParseError) return V3_ENoError;  // cut by the end of the headers
        }
        break;
    }
    if (r != V3_ENoError) return r;
  }
  return V3_ENoError;
}

// Spans over n bytes from the cursor, one per stored part touched.
V3_ESTATUS GetMimeObj(MIME_S_MSG_INFO& c, MDword n, MIME_S_OBJECT_INFO_TABLE* e) {
  // The first node of the list is a head without data, so an entry with no bytes has just that
  // node and real spans start at pNext.
  MIME_S_OBJ_POINTERS* last = e->pObjData;
  while (last->pNext != nullptr) last = last->pNext;
  while (n != 0) {
    if (c.pStartMsgPart == c.pEndMsgPart && !EnterNext(c)) return V3_EMsgInComplete;
    const MDword avail = static_cast<MDword>(c.pEndMsgPart - c.pStartMsgPart);
    // A span cannot cross a stored part. For 100 bytes with 60 left in the current part, this
    // makes one span of 60 and one of 40.
    const MDword take = n < avail ? n : avail;
    auto* s = Alloc<MIME_S_OBJ_POINTERS>();
    if (s == nullptr) return V3_EOutOfMemory;
    // The bytes stay in the stored message, which must therefore outlive the entry.
    s->freeFlag = MIME_SPAN_BORROWED;
    s->pStartPtr = c.pStartMsgPart;
    s->pEndPtr = c.pStartMsgPart + take;
    // Linked at once, so when a later round fails the spans made so far still hang on the entry
    // that the caller frees.
    last->pNext = s;
    last = s;
    c.pStartMsgPart += take;
    c.consumed += take;
    e->lObjDataSize += take;
    n -= take;
  }
  return V3_ENoError;
}

V3_ESTATUS ParseEntryFields(MIME_S_MSG_INFO& c, MIME_S_OBJECT_INFO_TABLE* root, MIME_S_OBJECT_INFO_TABLE* e);

// Wraps ParseEntryFields so that each of its many returns, errors included, is followed by the
// release of the DRM parameters.
V3_ESTATUS ParseEntry(MIME_S_MSG_INFO& c, MIME_S_OBJECT_INFO_TABLE* root, MIME_S_OBJECT_INFO_TABLE* e) {
  DropDrmParams();
  const V3_ESTATUS r = ParseEntryFields(c, root, e);
  DropDrmParams();
  return r;
}

V3_ESTATUS ParseEntryFields(MIME_S_MSG_INFO& c, MIME_S_OBJECT_INFO_TABLE* root, MIME_S_OBJECT_INFO_TABLE* e) {
  // Length of the content type and headers together; dl below is the length of the data after
  // them.
  MDword hl = 0;
  MDword dl = 0;
  V3_ESTATUS r = ReadUintVarMime(c, nullptr, &hl);
  if (r == V3_ENoError) r = ReadUintVarMime(c, nullptr, &dl);
  if (r != V3_ENoError) return r;
  if (hl > Remaining(c)) return V3_EMsgInComplete;
  // The content type and the headers draw on the same budget, so what the first leaves over is
  // what the second may read.
  MDword left = hl;
  r = DecContentTypeInfo(c, &left, &e->contType);
  if (r == V3_ENoError) r = DecodeMimeHeaders(c, &left, e);
  if (r != V3_ENoError) return r;
  // Checked once the headers are consumed, when the remaining bytes start with this entry's data.
  // A cut entry thus fails before any span is built.
  if (dl > Remaining(c)) return V3_EMsgInComplete;
  r = GetMimeObj(c, dl, e);
  // Needs the data spans just built and the parameters that DecMediaType set aside, so it must run
  // before ParseEntry drops them.
  if (r == V3_ENoError && IsDrm(e->contType.eContTypeEnum)) r = ParseOmaDrm(e, gDrmParams, gDrmParamLen);
  if (r != V3_ENoError) return r;
  e->objId = pp::NextObjectId();
  // A presentation is inline whatever its disposition header said.
  if (e->contType.eContTypeEnum == EMtSmil) e->dispInfo = MIME_DISP_INLINE;
  // A melody without a location header takes its name as location. It is a copy, because name and
  // location are freed separately.
  if (e->contType.eContTypeEnum == EMtEmsMelody && e->contType.pucs2Name != nullptr && e->pContLoc == nullptr) {
    e->pContLoc = MMS_CreateCopyString(e->contType.pucs2Name);
    if (e->pContLoc == nullptr) return V3_EOutOfMemory;
  }
  if (e->pContLoc == nullptr) return GenarateUniqueContLoc(root, e->contType.eContTypeEnum, &e->pContLoc);
  return V3_ENoError;
}

// For a type that no entry has taken over. Resetting the struct at the end clears the pointers
// just freed.
void FreeTypeFields(MIME_S_CONT_TYPE_HDR* h) {
  if (h->eContTypeEnum == EMtUnknown && h->valueType == EStrContType) Free(h->contTypeVal.pStrVal);
  Free(h->pStartParam);
  Free(h->pucs2Name);
  *h = MIME_S_CONT_TYPE_HDR{};
}

}  // namespace

V3_ESTATUS Mime_Initialize() {
  // Slots are cleared without freeing what they held, so this belongs before the first session is
  // opened.
  for (MIME_S_PARSER_TABLE& s : ParserTable) s = MIME_S_PARSER_TABLE{};
  return V3_ENoError;
}

V3_ESTATUS Mime_UnInitialize() {
  // Handles are slot indexes plus one, so they run from 1 to MIME_SESSIONS.
  for (PP_MESSAGE_HANDLE h = 1; h <= MIME_SESSIONS; ++h) pp::CloseSession(h);
  pp::ResetPacker();
  gnContLocCount = 0;
  return V3_ENoError;
}

V3_ESTATUS Mime_OpenParserSession(MM_S_MESSAGE* apMessage, PP_MESSAGE_HANDLE* apMsgHandle) {
  if (apMessage == nullptr || apMsgHandle == nullptr) return V3_EInvalidInParam;
  gnContLocCount = 0;
  // Parse and pack sessions share the table; a slot is free while its pObjectTable is null.
  int k = 0;
  while (k < MIME_SESSIONS && ParserTable[k].pObjectTable != nullptr) ++k;
  if (k == MIME_SESSIONS) return V3_EMsgTableFull;
  MIME_S_OBJECT_INFO_TABLE* root = CreateObjInfoTable();
  if (root == nullptr) return V3_EOutOfMemory;
  // From here on an error return leaves the slot taken and the handle set. The entries parsed so
  // far stay in it until Mime_CloseParseSession.
  MIME_S_PARSER_TABLE& s = ParserTable[k];
  s.pObjectTable = root;
  // A message pointer that is not null marks a parse session: PackRoot refuses such slots, and
  // FromParser searches only these.
  s.pMessage = apMessage;
  *apMsgHandle = static_cast<PP_MESSAGE_HANDLE>(k + 1);

  MIME_S_MSG_INFO c{nullptr, nullptr, &apMessage->pBody, 0, 0};
  if (apMessage->pBody.ppMessageParts == nullptr) c.pMsgBodyStruct = nullptr;
  // A body without a part list is read as one with no parts, so the first Byte reports an
  // incomplete message instead of going through a null pointer.
  MM_S_MESSAGE_BODY vl_Empty{0, nullptr};
  if (c.pMsgBodyStruct == nullptr) c.pMsgBodyStruct = &vl_Empty;
  MByte b;
  V3_ESTATUS r = Byte(c, nullptr, &b);
  if (r != V3_ENoError) return r;
  // The body opens with the content-type header code, with or without its high bit; the packer
  // writes it as 0x84.
  if ((b & 0x7F) != 0x04) return V3_EParseError;
  MIME_S_CONT_TYPE_HDR top{};
  // Stands unless a charset parameter replaces it.
  top.charSet = 4;
  DropDrmParams();
  r = DecContentTypeInfo(c, nullptr, &top);
  if (r != V3_ENoError) {
    DropDrmParams();
    FreeTypeFields(&top);
    return r;
  }
  const u16 t = top.eContTypeEnum;
  // Any other type means a body with a single object: the rest of the stored bytes is its data,
  // with no entry count or entry headers.
  if (t != EMtMultiPartMixed && t != EMtMultiPartAlter && t != EMtMultiPartRelated) {
    MIME_S_OBJECT_INFO_TABLE* e = CreateObjInfoTable();
    if (e == nullptr) {
      DropDrmParams();
      FreeTypeFields(&top);
      return V3_EOutOfMemory;
    }
    // The plain copy hands the pointers in `top` to the entry. From here they are released through
    // e, and `top` must not be freed as well.
    e->contType = top;
    r = GetMimeObj(c, Remaining(c), e);
    if (r == V3_ENoError && IsDrm(e->contType.eContTypeEnum)) r = ParseOmaDrm(e, gDrmParams, gDrmParamLen);
    DropDrmParams();
    if (r != V3_ENoError) {
      FreeObjInfoTable(e);
      return r;
    }
    e->objId = pp::NextObjectId();
    pp::Append(root, e);
    ++s.nNumOfObjects;
    return V3_ENoError;
  }
  // The type of a multipart body only selects this branch and is not kept.
  FreeTypeFields(&top);
  DropDrmParams();
  MDword n = 0;
  r = ReadUintVarMime(c, nullptr, &n);
  if (r != V3_ENoError) return r;
  // Stops at the announced count, at 65535 entries, or where the stored body ends. A count larger
  // than the entries present is therefore not an error.
  while (s.nNumOfObjects < n && s.nNumOfObjects < 0xFFFF && !AtEnd(c)) {
    MIME_S_OBJECT_INFO_TABLE* e = CreateObjInfoTable();
    if (e == nullptr) return V3_EOutOfMemory;
    // The entry joins the list only after it has parsed, so a faulty one can be freed alone while
    // the earlier ones stay in the session.
    r = ParseEntry(c, root, e);
    if (r != V3_ENoError) {
      FreeObjInfoTable(e);
      return r;
    }
    pp::Append(root, e);
    ++s.nNumOfObjects;
  }
  return V3_ENoError;
}

V3_ESTATUS Mime_CloseParseSession(PP_MESSAGE_HANDLE aHandle) {
  // A handle without a session is ignored and still reported as success.
  if (pp::Root(aHandle) != nullptr) pp::CloseSession(aHandle);
  return V3_ENoError;
}
