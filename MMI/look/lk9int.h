// The framework's own calls between its files, and what it calls of the
// parts not built yet (lk9pending.cpp, one list).
#pragma once

#include "look.h"
#include "lk6ctx.h"

// Operation types the dispatcher and the waits test that other headers
// name for their senders.
namespace lkop {
enum : u16 {
  APPI_CALL_USER_ALERT_IND = 0x2DDB,
  APPI_CALL_ASYNC_DISCONNECT_IND = 0x2DF3,
  MOBI_CLK_ALARM_EVENT_IND = 0x213B,
  APPI_PAP_BAT_FIELD_STATUS_IND = 0x290B,
  APPI_NET_NO_REGISTRATION_IND = 0x2C13,
  APPI_SS_UNSTRUCTURED_IND = 0x2B43,
  APPI_SS_GET_PASSWORD_IND = 0x2B53,
  APPI_DIR_LIST_STATUS_IND = 0x2A1B,
  APPI_SMS_SERVICES_IND = 0x2703,
  APPI_NET_SERVICES_IND = 0x2C6B,
  APPI_PAP_SERVICES_IND = 0x2943,
  APPI_STK_END_SESSION_IND = 0x36A3,
  APPI_CALL_SERVICES_IND = 0x2DB3,
  APPI_STK_CONTROL_BY_SIM_IND = 0x3623,
};
}  // namespace lkop

// Error codes of the framework's reports.
enum : u32 {
  LK_GD_CALL_OVERFLOW = 0x86010300u,  // MCC_CALL on a full call stack
  LK_GD_IF_OVERFLOW = 0x86010B00u,    // a conditional calling on a full call stack
  LK_GD_SHORT_KEY = 0x86021E01u,      // a key indication shorter than its record
  LK_GD_TEXT_TOO_LONG = 0x86030201u,  // a text longer than a pool block for the edit buffer
};

// Script bookkeeping (lk2serv.cpp): the reset of the waiting service
// opcodes, and the module-slot guard.
void lk2_ResetScript();

// Opcode handlers (lk2interp.cpp, lk2serv.cpp).
u16 lk2_MccBs(t_me* pp_Me);
u16 lk2_MccBsrp(t_me* pp_Me);
u16 lk2_MccBsrpS(t_me* pp_Me);
u16 lk2_MccCall(t_me* pp_Me);
u16 lk2_MccElse(t_me* pp_Me);
u16 lk2_MccElseIf(t_me* pp_Me);
u16 lk2_MccExit(t_me* pp_Me);
u16 lk2_MccExitToRoot(t_me* pp_Me);
u16 lk2_MccIf(t_me* pp_Me);
u16 lk2_MccIp(t_me* pp_Me);
u16 lk2_MccReturn(t_me* pp_Me);
u16 lk2_MccRp(t_me* pp_Me);
u16 lk2_MccRsp(t_me* pp_Me);
u16 lk2_MccStart(t_me* pp_Me);
u16 lk2_MccTask(t_me* pp_Me);
u16 lk2_MccTransf(t_me* pp_Me);
u16 lk2_MccZeroS(t_me* pp_Me);
u16 lk2_MccNotBuilt(t_me* pp_Me);
u16 lk2_MccTrace(t_me* pp_Me);
// Pushes the instruction and goes to its link; false (after the blocking
// report vp_OverflowCode) when the call stack is full.
bool lk2_PushCall(t_me* pp_Me, u32 vp_OverflowCode);

// The idle-screen bookkeeping of start-up and power-on.
void lk0_IdleBookkeeping(bool vp_Init);

// The clock's (hcl.h): clears its pending initialisation request.
void RTC_StopReq();

// The environment's (hen.h): the handset goes off for a low battery.
extern u8 gv_Lowbattery_off;

// Sends the display process its start request.
void lk4_0InitLCD();

// ---- routing and root (lk1rout.cpp, lk1root.cpp, lk1indtab.cpp) ----
// 1 consumed, 2 pass.
u8 lk1_1rout_fsm();
void lk1_3root_fsm();
// A broadcast viewing whose script has gone ends here (no script running).
void lk1_5CbViewingEnd();
typedef struct st_ind {
  u16 v_OperationType;
  const t_mcc* p_MccSequence;
} t_ind;
extern const t_ind ga_ind_init[], ga_ind_wait[], ga_ind_operational[], ga_ind_operational_no_disp[],
    ga_ind_failure[], ga_cnf_mmi[], ga_err_mmi[];
const t_ind* lk_FindInd(const t_ind* pp_Table, u16 vp_Op);
typedef struct st_lk_folderoff_list {
  u16 CurrentSG;
  u16 CurrentBSRP;
  const t_mcc* ExecuteMCC;
} t_lk_folderoff_list;
extern const t_lk_folderoff_list ga_folder_off_mcc[];
u8 lk_KeyReleaseInd(t_me* pp_Me, t_me* pp_MeSave, bool* pp_Restore);
void lk_FolderClose();
void lk_VibTimer();
// The call alert's kind (1 and 3 vibrate, 2 vibrates three times first).
extern u8 mmi_alert_type;
// The melody the alert rings after its vibrations (set where it began).
extern u16 mmi_melody;
// The call screen's text-shift flag (bit 1 kept when a context ends).
extern u8 gv_CallShiftFlag;
// The vibrator: bit 3 of its control register.
enum : u32 { LK_VIBRATOR_REG = 0xFFFF840Au };
enum : u16 { LK_VIBRATOR_ON = 0x0008 };
void lk_SetVibrator(bool vp_On);
void lk_TestTimer();
u16 lk6_RunUserOperation(u8 vp_Operation, t_me* pp_Me);
u8 lk2_31is_key(const t_mes* pp_Mes);
enum : u8 { LK_TONE_KEY = 56, LK_TONE_REJECT = 80, LK_TONE_DIGIT = 85 };
enum : u8 { LK_START_CHARGING = 2 };  // gv_StartUpCause of a start for charging only
enum : u32 { LK_FLAG_INTERNAL_MENU = 1u << 14 };
enum : u32 { LK_GD_LINK_REQ_TOO_LONG = 0x86021E02u };  // a link request longer than its record

// Control instructions (lk2ctrl.cpp).
u16 lk2_MccState(t_me* pp_Me);
u16 lk2_MccFlag(t_me* pp_Me);
u16 lk2_Mcc2ndFlag(t_me* pp_Me);
u16 lk2_MccLockFlag(t_me* pp_Me);
u16 lk2_MccReduceCallStack(t_me* pp_Me);
u16 lk2_MccReduceMenuStack(t_me* pp_Me);
u16 lk2_MccResetMenuStack(t_me* pp_Me);
u16 lk2_MccStoreCurscreen(t_me* pp_Me);
u16 lk2_MccRestoreCurscreen(t_me* pp_Me);
u16 lk2_MccRetmenu(t_me* pp_Me);
u16 lk2_MccRetMainmenu(t_me* pp_Me);
u16 lk2_MccScenBegin(t_me* pp_Me);
u16 lk2_MccTimer(t_me* pp_Me);
u16 lk2_MccStopTimer(t_me* pp_Me);
u16 lk2_MccDelay(t_me* pp_Me);
u16 lk2_MccDelayS(t_me* pp_Me);
u16 lk2_MccWatchdog(t_me* pp_Me);
u16 lk2_MccDisableNoActionTimer(t_me* pp_Me);
u16 lk2_MccInitRestore(t_me* pp_Me);
u16 lk2_MccInitRestoreForClock(t_me* pp_Me);
u16 lk2_MccResetInitRestore(t_me* pp_Me);
u16 lk2_MccSetKeyboard(t_me* pp_Me);
u16 lk2_MccSetUpdateEvent(t_me* pp_Me);
u16 lk2_MccPause(t_me* pp_Me);
u16 lk2_MccPauseS(t_me* pp_Me);
u16 lk2_MccTrackingMcc(t_me* pp_Me);
u16 lk2_MccUserEventStart(t_me* pp_Me);
u16 lk2_MccUserEvent(t_me* pp_Me);
u16 lk2_MccUserEventWait(t_me* pp_Me);
u16 lk2_MccUserEventWaitS(t_me* pp_Me);
u16 lk2_MccSaveCtx(t_me* pp_Me);
u16 lk2_MccRestoreCtx(t_me* pp_Me);
u16 lk2_MccClearCtx(t_me* pp_Me);
u16 lk2_MccInitCtx(t_me* pp_Me);
u16 lk2_MccUseScrmem(t_me* pp_Me);
u16 lk2_MccClearStoredContext(t_me* pp_Me);

// ---- parts not built yet (lk9pending.cpp) ----
u16 lk6_context_event_parser(t_mes* pp_Mes);
bool lk6_3IsContextStored(u8 vp_ContextType);
void lk6_1RestoreContext(u8 vp_ContextType, u8 vp_Index);
void lk6_0StoreContext(u8 vp_ContextType, u8 vp_FlagSaveDisplay);
void lk6_ClearOneContext(u8 vp_ContextType, u8 vp_CtxIdx);
void lk1_4idle_screen();
void lk_InitIndicator();
void lk_DisplayIndicator(u8 vp_Main, u8 vp_Sub);
void lk_SetIndicatorFlag(const void* pp_Flags, u8 vp_Value);
// Routing, root and control instructions: what they need of parts not
// built yet (contexts, menus, screens, sound, modules' state).
void lk6_2ClearContext(u8 vp_ContextType);
void lk6_ClearContextPtr(t_me* pp_Me);
u8 lk6_IsStateStored(u8 vp_ContextType, u16 vp_State);
// Items of the menu shown (0: none).
u8 lk_GetMenuItemCount();
extern u8 gv_ListType;  // the list type shown (the phonebook's)
void lk2_ChaeckStartDTMF();
void ReturnMenuNew();
// Menu position records (lk5menu.cpp). lk_ReturnToMainMenu: false (nothing
// done) when the menu stack is empty.
bool lk_ReturnToMainMenu();
void lk_ResetMenuPositions(bool vp_InCall, bool vp_Leave);
void lk_ResetMainMenuPosition();
void lk_SetMenuStartId(u8 vp_Level, u8 vp_Value);
// The menu level vp_Level becomes current; the remembered position of level
// vp_ClearLevel (0xFF: none) is cleared.
void lk_SetCurrentMenuIndex(u8 vp_Level, u8 vp_ClearLevel);
// One step of the sliding text of the timer being handled (TIMER_DISP the
// highlighted line, TIMER_DEFAULT its value); true at either end.
bool lk_SlideTextStep();
bool lk_SlideTitleStep();  // true at the end of a title pass
void lk_StopSlidingTimers();
void lk_StopAllMelodies();
void lk_StartAlertMelody();
void lk_DrawText(u16 vp_Text, u8 vp_X, u8 vp_Y, u8 vp_W, u8 vp_H, u8 vp_Font);
bool lk_DtmfLeftToSend();
bool lk_MmsEditorActive();
bool lk_MmsIndicatorOn();
bool lk_MmsClientActive();
bool lk_PowerOnSequence();
// The keypad lock: on from the main menu's star key while the lock check
// waits (lk_LockKeypad), off by "Unlock" then star on the idle screen.
bool lk_IsKeypadLocked();
void lk_LockKeypad();
bool lk_HeadsetConnected();
bool lk_CallRinging();
bool lk_AnswerOnOpenSet();
extern u8 gv_TolvoLoading;
