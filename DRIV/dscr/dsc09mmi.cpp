// Services of the MMI, text entry and trace used by the display routines
// (see the list in dsc0mmi.h).
#include <cstdarg>
#include <cstdio>

#include "dsc0font.h"
#include "dsc0mmi.h"

u16 gv_LcdTextColor;
u16 SoftColor;
u16 CurTextStyleAlign;
void drawbitmapColor_v2(s16 x, s16 y, Bitmap_t bitmap, u16 rop, u8 menu) {
  (void)menu;
  const t_dsc0_Ink ink{rop, rop, rop};
  dsc0_BlitBands(dsc0_ScreenBuffer(CurWorkingScreen), DSC0_SCREEN_W, DSC0_SCREEN_H, x, y, bitmap,
                 ink);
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
