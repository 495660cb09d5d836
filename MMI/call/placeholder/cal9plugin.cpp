// The calls module's plug-in entries until the module is built: requests
// go nowhere, replies, data and actions are dropped, conditions are false,
// and each script the framework names ends at once.
#include "call.h"

void cal0_0init() {}
void cal0_1bs(const t_mcc*) {}
void cal0_2rp(u32, u8, const t_mcc*) {}
void cal0_3ip(u32, const t_mcc*) {}
bool cal0_4if(u32, const t_mcc*) { return false; }
void cal0_5task(const t_mcc*) {}
t_ce ga_cal_cnf_err_tab[CAL_NB_CNF_ERR] = {
    {0x2D81, 0x2D82},  // APPI_CALL_MO_SETUP_CNF / _ERR
    {0x2D01, 0x2D02},  // APPI_CALL_ANSWER_CNF / _ERR
    {0x2D39, 0x2D3A},  // APPI_CALL_DISCONNECT_CNF / _ERR
    {0x2D59, 0x2D5A},  // APPI_CALL_HOLD_CNF / _ERR
    {0x2DA1, 0x2DA2},  // APPI_CALL_RETRIEVE_CNF / _ERR
    {0x2DC9, 0x2DCA},  // APPI_CALL_SWAP_CNF / _ERR
    {0x7301, 0},       // APPI_CALL_CHECK_EMERGENCY_CNF
    {0x2D89, 0x2D8A},  // APPI_CALL_MPTY_CNF / _ERR
    {0x2D49, 0x2D4A},  // APPI_CALL_ECT_CNF / _ERR
};
const t_mcc ga_cal_mcc[37] = {
    MCC_PLACEHOLDER,  // mcc_call_restore_aoc
    MCC_PLACEHOLDER,  // mcc_call_general_err_for_disconnect
    MCC_PLACEHOLDER,  // mcc_call_accept_incoming_screen
    MCC_PLACEHOLDER,  // mcc_call_answer_ind_at
    MCC_PLACEHOLDER,  // mcc_call_answer_rsp
    MCC_PLACEHOLDER,  // mcc_call_async_disconnect_ind
    MCC_PLACEHOLDER,  // mcc_call_async_disconnect_ind_switchoff
    MCC_PLACEHOLDER,  // mcc_call_bc_reject_ind
    MCC_PLACEHOLDER,  // mcc_call_change_organ_ind
    MCC_PLACEHOLDER,  // mcc_call_check_calls_present
    MCC_PLACEHOLDER,  // mcc_call_check_emergency_rsp
    MCC_PLACEHOLDER,  // mcc_call_clear_display
    MCC_PLACEHOLDER,  // mcc_call_disc_all_calls_by_folder
    MCC_PLACEHOLDER,  // mcc_call_disconnect_ind
    MCC_PLACEHOLDER,  // mcc_call_disconnect_rsp
    MCC_PLACEHOLDER,  // mcc_call_ect_ind
    MCC_PLACEHOLDER,  // mcc_call_ect_rsp
    MCC_PLACEHOLDER,  // mcc_call_exit_redialmode
    MCC_PLACEHOLDER,  // mcc_call_finish_send_dtmf
    MCC_PLACEHOLDER,  // mcc_call_hold_rsp
    MCC_PLACEHOLDER,  // mcc_call_mo_alert_ind
    MCC_PLACEHOLDER,  // mcc_call_mo_alert_ind_check
    MCC_PLACEHOLDER,  // mcc_call_mo_connect_ind
    MCC_PLACEHOLDER,  // mcc_call_mo_connect_ind_check
    MCC_PLACEHOLDER,  // mcc_call_mo_proceed_ind
    MCC_PLACEHOLDER,  // mcc_call_mo_setup_ind
    MCC_PLACEHOLDER,  // mcc_call_mo_setup_ind_pre_process
    MCC_PLACEHOLDER,  // mcc_call_mo_setup_rsp
    MCC_PLACEHOLDER,  // mcc_call_mpty_rsp
    MCC_PLACEHOLDER,  // mcc_call_notification_ind
    MCC_PLACEHOLDER,  // mcc_call_retrieve_rsp
    MCC_PLACEHOLDER,  // mcc_call_setup_ind
    MCC_PLACEHOLDER,  // mcc_call_show_notification
    MCC_PLACEHOLDER,  // mcc_call_swap_rsp
    MCC_PLACEHOLDER,  // mcc_call_user_alert_ind
    MCC_PLACEHOLDER,  // mcc_outgoing_call_dtmf
    MCC_AREA_END,
};
bool cal4_3IsCallInState(u8) { return false; }
