// Compressed pictures of any bytes. Input: output type, X, Y, frame width and
// height, pool size (2 bytes), x and y of the drawn picture, then the stream.
// Frame and pool are sized exactly, so the sanitizers see any write past
// them; a refused stream writes nothing to the frame; the drawer stays in
// its box.
#include <vector>

#include "drawfuzz.h"

namespace {
void WriteSeeds() {
  int k = 0;
  for (int i = 0; i < NB_ICON_INDEX && k < 6; ++i) {
    const IconTable_t& e = IconTable[i];
    if (e.version != 12 || e.size > 4000) continue;
    std::vector<u8> s = {0, 0, 0, static_cast<u8>(e.width), static_cast<u8>(e.height), 0x9C, 0x40, 0, 0};
    s.insert(s.end(), e.bitmap, e.bitmap + e.size);
    fuzzkit::WriteSeed("icon-" + std::to_string(i), s);
    s[0] = BMP_8;
    fuzzkit::WriteSeed("icon-bmp-" + std::to_string(i), s);
    ++k;
  }
}
}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  const u8 type = in.Byte() % 10;
  const u32 X = in.Byte(), Y = in.Byte(), W = in.Byte(), H = in.Byte();
  const u32 pool = in.Word() % 60000;
  const s16 x = static_cast<s8>(in.Byte()), y = static_cast<s8>(in.Byte());
  const std::vector<u8> s = in.Rest();
  std::vector<u8> frame(W * H * (type == RGB_666 ? 4 : 2), 0x77), work(pool);
  const SRCBUFINFO src{s.data(), static_cast<u32>(s.size()), {X, Y}};
  const FRAMEBUFINFO fr{frame.empty() ? nullptr : frame.data(), {W, H}};
  const MEMPOOLINFO mp{work.empty() ? nullptr : work.data(), pool};
  const s32 r = FastImageDecode(&src, &fr, &mp, type);
  FUZZ_CHECK(r == NO_ERRORS || r == ERROR_NOT_FAST || r == ERROR_SIZES, "unknown result");
  if (r != NO_ERRORS) {
    for (u8 b : frame) FUZZ_CHECK(b == 0x77, "refused stream wrote the frame");
  }
  if (s.size() >= 8) {
    const s16 w = static_cast<s16>(s[4] << 8 | s[5]), h = static_cast<s16>(s[6] << 8 | s[7]);
    drawfuzz::FillFrames();
    drawbitmapColor_v12(x, y, Bitmap_t{w, h, static_cast<u32>(s.size()), 3, 12, s.data()}, 22, 0);
    drawfuzz::CheckFrames(x, y, w, h, 22);
  }
  return 0;
}
