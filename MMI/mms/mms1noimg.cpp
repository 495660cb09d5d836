// The "no picture" thumbnail shown in place of a picture that cannot be
// decoded: a grey card with a frame and a red cross.
#include "mms.h"

namespace {
enum : u16 { NOIMG_CARD = 0xE71C, NOIMG_FRAME = 0x8410, NOIMG_CROSS = 0xF800 };
}  // namespace

void mms1_48GetMmsDecodingErrorImage(u8* pp_Out) {
  if (pp_Out == nullptr) return;
  constexpr int n = MMS_NO_IMAGE_SIDE;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      u16 c = NOIMG_CARD;
      if (x == 0 || y == 0 || x == n - 1 || y == n - 1) c = NOIMG_FRAME;
      else if (x >= 8 && x < n - 8 && (x - y == 0 || x + y == n - 1 || x - y == 1 || x + y == n)) c = NOIMG_CROSS;
      pp_Out[2 * (y * n + x)] = static_cast<u8>(c & 0xFF);
      pp_Out[2 * (y * n + x) + 1] = static_cast<u8>(c >> 8);
    }
}
