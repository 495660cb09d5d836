// The network supervisor's registration state report: MM's
// CAPI_REG_STATE_IND sent to SPN in its task, decoded, the local
// information to the toolkit and ACC, and APPI_NET_REGISTRATION_IND built
// and routed to the applications, whose processes drop what they get.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "fixture.h"
#include "guf.h"
#include "rapi.h"
#include "rtkmsgtest.h"
#include "spn.h"

namespace {

using Bytes = std::vector<u8>;

const t_OperationDescriptor* Drop(t_RtkObject*) { return nullptr; }
u32 g_Indications = 0;
const t_OperationDescriptor* CountIndications(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE &&
      pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType == APPI_NET_REGISTRATION_IND)
    ++g_Indications;
  return nullptr;
}

void Send(u8 vp_From, u8 vp_To, t_OperationType vp_Op, const Bytes& vp_Body) {
  auto* m = rtk_NewMsg<t_MsgHeader>(static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size()));
  if (m == nullptr) return;
  std::memcpy(m + 1, vp_Body.data(), vp_Body.size());
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, vp_To), vp_Op, m);
}

// {class, cause, state, band, cell, location {kind, PLMN 001-01, LAC}}.
const Bytes k_Report = {0, 0, 2, 1, 0x00, 0x2A, 6, 1, 0x00, 0xF1, 0x10, 0x12, 0x34};

// SPN in task 14 after its data step and a start-up registration; the test
// is task 0, so each send has run through before it returns.
bool Start() {
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) return false;
  RtkInitSem(RAP_SEMAPHORE, 1, 1);
  rap1_7Init();
  for (u8 p : {PROCESS_ACC, PROCESS_ATPCTM, PROCESS_STK, PROCESS_DCM, PROCESS_MMSNET, PROCESS_MM, PROCESS_GMM,
               PROCESS_RR, PROCESS_ENV, PROCESS_SAP, PROCESS_SMM, PROCESS_FMM})
    rtktest_HostFunction(p, Drop);
  rtktest_HostFunction(PROCESS_MMI, CountIndications);
  rtktest_HostProcess(PROCESS_SPN, a_spn_Init);
  for (u8 t : {2, 7, 8, 11, 12, 14, 15})
    rtktest_SpawnTask(t, static_cast<u8>(120 + t), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); });
  spn0_0Init();
  Send(PROCESS_ACC, PROCESS_SPN, SPV_NET_START_INIT_DATA_REQ, {0, 0, 0, 0, SPN_INIT_DATA, 0});
  Send(PROCESS_ACC, PROCESS_SPN, SPV_NET_REGISTRATION_REQ, {0, 0, 0, 0, ACC_REG_NORMAL, 0, 2, 0, 0});
  Send(PROCESS_MM, PROCESS_SPN, CAPI_REG_STATE_IND, k_Report);
  return g_Indications == 1;
}

void StateReportToIndication(benchmark::State& state) {
  const u32 vl_Before = g_Indications;
  for (auto _ : state) Send(PROCESS_MM, PROCESS_SPN, CAPI_REG_STATE_IND, k_Report);
  if (g_Indications - vl_Before != state.iterations()) state.SkipWithError("an indication was missing");
}
BENCHMARK(StateReportToIndication);

}  // namespace

int main(int argc, char** argv) {
  if (!Start()) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
