// Power saving on the whole idle handset (no cell to camp on, an empty SIM
// slot): no veto stays set, so the clock halts every frame; without a sleep
// request of layer 1 there is no deep sleep.
#include <gtest/gtest.h>

#include "dpwdata.h"
#include "harness.h"
#include "hostchip.h"

namespace {

constexpr u64 kSecond = 1'000'000'000ull;

TEST(DpwOnHandset, IdleHandsetWithAnEmptySlotHaltsTheClockEveryFrame) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(3 * kSecond);
  EXPECT_EQ(v_dpw_SleepBitField & DPW_NO_SLEEP, 0u);  // the SIM's veto goes with the card's absence
  const t_hostchip_Sleep before = hostchip_SleepFigures();
  h.RunFor(2 * kSecond);
  const t_hostchip_Sleep after = hostchip_SleepFigures();
  EXPECT_GT(after.v_Halts - before.v_Halts, 400u);  // about one a frame
  EXPECT_EQ(after.v_DeepSleeps, before.v_DeepSleeps);
}

}  // namespace
