// Helpers of the screen-memory tests: clean frames, pictures as bytes, and
// compressed streams built token by token.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "lkdraw.h"

namespace drawtest {

using Bytes = std::vector<u8>;
using Pixels = std::vector<u16>;

class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

void FillFrame(u8 frame, u16 colour);
u16& Px(u8 frame, int x, int y);
// Low byte first, as format 6 stores them.
Bytes Le(const Pixels& p);
// The w x h pixels of a frame at (x, y).
Pixels Area(u8 frame, int x, int y, int w, int h);

// A compressed stream: palette entries (blue, green, red), then tokens: a
// literal (run 0) or a run with its nibble.
struct Token {
  u8 index;
  int nibble;  // -1: literal
};
Bytes Fast(u16 w, u16 h, const std::vector<std::array<u8, 3>>& palette, const std::vector<Token>& tokens);
// A stream of a w x h picture whose index rows (top row first) are rows.
Bytes FastOf(u16 w, u16 h, const std::vector<std::array<u8, 3>>& palette, const std::vector<Bytes>& rows);

}  // namespace drawtest
