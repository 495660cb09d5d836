// Menu tables, level set-up and return, page and grid moves.
#include "lk5menu.h"

#include <cstdio>
#include <cstring>

#include "din3gd.h"
#include "dsc0mmi.h"
#include "lk4int.h"
#include "lk8nav.h"
#include "st.h"
#include "trace.h"

// Keeps, for each menu level, the highlighted position and the attributes the menu was set up
// with, in one set for idle and one for use during a call. MenuSetting fills a level's row, loads
// the item texts and makes the level current; ReturnMenuNew replays a stored row to come back to
// it. The scroll functions then move the position over MaxItemMenu items, so a menu has to be set
// up before they run. List and sub-list moves step past items that lk2_menu_CSPcheck refuses,
// while the grid moves do not ask it.
u8 MenuId[LK_MENU_SETS][LK_MENU_LEVELS], ScrollDspIndex[LK_MENU_SETS][LK_MENU_LEVELS],
    MenuStartId[LK_MENU_SETS][LK_MENU_LEVELS], MaxItem[LK_MENU_SETS][LK_MENU_LEVELS],
    MenuAttrib1[LK_MENU_SETS][LK_MENU_LEVELS];
// MenuAttrib2 holds the id of the first item text, MenuAttrib3 the item count, MenuAttrib4 the
// level in its low four bits plus the MENU_ flags, and MenuAttrib5 the start item.
u16 MenuAttrib2[LK_MENU_SETS][LK_MENU_LEVELS], MenuAttrib3[LK_MENU_SETS][LK_MENU_LEVELS],
    MenuAttrib4[LK_MENU_SETS][LK_MENU_LEVELS], MenuAttrib41[LK_MENU_SETS][LK_MENU_LEVELS],
    MenuAttrib5[LK_MENU_SETS][LK_MENU_LEVELS], NumberCtrl[LK_MENU_SETS][LK_MENU_LEVELS];
char TitleText[LK_MENU_SETS][LK_MENU_LEVELS][LK_MENU_TEXT];
u8 ga_MenuFromParent[LK_MENU_SETS][LK_MENU_LEVELS], ga_MenuTitleGiven[LK_MENU_SETS][LK_MENU_LEVELS];
// One table serves both sets and every level, so setting up another menu overwrites the texts;
// coming back to a menu has to load them again.
char MenuString[LK_MENU_STRINGS][LK_MENU_TEXT];
u8 PreviousMenu, MaxItemMenu, gv_ReturnedDynMenuFlag, gv_SmsTransferWithChoice;

namespace {
enum : u8 { ENTRY_RETURN = 3, START_FRESH = 1, START_RETURN = 3, LAST_LEVEL = 10, GRID_SECOND = 9 };

void DevFail(int vp_Line, int vp_Code) {
  // The file name is a fixed text and callers pass constants, so the traced number identifies the
  // call and is not a position in this source.
  if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "DevFail : %s(%d : %d)", "lk_submodule.c", vp_Line, vp_Code);
}

// Bytes of s that fit in n, ending on a whole UTF-8 character.
size_t CutUtf8(const char* s, size_t n) {
  // Looking at one byte more than n tells a text of exactly n bytes, which fits whole, from a
  // longer one.
  size_t l = strnlen(s, n + 1);
  if (l <= n) return l;
  // Backs up while the first byte left out is a continuation byte. With n = 2 and the bytes 61 C3
  // A9, s[2] is A9, so the cut moves to 1 and the two-byte character is dropped whole.
  l = n;
  while (l > 0 && (static_cast<u8>(s[l]) & 0xC0) == 0x80) --l;
  return l;
}

// CurrentMenu can hold a level past the tables (MenuSetting accepts up to 15), so such a level
// falls back to row 0.
u8 Level() { return CurrentMenu < LK_MENU_LEVELS ? CurrentMenu : 0; }

enum : u8 { ENTRY_MENU = 5, STK_TITLE_BYTES = 16, STK_MENU_OWNER = SG_ORG };
enum : u16 { DYN_ITEM_PX = 384, TXT_STK_MENU_FIRST = 696, TXT_STK_DEFAULT = 1923 };

u16 Width(const char* s) {
  return static_cast<u16>(kreGetTextWidth(KRE_FONTSIZE_16, KRE_FONTSTYLE_NORMAL, reinterpret_cast<const u8*>(s), 0, 0));
}

// A text of d wider than vp_Px cut to the whole characters that leave room
// for "..." within vp_Px, followed by "...".
void FitWithDots(char* d, size_t vp_Size, u16 vp_Px) {
  if (Width(d) < vp_Px) return;
  const u16 room = static_cast<u16>(vp_Px - Width("..."));
  // The bytes of the whole characters that fit.
  size_t b = kreGetEnableNbChar(room, KRE_FONTSIZE_16, KRE_FONTSTYLE_NORMAL, reinterpret_cast<const u8*>(d));
  // The dots and the terminator take 4 bytes: in a 151-byte buffer at most 147 bytes of text may
  // stay in front of them.
  if (b + 4 > vp_Size) b = CutUtf8(d, vp_Size - 4);
  std::memcpy(d + b, "...", 4);
}

// Item i of a dynamic menu: the list item's name (150 bytes at most) cut to
// 384 pixels; empty for other entry types.
void DynamicItem(char* d, u16 i, u8 vp_EntryType) {
  const t_LookList* l = gp_CurMenuList;
  // Returning here leaves d as MenuSetting cleared it, which is what makes the item empty.
  if (vp_EntryType != ENTRY_MENU || i >= l->v_NumberOfItems || l->v_ListItems == nullptr) return;
  const char* t = l->v_ListItems[i].v_ItemName;
  if (t == nullptr) return;
  // No terminator is copied; the text ends because MenuSetting zeroed all 151 bytes and at most
  // 150 are written.
  std::memcpy(d, t, CutUtf8(t, LK_MENU_TEXT - 1));
  FitWithDots(d, LK_MENU_TEXT, DYN_ITEM_PX);
}

// Repeats a move until the item it reaches is offered; after a full turn
// without one the highlight stays where it was.
template <typename Step>
void MoveToOffered(Step step) {
  const u8 s = lk_MenuSet(), l = Level();
  const u8 id = MenuId[s][l], line = ScrollDspIndex[s][l];
  // MaxItemMenu steps are one full turn, which bounds the loop when no item is offered.
  for (u16 n = 0; n < MaxItemMenu; ++n) {
    step(MenuId[s][l], ScrollDspIndex[s][l]);
    if (lk2_menu_CSPcheck(static_cast<u8>(MenuId[s][l] + ScrollDspIndex[s][l] + 1))) return;
  }
  MenuId[s][l] = id, ScrollDspIndex[s][l] = line;
}
}  // namespace

u8 lk_MenuSet() { return CheckInCallState() ? 1 : 0; }

const char* lk_MenuItemText(u16 vp_Item) { return vp_Item < LK_MENU_STRINGS ? MenuString[vp_Item] : ""; }

void CopyMenuTextTitle(const char* Text, u16 vp_Level) {
  if (vp_Level == 0 || vp_Level >= LK_MENU_LEVELS || Text == nullptr) return;
  char* t = TitleText[lk_MenuSet()][vp_Level];
  const size_t n = CutUtf8(Text, LK_MENU_TITLE_CUT);
  std::memcpy(t, Text, n);
  t[n] = 0;
  // A byte left at the cut means the title was shortened. 140 bytes, the dots and the terminator
  // make 144, within the 151 of a title.
  if (Text[n] != 0) std::strcat(t, "...");
  ga_MenuTitleGiven[lk_MenuSet()][vp_Level] = 1;
}

void CopyMenuTextList(const char* Text, u16 vp_Level, u16 NumofIndex) {
  // The level is only tested for 0; the text goes to the shared string table whatever the level.
  if (vp_Level == 0 || NumofIndex >= LK_MENU_STRINGS || Text == nullptr) return;
  const size_t n = CutUtf8(Text, LK_MENU_COPY_CUT);
  std::memcpy(MenuString[NumofIndex], Text, n);
  MenuString[NumofIndex][n] = 0;
}

void MenuSetting(u8 v_attrib1, u16 v_attrib2, u16 v_attrib3, u16 v_attrib4, u16 v_attrib5, u8 p_EntryType) {
  const u8 s = lk_MenuSet(), l = static_cast<u8>(v_attrib4 & MENU_LEVEL_MASK);
  const bool dynamic = gp_CurMenuList != nullptr;
  // Must come before CurrentMenu is overwritten, as the test for how the level was reached
  // compares the two.
  PreviousMenu = CurrentMenu;
  MaxItemMenu = static_cast<u8>(v_attrib3);
  CurrentMenu = l;
  // The mask lets levels 11 to 15 through, which have no table row; for them just the current
  // level and item count change.
  if (l >= LK_MENU_LEVELS) return;
  MaxItem[s][l] = static_cast<u8>(v_attrib3);
  // Reached from a menu below (the one just below, or the grid straight to
  // a deeper level), or from no menu; a level set up again or come back to
  // from a deeper one keeps how it was reached.
  if (p_EntryType != ENTRY_RETURN && (PreviousMenu >= LK_MENU_LEVELS || PreviousMenu < l))
    ga_MenuFromParent[s][l] = l > 0 && PreviousMenu < l ? static_cast<u8>(PreviousMenu + 1) : 0;
  // Stored as passed in, before MaxItemMenu may be lowered below, so a replay by ReturnMenuNew
  // starts from the full count and does not lower it twice.
  MenuAttrib1[s][l] = v_attrib1, MenuAttrib2[s][l] = v_attrib2, MenuAttrib3[s][l] = v_attrib3;
  MenuAttrib4[s][l] = v_attrib4, MenuAttrib5[s][l] = v_attrib5;
  if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "MSIdx:0");
  if ((v_attrib4 & MENU_PICTURE) != 0 && !dynamic) {
    // A picture menu that ReturnMenuNew marked with START_RETURN keeps its highlight; otherwise it
    // begins at the start item.
    if (MenuStartId[s][l] != START_RETURN) MenuId[s][l] = static_cast<u8>(v_attrib5);
    return;
  }
  // Without any AOC menu the last item of this menu is dropped.
  if (v_attrib1 == 11 && v_attrib2 == 62 && get_aoc_number_of_menu() == 0 && MaxItemMenu > 0) --MaxItemMenu;
  // With either flag set, the strings already in the table, such as those from CopyMenuTextList,
  // are left alone.
  if ((v_attrib4 & (MENU_OWN_STRINGS | MENU_OWN_STRINGS2)) == 0) {
    // Only the loading is capped at 80; MaxItemMenu keeps the larger count and lk_MenuItemText
    // gives an empty text for the rest.
    const u16 n = MaxItemMenu < LK_MENU_STRINGS ? u16{MaxItemMenu} : u16{LK_MENU_STRINGS};
    for (u16 i = 0; i < n; ++i) {
      char* d = MenuString[i];
      std::memset(d, 0, LK_MENU_TEXT);
      if (dynamic) {
        DynamicItem(d, i, p_EntryType);
        continue;
      }
      // Item texts have consecutive ids: with v_attrib2 = 62, item 3 reads text 65.
      const char* t = GetString(0, static_cast<u16>(v_attrib2 + i));
      if (t == nullptr) t = "";
      // The toolkit's menu title as the tenth item of its menu.
      if (v_attrib1 == STK_MENU_OWNER && v_attrib2 == TXT_STK_MENU_FIRST && MaxItemMenu == 10 && i == 9) {
        const char* st = ga_StPromptLabel[0] != 0 ? ga_StPromptLabel : GetString(0, TXT_STK_DEFAULT);
        if (st == nullptr) st = "";
        std::memcpy(d, st, CutUtf8(st, STK_TITLE_BYTES));
        continue;
      }
      const bool transfer = v_attrib1 == 8 && ((v_attrib2 == 1406 && i == 4) || (v_attrib2 == 1385 && i + 1 == n));
      const char* choice = !transfer                        ? nullptr
                           : gv_SmsTransferWithChoice == 1 ? GetString(0, 322)
                           : gv_SmsTransferWithChoice == 0 ? GetString(0, 323)
                                                           : nullptr;
      if (choice != nullptr) {
        // Holds 302 bytes, so a truncation by snprintf falls well beyond the 150 bytes kept, and
        // CutUtf8 alone decides where the item ends.
        char both[2 * LK_MENU_TEXT];
        std::snprintf(both, sizeof both, "%s %s", t, choice);
        std::memcpy(d, both, CutUtf8(both, LK_MENU_TEXT - 1));
      } else {
        std::memcpy(d, t, CutUtf8(t, LK_MENU_TEXT - 1));
      }
    }
  }
  // Start item 10 on level 0 is applied even to a dynamic menu being returned to; otherwise such a
  // menu keeps its position while gv_ReturnedDynMenuFlag is set.
  if (l == 0 && v_attrib5 == 10 && lk_GetMenuType() != MENU_PHONEBOOK)
    MenuId[s][0] = 10;
  else if (!(dynamic && gv_ReturnedDynMenuFlag != 0))
    MenuId[s][l] = static_cast<u8>(v_attrib5);
}

void ReturnMenuNew() {
  const u8 s = lk_MenuSet();
  if (CurrentMenu < LK_MENU_LEVELS) {
    const u8 l = CurrentMenu;
    // Done before MenuSetting, which replaces PreviousMenu.
    if (PreviousMenu < LK_MENU_LEVELS) MenuStartId[s][PreviousMenu] = 0;
    if (l == LAST_LEVEL) MenuStartId[s][LAST_LEVEL] = 0;
    // Makes the present position the start item, so the replay lands on it: a menu begun at 0 and
    // scrolled to 3 comes back at 3. ScrollDspIndex is not touched by MenuSetting, so the line
    // stays too.
    MenuAttrib5[s][l] = MenuId[s][l];
    MenuSetting(MenuAttrib1[s][l], MenuAttrib2[s][l], MenuAttrib3[s][l], MenuAttrib4[s][l], MenuAttrib5[s][l],
                ENTRY_RETURN);
    // The replay leaves PreviousMenu equal to the current level; this makes it look as if the user
    // came from one level deeper, with level 10 as the limit.
    PreviousMenu = CurrentMenu == LAST_LEVEL ? u8{LAST_LEVEL} : static_cast<u8>(CurrentMenu + 1);
    MenuStartId[s][CurrentMenu] = START_RETURN;
  } else {
    PreviousMenu = CurrentMenu;
  }
  gv_ReturnedDynMenuFlag = 1;
}

// ---------------------------------------------------------------- position records

void lk_ResetMenuPositions(bool vp_InCall, bool vp_Leave) {
  // The set comes from the caller and not from the call state, so either set can be reset at any
  // time.
  const u8 s = vp_InCall ? 1 : 0;
  std::memset(MenuId[s], 0, LK_MENU_LEVELS), std::memset(ScrollDspIndex[s], 0, LK_MENU_LEVELS);
  if (vp_Leave) {
    std::memset(MenuStartId[s], START_FRESH, LK_MENU_LEVELS);
    // Only the pointer is dropped here; with it null, the next MenuSetting loads texts by id.
    gp_CurMenuList = nullptr;
  } else {
    std::memset(MainSubScrollDspIndex[s], 0, LK_MENU_LEVELS), std::memset(MainSubMenuId[s], 0, LK_MENU_LEVELS);
  }
}

void lk_ResetMainMenuPosition() {
  const u8 s = lk_MenuSet();
  MenuId[s][0] = 0, ScrollDspIndex[s][0] = 0, MenuStartId[s][0] = START_FRESH;
}

void lk_SetMenuStartId(u8 vp_Level, u8 vp_Value) {
  if (vp_Level < LK_MENU_LEVELS) MenuStartId[lk_MenuSet()][vp_Level] = vp_Value;
}

void lk_SetCurrentMenuIndex(u8 vp_Level, u8 vp_ClearLevel) {
  const u8 s = lk_MenuSet();
  // A clear level past the tables, such as the 0xFF passed by lk_ReturnToMainMenu, clears nothing.
  if (vp_ClearLevel < LK_MENU_LEVELS && vp_ClearLevel != vp_Level)
    MenuId[s][vp_ClearLevel] = 0, ScrollDspIndex[s][vp_ClearLevel] = 0;
  CurrentMenu = vp_Level;
}

bool lk_ReturnToMainMenu() {
  t_me& rl_Me = gs_look.s_me;
  t_MenuStack& rl_Stack = rl_Me.s_MenuStack;
  if (rl_Stack.v_Index == 0 || rl_Stack.a_Mcc[0] == nullptr) return false;
  // Keeps the bottom entry as the only one on the stack.
  rl_Stack.v_Index = 1;
  rl_Me.p_mcc = rl_Stack.a_Mcc[0];
  rl_Me.p_List = rl_Stack.a_List[0];
  // The list and the level must both be in place before ReturnMenuNew, which picks the table row
  // by CurrentMenu and whose MenuSetting tests the list.
  gp_CurMenuList = rl_Stack.a_List[0];
  lk_SetCurrentMenuIndex(rl_Stack.CurrentMenuIndex[0], 0xFF);
  ReturnMenuNew();
  return true;
}

void ScrollUp() {
  if (MaxItemMenu == 0) return;
  MoveToOffered([](u8& id, u8& line) {
    if (MaxItemMenu < LK_MENU_PAGE) {
      id = 0;
      line = line == 0 ? static_cast<u8>(MaxItemMenu - 1) : static_cast<u8>(line - 1);
    } else if (line > 0) {
      --line;
    } else if (id > 0) {
      --id;
    } else {
      id = static_cast<u8>(MaxItemMenu - LK_MENU_PAGE), line = static_cast<u8>(LK_MENU_PAGE - 1);
    }
  });
}

void ScrollDown() {
  if (MaxItemMenu == 0) {
    DevFail(1205, 0);
    return;
  }
  MoveToOffered([](u8& id, u8& line) {
    ++line;
    if (MaxItemMenu < LK_MENU_PAGE) {
      id = 0, line = static_cast<u8>(line % MaxItemMenu);
    } else if (line > LK_MENU_PAGE - 1) {
      id = static_cast<u8>((id + 1) % MaxItemMenu), line = static_cast<u8>(LK_MENU_PAGE - 1);
      if (id == MaxItemMenu - 4) id = 0, line = 0;
    }
  });
}

// ---- main-menu grid: MenuId[set][0] is the highlighted item

namespace {
// Traces a grid move on a wrong level or an empty menu; false when there
// is nothing to move over.
bool GridCheck(int vp_Line) {
  if (CurrentMenu != 0) DevFail(vp_Line, 0);
  if (MaxItemMenu == 0) {
    DevFail(vp_Line, 1);
    return false;
  }
  return true;
}
}  // namespace

void MainMenuScrollUp() {
  if (!GridCheck(1301)) return;
  u8& i = MenuId[lk_MenuSet()][0];
  const u8 m = MaxItemMenu;
  // The grid has three columns, and leaving the top row goes to the bottom of the column to the
  // left. With 9 items, 5 goes to 2, 1 to 6, 2 to 7, and 0 to the last item, 8.
  i = i == 0 ? static_cast<u8>(m - 1) : i <= 2 ? static_cast<u8>(i + m - 4) : static_cast<u8>(i - 3);
}

void MainMenuScrollDown() {
  if (!GridCheck(1342)) return;
  u8& i = MenuId[lk_MenuSet()][0];
  const u8 m = MaxItemMenu;
  if (i >= m - 1) {
    i = 0;
  } else {
    i = static_cast<u8>(i + 3);
    // The reverse of the upward move: below the bottom row comes the top of the next column. With
    // 9 items, 6 becomes 9 and then 1, and 7 becomes 2.
    if (i > m - 1) i = static_cast<u8>(i + 1 - m);
  }
}

void MainMenuScrollLeft() {
  if (!GridCheck(1383)) return;
  u8& i = MenuId[lk_MenuSet()][0];
  i = i == 0 ? static_cast<u8>(MaxItemMenu - 1) : static_cast<u8>(i - 1);
}

void MainMenuScrollRight() {
  if (!GridCheck(1410)) return;
  u8& i = MenuId[lk_MenuSet()][0];
  i = i >= MaxItemMenu - 1 ? 0 : static_cast<u8>(i + 1);
}

// From a submenu of level 1: the neighbouring main item.
void MainMenuScrollLeftOnSecond() {
  // MaxItemMenu counts the submenu's items at this point, so the wrap uses the fixed nine items of
  // the grid.
  u8& i = MenuId[lk_MenuSet()][0];
  i = i == 0 || i >= GRID_SECOND ? static_cast<u8>(GRID_SECOND - 1) : static_cast<u8>(i - 1);
}

void MainMenuScrollRightOnSecond() {
  u8& i = MenuId[lk_MenuSet()][0];
  i = i >= GRID_SECOND - 1 ? 0 : static_cast<u8>(i + 1);
}

// ---------------------------------------------------------------- phonebook-type main screen

namespace {
enum : u8 { SUB_LINES = 3 };

// Repeats a sub-list move of main item m until its sub item is offered;
// after a full turn the highlight stays.
template <typename Step>
void SubMoveToOffered(u8 m, Step step) {
  const u8 s = lk_MenuSet(), S = MaxItemMainSub[s][m];
  u8& first = MainSubMenuId[s][m];
  u8& line = MainSubScrollDspIndex[s][m];
  const u8 f0 = first, l0 = line;
  for (u16 n = 0; n < S; ++n) {
    step(first, line, S);
    if (lk2_menu_CSPcheck(static_cast<u8>((first + line) % S + 1))) return;
  }
  first = f0, line = l0;
}

void SubUp(u8& first, u8& line, u8 S) {
  if (S <= SUB_LINES) {
    first = 0, line = line == 0 ? static_cast<u8>(S - 1) : static_cast<u8>(line - 1);
  } else if (line > 0) {
    --line;
  } else if (first > 0) {
    --first;
  } else {
    first = static_cast<u8>(S - SUB_LINES), line = SUB_LINES - 1;
  }
}

void SubDown(u8& first, u8& line, u8 S) {
  if (S <= SUB_LINES) {
    first = 0, line = static_cast<u8>((line + 1) % S);
  } else if (line < SUB_LINES - 1) {
    ++line;
  } else if (first + SUB_LINES < S) {
    ++first;
  } else {
    first = 0, line = 0;
  }
}

u8 Main() { return MenuId[lk_MenuSet()][0]; }
// A main item past the table counts as having no sub items, so the moves return before indexing
// with it.
u8 SubCount(u8 m) { return m < LK_MAIN_ITEMS ? MaxItemMainSub[lk_MenuSet()][m] : 0; }

// A new main item: its sub-list from the top, one step down when its first
// entry is refused.
void EnterMain(u8 m) {
  const u8 s = lk_MenuSet();
  MenuId[s][0] = m;
  ScrollDspIndex[s][0] = 0;
  if (m >= LK_MAIN_ITEMS) return;
  MainSubMenuId[s][m] = MainSubScrollDspIndex[s][m] = 0;
  // SubMoveToOffered steps before it checks, so the first entry has to be checked here. If no
  // entry is offered the highlight stays at the top.
  if (SubCount(m) != 0 && !lk2_menu_CSPcheck(1)) SubMoveToOffered(m, SubDown);
}
}  // namespace

void ScrollUpPhonebookMainSubMenu() {
  const u8 m = Main();
  if (SubCount(m) == 0) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, LK_GD_PB_UP_EMPTY);
    return;
  }
  SubMoveToOffered(m, SubUp);
}

void ScrollDownPhonebookMainSubMenu() {
  const u8 m = Main();
  if (SubCount(m) == 0) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, LK_GD_PB_DOWN_EMPTY);
    return;
  }
  SubMoveToOffered(m, SubDown);
}

void ScrollLeftPhonebookMainSubMenu() {
  if (MaxItemMenu == 0) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, LK_GD_PB_LEFT_EMPTY);
    return;
  }
  const u8 m = Main();
  // A main item beyond the current count is treated like the first one and goes to the last.
  EnterMain(m == 0 || m >= MaxItemMenu ? static_cast<u8>(MaxItemMenu - 1) : static_cast<u8>(m - 1));
}

void ScrollRightPhonebookMainMenu() {
  if (MaxItemMenu == 0) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, LK_GD_PB_RIGHT_EMPTY);
    return;
  }
  const u8 m = static_cast<u8>((Main() + 1) % MaxItemMenu);
  // Checked before EnterMain, so a neighbour without sub items is reported and the highlight stays
  // on the present main item.
  if (SubCount(m) == 0) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, LK_GD_PB_RIGHT_SUB_EMPTY);
    return;
  }
  EnterMain(m);
}
