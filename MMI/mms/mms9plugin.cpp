// The MMS module's scripts and actions: until the screen flows are built,
// actions are dropped and each script the framework names ends at once.
#include "look.h"
#include "mms.h"

const t_mcc ga_mms_mcc[7] = {
    MCC_PLACEHOLDER,  // mcc_mms_menu_msgbox_list_reload
    MCC_PLACEHOLDER,  // mcc_mms_icon
    MCC_PLACEHOLDER,  // mcc_mms_look_flag
    MCC_PLACEHOLDER,  // mcc_mms_notification
    MCC_PLACEHOLDER,  // mcc_mms_notification_on
    MCC_PLACEHOLDER,  // mcc_mms_notification_view
    MCC_AREA_END,
};
