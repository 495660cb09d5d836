// Event bits: setting, waking, clearing.
#include "rtktest.h"

namespace {

class EventTest : public RtkTest {};

TEST_F(EventTest, SettingAWaitedBitWakesTheTaskOnce) {
  int vl_Wakes = 0;
  u32 vl_Seen = 0;
  rtktest_SpawnTask(2, 160, [&] {
    for (;;) {
      Rtk90_WaitEvents(1u << 3);
      ++vl_Wakes;
      // Records all the set bits, not just the awaited one, so bit 5, set earlier, shows up here
      // as well.
      vl_Seen = a_TaskDescTable[2].v_Set_Event;
      // Without this the bit would still be set at the next wait, which would return at once, and
      // the loop would never park.
      RtkClearEvents(1u << 3);
    }
  });
  RtkSetEvent(2, 5);  // not waited for
  EXPECT_EQ(vl_Wakes, 0);
  EXPECT_EQ(a_TaskDescTable[2].v_Set_Event, 1u << 5);
  // Two sets before the task runs give one wake.
  RtkEnterRegion();
  RtkSetEvent(2, 3);
  RtkSetEvent(2, 3);
  RtkLeaveRegion();
  EXPECT_EQ(vl_Wakes, 1);
  EXPECT_EQ(vl_Seen, (1u << 3) | (1u << 5));
  EXPECT_EQ(a_TaskDescTable[2].v_Set_Event, 1u << 5);
  // The task is waiting again for the same bit after its single wake.
  EXPECT_EQ(a_TaskDescTable[2].v_Waited_Event, 1u << 3);
}

TEST_F(EventTest, AlreadySetBitReturnsAtOnce) {
  bool vl_Passed = false;
  rtktest_CreateTask(2, 160, [&] {
    Rtk90_WaitEvents(1u << 0);
    vl_Passed = true;
  });
  RtkSetEvent(2, 0);  // created, not started: set, nothing runs
  EXPECT_FALSE(vl_Passed);
  RtkStartTask(2);
  EXPECT_TRUE(vl_Passed);
  // Still 0 because the bit was found set and no wait was ever recorded.
  EXPECT_EQ(a_TaskDescTable[2].v_Waited_Event, 0u);
}

TEST_F(EventTest, WaitingIsRefusedWhereNothingMayWait) {
  EXPECT_FALSE(Rtk90_WaitEvents(1u << 4));  // the idle task
  RtkSetEvent(0, 4);
  // The same call is accepted once bit 4 is set, as nothing has to wait then. Only a wait that
  // would block is refused.
  EXPECT_TRUE(Rtk90_WaitEvents(1u << 4));
  // Both start true, so a call that is never reached fails the checks below.
  bool vl_InRegion = true, vl_InIrq = true;
  rtktest_SetInterrupt(1, 1, [&] { vl_InIrq = Rtk90_WaitEvents(1u << 4); });
  rtktest_SpawnTask(2, 160, [&] {
    RtkEnterRegion();
    vl_InRegion = Rtk90_WaitEvents(1u << 4);
    RtkLeaveRegion();
    rtktest_Interrupt(1);
  });
  EXPECT_FALSE(vl_InRegion);
  EXPECT_FALSE(vl_InIrq);
  // The body has returned by now. The task is parked without an awaited event, so neither refused
  // call left a trace in its descriptor.
  EXPECT_EQ(a_TaskDescTable[2].v_Task_State & RTK_TASK_WAITING, RTK_TASK_WAITING);  // parked
  EXPECT_EQ(a_TaskDescTable[2].v_Waited_Event, 0u);
}

TEST_F(EventTest, SetFromAnInterruptWakesAtItsEnd) {
  bool vl_Woken = false, vl_WokenInHandler = true;
  rtktest_SpawnTask(2, 160, [&] {
    Rtk90_WaitEvents(1u << 1);
    vl_Woken = true;
  });
  rtktest_SetInterrupt(1, 1, [&] {
    RtkSetEvent(2, 1);
    vl_WokenInHandler = vl_Woken;
  });
  rtktest_Interrupt(1);
  EXPECT_FALSE(vl_WokenInHandler);
  EXPECT_TRUE(vl_Woken);
}

TEST_F(EventTest, BadTaskOrBitIsReportedAndChangesNothing) {
  RtkSetEvent(34, 1);
  EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(0, 20, 3, 145)));
  // Bits run from 0 to 31, so 32 is the first one refused and 31, set below, is the last accepted.
  RtkSetEvent(1, 32);
  EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(0, 20, 3, 34)));
  EXPECT_EQ(a_TaskDescTable[1].v_Set_Event, 0u);
  RtkSetEvent(1, 31);
  EXPECT_EQ(a_TaskDescTable[1].v_Set_Event, 1u << 31);
  EXPECT_EQ(rtktest_Reports().size(), 2u);
}

TEST_F(EventTest, ClearEventsTouchesOnlyUserBitsOfTheRunningTask) {
  RtkSetEvent(0, 2);
  RtkSetEvent(0, 29);
  RtkSetEvent(1, 2);
  // The mask names bits 0 to 15, so bit 2 goes and bit 29 stays. No task is named: the call works
  // on the running task 0, and task 1 keeps its bit 2.
  RtkClearEvents(0xFFFF);
  EXPECT_EQ(a_TaskDescTable[0].v_Set_Event, 1u << 29);
  EXPECT_EQ(a_TaskDescTable[1].v_Set_Event, 1u << 2);
}

}  // namespace
