// The data link's states: start, establishment with contention resolution,
// release, suspension and resumption, and the default row.
#include <gtest/gtest.h>

#include "l1a.h"
#include "l1s.h"
#include "l2mtest.h"

namespace {

using namespace l2mtest;

class Link : public L2mTest {};

// Frames from the network: commands carry C/R 1 (address 0x03 on SAPI 0),
// responses C/R 0 (0x01); the handset's are the other way round.
const Bytes kUaF1{0x01, 0x73, 0x01};

// The start leaves both instances in NULL, and Connect takes each one to IDLE. Instance 1 serves
// SAPI 3 and has fifo id 2, so neither number can be taken from the instance index.
TEST_F(Link, StartCreatesBothInstancesAndRegistersTheHooks) {
  EXPECT_EQ(State(0), s_l2m_NULL);
  EXPECT_EQ(State(1), s_l2m_NULL);
  EXPECT_EQ(p_l1s_StartTimer, l2m08_31StartT200);
  EXPECT_EQ(p_l1s_CalcInstance, l2m09_15CalcInstance);
  Connect(0);
  Connect(1);
  EXPECT_EQ(State(0), s_l2m_IDLE);
  EXPECT_EQ(Inst(0).l2m_sapi, 0);
  EXPECT_EQ(Inst(0).l2m_fifo_id, 0);
  EXPECT_EQ(Inst(1).l2m_sapi, 3);
  EXPECT_EQ(Inst(1).l2m_fifo_id, 2);
  EXPECT_EQ(l1_MainSapi0Queue, &l2_fifo_sapi0);
  EXPECT_EQ(l1_Sapi3Queue, &l2_fifo_sapi3);
}

// The SAPI is in bits 2 to 4 of the address octet: 0x0F >> 2 & 7 is 3, 0x07 gives 1 and 0x0B gives
// 2. 255 means that no instance takes the frame. Length 0 alone does not make a SACCH frame a fill
// frame: with 0x00 instead of 0x2B after the length octet it still goes to instance 0.
TEST_F(Link, TheInstanceHookDropsOtherSapisAndTheSacchFillFrame) {
  struct Case {
    u8 chan;
    Bytes frame;
    u8 instance;
  } cases[] = {
      {L2M_SDCCH, {0x03, 0x00, 0x05}, 0},        // SAPI 0
      {L2M_SDCCH, {0x0F, 0x00, 0x05}, 1},        // SAPI 3
      {L2M_SDCCH, {0x07, 0x00, 0x05}, 255},      // SAPI 1
      {L2M_SDCCH, {0x0B, 0x00, 0x05}, 255},      // SAPI 2
      {L2M_SACCH, {0x03, 0x03, 0x01, 0x2B}, 255},  // fill frame
      {L2M_SACCH, {0x03, 0x03, 0x01, 0x00}, 0},
      {L2M_SACCH, {0x03, 0x03, 0x49, 0x06, 0x1D}, 0},  // SI5
  };
  for (const Case& c : cases) {
    Ph_DataInd_t ind{};
    ind.DataChanType = c.chan;
    std::fill(std::begin(ind.Data), std::end(ind.Data), 0x2B);
    // On the SACCH the LAPDm frame starts after two layer-1 header octets, so the address is
    // Data[2] there.
    std::copy(c.frame.begin(), c.frame.end(), ind.Data + (c.chan == L2M_SACCH ? 2 : 0));
    EXPECT_EQ(l2m09_15CalcInstance(&ind), c.instance) << int(c.frame[0]);
  }
}

// The request body is the channel in the high nibble with the SAPI in the low one, the length,
// then the message. The length octet sent is 3 << 2 | 1 = 0x0D, and 0x2B fills the rest. The UA
// must bring the same three octets back before the link counts as established.
TEST_F(Link, SabmCarriesTheInitialMessageAndTheUaResolvesContention) {
  Connect();
  // Set beforehand, so that the 0 read below shows that the request itself cleared it.
  v_dsp_hando_inprogress = 1;
  Request(DL_ESTABLISH_REQ, {0x20, 3, 0x05, 0x24, 0x11});
  EXPECT_EQ(State(), s_l2m_EIP);
  EXPECT_EQ(v_dsp_hando_inprogress, 0);
  EXPECT_EQ(Head(Transmit(), 8), (Bytes{0x01, 0x3F, 0x0D, 0x05, 0x24, 0x11, 0x2B, 0x2B}));
  Downlink({0x01, 0x73, 0x0D, 0x05, 0x24, 0x11});
  EXPECT_EQ(State(), s_l2m_MFES);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(Last().op, DL_ESTABLISH_CNF);
  EXPECT_EQ(Last().body, Bytes{0});
}

// Only the last octet differs, 0x12 against the 0x11 sent. RR gets the error with cause 16 first
// and the release after it, and the link falls back to IDLE.
TEST_F(Link, AUaWithAnotherFieldIsAContentionFailure) {
  Connect();
  Request(DL_ESTABLISH_REQ, {0x20, 3, 0x05, 0x24, 0x11});
  Transmit();
  Downlink({0x01, 0x73, 0x0D, 0x05, 0x24, 0x12});
  EXPECT_EQ(Ops(), (std::vector<t_OperationType>{MDL_ERROR_IND, DL_RELEASE_IND}));
  EXPECT_EQ(got[0].body, (Bytes{0, 16}));
  EXPECT_EQ(State(), s_l2m_IDLE);
}

// The first SABM and five repetitions go out; the sixth expiry sends nothing more and reports
// cause 1. T200 starts when Transmit takes the frame, so each pass has to take one before it lets
// the ticks run.
TEST_F(Link, SixExpiriesInEstablishmentReleaseTheLink) {
  Connect();
  Request(DL_ESTABLISH_REQ, {0x20, 0});
  int sabms = 0;
  for (int i = 0; i < 6; ++i) {
    const Bytes f = Transmit();
    ASSERT_EQ(Head(f, 3), (Bytes{0x01, 0x3F, 0x01})) << i;
    ++sabms;
    // T200 is still running after 24 ticks and expires with the 25th.
    Ticks(24);
    EXPECT_TRUE(got.empty() || i == 5);
    Ticks(1);
  }
  EXPECT_EQ(sabms, 6);
  EXPECT_TRUE(Transmit().empty());
  EXPECT_EQ(Ops(), (std::vector<t_OperationType>{MDL_ERROR_IND, DL_RELEASE_IND}));
  EXPECT_EQ(got[0].body, (Bytes{0, 1}));
  EXPECT_EQ(State(), s_l2m_IDLE);
}

// An odd number of frames is rounded up: 215 / 2 gives 108 ticks. The repetition is due one tick
// later, so the frame must be absent after 108 ticks and present after 109.
TEST_F(Link, T200RunsHalfTheFramesInTicksFromTransmission) {
  struct Case {
    u8 chan, instance;
    u32 ticks;  // frames / 2, rounded up
  } cases[] = {
      {L2M_SDCCH, 0, 24},     // 48 frames
      {L2M_FACCH_F, 0, 18},   // 36
      {L2M_SACCH, 0, 108},    // 215
      {L2M_SACCH, 1, 147},    // 293 on SAPI 3
  };
  for (const Case& c : cases) {
    const u8 sapi = c.instance == 1 ? 3 : 0;
    const Bytes sabm{static_cast<u8>(sapi << 2 | 1), 0x3F};
    auto send = [&] { return Head(Transmit(), 2); };
    Connect(c.instance);
    Request(DL_ESTABLISH_REQ, {static_cast<u8>(c.chan << 4 | sapi), 0}, c.instance);
    // Longer than the longest T200 here, 147 ticks: a timer started at queueing would have expired
    // by now.
    Ticks(200);
    EXPECT_EQ(send(), sabm) << int(c.chan);  // nothing ran before it was sent
    Ticks(c.ticks);
    EXPECT_TRUE(send().empty()) << int(c.chan);
    Ticks(1);
    EXPECT_EQ(send(), sabm) << int(c.chan);
    // A local release sends no DISC, so no frame is left over for the next case.
    Request(DL_RELEASE_REQ, {sapi, 1}, c.instance);
  }
}

// One frame is queued for two messages, because the second waits for the acknowledgement of the
// first. The request drops the frame and both messages, and moves the link to the channel in its
// high nibble, 3, without a new SABM.
TEST_F(Link, AnEstablishmentWithEmptyBodyInMfesConfirmsAtOnce) {
  Establish();
  Request(DL_DATA_REQ, {0, 2, 0x05, 0x08});
  Request(DL_DATA_REQ, {0, 2, 0x05, 0x09});
  ASSERT_EQ(Queued(), 1u);
  Request(DL_ESTABLISH_REQ, {0x30, 0});
  EXPECT_EQ(Ops(), (std::vector<t_OperationType>{DL_ESTABLISH_CNF}));
  EXPECT_EQ(Queued(), 0u);
  EXPECT_EQ(Inst().l3_queue.num_of_entries, 0);
  EXPECT_EQ(Inst().channel_type, L2M_FACCH_F);
  EXPECT_EQ(State(), s_l2m_MFES);
}

// The second octet of the request picks the kind of release. 0 sends DISC and confirms only when
// the UA arrives; 1 confirms at once and sends nothing.
TEST_F(Link, NormalAndLocalRelease) {
  Establish();
  Request(DL_RELEASE_REQ, {0, 0});
  EXPECT_EQ(State(), s_l2m_RELEASE);
  EXPECT_EQ(Head(Transmit(), 3), (Bytes{0x01, 0x53, 0x01}));
  Downlink(kUaF1);
  EXPECT_EQ(Ops(), (std::vector<t_OperationType>{DL_RELEASE_CNF}));
  EXPECT_EQ(State(), s_l2m_IDLE);

  got.clear();
  Establish();
  Request(DL_RELEASE_REQ, {0, 1});
  EXPECT_EQ(Ops(), (std::vector<t_OperationType>{DL_RELEASE_CNF}));
  EXPECT_TRUE(Transmit().empty());
  EXPECT_EQ(State(), s_l2m_IDLE);
}

// RR has requested nothing here. The address 0x0F is SAPI 3 (3 << 2) with C/R and EA set, and it
// is the same in both directions, since the network's command and the handset's response both
// carry C/R 1.
TEST_F(Link, TheNetworkEstablishesSapi3) {
  Connect(1);
  EXPECT_TRUE(Downlink({0x0F, 0x3F, 0x01}, L2M_SDCCH));  // SABM, P 1
  EXPECT_EQ(Head(Transmit(), 3), (Bytes{0x0F, 0x73, 0x01}));
  EXPECT_EQ(State(1), s_l2m_MFES);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(Last().op, DL_ESTABLISH_IND);
  EXPECT_EQ(Last().instance, 1);
  EXPECT_EQ(Last().body, Bytes{3});
}

// Suspension before a channel change keeps the unacknowledged message;
// the completion message goes first on the new channel, then the message
// held while suspended.
TEST_F(Link, ResumeAndReconnectSendTheirMessageFirst) {
  struct Case {
    t_OperationType request, confirm;
    Bytes completion;
    u8 hando;
  } cases[] = {
      {DL_RESUME_REQ, DL_RESUME_CNF, {0x06, 0x2C, 0x00}, 0x28},
      {DL_RECONNECT_REQ, DL_RECONNECT_CNF, {0x06, 0x2F, 0x00}, 1},
  };
  // hando is the value wanted once the completion message has been acknowledged, not when the UA
  // arrives.
  for (const Case& c : cases) {
    Establish();
    // Set after Establish, because an establishment request clears it.
    v_dsp_hando_inprogress = 1;
    Request(DL_DATA_REQ, {0, 2, 0x05, 0x08});
    EXPECT_EQ(Head(Transmit(), 5), (Bytes{0x01, 0x00, 0x09, 0x05, 0x08}));
    Request(DL_SUSPEND_REQ, {});
    EXPECT_EQ(State(), s_l2m_SUSPEND);
    Request(DL_DATA_REQ, {0, 2, 0x05, 0x09});
    EXPECT_TRUE(Transmit().empty());
    Request(c.request, Cat({{0x30, static_cast<u8>(c.completion.size())}, c.completion}));
    EXPECT_EQ(State(), s_l2m_RESUME);
    EXPECT_EQ(Head(Transmit(), 3), (Bytes{0x01, 0x3F, 0x01}));
    Downlink(kUaF1, L2M_FACCH_F);
    EXPECT_EQ(State(), s_l2m_MFES);
    EXPECT_EQ(Ops(), (std::vector<t_OperationType>{DL_SUSPEND_CNF, c.confirm}));
    // The new SABM restarts the numbering, so the completion message has N(S) 0, as the suspended
    // message had on the old channel. That one is sent again with N(S) 1 (control 0x02) and the
    // held one with N(S) 2 (0x04).
    EXPECT_EQ(Head(Transmit(), 6), Cat({{0x01, 0x00, 0x0D}, c.completion}));
    Downlink({0x01, 0x21, 0x01}, L2M_FACCH_F);  // RR, N(R) 1
    EXPECT_EQ(v_dsp_hando_inprogress, c.hando);
    // The suspended message again from its start, then the held one.
    EXPECT_EQ(Head(Transmit(), 5), (Bytes{0x01, 0x02, 0x09, 0x05, 0x08}));
    // N(R) 2 (2 << 5 | 1 = 0x41) acknowledges the repeated message; the held one goes out only
    // after that.
    Downlink({0x01, 0x41, 0x01}, L2M_FACCH_F);
    EXPECT_EQ(Head(Transmit(), 5), (Bytes{0x01, 0x04, 0x09, 0x05, 0x09}));
    Request(DL_RELEASE_REQ, {0, 1});
    got.clear();
  }
}

// The third octet of the code follows the state: 01 in IDLE, 00 in NULL, 03 in MFES.
TEST_F(Link, InputsWithoutARowAreReportedWithTheStateIndex) {
  Connect();
  Request(DL_DATA_REQ, {0, 1, 0x05});
  EXPECT_TRUE(HasGd(0x0F130138));
  // Instance 1 was not connected, so it is still in NULL.
  Request(DL_SUSPEND_REQ, {}, 1);
  EXPECT_TRUE(HasGd(0x0F130028));
  Establish();
  Request(DL_RESUME_REQ, {0x20, 0});
  EXPECT_TRUE(HasGd(0x0F130340));
}

}  // namespace
