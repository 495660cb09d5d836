// Infrared exchange application: what the framework calls of it.
#pragma once

#include "mcc.h"
#include "rtkgener.h"

// ---------------------------------------------------------------- plug-in entries
// Start-up, request, reply, data, condition and action entries of the
// infrared exchange module, and its reply rows (row k answers request k).
void smtp0_0init();
void smtp0_1bs(const t_mcc* pp_Mcc);
void smtp0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void smtp0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool smtp0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void smtp0_5task(const t_mcc* pp_Mcc);
enum : u8 { SMTP_NB_CNF_ERR = 15 };
extern t_ce ga_smtp_cnf_err_tab[SMTP_NB_CNF_ERR];
