// The display device of the messaging engine: metrics, client area, text in
// the MMI's fonts, regions, raw bits, scroll bar, focus frame, predefined
// objects, end-of-message text and the extraction of EMS objects.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bnxdev.h"
#include "bnxmel.h"
#include "din3gd.h"
#include "hfda.h"
#include "lk8input.h"
#include "look.h"

// Draws for the messaging engine on a 128 by 128 display and turns pictures, animations and sounds
// into the engine's objects and back. gv_SmsEditMode picks the client rectangle, 1 for the viewer
// and 2 for the editor, so it must be set before the engine lays out or draws. Text goes from
// UCS-2 to UTF-8, and bitmaps go from pixel rows to the display's eight-row bands. Extracted
// objects land in ExtractImage and ExtractMelody. The timer at the end passes its expiry to the
// engine as an event.
const t_BnxClientRect Bnx_Client_Rect[3] = {{0, 0, 128, 111}, {0, 39, 124, 72}, {0, 20, 124, 91}};
kdxTextStyle_t TextStyle;
char gv_BnxTimeString[32];
u8 gv_BnxPredictive, gv_BnxInputModule;
t_BnxScroll gs_BnxScroll;
MByte Bnx_PreAnimBuffer[BNX_PRE_ANIMS][4 * BNX_PRE_FRAME];
t_BnxExtractImage ExtractImage;
t_BnxExtractMelody ExtractMelody;
u8 gv_MboxImageType, gv_MboxMelodyType;

namespace {

// A box in exactly this colour (the framework's fills read 0xFFFF as the
// skin's background).
void Paint(s16 x, s16 y, s16 w, s16 h, u16 c) {
  lk4_20DrawFillBox(Position_t{static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(w), static_cast<u16>(h)}, c,
                    0, 0);
}
// A one-pixel frame.
void Frame(s16 x, s16 y, s16 w, s16 h, u16 c) {
  Paint(x, y, w, 1, c);
  Paint(x, static_cast<s16>(y + h - 1), w, 1, c);
  Paint(x, y, 1, h, c);
  Paint(static_cast<s16>(x + w - 1), y, 1, h, c);
}

enum : u32 { GD_BNX_EDIT_MODE = 0x3319 };
enum : u8 { BNX_ROP_KEY = 39 };
enum : u16 { BLOCK_EDITOR = 0x0F08 };

// The client area as drawing sees it (the strip taken off).
struct Area {
  s16 x, y, w, h;
};
Area Client() {
  const u8 m = gv_SmsEditMode <= 2 ? gv_SmsEditMode : 0;
  const t_BnxClientRect& r = Bnx_Client_Rect[m];
  Area a{r.x, r.y, r.w, r.h};
  if (IsT9EditStateChinese(true)) a.h = static_cast<s16>(a.h - BNX_STRIP_ROWS);
  return a;
}

// A client-relative rectangle (inclusive) cut to the client area, in
// screen coordinates; false when nothing is left.
bool Clip(const MRECT& r, Area* pp_Out) {
  const Area c = Client();
  // Both edges are inclusive, hence the minus one here and the plus one in the size. In mode 2
  // without the strip, columns 0 to 200 and rows 0 to 9 become x 0, y 20, width 124, height 10.
  const int l = std::max<int>(c.x, c.x + r.left), t = std::max<int>(c.y, c.y + r.top);
  const int rr = std::min<int>(c.x + c.w - 1, c.x + r.right), b = std::min<int>(c.y + c.h - 1, c.y + r.bottom);
  if (rr < l || b < t) return false;
  *pp_Out = {static_cast<s16>(l), static_cast<s16>(t), static_cast<s16>(rr - l + 1), static_cast<s16>(b - t + 1)};
  return true;
}

u8 FontSize(u16 vp_Style) {
  switch (vp_Style & 0x0C) {
    case 0x04: return KRE_FONTSIZE_20;
    case 0x08: return KRE_FONTSIZE_14;
    default: return KRE_FONTSIZE_16;
  }
}
// Measuring and drawing both take their font from here, so a line is drawn with the font it was
// measured in.
kdxTextStyle_t StyleOf(u16 vp_Style) {
  kdxTextStyle_t s{};
  s.fontsize = FontSize(vp_Style);
  s.fontstyle = static_cast<u8>((vp_Style & 0x30) >> 4);
  u16 m = KRE_FONTMODE_NORMAL;
  if (vp_Style & 0x40) m |= KRE_FONTMODE_UNDERLINE;
  if (vp_Style & 0x80) m |= KRE_FONTMODE_STRIKETHROUGH;
  if (vp_Style & 0x100) m |= KRE_FONTMODE_REVERSE;
  s.fontmode = m;
  return s;
}

bool IsCjk(UCS2 c) { return c >= 0x4E00 && c <= 0x9FAF; }

// One UCS-2 character as UTF-8; the bytes written.
u8 Utf8(UCS2 c, char* o) {
  if (c < 0x80) {
    o[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    o[0] = static_cast<char>(0xC0 | (c >> 6));
    o[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  // Three bytes cover the rest of UCS-2: 0x4E2D gives E4 B8 AD. No terminator is written, so
  // callers add or preset it.
  o[0] = static_cast<char>(0xE0 | (c >> 12));
  o[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  o[2] = static_cast<char>(0x80 | (c & 0x3F));
  return 3;
}

u8 EditorLanguage() {
  const u8* b = hfd2_30ReadBlockNameInRamImage(BLOCK_EDITOR);
  return b != nullptr ? b[68] : 0;
}

// Display-form work buffer of a raw bitmap: at most the whole screen.
MByte ga_RawWork[128 * 16];

}  // namespace

void Bnx_StyleOf(u16 vp_Style, KDX_TEXT_STYLE_T* pp_Out) { *pp_Out = StyleOf(vp_Style); }

u16 Bnx_Background() { return LcdPattern != 0 ? 0xFFFF : 0x0000; }
u16 Bnx_TextColour() { return LcdPattern != 0 ? 0x0000 : 0xFFFF; }

// Layout and drawing can get different answers. With gv_BnxPredictive at 0, drawing is told there
// is no strip, while layout still reserves its rows unless the editor language is 2, 3 or 4.
// Otherwise both depend on the input module being 7 or above.
bool IsT9EditStateChinese(bool p_ForDrawing) {
  if (gv_SmsEditMode != 2) return false;
  if (gv_BnxPredictive == 0) {
    if (p_ForDrawing) return false;
    const u8 l = EditorLanguage();
    return !(l == 2 || l == 3 || l == 4);
  }
  return gv_BnxInputModule >= 7;
}

void DeviceGetScreenMetrics(s16* pp_W, s16* pp_H) {
  *pp_W = 128;
  *pp_H = 128;
}
MByte DeviceGetMaxBitsPerPixel() { return 1; }

void DeviceGetClientRect(MRECT* pp_Rect) {
  if (gv_SmsEditMode > 2) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_BNX_EDIT_MODE);
    *pp_Rect = {};
    return;
  }
  const t_BnxClientRect& r = Bnx_Client_Rect[gv_SmsEditMode];
  // The engine lays out by this bottom (one past the height, plus one).
  pp_Rect->left = r.x;
  pp_Rect->top = r.y;
  pp_Rect->right = static_cast<s16>(r.x + r.w - 1);
  // right is the last column inside, but bottom lies two below the last row: mode 2 gives right
  // 123 and bottom 20 + 91 + 1 = 112, while its last row is 110.
  pp_Rect->bottom = static_cast<s16>(r.y + r.h + 1);
  if (IsT9EditStateChinese(false)) pp_Rect->bottom = static_cast<s16>(pp_Rect->bottom - BNX_STRIP_ROWS);
}

void DeviceClearOffscreenBuffer() {
  if (!fBnx_Display) return;
  const Area c = Client();
  Paint(c.x, c.y, c.w, c.h, Bnx_Background());
}

void DeviceClearRegion(const MRECT* pp_Region, MByte vp_Style) {
  Area a;
  if (pp_Region == nullptr || !Clip(*pp_Region, &a)) return;
  const u16 c = vp_Style == 0 ? Bnx_Background() : vp_Style == 1 ? Bnx_TextColour() : 0xFFFF;
  Paint(a.x, a.y, a.w, a.h, c);
}

void DeviceInvertRegion(const MRECT* pp_Region) {
  if (!fBnx_Display || pp_Region == nullptr) return;
  const Area c = Client();
  // A region whose bottom lies below the client is dropped whole, whereas the other three sides
  // are cut by Clip. With a height of 91, bottom 90 is inverted and bottom 91 is not.
  if (c.y + pp_Region->bottom > c.y + c.h - 1) return;
  Area a;
  if (Clip(*pp_Region, &a)) FillBoxColorInverseInvalid(a.x, a.y, a.w, a.h);
}

void DeviceSetFont(u16 vp_Style) { TextStyle = StyleOf(vp_Style); }

void DeviceTextMeasure(const UCS2* pp_Text, u16 vp_Length, u16 vp_Style, u16* pp_Width, u16* pp_Height) {
  const kdxTextStyle_t s = StyleOf(vp_Style);
  *pp_Height = kreGetFontHeight(s.fontsize);
  u32 w = 0;
  for (u16 i = 0; pp_Text != nullptr && i < vp_Length; ++i) {
    // CJK characters count a fixed 16 pixels, whatever the size bits say. The others are measured
    // one by one as terminated UTF-8 strings, which is why b is zeroed and has a fourth byte.
    if (IsCjk(pp_Text[i])) {
      w += 16;
      continue;
    }
    char b[4] = {};
    Utf8(pp_Text[i], b);
    u8 n = 0;
    w += kreGetFontWidth(s.fontsize, s.fontstyle, b, &n);
  }
  *pp_Width = static_cast<u16>(std::min<u32>(w, 0xFFFF));
}

void DeviceDrawText(MPOINT vp_Point, const UCS2* pp_Text, u16 vp_Length, u16 vp_Style) {
  if (!fBnx_Display || pp_Text == nullptr || vp_Length == 0) return;
  const Area c = Client();
  const kdxTextStyle_t s = StyleOf(vp_Style);
  const int h = kreGetFontHeight(s.fontsize);
  const int x = c.x + vp_Point.x, y = c.y + vp_Point.y;
  // A line that would reach the client's bottom row is left out.
  if (y < c.y || y + h >= c.y + c.h || x >= c.x + c.w) return;
  static char sl_Utf8[3 * 256 + 1];
  u16 n = 0;
  for (u16 i = 0; i < vp_Length && n + 3 < static_cast<u16>(sizeof sl_Utf8); ++i) n += Utf8(pp_Text[i], sl_Utf8 + n);
  sl_Utf8[n] = 0;
  const s16 left = static_cast<s16>(std::max(x, static_cast<int>(c.x)));
  const kdxArea_t area{static_cast<u16>(left), static_cast<u16>(y), static_cast<u16>(c.x + c.w - left),
                       static_cast<u16>(h)};
  kdxDisplayStr(area, &s, sl_Utf8, 0, n, Bnx_TextColour(), 0);
}

void DeviceSetColour(u16) {}
u16 DeviceGetColour() { return 255; }
void DeviceDrawLine(MPOINT, MPOINT) {}

void DeviceDrawRawBits(MPOINT vp_Point, const BNX_RAWBITS* pp_Bits) {
  if (!fBnx_Display || pp_Bits == nullptr || pp_Bits->data == nullptr) return;
  const Area c = Client();
  const MByte* d = pp_Bits->data;
  // DeviceGetPredefinedObject hands out five-byte tags in place of pixels, so the tag is looked
  // for before the buffer is taken as a bitmap. The length test comes first to keep the reads of
  // d[0] to d[4] inside the data.
  if (pp_Bits->length >= 5 && d[0] == 'P' && d[1] == 'R' && d[2] == 'E') {
    if (vp_Point.y < 0 || vp_Point.x < 0 || vp_Point.y + 48 > c.h || vp_Point.x + 48 > c.w) return;
    // The tag names a standard animation's frame: its icon over the cleared
    // box, the picture's key left out.
    const s16 x = static_cast<s16>(c.x + vp_Point.x), y = static_cast<s16>(c.y + vp_Point.y);
    Paint(x, y, 48, 48, Bnx_Background());
    // The table has four entries per animation: animation 2, frame 3 is entry 2 * 4 + 3 = 11. A
    // tag out of range leaves just the cleared box.
    if (d[3] < BNX_PRE_ANIMS && d[4] < 4) {
      const IconTable_t& f = EmsAnimationTable[d[3] * 4 + d[4]];
      lk4_8GraphicWindow(0, x, y, f.width, f.height, f.size, f.bit_size, f.version, f.bitmap, BNX_ROP_KEY, 0);
    }
    return;
  }
  const u16 w = pp_Bits->width, h = pp_Bits->height;
  if (pp_Bits->bitsPerPixel != 1 || w == 0 || h == 0) return;
  // A bitmap that does not fit the client whole is skipped, not cut.
  if (vp_Point.x < 0 || vp_Point.y < 0 || vp_Point.y + h > c.h || vp_Point.x + w > c.w) return;
  const u32 size = static_cast<u32>(w) * ((h + 7u) / 8u);
  if (!kre_conv_bnw2lcd_bmp(w, h, d, pp_Bits->length, ga_RawWork, sizeof ga_RawWork)) return;
  const s16 x = static_cast<s16>(c.x + vp_Point.x), y = static_cast<s16>(c.y + vp_Point.y);
  Paint(x, y, static_cast<s16>(w), static_cast<s16>(h), 0xFFFF);
  const u8 rop = (w == 8 && h == 8 && LcdPattern == 0) ? 4 : 0;
  lk4_8GraphicWindow(0, x, y, static_cast<s16>(w), static_cast<s16>(h), size, 1, 1, ga_RawWork, rop, 0);
}

// The viewer invalidates the full screen. The editor invalidates rows 0 to 110, and only when one
// of the low four bits of fBnx_Invalidate is set; Bnx_Draw_ClientWindow zeroes the flags to hold
// this back.
void DeviceRefreshScreen() {
  if (gv_SmsEditMode == 1) {
    lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
  } else if (gv_SmsEditMode == 2 && (fBnx_Invalidate & 0x0F) != 0) {
    lk4_9LcdInvalidate(0, 0, 128, 111, 0, 0);
  }
}

// The engine answers with position, visible amount and total in v. A failed call counts as zeros,
// which draws the track without a thumb. p_Keep draws at the last stored position instead of the
// one just read.
void DrawScrollbar(bool p_Keep) {
  u16 v[3] = {};
  if (CLIENTPROCESSMESSAGE2(MU_Scrollbar, 0, v) != 0) v[0] = v[1] = v[2] = 0;
  if (!p_Keep) gs_BnxScroll.v_Pos = v[0];
  const Area c = Client();
  const bool strip = IsT9EditStateChinese(true);
  // While the strip shows, the bar is shorter than its column, so the 91 rows are blanked first;
  // otherwise the lower part of a longer bar would remain.
  if (strip) Paint(BNX_SCROLL_X, 20, BNX_SCROLL_W, 91, 0xFFFF);
  Paint(BNX_SCROLL_X, c.y, BNX_SCROLL_W, c.h, ScrollBarBoxColor);
  const u16 range = v[2] > v[1] ? static_cast<u16>(v[2] - v[1]) : 0;
  if (range != 0 && c.h > 0) {
    // The thumb takes the visible share of the height, at least 4 rows, and the position is capped
    // at range to keep it on the track. With height 91 at y 20 and v = {50, 91, 182}, thumb is 45,
    // range 91 and top 20 + 46 * 50 / 91 = 45.
    const int thumb = std::max(4, c.h * v[1] / std::max<int>(v[2], 1));
    const int pos = std::min<int>(gs_BnxScroll.v_Pos, range);
    const int top = c.y + (c.h - thumb) * pos / range;
    Paint(BNX_SCROLL_X, static_cast<s16>(top), BNX_SCROLL_W, static_cast<s16>(thumb), ScrollBarMainColor);
  }
  fBnx_Invalidate &= 0x0F;
  lk4_9LcdInvalidate(BNX_SCROLL_X, c.y, BNX_SCROLL_W, c.h, 0, 0);
  ++gs_BnxScroll.v_Draws;
}

// Event 1 redraws at the old position and asks for a later redraw; events 2 and 3 redraw at once,
// with the old and the new position. Event 0 is the tick that carries out the delayed redraw.
void DeviceDrawScrollbarUpdate(MByte vp_Event) {
  t_BnxScroll& s = gs_BnxScroll;
  switch (vp_Event) {
    case 1:
      DrawScrollbar(true);
      s.v_Pending = 1;
      s.v_Idle = 0;
      break;
    case 2: DrawScrollbar(true); break;
    case 0:
      // The first five ticks are just counted, then three more with a redraw pending bring the new
      // position: the eighth tick, if event 1 came before the first. Event 1 sets v_Idle back to
      // 0, so repeated scrolling puts the redraw off.
      if (s.v_Blinks < 5) {
        ++s.v_Blinks;
        break;
      }
      if (s.v_Pending && ++s.v_Idle >= 3) {
        DrawScrollbar(false);
        s.v_Pending = s.v_Blinks = s.v_Idle = 0;
      }
      break;
    case 3: DrawScrollbar(false); break;
    default: break;
  }
}

void DeviceDrawGUIComponent(MByte, const void*) {
  if (gv_BnxInputModule != 2) DeviceDrawScrollbarUpdate(2);
  // The strip below the text holds the Chinese input's character map.
  if (IsT9EditStateChinese(true)) DrawChineseCharacterMap();
}

void DeviceDrawFocusLine(MPOINT vp_From, MPOINT vp_To) {
  const Area c = Client();
  // The points are opposite corners, both inclusive, with y relative to the editor's rectangle: y
  // 5 to 14 gives rows 25 to 34, a frame 10 rows high. A frame that leaves the client or has its
  // corners swapped is not drawn.
  const int y0 = vp_From.y + Bnx_Client_Rect[2].y, y1 = vp_To.y + Bnx_Client_Rect[2].y;
  if (vp_From.x < c.x || vp_To.x >= c.x + c.w || vp_To.x < vp_From.x || y0 < c.y || y1 >= c.y + c.h || y1 < y0) return;
  Frame(vp_From.x, static_cast<s16>(y0), static_cast<s16>(vp_To.x - vp_From.x + 1), static_cast<s16>(y1 - y0 + 1),
        Bnx_TextColour());
}

MBool DeviceGetPredefinedObject(OBJECTTYPE vp_Kind, MByte vp_Index, MEDIADATA* pp_Media) {
  static const MByte ka_Sounds[BNX_PRESET_SOUNDS][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0},
                                                        {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}};
  if (pp_Media == nullptr) return 0;
  if (vp_Kind == OBJ_SOUND) {
    if (vp_Index >= BNX_PRESET_SOUNDS) return 0;
    pp_Media->sound = {EMelodyPoly, 2, ka_Sounds[vp_Index]};
    return 1;
  }
  if (vp_Kind == OBJ_ANIM) {
    // A tag buffer for each standard animation: past them there is none.
    if (vp_Index >= BNX_PRE_ANIMS) return 0;
    // The buffer holds a tag per frame rather than pixels, and DeviceDrawRawBits reads the
    // animation and frame numbers back out of it. Later calls for the same index write the same
    // bytes, so pointers given out before keep their content.
    MByte* b = Bnx_PreAnimBuffer[vp_Index];
    std::memset(b, 0, sizeof Bnx_PreAnimBuffer[0]);
    for (MByte f = 0; f < 4; ++f) {
      MByte* t = b + f * BNX_PRE_FRAME;
      t[0] = 'P', t[1] = 'R', t[2] = 'E', t[3] = vp_Index, t[4] = f;
    }
    pp_Media->anim = {4, 1, 48, 48, 500, b};
    return 1;
  }
  return 0;
}
void DeviceReleasePredefinedObject(OBJECTTYPE, MEDIADATA*) {}

// Stores pp_Data itself, so the bytes must outlive the object.
void Bnx_SoundObject(MEDIAOBJECT* pp_Object, u8 vp_Type, u32 vp_Length, const u8* pp_Data) {
  *pp_Object = {};
  pp_Object->type = MO_SOUND;
  pp_Object->u.sound = {vp_Type, vp_Length, pp_Data};
}

bool Bnx_PredefinedSoundObject(u8 vp_Index, MEDIAOBJECT* pp_Object) {
  MEDIADATA m;
  if (!DeviceGetPredefinedObject(OBJ_SOUND, vp_Index, &m)) return false;
  Bnx_SoundObject(pp_Object, BNX_MEL_FORMAT_PREDEFINED, m.sound.length, m.sound.data);
  return true;
}

const UCS2* DeviceGetEndOfMessageText() {
  // Reused by later calls, so the result holds until the next one. A time of 12:30 gives [12:30],
  // a line break and ***END***.
  static UCS2 sl_Text[64];
  char a[64];
  if (gv_BnxTimeString[0] != 0)
    std::snprintf(a, sizeof a, "[%s]\n***%s***", gv_BnxTimeString, "END");
  else
    std::snprintf(a, sizeof a, "***%s***", "END");
  size_t i = 0;
  for (; a[i] != 0 && i + 1 < sizeof sl_Text / sizeof sl_Text[0]; ++i) sl_Text[i] = static_cast<u8>(a[i]);
  sl_Text[i] = 0;
  return sl_Text;
}
MByte DeviceGetCursorWidth() { return 1; }

// ---------------------------------------------------------------- bitmaps

bool kre_conv_bnw2lcd_bmp(u16 vp_W, u16 vp_H, const MByte* pp_Src, u32 vp_SrcLen, MByte* pp_Dst, u32 vp_DstLen) {
  // Source rows are padded to bytes with the leftmost pixel in the top bit. The output has one
  // byte per column in each eight-row band, with the band's top row in bit 0. For width 16, the
  // pixel at x 10, y 9 moves from byte 19, bit 5 to byte 26, bit 1.
  const u32 row = (vp_W + 7u) / 8u, bands = (vp_H + 7u) / 8u;
  if (pp_Src == nullptr || pp_Dst == nullptr || row * vp_H > vp_SrcLen || bands * vp_W > vp_DstLen) return false;
  std::memset(pp_Dst, 0, bands * vp_W);
  for (u32 y = 0; y < vp_H; ++y)
    for (u32 x = 0; x < vp_W; ++x)
      if ((pp_Src[y * row + x / 8] >> (7 - x % 8)) & 1) pp_Dst[(y / 8) * vp_W + x] |= static_cast<MByte>(1u << (y % 8));
  return true;
}

bool kre_conv_lcd2bnw_bmp(u16 vp_W, u16 vp_H, const MByte* pp_Src, u32 vp_SrcLen, MByte* pp_Dst, u32 vp_DstLen) {
  const u32 bits = static_cast<u32>(vp_W) * vp_H, bands = (vp_H + 7u) / 8u;
  if (pp_Src == nullptr || pp_Dst == nullptr || bands * vp_W > vp_SrcLen || (bits + 7) / 8 > vp_DstLen) return false;
  std::memset(pp_Dst, 0, (bits + 7) / 8);
  for (u32 y = 0; y < vp_H; ++y)
    for (u32 x = 0; x < vp_W; ++x)
      if ((pp_Src[(y / 8) * vp_W + x] >> (y % 8)) & 1) {
        // The output is one run of bits without row padding: for width 10, the first pixel of row
        // 1 is bit 10, mask 0x20 in byte 1.
        const u32 i = y * vp_W + x;
        pp_Dst[i / 8] |= static_cast<MByte>(0x80u >> (i % 8));
      }
  return true;
}

// ToMono passes levels from 0 to 3, and low sums become set pixels: 1, 1, 2 adds up to 4 and is
// set, while 2, 2, 1 adds up to 5 and is not.
bool Bnx_ColourPixelSet(MByte vp_R, MByte vp_G, MByte vp_B) { return vp_R + vp_G + vp_B <= 4; }

// ---------------------------------------------------------------- insertion

u8 gv_BnxImgIndex;
// Four frames of 32 bytes, enough for 16 by 16 pixels. With a buffer per index, objects made from
// different indexes do not overwrite each other.
MByte Bnx_AnimBuffer[BNX_CONV_ANIMS][128];

namespace {

// One-bit display-form frames to EMS form: vp_Frames frames of vp_FrameIn
// bytes each; false when a frame holds less than its size needs or the
// output has no room.
bool ToEms(const u8* pp_In, u32 vp_FrameIn, u8 vp_Frames, u16 w, u16 h, MByte* pp_Out, u32 vp_OutLen, u32* pp_FrameOut) {
  if (w == 0 || h == 0) return false;
  const u32 out = (static_cast<u32>(w) * h + 7) / 8;
  if (static_cast<u64>(out) * vp_Frames > vp_OutLen) return false;
  for (u8 f = 0; f < vp_Frames; ++f)
    if (!kre_conv_lcd2bnw_bmp(w, h, pp_In + static_cast<u32>(f) * vp_FrameIn, vp_FrameIn, pp_Out + f * out, out))
      return false;
  *pp_FrameOut = out;
  return true;
}

// The chosen media-box object, one-bit frames only.
bool SlotImage(u8 vp_Source, bool vp_Anim, t_BnxSlotImage* pp_Slot) {
  return Bnx_ReadInsertSlot(vp_Source, vp_Anim, pp_Slot) && pp_Slot->v_Version == 1 && pp_Slot->v_Width != 0 &&
         pp_Slot->v_Height != 0;
}

}  // namespace

bool Bnx_MakeInsertPictureObj(MEDIAOBJECT* pp_Object, u8 vp_Source) {
  // The object points into this buffer, so its pixels hold until the next call. *pp_Object itself
  // is written after the conversion has succeeded, and a failure leaves it untouched.
  static MByte s_Data[BNX_INSERT_DATA_MAX];
  if (pp_Object == nullptr) return false;
  u16 w, h;
  u32 out = 0;
  if (vp_Source == 0) {
    if (gv_BnxImgIndex >= LK_NB_EMS_PICTURES) return false;
    const IconTable_t& p = EmsPictureTable[gv_BnxImgIndex];
    w = static_cast<u16>(p.width), h = static_cast<u16>(p.height);
    if (!ToEms(p.bitmap, p.size, 1, w, h, s_Data, sizeof s_Data, &out)) return false;
  } else {
    t_BnxSlotImage s;
    if (!SlotImage(vp_Source, false, &s) || !ToEms(s.p_Data, s.v_Size, 1, s.v_Width, s.v_Height, s_Data, sizeof s_Data, &out))
      return false;
    w = s.v_Width, h = s.v_Height;
  }
  *pp_Object = {};
  pp_Object->type = MO_PICTURE;
  pp_Object->u.picture = {1, w, h, s_Data};
  return true;
}

bool Bnx_MakeInsertAnimationObj(u8 vp_Kind, u8 vp_Index, MEDIAOBJECT* pp_Object, u8 vp_Source) {
  static MByte s_Data[BNX_INSERT_DATA_MAX];
  if (pp_Object == nullptr || vp_Kind != BNX_INSERT_ANIMATION) return false;
  u16 w, h, d;
  u32 out = 0;
  const MByte* data;
  if (vp_Source == 0) {
    if (vp_Index >= BNX_CONV_ANIMS) return false;
    // The first BNX_PRE_ANIMS animations in the table are the ones drawn through tags, so the
    // insertable ones start after them, again four entries each.
    const IconTable_t* f = &EmsAnimationTable[(BNX_PRE_ANIMS + vp_Index) * 4];
    for (u8 k = 0; k < 4; ++k)
      if (!ToEms(f[k].bitmap, f[k].size, 1, static_cast<u16>(f[k].width), static_cast<u16>(f[k].height),
                 Bnx_AnimBuffer[vp_Index] + k * 32, 32, &out))
        return false;
    w = static_cast<u16>(f[0].width), h = static_cast<u16>(f[0].height), d = 500;
    data = Bnx_AnimBuffer[vp_Index];
  } else {
    t_BnxSlotImage s;
    // ExtractEmsPicture gives a still picture the duration 0xFFFF, which is refused here along
    // with 0. The slot's data is taken as four frames of equal size.
    if (!SlotImage(vp_Source, true, &s) || s.v_Duration == 0 || s.v_Duration == 0xFFFF ||
        !ToEms(s.p_Data, s.v_Size / 4, 4, s.v_Width, s.v_Height, s_Data, sizeof s_Data, &out))
      return false;
    w = s.v_Width, h = s.v_Height, d = s.v_Duration;
    data = s_Data;
  }
  *pp_Object = {};
  pp_Object->type = MO_ANIMATION;
  pp_Object->u.anim = {4, 1, w, h, d, data};
  return true;
}

// ---------------------------------------------------------------- extraction

namespace {

// The object's pixels (1 or 6 bits, rows padded to bytes) as one-bit rows.
bool ToMono(const MByte* pp_Src, u32 vp_Len, MByte vp_Bpp, u16 w, u16 h, MByte* pp_Out, u32 vp_OutLen) {
  const u32 row = (static_cast<u32>(w) * vp_Bpp + 7) / 8, mrow = (w + 7u) / 8u;
  if (static_cast<u64>(row) * h > vp_Len || static_cast<u64>(mrow) * h > vp_OutLen) return false;
  if (vp_Bpp == 1) {
    std::memcpy(pp_Out, pp_Src, mrow * h);
    return true;
  }
  std::memset(pp_Out, 0, mrow * h);
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) {
      // A pixel is three two-bit levels. Their offsets are even, so none straddles a byte: pixel 1
      // takes its levels from bits 6, 8 and 10, which lie in bytes 0, 1 and 1.
      const u32 bit = x * 6;
      const MByte* r = pp_Src + y * row;
      auto Bits2 = [&](u32 b) { return static_cast<MByte>((r[b / 8] >> (6 - b % 8)) & 3); };
      if (Bnx_ColourPixelSet(Bits2(bit), Bits2(bit + 2), Bits2(bit + 4))) pp_Out[y * mrow + x / 8] |= 0x80 >> (x % 8);
    }
  return true;
}

bool ExtractFrames(const MByte* pp_Data, u32 vp_Len, MByte vp_Bpp, u16 w, u16 h, u8 vp_Frames) {
  if (pp_Data == nullptr || w == 0 || h == 0 || vp_Frames == 0 || vp_Frames > 4 || (vp_Bpp != 1 && vp_Bpp != 6))
    return false;
  // A 48 by 48 frame at 6 bits is 36 * 48 = 1728 bytes in and 48 * 6 = 288 bytes out. Both totals
  // are checked in 64 bits before ExtractImage is touched.
  const u32 frameIn = (static_cast<u32>(w) * vp_Bpp + 7) / 8 * h, frameOut = static_cast<u32>(w) * ((h + 7u) / 8u);
  if (static_cast<u64>(frameIn) * vp_Frames > vp_Len ||
      static_cast<u64>(frameOut) * vp_Frames > sizeof ExtractImage.a_Data)
    return false;
  static MByte sl_Mono[128 * 16];
  for (u8 f = 0; f < vp_Frames; ++f) {
    if (!ToMono(pp_Data + f * frameIn, frameIn, vp_Bpp, w, h, sl_Mono, sizeof sl_Mono)) return false;
    if (!kre_conv_bnw2lcd_bmp(w, h, sl_Mono, sizeof sl_Mono, ExtractImage.a_Data + f * frameOut, frameOut))
      return false;
  }
  ExtractImage.v_Width = w;
  ExtractImage.v_Height = h;
  ExtractImage.v_FrameSize = frameOut;
  ExtractImage.v_Frames = vp_Frames;
  ExtractImage.v_Coding = 1;
  ExtractImage.v_Version = 1;
  return true;
}

}  // namespace

bool ExtractEmsPicture(const MEDIAOBJECT* pp_Focus, u32 vp_DataLen) {
  if (pp_Focus == nullptr || pp_Focus->type != MO_PICTURE) return false;
  const MO_PICTURE_T& p = pp_Focus->u.picture;
  if (!ExtractFrames(p.PictureData, vp_DataLen, p.bitsPerPixel, p.HSizePixels, p.VSizePixels, 1)) return false;
  // Centres the picture on column 64, row 55, the middle of rows 0 to 110: a 32 by 32 picture
  // lands at 48, 39. ExtractEmsAni centres on row 65 instead.
  ExtractImage.v_X = static_cast<u16>(64 - p.HSizePixels / 2);
  ExtractImage.v_Y = static_cast<u16>(55 - p.VSizePixels / 2);
  ExtractImage.v_Duration = 0xFFFF;
  gv_MboxImageType = 1;
  return true;
}

bool ExtractEmsAni(const MEDIAOBJECT* pp_Focus, u32 vp_DataLen) {
  if (pp_Focus == nullptr || pp_Focus->type != MO_ANIMATION) return false;
  const MO_ANIM_T& a = pp_Focus->u.anim;
  if (!ExtractFrames(a.AnimData, vp_DataLen, a.bitsPerPixel, a.HSizePixels, a.VSizePixels, a.frames)) return false;
  ExtractImage.v_X = static_cast<u16>(64 - a.HSizePixels / 2);
  ExtractImage.v_Y = static_cast<u16>(65 - a.VSizePixels / 2);
  ExtractImage.v_Duration = a.Duration;
  gv_MboxImageType = 2;
  return true;
}

bool ExtractEmsMelody(const MEDIAOBJECT* pp_Focus) {
  if (pp_Focus == nullptr || pp_Focus->type != MO_SOUND) return false;
  const MO_SOUND_T& s = pp_Focus->u.sound;
  if (s.type != 2 && s.type != 3) return false;
  ExtractMelody.v_Type = 1;
  ExtractMelody.v_Mode = s.type == 2 ? 2 : 1;
  gv_MboxMelodyType = s.type == 2 ? 18 : 17;
  ExtractMelody.v_Size = s.iMelodyLength;
  // The melody is passed on by pointer and not copied, so it must be used while the object's data
  // still exists.
  ExtractMelody.p_Data = s.iMelodyData;
  ExtractMelody.v_Copyright = pp_Focus->flags;
  return true;
}

namespace {
t_BnxExtractedList gs_BnxExtracted;
}  // namespace

u8 Bnx_ExtractAll(const u8** pp_Entries, u32* pp_Lengths, u8 vp_Max) {
  gs_BnxExtracted.v_Count = 0;
  if (CLIENTPROCESSMESSAGE2(MU_GetAllObjects, BNX_EXTRACTED_MAX, &gs_BnxExtracted) != 0) return 0;
  const u8 n = std::min<u8>(gs_BnxExtracted.v_Count, std::min<u8>(vp_Max, BNX_EXTRACTED_MAX));
  for (u8 i = 0; i < n; ++i) {
    // Bnx_TakeExtracted copies a whole record from this address, so v_Kind must stay the first
    // member of t_BnxExtracted. The entries point into gs_BnxExtracted and hold until the next
    // call.
    pp_Entries[i] = &gs_BnxExtracted.a_Object[i].v_Kind;
    pp_Lengths[i] = sizeof(t_BnxExtracted);
  }
  return n;
}

bool Bnx_TakeExtracted(const u8* pp_Entry, u32 vp_Length) {
  if (pp_Entry == nullptr || vp_Length != sizeof(t_BnxExtracted)) return false;
  t_BnxExtracted e;
  // Copied out because a byte pointer promises no alignment for the record. Both results are then
  // cleared, so that taking a melody does not leave an older picture behind.
  std::memcpy(&e, pp_Entry, sizeof e);
  std::memset(&ExtractImage, 0, sizeof ExtractImage);
  ExtractMelody = {};
  switch (e.v_Kind) {
    case 2: return ExtractEmsPicture(&e.s_Object, e.v_DataLen);
    case 3: return ExtractEmsAni(&e.s_Object, e.v_DataLen);
    case 4: return ExtractEmsMelody(&e.s_Object);
    default: return false;
  }
}

// ---------------------------------------------------------------- the device timer

t_BnxTimer gv_BnxTimer;

namespace {
// A tick is twice 4.615 ms. Rounding down and adding one gives at least one tick and no less than
// the time asked for: 500 ms is 108 units, 54 pairs, 55 ticks.
u32 Ticks(u32 vp_Ms) { return static_cast<u32>((static_cast<u64>(vp_Ms) * 1000 / 4615) / 2 + 1); }
void StartDeviceTimer() {
  const u32 id = lk_TimerId(TIMER_BRENIX);
  RtkStopTimer(id);
  RtkStartTimer(id, LK_MMI_TASK, Ticks(gv_BnxTimer.v_Period), RTK_TIMER_ONE_SHOT, Ticks(gv_BnxTimer.v_Period / 100));
}
}  // namespace

u32 DeviceCreateTimer(u32 vp_PeriodMs, MBool p_Periodic) {
  // Period and callback are set before the start, which reads the period. There is a single timer
  // with a constant handle, so creating a second one replaces the first, and DeviceKillTimer can
  // ignore its argument.
  gv_BnxTimer = {vp_PeriodMs, static_cast<u8>(p_Periodic ? 1 : 0)};
  gp_lk_BnxTimer = Bnx_DeviceTimerExpiry;
  StartDeviceTimer();
  return BNX_TIMER_HANDLE;
}

void DeviceKillTimer(u32) { RtkStopTimer(lk_TimerId(TIMER_BRENIX)); }

void Bnx_DeviceTimerExpiry() {
  // The timer is a one-shot, so a periodic one is started again here. This comes before the event,
  // so that a handler which kills or replaces the timer has the last word; done afterwards, it
  // would revive a killed timer.
  if (gv_BnxTimer.v_Periodic)
    StartDeviceTimer();
  else
    RtkStopTimer(lk_TimerId(TIMER_BRENIX));
  CLIENTPROCESSMESSAGE2(EBNX_TimerComplete, BNX_TIMER_HANDLE, nullptr);
}
