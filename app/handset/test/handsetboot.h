// The booted handset with the default card and no cell, its MMI
// operational: the code check is started as the idle selection starts it
// once the greeting may run (the card asks for no PIN). Scripts are started
// from the test, their waits awaited, keys pressed and screens compared
// with golden pictures (checked with pngcheck where it is installed).
//
//   class MyScreen : public handsetboot::Operational {};
//   TEST_F(MyScreen, MenuOpens) {
//     Start(mcc_set_display_sound);
//     ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
//     Press(harness::Key::kDown, 2);
//     ExpectScreen("/path/to/golden/menu.png");
//   }
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "acc.h"
#include "din0state.h"
#include "harness.h"
#include "hostsim.h"
#include "look.h"
#include "sec.h"
#include "shell.h"

namespace handsetboot {

inline constexpr u64 kSecond = 1'000'000'000ull;

class Operational : public ::testing::Test {
 protected:
  void SetUp() override {
    card = std::make_unique<hostsim::SimCard>(hostsim::DefaultProfile());
    harness::Options o;
    o.sim_card = card.get();
    handset = std::make_unique<harness::Handset>(o);
    Boot();
  }
  // Powers on (again, after a power cut, on the same flash image) up to the
  // operational MMI.
  void Boot() {
    ASSERT_TRUE(handset->PowerOn());
    ASSERT_TRUE(handset->RunUntil([] { return gv_Pin1Status == SEC_DISABLED; }, 60 * kSecond));
    handset->Inject([] {
      GreetingStartId = 1;
      lk2_12start_menu_edit_fsm(mcc_acc_pin_status_check, nullptr);
    });
    ASSERT_TRUE(handset->RunUntil([] { return gs_look.v_State == MMI_STATE_OPERATIONAL; }, 60 * kSecond));
    handset->RunFor(3 * kSecond);
  }
  void TearDown() override {
    if (HasFailure() && handset) {
      for (u32 i = 0; i < handset->GdCount(); ++i)
        std::printf("report %08x level %u\n", static_cast<unsigned>(handset->Gd(i).v_Code), handset->Gd(i).v_Level);
      std::printf("MMI state %u, script state %u\n", gs_look.v_State, gs_look.s_me.v_State);
    }
    handset.reset();
    hostsim_InsertCard(nullptr);
  }
  void Start(const t_mcc* pp_Script) {
    static const t_mcc* s_Script;
    s_Script = pp_Script;
    handset->Inject([] { lk2_12start_menu_edit_fsm(s_Script, nullptr); });
  }
  bool AwaitWait(u16 vp_State, u64 vp_Max = 10 * kSecond) {
    return handset->RunUntil([vp_State] { return gs_look.s_me.v_State == vp_State; }, vp_Max);
  }
  void Press(harness::Key k, int n = 1) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(handset->PressKey(k));
  }
  void ExpectScreen(const std::string& vp_Golden) {
    handset->RunFor(kSecond / 2);
    EXPECT_EQ(handset->ExpectScreen(vp_Golden), "");
    if (!fixture::Have("pngcheck")) return;
    int status = -1;
    const std::string out = fixture::Shell("pngcheck -q " + vp_Golden, &status);
    EXPECT_EQ(status, 0) << out;
  }

  std::unique_ptr<hostsim::SimCard> card;
  std::unique_ptr<harness::Handset> handset;
};

}  // namespace handsetboot
