// A settings screen's change down to its stored block (the backlight
// screen: the choice, its copy, the store write and the light request),
// and one item read and write by id. Each save hands the block to the
// parameter store's task; the bytes it hands over per change are counted.
#include <benchmark/benchmark.h>

#include <cstring>

#include "fixture.h"
#include "hfd0int.h"
#include "hfda.h"
#include "hfdfmm.h"
#include "rtkmsgtest.h"
#include "settings.h"

namespace {

u64 g_SavedBytes;

void Start(benchmark::State& state) {
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  set0_0init();
}

void Task(u16 vp_Code, u16 a3 = 0) {
  const t_mcc m = {MCC_TASK, SG_SET, vp_Code, a3, 0, nullptr, 0};
  set0_5task(&m);
}

void BM_BacklightScreenChange(benchmark::State& state) {
  Start(state);
  g_SavedBytes = 0;
  u16 choice = 0;
  for (auto _ : state) {
    choice = static_cast<u16>((choice + 1) % 5);
    Task(16, choice);
    Task(20);
    Task(10, 22);
    const t_mcc m = {MCC_BS, SG_SET, 1, 0, 0, nullptr, 0};
    set0_1bs(&m);
  }
  state.counters["stored bytes per change"] =
      benchmark::Counter(static_cast<double>(g_SavedBytes) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_BacklightScreenChange);

void BM_RingVolumeScreenChange(benchmark::State& state) {
  Start(state);
  g_SavedBytes = 0;
  for (auto _ : state) {
    Task(55);
    Task(57);
    Task(59);
  }
  state.counters["stored bytes per change"] =
      benchmark::Counter(static_cast<double>(g_SavedBytes) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RingVolumeScreenChange);

void BM_ItemRead(benchmark::State& state) {
  Start(state);
  const u8 id = static_cast<u8>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(*set1_0read_eeprom(id));
}
BENCHMARK(BM_ItemRead)->Arg(0)->Arg(19);

void BM_ItemWrite(benchmark::State& state) {
  Start(state);
  const u8 id = static_cast<u8>(state.range(0));
  u8 v = 0;
  for (auto _ : state) {
    v = static_cast<u8>(v + 1);
    set1_1write_eeprom(id, &v);
  }
}
BENCHMARK(BM_ItemWrite)->Arg(0)->Arg(19);

}  // namespace

// The parameter store's task and the light process do not run here: their
// messages are counted and handed back to the pools.
u16 Rtk05_2SendMsgToProcess(t_ProcessIdentity, t_ProcessIdentity, t_OperationType vp_Op, t_MsgHeader* pp_Msg) {
  if (vp_Op == MOBI_FMM_SAVE_BLOCKNAME_RAM_REQ) {
    const auto* r = reinterpret_cast<const t_fmm_SaveBlockNameRamReq*>(pp_Msg);
    g_SavedBytes += hfd_RowOf(r->v_BlockName).v_BlockLength;
    RtkReleaseMemory(rtk_U32ToPtr<void>(r->p_DataToWrite));
  }
  RtkReleaseMemory(pp_Msg);
  return RTK_OK;
}

BENCHMARK_MAIN();
