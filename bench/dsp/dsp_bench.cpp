// DSP interface hot paths: the end-of-frame transfer of an empty frame and
// of a busy idle frame, the result treatment per message, one normal-burst
// receive job.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "bustest.h"
#include "din2ctl.h"
#include "dspcmd.h"
#include "hostdsp.h"
#include "rtktestcore.h"

namespace {

void ReportError(u32 vp_Blocking, u32 vp_Code) {
  std::fprintf(stderr, "kernel error %u %08X\n", vp_Blocking, vp_Code);
  std::abort();
}

void NoHandler() {}

void Start() {
  rtktest_StartCore(ReportError);
  bustest_AttachProcessor();
  hostdsp_Reset();
  hostdsp_AttachBus();
  hostcpu_SetStatus(0);
  din2_9ResetDspResultIntTo(NoHandler);
  DSP7_0InitAll(2);
  dsp_StartState();
}

// The stand-in keeps what it was handed; its records are dropped now and then.
void Forget(u32 i) {
  if ((i & 1023) != 0) return;
  hostdsp_ClearRecords();
  hostdsp_Written();
}

t_dsp_RxParam Rx(u16 vp_Freq, s16 vp_Start) {
  t_dsp_RxParam p{};
  p.Freq = vp_Freq;
  p.Start = vp_Start;
  p.Agc = -160;
  return p;
}

void BM_SendEmptyFrame(benchmark::State& state) {
  Start();
  u32 i = 0;
  for (auto _ : state) {
    DSP0_3Send();
    Forget(++i);
  }
}
BENCHMARK(BM_SendEmptyFrame);

// A paging burst and four neighbour measurements.
void BM_SendBusyIdleFrame(benchmark::State& state) {
  Start();
  u32 i = 0;
  for (auto _ : state) {
    t_dsp_RxParam nb = Rx(62, 100);
    DSP5_1CtrlRxNormalBurst(&nb);
    for (u16 k = 0; k < 4; ++k) {
      t_dsp_RxParam pm = Rx(static_cast<u16>(512 + 7 * k), static_cast<s16>(1400 + 625 * k));
      DSP1_0CtrlPowerMeasure(&pm);
    }
    DSP0_3Send();
    Forget(++i);
  }
}
BENCHMARK(BM_SendBusyIdleFrame);

void BM_ResultTreatmentPerMessage(benchmark::State& state) {
  Start();
  enum : u32 { BATCH = 64 };
  for (auto _ : state) {
    state.PauseTiming();
    for (u32 k = 0; k < BATCH; ++k) hostdsp_Queue({0x8107, 0x0301, 0x4038, 1, 2, 3, 4});
    state.ResumeTiming();
    DSP0_4ResultTreatment();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * BATCH);
}
BENCHMARK(BM_ResultTreatmentPerMessage);

void BM_NormalBurstReceiveJob(benchmark::State& state) {
  Start();
  for (auto _ : state) {
    t_dsp_RxParam nb = Rx(62, 100);
    DSP5_1CtrlRxNormalBurst(&nb);
    p_dsp_TxBuffPtr = dsp_TxHalf() + DSP_RAMP_SLOT;
  }
}
BENCHMARK(BM_NormalBurstReceiveJob);

}  // namespace

BENCHMARK_MAIN();
