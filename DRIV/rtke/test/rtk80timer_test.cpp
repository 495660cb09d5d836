// Kernel timers: durations, periods, restarts, stops, sleep accounting.
#include "rtkmsgtest.h"

namespace {

using namespace rtkmsgtest;

enum : u8 { RX = 5, RX_PRIO = 100 };

// Pairs an identity with the tick counter read on receipt, so a test can check both order and
// time.
struct Expiry {
  t_TimerID v_Id;
  u32 v_Tick;
};
std::vector<Expiry> g_Expiries;

// Receives expiries (RtkReceive gives the elements back at once).
void ExpiryLoop() {
  for (;;) {
    t_RtkObject o;
    RtkReceive(RX, &o);
    if (o.v_TypeOfObj == RTK_OBJ_TIMER) {
      g_Expiries.push_back({o.u_ReceivedObj.v_TimerID, Rtk80_14GetTickCounterValue()});
    } else {
      RtkReleaseMemory(o.u_ReceivedObj.p_MessageAddress);
    }
  }
}

// The operation fills the low 16 bits, which is how a test gets its own number back from an
// expiry.
constexpr t_TimerID Id(u16 vp_Op, u8 vp_Instance = 0) {
  return rtk_TimerIdentity(vp_Instance, PROCESS_ENV, vp_Op);
}

std::vector<t_TimerID> Ids() {
  std::vector<t_TimerID> v;
  for (const Expiry& e : g_Expiries) v.push_back(e.v_Id);
  return v;
}
std::vector<u32> Ticks() {
  std::vector<u32> v;
  for (const Expiry& e : g_Expiries) v.push_back(e.v_Tick);
  return v;
}

class TimerTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    g_Expiries.clear();
    // The receiver has to be waiting before a test starts its timers, so that an expiry is taken,
    // and its tick noted, as soon as it is posted.
    StartTask(RX, RX_PRIO, ExpiryLoop);
  }
};

TEST_F(TimerTest, IdentityLayout) {
  // The parts sit side by side: instance 3 in the top byte, process 0x10 in the next, operation
  // 0x1006 in the low half.
  EXPECT_EQ(rtk_TimerIdentity(3, 0x10, 0x1006), 0x03101006u);
}

TEST_F(TimerTest, OneShotRunsOneTickMoreThanAsked) {
  ASSERT_EQ(RtkStartTimer(Id(1), RX, 10, RTK_TIMER_ONE_SHOT, 0), RTK_OK);
  // A one-shot timer of 10 is loaded with 11, so after ten ticks one is left and the eleventh
  // delivers it.
  EXPECT_EQ(RtkTimerExtractValue(Id(1)), 11u);
  Tick(10);
  EXPECT_TRUE(g_Expiries.empty());
  EXPECT_EQ(RtkTimerExtractValue(Id(1)), 1u);
  Tick(1);
  EXPECT_EQ(Ticks(), (std::vector<u32>{11}));
  // An identity that is not running reads as 0.
  EXPECT_EQ(RtkTimerExtractValue(Id(1)), 0u);
  EXPECT_EQ(Rtk8_FreeTimerCount(), RTK_NB_TIMER);
  Tick(20);
  EXPECT_EQ(g_Expiries.size(), 1u);
}

TEST_F(TimerTest, PeriodicTimerAndStopBetweenPeriods) {
  RtkStartTimer(Id(2), RX, 5, RTK_TIMER_PERIODIC, 0);
  Tick(12);
  // A periodic timer gets no extra tick: 5 means ticks 5 and 10. The stop comes two ticks into the
  // third period.
  EXPECT_EQ(Ticks(), (std::vector<u32>{5, 10}));
  EXPECT_EQ(RtkStopTimer(Id(2)), RTK_OK);
  Tick(10);
  EXPECT_EQ(Ticks(), (std::vector<u32>{5, 10}));
  // Stopping a timer that no longer runs has its own result and reports no error.
  EXPECT_EQ(RtkStopTimer(Id(2)), RTK_TIMER_NOT_FOUND);
  EXPECT_EQ(Rtk8_FreeTimerCount(), RTK_NB_TIMER);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(TimerTest, LongestOneShotDoesNotWrap) {
  RtkStartTimer(Id(1), RX, 0xFFFFFFFFu, RTK_TIMER_ONE_SHOT, 0);
  // Adding the usual extra tick would wrap the count to 0, so it stays at the largest value.
  EXPECT_EQ(RtkTimerExtractValue(Id(1)), 0xFFFFFFFFu);
  Tick(2);
  EXPECT_TRUE(g_Expiries.empty());
}

TEST_F(TimerTest, PeriodOfZeroTicksRunsEveryTick) {
  RtkStartTimer(Id(2), RX, 0, RTK_TIMER_PERIODIC, 0);
  Tick(3);
  // A period of 0 behaves like a period of 1.
  EXPECT_EQ(Ticks(), (std::vector<u32>{1, 2, 3}));
}

TEST_F(TimerTest, RestartingMovesTheOneRunningTimer) {
  RtkStartTimer(Id(3), RX, 10, RTK_TIMER_ONE_SHOT, 0);
  Tick(4);
  // The restart replaces the remaining time: 2 + 1 ticks from tick 4 gives tick 7, and the old due
  // time, tick 11, passes without an expiry.
  RtkStartTimer(Id(3), RX, 2, RTK_TIMER_ONE_SHOT, 0);
  EXPECT_EQ(Rtk8_FreeTimerCount(), RTK_NB_TIMER - 1);
  EXPECT_EQ(RtkTimerExtractValue(Id(3)), 3u);
  Tick(20);
  EXPECT_EQ(Ticks(), (std::vector<u32>{7}));
}

TEST_F(TimerTest, IdentityRunningForAnotherTaskIsRefused) {
  RtkStartTimer(Id(4), RX, 10, RTK_TIMER_ONE_SHOT, 0);
  // An identity belongs to the task it was started for. Task 6 is refused, and the timer of RX
  // keeps its full count of 11.
  EXPECT_EQ(RtkStartTimer(Id(4), 6, 3, RTK_TIMER_ONE_SHOT, 0), 0);
  EXPECT_EQ(ErrorTriples(), (std::vector<u32>{Triple(80, 2, 134)}));
  EXPECT_EQ(RtkTimerExtractValue(Id(4)), 11u);
  Tick(11);
  EXPECT_EQ(Ids(), (std::vector<t_TimerID>{Id(4)}));
}

TEST_F(TimerTest, ListOrderOfEqualAndShorterDurations) {
  RtkStartTimer(Id(0xA), RX, 5, RTK_TIMER_ONE_SHOT, 0);
  RtkStartTimer(Id(0xB), RX, 5, RTK_TIMER_ONE_SHOT, 0);
  RtkStartTimer(Id(0xC), RX, 3, RTK_TIMER_ONE_SHOT, 0);
  Tick(6);
  // The shortest comes first, at tick 3 + 1 = 4; the two equal timers expire on the same tick in
  // the order they were started.
  EXPECT_EQ(Ids(), (std::vector<t_TimerID>{Id(0xC), Id(0xA), Id(0xB)}));
  EXPECT_EQ(Ticks(), (std::vector<u32>{4, 6, 6}));
}

TEST_F(TimerTest, InsertionKeepsEveryExpiry) {
  // Durations (ticks to expiry) inserted in mixed order, some equal.
  const u32 al_Counts[] = {20, 7, 13, 7, 30, 1, 13, 19, 25, 2};
  for (u16 i = 0; i < std::size(al_Counts); ++i) {
    // One less than the wanted count, because a one-shot timer adds a tick: a count of 1 needs
    // duration 0.
    RtkStartTimer(Id(i), RX, al_Counts[i] - 1, RTK_TIMER_ONE_SHOT, 0);
  }
  for (u16 i = 0; i < std::size(al_Counts); ++i) EXPECT_EQ(RtkTimerExtractValue(Id(i)), al_Counts[i]);
  // The tail count equals the longest remaining time in the list.
  EXPECT_EQ(v_Rtk_TailTimerCount, 30u);
  Tick(30);
  ASSERT_EQ(g_Expiries.size(), std::size(al_Counts));
  // The low half of the identity is the index i, which leads back to the count given to that
  // timer.
  for (const Expiry& e : g_Expiries) EXPECT_EQ(e.v_Tick, al_Counts[e.v_Id & 0xFFFF]);
}

TEST_F(TimerTest, StopAfterExpiryWithdrawsItFromTheMailbox) {
  RtkStartTimer(Id(5), RX, 0, RTK_TIMER_ONE_SHOT, 0);
  RtkStartTimer(Id(6), RX, 0, RTK_TIMER_ONE_SHOT, 0);
  RtkEnterRegion();  // the task cannot dispatch yet
  Rtk8_TimerHandler();
  // Both timers expired in the direct handler call, but the region keeps RX from taking them.
  EXPECT_EQ(RtkNumberMsgInMailBox(RX, RTK_COUNT_NORMAL), 2);
  EXPECT_EQ(RtkStopTimer(Id(5)), RTK_OK);
  EXPECT_EQ(RtkNumberMsgInMailBox(RX, RTK_COUNT_NORMAL), 1);
  EXPECT_EQ(RtkStopTimer(Id(6)), RTK_OK);
  EXPECT_EQ(RtkNumberMsgInMailBox(RX, RTK_COUNT_NORMAL), 0);
  // Withdrawing the last expiry must also drop the mailbox event.
  EXPECT_EQ(a_TaskDescTable[RX].v_Set_Event & RTK_EVENT_MAILBOX, 0u);
  RtkLeaveRegion();
  EXPECT_TRUE(g_Expiries.empty());
  EXPECT_EQ(Rtk8_FreeTimerCount(), RTK_NB_TIMER);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(TimerTest, StoppingAPeriodicTimerStillDeliversAWaitingExpiry) {
  RtkStartTimer(Id(7), RX, 2, RTK_TIMER_PERIODIC, 0);
  RtkEnterRegion();
  Rtk8_TimerHandler();
  Rtk8_TimerHandler();  // expiry waits, the next period runs
  // One element waits in the mailbox and another runs the next period, so this timer holds two.
  EXPECT_EQ(Rtk8_FreeTimerCount(), RTK_NB_TIMER - 2);
  // The stop removes the running period only. The expiry already posted still reaches RX, unlike
  // that of a one-shot timer, which a stop withdraws.
  EXPECT_EQ(RtkStopTimer(Id(7)), RTK_OK);
  RtkLeaveRegion();
  EXPECT_EQ(Ids(), (std::vector<t_TimerID>{Id(7)}));
  Tick(10);
  EXPECT_EQ(g_Expiries.size(), 1u);
  EXPECT_EQ(Rtk8_FreeTimerCount(), RTK_NB_TIMER);
}

TEST_F(TimerTest, TheHundredAndFirstTimerIsRefused) {
  // Fills the pool with identities from 0 up to RTK_NB_TIMER - 1. The next one has to be new,
  // since an identity already running would be a restart and need no further element.
  for (u16 i = 0; i < RTK_NB_TIMER; ++i) ASSERT_EQ(RtkStartTimer(Id(i), RX, 50, 0, 0), RTK_OK);
  EXPECT_EQ(RtkStartTimer(Id(100), RX, 50, 0, 0), 0);
  EXPECT_EQ(ErrorTriples(), (std::vector<u32>{Triple(80, 2, 133)}));
  EXPECT_EQ(RtkStopTimer(Id(100)), RTK_TIMER_NOT_FOUND);
}

TEST_F(TimerTest, PrecisionAboveTheDurationIsClampedWithANonBlockingReport) {
  StartTask(9, 160, [] {
    // Started from task 9, so that the report carries a task number other than 0.
    RtkStartTimer(Id(8), 9, 10, RTK_TIMER_PERIODIC, 20);
    t_RtkObject o{};
    for (;;) RtkWaitEvSysMsg(9, &o);
  });
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].v_Blocking, 0u);
  // Task 9, then 0x50 = 80, function 2 and error 0x89 = 137. The blocking flag is 0, and the timer
  // runs all the same.
  EXPECT_EQ(Errors()[0].v_Code, 0x09500289u);
  EXPECT_EQ(RtkDetermineSleep(), 20u);  // 10 ticks + precision 10
}

TEST_F(TimerTest, SleepBound) {
  // With no timer running there is no limit, shown as the largest value.
  EXPECT_EQ(RtkDetermineSleep(), 0xFFFFFFFFu);
  RtkStartTimer(Id(1), RX, 100, RTK_TIMER_PERIODIC, 10);
  RtkStartTimer(Id(2), RX, 120, RTK_TIMER_PERIODIC, 0);
  // The bound is the smallest sum of remaining time and precision: 100 + 10 = 110 against 120 + 0
  // = 120.
  EXPECT_EQ(RtkDetermineSleep(), 110u);
  RtkStopTimer(Id(1));
  RtkStopTimer(Id(2));
  RtkStartTimer(Id(3), RX, 10, RTK_TIMER_PERIODIC, 50);  // clamped to 10
  RtkStartTimer(Id(4), RX, 11, RTK_TIMER_PERIODIC, 20);  // clamped to 11
  // After clamping the sums are 10 + 10 = 20 and 11 + 11 = 22.
  EXPECT_EQ(RtkDetermineSleep(), 20u);
  RtkStopTimer(Id(3));
  RtkStopTimer(Id(4));
  // Precision may reach the duration of a one-shot timer (count + 1).
  RtkStartTimer(Id(5), RX, 10, RTK_TIMER_ONE_SHOT, 9);
  RtkStartTimer(Id(6), RX, 10, RTK_TIMER_ONE_SHOT, 10);
  // Both timers count 11, so the sums are 11 + 9 = 20 and 11 + 10 = 21.
  EXPECT_EQ(RtkDetermineSleep(), 20u);
}

TEST_F(TimerTest, SleepBoundWithPrecisionLargerThanTheGap) {
  // Due in 10 ticks with precision 50, ahead of one due in 11 with 20.
  RtkStartTimer(Id(1), RX, 60, RTK_TIMER_PERIODIC, 50);
  Tick(20);
  RtkStartTimer(Id(2), RX, 41, RTK_TIMER_PERIODIC, 20);
  Tick(30);
  ASSERT_EQ(RtkTimerExtractValue(Id(1)), 10u);
  ASSERT_EQ(RtkTimerExtractValue(Id(2)), 11u);
  // The timer due first allows 10 + 50 = 60, but the one behind it only 11 + 20 = 31. Looking at
  // the head of the list alone would give too long a sleep.
  EXPECT_EQ(RtkDetermineSleep(), 31u);
}

TEST_F(TimerTest, WakingAfterSleepDeliversDueTimersAtOnce) {
  RtkStartTimer(Id(1), RX, 100, RTK_TIMER_PERIODIC, 10);
  RtkStartTimer(Id(2), RX, 120, RTK_TIMER_PERIODIC, 0);
  EXPECT_EQ(RtkUpdateTimerAfterSleep(95), RTK_OK);
  // Timer 1 has 5 ticks left after 95, which is within its precision of 10, so it is delivered
  // early. Timer 2 has 120 - 95 = 25 left and goes on.
  EXPECT_EQ(Ids(), (std::vector<t_TimerID>{Id(1)}));
  EXPECT_EQ(RtkTimerExtractValue(Id(2)), 25u);
  EXPECT_EQ(RtkTimerExtractValue(Id(1)), 100u);  // next period
  EXPECT_EQ(Rtk80_14GetTickCounterValue(), 96u);
  Tick(25);
  EXPECT_EQ(Ids(), (std::vector<t_TimerID>{Id(1), Id(2)}));
}

TEST_F(TimerTest, WakingWhenEveryTimerIsDue) {
  RtkStartTimer(Id(1), RX, 10, RTK_TIMER_ONE_SHOT, 0);
  RtkStartTimer(Id(2), RX, 12, RTK_TIMER_ONE_SHOT, 5);
  // The timers count 11 and 13, so 40 ticks cover both; they arrive in due order and leave the
  // list empty at both ends.
  RtkUpdateTimerAfterSleep(40);
  EXPECT_EQ(Ids(), (std::vector<t_TimerID>{Id(1), Id(2)}));
  EXPECT_EQ(v_Rtk_TailTimerCount, 0u);
  EXPECT_EQ(p_Rtk_PtrFirstUsedTimer, nullptr);
}

TEST_F(TimerTest, WakingBeforeAnythingIsDue) {
  RtkStartTimer(Id(1), RX, 50, RTK_TIMER_ONE_SHOT, 0);
  RtkUpdateTimerAfterSleep(20);
  EXPECT_TRUE(g_Expiries.empty());
  // 50 + 1 - 20 = 31: the sleep is simply taken off the count.
  EXPECT_EQ(RtkTimerExtractValue(Id(1)), 31u);
  EXPECT_EQ(Rtk80_14GetTickCounterValue(), 20u);
}

TEST_F(TimerTest, TickCounterCanBeSet) {
  Rtk80_13SetTickCounterValue(1000);
  Tick(3);
  EXPECT_EQ(Rtk80_14GetTickCounterValue(), 1003u);
}

TEST_F(TimerTest, ClearAndExtractErrors) {
  EXPECT_EQ(Rtk8_ClearTimer(Id(9)), 0);
  EXPECT_EQ(RtkStartTimer(Id(9), RTK_NB_TASK, 5, 0, 0), 0);
  EXPECT_EQ(Rtk8_TimerExtract(RX, Id(9)), 0);
  EXPECT_EQ(Rtk8_TimerExtract(RTK_NB_TASK, Id(9)), 0);
  // Unlike RtkStopTimer on an unknown identity, clearing or extracting one that is absent is
  // reported. A bad task number gives 242 from both functions that take one.
  EXPECT_EQ(ErrorTriples(), (std::vector<u32>{Triple(80, 6, 135), Triple(80, 2, 242),
                                              Triple(80, 4, 136), Triple(80, 4, 242)}));
}

TEST_F(TimerTest, TickFromTheFrameInterruptSwitchesAtInterruptExit) {
  static size_t s_SeenInHandler;
  // Preset to a value the test does not expect, so a handler that never ran cannot pass for one
  // that saw no expiry.
  s_SeenInHandler = 99;
  rtktest_SetInterrupt(3, 5, [] {
    Rtk8_TimerHandler();
    s_SeenInHandler = g_Expiries.size();
  });
  RtkStartTimer(Id(1), RX, 0, RTK_TIMER_ONE_SHOT, 0);
  rtktest_Interrupt(3);
  // The tick inside the handler posted the expiry, but RX may run only once the interrupt ends. It
  // has done so by the time rtktest_Interrupt returns.
  EXPECT_EQ(s_SeenInHandler, 0u);
  EXPECT_EQ(Ids(), (std::vector<t_TimerID>{Id(1)}));
}

}  // namespace
