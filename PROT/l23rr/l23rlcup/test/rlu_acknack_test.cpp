// Packet Uplink Ack/Nack: decoding, contention resolution, the window,
// resends, coding scheme changes, the final acknowledgement.
#include <gtest/gtest.h>

#include "rlutest.h"

namespace rlutest {
namespace {

using RluAckNackTest = RluTest;

// Sets only the outermost bits of the bitmap, so that a shifted or reversed copy would show.
TEST_F(RluAckNackTest, DecodesTheMessageAndRefusesBrokenOnes) {
  AckNack a{.ssn = 17, .bitmap = 0x8000000000000001ull, .final = true, .cs = 2, .with_tlli = true, .ta = true};
  Bytes m = AckNackMessage(a);
  t_rlu_PacketUplinkAckNack d;
  ASSERT_EQ(rlu26_01DecodePacketUplinkAckNack(m.data(), static_cast<u8>(m.size()), 0, &d), 1);
  EXPECT_EQ(d.v_UplinkTfi, kTfi);
  EXPECT_EQ(d.v_ChannelCodingCommand, 2);
  EXPECT_EQ(d.v_FinalAckIndication, 1);
  EXPECT_EQ(d.v_StartingSequenceNumber, 17);
  // The first octet holds the oldest blocks: with SSN 17 the last bit of the last octet stands for
  // BSN 16, and the top bit of the first for SSN-64, modulo 128.
  EXPECT_EQ(d.a_ReceivedBlockBitmap[0], 0x80);
  EXPECT_EQ(d.a_ReceivedBlockBitmap[7], 0x01);
  EXPECT_TRUE(d.v_ContResolPresent);
  EXPECT_EQ(d.v_ContentionResolutionTlli, kTlli);
  EXPECT_TRUE(d.v_TimingAdvPresent);
  EXPECT_EQ(d.s_TimingAdvance.v_TimingAdvValue, 5);
  EXPECT_FALSE(d.v_FixedAllocParamPresent);
  // Cut inside the bitmap, or the escape form.
  EXPECT_EQ(rlu26_01DecodePacketUplinkAckNack(m.data(), 8, 0, &d), 0);
  m[1] |= 1 << 0;  // the bit after the TFI
  EXPECT_EQ(rlu26_01DecodePacketUplinkAckNack(m.data(), static_cast<u8>(m.size()), 0, &d), 0);
}

TEST_F(RluAckNackTest, StartingTimes) {
  EXPECT_EQ(rlu26_RelativeStart(100, 2), 113);
  // Frame numbers wrap at 42432: 42443 becomes 11.
  EXPECT_EQ(rlu26_RelativeStart(42430, 2), (42430 + 13) % 42432);
  // With 0xFFFF in place of a frame number the offset comes back as it is, with no multiplication
  // or wrap.
  EXPECT_EQ(rlu26_RelativeStart(0xFFFF, 7), 7);
  Bits w;
  w.Put(0, 1).Put(3, 5).Put(10, 6).Put(4, 5);  // absolute T1' 3, T3 10, T2 4
  const Bytes m = w.Pad(4);
  u32 off = 0;
  // T3 - T2 is 6, giving 306 + 10 + 3978 = 4294; check: 4294 mod 51 is 10 and mod 26 is 4. The
  // offset moves by 1 + 5 + 6 + 5 = 17 bits.
  EXPECT_EQ(rlu26_06DecodeStartingTime(m.data(), 4, &off, 0), 51 * 6 + 10 + 1326 * 3);
  EXPECT_EQ(off, 17u);
}

TEST_F(RluAckNackTest, ContentionResolvedByOwnTlliRebuildsBlocksWithoutIt) {
  Inject(RLM_UP_UPDATE_CONFIG_REQ, {0xC1, 0x23, 0x45, 0x67}, PROCESS_RR);
  EXPECT_EQ(g_TlliUpdates, 1u);
  ASSERT_EQ(Of(RLL_UPDATE_TX_TLLI_REQ).size(), 1u);
  Data(100);
  EstablishCnf({});
  EXPECT_STREQ(Name(), "s_rlu_ContentionResolution");
  ASSERT_EQ(g_Sent.size(), 6u);
  for (const TxBlock& b : g_Sent) EXPECT_TRUE(b.Tlli());
  L1Cnf(2);
  // Bit 0 of the bitmap stands for SSN-1, so 3 acknowledges BSN 1 and BSN 0, the two blocks layer
  // 1 has confirmed.
  Ack({.ssn = 2, .bitmap = 3, .with_tlli = true, .fn = 1100});
  EXPECT_EQ(g_Clears, 1u);  // the four waiting blocks carry the TLLI
  ASSERT_EQ(Of(RAL_UP_UPLINK_ACKNACK_REQ).size(), 1u);
  const Bytes r = Of(RAL_UP_UPLINK_ACKNACK_REQ)[0].body;
  EXPECT_EQ(r[r.size() - 4], 0);  // purpose: the acknowledgement that resolved contention
  EXPECT_STREQ(Name(), "s_rlu_ClearL1sBuffer");
  const size_t before = g_Sent.size();
  L1Clear();
  ASSERT_GT(g_Sent.size(), before);
  // Without the TLLI a block has room for four more octets, so the waiting blocks cannot just be
  // patched: the data is cut again from the first block not yet sent.
  EXPECT_FALSE(g_Sent[before].Tlli());
  EXPECT_EQ(g_Sent[before].Bsn(), 2);
  // The test data counts upwards from 0, so the first octet tells the position in the frame:
  // blocks 0 and 1 took 2 * 16 = 32 octets.
  EXPECT_EQ(Payload(g_Sent[before])[0], 32);  // 16 octets in each TLLI block
  EXPECT_STREQ(Name(), "s_rlu_CountdownProcedure");
}

// A foreign TLLI means that the network answered another mobile, so the bitmap must not count as
// an acknowledgement of our data. The release carries 5, where a TBF that ended normally carries
// 0, and MAC gets no Ack/Nack report.
TEST_F(RluAckNackTest, AnotherMobilesTlliEndsTheAttempt) {
  Data(100);
  EstablishCnf({.estab_type = 0});
  L1Cnf(2);
  Ack({.ssn = 2, .bitmap = 3, .with_tlli = true, .tlli = kOtherTlli});
  EXPECT_STREQ(Name(), "s_rlu_TbfForbidden");
  ASSERT_EQ(Of(RAL_UP_TBF_RELEASE_REQ).size(), 1u);
  EXPECT_EQ(Of(RAL_UP_TBF_RELEASE_REQ)[0].body[0], 5);
  EXPECT_TRUE(Of(RAL_UP_UPLINK_ACKNACK_REQ).empty());
  EXPECT_TRUE(g_FlushCnf.empty());  // the frame waits for the next TBF
  EXPECT_FALSE(rlu21_36IsBufferEmpty());
}

// Resolved TBF, blocks 0 to 5 sent at frame 1000 (one timeslot: 9, 5, 1
// frames before the confirmation).
class RluWindowTest : public RluTest {
 protected:
  void SetUp() override {
    RluTest::SetUp();
    Data(300);
    // Contention is already resolved, so the blocks carry no TLLI and an Ack/Nack without one is
    // accepted.
    EstablishCnf({.bs_cv_max = 6, .contention = 1});
    L1Cnf(6, 1000);
  }
};

TEST_F(RluWindowTest, UnacknowledgedBlocksAreResentOnlyOnceOldEnough) {
  // Block 5 was sent at frame 999: 19 frames before 1018, 20 before 1019.
  Ack({.ssn = 6, .bitmap = 0b111110, .fn = 1018});
  // The clear bit for block 5 is ignored while the network may not have had time to report on it:
  // the block stays pending instead of becoming a resend candidate. Blocks 0 to 4 are acknowledged
  // all the same, which moves V(A) to 5.
  EXPECT_EQ(a_rlu_Vb[5], RLU_VB_PENDING);
  EXPECT_EQ(s_rlu_BlockBufferMngt.v_VaBsn, 5);
  const size_t before = g_Sent.size();
  Ack({.ssn = 6, .bitmap = 0b111110, .fn = 1019});
  EXPECT_EQ(g_Clears, 1u);  // layer 1 is cleared so that block 5 goes first
  L1Clear();
  ASSERT_GT(g_Sent.size(), before);
  EXPECT_EQ(g_Sent[before].Bsn(), 5);
}

// The message would acknowledge all six blocks and end the TBF, so using even part of a broken
// copy would show in V(A), the final flag, the blocks sent or the messages posted.
TEST_F(RluWindowTest, BrokenMessagesChangeNothing) {
  const Bytes m = AckNackMessage({.ssn = 6, .bitmap = 0x3F, .final = true, .fn = 1100});
  const size_t sent = g_Sent.size(), msgs = got.size();
  for (u8 n : {u8{0}, u8{1}, u8{5}, u8{11}}) {
    rlu26_00AnalysePacketUplinkAckNack(m.data(), 1100, n);  // cut inside the bitmap
    Run();
  }
  const Bytes tlli = AckNackMessage({.ssn = 6, .bitmap = 0x3F, .final = true, .with_tlli = true});
  rlu26_00AnalysePacketUplinkAckNack(tlli.data(), 1100, 13);  // cut inside the TLLI
  Run();
  Bytes escape = m;
  escape[1] |= 1;  // the message escape
  rlu26_00AnalysePacketUplinkAckNack(escape.data(), 1100, static_cast<u8>(escape.size()));
  Run();
  EXPECT_EQ(s_rlu_BlockBufferMngt.v_VaBsn, 0);
  EXPECT_FALSE(s_rlu_TbfMngt.v_FinalAckReceived);
  EXPECT_EQ(g_Sent.size(), sent);
  EXPECT_EQ(got.size(), msgs);
  EXPECT_EQ(g_Clears, 0u);
}

TEST_F(RluWindowTest, ModifyIndicationWithANewCodingSchemeClearsLayer1) {
  // The fourth octet, 0xC0, allocates two timeslots, at six blocks each in layer 1.
  Inject(RAL_UP_TBF_MODIFY_IND, {2, kTfi, 0, 0xC0, 0xFF, 0xFF, 0, 0});
  EXPECT_EQ(g_Clears, 1u);
  EXPECT_STREQ(Name(), "s_rlu_ClearL1sBuffer");
  EXPECT_EQ(s_rlu_TbfMngt.v_L1sBufferSize, 12);  // two timeslots now
  const u8 vs = s_rlu_BlockBufferMngt.v_VsBsn;
  const size_t before = g_Sent.size();
  L1Clear();
  ASSERT_GT(g_Sent.size(), before);
  // V(S) stands at the first block layer 1 has not confirmed as sent. Clearing drops the blocks
  // waiting there, so rebuilding must restart at V(S) or their BSNs would be skipped.
  EXPECT_EQ(g_Sent[before].Bsn(), vs);
  EXPECT_EQ(g_Sent[before].cs, 2);
  EXPECT_STRNE(Name(), "s_rlu_ClearL1sBuffer");
}

TEST_F(RluWindowTest, VaStopsAtTheFirstBlockNotAcknowledged) {
  // With SSN 6, bit 1 is BSN 4. Block 5 is acknowledged out of order, but V(A) cannot pass 4, or
  // the missing block would leave the window without being resent. At frame 1100 block 4 is old
  // enough to be marked for resending.
  Ack({.ssn = 6, .bitmap = 0b111101, .fn = 1100});  // SSN-1 acknowledged, SSN-2 not
  EXPECT_LE(s_rlu_BlockBufferMngt.v_VaBsn, 4);
  EXPECT_EQ(s_rlu_BlockBufferMngt.v_VaBsn, 4);
  EXPECT_EQ(a_rlu_Vb[4], RLU_VB_NACK);
  EXPECT_EQ(a_rlu_Vb[5], RLU_VB_ACKED);
}

TEST_F(RluWindowTest, CodingSchemeChangeRebuildsTheBlocksWaitingInLayer1) {
  ASSERT_EQ(g_L1Queue.size(), 6u);  // six more, built after the first confirmation
  const u8 vs = s_rlu_BlockBufferMngt.v_VsBsn;
  // Acknowledges the six blocks already sent, so that nothing old needs resending and the first
  // block after the clear is a new one.
  Ack({.ssn = vs, .bitmap = 0x3F, .cs = 1, .fn = 1100});
  EXPECT_EQ(g_Clears, 1u);
  EXPECT_EQ(s_rlu_TbfMngt.v_DataCs, 1);
  EXPECT_STREQ(Name(), "s_rlu_ClearL1sBuffer");
  const size_t before = g_Sent.size();
  L1Clear();
  ASSERT_GT(g_Sent.size(), before);
  EXPECT_EQ(g_Sent[before].Bsn(), vs);
  EXPECT_EQ(g_Sent[before].cs, 1);
  // Coding scheme values count from 0, so 1 is CS-2, with 34 octets handed to layer 1.
  EXPECT_EQ(g_Sent[before].data.size(), 34u);
}

TEST_F(RluAckNackTest, FinalAcknowledgementConfirmsFramesOnceAndReleases) {
  u8* f1 = Data(30);
  Data(15);
  EstablishCnf({.contention = 1});
  // Block 0 takes 20 octets of the first frame; block 1 its last 10, a length indicator and 9
  // octets of the second; block 2 the remaining 6. Pending blocks may be repeated after these.
  ASSERT_GE(g_Sent.size(), 3u);
  L1Cnf(3, 1000);
  // LLC is told as soon as layer 1 has sent a frame's last block, not when the network
  // acknowledges it. The final Ack/Nack must therefore add no second confirmation, as checked
  // again below.
  EXPECT_EQ(g_DataCnf.size(), 2u);
  EXPECT_EQ(g_DataCnf[0], f1);
  EXPECT_STREQ(Name(), "s_rlu_CountdownProcedure");
  Ack({.ssn = 3, .bitmap = 7, .final = true, .fn = 1100});
  AfterFinal();
  ASSERT_EQ(Of(RAL_UP_TBF_RELEASE_REQ).size(), 1u);
  EXPECT_EQ(Of(RAL_UP_TBF_RELEASE_REQ)[0].body[0], 0);
  EXPECT_STREQ(Name(), "s_rlu_TbfForbidden");
  EXPECT_EQ(g_DataCnf.size(), 2u);
  EXPECT_TRUE(rlu21_36IsBufferEmpty());
  EXPECT_EQ(Held(), held_at_start);
}

// When LLC does not free a frame on confirmation, RLU still needs its octets for possible resends.
// The pointer waits in the release buffer until both blocks of the frame, 20 and 10 octets, are
// acknowledged.
TEST_F(RluAckNackTest, FramesLlcKeepsAreFreedWhenThePeerAcknowledges) {
  g_DataCnfFrees = false;
  Data(30);
  EstablishCnf({.contention = 1});
  L1Cnf(2, 1000);
  EXPECT_EQ(g_DataCnf.size(), 1u);
  EXPECT_NE(s_rlu_LlcPointerToReleaseBuffer.p_First, nullptr);
  Ack({.ssn = 2, .bitmap = 3, .fn = 1100});
  EXPECT_EQ(s_rlu_LlcPointerToReleaseBuffer.p_First, nullptr);
}

TEST_F(RluAckNackTest, UnacknowledgedModeSendsTheLastBlockAtMostFourTimes) {
  Unit(15);
  EstablishCnf({.contention = 1});
  ASSERT_EQ(g_Sent.size(), 1u);
  EXPECT_EQ(g_Sent[0].Cv(), 0);
  L1Cnf(1, 1000);
  // Six rounds give more occasions than the limit allows: the first sending and three repeats make
  // four, all of BSN 0, since no new data follows.
  for (int i = 0; i < 6; ++i) {
    Ack({.ssn = 1, .fn = static_cast<u16>(1100 + 10 * i)});
    L1Cnf(1, static_cast<u16>(1105 + 10 * i));
  }
  EXPECT_EQ(g_Sent.size(), 4u);
  for (const TxBlock& b : g_Sent) EXPECT_EQ(b.Bsn(), 0);
}

}  // namespace
}  // namespace rlutest
