// NAND translation layer: sectors written per second and device pages
// programmed per sector written, sequential and random, in transactions of
// 1, 8 and 31 blocks; open time with full map journals.
#include <benchmark/benchmark.h>

#include <vector>

#include "fixture.h"
#include "hostbus.h"
#include "hostcpu.h"
#include "hostnand.h"
#include "tfs0ftl.h"

namespace {

std::vector<std::pair<u32, std::vector<u8>>> g_Formatted;

// A formatted, open device (the format runs once).
void Fresh() {
  fixture_PowerOn();
  hostbus_Reset();
  hostnand_PowerOn(nullptr);
  hostnand_AttachBus();
  if (g_Formatted.empty()) {
    hostnand_Prepare();
    ftl_format(0);
    std::vector<u8> a(528);
    for (u32 p = 0; p < HOSTNAND_PAGES; ++p) {
      hostnand_Peek(p, 0, a.data(), 528);
      for (u8 b : a) {
        if (b != 0xFF) {
          g_Formatted.emplace_back(p, a);
          break;
        }
      }
    }
    fixture_PowerOn();
  } else {
    for (const auto& [p, a] : g_Formatted) hostnand_Poke(p, 0, a.data(), 528);
  }
  ftl_open(0);
}

u32 g_Rand = 12345;
u32 Next() {
  g_Rand = g_Rand * 1103515245u + 12345u;
  return g_Rand >> 8;
}

// Sectors in transactions of `blocks` blocks (one sector in each block per
// round, all pages of the blocks in turn), sequential or random blocks.
void BM_Write(benchmark::State& state) {
  const u32 blocks = static_cast<u32>(state.range(0));
  const bool random = state.range(1) != 0;
  Fresh();
  std::vector<u8> data(512, 0x5A);
  u64 sectors = 0;
  const u32 programs0 = hostnand_ProgramCount();
  u32 base = 0;
  for (auto _ : state) {
    ftl_begin_tr(0, blocks);
    for (u32 b = 0; b < blocks; ++b) {
      const u32 blk = random ? Next() % 1968 : (base + b) % 1968;
      for (u32 p = 0; p < 32; ++p) ftl_write(0, blk * 32 + p, data.data());
      sectors += 32;
    }
    ftl_commit_tr(0);
    base += blocks;
  }
  state.counters["sectors_per_s"] = benchmark::Counter(static_cast<double>(sectors), benchmark::Counter::kIsRate);
  state.counters["pages_per_sector"] =
      static_cast<double>(hostnand_ProgramCount() - programs0) / static_cast<double>(sectors);
  ftl_close(0);
  hostnand_PowerOff();
}
BENCHMARK(BM_Write)->ArgsProduct({{1, 8, 31}, {0, 1}})->ArgNames({"blocks", "random"})->Unit(benchmark::kMillisecond);

// One sector per transaction: the cost of a commit for a small update.
void BM_WriteSmall(benchmark::State& state) {
  Fresh();
  std::vector<u8> data(512, 0x33);
  u64 sectors = 0;
  const u32 programs0 = hostnand_ProgramCount();
  for (auto _ : state) {
    ftl_begin_tr(0, 1);
    ftl_write(0, (Next() % 1968) * 32 + Next() % 32, data.data());
    ftl_commit_tr(0);
    ++sectors;
  }
  state.counters["sectors_per_s"] = benchmark::Counter(static_cast<double>(sectors), benchmark::Counter::kIsRate);
  state.counters["pages_per_sector"] =
      static_cast<double>(hostnand_ProgramCount() - programs0) / static_cast<double>(sectors);
  ftl_close(0);
  hostnand_PowerOff();
}
BENCHMARK(BM_WriteSmall)->Unit(benchmark::kMillisecond);

// Open with the current L1 and L2 map blocks full of map pages.
void BM_OpenFullJournal(benchmark::State& state) {
  Fresh();
  std::vector<u8> data(512, 0x11);
  for (u32 i = 0; i < 40; ++i) {
    ftl_begin_tr(0, 1);
    ftl_write(0, (i % 8) * 32 + 7, data.data());
    ftl_commit_tr(0);
  }
  while (p_cur_ftl->cur_L2_map_page != 31) write_L2_map_page();
  while (p_cur_ftl->cur_L1_map_page != 31) write_L1_map_page();
  ftl_close(0);
  for (auto _ : state) {
    fixture_PowerOn();
    const u64 t0 = hostcpu_Now();
    ftl_open(0);
    state.counters["virtual_ms"] = static_cast<double>(hostcpu_Now() - t0) / 1e6;
  }
  hostnand_PowerOff();
}
BENCHMARK(BM_OpenFullJournal)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
