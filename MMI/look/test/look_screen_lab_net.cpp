// The framework on the test network's CS cell (virtual Um, real time): from
// power-on the handset registers, the registration reaches the framework,
// the test SIM access module brings it to the idle screen (compared with its
// golden), the keys open and leave the main menu, and the network still
// lists the subscriber; no blocking report.
#include <gtest/gtest.h>

#include "din0state.h"
#include "handsetlab.h"
#include "harness.h"
#include "lk4int.h"
#include "lk7anim.h"
#include "lk8nav.h"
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

}  // namespace
