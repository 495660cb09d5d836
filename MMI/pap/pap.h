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
// The battery level shown (0 empty).
extern u8 gv_BatLevel;
// The cause of the last power-on (0x42 and 0xC2: the charger): the SIM
// access module's.
u8 CheckStartUpCause();

// The module's scripts, one area in definition order.
extern const t_mcc ga_pap_mcc[6];
inline constexpr const t_mcc* mcc_pap_bat_field_status_ind = &ga_pap_mcc[0];
inline constexpr const t_mcc* mcc_pap_bat_low_check = &ga_pap_mcc[1];
inline constexpr const t_mcc* mcc_pap_services_ind = &ga_pap_mcc[2];
inline constexpr const t_mcc* mcc_pap_show_bat_low = &ga_pap_mcc[3];
inline constexpr const t_mcc* mcc_pap_switch_off_ind = &ga_pap_mcc[4];
