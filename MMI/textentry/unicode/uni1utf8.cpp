// UTF-8 and UCS2.
#include "uni0int.h"

namespace {

// Converts between UTF-8 and 16-bit characters, and counts, walks and narrows such texts.
// uni_DecodeUtf8 reads one sequence: UTF8toUCS2byLen and UTF8toUCS2_char rely on it fully,
// UTF8toUCS2 only for what its own quick cases do not match. The encoders stop at a 0 and write no
// terminator, while the two string decoders add one beyond the count they return. Surrogates are
// treated like other 16-bit values.
inline bool uni_IsTrail(utf8 b) { return (b & 0xC0) == 0x80; }

// Must agree with uni_PutUtf8, because UCS2toUTF8byLen checks the room with this length before it
// writes.
inline u8 uni_Utf8Len(ucs2 c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : 3; }

inline u8 uni_PutUtf8(ucs2 c, utf8* t) {
  if (c < 0x80) {
    t[0] = static_cast<utf8>(c);
    return 1;
  }
  if (c < 0x800) {
    t[0] = static_cast<utf8>(0xC0 | c >> 6);
    t[1] = static_cast<utf8>(0x80 | (c & 0x3F));
    return 2;
  }
  t[0] = static_cast<utf8>(0xE0 | c >> 12);
  t[1] = static_cast<utf8>(0x80 | (c >> 6 & 0x3F));
  t[2] = static_cast<utf8>(0x80 | (c & 0x3F));
  return 3;
}

}  // namespace

u8 uni_DecodeUtf8(const utf8* s, u16 n, ucs2* c, bool vp_LeadOnError) {
  const utf8 b = s[0];
  const u8 vl_Trail = static_cast<u8>(bytesFromUTF8[b]);
  // A stray trail byte also lands here and is passed through as a character of its own.
  if (vl_Trail == 0) {
    *c = b;
    return 1;
  }
  if (vl_Trail > 3) {
    *c = '?';
    return 1;
  }
  u8 i = 1;
  while (i <= vl_Trail && i < n && uni_IsTrail(s[i])) ++i;
  if (i <= vl_Trail) {
    // Cut or broken: one character, decoding goes on at the offending byte.
    *c = vp_LeadOnError ? ucs2{b} : ucs2{'?'};
    // For 0xE4 0xB8 'x' this returns 2 with "?", or 1 with the lead byte, after which 0xB8 is
    // decoded on its own.
    return vp_LeadOnError ? 1 : i;
  }
  if (vl_Trail == 3) {
    *c = '?';  // no 16-bit form
    return 4;
  }
  u32 v = 0;
  // The bytes are summed with their marker bits, which one subtraction then removes: 0xE4 0xB8
  // 0xAD sums to 0xE6EAD, less 0xE2080 is 0x4E2D.
  for (u8 k = 0; k <= vl_Trail; ++k) v = (v << 6) + s[k];
  *c = static_cast<ucs2>(v - offsetsFromUTF8[vl_Trail]);
  return static_cast<u8>(vl_Trail + 1);
}

// No limit is checked here, so the target needs up to three bytes per character.
u16 UCS2toUTF8(const ucs2* sourceStart, u16 len, utf8* targetStart) {
  if (sourceStart == nullptr) return 0;
  if (targetStart == nullptr) return UCS2toUTF8byLen(sourceStart, len, nullptr, 0xFFFF);
  utf8* o = targetStart;
  for (u16 i = 0; i < len; ++i) {
    const ucs2 c = sourceStart[i];
    if (c < 0x80) {
      if (c == 0) break;
      *o++ = static_cast<utf8>(c);
    } else if (c < 0x800) {
      o[0] = static_cast<utf8>(0xC0 | c >> 6);
      o[1] = static_cast<utf8>(0x80 | (c & 0x3F));
      o += 2;
    } else {
      o[0] = static_cast<utf8>(0xE0 | c >> 12);
      o[1] = static_cast<utf8>(0x80 | (c >> 6 & 0x3F));
      o[2] = static_cast<utf8>(0x80 | (c & 0x3F));
      o += 3;
    }
  }
  return static_cast<u16>(o - targetStart);
}

u16 UCS2toUTF8byLen(const ucs2* sourceStart, u16 len, utf8* targetStart, u16 targetlen) {
  if (sourceStart == nullptr) return 0;
  u32 vl_Out = 0;
  for (u16 i = 0; i < len && sourceStart[i] != 0; ++i) {
    const ucs2 c = sourceStart[i];
    const u8 k = uni_Utf8Len(c);
    // Stops before a character that does not fit, so the output never ends in a partial sequence.
    if (vl_Out + k > targetlen) break;
    if (targetStart != nullptr) uni_PutUtf8(c, targetStart + vl_Out);
    vl_Out += k;
  }
  return static_cast<u16>(vl_Out);
}

u16 UTF8toUCS2(const utf8* sourceStart, u16 len, ucs2* targetStart) {
  if (targetStart == nullptr) return 0;
  u16 n = 0;
  u32 i = 0;
  while (sourceStart != nullptr && i < len) {
    const utf8 b = sourceStart[i];
    if (b < 0x80) {
      targetStart[n++] = b;
      ++i;
    } else if ((b & 0xE0) == 0xC0 && i + 1 < len && uni_IsTrail(sourceStart[i + 1])) {
      targetStart[n++] = static_cast<ucs2>((b & 0x1F) << 6 | (sourceStart[i + 1] & 0x3F));
      i += 2;
    } else if ((b & 0xF0) == 0xE0 && i + 2 < len && uni_IsTrail(sourceStart[i + 1]) &&
               uni_IsTrail(sourceStart[i + 2])) {
      targetStart[n++] =
          static_cast<ucs2>((b & 0x0F) << 12 | (sourceStart[i + 1] & 0x3F) << 6 | (sourceStart[i + 2] & 0x3F));
      i += 3;
    } else {
      // Broken or cut sequences, stray trail bytes and leads from 0xF0 up come here. At least one
      // byte is used each time, so the loop ends.
      i += uni_DecodeUtf8(sourceStart + i, static_cast<u16>(len - i), &targetStart[n++], false);
    }
  }
  targetStart[n] = 0;
  return n;
}

// targetlen leaves out the terminator, so the target needs targetlen + 1 places.
u16 UTF8toUCS2byLen(const utf8* sourceStart, u16 len, ucs2* targetStart, u16 targetlen) {
  if (targetStart == nullptr) return 0;
  u16 n = 0;
  for (u16 i = 0; sourceStart != nullptr && i < len && n < targetlen; ++n) {
    i += uni_DecodeUtf8(sourceStart + i, len - i, &targetStart[n], true);
  }
  targetStart[n] = 0;
  return n;
}

u8 UTF8toUCS2_char(ucs2* pChar, const utf8* chars) {
  if (pChar == nullptr || chars == nullptr) return 0;
  // A 0 byte ends a sequence, so the text's terminator is never passed.
  return uni_DecodeUtf8(chars, 4, pChar, true);
}

const utf8* FindNextUTF8(const utf8* chars, u8* len) {
  *len = 0;
  if (chars == nullptr || chars[0] == 0) return chars;
  const u8 vl_Trail = static_cast<u8>(bytesFromUTF8[chars[0]]);
  // The trail test comes first because the table gives a stray trail byte no followers, and it
  // would pass as a whole character.
  if (uni_IsTrail(chars[0]) || vl_Trail > 3) return chars;
  for (u8 i = 1; i <= vl_Trail; ++i) {
    // A 0 is no trail byte, so the check never reads past the terminator.
    if (!uni_IsTrail(chars[i])) return chars;
  }
  *len = static_cast<u8>(vl_Trail + 1);
  return chars + *len;
}

u16 GetNbUTF8Char(const utf8* chars, u16 len) {
  if (chars == nullptr) return 0;
  u16 n = 0;
  // Each byte that is not a trail byte starts a character, so a cut sequence still counts as one.
  for (u16 i = 0; i < len && chars[i] != 0; ++i) n += !uni_IsTrail(chars[i]);
  return n;
}

u16 GetNbUTF8Byte(const utf8* chars, u16 n) {
  if (chars == nullptr) return 0;
  u16 i = 0;
  for (u16 k = 0; k < n && chars[i] != 0; ++k) {
    // The first byte is taken whatever it is, so a stray trail byte at the start counts as a
    // character.
    ++i;
    while (chars[i] != 0 && uni_IsTrail(chars[i])) ++i;
  }
  return i;
}

// When no 0 comes within n characters, the target is left without a terminator.
void strncpy_ua(u8* dst, const ucs2* src, u16 n) {
  for (u16 i = 0; i < n; ++i) {
    dst[i] = static_cast<u8>(src[i]);
    if (src[i] == 0) break;
  }
}

void strncpy_au(ucs2* dst, const u8* src, u16 n) {
  for (u16 i = 0; i < n; ++i) {
    dst[i] = src[i];
    if (src[i] == 0) break;
  }
}

void ConvUcs2AscT9(const u16* pp_Ucs2, char* pp_Out, u32 vp_Max) {
  for (u32 i = 0; i < vp_Max && pp_Ucs2[i] != 0 && pp_Ucs2[i] != 0xFFFF; ++i) {
    pp_Out[i] = static_cast<char>(pp_Ucs2[i] & 0xFF);
  }
}
