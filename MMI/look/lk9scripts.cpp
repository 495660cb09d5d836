// The framework's own scripts.
#include "lk9scripts.h"

namespace {
// Holds instruction tables for the script interpreter: the main menu, the idle and charging
// screens, jumps into other modules' scripts, and the power-on steps. The two helpers fill in the
// fields a row leaves out, and a row's link names the script it calls, opens or moves to. No table
// carries a length, so each must end in MCC_EXIT, MCC_RETURN or MCC_TRANSF.
constexpr t_mcc I(u8 op, u8 a1 = 0, u16 a2 = 0, u16 a3 = 0, u16 a4 = 0, const t_mcc* link = nullptr, u16 a5 = 0) {
  return {op, a1, a2, a3, a4, link, a5};
}
// An item of the main menu: its number, title and the script it opens.
constexpr t_mcc Item(u8 op, u16 number, u16 title, const t_mcc* link) {
  // The title goes in the last field, behind the link: item 2 becomes {MCC_NAVIGA, SG_LOOK, 2, 0,
  // 673, mcc_dir_set_main_menu, 3364}.
  return {op, SG_LOOK, number, 0, 673, link, title};
}
}  // namespace

// Gives the conditions of the power-on animation and melody scripts a link that does no work of
// its own.
const t_mcc mcc_lk_return[] = {I(MCC_RETURN)};

// The first and last items have opcodes of their own, so a new item belongs between them. The
// numbers are not row positions: 6 is skipped and 9 appears twice.
const t_mcc mcc_lk_main_menu[] = {
    I(MCC_INIT_RESTORE),
    I(MCC_ICON1LINE, 0),
    I(MCC_MENU, 12, 3363, 9, 64, nullptr, 10),
    Item(MCC_NAVIGSA, 1, 3363, mcc_aoc_main_menu_check_privacy),
    Item(MCC_NAVIGA, 2, 3364, mcc_dir_set_main_menu),
    Item(MCC_NAVIGA, 3, 3365, mcc_org_main_menu),
    Item(MCC_NAVIGA, 4, 3366, mcc_st_main_menu),
    Item(MCC_NAVIGA, 5, 3367, mcc_sms_pre_menu),
    Item(MCC_NAVIGA, 7, 3368, mcc_net_main_menu),
    Item(MCC_NAVIGA, 8, 3369, mcc_customer_service_menu),
    Item(MCC_NAVIGA, 9, 3370, mcc_set_display_sound),
    Item(MCC_NAVIGEA, 9, 3371, mcc_set_main_menu),
    I(MCC_EXIT),
};

// The keypad lock's reports (report types 11 and 12), two seconds each.
const t_mcc mcc_lk_keypad_locked[] = {I(MCC_REPORT, 11, 2, 0, 4635), I(MCC_EXIT)};
// 4636 is the last index of the text tables, which hold 4637 entries.
const t_mcc mcc_lk_keypad_unlocked[] = {I(MCC_REPORT, 12, 2, 0, 4636), I(MCC_EXIT)};

const t_mcc mcc_lk_idle_init_restore[] = {I(MCC_INIT_RESTORE), I(MCC_RESET_INIT_RESTORE), I(MCC_RETURN)};

// The drawing rows and called scripts come before MCC_SCREEN_DISPLAY, so the screen is shown with
// all of them on it. Its final 128 sits behind the link field, hence the nullptr.
const t_mcc mcc_lk_idle_screen[] = {
    I(MCC_IF, SG_ORG, 33, 0, 1, mcc_lk_idle_init_restore),
    I(MCC_SET_KEYBOARD, 1),
    I(MCC_DSPANIM, SG_LOOK, 39, 10, 0),
    I(MCC_MENU, SG_LOOK, 0, 8, 255),
    I(MCC_RESET_MENU_STACK),
    I(MCC_CALL, 0, 0, 0, 0, mcc_set_disp_date_time_in_idle_screen),
    I(MCC_CALL, 0, 0, 0, 0, mcc_net_disp_plmn),
    I(MCC_DISPLAY_INDICATOR, 1, 1),
    I(MCC_ANIMATION, 1, 12, 7, 2),
    I(MCC_SCREEN_DISPLAY, 0, 0, 0, 128, nullptr, 128),
    I(MCC_EXIT),
};

// Clearing has to precede the indicator and the percentage, or it would wipe them. The script ends
// in MCC_RETURN, so it goes back to its caller, unlike the idle screen.
const t_mcc mcc_lk_idle_charging[] = {
    I(MCC_INIT_RESTORE),
    I(MCC_CLEAR_SCREEN, 0, 0, 128, 128),
    I(MCC_DISPLAY_INDICATOR, 0, 0),
    I(MCC_CALL, 0, 0, 0, 0, mcc_org_charging_percentage),
    I(MCC_SCREEN_DISPLAY, 0, 0, 0, 128, nullptr, 128),
    I(MCC_RETURN),
};
// Row for row the same as mcc_lk_idle_charging; a change to the common layout has to be made in
// both.
const t_mcc mcc_lk_idle_charging_full[] = {
    I(MCC_INIT_RESTORE),
    I(MCC_CLEAR_SCREEN, 0, 0, 128, 128),
    I(MCC_DISPLAY_INDICATOR, 0, 0),
    I(MCC_CALL, 0, 0, 0, 0, mcc_org_charging_percentage),
    I(MCC_SCREEN_DISPLAY, 0, 0, 0, 128, nullptr, 128),
    I(MCC_RETURN),
};
const t_mcc mcc_lk_idle_charging_err[] = {
    I(MCC_INIT_RESTORE),
    I(MCC_CLEAR_SCREEN, 0, 0, 128, 128),
    I(MCC_DISPLAY_INDICATOR, 0, 1),
    I(MCC_CALL, 0, 0, 0, 0, mcc_org_charging_error),
    I(MCC_SCREEN_DISPLAY, 0, 0, 0, 128, nullptr, 128),
    I(MCC_RETURN),
};

const t_mcc mcc_lk_idle_screen_mat[] = {
    I(MCC_RESET_MENU_STACK),
    I(MCC_CALL, 0, 0, 0, 0, mcc_ed_display_mat),
    I(MCC_EXIT),
};

const t_mcc mcc_lk_sms_class_0_screen[] = {
    I(MCC_RESET_MENU_STACK),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_sms_class_0_display),
};

// The privacy condition stands before the task and the transfer, so the password is dealt with
// before the list opens. The new-message script below uses the same test with 128 in place of 64.
const t_mcc mcc_lk_dir_mcl_consult[] = {
    I(MCC_ICON1LINE, 0),
    I(MCC_IF, SG_SET, 18, 64, 0, mcc_sec_privacy_enter_pw_from_idle_cl),
    I(MCC_TASK, SG_DIR, 19),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_dir_mcl_consult),
};

const t_mcc mcc_lk_sms_new_consult[] = {
    I(MCC_ICON1LINE, 0),
    I(MCC_IF, SG_SET, 18, 128, 0, mcc_sec_privacy_enter_pw_from_sms_idle),
    I(MCC_TASK, SG_SMS, 180, 1),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_sms_menu_read_inbox),
};

const t_mcc mcc_lk_sms_cb_new_consult[] = {
    I(MCC_ICON1LINE, 0),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_sms_cb_menu_read_current_message),
};

const t_mcc mcc_lk_sms_voice_mail_waiting[] = {
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_dir_vms_dial_for_voice_mail_msg),
};

const t_mcc mcc_lk_kvrpl_sync_ind[] = {
    I(MCC_REPORT, 1, 2, 22, 2912),
    I(MCC_EXIT),
};

// The key rows must stay between the start and the wait, which collect and then serve them. Keys
// 13 and 14 both turn offline mode on; 15 turns it off.
const t_mcc mcc_lk_confirm_offline_mode[] = {
    I(MCC_INIT_RESTORE),
    I(MCC_TASK, SG_SET, 138),
    I(MCC_USER_EVENT_START),
    I(MCC_USER_KEY, 6, 14, 0, 0, mcc_set_offline_mode_on),
    I(MCC_USER_KEY, 6, 13, 0, 0, mcc_set_offline_mode_on),
    I(MCC_USER_KEY, 6, 15, 0, 0, mcc_set_offline_mode_off),
    I(MCC_USER_EVENT_WAIT, 0, 0, 0, 12),
    I(MCC_EXIT),
};

const t_mcc mcc_lk_init_poweron_animation[] = {
    I(MCC_IF, SG_ACC, 50, 1, 0, mcc_lk_return),
    I(MCC_INIT_RESTORE),
    I(MCC_DISPLAY_INDICATOR, 0, 0),
    I(MCC_CALL, 0, 0, 0, 0, mcc_set_lcdcontrast_for_poweron),
    I(MCC_TASK, SG_ORG, 92),
    I(MCC_RETURN),
};

// Shares its first condition with the animation script and adds two more, so the melody can be
// skipped while the animation still runs.
const t_mcc mcc_lk_init_poweron_melody[] = {
    I(MCC_IF, SG_ACC, 50, 1, 0, mcc_lk_return),
    I(MCC_IF, SG_ACC, 12, 1, 0, mcc_lk_return),
    I(MCC_IF, SG_SET, 13, 1, 0, mcc_lk_return),
    I(MCC_TASK, SG_ORG, 93),
    I(MCC_RETURN),
};

// Has no condition, unlike the two scripts above, so the settings are loaded on every run.
const t_mcc mcc_lk_init_poweron_settings[] = {
    I(MCC_CALL, 0, 0, 0, 0, mcc_set_init),
    I(MCC_CALL, 0, 0, 0, 0, mcc_org_get_format),
    I(MCC_TASK, SG_ORG, 94),
    I(MCC_TASK, SG_ACC, 22, 26),
    I(MCC_RETURN),
};

const t_mcc mcc_lk_display_ONS[] = {
    I(MCC_INIT_RESTORE),
    I(MCC_DISPLAY_INDICATOR, 0, 0),
    I(MCC_TASK, SG_ACC, 16),
    I(MCC_TASK, SG_ACC, 15, 3),
    I(MCC_EXIT),
};
