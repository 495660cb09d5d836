// SN-PDUs and layer-3 XID blocks SNDCP builds, put in LLC frames with
// their FCS and read by tshark's LLC and SNDCP dissectors: SN-UNITDATA and
// SN-DATA first and later segments, reassembly of a segmented N-PDU, and
// the XID answer refusing an entity. Skipped when tshark is missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "llcframe.h"
#include "sntest.h"
#include "l3dissect.h"
#include "llcref.h"

namespace {

using sntest::Bytes;
using sntest::SnTest;

class SnTshark : public SnTest {};

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

u32 Fcs(const Bytes& f) { return llcref::Fcs(f.data(), static_cast<u32>(f.size())); }

Bytes WithFcs(Bytes f) {
  const u32 c = Fcs(f);
  for (int i = 0; i < 3; ++i) f.push_back(static_cast<u8>(c >> (8 * i)));
  return f;
}

// Uplink frames (C/R 0 from the mobile): UI with PM 1, I+RR, XID response.
Bytes Ui(u8 sapi, u16 nu, const Bytes& pdu) {
  Bytes f = {sapi, static_cast<u8>(0xC0 | (nu >> 6 & 7)), static_cast<u8>((nu & 0x3F) << 2 | 1)};
  f.insert(f.end(), pdu.begin(), pdu.end());
  return WithFcs(f);
}
Bytes I(u8 sapi, u16 ns, const Bytes& pdu) {
  Bytes f = {sapi, static_cast<u8>(ns >> 4 & 0x1F), static_cast<u8>((ns & 0xF) << 4), 0};
  f.insert(f.end(), pdu.begin(), pdu.end());
  return WithFcs(f);
}
Bytes XidResponse(u8 sapi, const Bytes& l3) {
  Bytes f = {sapi, 0xFB};
  u8 h[2];
  const u8 n = llc02_04PutL3Header(h, static_cast<u16>(l3.size()));
  f.insert(f.end(), h, h + n);
  f.insert(f.end(), l3.begin(), l3.end());
  return WithFcs(f);
}

TEST_F(SnTshark, SnPdusAndXidAnswerDecode) {
  if (!fixture_TsharkInstalled()) GTEST_SKIP() << "tshark is not installed";
  std::vector<Bytes> frames;
  // A 1200-octet ICMP echo request on an unacknowledged NSAPI at N201-U 500.
  Bytes ip = {0x45, 0x00, 0x04, 0xB0, 0x12, 0x34, 0x00, 0x00, 0x40, 0x01, 0x00, 0x00,
              10,   0,    0,    1,    10,   0,    0,    2};
  u32 sum = 0;
  for (size_t i = 0; i < 20; i += 2) sum += ip[i] << 8 | ip[i + 1];
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  ip[10] = static_cast<u8>(~sum >> 8);
  ip[11] = static_cast<u8>(~sum);
  Bytes icmp = {8, 0, 0, 0, 0x00, 0x01, 0x00, 0x01};
  for (int i = 0; i < 1200 - 28; ++i) icmp.push_back(static_cast<u8>(i));
  sum = 0;
  for (size_t i = 0; i < icmp.size(); i += 2) sum += icmp[i] << 8 | icmp[i + 1];
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  icmp[2] = static_cast<u8>(~sum >> 8);
  icmp[3] = static_cast<u8>(~sum);
  ip.insert(ip.end(), icmp.begin(), icmp.end());
  Up(6, 3, 3, 500);
  NpduReq(6, ip);
  u16 nu = 0;
  for (const auto& s : Of(LL_UNITDATA_REQ)) frames.push_back(Ui(3, nu++, s.pdu));
  ASSERT_EQ(frames.size(), 3u);
  got.clear();
  // SN-DATA: first and later segments of an acknowledged NSAPI at N201-I 500.
  Up(5, 5, 1, 500);
  NpduReq(5, Pattern(600));
  u16 ns = 0;
  for (const auto& s : Of(LL_DATA_REQ)) frames.push_back(I(5, ns++, s.pdu));
  ASSERT_EQ(frames.size(), 5u);
  got.clear();
  // The network's RFC 1144 proposal refused, in an XID response.
  Xid(LL_XID_IND, 3, {0, 1, 0, 2, 7, 0x83, 0, 4, 0x12, 0x00, 0x20, 15}, false, 500, 0);
  ASSERT_EQ(Of(LL_XID_RSP).size(), 1u);
  const Bytes rsp = Of(LL_XID_RSP)[0].body;
  frames.push_back(XidResponse(3, Bytes(rsp.begin() + 1, rsp.end())));

  const std::string out = fixture_DissectUserFrames("llcgprs", frames);
  EXPECT_EQ(Count(out, "(correct)"), frames.size()) << out;
  EXPECT_EQ(Count(out, "Malformed"), 0u) << out;
  EXPECT_EQ(Count(out, "Type: SN-UNITDATA PDU"), 3u) << out;
  EXPECT_EQ(Count(out, "Type: SN-DATA PDU"), 2u) << out;
  for (const char* want :
       {"Unacknowledged mode, N-PDU 0 (segment 0)", "Unacknowledged mode, N-PDU 0 (segment 2)",
        "DCOMP: No compression (0)", "PCOMP: No compression (0)",
        "[3 N-PDU Fragments (1200 bytes): #1(496), #2(497), #3(207)]", "[Reassembled N-PDU length: 1200]",
        "Type: 8 (Echo (ping) request)", "[Checksum Status: Good]", "Acknowledged mode, N-PDU 0",
        "...0 .... = More bit: Last segment of N-PDU", "Version (SNDCP version number) - Value 0",
        "Protocol Control Information Compression", "0... .... = P bit: 0", "...0 0011 = Entity: 3"})
    EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
}

}  // namespace
