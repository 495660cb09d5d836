// The start-up PIN on the test network's CS cell (virtual Um, real time):
// a card with CHV1 asks for the PIN, a wrong one leaves 2 attempts, the
// right one lets the handset register (VERIFY CHV before the location
// update) and end its start-up; no blocking report.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "acc.h"
#include "accpin.h"
#include "din0state.h"
#include "handsetlab.h"
#include "harness.h"
#include "look.h"
#include "sec.h"

namespace {

using handsetlab::kSecond;

class PinLab : public handsetlab::LabHandset {
 protected:
  void Type(const char* pp_Keys) {
    for (const char* p = pp_Keys; *p != 0; ++p) {
      harness::Key k;
      ASSERT_TRUE(harness::KeyByName(std::string(1, *p), &k));
      ASSERT_TRUE(hs().PressKey(k));
    }
  }
  bool AwaitWait(u8 vp_State, u64 vp_Max = 10 * kSecond) {
    return hs().RunUntil([vp_State] { return gs_look.s_me.v_State == vp_State; }, vp_Max);
  }
};

TEST_F(PinLab, ThePinAtPowerOnThenTheRegistration) {
  const auto wall = std::chrono::steady_clock::now();
  Start("acc_pin_lab.pcap", {PROCESS_MMI}, acctest_Chv1Profile());
  if (HasFatalFailure()) return;
  ASSERT_TRUE(hs().RunUntil([] { return gv_Pin1Status == SEC_ENABLED; }, 60 * kSecond)) << Trail();
  // The light on (nothing keeps its state yet); the prompt comes by itself
  // after the power-on animation.
  hs().Inject([] { v_din_LcdState = 1; });
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  const u64 vl_Prompt = hs().Now();
  const double vl_PromptWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
  hs().RunFor(kSecond / 2);
  EXPECT_EQ(hs().ExpectScreen(std::string(ACC_GOLDEN_DIR) + "/pin-enter.png"), "");
  EXPECT_TRUE(Registrations(2).empty()) << "no registration before the PIN";

  Type("1111");
  ASSERT_TRUE(hs().PressKey(harness::Key::kLsk));
  ASSERT_TRUE(hs().RunUntil([] { return gv_Pin1Tries == 2; }, 10 * kSecond));
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));

  const u64 vl_Typed = hs().Now();
  const auto wall_pin = std::chrono::steady_clock::now();
  Type("1234");
  ASSERT_TRUE(hs().PressKey(harness::Key::kLsk));
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  ASSERT_TRUE(hs().RunUntil([] { return gs_look.v_State == MMI_STATE_OPERATIONAL; }, 30 * kSecond));
  std::printf("lab: PIN prompt %.2f s virtual (%.2f s wall) after power-on; PIN OK to the end of the start-up "
              "%.2f s virtual (%.2f s wall)\n",
              vl_Prompt / 1e9, vl_PromptWall, (hs().Now() - vl_Typed) / 1e9,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_pin).count());
  EXPECT_EQ(gv_Pin1Tries, 3);
  EXPECT_NE(Vty("msc", "show subscriber imsi 001010000000001").find("001010000000001"), std::string::npos);
  EXPECT_EQ(UnexpectedGd(), "");
}

}  // namespace
