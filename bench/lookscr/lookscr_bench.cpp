// The menu key's main grid: the framework's main-menu script from its start
// to the drawn grid with the panel transfer of what it invalidated; and the
// idle-screen script with the idle animation's first frame.
#include <benchmark/benchmark.h>

#include "hostlcd.h"
#include "hsc.h"
#include "lk5menu.h"
#include "lk9int.h"
#include "lk9scripts.h"
#include "rtke.h"
#include "rtkmsgtest.h"

void generate_key_tone(u8) {}
void lk2_set_keyboard(u8 vp_Config) { gv_KbdConfig = vp_Config; }
u8 IsTraceEnable() { return 0; }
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
  CurrentMenu = PreviousMenu = 255;
  st_RtkObject t{};
  t.v_TypeOfObj = RTK_OBJ_TIMER;
  lk2_30SaveMessage(&s_mes, &t);
}

const t_mcc k_Leave[] = {{MCC_MENU, SG_LOOK, 0, 8, 255, nullptr, 0}, {MCC_EXIT, 0, 0, 0, 0, nullptr, 0}};

void BM_MenuKeyMainGrid(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  Setup();
  for (auto _ : state) {
    lk2_12start_menu_edit_fsm(mcc_lk_main_menu, nullptr);
    benchmark::ClobberMemory();
    state.PauseTiming();
    lk2_12start_menu_edit_fsm(k_Leave, nullptr);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MenuKeyMainGrid);

void BM_IdleScreenScript(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  Setup();
  for (auto _ : state) {
    lk2_12start_menu_edit_fsm(mcc_lk_idle_screen, nullptr);
    benchmark::ClobberMemory();
    state.PauseTiming();
    RtkStopTimer(lk_TimerId(TIMER_ANIMATION));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_IdleScreenScript);

}  // namespace

BENCHMARK_MAIN();
