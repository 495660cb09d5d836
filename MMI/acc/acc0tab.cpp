// Constant tables of the SIM access module: reply rows (the scripts are in
// acc2scr.cpp).
#include "acc0app.h"
#include "spc.h"

t_ce ga_acc_cnf_err_tab[ACC_NB_CNF_ERR] = {
    {APPI_ACC_SWITCH_OFF_CNF, 0},        // 0 switch-off
    {APPI_CALL_CHECK_EMERGENCY_CNF, 0},  // 1 emergency number check
};
