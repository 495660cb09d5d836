// The SIM toolkit menus module's plug-in entries until the module is built: requests
// go nowhere, replies, data and actions are dropped, conditions are false,
// and each script the framework names ends at once.
#include "st.h"

void st0_0init() {}
void st0_1bs(const t_mcc*) {}
void st0_2rp(u32, u8, const t_mcc*) {}
void st0_3ip(u32, const t_mcc*) {}
bool st0_4if(u32, const t_mcc*) { return false; }
void st0_5task(const t_mcc*) {}
t_ce ga_st_cnf_err_tab[ST_NB_CNF_ERR] = {
};
const t_mcc ga_st_mcc[3] = {
    MCC_PLACEHOLDER,  // mcc_st_main_menu
    MCC_PLACEHOLDER,  // mcc_st_session_terminated
    MCC_AREA_END,
};
