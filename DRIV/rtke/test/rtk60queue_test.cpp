// Block queues: pool blocks chained through their block headers.
#include <vector>

#include "rtkpool.h"
#include "rtktest.h"

namespace {

// A block as the pools lay it out: header, then the user area.
struct t_TestBlock {
  // The byte array needs no alignment, so it follows the header without a gap, and the header is
  // found by stepping back its size from the user pointer.
  t_RtkCluster s_Header;
  u8 a_User[16];
};

// The blocks are built by hand and no pool is started, so the queue calls have only the block
// headers to work with.
class BlockQueueTest : public RtkTest {
 protected:
  void SetUp() override {
    RtkTest::SetUp();
    for (auto& s_Block : ga_Blocks) {
      s_Block = {};
      s_Block.s_Header.v_Linkcounter = 1;
      // Clearing the block left 0 here, which means last in a queue; without this line each block
      // would be refused as already queued.
      s_Block.s_Header.p_PtrNext = RTK_LINK_NONE;
    }
    RtkInitQueue(&s_Q);
  }
  void* user(int i) { return ga_Blocks[i].a_User; }
  u32 link(int i) { return ga_Blocks[i].s_Header.p_PtrNext; }
  std::vector<void*> contents() {
    std::vector<void*> vl_Out;
    void* pl_Cursor = nullptr;
    // RtkTopQueue sets the cursor and RtkNextQueue moves it on; it must be null once the walk has
    // ended.
    for (void* p = RtkTopQueue(&s_Q, &pl_Cursor); p; p = RtkNextQueue(&pl_Cursor)) vl_Out.push_back(p);
    EXPECT_EQ(pl_Cursor, nullptr);
    return vl_Out;
  }
  // Static blocks outlive each test, so SetUp has to reset them.
  static t_TestBlock ga_Blocks[5];
  t_RtkQueue s_Q;
};
t_TestBlock BlockQueueTest::ga_Blocks[5];

TEST_F(BlockQueueTest, DeletingFromTheMiddleFreesTheLink) {
  ASSERT_EQ(sizeof(t_RtkCluster) % alignof(t_RtkCluster), 0u);
  RtkQueue(&s_Q, user(0));
  RtkQueue(&s_Q, user(1));
  RtkQueue(&s_Q, user(2));
  EXPECT_EQ(link(2), 0u);
  EXPECT_EQ(link(0), rtk_PtrToU32(&ga_Blocks[1].s_Header));
  EXPECT_EQ(RtkDeleteQueue(&s_Q, user(1)), RTK_OK);
  EXPECT_EQ(contents(), (std::vector<void*>{user(0), user(2)}));
  EXPECT_EQ(link(1), RTK_LINK_NONE);
  EXPECT_EQ(RtkQueue(&s_Q, user(1)), RTK_OK);  // free to queue again
  // A block that is not in the queue gives 0, and no error is reported.
  EXPECT_EQ(RtkDeleteQueue(&s_Q, user(3)), 0);
  EXPECT_TRUE(rtktest_Reports().empty());
}

TEST_F(BlockQueueTest, HeadInsertAfterAndDequeue) {
  EXPECT_EQ(RtkQueueFirst(&s_Q, user(1)), RTK_OK);
  // The first block in an empty queue becomes its last as well.
  EXPECT_EQ(s_Q.p_Last, &ga_Blocks[1].s_Header);
  EXPECT_EQ(RtkQueueFirst(&s_Q, user(0)), RTK_OK);
  EXPECT_EQ(RtkInsertQueue(&s_Q, user(1), user(3)), RTK_OK);  // after the last
  EXPECT_EQ(s_Q.p_Last, &ga_Blocks[3].s_Header);
  EXPECT_EQ(RtkInsertQueue(&s_Q, user(0), user(2)), RTK_OK);
  // Built up as 1, then 0 1, then 0 1 3, then 0 2 1 3.
  EXPECT_EQ(contents(), (std::vector<void*>{user(0), user(2), user(1), user(3)}));
  EXPECT_EQ(RtkDeQueue(&s_Q), user(0));
  EXPECT_EQ(link(0), RTK_LINK_NONE);
  EXPECT_EQ(RtkDeleteQueue(&s_Q, user(3)), RTK_OK);  // the last
  // Removing the last block must move p_Last back to the one before it, or the next append would
  // hang on a removed block.
  EXPECT_EQ(s_Q.p_Last, &ga_Blocks[1].s_Header);
  EXPECT_EQ(RtkQueue(&s_Q, user(4)), RTK_OK);
  EXPECT_EQ(contents(), (std::vector<void*>{user(2), user(1), user(4)}));
  while (RtkDeQueue(&s_Q)) {
  }
  EXPECT_EQ(s_Q.p_First, nullptr);
  EXPECT_EQ(s_Q.p_Last, nullptr);
  EXPECT_EQ(RtkDeQueue(&s_Q), nullptr);
}

TEST_F(BlockQueueTest, AQueuedBlockIsRefused) {
  t_RtkQueue s_Other;
  RtkInitQueue(&s_Other);
  RtkQueue(&s_Q, user(0));
  RtkQueue(&s_Q, user(1));
  // Lambdas without captures give the three calls one signature; r is used only where a reference
  // block is needed.
  struct {
    u8 v_Function;
    u8 (*p_Op)(t_RtkQueue*, void*, void*);
  } const a_Ops[] = {
      {1, [](t_RtkQueue* q, void*, void* e) { return RtkQueue(q, e); }},
      {2, [](t_RtkQueue* q, void*, void* e) { return RtkQueueFirst(q, e); }},
      {4, [](t_RtkQueue* q, void* r, void* e) { return RtkInsertQueue(q, r, e); }},
  };
  for (const auto& op : a_Ops) {
    rtktest_ClearReports();
    EXPECT_EQ(op.p_Op(&s_Q, user(1), user(0)), 0);
    EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(0, 60, op.v_Function, 115)));
  }
  rtktest_ClearReports();
  RtkQueue(&s_Other, user(2));
  // The link shows that a block is queued but not where, so another queue refuses it too. Block 1
  // is the last in its queue: its link is 0, which still counts as queued.
  EXPECT_EQ(RtkQueue(&s_Other, user(1)), 0);  // queued elsewhere
  EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(0, 60, 1, 115)));
  EXPECT_EQ(contents(), (std::vector<void*>{user(0), user(1)}));
}

TEST_F(BlockQueueTest, NothingToDoGivesZeroWithoutError) {
  EXPECT_EQ(RtkInitQueue(nullptr), 0);
  EXPECT_EQ(RtkQueue(nullptr, user(0)), 0);
  EXPECT_EQ(RtkQueue(&s_Q, nullptr), 0);
  EXPECT_EQ(RtkQueueFirst(&s_Q, nullptr), 0);
  EXPECT_EQ(RtkInsertQueue(&s_Q, user(0), user(1)), 0);  // empty queue
  RtkQueue(&s_Q, user(0));
  EXPECT_EQ(RtkInsertQueue(&s_Q, user(2), user(1)), 0);  // reference not queued
  // The failed insert must leave the link untouched, or the block could not be queued later.
  EXPECT_EQ(link(1), RTK_LINK_NONE);
  EXPECT_EQ(RtkDeQueue(nullptr), nullptr);
  EXPECT_EQ(RtkNextQueue(nullptr), nullptr);
  // Zero alone is ambiguous: a queued block also gives 0, but with a report.
  EXPECT_TRUE(rtktest_Reports().empty());
}

}  // namespace
