// The library in the whole handset: the SIM mode that MM sets from the
// card's administrative data (through SIM access's card type), and the last serving cell that RR stores,
// found again by the next start on the same flash image.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "harness.h"
#include "hfdhandset.h"
#include "hostsim.h"
#include "lint.h"

// The factory test's answer to a card in a test operation mode: type
// approval (0x33) for EF AD's hook, as a type-approval test card gets it.
u8 mat73_05StartAutotestMode(u8 vp_Code, const u8*, u16) { return vp_Code == 68 ? 0x33 : 0; }

namespace {

constexpr u64 kSecond = 1'000'000'000;

// The mode bits set, as a mask.
u8 Mode() {
  u8 m = 0;
  for (u8 bit = 1; bit != 0; bit = static_cast<u8>(bit << 1))
    if (lint04_02IsSimMode(bit)) m = static_cast<u8>(m | bit);
  return m;
}

class LintHandset : public ::testing::Test {
 protected:
  void TearDown() override {
    handset.reset();
    hostsim_InsertCard(nullptr);
  }
  // Powers on with the default card, its EF AD starting with vp_Ad.
  void Start(const std::string& vp_Ad, const std::string& vp_Image = "") {
    hostsim::SimProfile profile;
    hostsim::ProfileError err;
    ASSERT_TRUE(hostsim::DefaultProfileWith({{"data 00 00 00 02", "data " + vp_Ad + " 00 00 02"}}, profile, err))
        << err.text;
    card = std::make_unique<hostsim::SimCard>(profile);
    harness::Options o;
    o.sim_card = card.get();
    o.image_path = vp_Image;
    handset = std::make_unique<harness::Handset>(o);
    ASSERT_TRUE(handset->PowerOn());
  }
  std::unique_ptr<hostsim::SimCard> card;
  std::unique_ptr<harness::Handset> handset;
};

TEST_F(LintHandset, CardsOperationModeBecomesTheSimMode) {
  struct Case {
    const char* ad;
    u8 mode;
  };
  const Case cases[] = {{"00", LINT_SIM_NORMAL}, {"80", LINT_SIM_TYPE_APPROVAL}, {"81", LINT_SIM_TYPE_APPROVAL},
                        {"04", LINT_SIM_CELL_TEST}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ad);
    Start(c.ad);
    EXPECT_EQ(Mode(), 0);
    ASSERT_TRUE(handset->RunUntil([] { return Mode() != 0; }, 60 * kSecond));
    EXPECT_EQ(Mode(), c.mode);
    TearDown();
  }
}

TEST_F(LintHandset, LastServingCellAndClassOutliveARestart) {
  char path[] = "/tmp/lintimageXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  unlink(path);
  Start("00", path);
  // RR camps on the default cell (DCS 871) and stores it.
  ASSERT_TRUE(handset->RunUntil([] { return lint02_05ReadLastServingCell() == 871; }, 60 * kSecond));
  EXPECT_EQ(lint01_05MsGprsMultiSlotClass(), 10);
  handset->Inject([] { lint02_02SetMultislotClass(12); });
  handset->RunFor(kSecond);
  ASSERT_TRUE(handset->RunUntil(hfdtest_FmmIdle, 5 * kSecond));
  TearDown();
  Start("00", path);
  ASSERT_TRUE(handset->RunUntil(hfdtest_StoreStarted, 5 * kSecond));
  EXPECT_EQ(v_lint_MultiSlotClass, 0xFF);
  EXPECT_EQ(lint02_05ReadLastServingCell(), 871);
  EXPECT_EQ(lint01_05MsGprsMultiSlotClass(), 12);
  TearDown();
  unlink(path);
}

}  // namespace
