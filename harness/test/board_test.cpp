// The handset's register bus: which device answers where, that the
// firmware touches no unclaimed register, and that power-on and warm reset
// reach every device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "din7idle.h"
#include "harness.h"
#include "hostbus.h"
#include "hostchip.h"
#include "hostdsp.h"
#include "hosti2c.h"
#include "hostkeypad.h"
#include "hostlcd.h"
#include "hostmachine.h"
#include "hostsim.h"
#include "hosttimer.h"
#include "hostuart.h"

namespace {

// Gives unowned addresses a name too, so gaps can be checked in the same table as devices.
std::string OwnerName(u32 a) {
  const t_hostbus_Device* d = hostbus_Owner(a);
  return d ? d->p_Name : "none";
}

TEST(Board, EachRegisterHasOneDevice) {
  harness::Handset h;
  struct Where {
    u32 address;
    const char* device;
  };
  // Several entries sit on either side of a boundary: 0x007FFFFE is the last flash halfword and
  // 0x00800000 already belongs to nobody. A new device on the bus needs its addresses here.
  const Where map[] = {
      {0x00000000, "nor"},    {0x007FFFFE, "nor"},    {0x00800000, "none"},   {0x02000000, "lcd"},
      {0x02000002, "lcd"},    {0x02000004, "none"},   {0xFFFF8002, "chip"},   {0xFFFF8102, "icu"},
      {0xFFFF8117, "icu"},    {0xFFFF812A, "icu"},    {0xFFFF8130, "none"},   {0xFFFF8202, "uart"},
      {0xFFFF8232, "uart"},   {0xFFFF8242, "sim"},    {0xFFFF8252, "i2c"},    {0xFFFF8262, "chip"},
      {0xFFFF8303, "dsp"},    {0xFFFF830A, "dsp"},    {0xFFFF8402, "keypad"}, {0xFFFF8403, "keypad"},
      {0xFFFF840A, "chip"},   {0xFFFF8503, "i2c"},    {0xFFFF8603, "keypad"}, {0xFFFF860B, "keypad"},
      {0xFFFF8702, "chip"},   {0xFFFF8906, "timer"},  {0xFFFF890E, "timer"},  {0xFFFF891F, "timer"},
      {0xFFFF9003, "uart"},   {0xFFFF9113, "uart"},   {0xFFFF9206, "sim"},    {0xFFFF9402, "chip"},
      {0xFFFF940A, "chip"},   {0xFFFF9502, "chip"},   {0xFFFF9512, "uart"},   {0xFFFF9602, "chip"},
      {0xFFFF9702, "timer"},   {0xFFFF9800, "none"},
  };
  for (const Where& w : map) EXPECT_EQ(OwnerName(w.address), w.device) << std::hex << w.address;
}

TEST(Board, StartAndStandbyTouchOnlyClaimedRegisters) {
  harness::Handset h;
  // Forgets faults recorded so far, so the count covers just the start and the five seconds after
  // it.
  hostbus_ClearFaults();
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(5'000'000'000ull);
  EXPECT_EQ(hostbus_FaultCount(), 0u) << std::hex << hostbus_Fault(0).v_Address;
}

// Registers the firmware does not set up before the check below, one per
// device, written with a value other than the reset value.
void Scribble() {
  hostbus_Write16(0xFFFF80F0, 0x1234);             // chip, spare
  hostbus_Write16(0xFFFF8930, 0x1234);             // timer unit, spare
  hostbus_Write16(HOSTUART_CGUC, 0x0033);          // uart
  hostbus_Write8(0xFFFF9213, 0x55);                // sim, clock divisor
  hostbus_Write8(HOSTI2C_DATA, 0x55);              // i2c
  hostbus_Write8(HOSTKEYPAD_CONFIG, 0x55);         // keypad
  hostbus_Write8(HOSTDSP_STATUS, 0xF0);            // dsp, kept bits
  hostbus_Write16(HOSTLCD_CMD_PORT, 0x51);         // lcd: panel on
}

// Reads back each register Scribble writes, in the same order, so the two lists must change
// together. The reset value need not be zero: the sim divisor returns from 0x55 to 186.
void ExpectPoweredOn() {
  EXPECT_EQ(hostbus_Read16(0xFFFF80F0), 0);
  EXPECT_EQ(hostbus_Read16(0xFFFF8930), 0);
  EXPECT_EQ(hostbus_Read16(HOSTUART_CGUC), 0);
  EXPECT_EQ(hostbus_Read8(0xFFFF9213), 186);
  EXPECT_EQ(hostbus_Read8(HOSTI2C_DATA), 0);
  EXPECT_EQ(hostbus_Read8(HOSTKEYPAD_CONFIG), 0);
  EXPECT_EQ(hostbus_Read8(HOSTDSP_STATUS), HOSTDSP_TAKES);
  EXPECT_FALSE(hostlcd_GetState().v_On);
}

TEST(Board, PowerOnResetsEveryDevice) {
  harness::Options o;
  bool checked = false;
  // The hook runs within PowerOn, after the devices are reset and before the firmware can set them
  // up. Later, the firmware's own writes would hide the reset values.
  o.before_boot = [&] {
    ExpectPoweredOn();
    checked = true;
  };
  harness::Handset h(o);
  hostbus_PowerOn();  // a first supply, then everything written over
  Scribble();
  ASSERT_TRUE(h.PowerOn());
  // Without this the test would also pass if the hook had never run.
  EXPECT_TRUE(checked);
}

TEST(Board, WatchdogResetResetsTheChipAndTellsWhy) {
  harness::Options o;
  // The handset must stay powered for the watchdog to restart it.
  o.switch_off_takes_effect = false;
  harness::Handset h(o);
  ASSERT_TRUE(h.PowerOn());
  // The bit is clear after an ordinary power-on, so finding it set at the end can only come from
  // the restart.
  EXPECT_EQ(hostbus_Read8(HOSTCHIP_RESET_STATUS + 1) & HOSTCHIP_RESET_BY_WATCHDOG, 0);
  // Marks two spare registers, then holds the processor so that the idle task no longer runs and
  // the watchdog expires.
  h.Inject([] {
    hostbus_Write16(0xFFFF80F0, 0x1234);
    hostbus_Write16(0xFFFF8930, 0x1234);
    hostmachine_Halt();
  });
  // Waits for the restart and for turns of the idle task, at most 20 s of handset time.
  ASSERT_TRUE(h.RunUntil([&] { return h.Resets() == 1 && v_din_IdleTurns > 0; }, 20'000'000'000ull));
  EXPECT_EQ(hostbus_Read16(0xFFFF80F0), 0);
  EXPECT_EQ(hostbus_Read16(0xFFFF8930), 0);
  EXPECT_EQ(hostbus_Read8(HOSTCHIP_RESET_STATUS + 1) & HOSTCHIP_RESET_BY_WATCHDOG, HOSTCHIP_RESET_BY_WATCHDOG);
}

}  // namespace
