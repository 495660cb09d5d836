/*
 * Puts the screen memory into a known state before each test and turns pictures into the byte
 * layouts the drawers read. Pixels are reached through the frame's own buffer, so a check sees
 * what a drawer really wrote. FastOf turns rows into literal tokens and leaves the stream itself
 * to Fast.
 */
#include "drawtest.h"

#include <cstring>

namespace drawtest {

void DrawTest::SetUp() {
  // Frame 2 is left out because it has no storage.
  for (u8 f : {0, 1, 3}) FillFrame(f, 0);
  CurWorkingScreen = 0;
  LcdPattern = 0;
  gv_LcdTextColor = 0;
}

void FillFrame(u8 frame, u16 colour) {
  u16* p = dsc0_ScreenBuffer(frame);
  std::fill(p, p + DSC0_SCREEN_PIXELS, colour);
}

// Coordinates are not checked, so callers must stay within 128 x 128.
u16& Px(u8 frame, int x, int y) { return dsc0_ScreenBuffer(frame)[y * DSC0_SCREEN_W + x]; }

Bytes Le(const Pixels& p) {
  Bytes b;
  for (u16 v : p) b.push_back(static_cast<u8>(v)), b.push_back(static_cast<u8>(v >> 8));
  return b;
}

Pixels Area(u8 frame, int x, int y, int w, int h) {
  Pixels v;
  for (int r = y; r < y + h; ++r)
    for (int c = x; c < x + w; ++c) v.push_back(Px(frame, c, r));
  return v;
}

Bytes Fast(u16 w, u16 h, const std::vector<std::array<u8, 3>>& palette, const std::vector<Token>& tokens) {
  const u16 n = static_cast<u16>(tokens.size());
  Bytes s = {'W', 'J', '0', '4', static_cast<u8>(w >> 8), static_cast<u8>(w), static_cast<u8>(h >> 8),
             static_cast<u8>(h), 0, 0, static_cast<u8>(n >> 8), static_cast<u8>(n)};
  Bytes pal(768);
  for (size_t i = 0; i < palette.size(); ++i) std::memcpy(&pal[3 * i], palette[i].data(), 3);
  s.insert(s.end(), pal.begin(), pal.end());
  for (const Token& t : tokens) s.push_back(t.index);
  while ((s.size() - LK_FAST_HEAD) % 4) s.push_back(0);
  // The length field counts only the flag bytes beyond the first two, which are present even for
  // one token. 30 tokens need 4 flag bytes, so L is 2.
  const size_t fbytes = (tokens.size() + 7) / 8;
  const u16 L = static_cast<u16>(fbytes > 2 ? fbytes - 2 : 0);
  s.insert(s.end(), {0, 0, static_cast<u8>(L >> 8), static_cast<u8>(L)});
  Bytes flags(L + 2u);
  std::vector<u8> nibbles;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].nibble < 0) continue;
    flags[i / 8] |= static_cast<u8>(1 << (i % 8));
    nibbles.push_back(static_cast<u8>(tokens[i].nibble));
  }
  s.insert(s.end(), flags.begin(), flags.end());
  for (size_t i = 0; i < nibbles.size(); i += 2)
    s.push_back(static_cast<u8>(nibbles[i] << 4 | (i + 1 < nibbles.size() ? nibbles[i + 1] : 0)));
  return s;
}

Bytes FastOf(u16 w, u16 h, const std::vector<std::array<u8, 3>>& palette, const std::vector<Bytes>& rows) {
  std::vector<Token> t;
  const size_t stride = (w + 3u) & ~3u;
  // Rows are stored bottom first, each padded with zeros to a multiple of 4.
  for (size_t r = rows.size(); r-- > 0;) {
    Bytes row = rows[r];
    row.resize(stride, 0);
    for (u8 b : row) t.push_back({b, -1});
  }
  return Fast(w, h, palette, t);
}

}  // namespace drawtest
