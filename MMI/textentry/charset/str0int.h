// Shared inside the conversion library.
#pragma once

#include "charset.h"

inline u16 str_Char(const u8* c) { return static_cast<u16>(c[0] << 8 | c[1]); }
inline void str_PutChar(u8* c, u16 v) {
  c[0] = static_cast<u8>(v >> 8);
  c[1] = static_cast<u8>(v);
}
constexpr u32 str_Code(u8 vp_Function, u8 vp_Serial) { return u32{vp_Function} << 16 | vp_Serial; }

// Bounded forms of the quoted-printable length functions.
u16 str_QuoPrintUnitLen(const u8* p, u16 n);
u16 str_Utf8QuoPrintLen(const u8* p, u16 n);
