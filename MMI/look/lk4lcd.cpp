// LCD output: the line window and format-area writers, the single-line
// writers, graphics and the requests to the display process.
#include <algorithm>
#include <cstring>

#include "din3gd.h"
#include "dsc0mmi.h"
#include "dscr.h"
#include "hsc.h"
#include "lk4int.h"
#include "rtke.h"
#include "st.h"

// Breaks texts into lines, places each line and hands it to the display functions, then asks the
// display process by message to show the changed area. The line window writer works on fixed rows,
// while the format-area writers work in a rectangle with its own font. That rectangle lives in
// these globals: lk4_10WriteWindow1 sets it, lk4_11FmtWriteLCD reads it, and lk4_10WriteWindow
// moves it down past each line so that a following call continues below. Drawing and showing are
// separate steps, so a caller passing v_Invalid other than 1 must request the invalidation itself.
s16 fx_pos, fy_pos, f_width, f_height;
u8 f_font;

namespace {
// y of line window line n; lines 0 and 1 share y 0.
constexpr u8 a_LineY[LK_NB_WINDOW_LINES + 1] = {0, 0, 16, 32, 48, 64, 80, 96, 112, 128, 144};
// LINE_CHARS and FMT_CHARS count 16-bit characters, SLIDE_BYTES counts bytes; longer input is cut.
enum : u16 { SCREEN_W = 128, LINE_H = 16, LINE_CHARS = 32, FMT_CHARS = 150, SLIDE_BYTES = 150 };
enum : u8 { WINDOW_FONT = 7, JAVA_TALL_FONT = 23, JAVA_TALL_STEP = 6, OFF_ANIMATION = 11 };
enum : u16 { TXT_RECHARGE_BATTERY = 724 };
constexpr u16 BLANK = 0x20;

t_ProcessIdentity Mmi() { return rtk_MakeIdentity(0, PROCESS_MMI); }
t_ProcessIdentity Hsc() { return rtk_MakeIdentity(0, PROCESS_HSC); }

u16 Width(u16 vp_Ch, u8 vp_Font, bool vp_LowByte) {
  return GetImageLengthNew(vp_LowByte ? static_cast<u16>(vp_Ch & 0xFF) : vp_Ch, vp_Font);
}

// The text's length as the decoder takes it.
u16 DecodeLength(int vp_StrLen) { return static_cast<u16>(std::clamp(vp_StrLen, 0, 0xFFFF)); }
}  // namespace

// Fills each line greedily and, with wrapping, goes back to its last blank on overflow. With
// 8-pixel characters and width 32, "AB CD" overflows at D (40); the line becomes "AB" with width
// 16, and the next starts at C. Without wrapping, or without a blank, the overflowing character
// opens the next line. Text beyond vp_MaxLines is dropped, and the caller sees only the line
// count.
u16 lk4_BreakLines(const u16* pp_Text, u16 vp_Length, u16 vp_Start, const t_lk_Break& sp_Rule,
                   t_lk_Line* pp_Lines, u16 vp_MaxLines) {
  u16 vl_Lines = 0;
  u16 i = vp_Start;
  while (i < vp_Length && vl_Lines < vp_MaxLines) {
    t_lk_Line sl_Line{i, 0, 0};
    s32 vl_Blank = -1;  // index of the line's last blank
    u16 vl_BlankWidth = 0;
    bool vl_Broken = false;
    while (i < vp_Length) {
      const u16 vl_Ch = pp_Text[i];
      const u16 w = Width(vl_Ch, sp_Rule.v_Font, sp_Rule.v_LowByte);
      const u32 vl_End = static_cast<u32>(sl_Line.v_Width) + w;
      // With v_WrapExact a character ending exactly at the width also counts as overflow, if a
      // blank lies earlier in the line and the word goes on after it. The line then breaks one
      // character sooner.
      const bool vl_Over = vl_End > sp_Rule.v_Width ||
                           (sp_Rule.v_WrapExact && sp_Rule.v_Wrap && vl_Blank >= 0 &&
                            vl_End == sp_Rule.v_Width && vl_Ch != BLANK && i + 1 < vp_Length &&
                            pp_Text[i + 1] != BLANK);
      // A line takes at least one character even if that is wider than the width; otherwise the
      // outer loop would never advance.
      if (vl_Over && sl_Line.v_Count > 0) {
        if (sp_Rule.v_Wrap && vl_Blank >= 0) {
          // The line ends before the blank, and the blanks from there on belong to no line, so the
          // next one starts with a word.
          sl_Line.v_Count = static_cast<u16>(vl_Blank - sl_Line.v_First);
          sl_Line.v_Width = vl_BlankWidth;
          i = static_cast<u16>(vl_Blank);
          while (i < vp_Length && pp_Text[i] == BLANK) ++i;
        }
        vl_Broken = true;
        break;
      }
      if (vl_Ch == BLANK) {
        vl_Blank = i;
        vl_BlankWidth = sl_Line.v_Width;
      }
      ++sl_Line.v_Count;
      sl_Line.v_Width = static_cast<u16>(std::min<u32>(vl_End, 0xFFFF));
      ++i;
    }
    // A line whose only blank is its first character wraps to a count of 0 and is still recorded.
    // Callers must therefore skip empty entries.
    if (sl_Line.v_Count > 0 || vl_Broken) pp_Lines[vl_Lines++] = sl_Line;
  }
  return vl_Lines;
}

// ---------------------------------------------------------------- single lines

void lk4_2WriteLCD(u8 v_AreaId, const u16* v_String, int v_StrLen, int v_ImgLen, u16 v_Format, u8 v_Invalid,
                   u8 v_LcdId, int v_StartOffset) {
  // The u8 v_AreaId carries the row's y when called from lk4_7WriteWindow.
  if (v_String == nullptr) return;
  u16 al_Text[LINE_CHARS + 1] = {};
  const int n = std::clamp(v_StrLen, 0, int{LINE_CHARS});
  std::memcpy(al_Text, v_String, sizeof(u16) * static_cast<size_t>(n));
  int x = v_StartOffset;
  // A 64-pixel text starts at (128 - 64) / 2 = 32. A text as wide as the screen or wider stays at
  // the offset, unlike in Centre, which can go negative.
  if ((v_Format & LK_FMT_CENTRE) && v_ImgLen < SCREEN_W) x += (SCREEN_W - v_ImgLen) / 2;
  dsc0_02DisplayString1New(al_Text, v_AreaId, static_cast<u16>(x), static_cast<u16>(v_ImgLen), v_Invalid,
                           v_LcdId, v_Format);
}

namespace {
// c of the single-line format writers: half the room left, negative for a
// text wider than the area.
int Centre(u16 v_Format, int vp_Width, int vp_ImgLen) {
  // The caller adds this to x and takes it twice from the width: area 100 and text 60 give 20, so
  // the text gets 60 pixels from x + 20. A text of 120 gives -10 and reaches 10 pixels out on both
  // sides.
  return (v_Format & LK_FMT_CENTRE) ? (vp_Width - vp_ImgLen) / 2 : 0;
}

// Copies at most vp_Max units, zero-terminated.
void CopyUnits(u16* pp_Dst, const u16* pp_Src, int vp_Len, int vp_Max) {
  // The destination needs vp_Max + 1 units because of the terminator.
  const int n = std::clamp(vp_Len, 0, vp_Max);
  std::memcpy(pp_Dst, pp_Src, sizeof(u16) * static_cast<size_t>(n));
  pp_Dst[n] = 0;
}
}  // namespace

void lk4_11FmtWriteLCD(const u16* v_String, int v_StrLen, int v_ImgLen, u16 v_Format, u8 v_Invalid, u8 v_LcdId,
                       u8 v_back, u16 v_Color, int v_StartOffset) {
  if (v_String == nullptr) return;
  u16 al_Text[FMT_CHARS + 1];
  CopyUnits(al_Text, v_String, v_StrLen, FMT_CHARS);
  // Uses the area as it stands and leaves it unmoved; stepping to the next line is the job of
  // lk4_10WriteWindow.
  const int c = Centre(v_Format, f_width, v_ImgLen);
  dsc0_021FmtDisplayStringNew(al_Text, static_cast<s16>(fx_pos + c + v_StartOffset), fy_pos,
                              static_cast<s16>(f_width - 2 * c), f_height, f_font, v_Invalid, v_LcdId, v_Format,
                              v_Color, v_back);
}

void lk4_12FmtWriteLCD(s16 xpos, s16 ypos, s16 width, s16 height, u8 font, const u16* v_String, int v_StrLen,
                       int v_ImgLen, u16 v_Format, u8 v_Invalid, u8 v_back, u8 v_LcdId) {
  if (v_String == nullptr) return;
  // Unlike the other two format writers this one holds 32 characters, not 150, and takes its area
  // from the parameters without touching the globals.
  u16 al_Text[LINE_CHARS + 1];
  CopyUnits(al_Text, v_String, v_StrLen, LINE_CHARS);
  const int c = Centre(v_Format, width, v_ImgLen);
  dsc0_021FmtDisplayStringNew(al_Text, static_cast<s16>(xpos + c), ypos, static_cast<s16>(width - 2 * c), height,
                              font, v_Invalid, v_LcdId, v_Format, 0, v_back);
}

void lk4_FmtWriteLCDWF(PosWF_t PosData, const u16* v_String, int v_StrLen, int v_ImgLen, u16 v_Format,
                       u8 v_Invalid, u8 v_LcdId, u8 v_back, int v_StartOffset) {
  if (v_String == nullptr) return;
  u16 al_Text[FMT_CHARS + 1];
  CopyUnits(al_Text, v_String, v_StrLen, FMT_CHARS);
  const int c = Centre(v_Format, PosData.w, v_ImgLen);
  dsc0_021FmtDisplayStringNew(al_Text, static_cast<s16>(PosData.x + c + v_StartOffset),
                              static_cast<s16>(PosData.y), static_cast<s16>(PosData.w - 2 * c),
                              static_cast<s16>(PosData.h), PosData.font, v_Invalid, v_LcdId, v_Format, 0, v_back);
}

// ---------------------------------------------------------------- line window

void lk4_7WriteWindow(char v_Window, const char* v_String, int v_StrLen, u16 v_Format, u8 v_Invalid,
                      u8 v_LcdId) {
  const u16 vl_BlankW = GetImageLengthNew(BLANK, WINDOW_FONT);
  // A blank of width 0 would be the divisor below.
  if (vl_BlankW == 0) {
    din3_0GeneralDefense(1, LK_GD_BLANK_WIDTH);
    return;
  }
  u16 al_Blanks[LINE_CHARS + 1] = {};
  // Rounds up so that the blanks span the row: a 5-pixel blank gives (128 + 4) / 5 = 26.
  const u16 k = std::min<u16>(static_cast<u16>((SCREEN_W + vl_BlankW - 1) / vl_BlankW), LINE_CHARS);
  for (u16 i = 0; i < k; ++i) al_Blanks[i] = BLANK;
  if (v_StrLen <= 0 || v_String == nullptr) return;

  const u8 vl_Id = static_cast<u8>(v_Window);
  u8 F = vl_Id >> 4, N = vl_Id & 0x0F;
  if (vl_Id == LK_WINDOW_2_TO_9) F = 2, N = 8;
  // The line table ends at line 10: a window reaching past it keeps its lines up to 10.
  if (F > LK_NB_WINDOW_LINES) return;
  N = std::min<u8>(N, static_cast<u8>(LK_NB_WINDOW_LINES + 1 - F));
  if (N == 0) return;

  u16 al_Text[DSC0_DECODE_MAX + 1];
  const u16 vl_Count = UTF8Decode(reinterpret_cast<const u8*>(v_String), al_Text, DecodeLength(v_StrLen));
  t_lk_Line al_Lines[LK_NB_WINDOW_LINES];
  // Characters are measured by their low byte here, while the format areas measure the full code.
  const t_lk_Break sl_Rule{SCREEN_W, WINDOW_FONT, true, (v_Format & LK_FMT_WRAP) != 0, false};
  const u16 vl_Lines = lk4_BreakLines(al_Text, vl_Count, 0, sl_Rule, al_Lines, N);
  for (u16 l = 0; l < vl_Lines; ++l) {
    // An empty line draws nothing but still uses up its row, since y follows the index.
    if (al_Lines[l].v_Count == 0) continue;
    const u8 y = a_LineY[F + l];
    // The blanks go first to cover what the row held before; their stated width is the full
    // screen, so centring does not shift them.
    lk4_2WriteLCD(y, al_Blanks, k, SCREEN_W, v_Format, v_Invalid, v_LcdId, 0);
    lk4_2WriteLCD(y, &al_Text[al_Lines[l].v_First], al_Lines[l].v_Count, al_Lines[l].v_Width, v_Format,
                  v_Invalid, v_LcdId, 0);
    if (v_Invalid == 1) lk4_9LcdInvalidate(0, y, SCREEN_W, LINE_H, 0, 0);
  }
}

// ---------------------------------------------------------------- format area

namespace {
// Start and first-line shift of a format-area text (0x0200 shows the end,
// 0x0100 right-aligns the first line); false after a general defence.
bool FmtStart(const u16* pp_Text, u16 vp_Count, u16 v_Format, s16 vp_W, s16 vp_H, u8 vp_Font, u16* pp_Start,
              int* pp_Shift) {
  *pp_Start = 0;
  *pp_Shift = 0;
  // A negative size would become a huge unsigned one.
  const u16 w = static_cast<u16>(std::max<s16>(vp_W, 0)), h = static_cast<u16>(std::max<s16>(vp_H, 0));
  if (v_Format & LK_FMT_SHOW_END) {
    *pp_Start = std::min(CountOffsetNew(pp_Text, vp_Count, w, h, vp_Font, 0), vp_Count);
  } else if (v_Format & LK_FMT_RIGHT) {
    // The width is the divisor of the remainder below.
    if (vp_W <= 0) {
      din3_0GeneralDefense(1, LK_GD_FMT_WIDTH);
      return false;
    }
    // The shift is what the remainder leaves free: r 250 in a width of 100 leaves 50, so the first
    // line moves right by 50.
    const u16 r = CountOffsetRightNew(pp_Text, vp_Count, w, h, vp_Font, 0);
    *pp_Shift = vp_W - r % vp_W;
  }
  return true;
}

struct t_FmtLayout {
  u16 a_Text[DSC0_DECODE_MAX + 1];
  t_lk_Line a_Lines[LK_MAX_LINES];
  u16 v_Lines;
  int v_Shift;
};

// Lays out the text in an area; false when nothing is to be drawn.
bool FmtLayout(const char* v_String, int v_StrLen, u16 v_Format, s16 vp_W, s16 vp_H, u8 vp_Font, bool vp_WrapExact,
               t_FmtLayout* pp_Out) {
  // The font is checked before it indexes aFontHeight.
  if (v_StrLen <= 0 || v_String == nullptr || vp_Font >= DSC0_FONT_IDS) return false;
  const u8 h = aFontHeight[vp_Font];
  // A height of 60 with a 16-pixel font gives 3 lines. An area lower than the font, or already
  // used up, still gets one line.
  int L = h > 0 ? vp_H / h : 0;
  L = std::clamp(L, 1, int{LK_MAX_LINES});
  const u16 vl_Count =
      UTF8Decode(reinterpret_cast<const u8*>(v_String), pp_Out->a_Text, DecodeLength(v_StrLen));
  u16 vl_Start;
  if (!FmtStart(pp_Out->a_Text, vl_Count, v_Format, vp_W, vp_H, vp_Font, &vl_Start, &pp_Out->v_Shift)) return false;
  const t_lk_Break sl_Rule{static_cast<u16>(std::max<s16>(vp_W, 0)), vp_Font, false,
                           (v_Format & LK_FMT_WRAP) != 0, vp_WrapExact};
  pp_Out->v_Lines = lk4_BreakLines(pp_Out->a_Text, vl_Count, vl_Start, sl_Rule, pp_Out->a_Lines,
                                   static_cast<u16>(L));
  return true;
}
}  // namespace

void lk4_10WriteWindow(const char* v_String, int v_StrLen, u16 v_Format, u8 v_Invalid, u8 v_back, u16 v_Color,
                       u8 v_LcdId) {
  t_FmtLayout sl_L;
  if (!FmtLayout(v_String, v_StrLen, v_Format, f_width, f_height, f_font, false, &sl_L)) return;
  const u8 h = aFontHeight[f_font];
  for (u16 l = 0; l < sl_L.v_Lines; ++l) {
    const t_lk_Line& s = sl_L.a_Lines[l];
    // An empty line takes no height here: the next text moves up into its place.
    if (s.v_Count == 0) continue;
    lk4_11FmtWriteLCD(&sl_L.a_Text[s.v_First], s.v_Count, s.v_Width, v_Format, v_Invalid, v_LcdId, v_back,
                      v_Color, l == 0 ? sl_L.v_Shift : 0);
    // Invalidated before the area moves, so the request covers the line just written.
    if (v_Invalid == 1) lk4_9LcdInvalidate(fx_pos, fy_pos, f_width, f_height, 0, 0);
    if (!(v_Format & LK_FMT_KEEP_Y)) {
      // The extra pixel widens the line spacing but is not taken from the height: a 16-pixel font
      // moves y by 17 and shrinks the height by 16. LK_FMT_KEEP_Y leaves the area alone, so
      // further lines land on the same y.
      fy_pos = static_cast<s16>(fy_pos + h + ((v_Format & LK_FMT_EXTRA_PIXEL) ? 1 : 0));
      f_height = static_cast<s16>(f_height - h);
    }
  }
}

void lk4_10WriteWindow1(s16 xpos, s16 ypos, s16 width, s16 height, u8 font, const char* v_String, int v_StrLen,
                        u16 v_Format, u8 v_Invalid, u8 v_back, u16 v_Color, u8 v_LcdId) {
  // The globals stay changed afterwards, moved below the text, and a later lk4_10WriteWindow goes
  // on from there.
  fx_pos = xpos, fy_pos = ypos, f_width = width, f_height = height, f_font = font;
  lk4_10WriteWindow(v_String, v_StrLen, v_Format, v_Invalid, v_back, v_Color, v_LcdId);
}

void lk4_10WriteWindowJAVA(PosWF_t PosData, const char* v_String, int v_StrLen, u16 v_Format, u8 v_Invalid,
                           u8 v_back, u8 v_LcdId) {
  t_FmtLayout sl_L;
  // The area is a copy in PosData, so neither the caller's position nor the globals move. This is
  // the writer that turns on the exact-width break.
  if (!FmtLayout(v_String, v_StrLen, v_Format, static_cast<s16>(PosData.w), static_cast<s16>(PosData.h),
                 PosData.font, true, &sl_L))
    return;
  const u8 h = aFontHeight[PosData.font];
  // Lines in font 23 stand 6 pixels further apart, though the height shrinks by the plain font
  // height.
  const u8 vl_Step = static_cast<u8>(h + (PosData.font == JAVA_TALL_FONT ? JAVA_TALL_STEP : 0));
  for (u16 l = 0; l < sl_L.v_Lines; ++l) {
    const t_lk_Line& s = sl_L.a_Lines[l];
    if (s.v_Count == 0) continue;
    lk4_FmtWriteLCDWF(PosData, &sl_L.a_Text[s.v_First], s.v_Count, s.v_Width, v_Format, v_Invalid, v_LcdId,
                      v_back, l == 0 ? sl_L.v_Shift : 0);
    if (v_Invalid == 1)
      lk4_9LcdInvalidate(static_cast<s16>(PosData.x), static_cast<s16>(PosData.y), static_cast<s16>(PosData.w),
                         static_cast<s16>(PosData.h), 0, 0);
    if (!(v_Format & LK_FMT_KEEP_Y)) {
      PosData.y = static_cast<u16>(PosData.y + vl_Step);
      PosData.h = static_cast<u16>(PosData.h - h);
    }
  }
}

void kdxDisplayString(const t_kdx_Area* area, const t_dsc0_TextStyle* style, const char* str, u16 startpos,
                      u16 length, u16 v_FontColor, u8 Target) {
  // Both pointers are dereferenced for the call below; str is passed on unchecked.
  if (area == nullptr || style == nullptr) return;
  kdx_DisplayString(*area, *style, reinterpret_cast<const u8*>(str), startpos, length, v_FontColor, Target);
}

void lk4_SlidingText(const char* p_Text, u16 StrLength, u8 FontStyle, u8 ScreenId, u16 BackColor, u16 TextColor) {
  u8 al_Copy[SLIDE_BYTES + 1] = {};
  // The cut counts bytes, and the spare zero byte ends the copy. With a null text the copy holds
  // zeros but n is still passed on.
  const u16 n = std::min<u16>(StrLength, SLIDE_BYTES);
  if (p_Text != nullptr) std::memcpy(al_Copy, p_Text, n);
  dsc0_DisplaySlidingText(al_Copy, n, FontStyle, ScreenId, BackColor, TextColor);
}

// ---------------------------------------------------------------- graphics and screen

void lk4_8GraphicWindow(u8 v_AreaId, s16 x_pos, s16 y_pos, s16 width, s16 height, u32 size, u8 bit_size,
                        u8 version, const u8* Graphic, u8 rop, u8 invalid) {
  if (Graphic == nullptr) return;
  dsc0_05DisplayGraphic(x_pos, y_pos, width, height, size, bit_size, version, rop, Graphic, v_AreaId, invalid);
  if (invalid != 1) return;
  // The notice is written after the picture, to lie on top of it, and before the invalidation that
  // shows both. It goes through lk4_10WriteWindow1 and so overwrites the shared format area.
  if (AnimationTimerId == OFF_ANIMATION && gv_Lowbattery_off) {
    const char* pl_Text = lk_get_text(TXT_RECHARGE_BATTERY);
    lk4_10WriteWindow1(0, 15, SCREEN_W, 15, 4, pl_Text, static_cast<int>(std::strlen(pl_Text)), 0xA6, 0, 0, 0, 0);
  }
  lk4_9LcdInvalidate(x_pos, y_pos, width, height, 0, 0);
}

void lk4_20DrawFillBox(Position_t Pos, u16 color, u16 rop, u8 ScreenId) {
  dsc0_FillBox(static_cast<s16>(Pos.x), static_cast<s16>(Pos.y), static_cast<s16>(Pos.w),
               static_cast<s16>(Pos.h), color, static_cast<u8>(rop), ScreenId);
}

void lk4_CopyScreen(u8 DstScreenId, u16 DstPos_x, u16 DstPos_y, u16 DstPos_w, u16 DstPos_h, u8 SrcScreenId,
                    u16 SrcPos_x, u16 SrcPos_y, u16 SrcPos_w, u16 SrcPos_h) {
  dsc0_CopyScreen(DstScreenId, DstPos_x, DstPos_y, DstPos_w, DstPos_h, SrcScreenId, SrcPos_x, SrcPos_y, SrcPos_w,
                  SrcPos_h);
}

void lk4_9LcdInvalidate(s16 x_pos, s16 y_pos, s16 width, s16 height, u8 v_back, u8 mainsub) {
  // The structure is zeroed first so that no field goes out undefined. Sending only queues the
  // request to the display process.
  t_MOBI_LCD_INVALID_REQ sl_Req{};
  sl_Req.v_x_pos = x_pos, sl_Req.v_y_pos = y_pos, sl_Req.v_width = width, sl_Req.v_height = height;
  sl_Req.v_format = 0;
  sl_Req.v_back = v_back;
  sl_Req.v_mainsub = mainsub;
  rtk_SendMsg(Mmi(), Hsc(), MOBI_LCD_INVALID_REQ, sl_Req);
}

void lk4_14BackLcdInvalidate(s16 x_pos, s16 y_pos, s16 width, s16 height, u8 v_back) {
  // Differs from a direct call only in fixing v_mainsub to 0.
  lk4_9LcdInvalidate(x_pos, y_pos, width, height, v_back, 0);
}

void lk4_0InitLCD() { rtk_SendMsg(Mmi(), Hsc(), MOBI_LCD_INIT_REQ); }

void lk4_8Clear() {
  t_MOBI_LCD_CLEAR_REQ sl_Req{};
  sl_Req.v_Style = 0;
  rtk_SendMsg(Mmi(), Hsc(), MOBI_LCD_CLEAR_REQ, sl_Req);
}

void lk4_1IconLCD(u8, u8) {}
void lk4_1IconLCDReflash(u8, u8) {}
// Request 2 wakes the display: its main light on for the stored time (a
// ringing or dialled call keeps it on). Others (1, the idle display-off)
// have no effect.
void lk4_LcdCtrlReq(u16 ctrl, u16) {
  // The second parameter is ignored.
  if (ctrl == LCD_CTRL_WAKE) lk4_BackLight(0, 0, true);
}
void lk4_10InitDisplayContext() {}
