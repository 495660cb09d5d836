// The idle texts with two notices composed under the wallpaper (frame 3 on
// the green key, the wallpaper drawn over it with raster 25), and one
// indicator change to its drawn and invalidated bar, on the host panel.
#include <benchmark/benchmark.h>

#include "hcl.h"
#include "hostlcd.h"
#include "hsc.h"
#include "lk4idle.h"
#include "lk4ind.h"
#include "lk9int.h"
#include "lkdraw.h"
#include "net.h"
#include "rtke.h"
#include "rtkmsgtest.h"

void generate_key_tone(u8) {}
u8 IsTraceEnable() { return 0; }
void RtcGetTimeAndDate(t_ClkDateTime* p) { *p = {5, 3, 3, 4, 12, 0, 0}; }
u16 sms2_46GetNumOfToReadMsg() { return 2; }
// The panel transfer at once, in place of the display process's request.
void lk4_9LcdInvalidate(s16 x, s16 y, s16 w, s16 h, u8, u8) {
  lcd_InvalidateGraphicSub(x, y, static_cast<s16>(x + w), static_cast<s16>(y + h));
}

namespace {

void Setup() {
  hostlcd_Reset();
  hostlcd_AttachBus();
  lcd_SetWorkingScreen(0);
  gs_look = {};
  gs_look.v_State = MMI_STATE_OPERATIONAL;
  gs_look.s_me.v_IndicatorMainDisplay = 1;
  gv_RegState = 2;
  gv_idletext = 1;
  lk_InitIndicator();
}

void BM_IdleDisplay(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  Setup();
  const IconTable_t& wp = AnimationTable[19];
  for (auto _ : state) {
    gs_look.v_flag = LK_FL_MISSED_CALL | LK_FL_NEW_SMS;
    gv_MclCount = 1;
    gv_idle_inout = 1;
    IdleDisplay();
    CopyMemToMem(Position_t{0, 0, 128, 128}, 3, 0);
    lk4_8GraphicWindow(0, wp.x, wp.y, wp.width, wp.height, wp.size, wp.bit_size, wp.version, wp.bitmap, 25, 1);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_IdleDisplay);

void BM_IndicatorChange(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  Setup();
  u8 step = 1;
  for (auto _ : state) {
    step = static_cast<u8>(step % 6 + 1);
    lk_SetIndicator(LK_IND_RSSI, LK_IND_STATE_ON, step, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_IndicatorChange);

}  // namespace

BENCHMARK_MAIN();
