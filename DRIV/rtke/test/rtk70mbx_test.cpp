// Mailboxes and sending, seen from tasks that wait on them directly.
#include "rtkmsgtest.h"

namespace {

using namespace rtkmsgtest;

// A larger priority number is more urgent, so TX keeps the processor while messages for RX pile
// up.
enum : u8 { RX = 5, RX_PRIO = 100, TX = 6, TX_PRIO = 150 };

struct Got {
  u8 v_Type;
  u32 v_Value;  // operation type, timer identity or user events
};
// Filled by the receiving tasks and read by the test body; SetUp empties it so that one test does
// not see the entries of another.
std::vector<Got> g_Got;

// Reads only the union member that v_TypeOfObj selects. For a message the value comes out of the
// block itself, so this has to run before the block is released.
void Note(const t_RtkObject& o) {
  switch (o.v_TypeOfObj) {
    case RTK_OBJ_MESSAGE: g_Got.push_back({o.v_TypeOfObj, o.u_ReceivedObj.p_MessageAddress->v_OperationType}); break;
    case RTK_OBJ_TIMER: g_Got.push_back({o.v_TypeOfObj, o.u_ReceivedObj.v_TimerID}); break;
    default: g_Got.push_back({o.v_TypeOfObj, o.u_ReceivedObj.v_UserEvent}); break;
  }
}

// A loop on RtkWaitEvSysMsg that records and disposes of what it gets.
void WaitLoop() {
  for (;;) {
    t_RtkObject o;
    // The mask goes in with the call: 0xFFFF accepts all sixteen user events.
    o.v_UserEventMask = 0xFFFF;
    // Preset to a marker, so the branches below depend on what the call writes and not on old
    // stack contents.
    o.v_TypeOfObj = 0xEE;
    void* pl_Elem = RtkWaitEvSysMsg(RX, &o);
    Note(o);
    if (o.v_TypeOfObj == RTK_OBJ_MESSAGE) {
      // For a message the call returns the cluster that holds it, already unlinked from the
      // mailbox.
      EXPECT_EQ(pl_Elem, rtk_ClusterOf(o.u_ReceivedObj.p_MessageAddress));
      EXPECT_EQ(rtk_ClusterOf(o.u_ReceivedObj.p_MessageAddress)->p_PtrNext, RTK_LINK_NONE);
      RtkReleaseMemory(o.u_ReceivedObj.p_MessageAddress);
    } else if (o.v_TypeOfObj == RTK_OBJ_TIMER) {
      // RtkWaitEvSysMsg leaves the timer element with the receiver, who has to give it back;
      // RtkReceive does this by itself.
      Rtk8_ClearTimer(o.u_ReceivedObj.v_TimerID);
    } else {
      // Clears just the events that were reported, so the next wait does not deliver them a second
      // time.
      RtkClearEvents(o.u_ReceivedObj.v_UserEvent);
    }
  }
}

// A loop on RtkReceive, as the loops without an engine use it.
void ReceiveLoop() {
  for (;;) {
    t_RtkObject o;
    EXPECT_EQ(RtkReceive(RX, &o), RTK_OK);
    Note(o);
    // Messages are the one thing left to dispose of here, as RtkReceive has already given timer
    // elements back.
    if (o.v_TypeOfObj == RTK_OBJ_MESSAGE) RtkReleaseMemory(o.u_ReceivedObj.p_MessageAddress);
  }
}

// Takes a block from the kernel pools and sets only the operation type. A test that uses the
// filled-message sends must set s_Receiver too. A successful send hands the block over; after a
// refused one the caller still has to release it.
t_MsgHeader* Msg(t_OperationType vp_Op) {
  t_MsgHeader* pl_Msg = static_cast<t_MsgHeader*>(RtkGetMemory(sizeof(t_MsgHeader)));
  pl_Msg->v_OperationType = vp_Op;
  return pl_Msg;
}

std::vector<u32> Values() {
  std::vector<u32> v;
  for (const Got& g : g_Got) v.push_back(g.v_Value);
  return v;
}

class MailboxTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    g_Got.clear();
  }
  // Looks at pool 0 alone, so a block held from another pool would not show.
  static u16 HeldBlocks() { return a_PoolDescTable[0].v_NeededClusters; }
};

TEST_F(MailboxTest, PrioritySendsComeFirstInReverseOrder) {
  StartTask(RX, RX_PRIO, WaitLoop);
  // A more urgent sender: the receiver runs only when the sender waits.
  StartTask(TX, TX_PRIO, [] {
    RtkSend(RX, Msg(0xA));
    RtkSend(RX, Msg(0xB));
    RtkSendWithPrio(RX, Msg(0xC));
    RtkSendWithPrio(RX, Msg(0xD));
    // Four sends have made RX ready, but it is less urgent and has not run yet.
    EXPECT_TRUE(g_Got.empty());
    t_RtkObject o;
    // With an empty mask no user event can end the wait, so TX stays out of the way while RX
    // empties its mailbox.
    o.v_UserEventMask = 0;
    RtkWaitEvSysMsg(TX, &o);
  });
  // Each priority send goes to the very front: A, B becomes C, A, B and then D, C, A, B.
  EXPECT_EQ(Values(), (std::vector<u32>{0xD, 0xC, 0xA, 0xB}));
  EXPECT_EQ(HeldBlocks(), 0);
  // The maximum is remembered: it still reads 4 although the mailbox has been emptied.
  EXPECT_EQ(Rtk70_11MaxMsgInMailbox(RX), 4);
}

TEST_F(MailboxTest, ASendToAMoreUrgentWaitingTaskRunsItAtOnce) {
  StartTask(RX, RX_PRIO, WaitLoop);
  // RX is already waiting and more urgent than the test, so it has recorded the message by the
  // time the send returns.
  RtkSend(RX, Msg(0x1));
  EXPECT_EQ(Values(), (std::vector<u32>{0x1}));
  RtkSendWithPrio(RX, Msg(0x2));
  EXPECT_EQ(Values(), (std::vector<u32>{0x1, 0x2}));
}

TEST_F(MailboxTest, ABlockSentTwiceIsRefused) {
  StartTask(RX, RX_PRIO, WaitLoop);
  t_MsgHeader* pl_Msg = Msg(0x1);
  // The region keeps RX from running, so the block is still queued when it is sent again. Without
  // it RX would have released the block already.
  RtkEnterRegion();
  EXPECT_EQ(RtkSend(RX, pl_Msg), RTK_OK);
  EXPECT_EQ(RtkSend(RX, pl_Msg), 0);
  EXPECT_EQ(RtkSendWithPrio(RX, pl_Msg), 0);
  EXPECT_EQ(RtkNumberMsgInMailBox(RX, RTK_COUNT_NORMAL), 1);
  RtkLeaveRegion();
  // Both refused sends report 115, RtkSend as function 2 and RtkSendWithPrio as function 3. The
  // single entry checked next shows that the first send was not disturbed.
  EXPECT_EQ(ErrorTriples(), (std::vector<u32>{Triple(70, 2, 115), Triple(70, 3, 115)}));
  EXPECT_EQ(Values(), (std::vector<u32>{0x1}));
}

TEST_F(MailboxTest, UserEventsWinOverTheMailbox) {
  StartTask(RX, RX_PRIO, WaitLoop);
  // All four wake-up reasons must be pending before RX runs, otherwise each would be delivered as
  // it came and the order would prove nothing.
  RtkEnterRegion();
  RtkSend(RX, Msg(0x1));
  RtkSend(RX, Msg(0x2));
  RtkSend(RX, Msg(0x3));
  RtkSetEvent(RX, 0);
  RtkLeaveRegion();
  ASSERT_EQ(g_Got.size(), 4u);
  EXPECT_EQ(g_Got[0].v_Type, RTK_OBJ_USER_EVENT);
  EXPECT_EQ(g_Got[0].v_Value, 0x0001u);
  // Event 0 arrives as the bit mask 0x0001. It comes first although it was set last, and the
  // messages keep their sending order.
  EXPECT_EQ(Values(), (std::vector<u32>{0x0001, 0x1, 0x2, 0x3}));
}

TEST_F(MailboxTest, MaskedUserEventsDoNotWake) {
  StartTask(RX, RX_PRIO, [] {
    t_RtkObject o;
    // Asks for event 1 only, so setting event 0 must leave the task waiting.
    o.v_UserEventMask = 0x0002;
    o.v_TypeOfObj = 0xEE;
    RtkWaitEvSysMsg(RX, &o);
    Note(o);
    // Event 0 is still set although it was never reported; this clears it together with event 1.
    RtkClearEvents(0xFFFF);
    o.v_UserEventMask = 0;
    for (;;) RtkWaitEvSysMsg(RX, &o);
  });
  RtkSetEvent(RX, 0);
  EXPECT_TRUE(g_Got.empty());
  RtkSetEvent(RX, 1);
  ASSERT_EQ(g_Got.size(), 1u);
  EXPECT_EQ(g_Got[0].v_Value, 0x0002u);  // bit 0 is not asked for
}

TEST_F(MailboxTest, ReceiveGivesTimerElementsBackAtOnce) {
  StartTask(RX, RX_PRIO, ReceiveLoop);
  // A one-shot timer of duration 0 expires on the first tick.
  RtkStartTimer(rtk_TimerIdentity(0, PROCESS_ENV, 0x0A06), RX, 0, RTK_TIMER_ONE_SHOT, 0);
  Tick(1);
  RtkSetEvent(RX, 0);  // not a wake-up reason for RtkReceive
  RtkSend(RX, Msg(0x1));
  // The user event set in between adds no entry: only the timer and the message arrive.
  ASSERT_EQ(g_Got.size(), 2u);
  EXPECT_EQ(g_Got[0].v_Type, RTK_OBJ_TIMER);
  EXPECT_EQ(g_Got[0].v_Value, rtk_TimerIdentity(0, PROCESS_ENV, 0x0A06));
  EXPECT_EQ(g_Got[1].v_Value, 0x1u);
  // ReceiveLoop never calls Rtk8_ClearTimer, so the full count shows that RtkReceive returned the
  // element.
  EXPECT_EQ(Rtk8_FreeTimerCount(), RTK_NB_TIMER);
  EXPECT_EQ(HeldBlocks(), 0);
}

TEST_F(MailboxTest, InitMailBoxReleasesMessagesAndTimerElements) {
  // RX has not been started yet, so whatever is sent stays in its mailbox.
  RtkSend(RX, Msg(0x1));
  RtkSendWithPrio(RX, Msg(0x2));
  RtkStartTimer(rtk_TimerIdentity(0, PROCESS_ENV, 0x0A06), RX, 0, RTK_TIMER_ONE_SHOT, 0);
  Tick(1);
  // Two messages and one expired timer. The timer keeps its element while it waits in the mailbox,
  // hence the free count one below the maximum.
  ASSERT_EQ(RtkNumberMsgInMailBox(RX, RTK_COUNT_NORMAL), 3);
  ASSERT_EQ(Rtk8_FreeTimerCount(), RTK_NB_TIMER - 1);
  EXPECT_EQ(RtkInitMailBox(RX), RTK_OK);
  EXPECT_EQ(RtkNumberMsgInMailBox(RX, RTK_COUNT_NORMAL | RTK_COUNT_SAVED), 0);
  EXPECT_EQ(HeldBlocks(), 0);
  EXPECT_EQ(Rtk8_FreeTimerCount(), RTK_NB_TIMER);
  // The mailbox event has to fall with the contents, or it would announce an empty mailbox.
  EXPECT_EQ(a_TaskDescTable[RX].v_Set_Event & RTK_EVENT_MAILBOX, 0u);
  EXPECT_TRUE(Errors().empty());
  // The flushed mailbox works as before.
  StartTask(RX, RX_PRIO, WaitLoop);
  RtkSend(RX, Msg(0x3));
  EXPECT_EQ(Values(), (std::vector<u32>{0x3}));
}

TEST_F(MailboxTest, BadTaskAndContextErrors) {
  t_RtkObject o{};
  o.v_UserEventMask = 0xFFFF;
  t_MsgHeader* pl_Msg = Msg(0x1);
  // The calls run while the array is being initialised, in the order written, so report i belongs
  // to case i. The pointer results are compared with nullptr first, so that 0 means refusal in
  // every row.
  struct Case {
    u32 v_Result;
    u32 v_Triple;
  } al_Cases[] = {
      {RtkSend(RTK_NB_TASK, pl_Msg), Triple(70, 2, 242)},
      {RtkSendWithPrio(RTK_NB_TASK, pl_Msg), Triple(70, 3, 242)},
      {RtkInitMailBox(RTK_NB_TASK), Triple(70, 1, 242)},
      {RtkNumberMsgInMailBox(RTK_NB_TASK, 3), Triple(70, 8, 242)},
      {Rtk70_11MaxMsgInMailbox(RTK_NB_TASK), Triple(70, 11, 242)},
      {RtkWaitEvSysMsg(RTK_NB_TASK, &o) != nullptr, Triple(70, 6, 242)},
      {RtkReceive(RTK_NB_TASK, &o), Triple(70, 7, 242)},
      // Task 0 (the test) may not wait; neither may anyone inside a region.
      {RtkWaitEvSysMsg(0, &o) != nullptr, Triple(70, 6, 241)},
      {RtkReceive(0, &o), Triple(70, 7, 241)},
  };
  // Exactly one report per call; an extra or absent one would shift the pairs compared below.
  ASSERT_EQ(Errors().size(), std::size(al_Cases));
  for (size_t i = 0; i < std::size(al_Cases); ++i) {
    EXPECT_EQ(al_Cases[i].v_Result, 0u) << i;
    EXPECT_EQ(TripleOf(Errors()[i]), al_Cases[i].v_Triple) << i;
  }
  EXPECT_EQ(RtkReleaseMemory(pl_Msg), RTK_OK);  // never queued

  rtktest_ClearReports();
  StartTask(RX, RX_PRIO, [] {
    RtkEnterRegion();
    t_RtkObject sl_O{};
    // A wait inside a region returns null at once instead of blocking. The same call after
    // RtkLeaveRegion waits normally, which is why only one error is expected.
    EXPECT_EQ(RtkWaitEvSysMsg(RX, &sl_O), nullptr);
    RtkLeaveRegion();
    for (;;) RtkWaitEvSysMsg(RX, &sl_O);
  });
  EXPECT_EQ(ErrorTriples(), (std::vector<u32>{Triple(70, 6, 241)}));
}

TEST_F(MailboxTest, SendOperationsFillTheHeaderAndRouteByProcess) {
  // Static because the hook is a plain function pointer, so its lambda cannot capture a local.
  static t_MsgHeader* s_Traced;
  p_RtkProcessTracePoint2 = [](t_MsgHeader* m) { s_Traced = m; };
  t_MsgHeader* pl_Msg = static_cast<t_MsgHeader*>(RtkGetMemory(13));
  EXPECT_EQ(Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_ENV), rtk_MakeIdentity(1, PROCESS_MMI),
                                    0x3301, pl_Msg),
            RTK_OK);
  EXPECT_EQ(s_Traced, pl_Msg);
  // Nothing here sets the length; 13 is the size asked of RtkGetMemory.
  EXPECT_EQ(pl_Msg->v_Length, 13);
  EXPECT_EQ(pl_Msg->s_Transmitter, rtk_MakeIdentity(0, PROCESS_ENV));
  EXPECT_EQ(pl_Msg->s_Receiver, rtk_MakeIdentity(1, PROCESS_MMI));
  EXPECT_EQ(pl_Msg->v_OperationType, 0x3301);
  // The process selects the mailbox, not the instance: instance 1 here and instance 0 below both
  // reach task 15.
  EXPECT_EQ(RtkNumberMsgInMailBox(15, RTK_COUNT_NORMAL), 1);

  t_MsgHeader* pl_Filled = Msg(0x3302);
  // The filled-message sends take the receiver from the header, so it has to be set beforehand.
  pl_Filled->s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
  EXPECT_EQ(Rtk05_11SendFilledMsgPrioToProcess(pl_Filled), RTK_OK);
  // The priority send has passed pl_Msg, which was waiting in the same mailbox.
  EXPECT_EQ(a_TaskDescTable[15].s_MbxQueue.s_MsgQueue.s_NormalQueue.p_First, rtk_ClusterOf(pl_Filled));
  t_MsgHeader* pl_Last = Msg(0x3303);
  pl_Last->s_Receiver = rtk_MakeIdentity(0, PROCESS_TIPC);
  EXPECT_EQ(Rtk05_10SendFilledMsgToProcess(pl_Last), RTK_OK);
  EXPECT_EQ(RtkNumberMsgInMailBox(33, RTK_COUNT_NORMAL), 1);
  t_MsgHeader* pl_Prio = Msg(0x3304);
  EXPECT_EQ(Rtk05_5SendMsgPrioToProcess(0, rtk_MakeIdentity(0, PROCESS_L2M), 0x3304, pl_Prio), RTK_OK);
  EXPECT_EQ(RtkNumberMsgInMailBox(2, RTK_COUNT_NORMAL), 1);
  EXPECT_TRUE(Errors().empty());
  // The hook is global and would otherwise stay set for the tests that follow.
  p_RtkProcessTracePoint2 = nullptr;
}

TEST_F(MailboxTest, AReceiverOutsideTheHostedProcessesIsRefused) {
  t_MsgHeader* pl_Msgs[4] = {Msg(1), Msg(2), Msg(3), Msg(4)};
  // The last two sends read their receiver from the block, so the unhosted process is written
  // there.
  pl_Msgs[2]->s_Receiver = rtk_MakeIdentity(0, PROCESS_SL8003);
  pl_Msgs[3]->s_Receiver = rtk_MakeIdentity(0, 0xFF);
  // These sends signal a refusal with 1, whereas RtkSend and RtkSendWithPrio give 0.
  EXPECT_EQ(Rtk05_2SendMsgToProcess(0, rtk_MakeIdentity(0, PROCESS_SL8003), 1, pl_Msgs[0]), 1);
  EXPECT_EQ(Rtk05_5SendMsgPrioToProcess(0, rtk_MakeIdentity(0, 128), 1, pl_Msgs[1]), 1);
  EXPECT_EQ(Rtk05_10SendFilledMsgToProcess(pl_Msgs[2]), 1);
  EXPECT_EQ(Rtk05_11SendFilledMsgPrioToProcess(pl_Msgs[3]), 1);
  EXPECT_EQ(ErrorTriples(), (std::vector<u32>{Triple(5, 2, 1), Triple(5, 5, 1), Triple(5, 10, 1),
                                              Triple(5, 11, 1)}));
  for (u8 t = 1; t < RTK_NB_TASK; ++t) EXPECT_EQ(RtkNumberMsgInMailBox(t, 3), 0) << int(t);
  // The sender still owns the blocks.
  for (t_MsgHeader* m : pl_Msgs) {
    // An unlinked block shows that it was not queued anywhere, so releasing it is still up to the
    // sender.
    EXPECT_EQ(rtk_ClusterOf(m)->p_PtrNext, RTK_LINK_NONE);
    EXPECT_EQ(RtkReleaseMemory(m), RTK_OK);
  }
  // Process 87 is hosted.
  EXPECT_EQ(Rtk05_2SendMsgToProcess(0, rtk_MakeIdentity(0, PROCESS_TIPC), 1, Msg(1)), RTK_OK);
  EXPECT_EQ(RtkNumberMsgInMailBox(33, RTK_COUNT_NORMAL), 1);
}

TEST_F(MailboxTest, ErrorCodeNamesTheSendingTask) {
  StartTask(9, 160, [] {
    Rtk05_2SendMsgToProcess(0, rtk_MakeIdentity(0, PROCESS_SL8003), 1, Msg(1));
    t_RtkObject o{};
    for (;;) RtkWaitEvSysMsg(9, &o);
  });
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].v_Blocking, 1u);
  // One byte per part, from the top: task 9, then 5, 2 and 1 as in Triple(5, 2, 1).
  EXPECT_EQ(Errors()[0].v_Code, 0x09050201u);
}

TEST_F(MailboxTest, SavingAQueuedBlockIsRefused) {
  StartTask(RX, RX_PRIO, [] {
    t_MsgHeader* pl_Msg = Msg(1);
    // No task TX runs in this test, so the block stays linked in that mailbox.
    RtkSend(TX, pl_Msg);
    // The refusal uses 115, the same error as sending a queued block twice. The block stays where
    // it was and the saved queue of RX remains empty.
    RtkSaveMsgQueue(rtk_ClusterOf(pl_Msg), RTK_SAVE_MESSAGE);
    EXPECT_EQ(RtkNumberMsgInMailBox(RX, RTK_COUNT_SAVED), 0);
    EXPECT_EQ(RtkNumberMsgInMailBox(TX, RTK_COUNT_NORMAL), 1);
    t_RtkObject o{};
    for (;;) RtkWaitEvSysMsg(RX, &o);
  });
  EXPECT_EQ(ErrorTriples(), (std::vector<u32>{Triple(62, 1, 115)}));
}

}  // namespace
