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
enum : u8 { SMTP_NB_CNF_ERR = 18 };
extern t_ce ga_smtp_cnf_err_tab[SMTP_NB_CNF_ERR];

// Scripts the framework enters.
extern const t_mcc mcc_smtp_abort_for_incoming_call[], mcc_smtp_display_timer_expired[],
    mcc_smtp_irmc_abort_operation_ind_server[], mcc_smtp_irmc_discovery_fail_ind[], mcc_smtp_irmc_inbox_connect_ind[],
    mcc_smtp_irmc_inbox_disconnect_ind[], mcc_smtp_irmc_inbox_object_ind[], mcc_smtp_mis_desactivate_ind[],
    mcc_smtp_mis_device_connect_ind[], mcc_smtp_irmc_start_synchro_ind[], mcc_smtp_irmc_stop_synchro_ind[],
    mcc_smtp_flip_off_abort[];
// An exchange runs or its confirmation is open (the folder's close ends it).
bool smtp0_IsExchangeActive();
// The send scripts the phonebook's menus enter.
extern const t_mcc mcc_smtp_irmc_me_phonebook_send_req[], mcc_smtp_irmc_sim_phonebook_send_req[],
    mcc_smtp_pb_send_all_sim[], mcc_smtp_pb_send_all_phone[], mcc_smtp_pb_send_all_total[];
// An infrared confirmation is open (1 one entry, 2 receive all).
u8 smtp0_IsIrdaInConfirmState();
