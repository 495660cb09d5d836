// Services of the MMI, text entry and trace that the display routines use.
// They live here until their own modules are built; each one that is only a
// place-holder says so in this list:
//   - drawbitmapColor_v1, v3, v4, v6, v7, v9, v10, TMIHiF, v12, the box
//     fill dsc0_FillBox and TempImage: the look's screen memory
//     (MMI/look/draw), built.
//   - kreGetEnableNbChar, kreGetTextWidth, UTF8Decode, kdx_DisplayString:
//     the MMI's text engine (MMI/look/kdx), built.
//   - dsc0_Trace: trace output; it keeps the last line for inspection.
#pragma once

#include "dscr.h"

// MMI state read by the display routines.
extern u16 gv_LcdTextColor;
extern u16 SoftColor;
extern u16 CurTextStyleAlign;
enum : u16 { DSC0_ALIGN_VCENTRE = 0x0800 };
enum { DSC0_TEMP_IMAGE_SIZE = 32769 };
extern u8 TempImage[DSC0_TEMP_IMAGE_SIZE];

// Fills a rectangle of a frame (0..3) or sliding strip (16..19), kept inside
// it; raster 3 toggles: a pixel equal to color becomes white, any other
// becomes color.
void dsc0_FillBox(s16 x, s16 y, s16 w, s16 h, u16 color, u8 rop, u8 ScreenId);

// Image decoders of the formats 1 to 12. Format 2: a 1- or 2-bit image in
// the glyph band layout, drawn in the colour given as rop.
void drawbitmapColor_v1(s16 x, s16 y, Bitmap_t bitmap, u16 rop, u8 menu);
void drawbitmapColor_v2(s16 x, s16 y, Bitmap_t bitmap, u16 rop, u8 menu);
void drawbitmapColor_v3(s16 x, s16 y, Bitmap_t bitmap, u16 rop, u8 menu);
void drawbitmapColor_v4(s16 x, s16 y, Bitmap_t bitmap, u16 rop, u8 menu);
void drawbitmapColor_v6(s16 x, s16 y, Bitmap_t bitmap, u16 rop, u8 menu);
void drawbitmapColor_v7(s16 x, s16 y, Bitmap_t bitmap, u16 rop, u8 menu);
void drawbitmapColor_v9(s16 x, s16 y, Bitmap_t bitmap, u16 rop, u8 menu);
void drawbitmapColor_v10(s16 x, s16 y, Bitmap_t bitmap, u16 rop, u8 menu);
void drawbitmapColor_TMIHiF(s16 x, s16 y, Bitmap_t bitmap, u16 rop, u8 menu);
void drawbitmapColor_v12(s16 x, s16 y, Bitmap_t bitmap, u16 rop, u8 menu);

// Bytes of UTF-8 text from its start whose characters fit in width pixels;
// stops at a zero byte, line feed or carriage return; 1 for an empty text
// or one that starts with a line break, 0 when the first character does
// not fit.
u16 kreGetEnableNbChar(s32 width, u8 size, u8 style, const u8* text);
// Width of count bytes from start (the whole text when count is 0).
u32 kreGetTextWidth(u8 size, u8 style, const u8* text, u16 start, u16 count);

struct t_kdx_Area {
  s16 x, y, w, h;
};
void kdx_DisplayString(const t_kdx_Area& area, const t_dsc0_TextStyle& style, const u8* str,
                       u16 startpos, u16 length, u16 v_FontColor, u8 Target);
// Decodes length bytes of UTF-8 into at most 160 UCS2 units and a zero unit;
// returns the number of units (0, nothing written, for a length of 0). A
// broken sequence gives its lead byte.
u16 UTF8Decode(const u8* src, u16* dst, u16 length);

// Trace line; the last one is kept.
void dsc0_Trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
const char* dsc0_LastTrace();
u32 dsc0_TraceCount();
