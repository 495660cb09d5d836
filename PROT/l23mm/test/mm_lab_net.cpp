// MM, RR and LAPDm over the real layer 1 on the test network's cell
// (virtual Um, real time), test processes in the places of SIM access and
// of the network supervisor: a registration ends in a location update
// accepted by the network's MSC.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "mmlab.h"

namespace {

using mmlab::Bytes;
using mmlab::kSecond;
using mmlab::kEfLoci;
using mmlab::Sent;

class MmLab : public mmlab::MmLab {};

TEST_F(MmLab, RegistrationUpdatesTheLocationAndTheMscListsTheSubscriber) {
  netlab::Network net;
  ASSERT_TRUE(net.Ready()) << net.Error();
  const std::string pcap = "mm_lab_net.pcap";
  StartOn(net, pcap);
  if (HasFatalFailure()) return;
  TakePlaces();

  // CAPI_REG_REGISTRATION_REQ: GSM only, automatic, the card's IMSI.
  const auto vl_Asked = std::chrono::steady_clock::now();
  ToMm(CAPI_REG_REGISTRATION_REQ, {1, 0, 2, 0, 0, 8, 0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10, 0},
       PROCESS_SPN);
  ASSERT_TRUE(RunAnswering([this] { return !From(PROCESS_RR, RR_ACT_CNF).empty(); }, 60 * kSecond))
      << "not camped" << Trail();
  ASSERT_TRUE(RunAnswering([this] { return !From(PROCESS_RR, RR_ESTABLISH_CNF).empty(); }, 20 * kSecond))
      << "no connection" << Trail();
  const auto vl_Established = std::chrono::steady_clock::now();
  ASSERT_TRUE(RunAnswering([this] { return Registered(); }, 60 * kSecond)) << "not registered" << Trail();
  std::printf("registration to registered: %.0f ms, of which from the connection: %.0f ms\n",
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - vl_Asked).count(),
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - vl_Established).count());
  RunAnswering([this] { return Released(1); }, 15 * kSecond);

  // What MM sent: LU REQUEST (normal, CKSN 7, the card's LAI, classmark 1
  // 0x30, the IMSI), AUTHENTICATION RESPONSE with the fold's SRES, TMSI
  // REALLOCATION COMPLETE.
  const auto msgs = MmMessages();
  ASSERT_GE(msgs.size(), 3u);
  EXPECT_EQ(msgs[0], (Bytes{0x05, 0x08, 0x70, 0x00, 0xF1, 0x10, 0xFF, 0xFE, 0x30, 0x08, 0x09, 0x10, 0x10, 0x00,
                            0x00, 0x00, 0x00, 0x10}));
  EXPECT_EQ(msgs[1].size(), 6u);
  EXPECT_EQ(Bytes(msgs[1].begin(), msgs[1].begin() + 2), (Bytes{0x05, 0x14}));
  EXPECT_EQ(msgs[2], (Bytes{0x05, 0x1B}));
  // EF LOCI: the new TMSI, LAI 00 F1 10 00 01, updated.
  const Bytes loci = card[kEfLoci];
  ASSERT_EQ(loci.size(), 11u);
  EXPECT_NE(Bytes(loci.begin(), loci.begin() + 4), Bytes(4, 0xFF));
  EXPECT_EQ(Bytes(loci.begin() + 4, loci.begin() + 9), (Bytes{0x00, 0xF1, 0x10, 0x00, 0x01}));
  EXPECT_EQ(loci[10], 0x00);
  EXPECT_EQ(rrmlab::Log(net, "msc").find("Duplicate DTAP"), std::string::npos);
  const std::string sub = rrmlab::Vty(net, "msc", "show subscriber imsi 001010000000001");
  const size_t vl_At = sub.find("MS not reachable:");
  ASSERT_NE(vl_At, std::string::npos) << sub;
  EXPECT_NE(sub.substr(vl_At, sub.find('\n', vl_At) - vl_At).find("false"), std::string::npos) << sub;

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  const std::string file = rrmlab::Capture(net, pcap);
  EXPECT_EQ(rrmlab::Malformed(file), "");
  EXPECT_EQ(rrmlab::MissingInOrder(rrmlab::Messages(file),
                                   {"U Location Updating Request", "D Authentication Request",
                                    "U Authentication Response", "D Location Updating Accept",
                                    "U TMSI Reallocation Complete", "D Channel Release"}),
            "");
  // The first access burst to the accept, on the network's clock.
  const auto vl_Time = [&file](const std::string& filter) {
    const std::string t = rrmlab::Run("tshark -n -r " + file + " -Y '" + filter +
                                      "' -T fields -e frame.time_relative 2>/dev/null | head -1");
    return t.empty() ? -1.0 : std::atof(t.c_str());
  };
  const double vl_Rach = vl_Time("gsmtap.uplink == 1 && gsmtap.chan_type == 3");
  const double vl_Accept = vl_Time("gsm_a.dtap.msg_mm_type == 0x02");
  ASSERT_GE(vl_Rach, 0.0);
  ASSERT_GT(vl_Accept, vl_Rach);
  std::printf("RACH to LOCATION UPDATING ACCEPT: %.0f ms\n", (vl_Accept - vl_Rach) * 1000);
}

// An IMSI attach (the card updated in the cell's area, the cell asking for
// attach): the MSC follows its accept with MM INFORMATION, which this MM
// does not know: MM STATUS 97.
TEST_F(MmLab, ImsiAttachGetsMmInformationAnsweredWithStatus97) {
  netlab::Network net;
  ASSERT_TRUE(net.Ready()) << net.Error();
  card[kEfLoci] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x00, 0x00};
  const std::string pcap = "mm_lab_attach.pcap";
  StartOn(net, pcap);
  if (HasFatalFailure()) return;
  TakePlaces();
  ASSERT_TRUE(Register()) << Trail();
  const auto msgs = MmMessages();
  ASSERT_GE(msgs.size(), 1u);
  ASSERT_GE(msgs[0].size(), 3u);
  EXPECT_EQ(msgs[0][2] & 0x03, 2) << "not an IMSI attach";
  bool vl_Info = false;
  for (const Sent& d : From(PROCESS_RR, RR_DATA_IND))
    vl_Info = vl_Info || (d.body.size() >= 4 && (d.body[2] & 0x0F) == 0x05 && (d.body[3] & 0x3F) == 0x32);
  if (!vl_Info) GTEST_SKIP() << "the MSC sent no MM INFORMATION after the attach";
  EXPECT_NE(std::find(msgs.begin(), msgs.end(), Bytes{0x05, 0x31, 0x61}), msgs.end());
  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  const std::string file = rrmlab::Capture(net, pcap);
  EXPECT_EQ(rrmlab::Malformed(file), "");
  EXPECT_EQ(rrmlab::MissingInOrder(rrmlab::Messages(file), {"U Location Updating Request", "D Location Updating Accept",
                                                           "D MM Information", "U MM Status", "D Channel Release"}),
            "");
}

}  // namespace
