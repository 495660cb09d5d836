// A TCH/F call in the whole handset over a virtual cell: RR establishes
// with a location update and is assigned a TCH/F (signalling only, the
// network's peer answering), then each iteration runs one frame of the
// call: the frame interrupt, the DSP stand-in's work on the air, the
// DSP-result interrupt and whatever the tasks do in it (items: frames).
// Counter: call seconds per wall second. Argument: the GSMTAP tap off (0)
// or writing every block to a capture file (1).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "harness.h"
#include "hfda.h"
#include "hostcellnet.h"
#include "rrm0int.h"
#include "rtke.h"
#include "rtkmsg.h"

namespace {

constexpr u64 kFrameNs = 60'000'000ull / 13ull;
bool g_Camped, g_Confirmed, g_Synced;
void (*g_Previous)(t_MsgHeader*);

void Watch(t_MsgHeader* m) {
  if (rtk_IdentityProcess(m->s_Transmitter) == PROCESS_RR) {
    if (m->v_OperationType == RR_ACT_CNF) g_Camped = true;
    if (m->v_OperationType == RR_ESTABLISH_CNF) g_Confirmed = true;
    if (m->v_OperationType == RR_SYNC_IND) g_Synced = true;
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

// ASSIGNMENT COMMAND to TCH/F on TN 2, TSC 7, channel 871, power 7, signalling only.
void Assign() {
  const t_air_Chan tch = {AIR_CH_TCHF, 0, 2, 7, 0, 7};
  hostair_NetAddChannel(0, tch);
  const std::vector<u8> ia = hostair_ImmediateAssignment(tch, 871, 0, 0);
  hostair_NetSend(0, 0, {0x06, 0x2E, ia[4], ia[5], ia[6], 0x07, 0x63, 0x00});
}

void BM_TchFullRateCallFrame(benchmark::State& state) {
  const bool tap = state.range(0) != 0;
  const char* dir = std::getenv("TMPDIR");
  const std::string pcap =
      tap ? std::string(dir ? dir : "/tmp") + "/" + std::to_string(getpid()) + "-l1s_call_bench.pcap" : "";
  harness::Options o;
  o.gsmtap_pcap = pcap;
  harness::Handset h(o);
  if (!h.PowerOn()) {
    state.SkipWithError("boot did not reach the idle loop");
    return;
  }
  g_Previous = p_RtkProcessTracePoint2;
  p_RtkProcessTracePoint2 = Watch;
  g_Camped = g_Confirmed = g_Synced = false;
  h.Inject(ActReq);
  bool ok = h.RunUntil([] { return g_Camped; }, 30'000'000'000ull);
  if (ok) {
    h.RunFor(2'000'000'000ull);
    h.Inject(EstReq);
    ok = h.RunUntil([] { return g_Confirmed; }, 5'000'000'000ull);
  }
  if (ok) {
    h.Inject(Assign);
    ok = h.RunUntil([] { return g_Synced; }, 5'000'000'000ull);
  }
  p_RtkProcessTracePoint2 = g_Previous;
  if (!ok) {
    state.SkipWithError("no call on the TCH/F");
    return;
  }
  h.RunFor(kFrameNs * 104);
  for (auto _ : state) h.RunFor(kFrameNs);
  const double frames = static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
  state.counters["call_s_per_s"] = benchmark::Counter(frames * kFrameNs / 1e9, benchmark::Counter::kIsRate);
  if (tap) std::remove(pcap.c_str());
}
BENCHMARK(BM_TchFullRateCallFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
