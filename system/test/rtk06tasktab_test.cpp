// The system's task table: every process in its task at its index (the
// layout the kernel fixture routes by), and the process table built from it.
#include <cstring>

#include "l1smsg.h"
#include "rtk06built.h"
#include "rtk06tasktab.h"
#include "rtkmsgtest.h"
#include "rtkpool.h"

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
    for (t_FsmCtx* c : {&s_PROCESS_MIS, &s_PROCESS_RR, &s_PROCESS_RLU, &s_PROCESS_RLD}) *c = {};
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

// Until RLC is built, RLD's place gives back the block records that
// layer 1's reports hand it: one of a PCCCH block, as many of received PDCH
// blocks as the count's low byte says (at most four); a report too short
// for its record frees nothing.
#if RTK_PENDING_RLD(1) + 0
TEST_F(TaskTableTest, RldPlaceholderGivesBackTheBlockRecordsOfLayer1) {
  u8 vl_Instance;
  ASSERT_EQ(Rtk05_3CreateProcessInstance(PROCESS_RLD, &vl_Instance), RTK_OK);
  StartTask(4, 170, [] { Rtk05_1RunProcess(&TaskDesc4); });
  auto held = [] {
    u32 n = 0;
    for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
    return n;
  };
  auto block = [] { return rtk_PtrToU32(RtkGetMemory(sizeof(t_pdu_block))); };
  auto send = [](t_OperationType op, u16 length, const t_l1s_Msg& body) {
    auto* m = static_cast<t_l1s_Msg*>(RtkGetMemory(sizeof(t_l1s_Msg)));
    std::memcpy(m, &body, sizeof body);
    m->s_Header.s_FsmHeader.v_Length = length;
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_L1S), rtk_MakeIdentity(0, PROCESS_RLD), op,
                            &m->s_Header.s_FsmHeader);
  };
  const u32 vl_Before = held();
  struct Case {
    const char* what;
    t_OperationType op;
    u16 length;
    u16 count;       // PDCH: the report's count word
    u8 records;      // records handed over
    u32 kept;        // records still held after the report
  };
  const Case ka_Cases[] = {
      {"PCCCH block", MP_pack_rx_PCCCH_ind, 24, 0, 1, 0},
      {"four PDCH blocks", MP_pack_rx_PDCH_ind, 68, 4, 4, 0},
      {"count in the low byte", MP_pack_rx_PDCH_ind, 68, 0x0102, 2, 0},
      {"a count above four", MP_pack_rx_PDCH_ind, 68, 9, 4, 0},
      {"bad and empty entries", MP_pack_rx_PDCH_ind, 68, 3, 2, 0},
      {"a short PCCCH report", MP_pack_rx_PCCCH_ind, 20, 0, 1, 1},
      {"a short PDCH report", MP_pack_rx_PDCH_ind, 40, 1, 1, 1},
  };
  for (const Case& c : ka_Cases) {
    SCOPED_TRACE(c.what);
    t_l1s_Msg b{};
    std::vector<u32> records;
    if (c.op == MP_pack_rx_PCCCH_ind) {
      records.push_back(b.pack_rx_PCCCH_ind.pdu_down.pdu_block = block());
    } else {
      b.pack_rx_PDCH_ind.pdu_received.length = c.count;
      // "bad and empty entries": the first holds none, the others one each.
      const u8 vl_First = c.count == 3 ? 1 : 0;
      for (u8 k = vl_First; k < c.records + vl_First; ++k) {
        t_pdu_down& d = b.pack_rx_PDCH_ind.pdu_received.pdu_down_array[k].pdu_down;
        d.tfi_bfi = k & 1;
        records.push_back(d.pdu_block = block());
      }
    }
    ASSERT_EQ(held(), vl_Before + records.size());
    send(c.op, c.length, b);
    EXPECT_EQ(held(), vl_Before + c.kept);
    if (c.kept)
      for (u32 r : records) RtkReleaseMemory(rtk_U32ToPtr<void>(r));
    ASSERT_EQ(held(), vl_Before);
  }
  EXPECT_TRUE(Errors().empty());
}
#endif

}  // namespace
