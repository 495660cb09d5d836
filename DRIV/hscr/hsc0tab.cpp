// Controller command lists and boot pictures.
#include <array>

#include "hsc.h"

// Holds the controller's command lists and computes three 128 by 128 boot pictures. In the lists D
// stands for a delay marker and its count, two words that lcd_SendList skips, and HSC_LIST_END
// stops the sending. Picture asks PicturePixel for each colour and stores it as two bytes, in the
// order in which WritePicture joins them again.
#define D HSC_LIST_DELAY, 16000

const u16 MainLcdInitSeq[HSC_INIT_SEQ_WORDS] = {
    0x2C, D, D,
    0x02, 0x01, D,
    0x20, 0x01, D,
    0x26, 0x01, D, D,
    0x26, 0x09, D, D,
    0x26, 0x0B, D, D,
    0x26, 0x0F, D, D,
    0x28, 0x01, D, D,
    0x2E, 0x45, 0x00, D, D,
    0x53, 0x00, D, D,
    0x10, 0x0A, D, D,
    0x24, 0x00, D, D,
    0x30, 0x13, D, D,
    0x32, 0x0E, D,
    0x40, 0x00, D,
    0x43, 0x02, 0x81, D,
    0x42, 0x02, 0x81, D,
    0x34, 0xC5, D,
    0x36, 0x00, D,
    0x2A, 0xCA, D,
    0x22, 0x11, D,
    0x55, 0x00, D,
    0x51,
    HSC_LIST_END,
};

const u16 MainLcdStanbyWakeup[HSC_WAKEUP_WORDS] = {
    0x2C, D, D, D, D, D, D, D,
    0x26, 0x01, D, D, D, D, D,
    0x26, 0x09, D, D, D, D, D,
    0x26, 0x0B, D, D, D, D, D,
    0x26, 0x0F, D, D, D, D, D,
    0x51,
    HSC_LIST_END,
};

#undef D

namespace {

// Packs 5, 6 and 5 bits: Rgb(31, 63, 0) is 0xFFE0. Larger inputs lose their high bits.
constexpr u16 Rgb(u32 r, u32 g, u32 b) { return static_cast<u16>((r & 31) << 11 | (g & 63) << 5 | (b & 31)); }

// kind 0: blue sky over a green band; 1: a charging battery on black;
// 2: a test card of eight colour bars over a checkerboard.
constexpr u16 PicturePixel(int kind, int x, int y) {
  if (kind == 0) {
    if (y >= 96) return Rgb(2, 40 - (y - 96) / 2, 4);
    return Rgb(4 + y / 8, 24 + y / 4, 31);
  }
  if (kind == 1) {
    const bool body = x >= 34 && x < 94 && y >= 40 && y < 88;
    const bool cap = x >= 94 && x < 100 && y >= 56 && y < 72;
    const bool inside = x >= 38 && x < 90 && y >= 44 && y < 84;
    // Tested before the body so that the fill shows inside a white rim four pixels wide.
    if (inside) return x < 64 ? Rgb(0, 50, 0) : Rgb(0, 0, 0);
    if (body || cap) return Rgb(31, 63, 31);
    return Rgb(0, 0, 0);
  }
  if (y < 64) {
    constexpr u16 bars[8] = {Rgb(31, 63, 31), Rgb(31, 63, 0), Rgb(0, 63, 31), Rgb(0, 63, 0),
                             Rgb(31, 0, 31),  Rgb(31, 0, 0),  Rgb(0, 0, 31),  Rgb(0, 0, 0)};
    // The 128 columns over 16 give bars 0 to 7, so the index stays in the array.
    return bars[x / 16];
  }
  return ((x / 8 + y / 8) & 1) ? Rgb(31, 63, 31) : Rgb(0, 0, 0);
}

constexpr std::array<u8, HSC_PICTURE_BYTES> Picture(int kind) {
  std::array<u8, HSC_PICTURE_BYTES> a{};
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      const u16 p = PicturePixel(kind, x, y);
      a[2 * (y * 128 + x)] = static_cast<u8>(p);
      a[2 * (y * 128 + x) + 1] = static_cast<u8>(p >> 8);
    }
  }
  return a;
}

}  // namespace

const std::array<u8, HSC_PICTURE_BYTES> StartPicture = Picture(0);
const std::array<u8, HSC_PICTURE_BYTES> PlugIn_128X160 = Picture(1);
const std::array<u8, HSC_PICTURE_BYTES> TAT_128X160 = Picture(2);
