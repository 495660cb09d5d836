// Menu and navigation instructions: the menu level set-up, the item
// strings, the navigation start and its draws, the navigation wait with its
// keys, the one-line items and the jumps.
#include "lk8nav.h"

#include <cstdio>
#include <cstring>

#include "din3gd.h"
#include "lk4int.h"
#include "lk7anim.h"
#include "lk9int.h"
#include "lk9scripts.h"
#include "melody.h"
#include "rtke.h"
#include "sms.h"
#include "trace.h"

// Indexed by menu set (see Set()) and main item. The sub-list's selection is the first visible row
// in MainSubMenuId plus the line in MainSubScrollDspIndex; MaxItemMainSub holds its length.
u8 MainSubScrollDspIndex[LK_MENU_SETS][LK_MAIN_ITEMS], MainSubMenuId[LK_MENU_SETS][LK_MAIN_ITEMS],
    MaxItemMainSub[LK_MENU_SETS][LK_MAIN_ITEMS];
// One character per item, shown in front of its text. FillUpMenuString reads it right after
// calling the item's task function.
u8 ga_MenuIndexImage[LK_MENU_STRINGS];
// Row of the marked value in a setting list, or the selected row of a dynamic list; SettingDraw
// opens the cursor on it.
u8 OnPosition;
// The list behind a dynamic menu. lk8_MccMenu sets it to null for a static one, and code here uses
// that to tell the two apart.
t_LookList* gp_CurMenuList;
u8 gv_SetSelectedItem, gv_StSelectedItem, gv_StDefaultMainMenu_offset, gv_StDefaultMainMenu_base;
// While DirectMenuActiveId is 1, a digit in the phonebook-type main menu picks a main item; at 0
// it picks a row of the highlighted item's sub-list.
u8 DirectMenuActiveId, MainMenuTimerId, IdleStart;
u8 gv_ActiveMenu_WaitingEvent_ArrivalFlag;
// Good for one key: the first key that passes the filter clears it, whether or not it was the lock
// key.
u8 gv_CheckKeypadLock;
u8 gv_IgnoreLongPress_Aftershort;

namespace {

enum : u8 { OK_TONE = 56, ERR_TONE = 80 };
enum : u16 { PREVIEW_FLAGS = 0x7100, DIGIT_SELECT = 0x0040, KEEP_NUMBER = 0x0800, SKIN_BITS = 0xF000 };
enum : u8 { SLOT_SETTINGS = 10, SLOT_TOOLKIT = 12, LEAVE_MENUS = 255 };
// Values of MenuStartId: first entry, and the two kinds of return. The draw functions set it to 0
// afterwards, which makes the next draw a redraw within the menu.
enum : u8 { START_FRESH = 1, START_RETURN = 3, START_RETURN_PREVIEW = 4 };

void Next(t_me* pp_Me) { ++pp_Me->p_mcc; }
void Stop(u8 vp_Timer) { RtkStopTimer(lk_TimerId(vp_Timer)); }
void StopMenuTimers() {
  // TIMER_USER_DELAY, TIMER_ICON and the watchdog are not in this set; callers that need them
  // stopped do so themselves.
  for (u8 t : {TIMER_DMENU, TIMER_DISP, TIMER_DEFAULT, TIMER_ANIMATION, TIMER_TITLE_SLIDING}) Stop(t);
}
void Trace(const char* pp_Text, int a = 0, int b = 0) {
  if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, pp_Text, a, b);
}
void DevFail(int vp_Line, int vp_Serial) { Trace("DevFail : lk8_mcc_acc.c(%d : %d)", vp_Line, vp_Serial); }

// Index of the menu set: 1 during a call, 0 otherwise. Each set keeps its own cursor positions.
u8 Set() { return (gs_look.v_flag & FL_INCALL) != 0 ? 1 : 0; }
// CurrentMenu is 255 after the menus were left, so it has to be brought into range before it
// indexes the level tables.
u8 Lvl() { return CurrentMenu < LK_MENU_LEVELS ? CurrentMenu : 0; }

// These tests depend on the numeric order of the instruction codes: inserting a code inside a
// range changes what counts as an item.
bool IsGraphic(u8 op) { return op >= MCC_NAVIGSA && op <= MCC_ENAVIGEA; }
bool IsDynamic(u8 op) { return op >= MCC_NAVIGSD && op <= MCC_INAVIGSD; }
bool IsSetting(u8 op) { return (op >= MCC_ENAVIGSA && op <= MCC_ENAVIGEA) || op == MCC_ENAVIGSD; }
// The graphic families alone have a start form. Plain and dynamic blocks are bounded by the
// neighbouring instruction not being an item.
bool IsStartItem(u8 op) { return op == MCC_NAVIGSA || op == MCC_INAVIGSA || op == MCC_ENAVIGSA; }
bool IsEndItem(u8 op) {
  return op == MCC_NAVIGE || op == MCC_ENAVIGE || op == MCC_NAVIGEA || op == MCC_INAVIGEA || op == MCC_ENAVIGEA;
}
bool IsOneLine(u8 op) { return (op >= MCC_NAVIG && op <= MCC_NAVIGE) || (op >= MCC_ENAVIG && op <= MCC_ENAVIGE); }
bool IsItem(u8 op) { return IsGraphic(op) || IsDynamic(op) || IsOneLine(op); }
bool IsPreview() { return (MenuAttrib4[Set()][Lvl()] & PREVIEW_FLAGS) != 0; }

// An item without text is a place holder that the navigation steps over.
bool EmptyText(const t_mcc* pp_Mcc) {
  const char* t = lk_get_text(pp_Mcc->v_attrib5);
  return t == nullptr || *t == 0;
}

// The start item of the block holding pp_Mcc (the item itself when the
// block has no start form before it).
const t_mcc* StartItem(const t_mcc* pp_Mcc) {
  while (!IsStartItem(pp_Mcc->v_ctrl_code) && IsItem((pp_Mcc - 1)->v_ctrl_code)) --pp_Mcc;
  return pp_Mcc;
}
const t_mcc* EndItem(const t_mcc* pp_Mcc) {
  while (!IsEndItem(pp_Mcc->v_ctrl_code) && IsItem((pp_Mcc + 1)->v_ctrl_code)) ++pp_Mcc;
  return pp_Mcc;
}
// vp_N items forward, at most to the end item.
const t_mcc* Forward(const t_mcc* pp_Mcc, u16 vp_N) {
  // Counts items with empty text too. Asking for 9 from the first of four items ends on the
  // fourth.
  for (u16 i = 0; i < vp_N && !IsEndItem(pp_Mcc->v_ctrl_code) && IsItem((pp_Mcc + 1)->v_ctrl_code); ++i) ++pp_Mcc;
  return pp_Mcc;
}
// The nearest non-empty item before / after, wrapping over the block; the
// item itself when it is the only one.
const t_mcc* PrevItem(const t_mcc* pp_Mcc) {
  const t_mcc *s = StartItem(pp_Mcc), *e = EndItem(pp_Mcc), *p = pp_Mcc;
  // Tests the condition after the step, so the walk leaves the item first and ends at the latest
  // when it has come round to it again. That keeps a block of empty items from looping for ever.
  do p = p == s ? e : p - 1;
  while (p != pp_Mcc && EmptyText(p));
  return p;
}
const t_mcc* NextItem(const t_mcc* pp_Mcc) {
  const t_mcc *s = StartItem(pp_Mcc), *e = EndItem(pp_Mcc), *p = pp_Mcc;
  // The mirror of PrevItem: after the end item it continues at the start item.
  do p = p == e ? s : p + 1;
  while (p != pp_Mcc && EmptyText(p));
  return p;
}
// The refresh marker before the block's items, null when there is none.
const t_mcc* Indicator(const t_mcc* pp_Item) {
  // Walks back over the items to the instruction ahead of them, so it gives a useful answer just
  // when it is called on an item.
  const t_mcc* p = pp_Item;
  while (IsItem(p->v_ctrl_code)) --p;
  return p->v_ctrl_code == MCC_DYNMENU_INDICATOR ? p : nullptr;
}

u8 Highlight() {
  const u8 s = Set(), l = Lvl();
  return MaxItemMenu == 0 ? 0 : static_cast<u8>((MenuId[s][l] + ScrollDspIndex[s][l]) % MaxItemMenu);
}

void ItemPrintf(u8 vp_Index, const char* pp_Format, char vp_C, const char* pp_Text) {
  char b[2 * LK_MENU_TEXT];
  // A vp_C of 0 selects the formats without a leading character, so the format and vp_C must fit
  // together.
  if (vp_C != 0)
    std::snprintf(b, sizeof b, pp_Format, vp_C, pp_Text);
  else
    std::snprintf(b, sizeof b, pp_Format, pp_Text);
  char* d = MenuString[vp_Index];
  std::memset(d, 0, LK_MENU_TEXT);
  size_t n = std::strlen(b);
  if (n > LK_MENU_TEXT - 1) {
    // b[n] is the first byte dropped. If it is a UTF-8 continuation byte, n goes back to the lead
    // byte, so a character is left out whole and not cut in half.
    n = LK_MENU_TEXT - 1;
    while (n > 0 && (static_cast<u8>(b[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(d, b, n);
}

// Item strings the menu instruction builds: image lists, setting lists.
void FillUpMenuString(t_me* pp_Me, u16 vp_Count) {
  const t_mcc* pl_Menu = pp_Me->p_mcc;
  const u16 a4 = pl_Menu->v_attrib4;
  const bool vl_Image = (a4 & MENU_PICTURE) != 0;
  // Strings are built for picture menus, and for menus that have the first own-strings flag
  // without the second. For others the table is left alone.
  if (!vl_Image && ((a4 & MENU_OWN_STRINGS) == 0 || (a4 & MENU_OWN_STRINGS2) != 0)) return;
  if (gp_CurMenuList != nullptr) {
    if (vl_Image) return;
    for (u16 i = 0; i < vp_Count; ++i) {
      // There is no bound check here: lk8_MccMenu took vp_Count from this same list and refused
      // more than LK_MENU_STRINGS.
      const t_LookListItem& it = gp_CurMenuList->v_ListItems[i];
      ItemPrintf(static_cast<u8>(i), "%c %s", it.v_Marked != 0 ? '*' : ' ',
                 it.v_ItemName != nullptr ? it.v_ItemName : "");
    }
    return;
  }
  // Without a marked value the setting list opens on its first row.
  if (!vl_Image) OnPosition = 0;
  u16 i = 0;
  // i advances just for items that produce a string, so the strings stay packed even when other
  // item kinds stand between them.
  for (const t_mcc* p = pl_Menu + 1; i < vp_Count && IsItem(p->v_ctrl_code); ++p) {
    const u8 op = p->v_ctrl_code;
    const char* t = lk_get_text(p->v_attrib5);
    if (t == nullptr) t = "";
    if (vl_Image && op >= MCC_INAVIGSA && op <= MCC_INAVIGEA) {
      std::memset(MenuString[i], 0, LK_MENU_TEXT);
      // The item's function runs with p_mcc on its own item; the menu instruction is put back
      // after the loop.
      pp_Me->p_mcc = p;
      // The slot number is range-checked before it indexes the table, and a slot without a
      // function is skipped. The index character is read after this call.
      if (p->v_attrib1 < SG_NB && task_func_tab[p->v_attrib1] != nullptr) task_func_tab[p->v_attrib1](p);
      char b[LK_MENU_TEXT];
      std::snprintf(b, sizeof b, "%c %s", static_cast<char>(ga_MenuIndexImage[i]), t);
      ItemPrintf(static_cast<u8>(i), "%s", 0, b);
      ++i;
    } else if (!vl_Image && IsSetting(op)) {
      pp_Me->p_mcc = p;
      const if_func f = p->v_attrib1 < SG_NB ? if_func_tab[p->v_attrib1] : nullptr;
      // The item's condition function tells whether its value is the current one. If several say
      // yes, the last one gets the cursor.
      const bool on = f != nullptr && f(s_mes.v_Inparam, p);
      ItemPrintf(static_cast<u8>(i), on ? "* %s" : "  %s", 0, t);
      // The cursor opens on the marked value, whatever the list's length.
      if (on) OnPosition = static_cast<u8>(i);
      ++i;
    }
  }
  pp_Me->p_mcc = pl_Menu;
}

void SubMenuTitle() {
  const u8 s = Set(), l = Lvl();
  char b[152];
  // With this flag, or on the main level, the title kept for the level is used as it is.
  if ((MenuAttrib4[s][l] & 0x0200) != 0 || l == 0) {
    std::snprintf(b, sizeof b, "%s", TitleText[s][l]);
  } else if (ga_MenuFromParent[s][l] == 0) {
    // No menu led here (started from idle or another screen): the level
    // below holds another menu's item, so only a title the script gave.
    std::snprintf(b, sizeof b, "%s", ga_MenuTitleGiven[s][l] != 0 ? TitleText[s][l] : "");
  } else {
    // The item of the menu that led here.
    const u8 p = static_cast<u8>(ga_MenuFromParent[s][l] - 1);
    const char* t = lk_get_text(static_cast<u16>(MenuAttrib2[s][p] + MenuId[s][p] + ScrollDspIndex[s][p]));
    std::snprintf(b, sizeof b, "%s", t != nullptr ? t : "");
  }
  DrawTitle(b, TITLE_FILLBOX1, 0);
}

void SkipRefused() {
  // lk2_menu_CSPcheck counts items from 1, hence the + 1. The empty-menu test keeps a menu without
  // rows from being checked or scrolled.
  if (MaxItemMenu != 0 && !lk2_menu_CSPcheck(static_cast<u8>(Highlight() + 1))) ScrollDown();
}

void AlertPreview(const t_mcc* pp_Mcc, u8 vp_Pos) {
  // Just the settings slot has alert-type lists; v_attrib2 tells which of the three sounds its
  // sample.
  if (pp_Mcc->v_attrib1 != SLOT_SETTINGS) return;
  if (pp_Mcc->v_attrib2 == 32) MelodyOrVib_InRingtoneAlertTypeMenu(vp_Pos);
  if (pp_Mcc->v_attrib2 == 51) MelodyOrVib_InSMSAlertTypeMenu(vp_Pos);
  if (pp_Mcc->v_attrib2 == 11) MelodyOrVib_InMMSAlertTypeMenu(vp_Pos);
}

// Leaves the menu past its block, after an empty dynamic list.
u16 LeaveEmptyDynamic(t_me* pp_Me, u32 vp_Code) {
  generate_key_tone(ERR_TONE);
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code);
  StopMenuTimers();
  // A dynamic menu is a single instruction, so one step leaves it. A static block must first be
  // run to its end item, or the script would land on the next item.
  if (!IsDynamic(pp_Me->p_mcc->v_ctrl_code)) pp_Me->p_mcc = EndItem(pp_Me->p_mcc);
  Next(pp_Me);
  return 0;
}

void MainDraw(t_me* pp_Me) {
  const u8 s = Set();
  const u8 st = MenuStartId[s][0];
  // The item is found from the block's start and p_mcc stays where it is; MenuId alone holds the
  // main menu's position.
  const t_mcc* pl_Item = Forward(StartItem(pp_Me->p_mcc), MenuId[s][0]);
  const bool vl_Phonebook = lk_GetMenuType() == MENU_PHONEBOOK;
  // The highlighted item's picture: in the grid the frame of its place (the
  // items' numbers skip 6, so theirs would light another cell); in the
  // phonebook type its animation id, or its place + 1.
  MainMenuTimerId = !vl_Phonebook || pl_Item->v_attrib2 == 0 ? static_cast<u8>(MenuId[s][0] + 1)
                                                             : static_cast<u8>(pl_Item->v_attrib2);
  // Under the highlighted picture: the grid's nine pictures (the menu
  // background at its place), or above the phonebook type's strip the
  // list background; no earlier picture stays around the new one.
  if (vl_Phonebook) {
    FillBoxColorInvalid(0, 21, 128, 60, ListNormalColor);
  } else {
    // Loads the icon globals that the next call passes on, so no other icon may be looked up
    // between the two.
    lk_GetIconInfo(ICON_MENU_BACKGROUND);
    lk4_8GraphicWindow(0, Ix_pos, Iy_pos, Iwidth, Iheight, Isize, Ibit_size, Iversion, IGraphic, 0, 0);
  }
  lk_ShowMenuAnimation(MainMenuTimerId);
  DrawMainTitleBG();
  MainMenuTitle();
  if (vl_Phonebook) {
    MainScreen();
    SoftkeyDisplayInvalid(22, 45, 44);
    DisplayMenuNumberAndValue(0);
    // Started on the first entry of the phonebook type alone; a return or a redraw does not start
    // it.
    if (st == START_FRESH) RtkStartTimer(lk_TimerId(TIMER_DMENU), LK_MMI_TASK, 44, RTK_TIMER_ONE_SHOT, 1);
  } else {
    FillBoxColorInvalid(0, 111, 128, 17, SoftColor);
    SoftkeyDisplayInvalid(22, 45, 44);
  }
  lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
  // Entering or coming back makes digits address the main items again, until a move clears the
  // flag.
  if (st == START_FRESH || st == START_RETURN || st == START_RETURN_PREVIEW) DirectMenuActiveId = 1;
  MenuStartId[s][0] = 0;
}

// Draws a plain or picture list; false when an empty call-log list was left.
bool ListDraw(t_me* pp_Me) {
  const u8 s = Set(), l = Lvl(), op = pp_Me->p_mcc->v_ctrl_code;
  const u8 st = MenuStartId[s][l];
  // A start mark means the whole screen is new: title, rows and softkeys. Without one, the else
  // branch repaints the rows alone.
  if (st == START_FRESH || st == START_RETURN || st == START_RETURN_PREVIEW) {
    const bool vl_Return = st != START_FRESH;
    // The comma joins both steps under the one condition; keep them together when editing.
    if (!vl_Return) Stop(TIMER_DMENU), DirectMenuActiveId = 0;
    // The last call-log entry may have gone while another screen was open. p_mcc is then already
    // past the menu, and false tells lk8_MccNavigStart to stop drawing.
    if (vl_Return && lk_GetMenuType() == MENU_CALLLOG && MenuDisth_CallLog == 1 && MaxItemMenu == 0) {
      LeaveEmptyDynamic(pp_Me, LK_GD_CALLLOG_RETURN_EMPTY);
      return false;
    }
    SkipRefused();
    SubMenuTitle();
    DisplaySubMenu();
    // A first entry draws the softkeys when it stands on a start item or a dynamic menu. A return
    // can stand on a later item of the block, so the wider range is accepted.
    const bool vl_Soft = vl_Return ? (op >= MCC_NAVIGSA && op <= MCC_NAVIGEA) || op == MCC_NAVIGSD
                                   : op == MCC_NAVIGSA || op == MCC_NAVIGSD;
    if (vl_Soft) SoftkeyDisplayInvalid(22, 45, 44);
    DisplayMenuNumberAndValue(0);
    lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
    // While a refresh event is awaited, p_mcc follows the highlighted row so that it matches what
    // the screen shows.
    if (vl_Return && gv_ActiveMenu_WaitingEvent_StatusFlag != 0 && !IsDynamic(op) && MaxItemMenu != 0)
      pp_Me->p_mcc = Forward(pp_Me->p_mcc, Highlight());
  } else {
    SkipRefused();
    DisplaySubMenu();
    DisplayMenuNumberAndValue(0);
    lk4_9LcdInvalidate(0, 21, 128, 107, 0, 0);
  }
  // The start mark is used up, so the next draw of this level counts as a redraw.
  MenuStartId[s][l] = 0;
  return true;
}

void SettingDraw(t_me* pp_Me) {
  const u8 s = Set(), l = Lvl();
  const u8 st = MenuStartId[s][l];
  if (st == START_FRESH || st == START_RETURN || st == START_RETURN_PREVIEW) {
    if (st == START_FRESH) {
      if (MaxItemMenu < 6)
        MenuId[s][l] = 0, ScrollDspIndex[s][l] = OnPosition;
      else
        MenuId[s][l] = OnPosition, ScrollDspIndex[s][l] = 0;
      // Opening the list samples the value in force; later samples come from Move().
      AlertPreview(pp_Me->p_mcc, OnPosition);
    } else if (MaxItemMenu < 6) {
      MenuId[s][l] = 0;
    } else if (s == 0 && st == START_RETURN_PREVIEW && IsPreview()) {
      lk_StopAllMelodies();
    }
    SubMenuTitle();
    DisplaySubMenu();
    SoftkeyDisplayInvalid(22, 45, 44);
    DisplayMenuNumberAndValue(1);
    lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
  } else {
    SkipRefused();
    DisplaySubMenu();
    DisplayMenuNumberAndValue(1);
    lk4_9LcdInvalidate(0, 21, 128, 90, 0, 0);
  }
  MenuStartId[s][l] = 0;
}

void StopPreview() {
  // The pending delay is stopped before the sound, so that no sample starts after the list was
  // left.
  if (!IsPreview()) return;
  Stop(TIMER_USER_DELAY);
  lk_StopAllMelodies();
}

u16 Leave(t_me* pp_Me, u8 vp_Key) {
  const u8 op = pp_Me->p_mcc->v_ctrl_code;
  if (vp_Key == LK_K_END) {
    // The end key drops the remembered cursor positions. During a call just the call set is
    // cleared, so the idle menus keep theirs; otherwise both sets are, unless a stored state still
    // needs them.
    if (Set() == 1) {
      std::memset(MenuId[1], 0, LK_MENU_LEVELS), std::memset(ScrollDspIndex[1], 0, LK_MENU_LEVELS);
    } else if (lk6_IsStateStored(1, 228) < 2) {
      std::memset(MenuId, 0, sizeof MenuId), std::memset(ScrollDspIndex, 0, sizeof ScrollDspIndex);
    }
    // The message-memory-full icon.
    sms2_54UpdateLookFlag(0);
    sms2_57CtrlMsgIcon();
  }
  StopPreview();
  generate_key_tone(OK_TONE);
  StopMenuTimers();
  lk_Restore_LcdPattern();
  // Uses the code read at the start, before p_mcc moves. A static block is run to its end item so
  // that the step below leaves it entirely.
  if (!IsDynamic(op)) pp_Me->p_mcc = EndItem(pp_Me->p_mcc);
  Next(pp_Me);
  return 0;
}

// Writes the menu-stack entry of the selection and goes to its link.
u16 Open(t_me* pp_Me, const t_mcc* pp_Item) {
  // An item without a link does nothing; the menu stays and waits.
  if (pp_Item->p_link == nullptr) return 1;
  t_MenuStack& k = pp_Me->s_MenuStack;
  // A full stack refuses to open the item. Going on would write past the stack's arrays and lose
  // the way back.
  if (k.v_Index >= LK_MENU_STACK) {
    DevFail(__LINE__, k.v_Index);
    return 1;
  }
  const u8 i = k.v_Index;
  const t_mcc* pl_Marker = Indicator(pp_Item);
  if (IsDynamic(pp_Item->v_ctrl_code) && pl_Marker != nullptr) {
    // For a dynamic item the refresh marker is stored instead of the item, so that coming back
    // goes through the marker. The list is kept along with it.
    k.a_Mcc[i] = pl_Marker, k.a_State[i] = MCC_DYNMENU_INDICATOR, k.a_List[i] = gp_CurMenuList;
    gv_ReturnedDynMenuFlag = 0;
  } else {
    k.a_List[i] = nullptr;
    if (gv_ActiveMenu_WaitingEvent_StatusFlag != 0 && gv_ActiveMenu_WaitingEvent_ArrivalFlag != 0 &&
        pl_Marker != nullptr) {
      // A refresh event arrived while the menu was open: a static item also returns through the
      // marker, and the event counts as handled.
      k.a_Mcc[i] = pl_Marker, k.a_State[i] = MCC_DYNMENU_INDICATOR;
      gv_ActiveMenu_WaitingEvent_StatusFlag = 0, gv_ActiveMenu_WaitingEvent_ArrivalFlag = 0;
    } else {
      k.a_Mcc[i] = pp_Item, k.a_State[i] = static_cast<u8>(pp_Me->v_State);
    }
  }
  // The level is stored with the entry, because the cursor tables are indexed by it.
  k.CurrentMenuIndex[i] = CurrentMenu;
  // During a toolkit session the entry is written but not counted, so the next Open() writes over
  // it.
  if ((gs_look.v_flag & LK_FLAG_STK_SESSION) == 0) ++k.v_Index;
  pp_Me->p_mcc = pp_Item->p_link;
  return 0;
}

// Positions the page on item (1-based, after the offset) of a submenu.
void PageOn(u8 vp_Index) {
  const u8 s = Set(), l = Lvl();
  if (MaxItemMenu > LK_MENU_PAGE) {
    if (vp_Index < LK_MENU_PAGE)
      MenuId[s][l] = 0, ScrollDspIndex[s][l] = vp_Index;
    else
      ScrollDspIndex[s][l] = 4, MenuId[s][l] = static_cast<u8>(vp_Index - 4);
  } else {
    MenuId[s][l] = 0, ScrollDspIndex[s][l] = vp_Index;
  }
}

// A digit on the phonebook-type main menu picks an entry of the highlighted
// main item's sub-list, kept in view in its window of three lines; false
// (error tone, position kept) when there is no such entry or it is refused.
bool PhonebookSubDigit(u8 vp_Digit) {
  const u8 s = Set(), main = MenuId[s][0];
  // A main item out of range has no sub-list, so its digits are refused below.
  const u8 S = main < LK_MAIN_ITEMS ? MaxItemMainSub[s][main] : 0;
  if (vp_Digit == 0 || vp_Digit > S) {
    generate_key_tone(ERR_TONE);
    return false;
  }
  // References: the assignments below change the stored position at once, which is why the old
  // values are saved for the refusal.
  u8& first = MainSubMenuId[s][main];
  u8& line = MainSubScrollDspIndex[s][main];
  const u8 f0 = first, l0 = line, idx = static_cast<u8>(vp_Digit - 1);
  constexpr u8 k_Window = 3;
  if (S > k_Window && idx >= k_Window)
    first = static_cast<u8>(idx - (k_Window - 1)), line = k_Window - 1;
  else
    first = 0, line = idx;
  // The check comes after the position was set; on a refusal both values go back before the error
  // tone.
  if (!lk2_menu_CSPcheck(static_cast<u8>(idx + 1))) {
    first = f0, line = l0;
    generate_key_tone(ERR_TONE);
    return false;
  }
  generate_key_tone(OK_TONE);
  return true;
}

u16 Select(t_me* pp_Me, const t_mes& m) {
  const u8 s = Set(), l = Lvl(), op = pp_Me->p_mcc->v_ctrl_code;
  const bool vl_Digit = m.v_KeyInfo == LK_K_DIGIT;
  const bool vl_Dyn = IsDynamic(op);
  // Three ways lead in: a confirm key takes the highlighted row, a digit below the main level
  // picks a row by number, and a digit on the main level picks a main item or a sub-list row.
  // Apart from refusals and the phonebook type's direct menu, they meet at the timer stop and end
  // in Open().
  if (!vl_Digit) {
    generate_key_tone(OK_TONE);
    StopPreview();
  } else if (l != 0) {
    // Lists that play samples ignore digits, without a tone.
    if (IsPreview()) return 1;
    const u16 off = NumberCtrl[s][l];
    // NumberCtrl shifts the numbers shown. With offset 2 and 4 rows, digits 3 to 6 are valid, and
    // digit 5 gives row 2.
    if ((MenuAttrib4[s][l] & DIGIT_SELECT) == 0 || m.v_DigitValue < off + 1 || m.v_DigitValue > off + MaxItemMenu) {
      generate_key_tone(ERR_TONE);
      return 1;
    }
    const u8 idx = static_cast<u8>(m.v_DigitValue - 1 - off);
    const u8 id = MenuId[s][l], line = ScrollDspIndex[s][l];
    const t_mcc* pl_Old = pp_Me->p_mcc;
    // Item and page are moved before the check, so a refusal has to restore p_mcc as well as both
    // cursor values.
    if (!vl_Dyn) pp_Me->p_mcc = Forward(StartItem(pp_Me->p_mcc), idx);
    PageOn(idx);
    if (!lk2_menu_CSPcheck(static_cast<u8>(idx + 1))) {
      MenuId[s][l] = id, ScrollDspIndex[s][l] = line, pp_Me->p_mcc = pl_Old;
      generate_key_tone(ERR_TONE);
      return 1;
    }
    generate_key_tone(OK_TONE);
  } else if (lk_GetMenuType() == MENU_PHONEBOOK && DirectMenuActiveId == 0) {
    if (!PhonebookSubDigit(m.v_DigitValue)) return 1;
  } else {
    // Counted from 1, so digit 3 stores MenuId 2. Zero and numbers past the last item are refused.
    if (m.v_DigitValue == 0 || m.v_DigitValue > MaxItemMenu) {
      generate_key_tone(ERR_TONE);
      return 1;
    }
    generate_key_tone(OK_TONE);
    StopMenuTimers();
    pp_Me->v_TimerId = 0, pp_Me->v_ITimerId = 0;
    ScrollDspIndex[s][0] = 0, MenuId[s][0] = static_cast<u8>(m.v_DigitValue - 1);
    const u8 main = MenuId[s][0];
    // A main item picked directly starts with its sub-list at the top.
    if (main < LK_MAIN_ITEMS) MainSubScrollDspIndex[s][main] = 0, MainSubMenuId[s][main] = 0;
    pp_Me->p_mcc = Forward(StartItem(pp_Me->p_mcc), static_cast<u16>(m.v_DigitValue - 1));
    // The direct menu of the phonebook type only moves the highlight.
    if (lk_GetMenuType() == MENU_PHONEBOOK) return 0;
  }
  StopMenuTimers();
  gv_AnimationTimerId = 0, gv_AnimationTimerValue = 0;
  pp_Me->v_AnimationFrame = 0, pp_Me->v_SubAnimationFrame = 0;
  // Keeps the place in the toolkit menu. The saved line is used once by lk8_MccMenu when the main
  // menu is set up again.
  if (!vl_Dyn && pp_Me->p_mcc->v_attrib1 == SLOT_TOOLKIT) {
    const u8 main = MenuId[s][0] < LK_MAIN_ITEMS ? MenuId[s][0] : 0;
    gv_StSelectedItem = static_cast<u8>(MainSubScrollDspIndex[s][main] + MainSubMenuId[s][main]);
    gv_StDefaultMainMenu_offset = ScrollDspIndex[s][l];
    gv_StDefaultMainMenu_base = MenuId[s][l];
  }
  // A digit below the main level names its row directly; in the other cases the cursor tells it.
  const u8 vl_Index = vl_Digit && l != 0 ? static_cast<u8>(m.v_DigitValue - 1 - NumberCtrl[s][l]) : Highlight();
  if (vl_Dyn) {
    if (MaxItemMenu == 0) return LeaveEmptyDynamic(pp_Me, LK_GD_MENU_EMPTY_DYN);
    gv_SelectedMenu = vl_Index, gv_StSelectedItem = vl_Index;
    // Written back into the list, so the menu opens on this row the next time lk8_MccMenu shows
    // the same list.
    if (gp_CurMenuList != nullptr) gp_CurMenuList->v_SelectedItem = vl_Index;
  } else {
    if (MaxItemMenu == 0) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, LK_GD_MENU_EMPTY_STATIC);
      return 1;
    }
    // Counted again from the block's start, because p_mcc can stand on any item of the block.
    pp_Me->p_mcc = Forward(StartItem(pp_Me->p_mcc), Highlight());
    gv_SelectedMenu = Highlight();
  }
  return Open(pp_Me, pp_Me->p_mcc);
}

u16 Move(t_me* pp_Me, u8 vp_Key) {
  const u8 s = Set(), l = Lvl(), op = pp_Me->p_mcc->v_ctrl_code;
  const bool vl_Up = vp_Key == LK_K_UP, vl_Dyn = IsDynamic(op);
  if (vp_Key == LK_K_UP || vp_Key == LK_K_DOWN) {
    if (l == 0) {
      const t_mcc* pl_Start = StartItem(pp_Me->p_mcc);
      // The phonebook type scrolls the sub-list of the highlighted main item and repaints that
      // part itself, so p_mcc stays and 1 is returned.
      if (lk_GetMenuType() == MENU_PHONEBOOK) {
        vl_Up ? ScrollUpPhonebookMainSubMenu() : ScrollDownPhonebookMainSubMenu();
        MainScreen();
        SoftkeyDisplayInvalid(22, 45, 44);
        DisplayMenuNumberAndValue(0);
        lk4_9LcdInvalidate(0, 81, 128, 47, 0, 0);
        DirectMenuActiveId = 0;
        generate_key_tone(OK_TONE);
        return 1;
      }
      // The scroll function changes MenuId, and p_mcc is then set from it so that both name the
      // same item.
      if (pl_Start->v_ctrl_code == MCC_NAVIGSA) vl_Up ? MainMenuScrollUp() : MainMenuScrollDown();
      DirectMenuActiveId = 0;
      pp_Me->p_mcc = Forward(pl_Start, MenuId[s][0]);
      return 0;
    }
    const bool vl_Preview = IsPreview();
    if (vl_Preview) hmel1_21SendStopMessage(0, 3), hmel1_21SendStopMessage(0, 1);
    if (!vl_Dyn) {
      // Graphic menus keep a cursor besides p_mcc, so both must move together. A one-line item has
      // no page; moving p_mcc is enough there.
      pp_Me->p_mcc = vl_Up ? PrevItem(pp_Me->p_mcc) : NextItem(pp_Me->p_mcc);
      if (IsGraphic(op)) {
        vl_Up ? ScrollUp() : ScrollDown();
        if (pp_Me->p_mcc->v_attrib1 == SLOT_SETTINGS) {
          // The old sample and its pending delay end before the new row is sampled.
          Stop(TIMER_USER_DELAY);
          lk_StopAllMelodies();
          AlertPreview(pp_Me->p_mcc, Highlight());
        }
      }
    } else {
      vl_Up ? ScrollUp() : ScrollDown();
    }
    generate_key_tone(OK_TONE);
    return 0;
  }
  // LEFT / RIGHT
  const bool vl_Left = vp_Key == LK_K_LEFT;
  if (l == 0) {
    generate_key_tone(OK_TONE);
    Stop(TIMER_DMENU), Stop(TIMER_DISP), Stop(TIMER_DEFAULT);
    const t_mcc* pl_Start = StartItem(pp_Me->p_mcc);
    if (pl_Start->v_ctrl_code == MCC_NAVIGSA && lk_GetMenuType() == MENU_PHONEBOOK)
      vl_Left ? ScrollLeftPhonebookMainSubMenu() : ScrollRightPhonebookMainMenu();
    else if (pl_Start->v_ctrl_code == MCC_NAVIGSA)
      vl_Left ? MainMenuScrollLeft() : MainMenuScrollRight();
    // After either kind of scroll p_mcc is derived from MenuId again.
    pp_Me->p_mcc = Forward(pl_Start, MenuId[s][0]);
    return 0;
  }
  const u8 type = lk_GetMenuType();
  // On the first submenu level outside a call, left and right change to the neighbouring main
  // item. The script then goes on behind the block, with MenuId of level 0 already changed.
  // Phonebook, types 7 to 15 and dynamic menus are left out.
  if (l == 1 && s == 0 && type != MENU_PHONEBOOK && (type < 7 || type > 15) && !vl_Dyn) {
    generate_key_tone(OK_TONE);
    Stop(TIMER_DMENU), Stop(TIMER_DISP), Stop(TIMER_DEFAULT);
    vl_Left ? MainMenuScrollLeftOnSecond() : MainMenuScrollRightOnSecond();
    pp_Me->p_mcc = EndItem(pp_Me->p_mcc);
    Next(pp_Me);
    return 0;
  }
  // The keys have no use here; a list with samples just stays silent.
  if (!IsPreview()) generate_key_tone(ERR_TONE);
  return 1;
}

u16 Volume(t_me* pp_Me, u8 vp_Key) {
  const u16 a4 = MenuAttrib4[Set()][Lvl()];
  // Changes the level between 1 and 5 without a tone or a redraw.
  if ((a4 & MENU_MELODY) != 0) {
    if (vp_Key == LK_K_VOL_UP && mel_vol < 5) ++mel_vol;
    if (vp_Key == LK_K_VOL_DOWN && mel_vol > 1) --mel_vol;
    return 1;
  }
  // In the call log the volume keys scroll like up and down.
  if (lk_GetMenuType() == MENU_CALLLOG && MenuDisth_CallLog == 1 && IsDynamic(pp_Me->p_mcc->v_ctrl_code)) {
    vp_Key == LK_K_VOL_UP ? ScrollUp() : ScrollDown();
    generate_key_tone(OK_TONE);
    return 0;
  }
  if ((a4 & PREVIEW_FLAGS) != 0) return 1;
  generate_key_tone(ERR_TONE);
  return 1;
}

u16 HandleKey(t_me* pp_Me) {
  const t_mes& m = s_mes;
  if (!lk2_33key_in_filter(m.v_KeyInfo, m.v_DigitValue, pp_Me->v_KeyFilter, pp_Me->v_LongKeyFlag,
                           m.v_TypeOfPress)) {
    generate_key_tone(ERR_TONE);
    return 1;
  }
  // Read and cleared in one go, so the lock combination works with the first accepted key alone.
  const bool vl_LockCheck = gv_CheckKeypadLock == 1;
  gv_CheckKeypadLock = 0;
  if (vl_LockCheck && m.v_KeyInfo == LK_K_DIGIT && m.v_DigitValue == 11 && Lvl() == 0 && Set() == 0) {
    // The star first in the main menu: the keypad locks, its report shows.
    Leave(pp_Me, LK_K_END);
    lk_LockKeypad();
    // Leave() has set p_mcc behind the menu; this replaces it, so the order matters.
    pp_Me->p_mcc = mcc_lk_keypad_locked;
    return 0;
  }
  if (lk_GetMenuType() == MENU_CALLLOG && MenuDisth_CallLog == 1 && MaxItemMenu == 0)
    return LeaveEmptyDynamic(pp_Me, LK_GD_CALLLOG_EMPTY);
  switch (m.v_KeyInfo) {
    case LK_K_END:
    case LK_K_RSOFT:
    case LK_K_CLEAR:
    case LK_K_CLEAR_HELD: return Leave(pp_Me, m.v_KeyInfo);
    case LK_K_DIGIT:
    case LK_K_OK:
    case LK_K_SEND:
    case LK_K_LSOFT:
    case LK_K_INT:
      // Refused before Select(), so on the main level this limit also holds for digits meant for a
      // phonebook sub-list.
      if (m.v_KeyInfo == LK_K_DIGIT && Lvl() == 0 && m.v_DigitValue > MaxItemMenu) {
        generate_key_tone(ERR_TONE);
        return 1;
      }
      return Select(pp_Me, m);
    case LK_K_UP:
    case LK_K_DOWN:
    case LK_K_LEFT:
    case LK_K_RIGHT: return Move(pp_Me, m.v_KeyInfo);
    case LK_K_VOL_UP:
    case LK_K_VOL_DOWN: return Volume(pp_Me, m.v_KeyInfo);
    case LK_K_EAR:
      gv_IgnoreLongPress_Aftershort = 1;
      // This key reports the highlighted row and lets the script go on with the instruction after
      // the current item, without opening a link or writing a stack entry.
      gv_SelectedMenu = Highlight();
      generate_key_tone(OK_TONE);
      Stop(TIMER_ANIMATION), Stop(TIMER_ICON);
      StopMenuTimers();
      Next(pp_Me);
      return 0;
    default:
      if (m.v_DigitValue == 11) {
        gs_look.v_flag |= 1;
        lk2_ResetScript();
      }
      return 1;
  }
}

// Goes further than StopMenuTimers: the icon timer and the sound end as well, before another
// screen takes over.
void StopForInterrupt() {
  Stop(TIMER_ANIMATION), Stop(TIMER_ICON);
  StopMenuTimers();
  lk_StopAllMelodies();
}

// The context is stored while the script position is still there; resetting first would lose it.
// vp_Keep goes on to lk6_0StoreContext.
u16 StoreAndReset(u8 vp_Keep) {
  lk6_0StoreContext(2, vp_Keep);
  lk2_ResetScript();
  return 2;
}

u16 Indication(t_me* pp_Me) {
  const u16 op = s_mes.v_OperationType;
  // A refresh event the menu waits for does not interrupt it: the script goes back to its marker
  // and the menu is built anew.
  if (gv_ActiveMenu_WaitingEvent_StatusFlag != 0 && gv_ActiveMenu_WaitingEvent_ArrivalFlag != 0) {
    const t_mcc* p = Indicator(pp_Me->p_mcc);
    if (p != nullptr) {
      pp_Me->p_mcc = p;
      pp_Me->v_State = MCC_DYNMENU_INDICATOR;
      gv_ActiveMenu_WaitingEvent_ArrivalFlag = 0;
      return 0;
    }
  }
  const bool vl_Mms = rtk_IdentityProcess(s_mes.s_Transmitter) == LK_PROCESS_MMS;
  switch (op) {
    case lkop::APPI_CALL_USER_ALERT_IND:
    case APPI_CALL_MO_SETUP_IND:
      StopForInterrupt();
      // A call indication during a call, outside a toolkit session, resets the script without
      // storing the menu.
      if (!CheckInCallState() || (gs_look.v_flag & LK_FLAG_STK_SESSION) != 0) lk6_0StoreContext(2, 1);
      lk2_ResetScript();
      return 2;
    case lknav::APPI_STK_DISPLAY_TEXT_IND:
    case lknav::APPI_STK_GET_INPUT_IND:
    case lknav::APPI_STK_SELECT_ITEM_IND:
    case APPI_STK_NOTIFICATION_IND:
    case lknav::APPI_STK_SETUP_CALL_IND:
    case lknav::MAPI_IRMC_INBOX_OBJECT_IND:
    case lkop::MOBI_CLK_ALARM_EVENT_IND:
    case lknav::APPI_SS_UNSTRUCTURED_NOTIFY_IND:
    case lknav::APPI_CALL_NOTIFICATION_IND: StopForInterrupt(); return StoreAndReset(1);
    case lknav::MAPI_ATP_CONNECT_IND:
    case lknav::MAPI_ATP_DISCONNECT_IND:
    case lknav::APPI_NET_REGISTRATION_IND: return StoreAndReset(1);
    case MOBI_CLK_EVENT_IND:
    case lkop::APPI_PAP_BAT_FIELD_STATUS_IND:
      // Battery and clock events arrive during normal use, so sound and timers are stopped just
      // when a low state is to be shown.
      if (check_low_info()) {
        StopForInterrupt();
        return StoreAndReset(1);
      }
      return StoreAndReset(0);
    case lkop::APPI_NET_NO_REGISTRATION_IND:
      // The alert and its timers are stopped when the counter stands at 1; at other counts the
      // menu is stored with 0 and its timers run on.
      if (gv_Count_NoRegi_IND == 1) {
        mmi_vib_on_flag = 0;
        Stop(TIMER_INCOMING_ALERT_SET_MENU), Stop(TIMER_SMS_ALERT_SET_MENU), Stop(TIMER_MMS_ALERT_SET_MENU);
        lk_SetVibrator(false);
        return StoreAndReset(1);
      }
      return StoreAndReset(0);
    default:
      // Indications from the MMS process that have no case above stop the sound and are stored
      // with 1; the remaining ones are stored with 0.
      if (vl_Mms) {
        StopForInterrupt();
        return StoreAndReset(1);
      }
      return StoreAndReset(0);
  }
}

}  // namespace

// Gives null for an instruction that is not an item, where Indicator() would test that instruction
// itself.
const t_mcc* lk8_DynMenuIndicator(const t_mcc* pp_Item) { return IsItem(pp_Item->v_ctrl_code) ? Indicator(pp_Item) : nullptr; }

u16 lk8_Yield() {
  // Storing comes before the reset, as in StoreAndReset: the reset would lose the position to
  // return to.
  lk6_0StoreContext(2, 1);
  lk2_ResetScript();
  return 2;
}

// ---------------------------------------------------------------- MCC_MENU, MCC_DYNMENU

u16 lk8_MccMenu(t_me* pp_Me) {
  const t_mcc* pl_Mcc = pp_Me->p_mcc;
  const bool vl_Dyn = pl_Mcc->v_ctrl_code == MCC_DYNMENU;
  Stop(TIMER_DMENU);
  DirectMenuActiveId = 0;
  pp_Me->v_MsgToBeRestored = 4;
  std::memset(ga_MenuIndexImage, 0, sizeof ga_MenuIndexImage);
  std::memset(ga_ActvieMenu_WaitingEvent, 0, sizeof ga_ActvieMenu_WaitingEvent);
  // Refresh events belong to one menu, so a new one starts without any; a flag left over would
  // send its first indication to the marker.
  gv_ActiveMenu_WaitingEvent_StatusFlag = 0, gv_ActiveMenu_WaitingEvent_ArrivalFlag = 0;
  u16 vl_Count = pl_Mcc->v_attrib3;
  gp_CurMenuList = nullptr;
  if (vl_Dyn) {
    auto* pl_List = static_cast<t_LookList*>(lk3_8ReadPointer());
    // A null list or item array counts as empty. lk8_MccNavigStart then leaves the menu through
    // LeaveEmptyDynamic.
    vl_Count = pl_List != nullptr && pl_List->v_ListItems != nullptr ? pl_List->v_NumberOfItems : 0;
    pp_Me->p_List = pl_List, gp_CurMenuList = pl_List;
  }
  // Here 255 is a command, not a level with flags, so it is tested before the mask below takes the
  // level out of v_attrib4.
  if (pl_Mcc->v_attrib4 == LEAVE_MENUS) {
    CurrentMenu = PreviousMenu = LEAVE_MENUS;
    std::memset(ga_MenuTitleGiven, 0, sizeof ga_MenuTitleGiven);
    if (MMIWatchdogTimer == 1) {
      MMIWatchdogDisable();
      Stop(TIMER_WATCHDOG);
    }
    if (IdleStart == 0) {
      FillBoxColorInvalid(0, 0, 128, 14, 0xFFFF);
      GetMenuColor();
      IdleStart = 1;
    }
    Next(pp_Me);
    return 0;
  }
  if (vl_Count > LK_MENU_STRINGS) {
    // The item strings hold 80 entries.
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LK_GD_MENU_TOO_MANY);
    generate_key_tone(ERR_TONE);
    // Skips the whole block, since the strings of its later items would have no place in the
    // table.
    pp_Me->p_mcc = EndItem(pl_Mcc + 1);
    Next(pp_Me);
    return 0;
  }
  // Started with the first menu and left running through the submenus until the menus are left.
  if (MMIWatchdogTimer != 1) {
    MMIWatchdogEnable();
    RtkStartTimer(lk_TimerId(TIMER_WATCHDOG), LK_MMI_TASK, 217, RTK_TIMER_ONE_SHOT, 3);
  }
  const u8 s = Set(), l = static_cast<u8>(pl_Mcc->v_attrib4 & MENU_LEVEL_MASK);
  if (l >= LK_MENU_LEVELS) {
    DevFail(__LINE__, l);
    Next(pp_Me);
    return 0;
  }
  // The digit offset starts at 0 for each menu unless the flag asks to keep it.
  if ((pl_Mcc->v_attrib4 & KEEP_NUMBER) == 0) NumberCtrl[s][l] = 0;
  MenuAttrib41[s][l] = 0;
  // The item functions called here also set OnPosition, which SettingDraw needs later.
  FillUpMenuString(pp_Me, vl_Count);
  // Taken before MenuSetting and written back after it on a return, so the user finds the cursor
  // where it was.
  const u8 vl_Returning = MenuStartId[s][l], vl_Id = MenuId[s][l], vl_Line = ScrollDspIndex[s][l];
  MenuSetting(pl_Mcc->v_attrib1, pl_Mcc->v_attrib2, vl_Count, pl_Mcc->v_attrib4, pl_Mcc->v_attrib5, 5);
  const bool vl_Return = vl_Returning == START_RETURN || vl_Returning == START_RETURN_PREVIEW;
  if (vl_Return) MenuId[s][l] = vl_Id, ScrollDspIndex[s][l] = vl_Line;
  if (!vl_Dyn) {
    if (!vl_Return) {
      // The picture grid opens on index 4, the fifth of its items; the phonebook type and submenus
      // open on the first.
      if (l == 0 && lk_GetMenuType() != MENU_PHONEBOOK)
        MenuId[s][0] = 4;
      else
        MenuId[s][l] = 0;
      ScrollDspIndex[s][l] = 0, MenuStartId[s][l] = START_FRESH;
    }
    if (l == 0) {
      const u8 main = MenuId[s][0] < LK_MAIN_ITEMS ? MenuId[s][0] : 0;
      u8 sub = 0;
      if (main == 10 && lk_GetMenuType() != MENU_PHONEBOOK) {
        sub = gv_StDefaultMainMenu_offset;
        gv_StDefaultMainMenu_offset = 0;
      } else if (main == 8) {
        sub = MainSubScrollDspIndex[s][main];
      }
      MainSubScrollDspIndex[s][main] = sub;
    }
  } else if (!vl_Return) {
    u16 sel = gp_CurMenuList != nullptr ? gp_CurMenuList->v_SelectedItem : 0;
    // The list may have become shorter than its stored selection; the last row is taken then.
    if (vl_Count != 0 && sel >= vl_Count) {
      DevFail(__LINE__, sel);
      sel = static_cast<u16>(vl_Count - 1);
    }
    if (sel < 5)
      MenuId[s][l] = 0, ScrollDspIndex[s][l] = static_cast<u8>(sel);
    else
      MenuId[s][l] = static_cast<u8>(sel - 4), ScrollDspIndex[s][l] = 4;
    OnPosition = static_cast<u8>(sel);
    MenuStartId[s][l] = START_FRESH;
  } else if (vl_Count != 0 && ScrollDspIndex[s][l] >= vl_Count) {
    ScrollDspIndex[s][l] = static_cast<u8>(vl_Count - 1);
    OnPosition = ScrollDspIndex[s][l];
  }
  // On a return the start mark read before MenuSetting is written back, so that the draw functions
  // know it is a return.
  MenuStartId[s][l] = vl_Return ? vl_Returning : MenuStartId[s][l];
  Next(pp_Me);
  return 0;
}

// ---------------------------------------------------------------- navigation start and wait

u16 lk8_MccNavigStart(t_me* pp_Me) {
  // A menu's digits are its own, not an editor's its key left open.
  if (!gs_look.v_InRout) lk2_EndEditorLeftOpen();
  // An animation the menu covers (the idle or power-on one) ends with it.
  for (u8 t : {TIMER_ANIMATION, TIMER_ICON, TIMER_DEFAULT, TIMER_DISP}) Stop(t);
  AnimationTimerId = 0, AnimationTimerV = 0;
  gv_AnimationTimerId = 0, gv_AnimationTimerValue = 0;
  pp_Me->v_AnimationFrame = 0, pp_Me->v_SubAnimationFrame = 0, pp_Me->v_TimerId = 0, pp_Me->v_ITimerId = 0;
  u8 op = pp_Me->p_mcc->v_ctrl_code;
  if (!IsDynamic(op)) {
    // Leading items without text are passed over, at most up to the end item.
    while (EmptyText(pp_Me->p_mcc) && !IsEndItem(op) && IsItem((pp_Me->p_mcc + 1)->v_ctrl_code)) {
      Next(pp_Me);
      op = pp_Me->p_mcc->v_ctrl_code;
    }
  } else if (MaxItemMenu == 0) {
    return LeaveEmptyDynamic(pp_Me, LK_GD_MENU_EMPTY_START);
  }
  const u8 s = Set(), l = Lvl();
  // Setting items are tested first, so they are drawn as a setting list whatever the level.
  if (IsSetting(op)) {
    SettingDraw(pp_Me);
  } else if (l == 0) {
    MainDraw(pp_Me);
  } else if (!ListDraw(pp_Me)) {
    return 0;
  }
  if ((MenuAttrib5[s][l] & SKIN_BITS) != 0) lk6_look_skin_register();
  pp_Me->v_State = IsDynamic(op) ? MCC_NAVIGSD_S : MCC_NAVIG_S;
  const bool vl_CallLog = lk_GetMenuType() == MENU_CALLLOG && MenuDisth_CallLog == 1;
  // Waiting for the lock key adds bit 0x1000 to the normal filter 0x4FFF; the call log adds 0x8000
  // and is given a long-key mask as well.
  pp_Me->v_KeyFilter = gv_CheckKeypadLock == 1 ? 0x5FFF : vl_CallLog ? 0xCFFF : 0x4FFF;
  pp_Me->v_LongKeyFlag = gv_CheckKeypadLock != 1 && vl_CallLog ? 0x8001 : 0;
  lk2_set_keyboard(l == 0 ? KBD_MAIN_MENU : lk_GetMenuType() != MENU_NONE ? KBD_NORMAL_MENU : KBD_NORMAL);
  pp_Me->v_MsgToBeRestored = 4;
  return 1;
}

u16 lk8_MccNavigS(t_me* pp_Me) {
  const t_mes& m = s_mes;
  if (m.v_IsTimer) {
    // The preview delay is acted on in setting lists with samples; other timer messages are
    // dropped here.
    if (m.v_TimerID == lk_TimerId(TIMER_USER_DELAY) && IsSetting(pp_Me->p_mcc->v_ctrl_code) && IsPreview())
      RadioMenu(1);
    return 1;
  }
  if (m.v_OperationType == APPI_EDP_KEY_INFO_IND) return HandleKey(pp_Me);
  if (m.v_OperationType == lkop::APPI_CALL_ASYNC_DISCONNECT_IND) {
    lk_StopAllMelodies();
    StopMenuTimers();
    return lk8_Yield();
  }
  if (lk2_34GetMsgType(&m) != LK_MSG_IND) {
    // The context is stored before the restore areas are set up anew.
    if (m.v_OperationType == lknav::APPI_NET_REGISTRATION_CNF) {
      lk6_0StoreContext(2, 0);
      lk2_ResetScript();
      lk6_InitRestoreProc();
      lk6_InitRestoreScrMem();
      return 2;
    }
    // Messages that are neither keys nor indications are put aside and the menu stays.
    lk5_0StoreMsg(&m);
    return 1;
  }
  const u16 r = Indication(pp_Me);
  // 2 means the script was given up, so the menu no longer counts as opened from an editor.
  if (r == 2) gs_look.s_me.v_OpenedWithEditStart = false;
  return r;
}

u16 lk8_MccCNavig(t_me* pp_Me) {
  const t_mcc* pl_Mcc = pp_Me->p_mcc;
  const u8 op = pl_Mcc->v_ctrl_code;
  const if_func f = pl_Mcc->v_attrib1 < SG_NB ? if_func_tab[pl_Mcc->v_attrib1] : nullptr;
  const char* t = lk_get_text(pl_Mcc->v_attrib5);
  if (t == nullptr) t = "";
  char b[LK_MENU_TEXT];
  if (op == MCC_CNAVIG) {
    if (f == nullptr || !f(s_mes.v_Inparam, pl_Mcc)) {
      // A hidden item is passed in the direction of travel: back after the up key, forward after
      // any other.
      pp_Me->p_mcc = s_mes.v_KeyInfo == LK_K_UP ? pl_Mcc - 1 : pl_Mcc + 1;
      return 0;
    }
    std::snprintf(b, sizeof b, "%s", t);
  } else if (op >= MCC_ENAVIG && op <= MCC_ENAVIGE) {
    const bool on = f != nullptr && f(s_mes.v_Inparam, pl_Mcc);
    std::snprintf(b, sizeof b, "%s%s", on ? "*" : "", t);
  } else {
    std::snprintf(b, sizeof b, "%s", t);
  }
  lk4_7WriteWindow(39, b, static_cast<int>(std::strlen(b)), 2, 1, 0);
  DspOkExitSoftkey();
  pp_Me->v_State = MCC_NAVIG_S;
  // As in lk8_MccNavigStart, waiting for the lock key adds bit 0x1000 to the filter.
  pp_Me->v_KeyFilter = gv_CheckKeypadLock == 1 ? 0x1F3F : 0xF3F;
  pp_Me->v_LongKeyFlag = 0;
  pp_Me->v_MsgToBeRestored = 4;
  return 1;
}

u16 lk8_MccENavigS(t_me*) { return 1; }

u16 lk8_MccJumpMain(t_me* pp_Me) {
  // Steps onto the first of the instructions that follow, one for each row of the main item's
  // sub-list.
  Next(pp_Me);
  const u8 s = CheckInCallState() ? 1 : 0;
  const u8 main = MenuId[s][0];
  // The range is checked before the table is read, and the zero test also protects the remainder
  // below.
  if (main >= LK_MAIN_ITEMS || MaxItemMainSub[s][main] == 0) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, LK_GD_JUMPMAIN_EMPTY);
    return 1;
  }
  const u8 l = Lvl();
  // The current level takes over the sub-list's position, so the cursor tables match the entry
  // being opened.
  MenuId[s][l] = MainSubMenuId[s][main], ScrollDspIndex[s][l] = MainSubScrollDspIndex[s][main];
  pp_Me->p_mcc += (MainSubScrollDspIndex[s][main] + MainSubMenuId[s][main]) % MaxItemMainSub[s][main];
  pp_Me->p_mcc = pp_Me->p_mcc->p_link;
  return 0;
}

u16 lk8_MccNext(t_me* pp_Me) {
  Next(pp_Me);
  return 0;
}

u16 lk8_MccMenuOption(t_me* pp_Me) {
  const u8 l = static_cast<u8>(pp_Me->p_mcc->v_attrib2);
  // lk8_MccMenu clears this value for its level, so the option has to come after the menu
  // instruction. A level out of range is ignored.
  if (l < LK_MENU_LEVELS) MenuAttrib41[CheckInCallState() ? 1 : 0][l] = pp_Me->p_mcc->v_attrib1;
  Next(pp_Me);
  return 0;
}

u16 lk8_MccSetSelectedItem(t_me* pp_Me) {
  gv_SetSelectedItem = static_cast<u8>(pp_Me->p_mcc->v_attrib3);
  Next(pp_Me);
  return 0;
}
