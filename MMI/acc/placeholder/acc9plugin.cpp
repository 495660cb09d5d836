// The SIM access and start-up module's plug-in entries until the module is built: requests
// go nowhere, replies, data and actions are dropped, conditions are false,
// and each script the framework names ends at once.
#include "acc.h"

void acc0_0init() {}
void acc0_1bs(const t_mcc*) {}
void acc0_2rp(u32, u8, const t_mcc*) {}
void acc0_3ip(u32, const t_mcc*) {}
bool acc0_4if(u32, const t_mcc*) { return false; }
void acc0_5task(const t_mcc*) {}
t_ce ga_acc_cnf_err_tab[ACC_NB_CNF_ERR] = {
};
const t_mcc ga_acc_mcc[9] = {
    MCC_PLACEHOLDER,  // mcc_acc_error_ind
    MCC_PLACEHOLDER,  // mcc_acc_new_sim_card_in_ind
    MCC_PLACEHOLDER,  // mcc_acc_pin_status_ind
    MCC_PLACEHOLDER,  // mcc_acc_sim_card_in_ind
    MCC_PLACEHOLDER,  // mcc_acc_sim_card_out_ind
    MCC_PLACEHOLDER,  // mcc_acc_sim_config_ind
    MCC_PLACEHOLDER,  // mcc_acc_sos_at
    MCC_PLACEHOLDER,  // mcc_acc_sos_by_softkey
    MCC_AREA_END,
};
