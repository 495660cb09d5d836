// The supplementary services module's plug-in entries until the module is built: requests
// go nowhere, replies, data and actions are dropped, conditions are false,
// and each script the framework names ends at once.
#include "ssmmi.h"

void ss0_0init() {}
void ss0_1bs(const t_mcc*) {}
void ss0_2rp(u32, u8, const t_mcc*) {}
void ss0_3ip(u32, const t_mcc*) {}
bool ss0_4if(u32, const t_mcc*) { return false; }
void ss0_5task(const t_mcc*) {}
t_ce ga_ss_cnf_err_tab[SS_NB_CNF_ERR] = {
};
