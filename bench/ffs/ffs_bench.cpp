// Flash file system on volume "app": mount time after a power loss, bytes
// programmed per byte written, and files written per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ffsrig.h"
#include "hostcpu.h"
#include "hostnor.h"
#include "tff0glob.h"

namespace {

constexpr u32 kVolStart = 0x6A0000;
constexpr u32 kVolBytes = 0x0E0000;

u64 g_Programmed;  // bytes handed to the flash for programming

// FMM that counts what it programs.
void countingFmm(u16 op, t_TFFSData* req) {
  switch (op) {
    case MOBI_TFFS_READ_PAGE_REQ:
      htf0_1ReadPageReq(req);
      break;
    case MOBI_TFFS_WRITE_BYTE_REQ:
      g_Programmed += 1;
      htf0_2WriteByteReq(req);
      break;
    case MOBI_TFFS_WRITE_PAGE_REQ:
      g_Programmed += DTF_PAGE;
      htf0_3WritePageReq(req);
      break;
    case MOBI_TFFS_PAGE_ERASE_CHK_REQ:
      htf0_5EraseCheckReq(req);
      break;
    default: {
      htf0_4EraseBlockReq(req);
      // Stand-in for FMM's erase timer.
      u32 ticks = DTF_ERASE_FIRST_TICKS;
      while (ticks != 0) {
        u64 t = hostcpu_Now() + u64{ticks} * 9'230'000;
        hostcpu_ScheduleAt(t, [](void*) {}, nullptr);
        while (hostcpu_Now() < t && hostcpu_WaitForInterrupt()) {
        }
        ticks = htf0_6EraseTimerHandler();
      }
      break;
    }
  }
}

std::string pattern(u32 n, u32 seed) {
  std::string s(n, '\0');
  for (u32 i = 0; i < n; ++i) s[i] = static_cast<char>(i * 13 + seed);
  return s;
}

bool writeFile(const std::string& name, const std::string& data) {
  int fd = ffsr_Open(name.c_str(), O_CREAT_FFS | O_TRUNC_FFS | O_WRONLY_FFS);
  if (fd < 0) return false;
  bool ok = true;
  for (u32 at = 0; at < data.size(); at += 512) {
    u32 n = static_cast<u32>(data.size() - at < 512 ? data.size() - at : 512);
    ok &= ffsr_Write(fd, data.data() + at, n) == static_cast<s32>(n);
  }
  return ffsr_Close(fd) == 0 && ok;
}

// Mount of a volume about 85 % full. Argument 0: after a power loss in the
// middle of a write (every free sector is checked); 1: after a clean close
// (the control information is exact).
void BM_MountFullVolume(benchmark::State& state) {
  if (!ffsr_Boot()) {
    state.SkipWithError("boot");
    return;
  }
  for (u32 i = 0; i < 30; ++i) {
    if (!writeFile("f" + std::to_string(i), pattern(20000, i))) break;
  }
  if (state.range(0) == 0) {
    // More than the cache holds: sectors reach the flash, then the power
    // fails before the control information.
    int fd = ffsr_Open("f0", O_RDWR_FFS);
    std::string d = pattern(12000, 7);
    ffsr_Write(fd, d.data(), 12000);
    hostnor_CutPower();
  }
  ffsr_PowerCycle();
  std::vector<u8> image(kVolBytes);
  hostnor_Peek(kVolStart, image.data(), kVolBytes);
  u32 used = 0;
  u32 exact = 0;
  u64 virt = 0;
  for (auto _ : state) {
    state.PauseTiming();
    hostnor_Poke(kVolStart, image.data(), kVolBytes);
    state.ResumeTiming();
    u64 t0 = hostcpu_Now();
    if (ffsr_Remount(false) != 1) state.SkipWithError("mount");
    virt += hostcpu_Now() - t0;
    state.PauseTiming();
    used = ffsr_Volume() ? ffsr_Volume()->used_sects : 0;
    exact = ffsr_Volume() && (ffsr_Volume()->flags & FL_EXACT) ? 1 : 0;
    state.ResumeTiming();
  }
  state.counters["used_sectors"] = used;
  state.counters["exact"] = exact;
  state.counters["virtual_ms"] = benchmark::Counter(
      static_cast<double>(virt) / 1e6 / static_cast<double>(state.iterations()));
  ffsr_Shutdown();
}
BENCHMARK(BM_MountFullVolume)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Files of the given size rewritten over and over on a half-full volume,
// recycling included.
void BM_WriteAmplification(benchmark::State& state) {
  if (!ffsr_Boot()) {
    state.SkipWithError("boot");
    return;
  }
  for (u32 i = 0; i < 60; ++i) writeFile("keep" + std::to_string(i), pattern(7000, i));
  tffsal_SetFmmPost(countingFmm);
  u32 size = static_cast<u32>(state.range(0));
  std::string data = pattern(size, 3);
  g_Programmed = 0;
  u64 written = 0;
  u32 n = 0;
  for (auto _ : state) {
    if (!writeFile("w" + std::to_string(n++ % 16), data)) {
      state.SkipWithError("write");
      break;
    }
    written += size;
  }
  state.counters["prog_per_byte"] =
      static_cast<double>(g_Programmed) / static_cast<double>(written ? written : 1);
  state.SetBytesProcessed(static_cast<s64>(written));
  tffsal_SetFmmPost(nullptr);
  ffsr_Shutdown();
}
BENCHMARK(BM_WriteAmplification)->Arg(100)->Arg(1024)->Arg(16384)->Unit(benchmark::kMicrosecond);

// Whole files per second: create, write 1 KB, close (synchronous mode).
void BM_FilesWritten(benchmark::State& state) {
  if (!ffsr_Boot()) {
    state.SkipWithError("boot");
    return;
  }
  std::string data = pattern(1024, 5);
  u32 n = 0;
  u64 t0 = hostcpu_Now();
  for (auto _ : state) {
    if (!writeFile("n" + std::to_string(n++ % 40), data)) {
      state.SkipWithError("write");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<s64>(state.iterations()));
  state.counters["virtual_ms_per_file"] = benchmark::Counter(
      static_cast<double>(hostcpu_Now() - t0) / 1e6 / static_cast<double>(state.iterations()));
  ffsr_Shutdown();
}
BENCHMARK(BM_FilesWritten)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
