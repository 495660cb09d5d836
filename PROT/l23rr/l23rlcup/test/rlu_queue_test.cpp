// Frame queues: order, the choice across the two buffers, octet counts,
// flushes.
#include <gtest/gtest.h>

#include "dmm.h"
#include "rlutest.h"

namespace rlutest {
namespace {

// Fixture that works on the frame buffers directly, without messages to the process. File places a
// frame under chosen flags, and Queue lists a queue from its head, so that a test can compare the
// exact order.
class RluQueueTest : public RluTest {
 protected:
  // A frame filed directly in a buffer, with its flags.
  static u8* File(u8 mode, u8 prio, u8 peak, u16 n, u8 cause = 0) {
    u8* f = Frame(n);
    // The flags go in before the frame is stored, because its place in the queue depends on the
    // peak they hold.
    rlu_Head(f)->v_Flags = rlu_Flags(RLU_CAUSE_USER_DATA, 1, 3, peak, prio);
    rlu21_00StoreLlcFrame(mode, prio, f, cause);
    return f;
  }
  static std::vector<u8*> Queue(u8 mode, u8 q) {
    t_RtkQueue& r = (mode == RLU_MODE_ACK ? s_rlu_AckLlcBuffer : s_rlu_UnackLlcBuffer).p_QueuePtr[q];
    std::vector<u8*> v;
    void* c;
    for (void* f = RtkTopQueue(&r, &c); f != nullptr; f = RtkNextQueue(&c)) v.push_back(static_cast<u8*>(f));
    return v;
  }
};

// Within a queue the higher peak goes first, and equal peaks keep their order of arrival. A
// nonzero cause puts a frame back: it passes a and c, which share its peak of 2, but stays behind
// b with 5.
TEST_F(RluQueueTest, HigherPeakThroughputFirstAndPutBackFramesAheadOfTheirClass) {
  u8* a = File(RLU_MODE_ACK, 2, 2, 10);
  u8* b = File(RLU_MODE_ACK, 2, 5, 10);
  u8* c = File(RLU_MODE_ACK, 2, 2, 10);
  EXPECT_EQ(Queue(RLU_MODE_ACK, 2), (std::vector<u8*>{b, a, c}));
  u8* back = File(RLU_MODE_ACK, 2, 2, 10, 1);
  EXPECT_EQ(Queue(RLU_MODE_ACK, 2), (std::vector<u8*>{b, back, a, c}));
  EXPECT_EQ(s_rlu_AckLlcBuffer.v_NbLlcFrame[2], 4);
  // The buffer's size counts plain frame lengths, 4 * 10, without the extra octet that the needed
  // and allowed counts add.
  EXPECT_EQ(s_rlu_AckLlcBuffer.v_DataSize[2], 40);
  EXPECT_EQ(s_rlu_AckLlcBuffer.v_MaxPriority, 2);
  rlu21_01FlushLlcFrameBuffer(RLU_FLUSH_ALL);
  EXPECT_EQ(g_FlushCnf.size(), 4u);
  EXPECT_EQ(Held(), held_at_start);
}

TEST_F(RluQueueTest, NextFrameByPriorityThenPeakThenTbfMode) {
  File(RLU_MODE_ACK, 2, 3, 10);
  // A lower number is more urgent: priority 1 wins over 2 even though its peak is 1 against 3.
  u8* u = File(RLU_MODE_UNACK, 1, 1, 10);
  u8* f;
  u8 m, q;
  ASSERT_TRUE(rlu18_17NextLlcFrame(&f, &m, &q));
  EXPECT_EQ(f, u);
  EXPECT_EQ(m, RLU_MODE_UNACK);
  EXPECT_EQ(q, 1);
  u8* a = File(RLU_MODE_ACK, 1, 4, 10);  // same priority, higher peak
  ASSERT_TRUE(rlu18_17NextLlcFrame(&f, &m, &q));
  EXPECT_EQ(f, a);
  rlu21_01FlushLlcFrameBuffer(RLU_FLUSH_ALL);
  EXPECT_FALSE(rlu18_17NextLlcFrame(&f, &m, &q));
}

// The count adds up frames of the current mode until a frame of the other mode would go first. In
// queue 2 the unacknowledged peak 3 comes after 4 but before 1, so the sum stops at 31 + 41 = 72.
TEST_F(RluQueueTest, OctetsNeededStopAtTheOtherModesMoreUrgentFrames) {
  File(RLU_MODE_ACK, 0, 0, 30);
  File(RLU_MODE_ACK, 2, 4, 40);
  File(RLU_MODE_ACK, 2, 1, 50);  // behind the unacknowledged frame of peak 3
  File(RLU_MODE_ACK, 3, 0, 60);
  File(RLU_MODE_UNACK, 2, 3, 70);
  rlu18_15GoToNextLlcFrame();  // the 30 octets of queue 0
  EXPECT_EQ(rlu18_03NbOctetNeeded(), 31 + 41);
  rlu21_01FlushLlcFrameBuffer(RLU_FLUSH_UNACK);
  // With the unacknowledged frame gone nothing interrupts the sum: 31 + 41 + 51 + 61 = 184.
  EXPECT_EQ(rlu18_03NbOctetNeeded(), 31 + 41 + 51 + 61);
  // The current frame has left its queue for the sent buffer, so it needs a clearing of its own.
  rlu21_13ClearSentLlcBuffer();
  rlu21_01FlushLlcFrameBuffer(RLU_FLUSH_ALL);
  EXPECT_EQ(g_FlushCnf.size(), 5u);
  EXPECT_EQ(Held(), held_at_start);
}

TEST_F(RluQueueTest, ClosedAllowancePassesOverItemsThatDoNotFit) {
  File(RLU_MODE_ACK, 1, 0, 30);
  File(RLU_MODE_ACK, 2, 0, 100);
  File(RLU_MODE_ACK, 3, 0, 20);
  rlu18_15GoToNextLlcFrame();
  s_rlu_ResourceMngt.v_OpenEnded = false;
  s_rlu_ResourceMngt.v_NbOctetAllowed = 60;
  // Of 60 octets the current frame takes 31, leaving 29. The 101 do not fit and are skipped, the
  // 21 behind them do: 52.
  EXPECT_EQ(rlu21_04NbOctetAllowed(), 31 + 21);
  s_rlu_ResourceMngt.v_OpenEnded = true;
  EXPECT_EQ(rlu21_04NbOctetAllowed(), 31 + 101 + 21);
  rlu21_13ClearSentLlcBuffer();
  rlu21_01FlushLlcFrameBuffer(RLU_FLUSH_ALL);
}

TEST_F(RluQueueTest, CountdownKeepsItsCountWhenANewFrameDoesNotFit) {
  File(RLU_MODE_ACK, 2, 0, 30);
  rlu18_15GoToNextLlcFrame();
  s_rlu_ResourceMngt.v_NbOctetNeeded = 31;
  File(RLU_MODE_ACK, 2, 0, 200);
  // The result stays 31 instead of growing to 31 + 201 = 232.
  EXPECT_EQ(rlu21_34UpdateNbOctetNeededDuringCountdown(), 31);
  rlu21_13ClearSentLlcBuffer();
  rlu21_01FlushLlcFrameBuffer(RLU_FLUSH_ALL);
}

TEST_F(RluQueueTest, FlushOfOneModeAndDiscardOfOneQos) {
  File(RLU_MODE_ACK, 2, 3, 10);
  u8* keep = File(RLU_MODE_ACK, 2, 4, 10);
  File(RLU_MODE_UNACK, 2, 3, 10);
  File(RLU_MODE_UNACK, 1, 3, 10);
  // The discard needs both priority 2 and peak 3 to match, but covers both modes. It takes one
  // frame from each buffer and spares peak 4 and priority 1.
  rlu21_37ClearLlcFrameSameQoS(2, 3);
  EXPECT_EQ(g_FlushCnf.size(), 2u);
  EXPECT_EQ(Queue(RLU_MODE_ACK, 2), std::vector<u8*>{keep});
  EXPECT_EQ(s_rlu_UnackLlcBuffer.v_MaxPriority, 1);
  rlu21_01FlushLlcFrameBuffer(RLU_FLUSH_UNACK);
  // An emptied buffer must go back to RLU_NO_PRIORITY; the other buffer's value is left alone.
  EXPECT_EQ(s_rlu_UnackLlcBuffer.v_MaxPriority, RLU_NO_PRIORITY);
  EXPECT_EQ(s_rlu_AckLlcBuffer.v_MaxPriority, 2);
  EXPECT_FALSE(rlu21_36IsBufferEmpty());
  rlu21_01FlushLlcFrameBuffer(RLU_FLUSH_ACK);
  EXPECT_TRUE(rlu21_36IsBufferEmpty());
  EXPECT_EQ(Held(), held_at_start);
}

// The N-PDUs a flushed frame carries go back through the pool manager, so
// that a user holding its source on their pool's low level hears of the
// recovery (the PC's uplink through the PPP server stalled for good).
std::vector<u8> g_PoolLevels;
TEST_F(RluQueueTest, FreedFramesTellThePoolManagerOfTheirNpdus) {
  constexpr u8 kPool = 23;
  dmm0_0Init();
  dmm0_1AssociatePool(kPool, 30, 70);
  g_PoolLevels.clear();
  // Taken before the first allocation, as the level that the flush has to restore.
  const u32 vl_Free = Rtk50_13AvailableDynPoolSize(kPool);
  dmm0_3Register(kPool, [](u8 vp_State) { g_PoolLevels.push_back(vp_State); });
  while (g_PoolLevels.empty()) {
    u8* f = File(RLU_MODE_UNACK, 1, 3, 10);
    void* n = dmm0_4GetMemoryNoTrap(kPool, 0, 1500);
    // Also ends the loop: if the pool ran out before any report, the test would stop here.
    ASSERT_NE(n, nullptr);
    // From here on the frame carries the N-PDU, and flushing the frame has to give it back.
    rlu_Head(f)->v_NPduPtr = rtk_PtrToU32(n);
  }
  ASSERT_EQ(g_PoolLevels, std::vector<u8>{1});
  rlu21_01FlushLlcFrameBuffer(RLU_FLUSH_UNACK);
  EXPECT_TRUE(rlu21_36IsBufferEmpty());
  EXPECT_EQ(g_PoolLevels, (std::vector<u8>{1, 0}));
  // The 0 reported above shows only that the pool has recovered; equal sizes show that every N-PDU
  // came back.
  EXPECT_EQ(Rtk50_13AvailableDynPoolSize(kPool), vl_Free);
  // The pool manager's table and registration stay for the run.
  held_at_start += 2;
}

}  // namespace
}  // namespace rlutest
