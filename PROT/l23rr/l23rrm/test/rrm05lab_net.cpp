// Dedicated RR and LAPDm over the real layer 1 on the test network's cell
// (virtual Um, real time), the test in MM's place: a location update of
// IMSI 001010000000001 runs through the network's MSC, which authenticates
// the handset by the XOR fold of its Ki and releases the channel.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "l3dissect.h"
#include "l3proctest.h"
#include "rrmhandset.h"
#include "rrmlab.h"

namespace {

using rrmhandset::Bytes;
using rrmhandset::kSecond;
using rrmhandset::Seen;

// LOCATION UPDATING REQUEST: normal, CKSN 7, LAI 00 F1 10 FF FE, classmark
// 1 0x30, IMSI 001010000000001.
const Bytes kLuRequest = {0x05, 0x08, 0x70, 0x00, 0xF1, 0x10, 0xFF, 0xFE, 0x30,
                          0x08, 0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10};

using RrLab = rrmlab::LabHandset;

TEST_F(RrLab, LocationUpdateIsAuthenticatedAndReleasedByTheMsc) {
  netlab::Network net;
  ASSERT_TRUE(net.Ready()) << net.Error();
  const std::string pcap = "rrm05lab_net.pcap";
  StartOn(net, pcap);
  if (HasFatalFailure()) return;
  Activate();
  ASSERT_TRUE(RunUntilSeen(RR_ACT_CNF, 60 * kSecond)) << "not camped on the cell" << Trail();
  hs().RunFor(2 * kSecond);

  const auto vl_Asked = std::chrono::steady_clock::now();
  EstablishReq(kLuRequest);
  ASSERT_TRUE(RunUntilSeen(RR_ESTABLISH_CNF, 15 * kSecond)) << "no layer-2 establishment";
  EXPECT_EQ(Of(RR_ESTABLISH_CNF)[0].body, Bytes{0});
  EXPECT_EQ(State(), s_rrm_Es0);
  // The access burst: LU with NECI 1, RA 0x00 to 0x0F; the assignment of the
  // live cell: SDCCH/4 on timeslot 0.
  const auto aloha = Of(PH_ALOHA_IND);
  ASSERT_FALSE(aloha.empty());
  ASSERT_GE(aloha[0].body.size(), 5u);
  EXPECT_EQ(aloha[0].body[4] & 0xF0, 0x00);
  const auto ded = Of(PH_DEDICATED_REQ);
  ASSERT_EQ(ded.size(), 1u);
  Ph_DedicatedReq_t d;
  ASSERT_EQ(ded[0].body.size(), sizeof d);
  std::memcpy(&d, ded[0].body.data(), sizeof d);
  EXPECT_EQ(d.MapConf, 0x02);
  EXPECT_EQ(d.TimeSlot, 0);
  EXPECT_EQ(d.Tsc, 7);
  EXPECT_EQ(d.Ma[0], net.arfcn);

  // The MSC authenticates: its RAND, the card's SRES by the fold.
  const Bytes auth = NextFromNetwork(0, 15 * kSecond);
  ASSERT_GE(auth.size(), 19u) << "no AUTHENTICATION REQUEST";
  ASSERT_EQ(auth[0] & 0x0F, 0x05);
  ASSERT_EQ(auth[1] & 0x3F, 0x12);
  u8 sres[4], kc[8];
  l3proctest::XorFold(l3proctest::kKi, &auth[3], sres, kc);
  DataReq({0x05, 0x14, sres[0], sres[1], sres[2], sres[3]});

  // LOCATION UPDATING ACCEPT with a TMSI: the TMSI taken.
  Bytes msg = NextFromNetwork(1, 15 * kSecond);
  ASSERT_GE(msg.size(), 2u) << "no answer to the authentication";
  ASSERT_EQ(msg[1] & 0x3F, 0x02) << "not LOCATION UPDATING ACCEPT: " << ::testing::PrintToString(msg);
  const double vl_Accepted =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - vl_Asked).count();
  std::printf("request to LOCATION UPDATING ACCEPT: %.0f ms\n", vl_Accepted);
  EXPECT_EQ(Bytes(msg.begin() + 2, msg.begin() + 7), (Bytes{0x00, 0xF1, 0x10, 0x00, 0x01}));
  ASSERT_GE(msg.size(), 13u);
  EXPECT_EQ(msg[7], 0x17) << "no mobile identity";
  DataReq({0x05, 0x1B});

  // Whatever else comes (MM INFORMATION) until CHANNEL RELEASE: DISC, UA,
  // RR_RELEASE_IND (0, 0), camped again.
  ASSERT_TRUE(RunUntilSeen(RR_RELEASE_IND, 30 * kSecond)) << "no release";
  const Bytes rel = Of(RR_RELEASE_IND)[0].body;
  ASSERT_GE(rel.size(), 2u);
  EXPECT_EQ(rel[0], 0);
  EXPECT_EQ(rel[1], 0);
  ASSERT_TRUE(hs().RunUntil([this] { return State() == s_rrm_Idl; }, 15 * kSecond));
  EXPECT_FALSE(Of(RR_ACT_IND).empty());
  hs().RunFor(3 * kSecond);
  EXPECT_EQ(State(), s_rrm_Idl);
  EXPECT_TRUE(NoBlockingGd());

  // The MSC took every message once: the answer's N(SD) 1 was expected.
  const std::string msc = rrmlab::Log(net, "msc");
  EXPECT_EQ(msc.find("Duplicate DTAP"), std::string::npos);
  EXPECT_EQ(msc.find("mismatching sres"), std::string::npos);

  if (!fixture_TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  const std::string file = rrmlab::Capture(net, pcap);
  EXPECT_EQ(fixture_Tshark(file, rrmlab::kMalformed), std::vector<std::string>{});
  const auto msgs = rrmlab::Messages(file);
  EXPECT_EQ(rrmlab::MissingInOrder(msgs, {"D Immediate Assignment", "U Location Updating Request",
                                          "D Location Updating Request", "D Authentication Request",
                                          "U Authentication Response", "D Location Updating Accept",
                                          "U TMSI Reallocation Complete", "D Channel Release"}),
            "");
  bool vl_Report = false;
  for (const rrmlab::Message& m : msgs) {
    if (m.up && m.name == "Location Updating Request") {
      EXPECT_EQ(m.nsd, 0);
    }
    if (m.up && m.name == "Authentication Response") {
      EXPECT_EQ(m.nsd, 1);
    }
    if (m.up && m.name == "Measurement Report") vl_Report = true;
  }
  EXPECT_TRUE(vl_Report);
}

}  // namespace
