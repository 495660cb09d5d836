// The settings module's own definitions: its parameter blocks, the block
// helpers of the store and the state the tasks share.
#pragma once

#include "settings.h"

enum : u16 {
  SET_BLOCK_IMEI = 0x0100,
  SET_BLOCK_SOUND = 0x0F01,
  SET_BLOCK_SETTINGS = 0x0F05,
  SET_BLOCK_SETTINGS1 = 0x0F06,
  SET_BLOCK_PHONE = 0x0F08,
  SET_BLOCK_ACCESSORIES = 0x0F0A,
  SET_BLOCK_IMSI = 0x0F4B,
  SET_BLOCK_SMS_ALERT = 0x0F5D,
  SET_BLOCK_LCD = 0x0F68,
  SET_BLOCK_OFFLINE = 0x0F7E,
  SET_BLOCK_GPRS_APPLI = 0x1501,
};
enum : u8 { SET_NB_ITEMS = 42 };
enum : u32 { SET_GD_BAD_ITEM = 0x8A010100 };
enum : u16 { SET_SAVE_LANGUAGE_BYTES = 46 };
// Byte layout of the phone block and the sound block's file names.
enum : u8 { SET_GREET_CHARS = 32, SET_MMS_SOUND1 = 4, SET_MMS_SOUND2 = 48 };

// Word n of a block (0 without a RAM image), a field of it, and the field
// replaced with the block saved; a byte likewise.
u32 set_BlockWord(u16 vp_Block, u8 vp_Index);
u8 set_BlockField(u16 vp_Block, u8 vp_Index, u8 vp_Width, u8 vp_Shift);
void set_SaveBlockField(u16 vp_Block, u8 vp_Index, u8 vp_Width, u8 vp_Shift, u32 vp_Value);
u8 set_BlockByte(u16 vp_Block, u16 vp_Offset);
void set_SaveBlockByte(u16 vp_Block, u16 vp_Offset, u8 vp_Value);

// Sound word fields (block 0x0F01, word 0) and settings word fields.
struct t_SetField {
  u16 v_Block;
  u8 v_Index, v_Width, v_Shift;
};
inline constexpr t_SetField SET_F_MELODY_LINE1{SET_BLOCK_SOUND, 0, 6, 26}, SET_F_MELODY_LINE2{SET_BLOCK_SOUND, 0, 6, 20},
    SET_F_RING_VOLUME{SET_BLOCK_SOUND, 0, 3, 17}, SET_F_ALERT_TYPE{SET_BLOCK_SOUND, 0, 2, 15},
    SET_F_CONNECTION_TONE{SET_BLOCK_SOUND, 0, 1, 12}, SET_F_MINUTE_MINDER{SET_BLOCK_SOUND, 0, 1, 9},
    SET_F_QUIET_VIBMUTE{SET_BLOCK_SOUND, 0, 1, 8}, SET_F_KEYTONE_VOLUME{SET_BLOCK_SOUND, 0, 3, 5},
    SET_F_INDICATIVE_TONES{SET_BLOCK_SOUND, 0, 1, 1}, SET_F_POWER_ONOFF_MEL{SET_BLOCK_SOUND, 0, 2, 13},
    SET_F_KEYTONE_ALERT{SET_BLOCK_SOUND, 0, 2, 10}, SET_F_SPEAKER_VOLUME{SET_BLOCK_SOUND, 0, 3, 2},
    SET_F_QUIET_ONOFF{SET_BLOCK_SETTINGS, 0, 1, 13},
    SET_F_ACTIVE_LINE{SET_BLOCK_SETTINGS, 0, 3, 10}, SET_F_AUTO_REDIAL{SET_BLOCK_SETTINGS1, 0, 1, 9},
    SET_F_ALERTS_ON_CALL{SET_BLOCK_SETTINGS1, 0, 4, 3};
inline u8 set_Get(const t_SetField& f) { return set_BlockField(f.v_Block, f.v_Index, f.v_Width, f.v_Shift); }
inline void set_Save(const t_SetField& f, u32 v) { set_SaveBlockField(f.v_Block, f.v_Index, f.v_Width, f.v_Shift, v); }

// Request codes with replies, and reply kinds.
enum : u8 { SET_BS_TIME_DATE = 3, SET_BS_TIME_DATE_SETUP = 4, SET_BS_SAVE_LANGUAGE = 5 };
enum : u8 { SET_RP_CNF = 1, SET_RP_ERR = 2 };

// Durations by choice (ms).
inline constexpr u32 k_SetBacklightMs[5] = {10000, 30000, 60000, 180000, 600000};
inline constexpr u32 k_SetDimMs[5] = {0, 5000, 30000, 60000, 180000};
u32 set_BacklightMs();
u32 set_DimMs();

// Module variables the tasks and conditions share; the framework keeps
// the sound, wallpaper and idle-text ones (lk8screen.h, lk5menu.h).
extern u8 g_melody_level, g_eep_melody, g_eep_melody_level, g_eep_speaker_volume, gv_minute_minder, gv_ExtraSet,
    gv_ExtraTone, g_melody_not_shift, first_keytone_volume_press;
extern u8 gv_eep_auto_redial, gv_eep_active_folder, gv_eep_minute_minder, gv_eep_connection_tone,
    gv_eep_alert_on_call, gv_eep_indicative_tones, gv_eep_alerttype, gv_eep_quiet_mode_vibmute, gv_eep_backlight,
    gv_eep_dim, gv_eep_mono_font, gv_eep_ShowCallerInfo, gv_eep_backlight_color, gv_eep_language,
    gv_eep_text_language, gv_eep_voice_language, gv_eep_input_mode, gv_eep_auto_answer, gv_eep_side_key,
    gv_eep_keytones, gv_eep_keytones_volume, gv_eep_power_onoff_mel, gv_eep_alarm_clock_state,
    gv_eep_alarm_clock_once, gv_ALS_ActiveLine, v_SimLpValue, gv_Keytone_State;
extern u8 gv_idletext_color, gv_sound_privacy_from, gv_FlagSetDelAll, gv_DisplayNotAllow, gv_Anykey, gv_SideKey;
extern u16 mmi_melody;

// Rebuilds the date and time texts from the real-time clock.
void set_DateTimeTexts();
// The text style of an idle-text colour.
u16 set_TextStyle(u8 vp_Colour);
enum : u32 { SET_VIBRATOR_REG = 0xFFFF840Au };
enum : u16 { SET_VIBRATOR_ON = 0x0008 };
// The vibrator output (bit 3 of the baseband's GPIO output register).
void set_Vibrator(bool vp_On);

// Tasks over the media box, the phonebook and the message alerts
// (set4list.cpp). The lists are dynamic menus; their selection is
// set4_SelectedEntry().
void set4_RingFromMediaBox();
void set4_RingFromSoundFile(u16 a4);
void set4_SoundFileList();
void set4_RingerList(u16 a3);
void set4_LineList(bool vp_Title, u16 a3);
void set4_InputLanguageList();
u16 set4_SelectedEntry();
void set4_SaveWallpaperFromList();
void set4_FreeUserWallpaper();
void set4_SaveSmsAlert(u8 vp_Kind, u8 vp_Value);
void set4_SaveMmsAlert(u8 vp_Kind, u8 vp_Value);
