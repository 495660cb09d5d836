// Inside the editor and engineering module.
#pragma once

#include "ed.h"

// Message lengths.
enum : u16 { ED_EXT_IND_LENGTH = 16, ED_STOP_REFRESH_LENGTH = 8, ED_USER_ACTIVITY_LENGTH = 12,
             ED_READ_LANGUAGE_LENGTH = 12 };
enum : u16 {
  ED_APPI_STK_USER_ACTIVITY_IND = 0x33CB,
  ED_APPI_PAP_READ_LANGUAGE_REQ = 0x2930,
  ED_APPI_PAP_READ_LANGUAGE_CNF = 0x2931,
  ED_APPI_EDP_ACTIVATION_EXT_CNF = 0x3781,
  ED_APPI_EDP_ACTIVATION_EXT_IND = 0x3783,
};
// The editor process's messages as the module reads them: the 12-byte
// application header, then the fields.
enum : u16 { ED_MSG_BODY = 12 };
typedef struct st_ed_KeyInfoInd {  // APPI_EDP_KEY_INFO_IND
  u8 a_Header[ED_MSG_BODY];
  u8 v_KeyInfo, v_TypeOfPress, v_DigitValue;
} t_ed_KeyInfoInd;
typedef struct st_ed_KeyPressedInd {  // APPI_EDP_KEY_PRESSED_IND, _RELEASED_IND
  u8 a_Header[ED_MSG_BODY];
  u8 v_KeyInfo, v_DigitValue;
} t_ed_KeyPressedInd;
typedef struct st_ed_ActivationInd {  // APPI_EDP_ACTIVATION_INT_IND, _EXT_IND
  u8 a_Header[ED_MSG_BODY];
  u8 v_Action;
  u8 a_Filler[3];
} t_ed_ActivationInd;
static_assert(sizeof(t_ed_ActivationInd) == ED_EXT_IND_LENGTH);
// APPI_EDP_EDITOR_ECHO_IND: the type of press at 19, the string from 32.
enum : u16 { ED_ECHO_TYPE_OF_PRESS = 19, ED_ECHO_STRING = 32 };
// Parameter blocks.
enum : u16 { ED_BLOCK_AUDIO = 0x0400, ED_BLOCK_GPRS = 0x1500, ED_BLOCK_LCD = 0x0F68, ED_BLOCK_IMSI = 0x0F4B };
// Display settings block: main contrast, sub-display ratio, backlight
// level, sub-display volume (byte offsets).
enum : u8 { ED_LCD_CONTRAST = 3, ED_LCD_RATIO = 4, ED_LCD_BACKLIGHT = 5, ED_LCD_VOLUME = 8 };
// Reports (module 0x86, file 0x09): a message too short for its fields.
enum : u32 { ED_GD_SHORT_MSG = 0x86090301u };

// The audio block after its 8-byte section header. Paths: 0 normal,
// 1 headset, 2 loudspeaker, 3 melody.
enum : u8 { ED_AUDIO_PATHS = 4, ED_AUDIO_LEVELS = 21, ED_AURISEL_SETS = 3, ED_AURISEL_WORDS = 28,
            ED_ASVC_LEVELS = 7 };
typedef struct st_hee_Audio {
  u8 v_bai_RXPGA[ED_AUDIO_PATHS];
  u8 a_bai_RXVOL_level[3][ED_AUDIO_LEVELS];  // normal, headset, loudspeaker
  u8 a_bai_DTMF[ED_AUDIO_PATHS];
  u8 v_bai_equaliser[ED_AUDIO_PATHS];
  u8 v_dsp_equalizer[ED_AUDIO_PATHS];
  u8 v_hau_Yamaha_SpkVol;
  u8 a_bai_RXVOL_bluetooth[ED_AUDIO_LEVELS];
  u8 a_bai_TXVOL_bluetooth[ED_AUDIO_LEVELS];
  u8 v_bai_Analog[ED_AUDIO_PATHS];  // low nibble voice, high nibble key tone
  u8 v_bai_SIDEPGA;
  u8 v_bai_TxBoost[ED_AUDIO_PATHS];
  u8 v_bai_TXPGA[ED_AUDIO_PATHS];
  u8 v_bai_BR_Filter;
  u8 v_bai_AURISELVOICECLARITY_switch;
  u16 a_bai_AuriSel[ED_AURISEL_SETS][ED_AURISEL_WORDS];
  u16 a_bai_AS_ASVC_gain_lin_max[2][ED_ASVC_LEVELS];  // normal, headset
} t_hee_Audio;
enum : u16 { ED_AUDIO_HEADER = 8 };
static_assert(ED_AUDIO_HEADER + sizeof(t_hee_Audio) <= 620);

// Pages (ed1page.cpp).
void ed1_DrawLines(const char* pp_Title, const char* const* pp_Lines, u8 vp_Count);
void ed1_ReportLines(const char* const* pp_Lines, u8 vp_Count);
void ed1_Contrast(u16 vp_Sub);
void ed1_SaveContrast();
void ed1_SubContrast(u16 vp_Sub);
void ed1_SaveSubContrast();
void ed1_HwVersion();
void ed1_SwVersion();
void ed1_SimPage(u16 vp_Page);
void ed1_Production();
// Tasks 17 and 16: the SIM service table (0) or service profile (1) list
// built and handed to the menu, titled at vp_Level when not 0; released.
void ed1_BuildServiceList(u16 vp_Csp, u16 vp_Level);
void ed1_ReleaseServiceList(u16 vp_Csp);
void ed1_Battery();
void ed1_BatteryEnd();
void ed1_ErrorStack();
void ed1_ClearErrorCount();
void ed1_ErrorStackPage(bool vp_Next);
void ed1_AudioPair(u16 vp_Code, u16 vp_Path, u16 vp_Level);
void ed1_NoFresh(u16 vp_Code);
void ed1_MenuTexts(u16 vp_Menu);
// A module text into edit-buffer entry 1, or (vp_AsTitle 1) as the title.
void ed1_Text(u16 vp_Text, u16 vp_AsTitle);
// The display-settings block, or null.
u8* ed1_LcdBlock();
// Error-stack reading, replaceable in tests: the count (false: the area is
// busy) and entry i (1-based): code and date.
struct t_ed_ErrEntry {
  u32 v_Code;
  u8 v_Year, v_Month, v_Day, v_Hour, v_Min;
};
extern bool (*gp_ed_ReadErrCount)(u32* pp_Count);
extern bool (*gp_ed_ReadErrEntry)(u32 vp_Index, t_ed_ErrEntry* pp_Entry);
extern void (*gp_ed_ClearErrCount)();
