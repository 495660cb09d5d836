// The AT-interface screens module's plug-in entries until the module is built: requests
// go nowhere, replies, data and actions are dropped, conditions are false,
// and each script the framework names ends at once.
#include "at.h"

void at0_0init() {}
void at0_1bs(const t_mcc*) {}
void at0_2rp(u32, u8, const t_mcc*) {}
void at0_3ip(u32, const t_mcc*) {}
bool at0_4if(u32, const t_mcc*) { return false; }
void at0_5task(const t_mcc*) {}
t_ce ga_at_cnf_err_tab[AT_NB_CNF_ERR] = {
};
const t_mcc ga_at_mcc[11] = {
    MCC_PLACEHOLDER,  // mcc_at_byte_count_ind
    MCC_PLACEHOLDER,  // mcc_at_com_info_ind
    MCC_PLACEHOLDER,  // mcc_at_com_noinfo_ind
    MCC_PLACEHOLDER,  // mcc_at_com_start_ind
    MCC_PLACEHOLDER,  // mcc_at_com_stop_ind
    MCC_PLACEHOLDER,  // mcc_at_connect_ind
    MCC_PLACEHOLDER,  // mcc_at_disconnect_ind
    MCC_PLACEHOLDER,  // mcc_at_get_permission_rsp
    MCC_PLACEHOLDER,  // mcc_at_kill_com_rsp
    MCC_PLACEHOLDER,  // mcc_at_speech_outcall_ind
    MCC_AREA_END,
};
