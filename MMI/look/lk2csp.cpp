// Menu items hidden by the SIM's customer service profile: the main menu's
// services by their position, the in-call options by the call situation.
#include "call.h"
#include "lk5menu.h"
#include "pap.h"

// Decides which menu entries stay visible by testing single bits of the customer service profile.
// Both checks take a 1-based entry number, work out the open menu from CurrentMenu and the entries
// highlighted above it, and return 1 to show or 0 to hide; an entry without a rule is shown.
// lk2_menu_CSPcheck applies the main menu rules when no call is up and the menu type is 1, while
// the in-call options have a separate check.
extern u8 gv_SsDivertGrouping;  // the divert menu groups its entries (ss module)

namespace {

enum : u8 { CSP_OFFERING = 1, CSP_RESTRICTION = 2, CSP_OTHER_SS = 3, CSP_COMPLETION = 4, CSP_TELESERVICES = 5,
            CSP_NUMBER_ID = 8, CSP_VALUE_ADDED = 0xC0 };

bool Csp(u8 vp_Group, u8 vp_Bit) { return pap1_1GetCspTable(vp_Group, vp_Bit); }

// 1-based entry highlighted on menu index l of set s.
u8 Entry(u8 s, u8 l) { return static_cast<u8>(MenuId[s][l] + ScrollDspIndex[s][l] + 1); }

u8 Show(bool b) { return b ? 1 : 0; }

}  // namespace

u8 lk2_MainMenu_CSPCheck(u8 item) {
  const u8 s = lk_MenuSet(), depth = CurrentMenu;
  // Level 0 is read without its scroll offset, the deeper levels with it: MenuId 1 and offset 3
  // give entry 5. All four are read whatever the depth is, so the rules below compare depth as
  // well before relying on them.
  const u8 L1 = static_cast<u8>(MenuId[s][0] + 1), L2 = Entry(s, 1), L3 = Entry(s, 2), L4 = Entry(s, 3);
  if (L1 == 2 && depth == 1) {
    switch (item) {
      // The parent entry stays while at least one of these bits is set; its submenu then tests a
      // bit of its own for entries 1, 2, 3 and 5.
      case 2:
        return Show(Csp(CSP_RESTRICTION, 0x08) || Csp(CSP_RESTRICTION, 0x10) || Csp(CSP_RESTRICTION, 0x20) ||
                    Csp(CSP_RESTRICTION, 0x40) || Csp(CSP_RESTRICTION, 0x80));
      case 3: return Show(Csp(CSP_COMPLETION, 0x40));
      case 4: return Show(Csp(CSP_VALUE_ADDED, 0x80));
      case 5: return Show(Csp(CSP_NUMBER_ID, 0x01) || Csp(CSP_NUMBER_ID, 0x02));
      default: return 1;
    }
  }
  if (L1 == 2 && depth == 2) {
    // Entries 1 to 4 take the bits from 0x80 downwards: item 3 gives 0x80 >> 2 = 0x20. With
    // grouping on, the rule is skipped and the entries are shown.
    if (L2 == 1 && gv_SsDivertGrouping == 0 && item >= 1 && item <= 4)
      return Show(Csp(CSP_OFFERING, static_cast<u8>(0x80 >> (item - 1))));
    if (L2 == 2) {
      switch (item) {
        case 1: return Show(Csp(CSP_RESTRICTION, 0x80));
        case 2: return Show(Csp(CSP_RESTRICTION, 0x40));
        case 3: return Show(Csp(CSP_RESTRICTION, 0x20));
        case 5: return Show(Csp(CSP_RESTRICTION, 0x10));
        default: return 1;
      }
    }
    if (L2 == 5 && (item == 2 || item == 3)) return Show(Csp(CSP_NUMBER_ID, item == 2 ? 0x01 : 0x02));
    return 1;
  }
  if (L1 == 5 && depth == 1) {
    if (item == 4) return Show(Csp(CSP_VALUE_ADDED, 0x40));
    if (item == 5) return Show(Csp(CSP_TELESERVICES, 0x20));
    return 1;
  }
  if (L1 == 5 && depth == 2 && L2 == 1) {
    if (item == 1) return Show(Csp(CSP_TELESERVICES, 0x40));
    if (item == 2) return Show(Csp(CSP_TELESERVICES, 0x80));
    return 1;
  }
  if (L1 == 5 && L2 == 6 && L3 == 1 && depth == 3) {
    switch (item) {
      case 2: return Show(Csp(CSP_TELESERVICES, 0x02));
      case 3: return Show(Csp(CSP_TELESERVICES, 0x04));
      case 4: return Show(Csp(CSP_TELESERVICES, 0x10));
      case 5: return Show(Csp(CSP_TELESERVICES, 0x08));
      default: return 1;
    }
  }
  if (L1 == 5 && L2 == 6 && L3 == 1 && L4 == 3 && depth == 4 && item == 6) return Show(Csp(CSP_VALUE_ADDED, 0x10));
  if (L1 == 9 && depth == 2 && L2 == 3 && item == 1) return Show(Csp(CSP_VALUE_ADDED, 0x01));
  return 1;
}

u8 lk2_CallOptionMenu_CSPCheck(u8 item) {
  constexpr u8 CALL_SET = 1, OPTIONS = 7;  // level 8 of the in-call half
  const u8 depth = CurrentMenu, situation = cal4_12SetCallPresentCondition();
  // The entry that offers a new call: 5 in situations 0, 2, 6, 8, 9; 2 in 1, 7.
  u8 vl_NewCall = 0;
  switch (situation) {
    case 0: case 2: case 6: case 8: case 9: vl_NewCall = 5; break;
    case 1: case 7: vl_NewCall = 2; break;
    default: break;
  }
  if (depth == OPTIONS) {
    // Hidden only when both bits are clear, because the submenu below has one entry for each of
    // them.
    if (vl_NewCall != 0 && item == vl_NewCall)
      return Show(Csp(CSP_TELESERVICES, 0x80) || Csp(CSP_TELESERVICES, 0x40));
    if (situation == 2 && item == 1) return Show(Csp(CSP_OTHER_SS, 0x80));
    if (situation == 2 && item == 6) return Show(Csp(CSP_OFFERING, 0x08));
    return 1;
  }
  // One level down, the entry highlighted on level OPTIONS tells whether this is the new-call
  // submenu. Its item 2 has no rule and is shown.
  if (depth == OPTIONS + 1 && vl_NewCall != 0 && Entry(CALL_SET, OPTIONS) == vl_NewCall) {
    if (item == 1) return Show(Csp(CSP_TELESERVICES, 0x80));
    if (item == 3) return Show(Csp(CSP_TELESERVICES, 0x40));
  }
  return 1;
}

bool lk2_menu_CSPcheck(u8 item) {
  if (CheckInCallState()) return true;
  return lk_GetMenuType() == 1 ? lk2_MainMenu_CSPCheck(item) != 0 : true;
}
