// Messaging engine run time: posting and running one event, heap allocate
// and release among 2,000 live blocks, the release of 10,000 blocks next to
// the C library's free, and UTF-8 to UCS-2 decoding next to
// Python's bytes.decode("utf-8") on the same text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "dalrun.h"
#include "mmsdevtest.h"
#include "mmsglobals.h"

namespace {

V3_ESTATUS Ignore(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM, EVT_HANDLE) { return V3_ENoError; }

void BM_PostAndRunOneEvent(benchmark::State& state) {
  mmsdevtest::Reset();
  mmsdevtest::Rec().keepLog = false;
  if (mmsdevtest::StartEngine() != V3_ENoError) {
    state.SkipWithError("engine start");
    return;
  }
  EVT_STRUCT h{Ignore, nullptr, nullptr, 0};
  for (auto _ : state) {
    DVT_TracePostMessage(V3_EBNX_FileOpDone, 1, 0, &h, __LINE__, __FILE__);
    mmsdevtest::Pump(1);
  }
  DAL_ApplicationUnInitialise();
}
BENCHMARK(BM_PostAndRunOneEvent);

// The engine's share alone: add and run, without the device layer's pump.
void BM_AddAndProcess(benchmark::State& state) {
  mmsdevtest::Reset();
  mmsdevtest::Rec().keepLog = false;
  if (mmsdevtest::StartEngine() != V3_ENoError) {
    state.SkipWithError("engine start");
    return;
  }
  EVT_STRUCT h{Ignore, nullptr, nullptr, 0};
  for (auto _ : state) {
    RTOS_EVENT_ID n;
    DAL_AddMessage(V3_EBNX_FileOpDone, 1, 0, &h, &n);
    DAL_ProcessRTOSMessage(n);
  }
  DAL_ApplicationUnInitialise();
}
BENCHMARK(BM_AddAndProcess);

void BM_AllocateRelease2000Live(benchmark::State& state) {
  mmsdevtest::Reset();
  u8* pl_Area = mmsdevtest::ClearedHeapArea();
  MMS_MemMgr_Initialise(pl_Area, mmsdevtest::HEAP_AREA_SIZE);
  std::mt19937 r(135);
  std::uniform_int_distribution<int> size(8, 240);
  std::vector<void*> live(2000);
  for (void*& p : live) p = MMS_MemMgr_Allocate(size(r));
  std::uniform_int_distribution<size_t> pick(0, live.size() - 1);
  for (auto _ : state) {
    void*& p = live[pick(r)];
    MMS_MemMgr_Deallocate(p);
    p = MMS_MemMgr_Allocate(size(r));
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_AllocateRelease2000Live);

// Release of 10,000 live blocks of 8 to 32 bytes, oldest first (arg 0) or
// shuffled (arg 1), beside the C library's free of the same blocks; items:
// blocks released.
template <bool kEngine>
void ReleaseTenThousand(benchmark::State& state) {
  constexpr size_t kBlocks = 10000;
  std::mt19937 r(77);
  std::uniform_int_distribution<MDword> size(8, 32);
  std::vector<MDword> sizes(kBlocks);
  for (MDword& n : sizes) n = size(r);
  std::vector<size_t> order(kBlocks);
  for (size_t i = 0; i < kBlocks; ++i) order[i] = i;
  if (state.range(0) != 0) std::shuffle(order.begin(), order.end(), r);
  std::vector<void*> live(kBlocks);
  u8* pl_Area = nullptr;
  if (kEngine) {
    mmsdevtest::Reset();
    pl_Area = mmsdevtest::ClearedHeapArea();
  }
  for (auto _ : state) {
    state.PauseTiming();
    if (kEngine) MMS_MemMgr_Initialise(pl_Area, mmsdevtest::HEAP_AREA_SIZE);
    for (size_t i = 0; i < kBlocks; ++i) live[i] = kEngine ? MMS_MemMgr_Allocate(sizes[i]) : std::malloc(sizes[i]);
    if (std::find(live.begin(), live.end(), nullptr) != live.end()) {
      state.SkipWithError("allocation");
      break;
    }
    state.ResumeTiming();
    for (size_t i : order) {
      if (kEngine)
        MMS_MemMgr_Deallocate(live[i]);
      else
        std::free(live[i]);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBlocks));
}
BENCHMARK(ReleaseTenThousand<true>)->Name("BM_Release10000Blocks")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReleaseTenThousand<false>)->Name("BM_LibcFree10000Blocks")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// 64 KiB of mixed text: ASCII, Latin-1, the euro sign and CJK.
std::vector<MByte> Text() {
  const std::string kPiece = "Messaging engine text caf\xC3\xA9 \xE2\x82\xAC 12,50 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E ";
  std::string t;
  while (t.size() + kPiece.size() <= 65536) t += kPiece;
  return std::vector<MByte>(t.begin(), t.end());
}

void BM_Utf8ToUcs2(benchmark::State& state) {
  const std::vector<MByte> in = Text();
  std::vector<UCS2> out(in.size());
  for (auto _ : state) {
    UTF_8_INFO st{};
    MDword n = 0;
    ConvertUTF8ToUCS2(in.data(), static_cast<MDword>(in.size()), out.data(), &n, static_cast<MDword>(out.size()), &st);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_Utf8ToUcs2);

// Python's decoder on the same text, in MB/s (10^6 bytes, the best of five
// runs), as a counter.
void BM_PythonUtf8Decode(benchmark::State& state) {
  const std::string kScript =
      "import timeit; p = \"Messaging engine text caf\\u00e9 \\u20ac 12,50 \\u65e5\\u672c\\u8a9e \".encode(); "
      "t = p * (65536 // len(p)); n = 2000; "
      "s = min(timeit.repeat(lambda: t.decode(\"utf-8\"), number=n, repeat=5)); "
      "print(len(t) * n / s / 1e6)";
  double vl_Rate = 0;
  for (auto _ : state) {
    FILE* f = popen(("python3 -c '" + kScript + "'").c_str(), "r");
    if (f == nullptr || std::fscanf(f, "%lf", &vl_Rate) != 1) state.SkipWithError("python3");
    if (f != nullptr) pclose(f);
  }
  state.counters["python_MB_per_s"] = vl_Rate;
}
BENCHMARK(BM_PythonUtf8Decode)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
