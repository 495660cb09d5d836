// Text objects: styles and global colours, layout, sliding screens and
// widget timers, key scrolling, the one-call display and the release.
#include <algorithm>
#include <cstring>
#include <string>

#include "lk9dsptext.h"
#include "looktest.h"

using namespace looktest;

// The editor process and the display are not on the rig: the keyboard
// configuration is kept here and the refreshes are recorded.
void lk2_set_keyboard(u8 vp_Config) { gv_KbdConfig = vp_Config; }
// The text is matched whole by the tests, so x, y, w and h stay in this order with bare commas.
// The last two parameters are dropped from the record.
void lk4_9LcdInvalidate(s16 x, s16 y, s16 w, s16 h, u8, u8) {
  g_Calls.push_back("refresh " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," +
                    std::to_string(h));
}

namespace {

// The fixture owns six text objects. Their blocks must go back before LookTest::TearDown runs,
// because that one compares the free pool clusters with the count taken at set-up.
class TextObj : public LookTest {
 protected:
  void SetUp() override {
    LookTest::SetUp();
    // These globals outlive a test. A screen flag left at 1 would shift the numbers that the
    // sliding test expects to start at 0, and a left-over pattern would select other style rows.
    LcdPattern = 0;
    std::memset(fScreenID, 0, sizeof fScreenID);
    lk2_InitTimer();
    din3_GdClearReports();
  }
  void TearDown() override {
    // Slots that were never displayed and slots a test has already destroyed pass through here
    // too, so destroying has to accept a zeroed object and a second call.
    for (t_DspText& t : objs_) lk_DspText_TextDestroy(&t);
    LookTest::TearDown();
  }
  // No line feed follows the last number, so Lines(3) is "1\n2\n3" and counts as three lines.
  static std::string Lines(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += std::to_string(i) + (i < n ? "\n" : "");
    return s;
  }
  t_DspText objs_[6] = {};
};

TEST_F(TextObj, PatternStylesTakeTheRowAfterThemOnTheLightPattern) {
  // Styles 1, 5, 28 and 34 move one row down on pattern 1: style 28 reads row 29. Style 5 stays on
  // row 5 on pattern 0, and rows 0 and 6 stay themselves even on pattern 1.
  struct Case {
    u8 style, pattern, row;
  } cases[] = {{5, 0, 5}, {5, 1, 6}, {28, 1, 29}, {34, 1, 35}, {1, 1, 2}, {1, 0, 1}, {6, 1, 6}, {0, 1, 0}};
  for (const Case& c : cases) {
    LcdPattern = c.pattern;
    t_DspTextExtInfo e{}, want{};
    lk_GetDspTextExtInfo(&e, c.style);
    // The wanted background comes through the same call, not from the raw table, because a table
    // colour may be an index that is resolved on the way. This relies on the target row not being
    // shifted again.
    lk_GetDspTextExtInfo(&want, c.row);
    EXPECT_EQ(e.ExtType, ga_DspTextExtInfoTable[c.row].ExtType) << int{c.style};
    EXPECT_EQ(e.BG_Color, want.BG_Color) << int{c.style};
    EXPECT_EQ(e.TotalPos.h, ga_DspTextExtInfoTable[c.row].TotalPos.h) << int{c.style};
  }
  LcdPattern = 1;
  t_DspTextExtInfo e{};
  lk_GetDspTextExtInfo(&e, 5);
  EXPECT_EQ(e.BG_Color, 0xFFFF) << "row 6: white background";
}

TEST_F(TextObj, GlobalColourIndicesResolveWhenTheStyleIsTaken) {
  // Four different values, so that an index resolved to the wrong global shows up.
  ReportColor = 0x1234, TextBlackWhite = 0x4321, OrgColor12 = 0x0ABC, PB_NumDispColor = 0x7777;
  // Index 0xFF20 depends on the pattern: 0x2965 on pattern 0, 0xFFFF on pattern 2.
  EXPECT_EQ(lk_GetGlobalColor(0xFF20), 0x2965);
  LcdPattern = 2;
  EXPECT_EQ(lk_GetGlobalColor(0xFF20), 0xFFFF);
  EXPECT_EQ(lk_GetGlobalColor(0xFF1B), 0xFE09);
  EXPECT_EQ(lk_GetGlobalColor(0xFF1E), 0x7777);
  EXPECT_EQ(lk_GetGlobalColor(0xFF21), 0x0ABC);
  // 0x1234 is a plain colour, yet the answer is OrgColor12. The style call must therefore keep
  // plain colours away from this function, which the last check covers with style 2.
  EXPECT_EQ(lk_GetGlobalColor(0x1234), 0x0ABC);
  t_DspTextExtInfo e{};
  lk_GetDspTextExtInfo(&e, 0);
  EXPECT_EQ(e.BG_Color, 0x1234);
  EXPECT_EQ(e.TXT_Color, 0x4321);
  lk_GetDspTextExtInfo(&e, 2);
  EXPECT_EQ(e.TXT_Color, 0x0000) << "plain colours stay";
}

TEST_F(TextObj, AFramedStyleWithABarGivesItsTextAndBarAreas) {
  t_DspText& t = objs_[0];
  lk_SetDspText(&t, 3, "hello");
  MakeDspTextComData(&t);
  EXPECT_EQ(t.DspTextExtInfo.TotalPos.y, 20);
  // The bar adjoins the text: 4 + 118 = 122, with the same top and height.
  const Position_t text{4, 22, 118, 86}, bar{122, 22, 4, 86};
  EXPECT_EQ(0, std::memcmp(&t.TextPos, &text, sizeof text));
  EXPECT_EQ(0, std::memcmp(&t.ScrollbarPos, &bar, sizeof bar));
  EXPECT_EQ(t.Scrollbar.Type, 2);
  EXPECT_EQ(t.Scrollbar.Total, 1);
  EXPECT_STREQ(t.Text.textinfo.data, "hello") << "the layout's added blank is cut";
  // Only that blank: the text's own last character stays, whatever it is.
  for (const char* s : {"a", "1\n2", "ends with a blank ", "\xC3\xA9", "line feed\n"}) {
    // One object serves all the strings, so each round destroys it before the next text is set.
    t_DspText& v = objs_[2];
    lk_SetDspText(&v, 3, s);
    MakeDspTextComData(&v);
    EXPECT_STREQ(v.Text.textinfo.data, s);
    lk_DspText_TextDestroy(&v);
  }

  t_DspText& u = objs_[1];
  lk_SetDspText(&u, 24, "x");
  MakeDspTextComData(&u);
  const Position_t text2{6, 22, 118, 16}, none{0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(&u.TextPos, &text2, sizeof text2));
  EXPECT_EQ(0, std::memcmp(&u.ScrollbarPos, &none, sizeof none));
}

TEST_F(TextObj, KeysScrollTenLinesFourAPageAndWrapAtBothEnds) {
  gv_KbdConfig = KBD_NORMAL;
  t_DspText& t = objs_[0];
  // The box is four font heights tall, which gives a page of four lines whatever the font
  // measures.
  const u16 fh = kreGetFontHeight(3);
  lk_TextDisplay(0, 20, 128, static_cast<u16>(4 * fh), 0, &t, 0, Lines(10).c_str(), 1);
  ASSERT_EQ(t.Text.textinfo.nb_lines, 10);
  ASSERT_EQ(t.Text.scrollinfo.lines_per_page, 4);
  EXPECT_EQ(gv_KbdConfig, KBD_DSP_TEXT);
  EXPECT_EQ(t.stObj[0] + t.stObj[1] + t.stObj[2], 0) << "all drawn";
  EXPECT_EQ(g_Calls.back(), "refresh 0,20,128," + std::to_string(4 * fh));
  EXPECT_EQ(lk_MoveText(&t, 4), 4);
  EXPECT_EQ(t.Text.scrollinfo.dsp_line, 6) << "lines 7 to 10";
  EXPECT_EQ(t.Scrollbar.FirstDsp, 6);
  EXPECT_EQ(lk_MoveText(&t, 5), 5);
  EXPECT_EQ(t.Text.scrollinfo.dsp_line, 0) << "down on the last page: the top";
  EXPECT_EQ(lk_MoveText(&t, 5), 5);
  EXPECT_EQ(t.Text.scrollinfo.dsp_line, 1);
  EXPECT_EQ(lk_MoveText(&t, 7), 0);
  EXPECT_EQ(t.Text.scrollinfo.dsp_line, 1);

  // Two lines fit on the page of four, so there is nothing to scroll and both keys come back as 0,
  // unused.
  t_DspText& s = objs_[1];
  lk_TextDisplay(0, 20, 128, static_cast<u16>(4 * fh), 0, &s, 0, Lines(2).c_str(), 0);
  EXPECT_EQ(lk_MoveText(&s, 4), 0) << "shorter than its page";
  EXPECT_EQ(s.Text.scrollinfo.dsp_line, 0);
  EXPECT_EQ(lk_MoveText(&s, 5), 0);
}

TEST_F(TextObj, SlidingTextsTakeOneOfFourScreensAndATimer) {
  // Sixty wide letters cannot fit in a box of 40 pixels, which is what makes the text slide.
  const std::string wide(60, 'W');
  for (int i = 0; i < 5; ++i) {
    t_DspText& t = objs_[i];
    lk_TextDisplay(0, 0, 40, 16, 0, &t, 37, wide.c_str(), 0);
    if (i < 4) {
      EXPECT_EQ(t.Text.scrollinfo.screenID, i);
      EXPECT_EQ(fScreenID[i], 1);
      EXPECT_NE(t.TxtTimerID, 0u);
    } else {
      EXPECT_EQ(t.TxtTimerID, 0u) << "no screen left: no sliding, no timer";
    }
  }
  // Counts the occupied timer entries: one for each of the four sliding texts, none for the fifth.
  u8 used = 0;
  for (u32 c : lk2_TimerList) used = static_cast<u8>(used + (c != 0));
  EXPECT_EQ(used, 4);
  for (t_DspText& t : objs_) lk_DspText_TextDestroy(&t);
  for (u32 c : lk2_TimerList) EXPECT_EQ(c, 0u) << "destroy releases the widget timer";
  EXPECT_EQ(objs_[0].SrcData, nullptr);
}

TEST_F(TextObj, StyleTwentySixCentresOneLineForChineseTextInALowBox) {
  const u16 fh = kreGetFontHeight(3);
  // The centring below is only tested if the line is taller than the box of 12.
  ASSERT_GT(fh, 12);
  t_DspText& t = objs_[0];
  lk_TextDisplay(10, 50, 100, 12, 0, &t, 26, "\xE4\xB8\xAD\xE6\x96\x87", 0);
  EXPECT_EQ(t.DspTextExtInfo.TotalPos.h, fh);
  // The difference is negative, so the box moves up as it grows: a font height of 16 would give y
  // = 50 - 2 = 48.
  EXPECT_EQ(t.DspTextExtInfo.TotalPos.y, 50 + (12 - fh) / 2);
  // The mask keeps two alignment bits: the Chinese text has 0x0800 set and 0x0200 clear, the Latin
  // text below the reverse.
  EXPECT_EQ(t.DspTextExtInfo.TextStyle.align & 0x0A00, 0x0800);
  EXPECT_EQ(CurTextStyleAlign, 0);

  t_DspText& l = objs_[1];
  lk_TextDisplay(10, 50, 100, 12, 0, &l, 26, "Latin", 0);
  EXPECT_EQ(l.DspTextExtInfo.TotalPos.h, 12);
  EXPECT_EQ(l.DspTextExtInfo.TextStyle.align & 0x0A00, 0x0200);
}

TEST_F(TextObj, ATextNoPoolBlockHoldsLeavesAnEmptyObjectAndAReport) {
  // The length also exceeds 16 bits. Cut to a u16 it would be 70000 - 65536 = 4464, a request that
  // could wrongly succeed.
  const std::string huge(70000, 'a');
  t_DspText& t = objs_[0];
  lk_TextDisplay(0, 20, 128, 90, 0, &t, 0, huge.c_str(), 0);
  EXPECT_EQ(t.SrcData, nullptr);
  EXPECT_EQ(t.Text.textinfo.nb_lines, 0);
  EXPECT_EQ(Reports(), "2:86030202 ");
}

// An image record: its rectangle filled with its background unless the
// operation is 7 on white, a one-pixel outline with bit 0x10, nothing off
// the main screen.
TEST_F(TextObj, ImagesFillTheirRectangleOutlineWithBitFourAndStayOffOtherTargets) {
  PB_SearchOutLineColorExt = 0xF800;
  // The frame is stored row by row, 128 pixels each.
  const auto At = [](int x, int y) { return vScreenMem[y * 128 + x]; };
  t_DspImage r{};
  r.s_Pos = {10, 20, 30, 40};
  r.v_BkColor = 0x1234;
  r.v_mode = 0x10;
  for (const u8 vl_Target : {u8{1}, u8{0}}) {
    // Blackened before each call, so that a coloured pixel can only come from the call under test.
    std::fill(vScreenMem, vScreenMem + 128 * 128, 0x0000);
    r.v_Target = vl_Target;
    EXPECT_EQ(lk9_image_display(&r), 0);
    EXPECT_EQ(At(25, 40), vl_Target == 0 ? 0x1234 : 0x0000);
    EXPECT_EQ(At(15, 20), vl_Target == 0 ? 0xF800 : 0x0000) << "top line";
    EXPECT_EQ(At(15, 60), vl_Target == 0 ? 0xF800 : 0x0000) << "line at y + h";
    EXPECT_EQ(At(10, 30), vl_Target == 0 ? 0xF800 : 0x0000) << "left line";
    EXPECT_EQ(At(40, 30), vl_Target == 0 ? 0xF800 : 0x0000) << "line at x + w";
  }
  std::fill(vScreenMem, vScreenMem + 128 * 128, 0x0000);
  // The target is still 0 from the loop's last round, so an empty rectangle is due to the
  // operation and not to the target.
  r.v_rop = 7, r.v_BkColor = 0xFFFF, r.v_mode = 0;
  lk9_image_display(&r);
  EXPECT_EQ(At(25, 40), 0x0000) << "operation 7 on white: no fill";
  EXPECT_EQ(At(15, 20), 0x0000) << "no outline without bit 0x10";
}

}  // namespace
