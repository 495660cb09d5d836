// The engine's drawing on the MMS screen: client area, text in the MMI's
// fonts, regions, pictures through the engine's codecs, the play scroll
// bar, screen refreshes and the decoding-error picture.
#include <algorithm>
#include <cstring>

#include "kdx.h"
#include "lk5menu.h"
#include "lk7anim.h"
#include "look.h"
#include "mms.h"
#include "mmscodecs.h"
#include "mmsdal.h"
#include "mmsglobals.h"
#include "unicode.h"

namespace {

// Draws what the engine asks for into the working screen and has it shown by a separate refresh.
// gv_MmsMsgStatus decides whether drawing takes place, and the scroll bit in gv_MmsDisplayStatus
// narrows the usable width for text and pictures alike. Text goes through one shared UTF-8 line
// that is filled, measured, cut and drawn. Pictures are either rendered by the codec of their type
// or drawn from a decoded bit structure, in one block or row by row; a failed codec leads to the
// error picture.
constexpr u16 MMS_SCREEN_W = 128, MMS_SCREEN_H = 128, MMS_SCROLL_X = 124, MMS_SCROLL_W = 4;
enum : u16 { MMS_MAX_IMAGE_W = 320, MMS_MAX_IMAGE_H = 240 };
enum : u8 { MMS_MSG_SHOWN = 0x06, MMS_MSG_NO_DRAW = 0x10 };
enum : u8 { MMS_ROP_OPAQUE = 22 };              // every pixel copied as it is
enum : u8 { MMS_BITMAP_16 = 6 };                // 16-bit pixels, low byte first
constexpr u16 MMS_TEXT_CHARS = 256, MMS_ROW_PIXELS = 130;

// Either of the two bits is enough.
bool DrawingAllowed() { return (gv_MmsMsgStatus & MMS_MSG_SHOWN) != 0; }
// A separate bit that holds back text, pictures and the scroll bar even while the message is
// shown; clearing a region and refreshing do not test it.
bool DrawingSuppressed() { return (gv_MmsMsgStatus & MMS_MSG_NO_DRAW) != 0; }
// Read afresh at each use, so switching the scroll bar counts from the next drawing call.
u16 DisplayWidth() {
  return (gv_MmsDisplayStatus & MMSDAL_DISPLAY_SCROLL) != 0 ? u16{MMS_CLIENT_W_SCROLL} : MMS_SCREEN_W;
}

// Bits 2 and 3 of the style choose the size; 0 and 0x0C both mean 16.
u8 FontSize(u8 vp_Style) {
  switch (vp_Style & 0x0C) {
    case 0x04: return KRE_FONTSIZE_20;
    case 0x08: return KRE_FONTSIZE_14;
    default: return KRE_FONTSIZE_16;
  }
}

// The text as UTF-8 (at most MMS_TEXT_CHARS characters) with the byte
// offset where each character ends.
struct t_Utf8Line {
  // One UCS2 unit takes at most 3 bytes in UTF-8; the extra byte is the terminator.
  char a_Bytes[3 * MMS_TEXT_CHARS + 1];
  u16 a_End[MMS_TEXT_CHARS];
  u16 v_Chars;
};
// One line shared by measuring and drawing: ToUtf8 has to run before Utf8Bytes or WidthOf, and the
// next ToUtf8 overwrites it.
t_Utf8Line gs_Line;

// Converts one character at a time to learn where each ends: a one-byte, a two-byte and a
// three-byte character give the ends 1, 3 and 6. Text past MMS_TEXT_CHARS is dropped.
void ToUtf8(const UCS2* pp_Text, MUint vp_Count) {
  gs_Line.v_Chars = static_cast<u16>(std::min<MUint>(vp_Count, MMS_TEXT_CHARS));
  u16 n = 0;
  for (u16 i = 0; i < gs_Line.v_Chars; ++i) {
    n = static_cast<u16>(n + UCS2toUTF8(&pp_Text[i], 1, reinterpret_cast<utf8*>(gs_Line.a_Bytes + n)));
    gs_Line.a_End[i] = n;
  }
  gs_Line.a_Bytes[n] = 0;
}
// Turns a character count into a byte count, so cutting a line cannot split a character. The count
// must not exceed v_Chars.
u16 Utf8Bytes(u16 vp_Chars) { return vp_Chars == 0 ? 0 : gs_Line.a_End[vp_Chars - 1]; }
u32 WidthOf(u8 vp_Size, u8 vp_Style, u16 vp_Chars) {
  const u16 n = Utf8Bytes(vp_Chars);
  return n == 0 ? 0 : kreGetTextWidth(vp_Size, vp_Style, reinterpret_cast<const u8*>(gs_Line.a_Bytes), 0, n);
}

// The bytes 12 34 read as 0x3412 without the swap and as 0x1234 with it.
u16 Pixel(const MByte* pp_Row, u16 vp_Col, bool p_Swap) {
  const u16 lo = pp_Row[2 * vp_Col], hi = pp_Row[2 * vp_Col + 1];
  return p_Swap ? static_cast<u16>(lo << 8 | hi) : static_cast<u16>(hi << 8 | lo);
}

// One row of a picture: vp_Cols pixels into the working screen at (x, y).
MByte ga_Row[2 * MMS_ROW_PIXELS];
// A picture with a transparent colour is written straight into the screen buffer; others are put
// in order in ga_Row and passed to the graphics call. ga_Row holds MMS_ROW_PIXELS pixels, so
// vp_Cols must not exceed that; DeviceDrawMMSBitStruct cuts it to this.
void DrawRow(s16 x, s16 y, const MByte* pp_Row, u16 vp_Cols, const V3_M_MMS_BitStruct& s) {
  // Pixels not marked as being in display order have their high byte first.
  const bool vl_Swap = (s.ImageFlags & MMS_BITS_DISPLAY_ORDER) == 0;
  if ((s.ImageFlags & MMS_BITS_TRANSPARENT) != 0) {
    const u16 vl_Key = static_cast<u16>(s.TransparencyColor >> 16);
    u16* F = dsc0_ScreenBuffer(0);
    if (F == nullptr || y < 0 || y >= MMS_SCREEN_H) return;
    for (u16 c = 0; c < vp_Cols; ++c) {
      const int vl_X = x + c;
      // Direct writes have no clipping behind them; a column outside the row would land in a
      // neighbouring row or outside the buffer.
      if (vl_X < 0 || vl_X >= MMS_SCREEN_W) continue;
      const u16 p = Pixel(pp_Row, c, vl_Swap);
      // A transparent pixel is painted white; the background is not kept.
      F[y * MMS_SCREEN_W + vl_X] = p == vl_Key ? u16{0xFFFF} : p;
    }
    return;
  }
  for (u16 c = 0; c < vp_Cols; ++c) {
    const u16 p = Pixel(pp_Row, c, vl_Swap);
    // Stored low byte first, as MMS_BITMAP_16 expects, whatever the source order was.
    ga_Row[2 * c] = static_cast<MByte>(p & 0xFF);
    ga_Row[2 * c + 1] = static_cast<MByte>(p >> 8);
  }
  lk4_8GraphicWindow(0, x, y, static_cast<s16>(vp_Cols), 1, 2u * vp_Cols, 16, MMS_BITMAP_16, ga_Row, MMS_ROP_OPAQUE,
                     0);
}

// Static because DeviceGetResource returns its address.
V3_M_MMS_BitStruct gs_ErrorPicture;

// Takes just the corner from the destination. The reported region is the full square, even if part
// of it was clipped or drawing was off.
void DrawErrorPicture(const V3_MRegion& r, V3_MRegion* pp_Rendered) {
  DeviceDrawMMSBitStruct(&r.pTopLeft, DeviceGetResource(0));
  if (pp_Rendered != nullptr) *pp_Rendered = V3_MRegion{r.pTopLeft, MMS_ERROR_PICTURE_SIDE, MMS_ERROR_PICTURE_SIDE};
}

// A GIF ends with its trailer: a last byte 0x3B, a last-but-one byte 0,
// or a 0x3B after a 0 byte somewhere.
bool GifHasTrailer(const MByte* pp_Data, MDword vp_Size) {
  // Keeps vp_Size - 2 below from wrapping round.
  if (vp_Size < 2) return false;
  if (pp_Data[vp_Size - 1] == 0x3B || pp_Data[vp_Size - 2] == 0) return true;
  // Reached when the end of the data does not settle it, for instance with further bytes after the
  // trailer. It starts at 1 because each step looks back one byte.
  for (MDword i = 1; i < vp_Size; ++i)
    if (pp_Data[i] == 0x3B && pp_Data[i - 1] == 0) return true;
  return false;
}

}  // namespace

// Used for text when the caller passes no colour of its own.
u16 gv_MmsCurrentPenColour = 0xFFFF;
COLOR gv_MmsBackBroundColour;

// ---- Screen and text ------------------------------------------------------------------------

void DeviceMMSGetClientRect(V3_MRect* apRect) {
  // The corners are inclusive, so the right edge is the width less 1: 127 without the scroll bar.
  if (apRect == nullptr) return;
  *apRect = V3_MRect{{0, MMS_CLIENT_TOP}, {static_cast<MInt16>(DisplayWidth() - 1), MMS_CLIENT_BOTTOM}};
}
V3_ESTATUS DeviceEnableScroll() {
  gv_MmsDisplayStatus = static_cast<u8>(gv_MmsDisplayStatus | MMSDAL_DISPLAY_SCROLL);
  return V3_ENoError;
}
V3_ESTATUS DeviceDisableScroll() {
  gv_MmsDisplayStatus = static_cast<u8>(gv_MmsDisplayStatus & ~MMSDAL_DISPLAY_SCROLL);
  return V3_ENoError;
}
COLOR DeviceMMSGetColour() { return gv_MmsCurrentPenColour; }
// Only remembers the value; DeviceMMSClearRegion takes its colour from LcdPattern.
void DeviceSetBackgroundColour(COLOR aColour) { gv_MmsBackBroundColour = aColour; }

void DeviceMMSTextMeasure(const UCS2* apText, MUint aCount, u8 aStyle, MUint* apWidth, MUint* apHeight) {
  DeviceDontTimeOut();
  MUint w = 0, h = 0;
  // Null or empty text measures 0 by 0, without the margins added below.
  if (apText != nullptr && aCount != 0) {
    ToUtf8(apText, aCount);
    const u8 vl_Size = FontSize(aStyle);
    // The 4 extra pixels match the 2 left free on each side by mmsdal5_1DrawText.
    w = WidthOf(vl_Size, static_cast<u8>((aStyle & 0x30) >> 4), gs_Line.v_Chars) + 4;
    h = kreGetFontHeight(vl_Size) + 2u;
  }
  if (apWidth != nullptr) *apWidth = w;
  if (apHeight != nullptr) *apHeight = h;
}

// Draws one line and returns how many characters fitted, 0 if nothing was drawn. A line that does
// not fit in height is left out whole; one that is too wide is cut at a character.
MUint mmsdal5_1DrawText(const V3_MPoint* apPoint, const UCS2* apText, MUint aCount, u8 aStyle, const COLOR* apColour) {
  if (!DrawingAllowed() || DrawingSuppressed() || apPoint == nullptr || apText == nullptr || aCount == 0) return 0;
  // Text starts 2 pixels right of the given point.
  const int W = DisplayWidth(), x = apPoint->uX + 2, y = apPoint->uY;
  if (x > W || y < MMS_CLIENT_TOP || y > MMS_CLIENT_BOTTOM + 1) return 0;
  ToUtf8(apText, aCount);
  const u8 vl_Size = FontSize(aStyle);
  const int fh = kreGetFontHeight(vl_Size);
  // The last text row may be MMS_CLIENT_BOTTOM itself, hence the + 1.
  if (y + fh > MMS_CLIENT_BOTTOM + 1) return 0;
  u16 n = gs_Line.v_Chars;
  if (x + static_cast<int>(WidthOf(vl_Size, KRE_FONTSTYLE_NORMAL, n)) + 2 > W) {
    // Looks for the first count that is too wide and takes one less. With W 128 and x 2 the text
    // may be 124 pixels wide; if 10 characters take 120 and 11 take 126, k stops at 11 and n is
    // 10.
    u16 k = 1;
    while (k <= n && x + static_cast<int>(WidthOf(vl_Size, KRE_FONTSTYLE_NORMAL, k)) + 2 <= W) ++k;
    n = static_cast<u16>(k - 1);
  }
  if (n == 0) return 0;
  COLOR c = apColour != nullptr ? *apColour : gv_MmsCurrentPenColour;
  const u16 vl_Effect = mms3_312GetCurrentTextEffectColor();
  // The effect colour turns the two extremes round: with 0xFFFF black text becomes white, with 0
  // white text becomes black. Other colours stay.
  if (vl_Effect == 0xFFFF && c == 0) c = 0xFFFF;
  else if (vl_Effect == 0 && c == 0xFFFF) c = 0;
  kdxTextStyle_t s{};
  s.fontsize = vl_Size;
  s.fontstyle = KRE_FONTSTYLE_NORMAL;
  s.fontmode = KER_FONTMODE_COLOR;
  // The low two bits align the text: 1 centres, 2 sets it right, 0 and 3 left.
  s.align = (aStyle & 0x03) == 1 ? KDX_ALIGN_CENTER : (aStyle & 0x03) == 2 ? KDX_ALIGN_RIGHT : KDX_ALIGN_LEFT;
  const kdxArea_t a{static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(W - x), static_cast<u16>(fh + 2)};
  // Colour text takes the framework's text colour.
  const u16 vl_Saved = gv_LcdTextColor;
  // The global is shared with the rest of the framework, so it is set for this one call and put
  // back right after.
  gv_LcdTextColor = c;
  kdxDisplayStr(a, &s, gs_Line.a_Bytes, 0, Utf8Bytes(n), c, 0);
  gv_LcdTextColor = vl_Saved;
  // Style bit 0x40 underlines: a line one pixel high on the last row of the font's height, as wide
  // as the characters left after cutting.
  if ((aStyle & 0x40) != 0) {
    const u32 w = WidthOf(vl_Size, KRE_FONTSTYLE_NORMAL, n);
    lk4_20DrawFillBox(Position_t{static_cast<u16>(x), static_cast<u16>(y + fh - 1), static_cast<u16>(w), 1}, c, 0, 0);
  }
  return n;
}
void DeviceMMSDrawText(const V3_MPoint* apPoint, const UCS2* apText, MUint aCount, u8 aStyle, const COLOR* apColour) {
  mmsdal5_1DrawText(apPoint, apText, aCount, aStyle, apColour);
}

// The fill is white when LcdPattern is set and black otherwise. Only the starting point is tested
// against the client area; width and height are passed on as given.
void DeviceMMSClearRegion(const V3_MRegion* apRegion) {
  if (!DrawingAllowed() || apRegion == nullptr || apRegion->uWidth == 0 || apRegion->uHeight == 0) return;
  const V3_MPoint p = apRegion->pTopLeft;
  if (p.uX < 0 || p.uY < 0 || p.uX >= DisplayWidth() || p.uY > MMS_CLIENT_BOTTOM) return;
  lk4_20DrawFillBox(Position_t{static_cast<u16>(p.uX), static_cast<u16>(p.uY), apRegion->uWidth, apRegion->uHeight},
                    LcdPattern != 0 ? u16{0xFFFF} : u16{0}, 0, 0);
}
void DeviceUpdateScreen() {
  if (DrawingAllowed()) lk4_9LcdInvalidate(0, 0, MMS_SCREEN_W, MMS_SCREEN_H, 0, 0);
}
void DeviceUpdateScreenRegion(const V3_MRect* apRect) {
  if (!DrawingAllowed() || apRect == nullptr) return;
  // Both corners belong to the rectangle, so 0 to 127 is 128 pixels. A reversed rectangle gives 0
  // or less and is ignored.
  const int w = apRect->bottomRight.uX - apRect->topLeft.uX + 1, h = apRect->bottomRight.uY - apRect->topLeft.uY + 1;
  if (w <= 0 || h <= 0) return;
  lk4_9LcdInvalidate(apRect->topLeft.uX, apRect->topLeft.uY, static_cast<s16>(w), static_cast<s16>(h), 0, 0);
}

// The values are remembered even when the bar is not drawn, so they are current whatever the
// drawing state.
V3_ESTATUS DeviceSetScroll(const EV_S_SCROLL_INFO* apInfo) {
  if (apInfo == nullptr) return V3_EBadArgument;
  if (DrawingAllowed() && !DrawingSuppressed() && (gv_MmsDisplayStatus & MMSDAL_DISPLAY_SCROLL) != 0) {
    // The bar fills the columns from 124 to 127 that DisplayWidth leaves free; the client rows are
    // inclusive, hence the + 1.
    const Position_t p{MMS_SCROLL_X, MMS_CLIENT_TOP, MMS_SCROLL_W, MMS_CLIENT_BOTTOM - MMS_CLIENT_TOP + 1};
    kdxScrollbar_t s{};
    s.Type = KDX_SCROLLBAR_BAR_MMS_PLAY;
    s.Total = apInfo->PageSize;
    s.nbDsp = apInfo->ViewSize;
    s.FirstDsp = apInfo->Position;
    s.Cur = apInfo->Position;
    DisplayScrollbar(&p, &s);
  }
  gv_MmsScrollPageSize = apInfo->PageSize;
  gv_MmsScrollViewSize = apInfo->ViewSize;
  gv_MmsScrollPosition = apInfo->Position;
  return V3_ENoError;
}

// ---- Pictures --------------------------------------------------------------------------------

void DeviceDrawMMSBitStruct(const V3_MPoint* apPoint, const V3_M_MMS_BitStruct* apBits) {
  // Clips the picture to the client area by skipping rows at the top and cutting rows and columns
  // at the end.
  if (apPoint == nullptr || apBits == nullptr || apBits->pBytes == nullptr) return;
  if (!DrawingAllowed() || DrawingSuppressed()) return;
  const V3_M_MMS_BitStruct& s = *apBits;
  const int W = DisplayWidth(), w = s.ImageWidth, h = s.ImageHeight;
  if (w == 0 || h == 0) return;
  // A picture narrower than the display is centred and the given x ignored: 80 pixels on 128 start
  // at 24. The x counts from full width on.
  const int x = w < W ? (W - w) / 2 : apPoint->uX;
  int vl_Skip = 0, y = apPoint->uY, vl_Max = MMS_CLIENT_ROWS;
  if (y < MMS_CLIENT_TOP) {
    // Rows above the client area are skipped in the source: a picture starting 10 rows above the
    // top begins with its row 10.
    vl_Skip = MMS_CLIENT_TOP - y;
    y = MMS_CLIENT_TOP;
    vl_Max = MMS_CLIENT_ROWS - 1;
  }
  // The smallest of the rows left in the picture, the rows allowed in the client area and the rows
  // down to the screen's end.
  const int vl_Rows = std::min({h - vl_Skip, vl_Max, MMS_SCREEN_H - y});
  const int vl_Cols = std::min({w, W - x, int{MMS_ROW_PIXELS}});
  if (vl_Rows <= 0 || vl_Cols <= 0 || x < 0) return;
  const MByte* pl_Px = s.pBytes + CODEC_HEADER_BYTES;
  // True only for pixels in display order without a transparent colour; those need no work per
  // pixel.
  const bool vl_Plain = (s.ImageFlags & (MMS_BITS_TRANSPARENT | MMS_BITS_DISPLAY_ORDER)) == MMS_BITS_DISPLAY_ORDER;
  if (vl_Plain && w <= W) {
    // The whole block at once.
    lk4_8GraphicWindow(0, static_cast<s16>(x), static_cast<s16>(y), static_cast<s16>(w), static_cast<s16>(vl_Rows),
                       2u * w * vl_Rows, 16, MMS_BITMAP_16, pl_Px + 2u * w * vl_Skip, MMS_ROP_OPAQUE, 0);
    return;
  }
  // The source advances by the full picture width, 2 * w bytes a row, even when fewer columns are
  // drawn.
  for (int r = 0; r < vl_Rows; ++r)
    DrawRow(static_cast<s16>(x), static_cast<s16>(y + r), pl_Px + 2u * w * (vl_Skip + r), static_cast<u16>(vl_Cols),
            s);
}

// Any resource number gets the error picture. It is built anew in ga_GraphicBuffer2 at each call,
// overwriting what was there, and the result is good until that buffer is used again.
const V3_M_MMS_BitStruct* DeviceGetResource(u16) {
  mms1_48GetMmsDecodingErrorImage(ga_GraphicBuffer2 + CODEC_HEADER_BYTES);
  gs_ErrorPicture = V3_M_MMS_BitStruct{CODEC_SIGNATURE, 16, MMS_BITS_DISPLAY_ORDER, 2048, MMS_ERROR_PICTURE_SIDE,
                                       MMS_ERROR_PICTURE_SIDE, 0, 0, ga_GraphicBuffer2};
  return &gs_ErrorPicture;
}

// Measures through the codec of the type and then applies this device's own limits, so success
// also means a size from 1x1 to 320x240 and, for a GIF, a trailer.
V3_ESTATUS DeviceImageGetParameters(const MByte* apData, Q7_E_OBJECT_TYPE aType, V3_MSize* apSize, u16* apDisposal,
                                    u16* apFrames, u16* apRepeat, MDword aObjectSize) {
  if (apData == nullptr || apSize == nullptr) return V3_EBadArgument;
  V3_ESTATUS r;
  switch (aType) {
    case EMtMimeJpeg: r = JPEGImageGetParameters(apData, aType, apSize, apDisposal, apFrames, apRepeat, aObjectSize); break;
    case EMtMimeGif: r = GIFImageGetParameters(apData, aType, apSize, apDisposal, apFrames, apRepeat, aObjectSize); break;
    case EMtMimeWbmp: r = WBMPImageGetParameters(apData, aType, apSize, apDisposal, apFrames, apRepeat, aObjectSize); break;
    case EMtMimePng: r = PNGImageGetParameters(apData, aType, apSize, apDisposal, apFrames, apRepeat, aObjectSize); break;
    case EMtMimeBmp: r = BMPImageGetParameters(apData, aType, apSize, apDisposal, apFrames, apRepeat, aObjectSize); break;
    default: return V3_ENotSupported;
  }
  if (r != V3_ENoError) return r;
  // Too large and empty pictures get different errors. The size has already been written to apSize
  // in both cases.
  if (apSize->uWidth > MMS_MAX_IMAGE_W || apSize->uHeight > MMS_MAX_IMAGE_H) return V3_EBadArgument;
  if (apSize->uWidth == 0 || apSize->uHeight == 0) return V3_ENotSupported;
  if (aType == EMtMimeGif && !GifHasTrailer(apData, aObjectSize)) return V3_ENotSupported;
  return V3_ENoError;
}

// EScaleFitWidth limits the width alone, EScaleFitAll both sides; neither enlarges, and other
// rules keep the size. 320x240 in 124x90 becomes 124x93 by width, as 240 * 124 / 320 = 93, and
// 120x90 when both sides have to fit.
V3_ESTATUS mmsdal5_2ScaleSize(V3_MSize* apOut, V3_MSize aImage, V3_MSize aMax, Q7_E_IMAGE_SCALE_RULE aRule) {
  if (apOut == nullptr || aImage.uWidth == 0 || aImage.uHeight == 0 || aMax.uWidth == 0 || aMax.uHeight == 0)
    return V3_EBadArgument;
  V3_MSize o = aImage;
  const bool vl_Fits = aImage.uWidth <= aMax.uWidth && aImage.uHeight <= aMax.uHeight;
  if ((aRule == EScaleFitWidth && aImage.uWidth >= aMax.uWidth) || (aRule == EScaleFitAll && !vl_Fits)) {
    // Passed over when only the height is too large: 100x200 in 128x97 keeps its width here and is
    // scaled by height below.
    if (aImage.uWidth >= aMax.uWidth || aRule == EScaleFitWidth) {
      o.uWidth = aMax.uWidth;
      o.uHeight = static_cast<u16>(static_cast<u32>(aImage.uHeight) * aMax.uWidth / aImage.uWidth);
    }
    if (aRule == EScaleFitAll && o.uHeight > aMax.uHeight) {
      o.uHeight = aMax.uHeight;
      // Computed from the original size, not from the width just set, so the rounding of the first
      // step is not carried on.
      o.uWidth = static_cast<u16>(static_cast<u32>(aImage.uWidth) * aMax.uHeight / aImage.uHeight);
    }
  }
  if (o.uWidth == 0) o.uWidth = 1;
  if (o.uHeight == 0) o.uHeight = 1;
  *apOut = o;
  return V3_ENoError;
}

void DeviceGetImageScalingRules(Q7_E_IMAGE_SCALE_RULE* apRule) {
  // The same rule DeviceImageGetScaledSize applies, so the engine's own layout and the sizes from
  // here agree.
  if (apRule != nullptr) *apRule = EScaleFitWidth;
}
V3_ESTATUS DeviceImageGetScaledSize(const MByte* apData, Q7_E_OBJECT_TYPE aType, V3_MSize aMax, V3_MSize* apSize,
                                    MDword aObjectSize) {
  V3_MSize s{};
  const V3_ESTATUS r = DeviceImageGetParameters(apData, aType, &s, nullptr, nullptr, nullptr, aObjectSize);
  if (r != V3_ENoError) return r;
  return mmsdal5_2ScaleSize(apSize, s, aMax, EScaleFitWidth);
}

V3_ESTATUS DeviceImageRender(const MByte* apData, Q7_E_OBJECT_TYPE aType, const V3_MSize* apScaledSize,
                             const V3_MPoint* apSourceOffset, const V3_MRegion* apDestination, u16 aFrameNumber,
                             MBool aStartRender, MUint* apDuration, V3_MRegion* apRendered, void** apCodecInfo,
                             MDword aObjSize) {
  if (apScaledSize == nullptr || apDestination == nullptr || apCodecInfo == nullptr) return V3_EBadArgument;
  // Reported as success, with nothing drawn and apRendered left untouched.
  if (DrawingSuppressed()) return V3_ENoError;
  // Placeholders have no data to decode, which is why the test of apData comes after this.
  if (aType == 0 || aType == EMtPlaceHolder) {
    DrawErrorPicture(*apDestination, apRendered);
    return V3_ENoError;
  }
  if (apData == nullptr) return V3_EBadArgument;
#define MMSDAL_RENDER_ARGS                                                                                 \
  apData, aType, apScaledSize, apSourceOffset, apDestination, aFrameNumber, aStartRender, apDuration, apRendered, \
      apCodecInfo, aObjSize
  V3_ESTATUS r;
  switch (aType) {
    case EMtMimeJpeg: r = JPEGImageRender(MMSDAL_RENDER_ARGS); break;
    case EMtMimeGif: r = GIFImageRender(MMSDAL_RENDER_ARGS); break;
    case EMtMimeWbmp: r = WBMPImageRender(MMSDAL_RENDER_ARGS); break;
    case EMtMimePng: r = PNGImageRender(MMSDAL_RENDER_ARGS); break;
    default: r = V3_ENotSupported; break;
  }
#undef MMSDAL_RENDER_ARGS
  // An incomplete picture is passed back without the error picture over it. For other failures the
  // error picture is drawn and the status still returned.
  if (r != V3_ENoError && r != V3_ECodecInComplete) DrawErrorPicture(*apDestination, apRendered);
  return r;
}

// The error picture and other types hold no codec data.
V3_ESTATUS DeviceImageDeallocate(void** apCodecInfo, Q7_E_OBJECT_TYPE aType) {
  // aType has to be the type the data was made with, since it alone chooses the codec that
  // releases it.
  switch (aType) {
    case EMtMimeJpeg: return JPEGImageDeallocate(apCodecInfo, aType);
    case EMtMimeGif: return GIFImageDeallocate(apCodecInfo, aType);
    case EMtMimeWbmp: return WBMPImageDeallocate(apCodecInfo, aType);
    case EMtMimePng: return PNGImageDeallocate(apCodecInfo, aType);
    case EMtMimeBmp: return BMPImageDeallocate(apCodecInfo, aType);
    default: return V3_ENoError;
  }
}

// ---- Nothing to do on this display --------------------------------------------------------------

void DeviceMMSClearOffscreenBuffer() {}
void DeviceHighlightRegion(const V3_MRegion*, u8) {}
void DeviceMMSFocusChange(EV_S_EXTRACTABLE_IN_SLIDE**, u8, u16) {}
// Success, because there is no rendering in progress to stop here.
V3_ESTATUS DeviceImageStopRendering(const MByte*, Q7_E_OBJECT_TYPE, void*, MDword) { return V3_ENoError; }
MBool DeviceStopAnimation() { return MFalse; }
// No video decoder: nothing drawn, nothing to release.
V3_ESTATUS DeviceVideoRender(const MByte*, Q7_E_OBJECT_TYPE, const V3_MSize*, const V3_MPoint*, const V3_MRegion*, u8,
                             MBool, MUint*, V3_MRegion*, void**, MDword) {
  return V3_ENotSupported;
}
// The event handle is not used; the refusal is given at once through the return value.
V3_ESTATUS DeviceVideoDeallocateAsync(void**, Q7_E_OBJECT_TYPE, EVT_HANDLE) { return V3_ENotSupported; }
