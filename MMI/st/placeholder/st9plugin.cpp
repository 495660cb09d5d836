// The SIM toolkit menus module's plug-in entries until the module is built: requests
// go nowhere, replies, data and actions are dropped, conditions are false,
// and each script the framework names ends at once.
#include "st.h"

void st0_0init() {}
void st0_1bs(const t_mcc*) {}
void st0_2rp(u32, u8, const t_mcc*) {}
void st0_3ip(u32, const t_mcc*) {}
bool st0_4if(u32, const t_mcc*) { return false; }
void st0_5task(const t_mcc*) {}
t_ce ga_st_cnf_err_tab[ST_NB_CNF_ERR] = {
};
const t_mcc ga_st_mcc[41] = {
    MCC_PLACEHOLDER,  // mcc_st_main_menu
    MCC_PLACEHOLDER,  // mcc_st_session_terminated
    MCC_PLACEHOLDER,  // mcc_st_abort_session_ind
    MCC_PLACEHOLDER,  // mcc_st_check_display_text_ind_keypad_locked
    MCC_PLACEHOLDER,  // mcc_st_check_launch_browser_ind
    MCC_PLACEHOLDER,  // mcc_st_check_stk_for_refresh
    MCC_PLACEHOLDER,  // mcc_st_control_by_sim_ind
    MCC_PLACEHOLDER,  // mcc_st_display_text_ind
    MCC_PLACEHOLDER,  // mcc_st_display_text_ind_wait_state
    MCC_PLACEHOLDER,  // mcc_st_end_call_ind
    MCC_PLACEHOLDER,  // mcc_st_end_session_ind
    MCC_PLACEHOLDER,  // mcc_st_get_inkey_ind
    MCC_PLACEHOLDER,  // mcc_st_get_inkey_ind_keypad_locked
    MCC_PLACEHOLDER,  // mcc_st_get_input_ind
    MCC_PLACEHOLDER,  // mcc_st_get_input_ind_keypad_locked
    MCC_PLACEHOLDER,  // mcc_st_get_input_ind_wait_state
    MCC_PLACEHOLDER,  // mcc_st_language_notification_ind
    MCC_PLACEHOLDER,  // mcc_st_launch_browser_ind
    MCC_PLACEHOLDER,  // mcc_st_no_action_timeout
    MCC_PLACEHOLDER,  // mcc_st_notification_ind
    MCC_PLACEHOLDER,  // mcc_st_play_tone_ind
    MCC_PLACEHOLDER,  // mcc_st_popup_report_ind
    MCC_PLACEHOLDER,  // mcc_st_processing_ind
    MCC_PLACEHOLDER,  // mcc_st_refresh_ind
    MCC_PLACEHOLDER,  // mcc_st_remove_menu_ind
    MCC_PLACEHOLDER,  // mcc_st_report_send_ss_error
    MCC_PLACEHOLDER,  // mcc_st_report_send_ss_sent
    MCC_PLACEHOLDER,  // mcc_st_select_item_ind
    MCC_PLACEHOLDER,  // mcc_st_select_item_ind_incall_rej
    MCC_PLACEHOLDER,  // mcc_st_send_sm_cnf
    MCC_PLACEHOLDER,  // mcc_st_send_sm_cnf_report_rsp
    MCC_PLACEHOLDER,  // mcc_st_send_sm_err
    MCC_PLACEHOLDER,  // mcc_st_send_sm_err_report_rsp
    MCC_PLACEHOLDER,  // mcc_st_send_ss_cnf_report_rsp
    MCC_PLACEHOLDER,  // mcc_st_send_ss_err_report_rsp
    MCC_PLACEHOLDER,  // mcc_st_set_up_idle_mode_text_ind
    MCC_PLACEHOLDER,  // mcc_st_setup_call_ind
    MCC_PLACEHOLDER,  // mcc_st_setup_call_ind_keypad_locked
    MCC_PLACEHOLDER,  // mcc_st_setup_menu_ind
    MCC_PLACEHOLDER,  // mcc_st_beyond_capabilities
    MCC_AREA_END,
};
