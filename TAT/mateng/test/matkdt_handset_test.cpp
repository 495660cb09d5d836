// The keypad test console on the booted handset: a card whose EF AD
// matches a test-SIM pattern of the parameter store starts the test pages
// instead of the MMI's use of the keys; keys from the keypad run the tests
// of page 0 and the screen shows their pages (golden pictures).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "din0state.h"
#include "harness.h"
#include "hfda.h"
#include "hostsim.h"
#include "rtke.h"
#include "look.h"
#include "matkdt.h"
#include "tatlcd.h"

namespace {

constexpr u64 kSecond = 1'000'000'000ull;

std::string Golden(const char* name) { return std::string(KDT_GOLDEN_DIR) + "/" + name + ".png"; }

class KdtHandset : public ::testing::Test {
 protected:
  // The card's EF AD starts with 0x82, pattern 2 of the parameter store.
  void Boot(u32 vp_LowVersion = 0x120107A1) {
    hostsim::ProfileError err;
    hostsim::SimProfile profile;
    ASSERT_TRUE(hostsim::DefaultProfileWith({{"data 00 00 00 02", "data 82 00 00 02"}}, profile, err)) << err.text;
    card = std::make_unique<hostsim::SimCard>(profile);
    harness::Options o;
    o.sim_card = card.get();
    handset = std::make_unique<harness::Handset>(o);
    // First start: the patterns into the parameter store, which writes
    // them to the flash; the second start reads the card against them.
    ASSERT_TRUE(handset->PowerOn());
    handset->RunFor(5 * kSecond);
    handset->Inject([] {
      u8* pl_Patterns = hfd2_30ReadBlockNameInRamImage(0x0702);
      if (pl_Patterns == nullptr) return;
      const u8 k_Patterns[12] = {0x81, 0, 0, 0x82, 0, 0, 0x83, 0, 0, 0x84, 0, 0};
      std::memcpy(pl_Patterns, k_Patterns, sizeof k_Patterns);
      hfd2_31SaveBlockNameInRamImage(0x0702, pl_Patterns);
    });
    handset->RunFor(3 * kSecond);
    static u32 s_Low;
    s_Low = vp_LowVersion;
    ASSERT_TRUE(handset->PowerOn());
    handset->Inject([] {
      v_din_LcdState = 1;
      v_tatman_LowProductSoftwareVersionId = s_Low;
    });
    ASSERT_TRUE(handset->RunUntil([] { return v_mateng_mode == MATENG_MODE_AUTOTEST; }, 60 * kSecond));
    // The MMI's idle screen still animates its wallpaper and redraws its
    // clock over the whole panel: stopped here, so that the pictures show
    // the console's pages alone.
    handset->Inject([] {
      for (u8 t : {TIMER_ANIMATION, TIMER_ICON, TIMER_MINUTE, TIMER_DISPLAY, TIMER_IDLE_SCREEN})
        RtkStopTimer(lk_TimerId(t));
    });
    handset->RunFor(2 * kSecond);
  }
  void TearDown() override {
    if (HasFailure() && handset)
      for (u32 i = 0; i < handset->GdCount(); ++i)
        std::printf("report %08x level %u\n", static_cast<unsigned>(handset->Gd(i).v_Code), handset->Gd(i).v_Level);
    handset.reset();
    hostsim_InsertCard(nullptr);
  }
  void Press(harness::Key k) {
    ASSERT_TRUE(handset->PressKey(k));
    handset->RunFor(kSecond / 2);
  }
  void ExpectScreen(const char* name) { EXPECT_EQ(handset->ExpectScreen(Golden(name)), "") << name; }

  std::unique_ptr<hostsim::SimCard> card;
  std::unique_ptr<harness::Handset> handset;
};

TEST_F(KdtHandset, KeysRunThePageZeroTests) {
  Boot();
  Press(harness::Key::k8);  // the EEPROM status, then the first test again
  Press(harness::Key::kHash);
  handset->RunFor(2 * kSecond);
  ExpectScreen("kdt_memory");
  Press(harness::Key::kHash);  // the same key again: the idle page
  EXPECT_EQ(v_mateng_ActifTestNumber, MATENG_IDLE_TEST);
  ExpectScreen("kdt_idle");
  Press(harness::Key::kStar);
  ExpectScreen("kdt_imei");
  Press(harness::Key::kSend);
  ExpectScreen("kdt_good");
}

TEST_F(KdtHandset, AnotherVersionPairLeavesEveryKeyUnavailable) {
  Boot(0x120107A2);
  Press(harness::Key::k5);
  ExpectScreen("kdt_unavailable");
}

}  // namespace
