// The editor and engineering menus module's plug-in entries until the module is built: requests
// go nowhere, replies, data and actions are dropped, conditions are false,
// and each script the framework names ends at once.
#include "textentry.h"

void ed0_0init() {}
void ed0_1bs(const t_mcc*) {}
void ed0_2rp(u32, u8, const t_mcc*) {}
void ed0_3ip(u32, const t_mcc*) {}
bool ed0_4if(u32, const t_mcc*) { return false; }
void ed0_5task(const t_mcc*) {}
t_ce ga_ed_cnf_err_tab[ED_NB_CNF_ERR] = {
};
const t_mcc ga_ed_mcc[13] = {
    MCC_PLACEHOLDER_RETURN,  // mcc_ed_display_mat
    MCC_PLACEHOLDER,  // mcc_ed_IndParser
    MCC_PLACEHOLDER,  // mcc_ed_activation_dbg_str_ind
    MCC_PLACEHOLDER,  // mcc_ed_activation_int_ind
    MCC_PLACEHOLDER,  // mcc_ed_clear_key_info
    MCC_PLACEHOLDER,  // mcc_ed_dbg_str_err
    MCC_PLACEHOLDER,  // mcc_ed_dial_prep
    MCC_PLACEHOLDER,  // mcc_ed_key_released_ind
    MCC_PLACEHOLDER,  // mcc_ed_mat_change_refresh
    MCC_PLACEHOLDER,  // mcc_ed_mat_stop_refresh
    MCC_PLACEHOLDER,  // mcc_ed_send_user_activity_ind_to_stk
    MCC_PLACEHOLDER,  // mcc_ed_sos_dial_prep
    MCC_AREA_END,
};
