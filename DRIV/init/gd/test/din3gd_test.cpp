// General Defense's core: codes, ring, log, protected and secret fields.
#include <gtest/gtest.h>

#include <vector>

#include "din3gd.h"

namespace {

// The tests expect absolute report counts and ring positions, so both stores are emptied before
// each one.
class Gd : public ::testing::Test {
 protected:
  void SetUp() override {
    din3_ClearProtectedRam();
    din3_GdClearReports();
  }
};

TEST_F(Gd, KernelStatusBecomesAKernelCode) {
  // Of the status 0x12345678 the byte 0x34 is dropped: the code is 0x22, then 0x56, 0x12 and 0x78.
  // In the same way 0x09500289 below gives 0x22020989.
  EXPECT_EQ(din4_RtkCode(0x12345678), 0x22561278u);
  din4_1RtkException(1, 0x12345678);
  din4_1RtkException(0, 0x09500289);
  ASSERT_EQ(din3_GdReportCount(), 2u);
  EXPECT_EQ(din3_GdReport(0).v_Level, DIN_GD_BLOCKING);
  EXPECT_EQ(din3_GdReport(0).v_Code, 0x22561278u);
  EXPECT_EQ(din3_GdReport(1).v_Level, DIN_GD_NON_BLOCKING);
  EXPECT_EQ(din3_GdReport(1).v_Code, 0x22020989u);
}

TEST_F(Gd, RingKeepsTheFirstTenBlockingCodes) {
  // Codes end at 0x3D00000A; that eleventh one and the non-blocking one must leave the ring as it
  // was.
  for (u32 i = 0; i < 11; ++i) din3_0GeneralDefense(DIN_GD_BLOCKING, 0x3D000000u + i);
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x3D0000FFu);
  EXPECT_TRUE(ErrorInfoBuffer_full);
  // The index is back at 0 once the ring is full, so only the flag tells a full ring from an empty
  // one.
  EXPECT_EQ(ErrorInfoBufIndex, 0);
  for (u32 i = 0; i < DIN_ERROR_RING; ++i) EXPECT_EQ(ErrorInfoBuf[i], 0x3D000000u + i);
  EXPECT_EQ(din3_GdReportCount(), 12u);  // the eleventh is still reported
  EXPECT_EQ(din3_GdReport(10).v_Code, 0x3D00000Au);
}

TEST_F(Gd, TheInstalledTreatmentGetsEveryReportAfterItsRecord) {
  // Static, so the lambda needs no capture and converts to a plain function pointer.
  static std::vector<t_din_GdReport> s_Treated;
  s_Treated.clear();
  p_din3_Treatment = [](u8 vp_Level, u32 vp_Code) {
    EXPECT_EQ(din3_GdReportCount(), s_Treated.size() + 1);
    s_Treated.push_back({vp_Level, vp_Code});
  };
  din3_0GeneralDefense(DIN_GD_BLOCKING, 0x3D000001);
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x3D000002);
  p_din3_Treatment = nullptr;
  // With no treatment installed the report is still recorded: three reports, two treated.
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x3D000003);
  ASSERT_EQ(s_Treated.size(), 2u);
  EXPECT_EQ(s_Treated[0].v_Level, DIN_GD_BLOCKING);
  EXPECT_EQ(s_Treated[1].v_Code, 0x3D000002u);
  EXPECT_EQ(din3_GdReportCount(), 3u);
  EXPECT_EQ(din3ErrorCode, 0x3D000003u);
}

DIN_PROTECTED_SECRET u8 g_TestPin[8] = {'1', '2', '3', '4', 0, 0, 0, 0};
u8 g_Plain[8] = {'1', '2', '3', '4', 0, 0, 0, 0};

TEST(GdDump, SecretFieldsNeverLeaveInTheClear) {
  EXPECT_TRUE(din3_IsSecret(&g_TestPin[3]));
  EXPECT_FALSE(din3_IsSecret(&g_Plain[3]));
  EXPECT_FALSE(din3_IsSecret(&ErrorInfoBuf[0]));
  din3_ClearProtectedRam();
  EXPECT_EQ(g_TestPin[0], 0);  // secrets are protected RAM too
}

}  // namespace
