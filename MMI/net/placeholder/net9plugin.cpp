// The network selection module's plug-in entries until the module is built: requests
// go nowhere, replies, data and actions are dropped, conditions are false,
// and each script the framework names ends at once.
#include "net.h"

void net0_0init() {}
void net0_1bs(const t_mcc*) {}
void net0_2rp(u32, u8, const t_mcc*) {}
void net0_3ip(u32, const t_mcc*) {}
bool net0_4if(u32, const t_mcc*) { return false; }
void net0_5task(const t_mcc*) {}
t_ce ga_net_cnf_err_tab[NET_NB_CNF_ERR] = {
};
const t_mcc ga_net_mcc[12] = {
    MCC_PLACEHOLDER,  // mcc_net_main_menu
    MCC_PLACEHOLDER_RETURN,  // mcc_net_disp_plmn
    MCC_PLACEHOLDER,  // mcc_net_cancel_manual_register_from_folder_off
    MCC_PLACEHOLDER,  // mcc_net_cancel_manual_search_from_folder_off
    MCC_PLACEHOLDER,  // mcc_net_check_no_reg_ind
    MCC_PLACEHOLDER,  // mcc_net_confirm_scan_network
    MCC_PLACEHOLDER,  // mcc_net_no_registration_ind
    MCC_PLACEHOLDER,  // mcc_net_registration_ind
    MCC_PLACEHOLDER,  // mcc_net_registration_rsp
    MCC_PLACEHOLDER,  // mcc_net_registration_start_ind
    MCC_PLACEHOLDER,  // mcc_net_services_ind
    MCC_AREA_END,
};
