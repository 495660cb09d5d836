// The framework's scripts not built yet: each ends at once.
#include "lk9scripts.h"

const t_mcc ga_lk_mcc[8] = {
    MCC_PLACEHOLDER,  // mcc_lk_dir_mcl_consult
    MCC_PLACEHOLDER,  // mcc_lk_idle_charging
    MCC_PLACEHOLDER,  // mcc_lk_kvrpl_sync_ind
    MCC_PLACEHOLDER,  // mcc_lk_main_menu
    MCC_PLACEHOLDER,  // mcc_lk_sms_cb_new_consult
    MCC_PLACEHOLDER,  // mcc_lk_sms_new_consult
    MCC_PLACEHOLDER,  // mcc_lk_sms_voice_mail_waiting
    MCC_AREA_END,
};
