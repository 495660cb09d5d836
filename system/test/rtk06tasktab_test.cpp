// The system's task table: every process in its task at its index (the
// layout the kernel fixture routes by), and the process table built from it.
#include "rtk06tasktab.h"
#include "rtkmsgtest.h"

namespace {

using namespace rtkmsgtest;

bool IsFunctionProcess(u8 vp_Process) {
  return vp_Process == PROCESS_DKBD || vp_Process == PROCESS_FVMI || vp_Process == PROCESS_DNR ||
         vp_Process == PROCESS_TD_PC;
}

TEST(ProcessTable, EveryHostedProcessMapsToItsTaskAndIndex) {
  ASSERT_EQ(Rtk06_1CreateRamProcessTable(), RTK_OK);
  for (u8 t = 1; t < RTK_NB_TASK; ++t) {
    for (u8 p = ka_rtktest_FirstProcess[t]; p < ka_rtktest_FirstProcess[t + 1]; ++p) {
      const t_ProcessTaskSpecification& e = s_ProcessImplementationTable[p];
      const u8 vl_Index = static_cast<u8>(p - ka_rtktest_FirstProcess[t]);
      ASSERT_NE(e.p_TaskDescriptors, nullptr) << int(p);
      EXPECT_EQ(e.p_TaskDescriptors->s_TaskNumber, t) << int(p);
      EXPECT_EQ(e.p_TaskDescriptors->s_TaskMbx_id, t) << int(p);
      EXPECT_EQ(e.v_ProcessNumberInTask, vl_Index) << int(p);
      EXPECT_EQ(Rtk06_3DetermineTaskNumber(p), t) << int(p);
      EXPECT_EQ(rtktest_TaskOf(p), t) << int(p);
      if (rtktest_OwnLoop(t)) {
        EXPECT_EQ(e.p_TaskDescriptors->p_AllProcessDescriptors, nullptr);
        continue;
      }
      ASSERT_LT(vl_Index, e.p_TaskDescriptors->v_NbProcessDescriptors) << int(p);
      const t_ProcessDescriptor& d = e.p_TaskDescriptors->p_AllProcessDescriptors[vl_Index];
      EXPECT_EQ(d.v_ProcessName, p);
      if (IsFunctionProcess(p)) {
        EXPECT_EQ(d.v_ProcessType, RTK_PROCESS_FUNCTION) << int(p);
        EXPECT_NE(d.u_PtrProcess.p_CFunction, nullptr) << int(p);
      } else {
        EXPECT_EQ(d.v_ProcessType, RTK_PROCESS_FSM) << int(p);
        EXPECT_NE(d.u_PtrProcess.p_FsmPointer, nullptr) << int(p);
        ASSERT_NE(d.v_InitialState, nullptr) << int(p);
      }
    }
  }
  EXPECT_EQ(s_ProcessImplementationTable[PROCESS_KDT].p_TaskDescriptors, &TaskDesc17);
  EXPECT_EQ(TaskDesc17.p_AllProcessDescriptors[4].v_InitialState, s_mat_OFF);
  EXPECT_EQ(TaskDesc14.v_NbProcessDescriptors, 13);
}

class TaskTableTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    ASSERT_EQ(Rtk06_1CreateRamProcessTable(), RTK_OK);
    for (t_FsmCtx* c : {&s_PROCESS_MIS, &s_PROCESS_RR}) *c = {};
  }
};

TEST_F(TaskTableTest, ReplacedProcessIsRoutedToTheNewSlot) {
  // Task 8 as the task table has it: MIS in slot 1, its initial state only a
  // default row; the trace hook sees what its engine dispatches.
  static t_ProcessIdentity s_Receiver;
  static int s_Dispatches;
  s_Dispatches = 0;
  p_RtkProcessTracePoint1 = [](t_RtkObject* o) {
    s_Receiver = o->u_ReceivedObj.p_MessageAddress->s_Receiver;
    ++s_Dispatches;
  };
  u8 vl_Instance;
  ASSERT_EQ(Rtk05_3CreateProcessInstance(PROCESS_MIS, &vl_Instance), RTK_OK);
  StartTask(8, 170, [] { Rtk05_1RunProcess(&TaskDesc8); });

  ASSERT_EQ(Rtk06_2ReplaceProcess(PROCESS_RR, PROCESS_MIS), RTK_OK);
  EXPECT_EQ(Rtk06_3DetermineTaskNumber(PROCESS_RR), 8);
  RtkEnterRegion();
  Rtk05_2SendMsgToProcess(0, rtk_MakeIdentity(0, PROCESS_RR), 0x0301, NewMsg());
  EXPECT_EQ(RtkNumberMsgInMailBox(3, RTK_COUNT_NORMAL), 0);
  EXPECT_EQ(RtkNumberMsgInMailBox(8, RTK_COUNT_NORMAL), 1);
  RtkLeaveRegion();
  EXPECT_EQ(s_Dispatches, 1);
  EXPECT_EQ(s_Receiver, rtk_MakeIdentity(0, PROCESS_RR));
  EXPECT_EQ(s_PROCESS_MIS.v_RunningInstance_id, 0);
  EXPECT_EQ(s_PROCESS_MIS.p_ActiveState, s_mis_Init);
  EXPECT_EQ(a_PoolDescTable[0].v_NeededClusters, 0);  // released after dispatch
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
