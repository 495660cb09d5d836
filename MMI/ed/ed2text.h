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
  ED_TX_AS_OVERALL, ED_TX_AS_PRE, ED_TX_AS_LEC, ED_TX_AS_NLEC, ED_TX_AS_NS, ED_TX_AS_POST, ED_TX_AS_VC,
  ED_TX_AS_NB_SAMPLE, ED_TX_AS_MODE, ED_TX_AS_NLPP_GAIN, ED_TX_AS_NLPP_LIMIT, ED_TX_AS_ECHO_DELAY,
  ED_TX_AS_NLMS_TAPS, ED_TX_AS_NLMS_MU, ED_TX_AS_ERL, ED_TX_AS_PRESET, ED_TX_AS_OFFSET, ED_TX_AS_SD_LOW,
  ED_TX_AS_SD_HIGH, ED_TX_AS_TAIL_LEN, ED_TX_AS_TAIL_DECAY, ED_TX_AS_GAMMA_E, ED_TX_AS_GAMMA_N,
  ED_TX_AS_NOISE_EST, ED_TX_AS_ATTEN, ED_TX_AS_CNG, ED_TX_AS_PP_GAIN, ED_TX_AS_PP_LIMIT, ED_TX_AS_AGC_GAIN,
  ED_TX_AS_AGC_LIMIT, ED_TX_AS_VC_GAIN, ED_TX_AS_VC_LIMIT, ED_TX_AS_CLIPPING, ED_TX_AS_SENSITIVITY,
  ED_TX_AS_GAIN_MAX,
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
  ED_MENU_AURISEL, ED_MENU_AS_OVERALL, ED_MENU_AS_PRE, ED_MENU_AS_LEC, ED_MENU_AS_NLEC, ED_MENU_AS_NS,
  ED_MENU_AS_POST, ED_MENU_AS_VC, ED_MENU_AS_GAIN_MAX,
  ED_NB_MENUS
};
const t_ed_Menu* ed2_Menu(u16 vp_Menu);

// The SIM service table page: names of services 1 to 50 (null: no name),
// at most 18 characters each.
enum : u8 { ED_SST_SERVICES = 50, ED_SST_NAME = 18 };
extern const char* const ka_ed_SstNames[ED_SST_SERVICES];
// The customer service profile page: each service's group and bit.
enum : u8 { ED_CSP_SERVICES = 40 };
typedef struct st_ed_CspService {
  const char* p_Name;
  u8 v_Group, v_Mask;
} t_ed_CspService;
extern const t_ed_CspService ka_ed_CspServices[ED_CSP_SERVICES];
