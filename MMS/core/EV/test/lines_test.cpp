// Display lines of slide texts: word breaks, paragraphs and line segments in
// regions of given widths (characters 6 pixels wide, lines 12 high), the
// visible lines at a scroll position, shortage of memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "evlines.h"
#include "mmsdevtest.h"
#include "ppfixture.h"

namespace {

std::vector<UCS2> Ucs(const std::u16string& s) { return std::vector<UCS2>(s.begin(), s.end()); }

class LinesTest : public PpTest {
 protected:
  // Each segment as "line:x,y:text" (a line feed before it shown as ^).
  std::vector<std::string> Layout(const std::u16string& s, MUint width, V3_MRegion region = {{0, 21}, 60, 0}) {
    text_ = Ucs(s);
    EXPECT_EQ(DM_SetTextNode(text_.data(), static_cast<u16>(text_.size()), 0, &lines_, width, &region), V3_ENoError);
    std::vector<std::string> out;
    for (PP_S_LINK_LIST_NODE* p = lines_.pDispLines; p != nullptr; p = p->next) {
      const auto* d = static_cast<const S_DISPLAY_TEXTDATA*>(p->pData);
      std::string t = d->bNewLineCharPresent ? "^" : "";
      for (u16 k = 0; k < d->numOfChars; ++k) t += d->pBuf[k] < 0x80 ? static_cast<char>(d->pBuf[k]) : '~';
      out.push_back(std::to_string(d->lineNum) + ":" + std::to_string(d->topLeft.uX) + "," +
                    std::to_string(d->topLeft.nY) + ":" + t);
    }
    return out;
  }
  void TearDown() override {
    DM_FreeTextLines(&lines_);
    PpTest::TearDown();
  }
  std::vector<UCS2> text_;
  DM_S_TEXT_LINES lines_{};
};

TEST_F(LinesTest, WordBreaks) {
  const struct {
    std::u16string text;
    u16 start;
    u16 brk;
  } cases[] = {
      {u"ab cd", 0, 2}, {u"ab cd", 2, 0xFFFF}, {u" ab", 0, 0xFFFF},  // from start + 1
      {u"a\tb", 0, 1},  {u"a\rb", 0, 1},       {u"a\nb", 0, 1},
      {u"a\u00A0 b c", 0, 4},  // the space after a no-break space is passed over
      {u"a\u2011 b", 0, 0xFFFF}, {u"a\uFEFF b", 0, 0xFFFF},
      {u"abc", 5, 0xFFFF}, {u"", 0, 0xFFFF},
  };
  for (const auto& c : cases) {
    const std::vector<UCS2> t = Ucs(c.text);
    EXPECT_EQ(FindNextWordBreak(t.data(), static_cast<u16>(t.size()), c.start), c.brk)
        << std::string(c.text.begin(), c.text.end()) << " from " << c.start;
  }
  EXPECT_EQ(FindNextWordBreak(nullptr, 4, 0), 0xFFFF);
}

TEST_F(LinesTest, SegmentsFitTheRegion) {
  using V = std::vector<std::string>;
  // Two words, the region just wide enough for the first.
  EXPECT_EQ(Layout(u"abcd ef", 24), (V{"1:0,21:abcd", "2:0,33: ef"}));
  EXPECT_EQ(Layout(u"abcd ef", 42), (V{"1:0,21:abcd ef"}));
  // A word wider than the region is cut where it stops fitting.
  EXPECT_EQ(Layout(u"abcdefghij", 25), (V{"1:0,21:abcd", "2:0,33:efgh", "3:0,45:ij"}));
  // A no-break space keeps two words on one line, or moves them together.
  EXPECT_EQ(Layout(u"xx ab\u00A0cd", 48), (V{"1:0,21:xx ab~cd"}));
  EXPECT_EQ(Layout(u"xx ab\u00A0cd", 36), (V{"1:0,21:xx", "2:0,33: ab~cd"}));
  // Paragraphs: a line feed before a segment, empty lines kept.
  EXPECT_EQ(Layout(u"a\n\nb\n", 60), (V{"1:0,21:a", "2:0,33:^", "3:0,45:^b", "4:0,57:^"}));
  EXPECT_EQ(lines_.totalNumOfLines, 4u);
  EXPECT_EQ(lines_.textLineHeight, 12u);
  EXPECT_EQ(Layout(u"\nab", 60), (V{"2:0,33:^ab"}));
  EXPECT_EQ(Layout(u"", 60), V{});
  EXPECT_EQ(lines_.totalNumOfLines, 0u);
  // A region narrower than one character still takes a character a line.
  EXPECT_EQ(Layout(u"abc", 4, {{10, 0}, 60, 0}), (V{"1:10,0:a", "2:10,12:b", "3:10,24:c"}));
}

TEST_F(LinesTest, EmptyLinesPointAtTheirLineFeed) {
  Layout(u"a\n\n", 60);
  ASSERT_EQ(lines_.totalNumOfLines, 3u);
  const auto* second = static_cast<const S_DISPLAY_TEXTDATA*>(lines_.pDispLines->next->pData);
  const auto* third = static_cast<const S_DISPLAY_TEXTDATA*>(lines_.pDispLines->next->next->pData);
  EXPECT_EQ(second->pBuf, text_.data() + 1);
  EXPECT_EQ(third->pBuf, text_.data() + 2);
}

TEST_F(LinesTest, TallTextsKeepTheirLinesAndPositions) {
  // 3,000 line feeds: the last line far below 16-bit pixels.
  const std::vector<std::string> all = Layout(std::u16string(3000, u'\n'), 60);
  ASSERT_EQ(all.size(), 3000u);
  EXPECT_EQ(lines_.totalNumOfLines, 3001u);
  EXPECT_EQ(all.back(), "3001:0," + std::to_string(12 * 3000 + 21) + ":^");
  // 20,000 letters in lines of ten.
  const std::vector<std::string> words = Layout(std::u16string(20005, u'x'), 60);
  EXPECT_EQ(lines_.totalNumOfLines, 2001u);
  EXPECT_EQ(words.back(), "2001:0," + std::to_string(12 * 2000 + 21) + ":xxxxx");
}

TEST_F(LinesTest, VisibleLines) {
  const std::u16string ten = u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10";
  const V3_MRegion top{{0, 21}, 120, 128};
  Layout(ten, 128, top);
  ASSERT_EQ(lines_.totalNumOfLines, 10u);
  const struct {
    E_LAYOUT_TYPE layout;
    V3_MRegion region;
    MInt32 scroll;
    MUint screen;
    u32 start, end;
  } cases[] = {
      {ETextTop, top, 0, 100, 1, 9},    // 100 / 12 + 1 lines
      {ETextTop, top, 24, 100, 3, 10},  // the rest fits
      {ETextTop, top, 120, 100, 0, 0},  // scrolled past the text
      {ETextTop, top, 0, 200, 1, 10},
      // Text below a 50-pixel image.
      {EImageTop, {{0, 71}, 120, 128}, 0, 90, 1, 4},    // (90 - 50) / 12 + 1
      {EImageTop, {{0, 71}, 120, 128}, 60, 90, 1, 8},   // the text region starts above the view
      {EImageTop, {{0, 221}, 120, 128}, 0, 90, 0, 0},   // far below the view
  };
  for (const auto& c : cases) {
    DM_SetTextBoundary(&lines_, c.layout, &c.region, c.scroll, c.screen, 21);
    EXPECT_EQ(lines_.startLineNum, c.start) << c.scroll << " " << c.region.pTopLeft.uY;
    EXPECT_EQ(lines_.endLineNum, c.end) << c.scroll << " " << c.region.pTopLeft.uY;
    EXPECT_EQ(DM_IsTextVisible(&lines_), c.start != 0);
  }
}

TEST_F(LinesTest, ShortOfMemoryReleasesTheSegmentsBuilt) {
  const std::vector<UCS2> t = Ucs(u"one two three four five six\nseven\n\neight");
  const V3_MRegion region{{0, 21}, 60, 0};
  UnderShortage([&] {
    DM_S_TEXT_LINES lines{};
    const V3_ESTATUS r = DM_SetTextNode(t.data(), static_cast<u16>(t.size()), 0, &lines, 40, &region);
    if (r != V3_ENoError) {
      EXPECT_EQ(r, V3_ENotEnoughSpaceForMMS);
      EXPECT_EQ(lines.pDispLines, nullptr);
      EXPECT_EQ(lines.totalNumOfLines, 0u);
      return false;
    }
    EXPECT_GT(lines.totalNumOfLines, 5u);
    DM_FreeTextLines(&lines);
    return true;
  });
}

TEST_F(LinesTest, StyleByte) {
  PP_S_TEXT_FORMAT f{};
  f.smallOrBig = 1;
  EXPECT_EQ(DM_TextStyle(&f), 0);
  f.smallOrBig = 0;
  EXPECT_EQ(DM_TextStyle(&f), 8);
  f = {1, 1, 1, 1, 2, 0};
  EXPECT_EQ(DM_TextStyle(&f), 0x04 | 0x10 | 0x20 | 0x40 | 0x80);
}

}  // namespace

namespace {

class CursorTest : public LinesTest {
 protected:
  void Lay(const std::u16string& s, MUint width) { Layout(s, width, region_ = {{0, 21}, 90, static_cast<u16>(width)}); }
  std::string At(MInt32 offset, V3_EVENT_ID event) {
    DM_SetDisplayCursorPosition(&lines_, &cursor_, &region_, 0, offset, event);
    return Where();
  }
  std::string Where() const {
    return std::to_string(cursor_.lineNum) + ":" + std::to_string(cursor_.lineTop.uX) + "," +
           std::to_string(cursor_.lineTop.nY) + "-" + std::to_string(cursor_.lineBottom.nY);
  }
  V3_MRegion region_{};
  DM_S_CURSOR cursor_{};
};

TEST_F(CursorTest, LinesUpAndDownStartAndEnd) {
  // Lines: "abcd ef", "^xy", "^" (empty), "^last"; offsets 0-7, 8-10, 11, 12-16.
  Lay(u"abcd ef\nxy\n\nlast", 60);
  ASSERT_EQ(lines_.totalNumOfLines, 4u);
  const V3_EVENT_ID kOther = V3_EBNX_CursorLeft;
  EXPECT_EQ(At(0, kOther), "1:0,21-32");
  EXPECT_EQ(At(3, kOther), "1:18,21-32");
  EXPECT_EQ(DM_GetNewCursorPositionUp(&lines_, &cursor_, EDMFocusText, 0), -1);
  EXPECT_EQ(DM_GetNewCursorPositionDown(&lines_, &cursor_, EDMFocusText, 0), 10);  // nearest to x 18: after "xy"
  EXPECT_EQ(DM_GetNewCursorPositionDown(&lines_, &cursor_, EDMFocusImage, 0), -1);
  EXPECT_EQ(DM_GetNewCursorPositionDown(&lines_, &cursor_, EDMFocusSound, 0), 0);
  EXPECT_EQ(SetCursorToBeginOrEndOfLine(&lines_, &cursor_, V3_EBNX_StartOfLine), 0);
  EXPECT_EQ(SetCursorToBeginOrEndOfLine(&lines_, &cursor_, V3_EBNX_EndOfLine), 7);
  EXPECT_EQ(At(10, V3_EBNX_CursorDown), "2:12,33-44");
  EXPECT_EQ(SetCursorToBeginOrEndOfLine(&lines_, &cursor_, V3_EBNX_StartOfLine), 8);
  EXPECT_EQ(SetCursorToBeginOrEndOfLine(&lines_, &cursor_, V3_EBNX_EndOfLine), 10);
  EXPECT_EQ(DM_GetNewCursorPositionDown(&lines_, &cursor_, EDMFocusText, 0), 11);  // the empty line
  EXPECT_EQ(At(11, V3_EBNX_CursorDown), "3:0,45-56");
  EXPECT_EQ(DM_GetNewCursorPositionDown(&lines_, &cursor_, EDMFocusText, 0), 12);
  EXPECT_EQ(At(16, V3_EBNX_CursorDown), "4:24,57-68");
  // Down from the last line: nothing, the cursor stays.
  EXPECT_EQ(DM_GetNewCursorPositionDown(&lines_, &cursor_, EDMFocusText, 0), -1);
  EXPECT_EQ(At(3, V3_EBNX_CursorDown), "4:24,57-68");
  EXPECT_EQ(DM_GetNewCursorPositionUp(&lines_, &cursor_, EDMFocusText, 0), 11);
  // Select start and cancel leave the cursor.
  EXPECT_EQ(At(0, V3_EBNX_EditSelectStart), "4:24,57-68");
  // A cursor above the first segment's line has no start or end.
  Lay(u"\nab", 60);
  EXPECT_EQ(At(0, kOther), "1:0,21-32");
  EXPECT_EQ(SetCursorToBeginOrEndOfLine(&lines_, &cursor_, V3_EBNX_EndOfLine), -1);
  EXPECT_EQ(DM_GetNewCursorPositionDown(&lines_, &cursor_, EDMFocusText, 0), 1);
}

TEST_F(CursorTest, OffsetBetweenWrappedLines) {
  // "abcd" then " ef" on the next line: offset 4 ends one and starts the other.
  Lay(u"abcd ef", 30);
  const struct {
    V3_EVENT_ID event;
    u32 prevLine;
    const char* at;
  } cases[] = {
      {V3_EBNX_CursorRight, 1, "2:0,33-44"},  {V3_EBNX_CursorLeft, 2, "2:0,33-44"},
      {V3_EBNX_CursorDown, 1, "2:0,33-44"},   // line 1 is the cursor's own: not next to it
      {V3_EBNX_CursorUp, 2, "1:24,21-32"},    // line 1 next to line 2: its end
      {V3_EBNX_EndOfLine, 1, "1:24,21-32"},   {V3_EBNX_StartOfLine, 2, "2:0,33-44"},
      {V3_EBNX_Character, 2, "1:24,21-32"},
  };
  for (const auto& c : cases) {
    cursor_.lineNum = cursor_.prevLineNum = c.prevLine;
    EXPECT_EQ(At(4, c.event), c.at) << std::hex << c.event;
  }
  // At the region's right edge + 1 the bar is pulled back a pixel.
  Lay(u"abcde", 30);
  EXPECT_EQ(At(5, V3_EBNX_Character), "1:29,21-32");
}

TEST_F(CursorTest, SelectionHighlightBetweenAnchorAndCursor) {
  Lay(u"abcd ef", 30);
  const auto seg = [&](int k) {
    PP_S_LINK_LIST_NODE* p = lines_.pDispLines;
    while (k-- > 0) p = p->next;
    const auto* d = static_cast<const S_DISPLAY_TEXTDATA*>(p->pData);
    if (d->highlightFlag != EEVHighlight) return std::string("-");
    const DM_S_TEXT_REGION& r = d->highlightRegion;
    return std::to_string(r.uX) + "," + std::to_string(r.nY) + " " + std::to_string(r.uWidth) + "x" +
           std::to_string(r.uHeight);
  };
  EXPECT_EQ(DM_HighlightRegion(&lines_, 3, 3, 0), V3_ENoError);
  EXPECT_EQ(seg(0), "-");
  EXPECT_EQ(DM_HighlightRegion(&lines_, 6, 2, 0), V3_ENoError);
  EXPECT_EQ(seg(0), "12,21 12x12");
  EXPECT_EQ(seg(1), "0,33 12x12");
  DM_ClearHighlight(&lines_);
  EXPECT_EQ(DM_HighlightRegion(&lines_, 1, 3, 0), V3_ENoError);  // the cursor before the anchor
  EXPECT_EQ(seg(0), "6,21 12x12");
  EXPECT_EQ(seg(1), "-");
}

}  // namespace
