// The SMS and EMS module's plug-in entries until the module is built: requests
// go nowhere, replies, data and actions are dropped, conditions are false,
// and each script the framework names ends at once.
#include "sms.h"

void sms0_0init() {}
void sms0_1bs(const t_mcc*) {}
void sms0_2rp(u32, u8, const t_mcc*) {}
void sms0_3ip(u32, const t_mcc*) {}
bool sms0_4if(u32, const t_mcc*) { return false; }
void sms0_5task(const t_mcc*) {}
t_ce ga_sms_cnf_err_tab[SMS_NB_CNF_ERR] = {
};
const t_mcc ga_sms_mcc[5] = {
    MCC_PLACEHOLDER,  // mcc_sms_pre_menu
    MCC_PLACEHOLDER,  // mcc_sms_menu_read_inbox
    MCC_PLACEHOLDER,  // mcc_sms_class_0_display
    MCC_PLACEHOLDER,  // mcc_sms_cb_menu_read_current_message
    MCC_AREA_END,
};
