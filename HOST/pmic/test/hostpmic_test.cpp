// The power chip stand-in at its register boundary.
#include <gtest/gtest.h>

#include "hostcpu.h"
#include "hosti2c.h"
#include "hostpmic.h"

namespace {

constexpr u64 S = 1000000000ull;

class HostPmicTest : public ::testing::Test {
 protected:
  // The chip comes last: its reset schedules a clock event and attaches to the I2C bus, both of
  // which must already be in their reset state.
  void SetUp() override {
    hostcpu_Reset();
    hosti2c_Reset();
    hostpmic_Reset();
  }
  static void RunFor(u64 ns) {
    const u64 end = hostcpu_Now() + ns;
    // The empty event gives the wait something to wake for at the end time, even when the chip has
    // nothing due.
    hostcpu_ScheduleAt(end, [](void*) {}, nullptr);
    while (hostcpu_Now() < end && hostcpu_WaitForInterrupt()) {
    }
  }
  // Static because the listener is a plain function pointer and its lambda can capture nothing;
  // the test clears it before use.
  static inline std::vector<bool> s_Int;
};

TEST_F(HostPmicTest, ClockCountsMinutesAndRaisesAlarm) {
  hostpmic_SetRtcCounter(100);  // 1:40 into a minute
  hostpmic_Poke(10, 190);       // alarm at 3:10
  RunFor(19 * S);
  EXPECT_EQ(hostpmic_RtcCounter(), 119u);
  EXPECT_EQ(hostpmic_Flags(), 0u);
  RunFor(1 * S);
  EXPECT_EQ(hostpmic_Flags(), 1u << HOSTPMIC_SRC_RTC_MINUTE);
  // 90 s after the start the counter is 190; the minute at 180 only set a flag that was already
  // set.
  RunFor(70 * S);
  EXPECT_EQ(hostpmic_Flags(), 1u << HOSTPMIC_SRC_RTC_MINUTE | 1u << HOSTPMIC_SRC_RTC_ALARM);
  EXPECT_EQ(hostpmic_Peek(6), 190);
  EXPECT_EQ(hostpmic_Peek(7), 0);
}

TEST_F(HostPmicTest, InterruptOutputFollowsFlagsAndMasks) {
  s_Int.clear();
  hostpmic_SetIntListener([](bool on) { s_Int.push_back(on); });
  hostpmic_Raise(HOSTPMIC_SRC_CHARGER);
  EXPECT_FALSE(hostpmic_IntAsserted());  // masked at power-on
  // 0xBF clears bit 6 of the second mask register, which is source 8 + 6 = 14.
  hostpmic_Poke(16, 0xBF);
  EXPECT_TRUE(hostpmic_IntAsserted());
  hostpmic_Poke(16, 0xFF);
  EXPECT_FALSE(hostpmic_IntAsserted());
  EXPECT_EQ(s_Int, (std::vector<bool>{true, false}));
  EXPECT_EQ(hostpmic_Flags(), 1u << HOSTPMIC_SRC_CHARGER);  // kept while masked
}

TEST_F(HostPmicTest, OnKeyChargerAndSim) {
  hostpmic_OnKey(true);
  RunFor(S / 2);
  hostpmic_OnKey(false);
  RunFor(S);
  EXPECT_EQ(hostpmic_Flags(), 1u << 5 | 1u << 4);  // released before 1 s
  // Poking 0 clears the flags of sources 0 to 7 for the next step.
  hostpmic_Poke(0, 0);
  hostpmic_OnKey(true);
  RunFor(S);
  EXPECT_EQ(hostpmic_Flags(), 1u << 5 | 1u << 6);
  hostpmic_Poke(0, 0);

  hostpmic_PlugCharger(true);
  EXPECT_EQ(hostpmic_Peek(38) & 0x18, 0x08);
  EXPECT_EQ(hostpmic_Flags(), 1u << 9 | 1u << 22);

  hostpmic_Poke(34, 0x1D);
  EXPECT_EQ(hostpmic_SimSupply(), HOSTPMIC_SIM_3V);
  EXPECT_EQ(hostpmic_Peek(35) & 0x03, 0x03);
  hostpmic_Poke(34, 0x0C);
  EXPECT_EQ(hostpmic_SimSupply(), HOSTPMIC_SIM_OFF);

  hostpmic_SetBatteryMicrovolts(3200000);
  EXPECT_TRUE(hostpmic_Flags() & 1u);
}

}  // namespace

#include "hostsim.h"

namespace {

TEST_F(HostPmicTest, InterruptOutputReachesTheSimSlotAndSupplyPowersTheCard) {
  hostsim_Reset();
  hostsim_AttachCpu();
  hostsim::SimCard card(hostsim::DefaultProfile());
  hostsim_InsertCard(&card);
  // The card is inserted before this call, which reads the slot's presence once.
  hostpmic_ConnectSimSlot();

  hostpmic_Poke(34, 0x1C);  // 1.8 V
  EXPECT_TRUE(card.Powered());
  EXPECT_TRUE(hostpmic_Flags() & 1u << HOSTPMIC_SRC_SIM_READY);
  EXPECT_FALSE(hostsim_Read16(HOSTSIM_STATUS) & 0x80);  // masked: no interrupt out

  // The ready flag was set while masked, so the unmasking alone asserts the output and reaches the
  // slot.
  hostpmic_Poke(17, 0x00);  // unmask sources 16-23
  EXPECT_TRUE(hostsim_Read16(HOSTSIM_STATUS) & 0x80);
  EXPECT_TRUE(hostcpu_LinePending(HOSTSIM_LINE_STATUS));

  // Bit 4 is now clear, so the supply goes off and the slot deactivates the card.
  hostpmic_Poke(34, 0x0C);
  EXPECT_FALSE(card.Powered());
}

}  // namespace
