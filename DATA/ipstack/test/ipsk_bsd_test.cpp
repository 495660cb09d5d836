// The socket interface: argument checks and socket errors, options,
// closing, network bring-up and take-down for several applications, and
// the protocol configuration options of a context.
#include <gtest/gtest.h>

#include <string>

#include "tcptest.h"

namespace {

using namespace ipstacktest;
using namespace tcptest;

// Drives the bsd_ and _bsd_ calls as an application would and checks return values, error codes,
// and the segments and events they cause. The option tests compare encoded bytes and decoded
// fields with hex strings and need no running stack. The rest build on fixtures: one gives sockets
// on instance 0, one adds a TCP connection whose handshake is played by hand, and one puts test
// functions in the driver tables so that links come up at once. Errors are kept per instance, so a
// failing call is followed directly by a look at its error.
Bytes Hex(const std::string& h) {
  Bytes b;
  std::string x;
  for (char ch : h)
    if (ch != ' ') x += ch;
  // Spaces are gone by now, so vectors may be grouped freely. The bound i + 1 leaves out a last
  // unpaired digit instead of reading past the string.
  for (size_t i = 0; i + 1 < x.size(); i += 2) b.push_back(static_cast<u8>(std::stoi(x.substr(i, 2), nullptr, 16)));
  return b;
}

t_ipstack_Pco Pco(const Bytes& v) {
  t_ipstack_Pco p{};
  // The length is narrowed to one octet and the copy below has no bound of its own, so v must fit
  // both u8 and a_PcoValue. The value-initialised struct keeps the octets behind the copy at zero.
  p.v_Length = static_cast<u8>(v.size());
  std::copy(v.begin(), v.end(), p.a_PcoValue);
  return p;
}

// ---- Protocol configuration options -----------------------------------------

TEST(Pco, EncodingIsByteExact) {
  // Vectors dissected by tshark's PCO dissector without complaint.
  t_PCORequest ipcp{};
  // The flag bits choose what is encoded: 0x01 asks for the address, 0x02 and 0x04 for the two DNS
  // servers. PAP's 0x16 is 0x10 plus both server bits, and CHAP's 0x21 is 0x20 plus the address
  // bit.
  ipcp.optionFlags = 0x07;
  t_PCORequest pap{};
  pap.optionFlags = 0x16;
  pap.username_len = 4;
  std::memcpy(pap.username, "user", 4);
  pap.password_len = 4;
  std::memcpy(pap.password, "pw12", 4);
  t_PCORequest chap{};
  chap.optionFlags = 0x21;
  for (u8 i = 0; i < 10; ++i) chap.CHAP_Challenge[i] = static_cast<u8>(i + 1);
  for (u8 i = 0; i < 16; ++i) chap.CHAP_Response[i] = static_cast<u8>(0xA0 + i);
  chap.username_len = 2;
  std::memcpy(chap.username, "u1", 2);
  // Copied after the name, challenge and response are filled in, so that the flag alone turns the
  // CHAP request into MS-CHAP. With no low bits set, no IPCP container follows.
  t_PCORequest mschap = chap;
  mschap.optionFlags = 0x40;
  const struct {
    const t_PCORequest* req;
    const char* hex;
  } cases[] = {
      {&ipcp, "80802116015f0016030600000000810600000000830600000000"},
      {&pap, "80c0230e015f000e0475736572047077313280211001600010810600000000830600000000"},
      {&chap,
       "80c02109015e00090305c22305c2230f015f000f0a0102030405060708090ac22317025f001710a0a1a2a3a4a5a6a7a8a9aaabacadaeaf75"
       "3180210a0160000a030600000000"},
  };
  for (const auto& c : cases) {
    t_ipstack_Pco out{};
    ASSERT_EQ(_bsd_encode_pco(c.req, &out), 0);
    EXPECT_EQ(Bytes(out.a_PcoValue, out.a_PcoValue + out.v_Length), Hex(c.hex)) << c.hex;
  }
  // MS-CHAP: algorithm 0x80 and a 49-octet response; no IPCP asked.
  t_ipstack_Pco out{};
  ASSERT_EQ(_bsd_encode_pco(&mschap, &out), 0);
  EXPECT_EQ(out.a_PcoValue[12], 0x80);
  // The sum follows the layout: 1 leading octet, 12 for the LCP container, 18 for the challenge (3
  // header, 4 packet header, 1 size, 10 value), then 3 + 5 + 49 + 2 for the response with its
  // two-letter name, 90 in all. Octet 12 checked above is the last one of the LCP container.
  EXPECT_EQ(out.v_Length, 1 + 12 + 18 + 3 + 5 + 49 + 2);
  // Names beyond their fields are refused.
  pap.username_len = 33;
  EXPECT_EQ(_bsd_encode_pco(&pap, &out), -1);
}

TEST(Pco, DecodingTheNetworksAnswer) {
  struct Case {
    const char* hex;
    u32 flags, local, remote, dns1, dns2;
  } cases[] = {
      // Configure-Nak: local address and both servers.
      {"808021160300001603060a010203810608080808830608080404", PCO_LOCAL_ADDR | PCO_DNS1 | PCO_DNS2, 0x0A010203, 0,
       0x08080808, 0x08080404},
      // Configure-Request: the address is the peer's.
      {"8080210a0100000a030601020304", PCO_REMOTE_ADDR, 0, 0x01020304, 0, 0},
      // Only a secondary server, behind a PAP container and an unknown option.
      {"80c0230202008021 0c0200000cff02830608080404", PCO_DNS2, 0, 0, 0, 0x08080404},
      // Code 9: fields filled, no presence bits.
      {"8080210a0900000a810601010101", 0, 0, 0, 0x01010101, 0},
      // IPCP length below 4, or beyond its container: skipped, the next one read.
      {"80802104020000038021 0a020000ff810601010101", 0, 0, 0, 0, 0},
      {"80802104020000038021 0a0200000a810601010101", PCO_DNS1, 0, 0, 0x01010101, 0},
      // Option lengths 0 and 1, and one past the packet, end the walk.
      {"8080210c0200000c8100830608080404", 0, 0, 0, 0, 0},
      {"8080210c0200000c8101830608080404", 0, 0, 0, 0, 0},
      {"8080210e0200000e81060101010183070808", PCO_DNS1, 0, 0, 0x01010101, 0},
      // A container running past the element ends the walk.
      {"8080210a0200000a8106010101", 0, 0, 0, 0, 0},
      // Value length 6 only: a 4-octet option is passed over.
      {"8080210e0200000e81040101830608080404", PCO_DNS2, 0, 0, 0, 0x08080404},
  };
  for (const Case& c : cases) {
    const t_ipstack_Pco p = Pco(Hex(c.hex));
    t_PCONetworkInfo info;
    // Filled with a pattern that is neither zero nor an expected address: a field the decoder
    // forgot to clear would read 0xEEEEEEEE and fail the rows that expect 0.
    std::memset(&info, 0xEE, sizeof info);
    ASSERT_EQ(_bsd_decode_pco(&p, &info), 0);
    EXPECT_EQ(info.v_NetworkResponseFlag, c.flags) << c.hex;
    EXPECT_EQ(info.v_Local_IPAddr, c.local) << c.hex;
    EXPECT_EQ(info.v_Remote_IPAddr, c.remote) << c.hex;
    EXPECT_EQ(info.v_DNS1_IPAddr, c.dns1) << c.hex;
    EXPECT_EQ(info.v_DNS2_IPAddr, c.dns2) << c.hex;
  }
  const t_ipstack_Pco p = Pco(Hex("80"));
  EXPECT_EQ(_bsd_decode_pco(&p, nullptr), -1);
  // A length beyond the element's value is held to it.
  t_ipstack_Pco big{};
  big.v_Length = 255;
  big.a_PcoValue[0] = 0x80;
  t_PCONetworkInfo info;
  EXPECT_EQ(_bsd_decode_pco(&big, &info), 0);
}

// ---- Sockets ----------------------------------------------------------------

class Bsd : public IpStack {
 protected:
  // Reads the error of instance 0 only. It must be called before the next failing call on that
  // instance, which would put its own code in place.
  s32 Err() { return _bsd_getlasterror(0); }
  // Address and port are given in host order, as the socket calls here take and return them; no
  // byte swapping is needed.
  static bsd_sockaddr Addr(u32 ip, u16 port) {
    bsd_sockaddr a{};
    a.family = BSD_AF_INET;
    a.address = ip;
    a.port = port;
    return a;
  }
};

TEST_F(Bsd, SocketCreation) {
  EXPECT_EQ(_bsd_getlasterror(1), BSD_E_INVAL);  // initial
  EXPECT_EQ(_bsd_getlasterror(7), BSD_E_INVAL);
  const struct {
    u32 af, type, proto;
    s32 err;  // 0: created
  } cases[] = {
      {1, 1, 0, 0}, {1, 1, 6, 0}, {1, 2, 0, 0}, {1, 2, 11, 0}, {1, 2, 17, 205}, {1, 1, 17, 205}, {1, 3, 0, 205}, {2, 1, 0, 207},
  };
  for (const auto& c : cases) {
    // Without this reset a stale code could pass for a new one: several neighbouring rows expect
    // the same 205.
    _bsd_setlasterror(0, 0);
    const s32 h = bsd_socket(c.af, c.type, c.proto, 0);
    if (c.err == 0) {
      ASSERT_GE(h, 0);
      s32 type = 0, len = 4;
      // Reading the type back shows that the handle belongs to a socket of the kind asked for; the
      // row with type 2 and protocol 11 must still report 2.
      ASSERT_EQ(bsd_getsockopt(static_cast<u32>(h), 0xFFFF, 0x1008, &type, &len), 0);
      EXPECT_EQ(type, c.type == 1 ? 1 : 2);
      EXPECT_EQ(bsd_close(static_cast<u32>(h)), 0);
    } else {
      EXPECT_EQ(h, -1);
      EXPECT_EQ(Err(), c.err) << c.af << c.type << c.proto;
    }
  }
  // Instances out of range or free: nothing to keep the error in.
  EXPECT_EQ(bsd_socket(1, 1, 0, 5), -1);
  EXPECT_EQ(bsd_socket(1, 1, 0, 2), -1);
  EXPECT_EQ(_bsd_getlasterror(2), BSD_E_INVAL);
  // Every socket created above has been closed, so handle 0 refers to nothing and both calls must
  // fail.
  EXPECT_EQ(bsd_listen(0, 1), -1);
  EXPECT_EQ(bsd_accept(0, nullptr, nullptr), -1);
}

TEST_F(Bsd, ArgumentChecksAndErrors) {
  const u32 u = static_cast<u32>(bsd_socket(1, 2, 0, 0));
  const u32 t = static_cast<u32>(bsd_socket(1, 1, 0, 0));
  const bsd_sockaddr me = Addr(kLocal, 7000);
  ASSERT_EQ(bsd_bind(u, &me, 16), 0);
  u8 buf[64] = {};
  EXPECT_EQ(bsd_send(0x7777, buf, 0, 0), 0);  // length 0: nothing looked at
  // Each failure leaves its own error.
  EXPECT_EQ(bsd_send(t, buf, 4, 1), -1);
  EXPECT_EQ(Err(), 206);
  EXPECT_EQ(bsd_send(t, buf, 4, 0), -1);
  EXPECT_EQ(Err(), 215);
  EXPECT_EQ(bsd_send(u, buf, 4, 0), -1);
  EXPECT_EQ(Err(), 205);
  EXPECT_EQ(bsd_sendto(u, buf, 4, 0, &me, 12), -1);
  EXPECT_EQ(Err(), 239);
  bsd_sockaddr other = me;
  other.family = 2;
  EXPECT_EQ(bsd_bind(u, &other, 16), -1);
  EXPECT_EQ(Err(), 207);
  EXPECT_EQ(bsd_shutdown(t, 3), -1);
  EXPECT_EQ(Err(), 219);
  EXPECT_EQ(bsd_listen(t, 1), -1);
  EXPECT_EQ(Err(), 299);
  // A datagram in: a from-length of 16 takes it, 8 is refused.
  In(ipdrvtest::Datagram(ipdrvtest::Ip{}, ipdrvtest::Udp(kRemote, kLocal, 53, 7000, Bytes{1, 2, 3})));
  // Starts at a value the call cannot return here, so the 3 must have been written by it.
  u32 n = 99;
  ASSERT_EQ(bsd_ioctl(u, BSD_FIONREAD, &n), 0);
  EXPECT_EQ(n, 3u);
  bsd_sockaddr from = Addr(0, 0);
  EXPECT_EQ(bsd_recvfrom(u, buf, 2, 0, nullptr, nullptr), -1);  // too long: kept
  EXPECT_EQ(Err(), 204);
  s32 fromlen = 8;
  EXPECT_EQ(bsd_recvfrom(u, buf, sizeof buf, 0, &from, &fromlen), -1);
  EXPECT_EQ(Err(), 219);
  fromlen = 16;
  // Both refused reads above left the datagram queued; this one still gets all 3 bytes, and the
  // count then falls to 0.
  ASSERT_EQ(bsd_recvfrom(u, buf, sizeof buf, 0, &from, &fromlen), 3);
  EXPECT_EQ(from.address, kRemote);
  EXPECT_EQ(from.port, 53);
  EXPECT_EQ(fromlen, 16);
  ASSERT_EQ(bsd_ioctl(u, BSD_FIONREAD, &n), 0);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(bsd_ioctl(u, BSD_FIONBIO, &n), -1);
  EXPECT_EQ(Err(), 206);
  EXPECT_EQ(bsd_ioctl(u, BSD_SIOCATMARK, &n), -1);
  // A command that is not known is passed over with success, unlike BSD_FIONBIO and
  // BSD_SIOCATMARK, which are refused.
  EXPECT_EQ(bsd_ioctl(u, 0x1234, &n), 0);
  EXPECT_EQ(bsd_fcntl(u, 5, 0), 0);
  EXPECT_EQ(bsd_fcntl(u, BSD_FIONBIO, 0), -1);
  EXPECT_EQ(bsd_recvfrom(u, buf, sizeof buf, 0, nullptr, nullptr), -1);
  EXPECT_EQ(Err(), 201);  // would block
  ExpectPoolsFlat();
}

TEST_F(Bsd, OptionsAndNames) {
  const u32 u = static_cast<u32>(bsd_socket(1, 2, 0, 0));
  const u32 t = static_cast<u32>(bsd_socket(1, 1, 0, 0));
  s32 v = 0, len = 4;
  // Set before the query because the largest datagram is worked out from it: 1500 less 20 octets
  // of IP header and 8 of UDP header gives 1472.
  gIPDriverInfo[0].itsMTU = 1500;
  ASSERT_EQ(bsd_getsockopt(u, 0xFFFF, 0x2003, &v, &len), 0);
  EXPECT_EQ(v, 1472);
  ASSERT_EQ(bsd_getsockopt(t, 0xFFFF, 2, &v, &len), 0);
  EXPECT_EQ(v, 0);
  const s32 nodelay = 1;
  ASSERT_EQ(bsd_setsockopt(t, 6, 0x4001, &nodelay, 4), 0);
  v = 0;
  ASSERT_EQ(bsd_getsockopt(t, 6, 0x4001, &v, &len), 0);
  EXPECT_EQ(v, 1);
  const u8 ttl = 9;
  ASSERT_EQ(bsd_setsockopt(u, 0, 7, &ttl, 1), 0);
  u8 b = 0;
  len = 1;
  ASSERT_EQ(bsd_getsockopt(u, 0, 7, &b, &len), 0);
  EXPECT_EQ(b, 9);
  const s32 tv[2] = {3, 250000};
  ASSERT_EQ(bsd_setsockopt(u, 0xFFFF, 0x1006, tv, 8), 0);
  ASSERT_EQ(bsd_setsockopt(u, 0xFFFF, 0x1005, tv, 8), 0);
  // The pair is seconds and microseconds, kept in milliseconds: 3 * 1000 + 250000 / 1000 = 3250.
  // The send time-out drops the fraction, so the same pair gives 3000. The low three bits of a
  // handle select the socket's slot.
  EXPECT_EQ(gIP.itsSockets[u & 7]->itsIntData.itsReadTimeOut, 3250u);
  EXPECT_EQ(gIP.itsSockets[u & 7]->itsIntData.itsSendTimeOut, 3000u);
  const u16 linger[2] = {1, 30};
  ASSERT_EQ(bsd_setsockopt(u, 0xFFFF, 0x80, linger, 4), 0);
  EXPECT_TRUE(gIP.itsSockets[u & 7]->itsIntData.itsFlags & 0x02);
  u32 n = 0;
  ASSERT_EQ(bsd_ioctl(u, BSD_FIONREAD, &n), 0);  // clears the linger flag
  EXPECT_FALSE(gIP.itsSockets[u & 7]->itsIntData.itsFlags & 0x02);
  const u16 dontLinger = 0;
  // 0xFFFFFF7F is the complement of 0x80, the option with its sense reversed: writing 0 to "do not
  // linger" switches lingering on. The flag had to be cleared first, or this check would prove
  // nothing.
  ASSERT_EQ(bsd_setsockopt(u, 0xFFFF, 0xFFFFFF7Fu, &dontLinger, 2), 0);
  EXPECT_TRUE(gIP.itsSockets[u & 7]->itsIntData.itsFlags & 0x02);
  // Each row spoils one thing in turn: linger with 2 octets instead of 4, a time-out with 4
  // instead of 8, an unknown name, a name under the wrong level, and an unknown TCP option.
  const struct {
    u32 level, name;
    s32 len;
  } bad[] = {{0xFFFF, 0x80, 2}, {0xFFFF, 0x1005, 4}, {0xFFFF, 0x9999, 4}, {1, 7, 1}, {6, 0x4002, 2}};
  for (const auto& c : bad) {
    EXPECT_EQ(bsd_setsockopt(u, c.level, c.name, tv, c.len), -1);
    EXPECT_EQ(Err(), 219);
  }
  EXPECT_EQ(bsd_setsockopt(u, 0xFFFF, 0x1005, nullptr, 8), -1);
  len = 0;
  EXPECT_EQ(bsd_getsockopt(u, 0xFFFF, 0x1008, &v, &len), -1);
  bsd_sockaddr a{};
  s32 alen = 16;
  const bsd_sockaddr me = Addr(kLocal, 7100);
  ASSERT_EQ(bsd_bind(u, &me, 16), 0);
  ASSERT_EQ(bsd_getsockname(u, &a, &alen), 0);
  EXPECT_EQ(a.address, kLocal);
  EXPECT_EQ(a.port, 7100);
  alen = 15;
  EXPECT_EQ(bsd_getpeername(u, &a, &alen), -1);
  // A length of -1 is accepted where 15 is refused, and it is replaced by the real size, 16. The
  // call succeeds although this socket has no peer.
  alen = -1;
  EXPECT_EQ(bsd_getpeername(u, &a, &alen), 0);
  EXPECT_EQ(alen, 16);
  char text[16];
  EXPECT_EQ(bsd_inet_addr("10.1.2.3"), 0x0A010203u);
  ASSERT_NE(bsd_inet_ntoa(0x0A010203u, text, sizeof text), nullptr);
  EXPECT_STREQ(text, "10.1.2.3");
  // The text needs 8 characters and a terminator, so 4 octets cannot hold it and null comes back
  // instead of a cut string.
  EXPECT_EQ(bsd_inet_ntoa(0x0A010203u, text, 4), nullptr);
}

// Adds a connected TCP socket and remembers what a test needs to forge the peer's further
// segments. Call Open() first; until then the remembered values are zero.
class BsdTcp : public Bsd {
 protected:
  // A connection of instance 0 to the scripted peer.
  u32 Open() {
    const u32 t = static_cast<u32>(bsd_socket(1, 1, 0, 0));
    const bsd_sockaddr to = Addr(kRemote, kPeerPort);
    EXPECT_EQ(bsd_connect(t, &to, 16), 0);
    // The connect returns without waiting for an answer. The SYN has to be read first, since the
    // reply must acknowledge its sequence number plus one (a SYN counts as one octet) and go to
    // the port the stack picked.
    const Out syn = Parse(peer->sent.back());
    Seg s;
    s.seq = kPeerIss;
    s.ack = syn.seq + 1;
    s.flags = TCP_SYN | TCP_ACK;
    s.dport = syn.sport;
    In(Datagram(s));
    peerNext = kPeerIss + 1;
    ours = syn.seq + 1;
    port = syn.sport;
    return t;
  }
  // The next sequence numbers of the peer and of the stack right after the handshake. Nothing
  // advances them later, so a test adds the data sent itself, as in ours + 5 after "hello".
  u32 peerNext = 0, ours = 0;
  u16 port = 0;
};

TEST_F(BsdTcp, DataErrorsAndClosing) {
  const u32 t = Open();
  u8 buf[100];
  EXPECT_EQ(bsd_recv(t, buf, sizeof buf, 0), -1);
  EXPECT_EQ(Err(), 201);
  EXPECT_EQ(bsd_send(t, "hello", 5, 0), 5);
  EXPECT_EQ(Parse(peer->sent.back()).data, (Bytes{'h', 'e', 'l', 'l', 'o'}));
  Seg s;
  s.seq = peerNext;
  s.ack = ours + 5;
  s.flags = TCP_ACK | TCP_PSH;
  s.data = {9, 8, 7};
  s.dport = port;
  In(Datagram(s));
  bsd_sockaddr from{};
  from.family = BSD_AF_INET;
  s32 fromlen = 16;
  EXPECT_EQ(bsd_recvfrom(t, buf, sizeof buf, 0, &from, &fromlen), 3);
  EXPECT_EQ(from.address, kRemote);
  EXPECT_EQ(from.port, kPeerPort);
  s32 v = 0, len = 4;
  ASSERT_EQ(bsd_getsockopt(t, 0xFFFF, 0x1002, &v, &len), 0);
  // Five full segments, each 1409 less 40 octets of IP and TCP headers: 5 * 1369 = 6845.
  EXPECT_EQ(v, 5 * (1409 - 40));
  // An ICMP error is held as the pending error until read once.
  gIP.itsSockets[t & 7]->itsTCPError = ENIP_ERR_ICMP;
  ASSERT_EQ(bsd_getsockopt(t, 0xFFFF, 0x1007, &v, &len), 0);
  EXPECT_EQ(v, 218);
  ASSERT_EQ(bsd_getsockopt(t, 0xFFFF, 0x1007, &v, &len), 0);
  EXPECT_EQ(v, 0);
  // Closing a connected socket: shut, destroyed, and reported as 214.
  const size_t before = peer->sent.size();
  _bsd_setlasterror(0, 0);
  EXPECT_EQ(bsd_close(t), -1);
  EXPECT_EQ(Err(), 214);
  ASSERT_GT(peer->sent.size(), before);
  EXPECT_EQ(Parse(peer->sent[before]).flags & TCP_FIN, TCP_FIN);
  EXPECT_TRUE(Parse(peer->sent.back()).flags & TCP_RST);
  EXPECT_EQ(bsd_close(t), -1);  // gone
  // A socket never connected closes quietly.
  const u32 t2 = static_cast<u32>(bsd_socket(1, 1, 6, 0));
  EXPECT_EQ(bsd_close(t2), 0);
  EXPECT_TRUE(GdHas(0xDB000000u));
  EXPECT_TRUE(GdHas(0xDB000001u));
  ExpectPoolsFlat();
}

TEST_F(Bsd, FailureCausesBecomeSocketErrors) {
  const struct {
    u16 cause;
    s32 err;
  } cases[] = {{2, 211}, {3, 217}, {4, 217}, {8, 217}, {5, 216}, {6, 219}, {1, 212}, {0x107, 212}};
  for (const auto& c : cases) {
    // The cause is planted in the entry, and the next call turns it into the instance's socket
    // error. Several causes share one error, such as 3, 4 and 8.
    gStackTaskId[0].ipa_fcause = c.cause;
    enip_set_bsderrno(0);
    EXPECT_EQ(Err(), c.err) << c.cause;
  }
  // The loop left 0x107 behind; only its low octet is returned, hence 7.
  EXPECT_EQ(_bsd_get_failure_cause(0), 7);
  EXPECT_EQ(bsd_map_error(0x205C), 206);
  EXPECT_EQ(bsd_map_error(0x1234), 200);
  EXPECT_EQ(bsd_map_error(25), 281);
}

// ---- Bring-up -----------------------------------------------------------------

TModule g_Driver[IPSTACK_NB_DRIVERS];
u32 g_DownCalls;
// The driver functions are plain function pointers and cannot reach the fixture, so they find its
// interface data here. It is valid only while a BringUp test runs.
TIPDriverInfo* g_PeerInfo;

// A GPRS driver in the first free slot that comes up at once on the test
// peer's interface.
pmerror TestUp(u32 entry, const t_ipstack_IPNetDesc*) {
  // Slot 0 if it is free, otherwise slot 1; if that is taken too, the result 2 reports failure. A
  // second network thus gets slot 1 while the first is up.
  const u16 d = gPPP[0] ? 1 : 0;
  if (gPPP[d]) return 2;
  g_Driver[d] = TModule{};
  g_Driver[d].itsAuto.itsState = AUTO_UP;
  gPPP[d] = &g_Driver[d];
  gIPDriverInfo[d] = *g_PeerInfo;
  // The driver starts with one user, the entry that brought it up. Each application sharing it
  // adds one, and the take-down that removes the last one stops it.
  gPPPUsers[d] = 1;
  // The entry must name its driver and interface, because later calls are given just the instance
  // number and look the link up through it.
  gStackTaskId[entry].ipa_drv_id = d;
  gStackTaskId[entry].ipa_if_id = 0;
  return ENIP_OK;
}
pmerror TestDown(u32) {
  ++g_DownCalls;
  return ENIP_OK;
}

class BringUp : public Bsd {
 protected:
  void SetUp() override {
    Bsd::SetUp();
    // 0xFF marks an entry as free. This has to follow the base set-up, so that the first bring-up
    // gets entry 0 whatever that set-up had claimed.
    for (u32 i = 0; i < IPSTACK_NB_APPL; ++i) gStackTaskId[i].ipa_pid = 0xFF;
    info = peer->Info();
    g_PeerInfo = &info;
    g_DownCalls = 0;
    // The tables are indexed by the descriptor's v_Type, so index 2 goes with the 2 that Desc()
    // fills in.
    ga_bsd_DrvUp[2] = TestUp;
    ga_bsd_DrvDown[2] = TestDown;
  }
  void TearDown() override {
    ga_bsd_DrvUp[2] = nullptr;
    ga_bsd_DrvDown[2] = nullptr;
    // These globals outlive the fixture; a slot left filled would look like a running driver to
    // the next test.
    gPPP[0] = gPPP[1] = nullptr;
  }
  // The application owns the entry, the second process is the manager that is told of its link
  // events, and the NSAPI decides whether a driver is shared or a new one is needed.
  static t_ipstack_IPNetDesc Desc(u8 app, u8 dcm, u16 nsapi) {
    t_ipstack_IPNetDesc d{};
    d.v_Type = 2;
    d.v_Nsapi = nsapi;
    d.v_AppId = {app, 0};
    d.v_DcmId = {dcm, 0};
    return d;
  }
  TIPDriverInfo info{};
};

TEST_F(BringUp, ApplicationsShareOneLink) {
  t_ipstack_IPNetDesc a = Desc(PROCESS_MMSNET, PROCESS_DCM, 5);
  const t_ipstack_Pco pco = Pco(Hex("8080211003000010810608080808830608080404"));
  a.p_Pco = &pco;
  u16 ia = 0, ib = 0, ic = 0;
  ASSERT_EQ(_bsd_stack_up(&a, &ia), 0);
  EXPECT_EQ(ia, 0);
  EXPECT_EQ(_bsd_GetProcessId(ia).ProcessName, PROCESS_MMSNET);
  // DNS servers from the PCO, bytes reversed; the servers alternate.
  u8 d1[4], d2[4];
  _bsd_enip_get_DNS_IP(d1, d2);
  EXPECT_EQ(Bytes(d1, d1 + 4), (Bytes{8, 8, 8, 8}));
  EXPECT_EQ(Bytes(d2, d2 + 4), (Bytes{4, 4, 8, 8}));
  EXPECT_EQ(_bsd_GetDnsAddress(ia), 0x08080808u);
  EXPECT_EQ(_bsd_GetDnsAddress(ia), 0x08080404u);
  EXPECT_EQ(_bsd_GetDnsAddress(ia), 0x08080808u);
  EXPECT_EQ(_bsd_GetIpAddress(ia), kLocal);
  // The same application again: refused, its entry reported.
  u16 again = 0;
  EXPECT_EQ(_bsd_stack_up(&a, &again), -1);
  EXPECT_EQ(again, ia);
  EXPECT_EQ(_bsd_getlasterror(ia), 223);
  // A second application on the same NSAPI shares the driver: event 0 at once.
  t_ipstack_IPNetDesc b = Desc(PROCESS_DNR, PROCESS_DNR, 5);
  const t_ipstack_Pco onlySecondary = Pco(Hex("8080210a0300000a830601020304"));
  b.p_Pco = &onlySecondary;
  // Kept for comparison, since the second answer brings no primary server and must replace the
  // secondary one alone.
  const u32 primary = gIPDriverInfo[0].itsDNS1;
  ASSERT_EQ(_bsd_stack_up(&b, &ib), 0);
  EXPECT_EQ(ib, 1);
  EXPECT_EQ(gPPPUsers[0], 2);
  Settle();
  EXPECT_EQ(EventsTo(PROCESS_DNR), std::vector<u8>{IPSTACK_EV_IF_UP});
  EXPECT_EQ(gIPDriverInfo[0].itsDNS2, 0x01020304u);
  EXPECT_EQ(gIPDriverInfo[0].itsDNS1, primary);  // untouched
  // Another NSAPI needs a driver of its own.
  t_ipstack_IPNetDesc c = Desc(PROCESS_DCM, PROCESS_DCM, 6);
  ASSERT_EQ(_bsd_stack_up(&c, &ic), 0);
  EXPECT_EQ(ic, 2);
  // The first take-down leaves the link up and tells that manager event 2.
  const u32 s = static_cast<u32>(bsd_socket(1, 2, 0, ia));
  // Drops the events of the bring-ups, so that the check below sees the take-down's alone.
  g_Notes.clear();
  ASSERT_EQ(_bsd_stack_down(ia), 0);
  Settle();
  EXPECT_EQ(g_DownCalls, 0u);
  EXPECT_EQ(gPPPUsers[0], 1);
  EXPECT_EQ(EventsTo(PROCESS_DCM), std::vector<u8>{IPSTACK_EV_IF_FAILED});
  EXPECT_EQ(gStackTaskId[ia].ipa_pid, 0xFF);
  u8 type = 0;
  EXPECT_EQ(enip_socket_get_type(s, &type), ENIP_ERR_BAD_HANDLE);  // its sockets went
  // The last user takes the driver down.
  ASSERT_EQ(_bsd_stack_down(ib), 0);
  EXPECT_EQ(g_DownCalls, 1u);
  EXPECT_EQ(_bsd_stack_down(5), -1);
}

TEST_F(BringUp, RefusalsFreeTheEntry) {
  ga_bsd_DrvUp[2] = nullptr;  // no driver for the type
  t_ipstack_IPNetDesc a = Desc(PROCESS_MMSNET, PROCESS_DCM, 5);
  u16 ia = 0;
  EXPECT_EQ(_bsd_stack_up(&a, &ia), -1);
  // The error stays readable under the instance number although the entry itself is free again.
  EXPECT_EQ(_bsd_getlasterror(0), 222);
  EXPECT_EQ(gStackTaskId[0].ipa_pid, 0xFF);
  a.v_Type = 3;
  EXPECT_EQ(_bsd_stack_up(&a, &ia), -1);
  EXPECT_EQ(_bsd_stack_up(nullptr, &ia), -1);
  // Four entries at most.
  ga_bsd_DrvUp[2] = TestUp;
  // The application ids 60 to 63 differ because a repeated one would be refused for that reason
  // instead. All use NSAPI 5 and share one driver, as the test driver has just two slots.
  for (u8 i = 0; i < 4; ++i) {
    t_ipstack_IPNetDesc d = Desc(static_cast<u8>(60 + i), PROCESS_DCM, 5);
    ASSERT_EQ(_bsd_stack_up(&d, &ia), 0);
  }
  t_ipstack_IPNetDesc d = Desc(70, PROCESS_DCM, 5);
  EXPECT_EQ(_bsd_stack_up(&d, &ia), -1);
  EXPECT_EQ(ia, 0xFFFF);
  // A free entry with a failure cause: cleared by a take-down.
  gStackTaskId[4].ipa_fcause = 3;
  EXPECT_EQ(_bsd_stack_down(4), 0);
  EXPECT_EQ(gStackTaskId[4].ipa_fcause, 0);
  // The first take-down used up the cause; with nothing left to clear, the same call now fails
  // with 222.
  EXPECT_EQ(_bsd_stack_down(4), -1);
  EXPECT_EQ(_bsd_getlasterror(4), 222);
}

}  // namespace
