// Network-selection application: the flags the network supervisor reads
// and writes.
#pragma once

#include "mcc.h"
#include "rtkgener.h"

// While non-zero, a failed registration gives only the no-registration
// indication.
extern u8 gv_AutomaticSelectStatus;
// EF SPN byte 0 (display condition), written by the network supervisor.
extern u8 gv_DispCondition;

// ---------------------------------------------------------------- plug-in entries
// Start-up, request, reply, data, condition and action entries of the
// network selection module, and its reply rows (row k answers request k).
void net0_0init();
void net0_1bs(const t_mcc* pp_Mcc);
void net0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void net0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool net0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void net0_5task(const t_mcc* pp_Mcc);
enum : u8 { NET_NB_CNF_ERR = 5 };
extern t_ce ga_net_cnf_err_tab[NET_NB_CNF_ERR];
// The module's scripts, one area in definition order.
extern const t_mcc ga_net_mcc[12];
inline constexpr const t_mcc* mcc_net_main_menu = &ga_net_mcc[0];
inline constexpr const t_mcc* mcc_net_disp_plmn = &ga_net_mcc[1];
inline constexpr const t_mcc* mcc_net_cancel_manual_register_from_folder_off = &ga_net_mcc[2];
inline constexpr const t_mcc* mcc_net_cancel_manual_search_from_folder_off = &ga_net_mcc[3];
inline constexpr const t_mcc* mcc_net_check_no_reg_ind = &ga_net_mcc[4];
inline constexpr const t_mcc* mcc_net_confirm_scan_network = &ga_net_mcc[5];
inline constexpr const t_mcc* mcc_net_no_registration_ind = &ga_net_mcc[6];
inline constexpr const t_mcc* mcc_net_registration_ind = &ga_net_mcc[7];
inline constexpr const t_mcc* mcc_net_registration_rsp = &ga_net_mcc[8];
inline constexpr const t_mcc* mcc_net_registration_start_ind = &ga_net_mcc[9];
inline constexpr const t_mcc* mcc_net_services_ind = &ga_net_mcc[10];

// Registration state of the network module (2: in service).
extern u8 gv_RegState;
