// Fixture of the MIME layer's tests: a fresh engine heap and session table;
// everything a test allocated must be released by its end.
#pragma once

#include <gtest/gtest.h>

#include "pptest.h"

class PpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mmsdevtest::Reset();
    ASSERT_TRUE(MMS_MemMgr_Initialise(area_, sizeof area_));
    Mime_Initialize();
    gObjIdCounter = 0;
    gnContLocCount = 0;
    free_ = MMS_MemMgr_TotalAvailableMemory();
  }
  void TearDown() override {
    Mime_UnInitialize();
    EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), free_) << "engine memory left allocated";
  }
  // Runs f with ever more engine memory free, from almost none, until it
  // answers true (done); each run must give back all it took.
  template <typename F>
  void UnderShortage(F f, MDword step = 8, MDword upTo = 1 << 16) {
    for (MDword k = 0; k <= upTo; k += step) {
      const MDword before = MMS_MemMgr_TotalAvailableMemory();
      const MDword largest = MMS_MemMgr_LargestAvailableMemory();
      void* hog = largest > k + 64 ? MMS_MemMgr_Allocate(largest - k - 64) : nullptr;
      const bool done = f();
      MMS_MemMgr_Deallocate(hog);
      ASSERT_EQ(MMS_MemMgr_TotalAvailableMemory(), before) << "memory kept with " << k << " bytes free";
      if (done) return;
    }
    FAIL() << "never done";
  }
  alignas(16) static inline u8 area_[1 << 20];
  MDword free_ = 0;
};
