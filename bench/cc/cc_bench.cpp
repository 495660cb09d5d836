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

namespace {

using Bytes = std::vector<u8>;

const t_OperationDescriptor* Drop(t_RtkObject*) { return nullptr; }
const t_ProcessDescriptor g_Processes[] = {{{.p_CFunction = Drop}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MM}};
const t_TaskDescriptor g_Desc = {g_Processes, 30, 30, 1};

void Start() {
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) std::abort();
  for (u8 p : {PROCESS_MM, PROCESS_SPC, PROCESS_DSM}) s_ProcessImplementationTable[p] = {&g_Desc, 0};
  rtktest_HostProcess(PROCESS_CMR, s_cmr_Idle);
  rtktest_HostProcess(PROCESS_CC, s_cc_Null);
  cmr_init_local_data();
  cc_InitTask();
  const u8 codecs[4] = {0, 1, 9, 9};
  std::memcpy(s_hee_SetupParam + 48, codecs, 4);
  rtktest_SpawnTask(30, 90, [] { Rtk05_1RunProcess(&g_Desc); });
  rtktest_SpawnTask(9, 160, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(9)); });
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

void Sequence(benchmark::State& state, const std::vector<Step>& steps, const std::vector<Step>& prologue) {
  Start();
  for (const Step& s : prologue) Send(s.op, s.body, s.from);
  u64 n = 0;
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
           {});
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
           {});
}
BENCHMARK(BM_MobileTerminatedCall);

// STATUS ENQUIRY answered by STATUS in an active call.
void BM_StatusEnquiry(benchmark::State& state) {
  Sequence(state, {{MMCM_DATA_IND, {0x83, 0x34}, PROCESS_MM}},
           {{CAPI_CALL_SETUP_REQ, SetupReq(), PROCESS_SPC},
            {MMCM_EST_CNF, {0x03, 0xFF}, PROCESS_MM},
            {MMCM_DATA_IND, {0x83, 0x07}, PROCESS_MM}});
}
BENCHMARK(BM_StatusEnquiry);

}  // namespace

BENCHMARK_MAIN();
