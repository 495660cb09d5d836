// Settings application: its start, the display contrast and the languages
// that the parameter store keeps.
#pragma once

#include "mcc.h"
#include "rtkgener.h"

// Hands the identity block and the versions to the processor link.
void set0_02init();
extern u8 gv_MainContrastLevel;  // 0-5
extern u8 gv_MainUfbContrastLevel;  // contrast of the main display
extern u8 gv_TextLanguage;
extern u8 gv_SaveLanguage;  // kept across a reset of the settings
extern u8 gv_ConnectionTone;  // the connection tone is on
// Settings items by id (0 to 41): 17 the privacy bits in force, 26 answer
// with any key.
enum : u8 { SET_ITEM_PRIVACY = 17, SET_ITEM_ANYKEY_ANSWER = 26 };
u8 set1_0read_eeprom(u8 vp_EepID);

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
// The module's scripts, one area in definition order.
extern const t_mcc ga_set_mcc[16];
inline constexpr const t_mcc* mcc_set_main_menu = &ga_set_mcc[0];
inline constexpr const t_mcc* mcc_set_display_sound = &ga_set_mcc[1];
inline constexpr const t_mcc* mcc_set_disp_date_time_in_idle_screen = &ga_set_mcc[2];
inline constexpr const t_mcc* mcc_set_offline_mode_on = &ga_set_mcc[3];
inline constexpr const t_mcc* mcc_set_offline_mode_off = &ga_set_mcc[4];
inline constexpr const t_mcc* mcc_set_lcdcontrast_for_poweron = &ga_set_mcc[5];
inline constexpr const t_mcc* mcc_set_init = &ga_set_mcc[6];
inline constexpr const t_mcc* mcc_customer_service_menu = &ga_set_mcc[7];
// Light times (choices 0-4), the external display's light loop count, the
// key-tone volume (0-5) and kind (0-3).
extern u8 gv_backlight;
extern u8 gv_dim;
extern u8 gv_SetExtBacklightMode;
extern u8 keytone_volume;
extern u8 gv_keytone_alert;
inline constexpr const t_mcc* mcc_backlight_turnoff = &ga_set_mcc[8];
inline constexpr const t_mcc* mcc_set_all_contrast_origin_level = &ga_set_mcc[9];
inline constexpr const t_mcc* mcc_set_clock_event_ind = &ga_set_mcc[10];
inline constexpr const t_mcc* mcc_set_key_vol_down = &ga_set_mcc[11];
inline constexpr const t_mcc* mcc_set_key_vol_up = &ga_set_mcc[12];
inline constexpr const t_mcc* mcc_set_quiet_mode_onoff_idle_sidevoldown = &ga_set_mcc[13];
inline constexpr const t_mcc* mcc_set_switch_backlight_on = &ga_set_mcc[14];

// No accept tone while the key-tone volume is being shown; any key answers
// a call.
extern bool keytone_volume_display;
extern u8 gv_eep_anykey_answer;
// Automatic redial of a failed call is on.
extern u8 gv_AutoRedial;
