// The menu key's main grid: the framework's main-menu script from its start
// to the drawn grid with the panel transfer of what it invalidated, and the
// same ending in the panel's PNG; the idle-screen script with the idle
// animation's first frame; an eight-line window write and a three-line
// format-area write, each line refreshed (transferred to the panel).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <unistd.h>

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

void BM_MenuKeyToPanelPng(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  Setup();
  const std::string png = "/tmp/lookscr_bench_" + std::to_string(::getpid()) + ".png";
  for (auto _ : state) {
    lk2_12start_menu_edit_fsm(mcc_lk_main_menu, nullptr);
    if (!hostlcd_WritePng(png)) state.SkipWithError("png");
    state.PauseTiming();
    lk2_12start_menu_edit_fsm(k_Leave, nullptr);
    state.ResumeTiming();
  }
  std::remove(png.c_str());
}
BENCHMARK(BM_MenuKeyToPanelPng);

const std::string k_Text(16 * 10, 'a');  // 16 characters of 8 px fill a line

void BM_EightLineWindow(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  Setup();
  for (auto _ : state) {
    lk4_7WriteWindow(static_cast<char>(0x29), k_Text.c_str(), static_cast<int>(k_Text.size()), 0, 1, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EightLineWindow);

void BM_ThreeLineFormatArea(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  Setup();
  const char* text = "aaaaaaaaaaaaaaaabbbbbbbbbbbbbbbbcccccccccccccccc";
  for (auto _ : state) {
    lk4_10WriteWindow1(0, 10, 128, 80, 4, text, 48, 0, 1, 0, 0x1234, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ThreeLineFormatArea);

}  // namespace

BENCHMARK_MAIN();
