// The network module's scripts. The screen flows are not built yet: each
// script the framework names ends at once, the idle name returns.
#include "netint.h"

const u16 gv_gui_MaxPLMN = NET_PLMN_ROWS - 1;
const u16 gv_gui_MaxPLMN_ForUSA = NET_PLMN_USA_ROWS - 1;

const t_mcc ga_net_mcc[12] = {
    MCC_PLACEHOLDER,         // mcc_net_main_menu
    MCC_PLACEHOLDER_RETURN,  // mcc_net_disp_plmn
    MCC_PLACEHOLDER,         // mcc_net_cancel_manual_register_from_folder_off
    MCC_PLACEHOLDER,         // mcc_net_cancel_manual_search_from_folder_off
    MCC_PLACEHOLDER,         // mcc_net_check_no_reg_ind
    MCC_PLACEHOLDER,         // mcc_net_confirm_scan_network
    MCC_PLACEHOLDER,         // mcc_net_no_registration_ind
    MCC_PLACEHOLDER,         // mcc_net_registration_ind
    MCC_PLACEHOLDER,         // mcc_net_registration_rsp
    MCC_PLACEHOLDER,         // mcc_net_registration_start_ind
    MCC_PLACEHOLDER,         // mcc_net_services_ind
    MCC_AREA_END,
};
