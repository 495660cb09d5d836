// What the SMS entity sends, read by a packet dissector: no message is
// malformed and the values are those built.
#include "l3dissect.h"
#include "smstest.h"

#include "mm.h"

namespace {

using smstest::Bytes;
using smstest::TransmitReq;

// Drives the entity through sending, memory-available and receiving transactions, then has an
// external dissector read the CP messages it gave to MM. The messages are collected in the order
// sent, so an index in the list of expected texts is a position in that sequence. Without the
// tools the test is skipped.
class SmsDissected : public smstest::SmsTest {};

TEST_F(SmsDissected, EveryMessageAsBuilt) {
  if (!fixture_DissectorInstalled()) GTEST_SKIP() << "tshark or text2pcap not installed";
  // RP-DATA, CP-ACK, RP-ERROR 81; RP-SMMA; CP-ACK, RP-ACK with user data;
  // RP-ERROR 22; CP-ERROR 96.
  MoEstablished();
  // Reference 7 is not the 1 that was sent, so a CP-ACK and an RP-ERROR 81 follow.
  Send(MMCM_DATA_IND, CpData(0x89, {0x03, 0x07}));
  Send(MMCM_REL_IND, {0x09, 0xFF, 17, 0xFF});
  Send(CAPI_SMS_MEMORY_AVAIL_REQ, {0}, PROCESS_SPM);
  // The new transaction has another TI, so its octet is taken from the request.
  const u8 ti = Last(MMCM_EST_REQ).at(0);
  Send(MMCM_EST_CNF, {ti, 0xFF});
  Send(MMCM_REL_IND, {ti, 0xFF, 17, 0xFF});
  const Bytes rp = {0x01, 0x05, 0x03, 0x91, 0x21, 0x43, 0x00, 0x02, 0x04, 0x00};
  Send(MMCM_EST_IND, CpData(0x39, rp));
  Send(CAPI_SMS_RECEIVE_RSP, {0, 0, 2, 0x00, 0x00}, PROCESS_SPM);
  // The network's CP-ACK ends this transaction and frees the receiving side for the next TI.
  Send(MMCM_DATA_IND, {0x39, 0x04});
  Send(MMCM_EST_IND, CpData(0x49, rp));
  Send(CAPI_SMS_RECEIVE_RSP, {0x45, 22, 0}, PROCESS_SPM);
  Send(MMCM_DATA_IND, {0x49, 0x04});
  // CP length 0 carries no RP message and is answered with CP-ERROR 96.
  Send(MMCM_EST_IND, {0x59, 0x01, 0x00, 0x00, 0x00});
  std::vector<Bytes> sent;
  for (const smstest::Rec& r : Of(MMCM_DATA_REQ)) sent.push_back(r.body);
  // One RP-DATA, three CP-ACK, two RP-ERROR, one RP-SMMA, one RP-ACK and one CP-ERROR; another
  // count would shift the indices below.
  ASSERT_EQ(sent.size(), 9u);
  const std::vector<std::string> text = fixture_DissectDtap(sent);
  ASSERT_EQ(text.size(), sent.size());
  for (size_t i = 0; i < text.size(); ++i) {
    EXPECT_EQ(text[i].find("Malformed"), std::string::npos) << text[i];
    EXPECT_EQ(text[i].find("Unknown"), std::string::npos) << text[i];
  }
  const std::vector<std::pair<size_t, const char*>> wants = {
      {0, "RP-DATA (MS to Network)"},      {0, "RP-Message Reference: 0x01 (1)"},
      {0, "Called Party BCD Number: 1234"}, {1, "CP-ACK"},
      {2, "RP-ERROR (MS to Network)"},     {2, "RP-Message Reference: 0x07 (7)"},
      {2, "Cause: Invalid short message transfer reference value (81)"},
      {3, "RP-SMMA (MS to Network)"},      {3, "RP-Message Reference: 0x02 (2)"},
      {4, "CP-ACK"},                       {5, "RP-ACK (MS to Network)"},
      {5, "RP-Message Reference: 0x05 (5)"}, {5, "SMS-DELIVER REPORT"},
      {7, "Cause: Memory capacity exceeded (22)"}, {8, "CP-Cause - (96) Invalid mandatory information"},
  };
  for (const auto& [i, want] : wants) EXPECT_NE(text[i].find(want), std::string::npos) << want << "\n" << text[i];
}

}  // namespace
