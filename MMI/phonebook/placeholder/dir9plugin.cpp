// The phonebook module's plug-in entries until the module is built: requests
// go nowhere, replies, data and actions are dropped, conditions are false,
// and each script the framework names ends at once.
#include "phonebook.h"

void dir0_0init() {}
void dir0_1bs(const t_mcc*) {}
void dir0_2rp(u32, u8, const t_mcc*) {}
void dir0_3ip(u32, const t_mcc*) {}
bool dir0_4if(u32, const t_mcc*) { return false; }
void dir0_5task(const t_mcc*) {}
t_ce ga_dir_cnf_err_tab[DIR_NB_CNF_ERR] = {
};
const t_mcc ga_dir_mcc[13] = {
    MCC_PLACEHOLDER,  // mcc_dir_set_main_menu
    MCC_PLACEHOLDER,  // mcc_dir_mcl_consult
    MCC_PLACEHOLDER,  // mcc_dir_vms_dial_for_voice_mail_msg
    MCC_PLACEHOLDER,  // mcc_dir_cl_before_get_buffer
    MCC_PLACEHOLDER,  // mcc_dir_exec_loxc_req
    MCC_PLACEHOLDER,  // mcc_dir_exec_loxd_req
    MCC_PLACEHOLDER,  // mcc_dir_exec_loxe_req
    MCC_PLACEHOLDER,  // mcc_dir_exec_loxr_req
    MCC_PLACEHOLDER,  // mcc_dir_exec_loxt_req
    MCC_PLACEHOLDER,  // mcc_dir_read_loxr_req
    MCC_PLACEHOLDER,  // mcc_dir_total_search_name
    MCC_PLACEHOLDER,  // mcc_dir_vms_status_ind
    MCC_AREA_END,
};
u8 gv_FdnEnable;
u8 gv_CopyComplete;
u8 ga_dir_LinkReq[DIR_LINK_REQ_SIZE];
u16 gv_dir_LinkReqLength;
