// The battery process in the whole handset: started without a charger it
// shows bars from the converter's battery and has an empty handset
// switched off (ENV's switch-off indication to the MMI, which ends it); a
// charger plugged in starts the charge on the power chip, which ends full
// at level 20.
#include <gtest/gtest.h>

#include "harness.h"
#include "hbat.h"
#include "hen.h"
#include "hfda.h"
#include "hostdsp.h"
#include "hostpmic.h"

namespace {

constexpr u64 kSecond = 1'000'000'000ull;

TEST(HbatHandset, BarsFromTheBatteryAndAnEmptyOneIsSwitchedOff) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  hostdsp_SetBattery(3'700'000, 25'000'000);
  ASSERT_TRUE(h.RunUntil([] { return v_hbat_StateOfChargeStatus.v_BatLevel != 255; }, 60 * kSecond));
  EXPECT_EQ(v_hbat_StateOfChargeStatus.v_BatLevel, 10);
  EXPECT_EQ(v_hbat_StateOfChargeStatus.v_InCharge, 0);
  EXPECT_EQ(gv_Lowbattery_off, 0);
  hostdsp_SetBattery(3'300'000, 25'000'000);
  EXPECT_TRUE(h.RunUntil([] { return gv_Lowbattery_off == 1; }, 30 * 60 * kSecond));
  EXPECT_EQ(v_hbat_StateOfChargeStatus.v_BatLevel, 0);
  EXPECT_EQ(v_hbat_StateOfChargeStatus.v_BatteryLow, 1);
}

TEST(HbatHandset, AChargerStartsTheChargeWhichEndsFullAtLevel20) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  hostdsp_SetBattery(3'800'000, 25'000'000);
  h.RunFor(10 * kSecond);
  // The setup word's charger-detection bit (bit 8 of block 0x0701): a
  // charger is refused without it.
  hfd2_30ReadBlockNameInRamImage(0x0701)[2] |= 1;
  const u32 gds = h.GdCount();
  hostpmic_PlugCharger(true);
  ASSERT_TRUE(h.RunUntil([] { return v_hbat_StateOfChargeStatus.v_InCharge == 1; }, 30 * kSecond));
  h.RunFor(kSecond);
  EXPECT_EQ(hostpmic_Peek(HBAT_REG_CHARGER_SETTING), 0x52);
  EXPECT_EQ(hostpmic_Peek(HBAT_REG_CHARGER_CONTROL) & 0x4D, 0x0D);
  for (s32 uv = 3'900'000; uv <= 4'200'000; uv += 100'000) {
    hostdsp_SetBattery(uv, 25'000'000);
    h.RunFor(60 * kSecond);
  }
  EXPECT_EQ(v_hbat_StateOfChargeStatus.v_InCharge, 1);
  EXPECT_NE(v_hbat_StateOfChargeStatus.v_BatLevel, 20);
  hostpmic_ChargerEvent(0x00);  // full
  ASSERT_TRUE(h.RunUntil([] { return v_hbat_StateOfChargeStatus.v_BatLevel == 20; }, 60 * kSecond));
  EXPECT_EQ(v_hbat_StateOfChargeStatus.v_Battery_at_90_of_charge, 1);
  // No error of the battery process on the way (the voltage filter's
  // reports of a climb past the discharge average may come).
  for (u32 i = gds; i < h.GdCount(); ++i) EXPECT_NE(h.Gd(i).v_Code >> 16, 0x7001u) << std::hex << h.Gd(i).v_Code;
}

}  // namespace
