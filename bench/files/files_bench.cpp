// File interface of the applications on volume "app": a small file's life
// through the generic file layer against the same through the dispatcher
// directly, and a sorted list built from a 1,024-entry directory.
#include <benchmark/benchmark.h>

#include <string>

#include "ffsrig.h"
#include "gfl.h"
#include "rtkcore.h"
#include "tfsapp.h"

namespace {

const std::string kData(100, 'd');

// The volume must be up before the generic file layer is initialised, and semaphore 22 is created
// between the two. The current task is then marked by hand as process MMI, since no task is
// started here to carry an identity. False is returned when the volume does not boot; the later
// steps are not checked.
bool boot() {
  if (!ffsr_Boot()) return false;
  RtkInitSem(22, 1, 1);
  gfl00_01Initialisations();
  p_Rtk_PtrCurrentTask->s_CurrentProcess = {0, PROCESS_MMI};
  return true;
}

void BM_SmallFileThroughGfl(benchmark::State& state) {
  if (!boot()) return state.SkipWithError("boot");
  char buf[128];
  for (auto _ : state) {
    t_gfl_FILE* f = gfl02_02Fopen("/app/small", "w");
    gfl02_04Fwrite(kData.data(), 1, static_cast<s32>(kData.size()), f);
    gfl02_01Fclose(f);
    f = gfl02_02Fopen("/app/small", "r");
    // The read asks for 128 bytes of a 100-byte file, so it meets the end of the file.
    benchmark::DoNotOptimize(gfl02_03Fread(buf, 1, sizeof buf, f));
    gfl02_01Fclose(f);
    // Removing the file makes the next pass create it anew instead of truncating an old one.
    gfl05_04Remove("/app/small");
  }
  ffsr_Shutdown();
}
BENCHMARK(BM_SmallFileThroughGfl);

void BM_SmallFileThroughDispatcher(benchmark::State& state) {
  if (!boot()) return state.SkipWithError("boot");
  char buf[128];
  for (auto _ : state) {
    // The same life as above, with the bare name: the dispatcher's calls take no "/app/" prefix.
    int fd = ffsr_Open("small", O_CREAT_FFS | O_TRUNC_FFS | O_WRONLY_FFS);
    ffsr_Write(fd, kData.data(), static_cast<u32>(kData.size()));
    ffsr_Close(fd);
    fd = ffsr_Open("small", O_RDONLY_FFS);
    benchmark::DoNotOptimize(ffsr_Read(fd, buf, sizeof buf));
    ffsr_Close(fd);
    ffsr_Unlink("small");
  }
  ffsr_Shutdown();
}
BENCHMARK(BM_SmallFileThroughDispatcher);

void BM_SortedListOf1024(benchmark::State& state) {
  if (!boot()) return state.SkipWithError("boot");
  gfl05_03Mkdir("/app/mms", 0xFF8);
  gfl05_03Mkdir(TFS3FsDirs[DIR_MMS_OWTEST], 0xFF8);
  for (u32 i = 0; i < TFFS_MAX_DIR_ENTRIES; ++i) {
    // 10007 is prime and larger than the entry count, so no name repeats, and the names come out
    // of order: f0, f7919, f5831, f3743. The list therefore has real sorting to do.
    std::string p = std::string(TFS3FsDirs[DIR_MMS_OWTEST]) + "/f" + std::to_string(i * 7919 % 10007);
    // Each file is closed at once and stays empty, so no descriptors pile up over the 1,024
    // creations.
    gfl03_01Close(gfl05_19Creat(p.c_str(), 0x1FF));
  }
  for (auto _ : state) {
    mmscommon0_32TFSReadDir(DIR_MMS_OWTEST, 1);
    benchmark::DoNotOptimize(mmscommon0_42TFSGetNumOfFiles(DIR_MMS_OWTEST));
  }
  state.SetItemsProcessed(state.iterations() * TFFS_MAX_DIR_ENTRIES);  // entries per second
  mmscommon0_63TFSFreeSetFileList();
  ffsr_Shutdown();
}
BENCHMARK(BM_SortedListOf1024)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
