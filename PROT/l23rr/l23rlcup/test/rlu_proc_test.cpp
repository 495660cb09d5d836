// The process: establishment, access retries, contention, MAC's release,
// flushes, timers, test mode A.
#include <gtest/gtest.h>

#include "rlutest.h"

namespace rlutest {
namespace {

using RluProcTest = RluTest;

// Only the frame that finds the process idle triggers a request. The second frame joins the queue
// while the answer is awaited, so there is still one request and its octet count covers the first
// frame alone.
TEST_F(RluProcTest, FirstFrameAsksForATbfWithItsOctets) {
  Inject(RLM_UP_UPDATE_CONFIG_REQ, {0xC1, 0x23, 0x45, 0x67}, PROCESS_RR);
  Data(40, 2, 3);
  EXPECT_STREQ(Name(), "s_rlu_WaitEstablishment");
  Data(10, 2, 3);
  ASSERT_EQ(Of(RAL_UP_TBF_ESTABLISH_REQ).size(), 1u);
  const Bytes r = Of(RAL_UP_TBF_ESTABLISH_REQ)[0].body;
  // The octet count is 16 bits, high octet first: 0, 41. A frame of 40 counts as 41, since each
  // one is reckoned with one octet more than its length.
  EXPECT_EQ(r, (Bytes{RLU_CAUSE_MM, 0, 1, 3, 0xC1, 0x23, 0x45, 0x67, 0, 41, 1, 0}));
  // The running total does include the later frame: 41 + (10 + 1) = 52.
  EXPECT_EQ(s_rlu_ResourceMngt.v_NbOctetNeeded, 41 + 11);
}

TEST_F(RluProcTest, AccessRejects) {
  struct {
    u8 cause;
    bool type_approval;
    int retries;   // requests sent again before giving up
    const t_OperationDescriptor* end;
    u8 status;     // GRR_STATUS_IND, 255 none
  } cases[] = {
      {0x24, false, 3, s_rlu_UplinkIdle, 0},
      {0x21, true, 0, s_rlu_UplinkIdle, 0},
      {0x21, false, 4, s_rlu_UplinkIdle, 0},
      {0x00, false, 0, s_rlu_UplinkIdle, 1},
      {0x40, false, 0, s_rlu_TbfForbidden, 0},
  };
  // The rows share one process, each starting from the state the previous one left. The row ending
  // in s_rlu_TbfForbidden therefore has to stay last, because nothing here brings the process back
  // to idle for another Data.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "cause " << int(c.cause));
    got.clear();
    g_FlushCnf.clear();
    g_TypeApproval = c.type_approval;
    Data(30);
    int rejects = 0;
    // The bound of 10 ends the loop if the process never stops retrying; the check on rejects
    // below then fails.
    while (State() == s_rlu_WaitEstablishment && rejects < 10) {
      Reject(c.cause);
      ++rejects;
    }
    // Each reject but the last sends the request again. Cause 0x24 gives 1 + 3 = 4 requests and 4
    // rejects.
    EXPECT_EQ(Of(RAL_UP_TBF_ESTABLISH_REQ).size(), size_t(1 + c.retries));
    EXPECT_EQ(rejects, c.retries + 1);
    EXPECT_EQ(State(), c.end);
    ASSERT_EQ(Of(GRR_STATUS_IND).size(), 1u);
    EXPECT_EQ(Of(GRR_STATUS_IND)[0].body[0], c.status);
    EXPECT_EQ(g_FlushCnf.size(), 1u);  // the frame given up
  }
  EXPECT_EQ(Held(), held_at_start);
}

// A reject drops the current frame but not the 40 octets still queued, so idle does not imply
// empty buffers. A flush must work in idle too, or that frame would stay held.
TEST_F(RluProcTest, FramesLeftQueuedInIdleCanBeFlushed) {
  Data(30, 0);
  Data(40, 1);
  Reject(0x03);  // gives up the frame being sent only
  EXPECT_STREQ(Name(), "s_rlu_UplinkIdle");
  EXPECT_EQ(g_FlushCnf.size(), 1u);
  EXPECT_FALSE(rlu21_36IsBufferEmpty());
  Inject(GRR_FLUSH_BUFFER_REQ, {RLU_FLUSH_ALL, 0, 0, 0}, PROCESS_LLM);
  EXPECT_EQ(g_FlushCnf.size(), 2u);
  EXPECT_TRUE(rlu21_36IsBufferEmpty());
  EXPECT_EQ(Held(), held_at_start);
}

TEST_F(RluProcTest, ContentionFailsAfterTheFirstTransmissionLimit) {
  // 400 octets at 20 a block need more than 15 blocks, so the limit is reached before the data
  // runs out.
  Data(400);
  EstablishCnf({.bs_cv_max = 2, .estab_type = 0});
  for (int i = 0; i < 10 && State() == s_rlu_ContentionResolution; ++i) L1Cnf(6);
  // N3104's limit is 3 * (BS_CV_MAX + 3) for one timeslot: 3 * (2 + 3) = 15.
  EXPECT_EQ(v_N3104, 15);
  EXPECT_EQ(g_Sent.size(), 15u);  // no first transmission beyond the limit
  EXPECT_STREQ(Name(), "s_rlu_TbfForbidden");
  ASSERT_EQ(Of(RAL_UP_TBF_RELEASE_REQ).size(), 1u);
  EXPECT_EQ(Of(RAL_UP_TBF_RELEASE_REQ)[0].body[0], 5);
  // MAC ready again: a new TBF for the frame, put back whole.
  Inject(RAL_UP_MAC_IS_READY_IND, {0, 0, 0, 0});
  EXPECT_STREQ(Name(), "s_rlu_WaitEstablishment");
  // The count is 400 + 1 again, although 15 blocks of the frame had already gone out.
  EXPECT_EQ(rtk_GetBe16(&Of(RAL_UP_TBF_ESTABLISH_REQ).back().body[8]), 401);
}

// A release from MAC is a graceful end: the frame under way is completed, the following one is
// kept for another TBF, and the response is held back until the network has acknowledged
// everything.
TEST_F(RluProcTest, MacReleaseFinishesTheFrameBeingSentAndAnswersAfterTheFinalAck) {
  Data(300);
  Data(100, 0, 0, 1, 200);
  EstablishCnf({.bs_cv_max = 6, .contention = 1});
  L1Cnf(2, 1000);  // eight blocks built: 160 octets of the first frame
  EXPECT_STREQ(Name(), "s_rlu_UplinkTransfer");
  Inject(RAL_UP_TBF_RELEASE_IND, {});
  EXPECT_STREQ(Name(), "s_rlu_CountdownProcedure");
  // Only the rest of the first frame still counts: 301 - 160 = 141. The queued 100 octets have
  // dropped out of the total.
  EXPECT_EQ(s_rlu_ResourceMngt.v_NbOctetNeeded, 300 - 160 + 1);
  for (int i = 0; i < 6 && !s_rlu_TbfMngt.v_LastBlockSent; ++i) L1Cnf(6, static_cast<u16>(1010 + 10 * i));
  ASSERT_TRUE(s_rlu_TbfMngt.v_LastBlockSent);
  // 301 octets: blocks 0 to 15, CV 0 on the last, none of the second frame.
  const u8 last = s_rlu_TbfMngt.v_BsnOfLastBlock;
  // 15 blocks carry 300 octets and the 301st needs one more, so the BSNs run from 0 to 15.
  EXPECT_EQ(last, 15);
  for (const TxBlock& b : g_Sent) EXPECT_LE(b.Bsn(), last);
  EXPECT_TRUE(Of(RAL_UP_TBF_RELEASE_RSP).empty());
  // SSN 16 with 16 bits set acknowledges BSN 0 to 15, the whole TBF.
  Ack({.ssn = static_cast<u8>(last + 1), .bitmap = 0xFFFF, .final = true, .fn = 1200});
  AfterFinal();
  EXPECT_EQ(Of(RAL_UP_TBF_RELEASE_RSP).size(), 1u);
  // MAC began this release, so it gets a response and no request of the uplink's own.
  EXPECT_TRUE(Of(RAL_UP_TBF_RELEASE_REQ).empty());
  EXPECT_EQ(g_DataCnf.size(), 1u);
  // The second frame asks for the next TBF.
  EXPECT_STREQ(Name(), "s_rlu_WaitEstablishment");
  ASSERT_EQ(Of(RAL_UP_TBF_ESTABLISH_REQ).size(), 2u);
  EXPECT_EQ(rtk_GetBe16(&Of(RAL_UP_TBF_ESTABLISH_REQ)[1].body[8]), 101);
}

// A flush touches the TBF only when it covers the mode of the frame being sent. The first flush
// removes just the queued frame of 50; the second takes the frame under way, which forces a
// release with cause 0.
TEST_F(RluProcTest, FlushOfTheOtherModeLeavesTheTbfRunning) {
  Data(100);
  Unit(50);
  EstablishCnf({.bs_cv_max = 2, .contention = 1});
  EXPECT_STREQ(Name(), "s_rlu_UplinkTransfer");
  Inject(GRR_FLUSH_BUFFER_REQ, {RLU_FLUSH_UNACK, 0, 0, 0}, PROCESS_LLM);
  EXPECT_STREQ(Name(), "s_rlu_UplinkTransfer");
  EXPECT_EQ(g_FlushCnf.size(), 1u);
  EXPECT_TRUE(Of(RAL_UP_TBF_RELEASE_REQ).empty());
  Inject(GRR_FLUSH_BUFFER_REQ, {RLU_FLUSH_ACK, 0, 0, 0}, PROCESS_LLM);
  EXPECT_STREQ(Name(), "s_rlu_TbfForbidden");
  ASSERT_EQ(Of(RAL_UP_TBF_RELEASE_REQ).size(), 1u);
  EXPECT_EQ(Of(RAL_UP_TBF_RELEASE_REQ)[0].body[0], 0);
  EXPECT_EQ(g_FlushCnf.size(), 2u);
}

TEST_F(RluProcTest, T3182WithN3102AtPanDecReleasesForReselection) {
  Data(30);
  EstablishCnf({.pan_dec = 2, .pan_inc = 1, .pan_max = 1, .contention = 1});
  EXPECT_EQ(v_N3102, 8);  // PAN_MAX code 1 after a change of cell
  // Set equal to PAN_DEC, so a single expiry takes the counter down to 2 - 2 = 0 and the release
  // carries cause 4.
  v_N3102 = 2;
  L1Cnf(2, 1000);  // the last block sent: T3182 runs
  ASSERT_TRUE(s_rlu_TbfMngt.v_LastBlockSent);
  Expire();
  ASSERT_EQ(Of(RAL_UP_TBF_RELEASE_REQ).size(), 1u);
  EXPECT_EQ(Of(RAL_UP_TBF_RELEASE_REQ)[0].body[0], 4);
  EXPECT_STREQ(Name(), "s_rlu_TbfForbidden");
}

TEST_F(RluProcTest, T3166AndT3164GiveUpAfterTheirAttempts) {
  Data(400);
  EstablishCnf({});
  L1Cnf(2);  // block 0 sent with contention open: T3166
  Expire();
  // The state is checked only after layer 1 has confirmed that its buffer is clear.
  L1Clear();
  EXPECT_STREQ(Name(), "s_rlu_TbfForbidden");
  EXPECT_EQ(Of(RAL_UP_TBF_RELEASE_REQ).back().body[0], 5);
  EXPECT_EQ(s_rlu_TbfMngt.v_NbEstabAttempt, 1);
  // Each round is a complete new attempt for the same frame. Over all the rounds there must be
  // exactly one access failure, one status and one flushed frame, so giving up is reported once.
  for (int i = 0; i < 4; ++i) {
    Inject(RAL_UP_MAC_IS_READY_IND, {0, 0, 0, 0});
    EstablishCnf({});
    L1Cnf(2);
    Expire();
    L1Clear();
  }
  EXPECT_EQ(Of(RAL_UP_PACKET_ACCESS_FAILURE_REQ).size(), 1u);
  ASSERT_EQ(Of(GRR_STATUS_IND).size(), 1u);
  EXPECT_EQ(g_FlushCnf.size(), 1u);
  EXPECT_EQ(Held(), held_at_start);
}

TEST_F(RluProcTest, AbortByMacPutsFramesBackAndAnswers) {
  Data(100);
  EstablishCnf({.contention = 1});
  Inject(RAL_UP_TBF_ABORT_IND, {1, 0, 0, 0});
  EXPECT_EQ(Of(RAL_UP_TBF_ABORT_RSP).size(), 1u);
  EXPECT_STREQ(Name(), "s_rlu_WaitEstablishment");
  // The count covers the whole frame, 100 + 1, whatever had been built before the abort.
  EXPECT_EQ(rtk_GetBe16(&Of(RAL_UP_TBF_ESTABLISH_REQ).back().body[8]), 101);
  Inject(RAL_UP_TBF_ABORT_IND, {0, 0, 0, 0});  // in W: only the answer
  EXPECT_EQ(Of(RAL_UP_TBF_ABORT_RSP).size(), 2u);
  EXPECT_STREQ(Name(), "s_rlu_WaitEstablishment");
}

TEST_F(RluProcTest, CloseEndedTbfAsksForTheOctetsItLacks) {
  Data(100);
  EstablishCnf({.bs_cv_max = 2, .tbf_type = 1, .contention = 1, .granted = 3});
  // Three blocks of 20 octets carry 60 of the 101 needed, which is why a modify request follows at
  // once.
  EXPECT_EQ(s_rlu_ResourceMngt.v_NbBlockAllowed, 3);
  ASSERT_EQ(Of(RAL_UP_TBF_MODIFY_REQ).size(), 1u);
  const Bytes r = Of(RAL_UP_TBF_MODIFY_REQ)[0].body;
  EXPECT_EQ(rtk_GetBe16(&r[6]), 101);  // 3 blocks of 20 octets hold less
  EXPECT_EQ(r[9], 0);                   // repeat indicator
  // Granted more: no second request while the first is answered.
  Inject(RAL_UP_TBF_MODIFY_CNF, {0, kTfi, 1, 0x80, 0xFF, 0xFF, 0, 10});
  // The new grant replaces the old one: 10, not 3 + 10. Its 200 octets cover the frame.
  EXPECT_EQ(s_rlu_ResourceMngt.v_NbBlockAllowed, 10);
  EXPECT_EQ(Of(RAL_UP_TBF_MODIFY_REQ).size(), 1u);
}

TEST_F(RluProcTest, UnexpectedMessagesAreReported) {
  Inject(RAL_UP_TBF_MODIFY_CNF, Bytes(8, 0));  // ignored in idle
  Inject(RAL_UP_TBF_RELEASE_RSP, {});
  // The report packs the state above bit 16 and the operation below it, so one word tells which
  // message came in which state.
  EXPECT_TRUE(HasGd(RLU_GD_UNEXPECTED | RLU_ST_IDLE << 16 | RAL_UP_TBF_RELEASE_RSP));
  Inject(GRR_DATA_REQ, {0, 0, 0, 0}, PROCESS_LLM);  // no frame
  EXPECT_TRUE(HasGd(RLU_GD_BAD_FRAME));
  EXPECT_STREQ(Name(), "s_rlu_UplinkIdle");
}

TEST_F(RluProcTest, TestModeAQueuesPseudoRandomPdus) {
  rlu25_FillTestPdu();
  EXPECT_EQ(Bytes(a_rlu_TestModePdu, a_rlu_TestModePdu + 8), (Bytes{0xFF, 0x7F, 0x00, 0x20, 0x00, 0x18, 0x00, 0x0A}));
  // A count of 0 means PDUs without end; 30 stops after that many. Both rounds use the same loop
  // and differ only in how it must finish.
  for (u16 n : {u16{0}, u16{30}}) {
    SCOPED_TRACE(n);
    // The first round leaves PDUs queued and a TBF in progress, so the data and the state are both
    // reset before the next.
    rlu00_00Init();
    l3proctest::SetState(PROCESS_RLU, s_rlu_UplinkIdle);
    // The PDU count travels as two octets, high octet first.
    Inject(RAL_UP_TEST_MODE_IND, {static_cast<u8>(n >> 8), static_cast<u8>(n), 0, 0});
    EXPECT_STREQ(Name(), "s_rlu_WaitEstablishment");
    EXPECT_EQ(s_rlu_UnackLlcBuffer.v_NbLlcFrame[1], 20);  // and one current
    EstablishCnf({.contention = 1});
    // The endless case never reaches s_rlu_TbfForbidden, so the bound of 400 is what ends its
    // loop.
    for (int i = 0; i < 400 && State() != s_rlu_TbfForbidden; ++i) {
      L1Cnf(6, static_cast<u16>(i * 10));
      if (s_rlu_TbfMngt.v_LastBlockSent) {
        // The SSN is the current send number and the Ack/Nack is final, so each TBF is closed as
        // soon as its last block is out.
        Ack({.ssn = s_rlu_BlockBufferMngt.v_VsBsn, .final = true});
        AfterFinal();
      }
    }
    if (n == 0) {
      EXPECT_STRNE(Name(), "s_rlu_TbfForbidden");  // without end
      // Frames move from the queue to the sent buffer while they are transmitted. Only the sum of
      // both is constant: 20 queued and one current, topped up as PDUs are finished.
      u32 held = s_rlu_UnackLlcBuffer.v_NbLlcFrame[1];
      void* c;
      for (void* f = RtkTopQueue(&s_rlu_SentLlcBuffer, &c); f != nullptr; f = RtkNextQueue(&c)) ++held;
      EXPECT_EQ(held, 21u);
    } else {
      EXPECT_STREQ(Name(), "s_rlu_TbfForbidden");
      EXPECT_EQ(s_rlu_TestMode.v_NbPduStored, 30);
      EXPECT_EQ(s_rlu_TestMode.v_TestModeARunning, 0);
    }
  }
}

}  // namespace
}  // namespace rlutest
