// The test device's pixels: an RGB565 off-screen buffer painted by the
// drawing calls and the screen it is shown on, and PNG snapshots of it.
#include "mmsdevscreen.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>

namespace mmsdevtest {

namespace {

// Pixels lie row by row, so (5, 2) is index 2 * 128 + 5 = 261. Nothing is checked here: callers
// clip first, as x = 128 would land on the next row's first pixel.
u16& At(int x, int y) { return Rec().offscreen[static_cast<size_t>(y * SCREEN_W + x)]; }

// The client area's rows and the columns left of the scroll bar.
void ClientRows(int* top, int* bottom) {
  *top = Rec().clientRect.topLeft.uY;
  *bottom = Rec().clientRect.bottomRight.uY + 1;
}

}  // namespace

u16 PlaceholderColour(u16 id) { return id == 2 ? 0xF800 : id == 3 ? 0x001F : 0x07E0; }

// Works on half-open ranges clipped to the screen: x = -3 with w = 10 paints columns 0 to 6. A
// zero or negative size paints nothing.
void PaintFill(int x, int y, int w, int h, u16 colour) {
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min<int>(SCREEN_W, x + w), y1 = std::min<int>(SCREEN_H, y + h);
  for (int yy = y0; yy < y1; ++yy)
    for (int xx = x0; xx < x1; ++xx) At(xx, yy) = colour;
}

// Complementing the same area a second time restores its pixels.
void PaintInvert(int x, int y, int w, int h) {
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min<int>(SCREEN_W, x + w), y1 = std::min<int>(SCREEN_H, y + h);
  for (int yy = y0; yy < y1; ++yy)
    for (int xx = x0; xx < x1; ++xx) At(xx, yy) = static_cast<u16>(~At(xx, yy));
}

void PaintText(int x, int y, const UCS2* text, MUint count, u8 style, u16 colour) {
  Record& r = Rec();
  // Text stays within the client area's rows.
  int top = 0, bottom = 0;
  ClientRows(&top, &bottom);
  // A glyph callback gets the whole buffer and may paint on any row, so the text is drawn
  // unclipped and the rows outside the client area are put back from this copy.
  const std::vector<u16> keep = r.offscreen;
  for (MUint i = 0; i < count; ++i) {
    const UCS2 c = text[i];
    if (r.glyph) {
      x += static_cast<int>(r.glyph(c, style, colour, &r.offscreen, x, y));
      continue;
    }
    const int w = static_cast<int>(r.charWidth(c, style));
    // Spaces and line ends advance x but paint nothing. With width 6 and line height 12 the box is
    // 5 by 10, which leaves a gap between neighbours.
    if (c != ' ' && c != 0xA0 && c != '\n' && c != '\r' && w > 1)
      PaintFill(x, y + 1, w - 1, static_cast<int>(r.lineHeight) - 2, colour);
    x += w;
  }
  for (int yy = 0; yy < SCREEN_H; ++yy)
    if (yy < top || yy >= bottom)
      std::copy_n(keep.begin() + yy * SCREEN_W, SCREEN_W, r.offscreen.begin() + yy * SCREEN_W);
}

void PaintBits(const V3_MPoint& at, const V3_M_MMS_BitStruct& b) {
  if (b.pBytes == nullptr || b.ColorDepth != 16) return;
  const int w = b.ImageWidth, h = std::min<int>(b.ImageHeight, 90);
  // An image narrower than the screen is centred and at.uX ignored: a width of 100 starts at
  // column 14.
  const int x0 = w < SCREEN_W ? (SCREEN_W - w) / 2 : at.uX;
  int top = 0, bottom = 0;
  ClientRows(&top, &bottom);
  const MByte* px = b.pBytes + 16;
  const u16 transparent = static_cast<u16>(b.TransparencyColor >> 16);
  for (int yy = 0; yy < h; ++yy) {
    const int y = at.uY + yy;
    if (y < top || y >= bottom) continue;
    // Steps by the stored row length, not 2 * w, so padded rows stay aligned.
    const MByte* row = px + static_cast<size_t>(yy) * b.BytesPerPixelRow;
    for (int xx = 0; xx < w; ++xx) {
      const int x = x0 + xx;
      if (x < 0 || x >= SCREEN_W) continue;
      // Flag bit 0 means low byte first: bytes 34 12 (hex) then give 0x1234, otherwise 0x3412.
      u16 p = (b.ImageFlags & 1) != 0 ? static_cast<u16>(row[2 * xx] | row[2 * xx + 1] << 8)
                                      : static_cast<u16>(row[2 * xx] << 8 | row[2 * xx + 1]);
      // Transparent pixels turn white instead of letting the buffer's earlier content show
      // through.
      if ((b.ImageFlags & 2) != 0 && p == transparent) p = WHITE;
      At(x, y) = p;
    }
  }
}

void PaintTitle(const EV_S_TITLE_INFO& t) {
  PaintFill(0, 0, SCREEN_W, Rec().clientRect.topLeft.uY, WHITE);
  const std::string s = std::to_string(t.numThisSlide) + "/" + std::to_string(t.numSlides);
  std::u16string u(s.begin(), s.end());
  Record& r = Rec();
  const V3_MRect client = r.clientRect;
  // PaintText keeps only the client area's rows, so the title rows stand in as the client area for
  // this call and the real one is put back after it.
  r.clientRect = V3_MRect{{0, 0}, {SCREEN_W - 1, static_cast<MInt16>(client.topLeft.uY - 1)}};
  PaintText(2, 4, reinterpret_cast<const UCS2*>(u.data()), static_cast<MUint>(u.size()), 0, BLACK);
  r.clientRect = client;
  ShowRect(0, 0, SCREEN_W, Rec().clientRect.topLeft.uY);
}

void PaintScroll(const EV_S_SCROLL_INFO& info) {
  int top = 0, bottom = 0;
  ClientRows(&top, &bottom);
  const int h = bottom - top;
  PaintFill(SCREEN_W - 4, top, 4, h, WHITE);
  // The track is already cleared, so an empty page shows no thumb; the divisions below need a
  // nonzero size.
  if (info.PageSize == 0) return;
  // The product is taken in 64 bits so it cannot overflow before the division. With top 21, h 90,
  // Position 100 and PageSize 300 the thumb starts at row 51.
  const int thumbTop = top + static_cast<int>(static_cast<u64>(info.Position) * h / info.PageSize);
  const int thumbH = std::max(1, static_cast<int>(static_cast<u64>(info.ViewSize) * h / info.PageSize));
  PaintFill(SCREEN_W - 3, thumbTop, 2, std::min(thumbH, bottom - thumbTop), SCROLL_THUMB);
}

void ShowRect(int left, int top, int right, int bottom) {
  Record& r = Rec();
  left = std::max(0, left), top = std::max(0, top);
  right = std::min<int>(SCREEN_W, right), bottom = std::min<int>(SCREEN_H, bottom);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) r.screen[static_cast<size_t>(y * SCREEN_W + x)] = At(x, y);
}

bool WriteScreenPng(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  std::vector<u8> row(SCREEN_W * 3);
  bool ok = false;
  // With no error handlers given, libpng reports a failure by jumping back here with a nonzero
  // value; the block is then skipped and cleanup still runs. The row buffer is declared before
  // this point so that the jump does not bypass its destructor.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_set_IHDR(png, info, SCREEN_W, SCREEN_H, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < SCREEN_H; ++y) {
      for (int x = 0; x < SCREEN_W; ++x) {
        const u16 p = ScreenPixel(x, y);
        const u32 r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
        // Repeating the top bits in the low ones stretches 5 or 6 bits over the full range: 31
        // becomes 255, where a plain shift would stop at 248.
        row[3 * x] = static_cast<u8>(r << 3 | r >> 2);
        row[3 * x + 1] = static_cast<u8>(g << 2 | g >> 4);
        row[3 * x + 2] = static_cast<u8>(b << 3 | b >> 2);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    // Set only after the last libpng call, so a jump back always finds it still false.
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  // Closing flushes buffered bytes, so a write error may first appear here.
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

}  // namespace mmsdevtest
