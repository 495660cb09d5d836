// Sending, dispatching and timers take nothing from the C++ heap: every
// allocation of this test program is counted.
#include <atomic>
#include <cstdlib>
#include <new>

#include "rtkmsgtest.h"

namespace {
// Runs from program start, so a test must compare two readings instead of expecting zero.
std::atomic<u64> gv_HeapAllocations;
}  // namespace

// Replaces the global operator for the whole program. malloc may return null for size 0, which
// would look like exhaustion and abort, so one byte is asked for instead.
void* operator new(size_t vp_Size) {
  ++gv_HeapAllocations;
  if (void* p = std::malloc(vp_Size ? vp_Size : 1)) return p;
  std::abort();
}
// Goes through the single-object form, so an array allocation is counted once.
void* operator new[](size_t vp_Size) { return operator new(vp_Size); }
// Memory comes from malloc above, so every form of delete has to hand it to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

using namespace rtkmsgtest;

enum : u8 { TASK = 12, PRIO = 130 };

u32 gv_Handled;
const t_OperationDescriptor* Count(t_RtkObject*) {
  ++gv_Handled;
  return nullptr;
}
const t_OperationType ka_Defer[] = {0x0002, RTK_OP_LIST_END};
// Declared ahead because the two tables point at each other.
extern const t_OperationDescriptor ka_Waiting[], ka_Open[];
// Operation 0x0002 is put aside here, 0x0003 leads to ka_Open, and 0x0004 leads from there back to
// this table. The default entries count anything else and stay in the same table.
const t_OperationDescriptor ka_Waiting[] = {
    {{.p_OpTypeToMemorize = ka_Defer}, nullptr, RTK_OP_SAVE},
    {{Count}, ka_Open, 0x0003},
    {{Count}, nullptr, RTK_OP_DEFAULT},
};
const t_OperationDescriptor ka_Open[] = {
    {{Count}, ka_Waiting, 0x0004},
    {{Count}, nullptr, RTK_OP_DEFAULT},
};
t_FsmCtx gs_Ctx;
const t_ProcessDescriptor ka_Process[] = {{{.p_FsmPointer = &gs_Ctx}, ka_Waiting, RTK_PROCESS_FSM, PROCESS_FMM}};
const t_TaskDescriptor ks_Desc = {ka_Process, TASK, TASK, 1};

class HeapTest : public KernelTest {};

TEST_F(HeapTest, HotPathsTakeNothingFromTheHeap) {
  gs_Ctx = {};
  gv_Handled = 0;
  s_ProcessImplementationTable[PROCESS_FMM] = {&ks_Desc, 0};
  u8 vl_Instance;
  ASSERT_EQ(Rtk05_3CreateProcessInstance(PROCESS_FMM, &vl_Instance), RTK_OK);
  StartTask(TASK, PRIO, [] { Rtk05_1RunProcess(&ks_Desc); });
  const t_ProcessIdentity vl_To = rtk_MakeIdentity(0, PROCESS_FMM);

  // Read after the setup, so what the fixture and the task start allocate is left out.
  const u64 vl_Before = gv_HeapAllocations;
  for (int i = 0; i < 50; ++i) {
    Rtk05_2SendMsgToProcess(0, vl_To, 0x0001, NewMsg(24));
    Rtk05_5SendMsgPrioToProcess(0, vl_To, 0x0002, NewMsg(24));  // deferred
    RtkStartTimer(rtk_TimerIdentity(0, PROCESS_FMM, 0x0005), TASK, 1, RTK_TIMER_ONE_SHOT, 0);
    RtkStartTimer(rtk_TimerIdentity(0, PROCESS_FMM, 0x0006), TASK, 30, RTK_TIMER_PERIODIC, 0);
    // The one-shot timer of duration 1 expires on the second tick; the periodic one of 30 is
    // stopped before it can expire.
    Tick(2);
    RtkStopTimer(rtk_TimerIdentity(0, PROCESS_FMM, 0x0006));
    Rtk05_2SendMsgToProcess(0, vl_To, 0x0003, NewMsg(24));  // restores the deferred one
    Rtk05_2SendMsgToProcess(0, vl_To, 0x0004, NewMsg(24));
    RtkSetEvent(TASK, 2);
  }
  EXPECT_EQ(gv_HeapAllocations - vl_Before, 0u);
  // Six per round: the four messages, the deferred one included, the one-shot timer and the user
  // event.
  EXPECT_EQ(gv_Handled, 50u * 6);
  EXPECT_EQ(a_PoolDescTable[2].v_NeededClusters, 1);  // the instance only
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
