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

// One character of UTF-8 from at most n bytes; gives the bytes taken (at
// least 1). Malformed or truncated sequences and characters beyond the
// basic plane give U+FFFD.
u16 dsc0_Utf8Next(const u8* p, u32 n, u32* used) {
  const u8 b = p[0];
  u32 len;
  u32 cp;
  if (b < 0x80) {
    *used = 1;
    return b;
  } else if ((b & 0xE0) == 0xC0) {
    len = 2, cp = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3, cp = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4, cp = b & 0x07;
  } else {
    *used = 1;
    return 0xFFFD;
  }
  u32 i = 1;
  for (; i < len && i < n && (p[i] & 0xC0) == 0x80; ++i) cp = cp << 6 | (p[i] & 0x3F);
  *used = i;
  if (i < len || cp > 0xFFFF) return 0xFFFD;
  return static_cast<u16>(cp);
}

}  // namespace

u16 UTF8Decode(const u8* src, u16* dst, u16 length) {
  if (length == 0 || src == nullptr) return 0;
  u32 pos = 0;
  u16 n = 0;
  while (pos < length && n < DSC0_DECODE_MAX) {
    u32 used;
    dst[n++] = dsc0_Utf8Next(src + pos, length - pos, &used);
    pos += used;
  }
  dst[n] = 0;
  return n;
}

u16 kreGetEnableNbChar(s32 width, u8 size, u8 style, const u8* text) {
  if (text == nullptr || text[0] == 0) return 1;
  if (text[0] == '\n' || text[0] == '\r') return 1;
  u32 pos = 0;
  s32 sum = 0;
  while (text[pos] != 0 && text[pos] != '\n' && text[pos] != '\r' && pos < 0xFFFF) {
    u32 used;
    u32 avail = 1;
    while (avail < 4 && text[pos + avail] != 0) ++avail;
    const u16 ch = dsc0_Utf8Next(text + pos, avail, &used);
    sum += kreGetFontWidthNew(size, style, ch);
    if (sum > width) break;
    pos += used;
  }
  return static_cast<u16>(pos == 0 ? 1 : pos);
}

u32 kreGetTextWidth(u8 size, u8 style, const u8* text, u16 start, u16 count) {
  if (text == nullptr) return 0;
  u32 end = start;
  if (count == 0) {
    while (text[end] != 0) ++end;
  } else {
    end = static_cast<u32>(start) + count;
  }
  u32 sum = 0;
  for (u32 pos = start; pos < end;) {
    u32 used;
    sum += kreGetFontWidthNew(size, style, dsc0_Utf8Next(text + pos, end - pos, &used));
    pos += used;
  }
  return sum;
}

namespace {
t_kdx_Call g_KdxLast;
char g_TraceLine[96];
u32 g_TraceCount;
}  // namespace

void kdx_DisplayString(const t_kdx_Area& area, const t_dsc0_TextStyle& style, const u8* str,
                       u16 startpos, u16 length, u16 v_FontColor, u8 Target) {
  g_KdxLast = t_kdx_Call{g_KdxLast.count + 1, area, style, str, startpos, length, v_FontColor,
                         Target};
}

const t_kdx_Call& kdx_LastCall() { return g_KdxLast; }

void dsc0_Trace(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(g_TraceLine, sizeof g_TraceLine, fmt, ap);
  va_end(ap);
  ++g_TraceCount;
}

const char* dsc0_LastTrace() { return g_TraceLine; }
u32 dsc0_TraceCount() { return g_TraceCount; }
