/*
 * Drives the PPP server from both sides: frames and raw octets come in as from the PC, DCM's
 * answers and N-PDUs as from the network, and the tests compare what goes out to each. A typical
 * test opens a session, lets the PC's LCP request draw the server's own, acknowledges that,
 * authenticates, has IPCP trigger the context request and plays DCM's confirmation. The helpers
 * UpToPdp and UpToNetwork shorten that path. The recorded output accumulates, so pcRx and got are
 * cleared before a step whose output is counted. Time passes through Ticks, with intervals
 * computed by ppp9_12Ticks.
 */
#include <cstring>

#include "dmm.h"
#include "ppptest.h"

namespace ppptest {
namespace {

using l3proctest::Cat;

// The PC's LCP Configure-Request with ACCM 0 alone.
const Bytes kAccm0 = Packet(1, 1, {2, 6, 0, 0, 0, 0});

// ---- Framing -----------------------------------------------------------------------

TEST(PppFcs, TableAndHelpers) {
  // RFC 1662's check value over "123456789".
  const u8 s[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  // The function returns the running value; its complement is what goes on the line, hence the
  // inversion before comparing.
  EXPECT_EQ(static_cast<u16>(~ppp14_04MacroComputeFCS16(PPP_INITFCS, s, sizeof s)), 0x906E);
  EXPECT_EQ(ppp9_8InetAddr("10.1.2.3"), 0x0302010Au);
  // In order: too few numbers, too many, one above 255, trailing text, an empty string and an
  // empty number.
  for (const char* bad : {"10.1.2", "10.1.2.3.4", "256.1.1.1", "1.2.3.4x", "", "1..2.3"})
    EXPECT_EQ(ppp9_8InetAddr(bad), 0xFFFFFFFFu) << bad;
  EXPECT_EQ(ppp9_8InetAddr(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(ppp9_7Swapu32(0x11223344), 0x44332211u);
}

class PppFraming : public PppTest {};

TEST_F(PppFraming, ReceivedOctetsAndEscapes) {
  Open(TYPE_IP);
  const Bytes good = Encode(PPP_LCP, kAccm0);
  struct Case {
    const char* what;
    Bytes stream;
    size_t answers;  // LCP frames the server sends back (its request and its answer)
  } cases[] = {
      {"plain", good, 2},
      {"raw XON and XOFF inside are dropped", [&] {
         Bytes b = good;
         b.insert(b.begin() + 3, {0x11, 0x13});
         return b;
       }(), 2},
      {"0x7D 0x7E aborts; the flag opens the next frame", Cat({{0x7E, 0xFF, 0x03, 0x7D, 0x7E}, Bytes(good.begin() + 1, good.end())}), 2},
      {"bad FCS", [&] {
         Bytes b = good;
         b[b.size() - 3] ^= 1;
         return b;
       }(), 0},
      {"too short", {0x7E, 0xFF, 0x03, 0xC0, 0x7E}, 0},
  };
  for (const Case& c : cases) {
    // Every case needs LCP back in its waiting state. Left over from the case before, it would
    // already have sent its own request, and the count of two answers would not hold.
    ppp4_12InitPppStack();
    ppp_lcp_init();
    lcp_lowerup();
    lcp_open();
    // Drops output of earlier cases, so that the count covers this stream alone.
    pcRx.clear();
    Pc(c.stream);
    EXPECT_EQ(PcFrames(PPP_LCP).size(), c.answers) << c.what;
  }
  // Read after the last case, whose three octets between the flags are too few for a frame.
  EXPECT_EQ(v_ppp_ShortFrames, 1u);
}

TEST_F(PppFraming, EscapedFlagAndEscapeAndSharedFlags) {
  Open(TYPE_IP);
  // Two frames separated by one flag, the second with an escaped 0x7E and 0x7D in its data.
  PcFrame(PPP_LCP, kAccm0);
  const Bytes ours = PcFrames(PPP_LCP)[0].packet;
  pcRx.clear();
  // An Ack must repeat the options of the server's request, so they are copied from behind its
  // four octets of code, identifier and length.
  const Bytes a = Encode(PPP_LCP, Packet(2, ours[1], Bytes(ours.begin() + 4, ours.end())));
  const Bytes echo = Encode(PPP_LCP, Packet(9, 4, {0, 0, 0, 0, 0x7E, 0x7D, 0x01}), 0);
  // The echo's opening flag is left out: the flag that closes the Ack has to open the echo as
  // well.
  Pc(Cat({a, Bytes(echo.begin() + 1, echo.end())}));
  ASSERT_EQ(lcp_fsm.state, PPP_OPENED);
  const std::vector<Frame> f = PcFrames(PPP_LCP);
  ASSERT_EQ(f.size(), 1u);
  // The Echo-Reply keeps the identifier and data, with the flag and escape values restored. Its
  // magic number is zero, as the server rejects that option.
  EXPECT_EQ(f[0].packet, Packet(10, 4, {0, 0, 0, 0, 0x7E, 0x7D, 0x01}));
}

TEST_F(PppFraming, OverlongFrameDiscardedWithTheRestOfItsIndication) {
  Open(TYPE_IP);
  Bytes b = {0x7E};
  // 1509 octets between the flags are more than the server takes for one frame.
  b.insert(b.end(), 1509, 0x41);
  b.push_back(0x7E);
  const Bytes good = Encode(PPP_LCP, kAccm0);
  // The good frame shares the indication with the overlong one and is lost with it; the same frame
  // in the next indication is answered.
  Pc(Cat({b, good}));
  EXPECT_TRUE(PcFrames().empty());
  Pc(good);
  EXPECT_EQ(PcFrames(PPP_LCP).size(), 2u);
}

TEST_F(PppFraming, LcpRequestEscapesAllControlOctetsAndIpOnlyTheAccm) {
  Open(TYPE_IP);
  PcFrame(PPP_LCP, kAccm0);
  // Our Configure-Request: ACCM 0x000A0000 and PAP; every octet below 0x20 escaped.
  const std::vector<Frame> f = PcFrames(PPP_LCP);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(Bytes(f[0].packet.begin() + 4, f[0].packet.end()), Bytes({2, 6, 0, 0x0A, 0, 0, 3, 4, 0xC0, 0x23}));
  EXPECT_EQ(f[1].packet, Packet(2, 1, {2, 6, 0, 0, 0, 0}));
  // The loop leaves out the first and last octets, which are flags, and passes over the flags in
  // between. What remains must be 0x20 or above, since a control octet goes out as 0x7D and its
  // value XOR 0x20.
  for (size_t i = 1; i + 1 < pcRx.size(); ++i) {
    if (pcRx[i] != 0x7E) {
      EXPECT_GE(pcRx[i], 0x20) << i;
    }
  }
  // The PC's ACCM 0 then governs IP frames: only 0x7D and 0x7E are escaped.
  v_Gppp.v_Saccm = 0x00000001;
  v_Gppp.v_OpenType = TYPE_IP;
  const Bytes ip = {0x45, 0x00, 0x01, 0x7E, 0x7D, 0x02};
  u8 buf[64] = {};
  // Five octets are left free in front for the flag, address, control and two protocol octets.
  std::memcpy(buf + 5, ip.data(), ip.size());
  pcRx.clear();
  t_ppp_PPPDownLinkBuffer d{};
  u8* p = buf;
  p[0] = 0x7E, p[1] = 0xFF, p[2] = 0x03, p[3] = 0x00, p[4] = 0x21;
  // The check sequence covers those four header octets and the packet but not the flag; it is sent
  // low octet first.
  const u16 fcs = static_cast<u16>(~ppp14_04MacroComputeFCS16(PPP_INITFCS, p + 1, 4 + ip.size()));
  p[5 + ip.size()] = static_cast<u8>(fcs), p[6 + ip.size()] = static_cast<u8>(fcs >> 8), p[7 + ip.size()] = 0x7E;
  d.p_Data = p;
  // The eight extra octets are five in front, two of check sequence and the closing flag.
  d.v_DataLen = static_cast<u16>(ip.size() + 8);
  v_Gppp.p_DownLinkBuffer = nullptr;
  autoCnf = false;
  ppp14_02TranscodeAndSendIpFrame(&d);
  Run();
  // Bit 0 of the map: octet 0x00 escaped, 0x01 sent as it is.
  const Bytes expect = {0x7E, 0xFF, 0x03, 0x7D, 0x20, 0x21, 0x45, 0x7D, 0x20, 0x01, 0x7D, 0x5E, 0x7D, 0x5D, 0x02};
  ASSERT_GE(pcRx.size(), expect.size());
  // The comparison stops before the check sequence, which PcFrames verifies when it takes the
  // frame apart.
  EXPECT_EQ(Bytes(pcRx.begin(), pcRx.begin() + static_cast<long>(expect.size())), expect);
  ASSERT_EQ(PcFrames(PPP_IP).size(), 1u);
  EXPECT_EQ(PcFrames(PPP_IP)[0].packet, ip);
  v_Gppp.v_CnfMis = true;
}

TEST_F(PppFraming, RejectsAndEchoesFitTheEscapedFrame) {
  Open(TYPE_IP);
  PcFrame(PPP_LCP, kAccm0);
  const Bytes ours = PcFrames(PPP_LCP)[0].packet;
  PcFrame(PPP_LCP, Packet(2, ours[1], Bytes(ours.begin() + 4, ours.end())));
  pcRx.clear();
  // An unknown protocol with 1400 control octets: the Protocol-Reject is cut to fit.
  PcFrame(0x1234, Bytes(1400, 0x01));
  const std::vector<Frame> f = PcFrames(PPP_LCP);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].packet[0], PROTREJ);
  EXPECT_LE(pcRx.size(), 512u);
  // A Protocol-Reject's data starts with the rejected protocol number, then as much of the packet
  // as fits.
  EXPECT_EQ(Bytes(f[0].packet.begin() + 4, f[0].packet.begin() + 6), Bytes({0x12, 0x34}));
  // An Echo-Request without its magic number is not answered.
  pcRx.clear();
  // Two octets of data are fewer than the four a magic number takes.
  PcFrame(PPP_LCP, Packet(9, 5, {1, 2}));
  EXPECT_TRUE(PcFrames().empty());
}

// ---- Negotiation -------------------------------------------------------------------

class PppLcp : public PppTest {};

// The ACCM is the one option here that the server takes. The Reject returns the other four octet
// for octet and in the order sent, even the MRU of 1500 (0x05DC), and leaves the ACCM out.
TEST_F(PppLcp, RejectsMruMagicAndCompressionInThePcsOrder) {
  Open(TYPE_IP);
  const Bytes mru = {1, 4, 0x05, 0xDC}, accm = {2, 6, 0, 0, 0, 0}, magic = {5, 6, 1, 2, 3, 4}, pfc = {7, 2},
              acfc = {8, 2};
  PcFrame(PPP_LCP, Packet(1, 9, Cat({mru, accm, magic, pfc, acfc})));
  const std::vector<Frame> f = PcFrames(PPP_LCP);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[1].packet, Packet(4, 9, Cat({mru, magic, pfc, acfc})));
}

TEST_F(PppLcp, AuthenticationOptions) {
  struct Case {
    const char* what;
    Bytes option;
    // The leading code is 2 for Ack, 3 for Nak and 4 for Reject.
    Bytes answer;  // code, then options
  } cases[] = {
      {"PAP granted", {3, 4, 0xC0, 0x23}, {2, 3, 4, 0xC0, 0x23}},
      {"CHAP MD5 granted", {3, 5, 0xC2, 0x23, 5}, {2, 3, 5, 0xC2, 0x23, 5}},
      {"CHAP 0x81 Nak'ed with MD5", {3, 5, 0xC2, 0x23, 0x81}, {3, 3, 5, 0xC2, 0x23, 5}},
      {"other protocol Nak'ed with CHAP", {3, 4, 0xC0, 0x27}, {3, 3, 5, 0xC2, 0x23, 5}},
      {"PAP of length 5 rejected", {3, 5, 0xC0, 0x23, 0}, {4, 3, 5, 0xC0, 0x23, 0}},
      {"malformed option rejects the rest", {3, 9, 0xC0}, {4, 3, 9, 0xC0}},
  };
  for (const Case& c : cases) {
    Open(TYPE_IP);
    pcRx.clear();
    PcFrame(PPP_LCP, Packet(1, 2, c.option));
    const std::vector<Frame> f = PcFrames(PPP_LCP);
    // The server's own Configure-Request comes first, so its answer is the second frame.
    ASSERT_EQ(f.size(), 2u) << c.what;
    EXPECT_EQ(f[1].packet, Packet(c.answer[0], 2, Bytes(c.answer.begin() + 1, c.answer.end()))) << c.what;
    // Ends the negotiation, so that the next case opens a new one.
    Close();
  }
}

TEST_F(PppLcp, NakOfPapProposingChapOpensWithoutAuthenticationAndCloses) {
  Open(TYPE_IP);
  PcFrame(PPP_LCP, kAccm0);
  const u8 id = PcFrames(PPP_LCP)[0].packet[1];
  // The Nak answers the server's request for PAP with a proposal of CHAP with MD5. The server does
  // not take it up: its next request keeps the ACCM and drops authentication.
  PcFrame(PPP_LCP, Packet(3, id, {3, 5, 0xC2, 0x23, 5}));
  const std::vector<Frame> f = PcFrames(PPP_LCP);
  // Its request, its Ack of the PC's options and the repeated request without authentication.
  ASSERT_EQ(f.size(), 3u);
  const Bytes again = f[2].packet;
  EXPECT_EQ(Bytes(again.begin() + 4, again.end()), Bytes({2, 6, 0, 0x0A, 0, 0}));
  PcFrame(PPP_LCP, Packet(2, again[1], Bytes(again.begin() + 4, again.end())));
  EXPECT_EQ(State(), s_ppp_Terminate);
  const std::vector<Frame> t = PcFrames(PPP_LCP);
  ASSERT_EQ(t.back().packet[0], TERMREQ);
  EXPECT_EQ(Bytes(t.back().packet.begin() + 4, t.back().packet.end()),
            Bytes({'p', 'e', 'e', 'r', ' ', 'r', 'e', 'f', 'u', 's', 'e', 'd', ' ', 't', 'o', ' ', 'a', 'u', 't', 'h',
                   'e', 'n', 't', 'i', 'c', 'a', 't', 'e'}));
  // The Terminate-Ack has to carry the identifier of the server's Terminate-Request. No context
  // was asked for, so the link is dead at once.
  PcFrame(PPP_LCP, Packet(6, t.back().packet[1], {}));
  EXPECT_EQ(State(), s_ppp_LinkDead);
  ASSERT_EQ(Of(PPP_OPEN_RJT).size(), 1u);
  // The first octet after the header is the context identifier of the AT command.
  EXPECT_EQ(Of(PPP_OPEN_RJT)[0].body[0], 3);
}

TEST_F(PppLcp, MalformedAnswersIgnoredAndTheRequestRepeated) {
  Open(TYPE_IP);
  PcFrame(PPP_LCP, kAccm0);
  const Bytes ours = PcFrames(PPP_LCP)[0].packet;
  const Bytes opts(ours.begin() + 4, ours.end());
  // An Ack that differs, a Nak past its end, a Reject of an option never asked, a wrong identifier.
  PcFrame(PPP_LCP, Packet(2, ours[1], {2, 6, 0, 0, 0, 0}));
  PcFrame(PPP_LCP, Packet(3, ours[1], {2, 9, 0, 0}));
  PcFrame(PPP_LCP, Packet(4, ours[1], {7, 2}));
  PcFrame(PPP_LCP, Packet(2, static_cast<u8>(ours[1] + 1), opts));
  // The server has acknowledged the PC's options but still waits for a valid answer to its own, so
  // none of the four packets may move the state.
  EXPECT_EQ(lcp_fsm.state, PPP_ACKSENT);
  pcRx.clear();
  // One retransmission interval of 3 s, 326 ticks, and one more tick to be past it.
  Ticks(ppp9_12Ticks(3) + 1);
  ASSERT_EQ(PcFrames(PPP_LCP).size(), 1u);
  // The repeated request is identical, identifier included, so a late Ack of the first sending
  // would fit it too.
  EXPECT_EQ(PcFrames(PPP_LCP)[0].packet, ours);
  PcFrame(PPP_LCP, Packet(2, ours[1], opts));
  EXPECT_EQ(lcp_fsm.state, PPP_OPENED);
}

TEST_F(PppLcp, UnansweredRequestsAndNakLoops) {
  Open(TYPE_IP);
  PcFrame(PPP_LCP, kAccm0);
  // Six Configure-Requests in all, then Stopped and finished: PPP_OPEN_RJT.
  for (int i = 0; i < 7 && State() != s_ppp_LinkDead; ++i) Ticks(ppp9_12Ticks(3) + 1);
  // The one extra frame is the Ack of the PC's request.
  EXPECT_EQ(PcFrames(PPP_LCP).size(), 1u + 6u);
  EXPECT_EQ(lcp_fsm.state, PPP_STOPPED);
  EXPECT_EQ(State(), s_ppp_LinkDead);
  EXPECT_EQ(Of(PPP_OPEN_RJT).size(), 1u);
  // A PC that keeps asking for an ACCM with the server's bits missing: five Naks, then a Reject.
  Open(TYPE_IP);
  pcRx.clear();
  const Bytes accm = {2, 6, 0, 0, 0, 0};
  // The server now wants bits 17 and 19 (XON and XOFF) in the PC's map. The PC keeps asking for 0,
  // so the negotiation cannot converge by Naks.
  lcp_allowoptions.asyncmap = 0x000A0000;
  for (int i = 0; i < 6; ++i) PcFrame(PPP_LCP, Packet(1, static_cast<u8>(10 + i), accm));
  std::vector<u8> codes;
  for (const Frame& f : PcFrames(PPP_LCP))
    if (f.packet[1] >= 10) codes.push_back(f.packet[0]);
  EXPECT_EQ(codes, std::vector<u8>({3, 3, 3, 3, 3, 4}));
}

class PppSession : public PppTest {};

TEST_F(PppSession, PapIpcpAndData) {
  UpToPdp();
  const std::vector<Frame> pap = PcFrames(PPP_PAP);
  ASSERT_EQ(pap.size(), 1u);
  EXPECT_EQ(pap[0].packet, Packet(2, 7, {8, 'L', 'o', 'g', 'i', 'n', ' ', 'O', 'K'}));
  // IP-Address and DNS 0.0.0.0: the PCO holds the PAP request whole and an IPCP element of 22.
  PcFrame(PPP_IPCP, Packet(1, 1, Cat({Opt32(3, 0), Opt32(129, 0), Opt32(131, 0)})));
  const std::vector<Sent> req = Of(MAPI_DCM_START_TRANSACTION_REQ);
  ASSERT_EQ(req.size(), 1u);
  t_dcm_MapiStartTransactionReq r{};
  // The recorded body starts behind the 8 octet message header, so it is copied to offset 8 of the
  // structure; the smaller size bounds the copy.
  std::memcpy(reinterpret_cast<u8*>(&r) + 8, req[0].body.data(), std::min(req[0].body.size(), sizeof r - 8));
  EXPECT_EQ(r.v_ApplicationId, PPP_APPLICATION_ID);
  EXPECT_EQ(r.a_ProfileList[0].v_BearerType, 2);
  EXPECT_EQ(r.a_ProfileList[0].v_StackMode, 2);
  const t_dcm_GprsBearerProfile& g = r.a_ProfileList[0].u_BearerProfile.s_Gprs;
  EXPECT_EQ(g.v_IdOrPcoType, 1);
  const Bytes papReq = Packet(1, 7, {1, 'u', 1, 'p'});
  const Bytes ipcp = Packet(1, 1, Cat({Opt32(3, 0), Opt32(129, 0), Opt32(131, 0)}));
  ASSERT_EQ(ipcp.size(), 22u);
  // One configuration octet, then elements of a two octet protocol, a length octet and the packet:
  // 1 + 3 + 8 + 3 + 22 = 37 octets.
  const Bytes pco = Cat({{0x80, 0xC0, 0x23, static_cast<u8>(papReq.size())}, papReq, {0x80, 0x21, 22}, ipcp});
  EXPECT_EQ(Bytes(g.u_IdOrPco.s_Pco.a_PcoValue, g.u_IdOrPco.s_Pco.a_PcoValue + g.u_IdOrPco.s_Pco.v_Length), pco);
  // The AT side hears of success once DCM has confirmed the context, not after authentication.
  EXPECT_TRUE(Of(PPP_OPEN_CNF).empty());
  // The context: address 10.1.2.3, DNS in the network's Nak.
  const Bytes nak = Packet(3, 0, Cat({Opt32(129, 0x08080404), Opt32(131, 0x08080808)}));
  DcmStartCnf({10, 1, 2, 3}, Cat({{0x80, 0x80, 0x21, static_cast<u8>(nak.size())}, nak}));
  ASSERT_EQ(State(), s_ppp_Network);
  ASSERT_EQ(Of(PPP_OPEN_CNF).size(), 1u);
  pcRx.clear();
  // The request that triggered the context got no answer, so the PC asks again and is now given
  // the network's values.
  PcFrame(PPP_IPCP, Packet(1, 2, Cat({Opt32(3, 0), Opt32(129, 0), Opt32(131, 0)})));
  std::vector<Frame> f = PcFrames(PPP_IPCP);
  ASSERT_EQ(f.size(), 2u);
  const Bytes ourReq = f[0].packet;
  // The network named no address for the server's end, so it uses 10.64.64.64.
  EXPECT_EQ(ourReq, Packet(1, 1, Opt32(3, 0x0A404040)));
  EXPECT_EQ(f[1].packet, Packet(3, 2, Cat({Opt32(3, 0x0A010203), Opt32(129, 0x08080404), Opt32(131, 0x08080808)})));
  // Without DNS now: one Nak with both, then acknowledged.
  pcRx.clear();
  PcFrame(PPP_IPCP, Packet(1, 3, Opt32(3, 0x0A010203)));
  f = PcFrames(PPP_IPCP);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].packet, Packet(3, 3, Cat({Opt32(129, 0x08080404), Opt32(131, 0x08080808)})));
  pcRx.clear();
  // The same request as before. The server suggests the DNS servers once and then accepts a PC
  // that does not want them.
  PcFrame(PPP_IPCP, Packet(1, 4, Opt32(3, 0x0A010203)));
  EXPECT_EQ(PcFrames(PPP_IPCP).at(0).packet, Packet(2, 4, Opt32(3, 0x0A010203)));
  // NBNS without a network address is rejected.
  pcRx.clear();
  PcFrame(PPP_IPCP, Packet(1, 5, Cat({Opt32(3, 0x0A010203), Opt32(130, 0)})));
  EXPECT_EQ(PcFrames(PPP_IPCP).at(0).packet, Packet(4, 5, Opt32(130, 0)));
  // The Reject left the PC's side unagreed. This request is acknowledged, and with the Ack of the
  // server's request below both sides are done and IPCP opens.
  PcFrame(PPP_IPCP, Packet(1, 6, Opt32(3, 0x0A010203)));
  PcFrame(PPP_IPCP, Packet(2, ourReq[1], Bytes(ourReq.begin() + 4, ourReq.end())));
  ASSERT_EQ(ipcp_fsm.state, PPP_OPENED);
  // Uplink: the IP packet to SNDCP; downlink: an N-PDU framed to the PC.
  const Bytes ip = {0x45, 0, 0, 20, 0x7E, 0x7D, 0x11, 0x13, 1, 2, 3, 4};
  PcFrame(PPP_IP, ip);
  ASSERT_EQ(npdus.size(), 1u);
  EXPECT_EQ(npdus[0], ip);
  pcRx.clear();
  // All but the first octet need escaping, so 1500 octets grow to 2999 on the line, not counting
  // header and check sequence.
  Bytes big(1500, 0x7E);
  big[0] = 0x45;
  NpduInd(ip);
  NpduInd(big);
  f = PcFrames(PPP_IP);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].packet, ip);
  EXPECT_EQ(f[1].packet, big);
  // Close: deactivation, then PPP_CLOSE_CNF after DCM's answer.
  Close();
  EXPECT_EQ(Of(MAPI_DCM_STOP_TRANSACTION_REQ).size(), 1u);
  DcmAnswer(MAPI_DCM_STOP_TRANSACTION_CNF);
  EXPECT_EQ(State(), s_ppp_LinkDead);
  ASSERT_EQ(Of(PPP_CLOSE_CNF).size(), 1u);
}

// The pool callback runs in the process that takes or gives back the
// buffer, so its start or end can reach the driver between MIS's fetch of a
// chunk (control byte sampled) and the chunk's data request. The driver
// must end up in the pool's state: reading stopped for good with the pool
// recovered stalls the PC's upload, and its LCP echoes go unanswered.
TEST_F(PppSession, DriverFlowFollowsThePoolWhenItChangesDuringAChunk) {
  UpToNetwork();
  pcRx.clear();
  PcFrame(PPP_IPCP, Packet(1, 2, Opt32(3, 0x0A010203)));
  const Bytes ours = PcFrames(PPP_IPCP).at(0).packet;
  PcFrame(PPP_IPCP, Packet(2, ours[1], Bytes(ours.begin() + 4, ours.end())));
  ASSERT_EQ(ipcp_fsm.state, PPP_OPENED);
  toDriver = true;
  std::vector<void*> held;
  // Takes buffers until the pool's callback has set the stop mark; the buffers are kept in held so
  // that refill can give them back.
  const auto drain = [&] {
    while (v_ppp_XoffSent == 0) {
      void* b = dmm0_4GetMemoryNoTrap(PPP_POOL, 0, 1500);
      ASSERT_NE(b, nullptr);
      held.push_back(b);
    }
  };
  const auto refill = [&] {
    for (void* b : held) dmm0_5ReleaseMemory(b);
    held.clear();
    ASSERT_EQ(v_ppp_XoffSent, 0);
  };
  // The last control byte passed to the driver decides whether it reads, through its RTS bit.
  const auto reading = [&] { return !driverControl.empty() && (driverControl.back() & MIS_CTRL_RTS) != 0; };
  const Bytes ip = {0x45, 0, 0, 20, 1, 2, 3, 4, 5, 6, 7, 8};
  struct Case {
    const char* what;
    bool lowBefore;
  };
  // The order matters: the first case ends with the pool recovered and the driver reading, which
  // the second requires at its start.
  for (const Case& c : {Case{"pool recovers while MIS holds a stopping chunk", true},
                        Case{"pool runs low while MIS holds a going chunk", false}}) {
    SCOPED_TRACE(c.what);
    if (c.lowBefore) {
      drain();
      Run();
      ASSERT_FALSE(reading());
    } else {
      ASSERT_TRUE(reading());
    }
    // The hook changes the pool after MIS has fetched the chunk, so the chunk still carries the
    // control byte of the old state.
    afterFetch = c.lowBefore ? std::function<void()>(refill) : std::function<void()>(drain);
    driverControl.clear();
    pcRx.clear();
    NpduInd(ip);
    Run();
    ASSERT_EQ(PcFrames(PPP_IP).size(), 1u);
    // The chunk reached the driver after the pool's change, with the old state.
    ASSERT_GE(driverControl.size(), 2u);
    EXPECT_EQ(reading(), c.lowBefore);
    // The first case has already given its buffers back inside the hook; the second still holds
    // them.
    if (!c.lowBefore) refill();
    Run();
    EXPECT_TRUE(reading());
  }
  toDriver = false;
}

TEST_F(PppSession, VjOptionRejectedBeforeThePdpRequest) {
  UpToPdp();
  const Bytes vj = {2, 6, 0, 0x2D, 0x0F, 0x01};
  PcFrame(PPP_IPCP, Packet(1, 1, Cat({Opt32(3, 0), vj})));
  EXPECT_TRUE(Of(MAPI_DCM_START_TRANSACTION_REQ).empty());
  // The Reject names the compression option alone. The context is requested only when a request
  // without it arrives.
  EXPECT_EQ(PcFrames(PPP_IPCP).at(0).packet, Packet(4, 1, vj));
  PcFrame(PPP_IPCP, Packet(1, 2, Cat({Opt32(3, 0), Opt32(129, 0x01020304)})));
  ASSERT_EQ(Of(MAPI_DCM_START_TRANSACTION_REQ).size(), 1u);
  // Static DNS: no IPCP element.
  t_dcm_MapiStartTransactionReq r{};
  const Bytes b = Of(MAPI_DCM_START_TRANSACTION_REQ)[0].body;
  std::memcpy(reinterpret_cast<u8*>(&r) + 8, b.data(), std::min(b.size(), sizeof r - 8));
  const t_Pco& pco = r.a_ProfileList[0].u_BearerProfile.s_Gprs.u_IdOrPco.s_Pco;
  // The configuration octet, the three octets of element header and the PAP request of eight: 12
  // in all, with no room for an IPCP element.
  EXPECT_EQ(pco.v_Length, 1 + 3 + 8);
  // The network gives no DNS: the PC's own is what it is offered.
  DcmStartCnf({10, 1, 2, 3}, {0x80});
  ASSERT_EQ(State(), s_ppp_Network);
  pcRx.clear();
  PcFrame(PPP_IPCP, Packet(1, 3, Cat({Opt32(3, 0x0A010203), Opt32(129, 0)})));
  // The answer comes second, after the server's own request. The address already matched, so the
  // Nak holds the DNS server alone.
  EXPECT_EQ(PcFrames(PPP_IPCP).at(1).packet, Packet(3, 3, Opt32(129, 0x01020304)));
}

TEST_F(PppSession, TheNetworksIpcpPacketsInTheConfirmation) {
  UpToPdp();
  PcFrame(PPP_IPCP, Packet(1, 1, Opt32(3, 0)));
  // The network's request names the server's address; its Ack the DNS; no PDP address.
  const Bytes req = Packet(1, 0, Opt32(3, 0x0A090909));
  const Bytes ack = Packet(2, 0, Cat({Opt32(129, 0x01010101), Opt32(131, 0x02020202), Opt32(3, 0x0A010207)}));
  // Three elements: the request, a PAP element of two octets that has to be stepped over by its
  // length, and the Ack.
  DcmStartCnf({}, Cat({{0x80, 0x80, 0x21, static_cast<u8>(req.size())}, req, {0xC0, 0x23, 2, 0, 0},
                       {0x80, 0x21, static_cast<u8>(ack.size())}, ack}));
  ASSERT_EQ(State(), s_ppp_Network);
  pcRx.clear();
  PcFrame(PPP_IPCP, Packet(1, 2, Cat({Opt32(3, 0), Opt32(129, 0)})));
  const std::vector<Frame> f = PcFrames(PPP_IPCP);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].packet, Packet(1, 1, Opt32(3, 0x0A090909)));
  EXPECT_EQ(f[1].packet, Packet(3, 2, Cat({Opt32(3, 0x0A010207), Opt32(129, 0x01010101)})));
  Close();
  DcmAnswer(MAPI_DCM_STOP_TRANSACTION_CNF);
  // An IPCP packet of another code: refused, the context given back, LCP closed.
  got.clear();
  UpToPdp();
  PcFrame(PPP_IPCP, Packet(1, 1, Opt32(3, 0)));
  pcRx.clear();
  const Bytes bad = Packet(5, 0, {});
  DcmStartCnf({10, 1, 2, 3}, Cat({{0x80, 0x80, 0x21, static_cast<u8>(bad.size())}, bad}));
  EXPECT_TRUE(HasGd(0xDC0A0001));
  EXPECT_EQ(State(), s_ppp_Terminate);
  // DCM did set the context up, so refusing its IPCP data also means asking DCM to stop it.
  EXPECT_EQ(Of(MAPI_DCM_STOP_TRANSACTION_REQ).size(), 1u);
  ASSERT_EQ(PcFrames(PPP_LCP).size(), 1u);
  EXPECT_EQ(PcFrames(PPP_LCP)[0].packet[0], TERMREQ);
  EXPECT_TRUE(Of(PPP_OPEN_CNF).empty());
  // The PC's Terminate-Ack waits for DCM; DCM's answer rejects the open.
  PcFrame(PPP_LCP, Packet(6, PcFrames(PPP_LCP)[0].packet[1], {}));
  // Two things must finish, LCP and the context; the Terminate-Ack settles the first only.
  EXPECT_EQ(State(), s_ppp_Terminate);
  EXPECT_TRUE(Of(PPP_OPEN_RJT).empty());
  DcmAnswer(MAPI_DCM_STOP_TRANSACTION_CNF);
  EXPECT_EQ(State(), s_ppp_LinkDead);
  EXPECT_EQ(Of(PPP_OPEN_RJT).size(), 1u);
  // The session was not confirmed to the AT side, so its end is reported as a rejected open and
  // not as a close indication.
  EXPECT_TRUE(Of(PPP_CLOSE_IND).empty());
}

TEST_F(PppSession, CloseWhileThePdpRequestIsOutstandingWaitsForDcm) {
  UpToPdp();
  PcFrame(PPP_IPCP, Packet(1, 1, Opt32(3, 0)));
  // DCM still owes its answer to the start request, so the close is held. The confirmation then
  // triggers the stop at once, and the stop's answer completes the close.
  Close();
  EXPECT_TRUE(Of(PPP_CLOSE_CNF).empty());
  DcmStartCnf({10, 1, 2, 3}, {0x80});
  EXPECT_EQ(Of(MAPI_DCM_STOP_TRANSACTION_REQ).size(), 1u);
  EXPECT_TRUE(Of(PPP_CLOSE_CNF).empty());
  DcmAnswer(MAPI_DCM_STOP_TRANSACTION_CNF);
  EXPECT_EQ(Of(PPP_CLOSE_CNF).size(), 1u);
  EXPECT_EQ(State(), s_ppp_LinkDead);
}

TEST_F(PppSession, NetworkReleaseAndLcpRestart) {
  UpToNetwork();
  // The PC restarts LCP: downlink packets are dropped from then on.
  PcFrame(PPP_LCP, kAccm0);
  EXPECT_EQ(State(), s_ppp_Terminate);
  pcRx.clear();
  NpduInd({0x45, 0, 0, 4});
  EXPECT_TRUE(PcFrames(PPP_IP).empty());
  DcmAnswer(MAPI_DCM_STOP_TRANSACTION_CNF);
  EXPECT_EQ(State(), s_ppp_LinkDead);
  // Nobody on this side asked for the close, so it is indicated rather than confirmed.
  EXPECT_EQ(Of(PPP_CLOSE_IND).size(), 1u);
  EXPECT_EQ(Of(PPP_CLOSE_IND)[0].body[0], 3);
  // The network ends the context: answered, LCP closed "No network protocol running".
  got.clear();
  UpToNetwork();
  pcRx.clear();
  DcmAnswer(MAPI_DCM_ASYNC_STOP_TRANSACTION_IND, {25, 3});
  ASSERT_EQ(Of(MAPI_DCM_ASYNC_STOP_TRANSACTION_RSP).size(), 1u);
  EXPECT_EQ(Of(MAPI_DCM_ASYNC_STOP_TRANSACTION_RSP)[0].instance, 1);
  const std::vector<Frame> t = PcFrames(PPP_LCP);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].packet[0], TERMREQ);
  EXPECT_EQ(State(), s_ppp_Terminate);
  // Unlike the restart above, no stop request is answered here: the network has already ended the
  // context, and the Terminate-Ack alone finishes the session.
  PcFrame(PPP_LCP, Packet(6, t[0].packet[1], {}));
  EXPECT_EQ(State(), s_ppp_LinkDead);
  EXPECT_EQ(Of(PPP_CLOSE_IND).size(), 1u);
}

TEST_F(PppSession, OpenTimerUnknownTypeAndDeferredOpen) {
  Open(7);
  // Type 7 is none of the three open types: it is reported and no message goes out.
  EXPECT_TRUE(HasGd(0xDC010001));
  EXPECT_TRUE(got.empty());
  Open(TYPE_IP);
  // The PC stays silent for the 30 s of the open timer, 3251 ticks. This end is reported as
  // PPP_CLOSE_IND, not as PPP_OPEN_RJT.
  Ticks(ppp9_12Ticks(30) + 1);
  EXPECT_EQ(State(), s_ppp_LinkDead);
  EXPECT_EQ(Of(PPP_CLOSE_IND).size(), 1u);
  // An open while terminating waits for link dead.
  UpToNetwork();
  Close();
  EXPECT_EQ(State(), s_ppp_Terminate);
  got.clear();
  // The new open is kept while DCM's stop is outstanding. One answer from DCM then brings both the
  // close confirmation and, the link being dead, the new session's confirmation.
  Open(TYPE_FTA);
  EXPECT_TRUE(Of(PPP_OPEN_CNF).empty());
  DcmAnswer(MAPI_DCM_STOP_TRANSACTION_CNF);
  EXPECT_EQ(Of(PPP_CLOSE_CNF).size(), 1u);
  EXPECT_EQ(Of(PPP_OPEN_CNF).size(), 1u);
  EXPECT_EQ(State(), s_ppp_Fta);
}

TEST_F(PppSession, TooLongCredentialsRefuseTheOpen) {
  Open(TYPE_IP);
  PcFrame(PPP_LCP, kAccm0);
  const Bytes ours = PcFrames(PPP_LCP)[0].packet;
  PcFrame(PPP_LCP, Packet(2, ours[1], Bytes(ours.begin() + 4, ours.end())));
  // Name and password give a PAP request of 4 + 1 + 200 + 1 + 60 = 266 octets, more than the
  // single length octet of a PCO element can express.
  Bytes creds = {200};
  creds.insert(creds.end(), 200, 'u');
  creds.push_back(60);
  creds.insert(creds.end(), 60, 'p');
  PcFrame(PPP_PAP, Packet(1, 1, creds));
  // PAP itself succeeds; the refusal comes when the IPCP request makes the server build the PCO.
  ASSERT_EQ(State(), s_ppp_PdpActivation);
  PcFrame(PPP_IPCP, Packet(1, 1, Opt32(3, 0)));
  EXPECT_TRUE(Of(MAPI_DCM_START_TRANSACTION_REQ).empty());
  EXPECT_EQ(lcp_fsm.state, PPP_CLOSING);
}

TEST_F(PppSession, ChapChallengeResponseAndPco) {
  Open(TYPE_IP);
  PcFrame(PPP_LCP, Packet(1, 1, {3, 5, 0xC2, 0x23, 5}));
  const Bytes ours = PcFrames(PPP_LCP)[0].packet;
  pcRx.clear();
  PcFrame(PPP_LCP, Packet(2, ours[1], Bytes(ours.begin() + 4, ours.end())));
  ASSERT_EQ(State(), s_ppp_Authenticate);
  std::vector<Frame> c = PcFrames(PPP_CHAP);
  ASSERT_EQ(c.size(), 1u);
  const Bytes ch = c[0].packet;
  ASSERT_EQ(ch[0], 1);
  const u8 n = ch[4];
  EXPECT_GE(n, 32);
  EXPECT_LE(n, 63);
  // Four octets of header, one for the value's length, n of value and four of name make 9 + n.
  EXPECT_EQ((ch[2] << 8 | ch[3]), 9 + n);
  EXPECT_EQ(Bytes(ch.end() - 4, ch.end()), Bytes({'P', 'P', 'P', 'S'}));
  // Unanswered, the same challenge is sent again on the timer.
  pcRx.clear();
  Ticks(ppp9_12Ticks(3) + 1);
  c = PcFrames(PPP_CHAP);
  ASSERT_EQ(c.size(), 1u);
  // Identifier and value stay the same, so a response to either sending fits.
  EXPECT_EQ(c[0].packet, ch);
  pcRx.clear();
  // The sixteen octets are arbitrary. The server answers with Success and hands challenge and
  // response on in the PCO.
  const Bytes resp = Packet(2, ch[1], {16, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 'u'});
  PcFrame(PPP_CHAP, resp);
  EXPECT_EQ(PcFrames(PPP_CHAP).at(0).packet, Packet(3, ch[1], {'W', 'e', 'l', 'c', 'o', 'm', 'e'}));
  ASSERT_EQ(State(), s_ppp_PdpActivation);
  PcFrame(PPP_IPCP, Packet(1, 1, Opt32(3, 0x0A000001)));
  const std::vector<Sent> req = Of(MAPI_DCM_START_TRANSACTION_REQ);
  ASSERT_EQ(req.size(), 1u);
  t_dcm_MapiStartTransactionReq r{};
  std::memcpy(reinterpret_cast<u8*>(&r) + 8, req[0].body.data(), std::min(req[0].body.size(), sizeof r - 8));
  const t_dcm_GprsBearerProfile& g = r.a_ProfileList[0].u_BearerProfile.s_Gprs;
  // The PCO begins with the PC's own LCP request, nine octets long, ahead of challenge and
  // response.
  const Bytes lcp = {0xC0, 0x21, 9, 1, 1, 0, 9, 3, 5, 0xC2, 0x23, 5};
  const Bytes pco = Cat({{0x80}, lcp, {0xC2, 0x23, static_cast<u8>(ch.size())}, ch,
                         {0xC2, 0x23, static_cast<u8>(resp.size())}, resp});
  EXPECT_EQ(Bytes(g.u_IdOrPco.s_Pco.a_PcoValue, g.u_IdOrPco.s_Pco.a_PcoValue + g.u_IdOrPco.s_Pco.v_Length), pco);
  // The PC's static address is the PDP address asked for.
  EXPECT_EQ(g.s_PdPAddressInfo.v_Length, 4);
  EXPECT_EQ(Bytes(g.s_PdPAddressInfo.a_AddressInfo, g.s_PdPAddressInfo.a_AddressInfo + 4), Bytes({10, 0, 0, 1}));
}

TEST_F(PppSession, PapTimeoutAndRefusedContext) {
  Open(TYPE_IP);
  PcFrame(PPP_LCP, kAccm0);
  const Bytes ours = PcFrames(PPP_LCP)[0].packet;
  PcFrame(PPP_LCP, Packet(2, ours[1], Bytes(ours.begin() + 4, ours.end())));
  pcRx.clear();
  // LCP is open but no PAP request comes; after 30 s the server terminates the link.
  Ticks(ppp9_12Ticks(30) + 1);
  EXPECT_EQ(State(), s_ppp_Terminate);
  const std::vector<Frame> t = PcFrames(PPP_LCP);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].packet[0], TERMREQ);
  // Terminate-Request at most twice, then finished: PPP_OPEN_RJT.
  Ticks(2 * (ppp9_12Ticks(3) + 1));
  EXPECT_EQ(PcFrames(PPP_LCP).size(), 2u);
  EXPECT_EQ(State(), s_ppp_LinkDead);
  EXPECT_EQ(Of(PPP_OPEN_RJT).size(), 1u);
  // A refused context closes LCP; the PC's Terminate-Ack ends it.
  got.clear();
  UpToPdp();
  PcFrame(PPP_IPCP, Packet(1, 1, Opt32(3, 0)));
  pcRx.clear();
  DcmAnswer(MAPI_DCM_START_TRANSACTION_ERR, {25, 0});
  EXPECT_EQ(State(), s_ppp_Terminate);
  const std::vector<Frame> t2 = PcFrames(PPP_LCP);
  ASSERT_EQ(t2.size(), 1u);
  // DCM refused the context, so there is none to stop and the Terminate-Ack ends the session
  // directly.
  PcFrame(PPP_LCP, Packet(6, t2[0].packet[1], {}));
  EXPECT_EQ(State(), s_ppp_LinkDead);
  EXPECT_EQ(Of(PPP_OPEN_RJT).size(), 1u);
}

TEST_F(PppSession, IpcpProtocolRejectPutsIpcpDown) {
  UpToNetwork();
  PcFrame(PPP_IPCP, Packet(1, 2, Opt32(3, 0x0A010203)));
  ASSERT_EQ(ipcp_fsm.state, PPP_ACKSENT);
  // A Protocol-Reject carries the refused protocol, 0x8021 for IPCP, and then the packet. It takes
  // IPCP down while LCP stays open.
  PcFrame(PPP_LCP, Packet(8, 9, Cat({{0x80, 0x21}, Packet(1, 1, Opt32(3, 0))})));
  EXPECT_EQ(ipcp_fsm.state, PPP_STARTING);
  EXPECT_EQ(lcp_fsm.state, PPP_OPENED);
}

// ---- Open types 1 and 3 -----------------------------------------------------------

class PppRelay : public PppTest {};

TEST_F(PppRelay, TransparentType3) {
  Open(TYPE_FTA);
  ASSERT_EQ(Of(PPP_OPEN_CNF).size(), 1u);
  EXPECT_TRUE(Of(MAPI_DCM_START_TRANSACTION_REQ).empty());
  // The octet before the first flag is dropped, adjacent flags give no empty N-PDU, and 0x7D
  // passes as data because this type does no unescaping.
  Pc({0x01, 0x7E, 0x7E, 'a', 0x7D, 'b', 0x7E, 0x7E, 'c', 0x7E});
  ASSERT_EQ(npdus.size(), 2u);
  EXPECT_EQ(npdus[0], Bytes({'a', 0x7D, 'b'}));
  EXPECT_EQ(npdus[1], Bytes({'c'}));
  NpduInd(Bytes(700, 0x11));
  // Nothing is escaped towards the PC either: the 700 control octets go out unchanged between two
  // flags.
  EXPECT_EQ(pcRx, Cat({{0x7E}, Bytes(700, 0x11), {0x7E}}));
}

TEST_F(PppRelay, PppOverGprsType1) {
  Open(TYPE_PPP);
  ASSERT_EQ(Of(MAPI_DCM_START_TRANSACTION_REQ).size(), 1u);
  // Unlike type 3, this type needs a context, so the confirmation waits for DCM.
  EXPECT_TRUE(Of(PPP_OPEN_CNF).empty());
  DcmAnswer(MAPI_DCM_START_COUNTER_IND);
  DcmStartCnf({}, {0x80}, 7);
  ASSERT_EQ(Of(PPP_OPEN_CNF).size(), 1u);
  EXPECT_EQ(Of(MAPI_DCM_START_COUNTER_IND).size(), 1u);
  const Bytes frame = Encode(PPP_LCP, kAccm0);
  // The second frame shares the first one's closing flag, yet both N-PDUs must come out with a
  // flag at each end.
  Pc(Cat({frame, Bytes(frame.begin() + 1, frame.end())}));
  ASSERT_EQ(npdus.size(), 2u);
  EXPECT_EQ(npdus[0], frame);
  EXPECT_EQ(npdus[1], frame);
  NpduInd(frame);
  EXPECT_EQ(pcRx, frame);
  EXPECT_EQ(v_Gppp.v_Nsapi, 7);
  // DCM's stop answer without a close request: reported, not blocking; answered.
  autoCnf = false;
  NpduInd(frame);
  DcmAnswer(MAPI_DCM_STOP_TRANSACTION_CNF);
  EXPECT_TRUE(HasGd(0xDC0D0B01));
  EXPECT_TRUE(HasGd(0xDC0D0B02));
  EXPECT_FALSE(l3proctest::HasGd(0xDC0D0B01, DIN_GD_BLOCKING));
  EXPECT_EQ(Of(PPP_CLOSE_CNF).size(), 1u);
  EXPECT_EQ(State(), s_ppp_LinkDead);
}

}  // namespace
}  // namespace ppptest

namespace ppptest {
namespace {

// The pool manager keeps the server's callback after the session (it has
// no way to remove one); pool 23 running low later, for the IP stack say,
// must not stop the driver of the port, which is back in AT command mode.
TEST_F(PppSession, PoolRunningLowAfterTheSessionLeavesThePortReading) {
  UpToNetwork();
  PcFrame(PPP_IPCP, Packet(1, 2, Opt32(3, 0x0A010203)));
  const Bytes ours = PcFrames(PPP_IPCP).at(0).packet;
  PcFrame(PPP_IPCP, Packet(2, ours[1], Bytes(ours.begin() + 4, ours.end())));
  ASSERT_EQ(ipcp_fsm.state, PPP_OPENED);
  // Shows that the callback was registered; otherwise the checks below would pass without testing
  // it.
  ASSERT_TRUE(v_ppp_FlowRegistered);
  Close();
  DcmAnswer(MAPI_DCM_STOP_TRANSACTION_CNF);
  ASSERT_EQ(State(), s_ppp_LinkDead);
  toDriver = true;
  driverControl.clear();
  std::vector<void*> held;
  // Takes buffers until the pool is empty, which is sure to cross its low mark.
  for (void* b; (b = dmm0_4GetMemoryNoTrap(PPP_POOL, 0, 1500)) != nullptr;) held.push_back(b);
  Run();
  EXPECT_EQ(v_ppp_XoffSent, 0);
  // More than the final state counts here: a single control byte without RTS would have stopped
  // the port.
  for (u8 c : driverControl) EXPECT_NE(c & MIS_CTRL_RTS, 0) << "the port's reading stopped";
  for (void* b : held) dmm0_5ReleaseMemory(b);
  held.clear();
  Run();
  toDriver = false;
}

// A stop that the session left in place is still ended when the pool
// recovers after it.
TEST_F(PppSession, StopLeftByTheSessionEndsWhenThePoolRecovers) {
  UpToNetwork();
  PcFrame(PPP_IPCP, Packet(1, 2, Opt32(3, 0x0A010203)));
  const Bytes ours = PcFrames(PPP_IPCP).at(0).packet;
  PcFrame(PPP_IPCP, Packet(2, ours[1], Bytes(ours.begin() + 4, ours.end())));
  ASSERT_EQ(ipcp_fsm.state, PPP_OPENED);
  std::vector<void*> held;
  // The pool is low before the close, so the session ends with the stop in force.
  while (v_ppp_XoffSent == 0) {
    void* b = dmm0_4GetMemoryNoTrap(PPP_POOL, 0, 1500);
    ASSERT_NE(b, nullptr);
    held.push_back(b);
  }
  Close();
  DcmAnswer(MAPI_DCM_STOP_TRANSACTION_CNF);
  ASSERT_EQ(State(), s_ppp_LinkDead);
  toDriver = true;
  driverControl.clear();
  // The recovery comes after the link is dead, and the callback must still lift the stop and give
  // the driver a control byte with RTS.
  for (void* b : held) dmm0_5ReleaseMemory(b);
  Run();
  EXPECT_EQ(v_ppp_XoffSent, 0);
  ASSERT_FALSE(driverControl.empty());
  EXPECT_NE(driverControl.back() & MIS_CTRL_RTS, 0) << "the port's reading stays stopped";
  toDriver = false;
}

}  // namespace
}  // namespace ppptest
