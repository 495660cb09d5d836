// What both picture fuzz targets check: a draw into frame 0 changes no pixel
// outside its box and nothing of the other frames.
#pragma once

#include <algorithm>

#include "fuzzkit.h"
#include "lkdraw.h"

namespace drawfuzz {

constexpr u16 SENTINEL = 0x5A5A;

inline void FillFrames() {
  for (u8 f : {0, 1, 3}) {
    u16* p = dsc0_ScreenBuffer(f);
    std::fill(p, p + DSC0_SCREEN_PIXELS, f == 3 ? u16{LK_GREEN_KEY} : SENTINEL);
  }
  CurWorkingScreen = 0;
}

// Rop 25 composes every row below the indicators.
inline void CheckFrames(int x, int y, int w, int h, u16 rop) {
  const u16* f1 = dsc0_ScreenBuffer(1);
  const u16* f3 = dsc0_ScreenBuffer(3);
  for (int i = 0; i < DSC0_SCREEN_PIXELS; ++i) {
    FUZZ_CHECK(f1[i] == SENTINEL, "frame 1 written");
    FUZZ_CHECK(f3[i] == LK_GREEN_KEY, "background frame written");
  }
  const u16* f0 = vScreenMem;
  for (int r = 0; r < DSC0_SCREEN_H; ++r) {
    for (int c = 0; c < DSC0_SCREEN_W; ++c) {
      const bool in = (c >= x && c < x + w && r >= y && r < y + h) || (rop == 25 && r >= LK_INDICATOR_ROWS);
      if (!in) FUZZ_CHECK(f0[r * DSC0_SCREEN_W + c] == SENTINEL, "pixel outside the box written");
    }
  }
}

}  // namespace drawfuzz
