// The EMS layer's hot work: 7-bit packing and unpacking of a full segment
// after a concatenation header (153 septets after 6 header bytes), and
// storing the 64th file of a full 64 KB file store, which defragments it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "emshost.h"
#include "emsui.h"

namespace {

const UCS2* Text() {
  static UCS2 text[153];
  const char* s = "The quick brown fox jumps over the lazy dog; 0123456789 @$_!? ";
  for (int i = 0; i < 153; i++) text[i] = (UCS2)s[i % 62];
  return text;
}

void BM_Pack7After6ByteHeader(benchmark::State& state) {
  const UCS2* text = Text();
  MByte out[140];
  for (auto _ : state) {
    benchmark::DoNotOptimize(PackSevenBitsToEight(out, text, 6, 153));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 153);
}
BENCHMARK(BM_Pack7After6ByteHeader);

void BM_Unpack7After6ByteHeader(benchmark::State& state) {
  MByte packed[140] = {};
  PackSevenBitsToEight(packed, Text(), 6, 153);
  UCS2 out[160];
  for (auto _ : state) {
    UCS2* at = out;
    benchmark::DoNotOptimize(UnPack7BitToUCS2(packed, &at, 6, 153));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 153);
}
BENCHMARK(BM_Unpack7After6ByteHeader);

// 64 files of 990 bytes, the second deleted: 1,614 bytes free, 624 of them
// after the last file. A file of 1,500 bytes is the 64th and moves 62 files.
void BM_Store64thFileWithDefragment(benchmark::State& state) {
  emshost::Reset();
  MemMgr_Initialise(emshost::HeapArea(), emshost::HEAP_SIZE);
  FS_Initialise(emshost::StoreArea(), emshost::STORE_SIZE, 0);
  emshost::Settle();
  FS_ReadFlash();
  FS_Blank();
  std::vector<MByte> data(1500, 0x5A);
  FileInfo f{};
  f.Type = FS_TYPE_PICTURE;
  f.Sequence = f.Total = 1;
  f.pData = data.data();
  f.Size = 990;
  for (u16 i = 0; i < FS_SLOTS; i++) {
    f.Reference = i;
    FS_StoreFile(&f);
  }
  f.Reference = 1;
  FS_DeleteFile(&f);
  std::vector<MByte> image(emshost::StoreArea(), emshost::StoreArea() + emshost::STORE_SIZE);
  f.Reference = 100;
  f.Size = 1500;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(emshost::StoreArea(), image.data(), image.size());
    state.ResumeTiming();
    if (FS_StoreFile(&f) != ENoError) state.SkipWithError("not stored");
  }
}
BENCHMARK(BM_Store64thFileWithDefragment)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
