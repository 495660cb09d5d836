// Encoder of the headers the handset posts. Each value is coded into a
// field buffer sized to it, then appended to the output.
#include <cstring>

#include "tm0int.h"

namespace {

// CHARSET_UTF_8 is the charset number 106 with the top bit set, ready to be written as one octet.
enum : MByte {
  QUOTE = 0x7F,
  CHARSET_UTF_8 = 0xEA,
  ADDRESS_PRESENT = 0x80,
  INSERT_ADDRESS = 0x81,
  TOKEN_ABSOLUTE = 0x80,
  TOKEN_RELATIVE = 0x81,
  LENGTH_QUOTE = 31
};
// Room for a Value-length and a Long-integer of up to 64 bits.
enum : MDword { VALUE_LENGTH_MAX = 6, LONG_INT_MAX = 9, TEXT_LIMIT = 0x3FFFFFF0u };

// Lets the encoders treat a null text as an empty one.
MDword Chars(const UCS2* t) { return t != nullptr ? MMS_GetStringChars(t) : 0; }

V3_ESTATUS EncodeOctet(MOctet aValue, MByte* apBuffer, MDword* apLen) {
  // The top bit marks a one-octet value, so only the low seven bits of aValue carry information.
  apBuffer[0] = static_cast<MByte>(aValue | 0x80);
  *apLen = 1;
  return V3_ENoError;
}

// Writes the octet count and then the value, highest octet first, without leading zeros: 300
// becomes 02 01 2C and the answer is 3. Zero has no octets, so just the count 0 is written. The
// buffer needs up to LONG_INT_MAX octets.
MDword PutLongInt(u64 aValue, MByte* apBuffer) {
  MByte n = 0;
  for (u64 v = aValue; v != 0; v >>= 8) ++n;
  apBuffer[0] = n;
  for (MByte i = 0; i < n; ++i) apBuffer[1 + i] = static_cast<MByte>(aValue >> (8 * (n - 1 - i)));
  return n + 1u;
}

V3_ESTATUS EncodeLongInt(MDword aValue, MByte* apBuffer, MDword* apLen) {
  *apLen = PutLongInt(aValue, apBuffer);
  return V3_ENoError;
}

// Writes a value length: below 31 as one octet, otherwise 31 and a uintvar. 200 becomes 1F 81 48.
// A 32-bit length takes at most five groups, which gives the six octets of VALUE_LENGTH_MAX.
V3_ESTATUS EncodeUintVar(MDword aLength, MByte* apBuffer, MDword* apLen) {
  if (aLength < LENGTH_QUOTE) {
    apBuffer[0] = static_cast<MByte>(aLength);
    *apLen = 1;
    return V3_ENoError;
  }
  MByte g[5];
  MDword n = 0;
  // The groups come out lowest first, so the loop below writes them in reverse and sets the top
  // bit on all but the last.
  for (MDword v = aLength; n == 0 || v != 0; v >>= 7) g[n++] = static_cast<MByte>(v & 0x7F);
  apBuffer[0] = LENGTH_QUOTE;
  for (MDword i = 0; i < n; ++i) apBuffer[1 + i] = static_cast<MByte>(g[n - 1 - i] | (i + 1 < n ? 0x80 : 0));
  *apLen = n + 1;
  return V3_ENoError;
}

// An 8-bit text as a Text-string: the quote before a first octet of 0x80
// or more, and the zero.
MDword PutText(const MByte* apText, MDword aLen, MByte* apBuffer) {
  // The buffer needs aLen + 2 octets and must not overlap the text, which is copied with memcpy.
  MDword o = 0;
  if (aLen != 0 && apText[0] >= 0x80) apBuffer[o++] = QUOTE;
  if (aLen != 0) std::memcpy(apBuffer + o, apText, aLen);
  o += aLen;
  apBuffer[o++] = 0;
  return o;
}

// The field buffer of a value: at least its bound.
struct FieldBuffer {
  // Owned by the struct and freed with it. It is handed around by pointer, because a copy would
  // free the same block twice.
  MByte* p = nullptr;
  MDword len = 0;
  ~FieldBuffer() { MMS_MemMgr_Deallocate(p); }
  bool Reserve(u64 aBytes) {
    // Tested on 64 bits, so a bound computed from a very long text is refused before the cast
    // below could cut it.
    if (aBytes > TEXT_LIMIT) return false;
    MMS_MemMgr_Deallocate(p);
    p = static_cast<MByte*>(MMS_MemMgr_Allocate(static_cast<MDword>(aBytes)));
    // A new reservation starts empty; what the old block held is gone.
    len = 0;
    return p != nullptr;
  }
};

V3_ESTATUS EncodeTxtString(const UCS2* apText, FieldBuffer* f) {
  const MDword n = Chars(apText);
  // Half for the narrowed copy and half for the finished text, with a null text needing just its
  // zero.
  if (!f->Reserve(static_cast<u64>(n) * 2 + 2)) return V3_EOutOfMemory;
  // Narrowed behind the room the quote needs, then moved down.
  MByte* t = MMS_ConvertUcs2To8BitString(apText, n, f->p + n + 1, n + 1);
  if (t == nullptr) return V3_EOutOfMemory;
  // The copy starts at n + 1 and the text ends at most at index n, even behind a quote, so the two
  // ranges do not overlap.
  f->len = PutText(t, n, f->p);
  return V3_ENoError;
}

// Layout: value length, charset, quote if needed, UTF-8 text, zero. "Hi" becomes 04 EA 48 69 00.
// The length is known only after the conversion, so the text is first written behind the largest
// possible header.
V3_ESTATUS EncodeStringValue(const UCS2* apText, FieldBuffer* f) {
  const MDword n = Chars(apText);
  // A UCS-2 character takes at most three octets in UTF-8. The extra one is for the zero.
  const u64 vl_Utf8Room = static_cast<u64>(n) * 3 + 1;
  if (!f->Reserve(VALUE_LENGTH_MAX + 2 + vl_Utf8Room)) return V3_EOutOfMemory;
  MByte* u = f->p + VALUE_LENGTH_MAX + 2;
  MDword vl_Utf8 = 0;
  if (ConvertUCS2ToUtf_8(apText, n, u, &vl_Utf8, static_cast<MDword>(vl_Utf8Room)) != V3_ENoError)
    return V3_EOutOfMemory;
  u[vl_Utf8++] = 0;
  // UTF-8 starts a non-ASCII character with an octet of 0x80 or more, so a text that opens with
  // one needs the quote.
  const bool vl_Quote = u[0] >= 0x80;
  MByte h[VALUE_LENGTH_MAX + 2];
  MDword k = 0;
  // vl_Utf8 already includes the zero; the charset octet and the quote are added.
  EncodeUintVar(vl_Utf8 + 1 + (vl_Quote ? 1 : 0), h, &k);
  h[k++] = CHARSET_UTF_8;
  if (vl_Quote) h[k++] = QUOTE;
  // The header fits in front of the text: move the text down behind it.
  std::memcpy(f->p, h, k);
  // Source and target can overlap, so memmove is required. The header is at most eight octets,
  // exactly the gap in front of u, so writing it first did not touch the text.
  std::memmove(f->p + k, u, vl_Utf8);
  f->len = k + vl_Utf8;
  return V3_ENoError;
}

bool IsDigit(MByte c) { return c >= '0' && c <= '9'; }
bool IsHex(MByte c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The suffix one address takes, or null.
const char* AddressType(const MByte* a, MDword n) {
  // An address that already carries a suffix is left alone, so a list can go through
  // AddTypeToAddress again without gaining a second one.
  if (n > WAP209_TYPE_SUFFIX_CHARS && std::memcmp(a + n - WAP209_TYPE_SUFFIX_CHARS, "/TYPE", 5) == 0) return nullptr;
  if (n >= 1) {
    // The plus is skipped only when something follows it, so a lone "+" is not taken for a number.
    MDword i = n >= 2 && a[0] == '+' ? 1 : 0;
    while (i < n && IsDigit(a[i])) ++i;
    if (i == n) return kTypePlmn;
  }
  // Seven characters are the shortest dotted form, as in 1.1.1.1.
  if (n >= 7) {
    MDword vl_Dots = 0;
    for (MDword i = 0; i < n; ++i) {
      if (IsDigit(a[i])) continue;
      if (a[i] == '.' && i != 0 && IsDigit(a[i - 1])) {
        ++vl_Dots;
        continue;
      }
      break;
    }
    if (vl_Dots == 3) return kTypeIpv4;
  }
  // Only the full form is recognised: eight groups of four digits and seven colons make 39
  // characters. A shortened one gets no suffix.
  if (n == 39) {
    MDword vl_Colons = 0;
    for (MDword i = 0; i < n; ++i) {
      if (IsHex(a[i])) continue;
      if (a[i] == ':' && i != 0 && IsHex(a[i - 1])) {
        ++vl_Colons;
        continue;
      }
      break;
    }
    if (vl_Colons == 7) return kTypeIpv6;
  }
  // Other addresses, such as mail addresses, go out without a suffix.
  return nullptr;
}

// Appends an 8-bit text to the output (enlarged to size + n + 1).
V3_ESTATUS AppendOutput(MM_S_MESSAGE_PART_DATA* o, const MByte* p, MDword n) {
  // n must not exceed TEXT_LIMIT, or the subtraction would wrap. FieldBuffer::Reserve keeps field
  // contents below it.
  if (o->size > TEXT_LIMIT - n) return V3_EOutOfMemory;
  auto* d = static_cast<MByte*>(MMS_MemMgr_Reallocate(o->pData, o->size + n + 1));
  if (d == nullptr) return V3_EOutOfMemory;
  // Set only on success, and size grows only after the copy, so pData and size stay consistent.
  o->pData = d;
  std::memcpy(d + o->size, p, n);
  o->size += n;
  return V3_ENoError;
}

// An address list narrowed to 8 bits with its address types.
V3_ESTATUS NarrowWithTypes(const UCS2* apList, MByte** appOut, MDword* apLen) {
  const MDword n = Chars(apList);
  // With no buffer given the converter supplies the block. AddTypeToAddress then replaces it, and
  // the caller has to release what it gets.
  MByte* t = MMS_ConvertUcs2To8BitString(apList, n, nullptr, 0);
  if (t == nullptr) return V3_EOutOfMemory;
  const V3_ESTATUS r = AddTypeToAddress(&t);
  if (r != V3_ENoError) {
    MMS_MemMgr_Deallocate(t);
    return r;
  }
  *appOut = t;
  *apLen = static_cast<MDword>(std::strlen(reinterpret_cast<char*>(t)));
  return V3_ENoError;
}

// One field per non-empty address: the field octet, the address, a zero.
V3_ESTATUS EncodeList(const UCS2* apList, FieldBuffer* f, MByte aFieldOctet) {
  MByte* t = nullptr;
  MDword n = 0;
  V3_ESTATUS r = NarrowWithTypes(apList, &t, &n);
  if (r != V3_ENoError) return r;
  // Each address gains at most its field octet, a quote and its zero.
  if (!f->Reserve(static_cast<u64>(n) * 4 + 3)) {
    MMS_MemMgr_Deallocate(t);
    return V3_EOutOfMemory;
  }
  // Cuts the list at its commas: "a,,b" gives two fields, as the empty entry is passed over. A
  // list without addresses leaves f->len at 0, so nothing is written.
  MDword a = 0;
  while (a <= n) {
    MDword e = a;
    while (e < n && t[e] != ',') ++e;
    if (e > a) {
      f->p[f->len++] = aFieldOctet;
      f->len += PutText(t + a, e - a, f->p + f->len);
    }
    a = e + 1;
  }
  MMS_MemMgr_Deallocate(t);
  return V3_ENoError;
}

V3_ESTATUS EncodeFromAddress(const UCS2* apAddress, FieldBuffer* f) {
  // Without an address the two octets 01 81 ask the network to insert the sender's own.
  if (apAddress == nullptr) {
    if (!f->Reserve(2)) return V3_EOutOfMemory;
    f->p[0] = 1;
    f->p[1] = INSERT_ADDRESS;
    f->len = 2;
    return V3_ENoError;
  }
  MByte* t = nullptr;
  MDword n = 0;
  V3_ESTATUS r = NarrowWithTypes(apAddress, &t, &n);
  if (r != V3_ENoError) return r;
  // The address plus the largest value length, the token, a quote and the zero.
  if (!f->Reserve(static_cast<u64>(n) + VALUE_LENGTH_MAX + 3)) {
    MMS_MemMgr_Deallocate(t);
    return V3_EOutOfMemory;
  }
  MByte v[VALUE_LENGTH_MAX];
  MDword k = 0;
  // The length stands in front of the text, so the quote has to be foreseen with the same test
  // that PutText uses. "a@b" gives 05 80 61 40 62 00.
  const MDword vl_Text = n + 1 + (n != 0 && t[0] >= 0x80 ? 1 : 0);
  EncodeUintVar(vl_Text + 1, v, &k);
  std::memcpy(f->p, v, k);
  f->p[k++] = ADDRESS_PRESENT;
  f->len = k + PutText(t, n, f->p + k);
  MMS_MemMgr_Deallocate(t);
  return V3_ENoError;
}

V3_ESTATUS EncTimeStampStruct(const MM_S_TIME_STAMP* apTime, FieldBuffer* f) {
  if (!f->Reserve(2 + LONG_INT_MAX)) return V3_EOutOfMemory;
  u64 vl_Secs;
  MByte vl_Token;
  if (apTime->type == ETimestampRelative) {
    vl_Token = TOKEN_RELATIVE;
    // A relative time counts a month as 30 days and a year as 365. The 64-bit factors keep large
    // spans from wrapping.
    vl_Secs = apTime->sec + 60ull * apTime->min + 3600ull * apTime->hour + 86400ull * apTime->day +
              2592000ull * apTime->month + 31536000ull * apTime->year;
  } else {
    vl_Token = TOKEN_ABSOLUTE;
    TIMESTAMP t = 0;
    TIM_ConvertDateToSeconds(&t, apTime);
    vl_Secs = t;
  }
  // Written behind the two octets filled in below. One day relative becomes 05 81 03 01 51 80. The
  // length is at most 10, so it never needs the 31 form.
  const MDword n = PutLongInt(vl_Secs, f->p + 2);
  f->p[0] = static_cast<MByte>(n + 1);
  f->p[1] = vl_Token;
  f->len = n + 2;
  return V3_ENoError;
}

// Whether the list holds an address (something other than commas).
bool HasAddress(const WAP209_S_STRING_SLOT& s) {
  if (!s.bPres || s.pValue == nullptr) return false;
  for (const UCS2* p = s.pValue; *p != 0; ++p)
    if (*p != ',') return true;
  return false;
}

// One field of the fixed order into f (empty when it is not written).
V3_ESTATUS EncodeField(const TM_S_WAP209_HEADER* h, const WAP209_S_ENC_RULE& aRule, FieldBuffer* f,
                       MByte* apFieldOctet) {
  // The slot lookups take a non-const header; the slots found are only read here.
  auto* hh = const_cast<TM_S_WAP209_HEADER*>(h);
  TM_S_HDRLIST* l = h->pHdrLst;
  const MOctet vl_Type = h->msgtypeStruct.value;
  switch (aRule.coding) {
    case WAP209_ENC_OCTET: {
      // The result is used without a null check, so the coding of a rule must match the kind of
      // slot its field code has. This holds for the string, number and time cases too.
      const WAP209_S_OCTET_SLOT* s = OctetSlot(hh, aRule.code);
      // Leaving both f and the field octet empty makes WAP209EncodePdu write nothing for the
      // field.
      if (!s->bPres) return V3_ENoError;
      *apFieldOctet = static_cast<MByte>(s->ieId | 0x80);
      if (!f->Reserve(1)) return V3_EOutOfMemory;
      return EncodeOctet(s->value, f->p, &f->len);
    }
    case WAP209_ENC_TEXT:
    case WAP209_ENC_STRING_VALUE:
    case WAP209_ENC_LIST: {
      const WAP209_S_STRING_SLOT* s = StringSlot(hh, aRule.code);
      if (!s->bPres) return V3_ENoError;
      *apFieldOctet = static_cast<MByte>(s->ieId | 0x80);
      if (aRule.coding == WAP209_ENC_TEXT) return EncodeTxtString(s->pValue, f);
      if (aRule.coding == WAP209_ENC_STRING_VALUE) return EncodeStringValue(s->pValue, f);
      *apFieldOctet = 0;  // the list writes its own field octets
      return EncodeList(s->pValue, f, static_cast<MByte>(s->ieId | 0x80));
    }
    case WAP209_ENC_LONG: {
      const WAP209_S_DWORD_SLOT* s = DwordSlot(l, aRule.code);
      if (!s->bPres) return V3_ENoError;
      // The size, like the deadline below, only means something together with reply charging, so
      // it is dropped when that field is absent.
      if (aRule.code == WAP209_REPLY_CHARGING_SIZE && !l->replyChargingStruct.bPres) return V3_ENoError;
      *apFieldOctet = static_cast<MByte>(s->ieId | 0x80);
      if (!f->Reserve(LONG_INT_MAX)) return V3_EOutOfMemory;
      return EncodeLongInt(s->value, f->p, &f->len);
    }
    case WAP209_ENC_TIME: {
      const WAP209_S_TIMESTAMP_SLOT* s = TimeSlot(l, aRule.code);
      if (!s->bPres) return V3_ENoError;
      if (aRule.code == WAP209_REPLY_CHARGING_DEADLINE && !l->replyChargingStruct.bPres) return V3_ENoError;
      *apFieldOctet = static_cast<MByte>(s->ieId | 0x80);
      return EncTimeStampStruct(&s->value, f);
    }
    default: {
      // Other message types go out without a sender. For these three a missing From still produces
      // a field, with the insert-address token.
      if (vl_Type != ESendReq && vl_Type != EForwardReq && vl_Type != EReadRec) return V3_ENoError;
      *apFieldOctet = static_cast<MByte>(WAP209_FROM | 0x80);
      return EncodeFromAddress(l->frmLstStruct.bPres ? l->frmLstStruct.pValue : nullptr, f);
    }
  }
}

}  // namespace

// The list must be a zero-terminated block from MMS_MemMgr. On success it is freed and replaced by
// a longer one, so older pointers into it become invalid. On failure it stays as it was and still
// belongs to the caller.
V3_ESTATUS AddTypeToAddress(MByte** appList) {
  if (appList == nullptr || *appList == nullptr) return V3_EBadArgument;
  const MByte* in = *appList;
  const MDword n = static_cast<MDword>(std::strlen(reinterpret_cast<const char*>(in)));
  MDword vl_Commas = 0;
  for (MDword i = 0; i < n; ++i) vl_Commas += in[i] == ',';
  // One suffix per address, with one more address than commas, and the final zero.
  const u64 vl_Room = n + static_cast<u64>(WAP209_TYPE_SUFFIX_CHARS) * (vl_Commas + 1) + 1;
  if (vl_Room > TEXT_LIMIT) return V3_EOutOfMemory;
  auto* out = static_cast<MByte*>(MMS_MemMgr_Allocate(static_cast<MDword>(vl_Room)));
  if (out == nullptr) return V3_EOutOfMemory;
  MDword o = 0;
  // Running up to a == n handles the last address, which has no comma behind it. Empty entries and
  // their commas are copied unchanged.
  for (MDword a = 0; a <= n;) {
    MDword e = a;
    while (e < n && in[e] != ',') ++e;
    std::memcpy(out + o, in + a, e - a);
    o += e - a;
    if (const char* t = AddressType(in + a, e - a)) {
      std::memcpy(out + o, t, WAP209_TYPE_SUFFIX_CHARS);
      o += WAP209_TYPE_SUFFIX_CHARS;
    }
    if (e < n) out[o++] = ',';
    a = e + 1;
  }
  out[o] = 0;
  MMS_MemMgr_Deallocate(*appList);
  *appList = out;
  return V3_ENoError;
}

MBool IsValidEncMsgType(MOctet aType) {
  return aType == ESendReq || aType == ENotifyRsp || aType == EAcknowledge || aType == EReadRec ||
         aType == EForwardReq;
}

MBool En_AreMandatoryIEsPresent(const TM_S_WAP209_HEADER* apHdr) {
  // A missing header answers MFalse just like a missing field.
  if (apHdr == nullptr || apHdr->pHdrLst == nullptr || !apHdr->msgtypeStruct.bPres) return MFalse;
  const MOctet t = apHdr->msgtypeStruct.value;
  if (!IsValidEncMsgType(t)) return MFalse;
  auto* h = const_cast<TM_S_WAP209_HEADER*>(apHdr);
  TM_S_HDRLIST* l = h->pHdrLst;
  // Presence by field code, the same shape the decoder collects in MandIEHistory, so both sides
  // can use AllMandatoryPresent.
  MByte vl_Seen[WAP209_FIELD_TABLE_SIZE] = {};
  for (MByte c = 1; c <= WAP209_LAST_FIELD; ++c) {
    if (const WAP209_S_STRING_SLOT* s = StringSlot(h, c)) vl_Seen[c] = s->bPres;
    if (const WAP209_S_OCTET_SLOT* s = OctetSlot(h, c)) vl_Seen[c] = s->bPres;
    if (const WAP209_S_DWORD_SLOT* s = DwordSlot(l, c)) vl_Seen[c] = s->bPres;
    if (const WAP209_S_TIMESTAMP_SLOT* s = TimeSlot(l, c)) vl_Seen[c] = s->bPres;
  }
  // These four have structures of their own that the slot lookups above do not cover.
  vl_Seen[WAP209_FROM] = l->frmLstStruct.bPres;
  vl_Seen[WAP209_CONTENT_TYPE] = l->cntTypeStruct.bPres;
  vl_Seen[WAP209_PREVIOUSLY_SENT_BY] = l->previouslySentByStruct.bPres;
  vl_Seen[WAP209_PREVIOUSLY_SENT_DATE] = l->previouslySentDateStruct.bPres;
  switch (t) {
    case ESendReq:
    case EForwardReq:
      // A present but empty recipient field is not enough: at least one of To, Cc and Bcc must
      // hold something other than commas.
      if (!HasAddress(l->toLstStruct) && !HasAddress(l->ccLstStruct) && !HasAddress(l->bccLstStruct)) return MFalse;
      return AllMandatoryPresent(t == ESendReq ? MANDATORY_IE_SEND_REQ : MANDATORY_IE_FORWARD_REQ, vl_Seen);
    case ENotifyRsp: return AllMandatoryPresent(MANDATORY_IE_NOTIFYRESP_IND, vl_Seen);
    case EAcknowledge: return AllMandatoryPresent(MANDATORY_IE_ACKNOWLEDGE_IND, vl_Seen);
    // Only EReadRec is left here, as other types were refused above.
    default: return AllMandatoryPresent(MANDATORY_IE_READ_REC, vl_Seen);
  }
}

V3_ESTATUS WAP209EncodePdu(const TM_S_WAP209_HEADER* parm, MM_S_MESSAGE_PART_DATA* aPbuffer) {
  if (parm == nullptr || aPbuffer == nullptr || parm->pHdrLst == nullptr) return V3_EBadArgument;
  // Tested ahead of the mandatory fields, which would fail as well, so that a wrong type gets its
  // own error code.
  if (!parm->msgtypeStruct.bPres || !IsValidEncMsgType(parm->msgtypeStruct.value))
    return V3_EWAPInvalidMessageType;
  if (!En_AreMandatoryIEsPresent(parm)) return V3_EWAPMandatoryIeMissing;
  aPbuffer->size = 0;
  // The old pData is overwritten without being freed, so the buffer must own nothing on entry. One
  // octet is allocated so that AppendOutput has a block to enlarge.
  aPbuffer->pData = static_cast<MByte*>(MMS_MemMgr_Allocate(1));
  if (aPbuffer->pData == nullptr) return V3_EOutOfMemory;
  // The table fixes the order of the fields on the wire, whatever order the header was filled in.
  for (const WAP209_S_ENC_RULE& rule : WAP209EncOrder) {
    // Declared inside the loop, so each field's buffer is released before the next, also on the
    // early return.
    FieldBuffer f;
    MByte vl_Octet = 0;
    V3_ESTATUS r = EncodeField(parm, rule, &f, &vl_Octet);
    if (r == V3_ENoError && vl_Octet != 0) r = AppendOutput(aPbuffer, &vl_Octet, 1);
    if (r == V3_ENoError && f.len != 0) r = AppendOutput(aPbuffer, f.p, f.len);
    // What was written so far stays in aPbuffer, and the caller has to release it after a failure
    // too.
    if (r != V3_ENoError) return r;
  }
  return V3_ENoError;
}
