// DSP interface hot paths: the end-of-frame transfer of an empty frame and
// of a busy idle frame, the result treatment per message, one normal-burst
// receive job.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "bustest.h"
#include "din2ctl.h"
#include "dspcmd.h"
#include "hostair.h"
#include "hostdsp.h"
#include "hostdspair.h"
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

// The DSP stand-in's cost of one camped-idle frame on the default cell: a
// CCCH burst with its decode and four power measurements taken, run and
// answered (items: result messages).
void BM_StandInIdleFrame(benchmark::State& state) {
  Start();
  hostair_ResetCells();
  hostair_AddCell(hostair_DefaultCell());
  hostdsp_SetAir(hostair_Cells());
  t_dsp_RxParam nb = Rx(871, 0);
  nb.BurstNumber = 3;
  nb.CCH_decoder = true;
  DSP5_1CtrlRxNormalBurst(&nb);
  for (u16 k = 0; k < 4; ++k) {
    t_dsp_RxParam pm = Rx(static_cast<u16>(512 + 7 * k), static_cast<s16>(1400 + 625 * k));
    DSP1_0CtrlPowerMeasure(&pm);
  }
  *p_dsp_TxBuffPtr++ = 0x2101;
  const std::vector<u16> list(static_cast<const u16*>(dsp_TxHalf() + DSP_RAMP_SLOT),
                              static_cast<const u16*>(p_dsp_TxBuffPtr));
  u64 frame = 0;
  for (auto _ : state) {
    hostdsp_TakeCommands(list.data(), static_cast<u32>(list.size()));
    hostdsp_FrameStart(++frame * 51 + 9);  // a CCCH block's last burst each time
    hostdsp_FrameEnd();
    while (hostdsp_Waiting()) hostdsp_Read16(HOSTDSP_READ);
    Forget(static_cast<u32>(frame));
    if ((frame & 1023) == 0) hostdsp_ClearRadioJobs();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 5);
  hostdsp_SetAir(nullptr);
}
BENCHMARK(BM_StandInIdleFrame);

}  // namespace

BENCHMARK_MAIN();
