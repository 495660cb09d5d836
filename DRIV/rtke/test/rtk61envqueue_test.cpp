// Envelope queues: FIFO of pointers in kernel envelopes.
#include <vector>

#include "rtktest.h"

namespace {

// Each test starts with an initialised, empty s_Q on top of the kernel state that RtkTest
// prepares. The walk in contents() and the count in freeEnvelopes() let a test check the order of
// the queue and the use of the shared envelope pool separately.
class EnvQueueTest : public RtkTest {
 protected:
  void SetUp() override {
    RtkTest::SetUp();
    RtkInitQueueEnv(&s_Q);
  }
  // Reads the queue without removing anything: RtkTopQueueEnv sets the cursor, RtkNextQueueEnv
  // moves it on, and a null object ends the walk. The cursor must be null by then as well.
  std::vector<int*> contents() {
    std::vector<int*> vl_Out;
    void* pl_Cursor = nullptr;
    for (void* p = RtkTopQueueEnv(&s_Q, &pl_Cursor); p; p = RtkNextQueueEnv(&pl_Cursor)) {
      vl_Out.push_back(static_cast<int*>(p));
    }
    EXPECT_EQ(pl_Cursor, nullptr);
    return vl_Out;
  }
  // Walks the kernel's free list, so an envelope that a refused call kept, or that a removal did
  // not give back, shows up as a wrong count.
  u32 freeEnvelopes() {
    u32 n = 0;
    for (t_RtkEnvelop* e = p_Rtk_Ptr1stFreeEnv; e; e = e->p_PtrNext) ++n;
    return n;
  }
  t_RtkQueueEnv s_Q;
  // The queue holds pointers, so the tests compare addresses and never read these values.
  int a{}, b{}, c{}, d{};
};

TEST_F(EnvQueueTest, AppendHeadInsertAndRemove) {
  EXPECT_EQ(RtkQueueEnv(&s_Q, &b), RTK_OK);
  EXPECT_EQ(RtkQueueEnvFirst(&s_Q, &a), RTK_OK);
  EXPECT_EQ(RtkQueueEnv(&s_Q, &c), RTK_OK);
  EXPECT_EQ(RtkInsertQueueEnv(&s_Q, &c, &d), RTK_OK);  // after the last
  EXPECT_EQ(contents(), (std::vector<int*>{&a, &b, &c, &d}));
  EXPECT_EQ(s_Q.p_Last->u_obj.p_PtrObj, &d);
  EXPECT_EQ(freeEnvelopes(), RTK_NB_ENV - 4u);

  EXPECT_EQ(RtkDeleteQueueEnv(&s_Q, &b), RTK_OK);
  EXPECT_EQ(RtkDeleteQueueEnv(&s_Q, &d), RTK_OK);  // the last: p_Last moves back
  // The envelope of d went with the call before, so this one finds nothing and gives 0.
  EXPECT_EQ(RtkDeleteQueueEnv(&s_Q, &d), 0);
  EXPECT_EQ(contents(), (std::vector<int*>{&a, &c}));
  EXPECT_EQ(s_Q.p_Last->u_obj.p_PtrObj, &c);
  EXPECT_EQ(RtkDeQueueEnv(&s_Q), &a);
  EXPECT_EQ(RtkDeleteQueueEnv(&s_Q, &c), RTK_OK);  // the only one
  EXPECT_EQ(s_Q.p_First, nullptr);
  EXPECT_EQ(s_Q.p_Last, nullptr);
  EXPECT_EQ(RtkDeQueueEnv(&s_Q), nullptr);
  // Four envelopes were taken; three deletions and one dequeue have brought them all back.
  EXPECT_EQ(freeEnvelopes(), static_cast<u32>(RTK_NB_ENV));
  EXPECT_TRUE(rtktest_Reports().empty());
}

TEST_F(EnvQueueTest, FirstOccurrenceWinsAndHeadInsertIntoEmptySetsLast) {
  // Head insertion into an empty queue has to set both ends, because the append that follows
  // relies on p_Last.
  RtkQueueEnvFirst(&s_Q, &a);
  EXPECT_EQ(s_Q.p_Last, s_Q.p_First);
  RtkQueueEnv(&s_Q, &b);
  RtkQueueEnv(&s_Q, &a);
  // The queue is a, b, a here. The insertion stops at the first a, giving a, c, b, a, and the
  // deletion below removes that same first a.
  RtkInsertQueueEnv(&s_Q, &a, &c);
  EXPECT_EQ(contents(), (std::vector<int*>{&a, &c, &b, &a}));
  RtkDeleteQueueEnv(&s_Q, &a);
  EXPECT_EQ(contents(), (std::vector<int*>{&c, &b, &a}));
}

TEST_F(EnvQueueTest, NothingToDoGivesZeroWithoutError) {
  EXPECT_EQ(RtkQueueEnv(nullptr, &a), 0);
  EXPECT_EQ(RtkQueueEnv(&s_Q, nullptr), 0);
  EXPECT_EQ(RtkQueueEnvFirst(&s_Q, nullptr), 0);
  EXPECT_EQ(RtkInsertQueueEnv(&s_Q, &a, &b), 0);  // empty queue
  RtkQueueEnv(&s_Q, &a);
  EXPECT_EQ(RtkInsertQueueEnv(&s_Q, &c, &b), 0);  // reference not queued
  EXPECT_EQ(RtkInitQueueEnv(nullptr), 0);
  EXPECT_EQ(RtkDeQueueEnv(nullptr), nullptr);
  void* pl_Cursor = &a;
  EXPECT_EQ(RtkNextQueueEnv(nullptr), nullptr);
  EXPECT_EQ(RtkTopQueueEnv(nullptr, &pl_Cursor), nullptr);
  EXPECT_EQ(contents(), (std::vector<int*>{&a}));
  EXPECT_TRUE(rtktest_Reports().empty());
  // Only the one successful append holds an envelope; the refused calls took none.
  EXPECT_EQ(freeEnvelopes(), RTK_NB_ENV - 1u);
}

TEST_F(EnvQueueTest, RunningOutOfEnvelopesIsReported) {
  // The same pointer may be queued many times, since each entry has its own envelope. This drains
  // the pool through one queue.
  for (u16 i = 0; i < RTK_NB_ENV; ++i) ASSERT_EQ(RtkQueueEnv(&s_Q, &a), RTK_OK);
  EXPECT_EQ(RtkQueueEnv(&s_Q, &b), 0);
  // The three ways to insert report the same error, 97; only the third argument, 1, 2 or 4, tells
  // them apart.
  EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(0, 61, 1, 97)));
  EXPECT_EQ(RtkQueueEnvFirst(&s_Q, &b), 0);
  EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(0, 61, 2, 97)));
  EXPECT_EQ(RtkInsertQueueEnv(&s_Q, &a, &b), 0);
  EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(0, 61, 4, 97)));
  EXPECT_EQ(contents().size(), static_cast<size_t>(RTK_NB_ENV));
  // Dequeuing frees one envelope, so the next append works again.
  EXPECT_EQ(RtkDeQueueEnv(&s_Q), &a);
  EXPECT_EQ(RtkQueueEnv(&s_Q, &b), RTK_OK);
}

TEST_F(EnvQueueTest, UsableFromAnInterruptHandler) {
  rtktest_SetInterrupt(1, 1, [this] { RtkQueueEnv(&s_Q, &d); });
  rtktest_Interrupt(1);
  EXPECT_EQ(RtkDeQueueEnv(&s_Q), &d);
}

}  // namespace
