// Font metrics and the UTF-8 / UCS-2 routines.
#include <cstring>

#include "kdx.h"
#include "kdxint.h"
#include "rtke.h"
#include "unicode.h"

// Turns text bytes into character codes and widths, and UCS-2 back into UTF-8. The measuring
// functions step through a string with kdx_DecodeChar and add up kdx_CharWidth, so wrapping and
// width sums agree on where a character ends and how wide it is. Both encoders go through
// EncodeUnits, which needs an output apart from its source, so one works from a pool copy and the
// other through a static buffer. The editor's input mode selects the decoder in UTF8Decode.
u8 gv_kdxEditorT9Mode;
u8 gv_kdxEditorFormat;

u8 kdx_DecodeChar(const u8* p, u32 avail, u16* code) {
  // The conversion library reads up to four bytes and stops at a zero: hand
  // it a zero-padded copy when fewer remain.
  if (avail >= 4) {
    // A count of 0 from the library becomes 1, because callers add the result to their position
    // and would otherwise loop for ever.
    const u8 n = UTF8toUCS2_char(code, p);
    return n == 0 ? 1 : n;
  }
  u8 tmp[5] = {};
  std::memcpy(tmp, p, avail);
  const u8 n = UTF8toUCS2_char(code, tmp);
  return n == 0 ? 1 : n;
}

u8 kdx_CharBytes(const u8* p) {
  u16 c;
  u32 avail = 0;
  while (avail < 4 && p[avail] != 0) ++avail;
  // 0 comes back only at the terminator; elsewhere the result is at least 1, which LineBytes needs
  // to move on.
  if (avail == 0) return 0;
  return kdx_DecodeChar(p, avail, &c);
}

u16 kdx_CharWidth(u8 size, u8 style, u16 code) {
  if (code == 0x0081) code = 0x00B7;
  return kreGetFontWidthNew(size, style, code);
}

u16 kreGetFontHeight(u8 fontsize) { return fontsize < KRE_FONTSIZE_COUNT ? kreFontHeight[fontsize] : 0; }

u16 kreGetFontWidth(u8 fontsize, u8 fontstyle, const char* ch, u8* nbByte) {
  u8 n = 0;
  u16 w = 0;
  if (ch != nullptr && ch[0] != 0) {
    u16 code;
    n = kdx_DecodeChar(reinterpret_cast<const u8*>(ch), 4, &code);
    w = kdx_CharWidth(fontsize, fontstyle, code);
  }
  // A null or empty string gives 0 bytes and width 0, so a caller stepping by *nbByte has to stop
  // on 0.
  if (nbByte != nullptr) *nbByte = n;
  return w;
}

u32 kreGetTextWidth(u8 size, u8 style, const u8* text, u16 start, u16 count) {
  if (text == nullptr) return 0;
  // start and count are bytes, and count 0 means up to the terminator. The sum is made in 32 bits
  // so that it cannot wrap.
  u32 end = count == 0 ? 0xFFFFFFFFu : static_cast<u32>(start) + count;
  // start may lie beyond the terminator, so the bytes before it are checked first; such a start
  // gives width 0.
  for (u32 i = 0; i < start; ++i) {
    if (text[i] == 0) return 0;
  }
  u32 sum = 0;
  for (u32 pos = start; pos < end && text[pos] != 0;) {
    u16 code;
    u32 avail = 0;
    while (avail < 4 && pos + avail < end && text[pos + avail] != 0) ++avail;
    pos += kdx_DecodeChar(text + pos, avail, &code);
    sum += kdx_CharWidth(size, style, code);
  }
  return sum;
}

// The result is a number of bytes, not of characters. It is 1 at a line break, which lets the
// character wrap record the break as a line, and 0 when the first character is already too wide.
u16 kreGetEnableNbChar(s32 width, u8 size, u8 style, const u8* text) {
  if (text == nullptr || text[0] == 0 || text[0] == '\n' || text[0] == '\r') return 1;
  u32 pos = 0;
  s32 sum = 0;
  // pos is at most 0xFFFB here, so adding a character of up to four bytes still fits the 16-bit
  // result.
  while (text[pos] != 0 && text[pos] != '\n' && text[pos] != '\r' && pos < 0xFFFC) {
    u16 code;
    u32 avail = 0;
    while (avail < 4 && text[pos + avail] != 0) ++avail;
    const u8 n = kdx_DecodeChar(text + pos, avail, &code);
    sum += kdx_CharWidth(size, style, code);
    // Leaves before pos moves, so the character that overflows is not counted: ASCII characters 4
    // wide in a width of 10 sum to 4, 8, 12 and give 2.
    if (sum > width) break;
    pos += n;
  }
  return static_cast<u16>(pos);
}

// Returns 0 at a line break or at one of the marks 0x81 and 0x82, so a caller has to step over
// these itself.
u16 kreGetWordLength(u8 fontsize, u8 fontstyle, const char* str, u16* WordWidth) {
  const u8* p = reinterpret_cast<const u8*>(str);
  u32 pos = 0, width = 0;
  if (p != nullptr && p[0] == ' ') {
    pos = 1;
    width = kdx_CharWidth(fontsize, fontstyle, ' ');
  } else if (p != nullptr) {
    while (pos < 0xFFFC) {
      const u8 b = p[pos];
      if (b == 0 || b == ' ' || b == '\n' || b == '\r' || b == 0x81 || b == 0x82) break;
      u16 code;
      u32 avail = 0;
      while (avail < 4 && p[pos + avail] != 0) ++avail;
      const u8 n = kdx_DecodeChar(p + pos, avail, &code);
      // The byte test above catches the marks as single raw bytes; this one catches their two-byte
      // UTF-8 form.
      if (code == 0x0081 || code == 0x0082) break;
      width += kdx_CharWidth(fontsize, fontstyle, code);
      pos += n;
      // Tested after the hyphen has been added, so "well-known" splits into "well-" and "known".
      if (code == '-') break;
    }
  }
  if (WordWidth != nullptr) *WordWidth = static_cast<u16>(width > 0xFFFF ? 0xFFFF : width);
  return static_cast<u16>(pos);
}

// ---------------------------------------------------------------- UTF-8

s32 UTF8DecodeOneChar(const u8* src, u16* dst) {
  const u8 b0 = src[0];
  if (b0 < 0x80) {
    *dst = b0;
    return 1;
  }
  if ((b0 & 0xE0) == 0xC0) {
    *dst = static_cast<u16>((b0 & 0x1F) << 6 | (src[1] & 0x3F));
    return 2;
  }
  // The cast to 16 bits drops the marker bits of the lead byte: E4 B8 AD gives 0x4000 | 0x0E00 |
  // 0x2D = 0x4E2D.
  if ((b0 & 0xF0) == 0xE0) {
    *dst = static_cast<u16>(b0 << 12 | (src[1] & 0x3F) << 6 | (src[2] & 0x3F));
    return 3;
  }
  *dst = ' ';
  // Only one byte is used up, so a four-byte sequence comes out as four spaces.
  return 1;
}

u16 UTF8Decode(const u8* src, u16* dst, u16 length) {
  if (length == 0 || src == nullptr || dst == nullptr) return 0;
  u32 pos = 0;
  u16 n = 0;
  // A zero byte does not end the loop; only length and the 160-character limit do. dst needs one
  // unit more than the characters decoded, for the closing zero.
  while (pos < length && n < KDX_DECODE_MAX) {
    const u32 avail = length - pos;
    u32 used;
    if (gv_kdxEditorT9Mode == 4) {
      // A sequence cut by the end of the bytes given decodes from zeros.
      u8 tmp[3] = {};
      std::memcpy(tmp, src + pos, avail < 3 ? avail : 3);
      used = static_cast<u32>(UTF8DecodeOneChar(tmp, &dst[n]));
    } else {
      used = kdx_DecodeChar(src + pos, avail, &dst[n]);
    }
    ++n;
    pos += used;
  }
  dst[n] = 0;
  return n;
}

namespace {
// One UCS-2 code as UTF-8; its byte count.
u8 EncodeOne(u16 c, u8* out) {
  if (c < 0x80) {
    out[0] = static_cast<u8>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<u8>(0xC0 | c >> 6);
    out[1] = static_cast<u8>(0x80 | (c & 0x3F));
    return 2;
  }
  out[0] = static_cast<u8>(0xE0 | c >> 12);
  out[1] = static_cast<u8>(0x80 | (c >> 6 & 0x3F));
  out[2] = static_cast<u8>(0x80 | (c & 0x3F));
  return 3;
}

// UTF-8 of the big-endian units of src into out, at most cap bytes before
// the terminator; the bytes written.
u32 EncodeUnits(const u8* src, u16 nbytes, u8* out, u32 cap) {
  // src and out must not overlap, since a two-byte unit can become three bytes. out needs cap + 1
  // bytes for the zero.
  u32 o = 0;
  if (nbytes == 1) {
    u8 tmp[3];
    const u8 n = EncodeOne(src[0], tmp);
    if (n <= cap) std::memcpy(out, tmp, n), o = n;
  } else {
    // The last byte of an odd count above 1 is left out.
    for (u32 i = 0; i + 1 < nbytes; i += 2) {
      u8 tmp[3];
      const u8 n = EncodeOne(static_cast<u16>(src[i] << 8 | src[i + 1]), tmp);
      if (o + n > cap) break;
      std::memcpy(out + o, tmp, n);
      o += n;
    }
  }
  out[o] = 0;
  return o;
}
}  // namespace

void UTF8Encode(u8* buf, u16 nbytes) {
  if (buf == nullptr) return;
  if (nbytes == 0) {
    buf[0] = 0;
    return;
  }
  u8* pl_Copy = static_cast<u8*>(RtkGetMemory(nbytes));
  std::memcpy(pl_Copy, buf, nbytes);
  EncodeUnits(pl_Copy, nbytes, buf, 3u * nbytes);
  RtkReleaseMemory(pl_Copy);
}

s32 ConvUCS2UTF8(u8* buf, u16 nbytes) {
  if (buf == nullptr) return 0;
  // Static, so one call has to finish before another starts.
  static u8 a_Work[KDX_CONV_BUF];
  const u32 n = EncodeUnits(buf, nbytes, a_Work, KDX_CONV_BUF - 1);
  std::memcpy(buf, a_Work, n + 1);
  return static_cast<s32>(n);
}

s32 strlenutf8(const u8* s, u16 nbytes) {
  if (s == nullptr) return 0;
  s32 n = 0;
  for (u32 i = 0; i < nbytes && n < KDX_DECODE_MAX; ++n) {
    const u8 b = s[i];
    // Steps by the lead byte alone, as UTF8DecodeOneChar does: E4 B8 AD 41 counts 2. A sequence
    // cut off by nbytes still counts as one character.
    i += (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 1;
  }
  return n;
}
