// Acknowledged transfer in ABM against a scripted network LLC.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "lint.h"
#include "lletest.h"

namespace {

using namespace lletest;

// Each test starts with the entities assigned and, after EstablishWith, an empty record, so the
// helpers below see only what the transfer itself caused.
class Abm : public LleTest {
 protected:
  void SetUp() override {
    LleTest::SetUp();
    Assign();
    // Taken after the assignment, so a later match shows that the transfer kept no pool 24 buffer.
    before24_ = Pool24Free();
  }
  // Own establishment answered by a UA with the given parameters.
  void EstablishWith(u8 sapi, const Bytes& params) {
    XidReq(sapi, LL_ESTABLISH_REQ, {});
    // An empty layer-3 block: this SABM carries one, and a UA without it would be taken as
    // unsolicited.
    Bytes info = {0x2C};
    info.insert(info.end(), params.begin(), params.end());
    Deliver(U(sapi, false, 0xF6, info));
    ASSERT_EQ(State(sapi), s_ll_ABM);
    got.clear();
  }
  // I frames sent: N(S) and A bit, in order.
  std::vector<std::pair<u16, u8>> Sent() const {
    std::vector<std::pair<u16, u8>> v;
    for (const Frame& f : Frames())
      if (f.d.v_Type <= LL_SACKI_FRAME && (f.d.v_Type & 1) == 0) v.emplace_back(f.d.v_NS, f.d.v_A);
    return v;
  }
  std::vector<Frame> SFrames() const {
    std::vector<Frame> v;
    for (const Frame& f : Frames())
      if (f.d.v_Type <= LL_SACK_FRAME && (f.d.v_Type & 1) == 1) v.push_back(f);
    return v;
  }
  std::multiset<u16> Confirmed() const {
    // A multiset, so a reference confirmed twice shows up as a failure.
    std::multiset<u16> refs;
    for (const lletest::Sent& s : Of(LL_DATA_CNF)) {
      t_ll_DataCnf c{};
      std::memcpy(&c, s.body.data(), std::min(s.body.size(), sizeof c));
      EXPECT_LE(c.v_L3PDURefNumber, LL_DATA_CNF_MAX_REF);
      for (u8 i = 0; i < c.v_L3PDURefNumber && i < LL_DATA_CNF_MAX_REF; ++i) refs.insert(c.v_L3PDURef[i]);
    }
    return refs;
  }
  u32 before24_ = 0;
};

using Pairs = std::vector<std::pair<u16, u8>>;

// The default kU of 16 is lowered to this mobile's 4, so frames 0 to 3 fill the window, the last
// carrying the A bit, and the fifth request waits.
TEST_F(Abm, WindowOfFourAsksForAcknowledgementOnTheFourth) {
  EstablishWith(3, {});
  for (u16 r = 0; r < 5; ++r) DataReq(3, 100, r, static_cast<u8>(r));
  EXPECT_EQ(Sent(), (Pairs{{0, 0}, {1, 0}, {2, 0}, {3, 1}}));
  const Frame f = Frames()[1];
  EXPECT_EQ(f.info, Bytes(100, 1));
  EXPECT_EQ(Ctx(3).p_AckMode->a_SndIBufferPtr[4].v_State, LL_UP_I_READY_TO_SEND);
  // RR N(R) 1: frame 0 confirmed, the fifth goes.
  got.clear();
  // V(A) moves to 1 and the window to 1 to 4; frame 4 fills it again and so asks too.
  Deliver(S(3, 1, 0, RR));
  EXPECT_EQ(Confirmed(), std::multiset<u16>{0});
  EXPECT_EQ(Sent(), (Pairs{{4, 1}}));
  // N(R) outside V(A) .. V(S) changes nothing.
  got.clear();
  // V(A) is 1 and V(S) 5, so N(R) 7 falls outside.
  Deliver(S(3, 7, 0, RR));
  EXPECT_TRUE(Of(LL_DATA_CNF).empty());
  EXPECT_EQ(Ctx(3).p_AckMode->v_VA, 1);
  // The release drops every kept request and buffer.
  ToLle(3, LL_RELEASE_REQ);
  EXPECT_EQ(Pool24Free(), before24_);
}

TEST_F(Abm, MemoryWindowHoldsFramesBack) {
  EstablishWith(3, {0x22, 0x00, 0x09});  // mU 9: 144 octets
  // One PDU leaves 44 of the 144 octets, too few for another 100: the second waits, and the first
  // already asks for acknowledgement.
  DataReq(3, 100, 1);
  DataReq(3, 100, 2);
  EXPECT_EQ(Sent(), (Pairs{{0, 1}}));
  got.clear();
  Deliver(S(3, 1, 0, RR));
  EXPECT_EQ(Sent(), (Pairs{{1, 1}}));
}

TEST_F(Abm, SackRepeatsTheFramesItsBitmapLeavesClear) {
  EstablishWith(3, {});
  for (u16 r = 0; r < 6; ++r) DataReq(3, 50, r);
  // Confirms 0 and 1, which lets 4 and 5 out: frames 2 to 5 are now outstanding.
  Deliver(S(3, 2, 0, RR));
  EXPECT_EQ(Ctx(3).p_AckMode->v_VS, 6);
  got.clear();
  // The first bit of the bitmap stands for N(R) + 1, so 0x40 is 2 + 2 = 4; frames 2, 3 and 5 are
  // repeated, the last with the A bit.
  Deliver(S(3, 2, 0, SACK, {0x40}));
  EXPECT_EQ(Sent(), (Pairs{{2, 0}, {3, 0}, {5, 1}}));
  EXPECT_EQ(Confirmed(), std::multiset<u16>{4});
  EXPECT_EQ(Ctx(3).p_AckMode->a_SndIBufferPtr[4].p_DataReq, nullptr);
}

TEST_F(Abm, AckAcknowledgesTheFrameAfterTheFirstMissing) {
  EstablishWith(3, {0x29, 0x10});  // kU 16
  for (u16 r = 0; r < 9; ++r) DataReq(3, 50, static_cast<u16>(100 + r));
  EXPECT_EQ(Sent().size(), 9u);
  got.clear();
  // N(R) 7 confirms frames 0 to 6, and ACK adds 8, the one after the gap, so only 7 is repeated;
  // references are N(S) + 100.
  Deliver(S(3, 7, 0, ACK));
  EXPECT_EQ(Confirmed(), (std::multiset<u16>{100, 101, 102, 103, 104, 105, 106, 108}));
  EXPECT_EQ(Of(LL_DATA_CNF).size(), 2u);
  EXPECT_EQ(Sent(), (Pairs{{7, 0}}));
}

TEST_F(Abm, ReceivedFramesAreDeliveredInSequence) {
  EstablishWith(3, {});
  const u32 before25 = Pool25Free();
  Deliver(I(3, 2, 0, 0, RR, {0xC2}));
  ASSERT_EQ(SFrames().size(), 1u);  // at once, with the bitmap of what is held
  EXPECT_EQ(SFrames()[0].d.v_Type, LL_SACK_FRAME);
  EXPECT_EQ(SFrames()[0].d.v_NR, 0);
  EXPECT_EQ(SFrames()[0].bitmap, Bytes{0x40});
  EXPECT_TRUE(Of(LL_DATA_IND).empty());
  Deliver(I(3, 0, 0, 0, RR, {0xC0}));
  // Closes the gap, so frame 2, held since the start, is delivered behind it.
  Deliver(I(3, 1, 0, 1, RR, {0xC1}));
  ASSERT_EQ(Of(LL_DATA_IND).size(), 3u);
  for (u8 i = 0; i < 3; ++i) {
    EXPECT_EQ(Of(LL_DATA_IND)[i].frame, Bytes{static_cast<u8>(0xC0 + i)});
    EXPECT_EQ(Of(LL_DATA_IND)[i].body[offsetof(t_rld_GrrDataInd, a_NonRlcParameter) - sizeof(t_MsgHeader)], 3);
  }
  // The poll of the last is answered: RR N(R) 3.
  ASSERT_EQ(SFrames().size(), 2u);
  EXPECT_EQ(SFrames()[1].d.v_Type, LL_RR_FRAME);
  EXPECT_EQ(SFrames()[1].d.v_NR, 3);
  // Outside the window (kD 4): released, not delivered.
  Deliver(I(3, 7, 0, 0, RR, {0xC7}));
  // V(R) is 3, so the window is 3 to 6 and N(S) 7 is the first beyond it.
  EXPECT_EQ(Of(LL_DATA_IND).size(), 3u);
  EXPECT_EQ(Pool25Free(), before25);
}

TEST_F(Abm, CipheredIFramesAreDecipheredWithIovI) {
  Assign(LL_GEA_1);
  EstablishWith(3, {});
  u16 kc[4];
  for (int i = 0; i < 4; ++i) kc[i] = static_cast<u16>(kKc[6 - 2 * i] << 8 | kKc[7 - 2 * i]);
  for (u16 ns : {0, 1}) {
    Bytes f = I(3, ns, 0, 0, RR, {0x70, static_cast<u8>(ns)});
    // The cipher starts behind the address octet and three control octets; its input rises with
    // N(S), from 0x18000000 to 0x18000001.
    for (size_t i = 4; i < f.size(); ++i) f[i] ^= Stream(kc, (3u << 27) + ns, static_cast<u32>(i - 4));
    Deliver(f);
  }
  ASSERT_EQ(Of(LL_DATA_IND).size(), 2u);
  EXPECT_EQ(Of(LL_DATA_IND)[0].frame, (Bytes{0x70, 0}));
  EXPECT_EQ(Of(LL_DATA_IND)[1].frame, (Bytes{0x70, 1}));
}

TEST_F(Abm, AcknowledgementInAnIFrame) {
  EstablishWith(3, {});
  DataReq(3, 10, 7);
  got.clear();
  Deliver(I(3, 0, 1, 0, RR, {0x01}));
  EXPECT_EQ(Confirmed(), std::multiset<u16>{7});
  EXPECT_EQ(Of(LL_DATA_IND).size(), 1u);
}

TEST_F(Abm, T201ExpiringNoMoreThanN200TimesLeadsToReestablishment) {
  EstablishWith(3, {});
  DataReq(3, 10, 1);
  EXPECT_EQ(Sent(), (Pairs{{0, 0}}));
  got.clear();
  AdvanceMs(1100);  // wait-for-data (1 s): a poll
  ASSERT_EQ(SFrames().size(), 1u);
  EXPECT_EQ(SFrames()[0].d.v_A, 1);
  // Three expiries each repeat the frame with the A bit; the fourth gives up on the link.
  AdvanceMs(3 * 4600);
  EXPECT_EQ(Sent(), (Pairs{{0, 1}, {0, 1}, {0, 1}}));
  EXPECT_EQ(State(3), s_ll_ABM);
  AdvanceMs(4600);
  EXPECT_EQ(State(3), s_ll_LocalEstablish);
  EXPECT_EQ(Frames().back().d.v_Type, LL_SABM_FRAME);
  EXPECT_EQ(Of(LLM_STATUS_IND).back().body[0], LL_REESTABLISH);
}

TEST_F(Abm, SimThatIsNotNormalAsksOnEveryFrameAndNeverPolls) {
  lint04_01SetSimMode(LINT_SIM_TYPE_APPROVAL);
  EstablishWith(3, {});
  DataReq(3, 10, 1);
  DataReq(3, 10, 2);
  EXPECT_EQ(Sent(), (Pairs{{0, 1}, {1, 1}}));
  got.clear();
  // Long enough for the 1 s wait-for-data poll, but short of T201, whose expiry would send a
  // frame.
  AdvanceMs(4000);
  EXPECT_TRUE(Frames().empty());
}

TEST_F(Abm, SuspensionFreezesT201) {
  // In this mode frame 0 asks for acknowledgement, so T201 runs at once.
  lint04_01SetSimMode(LINT_SIM_TYPE_APPROVAL);
  EstablishWith(3, {});
  DataReq(3, 10, 1);
  ASSERT_TRUE(Ctx(3).p_AckMode->s_T201Timer.v_Pending);
  ToLle(3, LLE_SUSPEND_REQ, {}, PROCESS_LLM);
  DataReq(3, 10, 2);  // held
  got.clear();
  AdvanceMs(10000);
  EXPECT_TRUE(Frames().empty());
  ToLle(3, LLE_RESUME_REQ, {}, PROCESS_LLM);
  EXPECT_EQ(Sent(), (Pairs{{1, 1}}));
  // Expiry repeats the latest frame, 1, not the older unacknowledged 0.
  AdvanceMs(4600);
  EXPECT_EQ(Sent(), (Pairs{{1, 1}, {1, 1}}));
}

TEST_F(Abm, RepeatedIFramesAreDecipheredBackFirst) {
  Assign(LL_GEA_1);
  // This mode sets the A bit on the first sending too, so the repeat can match it octet for octet.
  lint04_01SetSimMode(LINT_SIM_TYPE_APPROVAL);
  EstablishWith(3, {});
  DataReq(3, 40, 1, 0x5A);
  AdvanceMs(4600);
  const auto v = Of(GRR_DATA_REQ);
  ASSERT_EQ(v.size(), 2u);
  // The cipher is an XOR stream, so a second pass over ciphered octets would cancel the first and
  // send plain text.
  EXPECT_EQ(v[0].frame, v[1].frame);
  // The network deciphers it with IOV-I, N(S) 0 and OC 0.
  const t_dsp_LLCParam& p = g_DspRequests.back();
  EXPECT_EQ(p.v_Input, 3u << 27);
  Bytes f = v[1].frame;
  for (size_t i = 4; i < f.size(); ++i) f[i] ^= Stream(p.a_Kc, p.v_Input, static_cast<u32>(i - 4));
  EXPECT_EQ(Bytes(f.begin() + 4, f.end() - 3), Bytes(40, 0x5A));
}

TEST_F(Abm, BusyReceivers) {
  EstablishWith(3, {});
  // The local receiver: RNR and RR frames.
  ToLle(3, LLE_SEND_RNR_REQ, {}, PROCESS_LLM);
  ToLle(3, LLE_SEND_RR_REQ, {}, PROCESS_LLM);
  ASSERT_EQ(SFrames().size(), 2u);
  EXPECT_EQ(SFrames()[0].d.v_Type, LL_RNR_FRAME);
  EXPECT_EQ(SFrames()[1].d.v_Type, LL_RR_FRAME);
  // The remote receiver: nothing goes while it is busy, held frames go when it is ready.
  got.clear();
  Deliver(S(3, 0, 0, RNR));
  DataReq(3, 10, 1);
  EXPECT_TRUE(Sent().empty());
  Deliver(S(3, 0, 0, RR));
  EXPECT_EQ(Sent(), (Pairs{{0, 0}}));
}

}  // namespace
