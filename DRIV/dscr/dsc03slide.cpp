// Sliding text strips and the folded title text.
#include <cstring>

#include "dsc0font.h"
#include "dsc0mmi.h"
#include "dscr.h"

namespace {

// ScreenId is a strip slot from 0 to 3 here, not a buffer id. Whatever passes the right or bottom
// edge is cut off in dsc0_BlitBands.
void dsc0_SlideBlit(u16 x, u16 y, const Bitmap_t& bitmap, u8 ScreenId, const t_dsc0_Ink& ink) {
  int w = 0;
  u16* buf = dsc0_SlideBuffer(ScreenId, &w);
  if (buf == nullptr || x >= w || y >= DSC0_SLIDE_H) return;
  dsc0_BlitBands(buf, w, DSC0_SLIDE_H, x, y, bitmap, ink);
}

}  // namespace

void lcd_DrawSlidingBitmap(u16 x, u16 y, const Bitmap_t& bitmap, u8 ScreenId, u16 Color) {
  dsc0_SlideBlit(x, y, bitmap, ScreenId, t_dsc0_Ink{Color, Color, Color});
}

// In both sets the first plane alone gives the shade nearer to the text colour, and the second
// plane alone the one nearer to the opposite colour.
void lcd_DrawSlidingBitmap4G(u16 x, u16 y, const Bitmap_t& bitmap, u8 ScreenId, u16 Color) {
  // White text keeps light shades; any other colour is drawn as black text.
  const t_dsc0_Ink ink = Color == DSC0_WHITE ? t_dsc0_Ink{0xFFFF, 0xC618, 0x8410}
                                             : t_dsc0_Ink{0x0000, 0x8410, 0xC618};
  dsc0_SlideBlit(x, y, bitmap, ScreenId, ink);
}

u16 lcd_WriteSlidingChar(u16 x, u16 y, u16 ch, u8 FontStyle, u8 ScreenId, u16 Color) {
  // The font change outlasts the call and affects later users of CurFontStyle, such as
  // dsc0_DrawChar.
  CurFontStyle = FontStyle;
  t_dsc0_Glyph g;
  if (!dsc0_FindGlyph(FontStyle, ch, &g)) {
    // Skipped codes, unknown fonts and codes below 26 take no room. Any other missing character is
    // traced and leaves a gap as wide as a space.
    if (g.skip || !g.font || g.code < 26) return 0;
    dsc0_Trace("lcd_WriteSlidingChar: UCS2 U+%04X has NO FONT!!", g.code);
    return dsc0_SpaceWidth(g.size, g.style);
  }
  Bitmap_t bm{};
  dsc0_GlyphBitmap(g.glyph, g.height, g.bpp, &bm);
  if (g.bpp == 2) {
    lcd_DrawSlidingBitmap4G(x, y, bm, ScreenId, Color);
  } else {
    lcd_DrawSlidingBitmap(x, y, bm, ScreenId, Color);
  }
  // The full width is returned even when the strip's edge cut the glyph, so the caller's x keeps
  // running.
  return static_cast<u16>(bm.width);
}

void dsc0_DisplaySlidingText(const u8* p_Text, u16 StrLength, u8 FontStyle, u8 ScreenId,
                             u16 BackColor, u16 TextColor) {
  int w = 0;
  if (dsc0_SlideBuffer(ScreenId, &w) == nullptr) return;
  // The whole strip is filled before any glyph is drawn, since glyphs ink only their set pixels
  // and the old text would show through. A null text therefore leaves an empty strip.
  dsc0_FillBox(0, 0, static_cast<s16>(w), DSC0_SLIDE_H, BackColor, 0,
               static_cast<u8>(DSC0_STRIP_FIRST + ScreenId));
  const u16 n = p_Text ? UTF8Decode(p_Text, UTF8String, StrLength) : 0;
  const int height = FontStyle < DSC0_FONT_IDS ? int{aFontHeight[FontStyle]} : int{DSC0_SLIDE_H};
  u16 x = 0;
  for (u16 i = 0; i < n; ++i) {
    const u16 ch = UTF8String[i];
    u16 y = 0;
    // A 12-row font starts at (16 - 12) / 2 = row 2. Characters of the CJK ranges stay at row 0,
    // as dsc0_FindGlyph takes them from the title font whatever FontStyle says.
    if ((CurTextStyleAlign & DSC0_ALIGN_VCENTRE) && !dsc0_IsCjkRange(ch)) {
      // A font taller than the strip gives a negative row: nothing is drawn.
      y = static_cast<u16>((DSC0_SLIDE_H - height) / 2);
    }
    x = static_cast<u16>(x + lcd_WriteSlidingChar(x, y, ch, FontStyle, ScreenId, TextColor));
  }
}

// Draws the line on screen 1 in two halves, one below the other, then reads them back as one row.
// Pixels that no glyph inks come from what screen 1 held before, and CurWorkingScreen remains 1.
void dsc0_DisplayStringSpecial(const u8* vp_Text, u16 SkipWidth, u16 ScreenSize) {
  enum { HALF = DSC0_SCREEN_W, LINE = 2 * DSC0_SCREEN_W };
  lcd_SetFont(DSC0_FONT_TITLE, DSC0_FONT_KEEP);
  CurWorkingScreen = 1;
  u16 n = 0;
  if (vp_Text != nullptr) {
    const size_t len = strlen(reinterpret_cast<const char*>(vp_Text));
    n = UTF8Decode(vp_Text, UTF8String, static_cast<u16>(len > 0xFFFF ? 0xFFFF : len));
  }
  const u8 height = aFontHeight[DSC0_FONT_TITLE];
  s32 x = 0, y = 0, total = 0;
  for (u16 i = 0; i < n && total < LINE; ++i) {
    const u16 adv = lcd_WriteCharSpecial(static_cast<s16>(x), static_cast<s16>(y), UTF8String[i],
                                         gv_LcdTextColor);
    x += adv;
    total += adv;
    // The character that reaches column 128 is cut at the edge, and the next one starts the lower
    // half at column 0. The fold happens once, because y is no longer 0 afterwards.
    if (y == 0 && x >= HALF) {
      x = 0;
      y = height;
    }
  }

  // The 256-pixel line, unfolded, into TempImage: 16 rows, low byte first.
  const u16* s1 = dsc0_ScreenBuffer(1);
  u32 out = 0;
  for (int r = 0; r < DSC0_SLIDE_H; ++r) {
    // SkipWidth 100 and ScreenSize 128 give columns 100 to 227, of which 128 to 227 come from the
    // lower half. Rows are packed without padding: from column 200 only 56 pixels, or 112 bytes,
    // are written for each.
    for (u32 c = SkipWidth; c < static_cast<u32>(SkipWidth) + ScreenSize && c < LINE; ++c) {
      // Ends the whole copy before a pixel would pass the end of TempImage.
      if (out + 2 > sizeof TempImage) return;
      const u16 px = c < HALF ? s1[r * DSC0_SCREEN_W + c]
                              : s1[(height + r) * DSC0_SCREEN_W + (c - HALF)];
      TempImage[out++] = static_cast<u8>(px);
      TempImage[out++] = static_cast<u8>(px >> 8);
    }
  }
}
