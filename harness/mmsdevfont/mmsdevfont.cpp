// The project's 12-pixel font for the test device's text: widths for
// measuring and glyphs painted into the off-screen buffer.
#include "dsc0font.h"
#include "mmsdevtest.h"

namespace mmsdevtest {

namespace {

// Normal, bold and italic cuts of the 12-pixel font.
u8 FontOf(u8 style) { return (style & 0x10) != 0 ? 2 : (style & 0x20) != 0 ? 3 : 1; }

bool Glyph(UCS2 c, u8 style, Bitmap_t* bm) {
  t_dsc0_Glyph g;
  if (!dsc0_FindGlyph(FontOf(style), c, &g) || g.glyph == nullptr) return false;
  return dsc0_GlyphBitmap(g.glyph, g.height, g.bpp, bm);
}

MUint Width(UCS2 c, u8 style) {
  if (c == '\n' || c == '\r') return 0;
  Bitmap_t bm{};
  if (!Glyph(c, style, &bm)) return static_cast<MUint>(dsc0_SpaceWidth(KRE_FONTSIZE_12, 0));
  return static_cast<MUint>(bm.width);
}

}  // namespace

void UseProjectFont() {
  Record& r = Rec();
  r.lineHeight = 12;
  r.charWidth = [](UCS2 c, u8 style) { return Width(c, style); };
  r.glyph = [](UCS2 c, u8 style, u16 colour, std::vector<u16>* buf, int x, int y) -> MUint {
    Bitmap_t bm{};
    if (c == '\n' || c == '\r') return 0;
    if (!Glyph(c, style, &bm)) return Width(c, style);
    dsc0_BlitBands(buf->data(), SCREEN_W, SCREEN_H, x, y, bm, t_dsc0_Ink{colour, colour, colour});
    return static_cast<MUint>(bm.width);
  };
}

}  // namespace mmsdevtest
