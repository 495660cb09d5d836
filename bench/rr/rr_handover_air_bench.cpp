// Non-synchronised handovers back and forth between two virtual cells, in
// the whole handset: RR, LAPDm and the real layer 1 against the cells'
// network side (HANDOVER COMMAND on the serving cell's channel, PHYSICAL
// INFORMATION from the target, HANDOVER COMPLETE there). Wall time per
// handover from a TCH/F to a TCH/F; counters: the interruption in frames
// (the last normal burst the handset sent on the old channel to the first
// on the new), the handover access bursts sent, and the interruption of
// the first handover, from the SDCCH. Boot, camping, the connection and the wait
// for the neighbour's report are outside the timing.
#include <benchmark/benchmark.h>

#include <vector>

#include "harness.h"
#include "hostcellnet.h"
#include "hostdspair.h"
#include "rrbenchmm.h"
#include "rrmcells.h"

namespace {

using namespace rrbenchmm;

t_air_Cell Cell(u16 arfcn, u8 bsic, u16 cell_id, s16 dbm) {
  rrmcells::VCell v{arfcn, 0, bsic, 1, cell_id, {871, 875}};
  t_air_Cell c = hostair_DefaultCell();
  c.v_Carrier = arfcn;
  c.v_Bsic = bsic;
  c.v_LevelDbm = dbm;
  for (auto& b : c.a_Bcch) b.clear();
  c.a_Bcch[0] = rrmcells::Si1(v);
  c.a_Bcch[1] = c.a_Bcch[4] = c.a_Bcch[5] = rrmcells::Si2(v);
  c.a_Bcch[2] = c.a_Bcch[6] = rrmcells::Si3(v);
  c.a_Bcch[3] = c.a_Bcch[7] = rrmcells::Si4(v);
  return c;
}

std::vector<u8> Command(const t_air_Cell& to, const t_air_Chan& c, u8 ref) {
  const std::vector<u8> ia = hostair_ImmediateAssignment(c, to.v_Carrier, 0, 0);
  return {0x06, 0x2B, static_cast<u8>((to.v_Carrier >> 8) << 6 | (to.v_Bsic & 0x3F)), static_cast<u8>(to.v_Carrier),
          ia[4], ia[5], ia[6], ref, 0x05};
}

// Whether a MEASUREMENT REPORT from message vp_From on lists a neighbour.
bool NeighbourReported(u16 cell, size_t vp_From) {
  const auto& got = hostair_NetReceived(cell);
  for (size_t i = vp_From; i < got.size(); ++i) {
    const std::vector<u8>& m = got[i].a_L3;
    if (!got[i].v_Sacch || m.size() < 6 || m[0] != 0x06 || m[1] != 0x15) continue;
    const int n = (m[4] & 1) << 2 | m[5] >> 6;
    if (n > 0 && n < 7) return true;
  }
  return false;
}

bool Took(u16 cell, size_t vp_From, u8 vp_Type) {
  const auto& got = hostair_NetReceived(cell);
  for (size_t i = vp_From; i < got.size(); ++i)
    if (!got[i].v_Sacch && got[i].a_L3.size() >= 2 && got[i].a_L3[0] == 0x06 && got[i].a_L3[1] == vp_Type) return true;
  return false;
}

void BM_HandoverBetweenVirtualCells(benchmark::State& state) {
  harness::Options o;
  t_air_Cell other = Cell(875, 5, 0x0875, -70);
  other.v_FnOffset = 1000;
  other.v_QbOffset = 1900;
  o.cells = {Cell(871, 63, 0x1B39, -60), other};
  harness::Handset h(o);
  if (!h.PowerOn()) {
    state.SkipWithError("boot did not reach the idle loop");
    return;
  }
  g_Previous = p_RtkProcessTracePoint2;
  p_RtkProcessTracePoint2 = Watch;
  g_Seen = {};
  h.Inject(ActReq);
  if (!h.RunUntil([] { return g_Seen.v_Camped; }, 30'000'000'000ull)) {
    p_RtkProcessTracePoint2 = g_Previous;
    state.SkipWithError("no RR_ACT_CNF");
    return;
  }
  h.RunFor(2'000'000'000ull);
  h.Inject(EstReq);
  if (!h.RunUntil([] { return g_Seen.v_Confirmed; }, 5'000'000'000ull)) {
    p_RtkProcessTracePoint2 = g_Previous;
    state.SkipWithError("no RR_ESTABLISH_CNF");
    return;
  }
  const t_air_Chan targets[2] = {{AIR_CH_TCHF, 0, 2, 7, 0, 5}, {AIR_CH_TCHF, 0, 1, 5, 1, 5}};
  u16 serving = 0;
  size_t vl_Reports = 0;
  double gap = 0, bursts = 0;
  u8 ref = 0x40;
  // One handover to the other cell: its interruption in frames and access
  // bursts; false when it did not complete.
  auto Handover = [&](bool vp_Timed, u64* pp_Gap, u32* pp_Bursts) {
    const u16 to = static_cast<u16>(1 - serving);
    if (!h.RunUntil([&] { return NeighbourReported(serving, vl_Reports); }, 30'000'000'000ull)) return false;
    const u64 vl_From = hostdsp_RadioJobs().empty() ? 0 : hostdsp_RadioJobs().back().v_Frame;
    const size_t vl_Taken = hostair_NetReceived(to).size();
    const t_air_Chan target = targets[to];
    const std::vector<u8> cmd = Command(*hostair_Cell(to), target, ++ref);
    if (vp_Timed) state.ResumeTiming();
    h.Inject([&] {
      hostair_NetHandover(to, target, ref);
      hostair_NetSend(serving, 0, cmd);
    });
    const bool ok = h.RunUntil([&] { return Took(to, vl_Taken, 0x2C); }, 5'000'000'000ull);
    if (vp_Timed) state.PauseTiming();
    if (!ok) return false;
    // The last normal burst on the old carrier, the first on the new
    // (speech or signalling, as the DSP ran them); access bursts between.
    const u16 vl_Old = hostair_Cell(serving)->v_Carrier, vl_New = hostair_Cell(to)->v_Carrier;
    u64 vl_LastOld = 0, vl_FirstNew = 0;
    *pp_Bursts = 0;
    for (const t_hostdsp_RadioJob& j : hostdsp_RadioJobs()) {
      if (!j.v_Tx || j.v_Frame < vl_From || j.v_Carrier != vl_New) continue;
      if (j.v_DataLength == 2) {
        ++*pp_Bursts;
      } else if (vl_FirstNew == 0) {
        vl_FirstNew = j.v_Frame;
      }
    }
    for (const t_hostdsp_RadioJob& j : hostdsp_RadioJobs())
      if (j.v_Tx && j.v_DataLength != 2 && j.v_Carrier == vl_Old && j.v_Frame < vl_FirstNew) vl_LastOld = j.v_Frame;
    *pp_Gap = vl_FirstNew - vl_LastOld;
    h.Inject([serving] { hostair_NetDrop(serving); });
    vl_Reports = hostair_NetReceived(to).size();
    serving = to;
    return true;
  };
  u64 vl_Gap = 0;
  u32 vl_Bursts = 0;
  // From the SDCCH to the other cell's TCH/F, outside the timing; then
  // TCH/F to TCH/F back and forth.
  if (!Handover(false, &vl_Gap, &vl_Bursts)) {
    p_RtkProcessTracePoint2 = g_Previous;
    state.SkipWithError("the first handover did not complete");
    return;
  }
  const double vl_FirstGap = static_cast<double>(vl_Gap);
  for (auto _ : state) {
    state.PauseTiming();
    const bool ok = Handover(true, &vl_Gap, &vl_Bursts);
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("a handover did not complete");
      break;
    }
    gap += static_cast<double>(vl_Gap);
    bursts += vl_Bursts;
  }
  state.counters["sdcch_interruption_frames"] = vl_FirstGap;
  p_RtkProcessTracePoint2 = g_Previous;
  const double n = static_cast<double>(state.iterations());
  state.counters["interruption_frames"] = gap / n;
  state.counters["access_bursts"] = bursts / n;
}
BENCHMARK(BM_HandoverBetweenVirtualCells)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
