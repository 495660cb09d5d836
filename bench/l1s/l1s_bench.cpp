// Synchronous part's hot paths: one frame of the control loop in null
// mode and camped in GSM idle, a slept frame, an expectation appended and
// read back, and the pseudo-random hopping generator against the
// standard's formula with its divisions.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "bustest.h"
#include "dpw.h"
#include "hostdsp.h"
#include "l1s.h"
#include "l1t.h"
#include "rtkpool.h"
#include "rtktestcore.h"

namespace {

void ReportError(u32 vp_Blocking, u32 vp_Code) {
  std::fprintf(stderr, "kernel error %u %08X\n", vp_Blocking, vp_Code);
  std::abort();
}

void Start() {
  rtktest_StartCore(ReportError);
  bustest_AttachProcessor();
  hostdsp_Reset();
  hostdsp_AttachBus();
  Rtk50_0StartPools();
  hostcpu_SetStatus(0);
  l1s7_0InitGlobal();
  l1t0_4InitTrace();
  v_dpw_FrameInterruptInSleep = 1;
}

void BM_NullModeFrame(benchmark::State& state) {
  Start();
  s_l1s_Gl.mode = L1S_MODE_NULL;
  for (auto _ : state) l1s58_9TdmaInterrupt();
  benchmark::DoNotOptimize(s_l1s_Gl.fn);
}
BENCHMARK(BM_NullModeFrame);

// Camped in GSM idle: paging every 102 frames with 7 of 16 BA carriers
// measured, system information, reports. Each iteration is one frame
// interrupt with the handset kept awake (the results are taken as if
// treated, items: frames).
void BM_IdleCampedFrame(benchmark::State& state) {
  Start();
  for (u8 k = 0; k < 16; ++k) s_l1s_Gl.BaFreq[k] = static_cast<u16>(512 + 7 * k);
  s_l1s_Gl.ba_indexMax = s_l1s_Gl.ba_length = 16;
  s_l1s_Gl.mode = L1S_MODE_NULL;
  t_mode_idle_req& r = a_l1s_BufMode.mode_idle_req;
  r = {};
  r.paging_param = {2, 0, 3, 1, 0, 1};
  r.agc_arfcn = {871, -120};
  r.sys_data = {1, 0x1F};
  l1s1_3IdleInit();
  for (auto _ : state) {
    l1s58_9TdmaInterrupt();
    for (u8 q = 0; q < L1S_NB_RINGS; ++q) {
      s_l1s_Gl.rret[q] = s_l1s_Gl.wret[q];
      s_l1s_Gl.rdebug[q] = s_l1s_Gl.wdebug[q];
    }
    v_dpw_FrameInterruptInSleep = 1;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_IdleCampedFrame);

// A frame the sleep driver takes while layer 1 sleeps (items: frames).
void BM_IdleSleptFrame(benchmark::State& state) {
  Start();
  for (auto _ : state) {
    v_dpw_AskedSleepTime = 0x7FFF;
    dpw0_3L1SleepMode();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_IdleSleptFrame);

void BM_ExpectAppendAndRead(benchmark::State& state) {
  Start();
  t_dsp_RxParam p{};
  p.QueueType = 3;
  s_l1s_Gl.QueueType = 3;
  for (auto _ : state) {
    l1s56_17L1sExpect(12, &p);
    benchmark::DoNotOptimize(l1s60_1GetExpectCode());
    l1s58_10CheckWraparound();
  }
}
BENCHMARK(BM_ExpectAppendAndRead);

t_ma HoppingList(u16 n) {
  t_ma ma{};
  ma.maio = 3;
  ma.hsn = 41;
  ma.length = n;
  for (u16 i = 0; i < n; ++i) ma.ma[i] = static_cast<u16>(512 + i);
  return ma;
}

// Frames spread over T1, T2 and T3.
void NextFrame() {
  s_l1s_Gl.fn = (s_l1s_Gl.fn + 1327) % L1_HYPERFRAME;
  s_l1s_Gl.fn_mod42432 = static_cast<u16>(s_l1s_Gl.fn % L1_FN_MOD);
  l1s6_14SetT123();
}

void BM_PermHopTable(benchmark::State& state) {
  Start();
  const t_ma ma = HoppingList(static_cast<u16>(state.range(0)));
  l1s8_0HoppingInit(&ma);
  for (auto _ : state) {
    NextFrame();
    benchmark::DoNotOptimize(l1s6_10CalcPermHop());
  }
}
BENCHMARK(BM_PermHopTable)->Arg(5)->Arg(64);

// The standard's formula as written, with its divisions.
u16 DividingPermHop(const t_ma& ma) {
  const t_seq_global& g = s_l1s_Gl;
  const u16 n = static_cast<u16>(ma.length);
  u32 nbin = 0;
  while ((1u << nbin) <= n) ++nbin;
  const u32 m = g.t2 + a_l1s_RnTable[(ma.hsn ^ (g.t1 % 64)) + g.t3];
  const u32 mp = m % (1u << nbin), tp = g.t3 % (1u << nbin);
  const u32 s = mp < n ? mp : (mp + tp) % n;
  return ma.ma[(s + ma.maio) % n];
}

void BM_PermHopDividing(benchmark::State& state) {
  Start();
  const t_ma ma = HoppingList(static_cast<u16>(state.range(0)));
  benchmark::DoNotOptimize(&ma);
  for (auto _ : state) {
    NextFrame();
    benchmark::DoNotOptimize(DividingPermHop(ma));
  }
}
BENCHMARK(BM_PermHopDividing)->Arg(5)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
