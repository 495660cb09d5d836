// Run-length pictures of any bytes. Input: x, y (signed), width, height, rop,
// then the stream. The decoder stays inside its 32768-byte output (the
// sanitizers watch a copy sized to the stream); a picture it accepts has at
// least width x height pixels; the draw stays inside its box.
#include <vector>

#include "drawfuzz.h"

namespace {
void WriteSeeds() {
  for (int i = 0; i < NB_ICON_INDEX; ++i) {
    const IconTable_t& e = IconTable[i];
    if (e.version != 11 || e.size > 2000) continue;
    std::vector<u8> s = {static_cast<u8>(e.x), static_cast<u8>(e.y), static_cast<u8>(e.width),
                         static_cast<u8>(e.height), 0};
    s.insert(s.end(), e.bitmap, e.bitmap + e.size);
    fuzzkit::WriteSeed("icon-" + std::to_string(i), s);
  }
}
}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  const s16 x = static_cast<s8>(in.Byte()), y = static_cast<s8>(in.Byte());
  const s16 w = in.Byte(), h = in.Byte();
  const u16 rop = in.Byte();
  const std::vector<u8> s = in.Rest();  // exactly the stream's bytes
  u32 n = 0;
  const u8 r = RLEDecoder(Decoded_Image, s.data(), w, h, static_cast<u32>(s.size()), &n);
  FUZZ_CHECK(r == NO_ERRORS || r == ERROR_SIZES, "unknown result");
  FUZZ_CHECK(n <= LK_DECODED_BYTES, "output past its end");
  if (r == NO_ERRORS && w > 0 && h > 0) FUZZ_CHECK(n >= 2u * w * h, "accepted short picture");
  drawfuzz::FillFrames();
  drawbitmapColor_TMIHiF(x, y, Bitmap_t{w, h, static_cast<u32>(s.size()), 3, 11, s.data()}, rop, 0);
  drawfuzz::CheckFrames(x, y, w, h, rop);
  return 0;
}
