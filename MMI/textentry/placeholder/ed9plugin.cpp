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
const t_mcc ga_ed_mcc[2] = {
    MCC_PLACEHOLDER,  // mcc_ed_display_mat
    MCC_AREA_END,
};
