// The image drawers, one per format version, into the working frame with a
// raster operation; and the run-length decoder of format 11.
#include <algorithm>

#include "lkdraw.h"

// Holds the pixels of the run-length and compressed pictures between decoding and drawing. Both
// drawers overwrite it from the start, so its content is good only until the next decode. Its
// 32768 bytes are, for example, 128 x 128 pixels of two bytes.
u8 Decoded_Image[LK_DECODED_BYTES];
// Work memory of the format 12 decoder, which needs 1078 bytes plus the padded index rows: a 128 x
// 128 picture takes 17462 bytes and fits, a 255 x 255 one would take 66358 and is refused.
u8 mempool[LK_MEMPOOL_BYTES];

namespace {

// A number does not mean the same in every format. In format 1, for instance, 7 paints the set
// bits black instead of keying out white, so check each drawer's switch before reusing a value.
enum : u8 {
  ROP_COPY = 0,
  ROP_AND = 1,
  ROP_OR = 2,
  ROP_XOR = 3,
  ROP_FIRST_KEY = 6,
  ROP_WHITE_KEY = 7,
  ROP_BLACK_TO_WHITE = 8,
  ROP_SHOWN_BLACK = 9,
  ROP_BLACK_INK = 16,
  ROP_TEXT_COLOUR = 21,
  ROP_OPAQUE = 22,
  ROP_FIRST_FILL = 23,
  ROP_BACKGROUND = 24,
  ROP_SKIN = 25,
  ROP_BACKGROUND_HI = 26,
  ROP_BACKGROUND_NO_WHITE = 33,
  ROP_RED_KEY = 35,
  ROP_BLACK_KEY = 36,
  ROP_ERASE = 37,
  ROP_MAGENTA_KEY = 39,
};
constexpr int W = DSC0_SCREEN_W, H = DSC0_SCREEN_H;
// Indexed by the two-bit level of formats 3 and 4, so the order from white (0) to black (3)
// matters.
constexpr u16 GREY[4] = {DSC0_WHITE, LK_LIGHT_GREY, LK_DARK_GREY, DSC0_BLACK};

// The part of a w x h picture at (x, y) that lies on the frame: picture
// columns [c0, c1) and rows [r0, r1).
struct t_Clip {
  int c0, c1, r0, r1;
};
// With x = -5 and w = 20, c0 becomes 5 and the first five columns are dropped. A zero or negative
// w or h gives an empty range and so false; formats 7 and 9 rely on this, having no size test of
// their own.
bool ClipBox(s16 x, s16 y, int w, int h, t_Clip* k) {
  k->c0 = std::max(0, -x), k->c1 = std::min(w, W - x);
  k->r0 = std::max(0, -y), k->r1 = std::min(h, H - y);
  return k->c0 < k->c1 && k->r0 < k->r1;
}

// Looked up anew for each drawing, since the working screen can change. Callers must test for
// null.
u16* WorkingFrame() { return dsc0_ScreenBuffer(CurWorkingScreen); }

// Calls f(frame pixel, picture row, picture column) over the visible box.
template <class F>
void ForBox(s16 x, s16 y, const t_Clip& k, u16* pp_Frame, F f) {
  for (int r = k.r0; r < k.r1; ++r) {
    // y may be negative, but r starts at -y or later, so y + r stays on the frame; x + c is
    // bounded in the same way.
    u16* d = pp_Frame + (y + r) * W;
    for (int c = k.c0; c < k.c1; ++c) f(d[x + c], r, c);
  }
}

// Skin composition of rows 14 to 127: where the background is the green key,
// the picture inside its box and the skin's paper outside; elsewhere the
// background.
template <class P>
void ComposeSkin(s16 x, s16 y, const t_Clip& k, u16* pp_Frame, P px) {
  const u16* B = dsc0_ScreenBuffer(LK_BACKGROUND_FRAME);
  if (B == nullptr) return;
  const u16 vl_Paper = LcdPattern == 0 ? u16{DSC0_BLACK} : u16{DSC0_WHITE};
  // Runs over the full width of the frame, not just the picture's box, so whatever was drawn
  // earlier beside the picture is replaced too. The indicator rows above stay as they are.
  for (int row = LK_INDICATOR_ROWS; row < H; ++row) {
    const int r = row - y;
    // r and c are picture coordinates, tested against the clipped box, so px is called only for
    // pixels the picture has.
    const bool vl_RowIn = r >= k.r0 && r < k.r1;
    for (int col = 0; col < W; ++col) {
      const u16 bg = B[row * W + col];
      u16& d = pp_Frame[row * W + col];
      if (bg != LK_GREEN_KEY) {
        d = bg;
        continue;
      }
      const int c = col - x;
      d = vl_RowIn && c >= k.c0 && c < k.c1 ? px(r, c) : vl_Paper;
    }
  }
}

// Formats 6, 11, 12 and 10 share the raster operations of 16-bit pixels;
// px(r, c) gives the picture's pixel. False for a rop the format lacks.
template <class P>
bool Draw16Rop(s16 x, s16 y, const t_Clip& k, u16* F, u16 rop, u16 vp_First, P px) {
  const u16* B = dsc0_ScreenBuffer(LK_BACKGROUND_FRAME);
  const u16* S = dsc0_ScreenBuffer(0);
  switch (rop) {
    case ROP_COPY:
    // Plain copy already treats magenta as transparent; ROP_OPAQUE is the one that copies such
    // pixels as well.
    case ROP_MAGENTA_KEY:
      ForBox(x, y, k, F, [&](u16& d, int r, int c) { if (u16 p = px(r, c); p != LK_MAGENTA_KEY) d = p; });
      return true;
    case ROP_FIRST_KEY:
      // vp_First is the picture's top left pixel, even when clipping hides that corner.
      ForBox(x, y, k, F, [&](u16& d, int r, int c) { if (u16 p = px(r, c); p != vp_First) d = p; });
      return true;
    case ROP_WHITE_KEY:
      ForBox(x, y, k, F, [&](u16& d, int r, int c) {
        if (u16 p = px(r, c); p != DSC0_WHITE && p != LK_MAGENTA_KEY) d = p;
      });
      return true;
    case ROP_BLACK_TO_WHITE:
      ForBox(x, y, k, F, [&](u16& d, int r, int c) { if (px(r, c) == 0) d = DSC0_WHITE; });
      return true;
    case ROP_SHOWN_BLACK:
      ForBox(x, y, k, F, [&](u16& d, int r, int c) {
        // Tests frame 0, not the working frame: where frame 0 holds black at the same place, white
        // is drawn in place of the picture.
        d = S[(y + r) * W + x + c] == 0 ? u16{DSC0_WHITE} : px(r, c);
      });
      return true;
    case ROP_BLACK_INK:
      ForBox(x, y, k, F, [&](u16& d, int r, int c) { if (px(r, c) == 0) d = DSC0_BLACK; });
      return true;
    case ROP_TEXT_COLOUR:
      ForBox(x, y, k, F, [&](u16& d, int r, int c) {
        const u16 p = px(r, c);
        d = p == DSC0_WHITE ? gv_LcdTextColor : p;
      });
      return true;
    case ROP_OPAQUE:
      ForBox(x, y, k, F, [&](u16& d, int r, int c) { d = px(r, c); });
      return true;
    case ROP_FIRST_FILL:
      // The picture serves only as a box here; its first pixel colours all of it.
      ForBox(x, y, k, F, [&](u16& d, int, int) { d = vp_First; });
      return true;
    case ROP_BACKGROUND:
      // True although nothing is drawn: the operation is known, only the background frame has no
      // storage.
      if (B == nullptr) return true;
      ForBox(x, y, k, F, [&](u16& d, int r, int c) {
        const u16 bg = B[(y + r) * W + x + c];
        d = bg == LK_GREEN_KEY ? px(r, c) : bg;
      });
      return true;
    case ROP_SKIN:
      ComposeSkin(x, y, k, F, px);
      return true;
    case ROP_BACKGROUND_NO_WHITE:
      if (B == nullptr) return true;
      ForBox(x, y, k, F, [&](u16& d, int r, int c) {
        const u16 bg = B[(y + r) * W + x + c];
        if (bg != LK_GREEN_KEY) {
          d = bg;
        } else if (u16 p = px(r, c); p != DSC0_WHITE) {
          // White picture pixels over the green key leave the working frame's own pixel, unlike
          // ROP_BACKGROUND, which would write the white.
          d = p;
        }
      });
      return true;
    case ROP_RED_KEY:
      ForBox(x, y, k, F, [&](u16& d, int r, int c) { if (u16 p = px(r, c); p != LK_RED_KEY) d = p; });
      return true;
    case ROP_BLACK_KEY:
      ForBox(x, y, k, F, [&](u16& d, int r, int c) { if (u16 p = px(r, c); p != 0) d = p; });
      return true;
    case ROP_ERASE:
      // Uses the picture as a mask: its non-white pixels turn the frame white, its white ones
      // leave the frame alone.
      ForBox(x, y, k, F, [&](u16& d, int r, int c) { if (px(r, c) != DSC0_WHITE) d = DSC0_WHITE; });
      return true;
    default:
      return false;
  }
}

// A 16-bit picture of w x h pixels (the data checked to hold them).
void Draw16(s16 x, s16 y, int w, int h, const u8* pp_Data, u16 rop) {
  t_Clip k;
  u16* F = WorkingFrame();
  if (F == nullptr || !ClipBox(x, y, w, h, &k)) return;
  // Pixels lie low byte first, rows packed without padding: the bytes 1F F8 give 0xF81F. Reading
  // by bytes also spares the data any alignment.
  auto px = [&](int r, int c) -> u16 {
    const u8* p = pp_Data + 2 * (r * w + c);
    return static_cast<u16>(p[0] | p[1] << 8);
  };
  auto pxHi = [&](int r, int c) -> u16 {
    const u8* p = pp_Data + 2 * (r * w + c);
    return static_cast<u16>(p[0] << 8 | p[1]);
  };
  // The only operation whose pixels lie high byte first. Draw16Rop has no case for it, so it is
  // mapped to ROP_BACKGROUND with the swapped reader.
  if (rop == ROP_BACKGROUND_HI) {
    Draw16Rop(x, y, k, F, ROP_BACKGROUND, pxHi(0, 0), pxHi);
    return;
  }
  Draw16Rop(x, y, k, F, rop, px(0, 0), px);
}

bool SizeOk(const Bitmap_t& b) {
  const u32 n = lk_BitmapBytes(b.version, b.width, b.height);
  // The tests of width and height are needed beside the byte count, because lk_BitmapBytes gives 0
  // for such sizes and any data would then seem enough.
  return b.width > 0 && b.height > 0 && b.bitmap != nullptr && b.size >= n;
}

u16 Expand332(u8 b) {
  // The shifts below leave the low bits of each colour zero, so 0xFF would become 0xE718 and the
  // white key would miss it.
  if (b == 0xFF) return DSC0_WHITE;
  return static_cast<u16>((b & 0xE0) << 8 | (b & 0x1C) << 6 | (b & 0x03) << 3);
}

}  // namespace

u32 lk_BitmapBytes(u8 vp_Version, s16 vp_Width, s16 vp_Height) {
  if (vp_Width <= 0 || vp_Height <= 0) return 0;
  // A band is eight rows, a part band counting whole. For 10 x 12 there are two bands: 20 bytes in
  // formats 1 and 2, 40 in 3 to 5, 240 in 6 and 120 in 10.
  const u32 w = static_cast<u32>(vp_Width), h = static_cast<u32>(vp_Height), bands = (h + 7) / 8;
  switch (vp_Version) {
    case 1:
    case 2: return w * bands;
    case 3:
    case 4:
    case 5: return 2 * w * bands;
    case 6: return 2 * w * h;
    case 10: return w * h;
    default: return 0;
  }
}

// ---------------------------------------------------------------- 16-bit, one colour, inversion, 3-3-2

void drawbitmapColor_v6(s16 x, s16 y, Bitmap_t bitmap, u16 rop, u8) {
  if (!SizeOk(bitmap)) return;
  Draw16(x, y, bitmap.width, bitmap.height, bitmap.bitmap, rop);
}

void drawbitmapColor_v7(s16 x, s16 y, Bitmap_t bitmap, u16 rop, u8) {
  t_Clip k;
  u16* F = WorkingFrame();
  // The data is a single 16-bit colour whatever the width and height, hence the minimum of two
  // bytes.
  if (bitmap.bitmap == nullptr || bitmap.size < 2 || F == nullptr ||
      !ClipBox(x, y, bitmap.width, bitmap.height, &k))
    return;
  const u16 c = static_cast<u16>(bitmap.bitmap[0] | bitmap.bitmap[1] << 8);
  switch (rop) {
    case ROP_COPY:
    case ROP_FIRST_FILL: ForBox(x, y, k, F, [&](u16& d, int, int) { d = c; }); break;
    case ROP_AND: ForBox(x, y, k, F, [&](u16& d, int, int) { d &= c; }); break;
    case ROP_OR: ForBox(x, y, k, F, [&](u16& d, int, int) { d |= c; }); break;
    default: break;
  }
}

void drawbitmapColor_v9(s16 x, s16 y, Bitmap_t bitmap, u16, u8) {
  t_Clip k;
  u16* F = WorkingFrame();
  if (F == nullptr || !ClipBox(x, y, bitmap.width, bitmap.height, &k)) return;
  // Reads no picture data, only the box. Drawing the same box twice restores the frame.
  ForBox(x, y, k, F, [](u16& d, int, int) { d = static_cast<u16>(~d); });
}

void drawbitmapColor_v10(s16 x, s16 y, Bitmap_t bitmap, u16 rop, u8) {
  t_Clip k;
  u16* F = WorkingFrame();
  if (!SizeOk(bitmap) || F == nullptr || !ClipBox(x, y, bitmap.width, bitmap.height, &k)) return;
  const int w = bitmap.width;
  const u8* pl_Data = bitmap.bitmap;
  auto px = [&](int r, int c) { return Expand332(pl_Data[r * w + c]); };
  switch (rop) {
    // No magenta test is needed: Expand332 leaves the low red bits zero except for white, so no
    // pixel can equal 0xF81F.
    case ROP_COPY: ForBox(x, y, k, F, [&](u16& d, int r, int c) { d = px(r, c); }); break;
    case ROP_FIRST_KEY:
    case ROP_BLACK_TO_WHITE:
    case ROP_BLACK_INK:
    case ROP_TEXT_COLOUR:
    case ROP_FIRST_FILL: Draw16Rop(x, y, k, F, rop, px(0, 0), px); break;
    case ROP_WHITE_KEY:
      ForBox(x, y, k, F, [&](u16& d, int r, int c) { if (u16 p = px(r, c); p != DSC0_WHITE) d = p; });
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- banded formats

void drawbitmapColor_v1(s16 x, s16 y, Bitmap_t bitmap, u16 rop, u8) {
  t_Clip k;
  u16* F = WorkingFrame();
  if (!SizeOk(bitmap) || F == nullptr || !ClipBox(x, y, bitmap.width, bitmap.height, &k)) return;
  const int w = bitmap.width;
  const u8* pl_Data = bitmap.bitmap;
  // Each byte is a column of eight rows, bit 0 on top. Row 10, column 5 of a picture 20 wide is
  // bit 2 of byte 1 * 20 + 5 = 25.
  auto ink = [&](int r, int c) { return (pl_Data[(r >> 3) * w + c] >> (r & 7) & 1) != 0; };
  switch (rop) {
    case 0: ForBox(x, y, k, F, [&](u16& d, int r, int c) { d = ink(r, c) ? DSC0_BLACK : DSC0_WHITE; }); break;
    // Operations 1, 2 and 3 act as AND, OR and XOR would with ink as all zeros and paper as all
    // ones: ink blackens, paper whitens, paper inverts.
    case 1:
    case 7: ForBox(x, y, k, F, [&](u16& d, int r, int c) { if (ink(r, c)) d = DSC0_BLACK; }); break;
    case 2: ForBox(x, y, k, F, [&](u16& d, int r, int c) { if (!ink(r, c)) d = DSC0_WHITE; }); break;
    case 3: ForBox(x, y, k, F, [&](u16& d, int r, int c) { if (!ink(r, c)) d = static_cast<u16>(~d); }); break;
    case 4: ForBox(x, y, k, F, [&](u16& d, int r, int c) { d = ink(r, c) ? DSC0_WHITE : DSC0_BLACK; }); break;
    case 8: ForBox(x, y, k, F, [&](u16& d, int r, int c) { if (ink(r, c)) d = DSC0_WHITE; }); break;
    case ROP_SKIN:
      ComposeSkin(x, y, k, F, [&](int r, int c) { return ink(r, c) ? u16{DSC0_BLACK} : u16{DSC0_WHITE}; });
      break;
    default: break;
  }
}

namespace {
// Formats 3 and 4: two planes per column, grey level high bit first.
void DrawGrey(s16 x, s16 y, const Bitmap_t& bitmap, u16 rop, bool vp_WhiteClear) {
  t_Clip k;
  u16* F = WorkingFrame();
  if (!SizeOk(bitmap) || F == nullptr || !ClipBox(x, y, bitmap.width, bitmap.height, &k)) return;
  const int w = bitmap.width;
  const u8* pl_Data = bitmap.bitmap;
  auto level = [&](int r, int c) {
    // The two planes alternate byte by byte, so row 10, column 5 of a picture 20 wide uses bytes
    // 50 and 51. Bit 2 set in the first and clear in the second is level 2, dark grey.
    const u8* p = pl_Data + 2 * ((r >> 3) * w + c);
    const int b = r & 7;
    return (p[0] >> b & 1) << 1 | (p[1] >> b & 1);
  };
  switch (rop) {
    case ROP_COPY:
      ForBox(x, y, k, F, [&](u16& d, int r, int c) {
        const int l = level(r, c);
        // Format 4 differs from format 3 only here: level 0 leaves the frame visible. The other
        // operations treat both formats alike.
        if (l != 0 || !vp_WhiteClear) d = GREY[l];
      });
      break;
    case ROP_AND: ForBox(x, y, k, F, [&](u16& d, int r, int c) { d &= GREY[level(r, c)]; }); break;
    case ROP_OR: ForBox(x, y, k, F, [&](u16& d, int r, int c) { d |= GREY[level(r, c)]; }); break;
    case ROP_XOR: ForBox(x, y, k, F, [&](u16& d, int r, int c) { d ^= GREY[level(r, c)]; }); break;
    default: break;
  }
}
}  // namespace

void drawbitmapColor_v3(s16 x, s16 y, Bitmap_t bitmap, u16 rop, u8) { DrawGrey(x, y, bitmap, rop, false); }
void drawbitmapColor_v4(s16 x, s16 y, Bitmap_t bitmap, u16 rop, u8) { DrawGrey(x, y, bitmap, rop, true); }

// ---------------------------------------------------------------- run-length and compressed

u8 RLEDecoder(u8* pp_Out, const u8* Input_image, s16 width, s16 height, u32 vp_Size, u32* pp_Produced) {
  *pp_Produced = 0;
  if (Input_image == nullptr || vp_Size < 6) return ERROR_SIZES;
  // The six-byte head holds the data length low byte first, two bytes that are not read, and the
  // escape word high byte first.
  const u32 N = static_cast<u32>(Input_image[0] | Input_image[1] << 8);
  if (N > vp_Size - 6) return ERROR_SIZES;
  const u16 E = static_cast<u16>(Input_image[4] << 8 | Input_image[5]);
  const u8* s = Input_image + 6;
  u32 out = 0;
  // Steps by whole words, so an odd last byte is ignored.
  for (u32 off = 0; off + 1 < N;) {
    const u16 word = static_cast<u16>(s[off] << 8 | s[off + 1]);
    // A pixel equal to the escape word cannot stand as a literal; it has to be coded as a run.
    if (word != E) {
      if (out + 2 > LK_DECODED_BYTES) return ERROR_SIZES;
      pp_Out[out++] = s[off];
      pp_Out[out++] = s[off + 1];
      off += 2;
      continue;
    }
    if (off + 6 > N) return ERROR_SIZES;  // the run is cut short
    // A run takes six bytes: escape, count low byte first, pixel. A count of 5 writes ten bytes; 0
    // writes none.
    const u32 count = static_cast<u32>(s[off + 2] | s[off + 3] << 8);
    if (out + 2 * count > LK_DECODED_BYTES) return ERROR_SIZES;
    for (u32 i = 0; i < count; ++i) {
      pp_Out[out++] = s[off + 4];
      pp_Out[out++] = s[off + 5];
    }
    off += 6;
  }
  *pp_Produced = out;
  // Fewer pixels than the picture holds would show stale ones.
  if (width > 0 && height > 0 && out < 2u * static_cast<u32>(width) * static_cast<u32>(height)) return ERROR_SIZES;
  return NO_ERRORS;
}

void drawbitmapColor_TMIHiF(s16 x, s16 y, Bitmap_t bitmap, u16 rop, u8) {
  u32 vl_Out;
  // RLEDecoder skips its pixel count test for such sizes, so they must be stopped here.
  if (bitmap.width <= 0 || bitmap.height <= 0) return;
  if (RLEDecoder(Decoded_Image, bitmap.bitmap, bitmap.width, bitmap.height, bitmap.size, &vl_Out) != NO_ERRORS)
    return;
  // Success means at least 2 * width * height bytes were produced within the buffer, which is what
  // Draw16 requires.
  Draw16(x, y, bitmap.width, bitmap.height, Decoded_Image, rop);
}

void drawbitmapColor_v12(s16 x, s16 y, Bitmap_t bitmap, u16 rop, u8) {
  if (bitmap.width <= 0 || bitmap.height <= 0 || bitmap.bitmap == nullptr) return;
  const u32 w = static_cast<u32>(bitmap.width);
  // Limits the rows to what the buffer holds: at width 160 that is 32768 / 320 = 102, so of 128
  // rows the top 102 are drawn.
  const u32 vl_Rows = std::min<u32>(static_cast<u32>(bitmap.height), LK_DECODED_BYTES / (2 * w));
  if (vl_Rows == 0) return;
  const SRCBUFINFO sl_Src{bitmap.bitmap, bitmap.size, {0, 0}};
  // The frame is exactly as wide as the picture, so the decoder leaves the rows packed as Draw16
  // reads them.
  const FRAMEBUFINFO sl_Frame{Decoded_Image, {w, vl_Rows}};
  const MEMPOOLINFO sl_Pool{mempool, sizeof mempool};
  // The stream's own size must be the record's, or stale pixels would show.
  if (bitmap.size < 8 || static_cast<u32>(bitmap.bitmap[4] << 8 | bitmap.bitmap[5]) != w ||
      static_cast<s16>(bitmap.bitmap[6] << 8 | bitmap.bitmap[7]) != bitmap.height)
    return;
  if (FastImageDecode(&sl_Src, &sl_Frame, &sl_Pool, RGB_565) != NO_ERRORS) return;
  Draw16(x, y, static_cast<int>(w), static_cast<int>(vl_Rows), Decoded_Image, rop);
}
