// RLC/MAC block FIFOs: MAC's and RLC's requests into the queues, and the
// MP_pack_ answers of the synchronous part.
#include <cstring>

#include "din3gd.h"
#include "dpw.h"
#include "l1s.h"
#include "l1s11idle.h"
#include "l1t.h"
#include "trace.h"

// Blocks enter at write_idx. read_idx_start is the oldest block not yet handled and read_idx is
// where the search for the next block begins, so a block that has been read keeps its slot until
// it is handled. read_idx_end belongs to the search for clear requests.
t_tbf_data_fifo s_l1s_TBF_DataQueue;
t_ack_nack_fifo s_l1s_DownlinkAckNackQueue;
t_ctrl_msg_fifo s_l1s_ControlMessageQueue;
t_ack_nack_fifo s_l1s_DownlinkControlAckQueue;
t_ack_nack_fifo s_l1s_UplinkControlAckQueue;
// Indexed by queue number. Only the three acknowledgement queues get an entry, set in
// l1s19_3InitFifos, which has to run before any request is stored.
t_ack_nack_fifo* s_l1s_AckNackFifo[L1S_NB_RLC_QUEUES];
u8 a_l1s_DummyControlBlock[L1S_DUMMY_BLOCK];
t_exec_time s_l1s_DlSingleTime;

namespace {

enum : u32 {
  GD_TLLI_OP = 0x13130000,
  GD_QUEUE = 0x13130001,
  GD_FULL = 0x13130002,
  GD_LENGTH = 0x13130003,
  GD_TEST_TS = 0x13131300,
};
enum : u8 { TRACE_PROCESS = 89, TRACE_FIFO = 0x13 };
// BSN_CONTROL is the top bit of the BSN word, so a control block's own tag has to fit in the 15
// bits below it to come back unchanged.
enum : u16 { BSN_CONTROL = 0x8000, DUMMY_BSN = 0xFF00, TLLI_CNF_LENGTH = 16 };

// Ring arithmetic on indexes that count modulo 2 x capacity.
constexpr u8 Next(u8 i, u8 n) { return static_cast<u8>(i + 1 == 2 * n ? 0 : i + 1); }
// Equal indexes mean empty and a difference of n means full, although both fall on the same slot.
// With n = 4, w = 1 and r = 6 the result is (1 + 8 - 6) % 8 = 3 entries.
constexpr u8 Used(u8 w, u8 r, u8 n) { return static_cast<u8>((w + 2 * n - r) % (2 * n)); }
constexpr u8 Slot(u8 i, u8 n) { return static_cast<u8>(i % n); }

t_pack_tx_PDCH_req& Data(u8 i) { return s_l1s_TBF_DataQueue.buf[Slot(i, L1S_TBF_DATA_SIZE)]; }

// A message of the table's length from PROCESS_L1S, stamped with the
// current frame.
t_l1s_Msg* Init(t_OperationType vp_Op, u8 vp_Queue, u8 vp_MsgId) {
  t_l1s_Msg* m = l1s59_0MsgInit(vp_Op);
  if (!m) return nullptr;
  m->s_Header.v_queue_id = vp_Queue;
  m->s_Header.v_message_id = vp_MsgId;
  return m;
}
void Send(t_l1s_Msg* m, t_ProcessIdentity vp_To) {
  // A null message is ignored, so callers can pass the result of Init straight on.
  if (!m) return;
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_L1S), vp_To, m->s_Header.s_FsmHeader.v_OperationType,
                          &m->s_Header.s_FsmHeader);
}

// The transmitted list of queue 6, or one control block's tag.
void CnfBody(t_pdu_transmitted* pp_Body, u16 vp_Queue, u16 vp_Bsn) {
  if (vp_Queue == L1S_Q_TBF_DATA) {
    *pp_Body = s_l1s_Lo.tran.pdu_transmitted;
    // The length is capped because it tells the receiver how many entries of the fixed list to
    // read.
    if (pp_Body->length > L1_TX_BSN_MAX) pp_Body->length = L1_TX_BSN_MAX;
  } else {
    *pp_Body = {};
    // The control mark set by Store is removed, so the sender sees its own tag: 0x8005 goes back
    // as 5.
    pp_Body->bsn[0] = static_cast<u16>(vp_Bsn & ~BSN_CONTROL);
  }
}

// Writes the TLLI into the dummy control block: message type 000011 and
// the 26 high TLLI bits at byte 4, the 6 low bits and 11 at byte 8.
void PutTlli(u32 vp_Tlli) {
  // For a TLLI of 0xC0000001, w is 0x0C000000 | 0x03000000 = 0x0F000000, so bytes 4 to 7 are 0F 00
  // 00 00 and byte 8 is 1 << 2 | 3 = 07.
  const u32 w = 0x0C000000u | vp_Tlli >> 6;
  u8* b = a_l1s_DummyControlBlock;
  b[4] = static_cast<u8>(w >> 24);
  b[5] = static_cast<u8>(w >> 16);
  b[6] = static_cast<u8>(w >> 8);
  b[7] = static_cast<u8>(w);
  b[8] = static_cast<u8>(vp_Tlli << 2 | 3);
}

void UpdateTlli(const t_req* pp_Req) {
  if (pp_Req->s_Header.s_FsmHeader.v_OperationType != MP_pack_update_TLLI_req) {
    l1t_GeneralDefense(DIN_GD_BLOCKING, GD_TLLI_OP);
    return;
  }
  const u32 vl_Tlli = pp_Req->pack_update_TLLI.TLLI;
  // The stored TLLI and the five bytes of the block change under one mask, so the frame interrupt
  // cannot see a half-written identity.
  const u8 vl_Level = l1t_MaskFrameInt();
  s_l1s_Lo.tran.tlli = vl_Tlli;
  PutTlli(vl_Tlli);
  l1t_RestoreFrameInt(vl_Level);
  t_l1s_Msg* m = Init(MP_pack_update_TLLI_cnf, L1S_Q_TLLI, pp_Req->s_Header.v_message_id);
  if (m) m->s_Header.s_FsmHeader.v_Length = TLLI_CNF_LENGTH;
  Send(m, pp_Req->s_Header.s_FsmHeader.s_Transmitter);
}

// A request that finds its ring full is refused to its sender.
void Full(const t_pack_tx_PDCH_req& sp_Req) {
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_FULL);
  l1s19_8SendMpPackTxPDCHRej(&sp_Req, L1S_REJ_FULL);
}

// Copies the request into a ring slot; false when the ring is full.
bool Store(const t_pack_tx_PDCH_req& sp_Req, u8 vp_Queue) {
  // The fullness test, the copy and the index step form one masked section. The index moves only
  // after the record is complete, and each path has to reach the restore below, which is why a
  // full ring leaves by break and not by return.
  const u8 vl_Level = l1t_MaskFrameInt();
  bool vl_Stored = true;
  switch (vp_Queue) {
    case L1S_Q_TBF_DATA: {
      t_tbf_data_fifo& f = s_l1s_TBF_DataQueue;
      // Room is counted from read_idx_start and not from read_idx: blocks already read but not yet
      // handled must not be overwritten, since l1s19_9PurgeTBFDataQueue can offer them again.
      if (Used(f.write_idx, f.read_idx_start, L1S_TBF_DATA_SIZE) >= L1S_TBF_DATA_SIZE) {
        vl_Stored = false;
        break;
      }
      Data(f.write_idx) = sp_Req;
      f.write_idx = Next(f.write_idx, L1S_TBF_DATA_SIZE);
      break;
    }
    case L1S_Q_CTRL_MSG: {
      t_ctrl_msg_fifo& f = s_l1s_ControlMessageQueue;
      if (Used(f.write_idx, f.read_idx, L1S_CTRL_MSG_SIZE) >= L1S_CTRL_MSG_SIZE) {
        vl_Stored = false;
        break;
      }
      t_pack_tx_PDCH_req& e = f.buf[Slot(f.write_idx, L1S_CTRL_MSG_SIZE)];
      e = sp_Req;
      // The mark is set on the ring's copy only, so a request refused for lack of room still holds
      // the sender's tag.
      e.pdu_up.pacch_nb.bsn |= BSN_CONTROL;
      f.write_idx = Next(f.write_idx, L1S_CTRL_MSG_SIZE);
      break;
    }
    default: {
      // The pointer is used without a test. The range check in l1s19_0FifoSend and the two cases
      // above leave only queue numbers that have a ring in the table.
      t_ack_nack_fifo& f = *s_l1s_AckNackFifo[vp_Queue];
      if (Used(f.write_idx, f.read_idx, L1S_ACK_NACK_SIZE) >= L1S_ACK_NACK_SIZE) {
        vl_Stored = false;
        break;
      }
      f.buf[Slot(f.write_idx, L1S_ACK_NACK_SIZE)] = sp_Req;
      f.write_idx = Next(f.write_idx, L1S_ACK_NACK_SIZE);
      break;
    }
  }
  l1t_RestoreFrameInt(vl_Level);
  return vl_Stored;
}

}  // namespace

// This is the unchanging template. The working copy a_l1s_DummyControlBlock is the one that
// receives the BSN word and the TLLI.
const u8 a_l1s_EmptyDummyControlBlock[L1S_DUMMY_BLOCK] = {0xFF, 0x00, 0x00, 0x40, 0x0C, 0x00, 0x00, 0x00, 0x03,
                                                         0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B,
                                                         0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B,
                                                         0x2B};

// A TLLI update is carried out and answered at once. Everything else is checked for queue and
// length, copied into a full record and stored in its ring, or refused to the sender when the ring
// is full. No pointer to pp_Message is kept in the ring.
void l1s19_0FifoSend(t_req* pp_Message) {
  const t_MsgHeader& h = pp_Message->s_Header.s_FsmHeader;
  const u8 q = pp_Message->s_Header.v_queue_id;
  // Tracing comes before the checks, so rejected messages are recorded too. The traced length is
  // capped at one request record.
  tra1_2TraceApplOutput(TRACE_PROCESS, 0, TRACE_FIFO, nullptr,
                        static_cast<s16>(h.v_Length < sizeof(t_pack_tx_PDCH_req) ? h.v_Length
                                                                                 : sizeof(t_pack_tx_PDCH_req)),
                        pp_Message);
  if (q == L1S_Q_TLLI) {
    if (h.v_Length < sizeof(t_l1s_Header) + sizeof(t_pack_update_TLLI)) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_LENGTH);
      return;
    }
    UpdateTlli(pp_Message);
    return;
  }
  // The queue number later selects an entry of s_l1s_AckNackFifo, so anything outside the range
  // has to stop here.
  if (q < L1S_Q_TBF_DATA || q > L1S_Q_UL_CTRL_ACK) {
    l1t_GeneralDefense(DIN_GD_BLOCKING, GD_QUEUE);
    return;
  }
  // Only the header of a clear request need be there; a block request
  // carries its whole record.
  const bool vl_Clear = h.v_OperationType == MP_pack_clr_PDCH_req && q == L1S_Q_TBF_DATA;
  const u16 vl_Least = vl_Clear ? sizeof(t_l1s_Header) : sizeof(t_pack_tx_PDCH_req);
  if (h.v_Length < vl_Least || h.v_Length > sizeof(t_pack_tx_PDCH_req)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_LENGTH);
    return;
  }
  // The record starts zeroed because a clear request may be shorter than it; the fields it does
  // not carry are then 0 in the ring. The upper length check above keeps this copy within sl_Req.
  t_pack_tx_PDCH_req sl_Req{};
  std::memcpy(&sl_Req, pp_Message, h.v_Length);
  if (!Store(sl_Req, q)) {
    Full(sl_Req);
    return;
  }
  // This point is reached only when the request was stored; a refused one leaves the sleep time
  // alone.
  if (v_dpw_AskedSleepTime != 0xFFFF) dpw0_1SetSleepTime(0);
  if (v_l1t_SetupTrace & L1T_BIT_FIFO) l1t_PlayBackMsg(L1T_BIT_FIFO, &sl_Req);
}

void l1s19_12ClearCtrlMsgQueue() {
  // Both indexes are reset under the mask, so the interrupt cannot meet one new and one old index
  // and take the difference for queued messages. Messages still waiting are dropped without an
  // answer.
  const u8 vl_Level = l1t_MaskFrameInt();
  s_l1s_ControlMessageQueue.write_idx = 0;
  s_l1s_ControlMessageQueue.read_idx = 0;
  l1t_RestoreFrameInt(vl_Level);
}

void l1s19_3InitFifos() {
  t_tbf_data_fifo& d = s_l1s_TBF_DataQueue;
  // All four indexes must start equal, which is the empty state. Blocks still queued are forgotten
  // and their senders get no answer.
  d.write_idx = d.read_idx_start = d.read_idx = d.read_idx_end = 0;
  for (t_ack_nack_fifo* f : {&s_l1s_DownlinkAckNackQueue, &s_l1s_DownlinkControlAckQueue,
                             &s_l1s_UplinkControlAckQueue}) {
    f->read_idx = f->write_idx = 0;
    f->read_fn_mod42432 = 0;
  }
  s_l1s_ControlMessageQueue.write_idx = s_l1s_ControlMessageQueue.read_idx = 0;
  for (t_ack_nack_fifo*& p : s_l1s_AckNackFifo) p = nullptr;
  s_l1s_AckNackFifo[L1S_Q_DL_ACK_NACK] = &s_l1s_DownlinkAckNackQueue;
  s_l1s_AckNackFifo[L1S_Q_DL_CTRL_ACK] = &s_l1s_DownlinkControlAckQueue;
  s_l1s_AckNackFifo[L1S_Q_UL_CTRL_ACK] = &s_l1s_UplinkControlAckQueue;
  // Restoring the template also wipes a TLLI written earlier; the block carries one again only
  // after the next TLLI update.
  std::memcpy(a_l1s_DummyControlBlock, a_l1s_EmptyDummyControlBlock, L1S_DUMMY_BLOCK);
  // The BSN field is a word in memory, as in every block the DSP sends:
  // 0xFF00 (ff 00 as written) marks the dummy in its transmit result.
  const u16 vl_Bsn = DUMMY_BSN;
  std::memcpy(a_l1s_DummyControlBlock, &vl_Bsn, sizeof vl_Bsn);
}

// Nothing is left to do here, as l1s19_3InitFifos sets up the acknowledgement rings and their
// table.
void l1s19_10InitAckNackQueues() {}

// Frees the oldest entry of the data or control message ring; other queue numbers are ignored. An
// empty ring is left alone, because stepping past write_idx would make it look almost twice over
// full.
void l1s19_2QueueHandled(u16 vp_queue_id) {
  if (vp_queue_id == L1S_Q_TBF_DATA) {
    t_tbf_data_fifo& f = s_l1s_TBF_DataQueue;
    if (f.read_idx_start == f.write_idx) return;
    f.read_idx_start = Next(f.read_idx_start, L1S_TBF_DATA_SIZE);
    f.read_idx = f.read_idx_start;
    // A clear request is looked for only among blocks not yet handled.
    if (Used(f.read_idx_end, f.read_idx_start, L1S_TBF_DATA_SIZE) > L1S_TBF_DATA_SIZE)
      f.read_idx_end = f.read_idx_start;
  } else if (vp_queue_id == L1S_Q_CTRL_MSG) {
    t_ctrl_msg_fifo& f = s_l1s_ControlMessageQueue;
    if (f.read_idx != f.write_idx) f.read_idx = Next(f.read_idx, L1S_CTRL_MSG_SIZE);
  }
}

// Nothing is removed: the read position goes back to the oldest block not yet handled, so blocks
// read since then are offered again.
void l1s19_9PurgeTBFDataQueue() { s_l1s_TBF_DataQueue.read_idx = s_l1s_TBF_DataQueue.read_idx_start; }

void l1s19_5SendMpPackTxPDCHCnf(u16 vp_queue_id, u16 vp_receiver, u16 vp_bsn) {
  t_l1s_Msg* m = Init(MP_pack_tx_PDCH_cnf, static_cast<u8>(vp_queue_id), 0);
  if (!m) return;
  CnfBody(&m->pack_tx_PDCH_cnf.pdu_transmitted, vp_queue_id, vp_bsn);
  Send(m, vp_receiver);
}

// The counterpart of l1s19_5SendMpPackTxPDCHCnf for an answer whose details were kept in a record:
// it also returns the execution time and the message number of the request.
void l1s19_15PollingMpPackTxPDCHCnf(const t_tx_pdch_cnf* c) {
  t_l1s_Msg* m = Init(MP_pack_tx_PDCH_cnf, static_cast<u8>(c->queue_id), c->message_id);
  if (!m) return;
  m->pack_tx_PDCH_cnf.exec_time = c->exec_time;
  CnfBody(&m->pack_tx_PDCH_cnf.pdu_transmitted, c->queue_id, c->bsn);
  Send(m, c->receiver);
}

void l1s19_6SendRlcCnfMsg(u16 vp_receiver, u8 vp_msg_id) {
  Send(Init(MP_pack_clr_PDCH_cnf, L1S_Q_TBF_DATA, vp_msg_id), vp_receiver);
}

void l1s19_8SendMpPackTxPDCHRej(const t_pack_tx_PDCH_req* r, u8 vp_cause) {
  t_l1s_Msg* m = Init(MP_pack_tx_PDCH_rej, r->s_Header.v_queue_id, r->s_Header.v_message_id);
  if (!m) return;
  t_pack_tx_PDCH_rej& b = m->pack_tx_PDCH_rej;
  b.exec_time = r->exec_time;
  // A data block's record holds RLC's address, not a control block's tag.
  const bool vl_Normal = r->s_Header.v_queue_id != L1S_Q_TBF_DATA && r->pdu_up.pacch_nb.type == 0;
  // Masking the control bit gives the same tag whether r is the sender's request or an entry
  // marked in the ring. Data blocks and control blocks of another type report 0.
  b.pdu_rejected = vl_Normal ? static_cast<u16>(r->pdu_up.pacch_nb.bsn & ~BSN_CONTROL) : 0;
  b.cause = vp_cause;
  Send(m, r->s_Header.s_FsmHeader.s_Transmitter);
}

void l1s69_4SendMpPackRxPDCHInd() {
  t_tran_local& t = s_l1s_Lo.tran;
  // The low bit of ridx picks one of two receive buffers; the frame, the slot flags and the block
  // pointers must all be taken with the same x.
  const u8 x = t.ridx & 1;
  t_pdu_received& sl_Buf = t.rx_ptr[x];
  t_l1s_Msg* m = Init(MP_pack_rx_PDCH_ind, L1S_Q_TBF_DATA, 0);
  if (!m) return;
  t_pack_rx_PDCH_ind& b = m->pack_rx_PDCH_ind;
  b.exec_time.tdma_frame = t.rx_fn[x];
  const u8 n = t.rx_ts_granted[x] > 4 ? 4 : t.rx_ts_granted[x];
  b.pdu_received.length = n;
  u8 i = 0;
  // k is the slot offset and i counts the slots in use, because the buffer is filled without gaps.
  // With flags at k = 0 and 2 and a first slot of 3, buffer entries 0 and 1 are reported for slots
  // 3 and 5.
  for (u8 k = 0; k < 8 && i < n; ++k) {
    if (!t.RetRxBitField[x][k]) continue;
    t_pdu_down_array& e = b.pdu_received.pdu_down_array[i];
    e.pdu_down = sl_Buf.pdu_down_array[i].pdu_down;
    e.pdu_down.full_pccch = 0;
    // The result handler marks a bad block with 1.
    if (e.pdu_down.tfi_bfi != 1) e.pdu_down.tfi_bfi = l1s15_12TfiFilter(i);
    e.exec_time.tdma_frame = t.rx_fn[x];
    e.exec_time.qb = static_cast<u16>(L1_QB_PER_SLOT * (t.rx_first_slot[x] + k));
    // The loop data is copied while the block is still at hand; after Send it belongs to the
    // receiver.
    if (s_l1s_Gl.TestMode && e.pdu_down.pdu_block) {
      const t_pdu_block* pl_Block = rtk_U32ToPtr<const t_pdu_block>(e.pdu_down.pdu_block);
      t_tbf_loop& l = t.tbf_loop[i][x];
      l.cs = pl_Block->cs;
      std::memcpy(l.data, pl_Block->data, sizeof l.data);
    }
    ++i;
  }
  if (v_l1t_SetupTrace & L1T_BIT_MP_REPORT) l1t_PlayBackMsg(L1T_BIT_MP_REPORT, m);
  Send(m, rtk_MakeIdentity(0, PROCESS_RLD));
  // The block pointers went out with the message. Clearing them keeps the next use of this buffer
  // from sending the same blocks again.
  for (t_pdu_down_array& e : sl_Buf.pdu_down_array) e.pdu_down.pdu_block = 0;
}

namespace {
// A block record from the pools holding the 24 bytes of the current
// decoder result; 0 when the pools have none (the kernel reported it).
u32 ResultBlock() {
  // The new owner of the block is whoever receives the indication. The record is cleared first, so
  // fields other than the data read as 0. Callers still send their indication when this returns 0,
  // with no block attached.
  auto* pl_Block = static_cast<t_pdu_block*>(RtkGetMemory(sizeof(t_pdu_block)));
  if (!pl_Block) return 0;
  *pl_Block = {};
  const t_DspResult& r = a_Dsp_JobResult[s_l1s_Gl.QueueType % DSP_NB_QUEUES];
  std::memcpy(pl_Block->data, r.rxnbdecode.Data, sizeof r.rxnbdecode.Data);
  return rtk_PtrToU32(pl_Block);
}
}  // namespace

void l1s19_16DLSingleMpPackRxPDCHInd(u8 vp_bfi) {
  t_l1s_Msg* m = Init(MP_pack_rx_PDCH_ind, L1S_Q_TBF_DATA, 0);
  if (!m) return;
  t_pack_rx_PDCH_ind& b = m->pack_rx_PDCH_ind;
  // The time comes from s_l1s_DlSingleTime, which must therefore be set before this call.
  b.exec_time = s_l1s_DlSingleTime;
  b.pdu_received.length = 1;
  t_pdu_down& d = b.pdu_received.pdu_down_array[0].pdu_down;
  d.tfi_bfi = vp_bfi & 1;
  d.full_pccch = 0;
  d.pdu_block = ResultBlock();
  Send(m, rtk_MakeIdentity(0, PROCESS_RLD));
}

void l1s19_7SendMpPackRxPCCCHInd(u8 vp_bfi) {
  t_l1s_Msg* m = Init(MP_pack_rx_PCCCH_ind, L1S_Q_TBF_DATA, 0);
  if (!m) return;
  t_pack_rx_PCCCH_ind& b = m->pack_rx_PCCCH_ind;
  b.exec_time.qb = static_cast<u16>(L1_QB_PER_SLOT * (s_l1s_Gl.first_slot & 7));
  // The frame of the block's first burst.
  const u16 vl_Now = s_l1s_Gl.fn_mod42432;
  if (vl_Now <= 4) {
    b.exec_time.tdma_frame = L1_FN_MOD - 5;
  } else {
    const u16 f = static_cast<u16>(vl_Now - 4);
    // Frames are counted in groups of 13: positions 0 to 11 form three blocks of four and position
    // 12 stands alone. With vl_Now = 111, f is 107 and r is 3, so the block began at frame 104; at
    // position 12 f is kept.
    const u16 r = f % 13;
    b.exec_time.tdma_frame = static_cast<u16>(f - (r == 12 ? 0 : r % 4));
  }
  b.pdu_down.tfi_bfi = vp_bfi & 1;
  b.pdu_down.full_pccch = s_l1s_Gl.mode == L1S_MODE_PACK_PCCCH ? 1 : 0;
  b.pdu_down.pdu_block = ResultBlock();
  Send(m, rtk_MakeIdentity(0, PROCESS_RLD));
}

// This and the T3180 indication go to PROCESS_RLU, while received blocks go to PROCESS_RLD.
// Neither carries more than its header.
void l1s19_11SendMpPackExhaustAllocInd() {
  Send(Init(MP_pack_exhaust_alloc_ind, L1S_Q_TBF_DATA, 0), rtk_MakeIdentity(0, PROCESS_RLU));
}

void l1s19_13SendT3180ExpiryInd() {
  Send(Init(MP_pack_T3180_expiry_ind, L1S_Q_TBF_DATA, 0), rtk_MakeIdentity(0, PROCESS_RLU));
}

t_pack_tx_PDCH_req* l1s19_17ReadTbfDataQueueForTest(u8 vp_ts) {
  l1s69_18CheckClearPdchMsg();
  t_tbf_data_fifo& f = s_l1s_TBF_DataQueue;
  // The mask wraps the slot into 0 to 7, also below zero: first_slot 0 and vp_ts 2 give -1 & 7 =
  // 7. l1s19_19HandleDataQueueForTest must use the same formula to find the block again.
  const u16 vl_Qb = static_cast<u16>(L1_QB_PER_SLOT * ((s_l1s_Gl.first_slot + vp_ts - 3) & 7));
  bool vl_Passed = false;
  for (u8 i = f.read_idx; i != f.write_idx; i = Next(i, L1S_TBF_DATA_SIZE)) {
    t_pack_tx_PDCH_req& e = Data(i);
    if (e.s_Header.s_FsmHeader.v_OperationType == L1S_ENTRY_TAKEN) {
      // read_idx moves only while no block for another slot has been passed; otherwise that block
      // would be lost to later searches. A match further back is returned without moving the
      // index, and the pointer refers to the ring entry itself.
      if (!vl_Passed) f.read_idx = Next(i, L1S_TBF_DATA_SIZE);
      continue;
    }
    if (e.exec_time.qb == vl_Qb) {
      if (!vl_Passed) f.read_idx = Next(i, L1S_TBF_DATA_SIZE);
      return &e;
    }
    vl_Passed = true;
  }
  return nullptr;
}

// Retires the block of one slot after l1s19_17ReadTbfDataQueueForTest has handed it out. At the
// head of the ring the slot is freed at once; further back the entry can only be marked, because
// space is released strictly from the front.
void l1s19_19HandleDataQueueForTest(u8 vp_ts) {
  t_tbf_data_fifo& f = s_l1s_TBF_DataQueue;
  const u16 vl_Qb = static_cast<u16>(L1_QB_PER_SLOT * ((s_l1s_Gl.first_slot + vp_ts - 3) & 7));
  if (f.read_idx_start != f.write_idx && Data(f.read_idx_start).exec_time.qb == vl_Qb) {
    f.read_idx_start = Next(f.read_idx_start, L1S_TBF_DATA_SIZE);
    // Entries taken out of order behind it are skipped.
    while (f.read_idx_start != f.write_idx &&
           Data(f.read_idx_start).s_Header.s_FsmHeader.v_OperationType == L1S_ENTRY_TAKEN)
      f.read_idx_start = Next(f.read_idx_start, L1S_TBF_DATA_SIZE);
    f.read_idx = f.read_idx_start;
    // An end index that has fallen behind the start shows up as a distance above the capacity: for
    // a ring of 8, end 3 and start 4 give (3 + 16 - 4) % 16 = 15, so it is moved up to the start.
    if (Used(f.read_idx_end, f.read_idx_start, L1S_TBF_DATA_SIZE) > L1S_TBF_DATA_SIZE)
      f.read_idx_end = f.read_idx_start;
    return;
  }
  if (f.read_idx_start != f.write_idx) {
    // The head was ruled out above, so the search starts behind it. The first untaken match is
    // marked, which leaves later blocks for the same slot in their order.
    for (u8 i = Next(f.read_idx_start, L1S_TBF_DATA_SIZE); i != f.write_idx; i = Next(i, L1S_TBF_DATA_SIZE)) {
      t_pack_tx_PDCH_req& e = Data(i);
      if (e.s_Header.s_FsmHeader.v_OperationType != L1S_ENTRY_TAKEN && e.exec_time.qb == vl_Qb) {
        e.s_Header.s_FsmHeader.v_OperationType = L1S_ENTRY_TAKEN;
        return;
      }
    }
  }
  // Reached when the ring is empty or holds no untaken block for this slot.
  l1t_GeneralDefense(DIN_GD_BLOCKING, GD_TEST_TS);
}
