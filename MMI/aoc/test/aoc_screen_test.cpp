// The cost and timer screens by keys in the booted handset, its card with
// advice of charge (ACM 10, ACMmax 100, "EUR" at 0.5 a unit, PIN2 5678):
// the call log's menus from the main menu, the cost pop-ups, the limit and
// the price behind PIN2 with their refusals, the timers reset behind a
// first phone password and after a wrong or short one, the line choice with
// two lines, the in-call credit; pictures compared with goldens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "aoccard.h"
#include "aocint.h"
#include "call.h"
#include "din0state.h"
#include "dirint.h"
#include "handsetboot.h"
#include "harness.h"
#include "hostsim.h"
#include "lk8report.h"
#include "look.h"
#include "sec.h"

extern const t_mcc mcc_call_update_call_show_active_with_cost[];
#include "setint.h"
#include "settings.h"
#include "lk5menu.h"

namespace {

using handsetboot::kSecond;
using harness::Key;

std::string Golden(const char* name) { return std::string(AOC_GOLDEN_DIR) + "/" + name + ".png"; }

enum : u8 { INS_UPDATE_BINARY = 0xD6, INS_UPDATE_RECORD = 0xDC };

class AocScreen : public handsetboot::Operational {
 protected:
  void SetUp() override {
    hostsim::SimProfile p;
    hostsim::ProfileError err;
    ASSERT_TRUE(aoccard::Profile(&p, &err)) << err.line << " " << err.text;
    card = std::make_unique<hostsim::SimCard>(std::move(p));
    card->OnApdu([this](const hostsim::SimCard::Apdu& a) {
      if (a.header[1] == INS_UPDATE_BINARY || a.header[1] == INS_UPDATE_RECORD) updates.push_back(a.command);
    });
    harness::Options o;
    o.sim_card = card.get();
    handset = std::make_unique<harness::Handset>(o);
    Boot();
  }
  // Keys as a person presses them: a dark panel is woken first.
  void Press(Key k, int n = 1) {
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(handset->PressAsPerson(k));
    }
  }
  void Type(const char* keys) {
    for (const char* p = keys; *p != '\0'; ++p) {
      Key k;
      const char name[2] = {*p, 0};
      ASSERT_TRUE(harness::KeyByName(name, &k)) << *p;
      Press(k);
    }
  }
  // Main menu, item 1 (the call log), then its item vp_Item chosen.
  void OpenCallLog(int vp_Item) {
    Press(Key::kLsk);
    ASSERT_TRUE(AwaitWait(MCC_NAVIG_S)) << gs_look.s_me.v_State;
    Press(Key::k1);
    handset->RunFor(kSecond);
    ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
    Press(Key::kDown, vp_Item);
    Press(Key::kSend);
    handset->RunFor(kSecond);
  }
  // The PIN2 prompt answered.
  void Pin2() {
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << gs_look.s_me.v_State;
    handset->RunFor(kSecond / 2);
    Type("5678");
    Press(Key::kLsk);
    handset->RunFor(2 * kSecond);
  }
  // The editor open, vp_Clear characters taken back, vp_Text typed and
  // confirmed.
  void Enter(const char* vp_Text, int vp_Clear = 0) {
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << gs_look.s_me.v_State;
    handset->RunFor(kSecond / 2);
    Press(Key::kClear, vp_Clear);
    Type(vp_Text);
    Press(Key::kLsk);
  }
  // Edit-buffer entry 1 as the MMI holds it.
  std::string Entry1() {
    static std::string s_Entry;
    handset->Inject([] {
      lk3_1SetEditBufferPosition(1);
      const char* e = lk3_3ReadEditBuffer();
      s_Entry = e != nullptr ? e : "";
    });
    handset->RunFor(kSecond / 10);
    return s_Entry;
  }
  bool Updated(const std::vector<u8>& vp_Data) const {
    for (const auto& u : updates)
      if (u == vp_Data) return true;
    return false;
  }
  void ExpectScreen(const char* name) { Operational::ExpectScreen(Golden(name)); }
  // "Reset timers" chosen in the call-time menu: vp_Bad refused with
  // vp_Report, then the password 1234 resets the incoming time.
  void ResetWith(const char* vp_Bad, const char* vp_Report) {
    handset->Inject([] { aoc_SaveItem(AOC_IN_L1, 30); });
    handset->RunFor(kSecond);
    ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
    Press(Key::kSend);
    ASSERT_TRUE(AwaitWait(MCC_CONFIRM_S));
    Press(Key::kLsk);
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
    handset->RunFor(kSecond);
    ExpectScreen("aoc-reset-password");  // titled "Reset timers"
    Enter(vp_Bad);
    ASSERT_TRUE(AwaitWait(MCC_REPORT_S)) << vp_Bad;
    EXPECT_STREQ(ReportStr, vp_Report);
    EXPECT_EQ(aoc_Item(AOC_IN_L1), 30u) << "nothing reset";
    handset->RunFor(3 * kSecond);
    Enter("1234");
    ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
    EXPECT_STREQ(ReportStr, "Reset");
    EXPECT_EQ(aoc_Item(AOC_IN_L1), 0u);
  }
  std::vector<std::vector<u8>> updates;
};

TEST_F(AocScreen, CostMenuAndTotalCostPopUp) {
  OpenCallLog(0);  // the phonebook's missed calls: back to the call log
  handset->RunFor(kSecond);
  Press(Key::kEnd);
  handset->RunFor(kSecond);
  OpenCallLog(5);  // Call cost
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  EXPECT_EQ(gv_AcmTotalCost, 10u);
  EXPECT_EQ(gv_AcmMaxCost, 100u);
  EXPECT_STREQ(gv_CurrencyType, "EUR");
  ExpectScreen("aoc-call-costs");
  Press(Key::kDown);
  Press(Key::kSend);  // Total cost
  ASSERT_TRUE(AwaitWait(MCC_CONFIRM_S));
  ExpectScreen("aoc-total-cost");
  Press(Key::kRsk);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S)) << "back in the cost menu";
}

TEST_F(AocScreen, MaxCostAboveTheCardsRangeIsRefusedBeforeItIsSent) {
  OpenCallLog(5);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Press(Key::kDown, 4);
  Press(Key::kSend);  // Set max cost
  Pin2();
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  handset->RunFor(kSecond);
  ExpectScreen("aoc-max-cost-editor");  // the card's limit offered
  Enter("16777216", 3);
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
  ExpectScreen("aoc-max-cost-refused");
  EXPECT_EQ(gv_AcmMaxCost, 100u);
  EXPECT_TRUE(updates.empty()) << "nothing sent to the card";
  Enter("200", 8);
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S, 15 * kSecond));
  EXPECT_EQ(gv_AcmMaxCost, 200u);
  EXPECT_TRUE(Updated({0x00, 0x00, 0xC8}));
  for (const auto& u : updates) EXPECT_NE(u, (std::vector<u8>{0x00, 0x00, 0x00})) << "nothing else written";
}

TEST_F(AocScreen, PriceZeroIsAnErrorThenAPriceIsSaved) {
  OpenCallLog(5);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Press(Key::kDown, 5);
  Press(Key::kSend);  // Price/Unit
  Pin2();
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  handset->RunFor(kSecond);
  EXPECT_EQ(Entry1(), "0.5") << "the card's price offered";
  ExpectScreen("aoc-price-editor");  // in its box
  Enter("0", 3);
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
  ExpectScreen("aoc-price-error");
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S, 10 * kSecond)) << "the price editor again";
  EXPECT_STREQ(ga_AocTempChargeRate, "0");
  const size_t before = updates.size();
  Enter("2", 1);
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S, 10 * kSecond)) << "the currency editor";
  handset->RunFor(kSecond);
  Press(Key::kLsk);
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S, 15 * kSecond));
  EXPECT_EQ(gv_ChargeRate, 2.0);
  EXPECT_EQ(ga_SimPpu[1], 0x02);
  ASSERT_GT(updates.size(), before) << "the price is written once valid";
}

TEST_F(AocScreen, TimersResetRegistersAPasswordFirst) {
  ASSERT_FALSE(sec1_2PasswordRegistered());
  handset->Inject([] {
    aoc_SaveItem(AOC_LAST_L1, 61);
    aoc_SaveItem(AOC_OUT_L1, 120);
  });
  OpenCallLog(4);  // Call time
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  handset->RunFor(kSecond / 2);
  ExpectScreen("aoc-call-time");
  Press(Key::kSend);  // Last call time
  ASSERT_TRUE(AwaitWait(MCC_CONFIRM_S));
  EXPECT_EQ(Entry1(), "00:01:01");
  ExpectScreen("aoc-last-call-time");
  Press(Key::kRsk);
  handset->RunFor(kSecond);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Press(Key::kDown, 4);
  Press(Key::kSend);  // Reset timers
  ASSERT_TRUE(AwaitWait(MCC_CONFIRM_S));
  ExpectScreen("aoc-reset-sure");
  Press(Key::kLsk);
  handset->RunFor(kSecond);
  Enter("1234");  // a new password
  handset->RunFor(kSecond);
  Enter("1234");  // confirmed
  ASSERT_TRUE(handset->RunUntil([] { return sec1_2PasswordRegistered(); }, 10 * kSecond));
  ASSERT_TRUE(handset->RunUntil([] { return aoc_Item(AOC_LAST_L1) == 0 && aoc_Item(AOC_OUT_L1) == 0; }, 10 * kSecond))
      << "reset once the password is registered";
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S; }, 20 * kSecond));

  // With the password registered: a wrong one asks again.
  ResetWith("9999", "Wrong password");
}

// A password too short asks again; nothing is reset before the right one.
TEST_F(AocScreen, TimersResetAsksAgainForAShortPassword) {
  handset->Inject([] { sec1_4SavePassword("1234"); });
  OpenCallLog(4);  // Call time
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Press(Key::kDown, 4);
  ResetWith("12", "Password too short");
}

// Two lines in use: the line is chosen from the list (the own numbers'
// names read from the card, else "Line 1"/"Line 2"), and the pop-ups show
// that line's items.
TEST_F(AocScreen, TwoLinesShowTheChosenLinesTimers) {
  handset->Inject([] {
    set_SaveBlockField(SET_F_ACTIVE_LINE.v_Block, 0, SET_F_ACTIVE_LINE.v_Width, SET_F_ACTIVE_LINE.v_Shift, 1);
    aoc_SaveItem(AOC_LAST_L1, 61);
    aoc_SaveItem(AOC_LAST_L2, 3723);
  });
  handset->RunFor(kSecond / 10);
  handset->Inject([] { gs_dir_OwnListBuffer[0] = {}; });
  OpenCallLog(4);  // Call time
  ASSERT_TRUE(AwaitWait(MCC_NAVIGSD_S));
  EXPECT_STREQ(gs_dir_OwnListBuffer[0].a_Name, "Office") << "read from the card for the list";
  ExpectScreen("aoc-line-list");
  Press(Key::kDown);
  Press(Key::kSend);  // Line 2
  handset->RunFor(kSecond);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  EXPECT_EQ(mv_AocSelectedLine, 2);
  Press(Key::kSend);  // Last call time
  ASSERT_TRUE(AwaitWait(MCC_CONFIRM_S));
  EXPECT_EQ(Entry1(), "01:02:03");
  ExpectScreen("aoc-line2-last-call-time");
}

// The in-call strips of a call with cost information: the remaining credit
// (ACMmax 100 - ACM 10 units at 0.5) and the running time with its cost.
TEST_F(AocScreen, InCallStripsShowTheCreditAndTheTime) {
  OpenCallLog(5);  // the card's values read
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Press(Key::kEnd);
  handset->RunFor(kSecond);
  handset->Inject([] {
    ga_AocCallInfo[1] = {75, 7, 0, AOC_ACTIVE, 0, true};
    gv_AOCCallId = 1;
    gv_AocShowTimeFlag = 1;
    gv_AocDuringCall = 3;
  });
  Start(mcc_aoc_display_during_call);
  handset->RunFor(kSecond / 2);
  EXPECT_EQ(Entry1(), "00:01:15 3EUR");
  handset->Inject([] { gv_AcmTotalCost = 30; });
  Start(mcc_call_update_call_show_active_with_cost);
  handset->RunFor(kSecond / 2);
  EXPECT_EQ(Entry1(), "EUR 35.0") << "the credit redrawn";
}

// Where the running time goes: values 1 and 3 draw its strip (black, rows
// 94 to 109) on the main display; 0, and 2 (the outer display alone), leave
// the idle screen's picture there. Read at once, before the idle animation's
// next frame.
TEST_F(AocScreen, InCallStripsOnlyForTheMainDisplay) {
  const struct {
    u8 flag;
    bool main;
    const char* time;
  } cases[] = {{3, true, "00:03:15"}, {0, false, "00:00:15"}, {1, true, "00:01:15"}, {2, false, "00:02:15"}};
  for (const auto& c : cases) {
    static u8 s_Flag;
    s_Flag = c.flag;
    handset->Inject([] {
      ga_AocCallInfo[1] = {60u * s_Flag + 15, 7, 0, AOC_ACTIVE, 0, false};
      gv_AOCCallId = 1;
      gv_AocShowTimeFlag = s_Flag;
      gv_AocDuringCall = 3;
    });
    handset->RunFor(kSecond / 10);
    Start(mcc_aoc_display_during_call);
    handset->RunFor(kSecond / 50);
    const std::vector<u16> screen = handset->Screen();
    ASSERT_EQ(screen.size(), 128u * 128u);
    const auto black = std::count(screen.begin() + 94 * 128, screen.begin() + 110 * 128, u16{0});
    EXPECT_EQ(black > 16 * 128 / 2, c.main) << "flag " << int(c.flag) << ", " << black << " black pixels";
    EXPECT_EQ(Entry1().rfind(c.time, 0), 0u) << "the time composed in every case: " << Entry1();
    Press(Key::kEnd);
    handset->RunFor(kSecond);
  }
}

// The call log behind the privacy password: the call-log menu after it.
TEST_F(AocScreen, PrivateCallLogAsksThePasswordFirst) {
  handset->Inject([] {
    sec1_4SavePassword("1234");
    const u8 vl_Mask = 64;
    set1_1write_eeprom(SET_ITEM_PRIVACY, &vl_Mask);
  });
  Press(Key::kLsk);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Press(Key::k1);
  handset->RunFor(kSecond);
  Enter("1234");
  handset->RunFor(kSecond);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  EXPECT_EQ(MaxItemMenu, 6) << "the call-log menu, its cost item offered";
  ExpectScreen("aoc-call-log");
}

// "Delete all" of the call log: the lists marked ("All call records"),
// confirmed, emptied; back in the call-log menu.
TEST_F(AocScreen, DeleteAllEmptiesTheMarkedCallLists) {
  handset->Inject([] {
    for (u8 l : {DIR_CL_MISSED, DIR_CL_DIALLED}) {
      std::strcpy(ga_DirCallPhoneNb, "0301");
      gv_CallByName[0] = 0;
      ga_Datation[0] = 0x7D;  // a date: an erased one reads as no call
      ga_Datation[1] = 0x73;
      const t_mcc m = {MCC_TASK, SG_DIR, 175, l, 0, nullptr, 0};
      dir0_5task(&m);
    }
  });
  handset->RunFor(kSecond / 10);
  ASSERT_EQ(dir7_CountTyped(DIR_CL_MISSED), 1);
  OpenCallLog(3);  // Delete all
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  ASSERT_EQ(MaxItemMenu, 4) << "the delete-all list";
  Press(Key::kSend);  // All call records
  handset->RunFor(kSecond / 2);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  ExpectScreen("aoc-delete-all");
  Press(Key::kRsk);
  ASSERT_TRUE(AwaitWait(MCC_CONFIRM_S));
  Press(Key::kLsk);
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
  EXPECT_STREQ(ReportStr, "Deleted");
  EXPECT_EQ(dir7_CountTyped(DIR_CL_MISSED) + dir7_CountTyped(DIR_CL_DIALLED), 0);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S, 10 * kSecond));
  EXPECT_EQ(MaxItemMenu, 6) << "the call-log menu again";
}

}  // namespace
