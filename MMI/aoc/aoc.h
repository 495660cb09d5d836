// Advice-of-charge application: what the supervisors ask of it.
#pragma once

#include "mcc.h"
#include "rtkgener.h"

// The IP-call service is offered (a "+" inside a number becomes "00").
bool aoc_IPTalkAvailable();

// ---------------------------------------------------------------- plug-in entries
// Start-up, request, reply, data, condition and action entries of the
// advice of charge module, and its reply rows (row k answers request k).
void aoc0_0init();
void aoc0_1bs(const t_mcc* pp_Mcc);
void aoc0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void aoc0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool aoc0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void aoc0_5task(const t_mcc* pp_Mcc);
enum : u8 { AOC_NB_CNF_ERR = 4 };
extern t_ce ga_aoc_cnf_err_tab[AOC_NB_CNF_ERR];
// The module's scripts, one area in definition order.
extern const t_mcc ga_aoc_mcc[6];
inline constexpr const t_mcc* mcc_aoc_main_menu_check_privacy = &ga_aoc_mcc[0];
inline constexpr const t_mcc* mcc_aoc_call_cost_ind = &ga_aoc_mcc[1];
inline constexpr const t_mcc* mcc_aoc_call_services_ind = &ga_aoc_mcc[2];
inline constexpr const t_mcc* mcc_aoc_calltimer_reset = &ga_aoc_mcc[3];
inline constexpr const t_mcc* mcc_aoc_outgoing_call_start = &ga_aoc_mcc[4];

// The call-time display of the call screen (0 off) and the display flag.
void aoc0_7SetAocShowTimeFlag(u8 vp_Flag);
extern u8 gv_AocDisplayFlag;
