// The look's flag words, state queries and small services.
#include "call.h"
#include "din5reg.h"
#include "lk4int.h"
#include "mcc.h"
#include "pap.h"
#include "rtke.h"

// Answers questions about the look's state from a few shared words: the flag words and state in
// gs_look, the animation timer id, the current menu and the editor record. Most functions here are
// one-line queries that change nothing. The setters change one flag bit or one global, and a later
// query reads it back. The watchdog and cursor functions also reach the hardware register or a
// kernel timer.
u8 MainLcdIconDspID;
u16 ICFBSRP_ID;
u8 gv_SelectedMenu;
u8 gv_AlertsOnCall;
u8 gv_indicative_tones = 1;
u8 FolderCloseId;
u8 MMIWatchdogTimer;

namespace {
enum : u8 { ON_ANIMATION = 10, OFF_ANIMATION = 11, POWERON_TIMER = 22, START_ANIMATION = 23 };
enum : u8 { CALL_MO_SETUP_STATE = 1, CALL_MT_ALERT_STATE = 4, CALL_WAITING_STATE = 7 };
enum : u8 { NO_MENU = 255, LAST_ALWAYS_ICON = 8 };
enum : u16 { STATE_ORG_DISPLAY_OFF = 147 };
enum : u32 { FL_SWITCH_OFF = 0x100, FL_AT_CALL = 0x800000 };

// Toolkit indications the saved message may carry.
constexpr u16 a_StkInd[] = {0x3613, 0x361B, 0x3623, 0x362B, 0x3633, 0x363B, 0x3643,
                            0x3653, 0x365B, 0x367B, 0x369B, 0x36C3, 0x36D3};
}  // namespace

u32 GetLookFlag() { return gs_look.v_flag; }
u32 GetLookFlag2() { return gs_look.v_flag2; }
// Returns the same word as GetLookFlag2, so both names see a bit set through SetLookFlag with a
// selector other than MCC_FLAG.
u32 GetLook2Flag() { return gs_look.v_flag2; }
u32 Get_Lock_Flag() { return gs_look.v_LockFlag; }
u32 GetLookState() { return gs_look.v_State; }

// MCC_FLAG picks v_flag and any other selector falls to v_flag2, so a wrong selector is not
// rejected but sets the bit in the second word. ResetLookFlag chooses in the same way, so set and
// reset must be given the same selector.
void SetLookFlag(u16 mcc, u32 p_flag) {
  if (mcc == MCC_FLAG) gs_look.v_flag |= p_flag;
  else gs_look.v_flag2 |= p_flag;
}

void ResetLookFlag(u16 mcc, u32 p_flag) {
  if (mcc == MCC_FLAG) gs_look.v_flag &= ~p_flag;
  else gs_look.v_flag2 &= ~p_flag;
}

bool CheckInCallState() { return (gs_look.v_flag & FL_INCALL) != 0; }
bool CheckSwitchOffState() { return (gs_look.v_flag & FL_SWITCH_OFF) != 0; }
bool CheckInAtCallState() { return (gs_look.v_flag & FL_AT_CALL) != 0; }
// The WAP state counts as idle too, not just the operational one.
bool CheckIdleState() {
  return gs_look.v_State == MMI_STATE_OPERATIONAL || gs_look.v_State == MMI_STATE_WAP;
}
bool CheckIsOrgDisplay() { return gs_look.v_State != STATE_ORG_DISPLAY_OFF; }
bool CheckIdleMenu() { return gs_look.s_me.s_MenuStack.v_MenuType == MENU_NONE; }

u8 IsMenuDepthVisable() {
  const u8 t = gs_look.s_me.s_MenuStack.v_MenuType;
  return t == MENU_MAIN || t == MENU_PHONEBOOK;
}

bool CheckPowerOnState() { return AnimationTimerId == ON_ANIMATION; }
bool CheckPowerOnTimerState() {
  return AnimationTimerId == ON_ANIMATION || AnimationTimerId == POWERON_TIMER ||
         AnimationTimerId == START_ANIMATION;
}
bool CheckInCallAnimationState() {
  return cal4_28IsSpeechCallInState(CALL_MT_ALERT_STATE) || cal4_28IsSpeechCallInState(CALL_WAITING_STATE) ||
         cal4_28IsSpeechCallInState(CALL_MO_SETUP_STATE);
}
// Leaves out the outgoing set-up state that CheckInCallAnimationState accepts, so a call being
// dialled gives true there and false here.
bool CheckbacklightOnInCallState() {
  return cal4_28IsSpeechCallInState(CALL_MT_ALERT_STATE) || cal4_28IsSpeechCallInState(CALL_WAITING_STATE);
}

bool lk_IsChargingPowerOn() {
  const u8 c = CheckStartUpCause();
  // The two accepted causes differ only in the top bit, 0x80.
  return c == 0x42 || c == 0xC2;
}

bool lk_IsStkIndMsg(const t_mes* p_mes) {
  if (p_mes == nullptr) return false;
  for (u16 op : a_StkInd) {
    if (p_mes->v_OperationType == op) return true;
  }
  return false;
}

u8 lk_GetMenuType() { return gs_look.s_me.s_MenuStack.v_MenuType; }
void lk_SetMenuType(u8 type) { gs_look.s_me.s_MenuStack.v_MenuType = type; }
u8 GetSelectedIndex() { return gv_SelectedMenu; }

void EnableMainLcdIcon() { MainLcdIconDspID = 1; }
void DisableMainLcdIcon() { MainLcdIconDspID = 0; }
u8 CheckMainLcdIcon(u8 IconId) {
  // With no menu current and no switch-on or switch-off animation, any nonzero enable shows the
  // icon whatever its number.
  if (MainLcdIconDspID != 0 && CurrentMenu == NO_MENU && AnimationTimerId != ON_ANIMATION &&
      AnimationTimerId != OFF_ANIMATION)
    return 1;
  // Otherwise the enable must be exactly 1 and the icon one of 0 to 8, 10 or 11. With a menu open,
  // icon 8 gives 1 and icon 9 gives 0.
  return MainLcdIconDspID == 1 && (IconId <= LAST_ALWAYS_ICON || IconId == 10 || IconId == 11);
}

u8 FolderState() { return FolderCloseId; }
void SetAbortedId(u16 Id) { ICFBSRP_ID = Id; }
u16 GetAbortedId() { return ICFBSRP_ID; }

void MMIWatchdogEnable() {
  MMIWatchdogTimer = 1;
  din5_Wr16(DIN_REG_WATCHDOG, 0x3FFF);
}
void MMIWatchdogDisable() {
  // Clears the flag and stops the kernel timer; the register written by MMIWatchdogEnable is left
  // as it is.
  MMIWatchdogTimer = 0;
  RtkStopTimer(lk_TimerId(TIMER_WATCHDOG));
}
void DisableCursor() { RtkStopTimer(lk_TimerId(TIMER_CURSOR)); }

u8 GetCurrentEditor() { return gs_Editor.v_Editor; }
u8 GetCurrentEditorMode() { return gs_Editor.v_EditorMode; }
u8 GetAlertsOnCall() { return gv_AlertsOnCall; }
u8 lk_Get_Indicative_Tones_State() { return gv_indicative_tones; }
u8 lk_Get_Command_Type_State() { return 0; }

int SaverTime(u8 set_var) {
  switch (set_var) {
    case 1:
      return 40000;
    case 2:
      return 60000;
    default:
      // Zero and any setting above 2 also get this shortest time.
      return 20000;
  }
}
