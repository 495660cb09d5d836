// A dedicated exchange over LAPDm, the real layer 1 and a virtual cell's
// network side, in the whole handset: RR_ESTABLISH_REQ with a location
// update, the assignment, SABM and UA, then CHANNEL RELEASE, DISC and UA,
// until RR is idle again. Wall time per cycle; counters: frames from the
// request to RR_ESTABLISH_CNF, virtual seconds of a cycle, and virtual
// seconds run per wall second. Boot and camping are outside the timing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "harness.h"
#include "hfda.h"
#include "hostcellnet.h"
#include "rrm0int.h"
#include "rtke.h"
#include "rtkmsg.h"

namespace {

bool g_Camped, g_Confirmed, g_Released;
void (*g_Previous)(t_MsgHeader*);

void Watch(t_MsgHeader* m) {
  if (rtk_IdentityProcess(m->s_Transmitter) == PROCESS_RR) {
    if (m->v_OperationType == RR_ACT_CNF) g_Camped = true;
    if (m->v_OperationType == RR_ESTABLISH_CNF) g_Confirmed = true;
    if (m->v_OperationType == RR_RELEASE_IND) g_Released = true;
  }
  if (g_Previous) g_Previous(m);
}

void ToRr(t_OperationType op, const void* body, u16 n) {
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(static_cast<u16>(sizeof(t_MsgHeader) + n)));
  m->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + n);
  m->v_OperationType = op;
  m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_MM);
  m->s_Receiver = rtk_MakeIdentity(0, PROCESS_RR);
  std::memcpy(m + 1, body, n);
  Rtk05_10SendFilledMsgToProcess(m);
}

void ActReq() {
  rtk_PutBe32(s_hee_SetupParam + 12, 1u << 15 | 1u << 14);
  T_rr_act_req r{};
  r.imsi.length = 8;
  const u8 imsi[8] = {0x09, 0x10, 0x10, 0, 0, 0, 0, 0x10};
  std::memcpy(r.imsi.imsi_con, imsi, 8);
  r.sel_plmn = {{0x00, 0xF1}, 0x10};
  r.ms_mode = 1;
  r.ms_access_control_class[1] = 0x02;  // access class 1
  ToRr(RR_ACT_REQ, &r, sizeof r);
}

void EstReq() {
  const u8 b[3 + 18] = {0, 0, 18, 0x05, 0x08, 0x70, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x30,
                        0x08, 0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10};
  ToRr(RR_ESTABLISH_REQ, b, sizeof b);
}

const t_OperationDescriptor* State() {
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_RR, 0, &s);
  return s;
}

void BM_EstablishReleaseOnVirtualCell(benchmark::State& state) {
  harness::Handset h;
  if (!h.PowerOn()) {
    state.SkipWithError("boot did not reach the idle loop");
    return;
  }
  g_Previous = p_RtkProcessTracePoint2;
  p_RtkProcessTracePoint2 = Watch;
  g_Camped = false;
  h.Inject(ActReq);
  if (!h.RunUntil([] { return g_Camped; }, 30'000'000'000ull)) {
    p_RtkProcessTracePoint2 = g_Previous;
    state.SkipWithError("no RR_ACT_CNF");
    return;
  }
  h.RunFor(2'000'000'000ull);
  double frames = 0, virtual_s = 0;
  for (auto _ : state) {
    g_Confirmed = g_Released = false;
    const u64 start = h.Now();
    h.Inject(EstReq);
    if (!h.RunUntil([] { return g_Confirmed; }, 5'000'000'000ull)) {
      state.SkipWithError("no RR_ESTABLISH_CNF");
      break;
    }
    frames += static_cast<double>(h.Now() - start) / (60e6 / 13);
    h.Inject([] { hostair_NetSend(0, 0, {0x06, 0x0D, 0x00}); });
    if (!h.RunUntil([] { return g_Released && State() == s_rrm_Idl; }, 10'000'000'000ull)) {
      state.SkipWithError("not idle after the release");
      break;
    }
    virtual_s += static_cast<double>(h.Now() - start) / 1e9;
  }
  p_RtkProcessTracePoint2 = g_Previous;
  const double n = static_cast<double>(state.iterations());
  state.counters["est_frames"] = frames / n;
  state.counters["cycle_virtual_s"] = virtual_s / n;
  state.counters["virtual_s_per_s"] = benchmark::Counter(virtual_s, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EstablishReleaseOnVirtualCell)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
