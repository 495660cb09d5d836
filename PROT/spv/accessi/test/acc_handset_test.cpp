// The SIM start-up in the whole handset with the default card: from
// power-on to every supervisor initialised, the code entered as the MMI
// would. Prints the virtual time, the wall time and the APDUs it took.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "acc0int.h"
#include "accpin.h"
#include "harness.h"
#include "hostcpu.h"
#include "hostsim.h"
#include "spvseci.h"

namespace {

// ACC's current state marks the milestones: the run goes on until ACC waits for CHV1, a verify
// request is injected in the MMI's name, and it goes on again until ACC is idle. Virtual times
// taken at the three points give the two printed durations; the wall clock starts before power-on
// and covers both.
const t_OperationDescriptor* AccState() {
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_ACC, 0, &s);
  return s;
}

TEST(AccHandsetTest, DefaultCardComesIntoServiceOnceTheCodeIsEntered) {
  // Declared before the handset, which keeps a pointer to it, so that the card is destroyed after
  // it.
  hostsim::SimCard card{acctest_Chv1Profile()};
  size_t apdus = 0;
  card.OnApdu([&](const hostsim::SimCard::Apdu&) { ++apdus; });
  harness::Options o;
  o.sim_card = &card;
  auto handset = std::make_unique<harness::Handset>(o);
  const auto wall0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(handset->PowerOn());
  const u64 t0 = handset->Now();
  // Times are in nanoseconds, as the division by 1e6 for the printed milliseconds shows, so each
  // wait may take 60 s.
  ASSERT_TRUE(handset->RunUntil([] { return AccState() == ar_acc_WaitChv1Verification; }, 60'000'000'000ull));
  const u64 t1 = handset->Now();
  handset->Inject([] {
    t_spe_AppiPinReq r{};
    r.v_PinId = ACC_CHV1;
    // Copies the four digits without a terminator; the rest of the code field stays zero from r{}.
    std::memcpy(r.a_PinCode, "1234", 4);
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_SPE), APPI_SEC_PIN_VERIFY_REQ, r);
  });
  ASSERT_TRUE(handset->RunUntil([] { return AccState() == ar_acc_Idle; }, 60'000'000'000ull));
  const u64 t2 = handset->Now();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  EXPECT_TRUE(s_upv_SimAccessRights.v_Chv1Status);
  EXPECT_EQ(v_acc_SimCardType, ACC_SIM_NORMAL);
  for (u32 i = 0; i < handset->GdCount(); ++i) EXPECT_NE(handset->Gd(i).v_Level, DIN_GD_BLOCKING);
  std::printf("start-up: power-on to waiting for CHV1 %.1f ms, code to all supervisors initialised %.1f ms "
              "(virtual); %.2f s wall from power-on; %zu APDUs\n",
              (t1 - t0) / 1e6, (t2 - t1) / 1e6, wall, apdus);
  hostsim_InsertCard(nullptr);
}

}  // namespace
