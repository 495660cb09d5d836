// The error entry: code layout, context byte, blocking flag.
#include "rtktest.h"

namespace {

class ErrorTest : public RtkTest {};

TEST_F(ErrorTest, CodeCarriesTaskFileFunctionAndError) {
  rtktest_SpawnTask(9, 90, [] {
    Rtk91_1IndirectExcptHandler(rtk_ErrParam(5, 2, 1));
    // The sixth argument-free default gives blocking 1 in the first report; the explicit false
    // here gives 0. Packed one byte each under task byte 0x09, 80, 2 and 137 become 0x50, 0x02 and
    // 0x89.
    Rtk91_1IndirectExcptHandler(rtk_ErrParam(80, 2, 137, false));
  });
  ASSERT_EQ(rtktest_Reports().size(), 2u);
  EXPECT_EQ(rtktest_Reports()[0].v_Blocking, 1u);
  EXPECT_EQ(rtktest_Reports()[0].v_Code, 0x09050201u);
  EXPECT_EQ(rtktest_Reports()[1].v_Blocking, 0u);
  EXPECT_EQ(rtktest_Reports()[1].v_Code, 0x09500289u);
}

TEST_F(ErrorTest, InterruptContextIsTaskByteFF) {
  rtktest_SetInterrupt(1, 1, [] { rtk_Error(50, 1, 82); });
  rtktest_SetInterrupt(2, 1, [] { rtk_Error(50, 1, 82); }, true);
  rtktest_SpawnTask(9, 90, [] { rtktest_Interrupt(1); });
  rtktest_Interrupt(2);
  ASSERT_EQ(rtktest_Reports().size(), 2u);
  EXPECT_EQ(rtktest_Reports()[0].v_Code, 0xFF320152u);
  EXPECT_EQ(rtktest_Reports()[1].v_Code, 0xFF320152u);
}

u32 gv_Calls;
void countingHook(u32, u32) { ++gv_Calls; }

TEST_F(ErrorTest, HookIsReplaceable) {
  gv_Calls = 0;
  t_RtkExcptHandler pl_Old = Rtk91_SetExcptHandler(countingHook);
  rtk_Error(90, 1, 146);
  EXPECT_EQ(gv_Calls, 1u);
  // The setter returns the hook it replaces, which also proves that countingHook was still
  // installed.
  EXPECT_EQ(Rtk91_SetExcptHandler(nullptr), countingHook);
  rtk_Error(90, 1, 146);  // no hook: nothing called
  EXPECT_EQ(gv_Calls, 1u);
  Rtk91_SetExcptHandler(pl_Old);
  EXPECT_TRUE(rtktest_Reports().empty());
}

}  // namespace
