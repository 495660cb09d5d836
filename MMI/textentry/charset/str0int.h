// Shared inside the conversion library.
#pragma once

#include <cstring>

#include "charset.h"

// The intermediate character is stored and read as one 16-bit access, so
// that a read right after a write is served from the store.
inline u16 str_Char(const u8* c) {
  u8 t[2];
  std::memcpy(t, c, 2);
  return static_cast<u16>(t[0] << 8 | t[1]);
}
inline void str_PutChar(u8* c, u16 v) {
  const u8 t[2] = {static_cast<u8>(v >> 8), static_cast<u8>(v)};
  std::memcpy(c, t, 2);
}
inline void str_CopyChar(u8* out, const u8* in) { std::memcpy(out, in, 2); }
constexpr u32 str_Code(u8 vp_Function, u8 vp_Serial) { return u32{vp_Function} << 16 | vp_Serial; }

// A byte that quoted-printable writes as "=" and two hex digits.
constexpr bool str_QpEscaped(u8 b) { return (b < 0x20 && b != 0x09) || (b >= 0x7F && b <= 0xA0) || b == '='; }

// Bounded forms of the quoted-printable length functions.
u16 str_QuoPrintUnitLen(const u8* p, u16 n);
u16 str_Utf8QuoPrintLen(const u8* p, u16 n);

// Fast runs of the string loop for plain characters, in place while more
// than STR_MAX_CHAR_BYTES of room remain: length-prefixed UCS-2 (an even
// length) to UTF-8 quoted-printable, and back. Each advances the input,
// output and room as the character-by-character loop would and stops at
// the first character it leaves to that loop; the characters done.
u16 str_QpEncodeRun(const u8* pp_In, u16 vp_Len, u16* pp_Pos, u8* pp_Out, u16* pp_Done, u16* pp_Room,
                    u16* pp_Column);
u16 str_QpDecodeRun(const u8* pp_In, u16 vp_Len, u16* pp_Pos, u8* pp_Out, u16* pp_Done, u16* pp_Room);
// strC0_CnvGenericString without the fast runs: every character through
// the three functions.
u8 str_CnvGenericStringByChar(const u8* pp_InputString, u16 vp_InputStringLength, u8* pp_OutputString,
                              u16* pp_OutputStringLength, u16 vp_OutputMaxLength,
                              const t_str_UsedFunctions* pp_UsedFct);
