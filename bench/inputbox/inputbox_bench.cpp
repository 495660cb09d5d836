// An echo of a 1000-byte text to the input box (text object rebuilt,
// scrolled to the cursor, text, cursor, scroll bar and frame redrawn,
// invalidated); one raw wallpaper frame of 128 x 97 loaded from memory and
// composed with rop 25.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "lk7anim.h"
#include "lk8input.h"
#include "rtkmsgtest.h"

namespace {

void BM_EchoRedraw1000(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  lcd_SetWorkingScreen(0);
  std::string s;
  while (s.size() < 1000) s += "The quick brown fox jumps over the lazy dog. ";
  // The sentence has 45 characters, so the loop stops at 1,035 and the text is cut to exactly
  // 1,000. The copy below takes one byte more for the terminating zero.
  s.resize(1000);
  std::memcpy(gs_Editor.v_EditedString, s.data(), s.size() + 1);
  t_editor_ext_info& x = gs_Editor.v_ExtInfo;
  x.ClearPos = x.TotalPos = Position_t{0, 21, 128, 90};
  x.FrameStyle = KCP_FRAMESTYLE_BOX, x.ScrollType = KDX_SCROLLBAR_BAR, x.CursorType = KDX_CURSORSTYLE_BAR;
  x.TextStyle = kdxTextStyle_t{KRE_FONTSIZE_16, 0, 0, KDX_ALIGN_TOP, KDX_TEXTWRAP_WORDWRAP, KDX_TEXTWEIGHT_TOP};
  InputBox_t& b = gs_Editor.s_InputBox;
  // Index 1000 lies just behind the last character, so the start line has to be found at the far
  // end of the text.
  b.CursorType = 255, b.cursor.index = 1000;
  lk_InitInputBox(&b, &gs_Editor);
  for (auto _ : state) {
    // The order counts: the text object fills DspData, the start line is then chosen in it, and
    // the scroll bar and cursor position are worked out from the result.
    kcp_MakeInputBoxTextObj(&b, &gs_Editor);
    kdxGetDisplayStartLine(&b.DspData, b.cursor.index);
    kcp_SetScrollbarWithText(&b.DspData, &b.Scrollbar);
    kdxGetTextCursorPos(b.TextPos, &b.TextStyle, &b.DspData, &b.cursor);
    // Every part is marked again before each display, so that a pass redraws the whole box.
    for (u8& f : b.stObj) f = 1;
    InputBox_Display(&b);
    lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
    benchmark::ClobberMemory();
  }
  InputBox_Destroy(&b);
}
BENCHMARK(BM_EchoRedraw1000);

bool Read(void* ctx, u32 off, u8* buf, u32 n) {
  const auto& f = *static_cast<const std::vector<u8>*>(ctx);
  // Testing the offset first keeps the subtraction from wrapping, and off + n is never formed, so
  // it cannot overflow. With 100 bytes, offset 90 and length 20 fail because 20 exceeds 10; there
  // are no partial reads.
  if (off > f.size() || n > f.size() - off) return false;
  std::memcpy(buf, f.data() + off, n);
  return true;
}

void BM_WallpaperFrame(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  lcd_SetWorkingScreen(0);
  std::vector<u8> f(LK_WP_HEADER, 0);
  // The 128 and 97 written here must agree with the pixel data appended below.
  f[5] = 128, f[7] = 97, f[12] = 3, f[13] = 6, f[20] = 1, f[21] = 0x90, f[71] = 3, f[72] = 1;
  // Three frames of two bytes a pixel: 24,832 bytes each, 74,496 in all.
  for (u32 i = 0; i < 3u * 128 * 97 * 2; ++i) f.push_back(static_cast<u8>(i * 7));
  u16 frame = 0;
  for (auto _ : state) {
    lk_LoadWallpaperFrame(Read, &f, frame);
    // The frames go round as 0, 1, 2, 0, so successive passes load different data.
    frame = static_cast<u16>((frame + 1) % 3);
    // Position, size and graphic come from globals not set here, so the load must come first.
    lk4_8GraphicWindow(0, ax_pos, ay_pos, awidth, aheight, asize, abit_size, aversion, aGraphic, 25, 0);
    lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WallpaperFrame);

}  // namespace

BENCHMARK_MAIN();
