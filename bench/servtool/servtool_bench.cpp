// The service tool on a started parameter store: a modify of the settings
// record followed by its read, each answered to MIS, per second of wall
// time (the write-behind to flash runs in the ticks between them).
#include <benchmark/benchmark.h>

#include <vector>

#include "fixture.h"
#include "hfd12serv.h"
#include "hfdtest.h"
#include "hostnor.h"
#include "rtke.h"
#include "rtktest.h"

namespace {

u32 g_Answers;

[[noreturn]] void Mis() {
  for (;;) {
    t_RtkObject o;
    if (RtkReceive(8, &o) != RTK_OK || o.v_TypeOfObj != RTK_OBJ_MESSAGE) continue;
    ++g_Answers;
    RtkReleaseMemory(o.u_ReceivedObj.p_MessageAddress);
  }
}

void BM_SettingsModifyAndRead(benchmark::State& state) {
  fixture_PowerOn();
  hfdtest_Boot(nullptr);
  hfdtest_Start();
  g_Answers = 0;
  rtktest_SpawnTask(8, 170, Mis);
  std::vector<u8> modify = {0, 2, 0, 0, 0, 0, 0, 0};
  modify.resize(8 + 228, 0);
  const std::vector<u8> read = {0, 2, 0, 0, 0, 0, 0, 0};
  u8 v = 0;
  for (auto _ : state) {
    modify[8 + 2] = static_cast<u8>(++v & 7);
    hfdtest_Send(MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_REQ, modify.data(), static_cast<u16>(modify.size()));
    hfdtest_Send(MOBI_FMM_TAT_IMEI_PROGRAM_READ_SECTION_REQ, read.data(), static_cast<u16>(read.size()));
    hfdtest_Tick(1);
  }
  state.counters["answers"] = g_Answers;
  hostnor_PowerOff();
}
BENCHMARK(BM_SettingsModifyAndRead)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
