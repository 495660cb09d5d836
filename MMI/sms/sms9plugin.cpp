// The SMS and EMS module's plug-in entries until the module is built: requests
// go nowhere, replies, data and actions are dropped, conditions are false,
// and each script the framework names ends at once.
#include "sms.h"

void sms0_0init() {}
void sms0_1bs(const t_mcc*) {}
void sms0_2rp(u32, u8, const t_mcc*) {}
void sms0_3ip(u32, const t_mcc*) {}
bool sms0_4if(u32, const t_mcc*) { return false; }
void sms0_5task(const t_mcc*) {}
t_ce ga_sms_cnf_err_tab[SMS_NB_CNF_ERR] = {
};
const t_mcc ga_sms_mcc[28] = {
    MCC_PLACEHOLDER,  // mcc_sms_pre_menu
    MCC_PLACEHOLDER,  // mcc_sms_menu_read_inbox
    MCC_PLACEHOLDER,  // mcc_sms_class_0_display
    MCC_PLACEHOLDER,  // mcc_sms_cb_menu_read_current_message
    MCC_PLACEHOLDER,  // mcc_sms_cb_redisplay
    MCC_PLACEHOLDER,  // mcc_sms_exec_cmgd_req
    MCC_PLACEHOLDER,  // mcc_sms_exec_cmgr_req
    MCC_PLACEHOLDER,  // mcc_sms_exec_cmgw_req
    MCC_PLACEHOLDER,  // mcc_sms_exec_fscd_req
    MCC_PLACEHOLDER,  // mcc_sms_exec_fsci_req
    MCC_PLACEHOLDER,  // mcc_sms_exec_fsdi_req
    MCC_PLACEHOLDER,  // mcc_sms_exec_fsdl_req
    MCC_PLACEHOLDER,  // mcc_sms_exec_fsfe_req
    MCC_PLACEHOLDER,  // mcc_sms_exec_fsfr_req
    MCC_PLACEHOLDER,  // mcc_sms_exec_fsfw_req
    MCC_PLACEHOLDER,  // mcc_sms_exec_fssl_req
    MCC_PLACEHOLDER,  // mcc_sms_menu_send_init
    MCC_PLACEHOLDER,  // mcc_sms_read_cmgr_req
    MCC_PLACEHOLDER,  // mcc_sms_read_fscd_req
    MCC_PLACEHOLDER,  // mcc_sms_read_fsif_req
    MCC_PLACEHOLDER,  // mcc_sms_receive_msg_ind
    MCC_PLACEHOLDER,  // mcc_sms_search_name_for_receive_msg
    MCC_PLACEHOLDER,  // mcc_sms_send_rp_cnf
    MCC_PLACEHOLDER,  // mcc_sms_send_rp_err
    MCC_PLACEHOLDER,  // mcc_sms_services_ind
    MCC_PLACEHOLDER,  // mcc_sms_status_msg_list_ind
    MCC_PLACEHOLDER,  // mcc_sms_waiting_ind
    MCC_AREA_END,
};
u8 ga_sms_LinkReq[SMS_LINK_REQ_SIZE];
u16 gv_sms_LinkReqLength;
