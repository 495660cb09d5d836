// The whole booted handset on the test network (virtual Um, real time) with
// the toolkit card and a test process in the MMI's place: the card's SET UP
// CALL to 1002, confirmed by the user, becomes the network's SETUP to 1002
// (the called party a second handset process), and the card hears it went;
// its SEND SMS reaches the network's centre and its USSD is answered.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cmlab.h"
#include "handsetlab.h"
#include "mma0int.h"
#include "rrm0int.h"
#include "spc.h"
#include "stk0int.h"

namespace {

using handsetlab::Bytes;
using handsetlab::kSecond;

// The body of an answer of the MMI after the kernel header.
Bytes Appi(const Bytes& fields) {
  Bytes b(sizeof(t_upv_AppiMsgHeader) - sizeof(t_MsgHeader), 0);
  b.insert(b.end(), fields.begin(), fields.end());
  return b;
}

class StkLab : public handsetlab::LabHandset {};

TEST_F(StkLab, SetUpCallTo1002ConfirmedReachesTheNetwork) {
  cmlab::Peer peer;
  ASSERT_TRUE(peer.Start(CM_LAB_PEER, {"CMLAB_PEER_SECONDS=150", "CMLAB_PEER_CONNECT_MS=2000"}));
  ASSERT_TRUE(peer.WaitFor("registered", 150)) << "the second handset did not register: " << peer.Progress();
  hostsim::SimProfile p;
  hostsim::ProfileError e;
  ASSERT_TRUE(hostsim::ToolkitProfile(p, e)) << e.text;
  Start("stk_lab_call.pcap", {PROCESS_STK, PROCESS_SPC}, std::move(p));
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  ASSERT_TRUE(hs().RunUntil([] { return State(PROCESS_RR) == s_rrm_Idl && State(PROCESS_MM) == s_mm_IdleUpdated; },
                            30 * kSecond))
      << Trail();

  // The card's menu in the MMI's place, answered; item 3 selected.
  ASSERT_TRUE(Await(PROCESS_STK, PROCESS_MMI, STK_MMI_SETUP_MENU_IND, 30 * kSecond)) << Trail();
  FromMmi(PROCESS_STK, STK_MMI_SETUP_MENU_RSP, Appi({1, 0, 0, 0}));
  ASSERT_TRUE(hs().RunUntil([this] { return card->Profile().terminalResponses.size() == 1; }, 10 * kSecond));
  FromMmi(PROCESS_STK, APPI_STK_MENU_SELECTION_REQ, Appi({3, 0}));
  ASSERT_TRUE(Await(PROCESS_STK, PROCESS_MMI, STK_MMI_SETUP_CALL_IND, 30 * kSecond)) << Trail();
  FromMmi(PROCESS_STK, STK_MMI_SETUP_CALL_RSP, Appi({9, 2, 0, 0}));

  ASSERT_TRUE(Await(PROCESS_SPC, PROCESS_MMI, APPI_CALL_MO_CONNECT_IND, 60 * kSecond))
      << "the second handset: " << peer.Progress() << Trail();
  // Connected: the card hears it went.
  ASSERT_TRUE(hs().RunUntil([this] { return card->Profile().terminalResponses.size() == 2; }, 10 * kSecond));
  EXPECT_EQ(card->Profile().terminalResponses[1],
            (Bytes{0x81, 0x03, 0x09, 0x10, 0x00, 0x02, 0x02, 0x82, 0x81, 0x03, 0x01, 0x00}));
  const auto cnf = Sent(PROCESS_SPC, PROCESS_STK, APPI_CALL_MO_SETUP_CNF);
  ASSERT_EQ(cnf.size(), 1u);
  const u8 id = cnf[0].body.at(sizeof(t_upv_AppiMsgHeader) - sizeof(t_MsgHeader));
  EXPECT_TRUE(peer.WaitFor("active", 10)) << peer.Progress();

  hs().RunFor(2 * kSecond);
  t_spc_AppiDisconnectReq d{};
  d.v_CallId = id;
  const u8* b = reinterpret_cast<const u8*>(&d);
  FromMmi(PROCESS_SPC, APPI_CALL_DISCONNECT_REQ, Bytes(b + sizeof(t_MsgHeader), b + sizeof d));
  ASSERT_TRUE(Await(PROCESS_SPC, PROCESS_MMI, APPI_CALL_DISCONNECT_CNF, 30 * kSecond)) << Trail();
  EXPECT_TRUE(peer.WaitFor("idle", 90)) << peer.Progress();

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  const std::string file = CaptureFile();
  EXPECT_EQ(rrmlab::Malformed(file), "");
  EXPECT_EQ(cmlab::Field(file, "gsm_a.dtap.msg_cc_type == 0x05", "gsm_a.dtap.cld_party_bcd_num"), "1002\n");
}

// The Services item: SEND SMS "Hello" to 1002 (the centre keeps it, 1002 is
// not attached), REFRESH of EF AD, SEND USSD "*#100#" (the network's
// own-number service) answered with the text.
TEST_F(StkLab, SendSmsReachesTheCentreAndUssdIsAnswered) {
  hostsim::SimProfile p;
  hostsim::ProfileError e;
  ASSERT_TRUE(hostsim::ToolkitProfile(p, e)) << e.text;
  Start("stk_lab_services.pcap", {PROCESS_STK, PROCESS_SPM, PROCESS_SPS}, std::move(p));
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  ASSERT_TRUE(hs().RunUntil([] { return State(PROCESS_RR) == s_rrm_Idl && State(PROCESS_MM) == s_mm_IdleUpdated; },
                            30 * kSecond))
      << Trail();
  ASSERT_TRUE(Await(PROCESS_STK, PROCESS_MMI, STK_MMI_SETUP_MENU_IND, 30 * kSecond)) << Trail();
  FromMmi(PROCESS_STK, STK_MMI_SETUP_MENU_RSP, Appi({1, 0, 0, 0}));
  ASSERT_TRUE(hs().RunUntil([this] { return card->Profile().terminalResponses.size() == 1; }, 10 * kSecond));
  FromMmi(PROCESS_STK, APPI_STK_MENU_SELECTION_REQ, Appi({4, 0}));

  ASSERT_TRUE(Await(PROCESS_STK, PROCESS_MMI, STK_MMI_NOTIFICATION_IND, 30 * kSecond)) << Trail();
  FromMmi(PROCESS_STK, STK_MMI_NOTIFICATION_RSP, Appi({0x0A, 0, 0, 0}));
  ASSERT_TRUE(hs().RunUntil([this] { return card->Profile().terminalResponses.size() == 2; }, 90 * kSecond))
      << Trail();
  EXPECT_EQ(card->Profile().terminalResponses[1],
            (Bytes{0x81, 0x03, 0x0A, 0x13, 0x01, 0x02, 0x02, 0x82, 0x81, 0x03, 0x01, 0x00}));
  ASSERT_TRUE(hs().RunUntil([this] { return card->Profile().terminalResponses.size() == 3; }, 90 * kSecond))
      << Trail();
  ASSERT_TRUE(hs().RunUntil([this] { return Sent(PROCESS_STK, PROCESS_MMI, STK_MMI_NOTIFICATION_IND).size() == 2; },
                            30 * kSecond))
      << Trail();
  FromMmi(PROCESS_STK, STK_MMI_NOTIFICATION_RSP, Appi({0x0C, 0, 0, 0}));
  ASSERT_TRUE(hs().RunUntil([this] { return card->Profile().terminalResponses.size() == 4; }, 90 * kSecond))
      << Trail();
  // 0x00 with the answer as a 7-bit text string.
  const Bytes r = card->Profile().terminalResponses[3];
  ASSERT_GE(r.size(), 15u);
  EXPECT_EQ(Bytes(r.begin(), r.begin() + 13),
            (Bytes{0x81, 0x03, 0x0C, 0x12, 0x00, 0x02, 0x02, 0x82, 0x81, 0x03, 0x01, 0x00, 0x0D}));
  std::string text;
  for (size_t i = 0; r.size() > 15 && i < (r.size() - 15) * 8 / 7; ++i) {
    const size_t bit = i * 7;
    unsigned w = r[15 + bit / 8];
    if (15 + bit / 8 + 1 < r.size()) w |= r[15 + bit / 8 + 1] << 8;
    text += static_cast<char>((w >> (bit % 8)) & 0x7F);
  }
  EXPECT_NE(text.find("1001"), std::string::npos) << text;
  EXPECT_EQ(r[14], 0x00) << "7-bit";

  EXPECT_TRUE(RunUntilIdle(30 * kSecond)) << Trail();
  const std::string texts = CentreTexts();
  EXPECT_NE(texts.find("1001 1002 0 Hello\n"), std::string::npos) << texts;
}

}  // namespace
