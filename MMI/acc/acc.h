// SIM access and start-up application: what the framework calls of it.
#pragma once

#include "mcc.h"
#include "rtkgener.h"

// ---------------------------------------------------------------- plug-in entries
// Start-up, request, reply, data, condition and action entries of the
// SIM access and start-up module, and its reply rows (row k answers request k).
void acc0_0init();
void acc0_1bs(const t_mcc* pp_Mcc);
void acc0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void acc0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool acc0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void acc0_5task(const t_mcc* pp_Mcc);
enum : u8 { ACC_NB_CNF_ERR = 1 };
extern t_ce ga_acc_cnf_err_tab[ACC_NB_CNF_ERR];

// The module's scripts, one area in definition order.
extern const t_mcc ga_acc_mcc[9];
inline constexpr const t_mcc* mcc_acc_error_ind = &ga_acc_mcc[0];
inline constexpr const t_mcc* mcc_acc_new_sim_card_in_ind = &ga_acc_mcc[1];
inline constexpr const t_mcc* mcc_acc_pin_status_ind = &ga_acc_mcc[2];
inline constexpr const t_mcc* mcc_acc_sim_card_in_ind = &ga_acc_mcc[3];
inline constexpr const t_mcc* mcc_acc_sim_card_out_ind = &ga_acc_mcc[4];
inline constexpr const t_mcc* mcc_acc_sim_config_ind = &ga_acc_mcc[5];
inline constexpr const t_mcc* mcc_acc_sos_at = &ga_acc_mcc[6];
inline constexpr const t_mcc* mcc_acc_sos_by_softkey = &ga_acc_mcc[7];
