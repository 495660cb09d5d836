// Screen memory, bitmap dispatch and copies between buffers.
#include "dscr_fixture.h"

namespace {

class ScreenTest : public DscrTest {};

TEST_F(ScreenTest, ScreenOneSharesTheStrips) {
  EXPECT_EQ(dsc0_ScreenBuffer(1), vScreenMem + DSC0_SCREEN_PIXELS);
  EXPECT_EQ(ListTextSlidingImage, vScreenMem + DSC0_SCREEN_PIXELS);
  EXPECT_EQ(ListValueSlidingImage, ListTextSlidingImage + 384 * 16);
  EXPECT_EQ(TextSlidingScreenExt[0], ListValueSlidingImage + 256 * 16);
  EXPECT_EQ(TextSlidingScreenExt[1], TextSlidingScreenExt[0] + 256 * 16);
  EXPECT_EQ(dsc0_ScreenBuffer(2), nullptr);
  // Sliding text in slot 0 and 1 shows on screen 1, and the other way round.
  dsc0_DisplaySlidingText(U8("A"), 1, 7, 0, 0x1111, DSC0_WHITE);
  dsc0_DisplaySlidingText(U8("A"), 1, 7, 3, 0x2222, DSC0_WHITE);
  const u16* s1 = dsc0_ScreenBuffer(1);
  EXPECT_EQ(s1[0], 0x1111);
  EXPECT_EQ(s1[384 * 16 - 1], 0x1111);
  EXPECT_EQ(s1[(384 + 256 + 256) * 16], 0x2222);  // slot 3 starts inside screen 1
  EXPECT_EQ(s1[DSC0_SCREEN_PIXELS - 1], 0x2222);  // ... and runs past its end
  EXPECT_EQ(TextSlidingScreenExt[1][256 * 16 - 1], 0x2222);
  FillScreen(1, 0x3333);
  EXPECT_EQ(ListValueSlidingImage[0], 0x3333);
  EXPECT_EQ(TextSlidingScreenExt[1][0], 0x3333);  // first 12288 bytes of 18 and on
  EXPECT_EQ(TextSlidingScreenExt[1][256 * 16 - 1], 0x2222);
}

TEST_F(ScreenTest, CopyRejectsBadIdsAndRectangles) {
  struct Case {
    u8 dst;
    u16 dx, dy, w, h;
    u8 src;
  } cases[] = {
      {5, 0, 0, 4, 4, 0},   {0, 0, 0, 4, 4, 20},  {0, 0, 0, 4, 4, 5},
      {0, 0, 0, 4, 4, 15},  {0, 125, 0, 4, 4, 1}, {0, 0, 125, 4, 4, 1},
  };
  FillScreen(1, 0x5555);
  for (const Case& c : cases) {
    din3_GdClearReports();
    dsc0_CopyScreen(c.dst, c.dx, c.dy, c.w, c.h, c.src, 0, 0, c.w, c.h);
    ASSERT_EQ(din3_GdReportCount(), 1u) << int(c.dst) << " " << int(c.src);
    EXPECT_EQ(din3_GdReport(0).v_Code, DSC0_GD_BAD_COPY);
    EXPECT_EQ(din3_GdReport(0).v_Level, DIN_GD_BLOCKING);
  }
  EXPECT_EQ(CountNot(0, DSC0_BLACK), 0);
  // Different sizes: nothing copied, no report.
  din3_GdClearReports();
  dsc0_CopyScreen(0, 0, 0, 4, 4, 1, 0, 0, 4, 5);
  EXPECT_EQ(din3_GdReportCount(), 0u);
  EXPECT_EQ(CountNot(0, DSC0_BLACK), 0);
  // The largest legal rectangle copies everything.
  dsc0_CopyScreen(0, 0, 0, 128, 128, 1, 0, 0, 128, 128);
  EXPECT_EQ(CountNot(0, 0x5555), 0);
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

TEST_F(ScreenTest, CopyLeavesOutTheColourKey) {
  u16* s1 = dsc0_ScreenBuffer(1);
  for (int c = 0; c < 128; ++c) s1[5 * 128 + c] = c % 2 ? u16{DSC0_COLOUR_KEY} : static_cast<u16>(c);
  u16* s0 = dsc0_ScreenBuffer(0);
  for (int c = 0; c < 128; ++c) s0[7 * 128 + c] = 0x0F00;
  // Copy row 5 of screen 1 to row 7 of screen 0 from column 0: keyed pixels
  // take the row's first pixel between columns 2 and 126.
  s1[5 * 128 + 0] = 0x00AA;
  dsc0_CopyScreen(0, 0, 7, 128, 1, 1, 0, 5, 128, 1);
  EXPECT_EQ(s0[7 * 128 + 0], 0x00AA);
  EXPECT_EQ(s0[7 * 128 + 1], 0x0F00);    // column 1: unchanged
  EXPECT_EQ(s0[7 * 128 + 2], 2);
  EXPECT_EQ(s0[7 * 128 + 3], 0x00AA);    // takes the first pixel
  EXPECT_EQ(s0[7 * 128 + 125], 0x00AA);
  EXPECT_EQ(s0[7 * 128 + 127], 0x0F00);  // column 127: unchanged
  // Key at destination column 2 with the rectangle starting at column 1.
  for (int c = 0; c < 128; ++c) s0[9 * 128 + c] = 0x0F00;
  s0[9 * 128 + 1] = 0x0F00;
  s1[6 * 128 + 0] = 0x0BB0;
  s1[6 * 128 + 1] = DSC0_COLOUR_KEY;
  dsc0_CopyScreen(0, 1, 9, 2, 1, 1, 0, 6, 2, 1);
  EXPECT_EQ(s0[9 * 128 + 1], 0x0BB0);
  EXPECT_EQ(s0[9 * 128 + 2], 0x0BB0);
}

TEST_F(ScreenTest, CopyFromStripsTakesTheTopRows) {
  int w;
  u16* strip = dsc0_SlideBuffer(0, &w);
  ASSERT_EQ(w, 384);
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < w; ++c) strip[r * w + c] = static_cast<u16>(r << 9 | c);
  }
  dsc0_CopyScreen(0, 10, 20, 100, 16, 16, 300, 77, 100, 16);  // SrcPos_y not used
  const u16* s0 = dsc0_ScreenBuffer(0);
  EXPECT_EQ(s0[20 * 128 + 10], 300);
  EXPECT_EQ(s0[35 * 128 + 10 + 83], 15 << 9 | 383);
  EXPECT_EQ(s0[35 * 128 + 10 + 84], DSC0_BLACK);  // past the strip's end: not copied
  EXPECT_EQ(s0[36 * 128 + 10], DSC0_BLACK);
  // Slot 1 has rows of 256; the colour key is copied as it is.
  u16* strip1 = dsc0_SlideBuffer(1, &w);
  strip1[0] = DSC0_COLOUR_KEY;
  strip1[256] = 0x4444;
  dsc0_CopyScreen(0, 50, 0, 1, 2, 17, 0, 0, 1, 2);
  EXPECT_EQ(s0[50], DSC0_COLOUR_KEY);
  EXPECT_EQ(s0[128 + 50], 0x4444);
}

TEST_F(ScreenTest, BitmapDispatchByVersion) {
  const u8 bits[] = {0x01, 0x03, 0x07};  // 3 x 8, band layout
  Bitmap_t bm{3, 3, sizeof bits, 1, 2, bits};
  lcd_DrawBitmap(1, 1, bm, 0x07E0, 0);
  const std::vector<std::string> want = {"###", ".##", "..#"};
  EXPECT_EQ(ScreenPicture(0, 1, 1, 3, 3, 0x07E0, DSC0_BLACK), want);
  EXPECT_EQ(CountNot(0, DSC0_BLACK), 6);
  for (u8 v : {0, 8, 13, 200}) {
    FillScreen(0, DSC0_BLACK);
    bm.version = v;
    lcd_DrawBitmap(1, 1, bm, 0x07E0, 0);
    EXPECT_EQ(CountNot(0, DSC0_BLACK), 0) << int(v);
  }
  // Image data shorter than its size says: nothing drawn.
  FillScreen(0, DSC0_BLACK);
  Bitmap_t shortBm{3, 9, sizeof bits, 1, 2, bits};
  lcd_DrawBitmap(1, 1, shortBm, 0x07E0, 0);
  EXPECT_EQ(CountNot(0, DSC0_BLACK), 0);
}

TEST_F(ScreenTest, DisplayGraphicSelectsTheScreen) {
  const u8 bits[] = {0xFF};
  dsc0_05DisplayGraphic(0, 0, 1, 8, 1, 1, 2, 0xFFFF, bits, 1, 0);
  EXPECT_EQ(CurWorkingScreen, 1);
  EXPECT_EQ(CountNot(1, DSC0_BLACK), 8);
  dsc0_05DisplayGraphic(0, 0, 1, 8, 1, 1, 2, 0xFFFF, bits, 5, 0);  // display 5 is screen 0
  EXPECT_EQ(CurWorkingScreen, 0);
  EXPECT_EQ(CountNot(0, DSC0_BLACK), 8);
  dsc0_05DisplayGraphic(0, 0, 1, 8, 1, 1, 2, 0xFFFF, nullptr, 1, 0);
  dsc0_05DisplayGraphic(0, 0, 1, 8, 1, 1, 2, 0xFFFF, bits, 6, 0);
  EXPECT_EQ(CurWorkingScreen, 0);
}

TEST_F(ScreenTest, FillBoxClipsAndToggles) {
  dsc0_FillBox(120, 120, 20, 20, 0x00F0, 0, 0);
  EXPECT_EQ(CountNot(0, DSC0_BLACK), 64);
  dsc0_FillBox(124, 124, 8, 8, 0x00F0, 3, 0);  // toggle: colour becomes white
  EXPECT_EQ(dsc0_ScreenBuffer(0)[127 * 128 + 127], DSC0_WHITE);
  EXPECT_EQ(dsc0_ScreenBuffer(0)[123 * 128 + 123], 0x00F0);
  dsc0_FillBox(0, 0, 0, 5, 0x00F0, 0, 0);
  dsc0_FillBox(0, 0, 5, 5, 0x00F0, 0, 4);
  EXPECT_EQ(dsc0_ScreenBuffer(0)[0], DSC0_BLACK);
}

}  // namespace
