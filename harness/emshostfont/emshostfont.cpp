// The project's fonts for the test host's text: the layer's size bits pick
// the 16-pixel (0), 20-pixel (4) or 14-pixel (8) font, bits 4 and 5 the bold
// and italic cuts; U+4E00 to U+9FAF count 16 pixels; underline (bit 6) and
// strike-through (bit 7) are drawn as a row.
#include <vector>

#include "dsc0font.h"
#include "dscr.h"
#include "emsdraw.h"
#include "emshost.h"

namespace {

struct Face {
  u8 size, style;
};
Face FaceOf(u16 font) {
  const u8 size = (font & 12) == 4 ? KRE_FONTSIZE_20 : (font & 12) == 8 ? KRE_FONTSIZE_14 : KRE_FONTSIZE_16;
  const u8 style = (font & 0x30) == 0x30 ? KRE_FONTSTYLE_BOLDITALIC
                   : (font & 0x10) != 0  ? KRE_FONTSTYLE_BOLD
                   : (font & 0x20) != 0  ? KRE_FONTSTYLE_ITALIC
                                         : KRE_FONTSTYLE_NORMAL;
  return {size, style};
}
bool IsCjk(UCS2 c) { return c >= 0x4E00 && c <= 0x9FAF; }
MUint Advance(UCS2 c, Face f) { return IsCjk(c) ? 16u : kreGetFontWidthNew(f.size, f.style, c); }

// One glyph with its top-left corner at client (x, y).
void DrawGlyph(UCS2 c, Face f, int x, int y) {
  t_dsc0_Glyph g;
  Bitmap_t bm{};
  if (!dsc0_FindGlyph(kreFontIdTable[f.size][f.style], c, &g) || g.glyph == nullptr ||
      !dsc0_GlyphBitmap(g.glyph, g.height, g.bpp, &bm) || bm.width <= 0)
    return;
  std::vector<u16> pixels((size_t)bm.width * (size_t)bm.height, 0);
  dsc0_BlitBands(pixels.data(), bm.width, bm.height, 0, 0, bm, t_dsc0_Ink{1, 1, 1});
  for (int gy = 0; gy < bm.height; gy++)
    for (int gx = 0; gx < bm.width; gx++)
      if (pixels[(size_t)gy * (size_t)bm.width + (size_t)gx] != 0) emshost::SetPixel(x + gx, y + gy, 1);
}

}  // namespace

// Linking this file is what replaces the host's recorded-only text.
void emshost::UseProjectFonts() {}

void DeviceTextMeasure(const UCS2* text, MUint n, u16 font, MUint* width, MUint* height) {
  emshost::Rec().measures++;
  const Face f = FaceOf(font);
  MUint w = 0;
  for (MUint k = 0; k < n; k++) w += Advance(text[k], f);
  *width = w;
  *height = kreFontHeight[f.size];
}

void DeviceDrawText(const MPoint* point, const UCS2* text, MUint n, u16 font) {
  emshost::Rec().texts.push_back({point->uX, point->uY, font, std::u16string(reinterpret_cast<const char16_t*>(text), n)});
  const Face f = FaceOf(font);
  const int h = kreFontHeight[f.size];
  int x = point->uX;
  for (MUint k = 0; k < n; k++) {
    DrawGlyph(text[k], f, x, point->uY);
    x += (int)Advance(text[k], f);
  }
  for (int row : {(font & 0x40) != 0 ? h - 1 : -1, (font & 0x80) != 0 ? h / 2 : -1})
    if (row >= 0)
      for (int px = point->uX; px < x; px++) emshost::SetPixel(px, point->uY + row, 1);
}
