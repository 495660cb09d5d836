// The user's wallpaper file of any bytes: the 76-byte header and the frames
// loaded from it, raw or through a converter double that answers the width
// and height its data's first four bytes give. Input: a frame number (1
// byte), then the file. Nothing may read or write past a buffer; a loaded
// frame lies within the graphic buffer and the screen's width.
#include <cstring>

#include "fixture.h"
#include "fuzzgd.h"
#include "lk7anim.h"
#include "mms.h"
#include "rtkmsgtest.h"

s32 mmsdal1_17ConvertImageToLcd(const u8* d, u8* out, u16, u8, u32 len, u16* w, u16* h, u16*, u8, u8) {
  if (len < 4) return -1;
  *w = static_cast<u16>(d[0] << 8 | d[1]), *h = static_cast<u16>(d[2] << 8 | d[3]);
  const u32 px = u32{*w} * *h * 2;
  std::memset(out, 0x5A, px < LK_GRAPHIC_BUFFER ? px : LK_GRAPHIC_BUFFER);
  return 0;
}

namespace {

struct File {
  const u8* p;
  size_t n;
};
bool Read(void* ctx, u32 off, u8* buf, u32 len) {
  const File& f = *static_cast<const File*>(ctx);
  if (off > f.n || len > f.n - off) return false;
  std::memcpy(buf, f.p + off, len);
  return true;
}

std::vector<u8> Head(u16 w, u16 h, u32 len, u16 dur, u16 frames, u8 raw) {
  std::vector<u8> b(LK_WP_HEADER + 1, 0);
  u8* p = b.data() + 1;
  p[4] = static_cast<u8>(w >> 8), p[5] = static_cast<u8>(w), p[6] = static_cast<u8>(h >> 8), p[7] = static_cast<u8>(h);
  for (int i = 0; i < 4; ++i) p[8 + i] = static_cast<u8>(len >> (24 - 8 * i));
  p[12] = 3, p[13] = 6, p[20] = static_cast<u8>(dur >> 8), p[21] = static_cast<u8>(dur);
  p[70] = static_cast<u8>(frames >> 8), p[71] = static_cast<u8>(frames), p[72] = raw;
  return b;
}

void WriteSeeds() {
  std::vector<u8> raw = Head(4, 2, 0, 500, 2, 1);
  raw.resize(raw.size() + 32, 0x11);
  fuzzkit::WriteSeed("raw-two-frames", raw);
  std::vector<u8> comp = Head(120, 90, 4, 250, 3, 0);
  for (u8 v : {0, 120, 0, 90}) comp.push_back(v);
  fuzzkit::WriteSeed("compressed-three-frames", comp);
  fuzzkit::WriteSeed("too-wide", Head(129, 1, 0, 0, 1, 1));
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  File f{data + 1, size - 1};
  const u8 r = lk_LoadWallpaperFrame(Read, &f, data[0]);
  if (r == LK_WP_OK) {
    FUZZ_CHECK(aGraphic == ga_GraphicBuffer, "a loaded frame is in the graphic buffer");
    FUZZ_CHECK(asize <= LK_GRAPHIC_BUFFER, "a frame within the buffer");
    FUZZ_CHECK(awidth >= 0 && awidth <= 128, "a frame within the screen's width");
  } else {
    FUZZ_CHECK(aGraphic == nullptr, "a refused frame shows nothing");
  }
  return 0;
}
