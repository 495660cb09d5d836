// The call family's field maps: an IPC set-up request into its local
// message and a local set-up confirmation into its link message (pool
// block taken and released); the phonebook list of 16,320 bytes held and
// sent in its eight frames (the frames handed to a sender that releases
// them), in host time.
#include <benchmark/benchmark.h>

#include <vector>

#include "rtkmsgtest.h"
#include "tipc2fam.h"

// Frames go back to the pools at once.
void Tipc1_09MmiTxMsgSender(TipcMsg* pp_Msg) { RtkReleaseMemory(pp_Msg); }
void tipc_KickWatchdog() {}

namespace {

const t_tipc_FamilyRow& Row(u16 vp_Code) {
  return *tipc_RowByCode(a_tipc_CallRows, v_tipc_NbCallRows, vp_Code);
}

void BM_DecodeMoSetupReqFields(benchmark::State& state) {
  std::vector<u8> ipc(364, 0x31);
  std::vector<u8> local(Row(1040).v_LocalSize);
  for (auto _ : state) {
    tipc_FieldsToLocal(Row(1040), ipc.data(), local.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DecodeMoSetupReqFields);

void BM_EncodeMoSetupCnf(benchmark::State& state) {
  rtkmsgtest::StartKernel();
  t_MsgHeader* m = static_cast<t_MsgHeader*>(RtkGetMemory(Row(1041).v_LocalSize));
  m->v_Length = Row(1041).v_LocalSize;
  m->v_OperationType = Row(1041).v_LocalOp;
  t_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  o.u_ReceivedObj.p_MessageAddress = m;
  for (auto _ : state) {
    TipcMsg* out = nullptr;
    Tipc2_01MakeMmiTxMsg(&o, &out);
    RtkReleaseMemory(out);
  }
  RtkReleaseMemory(m);
}
BENCHMARK(BM_EncodeMoSetupCnf);

void BM_ListTransfer(benchmark::State& state) {
  rtkmsgtest::StartKernel();
  const u16 vl_Size = 12 + TIPC_DIR_LIST_BYTES;
  t_MsgHeader* cnf = static_cast<t_MsgHeader*>(RtkGetMemory(vl_Size));
  cnf->v_Length = vl_Size;
  cnf->v_OperationType = 0x2AA1;
  t_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  o.u_ReceivedObj.p_MessageAddress = cnf;
  std::vector<u8> start(12, 0), next(12, 0);
  start[6] = 2044 >> 8, start[7] = 2044 & 0xFF;
  next[6] = 2046 >> 8, next[7] = 2046 & 0xFF;
  for (auto _ : state) {
    TipcMsg* out = nullptr;
    Tipc2_01MakeMmiTxMsg(&o, &out);
    RtkReleaseMemory(out);
    Tipc2_02MakeMmiRxMsg(start.data(), 12);
    for (int i = 0; i < 7; ++i) Tipc2_02MakeMmiRxMsg(next.data(), 12);
  }
  if (s_tipc_DirTransfer.v_Held) state.SkipWithError("the list is still held");
  RtkReleaseMemory(cnf);
}
BENCHMARK(BM_ListTransfer)->Unit(benchmark::kMicrosecond);

}  // namespace

// Closing note (release, loaded shared machine): the set-up request's 23
// fields decode in about 100 ns and the confirmation encodes, block taken
// and released, in about 120 ns; the whole list (one 16,320-byte copy and
// eight 2,068-byte frames) in about 2.4 us of host time, no virtual time
// passing outside the link's own sends.
BENCHMARK_MAIN();
