// Decoder of received PDU headers. A part may end anywhere: the state keeps
// the field (or the skipped field) that was cut and the next part goes on
// with it. Nothing is read past the part.
#include <cstring>

#include "mmsdevice.h"
#include "tm0int.h"

namespace {

// The meaning of 0x80 and 0x81 depends on where they stand: at the front of a From value 0x80 says
// that an address follows, at the front of a time value the pair tells absolute from relative.
enum : MByte { QUOTE = 0x7F, ADDRESS_PRESENT = 0x80, TOKEN_ABSOLUTE = 0x80, TOKEN_RELATIVE = 0x81 };
// A first length octet of 0 to 30 is the length itself, and 31 says that the length follows as a
// uintvar. CHARSET_NONE marks a text that named no charset, which ConvertText widens octet by
// octet.
enum : MDword {
  SHORT_LENGTH_MAX = 30,
  LENGTH_QUOTE = 31,
  UINTVAR_MAX_BYTES = 5,
  CHARSET_US_ASCII = 3,
  CHARSET_UTF_8 = 106,
  CHARSET_UCS_2 = 1000,
  CHARSET_NONE = 0xFFFFFFFF
};
// Progress inside one skipped item, kept in the state so that SkipItem can go on in the middle of
// a length, a counted run or a text.
enum : MByte { SKIP_AT_ITEM = 0, SKIP_IN_UINTVAR = 1, SKIP_COUNTING = 2, SKIP_IN_TEXT = 3 };
// Progress of a value length. LENGTH_KNOWN stays set until ResetField, so the octets of a later
// part are taken as value and not as a new length.
enum : MByte { LENGTH_NONE = 0, LENGTH_IN_UINTVAR = 1, LENGTH_KNOWN = 2 };

// Releases the collected value and returns to the start of a field. What belongs to the whole PDU
// (msgType, MandIEHistory, afterTransactionId) is left alone, because the loop in WAP209DecodePdu
// calls this after each field. pIEData must be null or an owned block.
void ResetField(WAP_S_209DECODESTATUSINFO* s) {
  MMS_MemMgr_Deallocate(s->pIEData);
  s->pIEData = nullptr;
  s->decdStatus = WAP209_START_OF_FIELD;
  s->ieId = 0;
  s->EncodeMethod = 0;
  s->charSet = 0;
  s->bytesCpd = 0;
  s->integerCount = 0;
  s->unsupportedFieldLength = 0;
  s->lengthStep = LENGTH_NONE;
  s->skipStep = SKIP_AT_ITEM;
  s->uintVar = 0;
  s->uintVarBytes = 0;
  s->skipLeft = 0;
}

// A uintvar continued octet by octet; V3_EWAPDecodeFail past five octets or
// 32 bits.
V3_ESTATUS UintVarStep(MByte b, WAP_S_209DECODESTATUSINFO* s, MBool* apDone) {
  // The test comes before the shift: a value up to 0x01FFFFFF still fits 32 bits when seven more
  // bits are added, a larger one would lose its top bits.
  if (s->uintVarBytes == UINTVAR_MAX_BYTES || s->uintVar > 0x01FFFFFFu) return V3_EWAPDecodeFail;
  // Seven bits per octet, highest group first: 0x81 0x48 gives 1, then 1 * 128 + 72 = 200. The top
  // bit only says that another octet follows.
  s->uintVar = s->uintVar << 7 | (b & 0x7Fu);
  ++s->uintVarBytes;
  *apDone = (b & 0x80) == 0;
  return V3_ENoError;
}

// Reads the length in front of a value into integerCount. V3_EEndOfBuffer means the length itself
// was cut; the octets seen so far are then consumed and held in uintVar, so the next part must
// start right behind them.
V3_ESTATUS GetValueLength(const MByte* apStartData, MDword aSize, MDword* apBytesCopied,
                          WAP_S_209DECODESTATUSINFO* s) {
  *apBytesCopied = 0;
  // The length was finished in an earlier part, so no octet is consumed and the data starts at
  // offset 0.
  if (s->lengthStep == LENGTH_KNOWN) return V3_ENoError;
  MDword i = 0;
  if (s->lengthStep == LENGTH_NONE) {
    if (aSize == 0) return V3_EEndOfBuffer;
    const MByte b = apStartData[0];
    // An octet of 32 or more cannot open a value length.
    if (b > LENGTH_QUOTE) {
      s->decdStatus = WAP209_BAD_LENGTH;
      return V3_EWAPDecodeFail;
    }
    i = 1;
    if (b <= SHORT_LENGTH_MAX) {
      s->integerCount = b;
      s->lengthStep = LENGTH_KNOWN;
      *apBytesCopied = 1;
      return V3_ENoError;
    }
    // Set before the loop, so that a part ending right after the 31 resumes inside the uintvar and
    // does not take its first octet for a new length.
    s->lengthStep = LENGTH_IN_UINTVAR;
    s->uintVar = 0;
    s->uintVarBytes = 0;
  }
  for (; i < aSize; ++i) {
    MBool vl_Done = MFalse;
    if (UintVarStep(apStartData[i], s, &vl_Done) != V3_ENoError) {
      s->decdStatus = WAP209_BAD_LENGTH;
      return V3_EWAPDecodeFail;
    }
    if (vl_Done) {
      s->integerCount = s->uintVar;
      s->lengthStep = LENGTH_KNOWN;
      *apBytesCopied = i + 1;
      return V3_ENoError;
    }
  }
  *apBytesCopied = aSize;
  // The part ran out inside the uintvar. All of it counts as consumed, since its bits are already
  // in the state.
  return V3_EEndOfBuffer;
}

// After the value length: collects what the part holds of the value into
// pIEData, grown by what arrives (a declared length is not trusted).
V3_ESTATUS CollectValue(const MByte* apStartData, MDword aSize, MDword* apBytesCopied,
                        WAP_S_209DECODESTATUSINFO* s) {
  // n is what the length took from this part. It is 0 when the length was already known, and the
  // value octets start at n.
  MDword n = 0;
  V3_ESTATUS r = GetValueLength(apStartData, aSize, &n, s);
  *apBytesCopied = n;
  if (r != V3_ENoError) return r;
  // From here integerCount is what is still to come. With 10 declared and 4 octets left in the
  // part, 4 are taken now and 6 stay for the next one.
  const MDword vl_Take = s->integerCount < aSize - n ? s->integerCount : aSize - n;
  // The first pass allocates even when there is nothing to copy, so a value of length 0 ends with
  // a non-null pIEData that holds just the terminating zero.
  if (s->pIEData == nullptr || vl_Take != 0) {
    // Keeps the sum in the next line, with its two extra octets, from wrapping around 32 bits.
    if (s->bytesCpd > 0xFFFFFFF0u - vl_Take) return V3_EOutOfMemory;
    auto* d = static_cast<MByte*>(MMS_MemMgr_Reallocate(s->pIEData, s->bytesCpd + vl_Take + 2));
    if (d == nullptr) return V3_EOutOfMemory;
    // Stored at once, because the old pointer may no longer be valid after the reallocation.
    s->pIEData = d;
    if (vl_Take != 0) std::memcpy(d + s->bytesCpd, apStartData + n, vl_Take);
    s->bytesCpd += vl_Take;
    // Rewritten after each piece, so the octets collected so far are zero-terminated. The zero is
    // not counted in bytesCpd.
    d[s->bytesCpd] = 0;
  }
  s->integerCount -= vl_Take;
  *apBytesCopied = n + vl_Take;
  return s->integerCount == 0 ? V3_ENoError : V3_EEndOfBuffer;
}

// charSet tells Wap209ConvertCharset and CopyToHeader that the value came with a length, so its
// size is bytesCpd and its first octets may be a charset or a token.
V3_ESTATUS DecodeCharSetTextString(const MByte* apStartData, MDword aSize, MDword* apBytesCopied,
                                   WAP_S_209DECODESTATUSINFO* s) {
  s->charSet = 1;
  s->EncodeMethod = WAP209_CHARSET_TEXT;
  return CollectValue(apStartData, aSize, apBytesCopied, s);
}

// Fixing EncodeMethod makes the next part continue the text without looking at its first octet
// again, which may then be any character.
V3_ESTATUS DecodeText(const MByte* apStartData, MDword aSize, MDword* apBytesCopied,
                      WAP_S_209DECODESTATUSINFO* s) {
  s->EncodeMethod = WAP209_TEXT_STRING;
  return DecodeTextString(apStartData, aSize, &s->pIEData, &s->bytesCpd, apBytesCopied);
}

// True while neither a length nor a value octet has been kept, so the next octet is still the one
// that selects the form of the value.
bool AtValueStart(const WAP_S_209DECODESTATUSINFO* s) {
  return s->pIEData == nullptr && s->bytesCpd == 0 && s->lengthStep == LENGTH_NONE;
}

V3_ESTATUS DecodeEncodedString(const MByte* apStartData, MDword aSize, MDword* apBytesCopied,
                               WAP_S_209DECODESTATUSINFO* s) {
  *apBytesCopied = 0;
  if (aSize == 0) return V3_EEndOfBuffer;
  // 0 to 31 can open a value length, 32 and up is the first octet of a Text-string. Both branches
  // record the chosen form in EncodeMethod, so the choice is made once per value.
  if (apStartData[0] >= 32) return DecodeText(apStartData, aSize, apBytesCopied, s);
  return DecodeCharSetTextString(apStartData, aSize, apBytesCopied, s);
}

V3_ESTATUS DecodeOctet(const MByte* apStartData, MDword aSize, MDword* apBytesCopied,
                       WAP_S_209DECODESTATUSINFO* s) {
  *apBytesCopied = 0;
  if (aSize == 0) return V3_EEndOfBuffer;
  // The new octet is allocated before the old block is released, so a failure leaves the state as
  // it was.
  auto* d = static_cast<MByte*>(MMS_MemMgr_Allocate(1));
  if (d == nullptr) return V3_EOutOfMemory;
  MMS_MemMgr_Deallocate(s->pIEData);
  *d = apStartData[0];
  s->pIEData = d;
  s->bytesCpd = 1;
  *apBytesCopied = 1;
  return V3_ENoError;
}

V3_ESTATUS DecodeOctetLongInt(const MByte* apStartData, MDword aSize, MDword* apBytesCopied,
                              WAP_S_209DECODESTATUSINFO* s) {
  return CollectValue(apStartData, aSize, apBytesCopied, s);
}

V3_ESTATUS DecodeOctetORStr(const MByte* apStartData, MDword aSize, MDword* apBytesCopied,
                            WAP_S_209DECODESTATUSINFO* s) {
  *apBytesCopied = 0;
  if (aSize == 0) return V3_EEndOfBuffer;
  // The top bit separates a coded token from text here, as a Text-string puts a quote in front of
  // a first character of 0x80 or more.
  if (apStartData[0] >= 0x80) return DecodeOctet(apStartData, aSize, apBytesCopied, s);
  return DecodeText(apStartData, aSize, apBytesCopied, s);
}

// One call of the value decoder of the field's coding.
V3_ESTATUS DecodeValue(const MByte* apStartData, MDword aSize, MDword* apBytesCopied,
                       WAP_S_209DECODESTATUSINFO* s) {
  const bool vl_Start = AtValueStart(s);
  switch (s->EncodeMethod) {
    case WAP209_ENCODED_STRING:
      return DecodeEncodedString(apStartData, aSize, apBytesCopied, s);
    case WAP209_VERSION:
      // A version is decoded like any octet. Only the recorded coding changes.
      s->EncodeMethod = WAP209_OCTET;
      return DecodeOctet(apStartData, aSize, apBytesCopied, s);
    case WAP209_OCTET:
      return DecodeOctet(apStartData, aSize, apBytesCopied, s);
    case WAP209_TEXT_STRING:
      return DecodeText(apStartData, aSize, apBytesCopied, s);
    case WAP209_LONG_INT:
      // The state's own fields are handed over, and CopyToHeader later takes integerCount as the
      // number of octets that make up the number.
      return DecodeLongInt(apStartData, aSize, &s->pIEData, &s->bytesCpd, &s->integerCount, apBytesCopied);
    case WAP209_LENGTH_TOKEN_LONG_INT:
      return DecodeOctetLongInt(apStartData, aSize, apBytesCopied, s);
    case WAP209_OCTET_OR_TEXT:
      return vl_Start ? DecodeOctetORStr(apStartData, aSize, apBytesCopied, s)
                      : DecodeText(apStartData, aSize, apBytesCopied, s);
    case WAP209_CHARSET_TEXT:
      return DecodeCharSetTextString(apStartData, aSize, apBytesCopied, s);
    default:
      *apBytesCopied = 0;
      return V3_EWAPDecodeFail;
  }
}

// A charset as an Integer-value at the front of a value of aLen octets:
// its octet count, or 0 when it does not fit.
MDword ReadCharset(const MByte* p, MDword aLen, MDword* apCharset) {
  if (aLen == 0) return 0;
  // One octet with the top bit set carries the number in its low seven bits: 0xEA gives 106, which
  // is UTF-8.
  if (p[0] & 0x80) {
    *apCharset = p[0] & 0x7Fu;
    return 1;
  }
  // Otherwise an octet count and that many octets: 02 03 E8 gives 1000 and the answer 3. The count
  // must lie within the value, or ReadDword would read past it.
  if (p[0] > SHORT_LENGTH_MAX || p[0] + 1u > aLen) return 0;
  ReadDword(p + 1, p[0], apCharset);
  return p[0] + 1u;
}

// Octets as UCS-2 characters by charset; answers the characters up to the
// first zero.
V3_ESTATUS ConvertText(const MByte* p, MDword aLen, MDword aCharset, UCS2* apOut, MDword* apChars) {
  // The caller must give apOut room for aLen characters. That is enough in each branch, as no
  // charset here yields more characters than octets.
  MDword n = 0;
  if (aCharset == CHARSET_UTF_8) {
    UTF_8_INFO st{};
    const V3_ESTATUS r = ConvertUTF8ToUCS2(p, aLen, apOut, &n, aLen, &st);
    if (r != V3_ENoError) return r;
  } else if (aCharset == CHARSET_UCS_2) {
    const V3_ESTATUS r = ConvertUtf_16ToUCS2(p, aLen, apOut, &n, aLen);
    if (r != V3_ENoError && r != V3_EInvalidCharacters) return r;  // an odd last octet is dropped
  } else {
    // US-ASCII has seven bits, so the top bit is dropped. Other charsets, and text without one,
    // map each octet to the character of the same number.
    const MByte vl_Mask = aCharset == CHARSET_US_ASCII ? 0x7F : 0xFF;
    while (n < aLen && p[n] != 0) {
      apOut[n] = static_cast<UCS2>(p[n] & vl_Mask);
      ++n;
    }
  }
  // The octet branch has already stopped at a zero. The two converters work on the whole length,
  // which can include the text's own zero, so their result is cut here.
  MDword k = 0;
  while (k < n && apOut[k] != 0) ++k;
  *apChars = k;
  return V3_ENoError;
}

}  // namespace

// The collected octets as UCS-2, appended to *appValue after a ",".
V3_ESTATUS Wap209ConvertCharset(UCS2** appValue, WAP_S_209DECODESTATUSINFO* apDecStatus) {
  // The caller keeps pIEData; the state is only read. *appValue may be null, and then a new string
  // is made without a comma.
  WAP_S_209DECODESTATUSINFO* s = apDecStatus;
  const MByte* p = s->pIEData;
  MDword vl_Len = 0;
  if (p != nullptr)
    vl_Len = s->charSet ? s->bytesCpd : static_cast<MDword>(std::strlen(reinterpret_cast<const char*>(p)));
  MDword vl_Charset = CHARSET_NONE;
  // A value length of 0 is an empty text (its first octet reads as the
  // zero of an empty Text-string too).
  if (s->charSet && vl_Len != 0) {
    // The charset must be removed before the quote is looked for, because the quote stands at the
    // front of the text itself.
    const MDword c = ReadCharset(p, vl_Len, &vl_Charset);
    if (c == 0) return V3_EWAPDecodeFail;
    p += c;
    vl_Len -= c;
  }
  // The quote only protects a first octet of 0x80 or more and is not part of the text.
  if (vl_Len != 0 && p[0] == QUOTE) {
    ++p;
    --vl_Len;
  }
  // For an existing "ab" vl_Old is 2, the comma goes to index 2 and the new text starts at vl_At =
  // 3.
  const MDword vl_Old = *appValue != nullptr ? MMS_GetStringChars(*appValue) : 0;
  const MDword vl_At = *appValue != nullptr ? vl_Old + 1 : 0;
  // Bounds the character count so that the size in octets, at two per character, still fits 32
  // bits.
  if (vl_Len > 0x7FFFFFF0u - vl_At) return V3_EOutOfMemory;
  // Room for one character per octet is the upper bound. UTF-8 and UCS-2 texts usually leave some
  // of it unused.
  auto* u = static_cast<UCS2*>(MMS_MemMgr_Reallocate(*appValue, (vl_At + vl_Len + 1) * sizeof(UCS2)));
  if (u == nullptr) return V3_EOutOfMemory;
  *appValue = u;
  if (vl_At != 0) u[vl_Old] = ',';
  MDword k = 0;
  const V3_ESTATUS r = ConvertText(p, vl_Len, vl_Charset, u + vl_At, &k);
  // A failed conversion leaves the string as it was.
  u[r == V3_ENoError ? vl_At + k : vl_Old] = 0;
  return r;
}

namespace {

// A whole Encoded-string-value (From, Previously-Sent-By) into *appValue.
V3_ESTATUS ConvertEncodedString(const MByte* p, MDword aLen, UCS2** appValue) {
  // A separate state, so the outer field, whose octets p points into, is not disturbed. Its buffer
  // is released here on success and on failure alike.
  WAP_S_209DECODESTATUSINFO st{};
  MDword n = 0;
  V3_ESTATUS r = DecodeEncodedString(p, aLen, &n, &st);
  if (r == V3_EEndOfBuffer) r = V3_EWAPDecodeFail;  // the value ends inside the string
  if (r == V3_ENoError) r = Wap209ConvertCharset(appValue, &st);
  MMS_MemMgr_Deallocate(st.pIEData);
  return r;
}

// A Long-integer that must lie within aLen octets.
V3_ESTATUS ReadLongInt(const MByte* p, MDword aLen, MDword* apValue, MDword* apUsed) {
  if (aLen == 0) return V3_EWAPDecodeFail;
  // V3_EIntValNot says that the octet is no octet count at all, while a count that runs past the
  // value is V3_EWAPDecodeFail.
  if (p[0] > SHORT_LENGTH_MAX) return V3_EIntValNot;
  if (p[0] + 1u > aLen) return V3_EWAPDecodeFail;
  *apUsed = p[0] + 1u;
  return ReadDword(p + 1, p[0], apValue);
}

// Forwarded-count: a Short-integer or a Long-integer.
V3_ESTATUS ReadCount(const MByte* p, MDword aLen, MDword* apValue, MDword* apUsed) {
  // 0x83 is the count 3 in one octet. An empty value falls through to ReadLongInt, which refuses
  // it without reading p.
  if (aLen != 0 && (p[0] & 0x80)) {
    *apValue = p[0] & 0x7Fu;
    *apUsed = 1;
    return V3_ENoError;
  }
  return ReadLongInt(p, aLen, apValue, apUsed);
}

V3_ESTATUS CopyTimeStamp(WAP209_S_TIMESTAMP_SLOT& t, MByte aCode, const WAP_S_209DECODESTATUSINFO* s) {
  // A value that is empty or opens with another octet leaves this zeroed, and the slot is still
  // marked present.
  MM_S_TIME_STAMP ts{};
  const MByte* p = s->pIEData;
  const MDword vl_Len = s->bytesCpd;
  if (vl_Len != 0 && (p[0] == TOKEN_ABSOLUTE || p[0] == TOKEN_RELATIVE)) {
    MDword vl_Secs = 0, vl_Used = 0;
    // Behind the token stands a Long-integer: 81 03 01 51 80 is a relative time of 86400 seconds.
    const V3_ESTATUS r = ReadLongInt(p + 1, vl_Len - 1, &vl_Secs, &vl_Used);
    if (r != V3_ENoError) return r;
    TIM_ConvertTimeStamp(&ts, vl_Secs);
    // Set after the conversion, so whatever that call leaves in type is replaced.
    ts.type = p[0] == TOKEN_ABSOLUTE ? ETimestampAbsolute : ETimestampRelative;
  }
  // The slot is written only once the number has been read, so a failing value leaves an earlier
  // one in place.
  t.bPres = MTrue;
  t.ieId = aCode;
  t.value = ts;
  return V3_ENoError;
}

// Each occurrence of the field adds one entry: the forwarding count, then either the sender or the
// date. An array and its count change together and only after all steps have succeeded.
V3_ESTATUS CopyPreviouslySent(TM_S_HDRLIST* l, MByte aCode, const WAP_S_209DECODESTATUSINFO* s) {
  const MByte* p = s->pIEData;
  const MDword vl_Len = s->bytesCpd;
  MDword vl_Count = 0, vl_Used = 0;
  V3_ESTATUS r = ReadCount(p, vl_Len, &vl_Count, &vl_Used);
  if (r != V3_ENoError) return r;
  if (aCode == WAP209_PREVIOUSLY_SENT_BY) {
    UCS2* t = nullptr;
    // Converted before the array grows, so a bad string costs no entry. t belongs to this function
    // until the entry takes it over.
    r = ConvertEncodedString(p + vl_Used, vl_Len - vl_Used, &t);
    WAP209_S_PREVIOUSLY_SENTBY& b = l->previouslySentByStruct;
    MM_S_PREV_SENT_BY_ENTRY* e = nullptr;
    if (r == V3_ENoError) {
      e = static_cast<MM_S_PREV_SENT_BY_ENTRY*>(
          MMS_MemMgr_Reallocate(b.pEntries, (b.dwEntryCount + 1) * sizeof(MM_S_PREV_SENT_BY_ENTRY)));
      if (e == nullptr) r = V3_EOutOfMemory;
    }
    if (r != V3_ENoError) {
      MMS_MemMgr_Deallocate(t);
      return r;
    }
    // From here the entry owns t.
    e[b.dwEntryCount++] = {vl_Count, t};
    b.pEntries = e;
    b.bPres = MTrue;
    b.ieId = aCode;
    return V3_ENoError;
  }
  MDword vl_Secs = 0, vl_DateUsed = 0;
  // The date has no token in front of it, unlike the values CopyTimeStamp reads, so it is marked
  // absolute below.
  r = ReadLongInt(p + vl_Used, vl_Len - vl_Used, &vl_Secs, &vl_DateUsed);
  if (r != V3_ENoError) return r;
  WAP209_S_PREVIOUSLY_SENTDATE& d = l->previouslySentDateStruct;
  auto* e = static_cast<MM_S_PREV_SENT_DATE_ENTRY*>(
      MMS_MemMgr_Reallocate(d.pEntries, (d.dwEntryCount + 1) * sizeof(MM_S_PREV_SENT_DATE_ENTRY)));
  if (e == nullptr) return V3_EOutOfMemory;
  MM_S_TIME_STAMP ts{};
  TIM_ConvertTimeStamp(&ts, vl_Secs);
  ts.type = ETimestampAbsolute;
  e[d.dwEntryCount++] = {vl_Count, ts};
  d.pEntries = e;
  d.bPres = MTrue;
  d.ieId = aCode;
  return V3_ENoError;
}

}  // namespace

// Moves one finished value from the state into the slot of its field. It needs the whole value, so
// WAP209DecodePdu calls it only after DecodeValue has answered V3_ENoError. The state keeps its
// buffer, which ResetField releases afterwards.
V3_ESTATUS CopyToHeader(TM_S_WAP209_HEADER* apwapHdr, WAP_S_209DECODESTATUSINFO* apDecStatus) {
  WAP_S_209DECODESTATUSINFO* s = apDecStatus;
  const MByte c = s->ieId;
  TM_S_HDRLIST* l = apwapHdr->pHdrLst;
  if (c == WAP209_FROM) {
    WAP209_S_FROM& f = l->frmLstStruct;
    // Insert-address-token or another token: present without a value.
    if (s->charSet && s->bytesCpd != 0 && s->pIEData[0] == ADDRESS_PRESENT) {
      // Behind the token the rest is an Encoded-string-value of its own, with its own form, length
      // and charset.
      const V3_ESTATUS r = ConvertEncodedString(s->pIEData + 1, s->bytesCpd - 1, &f.pValue);
      if (r != V3_ENoError) return r;
    }
    f.bPres = MTrue;
    f.ieId = c;
    return V3_ENoError;
  }
  if (c == WAP209_MESSAGE_CLASS) {
    WAP209_S_MESSAGECLASS& m = l->msgClassStruct;
    // A one-letter text also has bytesCpd 1, so the coding has to be checked as well. A class sent
    // as text, or one out of range, becomes V3_EUnknownClass instead of an error.
    const bool vl_Octet = s->EncodeMethod != WAP209_TEXT_STRING && s->bytesCpd == 1;
    m.bPres = MTrue;
    m.ieId = c;
    m.value = vl_Octet && s->pIEData[0] >= V3_EPersonal && s->pIEData[0] <= V3_EAuto ? s->pIEData[0]
                                                                                   : MOctet{V3_EUnknownClass};
    return V3_ENoError;
  }
  // The conversion appends, so a repeated field ends up as one comma-separated list in the same
  // slot.
  if (WAP209_S_STRING_SLOT* t = StringSlot(apwapHdr, c)) {
    const V3_ESTATUS r = Wap209ConvertCharset(&t->pValue, s);
    if (r != V3_ENoError) return r;
    t->bPres = MTrue;
    t->ieId = c;
    return V3_ENoError;
  }
  if (WAP209_S_OCTET_SLOT* o = OctetSlot(apwapHdr, c)) {
    if (s->pIEData == nullptr || s->bytesCpd == 0) return V3_EWAPDecodeFail;
    const MOctet v = s->pIEData[0];
    if (c == WAP209_MESSAGE_TYPE) {
      // Checked before anything is stored. msgType outlives ResetField and later selects the
      // mandatory fields.
      if (!IsValidDecMsgType(v)) return V3_EWAPInvalidMessageType;
      s->msgType = v;
    }
    o->bPres = MTrue;
    o->ieId = c;
    o->value = v;
    return V3_ENoError;
  }
  if (WAP209_S_DWORD_SLOT* d = DwordSlot(l, c)) {
    // A date without octets is left out of the header rather than stored as time 0.
    if (c == WAP209_DATE && s->integerCount == 0) return V3_ENoError;
    d->bPres = MTrue;
    d->ieId = c;
    return ReadDword(s->pIEData, s->integerCount, &d->value);
  }
  if (WAP209_S_TIMESTAMP_SLOT* t = TimeSlot(l, c)) return CopyTimeStamp(*t, c, s);
  if (c == WAP209_PREVIOUSLY_SENT_BY || c == WAP209_PREVIOUSLY_SENT_DATE) return CopyPreviouslySent(l, c, s);
  // A field without a slot is consumed without an error and its value is dropped.
  return V3_ENoError;
}

// Only the types the handset receives. The ones it sends are in IsValidEncMsgType.
MBool IsValidDecMsgType(MOctet aType) {
  return aType == ESendConf || aType == ENotification || aType == ERetrieve || aType == EDelivery ||
         aType == EReadOrig || aType == EForwardConf;
}

// amsgIEArr is indexed by field code without the top bit, as WAP209DecodePdu fills MandIEHistory.
MBool De_AreMandatoryIEsPresent(MByte amsgType, const MByte* amsgIEArr) {
  if (amsgIEArr == nullptr) return MFalse;
  switch (amsgType) {
    case ESendConf:
    case EForwardConf: return AllMandatoryPresent(MANDATORY_IE_SEND_CONF, amsgIEArr);
    case ENotification: return AllMandatoryPresent(MANDATORY_IE_NOTIFICATION_IND, amsgIEArr);
    case ERetrieve: return AllMandatoryPresent(MANDATORY_IE_RETRIEVE_CONF, amsgIEArr);
    case EDelivery: return AllMandatoryPresent(MANDATORY_IE_DELIVERY_IND, amsgIEArr);
    case EReadOrig: return AllMandatoryPresent(MANDATORY_IE_READ_ORIG, amsgIEArr);
    default: return MFalse;
  }
}

V3_ESTATUS WAP209DecoderInit(WAP_S_209DECODESTATUSINFO* apDecStatus) {
  if (apDecStatus == nullptr) return V3_EBadArgument;
  // Releases pIEData, so a new state must be zeroed before its first call here. An uninitialised
  // pointer would be freed.
  ResetField(apDecStatus);
  apDecStatus->msgType = 0;
  apDecStatus->afterTransactionId = MFalse;
  std::memset(apDecStatus->MandIEHistory, 0, sizeof apDecStatus->MandIEHistory);
  // Lets the memory header's free function release the state together with the value it holds.
  apDecStatus->memHeader.freeFunc = WAP209StatusInfoDestroy;
  return V3_ENoError;
}

void WAP209StatusInfoDestroy(void* apStatus) {
  auto* s = static_cast<WAP_S_209DECODESTATUSINFO*>(apStatus);
  if (s == nullptr) return;
  // The value and the state are released inside one critical section. The state itself is freed
  // too, so the caller must not touch it afterwards.
  TraceDeviceEnterCriticalSection(evtQueueSync, __LINE__, __FILE__);
  MMS_MemMgr_Deallocate(s->pIEData);
  MMS_MemMgr_Deallocate(s);
  TraceDeviceLeaveCriticalSection(evtQueueSync, __LINE__, __FILE__);
}

namespace {

// Continues the item being skipped; V3_ENoError once it ends.
V3_ESTATUS SkipItem(const MByte* d, MDword aSize, MDword* apPos, WAP_S_209DECODESTATUSINFO* s) {
  MDword pos = *apPos;
  // V3_EEndOfBuffer doubles as "not finished yet": it keeps the loop going and is the answer if
  // the part runs out first.
  V3_ESTATUS r = V3_EEndOfBuffer;
  while (pos < aSize && r == V3_EEndOfBuffer) {
    switch (s->skipStep) {
      case SKIP_AT_ITEM: {
        const MByte b = d[pos++];
        // The first octet tells how the item ends. Up to 30 it is a length, 31 opens a uintvar
        // length, from 32 to 0x7F it starts a text that runs to its zero, and from 0x80 the octet
        // is the whole item.
        if (b <= SHORT_LENGTH_MAX) {
          s->skipLeft = b;
          s->skipStep = SKIP_COUNTING;
        } else if (b == LENGTH_QUOTE) {
          s->uintVar = 0;
          s->uintVarBytes = 0;
          s->skipStep = SKIP_IN_UINTVAR;
        } else if (b < 0x80) {
          s->skipStep = SKIP_IN_TEXT;
        } else {
          r = V3_ENoError;
        }
        break;
      }
      case SKIP_IN_UINTVAR: {
        MBool vl_Done = MFalse;
        if (UintVarStep(d[pos++], s, &vl_Done) != V3_ENoError) r = V3_EWAPDecodeFail;
        if (vl_Done) {
          s->skipLeft = s->uintVar;
          s->skipStep = SKIP_COUNTING;
        }
        break;
      }
      case SKIP_COUNTING: {
        // Limited to the part. The remainder stays in skipLeft for the next one.
        const MDword t = s->skipLeft < aSize - pos ? s->skipLeft : aSize - pos;
        pos += t;
        s->skipLeft -= t;
        if (s->skipLeft == 0) r = V3_ENoError;
        break;
      }
      default: {
        const void* z = std::memchr(d + pos, 0, aSize - pos);
        if (z == nullptr) {
          pos = aSize;
        } else {
          // Just behind the zero, which belongs to the text.
          pos = static_cast<MDword>(static_cast<const MByte*>(z) - d) + 1;
          r = V3_ENoError;
        }
        break;
      }
    }
  }
  // A length of 0 in the last octet of a part leaves the loop before SKIP_COUNTING runs. Without
  // this test a finished item would be reported as cut.
  if (r == V3_EEndOfBuffer && s->skipStep == SKIP_COUNTING && s->skipLeft == 0) r = V3_ENoError;
  // The next call starts a new item. In the other cases skipStep is kept, so a cut item can go on.
  if (r == V3_ENoError) s->skipStep = SKIP_AT_ITEM;
  s->unsupportedFieldLength += pos - *apPos;
  *apPos = pos;
  return r;
}

// The two skip markers share ieId with the real field codes, so a cut skipped field can be told
// from a cut known field.
bool SkipPending(const WAP_S_209DECODESTATUSINFO* s) {
  return s->decdStatus == WAP209_FIELD_INCOMPLETE && (s->ieId == WAP209_SKIP_IN_NAME || s->ieId == WAP209_SKIP_IN_VALUE);
}

}  // namespace

V3_ESTATUS SkipUnrecognisedFields(MM_S_MESSAGE_PART_DATA* apBuffer, WAP_S_209DECODESTATUSINFO* apDecStatus,
                                  MDword* apCurrLength) {
  WAP_S_209DECODESTATUSINFO* s = apDecStatus;
  const MByte* d = apBuffer->pData;
  const MDword vl_Size = apBuffer->size;
  MDword pos = *apCurrLength;
  V3_ESTATUS r = V3_ENoError;
  // An unknown field is skipped as two items, its name and then its value. The loop ends in front
  // of a known field octet, which is not consumed, or at the end of the part. V3_ENoError covers
  // both, so the caller compares the position with the size.
  for (;;) {
    if (!SkipPending(s)) {
      if (pos == vl_Size) break;
      const MByte b = d[pos];
      if ((b & 0x80) && IsValidIEID(b & 0x7F)) break;
      // The octet at pos is not consumed here: SkipItem reads it as the first octet of the name,
      // be it a code of 0x80 or more or a textual name.
      s->decdStatus = WAP209_FIELD_INCOMPLETE;
      s->ieId = WAP209_SKIP_IN_NAME;
      s->skipStep = SKIP_AT_ITEM;
      s->unsupportedFieldLength = 0;
    }
    r = SkipItem(d, vl_Size, &pos, s);
    if (r != V3_ENoError) break;
    if (s->ieId == WAP209_SKIP_IN_NAME) {
      // If the part ends right here, the marker already says that the next part opens with the
      // value.
      s->ieId = WAP209_SKIP_IN_VALUE;
    } else {
      s->decdStatus = WAP209_START_OF_FIELD;
      s->ieId = 0;
      s->unsupportedFieldLength = 0;
    }
  }
  *apCurrLength = pos;
  return r;
}

V3_ESTATUS WAP209DecodePdu(MM_S_MESSAGE_PART_DATA* apBuffer, TM_S_DECODER* apHdr,
                           WAP_S_209DECODESTATUSINFO* apDecStatus) {
  if (apBuffer == nullptr || apHdr == nullptr || apDecStatus == nullptr || apHdr->psWap209Hdr == nullptr ||
      apHdr->psWap209Hdr->pHdrLst == nullptr || (apBuffer->pData == nullptr && apBuffer->size != 0))
    return V3_EBadArgument;
  WAP_S_209DECODESTATUSINFO* s = apDecStatus;
  TM_S_WAP209_HEADER* h = apHdr->psWap209Hdr;
  const MByte* d = apBuffer->pData;
  const MDword vl_Size = apBuffer->size;
  // Stays false on each early return, including V3_ENoError for a retrieve whose headers go on in
  // the next part.
  apHdr->bHdrComplete = MFalse;
  // An empty part changes nothing.
  if (vl_Size == 0) return V3_EEndOfBuffer;
  MDword pos = 0;
  bool vl_ContentType = false;
  for (;;) {
    // A known field that was cut skips this block and goes straight on with its value. A new
    // field, or a skip that was cut, passes through it.
    if (s->decdStatus != WAP209_FIELD_INCOMPLETE || SkipPending(s)) {
      // Zeros behind a transaction id are padding. Read as a field, 00 8D 90 would take 00 as an
      // empty name and 8D as its value, and so lose a real field. The flag survives a part that
      // ends within the zeros.
      if (s->afterTransactionId && !SkipPending(s)) {
        while (pos < vl_Size && d[pos] == 0) ++pos;
        if (pos == vl_Size) break;
        s->afterTransactionId = MFalse;
      }
      V3_ESTATUS r = SkipUnrecognisedFields(apBuffer, s, &pos);
      if (r != V3_ENoError) {
        // At the end of the part the state must be kept for the next call. Another failure ends
        // the field and releases what it holds.
        if (r != V3_EEndOfBuffer) ResetField(s);
        return r;
      }
      if (pos == vl_Size) break;
      const MByte c = d[pos] & 0x7F;
      // Recorded when the field is seen, before its value is decoded.
      s->MandIEHistory[c] = MTrue;
      if (c == WAP209_CONTENT_TYPE) {
        h->pHdrLst->cntTypeStruct.bPres = MTrue;
        h->pHdrLst->cntTypeStruct.ieId = c;
        // Points at the content type's field octet inside the caller's part, so it is valid only
        // as long as that buffer. Header decoding ends here and the content type is not decoded.
        apHdr->pBeginData = apBuffer->pData + pos;
        ResetField(s);
        vl_ContentType = true;
        break;
      }
      s->ieId = c;
      // The table starts with field code 1, hence c - 1.
      s->EncodeMethod = WAP209HdrTable[c - 1].IEdataType;
      s->decdStatus = WAP209_FIELD_INCOMPLETE;
      ++pos;
      // The field octet was the last one. Field and coding are already in the state, so the next
      // part starts with the value.
      if (pos == vl_Size) return V3_EEndOfBuffer;
    }
    MDword n = 0;
    V3_ESTATUS r = DecodeValue(d + pos, vl_Size - pos, &n, s);
    pos += n;
    if (r == V3_EEndOfBuffer) {
      s->decdStatus = WAP209_FIELD_INCOMPLETE;
      return r;
    }
    if (r == V3_ENoError) r = CopyToHeader(h, s);
    // Read before ResetField clears ieId.
    const bool vl_Tid = s->ieId == WAP209_TRANSACTION_ID;
    ResetField(s);
    s->afterTransactionId = vl_Tid && r == V3_ENoError;
    if (r != V3_ENoError) return r;
  }
  // A retrieve's headers end with the content type. Without it more headers are expected, so the
  // mandatory fields are not checked yet and bHdrComplete stays false.
  if (!vl_ContentType && s->msgType == ERetrieve) return V3_ENoError;
  if (!De_AreMandatoryIEsPresent(s->msgType, s->MandIEHistory)) return V3_EWAPMandatoryIeMissing;
  apHdr->bHdrComplete = MTrue;
  return V3_ENoError;
}
