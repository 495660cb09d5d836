// The messaging engine's device layer with a test engine: client areas,
// fonts and measure, text drawing at the client bottom, bitmaps, the scroll
// bar's event rules, predefined objects, extraction, the client's events
// and contexts, the device timer, the TPDU codecs and the size counter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bnxedit.h"
#include "bnxengine.h"
#include "predict.h"
#include "bnxtpdu.h"
#include "hostbus.h"
#include "hostlcd.h"
#include "hsc.h"
#include "lk8input.h"
#include "rtkmsgtest.h"
#include "rtktimer.h"

namespace {

u8 g_Editor[128];                         // parameter block 0x0F08
std::vector<std::vector<int>> g_Invalid;  // x, y, w, h of each panel transfer asked
// Kernel trace hook that sees sent messages and keeps the rectangles of the panel transfer
// requests. The cast relies on the request starting with the common message header.
void RecordSend(t_MsgHeader* m) {
  if (m->v_OperationType != MOBI_LCD_INVALID_REQ) return;
  const auto* r = reinterpret_cast<const t_MOBI_LCD_INVALID_REQ*>(m);
  g_Invalid.push_back({r->v_x_pos, r->v_y_pos, r->v_width, r->v_height});
}
}  // namespace
// Serves the editor parameter block from g_Editor, so a test changes a setting by writing a byte
// there. Other block numbers give null.
u8* hfd2_30ReadBlockNameInRamImage(u16 b) { return b == 0x0F08 ? g_Editor : nullptr; }

namespace {

using bnxengine::g_Engine;
using Bytes = std::vector<u8>;

// Reference into the 128-pixel-wide screen memory, in screen coordinates and without a bounds
// check; client coordinates need the client's top row added first.
u16& Px(int x, int y) { return vScreenMem[y * 128 + x]; }
// Number of pixels in the w by h rectangle that have exactly colour c. Comparing it with w * h
// proves a uniform area, comparing it with 0 proves the colour absent.
int Count(int x, int y, int w, int h, u16 c) {
  int n = 0;
  for (int r = y; r < y + h; ++r)
    for (int k = x; k < x + w; ++k) n += Px(k, r) == c;
  return n;
}
void Fill(u16 c) { std::fill(vScreenMem, vScreenMem + 128 * 128, c); }

// Runs each test on a fresh kernel with an attached display and the test engine installed. The
// screen starts in 0x1234, a colour that is neither background 0x0000 nor text 0xFFFF, so a pixel
// still holding it was not drawn.
class BnxTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    hostlcd_Reset();
    ASSERT_TRUE(hostlcd_AttachBus());
    lcd_SetWorkingScreen(0);
    LcdPattern = 0;
    std::memset(g_Editor, 0, sizeof g_Editor);
    // Byte 68 is the editor language. Value 1 turns on the Chinese behaviour when predictive input
    // is off; 2 and 3 do not.
    g_Editor[68] = 2;
    gv_SmsEditMode = 0;
    gv_BnxPredictive = gv_BnxInputModule = 0;
    fBnx_Display = fBnx_Sound = 1;
    fBnx_Invalidate = 0;
    gv_SmsExtractAll = 0;
    gs_BnxScroll = {};
    gv_BnxTimeString[0] = 0;
    bnxengine::Install();
    Fill(0x1234);
    // Cleared before the trace hook is set, so transfers caused by the set-up do not show up in a
    // test's list.
    g_Invalid.clear();
    p_RtkProcessTracePoint2 = RecordSend;
  }
  void TearDown() override {
    // The hook goes first, so that nothing sent during the rest of the teardown is recorded.
    p_RtkProcessTracePoint2 = nullptr;
    gp_bnx_ClientProcessMessage = nullptr;
    hostbus_Reset();
  }
};

// ---------------------------------------------------------------- client area, fonts, text

TEST_F(BnxTest, ClientRectanglesByModeAndTheChineseStrip) {
  // The rectangle is left, top, right, bottom. Mode 1 is the viewer, from row 39, and mode 2 the
  // editor, from row 20. In the editor with predictive input on, module 7 pulls the bottom up from
  // 112 to 66 for the strip; the viewer ignores the module.
  struct Case {
    u8 mode, predictive, module;
    MRECT want;
  };
  for (const Case& c :
       {Case{0, 0, 0, {0, 0, 127, 112}}, Case{1, 0, 0, {0, 39, 123, 112}}, Case{2, 1, 0, {0, 20, 123, 112}},
        Case{2, 1, 7, {0, 20, 123, 66}}, Case{1, 1, 7, {0, 39, 123, 112}}}) {
    gv_SmsEditMode = c.mode, gv_BnxPredictive = c.predictive, gv_BnxInputModule = c.module;
    MRECT r{};
    DeviceGetClientRect(&r);
    EXPECT_EQ(r.left, c.want.left) << int(c.mode);
    EXPECT_EQ(r.top, c.want.top) << int(c.mode);
    EXPECT_EQ(r.right, c.want.right) << int(c.mode);
    EXPECT_EQ(r.bottom, c.want.bottom) << int(c.mode) << " " << int(c.module);
  }
  // Predictive input off: the strip by the editor language, never for drawing.
  gv_SmsEditMode = 2, gv_BnxPredictive = 0;
  g_Editor[68] = 1;
  EXPECT_TRUE(IsT9EditStateChinese(false));
  EXPECT_FALSE(IsT9EditStateChinese(true));
  g_Editor[68] = 3;
  EXPECT_FALSE(IsT9EditStateChinese(false));
  s16 w = 0, h = 0;
  // The metrics are those of the whole panel, not of the client area.
  DeviceGetScreenMetrics(&w, &h);
  EXPECT_EQ(w, 128);
  EXPECT_EQ(h, 128);
  EXPECT_EQ(DeviceGetMaxBitsPerPixel(), 1);
}

TEST_F(BnxTest, ClearsStayInTheClientAreaAndFollowTheTheme) {
  gv_SmsEditMode = 1;
  DeviceClearOffscreenBuffer();
  // The drawable client of the viewer is columns 0 to 123 and rows 39 to 110, which is 124 by 72.
  // Columns 124 to 127 belong to the scroll bar.
  EXPECT_EQ(Count(0, 39, 124, 72, 0x0000), 124 * 72);
  EXPECT_EQ(Count(0, 111, 128, 17, 0x1234), 128 * 17) << "the soft-key band is untouched";
  EXPECT_EQ(Count(0, 0, 128, 39, 0x1234), 128 * 39);
  // A region past the client bottom is cut at it; style 1 is the text colour.
  Fill(0x1234);
  DeviceClearRegion(nullptr, 0);
  // Region coordinates are relative to the client: top 60 is screen row 99, leaving 12 rows down
  // to 110. Left -5 and right 200 are cut to columns 0 and 123.
  const MRECT big{-5, 60, 200, 400};
  DeviceClearRegion(&big, 1);
  EXPECT_EQ(Count(0, 99, 124, 12, 0xFFFF), 124 * 12);
  EXPECT_EQ(Count(0, 111, 128, 17, 0x1234), 128 * 17);
  // No drawing while the context is stored.
  Fill(0x1234);
  fBnx_Display = 0;
  DeviceClearOffscreenBuffer();
  EXPECT_EQ(Count(0, 0, 128, 128, 0x1234), 128 * 128);
}

TEST_F(BnxTest, FontStyleBitsAndMeasure) {
  // Bits of the style word: 0x04 selects size 20 and 0x08 size 14, with 16 when neither is set;
  // 0x10 is bold, 0x20 italic, 0x40 underline, 0x80 strikethrough and 0x100 reverse. So 0x1C8 is
  // size 14 with the last three combined.
  struct Case {
    u16 style;
    u8 size, fontstyle;
    u16 mode;
  };
  for (const Case& c : {Case{0x00, KRE_FONTSIZE_16, KRE_FONTSTYLE_NORMAL, KRE_FONTMODE_NORMAL},
                        Case{0x04, KRE_FONTSIZE_20, KRE_FONTSTYLE_NORMAL, KRE_FONTMODE_NORMAL},
                        Case{0x08, KRE_FONTSIZE_14, KRE_FONTSTYLE_NORMAL, KRE_FONTMODE_NORMAL},
                        Case{0x10, KRE_FONTSIZE_16, KRE_FONTSTYLE_BOLD, KRE_FONTMODE_NORMAL},
                        Case{0x24, KRE_FONTSIZE_20, KRE_FONTSTYLE_ITALIC, KRE_FONTMODE_NORMAL},
                        Case{0x30, KRE_FONTSIZE_16, KRE_FONTSTYLE_BOLDITALIC, KRE_FONTMODE_NORMAL},
                        Case{0x40, KRE_FONTSIZE_16, KRE_FONTSTYLE_NORMAL, KRE_FONTMODE_UNDERLINE},
                        Case{0x80, KRE_FONTSIZE_16, KRE_FONTSTYLE_NORMAL, KRE_FONTMODE_STRIKETHROUGH},
                        Case{0x1C8, KRE_FONTSIZE_14, KRE_FONTSTYLE_NORMAL,
                             KRE_FONTMODE_UNDERLINE | KRE_FONTMODE_STRIKETHROUGH | KRE_FONTMODE_REVERSE}}) {
    DeviceSetFont(c.style);
    EXPECT_EQ(TextStyle.fontsize, c.size) << std::hex << c.style;
    EXPECT_EQ(TextStyle.fontstyle, c.fontstyle) << std::hex << c.style;
    EXPECT_EQ(TextStyle.fontmode, c.mode) << std::hex << c.style;
  }
  // Ten ideographs measure 160, 16 columns each, whatever the size or weight tested; the height
  // alone follows the font.
  const std::vector<UCS2> cjk(10, 0x4E2D);
  for (u16 style : {0x00, 0x04, 0x08, 0x10}) {
    u16 w = 0, h = 0;
    DeviceTextMeasure(cjk.data(), 10, style, &w, &h);
    EXPECT_EQ(w, 160) << style;
    // Sets TextStyle for the same style, because the expected height is looked up from that
    // global.
    DeviceSetFont(style);
    EXPECT_EQ(h, kreGetFontHeight(TextStyle.fontsize));
  }
  const auto ab = bnxengine::Ucs2("ab");
  u16 wa = 0, wab = 0, h = 0;
  // The length argument bounds the measure: the first call counts one character of a two-character
  // text, so its width must be smaller.
  DeviceTextMeasure(ab.data(), 1, 0, &wa, &h);
  DeviceTextMeasure(ab.data(), 2, 0, &wab, &h);
  EXPECT_GT(wa, 0);
  EXPECT_GT(wab, wa);
}

TEST_F(BnxTest, TextReachingTheClientBottomIsNotDrawn) {
  gv_SmsEditMode = 1;  // rows 39 to 110
  DeviceClearOffscreenBuffer();
  const u16 h = kreGetFontHeight(KRE_FONTSIZE_16);
  const auto t = bnxengine::Ucs2("MMMM");
  // The line's last row would be the client's last row (110): nothing.
  DeviceDrawText(MPOINT{0, static_cast<s16>(72 - h)}, t.data(), 4, 0);
  EXPECT_EQ(Count(0, 39, 128, 89, 0xFFFF), 0);
  // One row higher: drawn, within the client's columns and rows.
  DeviceDrawText(MPOINT{0, static_cast<s16>(72 - h - 1)}, t.data(), 4, 0);
  EXPECT_GT(Count(0, 39, 124, 72, 0xFFFF), 0);
  EXPECT_EQ(Count(0, 111, 128, 17, 0xFFFF), 0);
  // A long line is cut at the scroll bar's column.
  DeviceClearOffscreenBuffer();
  // Forty wide letters overrun the line; the cut must fall before column 124 so that the text
  // never paints over the scroll bar.
  const auto longText = bnxengine::Ucs2(std::string(40, 'W'));
  DeviceDrawText(MPOINT{0, 0}, longText.data(), 40, 0);
  EXPECT_GT(Count(0, 39, 124, h, 0xFFFF), 0);
  EXPECT_EQ(Count(124, 39, 4, h, 0xFFFF), 0);
}

TEST_F(BnxTest, RefreshInvertAndFocusFrame) {
  using V = std::vector<std::vector<int>>;
  gv_SmsEditMode = 1;
  DeviceRefreshScreen();
  EXPECT_EQ(g_Invalid, (V{{0, 0, 128, 128}})) << "the viewer: the whole screen";
  g_Invalid.clear();
  gv_SmsEditMode = 2;
  // The high nibble alone does not make the editor refresh; a bit in the low nibble does, and then
  // the top 111 rows are sent, leaving out the soft-key band.
  fBnx_Invalidate = 0x10;
  DeviceRefreshScreen();
  EXPECT_EQ(g_Invalid, V{}) << "the editor: only with the low nibble";
  fBnx_Invalidate = 0x01;
  DeviceRefreshScreen();
  EXPECT_EQ(g_Invalid, (V{{0, 0, 128, 111}}));
  // Inversion within the client area only (rows 20 to 110 in the editor).
  gv_SmsEditMode = 2;
  DeviceClearOffscreenBuffer();
  // Rectangles include both corners, so 0 to 9 is ten pixels. The second one ends at client row
  // 91, screen row 111, one past the last client row, and is refused as a whole instead of being
  // cut.
  const MRECT in{0, 0, 9, 9}, out{0, 80, 9, 91};
  DeviceInvertRegion(&out);
  EXPECT_EQ(Count(0, 100, 10, 11, 0x0000), 110) << "past the client bottom: nothing";
  DeviceInvertRegion(&in);
  EXPECT_EQ(Count(0, 20, 10, 10, 0xFFFF), 100);
  // The focus frame: drawn when it fits, from the edit layout's row 20.
  DeviceClearOffscreenBuffer();
  // Client rows 5 and 15 become screen rows 25 and 35. The two corners must be lit and the middle
  // stay dark.
  DeviceDrawFocusLine(MPOINT{10, 5}, MPOINT{20, 15});
  EXPECT_EQ(Px(10, 25), 0xFFFF);
  EXPECT_EQ(Px(20, 35), 0xFFFF);
  EXPECT_EQ(Px(15, 30), 0x0000) << "a frame, not a box";
  DeviceClearOffscreenBuffer();
  // The lower corner would be screen row 115, past 110, so no part of the frame may appear.
  DeviceDrawFocusLine(MPOINT{10, 80}, MPOINT{20, 95});
  EXPECT_EQ(Count(0, 20, 124, 91, 0xFFFF), 0);
}

TEST_F(BnxTest, SizeCounterAndSendingScreensDrawTheirAreas) {
  using V = std::vector<std::vector<int>>;
  gv_SmsEditMode = 2;
  // The engine's answer to the size query, in the order parts, used units and data coding.
  // bnx_CalculateMsgSize has to run before the counter is drawn, because the drawing uses what it
  // fetched.
  g_Engine.packed[0] = 2, g_Engine.packed[1] = 40, g_Engine.packed[2] = 0;
  u8 blocked, last;
  ASSERT_EQ(bnx_CalculateMsgSize(&blocked, &last, 1), 1);
  bnx_DisplayMsgSize(false);
  EXPECT_EQ(g_Invalid, V{}) << "not sent unless asked";
  EXPECT_GT(Count(0, 0, 128, 20, 0xFFFF), 0) << "the counter's text";
  EXPECT_EQ(Count(0, 20, 128, 108, 0x1234), 128 * 108) << "the title bar only";
  bnx_DisplayMsgSize(true);
  EXPECT_EQ(g_Invalid, (V{{0, 0, 128, 20}}));
  // The style sample right of the counter follows the write style, normal
  // with a Chinese input module.
  auto Sample = [] {
    // Redraws the counter without a transfer, then copies the 16 by 20 block at the right end of
    // the title bar, so two styles can be compared pixel by pixel.
    bnx_DisplayMsgSize(false);
    std::vector<u16> v;
    for (int y = 0; y < 20; ++y)
      for (int x = 112; x < 128; ++x) v.push_back(Px(x, y));
    return v;
  };
  gv_BnxCurFont = 0;
  const auto normal = Sample();
  // Guards the comparisons that follow: a blank sample would also equal itself.
  EXPECT_GT(std::count(normal.begin(), normal.end(), u16{0xFFFF}), 10);
  std::vector<std::vector<u16>> seen{normal};
  for (u16 style : {0x04, 0x08, 0x10, 0x40, 0x100}) {
    gv_BnxCurFont = style;
    const auto v = Sample();
    // Every style must look different from normal and from all the styles before it, not just from
    // its neighbour.
    EXPECT_EQ(std::find(seen.begin(), seen.end(), v), seen.end()) << "style " << style;
    seen.push_back(v);
  }
  // The write style is still 0x100 here, so a sample equal to normal shows that the input module
  // overrides it.
  gv_BnxInputModule = 7;
  EXPECT_EQ(Sample(), normal);
  gv_BnxInputModule = 0;
  gv_BnxCurFont = 0;
  // The write screen hands the counter to the editor's size indication.
  gp_lk_BnxMsgSize = nullptr;
  Bnx_Draw_SmsWrite();
  ASSERT_EQ(gp_lk_BnxMsgSize, &bnx_DisplayMsgSize);
  g_Invalid.clear();
  gp_lk_BnxMsgSize(true);
  EXPECT_EQ(g_Invalid, (V{{0, 0, 128, 20}}));
  // Put back to null because SetUp does not reset this hook.
  gp_lk_BnxMsgSize = nullptr;
  g_Invalid.clear();
  Fill(0x1234);
  Bnx_DisplaySendingNum(2, 3);
  EXPECT_EQ(g_Invalid, (V{{4, 79, 120, 32}}));
  EXPECT_GT(Count(4, 79, 120, 32, 0xFFFF), 0);
  EXPECT_EQ(Count(0, 0, 128, 79, 0x1234), 128 * 79);
}

// ---------------------------------------------------------------- bitmaps

TEST_F(BnxTest, BitmapFormsAreInverseForWholeBytesAndReadPaddedRows) {
  // Two layouts are converted into each other: EMS rows with the leftmost pixel in the top bit,
  // and LCD bands of eight rows with one byte a column and the top pixel in bit 0. Height 13 needs
  // two bands, hence w * 2 bytes.
  for (u16 w : {8, 16, 24, 32}) {
    const u16 h = 13;
    Bytes ems((w / 8) * h), lcd(w * 2), back(ems.size());
    for (size_t i = 0; i < ems.size(); ++i) ems[i] = static_cast<u8>(i * 37 + w);
    ASSERT_TRUE(kre_conv_bnw2lcd_bmp(w, h, ems.data(), ems.size(), lcd.data(), lcd.size()));
    ASSERT_TRUE(kre_conv_lcd2bnw_bmp(w, h, lcd.data(), lcd.size(), back.data(), back.size()));
    EXPECT_EQ(back, ems) << w;
  }
  // Width 5: each EMS row is one byte; pixel (4, 1) lands in band 0 bit 1.
  const Bytes ems = {0x00, 0x08, 0x80};
  // Filled with 0xEE so that a column the conversion skipped would show up instead of passing as
  // zero.
  Bytes lcd(5, 0xEE);
  ASSERT_TRUE(kre_conv_bnw2lcd_bmp(5, 3, ems.data(), ems.size(), lcd.data(), lcd.size()));
  EXPECT_EQ(lcd, (Bytes{0x04, 0x00, 0x00, 0x00, 0x02}));
  // Short buffers are refused.
  EXPECT_FALSE(kre_conv_bnw2lcd_bmp(5, 3, ems.data(), 2, lcd.data(), lcd.size()));
  // The output is checked as well as the input: five columns in one band need five bytes, and four
  // are refused.
  EXPECT_FALSE(kre_conv_bnw2lcd_bmp(5, 3, ems.data(), 3, lcd.data(), 4));
  EXPECT_FALSE(kre_conv_lcd2bnw_bmp(8, 8, lcd.data(), 5, lcd.data(), 8));
  // A colour pixel counts as set when it is dark enough; one more step of green, from 2,1,1 to
  // 2,2,1, is already too bright.
  EXPECT_TRUE(Bnx_ColourPixelSet(2, 1, 1));
  EXPECT_FALSE(Bnx_ColourPixelSet(2, 2, 1));
}

TEST_F(BnxTest, RawBitsDrawOnlyWhatFits) {
  gv_SmsEditMode = 1;
  DeviceClearOffscreenBuffer();
  // Two bytes a row for 16 rows, 32 bytes in all.
  Bytes pic(2 * 16, 0x00);
  pic[0] = 0x80;  // pixel (0, 0) only
  BNX_RAWBITS b{1, 16, 16, pic.data(), static_cast<u32>(pic.size())};
  // Top 57 plus 16 rows gives 73, one more than the client's 72, so the picture is left out
  // entirely. Top 56 fits and starts at screen row 95.
  DeviceDrawRawBits(MPOINT{0, 72 - 15}, &b);  // one row too low
  EXPECT_EQ(Count(0, 39, 128, 89, 0x0000), 124 * 72);
  DeviceDrawRawBits(MPOINT{4, 72 - 16}, &b);
  // 255 of the 256 pixels are white; the remaining one is the single set bit.
  EXPECT_EQ(Count(4, 39 + 56, 16, 16, 0xFFFF), 255) << "drawn at the client's bottom over white";
  EXPECT_NE(Px(4, 95), 0xFFFF);
  EXPECT_EQ(Px(5, 95), 0xFFFF);
  // Data shorter than its size says: nothing.
  DeviceClearOffscreenBuffer();
  BNX_RAWBITS cut{1, 16, 16, pic.data(), 31};
  DeviceDrawRawBits(MPOINT{0, 0}, &cut);
  EXPECT_EQ(Count(0, 39, 124, 72, 0x0000), 124 * 72);
  // A predefined-animation tag draws its frame over its cleared 48 x 48
  // box (the picture's key shows the background).
  Fill(0x1234);
  MEDIADATA m{};
  ASSERT_TRUE(DeviceGetPredefinedObject(OBJ_ANIM, 3, &m));
  for (int f = 0; f < 4; ++f) {
    // The frame data is no picture but a tag that names the animation and the frame. The drawing
    // looks up the colour bitmap at index animation * 4 + frame, here 12 to 15.
    BNX_RAWBITS tag{1, 48, 48, m.anim.data + f * BNX_PRE_FRAME, BNX_PRE_FRAME};
    DeviceDrawRawBits(MPOINT{40, 10}, &tag);
    const IconTable_t& want = EmsAnimationTable[3 * 4 + f];
    int same = 0, keyed = 0;
    for (int r = 0; r < 48; ++r)
      for (int c = 0; c < 48; ++c) {
        const u8* q = want.bitmap + 2 * (r * 48 + c);
        // The table stores 16-bit pixels low byte first. 0xF81F is the transparent key, and where
        // it stands the cleared background 0x0000 must remain.
        const u16 p = static_cast<u16>(q[0] | q[1] << 8);
        keyed += p == 0xF81F;
        same += Px(40 + c, 49 + r) == (p == 0xF81F ? 0x0000 : p);
      }
    EXPECT_EQ(same, 48 * 48) << "frame " << f;
    // Makes sure the frame really contains key pixels, otherwise the transparent case would go
    // untested.
    EXPECT_GT(keyed, 0);
  }
  EXPECT_EQ(Px(39, 49), 0x1234);
  // A tag naming no standard animation or frame leaves the box cleared.
  Bytes bad(m.anim.data, m.anim.data + BNX_PRE_FRAME);
  for (auto [anim, frame] : {std::pair{15, 0}, std::pair{0, 4}}) {
    // Byte 3 of the tag is the animation and byte 4 the frame. 15 and 4 are the first values out
    // of range, as there are animations 0 to 14 with frames 0 to 3.
    bad[3] = static_cast<u8>(anim), bad[4] = static_cast<u8>(frame);
    BNX_RAWBITS tag{1, 48, 48, bad.data(), BNX_PRE_FRAME};
    DeviceDrawRawBits(MPOINT{40, 10}, &tag);
    EXPECT_EQ(Count(40, 49, 48, 48, 0x0000), 48 * 48) << anim << " " << frame;
  }
}

// With the Chinese strip the GUI component is the input's character map
// (the strip's frame line, input and candidate rows), without it only the
// scroll bar.
TEST_F(BnxTest, TheGuiComponentDrawsTheCharacterMapInTheStrip) {
  // Static, because the lambdas in the kit become plain function pointers and so cannot capture a
  // local array.
  static const u16 k_Candidates[] = {0x4E2D, 0x6587};
  static const t_lk_T9Kit k_Kit = {
      [] { return reinterpret_cast<const u8*>("94664"); }, [] { return u16{5}; }, [] { return "zhong"; },
      [] { return u16{1}; }, [] { return u8{0}; }, [] { return u16{1}; }, [] { return k_Candidates; },
      [] { return u16{2}; }, [] { return u8{9}; }, [] { return false; }};
  lk_SetT9Kit(&k_Kit);
  gv_SmsEditMode = 2;
  gv_BnxPredictive = 1;
  // Module 6 gives no strip although predictive input is on, while module 9 does.
  gv_BnxInputModule = 6;
  DeviceDrawGUIComponent(0, nullptr);
  EXPECT_EQ(Count(0, 60, 124, 51, 0x1234), 124 * 51) << "no strip: nothing but the bar";
  gv_BnxInputModule = 9;
  DeviceDrawGUIComponent(0, nullptr);
  EXPECT_EQ(Count(5, 66, 118, 1, 0x0000), 118) << "the strip's line";
  // White pixels must be present but not fill the row: the white ground shows that the row was
  // laid out, the missing ones that text was drawn on it.
  const int spelling = Count(5, 70, 118, 16, 0xFFFF);
  EXPECT_GT(spelling, 0) << "the spelling row";
  EXPECT_LT(spelling, 118 * 16) << "with the spelling drawn";
  EXPECT_GT(Count(5, 88, 118, 16, 0xFFFF), 0) << "the candidate row";
  // Unhooks the kit, which would otherwise stay in use for the tests that follow.
  lk_SetT9Kit(nullptr);
}

// ---------------------------------------------------------------- scroll bar

TEST_F(BnxTest, ScrollBarEventRules) {
  gv_SmsEditMode = 1;
  g_Engine.scroll[0] = 3;
  DeviceDrawScrollbarUpdate(3);  // forced: the engine's position at once
  EXPECT_EQ(gs_BnxScroll.v_Draws, 1u);
  EXPECT_EQ(gs_BnxScroll.v_Pos, 3);
  g_Engine.scroll[0] = 7;
  // The engine already reports 7, but event 2 must keep showing 3.
  DeviceDrawScrollbarUpdate(2);  // redraw keeping the position
  EXPECT_EQ(gs_BnxScroll.v_Pos, 3);
  DeviceDrawScrollbarUpdate(1);  // updated: pending
  EXPECT_EQ(gs_BnxScroll.v_Draws, 3u);
  EXPECT_EQ(gs_BnxScroll.v_Pending, 1);
  for (int i = 0; i < 5; ++i) DeviceDrawScrollbarUpdate(0);
  DeviceDrawScrollbarUpdate(0);
  DeviceDrawScrollbarUpdate(0);
  EXPECT_EQ(gs_BnxScroll.v_Draws, 3u) << "five blinks, then two of the three";
  DeviceDrawScrollbarUpdate(0);
  EXPECT_EQ(gs_BnxScroll.v_Draws, 4u);
  EXPECT_EQ(gs_BnxScroll.v_Pos, 7) << "a full redraw";
  EXPECT_EQ(gs_BnxScroll.v_Pending, 0);
  EXPECT_EQ(gs_BnxScroll.v_Blinks, 0);
  // Without a pending update the blinks draw nothing.
  for (int i = 0; i < 12; ++i) DeviceDrawScrollbarUpdate(0);
  EXPECT_EQ(gs_BnxScroll.v_Draws, 4u);
  // The bar is in columns 124 to 127 of the client rows only.
  EXPECT_EQ(Count(124, 39, 4, 72, 0x1234), 0);
  EXPECT_EQ(Count(124, 111, 4, 17, 0x1234), 4 * 17);
  // Redrawing the bar drops the high nibble of the invalidate flags and keeps the low one, which
  // is what triggers the editor's refresh.
  fBnx_Invalidate = 0xF1;
  DeviceDrawScrollbarUpdate(2);
  EXPECT_EQ(fBnx_Invalidate, 0x01);
  // The bar's area is sent to the panel.
  EXPECT_EQ(g_Invalid.back(), (std::vector<int>{124, 39, 4, 72}));
}

// ---------------------------------------------------------------- objects

TEST_F(BnxTest, PredefinedObjectsAndEndOfMessageText) {
  MEDIADATA m{};
  // A predefined sound is described by two data bytes, its number and a zero. Numbers run from 0
  // to 9.
  ASSERT_TRUE(DeviceGetPredefinedObject(OBJ_SOUND, 7, &m));
  EXPECT_EQ(m.sound.format, 3);
  EXPECT_EQ(m.sound.length, 2u);
  EXPECT_EQ(m.sound.data[0], 7);
  EXPECT_EQ(m.sound.data[1], 0);
  EXPECT_FALSE(DeviceGetPredefinedObject(OBJ_SOUND, 10, &m));
  ASSERT_TRUE(DeviceGetPredefinedObject(OBJ_ANIM, 14, &m));
  EXPECT_EQ(m.anim.frames, 4);
  EXPECT_EQ(m.anim.bitsPerPixel, 1);
  EXPECT_EQ(m.anim.width, 48);
  EXPECT_EQ(m.anim.height, 48);
  EXPECT_EQ(m.anim.duration, 500);
  for (int f = 0; f < 4; ++f) {
    // Each frame has its own tag, BNX_PRE_FRAME bytes apart: the letters PRE, the animation
    // number, the frame number.
    const MByte* t = m.anim.data + f * BNX_PRE_FRAME;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t), 3), "PRE");
    EXPECT_EQ(t[3], 14);
    EXPECT_EQ(t[4], f);
  }
  EXPECT_FALSE(DeviceGetPredefinedObject(OBJ_ANIM, 15, &m)) << "no tag buffer past the standard ones";
  // Reads up to the terminating zero and narrows each unit to one byte, which is enough for this
  // ASCII text.
  auto End = [] {
    std::string s;
    for (const UCS2* p = DeviceGetEndOfMessageText(); *p != 0; ++p) s += static_cast<char>(*p);
    return s;
  };
  EXPECT_EQ(End(), "***END***");
  // With a time set, the text gains a bracketed line in front of the end mark; SetUp leaves the
  // string empty, so the first check sees the mark alone.
  std::strcpy(gv_BnxTimeString, "12:34");
  EXPECT_EQ(End(), "[12:34]\n***END***");
}

TEST_F(BnxTest, ExtractionOfPicturesAnimationsAndMelodies) {
  Bytes pic(32, 0);
  pic[0] = 0x80;  // pixel (0, 0)
  MEDIAOBJECT o{};
  o.type = MO_PICTURE;
  // Bits per pixel, width, height and data. The byte count travels separately as the second
  // argument of the extraction.
  o.u.picture = {1, 16, 16, pic.data()};
  ASSERT_TRUE(ExtractEmsPicture(&o, 32));
  // Centred on the panel: (128 - 16) / 2 = 56.
  EXPECT_EQ(ExtractImage.v_X, 56);
  EXPECT_EQ(ExtractImage.v_Y, 47);
  EXPECT_EQ(ExtractImage.v_FrameSize, 32u);
  // A still picture has no frame time and carries 0xFFFF; an animation carries the object's own
  // duration.
  EXPECT_EQ(ExtractImage.v_Duration, 0xFFFF);
  // The picture is stored in the LCD layout: pixel (0, 0), 0x80 in the EMS row, is bit 0 of the
  // first column.
  EXPECT_EQ(ExtractImage.a_Data[0], 0x01);
  EXPECT_EQ(gv_MboxImageType, 1);
  EXPECT_FALSE(ExtractEmsPicture(&o, 31)) << "data shorter than 16 x 16";
  // A colour picture of 8 x 1: pixels (2,1,1) set and (2,2,1) not.
  const Bytes colour = {0x96, 0x9F, 0xFF, 0xFF, 0xFF, 0xFF};  // 100101 101001 111111 ...
  // Six bits a pixel, two for each colour, packed without gaps: 0x96 0x9F begins 100101 101001,
  // which is 2,1,1 and then 2,2,1. Eight pixels take six bytes.
  o.u.picture = {6, 8, 1, colour.data()};
  ASSERT_TRUE(ExtractEmsPicture(&o, colour.size()));
  EXPECT_EQ(ExtractImage.a_Data[0], 0x01);
  EXPECT_EQ(ExtractImage.a_Data[1], 0x00);
  // Animations: every frame, the object's duration; no frames is refused.
  Bytes ani(4 * 32, 0xFF);
  // The size must cover every frame: four times 32 bytes. One byte less is refused below, as is an
  // animation with no frames.
  o.type = MO_ANIMATION;
  o.u.anim = {4, 1, 16, 16, 300, ani.data()};
  ASSERT_TRUE(ExtractEmsAni(&o, ani.size()));
  EXPECT_EQ(ExtractImage.v_Frames, 4);
  EXPECT_EQ(ExtractImage.v_Y, 57);
  EXPECT_EQ(ExtractImage.v_Duration, 300);
  EXPECT_EQ(gv_MboxImageType, 2);
  o.u.anim.frames = 0;
  EXPECT_FALSE(ExtractEmsAni(&o, ani.size()));
  o.u.anim.frames = 4;
  EXPECT_FALSE(ExtractEmsAni(&o, ani.size() - 1));
  // Melodies.
  const MByte mel[] = "BEGIN:IMELODY";
  o.type = MO_SOUND;
  o.flags = 1;
  // Type, length and data; the length 13 leaves out the terminating zero of the literal. Type 2
  // maps to mode 2 and box type 18, type 3 to mode 1 and box type 17.
  o.u.sound = {2, 13, mel};
  ASSERT_TRUE(ExtractEmsMelody(&o));
  EXPECT_EQ(ExtractMelody.v_Mode, 2);
  EXPECT_EQ(gv_MboxMelodyType, 18);
  EXPECT_EQ(ExtractMelody.v_Copyright, 1);
  o.u.sound.type = 3;
  ASSERT_TRUE(ExtractEmsMelody(&o));
  EXPECT_EQ(ExtractMelody.v_Mode, 1);
  EXPECT_EQ(gv_MboxMelodyType, 17);
  // The object still has type MO_SOUND, so the picture extraction must refuse it whatever size is
  // given.
  EXPECT_FALSE(ExtractEmsPicture(&o, 100)) << "not a picture";
}

// ---------------------------------------------------------------- client

TEST_F(BnxTest, EveryEventPassesWithTheWatchdogOff) {
  // The watchdog is enabled first, so the 0 noted with every event and the 1 found at the end show
  // that it is switched off around an engine call and then on again.
  MMIWatchdogEnable();
  EXPECT_FALSE(Brenix_Client_Active());
  // The engine reports 2 for an active editor and 1 for an active viewer.
  g_Engine.active = 2;
  EXPECT_TRUE(Brenix_Client_Active());
  EXPECT_TRUE(Brenix_EditClient_Active());
  ASSERT_FALSE(g_Engine.events.empty());
  for (const bnxengine::Event& e : g_Engine.events) EXPECT_EQ(e.watchdog, 0);
  EXPECT_EQ(MMIWatchdogTimer, 1);
  // Without an engine hook an event returns -1, and this must read as no active client rather than
  // as a nonzero state.
  gp_bnx_ClientProcessMessage = nullptr;
  EXPECT_EQ(CLIENTPROCESSMESSAGE2(MU_Redraw, 0, nullptr), -1);
  EXPECT_FALSE(Brenix_Client_Active());
}

TEST_F(BnxTest, AbortByClientState) {
  // No client: only the mode and the extract flag.
  gv_SmsEditMode = 1, gv_SmsExtractAll = 1;
  Brenix_Client_Abort();
  // The state query is the single event: with no client there is nothing to tell to exit.
  EXPECT_EQ(bnxengine::Ids(), (std::vector<u16>{MU_ClientActive}));
  EXPECT_EQ(gv_SmsEditMode, 0);
  EXPECT_EQ(gv_SmsExtractAll, 0);
  // Viewer: timers stopped, the extracted list destroyed, exit.
  g_Engine = {};
  g_Engine.active = 1;
  // The extract flag is set, so the viewer case has an object list to destroy, and that event has
  // to come before the exit.
  gv_SmsEditMode = 1, gv_SmsExtractAll = 1, gv_BnxCltActive = 1;
  DeviceCreateTimer(1000, 1);
  RtkStartTimer(lk_TimerId(TIMER_BRENIX_ANIM), LK_MMI_TASK, 55, RTK_TIMER_ONE_SHOT, 0);
  Brenix_Client_Abort();
  EXPECT_EQ(bnxengine::Ids(), (std::vector<u16>{MU_ClientActive, MU_DestroyAllObjects, MU_ExitMessage}));
  // A value of 0 means that the timer is not running.
  EXPECT_EQ(RtkTimerExtractValue(lk_TimerId(TIMER_BRENIX)), 0u);
  EXPECT_EQ(RtkTimerExtractValue(lk_TimerId(TIMER_BRENIX_ANIM)), 0u);
  EXPECT_EQ(gv_BnxCltActive, 0);
  EXPECT_EQ(gv_SmsEditMode, 0);
  // Editor: its text state cleared, exit.
  g_Engine = {};
  g_Engine.active = 2;
  gv_SmsEditMode = 2, gv_BnxCltActive = 1;
  // Leftovers of predictive input. If they survived the abort, the next editor session would start
  // with the old lengths and character.
  OldTextLen = 5, OldWordLen = 2, OldCurPos = 5;
  setTempT9Buf('q');
  Brenix_Client_Abort();
  EXPECT_EQ(bnxengine::Ids(), (std::vector<u16>{MU_ClientActive, MU_ExitMessage}));
  EXPECT_EQ(OldTextLen + OldWordLen + OldCurPos, 0);
  EXPECT_EQ(getTempT9Buf(), 0);
  EXPECT_EQ(gv_BnxCltActive, 0);
}

TEST_F(BnxTest, ContextsStoreAndRestoreWithDrawingAndSoundHeld) {
  g_Engine.active = 1;
  gv_BnxInputModule = 4;
  // Storing sends its event without asking for the client state first, unlike Bnx_ContextActive.
  Bnx_ContextDeactive();
  ASSERT_EQ(g_Engine.events.size(), 1u);
  EXPECT_EQ(g_Engine.events[0].id, EBNX_StoreContext);
  // The test engine notes the flag's value while it handles the event, so this shows drawing held
  // during the call, and the next check shows it released afterwards.
  EXPECT_EQ(g_Engine.events[0].display, 0) << "no drawing while stored";
  EXPECT_EQ(fBnx_Display, 1);
  // The input module in use is saved in gv_BnxInputMode when the context is left.
  EXPECT_EQ(gv_BnxInputMode, 4);
  g_Engine.events.clear();
  // Both nibbles are set, so the 0 expected afterwards shows that pending refreshes are dropped on
  // restoring.
  fBnx_Invalidate = 0x11;
  RtkStartTimer(lk_TimerId(TIMER_DISPLAY_CURSOR), LK_MMI_TASK, 50, RTK_TIMER_ONE_SHOT, 0);
  Bnx_ContextActive();
  EXPECT_EQ(RtkTimerExtractValue(lk_TimerId(TIMER_DISPLAY_CURSOR)), 0u) << "the editor screens' timer stopped";
  EXPECT_EQ(bnxengine::Ids(), (std::vector<u16>{MU_ClientActive, EBNX_RestoreContext}));
  EXPECT_EQ(g_Engine.events[1].sound, 0) << "no sound while restored";
  EXPECT_EQ(fBnx_Sound, 1);
  EXPECT_EQ(fBnx_Invalidate, 0);
  EXPECT_EQ(gv_BnxCltActive, 1);
  // No client: nothing restored.
  g_Engine = {};
  Bnx_ContextActive();
  EXPECT_EQ(bnxengine::Ids(), (std::vector<u16>{MU_ClientActive}));
  // The editor's end: exit only for an editor.
  g_Engine.active = 2;
  g_Engine.events.clear();
  Bnx_ContextDestroy();
  EXPECT_EQ(bnxengine::Ids(), (std::vector<u16>{MU_ClientActive, MU_ExitMessage}));
}

TEST_F(BnxTest, DeviceTimerPeriodicUntilKilled) {
  // The timer id is 25, which the expiry event also carries as its parameter and DeviceKillTimer
  // takes back.
  EXPECT_EQ(DeviceCreateTimer(1000, 1), 25u);
  const u32 id = lk_TimerId(TIMER_BRENIX);
  // The kernel counts the running tick as well.
  EXPECT_EQ(RtkTimerExtractValue(id), (1000u * 1000 / 4615) / 2 + 2);
  ASSERT_NE(gp_lk_BnxTimer, nullptr);
  for (int i = 0; i < 3; ++i) {
    // Calls the expiry hook by hand. A periodic timer has to be running again afterwards, as the
    // kernel timer underneath fires once.
    gp_lk_BnxTimer();  // the router's expiry
    EXPECT_NE(RtkTimerExtractValue(id), 0u) << "started again";
  }
  EXPECT_EQ(bnxengine::Ids(), (std::vector<u16>(3, EBNX_TimerComplete)));
  EXPECT_EQ(g_Engine.events[0].param, 25u);
  DeviceKillTimer(25);
  EXPECT_EQ(RtkTimerExtractValue(id), 0u);
  // A one-shot is not started again; a second create replaces the first.
  DeviceCreateTimer(200, 1);
  // 500 ms give 108 frames, 54 ticks and a reading of 56, which proves that the earlier 200 ms
  // period is gone.
  DeviceCreateTimer(500, 0);
  EXPECT_EQ(RtkTimerExtractValue(id), (500u * 1000 / 4615) / 2 + 2);
  gp_lk_BnxTimer();
  EXPECT_EQ(RtkTimerExtractValue(id), 0u);
}

// ---------------------------------------------------------------- codecs

t_upv_ShortPhoneNumber Number(const char* s, u8 tonnpi = 0x81) {
  // The record starts zeroed and one byte is held back from the copy, so the number is terminated
  // at any length.
  t_upv_ShortPhoneNumber n{};
  n.v_TonNpi = tonnpi;
  std::strncpy(n.a_PhoneNumber, s, sizeof n.a_PhoneNumber - 1);
  return n;
}

TEST_F(BnxTest, AddressesBothWays) {
  // An address is a length, a type and digits with swapped halves: 1002 becomes 01 20, and an odd
  // count is padded with F, as in 12345. A leading plus forces type 0x91 even if 0x81 was given,
  // and 0xFF lets the number decide. For text the length counts half-octets: five letters are 35
  // bits, so 9.
  struct Case {
    const char* number;
    u8 tonnpi;
    Bytes want;  // encoded TPDU address, empty: refused
  };
  for (const Case& c :
       {Case{"1002", 0x81, {0x04, 0x81, 0x01, 0x20}},
        Case{"+447785016005", 0x91, {0x0C, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50}},
        Case{"+12", 0x81, {0x02, 0x91, 0x21}}, Case{"12345", 0x81, {0x05, 0x81, 0x21, 0x43, 0xF5}},
        Case{"1002", 0xFF, {0x04, 0x81, 0x01, 0x20}}, Case{"+4912", 0xFF, {0x04, 0x91, 0x94, 0x21}},
        Case{"+4912", 0x81, {0x04, 0x91, 0x94, 0x21}}, Case{"", 0x81, {}}, Case{"12x4", 0x81, {}},
        Case{"123456789012345678901", 0x81, {}}, Case{"Hello", 0xD0, {0x09, 0xD0, 0xC8, 0x32, 0x9B, 0xFD, 0x06}}}) {
    const t_upv_ShortPhoneNumber n = Number(c.number, c.tonnpi);
    u8 out[12];
    const u8 k = Brenix_EncodeTPDUAddress(&n, out);
    ASSERT_EQ(Bytes(out, out + k), c.want) << c.number;
    // A refused number yields no octets, so there is nothing to read back.
    if (k == 0) continue;
    t_upv_ShortPhoneNumber back{};
    EXPECT_EQ(Brenix_DecodeTPDUAddress(out, k, &back), k) << c.number;
    EXPECT_STREQ(back.a_PhoneNumber, c.number);
  }
  // Thirteen digits need seven octets, plus the length and the type.
  EXPECT_EQ(Brenix_NbBytesForEncodedTPDUAdd(13), 9);
  const t_upv_ShortPhoneNumber plus = Number("+447785016005");
  // The plus sign is not a digit: 12 digits take six octets, and with length and type that makes
  // 8.
  EXPECT_EQ(Brenix_NbBytesForDecodedTPDUAdd(&plus), 8);
  // A length past 20 digits or past the bytes given is refused.
  t_upv_ShortPhoneNumber n{};
  const Bytes wide = {21, 0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Brenix_DecodeTPDUAddress(wide.data(), wide.size(), &n), 0);
  // Announces eight digits, four octets, but only two follow.
  const Bytes cut = {8, 0x81, 0x01, 0x20};
  EXPECT_EQ(Brenix_DecodeTPDUAddress(cut.data(), cut.size(), &n), 0);
}

TEST_F(BnxTest, PidDcsAndTime) {
  // 255 stands for none. A device number goes under 0x20, so 5 gives 0x25, and a message type goes
  // under 0x40, so 3 gives 0x43.
  struct Pid {
    u8 type, device, octet;
  };
  for (const Pid& c : {Pid{255, 255, 0x00}, Pid{255, 5, 0x25}, Pid{3, 255, 0x43}, Pid{63, 255, 0x7F}}) {
    const t_spm_ProtocolIdentifier p{c.type, c.device};
    EXPECT_EQ(Brenix_EncodePID(&p), c.octet);
    t_spm_ProtocolIdentifier d{};
    Brenix_DecodePID(c.octet, &d);
    EXPECT_EQ(d.v_MsgType, c.type) << std::hex << int(c.octet);
    EXPECT_EQ(d.v_TelematicDevice, c.device);
  }
  t_spm_ProtocolIdentifier d{};
  Brenix_DecodePID(0x48, &d);  // type 8: not one of the known
  EXPECT_EQ(d.v_MsgType, 255);
  // Class 4 means no class. With a class, the first two alphabets use group F, as 0xF1 and 0xF6,
  // while alphabet 2 needs the general form, 0x10 | 0x08 | 3 = 0x1B.
  struct Dcs {
    u8 alphabet, cls, octet;
  };
  for (const Dcs& c :
       {Dcs{0, 4, 0x00}, Dcs{1, 4, 0x04}, Dcs{2, 4, 0x08}, Dcs{0, 1, 0xF1}, Dcs{1, 2, 0xF6}, Dcs{2, 3, 0x1B}}) {
    const t_spm_DataCodingScheme s{c.alphabet, c.cls};
    EXPECT_EQ(Brenix_EncodeDCS(&s), c.octet);
  }
  // Preset to impossible values, so that a field the decoder leaves alone can be told from one it
  // set to 0.
  t_spm_DataCodingScheme s{9, 9};
  Brenix_DecodeDCS(0xF1, &s);
  EXPECT_EQ(s.v_Alphabet, 9) << "group F leaves the record";
  Brenix_DecodeDCS(0x1A, &s);
  EXPECT_EQ(s.v_Alphabet, 2);
  EXPECT_EQ(s.v_Class, 2);
  // Both alphabet bits set is no known alphabet and falls back to 0; without the class bit the
  // class is 4.
  Brenix_DecodeDCS(0x0C, &s);
  EXPECT_EQ(s.v_Alphabet, 0);
  EXPECT_EQ(s.v_Class, 4);
  // Minutes, hours, days, weeks. 30 minutes are 30 / 5 - 1 = 5, three days 166 + 3 = 169 and six
  // weeks 192 + 6 = 198. One week still uses the day range, 166 + 7 = 173.
  struct Rel {
    t_spm_RelativeTime t;
    u8 octet;
  };
  for (const Rel& c :
       {Rel{{30, 0, 0, 0}, 5}, Rel{{0, 12, 0, 0}, 143}, Rel{{0, 24, 0, 0}, 167}, Rel{{0, 0, 1, 0}, 167},
        Rel{{0, 0, 3, 0}, 169}, Rel{{0, 0, 0, 6}, 198}, Rel{{0, 0, 3, 4}, 196}, Rel{{0, 0, 0, 1}, 173}}) {
    EXPECT_EQ(Brenix_EncodeRelativeTime(&c.t), c.octet) << int(c.t.v_NbMinutes) << "m " << int(c.t.v_NbHours) << "h "
                                                        << int(c.t.v_NbDays) << "d " << int(c.t.v_NbWeeks);
  }
  t_spm_AbsoluteTime a{};
  std::strcpy(a.a_Year, "26"), std::strcpy(a.a_Month, "12"), std::strcpy(a.a_Day, "16");
  std::strcpy(a.a_Hour, "09"), std::strcpy(a.a_Minute, "23"), std::strcpy(a.a_Second, "00");
  std::strcpy(a.a_TimeZone, "08"), std::strcpy(a.a_DiffSign, "-");
  u8 o[7];
  ASSERT_TRUE(Brenix_EncodeAbsoluteTime(&a, o));
  // Each pair of digits is swapped, 26 to 0x62. The zone 08 becomes 0x80, and the minus sign adds
  // 0x08 to it.
  EXPECT_EQ(Bytes(o, o + 7), (Bytes{0x62, 0x21, 0x61, 0x90, 0x32, 0x00, 0x88}));
  t_spm_TimeInfo back{};
  Brenix_DecodeTimeInfo(o, 0, &back);
  EXPECT_STREQ(back.s_AbsTime.a_Hour, "09");
  EXPECT_STREQ(back.s_AbsTime.a_TimeZone, "08");
  EXPECT_STREQ(back.s_AbsTime.a_DiffSign, "-");
  // A field of one digit is refused instead of being padded.
  std::strcpy(a.a_Minute, "2");
  EXPECT_FALSE(Brenix_EncodeAbsoluteTime(&a, o));
}

// A DELIVER from 1001, 7-bit, "HELLO".
const Bytes k_Deliver = {0x04, 0x04, 0x81, 0x01, 0x10, 0x00, 0x00, 0x62, 0x21, 0x61,
                         0x90, 0x32, 0x00, 0x00, 0x05, 0xC8, 0x22, 0x93, 0xF9, 0x04};

TEST_F(BnxTest, TpdusToTheEngineRecordAndBack) {
  SMS_PACKET p{};
  ASSERT_EQ(Bnx_RawToPacket(nullptr, 0, k_Deliver.data(), k_Deliver.size(), &p), BNX_OK);
  EXPECT_EQ(p.TPDUData.iOrigAddrLen, 4);
  // For 7-bit text the length counts characters, not the packed octets that follow.
  EXPECT_EQ(p.TPDUData.iUserDataLength, 5);
  EXPECT_EQ(bnxengine::Text7(p), "HELLO");
  EXPECT_TRUE(Brenix_isValidPDU(&p));
  u8 out[200];
  const u32 n = Bnx_PacketToRaw(&p, out, sizeof out);
  EXPECT_EQ(Bytes(out, out + n), k_Deliver);
  // A SUBMIT with a relative validity and a header.
  const Bytes submit = {0x51, 0x07, 0x04, 0x81, 0x01, 0x20, 0x00, 0x04, 0xA7,
                        0x07, 0x05, 0x00, 0x03, 0x2A, 0x02, 0x01, 0x41};
  ASSERT_EQ(Bnx_RawToPacket(nullptr, 0, submit.data(), submit.size(), &p), BNX_OK);
  EXPECT_EQ(p.TPDUData.iMessRef, 7);
  // A SUBMIT has no time stamp, and the record keeps its validity period in that field; the
  // relative form uses the first octet alone.
  EXPECT_EQ(p.TPDUData.iSCTimeStamp[0], 0xA7);
  EXPECT_EQ(Bytes(out, out + Bnx_PacketToRaw(&p, out, sizeof out)), submit);
  EXPECT_EQ(Bnx_PacketToRaw(&p, out, submit.size() - 1), 0u) << "short output";
  // Refused: nothing read past the bytes, the record cleared.
  struct Bad {
    Bytes tpdu;
    u8 why;
  };
  // Each record below breaks one limit: 21 address digits, 161 seven-bit characters, 141 eight-bit
  // octets, a header of five octets in two of user data, and a text one octet short. Offsets 1, 6
  // and 14 of k_Deliver are the address length, the coding and the user data length.
  Bytes wide = k_Deliver;
  wide[1] = 21;
  Bytes udl = k_Deliver;
  udl[14] = 161;
  Bytes eight = k_Deliver;
  eight[6] = 0x04, eight[14] = 141;
  Bytes header = {0x44, 0x04, 0x81, 0x01, 0x10, 0x00, 0x04, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x05, 0x00};
  Bytes cut(k_Deliver.begin(), k_Deliver.end() - 1);
  for (const Bad& c :
       {Bad{wide, BNX_ERR_ADDRESS}, Bad{udl, BNX_ERR_UDL}, Bad{eight, BNX_ERR_UDL}, Bad{header, BNX_ERR_HEADER},
        Bad{cut, BNX_ERR_SHORT}, Bad{{0x02, 0x00}, BNX_ERR_TYPE}, Bad{{0x04}, BNX_ERR_SHORT}}) {
    // Filled with junk first, so that the validity check afterwards can only fail if the record
    // was cleared.
    std::memset(&p, 0x5A, sizeof p);
    EXPECT_EQ(Bnx_RawToPacket(nullptr, 0, c.tpdu.data(), c.tpdu.size(), &p), c.why);
    EXPECT_FALSE(Brenix_isValidPDU(&p));
  }
  // The service centre: length octet first, at most 11.
  const Bytes sca = {0x07, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50};
  ASSERT_EQ(Bnx_RawToPacket(sca.data(), sca.size(), k_Deliver.data(), k_Deliver.size(), &p), BNX_OK);
  EXPECT_EQ(p.SCAddr.iAddressType, 0x91);
  EXPECT_EQ(p.SCAddr.iAddress[0], 0x44);
  // A length octet of 13 is over the limit of 11 and is refused although the message itself is
  // good.
  const Bytes badSca = {0x0D, 0x91, 0x44};
  EXPECT_EQ(Bnx_RawToPacket(badSca.data(), badSca.size(), k_Deliver.data(), k_Deliver.size(), &p), BNX_ERR_ADDRESS);
}

TEST_F(BnxTest, ReadingOpensTheViewerWithTheReadablePackets) {
  // Laid out like a stored packet, because the test later casts it to st_SMS_PACKET: 12 octets of
  // service centre, then 164 of message.
  struct Raw {
    u8 sca[12], tpdu[164];
  };
  std::vector<Raw> raw(3);
  for (Raw& r : raw) {
    // Unused octets are 0xFF, the service centre's length included. This must not make the packet
    // unreadable.
    std::memset(&r, 0xFF, sizeof r);
    std::memcpy(r.tpdu, k_Deliver.data(), k_Deliver.size());
  }
  raw[1].tpdu[1] = 30;  // an address past its field: left out
  const u8* sca[3] = {raw[0].sca, raw[1].sca, raw[2].sca};
  const u8* tpdu[3] = {raw[0].tpdu, raw[1].tpdu, raw[2].tpdu};
  void* list[12];
  EXPECT_EQ(Bnx_ConvertForPlay(sca, tpdu, 3, list), 2);
  // Through the reading hook: the frame, then the play command.
  g_Engine.draw = false;
  std::vector<st_SMS_PACKET*> packets = {reinterpret_cast<st_SMS_PACKET*>(&raw[0]),
                                         reinterpret_cast<st_SMS_PACKET*>(&raw[1])};
  // Two packets go in, the second with the bad address. The engine must receive one, and the
  // command's parameter must give that reduced count.
  ASSERT_TRUE(Bnx_PlayMessage(MU_PlayMessage, packets.data(), 2));
  EXPECT_EQ(gv_SmsEditMode, 1);
  EXPECT_EQ(gv_BnxCltActive, 1);
  ASSERT_EQ(g_Engine.played.size(), 1u);
  EXPECT_EQ(bnxengine::Text7(g_Engine.played[0]), "HELLO");
  EXPECT_EQ(g_Engine.events.back().param, 1u);
  g_Engine.playResult = 1;
  EXPECT_FALSE(Bnx_PlayMessage(MU_PlayMessage, packets.data(), 1)) << "the engine refused";
  gp_bnx_ClientProcessMessage = nullptr;
  EXPECT_FALSE(Bnx_PlayMessage(MU_PlayMessage, packets.data(), 1)) << "no engine";
}

TEST_F(BnxTest, SizeCounterAndSubmitTypes) {
  // The first three bytes are copied as they stand into the engine's answer, so their order and
  // type must not change. Room is 160 characters in 7-bit and 140 octets otherwise, halved for
  // UCS2: 0x19 with 40 used leaves 100 octets, 50 characters. Writing is blocked in part 12 when
  // it is full, and beyond it; a full part 11 is not blocked.
  struct Case {
    u8 parts, used, dcs;
    u8 result, blocked, last;
    const char* left;
  };
  gv_SmsEditMode = 2;
  for (const Case& c : {Case{1, 10, 0, 1, 0, 0, "150"}, Case{11, 160, 0, 1, 0, 0, "0"}, Case{12, 100, 0, 1, 0, 1, "60"},
                        Case{12, 160, 0, 1, 1, 1, "0"}, Case{13, 5, 0, 0, 1, 1, "0"}, Case{2, 40, 0x19, 1, 0, 0, "50"},
                        Case{3, 100, 17, 1, 0, 0, "60"}, Case{1, 100, 4, 1, 0, 0, "40"}}) {
    std::memcpy(g_Engine.packed, &c, 3);
    // Preset to 9 to show that both outputs are written.
    u8 blocked = 9, last = 9;
    EXPECT_EQ(bnx_CalculateMsgSize(&blocked, &last, 1), c.result) << int(c.parts) << "/" << int(c.used);
    EXPECT_EQ(blocked, c.blocked) << int(c.parts) << "/" << int(c.used);
    EXPECT_EQ(last, c.last);
    char left[8], parts[8];
    bnx_MsgSizeTexts(left, sizeof left, parts, sizeof parts);
    EXPECT_STREQ(left, c.left) << int(c.parts) << "/" << int(c.used);
    EXPECT_EQ(std::string(parts), std::to_string(c.parts) + "/12");
  }
  // An engine failure: 0, not blocked.
  g_Engine.packedResult = -1;
  u8 blocked = 9, last = 9;
  EXPECT_EQ(bnx_CalculateMsgSize(&blocked, &last, 1), 0);
  EXPECT_EQ(blocked, 0);
  // Outside the editor: by the editor language.
  gv_SmsEditMode = 1;
  char left[8], parts[8];
  bnx_MsgSizeTexts(left, sizeof left, parts, sizeof parts);
  EXPECT_STREQ(left, "160");
  EXPECT_STREQ(parts, "1/12");
  g_Editor[68] = 1;
  bnx_MsgSizeTexts(left, sizeof left, parts, sizeof parts);
  EXPECT_STREQ(left, "70");
  for (u8 i = 0; i <= 6; ++i) {
    const u8 pid = SmsSetSubmitMsgType(i);
    EXPECT_EQ(pid, (Bytes{0, 0x22, 0x24, 0x25, 0x31, 0x32, 0}[i]));
    // Types 0 and 6 both give 0, so that value cannot be mapped back to one type.
    if (pid != 0) {
      EXPECT_EQ(SmsGetSubmitMsgType(pid), i);
    }
  }
  // References are 8-bit.
  MUint is16 = 7;
  for (int i = 0; i < 300; ++i) EXPECT_LT(DeviceGetNextMsgRef16(&is16), 256);
  EXPECT_EQ(is16, 0u);
}

}  // namespace

// ---------------------------------------------------------------- against tshark

#include "l3dissect.h"

namespace {

// A field name can occur several times in a packet; emplace does not replace an existing key, so
// the first value is kept.
std::map<std::string, std::string> FirstFields(const fixture_Fields& f) {
  std::map<std::string, std::string> m;
  for (const auto& [k, v] : f) m.emplace(k, v);
  return m;
}

// RP-DATA with the centre's address: network to handset for a DELIVER,
// handset to network for a SUBMIT.
Bytes RpData(const u8* pp_Tpdu, u32 n, bool p_Deliver) {
  // Message type and reference, then the originator and destination addresses in this order. The
  // one that does not apply to the direction is a single zero length octet.
  Bytes rp = {static_cast<u8>(p_Deliver ? 0x01 : 0x00), 0x2A};
  const Bytes sca = {0x07, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50};
  if (p_Deliver) {
    rp.insert(rp.end(), sca.begin(), sca.end());
    rp.push_back(0x00);
  } else {
    rp.push_back(0x00);
    rp.insert(rp.end(), sca.begin(), sca.end());
  }
  rp.push_back(static_cast<u8>(n));
  rp.insert(rp.end(), pp_Tpdu, pp_Tpdu + n);
  return rp;
}

TEST_F(BnxTest, CodecTpdusReadByTshark) {
  if (!fixture_TsharkInstalled()) GTEST_SKIP() << "tshark is not installed";
  // A DELIVER from an alphanumeric sender, 8-bit, part 2 of 3 of message 42.
  SMS_PACKET d{};
  d.TPDUData.iHeaderByte1 = 0x44;
  const t_upv_ShortPhoneNumber oa = Number("Hello", 0xD0);
  u8 addr[12];
  const u8 an = Brenix_EncodeTPDUAddress(&oa, addr);
  // Needed before the copy below, which takes an - 2 octets: a refused address returns 0 and the
  // subtraction would wrap.
  ASSERT_GT(an, 2);
  d.TPDUData.iOrigAddrLen = addr[0];
  d.TPDUData.iOrigAddrType = addr[1];
  std::memcpy(d.TPDUData.iOrigAddr, addr + 2, an - 2u);
  const t_spm_ProtocolIdentifier pid{255, 255};
  d.TPDUData.iPID = Brenix_EncodePID(&pid);
  const t_spm_DataCodingScheme dcs8{1, 4};
  d.TPDUData.iDCS = Brenix_EncodeDCS(&dcs8);
  t_spm_AbsoluteTime a{};
  std::strcpy(a.a_Year, "26"), std::strcpy(a.a_Month, "12"), std::strcpy(a.a_Day, "16");
  std::strcpy(a.a_Hour, "09"), std::strcpy(a.a_Minute, "23"), std::strcpy(a.a_Second, "45");
  std::strcpy(a.a_TimeZone, "04"), std::strcpy(a.a_DiffSign, "+");
  ASSERT_TRUE(Brenix_EncodeAbsoluteTime(&a, d.TPDUData.iSCTimeStamp));
  // Header length 5, then element 0 with three octets: reference 42, three parts, this one the
  // second. The text is the two octets after it.
  const Bytes ud = {0x05, 0x00, 0x03, 42, 3, 2, 'H', 'i'};
  d.TPDUData.iUserDataLength = static_cast<u8>(ud.size());
  std::memcpy(d.TPDUData.iUserData, ud.data(), ud.size());
  // A SUBMIT to 1002, PID of submit type 1, class 1, 3 days valid, "HELLO".
  SMS_PACKET s{};
  s.TPDUData.iHeaderByte1 = 0x11;
  s.TPDUData.iMessRef = 7;
  const t_upv_ShortPhoneNumber da = Number("1002");
  const u8 dn = Brenix_EncodeTPDUAddress(&da, addr);
  s.TPDUData.iOrigAddrLen = addr[0];
  s.TPDUData.iOrigAddrType = addr[1];
  std::memcpy(s.TPDUData.iOrigAddr, addr + 2, dn - 2u);
  s.TPDUData.iPID = SmsSetSubmitMsgType(1);
  const t_spm_DataCodingScheme dcs7{0, 1};
  s.TPDUData.iDCS = Brenix_EncodeDCS(&dcs7);
  const t_spm_RelativeTime vp{0, 0, 3, 0};
  s.TPDUData.iSCTimeStamp[0] = Brenix_EncodeRelativeTime(&vp);
  u8 u[141];
  ASSERT_GT(Brenix_EncodeUserData7("HELLO", u, sizeof u), 0);
  // The encoder puts the character count in front; five characters are 35 bits and occupy the next
  // five octets.
  s.TPDUData.iUserDataLength = u[0];
  std::memcpy(s.TPDUData.iUserData, u + 1, 5);

  std::vector<Bytes> frames;
  for (const SMS_PACKET* p : {&d, &s}) {
    u8 raw[200];
    const u32 n = Bnx_PacketToRaw(p, raw, sizeof raw);
    ASSERT_GT(n, 0u);
    SMS_PACKET back{};
    ASSERT_EQ(Bnx_RawToPacket(nullptr, 0, raw, n, &back), BNX_OK);
    // Compares the complete structure, so octets past the user data must be zero on both sides; d
    // and s are zero-initialised for this reason.
    EXPECT_EQ(std::memcmp(&back.TPDUData, &p->TPDUData, sizeof back.TPDUData), 0) << "read back as built";
    frames.push_back(RpData(raw, n, p == &d));
  }
  // Reassembly is off because part 2 of 3 is the only part in the capture and has to be dissected
  // on its own.
  const std::string pdml = fixture_DissectUserFrames("gsm_a_rp", frames, "-o gsm_sms.reassemble:FALSE -T pdml");
  const auto packets = fixture_PdmlFields(pdml);
  ASSERT_EQ(packets.size(), 2u);
  for (const auto& p : packets)
    for (const auto& [k, v] : p) EXPECT_EQ(k.find("malformed"), std::string::npos) << v;
  auto m = FirstFields(packets[0]);
  EXPECT_EQ(m["gsm_sms.tp-oa"], "Hello");
  EXPECT_EQ(m["gsm_sms.tp-pid"], "0");
  EXPECT_EQ(m["gsm_sms.tp-dcs"], "4");
  EXPECT_EQ(m["gsm_sms.scts.year"], "26");
  EXPECT_EQ(m["gsm_sms.scts.month"], "12");
  EXPECT_EQ(m["gsm_sms.scts.day"], "16");
  EXPECT_EQ(m["gsm_sms.scts.hour"], "9");
  EXPECT_EQ(m["gsm_sms.scts.minutes"], "23");
  EXPECT_EQ(m["gsm_sms.scts.seconds"], "45");
  EXPECT_EQ(m["gsm_sms.udh.mm.msg_id"], "42");
  EXPECT_EQ(m["gsm_sms.udh.mm.msg_parts"], "3");
  EXPECT_EQ(m["gsm_sms.udh.mm.msg_part"], "2");
  m = FirstFields(packets[1]);
  EXPECT_EQ(m["gsm_sms.tp-da"], "1002");
  EXPECT_EQ(m["gsm_sms.tp-mr"], "7");
  // 34 is 0x22, the identifier of submit type 1, and 241 below is 0xF1, 7-bit with class 1.
  EXPECT_EQ(m["gsm_sms.tp-pid"], "34");
  EXPECT_EQ(m["gsm_sms.tp-dcs"], "241");
  EXPECT_EQ(m["gsm_sms.sms_text"], "HELLO");
  EXPECT_EQ(m["gsm_sms.vp.validity_period"], "169") << "three days";
  // Lists the dissected fields only when a check has failed, so a passing run stays quiet.
  if (::testing::Test::HasFailure())
    for (const auto& p : packets)
      for (const auto& [k, v] : p) ADD_FAILURE() << k << " = " << v;
}

}  // namespace

// ---------------------------------------------------------------- building, modifying, class 0, sending

namespace {

// A built SUBMIT part k of n with a concatenation header, to 1002.
SMS_PACKET_LIST Part(u8 k, u8 n) {
  SMS_PACKET_LIST l{};
  l.SmsPacket.SCAddr = {7, 0x91, {0x44, 0x77, 0x58, 0x10, 0x06, 0x50}};
  TPDU& t = l.SmsPacket.TPDUData;
  // SUBMIT with the header bit and no validity period, so the user data length follows the coding
  // directly.
  t.iHeaderByte1 = 0x41;
  t.iOrigAddrLen = 4, t.iOrigAddrType = 0x81, t.iOrigAddr[0] = 0x01, t.iOrigAddr[1] = 0x20;
  t.iDCS = 0x04;
  const Bytes ud = {0x05, 0x00, 0x03, 0x2A, n, k, 'x'};
  t.iUserDataLength = static_cast<u8>(ud.size());
  std::memcpy(t.iUserData, ud.data(), ud.size());
  return l;
}

TEST_F(BnxTest, BuiltChainsAreCutToTwelveAndTakeTheRecipient) {
  std::vector<SMS_PACKET_LIST> chain;
  for (u8 k = 1; k <= 14; ++k) chain.push_back(Part(k, 14));
  // Linked in a second pass: push_back may move the elements, and pointers taken while the vector
  // grows would dangle.
  for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i].next = &chain[i + 1];
  // One row holds a stored packet, 12 octets of service centre and 164 of message; the two pointer
  // arrays split it.
  u8 raw[12][176];
  u8* sca[12];
  u8* tpdu[12];
  for (int i = 0; i < 12; ++i) sca[i] = raw[i], tpdu[i] = raw[i] + 12;
  ASSERT_EQ(Bnx_ChainToRaw(&chain[0], 14, nullptr, sca, tpdu), 12);
  for (int i = 0; i < 12; ++i) {
    SMS_PACKET p{};
    ASSERT_EQ(Bnx_RawToPacket(sca[i], 12, tpdu[i], 164, &p), BNX_OK) << i;
    // Each part was built announcing 14. As the chain is cut, the total in every header has to be
    // rewritten, or the receiver would wait for two parts that never come.
    EXPECT_EQ(p.TPDUData.iUserData[4], 12) << "part " << i + 1 << " announces 12";
    EXPECT_EQ(p.TPDUData.iUserData[5], i + 1);
    EXPECT_EQ(p.SCAddr.iAddressType, 0x91);
    EXPECT_EQ(p.TPDUData.iOrigAddr[1], 0x20);
  }
  // Twelve or fewer keep their total; a destination replaces each one's.
  ASSERT_EQ(Bnx_ChainToRaw(&chain[0], 3, "+4917012345", sca, tpdu), 3);
  SMS_PACKET p{};
  ASSERT_EQ(Bnx_RawToPacket(sca[2], 12, tpdu[2], 164, &p), BNX_OK);
  // Three parts are within the limit, so the total from the engine stays even though it does not
  // match the count passed.
  EXPECT_EQ(p.TPDUData.iUserData[4], 14);
  EXPECT_EQ(p.TPDUData.iOrigAddrLen, 10);
  EXPECT_EQ(p.TPDUData.iOrigAddrType, 0x91);
  EXPECT_EQ(p.TPDUData.iOrigAddr[0], 0x94);
  // An invalid destination leaves the part out rather than sending it elsewhere.
  EXPECT_EQ(Bnx_ChainToRaw(&chain[0], 3, "10x2", sca, tpdu), 0);
}

TEST_F(BnxTest, ModificationLimitsAndUnreadablePartsLeftOut) {
  struct Case {
    // The limit is 12 parts in general. With support set, a 7-bit message of more than six parts
    // is held to 5, while six remain six; the UCS2 case with seven is not reduced.
    u8 count, dcs, support, want;
  };
  for (const Case& c : {Case{3, 0x00, 1, 3}, Case{6, 0x00, 1, 6}, Case{7, 0x00, 1, 5}, Case{7, 0x00, 0, 7},
                        Case{7, 0x08, 1, 7}, Case{14, 0x04, 0, 12}, Case{14, 0xF1, 1, 5}}) {
    EXPECT_EQ(Bnx_ModifyLimit(c.count, c.dcs, c.support), c.want)
        << int(c.count) << " " << std::hex << int(c.dcs) << " " << int(c.support);
  }
  u8 raw[3][176];
  std::memset(raw, 0xFF, sizeof raw);
  for (auto& r : raw) std::memcpy(r + 12, k_Deliver.data(), k_Deliver.size());
  raw[1][12] = 0x03;  // no such message type
  const u8* sca[3] = {raw[0], raw[1], raw[2]};
  const u8* tpdu[3] = {raw[0] + 12, raw[1] + 12, raw[2] + 12};
  void* list[3];
  u8 dcs = 9;
  EXPECT_EQ(Bnx_ConvertEach(sca, tpdu, 3, list, &dcs), 2);
  EXPECT_NE(list[0], nullptr);
  // The list keeps positions: an unreadable part leaves a null entry at its own index, so a caller
  // must test each one and not just use the count.
  EXPECT_EQ(list[1], nullptr);
  EXPECT_NE(list[2], nullptr);
  EXPECT_EQ(dcs, 0x00);
}

TEST_F(BnxTest, ClassZeroTimeStrings) {
  struct Case {
    // Year, month, day, hour, minute and second, each required to be two digits and in range. On
    // the 12-hour clock, hour 21 becomes 09 PM and hour 00 becomes 12 AM.
    const char* f[6];
    u8 dateFormat, timeFormat;
    const char *date, *clock;
  };
  for (const Case& c : {Case{{"26", "12", "16", "09", "23", "45"}, 0, 0, "16/12/2026", "09:23:45"},
                        Case{{"26", "12", "16", "09", "23", "45"}, 1, 0, "2026/12/16", "09:23:45"},
                        Case{{"26", "12", "16", "21", "05", "00"}, 0, 1, "16/12/2026", "09:05:00 PM"},
                        Case{{"26", "12", "16", "00", "05", "00"}, 0, 1, "16/12/2026", "12:05:00 AM"},
                        Case{{"26", "13", "16", "09", "23", "45"}, 0, 0, "", ""},
                        Case{{"26", "12", "1", "09", "23", "45"}, 0, 0, "", ""},
                        Case{{"26", "12", "16", "24", "23", "45"}, 0, 0, "", ""},
                        Case{{"2a", "12", "16", "09", "23", "45"}, 0, 0, "", ""}}) {
    t_spm_AbsoluteTime t{};
    std::strcpy(t.a_Year, c.f[0]), std::strcpy(t.a_Month, c.f[1]), std::strcpy(t.a_Day, c.f[2]);
    std::strcpy(t.a_Hour, c.f[3]), std::strcpy(t.a_Minute, c.f[4]), std::strcpy(t.a_Second, c.f[5]);
    // Preset to show that a refused time leaves both strings empty rather than untouched.
    char date[16] = "x", clock[16] = "x";
    EXPECT_EQ(sms_StoreTimeString(&t, c.dateFormat, c.timeFormat, date, sizeof date, clock, sizeof clock),
              c.date[0] != 0);
    EXPECT_STREQ(date, c.date) << c.f[1] << " " << c.f[2] << " " << c.f[3];
    EXPECT_STREQ(clock, c.clock);
  }
  char n[8];
  sms_make_send_num(3, 12, n, sizeof n);
  EXPECT_STREQ(n, "3/12");
}

// The supervisor's records as user data and packets: the user data of a
// text by alphabet (the same 7-bit octets as the packet codec), a packet's
// user data for the send request, a stored SUBMIT for the PC companion.
TEST_F(BnxTest, SupervisorRecordsToUserDataAndPackets) {
  u8 ud[1 + 140], want[1 + 140];
  // This encoder returns the length octet's value, 5, where Brenix_EncodeUserData7 returns the
  // octets written, length included, 6.
  EXPECT_EQ(Brenix_EncodeUserData("Hello", ud, 0), 5);
  ASSERT_EQ(Brenix_EncodeUserData7("Hello", want, sizeof want), 6);
  EXPECT_EQ(Bytes(ud, ud + 6), Bytes(want, want + 6));
  EXPECT_EQ(Brenix_EncodeUserData(std::string(160, 'a').c_str(), ud, 0), 160);
  EXPECT_EQ(Brenix_EncodeUserData(std::string(161, 'a').c_str(), ud, 0), 0) << "not cut";
  // Eight-bit text has its length in the second byte, so the result is that length followed by
  // three octets.
  const char eight[] = {0, 3, 'x', 'y', 'z', 0};
  EXPECT_EQ(Brenix_EncodeUserData(eight, ud, 1), 3);
  EXPECT_EQ(Bytes(ud, ud + 4), (Bytes{3, 'x', 'y', 'z'}));
  // The coding byte 0x80, a count of characters, then two octets for each: two characters make a
  // length of 4.
  const char ucs2[] = {char(0x80), 2, 0x4E, 0x2D, 0x00, 0x41, 0};
  EXPECT_EQ(Brenix_EncodeUserData(ucs2, ud, 2), 4);
  EXPECT_EQ(Bytes(ud, ud + 5), (Bytes{4, 0x4E, 0x2D, 0x00, 0x41}));
  // 71 characters would need 142 octets, over the 140 that fit.
  const char ucs2long[] = {char(0x80), 71, 0};
  EXPECT_EQ(Brenix_EncodeUserData(ucs2long, ud, 2), 0);
  const char notucs2[] = {0x41, 0x42, 0};
  EXPECT_EQ(Brenix_EncodeUserData(notucs2, ud, 2), 0) << "no coding byte";

  struct {
    // The copy is the length octet plus the octets it stands for: 160 characters pack into 140,
    // giving 141, and 8 characters into 7, giving 8. A length over the alphabet's limit copies
    // nothing.
    u8 dcs, udl, copied;
  } const builds[] = {{0x00, 160, 141}, {0x11, 8, 8}, {0x04, 140, 141}, {0x08, 3, 4}, {0x00, 161, 0}, {0x04, 141, 0}};
  for (const auto& b : builds) {
    SMS_PACKET p{};
    p.TPDUData.iDCS = b.dcs, p.TPDUData.iUserDataLength = b.udl;
    // Octet i holds i + 1, so behind the length octet each destination byte equals its own index.
    // The check on the last byte uses this.
    for (int i = 0; i < 140; ++i) p.TPDUData.iUserData[i] = static_cast<u8>(i + 1);
    u8 dest[161] = {};
    EXPECT_EQ(ConvBuildMessage(&p, dest), b.copied) << std::hex << int{b.dcs} << std::dec << " " << int{b.udl};
    if (b.copied != 0) {
      EXPECT_EQ(dest[0], b.udl);
      EXPECT_EQ(dest[b.copied - 1], b.copied - 1) << "the last octet";
    }
  }

  t_spm_SubmitMessageTPDU m{};
  m.v_MsgRef = 7;
  m.s_DestAdd = Number("+4912345", 0x91);
  m.s_PID = {SPM_NONE, SPM_NONE};
  m.s_DCS = {1, 4};
  t_spm_AbsoluteTime& t = m.u_VP.s_AbsTime;
  std::strcpy(t.a_Year, "26"), std::strcpy(t.a_Month, "12"), std::strcpy(t.a_Day, "19");
  std::strcpy(t.a_Hour, "21"), std::strcpy(t.a_Minute, "43"), std::strcpy(t.a_Second, "05");
  std::strcpy(t.a_TimeZone, "04"), std::strcpy(t.a_DiffSign, "-");
  m.a_UserData[0] = 3, m.a_UserData[1] = 'a', m.a_UserData[2] = 'b', m.a_UserData[3] = 'c';
  SMS_PACKET p;
  ASSERT_TRUE(Tolvo_SMS_ME_ReadEncode(&m, &p));
  const TPDU& d = p.TPDUData;
  // The header byte carries the message type alone, with no validity format bits, although the
  // time is stored in full below.
  EXPECT_EQ(d.iHeaderByte1, 1);
  EXPECT_EQ(d.iMessRef, 7);
  EXPECT_EQ(d.iOrigAddrLen, 7);
  EXPECT_EQ(d.iOrigAddrType, 0x91);
  EXPECT_EQ(Bytes(d.iOrigAddr, d.iOrigAddr + 4), (Bytes{0x94, 0x21, 0x43, 0xF5}));
  EXPECT_EQ(d.iPID, 0x00);
  EXPECT_EQ(d.iDCS, 0x04);
  EXPECT_EQ(Bytes(d.iSCTimeStamp, d.iSCTimeStamp + 7), (Bytes{0x62, 0x21, 0x91, 0x12, 0x34, 0x50, 0x48}));
  EXPECT_EQ(d.iUserDataLength, 3);
  EXPECT_EQ(d.iUserData[2], 'c');
  m.a_UserData[0] = static_cast<char>(141);
  EXPECT_FALSE(Tolvo_SMS_ME_ReadEncode(&m, &p));
  EXPECT_EQ(p.TPDUData.iMessRef, 0) << "cleared";
  // The length is made valid again, so the refusal that follows is due to the number.
  m.a_UserData[0] = 3;
  m.s_DestAdd = Number("12x4", 0x81);
  EXPECT_FALSE(Tolvo_SMS_ME_ReadEncode(&m, &p));
}

}  // namespace
