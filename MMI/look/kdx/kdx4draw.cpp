// Drawing text: text objects, single lines with alignment and the dial
// fonts' colours, characters with underline, strike-through and bold
// emulation.
#include <algorithm>
#include <cstring>

#include "kdxint.h"

// Draws text at several levels that feed each other. kdxDisplayText places the visible lines of a
// text object and hands them to kdx_DisplayString, which aligns a line, decodes it and calls
// DisplayCh for each glyph; the advance DisplayCh returns places the next one. A sliding object
// leaves this path and is copied from a strip screen that must already hold its picture. Dial
// fonts take their colour from gv_LcdTextColor, set before each glyph, while gv_TextCharOffset
// carries the line's byte offset so that the colour cycle goes on from line to line.
u16 gv_TextCharOffset;
u8 gv_MonoFontColor;

namespace {
constexpr u16 NO_CHAR = 0;

bool IsCjk(u16 ch) { return ch >= 0x4E00 && ch <= 0x9FAF; }
bool IsDialFont(u8 size) {
  return size == KRE_FONTSIZE_HUGE || size == KRE_FONTSIZE_DIAL_SMALL || size == KRE_FONTSIZE_DIAL_MEDIUM ||
         size == KRE_FONTSIZE_DIAL_LARGE;
}
// Characters that keep the line's top under KDX_ALIGN_CHINESE_MIDDLE.
bool IsChineseCell(u16 ch) {
  // The ideographic space U+3000 lies outside these ranges, so it is lowered like a Latin
  // character.
  return IsCjk(ch) || (ch >= 0x2000 && ch <= 0x206F) || (ch >= 0x3001 && ch <= 0x303F);
}

// Colour of the dial-font character at cycle position r.
u16 DialColour(u32 r) {
  // 0 gives the plain text colour, 1 the cycle, a higher value one fixed colour. The cycle runs
  // one step behind the position: r = 0 takes entry 12, r = 1 entry 0. A value of 2 reads entry 14
  // and 10 reads entry 22; past the table the plain colour is used.
  const u8 m = gv_MonoFontColor;
  if (m == 0) return mms3_312GetCurrentTextEffectColor();
  if (m == 1) return static_cast<u16>(gv_DialFontColor[(r + KDX_DIAL_CYCLE - 1) % KDX_DIAL_CYCLE]);
  const u32 e = 12u + m;
  return e < KDX_DIAL_COLOURS ? static_cast<u16>(gv_DialFontColor[e]) : mms3_312GetCurrentTextEffectColor();
}
}  // namespace

u16 mms3_312GetCurrentTextEffectColor() { return LcdPattern == 0 ? DSC0_WHITE : DSC0_BLACK; }

s16 DisplayCh(kdxArea_t area, u8 fontsize, u8 fontstyle, u16 fontmode, u16 ch, u16 fontcolor, u8 Target) {
  if (Target != 0 || fontsize >= KRE_FONTSIZE_COUNT || fontstyle >= KRE_FONTSTYLE_COUNT) return 0;
  // CJK characters take the normal font whatever the style, so their bold is imitated below by
  // drawing the glyph twice.
  const u8 vl_Style = IsCjk(ch) ? u8{KRE_FONTSTYLE_NORMAL} : fontstyle;
  const u8 font = kreFontIdTable[fontsize][vl_Style];
  lcd_SetWorkingScreen(0);
  lcd_SetFont(font, DSC0_FONT_KEEP);
  const s16 x = static_cast<s16>(area.x), y = static_cast<s16>(area.y);
  const bool vl_Bold = fontstyle == KRE_FONTSTYLE_BOLDITALIC || (IsCjk(ch) && fontstyle == KRE_FONTSTYLE_BOLD);
  u16 adv;
  // This branch returns early: fontcolor, reverse, outline, underline and strike-through have no
  // effect in colour mode. The second strike for bold does not widen the advance.
  if (fontmode & KER_FONTMODE_COLOR) {
    adv = lcd_WriteCharNew(x, y, ch, font, DSC0_ROP_DRAW_TEXT, 0);
    if (vl_Bold) lcd_WriteCharNew(static_cast<s16>(x + 1), y, ch, font, DSC0_ROP_DRAW_TEXT, 0);
    return static_cast<s16>(adv);
  }
  u16 flags = 0;
  if (fontmode & KRE_FONTMODE_REVERSE) flags |= DSC0_FMT_WHITE;
  if (fontmode & KRE_FONTMODE_OUTLINE) flags |= DSC0_FMT_OUTLINE;
  adv = dsc0_DrawChar(x, y, ch, fontcolor, flags, 0);
  if (vl_Bold) dsc0_DrawChar(static_cast<s16>(x + 1), y, ch, fontcolor, flags, 0);
  const u16 h = kreFontHeight[fontsize];
  // Reversed glyphs are drawn with the white flag, so their lines must be white too.
  const u16 vl_Line = (fontmode & KRE_FONTMODE_REVERSE) ? u16{DSC0_WHITE} : fontcolor;
  // In a 16-pixel font the underline is row y + 15 and the strike-through row y + 8, both as wide
  // as the advance.
  if (fontmode & KRE_FONTMODE_UNDERLINE)
    dsc0_FillBox(x, static_cast<s16>(y + h - 1), static_cast<s16>(adv), 1, vl_Line, 0, 0);
  if (fontmode & KRE_FONTMODE_STRIKETHROUGH)
    dsc0_FillBox(x, static_cast<s16>(y + h / 2), static_cast<s16>(adv), 1, vl_Line, 0, 0);
  return static_cast<s16>(adv);
}

s16 kdx_DisplayString(kdxArea_t area, const kdxTextStyle_t* style, const char* str, u16 startpos, u16 length,
                      u16 v_FontColor, u8 Target) {
  if (style == nullptr || str == nullptr || style->fontsize >= KRE_FONTSIZE_COUNT) return 0;
  // A given length bounds the text: the bytes past it need not end it.
  u16 len;
  if (length == 0) {
    len = kdx_Length(str);
  } else {
    // Summed in 32 bits because start plus length can pass 65535; the cap then lets len fit 16
    // bits.
    const u32 vl_End = std::min<u32>(static_cast<u32>(startpos) + length, 0xFFF0);
    const void* z = std::memchr(str, 0, vl_End);
    len = static_cast<u16>(z != nullptr ? static_cast<const char*>(z) - str : vl_End);
  }
  if (startpos > len) return 0;
  // With 4 bytes of text, start 2 and length 100, the length becomes 2.
  if (length == 0 || static_cast<u32>(startpos) + length > len) length = static_cast<u16>(len - startpos);
  const u8* p = reinterpret_cast<const u8*>(str);
  const u8 size = style->fontsize, st = style->fontstyle;
  const u32 tw = kreGetTextWidth(size, st, p, startpos, length);
  s32 indent = 0;
  // Text wider than the area keeps indent 0 and loses its right end. Otherwise 14 pixels centred
  // in 100 give an indent of 43.
  if (tw <= area.w) {
    const u16 h = style->align & KDX_ALIGN_HMASK;
    if (h == KDX_ALIGN_CENTER) indent = static_cast<s32>((area.w - tw) / 2);
    else if (h == KDX_ALIGN_RIGHT) indent = static_cast<s32>(area.w - tw);
  }
  const bool vl_Dial = IsDialFont(size);
  const u16 fh = kreFontHeight[size];
  // Half the spare height, added to y for characters that are not Chinese cells: an area of 20 and
  // a font of 16 give 2.
  const s32 vl_Drop = (style->align & KDX_ALIGN_CHINESE_MIDDLE) && area.h > fh ? (area.h - fh) / 2 : 0;
  u16 mode = style->fontmode;
  if (vl_Dial) mode |= KER_FONTMODE_COLOR;
  const u32 end = static_cast<u32>(startpos) + length;
  s32 adv = 0;
  for (u32 pos = startpos; pos < end;) {
    u16 code;
    const u8 n = kdx_DecodeChar(p + pos, end - pos, &code);
    // Both codes are measured alike, so showing a final U+0081 as a middle dot leaves the layout
    // unchanged.
    if (code == 0x0081 && pos + n >= end) code = 0x00B7;
    const u16 cw = kdx_CharWidth(size, st, code);
    // Stops at the first character that does not fit; a narrower one after it is not tried.
    if (cw > area.w - indent - adv) break;
    // The position counts bytes, so a three-byte character moves the cycle on by three.
    if (vl_Dial) gv_LcdTextColor = DialColour(gv_TextCharOffset + (pos - startpos));
    kdxArea_t a = area;
    a.x = static_cast<u16>(area.x + indent + adv);
    if (vl_Drop != 0 && !IsChineseCell(code)) a.y = static_cast<u16>(area.y + vl_Drop);
    // For another Target this adds 0; the loop still ends because pos advances by at least one
    // byte.
    adv += DisplayCh(a, size, st, mode, code, v_FontColor, Target);
    pos += n;
  }
  // The closing cell: on the right edge or one pixel past it, one pixel inside.
  s32 x = area.x + indent + adv;
  const s32 edge = area.x + area.w;
  // For an area at 10 that is 100 wide, an x of 110 or 111 becomes 109.
  if (x == edge || x == edge + 1) x = edge - 1;
  kdxArea_t a = area;
  a.x = static_cast<u16>(x < 0 ? 0 : x);
  DisplayCh(a, size, st, mode, NO_CHAR, v_FontColor, Target);
  return static_cast<s16>(adv);
}

s16 kdxDisplayStr(kdxArea_t area, const kdxTextStyle_t* style, const char* str, u16 startpos, u16 length,
                  u16 FontColor, u8 Target) {
  if (style == nullptr || style->fontsize >= KRE_FONTSIZE_COUNT) return 0;
  const u16 fh = kreFontHeight[style->fontsize];
  if (fh > area.h) return 0;
  const u16 v = style->align & KDX_ALIGN_VMASK;
  if (v == KDX_ALIGN_MIDDLE) area.y = static_cast<u16>(area.y + (area.h - fh) / 2);
  else if (v == KDX_ALIGN_BOTTOM) area.y = static_cast<u16>(area.y + area.h - fh);
  // With the height cut to the font's, kdx_DisplayString computes no Chinese-middle drop.
  area.h = fh;
  kdx_DisplayString(area, style, str, startpos, length, FontColor, Target);
  return 0;
}

void kdxDisplayText(kdxArea_t area, const kdxTextStyle_t* style, const kdxText_t* text, u16 startpos, u16 length,
                    u16 v_FontColor, u8 Target) {
  (void)startpos, (void)length;
  if (style == nullptr || text == nullptr || style->fontsize >= KRE_FONTSIZE_COUNT) return;
  const kdxTextInfo_t& t = text->textinfo;
  const kdxTextScrollInfo_t& s = text->scrollinfo;
  const u16 fh = kreFontHeight[style->fontsize];
  const u16 n = s.lines_per_page < t.nb_lines ? s.lines_per_page : t.nb_lines;
  // An object with no lines per page still counts as one line high, which the sliding copy below
  // relies on for its position.
  const u32 block = n == 0 ? fh : static_cast<u32>(n) * fh;
  s32 top = area.y;
  const u16 v = style->align & KDX_ALIGN_VMASK;
  if (block < area.h) {
    if (v == KDX_ALIGN_MIDDLE) top += static_cast<s32>((area.h - block) / 2);
    else if (v == KDX_ALIGN_BOTTOM) top += static_cast<s32>(area.h - block);
  }
  if ((style->wrap & KDX_TEXTWRAP_SLIDING) && s.FlagShift && Target == 0) {
    if (s.screenID >= DSC0_SLIDE_SLOTS) return;
    const u16 h = (style->align & KDX_ALIGN_CHINESE_MIDDLE) ? area.h : fh;
    // The sign only tells the direction: positions -5 and 5 both show the strip from column 5.
    const u16 sx = static_cast<u16>(s.slidingpos < 0 ? -s.slidingpos : s.slidingpos);
    dsc0_CopyScreen(0, area.x, static_cast<u16>(top), area.w, h, static_cast<u8>(DSC0_STRIP_FIRST + s.screenID), sx,
                    0, area.w, h);
    return;
  }
  if (t.data == nullptr || t.lines == nullptr) return;
  s32 room = area.h;
  for (u32 l = s.dsp_line; l < t.nb_lines && l < static_cast<u32>(s.dsp_line) + n && room > 0; ++l) {
    const kdxTextLineInfo_t& li = t.lines[l];
    // Must be set before the line is drawn, since kdx_DisplayString adds it to the colour
    // position.
    gv_TextCharOffset = li.offset;
    kdxArea_t a{area.x, static_cast<u16>(top), area.w, static_cast<u16>(room)};
    // A line of 0 bytes would mean "to the end": nothing to draw.
    if (li.length != 0) kdx_DisplayString(a, style, t.data, li.offset, li.length, v_FontColor, Target);
    top += fh;
    room -= fh;
  }
}

// The driver's layout request.
void kdx_DisplayString(const t_kdx_Area& area, const t_dsc0_TextStyle& style, const u8* str, u16 startpos,
                       u16 length, u16 v_FontColor, u8 Target) {
  // Negative values are refused first because the casts below would turn -1 into 65535.
  if (area.w <= 0 || area.h <= 0 || area.x < 0 || area.y < 0) return;
  const kdxTextStyle_t s{style.size, style.style, style.mode, style.alignment, style.wrap, style.weight};
  const kdxArea_t a{static_cast<u16>(area.x), static_cast<u16>(area.y), static_cast<u16>(area.w),
                    static_cast<u16>(area.h)};
  kdx_DisplayString(a, &s, reinterpret_cast<const char*>(str), startpos, length, v_FontColor, Target);
}

void lk_PackedString(char* dst, u16 dstSize, const char* str, u16 width, u8 fontsize, u8 fontstyle,
                     const char* tail) {
  if (dst == nullptr || dstSize == 0) return;
  const u16 tl = tail != nullptr ? kdx_Length(tail) : 0;
  // The width bounds str alone; the tail's own width comes on top.
  u16 n = str != nullptr ? kdx_FitBytes(str, width, fontsize, fontstyle) : 0;
  // Shortens by whole UTF-8 characters until text, tail and terminator fit: 10 bytes with a 3-byte
  // tail leave 6 for the text. If the tail alone is too long, the result is empty.
  while (n + tl + 1 > dstSize && n > 0) {
    --n;
    while (n > 0 && (static_cast<u8>(str[n]) & 0xC0) == 0x80) --n;
  }
  // memmove lets dst and str be the same buffer.
  if (n > 0) std::memmove(dst, str, n);
  if (n + tl + 1 <= dstSize && tl > 0) std::memcpy(dst + n, tail, tl);
  dst[n + (n + tl + 1 <= dstSize ? tl : 0)] = 0;
}
