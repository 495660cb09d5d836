// Pop-ups and the input box on the kernel fixture: the frame's keys, report
// texts, tones and lights, confirmations, the time report and position
// strip; input-box layout, dial fonts, cursor cells, blink and line moves;
// golden pictures through the panel transfer into the LCD stand-in.
#include <functional>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "bnx.h"
#include "din3gd.h"
#include "hostbus.h"
#include "hostlcd.h"
#include "hsc.h"
#include "lookgolden.h"
#include "longnames.h"
#include "lk4int.h"
#include "lk5menu.h"
#include "lk5popup.h"
#include "lk6ctx.h"
#include "lk8input.h"
#include "lk8report.h"
#include "lk8text.h"
#include "t9glue.h"
#include "rtke.h"
#include "rtkmsgtest.h"
#include "settings.h"
#include "shell.h"

// ---- spies: the melody start, the lights, key tones
std::vector<std::string> g_Tones;
int g_Lights;
void hmel1_20SendStartMessage(u8 id, u8 level, u8 prio, u8, u32, u8) {
  g_Tones.push_back(std::to_string(id) + "/" + std::to_string(level) + "/" + std::to_string(prio));
}
void lk4_BackLight(u8, u16, bool) { ++g_Lights; }
void generate_key_tone(u8 id) { g_Tones.push_back("key " + std::to_string(id)); }
u8 IsTraceEnable() { return 0; }

namespace {

using Screen = std::vector<u16>;
Screen Shot() { return Screen(vScreenMem, vScreenMem + 128 * 128); }

using longnames::LongNames;
using longnames::WholeUtf8;
u16 Width(const char* s) {
  return static_cast<u16>(kreGetTextWidth(KRE_FONTSIZE_16, 0, reinterpret_cast<const u8*>(s), 0, 0));
}
// A label of ASCII letters at least vp_Px pixels wide in the key font.
std::string Label(u16 vp_Px) {
  std::string s;
  while (Width(s.c_str()) < vp_Px) s += 'm';
  return s;
}

class LookPopupTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    hostlcd_Reset();
    ASSERT_TRUE(hostlcd_AttachBus());
    lcd_SetWorkingScreen(0);
    Skin(0);
    NewScreen();
    gs_look.v_flag = 0;
    g_Tones.clear(), g_Lights = 0;
    gs_Editor = {};
    gv_phonenumlong_flag = 0, gv_call_on_rec = 0, keytone_volume = 3;
  }
  void TearDown() override {
    lk_DestroyConfirmText();
    InputBox_Destroy(&gs_Editor.s_InputBox);
    hostbus_Reset();
  }
  static u32 Free() {
    u32 n = 0;
    for (const t_RtkPoolDesc& d : a_PoolDescTable) n += static_cast<u32>(d.v_NbCluster - d.v_NeededClusters);
    return n;
  }
  // A new screen: the running context's widgets (titles) let go.
  static void NewScreen() {
    std::memset(gs_look.s_me.a_RestoreProc, 0, sizeof gs_look.s_me.a_RestoreProc);
    std::fill(vScreenMem, vScreenMem + 128 * 128, 0);
  }
  static void Skin(u8 p) {
    LcdPattern = p;
    GetMenuColor();
  }
  static void Golden(const std::string& name) { lookgolden::Expect(name); }
};

// ---------------------------------------------------------------- pop-ups

TEST_F(LookPopupTest, ExitKeyReadsBackOnlyAfterAnAcceptKey) {
  const char* ok = lk_get_sofk(72);
  ASSERT_STREQ(ok, "OK");
  const char* back = lk_get_sofk(14);
  struct Case {
    const char* left;
    const char* right;  // what the right key must look like
  } cases[] = {{ok, back}, {lk_get_sofk(12), back}, {"Cancel", nullptr}, {"Okay", nullptr}};
  for (const Case& c : cases) {
    NewScreen();
    lk_DrawPopup("Title", c.left, 0, nullptr, SK_EXIT);
    const Screen got = Shot();
    NewScreen();
    lk_DrawPopup("Title", c.left, 0, c.right, 0);
    EXPECT_EQ(got, Shot()) << c.left;
  }
  // A left exit icon is dropped.
  lk_DrawPopup(nullptr, nullptr, SK_EXIT, nullptr, 0);
  const Screen none = Shot();
  lk_DrawPopup(nullptr, nullptr, 0, nullptr, 0);
  EXPECT_EQ(none, Shot());
}

TEST_F(LookPopupTest, WideKeysAreCutTo45PixelsAndADot) {
  const std::string l60 = Label(60), r55 = Label(55), l50 = Label(45), r40 = Label(40);
  ASSERT_GT(Width(l60.c_str()) + Width(r55.c_str()), 100);
  char lc[48], rc[48];
  lk_PackedString(lc, sizeof lc, l60.c_str(), 45, KRE_FONTSIZE_16, 0, ".");
  lk_PackedString(rc, sizeof rc, r55.c_str(), 45, KRE_FONTSIZE_16, 0, ".");
  ASSERT_LT(std::strlen(lc), l60.size());
  lk_DrawPopup("T", l60.c_str(), 0, r55.c_str(), 0);
  const Screen cut = Shot();
  lk_DrawPopup("T", lc, 0, rc, 0);
  EXPECT_EQ(cut, Shot());
  // Keys that add up to 100 pixels or less stay whole.
  ASSERT_LE(Width(l50.c_str()) + Width(r40.c_str()), 100);
  lk_PackedString(lc, sizeof lc, l50.c_str(), 45, KRE_FONTSIZE_16, 0, ".");
  lk_DrawPopup("T", l50.c_str(), 0, r40.c_str(), 0);
  const Screen whole = Shot();
  lk_DrawPopup("T", lc, 0, r40.c_str(), 0);
  EXPECT_NE(whole, Shot());
}

TEST_F(LookPopupTest, ReportTextsAndModes) {
  DisplayReport(REPORTTYPE_SAVE, "Done\n ", 0, REPORT_DSP_ALL);
  EXPECT_STREQ(DspReportStr, "Done");
  const Screen trimmed = Shot();
  DisplayReport(REPORTTYPE_SAVE, "Done", 0, REPORT_DSP_ALL);
  EXPECT_EQ(trimmed, Shot());
  gv_phonenumlong_flag = 1;
  DisplayReport(REPORTTYPE_INFO, "0123456789", 0, REPORT_DSP_ALL);
  EXPECT_STREQ(DspReportStr, "0123456789\n");
  EXPECT_EQ(gv_phonenumlong_flag, 0);
  // A network text of 600 bytes of two-byte characters: cut at 512 on a
  // whole character.
  std::string ussd;
  for (int i = 0; i < 300; ++i) ussd += "\xC3\xA9";
  DisplayReport(REPORTTYPE_SS, ussd.c_str(), 0, REPORT_DSP_ALL);
  EXPECT_EQ(std::strlen(DspReportStr), 512u);
  // dspmode 1 draws nothing.
  std::fill(vScreenMem, vScreenMem + 128 * 128, 0x1234);
  const Screen before = Shot();
  DisplayReport(REPORTTYPE_ERROR, "Error", 0, 1);
  DisplayReportMore(REPORTTYPE_ERROR, "a", "b", "c", 1);
  EXPECT_EQ(before, Shot());
}

// A text of two lines (a released call's result and number) has each on a
// line of its own, not run together on one.
TEST_F(LookPopupTest, ReportTextOfTwoLines) {
  DisplayReport(REPORTTYPE_INFO, "Call ended1002", 0, REPORT_DSP_ALL);
  const Screen one = Shot();
  NewScreen();
  DisplayReport(REPORTTYPE_INFO, "Call ended\n1002", 0, REPORT_DSP_ALL);
  EXPECT_NE(one, Shot());
  Golden("report-two-lines");
}

TEST_F(LookPopupTest, ReportMoreJoinsThreeLinesWithin1536Bytes) {
  DisplayReportMore(REPORTTYPE_INFO, "one", "", "three", REPORT_DSP_ALL);
  EXPECT_STREQ(DspReportStr, "one\nthree\n");
  std::string l;
  for (int i = 0; i < 200; ++i) l += "\xE4\xB8\xAD";  // 600 bytes of three-byte characters
  DisplayReportMore(REPORTTYPE_INFO, l.c_str(), l.c_str(), l.c_str(), REPORT_DSP_ALL);
  const std::string got = DspReportStr;
  // Each line cut to 510 (a whole character within 512), then its line feed.
  EXPECT_EQ(got, l.substr(0, 510) + "\n" + l.substr(0, 510) + "\n" + l.substr(0, 510) + "\n");
}

TEST_F(LookPopupTest, ReportTonesAndLight) {
  struct Case {
    u8 type;
    bool incall, rec;
    std::vector<std::string> tones;
  } cases[] = {
      {REPORTTYPE_INFO, false, false, {"127/3/5"}},     {REPORTTYPE_CHANGE, false, false, {"127/3/5"}},
      {REPORTTYPE_SAVE, false, true, {"127/1/5"}},      {REPORTTYPE_WARNING, false, false, {"128/3/5"}},
      {REPORTTYPE_ERROR, false, false, {"128/3/5"}},    {REPORTTYPE_ERROR, true, false, {}},
      {REPORTTYPE_INFO, true, false, {}},               {REPORTTYPE_LOW_BATTERY, false, false, {"131/3/5"}},
      {REPORTTYPE_LOW_BATTERY, true, false, {"85/2/2"}}, {REPORTTYPE_SS, false, false, {}},
  };
  for (const Case& c : cases) {
    g_Tones.clear();
    gs_look.v_flag = c.incall ? FL_INCALL : 0;
    gv_call_on_rec = c.rec;
    lk_DisplayReport(c.type, "x", 0, REPORT_DSP_ALL, 1, 0);
    EXPECT_EQ(g_Tones, c.tones) << int{c.type} << " in call " << c.incall;
    EXPECT_EQ(gv_call_on_rec, 0) << int{c.type};
  }
  keytone_volume = 0;
  g_Tones.clear(), gs_look.v_flag = 0;
  lk_DisplayReport(REPORTTYPE_INFO, "x", 0, REPORT_DSP_ALL, 1, 0);
  EXPECT_EQ(g_Tones, (std::vector<std::string>{"127/1/5"}));
  // The light: display off or dimmed, folder open.
  struct Light {
    u8 display, folder;
    int lights;
  } lights[] = {{0, 0, 1}, {2, 0, 1}, {1, 0, 0}, {0, 1, 0}};
  for (const Light& l : lights) {
    g_Lights = 0, gv_DisplayOns = l.display, FolderCloseId = l.folder;
    lk_DisplayReport(REPORTTYPE_INFO, "x", 0, REPORT_DSP_ALL, 0, 1);
    EXPECT_EQ(g_Lights, l.lights) << int{l.display} << "/" << int{l.folder};
  }
  FolderCloseId = 0;
}

TEST_F(LookPopupTest, LongConfirmationScrolls) {
  gv_KbdConfig = 0;
  DrawConfirm(REPORTTYPE_CONFIRM, "Delete?", "Yes", 0, "No", 0, "Delete this entry?", 1);
  EXPECT_EQ(gv_KbdConfig, 0);
  const kdxTextStyle_t st = lk_ReportStyle();
  const char* six = "One line\nTwo line\nThree\nFour\nFive\nSix";
  ASSERT_EQ(lk_GetNbTextLines(112, &st, six), 6);
  NewScreen();
  DrawConfirm(REPORTTYPE_CONFIRM, "Question", "Yes", 0, "No", 0, six, 1);
  EXPECT_EQ(gv_KbdConfig, 2);
  Golden("confirm-six-lines");
}

// Rows of the report area where two pictures differ: the text's height.
int TextRows(const Screen& with, const Screen& without) {
  int top = -1, bottom = -1;
  for (int y = 34; y < 34 + 64; ++y)
    for (int x = 6; x < 6 + 116; ++x)
      if (with[y * 128 + x] != without[y * 128 + x]) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
  return top < 0 ? 0 : bottom - top + 1;
}

// Report texts wrap at words within the report area and keep their line
// feeds: a confirmation of fewer than six lines, the result page of three
// lines, the plain report; a short text stays on one line.
// Every text of both tables, wrapped in the report area (116 pixels) with
// the report style, has each line within the width and loses no character:
// a word wider than the area is broken, not cut at the edge.
TEST_F(LookPopupTest, EveryTextWrapsWithinTheReportArea) {
  const kdxTextStyle_t st = lk_ReportStyle();
  const Position_t area{6, 34, 116, 64};
  const auto ink = [](const char* s, size_t n) {
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) k += s[i] != ' ' && s[i] != '\n' && s[i] != '\r';
    return k;
  };
  int checked = 0;
  for (const char* const* table : {English_Texts, Chinese_S_Texts}) {
    for (u16 id = 0; id < LK_NB_ENGLISH_TEXTS; ++id) {
      const char* s = table[id];
      if (s == nullptr || s[0] == 0) continue;
      const size_t n = std::strlen(s);
      kdxText_t t{};
      t.textinfo.data = static_cast<char*>(RtkGetMemory(static_cast<u16>(n + 1)));
      ASSERT_NE(t.textinfo.data, nullptr);
      std::memcpy(t.textinfo.data, s, n + 1);
      kcp_MakeTextObj(area, &st, &t);
      size_t drawn = 0;
      for (u16 l = 0; l < t.textinfo.nb_lines; ++l) {
        const kdxTextLineInfo_t& li = t.textinfo.lines[l];
        const u32 w = kreGetTextWidth(st.fontsize, st.fontstyle, reinterpret_cast<const u8*>(s), li.offset, li.length);
        EXPECT_LE(w, area.w) << "text " << id << " line " << l << ": " << s;
        drawn += ink(s + li.offset, li.length);
      }
      EXPECT_EQ(drawn, ink(s, n)) << "text " << id << ": " << s;
      kcp_ReleaseTextObj(&t);
      ++checked;
    }
  }
  EXPECT_GT(checked, 2 * 3000);
}

// The reports a person meets after a call, a keypad lock and a message:
// every pixel of their text lies in the report area on the pop-up's even
// ground (not on a picture; the watermark aside), on both skins.
TEST_F(LookPopupTest, ReportTextsStandWholeOnThePanel) {
  for (u8 skin : {0, 1}) {
    Skin(skin);
    for (u16 id : {u16{4635}, u16{4636}}) ASSERT_NE(lk_get_text(id)[0], 0);
    const char* texts[] = {"Call ended\n1002", lk_get_text(4635), "Message sent", lk_get_text(4636)};
    for (const char* s : texts) {
      SCOPED_TRACE(std::string(s) + " skin " + std::to_string(skin));
      NewScreen();
      DisplayReport(REPORTTYPE_INFO, " ", 0, REPORT_DSP_ALL);
      const Screen ground = Shot();
      NewScreen();
      DisplayReport(REPORTTYPE_INFO, s, 0, REPORT_DSP_ALL);
      const Screen with = Shot();
      const u16 panel = ground[90 * 128 + 64];
      const IconTable_t& wm = IconTable[lk_ReportWatermark(REPORTTYPE_INFO, false)];
      const auto onMark = [&](int x, int y) { return x >= 23 && x < 23 + wm.width && y >= 30 && y < 30 + wm.height; };
      int ink = 0, minx = 128, maxx = -1;
      for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
          const int i = y * 128 + x;
          if (with[i] == ground[i]) continue;
          ++ink, minx = std::min(minx, x), maxx = std::max(maxx, x);
          EXPECT_TRUE(x >= 6 && x < 122 && y >= 34 && y < 98) << x << "," << y;
          if (!onMark(x, y)) {
            EXPECT_EQ(ground[i], panel) << "under the text at " << x << "," << y;
          }
        }
      EXPECT_GT(ink, 20);
      // Centred: as much room on the left as on the right, give or take.
      EXPECT_LE(std::abs((minx - 6) - (121 - maxx)), 3);
    }
  }
  Skin(0);
}

// A released call's report with a name of any length and characters: the
// text kept is a whole-character start of it within the report line, and
// every pixel drawn lies in the report area, on both skins.
TEST_F(LookPopupTest, LongNamesStayInTheReportArea) {
  for (u8 skin : {0, 1}) {
    Skin(skin);
    for (const std::string& name : LongNames()) {
      const std::string s = "Call ended\n" + name;
      SCOPED_TRACE(name.substr(0, 24) + " skin " + std::to_string(skin));
      NewScreen();
      DisplayReport(REPORTTYPE_INFO, " ", 0, REPORT_DSP_ALL);
      const Screen ground = Shot();
      NewScreen();
      DisplayReport(REPORTTYPE_INFO, s.c_str(), 0, REPORT_DSP_ALL);
      const Screen with = Shot();
      const std::string kept = DspReportStr;
      EXPECT_TRUE(WholeUtf8(kept));
      EXPECT_LE(kept.size(), size_t{LK_REPORT_LINE});
      EXPECT_EQ(s.compare(0, kept.size(), kept), 0) << "not a start of the text";
      EXPECT_GE(kept.size(), std::min(s.size(), size_t{LK_REPORT_LINE}) - 3) << "more than a character lost";
      int ink = 0;
      for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
          if (with[y * 128 + x] == ground[y * 128 + x]) continue;
          ++ink;
          EXPECT_TRUE(x >= 6 && x < 122 && y >= 34 && y < 98) << x << "," << y;
        }
      EXPECT_GT(ink, 20);
    }
  }
  Skin(0);
}

TEST_F(LookPopupTest, ReportTextsWrapOverTheirLines) {
  const u16 fh = kreFontHeight[KRE_FONTSIZE_16];
  const auto confirm = [](const char* s) { DrawConfirm(REPORTTYPE_INFO, "New CB", "", 0, "Back", 0, s, 1); };
  const auto page = [](const char* s) {
    lk3_0InitEditBuffer();
    lk3_2WriteEditBuffer(s);
    for (const char* l : {"", "", "Information"}) {
      lk3_1SetEditBufferPosition(2);
      lk3_2WriteEditBuffer(l);
    }
    DisplaySSReport();
  };
  const auto report = [](const char* s) { DisplayReport(REPORTTYPE_INFO, s, 0, REPORT_DSP_ALL); };
  const struct {
    std::function<void(const char*)> draw;
    const char* text;
    int lines;
  } cases[] = {
      {confirm, "First page of the area news.", 2}, {confirm, "Done", 1}, {confirm, "One\nTwo\nThree", 3},
      {page, "Your extension is 1001", 2},          {page, "Done", 1},    {report, "Your extension is 1001", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    NewScreen();
    c.draw(" ");
    const Screen without = Shot();
    NewScreen();
    c.draw(c.text);
    const int rows = TextRows(Shot(), without);
    EXPECT_GT(rows, (c.lines - 1) * fh);
    EXPECT_LE(rows, c.lines * fh);
  }
  lk3_0InitEditBuffer();
}

// The status page (type 8) shows "Next" in its key window, the result page
// (type 7) does not; on the dark skin it is white, not black on the black
// fill. (The rig's pop-up strip lies at the top left, so on the light skins
// the described black text has nothing light under it here.)
TEST_F(LookPopupTest, TheStatusPageShowsNextOnTheDarkSkin) {
  Skin(0);
  const auto page = [](u8 type) {
    ReportType = type;
    lk3_0InitEditBuffer();
    lk3_2WriteEditBuffer("Call waiting");
    for (const char* l : {"Voice calls", "Active", ""}) {
      lk3_1SetEditBufferPosition(2);
      lk3_2WriteEditBuffer(l);
    }
    NewScreen();
    DisplaySSReport();
    return Shot();
  };
  const Screen vl_Result = page(REPORTTYPE_SS), vl_Status = page(REPORTTYPE_SS_STATUS);
  int vl_Text = 0;
  for (int y = 96; y < 112; ++y)
    for (int x = 10; x < 118; ++x) vl_Text += vl_Status[y * 128 + x] != vl_Result[y * 128 + x];
  EXPECT_GT(vl_Text, 20) << "Next's pixels stand out from the fill";
  ReportType = 0;
  lk3_0InitEditBuffer();
}

TEST_F(LookPopupTest, WatermarksAndTitles) {
  EXPECT_EQ(lk_ReportTitle(REPORTTYPE_LOW_BATTERY), 810);
  EXPECT_EQ(lk_ReportTitle(REPORTTYPE_ERROR), 809);
  EXPECT_EQ(lk_ReportTitle(REPORTTYPE_LOCKED), 808);
  EXPECT_EQ(lk_ReportWatermark(REPORTTYPE_UNLOCKED, false), ICON_POPUP_BACKGROUND_UNLOCKED);
  EXPECT_EQ(lk_ReportWatermark(REPORTTYPE_CONFIRM, true), ICON_POPUP_BACKGROUND_QUESTION);
  EXPECT_EQ(lk_ReportWatermark(REPORTTYPE_CONFIRM, false), ICON_POPUP_BACKGROUND_INFO);
  EXPECT_EQ(lk_ReportWatermark(REPORTTYPE_LOCKED, true), ICON_POPUP_BACKGROUND_INFO);
  Skin(1);
  EXPECT_EQ(lk_ReportWatermark(REPORTTYPE_ERROR, false), ICON_POPUP_BACKGROUND_ERROR + 7);
  EXPECT_EQ(Get_Skin_type(1), 1);
  EXPECT_EQ(Get_Skin_type(2), 6);
  for (u8 skin : {0, 1}) {
    Skin(skin);
    for (u8 t = 0; t <= REPORTTYPE_CHANGE; ++t) {
      NewScreen();
      DisplayReport(t, "Saved", SK_EXIT, REPORT_DSP_ALL);
      Golden("report-" + std::to_string(t) + "-skin" + std::to_string(skin));
    }
  }
}

TEST_F(LookPopupTest, TimeReportLines) {
  DspTimeReport("", 2, 0);
  EXPECT_EQ(Shot(), Screen(128 * 128, 0));
  DspTimeReport("Alarm at 07:30 tomorrow morning", 2, 0);
  Golden("time-report");
}

TEST_F(LookPopupTest, PositionStrip) {
  MaxItemMenu = 5;  // pitch 25, offset 1
  DisplayInitialProgressBar(2);
  EXPECT_EQ(vScreenMem[82 * 128 + 2], 0xF800);          // segment 0, same parity as 2
  EXPECT_EQ(vScreenMem[82 * 128 + 25 + 2], 0x8410);     // segment 1
  EXPECT_EQ(vScreenMem[84 * 128 + 4 * 25 + 2 + 22], 0xF800);  // segment 4's last column
  EXPECT_EQ(vScreenMem[84 * 128 + 4 * 25 + 2 + 23], vScreenMem[81 * 128]);  // gap
  const u32 before = din3_GdReportCount();
  MaxItemMenu = 200;  // pitch 0
  DisplayInitialProgressBar(0);
  ASSERT_EQ(din3_GdReportCount(), before + 1);
  EXPECT_EQ(din3_GdReport(before).v_Code, LK_GD_PROGRESS_PITCH);
  EXPECT_EQ(din3_GdReport(before).v_Level, DIN_GD_BLOCKING);
  EXPECT_EQ(CheckSpace("   "), 1);
  EXPECT_EQ(CheckSpace(""), 1);
  EXPECT_EQ(CheckSpace(" a "), 0);
}

// ---------------------------------------------------------------- input box

void Editor(const char* text, u8 format, Position_t total, u8 frame, u8 scroll, u8 cursor, u16 index) {
  std::snprintf(gs_Editor.v_EditedString, LK_EDITED_STRING, "%s", text);
  gs_Editor.v_Format = format;
  t_editor_ext_info& x = gs_Editor.v_ExtInfo;
  x.ClearPos = total, x.TotalPos = total, x.FrameStyle = frame, x.ScrollType = scroll, x.CursorType = cursor;
  x.TextStyle = kdxTextStyle_t{KRE_FONTSIZE_16, 0, 0, KDX_ALIGN_TOP, KDX_TEXTWRAP_WRAP, KDX_TEXTWEIGHT_TOP};
  gs_Editor.s_InputBox.CursorType = 255;
  gs_Editor.s_InputBox.cursor.index = index;
}

TEST_F(LookPopupTest, LayoutWithFrameScrollBarAndChineseStrip) {
  Editor("abc", 0, Position_t{0, 21, 128, 90}, KCP_FRAMESTYLE_BOX, KDX_SCROLLBAR_BAR, KDX_CURSORSTYLE_BAR, 3);
  InputBox_t& b = gs_Editor.s_InputBox;
  const u32 free = Free();
  lk_InitInputBox(&b, &gs_Editor);
  EXPECT_LT(Free(), free);
  EXPECT_EQ(b.ScrollbarPos.x, 128 - 6);
  EXPECT_EQ(b.ScrollbarPos.y, 23);
  EXPECT_EQ(b.ScrollbarPos.w, 4);
  EXPECT_EQ(b.ScrollbarPos.h, 86);
  EXPECT_EQ(b.TextPos.x, 2);
  EXPECT_EQ(b.TextPos.y, 23);
  EXPECT_EQ(b.TextPos.w, 128 - 4 - 4);
  EXPECT_EQ(b.TextPos.h, 86);
  EXPECT_EQ(b.cursor.style, KDX_CURSORSTYLE_BAR);
  EXPECT_EQ(b.cursor.state, KDX_CURSORSTATE_HIDE);  // the blink timer started
  InputBox_Destroy(&b);
  EXPECT_EQ(Free(), free) << "text object kept";
  // Chinese input: heights restored after the layout, strip drawn white.
  Editor("abc", 0, Position_t{0, 21, 128, 90}, KCP_FRAMESTYLE_NONE, 0, KDX_CURSORSTYLE_BAR, 3);
  b.T9Mode = 6;
  lk_InitInputBox(&b, &gs_Editor);
  EXPECT_EQ(b.TextPos.h, 90);
  EXPECT_EQ(b.DspData.scrollinfo.lines_per_page, (90 - 46) / kreGetFontHeight(KRE_FONTSIZE_16));
  InputBox_Display(&b);
  EXPECT_EQ(vScreenMem[65 * 128 + 0], 0xFFFF);
  EXPECT_EQ(vScreenMem[110 * 128 + 127], 0xFFFF);
  EXPECT_EQ(b.TextPos.h, 90);
}

TEST_F(LookPopupTest, DialFontsByDigitCount) {
  struct Case {
    int digits;
    u8 font;
    u16 x, w;
    u8 weight;
    u16 align;
  } cases[] = {
      {8, KRE_FONTSIZE_DIAL_LARGE, 2, 124, KDX_TEXTWEIGHT_TOP, KDX_ALIGN_TOP},
      {9, KRE_FONTSIZE_DIAL_MEDIUM, 1, 126, KDX_TEXTWEIGHT_TOP, KDX_ALIGN_TOP},
      {18, KRE_FONTSIZE_DIAL_MEDIUM, 1, 126, KDX_TEXTWEIGHT_TOP, KDX_ALIGN_TOP},
      {19, KRE_FONTSIZE_DIAL_SMALL, 4, 120, KDX_TEXTWEIGHT_TOP, KDX_ALIGN_TOP},
      {32, KRE_FONTSIZE_DIAL_SMALL, 4, 120, KDX_TEXTWEIGHT_TOP, KDX_ALIGN_TOP},
      {33, KRE_FONTSIZE_DIAL_SMALL, 4, 120, KDX_TEXTWEIGHT_BOTTOM, KDX_ALIGN_TOP | KDX_ALIGN_RIGHT},
  };
  for (const Case& c : cases) {
    InputBox_t b{};
    const std::string s = std::string(static_cast<size_t>(c.digits), '5') + " ";  // trailing cursor space
    lk_ChangeVariousDialFont(&b, s.c_str());
    EXPECT_EQ(b.TextStyle.fontsize, c.font) << c.digits;
    EXPECT_EQ(b.TextPos.x, c.x) << c.digits;
    EXPECT_EQ(b.TextPos.w, c.w) << c.digits;
    EXPECT_EQ(b.TextStyle.Weight, c.weight) << c.digits;
    EXPECT_EQ(b.TextStyle.align, c.align) << c.digits;
  }
}

TEST_F(LookPopupTest, DialStringGoldens) {
  for (int n : {8, 18, 32, 33}) {
    std::fill(vScreenMem, vScreenMem + 128 * 128, 0);
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + i % 10);
    Editor(s.c_str(), 0x10, Position_t{0, 21, 128, 90}, 0, 0, KDX_CURSORSTYLE_BAR, static_cast<u16>(n));
    InputBox_t& b = gs_Editor.s_InputBox;
    lk_InitInputBox(&b, &gs_Editor);
    InputBox_Display(&b);
    Golden("input-dial-" + std::to_string(n));
    InputBox_Destroy(&b);
  }
  gv_kdxEditorFormat = 0;
}

TEST_F(LookPopupTest, CursorCells) {
  const kdxTextStyle_t st{KRE_FONTSIZE_16, 0, 0, KDX_ALIGN_TOP, KDX_TEXTWRAP_WRAP, 0};
  const kdxArea_t area{10, 20, 100, 16};
  const char* s = "abcd";
  const u16 wa = Width("a"), wab = Width("ab"), wabc = Width("abc");
  const u16 fh = kreGetFontHeight(KRE_FONTSIZE_16);
  struct Case {
    u8 style;
    u16 index, wordlength, x, w;
  } cases[] = {
      {KDX_CURSORSTYLE_BAR, 2, 0, static_cast<u16>(10 + wab), 1},
      {KDX_CURSORSTYLE_CHAR, 2, 0, static_cast<u16>(10 + wa), static_cast<u16>(wab - wa)},
      {KDX_CURSORSTYLE_REVERSE, 2, 0, static_cast<u16>(10 + wa), static_cast<u16>(wab - wa)},
      {KDX_CURSORSTYLE_UNDERLINE, 2, 0, static_cast<u16>(10 + wab), static_cast<u16>(wabc - wab)},
      {KDX_CURSORSTYLE_WORD, 3, 2, static_cast<u16>(10 + wa), static_cast<u16>(wabc - wa)},
  };
  for (const Case& c : cases) {
    kdxCursor_t cur{};
    cur.style = c.style, cur.index = c.index, cur.wordlength = c.wordlength;
    kdxArea_t out{};
    kdxGetCursorPos(area, &st, s, 4, &cur, c.index, &out);
    EXPECT_EQ(out.x, c.x) << int{c.style};
    EXPECT_EQ(out.w, c.w) << int{c.style};
    EXPECT_EQ(out.y, 20) << int{c.style};
    EXPECT_EQ(out.h, fh) << int{c.style};
  }
  // An empty string: width 1 at the line's start; centred lines are indented.
  kdxCursor_t cur{};
  cur.style = KDX_CURSORSTYLE_BAR;
  kdxArea_t out{};
  kdxGetCursorPos(area, &st, "", 0, &cur, 0, &out);
  EXPECT_EQ(out.x, 10);
  EXPECT_EQ(out.w, 1);
  kdxTextStyle_t centre = st;
  centre.align = KDX_ALIGN_CENTER;
  kdxGetCursorPos(area, &centre, s, 4, &cur, 0, &out);
  EXPECT_EQ(out.x, 10 + (100 - Width(s)) / 2 - 1);
  // A bar at the right edge stays one pixel inside.
  std::string wide = Label(120);
  kdxGetCursorPos(area, &st, wide.c_str(), static_cast<u16>(wide.size()), &cur, static_cast<u16>(wide.size()), &out);
  EXPECT_EQ(out.x, 109);
}

TEST_F(LookPopupTest, CursorBlinksByInversion) {
  Editor("hello", 0, Position_t{0, 21, 128, 40}, 0, 0, KDX_CURSORSTYLE_BAR, 2);
  InputBox_t& b = gs_Editor.s_InputBox;
  lk_InitInputBox(&b, &gs_Editor);
  InputBox_Display(&b);  // text drawn: state HIDE, then the cursor flag toggles it on
  EXPECT_EQ(b.cursor.state, KDX_CURSORSTATE_SHOW);
  const Screen shown = Shot();
  b.stObj[INPUTBOX_CURSOR_OBJ] = 1;
  InputBox_Display(&b);
  EXPECT_EQ(b.cursor.state, KDX_CURSORSTATE_HIDE);
  const Screen hidden = Shot();
  EXPECT_NE(shown, hidden);
  const kdxArea_t a = b.cursor.area;
  const u16 x = a.x;
  EXPECT_NE(shown[(a.y + a.h / 2) * 128 + x], hidden[(a.y + a.h / 2) * 128 + x]);
  // The blink timer's expiry redraws the cursor alone.
  t_mes m{};
  m.v_IsTimer = true, m.v_TimerID = LK_CURSOR_TIMER;
  lk_DisplayEditor(&m);
  EXPECT_EQ(Shot(), shown);
  // Switched off: drawn once more only while shown.
  b.cursor.Op = KDX_CURSOROP_HIDE;
  b.stObj[INPUTBOX_CURSOR_OBJ] = 1;
  InputBox_Display(&b);
  EXPECT_EQ(Shot(), hidden);
  b.stObj[INPUTBOX_CURSOR_OBJ] = 1;
  InputBox_Display(&b);
  EXPECT_EQ(Shot(), hidden);
}

TEST_F(LookPopupTest, UpAndDownBetweenLines) {
  // Lines of 8, 8 and 4 "a" (and the display copy's trailing space).
  const std::string line(8, 'a');
  const std::string text = line + line + "aaaa";
  const u16 w = Width(line.c_str());
  Editor(text.c_str(), 0, Position_t{0, 21, w, 48}, 0, 0, KDX_CURSORSTYLE_BAR, 10);
  InputBox_t& b = gs_Editor.s_InputBox;
  lk_InitInputBox(&b, &gs_Editor);
  ASSERT_EQ(b.DspData.textinfo.nb_lines, 3);
  struct Step {
    u8 event;
    u8 moved;
    u16 index;
  } steps[] = {
      {LK_CURSOR_EVENT_DOWN, 1, 18}, {LK_CURSOR_EVENT_DOWN, 1, 20},  // last line: after its last character
      {LK_CURSOR_EVENT_DOWN, 0, 20}, {LK_CURSOR_EVENT_UP, 1, 12},
      {LK_CURSOR_EVENT_UP, 1, 4},    {LK_CURSOR_EVENT_UP, 1, 0},     // first line: its start
      {LK_CURSOR_EVENT_UP, 0, 0},    {3, 0, 0},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(kcp_CursorMove(&b, s.event), s.moved) << int{s.event} << " from " << b.cursor.index;
    EXPECT_EQ(b.cursor.index, s.index);
  }
  // Through the key message: a second up on the first line is the error tone.
  g_Tones.clear();
  t_mes m{};
  m.v_OperationType = APPI_EDP_KEY_INFO_IND, m.v_KeyInfo = LK_CURSOR_EVENT_UP;
  lk_DisplayEditor(&m);
  m.v_KeyInfo = LK_CURSOR_EVENT_DOWN;
  lk_DisplayEditor(&m);
  EXPECT_EQ(g_Tones, (std::vector<std::string>{"key 80", "key 56"}));
  EXPECT_EQ(b.cursor.index, 8);
  // In the calculator a move takes the result line back to "Answer"; a
  // refused one keeps the result.
  gs_Editor.v_Editor = 45;
  m.v_KeyInfo = LK_CURSOR_EVENT_UP;
  lk_DisplayEditor(&m);
  EXPECT_EQ(b.cursor.index, 0);
  std::snprintf(CalculatorResultString, sizeof CalculatorResultString, "7");
  fCalculatorResult = 1;
  lk_DisplayEditor(&m);
  EXPECT_STREQ(CalculatorResultString, "7");
  EXPECT_EQ(fCalculatorResult, 1);
  m.v_KeyInfo = LK_CURSOR_EVENT_DOWN;
  lk_DisplayEditor(&m);
  EXPECT_STREQ(CalculatorResultString, "");
  EXPECT_EQ(fCalculatorResult, 0);
  gs_Editor.v_Editor = 0;
}

TEST_F(LookPopupTest, ScrolledMultiLineGolden) {
  Skin(1);
  Editor("The quick brown fox jumps over the lazy dog and keeps running far away", 0, Position_t{0, 21, 128, 40},
         KCP_FRAMESTYLE_BOX, KDX_SCROLLBAR_BAR, KDX_CURSORSTYLE_BAR, 60);
  InputBox_t& b = gs_Editor.s_InputBox;
  lk_InitInputBox(&b, &gs_Editor);
  EXPECT_GT(b.DspData.scrollinfo.dsp_line, 0);
  InputBox_Display(&b);
  Golden("input-scrolled");
}

}  // namespace

namespace {

TEST_F(LookPopupTest, StoredEditorsEnd) {
  // Not started: nothing.
  gs_StoreInputBuf[LK_INPUT_BNX] = t_UdbEditor{};
  gs_StoreInputBuf[LK_INPUT_BNX].v_Editor = ED_BNX;
  gs_Editor.v_Editor = 7;
  lk_DestroyBNXEditor();
  EXPECT_EQ(gs_Editor.v_Editor, 7);
  // Started and not kept in a context: the editor is taken back and stopped,
  // the record cleared.
  t_UdbEditor& r = gs_StoreInputBuf[LK_INPUT_BNX];
  r.v_Editor = ED_BNX, r.v_EditorId = 9, r.v_Started = true, r.v_EditorCtx = 2;
  EXPECT_EQ(lk_GetTypeBnxContext(), 2);
  lk_DestroyBNXEditor();
  EXPECT_EQ(gs_Editor.v_Editor, ED_BNX);
  EXPECT_EQ(gs_Editor.v_EditorId, 9);
  EXPECT_FALSE(gs_Editor.v_Started);  // stopped
  EXPECT_EQ(r.v_Editor, 0);
  EXPECT_FALSE(r.v_Started);
  // The memo record of another editor is kept, its started flag reset.
  t_UdbEditor& m = gs_StoreInputBuf[LK_INPUT_MEMO];
  m = t_UdbEditor{};
  m.v_Editor = 12, m.v_Started = true;
  lk_DestroyNewMemoEditor();
  EXPECT_EQ(m.v_Editor, 12);
  EXPECT_FALSE(m.v_Started);
}

}  // namespace

namespace {

TEST_F(LookPopupTest, EditorSoftKeysShowExitLabelsAsBack) {
  gs_Editor.v_Editor = 21, gs_Editor.v_EditorMode = 1;
  ASSERT_STRNE(lk_get_sofk(11), lk_get_sofk(14));
  gs_Editor.s_Softkey = {0, 5, 11, 0};
  InputSoftkey_Display(&gs_Editor, 0);
  const Screen exit = Shot();
  gs_Editor.s_Softkey = {0, 5, 14, 0};
  InputSoftkey_Display(&gs_Editor, 0);
  EXPECT_EQ(exit, Shot());
  // The framework's own keys: only 44 reads "Back".
  gs_Editor.s_Softkey = {SG_LOOK, 5, 11, 0};
  InputSoftkey_Display(&gs_Editor, 0);
  EXPECT_NE(exit, Shot());
  // The extended left label once input exists.
  gs_Editor.s_Softkey = {0, 5, 14, 6};
  gs_Editor.v_InputLength = 1;
  InputSoftkey_Display(&gs_Editor, 0);
  const Screen ext = Shot();
  gs_Editor.s_Softkey = {0, 6, 14, 0};
  InputSoftkey_Display(&gs_Editor, 0);
  EXPECT_EQ(ext, Shot());
}

// The input pop-up: the word-add editor (27) titles it "Add Word", other
// editors draw no title; display mode 1 redraws the box alone.
TEST_F(LookPopupTest, APopupInputTitlesTheWordAddEditor) {
  Editor("hello", 0, Position_t{12, 40, 104, 24}, 0, 0, KDX_CURSORSTYLE_BAR, 5);
  InputBox_t& b = gs_Editor.s_InputBox;
  gs_Editor.v_Editor = 27;
  lk_InitInputBox(&b, &gs_Editor);
  DisplayPopupInput(0, 0);
  Golden("input-add-word");
  auto TitleBand = [] { return Screen(vScreenMem + 9 * 128, vScreenMem + 30 * 128); };
  const Screen titled = TitleBand();
  NewScreen();
  gs_Editor.v_Editor = 21;
  DisplayPopupInput(0, 0);
  EXPECT_NE(TitleBand(), titled) << "no title for another editor";
  std::fill(vScreenMem, vScreenMem + 128 * 128, 0x1234);
  DisplayPopupInput(0, 1);
  EXPECT_TRUE(std::all_of(vScreenMem, vScreenMem + 30 * 128, [](u16 c) { return c == 0x1234; }))
      << "mode 1 leaves the frame";
}

TEST_F(LookPopupTest, DateAndTimeInputPopups) {
  Skin(1);  // black hint texts on the light report colour
  Editor("12:30", 0, Position_t{20, 61, 88, 24}, 0, 0, KDX_CURSORSTYLE_BAR, 5);
  InputBox_t& b = gs_Editor.s_InputBox;
  lk_InitInputBox(&b, &gs_Editor);
  lk_SetDateTimeInputTitle(0);
  DisplayDateTimeInput(gs_Editor.v_EditedString, 1, 0);
  EXPECT_EQ(b.TotalPos.y, 61 - 26);
  EXPECT_EQ(b.TotalPos.w, 92);
  Golden("input-time");
  // The hint shows the current time and "HH:MM" below it; the timer's only
  // "HH:MM", in the hint's own area.
  auto Area = [](int y0, int y1) {
    std::vector<u16> v;
    for (int y = y0; y < y1; ++y) v.insert(v.end(), vScreenMem + y * 128 + 16, vScreenMem + y * 128 + 112);
    return v;
  };
  auto Inked = [](const std::vector<u16>& v) { return std::count(v.begin(), v.end(), u16{0x0000}) > 0; };
  const auto timeHint = Area(60, 76);
  EXPECT_TRUE(Inked(timeHint)) << "the current time";
  EXPECT_TRUE(Inked(Area(76, 88))) << "the pattern";
  std::fill(vScreenMem + 76 * 128, vScreenMem + 88 * 128, 0x1234);
  lk_SetDateTimeInputTitle(3);
  DisplayDateTimeInput(gs_Editor.v_EditedString, 1, 1);
  const auto timerBand = Area(76, 88);
  EXPECT_TRUE(std::all_of(timerBand.begin(), timerBand.end(), [](u16 c) { return c == 0x1234; })) << "pattern below";
  EXPECT_TRUE(Inked(Area(60, 76)));
  EXPECT_NE(Area(60, 76), timeHint) << "HH:MM, not the time";
  lk_SetDateTimeInputTitle(0);
  DisplayDateTimeInput(gs_Editor.v_EditedString, 1, 1);
  EXPECT_EQ(Area(60, 76), timeHint);
  InputBox_Destroy(&b);
  NewScreen();
  Editor("16/12/2026", 0, Position_t{20, 61, 88, 24}, 0, 0, KDX_CURSORSTYLE_BAR, 10);
  lk_InitInputBox(&b, &gs_Editor);
  lk_SetDateTimeInputTitle(4);
  DisplayDateTimeInput(gs_Editor.v_EditedString, 0, 0);
  Golden("input-date");
  // On the dark skin the hint and its pattern stay legible.
  InputBox_Destroy(&b);
  NewScreen();
  Skin(0);
  Editor("16/12/2026", 0, Position_t{20, 61, 88, 24}, 0, 0, KDX_CURSORSTYLE_BAR, 10);
  lk_InitInputBox(&b, &gs_Editor);
  DisplayDateTimeInput(gs_Editor.v_EditedString, 0, 0);
  const auto white = [](int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) n += static_cast<int>(std::count(vScreenMem + y * 128 + 16, vScreenMem + y * 128 + 112, u16{0xFFFF}));
    return n;
  };
  EXPECT_GT(white(60, 76), 0) << "the date";
  EXPECT_GT(white(76, 88), 0) << "the pattern";
  Golden("input-date-dark");
  InputBox_Destroy(&b);
}

}  // namespace

namespace {

std::vector<u8> Echo(const std::string& text, u16 cursor, bool terminated = true) {
  std::vector<u8> m(32 + text.size() + (terminated ? 1 : 0), 0);
  m[8 + 0] = 0;
  std::memcpy(m.data() + 12, &cursor, 2);
  const u16 input = static_cast<u16>(text.size());
  const s16 remain = static_cast<s16>(160 - text.size());
  std::memcpy(m.data() + 20, &input, 2);
  std::memcpy(m.data() + 22, &remain, 2);
  std::memcpy(m.data() + 32, text.data(), text.size());
  auto* h = reinterpret_cast<t_MsgHeader*>(m.data());
  h->v_Length = static_cast<u16>(m.size());
  h->v_OperationType = 0x370B;
  return m;
}

TEST_F(LookPopupTest, EditorEchoRedrawsTheBox) {
  Editor("", 0, Position_t{0, 21, 128, 40}, 0, 0, KDX_CURSORSTYLE_BAR, 0);
  InputBox_t& b = gs_Editor.s_InputBox;
  lk_InitInputBox(&b, &gs_Editor);
  InputBox_Display(&b);
  const Screen empty = Shot();
  std::vector<u8> m = Echo("hello", 9);  // a cursor past the end stands at the end
  // The message in a pool block, as the kernel hands it over.
  auto* blk = static_cast<u8*>(RtkGetMemory(static_cast<u16>(m.size())));
  std::memcpy(blk, m.data(), m.size());
  t_mes mes{};
  mes.v_OperationType = 0x370B, mes.v_Inparam = rtk_PtrToU32(blk);
  lk_DisplayEditor(&mes);
  RtkReleaseMemory(blk);
  EXPECT_STREQ(gs_Editor.v_EditedString, "hello");
  EXPECT_EQ(b.cursor.index, 5);
  EXPECT_EQ(gs_Editor.v_nbRemain, 155);
  EXPECT_NE(Shot(), empty);
  // Short, or a string that does not end within the message: nothing taken.
  std::vector<u8> cut = Echo("world", 1, false);
  EXPECT_FALSE(lk_TakeEditorEcho(cut.data(), static_cast<u16>(cut.size())));
  EXPECT_FALSE(lk_TakeEditorEcho(m.data(), 31));
  EXPECT_STREQ(gs_Editor.v_EditedString, "hello");
  // A string as long as the record holds is refused, one byte less is taken.
  std::vector<u8> full = Echo(std::string(1000, 'x'), 0);
  EXPECT_TRUE(lk_TakeEditorEcho(full.data(), static_cast<u16>(full.size())));
  std::vector<u8> over = Echo(std::string(1001, 'x'), 0);
  EXPECT_FALSE(lk_TakeEditorEcho(over.data(), static_cast<u16>(over.size())));
}

// Echoes and start confirmations of the editors with their own rows: the
// call-number editor's soft keys follow its buffer (one key while empty),
// the messaging destination's are the engine's and only the cursor is drawn
// again, the word-add editor shows its pop-up.
TEST_F(LookPopupTest, EditorsWithTheirOwnEchoRows) {
  auto bar = []() { return Screen(vScreenMem + 111 * 128, vScreenMem + 128 * 128); };
  auto send = [](u16 op, const std::vector<u8>& m) {
    auto* blk = static_cast<u8*>(RtkGetMemory(static_cast<u16>(m.size())));
    std::memcpy(blk, m.data(), m.size());
    t_mes mes{};
    mes.v_OperationType = op, mes.v_Inparam = rtk_PtrToU32(blk);
    lk_DisplayEditor(&mes);
    RtkReleaseMemory(blk);
  };
  // What the keys alone look like.
  std::memset(vScreenMem, 0, 128 * 128 * 2);
  SoftkeyDisplayInvalid(8, 89, 0);
  const Screen one = bar();
  SoftkeyDisplayInvalid(8, 83, 84);
  const Screen two = bar();
  ASSERT_NE(one, two);
  for (u16 op : {u16{0x370B}, u16{0x3719}}) {
    SCOPED_TRACE(op);
    Editor("", 0, Position_t{0, 21, 128, 40}, 0, 0, KDX_CURSORSTYLE_BAR, 0);
    gs_Editor.v_Editor = 34;
    lk_InitInputBox(&gs_Editor.s_InputBox, &gs_Editor);
    std::memset(vScreenMem, 0, 128 * 128 * 2);
    send(op, Echo("", 0));
    EXPECT_EQ(bar(), one) << "empty: one key";
    send(0x370B, Echo("1002", 4));
    EXPECT_EQ(bar(), two);
  }
  // The destination: the engine's keys by the edit buffer, the number drawn
  // (the cursor alone left the typed digits off the screen).
  Editor("", 0, Position_t{0, 21, 128, 40}, 0, 0, KDX_CURSORSTYLE_BAR, 0);
  gs_Editor.v_Editor = 31;
  lk_InitInputBox(&gs_Editor.s_InputBox, &gs_Editor);
  std::memset(vScreenMem, 0, 128 * 128 * 2);
  const Screen blank = bar();
  Brenix_Display_Softkey_in_SmsDestination();
  const Screen dest = bar();
  ASSERT_NE(dest, blank);
  std::memset(vScreenMem, 0, 128 * 128 * 2);
  send(0x370B, Echo("1002", 4));
  EXPECT_EQ(bar(), dest);
  int lit = 0;
  for (int y = 21; y < 61; ++y)
    for (int x = 0; x < 40; ++x) lit += vScreenMem[y * 128 + x] == 0xFFFF;
  EXPECT_GT(lit, 20) << "the number is drawn";
  EXPECT_STREQ(gs_Editor.v_EditedString, "1002");
  // The word-add editor: its pop-up on the echo as at its start.
  Editor("", 0, Position_t{10, 50, 100, 18}, 0, 0, KDX_CURSORSTYLE_BAR, 0);
  gs_Editor.v_Editor = 27;
  lk_InitInputBox(&gs_Editor.s_InputBox, &gs_Editor);
  send(0x3719, Echo("", 0));
  const Screen popup = Shot();
  std::memset(vScreenMem, 0, 128 * 128 * 2);
  send(0x370B, Echo("", 0));
  EXPECT_EQ(Shot(), popup);
  gs_Editor.v_Editor = 0;
}

// An echo rebuilds the text as the layout made it: in the Chinese modes the
// lines end above the candidate strip, and the heights come back whole.
TEST_F(LookPopupTest, AnEchoInAChineseModeKeepsTheTextAboveTheStrip) {
  const u16 fh = kreGetFontHeight(KRE_FONTSIZE_16);
  const std::string text(120, 'w');  // more lines than either box shows
  for (u8 mode : {u8{0}, u8{6}}) {
    SCOPED_TRACE(int{mode});
    Editor("", 0, Position_t{0, 21, 128, 90}, 0, 0, KDX_CURSORSTYLE_BAR, 0);
    InputBox_t& b = gs_Editor.s_InputBox;
    b.T9Mode = mode;
    lk_InitInputBox(&b, &gs_Editor);
    std::vector<u8> m = Echo(text, static_cast<u16>(text.size()));
    auto* blk = static_cast<u8*>(RtkGetMemory(static_cast<u16>(m.size())));
    std::memcpy(blk, m.data(), m.size());
    t_mes mes{};
    mes.v_OperationType = 0x370B, mes.v_Inparam = rtk_PtrToU32(blk);
    lk_DisplayEditor(&mes);
    RtkReleaseMemory(blk);
    const u16 room = mode == 6 ? 90 - LK_CHINESE_STRIP : 90;
    EXPECT_EQ(b.DspData.scrollinfo.lines_per_page, room / fh);
    EXPECT_LE(b.cursor.area.y + b.cursor.area.h, 21 + room) << "the cursor on the last shown line";
    EXPECT_EQ(b.TextPos.h, 90);
    EXPECT_EQ(b.ClearPos.h, 90);
    if (mode == 6) {
      // The strip's rows are white, no text drawn into them.
      for (int y = 66; y < 70; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(vScreenMem[y * 128 + x], 0xFFFF) << x << "," << y;
    }
    InputBox_Destroy(&b);
  }
}

}  // namespace

namespace {

// A scripted predictive kit.
struct Kit {
  std::vector<u8> keys;
  std::string spell;
  u16 code = 1;
  u8 tone = 0, module = 9;
  std::vector<u16> page;
} g_Kit;
const t_lk_T9Kit k_Kit{
    [] { return static_cast<const u8*>(g_Kit.keys.data()); },
    [] { return static_cast<u16>(g_Kit.keys.size()); },
    [] { return g_Kit.spell.c_str(); },
    [] { return g_Kit.code; },
    [] { return g_Kit.tone; },
    [] { return u16{40}; },
    [] { return static_cast<const u16*>(g_Kit.page.data()); },
    [] { return static_cast<u16>(g_Kit.page.size()); },
    [] { return g_Kit.module; },
    [] { return true; },
};

TEST_F(LookPopupTest, StrokeGlyphs) {
  const u8 keys[] = {1, 6};
  char out[16];
  EXPECT_EQ(T9KeyBuf2Stroke(keys, out, 2, sizeof out), 6);
  EXPECT_STREQ(out, "\xEE\x84\x80\xEE\x84\x85");  // U+E100, U+E105
  EXPECT_EQ(T9KeyBuf2Stroke(keys, out, 2, 5), 3);  // room for one glyph and the zero
}

TEST_F(LookPopupTest, SpellingWindowFollowsTheSelection) {
  lk_SetT9Kit(&k_Kit);
  g_Kit = Kit{};
  g_Kit.keys = {2, 3};
  g_Kit.spell = "a ba ca da ea fa ga ha ia ja";
  const kdxTextStyle_t st{KRE_FONTSIZE_16, 0, 0, KDX_ALIGN_TOP, KDX_TEXTWRAP_NONE, 0};
  const Position_t area{5, 70, 118, 16};
  gnFirstDisplayedSpelling = gnNumDisplayedSpellings = 0;
  DrawPhoneticLine(area, &st, g_Kit.spell.c_str());
  EXPECT_EQ(gnFirstDisplayedSpelling, 0);
  ASSERT_GT(gnNumDisplayedSpellings, 0);
  ASSERT_LT(gnNumDisplayedSpellings, 10);
  g_Kit.code = 10;  // right of the window: the tenth comes first
  DrawPhoneticLine(area, &st, g_Kit.spell.c_str());
  EXPECT_EQ(gnFirstDisplayedSpelling, 9);
  g_Kit.code = 9;  // left of it: the window ends on the ninth
  DrawPhoneticLine(area, &st, g_Kit.spell.c_str());
  EXPECT_GT(gnFirstDisplayedSpelling, 0);
  EXPECT_EQ(gnFirstDisplayedSpelling + gnNumDisplayedSpellings - 1, 8)  // the ninth shown last
      << gnFirstDisplayedSpelling << "+" << gnNumDisplayedSpellings;
  // Without a key buffer the window is empty.
  g_Kit.keys.clear();
  DrawPhoneticLine(area, &st, g_Kit.spell.c_str());
  EXPECT_EQ(gnFirstDisplayedSpelling, 0);
  EXPECT_EQ(gnNumDisplayedSpellings, 0);
  lk_SetT9Kit(nullptr);
}

}  // namespace

namespace {

TEST_F(LookPopupTest, ChineseStripGoldens) {
  lk_SetT9Kit(&k_Kit);
  for (u8 module : {9, 7}) {
    NewScreen();
    g_Kit = Kit{};
    g_Kit.module = module;
    g_Kit.keys = module == 9 ? std::vector<u8>{2, 6} : std::vector<u8>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5};
    g_Kit.spell = "an ang ao";
    g_Kit.code = 2;
    g_Kit.page = {0x4E2D, 0x6587, 0x5B57, 0x8F93, 0x5165};
    gnFirstDisplayedSpelling = gnNumDisplayedSpellings = 0;
    Editor("ab", 0, Position_t{0, 21, 128, 90}, KCP_FRAMESTYLE_NONE, 0, KDX_CURSORSTYLE_BAR, 2);
    InputBox_t& b = gs_Editor.s_InputBox;
    b.T9Mode = 6;
    lk_InitInputBox(&b, &gs_Editor);
    InputBox_Display(&b);
    Golden(module == 9 ? "input-strip-phonetic" : "input-strip-stroke");
    InputBox_Destroy(&b);
  }
  lk_SetT9Kit(nullptr);
}

}  // namespace

void edp4_RegisterStrip();  // the predictive module's registration of its kit queries

namespace {

u8 g_SymSel = 4;
const t_lk_SymKit k_Sym{
    [](u8 i) {
      static const char* const s[9] = {".", ",", "?", "!", "@", "#", "&", "*", "+"};
      return s[i];
    },
    [] { return g_SymSel; },
    [] { return u16{1}; },
    [] { return u16{3}; },
};

TEST_F(LookPopupTest, SymbolTable) {
  lk_SetSymKit(&k_Sym);
  Skin(1);
  Editor("Hi", 0, Position_t{0, 21, 128, 90}, 0, 0, KDX_CURSORSTYLE_BAR, 2);
  gs_Editor.v_nbRemain = 158;
  const u32 free = Free();
  InputSym_Create(&gs_SymInput, &gs_Editor);
  InputSym_Destroy(&gs_SymInput);
  EXPECT_EQ(Free(), free) << "text object kept";
  InputSym_Create(&gs_SymInput, &gs_Editor);
  InputSym_Display(&gs_SymInput, 0);
  // The selected cell (the fifth, at (52, 27) from the box) on the list-active colour.
  EXPECT_EQ(vScreenMem[(37 + 27 + 1) * 128 + 2 + 52 + 1], ListActiveColor);
  EXPECT_NE(vScreenMem[(37 + 4 + 1) * 128 + 2 + 18 + 1], ListActiveColor);
  Golden("symbol-table");
  // The predictive module's queries draw the basic table's first page as a
  // kit answering it by hand does.
  {
    InputSym_Destroy(&gs_SymInput);
    NewScreen();
    edp4_RegisterStrip();
    InputSym_Create(&gs_SymInput, &gs_Editor);
    InputSym_Display(&gs_SymInput, 0);
    const Screen real = Shot();
    InputSym_Destroy(&gs_SymInput);
    NewScreen();
    static const t_lk_SymKit k_ByHand{
        [](u8 i) {
          static char s[9][4];
          const u16 c = BasicLatin.sym[0][i];
          if (c < 0x80) s[i][0] = static_cast<char>(c), s[i][1] = 0;
          else if (c < 0x800) s[i][0] = static_cast<char>(0xC0 | c >> 6), s[i][1] = static_cast<char>(0x80 | (c & 0x3F)), s[i][2] = 0;
          else s[i][0] = static_cast<char>(0xE0 | c >> 12), s[i][1] = static_cast<char>(0x80 | (c >> 6 & 0x3F)),
               s[i][2] = static_cast<char>(0x80 | (c & 0x3F)), s[i][3] = 0;
          return static_cast<const char*>(s[i]);
        },
        [] { return GetIndex(); }, [] { return u16{0}; }, [] { return u16{BasicLatin.pages}; }};
    lk_SetSymKit(&k_ByHand);
    InputSym_Create(&gs_SymInput, &gs_Editor);
    InputSym_Display(&gs_SymInput, 0);
    EXPECT_EQ(Shot(), real);
    lk_SetT9Kit(nullptr);
    lk_SetSymKit(&k_Sym);
    InputSym_Destroy(&gs_SymInput);
    NewScreen();
    InputSym_Create(&gs_SymInput, &gs_Editor);
    InputSym_Display(&gs_SymInput, 0);
  }
  // In the symbol mode the editor's redraw draws the symbol box, not the
  // input box: the same screen from a cleared one.
  const Screen table = Shot();
  NewScreen();
  gs_Editor.s_InputBox.T9Mode = INPUT_SYMBOL_MODE;
  for (u8& f : gs_SymInput.stObj) f = 1;
  DisplayInput(2);
  EXPECT_EQ(Shot(), table);
  // Another mode redraws the input box there.
  NewScreen();
  gs_Editor.s_InputBox.T9Mode = 0;
  for (u8& f : gs_SymInput.stObj) f = 1;
  DisplayInput(2);
  EXPECT_NE(vScreenMem[(37 + 27 + 1) * 128 + 2 + 52 + 1], ListActiveColor);
  EXPECT_EQ(gs_SymInput.stObj[INPUTSYM_SYMBOLBOX_OBJ], 1) << "symbol box drawn outside the symbol mode";
  InputSym_Destroy(&gs_SymInput);
  lk_SetSymKit(nullptr);
}

}  // namespace

namespace {

TEST_F(LookPopupTest, EditorConfirmationsAndDateKeys) {
  Editor("1234", 0, Position_t{0, 40, 128, 20}, 0, 0, KDX_CURSORSTYLE_BAR, 4);
  InputBox_t& b = gs_Editor.s_InputBox;
  lk_InitInputBox(&b, &gs_Editor);
  t_mes m{};
  // A PIN editor's start confirmation draws the box.
  gs_Editor.v_Editor = 0;
  m.v_OperationType = APPI_EDP_INIT_EDITOR_CNF;
  lk_DisplayEditor(&m);
  EXPECT_NE(Shot(), Screen(128 * 128, 0));
  // Date and time editors refuse the line keys with the error tone.
  g_Tones.clear();
  m.v_OperationType = APPI_EDP_KEY_INFO_IND, m.v_KeyInfo = LK_CURSOR_EVENT_UP;
  for (u8 e : {18, 19, 63}) {
    gs_Editor.v_Editor = e;
    lk_DisplayEditor(&m);
  }
  EXPECT_EQ(g_Tones, (std::vector<std::string>{"key 80", "key 80", "key 80"}));
  // The date editor's confirmation is the date pop-up: its frame lines.
  NewScreen();
  gs_Editor.v_Editor = 18;
  m.v_OperationType = APPI_EDP_INIT_EDITOR_CNF;
  lk_DisplayEditor(&m);
  EXPECT_EQ(vScreenMem[50 * 128 + 113], SoftColor);  // the frame's right line
}

// The predictive kit's mode change redraws the part it names: 0 (or a part
// it does not know) the box and the soft keys, 1 the soft keys, 2 the box.
TEST_F(LookPopupTest, TheModeChangeRedrawsThePartItNames) {
  Editor("1234", 0, Position_t{0, 40, 128, 20}, 0, 0, KDX_CURSORSTYLE_BAR, 4);
  InputBox_t& b = gs_Editor.s_InputBox;
  lk_InitInputBox(&b, &gs_Editor);
  gs_Editor.v_Editor = 4;
  gs_Editor.s_Softkey.v_left = 72, gs_Editor.s_Softkey.v_right = 14;
  auto Untouched = [](int y0, int y1) {
    return std::all_of(vScreenMem + y0 * 128, vScreenMem + y1 * 128, [](u16 c) { return c == 0x1234; });
  };
  struct Case {
    u8 part;
    bool box, keys;
  } cases[] = {{0, true, true}, {1, false, true}, {2, true, false}, {7, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.part});
    // The indication in a pool block, as the kernel hands it over.
    auto* msg = static_cast<u8*>(RtkGetMemory(16));
    std::memset(msg, 0, 16);
    msg[0] = 16;  // the header's length
    msg[12] = c.part;
    t_mes m{};
    m.v_OperationType = 0x379B;
    m.v_Inparam = rtk_PtrToU32(msg);
    for (u8& f : b.stObj) f = 1;
    std::fill(vScreenMem, vScreenMem + 128 * 128, 0x1234);
    lk_DisplayEditor(&m);
    EXPECT_NE(Untouched(40, 60), c.box) << "the box";
    EXPECT_NE(Untouched(111, 128), c.keys) << "the soft keys";
    RtkReleaseMemory(msg);
  }
}

}  // namespace

namespace {
// A notice: its picture registered with the running context (so that a
// stored screen brings it back) with the skin background and mode 0x20,
// and its text, cut at whole characters, in the notice area.
TEST_F(LookPopupTest, ANoticeRegistersItsPictureAndGolden) {
  NewScreen();
  DisplayNotice(0, "Saved");
  const t_RestoreProc* a = gs_look.s_me.a_RestoreProc;
  int images = 0;
  for (u8 i = 0; i < LK_NB_RESTORE; ++i) {
    if (a[i].v_RestoreType != RESTORE_IMAGE) continue;
    ++images;
    const auto* r = static_cast<const t_DspImage*>(lk6_GetRestoreData(RESTORE_IMAGE, i));
    EXPECT_EQ(r->v_BkColor, 0xFFFF);
    EXPECT_EQ(r->v_mode, 0x20);
    EXPECT_EQ(r->v_rop, 0);
  }
  EXPECT_EQ(images, 1);
  lookgolden::Expect("notice-saved");
}
}  // namespace
