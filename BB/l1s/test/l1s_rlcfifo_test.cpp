// RLC/MAC block FIFOs: requests of MAC and RLC, what the frame interrupt
// takes out, and the MP_pack_ answers the senders get.
#include <gtest/gtest.h>

#include <cstring>

#include "dpw.h"
#include "l1s.h"
#include "l1stest.h"
#include "l1t.h"

namespace {

// Drives the RLC/MAC block queues from both ends. Send puts requests in as MAC and RLC do,
// l1s69_1CheckRlcQueues takes blocks out as the frame interrupt does, and the answers to the three
// recorded processes gather in got in order of arrival. The current frame is set by hand with At,
// so a test decides whether a timed entry is early, due or late.
class RlcFifo : public l1test::L1Test {
 protected:
  void SetUp() override {
    L1Test::SetUp();
    l1s7_0InitGlobal();
    At(1000);
    Record({PROCESS_MAC, PROCESS_RLU, PROCESS_RLD});
  }
  // The queues empty again, between cases of one test.
  void Reset() {
    // Empties the queues, the recorded answers and the reports, so that counts such as got.size()
    // hold for each case of a loop. The frame number and s_l1s_Lo are not set here, so looping
    // tests that need a certain frame call At again.
    l1s19_3InitFifos();
    got.clear();
    din3_GdClearReports();
  }
  static void At(u16 vp_Frame) {
    // Both counters get the same value, which fits together only for frames below 42432, where the
    // modulo has not wrapped yet.
    s_l1s_Gl.fn = vp_Frame;
    s_l1s_Gl.fn_mod42432 = vp_Frame;
  }
  // A block request of vp_From into queue q.
  static t_req Block(u8 q, u8 vp_From, u8 vp_Id, u16 vp_Frame = L1S_NOT_TIMED, u16 vp_Qb = L1S_NOT_TIMED,
                     u16 vp_Bsn = 0) {
    t_req r{};
    // 52 is the length a block request must have; 51 and 53 are refused further down. vp_From is
    // the sender, and so the process that rejections and confirmations go back to.
    r.s_Header.s_FsmHeader = {52, rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, PROCESS_L1S), MP_pack_tx_PDCH_req};
    r.s_Header.v_queue_id = q;
    r.s_Header.v_message_id = vp_Id;
    // The time is a frame and a quarter-bit offset. A timeslot lasts 625 quarter bits, so 1250 is
    // two timeslots into the frame.
    r.pack_tx_PDCH.exec_time = {vp_Frame, vp_Qb};
    r.pack_tx_PDCH.pdu_up.pacch_nb.bsn = vp_Bsn;
    return r;
  }
  static t_req Clear(u8 vp_Id) {
    t_req r{};
    // The sender is RLD while the data blocks come from RLU, so the clear confirmation and the
    // transmit confirmation can be told apart by receiver.
    r.s_Header.s_FsmHeader = {12, rtk_MakeIdentity(0, PROCESS_RLD), rtk_MakeIdentity(0, PROCESS_L1S),
                              MP_pack_clr_PDCH_req};
    r.s_Header.v_queue_id = L1S_Q_TBF_DATA;
    r.s_Header.v_message_id = vp_Id;
    return r;
  }
  // The request is a local that is gone after the call, so tests that read it back from a queue
  // rely on the queue keeping its own copy.
  static void Send(t_req r) { l1s19_0FifoSend(&r); }
  std::vector<t_OperationType> Ops() const {
    std::vector<t_OperationType> v;
    for (const l1test::Received& m : got) v.push_back(m.op);
    return v;
  }
  // Does not look at the operation, so callers check it or the count first. at() throws on a
  // missing answer instead of reading past the end.
  t_pack_tx_PDCH_rej Rej(size_t i) const { return got.at(i).As<t_l1s_Msg>().pack_tx_PDCH_rej; }
};

TEST_F(RlcFifo, InitialisationSetsQueuesAndTheEmptyDummyBlock) {
  EXPECT_EQ(s_l1s_AckNackFifo[7], &s_l1s_DownlinkAckNackQueue);
  EXPECT_EQ(s_l1s_AckNackFifo[9], &s_l1s_DownlinkControlAckQueue);
  EXPECT_EQ(s_l1s_AckNackFifo[10], &s_l1s_UplinkControlAckQueue);
  EXPECT_EQ(s_l1s_AckNackFifo[8], nullptr);
  // The BSN word 0xFF00 in memory's order, then the block.
  u16 vl_Bsn;
  std::memcpy(&vl_Bsn, a_l1s_DummyControlBlock, sizeof vl_Bsn);
  EXPECT_EQ(vl_Bsn, 0xFF00);
  const u8 al_Want[L1S_DUMMY_BLOCK] = {0, 0, 0, 0x40, 0x0C, 0, 0, 0, 0x03, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B,
                                       0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B,
                                       0x2B, 0x2B};
  // The first two bytes hold the BSN word checked above, so the comparison starts at index 2 and
  // the two leading zeros of al_Want are not used.
  EXPECT_EQ(std::memcmp(a_l1s_DummyControlBlock + 2, al_Want + 2, L1S_DUMMY_BLOCK - 2), 0);
  for (u16 q : {6, 7, 8, 9, 10}) EXPECT_EQ(l1s69_1CheckRlcQueues(q), nullptr) << q;
}

TEST_F(RlcFifo, DataBlocksComeOutInOrderAndPurgeOffersUnhandledAgain) {
  for (u8 i = 0; i < 3; ++i) Send(Block(L1S_Q_TBF_DATA, PROCESS_RLU, i));
  // This call only looks: block 0 is still the first one that the next read returns.
  EXPECT_EQ(l1s69_14GetTbfDataQueue()->s_Header.v_message_id, 0);
  EXPECT_EQ(l1s69_1CheckRlcQueues(6)->s_Header.v_message_id, 0);
  EXPECT_EQ(l1s69_1CheckRlcQueues(6)->s_Header.v_message_id, 1);
  l1s19_2QueueHandled(6);  // block 0 went
  // Reading and handling move separately. Blocks 0 and 1 were read but only 0 was handled, so the
  // purge sets reading back to the oldest unhandled block: 1 is offered a second time, then 2,
  // then nothing.
  l1s19_9PurgeTBFDataQueue();
  EXPECT_EQ(l1s69_1CheckRlcQueues(6)->s_Header.v_message_id, 1);
  EXPECT_EQ(l1s69_1CheckRlcQueues(6)->s_Header.v_message_id, 2);
  EXPECT_EQ(l1s69_1CheckRlcQueues(6), nullptr);
  EXPECT_TRUE(got.empty());
}

TEST_F(RlcFifo, ClearBehindThreeBlocksDropsThemAndConfirmsInOrder) {
  // Two blocks, BSN 17 and 18, count as already transmitted. The clear has to report them to RLU
  // and then empty the list, or they would be confirmed twice.
  s_l1s_Lo.tran.pdu_transmitted = {2, {17, 18}};
  for (u8 i = 0; i < 3; ++i) Send(Block(L1S_Q_TBF_DATA, PROCESS_RLU, i));
  Send(Clear(44));
  Send(Block(L1S_Q_TBF_DATA, PROCESS_RLU, 9));
  const t_pack_tx_PDCH_req* p = l1s69_1CheckRlcQueues(6);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->s_Header.v_message_id, 9);  // the three before the clear are gone
  // The order matters: the sender of the blocks gets its list of transmitted BSNs before the clear
  // itself is confirmed.
  ASSERT_EQ(Ops(), (std::vector<t_OperationType>{MP_pack_tx_PDCH_cnf, MP_pack_clr_PDCH_cnf}));
  const t_l1s_Msg c = got[0].As<t_l1s_Msg>();
  EXPECT_EQ(got[0].to, rtk_MakeIdentity(0, PROCESS_RLU));
  EXPECT_EQ(c.s_Header.v_queue_id, 6);
  EXPECT_EQ(c.pack_tx_PDCH_cnf.pdu_transmitted.length, 2);
  EXPECT_EQ(c.pack_tx_PDCH_cnf.pdu_transmitted.bsn[1], 18);
  EXPECT_EQ(got[1].to, rtk_MakeIdentity(0, PROCESS_RLD));
  EXPECT_EQ(got[1].As<t_l1s_Msg>().s_Header.v_message_id, 44);
  EXPECT_EQ(got[1].bytes.size(), 16u);
  EXPECT_EQ(s_l1s_Lo.tran.pdu_transmitted.length, 0);
}

TEST_F(RlcFifo, AckNackByFrameDistance) {
  struct Case {
    s32 ahead;  // entry frame - asked frame
    bool taken;
    u8 cause;   // 0 = none sent
    bool stays;
  };
  // Both edges of the waiting window. An entry for the current frame is taken, one that is 1 or 32
  // frames ahead stays without an answer, and one that is 33 ahead or 1 late leaves the queue with
  // cause 2.
  const Case cases[] = {{0, true, 0, false}, {-1, false, 2, false}, {32, false, 0, true},
                        {33, false, 2, false}, {1, false, 0, true}};
  for (const Case& c : cases) {
    Reset();
    At(100);
    Send(Block(L1S_Q_DL_ACK_NACK, PROCESS_RLD, 5, static_cast<u16>(100 + c.ahead), 1250, 0x0123));
    const t_pack_tx_PDCH_req* p = l1s69_1CheckRlcQueues(7);
    EXPECT_EQ(p != nullptr, c.taken) << c.ahead;
    if (c.cause) {
      ASSERT_EQ(got.size(), 1u) << c.ahead;
      EXPECT_EQ(got[0].op, MP_pack_tx_PDCH_rej);
      EXPECT_EQ(got[0].to, rtk_MakeIdentity(0, PROCESS_RLD));
      EXPECT_EQ(Rej(0).cause, c.cause);
      EXPECT_EQ(Rej(0).pdu_rejected, 0x0123);
      EXPECT_EQ(Rej(0).exec_time.qb, 1250);
    } else {
      EXPECT_TRUE(got.empty()) << c.ahead;
    }
    // Equal indexes mean an empty ring, so a difference shows that the entry is still stored.
    EXPECT_EQ(s_l1s_DownlinkAckNackQueue.read_idx != s_l1s_DownlinkAckNackQueue.write_idx, c.stays) << c.ahead;
  }
}

TEST_F(RlcFifo, AskedOneFrameLateTheAckNackIsRefusedWithCauseTwo) {
  Send(Block(L1S_Q_DL_ACK_NACK, PROCESS_RLD, 5, 1000, 625));
  // The entry was due when it was stored and becomes late only because the clock moves on, so its
  // age has to be judged when the queue is read.
  At(1001);
  EXPECT_EQ(l1s69_1CheckRlcQueues(7), nullptr);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(Rej(0).cause, 2);
}

TEST_F(RlcFifo, SecondAckNackForTheSameFrameAndTimeslotReplacesTheFirst) {
  Send(Block(L1S_Q_DL_ACK_NACK, PROCESS_RLD, 1, 1000, 625, 11));
  Send(Block(L1S_Q_DL_ACK_NACK, PROCESS_RLD, 2, 1000, 1250, 12));  // another timeslot
  // Replacement needs the same frame and the same quarter-bit offset. This matches the first
  // request (1000, 625) but not the second (1000, 1250), so only BSN 11 is rejected, with cause 5.
  Send(Block(L1S_Q_DL_ACK_NACK, PROCESS_RLD, 3, 1000, 625, 13));
  const t_pack_tx_PDCH_req* p = l1s69_1CheckRlcQueues(7);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->s_Header.v_message_id, 3);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(Rej(0).cause, 5);
  EXPECT_EQ(Rej(0).pdu_rejected, 11);
  EXPECT_EQ(got[0].As<t_l1s_Msg>().s_Header.v_message_id, 1);
  // The one for the other timeslot is left for that timeslot's call; the
  // replaced and taken ones are not offered again.
  const t_pack_tx_PDCH_req* q = l1s69_1CheckRlcQueues(7);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->s_Header.v_message_id, 2);
  EXPECT_EQ(l1s69_1CheckRlcQueues(7), nullptr);
  EXPECT_EQ(s_l1s_DownlinkAckNackQueue.read_idx, s_l1s_DownlinkAckNackQueue.write_idx);
}

TEST_F(RlcFifo, ControlAckQueuesReturnTheFirstDueEntry) {
  for (u8 q : {L1S_Q_DL_CTRL_ACK, L1S_Q_UL_CTRL_ACK}) {
    Reset();
    At(1000);
    // The entry at the head is 10 frames early. It must not block the due ones behind it, and it
    // has to survive their removal until frame 1010.
    Send(Block(q, PROCESS_MAC, 1, 1010, 625));  // waits
    Send(Block(q, PROCESS_MAC, 2, 1000, 625));
    Send(Block(q, PROCESS_MAC, 3, 1000, 625));
    const t_pack_tx_PDCH_req* p = l1s69_1CheckRlcQueues(q);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->s_Header.v_message_id, 2);
    // Unlike the Ack/Nack queue, a second entry for the same frame and timeslot does not replace
    // the first; both come out in the order sent.
    EXPECT_EQ(l1s69_1CheckRlcQueues(q)->s_Header.v_message_id, 3);
    EXPECT_EQ(l1s69_1CheckRlcQueues(q), nullptr);
    EXPECT_TRUE(got.empty());
    At(1010);
    EXPECT_EQ(l1s69_1CheckRlcQueues(q)->s_Header.v_message_id, 1);
  }
}

TEST_F(RlcFifo, ControlMessagesAreUntimedAndMarkedAsControl) {
  Send(Block(L1S_Q_CTRL_MSG, PROCESS_MAC, 1, L1S_NOT_TIMED, L1S_NOT_TIMED, 0x0005));
  Send(Block(L1S_Q_CTRL_MSG, PROCESS_MAC, 2));
  const t_pack_tx_PDCH_req* p = l1s69_1CheckRlcQueues(8);
  ASSERT_NE(p, nullptr);
  // The control mark is the top bit of the BSN word: 0x0005 becomes 0x8005.
  EXPECT_EQ(p->pdu_up.pacch_nb.bsn, 0x8005);
  EXPECT_EQ(l1s69_1CheckRlcQueues(8), p);  // stays until handled
  l1s19_2QueueHandled(8);
  EXPECT_EQ(l1s69_1CheckRlcQueues(8)->s_Header.v_message_id, 2);
  // Block 2 was read but not handled, so it would be offered again; the clear drops it.
  l1s19_12ClearCtrlMsgQueue();
  EXPECT_EQ(l1s69_1CheckRlcQueues(8), nullptr);
}

TEST_F(RlcFifo, EachQueueHoldsItsCapacityAndRefusesTheNext) {
  struct Case {
    u8 queue, capacity, from;
  };
  for (Case c : {Case{6, 14, PROCESS_RLU}, Case{7, 8, PROCESS_RLD}, Case{8, 3, PROCESS_MAC}, Case{9, 8, PROCESS_MAC},
                 Case{10, 8, PROCESS_MAC}}) {
    Reset();
    // Each request gets its own offset, 625 * i. With equal times the Ack/Nack queue would replace
    // entries instead of filling up.
    for (u8 i = 0; i < c.capacity; ++i)
      Send(Block(c.queue, c.from, i, 1000, static_cast<u16>(625 * i), static_cast<u16>(0x40 + i)));
    EXPECT_TRUE(got.empty()) << int(c.queue);
    EXPECT_EQ(GdCount(), 0u);
    // Time 1000/625 equals that of entry 1, yet in the full Ack/Nack queue too the newcomer is
    // refused and entry 1 is not replaced.
    Send(Block(c.queue, c.from, 99, 1000, 625, 0x7F));
    ASSERT_EQ(got.size(), 1u) << int(c.queue);
    EXPECT_EQ(got[0].op, MP_pack_tx_PDCH_rej);
    EXPECT_EQ(got[0].to, rtk_MakeIdentity(0, c.from));
    EXPECT_EQ(Rej(0).cause, L1S_REJ_FULL);
    EXPECT_EQ(got[0].As<t_l1s_Msg>().s_Header.v_message_id, 99);
    EXPECT_TRUE(HasGd(DIN_GD_NON_BLOCKING, 0x13130002));
    // Nothing was overwritten: the oldest is still first.
    const t_pack_tx_PDCH_req* p = l1s69_1CheckRlcQueues(c.queue);
    ASSERT_NE(p, nullptr) << int(c.queue);
    EXPECT_EQ(p->s_Header.v_message_id, 0) << int(c.queue);
  }
}

TEST_F(RlcFifo, ARingWrapsAroundManyTimes) {
  // 200 blocks pass through a queue that holds 14. Both blocks of a round are handled before the
  // next, so it never fills, and the highest id, 199, still fits in a u8.
  for (u32 n = 0; n < 100; ++n) {
    Send(Block(L1S_Q_TBF_DATA, PROCESS_RLU, static_cast<u8>(n)));
    Send(Block(L1S_Q_TBF_DATA, PROCESS_RLU, static_cast<u8>(n + 100)));
    EXPECT_EQ(l1s69_1CheckRlcQueues(6)->s_Header.v_message_id, static_cast<u8>(n));
    l1s19_2QueueHandled(6);
    EXPECT_EQ(l1s69_1CheckRlcQueues(6)->s_Header.v_message_id, static_cast<u8>(n + 100));
    l1s19_2QueueHandled(6);
  }
  EXPECT_EQ(l1s69_1CheckRlcQueues(6), nullptr);
  EXPECT_TRUE(got.empty());
}

TEST_F(RlcFifo, TlliUpdateWritesTheDummyBlockAndIsConfirmed) {
  t_req r{};
  r.s_Header.s_FsmHeader = {20, rtk_MakeIdentity(0, PROCESS_RLU), rtk_MakeIdentity(0, PROCESS_L1S),
                            MP_pack_update_TLLI_req};
  r.s_Header.v_queue_id = L1S_Q_TLLI;
  r.s_Header.v_message_id = 7;
  r.pack_update_TLLI.TLLI = 0xC0123456;
  l1s19_0FifoSend(&r);
  // The TLLI starts six bits into byte 4, behind the bits of 0x0C. 0xC0123456 >> 6 is 0x030048D1,
  // so w is 0x0F0048D1 and fills bytes 4 to 7.
  const u32 w = 0x0C000000u | 0xC0123456u >> 6;
  EXPECT_EQ(a_l1s_DummyControlBlock[4], w >> 24);
  EXPECT_EQ(a_l1s_DummyControlBlock[5], (w >> 16) & 0xFF);
  EXPECT_EQ(a_l1s_DummyControlBlock[6], (w >> 8) & 0xFF);
  EXPECT_EQ(a_l1s_DummyControlBlock[7], w & 0xFF);
  // The six TLLI bits that w lost go to the top of byte 8, and the two low bits stay set: 0x56 * 4
  // | 3 gives 0x5B in the low byte.
  EXPECT_EQ(a_l1s_DummyControlBlock[8], (0xC0123456u * 4 | 3) & 0xFF);
  // The bytes on either side of the TLLI must keep their initial values.
  EXPECT_EQ(a_l1s_DummyControlBlock[3], 0x40);
  EXPECT_EQ(a_l1s_DummyControlBlock[9], 0x2B);
  EXPECT_EQ(s_l1s_Lo.tran.tlli, 0xC0123456u);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].op, MP_pack_update_TLLI_cnf);
  EXPECT_EQ(got[0].to, rtk_MakeIdentity(0, PROCESS_RLU));
  EXPECT_EQ(got[0].bytes.size(), 16u);
  EXPECT_EQ(got[0].As<t_l1s_Msg>().s_Header.v_message_id, 7);
}

TEST_F(RlcFifo, WrongOperationOnQueueElevenOrAnUnknownQueueIsFatal) {
  // Queue 11 exists but takes TLLI updates, so a block request there is reported with a different
  // code from that of an unknown queue such as 12.
  t_req r = Block(L1S_Q_TLLI, PROCESS_RLU, 1);
  l1s19_0FifoSend(&r);
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x13130000));
  r = Block(12, PROCESS_RLU, 1);
  l1s19_0FifoSend(&r);
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x13130001));
  r = Block(5, PROCESS_RLU, 1);
  l1s19_0FifoSend(&r);
  // Queue 5 adds the third report. The count is taken before queue 11 is read below, since that
  // read makes a report of its own.
  EXPECT_EQ(GdCount(), 3u);
  EXPECT_TRUE(got.empty());
  l1s69_1CheckRlcQueues(11);
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x13450101));
}

TEST_F(RlcFifo, ARequestWithABadLengthIsReportedAndNotStored) {
  // The values lie just beside the valid 52 and at the extremes. Each one must give one report,
  // five in all, and leave the queue empty.
  for (u16 vl_Length : {u16{0}, u16{11}, u16{51}, u16{53}, u16{0xFFFF}}) {
    t_req r = Block(L1S_Q_TBF_DATA, PROCESS_RLU, 1);
    r.s_Header.s_FsmHeader.v_Length = vl_Length;
    l1s19_0FifoSend(&r);
    EXPECT_EQ(l1s69_1CheckRlcQueues(6), nullptr) << vl_Length;
  }
  EXPECT_EQ(GdCount(), 5u);
  EXPECT_TRUE(HasGd(DIN_GD_NON_BLOCKING, 0x13130003));
}

TEST_F(RlcFifo, ABlockCancelsARequestedSleep) {
  v_dpw_AskedSleepTime = 40;
  Send(Block(L1S_Q_CTRL_MSG, PROCESS_MAC, 1));
  // Checks only that the requested 40 is gone, not which value takes its place.
  EXPECT_NE(v_dpw_AskedSleepTime, 40);
}

TEST_F(RlcFifo, PcchBlockCarriesTheFrameOfItsFirstBurst) {
  struct Case {
    u16 now, frame;
  };
  // From frame 8 on, the first burst lies 4 frames back. Frames 0, 2 and 4 all belong to the block
  // that began at 42427, which is 5 before the wrap at 42432 and position 47 of the last 52-frame
  // multiframe.
  for (Case c : {Case{2, 42427}, Case{0, 42427}, Case{4, 42427}, Case{8, 4}, Case{12, 8}, Case{16, 12},
                 Case{17, 13}, Case{30, 26}, Case{29, 25}}) {
    got.clear();
    At(c.now);
    s_l1s_Gl.first_slot = 3;
    s_l1s_Gl.mode = L1S_MODE_PACK_PCCCH;
    s_l1s_Gl.QueueType = 0;
    a_Dsp_JobResult[0].rxnbdecode.Data[0] = 0x47;
    l1s19_7SendMpPackRxPCCCHInd(3);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].to, rtk_MakeIdentity(0, PROCESS_RLD));
    const t_pack_rx_PCCCH_ind b = got[0].As<t_l1s_Msg>().pack_rx_PCCCH_ind;
    EXPECT_EQ(b.exec_time.tdma_frame, c.frame) << c.now;
    EXPECT_EQ(b.exec_time.qb, 1875);
    EXPECT_EQ(b.pdu_down.tfi_bfi, 1);
    EXPECT_EQ(b.pdu_down.full_pccch, 1);
    // The indication carries the block as a 32-bit address, so it is turned back into a pointer
    // before the data is compared.
    auto* pl_Block = rtk_U32ToPtr<t_pdu_block>(b.pdu_down.pdu_block);
    ASSERT_NE(pl_Block, nullptr);
    EXPECT_EQ(pl_Block->data[0], 0x47);
    // The receiver owns the block. The test stands in for RLC here and must release it, or each
    // case would leak one.
    RtkReleaseMemory(pl_Block);
  }
}

TEST_F(RlcFifo, ReceivedTransferBlocksGoToRlcDownlinkAndLeaveTheBuffer) {
  t_tran_local& t = s_l1s_Lo.tran;
  t.ridx = 1;
  t.rx_fn[1] = 2000;
  t.rx_first_slot[1] = 2;
  t.rx_ts_granted[1] = 2;
  // Blocks arrived at offsets 1 and 3 from first slot 2, which gives the times 625 * 3 and 625 * 5
  // below. The block array is packed, so these two sit at indexes 0 and 1.
  t.RetRxBitField[1][1] = 1;
  t.RetRxBitField[1][3] = 1;
  static t_pdu_block al_Blocks[2];  // firmware RAM: below 4 GiB
  t.rx_ptr[1].pdu_down_array[0].pdu_down = {0, 0, rtk_PtrToU32(&al_Blocks[0])};
  // A bad block is not dropped: it is passed on with its flag so that RLC can see it.
  t.rx_ptr[1].pdu_down_array[1].pdu_down = {1, 0, rtk_PtrToU32(&al_Blocks[1])};  // bad block
  l1s69_4SendMpPackRxPDCHInd();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].bytes.size(), 68u);
  const t_pack_rx_PDCH_ind b = got[0].As<t_l1s_Msg>().pack_rx_PDCH_ind;
  EXPECT_EQ(b.exec_time.tdma_frame, 2000);
  EXPECT_EQ(b.pdu_received.length, 2);
  EXPECT_EQ(b.pdu_received.pdu_down_array[0].exec_time.qb, 625 * 3);
  EXPECT_EQ(b.pdu_received.pdu_down_array[1].exec_time.qb, 625 * 5);
  EXPECT_EQ(b.pdu_received.pdu_down_array[0].pdu_down.pdu_block, rtk_PtrToU32(&al_Blocks[0]));
  EXPECT_EQ(b.pdu_received.pdu_down_array[1].pdu_down.tfi_bfi, 1);
  // The blocks now belong to RLC. The buffer must forget their addresses, or it could hand out the
  // same memory again.
  EXPECT_EQ(t.rx_ptr[1].pdu_down_array[0].pdu_down.pdu_block, 0u);
  EXPECT_EQ(t.rx_ptr[1].pdu_down_array[1].pdu_down.pdu_block, 0u);
}

TEST_F(RlcFifo, ConfirmationsAndIndicationsReachTheirReceivers) {
  s_l1s_Lo.tran.pdu_transmitted = {3, {1, 2, 3}};
  l1s19_5SendMpPackTxPDCHCnf(6, PROCESS_RLU, 0);
  l1s19_5SendMpPackTxPDCHCnf(8, PROCESS_MAC, 0x8009);
  // A polling confirmation brings its own time, receiver, queue and message id, so frame 1234 is
  // expected below and not the current 1000.
  t_tx_pdch_cnf c{{1234, 625}, 7, PROCESS_RLD, 0x8021, 1, 66};
  l1s19_15PollingMpPackTxPDCHCnf(&c);
  l1s19_11SendMpPackExhaustAllocInd();
  l1s19_13SendT3180ExpiryInd();
  ASSERT_EQ(got.size(), 5u);
  const t_l1s_Msg a = got[0].As<t_l1s_Msg>(), b = got[1].As<t_l1s_Msg>(), p = got[2].As<t_l1s_Msg>();
  EXPECT_EQ(a.pack_tx_PDCH_cnf.pdu_transmitted.length, 3);
  EXPECT_EQ(a.pack_tx_PDCH_cnf.exec_time.tdma_frame, 1000);
  // A control block is confirmed by its single BSN with length 0, and the control bit is removed:
  // 0x8009 comes back as 9. The list of three belongs to the data queue.
  EXPECT_EQ(b.pack_tx_PDCH_cnf.pdu_transmitted.length, 0);
  EXPECT_EQ(b.pack_tx_PDCH_cnf.pdu_transmitted.bsn[0], 9);
  EXPECT_EQ(b.s_Header.v_queue_id, 8);
  EXPECT_EQ(got[2].to, rtk_MakeIdentity(0, PROCESS_RLD));
  EXPECT_EQ(p.pack_tx_PDCH_cnf.exec_time.tdma_frame, 1234);
  EXPECT_EQ(p.pack_tx_PDCH_cnf.pdu_transmitted.bsn[0], 0x21);
  EXPECT_EQ(p.s_Header.v_message_id, 66);
  EXPECT_EQ(p.s_Header.v_queue_id, 7);
  EXPECT_EQ(got[3].op, MP_pack_exhaust_alloc_ind);
  EXPECT_EQ(got[4].op, MP_pack_T3180_expiry_ind);
  EXPECT_EQ(got[4].to, rtk_MakeIdentity(0, PROCESS_RLU));
  EXPECT_EQ(got[4].As<t_l1s_Msg>().def.exec_time.tdma_frame, 1000);
}

TEST_F(RlcFifo, TestModeTakesBlocksByTimeslot) {
  s_l1s_Gl.first_slot = 2;
  // Positions 3, 4 are timeslots 2, 3.
  Send(Block(L1S_Q_TBF_DATA, PROCESS_RLU, 1, 0, 625 * 3));
  // Sent second but for the earlier timeslot, so position 3 has to find it behind the older block.
  Send(Block(L1S_Q_TBF_DATA, PROCESS_RLU, 2, 0, 625 * 2));
  EXPECT_EQ(l1s19_17ReadTbfDataQueueForTest(3)->s_Header.v_message_id, 2);
  l1s19_19HandleDataQueueForTest(3);  // out of order: marked taken
  EXPECT_EQ(l1s19_17ReadTbfDataQueueForTest(4)->s_Header.v_message_id, 1);
  l1s19_19HandleDataQueueForTest(4);  // the oldest: both leave
  // The start index cannot pass block 1 while that is untaken. Once 1 is handled it moves over 2
  // as well, which was already marked, and the ring is empty.
  EXPECT_EQ(s_l1s_TBF_DataQueue.read_idx_start, s_l1s_TBF_DataQueue.write_idx);
  EXPECT_EQ(GdCount(), 0u);
  // Nothing is left for this position, and handling a block that is not there is a blocking error.
  l1s19_19HandleDataQueueForTest(4);
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x13131300));
}

}  // namespace
