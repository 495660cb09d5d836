// Texts and menus of the service screens. They are English service texts,
// kept in the module rather than in the translated text table; scripts
// name them by number through tasks 12 (a menu's title and items) and 13
// (a text into the edit buffer, or with a4 1 as the screen title).
#pragma once

#include "rtkgener.h"

enum : u16 {
  ED_TX_TEST_MODE, ED_TX_VERSION, ED_TX_HW_TEST, ED_TX_SIM_INFO, ED_TX_BAND, ED_TX_PRODUCTION,
  ED_TX_HW_VERSION, ED_TX_SW_VERSION, ED_TX_IMEI,
  ED_TX_VIB_TEST, ED_TX_AUDIO, ED_TX_LCD_CONTRAST, ED_TX_BATTERY,
  ED_TX_MAIN_LCD, ED_TX_EXTERNAL_LCD,
  ED_TX_SST, ED_TX_CPHS, ED_TX_PHONEBOOK, ED_TX_EXT, ED_TX_SMS, ED_TX_LANGUAGE, ED_TX_IMSI, ED_TX_NO_SIM,
  ED_TX_RX_PATH, ED_TX_TX_PATH, ED_TX_AURISEL,
  ED_TX_TONE_GAIN, ED_TX_DSP_EQ, ED_TX_KEY_TONE, ED_TX_SPEECH_VOL, ED_TX_SIDETONE, ED_TX_SPK_GAIN, ED_TX_BAI_EQ,
  ED_TX_ANALOG, ED_TX_MIC_BOOST, ED_TX_MIC_GAIN, ED_TX_BR_FILTER,
  ED_TX_VOICE, ED_TX_KEYTONE,
  ED_TX_NORMAL, ED_TX_HEADSET, ED_TX_LOUD, ED_TX_MELODY_SPK,
  ED_TX_VOL1, ED_TX_VOL2, ED_TX_VOL3, ED_TX_VOL4, ED_TX_VOL5,
  ED_TX_GPRS_TOOL, ED_TX_ATTACH, ED_TX_DETACH, ED_TX_MS4, ED_TX_MS8, ED_TX_MS9, ED_TX_MS10, ED_TX_GPRS_SETTING,
  ED_TX_MANUAL_ATTACH, ED_TX_AUTO_ATTACH, ED_TX_ON,
  ED_TX_WRONG_LENGTH, ED_TX_ACCESS_DENIED, ED_TX_SWITCH, ED_TX_TEXT_TOO_LONG, ED_TX_MSG_TOO_LONG,
  ED_TX_EMERGENCY_ONLY,
  ED_NB_TEXTS
};
const char* ed2_Text(u16 vp_Text);

// A menu of module texts: its level, title and items.
enum : u8 { ED_MENU_MAX_ITEMS = 8 };
typedef struct st_ed_Menu {
  u8 v_Level;
  u16 v_Title;
  u8 v_Count;
  u16 a_Items[ED_MENU_MAX_ITEMS];
} t_ed_Menu;
enum : u16 {
  ED_MENU_TEST, ED_MENU_VERSION, ED_MENU_HW_TEST, ED_MENU_SIM, ED_MENU_LCD, ED_MENU_AUDIO, ED_MENU_RX, ED_MENU_TX,
  ED_MENU_KEY_TONE, ED_MENU_SPEECH, ED_MENU_ANALOG, ED_MENU_GPRS, ED_MENU_GPRS_SETTING,
  ED_NB_MENUS
};
const t_ed_Menu* ed2_Menu(u16 vp_Menu);
