// Per-character decoders and the input lengths of quoted-printable units.
#include "str0int.h"

namespace {

// Turns encoded input into two-byte characters, one per call. A decoder reports the input bytes it
// used and the output bytes it made: 2, or 0 when the input yields no character, as with a soft
// line break. It reads the first byte unchecked, so at least one must be left. Combined encodings
// are layered: backslash removal calls an inner decoder, and quoted-printable UTF-8 gathers bytes
// for the UTF-8 decoder. The length functions and the fast run repeat the same unit rules, so
// these must change together.
constexpr u8 CR = 0x0D, LF = 0x0A;

inline bool str_IsTrail(u8 b) { return (b & 0xC0) == 0x80; }

// Lower-case digits count too; -1 marks a byte that is no hex digit, so callers test for >= 0
// before they shift.
constexpr s8 str_Hex(u8 b) {
  if (b >= '0' && b <= '9') return static_cast<s8>(b - '0');
  if (b >= 'A' && b <= 'F') return static_cast<s8>(b - 'A' + 10);
  if (b >= 'a' && b <= 'f') return static_cast<s8>(b - 'a' + 10);
  return -1;
}

// Either order of the two bytes is one line break; CR CR or LF LF is not.
inline bool str_IsBreak(u8 a, u8 b) { return (a == CR && b == LF) || (a == LF && b == CR); }

inline u8 str_Produce(u8* out, u16 c, u16* enc, u16 vp_Used, u16* dec) {
  str_PutChar(out, c);
  *enc = vp_Used;
  *dec = 2;
  return STR_OK;
}

// STR_OK with a decoded length of 0 makes strA0 skip the change and encode steps, while the string
// loop still moves on by vp_Used. That count must not be 0, or the loop would stand still.
inline u8 str_Nothing(u16* enc, u16 vp_Used, u16* dec) {
  *enc = vp_Used;
  *dec = 0;
  return STR_OK;
}

// Versit on top of an inner decoder: a leading backslash is skipped.
u8 str_Versit(t_str_DecodeChar vp_Inner, const u8* p, u16 n, u8* out, u16* enc, u16* dec) {
  // The raw byte is tested before the inner decoder runs, because the encoders add their
  // backslashes last. A backslash written as =5C is therefore data and not an escape.
  if (p[0] != '\\') return vp_Inner(p, n, out, enc, dec);
  // A backslash that ends the input stands for itself.
  if (n < 2) return str_Produce(out, '\\', enc, 1, dec);
  // The inner decoder sees one byte less and counts from behind the backslash, so the backslash is
  // added to its count afterwards.
  const u8 r = vp_Inner(p + 1, static_cast<u16>(n - 1), out, enc, dec);
  *enc = static_cast<u16>(*enc + 1);
  return r;
}

}  // namespace

u8 str10_DecCharFromNone1(const u8* pp_InputChar, u16, u8* pp_OutputChar, u16* pp_EncodedCharLen,
                          u16* pp_DecodedCharLen) {
  return str_Produce(pp_OutputChar, pp_InputChar[0], pp_EncodedCharLen, 1, pp_DecodedCharLen);
}

u8 str11_DecCharFromNone2(const u8* pp_InputChar, u16 vp_NbLeftByte, u8* pp_OutputChar, u16* pp_EncodedCharLen,
                          u16* pp_DecodedCharLen) {
  // Each character takes two bytes, so the parity of what is left never changes: input of odd
  // length is reported at its first character, not at its last byte.
  if (vp_NbLeftByte % 2 != 0) {
    stp1_00SysError(STR_BAD_INPUT, str_Code(0x11, 0));
    str_Nothing(pp_EncodedCharLen, vp_NbLeftByte, pp_DecodedCharLen);
    return STR_BAD_INPUT;
  }
  str_CopyChar(pp_OutputChar, pp_InputChar);
  *pp_EncodedCharLen = 2;
  *pp_DecodedCharLen = 2;
  return STR_OK;
}

u8 str13_DecCharFromUtf8(const u8* pp_InputChar, u16 vp_NbLeftByte, u8* pp_OutputChar, u16* pp_EncodedCharLen,
                         u16* pp_DecodedCharLen) {
  const u8* p = pp_InputChar;
  const u16 n = vp_NbLeftByte;
  const u8 b = p[0];
  if (b < 0x80) return str_Produce(pp_OutputChar, b, pp_EncodedCharLen, 1, pp_DecodedCharLen);
  // The length is tested before the trail bytes are read. C3 A9 gives 3 << 6 | 0x29, which is
  // 0xE9.
  if (n >= 2 && (b & 0xE0) == 0xC0 && str_IsTrail(p[1])) {
    return str_Produce(pp_OutputChar, static_cast<u16>((b & 0x1F) << 6 | (p[1] & 0x3F)), pp_EncodedCharLen, 2,
                       pp_DecodedCharLen);
  }
  // E2 82 AC gives 0x2000 | 0x80 | 0x2C, which is 0x20AC.
  if (n >= 3 && (b & 0xF0) == 0xE0 && str_IsTrail(p[1]) && str_IsTrail(p[2])) {
    return str_Produce(pp_OutputChar, static_cast<u16>((b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F)),
                       pp_EncodedCharLen, 3, pp_DecodedCharLen);
  }
  // A code point of four bytes does not fit in 16 bits; the sequence is used up whole and 0xFFFF
  // stands in for it.
  if (n >= 4 && (b & 0xF8) == 0xF0 && str_IsTrail(p[1]) && str_IsTrail(p[2]) && str_IsTrail(p[3])) {
    return str_Produce(pp_OutputChar, 0xFFFF, pp_EncodedCharLen, 4, pp_DecodedCharLen);
  }
  // Malformed or cut-off input uses up a single byte, so the count stays usable, and leaves '?' in
  // the output next to the error status.
  stp1_00SysError(STR_BAD_INPUT, str_Code(0x13, 0));
  str_Produce(pp_OutputChar, '?', pp_EncodedCharLen, 1, pp_DecodedCharLen);
  return STR_BAD_INPUT;
}

u8 str14_DecCharFromQuoPrint(const u8* pp_InputChar, u16 vp_NbLeftByte, u8* pp_OutputChar,
                             u16* pp_EncodedCharLen, u16* pp_DecodedCharLen) {
  const u8* p = pp_InputChar;
  const u16 n = vp_NbLeftByte;
  const u8 c = p[0];
  if (c == '=' && n >= 2) {
    // A soft line break gives no character. CR LF or LF CR after the "=" makes it 3 bytes long, a
    // lone CR or LF 2.
    if (p[1] == CR || p[1] == LF) {
      return str_Nothing(pp_EncodedCharLen, n > 2 && str_IsBreak(p[1], p[2]) ? 3 : 2, pp_DecodedCharLen);
    }
    // "=" and one hex digit at the end of the input: taken literally.
    if (n >= 3 && str_Hex(p[1]) >= 0 && str_Hex(p[2]) >= 0) {
      return str_Produce(pp_OutputChar, static_cast<u16>(str_Hex(p[1]) << 4 | str_Hex(p[2])), pp_EncodedCharLen,
                         3, pp_DecodedCharLen);
    }
    // Only the "=" is used up, so the bytes behind it are decoded by the next calls: "=G1" gives
    // '=', 'G' and '1'.
    return str_Produce(pp_OutputChar, '=', pp_EncodedCharLen, 1, pp_DecodedCharLen);
  }
  // A "=" that ends the input also lands here and is kept. Other control bytes and 0x7F to 0xA0
  // fall through and are dropped: one byte used, nothing produced.
  if ((c >= 0x20 && c <= 0x7E) || c >= 0xA1 || c == CR || c == LF) {
    return str_Produce(pp_OutputChar, c, pp_EncodedCharLen, 1, pp_DecodedCharLen);
  }
  return str_Nothing(pp_EncodedCharLen, 1, pp_DecodedCharLen);
}

u8 str16_DecCharFromVersit(const u8* pp_InputChar, u16 vp_NbLeftByte, u8* pp_OutputChar, u16* pp_EncodedCharLen,
                           u16* pp_DecodedCharLen) {
  // The byte after the backslash is taken as it is, whatever it may be; a backslash with nothing
  // behind it stands for itself.
  if (pp_InputChar[0] == '\\' && vp_NbLeftByte >= 2) {
    return str_Produce(pp_OutputChar, pp_InputChar[1], pp_EncodedCharLen, 2, pp_DecodedCharLen);
  }
  return str_Produce(pp_OutputChar, pp_InputChar[0], pp_EncodedCharLen, 1, pp_DecodedCharLen);
}

// Gives the number of bytes str14 would use at the same place, without decoding them. The pair of
// line-break bytes has to be tested before the single one, or "=" CR LF would count as 2 and leave
// its LF behind as text.
u16 str_QuoPrintUnitLen(const u8* p, u16 n) {
  if (n == 0) return 0;
  if (p[0] != '=' || n < 2) return 1;
  if (n >= 3 && str_Hex(p[1]) >= 0 && str_Hex(p[2]) >= 0) return 3;
  if (n >= 3 && str_IsBreak(p[1], p[2])) return 3;
  if (p[1] == CR || p[1] == LF) return 2;
  return 1;
}

u16 str_Utf8QuoPrintLen(const u8* p, u16 n) {
  if (n == 0) return 0;
  u8 b = p[0];
  // Only an escaped first unit needs decoding to show its lead byte. The hex test on p[1] keeps
  // out a soft break, which is also 3 long.
  if (str_QuoPrintUnitLen(p, n) == 3 && str_Hex(p[1]) >= 0) b = static_cast<u8>(str_Hex(p[1]) << 4 | str_Hex(p[2]));
  const u8 k = (b & 0xF0) == 0xE0 ? 3 : (b & 0xE0) == 0xC0 ? 2 : 1;
  // A soft line break inside the character (encoders break lines between
  // bytes) is passed over, not counted as one of its units.
  u16 vl_Len = str_QuoPrintUnitLen(p, n);
  // "=C3" "=" CR LF "=A9" gives k = 2: the soft break adds 3 bytes without advancing i, then "=A9"
  // ends the loop at length 9.
  for (u8 i = 1; i < k && vl_Len < n;) {
    const u16 u = str_QuoPrintUnitLen(p + vl_Len, static_cast<u16>(n - vl_Len));
    if (!(p[vl_Len] == '=' && u >= 2 && (p[vl_Len + 1] == CR || p[vl_Len + 1] == LF))) ++i;
    vl_Len = static_cast<u16>(vl_Len + u);
  }
  return vl_Len;
}

namespace {

// Bytes before the first 0, at most vp_Max.
u16 str_TextLen(const u8* p, u16 vp_Max) {
  u16 n = 0;
  while (n < vp_Max && p[n] != 0) ++n;
  return n;
}

}  // namespace

// A unit of an empty text is its terminator: 1.
u8 str62_EncCharLenFromQuoPrint(const u8* pp_InputChar) {
  // A unit has at most 3 bytes, so no more are looked at, and none behind the terminator.
  const u16 n = str_TextLen(pp_InputChar, 3);
  return static_cast<u8>(n == 0 ? 1 : str_QuoPrintUnitLen(pp_InputChar, n));
}

u8 str63_EncCharLenFromUtf8QuoPrint(const u8* pp_InputChar) {
  // Three units of 3 bytes each, as in "=E2=82=AC", make 9.
  const u16 n = str_TextLen(pp_InputChar, 9);
  return static_cast<u8>(n == 0 ? 1 : str_Utf8QuoPrintLen(pp_InputChar, n));
}

u8 str17_DecCharFromUtf8QuoPrint(const u8* pp_InputChar, u16 vp_NbLeftByte, u8* pp_OutputChar,
                                 u16* pp_EncodedCharLen, u16* pp_DecodedCharLen) {
  // The units of one character (str63's length), decoded in one pass: the
  // first decoded byte, or the first byte itself when its unit gives none,
  // tells how many units follow; soft line breaks among them do not count.
  const u8* p = pp_InputChar;
  const u16 n = vp_NbLeftByte;
  u8 a_Bytes[4];
  u8 vl_Count = 0;
  u8 c[2];
  u16 enc = 0, dec = 0;
  str14_DecCharFromQuoPrint(p, n, c, &enc, &dec);
  u16 vl_Used = enc;
  // The decoded byte is the low half of the two-byte character.
  const u8 b = dec != 0 ? c[1] : p[0];
  if (dec != 0) a_Bytes[vl_Count++] = c[1];
  const u8 k = (b & 0xF0) == 0xE0 ? 3 : (b & 0xE0) == 0xC0 ? 2 : 1;
  for (u8 i = 1; i < k && vl_Used < n;) {
    // This has to be known before decoding, as str14 reports a length of 0 for a soft break and
    // for a dropped byte alike, and only the dropped byte counts as a unit.
    const bool vl_Break = p[vl_Used] == '=' && n - vl_Used >= 2 && (p[vl_Used + 1] == CR || p[vl_Used + 1] == LF);
    str14_DecCharFromQuoPrint(p + vl_Used, static_cast<u16>(n - vl_Used), c, &enc, &dec);
    if (!vl_Break) {
      ++i;
      if (dec != 0) a_Bytes[vl_Count++] = c[1];
    }
    vl_Used = static_cast<u16>(vl_Used + enc);
  }
  if (vl_Count == 0) return str_Nothing(pp_EncodedCharLen, vl_Used, pp_DecodedCharLen);
  u16 vl_Utf8Used = 0;
  // vl_Count limits what the UTF-8 decoder may read, so a character with missing bytes is reported
  // as bad input. Its own count refers to a_Bytes and is discarded; the caller needs vl_Used,
  // counted in the original input.
  const u8 r = str13_DecCharFromUtf8(a_Bytes, vl_Count, pp_OutputChar, &vl_Utf8Used, pp_DecodedCharLen);
  *pp_EncodedCharLen = vl_Used;
  return r;
}

u8 str18_DecCharFromUtf8Versit(const u8* pp_InputChar, u16 vp_NbLeftByte, u8* pp_OutputChar,
                               u16* pp_EncodedCharLen, u16* pp_DecodedCharLen) {
  return str_Versit(str13_DecCharFromUtf8, pp_InputChar, vp_NbLeftByte, pp_OutputChar, pp_EncodedCharLen,
                    pp_DecodedCharLen);
}

u8 str19_DecCharFromQuoPrintVersit(const u8* pp_InputChar, u16 vp_NbLeftByte, u8* pp_OutputChar,
                                   u16* pp_EncodedCharLen, u16* pp_DecodedCharLen) {
  return str_Versit(str14_DecCharFromQuoPrint, pp_InputChar, vp_NbLeftByte, pp_OutputChar, pp_EncodedCharLen,
                    pp_DecodedCharLen);
}

u8 str1A_DecCharFromUtf8QuoPrintVersit(const u8* pp_InputChar, u16 vp_NbLeftByte, u8* pp_OutputChar,
                                       u16* pp_EncodedCharLen, u16* pp_DecodedCharLen) {
  return str_Versit(str17_DecCharFromUtf8QuoPrint, pp_InputChar, vp_NbLeftByte, pp_OutputChar, pp_EncodedCharLen,
                    pp_DecodedCharLen);
}

namespace {

// What a quoted-printable unit gives without a soft line break or a
// dropped byte: 0 for a unit the character-by-character decoder handles
// (its length otherwise, the byte in *pp_Byte).
struct t_str_QpUnitTab {
  u8 a_Len[256];  // of a unit that starts with the byte
  s8 a_Hex[256];
};
constexpr t_str_QpUnitTab str_MakeQpUnitTab() {
  t_str_QpUnitTab t{};
  // The counter is wider than a byte because a u8 could never reach 256 and the loop would not
  // end.
  for (u16 b = 0; b < 256; ++b) {
    t.a_Hex[b] = str_Hex(static_cast<u8>(b));
    // These are the ranges str14 keeps; if they differ, the fast run and the per-character path
    // give different output.
    t.a_Len[b] = b == '=' ? 3 : (b >= 0x20 && b <= 0x7E) || b >= 0xA1 || b == CR || b == LF ? 1 : 0;
  }
  return t;
}
constexpr t_str_QpUnitTab s_str_QpUnit = str_MakeQpUnitTab();

inline u16 str_QpPlainUnit(const u8* p, u16 n, u8* pp_Byte) {
  const u8 l = s_str_QpUnit.a_Len[p[0]];
  if (l == 1) {
    *pp_Byte = p[0];
    return 1;
  }
  // A "=" without two hex digits behind it, be it a soft break or a literal, is left to str14.
  if (l == 0 || n < 3) return 0;
  const s8 h = s_str_QpUnit.a_Hex[p[1]], g = s_str_QpUnit.a_Hex[p[2]];
  if (h < 0 || g < 0) return 0;
  *pp_Byte = static_cast<u8>(h << 4 | g);
  return 3;
}

}  // namespace

// Decodes as many plain characters as it can and returns their number, 0 if the first is not
// plain. The three in/out values move only past whole characters, so strA0 can take over exactly
// where the run stopped.
u16 str_QpDecodeRun(const u8* pp_In, u16 vp_Len, u16* pp_Pos, u8* pp_Out, u16* pp_Done, u16* pp_Room) {
  u16 i = *pp_Pos, o = *pp_Done, vl_Room = *pp_Room, n = 0;
  // Stopping while room is left keeps the decision on full output in the string loop.
  while (i < vp_Len && vl_Room > STR_MAX_CHAR_BYTES) {
    u8 b = 0, t = 0, v = 0;
    u16 u = str_QpPlainUnit(pp_In + i, static_cast<u16>(vp_Len - i), &b);
    if (u == 0) break;
    u16 c = b;
    if (b >= 0x80) {
      // Two or three units of a UTF-8 character, each plain.
      if ((b & 0xE0) == 0xC0) {
        // str_QpPlainUnit reads its first byte unchecked, so the bound is tested here; an end of
        // input counts as no unit.
        const u16 u1 = i + u < vp_Len ? str_QpPlainUnit(pp_In + i + u, static_cast<u16>(vp_Len - i - u), &t) : 0;
        // i has not moved yet, so the character decoder gets the whole character again and does
        // the error reporting.
        if (u1 == 0 || !str_IsTrail(t)) break;
        c = static_cast<u16>((b & 0x1F) << 6 | (t & 0x3F));
        u = static_cast<u16>(u + u1);
      } else if ((b & 0xF0) == 0xE0) {
        const u16 u1 = i + u < vp_Len ? str_QpPlainUnit(pp_In + i + u, static_cast<u16>(vp_Len - i - u), &t) : 0;
        if (u1 == 0 || !str_IsTrail(t)) break;
        const u16 u2 =
            i + u + u1 < vp_Len ? str_QpPlainUnit(pp_In + i + u + u1, static_cast<u16>(vp_Len - i - u - u1), &v) : 0;
        if (u2 == 0 || !str_IsTrail(v)) break;
        c = static_cast<u16>((b & 0x0F) << 12 | (t & 0x3F) << 6 | (v & 0x3F));
        u = static_cast<u16>(u + u1 + u2);
      } else {
        break;
      }
    }
    str_PutChar(pp_Out + o, c);
    i = static_cast<u16>(i + u);
    o = static_cast<u16>(o + 2);
    vl_Room = static_cast<u16>(vl_Room - 2);
    ++n;
  }
  *pp_Pos = i;
  *pp_Done = o;
  *pp_Room = vl_Room;
  return n;
}
