// Golden pictures of menu pages, the value box and the scroll bars, through
// the real panel transfer into the LCD stand-in.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "hostbus.h"
#include "hostlcd.h"
#include "hsc.h"
#include "lookgolden.h"
#include "lk4int.h"
#include "lk5menu.h"
#include "lk8nav.h"
#include "rtkmsgtest.h"
#include "shell.h"

// ---- spies
bool lk2_menu_CSPcheck(u8 item) { return item != 4; }  // item 3 refused
u8 IsTraceEnable() { return 0; }
// Rows of the box: two 16-pixel icons in turn (even rows 25, odd rows 26).
u8 sms3_87GetListIndex(u8, u16 i) { return static_cast<u8>(i % 2 == 0 ? 25 : 26); }
u8 sms3_89GetStateIcon(u8, u16) { return 28; }
const char* sms3_86GetListName(void*, u16 i) {
  static char s[24];
  std::snprintf(s, sizeof s, "Message %d", i + 1);
  return s;
}

namespace {

class LookMenuDrawTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    hostlcd_Reset();
    ASSERT_TRUE(hostlcd_AttachBus());
    lcd_SetWorkingScreen(0);
    LcdPattern = 1;  // a light skin: list lines are written in black
    GetMenuColor();
    std::fill(vScreenMem, vScreenMem + 128 * 128, 0);
    gs_look.v_flag = 0;
    std::memset(MenuAttrib4, 0, sizeof MenuAttrib4), std::memset(MenuAttrib41, 0, sizeof MenuAttrib41);
    for (int i = 0; i < LK_MENU_STRINGS; ++i) std::snprintf(MenuString[i], LK_MENU_TEXT, "Item %d", i + 1);
  }
  void TearDown() override { hostbus_Reset(); }
  static void Page(u8 n, u8 first, u8 line) {
    CurrentMenu = 2, MaxItemMenu = n;
    MenuId[0][2] = first, ScrollDspIndex[0][2] = line;
  }
  static void Golden(const std::string& name) { lookgolden::Expect(name); }
};

TEST_F(LookMenuDrawTest, SevenItemPageScrolls) {
  Page(7, 2, 4);
  TitleAndLineMode();
  Golden("menu-7-last");
  ScrollDown();
  std::fill(vScreenMem, vScreenMem + 128 * 128, 0);
  TitleAndLineMode();
  Golden("menu-7-top");  // item 3's line fogged
  ScrollUp();
  // Icons taller than a line reach below the page: the frame starts clean.
  std::fill(vScreenMem, vScreenMem + 128 * 128, 0);
  TitleAndLineMode();
  Golden("menu-7-last");
}

// The operator picture column (MenuAttrib41 0x0004) on level 2: each line
// its item's picture (the highlighted line the active one), the text from
// x 24, no numbers; on level 1 only under main item 3 titled 3365 while an
// item waits, else no pictures.
TEST_F(LookMenuDrawTest, OperatorPictureColumn) {
  Page(5, 0, 1);
  MenuAttrib41[0][2] = 0x0004;
  MenuId[0][0] = 2;
  ASSERT_EQ(IsQTLNMenu7(), 3);
  TitleAndLineMode();
  Golden("menu-operator-column");
  CurrentMenu = 1, MaxItemMenu = 5, MenuId[0][1] = 0, ScrollDspIndex[0][1] = 1;
  std::snprintf(TitleText[0][1], LK_MENU_TEXT, "%s", lk_get_text(3365));
  gs_look.s_me.v_State = MCC_NAVIGA;
  EXPECT_NE(IsQTLNMenu7(), 0);
  gs_look.s_me.v_State = MCC_NAVIG_S;
  EXPECT_EQ(IsQTLNMenu7(), 0) << "not while the wait runs";
  gs_look.s_me.v_State = MCC_NAVIGA, MenuId[0][0] = 3;
  EXPECT_EQ(IsQTLNMenu7(), 0) << "another main item";
  gs_look.s_me.v_State = 0, MenuId[0][0] = 0, TitleText[0][1][0] = 0;
}

TEST_F(LookMenuDrawTest, NumberedPages) {
  for (u8 n : {10, 11, 21}) {
    Page(n, 5, 0);
    std::fill(vScreenMem, vScreenMem + 128 * 128, 0);
    TitleAndLineMode();
    Golden("menu-numbers-" + std::to_string(n));
  }
}

TEST_F(LookMenuDrawTest, RadioPage) {
  Page(4, 0, 2);
  MenuAttrib4[0][2] = MENU_RADIO | 2;
  const char* t[] = {"  Off", "* Low", "  Medium", "  High"};
  for (int i = 0; i < 4; ++i) std::strcpy(MenuString[i], t[i]);
  DisplaySubMenu();
  Golden("menu-radio");
}

// Each line's picture (the string's first byte) at its left, the text from
// the third byte.
TEST_F(LookMenuDrawTest, PicturePage) {
  Page(4, 0, 1);
  MenuAttrib4[0][2] = MENU_PICTURE | 2;
  const char* t[] = {"\x19 Radio", "\x1A Highlighted", "\x28 Info", "\x2C Locked"};
  for (int i = 0; i < 4; ++i) std::strcpy(MenuString[i], t[i]);
  DisplaySubMenu();
  Golden("menu-picture");
}

TEST_F(LookMenuDrawTest, ValueBoxUnderTheLine) {
  Page(3, 0, 0);
  TitleAndLineMode();
  std::strcpy(v_DefaultDispText, "WWWWWWWWWWWWWWWWWWWWWW");
  DisplayDefault(22, 84);
  Golden("menu-value-box");
}

// The phonebook-type main screen: the strip of five main items with the
// third highlighted, the sub-list window on its entries 2-4 with entry 3
// (refused, fogged) highlighted.
TEST_F(LookMenuDrawTest, PhonebookMainScreen) {
  CurrentMenu = 0, MaxItemMenu = 5;
  MenuId[0][0] = 2;
  MaxItemMainSub[0][2] = 6, MainSubMenuId[0][2] = 1, MainSubScrollDspIndex[0][2] = 2;
  const char* t[] = {"Search", "Add entry", "Groups", "Speed dial", "Own number", "Memory"};
  for (int i = 0; i < 6; ++i) std::strcpy(SubMenu[0][2][i], t[i]);
  MainScreen();
  Golden("menu-phonebook-main");
  // The strip's segments: pitch 118 / 5 = 23, offset 1, the third in red.
  EXPECT_EQ(vScreenMem[83 * 128 + 23 * 2 + 1 + 6 + 1], 0xF800);
  EXPECT_EQ(vScreenMem[83 * 128 + 23 * 0 + 1 + 6 + 1], 0x8410);
  MaxItemMainSub[0][2] = 0;
  std::memset(SubMenu, 0, sizeof SubMenu);
}

TEST_F(LookMenuDrawTest, ScrollBarTypes) {
  const u8 types[] = {KDX_SCROLLBAR_BAR, KDX_SCROLLBAR_BAR_LONG, KDX_SCROLLBAR_BAR_MMS_PLAY, KDX_SCROLLBAR_BAR_SYM};
  for (int k = 0; k < 4; ++k) {
    const Position_t p{static_cast<u16>(20 + 20 * k), 10, 6, 100};
    kdxScrollbar_t s{};
    s.Type = types[k], s.Total = 20, s.nbDsp = 5, s.FirstDsp = static_cast<u16>(5 * k);
    DisplayScrollbar(&p, &s);
  }
  DispScrollBar(10, 40, 5, 10, 100);
  Golden("scrollbar-types");
}

class ListDrawTest : public LookMenuDrawTest {
 protected:
  void TearDown() override {
    List_Destroy(&L);
    LookMenuDrawTest::TearDown();
  }
  void Make(u8 type, const char* const* texts, u8 n, u16 cur) {
    SetCurListRadio(cur, cur);
    ASSERT_TRUE(CreateList(&L, type, n, 0));
    for (u8 i = 0; i < n; ++i) AddList(&L, i, LK_ADD_TEXT, const_cast<char*>(texts[i]), 0);
    L.TotalPos = Position_t{0, 21, 128, 90};
    SetListComponent(&L);
    std::memset(L.stObj, 1, sizeof L.stObj);
  }
  List_t L{};
};

TEST_F(ListDrawTest, CheckAllList) {
  const char* t[] = {"All", "Inbox", "Outbox", "Drafts"};
  Make(KCP_LISTINDEX_CHECK_ALL, t, 4, 2);
  ListSelect(&L, LK_KEY_SEND, 0);  // Outbox checked
  DisplayList(&L);
  Golden("list-check-all");
  L.CurList = 0;
  ListSelect(&L, LK_KEY_SEND, 0);  // all checked
  DisplayList(&L);
  Golden("list-check-all-on");
}

TEST_F(ListDrawTest, AlarmDayList) {
  const char* t[] = {"Every day", "Once", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  Make(KCP_LISTINDEX_ALARMDAY, t, 9, 3);
  ListSelect(&L, LK_KEY_SEND, 0);  // Tue
  DisplayList(&L);
  Golden("list-alarm-day");
}

// The box under the last row ends 19 px past the list: still below (above
// only past 20 px, which single-line rows never reach).
TEST_F(ListDrawTest, ValueUnderTheLastRow) {
  const char* t[] = {"Ring", "Volume", "Alert", "Keypad", "Quiet"};
  Make(KCP_LISTINDEX_NUMBER, t, 5, 4);
  AddList(&L, 4, LK_ADD_VALUE, const_cast<char*>("Off"), 0);
  L.stObj[DSPLIST_ACTIVE_OBJ] = 1;
  DisplayList(&L);
  Golden("list-value-below");
}

// The list component's number column: a list of 20 numbers its rows (the
// cells of rows 2 and 3 differ), one of 21 shows no numbers (the same empty
// cell on every row not highlighted).
TEST_F(ListDrawTest, TwentyOneItemsShowNoNumbers) {
  static const char* const t[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k",
                                  "l", "m", "n", "o", "p", "q", "r", "s", "t", "u"};
  auto Cell = [this](int row) {
    int top = L.ListPos.y;
    for (int i = 0; i < row; ++i) top += L.pList[i].h;
    std::vector<u16> c;
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 18; ++x) c.push_back(vScreenMem[(top + y) * 128 + x]);
    return c;
  };
  for (u8 n : {20, 21}) {
    SCOPED_TRACE(int{n});
    std::fill(vScreenMem, vScreenMem + 128 * 128, 0);
    Make(KCP_LISTINDEX_NUMBER, t, n, 0);
    DisplayList(&L);
    EXPECT_EQ(Cell(2) == Cell(3), n == 21);
    EXPECT_NE(Cell(2), std::vector<u16>(17 * 18, 0)) << "the cell is drawn";
    List_Destroy(&L);
    L = {};
  }
}

TEST_F(LookMenuDrawTest, LongListOfTwelve) {
  LongList_t l{};
  const Position_t p{0, 21, 128, 90};
  lk_PutLongList(&l, LONGLIST_SMS_INBOX, nullptr, 12, 0, 0);
  lk_SetLongListExtInfo(&l, &p, KCP_FRAMESTYLE_NONE, KDX_SCROLLBAR_BAR);
  lk_SetLongList(&l);
  lk_LongListMove(&l, LK_KEY_UP);  // items 7 to 11, cursor on 11
  lk_DisplayLongList(&l);
  Golden("longlist-12");
}

// The dark skin: the list's background (ListNormalColor 0xFFFF) is black, so
// every line, highlighted or not, must show its text in white. Each band of
// 18 rows from y 21 holds white text pixels right of the number column; the
// page's fourth line (item 3, refused) is fogged and not counted.
class DarkSkinLinesTest : public ListDrawTest {
 protected:
  void SetUp() override {
    ListDrawTest::SetUp();
    LcdPattern = 0;
    GetMenuColor();
  }
  void TearDown() override {
    ListDrawTest::TearDown();
    LcdPattern = 1;
    GetMenuColor();
  }
  static int White(int band) {
    int n = 0;
    for (int y = 21 + 18 * band; y < 21 + 18 * band + 17; ++y)
      for (int x = 22; x < 120; ++x) n += vScreenMem[y * 128 + x] == 0xFFFF;
    return n;
  }
  static void ExpectText(const char* what, int bands, int fogged = -1) {
    for (int b = 0; b < bands; ++b) {
      if (b == fogged) continue;
      EXPECT_GT(White(b), 0) << what << ": line " << b << " shows no text";
    }
  }
};

TEST_F(DarkSkinLinesTest, EveryLineShowsItsText) {
  Page(7, 0, 1);
  TitleAndLineMode();
  ExpectText("numbered page", 5, 3);

  std::fill(vScreenMem, vScreenMem + 128 * 128, 0);
  Page(4, 0, 2);
  MenuAttrib4[0][2] = MENU_RADIO | 2;
  const char* r[] = {"  Off", "* Low", "  Medium", "  High"};
  for (int i = 0; i < 4; ++i) std::strcpy(MenuString[i], r[i]);
  DisplaySubMenu();
  ExpectText("radio page", 3);  // line 3 is item 3, refused

  std::fill(vScreenMem, vScreenMem + 128 * 128, 0);
  Page(3, 0, 1);
  MenuAttrib4[0][2] = MENU_PICTURE | 2;
  const char* p[] = {"\x19 Radio", "\x1A Highlighted", "\x28 Info"};
  for (int i = 0; i < 3; ++i) std::strcpy(MenuString[i], p[i]);
  DisplaySubMenu();
  ExpectText("picture page", 3);

  std::fill(vScreenMem, vScreenMem + 128 * 128, 0);
  const char* t[] = {"Ring", "Volume", "Alert", "Keypad", "Quiet"};
  Make(KCP_LISTINDEX_NUMBER, t, 5, 1);
  DisplayList(&L);
  ExpectText("list", 5);

  std::fill(vScreenMem, vScreenMem + 128 * 128, 0);
  LongList_t l{};
  const Position_t lp{0, 21, 128, 90};
  lk_PutLongList(&l, LONGLIST_SMS_INBOX, nullptr, 12, 0, 0);
  lk_SetLongListExtInfo(&l, &lp, KCP_FRAMESTYLE_NONE, KDX_SCROLLBAR_BAR);
  lk_SetLongList(&l);
  lk_LongListMove(&l, LK_KEY_UP);  // items 7 to 11, cursor on 11
  lk_DisplayLongList(&l);
  ExpectText("long list", 5);
}

}  // namespace
