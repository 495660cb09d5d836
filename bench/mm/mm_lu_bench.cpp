// A location update through the whole handset on a virtual cell whose
// network side the benchmark plays as the MSC: the cell's location area
// changes (LAC 1 and 2 in turn), MM updates, the network accepts with a
// TMSI and releases the channel, MM is idle and updated again. Timed from
// the LOCATION UPDATING REQUEST heard by the network to MM's idle state,
// in wall time; counters: virtual ms of that span and of the whole cycle.
#include <benchmark/benchmark.h>

#include <vector>

#include "harness.h"
#include "hostcellnet.h"
#include "hostsim.h"
#include "mma0int.h"
#include "rrm0int.h"
#include "rtke.h"

namespace {

using Bytes = std::vector<u8>;
constexpr u64 kSecond = 1'000'000'000ull;

const t_OperationDescriptor* State(u8 vp_Process) {
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(vp_Process, 0, &s);
  return s;
}

// An MM message of this type taken by the network since message vp_From.
bool Heard(u8 vp_Type, size_t vp_From) {
  const std::vector<t_air_NetMsg>& v = hostair_NetReceived(0);
  for (size_t i = vp_From; i < v.size(); ++i) {
    const t_air_NetMsg& m = v[i];
    if (!m.v_Sacch && m.v_Sapi == 0 && m.a_L3.size() >= 2 && (m.a_L3[0] & 0x0F) == 0x05 &&
        (m.a_L3[1] & 0x3F) == vp_Type)
      return true;
  }
  return false;
}

// The LAC of the cell's SI3 and SI4 (every TC that sends them).
void SetLac(u16 vp_Lac) {
  t_air_Cell* c = hostair_Cell(0);
  for (std::vector<u8>& b : c->a_Bcch) {
    if (b.size() < 10) continue;
    if (b[2] == 0x1B) b[8] = static_cast<u8>(vp_Lac >> 8), b[9] = static_cast<u8>(vp_Lac);
    if (b[2] == 0x1C) b[6] = static_cast<u8>(vp_Lac >> 8), b[7] = static_cast<u8>(vp_Lac);
  }
}

// The network's side of one update after its request: accept with a TMSI,
// the completion, the release; true once MM is idle and updated.
bool Update(harness::Handset& h, u16 vp_Lac, size_t* pp_From) {
  const Bytes accept = {0x05, 0x02, 0x00, 0xF1, 0x10, static_cast<u8>(vp_Lac >> 8), static_cast<u8>(vp_Lac),
                        0x17, 0x05, 0xF4, 0x8A, 0x5B, 0x00, static_cast<u8>(vp_Lac)};
  h.Inject([accept] { hostair_NetSend(0, 0, accept); });
  if (!h.RunUntil([pp_From] { return Heard(0x1B, *pp_From); }, 10 * kSecond)) return false;
  *pp_From = hostair_NetReceived(0).size();
  h.Inject([] { hostair_NetSend(0, 0, {0x06, 0x0D, 0x00}); });
  return h.RunUntil([] { return State(PROCESS_MM) == s_mm_IdleUpdated && State(PROCESS_RR) == s_rrm_Idl; },
                    20 * kSecond);
}

void BM_LocationUpdateOnVirtualCell(benchmark::State& state) {
  hostsim::SimCard card(hostsim::DefaultProfile());
  harness::Options o;
  o.sim_card = &card;
  harness::Handset h(o);
  if (!h.PowerOn()) {
    state.SkipWithError("boot did not reach the idle loop");
    return;
  }
  size_t from = 0;
  // The update of the power-on, answered without being timed.
  if (!h.RunUntil([&from] { return Heard(0x08, from); }, 60 * kSecond)) {
    state.SkipWithError("no first update");
    hostsim_InsertCard(nullptr);
    return;
  }
  from = hostair_NetReceived(0).size();
  if (!Update(h, 1, &from)) {
    state.SkipWithError("the first update did not end");
    hostsim_InsertCard(nullptr);
    return;
  }
  u16 lac = 1;
  double lu_virtual = 0, cycle_virtual = 0;
  for (auto _ : state) {
    state.PauseTiming();
    lac = lac == 1 ? 2 : 1;
    const u64 t0 = h.Now();
    const u16 vl_Lac = lac;
    h.Inject([vl_Lac] { SetLac(vl_Lac); });
    const bool vl_Asked = h.RunUntil([&from] { return Heard(0x08, from); }, 60 * kSecond);
    from = hostair_NetReceived(0).size();
    const u64 t1 = h.Now();
    state.ResumeTiming();
    if (!vl_Asked || !Update(h, lac, &from)) {
      state.SkipWithError("the update did not end");
      break;
    }
    lu_virtual += static_cast<double>(h.Now() - t1) / 1e6;
    cycle_virtual += static_cast<double>(h.Now() - t0) / 1e6;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["lu_virtual_ms"] = lu_virtual / n;
  state.counters["cycle_virtual_ms"] = cycle_virtual / n;
  hostsim_InsertCard(nullptr);
}
BENCHMARK(BM_LocationUpdateOnVirtualCell)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
