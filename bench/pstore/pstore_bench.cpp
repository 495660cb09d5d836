// Parameter store figures: flash work per saved block (erases and
// programmed bytes, compactions included, averaged over many saves), and
// the time to scan the sectors and load every section at a start.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "harness.h"
#include "hfd0int.h"
#include "hfdhandset.h"
#include "hostnor.h"
#include "rtkmsg.h"

namespace {

constexpr u64 kMs = 1'000'000;

std::vector<u8> SectionImage(u8 s, u8 seed) {
  std::vector<u8> v(hfd_Size(s));
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<u8>(seed + i);
  v[1] = a_hee_Sections[s].v_Version;
  rtk_PutBe16(&v[2], hfd_Size(s));
  rtk_PutBe32(&v[4], HEE_SIGNATURE);
  return v;
}

// A handset whose store is loaded, with a real IMEI so that a start
// writes nothing.
std::unique_ptr<harness::Handset> Started() {
  auto h = std::make_unique<harness::Handset>();
  if (!h->PowerOn() || !h->RunUntil(hfdtest_StoreStarted, 5'000 * kMs)) return nullptr;
  std::vector<u8> imei = SectionImage(1, 1);
  h->Inject([imei] { hfd2_31SaveBlockNameInRamImage(0x0100, imei.data()); });
  h->RunFor(400 * kMs);
  h->RunUntil(hfdtest_FmmIdle, 5'000 * kMs);
  return h;
}

// One block saved, then the write-behind and any compaction with its erase.
void BM_SaveBlock(benchmark::State& state) {
  u16 name = static_cast<u16>(state.range(0));
  u8 s = static_cast<u8>(name >> 8);
  u8 k = a_SectionToSector[s];
  std::unique_ptr<harness::Handset> h = Started();
  if (!h) {
    state.SkipWithError("boot failed");
    return;
  }
  u32 length = hfd_RowOf(name).v_BlockLength;
  u32 ops = 0, erases = 0;
  u8 seed = 0;
  for (auto _ : state) {
    std::vector<u8> data = hfd_Row(name) == 0 ? SectionImage(s, ++seed) : std::vector<u8>(length, ++seed);
    u32 ops0 = hostnor_OperationCount();
    u32 begin = a_DefineSector[k].v_AddressBeginSector;
    h->Inject([name, data] { hfd2_31SaveBlockNameInRamImage(name, data.data()); });
    h->RunFor(300 * kMs);
    h->RunUntil(hfdtest_FmmIdle, 5'000 * kMs);
    ops += hostnor_OperationCount() - ops0;
    if (a_DefineSector[k].v_AddressBeginSector != begin) ++erases;
  }
  state.counters["erases"] = benchmark::Counter(erases, benchmark::Counter::kAvgIterations);
  state.counters["programmed_bytes"] = benchmark::Counter(2.0 * (ops - erases), benchmark::Counter::kAvgIterations);
  state.counters["section_size"] = hfd_Size(s);
}
// Keyboard (40 bytes), audio (620), a settings block of 4 (whole section 10620).
BENCHMARK(BM_SaveBlock)->Arg(0x1000)->Arg(0x0400)->Arg(0x0F02)->Iterations(300)->Unit(benchmark::kMillisecond);

// The start: sector scan and chain walk, then the load of every section.
void BM_ScanAndLoadAllSections(benchmark::State& state) {
  std::unique_ptr<harness::Handset> h = Started();
  if (!h) {
    state.SkipWithError("boot failed");
    return;
  }
  u32 ops0 = hostnor_OperationCount();
  for (auto _ : state) {
    hfd_ScanSectors();
    hfd1_2InitParamSections(0x1FFFFFFF);
  }
  state.counters["flash_writes"] = hostnor_OperationCount() - ops0;
}
BENCHMARK(BM_ScanAndLoadAllSections)->Unit(benchmark::kMillisecond);

void BM_LoadAllSections(benchmark::State& state) {
  std::unique_ptr<harness::Handset> h = Started();
  if (!h) {
    state.SkipWithError("boot failed");
    return;
  }
  for (auto _ : state) {
    hfd_ForgetLoadedSections();
    hfd1_2InitParamSections(0x1FFFFFFF);
  }
}
BENCHMARK(BM_LoadAllSections)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
