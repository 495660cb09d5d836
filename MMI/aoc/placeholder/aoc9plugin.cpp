// The advice of charge module's plug-in entries until the module is built: requests
// go nowhere, replies, data and actions are dropped, conditions are false,
// and each script the framework names ends at once.
#include "aoc.h"

void aoc0_0init() {}
void aoc0_1bs(const t_mcc*) {}
void aoc0_2rp(u32, u8, const t_mcc*) {}
void aoc0_3ip(u32, const t_mcc*) {}
bool aoc0_4if(u32, const t_mcc*) { return false; }
void aoc0_5task(const t_mcc*) {}
t_ce ga_aoc_cnf_err_tab[AOC_NB_CNF_ERR] = {
};
const t_mcc ga_aoc_mcc[6] = {
    MCC_PLACEHOLDER,  // mcc_aoc_main_menu_check_privacy
    MCC_PLACEHOLDER,  // mcc_aoc_call_cost_ind
    MCC_PLACEHOLDER,  // mcc_aoc_call_services_ind
    MCC_PLACEHOLDER,  // mcc_aoc_calltimer_reset
    MCC_PLACEHOLDER,  // mcc_aoc_outgoing_call_start
    MCC_AREA_END,
};
