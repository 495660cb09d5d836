// Lookup helpers shared by the display sources.
#pragma once

#include "dscr.h"

// Sizes up to this one fall back to the 16-pixel normal font.
enum : u8 { DSC0_FALLBACK_LAST_SIZE = 6 };

struct t_dsc0_Subst {
  u16 code;
  bool skip;  // not drawn, measures 0
  bool cjk;   // looked up in the 16-pixel normal font
};
t_dsc0_Subst dsc0_Substitute(u16 ch);
bool dsc0_IsCjkRange(u16 ch);

struct t_dsc0_Glyph {
  const u8* glyph;  // null when not found
  u16 code;         // after substitution
  bool skip;
  bool font;  // the font id (or the CJK font) exists
  u8 size, style, height, bpp;
};
// Substitution and lookup in a font id; false when not drawn or not found.
bool dsc0_FindGlyph(u8 FontId, u16 ch, t_dsc0_Glyph* g);
u16 dsc0_SpaceWidth(u8 size, u8 style);

// Draws band data into a buffer of w x h pixels at (x, y), clipped at the
// right and bottom; nothing when (x, y) lies outside. 1-bit set bits and
// 2-bit "both planes" write both; first or second plane alone write first or
// second; clear leaves the pixel.
struct t_dsc0_Ink {
  u16 both, first, second;
};
void dsc0_BlitBands(u16* buf, int bufW, int bufH, s32 x, s32 y, const Bitmap_t& bm,
                    const t_dsc0_Ink& ink);
