// The power key on the default cell with its small network: END held on the
// idle screen switches the handset off in order (IMSI DETACH, the pending
// sections written, the chip off, no report), END held again switches it on
// and it registers again; a short END or one held no longer than the chip's
// on-key time leaves it on.
#include <gtest/gtest.h>

#include "din3gd.h"
#include "handsetcell.h"
#include "hfda.h"

namespace {

using handsetcell::kSecond;

// A small section block the handset keeps in its RAM image (the crash-dump
// switch, byte 3 unused by the start).
constexpr u16 kBlock = 0x0F7B;

t_air_Cell SmallNetCell() {
  t_air_Cell c = hostair_DefaultCell();
  c.s_Msc.v_On = true;
  return c;
}

class PowerKey : public handsetcell::OnCell {
 protected:
  void SetUp() override {
    Start(hostsim::DefaultProfile(), nullptr, {SmallNetCell()});
    ASSERT_TRUE(Attached(1));
    handset->RunFor(20 * kSecond);  // the light goes off
  }
  bool Attached(u32 updates) {
    return handset->RunUntil(
        [updates] {
          const t_air_MscState& m = hostair_MscState(0);
          return m.v_Attached && m.v_Updates == updates;
        },
        60 * kSecond);
  }
  bool NoBlockingReport() const {
    for (u32 i = 0; i < handset->GdCount() && i < DIN_GD_LOG_SIZE; ++i)
      if (handset->Gd(i).v_Level == DIN_GD_BLOCKING) return false;
    return true;
  }
};

TEST_F(PowerKey, HeldEndSwitchesOffInOrderAndHeldEndSwitchesOnAgain) {
  // A section saved just before the chip's on-key time: still pending in the
  // RAM image (the store writes 28 ticks after the last save) when it comes.
  static u8 s_Block[4];
  ASSERT_TRUE(handset->KeyAt(handset->Now(), harness::Key::kEnd, 3 * kSecond));
  handset->RunFor(harness::kPowerKeyNs - kSecond / 10);
  handset->Inject([] {
    const u8* b = hfd2_30ReadBlockNameInRamImage(kBlock);
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 4; ++i) s_Block[i] = b[i];
    s_Block[3] = static_cast<u8>(s_Block[3] ^ 0x5A);
    hfd2_31SaveBlockNameInRamImage(kBlock, s_Block);
  });
  // The switch-off animation over the whole panel: a frame on the way, and
  // the last one, which stays.
  handset->RunFor(kSecond);
  EXPECT_EQ(handset->ExpectScreen(POWER_GOLDEN_DIR "/power-off.png"), "");
  handset->RunFor(kSecond);
  EXPECT_EQ(handset->ExpectScreen(POWER_GOLDEN_DIR "/power-off-last.png"), "");
  ASSERT_TRUE(handset->RunUntil([this] { return !handset->Powered(); }, 30 * kSecond));
  EXPECT_EQ(handset->SwitchOffs(), 1u);
  EXPECT_EQ(hostair_MscState(0).v_Detaches, 1u);
  EXPECT_FALSE(hostair_MscState(0).v_Attached);
  EXPECT_TRUE(NoBlockingReport());
  // Off: keys do nothing, a short END neither.
  EXPECT_FALSE(handset->PressKey(harness::Key::kMenu));
  EXPECT_FALSE(handset->PressKey(harness::Key::kEnd));
  EXPECT_FALSE(handset->Powered());

  ASSERT_TRUE(handset->PressKey(harness::Key::kEnd, 3 * kSecond));
  ASSERT_TRUE(handset->Powered());
  ASSERT_TRUE(Attached(2));
  static bool s_Kept;
  handset->Inject([] {
    const u8* b = hfd2_30ReadBlockNameInRamImage(kBlock);
    s_Kept = b != nullptr && b[3] == s_Block[3];
  });
  handset->RunFor(kSecond / 10);
  EXPECT_TRUE(s_Kept) << "the section saved before the power key was lost";
  EXPECT_TRUE(NoBlockingReport());
}

TEST_F(PowerKey, ShortOrOneSecondEndLeavesItOn) {
  for (u64 hold : {harness::kKeyPressNs, harness::kPowerKeyNs}) {
    EXPECT_TRUE(handset->PressKey(harness::Key::kEnd, hold));
    handset->RunFor(10 * kSecond);
    EXPECT_TRUE(handset->Powered()) << hold;
  }
  EXPECT_EQ(hostair_MscState(0).v_Detaches, 0u);
  EXPECT_TRUE(hostair_MscState(0).v_Attached);
}

}  // namespace
