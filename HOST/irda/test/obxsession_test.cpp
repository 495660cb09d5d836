// The OBEX session stand-in: packets cut from a byte stream, CONNECT's
// Target mapped to a service (another Target refused by the session),
// directed answers with Who and Connection Id, the final bit on every
// response, bodies split to the peer's packet size, framing errors.
#include <gtest/gtest.h>

#include <string>

#include "obxclient.h"
#include "obxsession.h"

namespace {

using Bytes = std::vector<u8>;

// The length field counts its own three bytes of header, hence the + 3.
Bytes Packet(u8 op, const Bytes& body) {
  Bytes p = {op, static_cast<u8>((body.size() + 3) >> 8), static_cast<u8>(body.size() + 3)};
  p.insert(p.end(), body.begin(), body.end());
  return p;
}

// Fits only ids of the length-prefixed kinds; "IRMC-SYNC" becomes 12 bytes with a length of 12.
Bytes Header(u8 id, const std::string& v) {
  Bytes h = {id, static_cast<u8>((v.size() + 3) >> 8), static_cast<u8>(v.size() + 3)};
  h.insert(h.end(), v.begin(), v.end());
  return h;
}

// Version 0x10, flags 0 and the big-endian packet size come before the headers.
Bytes Connect(u16 max, const Bytes& headers) {
  Bytes b = {0x10, 0, static_cast<u8>(max >> 8), static_cast<u8>(max)};
  b.insert(b.end(), headers.begin(), headers.end());
  return Packet(OBX_OP_CONNECT, b);
}

// Indications and output pile up over several Feed calls; a test clears out itself where it wants
// to see one answer alone.
struct Peer {
  ObxSession s;
  std::vector<ObxIndication> ind;
  Bytes out;
  bool Feed(const Bytes& b, bool bytewise = false) {
    bool ok = true;
    if (bytewise) {
      // Receive stands left of the &&, so the remaining bytes are still fed after a failure while
      // the result stays false.
      for (u8 c : b) ok = s.Receive(&c, 1, &ind, &out) && ok;
    } else {
      ok = s.Receive(b.data(), b.size(), &ind, &out);
    }
    return ok;
  }
};

TEST(ObxSession, ConnectTargetsAndAnswers) {
  const struct {
    const char* what;
    Bytes headers;
    bool delivered;
    u8 service;
  } kCases[] = {
      {"IrMC synchronisation", Header(OBX_HI_TARGET, "IRMC-SYNC"), true, OBX_SERVICE_SYNC},
      {"no Target: the inbox", {}, true, OBX_SERVICE_INBOX},
      {"folder browsing", Header(OBX_HI_TARGET, "\xF9\xEC\x7B\xC4"), false, 0},
  };
  for (const auto& c : kCases) {
    Peer p;
    // Fed one byte at a time, so the session has to piece together both the length field and the
    // packet body.
    EXPECT_TRUE(p.Feed(Connect(0x400, c.headers), true)) << c.what;
    ASSERT_EQ(p.ind.size(), c.delivered ? 1u : 0u) << c.what;
    if (!c.delivered) {
      ASSERT_GE(p.out.size(), 3u);
      // Forbidden, 0x43, with the final bit 0x80. The session answers this itself, so no
      // indication appears and Feed still returns true.
      EXPECT_EQ(p.out[0], 0xC3) << c.what;
      EXPECT_FALSE(p.s.Connected());
      continue;
    }
    EXPECT_EQ(p.ind[0].service, c.service) << c.what;
    EXPECT_EQ(p.ind[0].code, OBX_OP_CONNECT);
    EXPECT_EQ(p.ind[0].headers, c.headers);
    EXPECT_EQ(p.s.PeerMaxPacket(), 0x400);
    p.s.Respond(OBX_RSP_SUCCESS, {}, &p.out);
    Bytes want = {0xA0, 0, 0, 0x10, 0, ObxSession::kOwnMaxPacket >> 8, ObxSession::kOwnMaxPacket & 0xFF};
    if (c.service == OBX_SERVICE_SYNC) {
      const Bytes who = Header(OBX_HI_WHO, "IRMC-SYNC");
      want.insert(want.end(), who.begin(), who.end());
      want.insert(want.end(), {OBX_HI_CONNECTION_ID, 0, 0, 0, 1});
    }
    // The total is 7 bytes for the inbox and 24 for the directed answer, so the low length byte is
    // enough.
    want[2] = static_cast<u8>(want.size());
    EXPECT_EQ(p.out, want) << c.what;
    EXPECT_TRUE(p.s.Connected());
  }
}

TEST(ObxSession, OperationsAndResponses) {
  Peer p;
  // The explicit length of 4 keeps the embedded zero bytes, which a plain C string would cut at
  // the first one.
  const Bytes put = Packet(OBX_OP_PUT, Header(OBX_HI_NAME, std::string("\0a\0\0", 4)));
  const Bytes fin = Packet(OBX_OP_PUT_FINAL, Header(OBX_HI_END_OF_BODY, ""));
  Bytes both = Connect(0x2000, {});
  both.insert(both.end(), put.begin(), put.end());
  // Two bytes are not even enough to read the length, so the session must keep them without
  // reporting anything.
  both.insert(both.end(), fin.begin(), fin.begin() + 2);  // the rest comes later
  EXPECT_TRUE(p.Feed(both));
  ASSERT_EQ(p.ind.size(), 2u);
  EXPECT_EQ(p.ind[1].code, OBX_OP_PUT);
  EXPECT_EQ(p.ind[1].headers, Bytes(put.begin() + 3, put.end()));
  p.s.Respond(OBX_RSP_CONTINUE, {}, &p.out);
  // The last packet taken was the PUT, so the answer lacks the version, flags and packet size that
  // a CONNECT answer carries.
  EXPECT_EQ(p.out, (Bytes{0x90, 0, 3}));
  EXPECT_TRUE(p.Feed(Bytes(fin.begin() + 2, fin.end())));
  ASSERT_EQ(p.ind.size(), 3u);
  EXPECT_EQ(p.ind[2].code, OBX_OP_PUT_FINAL);
  p.out.clear();
  p.s.Respond(OBX_RSP_NOT_IMPLEMENTED, {}, &p.out);
  EXPECT_EQ(p.out, (Bytes{0xD1, 0, 3}));
  EXPECT_TRUE(p.Feed(Packet(OBX_OP_DISCONNECT, {})));
  p.out.clear();
  p.s.Respond(OBX_RSP_SUCCESS, {}, &p.out);
  EXPECT_EQ(p.out, (Bytes{0xA0, 0, 3}));
  EXPECT_FALSE(p.s.Connected());
}

TEST(ObxSession, BodySplitToThePeersPacketSize) {
  Peer p;
  EXPECT_TRUE(p.Feed(Connect(100, Header(OBX_HI_TARGET, "IRMC-SYNC"))));  // below the least: 255
  p.s.Respond(OBX_RSP_SUCCESS, {}, &p.out);
  EXPECT_EQ(p.s.PeerMaxPacket(), 255);
  EXPECT_TRUE(p.Feed(Packet(OBX_OP_GET_FINAL, Header(OBX_HI_NAME, "x"))));
  ASSERT_EQ(p.ind.size(), 2u);
  std::string body;
  for (int i = 0; i < 600; ++i) body.push_back(static_cast<char>('a' + i % 26));
  p.out.clear();
  // The Length value 0x0258 is 600. The whole answer would take 3 + 5 + 603 = 611 bytes, well over
  // the limit of 255, so it must be split.
  p.s.Respond(OBX_RSP_SUCCESS, {{OBX_HI_LENGTH, {0, 0, 2, 0x58}}, {OBX_HI_END_OF_BODY, Bytes(body.begin(), body.end())}},
              &p.out);
  std::string got;
  std::vector<u8> codes;
  // Bounded, so a session that never finished its body would fail the checks below instead of
  // looping forever.
  for (int round = 0; round < 5 && !p.out.empty(); ++round) {
    const u16 n = static_cast<u16>(p.out[1] << 8 | p.out[2]);
    // Each round must leave exactly one packet in out.
    ASSERT_EQ(n, p.out.size());
    EXPECT_LE(n, 255);
    codes.push_back(p.out[0]);
    ObxHeaders hs;
    ASSERT_TRUE(ObxSplitHeaders(Bytes(p.out.begin() + 3, p.out.end()), &hs));
    for (const auto& h : hs)
      if (h.first == OBX_HI_BODY || h.first == OBX_HI_END_OF_BODY) got.append(h.second.begin(), h.second.end());
    if (p.out[0] == 0xA0) {
      EXPECT_EQ(hs.back().first, OBX_HI_END_OF_BODY);
      break;
    }
    p.out.clear();
    // An empty GET asks for the next piece; the session answers it into out for the next round.
    EXPECT_TRUE(p.Feed(Packet(OBX_OP_GET_FINAL, {})));
  }
  EXPECT_EQ(got, body);
  // The pieces hold 244, 249 and 107 bytes: the first shares its packet with the Length header,
  // and only the last carries Success.
  EXPECT_EQ(codes, (std::vector<u8>{0x90, 0x90, 0xA0}));
  EXPECT_EQ(p.ind.size(), 2u);  // the pieces' GETs stay in the session
}

// These lengths are refused from three bytes alone: 2 is less than the header itself, and 0x2001
// is one more than the session accepts.
TEST(ObxSession, FramingErrors) {
  const struct {
    const char* what;
    Bytes bytes;
  } kCases[] = {
      {"length below the header", {OBX_OP_PUT, 0, 2}},
      {"length above the session's packet size", {OBX_OP_PUT, 0x20, 0x01}},
  };
  for (const auto& c : kCases) {
    Peer p;
    EXPECT_FALSE(p.Feed(c.bytes)) << c.what;
    EXPECT_EQ(p.out, (Bytes{0xC0, 0, 3})) << c.what;
    EXPECT_TRUE(p.ind.empty());
  }
  // A CONNECT too short for its fields, or whose headers run past it.
  Peer p;
  // Five bytes where a CONNECT needs seven. The packet length itself is right, so the stream stays
  // in step and Receive returns true, unlike the framing errors above.
  EXPECT_TRUE(p.Feed(Packet(OBX_OP_CONNECT, {0x10, 0})));
  // The Target header claims 40 bytes but only 4 are there, so splitting the headers fails.
  EXPECT_TRUE(p.Feed(Connect(0x400, {OBX_HI_TARGET, 0, 40, 'I'})));
  EXPECT_EQ(p.out, (Bytes{0xC0, 0, 3, 0xC0, 0, 3}));
  EXPECT_TRUE(p.ind.empty());
}

// The push client against the session: CONNECT with its packet size, a
// body longer than the peer's 255 bytes in PUTs whose Continue answers stay
// inside, the last answer handed over; a response nothing waited for and a
// bad length break the link.
TEST(ObxClient, PushThroughASessionWithSmallPackets) {
  // The real session only checks the CONNECT; the answers the client gets are written by hand, so
  // that the test controls the packet size and codes.
  ObxClient c;
  ObxSession peer;
  std::vector<u8> out, back;
  std::vector<ObxIndication> ind;
  std::vector<ObxResponse> resp;
  t_obx_SendOperationReq r{};
  r.v_OperationCode = OBX_OP_CONNECT;
  c.Request(r, &out);
  ASSERT_EQ(out.size(), 7u);
  EXPECT_EQ(out[0], OBX_OP_CONNECT);
  ASSERT_TRUE(peer.Receive(out.data(), out.size(), &ind, &back));
  ASSERT_EQ(ind.size(), 1u);
  // The peer answers with a packet size of 255.
  back = {0xA0, 0, 7, 0x10, 0, 0, 255};
  out.clear();
  ASSERT_TRUE(c.Receive(back.data(), back.size(), &resp, &out));
  ASSERT_EQ(resp.size(), 1u);
  EXPECT_EQ(resp[0].code, OBX_RSP_SUCCESS);
  // The version, flags and packet size of the CONNECT answer are not handed over as headers.
  EXPECT_TRUE(resp[0].headers.empty());
  EXPECT_EQ(c.PeerMaxPacket(), 255);

  const std::string body(600, 'v');
  r = {};
  r.v_OperationCode = OBX_OP_PUT;
  r.a_HeadersList[r.v_NbHeaders++] = {reinterpret_cast<const u8*>(body.data()), 600, OBX_HI_BODY};
  std::string got;
  u32 packets = 0;
  resp.clear();
  out.clear();
  c.Request(r, &out);
  // Every packet is answered with Continue, and the loop ends when the client hands one over
  // instead of sending another piece.
  while (resp.empty()) {
    ASSERT_FALSE(out.empty());
    const u16 n = static_cast<u16>(out[1] << 8 | out[2]);
    ASSERT_LE(n, 255);
    ASSERT_EQ(n, out.size());
    EXPECT_EQ(out[0], OBX_OP_PUT);
    ++packets;
    std::vector<std::pair<u8, std::vector<u8>>> hs;
    ASSERT_TRUE(ObxSplitHeaders(std::vector<u8>(out.begin() + 3, out.end()), &hs));
    for (const auto& h : hs) got.append(h.second.begin(), h.second.end());
    out.clear();
    const std::vector<u8> cont = {0x90, 0, 3};
    ASSERT_TRUE(c.Receive(cont.data(), cont.size(), &resp, &out));
  }
  // After 3 bytes of packet header and 3 of Body header, 249 bytes fit in 255, so 600 bytes go as
  // 249 + 249 + 102.
  EXPECT_EQ(packets, 3u);
  EXPECT_EQ(got, body);
  // The last piece is a PUT without the final bit, so its Continue is the result of the operation
  // and must reach the caller.
  EXPECT_EQ(resp[0].code, OBX_RSP_CONTINUE);
  EXPECT_FALSE(c.Waiting());
  // Nothing waits: an answer breaks the link; so does a length below 3.
  const std::vector<u8> extra = {0xA0, 0, 3};
  EXPECT_FALSE(c.Receive(extra.data(), extra.size(), &resp, &out));
  ObxClient d;
  r = {};
  // The request makes the client wait for an answer, so the failure below comes from the bad
  // length and not from an unexpected response.
  r.v_OperationCode = OBX_OP_DISCONNECT;
  d.Request(r, &out);
  const std::vector<u8> bad = {0xA0, 0, 2};
  EXPECT_FALSE(d.Receive(bad.data(), bad.size(), &resp, &out));
}

}  // namespace
