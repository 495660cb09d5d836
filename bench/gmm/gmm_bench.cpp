// GMM's work on every LLC frame (the READY timer restarted from LLC's task),
// its decoder on the two accepts, a received accept through decoding, state
// change and outputs, and the GPRS Timer conversion.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gmm0int.h"
#include "gmm1rows.h"
#include "l3proctest.h"
#include "rtktestcore.h"

namespace {

// The timer is started once, outside the loop, so that the passes measure restarts and not the
// first start. It needs the kernel and timer tables that main prepares through Setup.
void ReadyTimerRestart(benchmark::State& state) {
  v_gmm_T3314Timeout = 0x16;
  gmm41_01StartTimer(T3314);
  for (auto _ : state) gmm41_05ReStartT3314IfRunning();
  benchmark::DoNotOptimize(v_gmm_T3314Running);
}
BENCHMARK(ReadyTimerRestart);

// A frame LLC confirms: GMM status (GMM) and an SM message (SM).
void FrameConfirmed(benchmark::State& state) {
  // Argument 0 picks the GMM discriminator and any other the SM one; the label below repeats the
  // same test, so both must change together.
  const u8 vl_Pd = state.range(0) == 0 ? GMM_PD_GMM : GMM_PD_SM;
  state.SetLabel(state.range(0) == 0 ? "GMM status" : "SM message");
  v_gmm_T3314Timeout = 0x16;
  gmm41_01StartTimer(T3314);
  for (auto _ : state) gmm41_06StartGMMrequestTimer(0, vl_Pd, 0x20, 0);
  benchmark::DoNotOptimize(v_gmm_T3314Running);
}
BENCHMARK(FrameConfirmed)->DenseRange(0, 1);

struct t_Msg {
  const char* name;
  std::vector<u8> l3;
};
// The order matters: AcceptReceived takes index 1 as the routing area update and index 0 as the
// attach. An entry added at the end is picked up by Decode, but AcceptReceived runs only the first
// two.
const t_Msg ka_Msgs[] = {
    {"Attach accept", {0x08, 0x02, 0x01, 0x49, 0x04, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x05, 0x17, 0x16, 0x18, 0x05,
                       0xF4, 0xC0, 0x01, 0x02, 0x03, 0x19, 0xAA, 0xBB, 0xCC}},
    {"RAU accept", {0x08, 0x09, 0x10, 0x49, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x05, 0x18, 0x05, 0xF4, 0xC0, 0x01, 0x02,
                    0x03, 0x19, 0xAA, 0xBB, 0xCC, 0x23, 0x05, 0xF4, 0xA4, 0xBE, 0xDC, 0x93, 0x26, 0x02, 0x41, 0x07}},
};

void Decode(benchmark::State& state) {
  const t_Msg& m = ka_Msgs[state.range(0)];
  state.SetLabel(m.name);
  t_gmm_Decoded sl_Out;
  u8 vl_Result = 0;
  for (auto _ : state) {
    vl_Result = gmm34_99DecodeLlmUnitDataInd(m.l3.data(), static_cast<u16>(m.l3.size()), &sl_Out);
    benchmark::DoNotOptimize(sl_Out);
  }
  // Each pass decodes the same octets, so checking the last result after the loop keeps the check
  // out of the timing.
  if (vl_Result != GMM_DEC_OK) state.SkipWithError("result not 0");
}
// DenseRange includes its upper bound, hence the size less one.
BENCHMARK(Decode)->DenseRange(0, std::size(ka_Msgs) - 1);

void Setup();

// The accept in the state that waits for it, from LLC's frame to the new
// state and every message sent; the frame and the kernel are prepared
// outside the timing.
void AcceptReceived(benchmark::State& state) {
  const bool vl_Update = state.range(0) == 1;
  const t_Msg& m = ka_Msgs[state.range(0)];
  state.SetLabel(m.name);
  t_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  u32 vl_Count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The messages the handler sends are not run to their receivers here, so the kernel is started
    // afresh on passes 0, 16, 32 and so on, which limits what can pile up. This must come before
    // the state and buffers below, because Setup puts GMM back in s_gmm_Null and restarts the
    // pools.
    if (vl_Count++ % 16 == 0) Setup();
    // An accept moves GMM out of its waiting state, so the state and the variables that go with it
    // are set again for each pass.
    l3proctest::SetState(PROCESS_GMM, vl_Update ? s_gmm_RoutingAreaUpdatingInitiated : s_gmm_RegAttachInitiated);
    s_gmm_Rai = {{0x00, 0xF1, 0x10, 0x00, 0x01}, 0x05};
    v_gmm_ReqService = v_gmm_AttachType = vl_Update ? 2 : 0;
    v_gmm_Periodic = 0;
    // Three octets are left free in front of the L3 message, matching v_PDUOffset below; their
    // content is not set.
    auto* f = static_cast<u8*>(RtkGetMemory(static_cast<u16>(3 + m.l3.size())));
    std::memcpy(f + 3, m.l3.data(), m.l3.size());
    t_llm_UnitDataInd ind{};
    ind.p_FramePtr = f;
    ind.v_L3PDULgth = static_cast<u16>(m.l3.size());
    ind.v_PDUOffset = 3;
    // The message body is the raw bytes of ind up to, but not including, v_FrameTrace. The frame
    // itself is not copied, only its pointer.
    t_MsgHeader* pl_Msg = l3proctest::NewMessage(
        LLM_UNITDATA_IND, std::vector<u8>(reinterpret_cast<u8*>(&ind), reinterpret_cast<u8*>(&ind.v_FrameTrace)),
        PROCESS_LLM, PROCESS_GMM);
    o.u_ReceivedObj.p_MessageAddress = pl_Msg;
    state.ResumeTiming();
    // The handler is called directly, so the time holds no kernel dispatch of the incoming
    // message.
    const t_OperationDescriptor* pl_Next =
        vl_Update ? gmm20_15LlmUnitDataInd(&o) : gmm11_12LlmUnitDataInd(&o);
    benchmark::DoNotOptimize(pl_Next);
    state.PauseTiming();
    // A null next state means the handler did not take the accept; such a pass would time the
    // wrong path.
    if (pl_Next == nullptr) state.SkipWithError("the accept was not taken");
    // The message is released only after the handler has returned, as the handler reads it through
    // o.
    RtkReleaseMemory(pl_Msg);
    state.ResumeTiming();
  }
}
BENCHMARK(AcceptReceived)->DenseRange(0, 1);

void TimerConversion(benchmark::State& state) {
  static const u8 ka_Values[] = {0x16, 0x21, 0x49, 0x61, 0xE5, 0x3F, 0x7F, 0x00};
  u32 vl_Sum = 0;
  for (auto _ : state) {
    // One pass makes eight conversions, which the item count below reflects. The sum uses every
    // result and may wrap, being unsigned.
    for (u8 v : ka_Values) vl_Sum += gmm41_02CalcTimerInTick(v);
    benchmark::DoNotOptimize(vl_Sum);
  }
  state.SetItemsProcessed(state.iterations() * std::size(ka_Values));
}
BENCHMARK(TimerConversion);

// Aborting keeps a kernel error from ending up as a plausible timing.
void ReportError(u32 vp_Blocking, u32 vp_Code) {
  std::fprintf(stderr, "kernel error %u %08X\n", vp_Blocking, vp_Code);
  std::abort();
}

// The core comes first, with the error callback, so that errors in the later steps are reported.
// GMM's own initialisation comes last, once pools, timers and routes exist.
void Setup() {
  rtktest_StartCore(ReportError);
  rtktest_HostProcess(PROCESS_GMM, s_gmm_Null);
  Rtk50_0StartPools();
  Rtk8_InitTimers(a_TimDescTable);
  rtktest_RouteProcesses();
  gmm44_08InitGmmBirth();
  gmm45_01ContextInit();
}

}  // namespace

int main(int argc, char** argv) {
  // The first benchmarks start timers without any setup of their own, so the kernel must be ready
  // before they run; this is why BENCHMARK_MAIN is not used.
  Setup();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
