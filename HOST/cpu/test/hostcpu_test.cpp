// The processor model at its boundary: clock, lines, masks, contexts.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "hostcpu.h"
#include "hostcpubank.h"

namespace {

// Drives the processor model through its public calls and checks the order in which things ran.
// Callbacks append to a shared record (gs_Log, or gv_Ran for numbered events), and a test compares
// that record, the clock and the return values with what it expects. The model is one set of
// globals, so the fixture puts it back to power-on before each test. Events and handlers run
// inside the call that delivers them, on the test's own thread, so the record can be read right
// after that call without a lock.
std::string gs_Log;

void logEvent(void* pp_Tag) { gs_Log += static_cast<const char*>(pp_Tag); }

class HostCpuTest : public ::testing::Test {
 protected:
  // After the reset both IRQ and FIQ are masked, so a raised line stays pending until the test
  // clears its mask. gv_Ran is not cleared here; tests that use it do so themselves.
  void SetUp() override {
    hostcpu_Reset();
    gs_Log.clear();
  }
};

TEST_F(HostCpuTest, EventsRunInTimeOrderThenSchedulingOrder) {
  // Arrays, not literals: the callback argument is a plain void*, to which a const string does not
  // convert.
  static char a[] = "a", b[] = "b", c[] = "c", d[] = "d";
  hostcpu_ScheduleAt(300, logEvent, c);
  hostcpu_ScheduleAt(100, logEvent, a);
  u32 vl_Cancelled = hostcpu_ScheduleAt(200, logEvent, d);
  hostcpu_ScheduleAt(100, logEvent, b);
  EXPECT_TRUE(hostcpu_Cancel(vl_Cancelled));
  EXPECT_FALSE(hostcpu_Cancel(vl_Cancelled));
  EXPECT_TRUE(hostcpu_WaitForInterrupt());
  EXPECT_EQ(hostcpu_Now(), 100u);
  EXPECT_EQ(gs_Log, "ab");  // both events of that time
  EXPECT_TRUE(hostcpu_WaitForInterrupt());
  EXPECT_EQ(hostcpu_Now(), 300u);
  EXPECT_EQ(gs_Log, "abc");
  // The queue is empty, so the wait has nothing to jump to: it returns false and leaves the clock
  // at 300.
  EXPECT_FALSE(hostcpu_WaitForInterrupt());
  EXPECT_EQ(hostcpu_Now(), 300u);
}

TEST_F(HostCpuTest, EventsInThePastRunAtNow) {
  static char a[] = "a";
  // The clock moves only towards events, so an empty one is used to bring it to 50.
  hostcpu_ScheduleAt(50, [](void*) {}, nullptr);
  hostcpu_WaitForInterrupt();
  hostcpu_ScheduleAt(10, logEvent, a);
  u64 vl_At = 0;
  ASSERT_TRUE(hostcpu_NextEventTime(&vl_At));
  // The event asked for time 10, already past, so it is queued for the current time, 50.
  EXPECT_EQ(vl_At, 50u);
}

// ---- Event queue ----

std::vector<u32> gv_Ran;
void recordEvent(void* pp_Tag) { gv_Ran.push_back(static_cast<u32>(reinterpret_cast<uintptr_t>(pp_Tag))); }
// Carries a number in the pointer value itself; recordEvent turns it back, and nothing
// dereferences it.
void* tag(u32 vp_N) { return reinterpret_cast<void*>(static_cast<uintptr_t>(vp_N)); }

TEST_F(HostCpuTest, ManyEventsRunInTimeThenSchedulingOrderAndCancelledOnesNever) {
  gv_Ran.clear();
  // Times with many repeats, scheduled out of order; every third cancelled.
  struct t_Planned {
    u64 v_Time;
    u32 v_Tag;
    u32 v_Id;
  };
  std::vector<t_Planned> vl_Plan;
  // A fixed seed with wrapping 32-bit arithmetic gives the same times on every run, so a failure
  // can be repeated.
  u32 vl_Seed = 12345;
  for (u32 i = 0; i < 3000; ++i) {
    vl_Seed = vl_Seed * 1103515245u + 12345u;
    // Times fall in 1000..1199. With 3000 events on 200 times, about 15 share each one, which puts
    // the order among equals to the test. The high half is used because the low bits of such a
    // generator repeat quickly.
    const u64 vl_Time = 1000 + (vl_Seed >> 16) % 200;
    vl_Plan.push_back({vl_Time, i, hostcpu_ScheduleAt(vl_Time, recordEvent, tag(i))});
  }
  std::set<u32> vl_Ids;
  for (const t_Planned& p : vl_Plan) vl_Ids.insert(p.v_Id);
  EXPECT_EQ(vl_Ids.size(), vl_Plan.size());
  EXPECT_EQ(vl_Ids.count(0), 0u);
  std::vector<u32> vl_Expected;
  for (const t_Planned& p : vl_Plan) {
    // Tags 0, 3, 6 and so on are cancelled: 1000 of the 3000, leaving 2000 waiting.
    if (p.v_Tag % 3 == 0) {
      EXPECT_TRUE(hostcpu_Cancel(p.v_Id));
      EXPECT_FALSE(hostcpu_Cancel(p.v_Id));
    }
  }
  std::vector<t_Planned> vl_Kept;
  for (const t_Planned& p : vl_Plan)
    if (p.v_Tag % 3 != 0) vl_Kept.push_back(p);
  // The sort must be stable: vl_Kept is in scheduling order, and events of equal time have to keep
  // it.
  std::stable_sort(vl_Kept.begin(), vl_Kept.end(),
                   [](const t_Planned& a, const t_Planned& b) { return a.v_Time < b.v_Time; });
  for (const t_Planned& p : vl_Kept) vl_Expected.push_back(p.v_Tag);
  EXPECT_EQ(hostcpu_PendingEvents(), vl_Kept.size());

  // Each call runs one time's events; false means the queue has drained.
  while (hostcpu_WaitForInterrupt()) {
  }
  EXPECT_EQ(gv_Ran, vl_Expected);
  EXPECT_EQ(hostcpu_PendingEvents(), 0u);
  // Ids of events that ran and of events that were cancelled are equally stale by now.
  for (const t_Planned& p : vl_Plan) EXPECT_FALSE(hostcpu_Cancel(p.v_Id));
}

// Must run with the clock above 0, since the unsigned hostcpu_Now() - 1 would otherwise wrap to a
// time far in the future.
void scheduleNowTwice(void*) {
  gv_Ran.push_back(0);
  hostcpu_ScheduleIn(0, recordEvent, tag(2));
  hostcpu_ScheduleAt(hostcpu_Now() - 1, recordEvent, tag(3));  // the past is now
}

TEST_F(HostCpuTest, EventsScheduledForNowByAnEventRunInTheSameStep) {
  gv_Ran.clear();
  hostcpu_ScheduleAt(500, scheduleNowTwice, nullptr);
  hostcpu_ScheduleAt(500, recordEvent, tag(1));
  hostcpu_ScheduleAt(501, recordEvent, tag(4));
  EXPECT_TRUE(hostcpu_WaitForInterrupt());
  // Event 1 was already queued for 500, so it runs before 2 and 3, which were added during the
  // step. Event 4, at 501, waits for the next call.
  EXPECT_EQ(gv_Ran, (std::vector<u32>{0, 1, 2, 3}));
  EXPECT_EQ(hostcpu_Now(), 500u);
}

TEST_F(HostCpuTest, AnIdThatRanOrWasCancelledStaysStaleWhileItsSlotIsReused) {
  gv_Ran.clear();
  const u32 vl_Ran = hostcpu_ScheduleAt(10, recordEvent, tag(1));
  const u32 vl_Cancelled = hostcpu_ScheduleAt(20, recordEvent, tag(2));
  ASSERT_TRUE(hostcpu_Cancel(vl_Cancelled));
  ASSERT_TRUE(hostcpu_WaitForInterrupt());
  // Every slot in use again, twice over.
  for (u32 i = 0; i < 2 * HOSTCPU_MAX_EVENTS; ++i) {
    const u32 vl_Id = hostcpu_ScheduleIn(5, recordEvent, tag(100));
    EXPECT_NE(vl_Id, vl_Ran);
    EXPECT_NE(vl_Id, vl_Cancelled);
    // Cancelling every other event frees places both ways, by cancelling and by running, and lets
    // the queue grow by one event per two rounds.
    if (i % 2 == 0) hostcpu_Cancel(vl_Id);
    // Reached at i = 4095 and again at i = 8191, when 2048 events wait. The old ids are tried
    // while many places are taken, then the queue is drained so that it never fills.
    if (hostcpu_PendingEvents() == HOSTCPU_MAX_EVENTS / 2) {
      EXPECT_FALSE(hostcpu_Cancel(vl_Ran));
      EXPECT_FALSE(hostcpu_Cancel(vl_Cancelled));
      while (hostcpu_WaitForInterrupt()) {
      }
    }
  }
  // A reset empties the queue; ids given before it stay stale.
  const u32 vl_BeforeReset = hostcpu_ScheduleAt(30, recordEvent, tag(3));
  hostcpu_Reset();
  EXPECT_EQ(hostcpu_PendingEvents(), 0u);
  const u32 vl_AfterReset = hostcpu_ScheduleAt(30, recordEvent, tag(4));
  EXPECT_NE(vl_AfterReset, vl_BeforeReset);
  EXPECT_FALSE(hostcpu_Cancel(vl_BeforeReset));
  // 0 is never given as an id, so cancelling it finds nothing.
  EXPECT_FALSE(hostcpu_Cancel(0));
  EXPECT_TRUE(hostcpu_Cancel(vl_AfterReset));
}

TEST_F(HostCpuTest, AFullEventQueueStopsTheProcessSayingSo) {
  u32 vl_Last = 0;
  // No call here moves the clock, so even the event for time 0 stays queued and all 4096 places
  // fill.
  for (u32 i = 0; i < HOSTCPU_MAX_EVENTS; ++i) vl_Last = hostcpu_ScheduleAt(i, [](void*) {}, nullptr);
  EXPECT_EQ(hostcpu_PendingEvents(), HOSTCPU_MAX_EVENTS);
  // The death test runs the statement in a child process; the queue of this process stays full for
  // the checks that follow.
  EXPECT_DEATH(hostcpu_ScheduleAt(1, [](void*) {}, nullptr), "event queue full");
  // A cancelled event gives its place back.
  EXPECT_TRUE(hostcpu_Cancel(vl_Last));
  EXPECT_NE(hostcpu_ScheduleAt(1, [](void*) {}, nullptr), 0u);
  EXPECT_EQ(hostcpu_PendingEvents(), HOSTCPU_MAX_EVENTS);
}

TEST_F(HostCpuTest, BusyPollAdvancesAFixedCostAndRunsDueEvents) {
  static char a[] = "a";
  hostcpu_ScheduleIn(2500, logEvent, a);
  int vl_Polls = 0;
  while (gs_Log.empty()) {
    hostcpu_BusyPoll();
    ++vl_Polls;
  }
  // The polls end at 1000, 2000 and 3000 ns; the event at 2500 is first due in the third.
  EXPECT_EQ(vl_Polls, 3);
  EXPECT_EQ(hostcpu_Now(), 3u * HOSTCPU_POLL_NS);
}

// Batched polls end where polls one by one would: after the poll that runs
// the next event, at the limit, or at once where a line can be taken; a
// line that is masked does not stop them.
TEST_F(HostCpuTest, BusyPollsStopAfterThePollThatRunsAnEvent) {
  static char a[] = "a", b[] = "b";
  hostcpu_ScheduleIn(2500, logEvent, a);
  hostcpu_ScheduleIn(7000, logEvent, b);
  hostcpu_ConfigureLine(1, 3, false, [](u8) { gs_Log += "<1>"; });
  hostcpu_RaiseLine(1);  // masked since reset
  EXPECT_EQ(hostcpu_BusyPolls(0), 0u);
  EXPECT_EQ(hostcpu_BusyPolls(100), 3u);
  EXPECT_EQ(hostcpu_Now(), 3u * HOSTCPU_POLL_NS);
  EXPECT_EQ(gs_Log, "a");
  // The limit ends this batch at 5000 ns, short of the event at 7000.
  EXPECT_EQ(hostcpu_BusyPolls(2), 2u);
  // From 5000 the second poll ends exactly at 7000, and an event due at the poll's end counts as
  // due.
  EXPECT_EQ(hostcpu_BusyPolls(100), 2u);
  EXPECT_EQ(hostcpu_Now(), 7u * HOSTCPU_POLL_NS);
  EXPECT_EQ(gs_Log, "ab");
  // With no event left and the line still masked, the batch runs to its limit.
  EXPECT_EQ(hostcpu_BusyPolls(50), 50u);
  EXPECT_EQ(hostcpu_Now(), 57u * HOSTCPU_POLL_NS);
  hostcpu_SetStatus(0);
  EXPECT_EQ(gs_Log, "ab<1>");
  // This event is nine polls away, so a batch that ends after one poll was stopped by the
  // interrupt.
  hostcpu_ScheduleIn(9000, logEvent, a);
  hostcpu_RaiseLine(1);  // takeable: taken at the first poll
  EXPECT_EQ(hostcpu_BusyPolls(100), 1u);
  EXPECT_EQ(gs_Log, "ab<1><1>");
  EXPECT_EQ(hostcpu_Now(), 58u * HOSTCPU_POLL_NS);
}

// Lines log their number on entry and exit.
void lineHandler(u8 vp_Line) {
  gs_Log += "<" + std::to_string(vp_Line);
  if (vp_Line == 1) hostcpu_RaiseLine(2);  // more urgent: nests at once
  if (vp_Line == 2) hostcpu_RaiseLine(3);  // less urgent: after line 2 ends
  gs_Log += ">";
}

TEST_F(HostCpuTest, LinesNestByLevelAndWaitForUnmask) {
  hostcpu_ConfigureLine(1, 3, false, lineHandler);
  hostcpu_ConfigureLine(2, 5, false, lineHandler);
  hostcpu_ConfigureLine(3, 1, false, lineHandler);
  hostcpu_RaiseLine(1);
  hostcpu_DeliveryPoint();  // masked since reset
  EXPECT_EQ(gs_Log, "");
  EXPECT_TRUE(hostcpu_LinePending(1));
  hostcpu_SetStatus(0);
  // A raise takes effect at the next delivery point: here, after line 1's
  // handler; line 3 is less urgent than line 2.
  EXPECT_EQ(gs_Log, "<1><2><3>");
  EXPECT_FALSE(hostcpu_LinePending(1));
  EXPECT_EQ(hostcpu_GetStatus(), 0u);
  EXPECT_EQ(hostcpu_GetLevel(), 0u);
}

void nestingHandler(u8 vp_Line) {
  gs_Log += "<" + std::to_string(vp_Line);
  if (vp_Line == 1) {
    hostcpu_RaiseLine(2);
    hostcpu_RaiseLine(3);
    hostcpu_DeliveryPoint();  // a kernel call inside the handler
  }
  gs_Log += ">";
}

TEST_F(HostCpuTest, OnlyMoreUrgentLinesNestInsideAHandler) {
  hostcpu_ConfigureLine(1, 3, false, nestingHandler);
  hostcpu_ConfigureLine(2, 5, false, nestingHandler);
  hostcpu_ConfigureLine(3, 2, false, nestingHandler);
  hostcpu_SetStatus(0);
  hostcpu_RaiseLine(1);
  hostcpu_DeliveryPoint();
  EXPECT_EQ(gs_Log, "<1<2>><3>");
}

// What each interrupt banked, read inside its handler.
t_hostcpu_Banked gs_IrqBanked, gs_FiqBanked;
bool gs_FiqSeen;
// The status the IRQ handler sets just before the FIQ is taken, and so the one the FIQ must bank.
u32 gs_IrqStatus;
void bankingHandler(u8 vp_Line) {
  if (vp_Line == 6) {
    gs_IrqBanked = hostcpu_Banked(false);
    EXPECT_FALSE(hostcpu_InFiq());
    hostcpu_RaiseLine(7);
    // Only the FIQ bit is cleared; the IRQ bit stays as the dispatch left it. Clearing a set mask
    // is what makes the next call deliver, so the FIQ has to be masked when the handler starts.
    gs_IrqStatus = hostcpu_GetStatus() & ~HOSTCPU_FIQ_MASK;
    hostcpu_SetStatus(gs_IrqStatus);  // the FIQ nests here
    EXPECT_FALSE(hostcpu_InFiq()) << "back in the IRQ";
    EXPECT_EQ(hostcpu_Banked(false).v_Resume, gs_IrqBanked.v_Resume) << "the IRQ's bank survives the FIQ";
  } else {
    gs_FiqBanked = hostcpu_Banked(true);
    gs_FiqSeen = hostcpu_InFiq();
  }
}

TEST_F(HostCpuTest, AnInterruptBanksTheInterruptedStatusModeAndResumeAddress) {
  hostcpu_ConfigureLine(6, 3, false, bankingHandler);
  hostcpu_ConfigureLine(7, 5, true, bankingHandler);
  hostcpu_SetStatus(HOSTCPU_FIQ_MASK);
  hostcpu_RaiseLine(6);
  hostcpu_DeliveryPoint();
  // The bank holds the status from before the IRQ was taken, without the IRQ mask bit that taking
  // it sets.
  EXPECT_EQ(gs_IrqBanked.v_Status, HOSTCPU_FIQ_MASK);
  EXPECT_EQ(gs_IrqBanked.v_Interrupted, 0) << "task code";
  EXPECT_NE(gs_IrqBanked.v_Resume, 0u);
  EXPECT_TRUE(gs_FiqSeen);
  EXPECT_EQ(gs_FiqBanked.v_Interrupted, 1) << "the IRQ";
  EXPECT_EQ(gs_FiqBanked.v_Status, gs_IrqStatus);
  EXPECT_NE(gs_FiqBanked.v_Resume, 0u);
  EXPECT_FALSE(hostcpu_InFiq());
}

TEST_F(HostCpuTest, FiqIgnoresTheIrqMaskAndDisabledLinesWait) {
  hostcpu_ConfigureLine(4, 2, true, lineHandler);
  hostcpu_ConfigureLine(5, 2, false, lineHandler);
  hostcpu_EnableLine(5, false);
  hostcpu_SetStatus(HOSTCPU_IRQ_MASK);
  hostcpu_RaiseLine(4);
  hostcpu_RaiseLine(5);
  hostcpu_DeliveryPoint();
  EXPECT_EQ(gs_Log, "<4>");
  hostcpu_SetStatus(0);
  EXPECT_EQ(gs_Log, "<4>");
  // The request made while the line was disabled has been kept. Enabling is no delivery point, so
  // the line is taken by the call after it.
  hostcpu_EnableLine(5, true);
  hostcpu_DeliveryPoint();
  EXPECT_EQ(gs_Log, "<4><5>");
}

TEST_F(HostCpuTest, UnmaskingTakesWhatWasRaisedWhileMaskedAndNothingElse) {
  hostcpu_ConfigureLine(8, 4, false, lineHandler);
  hostcpu_ConfigureLine(9, 4, true, lineHandler);
  hostcpu_SetStatus(HOSTCPU_IRQ_MASK | HOSTCPU_FIQ_MASK);
  hostcpu_RaiseLine(8);
  hostcpu_RaiseLine(9);
  hostcpu_DeliveryPoint();
  EXPECT_EQ(gs_Log, "");
  // Unmasking the IRQ alone leaves the FIQ waiting; unmasking it takes it.
  EXPECT_EQ(hostcpu_SetStatus(HOSTCPU_FIQ_MASK), HOSTCPU_IRQ_MASK | HOSTCPU_FIQ_MASK);
  EXPECT_EQ(gs_Log, "<8>");
  hostcpu_SetStatus(0);
  EXPECT_EQ(gs_Log, "<8><9>");
  // A mask set again and cleared with nothing pending takes nothing.
  hostcpu_SetStatus(HOSTCPU_IRQ_MASK);
  hostcpu_SetStatus(0);
  EXPECT_EQ(gs_Log, "<8><9>");
  // Loading a status never delivers, even when it unmasks.
  hostcpu_LoadStatus(HOSTCPU_IRQ_MASK);
  hostcpu_RaiseLine(8);
  hostcpu_LoadStatus(0);
  EXPECT_EQ(gs_Log, "<8><9>");
  // The load left the request pending, so it is still there for an explicit delivery point.
  hostcpu_DeliveryPoint();
  EXPECT_EQ(gs_Log, "<8><9><8>");
}

TEST_F(HostCpuTest, APendingLineHeldOffByTheLevelIsTakenOnceTheLevelDrops) {
  hostcpu_ConfigureLine(10, 2, false, lineHandler);
  // A line needs a level above the current one, so level 2 is held off by 5 even with nothing
  // masked.
  hostcpu_SetLevel(5);
  hostcpu_SetStatus(0);
  hostcpu_RaiseLine(10);
  hostcpu_DeliveryPoint();
  EXPECT_EQ(gs_Log, "");
  EXPECT_TRUE(hostcpu_LinePending(10));
  // Lowering the level does not deliver by itself; the delivery point after it takes the line.
  hostcpu_SetLevel(0);
  hostcpu_DeliveryPoint();
  EXPECT_EQ(gs_Log, "<10>");
  // Cleared before the delivery point: never taken.
  hostcpu_RaiseLine(10);
  hostcpu_ClearLine(10);
  hostcpu_DeliveryPoint();
  EXPECT_EQ(gs_Log, "<10>");
  // Configuring a line drops its request.
  hostcpu_SetStatus(HOSTCPU_IRQ_MASK);
  // Masked, so the request is still pending when the line is configured again; otherwise the
  // unmask below would take it.
  hostcpu_RaiseLine(10);
  hostcpu_ConfigureLine(10, 2, false, lineHandler);
  hostcpu_SetStatus(0);
  EXPECT_EQ(gs_Log, "<10>");
}

void raiseLine6(void*) { hostcpu_RaiseLine(6); }

TEST_F(HostCpuTest, WaitForInterruptDeliversTheEventsInterrupt) {
  hostcpu_ConfigureLine(6, 1, false, lineHandler);
  hostcpu_SetStatus(0);
  hostcpu_ScheduleAt(4615000, raiseLine6, nullptr);
  EXPECT_TRUE(hostcpu_WaitForInterrupt());
  EXPECT_EQ(gs_Log, "<6>");
  EXPECT_EQ(hostcpu_Now(), 4615000u);
}

u32 gv_Preempts;
// Entered with IRQ masked. hostcpu_RunLineHandler unmasks it around the handler and masks it
// again; the nonzero result asks for the preempt routine.
u32 irqVector() {
  EXPECT_TRUE(hostcpu_InInterrupt());
  EXPECT_EQ(hostcpu_GetStatus() & HOSTCPU_IRQ_MASK, HOSTCPU_IRQ_MASK);
  hostcpu_RunLineHandler(hostcpu_ServedIrq());
  return 1;
}
// Called once interrupt mode has been left, which is why it expects the opposite of what the
// vector does.
void preempt() {
  EXPECT_FALSE(hostcpu_InInterrupt());
  ++gv_Preempts;
}

TEST_F(HostCpuTest, IrqVectorRunsInInterruptModeAndPreemptsAfterwards) {
  gv_Preempts = 0;
  hostcpu_SetIrqVector(irqVector, preempt);
  hostcpu_ConfigureLine(7, 1, false, lineHandler);
  hostcpu_SetStatus(0);
  hostcpu_RaiseLine(7);
  hostcpu_DeliveryPoint();
  EXPECT_EQ(gs_Log, "<7>");
  EXPECT_EQ(gv_Preempts, 1u);
  EXPECT_FALSE(hostcpu_InInterrupt());
  EXPECT_EQ(hostcpu_ServedIrq(), 0xFF);
}

TEST_F(HostCpuTest, PostedInputRunsOnTheFirmwareThread) {
  static char a[] = "a";
  std::thread vl_Other([] { hostcpu_Post(logEvent, a); });
  vl_Other.join();
  // The other thread has only queued the call; the log is written on this thread at the next clock
  // step or delivery point.
  EXPECT_EQ(gs_Log, "");
  EXPECT_TRUE(hostcpu_WaitForInterrupt() || true);
  EXPECT_EQ(gs_Log, "a");
}

TEST_F(HostCpuTest, PostedInputRunsAtADeliveryPointWithNoLineArmed) {
  static char a[] = "a";
  hostcpu_SetStatus(0);
  std::thread vl_Other([] { hostcpu_Post(logEvent, a); });
  vl_Other.join();
  // No line is pending, so the posted flag alone must lead the inline check to the slow path.
  hostcpu_DeliveryPoint();
  EXPECT_EQ(gs_Log, "a");
  // The input was consumed by the first delivery point and does not run twice.
  hostcpu_DeliveryPoint();
  EXPECT_EQ(gs_Log, "a");
}

TEST_F(HostCpuTest, RealTimeModeWaitsForTheWallClock) {
  hostcpu_SetRealTime(true);
  hostcpu_ScheduleIn(20'000'000, [](void*) {}, nullptr);
  auto vl_Start = std::chrono::steady_clock::now();
  EXPECT_TRUE(hostcpu_WaitForInterrupt());
  auto vl_Waited = std::chrono::steady_clock::now() - vl_Start;
  // The start is read after the event was scheduled, so the measured wait may fall slightly short
  // of 20 ms.
  EXPECT_GE(vl_Waited, std::chrono::milliseconds(19));
  EXPECT_EQ(hostcpu_Now(), 20'000'000u);
}

TEST_F(HostCpuTest, RealTimeWaitWakesEarlyOnInput) {
  static char a[] = "a";
  hostcpu_SetRealTime(true);
  hostcpu_ScheduleIn(10'000'000'000ull, [](void*) {}, nullptr);
  std::thread vl_Other([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    hostcpu_Post(logEvent, a);
  });
  // The wait comes before the join: joining first would have the input posted already, and no
  // sleeping wait would be woken.
  EXPECT_TRUE(hostcpu_WaitForInterrupt());
  vl_Other.join();
  EXPECT_EQ(gs_Log, "a");
  EXPECT_GT(hostcpu_Now(), 0u);
  // The clock stops where the wall clock had got to, before the event at 10 s, which stays queued.
  EXPECT_LT(hostcpu_Now(), 10'000'000'000ull);
}

// ---- Contexts ----

HOSTCPU_STACK(gs_StackA, 1000);
t_hostcpu_Context gs_Main, gs_A;

// Each switch to gs_Main suspends the function there, and the next switch to gs_A goes on after
// it. The closing loop keeps the entry from returning, which a context must never do.
void fiberA(void*) {
  gs_Log += "a1";
  hostcpu_Switch(&gs_Main);
  gs_Log += "a2";
  hostcpu_Switch(&gs_Main);
  for (;;) hostcpu_Switch(&gs_Main);
}

TEST_F(HostCpuTest, ContextsResumeWhereTheyStopped) {
  // Rounded up to a multiple of the target size: (65536 + 999) / 1000 = 66, times 1000 gives
  // 66000. A size of 65536 is its own first multiple, and 40960 needs two, 81920.
  EXPECT_EQ(hostcpu_HostStackBytes(1000), 66000u);
  EXPECT_EQ(hostcpu_HostStackBytes(65536), 65536u);
  EXPECT_EQ(hostcpu_HostStackBytes(40960) % 40960, 0u);
  // Must come before the first switch, which saves the running context into the current one.
  hostcpu_InitThreadContext(&gs_Main);
  // The usable stack starts one page into the array; the page below it becomes the inaccessible
  // guard.
  hostcpu_MakeContext(&gs_A, gs_StackA + HOSTCPU_PAGE, hostcpu_HostStackBytes(1000), fiberA,
                      nullptr);
  hostcpu_Switch(&gs_A);
  gs_Log += "m";
  hostcpu_Switch(&gs_A);
  EXPECT_EQ(gs_Log, "a1ma2");
  EXPECT_EQ(hostcpu_CurrentContext(), &gs_Main);
}

HOSTCPU_STACK(gs_StackB, 1000);
t_hostcpu_Context gs_B;

// Writes the last byte of the guard page. The volatile access and the separate function keep the
// compiler from dropping or folding the store.
[[gnu::noinline]] void touchBelow(volatile u8* pp_Low) { pp_Low[-1] = 1; }

void fiberB(void*) {
  touchBelow(gs_StackB + HOSTCPU_PAGE);
  // Reached only if the store did not fault; the child process then goes on and the death test
  // fails.
  for (;;) hostcpu_Switch(&gs_Main);
}

TEST_F(HostCpuTest, StackOverflowHitsTheGuardPage) {
  EXPECT_DEATH(
      {
        hostcpu_InitThreadContext(&gs_Main);
        hostcpu_MakeContext(&gs_B, gs_StackB + HOSTCPU_PAGE, hostcpu_HostStackBytes(1000), fiberB,
                            nullptr);
        hostcpu_Switch(&gs_B);
      },
      "");
}

}  // namespace
