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

// The module's scripts, one area in definition order.
extern const t_mcc ga_ss_mcc[22];
inline constexpr const t_mcc* mcc_ss_activation_rsp = &ga_ss_mcc[0];
inline constexpr const t_mcc* mcc_ss_clear_req_from_folder_off = &ga_ss_mcc[1];
inline constexpr const t_mcc* mcc_ss_deactivation_rsp = &ga_ss_mcc[2];
inline constexpr const t_mcc* mcc_ss_deactivation_rsp_ss_for_call = &ga_ss_mcc[3];
inline constexpr const t_mcc* mcc_ss_erasure_rsp = &ga_ss_mcc[4];
inline constexpr const t_mcc* mcc_ss_feature_ind = &ga_ss_mcc[5];
inline constexpr const t_mcc* mcc_ss_get_password_ind = &ga_ss_mcc[6];
inline constexpr const t_mcc* mcc_ss_interrogation_rsp = &ga_ss_mcc[7];
inline constexpr const t_mcc* mcc_ss_interrogation_rsp_ss_for_call = &ga_ss_mcc[8];
inline constexpr const t_mcc* mcc_ss_mt_ussd_complete_report = &ga_ss_mcc[9];
inline constexpr const t_mcc* mcc_ss_mt_ussd_ip = &ga_ss_mcc[10];
inline constexpr const t_mcc* mcc_ss_register_password_rsp = &ga_ss_mcc[11];
inline constexpr const t_mcc* mcc_ss_registration_rsp = &ga_ss_mcc[12];
inline constexpr const t_mcc* mcc_ss_registration_rsp_ss_for_call = &ga_ss_mcc[13];
inline constexpr const t_mcc* mcc_ss_services_ind = &ga_ss_mcc[14];
inline constexpr const t_mcc* mcc_ss_unstructured_ind = &ga_ss_mcc[15];
inline constexpr const t_mcc* mcc_ss_unstructured_notify_display = &ga_ss_mcc[16];
inline constexpr const t_mcc* mcc_ss_unstructured_notify_ind = &ga_ss_mcc[17];
inline constexpr const t_mcc* mcc_ss_unstructured_notify_rjt = &ga_ss_mcc[18];
inline constexpr const t_mcc* mcc_ss_unstructured_rjt = &ga_ss_mcc[19];
inline constexpr const t_mcc* mcc_ss_unstructured_send_rsp = &ga_ss_mcc[20];

// Entries of the network-services menu: forwarding and barring (each
// after the offline and service-profile checks), call waiting, caller
// identity, line selection. Condition SS_IF_NO_ACTIVE_LINE holds when the
// card offers no alternate line.
extern const t_mcc mcc_ns_check_csp_for_divert_menu[], mcc_ns_check_csp_for_barring_menu[], mcc_ns_divert_menu[],
    mcc_ns_barring_menu[], mcc_ns_caller_id[], mcc_ss_cw_status[], mcc_ss_active_line[];
enum : u16 { SS_IF_NO_ACTIVE_LINE = 16 };

// The last dialled string recognised as a language-reset code: its country
// calling code (86 for China) and whether it asked for the automatic reset.
u16 ss1_35GetIntDialCodeForLangReset();
u8 ss1_36LangResetAutomatic();
