// Sliding text strips and the folded title text.
#include <cstring>

#include "dscr_fixture.h"

namespace {

// Draws text into the four sliding strips and as a folded title on screen 1, then compares the
// pixels with expected pictures or single values. kA16 is the reference glyph, and Strip cuts a
// rectangle out of one slot in the same form, '#' for ink and '.' for paper. The strip tests go
// from whole strings through vertical placement and clipping to missing and two-bit characters.
// The last two tests treat screen 1 as a 256-pixel line folded in two, first for drawing and then
// for unfolding into TempImage.
class SlideTest : public DscrTest {};

// 'A' in font 7 is 8 pixels wide: ink in rows 2 to 11, two blank rows above and four below. The
// clipping tests cut their expected pictures out of this one.
const std::vector<std::string> kA16 = {
    "........", "........", "..####..", ".#....#.", ".#....#.", ".#....#.",
    ".#....#.", ".######.", ".#....#.", ".#....#.", ".#....#.", ".#....#.",
    "........", "........", "........", "........",
};

// The row length comes from dsc0_SlideBuffer, because slot 0 has rows of 384 pixels and slot 1
// rows of 256.
std::vector<std::string> Strip(u8 slot, int x, int y, int w, int h, u16 ink, u16 paper) {
  int bw;
  const u16* p = dsc0_SlideBuffer(slot, &bw);
  return Picture(p, bw, x, y, w, h, ink, paper);
}

TEST_F(SlideTest, SlidingTextFillsTheSlotAndDrawsTheText) {
  dsc0_DisplaySlidingText(U8("AA"), 2, 7, 1, 0x001F, 0xF800);
  std::vector<std::string> two;
  for (const auto& r : kA16) two.push_back(r + r);
  EXPECT_EQ(Strip(1, 0, 0, 16, 16, 0xF800, 0x001F), two);
  // Two glyphs take 16 of the 256 columns; the other 240 must hold the paper colour.
  const auto rest = Strip(1, 16, 0, 240, 16, 0xF800, 0x001F);
  for (const auto& r : rest) EXPECT_EQ(r, std::string(240, '.'));
  // Slot 0 is 384 wide: it gets the whole row too.
  dsc0_DisplaySlidingText(U8(""), 0, 7, 0, 0x07E0, 0xF800);
  // Row 15, column 383 is the slot's last pixel, and slot 1 starts right behind it, so this pair
  // of checks catches a fill that is too short or too long.
  EXPECT_EQ(ListTextSlidingImage[384 * 16 - 1], 0x07E0);
  EXPECT_EQ(ListValueSlidingImage[0], 0x001F);  // slot 1 untouched
}

TEST_F(SlideTest, VerticalCentringByAlignmentBit) {
  CurTextStyleAlign = 0x0800;
  // 12-pixel font: rows start at 2.
  dsc0_DisplaySlidingText(U8("A"), 1, 1, 2, 0x0000, 0xFFFF);
  const auto centred = Strip(2, 0, 0, 6, 16, 0xFFFF, 0x0000);
  CurTextStyleAlign = 0;
  dsc0_DisplaySlidingText(U8("A"), 1, 1, 3, 0x0000, 0xFFFF);
  const auto top = Strip(3, 0, 0, 6, 16, 0xFFFF, 0x0000);
  // Centring moves the glyph down by (16 - 12) / 2 = 2 rows, so only 14 rows have a counterpart:
  // row 13 of the top copy matches row 15 of the centred one.
  for (int r = 0; r < 14; ++r) EXPECT_EQ(centred[r + 2], top[r]) << r;
  EXPECT_EQ(centred[0], "......");
  // A 24-pixel font would start above the strip: nothing is drawn.
  CurTextStyleAlign = 0x0800;
  // Here (16 - 24) / 2 gives -4. The slot is still filled with paper, which also wipes the 'A'
  // drawn there before.
  dsc0_DisplaySlidingText(U8("AAA"), 3, 16, 2, 0x0000, 0xFFFF);
  for (const auto& r : Strip(2, 0, 0, 256, 16, 0xFFFF, 0x0000)) {
    EXPECT_EQ(r, std::string(256, '.'));
  }
}

TEST_F(SlideTest, WriteSlidingCharClipsAtTheSlot) {
  // From column 252 only four columns are left in the slot, so the right half of the glyph is cut,
  // yet the full advance of 8 is returned.
  EXPECT_EQ(lcd_WriteSlidingChar(252, 0, 'A', 7, 1, 0xFFFF), 8);
  EXPECT_EQ(CurFontStyle, 7);
  std::vector<std::string> cut;
  for (const auto& r : kA16) cut.push_back(r.substr(0, 4));
  EXPECT_EQ(Strip(1, 252, 0, 4, 16, 0xFFFF, 0x0000), cut);
  EXPECT_EQ(ListValueSlidingImage[256 * 16], DSC0_BLACK);  // slot 2 untouched
  EXPECT_EQ(lcd_WriteSlidingChar(256, 0, 'A', 7, 1, 0xFFFF), 8);
  EXPECT_EQ(lcd_WriteSlidingChar(0, 16, 'A', 7, 1, 0xFFFF), 8);
  EXPECT_EQ(lcd_WriteSlidingChar(0, 0, 'A', 7, 4, 0xFFFF), 8);  // no such slot
  EXPECT_EQ(lcd_WriteSlidingChar(0, 8, 'A', 7, 0, 0xFFFF), 8);   // lower half only
  EXPECT_EQ(Strip(0, 0, 8, 8, 8, 0xFFFF, 0x0000),
            std::vector<std::string>(kA16.begin(), kA16.begin() + 8));
}

TEST_F(SlideTest, WriteSlidingCharMissingCharacters) {
  const u32 before = dsc0_TraceCount();
  EXPECT_EQ(lcd_WriteSlidingChar(0, 0, 0x0410, 16, 0, 0xFFFF), 12);  // space of size 24
  EXPECT_STREQ(dsc0_LastTrace(), "lcd_WriteSlidingChar: UCS2 U+0410 has NO FONT!!");
  EXPECT_EQ(lcd_WriteSlidingChar(0, 0, 0x4E2D, 16, 0, 0xFFFF), 8);  // CJK: 16-pixel space
  EXPECT_EQ(lcd_WriteSlidingChar(0, 0, 0x0005, 7, 0, 0xFFFF), 0);
  EXPECT_EQ(lcd_WriteSlidingChar(0, 0, 0x0000, 7, 0, 0xFFFF), 0);
  EXPECT_EQ(dsc0_TraceCount(), before + 2);
}

// Each column of a band has two bytes, one per plane, after the width in g[0]; bit 0 is the top
// row. With a width of 16, column 3 of band 1 is at g[39] and g[40].
TEST_F(SlideTest, TwoBitGlyphsInGreyShades) {
  const u16 code = 0xE810 + 15;
  const u8* g = SearchFontTablebyCode(KRE_FONTSIZE_16, KRE_FONTSTYLE_NORMAL, code);
  ASSERT_NE(g, nullptr);
  struct Case {
    // White ink and any other tested colour swap the two greys: value 1 gives 0xC618 with white
    // but 0x8410 with 0xF800.
    u16 colour, both, first, second;
  } cases[] = {{0xFFFF, 0xFFFF, 0xC618, 0x8410}, {0xF800, 0x0000, 0x8410, 0xC618}};
  for (const Case& c : cases) {
    int w;
    u16* strip = dsc0_SlideBuffer(1, &w);
    // The background differs from each expected shade, so a pixel of value 0 can be seen to stay
    // untouched.
    std::fill(strip, strip + w * 16, 0x1234);
    lcd_WriteSlidingChar(0, 0, code, 7, 1, c.colour);
    int seen[4] = {};
    for (int band = 0; band < 2; ++band) {
      for (int col = 0; col < g[0]; ++col) {
        const u8 a = g[1 + (band * g[0] + col) * 2], b = g[2 + (band * g[0] + col) * 2];
        for (int bit = 0; bit < 8; ++bit) {
          const int v = (a >> bit & 1) | (b >> bit & 1) << 1;
          const u16 want = v == 3 ? c.both : v == 1 ? c.first : v == 2 ? c.second : 0x1234;
          EXPECT_EQ(strip[(band * 8 + bit) * w + col], want);
          ++seen[v];
        }
      }
    }
    // Without these counts a blank glyph would pass the loop above.
    EXPECT_GT(seen[3], 0);
    EXPECT_GT(seen[1], 0);
  }
  // The second plane alone appears in the E820 block.
  const u8* g2 = SearchFontTablebyCode(KRE_FONTSIZE_16, KRE_FONTSTYLE_BOLD, 0xE820 + 15);
  ASSERT_NE(g2, nullptr);
  lcd_WriteSlidingChar(0, 0, 0xE820 + 15, 8, 2, 0xFFFF);
  EXPECT_EQ(TextSlidingScreenExt[0][8 * 256 + 8], 0x8410);
}

TEST_F(SlideTest, FoldedTitleStopsAfter256Pixels) {
  gv_LcdTextColor = 0xFFFF;
  // "A" and eight 16-pixel pictograms pass 128: the second half starts at 0.
  std::string t = "A";
  for (int i = 0; i < 8; ++i) t += "\xEE\xA5\xB0";  // U+E970, 1 bit
  t += std::string(16, 'A');
  dsc0_DisplayStringSpecial(U8(t.c_str()), 0, 0);
  EXPECT_EQ(CurWorkingScreen, 1);
  EXPECT_EQ(CurFontStyle, 7);
  // Second half: 15 'A's (136 + 120 = 256), the 16th is not drawn.
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(ScreenPicture(1, i * 8, 16, 8, 16, 0xFFFF, 0x0000), kA16) << i;
  }
  // Column 120 would still fit on the 128-pixel screen, so it is the 256-pixel limit that stops
  // the text here.
  const auto last = ScreenPicture(1, 120, 16, 8, 16, 0xFFFF, 0x0000);
  for (const auto& r : last) EXPECT_EQ(r, "........");
  EXPECT_EQ(ScreenPicture(1, 0, 0, 8, 16, 0xFFFF, 0x0000), kA16);
}

TEST_F(SlideTest, FoldedTitleUnfoldsIntoTempImage) {
  u16* s1 = dsc0_ScreenBuffer(1);
  for (int r = 0; r < 32; ++r) {
    // Each pixel carries its own place, row in the high byte and column in the low byte, so a
    // wrong source address shows in the value.
    for (int c = 0; c < 128; ++c) s1[r * 128 + c] = static_cast<u16>(r << 8 | c);
  }
  memset(TempImage, 0xEE, sizeof TempImage);
  dsc0_DisplayStringSpecial(U8(""), 120, 16);
  // Row 0: columns 120..127 of row 0, then 0..7 of row 16; low byte first.
  EXPECT_EQ(TempImage[0], 120);
  EXPECT_EQ(TempImage[1], 0);
  EXPECT_EQ(TempImage[2 * 8], 0);
  EXPECT_EQ(TempImage[2 * 8 + 1], 16);
  // Row 15, last column: row 31, column 7.
  EXPECT_EQ(TempImage[15 * 32 + 30], 7);
  EXPECT_EQ(TempImage[15 * 32 + 31], 31);
  EXPECT_EQ(TempImage[16 * 32], 0xEE);
  // Columns past the 256-pixel line are not read.
  memset(TempImage, 0xEE, sizeof TempImage);
  dsc0_DisplayStringSpecial(U8(""), 250, 100);
  EXPECT_EQ(TempImage[11], 16);  // six columns a row: the last is row 16, column 127
  EXPECT_EQ(TempImage[10], 127);
  EXPECT_EQ(TempImage[2 * 6 * 16], 0xEE);
  // Column 250 of the unfolded line is column 250 - 128 = 122 of row 16, and 256 - 250 leaves six
  // columns.
  EXPECT_EQ(TempImage[0], 122);
  EXPECT_EQ(TempImage[1], 16);
}

}  // namespace
