/*
 * Checks a memory manager that hands out fixed-length clusters from numbered pools and keeps each
 * block's bookkeeping in a header in front of the user area. Requests name a length or a pool;
 * links raise a block's reference count, and releases lower it until the cluster rejoins its free
 * list. The tests watch this through return values and error reports, and also read the headers
 * and the shared descriptor table directly. The fixture starts the pools before each test, because
 * the expected counts and free-list order hold only for pools nobody has used yet.
 */
#include <cstring>
#include <vector>

#include "rtkpool.h"
#include "rtktest.h"

namespace {

class PoolTest : public RtkTest {
 protected:
  void SetUp() override {
    RtkTest::SetUp();
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs on pools that
    // did not start.
    ASSERT_EQ(Rtk50_0StartPools(), RTK_OK);
  }
  // Function numbers name the failing call: 1 RtkGetMemory, 2 RtkReleaseMemory, 3 RtkLinkMemory, 4
  // RtkIsMemory, 5 RtkGetPoolMemory, 6 its NoTrap form, 7 to 9 the statistics, 16 the pool
  // identifier.
  static bool Raised(u8 vp_Function, u8 vp_Error, u32 vp_Task = 0) {
    return rtktest_Reported(1, rtktest_Code(vp_Task, RTK_FILE_POOL, vp_Function, vp_Error));
  }
  // The manager leaves the block's length in the first two bytes of the user area; memcpy reads
  // them without assuming a u16 object there. Read it before the caller writes its own data.
  static u16 Length(void* pp_User) {
    u16 vl_Length;
    std::memcpy(&vl_Length, pp_User, sizeof vl_Length);
    return vl_Length;
  }
  // Takes every free cluster of a pool.
  static std::vector<void*> Drain(u8 vp_Pool) {
    // The NoTrap form ends the loop without raising a report. Its last, failing request still
    // counts as demand, so the pool's peak ends one above its cluster count.
    std::vector<void*> al_Blocks;
    while (void* pl_Block = RtkGetPoolMemoryNoTrap(vp_Pool)) al_Blocks.push_back(pl_Block);
    return al_Blocks;
  }
};

TEST_F(PoolTest, DescriptorsAfterStart) {
  struct Row {
    u8 pool;
    u16 length;
    u16 clusters;
  };
  const Row rows[] = {{0, 12, 140},   {1, 20, 250},  {2, 44, 253},  {5, 180, 36},  {9, 752, 1},
                      {12, 1332, 5},  {15, 8352, 10}, {17, 55000, 2}, {18, 16, 30}, {20, 60, 80},
                      {22, 512, 3}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.pool);
    const t_RtkPoolDesc& d = a_PoolDescTable[r.pool];
    EXPECT_EQ(d.v_ClusterLength, r.length);
    EXPECT_EQ(d.v_NbCluster, r.clusters);
    // 0xFFFF is the start value for a minimum, so the first request recorded can lower it. The
    // query function gives 0 for such an unused pool.
    EXPECT_EQ(d.v_MinSize, 0xFFFF);
    EXPECT_EQ(d.v_MaxNeededClusters, 0);
  }
  EXPECT_EQ(v_Rtk_PoolDroit, 0xFF83FFFFu);
  // The free list runs in address order; every block address fits 32 bits.
  void* pl_A = RtkGetPoolMemory(3);
  void* pl_B = RtkGetPoolMemory(3);
  EXPECT_LT(pl_A, pl_B);
  EXPECT_EQ(rtk_PtrToU32(pl_B) % 8, 0u);
  EXPECT_TRUE(rtktest_Reports().empty());
}

TEST_F(PoolTest, RequestTakesFirstAllowedPoolLargeEnough) {
  struct Row {
    u16 length;
    u8 pool;
  };
  // Lengths sit on both sides of the pool limits: 12 still fits pool 0, while 13 needs pool 1 with
  // its 20 bytes.
  const Row rows[] = {{1, 0},     {12, 0},     {13, 1},     {20, 1},      {21, 2},     {60, 4},
                      {96, 4},    {97, 5},     {512, 7},    {513, 8},     {750, 9},    {752, 9},
                      {753, 10},  {1331, 12},  {1332, 12},  {9000, 16},   {9001, 17},  {55000, 17}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.length);
    void* pl_Block = RtkGetMemory(r.length);
    ASSERT_NE(pl_Block, nullptr);
    t_RtkCluster* pl_Header = rtk_ClusterOf(pl_Block);
    EXPECT_EQ(Rtk50_16GetPoolIdentifier(pl_Block), r.pool);
    EXPECT_EQ(pl_Header->v_Linkcounter, 1);
    EXPECT_EQ(pl_Header->p_PtrNext, RTK_LINK_NONE);
    EXPECT_EQ(pl_Header->v_EmptyPool, RTK_NOT_OVERFLOWED);
    EXPECT_TRUE(RtkIsMemory(pl_Block));
    // A one-byte request has no room for a length (first row: a fresh cluster).
    EXPECT_EQ(Length(pl_Block), r.length >= 2 ? r.length : 0);
    // Each row must give its block back: pool 9 has a single cluster, and both 750 and 752 expect
    // to get it.
    EXPECT_EQ(RtkReleaseMemory(pl_Block), RTK_OK);
  }
  EXPECT_TRUE(rtktest_Reports().empty());
}

TEST_F(PoolTest, ExhaustedPoolOverflowsAndStaysChargedToHome) {
  std::vector<void*> al_Pool0 = Drain(0);
  ASSERT_EQ(al_Pool0.size(), 140u);
  // Eight bytes belong in pool 0, which is empty now, so pool 1 lends a cluster and the header's
  // v_EmptyPool remembers home pool 0.
  void* pl_Block = RtkGetMemory(8);
  ASSERT_NE(pl_Block, nullptr);
  EXPECT_EQ(Rtk50_16GetPoolIdentifier(pl_Block), 1);
  EXPECT_EQ(rtk_ClusterOf(pl_Block)->v_EmptyPool, 0);
  EXPECT_EQ(Length(pl_Block), 8);
  // Demand is booked where the request belonged: 140 drained clusters plus this one make 141,
  // though pool 0 owns only 140.
  EXPECT_EQ(a_PoolDescTable[0].v_NeededClusters, 141);
  EXPECT_EQ(a_PoolDescTable[1].v_NeededClusters, 0);
  // Unused means clusters minus peak demand, so a negative result shows how many were lacking: 140
  // - 141 = -1.
  EXPECT_EQ(Rtk50_7UnusedCluster(0), -1);
  EXPECT_EQ(Rtk50_7UnusedCluster(1), 250);

  EXPECT_EQ(RtkReleaseMemory(pl_Block), RTK_OK);
  // The release must credit the home pool named in the header; crediting pool 1 would leave pool 0
  // one too high for good.
  EXPECT_EQ(a_PoolDescTable[0].v_NeededClusters, 140);
  EXPECT_EQ(a_PoolDescTable[1].v_NeededClusters, 0);
  // The cluster went back to its own pool.
  EXPECT_EQ(a_PoolDescTable[1].p_First, rtk_ClusterOf(pl_Block));
  EXPECT_TRUE(rtktest_Reports().empty());
}

TEST_F(PoolTest, PoolsServedOnlyByNumberNeverStandIn) {
  std::vector<void*> al_Held;
  // Empties the pools from 4 to 17, so that a request for 60 bytes finds no cluster there, while
  // pool 20, with 60-byte clusters, stays full.
  for (u8 vl_Pool = 4; vl_Pool <= 17; ++vl_Pool) {
    std::vector<void*> al_More = Drain(vl_Pool);
    al_Held.insert(al_Held.end(), al_More.begin(), al_More.end());
  }
  EXPECT_EQ(RtkGetMemory(60), nullptr);
  EXPECT_TRUE(Raised(1, RTK_ERR_NO_MEMORY));
  EXPECT_EQ(v_Rtk_MemoryLengthRequired, 60);
  // The failed request is demand, but holds nothing.
  EXPECT_EQ(a_PoolDescTable[4].v_NeededClusters, 16);
  // The peak is 17 against 16 clusters, as a failed request is counted for a moment and then taken
  // back.
  EXPECT_EQ(Rtk50_7UnusedCluster(4), -1);
  // Pools 19 and 20 still serve requests by number.
  void* pl_Block = RtkGetPoolMemory(20);
  ASSERT_NE(pl_Block, nullptr);
  EXPECT_EQ(Length(pl_Block), 60);
  EXPECT_EQ(Rtk50_16GetPoolIdentifier(pl_Block), 20);
}

TEST_F(PoolTest, RequestErrors) {
  struct Row {
    u16 length;
    u8 error;
  };
  // 55001 is one byte more than the largest cluster, 55000 in pool 17. Zero has its own error,
  // since it is a bad length and not a shortage.
  const Row rows[] = {{0, RTK_ERR_LENGTH}, {55001, RTK_ERR_NO_MEMORY}, {0xFFFF, RTK_ERR_NO_MEMORY}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.length);
    rtktest_ClearReports();
    EXPECT_EQ(RtkGetMemory(r.length), nullptr);
    EXPECT_TRUE(Raised(1, r.error));
    EXPECT_EQ(rtktest_Reports().size(), 1u);
  }
  // Holds the length of the latest request that found no memory, here the last row.
  EXPECT_EQ(v_Rtk_MemoryLengthRequired, 0xFFFF);
  // No pool was large enough: no statistics moved.
  EXPECT_EQ(a_PoolDescTable[17].v_MaxNeededClusters, 0);
}

TEST_F(PoolTest, PoolNumberRequests) {
  void* pl_Block = RtkGetPoolMemory(9);
  ASSERT_NE(pl_Block, nullptr);
  EXPECT_EQ(Length(pl_Block), 752);
  // A request by number has no length of its own, so the full cluster length enters the size
  // statistics.
  EXPECT_EQ(Rtk50_8MinSizeUsedClusters(9), 752);
  EXPECT_EQ(Rtk50_9MaxSizeUsedClusters(9), 752);

  // Empty pool: the trapping request raises, the other one only counts demand.
  EXPECT_EQ(RtkGetPoolMemory(9), nullptr);
  EXPECT_TRUE(Raised(5, RTK_ERR_NO_MEMORY));
  rtktest_ClearReports();
  EXPECT_EQ(RtkGetPoolMemoryNoTrap(9), nullptr);
  EXPECT_TRUE(rtktest_Reports().empty());
  EXPECT_EQ(a_PoolDescTable[9].v_NeededClusters, 1);
  // One block held plus one failed request gives a peak of 2. The second failure reaches 2 again,
  // not 3, because the first was taken back.
  EXPECT_EQ(a_PoolDescTable[9].v_MaxNeededClusters, 2);
  EXPECT_EQ(Rtk50_7UnusedCluster(9), -1);
  // The failed requests hold nothing: one release empties the pool's count.
  EXPECT_EQ(RtkReleaseMemory(pl_Block), RTK_OK);
  EXPECT_EQ(a_PoolDescTable[9].v_NeededClusters, 0);
}

TEST_F(PoolTest, PoolNumberOutOfRange) {
  // Pool 22 is the last one, so 23 is the first number to be refused.
  EXPECT_EQ(RtkGetPoolMemory(23), nullptr);
  EXPECT_EQ(RtkGetPoolMemoryNoTrap(23), nullptr);
  EXPECT_EQ(Rtk50_7UnusedCluster(23), 0);
  EXPECT_EQ(Rtk50_8MinSizeUsedClusters(200), 0);
  EXPECT_EQ(Rtk50_9MaxSizeUsedClusters(23), 0);
  for (u8 vl_Function : {5, 6, 7, 8, 9}) {
    EXPECT_TRUE(Raised(vl_Function, RTK_ERR_POOL_ID)) << int(vl_Function);
  }
  // Exactly one report for each of the five calls; the zeros returned by the statistics calls
  // would not reveal an error by themselves.
  EXPECT_EQ(rtktest_Reports().size(), 5u);
}

TEST_F(PoolTest, StatisticsTrackSizesAndDemand) {
  EXPECT_EQ(Rtk50_8MinSizeUsedClusters(5), 0);
  EXPECT_EQ(Rtk50_9MaxSizeUsedClusters(5), 0);
  EXPECT_EQ(Rtk50_7UnusedCluster(5), 36);
  // All three lengths land in pool 5. The first is neither the smallest nor the largest, so both
  // limits have to move afterwards.
  void* pl_A = RtkGetMemory(150);
  void* pl_B = RtkGetMemory(100);
  void* pl_C = RtkGetMemory(180);
  EXPECT_EQ(Rtk50_8MinSizeUsedClusters(5), 100);
  EXPECT_EQ(Rtk50_9MaxSizeUsedClusters(5), 180);
  EXPECT_EQ(Rtk50_7UnusedCluster(5), 33);
  RtkReleaseMemory(pl_A);
  RtkReleaseMemory(pl_B);
  RtkReleaseMemory(pl_C);
  EXPECT_EQ(a_PoolDescTable[5].v_NeededClusters, 0);
  // Still 36 - 3 = 33, since the figure follows the peak and not the blocks held now.
  EXPECT_EQ(Rtk50_7UnusedCluster(5), 33);  // high-water stays
}

TEST_F(PoolTest, BlockIsFreeOnlyAfterLastReference) {
  void* pl_Block = RtkGetMemory(40);
  t_RtkCluster* pl_Header = rtk_ClusterOf(pl_Block);
  EXPECT_EQ(RtkLinkMemory(pl_Block), RTK_OK);
  EXPECT_EQ(pl_Header->v_Linkcounter, 2);
  EXPECT_EQ(RtkReleaseMemory(pl_Block), RTK_OK);
  EXPECT_EQ(pl_Header->v_Linkcounter, 1);
  EXPECT_EQ(a_PoolDescTable[2].v_NeededClusters, 1);
  EXPECT_NE(a_PoolDescTable[2].p_First, pl_Header);
  EXPECT_EQ(RtkReleaseMemory(pl_Block), RTK_OK);
  EXPECT_EQ(pl_Header->v_Linkcounter, 0);
  EXPECT_EQ(a_PoolDescTable[2].v_NeededClusters, 0);
  // A freed cluster goes to the head of its free list, which makes it the next one handed out.
  EXPECT_EQ(a_PoolDescTable[2].p_First, pl_Header);
  EXPECT_TRUE(rtktest_Reports().empty());

  // The count is already 0. Accepting this release would put the cluster on the free list twice
  // and later give it to two owners.
  EXPECT_EQ(RtkReleaseMemory(pl_Block), RTK_ERR_NOT_BLOCK);
  EXPECT_TRUE(Raised(2, RTK_ERR_NOT_BLOCK));
  EXPECT_EQ(RtkLinkMemory(pl_Block), RTK_ERR_NOT_BLOCK);
  EXPECT_TRUE(Raised(3, RTK_ERR_NOT_BLOCK));
  // The free list was not disturbed by the refused release.
  EXPECT_EQ(RtkGetMemory(40), pl_Block);
}

// The link tells queued from unqueued: RTK_LINK_NONE means in no queue, 0 means queued as the last
// element. Freeing a queued block would leave the queue pointing into the free list, so the last
// reference is refused.
TEST_F(PoolTest, QueuedBlockKeepsItsLastReference) {
  void* pl_Block = RtkGetMemory(20);
  t_RtkCluster* pl_Header = rtk_ClusterOf(pl_Block);
  pl_Header->p_PtrNext = 0;  // last element of some queue
  EXPECT_EQ(RtkReleaseMemory(pl_Block), RTK_ERR_RELEASE_QUEUED);
  EXPECT_TRUE(Raised(2, RTK_ERR_RELEASE_QUEUED));
  EXPECT_EQ(pl_Header->v_Linkcounter, 1);
  EXPECT_EQ(pl_Header->p_PtrNext, 0u);
  // A second holder may let go while it is queued.
  rtktest_ClearReports();
  RtkLinkMemory(pl_Block);
  EXPECT_EQ(RtkReleaseMemory(pl_Block), RTK_OK);
  EXPECT_EQ(pl_Header->v_Linkcounter, 1);
  EXPECT_TRUE(rtktest_Reports().empty());
}

TEST_F(PoolTest, ForeignPointersAreRefused) {
  // Pointing 32 bytes into the array keeps memory in front of the pointer that can be read as a
  // header.
  alignas(8) u8 al_Fake[64] = {};
  void* pl_Inside = RtkGetMemory(100);
  struct Row {
    const char* what;
    void* pointer;
  };
  // The second pointer lies in pool memory but not at the start of a user area; the third is at a
  // proper start, but its reference count is 0.
  const Row rows[] = {
      {"stack", al_Fake + 32},
      {"inside a block", static_cast<u8*>(pl_Inside) + 8},
      {"free cluster", rtk_UserArea(a_PoolDescTable[3].p_First)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    rtktest_ClearReports();
    EXPECT_EQ(RtkLinkMemory(r.pointer), RTK_ERR_NOT_BLOCK);
    EXPECT_EQ(RtkReleaseMemory(r.pointer), RTK_ERR_NOT_BLOCK);
    EXPECT_TRUE(Raised(3, RTK_ERR_NOT_BLOCK));
    EXPECT_TRUE(Raised(2, RTK_ERR_NOT_BLOCK));
  }
  EXPECT_EQ(rtk_ClusterOf(pl_Inside)->v_Linkcounter, 1);
  // Membership is by place alone: a free cluster is pool memory too.
  EXPECT_FALSE(RtkIsMemory(al_Fake + 32));
  EXPECT_FALSE(RtkIsMemory(static_cast<u8*>(pl_Inside) + 8));
  EXPECT_TRUE(RtkIsMemory(rtk_UserArea(a_PoolDescTable[3].p_First)));
}

TEST_F(PoolTest, NullPointers) {
  EXPECT_EQ(RtkLinkMemory(nullptr), RTK_ERR_NULL);
  EXPECT_EQ(RtkReleaseMemory(nullptr), RTK_ERR_NULL);
  EXPECT_FALSE(RtkIsMemory(nullptr));
  EXPECT_EQ(Rtk50_16GetPoolIdentifier(nullptr), RTK_ERR_NULL);
  // RtkIsMemory only answers false, so its report, number 4, is what tells null from a foreign
  // pointer.
  for (u8 vl_Function : {2, 3, 4, 16}) EXPECT_TRUE(Raised(vl_Function, RTK_ERR_NULL)) << int(vl_Function);
}

TEST_F(PoolTest, PoolIdentifierOfBadHeader) {
  alignas(8) u8 al_Fake[32] = {};
  // The first header byte holds the pool number, and 28 is beyond the last pool, 22.
  al_Fake[0] = 28;
  EXPECT_EQ(Rtk50_16GetPoolIdentifier(al_Fake + sizeof(t_RtkCluster)), RTK_ERR_POOL_ID);
  EXPECT_TRUE(Raised(16, RTK_ERR_POOL_ID));
}

// Separate functions kept out of line give each operation a caller with its own address range, to
// which the recorded address can be matched.
__attribute__((noinline)) void* TakeHere() { return RtkGetMemory(30); }
__attribute__((noinline)) u8 LinkHere(void* p) { return RtkLinkMemory(p); }
__attribute__((noinline)) u8 ReleaseHere(void* p) { return RtkReleaseMemory(p); }

// Accepts addresses from 1 to 255 bytes past the function's start, so the helpers above must stay
// that small.
bool RecordedIn(u32 vp_ProgCounter, const void* pp_Function) {
  u32 vl_Start = rtk_PtrToU32(pp_Function);
  return vp_ProgCounter > vl_Start && vp_ProgCounter < vl_Start + 256;
}

TEST_F(PoolTest, HeaderRecordsTheCallerOfEachOperation) {
  void* pl_Block = TakeHere();
  t_RtkCluster* pl_Header = rtk_ClusterOf(pl_Block);
  EXPECT_TRUE(RecordedIn(pl_Header->ProgCounter, reinterpret_cast<const void*>(&TakeHere)));
  LinkHere(pl_Block);
  EXPECT_TRUE(RecordedIn(pl_Header->ProgCounter, reinterpret_cast<const void*>(&LinkHere)));
  // Dropping a reference that is not the last one leaves the record alone.
  ReleaseHere(pl_Block);
  EXPECT_TRUE(RecordedIn(pl_Header->ProgCounter, reinterpret_cast<const void*>(&LinkHere)));
  ReleaseHere(pl_Block);
  EXPECT_TRUE(RecordedIn(pl_Header->ProgCounter, reinterpret_cast<const void*>(&ReleaseHere)));
}

TEST_F(PoolTest, ReferenceCountDoesNotWrap) {
  void* pl_Block = RtkGetMemory(16);
  // The block starts with one reference, and 254 links bring it to 255. One more would wrap an
  // 8-bit count to 0 and make a held block look free.
  for (int i = 1; i < 255; ++i) ASSERT_EQ(RtkLinkMemory(pl_Block), RTK_OK);
  EXPECT_EQ(RtkLinkMemory(pl_Block), RTK_ERR_NOT_BLOCK);
  EXPECT_EQ(rtk_ClusterOf(pl_Block)->v_Linkcounter, 255);
}

TEST_F(PoolTest, InterruptHandlerTakesAndReleases) {
  void* pl_Taken = nullptr;
  // A non-null start value, so that nullptr afterwards proves the handler ran and its request
  // failed.
  void* pl_Missing = reinterpret_cast<void*>(1);
  rtktest_SetInterrupt(3, 5, [&] {
    pl_Taken = RtkGetMemory(13);
    pl_Missing = RtkGetMemory(55001);
  });
  rtktest_Interrupt(3);
  ASSERT_NE(pl_Taken, nullptr);
  EXPECT_EQ(Rtk50_16GetPoolIdentifier(pl_Taken), 1);
  EXPECT_EQ(pl_Missing, nullptr);
  EXPECT_TRUE(rtktest_Reported(1, 0xFF320152));

  // A block taken in an interrupt can be released by a task and vice versa.
  rtktest_SetInterrupt(4, 5, [&] { RtkReleaseMemory(pl_Taken); });
  rtktest_Interrupt(4);
  EXPECT_EQ(rtk_ClusterOf(pl_Taken)->v_Linkcounter, 0);
}

#if defined(FW_ASAN)
TEST_F(PoolTest, UseAfterReleaseIsCaught) {
  u8* pl_Block = static_cast<u8*>(RtkGetMemory(40));
  pl_Block[10] = 1;
  RtkReleaseMemory(pl_Block);
  // The death test runs the write in a child process, so the test itself goes on with its memory
  // unchanged.
  EXPECT_DEATH({ pl_Block[10] = 2; }, "use-after-poison");
  // The volatile variable keeps the compiler from dropping a read whose result is unused.
  EXPECT_DEATH({ volatile u8 v = pl_Block[2]; (void)v; }, "use-after-poison");
}

TEST_F(PoolTest, WriteBehindTheClusterIsCaught) {
  u8* pl_Block = static_cast<u8*>(RtkGetMemory(12));  // pool 0: 12 bytes
  // Index 11 is the last byte of the cluster and must stay writable; index 12 is the first one
  // behind it.
  pl_Block[11] = 1;
  EXPECT_DEATH({ pl_Block[12] = 1; }, "AddressSanitizer");
}
#endif

}  // namespace
