// The internet and GPRS calls module's plug-in entries until the module is built: requests
// go nowhere, replies, data and actions are dropped, conditions are false,
// and each script the framework names ends at once.
#include "int.h"

void int0_0init() {}
void int0_1bs(const t_mcc*) {}
void int0_2rp(u32, u8, const t_mcc*) {}
void int0_3ip(u32, const t_mcc*) {}
bool int0_4if(u32, const t_mcc*) { return false; }
void int0_5task(const t_mcc*) {}
t_ce ga_int_cnf_err_tab[INT_NB_CNF_ERR] = {
};
const t_mcc ga_int_mcc[3] = {
    MCC_PLACEHOLDER,  // mcc_int_pdp_deactivate_complete_ind
    MCC_PLACEHOLDER,  // mcc_int_pdp_modification_complete_ind
    MCC_AREA_END,
};
