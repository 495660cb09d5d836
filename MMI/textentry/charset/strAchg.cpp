// Character changers between sets.
#include "str0int.h"

namespace {

// Maps one two-byte character from one set to another. A character the target cannot express
// becomes '?' with STR_CHAR_REPLACED, while a value outside the source set is also reported as an
// error. Both GsmExt directions search the same pair table before they apply their range rules, so
// a new pair serves both.
struct t_str_GsmExtPair {
  u8 v_Ascii;
  u8 v_GsmExt;
};
// Where the GsmExt coding differs from ASCII.
constexpr t_str_GsmExtPair a_str_GsmExt[] = {
    {'$', 0x02}, {'@', 0x80}, {'[', 0x90}, {'^', 0x91}, {']', 0x92}, {'\\', 0x93},
    {'_', 0x11}, {'{', 0xA2}, {'|', 0xA3}, {'}', 0xB2}, {'~', 0xEF},
};

inline u8 str_Replaced(u8* out) {
  str_PutChar(out, '?');
  return STR_CHAR_REPLACED;
}

inline u8 str_Rejected(u8* out, u8 vp_Function, u8 vp_Serial) {
  stp1_00SysError(STR_CHAR_OUT_OF_RANGE, str_Code(vp_Function, vp_Serial));
  str_PutChar(out, '?');
  return STR_CHAR_OUT_OF_RANGE;
}

}  // namespace

// str_RunOf compares against this function's address to choose the fast runs.
u8 strA2_CnvCharUcs2ToUcs2(const u8* pp_InputChar, u8* pp_OutputChar) {
  str_CopyChar(pp_OutputChar, pp_InputChar);
  return STR_OK;
}

u8 strA3_CnvCharUcs2ToIso88591(const u8* pp_InputChar, u8* pp_OutputChar) {
  // A high byte other than 0 means a value above 0xFF.
  if (pp_InputChar[0] != 0) return str_Replaced(pp_OutputChar);
  return strA2_CnvCharUcs2ToUcs2(pp_InputChar, pp_OutputChar);
}

u8 strA6_CnvCharAsciiToGsmExt(const u8* pp_InputChar, u8* pp_OutputChar) {
  const u16 c = str_Char(pp_InputChar);
  if (c > 127) return str_Rejected(pp_OutputChar, 0xA6, 6);
  // The table goes first, as '@' would otherwise pass unchanged instead of becoming 0x80.
  for (const t_str_GsmExtPair& p : a_str_GsmExt) {
    if (p.v_Ascii == c) {
      str_PutChar(pp_OutputChar, p.v_GsmExt);
      return STR_OK;
    }
  }
  if ((c >= 1 && c <= 31 && c != 0x0A && c != 0x0D) || c == 127) return str_Replaced(pp_OutputChar);
  str_PutChar(pp_OutputChar, c);
  return STR_OK;
}

u8 strA7_CnvCharGsmExtToAscii(const u8* pp_InputChar, u8* pp_OutputChar) {
  const u16 c = str_Char(pp_InputChar);
  if (c > 255) return str_Rejected(pp_OutputChar, 0xA7, 4);
  for (const t_str_GsmExtPair& p : a_str_GsmExt) {
    if (p.v_GsmExt == c) {
      str_PutChar(pp_OutputChar, p.v_Ascii);
      return STR_OK;
    }
  }
  // 0x24 and 0x5B to 0x5E are left out: the ASCII characters with those values have other codes
  // here, such as 0x02 for '$'. Both 0x11 and 0x5F give '_'.
  const bool vl_Kept = c == 0 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0x23) || (c >= 0x25 && c <= 0x5A) ||
                       c == 0x5F || (c >= 0x61 && c <= 0x7A);
  if (!vl_Kept) return str_Replaced(pp_OutputChar);
  str_PutChar(pp_OutputChar, c);
  return STR_OK;
}

u8 strA9_CnvCharIso88591ToUcs2(const u8* pp_InputChar, u8* pp_OutputChar) {
  if (pp_InputChar[0] != 0) {
    stp1_00SysError(STR_CHAR_OUT_OF_RANGE, str_Code(0xA9, 0));
    str_PutChar(pp_OutputChar, '?');
    return STR_CHAR_OUT_OF_RANGE;
  }
  return strA2_CnvCharUcs2ToUcs2(pp_InputChar, pp_OutputChar);
}
