// PIN security application: what the framework calls of it.
#pragma once

#include "mcc.h"
#include "rtkgener.h"

// ---------------------------------------------------------------- plug-in entries
// Start-up, request, reply, data, condition and action entries of the
// PIN security module, and its reply rows (row k answers request k).
void sec0_0init();
void sec0_1bs(const t_mcc* pp_Mcc);
void sec0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void sec0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool sec0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void sec0_5task(const t_mcc* pp_Mcc);
enum : u8 { SEC_NB_CNF_ERR = 9 };
extern t_ce ga_sec_cnf_err_tab[SEC_NB_CNF_ERR];
// The module's scripts, one area in definition order.
extern const t_mcc ga_sec_mcc[3];
inline constexpr const t_mcc* mcc_sec_privacy_enter_pw_from_idle_cl = &ga_sec_mcc[0];
inline constexpr const t_mcc* mcc_sec_privacy_enter_pw_from_sms_idle = &ga_sec_mcc[1];
// Privacy markers of the phonebook: where it was opened from.
extern u16 gv_PrivacyFrom, gv_PrivacyDuplPbFlag, gv_pb_from_idle;
