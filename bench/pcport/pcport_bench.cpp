// The PC port: wall time per KB from the PC's side of UART0 through the
// serial data link's ring and polls and the medium interface switch up to
// the AT application (the virtual time per KB, which the line's 115200
// bit/s sets, as a counter), and the escape scanner's bytes per second over
// chunks of 16 and 492 bytes (each chunk also restarts the guard timer).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bustest.h"
#include "din2ctl.h"
#include "din3gd.h"
#include "dsl.h"
#include "duart.h"
#include "fixture.h"
#include "hostbus.h"
#include "hostchip.h"
#include "hostcpu.h"
#include "hosttimer.h"
#include "hostuart.h"
#include "mis.h"
#include "rtke.h"
#include "rtkmsgtest.h"
#include "uarttest.h"

namespace {

u64 g_Up;

const t_OperationDescriptor* Atpctm(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType == MOBI_MIS_DATA_IND) g_Up += m->v_Length - sizeof(t_mis_DataInd);
  return nullptr;
}
const t_OperationDescriptor* Sink(t_RtkObject*) { return nullptr; }

void TimerLine() {
  if ((hostbus_Read8(HOSTTIMER1_FLAGS) & HOSTTIMER1_FLAG_COMPARE2) &&
      (hostbus_Read16(HOSTTIMER1_CONTROL) & HOSTTIMER1_CTL_COMPARE2)) {
    hostbus_Write16(HOSTTIMER1_CONTROL, static_cast<u16>(hostbus_Read16(HOSTTIMER1_CONTROL) & ~0x80));
    if (p_din_AddressTimer_1Channel_2Int) p_din_AddressTimer_1Channel_2Int();
  }
}

// The switch started, DTR on, the AT port connected through the link.
void Connect() {
  fixture_PowerOn();
  rtkmsgtest::StartKernel();
  hostuart_Reset();
  hostuart_AttachCpu();
  bustest_AttachProcessor();
  hostuart_AttachBus();
  hostuart_AttachTest(0);
  hosttimer_AttachBus();
  hosttimer_Reset();
  hostchip_SetGpioInput(HOSTCHIP_EXT1_GPIO_BIT, false);
  RtkInitSem(DUA_SEM_OPEN_CLOSE, 1, 1);
  v_UartAvailable[0] = v_UartAvailable[1] = true;
  uarttest::WireUart0();
  rtktest_SetInterrupt(HOSTTIMER_LINE, 3, TimerLine);
  u8 vl_Prio = 150;
  for (u8 p : {PROCESS_ENV, PROCESS_ATPCTM, PROCESS_MMI, PROCESS_SL3}) {
    rtktest_HostFunction(p, p == PROCESS_ATPCTM ? Atpctm : Sink);
    if (p == PROCESS_SL3) continue;  // shares task 20 with the link
    const u8 t = rtktest_TaskOf(p);
    if (p == PROCESS_MMI) continue;  // shares the task of ATPCTM
    rtktest_SpawnTask(t, vl_Prio++, [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); });
  }
  rtktest_HostProcess(PROCESS_DSL, s_dsl_Idle);
  rtktest_SpawnTask(20, 200, [] {
    dsl1_0Init();
    Rtk05_1RunProcess(rtktest_TaskDescriptor(20));
  });
  rtktest_HostProcess(PROCESS_MIS, s_mis_Init);
  rtktest_SpawnTask(rtktest_TaskOf(PROCESS_MIS), 190, [] {
    mis6_0MisModuleInit();
    Rtk05_1RunProcess(rtktest_TaskDescriptor(rtktest_TaskOf(PROCESS_MIS)));
  });
  const t_ProcessIdentity vl_Mis = rtk_MakeIdentity(0, PROCESS_MIS);
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_ENV), vl_Mis, MOBI_MIS_MEDIUM_MANAGER_INIT_REQ);
  t_drv_ConnectCnf c{};
  c.v_ObjectType = MIS_OBJ_TAT;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SL3), vl_Mis, MOBI_DRV_CONNECT_CNF, c);
  rtktest_RunFor(1'000'000);
  dsl0_9ActivatedDriver();  // DTR is on: the switch opens the AT port
  rtktest_RunFor(10'000'000);
}

void BM_PcToAtApplication(benchmark::State& state) {
  Connect();
  std::vector<u8> kb(1024);
  for (size_t i = 0; i < kb.size(); ++i) kb[i] = static_cast<u8>('a' + i % 26);
  double vl_VirtualNs = 0;
  for (auto _ : state) {
    g_Up = 0;
    const u64 t0 = hostcpu_Now();
    hostuart_TestSend(0, kb.data(), kb.size());
    while (g_Up < kb.size()) rtktest_RunFor(10'000'000);
    vl_VirtualNs += static_cast<double>(hostcpu_Now() - t0);
  }
  if (din3_GdReportCount()) state.SkipWithError("reports during the run");
  state.counters["virtual_ms_per_KB"] = vl_VirtualNs / 1e6 / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024);
}
BENCHMARK(BM_PcToAtApplication)->Unit(benchmark::kMillisecond);

void BM_EscapeScanner(benchmark::State& state) {
  rtkmsgtest::StartKernel();
  std::vector<u8> chunk(static_cast<size_t>(state.range(0)));
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = i % 7 == 0 ? '+' : static_cast<u8>('0' + i % 10);
  for (auto _ : state) {
    mis4_2MacroEscDetect(chunk.data(), static_cast<u16>(chunk.size()));
    benchmark::DoNotOptimize(v_mis_PlusState);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_EscapeScanner)->Arg(16)->Arg(492);

}  // namespace

BENCHMARK_MAIN();
