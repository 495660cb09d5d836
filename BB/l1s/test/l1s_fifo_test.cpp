// The MP_ table and the orders taken out of the FIFOs at the start of a frame.
#include <gtest/gtest.h>

#include "l1s.h"
#include "l1s11idle.h"
#include "l1stest.h"
#include "l1t.h"

namespace {

using l1test::L1Test;

// Queues as the family lists them.
u16 ListedQueue(u16 op) {
  // Both ends of a range belong to it. A type that falls in none of the ranges belongs to queue 0.
  auto in = [op](u16 a, u16 b) { return op >= a && op <= b; };
  if (in(0x592B, 0x5934) || in(0x5969, 0x596A)) return 1;
  if (in(0x596B, 0x596E)) return 2;
  if (in(0x5978, 0x5979)) return 3;
  if (in(0x5921, 0x5927) || in(0x5963, 0x5965)) return 4;
  if (in(0x5928, 0x592A) || in(0x5966, 0x5968)) return 5;
  if (in(0x596F, 0x5977)) return 6;
  return 0;
}

TEST(MsgConvert, EveryTypeHasItsQueueAndAtLeastItsHeader) {
  for (u16 i = 0; i < L1S_NB_MSG; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a_l1s_MsgConvert[i].queue, ListedQueue(MP_FIRST + i));
    EXPECT_GE(a_l1s_MsgConvert[i].length, sizeof(t_l1s_Header));
    // Only messages that arrive through a FIFO have to fit its t_req buffer; types of the higher
    // queues may be longer.
    if (a_l1s_MsgConvert[i].queue < L1S_NB_FIFO) {
      EXPECT_LE(a_l1s_MsgConvert[i].length, sizeof(t_req));
    }
  }
  EXPECT_EQ(l1s_MsgLength(MP_power_req), 12 + 4 + 2 + 185 * 4);
  EXPECT_EQ(l1s_MsgLength(MP_temp_meas_cnf), 20);
  EXPECT_EQ(l1s_MsgLength(MP_tx_DCCH_req), 36);
  EXPECT_EQ(l1s_MsgLength(MP_pack_tx_PDCH_req), 52);
  EXPECT_EQ(l1s_MsgLength(MP_temp_meas_req), 16);
  // One past the highest number in the ranges of ListedQueue: a type outside the table has length
  // 0.
  EXPECT_EQ(l1s_MsgLength(0x597A), 0);
}

class Fifo : public L1Test {
 protected:
  void SetUp() override {
    L1Test::SetUp();
    l1s7_0InitGlobal();
    // Set after the global init, and only 132 frames before the 42432 wrap, so that most times
    // ahead cross it: 509 ahead is frame 377 of the next cycle.
    s_l1s_Gl.fn = 42300;
    s_l1s_Gl.fn_mod42432 = 42300;
    Record({PROCESS_L1A});
  }
  // Builds the order in place in the buffer of FIFO q and returns a reference to it, so a test can
  // still change fields before the queues are checked. The time is stored modulo L1_FN_MOD, as the
  // execution time carries no cycle number.
  static t_req& Post(u8 q, t_OperationType op, u32 ahead, u8 id = 7) {
    t_req& r = *s_l1s_Fifo[q].buf;
    r = {};
    r.s_Header.s_FsmHeader.v_OperationType = op;
    r.s_Header.v_message_id = id;
    r.def.exec_time.tdma_frame = static_cast<u16>((42300 + ahead) % L1_FN_MOD);
    s_l1s_Fifo[q].count = 1;
    return r;
  }
};

TEST_F(Fifo, OrdersAreTakenUpTo509FramesAheadAndLateOnesAnsweredOrReported) {
  struct Case {
    const char* name;
    u8 q;
    t_OperationType op;
    u32 ahead;
    bool taken;
    t_OperationType answer;  // report to the task, 0 none
    u32 gd;                  // blocking report, 0 none
  };
  // Since times are compared modulo 42432, anything beyond 509 frames ahead counts as past: 40000
  // ahead is the same as 2432 behind.
  const Case cases[] = {
      {"neighbour 509 ahead across the wrap", 1, MP_rx_FCH_req, 509, true, 0, 0},
      {"neighbour now", 1, MP_rx_SCH_req, 0, true, 0, 0},
      {"neighbour 510 ahead is late", 1, MP_rx_FCH_req, 510, false, MP_error_ind, 0},
      {"late power campaign", 1, MP_power_req, 40000, false, MP_error_ind, 0},
      {"late pre-emptive power", 2, MP_pack_power_req, 510, false, MP_pack_error_ind, 0},
      {"late mode order", 0, MP_mode_SDCCH_req, 600, false, 0, 0x133B1202},
      {"idle order without time check", 0, MP_mode_idle_req, 30000, true, 0, 0},
      {"temperature without time check", 3, MP_temp_meas_cnf, 30000, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    got.clear();
    din3_GdClearReports();
    s_l1s_Gl.queue_idx[c.q] = 0;
    Post(c.q, c.op, c.ahead, 42);
    l1s59_18CheckQueues();
    // A late order leaves the FIFO as well; only queue_idx tells whether it was taken for
    // execution.
    EXPECT_EQ(s_l1s_Fifo[c.q].count, 0);
    EXPECT_EQ(s_l1s_Gl.queue_idx[c.q], c.taken ? 1 : 0);
    if (c.answer) {
      ASSERT_EQ(got.size(), 1u);
      // The answer carries the message id of the order, so the sender can tell which request
      // failed. The error sits in a different field for packet orders.
      const auto m = got[0].As<t_l1s_Msg>();
      EXPECT_EQ(got[0].op, c.answer);
      EXPECT_EQ(got[0].from, PROCESS_L1S);
      EXPECT_EQ(m.s_Header.v_message_id, 42);
      EXPECT_EQ(c.answer == MP_error_ind ? m.error_ind.error : m.pack_error_ind.gprs_error_code, L1_ERR_LATE);
    } else {
      EXPECT_TRUE(got.empty());
    }
    EXPECT_EQ(GdCount(), c.gd ? 1u : 0u);
    if (c.gd) {
      EXPECT_TRUE(HasGd(1, c.gd));
    }
  }
}

TEST_F(Fifo, AbsoluteTimesAreCheckedOnTheWholeFrameNumber) {
  for (u32 ahead : {509u, 510u}) {
    din3_GdClearReports();
    t_req& r = Post(0, MP_mode_CCCH_req, 0);
    const u32 fn = 42300 + ahead;  // in the next 42432 cycle
    // Here the cycle number is given too: 42300 + 509 = 42809 is frame 377 of cycle 1. The limit
    // is the same 509 frames.
    r.def_gsm.gsm_time = {static_cast<u16>(fn % L1_FN_MOD), static_cast<u16>(fn / L1_FN_MOD)};
    s_l1s_Gl.queue_idx[0] = 0;
    l1s59_18CheckQueues();
    EXPECT_EQ(s_l1s_Gl.queue_idx[0], ahead < 510 ? 1 : 0);
    EXPECT_EQ(HasGd(1, 0x133B1201), ahead >= 510);
  }
}

TEST_F(Fifo, ALateTransferOrderStartsAtItsSecondTime) {
  t_req& r = Post(0, MP_pack_mode_transfer_req, 600);
  r.pack_mode_transfer_req.exec_time_2 = {static_cast<u16>((42300 + 5) % L1_FN_MOD), 625};
  r.pack_mode_transfer_req.gsm_time_2 = {42305, 3};
  l1s59_18CheckQueues();
  EXPECT_EQ(s_l1s_Gl.queue_idx[0], 1);
  // The second start replaces the first in the order itself, in exec_time as well as gsm_time, so
  // whoever executes it needs to look at one time only.
  EXPECT_EQ(r.pack_mode_transfer_req.exec_time.tdma_frame, 42305);
  EXPECT_EQ(r.pack_mode_transfer_req.exec_time.qb, 625);
  EXPECT_EQ(r.pack_mode_transfer_req.gsm_time.fn_div42432, 3);
  EXPECT_EQ(GdCount(), 0u);

  r.pack_mode_transfer_req.exec_time_2.tdma_frame = 0xFFFF;  // no second start
  // 300 frames behind reads as 42132 ahead, far over the limit, and with 0xFFFF there is no second
  // time to fall back on.
  r.pack_mode_transfer_req.exec_time.tdma_frame = 42000;  // 300 frames behind
  s_l1s_Fifo[0].count = 1;
  l1s59_18CheckQueues();
  EXPECT_TRUE(HasGd(1, 0x133B1202));
}

TEST_F(Fifo, AfterALateOrderTheOtherQueuesWaitAFrame) {
  Post(1, MP_rx_SCH_req, 700);
  Post(2, MP_pack_rx_BCCH_req, 1);
  l1s59_18CheckQueues();
  EXPECT_EQ(s_l1s_Gl.queue_idx[2], 0);
  EXPECT_EQ(s_l1s_Fifo[2].count, 1);
  // The order on queue 2 was for one frame ahead and fn has not moved, so it is still in time at
  // the second check.
  l1s59_18CheckQueues();
  EXPECT_EQ(s_l1s_Gl.queue_idx[2], 1);
  EXPECT_EQ(s_l1s_Fifo[2].count, 0);
}

TEST_F(Fifo, TheTemperatureQueueHandsOnlyATemperatureOn) {
  t_req& r = Post(3, MP_temp_meas_cnf, 0);
  r.temp_meas_cnf.temperature = 25123456;
  l1test::Calls();
  l1s9_46CheckTempMeasQueue();
  EXPECT_EQ(s_l1s_Fifo[3].count, 0);
  // 25123456 / 100000, with the fraction dropped.
  EXPECT_EQ(s_l1s_Xtal.Temperature, 251);
  EXPECT_EQ(s_l1s_Xtal.TempInfoAvailable, 1);

  l1s9_46CheckTempMeasQueue();  // empty: nothing
  EXPECT_TRUE(l1test::Calls().empty());

  Post(3, MP_test_req, 0);
  l1s9_46CheckTempMeasQueue();
  // Any other message on this queue is reported and not handed on.
  EXPECT_TRUE(HasGd(1, 0x13092E00));
  EXPECT_TRUE(l1test::Calls().empty());
}

}  // namespace
