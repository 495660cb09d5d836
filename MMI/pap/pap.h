// Power and parameters application: what the framework calls of it.
#pragma once

#include "mcc.h"
#include "rtkgener.h"

// ---------------------------------------------------------------- plug-in entries
// Start-up, request, reply, data, condition and action entries of the
// power and parameters module, and its reply rows (row k answers request k).
void pap0_0init();
void pap0_1bs(const t_mcc* pp_Mcc);
void pap0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void pap0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool pap0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void pap0_5task(const t_mcc* pp_Mcc);
enum : u8 { PAP_NB_CNF_ERR = 3 };
extern t_ce ga_pap_cnf_err_tab[PAP_NB_CNF_ERR];
// The low-battery state: 1 and 99 mark low battery.
extern u8 gv_LowBattery;
