// SIM toolkit menus application: what the framework calls of it.
#pragma once

#include "mcc.h"
#include "rtkgener.h"

// ---------------------------------------------------------------- plug-in entries
// Start-up, request, reply, data, condition and action entries of the
// SIM toolkit menus module, and its reply rows (row k answers request k).
void st0_0init();
void st0_1bs(const t_mcc* pp_Mcc);
void st0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void st0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool st0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void st0_5task(const t_mcc* pp_Mcc);
enum : u8 { ST_NB_CNF_ERR = 18 };
extern t_ce ga_st_cnf_err_tab[ST_NB_CNF_ERR];
// The module's scripts, one area in definition order.
extern const t_mcc ga_st_mcc[41];
inline constexpr const t_mcc* mcc_st_main_menu = &ga_st_mcc[0];
inline constexpr const t_mcc* mcc_st_session_terminated = &ga_st_mcc[1];
// The type of the current toolkit command (0x20 PLAY TONE) and the texts of
// the running command (zero-terminated).
extern u8 gv_TypeofCommand;
// Toolkit flags (bit 0x1000: the set-up menu has help) and whether the
// set-up menu offers help information.
extern u16 gv_StFlag;
extern u8 gv_HelpInfoForSetUpMenu;
enum : u16 { ST_PROMPT_SIZE = 256 };
extern char ga_StPromptLabel[ST_PROMPT_SIZE];
extern char ga_StSubPromptLabel[ST_PROMPT_SIZE];
extern char ga_StPromptText[ST_PROMPT_SIZE];
extern char ga_StpopupText[ST_PROMPT_SIZE];
inline constexpr const t_mcc* mcc_st_abort_session_ind = &ga_st_mcc[2];
inline constexpr const t_mcc* mcc_st_check_display_text_ind_keypad_locked = &ga_st_mcc[3];
inline constexpr const t_mcc* mcc_st_check_launch_browser_ind = &ga_st_mcc[4];
inline constexpr const t_mcc* mcc_st_check_stk_for_refresh = &ga_st_mcc[5];
inline constexpr const t_mcc* mcc_st_control_by_sim_ind = &ga_st_mcc[6];
inline constexpr const t_mcc* mcc_st_display_text_ind = &ga_st_mcc[7];
inline constexpr const t_mcc* mcc_st_display_text_ind_wait_state = &ga_st_mcc[8];
inline constexpr const t_mcc* mcc_st_end_call_ind = &ga_st_mcc[9];
inline constexpr const t_mcc* mcc_st_end_session_ind = &ga_st_mcc[10];
inline constexpr const t_mcc* mcc_st_get_inkey_ind = &ga_st_mcc[11];
inline constexpr const t_mcc* mcc_st_get_inkey_ind_keypad_locked = &ga_st_mcc[12];
inline constexpr const t_mcc* mcc_st_get_input_ind = &ga_st_mcc[13];
inline constexpr const t_mcc* mcc_st_get_input_ind_keypad_locked = &ga_st_mcc[14];
inline constexpr const t_mcc* mcc_st_get_input_ind_wait_state = &ga_st_mcc[15];
inline constexpr const t_mcc* mcc_st_language_notification_ind = &ga_st_mcc[16];
inline constexpr const t_mcc* mcc_st_launch_browser_ind = &ga_st_mcc[17];
inline constexpr const t_mcc* mcc_st_no_action_timeout = &ga_st_mcc[18];
inline constexpr const t_mcc* mcc_st_notification_ind = &ga_st_mcc[19];
inline constexpr const t_mcc* mcc_st_play_tone_ind = &ga_st_mcc[20];
inline constexpr const t_mcc* mcc_st_popup_report_ind = &ga_st_mcc[21];
inline constexpr const t_mcc* mcc_st_processing_ind = &ga_st_mcc[22];
inline constexpr const t_mcc* mcc_st_refresh_ind = &ga_st_mcc[23];
inline constexpr const t_mcc* mcc_st_remove_menu_ind = &ga_st_mcc[24];
inline constexpr const t_mcc* mcc_st_report_send_ss_error = &ga_st_mcc[25];
inline constexpr const t_mcc* mcc_st_report_send_ss_sent = &ga_st_mcc[26];
inline constexpr const t_mcc* mcc_st_select_item_ind = &ga_st_mcc[27];
inline constexpr const t_mcc* mcc_st_select_item_ind_incall_rej = &ga_st_mcc[28];
inline constexpr const t_mcc* mcc_st_send_sm_cnf = &ga_st_mcc[29];
inline constexpr const t_mcc* mcc_st_send_sm_cnf_report_rsp = &ga_st_mcc[30];
inline constexpr const t_mcc* mcc_st_send_sm_err = &ga_st_mcc[31];
inline constexpr const t_mcc* mcc_st_send_sm_err_report_rsp = &ga_st_mcc[32];
inline constexpr const t_mcc* mcc_st_send_ss_cnf_report_rsp = &ga_st_mcc[33];
inline constexpr const t_mcc* mcc_st_send_ss_err_report_rsp = &ga_st_mcc[34];
inline constexpr const t_mcc* mcc_st_set_up_idle_mode_text_ind = &ga_st_mcc[35];
inline constexpr const t_mcc* mcc_st_setup_call_ind = &ga_st_mcc[36];
inline constexpr const t_mcc* mcc_st_setup_call_ind_keypad_locked = &ga_st_mcc[37];
inline constexpr const t_mcc* mcc_st_setup_menu_ind = &ga_st_mcc[38];
// A call the SIM changed beyond what the handset can do.
inline constexpr const t_mcc* mcc_st_beyond_capabilities = &ga_st_mcc[39];
