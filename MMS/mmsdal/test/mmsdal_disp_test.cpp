// The engine's drawing on the MMS screen through the MMI's primitives into
// the LCD stand-in: the client area and play scroll bar, text lines cut at
// the display width, pictures through the engine's codecs (sizes, cut and
// unsupported pictures, the decoding-error picture), bit structures with
// transparency and byte order; golden pictures of the whole panel.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "hostbus.h"
#include "hostlcd.h"
#include "kdx.h"
#include "lk6ctx.h"
#include "lk7anim.h"
#include "lookgolden.h"
#include "mms.h"
#include "mmscodecs.h"
#include "mmsdal.h"
#include "mmsglobals.h"
#include "mmscut.h"
#include "mmshook.h"
#include "rtkpool.h"
#include "lkdraw.h"
#include "pictools.h"
#include "rtkmsgtest.h"
#include "shell.h"
#include "unicode.h"

using namespace pictools;

namespace {

// Checks the device layer by its pixels and bytes. The drawing tests fill screen 0's buffer, 128
// pixels to a row, with one colour, make the call, and then look for changed pixels where
// something must or must not stand; the conversion tests do the same with a byte buffer preset to
// 0xAA. The fixture sets up the MMS heap anew and demands the same free size at the end, so a test
// has to release the codec data it obtains. Display flags, scroll state and gp_ImageCodecInfo are
// globals, which is why tests put them back. Brace lists give sizes as height, width but points as
// x, y.
u16& Px(int x, int y) { return dsc0_ScreenBuffer(0)[y * 128 + x]; }
void Fill(u16 c) { std::fill(dsc0_ScreenBuffer(0), dsc0_ScreenBuffer(0) + 128 * 128, c); }
// Pixels drawn in the colour c itself are not counted, so a result of 0 proves an area untouched
// only when nothing drawn there could have the fill colour. The rectangle must lie within the 128
// x 128 screen, as Px does not check its indexes.
int CountNot(int x, int y, int w, int h, u16 c) {
  int n = 0;
  for (int r = y; r < y + h; ++r)
    for (int k = x; k < x + w; ++k) n += Px(k, r) != c;
  return n;
}
// One element for each UTF-16 unit and no terminating zero, so callers pass the length along with
// the data.
std::vector<UCS2> U(const std::u16string& s) { return std::vector<UCS2>(s.begin(), s.end()); }

// 24-bit BMP, bottom row first.
std::vector<u8> Bmp(int w, int h) {
  // Rows of a BMP are padded to a multiple of 4 bytes: 30 pixels take 90 bytes, and (90 + 3) & ~3
  // gives 92.
  const int row = (w * 3 + 3) & ~3;
  // 54 bytes of headers come before the pixels, so 30 x 20 makes 54 + 92 * 20 = 1894 bytes.
  const u32 size = 54 + u32(row) * h;
  std::vector<u8> b(size, 0x80);
  // Writes the n low bytes of v with the lowest first, the byte order of BMP header fields.
  auto le = [&](int at, u32 v, int n) {
    for (int i = 0; i < n; ++i) b[size_t(at + i)] = u8(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  le(2, size, 4), le(6, 0, 4), le(10, 54, 4), le(14, 40, 4), le(18, u32(w), 4), le(22, u32(h), 4);
  le(26, 1, 2), le(28, 24, 2), le(30, 0, 4), le(34, u32(row) * h, 4), le(38, 2835, 4), le(42, 2835, 4);
  le(46, 0, 4), le(50, 0, 4);
  return b;
}

// Fixture for the drawing and conversion tests: a cleared panel, a shown message, and codecs that
// allocate from the MMS heap. Anything a codec keeps after a test shows up as missing free memory
// in TearDown.
class MmsDisplay : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    hostlcd_Reset();
    ASSERT_TRUE(hostlcd_AttachBus());
    lcd_SetWorkingScreen(0);
    LcdPattern = 0;
    Fill(0);
    // 0x02 lets drawing through; the tests below use 0x12 for suppressed drawing and 0x00 for no
    // message shown.
    gv_MmsMsgStatus = 0x02;
    gv_MmsDisplayStatus = 0;
    // The heap has to be ready before the codecs are pointed at it, and the free size is read last
    // so that it is the level every test must return to.
    ASSERT_TRUE(MMS_MemMgr_Initialise(ga_MmsClientHeap, MMS_CLIENT_HEAP_SIZE));
    g_fpCodecAllocate = MMS_MemMgr_Allocate;
    g_fpCodecDeallocate = MMS_MemMgr_Deallocate;
    freeAtStart = MMS_MemMgr_TotalAvailableMemory();
  }
  void TearDown() override {
    EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), freeAtStart) << "codec memory left allocated";
    gv_MmsMsgStatus = 0;
    gv_MmsDisplayStatus = 0;
    hostbus_Reset();
  }
  // Renders the picture at the region as the engine does (a second call
  // while the codec answers V3_ECodecInComplete), then releases it.
  V3_ESTATUS Render(const std::vector<u8>& pic, Q7_E_OBJECT_TYPE type, V3_MSize scaled, V3_MRegion dest,
                    V3_MRegion* rendered) {
    // The codec pointer starts null and is handed to both calls, so the second one, made with
    // MFalse, continues with the data of the first. There is one repeat at most: a second
    // V3_ECodecInComplete would go back to the caller as the result.
    void* codec = nullptr;
    MUint duration = 0;
    V3_ESTATUS r = DeviceImageRender(pic.data(), type, &scaled, nullptr, &dest, 1, MTrue, &duration, rendered, &codec,
                                     MDword(pic.size()));
    if (r == V3_ECodecInComplete)
      r = DeviceImageRender(pic.data(), type, &scaled, nullptr, &dest, 1, MFalse, &duration, rendered, &codec,
                            MDword(pic.size()));
    // Released whatever the result was, so failed renderings are checked for leaks too. The
    // release must also set the pointer to null.
    EXPECT_EQ(DeviceImageDeallocate(&codec, type), V3_ENoError);
    EXPECT_EQ(codec, nullptr);
    return r;
  }
  MDword freeAtStart = 0;
};

// ---------------------------------------------------------------- client area and scroll bar

TEST_F(MmsDisplay, ScrollBarNarrowsTheClientAreaAndIsDrawnAtItsRight) {
  // Both corners are inclusive: rows 21 to 110 make the 90 rows of the client area, and columns 0
  // to 127 the full width.
  V3_MRect r{};
  DeviceMMSGetClientRect(&r);
  EXPECT_EQ(r.topLeft.uX, 0); EXPECT_EQ(r.topLeft.uY, 21); EXPECT_EQ(r.bottomRight.uX, 127); EXPECT_EQ(r.bottomRight.uY, 110);
  // The three values are page size, view size and position, as the checks on the globals below
  // show: 90 of 300 rows in view, starting at 100.
  const EV_S_SCROLL_INFO info{300, 90, 100};
  // Without the flag nothing is drawn, but the values are kept.
  ASSERT_EQ(DeviceSetScroll(&info), V3_ENoError);
  EXPECT_EQ(CountNot(0, 0, 128, 128, 0), 0);
  EXPECT_EQ(gv_MmsScrollPageSize, 300); EXPECT_EQ(gv_MmsScrollViewSize, 90); EXPECT_EQ(gv_MmsScrollPosition, 100);

  ASSERT_EQ(DeviceEnableScroll(), V3_ENoError);
  DeviceMMSGetClientRect(&r);
  // The bar takes four columns, which moves the right edge from 127 to 123.
  EXPECT_EQ(r.bottomRight.uX, 123);
  ASSERT_EQ(DeviceSetScroll(&info), V3_ENoError);
  EXPECT_GT(CountNot(124, 21, 4, 90, 0), 0);
  // The screen is still all 0 apart from the bar, so any other value to its left would be a stray
  // pixel.
  EXPECT_EQ(CountNot(0, 0, 124, 128, 0), 0) << "the bar keeps to x 124-127";
  EXPECT_EQ(CountNot(124, 0, 4, 21, 0) + CountNot(124, 111, 4, 17, 0), 0) << "and to rows 21-110";
  lookgolden::Expect("mmsdal-scrollbar");

  // A text drawn beside the bar leaves it alone.
  std::vector<u16> bar;
  // A copy of the bar's 4 x 90 pixels, taken before the text is drawn, since the text has to be
  // compared against the bar as it stood.
  for (int y = 21; y < 111; ++y)
    for (int x = 124; x < 128; ++x) bar.push_back(Px(x, y));
  // A long line from the left edge gives the text every chance to run into columns 124 to 127; the
  // cut has to follow the narrowed client area, not the panel's width.
  const auto t = U(u"MMMMMMMMMMMMMMMMMMMMMMMMMMMMMM");
  const COLOR white = 0xFFFF;
  const V3_MPoint p{0, 30};
  EXPECT_GT(mmsdal5_1DrawText(&p, t.data(), MUint(t.size()), 0, &white), 0u);
  std::vector<u16> after;
  for (int y = 21; y < 111; ++y)
    for (int x = 124; x < 128; ++x) after.push_back(Px(x, y));
  EXPECT_EQ(after, bar);

  // Suppressed drawing, or no message shown: nothing, values still kept.
  Fill(0);
  for (u8 status : {0x12, 0x00}) {
    gv_MmsMsgStatus = status;
    const EV_S_SCROLL_INFO other{50, 10, 5};
    ASSERT_EQ(DeviceSetScroll(&other), V3_ENoError);
    EXPECT_EQ(CountNot(0, 0, 128, 128, 0), 0) << int(status);
    EXPECT_EQ(gv_MmsScrollPosition, 5);
  }
  // Besides checking the edge, this takes the scroll bar away again, as SetUp here does not reset
  // it.
  ASSERT_EQ(DeviceDisableScroll(), V3_ENoError);
  DeviceMMSGetClientRect(&r);
  EXPECT_EQ(r.bottomRight.uX, 127);
}

// ---------------------------------------------------------------- text

TEST_F(MmsDisplay, TextLinesAreCutAtTheDisplayWidthAndKeepWhatFits) {
  const u8 size = KRE_FONTSIZE_16;
  // The font measures UTF-8, so the text is converted one UTF-16 unit at a time and the pieces are
  // joined; a single unit needs at most 3 of the 4 bytes in b.
  auto width = [&](const std::u16string& s) {
    std::string u8s;
    for (char16_t c : s) {
      utf8 b[4];
      const u16 n = UCS2toUTF8(reinterpret_cast<const ucs2*>(&c), 1, b);
      u8s.append(reinterpret_cast<char*>(b), n);
    }
    return int(kreGetTextWidth(size, KRE_FONTSTYLE_NORMAL, reinterpret_cast<const u8*>(u8s.c_str()), 0, 0));
  };
  // A line of "W" that fits exactly when drawn at x = 128 - 4 - width.
  std::u16string line(5, u'W');
  // Text starts 2 pixels right of the given x and keeps 2 pixels free at the end. At x = 124 - w
  // it therefore runs from 126 - w to 126, and with the margin reaches exactly 128.
  const int w = width(line);
  struct Case {
    const char* what;
    std::u16string text;
    s16 x, y;
    u8 status;
    MUint want;
  };
  const std::u16string greek = u"\u03b1\u03b2\u03b3\u03b4\u03b5\u03b6\u03b7\u03b8\u03b9\u03ba\u03bb\u03bc\u03bd\u03be"
                               u"\u03bf\u03c0\u03c1\u03c3\u03c4\u03c5\u03c6\u03c7\u03c8\u03c9\u03b1\u03b2\u03b3\u03b4";
  // Characters of the Greek line that fit from x 2 to 126.
  MUint greekFits = 0;
  while (greekFits < greek.size() && 2 + width(greek.substr(0, greekFits + 1)) + 2 <= 128) ++greekFits;
  ASSERT_LT(greekFits, greek.size()) << "the line must be too long";
  // One pixel to the right costs the whole last W, so 4 of 5 remain. The too-low case starts at
  // 112 minus the font height, which puts the font's last row at 111, one below the client area;
  // nothing is drawn then, not even the rows that would fit.
  const Case cases[] = {
      {"fits exactly", line, s16(128 - 4 - w), 30, 0x02, 5},
      {"one pixel over", line, s16(128 - 4 - w + 1), 30, 0x02, 4},
      {"multi-byte characters", greek, 0, 50, 0x04, greekFits},
      {"no message shown", line, 0, 30, 0x00, 0},
      {"suppressed", line, 0, 30, 0x12, 0},
      {"above the client area", line, 0, 20, 0x02, 0},
      {"last row too low for the font", line, 0, s16(112 - kreGetFontHeight(size)), 0x02, 0},
      {"x + 2 beyond the width", line, 127, 30, 0x02, 0},
  };
  for (const Case& c : cases) {
    Fill(0);
    gv_MmsMsgStatus = c.status;
    const auto t = U(c.text);
    const V3_MPoint p{c.x, c.y};
    const COLOR white = 0xFFFF;
    EXPECT_EQ(mmsdal5_1DrawText(&p, t.data(), MUint(t.size()), 0, &white), c.want) << c.what;
    // The returned count and the screen must agree: a count of 0 goes with an untouched panel, and
    // any other count with visible pixels.
    EXPECT_EQ(CountNot(0, 0, 128, 128, 0) > 0, c.want > 0) << c.what;
    // The checked width is limited to the panel: for x 127 it would be 129 columns, so 128 are
    // checked.
    EXPECT_EQ(CountNot(0, 0, c.x + 2 < 128 ? c.x + 2 : 128, 128, 0), 0) << c.what << ": text starts at x + 2";
  }
  // Measuring: width + 4, height + 2; nothing for an empty text.
  MUint mw = 9, mh = 9;
  const auto t = U(line);
  DeviceMMSTextMeasure(t.data(), MUint(t.size()), 0, &mw, &mh);
  EXPECT_EQ(mw, MUint(w + 4));
  EXPECT_EQ(mh, MUint(kreGetFontHeight(size) + 2));
  DeviceMMSTextMeasure(t.data(), 0, 0, &mw, &mh);
  EXPECT_EQ(mw, 0u); EXPECT_EQ(mh, 0u);
}

// Puts the pieces together as one slide: cleared area, picture, two text lines and scroll bar. The
// picture covers rows 24 to 63, so the texts at rows 68 and 88 stay clear of it.
TEST_F(MmsDisplay, SlideOfTextAndPictureMatchesItsGolden) {
  gv_MmsMsgStatus = 0x02;
  ASSERT_EQ(DeviceEnableScroll(), V3_ENoError);
  // Height 90 and width 124, which is the client area left when the scroll bar is on.
  const V3_MRegion all{{0, 21}, 90, 124};
  // With pattern 1 the cleared region turns white, as the pixel check after it shows. SetUp sets
  // the pattern back to 0 for the next test.
  LcdPattern = 1;
  DeviceMMSClearRegion(&all);
  EXPECT_EQ(Px(0, 21), 0xFFFF);
  const auto png = EncodePng(Pattern(60, 40, 3), false);
  V3_MRegion rendered{};
  ASSERT_EQ(Render(png, EMtMimePng, {40, 60}, {{0, 24}, 40, 60}, &rendered), V3_ENoError);
  const COLOR black = 0, red = 0xF800;
  const auto a = U(u"Holiday pictures");
  const auto b = U(u"Underlined, centred");
  const V3_MPoint pa{0, 68}, pb{0, 88};
  mmsdal5_1DrawText(&pa, a.data(), MUint(a.size()), 0x08, &black);
  mmsdal5_1DrawText(&pb, b.data(), MUint(b.size()), 0x41, &red);
  const EV_S_SCROLL_INFO info{200, 90, 0};
  DeviceSetScroll(&info);
  lookgolden::Expect("mmsdal-slide");
  DeviceDisableScroll();
}

// ---------------------------------------------------------------- the player's title bar

// Every pixel of an icon that is not its white key stands at the icon's place.
bool IconShown(u8 icon) {
  // White pixels are skipped because they are the icon's key and let the background through.
  // Bitmap pixels are stored low byte first, so bytes 34 12 stand for 0x1234. An icon that does
  // not exist counts as not shown.
  const IconTable_t* i = mms1_00MmsIcon(icon);
  if (i == nullptr) return false;
  for (int r = 0; r < i->height; ++r)
    for (int c = 0; c < i->width; ++c) {
      const u16 p = u16(i->bitmap[2 * (r * i->width + c)] | i->bitmap[2 * (r * i->width + c) + 1] << 8);
      if (p != 0xFFFF && Px(i->x + c, i->y + r) != p) return false;
    }
  return true;
}
// Copies the soft key bar, rows 111 to 127, as 17 * 128 = 2176 pixels, so that two drawings can be
// compared whole.
std::vector<u16> Bar() {
  std::vector<u16> v;
  for (int y = 111; y < 128; ++y)
    for (int x = 0; x < 128; ++x) v.push_back(Px(x, y));
  return v;
}
// Gives the expected bar by drawing the keys without a title. It overwrites the whole screen, so
// callers must take its result before they prepare the screen for their own drawing.
std::vector<u16> KeysDrawnAlone(u16 left, u16 right, u32 cur, u32 total) {
  Fill(0x1234);
  mms1_1DisplayPageSoftKey(left, right, cur, total, 1);
  return Bar();
}

TEST_F(MmsDisplay, SlideTitleShowsArrowsClipAndPageKeysByPlayMode) {
  std::snprintf(ga_MmsMsgTitle, sizeof ga_MmsMsgTitle, "Holiday");
  struct Case {
    const char* what;
    u8 eventType;
    u16 slide, slides, attachments;
    u8 leftArrow, rightArrow;
    bool clip;
    u16 leftKey, rightKey;
  };
  // Event type 3 goes with keys 152 and 148 and type 2 with 150 and 149. The clip needs both type
  // 3 and an attachment: the preview case has two attachments and still shows none. An arrow is on
  // only when there is a slide on its side.
  const Case cases[] = {
      {"confirmed play, first of three, attachment", 3, 1, 3, 1, ICON_MMS_ARROW_LEFT_OFF, ICON_MMS_ARROW_RIGHT_ON, true,
       152, 148},
      {"confirmed play without attachment", 3, 2, 3, 0, ICON_MMS_ARROW_LEFT_ON, ICON_MMS_ARROW_RIGHT_ON, false, 152,
       148},
      {"preview, last slide: no clip", 2, 3, 3, 2, ICON_MMS_ARROW_LEFT_ON, ICON_MMS_ARROW_RIGHT_OFF, false, 150, 149},
      {"one slide", 2, 1, 1, 0, ICON_MMS_ARROW_LEFT_OFF, ICON_MMS_ARROW_RIGHT_OFF, false, 150, 149},
  };
  for (const Case& c : cases) {
    gs_MmsPlayMsgMMIEventHandle.v_MMIEventType = t_MMIEventType(c.eventType);
    const auto keys = KeysDrawnAlone(c.leftKey, c.rightKey, c.slide, c.slides);
    Fill(0x1234);
    gv_MmsDisplayStatus = MMSDAL_DISPLAY_GRANTED | MMSDAL_DISPLAY_FULL_TITLE;
    // Set to true beforehand, so the cases without a clip prove that a full title clears the mark
    // and does not merely leave it unset.
    gv_SlideHasAttatchment = true;
    EV_S_TITLE_INFO info{};
    info.numSlides = c.slides, info.numThisSlide = c.slide, info.numberOfAttachments = u8(c.attachments);
    EXPECT_EQ(DeviceSetTitle(&info), V3_ENoError) << c.what;
    EXPECT_TRUE(IconShown(c.leftArrow)) << c.what;
    EXPECT_TRUE(IconShown(c.rightArrow)) << c.what;
    // The on and off icons of one arrow differ in the lowest bit of their number, so the XOR names
    // the opposite icon, which must not be the one on the screen.
    EXPECT_FALSE(IconShown(u8(c.leftArrow ^ 1))) << c.what;
    EXPECT_FALSE(IconShown(u8(c.rightArrow ^ 1))) << c.what;
    EXPECT_EQ(IconShown(ICON_MMS_ATTACHMENT), c.clip) << c.what;
    EXPECT_EQ(gv_SlideHasAttatchment, c.clip) << c.what;
    EXPECT_NE(CountNot(40, 2, 50, 16, 0x1234), 0) << c.what << ": the title drawn";
    EXPECT_EQ(Bar(), keys) << c.what << ": keys " << c.leftKey << "/" << c.rightKey;
    // The slide number and total are remembered by the call; the ending title draws its arrows
    // from these two globals.
    EXPECT_EQ(gv_NumSlide, c.slide);
    EXPECT_EQ(gv_TotalSlide, c.slides);
    if (&c == &cases[0]) lookgolden::Expect("mmsdal-title-clip");
  }
  // Without the full-title flag only the arrows and keys change; the
  // attachment mark stays.
  gs_MmsPlayMsgMMIEventHandle.v_MMIEventType = t_MMIEventType(3);
  Fill(0x1234);
  gv_MmsDisplayStatus = MMSDAL_DISPLAY_GRANTED;
  gv_SlideHasAttatchment = true;
  EV_S_TITLE_INFO info{};
  info.numSlides = 4, info.numThisSlide = 2, info.numberOfAttachments = 1;
  EXPECT_EQ(DeviceSetTitle(&info), V3_ENoError);
  EXPECT_TRUE(IconShown(ICON_MMS_ARROW_LEFT_ON));
  EXPECT_EQ(CountNot(20, 0, 90, 20, 0x1234), 0) << "no title text nor background";
  EXPECT_TRUE(gv_SlideHasAttatchment);
  // Drawing not allowed: nothing drawn, the size goes to the editor model.
  ASSERT_TRUE(mms3_1EditStart());
  gv_MmsMsgStatus = 0;
  gv_MmsDisplayStatus = MMSDAL_DISPLAY_FULL_TITLE;
  Fill(0x1234);
  info.dwMsgSize = 31337;
  EXPECT_EQ(DeviceSetTitle(&info), V3_ENoError);
  EXPECT_EQ(CountNot(0, 0, 128, 128, 0x1234), 0);
  EXPECT_EQ(gp_MmsEditPage->v_SizeOfMsg, 31337u);
  EXPECT_FALSE(gv_SlideHasAttatchment) << "cleared by a full title";
  mms3_2EditStop();
  EXPECT_EQ(DeviceSetTitle(nullptr), V3_EBadArgument);
  // The event type set by this test is cleared, because the next title drawing would otherwise
  // choose its keys by it.
  gs_MmsPlayMsgMMIEventHandle = {};
}

// The player owns the title bar: over a screen that registered a title of
// its own (the box list's "Inbox"), the slide's title and the ending title
// show the message's title, not the screen's.
TEST_F(MmsDisplay, TheSlideTitleIsTheMessagesOverTheScreensOwnTitle) {
  EV_S_TITLE_INFO info{};
  info.numSlides = 1, info.numThisSlide = 1;
  // Draws a title bar for the given message title, over a screen title if one is named, and
  // returns rows 0 to 20 as a copy, so a later call cannot change an earlier result.
  const auto title = [&info](const char* pp_Message, const char* pp_Screen) {
    std::snprintf(ga_MmsMsgTitle, sizeof ga_MmsMsgTitle, "%s", pp_Message);
    // Run at the start of each call so that the screen title registered in one call does not carry
    // over into the next.
    lk6_InitRestoreProc();
    if (pp_Screen != nullptr) lk6_look_title_register(pp_Screen, TITLE_FILLBOX1);
    Fill(0x1234);
    gv_MmsDisplayStatus = MMSDAL_DISPLAY_GRANTED | MMSDAL_DISPLAY_FULL_TITLE;
    EXPECT_EQ(DeviceSetTitle(&info), V3_ENoError);
    return std::vector<u16>(dsc0_ScreenBuffer(0), dsc0_ScreenBuffer(0) + 21 * 128);
  };
  // The order of the checks matters: the first shows that two message titles give different
  // pictures, and only then does equality with the \"Inbox\" screen below say that the message's
  // title won.
  const std::vector<u16> k_Holiday = title("Holiday", nullptr);
  EXPECT_NE(title("Inbox", nullptr), k_Holiday) << "the two titles differ";
  EXPECT_EQ(title("Holiday", "Inbox"), k_Holiday) << "the message's title over the box's";
  gs_MmsPlayMsgMMIEventHandle = {};
  lk6_InitRestoreProc();
}

TEST_F(MmsDisplay, PageKeysFitBesideTheCounterAndTheEndingTitleRedrawsTheLastSlide) {
  // The left key cut to what fits, a '.' after it; no counter for total 0.
  Fill(0x1234);
  mms1_1DisplayPageSoftKey(152, 149, 12, 12, 1);
  // The corner pixel gives the bar's background colour, which the counts below use to tell text
  // from bar.
  const u16 soft = Px(0, 111);
  // The key text starts at column 3, may take 27 pixels and has 6 more for the dot: 3 + 27 + 6 =
  // 36, so columns 36 to 45 must be bare.
  EXPECT_EQ(CountNot(3 + 27 + 6, 113, 10, 15, soft), 0) << "\"Options\" within 27 pixels and its dot";
  EXPECT_NE(CountNot(40, 115, 48, 12, soft), 0) << "the counter 12/12";
  mms1_1DisplayPageSoftKey(0, 0, 12, 0, 1);  // text 0 is empty
  EXPECT_EQ(CountNot(0, 111, 128, 17, soft), 0) << "total 0: no counter";
  // With both key texts empty, whatever differs from the background can only come from the counter
  // 12/13.
  mms1_1DisplayPageSoftKey(0, 0, 12, 13, 1);
  EXPECT_NE(CountNot(0, 111, 128, 17, soft), 0) << "the counter alone";
  // Arrows on both sides when the list wraps.
  Fill(0x1234);
  // The first entry of five would have no left neighbour; the last argument asks for wrapping, so
  // both arrows are on.
  mms1_27LeftRightArrowTitle("Inbox", 1, 5, 1);
  EXPECT_TRUE(IconShown(ICON_MMS_ARROW_LEFT_ON));
  EXPECT_TRUE(IconShown(ICON_MMS_ARROW_RIGHT_ON));
  // Row 20 is the last row above the client area and holds the title's bottom line.
  EXPECT_EQ(Px(64, 20), TitleBottomLineColor);
  // The end of a play: the melody stopped, the remembered slide's arrows,
  // the full title next time.
  gv_MmsMsgStatus = 0x02;
  // Second slide of two: the left arrow must be on and the right one off, drawn from these
  // remembered numbers, as the call itself takes no slide.
  gv_NumSlide = 2, gv_TotalSlide = 2;
  gv_SlideHasAttatchment = true;
  gv_MmsMelodyIsPlaying = true;
  // The full-title flag is left out here, so finding it set afterwards shows that the call has set
  // it.
  gv_MmsDisplayStatus = MMSDAL_DISPLAY_GRANTED;
  Fill(0x1234);
  mmsdal1_26DisplayEndingTitle();
  EXPECT_FALSE(gv_MmsMelodyIsPlaying);
  EXPECT_TRUE(IconShown(ICON_MMS_ARROW_LEFT_ON));
  EXPECT_TRUE(IconShown(ICON_MMS_ARROW_RIGHT_OFF));
  EXPECT_TRUE(IconShown(ICON_MMS_ATTACHMENT));
  EXPECT_NE(gv_MmsDisplayStatus & MMSDAL_DISPLAY_FULL_TITLE, 0);
  gv_SlideHasAttatchment = false;
}

// ---------------------------------------------------------------- pictures

TEST_F(MmsDisplay, PictureSizesAndTrailersDecideWhatIsMeasured) {
  const auto gif = EncodeGif({Pattern(40, 30, 1)}, 0);
  ASSERT_EQ(gif.back(), 0x3B);
  // Without its trailer byte: no 0 before the last byte and no "00 3B".
  std::vector<u8> cut(gif.begin(), gif.end() - 1);
  // Guards for the cut picture: if its data happened to hold 00 3B, or a 0 just before the last
  // byte, the refusal expected below would not depend on the missing trailer.
  ASSERT_NE(cut[cut.size() - 2], 0);
  for (size_t i = 1; i < cut.size(); ++i) ASSERT_FALSE(cut[i] == 0x3B && cut[i - 1] == 0) << i;
  // The first 40 bytes end much earlier. This picture is expected to fail in the codec with
  // V3_EUnknownError, unlike the one that lacks only its trailer and gets V3_ENotSupported.
  std::vector<u8> short_gif(gif.begin(), gif.begin() + 40);
  struct Case {
    const char* what;
    std::vector<u8> bytes;
    Q7_E_OBJECT_TYPE type;
    V3_ESTATUS want;
  };
  // The limit is 320 x 240 inclusive: one column or one row more gives V3_EBadArgument. A BMP can
  // be measured although rendering it is answered with V3_ENotSupported.
  const Case cases[] = {
      {"JPEG 320 x 240", EncodeJpeg(Pattern(320, 240, 1), false), EMtMimeJpeg, V3_ENoError},
      {"JPEG 321 x 240", EncodeJpeg(Pattern(321, 240, 1), false), EMtMimeJpeg, V3_EBadArgument},
      {"PNG 320 x 241", EncodePng(Pattern(320, 241, 1), false), EMtMimePng, V3_EBadArgument},
      {"GIF whole", gif, EMtMimeGif, V3_ENoError},
      {"GIF cut before its trailer", cut, EMtMimeGif, V3_ENotSupported},
      {"GIF cut in its picture: the codec's result", short_gif, EMtMimeGif, V3_EUnknownError},
      {"BMP 30 x 20", Bmp(30, 20), EMtMimeBmp, V3_ENoError},
      {"WBMP", EncodeWbmp(Pattern(16, 8, 1)), EMtMimeWbmp, V3_ENoError},
      {"AMR is no picture", {'#', '!', 'A', 'M', 'R', '\n'}, EMtMimeAmr, V3_ENotSupported},
  };
  for (const Case& c : cases) {
    V3_MSize s{};
    EXPECT_EQ(DeviceImageGetParameters(c.bytes.data(), c.type, &s, nullptr, nullptr, nullptr, MDword(c.bytes.size())),
              c.want)
        << c.what;
  }
  V3_MSize s{};
  EXPECT_EQ(DeviceImageGetParameters(nullptr, EMtMimeJpeg, &s, nullptr, nullptr, nullptr, 10), V3_EBadArgument);
  // Scaled to the width: wider pictures shrink, narrower keep their size.
  const auto jpg = EncodeJpeg(Pattern(256, 100, 2), false);
  // 256 x 100 shrinks to the width 128, and the height follows: 100 * 128 / 256 = 50. The 40 x 30
  // GIF is already narrower and is not enlarged.
  ASSERT_EQ(DeviceImageGetScaledSize(jpg.data(), EMtMimeJpeg, {90, 128}, &s, MDword(jpg.size())), V3_ENoError);
  EXPECT_EQ(s.uWidth, 128); EXPECT_EQ(s.uHeight, 50);
  ASSERT_EQ(DeviceImageGetScaledSize(gif.data(), EMtMimeGif, {90, 128}, &s, MDword(gif.size())), V3_ENoError);
  EXPECT_EQ(s.uWidth, 40); EXPECT_EQ(s.uHeight, 30);
}

TEST_F(MmsDisplay, ScaleRulesKeepProportionsAndNeverGiveZero) {
  struct Case {
    u16 w, h, mw, mh;
    Q7_E_IMAGE_SCALE_RULE rule;
    u16 ow, oh;
  };
  // Results are rounded down: 300 x 200 at width 128 gives 200 * 128 / 300 = 85.3, so 85. Fitting
  // the width alone leaves 100 x 200 as it is, while fitting all brings it to 100 * 90 / 200 = 45
  // by 90. For 320 x 1 the height would come to 0.4 and is raised to 1.
  const Case cases[] = {
      {300, 200, 128, 90, EScaleNone, 300, 200},  {300, 200, 128, 90, EScaleFitWidth, 128, 85},
      {100, 200, 128, 90, EScaleFitWidth, 100, 200}, {300, 200, 128, 90, EScaleFitAll, 128, 85},
      {100, 200, 128, 90, EScaleFitAll, 45, 90},   {60, 40, 128, 90, EScaleFitAll, 60, 40},
      {320, 1, 128, 90, EScaleFitWidth, 128, 1},
  };
  for (const Case& c : cases) {
    V3_MSize o{};
    ASSERT_EQ(mmsdal5_2ScaleSize(&o, {c.h, c.w}, {c.mh, c.mw}, c.rule), V3_ENoError);
    EXPECT_EQ(o.uWidth, c.ow) << c.w << "x" << c.h << " rule " << int(c.rule);
    EXPECT_EQ(o.uHeight, c.oh) << c.w << "x" << c.h << " rule " << int(c.rule);
  }
  V3_MSize o{};
  // A picture without height has no proportions to keep and is refused.
  EXPECT_EQ(mmsdal5_2ScaleSize(&o, {0, 10}, {90, 128}, EScaleFitAll), V3_EBadArgument);
}

TEST_F(MmsDisplay, UndecodablePicturesShowTheErrorPicture) {
  std::vector<u8> want(34 * 34 * 2);
  mms1_48GetMmsDecodingErrorImage(want.data());
  // Compares all 34 x 34 pixels with the error picture, whose bytes are stored low byte first; the
  // first difference ends the search.
  auto shows = [&](int x, int y) {
    for (int r = 0; r < 34; ++r)
      for (int c = 0; c < 34; ++c)
        if (Px(x + c, y + r) != u16(want[2 * (r * 34 + c)] | want[2 * (r * 34 + c) + 1] << 8)) return false;
    return true;
  };
  // (128 - 34) / 2 = 47 is the column where the picture starts, although the region given to
  // Render starts at x 0.
  const int cx = (128 - 34) / 2;  // narrower than the display: centred
  struct Case {
    const char* what;
    std::vector<u8> bytes;
    Q7_E_OBJECT_TYPE type;
    V3_ESTATUS want;
  };
  std::vector<u8> badJpeg = EncodeJpeg(Pattern(40, 30, 1), false);
  // 200 bytes leave the start of the file in place but cut off its end, so the failure comes from
  // decoding and not from the type.
  badJpeg.resize(200);
  // The picture shown and the result are separate matters: all four cases show the error picture,
  // but an empty type and a placeholder count as success, while BMP and video are reported as
  // unsupported.
  const Case cases[] = {
      {"BMP", Bmp(30, 20), EMtMimeBmp, V3_ENotSupported},
      {"no type", {1, 2, 3}, Q7_E_OBJECT_TYPE(0), V3_ENoError},
      {"placeholder", {1, 2, 3}, EMtPlaceHolder, V3_ENoError},
      {"video", {1, 2, 3}, Q7_E_OBJECT_TYPE(301), V3_ENotSupported},
  };
  for (const Case& c : cases) {
    Fill(0);
    V3_MRegion rendered{};
    EXPECT_EQ(Render(c.bytes, c.type, {30, 40}, {{0, 30}, 30, 40}, &rendered), c.want) << c.what;
    EXPECT_TRUE(shows(cx, 30)) << c.what;
    if (c.want == V3_ENoError) {
      EXPECT_EQ(rendered.uWidth, 34) << c.what;
    }
  }
  // A codec failure is returned and shows the picture too.
  Fill(0);
  V3_MRegion rendered{};
  const V3_ESTATUS r = Render(badJpeg, EMtMimeJpeg, {30, 40}, {{0, 40}, 30, 40}, &rendered);
  EXPECT_NE(r, V3_ENoError);
  EXPECT_NE(r, V3_ECodecInComplete);
  EXPECT_TRUE(shows(cx, 40));
  lookgolden::Expect("mmsdal-error-picture");
  // Suppressed drawing renders nothing and succeeds.
  Fill(0);
  // The same BMP that gave V3_ENotSupported above now gives V3_ENoError: suppression is decided
  // before the picture's type matters.
  gv_MmsMsgStatus = 0x12;
  EXPECT_EQ(Render(Bmp(30, 20), EMtMimeBmp, {30, 40}, {{0, 30}, 30, 40}, &rendered), V3_ENoError);
  EXPECT_EQ(CountNot(0, 0, 128, 128, 0), 0);
  // The resource is the error picture at the head of the shared buffer.
  const V3_M_MMS_BitStruct* b = DeviceGetResource(7);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->FormatSignature, 0x4346); EXPECT_EQ(b->ImageWidth, 34); EXPECT_EQ(b->ImageHeight, 34);
  EXPECT_EQ(b->pBytes, ga_GraphicBuffer2);
  // The pixels start 16 bytes into the buffer, behind the header that the structure describes.
  EXPECT_EQ(std::memcmp(ga_GraphicBuffer2 + 16, want.data(), want.size()), 0);
}

// The scaled picture is 128 x 96 but the client area has only 90 rows, so the last six rows must
// be cut and not run into the soft key bar.
TEST_F(MmsDisplay, PicturesDecodeIntoTheClientArea) {
  // A 320 x 240 JPEG scaled to the width: what the codec decodes is what
  // the panel shows, rows 21 on.
  const Image img = Pattern(320, 240, 5);
  const auto jpg = EncodeJpeg(img, false);
  V3_MSize scaled{};
  ASSERT_EQ(DeviceImageGetScaledSize(jpg.data(), EMtMimeJpeg, {90, 128}, &scaled, MDword(jpg.size())), V3_ENoError);
  ASSERT_EQ(scaled.uWidth, 128);
  ASSERT_EQ(scaled.uHeight, 96);
  V3_MRegion rendered{};
  ASSERT_EQ(Render(jpg, EMtMimeJpeg, scaled, {{0, 21}, 96, 128}, &rendered), V3_ENoError);
  // The decoded picture, decoded again by the codec itself.
  void* codec = nullptr;
  MByte* buf = nullptr;
  const V3_MRegion dest{{0, 21}, 96, 128};
  // Same data, size and region as the rendering, so any difference on the panel would come from
  // the drawing and not from the decoder.
  ASSERT_EQ(JPEGImageGet(jpg.data(), EMtMimeJpeg, &scaled, nullptr, &dest, 1, MTrue, nullptr, nullptr, &codec,
                         MDword(jpg.size()), &buf),
            V3_ENoError);
  int diff = 0;
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 128; ++x) diff += Px(x, 21 + y) != BufPixel(buf, x, y);
  EXPECT_EQ(diff, 0);
  EXPECT_EQ(CountNot(0, 111, 128, 17, 0), 0) << "at most 90 rows";
  // This second codec is the test's own; kept, it would be missing from the heap when TearDown
  // compares the free size.
  JPEGImageDeallocate(&codec, EMtMimeJpeg);
  lookgolden::Expect("mmsdal-jpeg-320x240");
}

TEST_F(MmsDisplay, BitStructsHonourTransparencyByteOrderAndTheArea) {
  // 4 x 3 pixels 0x1234 with one transparent pixel 0xF81F.
  std::vector<MByte> buf(16 + 2 * 200 * 3);
  // Stores pixel i behind the 16-byte header in either byte order: 0x1234 becomes 34 12 with the
  // low byte first and 12 34 otherwise.
  auto set = [&](int i, u16 v, bool lowFirst) {
    buf[size_t(16 + 2 * i)] = MByte(lowFirst ? v & 0xFF : v >> 8);
    buf[size_t(17 + 2 * i)] = MByte(lowFirst ? v >> 8 : v & 0xFF);
  };
  // In a picture four pixels wide, index 5 is row 1, column 1.
  for (int i = 0; i < 12; ++i) set(i, i == 5 ? 0xF81F : 0x1234, true);
  // The transparent colour is held in the upper 16 bits of its field, hence 0xF81F0000 for the
  // pixel value 0xF81F.
  V3_M_MMS_BitStruct b{CODEC_SIGNATURE, 16, MMS_BITS_DISPLAY_ORDER | MMS_BITS_TRANSPARENT, 8, 4, 3, 0,
                       0xF81F0000u, buf.data()};
  const V3_MPoint p{0, 40};
  DeviceDrawMMSBitStruct(&p, &b);
  // The picture is centred: (128 - 4) / 2 = 62. Pixel 5 then lands at x 63, y 41.
  EXPECT_EQ(Px(62, 40), 0x1234);
  EXPECT_EQ(Px(63, 41), 0xFFFF) << "transparent pixel turns white";
  EXPECT_EQ(Px(61, 40), 0);
  // The other byte order is swapped; rows above the area are skipped.
  Fill(0);
  // Each pixel gets its own value, 0x100 + i, so that the position on the panel tells which
  // picture row was drawn and a missing byte swap would show.
  for (int i = 0; i < 12; ++i) set(i, u16(0x100 + i), false);
  b.ImageFlags = 0;
  const V3_MPoint above{0, 19};
  DeviceDrawMMSBitStruct(&above, &b);
  // Starting at y 19, picture rows 0 and 1 fall above the client area. Row 2 begins with pixel 2 *
  // 4 = 8, which is 0x108.
  EXPECT_EQ(Px(62, 21), 0x108) << "row 2 of the picture at row 21";
  EXPECT_EQ(CountNot(0, 0, 128, 21, 0), 0);
  EXPECT_EQ(CountNot(0, 22, 128, 106, 0), 0);
  // Wider than the display: drawn at the given x, each row cut.
  Fill(0);
  std::vector<MByte> wide(16 + 2 * 200 * 2);
  // Bytes 55 AA are pixel 0xAA55 with the low byte first. 400 pixels make the two rows of 200.
  for (int i = 0; i < 400; ++i) wide[size_t(16 + 2 * i)] = 0x55, wide[size_t(17 + 2 * i)] = 0xAA;
  V3_M_MMS_BitStruct w{CODEC_SIGNATURE, 16, MMS_BITS_DISPLAY_ORDER, 400, 200, 2, 0, 0, wide.data()};
  const V3_MPoint at{10, 60};
  DeviceDrawMMSBitStruct(&at, &w);
  // From x 10 only 118 of the 200 pixels of a row fit. The rest must not wrap into the next panel
  // row, which the count from row 62 on would reveal.
  EXPECT_EQ(Px(10, 60), 0xAA55); EXPECT_EQ(Px(127, 61), 0xAA55); EXPECT_EQ(Px(9, 60), 0);
  EXPECT_EQ(CountNot(0, 62, 128, 66, 0), 0);
}

// ---------------------------------------------------------------- conversions for the MMS screens

TEST_F(MmsDisplay, ConversionsFitTheScreenKindsBoxIntoTheOneBuffer) {
  // The 16 bytes beyond the buffer size keep their preset 0xAA unless a conversion writes too far.
  static u8 out[MMS_CONVERT_BUFFER + 16];
  const Image small = Pattern(60, 40, 4);
  std::vector<u8> cutGif = EncodeGif({Pattern(60, 40, 1)}, 0);
  cutGif.resize(cutGif.size() / 3);
  struct Case {
    const char* what;
    std::vector<u8> bytes;
    Q7_E_OBJECT_TYPE type;
    u8 kind;
    s32 want;
    u16 w, h;
  };
  // The tall GIF is scaled twice: 50 x 200 fitted to 90 rows gives 50 * 90 / 200 = 22 after
  // rounding down, and the height is then computed again from that width, 200 * 22 / 50 = 88.
  const Case cases[] = {
      {"PNG kept at its size", EncodePng(small, false), EMtMimePng, MMS_CONVERT_TO_PREVIEW, 0, 60, 40},
      {"PNG 320 x 240 as wallpaper", EncodePng(Pattern(320, 240, 2), false), EMtMimePng, MMI_CONVERT_TO_WALLPAPER, 0,
       128, 96},
      {"JPEG 320 x 240 thumbnail", EncodeJpeg(Pattern(320, 240, 2), false), EMtMimeJpeg, MMS_CONVERT_TO_THUMB_40X39, 0,
       30, 22},
      {"GIF tall beside the scroll bar", EncodeGif({Pattern(50, 200, 3)}, 0), EMtMimeGif,
       MMS_CONVERT_TO_PREVIEW_WITH_SCROLLBAR, 0, 22, 88},  // fitted 22 x 90, then scaled to that width
      {"WBMP 40 x 36 thumbnail", EncodeWbmp(Pattern(80, 40, 1)), EMtMimeWbmp, MMS_CONVERT_TO_THUMB_40X36, 0, 40, 20},
      {"PNG 321 x 240", EncodePng(Pattern(321, 240, 2), false), EMtMimePng, MMS_CONVERT_TO_PREVIEW, V3_ENotSupported, 0,
       0},
      {"BMP is not converted", Bmp(30, 20), EMtMimeBmp, MMS_CONVERT_TO_PREVIEW, V3_ENotSupported, 0, 0},
  };
  for (const Case& c : cases) {
    // Filling with 0xAA before each case makes the clearing visible: a conversion has to write the
    // zeros found after the picture or, on failure, throughout the buffer.
    std::memset(out, 0xAA, sizeof out);
    u16 w = 0, h = 0, d = 0;
    EXPECT_EQ(mmsdal1_25ImageConvertUseSoftwareDecoder(c.bytes.data(), out, 1, c.type, u32(c.bytes.size()), &w, &h, &d,
                                                       c.kind),
              c.want)
        << c.what;
    EXPECT_EQ(out[MMS_CONVERT_BUFFER], 0xAA) << c.what << ": nothing past the buffer";
    if (c.want == 0) {
      EXPECT_EQ(w, c.w) << c.what;
      EXPECT_EQ(h, c.h) << c.what;
      // A pixel takes two bytes, so 2 * w * h is the first byte behind the picture: 4800 for 60 x
      // 40.
      EXPECT_EQ(out[2 * w * h], 0) << c.what << ": the rest cleared";
    } else {
      EXPECT_TRUE(std::all_of(out, out + MMS_CONVERT_BUFFER, [](u8 b) { return b == 0; })) << c.what;
    }
    // Called after failures too, when there may be nothing to release; the pointer must be null
    // either way before the next case starts.
    mmsdal5_5ImageDeallocate(&gp_ImageCodecInfo, c.type);
    EXPECT_EQ(gp_ImageCodecInfo, nullptr);
  }
  // Lossless and unscaled: the pixels are the picture's.
  const auto png = EncodePng(small, false);
  u16 w = 0, h = 0, d = 0;
  ASSERT_EQ(mmsdal1_25ImageConvertUseSoftwareDecoder(png.data(), out, 1, EMtMimePng, u32(png.size()), &w, &h, &d,
                                                     MMS_CONVERT_TO_PREVIEW),
            0);
  int diff = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) diff += u16(out[2 * (y * 60 + x)] | out[2 * (y * 60 + x) + 1] << 8) != To565(small, x, y);
  // PNG loses nothing and the size is unchanged, so each pixel must equal the source colour
  // reduced to 16 bits.
  EXPECT_EQ(diff, 0);
  EXPECT_EQ(gv_RealWidth, 60);
  EXPECT_EQ(gv_RealHeight, 40);
  EXPECT_NE(gp_ImageCodecInfo, nullptr) << "the codec's data stay until released";
  // Released by the image type this time, where the loop above used the object type; the heap
  // comparison in TearDown shows whether the memory came back.
  mmsdal5_5ImageDeallocate(&gp_ImageCodecInfo, MMS_IMAGE_TYPE_PNG);
  // A GIF cut in its data: the codec's error, the buffer cleared.
  std::memset(out, 0xAA, sizeof out);
  const s32 r = mmsdal1_25ImageConvertUseSoftwareDecoder(cutGif.data(), out, 1, EMtMimeGif, u32(cutGif.size()), &w,
                                                         &h, &d, MMS_CONVERT_TO_PREVIEW);
  EXPECT_EQ(r, V3_EUnknownError);
  EXPECT_TRUE(std::all_of(out, out + MMS_CONVERT_BUFFER, [](u8 b) { return b == 0; }));
  // No release was called here: after a codec error the conversion itself has to free the data.
  EXPECT_EQ(gp_ImageCodecInfo, nullptr);
  V3_MSize fit{};
  // A height of 0 gives the whole box, 128 x 90, whereas mmsdal5_2ScaleSize answers such a picture
  // with V3_EBadArgument.
  mmsdal1_23MmsImageScaledSize({0, 10}, {90, 128}, &fit);
  EXPECT_EQ(fit.uWidth, 128);
  EXPECT_EQ(fit.uHeight, 90);
}

// The MMI's conversion: the object type as a byte, the error picture in the
// buffer after any failure, the codec's data freed when asked.
TEST_F(MmsDisplay, ScreenConversionShowsTheErrorPictureAndFreesTheCodecWhenAsked) {
  static u8 out[MMS_CONVERT_BUFFER + 16];
  std::vector<u8> noImage(34 * 34 * 2);
  mms1_48GetMmsDecodingErrorImage(noImage.data());
  std::vector<u8> cutGif = EncodeGif({Pattern(60, 40, 1)}, 0);
  cutGif.resize(cutGif.size() / 3);
  struct Case {
    const char* what;
    std::vector<u8> bytes;
    u8 type;
    s32 want;
    u16 w, h;
  };
  // On failure the sizes are those of the error picture, 34 x 34, so a caller can draw the buffer
  // without looking at the result. The last case passes an image type number where an object type
  // is expected and is refused although the data are a good PNG.
  const Case cases[] = {
      {"PNG", EncodePng(Pattern(60, 40, 4), false), EMtMimePng, 0, 60, 40},
      {"JPEG 320 x 240", EncodeJpeg(Pattern(320, 240, 2), false), EMtMimeJpeg, 0, 128, 96},
      {"PNG 321 x 240", EncodePng(Pattern(321, 240, 2), false), EMtMimePng, V3_ENotSupported, 34, 34},
      {"GIF cut in its data", cutGif, EMtMimeGif, V3_EUnknownError, 34, 34},
      {"BMP", Bmp(30, 20), u8(EMtMimeBmp), V3_ENotSupported, 34, 34},
      {"image type, not object type", EncodePng(Pattern(20, 20, 1), false), MMS_IMAGE_TYPE_PNG, V3_ENotSupported, 34,
       34},
  };
  for (const Case& c : cases) {
    // Each picture is converted with and without the request to free the codec; size, pixels and
    // result must not depend on it.
    for (u8 release : {0, 1}) {
      std::memset(out, 0xAA, sizeof out);
      u16 w = 0, h = 0, d = 0;
      EXPECT_EQ(mmsdal1_17ConvertImageToLcd(c.bytes.data(), out, 1, c.type, u32(c.bytes.size()), &w, &h, &d,
                                            MMI_CONVERT_TO_WALLPAPER, release),
                c.want)
          << c.what;
      EXPECT_EQ(w, c.w) << c.what;
      EXPECT_EQ(h, c.h) << c.what;
      EXPECT_EQ(out[MMS_CONVERT_BUFFER], 0xAA) << c.what << ": nothing past the buffer";
      if (c.want != 0) {
        EXPECT_EQ(std::memcmp(out, noImage.data(), noImage.size()), 0) << c.what;
      }
      // After a failure the codec is freed even when the caller did not ask for it. Only success
      // with release 0 keeps the data, and then the caller has to free them, as done below.
      if (release == 1 || c.want != 0) {
        EXPECT_EQ(gp_ImageCodecInfo, nullptr) << c.what;
      }
      if (c.want == 0 && release == 0) {
        EXPECT_NE(gp_ImageCodecInfo, nullptr) << c.what << ": kept for the next frame";
        mmsdal5_5ImageDeallocate(&gp_ImageCodecInfo, c.type);
      }
    }
  }
  // Null arguments: 0 x 0 and 22, nothing written.
  u16 w = 9, h = 9, d = 0;
  const auto png = EncodePng(Pattern(20, 20, 1), false);
  EXPECT_EQ(mmsdal1_17ConvertImageToLcd(nullptr, out, 1, EMtMimePng, 10, &w, &h, &d, 4, 1), V3_ENotSupported);
  EXPECT_EQ(w, 0); EXPECT_EQ(h, 0);
  // Set to 9 again, because the call before has just made them 0 and the check would prove
  // nothing.
  w = h = 9;
  EXPECT_EQ(mmsdal1_17ConvertImageToLcd(png.data(), nullptr, 1, EMtMimePng, u32(png.size()), &w, &h, &d, 4, 1),
            V3_ENotSupported);
  EXPECT_EQ(w, 0); EXPECT_EQ(h, 0);
  EXPECT_EQ(mmsdal1_17ConvertImageToLcd(png.data(), out, 1, EMtMimePng, u32(png.size()), nullptr, &h, &d, 4, 1),
            V3_ENotSupported);
  // Frames of an animated GIF, one call each as the animation display makes them.
  auto solid = [](u8 r, u8 b) {
    Image i{40, 30, 3, std::vector<u8>(40 * 30 * 3, 0)};
    for (size_t k = 0; k < i.px.size(); k += 3) i.px[k] = r, i.px[k + 2] = b;
    return i;
  };
  const auto gif = EncodeGif({solid(255, 0), solid(0, 255)}, 50);
  u16 px[2];
  // Frame numbers start at 1. Each call frees the codec, so frame 2 has to be reached without any
  // data kept from frame 1.
  for (u16 n : {1, 2}) {
    ASSERT_EQ(mmsdal1_17ConvertImageToLcd(gif.data(), out, n, EMtMimeGif, u32(gif.size()), &w, &h, &d, 4, 1), 0);
    EXPECT_EQ(w, 40); EXPECT_EQ(h, 30);
    px[n - 1] = u16(out[0] | out[1] << 8);
  }
  // In a 16-bit pixel red is the top five bits and blue the lowest five, each 31 at most; 24
  // leaves room for colour lost in the GIF palette.
  EXPECT_GE(px[0] >> 11, 24); EXPECT_EQ(px[0] & 0x1F, 0) << "frame 1 red";
  EXPECT_GE(px[1] & 0x1F, 24); EXPECT_EQ(px[1] >> 11, 0) << "frame 2 blue";
  EXPECT_EQ(gp_ImageCodecInfo, nullptr);
}

// The MMS screens' conversion: an animated GIF keeps a copy for its frames;
// a still picture, a GIF of one frame included, frees its decoder at once.
TEST_F(MmsDisplay, ScreenPicturesKeepOnlyAnimatedGifsForTheirFrames) {
  std::vector<u8> noImage(34 * 34 * 2);
  mms1_48GetMmsDecodingErrorImage(noImage.data());
  auto frame = [](u8 r) {
    Image i{40, 30, 3, std::vector<u8>(40 * 30 * 3, 0)};
    for (size_t k = 0; k < i.px.size(); k += 3) i.px[k] = r;
    return i;
  };
  struct Case {
    const char* what;
    std::vector<u8> bytes;
    u8 type;
    s32 error;
    u16 w, h;
    bool kept;
  };
  // A GIF of one frame is handled as a still picture; the kept flag depends on the number of
  // frames and not on the file type.
  const Case cases[] = {
      {"PNG", EncodePng(Pattern(60, 40, 4), false), EMtMimePng, 0, 60, 40, false},
      {"GIF of one frame", EncodeGif({frame(255)}, 30), EMtMimeGif, 0, 40, 30, false},
      {"GIF of two frames", EncodeGif({frame(255), frame(0)}, 30), EMtMimeGif, 0, 40, 30, true},
      {"PNG 321 x 240", EncodePng(Pattern(321, 240, 2), false), EMtMimePng, V3_ENotSupported, 34, 34, false},
      {"BMP", Bmp(30, 20), u8(EMtMimeBmp), V3_ENotSupported, 34, 34, false},
      {"no data", {}, EMtMimePng, V3_ENotSupported, 34, 34, false},
  };
  for (const Case& c : cases) {
    // The animation state is global and is cleared for each case, so what is found afterwards was
    // set by this conversion.
    AniGifPlay = false;
    gv_MmsAnimatedGif = {};
    std::memset(ga_GraphicBuffer2, 0xAA, LK_GRAPHIC_BUFFER2);
    u16 w = 0, h = 0;
    s32 error = -1;
    // The empty case passes a null pointer explicitly, as data() of an empty vector need not be
    // null. The shared buffer is returned in failures as well.
    EXPECT_EQ(ConvertImageToBMP(c.bytes.empty() ? nullptr : c.bytes.data(), u32(c.bytes.size()), c.type, &w, &h,
                                &error),
              ga_GraphicBuffer2)
        << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_EQ(w, c.w) << c.what;
    EXPECT_EQ(h, c.h) << c.what;
    if (c.error != 0 && !c.bytes.empty()) {
      EXPECT_EQ(std::memcmp(ga_GraphicBuffer2, noImage.data(), noImage.size()), 0) << c.what;
    }
    // Without data the sizes still say 34 x 34, but the buffer is all zeros and does not hold the
    // error picture.
    if (c.bytes.empty()) {
      EXPECT_TRUE(std::all_of(ga_GraphicBuffer2, ga_GraphicBuffer2 + LK_GRAPHIC_BUFFER2, [](u8 b) { return b == 0; }));
    }
    EXPECT_EQ(AniGifPlay, c.kept) << c.what;
    EXPECT_EQ(gv_MmsAnimatedGif.v_Started, c.kept) << c.what;
    if (!c.kept) {
      EXPECT_EQ(gp_ImageCodecInfo, nullptr) << c.what << ": freed at once";
      EXPECT_EQ(gv_MmsAnimatedGif.p_GifImageData, nullptr) << c.what;
      continue;
    }
    EXPECT_NE(gp_ImageCodecInfo, nullptr) << c.what << ": kept for the next frame";
    ASSERT_NE(gv_MmsAnimatedGif.p_GifImageData, nullptr);
    EXPECT_EQ(std::memcmp(gv_MmsAnimatedGif.p_GifImageData, c.bytes.data(), c.bytes.size()), 0);
    // The copy has one byte more than the picture, and it is 0.
    EXPECT_EQ(gv_MmsAnimatedGif.p_GifImageData[c.bytes.size()], 0);
    EXPECT_EQ(gv_MmsAnimatedGif.v_ObjSize, c.bytes.size());
    EXPECT_EQ(gv_MmsAnimatedGif.v_NumOfFrames, 2);
    EXPECT_EQ(gv_MmsAnimatedGif.v_ImageType, EMtMimeGif);
    EXPECT_NE(gv_MmsAnimatedGif.v_Duration, 0);
    // A second animated picture replaces the copy.
    mms3_121ImageCodecDealloc(EMtMimeGif);
    ConvertImageToBMP(c.bytes.data(), u32(c.bytes.size()), c.type, &w, &h, &error);
    EXPECT_EQ(error, 0);
    EXPECT_NE(gv_MmsAnimatedGif.p_GifImageData, nullptr);
    mms3_121ImageCodecDealloc(EMtMimeGif);
    // Freeing the codec does not free the copy of the GIF, so it is released separately, and the
    // structure is cleared so that no pointer to it remains.
    RtkReleaseMemory(gv_MmsAnimatedGif.p_GifImageData);
    gv_MmsAnimatedGif = {};
  }
}

// ---------------------------------------------------------------- pictures made by Pillow

TEST_F(MmsDisplay, PillowsPicturesShowAsPillowDecodesThem) {
  // The process number in the name keeps test runs that go on at the same time out of each other's
  // files.
  const std::string dir = std::string(LK_SHOT_DIR) + "/pil-" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  // Pillow where it is installed: the first python3 on the path, else the system's.
  const std::string run = std::string(" ") + MMSDAL_PICS + " " + dir + " 2>&1";
  fixture::Shell("python3" + run + " || /usr/bin/python3" + run);
  // The decoded pixels are the sign that the script ran, so this file decides between testing and
  // skipping.
  if (!std::filesystem::exists(dir + "/p.jpg.rgb")) GTEST_SKIP() << "python3 with Pillow not installed";
  for (const char* name : {"p.png", "p.jpg"}) {
    const std::vector<u8> pic = ReadFile(dir + "/" + name), rgb = ReadFile(dir + "/" + name + ".rgb");
    // The third character of the name tells the two apart: p.png has a 'p' there and p.jpg a 'j'.
    const Q7_E_OBJECT_TYPE type = name[2] == 'p' ? EMtMimePng : EMtMimeJpeg;
    V3_MSize s{};
    ASSERT_EQ(DeviceImageGetParameters(pic.data(), type, &s, nullptr, nullptr, nullptr, MDword(pic.size())),
              V3_ENoError)
        << name;
    // Three bytes per pixel; the size has to be right before the loop below indexes the data by
    // the measured width and height.
    ASSERT_EQ(rgb.size(), size_t(3) * s.uWidth * s.uHeight) << name;
    Fill(0);
    V3_MRegion rendered{};
    ASSERT_EQ(Render(pic, type, s, {{0, 21}, s.uHeight, s.uWidth}, &rendered), V3_ENoError) << name;
    // Pictures narrower than the display are centred, so their first column is not at x 0.
    const int x0 = (128 - s.uWidth) / 2;
    int diff = 0;
    for (int y = 0; y < s.uHeight; ++y)
      for (int x = 0; x < s.uWidth; ++x) {
        const u8* p = &rgb[size_t(3) * (y * s.uWidth + x)];
        // The reference colours have 8 bits each and are reduced to the panel's 16-bit format
        // before the comparison, which allows no difference at all.
        diff += Px(x0 + x, 21 + y) != To565(p[0], p[1], p[2]);
      }
    EXPECT_EQ(diff, 0) << name << ": pixels unlike Pillow's";
  }
  lookgolden::Expect("mmsdal-pillow-jpeg");
  // A 321-pixel GIF (the codec itself refuses it) and a GIF cut before its
  // trailer are refused; the engine shows the error picture in their place.
  for (const auto& [name, want] : {std::pair<const char*, V3_ESTATUS>{"wide.gif", V3_EUnknownError},
                                   {"cut.gif", V3_ENotSupported}, {"whole.gif", V3_ENoError}}) {
    // The whole GIF from the same script serves as the counter-check: it is accepted, so the other
    // two are refused for their width and their missing end.
    const std::vector<u8> pic = ReadFile(dir + "/" + name);
    V3_MSize s{};
    EXPECT_EQ(DeviceImageGetParameters(pic.data(), EMtMimeGif, &s, nullptr, nullptr, nullptr, MDword(pic.size())),
              want)
        << name;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
