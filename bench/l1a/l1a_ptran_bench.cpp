// Frame work of a packet transfer in the whole handset on a virtual cell:
// four downlink timeslots (4 to 7), the uplink on 7 with dynamic
// allocation, every block period granted, RLC's data blocks kept queued.
// Each iteration is one 52-multiframe. Timed per frame: the frame
// interrupt's layer-1 routine (its DSP list hand-over included), the DSP
// result interrupt's handler calls, and the DSP stand-in's frame start
// (the receive, allocation and transmit jobs against the cell, the tap's
// copy); "total_us" their sum and "share_pct" its part of the 4.615 ms
// frame. "run_us" is the wall time per frame of the whole run (kernel,
// tasks and the harness too); the blocks RLD gets and the data blocks
// confirmed to RLU per multiframe show the transfer ran (48 and 12 at
// most); "heap_*" count the heap allocations per frame in each timed
// part. The argument switches the GSMTAP tap.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "din2ctl.h"
#include "harness.h"
#include "hostair.h"
#include "hostchip.h"
#include "hostdspair.h"
#include "l1abench.h"
#include "l1aprim.h"
#include "l1s.h"
#include "l1smsg.h"
#include "rtkpool.h"
#include "rtkmsg.h"
#include "rtkproc.h"

namespace {

using Clock = std::chrono::steady_clock;
using l1abench::kSecond;
constexpr u64 kFrameNs = 60'000'000ull / 13;
constexpr u8 kUsf = 3, kTfi = 1, kDlTfi = 2, kTai = 0;

// Wall time spent in each part since the last reset.
struct Parts {
  u64 frame_ns, result_ns, standin_ns, results;
} g_Parts;
u64 g_Confirmed;  // RLC data blocks confirmed to RLU
u64 g_Received;   // blocks handed to RLD
t_din_Routine g_FrameInt, g_ResultInt;
// Heap allocations made inside the timed parts (firmware and stand-in):
// the part being timed, and the count of each.
int g_Part = -1;
u64 g_Allocs[3];
void (*g_Chained)(t_MsgHeader*);

u64 Since(Clock::time_point t) {
  return static_cast<u64>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t).count());
}
// Runs fn as part vp_Part (0 frame interrupt, 1 result interrupt, 2 the
// stand-in), its time added to vr_Ns.
template <typename F>
void Timed(int vp_Part, u64& vr_Ns, F fn) {
  const int vl_Outer = g_Part;
  g_Part = vp_Part;
  const auto t = Clock::now();
  fn();
  vr_Ns += Since(t);
  g_Part = vl_Outer;
}
void TimedFrameInt() { Timed(0, g_Parts.frame_ns, [] { g_FrameInt(); }); }
void TimedResultInt() {
  Timed(1, g_Parts.result_ns, [] { g_ResultInt(); });
  ++g_Parts.results;
}
void TimedStandIn(u64 vp_Frame) { Timed(2, g_Parts.standin_ns, [vp_Frame] { hostdsp_FrameStart(vp_Frame); }); }

// Blocks handed to RLD (its placeholder gives their records back) and
// RLU's data blocks confirmed (they are queued again), counted.
void Rlc(t_MsgHeader* m) {
  const u8 to = rtk_IdentityProcess(m->s_Receiver);
  const t_l1s_Msg* l = reinterpret_cast<const t_l1s_Msg*>(m);
  if (to == PROCESS_RLD && m->v_OperationType == MP_pack_rx_PDCH_ind) g_Received += l->pack_rx_PDCH_ind.pdu_received.length;
  if (to == PROCESS_RLU && m->v_OperationType == MP_pack_tx_PDCH_cnf && l->s_Header.v_queue_id == L1S_Q_TBF_DATA)
    g_Confirmed += l->pack_tx_PDCH_cnf.pdu_transmitted.length;
  if (g_Chained) g_Chained(m);
}

// RLU's CS-2 data blocks: {BSN word, coding scheme 1 (CS-2), 34 octets}.
struct RluBlock {
  u16 v_Bsn;
  u8 v_Cs;
  u8 a_Data[54];
};
RluBlock g_Rlu[32];
u32 g_RluNext;
void QueueData(harness::Handset& h, u32 n) {
  for (u32 i = 0; i < n; ++i) {
    RluBlock* b = &g_Rlu[g_RluNext % 32];
    const u8 vl_Bsn = static_cast<u8>(g_RluNext++ & 0x7F);
    *b = {vl_Bsn, 1, {}};
    std::memset(b->a_Data, 0x2B, sizeof b->a_Data);
    b->a_Data[0] = 15 << 2;
    b->a_Data[1] = kTfi << 1;
    b->a_Data[2] = static_cast<u8>(vl_Bsn << 1 | 1);
    b->a_Data[33] = 0;
    const u32 a = rtk_PtrToU32(b);
    h.Inject([a] {
      t_req r{};
      r.s_Header.s_FsmHeader = {static_cast<u16>(sizeof(t_l1s_Header) + sizeof(t_pack_tx_PDCH)),
                                rtk_MakeIdentity(0, PROCESS_RLU), rtk_MakeIdentity(0, PROCESS_L1S), MP_pack_tx_PDCH_req};
      r.s_Header.v_queue_id = L1S_Q_TBF_DATA;
      r.pack_tx_PDCH.exec_time = {L1S_NOT_TIMED, L1S_NOT_TIMED};
      r.pack_tx_PDCH.pdu_up.pdtch.p_data = a;
      l1s19_0FifoSend(&r);
    });
  }
}

// The cell: PDCHs on 4 to 7, every block with the TBF's USF, TA 3 for TAI 0.
t_air_Cell Cell() {
  t_air_Cell c = hostair_GprsCell();
  c.v_PdchTs = 0xF0;
  c.v_Usf = kUsf;
  std::memset(c.a_PtcchTa, 127, sizeof c.a_PtcchTa);
  c.a_PtcchTa[kTai] = 3;
  return c;
}

// MAC's request: downlink on 4 to 7 (bit 7 = timeslot 0), uplink on 7 with
// dynamic allocation and its USF, at once, on the cell's carrier.
t_l1a_Macph_PackTransferReq TransferReq() {
  t_l1a_Macph_PackTransferReq r{};
  r.TBF_Mode = {PH_TBF_FROM_MSG, PH_TBF_FROM_MSG, PH_MAC_DYNAMIC, 0};
  r.DL_Allocation.DL_TFI = kDlTfi;
  r.DL_Allocation.DL_TimeslotAllocation = 0x0F;
  r.UL_Allocation.UL_TFI = kTfi;
  r.UL_Allocation.UL_TimeslotAllocation = 0x01;
  r.UL_Allocation.UL_DynamicAllocation.UL_USF[7] = kUsf;
  r.UL_Allocation.TLLI = 0xC2345678;
  r.Packet_TA = {0, kTai, 7, kTai, 7, {}};
  r.PMAX = 15;
  r.Tsc = 7;
  r.StartTime = 0xFFFF;
  r.FreqAlloc.FreqBand = 4;
  r.FreqAlloc.NbFreq = 1;
  r.FreqAlloc.MA[0] = 871;
  r.FreqAllocBefore.NbFreq = PH_PACK_NB_FREQ_NONE;
  r.FN_Modulo42432 = 0xFFFF;
  return r;
}

bool Transfer(harness::Handset& h) {
  if (!l1abench::BootWithoutRr(h)) return false;
  h.Inject([] { Rtk06_2ReplaceProcess(PROCESS_MAC, PROCESS_MIS); });
  if (p_RtkProcessTracePoint2 != Rlc) {
    g_Chained = p_RtkProcessTracePoint2;
    p_RtkProcessTracePoint2 = Rlc;
  }
  l1abench::SendToL1(h, PH_IS_BCCH_REQ, Ph_IsBcchReq_t{871, {}});
  h.RunFor(3 * kSecond);
  t_l1a_Ph_PackIdle51Req r{};
  r.Arfcn = 871;
  r.PagingAction = 1;
  r.CCCH_Desc = {1, 1 << 5, 3, 0};
  r.NormalPagingParam = {0, 1, {}};
  l1abench::SendToL1(h, PH_PACK_IDLE_51_REQ, r);
  h.RunFor(kSecond);
  g_RluNext = 0;
  g_Confirmed = 0;
  l1abench::SendToL1(h, MACPH_PACK_TRANSFER_REQ, TransferReq(), PROCESS_MAC);
  QueueData(h, L1S_TBF_DATA_SIZE);
  h.RunFor(2 * kSecond);
  return s_l1s_Gl.mode == L1S_MODE_TRANSFER;
}

void BM_Transfer4Slots(benchmark::State& state) {
  const bool vl_Tap = state.range(0) != 0;
  char name[] = "/tmp/l1a_ptran_bench_XXXXXX";
  harness::Options o;
  o.cells = {Cell()};
  if (vl_Tap) {
    const int fd = mkstemp(name);
    if (fd < 0) {
      state.SkipWithError("no capture file");
      return;
    }
    close(fd);
    o.gsmtap_pcap = name;
  }
  {
    harness::Handset h(o);
    if (!Transfer(h)) {
      state.SkipWithError("the transfer did not start");
      if (vl_Tap) unlink(name);
      return;
    }
    const u32 gds = l1abench::L1Reports(h);
    g_FrameInt = p_din_AddressFrameInt;
    g_ResultInt = p_din_AddressDspResultInt;
    p_din_AddressFrameInt = TimedFrameInt;
    p_din_AddressDspResultInt = TimedResultInt;
    hostchip_OnFrame(TimedStandIn);
    g_Parts = {};
    std::memset(g_Allocs, 0, sizeof g_Allocs);
    const u64 vl_Frames = hostchip_FrameCount();
    const u64 vl_Sent = g_Confirmed, vl_Received = g_Received;
    const auto vl_Start = Clock::now();
    for (auto _ : state) {
      // RLU keeps its FIFO full.
      QueueData(h, static_cast<u32>(L1S_TBF_DATA_SIZE - (g_RluNext - g_Confirmed)));
      h.RunFor(52 * kFrameNs);
    }
    const double vl_RunNs = static_cast<double>(Since(vl_Start));
    const bool vl_Kept = p_din_AddressFrameInt == TimedFrameInt && p_din_AddressDspResultInt == TimedResultInt;
    hostchip_OnFrame(hostdsp_FrameStart);
    p_din_AddressFrameInt = g_FrameInt;
    p_din_AddressDspResultInt = g_ResultInt;
    const double n = static_cast<double>(hostchip_FrameCount() - vl_Frames);
    if (!vl_Kept) state.SkipWithError("a frame or result routine was replaced while timing");
    if (n < static_cast<double>(state.iterations()) * 52 / 2) state.SkipWithError("the handset stopped");
    if (l1abench::L1Reports(h) != gds || s_l1s_Gl.mode != L1S_MODE_TRANSFER) {
      char vl_Text[160];
      int k = std::snprintf(vl_Text, sizeof vl_Text, "layer 1 left the transfer or reported:");
      for (u32 j = h.GdCount() > 4 ? h.GdCount() - 4 : 0; j < h.GdCount() && k > 0 && k < 140; ++j)
        k += std::snprintf(vl_Text + k, sizeof vl_Text - k, " 0x%08X", h.Gd(j).v_Code);
      state.SkipWithError(vl_Text);
    }
    if (n > 0) {
      const double total = static_cast<double>(g_Parts.frame_ns + g_Parts.result_ns + g_Parts.standin_ns) / n;
      state.counters["frame_int_us"] = static_cast<double>(g_Parts.frame_ns) / n / 1000;
      state.counters["result_int_us"] = static_cast<double>(g_Parts.result_ns) / n / 1000;
      state.counters["standin_us"] = static_cast<double>(g_Parts.standin_ns) / n / 1000;
      state.counters["total_us"] = total / 1000;
      state.counters["share_pct"] = 100.0 * total / static_cast<double>(kFrameNs);
      state.counters["run_us"] = vl_RunNs / n / 1000;
      state.counters["results_per_frame"] = static_cast<double>(g_Parts.results) / n;
      state.counters["heap_frame_int"] = static_cast<double>(g_Allocs[0]) / n;
      state.counters["heap_result_int"] = static_cast<double>(g_Allocs[1]) / n;
      state.counters["heap_standin"] = static_cast<double>(g_Allocs[2]) / n;
      state.counters["dl_blocks_per_52"] = static_cast<double>(g_Received - vl_Received) / (n / 52);
      state.counters["ul_data_per_52"] = static_cast<double>(g_Confirmed - vl_Sent) / (n / 52);
    }
  }
  if (vl_Tap) unlink(name);
}
BENCHMARK(BM_Transfer4Slots)->ArgName("tap")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

// Counts the timed parts' heap allocations (per frame in "heap_*").
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  if (g_Part >= 0) ++g_Allocs[g_Part];
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

BENCHMARK_MAIN();
