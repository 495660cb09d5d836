// The power and parameters module's plug-in entries until the module is built: requests
// go nowhere, replies, data and actions are dropped, conditions are false,
// and each script the framework names ends at once.
#include "pap.h"

void pap0_0init() {}
void pap0_1bs(const t_mcc*) {}
void pap0_2rp(u32, u8, const t_mcc*) {}
void pap0_3ip(u32, const t_mcc*) {}
bool pap0_4if(u32, const t_mcc*) { return false; }
void pap0_5task(const t_mcc*) {}
t_ce ga_pap_cnf_err_tab[PAP_NB_CNF_ERR] = {
};
const t_mcc ga_pap_mcc[6] = {
    MCC_PLACEHOLDER,  // mcc_pap_bat_field_status_ind
    MCC_PLACEHOLDER,  // mcc_pap_bat_low_check
    MCC_PLACEHOLDER,  // mcc_pap_services_ind
    MCC_PLACEHOLDER,  // mcc_pap_show_bat_low
    MCC_PLACEHOLDER,  // mcc_pap_switch_off_ind
    MCC_AREA_END,
};
