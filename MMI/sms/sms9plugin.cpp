// The SMS and EMS module's plug-in entries until their issues are built:
// requests go nowhere, replies and actions are dropped, conditions are
// false, and each script the framework names ends at once, except the four
// indication scripts, which hand their message to the indication hook.
#include "sms.h"

void sms0_1bs(const t_mcc*) {}
void sms0_2rp(u32, u8, const t_mcc*) {}
bool sms0_4if(u32, const t_mcc*) { return false; }
void sms0_5task(const t_mcc*) {}
t_ce ga_sms_cnf_err_tab[SMS_NB_CNF_ERR] = {
};
namespace {
constexpr t_mcc Ip(u16 vp_Code) { return {MCC_IP, SG_SMS, vp_Code, 0, 0, nullptr, 0}; }
}  // namespace

const t_mcc ga_sms_mcc[31] = {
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
    Ip(IP_SMS_MSG_RECEIVE_IND),  // mcc_sms_receive_msg_ind
    MCC_PLACEHOLDER,  // mcc_sms_search_name_for_receive_msg
    MCC_PLACEHOLDER,  // mcc_sms_send_rp_cnf
    MCC_PLACEHOLDER,  // mcc_sms_send_rp_err
    Ip(IP_SMS_SERVICE_IND),  // mcc_sms_services_ind
    MCC_PLACEHOLDER,
    Ip(IP_SMS_STATUS_MSG),  // mcc_sms_status_msg_list_ind
    MCC_PLACEHOLDER,
    Ip(IP_SMS_WAITING_IND),  // mcc_sms_waiting_ind
    MCC_PLACEHOLDER,
    MCC_AREA_END,
};
u8 ga_sms_LinkReq[SMS_LINK_REQ_SIZE];
u16 gv_sms_LinkReqLength;
