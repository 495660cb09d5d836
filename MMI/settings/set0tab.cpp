// Scripts of the settings module that the framework and other modules
// start: the settings' initialisation, the light and contrast at power-on
// and by events, the side volume keys, quiet and offline mode (the menus
// are in set3scr.cpp).
#include "settext.h"
#include "settings.h"

namespace {
constexpr t_mcc I(u8 op, u8 a1 = 0, u16 a2 = 0, u16 a3 = 0, u16 a4 = 0, const t_mcc* link = nullptr, u16 a5 = 0) {
  return {op, a1, a2, a3, a4, link, a5};
}
constexpr t_mcc Task(u16 vp_Code, u16 a3 = 0, u16 a4 = 0) { return I(MCC_TASK, SG_SET, vp_Code, a3, a4); }
constexpr t_mcc Bs(u16 vp_Code, u16 a3 = 0) { return I(MCC_BS, SG_SET, vp_Code, a3); }
// Jumps to pp_Link when condition vp_Code holds for a3.
constexpr t_mcc If(u16 vp_Code, u16 a3, const t_mcc* pp_Link) { return I(MCC_IF, SG_SET, vp_Code, a3, 0, pp_Link); }
enum : u16 { MENU_LEVEL = 0x0040 | 2 };
constexpr t_mcc Menu(u16 vp_FirstText, u16 vp_Count) { return I(MCC_MENU, 0, vp_FirstText, vp_Count, MENU_LEVEL); }
constexpr t_mcc Item(u8 op, u16 text, const t_mcc* link) { return {op, 0, 0, 0, 0, link, text}; }
constexpr t_mcc k_Exit = {MCC_EXIT, 0, 0, 0, 0, nullptr, 0};
constexpr t_mcc k_Return = {MCC_RETURN, 0, 0, 0, 0, nullptr, 0};
enum : u16 { NET_REQ_RADIO = 2 };
enum : u8 { IND_OFFLINE = 26 };
}  // namespace

extern const t_mcc mcc_set_quiet_mode_off_idle_sidevoldown[], mcc_customer_svc_settings[];
// The phonebook's operator-service scripts.
extern const t_mcc mcc_service_hotline[], mcc_customer_manager[], mcc_mobile_secretary[], mcc_cm_create_dyn_sel_sh[],
    mcc_cm_create_dyn_sel_cm[], mcc_cm_create_dyn_sel_ms[], mcc_cm_create_dyn_sel_ac[];

// The display, contrast and sound variables from the settings.
const t_mcc mcc_set_init[] = {
    Task(69), Task(78, 0), Task(78, 4), Task(78, 1), Task(86), Task(87),
    Task(90), Task(91), Task(92), Task(93), Task(94), Task(95), k_Return,
};
const t_mcc mcc_set_lcdcontrast_for_poweron[] = {Task(77, 3), k_Return};
const t_mcc mcc_set_all_contrast_origin_level[] = {Task(77, 3), k_Exit};
const t_mcc mcc_set_disp_date_time_in_idle_screen[] = {Task(0), k_Return};
const t_mcc mcc_set_clock_event_ind[] = {Task(0), k_Exit};

// Lights by events.
const t_mcc mcc_backlight_turnoff[] = {Bs(2), k_Exit};
const t_mcc mcc_set_switch_backlight_on[] = {Bs(1), k_Exit};

// The side volume keys in idle: the key-tone volume one step, heard and saved.
const t_mcc mcc_set_key_vol_up[] = {Task(122), Task(124), Task(126, 1), k_Exit};
const t_mcc mcc_set_key_vol_down[] = {Task(122), Task(125), Task(126, 1), k_Exit};

// A long side key in idle switches quiet mode.
const t_mcc mcc_set_quiet_mode_onoff_idle_sidevoldown[] = {
    If(13, 1, mcc_set_quiet_mode_off_idle_sidevoldown),
    Task(44, 1), Task(10, 36), Task(45), k_Exit,
};
const t_mcc mcc_set_quiet_mode_off_idle_sidevoldown[] = {Task(44, 0), Task(10, 36), Task(45), k_Exit};

// Offline mode: the radio through the network module, the stored flag, the
// indicator.
const t_mcc mcc_set_offline_mode_on[] = {
    I(MCC_BS, SG_NET, NET_REQ_RADIO, 1), Task(10, 42), I(MCC_ICON, IND_OFFLINE, 1), k_Exit,
};
const t_mcc mcc_set_offline_mode_off[] = {
    I(MCC_BS, SG_NET, NET_REQ_RADIO, 0), Task(10, 43), I(MCC_ICON, IND_OFFLINE, 0), k_Exit,
};

// The customer-service menu: the operator's service numbers called, and
// their settings (the numbers and the mobile secretary's area code) edited
// by the phonebook's scripts.
const t_mcc mcc_customer_service_menu[] = {
    Menu(TX_CS_MENU, 4),
    Item(MCC_NAVIGSA, TX_CS_MENU + 0, mcc_service_hotline),
    Item(MCC_NAVIGA, TX_CS_MENU + 1, mcc_customer_manager),
    Item(MCC_NAVIGA, TX_CS_MENU + 2, mcc_mobile_secretary),
    Item(MCC_NAVIGEA, TX_CS_MENU + 3, mcc_customer_svc_settings),
    I(MCC_RETMENU, 1),
};
const t_mcc mcc_customer_svc_settings[] = {
    Menu(TX_CS_SETTINGS_MENU, 4),
    Item(MCC_NAVIGSA, TX_CS_SETTINGS_MENU + 0, mcc_cm_create_dyn_sel_sh),
    Item(MCC_NAVIGA, TX_CS_SETTINGS_MENU + 1, mcc_cm_create_dyn_sel_cm),
    Item(MCC_NAVIGA, TX_CS_SETTINGS_MENU + 2, mcc_cm_create_dyn_sel_ms),
    Item(MCC_NAVIGEA, TX_CS_SETTINGS_MENU + 3, mcc_cm_create_dyn_sel_ac),
    I(MCC_RETMENU, 1),
};
