// Factory test and engineering mode: a command frame on UART0 to its answer
// frame through the serial link, the switch and TAT on the whole handset
// (host time per command; virtual time per command as a counter), and the
// interpreter from MATMAN_DO_ACTION_REQ to its page on the kernel fixture,
// and the flash family's image checksum over the NOR stand-in (MB/s).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "din0start.h"
#include "fixture.h"
#include "harness.h"
#include "hostbus.h"
#include "hostnor.h"
#include "rtke.h"
#include "rtkmsgtest.h"
#include "sl3.h"
#include "tatmain.h"
#include "tatman.h"

namespace {

using Bytes = std::vector<u8>;

Bytes Frame(const Bytes& data) {
  Bytes f(data.size() + 5);
  sl305_03BuildFrame(SL3_TYPE_TAT, data.data(), static_cast<u16>(data.size()), f.data());
  return f;
}

// 0x6950 of address 0: answered with v_Error 42, nothing changes.
const Bytes kFree0 = Frame({0, 16, 0, PROCESS_MIS, 0, PROCESS_TAT, 0x3C, 0x0B, 0x69, 0x50, 0, 0, 0, 0, 0, 0});
// The answer's frame head: 0xAA, type, length 12, then the message from TAT.
const Bytes kAnswerHead = {SL3_FRAME_START, SL3_TYPE_TAT, 0, 12, 0, 12, 0, PROCESS_TAT};

void BM_CommandFrameToAnswerFrame(benchmark::State& state) {
  harness::Options o;
  o.boot_answer = DIN_ANSWER_TAT;
  harness::Handset h(o);
  if (!h.PowerOn()) {
    state.SkipWithError("boot did not reach the idle loop");
    return;
  }
  h.RunFor(2'000'000'000ull);
  h.UartTake(0);
  u64 virtual_ns = 0;
  Bytes got;
  for (auto _ : state) {
    got.clear();
    const u64 t0 = h.Now();
    h.UartSend(0, kFree0);
    const bool ok = h.RunUntil(
        [&] {
          const Bytes b = h.UartTake(0);
          got.insert(got.end(), b.begin(), b.end());
          return std::search(got.begin(), got.end(), kAnswerHead.begin(), kAnswerHead.end()) != got.end() &&
                 got.size() >= 17;
        },
        1'000'000'000ull);
    if (!ok) {
      state.SkipWithError("no answer frame");
      return;
    }
    virtual_ns += h.Now() - t0;
  }
  state.counters["virtual_ms_per_command"] =
      benchmark::Counter(static_cast<double>(virtual_ns) / 1e6, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CommandFrameToAnswerFrame)->Unit(benchmark::kMicrosecond);

u64 g_Pages;
const t_OperationDescriptor* Mmi(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj == RTK_OBJ_MESSAGE) ++g_Pages;
  return nullptr;
}
const t_ProcessDescriptor g_Peers[] = {{{.p_CFunction = Mmi}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MMI}};
const t_TaskDescriptor g_PeerTask = {g_Peers, 30, 30, 1};

// Row 5 (the echo page) and row 0 with a parameter out of range (the error page).
void BM_InterpreterRequestToPage(benchmark::State& state) {
  fixture_PowerOn();
  rtkmsgtest::StartKernel();
  tatman_Reset();
  s_ProcessImplementationTable[PROCESS_MMI] = {&g_PeerTask, 0};
  rtktest_HostProcess(PROCESS_MAT, s_mat_INIT);
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_MAT, &vl_Instance);
  rtktest_SpawnTask(30, 90, [] { Rtk05_1RunProcess(&g_PeerTask); });
  rtktest_SpawnTask(17, 80, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(17)); });
  t_tatman_DoActionReq r{};
  r.v_TablIndex = static_cast<u16>(state.range(0));
  std::strcpy(r.a_CommandParam, "9");
  g_Pages = 0;
  for (auto _ : state) {
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MAT), MATMAN_DO_ACTION_REQ, r);
    rtktest_RunUntilIdle();
  }
  if (g_Pages != static_cast<u64>(state.iterations())) state.SkipWithError("a request without its page");
}
BENCHMARK(BM_InterpreterRequestToPage)->Arg(5)->Arg(0)->Unit(benchmark::kMicrosecond);

// The byte sum over the whole image (the code area below the data window),
// read through the flash driver and the register bus.
void BM_FlashImageChecksum(benchmark::State& state) {
  fixture_PowerOn();
  hostbus_Reset();
  if (!hostnor_PowerOn(nullptr) || !hostnor_AttachBus()) {
    state.SkipWithError("no flash image");
    return;
  }
  const u32 image = v_tatfl_ImageEnd;
  u32 sum = 0, same = 0;
  for (auto _ : state) {
    tatd0_01MainChecksum(&sum, &same);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * image);
  state.counters["image_bytes"] = image;
  hostnor_PowerOff();
  hostbus_Reset();
}
BENCHMARK(BM_FlashImageChecksum)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
