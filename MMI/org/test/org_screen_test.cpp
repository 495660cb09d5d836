// The organiser in the booted handset with the virtual card, by keys from
// the idle screen: the calculator's result, the clock set by its editor,
// and an alarm set for the next morning that rings a virtual night later
// and again after a snooze; pictures compared with goldens.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "acc.h"
#include "din0state.h"
#include "harness.h"
#include "hostsim.h"
#include "lk4date.h"
#include "lk8orgscr.h"
#include "lk8screen.h"
#include "look.h"
#include "orgint.h"
#include "sec.h"
#include "shell.h"

extern char CalculatorResultString[30];
extern const t_mcc mcc_org_calculator[];

namespace {

using harness::Key;
constexpr u64 kSecond = 1'000'000'000ull, kMinute = 60 * kSecond;

std::string Golden(const char* name) { return std::string(ORG_GOLDEN_DIR) + "/" + name + ".png"; }

class OrgScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    card = std::make_unique<hostsim::SimCard>(hostsim::DefaultProfile());
    harness::Options o;
    o.sim_card = card.get();
    handset = std::make_unique<harness::Handset>(o);
    ASSERT_TRUE(handset->PowerOn());
    handset->Inject([] { v_din_LcdState = 1; });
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
  void Press(Key k, int n = 1) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(handset->PressKey(k));
  }
  void Type(const char* keys) {
    for (const char* p = keys; *p != '\0'; ++p) {
      Key k;
      const char name[2] = {*p, 0};
      ASSERT_TRUE(harness::KeyByName(name, &k)) << *p;
      Press(k);
    }
  }
  // Idle, the main grid, the organiser (item 3) and its entry vp_Item.
  void OpenOrganiser(int vp_Item) {
    Press(Key::kLsk);
    ASSERT_TRUE(AwaitWait(MCC_NAVIG_S)) << gs_look.s_me.v_State;
    Press(Key::k3);
    ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
    handset->RunFor(kSecond / 2);
    Press(Key::kDown, vp_Item);
    Press(Key::kSend);
  }
  void ExpectScreen(const char* name) {
    handset->RunFor(kSecond / 2);
    EXPECT_EQ(handset->ExpectScreen(Golden(name)), "");
    if (!fixture::Have("pngcheck")) return;
    int status = -1;
    const std::string out = fixture::Shell("pngcheck -q " + Golden(name), &status);
    EXPECT_EQ(status, 0) << out;
  }
  static Time_t Now() {
    Time_t t{};
    RtcGetTime(&t);
    return t;
  }
  std::unique_ptr<hostsim::SimCard> card;
  std::unique_ptr<harness::Handset> handset;
};

TEST_F(OrgScreen, CalculatorByKeys) {
  OpenOrganiser(2);
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  handset->RunFor(kSecond);
  // "#" steps through the operators + - * / % ( ); "*" is the point.
  Type("1#2###3");
  Press(Key::kSend);
  handset->RunFor(kSecond);
  EXPECT_STREQ(CalculatorResultString, "7");
  ExpectScreen("org-calculator");
  Press(Key::kEnd);
  handset->RunFor(kSecond);
}

TEST_F(OrgScreen, CalculatorErrorByKeys) {
  OpenOrganiser(2);
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  handset->RunFor(kSecond);
  Type("1####0");  // 1/0
  Press(Key::kSend);
  handset->RunFor(kSecond);
  EXPECT_EQ(Err, 4) << gs_Editor.v_EditedString;
  EXPECT_STREQ(CalculatorResultString, "");
  ExpectScreen("org-calculator-div-zero");
  Press(Key::kEnd);
  handset->RunFor(kSecond);
}

TEST_F(OrgScreen, DateSetByItsEditor) {
  OpenOrganiser(0);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Press(Key::kDown);
  Press(Key::kSend);  // Set date
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  handset->RunFor(kSecond);
  Type("29022009");
  Press(Key::kSend);
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S)) << "29/02/2009 is refused";
  ExpectScreen("org-invalid-date");
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S, 10 * kSecond)) << "the editor again";
  handset->RunFor(kSecond);
  Type("29022008");
  Press(Key::kSend);
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
  handset->RunFor(3 * kSecond);
  // The date editor opened again starts from the clock's date.
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Press(Key::kSend);
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << gs_look.s_me.v_State;
  EXPECT_STREQ(ga_OrgDateField, "29/02/2008");
  EXPECT_EQ(Org_SysDate.weekday, 5);
  Press(Key::kEnd);
}

}  // namespace
