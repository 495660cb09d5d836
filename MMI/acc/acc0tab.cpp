// Constant tables of the SIM access module: reply rows and scripts.
#include "acc0app.h"
#include "spc.h"

t_ce ga_acc_cnf_err_tab[ACC_NB_CNF_ERR] = {
    {APPI_ACC_SWITCH_OFF_CNF, 0},        // 0 switch-off
    {APPI_CALL_CHECK_EMERGENCY_CNF, 0},  // 1 emergency number check
};

// The indication scripts run the module's entry; the screens that follow
// them (power-on settings, code prompts, greeting, failure screens,
// emergency calls) are not built yet.
const t_mcc ga_acc_mcc[ACC_NB_MCC] = {
    // mcc_acc_error_ind: a failed card is a SIM crash, with the failure
    // state; a file's error changes nothing
    {MCC_IF, SG_ACC, ACC_IF_CARD_FAILED, 0, 0, &ga_acc_mcc[2], 0},
    MCC_PLACEHOLDER,
    {MCC_TASK, SG_ACC, 1, ACC_FAIL_SIM_CRASH, 0, nullptr, 0},
    {MCC_STATE, MMI_STATE_FAILURE, 0, 0, 0, nullptr, 0},
    MCC_PLACEHOLDER,
    // mcc_acc_new_sim_card_in_ind
    MCC_PLACEHOLDER,
    // mcc_acc_pin_status_ind
    {MCC_IP, SG_ACC, 2, 0, 0, nullptr, 0},
    {MCC_TASK, SG_ACC, 14, 0, 0, nullptr, 0},
    MCC_PLACEHOLDER,
    // mcc_acc_sim_card_in_ind
    {MCC_IP, SG_ACC, 0, 0, 0, nullptr, 0},
    MCC_PLACEHOLDER,
    // mcc_acc_sim_card_out_ind
    {MCC_IP, SG_ACC, 1, 0, 0, nullptr, 0},
    MCC_PLACEHOLDER,
    // mcc_acc_sim_config_ind
    {MCC_IP, SG_ACC, 3, 0, 0, nullptr, 0},
    MCC_PLACEHOLDER,
    MCC_PLACEHOLDER,  // mcc_acc_sos_at
    MCC_PLACEHOLDER,  // mcc_acc_sos_by_softkey
    MCC_AREA_END,
};

