// Taking blocks out of the RLC/MAC FIFOs in the frame interrupt: the data
// queue with its clear requests, the control queue, and the polled queues
// by frame and timeslot.
#include "din3gd.h"
#include "l1s.h"
#include "l1t.h"

namespace {

enum : u32 { GD_QUEUE = 0x13450101 };
enum : u16 { POLL_WINDOW = 32 };

constexpr u8 Next(u8 i, u8 n) { return static_cast<u8>(i + 1 == 2 * n ? 0 : i + 1); }
t_pack_tx_PDCH_req& Data(u8 i) { return s_l1s_TBF_DataQueue.buf[i % L1S_TBF_DATA_SIZE]; }

u16 Ahead(u16 vp_Frame) {
  return static_cast<u16>((u32{vp_Frame} + L1_FN_MOD - s_l1s_Gl.fn_mod42432 % L1_FN_MOD) % L1_FN_MOD);
}

// Scan of a polled queue from its read index: due entries are taken,
// missed ones refused. vp_First: the first due entry is returned at once
// (queues 9 and 10, taken marker on the frame); otherwise a newer due
// entry for the same timeslot replaces the older (queue 7, taken marker
// on the operation type).
t_pack_tx_PDCH_req* ScanPolled(t_ack_nack_fifo& f, bool vp_First) {
  const u8 n = L1S_ACK_NACK_SIZE;
  bool vl_Run = true;  // every entry so far is taken, refused or skipped
  t_pack_tx_PDCH_req* pl_Sel = nullptr;
  auto Taken = [&](const t_pack_tx_PDCH_req& e) {
    return vp_First ? e.exec_time.tdma_frame == L1S_ENTRY_TAKEN
                    : e.s_Header.s_FsmHeader.v_OperationType == L1S_ENTRY_TAKEN;
  };
  auto Consume = [&](u8 i) {
    t_pack_tx_PDCH_req& e = f.buf[i % n];
    if (vl_Run) {
      f.read_idx = Next(i, n);
    } else if (vp_First) {
      e.exec_time.tdma_frame = L1S_ENTRY_TAKEN;
    } else {
      e.s_Header.s_FsmHeader.v_OperationType = L1S_ENTRY_TAKEN;
    }
  };
  f.read_fn_mod42432 = s_l1s_Gl.fn_mod42432;
  for (u8 i = f.read_idx; i != f.write_idx; i = Next(i, n)) {
    t_pack_tx_PDCH_req& e = f.buf[i % n];
    if (Taken(e)) {
      if (vl_Run) f.read_idx = Next(i, n);
      continue;
    }
    const u16 d = Ahead(e.exec_time.tdma_frame);
    if (d == 0) {
      if (vp_First) {
        Consume(i);
        return &e;
      }
      if (!pl_Sel) {
        pl_Sel = &e;
        Consume(i);
      } else if (pl_Sel->exec_time.qb == e.exec_time.qb) {
        l1s19_8SendMpPackTxPDCHRej(pl_Sel, L1S_REJ_REPLACED);
        pl_Sel = &e;
        Consume(i);
      } else {
        vl_Run = false;  // due on another timeslot: left for that call
      }
    } else if (d <= POLL_WINDOW) {
      vl_Run = false;
    } else {
      l1s19_8SendMpPackTxPDCHRej(&e, L1S_REJ_MISSED);
      Consume(i);
    }
  }
  return pl_Sel;
}

}  // namespace

void l1s69_18CheckClearPdchMsg() {
  t_tbf_data_fifo& f = s_l1s_TBF_DataQueue;
  while (f.read_idx_end != f.write_idx) {
    const t_pack_tx_PDCH_req& e = Data(f.read_idx_end);
    f.read_idx_end = Next(f.read_idx_end, L1S_TBF_DATA_SIZE);
    if (e.s_Header.s_FsmHeader.v_OperationType != MP_pack_clr_PDCH_req) continue;
    l1s19_5SendMpPackTxPDCHCnf(L1S_Q_TBF_DATA, rtk_MakeIdentity(0, PROCESS_RLU), 0);
    s_l1s_Lo.tran.pdu_transmitted.length = 0;
    l1s19_6SendRlcCnfMsg(e.s_Header.s_FsmHeader.s_Transmitter, e.s_Header.v_message_id);
    f.read_idx_start = f.read_idx = f.read_idx_end;
  }
}

t_pack_tx_PDCH_req* l1s69_1CheckRlcQueues(u16 vp_queue_id) {
  switch (vp_queue_id) {
    case L1S_Q_TBF_DATA: {
      l1s69_18CheckClearPdchMsg();
      t_tbf_data_fifo& f = s_l1s_TBF_DataQueue;
      if (f.read_idx == f.write_idx) return nullptr;
      t_pack_tx_PDCH_req* p = &Data(f.read_idx);
      f.read_idx = Next(f.read_idx, L1S_TBF_DATA_SIZE);
      return p;
    }
    case L1S_Q_CTRL_MSG: {
      t_ctrl_msg_fifo& f = s_l1s_ControlMessageQueue;
      return f.read_idx == f.write_idx ? nullptr : &f.buf[f.read_idx % L1S_CTRL_MSG_SIZE];
    }
    case L1S_Q_DL_ACK_NACK: return ScanPolled(s_l1s_DownlinkAckNackQueue, false);
    case L1S_Q_DL_CTRL_ACK: return ScanPolled(s_l1s_DownlinkControlAckQueue, true);
    case L1S_Q_UL_CTRL_ACK: return ScanPolled(s_l1s_UplinkControlAckQueue, true);
    default: l1t_GeneralDefense(DIN_GD_BLOCKING, GD_QUEUE); return nullptr;
  }
}

t_pack_tx_PDCH_req* l1s69_14GetTbfDataQueue() {
  const t_tbf_data_fifo& f = s_l1s_TBF_DataQueue;
  return f.read_idx == f.write_idx ? nullptr : &Data(f.read_idx);
}
