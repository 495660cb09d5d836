// The MMS icons of the title bar at their fixed places: the page arrows
// (9 x 15, off in grey, on in dark blue) and the attachment clip (13 x 14),
// 16-bit pixels low byte first on white, drawn with white as the key.
#include <array>

#include "lkdraw.h"
#include "mms.h"

namespace {

constexpr u16 ICON_WHITE = 0xFFFF, ICON_ON = 0x0014, ICON_OFF = 0xA534, ICON_CLIP = 0x4208;
constexpr int ARROW_W = 9, ARROW_H = 15, CLIP_W = 13, CLIP_H = 14;

template <int W, int H>
using t_Pixels = std::array<u8, 2 * W * H>;

template <size_t N>
constexpr void Put(std::array<u8, N>& p, int w, int x, int y, u16 c) {
  p[2 * (y * w + x)] = static_cast<u8>(c & 0xFF);
  p[2 * (y * w + x) + 1] = static_cast<u8>(c >> 8);
}

// A triangle with its tip at the middle row, pointing left or right.
constexpr t_Pixels<ARROW_W, ARROW_H> Arrow(bool vp_Right, u16 vp_Colour) {
  t_Pixels<ARROW_W, ARROW_H> p{};
  for (int y = 0; y < ARROW_H; ++y)
    for (int x = 0; x < ARROW_W; ++x) {
      const int d = (vp_Right ? ARROW_W - 1 - x : x) - 1;  // from the tip
      const int h = y < 7 ? 7 - y : y - 7;
      Put(p, ARROW_W, x, y, d >= h && d <= 6 && h <= 6 ? vp_Colour : ICON_WHITE);
    }
  return p;
}

// A paper clip: two nested loops open at the bottom of the inner one.
constexpr t_Pixels<CLIP_W, CLIP_H> Clip() {
  t_Pixels<CLIP_W, CLIP_H> p{};
  for (int y = 0; y < CLIP_H; ++y)
    for (int x = 0; x < CLIP_W; ++x) {
      const bool outer = (x == 3 || x == 9) ? y >= 1 && y <= 12 : (x > 3 && x < 9) && (y == 0 || y == 13);
      const bool inner = (x == 5 || x == 7) ? y >= 3 && y <= 10 : x == 6 && y == 2;
      Put(p, CLIP_W, x, y, outer || inner ? ICON_CLIP : ICON_WHITE);
    }
  return p;
}

constexpr auto ka_LeftOff = Arrow(false, ICON_OFF), ka_LeftOn = Arrow(false, ICON_ON);
constexpr auto ka_RightOff = Arrow(true, ICON_OFF), ka_RightOn = Arrow(true, ICON_ON);
constexpr auto ka_Clip = Clip();

constexpr u8 MMS_ICON_BITS = 3, MMS_ICON_FORMAT = 6;
constexpr u16 MMS_ICON_STILL = 65535;
constexpr IconTable_t Row(s16 x, s16 y, s16 w, s16 h, const u8* pp_Bits) {
  return {x, y, w, h, static_cast<u32>(2 * w * h), MMS_ICON_BITS, MMS_ICON_FORMAT, pp_Bits, MMS_ICON_STILL};
}

// Rows ICON_MMS_ARROW_LEFT_OFF to ICON_MMS_ATTACHMENT.
constexpr IconTable_t ka_MmsTitleIcons[] = {
    Row(1, 2, ARROW_W, ARROW_H, ka_LeftOff.data()),   Row(1, 2, ARROW_W, ARROW_H, ka_LeftOn.data()),
    Row(118, 2, ARROW_W, ARROW_H, ka_RightOff.data()), Row(118, 2, ARROW_W, ARROW_H, ka_RightOn.data()),
    Row(12, 2, CLIP_W, CLIP_H, ka_Clip.data()),
};

}  // namespace

const IconTable_t* mms1_00MmsIcon(u8 vp_Icon) {
  if (vp_Icon < ICON_MMS_ARROW_LEFT_OFF || vp_Icon > ICON_MMS_ATTACHMENT) return nullptr;
  return &ka_MmsTitleIcons[vp_Icon - ICON_MMS_ARROW_LEFT_OFF];
}
