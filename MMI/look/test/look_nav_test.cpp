// Menu blocks and their navigation wait, one-line items, and the key waits
// on the framework's test rig: test scripts of each item family, the test
// modules' conditions and actions in slot 0.
#include <algorithm>
#include <cstring>
#include <vector>

#include "hen0data.h"
#include "lk4int.h"
#include "lk6ctx.h"
#include "lk7anim.h"
#include "lk8nav.h"
#include "looktest.h"
#include "navscripts.h"
#include "mms.h"
#include "rtke.h"
#include "settings.h"
#include "st.h"

using namespace looktest;

// The melody driver: stops are not looked at here.
void hmel1_21SendStopMessage(u8, u8) {}

namespace {
std::vector<int> g_PolyVolume;  // levels given to the playing melody
}  // namespace
void hmel1_SetMultiPolyMelodyVolume(u8 vp_Level) { g_PolyVolume.push_back(vp_Level); }
// The editor process and the display are not on the rig: the keyboard
// configuration and the refreshes are recorded.
void lk2_set_keyboard(u8 vp_Config) { gv_KbdConfig = vp_Config; }
// The messaging module's memory-full refresh.
void sms2_54UpdateLookFlag(u8 vp_Flag) { g_Calls.push_back("sms flags " + std::to_string(vp_Flag)); }
void sms2_57CtrlMsgIcon() { g_Calls.push_back("sms icon"); }
// The SIM's service profile: every service offered but those refused.
std::vector<std::pair<u8, u8>> g_CspRefused;
bool pap1_1GetCspTable(u8 vp_Group, u8 vp_Bit) {
  return std::find(g_CspRefused.begin(), g_CspRefused.end(), std::pair<u8, u8>{vp_Group, vp_Bit}) == g_CspRefused.end();
}
void lk4_9LcdInvalidate(s16 x, s16 y, s16 w, s16 h, u8, u8) {
  g_Calls.push_back("refresh " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," +
                    std::to_string(h));
}

namespace {

// Level 1 under a grid item, digits select.
constexpr t_mcc k_Level1Digits[] = {
                                    I(MCC_MENU, 0, 100, 6, 0x0041),
                                    Item(MCC_NAVIGSA, 100, k_Open[0]),
                                    Item(MCC_NAVIGA, 101, k_Open[1]),
                                    Item(MCC_NAVIGA, 102, k_Open[2]),
                                    Item(MCC_NAVIGA, 103, k_Open[3]),
                                    Item(MCC_NAVIGA, 104, k_Open[4]),
                                    Item(MCC_NAVIGEA, 105, k_Open[5]),
                                    AFTER};

class Nav : public LookTest {
 protected:
  void SetUp() override {
    LookTest::SetUp();
    std::memset(MenuId, 0, sizeof MenuId), std::memset(ScrollDspIndex, 0, sizeof ScrollDspIndex);
    std::memset(MenuStartId, 0, sizeof MenuStartId);
    CurrentMenu = PreviousMenu = 255;
    gv_CheckKeypadLock = 0, MenuDisth_CallLog = 0;
    gv_ActiveMenu_WaitingEvent_StatusFlag = 0, gv_ActiveMenu_WaitingEvent_ArrivalFlag = 0;
    g_PolyVolume.clear();
    g_CspRefused.clear();
    din3_GdClearReports();
  }
  static t_me& Me() { return gs_look.s_me; }
  static u16 State() { return Me().v_State; }
  static std::pair<int, int> Pos(u8 l) { return {MenuId[0][l], ScrollDspIndex[0][l]}; }
  static bool Saw(const std::string& c) { return std::find(g_Calls.begin(), g_Calls.end(), c) != g_Calls.end(); }
  static void Press(u8 k, u8 d = 0, u8 press = 0) {
    g_Calls.clear();
    Dispatch(Key(k, d, press));
  }
};

// ---------------------------------------------------------------- menu blocks

TEST_F(Nav, ASubmenuStartsFreshOnItemOneAndWaitsWithItsFilterAndKeyboard) {
  Start(k_Sub6);
  EXPECT_EQ(State(), MCC_NAVIG_S);
  EXPECT_EQ(Me().p_mcc, k_Sub6First);
  EXPECT_EQ(CurrentMenu, 2);
  EXPECT_EQ(MaxItemMenu, 6);
  EXPECT_EQ(Pos(2), std::make_pair(0, 0));
  EXPECT_EQ(MenuStartId[0][2], 0) << "drawn";
  EXPECT_EQ(Me().v_KeyFilter, 0x4FFF);
  EXPECT_EQ(Me().v_LongKeyFlag, 0u);
  EXPECT_EQ(Me().v_MsgToBeRestored, 4);
  EXPECT_EQ(gv_KbdConfig, KBD_NORMAL);
  EXPECT_EQ(MMIWatchdogTimer, 1);
}

TEST_F(Nav, DigitsOpenTheirItemWithinTheCountAndAnEmptyLinkKeepsTheMenu) {
  Start(k_Sub6);
  Press(LK_K_DIGIT, 7);
  EXPECT_TRUE(Saw("tone 80"));
  EXPECT_EQ(State(), MCC_NAVIG_S);
  EXPECT_EQ(Pos(2), std::make_pair(0, 0));
  EXPECT_EQ(Me().p_mcc, k_Sub6First);

  Press(LK_K_DIGIT, 4);
  EXPECT_EQ(State(), MCC_NAVIG_S) << "item 4 opens nothing";
  EXPECT_EQ(Me().s_MenuStack.v_Index, 0);

  Press(LK_K_DIGIT, 3);
  EXPECT_TRUE(Saw("tone 56"));
  EXPECT_TRUE(Saw("task 0/3"));
  EXPECT_EQ(gv_SelectedMenu, 2);
  const t_MenuStack& k = Me().s_MenuStack;
  ASSERT_EQ(k.v_Index, 1);
  EXPECT_EQ(k.a_Mcc[0], &k_Sub6[3]);
  EXPECT_EQ(k.a_State[0], MCC_NAVIG_S);
  EXPECT_EQ(k.CurrentMenuIndex[0], 2);
}

TEST_F(Nav, DigitSixOnALongListShowsTheItemOnTheLastLine) {
  Start(k_Sub6);
  g_Calls.clear();
  Press(LK_K_DIGIT, 6);
  EXPECT_TRUE(Saw("task 0/6"));
  EXPECT_EQ(Pos(2), std::make_pair(1, 4));
}

TEST_F(Nav, UpAndDownWrapBetweenTheFirstAndTheLastItem) {
  Start(k_Sub6);
  Press(LK_K_UP);
  EXPECT_TRUE(Saw("tone 56"));
  EXPECT_EQ(Pos(2), std::make_pair(1, 4));
  EXPECT_EQ(Me().p_mcc, &k_Sub6[6]);
  EXPECT_EQ(State(), MCC_NAVIG_S);
  Press(LK_K_DOWN);
  EXPECT_EQ(Pos(2), std::make_pair(0, 0));
  EXPECT_EQ(Me().p_mcc, k_Sub6First);
  Press(LK_K_OK);
  EXPECT_TRUE(Saw("task 0/1"));
}

TEST_F(Nav, DownSixTimesOnTwelveItemsScrollsThePageAndOkOpensTheSeventh) {
  Start(k_Sub12);
  for (int i = 0; i < 6; ++i) Press(LK_K_DOWN);
  EXPECT_EQ(Pos(3), std::make_pair(2, 4));
  EXPECT_EQ(Me().p_mcc, &k_Sub12[7]);
  Press(LK_K_OK);
  EXPECT_TRUE(Saw("task 0/7"));
}

TEST_F(Nav, EveryLeaveKeyGoesOnAfterTheBlockAndEndClearsThePositions) {
  for (u8 k : {LK_K_END, LK_K_RSOFT, LK_K_CLEAR, LK_K_CLEAR_HELD}) {
    SCOPED_TRACE(k);
    lk2_11init_menu_edit_fsm();
    Start(k_Sub6);
    Press(LK_K_DOWN);
    Press(k, 0, k == LK_K_CLEAR_HELD ? 1 : 0);
    EXPECT_TRUE(Saw("tone 56"));
    EXPECT_TRUE(Saw("task 0/99"));
    EXPECT_EQ(Pos(2).second, k == LK_K_END ? 0 : 1);
    // END alone refreshes the message-memory-full icon.
    EXPECT_EQ(Saw("sms flags 0") && Saw("sms icon"), k == LK_K_END);
  }
}

TEST_F(Nav, KeysOutsideTheFilterSoundTheErrorTone) {
  Start(k_Sub6);
  Press(LK_K_DIGIT, 11);  // star: not in 0x4FFF
  EXPECT_EQ(g_Calls, std::vector<std::string>{"tone 80"});
  Press(LK_K_EAR, 0, 1);
  EXPECT_EQ(g_Calls, std::vector<std::string>{"tone 80"});
  EXPECT_EQ(State(), MCC_NAVIG_S);
}

TEST_F(Nav, AMenuWithOneTextShowsItAndTheMovesKeepReturningToIt) {
  Start(k_OneShown);
  EXPECT_EQ(Me().p_mcc, &k_OneShown[2]);
  for (u8 k : {LK_K_UP, LK_K_DOWN, LK_K_DOWN}) {
    Press(k);
    EXPECT_EQ(Me().p_mcc, &k_OneShown[2]);
  }
}

// The cursor opens on the marked value, in a two-item list as in longer
// ones; the last marked item when several are.
TEST_F(Nav, SettingListsOpenOnTheirMarkedValue) {
  struct Case {
    const char* name;
    const t_mcc* menu;
    std::vector<int> on;  // the conditions that hold
    u8 marked;
  } cases[] = {
      {"two, the first on", k_Set2, {10}, 0},
      {"two, the second on", k_Set2, {11}, 1},
      {"two, none on", k_Set2, {}, 0},
      {"five, the second on", k_Set5, {21}, 1},
      {"five, two on", k_Set5, {21, 23}, 3},
      {"five, the last on", k_Set5, {24}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lk2_11init_menu_edit_fsm();
    for (bool& b : g_If) b = false;
    for (int n : c.on) g_If[n] = true;
    Start(c.menu);
    EXPECT_EQ(OnPosition, c.marked);
    EXPECT_EQ(Pos(2), std::make_pair(0, static_cast<int>(c.marked)));
    const int n = c.menu == k_Set2 ? 2 : 5;
    for (int i = 0; i < n; ++i) {
      const bool on = std::find(c.on.begin(), c.on.end(), (c.menu == k_Set2 ? 10 : 20) + i) != c.on.end();
      EXPECT_EQ(MenuString[i][0], on ? '*' : ' ') << "line " << i;
    }
  }
}

// A menu ends the animation it covers (the idle or power-on one): stored
// with the menu's context, it would come back over the screens after it.
TEST_F(Nav, AMenuEndsTheAnimationItCovers) {
  AnimationTimerId = IDLE_ANIMATION, AnimationTimerV = 2;
  RtkStartTimer(lk_TimerId(TIMER_ANIMATION), LK_MMI_TASK, 50, 0, 1);
  Start(k_Set2);
  EXPECT_EQ(AnimationTimerId, 0);
  EXPECT_EQ(AnimationTimerV, 0);
  EXPECT_EQ(RtkTimerExtractValue(lk_TimerId(TIMER_ANIMATION)), 0u);
}

// ---------------------------------------------------------------- main grid

TEST_F(Nav, TheMainGridStartsInItsMiddleAndMovesByTheGrid) {
  Start(k_Main);
  EXPECT_EQ(CurrentMenu, 0);
  EXPECT_EQ(MenuId[0][0], 4);
  EXPECT_EQ(Me().p_mcc, &k_Main[1]);
  EXPECT_EQ(gv_KbdConfig, KBD_MAIN_MENU);
  EXPECT_EQ(DirectMenuActiveId, 1);
  // The highlighted item's picture: the animation of its place at that
  // place, timed by the animation timer (not its item number's, which skips
  // 6 and would light the next cell from the sixth item on).
  EXPECT_EQ(AnimationTimerId, 5);
  EXPECT_EQ(std::make_pair(ax_pos, ay_pos), std::make_pair(s16{40}, s16{43}));
  EXPECT_NE(RtkTimerExtractValue(lk_TimerId(TIMER_ANIMATION)), 0u);
  Press(LK_K_DOWN);
  EXPECT_EQ(MenuId[0][0], 7);
  EXPECT_EQ(Me().p_mcc, &k_Main[8]);
  Press(LK_K_LEFT);
  EXPECT_EQ(MenuId[0][0], 6);
  EXPECT_EQ(AnimationTimerId, 7);
  EXPECT_EQ(std::make_pair(ax_pos, ay_pos), std::make_pair(s16{1}, s16{58}));
  Press(LK_K_UP);
  EXPECT_EQ(MenuId[0][0], 3);
  Press(LK_K_OK);
  EXPECT_TRUE(Saw("task 0/4"));
}

TEST_F(Nav, DigitsOnTheGridOpenTheirItemAndZeroOrTenAreRefused) {
  for (u8 d : {0, 10}) {
    Start(k_Main);
    Press(LK_K_DIGIT, d);
    EXPECT_TRUE(Saw("tone 80")) << int{d};
    EXPECT_EQ(State(), MCC_NAVIG_S);
    lk2_11init_menu_edit_fsm();
  }
  Start(k_Main);
  Press(LK_K_DIGIT, 3);
  EXPECT_TRUE(Saw("task 0/3"));
  EXPECT_EQ(MenuId[0][0], 2);
}

// The phonebook-type main menu: fresh, its digits move the main highlight
// and open nothing (the direct menu); once a move has scrolled the
// highlighted item's sub-list, a digit picks an entry of that list (kept in
// its window of three) and opens the main item; digits past the list are
// refused.
TEST_F(Nav, PhonebookTypeMainMenuDigitsPickTheMainItemThenASubEntry) {
  lk_SetMenuType(MENU_PHONEBOOK);
  std::fill(&MaxItemMainSub[0][0], &MaxItemMainSub[0][0] + LK_MAIN_ITEMS, u8{4});
  std::memset(MainSubMenuId, 0, sizeof MainSubMenuId), std::memset(MainSubScrollDspIndex, 0, sizeof MainSubScrollDspIndex);
  Start(k_Main);
  ASSERT_EQ(CurrentMenu, 0);
  EXPECT_EQ(MenuId[0][0], 0) << "the phonebook type starts on its first item";
  EXPECT_EQ(DirectMenuActiveId, 1);
  Press(LK_K_DIGIT, 3);
  EXPECT_EQ(MenuId[0][0], 2);
  EXPECT_FALSE(Saw("task 0/3")) << "the direct menu only moves";
  EXPECT_EQ(State(), MCC_NAVIG_S);
  Press(LK_K_DOWN);
  EXPECT_EQ(std::make_pair(+MainSubMenuId[0][2], +MainSubScrollDspIndex[0][2]), std::make_pair(0, 1));
  EXPECT_EQ(DirectMenuActiveId, 0);
  EXPECT_TRUE(Saw("refresh 0,81,128,47"));
  EXPECT_EQ(State(), MCC_NAVIG_S);
  Press(LK_K_DIGIT, 5);
  EXPECT_TRUE(Saw("tone 80")) << "four entries";
  EXPECT_EQ(MainSubScrollDspIndex[0][2], 1);
  Press(LK_K_DIGIT, 4);
  EXPECT_EQ(std::make_pair(+MainSubMenuId[0][2], +MainSubScrollDspIndex[0][2]), std::make_pair(1, 2));
  EXPECT_TRUE(Saw("tone 56"));
  EXPECT_TRUE(Saw("task 0/3")) << "the main item opens; its script jumps to the entry";
  lk_SetMenuType(MENU_NONE);
  std::memset(MaxItemMainSub, 0, sizeof MaxItemMainSub);
}

TEST_F(Nav, ServicesTheProfileRefusesAreSkippedAndTheirDigitsKeepThePosition) {
  // Under the main menu's item 2, entry 3 is call completion's (group 4,
  // 0x40) and entry 4 the value-added one's (0xC0, 0x80).
  lk_SetMenuType(MENU_MAIN);
  MenuId[0][0] = 1;
  g_CspRefused = {{4, 0x40}, {0xC0, 0x80}};
  Start(k_Level1Digits);
  ASSERT_EQ(CurrentMenu, 1);
  Press(LK_K_DOWN);
  Press(LK_K_DOWN);
  EXPECT_EQ(Pos(1), std::make_pair(0, 4)) << "DOWN from entry 2 passes 3 and 4";
  const t_mcc* pl_Waiting = Me().p_mcc;
  for (u8 d : {3, 4}) {
    Press(LK_K_DIGIT, d);
    EXPECT_TRUE(Saw("tone 80")) << int{d};
    EXPECT_FALSE(Saw("task 0/" + std::to_string(d)));
    EXPECT_EQ(State(), MCC_NAVIG_S);
    EXPECT_EQ(Pos(1), std::make_pair(0, 4));
    EXPECT_EQ(Me().p_mcc, pl_Waiting);
    EXPECT_EQ(Me().s_MenuStack.v_Index, 0);
  }
  Press(LK_K_DIGIT, 2);
  EXPECT_TRUE(Saw("tone 56"));
  EXPECT_TRUE(Saw("task 0/2"));
  // In a call the profile is not asked.
  lk2_11init_menu_edit_fsm();
  gs_look.v_flag |= FL_INCALL;
  MenuId[1][0] = 1;
  Start(k_Level1Digits);
  Press(LK_K_DIGIT, 3);
  EXPECT_TRUE(Saw("task 0/3"));
}

TEST_F(Nav, LeftAndRightOnLevelOneMoveToTheNeighbouringMainItem) {
  Start(k_Main);
  Press(LK_K_OK);  // item 5: a submenu of level 1
  ASSERT_EQ(CurrentMenu, 1);
  ASSERT_EQ(State(), MCC_NAVIG_S);
  Press(LK_K_RIGHT);
  EXPECT_EQ(MenuId[0][0], 5);
  EXPECT_TRUE(Saw("task 0/99")) << "the submenu is left through its end";
}

// ---------------------------------------------------------------- dynamic lists

TEST_F(Nav, ADynamicListMarksCheckedItemsAndSelectsThroughItsIndicator) {
  t_LookListItem items[3] = {{1, "alpha"}, {0, "beta"}, {1, "gamma"}};
  t_LookList list{3, 1, items};
  lk3_9WritePointer(&list);
  Start(k_Dyn);
  EXPECT_EQ(State(), MCC_NAVIGSD_S);
  EXPECT_STREQ(MenuString[0], "* alpha");
  EXPECT_STREQ(MenuString[1], "  beta");
  EXPECT_EQ(Pos(2), std::make_pair(0, 1));
  Press(LK_K_DOWN);
  Press(LK_K_OK);
  EXPECT_TRUE(Saw("task 0/1"));
  EXPECT_EQ(gv_SelectedMenu, 2);
  const t_MenuStack& k = Me().s_MenuStack;
  ASSERT_EQ(k.v_Index, 1);
  EXPECT_EQ(k.a_Mcc[0], &k_Dyn[1]);
  EXPECT_EQ(k.a_State[0], MCC_DYNMENU_INDICATOR);
  EXPECT_EQ(k.a_List[0], &list);
}

TEST_F(Nav, AnEmptyDynamicListLeavesTheMenuWithALevelTwoReport) {
  t_LookList list{0, 0, nullptr};
  lk3_9WritePointer(&list);
  Start(k_Dyn);
  EXPECT_TRUE(Saw("tone 80"));
  EXPECT_TRUE(Saw("task 0/99"));
  EXPECT_EQ(Reports(), "2:86013A16 ");
}

TEST_F(Nav, AnEmptyCallLogListIsLeftOnItsNextKey) {
  t_LookListItem items[1] = {{0, "only"}};
  t_LookList list{1, 0, items};
  lk3_9WritePointer(&list);
  Start(k_Dyn);
  lk_SetMenuType(MENU_CALLLOG);
  MenuDisth_CallLog = 1;
  MaxItemMenu = 0;  // the list emptied under the menu
  Press(LK_K_DOWN);
  EXPECT_TRUE(Saw("tone 80"));
  EXPECT_TRUE(Saw("task 0/99"));
  EXPECT_EQ(Reports(), "2:86013B19 ");
}

TEST_F(Nav, ItemCountsAboveTheStringsAreRefused) {
  static constexpr t_mcc k_Big[] = { I(MCC_MENU, 0, 100, 81, 0x0012),
                                    Item(MCC_NAVIGSA, 100, k_Open[0]), Item(MCC_NAVIGEA, 101, k_Open[1]), AFTER};
  Start(k_Big);
  EXPECT_EQ(Reports(), "2:86013A19 ");
  EXPECT_TRUE(Saw("task 0/99"));
}

TEST_F(Nav, AReturnWithARefreshPendingOnTheFirstItemStepsByTheHighlight) {
  for (u8 line : {0, 2}) {
    MenuStartId[0][2] = 3, MenuId[0][2] = 0, ScrollDspIndex[0][2] = line;
    CurrentMenu = 2, MaxItemMenu = 6;
    gv_ActiveMenu_WaitingEvent_StatusFlag = 1;
    Me().p_mcc = k_Sub6First;
    Me().v_State = MCC_NAVIGSA;
    lk1_2menu_edit_fsm();
    EXPECT_EQ(Me().p_mcc, k_Sub6First + line);
    EXPECT_EQ(State(), MCC_NAVIG_S);
  }
}

// ---------------------------------------------------------------- interruptions

TEST_F(Nav, IndicationsStoreTheMenuAndOtherMessagesWaitForReplay) {
  Start(k_Sub6);
  g_Calls.clear();
  Dispatch(Msg(Cnf(3), 0));
  EXPECT_EQ(StoredCount(), 1u);
  EXPECT_EQ(State(), MCC_NAVIG_S);
  Dispatch(Msg(lkop::APPI_CALL_USER_ALERT_IND, 0));
  EXPECT_TRUE(Saw("store ctx"));
  EXPECT_EQ(State(), MCC_ZERO_S) << "reset after the store";
}

// A call's end gives way with the menu kept for its redraw; the network's
// registration answer stores the menu without its display and resets.
TEST_F(Nav, ACallsEndYieldsWithTheDisplayAndARegistrationAnswerWithout) {
  const std::pair<u16, std::pair<u8, u8>> k_Cases[] = {{lkop::APPI_CALL_ASYNC_DISCONNECT_IND, {2, 1}},
                                                       {lknav::APPI_NET_REGISTRATION_CNF, {2, 0}}};
  for (const auto& [op, store] : k_Cases) {
    Start(k_Sub6);
    ASSERT_EQ(State(), MCC_NAVIG_S);
    g_Stores.clear();
    Dispatch(Msg(op, 0));
    EXPECT_EQ(g_Stores, (std::vector<std::pair<u8, u8>>{store})) << std::hex << op;
    EXPECT_EQ(State(), MCC_ZERO_S) << std::hex << op;
  }
}

TEST_F(Nav, AnArrivedRefreshRebuildsADynamicMenu) {
  t_LookListItem items[2] = {{0, "a"}, {0, "b"}};
  t_LookList list{2, 0, items};
  lk3_9WritePointer(&list);
  Start(k_Dyn);
  gv_ActiveMenu_WaitingEvent_StatusFlag = 1, gv_ActiveMenu_WaitingEvent_ArrivalFlag = 1;
  items[1].v_Marked = 1;
  g_Calls.clear();
  Dispatch(Msg(lkop::APPI_SMS_SERVICES_IND, 0));
  EXPECT_FALSE(Saw("store ctx"));
  EXPECT_EQ(State(), MCC_NAVIGSD_S);
  EXPECT_EQ(gv_ActiveMenu_WaitingEvent_ArrivalFlag, 0);
}

// ---------------------------------------------------------------- one-line items and jumps

TEST_F(Nav, OneLineItemsShowTheirConditionMarkAndHideFalseOnes) {
  static constexpr t_mcc k_Lines[] = { {MCC_CNAVIG, 0, 30, 0, 0, nullptr, 700},
                                      {MCC_ENAVIGS, 0, 31, 0, 0, k_Open[0], 701}, AFTER};
  g_If[31] = true;
  Start(k_Lines);
  EXPECT_EQ(Me().p_mcc, &k_Lines[1]) << "a false condition hides the item";
  EXPECT_EQ(State(), MCC_NAVIG_S);
  EXPECT_EQ(Me().v_KeyFilter, 0xF3F);
}

TEST_F(Nav, JumpMainGoesToTheRememberedSubItem) {
  static constexpr t_mcc k_Jump[] = { I(MCC_JUMPMAIN), I(MCC_JUMPMENU, 0, 0, 0, 0, k_Open[0]),
                                     I(MCC_JUMPMENU, 0, 0, 0, 0, k_Open[1]), I(MCC_JUMPMENU, 0, 0, 0, 0, k_Open[2])};
  CurrentMenu = 1;
  MenuId[0][0] = 4;
  MaxItemMainSub[0][4] = 3, MainSubMenuId[0][4] = 1, MainSubScrollDspIndex[0][4] = 1;
  Start(k_Jump);
  EXPECT_TRUE(Saw("task 0/3"));
  MaxItemMainSub[0][4] = 0;
  Start(k_Jump);
  EXPECT_EQ(Reports(), "1:86010B0A ");
}

// ---------------------------------------------------------------- key waits

t_mcc Wait(u8 op, u16 filter, u16 a4 = 0, u16 a5 = 0) { return {op, 0, 0, filter, a4, nullptr, a5}; }

class Keys : public Nav {
 protected:
  // A wait, then "task 0/1".
  void Run(const t_mcc& w) {
    script_[0] = w, script_[1] = I(MCC_TASK, 0, 1), script_[2] = I(MCC_EXIT);
    Start(script_);
    ASSERT_EQ(State(), w.v_ctrl_code + 1);
  }
  bool Ended() const { return Saw("task 0/1"); }
  t_mcc script_[3];
};

TEST_F(Keys, GetKeyReportsHeldClearAsClearAndTheEarKeyAsSendWhereTheFilterAsks) {
  struct Case {
    u16 filter;
    u8 key, press;
    bool ends;
    u8 info;
  } cases[] = {
      {0x0004, LK_K_CLEAR_HELD, 1, true, LK_K_CLEAR},
      {0x000C, LK_K_CLEAR_HELD, 1, true, 0},
      {0x0001, LK_K_EAR, 1, true, LK_K_SEND},
      {0x0001, LK_K_UP, 1, false, 0},
      {0x0010, LK_K_UP, 0, true, 0},
      {0x0010, LK_K_DOWN, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    Run(Wait(MCC_GETKEY, c.filter));
    Press(c.key, 0, c.press);
    EXPECT_EQ(Ended(), c.ends);
    EXPECT_TRUE(Saw(c.ends ? "tone 56" : "tone 80"));
    if (c.ends) {
      EXPECT_EQ(gv_KeyInfo, c.info);
    }
    lk2_11init_menu_edit_fsm();
  }
}

TEST_F(Keys, GetKeyYieldsToIndicationsKeepsRepliesAndEatsTheMmsPrimitiveZero) {
  Run(Wait(MCC_GETKEY, 0x0001));
  Dispatch(Msg(Cnf(3), 0));
  EXPECT_EQ(StoredCount(), 1u);
  Dispatch(Msg(0x5001, LK_PROCESS_MMS));  // primitive 0, a confirmation
  EXPECT_EQ(StoredCount(), 1u);
  EXPECT_EQ(State(), MCC_GETKEY_S);
  g_Calls.clear();
  Dispatch(Msg(lkop::APPI_SMS_SERVICES_IND, 0));
  EXPECT_TRUE(Saw("store ctx"));
  EXPECT_EQ(State(), MCC_ZERO_S);
}

// The kernel counts the tick in progress: a timer started for n reads n + 1.
u32 Ticks(u8 vp_Timer) { return RtkTimerExtractValue(lk_TimerId(vp_Timer)) - 1; }

TEST_F(Keys, TheNetworkSearchWaitKeepsAnIncomingCallReArmsAndYieldsWhenItComesBack) {
  Run(Wait(MCC_GETKEY_TIMER, 0x0001));
  EXPECT_EQ(Ticks(TIMER_NET_SEARCH_RESTART), 542u);
  DispatchTimer(lk_TimerId(TIMER_DISP));
  EXPECT_FALSE(Ended());
  g_Calls.clear();
  // Kept, the wait re-armed; the dispatcher hands it back at once on this
  // rig (routing passes everything), and the wait then gives way to it.
  Dispatch(Msg(lkop::APPI_CALL_USER_ALERT_IND, 0));
  EXPECT_EQ(GetAbortedId(), 1);
  EXPECT_TRUE(Saw("store ctx"));
  EXPECT_EQ(State(), MCC_ZERO_S);
  EXPECT_EQ(StoredCount(), 0u);

  Run(Wait(MCC_GETKEY_TIMER, 0x0001));
  DispatchTimer(lk_TimerId(TIMER_NET_SEARCH_RESTART));
  EXPECT_TRUE(Ended());
}

TEST_F(Keys, TimedGetKeyTakesTheVariableInMillisecondsAndEndsOnItsTimeOut) {
  lk3_7WriteVariable(3000);
  Run(Wait(MCC_TGETKEY, 0x0001, 0));
  EXPECT_EQ(Ticks(TIMER_TGETKEY_TIMEOUT), lk_MsTicks(3000));
  Press(LK_K_UP);
  EXPECT_TRUE(Saw("tone 80"));
  DispatchTimer(lk_TimerId(TIMER_TGETKEY_TIMEOUT));
  EXPECT_TRUE(Ended());
  lk2_11init_menu_edit_fsm();
  Run(Wait(MCC_TGETKEY, 0x0001, 2));
  EXPECT_EQ(Ticks(TIMER_TGETKEY_TIMEOUT), lk_MsTicks(2000));
  Press(LK_K_OK);
  EXPECT_TRUE(Ended());
  EXPECT_EQ(RtkTimerExtractValue(lk_TimerId(TIMER_TGETKEY_TIMEOUT)), 0u);
}

TEST_F(Keys, GetKeyDuringAToolkitSessionMarksTheCommandAndWaitsForItsAnswer) {
  gs_look.v_State = MMI_STATE_OPERATIONAL;
  gs_look.v_flag = LK_FLAG_STK_SESSION;
  gv_TypeofCommand = 0;
  Run(Wait(MCC_GETKEY, 0x0001));
  EXPECT_EQ(gv_TypeofCommand, '$');
  EXPECT_EQ(Ticks(TIMER_STK_NO_RESP), 13002u);
  Press(LK_K_OK);
  EXPECT_TRUE(Ended());
  EXPECT_EQ(RtkTimerExtractValue(lk_TimerId(TIMER_STK_NO_RESP)), 0u);
  gs_look.v_flag = 0;
}

TEST_F(Keys, TheInCallWaitBringsBackAStoredCallScreen) {
  gv_IndexContextNoCall = 1;
  ga_ContextNoCall[0] = {};
  ga_ContextNoCall[0].v_State = 147;
  EnableMainLcdIcon();
  Run(Wait(MCC_GETKEY_INCALL, 0x4000));
  EXPECT_TRUE(Saw("restore ctx"));
  EXPECT_EQ(MainLcdIconDspID, 0);
  gv_IndexContextNoCall = 0;
  ga_ContextNoCall[0] = {};
}

TEST_F(Keys, TheInCallWaitPutsTheDigitInTheEditBuffer) {
  Run(Wait(MCC_GETKEY_INCALL, 0x4000));
  EXPECT_EQ(Me().v_MsgToBeRestored, 63);
  Press(LK_K_EAR);
  EXPECT_TRUE(g_Calls.empty()) << "the ear key outside the filter is silent";
  Press(LK_K_DIGIT, 5);
  EXPECT_TRUE(Saw("tone 90"));
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "5");
  EXPECT_TRUE(Ended());
}

TEST_F(Keys, TheIncomingCallWaitStepsTheRingVolumeWithinOneToFive) {
  const u8 saved[6] = {MelodyLevel[0], MelodyLevel[1], MelodyLevel[2], MelodyLevel[3], MelodyLevel[4],
                       MelodyLevel[5]};
  for (u8 i = 0; i < 6; ++i) MelodyLevel[i] = static_cast<u8>(10 + i);
  Run(Wait(MCC_GETKEY_ACCEPT_REJECT, 0x0001));
  EXPECT_EQ(Me().v_MsgToBeRestored, 64);
  mel_vol = 5;
  Press(LK_K_VOL_UP);
  EXPECT_EQ(mel_vol, 5);
  mel_vol = 1;
  Press(LK_K_VOL_DOWN);
  EXPECT_EQ(mel_vol, 1);
  Press(LK_K_VOL_UP);
  EXPECT_EQ(mel_vol, 2);
  EXPECT_EQ(g_PolyVolume, (std::vector<int>{15, 11, 12}));
  Press(LK_K_VOL_UP, 0, 1);
  EXPECT_EQ(g_PolyVolume.size(), 3u) << "long presses are consumed";
  EXPECT_FALSE(Ended());
  gv_eep_anykey_answer = 1;
  Press(LK_K_INT);
  EXPECT_TRUE(Ended());
  gv_eep_anykey_answer = 0;
  std::memcpy(MelodyLevel, saved, sizeof saved);
}

TEST_F(Keys, TheAutoAnswerTimerYieldsTheIncomingCallWait) {
  Run(Wait(MCC_GETKEY_ACCEPT_REJECT, 0x0001));
  DispatchTimer(lk_TimerId(TIMER_USER_DELAY));
  EXPECT_TRUE(g_Stores.empty()) << "another timer is taken and kept waiting";
  EXPECT_EQ(State(), MCC_GETKEY_ACCEPT_REJECT + 1);
  DispatchTimer(lk_TimerId(TIMER_AUTO_ANSWER));
  EXPECT_EQ(g_Stores, (std::vector<std::pair<u8, u8>>{{2, 1}}));
  EXPECT_EQ(State(), MCC_ZERO_S);
  EXPECT_FALSE(Ended());
}

// The messaging engine's screens: UP ends the wait without a tone, a key
// outside the filter sounds the error tone; a call's end resets without a
// store, an alert stores in the idle stack, the minute is consumed, other
// indications yield.
TEST_F(Keys, TheMessagingEngineWaitEndsByItsFilterAndGivesWayByMessage) {
  Run(Wait(MCC_GETKEY_IN_BNX, 0x0001));
  Press(LK_K_UP);
  EXPECT_FALSE(Ended());
  EXPECT_TRUE(Saw("tone 80"));
  lk2_11init_menu_edit_fsm();
  Run(Wait(MCC_GETKEY_IN_BNX, 0x0010));
  Press(LK_K_UP);
  EXPECT_TRUE(Ended());
  EXPECT_FALSE(Saw("tone 56")) << "UP ends it without the accept tone";
  struct Case {
    u16 op;
    std::vector<std::pair<u8, u8>> stores;
    bool waits;
  };
  const Case k_Cases[] = {{lkop::APPI_CALL_ASYNC_DISCONNECT_IND, {}, false},
                          {lkop::APPI_CALL_USER_ALERT_IND, {{1, 1}}, false},
                          {MOBI_CLK_EVENT_IND, {}, true},
                          {lkop::APPI_SMS_SERVICES_IND, {{2, 1}}, false}};
  for (const Case& c : k_Cases) {
    lk2_11init_menu_edit_fsm();
    Run(Wait(MCC_GETKEY_IN_BNX, 0x0010));
    g_Stores.clear();
    Dispatch(Msg(c.op, 0));
    EXPECT_EQ(g_Stores, c.stores) << std::hex << c.op;
    EXPECT_EQ(State(), c.waits ? MCC_GETKEY_IN_BNX_S : MCC_ZERO_S) << std::hex << c.op;
  }
}

// The message box: a key in the filter ends the wait with the accept tone,
// the multimedia module's primitive 19 passes without a reset, other
// indications yield.
TEST_F(Keys, TheMessageBoxWaitEndsByItsFilterAndPassesPrimitiveNineteen) {
  Run(Wait(MCC_GETKEY_MSGBOX_IN_MMS, 0x0010));
  Press(LK_K_UP);
  EXPECT_TRUE(Ended());
  EXPECT_TRUE(Saw("tone 56"));
  lk2_11init_menu_edit_fsm();
  Run(Wait(MCC_GETKEY_MSGBOX_IN_MMS, 0x0001));
  Press(LK_K_UP);
  EXPECT_FALSE(Ended());
  EXPECT_TRUE(Saw("tone 80"));
  g_Stores.clear();
  Dispatch(Msg(0x5000 + 19 * 8 + 3, LK_PROCESS_MMS));  // primitive 19, an indication
  EXPECT_TRUE(g_Stores.empty());
  EXPECT_EQ(State(), MCC_GETKEY_MSGBOX_IN_MMS_S);
  Dispatch(Msg(lkop::APPI_SMS_SERVICES_IND, 0));
  EXPECT_EQ(g_Stores, (std::vector<std::pair<u8, u8>>{{2, 1}}));
  EXPECT_EQ(State(), MCC_ZERO_S);
}

TEST_F(Keys, TheViewerGivesTheErrorToneAtItsEdgesAndStillEnds) {
  gv_MmsMsgStatus = 2, gv_NumSlide = 3, gv_TotalSlide = 3;
  Run(Wait(MCC_GETKEY_IN_MMS, 0x00F0));
  Press(LK_K_RIGHT);
  EXPECT_TRUE(Saw("tone 80"));
  EXPECT_TRUE(Ended());
  lk2_11init_menu_edit_fsm();
  Run(Wait(MCC_GETKEY_IN_MMS, 0x00F0));
  Press(LK_K_LEFT);
  EXPECT_TRUE(Saw("tone 56"));
  EXPECT_TRUE(Ended());
  gv_MmsMsgStatus = 0, gv_NumSlide = gv_TotalSlide = 0;
}

TEST_F(Keys, LongFilterSetsBothHalves) {
  static constexpr t_mcc k_Long[] = { I(MCC_LONGFILTER, 0, 0, 0x1234, 0x5678), I(MCC_GETKEY, 0, 0, 1)};
  Start(k_Long);
  EXPECT_EQ(Me().v_LongKeyFlag, 0x12345678u);
}

}  // namespace

// ---------------------------------------------------------------- going back up

namespace {
// A grid whose fifth item opens a submenu of level 2 that goes back one level
// when left; its second item opens one of level 3 that goes back to the grid.
extern const t_mcc k_BackSub[], k_ToMain[];
constexpr t_mcc k_BackGrid[] = {I(MCC_MENU, 12, 3363, 9, 0x0040, nullptr, 10),
                                Item(MCC_NAVIGSA, 3363, k_Open[0], 1),
                                Item(MCC_NAVIGA, 3364, k_Open[1], 2),
                                Item(MCC_NAVIGA, 3365, k_Open[2], 3),
                                Item(MCC_NAVIGA, 3366, k_Open[3], 4),
                                Item(MCC_NAVIGA, 3367, k_BackSub, 5),
                                Item(MCC_NAVIGA, 3368, k_Open[5], 7),
                                Item(MCC_NAVIGA, 3369, k_Open[6], 8),
                                Item(MCC_NAVIGA, 3370, k_Open[7], 9),
                                Item(MCC_NAVIGEA, 3371, k_Open[8], 9),
                                AFTER};
constexpr t_mcc k_BackSub[] = {I(MCC_MENU, 0, 500, 3, 0x0042), Item(MCC_NAVIGSA, 500, k_Open[0]),
                               Item(MCC_NAVIGA, 501, k_ToMain), Item(MCC_NAVIGEA, 502, k_Open[2]),
                               I(MCC_RETMENU, 1)};
constexpr t_mcc k_ToMain[] = {I(MCC_MENU, 0, 510, 2, 0x0043), Item(MCC_NAVIGSA, 510, k_Open[0]),
                              Item(MCC_NAVIGEA, 511, k_Open[1]), I(MCC_RET_MAINMENU)};
constexpr t_mcc k_NoMenuToReturnTo[] = {I(MCC_RET_MAINMENU), AFTER};

bool OnGrid() {
  return CurrentMenu == 0 && gs_look.s_me.v_State == MCC_NAVIG_S && gs_look.s_me.p_mcc >= &k_BackGrid[1] &&
         gs_look.s_me.p_mcc <= &k_BackGrid[9] && gv_KbdConfig == KBD_MAIN_MENU;
}
}  // namespace

// The level of the menu gone back to becomes current again: the grid waits
// for its keys and shows its picture, not the submenu it came from.
TEST_F(Nav, GoingBackUpMakesTheLowerLevelCurrentAgain) {
  Start(k_BackGrid);
  Press(LK_K_OK);
  ASSERT_EQ(CurrentMenu, 2);
  Press(LK_K_END);
  EXPECT_TRUE(OnGrid()) << int(CurrentMenu) << " " << State();
  EXPECT_GE(AnimationTimerId, MENU1_ANIMATION);
  EXPECT_LE(AnimationTimerId, MENU8_ANIMATION);

  // Two levels down (END forgot the grid's place: digit 5), then back to the
  // main menu at once.
  Press(LK_K_DIGIT, 5);
  ASSERT_EQ(CurrentMenu, 2);
  Press(LK_K_DOWN);
  Press(LK_K_OK);
  ASSERT_EQ(CurrentMenu, 3);
  Press(LK_K_END);
  EXPECT_TRUE(OnGrid()) << int(CurrentMenu) << " " << State();
  EXPECT_EQ(Me().s_MenuStack.v_Index, 1);
}

// With no menu to go back to the script ends instead of running the
// instruction for ever.
TEST_F(Nav, BackToTheMainMenuWithoutOneEndsTheScript) {
  lk2_11init_menu_edit_fsm();
  Start(k_NoMenuToReturnTo);
  EXPECT_EQ(State(), MCC_ZERO_S);
  EXPECT_FALSE(Saw("task 0/99"));
}
