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
