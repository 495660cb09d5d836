// The server's frames of a PAP session and of a CHAP challenge, as the PC
// receives them (unescaped, FCS checked here), read by tshark's PPP
// dissectors. Skipped when tshark is missing.
#include <string>

#include "l3dissect.h"
#include "ppptest.h"

namespace ppptest {
namespace {

using l3proctest::Cat;

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  // Resuming one character after the last hit counts overlapping matches too.
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

class PppTshark : public PppTest {};

TEST_F(PppTshark, ServerFramesDecode) {
  if (!fixture_TsharkInstalled()) GTEST_SKIP() << "tshark is not installed";
  UpToNetwork();
  PcFrame(PPP_IPCP, Packet(1, 2, Cat({Opt32(3, 0), Opt32(129, 0), Opt32(131, 0)})));
  NpduInd({0x45, 0, 0, 20, 0, 0, 0, 0, 64, 17, 0, 0, 10, 1, 2, 3, 10, 1, 2, 4});
  std::vector<Bytes> frames;
  // PcFrames gives the protocol apart from the packet, so the address, control and protocol octets
  // are put back for the dissector.
  for (const Frame& f : PcFrames()) frames.push_back(Cat({{0xFF, 0x03, static_cast<u8>(f.proto >> 8), static_cast<u8>(f.proto)}, f.packet}));
  Close();
  // The stop must be confirmed first, because an open during termination is deferred until the
  // link is dead.
  DcmAnswer(MAPI_DCM_STOP_TRANSACTION_CNF);
  pcRx.clear();
  Open(TYPE_IP);
  // The first session used PAP, so the challenge needs a second one in which the PC asks for CHAP
  // with MD5.
  PcFrame(PPP_LCP, Packet(1, 1, {3, 5, 0xC2, 0x23, 5}));
  const Bytes ours = PcFrames(PPP_LCP)[0].packet;
  PcFrame(PPP_LCP, Packet(2, ours[1], Bytes(ours.begin() + 4, ours.end())));
  for (const Frame& f : PcFrames(PPP_CHAP)) frames.push_back(Cat({{0xFF, 0x03, 0xC2, 0x23}, f.packet}));
  // Six from the PAP session (LCP request and Ack, PAP Ack, IPCP request and Nak, the IP packet)
  // and the one challenge.
  ASSERT_EQ(frames.size(), 7u);
  const std::string out = fixture_DissectFrames(9, frames);
  EXPECT_EQ(Count(out, "Malformed"), 0u) << out;
  EXPECT_EQ(Count(out, "Point-to-Point Protocol\n"), 7u) << out;
  for (const char* want :
       {"Code: Configuration Request (1)", "Async Control Character Map: 0x000a0000, DC3 (XOFF), DC1 (XON)",
        "Authentication Protocol: Password Authentication Protocol (0xc023)", "Code: Configuration Ack (2)",
        "Code: Authenticate-Ack (2)", "Message: Login OK", "IP Address: 10.64.64.64", "Code: Configuration Nak (3)",
        "IP Address: 10.1.2.3", "Primary DNS Address: 8.8.4.4", "Secondary DNS Address: 8.8.8.8",
        "Internet Protocol Version 4, Src: 10.1.2.3, Dst: 10.1.2.4", "Code: Challenge (1)", "Name: PPPS"})
    EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
}

}  // namespace
}  // namespace ppptest
