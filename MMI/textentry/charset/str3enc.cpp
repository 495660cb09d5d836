// Per-character encoders and output lengths.
#include "str0int.h"

namespace {

// Turns one two-byte character into output bytes and returns how many it wrote. The encoders share
// one signature, but only those with quoted-printable use the column, which the caller keeps from
// one character to the next so that soft line breaks fall in the right place. Combined encodings
// run in a fixed order: UTF-8, then quoted-printable, then backslashes. The fast run at the end
// has to give the same bytes as the per-character encoder for quoted-printable UTF-8.
constexpr u16 STR_QP_LINE = 75;
constexpr char a_str_Hex[] = "0123456789ABCDEF";

// The caller's buffer must hold 3 bytes. 0x20AC gives E2 82 AC.
u16 str_Utf8Bytes(u16 c, u8* t) {
  if (c < 0x80) {
    t[0] = static_cast<u8>(c);
    return 1;
  }
  if (c < 0x800) {
    t[0] = static_cast<u8>(0xC0 | c >> 6);
    t[1] = static_cast<u8>(0x80 | (c & 0x3F));
    return 2;
  }
  t[0] = static_cast<u8>(0xE0 | c >> 12);
  t[1] = static_cast<u8>(0x80 | (c >> 6 & 0x3F));
  t[2] = static_cast<u8>(0x80 | (c & 0x3F));
  return 3;
}

// Quoted-printable of one byte at column p (a local: the output bytes
// may alias the caller's column).
inline u16 str_QuoPrintByte(u8 b, u16& p, u8* out) {
  const bool vl_Escaped = str_QpEscaped(b);
  const u16 k = vl_Escaped ? 3 : 1;
  u16 n = 0;
  // The break comes before a byte that would pass column 75, so an escape is never split. At
  // column 73 an escaped byte would end at 76: "=" CR LF is written first, the column becomes 3
  // and 6 bytes are returned.
  if (p + k > STR_QP_LINE) {
    out[0] = '=';
    out[1] = '\r';
    out[2] = '\n';
    n = 3;
    p = 0;
  }
  if (vl_Escaped) {
    out[n] = '=';
    out[n + 1] = static_cast<u8>(a_str_Hex[b >> 4]);
    out[n + 2] = static_cast<u8>(a_str_Hex[b & 0x0F]);
  } else {
    out[n] = b;
  }
  p = static_cast<u16>(p + k);
  return static_cast<u16>(n + k);
}

u16 str_VersitByte(u8 b, u8* out) {
  if (b == ';' || b == '\\') {
    out[0] = '\\';
    out[1] = b;
    return 2;
  }
  out[0] = b;
  return 1;
}

// Each byte of src through versit escaping.
u16 str_VersitBytes(const u8* src, u16 n, u8* out) {
  // k is also the write offset; the output can grow to twice n.
  u16 k = 0;
  for (u16 i = 0; i < n; ++i) k = static_cast<u16>(k + str_VersitByte(src[i], out + k));
  return k;
}

}  // namespace

// The limits must match those in str_Utf8Bytes.
u8 str80_CvtCharLenToUtf8(const u8* pp_InputChar) {
  const u16 c = str_Char(pp_InputChar);
  return c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
}

// Takes a single byte, not a two-byte character, and leaves soft line breaks out of the count.
u8 str81_CvtCharLenToQuoPrint(const u8* pp_InputChar) {
  return str_QpEscaped(pp_InputChar[0]) ? 3 : 1;
}

u16 str30_EncCharToNone1(const u8* pp_InputChar, u16*, u8* pp_OutputChar) {
  // Only the low byte is written, so the character changer has to bring the value down to 0xFF or
  // less beforehand.
  pp_OutputChar[0] = pp_InputChar[1];
  return 1;
}

u16 str31_EncCharToNone2(const u8* pp_InputChar, u16*, u8* pp_OutputChar) {
  pp_OutputChar[0] = pp_InputChar[0];
  pp_OutputChar[1] = pp_InputChar[1];
  return 2;
}

u16 str33_EncCharToUtf8(const u8* pp_InputChar, u16*, u8* pp_OutputChar) {
  return str_Utf8Bytes(str_Char(pp_InputChar), pp_OutputChar);
}

u16 str34_EncCharToQuoPrint(const u8* pp_InputChar, u16* pp_OutStrPosition, u8* pp_OutputChar) {
  u16 p = *pp_OutStrPosition;
  const u16 n = str_QuoPrintByte(pp_InputChar[1], p, pp_OutputChar);
  *pp_OutStrPosition = p;
  return n;
}

u16 str36_EncCharToVersit(const u8* pp_InputChar, u16*, u8* pp_OutputChar) {
  const u16 c = str_Char(pp_InputChar);
  // The whole 16-bit value is compared, so 0x013B, whose low byte equals ';', is not escaped.
  if (c == ';' || c == '\\') return str_VersitByte(static_cast<u8>(c), pp_OutputChar);
  pp_OutputChar[0] = pp_InputChar[1];
  return 1;
}

u16 str37_EncCharToUtf8QuoPrint(const u8* pp_InputChar, u16* pp_OutStrPosition, u8* pp_OutputChar) {
  u8 a_Utf8[3];
  const u16 k = str_Utf8Bytes(str_Char(pp_InputChar), a_Utf8);
  u16 p = *pp_OutStrPosition;
  u16 n = 0;
  // The bytes of one character may be split by a soft break, since each is placed by itself.
  for (u16 i = 0; i < k; ++i) n = static_cast<u16>(n + str_QuoPrintByte(a_Utf8[i], p, pp_OutputChar + n));
  *pp_OutStrPosition = p;
  return n;
}

u16 str38_EncCharToUtf8Versit(const u8* pp_InputChar, u16*, u8* pp_OutputChar) {
  u8 a_Utf8[3];
  const u16 k = str_Utf8Bytes(str_Char(pp_InputChar), a_Utf8);
  // Bytes of longer UTF-8 sequences are all 0x80 or more, so only a real ';' or '\\' gets a
  // backslash.
  return str_VersitBytes(a_Utf8, k, pp_OutputChar);
}

u16 str39_EncCharToQuoPrintVersit(const u8* pp_InputChar, u16* pp_OutStrPosition, u8* pp_OutputChar) {
  u8 a_Qp[STR_MAX_CHAR_BYTES];
  // Encoded aside first, as the backslashes lengthen the result. The column counts the bytes
  // before they are added.
  const u16 k = str34_EncCharToQuoPrint(pp_InputChar, pp_OutStrPosition, a_Qp);
  return str_VersitBytes(a_Qp, k, pp_OutputChar);
}

u16 str3A_EncCharToUtf8QuoPrintVersit(const u8* pp_InputChar, u16* pp_OutStrPosition, u8* pp_OutputChar) {
  u8 a_Qp[STR_MAX_CHAR_BYTES];
  const u16 k = str37_EncCharToUtf8QuoPrint(pp_InputChar, pp_OutStrPosition, a_Qp);
  return str_VersitBytes(a_Qp, k, pp_OutputChar);
}

namespace {

// Bytes that quoted-printable writes as they are.
struct t_str_QpPlainTab {
  bool a_Plain[256];
};
constexpr t_str_QpPlainTab str_MakeQpPlainTab() {
  t_str_QpPlainTab t{};
  for (u16 b = 0; b < 256; ++b) t.a_Plain[b] = !str_QpEscaped(static_cast<u8>(b));
  return t;
}
constexpr t_str_QpPlainTab s_str_QpPlain = str_MakeQpPlainTab();

}  // namespace

// Encodes characters while room for the longest one remains, and returns their number. Position,
// output length, room and column are written back together, so the per-character path can carry on
// from the same state.
u16 str_QpEncodeRun(const u8* pp_In, u16 vp_Len, u16* pp_Pos, u8* pp_Out, u16* pp_Done, u16* pp_Room,
                    u16* pp_Column) {
  u16 i = *pp_Pos, o = *pp_Done, vl_Room = *pp_Room, p = *pp_Column, n = 0;
  while (i + 1 < vp_Len && vl_Room > STR_MAX_CHAR_BYTES) {
    const u16 c = static_cast<u16>(pp_In[i] << 8 | pp_In[i + 1]);
    u16 k = 0;
    // The test for c < 0x80 must come first: it also keeps the index inside the table.
    if (c < 0x80 && s_str_QpPlain.a_Plain[c] && p < STR_QP_LINE) {
      pp_Out[o] = static_cast<u8>(c);
      ++p;
      k = 1;
    } else if (p + 9 <= STR_QP_LINE) {
      // No soft break can fall inside: each byte as it is or "=" and its
      // two digits.
      u8 a_Utf8[3];
      const u16 m = str_Utf8Bytes(c, a_Utf8);
      u8* const w = pp_Out + o;
      for (u16 j = 0; j < m; ++j) {
        const u8 b = a_Utf8[j];
        if (s_str_QpPlain.a_Plain[b]) {
          w[k++] = b;
        } else {
          w[k] = '=';
          w[k + 1] = static_cast<u8>(a_str_Hex[b >> 4]);
          w[k + 2] = static_cast<u8>(a_str_Hex[b & 0x0F]);
          k = static_cast<u16>(k + 3);
        }
      }
      p = static_cast<u16>(p + k);
    } else {
      // Close to the line end each byte goes through the soft-break test. At column 73, 0xE9
      // becomes "=" CR LF "=C3=A9", and the column ends at 6.
      u8 a_Utf8[3];
      const u16 m = str_Utf8Bytes(c, a_Utf8);
      for (u16 j = 0; j < m; ++j) k = static_cast<u16>(k + str_QuoPrintByte(a_Utf8[j], p, pp_Out + o + k));
    }
    i = static_cast<u16>(i + 2);
    o = static_cast<u16>(o + k);
    vl_Room = static_cast<u16>(vl_Room - k);
    ++n;
  }
  *pp_Pos = i;
  *pp_Done = o;
  *pp_Room = vl_Room;
  *pp_Column = p;
  return n;
}
