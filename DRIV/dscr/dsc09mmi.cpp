// Services of the MMI, text entry and trace used by the display routines
// (see the list in dsc0mmi.h).
#include <cstdarg>
#include <cstdio>

#include "dsc0font.h"
#include "dsc0mmi.h"

u16 gv_LcdTextColor;
u16 SoftColor;
u16 CurTextStyleAlign;
// Format 2: 1 bit a pixel, banded. Rops 0 and 1 ink black, 4 ink white,
// 17/18 outlined, 19/20 shadowed; any other value is the ink colour itself
// (the glyph path hands its text colour here). Glyphs of 2 bits a pixel
// (bit_size 2) keep their two planes.
void drawbitmapColor_v2(s16 x, s16 y, Bitmap_t bitmap, u16 rop, u8 menu) {
  (void)menu;
  u16* frame = dsc0_ScreenBuffer(CurWorkingScreen);
  if (bitmap.bit_size != 2) bitmap.bit_size = 1;
  auto blit = [&](int dx, int dy, u16 c) {
    if (x + dx < 0 || y + dy < 0) return;  // neighbours off the top or left are skipped
    const t_dsc0_Ink ink{c, c, c};
    dsc0_BlitBands(frame, DSC0_SCREEN_W, DSC0_SCREEN_H, x + dx, y + dy, bitmap, ink);
  };
  switch (rop) {
    case 0:
    case 1: blit(0, 0, DSC0_BLACK); return;
    case DSC0_ROP_WHITE: blit(0, 0, DSC0_WHITE); return;
    case DSC0_ROP_OUTLINE_WHITE:
    case DSC0_ROP_OUTLINE_BLACK: {
      const bool white_edge = rop == DSC0_ROP_OUTLINE_WHITE;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          if (dx != 0 || dy != 0) blit(dx, dy, white_edge ? DSC0_WHITE : DSC0_BLACK);
        }
      }
      blit(0, 0, white_edge ? DSC0_BLACK : DSC0_WHITE);
      return;
    }
    case DSC0_ROP_SHADOW:
    case DSC0_ROP_SHADOW_BLACK: {
      const bool white_shadow = rop == DSC0_ROP_SHADOW;
      blit(1, 1, white_shadow ? DSC0_WHITE : DSC0_BLACK);
      blit(0, 0, white_shadow ? DSC0_BLACK : DSC0_WHITE);
      return;
    }
    default: blit(0, 0, rop); return;
  }
}

namespace {
char g_TraceLine[96];
u32 g_TraceCount;
}  // namespace

void dsc0_Trace(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(g_TraceLine, sizeof g_TraceLine, fmt, ap);
  va_end(ap);
  ++g_TraceCount;
}

const char* dsc0_LastTrace() { return g_TraceLine; }
u32 dsc0_TraceCount() { return g_TraceCount; }
