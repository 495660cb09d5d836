// Scheduling as tasks see it: priorities, pre-emption, suspension, task
// creation errors.
#include <string>

#include "rtktest.h"

namespace {

class SchedulerTest : public RtkTest {
 protected:
  void SetUp() override {
    RtkTest::SetUp();
    // Semaphore 1 starts with nothing to take, so a task that consumes it waits until another one
    // produces.
    RtkInitSem(1, 0, 1);
  }
  // Tasks append to it as they run, so the finished string is the order in which they had the
  // processor.
  std::string v_Log;
};

TEST_F(SchedulerTest, WakingAMoreUrgentTaskRunsItBeforeTheCallReturns) {
  // Spawned first so that it is already waiting on the semaphore when the other task produces.
  rtktest_SpawnTask(2, 160, [this] {
    RtkSemConsume(1);
    v_Log += "B";
  });
  rtktest_SpawnTask(1, 150, [this] {
    v_Log += "A1";
    RtkSemProduce(1);
    v_Log += "A2";
  });
  // B falls between A1 and A2: the switch happens inside RtkSemProduce.
  EXPECT_EQ(v_Log, "A1BA2");
  EXPECT_TRUE(rtktest_Reports().empty());
}

TEST_F(SchedulerTest, WakingALessUrgentTaskDoesNotPreempt) {
  rtktest_SpawnTask(3, 140, [this] {
    RtkSemConsume(1);
    v_Log += "C";
  });
  rtktest_SpawnTask(1, 150, [this] {
    v_Log += "A1";
    RtkSemProduce(1);
    v_Log += "A2";
  });
  // 140 is less urgent than 150, so the woken task is only made ready and runs when the first one
  // has finished.
  EXPECT_EQ(v_Log, "A1A2C");
}

TEST_F(SchedulerTest, TasksStartedInsideARegionRunInPriorityOrderWhenItEnds) {
  // Spawning starts a task at once if it is more urgent than the caller; the region holds that
  // back until RtkLeaveRegion.
  RtkEnterRegion();
  rtktest_SpawnTask(3, 228, [this] { v_Log += "3"; });
  rtktest_SpawnTask(1, 240, [this] { v_Log += "1"; });
  rtktest_SpawnTask(2, 230, [this] { v_Log += "2"; });
  EXPECT_EQ(v_Log, "");
  RtkLeaveRegion();
  // Order follows priority, 240, 230, 228, not the order of starting, which was 3, 1, 2.
  EXPECT_EQ(v_Log, "123");
}

TEST_F(SchedulerTest, WakeInsideARegionSwitchesAtLeaveRegion) {
  rtktest_SpawnTask(2, 160, [this] {
    RtkSemConsume(1);
    v_Log += "B";
  });
  rtktest_SpawnTask(1, 150, [this] {
    RtkEnterRegion();
    RtkSemProduce(1);
    v_Log += "A1";
    RtkLeaveRegion();
    v_Log += "A2";
  });
  // The produce call only marks the other task ready; A1 is logged before the switch at
  // RtkLeaveRegion.
  EXPECT_EQ(v_Log, "A1BA2");
}

TEST_F(SchedulerTest, SuspendingTheRunningTaskRunsTheNextReadyOne) {
  // Created without being started, so it cannot run before the other task calls RtkStartTask.
  rtktest_CreateTask(3, 140, [this] { v_Log += "C"; });
  rtktest_SpawnTask(1, 150, [this] {
    RtkStartTask(3);  // less urgent: only made ready
    v_Log += "A1";
    // A task that suspends itself stops right here. C runs, then the test logs 0, and A2 follows
    // only after the test resumes the task.
    RtkSuspendTask(1);
    v_Log += "A2";
  });
  v_Log += "0";
  EXPECT_EQ(RtkResumeTask(1), RTK_OK);
  EXPECT_EQ(v_Log, "A1C0A2");
}

TEST_F(SchedulerTest, ResumedTaskThatStillWaitsStaysOut) {
  rtktest_SpawnTask(2, 160, [this] {
    RtkSemConsume(1);
    v_Log += "B";
  });
  EXPECT_EQ(RtkSuspendTask(2), RTK_OK);
  EXPECT_EQ(RtkResumeTask(2), RTK_OK);
  EXPECT_EQ(v_Log, "");  // still waiting
  // Suspension and waiting are independent: the task runs only when neither holds it. The produce
  // below ends the wait, and the resume then ends the suspension.
  EXPECT_EQ(RtkSuspendTask(2), RTK_OK);
  RtkSemProduce(1);
  EXPECT_EQ(v_Log, "");  // woken but suspended
  EXPECT_EQ(RtkResumeTask(2), RTK_OK);
  EXPECT_EQ(v_Log, "B");
}

TEST_F(SchedulerTest, PriorityListIsKeptInDescendingOrder) {
  rtktest_CreateTask(1, 100, nullptr);
  rtktest_CreateTask(2, 200, nullptr);
  rtktest_CreateTask(3, 150, nullptr);
  std::string vl_Order;
  for (t_RtkTaskDesc* t = p_Rtk_PtrHighPrio; t; t = t->p_PtrNext) vl_Order += std::to_string(t->v_Id);
  // Priorities 200, 150, 100, with the idle task 0 at the end.
  EXPECT_EQ(vl_Order, "2310");
  EXPECT_EQ(a_TaskDescTable[3].v_Task_State, RTK_TASK_CREATED);
  EXPECT_EQ(a_TaskDescTable[0].v_Task_State, RTK_TASK_READY);
}

TEST_F(SchedulerTest, TwoTasksWithTheSamePriorityAreRefused) {
  EXPECT_EQ(rtktest_CreateTask(1, 100, nullptr), RTK_OK);
  EXPECT_EQ(rtktest_CreateTask(2, 100, nullptr), RTK_ERR_PRIORITY);
  EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(0, 90, 1, 146)));
  EXPECT_EQ(rtktest_CreateTask(3, 0, nullptr), RTK_ERR_PRIORITY);  // the idle task's
  u32 vl_Tasks = 0;
  for (t_RtkTaskDesc* t = p_Rtk_PtrHighPrio; t; t = t->p_PtrNext) ++vl_Tasks;
  // The idle task and task 1: neither refused task was left in the list.
  EXPECT_EQ(vl_Tasks, 2u);
}

TEST_F(SchedulerTest, CreatingATaskOutsideTheTableIsRefused) {
  t_rtk_TaskInit s_Init{};
  s_Init.rtkTaskNumber = RTK_NB_TASK;
  s_Init.rtkTaskPriority = 5;
  EXPECT_EQ(RtkInitTask(&s_Init), RTK_ERR_TASK);
  EXPECT_EQ(RtkInitTask(nullptr), RTK_ERR_TASK);
  s_Init.rtkTaskNumber = 3;  // a task other than the idle one needs a stack
  EXPECT_EQ(RtkInitTask(&s_Init), RTK_ERR_TASK);
  EXPECT_EQ(rtktest_Reports().size(), 3u);
  EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(0, 90, 1, 145)));
  // The refused calls have not touched the descriptor of task 3.
  EXPECT_EQ(a_TaskDescTable[3].v_Task_State, 0);
}

TEST_F(SchedulerTest, TaskControlRefusesTheIdleTaskAndBadNumbers) {
  // Puts the three control calls through the same checks; v_Function is the number each one gives
  // in its report.
  struct {
    u8 (*p_Op)(u8);
    u8 v_Function;
  } const a_Ops[] = {{RtkStartTask, 2}, {RtkSuspendTask, 5}, {RtkResumeTask, 6}};
  for (const auto& op : a_Ops) {
    for (u8 vl_Task : {u8{0}, u8{34}, u8{255}}) {
      // Cleared on every pass, so a report from an earlier call cannot satisfy the check.
      rtktest_ClearReports();
      EXPECT_EQ(op.p_Op(vl_Task), 0) << int(op.v_Function) << " " << int(vl_Task);
      EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(0, 90, op.v_Function, 145)));
    }
  }
  EXPECT_EQ(a_TaskDescTable[0].v_Task_State, RTK_TASK_READY);
}

void returningEntry() {}

// Builds the task by hand with RtkInitTask, so that the kernel gets a plain function that returns
// as its entry.
TEST_F(SchedulerTest, ATaskWhoseBodyReturnsIsReportedAndNeverRunsAgain) {
  u8* pl_Low = rtktest_StackLow(5);
  pl_Low[0] = 0x55;
  t_rtk_TaskInit s_Init{};
  s_Init.rtkStartAdress = returningEntry;
  // The kernel is given the high end of the stack, the low address plus the size.
  s_Init.rtkTaskStack = rtk_PtrToU32(pl_Low + rtktest_StackBytes());
  s_Init.rtkTaskStackSize = rtktest_StackBytes();
  s_Init.rtkTaskNumber = 5;
  s_Init.rtkTaskPriority = 50;
  ASSERT_EQ(RtkInitTask(&s_Init), RTK_OK);
  RtkStartTask(5);
  // The report carries task 5, so it is made while that task is still the current one.
  EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(5, 1, 5, 6)));
  EXPECT_NE(a_TaskDescTable[5].v_Task_State, RTK_TASK_READY);
  // The processor has gone back to the test, which is task 0.
  EXPECT_EQ(RtkCurrentTask(), 0);
}

TEST_F(SchedulerTest, RunningTaskAndItsProcessRecord) {
  u8 vl_Seen = 0;
  // Capturing a local by reference works because priority 77 lets the task run, and finish with
  // vl_Seen, before this call returns.
  rtktest_SpawnTask(7, 77, [&] { vl_Seen = RtkCurrentTask(); });
  EXPECT_EQ(vl_Seen, 7);
  EXPECT_EQ(RtkCurrentTask(), 0);
  EXPECT_EQ(a_TaskDescTable[7].s_CurrentProcess.v_FsmInstance, 0xFF);
  EXPECT_EQ(a_TaskDescTable[0].s_CurrentProcess.v_FsmInstance, 0xFD);
}

}  // namespace
