// GSM default alphabet, unpacked.
#include "uni0int.h"

namespace {

// Converts between UCS-2 characters and unpacked GSM codes, one code to a byte, through the shared
// lookup tables and a Greek table built here at compile time. Two classifiers feed the string
// check, the septet counter and the encoders: one refuses characters that need an escape, the
// other marks them by setting bit 7. Both decoders run one loop that resolves escape pairs and
// passes each character to a callback.
struct t_uni_Greek {
  ucs2 v_Char;
  u8 v_Code;
};
// Greek capitals of the default alphabet that have no Latin look-alike.
constexpr t_uni_Greek a_uni_Greek[] = {
    {0x0393, 0x13}, {0x0394, 0x10}, {0x0398, 0x19}, {0x039B, 0x14}, {0x039E, 0x1A},
    {0x03A0, 0x16}, {0x03A3, 0x18}, {0x03A6, 0x12}, {0x03A8, 0x17}, {0x03A9, 0x15},
};
constexpr ucs2 UNI_EURO = 0x20AC;

// The Greek capitals' codes by character from U+0393, 0xFF where none.
constexpr ucs2 UNI_GREEK_FIRST = 0x0393, UNI_GREEK_LAST = 0x03A9;
struct t_uni_GreekTab {
  u8 a_Code[UNI_GREEK_LAST - UNI_GREEK_FIRST + 1];
};
constexpr t_uni_GreekTab uni_MakeGreekTab() {
  t_uni_GreekTab t{};
  // Filled with 0xFF first, since the zeros of t{} would read as GSM code 0, which is '@'. U+0394
  // then lands at index 1 with code 0x10.
  for (u8& c : t.a_Code) c = 0xFF;
  for (const t_uni_Greek& g : a_uni_Greek) t.a_Code[g.v_Char - UNI_GREEK_FIRST] = g.v_Code;
  return t;
}
constexpr t_uni_GreekTab s_uni_GreekTab = uni_MakeGreekTab();

u16 uni_GreekCode(ucs2 c) {
  if (c < UNI_GREEK_FIRST || c > UNI_GREEK_LAST) return UI_NOT_GSM;
  const u8 g = s_uni_GreekTab.a_Code[c - UNI_GREEK_FIRST];
  return g != 0xFF ? u16{g} : UI_NOT_GSM;
}

}  // namespace

u16 uni_Ucs2Len(const ucs2* s, u16 vp_Max) {
  u16 n = 0;
  while (n < vp_Max && s[n] != 0) ++n;
  return n;
}

ucs2 uni_ExtChar(u8 vp_Code) {
  // The mask keeps the index inside 128 entries. A zero entry means the escape has no character of
  // its own, so the plain character of the same code is used.
  const ucs2 c = ui_EXT_GsmToUnicodeTab[vp_Code & 0x7F];
  return c != 0 ? c : ui_GsmToUnicodeTab[vp_Code & 0x7F];
}

u16 UI_IsGsmChar(ucs2 code) {
  if (code == 0) return 0;
  if (code > 0xFF) return uni_GreekCode(code);
  const u8 g = ui_UnicodeToGsmTab[code];
  // Table values from 0x80 up are refused here, so a successful result fits one septet.
  return g < 0x80 ? u16{g} : UI_NOT_GSM;
}

u16 UI_IsGsmChar_Quorv(ucs2 code) {
  if (code == 0) return 0;
  // Bit 7 marks an escape form: 0xE5 stands for the escape followed by 0x65.
  if (code == UNI_EURO) return 0x80 | 0x65;
  if (code > 0xFF) return uni_GreekCode(code);
  const u8 g = ui_UnicodeToGsmTab[code];
  if (g == UI_NO_GSM) return UI_NOT_GSM;
  // Code 0 is returned as 0x80, which leaves 0 free to mean the end of the text.
  return g == 0 ? u16{0x80} : u16{g};
}

u16 UI_IsGsm7BitChar_Quorv(ucs2 code) {
  const u16 g = UI_IsGsmChar(code);
  return g == 0 && code != 0 ? u16{0x80} : g;
}

u16 UI_IsGsmString(const ucs2* pStr, u16 len) {
  if (pStr == nullptr) return 0;
  if (len == 0) len = uni_Ucs2Len(pStr, 0xFFFF);
  u16 g = 0;
  for (u16 i = 0; i < len; ++i) {
    g = UI_IsGsmChar_Quorv(pStr[i]);
    if (g == UI_NOT_GSM) return UI_NOT_GSM;
  }
  // The result is the code of the last character, not a count; it is 0 for an empty string.
  return g;
}

bool uni_CountSeptets(const ucs2* s, u16 n, bool vp_Escapes, u32* pp_Septets) {
  u32 k = 0;
  for (u16 i = 0; i < n && s[i] != 0; ++i) {
    if (vp_Escapes) {
      const u16 g = UI_IsGsmChar_Quorv(s[i]);
      k += g >= 0x81 && g <= 0xFFFE ? 2 : 1;
    } else {
      // On failure the caller's count is left unwritten. Only this branch can fail.
      if (UI_IsGsmChar(s[i]) == UI_NOT_GSM) return false;
      ++k;
    }
  }
  *pp_Septets = k;
  return true;
}

namespace {

// Unpacked GSM to characters; vp_Put stores character n.
template <typename Put>
u16 uni_GsmDecode(const u8* StrIn, u16 Outlength, u16 Inlength, Put vp_Put) {
  if (Outlength == 0) Outlength = Inlength;
  u16 n = 0;
  for (u16 i = 0; StrIn != nullptr && i < Inlength && n < Outlength; ++i) {
    const u8 b = StrIn[i];
    if (b > 0x7F) break;
    if (b == UI_GSM_ESCAPE) {
      // An escape at the end of the input, or before a byte above 0x7F, ends the text without
      // giving a character.
      if (i + 1 >= Inlength || StrIn[i + 1] > 0x7F) break;
      vp_Put(n++, uni_ExtChar(StrIn[++i]));
    } else {
      vp_Put(n++, ui_GsmToUnicodeTab[b]);
    }
  }
  return n;
}

}  // namespace

u16 UI_GsmToUnicode(ucs2* StrOut, const u8* StrIn, u16 Outlength, u16 Inlength) {
  const u16 n = uni_GsmDecode(StrIn, Outlength, Inlength, [&](u16 k, ucs2 c) { StrOut[k] = c; });
  // Written even when the output is full, so StrOut needs one element beyond the character limit.
  StrOut[n] = 0;
  return n;
}

u16 UI_GsmToAscii(u8* StrOut, const u8* StrIn, u16 Outlength, u16 Inlength) {
  const u16 n = uni_GsmDecode(StrIn, Outlength, Inlength,
                              [&](u16 k, ucs2 c) { StrOut[k] = c > 0xFF ? u8{' '} : static_cast<u8>(c); });
  StrOut[n] = 0;
  return n;
}

u16 UI_UnicodeToGsm(u8* StrOut, const ucs2* StrIn, u16 Outlength, u16 Inlength) {
  // With no input length, the text ends at its 0 character or when the output is full.
  if (Inlength == 0) Inlength = Outlength;
  u16 n = 0;
  for (u16 i = 0; StrIn != nullptr && i < Inlength && n < Outlength && StrIn[i] != 0; ++i) {
    if (n == UNI_MAX_COUNT) return UI_NOT_GSM;
    const u16 g = UI_IsGsmChar(StrIn[i]);
    // Codes stored so far stay in StrOut; the alpha identifier functions then write a UCS2 form
    // over them.
    if (g == UI_NOT_GSM) return UI_NOT_GSM;
    StrOut[n++] = static_cast<u8>(g);
  }
  // 0 is a valid code here, so the end mark is 0xFF, and it is left out when the codes fill the
  // output.
  if (n < Outlength) StrOut[n] = 0xFF;
  return n;
}

u16 UI_UnicodeToGsm_Quorv(u8* StrOut, const ucs2* StrIn, u16 Outlength, u16 Inlength) {
  if (Inlength == 0) Inlength = Outlength;
  u16 n = 0;
  for (u16 i = 0; StrIn != nullptr && i < Inlength && n < Outlength && StrIn[i] != 0; ++i) {
    if (n == UNI_MAX_COUNT) return UI_NOT_GSM;
    const u16 g = UI_IsGsmChar_Quorv(StrIn[i]);
    StrOut[n++] = g == UI_NOT_GSM ? u8{'?'} : static_cast<u8>(g);
  }
  // 0 can end this form because code 0 was stored as 0x80.
  if (n < Outlength) StrOut[n] = 0;
  return n;
}

u16 UI_AsciiToGsm(u8* StrOut, const u8* StrIn, u16 Outlength, u16 Inlength) {
  if (Inlength == 0) Inlength = Outlength;
  u16 n = 0;
  for (u16 i = 0; StrIn != nullptr && i < Inlength && n < Outlength && StrIn[i] != 0; ++i) {
    if (n == UNI_MAX_COUNT) return UI_NOT_GSM;
    const u8 g = ui_UnicodeToGsmTab[StrIn[i]];
    StrOut[n++] = g < 0x80 ? g : u8{'.'};
  }
  if (n < Outlength) StrOut[n] = 0xFF;
  return n;
}
