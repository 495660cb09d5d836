// The draw layer over the test host's 1-bit screen: fitting, layout with
// wrap, caret and ellipsis, clipping, glyphs, bars, pictures and keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "emsdraw.h"
#include "emshost.h"
#include "emsnav.h"

namespace {

std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class EmsDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    emshost::Reset();
    ASSERT_EQ(ClientInitApplication(0, 0, 0, 0, emshost::HEAP_SIZE, emshost::HeapArea()), ENoError);
    DL_Reset();
  }
  // Lays `text` out in a rectangle of w x h at the origin.
  DrawTextInfo Info(std::u16string& text, u16 w, u16 h, u16 flags = 0, u16 cursor = 0) {
    DrawTextInfo i{};
    i.text = reinterpret_cast<UCS2*>(text.data());
    i.rect = MRect{{0, 0}, {(u16)(w - 1), (u16)(h - 1)}};
    i.flags = flags;
    i.cursor = cursor;
    return i;
  }
  std::vector<std::u16string> Drawn() {
    std::vector<std::u16string> v;
    for (const auto& t : emshost::Rec().texts) v.push_back(t.text);
    return v;
  }
};

TEST_F(EmsDraw, ResetLeavesRoomForTheScrollBar) {
  EXPECT_EQ(DL_Reset(), 121);
  u16 w = 0, h = 0;
  DL_GetClientMetrics(&w, &h);
  EXPECT_EQ(w, 128);
  EXPECT_EQ(h, 112);
}

TEST_F(EmsDraw, FittingWithoutWrapSearchesFromFourPixelsACharacter) {
  const std::u16string text = U("abcdefghijklmnopqrstuvwxyz");
  struct Case {
    MUint width, n, count;
  };
  // 6 pixels a character: below 4 pixels the guess starts at 0 and grows.
  for (const Case& c : {Case{3, 5, 0}, Case{0, 5, 0}, Case{6, 5, 1}, Case{11, 5, 1}, Case{20, 26, 3},
                        Case{59, 26, 9}, Case{60, 26, 10}, Case{100, 5, 5}}) {
    MUint count = 99, px = 99;
    DL_GetFittingCharsWithoutWrap(reinterpret_cast<const UCS2*>(text.data()), c.n, 0, c.width, &count, &px);
    EXPECT_EQ(count, c.count) << c.width;
    EXPECT_EQ(px, c.count * 6) << c.width;
  }
}

TEST_F(EmsDraw, FittingWithWrapEndsAtTheLastBreakThatFits) {
  const std::u16string text = U("ab cd ef");
  struct Case {
    MUint width, count, px;
  };
  for (const Case& c : {Case{40, 6, 36}, Case{48, 8, 48}, Case{17, 0, 0}, Case{18, 3, 18}}) {
    MUint count = 99, px = 99;
    DL_GetFittingChars(reinterpret_cast<const UCS2*>(text.data()), 0, c.width + 4, 4, &count, &px, 0, 1);
    EXPECT_EQ(count, c.count) << c.width;
    EXPECT_EQ(px, c.px) << c.width;
  }
}

TEST_F(EmsDraw, WordWrapBreaksAfterBreakCharactersAndCutsALongWord) {
  for (char brk : {' ', '-', '\n', '\r'}) {
    emshost::Rec().texts.clear();
    std::u16string text = U(std::string("aaaa") + brk + "bbbbbbbbbbbb");
    DrawTextInfo i = Info(text, 61, 40, DT_WRAP);  // 10 characters a line
    ASSERT_EQ(DL_EditText(&i), ENoError);
    EXPECT_EQ(Drawn(), (std::vector<std::u16string>{U(std::string("aaaa") + brk), U("bbbbbbbbbb"), U("bb")})) << brk;
    EXPECT_EQ(i.linesDrawn, 3);
    EXPECT_EQ(i.charsDrawn, 17);
    EXPECT_EQ(i.lastLineChars, 2);
  }
  // Lines go down by the font's height.
  const auto& t = emshost::Rec().texts;
  EXPECT_EQ(t[1].y, 8);
  EXPECT_EQ(t[2].y, 16);
  EXPECT_EQ(t[2].x, 1);
}

TEST_F(EmsDraw, AtMostTwentyLinesAndTheCaretLineStaysAtTheBottom) {
  std::u16string text(300, u'a');
  // 10 characters a line, 5 lines visible.
  DrawTextInfo i = Info(text, 61, 40, DT_CARET, 75);
  ASSERT_EQ(DL_EditText(&i), ENoError);
  EXPECT_EQ(i.firstChar, 30);  // line 7 is the bottom line
  EXPECT_EQ(i.linesDrawn, 5);
  const auto& lines = emshost::Rec().lines;
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].x1, 1 + 5 * 6);
  EXPECT_EQ(lines[0].y1, 32);
  EXPECT_EQ(lines[0].y2, 40);
  // A caret past the twentieth line: only the first 20 lines exist.
  emshost::Rec().texts.clear();
  i.firstChar = 0;
  i.cursor = 295;
  ASSERT_EQ(DL_EditText(&i), ENoError);
  EXPECT_EQ(i.firstChar, 160);
  EXPECT_LE(i.linesDrawn, 5);
  EXPECT_EQ(i.charsDrawn, 40);
  // A first character past the end starts again at 0.
  i.firstChar = 400;
  i.cursor = 0;
  i.flags = 0;
  ASSERT_EQ(DL_EditText(&i), ENoError);
  EXPECT_EQ(i.firstChar, 0);
}

TEST_F(EmsDraw, EllipsisAlignmentAndALineWhereNothingFits) {
  std::u16string text(30, u'a');
  DrawTextInfo i = Info(text, 61, 16, DT_ELLIPSIS);
  ASSERT_EQ(DL_EditText(&i), ENoError);
  EXPECT_EQ(Drawn(), (std::vector<std::u16string>{U("aaaaaaa..."), U("aaaaaaa...")}));
  EXPECT_EQ(text, std::u16string(30, u'a'));  // drawn from a copy

  std::u16string abc = U("abc");
  for (MByte a : {0, 1, 2}) {
    emshost::Rec().texts.clear();
    DrawTextInfo j = Info(abc, 61, 16);
    j.alignment = a;
    DL_EditText(&j);
    ASSERT_EQ(emshost::Rec().texts.size(), 1u);
    EXPECT_EQ(emshost::Rec().texts[0].x, a == 0 ? 1 : a == 1 ? 22 : 43);
  }
  // Four pixels wide: no character fits and the layout ends.
  emshost::Rec().texts.clear();
  DrawTextInfo k = Info(abc, 5, 40);
  ASSERT_EQ(DL_EditText(&k), ENoError);
  EXPECT_TRUE(Drawn().empty());
  EXPECT_EQ(k.linesDrawn, 0);
}

TEST_F(EmsDraw, HighlightInvertsAndEmptyRectanglesAreLeftAlone) {
  std::u16string text = U("ab");
  DrawTextInfo i = Info(text, 20, 8, DT_INVERT);
  DL_EditText(&i);
  EXPECT_EQ(emshost::Pixel(0, 0), 1);
  EXPECT_EQ(emshost::Pixel(19, 7), 1);
  EXPECT_EQ(emshost::Pixel(20, 7), 0);
  // Right of left, or below top: width or height 0.
  const MRect empty1{{30, 0}, {29, 9}}, empty2{{0, 30}, {9, 29}};
  for (const MRect& r : {empty1, empty2}) {
    DL_InvertRect(&r, 0);
    EXPECT_EQ(emshost::Pixel(0, 0), 1);
  }
  const MRect one{{0, 0}, {0, 0}};
  DL_ClearRect(&one, 0);
  EXPECT_EQ(emshost::Pixel(0, 0), 0);
  // Trimmed to the available rectangle.
  const MRect wide{{120, 0}, {127, 0}};
  DL_InvertRect(&wide, 0);
  EXPECT_EQ(emshost::Pixel(121, 0), 1);
  EXPECT_EQ(emshost::Pixel(122, 0), 0);
}

TEST_F(EmsDraw, GlyphsAreCentredInTheirSlotsAndSmallSlotsSkipped) {
  const MRect small{{0, 0}, {6, 9}};
  EXPECT_EQ(DL_DrawGlyph(GLYPH_PRESENT | 2, &small), (ESTATUS)8);
  EXPECT_EQ(emshost::Pixel(3, 4), 0);
  const MByte* img = GetGlyph(2);
  auto check = [&](int x0, int y0, bool inverted) {
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++)
        ASSERT_EQ(emshost::Pixel(x0 + x, y0 + y), ((img[y] >> (7 - x)) & 1) ^ (inverted ? 1 : 0)) << x << "," << y;
  };
  // A bar of glyphs only, 128 wide and 10 high: slots at 12, 44, 76 and 108.
  DrawItembarInfo bar{{GLYPH_PRESENT | 2, 0, 0, GLYPH_PRESENT | GLYPH_INVERTED | 2}, nullptr, 0};
  const MRect r{{0, 20}, {127, 29}};
  DL_Reset();
  AvailableRect.bottomRight.uX = 127;
  ASSERT_EQ(DL_DrawItemBar(&bar, &r), ENoError);
  check(12, 21, false);
  check(108, 21, true);
  EXPECT_EQ(emshost::Pixel(44 + 3, 24), 0);
  // Highlighted: the whole bar inverted.
  bar.state = 1;
  DL_DrawItemBar(&bar, &r);
  check(12, 21, true);
  EXPECT_EQ(emshost::Pixel(0, 20), 1);
}

TEST_F(EmsDraw, TitleBarTakesItsLineFromTheAvailableRectangle) {
  std::u16string t = U("Inbox");
  DrawTextInfo text{};
  text.text = reinterpret_cast<UCS2*>(t.data());
  DrawItembarInfo bar{{GLYPH_PRESENT | 1, 0, 0, 0}, &text, 0};
  ASSERT_EQ(DL_DrawTitleBar(&bar), ENoError);
  EXPECT_EQ(AvailableRect.topLeft.uY, 8);
  ASSERT_EQ(emshost::Rec().texts.size(), 1u);
  EXPECT_EQ(emshost::Rec().texts[0].x, 10);  // after the left glyph's 9 pixels
  EXPECT_EQ(DL_GetItemBarHeight(nullptr, 8), 8);
  text.font = 8;
  EXPECT_EQ(DL_GetItemBarHeight(&text, 8), 16);
}

TEST_F(EmsDraw, PicturesAreConvertedToTheDisplaysDepth) {
  // Colour pixels (3,3,2), (1,1,2), (2,2,1): 111110 010110 101001.
  MByte colour[] = {0xF9, 0x6A, 0x40};
  const MBitStruct in{{1, 3}, colour, 6};
  MBitStruct out{};
  ASSERT_EQ(DL_ColourToGrey(&in, &out), ENoError);
  EXPECT_EQ(out.uBitsPerPixel, 2);
  EXPECT_EQ(out.pBytes[0], 0x94);  // 2, 1, 1, then 0
  DL_DestroyPictureData(&out);
  EXPECT_TRUE(out.pBytes == nullptr);
  ASSERT_EQ(DL_ColourToMono(&in, &out), ENoError);
  EXPECT_EQ(out.pBytes[0], 0x5F);  // sum 8 clear, 4 set, 5 clear; spare bits set
  DL_DestroyPictureData(&out);
  MByte grey[] = {0x1B};  // 0, 1, 2, 3
  const MBitStruct g{{2, 2}, grey, 2};
  ASSERT_EQ(DL_GreyToMono(&g, &out), ENoError);
  EXPECT_EQ(out.pBytes[0], 0xCF);
  DL_DestroyPictureData(&out);
  const u32 before = MemMgr_BytesInBlocks();
  // On the 1-bit display the converted copy is drawn and freed.
  const MPoint at{40, 40};
  ASSERT_EQ(DL_DrawPicture(&at, &in), ENoError);
  EXPECT_EQ(emshost::Pixel(40, 40), 0);
  EXPECT_EQ(emshost::Pixel(41, 40), 1);
  EXPECT_EQ(emshost::Pixel(42, 40), 0);
  EXPECT_EQ(MemMgr_BytesInBlocks(), before);
  // Another depth is not drawn; a heap too full to convert is refused.
  MBitStruct odd = in;
  odd.uBitsPerPixel = 4;
  EXPECT_EQ(DL_DrawPicture(&at, &odd), ENoError);
  while (MemMgr_Allocate(64) != nullptr) {
  }
  while (MemMgr_Allocate(4) != nullptr) {
  }
  EXPECT_EQ(DL_DrawPicture(&at, &in), EOutOfMemory);
}

TEST_F(EmsDraw, FontHeightsAreMeasuredOncePerSelector) {
  const int before = emshost::Rec().measures;
  EXPECT_EQ(DL_GetFontHeight(0x0B), 16);
  EXPECT_EQ(DL_GetFontHeight(0x0B), 16);
  EXPECT_EQ(DL_GetFontHeight(0x1B), 16);  // the same low four bits
  EXPECT_EQ(emshost::Rec().measures, before + 1);
}

TEST_F(EmsDraw, KeysCycleThroughTheirCharactersWhileTheTimerRuns) {
  u32 timer = 0;
  MBool repeated = 9;
  EXPECT_EQ(DL_HandleKeyPress('2', &timer, &repeated), 'a');
  EXPECT_EQ(repeated, 0);
  timer = DL_CreateKeyTimer();
  EXPECT_EQ(timer, 25u);
  EXPECT_EQ(emshost::Rec().timerPeriod, 1000u);
  EXPECT_EQ(DL_HandleKeyPress('2', &timer, &repeated), 'b');
  EXPECT_EQ(repeated, 1);
  EXPECT_EQ(emshost::Rec().timerKilled, 1u);
  timer = DL_CreateKeyTimer();
  EXPECT_EQ(DL_HandleKeyPress('3', &timer, &repeated), 'd');  // another key starts anew
  EXPECT_EQ(repeated, 0);
  timer = DL_CreateKeyTimer();
  DL_HandleKeyTimer(&timer);  // the timer fired: the character stands
  EXPECT_EQ(timer, 0u);
  EXPECT_EQ(DL_HandleKeyPress('3', &timer, &repeated), 'd');
  EXPECT_EQ(repeated, 0);
  // A key with one character does not count as repeated.
  timer = DL_CreateKeyTimer();
  EXPECT_EQ(DL_HandleKeyPress('*', &timer, &repeated), '*');
  timer = DL_CreateKeyTimer();
  EXPECT_EQ(DL_HandleKeyPress('*', &timer, &repeated), '*');
  EXPECT_EQ(repeated, 0);
}

TEST_F(EmsDraw, ComponentsAndLinesClippedToTheAvailableArea) {
  DL_DrawScrollBar(9);
  DL_DrawBackground();
  DL_DrawTitle(nullptr);
  DL_DrawMessageDialog(nullptr);
  EXPECT_EQ(emshost::Rec().components, (std::vector<MByte>{0, 1, 3, 7}));
  const MPoint a{10, 10}, b{200, 50}, far1{200, 200}, far2{130, 120};
  DL_DrawLine(&a, &b);
  ASSERT_EQ(emshost::Rec().lines.size(), 1u);
  EXPECT_EQ(emshost::Rec().lines[0].x2, 121);
  DL_DrawLine(&far1, &far2);  // both limits passed by an end: nothing
  EXPECT_EQ(emshost::Rec().lines.size(), 1u);
  const MRect box{{2, 2}, {5, 6}};
  DL_DrawRect(&box);
  EXPECT_EQ(emshost::Rec().lines.size(), 5u);
  EXPECT_EQ(emshost::Pixel(2, 6), 1);
  EXPECT_EQ(emshost::Pixel(5, 2), 1);
  EXPECT_EQ(emshost::Pixel(3, 4), 0);
}

}  // namespace

// The host's key answers for the tests: a one-second key timer and the
// keypad's multi-tap letters ("2" gives a, b, c, 2, a ...).
u32 DeviceGetKeyTimerInterval() { return 1000; }
UCS2 DeviceGetNextChar(UCS2 key, u32 first) {
  static const char* const kKeys[10] = {" 0", ".,1", "abc2", "def3", "ghi4", "jkl5", "mno6", "pqrs7", "tuv8", "wxyz9"};
  static unsigned tap;
  if (key < '0' || key > '9') return key;
  const char* letters = kKeys[key - '0'];
  tap = first ? 0 : (unsigned)((tap + 1) % std::strlen(letters));
  return (UCS2)letters[tap];
}
