// SIM access in the whole handset: one READ BINARY from the request to its
// confirmation, through the card driver, the SIM interface and the virtual
// card (wall time; the virtual time of the exchange and the APDUs the card
// saw are counters).
#include <benchmark/benchmark.h>

#include "harness.h"
#include "hostcpu.h"
#include "hostsim.h"
#include "rtke.h"
#include "rtkmsg.h"
#include "sap0int.h"

namespace {

bool g_Answered;
void (*g_Previous)(t_MsgHeader*);
void Capture(t_MsgHeader* pp_Msg) {
  if (rtk_IdentityProcess(pp_Msg->s_Transmitter) == PROCESS_SAP &&
      (pp_Msg->v_OperationType == MOBI_SAP_BINARY_READ_CNF || pp_Msg->v_OperationType == MOBI_SAP_BINARY_READ_ERR))
    g_Answered = true;
  if (g_Previous) g_Previous(pp_Msg);
}

void Read(harness::Handset& h, u8 vp_Index) {
  g_Answered = false;
  h.Inject([vp_Index] {
    auto* m = rtk_NewMsg<t_MsgHeader>(sizeof(t_MsgHeader) + 1);
    reinterpret_cast<u8*>(m + 1)[0] = vp_Index;
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_SPE), rtk_MakeIdentity(0, PROCESS_SAP),
                            MOBI_SAP_BINARY_READ_REQ, m);
  });
  h.RunUntil([] { return g_Answered; }, 5'000'000'000ull);
}

void BM_BinaryReadThroughDriverAndCard(benchmark::State& state) {
  hostsim::SimCard card(hostsim::DefaultProfile());
  u32 apdus = 0;
  card.OnApdu([&apdus](const hostsim::SimCard::Apdu&) { ++apdus; });
  harness::Options o;
  o.sim_card = &card;
  harness::Handset h(o);
  if (!h.PowerOn() ||
      !h.RunUntil([] { return sap_Flag(SAP_SIM_CARD_OK) && v_sap_ToolkitSW1 != 0; }, 30'000'000'000ull)) {
    state.SkipWithError("the card did not come up");
    return;
  }
  g_Previous = p_RtkProcessTracePoint2;
  p_RtkProcessTracePoint2 = Capture;
  const u8 kIccid = 8;  // readable always
  Read(h, kIccid);      // selected once
  apdus = 0;
  const u64 start = h.Now();
  u64 reads = 0;
  for (auto _ : state) {
    Read(h, kIccid);
    if (!g_Answered) state.SkipWithError("no answer");
    ++reads;
  }
  state.counters["virtual_us_per_read"] = reads ? (h.Now() - start) / 1e3 / reads : 0;
  state.counters["apdus_per_100_reads"] = reads ? 100.0 * apdus / reads : 0;
  p_RtkProcessTracePoint2 = g_Previous;
  hostsim_InsertCard(nullptr);
}
BENCHMARK(BM_BinaryReadThroughDriverAndCard)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
