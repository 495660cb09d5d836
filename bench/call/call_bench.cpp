// The call module's two busiest paths: an incoming APPI_CALL_SETUP_IND
// through the indication entry into the table (the entry is freed again
// each round), and a dial string checked and sent as APPI_CALL_MO_SETUP_REQ
// (a task in the call supervisor's place takes each request).
#include <benchmark/benchmark.h>

#include <cstring>

#include "calint.h"
#include "fixture.h"
#include "rtkmsgtest.h"

namespace {

u32 g_Requests;

[[noreturn]] void Spc() {
  for (;;) {
    t_RtkObject o;
    if (RtkReceive(Rtk06_3DetermineTaskNumber(PROCESS_SPC), &o) != RTK_OK || o.v_TypeOfObj != RTK_OBJ_MESSAGE)
      continue;
    ++g_Requests;
    RtkReleaseMemory(o.u_ReceivedObj.p_MessageAddress);
  }
}

bool Start() {
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) return false;
  cal0_0init();
  lk3_0InitEditBuffer();
  return true;
}

alignas(8) t_spc_AppiSetupInd s_Setup;

void BM_SetupIndication(benchmark::State& state) {
  if (!Start()) state.SkipWithError("kernel");
  s_Setup = {};
  s_Setup.s_Header.s_FsmHeader.v_Length = sizeof s_Setup;
  s_Setup.s_Header.s_FsmHeader.v_OperationType = APPI_CALL_SETUP_IND;
  s_Setup.v_CallId = 1;
  s_Setup.s_BcList.s_BcList1 = {1, {0xA0}};
  std::strcpy(s_Setup.s_CallingNumber.s_PhoneNumber.a_PhoneNumber, "+441234567890");
  const t_mcc mcc = {MCC_IP, SG_CALL, IP_CAL_SETUP, 0, 0, nullptr, 0};
  const u32 vl_Msg = rtk_PtrToU32(&s_Setup);
  for (auto _ : state) {
    cal0_3ip(vl_Msg, &mcc);
    benchmark::DoNotOptimize(ga_CallTrack[1].v_State);
    cal4_0InitCallInfo(1);
  }
  if (gs_LastMsg.v_MsgType != APPI_CALL_SETUP_IND) state.SkipWithError("not handled");
}
BENCHMARK(BM_SetupIndication);

void BM_DialStringToSetupRequest(benchmark::State& state) {
  if (!Start()) state.SkipWithError("kernel");
  g_Requests = 0;
  rtktest_SpawnTask(Rtk06_3DetermineTaskNumber(PROCESS_SPC), 170, Spc);
  const t_mcc mcc = {MCC_BSRP, SG_CALL, BSRP_CAL_MO_SETUP, 2, 0, nullptr, 0};
  u64 n = 0;
  for (auto _ : state) {
    if (!cal4_8MoCheckSetup("*31#01234567890P12/34")) break;
    cal0_1bs(&mcc);
    ++n;
  }
  if (g_Requests != n) state.SkipWithError("requests lost");
}
BENCHMARK(BM_DialStringToSetupRequest);

}  // namespace

// Closing note (release, shared machine): an incoming set-up through the
// indication entry takes about 50 ns (its body copied, the bearer
// classified, the number checked and copied, the entry freed again), a dial
// string with a prefix and DTMF digits to its request about 340 ns, the
// pool block taken, sent, taken by the supervisor's task and released.
BENCHMARK_MAIN();
