// The MMS module's scripts the framework names whose flows are not built
// yet: each ends at once.
#include "look.h"
#include "mms.h"

const t_mcc ga_mms_mcc[2] = {
    MCC_PLACEHOLDER,  // mcc_mms_menu_msgbox_list_reload
    MCC_AREA_END,
};
