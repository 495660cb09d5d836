// The frame engine: decoding, building, segmentation and reassembly,
// acknowledgement, substitution, retransmission and the bad input of the
// network and of RR.
#include <gtest/gtest.h>

#include "l1s.h"
#include "l2mtest.h"

namespace {

using namespace l2mtest;

class Frames : public L2mTest {
 protected:
  // An L3 message of n octets 1, 2, 3 ... on SAPI 0.
  static Bytes Message(u8 n) {
    Bytes b{0, n};
    for (u8 i = 1; i <= n; ++i) b.push_back(i);
    return b;
  }
  // A network I frame: N(S), N(R), P, M and its information field.
  static Bytes IFrame(u8 ns, u8 nr, u8 p, u8 m, const Bytes& info) {
    return Cat({{0x03, static_cast<u8>(nr << 5 | p << 4 | ns << 1), static_cast<u8>(info.size() << 2 | m << 1 | 1)},
                info});
  }
};

TEST_F(Frames, DecodingOrderAndCauses) {
  struct Case {
    u8 chan;
    Bytes frame;
    t_l2_frame_type type;
    u8 reason;  // when FRAME_ERROR
  } cases[] = {
      {L2M_SDCCH, {0x03, 0x3F, 0x01}, L2M_SABM, 0},
      {L2M_SDCCH, {0x01, 0x73, 0x51}, L2M_UA, 0},                // L 20
      {L2M_SDCCH, {0x01, 0x73, 0x55}, L2M_FRAME_ERROR, L2M_U_FRAME_ERROR},  // L 21
      {L2M_SACCH, {0x01, 0x73, 0x4D}, L2M_FRAME_ERROR, L2M_U_FRAME_ERROR},  // L 19 on SACCH
      {L2M_SDCCH, {0x03, 0x53, 0x05}, L2M_FRAME_ERROR, L2M_U_FRAME_ERROR},  // DISC with L 1
      {L2M_SDCCH, {0x03, 0x01, 0x05}, L2M_FRAME_ERROR, L2M_S_FRAME_ERROR},  // RR with L 1
      {L2M_SDCCH, {0x03, 0x09, 0x05}, L2M_REJ_C, 0},              // REJ: length unchecked
      {L2M_SDCCH, {0x03, 0x05, 0x01}, L2M_IGNORE, 0},             // RNR
      {L2M_SDCCH, {0x03, 0x0D, 0x01}, L2M_FRAME_ERROR, L2M_CONTROL_FIELD_ERROR},
      {L2M_SDCCH, {0x03, 0x83, 0x01}, L2M_FRAME_ERROR, L2M_CONTROL_FIELD_ERROR},
      {L2M_SDCCH, {0x03, 0x00, 0x01}, L2M_FRAME_ERROR, L2M_I_FRAME_LENGTH_ERR},  // I with L 0
      {L2M_SDCCH, {0x03, 0x00, 0x55}, L2M_FRAME_ERROR, L2M_I_FRAME_LENGTH_ERR},  // L 21
      {L2M_SACCH, {0x03, 0x00, 0x4B}, L2M_I_COMMAND, 0},          // L 18, M 1 on SACCH
      {L2M_SACCH, {0x03, 0x00, 0x47}, L2M_FRAME_ERROR, L2M_INCORRECT_M_BIT_ERR},  // L 17, M 1
      {L2M_SDCCH, {0x01, 0x00, 0x05}, L2M_FRAME_ERROR, L2M_WRONG_CR_BIT},  // I as response
      {L2M_SDCCH, {0x03, 0x73, 0x01}, L2M_FRAME_ERROR, L2M_WRONG_CR_BIT},  // UA as command
      {L2M_SDCCH, {0x02, 0x3F, 0x01}, L2M_FRAME_ERROR, L2M_EA_BIT_EQ_0},
      {L2M_SDCCH, {0x03, 0x3F, 0x00}, L2M_FRAME_ERROR, L2M_EL_BIT_EQ_0},
      {L2M_SDCCH, {0x02, 0x73, 0x00}, L2M_FRAME_ERROR, L2M_WRONG_CR_BIT},  // first failing step decides
      {L2M_SDCCH, {0x13, 0x3F, 0x01}, L2M_IGNORE, 0},             // SAPI 4
  };
  for (const Case& c : cases) {
    Ph_DataInd_t ind{};
    ind.DataChanType = c.chan;
    std::fill(std::begin(ind.Data), std::end(ind.Data), 0x2B);
    std::copy(c.frame.begin(), c.frame.end(), ind.Data + (c.chan == L2M_SACCH ? 2 : 0));
    const t_l2_frame_type t = l2m09_DecodeFrame(&ind, c.chan);
    EXPECT_EQ(t, c.type) << int(c.frame[1]) << " " << int(c.frame[2]);
    if (t == L2M_FRAME_ERROR) {
      EXPECT_EQ(v_l2m_error_cause, c.reason) << int(c.frame[1]);
    }
  }
}

TEST_F(Frames, FrameErrorsBecomeTheirCauses) {
  Connect();
  struct Case {
    Bytes frame;
    u8 cause;
  } cases[] = {
      {{0x03, 0x0D, 0x01}, 12}, {{0x03, 0x00, 0x55}, 11}, {{0x03, 0x00, 0x07}, 10},
      {{0x03, 0x01, 0x05}, 9},  {{0x03, 0x53, 0x05}, 8},
  };
  for (const Case& c : cases) {
    got.clear();
    Downlink(c.frame);
    ASSERT_EQ(Ops(), (std::vector<t_OperationType>{MDL_ERROR_IND}));
    EXPECT_EQ(Last().body, (Bytes{0, c.cause}));
  }
  EXPECT_EQ(State(), s_l2m_IDLE);
}

TEST_F(Frames, UnitDataGoesIntoTheSacchBufferAndReplacesAnUntakenOne) {
  Connect();
  const u32 held = din3_GdReportCount();
  Request(DL_UNIT_DATA_REQ, {0, 3, 0x06, 0x15, 0x01});
  Request(DL_UNIT_DATA_REQ, Cat({{0, 18}, Bytes(18, 0x44)}));
  EXPECT_EQ(Queued(), 0u);
  const Bytes f = TransmitSacch();
  EXPECT_EQ(f, Cat({{0x01, 0x03, 0x49}, Bytes(18, 0x44)}));
  EXPECT_TRUE(TransmitSacch().empty());
  Request(DL_UNIT_DATA_REQ, Cat({{0, 19}, Bytes(19, 0x44)}));  // too long for the frame
  EXPECT_TRUE(TransmitSacch().empty());
  EXPECT_EQ(din3_GdReportCount(), held + 1);
}

TEST_F(Frames, UnitDataFromTheNetworkCarriesEighteenOctets) {
  Establish();
  Downlink({0x03, 0x03, 0x0D, 0x06, 0x1D, 0x00}, L2M_SACCH);
  ASSERT_EQ(Ops(), (std::vector<t_OperationType>{DL_UNIT_DATA_IND}));
  EXPECT_EQ(Last().body.size(), 20u);
  EXPECT_EQ(Head(Last().body, 6), (Bytes{0, 3, 0x06, 0x1D, 0x00, 0x2B}));
  got.clear();
  Downlink({0x03, 0x03, 0x01, 0x00}, L2M_SACCH);  // L 0: dropped
  EXPECT_TRUE(got.empty());
}

TEST_F(Frames, ALongMessageIsSegmentedAndReleasedAtTheLastAcknowledgement) {
  Establish();
  Request(DL_DATA_REQ, Message(21));
  const Bytes first = Transmit();
  EXPECT_EQ(Head(first, 4), (Bytes{0x01, 0x00, 0x53, 0x01}));
  EXPECT_EQ(first[22], 20);
  Downlink({0x01, 0x21, 0x01});  // RR response, N(R) 1
  EXPECT_EQ(Inst().l3_queue.num_of_entries, 1);
  EXPECT_EQ(Head(Transmit(), 5), (Bytes{0x01, 0x02, 0x05, 21, 0x2B}));
  Downlink({0x01, 0x41, 0x01});
  EXPECT_EQ(Inst().l3_queue.num_of_entries, 0);
  EXPECT_TRUE(got.empty());
}

TEST_F(Frames, DownlinkSegmentsAreReassembled) {
  Establish();
  Downlink(IFrame(0, 0, 0, 1, Bytes(20, 0x11)));
  Downlink(IFrame(1, 0, 0, 0, {0x22, 0x33}));
  ASSERT_EQ(Ops(), (std::vector<t_OperationType>{DL_DATA_IND}));
  EXPECT_EQ(Last().body, Cat({{0, 22}, Bytes(20, 0x11), {0x22, 0x33}}));
  EXPECT_EQ(Inst().l2m_vr, 2);
}

TEST_F(Frames, ARepeatedFrameWithPollIsAnsweredWithRrNotRej) {
  Establish();
  Downlink(IFrame(7, 0, 1, 0, {0x05}));
  EXPECT_EQ(Head(Transmit(), 3), (Bytes{0x03, 0x11, 0x01}));  // RR response F 1
  Downlink(IFrame(5, 0, 1, 0, {0x05}));
  EXPECT_EQ(Head(Transmit(), 3), (Bytes{0x03, 0x19, 0x01}));  // REJ response F 1
  EXPECT_TRUE(Inst().l2m_reject_cond);
  EXPECT_TRUE(got.empty());
}

TEST_F(Frames, AnUntakenIFrameCarriesTheAcknowledgement) {
  Establish();
  Request(DL_DATA_REQ, {0, 2, 0x05, 0x08});
  Downlink(IFrame(0, 0, 0, 0, {0x05, 0x02}));
  EXPECT_EQ(Queued(), 1u);  // no RR response added
  EXPECT_EQ(Head(Transmit(), 5), (Bytes{0x01, 0x20, 0x09, 0x05, 0x08}));  // N(R) 1
}

TEST_F(Frames, AnUntakenRrResponseIsReplacedByTheNextIFrame) {
  Establish();
  Downlink(IFrame(0, 0, 0, 0, {0x05, 0x02}));
  ASSERT_EQ(Queued(), 1u);
  EXPECT_TRUE(Inst().l2m_rr_piggy);
  Request(DL_DATA_REQ, {0, 2, 0x05, 0x08});
  EXPECT_EQ(Queued(), 1u);
  EXPECT_EQ(Head(Transmit(), 5), (Bytes{0x01, 0x20, 0x09, 0x05, 0x08}));
  // An RR response already taken stays sent.
  Downlink(IFrame(1, 1, 0, 0, {0x05, 0x02}));
  Transmit();
  Request(DL_DATA_REQ, {0, 2, 0x05, 0x09});
  EXPECT_EQ(Head(Transmit(), 2), (Bytes{0x01, 0x42}));
}

TEST_F(Frames, TheExpiryAfterN200RepeatsIsReported) {
  struct Case {
    u8 chan, n200;
  } cases[] = {{L2M_SDCCH, 23}, {L2M_FACCH_F, 34}, {L2M_FACCH_H, 29}};
  for (const Case& c : cases) {
    Establish(c.chan);
    Request(DL_DATA_REQ, {0, 2, 0x05, 0x08});
    ASSERT_EQ(Head(Transmit(), 2), (Bytes{0x01, 0x00}));
    int repeats = 0;
    for (int expiry = 1; expiry <= c.n200 + 1; ++expiry) {
      Ticks(25);
      const Bytes f = Transmit();
      if (expiry <= c.n200) {
        ASSERT_EQ(Head(f, 2), (Bytes{0x01, 0x10})) << int(c.chan) << " " << expiry;  // P 1
        ++repeats;
        ASSERT_TRUE(got.empty()) << int(c.chan) << " " << expiry;
      } else {
        EXPECT_TRUE(f.empty());
      }
    }
    EXPECT_EQ(repeats, c.n200);
    ASSERT_EQ(Ops(), (std::vector<t_OperationType>{MDL_ERROR_IND})) << int(c.chan);
    EXPECT_EQ(Last().body, (Bytes{0, 1}));
    EXPECT_EQ(State(), s_l2m_MFES);
    Request(DL_RELEASE_REQ, {0, 1});
    got.clear();
  }
}

TEST_F(Frames, AnExpiryOfAnEarlierSlotIsIgnored) {
  Establish();
  Request(DL_DATA_REQ, {0, 2, 0x05, 0x08});
  Transmit();                     // slot 0xF1 (the SABM took 0xF0)
  Downlink({0x01, 0x21, 0x01});   // acknowledged
  Request(DL_DATA_REQ, {0, 2, 0x05, 0x09});
  Transmit();
  EXPECT_EQ(Inst().l2m_last_timer_count, 0xF2);
  RtkStartTimer(rtk_TimerIdentity(0, PROCESS_L2M, 0x01F1), 2, 1, RTK_TIMER_ONE_SHOT, 0);
  Ticks(3);
  EXPECT_TRUE(Transmit().empty());
  EXPECT_FALSE(Inst().l2m_timer_recovery[0] || Inst().l2m_timer_recovery[1]);
  Ticks(25);                      // the current one repeats the frame
  EXPECT_EQ(Head(Transmit(), 2), (Bytes{0x01, 0x12}));
}

// Timer recovery ended by a REJ response with F 1 that leaves nothing
// outstanding, answering the repeated I frame or a later poll: the message
// RR queued meanwhile goes out at once.
TEST_F(Frames, AMessageQueuedInTimerRecoveryIsSentWhenItEnds) {
  for (const bool poll : {false, true}) {
    SCOPED_TRACE(poll ? "after a poll" : "after the repetition");
    Establish();
    Request(DL_DATA_REQ, {0, 2, 0x05, 0x14});
    ASSERT_EQ(Head(Transmit(), 2), (Bytes{0x01, 0x00}));
    Ticks(25);
    ASSERT_EQ(Head(Transmit(), 2), (Bytes{0x01, 0x10}));  // repeated, P 1: timer recovery
    Downlink(IFrame(0, 1, 0, 0, {0x05, 0x22}));            // acknowledges it
    Request(DL_DATA_REQ, {0, 2, 0x03, 0x05});               // waits for the end of the recovery
    Transmit();
    if (poll) {
      Ticks(25);
      ASSERT_EQ(Head(Transmit(), 2), (Bytes{0x01, 0x31}));  // RR command, P 1
    }
    Downlink({0x01, 0x39, 0x01});  // REJ response, F 1, N(R) 1
    EXPECT_EQ(Head(Transmit(), 5), (Bytes{0x01, 0x22, 0x09, 0x03, 0x05}));
    EXPECT_EQ(Inst().l3_queue.num_of_entries, 1);
    Request(DL_RELEASE_REQ, {0, 1});
    got.clear();
  }
}

// The network's and RR's bad input is refused with a report; the link stays.
TEST_F(Frames, AnOverlongDownlinkMessageIsDroppedToItsEnd) {
  Establish();
  // The 13th segment reaches 260 octets: it and the 14th, the last, go.
  for (u8 s = 0; s < 14; ++s) Downlink(IFrame(s & 7, 0, 0, s < 13 ? 1 : 0, Bytes(20, s)));
  EXPECT_TRUE(HasGd(0x0F0A0F03));
  EXPECT_TRUE(got.empty());
  Downlink(IFrame(14 & 7, 0, 0, 0, {0x05, 0x02}));
  ASSERT_EQ(Ops(), (std::vector<t_OperationType>{DL_DATA_IND}));
  EXPECT_EQ(Last().body, (Bytes{0, 2, 0x05, 0x02}));
  EXPECT_EQ(State(), s_l2m_MFES);
}

TEST_F(Frames, RequestsThatDoNotFitAreRefused) {
  Establish();
  for (int i = 0; i < 21; ++i) Request(DL_DATA_REQ, {0, 2, 0x05, static_cast<u8>(i)});
  EXPECT_TRUE(HasGd(0x0F0A1004));
  EXPECT_EQ(Inst().l3_queue.num_of_entries, 20);
  Request(DL_DATA_REQ, {0, 30, 0x05});  // shorter than it says
  EXPECT_EQ(Inst().l3_queue.num_of_entries, 20);

  Request(DL_SUSPEND_REQ, {});
  Request(DL_SUSPEND_REQ, {});
  EXPECT_TRUE(HasGd(0x0F050709));
  EXPECT_EQ(Ops(), (std::vector<t_OperationType>{DL_SUSPEND_CNF, DL_SUSPEND_CNF}));
  EXPECT_TRUE(Inst().l2m_suspended_channel);

  Request(DL_RELEASE_REQ, {0, 1});
  Connect();
  Request(DL_ESTABLISH_REQ, Cat({{0x20, 21}, Bytes(21, 0x05)}));
  EXPECT_EQ(State(), s_l2m_IDLE);
  EXPECT_TRUE(Transmit().empty());
}

}  // namespace
