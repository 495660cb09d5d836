// Length-prefixed UCS-2, the large-glyph test and the best set and encoding.
#include "str0int.h"

// Handles the character count that heads a UCS-2 string, tests text for large glyphs, and picks a
// character set and encoding that can carry a text. The prefix counts characters while callers
// work in bytes, so reading doubles and writing halves: a prefix of 5 reads as 10. A null string
// reads as 0.
u16 str06_ExtractLenFromUcs2WithLen(const u8* pp_InputString) {
  if (pp_InputString == nullptr) return 0;
  return static_cast<u16>(str_Char(pp_InputString) * 2);
}

void str07_AddLenToUcs2WithLen(u8* pp_InputString, u16 vp_StringLen) {
  if (pp_InputString != nullptr) str_PutChar(pp_InputString, static_cast<u16>(vp_StringLen / 2));
}

u8 str08_Ucs2StringNeedZoom(const u16* pp_InputString, u16 vp_InputStringLength) {
  if (pp_InputString == nullptr || vp_InputStringLength == 0) {
    stp1_00SysError(STR_BAD_PARAMETER, str_Code(0x08, 0));
    return 2;
  }
  // The length is in bytes, hence the halving; one matching character settles the answer.
  for (u16 i = 0; i < vp_InputStringLength / 2; ++i) {
    const u16 c = pp_InputString[i];
    if ((c >= 0x0E00 && c <= 0x0E70) || (c >= 0x3000 && c <= 0x303F) || (c >= 0x4E00 && c <= 0x9FAF)) return 1;
  }
  return 0;
}

u8 str57_SearchOptimumCharsetEncoding(const u8* pp_InputString, u8* pp_OptimumCharset, u8* pp_OptimumEncoding) {
  if (pp_InputString == nullptr || pp_OptimumCharset == nullptr || pp_OptimumEncoding == nullptr) {
    stp1_00SysError(STR_BAD_PARAMETER, str_Code(0x57, 0));
    return 1;
  }
  u8 vl_Set = STR_CHARSET_ISO88591;
  u8 vl_Enc = STR_ENC_NONE;
  const u16 n = str_Char(pp_InputString);
  // Both results only ever move up from their defaults, so the scan ends once both have changed.
  for (u16 i = 0; i < n && !(vl_Set == STR_CHARSET_UTF8 && vl_Enc == STR_ENC_QUOPRINT); ++i) {
    const u8* c = pp_InputString + 2 + 2 * i;
    u8 a_Bytes[3];
    u16 vl_Column = 0;
    u16 k = 1;
    if (str_Char(c) > 0xFF) {
      vl_Set = STR_CHARSET_UTF8;
      k = str33_EncCharToUtf8(c, &vl_Column, a_Bytes);
    } else {
      a_Bytes[0] = c[1];
    }
    for (u16 j = 0; j < k; ++j) {
      if (str81_CvtCharLenToQuoPrint(&a_Bytes[j]) == 3) vl_Enc = STR_ENC_QUOPRINT;
    }
  }
  *pp_OptimumCharset = vl_Set;
  *pp_OptimumEncoding = vl_Enc;
  return 0;
}
