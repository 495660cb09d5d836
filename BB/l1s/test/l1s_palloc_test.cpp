// Uplink of the transfer's blocks: dynamic and fixed allocation (per
// timeslot, per block period, starting time, exhaustion, ts_override,
// repetition), what a position sends, polled transmissions and the
// transmit limits.
#include <gtest/gtest.h>

#include <vector>

#include "l1s.h"
#include "l1stest.h"

namespace {

struct Tx {
  u8 pos, use;
  u16 word;
  bool operator==(const Tx& o) const { return pos == o.pos && use == o.use && word == o.word; }
};
std::ostream& operator<<(std::ostream& o, const Tx& t) {
  return o << "{" << int(t.pos) << "," << int(t.use) << "," << std::hex << t.word << std::dec << "}";
}

// RLC data blocks: byte 3 holds the countdown value in bits 5..2.
u8 a_Rlc[4][54];

class Uplink : public l1test::L1sTest {
 protected:
  void SetUp() override {
    L1sTest::SetUp();
    Reset();
    Record({PROCESS_L1A, PROCESS_MAC, PROCESS_RLU, PROCESS_RLD});
  }
  // Before each case of a table.
  void Reset() {
    s_l1s_Lo = {};
    s_l1s_Update = {};
    l1s19_3InitFifos();
    s_l1s_Fifo[L1S_Q_MODE].buf = &a_l1s_BufMode;
    a_l1s_BufMode = {};
    a_l1s_BufMode.s_Header.s_FsmHeader.v_OperationType = MP_pack_mode_transfer_req;
    got.clear();
  }
  static t_pack_mode_transfer_req& Req() { return a_l1s_BufMode.pack_mode_transfer_req; }
  // Transfer entered at frame fn: uplink and downlink timeslot bitmaps
  // (bit 7 = TS 0), MAC mode (1 fixed, 2 dynamic), timing advance.
  void Enter(u8 vp_Ul, u8 vp_Dl, u8 vp_Mac, s32 vp_Fn = 1000, u8 vp_Ta = 5) {
    t_pack_mode_transfer_req& r = Req();
    r.gsm_time = {static_cast<u16>(vp_Fn % L1_FN_MOD), static_cast<u16>(vp_Fn / L1_FN_MOD)};
    r.exec_time = {static_cast<u16>(vp_Fn % L1_FN_MOD), 0};
    r.tbf_mode = {static_cast<u8>(vp_Dl ? 0 : 1), 0, vp_Mac};
    r.ul_ts_alloc = {1, vp_Ul};
    r.dl_ts_alloc = {7, vp_Dl};
    r.packet_ta = {vp_Ta, 255, 255, 255, 255};
    r.bts_down_pwr_control.p0 = 255;
    r.freq_alloc.nb_freq = 1;
    r.freq_alloc.freq_band = 2;
    r.freq_alloc.arfcn[0] = 40;
    r.pmax = 5;
    for (u8& g : r.gamma.gamma_ts) g = 40;
    if (!r.starting_time) r.starting_time = 0xFFFF;
    s_l1s_Lo.tran.last_mode = L1S_MODE_PACK_IDLE_52;
    s_l1s_Gl.mode = L1S_MODE_TRANSFER_REQ;
    At(vp_Fn);
    l1s15_0TranInit();
  }
  // The uplink part of a block start at frame fn (the frame sequence's
  // steps 1 to 4); vp_Busy marks timeline positions (e.g. a BCCH burst).
  static std::vector<Tx> Block(s32 vp_Fn, std::initializer_list<std::pair<u8, u8>> vp_Busy = {}) {
    At(vp_Fn);
    t_ts_attribute& a = s_l1s_Lo.tran.ts_attribute;
    a.nbr_tx_ts = a.nbr_rx_ts = 0;
    for (u8 i = 0; i < 16; ++i) a.ts_usage[i] = i < 8 ? a.basis_rx[i] : u8{L1S_TS_FREE};
    for (auto [p, u] : vp_Busy) a.ts_usage[p] = u;
    for (u8 i = 0; i < 4; ++i)
      if (a.ts_usage[i] >= L1S_TS_CTRL_RX && a.ts_usage[i] <= L1S_TS_USF_RX) ++a.nbr_rx_ts;
    a.low_tx = a.basis_low_tx;
    a.high_tx = a.basis_high_tx;
    l1s19_9PurgeTBFDataQueue();
    l1s65_9PollingSeq();
    if (pf_transfer_ul) pf_transfer_ul();
    l1s15_16PurgeTxTimeslots();
    std::vector<Tx> v;
    for (u8 p = 3; p < 11; ++p)
      if (a.ts_usage[p] >= L1S_TS_POLL && a.ts_usage[p] <= L1S_TS_DYN_TX)
        v.push_back({p, a.ts_usage[p], s_l1s_Update.BitField_Tx[p - 3]});
    return v;
  }
  // A request of an RLC/MAC queue for frame fn on timeslot ts.
  static void Queue(u8 q, s32 vp_Fn, u8 vp_Ts, u8 vp_Type = 0, u8 vp_Prio = 0, u8 vp_Id = 1, u16 vp_Bsn = 0) {
    t_req m{};
    m.s_Header.s_FsmHeader = {52, rtk_MakeIdentity(0, q == L1S_Q_DL_ACK_NACK ? PROCESS_RLD : PROCESS_MAC),
                              rtk_MakeIdentity(0, PROCESS_L1S), MP_pack_tx_PDCH_req};
    m.s_Header.v_queue_id = q;
    m.s_Header.v_message_id = vp_Id;
    m.pack_tx_PDCH.exec_time = {static_cast<u16>(vp_Fn % L1_FN_MOD), static_cast<u16>(625 * vp_Ts)};
    if (q == L1S_Q_CTRL_MSG) m.pack_tx_PDCH.exec_time = {L1S_NOT_TIMED, L1S_NOT_TIMED};
    m.pack_tx_PDCH.pdu_up.pacch_nb.type = vp_Type;
    m.pack_tx_PDCH.pdu_up.pacch_nb.priority = vp_Prio;
    m.pack_tx_PDCH.pdu_up.pacch_nb.bsn = vp_Bsn;
    if (vp_Type == 1) m.pack_tx_PDCH.pdu_up.pacch_ab.data[0] = 0x5A;
    l1s19_0FifoSend(&m);
  }
  // A data block of RLC in queue 6 with the given countdown value.
  static void Data(u8 vp_Block, u8 vp_Countdown) {
    a_Rlc[vp_Block][3] = static_cast<u8>(vp_Countdown << 2);
    t_req m{};
    m.s_Header.s_FsmHeader = {52, rtk_MakeIdentity(0, PROCESS_RLU), rtk_MakeIdentity(0, PROCESS_L1S),
                              MP_pack_tx_PDCH_req};
    m.s_Header.v_queue_id = L1S_Q_TBF_DATA;
    m.pack_tx_PDCH.exec_time = {L1S_NOT_TIMED, L1S_NOT_TIMED};
    m.pack_tx_PDCH.pdu_up.pdtch.p_data = rtk_PtrToU32(a_Rlc[vp_Block]);
    l1s19_0FifoSend(&m);
  }
  // The refusals sent since the last call: (message id, cause).
  std::vector<std::pair<u8, u8>> Refused() {
    std::vector<std::pair<u8, u8>> v;
    for (const l1test::Received& m : got)
      if (m.op == MP_pack_tx_PDCH_rej) {
        const t_l1s_Msg b = m.As<t_l1s_Msg>();
        v.emplace_back(b.s_Header.v_message_id, b.pack_tx_PDCH_rej.cause);
      }
    got.clear();
    return v;
  }
  u32 Count(t_OperationType vp_Op) {
    u32 n = 0;
    for (const l1test::Received& m : got) n += m.op == vp_Op;
    return n;
  }
  static t_tran_local& Tr() { return s_l1s_Lo.tran; }
};

using V = std::vector<Tx>;
using R = std::vector<std::pair<u8, u8>>;

TEST_F(Uplink, DynamicAllocationArmsEachUsableUplinkTimeslot) {
  struct Case {
    const char* what;
    u8 ta;
    std::initializer_list<std::pair<u8, u8>> busy;
    V want;
  };
  // Uplink TS 2 and 3 with downlink 1 to 3: first_slot 1, positions 4, 5.
  const Case cases[] = {
      {"both", 5, {}, {{4, 6, 0x0B00}, {5, 6, 0x0B00}}},
      {"timing advance unknown", 255, {}, V{}},
      {"BCCH burst beside position 4", 5, {{3, L1S_TS_NCELL_BCCH}}, {{5, 6, 0x0B00}}},
      {"PBCCH burst on position 5", 5, {{5, L1S_TS_PBCCH}}, V{}},
  };
  for (const Case& c : cases) {
    Reset();
    Enter(0x30, 0x70, 2, 1000, c.ta);
    EXPECT_EQ(Block(1000, c.busy), c.want) << c.what;
    EXPECT_EQ(Tr().ts_attribute.nbr_tx_ts, c.want.size()) << c.what;
  }
}

TEST_F(Uplink, WhatAPositionSends) {
  struct Case {
    const char* what;
    int countdown;  // -1: no data block
    bool control;
    u8 use;  // 4 data or dummy, 5 control
    bool dummy;
    R refused;
  };
  const Case cases[] = {
      {"nothing queued: dummy block", -1, false, 4, true, {}},
      {"control block alone", -1, true, 5, false, {}},
      {"control block before data not counting down", 15, true, 5, false, {}},
      {"data not counting down", 15, false, 4, false, {}},
      {"data in countdown displaces the control block", 3, true, 4, false, {{9, 6}}},
  };
  for (const Case& c : cases) {
    Reset();
    // Fixed allocation of one bit on TS 2 (control timeslot 2).
    Req().ul_fixed_alloc = {2, 0, 1, {0x80}};
    Enter(0x20, 0x00, 1);
    if (c.countdown >= 0) Data(0, static_cast<u8>(c.countdown));
    if (c.control) Queue(L1S_Q_CTRL_MSG, 0, 0, 0, 0, 9, 0x21);
    const u32 vl_Dummies = s_l1s_Dbg.NbUlDummyBlock, vl_Tx = s_l1s_Dbg.Pdtch_Tx;
    got.clear();
    ASSERT_EQ(Block(1000), (V{{3, c.use, 0x0400}})) << c.what;
    const t_pdu_up& b = Tr().ts_attribute.tx_ptr[3];
    EXPECT_EQ(s_l1s_Dbg.Pdtch_Tx, vl_Tx + 1);
    EXPECT_EQ(s_l1s_Dbg.NbUlDummyBlock, vl_Dummies + c.dummy) << c.what;
    if (c.use == 4) {
      EXPECT_EQ(b.pdtch.p_data, c.dummy ? rtk_PtrToU32(a_l1s_DummyControlBlock) : rtk_PtrToU32(a_Rlc[0])) << c.what;
    }
    if (c.use == 5) {
      const t_tx_pdch_cnf& k = Tr().tx_pdch_cnf[2];
      EXPECT_EQ(k.queue_id, L1S_Q_CTRL_MSG);
      EXPECT_EQ(k.message_id, 9);
      EXPECT_EQ(k.bsn & 0x7FFF, 0x21);
      EXPECT_EQ(k.receiver, rtk_MakeIdentity(0, PROCESS_MAC));
      EXPECT_EQ(k.sending, 0);
    }
    EXPECT_EQ(Refused(), c.refused) << c.what;
    // A refused control block has left its queue.
    if (!c.refused.empty()) {
      EXPECT_EQ(l1s69_1CheckRlcQueues(L1S_Q_CTRL_MSG), nullptr);
    }
  }
}

TEST_F(Uplink, TwoPositionsTakeTwoDataBlocksAndOneControlBlock) {
  Enter(0x30, 0x70, 2);
  Queue(L1S_Q_CTRL_MSG, 0, 0, 0, 0, 4);
  Data(0, 15);
  Data(1, 15);
  ASSERT_EQ(Block(1000), (V{{4, 5, 0x0B00}, {5, 6, 0x0B00}}));
  EXPECT_EQ(Tr().ts_attribute.tx_ptr[5].pdtch.p_data, rtk_PtrToU32(a_Rlc[0]));
  // Next block, the control block sent: the data blocks are read again
  // from the oldest one the DSP has not sent.
  l1s19_2QueueHandled(L1S_Q_CTRL_MSG);
  Block(1004);
  EXPECT_EQ(Tr().ts_attribute.tx_ptr[4].pdtch.p_data, rtk_PtrToU32(a_Rlc[0]));
  EXPECT_EQ(Tr().ts_attribute.tx_ptr[5].pdtch.p_data, rtk_PtrToU32(a_Rlc[1]));
}

TEST_F(Uplink, FixedBitmapPerTimeslotRunsOutThenListens) {
  // Uplink TS 2 and 3, control timeslot 2: positions 3 and 4. Bits
  // 1 0 / 1 1 / 0 1, then exhausted.
  Req().ul_fixed_alloc = {2, 0, 6, {0xB4}};
  Enter(0x30, 0x00, 1);
  const t_ts_attribute& a = Tr().ts_attribute;
  EXPECT_EQ(a.basis_rx[1], L1S_TS_FREE);
  EXPECT_EQ(Block(1000), (V{{3, 4, 0x0400}}));
  EXPECT_EQ(Block(1004), (V{{3, 4, 0x0400}, {4, 4, 0x0400}}));
  got.clear();
  EXPECT_EQ(Block(1008), (V{{4, 4, 0x0400}}));
  // The exhaustion is announced at the last bit, and the mobile listens on
  // its uplink timeslots.
  EXPECT_EQ(Count(MP_pack_exhaust_alloc_ind), 1u);
  EXPECT_EQ(a.basis_rx[1], L1S_TS_CTRL_RX);
  EXPECT_EQ(s_l1s_Gl.dl_ts_alloc[3], 1);
  EXPECT_EQ(Block(1013), V{});
  EXPECT_EQ(Tr().fixed_alloc_var.passed_frames_cntr, 4);
  // A timeslot in ts_override keeps sending in every block.
  Tr().fixed_alloc_var.ts_override = a_l1s_TsBitmap[3];
  for (s32 fn : {1017, 1021, 1026}) EXPECT_EQ(Block(fn), (V{{4, 4, 0x0400}})) << fn;
  EXPECT_EQ(Count(MP_pack_exhaust_alloc_ind), 1u);
}

TEST_F(Uplink, NothingIsSentBeforeTheStartingTime) {
  Req().ul_fixed_alloc = {2, 0, 4, {0xF0}};
  Req().starting_time = 1008;
  Enter(0x20, 0x00, 1);
  EXPECT_EQ(Block(1000), V{});
  EXPECT_EQ(Block(1004), V{});
  EXPECT_EQ(Block(1008), (V{{3, 4, 0x0400}}));
  EXPECT_EQ(Tr().fixed_alloc_var.remaining_alloc, 3);
}

TEST_F(Uplink, BlockPeriodBitmapIsReadFromItsEnd) {
  // Three bits 0 1 1, read from the last one, one per block.
  Req().ul_fixed_alloc = {2, 1, 3, {0x60}};
  Enter(0x30, 0x00, 1);
  EXPECT_EQ(pf_transfer_ul, l1s15_2FixedBlockPeriodSeq);
  EXPECT_EQ(Block(1000), (V{{3, 4, 0x0400}, {4, 4, 0x0400}}));  // third bit
  EXPECT_EQ(Block(1004), (V{{3, 4, 0x0400}, {4, 4, 0x0400}}));  // second
  got.clear();
  EXPECT_EQ(Block(1008), V{});  // first bit, the last one: announced
  EXPECT_EQ(Count(MP_pack_exhaust_alloc_ind), 1u);
  EXPECT_EQ(Block(1013), V{});
}

TEST_F(Uplink, ARepetitionRestartsTheBitmap) {
  struct Case {
    const char* what;
    u16 start;  // relative to the allocation's first frame
    s32 first_block_again;
    V want;
  };
  // Four bits 1 1 / 1 0 on two positions; exhausted after two blocks.
  const Case cases[] = {
      // Due at once: the blocks passed since (one) are skipped.
      {"start within the allocation", 0, 1013, {{3, 4, 0x0400}}},
      // Not reached: from the start at the allocation period's boundary.
      {"start later", 2000, 1017, {{3, 4, 0x0400}, {4, 4, 0x0400}}},
  };
  for (const Case& c : cases) {
    Reset();
    Req().ul_fixed_alloc = {2, 0, 4, {0xE0}};
    Enter(0x30, 0x00, 1);
    Block(1000);
    Block(1004);
    Block(1008);  // exhausted: frames counted
    t_fixed_alloc_var& v = Tr().fixed_alloc_var;
    v.rep_flag = 1;
    v.fn_rep_start = static_cast<u16>(v.first_alloc_fn + c.start);
    v.pre_ts_override = 0;
    got.clear();
    std::vector<Tx> vl_Got;
    s32 fn = 1013;
    while (fn < c.first_block_again) vl_Got = Block(fn), fn += 4;
    EXPECT_EQ(vl_Got, V{}) << c.what;
    EXPECT_EQ(Count(MP_pack_start_repeat_alloc_ind), 0u);
    EXPECT_EQ(Block(c.first_block_again), c.want) << c.what;
    EXPECT_EQ(Count(MP_pack_start_repeat_alloc_ind), 1u) << c.what;
    EXPECT_EQ(v.rep_flag, 0);
  }
}

TEST_F(Uplink, PollsAreTakenByQueueAndPosition) {
  struct Poll {
    u8 queue, ts, type, id;
  };
  struct Case {
    const char* what;
    u8 ta;
    std::vector<Poll> polls;
    std::initializer_list<std::pair<u8, u8>> busy;
    V want;
    R refused;
  };
  // Downlink TS 1 to 3, no uplink TBF: first_slot 1, polls on TS 1..3 are
  // positions 3..5.
  const Case cases[] = {
      {"one poll", 5, {{9, 2, 0, 1}}, {}, {{4, 3, 0x0400}}, {}},
      {"access burst, 8 bits", 255, {{10, 3, 1, 2}}, {}, {{5, 3, 0x8400}}, {}},
      {"normal burst without timing advance", 255, {{9, 2, 0, 1}}, {}, V{}, {{1, 3}}},
      {"the earlier one replaces the first", 5, {{9, 3, 0, 1}, {10, 1, 0, 2}}, {}, {{3, 3, 0x0400}}, {{1, 1}}},
      {"a later one two positions on is refused", 5, {{9, 1, 0, 1}, {10, 3, 0, 2}}, {}, {{3, 3, 0x0400}}, {{2, 1}}},
      {"two adjacent", 5, {{9, 3, 0, 1}, {10, 2, 1, 2}}, {}, {{4, 3, 0x8400}, {5, 3, 0x0400}}, {}},
      {"same timeslot twice", 5, {{9, 2, 0, 1}, {10, 2, 0, 2}}, {}, {{4, 3, 0x0400}}, {{2, 1}}},
      {"beside a BCCH burst", 5, {{9, 2, 0, 1}}, {{3, L1S_TS_NCELL_BCCH}}, V{}, {{1, 4}}},
      {"before the first slot", 5, {{9, 0, 0, 1}}, {}, V{}, {{1, 1}}},
      {"position 6 and beyond", 5, {{9, 4, 0, 1}}, {}, V{}, {{1, 1}}},
  };
  for (const Case& c : cases) {
    Reset();
    Enter(0x00, 0x70, 2, 1000, c.ta);
    for (const Poll& p : c.polls) Queue(p.queue, 1000, p.ts, p.type, 0, p.id, static_cast<u16>(0x40 + p.id));
    got.clear();
    EXPECT_EQ(Block(1000, c.busy), c.want) << c.what;
    EXPECT_EQ(Refused(), c.refused) << c.what;
    // The taken polls are formatted and wait for the block's last frame.
    const t_ts_attribute& a = Tr().ts_attribute;
    EXPECT_EQ(a.polling_cntr, c.want.size()) << c.what;
    for (u8 k = 0; k < a.polling_cntr; ++k) {
      const t_tx_pdch_cnf& n = Tr().tx_pdch_cnf[k];
      const t_polling_attribute& pa = a.poll_att[k];
      EXPECT_EQ(pa.polling_ts, c.want[k].pos) << c.what;
      EXPECT_EQ(n.sending, 1);
      EXPECT_EQ(n.queue_id, pa.polling_queue_id);
      EXPECT_EQ(n.exec_time.tdma_frame, 1000);
      EXPECT_EQ(n.exec_time.qb, 625 * (pa.polling_ts - 3 + 1));
      EXPECT_EQ(n.bsn, c.want[k].word == 0x0400 ? 0x40 + n.message_id : 0) << c.what;
    }
  }
}

TEST_F(Uplink, ElevenBitAccessBurstPoll) {
  Req().access_burst_type = 1;
  Enter(0x00, 0x70, 2, 1000, 255);
  Queue(L1S_Q_DL_CTRL_ACK, 1000, 1, 1);
  EXPECT_EQ(Block(1000), (V{{3, 3, 0xC400}}));
  EXPECT_EQ(Tr().ts_attribute.tx_ptr[3].pacch_ab.data[0], 0x5A);
}

TEST_F(Uplink, ThreeTransmissionsLoseTheHighest) {
  // Dynamic uplink on TS 1 and 2 (positions 3, 4) and a poll on TS 3
  // (position 5): the poll goes, refused with cause 1.
  Enter(0x60, 0x70, 2);
  Queue(L1S_Q_DL_CTRL_ACK, 1000, 3, 0, 0, 7);
  got.clear();
  EXPECT_EQ(Block(1000), (V{{3, 6, 0x0B00}, {4, 6, 0x0B00}}));
  EXPECT_EQ(Refused(), (R{{7, 1}}));
  EXPECT_EQ(Tr().ts_attribute.polling_cntr, 0);
  EXPECT_EQ(Tr().ts_attribute.nbr_tx_ts, 2);
  // A poll on TS 1 takes its position; the data slot beside it stays.
  Queue(L1S_Q_DL_CTRL_ACK, 1004, 1, 0, 0, 8);
  EXPECT_EQ(Block(1004), (V{{3, 3, 0x0400}, {4, 6, 0x0B00}}));
  EXPECT_EQ(Refused(), R{});
}

TEST_F(Uplink, TwoTransmissionsMustBeAdjacentAndLeaveRoom) {
  struct Case {
    const char* what;
    u8 ul, dl;
    V want;
  };
  const Case cases[] = {
      // Uplink TS 1 and 3: positions 3 and 5 are not adjacent.
      {"apart", 0x50, 0x40, {{3, 6, 0x0B00}}},
      // Four receptions and two transmissions: six slots.
      {"too many slots", 0x30, 0xF0, {{5, 6, 0x0B00}}},
      {"adjacent", 0x30, 0x70, {{4, 6, 0x0B00}, {5, 6, 0x0B00}}},
      // Uplink and downlink on TS 0 to 3: the first transmission takes the
      // fourth reception's position, so three receptions and two
      // transmissions fit.
      {"over the fourth reception", 0xF0, 0xF0, {{3, 6, 0x0B00}, {4, 6, 0x0B00}}},
  };
  for (const Case& c : cases) {
    Reset();
    Enter(c.ul, c.dl, 2);
    EXPECT_EQ(Block(1000), c.want) << c.what;
    const t_ts_attribute& a = Tr().ts_attribute;
    EXPECT_EQ(a.low_tx, c.want.front().pos) << c.what;
    EXPECT_EQ(a.high_tx, c.want.back().pos) << c.what;
    // The receptions counted are those left on the timeline: the DSP gets
    // an order and layer 1 awaits a result for each.
    u8 vl_Rx = 0;
    for (u8 p = 0; p < 4; ++p) vl_Rx = static_cast<u8>(vl_Rx + (a.ts_usage[p] >= L1S_TS_CTRL_RX && a.ts_usage[p] <= L1S_TS_USF_RX));
    EXPECT_EQ(a.nbr_rx_ts, vl_Rx) << c.what;
  }
}

TEST_F(Uplink, AcknowledgementsAlternateWithAControlBlock) {
  // Downlink only; each block a polled acknowledgement on TS 2 and a
  // control block of MAC waiting.
  Enter(0x00, 0x70, 2);
  struct Step {
    u8 ack_prio, ctrl_prio;
    u8 queue;  // what takes the polled slot
    u8 credit;
  };
  // Credit 2 after set-up; last served starts as 7.
  const Step steps[] = {
      {0, 2, L1S_Q_DL_ACK_NACK, 1},  // a report waits: the credit lets the ack pass
      {0, 2, L1S_Q_DL_ACK_NACK, 0},
      {0, 2, L1S_Q_CTRL_MSG, 0},  // no credit left
      {0, 2, L1S_Q_DL_ACK_NACK, 0},  // the control block went last
      {1, 0, L1S_Q_DL_ACK_NACK, 0},  // a priority acknowledgement
      {0, 0, L1S_Q_CTRL_MSG, 0},
  };
  s32 fn = 1000;
  for (const Step& s : steps) {
    l1s19_3InitFifos();
    Queue(L1S_Q_DL_ACK_NACK, fn, 2, 0, s.ack_prio, 1);
    Queue(L1S_Q_CTRL_MSG, 0, 0, 0, s.ctrl_prio, 2);
    Block(fn);
    const t_ts_attribute& a = Tr().ts_attribute;
    ASSERT_EQ(a.polling_cntr, 1) << fn;
    EXPECT_EQ(a.poll_att[0].polling_queue_id, s.queue) << fn;
    EXPECT_EQ(a.poll_att[0].polling_ts, 4) << fn;
    EXPECT_EQ(Tr().dl_ack_nack_cntr, s.credit) << fn;
    EXPECT_EQ(Tr().last_dl_TBF_queue, s.queue) << fn;
    fn += 4;
  }
}

TEST_F(Uplink, QueueNineIsServedBeforeTenAndAcknowledgements) {
  Enter(0x00, 0x70, 2);
  Queue(L1S_Q_DL_ACK_NACK, 1000, 1, 0, 0, 3);
  Queue(L1S_Q_UL_CTRL_ACK, 1000, 2, 1, 0, 2);
  Queue(L1S_Q_DL_CTRL_ACK, 1000, 3, 1, 0, 1);
  got.clear();
  Block(1000);
  const t_ts_attribute& a = Tr().ts_attribute;
  ASSERT_EQ(a.polling_cntr, 2);
  EXPECT_EQ(a.poll_att[0].polling_queue_id, L1S_Q_UL_CTRL_ACK);
  EXPECT_EQ(a.poll_att[1].polling_queue_id, L1S_Q_DL_CTRL_ACK);
  // The acknowledgement waits for a later call (still due this frame).
  EXPECT_EQ(Refused(), R{});
}

}  // namespace
