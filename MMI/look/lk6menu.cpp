// Menu state across a context store: the menu globals of a context waiting
// in a menu go into a pool record linked from the context, with a copy of
// the item strings of its own; the restore puts them back and redraws the
// menu, or re-runs a dynamic menu that waited for an event.
#include <algorithm>
#include <cstring>

#include "lk6ctx.h"
#include "lk8nav.h"
#include "lk9int.h"
#include "rtke.h"
#include "trace.h"

struct st_Menu {
  u8 v_CurrentMenu, v_PreviousMenu, v_MaxItemMenu, v_OnPosition;
  u8 v_ScrollDspIndex, v_MenuId;  // kept only above LK_MENU_PAGE items
  u8 v_WaitingEvent;
  u8 v_NbStrings;
  char* p_Strings;  // v_NbStrings item strings of LK_MENU_TEXT bytes
  t_LookList* p_CurMenuList;
};

u16 ga_InactiveMenu_WaitingEvent[4][5];
u8 gv_InactiveMenu_WaitingEvent_ArrivalFlag;

namespace {

enum : u8 { START_RETURN_PREVIEW = 4 };

void Stop(u8 vp_Index) { RtkStopTimer(lk_TimerId(vp_Index)); }

u8 Lvl(u8 vp_Current) { return vp_Current < LK_MENU_LEVELS ? vp_Current : 0; }

}  // namespace

void lk_menu_api_ReleaseMenuData(t_me* pp_Me) {
  Menu_t*& p = pp_Me->s_UserData.p_Menu;
  if (p == nullptr) return;
  if (p->p_Strings != nullptr) RtkReleaseMemory(p->p_Strings);
  RtkReleaseMemory(p);
  p = nullptr;
}

void lk_menu_api_SaveMenuData_NoCall(t_me* pp_Me, u8 vp_FlagSaveDisplay) {
  // A record still linked (a dynamic menu restored earlier) is let go first.
  lk_menu_api_ReleaseMenuData(pp_Me);
  if (vp_FlagSaveDisplay == 0) return;
  const u8 s = lk_MenuSet(), l = Lvl(CurrentMenu);
  if (gv_ActiveMenu_WaitingEvent_StatusFlag != 0) {
    std::memcpy(ga_InactiveMenu_WaitingEvent, ga_ActvieMenu_WaitingEvent, sizeof ga_InactiveMenu_WaitingEvent);
    std::memset(ga_ActvieMenu_WaitingEvent, 0, sizeof ga_ActvieMenu_WaitingEvent);
    gv_InactiveMenu_WaitingEvent_ArrivalFlag = 0;
  }
  Stop(TIMER_DISP), Stop(TIMER_DEFAULT), Stop(TIMER_TITLE_SLIDING);
  auto* r = static_cast<Menu_t*>(RtkGetMemory(sizeof(Menu_t)));
  if (r == nullptr) return;  // restored without menu data
  *r = {};
  r->v_CurrentMenu = CurrentMenu, r->v_PreviousMenu = PreviousMenu, r->v_MaxItemMenu = MaxItemMenu;
  r->v_OnPosition = OnPosition;
  if (MaxItemMenu > LK_MENU_PAGE) r->v_ScrollDspIndex = ScrollDspIndex[s][l], r->v_MenuId = MenuId[s][l];
  r->v_WaitingEvent = gv_ActiveMenu_WaitingEvent_StatusFlag;
  r->p_CurMenuList = gp_CurMenuList;
  const u8 n = std::min<u8>(MaxItemMenu, LK_MENU_STRINGS);
  if (n != 0) {
    r->p_Strings = static_cast<char*>(RtkGetMemory(static_cast<u16>(n * LK_MENU_TEXT)));
    if (r->p_Strings != nullptr) {
      std::memcpy(r->p_Strings, MenuString, static_cast<size_t>(n) * LK_MENU_TEXT);
      r->v_NbStrings = n;
    }
  }
  pp_Me->s_UserData.p_Menu = r;
}

void lk_menu_api_DisplayMenu() {
  t_me& m = gs_look.s_me;
  gv_ReturnedDynMenuFlag = gp_CurMenuList != nullptr ? 1 : 0;
  if (m.p_mcc == nullptr) return;
  m.v_State = m.p_mcc->v_ctrl_code;
  lk1_run_mcc(m.v_State, &m);
}

void lk_menu_api_RestoreMenuData_NoCall(t_me* pp_Me) {
  Menu_t* r = pp_Me->s_UserData.p_Menu;
  if (r == nullptr) return;
  const u8 s = lk_MenuSet();
  gp_CurMenuList = r->p_CurMenuList;
  CurrentMenu = r->v_CurrentMenu, MaxItemMenu = r->v_MaxItemMenu, PreviousMenu = r->v_PreviousMenu;
  OnPosition = r->v_OnPosition;
  gv_ActiveMenu_WaitingEvent_StatusFlag = r->v_WaitingEvent;
  const u8 l = Lvl(CurrentMenu);
  const t_mcc* pl_Marker =
      r->v_WaitingEvent != 0 && pp_Me->p_mcc != nullptr ? lk8_DynMenuIndicator(pp_Me->p_mcc) : nullptr;
  if (pl_Marker != nullptr) {
    // Rebuilt by its refresh marker; the record stays linked.
    if (gv_InactiveMenu_WaitingEvent_ArrivalFlag == 0) MenuStartId[s][l] = START_RETURN_PREVIEW;
    pp_Me->p_mcc = pl_Marker;
    pp_Me->v_State = MCC_DYNMENU_INDICATOR;
    lk1_2menu_edit_fsm();
    std::memset(ga_InactiveMenu_WaitingEvent, 0, sizeof ga_InactiveMenu_WaitingEvent);
    return;
  }
  if (r->v_MaxItemMenu > LK_MENU_PAGE) ScrollDspIndex[s][l] = r->v_ScrollDspIndex, MenuId[s][l] = r->v_MenuId;
  if (r->p_Strings != nullptr)
    std::memcpy(MenuString, r->p_Strings, static_cast<size_t>(r->v_NbStrings) * LK_MENU_TEXT);
  lk_menu_api_ReleaseMenuData(pp_Me);
  MenuStartId[s][l] = START_RETURN_PREVIEW;
  lk_menu_api_DisplayMenu();
}

void lk_menu_api_TerminateMenu(t_me* pp_Me) {
  lk_menu_api_ReleaseMenuData(pp_Me);
  for (u8 t : {TIMER_DISP, TIMER_DEFAULT, TIMER_TITLE_SLIDING, TIMER_DMENU}) Stop(t);
  mmi_vib_on_flag = 0;
  lk_SetVibrator(false);
  for (u8 t : {TIMER_INCOMING_ALERT_SET_MENU, TIMER_SMS_ALERT_SET_MENU, TIMER_MMS_ALERT_SET_MENU}) Stop(t);
  if (lk_GetMenuType() == MENU_CALLLOG && MenuDisth_CallLog == 1) MenuDisth_CallLog = 0;
}
