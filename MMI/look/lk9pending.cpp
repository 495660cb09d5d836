// What the framework calls of its parts not built yet, in one list: each
// does the least its callers need until it is built.
#include "at.h"
#include "din5reg.h"
#include "lk4int.h"
#include "rtke.h"

// ---- routing, root, contexts, idle screen, widget timers, indicators
// Every message passes, but the AT interpreter's indications, which the
// AT-interface module answers until routing is built.
u8 lk1_1rout_fsm() {
  if (!p_mes->v_IsTimer && at9_AnswerAtpIndication(rtk_U32ToPtr<const void>(p_mes->v_Inparam))) return 1;
  return 2;
}
u16 lk6_context_event_parser(t_mes*) { return 0; }  // no widget on screen
void lk1_3root_fsm() {}
bool lk6_3IsContextStored(u8) { return false; }  // no stored context
void lk6_1RestoreContext(u8, u8) {}
void lk6_0StoreContext(u8, u8) {}
void lk6_ClearOneContext(u8, u8) {}
void lk1_4idle_screen() {}
void lk2_InitTimer() {}
void lk_InitIndicator() {}
void lk_SetIndicatorFlag(const void*, u8) {}

// ---- key filter: the short-press bits only (long presses and the
// editor's key classes come with the keyboard configuration)
bool lk2_33key_in_filter(u8 vp_Key, u8 vp_Digit, u16 vp_Filter, u8, u8) {
  u16 vl_Bit = 0;
  switch (vp_Key) {
    case 13: case 8: vl_Bit = 0x0001; break;  // OK, SEND
    case 9: vl_Bit = 0x0002; break;           // END
    case 2: vl_Bit = 0x0004; break;           // CLEAR
    case 1: vl_Bit = 0x0008; break;           // CLEAR held
    case 4: vl_Bit = 0x0010; break;
    case 5: vl_Bit = 0x0020; break;
    case 6: vl_Bit = 0x0040; break;
    case 7: vl_Bit = 0x0080; break;
    case 14: case 18: vl_Bit = 0x0100; break;  // left soft key, INT
    case 15: vl_Bit = 0x0200; break;
    case 16: vl_Bit = 0x0400; break;
    case 19: vl_Bit = 0x0800; break;
    case 17: vl_Bit = 0x8000; break;
    case 3: vl_Bit = vp_Digit == 11 ? 0x1000 : vp_Digit == 12 ? 0x2000 : 0x4000; break;
    default: break;
  }
  return (vl_Bit & vp_Filter) != 0;
}

// ---- editor control: no editor started
t_editor gs_Editor;
bool lk_GetInputStartState() { return gs_Editor.v_Started; }
u8 gv_DigitKeyInIdle;

// ---- skin and animation: the dark skin, no animation running
u8 LcdPattern;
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
