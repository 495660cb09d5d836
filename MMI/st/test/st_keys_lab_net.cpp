// The toolkit card's SET UP CALL by keys on the test network's cell
// (virtual Um, real time): the handset on the lab subscriber 1001, a second
// handset process on 1002 (cm_lab_peer). The SIM menu's third item is chosen
// by keys and the call confirmed with the left soft key; the call screens
// take the call, the end key clears it, the card hears the call went and
// tshark reads the SETUP to 1002 in the capture.
#include <gtest/gtest.h>

#include <string>

#include "call.h"
#include "cmlab.h"
#include "din0state.h"
#include "handsetlab.h"
#include "harness.h"
#include "lk4int.h"
#include "lk7anim.h"
#include "look.h"
#include "spc.h"
#include "stint.h"

namespace {

using handsetlab::Bytes;
using handsetlab::kSecond;

class StKeysLab : public handsetlab::LabHandset {
 protected:
  void Keys(std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
      harness::Key key;
      ASSERT_TRUE(harness::KeyByName(k, &key)) << k;
      ASSERT_TRUE(hs().PressAsPerson(key));
      hs().RunFor(kSecond / 2);
    }
  }
  bool ToMmi(t_OperationType op) const { return !Sent(kAny, PROCESS_MMI, op).empty(); }
  size_t Responses() const { return card->Profile().terminalResponses.size(); }
};

TEST_F(StKeysLab, SetUpCallConfirmedByKeysReachesTheNetworkAndTheCallScreens) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  cmlab::Peer peer;
  ASSERT_TRUE(peer.Start(CM_LAB_PEER, {"CMLAB_PEER_SECONDS=300", "CMLAB_PEER_CONNECT_MS=2000"}));
  ASSERT_TRUE(peer.WaitFor("registered", 150)) << "the second handset did not register: " << peer.Progress();
  hostsim::SimProfile p;
  hostsim::ProfileError e;
  ASSERT_TRUE(hostsim::ToolkitProfile(p, e)) << e.text;
  Start("st_keys_lab.pcap", {PROCESS_STK, PROCESS_SPC}, std::move(p));
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  ASSERT_TRUE(hs().RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 60 * kSecond));
  ASSERT_TRUE(hs().RunUntil([this] { return Responses() >= 1; }, 30 * kSecond)) << "the card's menu unanswered";

  // Main menu, SIM menu, the third item ("Call 1002"), then yes.
  Keys({"LSK", "4", "DOWN", "DOWN", "LSK"});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(hs().RunUntil([this] { return !Sent(PROCESS_STK, PROCESS_MMI, ST_SETUP_CALL_IND).empty(); }, 10 * kSecond))
      << "no SET UP CALL indication" << Trail();
  hs().RunFor(kSecond);
  Keys({"LSK"});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(hs().RunUntil(
      [this] { return ToMmi(APPI_CALL_MO_CONNECT_IND) || ToMmi(APPI_CALL_ASYNC_DISCONNECT_IND); }, 60 * kSecond))
      << "neither connected nor cleared; the second handset: " << peer.Progress() << Trail();
  if (!ToMmi(APPI_CALL_MO_CONNECT_IND) && peer.Progress().find("setup") == std::string::npos)
    GTEST_SKIP() << "the BTS did not bring the call to the second handset: " << peer.Progress();
  ASSERT_TRUE(ToMmi(APPI_CALL_MO_CONNECT_IND)) << "cleared; the second handset: " << peer.Progress();
  ASSERT_TRUE(peer.WaitFor("active", 10)) << peer.Progress();
  // Connected: the card hears the call went.
  ASSERT_TRUE(hs().RunUntil([this] { return Responses() >= 2; }, 10 * kSecond));
  EXPECT_EQ(card->Profile().terminalResponses[1],
            (Bytes{0x81, 0x03, 0x09, 0x10, 0x00, 0x02, 0x02, 0x82, 0x81, 0x03, 0x01, 0x00}));
  // The call screens have the call.
  hs().RunFor(2 * kSecond);
  EXPECT_TRUE(cal4_4AreAnyCallsPresent());
  EXPECT_NE(gs_look.v_flag & FL_INCALL, 0);

  Keys({"END"});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(hs().RunUntil([this] { return ToMmi(APPI_CALL_DISCONNECT_CNF); }, 30 * kSecond)) << Trail();
  EXPECT_TRUE(hs().RunUntil([] { return !cal4_4AreAnyCallsPresent() && (gs_look.v_flag & FL_INCALL) == 0; },
                            30 * kSecond));
  EXPECT_TRUE(peer.WaitFor("idle", 40)) << peer.Progress();

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: the capture not read";
  const std::string pcap = CaptureFile();
  EXPECT_EQ(rrmlab::Malformed(pcap), "");
  EXPECT_EQ(cmlab::Field(pcap, "gsm_a.dtap.msg_cc_type == 0x05", "gsm_a.dtap.cld_party_bcd_num"), "1002\n");
}

}  // namespace
