// LLC frames per frame: a GMM message made a UI frame with its FCS (the
// DSP stand-in's check sequence), and a received UI frame classified, its
// counter and cipher input computed, its FCS checked and its duplicate mark
// set, as LLC management routes it.
#include <benchmark/benchmark.h>

#include <cstring>

#include "hostdsp.h"
#include "llm0int.h"

namespace {

u8 g_Frame[LLC_OWN_FRAME_OFFSET + 3 + 40 + 3];
const u8 ka_Attach[] = {0x08, 0x01, 0x02, 0xE5, 0xE0, 0x01, 0x0A, 0x00, 0x05, 0xF4, 0x12, 0x34, 0x56, 0x78,
                        0x00, 0xF1, 0x10, 0x00, 0x01, 0x05, 0x19, 0x33, 0x57, 0x00, 0x40};

void BM_UplinkUIFrameWithFcs(benchmark::State& st) {
  t_llm c{};
  const u16 n = sizeof ka_Attach + 6;
  for (auto _ : st) {
    u8* f = g_Frame + LLC_OWN_FRAME_OFFSET;
    std::memcpy(f + 3, ka_Attach, sizeof ka_Attach);
    f[0] = llc01_Address(0, 1);
    llc01_WriteUIControl(f + 1, c.v_VU, 0, 1);
    llc01_01WriteHead(g_Frame, 0, n, LLC_OWN_FRAME_OFFSET);
    t_dsp_LLCParam p{};
    llc03_05FillRequest(&p, f, 1, llc03_04FcsBytes(false, n), 0, n, false, LLC_KIND_UI, 0, 1, 3, c.v_VU,
                        c.v_OC_UI_Up);
    const u32 fcs = hostdsp_Fcs(f, p.v_NbFCSBytes);
    for (int i = 0; i < 3; ++i) f[n - 3 + i] = static_cast<u8>(fcs >> (8 * i));
    c.v_VU = static_cast<u16>((c.v_VU + 1) & 511);
    benchmark::DoNotOptimize(g_Frame);
  }
  st.SetItemsProcessed(st.iterations());
}

void BM_DownlinkUIClassifiedCheckedRouted(benchmark::State& st) {
  // 40 frames of a SAPI-7 flow with their FCS, N(U) 0..39.
  static u8 al_Frames[40][3 + 30 + 3];
  for (u16 k = 0; k < 40; ++k) {
    u8* f = al_Frames[k];
    f[0] = 0x07;
    llc01_WriteUIControl(f + 1, k, 0, 1);
    for (int i = 0; i < 30; ++i) f[3 + i] = static_cast<u8>(k + i);
    const u32 c = hostdsp_Fcs(f, 33);
    for (int i = 0; i < 3; ++i) f[33 + i] = static_cast<u8>(c >> (8 * i));
  }
  t_llm c{};
  std::memset(c.a_RcvUIBuffer, 1, sizeof c.a_RcvUIBuffer);
  u16 k = 0;
  static u8 work[36];
  for (auto _ : st) {
    std::memcpy(work, al_Frames[k], sizeof work);
    t_llc_FrameDesc d;
    if (llc01_03Classify(work, sizeof work, 0, 270, &d) != LLC_VALID) st.SkipWithError("classified invalid");
    u32 fo = 0, so = 0;
    llc03_01DownlinkOcUI(d.v_NU, c.v_VUR, c.v_OC_UI_Dn, &fo, &so);
    t_dsp_LLCParam p{};
    llc03_05FillRequest(&p, work, 7, llc03_04FcsBytes(!d.v_PM, sizeof work), 1, sizeof work, false, LLC_KIND_UI, 0, 1,
                        3, d.v_NU, fo);
    const u32 fcs = hostdsp_Fcs(work, p.v_NbFCSBytes);
    const bool ok = work[33] == (fcs & 0xFF) && work[34] == (fcs >> 8 & 0xFF) && work[35] == (fcs >> 16);
    if (ok) c.v_OC_UI_Dn = so;
    benchmark::DoNotOptimize(ok && llm03_03AcceptUI(c, d.v_NU));
    k = static_cast<u16>((k + 1) % 40);
    if (k == 0) {  // a new flow
      c.v_VUR = 0;
      std::memset(c.a_RcvUIBuffer, 1, sizeof c.a_RcvUIBuffer);
    }
  }
  st.SetItemsProcessed(st.iterations());
}

BENCHMARK(BM_UplinkUIFrameWithFcs);
BENCHMARK(BM_DownlinkUIClassifiedCheckedRouted);

}  // namespace
BENCHMARK_MAIN();
