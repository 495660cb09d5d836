// The call supervisor: a mobile-originated set-up from the MMI's request
// through ACC's restriction check to CAPI_CALL_SETUP_REQ (call control then
// refuses it, which closes each round), and one charged interval of an
// active call to its ACM increase.
#include <benchmark/benchmark.h>

#include <cstring>
#include <set>
#include <vector>

#include "acc0int.h"
#include "fixture.h"
#include "heci.h"
#include "rapi.h"
#include "rtkmsgtest.h"
#include "sapi.h"
#include "spc0int.h"
#include "spvneti.h"

namespace {

using Bytes = std::vector<u8>;

const t_OperationDescriptor* Drop(t_RtkObject*) { return nullptr; }
u32 g_Setups = 0, g_Increases = 0;
// The type is tested first, because u_ReceivedObj holds a message address only when the object is
// a message. Counting at this end shows that a request got through SPC and ACC.
const t_OperationDescriptor* Cmr(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE &&
      pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType == CAPI_CALL_SETUP_REQ)
    ++g_Setups;
  return nullptr;
}
const t_OperationDescriptor* Sap(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE &&
      pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType == MOBI_SAP_RECORD_INCREASE_REQ)
    ++g_Increases;
  return nullptr;
}
const t_OperationDescriptor* Heci(t_RtkObject*) {
  RtkSemProduce(39);
  return nullptr;
}

// Builds a message from a header and the raw body: m + 1 points just past t_MsgHeader, so vp_Body
// must hold the payload alone. If the allocation gives null, the message is dropped silently, and
// a lost set-up request shows only in the count checked after the loop.
void Send(u8 vp_From, u8 vp_To, t_OperationType vp_Op, const Bytes& vp_Body) {
  auto* m = rtk_NewMsg<t_MsgHeader>(static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size()));
  if (m == nullptr) return;
  std::memcpy(m + 1, vp_Body.data(), vp_Body.size());
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, vp_To), vp_Op, m);
}

// Fills the whole struct, then returns only the bytes after its header, because Send puts its own
// header in front. The struct starts zeroed and the copy stops one byte short of the array, so a
// longer number is cut but still ends in a zero.
Bytes MoSetupReq(const char* pp_Number) {
  t_spc_AppiMoSetupReq r{};
  r.v_CallType = SPC_CALL_TYPE_VOICE;
  r.s_CalledNumber.v_TonNpi = UPV_TONNPI_UNKNOWN;
  std::strncpy(r.s_CalledNumber.a_PhoneNumber, pp_Number, sizeof r.s_CalledNumber.a_PhoneNumber - 1);
  r.v_CugIndex = 0xFFFF;
  const u8* b = reinterpret_cast<const u8*>(&r);
  return Bytes(b + sizeof(t_MsgHeader), b + sizeof r);
}

// SPC in task 14 after both start-up steps (no EF ECC, ACM 0, ACMmax 0),
// ACC idle in task 11 with every check passing; the bench is task 0, so
// each send has run through before it returns.
bool Start() {
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) return false;
  RtkInitSem(RAP_SEMAPHORE, 1, 1);
  RtkInitSem(39, 1, 255);
  rap1_7Init();
  s_upv_SimAccessRights = {UPV_SIM_ACCESS_NORMAL, 1, 0};
  for (u8 f : {SPC_EF_ACMMAX, SPC_EF_ACM}) {
    t_upv_FileStatus& r = a_upv_StatusOfFile[f];
    r.v_Activation = r.v_Invalidation = UPV_STATUS_YES;
    r.v_AccessRead = r.v_AccessWrite = UPV_AC_CHV1;
  }
  v_spn_CurrRegState = 2;
  for (u8 p : {PROCESS_MMI, PROCESS_ATPCTM, PROCESS_STK, PROCESS_DCM, PROCESS_ENV, PROCESS_HAU, PROCESS_MEL,
               PROCESS_SMM, PROCESS_FMM, PROCESS_SPN, PROCESS_SPM})
    rtktest_HostFunction(p, Drop);
  rtktest_HostFunction(PROCESS_CMR, Cmr);
  rtktest_HostFunction(PROCESS_SAP, Sap);
  rtktest_HostFunction(PROCESS_HECI, Heci);
  rtktest_HostProcess(PROCESS_ACC, ar_acc_Idle);
  rtktest_HostProcess(PROCESS_SPC, a_spc_Init);
  // Every task that hosts one of them runs, once.
  std::set<u8> tasks = {2, 7, 8, 11, 12, 14, 15};
  for (u8 p : {PROCESS_CMR, PROCESS_HAU, PROCESS_MEL, PROCESS_HECI}) tasks.insert(rtktest_TaskOf(p));
  // The lambda takes t by value, so the task body does not depend on the loop variable. Task 14,
  // which hosts SPC, is given 120 + 14 = 134.
  for (u8 t : tasks)
    rtktest_SpawnTask(t, static_cast<u8>(120 + t), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); });
  upv0_4CreateInstance(PROCESS_ACC);
  spc0_0Init();
  // The fifth body byte names the step. Processes, tasks and instances must be in place by now, as
  // these sends run SPC at once.
  Send(PROCESS_ACC, PROCESS_SPC, acc_StepOp(SPC_STEP_ECC), {0, 0, 0, 0, SPC_STEP_ECC, 0});
  Send(PROCESS_ACC, PROCESS_SPC, acc_StepOp(SPC_STEP_AOC), {0, 0, 0, 0, SPC_STEP_AOC, 0});
  Send(PROCESS_SAP, PROCESS_SPC, MOBI_SAP_RECORD_READ_CNF, {SPC_EF_ACM, 1, 3, 0, 0, 0});
  Send(PROCESS_SAP, PROCESS_SPC, MOBI_SAP_BINARY_READ_CNF, {SPC_EF_ACMMAX, 0, 3, 0, 0, 0, 0});
  return s_spc_Indicators.v_CallServicesInit == 1;
}

void MoSetupThroughTheCheck(benchmark::State& state) {
  const Bytes k_Req = MoSetupReq("1002");
  const u32 vl_Before = g_Setups;
  for (auto _ : state) {
    Send(PROCESS_MMI, PROCESS_SPC, APPI_CALL_MO_SETUP_REQ, k_Req);
    Send(PROCESS_CMR, PROCESS_SPC, CAPI_CALL_SETUP_CNF, {255, 67, 34});
  }
  // The library may call this function several times with growing iteration counts while g_Setups
  // keeps running, so the check uses the difference from the value at entry.
  if (g_Setups - vl_Before != state.iterations()) state.SkipWithError("a set-up request was missing");
}
BENCHMARK(MoSetupThroughTheCheck);

void ChargedIntervalToIncrease(benchmark::State& state) {
  Send(PROCESS_MMI, PROCESS_SPC, APPI_CALL_MO_SETUP_REQ, MoSetupReq("1003"));
  Send(PROCESS_CMR, PROCESS_SPC, CAPI_CALL_SETUP_CNF, {1, 0, 0});
  Send(PROCESS_CMR, PROCESS_SPC, CAPI_CALL_CONNECT_ACTIVE_IND, {1, 0, 0});
  // One unit every 100 s at scaling 1.00: the bench charges the intervals itself.
  Send(PROCESS_CMR, PROCESS_SPC, CAPI_CALL_INFO_IND,
       {1, 32, 0, 20, 161, 0, 1, 0x72, 0, 14, 1, 10, 2, 0x03, 0xE8, 1, 100, 1, 0, 1, 0, 1, 0, 1, 0});
  // Finds the instance behind the 1 that opens the three CMR messages above. The result is
  // compared with SPC_NO_INSTANCE before it indexes p_spc_Call.
  const u8 i = spc3_44TiCheck(1);
  if (i == SPC_NO_INSTANCE || p_spc_Call[i]->p_Aoc == nullptr) return state.SkipWithError("no charged call");
  const u32 vl_Before = g_Increases;
  for (auto _ : state) {
    // Set again on each pass, so that no update depends on what the one before left in the flag.
    s_spc_Indicators.v_SimIncreaseAllowed = 1;
    benchmark::DoNotOptimize(spc3_22UpdateAcmInSim(i, 0));
  }
  if (g_Increases - vl_Before != state.iterations()) state.SkipWithError("an increase was missing");
}
BENCHMARK(ChargedIntervalToIncrease);

}  // namespace

int main(int argc, char** argv) {
  // Start runs once for both benchmarks, which share the kernel and the hosted processes; if it
  // fails, the program ends with 1 before anything is timed.
  if (!Start()) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
