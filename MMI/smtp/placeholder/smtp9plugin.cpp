// The infrared exchange module's plug-in entries until the module is built: requests
// go nowhere, replies, data and actions are dropped, conditions are false,
// and each script the framework names ends at once.
#include "smtp.h"

void smtp0_0init() {}
void smtp0_1bs(const t_mcc*) {}
void smtp0_2rp(u32, u8, const t_mcc*) {}
void smtp0_3ip(u32, const t_mcc*) {}
bool smtp0_4if(u32, const t_mcc*) { return false; }
void smtp0_5task(const t_mcc*) {}
t_ce ga_smtp_cnf_err_tab[SMTP_NB_CNF_ERR] = {
};
const t_mcc ga_smtp_mcc[10] = {
    MCC_PLACEHOLDER,  // mcc_smtp_abort_for_incoming_call
    MCC_PLACEHOLDER,  // mcc_smtp_display_timer_expired
    MCC_PLACEHOLDER,  // mcc_smtp_irmc_abort_operation_ind_server
    MCC_PLACEHOLDER,  // mcc_smtp_irmc_discovery_fail_ind
    MCC_PLACEHOLDER,  // mcc_smtp_irmc_inbox_connect_ind
    MCC_PLACEHOLDER,  // mcc_smtp_irmc_inbox_disconnect_ind
    MCC_PLACEHOLDER,  // mcc_smtp_irmc_inbox_object_ind
    MCC_PLACEHOLDER,  // mcc_smtp_mis_desactivate_ind
    MCC_PLACEHOLDER,  // mcc_smtp_mis_device_connect_ind
    MCC_AREA_END,
};

// The exchange state is kept; no screens, nothing to stop, no object fits.
namespace {
u16 s_IrdaState;
}
void smtp0_IrdaStateSet(u16 vp_State) { s_IrdaState = vp_State; }
bool smtp0_IsIrdaState(u16 vp_State) { return s_IrdaState == vp_State; }
void smtp0_StopIrda() { s_IrdaState = 0; }
u8 smtp0_CheckInboxObjectTypeForWaitState() { return 0; }
void smtp0_Disp_Irda_Server() {}
void smtp0_Disp_Irda_Client() {}
