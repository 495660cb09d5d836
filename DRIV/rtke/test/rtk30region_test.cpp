// No-preemption region counter limits.
#include "rtktest.h"

namespace {

class RegionTest : public RtkTest {};

TEST_F(RegionTest, CounterLimitsAreReportedAndKept) {
  for (int i = 0; i < 255; ++i) ASSERT_EQ(RtkEnterRegion(), RTK_OK);
  EXPECT_TRUE(rtktest_Reports().empty());
  // The refused entry does not count, so exactly 255 leaves balance the regions and the next one
  // underflows.
  EXPECT_EQ(RtkEnterRegion(), RTK_ERR_NEST_OVERFLOW);
  EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(0, 30, 2, 49)));
  EXPECT_EQ(v_Rtk_RegionCount, 255);
  for (int i = 0; i < 255; ++i) ASSERT_EQ(RtkLeaveRegion(), RTK_OK);
  EXPECT_EQ(RtkLeaveRegion(), RTK_ERR_NEST_UNDERFLOW);
  EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(0, 30, 3, 50)));
  EXPECT_EQ(v_Rtk_RegionCount, 0);
}

TEST_F(RegionTest, PreemptionIsAskedOnlyWhenAMoreUrgentTaskIsReady) {
  EXPECT_EQ(Rtk30_PreemptionAsked(), 0u);
  // Sets the request by hand. Asking clears it even when no task more urgent than the running one
  // is ready.
  v_Rtk_Reschedule = 1;
  EXPECT_EQ(Rtk30_PreemptionAsked(), 0u);  // only the idle task is ready
  EXPECT_EQ(v_Rtk_Reschedule, 0);
  RtkEnterRegion();
  rtktest_SpawnTask(1, 10, nullptr);
  EXPECT_EQ(v_Rtk_Reschedule, 1);
  // Asking also uses up the request and stores the chosen task in p_Rtk_PtrNextTask. The test
  // drops that answer, so leaving the region does not switch and the scheduler has to be called
  // directly.
  EXPECT_EQ(Rtk30_PreemptionAsked(), 1u);
  EXPECT_EQ(p_Rtk_PtrNextTask, &a_TaskDescTable[1]);
  EXPECT_EQ(v_Rtk_Reschedule, 0);
  RtkLeaveRegion();
  EXPECT_EQ(RtkCurrentTask(), 0);  // nothing asked any more: no switch
  Rtk3_Schedule(p_Rtk_PtrHighPrio);
  EXPECT_EQ(RtkCurrentTask(), 0);  // task 1 ran its body and parked
  EXPECT_NE(a_TaskDescTable[1].v_Task_State & RTK_TASK_WAITING, 0);
}

}  // namespace
