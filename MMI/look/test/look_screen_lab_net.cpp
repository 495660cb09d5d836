// The framework on the test network's CS cell (virtual Um, real time): from
// power-on the handset registers, the registration reaches the framework,
// the test SIM access module brings it to the idle screen (compared with its
// golden), the keys open and leave the main menu, and the network still
// lists the subscriber; no blocking report.
#include <gtest/gtest.h>

#include "din0state.h"
#include "handsetlab.h"
#include "harness.h"
#include "hostpmic.h"
#include "lk4idle.h"
#include "lk4int.h"
#include "lk7anim.h"
#include "lk8nav.h"
#include "look.h"
#include "net.h"
#include "screenacc.h"

namespace {

using handsetlab::kSecond;

class ScreenLab : public handsetlab::LabHandset {};

TEST_F(ScreenLab, RegistersDrawsTheIdleScreenAndOpensAndLeavesTheMainMenu) {
  Start("look_screen_lab.pcap", {PROCESS_MMI});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  ASSERT_TRUE(hs().RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 30 * kSecond));
  EXPECT_EQ(gs_look.v_State, MMI_STATE_OPERATIONAL);
  hs().RunFor(2 * kSecond);
  EXPECT_EQ(hs().ExpectScreen(std::string(LK_GOLDEN_DIR) + "/handset-idle.png"), "");

  // Nothing keeps the main light's state yet: on, so that the keypad
  // delivers every key (as the keypad's handset test does).
  hs().Inject([] { v_din_LcdState = 1; });
  const size_t mark = seen.size();
  ASSERT_TRUE(hs().PressKey(harness::Key::kLsk));
  std::string trail;
  for (size_t i = mark; i < seen.size(); ++i)
    if (seen[i].to == PROCESS_MMI) trail += std::to_string(seen[i].op) + "/" + std::to_string(seen[i].from) + " ";
  EXPECT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S) << "the main grid; to the framework: " << trail;
  ASSERT_TRUE(hs().PressKey(harness::Key::kEnd));
  EXPECT_NE(gs_look.s_me.v_State, MCC_NAVIG_S) << "the menu is left";

  EXPECT_NE(Vty("msc", "show subscriber imsi 001010000000001").find("001010000000001"), std::string::npos);
  EXPECT_EQ(UnexpectedGd(), "");
}

// The idle texts at the top on the real network: the network's name, the date and time of the power chip's clock (set to
// 3 March 2005 11:59:57, so the minute event of 12:00 redraws them), the
// signal bars of the received level and the battery step of the chip's
// voltage. The panel is taken within the minute 12:00.
TEST_F(ScreenLab, TheIdleScreenShowsTheNetworksNameTheDateAndTime) {
  Start("look_screen_idle_lab.pcap", {PROCESS_MMI});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  ASSERT_TRUE(hs().RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 30 * kSecond));
  // The network module names the network by its tables (the name of the
  // MM INFORMATION is not taken yet): "TEST" for 001 01; the line shows the
  // card's service provider name ("HostNet") by its display condition.
  ASSERT_TRUE(hs().RunUntil([] { return std::string(ga_PLMNString) == "TEST"; }, 30 * kSecond))
      << "name: " << ga_PLMNString;
  hs().Inject([] {
    hostpmic_SetRtcCounter(1204545597);  // 3 March 2005 11:59:57 (chip year 2045)
    GreetingEndId = 3;                   // the power-on display is over
    gv_idletext = 1;                     // idle texts at the top
  });
  ASSERT_TRUE(hs().RunUntil([] { return std::string(ga_TimeString) == "12:00"; }, 10 * kSecond))
      << "time: " << ga_TimeString;
  hs().RunFor(kSecond);
  EXPECT_STREQ(ga_TimeString, "12:00");
  EXPECT_STREQ(ga_DateString, "Thu 03 Mar");
  EXPECT_EQ(hs().ExpectScreen(std::string(LK_GOLDEN_DIR) + "/handset-idle-netlab.png"), "");
  EXPECT_EQ(UnexpectedGd(), "");
  hs().Inject([] {
    gv_idletext = 0;
    GreetingEndId = 0;
  });
}

}  // namespace
