/*
 * Puts each display test in the same state and turns pixels into rows of text for comparison.
 * SetUp blanks both screens and the sliding strips, then resets the shared drawing state. The
 * screen helpers index their buffer directly, so they need an id with storage: 0, 1 or 3.
 */
#include "dscr_fixture.h"

void DscrTest::SetUp() {
  din3_GdClearReports();
  FillScreen(0, DSC0_BLACK);
  FillScreen(1, DSC0_BLACK);
  for (u8 s = 0; s < DSC0_SLIDE_SLOTS; ++s) {
    int w;
    u16* p = dsc0_SlideBuffer(s, &w);
    std::fill(p, p + w * DSC0_SLIDE_H, DSC0_BLACK);
  }
  CurWorkingScreen = 0;
  CurTextStyleAlign = 0;
  gv_LcdTextColor = DSC0_BLACK;
  lcd_SetFont(DSC0_FONT_TITLE, 0);
}

std::vector<std::string> Picture(const u16* buf, int bufW, int x, int y, int w, int h, u16 ink,
                                 u16 paper, int edge) {
  std::vector<std::string> rows;
  for (int r = y; r < y + h; ++r) {
    std::string s;
    for (int c = x; c < x + w; ++c) {
      const u16 p = buf[r * bufW + c];
      // Ink is tested before paper and edge, so equal colours show as the earlier mark. The
      // default edge, -1, never equals a u16.
      s += p == ink ? '#' : p == paper ? '.' : p == edge ? 'o' : '?';
    }
    rows.push_back(s);
  }
  return rows;
}

std::vector<std::string> ScreenPicture(u8 screen, int x, int y, int w, int h, u16 ink,
                                       u16 paper, int edge) {
  return Picture(dsc0_ScreenBuffer(screen), DSC0_SCREEN_W, x, y, w, h, ink, paper, edge);
}

void FillScreen(u8 screen, u16 colour) {
  u16* p = dsc0_ScreenBuffer(screen);
  std::fill(p, p + DSC0_SCREEN_PIXELS, colour);
}

int CountNot(u8 screen, u16 colour) {
  const u16* p = dsc0_ScreenBuffer(screen);
  int n = 0;
  for (int i = 0; i < DSC0_SCREEN_PIXELS; ++i) n += p[i] != colour;
  return n;
}
