// The SM router's work per network message: an ACTIVATE PDP CONTEXT
// ACCEPT with address, PCO and a skipped element decoded; a coded APN
// turned into text; a receive N-PDU number list decoded and coded again.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "sm0int.h"

namespace {

std::vector<u8> Accept() {
  std::vector<u8> m = {0x8A, 0x42, 3, 3, 0x13, 0x42, 0x1F, 0x01, 0x2B, 6, 0x01, 0x21, 10, 1, 2, 3, 0x34, 1, 9};
  m.push_back(0x27);
  m.push_back(40);
  for (u8 i = 0; i < 40; ++i) m.push_back(i);
  return m;
}

void BM_SmrDecodeAccept(benchmark::State& state) {
  std::memset(a_smr_TiTable, SM_NONE, sizeof a_smr_TiTable);
  a_smr_TiTable[0] = 5 << 4;
  const std::vector<u8> m = Accept();
  u8 ti, type, sapi, rp, cause;
  t_Qos qos;
  t_Apn apn;
  t_PdpAddress pdp;
  t_Pco pco;
  for (auto _ : state) {
    u8 r = smr2_06DecodeSmPeerMsg(m.data(), static_cast<u16>(m.size()), &ti, &type, &sapi, &rp, &cause, &qos, &apn,
                                  &pdp, &pco);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(pco);
  }
}
BENCHMARK(BM_SmrDecodeAccept);

void BM_SmrDecodeApn(benchmark::State& state) {
  const u8 coded[] = {8, 'i', 'n', 't', 'e', 'r', 'n', 'e', 't', 3, 'm', 'n', 'c', 3, 'o', 'r', 'g'};
  t_Apn apn;
  for (auto _ : state) {
    smr2_13DecodeApn(&apn, coded, sizeof coded);
    benchmark::DoNotOptimize(apn);
  }
}
BENCHMARK(BM_SmrDecodeApn);

void BM_SmrNpduListBothWays(benchmark::State& state) {
  u8 list[GMM_NPDU_LIST] = {17};
  for (u8 i = 1; i < GMM_NPDU_LIST; ++i) list[i] = static_cast<u8>(i * 37);
  u8 pairs[SNSM_MAX_SEQ_ITEMS][2];
  u8 back[GMM_NPDU_LIST];
  for (auto _ : state) {
    const u8 n = smr2_03DecodeNpduList(list, sizeof list, pairs);
    benchmark::DoNotOptimize(smr2_04CodeNpduList(back, pairs, n));
  }
}
BENCHMARK(BM_SmrNpduListBothWays);

}  // namespace

BENCHMARK_MAIN();
