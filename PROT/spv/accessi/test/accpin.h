// The MMI's part at a handset test's start: once SIM start-up asks for
// CHV1, "1234" is verified as the MMI would, and SIM start-up goes idle.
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
#include "spvseci.h"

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
  pp_Handset.Inject([] {
    t_spe_AppiPinReq r{};
    r.v_PinId = ACC_CHV1;
    std::memcpy(r.a_PinCode, "1234", 4);
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_SPE), APPI_SEC_PIN_VERIFY_REQ, r);
  });
  if (!pp_Handset.RunUntil([&] { return acc() == ar_acc_Idle; }, 60'000'000'000ull))
    return ::testing::AssertionFailure() << "SIM start-up not idle after CHV1";
  return ::testing::AssertionSuccess();
}
