// One PDCH indication of four CS-4 blocks in acknowledged mode, from the
// layer-1 report to the delivered LLC frame: the blocks' records taken from
// the pools (as layer 1 does), headers read, window kept, the frame cut
// out and handed over. In order, and with the first block last (three
// stored, then delivered together).
#include <benchmark/benchmark.h>

#include <cstring>

#include "dmm.h"
#include "rld0int.h"
#include "rtkmsgtest.h"

namespace {

u32 g_Frames;

void Start() {
  if (!rtkmsgtest::StartKernel()) std::abort();
  dmm0_0Init();
  dmm0_1AssociatePool(25, 55, 80);
  rtktest_HostProcess(PROCESS_RLD, s_rld_Idle);
  rld1_24InitRLCDown();
  rld1_34InitDataTransfer();
  p_rld_State = s_rld_Transfer;
  v_rld_Mode = RLD_MODE_ACK;
  s_rld_FilterFromMac.v_DwTfi = 5;
}

// Blocks of one 199-octet frame: three whole blocks, then LI 49.
void Fill(t_l1s_Msg& m, u8 vp_Bsn, bool vp_FirstLast) {
  std::memset(&m, 0, sizeof m);
  t_pdu_received& r = m.pack_rx_PDCH_ind.pdu_received;
  r.length = 4;
  for (u8 i = 0; i < 4; ++i) {
    auto* b = static_cast<t_pdu_block*>(RtkGetMemory(sizeof(t_pdu_block)));
    const u8 bsn = static_cast<u8>((vp_Bsn + i) & 127);
    b->cs = 3;
    b->data[0] = 0;
    b->data[1] = 5 << 1;
    b->data[2] = static_cast<u8>(bsn << 1 | (i < 3 ? 1 : 0));
    std::memset(b->data + 3, i, 50);
    if (i == 3) b->data[3] = 49 << 2 | 1;
    const u8 k = vp_FirstLast ? static_cast<u8>((i + 3) % 4) : i;
    r.pdu_down_array[k].pdu_down.pdu_block = rtk_PtrToU32(b);
  }
}

void Run(benchmark::State& st, bool vp_FirstLast) {
  Start();
  g_Frames = 0;
  t_l1s_Msg m;
  u8 bsn = 0;
  for (auto _ : st) {
    Fill(m, bsn, vp_FirstLast);
    v_rld_DataBlockNb = 0;
    rld6_01TreatPdchInd(&m, RLD_TRANSFER);
    bsn = static_cast<u8>((bsn + 4) & 127);
  }
  if (g_Frames != st.iterations()) st.SkipWithError("frames lost");
  st.SetItemsProcessed(st.iterations());
}

void BM_FourCs4BlocksInOrder(benchmark::State& st) { Run(st, false); }
void BM_FourCs4BlocksFirstLast(benchmark::State& st) { Run(st, true); }

BENCHMARK(BM_FourCs4BlocksInOrder);
BENCHMARK(BM_FourCs4BlocksFirstLast);

}  // namespace

void llm01_01DataInd(u32, u8* pp_FramePtr, u16 vp_Length, u8) {
  if (vp_Length == 199) ++g_Frames;
  dmm0_5ReleaseMemory(pp_FramePtr);
}

BENCHMARK_MAIN();
