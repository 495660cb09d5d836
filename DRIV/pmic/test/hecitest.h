// Chip-interface fixture: the bus fixture with HECI running in task 22.
#pragma once

#include "heci.h"
#include "hi2ctest.h"

namespace hecitest {

using namespace hi2ctest;

class ChipTest : public BusTest {
 protected:
  void SetUp() override {
    BusTest::SetUp();
    rtktest_HostProcess(PROCESS_HECI, s_heci_Idle);
    u8 vl_Instance = 0;
    Rtk05_3CreateProcessInstance(PROCESS_HECI, &vl_Instance);
    StartTask(22, 225, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(22)); });
  }
  // A client body in a task of its own (a finished test task cannot be
  // started again).
  void AsEnv(std::function<void()> vp_Body, u64 vp_Ns = 100 * MS) {
    static const u8 k_Tasks[] = {5, 6, 7, 8, 9, 10, 12, 13, 14, 16};
    ASSERT_LT(v_Next, sizeof k_Tasks);
    AsTask(k_Tasks[v_Next], std::move(vp_Body), vp_Ns, static_cast<u8>(150 - v_Next));
    ++v_Next;
  }
  u8 v_Next = 0;
};

}  // namespace hecitest
