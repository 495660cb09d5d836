/*
 * Checks that a static address survives conversion to 32 bits and back, that null becomes 0, and
 * that big-endian fields store their high byte first.
 */
#include "rtkgener.h"

#include <gtest/gtest.h>

namespace {

u8 g_StaticByte;

TEST(RtkGener, StaticAddressesFitAndRoundTrip) {
  u32 v = rtk_PtrToU32(&g_StaticByte);
  EXPECT_NE(v, 0u);
  EXPECT_EQ(rtk_U32ToPtr<u8>(v), &g_StaticByte);
  EXPECT_EQ(rtk_PtrToU32(nullptr), 0u);
}

TEST(RtkGener, BigEndianFields) {
  u8 b[4] = {};
  rtk_PutBe32(b, 0x09050201u);
  EXPECT_EQ(b[0], 0x09);
  EXPECT_EQ(b[3], 0x01);
  EXPECT_EQ(rtk_GetBe32(b), 0x09050201u);
  rtk_PutBe16(b, 0xAA55);
  EXPECT_EQ(b[0], 0xAA);
  EXPECT_EQ(b[1], 0x55);
  EXPECT_EQ(rtk_GetBe16(b), 0xAA55);
}

}  // namespace
