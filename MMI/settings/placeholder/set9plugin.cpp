// The settings module's plug-in entries until the module is built: requests
// go nowhere, replies, data and actions are dropped, conditions are false,
// and each script the framework names ends at once.
#include "settings.h"

void set0_0init() {}
void set0_1bs(const t_mcc*) {}
void set0_2rp(u32, u8, const t_mcc*) {}
void set0_3ip(u32, const t_mcc*) {}
bool set0_4if(u32, const t_mcc*) { return false; }
void set0_5task(const t_mcc*) {}
t_ce ga_set_cnf_err_tab[SET_NB_CNF_ERR] = {
};
const t_mcc ga_set_mcc[16] = {
    MCC_PLACEHOLDER,  // mcc_set_main_menu
    MCC_PLACEHOLDER,  // mcc_set_display_sound
    MCC_PLACEHOLDER_RETURN,  // mcc_set_disp_date_time_in_idle_screen
    MCC_PLACEHOLDER,  // mcc_set_offline_mode_on
    MCC_PLACEHOLDER,  // mcc_set_offline_mode_off
    MCC_PLACEHOLDER_RETURN,  // mcc_set_lcdcontrast_for_poweron
    MCC_PLACEHOLDER_RETURN,  // mcc_set_init
    MCC_PLACEHOLDER,  // mcc_customer_service_menu
    MCC_PLACEHOLDER,  // mcc_backlight_turnoff
    MCC_PLACEHOLDER,  // mcc_set_all_contrast_origin_level
    MCC_PLACEHOLDER,  // mcc_set_clock_event_ind
    MCC_PLACEHOLDER,  // mcc_set_key_vol_down
    MCC_PLACEHOLDER,  // mcc_set_key_vol_up
    MCC_PLACEHOLDER,  // mcc_set_quiet_mode_onoff_idle_sidevoldown
    MCC_PLACEHOLDER,  // mcc_set_switch_backlight_on
    MCC_AREA_END,
};
