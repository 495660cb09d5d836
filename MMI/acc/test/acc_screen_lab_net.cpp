// The start-up PIN on the test network's CS cell (virtual Um, real time):
// a card with CHV1 asks for the PIN, a wrong one leaves 2 attempts, the
// right one lets the handset register (VERIFY CHV before the location
// update) and end its start-up; no blocking report. tshark reads the two
// VERIFY CHV in the card's capture and the location update in the air's.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "acc.h"
#include "accpin.h"
#include "din0state.h"
#include "handsetlab.h"
#include "harness.h"
#include "lk4ind.h"
#include "look.h"
#include "net.h"
#include "sec.h"
#include "spc.h"
#include "spvneti.h"
#include "guf.h"

namespace {

using handsetlab::kSecond;

class PinLab : public handsetlab::LabHandset {
 protected:
  void Type(const char* pp_Keys) {
    for (const char* p = pp_Keys; *p != 0; ++p) {
      harness::Key k;
      ASSERT_TRUE(harness::KeyByName(std::string(1, *p), &k));
      ASSERT_TRUE(hs().PressAsPerson(k));
    }
  }
  bool AwaitWait(u8 vp_State, u64 vp_Max = 10 * kSecond) {
    return hs().RunUntil([vp_State] { return gs_look.s_me.v_State == vp_State; }, vp_Max);
  }
};

std::vector<std::pair<u16, u64>> g_Verify;  // status word and virtual time of each VERIFY CHV

TEST_F(PinLab, ThePinAtPowerOnThenTheRegistration) {
  const auto wall = std::chrono::steady_clock::now();
  Start("acc_pin_lab.pcap", {PROCESS_MMI}, acctest_Chv1Profile());
  if (HasFatalFailure()) return;
  // The card's commands from here on in a SIM capture of this run.
  const std::string vl_SimPcap = ::testing::TempDir() + "acc_pin_lab_sim." + std::to_string(::getpid()) + ".pcap";
  static hostsim::ApduPcap s_Pcap;
  static harness::Handset* s_Handset;
  s_Handset = &hs();
  std::string vl_Error;
  ASSERT_TRUE(s_Pcap.Open(vl_SimPcap, vl_Error)) << vl_Error;
  card->OnApdu([](const hostsim::SimCard::Apdu& a) {
    if (a.header[1] == 0x20) g_Verify.push_back({a.sw, s_Handset->Now()});
    s_Pcap.Write(a, s_Handset->Now());
  });
  ASSERT_TRUE(hs().RunUntil([] { return gv_Pin1Status == SEC_ENABLED; }, 60 * kSecond)) << Trail();
  // The prompt comes by itself after the power-on animation.
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  const u64 vl_Prompt = hs().Now();
  const double vl_PromptWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
  hs().RunFor(kSecond / 2);
  // The code's box (rows 71 to 90) holds the blinking cursor, whose phase
  // the real time decides; the virtual-time screen test compares it.
  const std::vector<std::pair<int, int>> vl_Code = {{71, 90}};
  EXPECT_EQ(hs().ExpectScreen(std::string(ACC_GOLDEN_DIR) + "/pin-enter.png", vl_Code), "");
  EXPECT_TRUE(Registrations(2).empty()) << "no registration before the PIN";

  Type("1111");
  hs().RunFor(kSecond / 2);
  EXPECT_EQ(hs().ExpectScreen(std::string(ACC_GOLDEN_DIR) + "/pin-typed.png", vl_Code), "");
  ASSERT_TRUE(hs().PressAsPerson(harness::Key::kLsk));
  ASSERT_TRUE(hs().RunUntil([] { return gv_Pin1Tries == 2; }, 10 * kSecond));
  ASSERT_TRUE(AwaitWait(MCC_REPORT_M));
  hs().RunFor(kSecond / 2);
  EXPECT_EQ(hs().ExpectScreen(std::string(ACC_GOLDEN_DIR) + "/pin-wrong-2-left.png"), "");
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));

  const u64 vl_Typed = hs().Now();
  const auto wall_pin = std::chrono::steady_clock::now();
  Type("1234");
  ASSERT_TRUE(hs().PressAsPerson(harness::Key::kLsk));
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  ASSERT_TRUE(hs().RunUntil([] { return gs_look.v_State == MMI_STATE_OPERATIONAL; }, 30 * kSecond));
  std::printf("lab: PIN prompt %.2f s virtual (%.2f s wall) after power-on; PIN OK to the end of the start-up "
              "%.2f s virtual (%.2f s wall)\n",
              vl_Prompt / 1e9, vl_PromptWall, (hs().Now() - vl_Typed) / 1e9,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_pin).count());
  EXPECT_EQ(gv_Pin1Tries, 3);
  // The idle screen with the operator and the signal.
  EXPECT_TRUE(hs().RunUntil([] { return ga_PLMNString[0] != 0 && std::strcmp(ga_PLMNString, "Searching") != 0; },
                            10 * kSecond))
      << "no operator shown: " << ga_PLMNString;
  std::printf("lab: idle operator \"%s\", signal icon state %u step %u\n", ga_PLMNString,
              ga_MainIndicator[LK_IND_RSSI].v_State, ga_MainIndicator[LK_IND_RSSI].v_CurStep);
  EXPECT_EQ(ga_MainIndicator[LK_IND_RSSI].v_State, LK_IND_STATE_ON);
  EXPECT_NE(Vty("msc", "show subscriber imsi 001010000000001").find("001010000000001"), std::string::npos);
  EXPECT_EQ(UnexpectedGd(), "");
  card->OnApdu(nullptr);
  s_Pcap.Close();
  // The wrong code refused, the right one taken, and the registration after it.
  ASSERT_EQ(g_Verify.size(), 2u);
  EXPECT_EQ(g_Verify[0].first, 0x9804);
  EXPECT_EQ(g_Verify[1].first, 0x9000);
  ASSERT_FALSE(Registrations(2).empty());
  EXPECT_GT(Registrations(2).front().at, g_Verify[1].second);
  // The same read by tshark: the card's capture (codes written as FF) and the air's.
  if (std::system("tshark -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "tshark not installed: captures not read";
  EXPECT_EQ(handsetlab::Fields(vl_SimPcap, "gsm_sim.apdu.ins == 0x20", {"gsm_sim.apdu.sw"}),
            (std::vector<std::string>{"0x9804", "0x9000"}));
  // (RUN GSM ALGORITHM records, answered 9F 0C with SRES and Kc in the GET
  // RESPONSE after them, read as malformed: the dissector wants them in one.)
  EXPECT_EQ(handsetlab::Fields(vl_SimPcap, "_ws.malformed && gsm_sim.apdu.ins != 0x88", {"frame.number"}),
            std::vector<std::string>{});
  bool vl_Lu = false;
  for (const rrmlab::Message& m : rrmlab::Messages(CaptureFile()))
    vl_Lu = vl_Lu || (m.up && m.name == "Location Updating Request");
  EXPECT_TRUE(vl_Lu) << "no location update in the air capture";
  std::remove(vl_SimPcap.c_str());
}


// "112" from the PIN prompt once the handset camps in limited service (no
// code typed): confirmed, it goes to the network as an emergency call. The
// card's IMSI cannot be read before the PIN, so the CM service request
// (service type 2, emergency call establishment) names the IMEI; the test
// network's MSC supports no emergency call by IMEI and rejects it, so no
// EMERGENCY SETUP can follow on this network.
TEST_F(PinLab, TheEmergencyNumberFromThePinPromptReachesTheNetwork) {
  Start("acc_sos_lab.pcap", {PROCESS_MMI, PROCESS_SPC, PROCESS_CC}, acctest_Chv1Profile());
  if (HasFatalFailure()) return;
  ASSERT_TRUE(hs().RunUntil([] { return gv_Pin1Status == SEC_ENABLED; }, 60 * kSecond)) << Trail();
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  const u64 vl_Prompt = hs().Now();
  ASSERT_TRUE(hs().RunUntil([] { return v_spn_CurrRegState != 0; }, 60 * kSecond)) << "never camped";
  std::printf("lab: limited service %.2f s after the PIN prompt\n", (hs().Now() - vl_Prompt) / 1e9);
  Type("112");
  ASSERT_TRUE(hs().PressAsPerson(harness::Key::kLsk));
  ASSERT_TRUE(AwaitWait(MCC_CONFIRM_S));
  ASSERT_TRUE(hs().PressAsPerson(harness::Key::kLsk));
  ASSERT_TRUE(Await(PROCESS_SPC, kAny, CAPI_CALL_SETUP_EMERGENCY_REQ, 10 * kSecond)) << Trail();
  EXPECT_EQ(Sent(PROCESS_MMI, PROCESS_SPC, APPI_CALL_MO_SETUP_REQ).size(), 1u);
  EXPECT_TRUE(Sent(PROCESS_SPC, PROCESS_MMI, APPI_CALL_MO_SETUP_ERR).empty());
  // The call is cleared back to the MMI once the network refused it.
  EXPECT_TRUE(Await(PROCESS_SPC, PROCESS_MMI, APPI_CALL_ASYNC_DISCONNECT_IND, 30 * kSecond)) << Trail();
  EXPECT_EQ(gv_Pin1Status, SEC_ENABLED) << "no code went to the card";
  hs().RunFor(3 * kSecond);  // the capture catches up
  if (std::system("tshark -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "tshark not installed: captures not read";
  // Service type and identity type of the uplink CM service request: 2
  // (emergency call establishment) and 2 (IMEI).
  EXPECT_EQ(handsetlab::Fields(CaptureFile(), "gsm_a.dtap.msg_mm_type == 0x24 && gsmtap.uplink == 1",
                               {"gsm_a.dtap.service_type", "gsm_a.ie.mobileid.type"}),
            std::vector<std::string>{"2\t2"});
  bool vl_Reject = false;
  for (const rrmlab::Message& m : rrmlab::Messages(CaptureFile()))
    vl_Reject = vl_Reject || (!m.up && m.name.find("CM Service Reject") != std::string::npos);
  EXPECT_TRUE(vl_Reject) << "the MSC did not answer the request";
  EXPECT_NE(rrmlab::Log(net, "msc").find("emergency services by IMEI are not supported"), std::string::npos);
}

}  // namespace
