// The interrupt controller's registers as a view of the processor's lines.
#include "hosticu.h"

#include <gtest/gtest.h>

#include "hostbus.h"
#include "hostcpu.h"

namespace {

class Icu : public ::testing::Test {
 protected:
  void SetUp() override {
    hostcpu_Reset();
    hostbus_Reset();
    ASSERT_TRUE(hosticu_AttachBus());
    for (u8 l = 0; l < HOSTCPU_NB_LINES; ++l) hostcpu_ConfigureLine(l, 1, false, nullptr);
  }
  void TearDown() override { hostbus_Reset(); }
};

TEST_F(Icu, EnableTypeAndPriorityReachTheLinesAndTheSharedDmaLines) {
  hostbus_Write16(HOSTICU_IER, 0x0441);  // sources 0, 6, 10
  hostbus_Write16(HOSTICU_TYPE, 0xF7FF);  // source 11 fast, the rest standard
  hostbus_Write16(0xFFFF810A, 0x4321);   // ipl1: sources 4..7 at 1, 2, 3, 4
  for (u8 s = 0; s < 16; ++s) EXPECT_EQ(hostcpu_LineEnabled(s), s == 0 || s == 6 || s == 10) << int(s);
  // DMA lines follow the source whose fields they share: 22 <- 6, 26 <- 10, 27 <- 11.
  EXPECT_TRUE(hostcpu_LineEnabled(22));
  EXPECT_TRUE(hostcpu_LineEnabled(26));
  EXPECT_FALSE(hostcpu_LineEnabled(27));
  EXPECT_TRUE(hostcpu_LineIsFiq(11));
  EXPECT_TRUE(hostcpu_LineIsFiq(27));
  EXPECT_FALSE(hostcpu_LineIsFiq(10));
  EXPECT_EQ(hostcpu_LineLevel(7), 4);
  EXPECT_EQ(hostcpu_LineLevel(23), 4);
  EXPECT_EQ(hostcpu_LineLevel(4), 1);
  // Reading back gives the same words.
  EXPECT_EQ(hostbus_Read16(HOSTICU_IER), 0x0441);
  EXPECT_EQ(hostbus_Read16(HOSTICU_TYPE), 0xF7FF);
  EXPECT_EQ(hostbus_Read16(0xFFFF810A), 0x4321);
  EXPECT_EQ(hostbus_FaultCount(), 0u);
}

TEST_F(Icu, PendingClearsOnZeroBitsAndLevelIsAnOddByte) {
  hostcpu_RaiseLine(3);
  hostcpu_RaiseLine(13);
  EXPECT_EQ(hostbus_Read16(HOSTICU_PENDING), 0x2008);
  hostbus_Write16(HOSTICU_PENDING, 0xDFFF);  // clears 13 only
  EXPECT_EQ(hostbus_Read16(HOSTICU_PENDING), 0x0008);
  hostbus_Write8(HOSTICU_LEVEL, 5);
  EXPECT_EQ(hostcpu_GetLevel(), 5);
  EXPECT_EQ(hostbus_Read8(HOSTICU_LEVEL), 5);
  hostbus_Write8(HOSTICU_LEVEL - 1, 2);  // the even byte is not a register
  EXPECT_EQ(hostcpu_GetLevel(), 5);
  EXPECT_EQ(hostbus_Read8(HOSTICU_IID_IRQ), 0xFF);  // nothing served
}

}  // namespace
