// One 20 ms radio frame's work on a data call in steady state: RA0 both ways
// for a transparent 9600 bit/s call, or RLP and L2R for a non-transparent
// one (the received frame as the RLP task takes it, the frame sent, the
// L2R uplink every fifth frame), with the serial side writing and reading
// its share. Host ns per frame.
#include <benchmark/benchmark.h>

#include <cstring>

#include "dsm0int.h"
#include "fixture.h"
#include "rtkmsgtest.h"

const t_OperationDescriptor* rlp0_02OpenReq(t_RtkObject*);

namespace {

bool Start(u8 vp_Ce) {
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) return false;
  const u8 bc[] = {7, 0xA1, 0x88, 0xA1, 0x21, 0x15, 0x23, static_cast<u8>(0x80 | vp_Ce << 5)};
  t_dsm_Service s{};
  if (!dsm1_20SetService(bc, 0, &s) || dsm1_14Allocate(s) == nullptr) return false;
  v_dsm_Initialised = true;
  p_dsm->v_Connect = DSM_CONNECT;
  if (vp_Ce == DSM_CE_TRANSPARENT) return dsm6_01RA0Open(&s);
  rlp0_02OpenReq(nullptr);
  v_ActiveState = s_rlp_Abm;
  vp_RlpVar->v_RRR = 1;
  return true;
}

u8 g_Pc[64];

void BM_Ra0Frame(benchmark::State& state) {
  if (!Start(DSM_CE_TRANSPARENT)) {
    state.SkipWithError("no context");
    return;
  }
  for (auto _ : state) {
    DSM_DATA_RX_BUFFER[0] = 20;
    DSM_DATA_RX_BUFFER[1] = 0;
    dsm4_02DownlinkData();
    dsm4_01UplinkData();
    dsm3_02WriteData(g_Pc, 20, DSM_BUFFER_TYPE_UP);
    dsm3_01ReadData(g_Pc, 64, DSM_BUFFER_TYPE_DN);
    benchmark::DoNotOptimize(DSM_DATA_TX_BUFFER[0]);
  }
}
BENCHMARK(BM_Ra0Frame);

void BM_RlpL2rFrame(benchmark::State& state) {
  if (!Start(DSM_CE_NON_TRANSPARENT)) {
    state.SkipWithError("no context");
    return;
  }
  u8 f[RLP_FRAME_BYTES] = {};
  f[2] = 0x1E;
  u32 n = 0, vl_I = 0;
  for (auto _ : state) {
    t_RlpContext& l = *vp_RlpVar;
    // The network's next I frame, acknowledging all sent.
    const u16 h = static_cast<u16>(l.v_VS << 10 | l.v_VR << 3 | 1);
    f[0] = static_cast<u8>(h);
    f[1] = static_cast<u8>(h >> 8);
    rlp_ReceiveFrame(f);
    rlp11_01ReadyInd();
    dsm3_02WriteData(g_Pc, 24, DSM_BUFFER_TYPE_UP);
    dsm3_01ReadData(g_Pc, 64, DSM_BUFFER_TYPE_DN);
    if (++n % 5 == 0) l2r0_01Up();
    if (((DSM_DATA_TX_BUFFER[2] >> 3 | DSM_DATA_TX_BUFFER[3] << 5) & 0x3F) < RLP_NS_SUPERVISORY) ++vl_I;
  }
  // Share of the frames sent that carried data.
  state.counters["i_frames"] = benchmark::Counter(static_cast<double>(vl_I) / (n ? n : 1));
}
BENCHMARK(BM_RlpL2rFrame);

}  // namespace

BENCHMARK_MAIN();
