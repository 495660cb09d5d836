// The network's interworking function frame by frame: its answers to the
// handset's unnumbered frames and polls, one REJ per gap, go-back on REJ,
// the L2R PDUs both ways, and the RA0 peer's sync mark and budget.
#include <gtest/gtest.h>

#include <vector>

#include "hostcelliwf.h"

namespace {

using Bytes = std::vector<u8>;

constexpr u16 U(u8 m, bool cr, bool pf) { return static_cast<u16>(m << 10 | pf << 9 | 63 << 3 | cr); }
constexpr u16 S(u8 s, u8 nr, bool cr, bool pf) { return static_cast<u16>(nr << 10 | pf << 9 | 62 << 3 | s << 1 | cr); }
constexpr u16 I(u8 ns, u8 nr, bool pf = false) { return static_cast<u16>(nr << 10 | pf << 9 | ns << 3 | 1); }
enum : u8 { M_SABM = 7, M_DISC = 8, M_UA = 12, M_NULL = 15, M_XID = 23, M_TEST = 28, S_RR = 0, S_REJ = 2 };

struct Frame {
  u16 h;
  Bytes info;
  u8 ns() const { return (h >> 3) & 0x3F; }
  u8 nr() const { return h >> 10; }
  u8 s() const { return (h >> 1) & 3; }
  bool pf() const { return (h >> 9) & 1; }
};

// One block: the handset's frame in, the network's out.
Frame Step(u16 h, const Bytes& info = {}) {
  u8 up[AIR_IWF_RA0_FRAME] = {}, down[AIR_IWF_RA0_FRAME] = {};
  up[0] = static_cast<u8>(h);
  up[1] = static_cast<u8>(h >> 8);
  std::copy(info.begin(), info.end(), up + 2);
  bool valid = true;
  hostair_IwfFrame(1, up, down, &valid);
  return {static_cast<u16>(down[0] | down[1] << 8), Bytes(down + 2, down + 27)};
}

class Iwf : public ::testing::Test {
 protected:
  void SetUp() override { hostair_IwfReset(); }
  void Link() {
    const Frame ua = Step(U(M_SABM, true, true));
    ASSERT_EQ(ua.h, U(M_UA, false, true));
    ASSERT_TRUE(hostair_IwfState().v_Abm);
  }
};

TEST_F(Iwf, UnnumberedCommandsAreAnswered) {
  EXPECT_EQ(Step(U(M_NULL, false, false)).h, U(M_NULL, false, false)) << "no link: NULL frames";
  const Bytes xid = {0x21, 0x10, 0x22, 0x3D, 0x23, 0x3D};
  const Frame r = Step(U(M_XID, true, true), xid);
  EXPECT_EQ(r.h, U(M_XID, false, true));
  EXPECT_EQ(Bytes(r.info.begin(), r.info.begin() + 6), xid) << "the handset's values accepted";
  EXPECT_EQ(Step(U(M_TEST, true, false), {1, 2, 3}).info[2], 3);
  EXPECT_EQ(Step(U(M_XID, false, true), xid).h, U(M_NULL, false, false)) << "an XID response is no command";
  ASSERT_NO_FATAL_FAILURE(Link());
  EXPECT_EQ(Step(U(M_DISC, true, true)).h, U(M_UA, false, true));
  EXPECT_FALSE(hostair_IwfState().v_Abm);
}

TEST_F(Iwf, InSequenceDataReachTheFarEndAndAGapGetsOneRej) {
  ASSERT_NO_FATAL_FAILURE(Link());
  // 0x03 + three octets + end; a full PDU of 24 (address 30).
  EXPECT_EQ(Step(I(0, 0), {0x03, 'a', 'b', 'c', 0x1F}).nr(), 1);
  Bytes full(25, 'x');
  full[0] = 0x1E;
  Step(I(1, 0), full);
  // Frame 2 lost: 3 and 4 out of sequence, a single REJ for N(R) 2.
  const Frame a = Step(I(3, 0), {0x01, 'z', 0x1F});
  const Frame b = Step(I(4, 0), {0x01, 'z', 0x1F});
  EXPECT_EQ(a.s(), S_REJ);
  EXPECT_EQ(a.nr(), 2);
  EXPECT_EQ(b.s(), S_RR);
  EXPECT_EQ(hostair_IwfState().v_RejSent, 1u);
  Step(I(2, 0), {0x01, 'y', 0x1F});
  Bytes want = {'a', 'b', 'c'};
  want.insert(want.end(), 24, 'x');
  want.push_back('y');
  EXPECT_EQ(hostair_IwfFarTake(), want);
  // A reserved address (24..28) ends the PDU.
  Step(I(3, 0), {0x19, 'q', 0x1F});
  EXPECT_EQ(hostair_IwfState().v_BadAddress, 1u);
  EXPECT_TRUE(hostair_IwfFarTake().empty());
}

TEST_F(Iwf, PollsAreAnsweredAndRejGoesBack) {
  ASSERT_NO_FATAL_FAILURE(Link());
  const Frame poll = Step(S(S_RR, 0, true, true));
  EXPECT_EQ(poll.h, S(S_RR, 0, false, true)) << "RR response, F = 1";
  hostair_IwfFarSend(Bytes(60, 'd'));
  // 24 + 24 + 12 in N(S) 0 to 2, status all on; then RR.
  std::vector<Frame> sent;
  for (int i = 0; i < 4; ++i) sent.push_back(Step(S(S_RR, 0, true, false)));
  for (u8 i = 0; i < 3; ++i) EXPECT_EQ(sent[i].ns(), i);
  EXPECT_EQ(sent[3].ns(), 62);
  EXPECT_EQ(sent[0].info[0], 0x1E);
  EXPECT_EQ(sent[1].info[0], 0x1E);
  EXPECT_EQ(sent[2].info[0], 12);
  EXPECT_EQ(sent[2].info[13], 0x1F);
  // REJ for 1: frames 1 and 2 again, in order.
  EXPECT_EQ(Step(S(S_REJ, 1, true, false)).ns(), 1);
  EXPECT_EQ(Step(S(S_RR, 1, true, false)).ns(), 2);
  EXPECT_EQ(Step(S(S_RR, 3, true, false)).ns(), 62) << "all acknowledged: RR";
  EXPECT_EQ(hostair_IwfState().v_Resent, 2u);
}

TEST_F(Iwf, UnacknowledgedFramesArePolledAfterT1) {
  ASSERT_NO_FATAL_FAILURE(Link());
  Step(S(S_RR, 0, true, false));  // status only
  hostair_IwfFarSend({'p'});
  Step(S(S_RR, 0, true, false));  // 'p'
  Frame f{};
  int k = 0;
  while (!(f.ns() == 62 && f.pf() && (f.h & 1)) && ++k < 100) f = Step(S(S_RR, 0, true, false));
  EXPECT_GE(k, 40);
  EXPECT_LT(k, 100) << "no poll";
  // The answer names N(R) 0: both frames again.
  EXPECT_EQ(Step(S(S_RR, 0, false, true)).ns(), 0);
  EXPECT_EQ(Step(S(S_RR, 0, true, false)).ns(), 1);
}

// RA0 at 9600 bit/s, 8N1: the sync mark until the handset's 10th frame,
// then 19 or 20 characters a frame, one 20 in five; the handset's frames
// give their characters and breaks.
TEST(IwfRa0, SyncMarkThenTheBudget) {
  hostair_IwfReset();
  hostair_IwfConfigure(true, 192, 10);
  hostair_IwfFarSend(Bytes(400, 'r'));
  u8 up[AIR_IWF_RA0_FRAME] = {1, 0}, down[AIR_IWF_RA0_FRAME];
  bool valid = true;
  for (int i = 0; i < 9; ++i) {
    hostair_IwfFrame(3, up, down, &valid);
    EXPECT_EQ(down[0], 0x80);
  }
  std::vector<u8> counts;
  for (int i = 0; i < 10; ++i) {
    hostair_IwfFrame(3, up, down, &valid);
    counts.push_back(static_cast<u8>(down[0] - 1));
    EXPECT_EQ(down[1], 0) << "SA, SB, X on";
  }
  EXPECT_EQ(counts, (std::vector<u8>{19, 19, 19, 19, 20, 19, 19, 19, 19, 20}));
  // Two characters, a break of 5 at position 3, one character.
  const u8 brk[AIR_IWF_RA0_FRAME] = {5, 3, 'a', 'b', 5, 'c'};
  hostair_IwfFrame(3, brk, down, &valid);
  EXPECT_EQ(hostair_IwfState().v_UpBreaks, 1u);
  EXPECT_EQ(hostair_IwfFarTake(), (Bytes{'a', 'b', 'c'}));
  // A length past the frame is dropped.
  const u8 bad[AIR_IWF_RA0_FRAME] = {60, 0};
  hostair_IwfFrame(3, bad, down, &valid);
  EXPECT_TRUE(hostair_IwfFarTake().empty());
}

}  // namespace
