// Layer 1 camped on a virtual cell in the whole handset (RR's place taken
// by a process that drops what it gets): standby in virtual time as fast as
// possible. Each iteration is ten virtual minutes; the counters give the
// virtual hours per wall second, the wall seconds a virtual day takes, and
// the frame work apart for awake frames (frame interrupt, control loop,
// transfer to the DSP, results, the DSP stand-in, the tasks) and slept
// frames (deep sleep), each as frames per wall second, with the share of
// frames awake. The boot and the camping are outside the timing.
#include <benchmark/benchmark.h>

#include <chrono>

#include "hostdspair.h"
#include "hostsim.h"
#include "l1abench.h"

namespace {

using namespace l1abench;

// Wall time and frames between frame ticks: an interval in which frames
// passed in deep sleep counts as slept (with the frame that woke), any
// other as awake.
struct FrameClock {
  std::chrono::steady_clock::time_point last;
  u64 last_frame = 0;
  u64 last_slept = 0;
  bool started = false;
  double awake_s = 0, slept_s = 0;
  u64 awake_frames = 0, slept_frames = 0;
} g_Clock;

void OnFrame(u64 vp_Frame) {
  FrameClock& c = g_Clock;
  const auto now = std::chrono::steady_clock::now();
  const u64 vl_Slept = hostchip_SleepFigures().v_FramesSlept;
  if (c.started) {
    const double s = std::chrono::duration<double>(now - c.last).count();
    if (vl_Slept != c.last_slept) {
      c.slept_s += s;
      c.slept_frames += vp_Frame - c.last_frame;
    } else {
      c.awake_s += s;
      c.awake_frames += vp_Frame - c.last_frame;
    }
  }
  c.started = true;
  c.last = now;
  c.last_frame = vp_Frame;
  c.last_slept = vl_Slept;
  hostdsp_FrameStart(vp_Frame);
}

// Camps on the default DCS cell, paging group 0, BS_PA_MFRMS as given, one
// GSM 900 neighbour.
bool Camp(harness::Handset& h, u8 vp_BsPaMfrms) {
  if (!BootWithoutRr(h)) return false;
  SendToL1(h, PH_IS_BCCH_REQ, Ph_IsBcchReq_t{871, {}});
  h.RunFor(3 * kSecond);
  Ph_IdleReq_t r{};
  r.Arfcn = 871;
  r.IdxBlocPch = 0;
  r.BsAgBlkRes = 1;
  r.CchCnfGrp = 1 << 5;
  r.BsPaMfrms = static_cast<u8>(vp_BsPaMfrms - 2);
  SendToL1(h, PH_IDLE_REQ, r);
  Ph_MultiCtxReq_t m{};
  m.NbOfCtx = 1;
  m.NewCtx = 1;
  m.CtxInfo[0] = {20, 1, 0};
  SendToL1(h, PH_MULTI_CTX_REQ, m);
  h.RunFor(30 * kSecond);
  return true;
}

// Arguments: BS_PA_MFRMS; 1 with a SIM card in the slot.
void BM_CampedStandby(benchmark::State& state) {
  hostsim::SimCard card{hostsim::DefaultProfile()};
  harness::Options o;
  if (state.range(1)) o.sim_card = &card;
  t_air_Cell n = hostair_DefaultCell();
  n.v_Carrier = 20;
  n.v_LevelDbm = -70;
  n.v_Bsic = 12;
  n.v_FnOffset = 4000;
  o.cells.push_back(n);
  harness::Handset h(o);
  if (!Camp(h, static_cast<u8>(state.range(0)))) {
    state.SkipWithError("boot did not reach the idle loop");
    return;
  }
  const u32 gds = L1Reports(h);
  g_Clock = {};
  hostchip_OnFrame(OnFrame);
  double virtual_h = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    h.RunFor(10 * kMinute);
    virtual_h += 10.0 / 60;
  }
  const double wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  hostchip_OnFrame(hostdsp_FrameStart);
  if (L1Reports(h) != gds) state.SkipWithError("layer 1 reported an error while camped");
  const FrameClock& c = g_Clock;
  state.counters["virtual_h"] = benchmark::Counter(virtual_h, benchmark::Counter::kIsRate);
  state.counters["day_s"] = virtual_h > 0 ? 24 * wall_s / virtual_h : 0;
  state.counters["awake_fps"] = c.awake_s > 0 ? c.awake_frames / c.awake_s : 0;
  state.counters["slept_fps"] = c.slept_s > 0 ? c.slept_frames / c.slept_s : 0;
  const u64 frames = c.awake_frames + c.slept_frames;
  state.counters["awake_pct"] = frames ? 100.0 * c.awake_frames / frames : 0;
}
BENCHMARK(BM_CampedStandby)
    ->ArgNames({"BS_PA_MFRMS", "sim"})
    ->Args({2, 0})
    ->Args({5, 0})
    ->Args({9, 0})
    ->Args({5, 1})->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
