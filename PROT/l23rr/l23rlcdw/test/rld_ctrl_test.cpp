// Downlink control blocks: headers, segments under T3200, control
// acknowledgements, and the address filters of the messages.
#include "dmm.h"
#include "rldtest.h"

using namespace rldtest;

namespace {

// A message: 6-bit type, page mode 00, then the address bits.
Bits Msg(u8 type) { return Bits().Put(type, 6).Put(0, 2); }
// The fill is non-zero so that a test can tell the message's own tail from octets that were
// zero-filled on the way. resize also cuts, so the octet count must not be smaller than the coded
// bits need.
Bytes Filler(Bits b, u32 octets, u8 fill = 0x5A) {
  Bytes out = b.b;
  out.resize(octets, fill);
  return out;
}

class RldCtrlTest : public RldTest {
 protected:
  // The order of the two Config calls matters: the first identity becomes the old one when the
  // second arrives, and the paging test needs the old TLLI and P-TMSI to be still held. The octets
  // of the TLLI request are in native order, least significant first.
  void SetUp() override {
    RldTest::SetUp();
    Config(kOldTlli, kOldPtmsi);
    Config(kTlli, kPtmsi);
    Inject(RLL_UPDATE_TX_TLLI_REQ, {0x67, 0x45, 0x23, 0xC1}, PROCESS_RLU);
  }
  // The control acknowledgement value of the last answer (normal burst).
  static u8 CtrlAckValue() { return g_Tx.back().pdu_up.pacch_nb.data[5] & 3; }
};

// A CS-1 block has 23 octets. One is the MAC header and, with payload type 2, one more is the
// control header, which leaves 21 for each half of this 42-octet message. Payload type 1 has no
// control header and carries 22, while the optional TFI octet leaves only 20. The other tests size
// their messages by the same sums.
TEST_F(RldCtrlTest, TwoSegmentsInEitherOrderAreRebuiltAndAnswered) {
  const Bytes msg = Filler(Msg(2).Put(0, 1).Put(2, 2).Put(kTlli, 32), 42);
  const Bytes s0(msg.begin(), msg.begin() + 21), s1(msg.begin() + 21, msg.end());
  for (bool first0 : {true, false}) {
    got.clear();
    g_Tx.clear();
    const Blk a = Ctrl(s0, {.pt = 2, .rrbp = 0, .sp = 1, .rbsn = 0, .rti = 7, .fs = 0});
    Blk b = Ctrl(s1, {.pt = 2, .rrbp = 1, .sp = 1, .rbsn = 1, .rti = 7, .fs = 1});
    // Only the second half gets this frame number, so the frame checks apply to the pass in which
    // it comes last. 1000 + 17 = 1017 is 3 modulo 13, and radio blocks start at 0, 4 and 8, so the
    // answer moves to 1018.
    b.fn = 1000;
    Pccch(first0 ? a : b);
    EXPECT_TRUE(g_Tx.empty()) << "a lone segment's poll is not answered";
    Pccch(first0 ? b : a);
    const auto m = Of(RAL_PEER_DW_ASSIGN_REQ);
    ASSERT_EQ(m.size(), 1u) << first0;
    // The body holds two octets of frame number, the message area at 2 to 43 and the frame of the
    // answer at 44 to 47.
    EXPECT_EQ(Bytes(m[0].body.begin() + 2, m[0].body.begin() + 44), msg) << first0;
    ASSERT_EQ(g_Tx.size(), 1u);
    EXPECT_EQ(CtrlAckValue(), 3);
    if (!first0) continue;
    // The block polled at frame 1000 RRBP 1: 1017 starts no block, 1018 does.
    EXPECT_EQ(g_Tx[0].exec_time.tdma_frame, 1018);
    EXPECT_EQ(rtk_GetBe16(&m[0].body[0]), 1000);  // the frame of the block
    // 0x03FA is 1018, the frame given to the answer itself. A block that was not polled has four
    // octets of 0xFF here instead.
    EXPECT_EQ(Bytes(m[0].body.begin() + 44, m[0].body.begin() + 48), (Bytes{0x03, 0xFA, 0, 0}));
  }
  // Both orders must give back the place of the stored half once the message is rebuilt.
  EXPECT_EQ(v_rld_SaveCount, 0);
}

// RBSN 0 together with FS 1 makes the segment complete by itself, so the message is passed on at
// once instead of waiting for a second half.
TEST_F(RldCtrlTest, OneBlockMessageWithOptionalOctetsIsAnsweredWithValue2) {
  Filter(MAC_FILTER_DW_TFI);
  Establish();
  const Bytes msg = Filler(Msg(5).Put(0, 1).Put(1, 1).Put(kDwTfi, 5), 20);
  Pdch({Ctrl(msg, {.pt = 2, .sp = 1, .rbsn = 0, .fs = 1, .ac = 1, .tfi = kDwTfi, .d = 1})});
  ASSERT_EQ(g_Tx.size(), 1u);
  EXPECT_EQ(CtrlAckValue(), 2);
  // Answers to blocks addressed by the downlink TFI carry queue id 9; those for the uplink TFI
  // carry 10.
  EXPECT_EQ(g_Tx[0].s_Header.v_queue_id, 9);
  EXPECT_EQ(Of(RAL_PEER_PWRCTRL_TIMINGADV_REQ).size(), 1u);
}

TEST_F(RldCtrlTest, ThirdRtiInTransferDropsTheOldest) {
  Filter(MAC_FILTER_DW_TFI);
  Establish();
  const Bytes msg = Filler(Msg(2).Put(0, 1).Put(2, 2).Put(kTlli, 32), 42);
  const Bytes s0(msg.begin(), msg.begin() + 21), s1(msg.begin() + 21, msg.end());
  // Three first halves compete for the two places of a running TBF: RTI 3 pushes out RTI 1, and
  // RTI 2 and 3 remain.
  for (u8 rti : {1, 2, 3}) Pdch({Ctrl(s0, {.pt = 2, .rbsn = 0, .rti = rti})});
  EXPECT_EQ(v_rld_SaveCount, 2);
  Pdch({Ctrl(s1, {.pt = 2, .rbsn = 1, .rti = 2, .fs = 1})});
  EXPECT_EQ(Of(RAL_PEER_DW_ASSIGN_REQ).size(), 1u);
  // The count covers the whole test, so staying at 1 shows that this second half found no first
  // half to join.
  Pdch({Ctrl(s1, {.pt = 2, .rbsn = 1, .rti = 1, .fs = 1})});
  EXPECT_EQ(Of(RAL_PEER_DW_ASSIGN_REQ).size(), 1u) << "RTI 1 was dropped";
}

TEST_F(RldCtrlTest, IdleHoldsEightSegmentsEachUnderItsT3200) {
  const Bytes seg = Filler(Msg(2).Put(0, 1).Put(2, 2).Put(kTlli, 32), 21);
  // RTI 0 to 8 are nine first halves for eight places. No TBF is established, which is why the
  // limit is eight and not two.
  for (u8 rti = 0; rti < 9; ++rti) Pccch(Ctrl(seg, {.pt = 2, .rbsn = 0, .rti = rti}));
  EXPECT_EQ(v_rld_SaveCount, 8);
  // The entries are kept oldest first and move down when one goes, so place 0 now holds RTI 1 and
  // not the newcomer.
  EXPECT_EQ(a_rld_SaveControlBlock[0].v_RTI, 1);  // RTI 0 dropped
  Tick(201);  // DRX period 100 frames: 200 ticks
  Run();
  EXPECT_EQ(v_rld_SaveCount, 0) << "the ninth took the timer of the one it dropped";
  EXPECT_FALSE(HasGd(RLD_GD_UNEXPECTED));
}

TEST_F(RldCtrlTest, AddressInTheHeaderDecidesBeforeTheMessage) {
  Filter(MAC_FILTER_DW_TFI);
  Establish();
  // The message names our own TFI, so the foreign TFI in the header is the sole reason to drop the
  // block.
  const Bytes ours = Filler(Msg(8).Put(0, 1).Put(1, 1).Put(kDwTfi, 5), 20);
  // Another mobile's TFI in the header: dropped, though polled.
  Pdch({Ctrl(ours, {.pt = 2, .sp = 1, .rbsn = 0, .fs = 1, .ac = 1, .tfi = kDwTfi + 1, .d = 1})});
  EXPECT_TRUE(g_Tx.empty());
  EXPECT_TRUE(Of(RAL_PEER_TBF_RELEASE_REQ).empty());
  // No TFI in the header: answered only when the message names us.
  const Bytes other = Filler(Msg(8).Put(0, 1).Put(1, 1).Put(kDwTfi + 2, 5), 22);
  // Payload type 1 has no room for a TFI in the header, so the decision falls to the address in
  // the message.
  Pdch({Ctrl(other, {.pt = 1, .sp = 1})});
  EXPECT_TRUE(g_Tx.empty());
  Pdch({Ctrl(Filler(Msg(8).Put(0, 1).Put(1, 1).Put(kDwTfi, 5), 22), {.pt = 1, .sp = 1})});
  ASSERT_EQ(g_Tx.size(), 1u);
  EXPECT_EQ(CtrlAckValue(), 3);
  EXPECT_TRUE(Of(RAL_PEER_TBF_RELEASE_REQ).empty()) << "held until the answer has gone";
  // The transmit confirmation lets the release out. Passing it on earlier could end the TBF while
  // its answer is still waiting to be sent.
  TxCnf(g_Tx[0]);
  EXPECT_EQ(Of(RAL_PEER_TBF_RELEASE_REQ).size(), 1u);
}

// A TFI the filter no longer holds (its TBF ended) is another mobile's: a
// polled block with it in the header is neither answered nor treated.
TEST_F(RldCtrlTest, TfiOfAnEndedTbfAnswersNoPoll) {
  Filter(MAC_FILTER_UP_AND_DW_TFI);
  Establish();
  // Narrowing the filter stands for an uplink TBF that ends beside a continuing downlink one. In
  // the messages the bit before the TFI gives the direction, 0 for uplink and 1 for downlink.
  Filter(MAC_FILTER_DW_TFI);
  const Bytes up = Filler(Msg(8).Put(0, 1).Put(0, 1).Put(kUpTfi, 5), 20);
  Pdch({Ctrl(up, {.pt = 2, .sp = 1, .rbsn = 0, .fs = 1, .ac = 1, .tfi = kUpTfi, .d = 0})});
  EXPECT_TRUE(g_Tx.empty());
  EXPECT_TRUE(Of(RAL_PEER_TBF_RELEASE_REQ).empty());
  // The roles are swapped: the downlink TFI leaves the filter although its TBF was established,
  // and the filter decides.
  Filter(MAC_FILTER_UP_TFI);
  const Bytes dw = Filler(Msg(8).Put(0, 1).Put(1, 1).Put(kDwTfi, 5), 20);
  Pdch({Ctrl(dw, {.pt = 2, .sp = 1, .rbsn = 0, .fs = 1, .ac = 1, .tfi = kDwTfi, .d = 1})});
  EXPECT_TRUE(g_Tx.empty());
  // The TFI in force still answers.
  Pdch({Ctrl(up, {.pt = 2, .sp = 1, .rbsn = 0, .fs = 1, .ac = 1, .tfi = kUpTfi, .d = 0})});
  ASSERT_EQ(g_Tx.size(), 1u);
  EXPECT_EQ(g_Tx[0].s_Header.v_queue_id, 10);
}

TEST_F(RldCtrlTest, MeasurementOrderOnPccchIsNotAnswered) {
  const Bytes pmo = Filler(Msg(3).Put(1, 1).Put(0, 1).Put(kTlli, 32), 22);
  // The same octets go over both channels, so the different outcome comes from the channel alone.
  Pccch(Ctrl(pmo, {.pt = 1, .sp = 1}));
  EXPECT_TRUE(g_Tx.empty());
  ASSERT_EQ(Of(RLM_DW_MEASUREMENT_ORDER_IND).size(), 1u);
  Pdch({Ctrl(pmo, {.pt = 1, .sp = 1})});
  ASSERT_EQ(g_Tx.size(), 1u);
  EXPECT_EQ(g_Tx[0].pdu_up.pacch_ab.type, 1);  // no TFI filter: access bursts
  EXPECT_EQ(g_Tx[0].pdu_up.pacch_ab.data[0], 0x7F);
}

TEST_F(RldCtrlTest, UplinkAssignmentByRequestReferenceOnlyUnderFilterType1) {
  // T1' 1, T3 20, T2 5: frame 51 x 15 + 20 + 1326 = 2111.
  const u16 vl_Field = 1 << 11 | 20 << 5 | 5;
  // After the persistence flag, the address bits 111 announce a request reference: 11 bits of
  // access information, then the 16-bit frame field, here 2048 + 640 + 5 = 2693.
  const Bytes pua = Filler(Msg(10).Put(0, 1).Put(7, 3).Put(0x123, 11).Put(vl_Field, 16), 22);
  Filter(MAC_FILTER_DW_TFI);
  Pccch(Ctrl(pua, {.pt = 1}));
  EXPECT_TRUE(Of(RAL_PEER_UP_ASSIGN_REQ).empty());
  // Both parts of the reference match: 2111 modulo 51 is 20, modulo 26 is 5, and 2111 / 1326 is 1.
  Filter(MAC_FILTER_REQ_REF, 2, 0, 0, 0, 0x123, 2111);
  Blk k = Ctrl(pua, {.pt = 1});
  k.fn = 777;
  Pccch(k);
  const auto m = Of(RAL_PEER_UP_ASSIGN_REQ);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(rtk_GetBe16(&m[0].body[0]), 777);
  EXPECT_EQ(Bytes(m[0].body.begin() + 2, m[0].body.begin() + 24), pua);
  EXPECT_EQ(Bytes(m[0].body.begin() + 24, m[0].body.begin() + 44), Bytes(20, 0)) << "zero-filled";
  EXPECT_EQ(Bytes(m[0].body.begin() + 44, m[0].body.begin() + 48), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
  // The octet after the answer frame gives the received length, which tells the 22 message octets
  // from the zero fill behind them.
  EXPECT_EQ(m[0].body[48], 22);
}

TEST_F(RldCtrlTest, AccessRejectSearchesItsEntries) {
  Bits b = Msg(33);
  // The optional nine-bit wait field has to be skipped exactly, or the search would read the next
  // entry, which is ours, at the wrong bit.
  b.Put(0, 1).Put(0xC0FFEE00, 32).Put(1, 1).Put(0x1FF, 9).Put(1, 1);  // another TLLI, a wait indication
  b.Put(0, 1).Put(kTlli, 32).Put(0, 1).Put(0, 1);
  Pccch(Ctrl(b.Pad(22), {.pt = 1}));
  EXPECT_EQ(Of(RAL_PEER_ACCESS_REJECT_REQ).size(), 1u);
  // A list that does not end inside the message.
  Bytes endless(22, 0xFF);
  // With the remaining bits all ones, each flag announces a further entry, so the list runs past
  // the 22 octets and must be stopped by the length.
  endless[0] = 33 << 2;
  Pccch(Ctrl(endless, {.pt = 1}));
  EXPECT_EQ(Of(RAL_PEER_ACCESS_REJECT_REQ).size(), 1u);
  EXPECT_TRUE(HasGd(RLD_GD_SHORT_LIST));
}

Bytes PagePtmsi(u32 ptmsi, bool persistence = false) {
  Bits b = Msg(34);
  b.Put(persistence, 1);
  if (persistence) b.Put(0x1234, 16);
  b.Put(0, 1).Put(1, 1);            // no NLN, first entry
  // The first 0 marks a packet page and the second an address by P-TMSI; the last 0 ends the list.
  b.Put(0, 1).Put(0, 1).Put(ptmsi, 32).Put(0, 1);
  return b.Pad(22);
}

TEST_F(RldCtrlTest, PacketPageByTheOldPtmsiSetsTheOldTlli) {
  // T3172 is given as not running, since packet pages are ignored while it runs.
  Filter(MAC_FILTER_T3172, 0);
  Pccch(Ctrl(PagePtmsi(kOldPtmsi), {.pt = 1}));
  ASSERT_EQ(Of(RR_PCCCH_PACKET_PAGING_IND).size(), 1u);
  EXPECT_EQ(Of(RR_PCCCH_PACKET_PAGING_IND)[0].body[0], 4);
  EXPECT_EQ(v_rld_CurrentTlliForDwTBF, kOldTlli);
  EXPECT_TRUE(Of(RLM_DW_OLD_TLLI_INVALID_IND).empty());
  // A page by the new P-TMSI shows that the network has taken up the new identity, so the old TLLI
  // is reported invalid and cleared to 0. The page by the old one therefore has to come first.
  Pccch(Ctrl(PagePtmsi(kPtmsi), {.pt = 1}));
  EXPECT_EQ(Of(RR_PCCCH_PACKET_PAGING_IND).size(), 2u);
  EXPECT_EQ(Of(RLM_DW_OLD_TLLI_INVALID_IND).size(), 1u);
  EXPECT_EQ(v_rld_CurrentTlliForDwTBF, kTlli);
  EXPECT_EQ(s_rld_FilterFromRRM.v_OldTlli, 0u);
  Pccch(Ctrl(PagePtmsi(0xE0009999), {.pt = 1}));
  EXPECT_EQ(Of(RR_PCCCH_PACKET_PAGING_IND).size(), 2u);
}

TEST_F(RldCtrlTest, UnderT3172PacketPagesAreNotExaminedButCircuitPagesAre) {
  Filter(MAC_FILTER_T3172, 1);
  Bits b = Msg(34);
  b.Put(0, 1).Put(1, 1).Put(2, 2).Put(1, 1);              // NLN 2
  b.Put(0, 1).Put(0, 1).Put(kPtmsi, 32).Put(1, 1);        // packet page by P-TMSI
  // The skipped packet page still takes up 34 bits, and the parser must step over them to reach
  // this entry.
  b.Put(1, 1).Put(0, 1).Put(0x11223344, 32).Put(1, 2).Put(1, 1).Put(5, 3).Put(0, 1);  // circuit by TMSI
  Pccch(Ctrl(b.Pad(22), {.pt = 1}));
  EXPECT_TRUE(Of(RR_PCCCH_PACKET_PAGING_IND).empty());
  const auto c = Of(RLM_DW_CIRCUIT_PAGING_IND);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].body, (Bytes{2, 1, 4, 0}));
}

TEST_F(RldCtrlTest, FinalUplinkAckNackIsAnsweredAtItsRrbpEvenWithoutPoll) {
  Filter(MAC_FILTER_UP_TFI, 2, 0, kUpTfi);
  // The last bit set is the final acknowledgement indication, which calls for an answer although
  // the block carries no poll.
  const Bytes puan = Filler(Bits().Put(9, 6).Put(0, 2).Put(0, 2).Put(kUpTfi, 5).Put(0, 1).Put(0, 2).Put(1, 1), 22);
  Blk k = Ctrl(puan, {.pt = 1, .rrbp = 2, .sp = 0});
  k.fn = 100;
  Pdch({k});
  ASSERT_EQ(g_Tx.size(), 1u);
  // RRBP 2 means 21 or 22 frames later: 100 + 21 = 121 is 4 modulo 13, the start of a block, so no
  // shift is needed.
  EXPECT_EQ(g_Tx[0].exec_time.tdma_frame, 121);
  EXPECT_EQ(g_Tx[0].s_Header.v_queue_id, 10);
  EXPECT_EQ(g_Tx[0].pdu_up.pacch_nb.priority, 1);
  ASSERT_EQ(g_UpAckNacks.size(), 1u);
  EXPECT_EQ(g_UpAckNacks[0].message, puan);
  EXPECT_EQ(g_UpAckNacks[0].frame, 100);
  TxCnf(g_Tx[0]);
  // The transmit confirmation produces a second call without a message, after the one that handed
  // over the block.
  ASSERT_EQ(g_UpAckNacks.size(), 2u);
  EXPECT_TRUE(g_UpAckNacks[1].null);
}

TEST_F(RldCtrlTest, PersistenceLevelGoesToRrWhateverTheAddress) {
  const Bytes pda = Filler(Msg(2).Put(1, 1).Put(0xABCD, 16).Put(2, 2).Put(0xC0FFEE00, 32), 22);
  Pccch(Ctrl(pda, {.pt = 1}));
  EXPECT_TRUE(Of(RAL_PEER_DW_ASSIGN_REQ).empty());
  const auto p = Of(RLM_DW_UPDATE_PERSISTENCE_LEVEL_IND);
  ASSERT_EQ(p.size(), 1u);
  u16 v;
  // This value is in native byte order, unlike the frame numbers read with rtk_GetBe16, and is
  // copied out because the body is a plain octet array.
  std::memcpy(&v, p[0].body.data(), 2);
  EXPECT_EQ(v, 0xABCD);
}

TEST_F(RldCtrlTest, RawCopiesAreZeroFilledToThePrimitiveSize) {
  Bytes psi = Filler(Msg(49), 22);
  Pccch(Ctrl(psi, {.pt = 1}));
  const auto f = Of(RLM_DW_FORWARD_PSI_IND);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].body, psi);
  const Bytes pcco = Filler(Msg(1).Put(1, 1).Put(0, 1).Put(kTlli, 32), 22);
  Pccch(Ctrl(pcco, {.pt = 1}));
  const auto c = Of(RLM_DW_CELL_CHANGE_IND);
  ASSERT_EQ(c.size(), 1u);
  // The primitive has room for 44 octets but the block brings 22, so the second half must be zero
  // and not stale memory.
  ASSERT_EQ(c[0].body.size(), 44u);
  EXPECT_EQ(Bytes(c[0].body.begin(), c[0].body.begin() + 22), pcco);
  EXPECT_EQ(Bytes(c[0].body.begin() + 22, c[0].body.end()), Bytes(22, 0));
  Pccch(Ctrl(Filler(Msg(59), 22), {.pt = 1}));
  EXPECT_TRUE(HasGd(RLD_GD_UNKNOWN_MSG));
  EXPECT_EQ(Held(), held_at_start);
}

TEST_F(RldCtrlTest, PolledCellChangeOrderIsHeldUntilTheAnswerHasGone) {
  const Bytes pcco = Filler(Msg(1).Put(1, 1).Put(0, 1).Put(kTlli, 32), 22);
  Blk k = Ctrl(pcco, {.pt = 1, .rrbp = 0, .sp = 1});
  k.fn = 200;
  Pccch(k);
  ASSERT_EQ(g_Tx.size(), 1u);
  EXPECT_EQ(g_Tx[0].pdu_up.pacch_ab.type, 1);  // access bursts for a cell-change order
  EXPECT_TRUE(Of(RLM_DW_CELL_CHANGE_IND).empty());
  ASSERT_EQ(Of(RAL_DW_START_CTRL_ACK_REQ).size(), 1u);
  // RRBP 0 is a fixed distance of 13 frames: 200 + 13 = 213.
  EXPECT_EQ(Of(RAL_DW_START_CTRL_ACK_REQ)[0].body, (Bytes{0, 213, 0, 0}));
  TxCnf(g_Tx[0]);
  EXPECT_EQ(Of(RLM_DW_CELL_CHANGE_IND).size(), 1u);
  ASSERT_EQ(Of(RAL_DW_END_CTRL_ACK_REQ).size(), 1u);
  EXPECT_EQ(Of(RAL_DW_END_CTRL_ACK_REQ)[0].body[0], 0);
}

}  // namespace

namespace {

TEST_F(RldCtrlTest, PollingRequestChoosesTheBurstOfItsAnswer) {
  Filter(MAC_FILTER_DW_TFI);
  Establish();
  for (u8 type_of_ack : {0, 1}) {
    g_Tx.clear();
    // The last bit is the type of acknowledgement: 0 asks for access bursts, burst type 1 in the
    // request, and 1 asks for a normal burst, type 0.
    const Bytes ppr = Filler(Msg(4).Put(0, 1).Put(1, 1).Put(kDwTfi, 5).Put(type_of_ack, 1), 20);
    const Bytes psi = Filler(Msg(49), 22);
    // Another block first in the indication: its block is freed before.
    Pdch({Ctrl(psi, {.pt = 1}),
          Ctrl(ppr, {.pt = 2, .sp = 1, .rbsn = 0, .fs = 1, .ac = 1, .tfi = kDwTfi, .d = 1})});
    ASSERT_EQ(g_Tx.size(), 1u);
    EXPECT_EQ(g_Tx[0].pdu_up.pacch_ab.type, type_of_ack ? 0 : 1) << int(type_of_ack);
  }
  // The received primitives are not cleared between the passes, so the two passes add up to 2.
  EXPECT_EQ(Of(RAL_PEER_POLLING_REQUEST_REQ).size(), 2u);
}

}  // namespace

namespace {

// Segments kept in idle beyond the two of a TBF: the oldest go, so the
// halves of a message in transfer still meet.
TEST_F(RldCtrlTest, SegmentsKeptInIdleMakeRoomOnceATbfRuns) {
  const Bytes msg = Filler(Msg(2).Put(0, 1).Put(2, 2).Put(kTlli, 32), 42);
  const Bytes s0(msg.begin(), msg.begin() + 21), s1(msg.begin() + 21, msg.end());
  // Five first halves stay below the idle limit of eight, so none is dropped before the TBF
  // starts.
  for (u8 rti = 10; rti < 15; ++rti) Pccch(Ctrl(s0, {.pt = 2, .rbsn = 0, .rti = rti}));
  EXPECT_EQ(v_rld_SaveCount, 5);
  Filter(MAC_FILTER_DW_TFI);
  Establish();
  Pdch({Ctrl(s0, {.pt = 2, .rbsn = 0, .rti = 1})});
  // The new first half takes one of the two places, so at most one of the five idle segments may
  // survive.
  EXPECT_LE(v_rld_SaveCount, 2);
  Pdch({Ctrl(s1, {.pt = 2, .rbsn = 1, .rti = 1, .fs = 1})});
  EXPECT_EQ(Of(RAL_PEER_DW_ASSIGN_REQ).size(), 1u);
}

}  // namespace

namespace {

// T3200 lasts four DRX periods (2 ticks per frame of the period) or, in
// non-DRX, BS_CV_MAX x 8 ticks; a zero value starts no timer and the
// segment waits for its other half.
TEST_F(RldCtrlTest, T3200DurationFollowsDrx) {
  struct Case {
    const char* what;
    u8 drx_mode;
    u16 drx_period;  // BS_CV_MAX is 10
    u32 ticks;       // 0: no timer
    u32 gd;
  };
  const Case ka_Cases[] = {
      {"DRX period 30", 0, 30, 60, 0},
      {"non-DRX, BS_CV_MAX 10", 1, 30, 80, 0},
      {"DRX period 0", 0, 0, 0, RLD_GD_DRX_ZERO},
  };
  const Bytes msg = Filler(Msg(2).Put(0, 1).Put(2, 2).Put(kTlli, 32), 42);
  const Bytes s0(msg.begin(), msg.begin() + 21), s1(msg.begin() + 21, msg.end());
  // Each case reuses RTI 3, so it must leave nothing stored; old reports are cleared because HasGd
  // would find them again.
  for (const Case& c : ka_Cases) {
    got.clear();
    din3_GdClearReports();
    Config(kTlli, kPtmsi, 0x11223344, 0, c.drx_mode, c.drx_period);
    Pccch(Ctrl(s0, {.pt = 2, .rbsn = 0, .rti = 3}));
    if (c.ticks != 0) {
      // This brackets the expiry: for a period of 30 the segment is still held at tick 59 and gone
      // by tick 61.
      Tick(c.ticks - 1);
      Run();
      EXPECT_EQ(v_rld_SaveCount, 1) << c.what;
      Tick(2);
      Run();
      EXPECT_EQ(v_rld_SaveCount, 0) << c.what;
    } else {
      EXPECT_TRUE(HasGd(c.gd)) << c.what;
      // 1000 ticks exceed both durations above, so the second half can only complete the message
      // if no timer was started.
      Tick(1000);
      Run();
      Pccch(Ctrl(s1, {.pt = 2, .rbsn = 1, .rti = 3, .fs = 1}));
      EXPECT_EQ(Of(RAL_PEER_DW_ASSIGN_REQ).size(), 1u) << c.what;
    }
    EXPECT_EQ(v_rld_SaveCount, 0) << c.what;
  }
}

}  // namespace
