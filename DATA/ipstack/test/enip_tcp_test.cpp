// TCP against a scripted peer in virtual time: connection set-up and
// tear-down, segment arrival, sending, retransmission, windows, reading.
#include <gtest/gtest.h>

#include <map>

#include "tcptest.h"

namespace {

using namespace ipstacktest;
using namespace tcptest;

Bytes MssOption(u16 mss) { return {2, 4, static_cast<u8>(mss >> 8), static_cast<u8>(mss)}; }

class Tcp : public IpStack {
 protected:
  TIPSocket* S() { return gIP.itsSockets[h & 7]; }

  // Segments sent since the last call.
  std::vector<Out> NewOut() {
    std::vector<Out> v;
    for (; mark < peer->sent.size(); ++mark) v.push_back(Parse(peer->sent[mark]));
    return v;
  }

  void Connect(u32 timeout = 0, bool create = true) {
    u16 inst = 0;
    NewOut();
    if (create) {
      ASSERT_EQ(enip_socket_create(SOCK_STREAM_TYPE, 0, &h, &inst), ENIP_OK);
    }
    ASSERT_EQ(enip_socket_connect(h, kRemote, kPeerPort, timeout), ENIP_OK);
    const std::vector<Out> o = NewOut();
    ASSERT_EQ(o.size(), 1u);
    syn = o[0];
    port = syn.sport;
    ours = syn.seq + 1;
  }

  Seg Make(u8 flags, const Bytes& data = {}) {
    Seg s;
    s.seq = theirs;
    s.ack = ours;
    s.flags = flags;
    s.wnd = wnd;
    s.data = data;
    s.dport = port;
    return s;
  }

  void Establish(u16 mss = 1360, const Bytes& data = {}, bool create = true) {
    Connect(0, create);
    Seg s = Make(TCP_SYN | TCP_ACK, data);
    s.seq = kPeerIss;
    s.options = MssOption(mss);
    In(Datagram(s));
    theirs = kPeerIss + 1 + static_cast<u32>(data.size());
  }

  // The peer sends data (and FIN); its sequence number moves on.
  void PeerSend(const Bytes& data, u8 flags = TCP_ACK | TCP_PSH) {
    In(Datagram(Make(flags, data)));
    theirs += static_cast<u32>(data.size()) + ((flags & TCP_FIN) ? 1 : 0);
  }
  void PeerAck(u32 ack) {
    ours = ack;
    In(Datagram(Make(TCP_ACK)));
  }

  // Virtual time tick by tick (9.23 ms), the IP module run after each.
  void Run(u32 ms) {
    const u32 t0 = os_get_tick_count();
    while (os_get_tick_count() - t0 < ms) {
      Rtk80_13SetTickCounterValue(Rtk80_14GetTickCounterValue() + 1);
      ipdrvtest::g_Posted = true;
      Settle();
    }
  }

  Bytes Read(u32 size = 20000, pmerror expect = ENIP_OK) {
    Bytes b(size);
    u32 n = 0;
    EXPECT_EQ(enip_socket_recv(h, b.data(), size, &n, false), expect);
    b.resize(n);
    return b;
  }

  u32 Send(const Bytes& d, pmerror expect = ENIP_OK) {
    u32 n = 0;
    EXPECT_EQ(enip_socket_send(h, d.data(), static_cast<u32>(d.size()), &n), expect);
    return n;
  }

  u8 State() { return S()->itsState; }

  IPSocket h = 0;
  u16 port = 0;
  Out syn{};
  u32 ours = 0;    // next sequence number of ours the peer expects
  u32 theirs = 0;  // the peer's next sequence number
  u16 wnd = 65535;
  size_t mark = 0;
};

TEST_F(Tcp, HandshakeWithDataInTheSynAck) {
  const Bytes hello = Pattern(30);
  Establish(1360, hello);
  EXPECT_EQ(syn.flags, TCP_SYN);
  EXPECT_EQ(syn.mss, 1409 - 40);
  EXPECT_TRUE(syn.checksumOk);
  EXPECT_EQ(syn.dport, kPeerPort);
  EXPECT_EQ(State(), TCPS_ESTABLISHED);
  EXPECT_EQ(S()->itsRemoteMSS, 1360);
  EXPECT_EQ(S()->itsRCV_WND + hello.size(), 5u * syn.mss);
  EXPECT_EQ(Read(), hello);  // delivered in the same call
  const std::vector<Out> o = NewOut();
  ASSERT_GE(o.size(), 1u);
  EXPECT_EQ(o[0].flags & (TCP_ACK | TCP_SYN), TCP_ACK);
  EXPECT_EQ(o[0].ack, kPeerIss + 1);  // the ACK of the SYN goes before the data is taken
  EXPECT_EQ(o[0].seq, ours);
  const std::vector<u8> ev = EventsTo(PROCESS_MMSNET);
  ASSERT_GE(ev.size(), 2u);
  EXPECT_EQ(ev[0], IPSTACK_EV_CONNECTED);
  EXPECT_EQ(ev[1], IPSTACK_EV_DATA);
  EXPECT_EQ(enip_sockh_is_valid(h), ENIP_OK);
}

TEST_F(Tcp, NoMssOptionLimitsSegmentsTo536) {
  Connect();
  Seg s = Make(TCP_SYN | TCP_ACK);
  s.seq = kPeerIss;
  In(Datagram(s));
  theirs = kPeerIss + 1;
  ASSERT_EQ(State(), TCPS_ESTABLISHED);
  NewOut();
  EXPECT_EQ(Send(Pattern(3000)), 536u);
  const std::vector<Out> o = NewOut();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0].data.size(), 536u);
}

TEST_F(Tcp, SegmentsToNoConnectionAreAnsweredWithReset) {
  struct Case {
    u8 flags;
    size_t data;
    u8 replyFlags;
    u32 replySeq;
    u32 replyAck;
  } cases[] = {
      {TCP_ACK, 10, TCP_RST, 5555, 0},
      {TCP_SYN, 0, TCP_RST | TCP_ACK, 0, 1001},
      {TCP_SYN | TCP_FIN, 5, TCP_RST | TCP_ACK, 0, 1007},
      {TCP_PSH, 7, TCP_RST | TCP_ACK, 0, 1007},
      {TCP_RST, 0, 0, 0, 0},
      {TCP_RST | TCP_ACK, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Seg s;
    s.seq = 1000;
    s.ack = 5555;
    s.flags = c.flags;
    s.data = Pattern(c.data);
    s.dport = 4444;
    In(Datagram(s));
    const std::vector<Out> o = NewOut();
    if (!c.replyFlags) {
      EXPECT_TRUE(o.empty());
      continue;
    }
    ASSERT_EQ(o.size(), 1u) << int{c.flags};
    EXPECT_EQ(o[0].flags, c.replyFlags);
    EXPECT_EQ(o[0].seq, c.replySeq);
    EXPECT_EQ(o[0].ack, c.replyAck);
    EXPECT_EQ(o[0].sport, 4444);
    EXPECT_EQ(o[0].dport, kPeerPort);
    EXPECT_EQ(peer->sent[mark - 1].size(), 40u);
    EXPECT_TRUE(o[0].checksumOk);
  }
  ExpectPoolsFlat();
}

TEST_F(Tcp, ResetsAnsweringTheSyn) {
  Connect();
  Seg s = Make(TCP_RST);  // no ACK: ignored
  In(Datagram(s));
  EXPECT_EQ(State(), TCPS_SYN_SENT);
  s = Make(TCP_SYN | TCP_ACK);  // unacceptable ACK: reset with its number
  s.ack = ours + 100;
  In(Datagram(s));
  std::vector<Out> o = NewOut();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0].flags, TCP_RST);
  EXPECT_EQ(o[0].seq, ours + 100);
  EXPECT_EQ(State(), TCPS_SYN_SENT);
  In(Datagram(Make(TCP_RST | TCP_ACK)));  // refused
  EXPECT_EQ(State(), TCPS_CLOSED);
  EXPECT_EQ(S()->itsTCPError, ENIP_ERR_REFUSED);
  EXPECT_EQ(EventsTo(PROCESS_MMSNET), (std::vector<u8>{IPSTACK_EV_SEND_CLOSED, IPSTACK_EV_RECV_CLOSED}));
  EXPECT_EQ(enip_tcph_sock_available(h), -3);
  ExpectPoolsFlat();
}

TEST_F(Tcp, SynToASilentHostBacksOffAndTimesOutAt75s) {
  const u32 t0 = os_get_tick_count();
  Connect();
  std::vector<u32> at;
  while (os_get_tick_count() - t0 < 80000 && State() != TCPS_CLOSED) {
    Run(1);
    for (const Out& o : NewOut()) {
      EXPECT_EQ(o.flags, TCP_SYN);
      EXPECT_EQ(o.seq, syn.seq);
      at.push_back(os_get_tick_count() - t0);
    }
  }
  // Each interval starts when the previous timer fired (at most a tick late).
  const u32 gap[] = {3072, 1024, 4096, 12288, 32768};
  ASSERT_EQ(at.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(at[i] - (i ? at[i - 1] : 0), gap[i], 10) << i;
  EXPECT_NEAR(os_get_tick_count() - t0, 75000, 10);
  EXPECT_EQ(S()->itsTCPError, ENIP_ERR_TIMEOUT);
  EXPECT_EQ(EventsTo(PROCESS_MMSNET), (std::vector<u8>{IPSTACK_EV_SEND_CLOSED, IPSTACK_EV_RECV_CLOSED}));
  ExpectPoolsFlat();
}

TEST_F(Tcp, OverlapAndOutOfOrderSegmentsAreDeliveredOnceInOrder) {
  Establish();
  NewOut();
  g_Notes.clear();
  const Bytes all = Pattern(60, 3);
  // 20..40 first: waits, and an immediate ACK repeats RCV_NXT.
  Seg later = Make(TCP_ACK, Bytes(all.begin() + 20, all.begin() + 40));
  later.seq = theirs + 20;
  In(Datagram(later));
  std::vector<Out> o = NewOut();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0].ack, theirs);
  EXPECT_EQ(Read(100, ENIP_ERR_WOULD_BLOCK).size(), 0u);
  // 0..25 overlaps it: 40 octets in one call, one notification.
  PeerSend(Bytes(all.begin(), all.begin() + 25));
  theirs += 15;
  o = NewOut();
  ASSERT_EQ(o.size(), 1u);  // two segments taken: acknowledged at once
  EXPECT_EQ(o[0].ack, theirs);
  EXPECT_EQ(EventsTo(PROCESS_MMSNET), std::vector<u8>{IPSTACK_EV_DATA});
  // 30..60 overlaps what was read: only the new 20 octets come.
  Seg overlap = Make(TCP_ACK | TCP_PSH, Bytes(all.begin() + 30, all.end()));
  overlap.seq = theirs - 10;
  In(Datagram(overlap));
  theirs += 20;
  EXPECT_EQ(Read(), all);
  EXPECT_EQ(Read(10, ENIP_ERR_WOULD_BLOCK).size(), 0u);
}

TEST_F(Tcp, DelayedAckAfter200ms) {
  Establish();
  NewOut();
  PeerSend(Pattern(100));
  EXPECT_TRUE(NewOut().empty());
  Run(180);
  EXPECT_TRUE(NewOut().empty());
  Run(40);
  const std::vector<Out> o = NewOut();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0].ack, theirs);
  EXPECT_TRUE(o[0].data.empty());
  // A second segment while the ACK is owed is acknowledged at once.
  PeerSend(Pattern(10));
  PeerSend(Pattern(10));
  ASSERT_EQ(NewOut().size(), 1u);
}

TEST_F(Tcp, NagleHoldsASecondSmallSendUntilTheAck) {
  Establish();
  NewOut();
  EXPECT_EQ(Send(Pattern(10)), 10u);
  std::vector<Out> o = NewOut();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0].flags, TCP_ACK | TCP_PSH);
  EXPECT_EQ(o[0].seq, ours);
  EXPECT_EQ(Send(Pattern(10, 1)), 10u);
  EXPECT_EQ(Send(Pattern(5, 2)), 5u);
  EXPECT_TRUE(NewOut().empty());
  PeerAck(ours + 10);
  o = NewOut();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0].seq, ours);
  Bytes want = Pattern(10, 1);
  const Bytes more = Pattern(5, 2);
  want.insert(want.end(), more.begin(), more.end());
  EXPECT_EQ(o[0].data, want);
  EXPECT_TRUE(o[0].flags & TCP_PSH);
}

TEST_F(Tcp, LargeSendTakesOneSegment) {
  wnd = 3 * 1360;
  Establish(1360);
  NewOut();
  EXPECT_EQ(Send(Pattern(3000)), 1360u);
  EXPECT_EQ(Send(Pattern(3000)), 1360u);
  // 3 x MSS in flight fills the send window: nothing more now.
  EXPECT_EQ(Send(Pattern(3000)), 1360u);
  EXPECT_EQ(Send(Pattern(3000), ENIP_ERR_QUEUE_FULL), 0u);
  std::vector<Out> o = NewOut();
  ASSERT_EQ(o.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(o[i].seq, ours + 1360 * i);
    EXPECT_EQ(o[i].flags, TCP_ACK);
  }
  // The refused sender hears of room once, at the next ACK.
  g_Notes.clear();
  PeerAck(ours + 1360);
  PeerAck(ours + 2720);
  EXPECT_EQ(EventsTo(PROCESS_MMSNET), std::vector<u8>{IPSTACK_EV_SENT});
  EXPECT_EQ(Send(Pattern(3000)), 1360u);
}

TEST_F(Tcp, RetransmissionUsesTheMeasuredRoundTrip) {
  Establish();
  NewOut();
  Send(Pattern(100));
  Run(1000);
  PeerAck(ours + 100);  // a sample of about 1 s
  EXPECT_NEAR(S()->itsSRTT, 1000, 20);
  EXPECT_EQ(S()->itsRTO, S()->itsSRTT);
  NewOut();
  Send(Pattern(50));
  ASSERT_EQ(NewOut().size(), 1u);
  const u32 t0 = os_get_tick_count();
  while (NewOut().empty() && os_get_tick_count() - t0 < 5000) Run(1);
  // Retransmitted at the RTO; the SRTT then grows by 512 and the back-off doubles.
  EXPECT_NEAR(os_get_tick_count() - t0, 1000, 20);
  EXPECT_NEAR(S()->itsRTO, 1512, 20);
  EXPECT_EQ(S()->itsExpBackOff, 1);
  PeerAck(ours + 50);
  EXPECT_TRUE(S()->itsRetrQueue.itsHead == nullptr);
  EXPECT_FALSE(S()->itsRetrTimer.itsfStarted);
  ExpectPoolsFlat();
}

// The uplink as SNDCP and the radio make it: each copy waits in the
// driver's queue holding its pool-23 buffer, one datagram leaves every
// 500 ms (about 22 kbit/s), and the peer acknowledges what it has in order
// (out-of-order data kept, as Linux does). The queue closes pool 23 at its
// low mark; a segment that got no copy then goes when the pool reopens,
// not at its retransmission timer.
TEST_F(Tcp, SegmentsHeldByAClosedUplinkGoWhenThePoolReopens) {
  Establish(1360);
  NewOut();
  peer->queue = true;
  const Bytes data = Pattern(40 * 1024);
  const u32 base = ours;
  std::map<u32, Bytes> early;  // the peer's out-of-order segments, by sequence number
  Bytes got;
  size_t off = 0;
  const u32 retrans0 = ga_enip_TcpStats[TCPS32_RETRANS_SEGS];
  const u32 refused0 = ga_enip_PacketAllocFailures[2];  // kind 4
  bool closed = false;
  const u32 t0 = os_get_tick_count();
  u32 last = t0;
  while (got.size() < data.size() && os_get_tick_count() - t0 < 200000) {
    while (off < data.size()) {
      u32 n = 0;
      if (enip_socket_send(h, data.data() + off, static_cast<u32>(data.size() - off), &n) != ENIP_OK || n == 0) break;
      off += n;
    }
    Run(1);
    closed |= !gfUplinkAllowed;
    if (os_get_tick_count() - last < 500 || !peer->Forward()) continue;
    last = os_get_tick_count();
    const Out o = Parse(peer->sent.back());
    if (!o.data.empty() && SEQ_GE(o.seq, base + got.size())) early.emplace(o.seq, o.data);
    for (auto e = early.begin(); e != early.end() && SEQ_LE(e->first, base + got.size()); e = early.erase(e)) {
      const u32 skip = base + static_cast<u32>(got.size()) - e->first;
      if (skip < e->second.size()) got.insert(got.end(), e->second.begin() + skip, e->second.end());
    }
    PeerAck(base + static_cast<u32>(got.size()));
  }
  const u32 took = os_get_tick_count() - t0;
  ASSERT_EQ(got.size(), data.size()) << off << " taken";
  EXPECT_TRUE(got == data);
  EXPECT_TRUE(closed) << "the queue never closed the pool";
  EXPECT_GT(ga_enip_PacketAllocFailures[2], refused0) << "no segment was held back";
  EXPECT_EQ(ga_enip_TcpStats[TCPS32_RETRANS_SEGS], retrans0);
  // 31 segments at one every 500 ms: within one slot of the link's pace.
  const u32 segments = static_cast<u32>((data.size() + 1359) / 1360);
  EXPECT_LE(took, (segments + 1) * 520) << took << " ms for " << segments << " segments";
  peer->queue = false;
  while (peer->Forward()) {
  }
  NewOut();
}

// With the uplink closed, segments and a retransmission get no copy; the
// pool's reopening sends them at once, in order.
TEST_F(Tcp, SegmentsOfAClosedUplinkLeaveInOrderWhenItReopens) {
  Establish(1360);
  NewOut();
  ipstack_dmm_gprs_fc(1);
  const Bytes a = Pattern(1360, 1), b = Pattern(1360, 2);
  EXPECT_EQ(Send(a), 1360u);
  EXPECT_EQ(Send(b), 1360u);
  Run(S()->itsRTO + 100);  // the retransmission finds the pool closed too
  EXPECT_EQ(S()->itsExpBackOff, 1);
  EXPECT_TRUE(NewOut().empty());
  const u32 retrans0 = ga_enip_TcpStats[TCPS32_RETRANS_SEGS];
  ipstack_dmm_gprs_fc(0);
  Settle();
  const std::vector<Out> o = NewOut();
  ASSERT_EQ(o.size(), 2u);
  EXPECT_EQ(o[0].seq, ours);
  EXPECT_EQ(o[0].data, a);
  EXPECT_EQ(o[1].seq, ours + 1360);
  EXPECT_EQ(o[1].data, b);
  EXPECT_TRUE(o[0].checksumOk && o[1].checksumOk);
  EXPECT_EQ(ga_enip_TcpStats[TCPS32_RETRANS_SEGS], retrans0);
  PeerAck(ours + 2720);
  EXPECT_TRUE(S()->itsRetrQueue.itsHead == nullptr);
  EXPECT_TRUE(NewOut().empty());
  ExpectPoolsFlat();
}

TEST_F(Tcp, ZeroWindowProbesUntilItOpens) {
  Establish();
  NewOut();
  Send(Pattern(100));
  NewOut();
  wnd = 0;
  PeerAck(ours + 100);
  EXPECT_EQ(Send(Pattern(10), ENIP_ERR_WINDOW_ZERO), 0u);
  const u32 t0 = os_get_tick_count();
  std::vector<u32> at;
  while (at.size() < 6) {
    Run(1);
    for (const Out& o : NewOut()) {
      EXPECT_TRUE(o.data.empty());
      EXPECT_EQ(o.seq, ours - 1);
      at.push_back(os_get_tick_count() - t0);
    }
  }
  const u32 gap[] = {5120, 10240, 20480, 40960, 64000, 64000};
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(at[i] - (i ? at[i - 1] : 0), gap[i], 10) << i;
  g_Notes.clear();
  wnd = 4000;
  PeerAck(ours);
  EXPECT_EQ(EventsTo(PROCESS_MMSNET), std::vector<u8>{IPSTACK_EV_WINDOW_OPEN});
  EXPECT_EQ(Send(Pattern(10)), 10u);
  EXPECT_FALSE(S()->itsTCPFlags & TCPF_PERSIST);
}

TEST_F(Tcp, ReceiveWindowClosesAndReopensByAtLeastOneMss) {
  Establish(1360);
  NewOut();
  const u32 full = 5 * syn.mss;
  for (u32 sent = 0; sent < full; sent += syn.mss) PeerSend(Pattern(syn.mss));
  Run(250);  // the last ACK is a delayed one
  std::vector<Out> o = NewOut();
  ASSERT_FALSE(o.empty());
  EXPECT_EQ(o.back().wnd, 0);
  EXPECT_EQ(o.back().ack, theirs);
  // A segment beyond the closed window is refused with an ACK.
  PeerSend(Pattern(100));
  theirs -= 100;
  o = NewOut();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0].ack, theirs);
  EXPECT_EQ(Read(1000).size(), 1000u);
  EXPECT_TRUE(NewOut().empty());  // less than one MSS: still closed
  EXPECT_EQ(Read(400).size(), 400u);
  o = NewOut();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0].wnd, 1400);
  EXPECT_EQ(Read().size(), full - 1400);
}

TEST_F(Tcp, AFullWindowReopensWhenReadWithoutWaitingForTheDelayedAck) {
  Establish(1360);
  NewOut();
  // Four segments acknowledged in pairs, the fifth fills the window and
  // its ACK is owed.
  for (int i = 0; i < 5; ++i) PeerSend(Pattern(syn.mss));
  std::vector<Out> o = NewOut();
  ASSERT_EQ(o.size(), 2u);
  EXPECT_EQ(o.back().wnd, syn.mss);
  EXPECT_EQ(Read().size(), 5u * syn.mss);
  o = NewOut();
  ASSERT_EQ(o.size(), 1u);  // at once, not 200 ms later
  EXPECT_EQ(o[0].ack, theirs);
  EXPECT_EQ(o[0].wnd, 5 * syn.mss);
  // Reading a small amount later moves the edge by less than an MSS: no update.
  PeerSend(Pattern(100));
  Run(250);
  NewOut();
  EXPECT_EQ(Read().size(), 100u);
  EXPECT_TRUE(NewOut().empty());
}

TEST_F(Tcp, ReadingAfterTheFinThenClosing) {
  Establish();
  NewOut();
  g_Notes.clear();
  PeerSend(Pattern(50), TCP_ACK | TCP_FIN);
  std::vector<Out> o = NewOut();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0].ack, theirs);
  EXPECT_EQ(State(), TCPS_CLOSE_WAIT);
  EXPECT_EQ(EventsTo(PROCESS_MMSNET), std::vector<u8>{IPSTACK_EV_DATA});
  EXPECT_EQ(Read(), Pattern(50));
  EXPECT_EQ(Read().size(), 0u);  // end of stream: 0 octets, result 0
  EXPECT_EQ(EventsTo(PROCESS_MMSNET), (std::vector<u8>{IPSTACK_EV_DATA, IPSTACK_EV_RECV_CLOSED}));
  EXPECT_EQ(enip_tcph_sock_available(h), -2);
  ASSERT_EQ(enip_socket_shutdown(h, 2, 0), ENIP_OK);
  o = NewOut();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0].flags, TCP_ACK | TCP_FIN);
  EXPECT_EQ(State(), TCPS_LAST_ACK);
  PeerAck(ours + 1);
  EXPECT_EQ(State(), TCPS_CLOSED);
  EXPECT_EQ(S()->itsTCPError, ENIP_OK);
  ASSERT_EQ(enip_socket_destroy(h), ENIP_OK);
  ExpectPoolsFlat();
}

TEST_F(Tcp, ClosingPaths) {
  // FIN in FIN_WAIT_1 with the ACK of our FIN closes at once.
  Establish();
  NewOut();
  ASSERT_EQ(enip_socket_shutdown(h, 2, 0), ENIP_OK);
  EXPECT_EQ(State(), TCPS_FIN_WAIT_1);
  ASSERT_EQ(NewOut().size(), 1u);
  ours += 1;
  PeerSend({}, TCP_ACK | TCP_FIN);
  EXPECT_EQ(State(), TCPS_CLOSED);
  const std::vector<Out> o = NewOut();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0].ack, theirs);
  ASSERT_EQ(enip_socket_destroy(h), ENIP_OK);
  // Shutting writing in SYN_SENT: closed, no FIN.
  Connect();
  ASSERT_EQ(enip_socket_shutdown(h, 2, 0), ENIP_OK);
  EXPECT_EQ(State(), TCPS_CLOSED);
  EXPECT_TRUE(NewOut().empty());
  EXPECT_EQ(enip_socket_shutdown(h, 2, 0), ENIP_ERR_NOT_CONNECTED);
  ASSERT_EQ(enip_socket_destroy(h), ENIP_OK);
  // FIN_WAIT_1 -> FIN_WAIT_2 on the ACK, closed on the FIN.
  Establish();
  ASSERT_EQ(enip_socket_shutdown(h, 2, 0), ENIP_OK);
  PeerAck(ours + 1);
  EXPECT_EQ(State(), TCPS_FIN_WAIT_2);
  PeerSend(Pattern(5), TCP_ACK | TCP_FIN);
  EXPECT_EQ(State(), TCPS_CLOSED_UNREAD);
  EXPECT_EQ(Read(), Pattern(5));
  EXPECT_EQ(State(), TCPS_CLOSED);
  ASSERT_EQ(enip_socket_destroy(h), ENIP_OK);
  ExpectPoolsFlat();
}

TEST_F(Tcp, ResetsAndAborts) {
  // An RST in the window drops the connection.
  Establish();
  PeerSend(Pattern(20));
  g_Notes.clear();
  In(Datagram(Make(TCP_RST)));
  EXPECT_EQ(State(), TCPS_CLOSED);
  EXPECT_EQ(S()->itsTCPError, ENIP_ERR_RESET);
  EXPECT_EQ(EventsTo(PROCESS_MMSNET), (std::vector<u8>{IPSTACK_EV_SEND_CLOSED, IPSTACK_EV_RECV_CLOSED}));
  Read(10, ENIP_ERR_NOT_CONNECTED);
  ASSERT_EQ(enip_socket_destroy(h), ENIP_OK);
  // An RST outside the window is ignored.
  Establish();
  Seg far = Make(TCP_RST);
  far.seq = theirs + 100000;
  In(Datagram(far));
  EXPECT_EQ(State(), TCPS_ESTABLISHED);
  // Data after reading was shut down resets the connection.
  ASSERT_EQ(enip_socket_shutdown(h, 1, 0), ENIP_OK);
  NewOut();
  PeerSend(Pattern(3));
  EXPECT_EQ(State(), TCPS_CLOSED);
  EXPECT_EQ(S()->itsTCPError, ENIP_ERR_RESET);
  std::vector<Out> o = NewOut();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_TRUE(o[0].flags & TCP_RST);
  ASSERT_EQ(enip_socket_destroy(h), ENIP_OK);
  // Destroying an open connection sends an RST and keeps nothing.
  Establish();
  Send(Pattern(100));
  NewOut();
  ASSERT_EQ(enip_socket_destroy(h), ENIP_OK);
  o = NewOut();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_TRUE(o[0].flags & TCP_RST);
  ExpectPoolsFlat();
}

TEST_F(Tcp, CoreStreamCalls) {
  const IPSocket u = UdpSocket();
  u8 b[4] = {};
  u32 n = 9;
  EXPECT_EQ(enip_socket_send(u, b, 4, &n), ENIP_ERR_PROTO);
  EXPECT_EQ(enip_socket_shutdown(u, 3, 0), ENIP_ERR_PROTO);
  Establish();
  EXPECT_EQ(enip_socket_send(h, nullptr, 4, &n), ENIP_ERR_INVALID_ARG);
  EXPECT_EQ(enip_socket_recv(h, nullptr, 4, &n, false), ENIP_ERR_INVALID_ARG);
  NewOut();
  EXPECT_EQ(enip_socket_send(h, b, 0, &n), ENIP_OK);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(enip_socket_recv(h, b, 0, &n, false), ENIP_OK);
  EXPECT_TRUE(NewOut().empty());
  EXPECT_EQ(enip_socket_shutdown(h, 4, 0), ENIP_ERR_INVALID_ARG);
  PeerSend({1, 2, 3});
  EXPECT_EQ(enip_socket_recv(h, b, 4, &n, true), ENIP_OK);  // peek
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(enip_tcph_sock_available(h), 3);
  u8 local = 9, remote = 9;
  ASSERT_EQ(enip_socket_get_state(h, &local, &remote), ENIP_OK);
  EXPECT_EQ(local, 2);
  EXPECT_EQ(remote, 2);
  // Abort: RST, unread data gone, local error 0x2054.
  NewOut();
  ASSERT_EQ(enip_socket_abort(h), ENIP_OK);
  const std::vector<Out> o = NewOut();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_TRUE(o[0].flags & TCP_RST);
  EXPECT_EQ(S()->itsTCPError, ENIP_ERR_ABORTED);
  EXPECT_EQ(enip_tcph_sock_available(h), -3);
  EXPECT_EQ(enip_socket_abort(h), ENIP_ERR_NOT_CONNECTED);
  ASSERT_EQ(enip_socket_destroy(h), ENIP_OK);
  ExpectPoolsFlat();
}

TEST_F(Tcp, MmsRecordsFollowTheNamedSocket) {
  u16 inst = 0;
  ASSERT_EQ(enip_socket_create(SOCK_STREAM_TYPE, 0, &h, &inst), ENIP_OK);
  enip_tcph_set_mms_sock_handle(static_cast<u16>(h));
  enip_tcph_set_mms_wnd_sock(static_cast<u16>(h));
  ASSERT_EQ(enip_socket_destroy(h), ENIP_OK);
  // The same slot comes back with a new handle: not recorded.
  Establish(1000);
  EXPECT_EQ(enip_tcph_get_mss_data(), 0);
  EXPECT_EQ(enip_tcph_get_mms_wnd_size(), 0);
  ASSERT_EQ(enip_socket_destroy(h), ENIP_OK);
  ASSERT_EQ(enip_socket_create(SOCK_STREAM_TYPE, 0, &h, &inst), ENIP_OK);
  enip_tcph_set_mms_sock_handle(static_cast<u16>(h));
  enip_tcph_set_mms_wnd_sock(static_cast<u16>(h));
  wnd = 3210;
  Establish(1000, {}, false);
  EXPECT_EQ(enip_tcph_get_mss_data(), 1000);
  EXPECT_EQ(enip_tcph_get_mms_wnd_size(), 3210);
  wnd = 2000;
  PeerAck(ours);
  EXPECT_EQ(enip_tcph_get_mms_wnd_size(), 2000);
}

}  // namespace
