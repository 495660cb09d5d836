// The MMI dispatcher's path for one message while a script waits for a
// reply with the deferred store full (the message is offered, recorded,
// passed through the wait's checks and the store's scans), and the run
// loop over a script of 1,000 instructions without waits (the calls
// module's placeholder entries as its actions).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "lk9int.h"
#include "lookbench.h"

namespace {

constexpr t_mcc ka_Wait[] = {{MCC_BSRP, SG_CALL, 0, 0, 0, nullptr, 0}, {MCC_EXIT, 0, 0, 0, 0, nullptr, 0}};

t_MsgHeader* NewMsg(u16 vp_Op) { return lookbench::NewMsg(vp_Op, PROCESS_SPN); }
using lookbench::Dispatch;

bool Setup() { return lookbench::StartLook(); }

void BM_DispatchWhileWaitingWithTheStoreFull(benchmark::State& state) {
  if (!Setup()) {
    state.SkipWithError("kernel set-up");
    return;
  }
  st_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_TIMER;
  lk2_30SaveMessage(p_mes, &o);
  lk2_12start_menu_edit_fsm(ka_Wait, nullptr);
  for (u16 i = 0; i < LK_NB_STORED_MSG; ++i) Dispatch(NewMsg(static_cast<u16>(0x2E03 + 8 * i)));
  for (auto _ : state) Dispatch(NewMsg(0x2C0B));
  u32 stored = 0;
  for (const t_StoredMsgInfo& e : a_StoredMsgInfoTable) stored += e.s_mes.v_Inparam != 0;
  if (stored != LK_NB_STORED_MSG || gs_look.s_me.v_State != MCC_BSRP_S) state.SkipWithError("not waiting full");
  lk5_3DeleteAllStoredMsg();
}
BENCHMARK(BM_DispatchWhileWaitingWithTheStoreFull)->Unit(benchmark::kNanosecond);

void BM_ThousandInstructions(benchmark::State& state) {
  if (!Setup()) {
    state.SkipWithError("kernel set-up");
    return;
  }
  static std::vector<t_mcc> script;
  script.assign(999, t_mcc{MCC_TASK, SG_CALL, 1, 0, 0, nullptr, 0});
  script.push_back({MCC_EXIT, 0, 0, 0, 0, nullptr, 0});
  for (auto _ : state) lk2_12start_menu_edit_fsm(script.data(), nullptr);
  state.counters["instructions_per_s"] =
      benchmark::Counter(1000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThousandInstructions)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
