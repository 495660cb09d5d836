// Settings application: the settings store (every user setting by item
// id), the settings module's plug-in entries, its state and the functions
// other modules and processes call.
#pragma once

#include "mcc.h"
#include "rtkgener.h"

// ---------------------------------------------------------------- settings store

// Item ids shared by every caller (0 to 41).
enum : u8 {
  SET_ITEM_RING_VOLUME = 0, SET_ITEM_SPEAKER_VOLUME = 1, SET_ITEM_LINE_MELODY = 2, SET_ITEM_IMEI = 3,
  SET_ITEM_SW_VERSION = 4, SET_ITEM_BUILD_VERSION = 5, SET_ITEM_HW_VERSION = 6, SET_ITEM_KEYTONE_ALERT = 7,
  SET_ITEM_KEYTONE_VOLUME = 8, SET_ITEM_ALERT_TYPE = 9, SET_ITEM_BATTERY_LOW_ALERT = 12,
  SET_ITEM_GPRS_INCOMING_CALL = 13, SET_ITEM_DIM = 14, SET_ITEM_MONO_FONT = 15, SET_ITEM_SHOW_CALLER_INFO = 16,
  SET_ITEM_PRIVACY = 17, SET_ITEM_LANGUAGE = 18, SET_ITEM_TEXT_LANGUAGE = 19, SET_ITEM_VOICE_LANGUAGE = 20,
  SET_ITEM_INPUT_MODE = 21, SET_ITEM_BACKLIGHT = 22, SET_ITEM_CONTRAST = 24, SET_ITEM_AUTO_ANSWER = 25,
  SET_ITEM_ANYKEY_ANSWER = 26, SET_ITEM_AUTO_REDIAL = 28, SET_ITEM_POWER_ONOFF_MELODY = 31,
  SET_ITEM_CONNECTION_TONE = 32, SET_ITEM_MINUTE_MINDER = 33, SET_ITEM_INDICATIVE_TONES = 34,
  SET_ITEM_QUIET_VIBMUTE = 35, SET_ITEM_QUIET_ONOFF = 36, SET_ITEM_ACTIVE_FOLDER = 37, SET_ITEM_SIDE_KEY = 38,
  SET_ITEM_NONE = 39, SET_ITEM_WALLPAPER_TEXT = 40, SET_ITEM_WALLPAPER_TEXT_COLOR = 41,
};
// Numeric items: a pointer to one static byte holding the value (valid
// until the next numeric read); items 3 to 6 their text; ids without a
// readable item a byte 0.
u8* set1_0read_eeprom(u8 vp_EepID);
// Masks the byte to the item's field and saves its block; an id without a
// writable item changes nothing and is reported (39 is silently accepted).
void set1_1write_eeprom(u8 vp_EepID, const u8* pp_Data);
u8 set1_0read_eepromT9();
void set1_1write_eepromT9(const u8* pp_data);
// strtok with its own saved position.
char* set1_2strtok(char* p_s1, const char* p_s2);
// Languages: the SIM's preference, the text language by codes, and the
// automatic (stored IMSI) and manual (dialled country code) resets.
void set1_13SendSaveLpReq(u8 v_Language);
void set1_11LangDefault(u8 v_DefaultLang, u8 v_LP);
void set1_10AutomaticLanguageReset();
void set1_12ManualLanguageReset();

// ---------------------------------------------------------------- module state

extern u8 gv_MainContrastLevel;  // 1-5
extern u8 gv_MainUfbContrastLevel;  // contrast of the main display
extern u8 gv_MainControlContrastLevel, gv_ExtContrast_Refvol, gv_ExtContrast_Regul, gv_DisplayLCDContrast;
extern u8 gv_TextLanguage;
extern u8 gv_SaveLanguage;  // kept across a reset of the settings
extern u8 gv_ConnectionTone;  // the connection tone is on
// Light times (choices 0-4), the external display's light loop count, the
// key-tone volume (0-5) and kind (0-3).
extern u8 gv_backlight;
extern u8 gv_dim;
extern u8 gv_backlight_color;
extern u8 gv_SetExtBacklightMode;
extern u8 keytone_volume;
extern u8 gv_keytone_alert;
// No accept tone while the key-tone volume is being shown; any key answers
// a call.
extern bool keytone_volume_display;
extern u8 gv_eep_anykey_answer;
// Automatic redial of a failed call is on.
extern u8 gv_AutoRedial;
// The line whose ring melody is meant (1 or 2), quiet mode and its
// vibrate (0) or mute (1) choice.
extern u8 gv_selected_line;
// The user sound chosen as the ring melody of the selected line.
enum : u8 { SET_MMS_SOUND_SIZE = 44 };
extern char gv_MMSSoundFileName[SET_MMS_SOUND_SIZE];
extern u8 mmi_quiet_mode_onoff, mmi_quiet_mode_vibmute;
// The organiser's alarm is set.
extern u8 gv_alarmset;
// Date and time texts of the settings screens.
enum : u8 { SET_DATE_FIELD = 23, SET_TIME_FIELD = 6 };
extern char ga_DateField[SET_DATE_FIELD];
extern char ga_TimeField[SET_TIME_FIELD], ga_SwitchOffTimeField[SET_TIME_FIELD], ga_AlarmTimeField[SET_TIME_FIELD];
// The long date and the time are the framework's (ga_DateString,
// ga_TimeString); the short forms are kept here.
extern char ga_DateSubString[23], ga_TimeSubString[8];
extern u32 gv_DatationField;
extern u8 gv_Invalid, gv_SwitchOffSet, gv_AlarmTimeSet;
// The greeting while edited (UTF-8).
enum : u8 { SET_GREET_SIZE = 97 };
extern char gv_GreetMsg[SET_GREET_SIZE];
// Offline mode: the flag (the framework's gs_RFOffMode) and whether to ask
// for it at start-up.
extern u8 gv_RFOnAskFlag;

// ---------------------------------------------------------------- called by others

// Hands the identity block and the versions to the processor link.
void set0_02init();
void Set_SilentMOdeOnOff(u8 v_OnOff);
void Set_DisplayWallpaper(u8 index);
void Set_Get_Greetmsg();
void Backlight_Off();
void Set_SlaveOfflineMode(bool slave_offline);

// ---------------------------------------------------------------- plug-in entries
// Start-up, request, reply, data, condition and action entries of the
// settings module, and its reply rows (row k answers request k).
void set0_0init();
void set0_1bs(const t_mcc* pp_Mcc);
void set0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void set0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool set0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void set0_5task(const t_mcc* pp_Mcc);
enum : u8 { SET_NB_CNF_ERR = 6 };
extern t_ce ga_set_cnf_err_tab[SET_NB_CNF_ERR];
// The module's scripts that the framework and other modules start.
extern const t_mcc mcc_set_main_menu[], mcc_set_display_sound[], mcc_set_disp_date_time_in_idle_screen[],
    mcc_set_offline_mode_on[], mcc_set_offline_mode_off[], mcc_set_lcdcontrast_for_poweron[], mcc_set_init[],
    mcc_customer_service_menu[], mcc_customer_svc_settings[], mcc_set_wallpaper[], mcc_backlight_turnoff[], mcc_set_all_contrast_origin_level[],
    mcc_set_clock_event_ind[], mcc_set_key_vol_down[], mcc_set_key_vol_up[],
    mcc_set_quiet_mode_onoff_idle_sidevoldown[], mcc_set_switch_backlight_on[];
// The resets, and where the security module goes on once a first phone
// password was registered for them.
extern const t_mcc mcc_set_select_reset[], mcc_set_reset_sound_confirm[], mcc_set_reset_phone_confirm[],
    mcc_set_reset_all_confirm[], mcc_set_reset_all_after_new_pw[], mcc_set_reset_phone_settings_after_new_pw[],
    mcc_set_reset_display_settings_after_new_pw[], mcc_set_reset_sound_settings_after_new_pw[];
// The media box's screens behind the privacy password, and its pictures
// offered as wallpaper.
extern const t_mcc mcc_set_privacy_read_image_in_mediabox[], mcc_set_privacy_read_sound_in_mediabox[],
    mcc_set_privacy_read_images_in_deleteall[], mcc_set_privacy_read_sounds_in_deleteall[],
    mcc_set_privacy_read_image_in_wallpaper[], mcc_set_user_image[];
