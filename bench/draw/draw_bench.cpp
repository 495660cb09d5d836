// A 128 x 125 compressed wallpaper decoded and drawn, a full-screen panel
// transfer into the LCD stand-in, and both together.
#include <benchmark/benchmark.h>

#include "hostlcd.h"
#include "hsc.h"
#include "lkdraw.h"

namespace {

// Draws the first image of the first animation entry into the working screen and sends the screen
// to the panel, timing each step alone and then both in sequence. The transfer benchmarks reset
// the LCD and attach its bus before their loops.
const IconTable_t& Wallpaper() { return Animation_Table_Binary[0].p_FirstImg[0]; }

void DrawWallpaper() {
  const IconTable_t& w = Wallpaper();
  lcd_DrawBitmap(w.x, w.y, Bitmap_t{w.width, w.height, w.size, w.bit_size, w.version, w.bitmap}, 0, 0);
}

void BM_WallpaperDecodeAndDraw(benchmark::State& state) {
  CurWorkingScreen = 0;
  for (auto _ : state) {
    DrawWallpaper();
    benchmark::ClobberMemory();
  }
  // Items are wallpaper pixels, 128 x 125 = 16000 a pass.
  state.SetItemsProcessed(state.iterations() * Wallpaper().width * Wallpaper().height);
}
BENCHMARK(BM_WallpaperDecodeAndDraw);

void BM_FullScreenPanelTransfer(benchmark::State& state) {
  hostlcd_Reset();
  hostlcd_AttachBus();
  CurWorkingScreen = 0;
  for (auto _ : state) lcd_InvalidateGraphicSub(0, 0, 128, 128);
  state.SetItemsProcessed(state.iterations() * 128 * 128);
}
BENCHMARK(BM_FullScreenPanelTransfer);

void BM_WallpaperToPanel(benchmark::State& state) {
  hostlcd_Reset();
  hostlcd_AttachBus();
  CurWorkingScreen = 0;
  for (auto _ : state) {
    DrawWallpaper();
    lcd_InvalidateGraphicSub(0, 0, 128, 128);
  }
  // Counts the 16384 pixels transferred, not the 16000 drawn, so the rate compares directly with
  // the transfer alone.
  state.SetItemsProcessed(state.iterations() * 128 * 128);
}
BENCHMARK(BM_WallpaperToPanel);

}  // namespace

BENCHMARK_MAIN();
