// MAC's state table: a primitive dispatched to MAC through the kernel
// (send, mailbox, row search, handler, release), in batches of 1000, for a
// row near the top, a list entry near the end, an operation that chains
// into s_mac_T3172Expiry and a deferred one (held until a move releases
// the batch); and the row search alone over the same tables.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mac0int.h"
#include "rtkmsgtest.h"

namespace {

enum : u8 { MAC_TASK = 3, MAC_PRIO = 200, RLC_TASK = 4, RLC_PRIO = 210 };
constexpr u32 kBatch = 1000;

struct t_Case {
  const char* name;
  const t_OperationDescriptor* state;
  t_OperationType op;
  u8 from;
};
const t_Case ka_Cases[] = {
    {"row", s_mac_WaitingInfos, RAL_UP_TBF_ABORT_RSP, PROCESS_RLU},
    {"list_end", s_mac_PacketIdle, RAL_DW_TBF_CHANNEL_REQUEST_RSP, PROCESS_RLD},
    {"chained", s_mac_PacketIdle, 0x0276, PROCESS_MAC},
    {"deferred", s_mac_WaitingForRlcUpReadyRsp, RAL_DW_END_CTRL_ACK_REQ, PROCESS_RLD},
};

const t_OperationDescriptor* Sink(t_RtkObject*) { return nullptr; }

void ReportError(u32 vp_Blocking, u32 vp_Code) {
  std::fprintf(stderr, "kernel error %u %08X\n", vp_Blocking, vp_Code);
  std::abort();
}

void SetState(const t_OperationDescriptor* pp_State) {
  t_FsmCtx& c = ga_rtktest_Contexts[PROCESS_MAC];
  c.p_InstanceCtxTop->p_ActiveState = pp_State;
  c.p_ActiveState = pp_State;
}

void Start() {
  if (!rtkmsgtest::StartKernel()) std::abort();
  Rtk91_SetExcptHandler(ReportError);
  for (u8 p : {PROCESS_RR, PROCESS_RLU, PROCESS_RLD}) rtktest_HostFunction(p, Sink);
  rtktest_HostProcess(PROCESS_MAC, s_mac_WaitingInfos);
  rtktest_SpawnTask(RLC_TASK, RLC_PRIO, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(RLC_TASK)); });
  rtktest_SpawnTask(MAC_TASK, MAC_PRIO, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(MAC_TASK)); });
  mac00_00Init();
}

void Post(t_OperationType vp_Op, u8 vp_From) {
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(sizeof(t_mac_Release)));
  std::memset(m, 0, sizeof(t_mac_Release));
  m->v_Length = sizeof(t_mac_Release);
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, PROCESS_MAC), vp_Op, m);
}

void BM_MacDispatch(benchmark::State& state) {
  const t_Case& c = ka_Cases[state.range(0)];
  state.SetLabel(c.name);
  Start();
  const bool vl_Deferred = c.state == s_mac_WaitingForRlcUpReadyRsp;
  const u32 vl_Batch = vl_Deferred ? 100 : kBatch;  // held messages stay in the pools until released
  for (auto _ : state) {
    SetState(c.state);
    for (u32 i = 0; i < vl_Batch; ++i) Post(c.op, c.from);
    if (vl_Deferred) Post(RAL_UP_MAC_IS_READY_RSP, PROCESS_RLU);  // the move releases them
    rtktest_RunUntilIdle();
  }
  din3_GdClearReports();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * vl_Batch);
}
BENCHMARK(BM_MacDispatch)->DenseRange(0, std::size(ka_Cases) - 1);

// The kernel's row search (first match, deferral row, chaining row).
const t_OperationDescriptor* FindRow(const t_OperationDescriptor* pp_State, t_OperationType vp_Op) {
  for (const t_OperationDescriptor* r = pp_State;; ++r) {
    const t_OperationType vl_RowOp = r->s_OperationType;
    if (vl_RowOp == vp_Op || vl_RowOp == RTK_OP_DEFAULT) return r;
    if (vl_RowOp == RTK_OP_CONTINUE) {
      r = r->NextState - 1;
    } else if (vl_RowOp == RTK_OP_SAVE) {
      for (const t_OperationType* l = r->u_FsmPtr.p_OpTypeToMemorize; *l != RTK_OP_LIST_END; ++l)
        if (*l == vp_Op) return nullptr;
    }
  }
}

void BM_MacRowSearch(benchmark::State& state) {
  const t_Case& c = ka_Cases[state.range(0)];
  state.SetLabel(c.name);
  for (auto _ : state) {
    const t_OperationDescriptor* r = FindRow(c.state, c.op);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_MacRowSearch)->DenseRange(0, std::size(ka_Cases) - 1);

}  // namespace

BENCHMARK_MAIN();
