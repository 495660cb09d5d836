// AT-interface screens application: what the framework calls of it.
#pragma once

#include "mcc.h"
#include "rtkgener.h"

// ---------------------------------------------------------------- plug-in entries
// Start-up, request, reply, data, condition and action entries of the
// AT-interface screens module, and its reply rows (row k answers request k).
void at0_0init();
void at0_1bs(const t_mcc* pp_Mcc);
void at0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void at0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool at0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void at0_5task(const t_mcc* pp_Mcc);
enum : u8 { AT_NB_CNF_ERR = 6 };
extern t_ce ga_at_cnf_err_tab[AT_NB_CNF_ERR];

// Until the PC-connection screens are built: the MMI's answers to the AT
// interpreter's connection, disconnection and permission indications
// (connect and disconnect accepted, every command line permitted). True when
// the message was one of them and has been answered.
bool at9_AnswerAtpIndication(const void* pp_Message);
// The module's scripts, one area in definition order.
extern const t_mcc ga_at_mcc[11];
inline constexpr const t_mcc* mcc_at_byte_count_ind = &ga_at_mcc[0];
inline constexpr const t_mcc* mcc_at_com_info_ind = &ga_at_mcc[1];
inline constexpr const t_mcc* mcc_at_com_noinfo_ind = &ga_at_mcc[2];
inline constexpr const t_mcc* mcc_at_com_start_ind = &ga_at_mcc[3];
inline constexpr const t_mcc* mcc_at_com_stop_ind = &ga_at_mcc[4];
inline constexpr const t_mcc* mcc_at_connect_ind = &ga_at_mcc[5];
inline constexpr const t_mcc* mcc_at_disconnect_ind = &ga_at_mcc[6];
inline constexpr const t_mcc* mcc_at_get_permission_rsp = &ga_at_mcc[7];
inline constexpr const t_mcc* mcc_at_kill_com_rsp = &ga_at_mcc[8];
inline constexpr const t_mcc* mcc_at_speech_outcall_ind = &ga_at_mcc[9];
