// Glyph drawing: plain, outlined, shadowed and 2-bit, and the coloured path.
#include "dsc0font.h"
#include "dsc0mmi.h"
#include "dscr.h"

namespace {

// Rows are stored in bands of 8, rounded up: 10 columns by 12 rows at 2 bits take 10 x 2 x 2 = 40
// bytes.
u32 dsc0_BandBytes(const Bitmap_t& bm) {
  return static_cast<u32>(bm.width) * ((static_cast<u32>(bm.height) + 7) / 8) * bm.bit_size;
}

}  // namespace

// The bitmap points into the font data without copying it. Version 2 sends it to
// drawbitmapColor_v2 when it goes through lcd_DrawBitmap. A null glyph leaves the bitmap as it
// was.
bool dsc0_GlyphBitmap(const u8* glyph, u8 height, u8 bpp, Bitmap_t* bitmap) {
  if (glyph == nullptr) return false;
  bitmap->width = static_cast<s16>(glyph[0] & 0x7F);
  bitmap->height = height;
  bitmap->bit_size = bpp;
  bitmap->version = 2;
  bitmap->bitmap = glyph + 1;
  bitmap->size = dsc0_BandBytes(*bitmap);
  return true;
}

// Each byte holds 8 rows of one column, bit 0 uppermost. Only set pixels are written, so the
// background shows through.
void dsc0_BlitBands(u16* buf, int bufW, int bufH, s32 x, s32 y, const Bitmap_t& bm,
                    const t_dsc0_Ink& ink) {
  if (buf == nullptr || bm.bitmap == nullptr) return;
  // A start left of or above the buffer drops the whole image, while the right and bottom edges
  // only cut it.
  if (x < 0 || x >= bufW || y < 0 || y >= bufH || bm.width <= 0 || bm.height <= 0) return;
  if (bm.bit_size != 1 && bm.bit_size != 2) return;
  if (bm.size < dsc0_BandBytes(bm)) return;  // short image data
  const int w = bm.width;
  // From column 120 of 128, a 12-wide image keeps 8 columns.
  const int cw = w < bufW - x ? w : bufW - x;
  const int ch = bm.height < bufH - y ? bm.height : bufH - y;
  const u8* p = bm.bitmap;
  for (int band = 0; band * 8 < ch; ++band) {
    const int rows = ch - band * 8 < 8 ? ch - band * 8 : 8;
    u16* top = buf + (y + band * 8) * bufW + x;
    if (bm.bit_size == 1) {
      // Steps by the full width, not the cut one, or the second band of a clipped image would be
      // read from the wrong place.
      const u8* e = p + band * w;
      for (int c = 0; c < cw; ++c) {
        const u8 bits = e[c];
        if (bits == 0) continue;
        for (int r = 0; r < rows; ++r) {
          if (bits >> r & 1) top[r * bufW + c] = ink.both;
        }
      }
    } else {
      const u8* e = p + band * w * 2;
      for (int c = 0; c < cw; ++c) {
        const u8 a = e[2 * c], b = e[2 * c + 1];
        if ((a | b) == 0) continue;
        for (int r = 0; r < rows; ++r) {
          // The first byte gives the low bit and the second the high bit. With a = 0x05 and b =
          // 0x04, row 0 yields 1 and takes ink.first, row 2 yields 3 and takes ink.both.
          const int v = (a >> r & 1) | (b >> r & 1) << 1;
          if (v == 3) {
            top[r * bufW + c] = ink.both;
          } else if (v == 1) {
            top[r * bufW + c] = ink.first;
          } else if (v == 2) {
            top[r * bufW + c] = ink.second;
          }
        }
      }
    }
  }
}

void dsc0_DrawFont(s16 x, s16 y, const Bitmap_t& bitmap, u16 colour, u8 rop, u8 screen) {
  (void)rop;
  const t_dsc0_Ink ink{colour, colour, colour};
  dsc0_BlitBands(dsc0_ScreenBuffer(screen), DSC0_SCREEN_W, DSC0_SCREEN_H, x, y, bitmap, ink);
}

void dsc0_DrawFont4G(s16 x, s16 y, const Bitmap_t& bitmap, u16 colour, u8 rop, u8 screen) {
  (void)rop;
  // Only bit 5 of the colour survives the OR, so light is either 0xFFDF or 0xFFFF.
  const u16 light = static_cast<u16>(colour | 0xFFDF);
  const t_dsc0_Ink ink{colour, light, light};
  dsc0_BlitBands(dsc0_ScreenBuffer(screen), DSC0_SCREEN_W, DSC0_SCREEN_H, x, y, bitmap, ink);
}

namespace {

void dsc0_DrawGlyph(s16 x, s16 y, const Bitmap_t& bm, u16 colour, u8 rop, u8 screen) {
  if (bm.bit_size == 2) {
    dsc0_DrawFont4G(x, y, bm, colour, rop, screen);
  } else {
    dsc0_DrawFont(x, y, bm, colour, rop, screen);
  }
}

}  // namespace

// Uses CurFontStyle, so lcd_SetFont must come first. A missing glyph draws nothing and returns 0.
// Outline goes before shadow, and both before the plain colour flags.
u16 dsc0_DrawChar(s16 x, s16 y, u16 ch, u16 colour, u16 format, u8 screen) {
  t_dsc0_Glyph g;
  if (!dsc0_FindGlyph(CurFontStyle, ch, &g)) return 0;
  Bitmap_t bm{};
  dsc0_GlyphBitmap(g.glyph, g.height, g.bpp, &bm);

  u16 text = colour;
  if (format & DSC0_FMT_OUTLINE) {
    const bool white = format & DSC0_FMT_WHITE;
    const u8 rop = white ? DSC0_ROP_OUTLINE_BLACK : DSC0_ROP_OUTLINE_WHITE;
    const u16 edge = white ? DSC0_BLACK : DSC0_WHITE;
    if (white) text = DSC0_WHITE;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        // At row or column 0 the outer neighbours would start at -1, which dsc0_BlitBands refuses
        // anyway.
        if ((dx == 0 && dy == 0) || (dx < 0 && x == 0) || (dy < 0 && y == 0)) continue;
        dsc0_DrawGlyph(static_cast<s16>(x + dx), static_cast<s16>(y + dy), bm, edge, rop, screen);
      }
    }
    // The text goes on last, over the eight shifted copies, so that only their rim stays visible.
    dsc0_DrawGlyph(x, y, bm, text, rop, screen);
  } else if (format & DSC0_FMT_SHADOW) {
    const bool white = format & DSC0_FMT_WHITE;
    const u8 rop = white ? DSC0_ROP_SHADOW_BLACK : DSC0_ROP_SHADOW;
    u16 shade = DSC0_BLACK;
    if (white) {
      // Black text gets a white shade, as a black one would merge with it.
      text = DSC0_WHITE;
    } else if (colour == DSC0_BLACK) {
      shade = DSC0_WHITE;
    }
    dsc0_DrawGlyph(static_cast<s16>(x + 1), static_cast<s16>(y + 1), bm, shade, rop, screen);
    dsc0_DrawGlyph(x, y, bm, text, rop, screen);
  } else {
    // The soft key colour goes before black and black before white; without any of these flags the
    // caller's colour is used.
    if (format & DSC0_FMT_SOFTKEY) {
      text = SoftColor;
    } else if (format & DSC0_FMT_BLACK) {
      text = DSC0_BLACK;
    } else if (format & DSC0_FMT_WHITE) {
      text = DSC0_WHITE;
    }
    dsc0_DrawGlyph(x, y, bm, text, DSC0_ROP_COLOUR, screen);
  }
  // The extra pixel of an outline or shadow is not counted, so it may reach into the next
  // character's cell.
  return static_cast<u16>(bm.width);
}

// Only the plain colour and white rasters draw; outline and shadow values end here without a
// pixel.
void DrawbitmapColor_WAP(s16 x, s16 y, const Bitmap_t& bitmap, u8 rop, u8 screen, u16 colour) {
  u16 c;
  if (rop == DSC0_ROP_COLOUR) {
    c = colour;
  } else if (rop == DSC0_ROP_WHITE) {
    c = DSC0_WHITE;
  } else {
    return;
  }
  const t_dsc0_Ink ink{c, c, c};
  dsc0_BlitBands(dsc0_ScreenBuffer(screen), DSC0_SCREEN_W, DSC0_SCREEN_H, x, y, bitmap, ink);
}

u16 lcd_WriteCharNew(s16 x, s16 y, u16 ch, u8 FontId, u8 rop, u8 black_only) {
  (void)black_only;
  t_dsc0_Glyph g;
  if (!dsc0_FindGlyph(FontId, ch, &g)) {
    // A missing character still moves the text on by a space, unless it is skipped, below 26, or
    // the font id is unknown.
    if (g.skip || !g.font || g.code < 26) return 0;
    dsc0_Trace("lcd_WriteCharNew: UCS2 U+%04X has NO FONT!!", g.code);
    return dsc0_SpaceWidth(g.size, g.style);
  }
  Bitmap_t bm{};
  dsc0_GlyphBitmap(g.glyph, g.height, g.bpp, &bm);
  // Without these bits the call only measures and returns the width.
  if ((rop & DSC0_ROP_DRAW_TEXT) == DSC0_ROP_DRAW_TEXT) {
    const u8 raster = static_cast<u8>(rop & ~DSC0_ROP_DRAW_TEXT);
    DrawbitmapColor_WAP(x, y, bm, raster, CurWorkingScreen, gv_LcdTextColor);
  }
  return static_cast<u16>(bm.width);
}

// Draws on CurWorkingScreen, where drawbitmapColor_v2 takes a rop it has no case for as the ink
// colour itself. Missing glyphs return 0 without a trace.
u16 lcd_WriteCharSpecial(s16 x, s16 y, u16 ch, u16 rop) {
  t_dsc0_Glyph g;
  if (!dsc0_FindGlyph(CurFontStyle, ch, &g)) return 0;
  Bitmap_t bm{};
  dsc0_GlyphBitmap(g.glyph, g.height, g.bpp, &bm);
  lcd_DrawBitmap(x, y, bm, rop, 0);
  return static_cast<u16>(bm.width);
}
