/*
 * Exercises the pools that hand out blocks of varying size, numbers 23 to 27: taking, resizing,
 * releasing, statistics, refusals and damage to the block list. The fixture builds the pools
 * before each test, and the tests work through the pool calls and then look at the raw headers.
 * CheckPool ties the two together by walking a pool's list and comparing it with the descriptor,
 * so a call that returns the right pointer but leaves wrong links or counts still fails. Tests
 * that provoke errors match them by function and error number. The random test compares the pool
 * with its own record of held blocks.
 */
#include <cstring>
#include <random>
#include <vector>

#include "rtkpool.h"
#include "rtktest.h"

namespace {

// Size of the header in front of each block. A user pointer is the block's address plus H.
constexpr u32 H = RTK_DYN_HEADER;

class DynPoolTest : public RtkTest {
 protected:
  void SetUp() override {
    RtkTest::SetUp();
    ASSERT_EQ(Rtk50_0StartPools(), RTK_OK);
  }
  // The source is 0 because the tests call the pools from the idle task.
  static bool Raised(u8 vp_Function, u8 vp_Error) {
    return rtktest_Reported(1, rtktest_Code(0, RTK_FILE_POOL, vp_Function, vp_Error));
  }
  // Taking a block stores its rounded size in the first two user bytes. This is why tests that
  // fill a block by hand start at index 2.
  static u16 Length(void* pp_User) {
    u16 vl_Length;
    std::memcpy(&vl_Length, pp_User, sizeof vl_Length);
    return vl_Length;
  }
  // Steps back from the user pointer to the header. It checks nothing, so the pointer must come
  // from one of these pools.
  static t_RtkDynBlock* Block(void* pp_User) {
    return reinterpret_cast<t_RtkDynBlock*>(static_cast<u8*>(pp_User) - H);
  }
  // Takes the real size from the distance to the next header, so it stays right after a resize and
  // includes any remainder handed out with the block.
  static u32 UserBytes(void* pp_User) {
    t_RtkDynBlock* pl_Block = Block(pp_User);
    return pl_Block->p_NextBlock - rtk_PtrToU32(pl_Block) - H;
  }
  // Descriptors are indexed from the first dynamic pool, so the number must be one of a dynamic
  // pool.
  static const t_RtkDynPoolDesc& Desc(u8 vp_Pool) { return a_DynPoolDescTable[vp_Pool - RTK_FIRST_DYN_POOL]; }

  // Walks a pool: the list covers it from the first block to the end
  // marker, links agree both ways, no two free blocks touch, and the free
  // bytes and block count match the descriptor.
  static void CheckPool(u8 vp_Pool) {
    const t_RtkDynPoolDesc& d = Desc(vp_Pool);
    u32 vl_First = rtk_PtrToU32(d.p_FirstBlock);
    // The end marker is a bare header in the last H bytes of the pool. The list is a ring through
    // it, which is why the walk starts with it as the predecessor of the first block.
    u32 vl_End = vl_First + d.v_InitialSize - H;
    u32 vl_Free = 0, vl_Held = 0, vl_At = vl_First, vl_Prev = vl_End;
    bool vl_PrevFree = false;
    while (vl_At != vl_End) {
      const t_RtkDynBlock* b = rtk_U32ToPtr<t_RtkDynBlock>(vl_At);
      ASSERT_EQ(b->s_DynCluster.v_PoolNumber, vp_Pool);
      ASSERT_EQ(b->p_PrevBlock, vl_Prev);
      // Each link must move forward by at least a header and not beyond the end marker. This also
      // guarantees that the walk ends on a damaged list.
      ASSERT_GE(b->p_NextBlock, vl_At + H);
      ASSERT_LE(b->p_NextBlock, vl_End);
      bool vl_IsFree = b->s_DynCluster.v_Linkcounter == 0;
      // Two free neighbours would mean that a release or a split failed to merge them.
      ASSERT_FALSE(vl_IsFree && vl_PrevFree);
      if (vl_IsFree) {
        vl_Free += b->p_NextBlock - vl_At - H;
      } else {
        ++vl_Held;
      }
      vl_PrevFree = vl_IsFree;
      vl_Prev = vl_At;
      vl_At = b->p_NextBlock;
    }
    const t_RtkDynBlock* pl_End = rtk_U32ToPtr<t_RtkDynBlock>(vl_End);
    EXPECT_EQ(pl_End->s_DynCluster.v_PoolNumber, RTK_DYN_END_MARKER);
    EXPECT_EQ(pl_End->s_DynCluster.v_Linkcounter, 1);
    EXPECT_EQ(pl_End->p_NextBlock, vl_First);
    EXPECT_EQ(pl_End->p_PrevBlock, vl_Prev);
    EXPECT_EQ(vl_Free, d.v_CurrentSize);
    EXPECT_EQ(vl_Held, d.s_PoolInfo.v_CurrBlocksNb);
  }
};

TEST_F(DynPoolTest, PoolsAfterStart) {
  const u32 sizes[] = {18452, 19108, 30000, 102400, 504800};
  for (u8 vl_Pool = 23; vl_Pool <= 27; ++vl_Pool) {
    SCOPED_TRACE(vl_Pool);
    EXPECT_EQ(Rtk50_14InitialDynPoolSize(vl_Pool), sizes[vl_Pool - 23]);
    // Two headers are gone from the start: that of the single free block and the end marker. They
    // count as used bytes, so the maximum starts at 2 * H.
    EXPECT_EQ(Rtk50_13AvailableDynPoolSize(vl_Pool), sizes[vl_Pool - 23] - 2 * H);
    EXPECT_EQ(Desc(vl_Pool).s_PoolInfo.v_MaxUsedBytes, 2 * H);
    CheckPool(vl_Pool);
  }
  EXPECT_EQ(v_DefaultDynPool, 23);
  EXPECT_TRUE(rtktest_Reports().empty());
}

TEST_F(DynPoolTest, BlockOfRoundedSize) {
  struct Row {
    u32 size;
    u16 length;
  };
  // Sizes are rounded up to a multiple of 4 and to at least 12: 1 becomes 12, 13 becomes 16 and
  // 101 becomes 104.
  const Row rows[] = {{1, 12}, {11, 12}, {12, 12}, {13, 16}, {100, 100}, {101, 104}, {4097, 4100}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.size);
    u32 vl_Before = Rtk50_13AvailableDynPoolSize(23);
    void* pl_Block = Rtk50_11GetDynMemory(23, r.size);
    ASSERT_NE(pl_Block, nullptr);
    EXPECT_EQ(Length(pl_Block), r.length);
    EXPECT_EQ(UserBytes(pl_Block), r.length);
    // Each block costs its rounded size plus one header for the free rest that is split off behind
    // it.
    EXPECT_EQ(Rtk50_13AvailableDynPoolSize(23), vl_Before - r.length - H);
    t_RtkCluster* pl_Header = rtk_ClusterOf(pl_Block);
    EXPECT_EQ(pl_Header->v_Linkcounter, 1);
    EXPECT_EQ(pl_Header->p_PtrNext, RTK_LINK_NONE);
    EXPECT_EQ(Rtk50_16GetPoolIdentifier(pl_Block), 23);
    EXPECT_TRUE(RtkIsMemory(pl_Block));
    CheckPool(23);
  }
  EXPECT_TRUE(rtktest_Reports().empty());
}

TEST_F(DynPoolTest, ReleasesMergeBackToOneBlock) {
  const u32 vl_Initial = Rtk50_13AvailableDynPoolSize(24);
  void* pl_A = Rtk50_11GetDynMemory(24, 100);
  void* pl_B = Rtk50_11GetDynMemory(24, 200);
  EXPECT_EQ(RtkReleaseMemory(pl_A), RTK_OK);
  CheckPool(24);
  EXPECT_EQ(RtkReleaseMemory(pl_B), RTK_OK);
  CheckPool(24);
  EXPECT_EQ(Rtk50_13AvailableDynPoolSize(24), vl_Initial);
  // One free block spans the pool again.
  void* pl_All = Rtk50_11GetDynMemory(24, vl_Initial);
  EXPECT_EQ(pl_All, pl_A);
  EXPECT_EQ(Rtk50_13AvailableDynPoolSize(24), 0u);
  // Released in the reverse order, too.
  RtkReleaseMemory(pl_All);
  pl_A = Rtk50_11GetDynMemory(24, 100);
  pl_B = Rtk50_11GetDynMemory(24, 200);
  void* pl_C = Rtk50_11GetDynMemory(24, 300);
  // C joins the free rest behind it. A has the held B behind it and stays alone, and then B has to
  // join the free blocks on both sides.
  RtkReleaseMemory(pl_C);
  RtkReleaseMemory(pl_A);
  RtkReleaseMemory(pl_B);
  CheckPool(24);
  EXPECT_EQ(Rtk50_13AvailableDynPoolSize(24), vl_Initial);
  EXPECT_TRUE(rtktest_Reports().empty());
}

TEST_F(DynPoolTest, SmallRemainderGoesWithTheBlock) {
  const u32 vl_Free = Rtk50_13AvailableDynPoolSize(25);
  struct Row {
    u32 size;
    u32 handed;  // user bytes handed out
    u32 left;    // free bytes left
  };
  // A remainder is split off only if it can hold a header and the smallest block of 12 bytes. The
  // first row would leave H + 8 bytes and gets them all; the second leaves H + 12, which becomes a
  // free block of 12.
  const Row rows[] = {
      {vl_Free - H - 8, vl_Free, 0},           // remainder below H + 12: whole block
      {vl_Free - H - 12, vl_Free - H - 12, 12},  // remainder of exactly 12 user bytes
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.size);
    void* pl_Block = Rtk50_11GetDynMemory(25, r.size);
    ASSERT_NE(pl_Block, nullptr);
    EXPECT_EQ(UserBytes(pl_Block), r.handed);
    EXPECT_EQ(Rtk50_13AvailableDynPoolSize(25), r.left);
    CheckPool(25);
    RtkReleaseMemory(pl_Block);
    EXPECT_EQ(Rtk50_13AvailableDynPoolSize(25), vl_Free);
  }
}

TEST_F(DynPoolTest, ExhaustionQuietOnlyWhenAsked) {
  void* pl_A = Rtk50_11GetDynMemory(25, 10000);
  void* pl_B = Rtk50_11GetDynMemory(25, 10000);
  ASSERT_NE(pl_B, nullptr);
  // B stays held and keeps the two free pieces apart. Together they have 20000 - 4 * H bytes, more
  // than 12000, but a block must come from one piece.
  RtkReleaseMemory(pl_A);
  // 10000 + (rest) free, but in two pieces, neither of 12000.
  EXPECT_EQ(Rtk50_11GetDynMemory(RTK_DYN_NO_TRAP | 25, 12000), nullptr);
  // Rounding this size up would wrap around to 0, so it must be refused before it can look like a
  // small request.
  EXPECT_EQ(Rtk50_11GetDynMemory(RTK_DYN_NO_TRAP | 25, 0xFFFFFFFFu), nullptr);
  EXPECT_TRUE(rtktest_Reports().empty());
  EXPECT_EQ(Rtk50_11GetDynMemory(25, 12000), nullptr);
  EXPECT_TRUE(Raised(11, RTK_ERR_NO_MEMORY));
  EXPECT_NE(s_Rtk_StoreProgCounter.FctProgCounter, 0u);
  CheckPool(25);
}

TEST_F(DynPoolTest, ArgumentErrors) {
  // The pointer passed below is 32 bytes into the array, so that the bytes in front of it, where a
  // header would be, belong to the array too.
  alignas(8) u8 al_Fake[64] = {};
  void* pl_Static = RtkGetMemory(40);
  void* pl_Freed = Rtk50_11GetDynMemory(26, 40);
  Rtk50_11GetDynMemory(26, 40);  // keeps the freed block's header in place
  RtkReleaseMemory(pl_Freed);
  rtktest_ClearReports();

  struct Row {
    const char* what;
    void* result;
    u8 function;
    u8 error;
  };
  // The calls run from top to bottom while the table is built, so all the reports exist before the
  // loop starts.
  const Row rows[] = {
      {"pool 22", Rtk50_11GetDynMemory(22, 10), 11, RTK_ERR_POOL_ID},
      {"pool 28", Rtk50_11GetDynMemory(28, 10), 11, RTK_ERR_POOL_ID},
      {"size 0", Rtk50_11GetDynMemory(23, 0), 11, RTK_ERR_LENGTH},
      {"resize none to 0", Rtk50_12DynReallocBlock(nullptr, 0, 1), 12, RTK_ERR_NULL},
      {"resize stack", Rtk50_12DynReallocBlock(al_Fake + 32, 10, 1), 12, RTK_ERR_NOT_BLOCK},
      {"resize static block", Rtk50_12DynReallocBlock(pl_Static, 10, 1), 12, RTK_ERR_NOT_BLOCK},
      {"resize free block", Rtk50_12DynReallocBlock(pl_Freed, 10, 1), 12, RTK_ERR_NOT_BLOCK},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.result, nullptr);
    EXPECT_TRUE(Raised(r.function, r.error));
  }
  // Holds the value from the freed block's header because the last row was the last call to fail.
  // The check has to come before the two calls below, which report errors themselves.
  EXPECT_EQ(s_Rtk_StoreProgCounter.LnkProgCounter, rtk_ClusterOf(pl_Freed)->ProgCounter);
  EXPECT_EQ(Rtk50_13AvailableDynPoolSize(22), 0u);
  EXPECT_EQ(Rtk50_14InitialDynPoolSize(28), 0u);
  EXPECT_TRUE(Raised(13, RTK_ERR_POOL_ID));
  EXPECT_TRUE(Raised(14, RTK_ERR_POOL_ID));
  EXPECT_EQ(rtktest_Reports().size(), std::size(rows) + 2);
  EXPECT_EQ(rtk_ClusterOf(pl_Static)->v_Linkcounter, 1);
}

TEST_F(DynPoolTest, GrowIntoFreeSuccessorKeepsThePointer) {
  u8* pl_A = static_cast<u8*>(Rtk50_11GetDynMemory(25, 100));
  void* pl_B = Rtk50_11GetDynMemory(25, 100);
  for (int i = 2; i < 100; ++i) pl_A[i] = static_cast<u8>(i);
  RtkReleaseMemory(pl_B);
  u32 vl_Before = Rtk50_13AvailableDynPoolSize(25);

  EXPECT_EQ(Rtk50_12DynReallocBlock(pl_A, 5000, 1), pl_A);
  EXPECT_EQ(UserBytes(pl_A), 5000u);
  // The block grew from 100 to 5000 bytes. Only the 4900 extra bytes are charged, since the header
  // of the free rest just moves further back.
  EXPECT_EQ(Rtk50_13AvailableDynPoolSize(25), vl_Before - 4900);
  EXPECT_EQ(Length(pl_A), 100);  // not updated by a resize
  for (int i = 2; i < 100; ++i) ASSERT_EQ(pl_A[i], i);
  pl_A[4999] = 1;
  CheckPool(25);

  // Shrinking splits the tail off and joins it to the free space behind.
  EXPECT_EQ(Rtk50_12DynReallocBlock(pl_A, 1000, 1), pl_A);
  EXPECT_EQ(UserBytes(pl_A), 1000u);
  // Now 1000 bytes instead of the original 100, so 900 fewer are free than at the start.
  EXPECT_EQ(Rtk50_13AvailableDynPoolSize(25), vl_Before - 900);
  CheckPool(25);
  // Less than a header and 12 bytes to give back: nothing changes.
  EXPECT_EQ(Rtk50_12DynReallocBlock(pl_A, 1000 - H - 8, 1), pl_A);
  EXPECT_EQ(UserBytes(pl_A), 1000u);
  EXPECT_TRUE(rtktest_Reports().empty());
}

TEST_F(DynPoolTest, ShrinkBeforeHeldBlockLeavesFreeTail) {
  void* pl_A = Rtk50_11GetDynMemory(26, 4000);
  void* pl_B = Rtk50_11GetDynMemory(26, 100);
  u32 vl_Before = Rtk50_13AvailableDynPoolSize(26);
  EXPECT_EQ(Rtk50_12DynReallocBlock(pl_A, 1000, 1), pl_A);
  // Of the 3000 bytes given up, H become the header of the new free tail. B behind it is held, so
  // there is nothing to merge with.
  EXPECT_EQ(Rtk50_13AvailableDynPoolSize(26), vl_Before + 3000 - H);
  const t_RtkDynBlock* pl_Tail = rtk_U32ToPtr<t_RtkDynBlock>(Block(pl_A)->p_NextBlock);
  EXPECT_EQ(pl_Tail->s_DynCluster.v_Linkcounter, 0);
  EXPECT_EQ(pl_Tail->p_NextBlock, rtk_PtrToU32(Block(pl_B)));
  CheckPool(26);
}

TEST_F(DynPoolTest, GrowingTheLastBlockMovesIt) {
  u8* pl_X = static_cast<u8*>(Rtk50_11GetDynMemory(25, 2000));
  // Leaves room for exactly one header and 100 bytes, so the next block ends at the end marker and
  // has no neighbour to grow into.
  u32 vl_Fill = Rtk50_13AvailableDynPoolSize(25) - H - 100;
  void* pl_Filler = Rtk50_11GetDynMemory(25, vl_Fill);
  u8* pl_A = static_cast<u8*>(Rtk50_11GetDynMemory(25, 100));
  ASSERT_NE(pl_A, nullptr);
  // The pools lie one after the other in memory, so the sum of the first three sizes is the end of
  // pool 25, and its marker sits H bytes before that.
  EXPECT_EQ(Block(pl_A)->p_NextBlock, rtk_PtrToU32(p_Rtk_FirstDynPoolMem) + 18452 + 19108 + 30000 - H);
  EXPECT_EQ(Rtk50_13AvailableDynPoolSize(25), 0u);
  RtkReleaseMemory(pl_X);
  for (int i = 2; i < 100; ++i) pl_A[i] = static_cast<u8>(i);

  u8* pl_Moved = static_cast<u8*>(Rtk50_12DynReallocBlock(pl_A, 500, 1));
  // The space X left is the only piece large enough, so the contents are copied there and the old
  // block is released.
  EXPECT_EQ(pl_Moved, pl_X);
  EXPECT_EQ(Length(pl_Moved), 100);
  for (int i = 2; i < 100; ++i) ASSERT_EQ(pl_Moved[i], i);
  EXPECT_EQ(rtk_ClusterOf(pl_A)->v_Linkcounter, 0);
  // The 2000 free bytes lose 500 and a header for the split, and the 100 bytes of the old block
  // come back.
  EXPECT_EQ(Rtk50_13AvailableDynPoolSize(25), 2000 - 500 - H + 100);
  CheckPool(25);

  // No room to move: the block stays where it is, an error only on request.
  rtktest_ClearReports();
  EXPECT_EQ(Rtk50_12DynReallocBlock(pl_Moved, 4000, 0), nullptr);
  EXPECT_TRUE(rtktest_Reports().empty());
  EXPECT_EQ(Rtk50_12DynReallocBlock(pl_Moved, 4000, 1), nullptr);
  EXPECT_TRUE(Raised(12, RTK_ERR_NO_MEMORY));
  EXPECT_EQ(rtk_ClusterOf(pl_Moved)->v_Linkcounter, 1);
  for (int i = 2; i < 100; ++i) ASSERT_EQ(pl_Moved[i], i);
  CheckPool(25);
  (void)pl_Filler;
}

TEST_F(DynPoolTest, ResizeToZeroAndFromNone) {
  u32 vl_Initial = Rtk50_13AvailableDynPoolSize(23);
  // Resizing no block takes a new one from the default pool 23, and 50 is rounded up to 52.
  // Resizing to 0, further down, releases the block and answers null.
  void* pl_A = Rtk50_12DynReallocBlock(nullptr, 50, 0);
  ASSERT_NE(pl_A, nullptr);
  EXPECT_EQ(Rtk50_16GetPoolIdentifier(pl_A), 23);
  EXPECT_EQ(Length(pl_A), 52);
  EXPECT_EQ(Rtk50_12DynReallocBlock(pl_A, 0, 1), nullptr);
  EXPECT_EQ(Rtk50_13AvailableDynPoolSize(23), vl_Initial);
  EXPECT_TRUE(rtktest_Reports().empty());
  // From none, too large: quiet with trap 0, an error with trap 1.
  EXPECT_EQ(Rtk50_12DynReallocBlock(nullptr, 20000, 0), nullptr);
  EXPECT_TRUE(rtktest_Reports().empty());
  EXPECT_EQ(Rtk50_12DynReallocBlock(nullptr, 20000, 1), nullptr);
  // The report carries function 11, that of the take, and not 12, because the resize passes the
  // request on.
  EXPECT_TRUE(Raised(11, RTK_ERR_NO_MEMORY));
}

TEST_F(DynPoolTest, ReferencesAndTheCallerRecord) {
  void* pl_A = Rtk50_11GetDynMemory(27, 64);
  u32 vl_Taken = rtk_ClusterOf(pl_A)->ProgCounter;
  EXPECT_NE(vl_Taken, 0u);
  EXPECT_EQ(RtkLinkMemory(pl_A), RTK_OK);
  // The link made two references, so this release only drops one and the block stays held. The
  // next one frees it.
  EXPECT_EQ(RtkReleaseMemory(pl_A), RTK_OK);
  EXPECT_EQ(rtk_ClusterOf(pl_A)->v_Linkcounter, 1);
  EXPECT_EQ(Desc(27).s_PoolInfo.v_CurrBlocksNb, 1);
  EXPECT_EQ(RtkReleaseMemory(pl_A), RTK_OK);
  EXPECT_EQ(Desc(27).s_PoolInfo.v_CurrBlocksNb, 0);
  EXPECT_EQ(Rtk50_13AvailableDynPoolSize(27), 504800 - 2 * H);
  // The release replaces the caller noted when the block was taken by its own.
  EXPECT_NE(rtk_ClusterOf(pl_A)->ProgCounter, vl_Taken);
  EXPECT_TRUE(rtktest_Reports().empty());
  EXPECT_EQ(RtkReleaseMemory(pl_A), RTK_ERR_NOT_BLOCK);
  EXPECT_TRUE(Raised(2, RTK_ERR_NOT_BLOCK));
}

TEST_F(DynPoolTest, Statistics) {
  void* pl_A = Rtk50_11GetDynMemory(24, 1000);
  void* pl_B = Rtk50_11GetDynMemory(24, 3000);
  void* pl_C = Rtk50_11GetDynMemory(24, 500);
  RtkReleaseMemory(pl_A);
  RtkReleaseMemory(pl_B);
  const t_RtkDynPoolInfo& s = Desc(24).s_PoolInfo;
  EXPECT_EQ(s.v_BlockMaxSize, 3000u);
  // The maximum is the 2 * H of the empty pool, the 4500 user bytes and one header for each of the
  // three blocks. It stays at that peak after the releases.
  EXPECT_EQ(s.v_MaxUsedBytes, 2 * H + 4500 + 3 * H);
  EXPECT_EQ(s.v_MaxBlocksNb, 3);
  EXPECT_EQ(s.v_CurrBlocksNb, 1);
  // The search starts at the merged free block before C: a request too
  // large for it visits it, C and the free rest.
  EXPECT_EQ(s.v_MaxSearchLoops, 1);
  EXPECT_NE(Rtk50_11GetDynMemory(24, 6000), nullptr);
  EXPECT_EQ(s.v_MaxSearchLoops, 3);
  (void)pl_C;
}

TEST_F(DynPoolTest, CorruptNeighbourStopsTheOperation) {
  void* pl_A = Rtk50_11GetDynMemory(24, 100);
  void* pl_B = Rtk50_11GetDynMemory(24, 100);
  t_RtkDynBlock* pl_Rest = rtk_U32ToPtr<t_RtkDynBlock>(Block(pl_B)->p_NextBlock);
  ASSERT_EQ(pl_Rest->s_DynCluster.v_Linkcounter, 0);
  pl_Rest->p_NextBlock = 0x10;  // an overrun destroyed the header

  // The no-trap flag silences only a lack of memory. A damaged list is reported all the same.
  EXPECT_EQ(Rtk50_11GetDynMemory(RTK_DYN_NO_TRAP | 24, 50), nullptr);
  EXPECT_TRUE(Raised(11, RTK_ERR_DYN_CORRUPT));
  u32 vl_Free = Rtk50_13AvailableDynPoolSize(24);
  // Releasing B would merge it with the damaged block, so it is refused before anything changes: B
  // keeps its reference and the counts stay.
  EXPECT_EQ(RtkReleaseMemory(pl_B), RTK_ERR_DYN_CORRUPT);
  EXPECT_TRUE(Raised(2, RTK_ERR_DYN_CORRUPT));
  EXPECT_EQ(rtk_ClusterOf(pl_B)->v_Linkcounter, 1);
  EXPECT_EQ(Rtk50_13AvailableDynPoolSize(24), vl_Free);
  EXPECT_EQ(Desc(24).s_PoolInfo.v_CurrBlocksNb, 2);
  EXPECT_EQ(Rtk50_12DynReallocBlock(pl_B, 400, 1), nullptr);
  EXPECT_TRUE(Raised(12, RTK_ERR_DYN_CORRUPT));
  // The block before it is unaffected.
  EXPECT_EQ(RtkReleaseMemory(pl_A), RTK_OK);
}

TEST_F(DynPoolTest, PoolSmallerThanTwoHeadersFailsInitialisation) {
  t_RtkInitPool a_Pools[RTK_NB_POOL];
  t_RtkInitDynPool a_DynPools[RTK_NB_DYN_POOL];
  Rtk50_0BuildPoolDeclarations(a_Pools, a_DynPools);
  // Index 1 is pool 24. A pool needs a header for its first block and one for the end marker, and
  // 2 * H - 4 is still too small after rounding.
  a_DynPools[1].v_InitialSize = 2 * H - 4;
  EXPECT_EQ(Rtk50_0InitPools(a_Pools, a_DynPools), RTK_ERR_LENGTH);
  EXPECT_TRUE(rtktest_Reported(1, rtktest_Code(0, RTK_FILE_INIT, 1, RTK_ERR_LENGTH)));
  rtktest_ClearReports();
  a_DynPools[1].v_InitialSize = 2 * H - 3;  // rounds up to two headers: an empty pool
  EXPECT_EQ(Rtk50_0InitPools(a_Pools, a_DynPools), RTK_OK);
  EXPECT_EQ(Rtk50_13AvailableDynPoolSize(24), 0u);
  EXPECT_EQ(Rtk50_11GetDynMemory(RTK_DYN_NO_TRAP | 24, 1), nullptr);
  EXPECT_TRUE(rtktest_Reports().empty());
}

// Random takes, releases and resizes keep the pool consistent and every
// held block's contents intact.
TEST_F(DynPoolTest, RandomUseKeepsThePoolConsistent) {
  // The test's own record of a held block: where it is, how many bytes it asked for and the value
  // they were filled with.
  struct Held {
    u8* user;
    u32 size;
    u8 fill;
  };
  std::vector<Held> al_Held;
  // The fixed seed gives the same sequence in each run, so the step number in a failure message
  // can be reached again.
  std::mt19937 sl_Random(1234);
  const u32 vl_Initial = Rtk50_13AvailableDynPoolSize(25);
  for (int vl_Step = 0; vl_Step < 3000; ++vl_Step) {
    // Values 0 to 4 take a block, 5 to 7 release one and 8 or 9 resize one. With nothing held it
    // is always a take.
    u32 vl_Choice = sl_Random() % 10;
    if (vl_Choice < 5 || al_Held.empty()) {
      u32 vl_Size = 1 + sl_Random() % 3000;
      u8* pl_User = static_cast<u8*>(Rtk50_11GetDynMemory(RTK_DYN_NO_TRAP | 25, vl_Size));
      if (pl_User == nullptr) continue;
      u8 vl_Fill = static_cast<u8>(sl_Random());
      // Fills the two length bytes as well. Release and resize still work because they find the
      // size through the links.
      std::memset(pl_User, vl_Fill, vl_Size);
      al_Held.push_back({pl_User, vl_Size, vl_Fill});
    } else {
      size_t vl_Index = sl_Random() % al_Held.size();
      Held& r = al_Held[vl_Index];
      for (u32 i = 0; i < r.size; ++i) ASSERT_EQ(r.user[i], r.fill) << "step " << vl_Step;
      if (vl_Choice < 8) {
        ASSERT_EQ(RtkReleaseMemory(r.user), RTK_OK);
        al_Held.erase(al_Held.begin() + static_cast<long>(vl_Index));
      } else {
        u32 vl_Size = 1 + sl_Random() % 4000;
        u8* pl_User = static_cast<u8*>(Rtk50_12DynReallocBlock(r.user, vl_Size, 0));
        // A failed resize leaves the old block held and unchanged, so its record remains valid.
        if (pl_User == nullptr) continue;
        // A resize, moved or not, must keep the contents up to the smaller of the two sizes.
        u32 vl_Kept = std::min(vl_Size, r.size);
        for (u32 i = 0; i < vl_Kept; ++i) ASSERT_EQ(pl_User[i], r.fill) << "step " << vl_Step;
        std::memset(pl_User, r.fill, vl_Size);
        r.user = pl_User;
        r.size = vl_Size;
      }
    }
    CheckPool(25);
    // A failed ASSERT in CheckPool returns only from CheckPool, so the loop has to stop itself.
    if (HasFatalFailure()) return;
  }
  EXPECT_TRUE(rtktest_Reports().empty());
  for (Held& r : al_Held) RtkReleaseMemory(r.user);
  // Gets back to the initial figure only if each block merged again; a leftover split would cost a
  // header.
  EXPECT_EQ(Rtk50_13AvailableDynPoolSize(25), vl_Initial);
  CheckPool(25);
}

#if defined(FW_ASAN)
// Built only with the address sanitizer. The bad accesses run in a child process, so the pool of
// the test itself is not changed by them.
TEST_F(DynPoolTest, UseAfterReleaseIsCaught) {
  u8* pl_A = static_cast<u8*>(Rtk50_11GetDynMemory(26, 200));
  u8* pl_B = static_cast<u8*>(Rtk50_11GetDynMemory(26, 200));
  RtkReleaseMemory(pl_A);
  EXPECT_DEATH({ pl_A[100] = 1; }, "use-after-poison");
  // Merged away: its former header is free memory now.
  RtkReleaseMemory(pl_B);
  EXPECT_DEATH({ volatile u8 v = pl_B[-1]; (void)v; }, "use-after-poison");
}
#endif

}  // namespace
