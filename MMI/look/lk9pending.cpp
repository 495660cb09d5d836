// What the framework calls of its parts not built yet, in one list: each
// does the least its callers need until it is built.
#include "at.h"
#include "din5reg.h"
#include "lk4int.h"
#include "rtke.h"

// ---- routing, root, contexts, idle screen, widget timers, indicators
u16 lk6_context_event_parser(t_mes*) { return 0; }  // no widget on screen
bool lk6_3IsContextStored(u8) { return false; }  // no stored context
void lk6_1RestoreContext(u8, u8) {}
void lk6_0StoreContext(u8, u8) {}
void lk6_ClearOneContext(u8, u8) {}
void lk1_4idle_screen() {}
void lk_InitIndicator() {}
void lk_SetIndicatorFlag(const void*, u8) {}


// ---- editor control: no editor started
t_editor gs_Editor;
bool lk_GetInputStartState() { return gs_Editor.v_Started; }
u8 gv_DigitKeyInIdle;

// ---- animation: none running
u8 AnimationTimerId;

// ---- flags and small services
u8 FolderCloseId;
u8 FolderState() { return FolderCloseId; }
namespace {
u16 v_AbortedId;
}  // namespace
void SetAbortedId(u16 vp_Id) { v_AbortedId = vp_Id; }
u16 GetAbortedId() { return v_AbortedId; }
bool CheckInCallState() { return (gs_look.v_flag & FL_INCALL) != 0; }

// ---- what the drivers read: idle, no alarm, indicative tones on; the date
// reads 0 and the file-entry time stamp is 0 (no clock yet); every operator
// name fits one line.
u8 v_MMI_InitCause;
u8 dbgYear, dbgMonth, dbgDay, dbgHour, dbgMin;
u8 smafplaying2;
u8 mmi_quiet_mode_onoff;
u16 GetLookFlag() { return 0; }
u8 gv_incomingMelody_Playing;
u8 Flag_For_Yamaha_Play_Continue;
bool lk_IsAlarmOrTimeoutState() { return false; }
bool CheckIdleMenu() { return true; }
u32 RtcGetDateNTime32Bit() { return 0; }
bool chk_oneline_plmn_display(const char*) { return true; }
u8 MMIWatchdogTimer;
void MMIWatchdogEnable() {
  MMIWatchdogTimer = 1;
  din5_Wr16(DIN_REG_WATCHDOG, 0x3FFF);
}
void MMIWatchdogDisable() {
  MMIWatchdogTimer = 0;
  RtkStopTimer(rtk_TimerIdentity(0, PROCESS_MMI, 0x3324));
}
u8 lk_Get_Indicative_Tones_State() { return 1; }
bool lk_StkPlayToneActive() { return false; }

// ---- what the editor process shares with the framework's editor control
u8 gv_accept_long_key;
char input_pwd[9];
u8 DateFormat, TimeFormat;
char CalculatorResultString[30];
u8 fCalculatorResult;
// ---- what routing, root and the control instructions need: no stored
// context, no menu, no screen to slide, no sound, no module state
void lk6_2ClearContext(u8) {}
void lk6_ClearContextPtr(t_me*) {}
u8 lk6_IsStateStored(u8, u16) { return 0; }
void lk6_InitOneContext(u8) {}
void lk6_InitRestoreScrMem() {}
void lk6_RegisterRestoreScrMem() {}
void lk6_look_timeout_register(u8, u32) {}
void lk2_ChaeckStartDTMF() {}
void ReturnMenuNew() {}
void lk_ReturnToMainMenu() {}
void lk_ResetMenuPositions(bool, bool) {}
void lk_ResetMainMenuPosition() {}
void lk_SetMenuStartId(u8, u8) {}
void lk_SetCurrentMenuIndex(u8, u8) {}
bool lk_SlideTextStep() { return false; }
bool lk_SlideTitleStep() { return false; }
void lk_StopSlidingTimers() {}
void lk_StopAllMelodies() {}
void lk_StartAlertMelody() {}
void lk_DrawText(u16, u8, u8, u8, u8, u8) {}
bool lk_DtmfLeftToSend() { return false; }
bool lk_MmsEditorActive() { return false; }
bool lk_MmsIndicatorOn() { return false; }
bool lk_MmsClientActive() { return false; }
bool lk_PowerOnSequence() { return false; }
bool lk_IsKeypadLocked() { return false; }
bool lk_HeadsetConnected() { return false; }
bool lk_CallRinging() { return false; }
bool lk_AnswerOnOpenSet() { return false; }
u8 gv_TolvoLoading;
