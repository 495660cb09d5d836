// The routing of one message through the MMI dispatcher: a clock minute
// while a script waits with its edit buffer (the context parked, the
// key-information script run, the context and buffer restored), and an
// indication the MMI state's table drops; and the minute while a menu waits.
#include <benchmark/benchmark.h>

#include "lk9int.h"
#include "lookbench.h"

namespace {

constexpr t_mcc ka_Wait[] = {{MCC_PAUSE, 0, 0, 0, 0, nullptr, 0}, {MCC_EXIT, 0, 0, 0, 0, nullptr, 0}};

using lookbench::Dispatch;
using lookbench::NewMsg;

bool Setup() {
  if (!lookbench::StartLook()) return false;
  gs_look.v_State = MMI_STATE_OPERATIONAL;
  GreetingStartId = 0;
  st_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_TIMER;
  lk2_30SaveMessage(p_mes, &o);
  lk2_12start_menu_edit_fsm(ka_Wait, "0123456789");
  return gs_look.s_me.v_State == MCC_PAUSE_S;
}

void BM_ClockMinuteWhileAScriptWaits(benchmark::State& state) {
  if (!Setup()) {
    state.SkipWithError("set-up");
    return;
  }
  for (auto _ : state) Dispatch(NewMsg(MOBI_CLK_EVENT_IND, PROCESS_CLK));
  if (gs_look.s_me.v_State != MCC_PAUSE_S || lk3_3ReadEditBuffer() == nullptr) state.SkipWithError("not restored");
}
BENCHMARK(BM_ClockMinuteWhileAScriptWaits)->Unit(benchmark::kNanosecond);

void BM_DroppedIndication(benchmark::State& state) {
  if (!Setup()) {
    state.SkipWithError("set-up");
    return;
  }
  for (auto _ : state) Dispatch(NewMsg(0x220B, PROCESS_ACC));  // card in, not listed when operational
  u32 stored = 0;
  for (const t_StoredMsgInfo& e : a_StoredMsgInfoTable) stored += e.s_mes.v_Inparam != 0;
  if (stored != 0) state.SkipWithError("reached the script");
}
BENCHMARK(BM_DroppedIndication)->Unit(benchmark::kNanosecond);

// A submenu of six on level 2: the minute reaches the menu's wait, which
// stores the context and resets; with no script running the dispatcher
// brings the menu back.
constexpr t_mcc ka_Menu[] = {{MCC_MENU, 0, 100, 6, 0x0042, nullptr, 0},  {MCC_NAVIGSA, 0, 0, 0, 0, nullptr, 100},
                             {MCC_NAVIGA, 0, 0, 0, 0, nullptr, 101},      {MCC_NAVIGA, 0, 0, 0, 0, nullptr, 102},
                             {MCC_NAVIGA, 0, 0, 0, 0, nullptr, 103},      {MCC_NAVIGA, 0, 0, 0, 0, nullptr, 104},
                             {MCC_NAVIGEA, 0, 0, 0, 0, nullptr, 105},     {MCC_EXIT, 0, 0, 0, 0, nullptr, 0}};

void BM_ClockMinuteWhileAMenuWaits(benchmark::State& state) {
  if (!lookbench::StartLook()) {
    state.SkipWithError("set-up");
    return;
  }
  gs_look.v_State = MMI_STATE_OPERATIONAL;
  GreetingStartId = 0;
  st_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_TIMER;
  lk2_30SaveMessage(p_mes, &o);
  lk2_12start_menu_edit_fsm(ka_Menu, nullptr);
  if (gs_look.s_me.v_State != MCC_NAVIG_S) {
    state.SkipWithError("no menu wait");
    return;
  }
  for (auto _ : state) Dispatch(NewMsg(MOBI_CLK_EVENT_IND, PROCESS_CLK));
  if (gs_look.s_me.v_State != MCC_NAVIG_S) state.SkipWithError("menu not back");
}
BENCHMARK(BM_ClockMinuteWhileAMenuWaits)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
