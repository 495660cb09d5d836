// Firmware RAM back to its power-on contents: initialised data restored,
// zero-initialised data cleared, guard pages skipped, and under the
// sanitizer only the power-on marks kept.
#include <gtest/gtest.h>

#include <cstring>

#include "dinhost.h"
#include "rtkcore.h"
#include "rtkproc.h"

#if FW_ASAN
#include <sanitizer/asan_interface.h>
#endif

extern "C" u8 __fw_data_start[] __attribute__((weak));

namespace {

class FirmwareRamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dinhost_HasRam());
    dinhost_SnapshotRam();
    // The interrupt stack lies in zero-initialised RAM, its guard page
    // below it.
    Rtk07_InitInterruptEntry();
    p_Stack = Rtk07_InterruptStackLow();
  }
  void TearDown() override { dinhost_InitRam(); }
  u8* p_Stack = nullptr;
};

TEST_F(FirmwareRamTest, AStartRestoresDataAndClearsTheRestAroundGuardPages) {
  v_NbProcessInSys = 3;
  v_rtk10_NbStarted = 7;
  p_Stack[0] = 0x5A;
  p_Stack[Rtk07_InterruptStackBytes() - 1] = 0xA5;
  dinhost_InitRam();
  EXPECT_EQ(v_NbProcessInSys, RTK_NB_PROCESS_IN_SYS);
  EXPECT_EQ(v_rtk10_NbStarted, 0);
  EXPECT_EQ(p_Stack[0], 0);
  EXPECT_EQ(p_Stack[Rtk07_InterruptStackBytes() - 1], 0);
}

TEST_F(FirmwareRamTest, ARangeClearedAcrossAGuardPageLosesOnlyItsOpenBytes) {
  p_Stack[0] = 1;
  p_Stack[1] = 2;
  p_Stack[2] = 3;
  dinhost_ClearRange(p_Stack - HOSTCPU_PAGE, p_Stack + 2);
  EXPECT_EQ(p_Stack[0], 0);
  EXPECT_EQ(p_Stack[1], 0);
  EXPECT_EQ(p_Stack[2], 3);
}

TEST_F(FirmwareRamTest, TheRamWindowReadsAGuardPageAsZeros) {
  // Offsets past the window a dump sends are read all the same.
  const u32 vl_Guard = static_cast<u32>(p_Stack - HOSTCPU_PAGE - __fw_data_start);
  p_Stack[0] = 0x11;
  p_Stack[1] = 0x22;
  u8 al_Out[HOSTCPU_PAGE + 2];
  std::memset(al_Out, 0xEE, sizeof al_Out);
  dinhost_RamWindowRead(vl_Guard, al_Out, sizeof al_Out, nullptr, 0);
  for (u32 i = 0; i < HOSTCPU_PAGE; ++i) ASSERT_EQ(al_Out[i], 0) << i;
  EXPECT_EQ(al_Out[HOSTCPU_PAGE], 0x11);
  EXPECT_EQ(al_Out[HOSTCPU_PAGE + 1], 0x22);
  // Secret bytes read as the fill.
  dinhost_RamWindowRead(
      vl_Guard + HOSTCPU_PAGE, al_Out, 2, [](const void* p) { return *static_cast<const u8*>(p) == 0x22; }, 0x99);
  EXPECT_EQ(al_Out[0], 0x11);
  EXPECT_EQ(al_Out[1], 0x99);
}

#if FW_ASAN
TEST_F(FirmwareRamTest, AStartKeepsThePowerOnMarksOnlyAndAClearKeepsEveryMark) {
  // The redzone behind a firmware global is marked from power-on.
  u8* pl_Redzone = &v_NbProcessInSys + 1;
  ASSERT_TRUE(__asan_address_is_poisoned(pl_Redzone));
  // A mark made since (a released pool block, a stack frame) goes.
  __asan_poison_memory_region(p_Stack + 64, 32);
  dinhost_InitRam();
  EXPECT_TRUE(__asan_address_is_poisoned(pl_Redzone));
  EXPECT_EQ(__asan_region_is_poisoned(p_Stack, 256), nullptr);

  // A clear writes marked bytes without reporting them and leaves the marks.
  p_Stack[63] = 7;
  p_Stack[96] = 8;
  __asan_poison_memory_region(p_Stack + 64, 32);
  dinhost_ClearRange(p_Stack, p_Stack + 128);
  EXPECT_TRUE(__asan_address_is_poisoned(p_Stack + 64));
  EXPECT_TRUE(__asan_address_is_poisoned(p_Stack + 95));
  EXPECT_EQ(p_Stack[63], 0);
  EXPECT_EQ(p_Stack[96], 0);
}
#endif

}  // namespace
