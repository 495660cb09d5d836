// Supplementary services application: what the framework calls of it.
#pragma once

#include "mcc.h"
#include "rtkgener.h"

// ---------------------------------------------------------------- plug-in entries
// Start-up, request, reply, data, condition and action entries of the
// supplementary services module, and its reply rows (row k answers request k).
void ss0_0init();
void ss0_1bs(const t_mcc* pp_Mcc);
void ss0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void ss0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool ss0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void ss0_5task(const t_mcc* pp_Mcc);
enum : u8 { SS_NB_CNF_ERR = 11 };
extern t_ce ga_ss_cnf_err_tab[SS_NB_CNF_ERR];
