// Cell selection from RR_ACT_REQ to RR_ACT_CNF against a scripted layer 1
// that answers at once from a table of cells: RR's own work for one
// selection, with the wanted cell alone and with 11 stronger cells of
// another PLMN read before it. The kernel is started afresh outside the
// timing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "fixture.h"
#include "hfda.h"
#include "rrm02camp.h"
#include "rrmcells.h"
#include "rtkmsgtest.h"

namespace {

using rrmcells::Bytes;

rrmcells::ScriptedL1 g_L1;
bool g_Confirmed;
u32 g_Requests;

void ToRr(u8 vp_From, t_OperationType vp_Op, const Bytes& vp_Body) {
  auto* m = rtk_NewMsg<t_MsgHeader>(static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size()));
  if (m == nullptr) return;
  std::memcpy(m + 1, vp_Body.data(), vp_Body.size());
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, PROCESS_RR), vp_Op, m);
}

// MM's and layer 1's place: layer 1's requests answered, MM's
// confirmation noted.
const t_OperationDescriptor* Neighbours(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType == RR_ACT_CNF) g_Confirmed = true;
  if (m->s_Receiver != rtk_MakeIdentity(0, PROCESS_L1A)) return nullptr;
  ++g_Requests;
  const u8* b = reinterpret_cast<const u8*>(m + 1);
  const Bytes body(b, b + (m->v_Length > sizeof *m ? m->v_Length - sizeof *m : 0));
  for (const rrmcells::Answer& a : g_L1.Answers(m->v_OperationType, body)) ToRr(PROCESS_L1A, a.op, a.body);
  return nullptr;
}

const t_OperationDescriptor* Sink(t_RtkObject*) { return nullptr; }

bool StartRr() {
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) return false;
  rtktest_HostFunction(PROCESS_MM, Neighbours);
  for (u8 p : {PROCESS_GMM, PROCESS_L2M, PROCESS_SPP, PROCESS_SPN}) rtktest_HostFunction(p, Sink);
  if (Rtk06_2ReplaceProcess(PROCESS_L1A, PROCESS_MM) != RTK_OK) return false;
  rtktest_HostProcess(PROCESS_RR, s_rrm_Null);
  u8 vl_Instance = 0;
  if (Rtk05_3CreateProcessInstance(PROCESS_RR, &vl_Instance) != RTK_OK) return false;
  for (u8 t : {7, 2, 14}) {
    rtktest_SpawnTask(t, static_cast<u8>(100 + t), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); });
  }
  rtktest_SpawnTask(3, 220, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(3)); });
  // E-GSM and DCS 1800.
  rtk_PutBe32(s_hee_SetupParam + 12, 1u << 15 | 1u << 14);
  return true;
}

void Selection(benchmark::State& state) {
  const auto vl_Cells = static_cast<u16>(state.range(0));
  u32 vl_Requests = 0;
  for (auto _ : state) {
    state.PauseTiming();
    g_L1 = {};
    g_L1.cells = {{871, 40, 63, 1, 0x1B39, {871}}};
    for (u16 i = 1; i < vl_Cells; ++i) {
      rrmcells::VCell c{i, static_cast<u8>(50 + i), 10, 2, static_cast<u16>(0x100 + i), {i}};
      c.mnc = 0x20;
      g_L1.cells.push_back(c);
    }
    g_L1.noise = {{512, 30}, {600, 25}, {100, 20}};
    g_Confirmed = false;
    g_Requests = 0;
    if (!StartRr()) {
      state.SkipWithError("kernel set-up");
      return;
    }
    state.ResumeTiming();
    ToRr(PROCESS_MM, RR_ACT_REQ, rrmcells::ActReq());
    rtktest_RunUntilIdle();
    state.PauseTiming();
    if (!g_Confirmed) {
      state.SkipWithError("no RR_ACT_CNF");
      return;
    }
    vl_Requests = g_Requests;
    state.ResumeTiming();
  }
  state.SetLabel(std::to_string(vl_Requests) + " requests to layer 1");
}
BENCHMARK(Selection)->Arg(1)->Arg(12)->ArgName("cells")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
