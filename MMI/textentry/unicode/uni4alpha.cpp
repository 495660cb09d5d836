// SIM alpha identifiers: the GSM form and the UCS2 forms 0x80, 0x81, 0x82.
#include <cstring>

#include "uni0int.h"

namespace {

// The count byte of the compressed forms and the variant 0x80 form.
constexpr u16 UNI_MAX_FORM_CHARS = 255;

inline u16 uni_Min(u32 a, u32 b) { return static_cast<u16>(a < b ? a : b); }

// Characters of the input: srclength 0 means up to the 0 character.
u16 uni_SourceLen(const ucs2* s, u16 srclength) {
  return srclength == 0 ? uni_Ucs2Len(s, 0xFFFF) : uni_Ucs2Len(s, srclength);
}

// n characters big-endian at t; apart buffers without reloads, the
// characters read after each store where they overlap.
void uni_PutBe16Run(u8* t, const ucs2* s, u16 n) {
  const auto* b = reinterpret_cast<const u8*>(s);
  if (t + 2 * n <= b || b + 2 * n <= t) {
    u8* __restrict o = t;
    const ucs2* __restrict c = s;
    for (u16 i = 0; i < n; ++i) {
      o[2 * i] = static_cast<u8>(c[i] >> 8);
      o[2 * i + 1] = static_cast<u8>(c[i]);
    }
    return;
  }
  for (u16 i = 0; i < n; ++i) rtk_PutBe16(t + 2 * i, s[i]);
}

u16 uni_Write80(u8* t, const ucs2* s, u16 tarlength, u16 n);

// The 0x80 form of the characters before the first 0 of at most vp_Bound
// (all of them inside the input), the length not known before: found as
// written, 8 at a time where the output is apart from the input.
u16 uni_Write80Until0(u8* t, const ucs2* s, u16 tarlength, u16 vp_Bound) {
  if (tarlength < 1) return 0;
  const u16 vl_Cap = uni_Min(vp_Bound, (tarlength - 1) / 2);
  const auto* b = reinterpret_cast<const u8*>(s);
  if (!(t + 1 + 2 * vl_Cap <= b || b + 2 * vl_Cap <= t)) {
    return uni_Write80(t, s, tarlength, uni_Ucs2Len(s, vp_Bound));
  }
  t[0] = UCS2_ID_80;
  u8* const o = t + 1;
  u16 i = 0;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  typedef u16 t_uni_V8 __attribute__((vector_size(16)));
  for (; i + 16 <= vl_Cap; i = static_cast<u16>(i + 16)) {
    t_uni_V8 v, u;
    std::memcpy(&v, s + i, sizeof v);
    std::memcpy(&u, s + i + 8, sizeof u);
    const t_uni_V8 z = (v == 0) | (u == 0);
    u64 a_Z[2];
    std::memcpy(a_Z, &z, sizeof a_Z);
    if ((a_Z[0] | a_Z[1]) != 0) break;
    const t_uni_V8 w = v << 8 | v >> 8, x = u << 8 | u >> 8;
    std::memcpy(o + 2 * i, &w, sizeof w);
    std::memcpy(o + 2 * i + 16, &x, sizeof x);
  }
#endif
  for (; i < vl_Cap && s[i] != 0; ++i) rtk_PutBe16(o + 2 * i, s[i]);
  return static_cast<u16>(1 + 2 * i);
}

u16 uni_Write80(u8* t, const ucs2* s, u16 tarlength, u16 n) {
  if (tarlength < 1) return 0;
  n = uni_Min(n, (tarlength - 1) / 2);
  t[0] = UCS2_ID_80;
  uni_PutBe16Run(t + 1, s, n);
  return static_cast<u16>(1 + 2 * n);
}

u16 uni_Write80Quorv(u8* t, const ucs2* s, u16 tarlength, u16 n) {
  if (tarlength < 2) return 0;
  n = uni_Min(uni_Min(n, (tarlength - 2) / 2), UNI_MAX_FORM_CHARS);
  t[0] = UCS2_ID_80;
  t[1] = static_cast<u8>(n);
  uni_PutBe16Run(t + 2, s, n);
  return static_cast<u16>(2 + 2 * n);
}

// 0x81 (header 3) or 0x82 (header 4): a GSM code or 0x80 + offset from base.
u16 uni_WriteCompressed(u8* t, const ucs2* s, u16 tarlength, u16 n, u8 vp_Mode, ucs2 vp_Page) {
  const u16 vl_Head = vp_Mode == UCS2MODE_COMPRESS81 ? 3 : 4;
  if (tarlength < vl_Head) return 0;
  n = uni_Min(uni_Min(n, tarlength - vl_Head), UNI_MAX_FORM_CHARS);
  ucs2 vl_Base = vp_Page;
  t[0] = vp_Mode == UCS2MODE_COMPRESS81 ? UCS2_ID_81 : UCS2_ID_82;
  t[1] = static_cast<u8>(n);
  if (vp_Mode == UCS2MODE_COMPRESS81) {
    t[2] = static_cast<u8>((vp_Page & 0x7F80) >> 7);
    vl_Base = static_cast<ucs2>(t[2] << 7);
  } else {
    rtk_PutBe16(t + 2, vp_Page);
  }
  for (u16 i = 0; i < n; ++i) {
    const u16 g = UI_IsGsmChar(s[i]);
    t[vl_Head + i] = g != UI_NOT_GSM ? static_cast<u8>(g) : static_cast<u8>(0x80 + (s[i] - vl_Base));
  }
  return static_cast<u16>(vl_Head + n);
}

u16 uni_ConvertToUCS2(u8* target, const ucs2* source, u16 tarlength, u16 srclength, u8 mode, bool vp_Quorv) {
  if (target == nullptr || source == nullptr) return 0;
  const u16 n = uni_SourceLen(source, srclength);
  ucs2 vl_Page = 0;
  if (mode == UCS2MODE_FORSMS) {
    const u16 k = tarlength == 0 ? 0 : uni_Min(n, (tarlength - 1) / 2);
    for (u16 i = 0; i < k; ++i) rtk_PutBe16(target + 2 * i, source[i]);
    return static_cast<u16>(2 * k);
  }
  if (mode != UCS2MODE_NOCOMPRESS) {
    // A compressed form is used only when the text fits it.
    const u8 vl_Found = UI_FindUCS2Mode(source, n, &vl_Page);
    if (mode == UCS2MODE_AUTO || vl_Found == UCS2MODE_NOCOMPRESS ||
        (mode == UCS2MODE_COMPRESS81 && vl_Found != UCS2MODE_COMPRESS81)) {
      mode = vl_Found;
    }
  }
  if (mode == UCS2MODE_COMPRESS81 || mode == UCS2MODE_COMPRESS82) {
    return uni_WriteCompressed(target, source, tarlength, n, mode, vl_Page);
  }
  return vp_Quorv ? uni_Write80Quorv(target, source, tarlength, n) : uni_Write80(target, source, tarlength, n);
}

// A data byte of the compressed forms (GSM below 0x80, escapes included).
template <typename Put>
void uni_ReadCompressed(const u8* d, u16 n, ucs2 vp_Base, bool vp_81, Put vp_Put) {
  for (u16 i = 0; i < n; ++i) {
    const u8 b = d[i];
    if (b >= 0x80) {
      if (!vp_Put(static_cast<ucs2>(vp_81 ? vp_Base + (b & 0x7F) : vp_Base + (b - 0x80)))) return;
    } else if (b == UI_GSM_ESCAPE) {
      if (i + 1 >= n || d[i + 1] >= 0x80) return;
      if (!vp_Put(uni_ExtChar(d[++i]))) return;
    } else {
      if (!vp_Put(ui_GsmToUnicodeTab[b])) return;
    }
  }
}

// A UCS2 form of srclength bytes whose id is vp_Id (0x80, 0x81, 0x82);
// only characters inside srclength are taken.
template <typename Put>
void uni_ReadForm(u8 vp_Id, const u8* s, u16 srclength, Put vp_Put);

// Big-endian characters until 0xFFFF.
template <typename Put>
void uni_ReadPlain(const u8* d, u16 n, Put vp_Put) {
  for (u16 i = 0; i < n; ++i) {
    const ucs2 c = rtk_GetBe16(d + 2 * i);
    if (c == 0xFFFF || !vp_Put(c)) return;
  }
}

template <typename Put>
void uni_ReadForm(u8 vp_Id, const u8* s, u16 srclength, Put vp_Put) {
  if (vp_Id == UCS2_ID_80 && srclength >= 1) {
    uni_ReadPlain(s + 1, (srclength - 1) / 2, vp_Put);
  } else if (vp_Id == UCS2_ID_81 && srclength >= 3) {
    uni_ReadCompressed(s + 3, uni_Min(s[1], srclength - 3), static_cast<ucs2>(s[2] << 7), true, vp_Put);
  } else if (vp_Id == UCS2_ID_82 && srclength >= 4) {
    uni_ReadCompressed(s + 4, uni_Min(s[1], srclength - 4), rtk_GetBe16(s + 2), false, vp_Put);
  }
}

// Runs a decoder into target (at most tarlength characters, a 0 when room
// remains); the characters written.
template <typename Decode>
u16 uni_Collect(ucs2* target, u16 tarlength, Decode vp_Decode) {
  u16 n = 0;
  vp_Decode([&](ucs2 c) {
    if (n >= tarlength) return false;
    target[n++] = c;
    return true;
  });
  if (n < tarlength) target[n] = 0;
  return n;
}

}  // namespace

namespace {

// The form of the characters before the first 0 of at most n (n >= 1, the
// first not 0).
u8 uni_FindMode(const ucs2* str, u16 n, ucs2* Page) {
  bool vl_Any = false;
  ucs2 vl_Min = 0, vl_Max = 0;
  for (u16 i = 0; i < n && str[i] != 0; ++i) {
    const ucs2 c = str[i];
    if (UI_IsGsmChar(c) != UI_NOT_GSM) continue;
    if (!vl_Any || c < vl_Min) vl_Min = c;
    if (!vl_Any || c > vl_Max) vl_Max = c;
    vl_Any = true;
    if (vl_Max - vl_Min >= 128) {
      *Page = 0;
      return UCS2MODE_NOCOMPRESS;
    }
  }
  if (!vl_Any) return UCS2MODE_NOCOMPRESS;
  *Page = vl_Min;
  if ((vl_Min >> 7) == (vl_Max >> 7) && vl_Max < 0x8000) return UCS2MODE_COMPRESS81;
  return UCS2MODE_COMPRESS82;
}

}  // namespace

u8 UI_FindUCS2Mode(const ucs2* str, u16 length, ucs2* Page) {
  if (str == nullptr) return UCS2MODE_NONE;
  const u16 n = uni_SourceLen(str, length);
  if (n == 0) return UCS2MODE_NONE;
  return uni_FindMode(str, n, Page);
}

u16 UI_ConvertUnicodeToUCS2(u8* target, const ucs2* source, u16 tarlength, u16 srclength, u8 mode) {
  return uni_ConvertToUCS2(target, source, tarlength, srclength, mode, false);
}

u16 UI_ConvertUnicodeToUCS2Quorv(u8* target, const ucs2* source, u16 tarlength, u16 srclength, u8 mode) {
  return uni_ConvertToUCS2(target, source, tarlength, srclength, mode, true);
}

u16 UI_ConvertUnicodeToAlphaID(u8* strOut, const ucs2* strIn, u16 Outlength, u16 Inlength) {
  if (strIn == nullptr) return 0;
  if (Inlength != 0 && strIn[0] != 0 && strOut != nullptr) {
    // A given length: every pass stops at the first 0 itself, and the
    // 0x80 form is written as the length is found.
    const u16 r = UI_UnicodeToGsm(strOut, strIn, Outlength, Inlength);
    if (r != UI_NOT_GSM) return r;
    ucs2 vl_Page = 0;
    const u8 vl_Mode = uni_FindMode(strIn, Inlength, &vl_Page);
    if (vl_Mode == UCS2MODE_NOCOMPRESS) return uni_Write80Until0(strOut, strIn, Outlength, Inlength);
    return uni_WriteCompressed(strOut, strIn, Outlength, uni_Ucs2Len(strIn, Inlength), vl_Mode, vl_Page);
  }
  const u16 n = uni_SourceLen(strIn, Inlength);
  const u16 r = UI_UnicodeToGsm(strOut, strIn, Outlength, n == 0 ? 1 : n);
  return r != UI_NOT_GSM ? r : UI_ConvertUnicodeToUCS2(strOut, strIn, Outlength, n, UCS2MODE_AUTO);
}

u16 UI_ConvertUnicodeToAlphaIDQuorv(u8* strOut, const ucs2* strIn, u16 Outlength, u16 Inlength) {
  if (strIn == nullptr) return 0;
  const u16 n = uni_SourceLen(strIn, Inlength);
  const u16 r = UI_UnicodeToGsm(strOut, strIn, Outlength, n == 0 ? 1 : n);
  return r != UI_NOT_GSM ? r : UI_ConvertUnicodeToUCS2Quorv(strOut, strIn, Outlength, n, UCS2MODE_AUTO);
}

u16 UI_ConvertUTF8ToAlphaID(u8* strOut, const utf8* strIn, u16 Outlength, u16 Inlength) {
  if (strIn == nullptr) return 0;
  if (Inlength == 0) {
    while (Inlength < UI_TEMP_CHARS && strIn[Inlength] != 0) ++Inlength;
  }
  if (Inlength > UI_TEMP_CHARS) {
    // Cut at a character boundary.
    Inlength = UI_TEMP_CHARS;
    while (Inlength > 0 && (strIn[Inlength] & 0xC0) == 0x80) --Inlength;
  }
  const u16 n = UTF8toUCS2(strIn, Inlength, TempBufferUCS);
  return UI_ConvertUnicodeToAlphaID(strOut, TempBufferUCS, Outlength, n == 0 ? 1 : n);
}

u16 UI_ConvertAsciiToAlphaID(u8* strOut, const u8* strIn, u16 Outlength, u16 Inlength) {
  if (strIn != nullptr && Inlength == 0) {
    while (Inlength < 0xFFFF && strIn[Inlength] != 0) ++Inlength;
  }
  if (strIn == nullptr || Inlength == 0) {
    if (Outlength > 0) strOut[0] = 0xFF;
    return 0;
  }
  // Alpha identifiers are short: the first 255 characters are widened.
  ucs2 a_Wide[UNI_MAX_FORM_CHARS + 1];
  u16 n = 0;
  while (n < Inlength && n < UNI_MAX_FORM_CHARS && strIn[n] != 0) {
    a_Wide[n] = strIn[n];
    ++n;
  }
  a_Wide[n] = 0;
  return UI_ConvertUnicodeToAlphaID(strOut, a_Wide, Outlength, n);
}

u16 UI_ConvertUCS2ToUnicode(ucs2* target, const u8* source, u16 tarlength, u16 srclength) {
  if (target == nullptr || source == nullptr || srclength == 0) return 0;
  // The form is told by the low nibble of the first byte.
  const u8 vl_Id = static_cast<u8>(0x80 | (source[0] & 0x0F));
  return uni_Collect(target, tarlength, [&](auto put) { uni_ReadForm(vl_Id, source, srclength, put); });
}

u16 UI_ConvertUCS2ToUnicodeQuorv(ucs2* target, const u8* source, u16 tarlength, u16 srclength) {
  if (target == nullptr || source == nullptr || srclength == 0) return 0;
  return uni_Collect(target, tarlength, [&](auto put) {
    if (source[0] < 0x80) {
      uni_ReadPlain(source, srclength / 2, put);
    } else if (source[0] == UCS2_ID_80) {
      if (srclength >= 2) uni_ReadPlain(source + 2, uni_Min(source[1], (srclength - 2) / 2), put);
    } else {
      uni_ReadForm(source[0], source, srclength, put);
    }
  });
}

u16 UI_ConvertAlphaIDToUnicode(ucs2* strOut, const u8* strIn, u16 Outlength, u16 Inlength) {
  if (strOut == nullptr) return 0;
  if (strIn == nullptr || Inlength == 0) {
    strOut[0] = 0;
    return 0;
  }
  if (strIn[0] >= UCS2_ID_80 && strIn[0] <= UCS2_ID_82) {
    const u16 n = UI_ConvertUCS2ToUnicode(strOut, strIn, Outlength, Inlength);
    strOut[n] = 0;
    return n;
  }
  return UI_GsmToUnicode(strOut, strIn, Outlength == 0 ? Inlength : Outlength, Inlength);
}

u16 UI_ConvertAlphaIDToUTF8(utf8* strOut, const u8* strIn, u16 Outlength, u16 Inlength) {
  if (strOut == nullptr) return 0;
  const u16 n = UI_ConvertAlphaIDToUnicode(TempBufferUCS, strIn, UI_TEMP_CHARS, Inlength);
  const u16 k = UCS2toUTF8byLen(TempBufferUCS, n, strOut, Outlength);
  if (k < Outlength) strOut[k] = 0;
  return k;
}

u16 UI_ConvertAlphaIDToAscii(u8* strOut, const u8* strIn, u16 Outlength, u16 Inlength) {
  if (strOut == nullptr) return 0;
  if (strIn == nullptr || Inlength == 0) {
    strOut[0] = 0;
    return 0;
  }
  if (strIn[0] < UCS2_ID_80 || strIn[0] > UCS2_ID_82) {
    return UI_GsmToAscii(strOut, strIn, Outlength == 0 ? Inlength : Outlength, Inlength);
  }
  // Narrowed as decoded: no buffer needed.
  u16 n = 0;
  auto put = [&](ucs2 c) {
    if (n >= Outlength) return false;
    strOut[n++] = c > 0xFF ? u8{' '} : static_cast<u8>(c);
    return true;
  };
  uni_ReadForm(strIn[0], strIn, Inlength, put);
  strOut[n] = 0;
  return n;
}
