// Shared helpers of the display tests: clean screens, pixel pictures.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "din3gd.h"
#include "dsc0mmi.h"
#include "dscr.h"

class DscrTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

// A picture of a buffer region: '#' where the pixel equals ink, '.' where it
// equals paper, 'o' where it equals edge (if given), '?' elsewhere; one
// string per row.
std::vector<std::string> Picture(const u16* buf, int bufW, int x, int y, int w, int h, u16 ink,
                                 u16 paper, int edge = -1);
std::vector<std::string> ScreenPicture(u8 screen, int x, int y, int w, int h, u16 ink,
                                       u16 paper, int edge = -1);
// Fills a whole screen buffer with one colour.
void FillScreen(u8 screen, u16 colour);
// Pixels of a screen that differ from colour.
int CountNot(u8 screen, u16 colour);
inline const u8* U8(const char* s) { return reinterpret_cast<const u8*>(s); }
