// Kernel hot paths: a message round trip between two tasks (allocate, send,
// engine dispatch, release, and back), timer start and stop, pool get and
// release; and, for comparison, the same round trip between two OS threads
// handing over through a mutex and a condition variable. With
// --benchmark_repetitions, the closing line gives the medians of both round
// trips and the median of the ratios of the runs, kernel run i against
// thread run i.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "benchkernel.h"
#include "rtkpool.h"
#include "rtktestcore.h"

namespace {

constexpr u32 kRoundTripsPerIteration = 1000;

// Per round trip, one entry a measured run (the library's shorter runs that
// size the iteration count are left out: under 0.4 s with the default
// minimum time of 0.5 s).
std::vector<double> gv_KernelNs;
std::vector<double> gv_ThreadNs;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 != 0 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Keep(std::vector<double>* pp_Runs, std::chrono::steady_clock::duration vp_Elapsed, double vp_Ns) {
  if (vp_Elapsed >= std::chrono::milliseconds(400)) pp_Runs->push_back(vp_Ns);
}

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
  const auto vl_Elapsed = std::chrono::steady_clock::now() - vl_Start;
  const double vl_Ns = NsPerRoundTrip(vl_Elapsed, state);
  Keep(&gv_KernelNs, vl_Elapsed, vl_Ns);
  state.counters["ns_per_round_trip"] = vl_Ns;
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
  const auto vl_Elapsed = std::chrono::steady_clock::now() - vl_Start;
  const double vl_Ns = NsPerRoundTrip(vl_Elapsed, state);
  Keep(&gv_ThreadNs, vl_Elapsed, vl_Ns);
  {
    std::lock_guard<std::mutex> vl_Lock(vl_Mutex);
    vl_Turn = 2;
  }
  vl_Cv.notify_all();
  vl_Ponger.join();
  state.counters["ns_per_round_trip"] = vl_Ns;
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
  const size_t n = std::min(gv_KernelNs.size(), gv_ThreadNs.size());
  if (n > 0) {
    std::vector<double> vl_Ratios;
    for (size_t i = 0; i < n; ++i) vl_Ratios.push_back(gv_ThreadNs[i] / gv_KernelNs[i]);
    std::printf("message round trip (medians of %zu runs): kernel tasks %.1f ns, OS threads %.1f ns, ratio %.1fx\n",
                n, Median(gv_KernelNs), Median(gv_ThreadNs), Median(vl_Ratios));
  }
  return 0;
}
