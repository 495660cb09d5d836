// Bus test fixture: the kernel fixture with the I2C stand-in and the power
// chip, the driver's interrupt lines, a frame interrupt that gives the
// kernel tick, and the HI2C process running in task 21.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "bustest.h"
#include "din3gd.h"
#include "hi2c.h"
#include "hostcpu.h"
#include "hosti2c.h"
#include "hostpmic.h"
#include "rtkmsgtest.h"

namespace hi2ctest {

constexpr u64 FRAME_NS = 4615385;
constexpr u64 MS = 1000000;
enum : u8 { LINE_FRAME = 14 };

inline u32 g_Frames;
inline void FrameEvent(void*) {
  hostcpu_RaiseLine(LINE_FRAME);
  hostcpu_ScheduleIn(FRAME_NS, FrameEvent, nullptr);
}

inline bool Reported(u8 vp_Level, u32 vp_Code) {
  for (u32 i = 0; i < din3_GdReportCount(); ++i) {
    const t_din_GdReport r = din3_GdReport(i);
    if (r.v_Level == vp_Level && r.v_Code == vp_Code) return true;
  }
  return false;
}

class BusTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    hosti2c_Reset();
    hostpmic_Reset();
    bustest_AttachProcessor();
    ASSERT_TRUE(hosti2c_AttachBus());
    din3_GdClearReports();
    for (u8 s = 1; s < RTK_NB_SEM; ++s) RtkInitSem(s, 0, 1);
    rtktest_SetInterrupt(HOSTI2C_LINE_STATUS, 5, hi2c2_7InterruptTreatment);
    rtktest_SetInterrupt(HOSTI2C_LINE_DMA, 5, hi2c2_8DmaInterruptTreatment);
    g_Frames = 0;
    rtktest_SetInterrupt(LINE_FRAME, 6, [] {
      if (++g_Frames % 2 == 0) Rtk8_TimerHandler();
    });
    hostcpu_ScheduleIn(FRAME_NS, FrameEvent, nullptr);
    // The environment's start selects the fast bit rate.
    hosti2c_Write8(HOSTI2C_CONTROL, 0x80);
    rtktest_HostProcess(PROCESS_HI2C, s_hi2c_Idle);
    hi2c0_0InitProcess();
    StartTask(21, 228, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(21)); });
  }

  // Runs vp_Body as a task below the drivers and lets virtual time pass.
  static void AsTask(u8 vp_Task, std::function<void()> vp_Body, u64 vp_Ns = 100 * MS, u8 vp_Prio = 150) {
    StartTask(vp_Task, vp_Prio, std::move(vp_Body));
    rtktest_RunFor(vp_Ns);
  }
};

// A device that records what it is asked.
struct Recorder : hosti2c_Slave {
  std::vector<u8> written;
  std::vector<bool> acks;  // acknowledge of each byte read
  u8 next = 0x40;
  u32 addressed = 0;
  bool Address(bool) override {
    ++addressed;
    return true;
  }
  bool Write(u8 b) override {
    written.push_back(b);
    return true;
  }
  u8 Read(bool vp_Ack) override {
    acks.push_back(vp_Ack);
    return next++;
  }
  void Stop() override {}
};

}  // namespace hi2ctest
