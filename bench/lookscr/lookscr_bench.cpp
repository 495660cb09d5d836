// The menu key's main grid: the framework's main-menu script from its start
// to the drawn grid with the panel transfer of what it invalidated, and the
// same ending in the panel's PNG, and its three parts apart (drawing,
// transfer, PNG); the idle-screen script with the idle animation's first
// frame; an eight-line window write and a three-line format-area write, each
// line refreshed (transferred to the panel). "pixels" counts the pixels sent
// to the panel in one iteration.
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
namespace {
bool g_Transfer = true;  // off: the drawing alone
}  // namespace

// The panel transfer at once, in place of the display process's request.
void lk4_9LcdInvalidate(s16 x, s16 y, s16 w, s16 h, u8, u8) {
  if (g_Transfer) lcd_InvalidateGraphicSub(x, y, static_cast<s16>(x + w), static_cast<s16>(y + h));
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

// The pixels sent to the panel, a counter of the run.
void PixelsPerIteration(benchmark::State& state, u32 vp_Before) {
  state.counters["pixels"] = benchmark::Counter(static_cast<double>(hostlcd_GetState().v_PixelWrites - vp_Before),
                                                benchmark::Counter::kAvgIterations);
}

const t_mcc k_Leave[] = {{MCC_MENU, SG_LOOK, 0, 8, 255, nullptr, 0}, {MCC_EXIT, 0, 0, 0, 0, nullptr, 0}};

void BM_MenuKeyMainGrid(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  Setup();
  u64 vl_Pixels = 0;
  for (auto _ : state) {
    const u32 vl_Before = hostlcd_GetState().v_PixelWrites;
    lk2_12start_menu_edit_fsm(mcc_lk_main_menu, nullptr);
    benchmark::ClobberMemory();
    state.PauseTiming();
    vl_Pixels += hostlcd_GetState().v_PixelWrites - vl_Before;
    lk2_12start_menu_edit_fsm(k_Leave, nullptr);
    state.ResumeTiming();
  }
  state.counters["pixels"] = benchmark::Counter(static_cast<double>(vl_Pixels), benchmark::Counter::kAvgIterations);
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

// The key's path taken apart: the grid drawn without its transfer, the
// whole panel's transfer, and the PNG of the drawn grid.
void BM_MenuKeyDrawingOnly(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  Setup();
  g_Transfer = false;
  for (auto _ : state) {
    lk2_12start_menu_edit_fsm(mcc_lk_main_menu, nullptr);
    benchmark::ClobberMemory();
    state.PauseTiming();
    lk2_12start_menu_edit_fsm(k_Leave, nullptr);
    state.ResumeTiming();
  }
  g_Transfer = true;
}
BENCHMARK(BM_MenuKeyDrawingOnly);

void BM_WholePanelTransfer(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  Setup();
  lk2_12start_menu_edit_fsm(mcc_lk_main_menu, nullptr);
  for (auto _ : state) {
    lcd_InvalidateGraphicSub(0, 0, HOSTLCD_W, HOSTLCD_H);
    benchmark::ClobberMemory();
  }
  lk2_12start_menu_edit_fsm(k_Leave, nullptr);
}
BENCHMARK(BM_WholePanelTransfer);

void BM_GridPanelPng(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  Setup();
  lk2_12start_menu_edit_fsm(mcc_lk_main_menu, nullptr);
  const std::string png = "/tmp/lookscr_bench_" + std::to_string(::getpid()) + ".png";
  for (auto _ : state) {
    if (!hostlcd_WritePng(png)) state.SkipWithError("png");
  }
  lk2_12start_menu_edit_fsm(k_Leave, nullptr);
  std::remove(png.c_str());
}
BENCHMARK(BM_GridPanelPng);

const std::string k_Text(16 * 10, 'a');  // 16 characters of 8 px fill a line

void BM_EightLineWindow(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  Setup();
  const u32 vl_Before = hostlcd_GetState().v_PixelWrites;
  for (auto _ : state) {
    lk4_7WriteWindow(static_cast<char>(0x29), k_Text.c_str(), static_cast<int>(k_Text.size()), 0, 1, 0);
    benchmark::ClobberMemory();
  }
  PixelsPerIteration(state, vl_Before);
}
BENCHMARK(BM_EightLineWindow);

void BM_ThreeLineFormatArea(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  Setup();
  const char* text = "aaaaaaaaaaaaaaaabbbbbbbbbbbbbbbbcccccccccccccccc";
  const u32 vl_Before = hostlcd_GetState().v_PixelWrites;
  for (auto _ : state) {
    lk4_10WriteWindow1(0, 10, 128, 80, 4, text, 48, 0, 1, 0, 0x1234, 0);
    benchmark::ClobberMemory();
  }
  PixelsPerIteration(state, vl_Before);
}
BENCHMARK(BM_ThreeLineFormatArea);

}  // namespace

BENCHMARK_MAIN();
