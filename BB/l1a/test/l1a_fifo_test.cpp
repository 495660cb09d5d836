// Orders handed to the synchronous part through the FIFOs.
#include <gtest/gtest.h>

#include "din5reg.h"
#include "dpw.h"
#include "l1atest.h"
#include "l1t.h"

namespace {

// Follows an order from allocation to hand-over. l1a2_17FifoAlloc chooses the buffer and fills the
// header, l1a2_16FifoSend counts the order, and l1s59_18CheckQueues stands for the reader that
// empties the FIFOs. A second send to the same FIFO without a reader's pass between them is
// reported. SetUp resets the state these calls share: the message number, the awaited
// confirmation, the asked sleep time and the trace.
class Fifo : public l1atest::L1aTest {
 protected:
  void SetUp() override {
    L1aTest::SetUp();
    l1s7_0InitGlobal();
    v_l1a_WaitMsg = 0;
    vl_l1a_MsgId = 0;
    v_dpw_AskedSleepTime = 0xFFFF;
    l1t0_4InitTrace();
  }
};

TEST_F(Fifo, AllocationFillsTheHeaderAndNumbersNeighbourOrders) {
  t_req* r = l1a2_17FifoAlloc(MP_mode_idle_req);
  EXPECT_EQ(r, &a_l1s_BufMode);
  EXPECT_EQ(r->s_Header.s_FsmHeader.v_Length, l1s_MsgLength(MP_mode_idle_req));
  EXPECT_EQ(r->s_Header.s_FsmHeader.s_Transmitter, 0);
  EXPECT_EQ(r->s_Header.s_FsmHeader.s_Receiver, 0x59);
  EXPECT_EQ(r->s_Header.s_FsmHeader.v_OperationType, MP_mode_idle_req);
  EXPECT_EQ(r->s_Header.v_queue_id, 0);
  EXPECT_EQ(r->s_Header.v_message_id, 255);
  EXPECT_EQ(v_l1a_WaitMsg, MP_mode_idle_cnf);

  struct Case {
    t_OperationType op;
    t_req* buf;
    u8 id;
  };
  // Numbering runs across the three buffers and skips 255, which the mode order above carries:
  // 253, 254, 0, 1.
  vl_l1a_MsgId = 252;
  for (Case c : {Case{MP_rx_FCH_req, &a_l1s_BufNcell, 253}, Case{MP_pack_power_req, &a_l1s_BufPreemptiveNcell, 254},
                 Case{MP_temp_meas_cnf, &a_l1s_BufTempMeas, 0}, Case{MP_power_req, &a_l1s_BufNcell, 1}}) {
    r = l1a2_17FifoAlloc(c.op);
    EXPECT_EQ(r, c.buf);
    EXPECT_EQ(r->s_Header.v_message_id, c.id) << c.op;
  }
  // Neighbour orders leave the awaited mode confirmation alone.
  EXPECT_EQ(v_l1a_WaitMsg, MP_mode_idle_cnf);
}

TEST_F(Fifo, SendingCountsTheOrderKeepsTheHandsetAwakeAndJournalsIt) {
  din5_Wr16(0xFFFF8112, 0x0321);
  // Set to a known level so that the check after sending shows it unchanged.
  din5_Wr8(DIN_REG_ICU_LEVEL, 1);
  const u32 sleeps = s_l1a_NeedLog.v_SleepCalls;
  l1a2_16FifoSend(l1a2_17FifoAlloc(MP_rx_SCH_req));
  EXPECT_EQ(s_l1s_Fifo[1].count, 1);
  EXPECT_EQ(s_l1a_NeedLog.v_SleepCalls, sleeps);  // no sleep asked
  EXPECT_EQ(din5_Rd8(DIN_REG_ICU_LEVEL), 1);
  const u8* rec = l1t_AreaStart() + L1T_START_RECORD;
  EXPECT_EQ(rec[0], L1T_MSG);
  EXPECT_EQ(rec[7], 0x59);
  EXPECT_EQ(rec[8], 0x33);  // MP_rx_SCH_req, big-endian

  l1s59_18CheckQueues();
  // With a sleep of 40 asked for, sending makes one sleep call with 0; with 0xFFFF before, it made
  // none.
  v_dpw_AskedSleepTime = 40;
  l1a2_16FifoSend(l1a2_17FifoAlloc(MP_rx_SCH_req));
  EXPECT_EQ(s_l1a_NeedLog.v_SleepCalls, sleeps + 1);
  EXPECT_EQ(s_l1a_NeedLog.v_LastSleep, 0);
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(Fifo, AnOrderOverwrittenBeforeItWasTakenIsReported) {
  l1a2_16FifoSend(l1a2_17FifoAlloc(MP_rx_FCH_req));
  // Both orders use the same neighbour buffer, so this one replaces the first.
  l1a2_16FifoSend(l1a2_17FifoAlloc(MP_rx_SCH_req));
  EXPECT_TRUE(HasGd(2, 0x1B021101));
  EXPECT_EQ(GdCount(), 1u);
  l1s59_18CheckQueues();
  l1a2_16FifoSend(l1a2_17FifoAlloc(MP_rx_FCH_req));
  EXPECT_EQ(GdCount(), 1u);
}

}  // namespace
