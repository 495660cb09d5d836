// Compressed palette pictures: tokens, rows, the BMP picture in the pool, the
// three writers, placement in the frame and every refused size.
#include <cstring>

#include "drawtest.h"

using namespace drawtest;

namespace {

// Palette entries are blue, green, red.
const std::vector<std::array<u8, 3>> k_Pal = {{0, 0, 0}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0x10, 0x80, 0xF8}};

class FastTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    std::memset(mempool, 0xEE, sizeof mempool);
    std::memset(frame_, 0x77, sizeof frame_);
  }
  s32 Decode(const Bytes& s, u8 type, u32 X = 0, u32 Y = 0, u32 W = 16, u32 H = 8, u32 pool = sizeof mempool) {
    const SRCBUFINFO src{s.data(), static_cast<u32>(s.size()), {X, Y}};
    const FRAMEBUFINFO frame{frame_, {W, H}};
    const MEMPOOLINFO p{mempool, pool};
    return FastImageDecode(&src, &frame, &p, type);
  }
  u16 At(int x, int y, u32 W = 16) const { return static_cast<u16>(frame_[2 * (y * W + x)] | frame_[2 * (y * W + x) + 1] << 8); }
  bool FrameUntouched() const {
    for (u8 b : frame_)
      if (b != 0x77) return false;
    return true;
  }
  u8 frame_[16 * 8 * 4];
};

TEST_F(FastTest, RunNibblesGiveThreeToSeventeen) {
  // One row of 23 bytes + 1 padding: nibble 0 and 1 give 3 each, 15 gives 17.
  const Bytes s = Fast(23, 1, k_Pal, {{1, 0}, {2, 1}, {3, 15}, {0, -1}});
  ASSERT_EQ(Decode(s, BMP_8), NO_ERRORS);
  const u8* rows = mempool + LK_BMP_PIXELS;
  Bytes want = {1, 1, 1, 2, 2, 2};
  want.insert(want.end(), 17, 3);
  want.push_back(0);
  EXPECT_EQ(Bytes(rows, rows + 24), want);
  EXPECT_EQ(mempool[LK_BMP_PIXELS + 24], 0xEE);
}

TEST_F(FastTest, BmpHeaderAndPaletteInThePool) {
  const Bytes s = FastOf(3, 2, k_Pal, {{1, 2, 3}, {0, 0, 0}});
  ASSERT_EQ(Decode(s, BMP_8), NO_ERRORS);
  const Bytes head(mempool, mempool + 30);
  Bytes want(30, 0);
  want[0] = 'B', want[1] = 'M', want[2] = 0x3E, want[3] = 4, want[10] = 0x36, want[11] = 4, want[14] = 40,
  want[18] = 3, want[22] = 2, want[26] = 1,
  want[28] = 8;
  EXPECT_EQ(head, want);
  EXPECT_EQ(Bytes(mempool + 54 + 12, mempool + 54 + 16), (Bytes{0x10, 0x80, 0xF8, 0}));
  // Bottom row first, each padded to 4.
  EXPECT_EQ(Bytes(mempool + 1078, mempool + 1086), (Bytes{0, 0, 0, 0, 1, 2, 3, 0}));
  EXPECT_TRUE(FrameUntouched());
}

TEST_F(FastTest, WritersPutTheTopRowAtY) {
  const Bytes s = FastOf(3, 2, k_Pal, {{1, 2, 3}, {3, 0, 0}});
  ASSERT_EQ(Decode(s, RGB_565, 2, 1), NO_ERRORS);
  EXPECT_EQ(At(2, 1), 0x001F);  // blue 0xFF
  EXPECT_EQ(At(3, 1), 0x07E0);
  EXPECT_EQ(At(4, 1), 0xFC02);  // red 0xF8, green 0x80, blue 0x10
  EXPECT_EQ(At(2, 2), 0xFC02);
  EXPECT_EQ(At(3, 2), 0x0000);
  EXPECT_EQ(At(1, 1), 0x7777);
  EXPECT_EQ(At(5, 1), 0x7777);
  EXPECT_EQ(At(2, 0), 0x7777);
  EXPECT_EQ(At(2, 3), 0x7777);
  std::memset(frame_, 0x77, sizeof frame_);
  ASSERT_EQ(Decode(s, RGB_R444, 0, 0), NO_ERRORS);
  EXPECT_EQ(At(0, 0), 0x000F);
  EXPECT_EQ(At(2, 0), 0x0F81);
  std::memset(frame_, 0x77, sizeof frame_);
  ASSERT_EQ(Decode(s, RGB_666, 0, 0), NO_ERRORS);
  // b, g, r of 6 bits: b | b << 14 | g << 20 | r << 26.
  auto word = [&](int x, int y) {
    const u8* p = frame_ + 4 * (y * 16 + x);
    return static_cast<u32>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24);
  };
  EXPECT_EQ(word(0, 0), 0x3Fu | 0x3Fu << 14);
  EXPECT_EQ(word(2, 0), 4u | 4u << 14 | 32u << 20 | 62u << 26);
  // The other output types decode and write nothing.
  std::memset(frame_, 0x77, sizeof frame_);
  for (u8 t : {RGB_444R, BMP_666R, BMP_888R, BMP_4, BMP_8G, BMP_24}) EXPECT_EQ(Decode(s, t), NO_ERRORS);
  EXPECT_TRUE(FrameUntouched());
}

TEST_F(FastTest, OddWidthRowsAndATallPicture) {
  // 122 wide: index rows of 124, 122 pixels written per row.
  std::vector<Bytes> rows(2, Bytes(122, 2));
  rows[0][121] = 1;
  const Bytes s = FastOf(122, 2, k_Pal, rows);
  static u8 wide[122 * 2 * 2];
  std::memset(wide, 0x77, sizeof wide);
  const SRCBUFINFO src{s.data(), static_cast<u32>(s.size()), {0, 0}};
  const FRAMEBUFINFO frame{wide, {122, 2}};
  const MEMPOOLINFO pool{mempool, sizeof mempool};
  ASSERT_EQ(FastImageDecode(&src, &frame, &pool, RGB_565), NO_ERRORS);
  EXPECT_EQ(mempool[1078 + 122], 0);  // padding of the bottom row
  EXPECT_EQ(wide[2 * 121], 0x1F);     // top row's last pixel blue
  EXPECT_EQ(wide[2 * 122], 0xE0);     // bottom row's first pixel green
  // Six rows into a frame of four from Y 1: rows 0 to 2 kept at 1 to 3.
  std::vector<Bytes> tall;
  for (u8 r = 0; r < 6; ++r) tall.push_back(Bytes{static_cast<u8>(r % 4)});
  ASSERT_EQ(Decode(FastOf(1, 6, k_Pal, tall), RGB_565, 0, 1, 16, 4), NO_ERRORS);
  EXPECT_EQ(At(0, 0), 0x7777);
  EXPECT_EQ(At(0, 1), 0x0000);
  EXPECT_EQ(At(0, 2), 0x001F);
  EXPECT_EQ(At(0, 3), 0x07E0);
  EXPECT_EQ(frame_[2 * 4 * 16], 0x77);  // nothing past the frame's 4 rows
}

TEST_F(FastTest, RefusedStreamsWriteNothing) {
  const Bytes good = FastOf(3, 2, k_Pal, {{1, 2, 3}, {3, 0, 0}});
  Bytes magic = good;
  magic[3] = '5';
  EXPECT_EQ(Decode(magic, RGB_565), ERROR_NOT_FAST);
  EXPECT_EQ(Decode(magic, BMP_8), ERROR_NOT_FAST);
  struct Case {
    const char* what;
    Bytes s;
    u32 W = 16, H = 8, X = 0, pool = sizeof mempool;
  };
  Bytes wide = good;
  wide[4] = 1;  // 259 wide: the writers read one byte
  Bytes tokens = good;
  tokens[11] = 200;  // more tokens than the stream holds
  Bytes flags = good;
  flags[LK_FAST_HEAD + 8 + 3] = 50;  // flag area past the end
  const Bytes run = Fast(3, 2, k_Pal, std::vector<Token>(300, Token{1, 15}));
  const Bytes noNibbles(run.begin(), run.end() - 100);
  const std::vector<Case> k_Cases = {
      {"width", wide},
      {"tokens", tokens},
      {"flag area", flags},
      {"cut header", Bytes(good.begin(), good.begin() + 500)},
      {"runs past the pool", run, 16, 8, 0, 1078 + 8 + 4000},
      {"nibbles missing", noNibbles},
      {"rows left unwritten", Fast(3, 2, k_Pal, {{1, 0}, {2, 1}})},
      {"frame too narrow", good, 2},
      {"right of the frame", good, 16, 8, 14},
      {"pool too small", good, 16, 8, 0, 1078 + 7},
  };
  for (const Case& c : k_Cases) {
    std::memset(frame_, 0x77, sizeof frame_);
    EXPECT_EQ(Decode(c.s, RGB_565, c.X, 0, c.W, c.H, c.pool), ERROR_SIZES) << c.what;
    EXPECT_TRUE(FrameUntouched()) << c.what;
  }
  EXPECT_EQ(Decode(good, RGB_565, 0, 8), ERROR_SIZES);  // Y below the frame
  FillFrame(0, 0x5555);
  lcd_DrawBitmap(0, 0, Bitmap_t{3, 2, static_cast<u32>(tokens.size()), 3, 12, tokens.data()}, 22, 0);
  lcd_DrawBitmap(0, 0, Bitmap_t{4, 2, static_cast<u32>(good.size()), 3, 12, good.data()}, 22, 0);
  EXPECT_EQ(Area(0, 0, 0, 4, 2), Pixels(8, 0x5555));
}

TEST_F(FastTest, DrawnAsFormat6AndTheInfoHelpers) {
  const Bytes s = FastOf(3, 2, k_Pal, {{1, 2, 3}, {3, 0, 0xF}});
  FillFrame(0, 0x5555);
  lcd_DrawBitmap(126, 5, Bitmap_t{3, 2, static_cast<u32>(s.size()), 3, 12, s.data()}, 22, 0);
  EXPECT_EQ(Area(0, 126, 5, 2, 2), (Pixels{0x001F, 0x07E0, 0xFC02, 0x0000}));
  EXPECT_EQ(Px(0, 0, 6), 0x5555);
  const SRCBUFINFO src{s.data(), static_cast<u32>(s.size()), {0, 0}};
  u32 w, h;
  EXPECT_EQ(fastimagegetinfo(&src, &w, &h), 2);
  EXPECT_EQ(w, 3u);
  EXPECT_EQ(GetFastImageMemSize(&src, RGB_565), static_cast<s32>(s[788] * ((s[786] + 3) & ~3) + 2000));
  EXPECT_EQ(GetFastImageMemSize(&src, BMP_8), 0);
}

}  // namespace
