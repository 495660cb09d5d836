// SM messages read by a packet dissector: what SM builds and the network
// messages the decoder tests use, none malformed, the values as coded.
#include <cstring>

#include "l3dissect.h"
#include "smtest.h"

namespace {

using smtest::Bytes;

// The fixed NSAPI 5 and SAPI 3 are the ones looked for in message 0 below. The PDU is copied out
// from behind the frame header, because the frame is released before the return. A failed build
// gives an empty message.
Bytes Built(u8 type, u8 cause, const t_Apn* apn, const t_Pco* pco, t_PdpAddress pdp, u8 ti, u8 flag) {
  const t_Qos q{2, 3, 4, 2, 31};
  u16 n = 0;
  u8* f = sm5_02BuildSmPeerMsg(&n, ti, flag, type, 5, 3, cause, &q, apn, &pdp, pco);
  if (f == nullptr) return {};
  Bytes b(f + SM_FRAME_HEADER, f + SM_FRAME_HEADER + n);
  RtkReleaseMemory(f);
  return b;
}

class SmDissected : public smtest::SmTest {};

TEST_F(SmDissected, BuiltAndReceivedMessages) {
  if (!fixture_DissectorInstalled()) GTEST_SKIP() << "tshark or text2pcap not installed";
  t_Apn apn{6, {}};
  // Six characters to match the length 6, without the terminating zero.
  std::memcpy(apn.a_ApnValue, "abc.de", 6);
  const t_Pco pco{8, {0x80, 0x80, 0x21, 0x04, 0x01, 0x00, 0x00, 0x04}};  // PPP, IPCP, empty request
  const t_PdpAddress dyn{2, 1, 0x21, {}};
  // The order matters: the expectations below name each message by its index here, so a new one
  // belongs at the end.
  std::vector<Bytes> msgs = {
      Built(SM_MT_ACT_REQ, 0, &apn, &pco, dyn, 0, 0),
      Built(SM_MT_ACT_REQ, 0, nullptr, nullptr, {6, 1, 0x21, {10, 0, 0, 7}}, 4, 1),
      Built(SM_MT_REQ_ACT_REJ, 26, nullptr, nullptr, dyn, 4, 1),
      Built(SM_MT_DEACT_REQ, 36, nullptr, nullptr, dyn, 1, 0),
      Built(SM_MT_DEACT_ACC, 0, nullptr, nullptr, dyn, 1, 0),
      Built(SM_MT_MOD_ACC, 0, nullptr, nullptr, dyn, 2, 1),
      Built(SM_MT_STATUS, 98, nullptr, nullptr, dyn, 3, 0),
      smtest::Accept(0, 3, {0x2B, 6, 0x01, 0x21, 10, 1, 2, 3, 0x27, 2, 0x80, 0x21}),
      {0x4A, 0x44, 6, 0x01, 0x21, 10, 0, 0, 7, 0x28, 3, 2, 'a', 'b'},
      smtest::NetMsg(0, SM_MT_ACT_REJ, {27}),
      smtest::NetMsg(0, SM_MT_MOD_REQ, {2, 5, 3, 0x23, 0x42, 0x1F}),
  };
  const std::vector<std::string> text = fixture_DissectDtap(msgs);
  // Fatal on a mismatch, since the checks below index the text by message number, up to 10.
  ASSERT_EQ(text.size(), msgs.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A message can be flagged malformed and still show the expected text, so this is checked for
    // each one separately.
    EXPECT_EQ(text[i].find("Malformed"), std::string::npos) << i << "\n" << text[i];
    EXPECT_NE(text[i].find("GPRS Session Management"), std::string::npos) << i << "\n" << text[i];
  }
  // Pairs of message index and a text its dissection must contain. Messages 0 and 1 have the same
  // type but were built with TI flags 0 and 1, hence "sender" and "receiver".
  const std::vector<std::pair<size_t, const char*>> wants = {
      {0, "Activate PDP Context Request"}, {0, "abc.de"}, {0, "NSAPI: 0x05 (5)"}, {0, "LLC SAPI: SAPI 3 (3)"}, {0, "TI flag: allocated by sender"},
      {1, "Activate PDP Context Request"}, {1, "10.0.0.7"}, {1, "TI flag: allocated by receiver"},
      {2, "Request PDP Context Activation rej."}, {2, "Insufficient resources (26)"},
      {3, "Deactivate PDP Context Request"}, {3, "Regular deactivation"},
      {4, "Deactivate PDP Context Accept"}, {5, "Modify PDP Context Accept (MS to network direction)"},
      {6, "SM Status"}, {6, "Message type not compatible with the protocol state (98)"},
      {7, "Activate PDP Context Accept"}, {7, "10.1.2.3"},
      {8, "Request PDP Context Activation"}, {8, "10.0.0.7"},
      {9, "Activate PDP Context Reject"}, {10, "Modify PDP Context Request"},
  };
  for (const auto& [i, want] : wants) EXPECT_NE(text[i].find(want), std::string::npos) << want << "\n" << text[i];
}

}  // namespace
