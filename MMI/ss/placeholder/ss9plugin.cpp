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
const t_mcc ga_ss_mcc[22] = {
    MCC_PLACEHOLDER,  // mcc_ss_activation_rsp
    MCC_PLACEHOLDER,  // mcc_ss_clear_req_from_folder_off
    MCC_PLACEHOLDER,  // mcc_ss_deactivation_rsp
    MCC_PLACEHOLDER,  // mcc_ss_deactivation_rsp_ss_for_call
    MCC_PLACEHOLDER,  // mcc_ss_erasure_rsp
    MCC_PLACEHOLDER,  // mcc_ss_feature_ind
    MCC_PLACEHOLDER,  // mcc_ss_get_password_ind
    MCC_PLACEHOLDER,  // mcc_ss_interrogation_rsp
    MCC_PLACEHOLDER,  // mcc_ss_interrogation_rsp_ss_for_call
    MCC_PLACEHOLDER,  // mcc_ss_mt_ussd_complete_report
    MCC_PLACEHOLDER,  // mcc_ss_mt_ussd_ip
    MCC_PLACEHOLDER,  // mcc_ss_register_password_rsp
    MCC_PLACEHOLDER,  // mcc_ss_registration_rsp
    MCC_PLACEHOLDER,  // mcc_ss_registration_rsp_ss_for_call
    MCC_PLACEHOLDER,  // mcc_ss_services_ind
    MCC_PLACEHOLDER,  // mcc_ss_unstructured_ind
    MCC_PLACEHOLDER,  // mcc_ss_unstructured_notify_display
    MCC_PLACEHOLDER,  // mcc_ss_unstructured_notify_ind
    MCC_PLACEHOLDER,  // mcc_ss_unstructured_notify_rjt
    MCC_PLACEHOLDER,  // mcc_ss_unstructured_rjt
    MCC_PLACEHOLDER,  // mcc_ss_unstructured_send_rsp
    MCC_AREA_END,
};
// No language-reset code recognised yet.
u16 ss1_35GetIntDialCodeForLangReset() { return 0; }
u8 ss1_36LangResetAutomatic() { return 0; }
