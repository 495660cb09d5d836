// The network-selection menu by keys on the test network's cell (virtual
// Um, real time), the booted handset on the lab subscriber 1001: Menu,
// Network services, Network selection, Manual lists 001-01; choosing it
// registers there (the network it is on: mobility management keeps its
// update, the MSC keeps the subscriber in LAC 1); Automatic goes back.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "din0state.h"
#include "handsetlab.h"
#include "harness.h"
#include "lk4int.h"
#include "lk5menu.h"
#include "lk7anim.h"
#include "lk8nav.h"
#include "look.h"
#include "netint.h"

namespace {

using handsetlab::kSecond;
using harness::Key;

class NetKeysLab : public handsetlab::LabHandset {
 protected:
  bool Press(Key k) {
    return hs().PressAsPerson(k);
  }
  bool State(u8 s, u64 max) {
    return hs().RunUntil([s] { return gs_look.s_me.v_State == s; }, max);
  }
  // From idle: Menu, Network services, Network selection.
  void PlmnMode() {
    ASSERT_TRUE(Press(Key::kLsk));
    ASSERT_TRUE(State(MCC_NAVIG_S, 10 * kSecond)) << Trail();
    ASSERT_TRUE(Press(Key::k6));
    ASSERT_TRUE(State(MCC_NAVIG_S, 10 * kSecond)) << Trail();
    ASSERT_TRUE(Press(Key::kLsk));
    ASSERT_TRUE(State(MCC_NAVIG_S, 10 * kSecond)) << Trail();
    ASSERT_EQ(MaxItemMenu, 2);
  }
};

TEST_F(NetKeysLab, ManualSelectionRegistersOnTheTestNetworkAndAutomaticReturns) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  // The card updated in the cell's area: the start is an IMSI attach, which
  // the MSC follows with MM INFORMATION.
  hostsim::SimProfile card;
  hostsim::ProfileError err;
  ASSERT_TRUE(hostsim::DefaultProfileWith({{"data FFFFFFFF 00F110FFFE 00 01", "data FFFFFFFF 00F1100001 00 00"}},
                                          card, err))
      << err.line << ": " << err.text;
  Start("net_keys_lab.pcap", {PROCESS_SPN}, std::move(card));
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  ASSERT_TRUE(hs().RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 60 * kSecond));
  ASSERT_TRUE(RunUntilIdle(60 * kSecond));
  // The idle line's name by the tables (the card's SPN shows by its display
  // condition; the idle screen's golden is the framework's lab test's).
  EXPECT_TRUE(hs().RunUntil([] { return std::string(ga_PLMNString) == "TEST"; }, 30 * kSecond)) << ga_PLMNString;

  ASSERT_NO_FATAL_FAILURE(PlmnMode());
  // The list opens on the marked "Automatic"; one step down is "Manual".
  ASSERT_TRUE(Press(Key::kDown));
  ASSERT_TRUE(Press(Key::kLsk));
  ASSERT_TRUE(State(MCC_NAVIGSD_S, 180 * kSecond)) << Trail();
  int home = -1;
  for (u16 i = 0; i < AvailPlmnList.NbList; ++i)
    if (AvailPlmnList.AvailPlmnInfo[i].Mcc == 0x00F1 && AvailPlmnList.AvailPlmnInfo[i].Mnc == 0x10) home = i;
  ASSERT_GE(home, 0) << "001-01 not listed";
  EXPECT_EQ(std::string(MenuString[home]).find("TEST"), 2u) << MenuString[home];
  for (int i = 0; i < home; ++i) ASSERT_TRUE(Press(Key::kDown));
  const size_t from = seen.size();
  ASSERT_TRUE(Press(Key::kLsk));
  ASSERT_TRUE(State(MCC_REPORT_S, 120 * kSecond)) << Trail();
  lk3_1SetEditBufferPosition(1);
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "Registered");
  EXPECT_EQ(net_PlmnMode(), 1);
  EXPECT_FALSE(Of(APPI_NET_REGISTRATION_REQ, from).empty());
  ASSERT_TRUE(hs().RunUntil([] { return gs_look.s_me.p_mcc == nullptr || gs_look.s_me.v_State == 0; },
                            30 * kSecond));
  ASSERT_TRUE(RunUntilIdle(60 * kSecond));
  EXPECT_NE(Vty("msc", "show subscriber msisdn 1001").find("LAC / cell ID: 1 / 6969"), std::string::npos);

  ASSERT_NO_FATAL_FAILURE(PlmnMode());
  // Now on the marked "Manual"; one step up is "Automatic".
  ASSERT_TRUE(Press(Key::kUp));
  ASSERT_TRUE(Press(Key::kLsk));
  ASSERT_TRUE(State(MCC_REPORT_S, 120 * kSecond)) << Trail();
  EXPECT_EQ(net_PlmnMode(), 0);
  EXPECT_EQ(gv_MccValue, 0x00F1);
  ASSERT_TRUE(RunUntilIdle(60 * kSecond));

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  const std::string file = CaptureFile();
  EXPECT_EQ(rrmlab::Malformed(file), "");
  EXPECT_EQ(rrmlab::MissingInOrder(rrmlab::Messages(file), {"U Location Updating Request", "D Location Updating Accept"}),
            "");
  // The MSC names itself in an MM INFORMATION (its configured short and
  // long name, "NetLab"); the idle line does not take it (the card's and
  // the tables' rules name the network).
  const std::string names = rrmlab::Run("tshark -n -r " + file +
                                          " -Y 'gsm_a.dtap.msg_mm_type == 0x32' -T fields -e gsm_a.dtap.text_string 2>/dev/null");
  EXPECT_NE(names.find("NetLab"), std::string::npos) << names;
}

}  // namespace
