// Shared inside the text codecs.
#pragma once

#include "unicode.h"

// Largest count of the functions with 8-bit counters.
constexpr u16 UNI_MAX_COUNT = 255;

// One UTF-8 character of at most n bytes (n >= 1); the bytes used. A cut or
// broken sequence gives "?" (or its lead byte when vp_LeadOnError).
u8 uni_DecodeUtf8(const utf8* s, u16 n, ucs2* c, bool vp_LeadOnError);
// Characters before the first 0 of at most vp_Max.
u16 uni_Ucs2Len(const ucs2* s, u16 vp_Max);
// The character of a GSM code after an escape (the default alphabet's
// when the extension table has none).
ucs2 uni_ExtChar(u8 vp_Code);
// Septets of n characters (stops at 0), escaped ones counting 2 when
// vp_Escapes; false when a character has no form.
bool uni_CountSeptets(const ucs2* s, u16 n, bool vp_Escapes, u32* pp_Septets);
