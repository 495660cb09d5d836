// The menu positions the control instructions clear or return to, in the
// half of the menu tables in use (in a call or not).
#include "lk5menu.h"
#include "lk8nav.h"
#include "lk9int.h"

void lk_ResetMenuPositions(bool vp_InCall, bool vp_Leave) {
  const u8 s = vp_InCall ? 1 : 0;
  for (u8 l = 0; l < LK_MENU_LEVELS; ++l) {
    MenuId[s][l] = ScrollDspIndex[s][l] = 0;
    if (vp_Leave) {
      MenuStartId[s][l] = 1;
    } else {
      MainSubScrollDspIndex[s][l] = MainSubMenuId[s][l] = 0;
    }
  }
  if (vp_Leave) gp_CurMenuList = nullptr;
}

void lk_SetMenuStartId(u8 vp_Level, u8 vp_Value) {
  if (vp_Level < LK_MENU_LEVELS) MenuStartId[lk_MenuSet()][vp_Level] = vp_Value;
}

void lk_SetCurrentMenuIndex(u8 vp_Index, u8 vp_ClearLevel) {
  CurrentMenu = vp_Index;
  if (vp_ClearLevel < LK_MENU_LEVELS) {
    const u8 s = lk_MenuSet();
    MenuId[s][vp_ClearLevel] = ScrollDspIndex[s][vp_ClearLevel] = 0;
  }
}

bool lk_ReturnToMainMenu() {
  t_me& m = gs_look.s_me;
  t_MenuStack& k = m.s_MenuStack;
  if (k.v_Index == 0 || k.a_Mcc[0] == nullptr) return false;
  k.v_Index = 1;
  m.p_mcc = k.a_Mcc[0];
  m.p_List = k.a_List[0];
  gp_CurMenuList = k.a_List[0];
  CurrentMenu = k.CurrentMenuIndex[0];
  ReturnMenuNew();
  return true;
}
