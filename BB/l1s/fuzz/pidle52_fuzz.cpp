// Packet idle on the 52-multiframe from what the network decides: the
// request's paging bitmap and cycle, PBCCH organisation, PSI parameters and
// order, timeslots, frequency lists and power parameters, then frames of
// the control loop with decoded PCCCH blocks (their page mode), neighbour
// requests and new PSI orders in between.
// Input: the request (see Request), then events of a kind byte and its
// bytes: 0 frames (a count byte), 1 a decoded block (24 octets) whose page
// mode is taken after the next own paging block, 2 a neighbour request (kind, frame offset, quarter bit,
// repetitions), 3 a PSI order (order, period flags, five words), 4 a
// high-priority neighbour BCCH read (frame offset, quarter bit, carrier,
// TSC, extended block).
// RAM and the kernel start afresh for every input.
#include <cstdlib>
#include <cstring>

#include "fuzzgd.h"
#include "l1s12idle.h"
#include "l1s60int.h"
#include "l1sfuzz.h"

namespace {

using namespace l1sfuzz;

void Request(fuzzkit::Input& in) {
  t_req& q = *s_l1s_Fifo[L1S_Q_MODE].buf;
  q = {};
  q.s_Header.s_FsmHeader.v_OperationType = MP_pack_mode_idle_52_req;
  t_pack_mode_idle_52_req& r = q.pack_mode_idle_52_req;
  r.exec_time.qb = static_cast<u16>(in.Word() % L1_QB_PER_FRAME);
  r.agc_arfcn = {in.Word(), static_cast<s16>(in.Word())};
  r.paging_action = in.Byte();
  r.pccch_org = {in.Byte(), in.Byte(), in.Byte()};
  r.paging_param.paging_mode = in.Byte();
  r.split_paging_param.split_pg_cycle = in.Word();
  const u8 n = in.Byte() % 8;
  for (u8 k = 0; k < n; ++k) r.split_paging_param.b[in.Byte() % 64] = in.Word();
  // RR names no block that carries the PBCCH or is reserved: the first
  // bs_pbcch_blks + bs_pag_blks_res + 1 of the allocation order.
  const u32 vl_Pbcch = r.pccch_org.bs_pbcch_blks <= 3 ? r.pccch_org.bs_pbcch_blks : 0u;
  const u32 vl_Excluded = vl_Pbcch + r.pccch_org.bs_pag_blks_res + 1;
  u16 vl_Mask = 0xFFFF;
  for (u32 i = 0; i < vl_Excluded && i < L1S_PCCCH_PAGING_BLOCKS; ++i)
    vl_Mask = static_cast<u16>(vl_Mask & ~(1u << a_l1s_PccchAllocOrder[i]));
  for (u16& w : r.split_paging_param.b) w &= vl_Mask;
  // PSI1's counts as RR decodes them: PSI_COUNT_HR 0 to 16, PSI_COUNT_LR 0 to 63.
  r.psi_param.psi1_repeat_period = in.Byte();
  r.psi_param.psi_count_hr = static_cast<u8>(in.Byte() % 17);
  r.psi_param.psi_count_lr = static_cast<u8>(in.Byte() % 64);
  r.psi_to_decode.period_start = in.Byte();
  r.psi_to_decode.psi_to_decode = in.Byte() % 4;  // the task sends 0 to 3
  for (u16& w : r.psi_to_decode.hr_lr) w = in.Word();
  r.pbcch_ts = in.Byte();
  r.pbcch_tsc = in.Byte();
  r.pccch_ts = in.Byte();
  r.pccch_tsc = in.Byte();
  Alloc(in, r.pbcch_freq_alloc);
  Alloc(in, r.pccch_freq_alloc);
  r.global_power_control_param = {in.Byte(), in.Byte(), in.Byte(), in.Byte(), in.Byte(), in.Byte()};
  r.nc_meas_param = {in.Byte(), in.Byte(), in.Byte()};
  s_l1s_Gl.queue_idx[L1S_Q_MODE] = 1;
  s_l1s_Gl.mode = L1S_MODE_IDLE;
  const s32 vl_Fn = (s_l1s_Gl.fn + 1) % L1_HYPERFRAME;
  r.exec_time.tdma_frame = static_cast<u16>(vl_Fn % L1_FN_MOD);
  r.gsm_time = {static_cast<u16>(vl_Fn % L1_FN_MOD), static_cast<u16>(vl_Fn / L1_FN_MOD)};
}

void Neighbour(fuzzkit::Input& in) {
  static const t_OperationType ka_Ops[] = {MP_rx_FCH_req, MP_rx_SCH_req, MP_pack_rx_AGC_req};
  if (s_l1s_Gl.queue_idx[L1S_Q_NCELL]) return;
  t_req& q = a_l1s_BufNcell;
  q = {};
  q.s_Header.s_FsmHeader.v_OperationType = ka_Ops[in.Byte() % 3];
  q.rx_SCH_req.exec_time.tdma_frame = static_cast<u16>((s_l1s_Gl.fn_mod42432 + in.Byte()) % L1_FN_MOD);
  q.rx_SCH_req.exec_time.qb = static_cast<u16>(in.Word() % L1_QB_PER_FRAME);
  q.rx_SCH_req.agc_arfcn = {in.Word(), static_cast<s16>(in.Word() % 2 ? 4095 : -90)};
  q.rx_SCH_req.repetitions = in.Word();
  s_l1s_Fifo[L1S_Q_NCELL].buf = &q;
  s_l1s_Gl.queue_idx[L1S_Q_NCELL] = 1;
}

void HighPriority(fuzzkit::Input& in) {
  if (s_l1s_Gl.queue_idx[L1S_Q_PREEMPT]) return;
  t_req& q = a_l1s_BufPreemptiveNcell;
  q = {};
  q.s_Header.s_FsmHeader.v_OperationType = MP_pack_rx_BCCH_req;
  t_pack_rx_BCCH_req& r = q.pack_rx_BCCH_req;
  r.exec_time.tdma_frame = static_cast<u16>((s_l1s_Gl.fn_mod42432 + in.Byte()) % L1_FN_MOD);
  r.exec_time.qb = static_cast<u16>(in.Word() % L1_QB_PER_FRAME);
  r.agc_arfcn = {in.Word(), -90};
  r.tsc = static_cast<u8>(in.Byte() % 8);
  r.ext_bcch = static_cast<u8>(in.Byte() % 2);
  s_l1s_Fifo[L1S_Q_PREEMPT].buf = &q;
  s_l1s_Gl.queue_idx[L1S_Q_PREEMPT] = 1;
}

// The layer's consistency reports for values the task never sends.
bool Expected(u32 vp_Code) {
  switch (vp_Code) {
    case 0x130C1600:  // a PBCCH block count above 3
    case 0x130C1800:  // an NC reporting period above 7
    case 0x130C1801:  // a paging rule other than 0, 2, 4
    case 0x130C1901:  // more blocks excluded from paging than there are
    case 0x130C000B:  // PagingAction out of range
    case 0x13080604:  // a neighbour request the 52 record does not take
    case 0x130C1C00:  // an SCH request repeated
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  if (!Start()) std::abort();
  StartFrame(in.Word());
  Request(in);
  for (int n = 0; n < 3; ++n) Frame();
  for (int k = 0; k < 32 && !in.Empty(); ++k) {
    switch (in.Byte() % 5) {
      case 0: {
        const u8 vl_Frames = in.Byte();
        for (u8 f = 0; f < vl_Frames; ++f) Frame();
        break;
      }
      case 1: {
        // The block comes in the frame after its fourth burst.
        const std::vector<u8> b = in.Bytes(24);
        bool vl_Read = false;
        for (int f = 0; f < 4000 && !vl_Read && s_l1s_Gl.mode == L1S_MODE_PACK_IDLE_52; ++f) {
          const u8 a = s_l1s_Lo.pack_idle_52.Action;
          const bool vl_Runs = s_l1s_Gl.SleepCounter <= 1;
          Frame();
          vl_Read = vl_Runs && (a == 3 || a == 21);
        }
        if (!vl_Read) break;
        s_l1s_Gl.QueueType = 0;
        u8* d = l1s10_Result().rxnbdecode.Data;
        std::memset(d, 0, 24);
        if (!b.empty()) std::memcpy(d, b.data(), b.size());
        if (s_l1s_Gl.mode == L1S_MODE_PACK_IDLE_52) l1s12_20SetNewPageMode();
        rtktest_RunUntilIdle();
        break;
      }
      case 2:
        Neighbour(in);
        break;
      case 4:
        HighPriority(in);
        break;
      default: {
        t_req& q = *s_l1s_Fifo[L1S_Q_MODE].buf;
        if (s_l1s_Gl.queue_idx[L1S_Q_MODE]) break;
        q = {};
        q.s_Header.s_FsmHeader.v_OperationType = MP_pack_psi_decode_req;
        q.pack_psi_decode_req.psi_to_decode.psi_to_decode = in.Byte() % 4;
        q.pack_psi_decode_req.psi_to_decode.period_start = in.Byte();
        for (u16& w : q.pack_psi_decode_req.psi_to_decode.hr_lr) w = in.Word();
        s_l1s_Gl.queue_idx[L1S_Q_MODE] = 1;
        break;
      }
    }
  }
  fuzzkit_CheckNoBlockingReport(Expected);
  return 0;
}
