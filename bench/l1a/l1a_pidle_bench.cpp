// Packet idle standby on virtual cells in the whole handset (RR's place
// taken by a process that drops what it gets), against GSM idle on the
// same cell: virtual seconds per wall second, and the share of frames
// awake. Each iteration is ten virtual minutes; boot and camping are
// outside the timing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "l1abench.h"

namespace {

using namespace l1abench;

enum Mode { GSM_IDLE, PACKET_IDLE_51, PACKET_IDLE_52 };

// The cell: SI13 in TC 4; with PDCHs, the PBCCH on timeslot 3 (PRP 4, two
// high- and three low-rate PSI) and the PCCCH on 5.
t_air_Cell Cell() {
  t_air_Cell c = hostair_GprsCell();
  c.v_PdchTs = 1u << 3 | 1u << 5;
  c.v_PbcchTs = 3;
  c.v_Prp = 4;
  c.a_Psi1 = {0x40, 0xC4};
  c.a_PsiHr.assign(2, {0x40, 0xC8});
  c.a_PsiLr.assign(3, {0x40, 0xCC});
  return c;
}

bool Camp(harness::Handset& h, Mode vp_Mode) {
  if (!BootWithoutRr(h)) return false;
  SendToL1(h, PH_IS_BCCH_REQ, Ph_IsBcchReq_t{871, {}});
  h.RunFor(3 * kSecond);
  const t_l1a_CCCH_Desc sl_Ccch = {1, 1 << 5, 3, 0};  // combined, BS_PA_MFRMS 5
  t_l1a_SplitPagingParam sl_Split{};
  sl_Split.Split_PG_Cycle = 64;
  sl_Split.PagingBitMap[5] = 1u << 2;
  switch (vp_Mode) {
    case GSM_IDLE: {
      Ph_IdleReq_t r{};
      r.Arfcn = 871;
      r.BsAgBlkRes = 1;
      r.CchCnfGrp = 1 << 5;
      r.BsPaMfrms = 3;
      SendToL1(h, PH_IDLE_REQ, r);
      break;
    }
    case PACKET_IDLE_51: {
      t_l1a_Ph_PackIdle51Req r{};
      r.Arfcn = 871;
      r.CCCH_Desc = sl_Ccch;
      r.SplitPagingParam = sl_Split;
      r.SI_Decoding = {0x200, 1, 0};
      SendToL1(h, PH_PACK_IDLE_51_REQ, r);
      break;
    }
    case PACKET_IDLE_52: {
      t_l1a_Ph_PackIdle52Req r{};
      r.Arfcn = 871;
      r.CCCH_Desc = sl_Ccch;
      r.SplitPagingParam = sl_Split;
      r.SplitPagingParam.PagingBitMap[5] = 1u << 4;
      r.PSI_Param = {3, 2, 3, 0};
      r.PSI_Decoding = {1, 0, 0, {}};
      r.TimeSlot_PBCCH = 3;
      r.TimeSlot_PCCCH = 5;
      r.FreqAlloc_PBCCH.NbFreq = r.FreqAlloc_PCCCH.NbFreq = 1;
      r.FreqAlloc_PBCCH.FreqBand = r.FreqAlloc_PCCCH.FreqBand = 4;
      r.FreqAlloc_PBCCH.MA[0] = r.FreqAlloc_PCCCH.MA[0] = 871;
      r.GlobalPowerControlParam.N_AVG_I = 4;
      SendToL1(h, PH_PACK_IDLE_52_REQ, r);
      break;
    }
  }
  h.RunFor(30 * kSecond);
  return true;
}

void BM_PacketIdleStandby(benchmark::State& state) {
  harness::Options o;
  o.cells = {Cell()};
  harness::Handset h(o);
  if (!Camp(h, static_cast<Mode>(state.range(0)))) {
    state.SkipWithError("boot did not reach the idle loop");
    return;
  }
  const u32 gds = L1Reports(h);
  const u64 vl_Slept = hostchip_SleepFigures().v_FramesSlept;
  const u64 vl_Frames = hostchip_FrameCount();
  double virtual_s = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    h.RunFor(10 * kMinute);
    virtual_s += 600;
  }
  const double wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (L1Reports(h) != gds) {
    char vl_Text[160];
    int n = std::snprintf(vl_Text, sizeof vl_Text, "layer 1 reported an error while camped:");
    for (u32 j = h.GdCount() > 4 ? h.GdCount() - 4 : 0; j < h.GdCount() && n > 0 && n < 140; ++j)
      n += std::snprintf(vl_Text + n, sizeof vl_Text - n, " 0x%08X", h.Gd(j).v_Code);
    state.SkipWithError(vl_Text);
  }
  const u64 frames = hostchip_FrameCount() - vl_Frames;
  state.counters["virtual_s_per_s"] = wall_s > 0 ? virtual_s / wall_s : 0;
  state.counters["awake_pct"] =
      frames ? 100.0 * static_cast<double>(frames - (hostchip_SleepFigures().v_FramesSlept - vl_Slept)) / frames : 0;
}
BENCHMARK(BM_PacketIdleStandby)
    ->ArgName("mode")  // 0 GSM idle, 1 packet idle 51 (split cycle 64), 2 packet idle 52
    ->Arg(GSM_IDLE)
    ->Arg(PACKET_IDLE_51)
    ->Arg(PACKET_IDLE_52)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
