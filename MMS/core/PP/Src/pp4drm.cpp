// DRM messages inside a multipart entry: the boundary, the text headers of
// the one body part, and its content decoded in place in the stored
// message, so that the entry becomes an object of the inner type.
#include <cstring>

#include "pp0int.h"

using pp::Free;

enum E_DRM_STATE : u8 {
  EDrmStateInit = 0, EDrmStateParseBoundaryTag = 1, EDrmStateVerifyBoundaryTag = 2, EDrmStateParseBoundaryValue = 3,
  EDrmStateParseContentLocation = 4, EDrmStateLocateDRMBoundary = 5, EDrmStateParseHeaderTag = 6,
  EDrmStateVerifyHeaderTag = 7, EDrmStateParseHeaderValue = 8, EDrmStateVerifyHeaderValue = 9,
  EDrmStateParseData = 10, EDrmStateverifyData = 11, EDrmStateParseDataEnd = 12, EDrmStateDecode7Bit = 13,
  EDrmStateDecode8Bit = 14, EDrmStateDecodeBase64 = 15, EDrmStateFinished = 16, EDrmStateError = 17
};

u8 drmState = EDrmStateInit;

// Header names and transfer encodings, looked up without regard to case.
const char* const OmaDrmTags[8] = {"Content-Type", "Content-Transfer-Encoding", "base64", "7bit",
                                   "8bit",         "binary",                    "Content-ID", "Content-Location"};

MBool IsCR(MByte b) { return b == 13 ? MTrue : MFalse; }
MBool IsLF(MByte b) { return b == 10 ? MTrue : MFalse; }
MBool ValidTagChar(MByte b) {
  return (b == ' ' || b == '=' || b == ':' || b == '"' || b == '<' || b == '>' || b == ';' || b == 0 || b == 13 ||
          b == 10)
             ? MFalse
             : MTrue;
}

namespace {

enum { kNoTag = 8, kNoEncoding = 1 };
enum { kBase64 = 2, k7Bit = 3, k8Bit = 4, kBinary = 5 };

// A position in the entry's data, which lies in spans over stored parts.
struct Pos {
  MIME_S_OBJ_POINTERS* s;
  MByte* p;
};

struct Data {
  MIME_S_OBJ_POINTERS* head;  // first data span
  bool AtEnd(const Pos& x) const { return x.s == nullptr; }
  Pos Begin() const { return Norm({head, head != nullptr ? head->pStartPtr : nullptr}); }
  static Pos Norm(Pos x) {
    while (x.s != nullptr && x.p >= x.s->pEndPtr) {
      x.s = x.s->pNext;
      x.p = x.s != nullptr ? x.s->pStartPtr : nullptr;
    }
    return x;
  }
  static Pos Next(Pos x) {
    ++x.p;
    return Norm(x);
  }
  static bool Same(const Pos& a, const Pos& b) { return a.s == b.s && a.p == b.p; }
};

int Lookup(const char* t, MDword n) {
  for (int i = 0; i < 8; ++i) {
    const char* w = OmaDrmTags[i];
    MDword k = 0;
    while (k < n && w[k] != 0 && pp::Low(static_cast<MByte>(t[k])) == pp::Low(static_cast<MByte>(w[k]))) ++k;
    if (k == n && w[k] == 0) return i;
  }
  return kNoTag;
}

// A growing byte buffer of the engine heap (starts at 50, grows by 10).
struct Buf {
  char* b = nullptr;
  MDword n = 0, cap = 0;
  bool Put(MByte c) {
    if (n + 1 >= cap) {
      const MDword want = cap == 0 ? 50 : cap + 10;
      auto* t = static_cast<char*>(MMS_MemMgr_Reallocate(b, want));
      if (t == nullptr) return false;
      b = t;
      cap = want;
    }
    b[n++] = static_cast<char>(c);
    b[n] = 0;
    return true;
  }
  void Clear() { n = 0; if (b != nullptr) b[0] = 0; }
  ~Buf() { Free(b); }
};

// Boundary from the entry's content-type parameters (empty when none).
V3_ESTATUS ParseBoundaryParam(const MByte* p, MDword n, Buf* boundary) {
  const MByte* e = p + n;
  while (p < e) {
    drmState = EDrmStateParseBoundaryTag;
    while (p < e && !ValidTagChar(*p)) ++p;
    if (p >= e) break;
    if (*p == 0x85) {  // Name: skipped
      while (p < e && *p != 0 && *p != ';') ++p;
      if (p < e) ++p;
      continue;
    }
    drmState = EDrmStateVerifyBoundaryTag;
    static const char kB[] = "boundary";
    if (e - p < 8) return V3_EParseError;
    for (int i = 0; i < 8; ++i)
      if (pp::Low(p[i]) != static_cast<MByte>(kB[i])) return V3_EParseError;
    p += 8;
    drmState = EDrmStateParseBoundaryValue;
    while (p < e && !ValidTagChar(*p) && *p != '"') ++p;
    const bool quoted = p < e && *p == '"';
    if (quoted) ++p;
    while (p < e && (quoted ? *p != '"' && *p != 0 : ValidTagChar(*p) == MTrue))
      if (!boundary->Put(*p++)) return V3_EOutOfMemory;
    return V3_ENoError;
  }
  return V3_ENoError;
}

// The first occurrence of the text at or after x; the position after it.
bool Find(const Data& d, Pos x, const char* t, MDword n, Pos* at, Pos* after) {
  for (; !d.AtEnd(x); x = Data::Next(x)) {
    Pos y = x;
    MDword k = 0;
    while (k < n && !d.AtEnd(y) && *y.p == static_cast<MByte>(t[k])) {
      y = Data::Next(y);
      ++k;
    }
    if (k == n) {
      *at = x;
      *after = y;
      return true;
    }
  }
  return false;
}

V3_ESTATUS Token(const Data& d, Pos* x, Buf* t) {
  t->Clear();
  while (!d.AtEnd(*x) && ValidTagChar(*x->p)) {
    if (!t->Put(*x->p)) return V3_EOutOfMemory;
    *x = Data::Next(*x);
  }
  return V3_ENoError;
}

V3_ESTATUS SetId(UCS2** dst, const Buf& v, MIME_S_CONTENT_ID* id) {
  if (*dst != nullptr) return V3_ENoError;
  UCS2* w = pp::Widen(v.b != nullptr ? v.b : "", v.n);
  if (w == nullptr) return V3_EOutOfMemory;
  *dst = w;
  if (id != nullptr) id->ContSize = static_cast<u16>(v.n + 1 > 0xFFFF ? 0xFFFF : v.n + 1);
  return V3_ENoError;
}

// Drops the spans from `from` on (their borrowed bytes stay in the message).
void Cut(MIME_S_OBJ_POINTERS* last, MIME_S_OBJ_POINTERS* from) {
  last->pNext = nullptr;
  while (from != nullptr) {
    MIME_S_OBJ_POINTERS* n = from->pNext;
    if (from->freeFlag == MIME_SPAN_OWNED) Free(from->pStartPtr);
    Free(from);
    from = n;
  }
}

// Keeps [a, b) of the data as the entry's spans.
void Narrow(MIME_S_OBJECT_INFO_TABLE* e, const Pos& a, const Pos& b) {
  MIME_S_OBJ_POINTERS* head = e->pObjData;
  // Spans before a go.
  MIME_S_OBJ_POINTERS* s = head->pNext;
  while (s != nullptr && s != a.s) {
    MIME_S_OBJ_POINTERS* n = s->pNext;
    Free(s);
    s = n;
  }
  head->pNext = s;
  if (s == nullptr) return;
  s->pStartPtr = a.p;
  // Spans after b go; b's span ends at b.
  MIME_S_OBJ_POINTERS* t = s;
  while (t != nullptr && t != b.s) t = t->pNext;
  if (t == nullptr) return;  // b at the end: everything stays
  if (t->pStartPtr == b.p || b.p == nullptr) {
    MIME_S_OBJ_POINTERS* prev = head;
    while (prev->pNext != t) prev = prev->pNext;
    Cut(prev, t);
  } else {
    t->pEndPtr = b.p;
    Cut(t, t->pNext);
  }
}

MDword Size(const MIME_S_OBJECT_INFO_TABLE* e) {
  MDword n = 0;
  for (const MIME_S_OBJ_POINTERS* s = e->pObjData->pNext; s != nullptr; s = s->pNext)
    n += static_cast<MDword>(s->pEndPtr - s->pStartPtr);
  return n;
}

int B64(MByte c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Decodes the spans' Base64 text in place: the output never overtakes the
// input, across stored parts too. The spans then hold the bytes.
void DecodeBase64(MIME_S_OBJECT_INFO_TABLE* e) {
  const Data d{e->pObjData->pNext};
  Pos w = d.Begin();
  MDword out = 0;
  auto put = [&](MByte b) {
    *w.p = b;
    w = Data::Next(w);
    ++out;
  };
  MDword acc = 0;
  int have = 0;
  for (Pos r = d.Begin(); !d.AtEnd(r); r = Data::Next(r)) {
    const int v = B64(*r.p);
    if (v < 0) continue;
    acc = acc << 6 | static_cast<MDword>(v);
    if (++have == 4) {
      put(static_cast<MByte>(acc >> 16));
      put(static_cast<MByte>(acc >> 8));
      put(static_cast<MByte>(acc));
      acc = 0;
      have = 0;
    }
  }
  if (have >= 2) put(static_cast<MByte>(acc >> (have == 2 ? 4 : 10)));
  if (have == 3) put(static_cast<MByte>(acc >> 2));
  // Keep the first `out` bytes.
  MIME_S_OBJ_POINTERS* last = e->pObjData;
  MDword left = out;
  for (MIME_S_OBJ_POINTERS* s = e->pObjData->pNext; s != nullptr; s = s->pNext) {
    const MDword len = static_cast<MDword>(s->pEndPtr - s->pStartPtr);
    if (left == 0) break;
    if (len >= left) {
      s->pEndPtr = s->pStartPtr + left;
      left = 0;
    } else {
      left -= len;
    }
    last = s;
  }
  Cut(last, last->pNext);
}

}  // namespace

V3_ESTATUS ParseOmaDrm(MIME_S_OBJECT_INFO_TABLE* apMimeObj, const MByte* apParams, MDword aParamLen) {
  drmState = EDrmStateInit;
  Buf boundary;
  Buf tok;
  Buf val;
  V3_ESTATUS r = ParseBoundaryParam(apParams, apParams != nullptr ? aParamLen : 0, &boundary);
  if (r != V3_ENoError) {
    drmState = EDrmStateError;
    return r;
  }
  drmState = EDrmStateLocateDRMBoundary;
  const Data d{apMimeObj->pObjData->pNext};
  Pos at{}, x{};
  const bool fromLine = boundary.n == 0;
  if (fromLine) {
    boundary.Put('-');
    if (!boundary.Put('-')) return V3_EOutOfMemory;
  }
  if (!Find(d, d.Begin(), boundary.b, boundary.n, &at, &x)) {
    drmState = EDrmStateError;
    return V3_EParseError;
  }
  if (fromLine) {
    while (!d.AtEnd(x) && ValidTagChar(*x.p)) {
      if (!boundary.Put(*x.p)) return V3_EOutOfMemory;
      x = Data::Next(x);
    }
    if (boundary.n == 2) return V3_EParseError;
  }
  while (!d.AtEnd(x) && !ValidTagChar(*x.p)) x = Data::Next(x);

  // Header lines up to the empty line.
  PP_E_CONTENT_TYPE inner = EMtUnknown;
  u16 number = 0;
  int encoding = kNoEncoding;
  for (bool headers = true; headers;) {
    drmState = EDrmStateParseHeaderTag;
    if ((r = Token(d, &x, &tok)) != V3_ENoError) return r;
    while (!d.AtEnd(x) && !ValidTagChar(*x.p) && !IsCR(*x.p) && !IsLF(*x.p)) x = Data::Next(x);
    drmState = EDrmStateVerifyHeaderTag;
    const int name = Lookup(tok.b != nullptr ? tok.b : "", tok.n);
    drmState = EDrmStateParseHeaderValue;
    if ((r = Token(d, &x, &val)) != V3_ENoError) return r;
    drmState = EDrmStateVerifyHeaderValue;
    switch (name) {
      case 0:
        if (GetEnumAndIntByContTypeString(val.b != nullptr ? val.b : "", &inner, &number) != V3_ENoError) {
          inner = EMtUnknown;
          number = 0;
        }
        break;
      case 1:
        encoding = Lookup(val.b != nullptr ? val.b : "", val.n);
        if (encoding < kBase64 || encoding > kBinary) return V3_EParseError;
        break;
      case 6:
        if ((r = SetId(&apMimeObj->contId.pContIdData, val, &apMimeObj->contId)) != V3_ENoError) return r;
        break;
      case 7:
        if ((r = SetId(&apMimeObj->pContLoc, val, nullptr)) != V3_ENoError) return r;
        break;
      default:
        drmState = EDrmStateError;
        return V3_EParseError;
    }
    // What ends the value: ";" another pair, an empty line the headers.
    bool pair = false;
    while (!d.AtEnd(x) && !ValidTagChar(*x.p) && !IsCR(*x.p) && !IsLF(*x.p)) {
      pair = pair || *x.p == ';';
      x = Data::Next(x);
    }
    if (pair) continue;
    int lf = 0;
    while (!d.AtEnd(x) && (IsCR(*x.p) || IsLF(*x.p))) {
      lf += IsLF(*x.p) ? 1 : 0;
      x = Data::Next(x);
    }
    if (d.AtEnd(x)) return V3_EParseError;
    if (lf >= 2) headers = false;
  }

  // The content runs up to the close delimiter less its line end.
  drmState = EDrmStateParseData;
  const Pos start = x;
  Buf close;
  if (boundary.b[0] != '-') {
    close.Put('-');
    if (!close.Put('-')) return V3_EOutOfMemory;
  }
  for (MDword i = 0; i < boundary.n; ++i)
    if (!close.Put(static_cast<MByte>(boundary.b[i]))) return V3_EOutOfMemory;
  close.Put('-');
  if (!close.Put('-')) return V3_EOutOfMemory;
  drmState = EDrmStateParseDataEnd;
  Pos end{}, after{};
  if (!Find(d, start, close.b, close.n, &end, &after)) {
    drmState = EDrmStateError;
    return V3_EParseError;
  }
  // One line end before the delimiter belongs to it (CR LF or LF).
  MDword len = 0;
  for (Pos y = start; !Data::Same(y, end); y = Data::Next(y)) ++len;
  MDword keep = len;
  {
    // Last two bytes of the content.
    MByte b1 = 0, b2 = 0;
    MDword i = 0;
    for (Pos z = start; !Data::Same(z, end); z = Data::Next(z), ++i) {
      if (i + 2 == len) b2 = *z.p;
      if (i + 1 == len) b1 = *z.p;
    }
    if (len >= 1 && IsLF(b1)) keep = len >= 2 && IsCR(b2) ? len - 2 : len - 1;
  }
  Pos stop = start;
  for (MDword i = 0; i < keep; ++i) stop = Data::Next(stop);
  Narrow(apMimeObj, start, stop);
  if (keep == 0) Cut(apMimeObj->pObjData, apMimeObj->pObjData->pNext);

  MIME_S_CONT_TYPE_HDR& h = apMimeObj->contType;
  h.eContTypeEnum = inner;
  h.valueType = EWellKnownContType;
  h.contTypeVal.assNum = number;
  apMimeObj->dRMBit = EDrmSet;
  if (encoding == kBase64) {
    drmState = EDrmStateDecodeBase64;
    DecodeBase64(apMimeObj);
  } else if (encoding == k8Bit || encoding == kBinary || encoding == k7Bit || inner == EMtTextPlain) {
    drmState = EDrmStateDecode8Bit;
  } else {
    Cut(apMimeObj->pObjData, apMimeObj->pObjData->pNext);  // no transfer encoding: no data
  }
  apMimeObj->lObjDataSize = Size(apMimeObj);
  drmState = EDrmStateFinished;
  return V3_ENoError;
}
