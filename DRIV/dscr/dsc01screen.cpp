// Screen buffers, working screen, bitmap dispatch and copies between buffers.
#include "din3gd.h"
#include "dsc0mmi.h"
#include "dscr.h"

namespace {

// Counted in pixels, the strips begin at 16384, where screen 1 begins, and take 6144 + 3 x 4096 =
// 18432, so they end at 34816, which is 2048 past the end of screen 1.
enum : int {
  STRIP0_W = 384,
  STRIP_W = 256,
  STRIP0_PIXELS = STRIP0_W * DSC0_SLIDE_H,
  STRIP_PIXELS = STRIP_W * DSC0_SLIDE_H,
  // Screen 1 starts where the strips start; the strips run past its end.
  // Frame n lies n x 32768 bytes after frame 0; frame 3 is the look's
  // background layer.
  SCREEN_RAM_PIXELS = 4 * 128 * 128,
  BACKGROUND_FRAME = 3,
};
static_assert(int{DSC0_SCREEN_PIXELS} + STRIP0_PIXELS + 3 * STRIP_PIXELS <= 3 * int{DSC0_SCREEN_PIXELS},
              "the strips end before frame 3");

alignas(32) u16 g_ScreenRam[SCREEN_RAM_PIXELS];

// Each strip starts where the one before it ends, so a changed strip size moves all later ones.
// Drawing on screen 1 overwrites strip contents and the other way round, so only one of the two
// uses can be live at a time.
u16* const g_Strip0 = g_ScreenRam + DSC0_SCREEN_PIXELS;
u16* const g_Strip1 = g_Strip0 + STRIP0_PIXELS;
u16* const g_Strip2 = g_Strip1 + STRIP_PIXELS;

}  // namespace

u16* const vScreenMem = g_ScreenRam;
u16* const ListTextSlidingImage = g_Strip0;
u16* const ListValueSlidingImage = g_Strip1;
u16* const TextSlidingScreenExt[2] = {g_Strip2, g_Strip2 + STRIP_PIXELS};

u8 CurWorkingScreen;
// Maps a request's position to a screen number; position 5 leads back to screen 0.
const u8 dsc0_screen_table[6] = {0, 1, 2, 3, 4, 0};

// The number is stored unchecked. An id without storage shows up later, when dsc0_ScreenBuffer
// gives nullptr and dsc0_BlitBands draws nothing.
void lcd_SetWorkingScreen(u8 vp_Id) { CurWorkingScreen = vp_Id; }

u16* dsc0_ScreenBuffer(u8 vp_Id) {
  // Screens 2 and 4 are accepted by the routines but have no storage.
  return vp_Id < 2 || vp_Id == BACKGROUND_FRAME ? vScreenMem + vp_Id * DSC0_SCREEN_PIXELS : nullptr;
}

u16* dsc0_SlideBuffer(u8 vp_Slot, int* pp_Width) {
  switch (vp_Slot) {
    case 0: *pp_Width = STRIP0_W; return ListTextSlidingImage;
    case 1: *pp_Width = STRIP_W; return ListValueSlidingImage;
    case 2: *pp_Width = STRIP_W; return TextSlidingScreenExt[0];
    case 3: *pp_Width = STRIP_W; return TextSlidingScreenExt[1];
    default: *pp_Width = 0; return nullptr;
  }
}

// Ids from DSC0_STRIP_FIRST on name the strips, lower ones the screens. An id without a buffer
// gives nullptr and zero for both sizes.
u16* dsc0_Buffer(u8 vp_Id, int* pp_Width, int* pp_Height) {
  if (vp_Id >= DSC0_STRIP_FIRST) {
    *pp_Height = DSC0_SLIDE_H;
    u16* p = dsc0_SlideBuffer(static_cast<u8>(vp_Id - DSC0_STRIP_FIRST), pp_Width);
    if (p == nullptr) *pp_Height = 0;
    return p;
  }
  u16* p = dsc0_ScreenBuffer(vp_Id);
  *pp_Width = p ? DSC0_SCREEN_W : 0;
  *pp_Height = p ? DSC0_SCREEN_H : 0;
  return p;
}

// Indexed by the bitmap's version, so the entries must stay in the order of their first number;
// lcd_DrawBitmap reads only the function. Formats with a null function draw nothing.
const Img_Display_t bitmap_drawFuncColor[DSC0_BITMAP_FORMATS] = {
    {0, nullptr},
    {1, drawbitmapColor_v1},
    {2, drawbitmapColor_v2},
    {3, drawbitmapColor_v3},
    {4, drawbitmapColor_v4},
    {5, drawbitmapColor_v4},
    {6, drawbitmapColor_v6},
    {7, drawbitmapColor_v7},
    {8, nullptr},
    {9, drawbitmapColor_v9},
    {10, drawbitmapColor_v10},
    {11, drawbitmapColor_TMIHiF},
    {12, drawbitmapColor_v12},
};

void lcd_DrawBitmap(s16 x, s16 y, Bitmap_t bitmap, u16 rop, u8 menu) {
  // The bound has to be tested before the table is read.
  if (bitmap.version >= DSC0_BITMAP_FORMATS) return;
  t_dsc0_DrawFunc f = bitmap_drawFuncColor[bitmap.version].func;
  if (f != nullptr) f(x, y, bitmap, rop, menu);
}

void dsc0_05DisplayGraphic(s16 x_pos, s16 y_pos, s16 width, s16 height, u32 size, u8 bit_size,
                           u8 version, u16 rop, const u8* imageData, u8 position, u8 invalid) {
  (void)invalid;
  if (imageData == nullptr || position >= sizeof dsc0_screen_table) return;
  // The working screen stays switched after the call, so later drawing through CurWorkingScreen
  // lands there too.
  CurWorkingScreen = dsc0_screen_table[position];
  Bitmap_t b{width, height, size, bit_size, version, imageData};
  lcd_DrawBitmap(x_pos, y_pos, b, rop, 255);
}

namespace {

bool dsc0_CopyArgsBad(u8 vp_Dst, u16 vp_Dx, u16 vp_Dy, u16 vp_Dw, u16 vp_Dh, u8 vp_Src) {
  if (vp_Dst >= 5) return true;
  if (vp_Src > 19 || (vp_Src >= 5 && vp_Src <= 15)) return true;
  // The u16 values are added as int and cannot wrap: x 100 with width 28 gives 128 and passes,
  // width 29 is refused.
  return vp_Dx + vp_Dw > DSC0_SCREEN_W || vp_Dy + vp_Dh > DSC0_SCREEN_H;
}

}  // namespace

void dsc0_CopyScreen(u8 DstScreenId, u16 DstPos_x, u16 DstPos_y, u16 DstPos_w, u16 DstPos_h,
                     u8 SrcScreenId, u16 SrcPos_x, u16 SrcPos_y, u16 SrcPos_w, u16 SrcPos_h) {
  if (dsc0_CopyArgsBad(DstScreenId, DstPos_x, DstPos_y, DstPos_w, DstPos_h, SrcScreenId)) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, DSC0_GD_BAD_COPY);
    return;
  }
  // There is no scaling, so unequal sizes end the call without a report.
  if (DstPos_w != SrcPos_w || DstPos_h != SrcPos_h) return;
  u16* dst = dsc0_ScreenBuffer(DstScreenId);
  int srcW = 0, srcH = 0;
  const u16* src = dsc0_Buffer(SrcScreenId, &srcW, &srcH);
  if (dst == nullptr || src == nullptr) return;

  // Strips are read from their top row; a full screen from SrcPos_y.
  const bool strip = SrcScreenId >= DSC0_STRIP_FIRST;
  const int sy0 = strip ? 0 : SrcPos_y;
  // Only what lies inside the source buffer is copied.
  int w = DstPos_w, h = DstPos_h;
  // With a 384-wide strip, SrcPos_x 300 and a width of 128, 84 columns are left; a start at or
  // past the edge leaves 0.
  if (SrcPos_x + w > srcW) w = srcW > SrcPos_x ? srcW - SrcPos_x : 0;
  if (sy0 + h > srcH) h = srcH > sy0 ? srcH - sy0 : 0;

  for (int r = 0; r < h; ++r) {
    u16* d = dst + (DstPos_y + r) * DSC0_SCREEN_W;
    const u16* s = src + (sy0 + r) * srcW + SrcPos_x;
    if (strip) {
      // Strip pixels are copied as they are, the colour key included.
      for (int c = 0; c < w; ++c) d[DstPos_x + c] = s[c];
      continue;
    }
    for (int c = 0; c < w; ++c) {
      const int col = DstPos_x + c;
      if (s[c] != DSC0_COLOUR_KEY) {
        d[col] = s[c];
      } else if (col >= 2 && col <= 126) {
        // A key pixel takes the colour now standing in the leftmost destination column of its row,
        // which column 0 of this loop may just have written. In columns 0, 1 and 127 the old pixel
        // stays.
        d[col] = d[DstPos_x];
      }
    }
  }
}
