// The engine heap on small areas where every block's place is known, object
// arenas and list nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "mmsdevtest.h"
#include "mmsglobals.h"

namespace {

class EngineHeap : public ::testing::Test {
 protected:
  void SetUp() override {
    mmsdevtest::Reset();
    std::memset(area_, 0, sizeof area_);
  }
  // Starts the heap on the first vp_Size bytes of the area.
  void Start(MDword vp_Size) { ASSERT_TRUE(MMS_MemMgr_Initialise(area_, vp_Size)); }
  u8* At(size_t vp_Offset) { return area_ + vp_Offset; }

  alignas(16) u8 area_[32768];
};

TEST_F(EngineHeap, InitialiseRefusesBadAreasAndLeavesOneHole) {
  struct Case {
    size_t offset;
    bool null;
    MDword size;
  };
  for (const Case& c : {Case{0, true, 1000}, Case{2, false, 1000}, Case{0, false, 15}, Case{0, false, 0xFFFFFFFFu}})
    EXPECT_FALSE(MMS_MemMgr_Initialise(c.null ? nullptr : At(c.offset), c.size)) << c.offset << " " << c.size;
  Start(1000);
  EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), 984u);
  EXPECT_EQ(MMS_MemMgr_LargestAvailableMemory(), 984u);
  // A size that is not a multiple of 4 loses its last bytes.
  ASSERT_TRUE(MMS_MemMgr_Initialise(area_, 1003));
  EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), 984u);
}

TEST_F(EngineHeap, PeakKeepsTheHighestUseUntilRestarted) {
  Start(20000);
  void* a = MMS_MemMgr_Allocate(1000);
  void* b = MMS_MemMgr_Allocate(3000);
  const MDword both = MMS_MemMgr_BytesInUse();
  EXPECT_GE(both, 4000u + 16);  // heads included
  MMS_MemMgr_Deallocate(b);
  const MDword one = MMS_MemMgr_BytesInUse();
  EXPECT_LT(one, both);
  EXPECT_EQ(MMS_MemMgr_PeakBytesInUse(MTrue), both);
  EXPECT_EQ(MMS_MemMgr_PeakBytesInUse(MFalse), one) << "restarted at the present use";
  MMS_MemMgr_Deallocate(a);
  EXPECT_EQ(MMS_MemMgr_BytesInUse(), 0u);
  EXPECT_EQ(MMS_MemMgr_PeakBytesInUse(MFalse), one);
}

TEST_F(EngineHeap, SmallBlocksComeFromTheTopOfTheBestHoleLargeFromTheBottomOfTheHighest) {
  Start(20000);
  // One-byte request: a 16-byte block at the top of the only hole.
  void* pl_Tiny = MMS_MemMgr_Allocate(1);
  EXPECT_EQ(pl_Tiny, At(20000 - 16 + 8));
  EXPECT_EQ(MMS_MemMgr_BlockSize(pl_Tiny), 8u);
  EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), 20000u - 16 - 16);
  // 5112 bytes (5120 with the head) from the bottom.
  void* a = MMS_MemMgr_Allocate(5112);
  void* b = MMS_MemMgr_Allocate(5112);
  void* c = MMS_MemMgr_Allocate(5112);
  EXPECT_EQ(a, At(8 + 8));
  EXPECT_EQ(b, At(8 + 5120 + 8));
  EXPECT_EQ(c, At(8 + 2 * 5120 + 8));
  // Holes now: [8, 5128) and [10248, 19984).
  MMS_MemMgr_Deallocate(a);
  MMS_MemMgr_Deallocate(c);
  EXPECT_EQ(MMS_MemMgr_Allocate(5112), At(10248 + 8)) << "large: the highest hole that fits";
  // Holes now: [8, 5128) and [15368, 19984).
  EXPECT_EQ(MMS_MemMgr_Allocate(1), At(19984 - 16 + 8)) << "small: the top of the smallest hole that fits";
  EXPECT_EQ(MMS_MemMgr_Allocate(4700), At(5128 - 4712 + 8)) << "small: 4,616 bytes are too few";
}

TEST_F(EngineHeap, ALeftoverOfEightGoesWithTheBlockSixteenStaysAHole) {
  struct Case {
    MDword request, block, left;
  };
  // The area's hole is 992 bytes.
  for (const Case& c : {Case{976, 992, 0}, Case{968, 976, 8}, Case{977, 992, 0}}) {
    Start(1000);
    void* p = MMS_MemMgr_Allocate(c.request);
    ASSERT_NE(p, nullptr) << c.request;
    EXPECT_EQ(MMS_MemMgr_BlockSize(p) + 8, c.block) << c.request;
    EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), c.left) << c.request;
  }
  Start(1000);
  EXPECT_EQ(MMS_MemMgr_Allocate(985), nullptr);
  void* pl_Empty = MMS_MemMgr_Allocate(0);
  EXPECT_EQ(pl_Empty, At(1000)) << "a request of 0 takes an 8-byte block at the top";
  EXPECT_EQ(MMS_MemMgr_BlockSize(pl_Empty), 0u);
  MMS_MemMgr_Deallocate(pl_Empty);
  EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), 984u) << "and goes back";
}

TEST_F(EngineHeap, ThreeAdjacentReleasesInAnyOrderLeaveOneHole) {
  std::array<int, 3> order = {0, 1, 2};
  do {
    Start(1000);
    void* p[3] = {MMS_MemMgr_Allocate(100), MMS_MemMgr_Allocate(100), MMS_MemMgr_Allocate(100)};
    EXPECT_EQ(static_cast<u8*>(p[0]) - static_cast<u8*>(p[1]), 112);
    EXPECT_EQ(static_cast<u8*>(p[1]) - static_cast<u8*>(p[2]), 112);
    for (int i : order) MMS_MemMgr_Deallocate(p[i]);
    EXPECT_EQ(MMS_MemMgr_LargestAvailableMemory(), 984u) << order[0] << order[1] << order[2];
    EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), 984u);
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(EngineHeap, BadReleasesChangeNothing) {
  Start(1000);
  auto* a = static_cast<u8*>(MMS_MemMgr_Allocate(100));
  auto* b = static_cast<u8*>(MMS_MemMgr_Allocate(100));
  MMS_MemMgr_Deallocate(a);
  const MDword vl_Free = MMS_MemMgr_TotalAvailableMemory();
  u8 vl_Outside[16];
  for (void* p : {static_cast<void*>(a), static_cast<void*>(b + 8), static_cast<void*>(vl_Outside),
                  static_cast<void*>(At(4)), static_cast<void*>(nullptr)})
    MMS_MemMgr_Deallocate(p);
  EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), vl_Free);
  MMS_MemMgr_Deallocate(b);
  EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), 984u);
}

TEST_F(EngineHeap, ReallocateKeepsMovesAndFails) {
  Start(1000);
  auto* p = static_cast<u8*>(MMS_MemMgr_Allocate(100));
  ASSERT_EQ(MMS_MemMgr_BlockSize(p), 104u);
  for (int i = 0; i < 100; ++i) p[i] = static_cast<u8>(i);
  EXPECT_EQ(MMS_MemMgr_Reallocate(p, 60), p) << "104 lies within 60 + 64";
  auto* q = static_cast<u8*>(MMS_MemMgr_Reallocate(p, 30));
  ASSERT_NE(q, p);
  EXPECT_EQ(MMS_MemMgr_BlockSize(q), 32u);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(q[i], i);
  // The old block went back as a second hole (its head is not usable).
  EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), 984u - 40 - 8);
  // Growing past the heap: the old block stays as it was, or goes with the
  // releasing form.
  EXPECT_EQ(MMS_MemMgr_Reallocate(q, 2000), nullptr);
  EXPECT_EQ(MMS_MemMgr_BlockSize(q), 32u);
  EXPECT_EQ(q[29], 29);
  EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), 984u - 40 - 8);
  EXPECT_EQ(mms_realloc_or_free(q, 2000), nullptr);
  EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), 984u);
  // Null grows into a new block.
  EXPECT_NE(MMS_MemMgr_Reallocate(nullptr, 10), nullptr);
}

TEST_F(EngineHeap, SizesThatWrap32BitsAreRefused) {
  Start(1000);
  for (MDword n : {0xFFFFFFFFu, 0xFFFFFFF9u, 0xFFFFFFF1u}) EXPECT_EQ(MMS_MemMgr_Allocate(n), nullptr) << n;
  EXPECT_EQ(MMS_MemMgr_Callocate(0x10000, 0x10001), nullptr) << "the product wraps to 0x10000";
  EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), 984u);
  auto* z = static_cast<u8*>(MMS_MemMgr_Callocate(3, 7));
  ASSERT_NE(z, nullptr);
  for (int i = 0; i < 21; ++i) EXPECT_EQ(z[i], 0);
}

TEST_F(EngineHeap, TerminateReportsEachLeakAndReentryIsReported) {
  Start(1000);
  void* a = MMS_MemMgr_Allocate(10);
  void* b = MMS_MemMgr_Allocate(20);
  MMS_MemMgr_Deallocate(a);
  // A heap call made while the report runs is a re-entry.
  mmsdevtest::Rec().onLeak = [] { MMS_MemMgr_Deallocate(MMS_MemMgr_Allocate(1)); };
  MMS_MemMgr_Terminate();
  ASSERT_EQ(mmsdevtest::Rec().leaked.size(), 1u);
  EXPECT_EQ(mmsdevtest::Rec().leaked[0].block, b);
  EXPECT_EQ(mmsdevtest::Rec().leaked[0].size, 32u);
  EXPECT_EQ(mmsdevtest::Rec().reentered, 2);
  mmsdevtest::Rec().onLeak = nullptr;
  // Terminate frees nothing; the next start begins afresh.
  EXPECT_EQ(MMS_MemMgr_BlockSize(b), 24u);
  Start(1000);
  EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), 984u);
}

// Blocks of mixed sizes filling the area, released in a shuffled order with
// bad releases among them: the holes always sum to what is free, and all of
// them end as the one hole. On the engine's area and on one larger than the
// index covers.
TEST(EngineHeapMany, ShuffledReleasesAmongBadOnesEndInOneHole) {
  alignas(16) static u8 s_Area[600000];
  for (const MDword vl_Size : {MDword{32768}, MDword{mmsdevtest::HEAP_AREA_SIZE}, MDword{sizeof s_Area}}) {
    mmsdevtest::Reset();
    ASSERT_TRUE(MMS_MemMgr_Initialise(s_Area, vl_Size));
    const MDword vl_Empty = MMS_MemMgr_TotalAvailableMemory();
    std::mt19937 r(vl_Size);
    std::vector<u8*> live;
    // One block in seven large, until a small one no longer fits.
    for (;;) {
      const bool vl_Large = std::uniform_int_distribution<int>(0, 6)(r) == 0;
      auto* p = static_cast<u8*>(MMS_MemMgr_Allocate(vl_Large ? 6000 : std::uniform_int_distribution<MDword>(1, 120)(r)));
      if (p == nullptr && !vl_Large) break;
      if (p != nullptr) live.push_back(p);
    }
    ASSERT_GT(live.size(), vl_Size / 1000) << vl_Size;
    std::shuffle(live.begin(), live.end(), r);
    MDword vl_Released = 0;
    for (size_t i = 0; i < live.size(); ++i) {
      const MDword vl_Before = MMS_MemMgr_TotalAvailableMemory();
      const MDword vl_Block = MMS_MemMgr_BlockSize(live[i]) + 8;
      MMS_MemMgr_Deallocate(live[i]);
      vl_Released += vl_Block;
      // Again, and inside a block still live: nothing changes.
      MMS_MemMgr_Deallocate(live[i]);
      if (i + 1 < live.size()) MMS_MemMgr_Deallocate(live[i + 1] + 8);
      const MDword vl_After = MMS_MemMgr_TotalAvailableMemory();
      // A hole of its own, or merged with one or both neighbours.
      ASSERT_TRUE(vl_After == vl_Before + vl_Block - 8 || vl_After == vl_Before + vl_Block ||
                  vl_After == vl_Before + vl_Block + 8)
          << vl_Size << " " << i;
    }
    EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), vl_Empty) << vl_Size;
    EXPECT_EQ(MMS_MemMgr_LargestAvailableMemory(), vl_Empty) << vl_Size;
    EXPECT_EQ(MMS_MemMgr_BytesInUse(), 0u) << vl_Size;
    EXPECT_GT(vl_Released, vl_Size / 2) << vl_Size;
  }
}

TEST_F(EngineHeap, ArenaHandsOutReferencesAndWalksNewestFirst) {
  Start(4000);
  Q7_OBJECT_ARENA* pl_Arena = Q7_InitialiseObjectArena();
  ASSERT_NE(pl_Arena, nullptr);
  EXPECT_EQ(pl_Arena->memHdr.freeFunc, arenaDestructor);
  void* a = nullptr;
  void* b = nullptr;
  EXPECT_EQ(Q7_CreateAndInsertObject(pl_Arena, &a, 24), 0xFACEFADEu);
  EXPECT_EQ(Q7_CreateAndInsertObject(pl_Arena, &b, 24), 0xFACEFADFu);
  for (int i = 0; i < 24; ++i) ASSERT_EQ(static_cast<u8*>(b)[i], 0);
  EXPECT_EQ(Q7_GetNextObject(pl_Arena, nullptr), b);
  EXPECT_EQ(Q7_GetNextObject(pl_Arena, b), a);
  EXPECT_EQ(Q7_GetNextObject(pl_Arena, a), nullptr);
  int vl_NotHeld = 0;
  EXPECT_EQ(Q7_GetNextObject(pl_Arena, &vl_NotHeld), nullptr);
  EXPECT_EQ(Q7_GetObject(pl_Arena, 0xFACEFADE), a);
  EXPECT_EQ(Q7_GetObject(pl_Arena, 0x1234), nullptr);
  // A second holder of the same reference hides the first.
  int vl_Other = 0;
  EXPECT_EQ(Q7_InsertObjectWithId(pl_Arena, &vl_Other, 0xFACEFADE), 0xFACEFADEu);
  EXPECT_EQ(Q7_GetObject(pl_Arena, 0xFACEFADE), &vl_Other);
  EXPECT_TRUE(Q7_RemoveObject(pl_Arena, 0xFACEFADE));
  EXPECT_EQ(Q7_GetObject(pl_Arena, 0xFACEFADE), a);
  // Users.
  EXPECT_EQ(Q7_AddUser(pl_Arena, 0xFACEFADF), 1);
  EXPECT_EQ(Q7_AddUser(pl_Arena, 0xFACEFADF), 2);
  EXPECT_EQ(Q7_RemoveUser(pl_Arena, 0xFACEFADF), 1);
  EXPECT_EQ(Q7_RemoveUser(pl_Arena, 0x1234), -1);
  EXPECT_EQ(Q7_AddUser(pl_Arena, 0x1234), -1);
  // A new reference only for the holder of that object.
  EXPECT_FALSE(Q7_SetObjectRef(pl_Arena, 0xFACEFADF, a, 7));
  EXPECT_TRUE(Q7_SetObjectRef(pl_Arena, 0xFACEFADF, b, 7));
  EXPECT_EQ(Q7_GetObject(pl_Arena, 7), b);
  // Everything back: holders, objects, the arena.
  EXPECT_TRUE(Q7_RemoveObject(pl_Arena, 7));
  EXPECT_TRUE(Q7_RemoveObject(pl_Arena, 0xFACEFADE));
  EXPECT_FALSE(Q7_RemoveObject(pl_Arena, 0xFACEFADE));
  EXPECT_EQ(Q7_GetNextObject(pl_Arena, nullptr), nullptr);
  MMS_MemMgr_Deallocate(a);
  MMS_MemMgr_Deallocate(b);
  pl_Arena->memHdr.freeFunc(pl_Arena);
  EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), 3984u);
  EXPECT_EQ(mmsdevtest::Rec().lockDepth, 0);
  EXPECT_GE(mmsdevtest::Rec().maxLockDepth, 1) << "the arena is released under the engine lock";
}

TEST_F(EngineHeap, ArenaObjectWithoutRoomForItsHolderIsReleasedAgain) {
  Start(1000);
  Q7_OBJECT_ARENA* pl_Arena = Q7_InitialiseObjectArena();
  ASSERT_NE(pl_Arena, nullptr);
  // Leave one hole of 64 bytes: room for a 56-byte object, none for its holder.
  const MDword vl_Free = MMS_MemMgr_TotalAvailableMemory();
  ASSERT_NE(MMS_MemMgr_Allocate(vl_Free - 64), nullptr);
  ASSERT_EQ(MMS_MemMgr_TotalAvailableMemory(), 56u);
  int vl_Dummy = 0;
  void* o = &vl_Dummy;
  EXPECT_EQ(Q7_CreateAndInsertObject(pl_Arena, &o, 56), 0xFFFFFFFFu);
  EXPECT_EQ(o, nullptr);
  EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), 56u);
  EXPECT_EQ(pl_Arena->nextID, 0xFACEFADEu) << "no reference was handed out";
  EXPECT_EQ(Q7_CreateAndInsertObject(nullptr, &o, 8), 0xFFFFFFFFu);
  EXPECT_EQ(Q7_InsertObjectWithId(nullptr, o, 1), 0xFFFFFFFFu);
}

TEST_F(EngineHeap, ListNodesLinkAndUnlink) {
  Start(1000);
  PP_S_LINK_LIST_NODE* a = CreateLLNode();
  PP_S_LINK_LIST_NODE* b = CreateLLNode();
  PP_S_LINK_LIST_NODE* c = CreateLLNode();
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(InsertIntoLLNode(a, c), V3_ENoError);
  EXPECT_EQ(InsertIntoLLNode(a, b), V3_ENoError) << "b goes between a and c";
  EXPECT_EQ(GetNextLLNode(a), b);
  EXPECT_EQ(GetNextLLNode(b), c);
  EXPECT_EQ(GetPrevLLNode(c), b);
  EXPECT_EQ(GetPrevLLNode(a), nullptr);
  int vl_Data = 5;
  EXPECT_EQ(StoreInfoIntoLLNode(b, &vl_Data), V3_ENoError);
  EXPECT_EQ(b->pData, &vl_Data);
  EXPECT_EQ(DeleteLLNode(b), V3_ENoError);
  EXPECT_EQ(GetNextLLNode(a), c);
  EXPECT_EQ(GetPrevLLNode(c), a);
  EXPECT_EQ(vl_Data, 5) << "the data stays";
  EXPECT_EQ(InsertIntoLLNode(nullptr, a), V3_EOutOfMemory);
  EXPECT_EQ(InsertIntoLLNode(a, nullptr), V3_EOutOfMemory);
  EXPECT_EQ(DeleteLLNode(nullptr), V3_EOutOfMemory);
  EXPECT_EQ(StoreInfoIntoLLNode(a, nullptr), V3_EOutOfMemory);
  EXPECT_EQ(GetNextLLNode(nullptr), nullptr);
}

}  // namespace
