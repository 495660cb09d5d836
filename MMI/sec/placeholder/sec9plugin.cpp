// The PIN security module's plug-in entries until the module is built: requests
// go nowhere, replies, data and actions are dropped, conditions are false,
// and each script the framework names ends at once.
#include "sec.h"

void sec0_0init() {}
void sec0_1bs(const t_mcc*) {}
void sec0_2rp(u32, u8, const t_mcc*) {}
void sec0_3ip(u32, const t_mcc*) {}
bool sec0_4if(u32, const t_mcc*) { return false; }
void sec0_5task(const t_mcc*) {}
t_ce ga_sec_cnf_err_tab[SEC_NB_CNF_ERR] = {
};
const t_mcc ga_sec_mcc[3] = {
    MCC_PLACEHOLDER,  // mcc_sec_privacy_enter_pw_from_idle_cl
    MCC_PLACEHOLDER,  // mcc_sec_privacy_enter_pw_from_sms_idle
    MCC_AREA_END,
};
u16 gv_PrivacyFrom, gv_PrivacyDuplPbFlag, gv_pb_from_idle;
