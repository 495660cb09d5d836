// A Packet Uplink Assignment while an uplink and a downlink TBF run: from
// RAL_PEER_UP_ASSIGN_REQ posted to MAC to MACPH_PACK_TRANSFER_REQ handed to
// layer 1 (kernel send and dispatch, decoding, compliance test, storing,
// the request's build), one message per iteration.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lint.h"
#include "mac0int.h"
#include "rtkmsgtest.h"
#include "rtktestcore.h"

namespace {

enum : u8 { MAC_TASK = 3, MAC_PRIO = 200, PEER_TASK = 30, PEER_PRIO = 210 };

u32 g_Transfers;

const t_OperationDescriptor* Sink(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj == RTK_OBJ_MESSAGE &&
      pp_O->u_ReceivedObj.p_MessageAddress->v_OperationType == MACPH_PACK_TRANSFER_REQ) {
    ++g_Transfers;
  }
  return nullptr;
}

const t_ProcessDescriptor ka_Peers[] = {{{.p_CFunction = Sink}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_RR}};
const t_TaskDescriptor g_Peers = {ka_Peers, PEER_TASK, PEER_TASK, 1};

void ReportError(u32 vp_Blocking, u32 vp_Code) {
  std::fprintf(stderr, "kernel error %u %08X\n", vp_Blocking, vp_Code);
  std::abort();
}

void SetState(const t_OperationDescriptor* pp_State) {
  t_FsmCtx& c = ga_rtktest_Contexts[PROCESS_MAC];
  c.p_InstanceCtxTop->p_ActiveState = pp_State;
  c.p_ActiveState = pp_State;
}

// CSN.1 fields, most significant bit first.
struct Bits {
  u8 b[MAC_PEER_LONG] = {};
  u32 pos = 0;
  Bits& Put(u32 v, u32 n) {
    for (u32 i = 0; i < n; ++i, ++pos) {
      if ((v >> (n - 1 - i) & 1) != 0) b[pos / 8] |= static_cast<u8>(0x80 >> (pos % 8));
    }
    return *this;
  }
};

// Dynamic on timeslots 2 and 3 (TFI 9), ARFCN 871, gammas, by TLLI.
t_mac_RalPeerUpAssignReq g_Pua;

void Start() {
  if (!rtkmsgtest::StartKernel()) std::abort();
  Rtk91_SetExcptHandler(ReportError);
  // Layer 1, RR and the RLC processes: one function in one task.
  for (u8 p : {PROCESS_L1A, PROCESS_RR, PROCESS_RLU, PROCESS_RLD}) s_ProcessImplementationTable[p] = {&g_Peers, 0};
  rtktest_HostProcess(PROCESS_MAC, s_mac_WaitingInfos);
  rtktest_SpawnTask(PEER_TASK, PEER_PRIO, [] { Rtk05_1RunProcess(&g_Peers); });
  rtktest_SpawnTask(MAC_TASK, MAC_PRIO, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(MAC_TASK)); });
  mac00_00Init();
  v_lint_MultiSlotClass = 10;
  Bits w;
  w.Put(0x0A, 6).Put(0, 2).Put(0, 1).Put(2, 2).Put(0xC0000001, 32).Put(0, 1);
  w.Put(1, 2).Put(1, 1).Put(1, 1).Put(7, 6).Put(0, 1).Put(1, 1).Put(4, 3).Put(0, 2).Put(871, 10);
  w.Put(1, 2).Put(0, 1).Put(0, 1).Put(1, 1).Put(1, 1).Put(9, 5).Put(0, 1).Put(0, 1);
  w.Put(1, 1).Put(6, 4).Put(1, 3).Put(5, 3).Put(17, 5).Put(1, 1).Put(6, 3).Put(18, 5).Put(0, 4);
  std::memset(&g_Pua, 0, sizeof g_Pua);
  g_Pua.s_Header.v_Length = sizeof g_Pua;
  g_Pua.v_FrameNumber[1] = 100;
  std::memcpy(g_Pua.a_CtrlContents, w.b, sizeof w.b);
  std::memset(g_Pua.v_PollingExecTime, 0xFF, sizeof g_Pua.v_PollingExecTime);
  g_Pua.v_CtrlContentsLength = 23;
}

// Both TBFs as an uplink added to a downlink leaves them.
void Concurrent() {
  mac05_25ResetTbfInfo(3);
  s_mac_UpAndDwTbf.v_MacMode = MAC_MODE_DYNAMIC;
  s_mac_DownlinkTbf.v_DwTfi = 5;
  s_mac_DownlinkTbf.v_TimeslotAllocDw = 0x30;
  s_mac_DownlinkTbf.v_RlcMode = 0;
  mac_SetFlag(macflag::DwOngoing, 1);
  s_mac_UplinkTbf.v_UpTfi = 9;
  s_mac_UplinkTbf.v_TimeslotAllocUp = 0x30;
  v_mac_NbNewTransferRequested = 0;
  SetState(s_mac_UpAndDwTbfEstablished);
}

void BM_MacUpAssignDuringUpAndDw(benchmark::State& state) {
  Start();
  g_Transfers = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Concurrent();
    auto* m = static_cast<t_mac_RalPeerUpAssignReq*>(RtkGetMemory(sizeof g_Pua));
    std::memcpy(m, &g_Pua, sizeof g_Pua);
    state.ResumeTiming();
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_RLD), rtk_MakeIdentity(0, PROCESS_MAC),
                            RAL_PEER_UP_ASSIGN_REQ, &m->s_Header);
    rtktest_RunUntilIdle();
  }
  if (g_Transfers != state.iterations()) state.SkipWithError("no transfer request");
  din3_GdClearReports();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_MacUpAssignDuringUpAndDw);

}  // namespace

BENCHMARK_MAIN();
