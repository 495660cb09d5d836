// The IP layer and UDP against a scripted peer: input checks, reassembly,
// ICMP, sending and receiving datagrams.
#include <gtest/gtest.h>

#include <numeric>

#include "ipstacktest.h"

namespace {

using namespace ipstacktest;
using ipdrvtest::Datagram;
using ipdrvtest::Icmp;
using ipdrvtest::Ip;
using ipdrvtest::Udp;

// Byte i is seed + 7 * i modulo 256, so Pattern(3, 3) is 3, 10, 17. As 7 is odd the values repeat
// only after 256 bytes, so a lost, shifted or swapped block changes the result. Different seeds
// tell two datagrams of equal length apart.
Bytes Pattern(size_t n, u8 seed = 0) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<u8>(seed + i * 7);
  return b;
}

// Checks every datagram the handset sent: 20-byte header, header checksum,
// UDP checksum; returns the identifications in order.
std::vector<u16> CheckSent(const std::vector<Bytes>& sent) {
  std::vector<u16> ids;
  for (const Bytes& d : sent) {
    EXPECT_GE(d.size(), 20u);
    // Version 4 with a header of five words, thus no options. The fixed offsets below depend on
    // it: the UDP or ICMP header has to start at byte 20.
    EXPECT_EQ(d[0], 0x45);
    // A sum that runs over a correct checksum field comes out as 0, so nothing has to be cut out
    // of the header before checking.
    EXPECT_EQ(ipdrvtest::Sum(d.data(), 20), 0) << "header checksum";
    EXPECT_EQ(c_read_u16(d.data() + 2), d.size());
    if (d[9] == 17) {
      // The UDP checksum also covers a pseudo header: both addresses (bytes 12 to 19), a zero,
      // protocol 17 and the UDP length, taken here from bytes 24 and 25.
      Bytes ph(d.begin() + 12, d.begin() + 20);
      ph.insert(ph.end(), {0, 17, d[24], d[25]});
      ph.insert(ph.end(), d.begin() + 20, d.end());
      EXPECT_EQ(ipdrvtest::Sum(ph.data(), ph.size()), 0) << "UDP checksum";
    }
    if (d[9] == 1) {
      EXPECT_EQ(ipdrvtest::Sum(d.data() + 20, d.size() - 20), 0) << "ICMP checksum";
    }
    ids.push_back(c_read_u16(d.data() + 4));
  }
  return ids;
}

class IpLayer : public IpStack {
 protected:
  // A datagram to a bound socket's port, returned as the socket reads it.
  Bytes ReadAll(IPSocket h) {
    u8 buf[3100];
    u32 len = 0;
    // An error gives an empty result, so tests compare with Bytes{} to say that nothing could be
    // read. A delivered datagram without payload would look the same.
    if (enip_socket_recvfrom(h, nullptr, nullptr, buf, sizeof buf, &len) != ENIP_OK) return {};
    return Bytes(buf, buf + len);
  }
  Bytes UdpTo(u16 port, const Bytes& data, u16 sport = 5000) { return Udp(kRemote, kLocal, sport, port, data); }
};

// Each case damages one good datagram in one respect, so the check under test is the one that has
// to catch it. The undamaged datagram goes in last, to show that the socket still works after the
// bad ones.
TEST_F(IpLayer, MalformedDatagramsAreDroppedAndCounted) {
  const IPSocket h = UdpSocket(7000);
  const Bytes good = Datagram(Ip{}, UdpTo(7000, Pattern(30)));
  auto Mutate = [&](auto f) {
    Bytes d = good;
    f(d);
    return d;
  };
  // Recomputes the header checksum after a change, otherwise the packet would be dropped for its
  // checksum and the intended check would never be reached. The field is zeroed first because the
  // sum is defined with it as zero.
  auto Refix = [](Bytes& d) {
    d[10] = d[11] = 0;
    // Uses the length the changed header claims: 0x44 gives 4 * 4 = 16 bytes, 0x65 still gives 20.
    const u16 c = ipdrvtest::Sum(d.data(), (d[0] & 15) * 4);
    d[10] = static_cast<u8>(c >> 8);
    d[11] = static_cast<u8>(c);
  };
  // The UDP cases need no Refix, since the IP header checksum does not cover the payload. In the
  // last case the four bytes are just the two ports, 0x1B58 = 7000 each.
  const struct {
    const char* name;
    Bytes d;
  } cases[] = {
      {"shorter than a header", Bytes(good.begin(), good.begin() + 19)},
      {"version 6", Mutate([&](Bytes& d) { d[0] = 0x65; Refix(d); })},
      {"total beyond the packet", Mutate([&](Bytes& d) { d[3] += 1; Refix(d); })},
      {"header length 16", Mutate([&](Bytes& d) { d[0] = 0x44; Refix(d); })},
      {"header length past the total", Mutate([&](Bytes& d) { d[2] = 0; d[3] = 20; d[0] = 0x46; })},
      {"bad header checksum", Mutate([&](Bytes& d) { d[10] ^= 1; })},
      {"source 0", Mutate([&](Bytes& d) { std::fill(d.begin() + 12, d.begin() + 16, 0); Refix(d); })},
      {"source broadcast", Mutate([&](Bytes& d) { std::fill(d.begin() + 12, d.begin() + 16, 0xFF); Refix(d); })},
      {"not our address", Mutate([&](Bytes& d) { d[19] ^= 1; Refix(d); })},
      {"unknown protocol", Mutate([&](Bytes& d) { d[9] = 99; Refix(d); })},
      {"UDP length past the payload", Mutate([&](Bytes& d) { d[25] += 1; })},
      {"UDP length below its header", Mutate([&](Bytes& d) { d[24] = 0; d[25] = 4; })},
      {"UDP checksum wrong", Mutate([&](Bytes& d) { d[30] ^= 0xFF; })},
      {"UDP shorter than its header", Datagram(Ip{}, Bytes{0x1B, 0x58, 0x1B, 0x58})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The layers count their drops in different counters. The sum of the three lets one check
    // serve all cases, without saying which layer refused the packet.
    const u32 discards = gIP.itsStats16[IPS16_IN_DISCARDS] + gIP.itsStats32[IPS32_UDP_IN_ERRORS] +
                         gIP.itsStats16[IPS16_UNKNOWN_PROTO];
    In(c.d);
    // Starts at 1 so that the 0 expected below must have been written by the call.
    u32 flag = 1;
    EXPECT_EQ(enip_socket_is_data_available(h, &flag), ENIP_OK);
    EXPECT_EQ(flag, 0u);
    EXPECT_GT(gIP.itsStats16[IPS16_IN_DISCARDS] + gIP.itsStats32[IPS32_UDP_IN_ERRORS] +
                  gIP.itsStats16[IPS16_UNKNOWN_PROTO],
              discards);
    ExpectPoolsFlat();
  }
  // Has to come before the good datagram, whose delivery posts a data event.
  EXPECT_TRUE(g_Notes.empty());
  In(good);  // and the good one gets through
  EXPECT_EQ(ReadAll(h), Pattern(30));
}

TEST_F(IpLayer, ALongerPacketIsTrimmedToItsTotalLength) {
  const IPSocket h = UdpSocket(7000);
  Bytes d = Datagram(Ip{}, UdpTo(7000, Pattern(10)));
  // The total length says 20 + 8 + 10 = 38 while the packet now has 41 bytes. The surplus must not
  // reach the reader, nor count as an error.
  d.insert(d.end(), {0xEE, 0xEE, 0xEE});
  In(d);
  EXPECT_EQ(ReadAll(h), Pattern(10));
  ExpectPoolsFlat();
}

TEST_F(IpLayer, DontFragmentAloneIsNoFragment) {
  const IPSocket h = UdpSocket(7000);
  Ip ip;
  // 0x4000 is the don't-fragment bit. Only the more-fragments bit 0x2000 or a nonzero offset makes
  // a fragment, so no reassembly may be started for this one.
  ip.frag = 0x4000;
  In(Datagram(ip, UdpTo(7000, Pattern(12))));
  EXPECT_EQ(ReadAll(h), Pattern(12));
  EXPECT_EQ(gIP.itsStats16[IPS16_REAS_STARTED], 0);
}

// The UDP datagram split into fragments of the given payload sizes (each a
// multiple of 8 but the last).
std::vector<Bytes> Fragments(const Bytes& udp, std::vector<size_t> sizes, u16 id = 0x4242) {
  std::vector<Bytes> out;
  size_t off = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    Ip ip;
    ip.id = id;
    // The offset field counts units of 8 bytes, and 0x2000 marks each piece but the last. Sizes
    // 800, 800, 408 give 0x2000, 0x2064 (offset 100) and 0x00C8 (offset 200).
    ip.frag = static_cast<u16>((i + 1 < sizes.size() ? 0x2000 : 0) | off / 8);
    out.push_back(Datagram(ip, Bytes(udp.begin() + off, udp.begin() + off + sizes[i])));
    off += sizes[i];
  }
  return out;
}

TEST_F(IpLayer, FragmentsInAnyOrderReassembleIntoOneDatagram) {
  const IPSocket h = UdpSocket(7000);
  const Bytes data = Pattern(2000, 3);
  const Bytes udp = UdpTo(7000, data);
  const std::vector<Bytes> f = Fragments(udp, {800, 800, udp.size() - 1600});
  // The last piece comes first, so the total length is known before the start of the data. With
  // the middle still absent nothing may be delivered.
  In(f[2]);
  In(f[0]);
  u32 flag = 1;
  enip_socket_is_data_available(h, &flag);
  EXPECT_EQ(flag, 0u);
  In(f[1]);
  EXPECT_EQ(ReadAll(h), data);  // payloads 800 + 800 + 408 = 2008 (+ 20 of header)
  EXPECT_EQ(gIP.itsStats16[IPS16_REAS_OK], 1);
  // One event for the whole datagram, not one for each fragment.
  EXPECT_EQ(EventsTo(PROCESS_MMSNET), (std::vector<u8>{IPSTACK_EV_DATA}));
  ExpectPoolsFlat();
}

TEST_F(IpLayer, AThirdConcurrentReassemblyIsDroppedAndCounted) {
  const IPSocket h = UdpSocket(7000);
  std::vector<std::vector<Bytes>> f;
  // 100 bytes of data and the UDP header make 108 = 64 + 44. Each identification also seeds its
  // pattern, so the reads below show which datagram was completed.
  for (u16 id : {1, 2, 3}) f.push_back(Fragments(UdpTo(7000, Pattern(100, static_cast<u8>(id))), {64, 44}, id));
  for (auto& x : f) In(x[0]);
  // Two reassemblies can be open at a time. The third first fragment counts as a failure and not
  // as a start.
  EXPECT_EQ(gIP.itsStats16[IPS16_REAS_STARTED], 2);
  EXPECT_EQ(gIP.itsStats16[IPS16_REAS_FAILS], 1);
  for (auto& x : f) In(x[1]);  // the third's last fragment finds no slot either
  // The two completed datagrams are read in the order in which their last fragments arrived.
  EXPECT_EQ(ReadAll(h), Pattern(100, 1));
  EXPECT_EQ(ReadAll(h), Pattern(100, 2));
  EXPECT_EQ(ReadAll(h), Bytes{});
  ExpectPoolsFlat();
}

TEST_F(IpLayer, APartialDatagramDiesThirtySecondsAfterItsFirstFragment) {
  const IPSocket h = UdpSocket(7000);
  const std::vector<Bytes> f = Fragments(UdpTo(7000, Pattern(200)), {64, 64, 80});
  // The clock starts here. The second fragment comes at 20 s, the partial datagram is still held
  // at 29 s and has to be gone at 30.1 s. Had the second fragment restarted the time, it would
  // live until 50 s.
  In(f[0]);
  ipdrvtest::Advance(20000);
  In(f[1]);  // later fragments do not extend its life
  ipdrvtest::Advance(9000);
  Settle();
  // Both fragments received so far occupy a single packet of the pool.
  EXPECT_EQ(enip_packet_in_use(), 1u);
  ipdrvtest::Advance(1100);
  ipdrvtest::g_Posted = true;
  Settle();
  ExpectPoolsFlat();
  EXPECT_EQ(gIP.itsStats16[IPS16_REAS_FAILS], 1);
  In(f[2]);  // starts a new reassembly that never completes
  EXPECT_EQ(ReadAll(h), Bytes{});
}

TEST_F(IpLayer, FragmentsThatWouldOverrunTheBufferFailTheReassembly) {
  const IPSocket h = UdpSocket(7000);
  const Bytes udp = UdpTo(7000, Pattern(100));
  // The first two cases both end at byte 3040: 3024 + 16 and 3000 + 40. The third breaks the rule
  // that a piece with more to follow is a multiple of 8 long, as the next offset could not be
  // expressed. The fourth has offset 64 and no data.
  const struct {
    const char* name;
    u16 frag;
    size_t len;
  } cases[] = {
      {"offset past the buffer", 0x2000 | 3024 / 8, 16},
      {"end past the buffer", 3000 / 8, 40},
      {"more to come, not a multiple of 8", 0x2000, 20},
      {"empty", 0x2000 | 8, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Bytes> f = Fragments(udp, {64, udp.size() - 64});
    In(f[0]);
    Ip ip;
    // The same identification as Fragments uses by default, so that the bad piece joins the
    // reassembly opened by f[0] instead of starting its own.
    ip.id = 0x4242;
    ip.frag = c.frag;
    const u16 fails = gIP.itsStats16[IPS16_REAS_FAILS];
    In(Datagram(ip, Pattern(c.len)));
    EXPECT_EQ(gIP.itsStats16[IPS16_REAS_FAILS], fails + 1);
    In(f[1]);  // the slot was given up: this starts a new one
    EXPECT_EQ(ReadAll(h), Bytes{});
    // The reassembly opened by f[1] would stay in the pool until its time ran out, and the next
    // case uses the same identification. Draining gives each case an empty start.
    enip_ip_drain();
    ExpectPoolsFlat();
  }
}

TEST_F(IpLayer, EchoRequestsWithOptionsAreAnsweredWithAPlainHeader) {
  Ip ip;
  ip.proto = 1;
  // Four option bytes make the request's header 24 bytes long, so an ICMP message looked for at a
  // fixed offset of 20 would be misread.
  ip.options = {0x01, 0x01, 0x01, 0x00};  // no-ops and an end
  ip.ttl = 3;
  // Identifier, sequence number and five bytes of text. With the first four ICMP bytes this is 13
  // in total, an odd length that also tries the padding in the checksum.
  const Bytes rest = {0xBE, 0xEF, 0x00, 0x01, 'p', 'i', 'n', 'g', '!'};
  In(Datagram(ip, Icmp(8, 0, rest)));
  ip.options.clear();
  In(Datagram(ip, Icmp(8, 0, rest)));
  ASSERT_EQ(peer->sent.size(), 2u);
  const std::vector<u16> ids = CheckSent(peer->sent);
  // The cast keeps the difference right when the identification wraps from 65535 to 0.
  EXPECT_EQ(static_cast<u16>(ids[1] - ids[0]), 1);
  for (const Bytes& r : peer->sent) {
    EXPECT_EQ(r.size(), 20u + 4 + rest.size());
    EXPECT_EQ(c_read_u16(r.data() + 6), 0x4000);
    // The request came with 3 in one case, so the reply does not reuse the time to live it was
    // sent with.
    EXPECT_EQ(r[8], 64);
    EXPECT_EQ(c_read_u32(r.data() + 12), kLocal);
    EXPECT_EQ(c_read_u32(r.data() + 16), kRemote);
    // Type 0 is the echo reply. What follows the checksum must come back unchanged, as the sender
    // matches the reply by it.
    EXPECT_EQ(r[20], 0);
    EXPECT_EQ(Bytes(r.begin() + 24, r.end()), rest);
  }
  EXPECT_EQ(gIP.itsStats32[IPS32_ECHO_REPLIES], 2u);
  ExpectPoolsFlat();
}

TEST_F(IpLayer, AFragmentedPingIsAnsweredWhole) {
  Bytes rest = {0x00, 0x07, 0x00, 0x01};
  const Bytes data = Pattern(2900);
  rest.insert(rest.end(), data.begin(), data.end());
  const Bytes icmp = Icmp(8, 0, rest);
  std::vector<Bytes> f;
  // The message has 8 + 2900 = 2908 bytes, so the pieces are 1480 and 1428 long, the second at
  // offset 1480 / 8 = 185. The reply is expected as one datagram of 2928 bytes.
  for (size_t off = 0; off < icmp.size(); off += 1480) {
    Ip ip;
    ip.proto = 1;
    ip.frag = static_cast<u16>((off + 1480 < icmp.size() ? 0x2000 : 0) | off / 8);
    f.push_back(Datagram(ip, Bytes(icmp.begin() + off, icmp.begin() + std::min(icmp.size(), off + 1480))));
  }
  for (const Bytes& x : f) In(x);
  ASSERT_EQ(peer->sent.size(), 1u);
  CheckSent(peer->sent);
  EXPECT_EQ(peer->sent[0].size(), 20 + icmp.size());
  ExpectPoolsFlat();
}

TEST_F(IpLayer, BadIcmpIsCountedAndOtherTypesDropped) {
  Ip ip;
  ip.proto = 1;
  Bytes bad = Icmp(8, 0, {1, 2, 3, 4});
  // Flipped after Icmp has put in the checksum, which therefore no longer fits.
  bad[5] ^= 1;
  In(Datagram(ip, bad));
  // The checksum is right (0x0800 + 0xF7FF = 0xFFFF), so the length alone is at fault.
  In(Datagram(ip, Bytes{8, 0, 0xF7, 0xFF}));  // shorter than 8
  In(Datagram(ip, Icmp(13, 0, Bytes(16))));  // timestamp: not answered
  In(Datagram(ip, Icmp(3, 3, Bytes(8))));    // unreachable without the datagram
  EXPECT_TRUE(peer->sent.empty());
  // The bad checksum, the short message and the unreachable without its datagram count as errors.
  // The timestamp request is well formed and is dropped without being counted here.
  EXPECT_EQ(gIP.itsStats16[IPS16_ICMP_IN_ERRORS], 3);
  ExpectPoolsFlat();
}

// ---- UDP --------------------------------------------------------------------

class UdpLayer : public IpLayer {
 protected:
  // The ICMP port unreachable a router would send for datagram d.
  Bytes Unreachable(const Bytes& d) {
    Bytes rest = {0, 0, 0, 0};
    // An ICMP error quotes the IP header and the first 8 bytes behind it, 28 in all. These hold
    // the ports by which the receiver finds the socket.
    rest.insert(rest.end(), d.begin(), d.begin() + 28);
    Ip ip;
    ip.proto = 1;
    return Datagram(ip, Icmp(3, 3, rest));
  }
};

TEST_F(UdpLayer, SendingChecksOutgoingHeadersAndTheMtuLimit) {
  const IPSocket h = UdpSocket();
  const u32 mtu = peer->Info().itsMTU;
  EXPECT_EQ(mtu, 1409u);
  // The largest payload is 1409 - 20 - 8 = 1381 bytes. One more is refused below, so datagrams are
  // not fragmented on the way out. A length of 0 is allowed.
  for (u32 len : {0u, 1u, 511u, mtu - 28}) EXPECT_EQ(enip_socket_sendto(h, kRemote, 9, Pattern(len).data(), len), ENIP_OK);
  EXPECT_EQ(enip_socket_sendto(h, kRemote, 9, Pattern(mtu - 27).data(), mtu - 27), ENIP_ERR_MSG_SIZE);
  EXPECT_EQ(enip_socket_sendto(h, kRemote, 0, Pattern(4).data(), 4), ENIP_ERR_INVALID_ARG);  // no port, no peer
  // Four, so the two refused calls sent nothing. They used up no identification either, as the
  // next check shows.
  ASSERT_EQ(peer->sent.size(), 4u);
  const std::vector<u16> ids = CheckSent(peer->sent);
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(static_cast<u16>(ids[i] - ids[i - 1]), 1);
  u16 port = 0;
  enip_socket_get_local_port(h, &port);
  // The socket was opened without a port, so one was picked for it, from 4096 to 8190.
  EXPECT_GE(port, 4096);
  EXPECT_LE(port, 8190);
  EXPECT_EQ(c_read_u16(peer->sent[3].data() + 20), port);
  EXPECT_EQ(c_read_u16(peer->sent[3].data() + 22), 9);
  EXPECT_EQ(peer->sent[3].size(), mtu);
  EXPECT_EQ(EventsTo(PROCESS_MMSNET), std::vector<u8>(4, IPSTACK_EV_SENT));
  ExpectPoolsFlat();
}

TEST_F(UdpLayer, ChecksumZeroIsDeliveredUnchecked) {
  const IPSocket h = UdpSocket(7000);
  // With false the checksum field stays 0, which in UDP over IPv4 means that the sender computed
  // none.
  Bytes u = Udp(kRemote, kLocal, 5000, 7000, Pattern(20), false);
  u[12] ^= 0xFF;  // corrupt payload: nothing checks it
  In(Datagram(Ip{}, u));
  u32 src = 0;
  u16 sport = 0;
  u8 buf[64];
  u32 len = 0;
  ASSERT_EQ(enip_socket_recvfrom(h, &src, &sport, buf, sizeof buf, &len), ENIP_OK);
  EXPECT_EQ(len, 20u);
  EXPECT_EQ(src, kRemote);
  EXPECT_EQ(sport, 5000);
}

TEST_F(UdpLayer, ADefaultPeerFiltersOtherSources) {
  const IPSocket h = UdpSocket(7000);
  // Sets the default peer: from now on just this address and port may reach the socket, and a send
  // without an address goes there.
  ASSERT_EQ(enip_socket_connect(h, kRemote, 53, 0), ENIP_OK);
  In(Datagram(Ip{}, UdpTo(7000, Pattern(5), 54)));  // other port
  Ip other;
  other.src = ipdrvtest::Addr(203, 0, 113, 9);
  In(Datagram(other, Udp(other.src, kLocal, 53, 7000, Pattern(5))));  // other address
  EXPECT_EQ(ReadAll(h), Bytes{});
  In(Datagram(Ip{}, UdpTo(7000, Pattern(6), 53)));
  EXPECT_EQ(ReadAll(h), Pattern(6));
  // Both filtered datagrams are counted as if no socket had the port.
  EXPECT_EQ(gIP.itsStats32[IPS32_UDP_NO_PORT], 2u);
  // Sending without an address goes to the peer.
  EXPECT_EQ(enip_socket_sendto(h, 0, 0, Pattern(3).data(), 3), ENIP_OK);
  ASSERT_EQ(peer->sent.size(), 1u);
  EXPECT_EQ(c_read_u32(peer->sent[0].data() + 16), kRemote);
  EXPECT_EQ(c_read_u16(peer->sent[0].data() + 22), 53);
  ExpectPoolsFlat();
}

TEST_F(UdpLayer, PortUnreachableFailsTheNextReceiveUntilTheSocketSendsAgain) {
  const IPSocket h = UdpSocket(7000);
  ASSERT_EQ(enip_socket_sendto(h, kRemote, 9, Pattern(8).data(), 8), ENIP_OK);
  // Queued before the error arrives, to show that the pending error hides waiting data without
  // discarding it.
  In(Datagram(Ip{}, UdpTo(7000, Pattern(4))));
  In(Unreachable(peer->sent[0]));
  u8 buf[16];
  u32 len = 0;
  EXPECT_EQ(enip_socket_recvfrom(h, nullptr, nullptr, buf, sizeof buf, &len), ENIP_ERR_REFUSED);
  // Asked twice because reading the error does not clear it. Only the next send does, after which
  // the 4 queued bytes can be read.
  EXPECT_EQ(enip_socket_recvfrom(h, nullptr, nullptr, buf, sizeof buf, &len), ENIP_ERR_REFUSED);
  EXPECT_EQ(EventsTo(PROCESS_MMSNET),
            (std::vector<u8>{IPSTACK_EV_SENT, IPSTACK_EV_DATA, IPSTACK_EV_ICMP_UNREACH}));
  ASSERT_EQ(enip_socket_sendto(h, kRemote, 9, Pattern(8).data(), 8), ENIP_OK);
  EXPECT_EQ(enip_socket_recvfrom(h, nullptr, nullptr, buf, sizeof buf, &len), ENIP_OK);
  EXPECT_EQ(len, 4u);
  // An unreachable for another port, or with a broken embedded header, changes nothing.
  Bytes other = peer->sent[0];
  // Changes the quoted source port from 0x1B58 (7000) to 0x5B58 (23384), which no socket here has.
  other[20] ^= 0x40;
  In(Unreachable(other));
  Bytes broken = peer->sent[0];
  // Breaks the checksum of the quoted header, whose ports then may not be used.
  broken[10] ^= 1;
  In(Unreachable(broken));
  // Would-block and not refused: the queue is empty and no error is pending.
  EXPECT_EQ(enip_socket_recvfrom(h, nullptr, nullptr, buf, sizeof buf, &len), ENIP_ERR_WOULD_BLOCK);
  ExpectPoolsFlat();
}

TEST_F(UdpLayer, AReadIntoASmallerBufferReportsTheFullLengthAndLosesTheRest) {
  const IPSocket h = UdpSocket(7000);
  In(Datagram(Ip{}, UdpTo(7000, Pattern(600))));
  In(Datagram(Ip{}, UdpTo(7000, Pattern(30, 9))));
  u32 len = 0;
  EXPECT_EQ(enip_socket_recvfrom(h, nullptr, nullptr, nullptr, 0, &len), ENIP_ERR_MSG_SIZE);
  EXPECT_EQ(len, 600u);  // no buffer: it stays
  u8 buf[512];
  // The length pointer is required. The call fails before taking the datagram, so the next read
  // still finds it.
  EXPECT_EQ(enip_socket_recvfrom(h, nullptr, nullptr, buf, sizeof buf, nullptr), ENIP_ERR_INVALID_ARG);
  ASSERT_EQ(enip_socket_recvfrom(h, nullptr, nullptr, buf, sizeof buf, &len), ENIP_OK);
  // Reports the 600 bytes of the datagram although 512 were copied, which lets the caller notice
  // that 88 are lost.
  EXPECT_EQ(len, 600u);
  const Bytes sent = Pattern(600);
  EXPECT_EQ(Bytes(buf, buf + 512), Bytes(sent.begin(), sent.begin() + 512));
  // The next one is told again and handed over as a packet.
  TPacket* p = nullptr;
  u32 src = 0;
  u16 sport = 0;
  ASSERT_EQ(enip_socket_recv_packet(h, &src, &sport, &p), ENIP_OK);
  EXPECT_EQ(Bytes(p->itsData, p->itsData + p->itsDataLen), Pattern(30, 9));
  EXPECT_EQ(sport, 5000);
  // A packet handed over this way belongs to the caller, who must release it for the pool check at
  // the end to pass.
  enip_packet_release(p);
  EXPECT_EQ(enip_socket_recv_packet(h, nullptr, nullptr, &p), ENIP_ERR_WOULD_BLOCK);
  EXPECT_EQ(EventsTo(PROCESS_MMSNET), (std::vector<u8>{IPSTACK_EV_DATA, IPSTACK_EV_DATA}));
  ExpectPoolsFlat();
}

TEST_F(UdpLayer, PeerFaultsDropDuplicateAndHoldOutgoingDatagrams) {
  const IPSocket h = UdpSocket();
  // Plans go by the index of the outgoing datagram, and each payload is its own index. Number 3
  // has no plan and passes, so the peer records 1, 1, 3 and then 2 after the release.
  peer->Plan(0, ipdrvtest::Fault::Drop);
  peer->Plan(1, ipdrvtest::Fault::Duplicate);
  peer->Plan(2, ipdrvtest::Fault::Hold);
  for (u8 i = 0; i < 4; ++i) ASSERT_EQ(enip_socket_sendto(h, kRemote, 9, &i, 1), ENIP_OK);
  ASSERT_EQ(peer->sent.size(), 3u);
  EXPECT_EQ(peer->sent[0], peer->sent[1]);
  EXPECT_EQ(peer->sent[2].back(), 3);
  peer->ReleaseHeld();
  EXPECT_EQ(peer->sent.back().back(), 2);
  EXPECT_EQ(peer->dropped, 1u);
}

// ---- Addresses and checksums ----------------------------------------------

TEST(IpText, InetAddrAndNtoa) {
  const struct {
    const char* text;
    u32 addr;
  } cases[] = {{"1.2.3.4", 0x01020304u},   {"255.255.255.254", 0xFFFFFFFEu}, {"0.0.0.0", 0},
               {"1.2.3", ENIP_ADDR_NONE}, {"1.2.3.4.", ENIP_ADDR_NONE},     {"256.1.1.1", ENIP_ADDR_NONE},
               {" 1.2.3.4", ENIP_ADDR_NONE}, {"1..2.3", ENIP_ADDR_NONE},    {"1.2.3.4x", ENIP_ADDR_NONE},
               {"", ENIP_ADDR_NONE},        {"01.2.3.0004", 0x01020304u}};
  for (const auto& c : cases) EXPECT_EQ(enip_ipc_inet_addr(c.text), c.addr) << c.text;
  EXPECT_EQ(enip_ipc_inet_addr(nullptr), ENIP_ADDR_NONE);
  char buf[16];
  EXPECT_EQ(enip_ipc_inet_ntoa(0xC0000201u, buf, sizeof buf), ENIP_OK);
  EXPECT_STREQ(buf, "192.0.2.1");
  EXPECT_EQ(enip_ipc_inet_ntoa(0xFFFFFFFFu, buf, sizeof buf), ENIP_OK);
  EXPECT_STREQ(buf, "255.255.255.255");
  // The longest text has 15 characters and a terminator. Less than 16 bytes is refused even for
  // address 0, whose text would fit.
  EXPECT_EQ(enip_ipc_inet_ntoa(0, buf, 15), ENIP_ERR_INVALID_ARG);
  EXPECT_EQ(enip_ipc_inet_ntoa(0, nullptr, 16), ENIP_ERR_INVALID_ARG);
}

TEST(IpText, ChecksumContinuesAndVerifiesToZero) {
  // RFC 1071's example words sum to 0xDDF2.
  const u8 d[] = {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7};
  // The words add up to 0x2DDF0, and folding the carry in gives 0xDDF2. The function returns the
  // complement and takes a start value in the same form, so 0xFFFF stands for an empty sum.
  EXPECT_EQ(enip_ipc_compute_checksum(0xFFFF, d, sizeof d), static_cast<u16>(~0xDDF2));
  // The result of the first part is passed on unchanged as the start of the second. The split lies
  // at an even offset, so no 16-bit word is torn.
  const u16 first = enip_ipc_compute_checksum(0xFFFF, d, 4);
  EXPECT_EQ(enip_ipc_compute_checksum(first, d + 4, 4), static_cast<u16>(~0xDDF2));
  const u8 odd[] = {0x12, 0x34, 0x56};
  // An odd last byte counts as the high half of a word: 0x1234 + 0x5600 = 0x6834.
  EXPECT_EQ(enip_ipc_compute_checksum(0xFFFF, odd, 3), static_cast<u16>(~(0x1234 + 0x5600)));
  u8 with[10];
  std::memcpy(with, d, 8);
  c_write_u16(with + 8, static_cast<u16>(~0xDDF2));
  EXPECT_EQ(enip_ipc_compute_checksum(0xFFFF, with, 10), 0);
}

}  // namespace
