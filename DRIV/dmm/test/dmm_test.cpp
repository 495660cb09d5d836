// The manager on a running handset: task 1 has put pools 23 (30 %/70 %,
// limited) and 25 (55 %/80 %) under flow control.
#include <gtest/gtest.h>

#include <vector>

#include "dmm.h"
#include "harness.h"
#include "rtke.h"

namespace {

std::vector<u8> g_Notices;
void Record(u8 state) { g_Notices.push_back(state); }

class Dmm : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Notices.clear();
    ASSERT_TRUE(h.PowerOn());
  }
  // Runs the body on the handset's processor; counts the reports it adds
  // (the start sequence makes its own as it goes on).
  void OnHandset(std::function<void()> body) {
    const u32 reports = h.GdCount();
    bool done = false;
    h.Inject([&] {
      body();
      done = true;
    });
    ASSERT_TRUE(h.RunUntil([&] { return done; }, 1'000'000'000));
    new_reports = h.GdCount() - reports;
  }
  harness::Handset h;
  u32 new_reports = 0;
};

TEST_F(Dmm, WatermarksWithHysteresis) {
  OnHandset([] {
    const u32 size = Rtk50_14InitialDynPoolSize(25);
    const u32 low = size * 55 / 100, high = size * 80 / 100;
    t_PoolControlBlock* block = s_PoolTablePointer.p_PoolControlBlock[25 - 23];
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->v_LowSize, low);
    EXPECT_EQ(block->v_HighSize, high);
    dmm0_3Register(25, Record);
    // Down to just above the low watermark: no notice.
    const u32 free0 = Rtk50_13AvailableDynPoolSize(25);
    void* a = dmm0_4GetMemoryNoTrap(25, 0, free0 - low - RTK_DYN_HEADER - 1000);
    ASSERT_NE(a, nullptr);
    EXPECT_GT(Rtk50_13AvailableDynPoolSize(25), low);
    EXPECT_TRUE(g_Notices.empty());
    // The allocation that reaches it: one notice "low".
    const u32 left = Rtk50_13AvailableDynPoolSize(25) - low;
    void* b = dmm0_9GetMemory(25, 0, left - RTK_DYN_HEADER);
    ASSERT_NE(b, nullptr);
    EXPECT_LE(Rtk50_13AvailableDynPoolSize(25), low);
    EXPECT_EQ(g_Notices, std::vector<u8>{1});
    // Between the watermarks: nothing, either way.
    dmm0_5ReleaseMemory(b);
    EXPECT_LT(Rtk50_13AvailableDynPoolSize(25), high);
    void* c = dmm0_4GetMemoryNoTrap(25, 0, 16);
    dmm0_5ReleaseMemory(c);
    EXPECT_EQ(g_Notices, std::vector<u8>{1});
    // Back above the high watermark: "recovered".
    dmm0_5ReleaseMemory(a);
    EXPECT_GE(Rtk50_13AvailableDynPoolSize(25), high);
    EXPECT_EQ(g_Notices, (std::vector<u8>{1, 0}));
  });
}

TEST_F(Dmm, LimitedPoolServesOnlyConfiguredEntities) {
  OnHandset([] {
    u8 state = 0;
    dmm0_8GetAccesState(23, &state);
    EXPECT_EQ(state, 1);
    u32 config = 0x00000002;
    dmm0_2Configure(23, &config);
    void* e1 = dmm0_4GetMemoryNoTrap(23, 1, 64);
    void* e0 = dmm0_4GetMemoryNoTrap(23, 0, 64);
    void* e40 = dmm0_4GetMemoryNoTrap(23, 40, 64);
    EXPECT_NE(e1, nullptr);
    EXPECT_EQ(e0, nullptr);
    EXPECT_NE(e40, nullptr);
    dmm0_6UnlimitAcces(23);
    void* open = dmm0_4GetMemoryNoTrap(23, 0, 64);
    EXPECT_NE(open, nullptr);
    dmm0_5ReleaseMemory(e1);
    dmm0_5ReleaseMemory(e40);
    dmm0_5ReleaseMemory(open);
  });
  EXPECT_EQ(new_reports, 0u);
}

TEST_F(Dmm, StaticBlockReleaseLeavesFlowStatesAlone) {
  OnHandset([] {
    dmm0_3Register(25, Record);
    void* p = RtkGetMemory(40);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(dmm0_10LinkMemory(p), RTK_OK);
    dmm0_5ReleaseMemory(p);
    dmm0_5ReleaseMemory(p);
    EXPECT_TRUE(g_Notices.empty());
  });
  EXPECT_EQ(new_reports, 0u);
}

}  // namespace
