// Kernel test fixture. The test's own thread is task 0, the idle task:
// whenever the test body runs, every other task waits (or is suspended).
//
//   class MyTest : public RtkTest {};
//   TEST_F(MyTest, X) {
//     rtktest_CreateTask(5, 150, [] { ...body in task 5... });
//     RtkStartTask(5);            // task 5 runs now, until it waits
//     rtktest_RunFor(10'000'000); // idle: let virtual time run for 10 ms
//     EXPECT_TRUE(rtktest_Reported(1, 0x05280143));
//   }
//
// A task body that returns parks its task for good (it never runs again).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "rtkcore.h"

struct t_rtktest_Report {
  u32 v_Blocking;
  u32 v_Code;
};

// Fresh processor and kernel core: tasks, semaphores, envelopes, interrupt
// entry; recording error hook; IRQ and FIQ unmasked in task 0.
void rtktest_Setup();
// Creates task vp_Id (1..33) with a priority and a body, on a test stack;
// not started. Returns the result of RtkInitTask.
u8 rtktest_CreateTask(u8 vp_Id, u8 vp_Prio, std::function<void()> vp_Body);
// Creates and starts it.
u8 rtktest_SpawnTask(u8 vp_Id, u8 vp_Prio, std::function<void()> vp_Body);
// The idle task's loop: waits for interrupts while virtual time advances
// by at most vp_Ns (stops early when nothing can happen any more).
void rtktest_RunFor(u64 vp_Ns);
// Idles until no event and no interrupt is left.
void rtktest_RunUntilIdle();

// Interrupt line vp_Line (0..31) of a level (1..15) runs vp_Handler in
// interrupt context; an FIQ line does not go through the kernel's entry.
void rtktest_SetInterrupt(u8 vp_Line, u8 vp_Level, std::function<void()> vp_Handler,
                          bool vp_Fiq = false);
// Raises the line and reaches a delivery point: the interrupt is taken at
// once when the running context allows it.
void rtktest_Interrupt(u8 vp_Line);

// Error reports seen by the recording hook since the set-up.
const std::vector<t_rtktest_Report>& rtktest_Reports();
bool rtktest_Reported(u32 vp_Blocking, u32 vp_Code);
void rtktest_ClearReports();
// Code of a kernel error raised from task vp_Task (0xFF: interrupt).
constexpr u32 rtktest_Code(u32 vp_Task, u32 vp_File, u32 vp_Function, u32 vp_Error) {
  return vp_Task << 24 | vp_File << 16 | vp_Function << 8 | vp_Error;
}

// The lowest usable byte and size of a test task's stack.
u8* rtktest_StackLow(u8 vp_Id);
u32 rtktest_StackBytes();

class RtkTest : public ::testing::Test {
 protected:
  void SetUp() override { rtktest_Setup(); }
};
