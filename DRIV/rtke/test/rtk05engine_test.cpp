// The engine as processes see it: a test task hosting three table-driven
// processes (the process table entries of MM, GMM and HSMC are redirected
// to it) and one function process.
#include "rtkmsgtest.h"

namespace {

using namespace rtkmsgtest;

enum : u8 { TASK = 7, PRIO = 180 };
enum : u8 { P0 = PROCESS_MM, P1 = PROCESS_GMM, P2 = PROCESS_HSMC, PF = PROCESS_SAP };

// Holds copies of what a handler saw, because the message may already be released and the object
// reused by the time a test looks at it.
struct Seen {
  u8 v_Process;
  u8 v_Instance;
  t_OperationType v_Op;
  u8 v_Type;
  u16 v_UserEvent;
  u32 v_UserData;
  u32 v_PendingAfterClear;
  t_ProcessIdentity v_Receiver;
};
std::vector<Seen> g_Seen;
// Stays set until a test changes it, so later handler calls return it too. It matters only for
// rows with RTK_STATE_FROM_HANDLER; other rows ignore it.
const t_OperationDescriptor* g_Return;  // what the recording handlers return

t_OperationType OpOf(const t_RtkObject* pp_O) {
  switch (pp_O->v_TypeOfObj) {
    case RTK_OBJ_MESSAGE: return pp_O->u_ReceivedObj.p_MessageAddress->v_OperationType;
    // The cast keeps the low 16 bits of the timer identity, which are the operation type:
    // 0x00107003 gives 0x7003.
    case RTK_OBJ_TIMER: return static_cast<t_OperationType>(pp_O->u_ReceivedObj.v_TimerID);
    default: return RTK_OP_USER_EVENT;
  }
}

// The identity is asked from the kernel and not read from the message, so the tests also check
// that the engine records the running process before it calls the handler.
const t_OperationDescriptor* Record(t_RtkObject* pp_O) {
  t_ProcessIdentityFields sl_Id;
  Rtk05_12GetCurrentProcessIdentity(&sl_Id);
  Seen s{};
  s.v_Process = sl_Id.v_ProcessName;
  s.v_Instance = sl_Id.v_FsmInstance;
  s.v_Op = OpOf(pp_O);
  s.v_Type = pp_O->v_TypeOfObj;
  s.v_UserEvent = pp_O->v_TypeOfObj == RTK_OBJ_USER_EVENT ? pp_O->u_ReceivedObj.v_UserEvent : 0;
  s.v_UserData = pp_O->v_UserData;
  // Read while the handler runs, so it shows which user event bits the engine left pending after
  // clearing those of this process.
  s.v_PendingAfterClear = a_TaskDescTable[TASK].v_Set_Event & RTK_EVENT_USER_MASK;
  s.v_Receiver = pp_O->v_TypeOfObj == RTK_OBJ_MESSAGE ? pp_O->u_ReceivedObj.p_MessageAddress->s_Receiver : 0;
  g_Seen.push_back(s);
  return g_Return;
}

std::vector<t_OperationType> Ops() {
  std::vector<t_OperationType> v;
  for (const Seen& s : g_Seen) v.push_back(s.v_Op);
  return v;
}

// ---- State tables ----------------------------------------------------------

extern const t_OperationDescriptor S_Idle[], S_Busy[], S_Shared[], S_Done[];
const t_OperationType kDeferList[] = {0x1234, RTK_OP_LIST_END};

// Idle: defers 0x1234, handles 0x1235 in place, 0x2000 moves to Busy and
// 0x2001 to Done,
// 0x0010 has no next state, 0x0011 takes the handler's result, events and
// the rest are recorded.
const t_OperationDescriptor S_Idle[] = {
    {{.p_OpTypeToMemorize = kDeferList}, nullptr, RTK_OP_SAVE},
    {{Record}, nullptr, 0x1235},
    {{Record}, S_Busy, 0x2000},
    {{Record}, S_Done, 0x2001},
    {{Record}, nullptr, 0x0010},
    {{Record}, RTK_STATE_FROM_HANDLER, 0x0011},
    {{nullptr}, S_Done, 0x0012},
    {{Record}, nullptr, RTK_OP_DEFAULT},
};
// Has no rows of its own besides the link to S_Shared. While the shared rows are searched the
// active state stays S_Busy, which is what the state queries must report.
const t_OperationDescriptor S_Busy[] = {
    {{nullptr}, S_Shared, RTK_OP_CONTINUE},
};
// A tail shared by several states.
const t_OperationDescriptor S_Shared[] = {
    {{Record}, RTK_STATE_FROM_HANDLER, 0x3000},
    {{.p_OpTypeToMemorize = nullptr}, nullptr, RTK_OP_SAVE},
    {{Record}, nullptr, RTK_OP_DEFAULT},
};
const t_OperationDescriptor S_Done[] = {
    {{Record}, nullptr, RTK_OP_DEFAULT},
};

t_FsmCtx g_Ctx[3];
const t_OperationDescriptor* FunctionProcess(t_RtkObject* pp_O) { return Record(pp_O); }

// The position in this array is the process number within the task, used by the table entries in
// SetUp and for sharing out user events. The last entry borrows context 0 but has type 2, neither
// function nor state machine, to provoke the unknown-type errors.
const t_ProcessDescriptor g_Processes[] = {
    {{.p_FsmPointer = &g_Ctx[0]}, S_Idle, RTK_PROCESS_FSM, P0},
    {{.p_FsmPointer = &g_Ctx[1]}, S_Idle, RTK_PROCESS_FSM, P1},
    {{.p_FsmPointer = &g_Ctx[2]}, S_Idle, RTK_PROCESS_FSM, P2},
    {{.p_CFunction = FunctionProcess}, nullptr, RTK_PROCESS_FUNCTION, PF},
    {{.p_FsmPointer = &g_Ctx[0]}, S_Idle, 2, PROCESS_SS},  // wrong type
};
// Task 7 also uses mailbox 7. The count must match the five entries of g_Processes.
const t_TaskDescriptor g_Desc = {g_Processes, TASK, TASK, 5};
// Stays 0 while the engine runs and takes its result when it ends, so the tests of fatal errors
// can read the cause here.
u16 g_EngineResult;

class EngineTest : public KernelTest {
 protected:
  // The table entries are redirected after the base set-up, so they replace whatever it put there.
  // The contexts outlive a test and are cleared so that no instance list from the previous one
  // remains.
  void SetUp() override {
    KernelTest::SetUp();
    g_Seen.clear();
    g_Return = nullptr;
    for (t_FsmCtx& c : g_Ctx) c = {};
    s_ProcessImplementationTable[P0] = {&g_Desc, 0};
    s_ProcessImplementationTable[P1] = {&g_Desc, 1};
    s_ProcessImplementationTable[P2] = {&g_Desc, 2};
    s_ProcessImplementationTable[PF] = {&g_Desc, 3};
    s_ProcessImplementationTable[PROCESS_SS] = {&g_Desc, 4};
    g_EngineResult = 0;
  }
  void StartEngine() {
    StartTask(TASK, PRIO, [] { g_EngineResult = Rtk05_1RunProcess(&g_Desc); });
  }
  // 0xAA is no valid instance number, so the second check proves that the operation wrote its
  // result. A failing ASSERT leaves only this helper, and the test itself goes on.
  static void Create(u8 vp_Process, u8 vp_Expected) {
    u8 vl_Got = 0xAA;
    ASSERT_EQ(Rtk05_3CreateProcessInstance(vp_Process, &vl_Got), RTK_OK);
    ASSERT_EQ(vl_Got, vp_Expected);
  }
  // The message belongs to the kernel after the call. Outside a region the engine has already
  // dealt with it when this returns, so tests check results at once and must set g_Return
  // beforehand.
  static void Send(u8 vp_Instance, u8 vp_Process, t_OperationType vp_Op) {
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_ENV), rtk_MakeIdentity(vp_Instance, vp_Process),
                            vp_Op, NewMsg());
  }
  static const t_OperationDescriptor* StateOf(u8 vp_Process, u8 vp_Instance) {
    const t_OperationDescriptor* pl_State = nullptr;
    EXPECT_EQ(Rtk05_13GetCurrentInstanceState(vp_Process, vp_Instance, &pl_State), RTK_OK);
    return pl_State;
  }
  // The test messages come from pool 0, so its count of held blocks shows whether a message was
  // released or is still kept.
  static u16 HeldBlocks() { return a_PoolDescTable[0].v_NeededClusters; }
};

TEST_F(EngineTest, DeferredMessageComesBackFirstAfterStateChange) {
  Create(P0, 0);
  StartEngine();
  Send(0, P0, 0x1234);  // deferred: no handler, not released
  EXPECT_TRUE(g_Seen.empty());
  EXPECT_EQ(RtkNumberMsgInMailBox(TASK, RTK_COUNT_SAVED), 1);
  Send(0, P0, 0x1235);  // passes the save row
  EXPECT_EQ(Ops(), (std::vector<t_OperationType>{0x1235}));
  EXPECT_EQ(StateOf(P0, 0), S_Idle);

  // The region holds the engine back until both messages are queued. Then 0x2001 changes the
  // state, which brings the deferred 0x1234 back in front of 0x4000, already waiting in the
  // mailbox.
  RtkEnterRegion();
  Send(0, P0, 0x2001);  // moves to Done
  Send(0, P0, 0x4000);  // arrives after the deferred one
  RtkLeaveRegion();
  EXPECT_EQ(Ops(), (std::vector<t_OperationType>{0x1235, 0x2001, 0x1234, 0x4000}));
  EXPECT_EQ(StateOf(P0, 0), S_Done);
  EXPECT_EQ(RtkNumberMsgInMailBox(TASK, RTK_COUNT_NORMAL | RTK_COUNT_SAVED), 0);
  EXPECT_EQ(HeldBlocks(), 0);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(EngineTest, ContinueRowAndNextStateFromHandler) {
  Create(P0, 0);
  StartEngine();
  Send(0, P0, 0x2000);
  ASSERT_EQ(StateOf(P0, 0), S_Busy);
  g_Return = S_Done;
  Send(0, P0, 0x3000);  // found through Busy's continue row
  EXPECT_EQ(StateOf(P0, 0), S_Done);
  EXPECT_EQ(Ops(), (std::vector<t_OperationType>{0x2000, 0x3000}));
}

TEST_F(EngineTest, StateStaysWhenNextStateIsNoneOrTheSameOrTheHandlerGivesNone) {
  Create(P0, 0);
  StartEngine();
  Send(0, P0, 0x1234);  // deferred
  g_Return = S_Done;
  Send(0, P0, 0x0010);  // row without next state: the handler's result is ignored
  EXPECT_EQ(StateOf(P0, 0), S_Idle);
  // Returning the current state does not count as a state change. Otherwise the deferred 0x1234
  // would come back here, which the saved count of 1 further down rules out.
  g_Return = S_Idle;
  Send(0, P0, 0x0011);  // handler returns the current state
  EXPECT_EQ(StateOf(P0, 0), S_Idle);
  g_Return = nullptr;
  Send(0, P0, 0x0011);  // handler returns none
  EXPECT_EQ(StateOf(P0, 0), S_Idle);
  EXPECT_EQ(RtkNumberMsgInMailBox(TASK, RTK_COUNT_SAVED), 1);  // still deferred
  // 0x0012 has no handler and so leaves no record. The list below therefore shows 0x1234 directly
  // after the second 0x0011, now handled in Done.
  Send(0, P0, 0x0012);  // a row without handler that changes state
  EXPECT_EQ(StateOf(P0, 0), S_Done);
  EXPECT_EQ(Ops(), (std::vector<t_OperationType>{0x0010, 0x0011, 0x0011, 0x1234}));
}

TEST_F(EngineTest, StateCopiesSeenByHandlers) {
  Create(P0, 0);
  StartEngine();
  static const t_OperationDescriptor* s_Active;
  static const t_OperationDescriptor* s_Precedent;
  static u8 s_Instance;
  // The lambda can capture nothing as a plain function pointer, so the probe stores what it reads
  // in the static variables above.
  static const t_OperationDescriptor kProbe[] = {
      {{[](t_RtkObject*) -> const t_OperationDescriptor* {
         Rtk05_9GetActiveProcessState(P0, &s_Active);
         Rtk05_8GetPrecedentProcessState(P0, &s_Precedent);
         Rtk05_7GetProcessInstance(P0, &s_Instance);
         return nullptr;
       }},
       nullptr, RTK_OP_DEFAULT}};
  Send(0, P0, 0x2000);  // Idle -> Busy
  g_Return = kProbe;
  Send(0, P0, 0x3000);  // Busy -> kProbe
  Send(0, P0, 0x5555);  // runs the probe in kProbe
  EXPECT_EQ(s_Active, kProbe);
  // The expected state is S_Busy and not S_Shared, although the row for 0x3000 was found in
  // S_Shared.
  EXPECT_EQ(s_Precedent, S_Busy);
  EXPECT_EQ(s_Instance, 0);
}

TEST_F(EngineTest, UserEventsGoToTheirProcessBeforeTheMailbox) {
  Create(P0, 0);
  Create(P1, 0);
  Create(P2, 0);
  StartEngine();
  // The message is sent before the events, yet both events must be dispatched first once the
  // region ends.
  RtkEnterRegion();
  Send(0, P0, 0x0100);
  RtkSetEvent(TASK, 0);
  RtkSetEvent(TASK, 4);
  RtkLeaveRegion();
  ASSERT_EQ(g_Seen.size(), 3u);
  EXPECT_EQ(g_Seen[0].v_Process, P0);
  EXPECT_EQ(g_Seen[0].v_Op, RTK_OP_USER_EVENT);
  // Events 0 and 4 set bits 0x0001 and 0x0010. The first process is shown the whole set, 0x0011,
  // but only its own bit is cleared, which leaves 0x0010 for the process at index 1. The third
  // process has no event and is not called.
  EXPECT_EQ(g_Seen[0].v_UserEvent, 0x0011);
  EXPECT_EQ(g_Seen[0].v_PendingAfterClear, 0x0010u);  // only index 0's bits cleared
  EXPECT_EQ(g_Seen[1].v_Process, P1);
  EXPECT_EQ(g_Seen[1].v_UserEvent, 0x0010);
  EXPECT_EQ(g_Seen[1].v_PendingAfterClear, 0u);
  EXPECT_EQ(g_Seen[2].v_Op, 0x0100);
}

TEST_F(EngineTest, SaveRowsDoNotHoldUserEvents) {
  Create(P0, 0);
  StartEngine();
  Send(0, P0, 0x2000);  // Busy: its shared tail defers everything
  g_Seen.clear();
  // Event 1 belongs to the process at index 0. The save-all row of the shared table passes it over
  // and the default row records it, while message 0x7777 is deferred.
  RtkSetEvent(TASK, 1);
  Send(0, P0, 0x7777);
  ASSERT_EQ(g_Seen.size(), 1u);
  EXPECT_EQ(g_Seen[0].v_Op, RTK_OP_USER_EVENT);
  EXPECT_EQ(RtkNumberMsgInMailBox(TASK, RTK_COUNT_SAVED), 1);
}

TEST_F(EngineTest, CountsCoverMessagesAndTimerExpiriesInBothQueues) {
  Create(P0, 0);
  StartEngine();
  Send(0, P0, 0x2000);  // Busy defers everything but 0x3000
  Send(0, P0, 0x7001);
  Send(0, P0, 0x7002);
  // A count of 0 expires on the first tick. The expiry is deferred like the two messages, which
  // makes three saved objects.
  RtkStartTimer(rtk_TimerIdentity(0, P0, 0x7003), TASK, 0, RTK_TIMER_ONE_SHOT, 0);
  Tick(1);
  EXPECT_EQ(RtkNumberMsgInMailBox(TASK, RTK_COUNT_SAVED), 3);
  RtkEnterRegion();
  Send(0, P0, 0x7004);
  EXPECT_EQ(RtkNumberMsgInMailBox(TASK, RTK_COUNT_NORMAL), 1);
  EXPECT_EQ(RtkNumberMsgInMailBox(TASK, RTK_COUNT_NORMAL | RTK_COUNT_SAVED), 4);
  // Three saved objects and 0x7004 in the normal queue make four; the maximum is read before
  // 0x3000 adds another.
  EXPECT_EQ(Rtk70_11MaxMsgInMailbox(TASK), 4);
  g_Return = S_Done;
  Send(0, P0, 0x3000);
  RtkLeaveRegion();
  // 0x7004 deferred, then 0x3000 moves to Done and all four come back.
  EXPECT_EQ(Ops(), (std::vector<t_OperationType>{0x2000, 0x3000, 0x7001, 0x7002, 0x7003, 0x7004}));
  EXPECT_EQ(g_Seen[4].v_Type, RTK_OBJ_TIMER);
  EXPECT_EQ(Rtk8_FreeTimerCount(), RTK_NB_TIMER);
  EXPECT_EQ(HeldBlocks(), 0);
}

TEST_F(EngineTest, StoppingATimerWithTwoWaitingExpiriesFreesTheElementItWithdraws) {
  Create(P0, 0);
  StartEngine();
  Send(0, P0, 0x2000);  // Busy defers everything but 0x3000
  const t_TimerID T = rtk_TimerIdentity(0, P0, 0x0102), U = rtk_TimerIdentity(0, P0, 0x0103);
  RtkStartTimer(T, TASK, 0, RTK_TIMER_ONE_SHOT, 0);
  Tick(1);  // deferred into the saved queue
  ASSERT_EQ(RtkNumberMsgInMailBox(TASK, RTK_COUNT_SAVED), 1);
  RtkEnterRegion();
  // The same identity is started again while its first expiry still waits in the saved queue, so
  // two timer elements now carry identity T.
  RtkStartTimer(T, TASK, 0, RTK_TIMER_ONE_SHOT, 0);
  Tick(1);  // a second expiry, in the normal queue
  EXPECT_EQ(RtkStopTimer(T), RTK_OK);
  EXPECT_EQ(RtkNumberMsgInMailBox(TASK, RTK_COUNT_NORMAL), 0);
  EXPECT_EQ(RtkNumberMsgInMailBox(TASK, RTK_COUNT_SAVED), 1);
  // This timer takes a free element. Had the stop freed the element still linked in the saved
  // queue, U could reuse it and damage the queue; the delivery of both 0x0102 and 0x0103 below
  // shows that it did not.
  RtkStartTimer(U, TASK, 3, RTK_TIMER_ONE_SHOT, 0);
  RtkLeaveRegion();
  g_Return = S_Done;
  Send(0, P0, 0x3000);
  EXPECT_EQ(Ops(), (std::vector<t_OperationType>{0x2000, 0x3000, 0x0102}));
  // A count of 3 expires on the fourth tick, so three ticks add nothing to the list and one more
  // delivers 0x0103.
  Tick(3);
  EXPECT_EQ(Ops().size(), 3u);
  Tick(1);
  EXPECT_EQ(Ops(), (std::vector<t_OperationType>{0x2000, 0x3000, 0x0102, 0x0103}));
  EXPECT_EQ(Rtk8_FreeTimerCount(), RTK_NB_TIMER);
  EXPECT_EQ(ErrorTriples(), std::vector<u32>{});
}

TEST_F(EngineTest, StoppingAnExpiryTheEngineHoldsLeavesItToTheEngine) {
  // The trace hook runs after the engine took the expiry from the mailbox
  // and before it gives the element back.
  Create(P0, 0);
  StartEngine();
  static u8 s_Stop;
  p_RtkProcessTracePoint1 = [](t_RtkObject* o) {
    if (o->v_TypeOfObj == RTK_OBJ_TIMER) s_Stop = RtkStopTimer(o->u_ReceivedObj.v_TimerID);
  };
  s_Stop = 0;
  RtkStartTimer(rtk_TimerIdentity(0, P0, 0x0102), TASK, 0, RTK_TIMER_ONE_SHOT, 0);
  Tick(1);
  // The stop reports success, but the expiry is already in the engine's hands and its handler
  // still runs. The full count of free elements shows that the element is given back exactly once,
  // and one error, (80, 4, 136), is logged.
  EXPECT_EQ(s_Stop, RTK_OK);
  EXPECT_EQ(Ops(), (std::vector<t_OperationType>{0x0102}));
  EXPECT_EQ(Rtk8_FreeTimerCount(), RTK_NB_TIMER);
  EXPECT_EQ(ErrorTriples(), (std::vector<u32>{Triple(80, 4, 136)}));
}

TEST_F(EngineTest, TimerExpiriesReachTheirInstance) {
  for (u8 i = 0; i < 3; ++i) Create(P0, i);
  Rtk05_6SetProcessInstanceUserData(P0, 2, 0xCAFE);
  StartEngine();
  // The identity is 0x02100106: instance 2, process 16 and operation 0x0106. With a count of 1 it
  // expires on the second tick, and the user data set for instance 2 has to arrive with it.
  RtkStartTimer(rtk_TimerIdentity(2, P0, 0x0106), TASK, 1, RTK_TIMER_ONE_SHOT, 0);
  Tick(2);
  ASSERT_EQ(g_Seen.size(), 1u);
  EXPECT_EQ(g_Seen[0].v_Instance, 2);
  EXPECT_EQ(g_Seen[0].v_Process, P0);
  EXPECT_EQ(g_Seen[0].v_Op, 0x0106);
  EXPECT_EQ(g_Seen[0].v_UserData, 0xCAFEu);
  EXPECT_EQ(Rtk8_FreeTimerCount(), RTK_NB_TIMER);  // given back before the handler ran
}

TEST_F(EngineTest, RunningProcessRecordDuringAndBetweenHandlers) {
  for (u8 i = 0; i < 3; ++i) Create(PROCESS_MM, i);
  StartEngine();
  Send(2, PROCESS_MM, 0x0100);
  ASSERT_EQ(g_Seen.size(), 1u);
  EXPECT_EQ(g_Seen[0].v_Instance, 2);
  EXPECT_EQ(g_Seen[0].v_Process, PROCESS_MM);
  // Handlers have finished by now, so the record must be back at the reserved values meaning no
  // instance and no process.
  EXPECT_EQ(a_TaskDescTable[TASK].s_CurrentProcess.v_FsmInstance, RTK_INSTANCE_NONE);
  EXPECT_EQ(a_TaskDescTable[TASK].s_CurrentProcess.v_ProcessName, RTK_PROCESS_NONE);
}

TEST_F(EngineTest, FunctionProcessGetsEveryObject) {
  StartEngine();
  // No instance was created: a function process has none, and the instance number of the receiver
  // or timer identity is passed on unchecked.
  Send(4, PF, 0x0200);
  RtkStartTimer(rtk_TimerIdentity(1, PF, 0x0206), TASK, 0, RTK_TIMER_ONE_SHOT, 0);
  Tick(1);
  ASSERT_EQ(g_Seen.size(), 2u);
  EXPECT_EQ(g_Seen[0].v_Process, PF);
  EXPECT_EQ(g_Seen[0].v_Instance, 4);
  EXPECT_EQ(g_Seen[1].v_Op, 0x0206);
  EXPECT_EQ(g_Seen[1].v_Instance, 1);
  EXPECT_EQ(Rtk8_FreeTimerCount(), RTK_NB_TIMER);
  EXPECT_EQ(HeldBlocks(), 0);
}

TEST_F(EngineTest, AHandlerThatLinksTheMessageKeepsIt) {
  Create(P0, 0);
  static t_MsgHeader* s_Kept;
  static const t_OperationDescriptor kKeep[] = {
      {{[](t_RtkObject* o) -> const t_OperationDescriptor* {
         s_Kept = o->u_ReceivedObj.p_MessageAddress;
         // The link adds a second reference, so the engine's release after the handler leaves the
         // block held until the test releases it.
         RtkLinkMemory(s_Kept);
         return nullptr;
       }},
       nullptr, RTK_OP_DEFAULT}};
  // Set directly in the instance before the engine starts, because dispatch follows the instance's
  // own active state.
  g_Ctx[0].p_InstanceCtxTop->p_ActiveState = kKeep;
  StartEngine();
  Send(0, P0, 0x0100);
  EXPECT_EQ(HeldBlocks(), 1);
  EXPECT_EQ(RtkReleaseMemory(s_Kept), RTK_OK);
  EXPECT_EQ(HeldBlocks(), 0);
}

TEST_F(EngineTest, AHandlerCanDeferTheMessageItself) {
  // As the mobility processes do: link, change the operation, save.
  Create(P0, 0);
  static const t_OperationDescriptor kSelfDefer[] = {
      {{[](t_RtkObject* o) -> const t_OperationDescriptor* {
         t_MsgHeader* pl_Msg = o->u_ReceivedObj.p_MessageAddress;
         // Without this reference the engine's release after the handler would free a block that
         // is still linked in the saved queue.
         RtkLinkMemory(pl_Msg);
         // Under its new type the message can no longer match the 0x5000 row and defer itself
         // again when it comes back.
         pl_Msg->v_OperationType = 0x5001;
         // Queues link blocks through the header in front of the user area, so the header is
         // passed and not the message address.
         RtkSaveMsgQueue(rtk_ClusterOf(pl_Msg), o->v_TypeOfObj);
         return nullptr;
       }},
       nullptr, 0x5000},
      {{Record}, S_Done, 0x2001},
      {{Record}, nullptr, RTK_OP_DEFAULT}};
  g_Ctx[0].p_InstanceCtxTop->p_ActiveState = kSelfDefer;
  StartEngine();
  Send(0, P0, 0x5000);
  EXPECT_EQ(RtkNumberMsgInMailBox(TASK, RTK_COUNT_SAVED), 1);
  EXPECT_EQ(HeldBlocks(), 1);
  Send(0, P0, 0x2001);
  EXPECT_EQ(Ops(), (std::vector<t_OperationType>{0x2001, 0x5001}));
  EXPECT_EQ(HeldBlocks(), 0);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(EngineTest, TraceHookSeesDispatchesButNotDeferrals) {
  static int s_Calls;
  s_Calls = 0;
  p_RtkProcessTracePoint1 = [](t_RtkObject*) { ++s_Calls; };
  Create(P0, 0);
  StartEngine();
  Send(0, P0, 0x1234);
  EXPECT_EQ(s_Calls, 0);
  Send(0, P0, 0x1235);
  EXPECT_EQ(s_Calls, 1);
  p_RtkProcessTracePoint1 = nullptr;
}

TEST_F(EngineTest, InstancesAreCreatedLowestFreeFirst) {
  // Instances 0, 1 and 3 exist.
  static t_InstanceCtx s_I[3];
  // The members are next instance, active state, precedent state, user data and number. Number 2
  // is left out so that creation has a gap to fill.
  s_I[0] = {&s_I[1], S_Idle, S_Idle, 0, 0};
  s_I[1] = {&s_I[2], S_Idle, S_Idle, 0, 1};
  s_I[2] = {nullptr, S_Idle, S_Idle, 0, 3};
  g_Ctx[0].p_InstanceCtxTop = &s_I[0];
  Create(P0, 2);
  ASSERT_EQ(s_I[1].p_Next->v_Instance_id, 2);
  EXPECT_EQ(s_I[1].p_Next->p_Next, &s_I[2]);
  EXPECT_EQ(s_I[1].p_Next->p_ActiveState, S_Idle);
  EXPECT_EQ(s_I[1].p_Next->p_PrecedentState, S_Idle);
  EXPECT_EQ(s_I[1].p_Next->v_InstanceUserData, 0u);
  // Fills 4 to 7, after which all eight numbers are in use. The next creation must fail with 3 and
  // overwrite 0xAA with 0.
  for (u8 i = 4; i < 8; ++i) Create(P0, i);
  u8 vl_Got = 0xAA;
  EXPECT_EQ(Rtk05_3CreateProcessInstance(P0, &vl_Got), 3);
  EXPECT_EQ(vl_Got, 0);
  EXPECT_EQ(ErrorTriples(), (std::vector<u32>{Triple(5, 3, 3)}));
}

TEST_F(EngineTest, InstanceOperationErrors) {
  Create(P0, 0);
  const t_OperationDescriptor* pl_State = nullptr;
  u8 vl_Instance = 0;
  // Braced initialisers are evaluated from left to right, so the calls run in table order and the
  // error logged at index i belongs to case i. A call added here must log exactly one error to
  // keep them aligned.
  struct Case {
    u16 v_Result;
    u16 v_Expected;
    u32 v_Triple;
  } al_Cases[] = {
      {Rtk05_3CreateProcessInstance(PROCESS_SL8003, &vl_Instance), 1, Triple(5, 3, 1)},
      {Rtk05_3CreateProcessInstance(PF, &vl_Instance), 1, Triple(5, 3, 1)},
      {Rtk05_3CreateProcessInstance(PROCESS_L1A, &vl_Instance), 1, Triple(5, 3, 1)},
      {Rtk05_6SetProcessInstanceUserData(P0, 5, 1), 2, Triple(5, 6, 2)},
      {Rtk05_6SetProcessInstanceUserData(PROCESS_SS, 0, 1), 1, Triple(5, 6, 1)},
      {Rtk05_7GetProcessInstance(PROCESS_SS, &vl_Instance), 1, Triple(5, 7, 1)},
      {Rtk05_8GetPrecedentProcessState(PROCESS_SS, &pl_State), 1, Triple(5, 8, 1)},
      {Rtk05_9GetActiveProcessState(PROCESS_SS, &pl_State), 1, Triple(5, 9, 1)},
      {Rtk05_13GetCurrentInstanceState(P0, 1, &pl_State), 2, Triple(5, 13, 2)},
      {Rtk05_13GetCurrentInstanceState(PF, 0, &pl_State), 1, Triple(5, 13, 1)},
  };
  ASSERT_EQ(Errors().size(), std::size(al_Cases));
  for (size_t i = 0; i < std::size(al_Cases); ++i) {
    EXPECT_EQ(al_Cases[i].v_Result, al_Cases[i].v_Expected) << i;
    EXPECT_EQ(TripleOf(Errors()[i]), al_Cases[i].v_Triple) << i;
    EXPECT_EQ(Errors()[i].v_Blocking, 1u) << i;
  }
  // A function process: accepted, nothing written.
  pl_State = S_Done;
  // Preset to values the operations would not produce here, so finding them unchanged proves that
  // nothing was written for a function process.
  vl_Instance = 9;
  EXPECT_EQ(Rtk05_6SetProcessInstanceUserData(PF, 0, 1), RTK_OK);
  EXPECT_EQ(Rtk05_7GetProcessInstance(PF, &vl_Instance), RTK_OK);
  EXPECT_EQ(Rtk05_9GetActiveProcessState(PF, &pl_State), RTK_OK);
  EXPECT_EQ(vl_Instance, 9);
  EXPECT_EQ(pl_State, S_Done);
}

TEST_F(EngineTest, ExpiryForAMissingInstanceEndsTheEngine) {
  Create(P0, 0);
  Create(P0, 1);
  StartEngine();
  // Only instances 0 and 1 exist, so the expiry for instance 3 has no receiver and the engine
  // returns 2.
  RtkStartTimer(rtk_TimerIdentity(3, P0, 0x0106), TASK, 0, RTK_TIMER_ONE_SHOT, 0);
  Tick(1);
  EXPECT_EQ(g_EngineResult, 2);
  ASSERT_FALSE(Errors().empty());
  EXPECT_EQ(TripleOf(Errors()[0]), Triple(5, 1, 2));
  // The top byte of the error code holds the number of the task that raised it.
  EXPECT_EQ(Errors()[0].v_Code >> 24, TASK);
}

TEST_F(EngineTest, DescriptorOfUnknownTypeEndsTheEngine) {
  StartEngine();
  Send(0, PROCESS_SS, 0x0100);
  EXPECT_EQ(g_EngineResult, 1);
  ASSERT_FALSE(Errors().empty());
  EXPECT_EQ(TripleOf(Errors()[0]), Triple(5, 1, 1));
}

TEST_F(EngineTest, FailedWaitEndsTheEngineWithUnknownObject) {
  // RTK_NB_TASK is one past the last task number, so the wait on this mailbox fails. The wait logs
  // its own error first, then the engine logs (5, 1, 4) and returns 4.
  static const t_TaskDescriptor kBadMailbox = {g_Processes, TASK, RTK_NB_TASK, 4};
  StartTask(TASK, PRIO, [] { g_EngineResult = Rtk05_1RunProcess(&kBadMailbox); });
  EXPECT_EQ(g_EngineResult, 4);
  ASSERT_GE(Errors().size(), 2u);
  EXPECT_EQ(TripleOf(Errors()[0]), Triple(70, 6, 242));
  EXPECT_EQ(TripleOf(Errors()[1]), Triple(5, 1, 4));
}

}  // namespace
