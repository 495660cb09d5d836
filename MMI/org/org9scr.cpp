// Scripts of the organiser module.
#include "look.h"
#include "orgint.h"

const t_mcc ga_org_mcc[8] = {
    MCC_PLACEHOLDER,         // mcc_org_main_menu
    MCC_PLACEHOLDER_RETURN,  // mcc_org_charging_percentage
    MCC_PLACEHOLDER_RETURN,  // mcc_org_charging_error
    MCC_PLACEHOLDER_RETURN,  // mcc_org_get_format
    MCC_PLACEHOLDER,         // mcc_org_alarm_by_autopower
    MCC_PLACEHOLDER,         // mcc_org_alarm_event_ind
    MCC_PLACEHOLDER,         // mcc_org_flag_init
    MCC_AREA_END,
};
