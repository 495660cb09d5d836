// A screen context with a snapshot and six widgets (a title, a time-out and
// four records of 248 bytes) stored on the no-call stack and restored; and
// the same context waiting in a menu of 20 items, whose state and strings
// are saved with it (the menu's redraw is left out: no instruction).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "fixture.h"
#include "lk6ctx.h"
#include "lk8nav.h"
#include "lk9int.h"
#include "rtkmsgtest.h"

namespace {

void Keep(void*) {}

void Screen() {
  lk6_look_title_register("Messages", 0);
  lk6_look_timeout_register(TIMER_USER_DELAY, 60000);
  u8 rec[LK_RESTORE_DATA_SIZE] = {1};
  for (int i = 0; i < 4; ++i) lk6_RegisterRestoreProc(0x4000, rec, Keep, Keep, nullptr);
  lk6_RegisterRestoreScrMem();
}

void BM_StoreAndRestore(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) {
    state.SkipWithError("kernel set-up");
    return;
  }
  gs_look.s_me = {};
  gs_InterfaceLookSg = {};  // the pools start afresh
  gs_look.s_me.v_State = 40;
  gs_look.s_me.v_KbdConfig = gv_KbdConfig;
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer("edit buffer");
  for (auto _ : state) {
    Screen();
    lk6_0StoreContext(CT_NOCALL, 1);
    lk6_1RestoreContext(CT_NOCALL, 0);
    benchmark::ClobberMemory();
  }
  lk6_ClearOneContext(CT_CURRENT, 0);
  lk3_DestroyEditBuffer(&gs_look.s_me);
  lk3_5RestoreEditBuffer();
}
BENCHMARK(BM_StoreAndRestore);

void BM_StoreAndRestoreInAMenu(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) {
    state.SkipWithError("kernel set-up");
    return;
  }
  gs_look.s_me = {};
  gs_InterfaceLookSg = {};
  gs_look.s_me.v_KbdConfig = gv_KbdConfig;
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer("edit buffer");
  for (u8 i = 0; i < 20; ++i) std::snprintf(MenuString[i], LK_MENU_TEXT, "item %u", i);
  for (auto _ : state) {
    Screen();
    gs_look.s_me.v_State = MCC_NAVIG_S;
    gs_look.s_me.p_mcc = nullptr;
    CurrentMenu = 2, MaxItemMenu = 20;
    lk6_0StoreContext(CT_NOCALL, 1);
    lk6_1RestoreContext(CT_NOCALL, 0);
    benchmark::ClobberMemory();
  }
  if (MaxItemMenu != 20 || std::strcmp(MenuString[19], "item 19") != 0) state.SkipWithError("menu not restored");
  lk6_ClearOneContext(CT_CURRENT, 0);
  lk3_DestroyEditBuffer(&gs_look.s_me);
  lk3_5RestoreEditBuffer();
}
BENCHMARK(BM_StoreAndRestoreInAMenu);

}  // namespace
BENCHMARK_MAIN();
