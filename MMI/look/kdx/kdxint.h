// The text engine's calls between its files.
#pragma once

#include "kdx.h"

// One character from at most avail bytes (the conversion library's rules);
// the bytes taken, at least 1.
u8 kdx_DecodeChar(const u8* p, u32 avail, u16* code);
// Bytes of the character at p (0 at the terminator).
u8 kdx_CharBytes(const u8* p);
// Width of a code, U+0081 measured as U+00B7.
u16 kdx_CharWidth(u8 size, u8 style, u16 code);
// Bytes from the start of str that fit in width pixels, line breaks
// included, cut at a whole character.
u16 kdx_FitBytes(const char* str, u32 width, u8 size, u8 style);
// A pool copy of the first n bytes of src, zero-terminated, with room for
// extra more bytes.
char* kdx_PoolCopy(const char* src, u32 n, u32 extra);
// Bytes of the text, at most 0xFFF0.
u16 kdx_Length(const char* str);
