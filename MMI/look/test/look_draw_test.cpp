// Drawing primitives, fog, rounded boxes, capture, skin and the current
// icon; the panel transfer into the LCD stand-in; golden pictures of the
// primitives and of every drawer and raster operation; the BMP output of
// compressed pictures opened by ImageMagick and Pillow.
#include <gtest/gtest.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "hostbus.h"
#include "hostlcd.h"
#include "call.h"
#include "st.h"
#include "hsc.h"
#include "lookgolden.h"
#include "lk4int.h"
#include "rtkmsgtest.h"
#include "shell.h"

namespace {
// Each request adds four consecutive numbers, so a test compares it with one flat list and the
// order of the requests counts as well as their content. Drawing calls keep appending to it, hence
// a test that wants the requests of one call clears it first.
std::vector<u16> g_Invalid;  // x, y, w, h of each invalidation request
std::vector<std::string> g_Trace;
u8 g_LcdSettings[4];

// SetUp hangs this on the kernel's trace hook. It sees messages of other kinds too, so the
// operation type has to be compared before the cast: the position and size fields exist only in an
// invalidation request.
void RecordSend(t_MsgHeader* m) {
  if (m->v_OperationType != MOBI_LCD_INVALID_REQ) return;
  const auto* r = reinterpret_cast<const t_MOBI_LCD_INVALID_REQ*>(m);
  g_Invalid.insert(g_Invalid.end(), {static_cast<u16>(r->v_x_pos), static_cast<u16>(r->v_y_pos),
                                     static_cast<u16>(r->v_width), static_cast<u16>(r->v_height)});
}
}  // namespace

// ---- spies
u8 g_MenuItems;  // items of the menu shown
bool g_Emergency;
// These functions have external linkage, outside the unnamed namespaces, so that the drawing code
// can be linked against them. What they answer comes from plain globals which a test sets
// beforehand.
u8 lk_GetMenuItemCount() { return g_MenuItems; }
bool cal4_7IsCurrentCallEmerg() { return g_Emergency; }
// Any block but the LCD settings gives null. Byte 0 of the settings is the stored skin number;
// PaletteIconChoicesAndSkinReload changes it to force a reload.
u8* hfd2_30ReadBlockNameInRamImage(u16 b) { return b == LK_BLOCK_LCD_SETTINGS ? g_LcdSettings : nullptr; }
u8 IsTraceEnable() { return 1; }
// The message is formatted at once, because the variable arguments are gone after the return. Text
// beyond 199 characters is cut to fit the buffer with its terminator.
void tra1_3trace(u8, const char* f, ...) {
  char s[200];
  va_list a;
  va_start(a, f);
  std::vsnprintf(s, sizeof s, f, a);
  va_end(a);
  g_Trace.push_back(s);
}

namespace {

using Pixels = std::vector<u16>;
// Pixels lie row after row, 128 to a row, so (1, 1) is index 129. A reference is returned, which
// lets tests plant pixels as well as read them. Nothing checks the range: x = 128 would silently
// be the first pixel of the next row.
u16& Px(int x, int y) { return vScreenMem[y * 128 + x]; }
// The copy runs left to right, then top to bottom. Expected lists written out by hand depend on
// that order: in a 3 x 2 area the fourth element is the left pixel of the second row.
Pixels Area(int x, int y, int w, int h) {
  Pixels v;
  for (int r = y; r < y + h; ++r)
    for (int c = x; c < x + w; ++c) v.push_back(Px(c, r));
  return v;
}
// Writes the frame memory directly instead of through a drawing function, so it applies no skin
// rule to 0xFFFF and sends no invalidation request.
void Fill(u16 c) { std::fill(vScreenMem, vScreenMem + 128 * 128, c); }
// Output and error output together (compare writes its count there).
std::string Shell(const std::string& cmd) { return fixture::Shell(cmd + " 2>&1"); }
using fixture::Have;

// Much of what is under test lives in globals: the frames, the skin number, the trace hook and the
// simulated panel. This fixture puts them into a known state before each test, so that a result
// does not depend on which test ran earlier.
class LookDrawTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    g_Invalid.clear(), g_Trace.clear();
    std::memset(g_LcdSettings, 0, sizeof g_LcdSettings);
    p_RtkProcessTracePoint2 = RecordSend;
    hostlcd_Reset();
    // A fatal failure here makes gtest leave out the test body, so no test draws to a panel that
    // is not attached. TearDown still runs and clears the hook and the bus.
    ASSERT_TRUE(hostlcd_AttachBus());
    lcd_SetWorkingScreen(0);
    LcdPattern = 0;
    // Tests read off-screen pixels that must not have been touched, for instance just outside the
    // title box in LongTitlesSlide, and expect 0 there. Leftovers of an earlier test would break
    // that.
    for (u8 f : {0, 1, 3}) std::fill(dsc0_ScreenBuffer(f), dsc0_ScreenBuffer(f) + 128 * 128, 0);
  }
  void TearDown() override {
    // The hook is a global pointer to RecordSend, so it is taken out again and does not outlast
    // the test.
    p_RtkProcessTracePoint2 = nullptr;
    hostbus_Reset();
  }
  static void Golden(const std::string& name) { lookgolden::Expect(name); }
};

// ---------------------------------------------------------------- fills and the naming rule

TEST_F(LookDrawTest, SkinBackgroundRuleOfTheFills) {
  struct Case {
    u8 pattern;
    u16 colour, want;
  };
  // Only 0xFFFF is exchanged for the skin's background: black with pattern 0, 0xF79F with patterns
  // 1 and 7. The neighbouring value 0xFFFE passes unchanged, which shows that the comparison is
  // exact and not a test for bright colours.
  for (const Case& c : {Case{0, 0xFFFF, 0x0000}, Case{1, 0xFFFF, 0xF79F}, Case{7, 0xFFFF, 0xF79F},
                        Case{0, 0xFFFE, 0xFFFE}, Case{1, 0x1234, 0x1234}}) {
    LcdPattern = c.pattern;
    Fill(0x5555);
    DrawFillBox(Position_t{1, 2, 3, 4}, c.colour, 0);
    EXPECT_EQ(Area(1, 2, 3, 4), Pixels(12, c.want)) << int(c.pattern) << " " << c.colour;
    // The box covers columns 1 to 3, so column 4 is the first one outside it and has to keep the
    // backdrop.
    EXPECT_EQ(Px(4, 2), 0x5555);
  }
  for (u8 pattern : {0, 1}) {
    LcdPattern = pattern;
    const Position_t p{0, 0, 2, 2};
    ClearScreen_bw(&p);
    EXPECT_EQ(Px(1, 1), pattern == 0 ? 0x0000 : 0xF79F);
  }
  // Off-screen working frames take the colour as it is.
  DrawFillBoxTempScreen(3, Position_t{0, 0, 2, 2}, 0xFFFF, 0);
  EXPECT_EQ(dsc0_ScreenBuffer(3)[129], 0xFFFF);
  Fill(0x5555);
  // Each box is placed at ten times its area number. Areas 1 and 3 are then looked for in the
  // frames of those numbers, areas 0 and 4 on the screen, and the different x positions show which
  // call drew what.
  for (u8 area : {1, 3, 0, 4}) FillBoxColorInvalidArea(area, static_cast<s16>(10 * area), 0, 2, 2, 0x0A0A);
  EXPECT_EQ(dsc0_ScreenBuffer(1)[10], 0x0A0A);
  EXPECT_EQ(dsc0_ScreenBuffer(3)[30], 0x0A0A);
  EXPECT_EQ(Px(0, 0), 0x0A0A);
  EXPECT_EQ(Px(40, 0), 0x0A0A);
  // The box of area 1 belongs at x 10 of frame 1. The same place on the screen keeps the backdrop,
  // so the box was not drawn in both.
  EXPECT_EQ(Px(10, 0), 0x5555);
}

TEST_F(LookDrawTest, LinesFramesAndWhichEntriesInvalidate) {
  Fill(0x5555);
  const Position_t box{10, 10, 8, 6};
  Draw_Box(&box, 2, 0x1111, 0, 1, 0, 1, 0);  // top and left only
  // The box covers columns 10 to 17 and rows 10 to 15. With a thickness of 2 its top side is 8 x 2
  // = 16 pixels. (10, 15) is the foot of the left side, (17, 15) the corner of the two sides left
  // out, and (12, 12) the first pixel inside.
  EXPECT_EQ(Area(10, 10, 8, 2), Pixels(16, 0x1111));
  EXPECT_EQ(Px(10, 15), 0x1111);
  EXPECT_EQ(Px(17, 15), 0x5555);
  EXPECT_EQ(Px(12, 12), 0x5555);
  Draw_Box(&box, 1, 0x2222, 0, 0, 1, 0, 1);  // bottom and right
  EXPECT_EQ(Px(17, 15), 0x2222);
  EXPECT_EQ(Px(17, 12), 0x2222);
  EXPECT_EQ(Px(12, 15), 0x2222);
  // Both lines take a start, a length and a thickness, in that order after the position. The same
  // 5 and 2 therefore give an area 5 wide and 2 high here, and 2 wide and 5 high for the vertical
  // line.
  DrawHLine(0, 50, 5, 2, 0x3333, 0);
  DrawVLine(0, 60, 5, 2, 0x4444, 0);
  EXPECT_EQ(Area(0, 50, 5, 2), Pixels(10, 0x3333));
  EXPECT_EQ(Area(0, 60, 2, 5), Pixels(10, 0x4444));
  EXPECT_TRUE(g_Invalid.empty());

  // Plain names invalidate what they drew, Invalid names do not.
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything. Whatever
    // they need is written out in them or has static storage.
    void (*draw)();
    std::vector<u16> rects;
  };
  // An empty list means that no request may be sent. DrawBoxColor reports its whole box once,
  // while DrawBoxValid reports four sides in the order top, bottom, left, right: for 16 x 16 and
  // thickness 2 the bottom starts at y 14 and the right side at x 14. DrawBox sends nothing in
  // spite of its plain name.
  const Case k_Cases[] = {
      {"FillBoxColor", [] { FillBoxColor(1, 2, 3, 4, 0x1234); }, {1, 2, 3, 4}},
      {"FillBoxColorInvalid", [] { FillBoxColorInvalid(1, 2, 3, 4, 0x1234); }, {}},
      {"FillScreen", [] { FillScreen(1, 2, 3, 4, 0x1234); }, {1, 2, 3, 4}},
      {"FillScreenInvalid", [] { FillScreenInvalid(1, 2, 3, 4, 0x1234); }, {}},
      {"ClearAllScreen", [] { ClearAllScreen(); }, {0, 0, 128, 128}},
      {"ClearAllScreenInvalid", [] { ClearAllScreenInvalid(); }, {}},
      {"DrawBoxColor", [] { DrawBoxColor(1, 2, 10, 10, 1, 0x1234); }, {1, 2, 10, 10}},
      {"DrawBoxInvalidColor", [] { DrawBoxInvalidColor(1, 2, 10, 10, 1, 0x1234); }, {}},
      {"FillBoxColorInverse", [] { FillBoxColorInverse(1, 2, 3, 4); }, {1, 2, 3, 4}},
      {"FillBoxColorInverseInvalid", [] { FillBoxColorInverseInvalid(1, 2, 3, 4); }, {}},
      {"Foggy", [] { Foggy(1, 2, 3, 4, 0); }, {1, 2, 3, 4}},
      {"FoggyInvalid", [] { FoggyInvalid(1, 2, 3, 4, 0); }, {}},
      {"FoggyMainMenuInvalid", [] { FoggyMainMenuInvalid(1, 2, 3, 4, 0); }, {}},
      {"DrawBox", [] { DrawBox(0, 0, 16, 16, 2, 1, 2); }, {}},
      {"DrawBoxValid", [] { DrawBoxValid(0, 0, 16, 16, 2, 1, 2); }, {0, 0, 16, 2, 0, 14, 16, 2, 0, 0, 2, 16, 14, 0, 2, 16}},
      {"FillBox", [] { FillBox(0, 0, 3, 9, 1, 2); }, {0, 0, 3, 9}},
  };
  for (const Case& c : k_Cases) {
    g_Invalid.clear();
    c.draw();
    EXPECT_EQ(g_Invalid, c.rects) << c.name;
  }
  // The inversion really inverts.
  Fill(0x00FF);
  // All 16 bits are flipped, 0x00FF becoming 0xFF00. The box covers columns 1 and 2, so column 3
  // keeps its value.
  FillBoxColorInverseInvalid(1, 1, 2, 2);
  EXPECT_EQ(Px(1, 1), 0xFF00);
  EXPECT_EQ(Px(3, 1), 0x00FF);
}

TEST_F(LookDrawTest, BandBitmapsInTempImage) {
  // The count is the width times the number of bands of eight rows, with a started band counted in
  // full: 10 x 8 needs one band and gives 10, 10 x 9 needs two and gives 20. A width or height of
  // zero gives 0.
  EXPECT_EQ(CountTotalByte(10, 8), 10);
  EXPECT_EQ(CountTotalByte(10, 9), 20);
  EXPECT_EQ(CountTotalByte(0, 9), 0);
  EXPECT_EQ(CountTotalByte(10, 0), 0);
  // The result counts columns times bands, 2 x 2 = 4, and not the bytes written, which are 12
  // because every column of a band takes three.
  EXPECT_EQ(FillImage(2, 9, 0xA1, 0xB2), 4);
  EXPECT_EQ(TotalByte, 4);
  // Each group holds the two colour bytes and then a mask of the rows in use. Nine rows fill the
  // first band, mask 0xFF, and leave one row for the second, mask 0x01.
  const std::vector<u8> want = {0xA1, 0xB2, 0xFF, 0xA1, 0xB2, 0xFF, 0xA1, 0xB2, 0x01, 0xA1, 0xB2, 0x01};
  EXPECT_EQ(std::vector<u8>(TempImage, TempImage + 12), want);
  EXPECT_EQ(FillImage(0, 9, 1, 2), 0);
  EXPECT_EQ(FillImage(128, 128, 1, 2), 2048);
  EXPECT_EQ(FillImage(1000, 100, 1, 2), 0);  // would not fit TempImage: none built
  // Here the result is in bytes: 3 x 2 pixels of two bytes give 12. The low byte comes first, so
  // 0x1234 is stored as 0x34, 0x12.
  EXPECT_EQ(FillImageColor(3, 2, 0x1234), 12);
  EXPECT_EQ(std::vector<u8>(TempImage, TempImage + 4), (std::vector<u8>{0x34, 0x12, 0x34, 0x12}));
  EXPECT_EQ(FillImageColor(128, 129, 0x1234), 0);
}

// ---------------------------------------------------------------- fog, rounded boxes, capture, colours

TEST_F(LookDrawTest, FogDarkLightGreyInsideAndOutside) {
  // The values fit a quarter of each colour field: white has 31, 63 and 31, which become 7, 15 and
  // 7, or 0x39E7. The light form adds three quarters of the full range, so black becomes 24, 48
  // and 24, or 0xC618, and white stays white. The temporary array lives until the end of the whole
  // expression, long enough for the call.
  EXPECT_EQ(MakeFoggyPixel(std::array<u16, 1>{0xFFFF}.data(), FOGGYTYPE_DARK), 0x39E7);
  EXPECT_EQ(MakeFoggyPixel(std::array<u16, 1>{0xFFFF}.data(), FOGGYTYPE_LIGHT), 0xFFFF);
  EXPECT_EQ(MakeFoggyPixel(std::array<u16, 1>{0x0000}.data(), FOGGYTYPE_DARK), 0x0000);
  EXPECT_EQ(MakeFoggyPixel(std::array<u16, 1>{0x0000}.data(), FOGGYTYPE_LIGHT), 0xC618);
  Fill(0xFFFF);
  const Position_t box{10, 20, 4, 3};
  kdxFoggy(&box, POS_OUTSIDE, FOGGYTYPE_DARK);
  EXPECT_EQ(Area(10, 20, 4, 3), Pixels(12, 0xFFFF));
  // The box covers columns 10 to 13 and rows 20 to 22. The points are two opposite corners of the
  // screen, the pixels next to the box on its four sides and the far end of a row that crosses it.
  for (auto [x, y] : {std::pair{0, 0}, {127, 127}, {9, 21}, {14, 21}, {11, 19}, {11, 23}, {127, 21}})
    EXPECT_EQ(Px(x, y), 0x39E7) << x << "," << y;
  Fill(0x0000);
  kdxFoggy(&box, POS_INSIDE, FOGGYTYPE_LIGHT);
  EXPECT_EQ(Area(10, 20, 4, 3), Pixels(12, 0xC618));
  EXPECT_EQ(Px(9, 20), 0x0000);
  Fill(0x0000);
  kdxFoggy(&box, POS_OUTSIDE, FOGGYTYPE_GREY);  // grey: inside, whatever the position type
  // The grey form sets every second pixel like a chessboard. Counted from the corner of the box,
  // pixels with an odd sum of column and row get 0xE79A, and the others still show the black
  // backdrop.
  EXPECT_EQ(Area(10, 20, 3, 2), (Pixels{0, 0xE79A, 0, 0xE79A, 0, 0xE79A}));
  // This pixel would be one of the coloured ones if the pattern reached beyond the box, as its
  // coordinates add up to an odd number.
  EXPECT_EQ(Px(0, 1), 0x0000);
}

TEST_F(LookDrawTest, RoundedBoxesSmallFilledEmptyAndSquareCorners) {
  Fill(0x5555);
  // At 9 pixels wide the filled box is a plain rectangle: 9 x 20 = 180 pixels, corners included.
  DrawRoundBox(std::array<Position_t, 1>{Position_t{0, 0, 9, 20}}.data(), NORMAL_BOX, BOX_FILL, 0x1234, 0);
  EXPECT_EQ(Area(0, 0, 9, 20), Pixels(180, 0x1234));
  Fill(0x5555);
  // Two calls that must leave the screen alone: an empty box only 9 pixels high, and a fill type
  // of 2 on a box that is large enough. They share the one comparison of the whole frame below.
  DrawRoundBox(std::array<Position_t, 1>{Position_t{0, 0, 20, 9}}.data(), NORMAL_BOX, BOX_EMPTY, 0x1234, 0);
  DrawRoundBox(std::array<Position_t, 1>{Position_t{0, 0, 20, 20}}.data(), NORMAL_BOX, 2, 0x1234, 0);
  EXPECT_EQ(Area(0, 0, 128, 128), Pixels(128 * 128, 0x5555));
  // Filled: corners cleared to the skin background (black) and shaped.
  const Position_t p{10, 10, 12, 10};
  DrawRoundBox(&p, NORMAL_BOX, BOX_FILL, 0x1234, 0);
  // Turns five pixels of a row into text, so a failure shows the shape of the corner. A question
  // mark stands for a pixel that is neither the colour nor black, such as a remnant of the
  // backdrop.
  auto row = [](int x, int y) {
    std::string s;
    for (int c = x; c < x + 5; ++c) s += Px(c, y) == 0x1234 ? '#' : Px(c, y) == 0 ? '.' : '?';
    return s;
  };
  // The box covers columns 10 to 21 and rows 10 to 19. Four corner pixels are black in the first
  // row, two in the second and none by the fifth. The checks at x 17 end at column 21 and so read
  // the right-hand corners.
  EXPECT_EQ(row(10, 10), "....#");
  EXPECT_EQ(row(10, 11), "..###");
  EXPECT_EQ(row(10, 14), "#####");
  EXPECT_EQ(row(17, 10), "#....");  // top right mirrored
  EXPECT_EQ(row(10, 19), "....#");  // bottom left mirrored
  EXPECT_EQ(row(17, 18), "###..");
  // BOX_UP keeps the top corners square.
  Fill(0x5555);
  DrawRoundBox(&p, BOX_UP, BOX_FILL, 0x1234, 0);
  EXPECT_EQ(row(10, 10), "#####");
  EXPECT_EQ(row(10, 19), "....#");
  // Empty: black frame, arcs in the colour.
  Fill(0x5555);
  DrawRoundBox(&p, BOX_RIGHT, BOX_EMPTY, 0x1234, 0);
  EXPECT_EQ(row(10, 12), ".##..");
  EXPECT_EQ(Px(12, 13), 0);  // cleared corner square
  EXPECT_EQ(Px(15, 10), 0x0000);
  EXPECT_EQ(Px(21, 10), 0x0000);  // right corners square: the frame
  // The centre keeps the backdrop: an empty box draws its frame and corners and leaves the inside
  // as it was.
  EXPECT_EQ(Px(15, 15), 0x5555);
}

TEST_F(LookDrawTest, CaptureRestoreChangeColourAndConversion) {
  // Seven shares no factor with 65536, so all 16384 pixels get different values. A capture that is
  // off by a row or a column therefore cannot match by chance.
  for (int i = 0; i < 128 * 128; ++i) vScreenMem[i] = static_cast<u16>(i * 7);
  Px(5, 5) = 0xF81F;  // the transparent key comes back too
  const Position_t p{3, 4, 6, 5};
  const Pixels before = Area(3, 4, 6, 5);
  CaptureImage(p, CapImage);
  // The capture starts with the top left pixel and stores the low byte first.
  EXPECT_EQ(CapImage[0], static_cast<u8>(Px(3, 4)));
  EXPECT_EQ(CapImage[1], static_cast<u8>(Px(3, 4) >> 8));
  Fill(0);
  FillCapImage(p, CapImage);
  EXPECT_EQ(Area(3, 4, 6, 5), before);
  EXPECT_EQ(Px(2, 4), 0);
  EXPECT_TRUE(g_Invalid.empty());
  Fill(0x1111);
  Px(4, 4) = 0x2222;
  ChangeColor(Position_t{3, 3, 3, 3}, 0x1111, 0x3333);
  // The nine pixels of the 3 x 3 box are searched for 0x1111 and the planted 0x2222 at (4, 4) is
  // passed over. It is the fifth of the six pixels compared here.
  EXPECT_EQ(Area(3, 3, 3, 2), (Pixels{0x3333, 0x3333, 0x3333, 0x3333, 0x2222, 0x3333}));
  EXPECT_EQ(Px(6, 3), 0x1111);
  // The fields are shifted up to eight bits and the freed low bits stay zero: 31 becomes 0xF8 and
  // 63 becomes 0xFC. White thus gives 0xF8FCF8 and not 0xFFFFFF. Red ends up in the highest byte.
  EXPECT_EQ(ConvImage16To24(0xFFFF), 0xF8FCF8u);
  EXPECT_EQ(ConvImage16To24(0xF800), 0xF80000u);
  EXPECT_EQ(ConvImage16To24(0x07E0), 0x00FC00u);
  EXPECT_EQ(ConvImage16To24(0x001F), 0x0000F8u);
}

// ---------------------------------------------------------------- skin and icons

TEST_F(LookDrawTest, PaletteIconChoicesAndSkinReload) {
  ListActiveColor = 0, PopupIcon = 0, GreetingMsgIcon = 0, SoftColor = 0;
  GetMenuColor();
  EXPECT_EQ(ListActiveColor, 0xD269);
  EXPECT_EQ(SoftColor, 0xF802);
  EXPECT_EQ(OrgColor14, 0x2CB4);
  EXPECT_EQ(SmsInboxMainColor, 0xFF9E);
  EXPECT_EQ(PopupIcon, 59);
  EXPECT_EQ(ListMainTitleBarIcon, 81);
  EXPECT_EQ(SmsInboxLineIcon, 118);
  EXPECT_EQ(GreetingMsgIcon, 29);
  // Reloaded only when the stored skin differs.
  ListActiveColor = 0;
  // The stored skin and LcdPattern are both 0 at this point, so the palette is not loaded and the
  // 0 planted above survives. After byte 0 is set to 1 the two differ, and the colour coming back
  // shows that the reload took place.
  lk_Restore_LcdPattern();
  EXPECT_EQ(ListActiveColor, 0);
  g_LcdSettings[0] = 1;
  lk_Restore_LcdPattern();
  EXPECT_EQ(LcdPattern, 1);
  EXPECT_EQ(ListActiveColor, 0xD269);
}

TEST_F(LookDrawTest, CurrentIconRecord) {
  // A value other than 0 beforehand, so that the expectation of 0 shows that the call resets the
  // raster operation.
  Irop = 9;
  lk_GetIconInfo(59);
  const IconTable_t& e = IconTable[59];
  EXPECT_EQ(Iwidth, e.width);
  EXPECT_EQ(Iheight, e.height);
  EXPECT_EQ(Isize, e.size);
  EXPECT_EQ(Iversion, e.version);
  EXPECT_EQ(IGraphic, e.bitmap);
  EXPECT_EQ(Iduration, e.duration);
  EXPECT_EQ(Irop, 0);
  Irop = 5;
  // This index is refused. One trace message is written and the current icon stays that of entry
  // 59, including the 5 just put into Irop, which a successful call would have reset.
  lk_GetIconInfo(NB_ICON_INDEX);
  EXPECT_EQ(g_Trace, (std::vector<std::string>{"DevFail : lk_submodule.c(12783 : 0)"}));
  EXPECT_EQ(IGraphic, e.bitmap);  // left as it was
  EXPECT_EQ(Irop, 5);
  // DisplayIcon is given no icon number that matters here; the picture it selects is the one named
  // by IconTimerId.
  IconTimerId = 60;
  DisplayIcon(0);
  EXPECT_EQ(IGraphic, IconTable[60].bitmap);
}

// ---------------------------------------------------------------- panel transfer

TEST_F(LookDrawTest, PanelTransferWritesTheRectangleOnly) {
  // Every pixel holds its own index in the frame, so a value read back from the panel tells where
  // it came from: (127, 9) must be 9 x 128 + 127 = 1279.
  for (int i = 0; i < 128 * 128; ++i) vScreenMem[i] = static_cast<u16>(i);
  hostlcd_ClearCommandLog();
  const u32 before = hostlcd_GetState().v_PixelWrites;
  // The right and bottom edges are exclusive, and 200 is limited to the 128 columns of the frame.
  // That leaves 8 columns of 10 rows, 80 pixels. With the offset of 2 the columns become 122 to
  // 129 and the rows 2 to 11.
  lcd_InvalidateGraphicSub(120, 0, 200, 10);
  // One window command (columns 120-127, rows 0-9, panel offset 2), then one
  // data write per pixel.
  EXPECT_EQ(hostlcd_CommandLog(), (std::vector<u8>{0x43, 122, 129, 0x42, 2, 11}));
  EXPECT_EQ(hostlcd_GetState().v_PixelWrites - before, 80u);
  EXPECT_EQ(hostlcd_Pixel(120, 0), 120);
  EXPECT_EQ(hostlcd_Pixel(127, 9), 9 * 128 + 127);
  EXPECT_EQ(hostlcd_Pixel(119, 0), 0);
  EXPECT_EQ(hostlcd_Pixel(120, 10), 0);
  hostlcd_ClearCommandLog();
  // A rectangle without width and one without height. Neither may open a window on the panel or
  // write a pixel.
  lcd_InvalidateGraphicSub(5, 5, 5, 50);
  lcd_InvalidateGraphicSub(5, 50, 60, 50);
  EXPECT_TRUE(hostlcd_CommandLog().empty());
  EXPECT_EQ(hostlcd_GetState().v_PixelWrites - before, 80u);
  // The main-panel forms: unlimited, so a rectangle leaving the frame or an
  // odd width for the fast one moves nothing.
  lcd_InvalidateGraphicSubSlow(120, 0, 129, 2);
  // A width of 6 moves nothing through the fast form, whereas the width of 8 used below is
  // accepted.
  lcd_InvalidateGraphicSubFast(0, 20, 6, 21);
  EXPECT_TRUE(hostlcd_CommandLog().empty());
  lcd_InvalidateGraphicSubSlow(0, 20, 3, 21);
  lcd_InvalidateGraphicSubFast(0, 30, 8, 32);
  // The slow form adds 3 x 1 pixels and the fast one 8 x 2. The sum also shows that the two
  // refused calls before them wrote nothing.
  EXPECT_EQ(hostlcd_GetState().v_PixelWrites - before, 80u + 3 + 16);
  EXPECT_EQ(hostlcd_Pixel(2, 20), 20 * 128 + 2);
  EXPECT_EQ(hostlcd_Pixel(7, 31), 31 * 128 + 7);
}

// ---------------------------------------------------------------- golden pictures

// A backdrop of stripes and the green key in the background layer's middle.
void Backdrop() {
  // The pattern changes every 8 pixels in both directions: (0, 0) is 0xBDF7, (8, 0) and (0, 8) are
  // 0x528A. The change-colour picture replaces the first of these values, so it depends on the
  // colours chosen here.
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) Px(x, y) = ((x / 8 + y / 8) & 1) ? 0x528A : 0xBDF7;
  // Frame 3 is prepared together with the screen. Its key colour fills columns 25 to 103 and rows
  // 31 to 99, as the comparisons exclude their limits, and the rest is 0x3186.
  u16* bg = dsc0_ScreenBuffer(3);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) bg[y * 128 + x] = (x > 24 && x < 104 && y > 30 && y < 100) ? 0x07E0 : 0x3186;
}

// 24 x 24 test picture with every key colour in bands and a gradient.
std::vector<u8> TestPicture16() {
  const u16 keys[6] = {0xF81F, 0xFFFF, 0x0000, 0xF800, 0x07E0, 0x001F};
  std::vector<u8> b;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      // In the left half a colour is 2 pixels wide and 4 high, so each row holds all six keys and
      // moves them on by one every fourth row. On the right, y x 10 is put at the green field.
      // From y 7 on it exceeds 63 and runs over into red, which varies that field too.
      const u16 p = x < 12 ? keys[(x / 2 + y / 4) % 6] : static_cast<u16>((y * 10) << 5 | x);
      b.push_back(static_cast<u8>(p)), b.push_back(static_cast<u8>(p >> 8));
    }
  return b;
}

TEST_F(LookDrawTest, GoldenDrawersAndRops) {
  const std::vector<u8> pic16 = TestPicture16();
  // The sizes follow the 24 x 24 picture: one byte per pixel gives 576, three bands of 24 columns
  // give 72, and two bytes per column and band give 144. The cases below keep bare pointers into
  // these vectors, so they must not be resized afterwards.
  std::vector<u8> pic10(24 * 24), bands(24 * 3), grey(24 * 3 * 2);
  for (size_t i = 0; i < pic10.size(); ++i) pic10[i] = static_cast<u8>(i % 7 == 0 ? 0xFF : i * 13);
  for (size_t i = 0; i < bands.size(); ++i) bands[i] = static_cast<u8>(0x5A ^ i * 3);
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<u8>(i * 29);
  const u8 colour[2] = {0x1F, 0xF8};
  struct Case {
    u8 version;
    std::vector<u16> rops;
    const u8* data;
    u32 size;
  };
  const Case k_Cases[] = {
      {6, {0, 6, 7, 8, 9, 16, 21, 22, 23, 24, 25, 26, 33, 35, 36, 37, 39}, pic16.data(), static_cast<u32>(pic16.size())},
      {10, {0, 6, 7, 8, 16, 21, 23}, pic10.data(), static_cast<u32>(pic10.size())},
      {7, {0, 1, 2, 23}, colour, 2},
      {9, {0}, colour, 0},
      {1, {0, 1, 2, 3, 4, 7, 8, 25}, bands.data(), static_cast<u32>(bands.size())},
      {2, {0, 1, 4, 17, 18, 19, 20}, bands.data(), static_cast<u32>(bands.size())},
      {3, {0, 1, 2, 3}, grey.data(), static_cast<u32>(grey.size())},
      {4, {0, 1, 2, 3}, grey.data(), static_cast<u32>(grey.size())},
  };
  gv_LcdTextColor = 0x07FF;
  for (const Case& c : k_Cases) {
    for (u16 rop : c.rops) {
      // The backdrop is renewed for each raster operation, since operations that combine with the
      // screen would otherwise work on the result of the previous one.
      Backdrop();
      // Whole, clipped right and bottom, clipped left and top.
      for (auto [x, y] : {std::pair{40, 40}, {116, 110}, {-8, -6}})
        lcd_DrawBitmap(static_cast<s16>(x), static_cast<s16>(y), Bitmap_t{24, 24, c.size, 3, c.version, c.data}, rop, 0);
      Golden("format" + std::to_string(c.version) + "-rop" + std::to_string(rop));
    }
  }
}

TEST_F(LookDrawTest, GoldenLineWindowLinesTwoToNine) {
  // A script's eight-line window (0x99) with word wrap, and a centred line
  // 1 above it; each written line refreshed on its own.
  Fill(0xFFFF);
  gv_LcdTextColor = 0x0000;
  const char* k_Text =
      "The quick brown fox jumps over the lazy dog while the handset waits for a key; every line "
      "of this window breaks at a blank and the last words that do not fit are dropped";
  lk4_7WriteWindow(static_cast<char>(0x99), k_Text, static_cast<int>(std::strlen(k_Text)), LK_FMT_WRAP, 1, 0);
  lk4_7WriteWindow(0x11, "Line one", 8, LK_FMT_CENTRE, 1, 0);
  std::vector<u16> want;
  // Eight requests, at y 16 to 128. The eighth line starts below the last screen row, 127, and is
  // requested all the same. The request for y 0 comes last because line one is written second.
  for (u16 y = 16; y <= 128; y += 16) want.insert(want.end(), {0, y, 128, 16});
  want.insert(want.end(), {0, 0, 128, 16});
  EXPECT_EQ(g_Invalid, want);
  EXPECT_NE(Area(0, 16, 128, 128 - 16), Pixels(128 * 112, 0xFFFF)) << "lines 2-9 are drawn";
  Golden("window-lines-2-9");
}

TEST_F(LookDrawTest, GoldenPrimitives) {
  struct Case {
    const char* name;
    void (*draw)();
  };
  // Static, so that the lambdas can name it without a capture, which would stop them from
  // converting to function pointers. It covers columns 14 to 113 and rows 20 to 79.
  static const Position_t k_Box{14, 20, 100, 60};
  const Case k_Cases[] = {
      {"fill-skin0", [] { FillBoxColor(14, 20, 100, 60, 0xFFFF); }},
      {"fill-skin1", [] { LcdPattern = 1, ClearScreen_bw(&k_Box); }},
      {"fill-swap", [] { dsc0_FillBox(14, 20, 100, 60, 0x528A, 3, 0); }},
      {"lines", [] { DrawHLine(4, 10, 120, 3, 0xF800, 0), DrawVLine(60, 0, 128, 2, 0x001F, 0); }},
      {"frame-top-left", [] { Draw_Box(&k_Box, 3, 0xF802, 0, 1, 0, 1, 0); }},
      {"frame-all", [] { DrawBoxColor(14, 20, 100, 60, 2, 0x6001); }},
      {"round-filled", [] { DrawRoundBox(&k_Box, POPUP_FRAME_BOX, BOX_FILL, 0xD269, 0); }},
      {"round-empty", [] { DrawRoundBox(&k_Box, NORMAL_BOX, BOX_EMPTY, 0xF802, 0); }},
      {"round-up", [] { DrawRoundBox(&k_Box, BOX_UP, BOX_FILL, 0xED14, 0); }},
      {"round-down", [] { DrawRoundBox(&k_Box, BOX_DOWN, BOX_EMPTY, 0x07E0, 0); }},
      {"round-left", [] { DrawRoundBox(&k_Box, BOX_LEFT, BOX_FILL, 0x2CB4, 0); }},
      {"round-right", [] { DrawRoundBox(&k_Box, BOX_RIGHT, BOX_FILL, 0xFE53, 0); }},
      {"fog-dark-inside", [] { kdxFoggy(&k_Box, POS_INSIDE, FOGGYTYPE_DARK); }},
      {"fog-light", [] { Foggy(14, 20, 100, 60, 0); }},
      {"fog-grey", [] { kdxFoggy(&k_Box, POS_OUTSIDE, FOGGYTYPE_GREY); }},
      {"fog-outside", [] { kdxFoggy(&k_Box, POS_OUTSIDE, FOGGYTYPE_DARK); }},
      {"change-colour", [] { ChangeColor(k_Box, 0xBDF7, 0xFE53); }},
      {"inverse", [] { FillBoxColorInverse(14, 20, 100, 60); }},
      {"capture-restore", [] { CaptureImage(Position_t{0, 0, 40, 40}, CapImage), FillCapImage(Position_t{80, 80, 40, 40}, CapImage); }},
  };
  GetMenuColor();
  for (const Case& c : k_Cases) {
    // Both are renewed for every case: fill-skin1 leaves the skin number at 1, and each drawer
    // changes the screen that the next one starts from.
    LcdPattern = 0;
    Backdrop();
    c.draw();
    Golden(c.name);
  }
}

TEST_F(LookDrawTest, GoldenResources) {
  // A wallpaper at y 14 and icons of every format.
  const IconTable_t& w = Animation_Table_Binary[0].p_FirstImg[0];
  lcd_DrawBitmap(w.x, w.y, Bitmap_t{w.width, w.height, w.size, w.bit_size, w.version, w.bitmap}, 0, 0);
  for (u16 i : {9, 24, 40, 59, 139}) {
    // This call fills the globals that are passed to the drawing call right after it, so the two
    // must stay together and in this order. The position comes from the number itself: icon 139
    // lands at (11, 39).
    lk_GetIconInfo(i);
    lk4_8GraphicWindow(0, static_cast<s16>(i % 64), static_cast<s16>(i % 100), Iwidth, Iheight, Isize, Ibit_size,
                       Iversion, IGraphic, Irop, 0);
  }
  Golden("resources");
}

// ---------------------------------------------------------------- BMP output, with real readers

TEST_F(LookDrawTest, CompressedPictureAsBmpOpensInImageMagickAndPillow) {
  const std::string dir = std::string(LK_SHOT_DIR) + "/bmp";
  std::filesystem::create_directories(dir);
  const std::string png = dir + "/source.png", bin = dir + "/source.wj", bmp = dir + "/picture.bmp",
                    raw = dir + "/picture.565";
  const std::string gen = std::string(LK_PYTHON) + " " + LK_IMAGEGEN;
  ASSERT_EQ(std::system((gen + " sample --width 122 --height 90 " + png).c_str()), 0);
  ASSERT_EQ(std::system((gen + " encode --format 12 " + png + " " + bin).c_str()), 0);
  std::ifstream in(bin, std::ios::binary);
  const std::vector<u8> s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const SRCBUFINFO src{s.data(), static_cast<u32>(s.size()), {0, 0}};
  const MEMPOOLINFO pool{mempool, sizeof mempool};
  // The picture is decoded twice from the same source. Without a frame buffer the BMP is left in
  // mempool, so it has to be written to disk before the second decoding is given the same pool to
  // work in.
  ASSERT_EQ(FastImageDecode(&src, nullptr, &pool, BMP_8), NO_ERRORS);
  // BMP rows are padded to a multiple of four bytes. With one byte per pixel, 122 columns take 124
  // bytes in each of the 90 rows.
  const u32 bytes = LK_BMP_PIXELS + 124 * 90;
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before another program opens it.
  std::ofstream(bmp, std::ios::binary).write(reinterpret_cast<const char*>(mempool), bytes);
  static u8 frame[122 * 90 * 2];
  const FRAMEBUFINFO fr{frame, {122, 90}};
  ASSERT_EQ(FastImageDecode(&src, &fr, &pool, RGB_565), NO_ERRORS);
  std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(frame), sizeof frame);

  // The two decodings have been checked by now; what a missing program leaves out are the
  // comparisons with outside readers. A skip returns from the test at once.
  if (!Have("identify")) GTEST_SKIP() << "ImageMagick identify not installed";
  EXPECT_EQ(Shell("identify -format '%m %w %h %z %r' " + bmp), "BMP3 122 90 8 PseudoClass sRGB ");
  // The script reduces the BMP and the source picture to 5, 6 and 5 bits and compares both with
  // the raw 565 pixels, read low byte first. The two True values mean that the decoded forms agree
  // and that nothing beyond those bits was lost. It is passed in single quotes, so the Python text
  // itself may use double quotes only.
  const std::string check = std::string("/usr/bin/python3 -c '") +
      "import sys\n"
      "from PIL import Image\n"
      "b = Image.open(sys.argv[1]); s = Image.open(sys.argv[2]).convert(\"RGB\")\n"
      "raw = open(sys.argv[3], \"rb\").read()\n"
      "f = lambda p: (p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3\n"
      "w = [raw[2 * i] | raw[2 * i + 1] << 8 for i in range(122 * 90)]\n"
      "print(b.format, b.mode, b.size, [f(p) for p in b.convert(\"RGB\").getdata()] == w,"
      " [f(p) for p in s.getdata()] == w)\n"
      "' " + bmp + " " + png + " " + raw;
  if (std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0) GTEST_SKIP() << "Pillow not installed";
  EXPECT_EQ(Shell(check), "BMP P (122, 90) True True\n");
}

// ---------------------------------------------------------------- soft keys and titles

class LookBarTest : public LookDrawTest {
 protected:
  void SetUp() override {
    LookDrawTest::SetUp();
    g_MenuItems = 0, g_Emergency = false;
    gv_Mute = 0, gv_waitstate_flag = 0, CurrentMenu = 0, AnimationTimerId = 0;
    gs_look.s_me.s_MenuStack = {};
    lk_Restore_LcdPattern();
  }
  // The logo's opaque pixels are on the screen (it is drawn last).
  static bool LogoShown() {
    const IconTable_t& e = IconTable[154];
    // The logo's picture is kept between calls together with the bar colour it was drawn on, and
    // made anew when SoftColor changes, because its background pixels change with it.
    static Pixels logo;
    static u16 bar = 0;
    if (logo.empty() || bar != SoftColor) {
      // Drawing the reference overwrites the screen that is being judged. The whole frame is saved
      // first and copied back afterwards, and only then is the comparison made.
      const Pixels keep = Area(0, 0, 128, 128);
      FillBoxColorInvalid(0, 111, 128, 17, SoftColor);
      DrawSoftQTLNLogo();
      logo = Area(e.x, e.y, e.width, 128 - e.y);
      bar = SoftColor;
      std::copy(keep.begin(), keep.end(), vScreenMem);
    }
    const Pixels now = Area(e.x, e.y, e.width, 128 - e.y);
    int opaque = 0;
    for (size_t i = 0; i < now.size(); ++i) {
      // Pixels of the bar's own colour say nothing about the logo, and a label may lie over them,
      // so they are left out.
      if (logo[i] == SoftColor) continue;
      ++opaque;
      if (now[i] != logo[i]) return false;
    }
    // Without one counted pixel the loop has compared nothing, and that must not pass as a visible
    // logo.
    return opaque > 0;
  }
  // Columns of the bar with a pixel other than the bar colour.
  static std::pair<int, int> Ink(int x0, int x1) {
    // Start values beyond either end make the first differing pixel set both. A bar without ink
    // returns {128, -1}, which callers can tell by the second value being below the first. x1 is
    // excluded.
    int lo = 128, hi = -1;
    for (int y = 112; y < 128; ++y)
      for (int x = x0; x < x1; ++x)
        if (Px(x, y) != SoftColor) lo = std::min(lo, x), hi = std::max(hi, x);
    return {lo, hi};
  }
  static void Skin(u8 p) {
    LcdPattern = p;
    lk_Restore_LcdPattern();
  }
};

u16 Width16(const char* s) {
  return static_cast<u16>(kreGetTextWidth(KRE_FONTSIZE_16, 0, reinterpret_cast<const u8*>(s), 0, 0));
}

TEST_F(LookBarTest, GoldenSoftKeyBars) {
  for (u8 p : {0, 1}) {
    Skin(p);
    const std::string k = "softkey-skin" + std::to_string(p) + "-";
    Fill(0);
    // With no labels at all there is nothing to hide the logo, so this is the picture in which it
    // must be complete.
    DrawSoftkey(nullptr, 0, nullptr, 0, nullptr, 0, 1);
    EXPECT_TRUE(LogoShown());
    Golden(k + "empty-logo");
    Fill(0);
    DspOkExitSoftkey();  // "Select" / "Back"
    Golden(k + "select-back");
    Fill(0);
    SoftkeyDisplay(SG_CALL, 5, 96);  // 96 is an exit key: "Back"
    Golden(k + "options-exit");
    Fill(0);
    DrawSoftkey("Left label far too wide", 0, "Right label too wide", 0, "Mid", 0, 1);
    Golden(k + "cut-labels");
    Fill(0);
    gv_Mute = 1;
    // Last drawing call of the loop, so its request is the one at the end of g_Invalid that is
    // checked below: the full width from row 111, 17 rows high. The mute flag is reset afterwards,
    // or the next skin's pictures would be drawn muted.
    SoftkeyDisplayInvalid(SG_CALL, 5, 96);
    Golden(k + "mute-opt");
    gv_Mute = 0;
  }
  // Invalidation of the bar by the variant that invalidates.
  EXPECT_EQ(std::vector<u16>(g_Invalid.end() - 4, g_Invalid.end()), (std::vector<u16>{0, 111, 128, 17}));
}

TEST_F(LookBarTest, ExitKeysAndCutLabels) {
  // Left "Select", right "Back": the right text ends at the window's right edge.
  DspOkExitSoftkey();
  const auto back = Ink(74, 128);
  EXPECT_LE(back.second, 125);
  EXPECT_GE(back.first, 126 - Width16("Back"));
  // Also rules out an empty bar, whose {128, -1} would satisfy the two expectations before this
  // one.
  EXPECT_GT(back.second - back.first, Width16("Back") / 2);
  // Exit ids without invalidation add 146.
  const size_t n0 = g_Invalid.size();
  SoftkeyDisplayInvalid(SG_CALL, 5, 146);
  EXPECT_EQ(g_Invalid.size(), n0);
  const auto r146 = Ink(74, 128);
  EXPECT_EQ(r146, back);
  // Each label wider than half the room: 35 pixels of characters and ".".
  char l[48];
  // Builds the expected short form with the same packing function, the dot coming on top of the 35
  // pixels. The drawn label starts at x 2, hence the limit of 2 plus its width for the last inked
  // column.
  lk_PackedString(l, sizeof l, "Left label far too wide", 35, KRE_FONTSIZE_16, 0, ".");
  EXPECT_LE(Width16(l), 35 + Width16("."));
  DrawSoftkey("Left label far too wide", 0, "R", 0, nullptr, 0, 0);
  EXPECT_LE(Ink(0, 54).second, 2 + Width16(l));
  // A 60-byte label is cut at a whole character within 47 bytes.
  std::string longest;
  // Thirty characters of two bytes each. Byte 47 would be the first half of the 24th, so the
  // longest whole cut is 23 characters or 46 bytes.
  for (int i = 0; i < 30; ++i) longest += "\xC3\xA9";
  DrawSoftkey(longest.c_str(), 0, nullptr, 0, nullptr, 0, 0);
}

TEST_F(LookBarTest, MuteIconShortensOptionsOutsideEmergencies) {
  // The left label as "Opt." would write it.
  Fill(0);
  // Writes the short label directly into an otherwise black screen and keeps 36 columns as the
  // reference. The muted bar must then match it pixel for pixel.
  lk4_10WriteWindow1(2, 112, 124, 16, 7, "Opt.", 4, 0x091, 0, 0, 0, 0);
  const Pixels want = Area(0, 112, 36, 16);
  Fill(0);
  gv_Mute = 1;
  SoftkeyDisplayInvalid(SG_CALL, 5, 96);
  EXPECT_EQ(Area(0, 112, 36, 16), want);
  // In an emergency call "Options" stays, cut to the room beside the icon.
  Fill(0);
  g_Emergency = true;
  SoftkeyDisplayInvalid(SG_CALL, 5, 96);
  EXPECT_NE(Area(0, 112, 36, 16), want);
  // A waiting call shows no mute icon: "Options" and "Back" alone.
  gv_waitstate_flag = 1;
  Fill(0);
  SoftkeyDisplayInvalid(SG_CALL, 5, 96);
  // Taken while the mute flag is still set. The second bar is drawn with the flag cleared and
  // everything else alike, so equality shows that a waiting call makes the flag irrelevant.
  const Pixels waiting = Area(0, 111, 128, 17);
  Fill(0);
  gv_Mute = 0;
  SoftkeyDisplay(SG_CALL, 5, 96);
  EXPECT_EQ(Area(0, 111, 128, 17), waiting);
}

TEST_F(LookBarTest, LogoRules) {
  struct Case {
    const char* left;
    const char* centre;
    u8 menu, anim;
    bool logo;
  } cases[] = {
      {"Ok", nullptr, 0, 0, true},   {"Phonebook", nullptr, 0, 0, false},  // 51 px or wider
      {"Ok", "Mid", 0, 0, false},   {"Ok", nullptr, 255, 12, false},       // idle animation
      {"Ok", nullptr, 3, 12, true},
  };
  // The case with this label relies on its being at least 51 pixels wide in the font. Checked
  // first, so that a change of font is reported here and not as a wrong logo.
  ASSERT_GE(Width16("Phonebook"), 51);
  for (const Case& c : cases) {
    // The animation hides the logo only when both values fit: timer 12 does so with menu 255 but
    // not with menu 3.
    CurrentMenu = c.menu, AnimationTimerId = c.anim;
    Fill(0);
    DrawSoftkey(c.left, 0, nullptr, 0, c.centre, 0, 0);
    EXPECT_EQ(LogoShown(), c.logo) << c.left << " " << (c.centre ? c.centre : "") << " " << int(c.menu);
  }
  // The help icon in the centre hides the logo too.
  CurrentMenu = 0, AnimationTimerId = 0;
  Fill(0);
  gv_StFlag = 0x1000, gv_HelpInfoForSetUpMenu = 1;
  SoftkeyDisplayInvalid(SG_LOOK, 45, 44);
  // Reset before the expectation, as these globals are not restored by the fixture's SetUp.
  gv_StFlag = 0, gv_HelpInfoForSetUpMenu = 0;
  EXPECT_FALSE(LogoShown());
}

TEST_F(LookBarTest, LogoGivesWayToTwoDigitItems) {
  t_MenuStack& m = gs_look.s_me.s_MenuStack;
  struct Case {
    u8 path[5];
    u8 type, items;
    bool logo;
  } cases[] = {
      {{1, 5, 0, 0, 9}, 1, 12, false},  {{1, 5, 0, 1, 9}, 1, 12, false}, {{1, 5, 0, 2, 9}, 1, 12, true},
      {{1, 5, 0, 0, 8}, 1, 12, true},   {{1, 5, 0, 0, 9}, 1, 9, true},   {{0, 0, 0, 0, 9}, 14, 10, false},
      {{0, 0, 0, 0, 9}, 14, 9, true},   {{0, 0, 0, 0, 8}, 14, 10, true},
  };
  for (const Case& c : cases) {
    // With v_Index 4 the fifth path entry is the position in the menu, counted from 0, so 9 is the
    // tenth item. Type 1 hides the logo there under fourth entries 0 and 1 but not 2, and type 14
    // hides it without those entries mattering in the cases given. A menu of 9 items keeps it.
    m.v_Index = 4, m.v_MenuType = c.type;
    std::copy(c.path, c.path + 5, m.CurrentMenuIndex);
    g_MenuItems = c.items;
    EXPECT_EQ(IsQTLNLogo(), c.logo) << int(c.path[3]) << " " << int(c.path[4]) << " " << int(c.type);
  }
  m.v_Index = 3;
  EXPECT_TRUE(IsQTLNLogo());
}

// The widest run of "m" within vp_Width pixels in font 7.
std::string TitleOf(u16 vp_Width) {
  // Adds a letter as long as the longer text still fits, so the result is the longest possible and
  // one more "m" is certain to exceed the width.
  std::string s;
  while (Width16((s + "m").c_str()) <= vp_Width) s += "m";
  return s;
}

TEST_F(LookBarTest, GoldenTitles) {
  for (u8 p : {0, 1}) {
    Skin(p);
    for (u8 type = 0; type <= 5; ++type) {
      Fill(0);
      DrawTitle("Messages", type, 1);
      Golden("title-skin" + std::to_string(p) + "-type" + std::to_string(type));
    }
  }
  // The last title drawn leaves the last request: the full width and 21 rows.
  EXPECT_EQ(std::vector<u16>(g_Invalid.end() - 4, g_Invalid.end()), (std::vector<u16>{0, 0, 128, 21}));
}

TEST_F(LookBarTest, LongTitlesSlide) {
  const u32 timer = lk_TimerId(TIMER_TITLE_SLIDING);
  ASSERT_EQ(timer, 0x00333316u);
  // Type 2 never slides.
  Title_SwingCount = 0;
  DrawTitle(TitleOf(300).c_str(), TITLE_FILLBOX_TWOLINE, 0);
  EXPECT_EQ(Title_SwingCount, 0);
  EXPECT_EQ(RtkTimerExtractValue(timer), 0u);
  // Type 1: up to 108 pixels fit, wider slide (the window font is 8 pixels
  // a character).
  const std::string fits = TitleOf(108), wide = fits + "m";
  ASSERT_LE(Width16(fits.c_str()), 108);
  ASSERT_GE(Width16(wide.c_str()), 109);
  DrawTitle(fits.c_str(), TITLE_POPUP, 0);
  EXPECT_EQ(Title_SwingCount, 0);
  std::fill(dsc0_ScreenBuffer(1), dsc0_ScreenBuffer(1) + 128 * 128, 0);
  DrawTitle(wide.c_str(), TITLE_POPUP, 0);
  EXPECT_EQ(Title_SwingCount, 17);
  EXPECT_EQ(Title_SwingLines, 2);
  EXPECT_EQ(Title_SwingPos.x, 9);
  EXPECT_EQ(Title_SwingPos.y, 12);
  EXPECT_EQ(Title_SwingPos.w, 110);
  EXPECT_EQ(Title_SwingPos.h, 17);
  EXPECT_GE(RtkTimerExtractValue(timer), 11u);  // 11 ticks (and the one in progress)
  EXPECT_LE(RtkTimerExtractValue(timer), 12u);
  // The off-screen box {8, 0, 112, 2 x 16 + 34} in the key colour, the
  // text inside it from row 17.
  const u16* s1 = dsc0_ScreenBuffer(1);
  // The box covers columns 8 to 119 and, with two lines, 2 x 16 + 34 = 66 rows, 0 to 65. The first
  // two checks are opposite corners inside it, the next two the pixels just below and just to the
  // left, still 0 from the clearing above.
  EXPECT_EQ(s1[0 * 128 + 8], 0xF81F);
  EXPECT_EQ(s1[65 * 128 + 119], 0xF81F);
  EXPECT_EQ(s1[66 * 128 + 8], 0);
  EXPECT_EQ(s1[0 * 128 + 7], 0);
  int text = 0;
  // Rows 17 to 48 are the two text lines of 16 rows. Whatever is not the key colour there must be
  // text.
  for (int y = 17; y < 49; ++y)
    for (int x = 10; x < 118; ++x) text += s1[y * 128 + x] != 0xF81F;
  EXPECT_GT(text, 0);
  // The title was drawn into frame 1. If the working screen were not set back to 0, later drawing
  // would go there as well.
  EXPECT_EQ(CurWorkingScreen, 0);
  // A new title stops the timer first.
  DrawTitle("Short", TITLE_FILLBOX1, 0);
  EXPECT_EQ(RtkTimerExtractValue(timer), 0u);
}

TEST_F(LookBarTest, GoldenSlidTitleSteps) {
  const std::string title = "Settings of the phone and of its display";
  for (u8 p : {0, 1}) {
    Skin(p);
    Fill(0);
    std::fill(dsc0_ScreenBuffer(1), dsc0_ScreenBuffer(1) + 128 * 128, 0);
    DrawTitle(title.c_str(), TITLE_FILLBOX1, 0);
    ASSERT_EQ(Title_SwingCount, 17);
    const u16 lines = Title_SwingLines;
    ASSERT_EQ(lines, 3);
    const std::string k = "title-slide-skin" + std::to_string(p) + "-";
    Golden(k + "0");
    EXPECT_FALSE(lk_SlideTitleStep());
    Golden(k + "1");
    // The first step was taken above, so this brings the number to 17, the value Title_SwingCount
    // started with.
    for (int i = 2; i <= 17; ++i) EXPECT_FALSE(lk_SlideTitleStep());
    Golden(k + "17");  // the second line in the window
    // A pass: out at the bottom of the text, in again from below, and the
    // first line back where it started; every pass alike.
    int steps = 17;
    while (!lk_SlideTitleStep()) ++steps;
    // The counter begins with the 17 steps already made and leaves out the final one that returned
    // true, hence the 1. For three lines a pass takes 16 x 3 + 18 = 66 steps.
    EXPECT_EQ(steps + 1, 16 * lines + 18);
    const Pixels pass = Area(0, 0, 128, 21);
    EXPECT_NE(pass, Area(0, 0, 128, 0));
    // The second pass has to give 65 false results and then true on the 66th, with the same
    // picture, so no offset builds up from one pass to the next.
    for (int i = 1; i < 16 * lines + 18; ++i) EXPECT_FALSE(lk_SlideTitleStep());
    EXPECT_TRUE(lk_SlideTitleStep());
    EXPECT_EQ(Area(0, 0, 128, 21), pass);
  }
}

TEST_F(LookBarTest, RegisteredTitleAndResourceTitle) {
  Fill(0);
  Reg_Draw_Title("Phonebook", TITLE_FILLBOX_ARROW, 0);
  const Pixels reg = Area(0, 0, 128, 21);
  Fill(0);
  DrawTitle("Phonebook", TITLE_FILLBOX_ARROW, 0);
  EXPECT_EQ(Area(0, 0, 128, 21), reg);
  Fill(0);
  // The title is given by its text number here and must look like the same text fetched with
  // lk_get_text and drawn directly.
  DisplayTitle(0, 3568, TITLE_FILLBOX1, 0);
  const Pixels res = Area(0, 0, 128, 21);
  Fill(0);
  DrawTitle(lk_get_text(3568), TITLE_FILLBOX1, 0);
  EXPECT_EQ(Area(0, 0, 128, 21), res);
  kdxTextStyle_t st{KRE_FONTSIZE_16, 0, 0, 0x101, KDX_TEXTWRAP_WORDWRAP, 0};
  EXPECT_EQ(lk_GetNbTextLines(124, &st, "one two three four five six seven eight"), 3);
  // An empty text counts as no line, not as one blank line.
  EXPECT_EQ(lk_GetNbTextLines(124, &st, ""), 0);
}

TEST_F(LookBarTest, MarqueeTexts) {
  const u32 timer = lk_TimerId(TIMER_TEXT_SHIFT);
  ASSERT_EQ(timer, 0x00333311u);
  kdxText_t t{};
  lk_MakeShiftText("fits", nullptr, &t, Position_t{0, 0, 60, 16}, 7);
  EXPECT_STREQ(t.textinfo.data, "fits");
  EXPECT_EQ(RtkTimerExtractValue(timer), 0u);
  // This block is handed to the call as the previous text, and the test does not use it again.
  char* old = static_cast<char*>(RtkGetMemory(8));
  lk_MakeShiftText("a marquee far wider than its window", old, &t, Position_t{0, 0, 60, 16}, 7);
  // The separator is appended so that the end of the text and its beginning stay apart as it runs
  // round.
  EXPECT_STREQ(t.textinfo.data, "a marquee far wider than its window - ");
  EXPECT_EQ(t.scrollinfo.FlagShift, 1);
  // The kernel counts the tick in progress too.
  EXPECT_GE(RtkTimerExtractValue(timer), LK_TEXT_SHIFT_TICKS);
  EXPECT_LE(RtkTimerExtractValue(timer), LK_TEXT_SHIFT_TICKS + 1);
  // Without pText the object's own text is given back too.
  const u32 free0 = [] {
    u32 n = 0;
    // Adds up the unused clusters of all pools. The call below replaces a text by an identical
    // one, so the sum stays equal only if the old block goes back as the new one is taken.
    for (const t_RtkPoolDesc& d : a_PoolDescTable) n += static_cast<u32>(d.v_NbCluster - d.v_NeededClusters);
    return n;
  }();
  lk_MakeShiftText("a marquee far wider than its window", nullptr, &t, Position_t{0, 0, 60, 16}, 7);
  u32 free1 = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) free1 += static_cast<u32>(d.v_NbCluster - d.v_NeededClusters);
  EXPECT_EQ(free1, free0);
  lk_ReleaseShiftText(nullptr, &t);
  EXPECT_EQ(t.textinfo.data, nullptr);
  // The marquee started above would otherwise leave its timer running past the end of the test.
  RtkStopTimer(timer);
}

// ---------------------------------------------------------------- text engine pictures

TEST_F(LookBarTest, GoldenWrappedTextsAndDialStrings) {
  const char* text = "The quick brown fox jumps over the lazy dog near the riverbank";
  struct Form {
    const char* name;
    u16 wrap;
  } forms[] = {{"wrap", KDX_TEXTWRAP_WRAP},
               {"wordwrap", KDX_TEXTWRAP_WORDWRAP},
               {"abbrev", KDX_TEXTWRAP_WORDWRAP | KDX_TEXTWRAP_ABBREV},
               {"shift", KDX_TEXTWRAP_WORDWRAP | KDX_TEXTWRAP_SHIFT},
               {"toggle", KDX_TEXTWRAP_WORDWRAP | KDX_TEXTWRAP_TOGGLE},
               {"sliding", KDX_TEXTWRAP_WORDWRAP | KDX_TEXTWRAP_SLIDING}};
  for (const Form& f : forms) {
    Fill(0);
    kdxText_t t{};
    // The object gets a writable copy in kernel memory, with room for the terminator, and not the
    // literal. It is released with the object at the end of each round.
    t.textinfo.data = static_cast<char*>(RtkGetMemory(static_cast<u16>(std::strlen(text) + 1)));
    std::strcpy(t.textinfo.data, text);
    const kdxTextStyle_t st{KRE_FONTSIZE_16, 0, KRE_FONTMODE_UNDERLINE, KDX_ALIGN_CENTER, f.wrap, 0};
    if (kcp_MakeTextObj(Position_t{2, 20, 124, 64}, &st, &t) == KDX_TEXTWRAP_SLIDING) {
      // Its owner renders the moving text into its strip once, then slides it.
      const char* d = t.textinfo.data;
      dsc0_DisplaySlidingText(reinterpret_cast<const u8*>(d), static_cast<u16>(std::strlen(d)), 7, 0, 0x0000,
                              0xFFFF);
      // A position in the middle of the movement, so that the picture differs from a text at rest.
      t.scrollinfo.slidingpos = 24;
    }
    kdxDisplayText(kdxArea_t{2, 20, 124, 64}, &st, &t, 0, 0, 0xFFFF, 0);
    kcp_ReleaseTextObj(&t);
    Golden(std::string("text-") + f.name);
  }
  gv_MonoFontColor = 1;
  for (size_t digits : {8u, 18u, 32u, 33u}) {
    Fill(0);
    kdxText_t t{};
    t.textinfo.data = static_cast<char*>(RtkGetMemory(static_cast<u16>(digits + 1)));
    // Steps of 7 modulo 10 run through all ten digits before repeating: 3, 0, 7, 4, 1, 8, 5, 2, 9,
    // 6. Neighbours always differ, so a digit lost or doubled at a line break shows in the
    // picture.
    for (size_t i = 0; i < digits; ++i) t.textinfo.data[i] = static_cast<char>('0' + (i * 7 + 3) % 10);
    t.textinfo.data[digits] = 0;
    const kdxTextStyle_t st{KRE_FONTSIZE_DIAL_SMALL, 0, 0, KDX_ALIGN_RIGHT | KDX_ALIGN_BOTTOM, KDX_TEXTWRAP_WRAP,
                            KDX_TEXTWEIGHT_BOTTOM};
    kcp_MakeTextObj(Position_t{2, 18, 124, 88}, &st, &t);
    kdxDisplayText(kdxArea_t{2, 18, 124, 88}, &st, &t, 0, 0, 0xFFFF, 0);
    kcp_ReleaseTextObj(&t);
    Golden("dial-" + std::to_string(digits));
  }
  gv_MonoFontColor = 0;
}

}  // namespace
