// Uplink of a packet transfer block: polled transmissions, the fixed and
// dynamic allocation routines, what each transmit position sends, and the
// transmit limits. Runs at block start in the frame interrupt.
#include "l1s.h"
#include "l1s16filter.h"
#include "l1t.h"

namespace {

// Decides what the uplink positions of a block send, working on the shared ts_attribute, in which
// position 3 stands for first_slot. l1s65_9PollingSeq has to run first, because it clears the
// transmit words and the poll list. A fixed or dynamic routine then claims positions through
// TxTest and Transmit and lets a queue selector fill tx_ptr. l1s15_16PurgeTxTimeslots comes last:
// it drops what exceeds the transmit limits and then has the surviving polls written out, so a
// position claimed after it would escape those limits.
enum : u8 { NO_POS = 255, FIRST_TX = 3, LAST_POS = 7, LAST_RX = 3, MAX_TX = 2, MAX_SLOTS = 5, CD_NONE = 15 };
enum : u8 { REJ_NO_SLOT = 1, REJ_NO_TA = 3, REJ_BCCH = 4, REJ_COUNTDOWN = 6 };
enum : u16 { TX_FIXED = 0x0400, TX_DYN = 0x0B00, TX_DYN_TEST = 0x0A00, TX_AB8 = 0x8400, TX_AB11 = 0xC400 };
enum : u8 { AB_TYPE = 1 };

t_tran_local& T() { return s_l1s_Lo.tran; }
t_ts_attribute& A() { return s_l1s_Lo.tran.ts_attribute; }

bool IsTx(u8 c) { return c >= L1S_TS_POLL && c <= L1S_TS_DYN_TX; }

// Timeslot of transmit position p.
u8 TsOf(u8 p) { return static_cast<u8>(s_l1s_Gl.first_slot + p - FIRST_TX); }

// The uplink positions of the block, or false when there are none.
bool TxRange(u8& lo, u8& hi) {
  const t_ts_attribute& a = A();
  lo = a.low_tx;
  hi = a.high_tx;
  return lo >= FIRST_TX && lo <= hi && hi <= LAST_POS + FIRST_TX;
}

// Position p may send: no transmission, BCCH or PBCCH reception on it or
// beside it, and the timing advance known.
bool TxTest(u8 p) {
  // Both neighbours are read, so ts_usage needs an entry on either side of p; numbering from 3
  // provides the lower one.
  const u8* u = A().ts_usage;
  return u[p] > 3 && u[p - 1] > 2 && u[p + 1] > 2 && T().current_ta != 255;
}

// Positions that run past timeslot 7 are not allocated: with first_slot 5, position 6 gives
// timeslot 8 and fails the test before the bitmap table is indexed.
bool UplinkTs(u8 p) {
  const u8 ts = TsOf(p);
  return ts < 8 && (T().ul_ts_alloc.ts & a_l1s_TsBitmap[ts]);
}

// Timeslots in ts_override send whatever the allocation bitmap says, but the callers still apply
// TxTest to them.
bool OverrideTs(u8 p) {
  const u8 ts = TsOf(p);
  return ts < 8 && (T().fixed_alloc_var.ts_override & a_l1s_TsBitmap[ts]);
}

// A transmission on a position the block start counted as a reception (3,
// the fourth receive position) takes its place: the reception is no longer
// ordered from the DSP, so it is no longer counted or awaited.
void Transmit(u8 p, u8 vp_Use, u16 vp_Word) {
  t_ts_attribute& a = A();
  if (p <= LAST_RX && l1s_ReceiveUse(a.ts_usage[p]) && a.nbr_rx_ts) {
    --a.nbr_rx_ts;
    if (a.low_rx == p) a.low_rx = NO_POS;
  }
  a.ts_usage[p] = vp_Use;
  ++a.nbr_tx_ts;
  s_l1s_Update.BitField_Tx[p - FIRST_TX] = vp_Word;
}

// A position already claimed must carry something, so the constant dummy block replaces whatever
// pointer tx_ptr held before.
void SendDummy(u8 p) {
  A().tx_ptr[p].pdtch.p_data = rtk_PtrToU32(a_l1s_DummyControlBlock);
  ++s_l1s_Dbg.NbUlDummyBlock;
}

// The control queue's head, unless an earlier position of this block
// already carries it.
t_pack_tx_PDCH_req* ControlHead(u8 p) {
  // This relies on SendControl marking its position L1S_TS_CTRL_TX; without that mark, one control
  // message would go out on several positions of the block.
  const t_ts_attribute& a = A();
  for (u8 q = a.low_tx; q < p; ++q)
    if (a.ts_usage[q] == L1S_TS_CTRL_TX) return nullptr;
  return l1s69_1CheckRlcQueues(L1S_Q_CTRL_MSG);
}

// The quality report is written into the queued message before the copy to tx_ptr, so that order
// matters. Confirmation entry 2 is used because l1s15_42SendPollingQueue fills entries 0 and 1 for
// the polls.
void SendControl(u8 p, t_pack_tx_PDCH_req* c) {
  t_tran_local& t = T();
  l1s16_12FormatQualityReport(5, &c->pdu_up.pacch_nb);
  t.ts_attribute.ts_usage[p] = L1S_TS_CTRL_TX;
  t.ts_attribute.tx_ptr[p] = c->pdu_up;
  t.tx_pdch_cnf[2] = {c->exec_time, L1S_Q_CTRL_MSG, c->s_Header.s_FsmHeader.s_Transmitter,
                      c->pdu_up.pacch_nb.bsn, 0, c->s_Header.v_message_id};
}

// Countdown value of an RLC data block (bits 5..2 of its fourth byte).
u8 Countdown(const t_pack_tx_PDCH_req& d) {
  // A fourth byte of 0x14 gives 5 and 0x3C gives 15. A null data pointer also counts as 15, the
  // value that lets a control block go first.
  const u8* b = rtk_U32ToPtr<const u8>(d.pdu_up.pdtch.p_data);
  return b ? static_cast<u8>((b[3] >> 2) & 15) : u8{CD_NONE};
}

// Bits run from the top of a byte downwards: after 0x01 the shift leaves 0, and reading goes on at
// 0x80 of the next byte.
void AdvanceForward(t_fixed_alloc_var& v) {
  v.mask = static_cast<u8>(v.mask >> 1);
  if (!v.mask) {
    v.mask = 0x80;
    ++v.bitmap_index;
  }
}

// The reverse walk: from 0x80 it continues at 0x01 of the byte before. Stepping back from the very
// first bit takes the index out of the bitmap; Exhausted sets index and mask anew when a
// repetition is flagged.
void AdvanceBackward(t_fixed_alloc_var& v) {
  if (v.mask == 0x80) {
    v.mask = 0x01;
    --v.bitmap_index;
  } else {
    v.mask = static_cast<u8>(v.mask << 1);
  }
}

// An index beyond the array counts as not allocated.
bool BitSet(const t_fixed_alloc_var& v) {
  const t_ul_fixed_alloc& u = T().ul_fixed_alloc;
  return v.bitmap_index < sizeof u.a && (u.a[v.bitmap_index] & v.mask);
}

// Once the bitmap has run out the mobile listens on its uplink timeslots
// for a new allocation; a repetition stops that again.
void ListenOnUplink(bool vp_On) {
  t_tran_local& t = T();
  t_seq_global& g = s_l1s_Gl;
  // Only free entries are opened, so other receptions keep their use, and timeslot D is left alone
  // when the listening stops. Note that basis_rx counts from first_slot, dl_ts_alloc from timeslot
  // 0.
  const u8 D = t.ul_fixed_alloc.dl_control_timeslot;
  for (u8 ts = g.first_slot; ts < 8; ++ts) {
    if (!(t.ul_ts_alloc.ts & a_l1s_TsBitmap[ts])) continue;
    u8& b = t.ts_attribute.basis_rx[ts - g.first_slot];
    if (vp_On && b == L1S_TS_FREE) {
      b = L1S_TS_CTRL_RX;
      g.dl_ts_alloc[ts] = 1;
    } else if (!vp_On && ts != D && b == L1S_TS_CTRL_RX) {
      b = L1S_TS_FREE;
      g.dl_ts_alloc[ts] = 0;
    }
  }
}

// The last allocated frame has reached the repetition's start (both
// counted modulo 42432 from the allocation's first frame).
bool RepetitionDue(const t_fixed_alloc_var& v) {
  // Frames below the first one are taken as past the wrap. With a = 42400, a start of 8 becomes
  // 42440 and a last frame of 10 counts as 42442, so the repetition is due.
  const u32 a = v.first_alloc_fn, l = v.last_alloc_fn;
  const u32 s = a > v.fn_rep_start ? u32{v.fn_rep_start} + L1_FN_MOD : v.fn_rep_start;
  return a <= l ? l >= s : l + L1_FN_MOD >= s;
}

// The exhausted bitmap: repetition, or frames counted. vp_Skip: bits
// already passed; vp_Periods: the bitmap is read from its end.
void Exhausted(u8 S, bool vp_Periods) {
  t_tran_local& t = T();
  t_fixed_alloc_var& v = t.fixed_alloc_var;
  const u8 L = t.ul_fixed_alloc.ul_allocation_bitmap_length;
  // With a bit per position a block uses S bits, so the period in blocks is alloc_length / S; with
  // a bit per block it is alloc_length. S is at least 1, as TxRange refuses an empty range.
  const u8 vl_Period = vp_Periods ? v.alloc_length : static_cast<u8>(v.alloc_length / S);
  if (v.rep_flag) {
    v.mask = 0x80;
    v.bitmap_index = 0;
    if (RepetitionDue(v)) {
      v.rep_start_flag = 1;
      // Blocks that went by while no repetition was flagged are skipped in the repeated bitmap.
      // With L = 20, S = 2 and 24 passed frames, n is 12, so 8 bits remain and reading starts at
      // byte 1, mask 0x08.
      const u32 n = u32{static_cast<u16>(v.passed_frames_cntr >> 2)} * (vp_Periods ? 1 : S);
      v.remaining_alloc = n >= L ? u8{0} : static_cast<u8>(L - n);
      if (v.remaining_alloc && vp_Periods) {
        // Backward reading starts at bit remaining_alloc - 1. With L = 20 and 24 passed frames n
        // is 6 and 14 bits remain; bit 13 is byte 1, mask 0x04.
        v.mask = static_cast<u8>(0x80 >> ((v.remaining_alloc - 1) & 7));
        v.bitmap_index = static_cast<u8>((v.remaining_alloc - 1) >> 3);
      } else if (v.remaining_alloc) {
        v.mask = static_cast<u8>(0x80 >> (n & 7));
        v.bitmap_index = static_cast<u8>(n >> 3);
      }
    } else if (v.alloc_boundary_cntr == 0) {
      // At a period boundary the whole bitmap starts again. Read from its end with L = 20, that is
      // bit 19: byte 2, mask 0x10.
      v.rep_start_flag = 1;
      v.remaining_alloc = L;
      if (vp_Periods && L) {
        v.mask = static_cast<u8>(0x80 >> ((L + 7) & 7));
        v.bitmap_index = static_cast<u8>((L - 1) >> 3);
      }
    }
  } else {
    v.passed_frames_cntr = static_cast<u16>(v.passed_frames_cntr + 4);
  }
  // The reloaded counter counts the present block at once. The second test keeps a period of 0,
  // which alloc_length below S gives, from wrapping.
  if (v.alloc_boundary_cntr == 0) v.alloc_boundary_cntr = vl_Period;
  if (v.alloc_boundary_cntr) --v.alloc_boundary_cntr;
  // Without a repetition starting, the timeslots of ts_override still send.
  if (v.rep_start_flag) return;
  u8 lo, hi;
  if (!TxRange(lo, hi)) return;
  for (u8 p = lo; p <= hi; ++p)
    if (OverrideTs(p) && TxTest(p)) {
      Transmit(p, L1S_TS_FIXED_TX, TX_FIXED);
      l1s15_40SelectQueueForTbf(p);
    }
}

// Starting time, one block of the bitmap, and a repetition beginning.
void FixedSeq(void (*pf_Ctrl)()) {
  t_tran_local& t = T();
  t_fixed_alloc_var& v = t.fixed_alloc_var;
  if (!v.ul_tbf_switch_on) {
    // The starting time is matched by equality, so this must run in exactly that frame;
    // ul_tbf_switch_on then lets the later blocks through.
    if (s_l1s_Gl.fn_mod42432 != t.starting_time) return;
    v.ul_tbf_switch_on = 1;
  }
  // This pass may end in Exhausted setting rep_start_flag, in which case it returns before
  // claiming a position. The second pass below can then send the same block from the repeated
  // bitmap without counting a transmission twice.
  if (!v.rep_start_flag) pf_Ctrl();
  if (!v.rep_start_flag) return;
  if (t.ul_fixed_alloc.dl_control_timeslot != 255) ListenOnUplink(false);
  l1s9_1SendCnfMsg(MP_pack_start_repeat_alloc_ind);
  // Flags and ts_override change before the second pass, so the repetition's first block already
  // follows the new override mask.
  v.rep_flag = v.rep_start_flag = 0;
  v.ts_override = v.pre_ts_override;
  pf_Ctrl();
}

void Reject(const t_polling_attribute& pa) {
  if (pa.pol_msg) l1s19_8SendMpPackTxPDCHRej(pa.pol_msg, REJ_NO_SLOT);
}

// Frees transmit position p; a poll there is refused.
void Free(u8 p) {
  t_ts_attribute& a = A();
  if (a.ts_usage[p] == L1S_TS_POLL && a.polling_cntr) {
    // The poll list stays packed: losing entry 0 moves entry 1 down, so that entries below
    // polling_cntr remain the valid ones.
    const u8 k = a.polling_cntr == 2 && a.poll_att[1].polling_ts == p ? 1 : 0;
    Reject(a.poll_att[k]);
    if (k == 0) a.poll_att[0] = a.poll_att[1];
    a.poll_att[1].polling_ts = NO_POS;
    a.poll_att[1].pol_msg = nullptr;
    --a.polling_cntr;
  }
  a.ts_usage[p] = L1S_TS_FREE;
  // This withdraws the order given by Transmit. A poll's word is written only after the purge, by
  // l1s15_42SendPollingQueue.
  s_l1s_Update.BitField_Tx[p - FIRST_TX] = 0;
  if (a.nbr_tx_ts) --a.nbr_tx_ts;
}

}  // namespace

// ---- Fixed allocation -----------------------------------------------------------

void l1s15_1FixedBlockSeq() { FixedSeq(l1s15_3FixedBlockCtrl); }
void l1s15_2FixedBlockPeriodSeq() { FixedSeq(l1s15_4FixedBlockPeriodCtrl); }

// Reads one bitmap bit per position, in position order. A bit is used up even where TxTest then
// forbids sending, so the following bits keep their positions.
void l1s15_3FixedBlockCtrl() {
  t_fixed_alloc_var& v = T().fixed_alloc_var;
  u8 lo, hi;
  if (!TxRange(lo, hi)) return;
  const u8 S = static_cast<u8>(hi - lo + 1);
  if (v.remaining_alloc == 0) {
    Exhausted(S, false);
    return;
  }
  v.passed_frames_cntr = 0;
  v.alloc_boundary_cntr = static_cast<u8>(v.alloc_length / S);
  // The block's last frame is three after its first, modulo 42432: a block begun at 42430 ends at
  // frame 1. RepetitionDue compares this value.
  v.last_alloc_fn = static_cast<u16>((s_l1s_Gl.fn_mod42432 + 3u) % L1_FN_MOD);
  for (u8 p = lo; p <= hi; ++p) {
    bool vl_Alloc = OverrideTs(p);
    // The bitmap may run out inside the block; the positions left over then send only through
    // ts_override.
    if (v.remaining_alloc) {
      if (v.remaining_alloc == 1) l1s19_11SendMpPackExhaustAllocInd();
      vl_Alloc = vl_Alloc || BitSet(v);
      --v.remaining_alloc;
      AdvanceForward(v);
    }
    if (vl_Alloc && TxTest(p)) {
      Transmit(p, L1S_TS_FIXED_TX, TX_FIXED);
      l1s15_40SelectQueueForTbf(p);
    }
  }
  // Listening changes basis_rx and dl_ts_alloc, not the ts_usage of the block in hand, whose
  // transmissions stand.
  if (!v.remaining_alloc) ListenOnUplink(true);
}

// One bit decides for all positions of the block, and the bitmap is read backwards, in the order
// Exhausted sets up for a repetition.
void l1s15_4FixedBlockPeriodCtrl() {
  t_fixed_alloc_var& v = T().fixed_alloc_var;
  u8 lo, hi;
  if (!TxRange(lo, hi)) return;
  if (v.remaining_alloc == 0) {
    Exhausted(static_cast<u8>(hi - lo + 1), true);
    return;
  }
  v.passed_frames_cntr = 0;
  v.alloc_boundary_cntr = v.alloc_length;
  v.last_alloc_fn = static_cast<u16>((s_l1s_Gl.fn_mod42432 + 3u) % L1_FN_MOD);
  if (v.remaining_alloc == 1) l1s19_11SendMpPackExhaustAllocInd();
  // The bit must be fetched before AdvanceBackward moves mask and index.
  const bool vl_Block = BitSet(v);
  --v.remaining_alloc;
  AdvanceBackward(v);
  for (u8 p = lo; p <= hi; ++p)
    if ((vl_Block || OverrideTs(p)) && TxTest(p)) {
      Transmit(p, L1S_TS_FIXED_TX, TX_FIXED);
      l1s15_40SelectQueueForTbf(p);
    }
  if (!v.remaining_alloc) ListenOnUplink(true);
}

// ---- Dynamic allocation ---------------------------------------------------------

void l1s15_5DynamicSeq() {
  // Unlike the fixed routines this keeps no count between blocks: the timeslots in ul_ts_alloc at
  // this moment are the ones that may send.
  u8 lo, hi;
  if (!TxRange(lo, hi)) return;
  for (u8 p = lo; p <= hi; ++p)
    if (UplinkTs(p) && TxTest(p)) {
      Transmit(p, L1S_TS_DYN_TX, TX_DYN);
      l1s15_40SelectQueueForTbf(p);
    }
}

void l1s15_44DynamicTestSeq() {
  u8 lo, hi;
  if (!TxRange(lo, hi)) return;
  for (u8 p = lo; p <= hi; ++p) {
    if (!UplinkTs(p)) continue;
    if (TxTest(p)) {
      Transmit(p, L1S_TS_DYN_TX, s_l1s_Gl.TestMode == 2 ? TX_DYN_TEST : TX_DYN);
      l1s15_45SelectQueueForTbfTest(p);
    } else if (l1s19_17ReadTbfDataQueueForTest(p)) {
      // A position that cannot send still has its test block handled, just as when a control block
      // takes the position.
      l1s19_19HandleDataQueueForTest(p);
    }
  }
}

// ---- What a position sends ------------------------------------------------------

void l1s15_40SelectQueueForTbf(u8 p) {
  // Transmit has already claimed the position, so one of data, control or dummy must fill it.
  // Control goes ahead of data only while the countdown value is 15; at a lower value, such as 5,
  // the data block goes and the control message is rejected and its queue marked handled.
  t_ts_attribute& a = A();
  ++s_l1s_Dbg.Pdtch_Tx;
  l1s69_18CheckClearPdchMsg();
  const t_pack_tx_PDCH_req* d = l1s69_14GetTbfDataQueue();
  t_pack_tx_PDCH_req* c = ControlHead(p);
  if (!d) {
    if (c)
      SendControl(p, c);
    else
      SendDummy(p);
    return;
  }
  if (Countdown(*d) == CD_NONE && c) {
    SendControl(p, c);
    return;
  }
  if (c) {
    l1s19_8SendMpPackTxPDCHRej(c, REJ_COUNTDOWN);
    l1s19_2QueueHandled(L1S_Q_CTRL_MSG);
  }
  a.tx_ptr[p] = d->pdu_up;
  l1s69_1CheckRlcQueues(L1S_Q_TBF_DATA);  // the next position takes the next block
}

void l1s15_45SelectQueueForTbfTest(u8 p) {
  t_tran_local& t = T();
  t_ts_attribute& a = t.ts_attribute;
  ++s_l1s_Dbg.Pdtch_Tx;
  // In test mode control always goes first, then a test data block, then the loop-back, and the
  // dummy block if none applies.
  if (t_pack_tx_PDCH_req* c = ControlHead(p)) {
    SendControl(p, c);
    if (l1s19_17ReadTbfDataQueueForTest(p)) l1s19_19HandleDataQueueForTest(p);
    return;
  }
  if (const t_pack_tx_PDCH_req* d = l1s19_17ReadTbfDataQueueForTest(p)) {
    a.tx_ptr[p] = d->pdu_up;
    return;
  }
  // Loop-back of the last block received into the current write buffer.
  const u32 k = 4u * (a.widx & 1) + a.nbr_rx_ts;
  // With widx odd and two received timeslots k is 6, which picks the sixth entry counted from the
  // start of tbf_loop. Requiring a reception keeps k - 1 from wrapping, and the upper bound limits
  // the index to two groups of four.
  if (s_l1s_Gl.TestMode == 1 && a.nbr_rx_ts && k <= 8) {
    a.tx_ptr[p].pdtch.p_data = rtk_PtrToU32(&t.tbf_loop[0][0] + (k - 1));
    return;
  }
  SendDummy(p);
}

// ---- Polling ----------------------------------------------------------------------

void l1s65_9PollingSeq() {
  t_tran_local& t = T();
  t_ts_attribute& a = t.ts_attribute;
  // Cleared for every block, so that neither polls nor transmit words of the previous block are
  // repeated.
  a.poll_att[0] = a.poll_att[1] = {nullptr, 0, NO_POS};
  a.polling_cntr = 0;
  for (u16& w : s_l1s_Update.BitField_Tx) w = 0;
  for (u32& b : s_l1s_Update.BlkAdr) b = 0;
  // The two control acknowledgement queues get the first chance at the two polled positions; the
  // loop below shares out what is left.
  if (t_pack_tx_PDCH_req* r = l1s69_1CheckRlcQueues(L1S_Q_DL_CTRL_ACK))
    l1s15_19SchedulePollingQueue(L1S_Q_DL_CTRL_ACK, r);
  if (a.polling_cntr < MAX_TX)
    if (t_pack_tx_PDCH_req* r = l1s69_1CheckRlcQueues(L1S_Q_UL_CTRL_ACK))
      l1s15_19SchedulePollingQueue(L1S_Q_UL_CTRL_ACK, r);
  // A refused message leaves polling_cntr unchanged, so the loop goes on to further messages until
  // two polls are set or no acknowledgement waits.
  while (a.polling_cntr < MAX_TX) {
    t_pack_tx_PDCH_req* r7 = l1s69_1CheckRlcQueues(L1S_Q_DL_ACK_NACK);
    if (!r7) break;
    t_pack_tx_PDCH_req* r8 = l1s69_1CheckRlcQueues(L1S_Q_CTRL_MSG);
    // The acknowledgement goes when no control block waits, when it has priority 1, or when a
    // control block had the last turn, which stops control blocks from crowding it out.
    if (!r8 || r7->pdu_up.pacch_nb.priority == 1 || t.last_dl_TBF_queue == L1S_Q_CTRL_MSG) {
      if (t.dl_ack_nack_cntr) --t.dl_ack_nack_cntr;
      t.last_dl_TBF_queue = L1S_Q_DL_ACK_NACK;
      l1s15_19SchedulePollingQueue(L1S_Q_DL_ACK_NACK, r7);
    } else if (t.dl_ack_nack_cntr == 0 || r8->pdu_up.pacch_nb.priority != 2) {
      // The control block takes the acknowledgement's polled slot.
      r8->exec_time.qb = r7->exec_time.qb;
      t.last_dl_TBF_queue = L1S_Q_CTRL_MSG;
      l1s15_19SchedulePollingQueue(L1S_Q_CTRL_MSG, r8);
    } else {
      // A control block of priority 2 waits until dl_ack_nack_cntr has run down to 0.
      --t.dl_ack_nack_cntr;
      l1s15_19SchedulePollingQueue(L1S_Q_DL_ACK_NACK, r7);
    }
  }
  // A second poll may lie before the first; sorting puts the earlier position in entry 0.
  if (a.polling_cntr == 2 && a.poll_att[1].polling_ts < a.poll_att[0].polling_ts) {
    const t_polling_attribute x = a.poll_att[0];
    a.poll_att[0] = a.poll_att[1];
    a.poll_att[1] = x;
  }
  // Positions are marked only now, because l1s15_43SelectPollingQueue may have replaced an earlier
  // choice, whose mark would otherwise remain.
  for (u8 k = 0; k < a.polling_cntr; ++k) a.ts_usage[a.poll_att[k].polling_ts] = L1S_TS_POLL;
}

void l1s15_19SchedulePollingQueue(u16 vp_queue_id, t_pack_tx_PDCH_req* r) {
  const t_tran_local& t = T();
  const t_ts_attribute& a = t.ts_attribute;
  const u8 f = s_l1s_Gl.first_slot;
  const u8 vl_Ts = l1s15_11CalcTs(r->exec_time.qb);
  u8 vl_Cause = 0;
  // A timeslot before first_slot has no transmit position; testing it first also keeps the
  // subtraction below from going negative.
  if (vl_Ts < f) {
    vl_Cause = REJ_NO_SLOT;
  } else {
    const u8 p = static_cast<u8>(vl_Ts - f + FIRST_TX);
    if (a.ts_usage[p] > 1 && a.ts_usage[p - 1] > 1 && a.ts_usage[p + 1] > 1) {
      const bool vl_Same = a.polling_cntr && a.poll_att[0].polling_ts == p;
      // Polls are accepted on positions 3 to 5 only. Comparing with entry 0 is enough, since
      // l1s65_9PollingSeq calls this with at most one poll set.
      if (p >= 6 || vl_Same)
        vl_Cause = REJ_NO_SLOT;
      else if (r->pdu_up.pacch_ab.type != AB_TYPE && t.current_ta == 255)
        vl_Cause = REJ_NO_TA;
      else
        l1s15_43SelectPollingQueue(vp_queue_id, p, r);
    } else {
      vl_Cause = REJ_BCCH;
    }
  }
  if (vl_Cause) l1s19_8SendMpPackTxPDCHRej(r, vl_Cause);
  // The queue is marked handled whether the poll was accepted or refused, and only after the
  // rejection has used the message.
  l1s19_2QueueHandled(vp_queue_id);
}

void l1s15_43SelectPollingQueue(u16 queue_id, u8 p, t_pack_tx_PDCH_req* r) {
  t_ts_attribute& a = A();
  const t_polling_attribute n = {r, queue_id, p};
  if (a.polling_cntr == 0) {
    a.poll_att[0] = n;
    a.polling_cntr = 1;
    ++a.nbr_tx_ts;
    return;
  }
  // Two polls survive only on adjacent positions; otherwise the earlier one wins. With P0 = 3 a
  // poll on 5 is rejected; with P0 = 5 a poll on 3 replaces it, so both counts stay as they were.
  // The caller has excluded equal positions.
  const u8 P0 = a.poll_att[0].polling_ts;
  if (p >= P0 + 2) {
    l1s19_8SendMpPackTxPDCHRej(r, REJ_NO_SLOT);
  } else if (p + 2 <= P0) {
    Reject(a.poll_att[0]);
    a.poll_att[0] = n;
  } else {
    a.poll_att[1] = n;
    a.polling_cntr = 2;
    ++a.nbr_tx_ts;
  }
}

// ---- Transmit limits ---------------------------------------------------------------

void l1s15_16PurgeTxTimeslots() {
  // Slots are given up from the highest position down, so the earliest transmissions survive. Free
  // keeps the counters, transmit words and poll list in step.
  t_ts_attribute& a = A();
  const u8 vl_Last = LAST_POS + FIRST_TX;
  auto Count = [&] {
    u8 n = 0;
    for (u8 p = FIRST_TX; p <= vl_Last; ++p) n = static_cast<u8>(n + IsTx(a.ts_usage[p]));
    return n;
  };
  // No slot of the frame is left behind position 7.
  for (u8 p = LAST_POS + 1; p <= vl_Last; ++p)
    if (IsTx(a.ts_usage[p])) Free(p);
  // Count covers positions 3 to 10 but the search below only 3 to 7, so this loop ends only
  // because the higher ones were freed first.
  while (Count() > MAX_TX)
    for (u8 p = LAST_POS; p >= FIRST_TX; --p)
      if (IsTx(a.ts_usage[p])) {
        Free(p);
        break;
      }
  u8 lo = NO_POS, hi = NO_POS;
  for (u8 p = FIRST_TX; p <= LAST_POS; ++p)
    if (IsTx(a.ts_usage[p])) {
      if (lo == NO_POS) lo = p;
      hi = p;
    }
  if (lo != NO_POS) {
    a.low_tx = lo;
    a.high_tx = hi;
    // Two transmissions must be adjacent and leave at most three receptions beside them. Positions
    // 3 and 5 span three slots, so 5 is freed; with four receptions, 4 + 2 exceeds 5 and the later
    // transmission goes as well.
    if (lo != hi && (hi - lo + 1 > MAX_TX || a.nbr_rx_ts + 2 > MAX_SLOTS)) {
      Free(hi);
      a.high_tx = lo;
    }
  }
  // Written out last, so that a poll freed above gets neither a transmit word nor a confirmation
  // entry.
  if (a.polling_cntr) l1s15_42SendPollingQueue();
}

void l1s15_42SendPollingQueue() {
  t_tran_local& t = T();
  t_ts_attribute& a = t.ts_attribute;
  for (u8 k = 0; k < a.polling_cntr && k < MAX_TX; ++k) {
    const t_polling_attribute& pa = a.poll_att[k];
    const u8 p = pa.polling_ts;
    if (!pa.pol_msg || p < FIRST_TX || p > LAST_POS) continue;
    const t_pack_tx_PDCH_req& r = *pa.pol_msg;
    t_pdu_up& b = a.tx_ptr[p];
    // The block is copied first and the quality report goes into the copy, leaving the queued
    // request as it was.
    b = r.pdu_up;
    u16 vl_Bsn = 0;
    if (b.pacch_ab.type != AB_TYPE) {
      if (pa.polling_queue_id == L1S_Q_DL_ACK_NACK) l1s16_12FormatQualityReport(2, &b.pacch_nb);
      if (pa.polling_queue_id == L1S_Q_CTRL_MSG) l1s16_12FormatQualityReport(5, &b.pacch_nb);
      s_l1s_Update.BitField_Tx[p - FIRST_TX] = TX_FIXED;
      vl_Bsn = b.pacch_nb.bsn;
    } else {
      // Access bursts carry no quality report and are confirmed with a block number of 0.
      s_l1s_Update.BitField_Tx[p - FIRST_TX] = t.access_burst_type ? TX_AB11 : TX_AB8;
    }
    t.tx_pdch_cnf[k] = {{s_l1s_Gl.fn_mod42432, r.exec_time.qb}, pa.polling_queue_id,
                        r.s_Header.s_FsmHeader.s_Transmitter, vl_Bsn, 1, r.s_Header.v_message_id};
  }
}
