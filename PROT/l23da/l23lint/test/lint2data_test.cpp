// The stored GPRS data on the parameter store and its flash: the multislot
// class read once from the setup block, set and stepped; the last serving
// cell and the routing-area-update flag of the GPRS stack block; all of
// them as a new start finds them.
#include <gtest/gtest.h>

#include <vector>

#include "fixture.h"
#include "hfd0int.h"
#include "hfdtest.h"
#include "lint.h"

namespace {

enum : u16 { BLOCK_SETUP = 0x0700, BLOCK_STACK = 0x1600 };
constexpr u8 kStackSection = 22;

u8* SetupBlock() { return hfd2_30ReadBlockNameInRamImage(BLOCK_SETUP); }
u8* Stack() { return hfd2_30ReadBlockNameInRamImage(BLOCK_STACK); }
u32 GprsWord() { return rtk_GetBe32(SetupBlock() + 20); }

class LintStore : public ::testing::Test {
 protected:
  void SetUp() override { Boot(nullptr); }
  void TearDown() override { hostnor_PowerOff(); }
  static void Boot(const char* pp_Image) {
    hfdtest_Boot(pp_Image);
    hfdtest_Start();
  }
  // A new start on the same flash: power-on RAM, the store loaded again.
  static void Restart(const t_hfdtest_Image& rp_Image) {
    hfdtest_Tick(40);  // the write-behind
    hostnor_PowerOff();
    fixture_PowerOn();
    Boot(rp_Image.v_Path.c_str());
  }
};

TEST_F(LintStore, FreshStoreHoldsClass10NoCellAndNoUpdateOwed) {
  EXPECT_EQ(v_lint_MultiSlotClass, 0xFF);
  EXPECT_EQ(lint02_01GetMultislotClass(), 10);
  EXPECT_EQ(lint01_05MsGprsMultiSlotClass(), 10);
  EXPECT_EQ(lint02_05ReadLastServingCell(), LINT_NO_CELL);
  EXPECT_EQ(lint02_06ReadRauAtSwitchOff(), 0);
}

TEST_F(LintStore, ClassIsReadFromBits13To9OnceThenFromRam) {
  rtk_PutBe32(SetupBlock() + 20, 0xFFFFC1FFu | 17u << 9);
  EXPECT_EQ(v_lint_MultiSlotClass, 0xFF);
  EXPECT_EQ(lint02_01GetMultislotClass(), 17);
  EXPECT_EQ(v_lint_MultiSlotClass, 17);
  rtk_PutBe32(SetupBlock() + 20, 3u << 9);  // behind the library's back: not read again
  EXPECT_EQ(lint02_01GetMultislotClass(), 17);
}

TEST_F(LintStore, SetClassKeepsItsLowFiveBitsAndTheRestOfTheWord) {
  rtk_PutBe32(SetupBlock() + 20, 0xA5A5C1A5u);
  lint02_02SetMultislotClass(12);
  EXPECT_EQ(GprsWord(), 0xA5A5C1A5u | 12u << 9);
  rtk_PutBe32(SetupBlock() + 20, 0);  // the RAM copy answers
  EXPECT_EQ(lint02_01GetMultislotClass(), 12);
  lint02_02SetMultislotClass(32 + 12 + 128);
  EXPECT_EQ(lint02_01GetMultislotClass(), 12);
  EXPECT_EQ(GprsWord(), 12u << 9);
}

TEST_F(LintStore, PermutationStepsThroughTheTestClasses) {
  const u8 steps[][2] = {{4, 8}, {8, 9}, {9, 10}, {10, 4}, {1, 4}, {12, 4}, {0, 4}, {31, 4}};
  for (const auto& s : steps) {
    lint02_02SetMultislotClass(s[0]);
    EXPECT_EQ(lint02_03PermutMultislotClass(), s[1]) << int(s[0]);
    EXPECT_EQ(lint02_01GetMultislotClass(), s[1]);
    EXPECT_EQ((GprsWord() >> 9) & 0x1F, s[1]);
  }
}

// A changed cell goes to flash; the same cell again costs no write.
TEST_F(LintStore, ServingCellIsSavedWhenItChanges) {
  const u32 before = a_AddressValidSection[kStackSection];
  lint02_04SetLastServingCell(871);
  EXPECT_EQ(lint02_05ReadLastServingCell(), 871);
  EXPECT_EQ(rtk_GetBe16(Stack() + 16), 871);
  hfdtest_Tick(40);
  const u32 written = a_AddressValidSection[kStackSection];
  EXPECT_NE(written, before);
  EXPECT_EQ(hfdtest_Peek(written + 16, 2), (std::vector<u8>{0x03, 0x67}));
  lint02_04SetLastServingCell(871);
  hfdtest_Tick(40);
  EXPECT_EQ(a_AddressValidSection[kStackSection], written);
  lint02_04SetLastServingCell(LINT_NO_CELL);
  hfdtest_Tick(40);
  EXPECT_NE(a_AddressValidSection[kStackSection], written);
  EXPECT_EQ(hfdtest_Peek(a_AddressValidSection[kStackSection] + 16, 2), (std::vector<u8>{0xFF, 0xFF}));
}

TEST_F(LintStore, UpdateAtSwitchOffIsBit1OfTheUserFeatures) {
  rtk_PutBe32(Stack() + 8, 0x00000001);  // the open-ended TBF switch only
  EXPECT_EQ(lint02_06ReadRauAtSwitchOff(), 0);
  rtk_PutBe32(Stack() + 8, 0x00000002);
  EXPECT_EQ(lint02_06ReadRauAtSwitchOff(), 1);
  rtk_PutBe32(Stack() + 8, 0xFFFFFFFD);
  EXPECT_EQ(lint02_06ReadRauAtSwitchOff(), 0);
}

TEST_F(LintStore, EverythingStoredIsThereAfterARestart) {
  hostnor_PowerOff();
  fixture_PowerOn();
  const t_hfdtest_Image image;
  Boot(image.v_Path.c_str());
  lint02_02SetMultislotClass(9);
  lint02_04SetLastServingCell(20);
  u8* s = Stack();
  rtk_PutBe32(s + 8, 2);
  hfd2_31SaveBlockNameInRamImage(BLOCK_STACK, s);
  Restart(image);
  EXPECT_EQ(v_lint_MultiSlotClass, 0xFF);
  EXPECT_EQ(lint02_01GetMultislotClass(), 9);
  EXPECT_EQ(lint02_05ReadLastServingCell(), 20);
  EXPECT_EQ(lint02_06ReadRauAtSwitchOff(), 1);
  // And once more, with the values changed again.
  lint02_03PermutMultislotClass();
  lint02_04SetLastServingCell(LINT_NO_CELL);
  Restart(image);
  EXPECT_EQ(lint02_01GetMultislotClass(), 10);
  EXPECT_EQ(lint02_05ReadLastServingCell(), LINT_NO_CELL);
}

}  // namespace
