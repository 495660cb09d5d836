// Menu tables and moves, the list component's cursor and selection rules,
// scroll bars and long lists on the kernel fixture.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "din3gd.h"
#include "din5reg.h"
#include "dscr.h"
#include "hostbus.h"
#include "lk4int.h"
#include "lk4idle.h"
#include "longnames.h"
#include "lk5menu.h"
#include "lk8nav.h"
#include "lk8screen.h"
#include "bnx.h"
#include "bnxedit.h"
#include "mmscommon.h"
#include "mms.h"
#include "mmsbox.h"
#include "mmshook.h"
#include "mmstask.h"
#include "rtkmsgtest.h"
#include "sms7media.h"
#include "ffsrig.h"
#include "gfl.h"
#include "rtkpool.h"
#include "tfsapp.h"
#include "aocint.h"
#include "dir9flow.h"
#include "settext.h"
#include "sms7scr.h"
#include "lk7anim.h"
#include "setint.h"
#include "dsc0mmi.h"
#include "settings.h"
#include "st.h"

namespace {
std::vector<std::string> g_Trace;
std::set<u8> g_Refused;  // 1-based items the service profile refuses
std::vector<std::string> g_Outbox;
int g_NameReads;
}  // namespace

// ---- spies
bool lk2_menu_CSPcheck(u8 item) { return g_Refused.count(item) == 0; }
u8 get_aoc_number_of_menu() { return 0; }
const char* sms3_86GetListName(void*, u16 i) {
  ++g_NameReads;
  return i < g_Outbox.size() ? g_Outbox[i].c_str() : nullptr;
}
// The message stores' row icons: 100 + list x 10 + entry; the media box's
// names and icons by kind.
u8 sms3_87GetListIndex(u8 list, u16 i) { return static_cast<u8>(100 + list * 10 + i); }
// The boxes' check marks: entries 1 and 4 of the inbox, 0 of the outbox ticked.
u8 sms3_89GetStateIcon(u8 list, u16 i) { return (list == 0 && (i == 1 || i == 4)) || (list == 1 && i == 0) ? 27 : 28; }
const char* Mbox_GetImageListName(u16 i) { return i == 0 ? "sunset.jpg" : nullptr; }
const char* Mbox_GetMelodyListName(u16 i) { return i == 1 ? "waltz" : ""; }
const char* Mbox_GetVoiceListName(u16) { return "memo"; }
u8 Mbox_GetImageListIndex(u16 i) { return static_cast<u8>(60 + i); }
u8 Mbox_GetMelodyListIndex(u16 i) { return static_cast<u8>(70 + i); }
u8 Mbox_GetVoiceListIndex(u16) { return 80; }
u8 IsTraceEnable() { return 1; }
namespace {
std::vector<std::string> g_Melody;  // "start id/volume/priority", "stop id/kind"
}  // namespace
void hmel1_20SendStartMessage(u8 id, u8 level, u8 prio, u8, u32, u8) {
  g_Melody.push_back("start " + std::to_string(id) + "/" + std::to_string(level) + "/" + std::to_string(prio));
}
void hmel1_21SendStopMessage(u8 id, u8 kind) {
  g_Melody.push_back("stop " + std::to_string(id) + "/" + std::to_string(kind));
}
u8 sms2_41GetSmsAlertInfo(u8) { return 3; }
namespace {
u8 g_Sound[4];  // block 0x0F01: the ring volume in bits 17 to 19 of its first word
std::map<u16, std::array<u8, 32>> g_Blocks;  // other parameter blocks
u8 g_Setting37;
}  // namespace
u8* hfd2_30ReadBlockNameInRamImage(u16 b) {
  if (b == 0x0F01) return g_Sound;
  const auto it = g_Blocks.find(b);
  return it == g_Blocks.end() ? nullptr : it->second.data();
}
u8* set1_0read_eeprom(u8 id) { return id == 37 ? &g_Setting37 : nullptr; }
u16 sms2_40GetTotalNumMsgInbox() { return 12; }
u16 sms2_40GetTotalNumMsgOutbox() { return 4; }
// The SMS profile, the MMS options and the media box's picture names.
u8 sms2_52GetValidityPeriod() { return 2; }
u8 sms2_52GetMessageType() { return 1; }
u8 sms2_53GetReplyPath() { return 1; }
u8 sms2_54GetDeliveryReport() { return 0; }
const char* sms2_52GetSericeCenter() { return "+3312345"; }
u8 mms4_0read_eeprom(u8 id) { return static_cast<u8>(id % 3); }
// The MMS server profiles' names (the current one is the stored server 0 + 5).
namespace {
std::map<u8, std::string> g_ProfileNames;
}  // namespace
u8 mms4_3GetCurrentProxy() { return static_cast<u8>(mms4_0read_eeprom(MMS_EEPROM_CURRENT_SERVER) + 5); }
const u8* wap1_0ReadEeprom(u8 id, u8 profile) {
  static std::string s;
  const auto it = g_ProfileNames.find(profile);
  s = id == WAP_ID_PROFILE_NAME && it != g_ProfileNames.end() ? it->second : "";
  return reinterpret_cast<const u8*>(s.c_str());
}
const char* MboxGetImageName(u8 kind) { return kind == 7 ? "beach.jpg" : nullptr; }
namespace {
u16 g_VibReg;  // the vibrator's register
u16 VibRead(u32) { return g_VibReg; }
void VibWrite(u32, u16 v) { g_VibReg = v; }
const t_hostbus_Device k_Vibrator = {"vibrator", nullptr, nullptr, VibRead, VibWrite, nullptr, nullptr, nullptr};
}  // namespace
void tra1_3trace(u8, const char* f, ...) {
  char s[200];
  va_list a;
  va_start(a, f);
  std::vsnprintf(s, sizeof s, f, a);
  va_end(a);
  g_Trace.push_back(s);
}

namespace {

class LookMenuTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    g_Trace.clear(), g_Refused.clear(), g_Outbox.clear(), g_Melody.clear();
    gs_look.v_flag = 0;
    g_VibReg = 0;
    hostbus_Attach(&k_Vibrator, 0xFFFF840Au, 0xFFFF840Bu);
    std::memset(MenuId, 0, sizeof MenuId), std::memset(ScrollDspIndex, 0, sizeof ScrollDspIndex);
    CurrentList = LK_NO_LIST;
    gv_RadioOn = LK_NO_LIST;
  }
  void TearDown() override { hostbus_Reset(); }
  // A submenu on level 2 of n items, highlight on item first + line.
  static void Page(u8 n, u8 first, u8 line) {
    CurrentMenu = 2, MaxItemMenu = n;
    MenuId[0][2] = first, ScrollDspIndex[0][2] = line;
  }
  static std::pair<int, int> At() { return {MenuId[0][2], ScrollDspIndex[0][2]}; }
};

// ---------------------------------------------------------------- page and grid moves

TEST_F(LookMenuTest, PageScrollCases) {
  struct Case {
    u8 n, first, line;
    bool down;
    int wantFirst, wantLine;
  };
  for (const Case& c : {
           Case{7, 2, 4, true, 0, 0},   // last item: back to the top
           Case{7, 0, 0, false, 2, 4},  // first item: the last page, last line
           Case{3, 0, 2, true, 0, 0},   // short list wraps on its lines
           Case{3, 0, 0, false, 0, 2},
           Case{7, 0, 4, true, 1, 4},   // the page moves by one
           Case{7, 1, 0, false, 0, 0},
           Case{7, 0, 2, true, 0, 3},
       }) {
    Page(c.n, c.first, c.line);
    c.down ? ScrollDown() : ScrollUp();
    EXPECT_EQ(At(), std::make_pair(c.wantFirst, c.wantLine)) << int(c.n) << " " << int(c.first) << "+"
                                                              << int(c.line) << (c.down ? " down" : " up");
  }
}

TEST_F(LookMenuTest, RefusedItemsAreSkippedAndAllRefusedKeepsTheHighlight) {
  Page(7, 0, 0);
  g_Refused = {2, 3};  // items 1 and 2
  ScrollDown();
  EXPECT_EQ(At(), std::make_pair(0, 3));
  ScrollUp();
  EXPECT_EQ(At(), std::make_pair(0, 0));
  g_Refused = {1, 2, 3, 4, 5, 6, 7};
  Page(7, 1, 2);
  ScrollDown();
  EXPECT_EQ(At(), std::make_pair(1, 2));
  ScrollUp();
  EXPECT_EQ(At(), std::make_pair(1, 2));
}

TEST_F(LookMenuTest, ScrollOnAnEmptyMenuTracesAndStays) {
  Page(0, 0, 0);
  ScrollDown();
  ScrollUp();
  EXPECT_EQ(At(), std::make_pair(0, 0));
  ASSERT_EQ(g_Trace.size(), 1u);
  EXPECT_EQ(g_Trace[0].rfind("DevFail : lk_submodule.c(", 0), 0u);
}

TEST_F(LookMenuTest, GridMoves) {
  struct Case {
    void (*move)();
    u8 from, to;
  };
  for (const Case& c : {Case{MainMenuScrollUp, 1, 6}, Case{MainMenuScrollUp, 0, 8}, Case{MainMenuScrollUp, 5, 2},
                        Case{MainMenuScrollDown, 7, 2}, Case{MainMenuScrollDown, 8, 0},
                        Case{MainMenuScrollDown, 6, 1}, Case{MainMenuScrollDown, 1, 4},
                        Case{MainMenuScrollRight, 8, 0}, Case{MainMenuScrollRight, 3, 4},
                        Case{MainMenuScrollLeft, 0, 8}, Case{MainMenuScrollLeft, 4, 3}}) {
    CurrentMenu = 0, MaxItemMenu = 9, MenuId[0][0] = c.from;
    c.move();
    EXPECT_EQ(MenuId[0][0], c.to) << int(c.from);
  }
  EXPECT_TRUE(g_Trace.empty());
  // Wrong level: traced, moved all the same.
  CurrentMenu = 1, MenuId[0][0] = 1;
  MainMenuScrollUp();
  EXPECT_EQ(MenuId[0][0], 6);
  EXPECT_EQ(g_Trace.size(), 1u);
  // Empty grid: traced, nothing to move over.
  CurrentMenu = 0, MaxItemMenu = 0;
  MainMenuScrollDown();
  EXPECT_EQ(MenuId[0][0], 6);
  EXPECT_EQ(g_Trace.size(), 2u);
}

TEST_F(LookMenuTest, InCallSetKeepsItsOwnPosition) {
  Page(7, 0, 0);
  gs_look.v_flag |= FL_INCALL;
  ScrollDown();
  EXPECT_EQ(MenuId[1][2] + ScrollDspIndex[1][2], 1);
  EXPECT_EQ(At(), std::make_pair(0, 0));
}

// The phonebook-type main screen's moves: a window of three lines over the
// highlighted main item's sub-list, the main item by left and right.
TEST_F(LookMenuTest, PhonebookMainScreenMoves) {
  struct Case {
    u8 count, first, line;
    bool down;
    int wantFirst, wantLine;
  };
  CurrentMenu = 0, MaxItemMenu = 4;
  MenuId[0][0] = 1;
  for (const Case& c : {
           Case{6, 0, 0, false, 3, 2},  // first entry: the last page, last line
           Case{6, 3, 2, true, 0, 0},   // last entry: back to the top
           Case{6, 1, 0, false, 0, 0},  // the window moves up
           Case{6, 1, 2, true, 2, 2},   // and down
           Case{6, 0, 1, true, 0, 2},
           Case{3, 0, 0, false, 0, 2},  // three entries wrap on their lines
           Case{3, 0, 2, true, 0, 0},
           Case{2, 0, 1, true, 0, 0},
       }) {
    MaxItemMainSub[0][1] = c.count, MainSubMenuId[0][1] = c.first, MainSubScrollDspIndex[0][1] = c.line;
    c.down ? ScrollDownPhonebookMainSubMenu() : ScrollUpPhonebookMainSubMenu();
    EXPECT_EQ(std::make_pair(int{MainSubMenuId[0][1]}, int{MainSubScrollDspIndex[0][1]}),
              std::make_pair(c.wantFirst, c.wantLine))
        << int(c.count) << " " << int(c.first) << "+" << int(c.line) << (c.down ? " down" : " up");
  }
  // Refused sub items are skipped; all refused keeps the highlight.
  MaxItemMainSub[0][1] = 6, MainSubMenuId[0][1] = 0, MainSubScrollDspIndex[0][1] = 0;
  g_Refused = {2, 3};
  ScrollDownPhonebookMainSubMenu();
  EXPECT_EQ(MainSubMenuId[0][1] + MainSubScrollDspIndex[0][1], 3);
  g_Refused = {1, 2, 3, 4, 5, 6};
  ScrollUpPhonebookMainSubMenu();
  EXPECT_EQ(MainSubMenuId[0][1] + MainSubScrollDspIndex[0][1], 3);
  // Left and right wrap over the main items, start the new sub-list at its
  // top and step past a refused first entry.
  g_Refused = {1};
  MaxItemMainSub[0][0] = 4, MaxItemMainSub[0][3] = 2, MaxItemMainSub[0][2] = 5;
  MainSubMenuId[0][0] = 2, MainSubScrollDspIndex[0][0] = 1, ScrollDspIndex[0][0] = 3;
  MenuId[0][0] = 3;
  ScrollRightPhonebookMainMenu();
  EXPECT_EQ(MenuId[0][0], 0);
  EXPECT_EQ(ScrollDspIndex[0][0], 0);
  EXPECT_EQ(std::make_pair(int{MainSubMenuId[0][0]}, int{MainSubScrollDspIndex[0][0]}), std::make_pair(0, 1));
  ScrollLeftPhonebookMainSubMenu();
  EXPECT_EQ(MenuId[0][0], 3);
  ScrollLeftPhonebookMainSubMenu();
  EXPECT_EQ(MenuId[0][0], 2);
  g_Refused.clear();
  // Empty lists: blocking reports, nothing moved.
  struct Empty {
    void (*move)();
    u32 code;
  };
  MaxItemMainSub[0][2] = 0, MaxItemMainSub[0][3] = 0;
  for (const Empty& e : {Empty{ScrollUpPhonebookMainSubMenu, LK_GD_PB_UP_EMPTY},
                         Empty{ScrollDownPhonebookMainSubMenu, LK_GD_PB_DOWN_EMPTY},
                         Empty{ScrollRightPhonebookMainMenu, LK_GD_PB_RIGHT_SUB_EMPTY}}) {
    const u32 before = din3_GdReportCount();
    e.move();
    ASSERT_EQ(din3_GdReportCount(), before + 1);
    EXPECT_EQ(din3_GdReport(before).v_Code, e.code);
    EXPECT_EQ(MenuId[0][0], 2);
  }
  MaxItemMenu = 0;
  for (const Empty& e : {Empty{ScrollLeftPhonebookMainSubMenu, LK_GD_PB_LEFT_EMPTY},
                         Empty{ScrollRightPhonebookMainMenu, LK_GD_PB_RIGHT_EMPTY}}) {
    const u32 before = din3_GdReportCount();
    e.move();
    ASSERT_EQ(din3_GdReportCount(), before + 1);
    EXPECT_EQ(din3_GdReport(before).v_Code, e.code);
  }
  std::memset(MaxItemMainSub, 0, sizeof MaxItemMainSub);
  std::memset(MainSubMenuId, 0, sizeof MainSubMenuId);
  std::memset(MainSubScrollDspIndex, 0, sizeof MainSubScrollDspIndex);
}

// ---------------------------------------------------------------- set-up, return, copies

TEST_F(LookMenuTest, ReturnRestoresThePosition) {
  CurrentMenu = 1;
  MenuSetting(3, 100, 7, 0x0012, 0, 5);  // own strings, level 2
  EXPECT_EQ(CurrentMenu, 2);
  EXPECT_EQ(PreviousMenu, 1);
  MenuId[0][2] = 2, ScrollDspIndex[0][2] = 3;
  ReturnMenuNew();
  EXPECT_EQ(At(), std::make_pair(2, 3));
  EXPECT_EQ(MenuStartId[0][2], 3);
  EXPECT_EQ(PreviousMenu, 3);
  EXPECT_EQ(MaxItemMenu, 7);
}

TEST_F(LookMenuTest, SmsTransferItemCarriesItsChoice) {
  struct Case {
    u8 choice;
    const char* extra;  // nullptr: the text alone
  };
  for (const Case& c : {Case{0, GetString(0, 323)}, Case{1, GetString(0, 322)}, Case{2, nullptr}}) {
    gv_SmsTransferWithChoice = c.choice;
    MenuSetting(8, 1385, 3, 0x0002, 0, 5);
    std::string want = GetString(0, 1387);
    if (c.extra != nullptr) want += std::string(" ") + c.extra;
    EXPECT_EQ(std::string(MenuString[2]), want) << int(c.choice);
    EXPECT_EQ(std::string(MenuString[1]), GetString(0, 1386));
  }
}

int TextPx(const char* t) {
  return kreGetTextWidth(KRE_FONTSIZE_16, KRE_FONTSTYLE_NORMAL, reinterpret_cast<const u8*>(t), 0, 0);
}

// A dynamic menu's items are its list's names, a name wider than 384
// pixels cut with "..."; other entry types leave them empty; a return keeps
// the position. The toolkit's menu shows its title as the tenth item.
TEST_F(LookMenuTest, DynamicItemsAndTheToolkitTitle) {
  std::string wide;
  while (TextPx(wide.c_str()) <= 420) wide += "Wide name \xC3\xA9 ";
  char a[] = "Alpha", b[] = "Beta";
  t_LookListItem items[3] = {{0, a}, {0, wide.data()}, {0, b}};
  t_LookList list{3, 0, items};
  gp_CurMenuList = &list;
  gv_ReturnedDynMenuFlag = 0;
  CurrentMenu = 1;
  MenuSetting(3, 100, 3, 0x0002, 2, 5);
  EXPECT_STREQ(MenuString[0], "Alpha");
  EXPECT_STREQ(MenuString[2], "Beta");
  const std::string cut = MenuString[1];
  ASSERT_GE(cut.size(), 3u);
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  EXPECT_EQ(wide.compare(0, cut.size() - 3, cut, 0, cut.size() - 3), 0);
  EXPECT_LE(TextPx(cut.c_str()), 384);
  EXPECT_EQ(MenuId[0][2], 2);
  // Back from an item: the position stays; another entry type builds no text.
  MenuId[0][2] = 1;
  gv_ReturnedDynMenuFlag = 1;
  MenuSetting(3, 100, 3, 0x0002, 2, 3);
  EXPECT_EQ(MenuId[0][2], 1);
  EXPECT_STREQ(MenuString[0], "");
  gp_CurMenuList = nullptr, gv_ReturnedDynMenuFlag = 0;
  // Toolkit title: the card's label cut to 16 bytes at a whole character,
  // the default text without one.
  std::strcpy(ga_StPromptLabel, "Operator services\xC3\xA9");
  MenuSetting(18, 696, 10, 0x0002, 0, 5);
  EXPECT_STREQ(MenuString[9], "Operator service");
  std::strcpy(ga_StPromptLabel, "0123456789abcde\xC3\xA9");
  MenuSetting(18, 696, 10, 0x0002, 0, 5);
  EXPECT_STREQ(MenuString[9], "0123456789abcde");
  ga_StPromptLabel[0] = 0;
  MenuSetting(18, 696, 10, 0x0002, 0, 5);
  EXPECT_EQ(std::string(MenuString[9]), GetString(0, 1923));
  MenuSetting(18, 696, 9, 0x0002, 0, 5);
  EXPECT_EQ(std::string(MenuString[8]), GetString(0, 704));
}

TEST_F(LookMenuTest, ChargeMenuLosesItsLastItemWithoutCharges) {
  MenuSetting(11, 62, 5, 0x0011, 0, 5);
  EXPECT_EQ(MaxItemMenu, 4);
  EXPECT_EQ(MaxItem[0][1], 5);
}

TEST_F(LookMenuTest, CopiesCutAtWholeCharacters) {
  std::string title(139, 'a');
  title += "\xC3\xA9\xC3\xA9";  // é on bytes 139-140 would be split at 140
  CopyMenuTextTitle(title.c_str(), 2);
  EXPECT_EQ(std::string(TitleText[0][2]), std::string(139, 'a') + "...");
  CopyMenuTextTitle(std::string(140, 'b').c_str(), 3);
  EXPECT_EQ(std::string(TitleText[0][3]), std::string(140, 'b'));
  CopyMenuTextTitle("x", 0);
  EXPECT_EQ(TitleText[0][0][0], 0);
  std::string item(31, 'c');
  item += "\xE2\x82\xAC";  // euro sign on bytes 31-33
  CopyMenuTextList(item.c_str(), 2, 4);
  EXPECT_EQ(std::string(MenuString[4]), std::string(31, 'c'));
  CopyMenuTextList("far", 2, 200);  // past the table: ignored
  EXPECT_STREQ(lk_MenuItemText(200), "");
}

// ---------------------------------------------------------------- scroll bars

TEST_F(LookMenuTest, ThumbSizeAndPlace) {
  struct Case {
    u16 total, nb, first, h;
    u16 y, th;
  };
  const Position_t p{124, 21, 4, 54};
  for (const Case& c : {Case{100, 5, 0, 54, 21, 5}, Case{100, 5, 95, 54, 70, 5}, Case{100, 5, 50, 54, 46, 5},
                        Case{10, 5, 0, 54, 21, 27}, Case{10, 5, 5, 54, 48, 27}, Case{3, 5, 0, 54, 21, 54},
                        Case{0, 5, 0, 54, 21, 54}}) {
    kdxScrollbar_t s{};
    s.Type = KDX_SCROLLBAR_BAR, s.Total = c.total, s.nbDsp = c.nb, s.FirstDsp = c.first;
    u16 y, h;
    lk_ScrollThumb(&p, &s, &y, &h);
    EXPECT_EQ(y, c.y) << c.total << "/" << c.first;
    EXPECT_EQ(h, c.th) << c.total << "/" << c.first;
  }
}

TEST_F(LookMenuTest, ScrollBarTypesDraw) {
  ScrollBarMainColor = 0x1111, ScrollBarBoxColor = 0x2222, ScrollBarShadowColor = 0x3333;
  LcdPattern = 1;
  const Position_t p{124, 21, 4, 89};
  for (u8 t : {KDX_SCROLLBAR_BAR_SYM, KDX_SCROLLBAR_BAR_MMS_PLAY, KDX_SCROLLBAR_ICON_LR}) {
    std::fill(vScreenMem, vScreenMem + 128 * 128, 0x5555);
    kdxScrollbar_t s{};
    s.Type = t, s.Total = 20, s.nbDsp = 5, s.FirstDsp = 15;
    DisplayScrollbar(&p, &s);
    auto px = [](int x, int y) { return vScreenMem[y * 128 + x]; };
    if (t == KDX_SCROLLBAR_ICON_LR) {
      EXPECT_EQ(px(124, 21), 0x5555);
      continue;
    }
    EXPECT_EQ(px(124, 21), 0x0000) << int(t);  // frame
    EXPECT_EQ(px(126, 30), 0xF79F) << int(t);  // track, light skin
    // Thumb at the bottom: 89 * 5 / 20 = 22 high from y 88.
    EXPECT_EQ(px(125, 88), 0x2222) << int(t);
    EXPECT_EQ(px(126, 100), 0x2222) << int(t);  // a 2-wide thumb is all frame
    EXPECT_EQ(px(125, 109), 0x2222) << int(t);
    EXPECT_EQ(px(125, 87), 0x630C) << int(t);   // track's left shade above the thumb
  }
}

TEST_F(LookMenuTest, OlderScrollBars) {
  ScrollBarMainColor = 0x1111;
  auto column = [](int y0, int h) {
    std::vector<int> ys;
    for (int y = y0; y < y0 + h; ++y)
      if (vScreenMem[y * 128 + 126] == 0x1111) ys.push_back(y);
    return ys.empty() ? std::make_pair(-1, 0) : std::make_pair(ys.front(), int(ys.size()));
  };
  std::fill(vScreenMem, vScreenMem + 128 * 128, 0);
  DispScrollBar(3, 4, 5, 20, 80);  // all fits: whole track
  EXPECT_EQ(column(20, 80), std::make_pair(20, 80));
  std::fill(vScreenMem, vScreenMem + 128 * 128, 0);
  DispScrollBar(40, 40, 5, 20, 80);  // last: touches the bottom, 80 * 4 / 40 = 8 high
  EXPECT_EQ(column(20, 80), std::make_pair(92, 8));
  std::fill(vScreenMem, vScreenMem + 128 * 128, 0);
  DispScrollBar(1, 100, 2, 20, 80);  // minimum 4
  EXPECT_EQ(column(20, 80), std::make_pair(20, 4));
  std::fill(vScreenMem, vScreenMem + 128 * 128, 0);
  ScrollBarBoxColor = 0x2222, ScrollBarShadowColor = 0x3333;
  DispScrollBarNew(40, 40, 5, 20, 80);  // top 20 + 80 * 39 / 40 = 98, minimum 4, moved up to end at 100
  EXPECT_EQ(vScreenMem[96 * 128 + 124], 0x2222);
  EXPECT_EQ(vScreenMem[95 * 128 + 124], 0);
  EXPECT_EQ(vScreenMem[98 * 128 + 126], 0x1111);
  std::fill(vScreenMem, vScreenMem + 128 * 128, 0);
  DispScrollBarNew(1, 40, 5, 20, 80);  // first page: 80 * 5 / 40 = 10 high from the top
  EXPECT_EQ(column(20, 80), std::make_pair(22, 7));
}

// ---------------------------------------------------------------- list component

class ListTest : public LookMenuTest {
 protected:
  void TearDown() override {
    List_Destroy(&L);
    LookMenuTest::TearDown();
  }
  void Make(u8 type, u8 n, u16 cur, u16 radio) {
    SetCurListRadio(cur, radio);
    ASSERT_TRUE(CreateList(&L, type, n, 0));
    gv_RadioOn = radio;
    for (u8 i = 0; i < n; ++i) {
      char t[8];
      std::snprintf(t, sizeof t, "i%d", i);
      AddList(&L, i, LK_ADD_TEXT, t, 0);
    }
    L.TotalPos = Position_t{0, 21, 128, 90};
    SetListComponent(&L);
  }
  std::string States() const {
    std::string s;
    for (u16 i = 0; i < L.NumberOfList; ++i) s += L.pList[i].state ? '1' : '0';
    return s;
  }
  void Set(const char* s) {
    for (u16 i = 0; s[i] != 0; ++i) L.pList[i].state = s[i] == '1';
  }
  List_t L{};
};

TEST_F(ListTest, LayoutWithBox) {
  L.FrameStyle = KCP_FRAMESTYLE_BOX;
  Make(KCP_LISTINDEX_NUMBER, 3, 0, 0);
  EXPECT_EQ(L.IndexPos.x, 2);
  EXPECT_EQ(L.ListPos.x, 20);
  EXPECT_EQ(L.ListPos.w, 128 - (18 + 4 + 4) + 1);
  EXPECT_EQ(L.ListPos.h, 86);
  EXPECT_EQ(L.ScrollbarPos.x, 20 + L.ListPos.w);
}

// A radio list starts on its current item, marked when it is the radio
// choice: two items as more, the melody types too.
TEST_F(ListTest, RadioListsStartOnTheirCurrentItem) {
  struct Case {
    u8 type, n;
    u16 cur, radio;
    const char* states;
  } cases[] = {
      {KCP_LISTINDEX_RADIO, 2, 0, 0, "10"},    {KCP_LISTINDEX_RADIO, 2, 1, 1, "01"},
      {KCP_LISTINDEX_RADIO, 3, 2, 2, "001"},   {KCP_LISTINDEX_RADIO, 2, 0, 1, "01"},
      {KCP_LISTINDEX_RINGTONE, 2, 1, 1, "01"}, {KCP_LISTINDEX_EMS_USER_MELODY, 2, 1, 1, "01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.n) + "/" + std::to_string(c.cur));
    if (L.pList != nullptr) List_Destroy(&L);
    L = List_t{};
    Make(c.type, c.n, c.cur, c.radio);
    EXPECT_EQ(L.CurList, c.cur);
    EXPECT_EQ(States(), c.states);
  }
}

TEST_F(ListTest, MovesWrapAndKeepTheCursorShown) {
  Make(KCP_LISTINDEX_NUMBER, 12, 11, 0);
  EXPECT_EQ(L.CurList, 11);
  EXPECT_EQ(L.FirstDspList, 7);  // 90 px hold five rows: 7 to 11
  EXPECT_EQ(ListMove(&L, LK_KEY_DOWN, 0), LK_KEY_DOWN);
  EXPECT_EQ(L.CurList, 0);
  EXPECT_EQ(L.FirstDspList, 0);
  EXPECT_EQ(L.stObj[DSPLIST_ALLMENU_OBJ], 1);
  EXPECT_EQ(ListMove(&L, LK_KEY_UP, 0), LK_KEY_UP);
  EXPECT_EQ(L.CurList, 11);
  EXPECT_EQ(L.FirstDspList, 7);
  EXPECT_EQ(ListMove(&L, 7, 0), 0);
}

TEST_F(ListTest, DigitKeysSelectTheirItems) {
  Make(KCP_LISTINDEX_NUMBER, 12, 0, 0);
  struct Case {
    u16 event;
    u8 digit;
    u16 result, cur;
  };
  for (const Case& c : {Case{LK_KEY_DIGIT, 10, 1, 9}, Case{LK_KEY_DIGIT, 11, 1, 10}, Case{LK_KEY_DIGIT, 3, 1, 2},
                        Case{LK_KEY_DIGIT, 13, 0, 2}, Case{LK_KEY_DIGIT, 0, 0, 2}, Case{LK_KEY_SEND, 0, 1, 2},
                        Case{LK_KEY_UP, 0, 0, 2}}) {
    EXPECT_EQ(ListSelect(&L, c.event, c.digit), c.result) << int(c.digit);
    EXPECT_EQ(L.CurList, c.cur) << int(c.digit);
  }
  List_Destroy(&L);
  Make(KCP_LISTINDEX_NUMBER, 5, 0, 0);
  EXPECT_EQ(ListSelect(&L, LK_KEY_DIGIT, 10), 0);  // beyond the list
}

TEST_F(ListTest, CheckAllRules) {
  Make(KCP_LISTINDEX_CHECK_ALL, 4, 0, 0);
  struct Case {
    const char* before;
    u16 item;
    const char* after;
  };
  for (const Case& c : {Case{"1111", 0, "0000"}, Case{"0010", 0, "1111"}, Case{"0110", 3, "1111"},
                        Case{"1111", 2, "0101"}, Case{"0000", 1, "0100"}}) {
    Set(c.before);
    L.CurList = c.item;
    ASSERT_EQ(ListSelect(&L, LK_KEY_LEFT_SOFT, 0), 1);
    EXPECT_EQ(States(), c.after) << c.before << " " << c.item;
  }
}

TEST_F(ListTest, AlarmDayRules) {
  Make(KCP_LISTINDEX_ALARMDAY, 9, 0, 0);  // every day, once, seven days
  struct Case {
    const char* before;
    u16 item;
    const char* after;
  };
  for (const Case& c : {Case{"101111111", 0, "000000000"}, Case{"000000000", 0, "101111111"},
                        Case{"001100000", 1, "010000000"}, Case{"010000000", 1, "000000000"},
                        Case{"010000000", 4, "000010000"}, Case{"001111110", 8, "101111111"},
                        Case{"101111111", 3, "001011111"}}) {
    Set(c.before);
    L.CurList = c.item;
    ASSERT_EQ(ListSelect(&L, LK_KEY_SEND, 0), 1);
    EXPECT_EQ(States(), c.after) << c.before << " " << c.item;
  }
}

TEST_F(ListTest, DestroyGivesThePoolBack) {
  Make(KCP_LISTINDEX_NUMBER, 3, 0, 0);
  AddList(&L, 1, LK_ADD_VALUE, const_cast<char*>("v"), 0);
  EXPECT_STREQ(L.pList[1].pValue, "v");
  List_Destroy(&L);
  EXPECT_EQ(L.pList, nullptr);
  EXPECT_EQ(L.ListDepth[0], 0xFF);
}

u32 BlocksInUse() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n;
}

// The items' text objects show their strings (the list's copies linked, a
// NoRelease list's caller strings as they are), follow ChangeList and go
// back with the list; the caller's strings stay the caller's.
TEST_F(ListTest, TextObjectsFollowTheItemsAndGoBackWithTheList) {
  char* own = static_cast<char*>(RtkGetMemory(8));
  std::strcpy(own, "caller");
  static char k_Fixed[] = "fixed";
  for (u8 noRelease : {0, 1}) {
    const u32 before = BlocksInUse();
    SetCurListRadio(0, 0);
    ASSERT_TRUE(CreateList(&L, KCP_LISTINDEX_RADIO, 3, noRelease));
    AddList(&L, 0, LK_ADD_TEXT, own, 0);
    AddList(&L, 1, LK_ADD_TEXT, k_Fixed, 0);
    AddList(&L, 1, LK_ADD_VALUE, k_Fixed, 0);
    L.TotalPos = Position_t{0, 21, 128, 90};
    SetListComponent(&L);
    for (u16 i = 0; i < 2; ++i) {
      EXPECT_EQ(L.pList[i].Text.textinfo.data, L.pList[i].pText) << int(noRelease) << " " << i;
      EXPECT_EQ(L.pList[i].Text.textinfo.nb_lines, 1) << int(noRelease) << " " << i;
      EXPECT_EQ(L.pList[i].Text.scrollinfo.lines_per_page, 1) << int(noRelease) << " " << i;
    }
    EXPECT_EQ(L.pList[0].pText == own, noRelease == 1);
    EXPECT_EQ(L.pList[1].Value.textinfo.data, L.pList[1].pValue);
    EXPECT_NE(L.pList[1].pValue, k_Fixed) << "values are always copied";
    EXPECT_EQ(L.pList[2].Text.textinfo.nb_lines, 0) << "no text, no line";
    ChangeList(&L, 2, LK_ADD_TEXT, k_Fixed, 0);
    ChangeList(&L, 0, LK_ADD_VALUE, own, 0);
    EXPECT_EQ(L.pList[2].Text.textinfo.data, L.pList[2].pText);
    EXPECT_EQ(L.pList[2].Text.textinfo.nb_lines, 1);
    EXPECT_EQ(L.pList[0].Value.textinfo.data, L.pList[0].pValue);
    ChangeList(&L, 0, LK_ADD_TEXT, k_Fixed, 0);  // the first text let go
    EXPECT_EQ(L.pList[0].Text.textinfo.data, L.pList[0].pText);
    List_Destroy(&L);
    EXPECT_EQ(BlocksInUse(), before) << "noRelease " << int(noRelease);
    EXPECT_STREQ(own, "caller");
    EXPECT_STREQ(k_Fixed, "fixed");
  }
  RtkReleaseMemory(own);
}

// A move lays out the two items again and stops the old item's sliding; the
// redraw starts the new one's.
TEST_F(ListTest, AMoveStopsTheSlidingAndTheRedrawStartsTheNewItems) {
  ListActiveColor = 0x1234;
  Make(KCP_LISTINDEX_NUMBER, 3, 0, 0);
  ChangeList(&L, 0, LK_ADD_TEXT, const_cast<char*>("A first entry with a name far too long for its row"), 0);
  ChangeList(&L, 1, LK_ADD_TEXT, const_cast<char*>("Then a second one that is just as long as the first"), 0);
  const u32 text = lk_TimerId(TIMER_LIST_TEXT_SLIDING);
  for (u8& f : L.stObj) f = 1;
  DisplayList(&L);
  ASSERT_GT(L.TextSlidingWidth, 0u);
  ASSERT_GT(RtkTimerExtractValue(text), 0u);
  lk_ListSlideStep(&L, false), lk_ListSlideStep(&L, false);
  ASSERT_GT(L.TextSlidingCount, 0u);
  ListMove(&L, LK_KEY_DOWN, 0);
  EXPECT_EQ(L.TextSlidingCount, 0u);
  EXPECT_EQ(L.TextSlidingWidth, 0u);
  EXPECT_EQ(RtkTimerExtractValue(text), 0u);
  EXPECT_EQ(L.pList[1].Text.textinfo.data, L.pList[1].pText);
  DisplayList(&L);
  EXPECT_GT(L.TextSlidingWidth, 0u);
  EXPECT_GT(RtkTimerExtractValue(text), 0u);
  EXPECT_EQ(L.TextSlidingPos.y, 21 + 18 + 1);
  ListMove(&L, LK_KEY_DOWN, 0);  // to a short item
  DisplayList(&L);
  EXPECT_EQ(L.TextSlidingWidth, 0u);
  EXPECT_EQ(RtkTimerExtractValue(text), 0u);
  lk_ListStopSliding(&L);
}

// A row's text window: 20 high (less 4) for a one-line row, 18 a line for a
// text object of more lines a page, capped at the row's area; the lines
// below the first are written 18 pixels apart.
TEST_F(ListTest, MultiLineRowsTakeTheirObjectsLines) {
  static char k_Text[] = "first linesecond line";
  kdxTextLineInfo_t lines[2] = {{0, 10}, {10, 11}};
  struct Case {
    u16 nbLines, perPage, area, height;
    bool second;
  };
  for (const Case& c : {Case{0, 0, 18, 20, false}, Case{1, 1, 18, 20, false}, Case{2, 2, 36, 36, true},
                        Case{2, 3, 36, 36, true}, Case{2, 2, 18, 18, false}}) {
    std::fill(vScreenMem, vScreenMem + 128 * 128, 0x4321);
    List_data_t it{};
    it.pText = k_Text;
    it.Text.textinfo = kdxTextInfo_t{c.nbLines, lines, k_Text};
    it.Text.scrollinfo.lines_per_page = c.perPage;
    EXPECT_EQ(libListDisplay(Position_t{0, 21, 107, c.area}, &it, KCP_LISTINDEX_NONE, 0, 0, LK_VALUE_NONE),
              c.height)
        << c.nbLines << "/" << c.perPage << "/" << c.area;
    int ink = 0;
    for (int y = 21 + 19; y < 21 + 36; ++y)
      for (int x = 18; x < 124; ++x) ink += vScreenMem[y * 128 + x] != 0x4321;
    EXPECT_EQ(ink > 0, c.second) << c.nbLines << "/" << c.perPage << "/" << c.area;
  }
}

// ---------------------------------------------------------------- pages and previews

// Ticks a timer has to run (the kernel counts the tick in progress: 1 more).
u32 Left(u8 vp_Timer) {
  const u32 v = RtkTimerExtractValue(lk_TimerId(vp_Timer));
  return v == 0 ? 0 : v - 1;
}
u16 Px(int x, int y) { return vScreenMem[y * 128 + x]; }

using longnames::LongNames;
using longnames::WholeUtf8;

TEST_F(LookMenuTest, NumberIcons) {
  struct Case {
    u8 n;
    u16 item, icon;
  };
  for (const Case& c : {Case{10, 9, 57}, Case{11, 9, 46}, Case{10, 0, 37}, Case{20, 19, 56}, Case{21, 0, 24}}) {
    MaxItemMenu = c.n, CurrentMenu = 2;
    EXPECT_EQ(lk_MenuNumberIcon(c.item), c.icon) << int(c.n) << " " << c.item;
  }
}

TEST_F(LookMenuTest, PageHighlightAndFog) {
  ListActiveColor = 0x1234, ListNormalColor = 0x4321;
  Page(7, 2, 4);
  g_Refused = {4};  // item 3, line 1
  std::strcpy(MenuString[6], "six");
  TitleAndLineMode();
  EXPECT_EQ(Px(60, 21 + 18 * 4), 0x1234);  // highlight on line 4
  EXPECT_EQ(Px(60, 21 + 18 * 0), 0x4321);
  EXPECT_STREQ(v_DispText, "six");
  EXPECT_EQ(y_Choice, 22 + 18 * 4);
  EXPECT_NE(Px(60, 21 + 18 * 1 + 8), 0x4321);  // fogged
  EXPECT_EQ(Left(TIMER_DISP), 0u);               // fits: nothing slides
}

TEST_F(LookMenuTest, LongLineIsCutBeforeItSlides) {
  Page(3, 0, 0);
  std::string t;
  for (int i = 0; i < 60; ++i) t += "W ";
  std::strcpy(MenuString[0], t.c_str());
  TitleAndLineMode();
  EXPECT_GT(Left(TIMER_DISP), 0u);
  const std::string shown = v_DispText;
  ASSERT_GT(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  EXPECT_LT(shown.size(), t.size());
  EXPECT_LE(kreGetTextWidth(KRE_FONTSIZE_16, KRE_FONTSTYLE_NORMAL, reinterpret_cast<const u8*>(v_DispText), 0, 0),
            384u + 30u);
  EXPECT_EQ(D_SwingWidth, kreGetTextWidth(KRE_FONTSIZE_16, KRE_FONTSTYLE_NORMAL,
                                          reinterpret_cast<const u8*>(v_DispText), 0, 0) - 104);
  // Two-byte characters: the cut keeps what fits in 369 px, not twice it.
  std::string wide;
  for (int i = 0; i < 70; ++i) wide += "\xC3\xA9\xC3\xA0 ";
  std::strcpy(MenuString[0], wide.c_str());
  TitleAndLineMode();
  const std::string cut = v_DispText;
  ASSERT_GT(cut.size(), 3u);
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  const std::string kept = cut.substr(0, cut.size() - 3);
  EXPECT_EQ(wide.compare(0, kept.size(), kept), 0);
  EXPECT_LE(kreGetTextWidth(KRE_FONTSIZE_16, KRE_FONTSTYLE_NORMAL, reinterpret_cast<const u8*>(kept.c_str()), 0, 0),
            369u);
}

// The sliding step of the line (TIMER_DISP) and of the value (TIMER_DEFAULT):
// a pixel a step out to the hidden width, the rendered strip copied at that
// offset, the direction turning at either end.
TEST_F(LookMenuTest, SlidingTextsStepAPixelAndTurnAtTheEnds) {
  ListActiveColor = 0x1234, ValueMainColor = 0x7777;
  Page(3, 0, 0);
  std::strcpy(MenuString[0], "WWWWWWWWWWWWWWWW");
  TitleAndLineMode();
  std::strcpy(v_DefaultDispText, "WWWWWWWWWWWWW");
  DisplayDefault(22, 84);
  for (u8 timer : {u8{TIMER_DISP}, u8{TIMER_DEFAULT}}) {
    const bool value = timer == TIMER_DEFAULT;
    const u16 width = value ? Df_SwingWidth : D_SwingWidth;
    const Position_t p = value ? Df_SwingPos : D_SwingPos;
    const u16& count = value ? Df_SwingCount : D_SwingCount;
    ASSERT_GT(width, 2u) << int(timer);
    st_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_TIMER;
    o.u_ReceivedObj.v_TimerID = lk_TimerId(timer);
    lk2_30SaveMessage(&s_mes, &o);
    int sw = 0, sh = 0;
    const u16* strip = dsc0_Buffer(static_cast<u8>(DSC0_STRIP_FIRST + (value ? 1 : 0)), &sw, &sh);
    ASSERT_NE(strip, nullptr);
    ASSERT_GT(std::set<u16>(strip, strip + sw * sh).size(), 1u) << "the text is rendered";
    std::vector<u16> counts;
    std::vector<bool> ends;
    std::set<std::vector<u16>> frames;
    for (int i = 0; i < 2 * width; ++i) {
      ends.push_back(lk_SlideTextStep());
      counts.push_back(count);
      int wrong = 0;
      std::vector<u16> shown;
      for (int r = 0; r < p.h && r < sh; ++r)
        for (int k = 0; k < p.w && count + k < sw; ++k) {
          wrong += Px(p.x + k, p.y + r) != strip[r * sw + count + k];
          shown.push_back(Px(p.x + k, p.y + r));
        }
      ASSERT_EQ(wrong, 0) << int(timer) << " step " << i;
      frames.insert(shown);
    }
    EXPECT_GT(frames.size(), 2u) << "the window's content moves";
    EXPECT_EQ(counts.front(), 1);
    EXPECT_EQ(counts[width - 1], width);
    EXPECT_TRUE(ends[width - 1]) << "out at the far end";
    EXPECT_EQ(counts[width], width - 1) << "and back";
    EXPECT_EQ(counts.back(), 0);
    EXPECT_TRUE(ends.back());
    EXPECT_EQ(std::count(ends.begin(), ends.end(), true), 2);
  }
}

TEST_F(LookMenuTest, ValueBoxPlaceAndSlide) {
  CurrentMenu = 2;
  ValueLineColor = 0x0F0F, ValueMainColor = 0x7777;
  // A value wider than 84 px.
  std::strcpy(v_DefaultDispText, "WWWWWWWWWWWWWWWWWWWWWW");
  const u32 w = kreGetTextWidth(KRE_FONTSIZE_16, KRE_FONTSTYLE_NORMAL,
                                reinterpret_cast<const u8*>(v_DefaultDispText), 0, 0);
  ASSERT_GT(w, 84u);
  DisplayDefault(22, 84);
  EXPECT_EQ(Df_SwingPos.x, 36);
  EXPECT_EQ(Df_SwingPos.y, 40);
  EXPECT_EQ(Df_SwingPos.w, 84);
  EXPECT_EQ(Px(32, 37), 0x0F0F);
  EXPECT_EQ(Px(32 + 91, 56), 0x0F0F);
  EXPECT_EQ(Df_SwingWidth, w - 84);
  EXPECT_GT(Left(TIMER_DEFAULT), 0u);
  // Low on the screen: above the line.
  std::strcpy(v_DefaultDispText, "1");
  DisplayDefault(94, 84);
  EXPECT_EQ(Dfy_Choice, 76);
  EXPECT_EQ(Left(TIMER_DEFAULT), 0u);
}

// A stored name of any length and characters as an entry's value (the MMS
// server profile's): the value is a whole-character start of it within its
// 58 bytes, and its box stays in its row under the line, left of the
// scroll bar.
TEST_F(LookMenuTest, LongNamesStayWholeInTheirValueBox) {
  CurrentMenu = 2;
  LcdPattern = 0;
  GetMenuColor();  // the skin's end pieces of the box
  for (const std::string& name : LongNames()) {
    SCOPED_TRACE(name.substr(0, 24));
    g_ProfileNames[5] = name;
    const u8 p[10] = {5, 7, 2, 3, 1};
    GetDefaultMenuValue(1, p);
    const std::string v = v_DefaultDispText;
    EXPECT_TRUE(WholeUtf8(v));
    EXPECT_LE(v.size(), sizeof v_DefaultDispText - 1);
    EXPECT_GE(v.size(), sizeof v_DefaultDispText - 4) << "more than a character lost";
    EXPECT_EQ(name.compare(0, v.size(), v), 0) << "not a start of the name";
    std::fill(vScreenMem, vScreenMem + 128 * 128, 0x5555);
    DisplayDefault(22, 84);
    int ink = 0, out = 0, maxy = 0;
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) {
        if (Px(x, y) == 0x5555) continue;
        ++ink;
        // The line's row is 22 to 39; the box 37 to 56, x 116 - 84 to 123.
        if (!(x >= 32 && x < 124 && y >= 37 && y < 57)) ++out, maxy = std::max(maxy, y);
      }
    EXPECT_EQ(out, 0) << "below to row " << maxy;
    EXPECT_GT(ink, 0);
  }
  g_ProfileNames.clear();
  RtkStopTimer(lk_TimerId(TIMER_DEFAULT));
}

TEST_F(LookMenuTest, MelodyPreviewWaitsForTheDelay) {
  Page(4, 0, 1);
  MenuAttrib4[0][2] = MENU_RADIO | MENU_MELODY | 2;
  mel_vol = 3;
  std::strcpy(MenuString[1], "* Tune");
  DisplaySubMenu();
  EXPECT_TRUE(g_Melody.empty());
  EXPECT_EQ(Left(TIMER_USER_DELAY), LK_PREVIEW_TICKS);
  RadioMenu(1);  // the delay ran out
  EXPECT_EQ(g_Melody, (std::vector<std::string>{"stop 0/3", "stop 0/1", "start 2/3/5"}));
  EXPECT_STREQ(v_DispText, "Tune");
  // Lists of the stored melodies preview at the stored ring volume (4 here),
  // unless the playing melody goes on.
  g_Sound[0] = 0, g_Sound[1] = 4 << 1, g_Sound[2] = 0, g_Sound[3] = 0;
  for (const auto& c : {std::pair<u16, const char*>{0x1000, "start 108/4/5"}, {0x2000, "start 113/4/5"},
                        {0x4000, "start 123/4/5"}}) {
    g_Melody.clear();
    MenuAttrib4[0][2] = static_cast<u16>(MENU_RADIO | c.first | 2);
    RadioMenu(1);
    EXPECT_EQ(g_Melody.back(), c.second) << std::hex << c.first;
  }
  mel_vol = 3, Flag_For_Yamaha_Play_Continue = 1;
  RadioMenu(0);
  EXPECT_EQ(mel_vol, 3);
  Flag_For_Yamaha_Play_Continue = 0;
}

// A skin list takes the highlighted line's skin and its palette while it is
// browsed.
TEST_F(LookMenuTest, SkinListPreviewsTheHighlightedSkin) {
  const u8 saved = LcdPattern;
  for (u8 line : {1, 2, 0}) {
    Page(3, 0, line);
    MenuAttrib4[0][2] = MENU_RADIO | 2;
    MenuAttrib5[0][2] = 0x1000;
    ListActiveColor = 0;
    DisplaySubMenu();
    EXPECT_EQ(LcdPattern, line);
    EXPECT_NE(ListActiveColor, 0) << "palette reloaded";
  }
  MenuAttrib5[0][2] = 0;
  LcdPattern = saved;
}

TEST_F(LookMenuTest, AlertPreviewsDriveTheVibrator) {
  auto vib = [] { return (g_VibReg & 0x0008) != 0; };
  gv_CurrMelody = 4, mel_vol = 2;
  MelodyOrVib_InRingtoneAlertTypeMenu(1);
  EXPECT_TRUE(vib());
  EXPECT_EQ(Left(TIMER_INCOMING_ALERT_SET_MENU), LK_RING_VIB_TICKS);
  EXPECT_TRUE(g_Melody.empty());
  MelodyOrVib_InRingtoneAlertTypeMenu(3);
  EXPECT_EQ(g_Melody, (std::vector<std::string>{"start 4/2/5"}));
  MelodyOrVib_InRingtoneAlertTypeMenu(0);
  EXPECT_FALSE(vib());
  EXPECT_EQ(Left(TIMER_INCOMING_ALERT_SET_MENU), 0u);
  EXPECT_EQ(mmi_vib_on_flag, 0);
  MelodyOrVib_InSMSAlertTypeMenu(2);
  EXPECT_TRUE(vib());
  EXPECT_EQ(Left(TIMER_SMS_ALERT_SET_MENU), LK_MSG_VIB_TICKS);
  MelodyOrVib_InSMSAlertTypeMenu(1);  // tone: stored tone 3 + 107
  EXPECT_FALSE(vib());
  EXPECT_EQ(g_Melody.back(), "start 110/2/5");
  MelodyOrVib_InMMSAlertTypeMenu(3);
  EXPECT_TRUE(vib());
  EXPECT_EQ(Left(TIMER_MMS_ALERT_SET_MENU), LK_MSG_VIB_TICKS);
}

TEST_F(LookMenuTest, PositionTextOnlyWhereAsked) {
  struct Case {
    u8 level;
    u16 attrib41;
    u32 flag;
    const char* want;
  };
  lk_SetMenuType(MENU_MAIN);
  for (const Case& c : {Case{3, 0x0002, 0, "3/7"}, Case{4, 0x0002, 0, "3/7"}, Case{2, 0x0002, 0, ""},
                        Case{5, 0x0002, 0, ""}, Case{3, 0x0000, 0, ""}, Case{3, 0x0002, LK_FLAG_NO_POSITION, ""}}) {
    std::memset(MenuAttrib41, 0, sizeof MenuAttrib41);
    CurrentMenu = c.level, MaxItemMenu = 7;
    MenuAttrib41[0][c.level] = c.attrib41;
    MenuId[0][c.level] = 1, ScrollDspIndex[0][c.level] = 1;
    gs_look.v_flag = c.flag;
    DisplayMenuNumberAndValue(1);
    EXPECT_STREQ(lk_MenuPositionText(), c.want) << int(c.level) << " " << c.attrib41;
  }
  auto written = [] {
    for (int y = 113; y < 128; ++y)
      for (int x = 80; x < 128; ++x)
        if (Px(x, y) != 0x5555) return true;
    return false;
  };
  gs_look.v_flag = 0;
  MenuAttrib41[0][3] = 0x0002, CurrentMenu = 3;
  std::fill(vScreenMem, vScreenMem + 128 * 128, 0x5555);
  DisplayMenuNumberAndValue(1);
  EXPECT_TRUE(written());
  // In a call, the text is composed but not written: nothing under it.
  gs_look.v_flag = FL_INCALL;
  CurrentMenu = 3, MenuAttrib41[1][3] = 0x0002, MenuId[1][3] = 2, ScrollDspIndex[1][3] = 0;
  std::fill(vScreenMem, vScreenMem + 128 * 128, 0x5555);
  DisplayMenuNumberAndValue(1);
  EXPECT_STREQ(lk_MenuPositionText(), "3/7");
  EXPECT_FALSE(written());
}

TEST_F(LookMenuTest, MessageCountValues) {
  lk_SetMenuType(MENU_MAIN);
  CurrentMenu = 2, MaxItemMenu = 3;
  MenuId[0][0] = 4;                                  // main item 5: messages
  MenuId[0][1] = 0, ScrollDspIndex[0][1] = 0;        // entry 1
  MenuId[0][2] = 0, ScrollDspIndex[0][2] = 1;        // inbox
  y_Choice = 40;
  DisplayMenuNumberAndValue(0);
  EXPECT_STREQ(v_DefaultDispText, "12");
  ScrollDspIndex[0][2] = 2;  // outbox
  DisplayMenuNumberAndValue(0);
  EXPECT_STREQ(v_DefaultDispText, "4");
  ScrollDspIndex[0][2] = 0;
  DisplayMenuNumberAndValue(0);
  EXPECT_STREQ(v_DefaultDispText, "");
  std::strcpy(v_DefaultDispText, "x");
  DisplayMenuNumberAndValue(1);  // a radio list: no value
  EXPECT_STREQ(v_DefaultDispText, "");
}

// Values of the call lists and of the phone and network settings, read from
// their parameter blocks (first word big-endian, bits from the least
// significant).
TEST_F(LookMenuTest, StoredSettingValues) {
  g_Blocks.clear();
  auto Word = [](u16 block, u32 w) {
    auto& b = g_Blocks[block];
    b = {};
    b[0] = static_cast<u8>(w >> 24), b[1] = static_cast<u8>(w >> 16), b[2] = static_cast<u8>(w >> 8),
    b[3] = static_cast<u8>(w);
  };
  for (u16 i : {0, 5, 19}) g_Blocks[static_cast<u16>(0x1C01 + i)][14] = 1;  // list 1: three in use
  g_Blocks[0x1C02][14] = 0;
  g_Blocks[0x1C29][14] = 7;  // list 3: one
  Word(0x0F05, 1u << 20 | 2u << 24 | 2u << 10);
  Word(0x0F06, 1u << 9 | 1u << 27);
  g_Blocks[0x0F7E] = {};
  g_Blocks[0x0F7E][0] = 1;
  g_Setting37 = 1;
  gv_TextLanguage = 2;
  auto T = [](u16 id) { return std::string(lk_get_text(id) != nullptr ? lk_get_text(id) : ""); };
  const struct {
    u8 p0, p1, p2;
    std::string want;
  } cases[] = {
      {2, 1, 0, "3"},        {2, 2, 0, "0"},        {2, 3, 0, "1"},        {9, 1, 3, T(1220)},
      {9, 1, 4, T(1235)},    {9, 1, 6, T(1235)},    {9, 1, 8, T(1235)},    {9, 1, 9, T(1293)},
      {9, 3, 4, T(753)},     {9, 3, 5, T(1772)},    {9, 3, 6, T(1775)},    {9, 1, 5, ""},
  };
  for (const auto& c : cases) {
    const u8 p[10] = {c.p0, c.p1, c.p2};
    GetDefaultMenuValue(1, p);
    EXPECT_EQ(std::string(v_DefaultDispText), c.want) << int(c.p0) << "/" << int(c.p1) << "/" << int(c.p2);
  }
  // Sound values: with two lines the ring entries follow the line in the path.
  g_Sound[0] = 0, g_Sound[1] = 4 << 1, g_Sound[2] = 0, g_Sound[3] = 0;  // ring volume 4
  gv_alert_type = 2, gv_power_onoff = 1, gv_quiet_mode_vib_mute = 1;
  const struct {
    u8 p[6];
    std::string want;
  } sound[] = {{{9, 2, 1, 2, 3, 0}, "\xEE\xA3\xAB"}, {{9, 2, 1, 1, 4, 0}, T(1105)}, {{9, 2, 1, 3, 0, 0}, ""},
               {{9, 2, 3, 0, 0, 0}, T(1108)},        {{9, 2, 7, 0, 0, 0}, T(1115)}};
  for (const auto& c : sound) {
    const u8 p[10] = {c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5]};
    GetDefaultMenuValue(1, p);
    EXPECT_EQ(std::string(v_DefaultDispText), c.want) << int(c.p[2]) << "/" << int(c.p[3]) << "/" << int(c.p[4]);
  }
  // Unset fields: the first text of each pair, no line without two lines.
  Word(0x0F05, 0), Word(0x0F06, 0);
  g_Blocks[0x0F7E][0] = 0, g_Setting37 = 0, gv_TextLanguage = 0;
  for (const auto& c : {std::make_pair(std::array<u8, 3>{9, 1, 4}, T(1234)),
                        std::make_pair(std::array<u8, 3>{9, 1, 9}, T(1292)),
                        std::make_pair(std::array<u8, 3>{9, 1, 3}, T(1218)),
                        std::make_pair(std::array<u8, 3>{9, 3, 6}, std::string())}) {
    const u8 p[10] = {c.first[0], c.first[1], c.first[2]};
    GetDefaultMenuValue(1, p);
    EXPECT_EQ(std::string(v_DefaultDispText), c.second) << int(c.first[2]);
  }
  {
    // One line: the ring volume entry is the third element.
    g_Sound[1] = 0;  // level 0
    const u8 p[10] = {9, 2, 1, 3};
    GetDefaultMenuValue(1, p);
    EXPECT_STREQ(v_DefaultDispText, "\xEE\xA3\xA7");
  }
  gv_alert_type = 0, gv_power_onoff = 0, gv_quiet_mode_vib_mute = 0;
  // In a call only the message counts show.
  gs_look.v_flag |= 1u << 2;
  const u8 p[10] = {9, 1, 4};
  GetDefaultMenuValue(1, p);
  EXPECT_STREQ(v_DefaultDispText, "");
  gs_look.v_flag = 0;
  g_Blocks.clear();
}

// Call timers and costs, message counters, display, sound and message
// settings: the values the entries of those menus show.
TEST_F(LookMenuTest, TimerCostDisplayAndSoundValues) {
  g_Blocks.clear();
  auto Word = [](u16 block, u8 index, u32 w) {
    auto& b = g_Blocks[block];
    for (int k = 0; k < 4; ++k) b[4 * index + k] = static_cast<u8>(w >> (24 - 8 * k));
  };
  Word(0x0F12, 0, 3725), Word(0x0F0E, 0, 60), Word(0x0F0C, 0, 5);  // line 1
  Word(0x0F13, 0, 59), Word(0x0F0F, 0, 7200), Word(0x0F0D, 0, 1);  // line 2
  Word(0x0F14, 0, 9);                                               // last call's units
  Word(0x0F05, 0, 3u << 21), Word(0x0F05, 1, 2u << 1), Word(0x0F05, 2, 1u << 28);
  Word(0x0F06, 0, 2u << 3);
  std::memcpy(g_Blocks[0x0F7C].data(), "my picture", 11);
  // Sound word: melody of line 1 3, of line 2 5, connection tone and minute
  // minder on, key-tone volume 3.
  const u32 sound = 3u << 26 | 5u << 20 | 1u << 12 | 1u << 9 | 3u << 5;
  for (int k = 0; k < 4; ++k) g_Sound[k] = static_cast<u8>(sound >> (24 - 8 * k));
  gv_AcmTotalCost = 42, gv_AcmMaxCost = 500;
  ga_SimPpu[0] = ga_SimPpu[1] = 0;
  gv_CurrencyType[0] = 0;
  gv_MainContrastLevel = 4, gv_MainControlContrastLevel = 2, gv_idletext = 1, gv_idletext_color = 2;
  gv_keytone_alert = 1;
  auto T = [](u16 id) { return std::string(lk_get_text(id) != nullptr ? lk_get_text(id) : ""); };
  const struct {
    std::array<u8, 6> p;
    std::string want;
  } cases[] = {
      {{2, 5, 1}, "01:02:05"},         {{2, 5, 2}, "00:01:00"},     {{2, 5, 4}, "00:01:05"},
      {{2, 5, 5}, ""},                 {{2, 5, 1, 1}, ""},          {{2, 6, 1}, "9"},
      {{2, 6, 2}, "42"},               {{2, 6, 3}, "500"},          {{2, 6, 4}, ""},
      {{5, 7, 1, 1}, "+3312345"},      {{5, 7, 1, 2}, T(1504)},     {{5, 7, 1, 3}, T(1508)},
      {{5, 7, 1, 4}, T(1345)},         {{5, 7, 1, 5}, T(1344)},     {{5, 7, 2, 1, 1}, T(2321)},
      {{5, 7, 2, 1, 2}, T(2339)},      {{5, 7, 2, 2, 1}, T(2355)},  {{5, 7, 2, 2, 5}, ""},
      {{9, 1, 1, 1, 3}, T(1284)},      {{9, 1, 1, 1, 4}, T(1182)},  {{9, 1, 1, 2, 1}, T(1198)},
      {{9, 1, 1, 2, 2}, T(1202)},      {{9, 1, 1, 3}, "4"},         {{9, 1, 1, 4}, "2"},
      {{9, 1, 1, 5}, T(3126)},         {{9, 1, 1, 3, 1}, ""},       {{9, 2, 1, 1}, T(1080)},
      {{9, 2, 2, 1, 1}, T(1259)},      {{9, 2, 2, 2, 3}, T(1280)},  {{9, 2, 4}, T(1117)},
      {{9, 2, 5, 1}, T(1112)},         {{9, 2, 5, 2}, "\xEE\xA3\xAA"}, {{9, 2, 6}, T(1117)},
      {{9, 2, 8}, T(1118)},
  };
  for (const auto& c : cases) {
    const u8 p[10] = {c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5]};
    GetDefaultMenuValue(1, p);
    EXPECT_EQ(std::string(v_DefaultDispText), c.want)
        << int(c.p[0]) << "/" << int(c.p[1]) << "/" << int(c.p[2]) << "/" << int(c.p[3]) << "/" << int(c.p[4]);
  }
  auto Value = [](std::initializer_list<u8> v) {
    u8 p[10] = {};
    std::copy(v.begin(), v.end(), p);
    GetDefaultMenuValue(1, p);
    return std::string(v_DefaultDispText);
  };
  // Wallpaper: built-in by its text, media box by the picture's name, the
  // file by its stored name.
  gv_wallpaper = 2;
  EXPECT_EQ(Value({9, 1, 1, 1, 1}), T(1177));
  EXPECT_EQ(Value({9, 1, 1, 1, 2}), "");
  gv_wallpaper = 7;
  EXPECT_EQ(Value({9, 1, 1, 1, 1}), "");
  EXPECT_EQ(Value({9, 1, 1, 1, 2}), "beach.jpg");
  gv_wallpaper = 51;
  EXPECT_EQ(Value({9, 1, 1, 1, 2}), "my picture");
  gv_wallpaper = 0;
  // Two lines: the line comes before the timer and the ring entry.
  Word(0x0F05, 0, 2u << 10);
  EXPECT_EQ(Value({2, 5, 2, 1}), "00:00:59");
  EXPECT_EQ(Value({2, 5, 2, 4}), "02:00:01");
  EXPECT_EQ(Value({2, 5, 1}), "");
  EXPECT_EQ(Value({9, 2, 1, 2, 1}), T(1082));
  // A usable price shows the cost in the currency; the price per unit its currency.
  ga_SimPpu[0] = 0x01, ga_SimPpu[1] = 0x00;  // 16 a unit
  std::strcpy(gv_CurrencyType, "EUR");
  EXPECT_EQ(Value({2, 6, 2}).find("EUR"), 0u);
  EXPECT_EQ(Value({2, 6, 6}), "16 EUR");
  ga_SimPpu[0] = ga_SimPpu[1] = 0;
  gv_CurrencyType[0] = 0;
  g_Blocks.clear();
  std::memset(g_Sound, 0, sizeof g_Sound);
}

// The values come by the menu the entry is on, not by its main item's
// number: a menu laid out otherwise (the phonebook, the phone settings)
// shows none of the values of the paths it shares; the call log and the
// messages, wherever they stand, show theirs; a deeper menu's row wins over
// a level left from another main item; menus on no row keep the paths.
TEST_F(LookMenuTest, ValuesByTheMenuTheEntryIsOn) {
  g_Blocks.clear();
  g_Blocks[0x1C01][14] = 1;  // call list 1: one in use
  g_Blocks[0x0F12] = {};
  g_Blocks[0x0F12][2] = 3725 >> 8, g_Blocks[0x0F12][3] = 3725 & 0xFF;  // the last call's time
  enum : u16 { CITY_CODE = 2800, TIMERS = 68 };
  const struct {
    std::array<u16, 4> menus;  // first texts of levels 0 to 3
    std::array<u8, 5> p;
    const char* want;
  } cases[] = {
      {{0, dirflow::TX_FIND_NAME, CITY_CODE, 0}, {2, 5, 1}, ""},     // Phonebook > Information
      {{0, dirflow::TX_FIND_NAME, 0, 0}, {2, 2}, ""},                  // Phonebook > FDN list
      {{0, 0, TX_SET_PHONE_MENU, 0}, {9, 1, 3}, ""},                   // Phone settings > Offline mode
      {{0, 0, TX_SET_DISPLAY_MENU, 0}, {8, 1, 4, 1}, ""},              // Display and sound
      {{0, 0, AOC_CALL_LOG_MENU, 0}, {1, 1, 1}, "1"},                  // Call log > Missed calls
      {{0, dirflow::TX_FIND_NAME, AOC_CALL_LOG_MENU, 0}, {1, 1, 1}, "1"},
      {{0, 0, AOC_CALL_LOG_MENU, TIMERS}, {1, 1, 5, 1}, "01:02:05"},  // Call log > Call time > Last call
      {{0, 0, TX_SMS_CREATE, 0}, {5, 1, 2}, "12"},                     // Messages > Inbox
      {{0, 0, TX_SMS_CREATE, 0}, {5, 1, 3}, "4"},                      // Messages > Outbox
      {{0, 0, TX_SMS_CREATE, 0}, {5, 1, 1}, ""},                       // Messages > Create
      {{0, 0, 0, 0}, {2, 1}, "1"},                                     // no row: the path itself
      {{0, 0, 0, 0}, {2, 5, 1}, "01:02:05"},
  };
  for (const auto& c : cases) {
    for (u8 l = 0; l < 4; ++l) MenuAttrib2[0][l] = c.menus[l];
    u8 p[10] = {};
    std::copy(c.p.begin(), c.p.end(), p);
    GetDefaultMenuValue(1, p);
    EXPECT_EQ(std::string(v_DefaultDispText), c.want)
        << c.menus[1] << "/" << c.menus[2] << "/" << c.menus[3] << ": " << int(p[0]) << "/" << int(p[1]) << "/"
        << int(p[2]) << "/" << int(p[3]);
  }
  std::memset(MenuAttrib2, 0, sizeof MenuAttrib2);
  g_Blocks.clear();
}

// The message write style under the messaging menus' families and in a
// call's write screen (the Chinese input modes have no size entry); the
// multimedia boxes' counts; the MMS server profile in use by its name, or
// "Profile n" without one.
TEST_F(LookMenuTest, WriteStyleMultimediaCountsAndServerProfileValues) {
  auto T = [](u16 id) { return std::string(lk_get_text(id) != nullptr ? lk_get_text(id) : ""); };
  auto Value = [](u8 family, std::initializer_list<u8> v) {
    u8 p[10] = {};
    std::copy(v.begin(), v.end(), p);
    GetDefaultMenuValue(family, p);
    return std::string(v_DefaultDispText);
  };
  gv_BnxWriteStyleSize = 1, gv_BnxWriteStyleMode = 2, gv_BnxWriteStyleBold = 1, gv_BnxWriteStyleItalic = 0,
  gv_BnxWriteStyleAlignment = 1, gv_BnxInputMode = 0;
  struct Case {
    u8 entry, input;
    u16 text;
  };
  for (const Case& c : {Case{1, 0, 1590}, Case{2, 0, 1593}, Case{3, 0, 1345}, Case{4, 0, 1344}, Case{5, 0, 1595},
                        Case{1, 7, 1593}, Case{2, 7, 1595}}) {
    gv_BnxInputMode = c.input;
    for (u8 family : {3, 4}) EXPECT_EQ(Value(family, {5, 1, 1, 1, 2, c.entry}), T(c.text)) << int(c.entry) << " " << int(c.input);
  }
  gv_BnxInputMode = 0;
  EXPECT_EQ(Value(3, {5, 1, 1, 1, 3, 1}), "") << "another entry than the style";
  EXPECT_EQ(Value(0, {5, 1, 1, 1, 2, 1}), "") << "family 0 only in a call";
  gs_look.v_flag |= FL_INCALL;
  EXPECT_EQ(Value(0, {5, 1, 1, 2, 2, 3}), T(1345));
  EXPECT_EQ(Value(0, {5, 1, 1, 3, 2, 3}), "");
  EXPECT_EQ(Value(3, {5, 1, 1, 1, 2, 3}), "") << "in a call only family 2 shows other values";
  gs_look.v_flag &= ~FL_INCALL;
  // The multimedia boxes' counts on their own entries.
  gs_NumberInMsgBox = {7, 2, 0, 12, 9};
  EXPECT_EQ(Value(1, {5, 2, 2}), "7");
  EXPECT_EQ(Value(1, {5, 2, 3}), "2");
  EXPECT_EQ(Value(1, {5, 2, 4}), "0");
  EXPECT_EQ(Value(1, {5, 2, 5}), "12");
  EXPECT_EQ(Value(1, {5, 2, 6}), "");
  EXPECT_EQ(Value(1, {5, 2, 2, 1}), "") << "not below the entry";
  gs_NumberInMsgBox = {};
  // The server profile: stored server 15 % 3 = 0, profile 5.
  g_ProfileNames.clear();
  EXPECT_EQ(Value(1, {5, 7, 2, 3, 1}), T(2002) + " 1");
  g_ProfileNames[5] = "Operator MMS";
  EXPECT_EQ(Value(1, {5, 7, 2, 3, 1}), "Operator MMS");
  EXPECT_EQ(Value(1, {5, 7, 2, 3, 2}), "");
  g_ProfileNames.clear();
}

// ---------------------------------------------------------------- long lists

TEST_F(LookMenuTest, LongListCursorAndMoves) {
  LongList_t l{};
  const Position_t p{0, 21, 128, 90};
  lk_PutLongList(&l, LONGLIST_MBOX_IMAGE, nullptr, 12, 40, 0);
  EXPECT_EQ(l.CurList, 11);
  lk_SetLongListExtInfo(&l, &p, KCP_FRAMESTYLE_NONE, KDX_SCROLLBAR_BAR);
  lk_SetLongList(&l);
  EXPECT_EQ(l.nbDspList, 5);
  EXPECT_EQ(l.FirstDspList, 7);
  EXPECT_EQ(l.ListPos.x, 16);
  l.CurList = 0, l.FirstDspList = 0;
  EXPECT_EQ(lk_LongListMove(&l, LK_KEY_UP), LK_KEY_UP);
  EXPECT_EQ(l.CurList, 11);
  EXPECT_EQ(l.FirstDspList, 7);
  EXPECT_EQ(gv_ImageListIndex, 11);  // the kind keeps its cursor
  EXPECT_EQ(MboxImageFirstDspList, 7);
  EXPECT_EQ(lk_LongListMove(&l, LK_KEY_VOL_DOWN), LK_KEY_VOL_DOWN);
  EXPECT_EQ(l.CurList, 0);
  EXPECT_EQ(l.FirstDspList, 0);
  for (int i = 0; i < 5; ++i) lk_LongListMove(&l, LK_KEY_DOWN);
  EXPECT_EQ(l.CurList, 5);
  EXPECT_EQ(l.FirstDspList, 1);
  EXPECT_EQ(lk_LongListMove(&l, 7), 0);
}

// Only the current row is a text object: the others are read from the box
// for each drawing; a current name wider than its row slides on strip 16
// (7 pixels less beside a message icon) and stops when the cursor leaves it.
TEST_F(LookMenuTest, LongListKeepsTheCurrentRowAndSlidesIt) {
  g_Outbox.clear();
  for (int i = 0; i < 12; ++i) g_Outbox.push_back("name" + std::to_string(i));
  g_Outbox[3] = "A sender whose name is far too long for the row";
  const u32 timer = lk_TimerId(TIMER_LIST_TEXT_SLIDING);
  LongList_t l{};
  const Position_t p{0, 21, 128, 90};
  lk_PutLongList(&l, LONGLIST_SMS_INBOX, &g_Outbox, 12, 2, 0);
  lk_SetLongListExtInfo(&l, &p, KCP_FRAMESTYLE_NONE, KDX_SCROLLBAR_BAR);
  lk_SetLongList(&l);
  ASSERT_NE(l.DspData.textinfo.data, nullptr);
  EXPECT_STREQ(l.DspData.textinfo.data, "name2");
  EXPECT_EQ(l.DspData.textinfo.nb_lines, 1);
  EXPECT_EQ(l.TextSlidingWidth, 0u);
  EXPECT_EQ(RtkTimerExtractValue(timer), 0u);
  g_Outbox[2] = "renamed";  // the kept row is not read again
  g_NameReads = 0;
  for (u8& f : l.stObj) f = 1;
  lk_DisplayLongList(&l);
  EXPECT_EQ(g_NameReads, 4) << "five rows, the current one kept";
  EXPECT_STREQ(l.DspData.textinfo.data, "name2");

  ASSERT_EQ(lk_LongListMove(&l, LK_KEY_DOWN), LK_KEY_DOWN);
  EXPECT_STREQ(l.DspData.textinfo.data, g_Outbox[3].c_str());
  char cut[151];
  std::snprintf(cut, sizeof cut, "%s", g_Outbox[3].c_str());
  const u16 w = lk_CutForSliding(cut, sizeof cut);
  ASSERT_GT(w, l.ListPos.w + 20);
  EXPECT_EQ(l.TextSlidingWidth, w - l.ListPos.w + 2 - 7);
  EXPECT_GT(RtkTimerExtractValue(timer), 0u);
  lk_DisplayLongList(&l);
  EXPECT_EQ(l.TextSlidingPos.y, 21 + 18 * 3 + 1);
  EXPECT_EQ(l.TextSlidingPos.x, 23 + 2);
  EXPECT_EQ(lk_LongListSlideStep(&l, false), 109u) << "turns at the start";
  EXPECT_EQ(lk_LongListSlideStep(&l, false), 8u);
  EXPECT_EQ(l.TextSlidingCount, 1u);
  EXPECT_EQ(lk_LongListSlideStep(&l, true), 0u) << "no value";

  ASSERT_EQ(lk_LongListMove(&l, LK_KEY_DOWN), LK_KEY_DOWN);
  EXPECT_STREQ(l.DspData.textinfo.data, "name4");
  EXPECT_EQ(l.TextSlidingWidth, 0u);
  EXPECT_EQ(l.TextSlidingCount, 0u);
  EXPECT_EQ(RtkTimerExtractValue(timer), 0u);
  // The display's invalidations queue messages here: count the row's block.
  const u32 held = BlocksInUse();
  lk_PutLongList(&l, LONGLIST_SMS_INBOX, &g_Outbox, 3, 0, 0);  // the old contents let go
  EXPECT_EQ(BlocksInUse(), held - 1);
  lk_SetLongList(&l);
  EXPECT_EQ(BlocksInUse(), held);
  lk_DestroyLongList(&l);
  EXPECT_EQ(BlocksInUse(), held - 1);
  EXPECT_EQ(l.DspData.textinfo.data, nullptr);
}

// The current row's value box: below the row, above it when below would
// pass the list; its right end at the list's.
TEST_F(LookMenuTest, LongListValueBoxBelowOrAbove) {
  ValueMainColor = 0x2222, ListNormalColor = 0x4444;
  struct Case {
    u16 cur;
    int fillTop;  // first row of the box's fill
  };
  for (const Case& c : {Case{0, 21 + 16 + 1}, Case{2, 21 + 36 + 16 + 1}, Case{4, 21 + 72 - 18 + 1}}) {
    LongList_t l{};
    const Position_t p{0, 21, 128, 90};
    lk_PutLongList(&l, LONGLIST_MBOX_VOICE, nullptr, 5, c.cur, 0);
    lk_SetLongListExtInfo(&l, &p, KCP_FRAMESTYLE_NONE, KDX_SCROLLBAR_BAR);
    lk_SetLongList(&l);
    char* v = static_cast<char*>(RtkGetMemory(8));
    std::strcpy(v, "12 KB");
    l.ValueData.textinfo.data = v;
    for (u8& f : l.stObj) f = 1;
    lk_DisplayLongList(&l);
    const int x = l.ListPos.x + l.ListPos.w - 5;
    int top = -1;
    for (int y = 21; y < 128 && top < 0; ++y)
      if (vScreenMem[y * 128 + x] == 0x2222) top = y;
    EXPECT_EQ(top, c.fillTop) << c.cur;
    lk_DestroyLongList(&l);
    EXPECT_EQ(l.ValueData.textinfo.data, nullptr);
  }
}

// The check-box forms: marks from the list's own bytes, or from the message
// box (the check-all form's "all" row first, the outbox from its newest
// entry), each drawn at its row's end; the normal form has none.
TEST_F(LookMenuTest, LongListCheckBoxFormsMarkTheirRows) {
  u8 marks[3] = {1, 0, 1};
  struct Case {
    u8 type, form;
    u8* state;
    u8 all;
    u16 icons[4];  // rows 0-2, then past the list
  };
  gv_NbOutboxList = 3;
  for (const Case& c : {Case{LONGLIST_MBOX_VOICE, LONGLIST_FORM_NORMAL, marks, 0, {0, 0, 0, 0}},
                        Case{LONGLIST_MBOX_VOICE, LONGLIST_FORM_CHECKBOX, marks, 0, {27, 28, 27, 0}},
                        Case{LONGLIST_MBOX_VOICE, LONGLIST_FORM_CHECKBOX, nullptr, 0, {28, 28, 28, 0}},
                        Case{LONGLIST_SMS_INBOX, LONGLIST_FORM_CHECKBOX, nullptr, 0, {28, 27, 28, 0}},
                        Case{LONGLIST_SMS_INBOX, LONGLIST_FORM_CHECKBOX_ALL, nullptr, 1, {27, 28, 27, 0}},
                        Case{LONGLIST_SMS_INBOX, LONGLIST_FORM_CHECKBOX_ALL, nullptr, 0, {28, 28, 27, 0}},
                        Case{LONGLIST_SMS_OUTBOX, LONGLIST_FORM_CHECKBOX, nullptr, 0, {28, 28, 27, 0}}}) {
    LongList_t l{};
    lk_PutLongList(&l, c.type, nullptr, 3, 0, 0);
    l.LongListForm = c.form, l.checkState = c.state;
    gv_CheckAllState = c.all;
    for (u16 i = 0; i < 4; ++i)
      EXPECT_EQ(lk_GetLongListCheckState(&l, i), c.icons[i]) << int(c.type) << " form " << int(c.form) << " row " << i;
  }
  gv_CheckAllState = 0, gv_NbOutboxList = 0;
  // Drawn: the rows' ends differ by their marks, and stay background without a form.
  ListNormalColor = 0x4444;
  auto end = [](const LongList_t& l, u16 row) {
    std::vector<u16> px;
    const int x0 = l.IndexPos.x + l.IndexPos.w + l.ListPos.w - 16, y0 = l.ListPos.y + 18 * row;
    for (int y = y0; y < y0 + 16; ++y)
      for (int x = x0; x < x0 + 16; ++x) px.push_back(vScreenMem[y * 128 + x]);
    return px;
  };
  for (u8 form : {LONGLIST_FORM_NORMAL, LONGLIST_FORM_CHECKBOX}) {
    LongList_t l{};
    const Position_t p{0, 21, 128, 90};
    lk_PutLongList(&l, LONGLIST_MBOX_VOICE, nullptr, 3, 0, 0);
    lk_SetLongListExtInfo(&l, &p, KCP_FRAMESTYLE_NONE, KDX_SCROLLBAR_BAR);
    l.LongListForm = form, l.checkState = marks;
    lk_SetLongList(&l);
    for (u8& f : l.stObj) f = 1;
    lk_DisplayLongList(&l);
    const std::vector<u16> on = end(l, 2), off = end(l, 1);
    if (form == LONGLIST_FORM_NORMAL) {
      EXPECT_EQ(std::count(off.begin(), off.end(), u16{0x4444}), 256) << "no mark without a form";
      EXPECT_EQ(on, off);
    } else {
      EXPECT_NE(on, off) << "checked and unchecked marks";
      EXPECT_LT(std::count(off.begin(), off.end(), u16{0x4444}), 256);
      EXPECT_EQ(lk_LongListTextWidth(&l), l.ListPos.w - 18) << "the text ends before the mark";
    }
    lk_DestroyLongList(&l);
  }
}

// Names of the image and sound lists whose files the flash file system
// marks protected are written in green.
namespace {
// The flash file system's rig with the media folders.
bool BootFiles() {
  if (!ffsr_Boot()) return false;
  RtkInitSem(22, 1, 1);  // the file library's
  gfl00_01Initialisations();
  TFFS_100TFFSInitBaseDir();
  Rtk8_InitTimers(a_TimDescTable);
  for (u8 t = 1; t < RTK_NB_TASK; ++t) RtkInitMailBox(t);
  rtktest_RouteProcesses();
  return true;
}
}  // namespace

TEST(LongListProtected, ProtectedMediaNamesAreGreen) {
  ASSERT_TRUE(BootFiles());
  const u16 sunset[] = {'s', 'u', 'n', 's', 'e', 't', '.', 'j', 'p', 'g', 0};
  ASSERT_EQ(mmscommon0_0TFSCreateFile(DIR_MMS_MMSIMAGE, sunset, "img", 3), TFS_SUCCESS);
  const u16 waltz[] = {'w', 'a', 'l', 't', 'z', 0};
  ASSERT_EQ(mmscommon0_0TFSCreateFile(DIR_MMS_MMSSOUND, waltz, "snd", 3), TFS_SUCCESS);
  LongList_t l{};
  struct Case {
    u8 type;
    const char* name;
    bool protectedName;
  };
  for (const Case& c : {Case{LONGLIST_MBOX_IMAGE, "sunset.jpg", false}, Case{LONGLIST_MBOX_MELODY, "waltz", false}}) {
    l.LongListType = c.type;
    EXPECT_EQ(lk_LongListItemProtected(&l, c.name), c.protectedName) << c.name;
  }
  ASSERT_EQ(mmscommon0_50TFSSetFileAttr(DIR_MMS_MMSIMAGE, sunset, FM_DRM), TFS_SUCCESS);
  ASSERT_EQ(mmscommon0_50TFSSetFileAttr(DIR_MMS_MMSSOUND, waltz, FM_DRM), TFS_SUCCESS);
  for (const Case& c : {Case{LONGLIST_MBOX_IMAGE, "sunset.jpg", true}, Case{LONGLIST_MMS_IMAGE, "sunset.jpg", true},
                        Case{LONGLIST_MBOX_MELODY, "waltz", true}, Case{LONGLIST_DIR_MGN_MELODY, "waltz", true},
                        Case{LONGLIST_MBOX_MELODY, "sunset.jpg", false}, Case{LONGLIST_MBOX_IMAGE, "waltz", false},
                        Case{LONGLIST_SMS_INBOX, "sunset.jpg", false}, Case{LONGLIST_MBOX_VOICE, "waltz", false}}) {
    l.LongListType = c.type;
    EXPECT_EQ(lk_LongListItemProtected(&l, c.name), c.protectedName) << int(c.type) << " " << c.name;
  }
  // Row 0 of the media box's pictures is "sunset.jpg": green on a row not highlighted.
  ListNormalColor = 0x4444;
  const Position_t p{0, 21, 128, 90};
  lk_PutLongList(&l, LONGLIST_MBOX_IMAGE, nullptr, 3, 1, 0);
  lk_SetLongListExtInfo(&l, &p, KCP_FRAMESTYLE_NONE, KDX_SCROLLBAR_BAR);
  lk_SetLongList(&l);
  for (u8& f : l.stObj) f = 1;
  lk_DisplayLongList(&l);
  int green = 0;
  for (int y = 22; y < 38; ++y)
    for (int x = 18; x < 124; ++x) green += vScreenMem[y * 128 + x] == 0x07E0;
  EXPECT_GT(green, 20);
  lk_DestroyLongList(&l);
  ffsr_Shutdown();
}

// The multimedia lists' rows from their folders: each file's name, its size
// as the current row's value, the page's picture marked; nothing past the
// counts or for a file that cannot be read.
TEST(LongListFiles, MultimediaRowsTakeNamesSizesAndIconsFromTheirFolders) {
  ASSERT_TRUE(BootFiles());
  static u8 data[3000];
  const u16 a[] = {'a', '.', 'j', 'p', 'g', 0}, b[] = {'b', '.', 'g', 'i', 'f', 0}, tune[] = {'t', 'u', 'n', 'e', 0},
            memo[] = {'m', 'e', 'm', 'o', 0};
  ASSERT_EQ(mmscommon0_0TFSCreateFile(DIR_MMS_MMSIMAGE, a, data, 100), TFS_SUCCESS);
  ASSERT_EQ(mmscommon0_0TFSCreateFile(DIR_MMS_MMSIMAGE, b, data, 3000), TFS_SUCCESS);
  ASSERT_EQ(mmscommon0_0TFSCreateFile(DIR_MMS_MMSSOUND, tune, data, 2048), TFS_SUCCESS);
  ASSERT_EQ(mmscommon0_0TFSCreateFile(DIR_MMS_VOICE, memo, data, 1500), TFS_SUCCESS);
  gv_ApplicationIdImage = DIR_MMS_MMSIMAGE;
  gv_MmsPictureMaxData = 2, gv_NbMMSMelody = 1, gv_NbMMSVoice = 1;
  struct Case {
    u8 type;
    u16 index;
    const char *text, *value;  // nullptr: none
    u16 icon;
  };
  for (const Case& c : {Case{LONGLIST_MMS_IMAGE, 0, "a.jpg", "1 KB", 26},
                        Case{LONGLIST_MMS_IMAGE, 1, "b.gif", "3 KB", 26}, Case{LONGLIST_MMS_IMAGE, 2, nullptr, nullptr, 26},
                        Case{LONGLIST_MMS_MELODY, 0, "tune", "2 KB", 26}, Case{LONGLIST_MMS_MELODY, 1, nullptr, nullptr, 26},
                        Case{LONGLIST_MMS_VOICE, 0, "memo", "2 KB", 24}, Case{LONGLIST_MMS_VOICE, 1, nullptr, nullptr, 24}}) {
    // The screen reads its folder's table before it shows the list.
    const u8 dir = c.type == LONGLIST_MMS_IMAGE ? DIR_MMS_MMSIMAGE : c.type == LONGLIST_MMS_MELODY ? DIR_MMS_MMSSOUND
                                                                                                  : DIR_MMS_VOICE;
    ASSERT_EQ(mmscommon0_32TFSReadDir(dir, 1), TFS_SUCCESS);
    LongList_t l{};
    lk_PutLongList(&l, c.type, nullptr, 3, 0, 0);
    for (bool value : {false, true}) {
      char* t = value ? lk_GetLongListValueItem(&l, c.index) : lk_GetLongListStrItem(&l, c.index);
      const char* want = value ? c.value : c.text;
      EXPECT_EQ(t == nullptr ? std::string("(none)") : std::string(t), want == nullptr ? "(none)" : want)
          << int(c.type) << " " << c.index << (value ? " value" : " text");
      if (t != nullptr) RtkReleaseMemory(t);
    }
    EXPECT_EQ(lk_GetLongListIndexItem(&l, c.index), c.icon) << int(c.type) << " " << c.index;
    EXPECT_EQ(lk_GetLongListValueItem(&l, 3), nullptr) << "past the list";
  }
  // The page's picture from this folder is marked in use.
  t_MmsEditPage page{};
  t_MmsEditBasePage base{};
  base.p_Page = &page;
  page.s_Picture.v_IsStored = true, page.s_Picture.v_ApplicationId = DIR_MMS_MMSIMAGE, page.s_Picture.v_ItemID = 1;
  gp_MmsEditPage = &base;
  ASSERT_EQ(mmscommon0_32TFSReadDir(DIR_MMS_MMSIMAGE, 1), TFS_SUCCESS);
  LongList_t l{};
  lk_PutLongList(&l, LONGLIST_MMS_IMAGE, nullptr, 2, 1, 0);
  EXPECT_EQ(lk_GetLongListIndexItem(&l, 1), 25);
  EXPECT_EQ(lk_GetLongListIndexItem(&l, 0), 26);
  page.s_Picture.v_ApplicationId = DIR_MMS_CAMERA_IMAGE;
  EXPECT_EQ(lk_GetLongListIndexItem(&l, 1), 26) << "another folder's picture";
  gp_MmsEditPage = nullptr;
  // The current row keeps its size as its value object.
  const Position_t p{0, 21, 128, 90};
  lk_SetLongListExtInfo(&l, &p, KCP_FRAMESTYLE_NONE, KDX_SCROLLBAR_BAR);
  lk_SetLongList(&l);
  ASSERT_NE(l.ValueData.textinfo.data, nullptr);
  EXPECT_STREQ(l.ValueData.textinfo.data, "3 KB");
  lk_DestroyLongList(&l);
  gv_MmsPictureMaxData = 0, gv_NbMMSMelody = 0, gv_NbMMSVoice = 0;
  ffsr_Shutdown();
}

TEST_F(LookMenuTest, OutboxShowsTheNewestFirst) {
  g_Outbox = {"oldest", "middle", "newest"};
  gv_NbOutboxList = 3;
  LongList_t l{};
  lk_PutLongList(&l, LONGLIST_SMS_OUTBOX, nullptr, 3, 0, 0);
  for (u16 i = 0; i < 3; ++i) {
    char* s = lk_GetLongListStrItem(&l, i);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s), g_Outbox[2 - i]);
    RtkReleaseMemory(s);
  }
  EXPECT_EQ(lk_GetLongListStrItem(&l, 3), nullptr);
  // Row icons come from the box in the same order.
  EXPECT_EQ(lk_GetLongListIndexItem(&l, 0), 112);
  EXPECT_EQ(lk_GetLongListIndexItem(&l, 2), 110);
  EXPECT_EQ(lk_GetLongListIndexItem(&l, 3), 0);
}

// Rows and icons of each kind: the stores' names (an empty one is no row)
// and icons; kinds without a store show icon 24 and no text.
TEST_F(LookMenuTest, LongListRowsAndIconsByKind) {
  struct Case {
    u8 type;
    u16 index;
    const char* text;  // nullptr: none
    u16 icon;
  };
  for (const Case& c : {Case{LONGLIST_SMS_INBOX, 3, nullptr, 103}, Case{LONGLIST_MBOX_IMAGE, 0, "sunset.jpg", 60},
                        Case{LONGLIST_MBOX_IMAGE, 1, nullptr, 61}, Case{LONGLIST_MBOX_MELODY, 0, nullptr, 70},
                        Case{LONGLIST_MBOX_MELODY, 1, "waltz", 71}, Case{LONGLIST_MBOX_VOICE, 2, "memo", 80},
                        Case{LONGLIST_CB_CHANNEL, 0, nullptr, 24}, Case{LONGLIST_NORMAL_POINTER, 1, nullptr, 24}}) {
    LongList_t l{};
    lk_PutLongList(&l, c.type, nullptr, 5, 0, 0);
    char* s = lk_GetLongListStrItem(&l, c.index);
    EXPECT_EQ(s == nullptr ? std::string("(none)") : std::string(s), c.text == nullptr ? "(none)" : c.text)
        << int(c.type);
    if (s != nullptr) RtkReleaseMemory(s);
    EXPECT_EQ(lk_GetLongListIndexItem(&l, c.index), c.icon) << int(c.type);
    EXPECT_EQ(lk_GetLongListIndexItem(&l, 5), 0) << "past the list";
  }
}

TEST_F(LookMenuTest, SmsLoadRanges) {
  struct Case {
    u16 total, cur, nb;
    bool ok;
    u16 s, e;
  };
  for (const Case& c : {Case{20, 17, 5, true, 15, 19}, Case{20, 8, 5, true, 4, 8}, Case{20, 2, 5, true, 0, 4},
                        Case{3, 1, 5, true, 0, 2}, Case{20, 17, 7, false, 0, 0}, Case{20, 20, 5, false, 0, 0}}) {
    u16 s = 0, e = 0;
    EXPECT_EQ(lk_GetSmsListSearchIndex(c.total, c.cur, c.nb, &s, &e), c.ok) << c.total << " " << c.cur;
    if (c.ok) {
      EXPECT_EQ(std::make_pair(s, e), std::make_pair(c.s, c.e)) << c.total << " " << c.cur;
    }
  }
  EXPECT_FALSE(lk_GetSmsListSearchIndex(20, 1, 5, nullptr, nullptr));
  LongList_t l{};
  l.nbList = 12, l.nbDspList = 5, l.CurList = 0, l.FirstDspList = 0;
  u16 s, e;
  EXPECT_TRUE(SmsListUpDown(&l, LK_KEY_UP, &s, &e));
  EXPECT_EQ(std::make_pair(s, e), std::make_pair(u16{7}, u16{11}));
  l.CurList = 4;
  EXPECT_TRUE(SmsListUpDown(&l, LK_KEY_DOWN, &s, &e));
  EXPECT_EQ(std::make_pair(s, e), std::make_pair(u16{5}, u16{5}));
  l.CurList = 2;
  EXPECT_FALSE(SmsListUpDown(&l, LK_KEY_DOWN, &s, &e));
}

}  // namespace
