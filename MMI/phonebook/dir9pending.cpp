// The phonebook's scripts the framework names: each goes on to its script.
#include "dir9flow.h"

const t_mcc ga_dir_mcc[7] = {
    dirflow::Transf(mcc_dir_set_main_menu_script),
    dirflow::Transf(mcc_dir_mcl_consult_script),
    dirflow::Transf(mcc_dir_vms_dial_for_voice_mail_msg_script),
    dirflow::Transf(mcc_dir_cl_before_get_buffer_script),
    dirflow::Transf(mcc_dir_total_search_name_script),
    dirflow::Transf(mcc_dir_vms_status_ind_script),
    MCC_AREA_END,
};
u8 ga_dir_LinkReq[DIR_LINK_REQ_SIZE];
u16 gv_dir_LinkReqLength;
u8 CreateNewForStroke, StrokeORPinyin, PowerOnInitForStroke;
