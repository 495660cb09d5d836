// Drawing primitives: fills, lines and frames, band bitmaps, fog, rounded
// boxes, capture and colour replacement, the skin and the current icon.
#include <algorithm>
#include <cstring>

#include "hfda.h"
#include "lk4int.h"
#include "rtke.h"
#include "trace.h"

// Draws on the square screen by three routes: solid fills through lk4_20DrawFillBox, bitmaps
// through lk4_8GraphicWindow, and direct reads and writes of vScreenMem for fog, capture and
// colour replacement. Many operations come in pairs, one that only draws and one that also
// invalidates the rectangle so that it gets shown. Band and colour bitmaps are built in the shared
// TempImage, so each must be drawn before the next is built. The skin and icon functions at the
// end load tables into global variables for other code to use.
u16 TotalByte;
u8 CapImage[LK_CAPTURE_BYTES];
u8 IconTimerV, Ibit_size, Iversion, Irop;
u16 IconTimerId, Isize, Iduration;
s16 Ix_pos, Iy_pos, Iwidth, Iheight;
const u8* IGraphic;
u8 AnimIconTimerV, AnimIbit_size, AnimIversion, AnimIrop;
u16 AnimIconTimerId, AnimIsize, AnimIduration;
s16 AnimIx_pos, AnimIy_pos, AnimIwidth, AnimIheight;
const u8* AnimIGraphic;

namespace {
constexpr int SCREEN = DSC0_SCREEN_W;
enum : u8 { BAND_FORMAT = 4, RAW_FORMAT = 6, INVERT_FORMAT = 9, BIT_SIZE = 3, ROP_BANDS_OR = 2, ROP_OPAQUE = 22 };

// Negative coordinates wrap to large unsigned values here; Invalidate casts them back to the same
// signed numbers.
Position_t Pos(s16 x, s16 y, s16 w, s16 h) {
  return Position_t{static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(w), static_cast<u16>(h)};
}
void Invalidate(const Position_t& p) {
  lk4_9LcdInvalidate(static_cast<s16>(p.x), static_cast<s16>(p.y), static_cast<s16>(p.w), static_cast<s16>(p.h),
                     0, 0);
}
// The rectangle's part on the screen: [x0, x1) x [y0, y1).
struct t_Span {
  int x0, y0, x1, y1;
};
t_Span OnScreen(const Position_t& p) {
  // The ends are computed as int, so x + w cannot wrap. A start at SCREEN - 10 with width 30
  // leaves 10 columns. A rectangle starting beyond the screen, or at a wrapped negative
  // coordinate, becomes an empty span, which keeps the loops that use it inside vScreenMem.
  return t_Span{std::min<int>(p.x, SCREEN), std::min<int>(p.y, SCREEN), std::min(p.x + p.w, SCREEN),
                std::min(p.y + p.h, SCREEN)};
}
}  // namespace

// ---------------------------------------------------------------- fills and lines

void DrawFillBox(Position_t Pos, u16 Color, u8 rop) {
  // LK_SKIN_BACKGROUND is a marker resolved at drawing time by LcdPattern. Code that calls
  // lk4_20DrawFillBox directly skips this step.
  if (Color == LK_SKIN_BACKGROUND) Color = LcdPattern == 0 ? u16{0x0000} : u16{LK_LIGHT_BACKGROUND};
  lk4_20DrawFillBox(Pos, Color, rop, 0);
}

// The length runs along x here and along y in DrawVLine, so the two swap len and lwi as width and
// height.
void DrawHLine(s16 x, s16 y, s16 len, s16 lwi, u16 color, u8 rop) { DrawFillBox(Pos(x, y, len, lwi), color, rop); }
void DrawVLine(s16 x, s16 y, s16 len, s16 lwi, u16 color, u8 rop) { DrawFillBox(Pos(x, y, lwi, len), color, rop); }

void Draw_Box(const Position_t* to, u8 w, u16 color, u16 rop, u8 u, u8 b, u8 l, u8 r) {
  // The sides lie inside the rectangle: with y 10, h 20 and w 2 the bottom side starts at 28 and
  // covers rows 28 and 29. Where two drawn sides meet, the corner is painted twice, which matters
  // for a rop that combines with the screen.
  if (to == nullptr) return;
  const u8 vl_Rop = static_cast<u8>(rop);
  if (u) DrawFillBox(Position_t{to->x, to->y, to->w, w}, color, vl_Rop);
  if (b) DrawFillBox(Position_t{to->x, static_cast<u16>(to->y + to->h - w), to->w, w}, color, vl_Rop);
  if (l) DrawFillBox(Position_t{to->x, to->y, w, to->h}, color, vl_Rop);
  if (r) DrawFillBox(Position_t{static_cast<u16>(to->x + to->w - w), to->y, w, to->h}, color, vl_Rop);
}

void DrawBoxInvalidColor(s16 x, s16 y, s16 w, s16 h, u8 linewidth, u16 color) {
  const Position_t p = Pos(x, y, w, h);
  Draw_Box(&p, linewidth, color, 0, 1, 1, 1, 1);
}

void DrawBoxColor(s16 x, s16 y, s16 w, s16 h, u8 linewidth, u16 color) {
  DrawBoxInvalidColor(x, y, w, h, linewidth, color);
  // The whole rectangle is invalidated, not just the four sides.
  Invalidate(Pos(x, y, w, h));
}

void FillBoxColorInvalid(s16 x, s16 y, s16 w, s16 h, u16 color) { DrawFillBox(Pos(x, y, w, h), color, 0); }

void FillBoxColor(s16 x, s16 y, s16 w, s16 h, u16 color) {
  FillBoxColorInvalid(x, y, w, h, color);
  Invalidate(Pos(x, y, w, h));
}

void FillScreen(s16 x, s16 y, s16 w, s16 h, u16 color) { FillBoxColor(x, y, w, h, color); }
void FillScreenInvalid(s16 x, s16 y, s16 w, s16 h, u16 color) { FillBoxColorInvalid(x, y, w, h, color); }
void ClearAllScreen() { FillBoxColor(0, 0, SCREEN, SCREEN, LK_SKIN_BACKGROUND); }
void ClearAllScreenInvalid() { FillBoxColorInvalid(0, 0, SCREEN, SCREEN, LK_SKIN_BACKGROUND); }

void ClearScreen(const Position_t* Pos) {
  if (Pos != nullptr) DrawFillBox(*Pos, LK_SKIN_BACKGROUND, 0);
}

void ClearScreen_bw(const Position_t* Pos) {
  // This ends in the same colours as ClearScreen, because DrawFillBox resolves the marker by the
  // same LcdPattern test.
  if (Pos != nullptr) DrawFillBox(*Pos, LcdPattern != 0 ? u16{LK_SKIN_BACKGROUND} : u16{0x0000}, 0);
}

void DrawFillBoxTempScreen(u8 ScreenId, Position_t Pos, u16 Color, u8 rop) {
  lk4_20DrawFillBox(Pos, Color, rop, ScreenId);
}

void FillBoxColorInvalidArea(u8 AreaId, s16 x, s16 y, s16 w, s16 h, u16 color) {
  // Areas 1 to 3 name temporary screens, and any other id draws on screen 0. The temporary route
  // passes the colour on as it is, so the background marker is not resolved there.
  if (AreaId >= 1 && AreaId <= 3) {
    DrawFillBoxTempScreen(AreaId, Pos(x, y, w, h), color, 0);
  } else {
    DrawFillBox(Pos(x, y, w, h), color, 0);
  }
}

namespace {
const u8 k_NoData = 0;  // the inversion reads no data, but wants a pointer
}

void FillBoxColorInverseInvalid(s16 x, s16 y, s16 w, s16 h) {
  lk4_8GraphicWindow(0, x, y, w, h, 0, BIT_SIZE, INVERT_FORMAT, &k_NoData, 0, 0);
}

void FillBoxColorInverse(s16 x, s16 y, s16 w, s16 h) {
  FillBoxColorInverseInvalid(x, y, w, h);
  Invalidate(Pos(x, y, w, h));
}

// ---------------------------------------------------------------- band bitmaps

u16 CountTotalByte(s16 width, s16 height) {
  if (width <= 0 || height <= 0) return 0;
  // A band is eight rows high and a started band counts in full: 10 by 20 pixels need 3 bands and
  // give 30.
  return static_cast<u16>(width * ((height + 7) / 8));
}

u16 FillImage(s16 width, s16 height, u8 color1, u8 color2) {
  const u16 n = CountTotalByte(width, height);
  // Three bytes a column and band; a rectangle whose bitmap would not fit
  // TempImage builds none.
  if (n == 0 || 3u * static_cast<u32>(width) * static_cast<u32>((height + 7) / 8) > sizeof TempImage)
    return TotalByte = 0;
  const int bands = (height + 7) / 8;
  u8* p = TempImage;
  for (int band = 0; band < bands; ++band) {
    // The last band masks off the rows below the rectangle. Height 20 uses entry 4; a multiple of
    // 8 uses entry 0, which therefore has to stand for a full band.
    const u8 mask = band == bands - 1 ? MaskImage[height % 8] : 0xFF;
    for (int c = 0; c < width; ++c) *p++ = color1, *p++ = color2, *p++ = mask;
  }
  // The result counts one byte for each column and band, a third of what was written: 10 by 20
  // pixels fill 90 bytes and return 30.
  return TotalByte = n;
}

void FillBox(s16 x, s16 y, s16 w, s16 h, u8 color1, u8 color2) {
  const u16 n = FillImage(w, h, color1, color2);
  lk4_8GraphicWindow(0, x, y, w, h, n, BIT_SIZE, BAND_FORMAT, TempImage, 0, 1);
}

namespace {
void BandBox(s16 x, s16 y, s16 w, s16 h, u8 lw, u8 c1, u8 c2, u8 invalid) {
  const Position_t al_Side[4] = {Pos(x, y, w, lw), Pos(x, static_cast<s16>(y + h - lw), w, lw), Pos(x, y, lw, h),
                                 Pos(static_cast<s16>(x + w - lw), y, lw, h)};
  // Each side overwrites TempImage, so building and drawing alternate; building all four first
  // would leave only the last one.
  for (const Position_t& s : al_Side) {
    const u16 n = FillImage(static_cast<s16>(s.w), static_cast<s16>(s.h), c1, c2);
    lk4_8GraphicWindow(0, static_cast<s16>(s.x), static_cast<s16>(s.y), static_cast<s16>(s.w),
                       static_cast<s16>(s.h), n, BIT_SIZE, BAND_FORMAT, TempImage, ROP_BANDS_OR, invalid);
  }
}
}  // namespace

void DrawBox(s16 x, s16 y, s16 w, s16 h, u8 linewidth, u8 color1, u8 color2) {
  BandBox(x, y, w, h, linewidth, color1, color2, 0);
}
void DrawBoxValid(s16 x, s16 y, s16 w, s16 h, u8 linewidth, u8 color1, u8 color2) {
  BandBox(x, y, w, h, linewidth, color1, color2, 1);
}

u16 FillImageColor(s16 width, s16 height, u16 color) {
  if (width <= 0 || height <= 0) return 0;
  const u32 n = 2u * static_cast<u32>(width) * static_cast<u32>(height);
  if (n > sizeof TempImage) return 0;
  // Pixels are stored low byte first, so 0xF800 becomes 00 F8. A rectangle that is empty or too
  // large for TempImage returns 0 and writes nothing.
  for (u32 i = 0; i < n; i += 2) TempImage[i] = static_cast<u8>(color), TempImage[i + 1] = static_cast<u8>(color >> 8);
  return static_cast<u16>(n);
}

// ---------------------------------------------------------------- fog

u16 MakeFoggyPixel(const u16* pScreenMem, u8 Type) {
  // Shifting the whole 5-6-5 word quarters each colour but spills low bits into the top of the
  // neighbouring field. The light form sets those top two bits anyway, and the dark form masks
  // them out. White gives 0xFFFF light and 0x39E7 dark; black gives 0xC618 light and 0 dark.
  const u16 p = static_cast<u16>(*pScreenMem >> 2);
  return Type == FOGGYTYPE_LIGHT ? static_cast<u16>(p | 0xC618) : static_cast<u16>(p & 0x39E7);
}

void kdxFoggy(const Position_t* to, u8 PosType, u8 FoggyType) {
  if (to == nullptr) return;
  u16* S = vScreenMem;
  const t_Span k = OnScreen(*to);
  // Grey paints every second pixel as a checkerboard and takes no notice of PosType. Repeating it
  // changes nothing, whereas the other types start from the current pixel and grow stronger with
  // each call.
  if (FoggyType == FOGGYTYPE_GREY) {
    for (int y = k.y0; y < k.y1; ++y)
      for (int x = k.x0; x < k.x1; ++x)
        if ((x + y) & 1) S[y * SCREEN + x] = LK_FOG_GREY;
    return;
  }
  auto fog = [&](int x, int y) { S[y * SCREEN + x] = MakeFoggyPixel(&S[y * SCREEN + x], FoggyType); };
  // The whole screen is fogged except the rectangle, so one that lies entirely off the screen fogs
  // everything.
  if (PosType == POS_OUTSIDE) {
    for (int y = 0; y < SCREEN; ++y) {
      const bool vl_Row = y >= k.y0 && y < k.y1;
      for (int x = 0; x < SCREEN; ++x)
        if (!vl_Row || x < k.x0 || x >= k.x1) fog(x, y);
    }
    return;
  }
  for (int y = k.y0; y < k.y1; ++y)
    for (int x = k.x0; x < k.x1; ++x) fog(x, y);
}

void FoggyInvalid(s16 x, s16 y, s16 w, s16 h, u16) {
  const Position_t p = Pos(x, y, w, h);
  // The colour argument has no influence; the fog is the light type.
  kdxFoggy(&p, POS_INSIDE, FOGGYTYPE_LIGHT);
}
void FoggyMainMenuInvalid(s16 x, s16 y, s16 w, s16 h, u16 color) { FoggyInvalid(x, y, w, h, color); }
void Foggy(s16 x, s16 y, s16 w, s16 h, u16 color) {
  FoggyInvalid(x, y, w, h, color);
  Invalidate(Pos(x, y, w, h));
}

// ---------------------------------------------------------------- rounded boxes

void DrawRoundBox(const Position_t* Pos, u8 Type, u8 Fill, u16 color, u16 rop) {
  // The box is first drawn with square corners. Each corner to be rounded is then cleared to the
  // skin background and repainted from a shape table, so what was behind the box does not show
  // through there.
  if (Pos == nullptr || (Fill != BOX_FILL && Fill != BOX_EMPTY)) return;
  const bool vl_Small = Pos->w < LK_ROUND_MIN || Pos->h < LK_ROUND_MIN;
  if (Fill == BOX_FILL) {
    DrawFillBox(*Pos, color, static_cast<u8>(rop));
    if (vl_Small) return;
  } else {
    // Too small to round: a filled box stays square, but an empty one is not drawn at all.
    if (vl_Small) return;
    Draw_Box(Pos, 1, 0x0000, 0, 1, 1, 1, 1);
  }
  const u8* pl_Shape = Fill == BOX_FILL ? a_lk_CornerFilled : a_lk_CornerArc;
  // Corners: top-left, top-right, bottom-left, bottom-right.
  const bool al_Square[4] = {Type == BOX_UP || Type == BOX_LEFT, Type == BOX_UP || Type == BOX_RIGHT,
                             Type == BOX_DOWN || Type == BOX_LEFT, Type == BOX_DOWN || Type == BOX_RIGHT};
  for (int k = 0; k < 4; ++k) {
    if (al_Square[k]) continue;
    // Bit 0 of k selects right and bit 1 bottom, matching the order of al_Square.
    const bool vl_Right = k & 1, vl_Bottom = k & 2;
    const u16 x0 = static_cast<u16>(vl_Right ? Pos->x + Pos->w - LK_CORNER : Pos->x);
    const u16 y0 = static_cast<u16>(vl_Bottom ? Pos->y + Pos->h - LK_CORNER : Pos->y);
    const Position_t sl_Square{x0, y0, LK_CORNER, LK_CORNER};
    ClearScreen(&sl_Square);
    for (int r = 0; r < LK_CORNER; ++r) {
      // The shape describes the top-left corner with its highest used bit leftmost. Reading the
      // rows backwards gives the bottom corners, and mirroring the column below gives the right
      // ones.
      const u8 bits = pl_Shape[vl_Bottom ? LK_CORNER - 1 - r : r];
      for (int c = 0; c < LK_CORNER; ++c) {
        const int col = vl_Right ? LK_CORNER - 1 - c : c;
        if (bits >> (LK_CORNER - 1 - col) & 1)
          DrawFillBox(Position_t{static_cast<u16>(x0 + c), static_cast<u16>(y0 + r), 1, 1}, color, 0);
      }
    }
  }
}

// ---------------------------------------------------------------- capture and colours

void CaptureImage(Position_t Pos, u8* CapImg) {
  if (CapImg == nullptr) return;
  const t_Span k = OnScreen(Pos);
  for (int y = k.y0; y < k.y1; ++y) {
    for (int x = k.x0; x < k.x1; ++x) {
      const u16 p = vScreenMem[y * SCREEN + x];
      // The offset counts from the unclipped rectangle, so a pixel 3 right and 2 down in a width
      // of 10 lands at byte 46. Pixels off the screen leave their bytes unwritten. CapImg must
      // hold 2 * w * h bytes.
      u8* d = CapImg + 2 * ((y - Pos.y) * Pos.w + (x - Pos.x));
      d[0] = static_cast<u8>(p), d[1] = static_cast<u8>(p >> 8);
    }
  }
}

// Expects the layout CaptureImage writes, with full rows of Pos.w pixels, so the same rectangle
// has to be passed to both.
void FillCapImage(Position_t Pos, const u8* CapImg) {
  // Opaque: a captured pixel of the transparent key comes back too.
  lk4_8GraphicWindow(0, static_cast<s16>(Pos.x), static_cast<s16>(Pos.y), static_cast<s16>(Pos.w),
                     static_cast<s16>(Pos.h), 2u * Pos.w * Pos.h, BIT_SIZE, RAW_FORMAT, CapImg, ROP_OPAQUE, 0);
}

void ChangeColor(Position_t Pos, u16 BeforeColor, u16 AfterColor) {
  // Only exact matches change, directly in screen memory; nothing is invalidated here, so that is
  // left to the caller.
  const t_Span k = OnScreen(Pos);
  for (int y = k.y0; y < k.y1; ++y)
    for (int x = k.x0; x < k.x1; ++x)
      if (vScreenMem[y * SCREEN + x] == BeforeColor) vScreenMem[y * SCREEN + x] = AfterColor;
}

u32 ConvImage16To24(u16 c) {
  // Each field moves to the top of its own byte and the low bits stay 0, so white 0xFFFF becomes
  // 0xF8FCF8, not 0xFFFFFF.
  return static_cast<u32>(c & 0xF800) << 8 | static_cast<u32>(c & 0x07E0) << 5 | static_cast<u32>(c & 0x001F) << 3;
}

// ---------------------------------------------------------------- skin and icons

void GetMenuColor() {
  for (const t_lk_SkinColour& c : a_lk_SkinColours) *c.p_Var = c.v_Value;
  for (const t_lk_SkinIcon& i : a_lk_SkinIcons) *i.p_Var = i.v_Value;
  GreetingMsgIcon = LK_GREETING_ICON;
}

void lk_Restore_LcdPattern() {
  const u8* pl_Block = hfd2_30ReadBlockNameInRamImage(LK_BLOCK_LCD_SETTINGS);
  // An unchanged pattern returns before GetMenuColor, so this call does not load the colours when
  // the stored value already matches LcdPattern.
  if (pl_Block == nullptr || pl_Block[0] == LcdPattern) return;
  LcdPattern = pl_Block[0];
  GetMenuColor();
}

void lk_GetIconInfo(u16 v_IconIndex) {
  if (v_IconIndex >= NB_ICON_INDEX) {
    // The record keeps the last icon loaded.
    if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "DevFail : %s(%d : %d)", "lk_submodule.c", 12783, 0);
    return;
  }
  const IconTable_t& e = IconTable[v_IconIndex];
  // The record is a set of globals that the next call overwrites, so its values must be used or
  // copied before another icon is loaded. IGraphic points at the table's bitmap and is not a copy.
  Ix_pos = e.x, Iy_pos = e.y, Iwidth = e.width, Iheight = e.height;
  Isize = static_cast<u16>(e.size);
  Ibit_size = e.bit_size, Iversion = e.version, Iduration = e.duration;
  IGraphic = e.bitmap;
  Irop = 0;
}

// Nothing is drawn: the argument is ignored and the icon named by IconTimerId is loaded into the
// record.
void DisplayIcon(u8) { lk_GetIconInfo(IconTimerId); }
void Dsp1LineIcon() {}
void Dsp1LineIconValid() {}
void Dsp1LineIconInvalid() {}
