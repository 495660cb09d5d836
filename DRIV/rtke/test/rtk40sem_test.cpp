// Semaphores as tasks and interrupt handlers use them.
#include <string>

#include "rtktest.h"

namespace {

class SemTest : public RtkTest {
 protected:
  std::string v_Log;
};

// The value goes from 0 to -1 when task 2 waits and back to 0 when the first produce serves it.
// The second produce makes it 1, the maximum, and the third is refused without changing it.
TEST_F(SemTest, BinarySemaphoreWaitsForAProduceAndRefusesADoubleRelease) {
  ASSERT_EQ(RtkInitSem(3, 0, 1), RTK_OK);
  u8 vl_Result = 0;
  rtktest_SpawnTask(2, 160, [&] {
    v_Log += "w";
    vl_Result = RtkSemConsume(3);
    v_Log += "t";
  });
  EXPECT_EQ(v_Log, "w");
  EXPECT_EQ(RtkSemTest(3), RTK_SEM_WAITERS);
  EXPECT_EQ(RtkSemProduce(3), RTK_OK);
  EXPECT_EQ(v_Log, "wt");
  EXPECT_EQ(vl_Result, RTK_OK);
  // The wake uses an event bit of the kernel's own, which must be gone once the consume returns.
  EXPECT_EQ(a_TaskDescTable[2].v_Set_Event & RTK_EVENT_SEMAPHORE, 0u);
  EXPECT_TRUE(rtktest_Reports().empty());

  EXPECT_EQ(RtkSemProduce(3), RTK_OK);  // value 1 = max
  EXPECT_EQ(RtkSemProduce(3), RTK_ERR_SEM_MAX);
  EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(0, 40, 2, 67)));
  EXPECT_EQ(a_SemDescTable[3].v_CurrentValue, 1);
}

// The two initial units let the first two consumes pass, giving "12". The third finds none and
// waits, and the produce goes straight to it, which leaves no waiter.
TEST_F(SemTest, CountingSemaphoreHandsOutItsUnitsWithoutWaiting) {
  ASSERT_EQ(RtkInitSem(4, 2, 3), RTK_OK);
  rtktest_SpawnTask(2, 160, [&] {
    RtkSemConsume(4);
    v_Log += "1";
    RtkSemConsume(4);
    v_Log += "2";
    RtkSemConsume(4);
    v_Log += "3";
  });
  EXPECT_EQ(v_Log, "12");
  RtkSemProduce(4);
  EXPECT_EQ(v_Log, "123");
  EXPECT_EQ(RtkSemTest(4), RTK_SEM_NO_WAITER);
}

TEST_F(SemTest, WaitersAreServedInArrivalOrderOnePerProduce) {
  ASSERT_EQ(RtkInitSem(5, 0, 5), RTK_OK);
  // Less urgent first, so that priority would give the other order.
  rtktest_SpawnTask(1, 100, [&] {
    RtkSemConsume(5);
    v_Log += "L";
  });
  rtktest_SpawnTask(2, 200, [&] {
    RtkSemConsume(5);
    v_Log += "H";
  });
  // A negative value counts the waiting tasks, here two. Each produce adds one and releases one
  // waiter.
  EXPECT_EQ(a_SemDescTable[5].v_CurrentValue, -2);
  RtkSemProduce(5);
  EXPECT_EQ(v_Log, "L");
  RtkSemProduce(5);
  EXPECT_EQ(v_Log, "LH");
  EXPECT_EQ(a_SemDescTable[5].v_CurrentValue, 0);
}

TEST_F(SemTest, ProduceFromAnInterruptRunsTheWaiterWhenTheInterruptEnds) {
  RtkInitSem(6, 0, 1);
  rtktest_SpawnTask(2, 160, [&] {
    RtkSemConsume(6);
    v_Log += "B";
  });
  rtktest_SetInterrupt(1, 1, [&] {
    RtkSemProduce(6);
    v_Log += "I";
  });
  rtktest_Interrupt(1);
  EXPECT_EQ(v_Log, "IB");
}

TEST_F(SemTest, TestAnswersWaitersOrNot) {
  RtkInitSem(7, 0, 1);
  EXPECT_EQ(RtkSemTest(7), RTK_SEM_NO_WAITER);
  rtktest_SpawnTask(2, 160, [] { RtkSemConsume(7); });
  EXPECT_EQ(RtkSemTest(7), RTK_SEM_WAITERS);
}

TEST_F(SemTest, InitRefusesBadValuesAndBusySemaphores) {
  EXPECT_EQ(RtkInitSem(8, 2, 1), RTK_ERR_SEM_INIT);
  EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(0, 40, 1, 70)));
  EXPECT_EQ(RtkInitSem(8, 1, 1), RTK_OK);
  EXPECT_EQ(RtkInitSem(8, 0, 1), RTK_OK);  // no waiters: allowed
  rtktest_SpawnTask(2, 160, [] { RtkSemConsume(8); });
  // Another set-up would lose the task that is queued, so it is refused while somebody waits. The
  // waiter is still there afterwards.
  EXPECT_EQ(RtkInitSem(8, 1, 1), RTK_ERR_SEM_BUSY);
  EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(0, 40, 1, 69)));
  EXPECT_EQ(RtkSemTest(8), RTK_SEM_WAITERS);
}

TEST_F(SemTest, BadSemaphoreNumbers) {
  // Pairs each operation with the function number it puts in its report, so one loop can check all
  // three with RTK_NB_SEM, the first number out of range.
  struct {
    u8 (*p_Op)(u8);
    u8 v_Function;
  } const a_Ops[] = {{RtkSemConsume, 3}, {RtkSemProduce, 2}, {RtkSemTest, 5}};
  for (const auto& op : a_Ops) {
    rtktest_ClearReports();
    EXPECT_EQ(op.p_Op(RTK_NB_SEM), RTK_ERR_SEM_ID);
    EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(0, 40, op.v_Function, 66)));
  }
  rtktest_ClearReports();
  EXPECT_EQ(RtkInitSem(255, 0, 1), RTK_ERR_SEM_ID);
  EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(0, 40, 1, 66)));
}

// A consume that would wait where waiting is not allowed is refused and
// leaves the semaphore as it was.
TEST_F(SemTest, ConsumeThatWouldWaitOutsideTaskCodeIsRefused) {
  RtkInitSem(9, 0, 1);
  u8 vl_InRegion = 0, vl_InIrq = 0;
  rtktest_SpawnTask(2, 160, [&] {
    // In a region the task may not be switched out, so a wait could not give way to another task.
    RtkEnterRegion();
    vl_InRegion = RtkSemConsume(9);
    RtkLeaveRegion();
  });
  EXPECT_EQ(vl_InRegion, 0);
  EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(2, 40, 3, 241)));
  rtktest_SetInterrupt(1, 1, [&] { vl_InIrq = RtkSemConsume(9); });
  rtktest_Interrupt(1);
  EXPECT_EQ(vl_InIrq, 0);
  EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(0xFF, 40, 3, 241)));
  // The idle task may not wait either.
  EXPECT_EQ(RtkSemConsume(9), 0);
  EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(0, 40, 3, 241)));
  // With the flag set the kernel counts as still starting, and a wait is refused there too. It is
  // cleared again before the remaining checks.
  v_RtkInitFlag = 1;
  rtktest_ClearReports();
  EXPECT_EQ(RtkSemConsume(9), 0);
  EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(0, 40, 3, 241)));
  v_RtkInitFlag = 0;
  // After four refusals the value is still 0: a refused consume must not count as a waiter, or the
  // next produce would be spent on nobody.
  EXPECT_EQ(a_SemDescTable[9].v_CurrentValue, 0);
  EXPECT_EQ(RtkSemTest(9), RTK_SEM_NO_WAITER);
  // A unit that is there is taken in any context.
  RtkSemProduce(9);
  EXPECT_EQ(RtkSemConsume(9), RTK_OK);
}

TEST_F(SemTest, TooManyWaitersAndNoEnvelopeAreRefused) {
  RtkInitSem(10, 0, 1);
  // Written directly, because so many tasks cannot be created. One more waiter is refused with
  // error 68.
  a_SemDescTable[10].v_CurrentValue = -256;  // as with 256 waiting tasks
  u8 vl_Result = 1;
  rtktest_SpawnTask(2, 160, [&] { vl_Result = RtkSemConsume(10); });
  EXPECT_EQ(vl_Result, 0);
  EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(2, 40, 3, 68)));

  RtkInitSem(11, 0, 1);
  t_RtkQueueEnv s_Hog;
  RtkInitQueueEnv(&s_Hog);
  static int s_Item;
  // A waiting task needs an envelope to be queued on the semaphore. Queueing the same item
  // RTK_NB_ENV times uses them all up, so the next wait fails with error 71.
  for (u16 i = 0; i < RTK_NB_ENV; ++i) ASSERT_EQ(RtkQueueEnv(&s_Hog, &s_Item), RTK_OK);
  rtktest_SpawnTask(3, 150, [&] { vl_Result = RtkSemConsume(11); });
  EXPECT_EQ(vl_Result, RTK_ERR_SEM_ENVELOPE);
  EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(3, 40, 3, 71)));
  // The value is 0, not -1, so the failed wait is not counted.
  EXPECT_EQ(a_SemDescTable[11].v_CurrentValue, 0);
}

}  // namespace
