// Infrared exchange application: what the framework calls of it.
#pragma once

#include "mcc.h"
#include "rtkgener.h"

// The exchange state (IrdaState_t) and its screens; stops a running exchange.
void smtp0_IrdaStateSet(u16 vp_State);
bool smtp0_IsIrdaState(u16 vp_State);
void smtp0_StopIrda();
// 1 when the received object fits the running wait.
u8 smtp0_CheckInboxObjectTypeForWaitState();
void smtp0_Disp_Irda_Server();
void smtp0_Disp_Irda_Client();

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

// The module's scripts, one area in definition order.
extern const t_mcc ga_smtp_mcc[10];
inline constexpr const t_mcc* mcc_smtp_abort_for_incoming_call = &ga_smtp_mcc[0];
inline constexpr const t_mcc* mcc_smtp_display_timer_expired = &ga_smtp_mcc[1];
inline constexpr const t_mcc* mcc_smtp_irmc_abort_operation_ind_server = &ga_smtp_mcc[2];
inline constexpr const t_mcc* mcc_smtp_irmc_discovery_fail_ind = &ga_smtp_mcc[3];
inline constexpr const t_mcc* mcc_smtp_irmc_inbox_connect_ind = &ga_smtp_mcc[4];
inline constexpr const t_mcc* mcc_smtp_irmc_inbox_disconnect_ind = &ga_smtp_mcc[5];
inline constexpr const t_mcc* mcc_smtp_irmc_inbox_object_ind = &ga_smtp_mcc[6];
inline constexpr const t_mcc* mcc_smtp_mis_desactivate_ind = &ga_smtp_mcc[7];
inline constexpr const t_mcc* mcc_smtp_mis_device_connect_ind = &ga_smtp_mcc[8];
