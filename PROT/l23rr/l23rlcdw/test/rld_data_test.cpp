// Downlink data blocks: the receive window, the Packet Downlink Ack/Nack,
// and the LLC frames cut out of the blocks.
#include <numeric>

#include "dmm.h"
#include "rldtest.h"

using namespace rldtest;

namespace {

// Consecutive values show where an octet came from, so a shifted cut or a swapped block fails the
// comparison. Values wrap from 255 to 0.
Bytes Seq(u8 first, size_t n) {
  Bytes b(n);
  std::iota(b.begin(), b.end(), first);
  return b;
}
// The length takes the upper six bits, M bit 1 and E bit 0: Li(19, 0, 1) is 19 * 4 + 1 = 77.
u8 Li(u8 li, u8 m, u8 e) { return static_cast<u8>(li << 2 | m << 1 | e); }
Bytes Cat(std::initializer_list<Bytes> parts) { return l3proctest::Cat(parts); }

class RldDataTest : public RldTest {
 protected:
  void SetUp() override {
    RldTest::SetUp();
    Config(kTlli);
    Filter(MAC_FILTER_DW_TFI);
    Inject(RLL_UPDATE_TX_TLLI_REQ, {0x67, 0x45, 0x23, 0xC1}, PROCESS_RLU);  // native order, as RLU writes it
  }
  // A CS-1 block holding one whole frame of 19 octets.
  static Blk Whole(u8 bsn, u8 first, bool sp = false, u16 fn = 0, u8 rrbp = 0) {
    // CS-1 carries 20 octets of data: one length octet and 19 of the frame. The first false is the
    // E bit of the block header, 0 when a length octet follows; blocks without one pass true.
    Blk k = Data(bsn, Cat({{Li(19, 0, 1)}, Seq(first, 19)}), 0, false, false, sp, rrbp);
    k.fn = fn;
    return k;
  }
};

// BSN 10 is 38 ahead of V(Q) 100 modulo 128 and so within the window of 64. V(R) goes from 120 to
// 11, which is 19 steps. The 64 BSNs below V(R) began at 120 - 64 = 56 and now begin at 75, so 56
// to 74 are cleared.
TEST(RldWindow, WrappedBsnMovesVrAndClearsTheBsnsLeavingTheWindow) {
  v_rld_Vq = 100;
  v_rld_Vr = 120;
  std::fill(std::begin(a_rld_Vn), std::end(a_rld_Vn), 1);
  EXPECT_TRUE(rld1_22CheckBSNModeAck(10));
  EXPECT_EQ(v_rld_Vr, 11);
  for (int b = 0; b < 128; ++b) EXPECT_EQ(a_rld_Vn[b], b >= 56 && b <= 74 ? 0 : 1) << b;
}

TEST(RldWindow, InAndOutOfTheWindow) {
  struct Case {
    u8 vq, vr, bsn;
    bool in;
    u8 vr_after;
  };
  // A BSN is inside when its distance from V(Q) modulo 128 is below 64. With V(Q) 100, BSN 35 is
  // at 63 and accepted, while 36 is at 64 and refused. V(R) moves only for a BSN at or beyond it,
  // and wraps from 127 to 0 in the last case.
  const Case ka_Cases[] = {
      {0, 0, 0, true, 1},     {0, 0, 63, true, 64},   {0, 0, 64, false, 0},  {10, 20, 9, false, 20},
      {10, 20, 15, true, 20}, {100, 110, 99, false, 110}, {100, 110, 36, false, 110}, {100, 110, 35, true, 36},
      {100, 5, 127, true, 5}, {100, 5, 3, true, 5},   {64, 64, 127, true, 0},
  };
  for (const Case& c : ka_Cases) {
    v_rld_Vq = c.vq;
    v_rld_Vr = c.vr;
    EXPECT_EQ(rld1_22CheckBSNModeAck(c.bsn), c.in) << int(c.vq) << "/" << int(c.vr) << " BSN " << int(c.bsn);
    EXPECT_EQ(v_rld_Vr, c.vr_after) << int(c.vq) << "/" << int(c.vr) << " BSN " << int(c.bsn);
  }
}

TEST_F(RldDataTest, BlockAtVqDeliversTheStoredFollowersInOrder) {
  Establish();
  // Neither block is at V(Q) 0, so both are stored: V(R) moves past BSN 2 while V(Q) waits for the
  // gap.
  Pdch({Whole(2, 40), Whole(1, 20)});
  EXPECT_TRUE(g_Frames.empty());
  EXPECT_EQ(v_rld_Vq, 0);
  EXPECT_EQ(v_rld_Vr, 3);
  Pdch({Whole(0, 0)});
  ASSERT_EQ(g_Frames.size(), 3u);
  EXPECT_EQ(g_Frames[0].data, Seq(0, 19));
  EXPECT_EQ(g_Frames[1].data, Seq(20, 19));
  EXPECT_EQ(g_Frames[2].data, Seq(40, 19));
  EXPECT_EQ(v_rld_Vq, 3);
  // Each block and frame buffer has to be back in the pool once the frames are delivered.
  EXPECT_EQ(Held(), held_at_start);
}

TEST_F(RldDataTest, DuplicateIsDroppedButItsPollAnswered) {
  Establish();
  Pdch({Whole(1, 20)});
  const u32 vl_Stored = Held();
  // The repeat carries other octets than the first copy, which shows below which of the two was
  // kept.
  Pdch({Whole(1, 99, true, 8, 1)});
  ASSERT_EQ(g_Tx.size(), 1u);
  // RRBP 1 from frame 8 gives 8 + 17 = 25, an idle frame that belongs to no radio block, so the
  // answer goes out at 26.
  EXPECT_EQ(g_Tx[0].exec_time.tdma_frame, 26);
  // An unchanged count shows that the repeated block was freed and not stored beside the first.
  EXPECT_EQ(Held(), vl_Stored);
  Pdch({Whole(0, 0)});
  ASSERT_EQ(g_Frames.size(), 2u);
  EXPECT_EQ(g_Frames[1].data, Seq(20, 19));  // the first copy
}

// The Packet Downlink Ack/Nack as its fields are coded, MAC header first.
Bytes AckNack(u8 fai, u8 ssn, u64 rbb, bool crd = false, u8 peak = 0, u8 prio = 0, u8 mode = 0, u8 type = 0,
              u16 count = 0) {
  // The fields up to the channel request flag take 8 + 6 + 5 + 1 + 7 + 64 + 1 = 92 bits, and a
  // channel request adds 24. The offsets expected in the test below follow from these sums.
  Bits b;
  b.Put(0x40, 8).Put(2, 6).Put(kDwTfi, 5).Put(fai, 1).Put(ssn, 7).Put(rbb, 64).Put(crd, 1);
  if (crd) b.Put(peak, 4).Put(prio, 2).Put(mode, 1).Put(type, 1).Put(count, 16);
  return b.Pad(23);
}

TEST_F(RldDataTest, PacketDownlinkAckNackCarriesSsnBitmapAndChannelRequest) {
  Establish();
  Pdch({Whole(0, 0), Whole(2, 40, true, 8, 1)});
  ASSERT_EQ(g_Tx.size(), 1u);
  const t_pack_tx_PDCH_req& r = g_Tx[0];
  EXPECT_EQ(TxData(r), AckNack(0, 3, 0b101));  // BSN 1 missing
  EXPECT_EQ(r.s_Header.v_queue_id, 7);
  EXPECT_EQ(r.s_Header.v_message_id, 0);
  EXPECT_EQ(r.s_Header.s_FsmHeader.v_OperationType, MP_pack_tx_PDCH_req);
  EXPECT_EQ(r.exec_time.tdma_frame, 26);
  // 92 bits are 11 octets and 4 bits, the place where the coded fields end.
  EXPECT_EQ(r.pdu_up.pacch_nb.byte_offset, 11);
  EXPECT_EQ(r.pdu_up.pacch_nb.bit_offset, 4);
  EXPECT_EQ(r.pdu_up.pacch_nb.priority, 0);

  // The request gives mode, priority, peak and type in that order, then the count with its high
  // octet first. The message codes peak before priority and mode, so the fields are not copied
  // straight through.
  Inject(RAL_DW_TBF_CHANNEL_REQUEST_IND, {0, 1, 9, 1, 0x01, 0x23, 0, 0}, PROCESS_MAC);
  // This block fills the gap: the SSN stays 3 and the bitmap turns from 101 to 111.
  Pdch({Whole(1, 20, true, 39, 0)});
  ASSERT_EQ(g_Tx.size(), 2u);
  EXPECT_EQ(TxData(g_Tx[1]), AckNack(0, 3, 0b111, true, 9, 1, 0, 1, 0x123));
  EXPECT_EQ(g_Tx[1].s_Header.v_message_id, 1);
  // With the channel request the fields end at 92 + 24 = 116 bits, which is 14 octets and 4 bits.
  EXPECT_EQ(g_Tx[1].pdu_up.pacch_nb.byte_offset, 14);
  EXPECT_EQ(g_Tx[1].pdu_up.pacch_nb.priority, 1);
  // The channel request is answered only when the message carrying it has been sent.
  TxCnf(g_Tx[1]);
  EXPECT_EQ(Of(RAL_DW_TBF_CHANNEL_REQUEST_RSP).size(), 1u);
}

TEST_F(RldDataTest, ChannelRequestAfterTheFinalAcknowledgementResendsIt) {
  Establish();
  Pdch({Data(0, Cat({{Li(19, 0, 1)}, Seq(0, 19)}), 0, false, true, true, 0)});
  ASSERT_EQ(g_Tx.size(), 1u);
  EXPECT_EQ(TxData(g_Tx[0]), AckNack(1, 1, 1));
  Inject(RAL_DW_TBF_CHANNEL_REQUEST_IND, {1, 2, 3, 0, 0x0F, 0xFF, 0, 0}, PROCESS_MAC);
  ASSERT_EQ(g_Tx.size(), 2u);
  EXPECT_EQ(TxData(g_Tx[1]), AckNack(1, 1, 1, true, 3, 2, 1, 0, 0x0FFF));
  // The message is built again with the request added but keeps the frame reserved by the poll,
  // since no new poll has come.
  EXPECT_EQ(g_Tx[1].exec_time.tdma_frame, g_Tx[0].exec_time.tdma_frame);
  TxCnf(g_Tx[1]);
  EXPECT_EQ(Of(RAL_DW_TBF_CHANNEL_REQUEST_RSP).size(), 1u);
  // Only the second request is confirmed, and the release must follow once, not once for each
  // copy.
  EXPECT_EQ(Of(RAL_DW_TBF_RELEASE_REQ).size(), 1u);
}

TEST_F(RldDataTest, PolledFinalBlockInUnacknowledgedModeGetsAControlAcknowledgement) {
  Establish(kTlli, RLD_MODE_UNACK, 3);
  Pdch({Data(0, Cat({{Li(5, 0, 1)}, Seq(1, 5)}), 0, false, true, true, 2)});
  ASSERT_EQ(g_Tx.size(), 1u);
  // The fields take 8 + 6 + 32 + 2 = 48 bits, so the acknowledgement value sits in the two lowest
  // bits of octet 5.
  const Bytes want = Bits().Put(0x40, 8).Put(1, 6).Put(kTlli, 32).Put(3, 2).Pad(23);
  EXPECT_EQ(TxData(g_Tx[0]), want);
  EXPECT_EQ(g_Tx[0].s_Header.v_queue_id, 9);
  EXPECT_EQ(g_Tx[0].pdu_up.pacch_nb.type, 0);
  ASSERT_EQ(g_Frames.size(), 1u);
  EXPECT_FALSE(g_Frames[0].ack);
  TxCnf(g_Tx[0]);
  ASSERT_EQ(Of(RAL_DW_TBF_RELEASE_REQ).size(), 2u);
  EXPECT_EQ(Of(RAL_DW_TBF_RELEASE_REQ)[0].body[0], 3);
}

TEST_F(RldDataTest, UnacknowledgedBlockAheadOfVqIsPrecededByZeroBlocks) {
  Establish(kTlli, RLD_MODE_UNACK);
  // BSN 0 fills its whole CS-2 block with 30 octets and leaves the frame open.
  Pdch({Data(0, Seq(1, 30), 1, true)});
  Pdch({Data(3, Cat({{Li(5, 0, 1)}, Seq(100, 5)}), 1, false)});
  ASSERT_EQ(g_Frames.size(), 1u);
  // BSN 1 and 2 are missing, and each is replaced by 30 zero octets so that later octets keep
  // their position: 30 + 60 + 5 = 95.
  EXPECT_EQ(g_Frames[0].data, Cat({Seq(1, 30), Bytes(60, 0), Seq(100, 5)}));
  EXPECT_EQ(v_rld_Vq, 4);
}

TEST_F(RldDataTest, LengthIndicatorsCutFrames) {
  struct Case {
    const char* what;
    std::vector<Blk> blocks;  // consecutive BSNs from 0, CS-1
    std::vector<Bytes> frames;
  };
  // M 1 says that another frame starts after the one just cut, and E 1 that data follows instead
  // of a further length octet. In the (1, 0) case, two length octets leave 18 octets: 3 and 4
  // belong to frames and the other 11 are filler.
  const Case ka_Cases[] = {
      {"LI 0 with (0, 1) continues the frame",
       {Data(0, Cat({{Li(0, 0, 1)}, Seq(0, 19)}), 0, false), Data(1, Cat({{Li(5, 0, 1)}, Seq(50, 5)}), 0, false)},
       {Cat({Seq(0, 19), Seq(50, 5)})}},
      {"(1, 1) ends one and starts another",
       {Data(0, Cat({{Li(4, 1, 1)}, Seq(0, 19)}), 0, false), Data(1, Cat({{Li(3, 0, 1)}, Seq(50, 19)}), 0, false)},
       {Seq(0, 4), Cat({Seq(4, 15), Seq(50, 3)})}},
      {"(1, 0) then (0, 1)",
       {Data(0, Cat({{Li(3, 1, 0), Li(4, 0, 1)}, Seq(0, 18)}), 0, false)},
       {Seq(0, 3), Seq(3, 4)}},
      {"a whole block with the final bit ends the frame",
       {Data(0, Seq(0, 20), 0, true), Data(1, Seq(20, 20), 0, true, true)},
       {Seq(0, 40)}},
      {"(1, 1) in the final block ends the new frame too",
       {Data(0, Cat({{Li(2, 1, 1)}, Seq(0, 19)}), 0, false, true)},
       {Seq(0, 2), Seq(2, 17)}},
  };
  for (const Case& c : ka_Cases) {
    g_Frames.clear();
    Establish();
    Pdch(c.blocks);
    ASSERT_EQ(g_Frames.size(), c.frames.size()) << c.what;
    for (size_t i = 0; i < c.frames.size(); ++i) EXPECT_EQ(g_Frames[i].data, c.frames[i]) << c.what << " " << i;
    // Ending the TBF lets the next case start again from BSN 0, and an open frame left behind
    // would show up in the held count.
    Inject(RAL_DW_TBF_RELEASE_CNF, {}, PROCESS_MAC);
    EXPECT_EQ(Held(), held_at_start) << c.what;
  }
}

TEST_F(RldDataTest, FrameOfTheMaximumIsDeliveredAndALongerOneDroppedToItsEnd) {
  Establish();
  auto frame = [](u8 first_bsn, u16 len, std::vector<std::vector<Blk>>& out) {
    u8 bsn = first_bsn;
    std::vector<Blk> ind;
    u16 left = len;
    // A CS-4 block takes 50 octets, or 49 beside a length octet. 769 gives 15 full blocks and a
    // rest of 19. Lengths divisible by 50 do not fit this helper: the last block would have a
    // length of 0, which continues the frame.
    while (left > 49) {
      ind.push_back(Data(bsn++, Bytes(50, static_cast<u8>(left)), 3, true));
      left = static_cast<u16>(left - 50);
      // An indication takes four blocks here. The clear puts the moved-from vector back into a
      // known empty state before it is filled again.
      if (ind.size() == 4) out.push_back(std::move(ind)), ind.clear();
    }
    ind.push_back(Data(bsn++, Cat({{Li(static_cast<u8>(left), 0, 1)}, Bytes(left, 0xEE)}), 3, false));
    out.push_back(std::move(ind));
    return bsn;
  };
  std::vector<std::vector<Blk>> inds;
  u8 bsn = frame(0, 769, inds);
  bsn = frame(bsn, 770, inds);
  frame(bsn, 30, inds);
  for (const auto& i : inds) Pdch(i);
  // The frame of 770 octets is one too long and is lost alone. The 30-octet frame behind it shows
  // that dropping stops at the end of the long one.
  ASSERT_EQ(g_Frames.size(), 2u);
  EXPECT_EQ(g_Frames[0].length, 769);
  EXPECT_EQ(g_Frames[0].data.size(), 769u);
  EXPECT_EQ(g_Frames[1].length, 30);
  EXPECT_TRUE(HasGd(RLD_GD_TOO_LONG));
  EXPECT_EQ(Held(), held_at_start);
}

TEST_F(RldDataTest, InvalidLengthIndicatorChainsAreReportedAcknowledgedAndDropped) {
  struct Case {
    const char* what;
    Blk block;
  };
  // After one length octet a CS-1 block has 19 octets left, so 20 is too long; after two it has
  // 18, and 10 + 9 = 19 does not fit. A CS-4 block has 49 left, so 50 is refused.
  const Case ka_Cases[] = {
      {"LI beyond the data", Data(0, {Li(20, 0, 1)}, 0, false, false, true)},
      {"LIs adding up beyond the data", Data(0, {Li(10, 1, 0), Li(9, 0, 1)}, 0, false, false, true)},
      {"a chain through the whole block", Data(0, Bytes(20, Li(0, 1, 0)), 0, false, false, true)},
      {"(M, E) = (0, 0)", Data(0, {Li(3, 0, 0)}, 0, false, false, true)},
      {"(0, 0) after (1, 0)", Data(0, {Li(3, 1, 0), Li(3, 0, 0)}, 0, false, false, true)},
      {"CS-4 LI of 50", Data(0, {Li(50, 0, 1)}, 3, false, false, true)},
  };
  for (u8 mode : {RLD_MODE_ACK, RLD_MODE_UNACK}) {
    for (const Case& c : ka_Cases) {
      din3_GdClearReports();
      g_Tx.clear();
      Establish(kTlli, mode);
      // This block opens a frame, so the bad block also has to get rid of a partly built one.
      Pdch({Data(0, Seq(0, 20), 0, true)});
      Blk k = c.block;
      // The third header octet holds the BSN above the E bit. The cases are built with BSN 0 and
      // have to be renumbered, or they would count as repeats of the block just sent.
      k.data[2] = static_cast<u8>(1 << 1);  // BSN 1, E = 0
      Pdch({k});
      EXPECT_TRUE(HasGd(RLD_GD_BAD_BLOCK)) << c.what;
      EXPECT_EQ(din3_GdReportCount(), 1u) << c.what;
      EXPECT_EQ(g_Tx.size(), 1u) << c.what << ": the poll is answered";
      EXPECT_TRUE(g_Frames.empty()) << c.what;
      Inject(RAL_DW_TBF_RELEASE_CNF, {}, PROCESS_MAC);
      EXPECT_EQ(Held(), held_at_start) << c.what;
    }
  }
}

TEST_F(RldDataTest, WithoutBufferEverySegmentIsDroppedAndReported) {
  Establish();
  // Taking every buffer of the frame size empties the pool; the loop relies on the call returning
  // null then.
  std::vector<void*> taken;
  while (void* p = dmm0_4GetMemoryNoTrap(25, 0xFF, 769 + 53)) taken.push_back(p);
  ASSERT_FALSE(taken.empty());
  Pdch({Whole(0, 0), Whole(1, 20)});
  EXPECT_TRUE(g_Frames.empty());
  u32 n = 0;
  for (u32 i = 0; i < din3_GdReportCount(); ++i) n += din3_GdReport(i).v_Code == RLD_GD_NO_BUFFER;
  // One report is due for each of the two segments, not one for the whole shortage.
  EXPECT_EQ(n, 2u);
  for (void* p : taken) dmm0_5ReleaseMemory(p);
  // BSN 2 is delivered at once, so V(Q) has moved past the two lost blocks; otherwise it would be
  // stored behind them.
  Pdch({Whole(2, 40)});
  ASSERT_EQ(g_Frames.size(), 1u);
  EXPECT_EQ(g_Frames[0].data, Seq(40, 19));
}

// A frame whose first segment found no buffer is dropped to its end, even
// when the pool has room again for its later segments.
TEST_F(RldDataTest, WithoutBufferForItsStartAFrameIsDroppedToItsEnd) {
  Establish();
  std::vector<void*> taken;
  while (void* p = dmm0_4GetMemoryNoTrap(25, 0xFF, 769 + 53)) taken.push_back(p);
  // The pool is empty just for this first segment, and the buffers return before the frame's end
  // arrives.
  Pdch({Data(0, Seq(0, 20), 0, true)});
  for (void* p : taken) dmm0_5ReleaseMemory(p);
  // The frame's end, then a whole frame in the same block.
  Pdch({Data(1, Cat({{Li(5, 1, 0), Li(13, 0, 1)}, Seq(100, 18)}), 0, false)});
  ASSERT_EQ(g_Frames.size(), 1u);
  // The first 5 of the 18 octets end the lost frame and are skipped, so the next frame starts at
  // 105.
  EXPECT_EQ(g_Frames[0].data, Seq(105, 13));
  EXPECT_TRUE(HasGd(RLD_GD_NO_BUFFER));
  EXPECT_EQ(Held(), held_at_start);
}

TEST_F(RldDataTest, DataOutsideATbfAndPayloadType3AreReportedAndFreed) {
  Pdch({Whole(0, 0)});
  EXPECT_TRUE(HasGd(RLD_GD_DATA_IN_IDLE));
  Establish();
  Blk k = Whole(0, 0);
  // The payload type is in the top two bits of the first octet, and setting both gives 3.
  k.data[0] |= 0xC0;
  Blk bad = Whole(0, 0);
  bad.bfi = 1;
  Pdch({k, bad});
  EXPECT_TRUE(HasGd(RLD_GD_PAYLOAD_3));
  EXPECT_TRUE(g_Frames.empty());
  EXPECT_EQ(Held(), held_at_start);
}

}  // namespace

// Trace records: each PDCH indication (101) and PCCCH block (102) with, per
// block, its quarter bit, tfi_bfi, full_pccch, coding scheme and header;
// a coding scheme that differs from the slot's or the previous control
// block's (88: previous, new).
TEST_F(RldDataTest, ReceivedBlocksAndCodingSchemeChangesAreTraced) {
  Establish();
  // This local Of hides the fixture's function of that name: it picks trace records by code, not
  // primitives.
  auto Of = [](u8 code) {
    std::vector<Bytes> v;
    for (const TraceRecord& t : g_Traces)
      if (t.process == PROCESS_RLD && t.code == code) v.push_back(t.data);
    return v;
  };
  Blk a = Data(0, Seq(0, 20), 0, true), b = Data(1, Seq(20, 30), 1, true);
  a.qb = 1250;
  b.qb = 1875;
  b.full_pccch = 1;
  Pdch({a, b});
  ASSERT_EQ(Of(RLD_TRACE_PDCH).size(), 1u);
  // Each block takes eight octets, with the quarter bit high octet first: 1250 is 0x04E2 and 1875
  // is 0x0753.
  EXPECT_EQ(Of(RLD_TRACE_PDCH)[0], Cat({{0x04, 0xE2, 0, 0, 0}, Bytes(a.data.begin(), a.data.begin() + 3),
                                        {0x07, 0x53, 0, 1, 1}, Bytes(b.data.begin(), b.data.begin() + 3)}));
  // 255 stands for no previous scheme. The second block gives 255 and not 0, so each slot is
  // compared with its own history.
  EXPECT_EQ(Of(RLD_TRACE_CS), (std::vector<Bytes>{{255, 0}, {255, 1}}));
  g_Traces.clear();
  // The second slot now gets CS-1: one change.
  Pdch({Data(2, Seq(0, 20), 0, true), Data(3, Seq(0, 20), 0, true)});
  EXPECT_EQ(Of(RLD_TRACE_PDCH)[0].size(), 2u * RLD_TRACE_BLOCK);
  EXPECT_EQ(Of(RLD_TRACE_CS), (std::vector<Bytes>{{1, 0}}));
  g_Traces.clear();
  Blk c = Ctrl({0x94});  // packet downlink dummy control block
  c.qb = 625;
  Pccch(c);
  Pccch(c);
  ASSERT_EQ(Of(RLD_TRACE_PCCCH).size(), 2u);
  EXPECT_EQ(Of(RLD_TRACE_PCCCH)[0], Cat({{0x02, 0x71, 0, 0, 0}, Bytes(c.data.begin(), c.data.begin() + 3)}));
  // The equal second block adds no change, and the 255 shows that control blocks keep a history
  // apart from the data slots.
  EXPECT_EQ(Of(RLD_TRACE_CS), (std::vector<Bytes>{{255, 0}}));
  EXPECT_TRUE(Of(RLD_TRACE_LOOPED).empty());
}
