// Display, icon, soft-key and animation instructions; sound, volume and
// device instructions; world-time, alarm, infrared and browser
// instructions; the image and text-object widgets they register.
#pragma once

#include "lk9dsptext.h"
#include "look.h"

// ---------------------------------------------------------------- display

extern u16 f_color;  // colour of the format area's text
// The soft keys shown: slot, left, right, extra left.
typedef struct st_Softkey {
  u8 v_sg;
  u16 v_left, v_right, v_ext_left;
} t_Softkey;
extern t_Softkey gs_Softkey;
// A recorded animation: its instruction, first and last frame, mode.
typedef struct st_AnimData {
  const t_mcc* p_mcc;
  u16 v_Start, v_End, v_mode;
} t_AnimData;
enum : u8 { LK_NB_ANIM_DATA = 25, LK_NB_ANIM_ICON_SLOTS = 7 };
extern t_AnimData AnimationId[LK_NB_ANIM_DATA];
extern t_AnimData IconId[LK_NB_ANIM_ICON_SLOTS];
// The media box's animated picture (pool block); released when its
// animation stops.
extern u8* p_agif_file;
extern u8 SaveIdleAnimation, gv_SMS_Reject, GreetingEndflag, SmsSendingSliding;
extern char UssdNotify[];
enum : u16 { LK_USSD_NOTIFY_BYTES = 184 };
extern t_DspText* gs_DspText;

// The "Exit" labels drawn as the exit icon.
bool lk_IsExitLabel(u16 vp_Label);
// Draws an image of the resources and registers it with the running
// context (redrawn when the screen comes back); p_rect null: its own place.
void Reg_Draw_Image(const Position_t* p_rect, u8 v_Store_type, u16 v_ImgId, u16 v_BkColor, u8 rop, u16 v_mode);
u16 lk9_image_register_ext(const t_DspImage* p_s_Anim, u16 v_BkColor, u8 rop, u16 v_mode);
// A text object living in the running context's restore slot; null when
// no slot is free.
t_DspText* lk6_look_dsptext_register();
// Cuts the last shown line of a style-11 object that has more lines than
// it shows, appending "..."; the text to show (pp_Buf or pp_Text).
const char* lk_CutTextWithDots(const char* pp_Text, u8 vp_Style, char* pp_Buf, u16 vp_BufBytes);
// Screen animations: stops the media-box animation's picture.
void lk_ReleaseAgif();

u16 lk8_MccSetFmt(t_me* pp_Me);
u16 lk8_MccFmtDisplay(t_me* pp_Me);
u16 lk8_MccDisplay(t_me* pp_Me);        // DISPLAY, DISPLAYINVALID
u16 lk8_MccFillScreen(t_me* pp_Me);     // FILLSCREEN, FILLSCREEN_INVALID
u16 lk8_MccClearFmt(t_me* pp_Me);       // CLEAR_FMT, CLEAR_FMTINVALID
u16 lk8_MccClearDisplay(t_me* pp_Me);   // CLEAR_DISPLAY, CLEAR_DISPLAYINVALID
u16 lk8_MccClearScreen(t_me* pp_Me);
u16 lk8_MccBackDisplay(t_me* pp_Me);
u16 lk8_MccScreenDisplay(t_me* pp_Me);
u16 lk8_MccBoxDsp(t_me* pp_Me);
u16 lk8_MccBoxFill(t_me* pp_Me);
u16 lk8_MccTitle(t_me* pp_Me);
u16 lk8_MccDispTitle(t_me* pp_Me);
u16 lk8_MccSkDisplay(t_me* pp_Me);
u16 lk8_MccSgSkDisplay(t_me* pp_Me);    // SKDISPLAYINVALID, SG_SKDISPLAY, SG_SKDISPLAY_INVALID
u16 lk8_MccIcon(t_me* pp_Me);           // ICON, ICON_UPDATE
u16 lk8_MccIcon1Line(t_me* pp_Me);
u16 lk8_MccNothing(t_me* pp_Me);        // ICON_ENABLE, ICON_DISABLE
u16 lk8_MccInitDisplayContext(t_me* pp_Me);
u16 lk8_MccSetIndicator(t_me* pp_Me);
u16 lk8_MccDisplayIndicator(t_me* pp_Me);
u16 lk8_MccCursor(t_me* pp_Me);
u16 lk8_MccSetIcon(t_me* pp_Me);
u16 lk8_MccDspIcon(t_me* pp_Me);
u16 lk8_MccDspAnim(t_me* pp_Me);
u16 lk8_MccDspAnimIcon(t_me* pp_Me);
u16 lk8_MccAnimation(t_me* pp_Me);
u16 lk8_MccSetAnimation(t_me* pp_Me);
u16 lk8_MccSetImage(t_me* pp_Me);
u16 lk8_MccScreenNoSim(t_me* pp_Me);
u16 lk8_MccTDisplay(t_me* pp_Me);
u16 lk8_MccTDisplayS(t_me* pp_Me);
u16 lk8_MccDisplayText(t_me* pp_Me);
u16 lk8_MccScrollText(t_me* pp_Me);
u16 lk8_MccScrollTextS(t_me* pp_Me);
enum : u32 { LK_GD_ANIMATION_MODE = 0x86080C00u };  // MCC_ANIMATION with mode 0

// ---------------------------------------------------------------- sound

extern u8 Backup_keytone_volume, speaker_volume, Ringtone_volume, mmi_melody_level, g_TempMelody_level, g_melody,
    gv_eep_quiet_mode_onoff, gv_quiet_mode_vib_mute, gv_alert_type, gv_power_onoff, DspMode_Popup;
// Settings blocks and their fields.
enum : u16 { LK_BLOCK_VOLUMES = 0x0F01, LK_BLOCK_MODES = 0x0F05, LK_BLOCK_ALERTS = 0x0F06 };
// Reads bits [vp_Low, vp_Low + vp_Bits) of a settings block's first word;
// 0 when the block is missing.
u8 lk_GetSettingField(u16 vp_Block, u8 vp_Low, u8 vp_Bits);
// Writes the field and saves the block.
void lk_SetSettingField(u16 vp_Block, u8 vp_Low, u8 vp_Bits, u8 vp_Value);

u16 lk8_MccMelody(t_me* pp_Me);
u16 lk8_MccStopMelody(t_me* pp_Me);
u16 lk8_MccDisplayVolume(t_me* pp_Me);
u16 lk8_MccDisplayVolumeS(t_me* pp_Me);
u16 lk8_MccIncomingMelVolume(t_me* pp_Me);
u16 lk8_MccIncomingMelVolumeS(t_me* pp_Me);
u16 lk8_MccMute(t_me* pp_Me);
u16 lk8_MccWhisper(t_me* pp_Me);
u16 lk8_MccChangeOrgan(t_me* pp_Me);
u16 lk8_MccLed(t_me* pp_Me);
u16 lk8_MccSwitchOff(t_me* pp_Me);

// ---------------------------------------------------------------- organiser, infrared, browser

// The ringing alarm's screen record.
typedef struct st_DspAlarmOutState {
  u8 v_Kind;      // 0 an alarm of the list, 1 the morning call
  u8 v_Number;
  u8 v_Blink;
  u8 v_NoSnooze;  // snoozing is not offered
  u8 v_Screen;    // 2 shown, 3 melody started, 0 ended
} t_DspAlarmOutState;
extern t_DspAlarmOutState DspAlarmOutState;
// The ringing alarm's time without input before it snoozes and ends.
enum : u32 { LK_ALARM_NOINPUT_MS = 60000 };
extern u8 gv_AlarmSnoozeCount, gv_sms_extract_email;
enum : u8 { LK_NB_CITIES = 30, LK_ALARM_MELODY = 111 };
enum : u16 { IRDA_ALL_TX_WAIT = 4098, IRDA_ALL_RX_WAIT = 4128, IRDA_ALL_SERVER = 4160,
             IRDA_ALL_SERVER_NO_DISPLAY = 8256 };

u16 lk8_MccDispWorldTime(t_me* pp_Me);
u16 lk8_MccNavigWorldTime(t_me* pp_Me);
u16 lk8_MccDispAlarm(t_me* pp_Me);
u16 lk8_MccNavigAlarm(t_me* pp_Me);
u16 lk8_MccDispAlarmOut(t_me* pp_Me);
u16 lk8_MccDispAlarmOutS(t_me* pp_Me);
u16 lk8_MccDispIrdaServer(t_me* pp_Me);
u16 lk8_MccDispIrdaServerS(t_me* pp_Me);
u16 lk8_MccDispIrdaClient(t_me* pp_Me);
u16 lk8_MccDispIrdaClientS(t_me* pp_Me);
u16 lk8_MccWapStart(t_me* pp_Me);
u16 lk8_MccWapS(t_me* pp_Me);
u16 lk8_MccSmsExtractEmail(t_me* pp_Me);  // SMS_EXTRACT_EMAIL, _EXIT

// ---------------------------------------------------------------- what other parts provide
// The indicator bar and the idle screen.
void lk_ConvertIndicator(u8 icon, u8 action);
void lk_SetIndicator(u8 IndicatorId, u8 State, u8 CurStep, u8 FlashStep);
void IdleDisplay();
// The organiser screens: world clock (its shown city; a move restores the
// map under the marker and marks the screen for redraw), alarm list,
// ringing alarm.
void DisplayWorldTime();
void DisplayAlarm();
void DisplayAlarmOut(const t_DspAlarmOutState* p);
u8 lk_GetWorldTimeCity();
void lk_MoveWorldTimeCity(u8 vp_City);
void lk_ClearWorldTimeRedraw();
// A closed folder wakes the outer display.
void LCD_wakeup_folder_closed();
// The alternate line's mark v_index (0 line 1, 1 line 2) at its place
// over the call screen.
void lk_DspAlsLineInfo(u8 v_index);
// A stored multimedia setting (mmscommon.h; 2 the alert kind).
u8 mms4_0read_eeprom(u8 vp_Id);
// The low-battery alert was shown for this minute.
extern u8 v_lowAlert_chk;
