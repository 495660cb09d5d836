// The text engine on the kernel fixture (pools): metrics, wrapping, text
// objects and their one-line forms, drawing, passwords, UTF-8 routines,
// converters and string helpers.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "kdx.h"
#include "rtke.h"
#include "rtkmsgtest.h"

namespace {

// Checks the text engine against expectations built from its own font metrics, so widths are
// measured with W and TW instead of being written down. Text objects start as pool copies made by
// Obj, go through the layout calls and are released again; some tests compare the free clusters
// before and after to show that nothing is kept. Drawing tests read pixels straight from
// vScreenMem, 128 by 128 with a background of 0. Style and screen globals are shared between
// tests, so the fixture resets them before each one.
constexpr u8 F16 = KRE_FONTSIZE_16, N = KRE_FONTSTYLE_NORMAL;
u16 W(u16 ch, u8 size = F16) { return kreGetFontWidthNew(size, N, ch); }
// Start 0 and length 0 measure the whole string.
u16 TW(const std::string& s, u8 size = F16) {
  return static_cast<u16>(kreGetTextWidth(size, N, reinterpret_cast<const u8*>(s.c_str()), 0, 0));
}

// Free clusters of all pools.
s32 Free() {
  // Summed over the pools, so the result does not depend on which pool served a request. Take it
  // before the first allocation and again after the last release.
  s32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NbCluster - d.v_NeededClusters;
  return n;
}

using Lines = std::vector<std::pair<u16, u16>>;
// Copies the lines into offset and length pairs, so that a whole wrap result can be compared in
// one expectation.
Lines Table(const kdxTextLineInfo_t* l, u16 n) {
  Lines v;
  for (u16 i = 0; i < n; ++i) v.emplace_back(l[i].offset, l[i].length);
  return v;
}

// Fixture for the tests below. It builds on the kernel fixture because text objects need working
// memory pools.
class KdxTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    // Tests change these and do not put them back; a leftover dial format or colour mode would
    // alter the results of the next test.
    gv_kdxEditorT9Mode = 0, gv_kdxEditorFormat = 0, gv_MonoFontColor = 0, LcdPattern = 0;
    lcd_SetWorkingScreen(0);
    std::fill(vScreenMem, vScreenMem + 128 * 128, 0);
  }
  // A text object over a pool copy of s.
  static kdxText_t Obj(const std::string& s) {
    // The data must come from the pool, since the engine may release or replace it while making a
    // one-line form.
    kdxText_t t{};
    t.textinfo.data = static_cast<char*>(RtkGetMemory(static_cast<u16>(s.size() + 1)));
    std::memcpy(t.textinfo.data, s.c_str(), s.size() + 1);
    return t;
  }
  // The fields are set by position, so the order must follow kdxTextStyle_t; the zero after N is
  // the font mode.
  static kdxTextStyle_t Style(u16 wrap, u16 align = 0, u8 weight = 0, u8 size = F16) {
    return kdxTextStyle_t{size, N, 0, align, wrap, weight};
  }
  static std::string Line(const kdxText_t& t, u16 i) {
    return std::string(t.textinfo.data + t.textinfo.lines[i].offset, t.textinfo.lines[i].length);
  }
  // Columns holding a pixel other than the background 0.
  static std::pair<int, int> InkColumns(int y0, int y1) {
    // With no ink the result stays {128, -1}, so a second value of -1 means nothing was drawn. Ink
    // drawn in colour 0 cannot be seen here.
    int lo = 128, hi = -1;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < 128; ++x)
        if (vScreenMem[y * 128 + x] != 0) lo = std::min(lo, x), hi = std::max(hi, x);
    return {lo, hi};
  }
};

// ---------------------------------------------------------------- metrics

TEST_F(KdxTest, MetricsFollowTheFontTables) {
  // The index is the font size code. Code 14 is one past the table and gives height 0.
  const u16 heights[14] = {8, 12, 14, 16, 18, 20, 24, 28, 32, 32, 26, 22, 30, 42};
  for (u8 s = 0; s < 14; ++s) EXPECT_EQ(kreGetFontHeight(s), heights[s]) << int(s);
  EXPECT_EQ(kreGetFontHeight(14), 0);
  u8 n = 0;
  // U+0081 takes two bytes but is measured as the middle dot U+00B7.
  EXPECT_EQ(kreGetFontWidth(F16, N, "\xC2\x81", &n), W(0xB7));
  EXPECT_EQ(n, 2);
  EXPECT_EQ(kreGetFontWidth(F16, N, "\xE4\xB8\xAD", &n), W(0x4E2D));
  EXPECT_EQ(n, 3);
  EXPECT_EQ(kreGetFontWidth(F16, N, "", &n), 0);
  EXPECT_EQ(n, 0);

  const u8* ab = reinterpret_cast<const u8*>("ABCD");
  // Start 1 and length 2 cover "B" and "C". A length past the end is cut at the end, as the last
  // case shows.
  EXPECT_EQ(kreGetTextWidth(F16, N, ab, 1, 2), W('B') + W('C'));
  EXPECT_EQ(kreGetTextWidth(F16, N, ab, 9, 0), 0u);  // start past the end
  EXPECT_EQ(kreGetTextWidth(F16, N, ab, 2, 100), W('C') + W('D'));
}

TEST_F(KdxTest, EnableNbCharAndWordLength) {
  const s32 ab = W('A') + W('B');
  struct Case {
    const char* s;
    s32 w;
    u16 want;
  } cases[] = {{"ABC", ab, 2}, {"AB\nC", 1000, 2}, {"AB\rC", 1000, 2}, {"\nAB", 1000, 1},
               {"", 10, 1},    {"ABC", 0, 0},       {"ABC", W('A') - 1, 0}};
  // Line breaks stop the count. A break at the very start and an empty string both count as 1,
  // while a width too small for the first character gives 0.
  for (const Case& c : cases)
    EXPECT_EQ(kreGetEnableNbChar(c.w, F16, N, reinterpret_cast<const u8*>(c.s)), c.want) << c.s << " " << c.w;

  u16 ww = 0;
  // A hyphen belongs to the word it ends, so "well-" has 5 bytes. A leading space is a word by
  // itself, and a line break or U+0081 ends a word without being counted.
  EXPECT_EQ(kreGetWordLength(F16, N, "well-known fact", &ww), 5);  // the hyphen ends the word
  EXPECT_EQ(ww, TW("well-"));
  EXPECT_EQ(kreGetWordLength(F16, N, " x", &ww), 1);
  EXPECT_EQ(ww, W(' '));
  EXPECT_EQ(kreGetWordLength(F16, N, "ab\ncd", &ww), 2);
  EXPECT_EQ(kreGetWordLength(F16, N, "ab\xC2\x81" "cd", &ww), 2);
  EXPECT_EQ(kreGetWordLength(F16, N, "\nab", &ww), 0);
}

// ---------------------------------------------------------------- wrapping

TEST_F(KdxTest, CharacterWrapKeepsEmptyLinesAsOneByteLines) {
  // The break at byte 1 only ends the first line. The one at byte 2 has no text before it and
  // becomes a line of its own, so "B" starts at 3.
  EXPECT_EQ(Table(pLines, kcp_libTextWrap(100, F16, N, "A\n\nB", pLines, 0)),
            (Lines{{0, 1}, {2, 1}, {3, 1}}));
  EXPECT_EQ(Table(pLines, kcp_libTextWrap(100, F16, N, "\nA", pLines, 0)), (Lines{{0, 1}, {1, 1}}));
  // Cut where the width runs out; a single line break after a line is skipped.
  const u16 w = static_cast<u16>(TW("ABC"));
  // Three characters fit a line. "G" at 6 is ended by the break at 7, which is skipped, and "H"
  // starts at 8.
  EXPECT_EQ(Table(pLines, kcp_libTextWrap(w, F16, N, "ABCDEFG\nH", pLines, 0)),
            (Lines{{0, 3}, {3, 3}, {6, 1}, {8, 1}}));
}

TEST_F(KdxTest, WordWrap) {
  // The space at a break is dropped; a line break ends its line and counts in it.
  const u16 w = static_cast<u16>(TW("hello "));
  // The space at byte 5 belongs to neither line.
  EXPECT_EQ(Table(pLines, kcp_libTextWordWrap(static_cast<u16>(TW("hello")), F16, N, "hello world", pLines, 0)),
            (Lines{{0, 5}, {6, 5}}));
  // Unlike character wrap, the first line has length 3 because it counts the break.
  EXPECT_EQ(Table(pLines, kcp_libTextWordWrap(w, F16, N, "ab\ncd", pLines, 0)), (Lines{{0, 3}, {3, 2}}));
  // A word wider than the area is cut and goes on on the next line.
  const u16 w3 = static_cast<u16>(TW("abc"));
  EXPECT_EQ(Table(pLines, kcp_libTextWordWrap(w3, F16, N, "abcdefgh", pLines, 0)),
            (Lines{{0, 3}, {3, 3}, {6, 2}}));
  // A hyphenated word breaks after its hyphen.
  const u16 wh = static_cast<u16>(TW("well-kn"));
  // Seven characters would fit, but the line ends after the hyphen at 5 bytes and the rest of the
  // word stays together.
  EXPECT_EQ(Table(pLines, kcp_libTextWordWrap(wh, F16, N, "well-known", pLines, 0)), (Lines{{0, 5}, {5, 5}}));
}

TEST_F(KdxTest, AreaNarrowerThanACharacterTakesOnePerLine) {
  // The accented letter is two bytes and stays whole, hence the length 2 of the last line.
  EXPECT_EQ(Table(pLines, kcp_libTextWrap(1, F16, N, "ab\xC3\xA9", pLines, 0)),
            (Lines{{0, 1}, {1, 1}, {2, 2}}));
  EXPECT_EQ(Table(pLines, kcp_libTextWordWrap(1, F16, N, "ab c", pLines, 0)).size(), 4u);
  kdxTextStyle_t st = Style(KDX_TEXTWRAP_NONE);
  // A width of 0 must still give one line.
  EXPECT_EQ(kcp_Wrap(0, &st, "ab", pLines), 1);
}

TEST_F(KdxTest, WrapStopsAtTheWorkTable) {
  const std::string many(5000, '\n');
  // More breaks than the work table has entries. Each line is one byte, so the last entry's offset
  // equals its index.
  EXPECT_EQ(kcp_libTextWrap(100, F16, N, many.c_str(), pLines, 0), KDX_MAX_LINES);
  EXPECT_EQ(pLines[KDX_MAX_LINES - 1].offset, KDX_MAX_LINES - 1);
  const std::string words(9000, 'a');
  EXPECT_EQ(kcp_libTextWordWrap(1, F16, N, words.c_str(), pLines, 0), KDX_MAX_LINES);
}

TEST_F(KdxTest, BottomWeightPacksTheLastLineFull) {
  const u8 dial = KRE_FONTSIZE_DIAL_SMALL;
  const u16 w = 124;
  // Digits that fit one line. The counts below include less than a line, and 32 next to 33 to vary
  // the remainder.
  const u16 per = static_cast<u16>(w / kreGetFontWidthNew(dial, N, '5'));
  for (size_t digits : {8u, 18u, 32u, 33u}) {
    const std::string s(digits, '5');
    const u16 nb = kcp_libTextWrap(w, dial, N, s.c_str(), pLines, KDX_TEXTWEIGHT_BOTTOM);
    // Rounded up: if ten digits fitted, 33 would need four lines.
    ASSERT_EQ(nb, (digits + per - 1) / per) << digits;
    const Lines l = Table(pLines, nb);
    // The last line must be full, or hold the whole string if that is shorter; any shortage falls
    // on earlier lines.
    EXPECT_EQ(l.back().second, std::min<size_t>(digits, per)) << digits;
    EXPECT_EQ(l.back().first + l.back().second, digits);
    EXPECT_EQ(l.front().first, 0);
    // The lengths must add up to the digit count, so no digit is lost or shown twice.
    u32 sum = 0;
    for (auto [o, n] : l) sum += n;
    EXPECT_EQ(sum, digits);
  }
}

TEST_F(KdxTest, OneLineDispatcher) {
  const u16 w = static_cast<u16>(TW("abc"));
  kdxTextStyle_t st = Style(KDX_TEXTWRAP_NONE);
  EXPECT_EQ(Table(pLines, kcp_Wrap(w, &st, "abcdef", pLines)), (Lines{{0, 3}}));
  st.wrap = KDX_TEXTWRAP_SHIFT;
  // The shift form takes one character more than fits, 4 instead of 3.
  EXPECT_EQ(Table(pLines, kcp_Wrap(w, &st, "abcdef", pLines)), (Lines{{0, 4}}));
  st.wrap = KDX_TEXTWRAP_TOGGLE;
  EXPECT_EQ(Table(pLines, kcp_Wrap(w, &st, "abcdef", pLines)), (Lines{{0, 3}}));
  st = Style(KDX_TEXTWRAP_NONE, 0, KDX_TEXTWEIGHT_BOTTOM);
  // With bottom weight the single line shows the end of the string: bytes 3 to 5.
  EXPECT_EQ(Table(pLines, kcp_Wrap(static_cast<u16>(w + 1), &st, "abcdef", pLines)), (Lines{{3, 3}}));
  EXPECT_EQ(kcp_Wrap(w, &st, "", pLines), 0);
}

// ---------------------------------------------------------------- text objects

TEST_F(KdxTest, TextObjectsAndTheirOneLineForms) {
  const s32 free0 = Free();
  const std::string text = "alpha beta gamma delta epsilon";
  // Just wide enough for the first two words, so the text wraps to several lines; a height of 48
  // holds three lines of 16.
  const u16 w = static_cast<u16>(TW("alpha beta"));
  const Position_t area{0, 0, w, 48};
  {
    kdxText_t t = Obj(text);
    kdxTextStyle_t st = Style(KDX_TEXTWRAP_WORDWRAP);
    // The return value names the one-line form that was applied, and 0 means none.
    EXPECT_EQ(kcp_MakeTextObj(area, &st, &t), 0);
    ASSERT_GE(t.textinfo.nb_lines, 3);
    EXPECT_EQ(t.scrollinfo.lines_per_page, 3);
    EXPECT_EQ(t.scrollinfo.FlagScroll, t.textinfo.nb_lines > 3);
    kcp_ReleaseTextObj(&t);
    EXPECT_EQ(t.textinfo.data, nullptr);
  }
  {
    // Line 0 cut 3 bytes before its end and ended by a single ".".
    kdxText_t t = Obj(text);
    kdxTextStyle_t st = Style(KDX_TEXTWRAP_WORDWRAP | KDX_TEXTWRAP_ABBREV);
    EXPECT_EQ(kcp_MakeTextObj(area, &st, &t), KDX_TEXTWRAP_ABBREV);
    EXPECT_STREQ(t.textinfo.data, "alpha b.");
    EXPECT_EQ(t.textinfo.nb_lines, 1);
    EXPECT_EQ(Line(t, 0), "alpha b.");
    kcp_ReleaseTextObj(&t);
  }
  {
    kdxText_t t = Obj(text);
    kdxTextStyle_t st = Style(KDX_TEXTWRAP_WORDWRAP | KDX_TEXTWRAP_SHIFT);
    EXPECT_EQ(kcp_MakeTextObj(area, &st, &t), KDX_TEXTWRAP_SHIFT);
    // Three spaces separate the end from the start when the text runs round. The line length is 5
    // more than the original 30 bytes: 33 stored bytes plus 2, which ChangeTextShift needs to
    // accept the object.
    EXPECT_EQ(std::string(t.textinfo.data), text + "   ");
    EXPECT_EQ(t.textinfo.lines[0].length, text.size() + 5);
    EXPECT_EQ(t.scrollinfo.FlagShift, 1);
    // One step moves the first character to the end.
    ChangeTextShift(KDX_TEXTWRAP_SHIFT, &t);
    EXPECT_EQ(std::string(t.textinfo.data), text.substr(1) + "   a");
    kcp_ReleaseTextObj(&t);
  }
  {
    kdxText_t t = Obj(text);
    kdxTextStyle_t st = Style(KDX_TEXTWRAP_WORDWRAP | KDX_TEXTWRAP_TOGGLE);
    EXPECT_EQ(kcp_MakeTextObj(area, &st, &t), KDX_TEXTWRAP_TOGGLE);
    EXPECT_EQ(t.scrollinfo.lines_per_page, 1);
    const u16 nb = t.textinfo.nb_lines;
    for (u16 i = 1; i < nb; ++i) ChangeTextShift(KDX_TEXTWRAP_TOGGLE, &t);
    EXPECT_EQ(t.scrollinfo.dsp_line, nb - 1);
    ChangeTextShift(KDX_TEXTWRAP_TOGGLE, &t);  // the last line goes back to 0
    EXPECT_EQ(t.scrollinfo.dsp_line, 0);
    kcp_ReleaseTextObj(&t);
  }
  {
    // A single line keeps no one-line form.
    kdxText_t t = Obj("ab");
    kdxTextStyle_t st = Style(KDX_TEXTWRAP_WORDWRAP | KDX_TEXTWRAP_ABBREV);
    EXPECT_EQ(kcp_MakeTextObj(area, &st, &t), 0);
    EXPECT_STREQ(t.textinfo.data, "ab");
    kcp_ReleaseTextObj(&t);
  }
  // Replacing the data for a one-line form must release the old block, otherwise clusters would be
  // missing here.
  EXPECT_EQ(Free(), free0);
}

TEST_F(KdxTest, SlidingForm) {
  kdxTextStyle_t st = Style(KDX_TEXTWRAP_WRAP | KDX_TEXTWRAP_SLIDING);
  {
    // Wider than 256 pixels: what fits in 241 and "...".
    const std::string text(60, 'm');
    kdxText_t t = Obj(text);
    ASSERT_GT(TW(text), 256);
    EXPECT_EQ(kcp_MakeTextObj(Position_t{0, 0, 100, 16}, &st, &t), KDX_TEXTWRAP_SLIDING);
    // Whole characters within 241 pixels; the three dots are added after them.
    const size_t keep = 241 / W('m');
    EXPECT_EQ(std::string(t.textinfo.data), std::string(keep, 'm') + "...");
    EXPECT_EQ(t.textinfo.nb_lines, 1);
    EXPECT_EQ(t.scrollinfo.FlagShift, 1);
    // The distance the text has to travel: its width, dots included, less the 100 pixels of the
    // area.
    EXPECT_EQ(t.scrollinfo.MaxSlidingWidth, TW(t.textinfo.data) - 100);
    // Steps run up to the width, then restart at 1 - width.
    t.scrollinfo.slidingpos = t.scrollinfo.MaxSlidingWidth;
    ChangeTextShift(KDX_TEXTWRAP_SLIDING, &t);
    EXPECT_EQ(t.scrollinfo.slidingpos, 1 - t.scrollinfo.MaxSlidingWidth);
    ChangeTextShift(KDX_TEXTWRAP_SLIDING, &t);
    EXPECT_EQ(t.scrollinfo.slidingpos, 2 - t.scrollinfo.MaxSlidingWidth);
    kcp_ReleaseTextObj(&t);
  }
  {
    // Two lines in a narrow area that fit a wide one: copied whole, not moved.
    kdxText_t t = Obj("abc\ndef");
    // A nonzero start value shows that laying out the object resets the position.
    t.scrollinfo.slidingpos = 5;
    EXPECT_EQ(kcp_MakeTextObj(Position_t{0, 0, 124, 16}, &st, &t), 0);
    EXPECT_STREQ(t.textinfo.data, "abc\ndef");
    EXPECT_EQ(t.scrollinfo.FlagShift, 0);
    EXPECT_EQ(t.scrollinfo.slidingpos, 0);
    kcp_ReleaseTextObj(&t);
  }
}

TEST_F(KdxTest, BottomAlignmentAndScrollingToAnIndex) {
  kdxText_t t = Obj("a\nb\nc\nd\ne");
  kdxTextStyle_t st = Style(KDX_TEXTWRAP_WRAP, KDX_ALIGN_BOTTOM);
  kcp_MakeTextObj(Position_t{0, 0, 100, 48}, &st, &t);
  ASSERT_EQ(t.textinfo.nb_lines, 5);
  // Five lines with three to a page leave 5 - 3 = 2 as the first line shown.
  EXPECT_EQ(t.scrollinfo.dsp_line, 2);  // lines 2 to 4 shown
  EXPECT_EQ(kdxGetDisplayStartLine(&t, 0), 0);
  EXPECT_EQ(t.scrollinfo.dsp_line, 0);
  EXPECT_EQ(kdxGetDisplayStartLine(&t, 8), 4);
  EXPECT_EQ(t.scrollinfo.dsp_line, 2);
  // At a line start: that line, or the one before in the dial format.
  EXPECT_EQ(kdxGetDisplayStartLine(&t, 4), 2);
  gv_kdxEditorFormat = 0x10;
  EXPECT_EQ(kdxGetDisplayStartLine(&t, 4), 1);
  kdxScrollbar_t sb{1, 0, 0, 0, 0};
  // The scrollbar takes its values from the scroll state the call above left behind.
  kcp_SetScrollbarWithText(&t, &sb);
  EXPECT_EQ(sb.Cur, 1);
  EXPECT_EQ(sb.FirstDsp, 1);
  EXPECT_EQ(sb.Total, 5);
  EXPECT_EQ(sb.nbDsp, 3);
  kcp_ReleaseTextObj(&t);

  // One line that is a window on the string moves with the index.
  t = Obj("0123456789");
  st = Style(KDX_TEXTWRAP_NONE);
  kcp_MakeTextObj(Position_t{0, 0, static_cast<u16>(TW("0123")), 16}, &st, &t);
  ASSERT_EQ(t.textinfo.nb_lines, 1);
  EXPECT_EQ(t.textinfo.lines[0].length, 4);
  kdxGetDisplayStartLine(&t, 7);
  // The window is four characters wide. To show index 7 it moves to bytes 4 to 7.
  EXPECT_EQ(t.textinfo.lines[0].offset, 4);
  kdxGetDisplayStartLine(&t, 2);
  // Index 2 lies left of the window, so the window now starts there.
  EXPECT_EQ(t.textinfo.lines[0].offset, 2);
  kcp_ReleaseTextObj(&t);
}

TEST_F(KdxTest, ScrolledLongDialStringIsMarked) {
  gv_kdxEditorFormat = 0x10;
  kdxTextStyle_t st = Style(KDX_TEXTWRAP_WRAP, 0, KDX_TEXTWEIGHT_BOTTOM, KRE_FONTSIZE_DIAL_SMALL);
  // The two lengths stand on either side of the limit: 33 digits stay unmarked, 34 get the mark.
  for (size_t digits : {33u, 34u}) {
    kdxText_t t = Obj(std::string(digits, '7'));
    kcp_MakeTextObj(Position_t{0, 0, 124, 22}, &st, &t);  // one line a page
    ASSERT_GT(t.textinfo.nb_lines, 1);
    const u16 last = static_cast<u16>(t.textinfo.nb_lines - 1);
    kdxGetDisplayStartLine(&t, static_cast<u16>(digits - 1));
    EXPECT_EQ(t.scrollinfo.dsp_line, last);
    // The mark overwrites the first digit of the line shown, in the object's own data.
    EXPECT_EQ(t.textinfo.data[t.textinfo.lines[last].offset], digits > 33 ? '.' : '7') << digits;
    kcp_ReleaseTextObj(&t);
  }
}

// ---------------------------------------------------------------- drawing

TEST_F(KdxTest, LineAlignment) {
  const kdxArea_t area{10, 20, 100, 16};
  const int tw = TW("Hi");
  struct Case {
    // Expected left edges inside an area that starts at 10 and is 100 wide.
    u16 align;
    int left;
  } cases[] = {{KDX_ALIGN_LEFT, 10}, {KDX_ALIGN_CENTER, 10 + (100 - tw) / 2}, {KDX_ALIGN_RIGHT, 10 + 100 - tw}};
  for (const Case& c : cases) {
    std::fill(vScreenMem, vScreenMem + 128 * 128, 0);
    kdxTextStyle_t st = Style(0, c.align);
    // The return value is the text width alone, without the indent.
    EXPECT_EQ(kdx_DisplayString(area, &st, "Hi", 0, 0, 0xFFFF, 0), tw);
    const auto [lo, hi] = InkColumns(0, 128);
    EXPECT_GE(lo, c.left) << c.align;
    // Ink may reach one column past the text width.
    EXPECT_LT(hi, c.left + tw + 1) << c.align;
  }
  // Another target draws nothing; a start past the end draws nothing.
  std::fill(vScreenMem, vScreenMem + 128 * 128, 0);
  kdxTextStyle_t st = Style(0);
  // Target 1 is not the screen drawn here, and start 5 lies beyond the two bytes of "Hi".
  kdx_DisplayString(area, &st, "Hi", 0, 0, 0xFFFF, 1);
  kdx_DisplayString(area, &st, "Hi", 5, 0, 0xFFFF, 0);
  EXPECT_EQ(InkColumns(0, 128).second, -1);
  // The loop stops at the first character that does not fit.
  EXPECT_EQ(kdx_DisplayString(kdxArea_t{0, 0, static_cast<u16>(W('H') + 1), 16}, &st, "Hi", 0, 0, 0xFFFF, 0),
            W('H'));
}

TEST_F(KdxTest, UnderlineStrikeAndBold) {
  const kdxArea_t area{0, 0, 128, 16};
  kdxTextStyle_t st = Style(0);
  st.fontmode = KRE_FONTMODE_UNDERLINE | KRE_FONTMODE_STRIKETHROUGH;
  const s16 adv = kdx_DisplayString(area, &st, "ii", 0, 0, 0x1234, 0);
  for (int x = 0; x < adv; ++x) {
    // For a 16-pixel font the underline is the last row, 15, and the strike-through row 16 / 2 =
    // 8. Both must run without gaps over the full advance, between the glyphs as well.
    EXPECT_EQ(vScreenMem[15 * 128 + x], 0x1234) << x;
    EXPECT_EQ(vScreenMem[8 * 128 + x], 0x1234) << x;
  }
  // Bold emulation: the glyph again one pixel to the right.
  std::fill(vScreenMem, vScreenMem + 128 * 128, 0);
  // Italic is the plain counterpart, as bold italic is made from a slanted glyph drawn twice.
  DisplayCh(area, F16, KRE_FONTSTYLE_ITALIC, 0, 'l', 0xFFFF, 0);
  const auto plain = InkColumns(0, 16);
  std::fill(vScreenMem, vScreenMem + 128 * 128, 0);
  DisplayCh(area, F16, KRE_FONTSTYLE_BOLDITALIC, 0, 'l', 0xFFFF, 0);
  const auto bold = InkColumns(0, 16);
  // The left edge stays and the right edge moves by exactly one column.
  EXPECT_EQ(bold.first, plain.first);
  EXPECT_EQ(bold.second, plain.second + 1);
}

TEST_F(KdxTest, DialFontColourCycleRunsAcrossLines) {
  const u8 dial = KRE_FONTSIZE_DIAL_SMALL;
  const u16 cw = kreGetFontWidthNew(dial, N, '8');
  kdxTextStyle_t st = Style(KDX_TEXTWRAP_WRAP, 0, 0, dial);
  // The colour of the first character of each drawn line.
  auto FirstColour = [&](int y) {
    // Scans 22 rows, the line height used here, and only the first character's width, so a
    // neighbour's colour cannot be picked up.
    for (int yy = y; yy < y + 22; ++yy)
      for (int x = 0; x < cw; ++x)
        if (vScreenMem[yy * 128 + x] != 0) return vScreenMem[yy * 128 + x];
    return u16{0};
  };
  gv_MonoFontColor = 1;
  kdxText_t t = Obj(std::string(26, '8'));
  // Thirteen characters a line equal one full colour cycle, so both lines must start in the same
  // colour.
  const u16 w = static_cast<u16>(13 * cw);
  kcp_MakeTextObj(Position_t{0, 0, w, 44}, &st, &t);
  ASSERT_EQ(t.textinfo.nb_lines, 2);
  ASSERT_EQ(t.textinfo.lines[1].offset, 13);
  kdxDisplayText(kdxArea_t{0, 0, w, 44}, &st, &t, 0, 0, 0, 0);
  // Position 0 gives (0 + 12) % 13 = 12, and position 13 gives 25 % 13 = 12 as well.
  EXPECT_EQ(FirstColour(0), gv_DialFontColor[12]);
  EXPECT_EQ(FirstColour(22), FirstColour(0));
  kcp_ReleaseTextObj(&t);

  // Plain colour, first single colour and last one: 2 reads entry 14, 10 reads entry 22.
  for (u8 m : {0, 2, 10}) {
    gv_MonoFontColor = m;
    std::fill(vScreenMem, vScreenMem + 128 * 128, 0);
    // The colour 0x1111 is passed to show that a dial font does not use it.
    kdx_DisplayString(kdxArea_t{0, 0, 128, 22}, &st, "8", 0, 0, 0x1111, 0);
    EXPECT_EQ(FirstColour(0), m == 0 ? 0xFFFF : gv_DialFontColor[12 + m]) << int(m);
  }
}

TEST_F(KdxTest, TextObjectDrawsItsVisibleLinesWithVerticalAlignment) {
  kdxText_t t = Obj("a\nb\nc\nd\ne");
  kdxTextStyle_t st = Style(KDX_TEXTWRAP_WRAP, KDX_ALIGN_TOP);
  kcp_MakeTextObj(Position_t{0, 0, 100, 48}, &st, &t);
  // Laid out for 48 pixels but drawn into 80, so three lines are shown with 32 pixels to spare.
  kdxDisplayText(kdxArea_t{0, 0, 100, 80}, &st, &t, 0, 0, 0xFFFF, 0);
  // Three lines of 16 pixels; nothing below 48.
  EXPECT_NE(InkColumns(0, 16).second, -1);
  EXPECT_NE(InkColumns(32, 48).second, -1);
  EXPECT_EQ(InkColumns(48, 128).second, -1);
  std::fill(vScreenMem, vScreenMem + 128 * 128, 0);
  st.align = KDX_ALIGN_BOTTOM;
  kdxDisplayText(kdxArea_t{0, 0, 100, 80}, &st, &t, 0, 0, 0xFFFF, 0);
  // Bottom alignment moves the block down by 80 - 48 = 32, and its last line fills rows 64 to 79.
  EXPECT_EQ(InkColumns(0, 32).second, -1);
  EXPECT_NE(InkColumns(64, 80).second, -1);
  kcp_ReleaseTextObj(&t);
}

TEST_F(KdxTest, SlidingTextIsCopiedFromItsStrip) {
  int sw = 0, sh = 0;
  // Screen 17 is the strip that belongs to screenID 1 below.
  u16* strip = dsc0_Buffer(17, &sw, &sh);
  ASSERT_NE(strip, nullptr);
  // Each pixel holds its column plus one, so a copied value tells which strip column it came from.
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) strip[y * sw + x] = static_cast<u16>(x + 1);
  kdxText_t t{};
  // The object has no data or lines; the sliding path must not need them.
  t.textinfo.nb_lines = 1;
  t.scrollinfo.FlagShift = 1, t.scrollinfo.screenID = 1, t.scrollinfo.slidingpos = -5;
  kdxTextStyle_t st = Style(KDX_TEXTWRAP_SLIDING);
  kdxDisplayText(kdxArea_t{10, 30, 40, 16}, &st, &t, 0, 0, 0, 0);
  // Position -5 starts at strip column 5, whose value is 6. The last column, 39 further on, comes
  // from column 44 and holds 45.
  EXPECT_EQ(vScreenMem[30 * 128 + 10], 6);
  EXPECT_EQ(vScreenMem[45 * 128 + 49], 45);
  // The copy is 16 rows high, 30 to 45, so row 46 stays background.
  EXPECT_EQ(vScreenMem[46 * 128 + 10], 0);
  t.scrollinfo.screenID = 4;  // no such strip: nothing
  std::fill(vScreenMem, vScreenMem + 128 * 128, 0);
  kdxDisplayText(kdxArea_t{10, 30, 40, 16}, &st, &t, 0, 0, 0, 0);
  EXPECT_EQ(InkColumns(0, 128).second, -1);
}

// ---------------------------------------------------------------- passwords

TEST_F(KdxTest, PasswordForms) {
  char* p = nullptr;
  const char* zh = "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97";  // three Chinese characters
  ASSERT_TRUE(kcp_ChangeDisplayData(&p, zh, 9, KDX_DSP_PASSWORD));
  // One star for each character, not for each of the 9 bytes, and a space at the end.
  EXPECT_STREQ(p, "*** ");
  // The form is a new pool block that the caller has to release.
  RtkReleaseMemory(p);
  ASSERT_TRUE(kcp_ChangeDisplayData(&p, "1234", 4, 0));
  EXPECT_STREQ(p, "1234 ");
  RtkReleaseMemory(p);
  kdxText_t t{};
  kcp_MakeAbcPasswordFormat(&t, "abc", 3, 3);  // the letter just typed shows
  EXPECT_STREQ(t.textinfo.data, "**c ");
  // Reuses the object made above, so the earlier text must be replaced.
  kcp_MakePasswordFormat(&t, "abc", 2);
  EXPECT_STREQ(t.textinfo.data, "** ");
  kcp_ReleaseTextObj(&t);
}

// ---------------------------------------------------------------- UTF-8 and UCS-2

TEST_F(KdxTest, Utf8Routines) {
  u16 c = 0;
  struct Case {
    const char* s;
    s32 n;
    u16 code;
  } one[] = {{"A", 1, 'A'}, {"\xC3\xA9", 2, 0xE9}, {"\xE2\x82\xAC", 3, 0x20AC}, {"\xF0\x9F", 1, ' '}, {"\x80", 1, ' '}};
  for (const Case& k : one) {
    EXPECT_EQ(UTF8DecodeOneChar(reinterpret_cast<const u8*>(k.s), &c), k.n) << k.s;
    EXPECT_EQ(c, k.code) << k.s;
  }
  u16 out[KDX_DECODE_MAX + 1];
  const std::string lots(400, 'x');
  // The output stops at KDX_DECODE_MAX characters, however long the input is.
  EXPECT_EQ(UTF8Decode(reinterpret_cast<const u8*>(lots.c_str()), out, 400), KDX_DECODE_MAX);
  EXPECT_EQ(UTF8Decode(reinterpret_cast<const u8*>("ab"), out, 0), 0);
  gv_kdxEditorT9Mode = 4;  // the editor's rule: other lead bytes are spaces
  // The lead byte 0xF0 becomes one space and "a" is decoded after it, which makes two characters.
  EXPECT_EQ(UTF8Decode(reinterpret_cast<const u8*>("\xF0" "a"), out, 2), 2);
  EXPECT_EQ(out[0], ' ');

  // Big-endian pairs, encoded in the same buffer: 6 bytes in, 6 bytes out, followed by a
  // terminator.
  u8 buf[16] = {0x00, 'A', 0x00, 0xE9, 0x20, 0xAC};
  UTF8Encode(buf, 6);
  EXPECT_STREQ(reinterpret_cast<char*>(buf), "A\xC3\xA9\xE2\x82\xAC");
  // A single byte is read as one character below 0x100.
  u8 one1[4] = {0xE9};
  UTF8Encode(one1, 1);
  EXPECT_STREQ(reinterpret_cast<char*>(one1), "\xC3\xA9");

  // 412 bytes of room: 137 three-byte characters, the 138th cut whole.
  std::vector<u8> big(3 * 300);
  for (int i = 0; i < 300; ++i) big[2 * i] = 0x4E, big[2 * i + 1] = 0x2D;
  // 137 characters of 3 bytes make 411 and the terminator fills the 412th; one more would need
  // 414.
  EXPECT_EQ(ConvUCS2UTF8(big.data(), 600), 411);
  EXPECT_EQ(strlenutf8(big.data(), 411), 137);
  EXPECT_EQ(big[411], 0);
  EXPECT_EQ(strlenutf8(reinterpret_cast<const u8*>("a\xC3\xA9\xE2\x82\xAC"), 6), 3);
  // The count stops at 160 even though 400 characters are given.
  EXPECT_EQ(strlenutf8(reinterpret_cast<const u8*>(lots.c_str()), 400), 160);
}

// ---------------------------------------------------------------- converters

TEST_F(KdxTest, GsmDisplayConverters) {
  struct Case {
    std::string in, out;
  } cases[] = {{"\x80" "A", "@A"}, {"\x24", "$"}, {"\xE5", "\xE2\x82\xAC"}, {"\xA8", "{"}, {"\x01", "\xC2\xA3"},
               {"\x1B", " "},       {"\xC1", "\xC3\x81"}};
  for (const Case& c : cases) {
    char buf[16] = {};
    std::memcpy(buf, c.in.data(), c.in.size());
    GsmToLcd(buf, static_cast<int>(c.in.size()));
    EXPECT_EQ(std::string(buf), c.out) << c.in;
  }
  // More than 414 characters are cut there.
  std::vector<char> big(3 * 500 + 1, 'a');
  GsmToLcd(big.data(), 500);
  EXPECT_EQ(std::strlen(big.data()), 414u);

  char at[4] = "@{";
  LcdToGsm(at, 2);
  EXPECT_EQ(static_cast<u8>(at[0]), 0x80);
  // The brace exists only as an escaped code, so it is stored as 0x80 + 0x28.
  EXPECT_EQ(static_cast<u8>(at[1]), 0xA8);
  EXPECT_EQ(at[2], 0);
  std::string lcd(400, 'b');
  lcd[323] = '\xC3';  // the 324th byte starts a character that would be cut
  lcd[324] = '\xA9';
  LcdToGsm(lcd.data(), 400);
  EXPECT_EQ(std::strlen(lcd.c_str()), 323u);

  u16 u[] = {'@', 'A', 0x4E2D};
  LcdToGsmUcs2(u, 3);
  EXPECT_EQ(u[0], 0x80);
  EXPECT_EQ(u[1], 'A');
  // A character outside the converted range passes through.
  EXPECT_EQ(u[2], 0x4E2D);

  // Three big-endian characters. The second is zero and must come out as "@" instead of ending the
  // text.
  char g[16] = {0x00, 0x24, 0x00, 0x00, 0x00, static_cast<char>(0xE5)};
  GsmToLcdUcs2(g, 6);
  EXPECT_STREQ(g, "$@\xE2\x82\xAC");

  // The bracket is ASCII but is refused; 0x100 lies outside the table's range.
  const u16 plain[] = {'a', 'Z', 0}, bracket[] = {'a', '[', 0}, wide[] = {0x100, 0};
  EXPECT_TRUE(ChkAllASCII(plain));
  EXPECT_FALSE(ChkAllASCII(bracket));
  EXPECT_FALSE(ChkAllASCII(wide));

  char ucs[8] = {};
  ConvAsc2Ucs("ab\xFF" "c", ucs, 8);
  EXPECT_EQ(std::string(ucs, 4), std::string("\0a\0b", 4));
  // The 0xFF ends the input, so "c" is not copied and this byte keeps its initial zero.
  EXPECT_EQ(ucs[4], 0);
  char asc[8] = {};
  ConvUcs2Asc("\x00x\x00y\x00\x00\x00z", asc, 8);
  EXPECT_STREQ(asc, "xy");
  // Cleared because the converter writes no terminator and the previous result would show through.
  std::memset(asc, 0, sizeof asc);
  ConvUcs2Asc("\x00x\xFF\xFF\x00z", asc, 6);
  EXPECT_STREQ(asc, "x");
  std::memset(asc, 0, sizeof asc);
  ConvUcs2Asc("\x00x\x00y", asc, 3);  // stops after 3 input bytes
  EXPECT_STREQ(asc, "x");
}

// ---------------------------------------------------------------- numbers and strings

TEST_F(KdxTest, NumberHelpers) {
  EXPECT_EQ(lk_atoi("  -12x"), -12);
  EXPECT_EQ(lk_atoi("+12"), 0);
  // Tab, carriage return, line feed and form feed are all skipped before the digits.
  EXPECT_EQ(lk_atoi("\t\r\n\f7"), 7);
  EXPECT_EQ(lk_atoi(""), 0);
  // Values out of range stop at the nearest limit instead of wrapping.
  EXPECT_EQ(lk_atoi("99999999999"), INT_MAX);
  EXPECT_EQ(lk_atoi("-99999999999"), INT_MIN);
  EXPECT_EQ(lk_atoi("-2147483648"), INT_MIN);
  char b[40];
  EXPECT_STREQ(lk_itoa(-305, b), "-305");
  EXPECT_STREQ(lk_itoa(0, b), "0");
  // INT_MIN has no positive counterpart in int, so this checks the unsigned magnitude.
  EXPECT_STREQ(lk_itoa(INT_MIN, b), "-2147483648");
  EXPECT_STREQ(lk__itoa(255, b, 16), "ff");
  EXPECT_STREQ(lk__itoa(-5, b, 2), "-101");
  // A radix below 2 gives an empty string.
  EXPECT_STREQ(lk__itoa(5, b, 1), "");
  EXPECT_STREQ(lk_dtoa(-255.9, b, 16), "ff");
  EXPECT_STREQ(lk_dtoa(0.5, b, 10), "0");
  // Too large for 32 bits, shown as a question mark.
  EXPECT_STREQ(lk_dtoa(1e30, b, 2), "?");
}

TEST_F(KdxTest, StringHelpers) {
  EXPECT_EQ(PhoneBookStrcmp("abc", "abd"), -1);
  EXPECT_EQ(PhoneBookStrcmp("ab", "abc"), -1);
  EXPECT_EQ(PhoneBookStrcmp("\xE9", "z"), 1);  // unsigned bytes
  EXPECT_EQ(sth_strcmp("same", "same"), 0);
  char up[16];
  upcase(up, "aZ9\xE9q");
  EXPECT_STREQ(up, "AZ9\xE9Q");
  // Lengths on both sides of the limit: 32 stays whole, 33 is cut to 29 and dots.
  std::string s32(32, 'x'), s33(33, 'y');
  TrimStringByMaxValue(s32.data());
  EXPECT_EQ(std::strlen(s32.c_str()), 32u);
  TrimStringByMaxValue(s33.data());
  EXPECT_STREQ(s33.c_str(), (std::string(29, 'y') + "...").c_str());
  // A character across byte 29 is kept whole or not at all.
  std::string u = std::string(28, 'a') + "\xC3\xA9" + std::string(10, 'b');
  // The two-byte character occupies bytes 28 and 29, so the cut moves from 29 back to 28 and the
  // result is 31 bytes long.
  TrimStringByMaxValue(u.data());
  EXPECT_STREQ(u.c_str(), (std::string(28, 'a') + "...").c_str());
}

TEST_F(KdxTest, OneLineObjects) {
  const s32 free0 = Free();
  kdxText_t t = Obj("short");
  EXPECT_EQ(MakeTextObj(Position_t{0, 0, 128, 16}, &t, 7), 0);
  EXPECT_EQ(t.scrollinfo.FlagShift, 0);
  EXPECT_EQ(t.textinfo.nb_lines, 1);
  // The same object is measured again in a narrower area; the text is unchanged and only the shift
  // flag differs.
  EXPECT_EQ(MakeTextObj(Position_t{0, 0, 10, 16}, &t, 7), 0);
  EXPECT_EQ(t.scrollinfo.FlagShift, 1);
  ReleaseTextObj(&t);

  t = Obj("a text far too long for the marquee window");
  EXPECT_TRUE(lk_MakeShiftTextObj(Position_t{0, 0, 60, 16}, &t, 7));
  EXPECT_STREQ(t.textinfo.data, "a text far too long for the marquee window - ");
  // The line is two longer than the text with its " - " separator, which is what marks it as a
  // marquee.
  EXPECT_EQ(t.textinfo.lines[0].length, std::strlen(t.textinfo.data) + 2);
  ReleaseTextObj(&t);
  t = Obj("fits");
  EXPECT_FALSE(lk_MakeShiftTextObj(Position_t{0, 0, 60, 16}, &t, 7));
  ReleaseTextObj(&t);
  kdxText_t e{};
  // An object without data is refused before anything is allocated.
  EXPECT_FALSE(lk_MakeShiftTextObj(Position_t{0, 0, 60, 16}, &e, 7));
  EXPECT_FALSE(LinkTextObj(&e, nullptr));
  // Covers both outcomes: the marquee's replaced text and new line table, and the object that was
  // left as it was.
  EXPECT_EQ(Free(), free0);
}

}  // namespace
