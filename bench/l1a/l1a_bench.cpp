// Layer-1 hot paths: a request through the mode check, the dispatch and an
// order posted to the synchronous part; a report through the serving-time
// update, the check and the dispatch; the frame interrupt's FIFO check,
// empty and with one order; a BCCH placement that meets paging and
// cell-broadcast multiframes, and its packet twin under split paging; a
// whole power campaign over 548 carriers
// against a scripted synchronous part (frames and chunks as counters).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "bustest.h"
#include "l1a11ncell.h"
#include "l1aint.h"
#include "l1t.h"
#include "rtke.h"
#include "rtkpool.h"
#include "rtktestcore.h"

namespace {

void ReportError(u32 vp_Blocking, u32 vp_Code) {
  std::fprintf(stderr, "kernel error %u %08X\n", vp_Blocking, vp_Code);
  std::abort();
}

enum : u8 { SINK_TASK = 15, SINK_PRIO = 100 };
constexpr u8 ka_Sinks[] = {PROCESS_RR, PROCESS_L2M};
HOSTCPU_STACK(ga_Stack, 64 * 1024);
const t_OperationDescriptor* Drop(t_RtkObject*) { return nullptr; }
t_ProcessDescriptor ga_Processes[sizeof ka_Sinks];
const t_TaskDescriptor ks_Sink = {ga_Processes, SINK_TASK, SINK_TASK, sizeof ka_Sinks};
void SinkBody() { Rtk05_1RunProcess(&ks_Sink); }

// The kernel with RR and LAPDm as a sink that drops what the task sends.
void Start() {
  rtktest_StartCore(ReportError);
  bustest_AttachProcessor();
  Rtk50_0StartPools();
  Rtk8_InitTimers(a_TimDescTable);
  for (u8 t = 1; t < RTK_NB_TASK; ++t) RtkInitMailBox(t);
  rtktest_RouteProcesses();
  for (u8 i = 0; i < sizeof ka_Sinks; ++i) {
    ga_Processes[i] = {{.p_CFunction = Drop}, nullptr, RTK_PROCESS_FUNCTION, ka_Sinks[i]};
    s_ProcessImplementationTable[ka_Sinks[i]] = {&ks_Sink, i};
  }
  hostcpu_SetStatus(0);
  rtktest_InitTask(SINK_TASK, SINK_PRIO, ga_Stack + HOSTCPU_PAGE, hostcpu_HostStackBytes(64 * 1024), SinkBody);
  RtkStartTask(SINK_TASK);
  l1a0_6Start();
  v_l1a_Mode = L1A_I;
}

// What the task does with a report: serving time, check, dispatch, sequencer.
void Handle(t_l1s_Msg* pp_Report) {
  Msg_t* pl_Msg = reinterpret_cast<Msg_t*>(pp_Report);
  l1a6_5NewServCellTime(pp_Report->def.exec_time.tdma_frame, 0);
  if (!l1a0_0CheckMsg(pl_Msg)) return;
  l1a0_1Protocol(pl_Msg);
  l1a3_0SeqCtrl(pl_Msg);
}

void BM_RequestCheckDispatchAndPost(benchmark::State& state) {
  Start();
  auto* msg = static_cast<Msg_t*>(RtkGetMemory(ph_MsgSize<Ph_SysDecodeReq_t>()));
  msg->Header.v_OperationType = PH_SYS_DECODE_REQ;
  msg->Body.Ph_SysDecodeReq.SysinfoToDecode = 4;
  for (auto _ : state) {
    if (l1a0_0CheckMsg(msg)) l1a0_1Protocol(msg);  // posts MP_sysinfo_dec_req
    s_l1s_Fifo[L1S_Q_MODE].count = 0;  // taken
    v_l1a_WaitMsg = 0;
  }
}
BENCHMARK(BM_RequestCheckDispatchAndPost);

void BM_ReportTimeCheckDispatch(benchmark::State& state) {
  Start();
  auto* msg = static_cast<t_l1s_Msg*>(RtkGetMemory(l1s_MsgLength(MP_CBCH_read_cnf)));
  msg->s_Header.s_FsmHeader.v_OperationType = MP_CBCH_read_cnf;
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

// BCCH placements of slot 4 of pl_Cell by vp_Schedule, the reference time
// 37 frames on each iteration; "moved": the share placed more than 60
// frames on.
template <typename Schedule>
void Placements(benchmark::State& state, t_l1a_CtxCell* pl_Cell, Schedule vp_Schedule) {
  pl_Cell->Near->Time.fn_mod42432 = 777;
  u16 vl_Ref = 0;
  u32 vl_Moved = 0;
  for (auto _ : state) {
    v_l1a_RefTime = vl_Ref;
    vl_Ref = static_cast<u16>((vl_Ref + 37) % L1_FN_MOD);
    pl_Cell->Near->SIToDecode.CurSysInfoMap = 0xF0;
    t_exec_time sl_Exec = {0, 0};
    vp_Schedule(&sl_Exec, 4, pl_Cell, sl_Exec);
    vl_Moved += (sl_Exec.tdma_frame + L1_FN_MOD - v_l1a_RefTime) % L1_FN_MOD > 60;
    benchmark::DoNotOptimize(sl_Exec);
  }
  state.counters["moved"] = benchmark::Counter(vl_Moved, benchmark::Counter::kAvgIterations);
}

// Idle mode, paging every fourth multiframe and cell broadcast: the
// neighbour's BCCH blocks move around both.
void BM_l1a6_0Schedule(benchmark::State& state) {
  Start();
  t_l1a_CtxCell* pl_Serving = l1a_NewCell(100, L1A_NEAR, true);
  t_l1a_CtxCell* pl_Cell = l1a_NewCell(200, L1A_NEAR, true);
  p_l1a_MainCell = pl_Serving;
  p_l1a_MainCtx = l1a_NewMainCtx();
  p_l1a_MainCtx->BsPaMfrms = 4;
  p_l1a_MainCtx->BsAgBlkRes = 1;
  p_l1a_MainCtx->NoMulti51PCH = 1;
  p_l1a_MainCtx->NbSlotSmscb = 3;
  Placements(state, pl_Cell, l1a6_0Schedule);
}
BENCHMARK(BM_l1a6_0Schedule);

// Packet idle on a 51-multiframe cell, split paging with every third
// multiframe of the cycle paging and cell broadcast: BCCH blocks move round
// both.
void BM_l1a13_0Schedule(benchmark::State& state) {
  Start();
  t_l1a_CtxCell* pl_Cell = l1a_NewCell(200, L1A_NEAR, true);
  p_l1a_MainCell = l1a_NewCell(100, L1A_NEAR, true);
  p_l1a_MainCtx = l1a_NewMainCtx();
  p_l1a_MainCtx->NbSlotSmscb = 3;
  t_l1a_CtxMainPacket* p = p_l1a_MainCtx->p_Packet;
  for (u8 i = 0; i < 64; i += 3) p->SplitPagingParam.PagingBitMap[i] = 0x0041;
  v_l1a_Mode = L1A_PI;
  Placements(state, pl_Cell, l1a13_0Schedule);
}
BENCHMARK(BM_l1a13_0Schedule);

// A campaign over E-GSM and DCS from the null mode, each chunk answered at
// its frame; counters: frames from the first chunk to the indication, and
// chunks.
void BM_PowerCampaign548(benchmark::State& state) {
  Start();
  v_l1a_Mode = L1A_W;
  static t_l1s_Msg s_Report;
  u32 vl_Frames = 0, vl_Chunks = 0;
  for (auto _ : state) {
    auto* pl_Req = static_cast<Msg_t*>(RtkGetMemory(ph_MsgSize<Ph_PowerReq_t>()));
    pl_Req->Header.v_OperationType = PH_POWER_REQ;
    pl_Req->Body.Ph_PowerReq = {0, PH_BAND_E900 | PH_BAND_DCS, 0, {}};
    l1a_Keep(&p_l1a_RRMessage, pl_Req);
    RtkReleaseMemory(pl_Req);
    s_Report.s_Header.s_FsmHeader.v_OperationType = MP_mode_null_cnf;
    s_Report.def.exec_time = {v_l1a_RefTime, 0};
    Handle(&s_Report);
    const u16 vl_First = s_l1s_Fifo[L1S_Q_NCELL].buf->power_req.exec_time.tdma_frame;
    u16 vl_Last = vl_First;
    while (s_l1s_Fifo[L1S_Q_NCELL].count) {
      s_l1s_Fifo[L1S_Q_NCELL].count = 0;
      const t_power_req& sl_Order = s_l1s_Fifo[L1S_Q_NCELL].buf->power_req;
      s_Report.s_Header.s_FsmHeader.v_OperationType = MP_power_cnf;
      s_Report.s_Header.v_message_id = s_l1s_Fifo[L1S_Q_NCELL].buf->s_Header.v_message_id;
      s_Report.power_cnf.exec_time = sl_Order.exec_time;
      for (u8 i = 0; i < sl_Order.NbFreq; ++i)
        s_Report.power_cnf.rxlev[i] = static_cast<s16>(-230 + sl_Order.agc_arfcn[i].arfcn % 150);
      vl_Last = sl_Order.exec_time.tdma_frame;
      ++vl_Chunks;
      Handle(&s_Report);
    }
    vl_Frames += (vl_Last + L1_FN_MOD - vl_First) % L1_FN_MOD;
    if (p_l1a_PowCamp) state.SkipWithError("campaign did not end");
  }
  state.counters["frames"] = benchmark::Counter(vl_Frames, benchmark::Counter::kAvgIterations);
  state.counters["chunks"] = benchmark::Counter(vl_Chunks, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PowerCampaign548);

}  // namespace

BENCHMARK_MAIN();
