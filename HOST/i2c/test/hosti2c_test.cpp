// The bus stand-in's serial EEPROM, as the controller drives it.
#include <gtest/gtest.h>

#include "hostcpu.h"
#include "hosti2c.h"

namespace {

class EepromTest : public ::testing::Test {
 protected:
  void SetUp() override { hostcpu_Reset(); }
  hosti2c_Eeprom e{1024};

  // Returns whether the address was acknowledged; the results of the single byte writes are not
  // checked.
  bool WritePage(u16 a, std::initializer_list<u8> bytes) {
    if (!e.Address(false)) return false;
    e.Write(static_cast<u8>(a >> 8));
    e.Write(static_cast<u8>(a));
    for (u8 b : bytes) e.Write(b);
    e.Stop();
    return true;
  }
  // The empty event gives the waiting processor a moment to run to, which carries the clock past
  // the write cycle.
  void Wait(u64 ns) {
    hostcpu_ScheduleIn(ns, [](void*) {}, nullptr);
    hostcpu_WaitForInterrupt();
  }
};

TEST_F(EepromTest, PageWriteWrapsInItsPageAndBusiesTheDevice) {
  // 0x3E is slot 30 of the page at 0x20, so the third byte falls on slot 32 % 32 = 0.
  ASSERT_TRUE(WritePage(0x3E, {1, 2, 3, 4}));
  EXPECT_EQ(e.Data()[0x3E], 1);
  EXPECT_EQ(e.Data()[0x3F], 2);
  EXPECT_EQ(e.Data()[0x20], 3);  // wrapped to the start of the page
  EXPECT_EQ(e.Data()[0x21], 4);
  EXPECT_EQ(e.Data()[0x40], 0xFF);
  EXPECT_FALSE(e.Address(false));  // write cycle
  Wait(hosti2c_Eeprom::WRITE_CYCLE_NS);
  EXPECT_TRUE(e.Address(true));
  EXPECT_EQ(e.PageWrites(), 1u);
}

TEST_F(EepromTest, ReadContinuesFromTheAddressWritten) {
  e.Data()[0x100] = 0xAB;
  e.Data()[0x101] = 0xCD;
  ASSERT_TRUE(e.Address(false));
  // High byte first: the pointer becomes 0x0100 and must survive the stop.
  e.Write(0x01);
  e.Write(0x00);
  e.Stop();  // no data: no write cycle
  ASSERT_TRUE(e.Address(true));
  EXPECT_EQ(e.Read(true), 0xAB);
  EXPECT_EQ(e.Read(false), 0xCD);
  EXPECT_EQ(e.PageWrites(), 0u);
}

TEST_F(EepromTest, FailedWriteLeavesDataAlone) {
  e.FailNextWrites(1);
  // The refusal uses up the one failure and starts no write cycle, so the second attempt is
  // accepted without a wait.
  EXPECT_FALSE(WritePage(0, {9}));
  EXPECT_EQ(e.Data()[0], 0xFF);
  EXPECT_TRUE(WritePage(0, {9}));
  EXPECT_EQ(e.Data()[0], 9);
}

}  // namespace
