// The phonebook's scripts the framework names, in their least form: each
// ends at once.
#include "dirint.h"

const t_mcc ga_dir_mcc[7] = {
    MCC_PLACEHOLDER,  // mcc_dir_set_main_menu
    MCC_PLACEHOLDER,  // mcc_dir_mcl_consult
    MCC_PLACEHOLDER,  // mcc_dir_vms_dial_for_voice_mail_msg
    MCC_PLACEHOLDER,  // mcc_dir_cl_before_get_buffer
    MCC_PLACEHOLDER,  // mcc_dir_total_search_name
    MCC_PLACEHOLDER,  // mcc_dir_vms_status_ind
    MCC_AREA_END,
};
u8 ga_dir_LinkReq[DIR_LINK_REQ_SIZE];
u16 gv_dir_LinkReqLength;
u8 CreateNewForStroke, StrokeORPinyin, PowerOnInitForStroke;
