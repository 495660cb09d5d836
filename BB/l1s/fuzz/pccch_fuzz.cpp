// Packet access on PCCCH and every PCCCH block (modes 33 and 31) from what
// the network and MAC decide: the packet idle request that precedes them,
// the PRACH parameters, a control acknowledgement's channel and timing
// advance, polls in queue 9 and single blocks of any content, the USF of
// each allocation check, decoded blocks' page mode, neighbour and
// high-priority requests, persistence updates and stops, frames between.
// Input: a frame word and the idle request's bytes, then events of a kind
// byte and its bytes (see the switch below). RAM and the kernel start
// afresh for every input.
#include <cstdlib>
#include <cstring>

#include "fuzzgd.h"
#include "l1s12idle.h"
#include "l1s13access.h"
#include "l1s60int.h"
#include "l1sfuzz.h"

namespace {

using namespace l1sfuzz;

t_req& ModeFifo() { return *s_l1s_Fifo[L1S_Q_MODE].buf; }
bool ModeFree() { return s_l1s_Gl.queue_idx[L1S_Q_MODE] == 0; }

// The time fields of an order due in the next frame.
void NextFrameTime(t_exec_time* pp_Exec, t_gsm_time* pp_Gsm) {
  const s32 vl_Fn = (s_l1s_Gl.fn + 1) % L1_HYPERFRAME;
  if (pp_Exec) pp_Exec->tdma_frame = static_cast<u16>(vl_Fn % L1_FN_MOD);
  if (pp_Gsm) *pp_Gsm = {static_cast<u16>(vl_Fn % L1_FN_MOD), static_cast<u16>(vl_Fn / L1_FN_MOD)};
}

void IdleRequest(fuzzkit::Input& in) {
  t_req& q = ModeFifo();
  q = {};
  q.s_Header.s_FsmHeader.v_OperationType = MP_pack_mode_idle_52_req;
  t_pack_mode_idle_52_req& r = q.pack_mode_idle_52_req;
  r.agc_arfcn = {in.Word(), static_cast<s16>(-in.Byte())};
  r.paging_action = static_cast<u8>(2 * (in.Byte() % 3));  // 0, 2 or 4
  r.pccch_org = {static_cast<u8>(in.Byte() % 4), static_cast<u8>(in.Byte() % 8), in.Byte()};
  r.split_paging_param.split_pg_cycle = static_cast<u16>(1 + in.Byte());
  const u8 n = in.Byte() % 8;
  for (u8 k = 0; k < n; ++k) r.split_paging_param.b[in.Byte() % 64] = in.Word();
  r.psi_param = {static_cast<u8>(1 + in.Byte() % 16), static_cast<u8>(in.Byte() % 16), static_cast<u8>(in.Byte() % 16)};
  r.psi_to_decode.period_start = in.Byte();
  r.psi_to_decode.psi_to_decode = in.Byte() % 4;
  r.pbcch_ts = in.Byte() % 8;
  r.pbcch_tsc = in.Byte() % 8;
  r.pccch_ts = in.Byte() % 8;
  r.pccch_tsc = in.Byte() % 8;
  Alloc(in, r.pbcch_freq_alloc, true);
  Alloc(in, r.pccch_freq_alloc, true);
  r.global_power_control_param = {in.Byte(), in.Byte(), in.Byte(), in.Byte(), in.Byte(), 255};
  r.nc_meas_param = {static_cast<u8>(in.Byte() % 2), static_cast<u8>(in.Byte() % 8), static_cast<u8>(in.Byte() % 8)};
  NextFrameTime(&r.exec_time, &r.gsm_time);
  s_l1s_Gl.queue_idx[L1S_Q_MODE] = 1;
  s_l1s_Gl.mode = L1S_MODE_IDLE;
}

void PccchRequest(fuzzkit::Input& in) {
  if (!ModeFree()) return;
  t_req& q = ModeFifo();
  q = {};
  q.s_Header.s_FsmHeader.v_OperationType = MP_pack_mode_PCCCH_req;
  t_pack_mode_PCCCH_req& r = q.pack_mode_PCCCH_req;
  // The fields as broadcast (S 0 to 9), the burst type, random size, data, power.
  r.prach_param = {static_cast<u8>(in.Byte() % 4), static_cast<u8>(in.Byte() % 10), static_cast<u8>(in.Byte() % 16),
                   static_cast<u8>(in.Byte() % 16), static_cast<u8>(in.Byte() % 2), static_cast<u8>(in.Byte() % 8),
                   in.Byte(), in.Byte()};
  if (in.Byte() % 8 == 0) r.prach_param.persistence_level = 255;
  r.bsic = in.Byte() % 64;
  NextFrameTime(nullptr, &r.gsm_time);
  s_l1s_Gl.queue_idx[L1S_Q_MODE] = 1;
}

void CtrlAckRequest(fuzzkit::Input& in) {
  if (!ModeFree()) return;
  t_req& q = ModeFifo();
  q = {};
  q.s_Header.s_FsmHeader.v_OperationType = MP_pack_mode_ctrl_ack_req;
  t_pack_mode_ctrl_ack_req& r = q.pack_mode_ctrl_ack_req;
  r.exec_time.qb = static_cast<u16>(in.Word() % L1_QB_PER_FRAME);
  r.tsc = in.Byte() % 8;
  r.bsic = in.Byte() % 64;
  r.pmax = in.Byte();
  r.access_burst_type = in.Byte() % 2;
  const u8 t = in.Byte();
  r.timeslot = t >= 8 ? 255 : t;
  const u8 ta = in.Byte();
  r.ta = ta > 63 ? 255 : ta;
  Alloc(in, r.freq_alloc);
  NextFrameTime(&r.exec_time, &r.gsm_time);
  s_l1s_Gl.queue_idx[L1S_Q_MODE] = 1;
}

void SingleBlockRequest(fuzzkit::Input& in) {
  if (!ModeFree()) return;
  t_req& q = ModeFifo();
  q = {};
  q.s_Header.s_FsmHeader.v_OperationType = MP_pack_mode_ul_single_block_req;
  t_pack_mode_ul_single_block_req& r = q.pack_mode_ul_single_block_req;
  r.exec_time.qb = static_cast<u16>(in.Word() % L1_QB_PER_FRAME);
  r.pmax = in.Byte();
  r.bsic = in.Byte();
  r.add_one_frame = in.Byte() % 2;
  for (u8& d : r.data) d = in.Byte();
  r.packet_ta.ta = in.Byte() % 64;
  Alloc(in, r.freq_alloc);
  NextFrameTime(&r.exec_time, nullptr);
  s_l1s_Gl.queue_idx[L1S_Q_MODE] = 1;
}

void SimpleRequest(t_OperationType vp_Op, u8 vp_Persistence) {
  if (!ModeFree()) return;
  t_req& q = ModeFifo();
  q = {};
  q.s_Header.s_FsmHeader.v_OperationType = vp_Op;
  if (vp_Op == MP_pack_update_PCCCH_req) {
    q.pack_update_PCCCH_req.persistence_level = vp_Persistence;
    NextFrameTime(nullptr, &q.pack_update_PCCCH_req.gsm_time);
  }
  s_l1s_Gl.queue_idx[L1S_Q_MODE] = 1;
}

// A poll of MAC in queue 9, due some frames ahead, with any content.
void Poll(fuzzkit::Input& in) {
  t_req m{};
  m.s_Header.s_FsmHeader = {sizeof(t_pack_tx_PDCH_req), rtk_MakeIdentity(0, PROCESS_MAC),
                            rtk_MakeIdentity(0, PROCESS_L1S), MP_pack_tx_PDCH_req};
  m.s_Header.v_queue_id = L1S_Q_DL_CTRL_ACK;
  m.s_Header.v_message_id = in.Byte();
  m.pack_tx_PDCH.exec_time = {static_cast<u16>((s_l1s_Gl.fn_mod42432 + in.Byte() % 40) % L1_FN_MOD),
                              static_cast<u16>(in.Word() % L1_QB_PER_FRAME)};
  const std::vector<u8> b = in.Bytes(sizeof(t_pdu_up));
  if (!b.empty()) std::memcpy(&m.pack_tx_PDCH.pdu_up, b.data(), b.size());
  l1s19_0FifoSend(&m);
}

void Neighbour(fuzzkit::Input& in) {
  static const t_OperationType ka_Ops[] = {MP_rx_FCH_req, MP_rx_SCH_req, MP_pack_rx_AGC_req};
  const u8 k = in.Byte();
  if (k & 0x80) {
    // A high-priority BCCH read, or a power campaign outside the access.
    const bool vl_Campaign = (k & 1) && s_l1s_Gl.mode != L1S_MODE_PACK_PCCCH;
    if (s_l1s_Gl.queue_idx[L1S_Q_PREEMPT]) return;
    t_req& q = a_l1s_BufPreemptiveNcell;
    q = {};
    q.s_Header.s_FsmHeader.v_OperationType = vl_Campaign ? MP_pack_power_req : MP_pack_rx_BCCH_req;
    q.def.exec_time = {static_cast<u16>((s_l1s_Gl.fn_mod42432 + in.Byte()) % L1_FN_MOD),
                       static_cast<u16>(in.Word() % L1_QB_PER_FRAME)};
    if (vl_Campaign) {
      q.pack_power_req.NbFreq = static_cast<u8>(1 + in.Byte() % 40);
      for (u8 i = 0; i < q.pack_power_req.NbFreq; ++i) q.pack_power_req.agc_arfcn[i] = {in.Word(), -90};
    } else {
      q.pack_rx_BCCH_req.agc_arfcn = {in.Word(), static_cast<s16>(in.Byte() % 2 ? 4095 : -90)};
      q.pack_rx_BCCH_req.tsc = in.Byte() % 8;
      q.pack_rx_BCCH_req.ext_bcch = in.Byte() % 2;
    }
    s_l1s_Fifo[L1S_Q_PREEMPT].buf = &q;
    s_l1s_Gl.queue_idx[L1S_Q_PREEMPT] = 1;
    return;
  }
  if (s_l1s_Gl.queue_idx[L1S_Q_NCELL]) return;
  t_req& q = a_l1s_BufNcell;
  q = {};
  q.s_Header.s_FsmHeader.v_OperationType = ka_Ops[k % 3];
  q.rx_SCH_req.exec_time.tdma_frame = static_cast<u16>((s_l1s_Gl.fn_mod42432 + in.Byte()) % L1_FN_MOD);
  q.rx_SCH_req.exec_time.qb = static_cast<u16>(in.Word() % L1_QB_PER_FRAME);
  q.rx_SCH_req.agc_arfcn = {in.Word(), static_cast<s16>(k & 0x40 ? 4095 : -90)};
  q.rx_SCH_req.repetitions = q.s_Header.s_FsmHeader.v_OperationType == MP_rx_SCH_req ? 1 : 12;
  s_l1s_Fifo[L1S_Q_NCELL].buf = &q;
  s_l1s_Gl.queue_idx[L1S_Q_NCELL] = 1;
}

bool AccessModes() { return s_l1s_Gl.mode == L1S_MODE_PACK_PCCCH || s_l1s_Gl.mode == L1S_MODE_PACK_IDLE_52_REORG; }

// The layer's consistency reports for values the task never sends.
bool Expected(u32 vp_Code) {
  switch (vp_Code) {
    case 0x130C1800:  // an NC reporting period above 7
    case 0x130C1901:  // more blocks excluded from paging than there are
    case 0x13080604:  // a neighbour request the 52 record does not take
    case 0x130D0000:  // the access request outside packet idle 52
    case 0x13081003:  // no hopping list slot left for a single block
    case 0x13081004:  // a single block outside the access modes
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
  IdleRequest(in);
  for (int n = 0; n < 4; ++n) Frame();
  for (int k = 0; k < 48 && !in.Empty(); ++k) {
    switch (in.Byte() % 10) {
      case 0: {
        const u8 vl_Frames = static_cast<u8>(in.Byte() % 80);
        for (u8 f = 0; f < vl_Frames; ++f) Frame();
        break;
      }
      case 1:
        PccchRequest(in);
        Frame();
        break;
      case 2:
        CtrlAckRequest(in);
        Frame();
        break;
      case 3:
        Poll(in);
        break;
      case 4:
        // The allocation check's answer: the USF of this block free or not.
        v_dsp_QueueId = 0;
        a_Dsp_JobResult[0] = {};
        a_Dsp_JobResult[0].words[0] = in.Word();
        if (AccessModes()) l1s13_2OnReadUpdateAllocation();
        Frame();
        break;
      case 5: {
        // A decoded own paging block in mode 31: its page mode.
        const std::vector<u8> b = in.Bytes(24);
        s_l1s_Gl.QueueType = 0;
        u8* d = l1s10_Result().rxnbdecode.Data;
        std::memset(d, 0, 24);
        if (!b.empty()) std::memcpy(d, b.data(), b.size());
        if (s_l1s_Gl.mode == L1S_MODE_PACK_IDLE_52_REORG) l1s13_7SetNewPageMode();
        rtktest_RunUntilIdle();
        break;
      }
      case 6:
        Neighbour(in);
        break;
      case 7:
        SimpleRequest(MP_pack_update_PCCCH_req, in.Byte() % 16);
        break;
      case 8:
        SimpleRequest(MP_pack_stop_prach_req, 0);
        break;
      default:
        if (s_l1s_Gl.mode == L1S_MODE_PACK_PCCCH) SingleBlockRequest(in);
        Frame();
        break;
    }
  }
  fuzzkit_CheckNoBlockingReport(Expected);
  return 0;
}
