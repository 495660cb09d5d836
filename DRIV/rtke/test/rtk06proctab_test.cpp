// Process names, the task table's process arrays and the process table.
#include <cstring>

#include "rtk06tasktab.h"
#include "rtkmsgtest.h"

namespace {

using namespace rtkmsgtest;

// First process of each task that hosts processes, in process order.
struct Range {
  u8 v_FirstProcess;
  u8 v_Task;
};
constexpr Range kRanges[] = {
    {0, 1},   {1, 2},   {2, 3},   {6, 4},   {9, 5},   {14, 6},  {16, 7},  {18, 8},  {21, 9},
    {28, 10}, {29, 11}, {35, 12}, {37, 13}, {38, 14}, {51, 15}, {56, 16}, {58, 17}, {64, 18},
    {65, 19}, {66, 20}, {68, 21}, {69, 22}, {70, 23}, {72, 24}, {73, 25}, {75, 26}, {77, 27},
    {79, 28}, {80, 29}, {81, 30}, {82, 31}, {86, 32}, {87, 33}, {88, 0}};

bool IsFunctionProcess(u8 vp_Process) {
  return vp_Process == PROCESS_DKBD || vp_Process == PROCESS_FVMI || vp_Process == PROCESS_DNR ||
         vp_Process == PROCESS_TD_PC;
}

TEST(ProcessTable, EveryHostedProcessMapsToItsTaskAndIndex) {
  ASSERT_EQ(Rtk06_1CreateRamProcessTable(), RTK_OK);
  for (size_t r = 0; r + 1 < std::size(kRanges); ++r) {
    for (u8 p = kRanges[r].v_FirstProcess; p < kRanges[r + 1].v_FirstProcess; ++p) {
      const t_ProcessTaskSpecification& e = s_ProcessImplementationTable[p];
      const u8 vl_Index = static_cast<u8>(p - kRanges[r].v_FirstProcess);
      ASSERT_NE(e.p_TaskDescriptors, nullptr) << int(p);
      EXPECT_EQ(e.p_TaskDescriptors->s_TaskNumber, kRanges[r].v_Task) << int(p);
      EXPECT_EQ(e.p_TaskDescriptors->s_TaskMbx_id, kRanges[r].v_Task) << int(p);
      EXPECT_EQ(e.v_ProcessNumberInTask, vl_Index) << int(p);
      EXPECT_EQ(Rtk06_3DetermineTaskNumber(p), kRanges[r].v_Task) << int(p);
      if (p == PROCESS_L1A || p == PROCESS_PPP || p == PROCESS_FSS) {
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

TEST(ProcessTable, Names) {
  EXPECT_STREQ(a_ProcessNames[PROCESS_L1A], "PROCESS_L1A");
  EXPECT_STREQ(a_ProcessNames[PROCESS_SPO_N], "PROCESS_SPO_N");
  EXPECT_STREQ(a_ProcessNames[PROCESS_TIPC], "PROCESS_TIPC");
  EXPECT_STREQ(a_ProcessNames[PROCESS_SL8003], "PROCESS_SL8003");
  EXPECT_STREQ(a_ProcessNames[PROCESS_FMM_V2], "PROCESS_FMM_V2");
  EXPECT_STREQ(a_ProcessNames[128], "PROCESS_TATSC_VIRTUAL");
  EXPECT_EQ(v_NbProcessInSys, 88);
}

TEST(ProcessTable, IdentityByteView) {
  t_ProcessIdentityFields f = rtk_IdentityFields(0x0210);
  EXPECT_EQ(f.v_FsmInstance, 2);
  EXPECT_EQ(f.v_ProcessName, 0x10);
  EXPECT_EQ(rtk_FieldsIdentity({0xFD, 0xFF}), 0xFDFF);
  EXPECT_EQ(rtk_MakeIdentity(7, PROCESS_TIPC), 0x0757);
}

class ProcessTableTest : public KernelTest {};

TEST_F(ProcessTableTest, ReplacedProcessIsRoutedToTheNewSlot) {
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

TEST_F(ProcessTableTest, ProcessesOutsideTheTableAreRefused) {
  const t_ProcessTaskSpecification sl_Before = s_ProcessImplementationTable[PROCESS_RR];
  EXPECT_EQ(Rtk06_2ReplaceProcess(PROCESS_RR, PROCESS_SL8003), 1);
  EXPECT_EQ(Rtk06_2ReplaceProcess(PROCESS_SL8003, PROCESS_RR), 1);
  EXPECT_EQ(Rtk06_3DetermineTaskNumber(PROCESS_SL8003), 0);
  EXPECT_EQ(ErrorTriples(), (std::vector<u32>{Triple(6, 2, 1), Triple(6, 2, 1), Triple(6, 3, 1)}));
  EXPECT_EQ(std::memcmp(&sl_Before, &s_ProcessImplementationTable[PROCESS_RR], sizeof sl_Before), 0);
}

TEST_F(ProcessTableTest, CurrentProcessIdentityByContext) {
  t_ProcessIdentityFields f{};
  Rtk05_12GetCurrentProcessIdentity(&f);  // task 0, as the kernel start left it
  EXPECT_EQ(rtk_FieldsIdentity(f), 0xFDFF);

  v_RtkInitFlag = 1;
  ASSERT_EQ(rtktest_CreateTask(1, 240, [] {
    t_ProcessIdentityFields sl_F{};
    Rtk05_12GetCurrentProcessIdentity(&sl_F);
    EXPECT_EQ(rtk_FieldsIdentity(sl_F), 0xFDFF);  // the kernel start is running
    v_RtkInitFlag = 0;
    Rtk05_12GetCurrentProcessIdentity(&sl_F);
    EXPECT_EQ(rtk_FieldsIdentity(sl_F), 0x0000);  // the layer-1 task's own identity
  }), RTK_OK);
  a_TaskDescTable[1].s_CurrentProcess = {0, PROCESS_L1A};  // as the task table creates it
  RtkStartTask(1);
  EXPECT_EQ(v_RtkInitFlag, 0);

  static t_ProcessIdentity s_InInterrupt;
  rtktest_SetInterrupt(4, 3, [] {
    t_ProcessIdentityFields sl_F{};
    Rtk05_12GetCurrentProcessIdentity(&sl_F);
    s_InInterrupt = rtk_FieldsIdentity(sl_F);
  });
  rtktest_Interrupt(4);
  EXPECT_EQ(s_InInterrupt, 0xFEFF);
}

}  // namespace
