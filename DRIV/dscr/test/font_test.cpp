// Font tables, lookup with fall-backs and substitutions, measuring.
#include <cstring>

#include "dscr_fixture.h"

namespace {

class FontTest : public DscrTest {};

bool ListHolds(u8 size, u8 style, u16 ch) {
  for (const kreFontIndex_t* e = kreFontTable[size][style]; e && e->BitmapTable; ++e) {
    if (e->CodeFirst <= ch && ch <= e->CodeLast) return true;
  }
  return false;
}

TEST_F(FontTest, FontIdsGiveSizeStyleAndHeight) {
  struct Case {
    u8 id, size, style, height;
  } cases[] = {
      {0, KRE_FONTSIZE_8, KRE_FONTSTYLE_NORMAL, 8},
      {2, KRE_FONTSIZE_12, KRE_FONTSTYLE_BOLD, 12},
      {6, KRE_FONTSIZE_14, KRE_FONTSTYLE_ITALIC, 14},
      {7, KRE_FONTSIZE_16, KRE_FONTSTYLE_NORMAL, 16},
      {11, KRE_FONTSIZE_18, KRE_FONTSTYLE_BOLD, 18},
      {15, KRE_FONTSIZE_20, KRE_FONTSTYLE_ITALIC, 20},
      {16, KRE_FONTSIZE_24, KRE_FONTSTYLE_NORMAL, 24},
      {20, KRE_FONTSIZE_28, KRE_FONTSTYLE_BOLD, 28},
      {22, KRE_FONTSIZE_32, KRE_FONTSTYLE_NORMAL, 32},
      {23, KRE_FONTSIZE_HUGE, KRE_FONTSTYLE_NORMAL, 32},
      {24, KRE_FONTSIZE_CLOCK, KRE_FONTSTYLE_NORMAL, 26},
      {25, KRE_FONTSIZE_DIAL_SMALL, KRE_FONTSTYLE_NORMAL, 22},
      {26, KRE_FONTSIZE_DIAL_MEDIUM, KRE_FONTSTYLE_NORMAL, 30},
      {27, KRE_FONTSIZE_DIAL_LARGE, KRE_FONTSTYLE_NORMAL, 42},
  };
  for (const Case& c : cases) {
    u8 size = 99, style = 99, height = 99;
    ASSERT_TRUE(GetFontInfo(c.id, &size, &style, &height)) << int(c.id);
    EXPECT_EQ(size, c.size) << int(c.id);
    EXPECT_EQ(style, c.style) << int(c.id);
    EXPECT_EQ(height, c.height) << int(c.id);
    EXPECT_EQ(kreFontHeight[size], height);
    const u8 mmiStyle = style == KRE_FONTSTYLE_ITALIC ? u8{KRE_FONTSTYLE_BOLDITALIC} : style;
    EXPECT_EQ(kreFontIdTable[size][mmiStyle], c.id);
  }
  u8 size = 99, style = 99, height = 99;
  EXPECT_FALSE(GetFontInfo(28, &size, &style, &height));
  EXPECT_EQ(size, 99);
  EXPECT_EQ(kreFontIdTable[KRE_FONTSIZE_DIAL_LARGE][KRE_FONTSTYLE_BOLD], 27);
}

TEST_F(FontTest, StylesAndRangesHeldAsSpecified) {
  // Styles present per size.
  for (u8 s = 0; s < KRE_FONTSIZE_COUNT; ++s) {
    const bool three = s >= KRE_FONTSIZE_12 && s <= KRE_FONTSIZE_28;
    EXPECT_NE(kreFontTable[s][KRE_FONTSTYLE_NORMAL], nullptr) << int(s);
    EXPECT_EQ(kreFontTable[s][KRE_FONTSTYLE_BOLD] != nullptr, three) << int(s);
    EXPECT_EQ(kreFontTable[s][KRE_FONTSTYLE_ITALIC] != nullptr, three) << int(s);
  }
  struct Case {
    u8 size, style;
    u16 ch;
    bool held;
  } cases[] = {
      {KRE_FONTSIZE_8, 0, 0x00, true},      {KRE_FONTSIZE_8, 0, 0xFF, true},
      {KRE_FONTSIZE_8, 0, 0x100, false},    {KRE_FONTSIZE_12, 1, 0x20AC, true},
      {KRE_FONTSIZE_12, 1, 0x3A9, true},    {KRE_FONTSIZE_12, 2, 0x7E, true},
      {KRE_FONTSIZE_12, 2, 0xE9, false},    {KRE_FONTSIZE_14, 2, 0x20AC, true},
      {KRE_FONTSIZE_14, 0, 0xE30A, true},   {KRE_FONTSIZE_14, 1, 0xE300, false},
      {KRE_FONTSIZE_16, 0, 0xE81F, true},   {KRE_FONTSIZE_16, 0, 0xE970, true},
      {KRE_FONTSIZE_16, 1, 0xE8EF, true},   {KRE_FONTSIZE_16, 1, 0xE970, false},
      {KRE_FONTSIZE_16, 2, 0xE810, false},  {KRE_FONTSIZE_18, 0, 0xE9, false},
      {KRE_FONTSIZE_18, 2, 0x3B1, true},    {KRE_FONTSIZE_20, 2, 0xE9, true},
      {KRE_FONTSIZE_24, 1, 0x7F, true},     {KRE_FONTSIZE_28, 0, 0x20AC, false},
      {KRE_FONTSIZE_32, 0, 0x3C9, true},    {KRE_FONTSIZE_HUGE, 0, 0x5F, true},
      {KRE_FONTSIZE_HUGE, 0, 0x61, false},  {KRE_FONTSIZE_DIAL_LARGE, 0, 0x30, true},
      {KRE_FONTSIZE_16, 0, 0x4E2D, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListHolds(c.size, c.style, c.ch), c.held)
        << "size " << int(c.size) << " style " << int(c.style) << " ch " << std::hex << c.ch;
  }
}

TEST_F(FontTest, EveryFontDrawsWithinItsHeight) {
  // Glyphs of every id: a non-empty 'A' that stays inside its cell, and a
  // glyph size of 1 + w * ceil(h / 8) * bpp that the next glyph starts after.
  for (u8 id = 0; id < DSC0_FONT_IDS; ++id) {
    SCOPED_TRACE(int(id));
    FillScreen(0, DSC0_BLACK);
    lcd_SetFont(id, DSC0_FONT_KEEP);
    const u16 w = dsc0_DrawChar(0, 0, 'A', DSC0_WHITE, 0, 0);
    ASSERT_GT(w, 0);
    EXPECT_EQ(w, GetImageLength('A', id));
    const u16* s = dsc0_ScreenBuffer(0);
    int inside = 0, outside = 0;
    for (int y = 0; y < DSC0_SCREEN_H; ++y) {
      for (int x = 0; x < DSC0_SCREEN_W; ++x) {
        if (s[y * DSC0_SCREEN_W + x] == DSC0_BLACK) continue;
        (y < aFontHeight[id] && x < w ? inside : outside)++;
      }
    }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
    const kreFontIndex_t* e = GetFontIdx(FontSizeTable[id], FontStyleTable[id], 'A');
    ASSERT_NE(e, nullptr);
    if (e->OffsetTable['B' - e->CodeFirst] > e->OffsetTable['A' - e->CodeFirst]) {
      EXPECT_EQ(e->OffsetTable['B' - e->CodeFirst] - e->OffsetTable['A' - e->CodeFirst],
                1 + w * ((aFontHeight[id] + 7) / 8) * e->bpp);
    }
  }
}

TEST_F(FontTest, LookupFallsBackToNormalThenSixteen) {
  // Italic 12 lacks Latin-1: found in the normal list of the same size.
  const kreFontIndex_t* e = GetFontIdx(KRE_FONTSIZE_12, KRE_FONTSTYLE_ITALIC, 0xE9);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->CodeFirst, 0xA0);
  EXPECT_EQ(e->bold, 0);
  // Bold-italic is looked up as italic.
  EXPECT_EQ(GetFontIdx(KRE_FONTSIZE_14, KRE_FONTSTYLE_BOLDITALIC, 'A'),
            GetFontIdx(KRE_FONTSIZE_14, KRE_FONTSTYLE_ITALIC, 'A'));
  // Pictograms: id 4 (size 14) falls back to the 16-pixel font, id 19 (28) does not.
  e = GetFontIdx(FontSizeTable[4], FontStyleTable[4], 0xE810);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e, GetFontIdx(KRE_FONTSIZE_16, KRE_FONTSTYLE_NORMAL, 0xE810));
  EXPECT_EQ(e->bpp, 2);
  EXPECT_EQ(GetFontIdx(FontSizeTable[19], FontStyleTable[19], 0xE810), nullptr);
  EXPECT_EQ(SearchFontTablebyCode(FontSizeTable[19], FontStyleTable[19], 0xE810), nullptr);
  EXPECT_NE(GetFontIdx(KRE_FONTSIZE_24, KRE_FONTSTYLE_NORMAL, 0x20AC), nullptr);
  EXPECT_EQ(GetFontIdx(KRE_FONTSIZE_32, KRE_FONTSTYLE_NORMAL, 0x20AC), nullptr);
  EXPECT_EQ(GetFontIdx(KRE_FONTSIZE_COUNT, 0, 'A'), nullptr);
  EXPECT_EQ(GetFontIdx(0, KRE_FONTSTYLE_COUNT, 'A'), nullptr);
}

TEST_F(FontTest, WidthsWithSubstitutions) {
  struct Case {
    u16 ch;
    u8 id;
    u16 width;
  } cases[] = {
      {'A', 7, 8},       {0xFF21, 7, 8},   // full-width A
      {0x3000, 7, 8},    {0xFF10, 1, 6},   // ideographic space, full-width 0
      {0x4E2D, 7, 0},    {0x2014, 7, 0},   // CJK: 16-pixel font, absent: glyph 0x220
      {0x000A, 0, 0},    {0x000D, 7, 0},   {0x0081, 7, 0}, {0x0000, 7, 0},
      {0x0001, 1, 6},    {0x0001, 27, 24},  // not held, below 0x20: the space
      {0x0410, 7, 0},    // Cyrillic not held: the absent glyph 0x220
      {0xE810, 4, 16},   {0xE810, 19, 0},  {'A', 10, 10}, {'A', 27, 24}, {'A', 28, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetImageLength(c.ch, c.id), c.width) << std::hex << c.ch << " id " << int(c.id);
    EXPECT_EQ(GetImageLengthNew(c.ch, c.id), c.width);
  }
  EXPECT_EQ(kreGetFontWidthNew(KRE_FONTSIZE_18, KRE_FONTSTYLE_BOLDITALIC, 'W'), 10);
}

TEST_F(FontTest, CountImagLengthDecodesUtf8UpToTheLimit) {
  EXPECT_EQ(CountImagLength(U8("Hello"), 5, 7), 40u);
  EXPECT_EQ(CountImagLength(U8("Hello"), 3, 7), 24u);
  EXPECT_EQ(CountImagLength(U8("\xC3\xA9\xE2\x82\xAC"), 5, 1), 12u);  // e-acute, euro
  EXPECT_EQ(CountImagLength(U8(""), 0, 7), 0u);
  const std::string longText(200, 'A');
  EXPECT_EQ(CountImagLength(U8(longText.c_str()), 200, 7), 160u * 8);
}

TEST_F(FontTest, CountImagLength2StopsAt384) {
  // 37 x 10 + 16 (pictogram from the 16-pixel font) would reach 386: skipped.
  std::string t(37, 'A');
  t += "\xEE\xA0\x90";  // U+E810
  t += "AA";
  const u16 n = static_cast<u16>(t.size());
  EXPECT_EQ(CountImagLength(U8(t.c_str()), n, 10), 37u * 10 + 16 + 20);
  EXPECT_EQ(CountImagLength2(U8(t.c_str()), n, 10), 380u);
  const std::string exact(60, 'A');
  EXPECT_EQ(CountImagLength2(U8(exact.c_str()), 60, 7), 384u);
  EXPECT_EQ(CountImagLength2(U8("ABC"), 3, 7), 24u);
}

TEST_F(FontTest, CountOffsetFillsLinesFromTheEnd) {
  // Font id 7: 8 pixels a character, 16 high.
  struct Case {
    const char* text;
    u16 lineWidth, lineHeight, lastSpace;
    u16 first, right;
  } cases[] = {
      {"ABCDEFGHIJ", 32, 16, 0, 6, 0},   // JIHG fill the line exactly
      {"ABCDEFGHIJ", 32, 16, 4, 7, 0},   // G would pass the line: not shown
      {"ABCDEFGHIJ", 32, 32, 4, 3, 0},   // two lines: JIH, then GFED
      {"ABCDEFGHIJ", 20, 16, 0, 8, 0},   // H goes past 20
      {"ABCDEFGHIJ", 20, 48, 0, 4, 0},   // three lines of two
      {"AB", 32, 16, 0, 0, 16},          // text shorter than the line
      {"ABCDEFGHIJ", 64, 30, 0, 2, 0},   // 30 / 16 = one line
      {"ABC", 32, 8, 0, 0, 24},          // lower than one line: still one
      {"AB\nC", 32, 16, 0, 0, 24},       // a line feed measures 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const u16 len = static_cast<u16>(strlen(c.text));
    EXPECT_EQ(CountOffset(U8(c.text), len, c.lineWidth, c.lineHeight, 7, c.lastSpace), c.first);
    EXPECT_EQ(CountOffsetRight(U8(c.text), len, c.lineWidth, c.lineHeight, 7, c.lastSpace),
              c.right);
    std::u16string u(c.text, c.text + len);
    EXPECT_EQ(CountOffsetNew(reinterpret_cast<const u16*>(u.c_str()), len, c.lineWidth,
                             c.lineHeight, 7, c.lastSpace),
              c.first);
    EXPECT_EQ(CountOffsetRightNew(reinterpret_cast<const u16*>(u.c_str()), len, c.lineWidth,
                                  c.lineHeight, 7, c.lastSpace),
              c.right);
  }
  // A unit wider than the line ends the walk once the lines are used up.
  const u16 wide[] = {0xE810, 0xE810};
  EXPECT_EQ(CountOffsetNew(wide, 2, 10, 32, 7, 0), 2);
}

TEST_F(FontTest, StringAbbreviationCutsWithDots) {
  struct Case {
    const char* in;
    u8 id;
    u16 w, h;
    const char* out;
  } cases[] = {
      {"ABCD", 16, 40, 24, "ABCD"},                   // fits in 16 px font: unchanged
      {"ABCDEFGHIJKLMNOP", 7, 64, 16, "ABCDE..."},    // 8 fit, 5 leave room for "..."
      {"ABCDEFGHIJKLMNOP", 7, 64, 32, "ABCDEFGHIJKLMNOP"},  // two lines hold it
      {"ABCDEFGHIJKLMNOPQRS", 7, 64, 32, "ABCDEFGHIJKLM..."},
      {"ABCDEFGHIJKLMNOP", 7, 64, 10, "ABCDE..."},    // lower than a line: one line
      {"ABCDEFGHIJ", 1, 30, 12, "AB..."},             // 6 px font: 5 fit, 2 + "..."
  };
  for (const Case& c : cases) {
    char buf[64];
    strcpy(buf, c.in);
    StringAbbreviation(reinterpret_cast<u8*>(buf), c.id, c.w, c.h);
    EXPECT_STREQ(buf, c.out) << c.in;
  }
}

TEST_F(FontTest, StringAbbreviationStaysInsideShortText) {
  // Room for one character only: "..." and its zero still fit the buffer.
  u8* t = new u8[4]{'A', 'B', 'C', 0};
  StringAbbreviation(t, 7, 8, 16);
  EXPECT_STREQ(reinterpret_cast<char*>(t), "...");
  delete[] t;
  // Never cuts a two-byte character in half.
  char buf[32] = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";  // six e-acute
  StringAbbreviation(reinterpret_cast<u8*>(buf), 7, 40, 16);
  EXPECT_STREQ(buf, "\xC3\xA9\xC3\xA9...");
  char two[8] = "\xC3\xA9\xC3\xA9";  // room for nothing: the cut backs off to 0
  StringAbbreviation(reinterpret_cast<u8*>(two), 7, 8, 16);
  EXPECT_STREQ(two, "...");
}

}  // namespace
