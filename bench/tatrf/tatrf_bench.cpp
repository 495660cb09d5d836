// Factory-test frame routine: one TDMA frame with a full eight-slot
// scenario running (DC offset, power, fixed-gain power, receive, two
// normal transmit bursts, an access burst, interference), the DSP results
// of the frame through the job control and the frame's hand-over to the
// DSP stand-in.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "bustest.h"
#include "din2ctl.h"
#include "dsp.h"
#include "dsptat.h"
#include "hostdsp.h"
#include "rtktestcore.h"
#include "tataudio.h"
#include "tatrf.h"

namespace {

// Aborts on a kernel error, so the run ends there instead of giving timings from a broken state.
void ReportError(u32 vp_Blocking, u32 vp_Code) {
  std::fprintf(stderr, "kernel error %u %08X\n", vp_Blocking, vp_Code);
  std::abort();
}

// Does nothing: Results() hands over the DSP results by calling the job control itself.
void NoHandler() {}

// Builds one slot's resource from zeroed storage and fills only the member that belongs to its
// type. The return id holds the kind in the high byte, the type from bit 4 and the slot in the low
// four bits, so a slot number must stay below 16. Slots lie 625 apart: slot 3 starts at 1875.
t_dsp_TatTypeRadioResource Slot(u16 vp_Type, u8 vp_Slot, u16 vp_Freq) {
  t_dsp_TatTypeRadioResource r{};
  r.type_resource = vp_Type;
  r.return_id = static_cast<u16>((vp_Type == DSP_TAT_DC_OFFSET || vp_Type == DSP_TAT_TX_NB || vp_Type == DSP_TAT_TX_AB
                                      ? TATRF_KIND_NONE
                                      : TATRF_KIND_POWER) << 8 |
                                 vp_Type << 4 | vp_Slot);
  t_dsp_TatRadioResource& u = r.s_dsp_TatRadioResource;
  const s16 vl_Start = static_cast<s16>(vp_Slot * 625);
  const u8 vl_Band = tat55_01FillFreqBand(vp_Freq);
  switch (vp_Type) {
    case DSP_TAT_DC_OFFSET: u.dc = {0, 0, vl_Start, vl_Band, 0}; break;
    case DSP_TAT_TX_NB: u.tx.Start = vl_Start, u.tx.Freq = vp_Freq, u.tx.FreqBand = vl_Band, u.tx.PwrLevel = 10; break;
    case DSP_TAT_TX_AB: u.rach.Start = vl_Start, u.rach.Freq = vp_Freq, u.rach.FreqBand = vl_Band, u.rach.PwrLevel = 10;
      break;
    case DSP_TAT_INTERFERENCE: u.interf.Start = vl_Start, u.interf.Freq = vp_Freq, u.interf.FreqBand = vl_Band; break;
    case DSP_TAT_POWER_FIXED_AGC:
      u.power_agc.Start = vl_Start, u.power_agc.Freq = vp_Freq, u.power_agc.FreqBand = vl_Band;
      break;
    // In this scenario both DSP_TAT_POWER and DSP_TAT_SINGLE_RX come here.
    default: u.power.Start = vl_Start, u.power.Freq = vp_Freq, u.power.FreqBand = vl_Band, u.power.BurstNumber = 2;
  }
  return r;
}

// The slots are written after the resets, and the status becomes running only when all eight are
// filled.
void Start() {
  rtktest_StartCore(ReportError);
  bustest_AttachProcessor();
  hostdsp_Reset();
  hostdsp_AttachBus();
  hostcpu_SetStatus(0);
  din2_9ResetDspResultIntTo(NoHandler);
  DSP7_0InitAll(2);
  dsp_StartState();
  tataudio_Reset();
  tatrf_Reset();
  tatf0_07FrameInitialization();
  t_dsp_TatRadioProgramming& p = *p_tatdsp_SlotResourceSaved;
  const u16 k_Types[8] = {DSP_TAT_DC_OFFSET, DSP_TAT_POWER, DSP_TAT_POWER_FIXED_AGC, DSP_TAT_TX_NB,
                          DSP_TAT_TX_NB,     DSP_TAT_TX_AB, DSP_TAT_SINGLE_RX,       DSP_TAT_INTERFERENCE};
  for (u8 s = 0; s < 8; ++s) p.a_dsp_TatTypeRadioResource[s] = Slot(k_Types[s], s, static_cast<u16>(30 + s));
  v_tatdsp_SlotCfg_Status = TATRF_STATUS_RUNNING;
  p_dsp_McTatExpect = tatf0_03Expect;
  p_tatrf_SendDspCommands = DSP0_3Send;
}

// The results the frame's jobs expect.
void Results() {
  // The expected count is read once per queue, before its first job is handled, so later changes
  // to it do not shorten the loop.
  for (u8 q = 0; q < DSP_NB_QUEUES; ++q)
    for (u8 k = tatrf_ExpectedCount(q); k > 0; --k) {
      a_Dsp_JobResult[q].words[0] = static_cast<u16>(-400);
      v_dsp_QueueId = q;
      tatf0_02JobControl();
    }
}

void BM_FrameWithEightSlotScenario(benchmark::State& state) {
  Start();
  u32 i = 0;
  for (auto _ : state) {
    tatf0_06DspFrameTreatment();
    Results();
    // True on every 1024th frame; this upkeep is timed too, but spread over 1024 frames.
    if ((++i & 1023) == 0) {
      hostdsp_ClearRecords();
      hostdsp_Written();
    }
  }
}
BENCHMARK(BM_FrameWithEightSlotScenario);

}  // namespace

BENCHMARK_MAIN();
