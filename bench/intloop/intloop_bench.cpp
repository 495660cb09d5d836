// The data-services test's loop-back on a transparent data call: one call
// of the function the data manager makes on its uplink tick, with a full
// 50-octet piece waiting in the received buffer and taken from the sent
// one as the radio side would. Host ns per call and octets echoed per
// second of host time (the call itself is paced by the manager: one piece
// each 100 ms, 500 octets a second).
#include <benchmark/benchmark.h>

#include "dsm0int.h"
#include "fixture.h"
#include "int.h"
#include "rtkmsgtest.h"

namespace {

bool Start() {
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) return false;
  const u8 bc[] = {7, 0xA1, 0x88, 0xA1, 0x21, 0x15, 0x23, static_cast<u8>(0x80 | DSM_CE_TRANSPARENT << 5)};
  t_dsm_Service s{};
  if (!dsm1_20SetService(bc, 0, &s) || dsm1_14Allocate(s) == nullptr) return false;
  v_dsm_Initialised = true;
  p_dsm->v_Connect = DSM_CONNECT;
  return dsm6_01RA0Open(&s);
}

u8 g_Piece[INT_LOOP_PIECE];

void BM_LoopBackPiece(benchmark::State& state) {
  if (!Start()) {
    state.SkipWithError("no context");
    return;
  }
  for (u8 i = 0; i < INT_LOOP_PIECE; ++i) g_Piece[i] = i;
  u64 n = 0;
  for (auto _ : state) {
    dsm3_02WriteData(g_Piece, INT_LOOP_PIECE, DSM_BUFFER_TYPE_DN);
    int1_0DsmRegister();
    n += dsm3_01ReadData(g_Piece, INT_LOOP_PIECE, DSM_BUFFER_TYPE_UP);
  }
  state.SetBytesProcessed(static_cast<int64_t>(n));
}
BENCHMARK(BM_LoopBackPiece);

}  // namespace

BENCHMARK_MAIN();
