// A 25-frame 128 x 128 GIF written as the wallpaper file (18 frames of
// RGB565), and the SMS module's conditions (0-217) and actions (0-231)
// each called once per pass.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "ffsrig.h"
#include "fixture.h"
#include "gfl.h"
#include "look.h"
#include "mbox.h"
#include "mmsglobals.h"
#include "pictools.h"
#include "rtkcore.h"
#include "rtkmsgtest.h"
#include "sms7scr.h"
#include "tfsapp.h"

// Parameter blocks change in the RAM image only (no flash process here).
u8* hfd2_31SaveBlockNameInRamImage(u16, const u8* p) { return const_cast<u8*>(p); }

namespace {

void* Allocate(MDword n) { return std::malloc(n == 0 ? 1 : n); }

bool Start() {
  fixture_PowerOn();
  if (!ffsr_Boot()) return false;
  RtkInitSem(22, 1, 1);
  gfl00_01Initialisations();
  p_Rtk_PtrCurrentTask->s_CurrentProcess = {0, PROCESS_MMI};
  TFFS_101TFFSMakeBaseTFFSDir();
  gfl05_03Mkdir("/app/images", 0xFFF);
  gfl05_03Mkdir("/app/images/idle", 0xFFF);
  mbox0_0init();
  g_fpCodecAllocate = Allocate;
  g_fpCodecDeallocate = std::free;
  gp_MboxDecoder = &g_MboxCodecDecoder;
  return true;
}

void BM_GifToWallpaper(benchmark::State& state) {
  if (!Start()) state.SkipWithError("file system");
  std::vector<pictools::Image> frames;
  for (int i = 0; i < 25; ++i) frames.push_back(pictools::Pattern(128, 128, i));
  const std::vector<u8> gif = pictools::EncodeGif(frames, 10);
  for (auto _ : state) {
    if (!Mbox_SetAsWallpaperSaveImage(gif.data(), static_cast<u32>(gif.size()), "anim.gif", DIR_MMS_MMSIMAGE)) {
      state.SkipWithError("not stored");
      break;
    }
  }
  s32 size = 0;
  if (TFFS_FGetSize(TFS3FsFiles[FM_FN_USER_WALLPAPER], &size) != 0 || size != 76 + 18 * 97 * 97 * 2)
    state.SkipWithError("wallpaper file size");
  gp_MboxDecoder = nullptr;
  ffsr_Shutdown();
}
BENCHMARK(BM_GifToWallpaper)->Unit(benchmark::kMillisecond);

// Fresh kernel, volume and module state before each pass (untimed, so a
// fixed number of passes): the codes
// send to other processes, and their messages wait in the mailboxes.
bool Fresh() {
  ffsr_Shutdown();
  if (!rtkmsgtest::StartKernel() || !ffsr_Boot()) return false;
  gs_InterfaceLookSg = {};  // its edit buffer was in the pools just reset
  RtkInitSem(22, 1, 1);
  gfl00_01Initialisations();
  p_Rtk_PtrCurrentTask->s_CurrentProcess = {0, PROCESS_MMI};
  sms0_0init();
  return true;
}

// Every condition code (0-217) with parameter 0 per pass; per_code is the
// time of one.
void BM_ConditionTable(benchmark::State& state) {
  fixture_PowerOn();
  u32 vl_True = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const bool ok = Fresh();
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("kernel or file system");
      break;
    }
    for (u16 c = 0; c <= END_OF_SMS_IF; ++c) {
      const t_mcc m = {MCC_IF, SG_SMS, c, 0, 0, nullptr, 0};
      vl_True += sms0_4if(0, &m) ? 1 : 0;
    }
  }
  benchmark::DoNotOptimize(vl_True);
  state.counters["per_code"] = benchmark::Counter(static_cast<double>(state.iterations()) * (END_OF_SMS_IF + 1),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  ffsr_Shutdown();
}
BENCHMARK(BM_ConditionTable)->Unit(benchmark::kMicrosecond)->Iterations(100);

// Every action code (0-231) with parameters 0 per pass.
void BM_ActionTable(benchmark::State& state) {
  fixture_PowerOn();
  for (auto _ : state) {
    state.PauseTiming();
    const bool ok = Fresh();
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("kernel or file system");
      break;
    }
    for (u16 c = 0; c < END_OF_SMS_TASK; ++c) {
      const t_mcc m = {MCC_TASK, SG_SMS, c, 0, 0, nullptr, 0};
      sms0_5task(&m);
    }
    benchmark::ClobberMemory();
  }
  state.counters["per_code"] = benchmark::Counter(static_cast<double>(state.iterations()) * END_OF_SMS_TASK,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  ffsr_Shutdown();
}
BENCHMARK(BM_ActionTable)->Unit(benchmark::kMicrosecond)->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
