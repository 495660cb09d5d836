// What the framework calls of its parts not built yet, in one list: each
// does the least its callers need until it is built.
#include <cstring>

#include "at.h"
#include "din5reg.h"
#include "lk4int.h"
#include "lk5menu.h"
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

// ---- flags and small services: lk2flag.cpp

// ---- what the drivers read: idle, no alarm, indicative tones on; the date
// reads 0 and the file-entry time stamp is 0 (no clock yet); every operator
// name fits one line.
u8 v_MMI_InitCause;
u8 dbgYear, dbgMonth, dbgDay, dbgHour, dbgMin;
u8 smafplaying2;
u8 mmi_quiet_mode_onoff;
u8 gv_incomingMelody_Playing;
u8 Flag_For_Yamaha_Play_Continue;
bool lk_IsAlarmOrTimeoutState() { return false; }
u32 RtcGetDateNTime32Bit() { return 0; }
bool chk_oneline_plmn_display(const char*) { return true; }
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
u8 lk_GetMenuItemCount() { return 0; }
namespace {
char a_TitleRecord[LK_TITLE_TYPE_AT + 1];
}  // namespace
// The title record alone, until the screen-context store is built.
void lk6_look_title_register(const char* pp_Title, u8 vp_Type) {
  std::memset(a_TitleRecord, 0, sizeof a_TitleRecord);
  if (pp_Title != nullptr) {
    size_t n = strnlen(pp_Title, LK_TITLE_BYTES + 1);
    if (n > LK_TITLE_BYTES) {
      n = LK_TITLE_BYTES;
      while (n > 0 && (static_cast<u8>(pp_Title[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(a_TitleRecord, pp_Title, n);
  }
  a_TitleRecord[LK_TITLE_TYPE_AT] = static_cast<char>(vp_Type);
}
const void* lk6_GetRestoreData(u8 vp_Type, u8) { return vp_Type == RESTORE_TITLE ? a_TitleRecord : nullptr; }
void lk6_InitRestoreScrMem() {}
void lk6_RegisterRestoreScrMem() {}
void lk6_look_timeout_register(u8, u32) {}
void lk2_ChaeckStartDTMF() {}
void lk_ReturnToMainMenu() {}
void lk_ResetMenuPositions(bool, bool) {}
void lk_ResetMainMenuPosition() {}
void lk_SetMenuStartId(u8, u8) {}
void lk_SetCurrentMenuIndex(u8, u8) {}
bool lk_SlideTextStep() { return false; }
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

// ---- service profile, advice of charge, message store: every item offered,
// no charge menu, no stored message
bool lk2_menu_CSPcheck(u8) { return true; }
u8 get_aoc_number_of_menu() { return 0; }
const char* sms3_86GetListName(void*, u16) { return nullptr; }
u8 sms2_41GetSmsAlertInfo(u8) { return 0; }
u16 sms2_40GetTotalNumMsgInbox() { return 0; }
u16 sms2_40GetTotalNumMsgOutbox() { return 0; }
