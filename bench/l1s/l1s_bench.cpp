// Synchronous part's hot paths: one frame of the control loop in null
// mode, camped in GSM idle, camped in packet idle on the 51- and
// 52-multiframes, in packet access on PCCCH, in a full-rate call and in a
// packet transfer (also over whole 52-multiframes), a slept frame, an
// expectation appended and read back, and the pseudo-random hopping
// generator against the standard's formula with its divisions.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bustest.h"
#include "din3gd.h"
#include "dpw.h"
#include "hostdsp.h"
#include "l1s.h"
#include "l1s11idle.h"
#include "l1s13access.h"
#include "l1t.h"
#include "rtkmsgtest.h"
#include "rtkpool.h"
#include "rtktestcore.h"

namespace {

void ReportError(u32 vp_Blocking, u32 vp_Code) {
  std::fprintf(stderr, "kernel error %u %08X\n", vp_Blocking, vp_Code);
  std::abort();
}

void Devices() {
  bustest_AttachProcessor();
  hostdsp_Reset();
  hostdsp_AttachBus();
  hostcpu_SetStatus(0);
  l1s7_0InitGlobal();
  l1t0_4InitTrace();
  v_dpw_FrameInterruptInSleep = 1;
}

void Start() {
  rtktest_StartCore(ReportError);
  Rtk50_0StartPools();
  Devices();
}

// The layer-1 task's place: a task that takes the reports and drops them.
enum : u8 { L1A_TASK = 30, L1A_PRIO = 90 };
const t_OperationDescriptor* L1a(t_RtkObject*) { return nullptr; }
const t_ProcessDescriptor ka_L1a[] = {{{.p_CFunction = L1a}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_L1A}};
const t_TaskDescriptor ks_L1aTask = {ka_L1a, L1A_TASK, L1A_TASK, 1};

void StartWithTask() {
  if (!rtkmsgtest::StartKernel()) std::abort();
  Rtk91_SetExcptHandler(ReportError);
  Devices();
  s_ProcessImplementationTable[PROCESS_L1A] = {&ks_L1aTask, 0};
  rtktest_SpawnTask(L1A_TASK, L1A_PRIO, [] { Rtk05_1RunProcess(&ks_L1aTask); });
}

void BM_NullModeFrame(benchmark::State& state) {
  StartWithTask();
  s_l1s_Gl.mode = L1S_MODE_NULL;
  for (auto _ : state) l1s58_9TdmaInterrupt();
  benchmark::DoNotOptimize(s_l1s_Gl.fn);
}
BENCHMARK(BM_NullModeFrame);

// The job of the next result awaited on queue q, cancelled codes left out
// (the DSP sends nothing for them); 0 when none is awaited.
u16 NextJob(u8 q) {
  const t_seq_global& g = s_l1s_Gl;
  const t_expect_code* const pl_Start = g.ret + q * L1S_RING;
  const t_expect_code* p = g.rret[q];
  const u16* d = g.rdebug[q];
  while (p != g.wret[q]) {
    if (p >= pl_Start + L1S_RING || *p == 0) {
      p = pl_Start;
      d = g.debug + q * L1S_RING;
      continue;
    }
    if (*p != L1S_CODE_CANCELLED) return *d;
    ++p;
    ++d;
  }
  return 0;
}

// 16 BA carriers from 512 in steps of 7; vp_Clear marks the rest of the
// list unused.
void BaList16(bool vp_Clear) {
  for (u8 k = 0; k < 16; ++k) s_l1s_Gl.BaFreq[k] = static_cast<u16>(512 + 7 * k);
  if (vp_Clear)
    for (u8 k = 16; k < L1_BA_MAX; ++k) s_l1s_Gl.BaFreq[k] = 0xFFFF;
  s_l1s_Gl.ba_indexMax = s_l1s_Gl.ba_length = 16;
}

// Every awaited result, as the DSP would send it at the frame's end: an
// empty paging block received at -60 dBm.
void AnswerResults() {
  static constexpr u8 kEmptyPaging[6] = {0x06, 0x15, 0x00, 0x21, 0xF0, 0x01};  // octet pairs swapped
  for (u8 q = 0; q < L1S_NB_RINGS; ++q) {
    // At most a ring's worth: queue 6's results never consume their codes.
    for (u32 n = 0; n < L1S_RING && NextJob(q) != 0; ++n) {
      const u16 vl_Job = NextJob(q);
      t_dsp_Rx_NB_Decode& r = a_Dsp_JobResult[q].rxnbdecode;
      r = {};
      r.PowerMeasure = -480;
      r.Snr = 8;
      r.Foi_Re = 200;
      for (u32 k = 0; k < sizeof kEmptyPaging; ++k) r.Data[k] = kEmptyPaging[k];
      a_Dsp_ProcId[q] = vl_Job;
      v_dsp_QueueId = q;
      l1s60_0HandleResults();
    }
  }
}

// One frame interrupt with the handset kept awake and every result the
// frame asked treated.
void Frame() {
  l1s58_9TdmaInterrupt();
  AnswerResults();
  v_dpw_FrameInterruptInSleep = 1;
}

// Packet idle on the 52-multiframe from idle, through modes 26 and 27: the
// own PCCCH block in every multiframe (split cycle 64) on two hopping
// carriers (band code vp_Band), the PBCCH on one, NC reports.
void PackIdle52(u8 vp_Band) {
  s_l1s_Gl.mode = L1S_MODE_IDLE;
  a_l1s_BufMode = {};
  a_l1s_BufMode.s_Header.s_FsmHeader.v_OperationType = MP_pack_mode_idle_52_req;
  t_pack_mode_idle_52_req& r = a_l1s_BufMode.pack_mode_idle_52_req;
  r.agc_arfcn = {871, -120};
  r.split_paging_param.split_pg_cycle = 64;
  for (u16& b : r.split_paging_param.b) b = 1u << 4;
  r.pccch_org = {1, 1, 0};
  r.psi_param = {4, 2, 3};
  r.psi_to_decode.period_start = 3;
  r.pbcch_ts = r.pccch_ts = 2;
  r.pbcch_freq_alloc.freq_band = r.pccch_freq_alloc.freq_band = vp_Band;
  r.pbcch_freq_alloc.nb_freq = 1;
  r.pbcch_freq_alloc.arfcn[0] = 871;
  r.pccch_freq_alloc.nb_freq = 2;
  r.pccch_freq_alloc.arfcn[0] = 871;
  r.pccch_freq_alloc.arfcn[1] = 880;
  r.global_power_control_param.n_avg_i = 255;
  r.nc_meas_param.nc_mode = 1;
  l1s8_16GprsModeQueueMessage(&a_l1s_BufMode);
  for (int n = 0; n < 2; ++n) l1s58_9TdmaInterrupt();  // modes 26 and 27
}

// Camped in GSM idle: paging every 102 frames with 7 of 16 BA carriers
// measured, system information, reports. Each iteration is one frame
// interrupt with the handset kept awake and every result the frame asked
// treated (items: frames).
void BM_IdleCampedFrame(benchmark::State& state) {
  StartWithTask();
  BaList16(false);
  s_l1s_Gl.mode = L1S_MODE_NULL;
  t_mode_idle_req& r = a_l1s_BufMode.mode_idle_req;
  r = {};
  r.paging_param = {2, 0, 3, 1, 0, 1};
  r.agc_arfcn = {871, -120};
  r.sys_data = {1, 0x1F};
  l1s1_3IdleInit();
  for (auto _ : state) Frame();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_IdleCampedFrame);

// RLC and MAC hosted in a bench task that drops their reports.
void HostRlcMac();

// Camped in packet idle on the 52-multiframe: the own PCCCH block in every
// multiframe (split cycle 64) on two hopping carriers with 5 of 16 BA
// carriers per burst, the PBCCH read for every PSI, interference in the
// idle frames, reports. Each iteration is one frame interrupt with the
// handset kept awake and every result the frame asked treated (items:
// frames).
void BM_PackIdle52Frame(benchmark::State& state) {
  StartWithTask();
  HostRlcMac();
  BaList16(false);
  PackIdle52(0);
  if (s_l1s_Gl.mode != L1S_MODE_PACK_IDLE_52) state.SkipWithError("packet idle 52 not reached");
  for (auto _ : state) Frame();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_PackIdle52Frame);

// Packet access on PCCCH after packet idle 52 as above: every PCCCH block
// read on two hopping carriers with its allocation check, the PRACH
// waiting for a free uplink block (the answered checks grant none), 5 of 16
// BA carriers in frames 4 and 5, interference in the idle frames, reports.
// Each iteration is one frame interrupt with every result the frame asked
// treated (items: frames).
void BM_PackPccchFrame(benchmark::State& state) {
  StartWithTask();
  HostRlcMac();
  BaList16(true);
  PackIdle52(4);
  a_l1s_BufMode = {};
  a_l1s_BufMode.s_Header.s_FsmHeader.v_OperationType = MP_pack_mode_PCCCH_req;
  a_l1s_BufMode.pack_mode_PCCCH_req.prach_param = {3, 2, 5, 0, 0, 3, 0x70, 5};
  a_l1s_BufMode.pack_mode_PCCCH_req.bsic = 0x2B;
  l1s13_0PackFullPccchInit();
  if (s_l1s_Gl.mode != L1S_MODE_PACK_PCCCH) state.SkipWithError("packet access on PCCCH not reached");
  din3_GdClearReports();
  for (auto _ : state) Frame();
  // The frames ran clean: no error report, no DSP list refused.
  if (din3_GdReportCount() != 0) {
    static char s_Text[48];
    std::snprintf(s_Text, sizeof s_Text, "error report %08X", din3_GdReport(0).v_Code);
    state.SkipWithError(s_Text);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_PackPccchFrame);

// Camped in packet idle on the 51-multiframe: split paging with cycle 64
// (an own block in every multiframe), 16 BA carriers measured in it, SI13
// in TC4, reports. Each iteration is one frame interrupt with the handset
// kept awake and every result the frame asked treated (items: frames).
void BM_PackIdle51Frame(benchmark::State& state) {
  StartWithTask();
  BaList16(true);
  s_l1s_Gl.mode = L1S_MODE_NULL;
  a_l1s_BufMode = {};
  t_pack_mode_idle_51_req& r = a_l1s_BufMode.pack_mode_idle_51_req;
  r.agc_arfcn = {871, -120};
  r.paging_action = 0;
  r.split_paging_param.split_pg_cycle = 64;
  for (u16& b : r.split_paging_param.b) b = 0x0002;
  r.si_to_decode = {0x200, 1};
  r.nc_meas_param = {1, 2, 0};
  l1s11_3IdleInit();
  for (auto _ : state) Frame();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_PackIdle51Frame);

// A full-rate speech call with 16 BA carriers: each iteration is one frame
// interrupt of the traffic sequence (bursts, SACCH, FACCH encoding, a BA
// measurement) and every result the frame asked treated (items: frames,
// 4.615 ms of call each).
void BM_TchFullRateFrame(benchmark::State& state) {
  StartWithTask();
  BaList16(false);
  s_l1s_Gl.mode = L1S_MODE_IDLE;
  a_l1s_BufMode = {};
  t_mode_TCH_req& r = a_l1s_BufMode.mode_TCH_req;
  r.chan_desc = {1, 2, 1, 0, 0, 5};
  r.ta_power = {4, 10};
  r.ma.length = 1;
  r.ma.ma[0] = 600;
  r.c0_arfcn = 871;
  r.agc = -90;
  r.FreqBand = 4;
  l1s8_1InitDedicated();
  l1s4_6TchInit();
  s_l1s_Gl.mode = L1S_MODE_TCH_REQ;
  for (auto _ : state) Frame();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TchFullRateFrame);

// RLC and MAC in the bench task: the blocks of a received-block or PCCCH
// report become theirs and are released.
const t_OperationDescriptor* Rlc(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const auto* m = reinterpret_cast<const t_l1s_Msg*>(pp_Object->u_ReceivedObj.p_MessageAddress);
  if (m->s_Header.s_FsmHeader.v_OperationType == MP_pack_rx_PCCCH_ind) {
    if (m->pack_rx_PCCCH_ind.pdu_down.pdu_block)
      RtkReleaseMemory(rtk_U32ToPtr<void>(m->pack_rx_PCCCH_ind.pdu_down.pdu_block));
    return nullptr;
  }
  if (m->s_Header.s_FsmHeader.v_OperationType != MP_pack_rx_PDCH_ind) return nullptr;
  const t_pdu_received& r = m->pack_rx_PDCH_ind.pdu_received;
  for (u32 k = 0; k < r.length && k < 4; ++k)
    if (r.pdu_down_array[k].pdu_down.pdu_block)
      RtkReleaseMemory(rtk_U32ToPtr<void>(r.pdu_down_array[k].pdu_down.pdu_block));
  return nullptr;
}
const t_ProcessDescriptor ka_Rlc[] = {{{.p_CFunction = Rlc}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_RLD},
                                      {{.p_CFunction = Rlc}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_RLU},
                                      {{.p_CFunction = Rlc}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MAC}};
enum : u8 { RLC_TASK = 31 };
const t_TaskDescriptor ks_RlcTask = {ka_Rlc, RLC_TASK, RLC_TASK, 3};

void HostRlcMac() {
  for (u8 k = 0; k < 3; ++k) s_ProcessImplementationTable[ka_Rlc[k].v_ProcessName] = {&ks_RlcTask, k};
  rtktest_SpawnTask(RLC_TASK, L1A_PRIO + 1, [] { Rtk05_1RunProcess(&ks_RlcTask); });
}

// A packet transfer with four downlink timeslots (1 to 4) and one uplink
// timeslot (2) on dynamic allocation, 16 BA carriers, RLC and MAC in the
// bench task.
void StartTransfer() {
  StartWithTask();
  HostRlcMac();
  BaList16(false);
  s_l1s_Gl.c0_arfcn = 871;
  a_l1s_BufMode = {};
  a_l1s_BufMode.s_Header.s_FsmHeader.v_OperationType = MP_pack_mode_transfer_req;
  s_l1s_Fifo[L1S_Q_MODE].buf = &a_l1s_BufMode;
  t_pack_mode_transfer_req& r = a_l1s_BufMode.pack_mode_transfer_req;
  r.tbf_mode = {0, 0, 2};
  r.ul_ts_alloc = {1, 0x20};
  r.dl_ts_alloc = {7, 0x78};
  for (u8 t = 0; t < 8; ++t) r.ul_dynamic_alloc.usf_ts[t] = static_cast<u8>(t + 1);
  r.ul_fixed_alloc.dl_control_timeslot = 255;
  r.packet_ta = {5, 255, 255, 255, 255};
  r.bts_down_pwr_control.p0 = 255;
  r.starting_time = 0xFFFF;
  r.freq_alloc.nb_freq = 1;
  r.freq_alloc.freq_band = 4;
  r.freq_alloc.arfcn[0] = 600;
  r.tsc = 5;
  r.bsic = 0x2A;
  s_l1s_Lo.tran.last_mode = L1S_MODE_PACK_IDLE_52;
  l1s15_0TranInit();
  s_l1s_Gl.mode = L1S_MODE_TRANSFER;
}

// One frame interrupt of the transfer sequence and every result the frame
// asked, treated in the result interrupt.
void TransferFrame() {
  l1s58_9TdmaInterrupt();
  // The allocation as the DSP performs it: every reception, the uplink
  // slot granted by its USF; the other results as in the other modes.
  if (NextJob(5)) {
    u16 w = 0;
    for (u8 k = 0; k < 4; ++k) {
      if (s_l1s_Update.BitField_Rx[k] == 1 || s_l1s_Update.BitField_Rx[k] == 2) w = static_cast<u16>(w | 0x100 << k);
      if ((s_l1s_Update.BitField_Tx[k] & 0x0300) == 0x0300) w = static_cast<u16>(w | 1 << k);
    }
    a_Dsp_JobResult[5] = {};
    a_Dsp_JobResult[5].words[0] = w;
    a_Dsp_ProcId[5] = NextJob(5);
    v_dsp_QueueId = 5;
    l1s60_0HandleResults();
  }
  AnswerResults();
  v_dpw_FrameInterruptInSleep = 1;
}

// Each iteration is one frame (items: frames).
void BM_TransferFrame(benchmark::State& state) {
  StartTransfer();
  for (auto _ : state) TransferFrame();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TransferFrame);

// The same transfer over whole 52-multiframes (blocks, PTCCH and idle
// frames alike): each iteration is 52 frames. "frame_ns" is the wall time
// per frame, "share_pct" the part of the 4.615 ms frame it takes.
void BM_Transfer52Multiframe(benchmark::State& state) {
  constexpr int kFrames = 52;
  constexpr double kFrameNs = 4.615e6;
  StartTransfer();
  const auto vl_Start = std::chrono::steady_clock::now();
  for (auto _ : state)
    for (int n = 0; n < kFrames; ++n) TransferFrame();
  const double vl_Ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - vl_Start).count();
  const double vl_Frames = static_cast<double>(state.iterations()) * kFrames;
  state.SetItemsProcessed(static_cast<int64_t>(vl_Frames));
  state.counters["frame_ns"] = vl_Ns / vl_Frames;
  state.counters["share_pct"] = 100.0 * vl_Ns / vl_Frames / kFrameNs;
}
BENCHMARK(BM_Transfer52Multiframe);

// A frame the sleep driver takes while layer 1 sleeps (items: frames).
void BM_IdleSleptFrame(benchmark::State& state) {
  Start();
  for (auto _ : state) {
    v_dpw_AskedSleepTime = 0x7FFF;
    dpw0_3L1SleepMode();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_IdleSleptFrame);

void BM_ExpectAppendAndRead(benchmark::State& state) {
  Start();
  t_dsp_RxParam p{};
  p.QueueType = 3;
  s_l1s_Gl.QueueType = 3;
  for (auto _ : state) {
    l1s56_17L1sExpect(12, &p);
    benchmark::DoNotOptimize(l1s60_1GetExpectCode());
    l1s58_10CheckWraparound();
  }
}
BENCHMARK(BM_ExpectAppendAndRead);

t_ma HoppingList(u16 n) {
  t_ma ma{};
  ma.maio = 3;
  ma.hsn = 41;
  ma.length = n;
  for (u16 i = 0; i < n; ++i) ma.ma[i] = static_cast<u16>(512 + i);
  return ma;
}

// Frames spread over T1, T2 and T3.
void NextFrame() {
  s_l1s_Gl.fn = (s_l1s_Gl.fn + 1327) % L1_HYPERFRAME;
  s_l1s_Gl.fn_mod42432 = static_cast<u16>(s_l1s_Gl.fn % L1_FN_MOD);
  l1s6_14SetT123();
}

void BM_PermHopTable(benchmark::State& state) {
  Start();
  const t_ma ma = HoppingList(static_cast<u16>(state.range(0)));
  l1s8_0HoppingInit(&ma);
  for (auto _ : state) {
    NextFrame();
    benchmark::DoNotOptimize(l1s6_10CalcPermHop());
  }
}
BENCHMARK(BM_PermHopTable)->Arg(5)->Arg(64);

// The standard's formula as written, with its divisions.
u16 DividingPermHop(const t_ma& ma) {
  const t_seq_global& g = s_l1s_Gl;
  const u16 n = static_cast<u16>(ma.length);
  u32 nbin = 0;
  while ((1u << nbin) <= n) ++nbin;
  const u32 m = g.t2 + a_l1s_RnTable[(ma.hsn ^ (g.t1 % 64)) + g.t3];
  const u32 mp = m % (1u << nbin), tp = g.t3 % (1u << nbin);
  const u32 s = mp < n ? mp : (mp + tp) % n;
  return ma.ma[(s + ma.maio) % n];
}

void BM_PermHopDividing(benchmark::State& state) {
  Start();
  const t_ma ma = HoppingList(static_cast<u16>(state.range(0)));
  benchmark::DoNotOptimize(&ma);
  for (auto _ : state) {
    NextFrame();
    benchmark::DoNotOptimize(DividingPermHop(ma));
  }
}
BENCHMARK(BM_PermHopDividing)->Arg(5)->Arg(64);

// RLC/MAC FIFOs: RLC hands one data block over, the frame interrupt takes
// it and hands it back as sent.
void BM_FifoDataBlock(benchmark::State& state) {
  Start();
  t_req r{};
  r.s_Header.s_FsmHeader = {52, rtk_MakeIdentity(0, PROCESS_RLU), rtk_MakeIdentity(0, PROCESS_L1S),
                            MP_pack_tx_PDCH_req};
  r.s_Header.v_queue_id = L1S_Q_TBF_DATA;
  for (auto _ : state) {
    l1s19_0FifoSend(&r);
    benchmark::DoNotOptimize(l1s69_1CheckRlcQueues(L1S_Q_TBF_DATA));
    l1s19_2QueueHandled(L1S_Q_TBF_DATA);
  }
}
BENCHMARK(BM_FifoDataBlock);

// The ack/nack scan over a full queue of 8 blocks polled for later frames:
// each waits, nothing is taken.
void BM_FifoAckNackScan8(benchmark::State& state) {
  Start();
  s_l1s_Gl.fn = s_l1s_Gl.fn_mod42432 = 1000;
  t_req r{};
  r.s_Header.s_FsmHeader = {52, rtk_MakeIdentity(0, PROCESS_RLD), rtk_MakeIdentity(0, PROCESS_L1S),
                            MP_pack_tx_PDCH_req};
  r.s_Header.v_queue_id = L1S_Q_DL_ACK_NACK;
  for (u16 i = 0; i < L1S_ACK_NACK_SIZE; ++i) {
    r.pack_tx_PDCH.exec_time = {static_cast<u16>(1001 + i), static_cast<u16>(625 * i)};
    l1s19_0FifoSend(&r);
  }
  for (auto _ : state) benchmark::DoNotOptimize(l1s69_1CheckRlcQueues(L1S_Q_DL_ACK_NACK));
}
BENCHMARK(BM_FifoAckNackScan8);

// The uplink of a transfer block start: polls, the allocation routine and
// the transmit limits, with two uplink timeslots of three receive ones and
// two data blocks and a control block queued. Arg 0: dynamic allocation;
// 1: fixed, a 128-bit bitmap walked by byte and mask (rewound before it
// runs out).
void BM_UplinkBlockStart(benchmark::State& state) {
  Start();
  static u8 vl_Rlc[2][54] = {{0, 0, 0, 15 << 2}, {0, 0, 0, 15 << 2}};
  t_seq_global& g = s_l1s_Gl;
  t_tran_local& t = s_l1s_Lo.tran;
  t_ts_attribute& a = t.ts_attribute;
  g.fn = g.fn_mod42432 = 1000;
  g.first_slot = 1;
  t.ul_ts_alloc.ts = 0x30;
  t.current_ta = 5;
  t.starting_time = 0xFFFF;
  t.ul_fixed_alloc = {255, 0, 128, {0xA5, 0x5A, 0xFF, 0x0F, 0xF0, 0xA5, 0x5A, 0xFF, 0x0F, 0xF0, 0xA5, 0x5A, 0xFF,
                                    0x0F, 0xF0, 0x33}};
  t.fixed_alloc_var = {128, 0, 0x80, 128, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const bool vl_Fixed = state.range(0) == 1;
  t.tbf_mode.mac_mode = vl_Fixed ? 1 : 2;
  pf_transfer_ul = vl_Fixed ? l1s15_1FixedBlockSeq : l1s15_5DynamicSeq;
  for (u8 i = 0; i < 8; ++i) a.basis_rx[i] = i < 3 ? u8{L1S_TS_TBF_RX} : u8{L1S_TS_FREE};
  a.basis_low_tx = 4;
  a.basis_high_tx = 5;
  t_req r{};
  r.s_Header.s_FsmHeader = {52, rtk_MakeIdentity(0, PROCESS_RLU), rtk_MakeIdentity(0, PROCESS_L1S),
                            MP_pack_tx_PDCH_req};
  r.s_Header.v_queue_id = L1S_Q_TBF_DATA;
  r.pack_tx_PDCH.exec_time = {L1S_NOT_TIMED, L1S_NOT_TIMED};
  for (auto& b : vl_Rlc) {
    r.pack_tx_PDCH.pdu_up.pdtch.p_data = rtk_PtrToU32(b);
    l1s19_0FifoSend(&r);
  }
  r.s_Header.v_queue_id = L1S_Q_CTRL_MSG;
  l1s19_0FifoSend(&r);
  for (auto _ : state) {
    a.nbr_tx_ts = 0;
    a.nbr_rx_ts = 3;
    for (u8 i = 0; i < 16; ++i) a.ts_usage[i] = i < 8 ? a.basis_rx[i] : u8{L1S_TS_FREE};
    a.low_tx = a.basis_low_tx;
    a.high_tx = a.basis_high_tx;
    if (t.fixed_alloc_var.remaining_alloc < 4) t.fixed_alloc_var = {128, 0, 0x80, 128, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    l1s19_9PurgeTBFDataQueue();
    l1s65_9PollingSeq();
    pf_transfer_ul();
    l1s15_16PurgeTxTimeslots();
    benchmark::DoNotOptimize(s_l1s_Update.BitField_Tx[1]);
  }
}
BENCHMARK(BM_UplinkBlockStart)->Arg(0)->Arg(1);

// Beside them: a 52-byte kernel message from this task to another, which
// takes and releases it.
void BM_KernelMessage52(benchmark::State& state) {
  StartWithTask();
  for (auto _ : state) {
    auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(52));
    m->v_Length = 52;
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_L1S), rtk_MakeIdentity(0, PROCESS_L1A), MP_pack_tx_PDCH_cnf,
                            m);
  }
}
BENCHMARK(BM_KernelMessage52);

}  // namespace

BENCHMARK_MAIN();
