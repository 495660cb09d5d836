// The routing of one message through the MMI dispatcher: a clock minute
// while a script waits with its edit buffer (the context parked, the
// key-information script run, the context and buffer restored), and an
// indication the MMI state's table drops.
#include <benchmark/benchmark.h>

#include "lk9int.h"
#include "rtkmsgtest.h"

namespace {

constexpr t_mcc ka_Wait[] = {{MCC_PAUSE, 0, 0, 0, 0, nullptr, 0}, {MCC_EXIT, 0, 0, 0, 0, nullptr, 0}};

t_MsgHeader* NewMsg(u16 vp_Op, u8 vp_From) {
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(16));
  *m = {16, rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, PROCESS_MMI), vp_Op};
  return m;
}

void Dispatch(t_MsgHeader* pp_Msg) {
  st_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  o.u_ReceivedObj.p_MessageAddress = pp_Msg;
  lk1_0dispatch(&o);
  RtkReleaseMemory(pp_Msg);
}

bool Setup() {
  if (!rtkmsgtest::StartKernel()) return false;
  lk2_10init_mmi_root_fsm();
  lk2_11init_menu_edit_fsm();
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

}  // namespace

BENCHMARK_MAIN();
