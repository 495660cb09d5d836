// Text ids of the settings screens.
#pragma once

#include "rtkgener.h"

enum : u16 {
  TX_SET_ON = 528,
  TX_SET_OFF = 529,
  // The text languages by index.
  TX_SET_ENGLISH = 1218,
  TX_SET_CHINESE = 1219,
  // Phone settings menu, in menu order.
  TX_SET_TEXT_LANGUAGE = 1220,
  TX_SET_QUIET_MODE,
  TX_SET_OFFLINE_MODE,
  TX_SET_ANYKEY_ANSWER,
  TX_SET_AUTO_REDIAL,
  // Display and sound menu, in menu order.
  TX_SET_RING_VOLUME,
  TX_SET_KEY_TONES,
  TX_SET_BACKLIGHT,
  TX_SET_ALERT_TYPE,
  TX_SET_MINUTE_MINDER,
  TX_SET_CONNECTION_TONE,
  // Lists, in list order.
  TX_SET_VOLUME_1,  // to 5
  TX_SET_KEYTONE_OFF = TX_SET_VOLUME_1 + 5,
  TX_SET_KEYTONE_MELODY,
  TX_SET_KEYTONE_BEEP,
  TX_SET_KEYTONE_TONE,
  TX_SET_BACKLIGHT_10S,  // 10 s, 30 s, 1 min, 3 min, 10 min
  TX_SET_ALERT_MELODY = TX_SET_BACKLIGHT_10S + 5,
  TX_SET_ALERT_VIB,
  TX_SET_ALERT_VIB_THEN_MELODY,
  TX_SET_ALERT_VIB_AND_MELODY,
  TX_SET_OFFLINE_CONFIRM,
  TX_SET_INPUT_LANGUAGE,
  TX_SET_PINYIN,  // Pinyin, stroke, quick English, English
  TX_SET_GREETING = TX_SET_PINYIN + 4,
  TX_SET_SAVED = 3523,
  TX_SET_RINGER_1 = 3830,  // to 8
  TX_SET_KEY_VOLUME = 3838,
  // Message alerts.
  TX_SET_TONE_1 = 3839,  // to 5
  TX_SET_SILENT = 3844,
  TX_SET_SMS_ALERT = 3846,
  TX_SET_MMS_ALERT,
  TX_SET_REPETITION = 3849,
  TX_SET_TONE = 1239,
  TX_SET_VIBRATION = 1246,
  TX_SET_VIB_THEN_TONE = 1247,
  // Resets.
  TX_SET_RESET_SETTINGS = 3845,
  TX_SET_ALL_SETTINGS = 3848,
  TX_SET_DISPLAY_SOUND_SETTINGS = 3370,
  TX_SET_PHONE_SETTINGS = 3371,
  TX_SET_SURE = 81,
  TX_SET_CHANGED = 878,
  TX_SET_LCD_CONTRAST = 3568,
  TX_SET_WALLPAPER = 2685,
  TX_SET_WALLPAPER_Q = 2740,
  TX_SET_WALLPAPER_ITEM = 3883,
  TX_SET_WALLPAPER_1 = 1175,  // to 4
  TX_SET_WALLPAPER_IMAGES = 3930,
  TX_SET_MY_PICTURES = 3931,
  TX_SET_INSUFFICIENT_MEMORY = 3932,
  TX_SET_EMPTY = 341,
  // The menus' item blocks: a static menu's labels are its first text plus
  // the item's place, so each menu has its own block in menu order.
  TX_SET_PHONE_MENU = 4540,  // text language .. answer on open, quiet mode alert (10)
  TX_SET_QUIET_VIB = 4550,  // vibration, mute
  TX_SET_DISPLAY_MENU = 4004,  // ring volume .. dim, idle text, power tone, wallpaper (14)
  TX_SET_DIM_OFF = 4018,  // off, 5 s, 30 s, 1 min, 3 min
  TX_SET_IDLETEXT_OFF = 4023,  // off, top, bottom
  TX_SET_RESET_MENU = 4559,  // display/sound, phone, all (3)
  TX_SET_ALERT_MENU = 4562,  // tone, alert type, repetition (3)
  TX_CS_MENU = 4565,  // hotline, manager, secretary, settings (4)
  TX_CS_SETTINGS_MENU = 4569,  // hotline, manager, secretary, area code (4)
  // Customer-service menu.
  TX_CS_HOTLINE = 3880,
  TX_CS_MANAGER,
  TX_CS_SECRETARY,
  TX_CS_SETTINGS = 2641,
  TX_CS_AREA_CODE = 3808,
};
// Soft keys of the offline-mode confirmation.
enum : u8 { SK_SET_YES = 62, SK_SET_NO = 63 };
static_assert(TX_SET_ALERT_VIB_AND_MELODY == 1248);
