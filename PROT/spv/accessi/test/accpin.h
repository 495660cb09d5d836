// The user's part at a handset test's start: once SIM start-up asks for
// CHV1 and the MMI's PIN prompt is up, "1234" and OK are typed on the keypad,
// and SIM start-up goes idle.
//
//   auto card = std::make_unique<hostsim::SimCard>(acctest_Chv1Profile());
//   ...
//   ASSERT_TRUE(handset->PowerOn());
//   ASSERT_TRUE(acctest_EnterChv1(*handset));
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "acc0int.h"
#include "harness.h"
#include "hostsim.h"
#include "keys.h"
#include "spvseci.h"

// The MMI's lock-flag word (bit 0: the PIN prompt is on screen); the main
// light's state (keys while it is off only wake the display).
u32 Get_Lock_Flag();
extern u8 v_din_LcdState;

// The default card with CHV1 "1234" enabled, changed by further edits.
inline hostsim::SimProfile acctest_Chv1Profile(std::vector<std::pair<std::string, std::string>> vp_Edits = {}) {
  vp_Edits.insert(vp_Edits.begin(), {"chv1 \"1234\" disabled", "chv1 \"1234\""});
  hostsim::SimProfile profile;
  hostsim::ProfileError err;
  EXPECT_TRUE(hostsim::DefaultProfileWith(vp_Edits, profile, err)) << err.line << ": " << err.text;
  return profile;
}

inline ::testing::AssertionResult acctest_EnterChv1(harness::Handset& pp_Handset) {
  auto acc = [] {
    const t_OperationDescriptor* s = nullptr;
    Rtk05_13GetCurrentInstanceState(PROCESS_ACC, 0, &s);
    return s;
  };
  if (!pp_Handset.RunUntil([&] { return acc() == ar_acc_WaitChv1Verification; }, 60'000'000'000ull))
    return ::testing::AssertionFailure() << "SIM start-up never asked for CHV1";
  if (!pp_Handset.RunUntil([] { return (Get_Lock_Flag() & 1u) != 0; }, 60'000'000'000ull))
    return ::testing::AssertionFailure() << "the MMI never asked for the PIN";
  pp_Handset.Inject([] { v_din_LcdState = 1; });
  for (harness::Key k : {harness::Key::k1, harness::Key::k2, harness::Key::k3, harness::Key::k4, harness::Key::kLsk})
    if (!pp_Handset.PressKey(k)) return ::testing::AssertionFailure() << "a key was not taken";
  if (!pp_Handset.RunUntil([&] { return acc() == ar_acc_Idle; }, 60'000'000'000ull))
    return ::testing::AssertionFailure() << "SIM start-up not idle after CHV1";
  return ::testing::AssertionSuccess();
}
