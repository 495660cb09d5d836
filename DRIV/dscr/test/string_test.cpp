// String helpers and the UTF-8 decoder.
#include <cstring>

#include "dscr_fixture.h"

namespace {

// Checks the text helpers: lengths of 16-bit strings, copying without line ends, UTF-8 decoding,
// and measuring and fitting text. GetU16StrLength counts 16-bit units while strlen16 counts bytes,
// so "ab" gives 4 with the latter. The last test uses the screen fixture and ties the width from
// kreGetTextWidth to the pixels that dsc0_DisplayString draws.
TEST(StringTest, Ucs2Lengths) {
  const u16 t[] = {'a', 'b', 'c', 0};
  EXPECT_EQ(GetU16StrLength(t), 3);
  EXPECT_EQ(GetU16StrLength(t + 3), 0);
  const u8 z[] = {0, 'a', 0, 'b', 0, 0};
  EXPECT_EQ(strlen16(z), 4u);
  // A pair of 0xFF bytes ends the text just as a pair of zeros does.
  const u8 ff[] = {0, 'a', 0xFF, 0xFF, 0, 'b', 0, 0};
  EXPECT_EQ(strlen16(ff), 2u);
  const u8 mixed[] = {0xFF, 0x00, 0x00, 0xFF, 0, 0};  // half markers are text
  EXPECT_EQ(strlen16(mixed), 4u);
}

TEST(StringTest, CopySkipsLineEnds) {
  u8 dst[16];
  memset(dst, 'x', sizeof dst);
  strncpySkipEnter(dst, U8("ab\r\ncd"), 10);
  EXPECT_STREQ(reinterpret_cast<char*>(dst), "abcd");
  memset(dst, 'x', sizeof dst);
  // The limit counts source bytes: a, b, the line feed and c use up the 4, so only three bytes are
  // written.
  strncpySkipEnter(dst, U8("ab\ncdef"), 4);  // cut: no terminator
  EXPECT_EQ(memcmp(dst, "abcx", 4), 0);
  memset(dst, 'x', sizeof dst);
  strncpySkipEnter(dst, U8("abc"), 3);
  EXPECT_EQ(dst[3], 'x');
}

TEST(StringTest, Utf8DecodeLimitsAndMalformedInput) {
  u16 out[DSC0_DECODE_MAX + 1];
  out[0] = 0x7777;
  // With length 0 not even the terminator is written.
  EXPECT_EQ(UTF8Decode(U8("abc"), out, 0), 0);
  EXPECT_EQ(out[0], 0x7777);
  EXPECT_EQ(UTF8Decode(U8("a\xC3\xA9\xE2\x82\xAC"), out, 6), 3);
  EXPECT_EQ(out[0], 'a');
  EXPECT_EQ(out[1], 0xE9);
  EXPECT_EQ(out[2], 0x20AC);
  EXPECT_EQ(out[3], 0);
  // A sequence cut by the length gives its lead byte and decoding goes on
  // at the next byte; so does a stray continuation byte.
  EXPECT_EQ(UTF8Decode(U8("\xE2\x82\xAC"), out, 2), 2);
  EXPECT_EQ(out[0], 0xE2);
  EXPECT_EQ(out[1], 0x82);
  // The literal is split because the hex escape would otherwise take in the 'A' as another digit.
  EXPECT_EQ(UTF8Decode(U8("\x80" "A"), out, 2), 2);
  EXPECT_EQ(out[0], 0x80);
  EXPECT_EQ(out[1], 'A');
  const std::string longText(300, 'z');
  EXPECT_EQ(UTF8Decode(U8(longText.c_str()), out, 300), DSC0_DECODE_MAX);
  EXPECT_EQ(out[DSC0_DECODE_MAX], 0);
}

// Glyphs are 8 pixels wide here, so 24 pixels hold three and 23 only two. A two-byte character
// counts as 2. A line end stops the count, but at the very start it gives 1, as the empty text
// does, whatever the width.
TEST(StringTest, EnableNbCharCountsBytesThatFit) {
  struct Case {
    const char* text;
    s32 width;
    u16 want;
  } cases[] = {
      {"ABCDEF", 24, 3}, {"ABCDEF", 23, 2}, {"ABC", 100, 3}, {"AB\nCD", 100, 2},
      {"\nAB", 100, 1},  {"ABC", 2, 0},     {"ABC", -5, 0},  {"\xC3\xA9\xC3\xA9", 8, 2},
      {"", 10, 1},       {"\rA", 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kreGetEnableNbChar(c.width, KRE_FONTSIZE_16, KRE_FONTSTYLE_NORMAL, U8(c.text)),
              c.want)
        << c.text << " " << c.width;
  }
  // At 6 pixels a character, B and C make 12; the arguments 0, 0 measure the whole text.
  EXPECT_EQ(kreGetTextWidth(KRE_FONTSIZE_12, 0, U8("ABCD"), 1, 2), 12u);
  EXPECT_EQ(kreGetTextWidth(KRE_FONTSIZE_12, 0, U8("ABCD"), 0, 0), 24u);
  EXPECT_EQ(kreGetTextWidth(KRE_FONTSIZE_12, 0, nullptr, 0, 0), 0u);
}

class DisplayStringTest : public DscrTest {};

TEST_F(DisplayStringTest, DrawsTheRangeInTheArea) {
  FillScreen(0, DSC0_WHITE);
  const t_dsc0_TextStyle style{KRE_FONTSIZE_16, 0, KRE_FONTSTYLE_NORMAL, 0, 0, 0};
  dsc0_DisplayString(1, 2, 60, 16, style, U8("hello"), 1, 3);
  // "ell" in black (colour 0) on white, inside the area only.
  const int w = static_cast<int>(kreGetTextWidth(KRE_FONTSIZE_16, 0, U8("ell"), 0, 0));
  EXPECT_GT(CountNot(0, DSC0_WHITE), 0);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x)
      if (vScreenMem[y * 128 + x] != DSC0_WHITE) {
        // The right bound allows one column more than the measured width.
        EXPECT_TRUE(x >= 1 && x < 1 + w + 1 && y >= 2 && y < 18) << x << "," << y;
      }
}

}  // namespace
