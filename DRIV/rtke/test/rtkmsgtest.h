// Test set-up for mailboxes, the engine and timers, on the shared kernel
// fixture: pools, timers, mailboxes and the process table as the kernel
// start leaves them, on the fixture's descriptors (rtktest_RouteProcesses);
// the test itself is task 0.
#pragma once

#include <functional>
#include <vector>

#include "rtkmsg.h"
#include "rtkpool.h"
#include "rtkproc.h"
#include "rtktest.h"
#include "rtktestcore.h"
#include "rtktimer.h"

namespace rtkmsgtest {

constexpr u32 Triple(u32 vp_File, u32 vp_Function, u32 vp_Error) {
  return vp_File << 16 | vp_Function << 8 | vp_Error;
}
inline u32 TripleOf(const t_rtktest_Report& r) { return r.v_Code & 0xFFFFFF; }
inline const std::vector<t_rtktest_Report>& Errors() { return rtktest_Reports(); }

inline std::vector<u32> ErrorTriples() {
  std::vector<u32> v;
  for (const t_rtktest_Report& r : Errors()) v.push_back(TripleOf(r));
  return v;
}

class KernelTest : public RtkTest {
 protected:
  void SetUp() override {
    RtkTest::SetUp();
    ASSERT_EQ(Rtk50_0StartPools(), RTK_OK);
    Rtk8_InitTimers(a_TimDescTable);
    v_MbxMsgCountingEnabled = 1;
    for (u8 t = 1; t < RTK_NB_TASK; ++t) RtkInitMailBox(t);
    rtktest_RouteProcesses();
    p_RtkProcessTracePoint1 = nullptr;
    p_RtkProcessTracePoint2 = nullptr;
  }

  // Creates and starts a test task: a more urgent one runs at once.
  static void StartTask(u8 vp_Id, u8 vp_Prio, std::function<void()> pp_Body) {
    ASSERT_EQ(rtktest_SpawnTask(vp_Id, vp_Prio, std::move(pp_Body)), RTK_OK);
  }

  // A kernel tick as the frame interrupt gives it: expiries switch tasks
  // only when the tick ends.
  static void Tick(u32 vp_Count = 1) {
    for (u32 i = 0; i < vp_Count; ++i) {
      RtkEnterRegion();
      Rtk8_TimerHandler();
      RtkLeaveRegion();
    }
  }

  // A message of vp_Length bytes (header included) from the pools.
  static t_MsgHeader* NewMsg(u16 vp_Length = sizeof(t_MsgHeader)) {
    return static_cast<t_MsgHeader*>(RtkGetMemory(vp_Length));
  }
};

}  // namespace rtkmsgtest
