// The PPP client against a scripted peer on its byte stream, in virtual
// time: framing, LCP, authentication, IPCP and the link phases.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "pppctest.h"
#include "l3dissect.h"

using pppctest::g_PPP;
// The state word also holds flags such as LCPS_ACK_RCVD, so it has to be masked before it is
// compared with AUTO_UP or AUTO_DOWN.
static AutoState g_PPP_LcpClass() { return g_PPP.itsLCP.itsProtocol.itsAuto.itsState & AUTO_CLASS_MASK; }

namespace {

using pppctest::Bytes;
using pppctest::Client;
using pppctest::Encode;
using pppctest::Frame;
using pppctest::Packet;

constexpr u16 kLcp = 0xC021, kPap = 0xC023, kChap = 0xC223, kIpcp = 0x8021;

// The length octet counts the type and itself as well: a 4-octet value gives length 6, an empty
// one 2.
Bytes Opt(u8 type, const Bytes& value) {
  Bytes o = {type, static_cast<u8>(value.size() + 2)};
  o.insert(o.end(), value.begin(), value.end());
  return o;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes r;
  for (const Bytes& p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}
Bytes U32(u32 v) { return {static_cast<u8>(v >> 24), static_cast<u8>(v >> 16), static_cast<u8>(v >> 8), static_cast<u8>(v)}; }
// Bit n of the map stands for character n. Bits 17 and 19 are set, so 0x11 and 0x13 (XON and XOFF)
// must be escaped.
const Bytes kAccmOpt = Opt(2, U32(0x000A0000));

// Frames of one protocol the client sent since the last look.
std::vector<Frame> Of(Client& c, u16 proto) {
  std::vector<Frame> r;
  // Take empties the record, and frames of other protocols are thrown away with it. A test that
  // needs the answers of two protocols to one packet has to call Take itself, since a second call
  // of Of would find nothing.
  for (Frame& f : c.link.Take())
    if (f.proto == proto) r.push_back(f);
  EXPECT_EQ(c.link.bad, 0u) << "a frame with a bad check sequence or header";
  return r;
}

// LCP up: the client's request acknowledged, the peer's request (with the
// given options) acknowledged by the client.
void LcpUp(Client& c, const Bytes& peerOptions = kAccmOpt) {
  ASSERT_EQ(c.Start(), ENIP_OK);
  auto req = Of(c, kLcp);
  ASSERT_EQ(req.size(), 1u);
  c.In(kLcp, Packet(1, 0x40, peerOptions));
  auto ack = Of(c, kLcp);
  ASSERT_EQ(ack.size(), 1u);
  ASSERT_EQ(ack[0].info[0], 2);
  Bytes a = req[0].info;
  // An acknowledgement repeats the request's identifier and options, so changing the code from 1
  // to 2 is enough.
  a[0] = 2;
  // What the client sends on reaching this state is left in the record. Callers pick up the first
  // IPCP or PAP request from there.
  c.In(kLcp, a);
  ASSERT_EQ(g_PPP_LcpClass(), AUTO_UP);
}

// IPCP up with the given local address and DNS servers from the peer.
void IpcpUp(Client& c, u32 local = 0x0A010203, u32 dns1 = 0x0A630001, u32 dns2 = 0x0A630003) {
  // Expects the client's first request still unread, so call this straight after LcpUp without
  // looking at the link in between.
  auto r1 = Of(c, kIpcp);
  ASSERT_EQ(r1.size(), 1u);
  // A Nak (code 3) that carries the values the client should ask for: its own address in option 3,
  // the DNS servers in 129 and 131. The client must repeat them in a new request, which is then
  // acknowledged.
  c.In(kIpcp, Packet(3, r1[0].info[1], Cat({Opt(3, U32(local)), Opt(129, U32(dns1)), Opt(131, U32(dns2))})));
  auto r2 = Of(c, kIpcp);
  ASSERT_EQ(r2.size(), 1u);
  Bytes a = r2[0].info;
  a[0] = 2;
  c.In(kIpcp, a);
  c.In(kIpcp, Packet(1, 0x21, Opt(3, U32(0x0A630001))));
  auto ack = Of(c, kIpcp);
  ASSERT_EQ(ack.size(), 1u);
  EXPECT_EQ(ack[0].info[0], 2);
}

TEST(PppFraming, CheckSequenceOfRfc1662) {
  const u8 text[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  // The check sequence is complemented before it is sent and goes out low octet first, as withFcs
  // has it. Running the sum over data and check sequence together then ends at one constant, so a
  // receiver needs no knowledge of where the data stops.
  const u16 f = static_cast<u16>(~enip_compute_fcs16(PPP_FCS_INIT, text, sizeof text));
  EXPECT_EQ(f, 0x906E);
  const u8 withFcs[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', static_cast<u8>(f), static_cast<u8>(f >> 8)};
  EXPECT_EQ(enip_compute_fcs16(PPP_FCS_INIT, withFcs, sizeof withFcs), PPP_FCS_GOOD);
  // Continued over two calls as over one.
  EXPECT_EQ(enip_compute_fcs16(enip_compute_fcs16(PPP_FCS_INIT, text, 4), text + 4, 5),
            enip_compute_fcs16(PPP_FCS_INIT, text, 9));
}

TEST(PppLcp, FirstRequestsDefaultsAndIdentifiers) {
  Client c;
  ASSERT_TRUE(c.ok);
  ASSERT_EQ(c.Start(), ENIP_OK);
  EXPECT_EQ(c.Phase(), PPP_PHASE_ESTABLISHING);
  EXPECT_EQ(g_PPP.itsMRU, 1400);
  EXPECT_EQ(g_PPP.itsMTU, 1400);
  EXPECT_EQ(g_PPP.itsMaxPPPData, 1400u);
  auto f = Of(c, kLcp);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].info, Packet(1, 3, kAccmOpt));  // no MRU option
  // Every control character escaped on the line.
  for (u8 b : f[0].raw) EXPECT_GE(b, 0x20);
  // The request is repeated 3 s after the first: nothing yet at 2.9 s, one more at 3.1 s. A
  // repetition keeps identifier 3, while a request with new contents gets the next one, 5 and then
  // 7.
  c.Wait(2900);
  EXPECT_TRUE(Of(c, kLcp).empty());
  c.Wait(200);
  f = Of(c, kLcp);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].info, Packet(1, 3, kAccmOpt));
  // A Nak with another map: the next request at once, identifier 5.
  c.In(kLcp, Packet(3, 3, Opt(2, U32(0x000A0001))));
  f = Of(c, kLcp);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].info, Packet(1, 5, Opt(2, U32(0x000A0001))));
  EXPECT_EQ(g_PPP.itsRACCM, 0x000A0001u);
  // A Nak with a stale identifier changes nothing.
  c.In(kLcp, Packet(3, 3, Opt(2, U32(0))));
  EXPECT_TRUE(Of(c, kLcp).empty());
  // Identifier 3 belonged to a request that has been replaced since. Taking its Nak would set the
  // map to 0.
  EXPECT_EQ(g_PPP.itsRACCM, 0x000A0001u);
  // A reject of the map: requests without it.
  c.In(kLcp, Packet(4, 5, Opt(2, U32(0x000A0001))));
  f = Of(c, kLcp);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].info, Packet(1, 7, {}));
}

TEST(PppLcp, AnMruTheClientCannotTakeClosesTheLink) {
  Client c;
  ASSERT_EQ(c.Start(), ENIP_OK);
  Of(c, kLcp);
  // The peer proposes an MRU of 0x05DC = 1500, more than the client's 1400. The client closes the
  // link instead of asking again.
  c.In(kLcp, Packet(3, 3, Opt(1, {0x05, 0xDC})));
  EXPECT_EQ(c.Cause(), PPP_CAUSE_BAD_VALUE);
  EXPECT_EQ(c.Phase(), PPP_PHASE_TERMINATING);
  EXPECT_EQ(g_PPP.itsMRU, 1400);
  auto f = Of(c, kLcp);
  ASSERT_EQ(f.size(), 1u);
  // Code 5 is the Terminate-Request. Its identifier is needed for the peer's answer.
  ASSERT_EQ(f[0].info[0], 5);
  // Full-sized frames are still taken: the peer's answer closes the link.
  c.In(kLcp, Packet(6, f[0].info[1], Bytes(1300, 0)));
  EXPECT_EQ(c.Phase(), PPP_PHASE_DOWN);
}

TEST(PppLcp, AnswersToThePeersOptions) {
  struct Case {
    const char* what;
    // The authentication protocols the client may use, as a mask. With 7 an unknown CHAP algorithm
    // is answered by a Nak that proposes PAP; with 2 there is no PAP to propose and the option is
    // rejected.
    u8 allowed;
    Bytes options;
    u8 code;         // 0: no answer
    Bytes answered;  // options of the answer
  };
  // CHAP's protocol number is followed by an octet for the algorithm: 5 for MD5, 0x80 for MS-CHAP.
  // 0x81 is one the client does not take.
  const Bytes chap5 = {0xC2, 0x23, 5}, chap80 = {0xC2, 0x23, 0x80}, chap81 = {0xC2, 0x23, 0x81}, pap = {0xC0, 0x23};
  // A Reject goes before a Nak and a Nak before an Ack, and the first two list just the options at
  // fault. A map is answered with the client's own bits added: 0 becomes 0x000A0000 and 1 becomes
  // 0x000A0001, while a map that already contains them is acknowledged.
  const std::vector<Case> cases = {
      {"MRU 1500", 7, Opt(1, {0x05, 0xDC}), 2, Opt(1, {0x05, 0xDC})},
      {"MRU 576", 7, Opt(1, {0x02, 0x40}), 2, Opt(1, {0x02, 0x40})},
      {"ACCM 0", 7, Opt(2, U32(0)), 3, Opt(2, U32(0x000A0000))},
      {"ACCM all", 7, Opt(2, U32(0xFFFFFFFF)), 2, Opt(2, U32(0xFFFFFFFF))},
      {"CHAP MD5", 7, Opt(3, chap5), 2, Opt(3, chap5)},
      {"MS-CHAP", 7, Opt(3, chap80), 2, Opt(3, chap80)},
      {"CHAP 0x81", 7, Opt(3, chap81), 3, Opt(3, pap)},
      {"CHAP 0x81, no PAP", 2, Opt(3, chap81), 4, Opt(3, chap81)},
      {"PAP, CHAP only", 2, Opt(3, pap), 4, Opt(3, pap)},
      {"magic", 7, Opt(5, U32(0x12345678)), 4, Opt(5, U32(0x12345678))},
      {"PFC", 7, Opt(7, {}), 4, Opt(7, {})},
      {"ACFC", 7, Opt(8, {}), 4, Opt(8, {})},
      {"unknown", 7, Opt(13, {1}), 4, Opt(13, {1})},
      {"reject wins", 7, Cat({Opt(2, U32(0)), Opt(7, {}), Opt(1, {2, 0})}), 4, Opt(7, {})},
      {"nak over ack", 7, Cat({Opt(1, {2, 0}), Opt(2, U32(0x00000001))}), 3, Opt(2, U32(0x000A0001))},
      {"option length 1", 7, Bytes{2, 1}, 0, {}},
      {"option past the end", 7, Bytes{1, 6, 2, 0}, 0, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A new client for each case, so no state or identifier carries over from the case before.
    Client c(k.allowed);
    ASSERT_EQ(c.Start(), ENIP_OK);
    Of(c, kLcp);
    c.In(kLcp, Packet(1, 0x55, k.options));
    auto f = Of(c, kLcp);
    // Malformed options get no answer: a length of 1 is less than the option's own two octets, and
    // a length of 6 goes past the 4 octets present.
    if (k.code == 0) {
      EXPECT_TRUE(f.empty());
      continue;
    }
    ASSERT_EQ(f.size(), 1u);
    // The answer carries the identifier of the peer's request, 0x55.
    EXPECT_EQ(f[0].info, Packet(k.code, 0x55, k.answered));
    // Configure packets go fully escaped.
    for (u8 b : f[0].raw) EXPECT_GE(b, 0x20);
  }
}

TEST(PppLcp, EffectsOfAcknowledgedOptions) {
  {
    Client c;
    // The peer could take 1500 octets, but the client's sending size stays at its own limit of
    // 1400. The second block shows that a smaller value, 576, does lower it.
    LcpUp(c, Cat({Opt(1, {0x05, 0xDC}), Opt(2, U32(0xFFFFFFFF))}));
    EXPECT_EQ(g_PPP.itsMTU, 1400);
    EXPECT_EQ(g_PPP.itsSACCM, 0xFFFFFFFFu);
  }
  {
    Client c;
    LcpUp(c, Cat({Opt(1, {0x02, 0x40}), Opt(2, U32(0x000A0000))}));
    EXPECT_EQ(g_PPP.itsMTU, 576);
    EXPECT_EQ(g_PPP.itsSACCM, 0x000A0000u);
    // The peer asked for no authentication, so IPCP starts as soon as LCP is up.
    EXPECT_EQ(g_PPP.itsLCP.itsAuthProto, 0);
    // Now only 0x11 and 0x13 go escaped towards the peer (IPCP comes next).
    auto f = Of(c, kIpcp);
    ASSERT_EQ(f.size(), 1u);
    Bytes raw = f[0].raw;
    // Under the full map this octet would appear as 0x7D 0x21. Finding it plain shows that the
    // agreed map is now in use for sending.
    EXPECT_NE(std::find(raw.begin(), raw.end(), 0x01), raw.end());  // the request's code, unescaped
  }
}

TEST(PppLcp, WrongIdentifierAckEchoAndProtocolReject) {
  Client c;
  ASSERT_EQ(c.Start(), ENIP_OK);
  Of(c, kLcp);
  // Before LCP is up a frame of an unknown protocol is dropped.
  c.In(0x80FD, Packet(1, 1, {}));
  EXPECT_TRUE(c.link.Take().empty());
  // The outstanding request has identifier 3. An Ack for 9 must not count, or the client could
  // take options as agreed that the peer never saw.
  c.In(kLcp, Packet(2, 9, kAccmOpt));
  EXPECT_EQ(g_PPP.itsLCP.itsProtocol.itsAuto.itsState & LCPS_ACK_RCVD, 0);
  c.In(kLcp, Packet(1, 0x40, kAccmOpt));
  Of(c, kLcp);
  c.In(kLcp, Packet(2, 3, kAccmOpt));
  ASSERT_EQ(g_PPP_LcpClass(), AUTO_UP);
  // Clears IPCP's first request from the record, so that the later checks see just the answers to
  // what they send.
  Of(c, kIpcp);
  // Echo-Request, code 9. The four zeros are the magic number, which is zero because none was
  // negotiated. The reply has code 10 and the same identifier and data.
  c.In(kLcp, Packet(9, 0x77, {0, 0, 0, 0, 'p', 'i', 'n', 'g'}));
  auto f = Of(c, kLcp);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].info, Packet(10, 0x77, {0, 0, 0, 0, 'p', 'i', 'n', 'g'}));
  // With LCP up, the same unknown protocol is no longer dropped but draws a Protocol-Reject (code
  // 8), which holds the protocol number and the refused packet.
  c.In(0x80FD, Packet(1, 1, {0x12}));
  f = Of(c, kLcp);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].info[0], 8);
  EXPECT_EQ(Bytes(f[0].info.begin() + 4, f[0].info.end()), Cat({{0x80, 0xFD}, Packet(1, 1, {0x12})}));
  // Codes LCP does not take while up, and a length field past the data.
  c.In(kLcp, Packet(2, 3, {}));
  // The length field says 9 but there are 8 octets.
  c.In(kLcp, Bytes{9, 1, 0, 9, 0, 0, 0, 0});
  EXPECT_TRUE(c.link.Take().empty());
  EXPECT_EQ(g_PPP_LcpClass(), AUTO_UP);
}

TEST(PppLcp, PeerTerminateWhileUp) {
  Client c;
  LcpUp(c);
  Of(c, kIpcp);
  c.In(kLcp, Packet(5, 0x31, {}));
  auto f = Of(c, kLcp);
  // First the Ack for the peer's request, then the client's own Terminate-Request. The link stays
  // in its terminating phase until that is answered or 3 s have passed.
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].info, Packet(6, 0x31, {}));
  EXPECT_EQ(f[1].info[0], 5);
  EXPECT_EQ(c.Cause(), PPP_CAUSE_PEER_TERMINATE);
  EXPECT_EQ(c.Phase(), PPP_PHASE_TERMINATING);
  c.Wait(2900);
  EXPECT_EQ(c.Phase(), PPP_PHASE_TERMINATING);
  c.Wait(200);
  EXPECT_TRUE(Of(c, kLcp).empty());  // only one Terminate-Request
  EXPECT_EQ(c.Phase(), PPP_PHASE_DOWN);
  EXPECT_EQ(c.Cause(), PPP_CAUSE_PEER_TERMINATE);
  // Checked after the link is down: by then the packets used for the negotiation must be back in
  // the pool.
  EXPECT_EQ(enip_packet_in_use(), 0u);
}

TEST(PppLcp, OurCloseWaitsForTheTerminateAck) {
  Client c;
  LcpUp(c);
  c.link.Take();
  enip_module_down(&g_PPP.itsModule, false);
  // The module was called directly, not through a frame from the peer, so the client has to be run
  // by hand before its request appears on the link.
  c.Pump();
  auto f = Of(c, kLcp);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].info[0], 5);
  // The cause is set when the closing starts and tells a local close from one the peer asked for.
  EXPECT_EQ(c.Cause(), PPP_CAUSE_CLOSED);
  c.In(kLcp, Packet(6, f[0].info[1], {}));
  EXPECT_EQ(c.Phase(), PPP_PHASE_DOWN);
}

TEST(PppLcp, CountersRunOut) {
  {
    // Fifteen packets while starting use up the client's patience.
    Client c;
    ASSERT_EQ(c.Start(), ENIP_OK);
    // The packets are queued together and handled by one Pump, so no time has to pass. The timeout
    // cause below therefore comes from the packet count and not from the clock.
    for (int i = 0; i < 15; ++i) c.link.Send(Encode(kLcp, Packet(7, static_cast<u8>(i), {1, 2})));
    c.Pump();
    EXPECT_EQ(c.Cause(), PPP_CAUSE_TIMEOUT);
    EXPECT_EQ(g_PPP_LcpClass(), AUTO_DOWN);
    EXPECT_NE(c.Phase(), PPP_PHASE_ESTABLISHING);
  }
  {
    // A peer that never answers: requests every 3 s, down at the 18 s limit.
    Client c;
    ASSERT_EQ(c.Start(), ENIP_OK);
    c.Wait(17900);
    // Requests at 0, 3, 6, 9, 12 and 15 s. The limit at 18 s comes in place of a seventh.
    EXPECT_EQ(Of(c, kLcp).size(), 6u);
    EXPECT_EQ(c.Phase(), PPP_PHASE_ESTABLISHING);
    c.Wait(200);
    EXPECT_EQ(c.Cause(), PPP_CAUSE_TIMEOUT);
    EXPECT_NE(c.Phase(), PPP_PHASE_ESTABLISHING);
    // Leaves time for the closing itself, which also gets no answer here.
    c.Wait(10000);
    EXPECT_EQ(c.Phase(), PPP_PHASE_DOWN);
  }
}

TEST(PppLink, ATerminateCauseOutlivesALaterTimeOut) {
  Client c;
  LcpUp(c);
  // The peer terminates and the line stalls: the close runs into its limit.
  c.link.writeLimit = 0;
  c.In(kLcp, Packet(5, 1, {}));
  EXPECT_EQ(c.Cause(), PPP_CAUSE_PEER_TERMINATE);
  // With nothing getting out, the closing ends by a timeout of its own. That must not replace the
  // first cause, which tells why the link went down.
  c.Wait(12000);
  EXPECT_EQ(c.Phase(), PPP_PHASE_DOWN);
  EXPECT_EQ(c.Cause(), PPP_CAUSE_PEER_TERMINATE);
}

TEST(PppFraming, FrameLengthsAbortsAndCharacterMaps) {
  Client c;
  LcpUp(c);
  c.link.Take();
  // Good frames so far, those of the negotiation included. The check at the end works on the
  // difference.
  const u32 echoes = g_PPP.itsStats.itsStats32[PPPS32_GOOD_FRAMES_IN];
  // The packet is 4 + dataLen octets long, so 1396 gives exactly the 1400 of the MRU, and 1397 is
  // one too many.
  auto Echo = [](u8 id, size_t dataLen) {
    Bytes d(dataLen, 0x5A);
    return Encode(kLcp, Packet(9, id, d));
  };
  // 1406 octets between the flags: address, control, protocol, 4 + 1396, check.
  c.link.Send(Echo(1, 1396));
  c.Pump();
  auto f = Of(c, kLcp);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].info[1], 1);
  // One more octet is a bad frame; the next frame is taken.
  Bytes tooLong = Echo(2, 1397);
  tooLong.pop_back();  // no closing flag: the next frame's opening flag ends the hunt
  c.link.Send(tooLong);
  c.link.Send(Echo(3, 4));
  c.Pump();
  f = Of(c, kLcp);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].info[1], 3);
  // 0x7D 0x7E aborts the frame in progress.
  Bytes aborted = Echo(4, 4);
  aborted.pop_back();
  aborted.push_back(0x7D);
  aborted.push_back(0x7E);
  c.link.Send(aborted);
  c.link.Send(Echo(5, 4));
  c.Pump();
  f = Of(c, kLcp);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].info[1], 5);
  // 0x11 and 0x13 on the line are dropped under the map 0x000A0000.
  Bytes noisy = Echo(6, 4);
  noisy.insert(noisy.begin() + 3, 0x11);
  noisy.insert(noisy.begin() + 6, 0x13);
  c.link.Send(noisy);
  c.Pump();
  f = Of(c, kLcp);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].info, Packet(10, 6, Bytes(4, 0x5A)));
  // The overlong frame and the aborted one. The inserted control characters make no bad frame.
  EXPECT_EQ(g_PPP.itsStats.itsStats16[PPPS16_BAD_FRAMES], 2);
  // Echoes 1, 3, 5 and 6.
  EXPECT_EQ(g_PPP.itsStats.itsStats32[PPPS32_GOOD_FRAMES_IN] - echoes, 4u);
}

TEST(PppFraming, OneBitCheckErrorDropsTheFrameOnly) {
  Client c;
  LcpUp(c);
  c.link.Take();
  const AutoState lcp = g_PPP.itsLCP.itsProtocol.itsAuto.itsState;
  // A Terminate-Request is used because its effect would be plain: if the damaged frame were
  // taken, the state would change and a cause would be set.
  Bytes bad = Encode(kLcp, Packet(5, 1, {}));
  // Flipped after encoding, so the check sequence no longer matches the contents.
  bad[5] ^= 0x01;
  c.link.Send(bad);
  c.Pump();
  EXPECT_TRUE(c.link.Take().empty());
  EXPECT_EQ(g_PPP.itsStats.itsStats16[PPPS16_FCS_ERRORS], 1);
  EXPECT_EQ(g_PPP.itsLCP.itsProtocol.itsAuto.itsState, lcp);
  EXPECT_EQ(c.Cause(), PPP_CAUSE_NONE);
}

TEST(PppFraming, WritesThroughASlowLink) {
  Client c;
  // Set before LcpUp, so the negotiation has to pass through the narrow link too.
  c.link.writeLimit = 7;
  LcpUp(c);
  // Each 0x7E must be escaped as 0x7D 0x5E, so the reply takes more than 2000 octets on the line.
  // It has to go out in many pieces without losing its place.
  c.In(kLcp, Packet(9, 0x42, Bytes(1000, 0x7E)));
  auto f = Of(c, kLcp);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].info, Packet(10, 0x42, Bytes(1000, 0x7E)));
}

TEST(PppAuth, PapExchangeAndTrace) {
  Client c(7, "alice", "pa55word");
  LcpUp(c, Cat({kAccmOpt, Opt(3, {0xC0, 0x23})}));
  auto f = Of(c, kPap);
  ASSERT_EQ(f.size(), 1u);
  // Both the name and the password are preceded by a length octet. Neither is terminated.
  EXPECT_EQ(f[0].info, Packet(1, 1, Cat({{5}, {'a', 'l', 'i', 'c', 'e'}, {8}, {'p', 'a', '5', '5', 'w', 'o', 'r', 'd'}})));
  // The trace of the last frame sent shows the name but not the password.
  const std::string traced(reinterpret_cast<const char*>(o_spy_frame.spy_buf), 64);
  EXPECT_NE(traced.find("alice"), std::string::npos);
  EXPECT_EQ(traced.find("pa55"), std::string::npos);
  // The offset skips the protocol (2), the packet header (4), the name's length (1), the name (5)
  // and the password's length (1). Octet 13 is thus the first of the password, shown as 0xFF.
  EXPECT_EQ(o_spy_frame.spy_buf[2 + 4 + 1 + 5 + 1], 0xFF);
  // The Ack carries an empty message, hence the single 0 for its length. After it the client may
  // go on to IPCP.
  c.In(kPap, Packet(2, 1, {0}));
  EXPECT_EQ(g_PPP.itsAuth.itsProtocol.itsAuto.itsState, AUTO_UP);
  EXPECT_EQ(Of(c, kIpcp).size(), 1u);
}

TEST(PppAuth, PapRetriesAndRefusal) {
  {
    Client c;
    LcpUp(c, Cat({kAccmOpt, Opt(3, {0xC0, 0x23})}));
    EXPECT_EQ(Of(c, kPap).size(), 1u);
    // Requests go out at 0, 3 and 6 s, and the client gives up at 9 s. Each has a new identifier,
    // 1 to 3, unlike LCP, which repeats its request under the same one.
    c.Wait(3000);
    EXPECT_EQ(Of(c, kPap).size(), 1u);
    c.Wait(3000);
    auto f = Of(c, kPap);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].info[1], 3);
    c.Wait(2900);
    EXPECT_EQ(c.Cause(), PPP_CAUSE_NONE);
    c.Wait(100);
    EXPECT_EQ(c.Cause(), PPP_CAUSE_TIMEOUT);
    EXPECT_EQ(c.Phase(), PPP_PHASE_TERMINATING);
  }
  {
    Client c;
    LcpUp(c, Cat({kAccmOpt, Opt(3, {0xC0, 0x23})}));
    // Code 3 refuses the request. The client closes at once and does not try again.
    c.In(kPap, Packet(3, 1, {0}));
    EXPECT_EQ(c.Cause(), PPP_CAUSE_AUTH_REFUSED);
    EXPECT_EQ(c.Phase(), PPP_PHASE_TERMINATING);
  }
}

TEST(PppAuth, ChapMd5ResponseRetransmissionSuccessAndFailure) {
  Client c(7, "bob", "secret");
  LcpUp(c, Cat({kAccmOpt, Opt(3, {0xC2, 0x23, 5})}));
  // The length of the value, the 16 octets 1 to 16, then the peer's name up to the end of the
  // packet. The expected response depends on the identifier 7, the secret and this value, so a
  // change to one of them needs a new result below.
  Bytes challenge = {16};
  for (u8 i = 1; i <= 16; ++i) challenge.push_back(i);
  challenge.insert(challenge.end(), {'s', 'r', 'v'});
  c.In(kChap, Packet(1, 7, challenge));
  const Bytes value = {0x92, 0x02, 0x45, 0x4b, 0x72, 0x7f, 0xb7, 0xe4, 0xd6, 0x8e, 0xe2, 0x0d, 0x80, 0xd9, 0xa5, 0x9b};
  const Bytes response = Packet(2, 7, Cat({{16}, value, {'b', 'o', 'b'}}));
  auto f = Of(c, kChap);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].info, response);
  // The traced response hides its value.
  EXPECT_EQ(o_spy_frame.spy_buf[7], 0xFF);
  EXPECT_EQ(o_spy_frame.spy_buf[7 + 15], 0xFF);
  // Without a verdict the response is repeated after 3 s, octet for octet, as it still answers
  // challenge 7.
  c.Wait(3000);
  f = Of(c, kChap);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].info, response);
  c.In(kChap, Packet(3, 7, {}));
  EXPECT_EQ(g_PPP.itsAuth.itsProtocol.itsAuto.itsState, AUTO_UP);
  EXPECT_EQ(Of(c, kIpcp).size(), 1u);
  // The success must have stopped the repetition: twice the interval passes without another
  // response.
  c.Wait(6000);
  EXPECT_TRUE(Of(c, kChap).empty());
}

TEST(PppAuth, ChapFailure) {
  Client c(7, "bob", "secret");
  LcpUp(c, Cat({kAccmOpt, Opt(3, {0xC2, 0x23, 5})}));
  // A challenge of 4 octets without a name is enough for an answer; neither 16 octets nor a name
  // is required.
  c.In(kChap, Packet(1, 1, {4, 1, 2, 3, 4}));
  EXPECT_EQ(Of(c, kChap).size(), 1u);
  c.In(kChap, Packet(4, 1, {}));
  EXPECT_EQ(c.Cause(), PPP_CAUSE_AUTH_REFUSED);
  EXPECT_EQ(c.Phase(), PPP_PHASE_TERMINATING);
}

TEST(PppAuth, MsChapResponse) {
  // The challenge response of RFC 2759's worked example (the same DES
  // construction as version 1).
  TAuth a{};
  const u8 challenge[8] = {0xD0, 0x2E, 0x43, 0x86, 0xBC, 0xE9, 0x12, 0x26};
  ASSERT_TRUE(enip_mschap_compute_hash(&a, challenge, 8, "clientPass"));
  const u8 nt[24] = {0x82, 0x30, 0x9E, 0xCD, 0x8D, 0x70, 0x8B, 0x5E, 0xA0, 0x8F, 0xAA, 0x39,
                     0x81, 0xCD, 0x83, 0x54, 0x42, 0x33, 0x11, 0x4A, 0x3D, 0x85, 0xD6, 0xDF};
  const u8 hash[16] = {0x44, 0xEB, 0xBA, 0x8D, 0x53, 0x12, 0xB8, 0xD6,
                       0x11, 0x47, 0x44, 0x11, 0xF5, 0x69, 0x89, 0xAE};
  EXPECT_EQ(std::memcmp(a.itsTempHash, hash, 16), 0);
  // 24 octets for the LAN Manager response, 24 for the NT response and a flag. The first part is
  // left zero, and the flag 1 tells the peer to use the second.
  EXPECT_EQ(a.itsLastHashLen, 49u);
  EXPECT_EQ(Bytes(a.itsLastHash, a.itsLastHash + 24), Bytes(24, 0));
  EXPECT_EQ(std::memcmp(a.itsLastHash + 24, nt, 24), 0);
  EXPECT_EQ(a.itsLastHash[48], 1);
  // 24 characters are the longest password this method takes, and the challenge has to be exactly
  // 8 octets. The function reports failure in both cases.
  EXPECT_FALSE(enip_mschap_compute_hash(&a, challenge, 8, "0123456789012345678901234"));
  EXPECT_TRUE(enip_mschap_compute_hash(&a, challenge, 8, "012345678901234567890123"));
  EXPECT_FALSE(enip_mschap_compute_hash(&a, challenge, 7, "clientPass"));
}

TEST(PppAuth, LongPasswords) {
  {
    // 25 characters: MS-CHAP cannot answer.
    Client c(7, "u", "0123456789012345678901234");
    LcpUp(c, Cat({kAccmOpt, Opt(3, {0xC2, 0x23, 0x80})}));
    c.In(kChap, Packet(1, 2, {8, 1, 2, 3, 4, 5, 6, 7, 8}));
    // The password passes the configuration, as it is valid for other methods, and fails when the
    // challenge comes. The link is closed without sending a response.
    EXPECT_EQ(c.Cause(), PPP_CAUSE_NO_CREDENTIALS);
    auto f = Of(c, kChap);
    EXPECT_TRUE(f.empty());
  }
  {
    // 31 characters are stored whole and sent.
    const std::string pw(31, 'p'), user(31, 'u');
    // 31 characters is the most the configuration takes for a password; 32 are refused below
    // instead of being cut short. A missing name is refused too.
    Client c(7, user.c_str(), pw.c_str());
    EXPECT_EQ(c.configResult, ENIP_OK);
    LcpUp(c, Cat({kAccmOpt, Opt(3, {0xC0, 0x23})}));
    auto f = Of(c, kPap);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].info.size(), 4u + 1 + 31 + 1 + 31);
    EXPECT_EQ(f[0].info.back(), 'p');
  }
  {
    const std::string pw(32, 'p');
    Client c(7, "u", pw.c_str());
    EXPECT_EQ(c.configResult, ENIP_ERR_INVALID_ARG);
    EXPECT_EQ(enip_ppp_set_client_config(&g_PPP, nullptr, 0, 7, nullptr, "x"), ENIP_ERR_INVALID_ARG);
  }
}

TEST(PppIpcp, AddressesFromTheNakIntoTheInterface) {
  Client c;
  LcpUp(c);
  auto r1 = Of(c, kIpcp);
  ASSERT_EQ(r1.size(), 1u);
  // Zero in an option asks the peer to supply the value, which it does by a Nak.
  EXPECT_EQ(r1[0].info, Packet(1, 1, Cat({Opt(3, U32(0)), Opt(129, U32(0)), Opt(131, U32(0))})));
  c.In(kIpcp, Packet(3, 1, Cat({Opt(3, U32(0x0A010203)), Opt(129, U32(0x0A630001)), Opt(131, U32(0x0A630003))})));
  auto r2 = Of(c, kIpcp);
  ASSERT_EQ(r2.size(), 1u);
  EXPECT_EQ(r2[0].info,
            Packet(1, 3, Cat({Opt(3, U32(0x0A010203)), Opt(129, U32(0x0A630001)), Opt(131, U32(0x0A630003))})));
  Bytes a = r2[0].info;
  a[0] = 2;
  c.In(kIpcp, a);
  // The client's own request is acknowledged, but the peer's is still to come. Both directions are
  // needed before the link counts as up.
  EXPECT_NE(c.Phase(), PPP_PHASE_UP);
  // The peer's address 0 is rejected; its real one acknowledged.
  c.In(kIpcp, Packet(1, 0x20, Opt(3, U32(0))));
  auto rj = Of(c, kIpcp);
  ASSERT_EQ(rj.size(), 1u);
  // Address 0 is of no use as a peer address and is rejected. That does not end the negotiation:
  // the next request under a new identifier is acknowledged.
  EXPECT_EQ(rj[0].info, Packet(4, 0x20, Opt(3, U32(0))));
  c.In(kIpcp, Packet(1, 0x21, Opt(3, U32(0x0A630001))));
  EXPECT_EQ(c.Phase(), PPP_PHASE_UP);
  TIPDriverInfo info{};
  ASSERT_TRUE(enip_ppp_fill_ip_driver_info(&g_PPP, &info));
  EXPECT_EQ(info.itsLocalIP, 0x0A010203u);
  EXPECT_EQ(info.itsDNS1, 0x0A630001u);
  EXPECT_EQ(info.itsDNS2, 0x0A630003u);
  EXPECT_EQ(info.itsMTU, 1400u);
  // Room the IP layer must leave around a datagram, so that framing needs no copy: 4 octets in
  // front for address, control and protocol, 2 behind for the check sequence.
  EXPECT_EQ(info.itsFrontOverhead, 4);
  EXPECT_EQ(info.itsBackOverhead, 2);
  // Datagrams for the link are sent into this port; the test of datagrams both ways uses it
  // directly.
  EXPECT_EQ(info.itsDriverPort, &g_PPP.itsPPPIP.itsInPort);
  EXPECT_EQ(enip_ppp_get_remote_ip(&g_PPP), 0x0A630001u);
  EXPECT_EQ(enip_ppp_get_local_ip(&g_PPP), 0x0A010203u);
}

TEST(PppIpcp, RejectedOptions) {
  {
    // DNS rejected: requests without it, no DNS servers for the interface.
    Client c;
    LcpUp(c);
    Of(c, kIpcp);
    c.In(kIpcp, Packet(4, 1, Cat({Opt(129, U32(0)), Opt(131, U32(0))})));
    auto r = Of(c, kIpcp);
    ASSERT_EQ(r.size(), 1u);
    // The refused options are gone, and the address is still asked for under the next identifier,
    // 3.
    EXPECT_EQ(r[0].info, Packet(1, 3, Opt(3, U32(0))));
    c.In(kIpcp, Packet(3, 3, Opt(3, U32(0x0A010203))));
    r = Of(c, kIpcp);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].info, Packet(1, 5, Opt(3, U32(0x0A010203))));
    Bytes a = r[0].info;
    a[0] = 2;
    c.In(kIpcp, a);
    c.In(kIpcp, Packet(1, 0x21, Opt(3, U32(0x0A630001))));
    ASSERT_EQ(c.Phase(), PPP_PHASE_UP);
    TIPDriverInfo info{};
    ASSERT_TRUE(enip_ppp_fill_ip_driver_info(&g_PPP, &info));
    // The interface reports no server instead of 0, the value the client had put in its request.
    EXPECT_EQ(info.itsDNS1, ENIP_ADDR_NONE);
    EXPECT_EQ(info.itsDNS2, ENIP_ADDR_NONE);
  }
  {
    // Our address rejected: nothing to work with.
    Client c;
    LcpUp(c);
    Of(c, kIpcp);
    // Without an address of its own the client cannot use the link, so this rejection closes it,
    // unlike that of the DNS options.
    c.In(kIpcp, Packet(4, 1, Opt(3, U32(0))));
    EXPECT_EQ(c.Cause(), PPP_CAUSE_BAD_VALUE);
    EXPECT_EQ(c.Phase(), PPP_PHASE_TERMINATING);
  }
}

TEST(PppIpcp, TerminateWhileUpClosesTheLink) {
  Client c;
  LcpUp(c);
  IpcpUp(c);
  ASSERT_EQ(c.Phase(), PPP_PHASE_UP);
  c.In(kIpcp, Packet(5, 0x66, {}));
  // Taken directly, because the answer spans two protocols and their order matters: IPCP
  // acknowledges first, then LCP asks to close the whole link.
  auto f = c.link.Take();
  ASSERT_GE(f.size(), 2u);
  EXPECT_EQ(f[0].proto, kIpcp);
  EXPECT_EQ(f[0].info, Packet(6, 0x66, {}));
  EXPECT_EQ(f[1].proto, kLcp);
  EXPECT_EQ(f[1].info[0], 5);
  EXPECT_EQ(c.Cause(), PPP_CAUSE_PEER_TERMINATE);
  EXPECT_EQ(c.Phase(), PPP_PHASE_TERMINATING);
  c.Wait(6100);
  EXPECT_EQ(c.Phase(), PPP_PHASE_DOWN);
  EXPECT_EQ(c.Cause(), PPP_CAUSE_PEER_TERMINATE);
}

TEST(PppIp, DatagramsBothWays) {
  Client c;
  LcpUp(c);
  IpcpUp(c);
  ASSERT_EQ(c.Phase(), PPP_PHASE_UP);
  // The IP layer's side: a capturing port.
  static std::vector<Bytes> up;
  // The vector is static so that the capturing function, which may hold no locals, can reach it.
  // It therefore keeps its contents when the test is repeated in one run.
  up.clear();
  TPort capture{};
  enip_port_init(&capture, nullptr, [](TPort*, TPacket* p) {
    up.emplace_back(p->itsData, p->itsData + p->itsDataLen);
    // The port receives the packet together with the duty to release it.
    enip_packet_release(p);
  });
  g_PPP.itsPPPIP.itsOutPort = &capture;
  // Holds 0x7E, 0x7D, 0x11 and 0x13, which all need escaping on the line, and so shows that the
  // datagram survives it in both directions.
  const Bytes dgram = {0x45, 0, 0, 20, 0x7E, 0x7D, 0x11, 0x13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  c.In(0x0021, dgram);
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0], dgram);
  // Down the link, and held by someone else (TCP) it comes back as it was.
  TPacket* p = enip_packet_allocate(nullptr, static_cast<u32>(dgram.size()) + 6, PKT_UPLINK);
  ASSERT_NE(p, nullptr);
  // Leaves the 4 octets in front; with the 2 behind these are the 6 added to the size above.
  p->itsData += 4;
  p->itsDataLen = static_cast<u32>(dgram.size());
  std::memcpy(p->itsData, dgram.data(), dgram.size());
  // A second reference for the test. The link releases the one it was given, and the packet stays
  // valid for the checks below until the test releases its own.
  ++p->itsRefCount;
  u8* start = p->itsData;
  enip_port_send(&g_PPP.itsPPPIP.itsInPort, p);
  c.Pump();
  auto f = Of(c, 0x0021);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].info, dgram);
  // Framing uses the room around the data and must put start and length back, as another holder
  // may send the same packet again.
  EXPECT_EQ(p->itsData, start);
  EXPECT_EQ(p->itsDataLen, dgram.size());
  enip_packet_release(p);
}

}  // namespace

namespace {

// PPP frames with address and control, no check sequence (link type 9).
std::string Dissect(const std::vector<Bytes>& frames) { return fixture_DissectFrames(9, frames); }

TEST(PppDissector, ANegotiationAsTsharkReadsIt) {
  // Skips the test where the tools are missing, so the suite does not depend on them.
  if (std::system("command -v tshark >/dev/null 2>&1 && command -v text2pcap >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "tshark or text2pcap not installed";
  std::vector<Bytes> frames;
  Client c(7, "alice", "pa55word");
  // Collects the client's frames since the last look, unescaped and without check sequence, the
  // form the dissector is given.
  auto Keep = [&] {
    for (const Frame& f : c.link.Take()) frames.push_back(pppctest::Contents(f.proto, f.info));
  };
  auto Peer = [&](u16 proto, const Bytes& info) {
    // The client's earlier frames must be stored before the peer's next one, or the capture would
    // show answers ahead of their requests.
    Keep();
    frames.push_back(pppctest::Contents(proto, info));
    c.In(proto, info);
  };
  ASSERT_EQ(c.Start(), ENIP_OK);
  // The magic number is rejected, so the capture also holds a Configure-Reject. The second request
  // leaves it out and is acknowledged.
  Peer(kLcp, Packet(1, 0x40, Cat({kAccmOpt, Opt(3, {0xC0, 0x23}), Opt(5, U32(0x1234))})));
  Peer(kLcp, Packet(1, 0x41, Cat({kAccmOpt, Opt(3, {0xC0, 0x23})})));
  Peer(kLcp, Packet(2, 3, kAccmOpt));
  Peer(kPap, Packet(2, 1, {0}));
  Peer(kIpcp, Packet(3, 1, Cat({Opt(3, U32(0x0A630002)), Opt(129, U32(0x0A630001)), Opt(131, U32(0x0A630003))})));
  Peer(kIpcp, Packet(2, 3, Cat({Opt(3, U32(0x0A630002)), Opt(129, U32(0x0A630001)), Opt(131, U32(0x0A630003))})));
  Peer(kIpcp, Packet(1, 7, Opt(3, U32(0x0A630001))));
  Peer(kLcp, Packet(9, 5, {0, 0, 0, 0, 'e', 'c', 'h', 'o'}));
  Peer(0x80FD, Packet(1, 1, {}));
  Keep();
  EXPECT_EQ(c.Phase(), PPP_PHASE_UP);
  // Nine frames come from the peer, the rest from the client. A lower number would mean that the
  // negotiation stopped early.
  ASSERT_GE(frames.size(), 15u);
  const std::string out = Dissect(frames);
  ASSERT_NE(out.find("Link Control Protocol"), std::string::npos) << out.substr(0, 2000);
  EXPECT_EQ(out.find("Malformed"), std::string::npos) << out;
  // A frame can be well formed and still break a rule of its protocol; the dissector reports that
  // as an error of its own.
  EXPECT_EQ(out.find("[Expert Info (Error"), std::string::npos) << out;
  EXPECT_NE(out.find("0x000a0000"), std::string::npos);
  EXPECT_NE(out.find("alice"), std::string::npos);
  // The second DNS server, 0x0A630003, read back from the options as an address.
  EXPECT_NE(out.find("10.99.0.3"), std::string::npos);
  EXPECT_NE(out.find("Protocol Reject"), std::string::npos);
  EXPECT_NE(out.find("Echo Reply"), std::string::npos);
}

}  // namespace
