// The MMI until it is built: idle, no call, no alarm, indicative tones on; the date reads 0
// and the file-entry time stamp is 0 (no clock yet); English and Chinese texts;
// every operator name fits one line.
#include "look.h"

#include "din5reg.h"
#include "rtke.h"

u8 v_MMI_InitCause;
u8 dbgYear, dbgMonth, dbgDay, dbgHour, dbgMin;
u8 smafplaying2;
u8 mmi_quiet_mode_onoff;
u16 GetLookFlag() { return 0; }
u8 gv_incomingMelody_Playing;
u8 FolderCloseId;
u8 Flag_For_Yamaha_Play_Continue;
void lk4_13TimerInterrupt() {}
bool lk_IsAlarmOrTimeoutState() { return false; }
bool CheckInCallState() { return false; }
bool CheckIdleMenu() { return true; }
u32 RtcGetDateNTime32Bit() { return 0; }
u8 lk_GetNbTextLang() { return 2; }
const u8 kit_text_LangIndex[] = {1, 34};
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
