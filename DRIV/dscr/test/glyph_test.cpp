// Glyph drawing: plain, clipped, outlined, shadowed, 2-bit, coloured path.
#include <cstring>

#include "dscr_fixture.h"

namespace {

// Adds nothing to the fixture, whose SetUp runs before each test and selects screen 0 and font id
// 7. SoftColor is not reset there, so a test that depends on it sets it.
class GlyphTest : public DscrTest {};

// Holds 26 ink pixels: 4 in row 2, 6 in row 7 and 2 in each of rows 3 to 6 and 8 to 11.
const std::vector<std::string> kA16 = {
    "........", "........", "..####..", ".#....#.", ".#....#.", ".#....#.",
    ".#....#.", ".######.", ".#....#.", ".#....#.", ".#....#.", ".#....#.",
    "........", "........", "........", "........",
};

TEST_F(GlyphTest, DrawsAInFontSevenAtItsPlace) {
  FillScreen(0, 0x1234);
  EXPECT_EQ(dsc0_DrawChar(10, 20, 'A', 0xF800, 0, 0), 8);
  EXPECT_EQ(ScreenPicture(0, 10, 20, 8, 16, 0xF800, 0x1234), kA16);
  EXPECT_EQ(CountNot(0, 0x1234), 26);  // transparent elsewhere
  // The glyph is 1 + 8 x 2 bytes.
  const kreFontIndex_t* e = GetFontIdx(KRE_FONTSIZE_16, KRE_FONTSTYLE_NORMAL, 'A');
  ASSERT_NE(e, nullptr);
  const u8* g = SearchFontTablebyCode(KRE_FONTSIZE_16, KRE_FONTSTYLE_NORMAL, 'A');
  Bitmap_t bm{};
  ASSERT_TRUE(dsc0_GlyphBitmap(g, 16, e->bpp, &bm));
  EXPECT_EQ(bm.width, 8);
  EXPECT_EQ(bm.size, 16u);
  // Bit 0 is the top row of a band, so rows 3 to 7 give 0x08 + 0x10 + 0x20 + 0x40 + 0x80 = 0xF8.
  // Index 1 is column 1 because the width byte is already left out.
  EXPECT_EQ(bm.bitmap[1], 0xF8);  // column 1, rows 3..7 of the top band
}

TEST_F(GlyphTest, SubstitutedAndMissingCharacters) {
  dsc0_DrawChar(0, 0, 0xFF21, DSC0_WHITE, 0, 0);  // full-width A
  EXPECT_EQ(ScreenPicture(0, 0, 0, 8, 16, DSC0_WHITE, DSC0_BLACK), kA16);
  FillScreen(0, DSC0_BLACK);
  EXPECT_EQ(dsc0_DrawChar(0, 0, 0x4E2D, DSC0_WHITE, 0, 0), 0);
  EXPECT_EQ(dsc0_DrawChar(0, 0, 0x0081, DSC0_WHITE, 0, 0), 0);
  EXPECT_EQ(dsc0_DrawChar(0, 0, 0x3000, DSC0_WHITE, 0, 0), 8);
  EXPECT_EQ(CountNot(0, DSC0_BLACK), 0);
}

TEST_F(GlyphTest, ClipsAtTheRightAndBottomEdges) {
  dsc0_DrawChar(124, 120, 'A', DSC0_WHITE, 0, 0);
  std::vector<std::string> want;
  for (int r = 0; r < 8; ++r) want.push_back(kA16[r].substr(0, 4));
  EXPECT_EQ(ScreenPicture(0, 124, 120, 4, 8, DSC0_WHITE, DSC0_BLACK), want);
  // Four columns and eight rows remain: row 2 keeps 2 pixels, rows 3 to 6 one each and row 7
  // three, so 2 + 4 + 3 = 9.
  EXPECT_EQ(CountNot(0, DSC0_BLACK), 9);
  FillScreen(0, DSC0_BLACK);
  // Past the right edge the advance is still returned. A start of -1 draws nothing at all, even
  // though seven of the glyph's columns would lie on the screen.
  EXPECT_EQ(dsc0_DrawChar(128, 0, 'A', DSC0_WHITE, 0, 0), 8);
  dsc0_DrawChar(0, 128, 'A', DSC0_WHITE, 0, 0);
  dsc0_DrawChar(-1, 0, 'A', DSC0_WHITE, 0, 0);
  dsc0_DrawChar(0, 0, 'A', DSC0_WHITE, 0, 2);  // screen without storage
  EXPECT_EQ(CountNot(0, DSC0_BLACK), 0);
}

TEST_F(GlyphTest, FormatBitsChooseTheColour) {
  SoftColor = 0x07E0;
  struct Case {
    u16 format;
    u16 want;
  } cases[] = {{0, 0xF800}, {0x8000, 0x07E0}, {0x1000, 0x0000}, {0x0010, 0xFFFF},
               {0x9010, 0x07E0}, {0x1010, 0x0000}};
  // The combined bits show the precedence: 0x8000 wins over 0x1000 and 0x0010, and 0x1000 wins
  // over 0x0010. With none of them the colour argument is used.
  for (const Case& c : cases) {
    FillScreen(0, 0x1234);
    dsc0_DrawChar(0, 0, 'A', 0xF800, c.format, 0);
    EXPECT_EQ(ScreenPicture(0, 0, 0, 8, 16, c.want, 0x1234), kA16) << std::hex << c.format;
  }
}

TEST_F(GlyphTest, OutlineDrawsTheEightNeighboursFirst) {
  const std::vector<std::string> want = {
      "..........", "..........", "..oooooo..", ".oo####oo.", ".o#oooo#o.", ".o#o..o#o.",
      ".o#o..o#o.", ".o#oooo#o.", ".o######o.", ".o#oooo#o.", ".o#o..o#o.", ".o#o..o#o.",
      ".o#o..o#o.", ".ooo..ooo.", "..........", "..........", "..........", "..........",
  };
  // Drawn at (4, 4) but pictured from (3, 3), so the one-pixel ring fits. Text pixels stay '#'
  // where the shifted copies overlap them, which holds only if the glyph itself is written last.
  FillScreen(0, 0x1234);
  dsc0_DrawChar(4, 4, 'A', 0xF800, DSC0_FMT_OUTLINE, 0);
  EXPECT_EQ(ScreenPicture(0, 3, 3, 10, 18, 0xF800, 0x1234, DSC0_WHITE), want);
  // With bit 4: white text, black outline.
  FillScreen(0, 0x1234);
  dsc0_DrawChar(4, 4, 'A', 0xF800, DSC0_FMT_OUTLINE | DSC0_FMT_WHITE, 0);
  EXPECT_EQ(ScreenPicture(0, 3, 3, 10, 18, DSC0_WHITE, 0x1234, DSC0_BLACK), want);
  // At the top-left corner the neighbours above and left are skipped.
  FillScreen(0, 0x1234);
  // A copy that would start at -1 is dropped whole, which leaves those shifted right, down and
  // both. That is why row 1 stays background, though the copy shifted up would have put outline
  // there.
  dsc0_DrawChar(0, 0, 'A', 0xF800, DSC0_FMT_OUTLINE, 0);
  const std::vector<std::string> corner = {
      ".........", ".........", "..####o..", ".#oooo#o.", ".#o...#o.", ".#o...#o.",
      ".#o...#o.", ".######o.", ".#oooo#o.", ".#o...#o.", ".#o...#o.", ".#o...#o.",
      ".oo...oo.", ".........", ".........", ".........",
  };
  EXPECT_EQ(ScreenPicture(0, 0, 0, 9, 16, 0xF800, 0x1234, DSC0_WHITE), corner);
}

TEST_F(GlyphTest, ShadowIsOffsetByOnePixel) {
  struct Case {
    u16 colour, format, text, shade;
  } cases[] = {
      {0xF800, DSC0_FMT_SHADOW, 0xF800, DSC0_BLACK},
      {DSC0_BLACK, DSC0_FMT_SHADOW, DSC0_BLACK, DSC0_WHITE},
      {0xF800, DSC0_FMT_SHADOW | DSC0_FMT_WHITE, DSC0_WHITE, DSC0_BLACK},
  };
  // The shade is black unless the text itself comes out black, then white. Glyph pixel (2, 2)
  // casts its shadow at (3, 3), where the glyph is clear; the foot at row 11, column 1 casts to
  // row 12, column 2.
  for (const Case& c : cases) {
    FillScreen(0, 0x1234);
    dsc0_DrawChar(0, 0, 'A', c.colour, c.format, 0);
    const u16* s = dsc0_ScreenBuffer(0);
    EXPECT_EQ(s[2 * 128 + 2], c.text);   // glyph row 2, column 2
    EXPECT_EQ(s[3 * 128 + 3], c.shade);  // its shadow, not covered by the glyph
    EXPECT_EQ(s[12 * 128 + 2], c.shade);
    EXPECT_EQ(s[0], 0x1234);
  }
}

TEST_F(GlyphTest, TwoBitGlyphUsesFullAndLightTones) {
  // Pictogram U+E810 in the 16-pixel font: both planes give the colour,
  // one plane the colour ORed with 0xFFDF.
  const u8* g = SearchFontTablebyCode(KRE_FONTSIZE_16, KRE_FONTSTYLE_NORMAL, 0xE810 + 15);
  ASSERT_NE(g, nullptr);
  FillScreen(0, 0x1234);
  EXPECT_EQ(dsc0_DrawChar(0, 0, 0xE810 + 15, 0x0010, 0, 0), g[0]);
  const u16* s = dsc0_ScreenBuffer(0);
  const int w = g[0];
  int full = 0, light = 0, clear = 0;
  for (int band = 0; band < 2; ++band) {
    for (int c = 0; c < w; ++c) {
      // Each column of a band has two adjacent bytes, one per plane, after the width byte: with w
      // = 16, band 1 and column 3 are at g[39] and g[40].
      const u8 a = g[1 + (band * w + c) * 2], b = g[2 + (band * w + c) * 2];
      for (int bit = 0; bit < 8; ++bit) {
        const u16 px = s[(band * 8 + bit) * 128 + c];
        const int v = (a >> bit & 1) + (b >> bit & 1);
        // ORing with 0xFFDF sets every bit except bit 5, the lowest green bit, so 0x0010 becomes
        // 0xFFDF, almost white.
        const u16 want = v == 2 ? 0x0010 : v == 1 ? (0x0010 | 0xFFDF) : 0x1234;
        EXPECT_EQ(px, want);
        (v == 2 ? full : v == 1 ? light : clear)++;
      }
    }
  }
  // Each tone must occur, or a blank glyph would pass the loop above.
  EXPECT_GT(full, 0);
  EXPECT_GT(light, 0);
  EXPECT_GT(clear, 0);
}

TEST_F(GlyphTest, ColouredPathDrawsOnlyWithRaster22) {
  gv_LcdTextColor = 0x001F;
  FillScreen(0, 0x1234);
  EXPECT_EQ(lcd_WriteCharNew(0, 0, 'A', 7, 0, 0), 8);
  EXPECT_EQ(CountNot(0, 0x1234), 0);
  EXPECT_EQ(lcd_WriteCharNew(0, 0, 'A', 7, 0x22, 0), 8);
  EXPECT_EQ(ScreenPicture(0, 0, 0, 8, 16, 0x001F, 0x1234), kA16);
  FillScreen(0, 0x1234);
  EXPECT_EQ(lcd_WriteCharNew(0, 0, 'A', 7, 0x26, 0), 8);  // raster 4: white
  EXPECT_EQ(ScreenPicture(0, 0, 0, 8, 16, DSC0_WHITE, 0x1234), kA16);
  FillScreen(0, 0x1234);
  lcd_WriteCharNew(0, 0, 'A', 7, 0x2A, 0);  // raster 8: nothing
  EXPECT_EQ(CountNot(0, 0x1234), 0);
}

TEST_F(GlyphTest, ColouredPathMissingCharacter) {
  const u32 before = dsc0_TraceCount();
  // Unlike dsc0_DrawChar, which returns 0 for this code, a missing character advances by a space
  // here and leaves one trace line.
  EXPECT_EQ(lcd_WriteCharNew(0, 0, 0x4E2D, 7, 0x22, 0), 8);  // the space's width
  EXPECT_EQ(dsc0_TraceCount(), before + 1);
  EXPECT_STREQ(dsc0_LastTrace(), "lcd_WriteCharNew: UCS2 U+4E2D has NO FONT!!");
  EXPECT_EQ(lcd_WriteCharNew(0, 0, 0x0410, 1, 0x22, 0), 6);  // 12-pixel space
  EXPECT_EQ(lcd_WriteCharNew(0, 0, 0x0019, 7, 0x22, 0), 0);  // below 26: silent
  EXPECT_EQ(lcd_WriteCharNew(0, 0, 'A', 40, 0x22, 0), 0);    // no such font
  EXPECT_EQ(dsc0_TraceCount(), before + 2);
}

TEST_F(GlyphTest, FmtDisplayStringNewDrawsAlongTheText) {
  const u16 text[] = {'A', 'A', 0};
  // Width and height are 0 here and do not limit the text. The second 'A' starts at 2 + 8 = 10.
  dsc0_021FmtDisplayStringNew(text, 2, 3, 0, 0, 7, 0, 1, 0, DSC0_WHITE, 0);
  EXPECT_EQ(CurWorkingScreen, 1);
  EXPECT_EQ(CurFontStyle, 7);
  EXPECT_EQ(ScreenPicture(1, 2, 3, 8, 16, DSC0_WHITE, DSC0_BLACK), kA16);
  EXPECT_EQ(ScreenPicture(1, 10, 3, 8, 16, DSC0_WHITE, DSC0_BLACK), kA16);
  EXPECT_EQ(CountNot(0, DSC0_BLACK), 0);
  // Display id 7 keeps the screen, but the font is set.
  dsc0_021FmtDisplayStringNew(text, 2, 3, 0, 0, 1, 0, 7, 0, DSC0_WHITE, 0);
  EXPECT_EQ(CurWorkingScreen, 1);
  EXPECT_EQ(CurFontStyle, 1);
}

TEST_F(GlyphTest, OlderRequestsOnlyAdvance) {
  // The UTF-8 entries: none of their raster values draws; missing glyphs
  // are still traced, except where the format asks for nothing at all.
  struct Case {
    u16 format;
    u32 traces;
  } cases[] = {{0x0000, 1}, {0x0010, 1}, {0x0040, 1}, {0x0020, 0},
               {0x00A0, 1}, {0x0400, 0}, {0x0490, 1}};
  // The text is 'A' and U+4E2D, and only the second lacks a glyph, so a pass over it gives one
  // trace. Formats 0x0020 and 0x0400 give none; 0x00A0 and 0x0490, which also hold 0x0080, give
  // one.
  for (const Case& c : cases) {
    FillScreen(0, 0x1234);
    const u32 before = dsc0_TraceCount();
    dsc0_02DisplayString1(U8("A\xE4\xB8\xAD"), 0, 0, 128, 0, 0, c.format);
    EXPECT_EQ(dsc0_TraceCount() - before, c.traces) << std::hex << c.format;
    EXPECT_EQ(CountNot(0, 0x1234), 0);
  }
  const u32 before = dsc0_TraceCount();
  dsc0_021FmtDisplayString(U8("\xE4\xB8\xAD"), 0, 0, 0, 0, 4, 0, 2, 0, 0);
  EXPECT_EQ(CurFontStyle, 4);
  EXPECT_EQ(dsc0_TraceCount(), before);  // display 2 is not served
  const u16 ucs[] = {0x4E2D, 0};
  dsc0_02DisplayString1New(ucs, 0, 0, 128, 0, 1, 0);
  EXPECT_EQ(dsc0_TraceCount(), before + 1);
  EXPECT_EQ(CurWorkingScreen, 1);
}

TEST_F(GlyphTest, TheUcs2EntryDrawsTheMmisLines) {
  // The line window's entry draws in the text colour, white with 0x10, and
  // nothing for the outline and shadow forms; each character advances.
  const u16 text[] = {'A', 'B', 0};
  struct Case {
    u16 format;
    u16 colour;  // 0: nothing drawn
  } cases[] = {{0x0000, 0x001F}, {0x0040, 0x001F}, {0x0010, DSC0_WHITE}, {0x00A0, 0}, {0x0480, 0}};
  gv_LcdTextColor = 0x001F;
  for (const Case& c : cases) {
    FillScreen(0, 0x1234);
    // Despite the parameter names, the second argument, 20, is the row and the third, 10, the
    // column, as the bounds below check.
    dsc0_02DisplayString1New(text, 20, 10, 128, 0, 0, c.format);
    EXPECT_EQ(CountNot(0, 0x1234) != 0, c.colour != 0) << std::hex << c.format;
    int inside = 0, wrong = 0;
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) {
        const u16 p = dsc0_ScreenBuffer(0)[y * 128 + x];
        if (p == 0x1234) continue;
        if (p != c.colour) ++wrong;
        if (x >= 10 && x < 10 + 16 && y >= 20 && y < 20 + 16) ++inside;
      }
    EXPECT_EQ(wrong, 0) << std::hex << c.format;
    // Equal counts mean that no pixel fell outside the two cells; when nothing is drawn both are
    // 0.
    EXPECT_EQ(inside, CountNot(0, 0x1234)) << "at (10, 20), two 8-pixel characters";
  }
}

}  // namespace
