// Internet and GPRS calls application: what the framework calls of it.
#pragma once

#include "mcc.h"
#include "rtkgener.h"

// ---------------------------------------------------------------- plug-in entries
// Start-up, request, reply, data, condition and action entries of the
// internet and GPRS calls module, and its reply rows (row k answers request k).
void int0_0init();
void int0_1bs(const t_mcc* pp_Mcc);
void int0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void int0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool int0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void int0_5task(const t_mcc* pp_Mcc);
enum : u8 { INT_NB_CNF_ERR = 1 };
extern t_ce ga_int_cnf_err_tab[INT_NB_CNF_ERR];

// The module's scripts, one area in definition order.
extern const t_mcc ga_int_mcc[3];
inline constexpr const t_mcc* mcc_int_pdp_deactivate_complete_ind = &ga_int_mcc[0];
inline constexpr const t_mcc* mcc_int_pdp_modification_complete_ind = &ga_int_mcc[1];
