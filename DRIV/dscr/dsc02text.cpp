// Text entry points of the drawing requests, and string helpers.
#include <cstring>

#include "dsc0mmi.h"
#include "dscr.h"

// Draws with the font in CurFontStyle on CurWorkingScreen, so both must be set first. The text
// runs on one row without wrapping, and a character without a glyph adds no width.
void dsc0_DrawString(const u16* vp_Text, s16 x, s16 y, u16 Color, u16 format) {
  if (vp_Text == nullptr) return;
  for (; *vp_Text != 0; ++vp_Text) {
    x = static_cast<s16>(x + dsc0_DrawChar(x, y, *vp_Text, Color, format, CurWorkingScreen));
  }
}

void dsc0_021FmtDisplayStringNew(const u16* vp_Text, s16 x, s16 y, s16 w, s16 h, u8 font,
                                 u8 Invalid, u8 LcdId, u16 format, u16 Color, u16 back) {
  (void)w, (void)h, (void)Invalid, (void)back;
  lcd_SetFont(font, DSC0_FONT_KEEP);
  // An id above 4 keeps the screen chosen before, and the text is still drawn there.
  if (LcdId <= 4) CurWorkingScreen = LcdId;
  dsc0_DrawString(vp_Text, x, y, Color, format);
}

namespace {

// Raster value of a request's format; false when nothing is to be done.
bool dsc0_FormatRaster(u16 format, u8* rop) {
  // Outline is tested before shadow, shadow before white, and white before 0x0040, so the first
  // flag found decides. Outline and shadow also need DSC0_FMT_BLACK_ONLY, or the whole request is
  // dropped.
  const bool black = format & DSC0_FMT_BLACK_ONLY;
  const bool white = format & DSC0_FMT_WHITE;
  if (format & DSC0_FMT_OUTLINE) {
    if (!black) return false;
    *rop = white ? DSC0_ROP_OUTLINE_BLACK : DSC0_ROP_OUTLINE_WHITE;
  } else if (format & DSC0_FMT_SHADOW) {
    if (!black) return false;
    *rop = white ? DSC0_ROP_SHADOW_BLACK : DSC0_ROP_SHADOW;
  } else if (white) {
    *rop = DSC0_ROP_WHITE;
  } else if (format & 0x0040) {
    *rop = 2;
  } else {
    *rop = DSC0_ROP_COLOUR;
  }
  return true;
}

// Passes each unit of a decoded text to the coloured path; vp_Draw marks
// the raster so that the path draws it.
void dsc0_WriteUnits(const u16* units, u16 n, u16 x, u16 y, u8 font, u16 format, bool vp_Draw = false) {
  u8 rop;
  if (!dsc0_FormatRaster(format, &rop)) return;
  // lcd_WriteCharNew draws only when the DSC0_ROP_DRAW_TEXT bits are set, and takes them off again
  // before it picks the colour.
  if (vp_Draw) rop = static_cast<u8>(rop | DSC0_ROP_DRAW_TEXT);
  const u8 black = (format & DSC0_FMT_BLACK_ONLY) ? 1 : 0;
  // Stops at n units or at the first zero, whichever comes first; x moves on by the width each
  // call returns.
  for (u16 i = 0; i < n && units[i] != 0; ++i) {
    x = static_cast<u16>(x + lcd_WriteCharNew(static_cast<s16>(x), static_cast<s16>(y), units[i],
                                              font, rop, black));
  }
}

u16 dsc0_DecodeText(const u8* text) {
  if (text == nullptr) return 0;
  const size_t len = strlen(reinterpret_cast<const char*>(text));
  // The result lands in the shared UTF8String and lasts only until the next decode. The length is
  // capped because a plain cast would turn 65536 into 0.
  return UTF8Decode(text, UTF8String, static_cast<u16>(len > 0xFFFF ? 0xFFFF : len));
}

}  // namespace

// AreaId serves as the row and StartPos as the column. A null text decodes to 0 units, but font
// and screen are set all the same.
void dsc0_02DisplayString1(const u8* vp_Text, u16 AreaId, u16 StartPos, u16 Width, u8 Invalid,
                           u8 LcdId, u16 format) {
  (void)Width, (void)Invalid;
  lcd_SetFont(DSC0_FONT_TITLE, DSC0_FONT_KEEP);
  CurWorkingScreen = LcdId;
  const u16 n = dsc0_DecodeText(vp_Text);
  dsc0_WriteUnits(UTF8String, n, StartPos, AreaId, DSC0_FONT_TITLE, format);
}

void dsc0_02DisplayString1New(const u16* vp_Text, u16 AreaId, u16 StartPos, u16 Width,
                              u8 Invalid, u8 LcdId, u16 format) {
  (void)Width, (void)Invalid;
  lcd_SetFont(DSC0_FONT_TITLE, DSC0_FONT_KEEP);
  CurWorkingScreen = LcdId;
  // The units are used straight from the caller, so UTF8String is left alone. With no length
  // given, a zero or DSC0_DECODE_MAX ends the text.
  if (vp_Text == nullptr) return;
  // The MMI's line writers draw through this entry: its text is drawn in
  // the text colour (white with 0x10), not only measured.
  dsc0_WriteUnits(vp_Text, DSC0_DECODE_MAX, StartPos, AreaId, DSC0_FONT_TITLE, format, true);
}

void dsc0_021FmtDisplayString(const u8* vp_Text, u16 xpos, u16 ypos, u16 width, u16 height,
                              u8 font, u8 Invalid, u8 LcdId, u16 format, u16 back) {
  (void)width, (void)height, (void)Invalid, (void)back;
  lcd_SetFont(font, DSC0_FONT_KEEP);
  // The font has already changed when a screen above 1 is turned away.
  if (LcdId > 1) return;
  CurWorkingScreen = LcdId;
  const u16 n = dsc0_DecodeText(vp_Text);
  dsc0_WriteUnits(UTF8String, n, xpos, ypos, font, format);
}

void dsc0_DisplayString(s16 x, s16 y, s16 w, s16 h, const t_dsc0_TextStyle& style,
                        const u8* text, u16 startpos, u16 length) {
  const t_kdx_Area area{x, y, w, h};
  kdx_DisplayString(area, style, text, startpos, length, 0, 0);
}

// The text must not be null and must end in a zero unit within 65535 units, the most the u16 count
// can hold.
u16 GetU16StrLength(const u16* text) {
  u16 n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// Looks at byte pairs at even offsets and counts bytes, not units: 41 00 42 00 00 00 gives 4. A
// pair FF FF ends the text as well.
u32 strlen16(const u8* text) {
  u32 n = 0;
  while (!(text[n] == 0 && text[n + 1] == 0) && !(text[n] == 0xFF && text[n + 1] == 0xFF)) n += 2;
  return n;
}

// Reads at most n source bytes, and writes the closing zero only if one is among them. "A\r\nB"
// with n 5 becomes "AB". The write position never passes the read position, so a text can be
// treated in place.
void strncpySkipEnter(u8* dst, const u8* src, u32 n) {
  for (u32 i = 0; i < n; ++i) {
    const u8 c = src[i];
    if (c == 0) {
      *dst = 0;
      return;
    }
    if (c != '\r' && c != '\n') *dst++ = c;
  }
}
