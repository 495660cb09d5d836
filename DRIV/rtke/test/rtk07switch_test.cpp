// Critical sections, interrupt entry and exit, pre-emption at the
// outermost exit, the stack guard check and the unused-stack count.
#include <string>

#include "rtktest.h"

namespace {

// Tasks and handlers append to v_Log as they run, so the order of its letters is the order of
// execution that the tests check.
class SwitchTest : public RtkTest {
 protected:
  void SetUp() override {
    RtkTest::SetUp();
    // Starts with no unit and a maximum of 1, so the first consumer waits until somebody produces.
    RtkInitSem(1, 0, 1);
  }
  // Task 2 (160) waits on semaphore 1 and logs "B" when it gets it.
  void spawnWaiter() {
    rtktest_SpawnTask(2, 160, [this] {
      RtkSemConsume(1);
      v_Log += "B";
    });
  }
  std::string v_Log;
};

TEST_F(SwitchTest, CriticalSectionsNestAndMaskOnlyIrq) {
  rtktest_SetInterrupt(1, 1, [this] { v_Log += "I"; });
  rtktest_SetInterrupt(2, 1, [this] { v_Log += "F"; }, true);
  u32 vl_Outer = mc_rtk_save_disable_int();
  u32 vl_Inner = mc_rtk_save_disable_int();
  EXPECT_EQ(hostcpu_GetStatus(), HOSTCPU_IRQ_MASK);
  rtktest_Interrupt(1);
  rtktest_Interrupt(2);  // an FIQ is not held off by a critical section
  EXPECT_EQ(v_Log, "F");
  // vl_Inner was saved when IRQ was already masked, so restoring it keeps the mask. Interrupt 1
  // stays pending until vl_Outer, saved with nothing masked, is restored.
  mc_rtk_restore_int(vl_Inner);
  EXPECT_EQ(v_Log, "F");
  mc_rtk_restore_int(vl_Outer);
  EXPECT_EQ(v_Log, "FI");

  u32 vl_All = mc_rtk_save_disable_all_int();
  EXPECT_EQ(hostcpu_GetStatus(), HOSTCPU_IRQ_MASK | HOSTCPU_FIQ_MASK);
  rtktest_Interrupt(2);
  EXPECT_EQ(v_Log, "FI");
  // Saved while FIQ is already masked, so the matching restore must not open it. The pending
  // interrupt 2 comes in only when vl_All is restored.
  u32 vl_Fiq = mc_rtk_save_disable_fiq();
  mc_rtk_restore_fiq(vl_Fiq);
  EXPECT_EQ(v_Log, "FI");
  mc_rtk_restore_all_int(vl_All);
  EXPECT_EQ(v_Log, "FIF");
  EXPECT_EQ(hostcpu_GetStatus(), 0u);

  mc_rtk_save_disable_irq();
  mc_rtk_save_disable_fiq();
  // The enable calls take no saved state: each clears its own mask bit and leaves the other, so
  // FIQ is still masked here.
  mc_rtk_enable_irq();
  EXPECT_EQ(hostcpu_GetStatus(), HOSTCPU_FIQ_MASK);
  mc_rtk_enable_fiq();
  mc_rtk_save_disable_int();
  mc_rtk_enable_int();
  EXPECT_EQ(hostcpu_GetStatus(), 0u);
  mc_rtk_save_disable_all_int();
  mc_rtk_init_image_int();
  EXPECT_EQ(Rtk_ImageInt, 0u);
}

// The produce inside the handler only makes task 2 ready. The switch comes at interrupt exit,
// hence "B" after "I2" but before the idle task gets to log "0".
TEST_F(SwitchTest, WakeFromAnInterruptSwitchesWhenTheInterruptReturns) {
  spawnWaiter();
  rtktest_SetInterrupt(1, 1, [this] {
    v_Log += "I1";
    RtkSemProduce(1);
    v_Log += "I2";
  });
  rtktest_Interrupt(1);
  v_Log += "0";
  EXPECT_EQ(v_Log, "I1I2B0");
}

// The wake happens in the nested handler, but its exit returns to handler 1, not to a task. "o2"
// before "B" shows that the switch waited for the outer exit.
TEST_F(SwitchTest, OnlyTheOutermostInterruptExitSwitches) {
  spawnWaiter();
  rtktest_SetInterrupt(2, 5, [this] {
    v_Log += "i";
    RtkSemProduce(1);
  });
  rtktest_SetInterrupt(1, 1, [this] {
    v_Log += "o1";
    rtktest_Interrupt(2);  // more urgent: nests at once
    v_Log += "o2";
  });
  rtktest_Interrupt(1);
  EXPECT_EQ(v_Log, "o1io2B");
}

// Task 2 (160) is more urgent than the interrupted task 1 (150), so "B" falls between the
// interrupt and "A2".
TEST_F(SwitchTest, InterruptedTaskIsPreemptedAndResumesWhereItStopped) {
  spawnWaiter();
  rtktest_SetInterrupt(1, 1, [this] {
    v_Log += "I";
    RtkSemProduce(1);
  });
  rtktest_SpawnTask(1, 150, [this] {
    v_Log += "A1";
    rtktest_Interrupt(1);
    v_Log += "A2";
  });
  EXPECT_EQ(v_Log, "A1IBA2");
}

// The region outlasts the interrupt, so the exit of the handler may not switch. The request is
// kept and served by RtkLeaveRegion, which puts "B" between "A1" and "A2".
TEST_F(SwitchTest, InterruptInsideARegionSwitchesAtLeaveRegion) {
  spawnWaiter();
  rtktest_SetInterrupt(1, 1, [] { RtkSemProduce(1); });
  rtktest_SpawnTask(1, 150, [this] {
    RtkEnterRegion();
    rtktest_Interrupt(1);
    v_Log += "A1";
    RtkLeaveRegion();
    v_Log += "A2";
  });
  EXPECT_EQ(v_Log, "A1BA2");
}

// The interrupt mask belongs to the task's context. Task 2 goes to sleep with IRQ masked, the idle
// task runs with status 0 meanwhile, and the mask is back when task 2 resumes.
TEST_F(SwitchTest, TaskResumesWithItsOwnInterruptMask) {
  u32 vl_StatusAfter = 0;
  rtktest_SpawnTask(2, 160, [&] {
    u32 vl_Saved = mc_rtk_save_disable_int();
    RtkSemConsume(1);
    vl_StatusAfter = hostcpu_GetStatus();
    mc_rtk_restore_int(vl_Saved);
  });
  EXPECT_EQ(hostcpu_GetStatus(), 0u);  // the idle task runs unmasked
  RtkSemProduce(1);
  EXPECT_EQ(vl_StatusAfter, HOSTCPU_IRQ_MASK);
  EXPECT_EQ(hostcpu_GetStatus(), 0u);
}

// A task is identified by its number, with 0 for the idle task, while IRQ and FIQ handlers both
// give 0xFF. The same value is the first argument of rtktest_Code in the expected reports.
TEST_F(SwitchTest, SourceIsTheTaskOrInterruptContext) {
  u8 vl_Irq = 0, vl_Fiq = 0, vl_Task = 0;
  rtktest_SetInterrupt(1, 1, [&] { vl_Irq = Rtk07_Determine_Source(); });
  rtktest_SetInterrupt(2, 1, [&] { vl_Fiq = Rtk07_Determine_Source(); }, true);
  rtktest_SpawnTask(9, 90, [&] {
    vl_Task = Rtk07_Determine_Source();
    rtktest_Interrupt(1);
    rtktest_Interrupt(2);
  });
  EXPECT_EQ(vl_Task, 9);
  EXPECT_EQ(vl_Irq, 0xFF);
  EXPECT_EQ(vl_Fiq, 0xFF);
  EXPECT_EQ(Rtk07_Determine_Source(), 0);
}

TEST_F(SwitchTest, InterruptCounterOverflowAndUnderflowAreReported) {
  // Overflow: the count is at its top when an interrupt and a nested one
  // come in.
  rtktest_SetInterrupt(2, 5, [] {});
  rtktest_SetInterrupt(1, 1, [] { rtktest_Interrupt(2); });
  // Interrupt entry counts in the same counter as regions, so 255 regions leave no room for either
  // interrupt and each of them reports error 49.
  for (int i = 0; i < 255; ++i) RtkEnterRegion();
  rtktest_Interrupt(1);
  EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(0xFF, 7, 14, 49)));
  EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(0xFF, 7, 13, 49)));
  for (int i = 0; i < 255; ++i) RtkLeaveRegion();
  EXPECT_EQ(v_Rtk_RegionCount, 0);

  // Underflow: handlers that leave regions they never entered.
  rtktest_ClearReports();
  rtktest_SetInterrupt(4, 5, [] { RtkLeaveRegion(); });
  // Entry of interrupt 3 counts to 1 and its leave takes that back to 0. Interrupt 4 does the same
  // one level deeper, so both exits find 0 and report error 50.
  rtktest_SetInterrupt(3, 1, [] {
    RtkLeaveRegion();
    rtktest_Interrupt(4);
  });
  rtktest_Interrupt(3);
  EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(0xFF, 7, 13, 50)));
  EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(0xFF, 7, 14, 50)));
  EXPECT_EQ(v_Rtk_RegionCount, 0);
}

TEST_F(SwitchTest, DestroyedGuardByteIsReportedAtTheSwitch) {
  // The body overwrites the lowest stack byte, the guard, and then consumes an empty semaphore to
  // force a switch, which is where the guard is checked. The unused count runs up from that byte,
  // so it is 0 afterwards.
  rtktest_SpawnTask(4, 120, [] {
    rtktest_StackLow(4)[0] = 0;
    RtkSemConsume(1);
  });
  EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(4, 7, 10, 21)));
  EXPECT_EQ(Rtk50_10UnusedStack(4), 0u);
}

TEST_F(SwitchTest, UnusedStackCountsTheUntouchedBottom) {
  // Only the first context, at the top, is written before the task runs.
  rtktest_CreateTask(4, 120, [] { RtkSemConsume(1); });
  u32 vl_Fresh = Rtk50_10UnusedStack(4);
  // The margin of 256 bytes allows for the first context, which creation has already written at
  // the top.
  EXPECT_GT(vl_Fresh, rtktest_StackBytes() - 256);
  EXPECT_LE(vl_Fresh, rtktest_StackBytes());
  RtkStartTask(4);
  u32 vl_Unused = Rtk50_10UnusedStack(4);
  EXPECT_GT(vl_Unused, 1u);
  EXPECT_LT(vl_Unused, vl_Fresh);
  // A write just above the guard byte leaves only the guard byte.
  rtktest_StackLow(4)[1] = 0xAA;
  EXPECT_EQ(Rtk50_10UnusedStack(4), 1u);
  EXPECT_TRUE(rtktest_Reports().empty());
}

TEST_F(SwitchTest, UnusedStackOfTheInterruptStack) {
  // Number 255 selects the interrupt stack instead of a task's stack.
  u32 vl_Fresh = Rtk50_10UnusedStack(255);
  EXPECT_GT(vl_Fresh, Rtk07_InterruptStackBytes() - 256);
  rtktest_SetInterrupt(1, 1, [] {});
  rtktest_Interrupt(1);
  u32 vl_Unused = Rtk50_10UnusedStack(255);
  EXPECT_GT(vl_Unused, 1u);
  EXPECT_LT(vl_Unused, vl_Fresh);
}

// The range is half open: the address just past the top is no longer on the stack.
bool onInterruptStack(const void* pp_Address) {
  const u8* pl_Low = Rtk07_InterruptStackLow();
  const u8* pl_At = static_cast<const u8*>(pp_Address);
  return pl_At >= pl_Low && pl_At < pl_Low + Rtk07_InterruptStackBytes();
}

TEST_F(SwitchTest, InterruptWorkRunsOnTheInterruptStack) {
  // Each flag starts at the opposite of what is expected, so a handler or body that never ran
  // fails the test.
  bool vl_Irq = false, vl_Nested = false, vl_Fiq = false, vl_Task = true;
  rtktest_SetInterrupt(2, 5, [&] { vl_Nested = onInterruptStack(__builtin_frame_address(0)); });
  rtktest_SetInterrupt(1, 1, [&] {
    vl_Irq = onInterruptStack(__builtin_frame_address(0));
    rtktest_Interrupt(2);
  });
  rtktest_SetInterrupt(3, 1, [&] { vl_Fiq = onInterruptStack(__builtin_frame_address(0)); }, true);
  rtktest_SpawnTask(9, 90, [&] {
    vl_Task = onInterruptStack(__builtin_frame_address(0));
    rtktest_Interrupt(1);
    rtktest_Interrupt(3);
  });
  EXPECT_FALSE(vl_Task);
  EXPECT_TRUE(vl_Irq);
  EXPECT_TRUE(vl_Nested);
  EXPECT_TRUE(vl_Fiq);
}

// Runs as the idle task and reports through the exit status: 3 if task number, stack and IRQ mask
// are all right, otherwise 1. It ends the process at once, so nothing has to return across the
// replaced stack.
void idleEntry() {
  const u8* pl_Frame = static_cast<const u8*>(__builtin_frame_address(0));
  const u8* pl_Low = rtktest_StackLow(0);
  bool vl_OnStack = pl_Frame > pl_Low && pl_Frame < pl_Low + rtktest_StackBytes();
  bool vl_Masked = (hostcpu_GetStatus() & HOSTCPU_IRQ_MASK) != 0;
  std::_Exit(RtkCurrentTask() == 0 && vl_OnStack && vl_Masked ? 3 : 1);
}

// Sets up task 0 by hand and then jumps into it. The lowest byte is written as the guard, and the
// stack address handed over is the top, one past the last byte, as the stack grows down.
void enterIdleTask() {
  Rtk90_InitTasks();
  u8* pl_Low = rtktest_StackLow(0);
  pl_Low[0] = 0x55;
  t_rtk_TaskInit s_Init{};
  s_Init.rtkStartAdress = idleEntry;
  s_Init.rtkTaskStack = rtk_PtrToU32(pl_Low + rtktest_StackBytes());
  s_Init.rtkTaskStackSize = rtktest_StackBytes();
  s_Init.rtkTaskProcess = {0xFD, 0xFF};
  RtkInitTask(&s_Init);
  Rtk07_ActivateTask0(s_Init.rtkTaskStack, idleEntry);
}

TEST_F(SwitchTest, IdleTaskIsEnteredOnItsOwnStackWithIrqMasked) {
  // Runs in a child process, since activating task 0 gives up the stack of the caller.
  EXPECT_EXIT(enterIdleTask(), ::testing::ExitedWithCode(3), "");
}

// 254 is refused just like 34 even though its neighbour 255 is valid. The answer 0 also occurs for
// a destroyed guard, so the report with error 145 is what marks a bad number.
TEST_F(SwitchTest, UnusedStackRefusesBadTasks) {
  for (u8 vl_Task : {u8{34}, u8{254}}) {
    rtktest_ClearReports();
    EXPECT_EQ(Rtk50_10UnusedStack(vl_Task), 0u);
    EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(0, 50, 10, 145)));
  }
}

}  // namespace
