// Naming the registered network as each registration indication does: a
// network in the last country of the main table, one in no row (every row
// of both tables read), one of the three-digit table; and the manual
// selection list of 20 networks without PNN names.
#include <benchmark/benchmark.h>

#include "fixture.h"
#include "netint.h"
#include "rtkmsgtest.h"

namespace {

void BM_NameLookup(benchmark::State& state) {
  const s_Plmn& last = ga_gui_PLMNTable[NET_PLMN_ROWS - 1];
  const s_Plmn_ForUSA& us = ga_gui_PLMNTable_ForUSA[NET_PLMN_USA_ROWS - 1];
  const u16 mcc[3] = {last.v_CountryCode, 0x64F0, us.v_CountryCode};
  const u16 mnc[3] = {last.v_NetworkCode, 0x99, us.v_NetworkCode};
  const int k = static_cast<int>(state.range(0));
  char name[NET_NAME_SIZE];
  for (auto _ : state) {
    net_NetworkName(mcc[k], mnc[k], 3, name, sizeof name);
    benchmark::DoNotOptimize(name);
  }
  state.SetLabel(k == 0 ? "last row" : k == 1 ? "no row" : "three-digit row");
}
BENCHMARK(BM_NameLookup)->Arg(0)->Arg(1)->Arg(2);

void BM_SelectionList(benchmark::State& state) {
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  net0_0init();
  AvailPlmnList.NbList = NET_MAX_AVAIL_LIST;
  for (u8 i = 0; i < NET_MAX_AVAIL_LIST; ++i) {
    const s_Plmn& r = ga_gui_PLMNTable[(i * 97) % NET_PLMN_ROWS];
    AvailPlmnList.AvailPlmnInfo[i] = {r.v_CountryCode, static_cast<u16>(i % 2 != 0 ? 0x99 : r.v_NetworkCode), {}};
  }
  for (auto _ : state) {
    net1_6BuildSelectionList();
    benchmark::DoNotOptimize(temp_StrPLMN);
  }
}
BENCHMARK(BM_SelectionList);

}  // namespace

BENCHMARK_MAIN();
