// The cell broadcast module's plug-in entries until the module is built: requests
// go nowhere, replies, data and actions are dropped, conditions are false,
// and each script the framework names ends at once.
#include "cb.h"

void cb0_0init() {}
void cb0_1bs(const t_mcc*) {}
void cb0_2rp(u32, u8, const t_mcc*) {}
void cb0_3ip(u32, const t_mcc*) {}
bool cb0_4if(u32, const t_mcc*) { return false; }
void cb0_5task(const t_mcc*) {}
t_ce ga_cb_cnf_err_tab[CB_NB_CNF_ERR] = {
};
const t_mcc ga_cb_mcc[2] = {
    MCC_PLACEHOLDER,  // mcc_cb_receive_msg_ind
    MCC_AREA_END,
};
