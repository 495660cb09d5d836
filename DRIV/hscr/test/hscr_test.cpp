// The display driver process on the kernel, against the LCD stand-in: the
// panel must show what the screen buffers hold, and the controller must
// receive the command bytes of the lists.
#include <cstring>

#include "bustest.h"
#include "din3gd.h"
#include "dsc0mmi.h"
#include "dscr.h"
#include "hostlcd.h"
#include "hsc.h"
#include "hen0data.h"
#include "look.h"
#include "rtkmsgtest.h"

namespace {

using namespace rtkmsgtest;
using Bytes = std::vector<u8>;

struct Empty {
  t_MsgHeader s_Header;
};

enum : u8 { TASK_HSC = 11, PRIO_HSC = 150 };

// MainLcdInitSeq without its delay words and end marker, which lcd_SendList does not send.
const Bytes kInitList = {0x2C, 0x02, 0x01, 0x20, 0x01, 0x26, 0x01, 0x26, 0x09, 0x26, 0x0B,
                         0x26, 0x0F, 0x28, 0x01, 0x2E, 0x45, 0x00, 0x53, 0x00, 0x10, 0x0A,
                         0x24, 0x00, 0x30, 0x13, 0x32, 0x0E, 0x40, 0x00, 0x43, 0x02, 0x81,
                         0x42, 0x02, 0x81, 0x34, 0xC5, 0x36, 0x00, 0x2A, 0xCA, 0x22, 0x11,
                         0x55, 0x00, 0x51};
const Bytes kWakeList = {0x2C, 0x26, 0x01, 0x26, 0x09, 0x26, 0x0B, 0x26, 0x0F, 0x51};
const Bytes kStandby = {0x50, 0x2D, 0x26, 0x00};
// Columns and rows 0 to 127, each shifted by 2.
const Bytes kWholeWindow = {0x43, 2, 129, 0x42, 2, 129};

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<u32> GdCodes() {
  std::vector<u32> v;
  for (u32 i = 0; i < din3_GdReportCount(); ++i) v.push_back(din3_GdReport(i).v_Code);
  return v;
}

// The driver's state lies in globals that outlive a test, so SetUp resets the test switch, the
// panel's owner, the recorded control states and the two screens before the process starts.
class HscTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    hostlcd_Reset();
    bustest_AttachProcessor();
    ASSERT_TRUE(hostlcd_AttachBus());
    din3_GdClearReports();
    // hsc1_01SemInit consumes this semaphore, so it needs a free unit from the start.
    ASSERT_EQ(RtkInitSem(HSC_SEMAPHORE, 1, 1), RTK_OK);
    MainLcdDisp_sema1_test_sw = 0;
    v_hsc_PanelOwner = RTK_PROCESS_NONE;
    v_dsc0_LcdCtrlStateMain = v_dsc0_LcdCtrlStateSub = 0;
    // Without this bit dsc0_LcdCtrl returns at once.
    s_env_MobileState.v_Bits = ENV_MOBILE_ON;
    v_MMI_InitCause = 0;
    lcd_SetWorkingScreen(0);
    FillScreen(0, DSC0_BLACK);
    FillScreen(1, DSC0_BLACK);
    // Hosted in s_lcd_IDLE rather than s_lcd_INIT, so requests are served without an
    // initialisation.
    rtktest_HostProcess(PROCESS_HSC, s_lcd_IDLE);
    u8 vl_Instance = 0xFF;
    ASSERT_EQ(Rtk05_3CreateProcessInstance(PROCESS_HSC, &vl_Instance), RTK_OK);
    StartTask(TASK_HSC, PRIO_HSC, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(TASK_HSC)); });
  }

  static void FillScreen(u8 s, u16 c) { dsc0_FillBox(0, 0, 128, 128, c, 0, s); }

  // Sends a request from the MMI (or from another process); HSC, more
  // urgent, serves it at once.
  template <typename T>
  static void Request(t_OperationType op, T body, u8 from = PROCESS_MMI) {
    auto* m = static_cast<T*>(RtkGetMemory(sizeof(T)));
    ASSERT_NE(m, nullptr);
    *m = body;
    // Set after the copy, since that overwrote the header with the one in the body.
    m->s_Header.v_Length = sizeof(T);
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, from), rtk_MakeIdentity(0, PROCESS_HSC),
                            op, &m->s_Header);
  }
  static void Invalid(s16 x, s16 y, s16 w, s16 h, u8 back, u8 mainsub, u8 from = PROCESS_MMI) {
    t_MOBI_LCD_INVALID_REQ r{};
    r.v_x_pos = x, r.v_y_pos = y, r.v_width = w, r.v_height = h, r.v_back = back,
    r.v_mainsub = mainsub;
    Request(MOBI_LCD_INVALID_REQ, r, from);
  }
  // Pixels of the panel in a rectangle that differ from colour.
  static int PanelNot(int x, int y, int w, int h, u16 colour) {
    // Counts mismatches, so 0 means that the whole rectangle has the colour.
    int n = 0;
    for (int r = y; r < y + h; ++r)
      for (int c = x; c < x + w; ++c) n += hostlcd_Pixel(c, r) != colour;
    return n;
  }
};

TEST_F(HscTest, TransferShowsTheRectangleOfTheScreen) {
  FillScreen(0, 0x1111);
  dsc0_FillBox(10, 20, 30, 5, 0xF800, 0, 0);
  dsc0_FillBox(12, 21, 2, 2, 0x001F, 0, 0);
  Invalid(10, 20, 30, 5, 0, 0);
  // Columns 10 to 39 and rows 20 to 24, each plus 2.
  EXPECT_EQ(hostlcd_CommandLog(), (Bytes{0x43, 12, 41, 0x42, 22, 26}));
  EXPECT_EQ(hostlcd_GetState().v_PixelWrites, 150u);
  EXPECT_EQ(hostlcd_Pixel(12, 21), 0x001F);
  EXPECT_EQ(hostlcd_Pixel(13, 22), 0x001F);
  // The four pixels are the 2 by 2 box drawn inside the red one.
  EXPECT_EQ(PanelNot(10, 20, 30, 5, 0xF800), 4);
  // Nothing outside the rectangle was sent.
  EXPECT_EQ(PanelNot(0, 0, 128, 20, 0), 0);
  // Columns 9 and 40 lie just outside the transfer; they are black on the panel although the
  // buffer holds 0x1111 there.
  EXPECT_EQ(hostlcd_Pixel(9, 22), 0);
  EXPECT_EQ(hostlcd_Pixel(40, 22), 0);
}

// The test console's screen initialisation gives it the panel: the MMI's
// transfers (and their choice of working screen) no longer reach it; the
// MMI's own initialisation takes nothing.
TEST_F(HscTest, TestScreenInitialisationTakesThePanelFromTheMmi) {
  struct Init { t_MsgHeader s_Header; };
  Request(MOBI_LCD_INIT_REQ, Init{});
  FillScreen(0, 0x07E0);
  Invalid(0, 0, 8, 8, 0, 0);
  EXPECT_EQ(PanelNot(0, 0, 8, 8, 0x07E0), 0);  // the MMI still draws
  Request(MOBI_LCD_INIT_REQ, Init{}, PROCESS_KDT);
  EXPECT_EQ(v_hsc_PanelOwner, PROCESS_KDT);
  FillScreen(0, 0xF800);
  FillScreen(1, 0x001F);
  Invalid(0, 0, 16, 16, 0, 1);  // the MMI's: dropped, screen 0 stays the working one
  // The first transfer reached only columns and rows 0 to 7, so this part would show any pixel of
  // the dropped one.
  EXPECT_EQ(PanelNot(8, 8, 8, 8, 0), 0);
  // Back 1 keeps the working screen. The red of screen 0 proves that the dropped request did not
  // select screen 1.
  Invalid(0, 0, 16, 16, 1, 0, PROCESS_KDT);
  EXPECT_EQ(PanelNot(0, 0, 16, 16, 0xF800), 0);
  Request(MOBI_LCD_INIT_REQ, Init{});  // the MMI's start again
  EXPECT_EQ(v_hsc_PanelOwner, PROCESS_KDT);
}

TEST_F(HscTest, TransferIsClippedToThePanel) {
  FillScreen(0, 0x0F0F);
  Invalid(120, 125, 20, 10, 0, 0);  // cut to [120, 128) x [125, 128)
  // Columns 120 + 2 and 127 + 2, then rows 125 + 2 and 127 + 2.
  EXPECT_EQ(hostlcd_CommandLog(), (Bytes{0x43, 122, 129, 0x42, 127, 129}));
  // Eight columns by three rows are left.
  EXPECT_EQ(hostlcd_GetState().v_PixelWrites, 24u);
  Invalid(130, 0, 5, 5, 0, 0);  // empty after the cut
  Invalid(5, 5, 0, 5, 0, 0);
  EXPECT_EQ(hostlcd_GetState().v_PixelWrites, 24u);
  // Still the six bytes of the first transfer: an empty rectangle sends no window either.
  EXPECT_EQ(hostlcd_CommandLog().size(), 6u);
}

TEST_F(HscTest, WorkingScreenChoiceOfTheTransfer) {
  FillScreen(0, 0x0001);
  FillScreen(1, 0x0002);
  lcd_SetWorkingScreen(1);
  // Back 1 and screen 2: the current working screen (1) is shown.
  Invalid(0, 0, 128, 128, 1, 2);
  EXPECT_EQ(CurWorkingScreen, 1);
  EXPECT_EQ(PanelNot(0, 0, 128, 128, 0x0002), 0);
  // Back 0: the named screen becomes the working screen.
  Invalid(0, 0, 128, 128, 0, 0);
  EXPECT_EQ(CurWorkingScreen, 0);
  EXPECT_EQ(PanelNot(0, 0, 128, 128, 0x0001), 0);
}

TEST_F(HscTest, ColourTestHoldsTheWindowButNotTheMmiPixels) {
  MainLcdDisplayTest_DispColor(0xF800);
  EXPECT_EQ(MainLcdDisp_sema1_test_sw, 1);
  EXPECT_EQ(PanelNot(0, 0, 128, 128, 0xF800), 0);
  // The colour test sent its own window, which would hide whether the transfer sends one.
  hostlcd_ClearCommandLog();
  FillScreen(0, 0x07E0);
  Invalid(50, 50, 2, 2, 0, 0);
  // No window commands; the 4 pixels land at the start of the last window.
  EXPECT_TRUE(hostlcd_CommandLog().empty());
  // The colour test filled its window exactly, so the next pixel goes to (0, 0) again and the 2 by
  // 2 block lies in one line of four.
  EXPECT_EQ(PanelNot(0, 0, 4, 1, 0x07E0), 0);
  EXPECT_EQ(hostlcd_Pixel(4, 0), 0xF800);
  EXPECT_EQ(hostlcd_Pixel(50, 50), 0xF800);
  // Other writers are held back too.
  lcd_Cont_Control(3, 0);
  EXPECT_TRUE(hostlcd_CommandLog().empty());
  LcdDisplayTest_Disp_abort();
  lcd_Cont_Control(3, 0);
  EXPECT_EQ(hostlcd_CommandLog(), (Bytes{0x2A, 195}));
  // Colour 1 shows the start picture.
  MainLcdDisplayTest_DispColor(1);
  EXPECT_EQ(hostlcd_Pixel(0, 0), StartPicture[0] | StartPicture[1] << 8);
  // Pixel (127, 127) has index 16383, so its bytes are 32766 and 32767.
  EXPECT_EQ(hostlcd_Pixel(127, 127), StartPicture[32766] | StartPicture[32767] << 8);
}

TEST_F(HscTest, ContrastByLevel) {
  // The index is the level: 0, 3 and 6 have no adjustment, and 5 gives 195 + 7 = 202.
  const u8 kExpected[] = {195, 189, 192, 195, 198, 202, 195};
  for (u8 level = 0; level < 7; ++level) {
    hostlcd_ClearCommandLog();
    lcd_Cont_Control(level, 0);
    EXPECT_EQ(hostlcd_CommandLog(), (Bytes{0x2A, kExpected[level]})) << int(level);
  }
  EXPECT_EQ(hostlcd_GetState().v_Contrast, 195);
}

TEST_F(HscTest, InitialisationListAndBootPictures) {
  lcd_MainInit();
  EXPECT_EQ(hostlcd_CommandLog(), Concat(kInitList, kWholeWindow));
  EXPECT_TRUE(hostlcd_GetState().v_On);
  EXPECT_EQ(hostlcd_GetState().v_PixelWrites, 129u * 128u);
  EXPECT_EQ(PanelNot(0, 0, 128, 128, 0), 0);

  struct Case {
    u8 cause;
    const std::array<u8, HSC_PICTURE_BYTES>* picture;
  };
  // Causes 1 and 0 have no case of their own and take the default picture.
  const Case cases[] = {{4, &PlugIn_128X160}, {7, &TAT_128X160}, {1, &StartPicture},
                        {0, &StartPicture}};
  for (const Case& c : cases) {
    v_MMI_InitCause = c.cause;
    lcd_InitScreen();
    std::vector<u16> want(128 * 128);
    for (size_t i = 0; i < want.size(); ++i) want[i] = u16((*c.picture)[2 * i] | (*c.picture)[2 * i + 1] << 8);
    EXPECT_EQ(hostlcd_Frame(), want) << int(c.cause);
  }
  // If two pictures were equal, the frame comparison above could not tell which one was sent.
  EXPECT_NE(PlugIn_128X160, TAT_128X160);
  EXPECT_NE(StartPicture, TAT_128X160);
  // Cause 2: window only, no picture.
  const u32 before = hostlcd_GetState().v_PixelWrites;
  hostlcd_ClearCommandLog();
  v_MMI_InitCause = 2;
  lcd_InitScreen();
  EXPECT_EQ(hostlcd_CommandLog(), kWholeWindow);
  EXPECT_EQ(hostlcd_GetState().v_PixelWrites, before);
}

TEST_F(HscTest, StandbyAndWakeThroughTheControlRequest) {
  dsc0_LcdCtrlReq(HSC_CTRL_STANDBY, 0);
  EXPECT_EQ(hostlcd_CommandLog(), kStandby);
  EXPECT_TRUE(hostlcd_GetState().v_Standby);
  EXPECT_EQ(v_dsc0_LcdCtrlStateMain, HSC_CTRL_STANDBY);
  hostlcd_ClearCommandLog();
  // The second argument is 1, so this request is recorded in the sub state and the main one keeps
  // standby.
  dsc0_LcdCtrlReq(HSC_CTRL_WAKEUP, 1);
  EXPECT_EQ(hostlcd_CommandLog(), kWakeList);
  EXPECT_FALSE(hostlcd_GetState().v_Standby);
  EXPECT_TRUE(hostlcd_GetState().v_On);
  EXPECT_EQ(v_dsc0_LcdCtrlStateSub, HSC_CTRL_WAKEUP);
  EXPECT_EQ(v_dsc0_LcdCtrlStateMain, HSC_CTRL_STANDBY);
  EXPECT_TRUE(GdCodes().empty());
}

TEST_F(HscTest, ControlWhileSwitchedOffChangesNothing) {
  s_env_MobileState.v_Bits = 0;
  dsc0_LcdCtrl(HSC_CTRL_STANDBY, 0);
  dsc0_LcdCtrl(HSC_CTRL_WAKEUP, 1);
  EXPECT_TRUE(hostlcd_CommandLog().empty());
  EXPECT_EQ(v_dsc0_LcdCtrlStateMain, 0);
  EXPECT_EQ(v_dsc0_LcdCtrlStateSub, 0);
}

TEST_F(HscTest, InitialisationBuildsTheLegacyModelWithoutTouchingThePanel) {
  // Set to the opposite value first, so that the check below shows the initialisation at work.
  memset(a_FlashIconId, HSC_ICON_SHOWN, sizeof a_FlashIconId);
  Request(MOBI_LCD_INIT_REQ, Empty{});
  EXPECT_TRUE(hostlcd_CommandLog().empty());
  EXPECT_EQ(hostlcd_GetState().v_PixelWrites, 0u);
  EXPECT_EQ(a_SemDescTable[HSC_SEMAPHORE].v_CurrentValue, 1);  // released again
  for (u8 icon : a_FlashIconId) EXPECT_EQ(icon, HSC_ICON_HIDDEN);
  const u8 header5[7] = {0x80, 0x11, 0x80, 0x0B, 0x80, 0xB5, 0x40};
  EXPECT_EQ(memcmp(shadowRAM.row[5].HeaderI2C, header5, 7), 0);
  EXPECT_EQ(shadowRAM.row[5].dirtyFlag, 0);  // refreshed
  EXPECT_EQ(ScrnObj[3].top, 48);
  EXPECT_EQ(ScrnObj[3].bottom, 63);
  EXPECT_EQ(ScrnObj[3].numOfChar, 16u);
  EXPECT_EQ(ScrnObj[15].left, 42);
  EXPECT_EQ(ScrnObj[15].right, 48);
  // 33 is AREA_GRAPHIC_B, whose name is local to the driver's source.
  EXPECT_EQ(ScrnObj[30].type, 33u);
  EXPECT_TRUE(GdCodes().empty());
}

TEST_F(HscTest, ClearPartMasksBandsAndRejectsBadAreas) {
  Request(MOBI_LCD_INIT_REQ, Empty{});
  t_MOBI_LCD_CLEAR_REQ clear{};
  // Sets every bit, so that the partial clear below stands out.
  clear.v_Style = 0xFF;
  Request(MOBI_LCD_CLEAR_REQ, clear);
  // Area 25 (rows 16..112, columns 0..127): rows 16+3 .. 16+3+9 = 19..28,
  // columns 5..6 set to style 0.
  t_MOBI_LCD_CLEAR_PART_REQ part{};
  part.v_AreaId = 25, part.v_x_pos = 5, part.v_y_pos = 3, part.v_width = 2, part.v_height = 10,
  part.v_Style = 0x00;
  Request(MOBI_LCD_CLEAR_PART_REQ, part);
  EXPECT_EQ(shadowRAM.row[2].pixelInfo[5], 0x07);  // lines 16..18 kept, 19..23 cleared
  EXPECT_EQ(shadowRAM.row[3].pixelInfo[6], 0xE0);  // lines 24..28 cleared
  EXPECT_EQ(shadowRAM.row[3].pixelInfo[7], 0xFF);
  EXPECT_EQ(shadowRAM.row[2].pixelInfo[4], 0xFF);
  // A width far beyond the area is cut at the last column.
  part.v_AreaId = 24, part.v_x_pos = 0, part.v_y_pos = 0, part.v_width = 0xFFFFFFFF,
  part.v_height = 1;
  Request(MOBI_LCD_CLEAR_PART_REQ, part);
  EXPECT_EQ(shadowRAM.row[12].pixelInfo[127], 0xFE);
  EXPECT_TRUE(GdCodes().empty());

  struct Bad {
    u32 area;
    u32 code;
  };
  const Bad bad[] = {{13, 0x45001501}, {8, 0x45001503}, {40, 0x45001501}};
  for (const Bad& b : bad) {
    din3_GdClearReports();
    part.v_AreaId = b.area;
    Request(MOBI_LCD_CLEAR_PART_REQ, part);
    EXPECT_EQ(GdCodes(), std::vector<u32>{b.code}) << b.area;
  }
  din3_GdClearReports();
  EXPECT_FALSE(dsc0_21CheckAreaOfValidity(10, HSC_USE_TEXT));
  EXPECT_FALSE(dsc0_21CheckAreaOfValidity(0, HSC_USE_GRAPHIC));
  EXPECT_FALSE(dsc0_21CheckAreaOfValidity(20, HSC_USE_ICON));
  EXPECT_FALSE(dsc0_21CheckAreaOfValidity(0, 7));
  EXPECT_TRUE(dsc0_21CheckAreaOfValidity(20, HSC_USE_GRAPHIC));
  // Four codes for five calls, since the last check passes: text use of an icon area, graphic use
  // of a text area, icon use of a graphic area, and an unknown use.
  EXPECT_EQ(GdCodes(), (std::vector<u32>{0x45001506, 0x45001509, 0x45001508, 0x4500150C}));
}

TEST_F(HscTest, DrawingRequestsReachTheScreenBuffers) {
  t_MOBI_LCD_FILL_BOX_REQ fill{};
  fill.v_Pos_x = 4, fill.v_Pos_y = 4, fill.v_Pos_w = 3, fill.v_Pos_h = 2, fill.v_color = 0x1234,
  fill.v_ScreenId = 1;
  Request(MOBI_LCD_FILL_BOX_REQ, fill);
  EXPECT_EQ(dsc0_ScreenBuffer(1)[5 * 128 + 6], 0x1234);
  EXPECT_EQ(dsc0_ScreenBuffer(1)[5 * 128 + 7], 0);

  t_MOBI_LCD_COPY_SCREEN_REQ copy{};
  copy.v_DstScreenId = 0, copy.v_DstPos_x = 0, copy.v_DstPos_y = 0, copy.v_DstPos_w = 8,
  copy.v_DstPos_h = 8, copy.v_SrcScreenId = 1, copy.v_SrcPos_x = 0, copy.v_SrcPos_y = 0,
  copy.v_SrcPos_w = 8, copy.v_SrcPos_h = 8;
  Request(MOBI_LCD_COPY_SCREEN_REQ, copy);
  EXPECT_EQ(dsc0_ScreenBuffer(0)[5 * 128 + 6], 0x1234);

  // The layout request draws its text in its rectangle through the MMI's
  // text engine (colour 0 on the white box drawn here first).
  dsc0_FillBox(0, 0, 128, 128, 0xFFFF, 0, 0);
  t_MOBI_LCD_DISPLAY_STRING_REQ str{};
  str.vs_Pos.x = 3, str.vs_Pos.y = 9, str.vs_Pos.w = 100, str.vs_Pos.h = 16;
  str.vs_Style.fontsize = 2, str.vs_Style.align = 4;
  strcpy(str.va_String, "Hello");
  // Skips the H; the length runs far past the four letters that remain.
  str.v_StartPos = 1, str.v_Length = 100;
  Request(MOBI_LCD_DISPLAY_STRING_REQ, str);
  int inside = 0, outside = 0;
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      if (dsc0_ScreenBuffer(0)[y * 128 + x] == 0xFFFF) continue;
      (x >= 3 && x < 103 && y >= 9 && y < 25 ? inside : outside)++;
    }
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
  EXPECT_TRUE(GdCodes().empty());
}

TEST_F(HscTest, UnknownOperationStopsTheSystem) {
  Request(0x2070, Empty{});
  // s_lcd_IDLE has no row for 0x2070, so the default row reports it, as 0x44012270.
  EXPECT_EQ(GdCodes(), std::vector<u32>{0x44010200u | 0x2070});
  EXPECT_EQ(din3_GdReport(0).v_Level, DIN_GD_BLOCKING);
  // The legacy no-op requests have rows and report nothing.
  din3_GdClearReports();
  Request(MOBI_LCD_CONTRAST_REQ, t_MOBI_LCD_CONTRAST_REQ{});
  Request(HSC_SWITCH_REQ, Empty{});
  Request(HSC_UNBLOCK_REQ, Empty{});
  EXPECT_TRUE(GdCodes().empty());
}

}  // namespace
