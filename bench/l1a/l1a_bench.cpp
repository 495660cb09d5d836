// Layer-1 hot paths: a request through the mode check, the dispatch and an
// order posted to the synchronous part; a report through the serving-time
// update, the check and the dispatch; the frame interrupt's FIFO check,
// empty and with one order.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "bustest.h"
#include "l1aint.h"
#include "l1t.h"
#include "rtkpool.h"
#include "rtktestcore.h"

namespace {

void ReportError(u32 vp_Blocking, u32 vp_Code) {
  std::fprintf(stderr, "kernel error %u %08X\n", vp_Blocking, vp_Code);
  std::abort();
}

void Start() {
  rtktest_StartCore(ReportError);
  bustest_AttachProcessor();
  Rtk50_0StartPools();
  hostcpu_SetStatus(0);
  l1a0_6Start();
  v_l1a_Mode = L1A_I;
}

void BM_RequestCheckDispatchAndPost(benchmark::State& state) {
  Start();
  auto* msg = static_cast<Msg_t*>(RtkGetMemory(ph_MsgSize<Ph_SysDecodeReq_t>()));
  msg->Header.v_OperationType = PH_SYS_DECODE_REQ;
  msg->Body.Ph_SysDecodeReq.SysinfoToDecode = 4;
  for (auto _ : state) {
    if (l1a0_0CheckMsg(msg)) l1a0_1Protocol(msg);
    t_req* pl_Order = l1a2_17FifoAlloc(MP_sysinfo_dec_req);
    pl_Order->sysinfo_dec_req.sys_data = {1, msg->Body.Ph_SysDecodeReq.SysinfoToDecode};
    l1a2_16FifoSend(pl_Order);
    s_l1s_Fifo[L1S_Q_MODE].count = 0;  // taken
    v_l1a_WaitMsg = 0;
  }
}
BENCHMARK(BM_RequestCheckDispatchAndPost);

void BM_ReportTimeCheckDispatch(benchmark::State& state) {
  Start();
  auto* msg = static_cast<t_l1s_Msg*>(RtkGetMemory(l1s_MsgLength(MP_rx_PAGCH_ind)));
  msg->s_Header.s_FsmHeader.v_OperationType = MP_rx_PAGCH_ind;
  u16 vl_Frame = 0;
  for (auto _ : state) {
    msg->PAGCH_ind.exec_time.tdma_frame = vl_Frame;
    vl_Frame = static_cast<u16>((vl_Frame + 1) % L1_FN_MOD);
    l1a6_5NewServCellTime(msg->PAGCH_ind.exec_time.tdma_frame, 0);
    Msg_t* pl_Msg = reinterpret_cast<Msg_t*>(msg);
    if (l1a0_0CheckMsg(pl_Msg)) l1a0_1Protocol(pl_Msg);
  }
}
BENCHMARK(BM_ReportTimeCheckDispatch);

void BM_CheckQueuesEmpty(benchmark::State& state) {
  Start();
  for (auto _ : state) {
    l1s59_18CheckQueues();
    benchmark::DoNotOptimize(s_l1s_Gl.queue_idx);
  }
}
BENCHMARK(BM_CheckQueuesEmpty);

void BM_CheckQueuesOneOrder(benchmark::State& state) {
  Start();
  t_req* pl_Order = l1a2_17FifoAlloc(MP_rx_SCH_req);
  pl_Order->rx_SCH_req.exec_time = {5, 0};
  for (auto _ : state) {
    s_l1s_Fifo[L1S_Q_NCELL].count = 1;
    l1s59_18CheckQueues();
    s_l1s_Gl.queue_idx[L1S_Q_NCELL] = 0;
  }
}
BENCHMARK(BM_CheckQueuesOneOrder);

}  // namespace

BENCHMARK_MAIN();
