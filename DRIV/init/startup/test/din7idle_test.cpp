// Identification getters, random numbers, stubs, the raise hook.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "din3gd.h"
#include "din6cpu.h"
#include "din7idle.h"
#include "mm.h"

namespace {

// Checks the fixed identification values, the random numbers, one stub and the floating-point
// raise hook by calling them directly. The random and report tests depend on global state: the
// first needs a generator not yet drawn from, the last clears the report log itself.
TEST(Idle, IdentificationTexts) {
  EXPECT_EQ(GetSoftwareVersion(), 0x120107A1u);
  EXPECT_STREQ(GetModelId(), "VELMORA WVX-Q5N2");
  EXPECT_STREQ(GetATModelID(), "WVX-Q5N2");
  EXPECT_STREQ(GetBuildSoftwareVersion(), GetSWVername());
  EXPECT_EQ(GetDSPFWMVersion(), 81);
}

TEST(Idle, SeededRandomOnceThenRadioResourceGenerator) {
  // Unseeded, RR's generator from its power-on seed 0: 6173, then 22840.
  EXPECT_EQ(din7_02Rand(), 256u * 6173u / 29282u);
  EXPECT_EQ(din7_02Rand(), 256u * 22840u / 29282u);
  din7_01Srand(0);
  // Seed 0 gives 1580288 / 29282 = 53, the same as the generator's first draw above.
  EXPECT_EQ(din7_02Rand(), 53);
  const u16 next = din7_02Rand();
  EXPECT_LE(next, 255);
  din7_01Srand(7);
  // 3829248 / 29282 gives 130.
  EXPECT_EQ(din7_02Rand(), (321280u * 7u + 1580288u) / 29282u);
}

TEST(Idle, RevertModeStubReadsTheCellIdentityWord) {
  v_mma_cell_identity[0] = 0;
  v_mma_cell_identity[1] = 123;
  EXPECT_EQ(MC_SPN_GPRS_REVERT_MODE_IN_NMO3(), 5);
  v_mma_cell_identity[1] = 124;
  EXPECT_EQ(MC_SPN_GPRS_REVERT_MODE_IN_NMO3(), 4);
}

TEST(Idle, FloatingPointRaiseHook) {
  din3_GdClearReports();
  u32 frame[16] = {};
  // Word 12 of the frame carries the cause, which decides between a non-blocking and a blocking
  // report.
  frame[12] = DIN_FP_RECOVERABLE;
  EXPECT_EQ(__rt_raise(frame), DIN_FP_QUIET_NAN);
  ASSERT_EQ(din3_GdReportCount(), 1u);
  EXPECT_EQ(din3_GdReport(0).v_Level, DIN_GD_NON_BLOCKING);
  EXPECT_EQ(din3_GdReport(0).v_Code, 0x3D060000u);
  frame[12] = 0x02000000;
  __rt_raise(frame);
  EXPECT_EQ(din3_GdReport(1).v_Level, DIN_GD_BLOCKING);
}

}  // namespace
