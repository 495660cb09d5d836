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
  alignas(16) static inline u8 area_[1 << 20];
  MDword free_ = 0;
};
