// Cell selection from RR_ACT_REQ to RR_ACT_CNF over the real layer 1 and the
// DSP stand-in's virtual cells, in the whole handset: the wanted cell alone,
// and with 11 stronger cells of another PLMN. Wall time per selection; the
// virtual seconds it took as a counter. The boot is outside the timing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "harness.h"
#include "hfda.h"
#include "rrm0int.h"
#include "rrmcells.h"
#include "rtke.h"
#include "rtkmsg.h"

namespace {

bool g_Confirmed;
void (*g_Previous)(t_MsgHeader*);

// Runs as the kernel's message trace hook. The sender is checked so that only a confirmation from
// RR ends the wait, and a hook installed earlier still gets the message.
void Watch(t_MsgHeader* m) {
  if (m->v_OperationType == RR_ACT_CNF && rtk_IdentityProcess(m->s_Transmitter) == PROCESS_RR) g_Confirmed = true;
  if (g_Previous) g_Previous(m);
}

t_air_Cell Cell(u16 arfcn, u8 mnc, s16 dbm) {
  rrmcells::VCell v{arfcn, 0, 63, 1, 0x1B39, {arfcn}};
  v.mnc = mnc;
  t_air_Cell c = hostair_DefaultCell();
  c.v_Carrier = arfcn;
  c.v_LevelDbm = dbm;
  // The default cell's own blocks are dropped first. The index follows the GSM cycle of eight BCCH
  // multiframes, so SI3 and SI4 appear twice, four apart, and entries 4 and 5 stay empty.
  for (auto& b : c.a_Bcch) b.clear();
  c.a_Bcch[0] = rrmcells::Si1(v);
  c.a_Bcch[1] = rrmcells::Si2(v);
  c.a_Bcch[2] = c.a_Bcch[6] = rrmcells::Si3(v);
  c.a_Bcch[3] = c.a_Bcch[7] = rrmcells::Si4(v);
  return c;
}

void ActReq() {
  rtk_PutBe32(s_hee_SetupParam + 12, 1u << 15 | 1u << 14);
  T_rr_act_req r{};
  r.imsi.length = 8;
  const u8 imsi[8] = {0x09, 0x10, 0x10, 0, 0, 0, 0, 0x10};
  std::memcpy(r.imsi.imsi_con, imsi, 8);
  // The last octet, 0x10, equals the mnc of the cell on 871; the stronger cells carry 0x20 and do
  // not match.
  r.sel_plmn = {{0x00, 0xF1}, 0x10};
  r.ms_mode = 1;
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(sizeof(t_MsgHeader) + sizeof r));
  m->v_Length = sizeof(t_MsgHeader) + sizeof r;
  m->v_OperationType = RR_ACT_REQ;
  m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_MM);
  m->s_Receiver = rtk_MakeIdentity(0, PROCESS_RR);
  std::memcpy(m + 1, &r, sizeof r);
  Rtk05_10SendFilledMsgToProcess(m);
}

void BM_SelectionOnVirtualCells(benchmark::State& state) {
  harness::Options o;
  o.cells = {Cell(871, 0x10, -60)};
  // Arg 12 adds 11 cells on carriers 704 to 744, each 10 dB above the wanted one; Arg 1 adds none.
  for (u16 i = 1; i < state.range(0); ++i) o.cells.push_back(Cell(static_cast<u16>(700 + 4 * i), 0x20, -50));
  harness::Handset h(o);
  double virtual_s = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!h.PowerOn()) {
      state.SkipWithError("boot did not reach the idle loop");
      return;
    }
    g_Confirmed = false;
    g_Previous = p_RtkProcessTracePoint2;
    p_RtkProcessTracePoint2 = Watch;
    const u64 start = h.Now();
    state.ResumeTiming();
    h.Inject(ActReq);
    // Virtual time is in nanoseconds, so the limit is 120 virtual seconds.
    const bool ok = h.RunUntil([] { return g_Confirmed; }, 120'000'000'000ull);
    state.PauseTiming();
    // Restored ahead of the error return as well: were Watch left installed, a later pass could
    // save it as g_Previous and Watch would call itself without end.
    p_RtkProcessTracePoint2 = g_Previous;
    if (!ok) {
      state.SkipWithError("no RR_ACT_CNF");
      return;
    }
    virtual_s += (h.Now() - start) / 1e9;
    state.ResumeTiming();
  }
  state.counters["virtual_s"] = virtual_s / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SelectionOnVirtualCells)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
