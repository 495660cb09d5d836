// Golden pictures of the test menus driven by keys and of a scrolled text
// object, through the real panel transfer into the LCD stand-in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "hostbus.h"
#include "hostlcd.h"
#include "hsc.h"
#include "lookgolden.h"
#include "lk4int.h"
#include "lk5menu.h"
#include "lk8nav.h"
#include "lk9dsptext.h"
#include "navscripts.h"
#include "rtkmsgtest.h"
#include "shell.h"

// ---- spies: no tones, no stored contexts, no editor process, no trace
void generate_key_tone(u8) {}
void lk6_0StoreContext(u8, u8) {}
void lk2_set_keyboard(u8 vp_Config) { gv_KbdConfig = vp_Config; }
u8 IsTraceEnable() { return 0; }

namespace {

class NavDraw : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    hostlcd_Reset();
    ASSERT_TRUE(hostlcd_AttachBus());
    lcd_SetWorkingScreen(0);
    LcdPattern = 1;
    GetMenuColor();
    std::fill(vScreenMem, vScreenMem + 128 * 128, 0);
    gs_look = {};
    std::memset(MenuId, 0, sizeof MenuId), std::memset(ScrollDspIndex, 0, sizeof ScrollDspIndex);
    std::memset(MenuStartId, 0, sizeof MenuStartId);
    CurrentMenu = PreviousMenu = 255;
  }
  void TearDown() override { hostbus_Reset(); }
  static void Start(const t_mcc* pp_Script) {
    st_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_TIMER;
    lk2_30SaveMessage(&s_mes, &o);
    lk2_12start_menu_edit_fsm(pp_Script, nullptr);
  }
  static void Press(u8 k) {
    auto* m = static_cast<t_EdpKeyInfoInd*>(RtkGetMemory(sizeof(t_EdpKeyInfoInd)));
    *m = {};
    m->s_Header.v_Length = sizeof *m;
    m->s_Header.v_OperationType = APPI_EDP_KEY_INFO_IND;
    m->v_KeyInfo = k;
    st_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_MESSAGE;
    o.u_ReceivedObj.p_MessageAddress = &m->s_Header;
    lk2_30SaveMessage(&s_mes, &o);
    lk1_2menu_edit_fsm();
    RtkReleaseMemory(m);
  }
  static void Golden(const std::string& name) { lookgolden::Expect(name); }
};

TEST_F(NavDraw, MainGrid) {
  Start(k_Main);
  ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
  Golden("nav-main-grid");
}

// Each highlight of the grid, reached by RIGHT from the middle (8 wraps to
// 0): the item's picture at its place and its title, on a cleared screen.
TEST_F(NavDraw, EachGridHighlight) {
  Start(k_Main);
  for (int n = 0; n < 9; ++n) {
    const u8 item = static_cast<u8>((4 + n) % 9);
    if (n != 0) {
      std::fill(vScreenMem, vScreenMem + 128 * 128, 0);
      Press(LK_K_RIGHT);
    }
    ASSERT_EQ(MenuId[0][0], item);
    Golden("nav-grid-" + std::to_string(item));
  }
}

// The grid's key cases on the booted handset's dark skin (0), over a
// screen that held something else: the middle, UP to 1, DOWN back, LEFT to
// 3, RIGHT back. The booted handset's frames for the same keys are these
// goldens (look_screen_handset_test).
TEST_F(NavDraw, GridKeysOnTheDarkSkin) {
  LcdPattern = 0;
  GetMenuColor();
  std::fill(vScreenMem, vScreenMem + 128 * 128, 0x5AEB);
  Start(k_Main);
  Golden("nav-dark-grid-4");
  const struct {
    u8 key, item;
  } ka_Cases[] = {{LK_K_UP, 1}, {LK_K_DOWN, 4}, {LK_K_LEFT, 3}, {LK_K_RIGHT, 4}};
  for (const auto& c : ka_Cases) {
    Press(c.key);
    ASSERT_EQ(MenuId[0][0], c.item);
    Golden("nav-dark-grid-" + std::to_string(c.item));
  }
}

TEST_F(NavDraw, TwelveItemsAfterSixDowns) {
  Start(k_Sub12);
  for (int i = 0; i < 6; ++i) Press(LK_K_DOWN);
  ASSERT_EQ(gs_look.s_me.p_mcc, &k_Sub12[7]);
  Golden("nav-sub12-down6");
}

// A submenu's title on both roads: through the grid it is the grid item
// that led there; started with no menu before it (from idle), the level
// below holds another menu's item, so it shows only a title its script
// gave (none, or text 401 here).
TEST_F(NavDraw, SubmenuTitlesThroughTheMenusAndStraightFromIdle) {
  static constexpr t_mcc k_Leave = I(MCC_MENU, 22, 0, 8, 255);
  static constexpr t_mcc k_Straight[] = {k_Leave, k_Level1[0], k_Level1[1], k_Level1[2], k_Level1[3], AFTER};
  static constexpr t_mcc k_Titled[] = {k_Leave,     I(MCC_TITLE, 0, 401, 1), k_Level1[0], k_Level1[1],
                                       k_Level1[2], k_Level1[3],             AFTER};
  auto Title = [] { return std::vector<u16>(vScreenMem + 2 * 128, vScreenMem + 18 * 128); };
  Start(k_Main);
  Press(LK_K_OK);
  ASSERT_EQ(CurrentMenu, 1);
  Golden("nav-level1-from-grid");
  const auto vl_FromGrid = Title();
  Press(LK_K_END);
  Start(k_Straight);
  ASSERT_EQ(CurrentMenu, 1);
  Golden("nav-level1-from-idle");
  const auto vl_FromIdle = Title();
  EXPECT_NE(vl_FromIdle, vl_FromGrid) << "the grid's item is not this menu's title";
  Press(LK_K_END);
  Start(k_Titled);
  Golden("nav-level1-titled");
  EXPECT_NE(Title(), vl_FromIdle);
  // Back through the grid the grid's item names it again.
  Press(LK_K_END);
  Start(k_Main);
  Press(LK_K_OK);
  EXPECT_EQ(Title(), vl_FromGrid);
  // A menu of level 2 opened straight from the grid (as the settings menus
  // are) is named by the grid's item too, not by the empty level between.
  static constexpr t_mcc k_Level2[] = {I(MCC_MENU, 0, 400, 3, 0x0002), Item(MCC_NAVIGSA, 400, k_Open[0]),
                                       Item(MCC_NAVIGA, 401, k_Open[1]), Item(MCC_NAVIGEA, 402, k_Open[2]), AFTER};
  static constexpr t_mcc k_Grid2[] = {k_Main[0], k_Main[1], k_Main[2], k_Main[3], k_Main[4],
                                      Item(MCC_NAVIGA, 3367, k_Level2, 5), k_Main[6], k_Main[7], k_Main[8],
                                      k_Main[9], AFTER};
  Press(LK_K_END);
  Start(k_Grid2);
  Press(LK_K_OK);
  ASSERT_EQ(CurrentMenu, 2);
  EXPECT_EQ(Title(), vl_FromGrid);
}

// The phonebook-type main menu after a DOWN: the main title, the strip of
// main items and the highlighted item's sub-list with its second entry lit.
TEST_F(NavDraw, PhonebookTypeMainMenuAfterDown) {
  lk_SetMenuType(MENU_PHONEBOOK);
  const char* ka_Sub[] = {"Search", "Add entry", "Speed dial", "Groups"};
  for (int k = 0; k < 4; ++k) std::strcpy(SubMenu[0][0][k], ka_Sub[k]);
  MaxItemMainSub[0][0] = 4;
  Start(k_Main);
  Press(LK_K_DOWN);
  ASSERT_EQ(MainSubScrollDspIndex[0][0], 1);
  Golden("nav-phonebook-main-down");
  lk_SetMenuType(MENU_NONE);
  MaxItemMainSub[0][0] = 0, MainSubScrollDspIndex[0][0] = 0;
}

TEST_F(NavDraw, SettingListOfFive) {
  Start(k_Set5);
  ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
  Golden("nav-setting-5");
}

TEST_F(NavDraw, ScrolledTextObject) {
  t_DspText t{};
  const u16 fh = kreGetFontHeight(3);
  std::string s;
  for (int i = 1; i <= 10; ++i) s += "Line " + std::to_string(i) + (i < 10 ? "\n" : "");
  lk_TextDisplay(0, 20, 128, static_cast<u16>(4 * fh + 4), 0, &t, 3, s.c_str(), 0);
  ASSERT_EQ(lk_MoveText(&t, 4), 4);  // lines 7 to 10
  t.stObj[0] = t.stObj[1] = 1;
  DspText_Display(&t);
  Golden("text-scrolled");
  lk_DspText_TextDestroy(&t);
}

}  // namespace
