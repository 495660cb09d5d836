// Kernel hot paths: a message round trip between two tasks (allocate, send,
// engine dispatch, release, and back), timer start and stop, pool get and
// release; and, for comparison, the same round trip between two OS threads
// handing over through a mutex and a condition variable.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "benchkernel.h"
#include "rtkpool.h"
#include "rtktestcore.h"

namespace {

constexpr u32 kRoundTripsPerIteration = 1000;

double gv_KernelNs;  // per round trip, last run
double gv_ThreadNs;

double NsPerRoundTrip(std::chrono::steady_clock::duration vp_Elapsed, benchmark::State& state) {
  double vl_Trips = static_cast<double>(state.iterations()) * kRoundTripsPerIteration;
  return std::chrono::duration<double, std::nano>(vp_Elapsed).count() / vl_Trips;
}

void BM_KernelMessageRoundTrip(benchmark::State& state) {
  auto vl_Start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // A pong from task 0 sets A off: kRoundTripsPerIteration pings, each
    // answered, before both tasks wait again.
    gv_bk_Remaining = kRoundTripsPerIteration;
    benchkernel_SetOff();
  }
  gv_KernelNs = NsPerRoundTrip(std::chrono::steady_clock::now() - vl_Start, state);
  state.counters["ns_per_round_trip"] = gv_KernelNs;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRoundTripsPerIteration);
}

void BM_ThreadRoundTrip(benchmark::State& state) {
  std::mutex vl_Mutex;
  std::condition_variable vl_Cv;
  int vl_Turn = 0;  // 0: pinger's turn, 1: ponger's turn, 2: stop
  std::thread vl_Ponger([&] {
    std::unique_lock<std::mutex> vl_Lock(vl_Mutex);
    for (;;) {
      vl_Cv.wait(vl_Lock, [&] { return vl_Turn != 0; });
      if (vl_Turn == 2) return;
      vl_Turn = 0;
      vl_Cv.notify_all();
    }
  });
  auto vl_Start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::unique_lock<std::mutex> vl_Lock(vl_Mutex);
    for (u32 i = 0; i < kRoundTripsPerIteration; ++i) {
      vl_Turn = 1;
      vl_Cv.notify_all();
      vl_Cv.wait(vl_Lock, [&] { return vl_Turn == 0; });
    }
  }
  gv_ThreadNs = NsPerRoundTrip(std::chrono::steady_clock::now() - vl_Start, state);
  {
    std::lock_guard<std::mutex> vl_Lock(vl_Mutex);
    vl_Turn = 2;
  }
  vl_Cv.notify_all();
  vl_Ponger.join();
  state.counters["ns_per_round_trip"] = gv_ThreadNs;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRoundTripsPerIteration);
}

void BM_TimerStartStop(benchmark::State& state) {
  // Ten other timers running, as in a busy handset.
  for (u16 i = 0; i < 10; ++i) {
    RtkStartTimer(rtk_TimerIdentity(0, BK_PROC_A, static_cast<u16>(0x100 + i)), BK_TASK_A, 20u + 7u * i,
                  RTK_TIMER_PERIODIC, 0);
  }
  const t_TimerID vl_Id = rtk_TimerIdentity(0, BK_PROC_A, 0x0006);
  for (auto _ : state) {
    RtkStartTimer(vl_Id, BK_TASK_A, 40, RTK_TIMER_ONE_SHOT, 0);
    RtkStopTimer(vl_Id);
  }
  for (u16 i = 0; i < 10; ++i) RtkStopTimer(rtk_TimerIdentity(0, BK_PROC_A, static_cast<u16>(0x100 + i)));
}

void BM_PoolGetRelease(benchmark::State& state) {
  for (auto _ : state) {
    void* pl_Block = RtkGetMemory(40);
    benchmark::DoNotOptimize(pl_Block);
    RtkReleaseMemory(pl_Block);
  }
}

BENCHMARK(BM_KernelMessageRoundTrip);
BENCHMARK(BM_ThreadRoundTrip)->UseRealTime();
BENCHMARK(BM_TimerStartStop);
BENCHMARK(BM_PoolGetRelease);

}  // namespace

int main(int argc, char** argv) {
  benchkernel_Start();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gv_KernelNs > 0 && gv_ThreadNs > 0) {
    std::printf("message round trip: kernel tasks %.1f ns, OS threads %.1f ns, ratio %.1fx\n",
                gv_KernelNs, gv_ThreadNs, gv_ThreadNs / gv_KernelNs);
  }
  return 0;
}
