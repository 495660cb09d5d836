// The link's framing codec on 3058-byte messages (random bytes and all
// flags), and one message from the master's write to its delivery in the
// link process, in host time.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "tipctest.h"

namespace {

using namespace tipctest;

std::vector<u8> Message(bool vp_Flags) {
  std::vector<u8> m(3058, 0x7E);
  if (!vp_Flags) {
    std::mt19937 rng(7);
    for (u8& b : m) b = static_cast<u8>(rng());
  }
  return m;
}

void Stuff(benchmark::State& state, bool vp_Flags) {
  const std::vector<u8> m = Message(vp_Flags);
  std::vector<u8> enc(TIPC_NORMAL_ENC_BUF);
  for (auto _ : state) {
    benchmark::DoNotOptimize(TipcByteStuffing(m.data(), static_cast<u16>(m.size()), enc.data(), TIPC_NORMAL_ENC_BUF));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m.size()));
}

void Unstuff(benchmark::State& state, bool vp_Flags) {
  const std::vector<u8> m = Message(vp_Flags);
  std::vector<u8> enc(TIPC_NORMAL_ENC_BUF), dec(TIPC_NORMAL_RCV_BUF);
  const u16 n = TipcByteStuffing(m.data(), static_cast<u16>(m.size()), enc.data(), TIPC_NORMAL_ENC_BUF);
  for (auto _ : state) {
    benchmark::DoNotOptimize(TipcReverseByteStuffing(enc.data(), n, dec.data(), TIPC_NORMAL_RCV_BUF));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m.size()));
}

void BM_StuffRandom(benchmark::State& s) { Stuff(s, false); }
void BM_StuffFlags(benchmark::State& s) { Stuff(s, true); }
void BM_UnstuffRandom(benchmark::State& s) { Unstuff(s, false); }
void BM_UnstuffFlags(benchmark::State& s) { Unstuff(s, true); }
BENCHMARK(BM_StuffRandom);
BENCHMARK(BM_StuffFlags);
BENCHMARK(BM_UnstuffRandom);
BENCHMARK(BM_UnstuffFlags);

// The master writes a 250-byte message and raises its word; the time runs
// until the link process has handed it on (virtual time passes only for
// the master's latency, which is not host time).
void BM_MasterToDelivery(benchmark::State& state) {
  StartLink();
  if (!Idle()) {
    state.SkipWithError("the handshake did not complete");
    return;
  }
  const std::vector<u8> m = MmiMessage(250, 60001);  // a code no family takes
  for (auto _ : state) {
    const u8 before = gv_RxMsgCount;
    Master().Send(m);
    while (gv_RxMsgCount == before) rtktest_RunFor(20000);
  }
  if (din3_GdReportCount() != 0) state.SkipWithError("a General Defense report");
  state.counters["messages"] = static_cast<double>(state.iterations());
}
BENCHMARK(BM_MasterToDelivery)->Unit(benchmark::kMicrosecond);

}  // namespace

// Closing note: the codec runs once per byte with one test for the two
// flag values; delivery is dominated by the per-byte bus accesses of the
// DPRAM ring copies.
BENCHMARK_MAIN();
