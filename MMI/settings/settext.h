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
  TX_SET_VIB_THEN_TONE,
  TX_SET_SMS_ALERT,
  TX_SET_MMS_ALERT,
  TX_SET_ALERT_TONE,
  TX_SET_REPETITION,
  TX_SET_TONE = 1239,
  TX_SET_VIBRATION = 1246,
  TX_SET_LCD_CONTRAST = 3568,
  TX_SET_WALLPAPER = 2685,
  TX_SET_WALLPAPER_Q = 2740,
};
// Soft keys of the offline-mode confirmation.
enum : u8 { SK_SET_YES = 62, SK_SET_NO = 63 };
static_assert(TX_SET_ALERT_VIB_AND_MELODY == 1248);
