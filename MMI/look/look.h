// MMI framework: its start cause, its screen and call states as the drivers
// read them, the date kept for crash records, the LCD timer routine and the
// synthesiser flag.
#pragma once

#include "rtkgener.h"

extern u8 v_MMI_InitCause;  // 7 factory test, 4 and 2 other start kinds, 1 power-on
extern u8 dbgYear, dbgMonth, dbgDay, dbgHour, dbgMin;
extern u8 smafplaying2;  // the synthesiser plays
// What the melody functions read: quiet mode, the flag word (bit 2: no
// fixed polyphonic melodies), the synthesiser's flags.
extern u8 mmi_quiet_mode_onoff;
u16 GetLookFlag();
extern u8 gv_incomingMelody_Playing;  // 1 while an incoming-call ring is being started
extern u8 FolderCloseId;              // non-zero: an incoming ring starts at its full level
extern u8 Flag_For_Yamaha_Play_Continue;
void lk4_13TimerInterrupt();
bool lk_IsAlarmOrTimeoutState();  // the screen is in its alarm or time-out state
bool CheckInCallState();          // a call is in progress
bool CheckIdleMenu();             // the idle screen is shown
// The current date and time packed for file entries: hour in bits 0-4,
// minute from bit 5, years since 1980 from bit 16, month from bit 22, day
// from bit 27; 0 when the clock holds an impossible value.
u32 RtcGetDateNTime32Bit();
// Texts by language: the number of text languages, and for each its entry
// in the language-name table (1 English).
u8 lk_GetNbTextLang();
extern const u8 kit_text_LangIndex[];
// The text fits one line of 128 pixels in font 4.
bool chk_oneline_plmn_display(const char* pp_Text);
// The MMI's watchdog: armed (MMIWatchdogTimer 1, the hardware watchdog
// reloaded) and disarmed (its timer stopped).
extern u8 MMIWatchdogTimer;
void MMIWatchdogEnable();
void MMIWatchdogDisable();
// The indicative-tone setting (0 off) and whether a toolkit PLAY TONE
// session is running: what the checked melody start reads.
u8 lk_Get_Indicative_Tones_State();
bool lk_StkPlayToneActive();
// The MMI's flag word bit 8: a switch-off is in progress.
enum : u16 { LOOK_FLAG_SWITCH_OFF = 0x0100 };
