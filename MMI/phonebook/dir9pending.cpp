// What the phonebook's later parts build (conditions, actions, screen
// flows, call logs), in their least form: conditions are false, actions do
// nothing, each script the framework names ends at once, and there is no
// call log to clear.
#include "dirint.h"

void dir_CallLogDelete() {}

bool dir9_4If(u32, const t_mcc*) { return false; }
void dir9_5Task(const t_mcc*) {}
bool dir0_4if(u32 v_inparam, const t_mcc* pp_Mcc) { return dir9_4If(v_inparam, pp_Mcc); }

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
u8 ga_dir_LinkReq[DIR_LINK_REQ_SIZE];
u16 gv_dir_LinkReqLength;
u8 CreateNewForStroke, StrokeORPinyin, PowerOnInitForStroke;
