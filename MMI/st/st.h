// SIM toolkit screens (slot SG_ST of the MMI): a copy of each toolkit
// command, its texts and item lists for the screens, the answers to the
// toolkit process and the SIM's main menu.
#pragma once

#include "mcc.h"
#include "rtkgener.h"

// ---------------------------------------------------------------- plug-in entries
void st0_0init();
void st0_1bs(const t_mcc* pp_Mcc);
void st0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void st0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool st0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void st0_5task(const t_mcc* pp_Mcc);
enum : u8 { ST_NB_CNF_ERR = 18 };
extern t_ce ga_st_cnf_err_tab[ST_NB_CNF_ERR];

// GSM 11.14 type of the current command (0 after END SESSION).
extern u8 gv_TypeofCommand;
// State bits (0x1000: the menu list was made outside a call) and whether
// the SIM's main menu offers help.
extern u16 gv_StFlag;
extern u8 gv_HelpInfoForSetUpMenu;
// A SET UP CALL asked for confirmation (the call timers' display reads it).
extern u8 gv_InDTMF;
// Texts the framework shows as 1922 (menu title), 1927 (list title), 1925
// (command text) and 1924 (pop-up); zero-terminated UTF-8.
enum : u16 { ST_LABEL_SIZE = 65, ST_TEXT_SIZE = 551, ST_IDLE_TEXT_SIZE = 826 };  // idle text as the idle screen reads it
extern char ga_StPromptLabel[ST_LABEL_SIZE];
extern char ga_StSubPromptLabel[ST_LABEL_SIZE];
extern char ga_StPromptText[ST_TEXT_SIZE];
extern char ga_StpopupText[ST_TEXT_SIZE];
// The idle-mode text (empty: none).
extern char ga_StIdleText[ST_IDLE_TEXT_SIZE];

// ---------------------------------------------------------------- scripts others start
extern const t_mcc mcc_st_main_menu[], mcc_st_session_terminated[], mcc_st_abort_session_ind[],
    mcc_st_check_display_text_ind_keypad_locked[], mcc_st_check_launch_browser_ind[],
    mcc_st_check_stk_for_refresh[], mcc_st_control_by_sim_ind[], mcc_st_display_text_ind[],
    mcc_st_display_text_ind_wait_state[], mcc_st_end_call_ind[], mcc_st_end_session_ind[], mcc_st_get_inkey_ind[],
    mcc_st_get_inkey_ind_keypad_locked[], mcc_st_get_input_ind[], mcc_st_get_input_ind_keypad_locked[],
    mcc_st_get_input_ind_wait_state[], mcc_st_language_notification_ind[], mcc_st_launch_browser_ind[],
    mcc_st_no_action_timeout[], mcc_st_notification_ind[], mcc_st_play_tone_ind[], mcc_st_popup_report_ind[],
    mcc_st_processing_ind[], mcc_st_refresh_ind[], mcc_st_remove_menu_ind[], mcc_st_report_send_ss_error[],
    mcc_st_report_send_ss_sent[], mcc_st_select_item_ind[], mcc_st_select_item_ind_incall_rej[],
    mcc_st_send_sm_cnf[], mcc_st_send_sm_cnf_report_rsp[], mcc_st_send_sm_err[], mcc_st_send_sm_err_report_rsp[],
    mcc_st_send_ss_cnf_report_rsp[], mcc_st_send_ss_err_report_rsp[], mcc_st_set_up_idle_mode_text_ind[],
    mcc_st_setup_call_ind[], mcc_st_setup_call_ind_keypad_locked[], mcc_st_setup_menu_ind[],
    mcc_st_beyond_capabilities[];
