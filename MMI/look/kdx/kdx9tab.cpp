// The text engine's constant tables: dial-font colours and the upper-case map.
#include "kdx.h"

const u32 gv_DialFontColor[KDX_DIAL_COLOURS] = {
    // the cycle
    0x033F, 0x781F, 0xB01F, 0xC915, 0xF8F0, 0xF800, 0xEAE0, 0xD4C2, 0xBDC4, 0x55C6, 0x1D2A, 0x2D15, 0x2D5C,
    // single colours
    0x0000, 0x9DFC, 0x631A, 0x698B, 0x93F2, 0xD4AC, 0xDDEE, 0x8589, 0x76D1, 0x4D93,
};

namespace {
constexpr u8 Upper(int b) {
  if (b == 0) return 0;
  if (b >= 'a' && b <= 'z') return static_cast<u8>(b - 'a' + 'A');
  if (b >= 'A' && b <= 'Z') return static_cast<u8>(b);
  return 0xFF;  // kept as it is
}
}  // namespace

#define R16(b) Upper(b), Upper(b + 1), Upper(b + 2), Upper(b + 3), Upper(b + 4), Upper(b + 5), Upper(b + 6), \
               Upper(b + 7), Upper(b + 8), Upper(b + 9), Upper(b + 10), Upper(b + 11), Upper(b + 12),        \
               Upper(b + 13), Upper(b + 14), Upper(b + 15)
const u8 UPPER[256] = {R16(0x00), R16(0x10), R16(0x20), R16(0x30), R16(0x40), R16(0x50), R16(0x60), R16(0x70),
                       R16(0x80), R16(0x90), R16(0xA0), R16(0xB0), R16(0xC0), R16(0xD0), R16(0xE0), R16(0xF0)};
#undef R16
