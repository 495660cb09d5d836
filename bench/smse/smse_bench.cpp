// The SMS entity's coding per message: the supervisor's transmit request
// to the saved RP-DATA with the establishment request and TR1M, and a
// network RP-DATA to its CP-ACK, the supervisor's indication and TR2M.
// The kernel is prepared again outside the timing every few messages.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "l3proctest.h"
#include "rtktestcore.h"
#include "sms0int.h"

namespace {

using Bytes = std::vector<u8>;

void ReportError(u32 vp_Blocking, u32 vp_Code) {
  std::fprintf(stderr, "kernel error %u %08X\n", vp_Blocking, vp_Code);
  std::abort();
}

void Setup() {
  rtktest_StartCore(ReportError);
  rtktest_HostProcess(PROCESS_SMS, s_sms_idle);
  Rtk50_0StartPools();
  Rtk8_InitTimers(a_TimDescTable);
  rtktest_RouteProcesses();
  cmr_init_local_data();
  sms_InitTask();
}

// 140-octet TPDU behind a 7-octet service-centre address.
Bytes TransmitReq() {
  Bytes b = {0, 148, 7, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50};
  b.resize(2 + 148, 0x55);
  return b;
}
Bytes NetworkRpData() {
  Bytes rp = {0x01, 0x05, 0x07, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50, 0x00, 140};
  rp.resize(rp.size() + 140, 0x55);
  Bytes b = {0x39, 0x01, static_cast<u8>(rp.size())};
  b.insert(b.end(), rp.begin(), rp.end());
  return b;
}

void Run(benchmark::State& state, t_OperationType vp_Op, const Bytes& vp_Body, u8 vp_Instance,
         t_FsmFunction pp_Handler) {
  t_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  u32 vl_Count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (vl_Count++ % 16 == 0) Setup();
    if (vp_Instance == 0) v_cm_sms_send_ti = 0;
    else v_cm_sms_rec_ti = 11;
    t_MsgHeader* m = l3proctest::NewMessage(vp_Op, vp_Body, PROCESS_CMR, PROCESS_SMS);
    m->s_Receiver = rtk_MakeIdentity(vp_Instance, PROCESS_SMS);
    o.u_ReceivedObj.p_MessageAddress = m;
    state.ResumeTiming();
    benchmark::DoNotOptimize(pp_Handler(&o));
    state.PauseTiming();
    RtkReleaseMemory(m);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
}

void RpDataFromTransmitReq(benchmark::State& state) {
  Run(state, CAPI_SMS_TRANSMIT_REQ, TransmitReq(), 0, smsr08_01TransmitReq);
}
BENCHMARK(RpDataFromTransmitReq);

void ReceivedRpDataToReceiveInd(benchmark::State& state) {
  Run(state, MMCM_EST_IND, NetworkRpData(), 1, smsr08_02EstablishInd);
}
BENCHMARK(ReceivedRpDataToReceiveInd);

}  // namespace

int main(int argc, char** argv) {
  Setup();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
