// Process names, identities and the kernel's operations on the process table.
#include <cstring>

#include "rtkmsgtest.h"

namespace {

using namespace rtkmsgtest;

// The name table is not limited by v_NbProcessInSys: entry 128 has a name although the system
// counts only 88 processes.
TEST(ProcessTable, Names) {
  EXPECT_STREQ(a_ProcessNames[PROCESS_L1A], "PROCESS_L1A");
  EXPECT_STREQ(a_ProcessNames[PROCESS_SPO_N], "PROCESS_SPO_N");
  EXPECT_STREQ(a_ProcessNames[PROCESS_TIPC], "PROCESS_TIPC");
  EXPECT_STREQ(a_ProcessNames[PROCESS_SL8003], "PROCESS_SL8003");
  EXPECT_STREQ(a_ProcessNames[PROCESS_FMM_V2], "PROCESS_FMM_V2");
  EXPECT_STREQ(a_ProcessNames[128], "PROCESS_TATSC_VIRTUAL");
  EXPECT_EQ(v_NbProcessInSys, 88);
}

// An identity is one 16-bit word with the instance in the high byte and the process name in the
// low byte. So 0x0210 splits into 2 and 0x10, and instance 7 with PROCESS_TIPC (0x57) gives
// 0x0757.
TEST(ProcessTable, IdentityByteView) {
  t_ProcessIdentityFields f = rtk_IdentityFields(0x0210);
  EXPECT_EQ(f.v_FsmInstance, 2);
  EXPECT_EQ(f.v_ProcessName, 0x10);
  EXPECT_EQ(rtk_FieldsIdentity({0xFD, 0xFF}), 0xFDFF);
  EXPECT_EQ(rtk_MakeIdentity(7, PROCESS_TIPC), 0x0757);
}
class ProcessTableTest : public KernelTest {};

// A process can have a name and still lie outside the implementation table, as PROCESS_SL8003
// does. Either argument of a replacement may be the bad one, and the comparison shows the entry of
// PROCESS_RR was left alone.
TEST_F(ProcessTableTest, ProcessesOutsideTheTableAreRefused) {
  const t_ProcessTaskSpecification sl_Before = s_ProcessImplementationTable[PROCESS_RR];
  EXPECT_EQ(Rtk06_2ReplaceProcess(PROCESS_RR, PROCESS_SL8003), 1);
  EXPECT_EQ(Rtk06_2ReplaceProcess(PROCESS_SL8003, PROCESS_RR), 1);
  // The refusal answers 0, which is also the idle task's number, so only the report tells the two
  // apart.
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
  // Has to be written between creation and start, because the body reads it as soon as
  // RtkStartTask runs it.
  a_TaskDescTable[1].s_CurrentProcess = {0, PROCESS_L1A};  // as the task table creates it
  RtkStartTask(1);
  // Only the task body clears the flag, so this also proves that the body ran to that point.
  EXPECT_EQ(v_RtkInitFlag, 0);

  // Static, so that the handler, a lambda without captures, can write it.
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
