// Call control's codec through the kernel: each message goes to the CM
// router in task 9, is checked and dispatched by call control, and what
// it builds goes out (to a test process that drops it). Figures are wall
// ns per message handled, and how many such messages fit a TDMA frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "cc.h"
#include "fixture.h"
#include "hfda.h"
#include "rtkmsgtest.h"
#include "rtktest.h"

namespace {

using Bytes = std::vector<u8>;

u64 g_Sent = 0;  // CC messages to the network
const t_OperationDescriptor* Drop(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj == RTK_OBJ_MESSAGE && pp_O->u_ReceivedObj.p_MessageAddress->v_OperationType == 0x1068)
    ++g_Sent;
  return nullptr;
}

// CMR and CC in task 9, MM, SPC and DSM dropping what they get; the bench
// is task 0, so each send has run through before it returns.
bool Start() {
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) return false;
  for (u8 p : {PROCESS_MM, PROCESS_SPC, PROCESS_DSM}) rtktest_HostFunction(p, Drop);
  rtktest_HostProcess(PROCESS_CMR, s_cmr_Idle);
  rtktest_HostProcess(PROCESS_CC, s_cc_Null);
  cmr_InitTask();
  cc_InitTask();
  const u8 codecs[4] = {0, 1, 9, 9};
  std::memcpy(s_hee_SetupParam + 48, codecs, 4);
  for (u8 t : {rtktest_TaskOf(PROCESS_MM), rtktest_TaskOf(PROCESS_SPC), rtktest_TaskOf(PROCESS_DSM), u8{9}})
    rtktest_SpawnTask(t, static_cast<u8>(120 + t), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); });
  return true;
}

void Send(t_OperationType op, const Bytes& body, u8 from = PROCESS_MM) {
  const u16 n = static_cast<u16>(sizeof(t_MsgHeader) + body.size());
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(n));
  m->v_Length = n;
  m->v_OperationType = op;
  m->s_Transmitter = rtk_MakeIdentity(0, from);
  m->s_Receiver = rtk_MakeIdentity(0, PROCESS_CMR);
  std::memcpy(m + 1, body.data(), body.size());
  Rtk05_10SendFilledMsgToProcess(m);
  rtktest_RunFor(1000);
}

struct Step {
  t_OperationType op;
  Bytes body;
  u8 from;
};

// Each round must send `sent` CC messages to the network.
void Sequence(benchmark::State& state, const std::vector<Step>& steps, const std::vector<Step>& prologue, u64 sent) {
  if (a_cm_process_trans_id[0] == CM_TI_NONE)
    for (const Step& s : prologue) Send(s.op, s.body, s.from);
  u64 n = 0;
  const u64 vl_Before = g_Sent;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (const Step& s : steps) Send(s.op, s.body, s.from);
    n += steps.size();
  }
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  const double per = n > 0 ? ns / static_cast<double>(n) : 0;
  state.counters["ns_per_message"] = per;
  state.counters["messages_per_frame"] = per > 0 ? 4'615'385.0 / per : 0;
  state.SetItemsProcessed(static_cast<int64_t>(n));
  if (g_Sent - vl_Before != sent * state.iterations()) state.SkipWithError("a round did not complete");
}

Bytes SetupReq() { return Bytes(11, 0); }

// A mobile-originated call: SETUP from the request, SETUP sent, CALL
// PROCEEDING, CONNECT, DISCONNECT from the user, RELEASE.
void BM_MobileOriginatedCall(benchmark::State& state) {
  Sequence(state,
           {{CAPI_CALL_SETUP_REQ, SetupReq(), PROCESS_SPC},
            {MMCM_EST_CNF, {0x03, 0xFF}, PROCESS_MM},
            {MMCM_DATA_IND, {0x83, 0x02}, PROCESS_MM},
            {MMCM_DATA_IND, {0x83, 0x07}, PROCESS_MM},
            {CAPI_CALL_DISCONNECT_REQ, {0, 0, 16, 0, 0, 0}, PROCESS_SPC},
            {MMCM_DATA_IND, {0x83, 0x2D, 0x08, 0x02, 0xE0, 0x90}, PROCESS_MM}},
           {}, 4);
}
BENCHMARK(BM_MobileOriginatedCall);

// A network SETUP through decode and dispatch, confirmed and connected,
// then released by the network.
void BM_MobileTerminatedCall(benchmark::State& state) {
  Sequence(state,
           {{MMCM_EST_IND, {0x03, 0x05, 0x04, 0x01, 0xA0, 0x34, 0x01, 0x5C, 0x04, 0x01, 0x81, 0x10, 0x32}, PROCESS_MM},
            {CAPI_CALL_SETUP_RSP, {8, 0, 0, 0, 0}, PROCESS_SPC},
            {CAPI_CALL_CONNECT_RSP, {8, 0}, PROCESS_SPC},
            {MMCM_DATA_IND, {0x03, 0x0F}, PROCESS_MM},
            {MMCM_DATA_IND, {0x03, 0x2D, 0x08, 0x02, 0xE0, 0x90}, PROCESS_MM}},
           {}, 3);
}
BENCHMARK(BM_MobileTerminatedCall);

// STATUS ENQUIRY answered by STATUS in an active call.
void BM_StatusEnquiry(benchmark::State& state) {
  Sequence(state, {{MMCM_DATA_IND, {0x83, 0x34}, PROCESS_MM}},
           {{CAPI_CALL_SETUP_REQ, SetupReq(), PROCESS_SPC},
            {MMCM_EST_CNF, {0x03, 0xFF}, PROCESS_MM},
            {MMCM_DATA_IND, {0x83, 0x07}, PROCESS_MM}},
           1);
}
BENCHMARK(BM_StatusEnquiry);

}  // namespace

int main(int argc, char** argv) {
  if (!Start()) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
