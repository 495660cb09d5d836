// RLP and L2R through the data manager, with the test as the network's
// RLP entity on the radio frames: link set-up, I frames with their
// acknowledgement, polling and REJ recovery, XID, TEST, bad frames, and the
// L2R PDUs both ways.
#include <gtest/gtest.h>

#include "csdrig.h"
#include "rapi.h"

using namespace csdrig;

namespace {

// Headers as the network builds them (C/R 1 in commands).
constexpr u16 U(u8 m, bool cr, bool pf) { return static_cast<u16>(m << 10 | pf << 9 | 63 << 3 | cr); }
constexpr u16 S(u8 sbits, u8 nr, bool cr, bool pf) { return static_cast<u16>(nr << 10 | pf << 9 | 62 << 3 | sbits << 1 | cr); }
constexpr u16 I(u8 ns, u8 nr, bool cr = true, bool pf = false) { return static_cast<u16>(nr << 10 | pf << 9 | ns << 3 | cr); }
enum : u8 { M_DM = 3, M_SABM = 7, M_DISC = 8, M_UA = 12, M_XID = 23, M_TEST = 28, S_RR = 0, S_REJ = 2 };

struct Sent {
  u16 h;
  Bytes info;
  u8 ns() const { return (h >> 3) & 0x3F; }
  u8 nr() const { return h >> 10; }
  bool pf() const { return (h >> 9) & 1; }
};

class RlpTest : public CsdTest {
 protected:
  void SetUp() override {
    CsdTest::SetUp();
    Host(true);
  }
  // One frame from the network (none: an invalid frame), and what the
  // handset sent in it.
  Sent Step(int vp_Header = -1, const Bytes& info = {}) {
    std::memset(DSM_DATA_RX_BUFFER, 0, DSM_DATA_BUFFER_BYTES);
    if (vp_Header >= 0) {
      DSM_DATA_RX_BUFFER[0] = 0x1C;
      DSM_DATA_RX_BUFFER[1] = 0x01;
      DSM_DATA_RX_BUFFER[2] = static_cast<u8>(vp_Header);
      DSM_DATA_RX_BUFFER[3] = static_cast<u8>(vp_Header >> 8);
      if (!info.empty()) std::memcpy(DSM_DATA_RX_BUFFER + 4, info.data(), info.size() < 25 ? info.size() : 25);
    }
    Frame();
    Sent s{static_cast<u16>(DSM_DATA_TX_BUFFER[2] | DSM_DATA_TX_BUFFER[3] << 8),
           Bytes(DSM_DATA_TX_BUFFER + 4, DSM_DATA_TX_BUFFER + 29)};
    sent.push_back(s);
    return s;
  }
  void OpenNt() {
    Open(Bc(DSM_ITC_UDI_DATA, DSM_UR_9600_BPS, DSM_CE_NON_TRANSPARENT));
    ASSERT_EQ(v_ActiveState, s_rlp_PenConReq);
  }
  void Connect() {
    OpenNt();
    int k = 0;
    while (Step().h != 0x1FF9 && ++k < 5) {
    }
    ASSERT_LT(k, 5);
    Step(U(M_UA, false, true));
    ASSERT_EQ(v_ActiveState, s_rlp_Abm);
    ASSERT_EQ(Of(RLP_CONN_CNF).size(), 0u);  // the manager's, not recorded
    sent.clear();
  }
  static Bytes Up(u16 n, u8 first = 0) {
    Bytes v(n);
    for (u16 i = 0; i < n; ++i) v[i] = static_cast<u8>(first + i);
    dsm3_02WriteData(v.data(), n, DSM_BUFFER_TYPE_UP);
    return v;
  }
  static Bytes Down() {
    Bytes v(2000);
    v.resize(dsm3_01ReadData(v.data(), 2000, DSM_BUFFER_TYPE_DN));
    return v;
  }
  static Bytes Pdu(const Bytes& b) {
    Bytes p = b;
    p.resize(25, 0);
    return p;
  }
  std::vector<Sent> sent;
};

// ---------------------------------------------------------------- link

TEST_F(RlpTest, ConnectionAndIdleSupervisoryFrames) {
  Connect();
  EXPECT_EQ(DsmState(), s_dsm_Connect);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Step().h, 0x1F1);  // RR command, no poll
  rlp13_23SetLrrReq(0);
  EXPECT_EQ(Step().h, 0x1F3);  // RNR
  rlp13_23SetLrrReq(1);
  // The open is answered once the connect timer ran.
  for (int i = 0; i < 6; ++i) Step();
  ASSERT_EQ(Of(MOBI_DSM_OPEN_CNF).size(), 1u);
  EXPECT_EQ(Of(MOBI_DSM_OPEN_CNF)[0].body[1], DSM_RESULT_OK);
}

TEST_F(RlpTest, SevenSabmsThenError) {
  OpenNt();
  int vl_Sabm = 0;
  for (int i = 0; i < 250 && v_ActiveState != s_rlp_Error; ++i)
    if (Step().h == 0x1FF9) ++vl_Sabm;
  EXPECT_EQ(vl_Sabm, 7);
  EXPECT_EQ(v_ActiveState, s_rlp_Error);
  // The manager took it as a failed open; only NULL frames go out.
  ASSERT_EQ(Of(MOBI_DSM_OPEN_CNF).size(), 1u);
  EXPECT_EQ(Of(MOBI_DSM_OPEN_CNF)[0].body[1], DSM_RESULT_ERROR);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Step().h, 0x3DF8);
}

TEST_F(RlpTest, WrongFinalBitIsReportedAndIgnored) {
  OpenNt();
  while (Step().h != 0x1FF9) {
  }
  Step(U(M_UA, false, false));
  EXPECT_TRUE(HasGd(RLP_GD_BAD_F));
  EXPECT_EQ(v_ActiveState, s_rlp_PenConReq);
  Step(U(M_UA, false, true));
  EXPECT_EQ(v_ActiveState, s_rlp_Abm);
}

TEST_F(RlpTest, DmWhileResettingIsAnError) {
  Connect();
  Send(PROCESS_DSM, PROCESS_RLP, RLP_RESET_REQ);
  Run();
  ASSERT_EQ(v_ActiveState, s_rlp_PenResetReq);
  EXPECT_EQ(Step().h, 0x1FF9);
  Step(U(M_DM, false, true));
  // The manager had the error: it asks for a reset and waits.
  EXPECT_EQ(DsmState(), s_dsm_Error);
  EXPECT_TRUE(v_dsm_RlpInReset);
}

TEST_F(RlpTest, TestCommandIsAnswered) {
  Connect();
  const Bytes info = Pdu({1, 2, 3, 4, 5});
  // The frame received is taken before the next one goes.
  const Sent s = Step(U(M_TEST, true, true), info);
  EXPECT_EQ(s.h, 0x73F8);
  EXPECT_EQ(s.info, info);
}

TEST_F(RlpTest, UnknownUnnumberedFrameIsReported) {
  Connect();
  Step(U(21, true, false));
  EXPECT_TRUE(HasGd(RLP_GD_BAD_M));
  EXPECT_EQ(v_ActiveState, s_rlp_Abm);
}

TEST_F(RlpTest, XidCommandsCrossing) {
  t_dsm_StatusReq q{};
  q.s_Xid = {0, 0, 40, 61, 48, 6, 0xFF};
  const u8* b = reinterpret_cast<const u8*>(&q) + sizeof(t_MsgHeader);
  Send(PROCESS_ATP_PS, PROCESS_DSM, MOBI_DSM_STATUS_REQ, Bytes(b, b + sizeof q - sizeof(t_MsgHeader)));
  Run();
  Open(Bc(DSM_ITC_UDI_DATA, DSM_UR_9600_BPS, DSM_CE_NON_TRANSPARENT));
  ASSERT_EQ(DsmState(), s_dsm_Xid);
  Sent s{};
  for (int i = 0; i < 10 && (s = Step()).h != 0x5FF9; ++i) {
  }
  ASSERT_EQ(s.h, 0x5FF9);
  EXPECT_EQ(Bytes(s.info.begin(), s.info.begin() + 13),
            (Bytes{0x11, 0, 0x21, 40, 0x31, 61, 0x41, 48, 0x51, 6, 0x61, 8, 0}));
  EXPECT_EQ(vp_RlpVar->v_XidCState, 4);
  Step(U(M_XID, true, true), Pdu({0x21, 30, 0}));
  EXPECT_EQ(vp_RlpVar->v_XidCState, 0);
  EXPECT_EQ(vp_RlpVar->v_XidRState, 0);  // contention: nothing to answer
  EXPECT_EQ(DsmState(), s_dsm_Xid);
  Step(U(15, false, false));  // NULL between the two commands
  // The network's command again: taken, answered, and the link set up.
  bool vl_Rsp = Step(U(M_XID, true, true), Pdu({0x21, 30, 0x41, 50, 0})).h == 0x5FF8;
  EXPECT_EQ(DsmState(), s_dsm_Conn);
  EXPECT_EQ(p_dsm->p_Xid->v_IWFToMS, 30);
  EXPECT_EQ(p_dsm->p_Xid->v_T1, 50);
  for (int i = 0; i < 4; ++i) vl_Rsp |= Step().h == 0x5FF8;
  EXPECT_TRUE(vl_Rsp);
  EXPECT_EQ(vp_RlpVar->v_RvdW, 30);
  EXPECT_EQ(vp_RlpVar->v_TimerDuration, 500);
}

// ---------------------------------------------------------------- I frames

TEST_F(RlpTest, PollAfterT1ResendsExactlyTheUnacknowledged) {
  Connect();
  Step(S(S_RR, 0, true, false));  // the network's receiver ready
  Up(60);
  std::vector<u8> ns;
  for (int i = 0; i < 8; ++i) {
    const Sent s = Step();
    if (s.ns() < 62) ns.push_back(s.ns());
  }
  EXPECT_EQ(ns, (std::vector<u8>{0, 1, 2}));
  // Nothing acknowledged: after T1 one poll, then RR commands.
  int vl_Polls = 0;
  Sent s{};
  for (int i = 0; i < 40 && vl_Polls == 0; ++i) {
    s = Step();
    if (s.h == (0x3F1 | 0 << 10)) ++vl_Polls;
  }
  ASSERT_EQ(vl_Polls, 1);
  EXPECT_EQ(Step().h, 0x1F1);
  // Answered with N(R) 1: frames 1 and 2 again, in order, and only they.
  ns.clear();
  if (const Sent a = Step(S(S_RR, 1, false, true)); a.ns() < 62) ns.push_back(a.ns());
  for (int i = 0; i < 6; ++i) {
    const Sent t = Step();
    if (t.ns() < 62) ns.push_back(t.ns());
  }
  EXPECT_EQ(ns, (std::vector<u8>{1, 2}));
  // Acknowledged: the slots are free and T1 stops.
  Step(S(S_RR, 3, true, false));
  EXPECT_EQ(vp_RlpVar->v_VA, 3);
  EXPECT_EQ(vp_RlpVar->v_T1Flag, 0);
  EXPECT_EQ(vp_RlpVar->a_SndFlag[1], RLP_IDLE);
}

TEST_F(RlpTest, OneRejPerGapAndInOrderDelivery) {
  Connect();
  const Bytes p0 = Pdu({0x02, 'a', 'b', 0x1F}), p1 = Pdu({0x01, 'c', 0x1F}), p2 = Pdu({0x01, 'd', 0x1F});
  Step(I(0, 0), p0);
  Step(I(2, 0), p2);  // frame 1 lost
  int vl_Rej = 0;
  const Sent s = Step(I(3, 0), Pdu({0x01, 'e', 0x1F}));
  vl_Rej += (sent[sent.size() - 2].h & 0x3FF) == 0x1F5;
  vl_Rej += (s.h & 0x3FF) == 0x1F5;
  for (int i = 0; i < 3; ++i) vl_Rej += (Step().h & 0x3FF) == 0x1F5;
  EXPECT_EQ(vl_Rej, 1);
  EXPECT_EQ(Down(), (Bytes{'a', 'b'}));
  Step(I(1, 0), p1);
  Step(I(2, 0), p2);
  EXPECT_EQ(Down(), (Bytes{'c', 'd'}));
  EXPECT_EQ(vp_RlpVar->v_VR, 3);
}

TEST_F(RlpTest, RepeatedHeaderIsNotProcessedTwice) {
  Connect();
  Step(I(0, 0), Pdu({0x02, 'a', 'b', 0x1F}));
  Step(I(0, 0), Pdu({0x02, 'x', 'y', 0x1F}));  // same header
  EXPECT_EQ(Down(), (Bytes{'a', 'b'}));
  EXPECT_EQ(vp_RlpVar->v_VR, 1);
}

// ---------------------------------------------------------------- L2R

TEST_F(RlpTest, L2rUplinkPdus) {
  Connect();
  auto Slot = [](u8 i, u8 n = 25) { return Bytes(vp_RlpVar->a_Snd[i], vp_RlpVar->a_Snd[i] + n); };
  // The serial side's status changed to all on (a UDI call): status alone.
  l2r0_01Up();
  ASSERT_EQ(vp_RlpVar->v_VD, 1);
  EXPECT_EQ(Slot(0)[0], 0x1F);
  // Ten octets, status unchanged.
  const Bytes ten = Up(10, 0x30);
  l2r0_01Up();
  Bytes want = {0x0A};
  want.insert(want.end(), ten.begin(), ten.end());
  want.push_back(0x1F);
  EXPECT_EQ(Slot(1, 12), want);
  // Nothing new: no PDU.
  l2r0_01Up();
  EXPECT_EQ(vp_RlpVar->v_VD, 2);
  // Sixty octets: 24, 24 and 12 in consecutive slots.
  Up(60);
  l2r0_01Up();
  ASSERT_EQ(vp_RlpVar->v_VD, 5);
  EXPECT_EQ(Slot(2)[0], 0x1E);
  EXPECT_EQ(Slot(3)[0], 0x1E);
  EXPECT_EQ(Slot(3)[24], 47);
  EXPECT_EQ(Slot(4)[0], 0x0C);
  EXPECT_EQ(Slot(4)[12], 59);
  EXPECT_EQ(Slot(4)[13], 0x1F);
  for (u8 i = 0; i < 5; ++i) EXPECT_EQ(vp_RlpVar->a_SndFlag[i], RLP_SEND);
  // A break from the PC: the octets before it, then the break address.
  Up(3);
  t_dsm_StatusParam st{0, 0, 0, 5};
  dsm5_02WriteFlow(&st);
  l2r0_01Up();
  EXPECT_EQ(Slot(5, 5), (Bytes{0x03, 0, 1, 2, 0x1D}));
}

TEST_F(RlpTest, L2rDownlinkPdus) {
  Connect();
  struct Case {
    Bytes pdu;
    Bytes data;
    t_dsm_StatusParam status;
    u32 gd;
  } ka[] = {
      {{0xC5, 1, 2, 3, 4, 5, 0x5F}, {1, 2, 3, 4, 5}, {0, 1, 0, 0}, 0},
      {{0x1E, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't', 'u',
        'v', 'w', 'x'},
       {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v',
        'w', 'x'},
       {0, 0, 0, 0}, 0},
      {{0x02, 'a', 'b', 0x39, 'c', 0x1F}, {'a', 'b'}, {0, 0, 0, 0}, L2R_GD_BAD_ADDRESS},
      {{0x81, 'z', 0xFD, 'q'}, {'z'}, {0, 0, 0, 0}, 0},  // break: SA, SB and X 0
      {{0x16, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 0x42, 0x99},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 0x99}, {0, 1, 0, 0},
       L2R_GD_BAD_END | 25},  // the field ends inside the announced data
  };
  u8 ns = 0;
  for (const Case& c : ka) {
    din3_GdClearReports();
    Step(I(ns, 0), Pdu(c.pdu));
    ns = static_cast<u8>(ns + 1);
    EXPECT_EQ(Down(), c.data);
    const t_dsm_StatusParam& s = *p_dsm->p_DnStatusIn;
    EXPECT_EQ((Bytes{s.v_SA, s.v_SB, s.v_X, s.v_BreakLen}),
              (Bytes{c.status.v_SA, c.status.v_SB, c.status.v_X, c.status.v_BreakLen}));
    if (c.gd) {
      EXPECT_TRUE(HasGd(c.gd));
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- a lossy link

namespace {

// The network's side of an uplink transfer: it takes I frames in sequence,
// unpacks their L2R PDUs, acknowledges every frame, answers polls and sends
// one REJ per gap (again after 50 frames without the missing one).
struct Peer {
  u8 vr = 0;
  bool rej = false, answerPoll = false;
  int rejAge = 0;
  Bytes got;

  u16 Next() {
    if (answerPoll) {
      answerPoll = false;
      return S(S_RR, vr, false, true);
    }
    if (rej && rejAge++ == 0) return S(S_REJ, vr, true, false);
    if (rejAge > 50) rej = false, rejAge = 0;
    return S(S_RR, vr, true, false);
  }
  void Take(const Sent& s) {
    const u8 ns = s.ns();
    if (ns == 62 && s.pf() && (s.h & 1)) answerPoll = true;
    if (ns >= 62) return;
    if (s.pf()) answerPoll = true;
    if (ns != vr) {
      if (!rej) rej = true, rejAge = 0;
      return;
    }
    rej = false;
    rejAge = 0;
    vr = static_cast<u8>((vr + 1) % RLP_MODULO);
    for (size_t i = 0; i < 25;) {
      const u8 a = s.info[i++] & 0x1F;
      if (a >= 24 && a != 30) break;
      const size_t n = a == 30 ? 25 - i : a;
      got.insert(got.end(), s.info.begin() + static_cast<long>(i), s.info.begin() + static_cast<long>(i + n));
      i += n;
    }
  }
};

class RlpLinkTest : public RlpTest, public ::testing::WithParamInterface<u32> {};

TEST_P(RlpLinkTest, UplinkArrivesWholeThroughLostFrames) {
  const u32 vl_LossPerMille = GetParam();
  Connect();
  Step(S(S_RR, 0, true, false));
  Peer peer;
  u32 seed = 12345;
  auto Lost = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % 1000 < vl_LossPerMille;
  };
  Bytes written;
  const int kFrames = 3000;
  u8 chunk[256];
  for (int f = 0; f < kFrames; ++f) {
    const u16 free = static_cast<u16>(4000 - dsm3_08ReadDataSize(DSM_BUFFER_TYPE_UP));
    const u16 n = free < sizeof chunk ? free : sizeof chunk;
    for (u16 i = 0; i < n; ++i) chunk[i] = static_cast<u8>(written.size() + i * 7);
    const u16 k = dsm3_02WriteData(chunk, n, DSM_BUFFER_TYPE_UP);
    written.insert(written.end(), chunk, chunk + k);
    const u16 h = peer.Next();
    const Sent s = Lost() ? Step() : Step(h);
    if (!Lost()) peer.Take(s);
    ASSERT_NE(v_ActiveState, s_rlp_Error) << "frame " << f;
  }
  ASSERT_LE(peer.got.size(), written.size());
  EXPECT_TRUE(std::equal(peer.got.begin(), peer.got.end(), written.begin()));
  // Octets a second against the 1,200 of 9,600 bit/s.
  const double vl_Share = static_cast<double>(peer.got.size()) / (kFrames * 24.0);
  RecordProperty("goodput_percent", static_cast<int>(vl_Share * 100));
  std::printf("loss %u/1000: goodput %.1f%% of 9600 bit/s\n", vl_LossPerMille, vl_Share * 100);
  // A stalled link shows as a share far below these.
  EXPECT_GE(vl_Share, vl_LossPerMille <= 10 ? 0.9 : 0.6);
}

INSTANTIATE_TEST_SUITE_P(Loss, RlpLinkTest, ::testing::Values(0u, 10u, 50u));

}  // namespace
