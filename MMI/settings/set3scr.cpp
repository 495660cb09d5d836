// The settings menus: phone settings (text language, quiet mode, offline
// mode, any-key answer, auto redial, input language, greeting, reset) and display
// and sound (ring volume, key tones, key volume, backlight, contrast, alert
// type, minute minder, connection tone, SMS and MMS alerts). A choice is a
// setting list whose mark is the stored value, or a level pop-up; saving
// says "Saved" and goes back one level.
#include "settext.h"
#include "settings.h"
#include "sms7media.h"

namespace {
// The link comes before a5 here, as it does in t_mcc, so a step that needs a jump target or a5
// must fill in the zeros before it. Operands left out become 0 and a missing link becomes null, so
// a step cannot tell an omitted operand from an explicit 0.
constexpr t_mcc I(u8 op, u8 a1 = 0, u16 a2 = 0, u16 a3 = 0, u16 a4 = 0, const t_mcc* link = nullptr, u16 a5 = 0) {
  return {op, a1, a2, a3, a4, link, a5};
}
// Fixes the module to SG_SET, so every number passed as vp_Code belongs to the settings module.
// The next two values land in a3 and a4: Task(111, 1, 0) gives a2 = 111, a3 = 1, a4 = 0.
constexpr t_mcc Task(u16 vp_Code, u16 a3 = 0, u16 a4 = 0) { return I(MCC_TASK, SG_SET, vp_Code, a3, a4); }
// Menu kinds: a menu level, a setting list.
enum : u16 { MENU_LEVEL = 0x0040 | 2, SUBMENU_LEVEL = 0x0040 | 3, SETTING_LIST = 0x0040 | 0x0010 | 3 };
// vp_Count has to agree with the rows written below the header, as in Menu(TX_SET_PHONE_MENU, 10,
// MENU_LEVEL) with its ten items, so adding or removing a row means changing both. vp_FirstText is
// not used to work out the row texts, since each row carries its own. The kinds come to 0x42, 0x43
// and 0x53.
constexpr t_mcc Menu(u16 vp_FirstText, u16 vp_Count, u16 vp_Kind) { return I(MCC_MENU, 0, vp_FirstText, vp_Count, vp_Kind); }
// The text goes in the last field and a1 to a4 stay 0, so a plain row has no mark condition. The
// op encodes the row's place: MCC_NAVIGSA opens the rows, MCC_NAVIGA is for the middle ones and
// MCC_NAVIGEA closes them. A row appended at the end therefore also changes the op of the row that
// was last.
constexpr t_mcc Item(u8 op, u16 text, const t_mcc* link) { return {op, 0, 0, 0, 0, link, text}; }
// A setting-list item marked while condition vp_Cond holds for vp_Value.
constexpr t_mcc SetItem(u8 op, u16 vp_Cond, u16 vp_Value, u16 text, const t_mcc* link) {
  // Module, condition and value sit in the same operands as in an MCC_IF step, compare I(MCC_IF,
  // SG_SET, 80, 1, 0, link). The ops follow the same first, middle, last scheme as Item, with
  // MCC_ENAVIGSA, MCC_ENAVIGA and MCC_ENAVIGEA. The condition number is independent of the task
  // and item numbers that the linked script uses to store the choice.
  return {op, SG_SET, vp_Cond, vp_Value, 0, link, text};
}
// The first operand equals REPORT_INFO. This step does not leave the script by itself, so each
// script that uses it follows it with a return step.
constexpr t_mcc k_Saved = {MCC_REPORT, 1, 2, 0, TX_SET_SAVED, nullptr, 0};
// Equal to the I(MCC_RETMENU, 1) that closes the menus. The operand 1 is what sets it apart from
// k_WallpaperMenu, which has 0 there, so the two must not be swapped.
constexpr t_mcc k_Back = {MCC_RETMENU, 1, 0, 0, 0, nullptr, 0};
// Back to the wallpaper menu from a screen it opened.
constexpr t_mcc k_WallpaperMenu = {MCC_RETMENU, 0, 0, 0, 0, nullptr, 0};
enum : u16 { NET_REQ_RADIO = 2 };
// The greeting's editor (UTF-8 text of 51 characters, of which the store keeps
// 32) and the editor module's key memory and key condition.
enum : u16 { ED_GREETING = 21, ED_KEY_INFO = 3, ED_IF_LAST_KEY = 1 };
// These are key codes, compared one at a time by OnKey or registered by OnUserKey. They are not
// the K_ masks below and cannot be turned into them by a shift: KEY_UP is 4 while K_UP is 0x0010,
// and KEY_LSOFT is 14 while K_LSOFT is 0x0100.
enum : u16 { KEY_CLEAR_HELD = 1, KEY_CLEAR = 2, KEY_UP = 4, KEY_DOWN = 5, KEY_LEFT = 6, KEY_RIGHT = 7, KEY_SEND = 8,
             KEY_END = 9, KEY_OK = 13, KEY_LSOFT = 14, KEY_RSOFT = 15, KEY_VOL_UP = 16, KEY_INT = 18, KEY_VOL_DOWN = 19 };
// One bit for each key, joined with | into the set of keys that an MCC_GETKEY, MCC_EDIT or
// MCC_CONFIRM step is given. For example k_VolumeKeys comes to 0x0F3E, which is all twelve bits
// without send (0x0001), left (0x0040) and right (0x0080). A new key in a pop-up needs its bit in
// the mask as well as an OnKey test after it.
enum : u16 { K_SEND = 0x0001, K_END = 0x0002, K_CLEAR = 0x0004, K_CLEAR_HELD = 0x0008, K_UP = 0x0010, K_DOWN = 0x0020,
             K_LEFT = 0x0040, K_RIGHT = 0x0080, K_LSOFT = 0x0100, K_RSOFT = 0x0200, K_VOL_UP = 0x0400,
             K_VOL_DOWN = 0x0800 };
// The keys of a volume pop-up: up and down, save, leave.
constexpr u16 k_VolumeKeys = K_UP | K_DOWN | K_VOL_UP | K_VOL_DOWN | K_LSOFT | K_RSOFT | K_END | K_CLEAR | K_CLEAR_HELD;
// Jumps to pp_Link when the last key was vp_Key.
constexpr t_mcc OnKey(u16 vp_Key, const t_mcc* pp_Link) { return I(MCC_IF, SG_ED, ED_IF_LAST_KEY, vp_Key, 0, pp_Link); }
// An unconditional jump. It closes loops, and after a row of OnKey tests it is the default for the
// keys that none of them matched, so it has to stay behind them.
constexpr t_mcc Goto(const t_mcc* pp_Link) { return I(MCC_TRANSF, 0, 0, 0, 0, pp_Link); }
enum : u8 { IND_OFFLINE = 26 };
// The wallpaper browser's keys and its picture (the framework's preview animation).
constexpr u16 k_WallpaperKeys = K_UP | K_DOWN | K_LEFT | K_RIGHT | K_SEND | K_LSOFT | K_RSOFT | K_END | K_CLEAR |
                                K_CLEAR_HELD;
// Comes to 0x030F: send, END, clear, held clear and both soft keys, with no direction keys. It
// travels in a5 of MCC_CONFIRM, which is why a null link is written before it.
constexpr u16 k_ConfirmKeys = K_SEND | K_END | K_CLEAR | K_CLEAR_HELD | K_LSOFT | K_RSOFT;
// ANIM_START and ANIM_STOP go into the first operand of MCC_ANIMATION and ANIM_WALLPAPER into the
// second. The picture started by the browser is stopped before the question is asked and on both
// ways out.
enum : u16 { ANIM_WALLPAPER = 20, ANIM_START = 1, ANIM_STOP = 3 };
enum : u8 { REPORT_INFO = 1, REPORT_WARNING = 5 };
// The media box's screens, conditions and steps.
constexpr t_mcc Mbox(u16 vp_Code, u16 a3 = 0) { return I(MCC_TASK, SG_SMS, vp_Code, a3); }
// Jumps to pp_Link when the media box's condition holds and otherwise runs on to the next step, so
// several of these in a row form an ordered list of cases.
constexpr t_mcc IfMbox(u16 vp_Code, u16 a3, const t_mcc* pp_Link) { return I(MCC_IF, SG_SMS, vp_Code, a3, 0, pp_Link); }
// A key wait of the media box's screens: the keys with their scripts, then
// the wait; a call alert, a disconnection or an alarm goes to the root.
constexpr t_mcc k_WaitStart = {MCC_USER_EVENT_START, 0, 0, 0, 0, nullptr, 0};
// Binds a key to a script before the wait begins, unlike OnKey, which tests the key after the wait
// has ended. The rows therefore belong between k_WaitStart and k_Wait, and there is no default
// jump for keys that are not listed.
constexpr t_mcc OnUserKey(u8 vp_Key, const t_mcc* pp_Link) { return I(MCC_USER_KEY, 6, vp_Key, 0, 0, pp_Link); }
// Carries no link, so unlike a key row it names no script of its own for the event.
constexpr t_mcc Interrupt(u16 vp_Op) { return I(MCC_USER_EVENT, 0, vp_Op); }
constexpr t_mcc k_Wait = {MCC_USER_EVENT_WAIT, 4, 0, 0, 0, nullptr, 0};
// A macro because it has to expand to three separate elements of an array initialiser, which a
// single constexpr value cannot do. The comma after the third element is written where the macro
// is used.
#define USER_WAIT_INTERRUPTS Interrupt(0x2DDB), Interrupt(0x2DF3), Interrupt(0x213B)
}  // namespace
// These declarations let a menu link to scripts defined further down, and let scripts point at
// each other in a circle, as the volume pop-ups do. They also matter for linkage: a const array at
// namespace scope is internal to its file unless it was first declared extern.
extern const t_mcc mcc_set_menu_back[], mcc_set_text_language[], mcc_set_text_language_0[], mcc_set_text_language_1[], mcc_set_quiet_mode[], mcc_set_quiet_mode_1[], mcc_set_quiet_mode_0[], mcc_set_offline_mode[], mcc_set_offline_mode_1[], mcc_set_offline_mode_0[], mcc_set_anykey_answer[], mcc_set_anykey_answer_1[], mcc_set_anykey_answer_0[], mcc_set_auto_redial[], mcc_set_auto_redial_1[], mcc_set_auto_redial_0[], mcc_set_ringer_vol[], mcc_set_key_tones[], mcc_set_key_tones_0[], mcc_set_key_tones_1[], mcc_set_key_tones_2[], mcc_set_key_tones_3[], mcc_set_backlight[], mcc_set_backlight_0[], mcc_set_backlight_1[], mcc_set_backlight_2[], mcc_set_backlight_3[], mcc_set_backlight_4[], mcc_set_alert_type[], mcc_set_alert_type_0[], mcc_set_alert_type_1[], mcc_set_alert_type_2[], mcc_set_alert_type_3[], mcc_set_minute_minder[], mcc_set_minute_minder_1[], mcc_set_minute_minder_0[], mcc_set_connection_tone[], mcc_set_connection_tone_1[], mcc_set_connection_tone_0[];
extern const t_mcc mcc_set_quiet_mode_alert[], mcc_set_quiet_mode_vib[], mcc_set_quiet_mode_mute[];
extern const t_mcc mcc_set_activefolder_on_off[], mcc_set_activefolder_on[], mcc_set_activefolder_off[];
extern const t_mcc mcc_set_power_onoff_melody[], mcc_set_power_onoff_melody_basic[], mcc_set_power_onoff_melody_off[];
extern const t_mcc mcc_set_idle_text[], mcc_set_idletext_off[], mcc_set_idletext_top[], mcc_set_idletext_bottom[];
extern const t_mcc mcc_set_dim[], mcc_set_dim_off[], mcc_set_dim_5sec[], mcc_set_dim_30sec[], mcc_set_dim_1min[], mcc_set_dim_3min[];
extern const t_mcc mcc_set_disp_ringer_vol[], mcc_set_ringer_vol_up[], mcc_set_ringer_vol_down[],
    mcc_set_ringer_vol_save[], mcc_set_mel_stop_end[], mcc_set_keytone_volume[], mcc_set_disp_keytone_volume[],
    mcc_set_keytone_volume_up[], mcc_set_keytone_volume_down[], mcc_set_keytone_volume_save[],
    mcc_set_keytone_volume_return[];
extern const t_mcc mcc_set_message_sms_alert[], mcc_set_message_mms_alert[], mcc_set_menu_sms_tone[],
    mcc_set_sms_tone[], mcc_set_sms_alert_type[], mcc_set_sms_alert_silent[], mcc_set_sms_alert_tone[],
    mcc_set_sms_alert_vibration[], mcc_set_sms_alert_vibthentone[], mcc_set_sms_repetition[],
    mcc_set_sms_repetition_on[], mcc_set_sms_repetition_off[], mcc_set_menu_mms_tone[], mcc_set_mms_tone[],
    mcc_set_mms_alert_type[], mcc_set_mms_alert_silent[], mcc_set_mms_alert_tone[], mcc_set_mms_alert_vibration[],
    mcc_set_mms_alert_vibthentone[], mcc_set_mms_repetition[], mcc_set_mms_repetition_on[],
    mcc_set_mms_repetition_off[];
extern const t_mcc mcc_set_lcd_brightness[], mcc_set_main_contrast_level[], mcc_set_main_contrast_up[],
    mcc_set_main_contrast_down[], mcc_set_main_contrast_save[], mcc_set_main_contrast_end_key_exit[],
    mcc_set_main_contrast_clear_key_exit[], mcc_set_main_control_contrast_level[],
    mcc_set_main_control_contrast_up[], mcc_set_main_control_contrast_down[], mcc_set_main_control_contrast_save[],
    mcc_set_main_control_contrast_end_key_exit[], mcc_set_main_control_contrast_clear_key_exit[];
extern const t_mcc mcc_set_greeting[], mcc_set_save_greetmsg[], mcc_set_greeting_leave[];
extern const t_mcc mcc_set_wallpaper[], mcc_set_navig_wallpaper[], mcc_set_select_next[], mcc_set_select_previous[],
    mcc_display_confirm_set_as_wallpaper[], mcc_set_save_wallpaper_idle[], mcc_set_wallpaper_back[],
    mcc_set_wallpaper_exit[], mcc_set_image[];
extern const t_mcc mcc_set_disp_user_image_list[], mcc_set_select_previous_obj[],
    mcc_set_select_next_obj[], mcc_set_disp_user_image[], mcc_set_navig_user_image[], mcc_set_user_image_previous[],
    mcc_set_user_image_next[], mcc_set_user_image_list_again[], mcc_display_confirm_set_as_user_wallpaper[],
    mcc_set_user_wallpaper_check[], mcc_set_save_user_wallpaper_idle[], mcc_set_user_wallpaper_failed[],
    mcc_user_wallpaper_memory_full[], mcc_set_user_image_back[], mcc_set_user_image_exit[];
extern const t_mcc mcc_set_input_language[], mcc_set_input_language_0[], mcc_set_input_language_1[],
    mcc_set_input_language_2[], mcc_set_input_language_3[];

// ---------------------------------------------------------------- menus

const t_mcc mcc_set_menu_back[] = {k_Back};

// Row n takes the text TX_SET_PHONE_MENU + n, so the rows follow the order of the text table.
// Inserting a row in the middle shifts the text of every row after it unless the table is changed
// in the same way.
const t_mcc mcc_set_main_menu[] = {
    Menu(TX_SET_PHONE_MENU, 10, MENU_LEVEL),
    Item(MCC_NAVIGSA, TX_SET_PHONE_MENU + 0, mcc_set_text_language),
    Item(MCC_NAVIGA, TX_SET_PHONE_MENU + 1, mcc_set_quiet_mode),
    Item(MCC_NAVIGA, TX_SET_PHONE_MENU + 2, mcc_set_offline_mode),
    Item(MCC_NAVIGA, TX_SET_PHONE_MENU + 3, mcc_set_anykey_answer),
    Item(MCC_NAVIGA, TX_SET_PHONE_MENU + 4, mcc_set_auto_redial),
    Item(MCC_NAVIGA, TX_SET_PHONE_MENU + 5, mcc_set_input_language),
    Item(MCC_NAVIGA, TX_SET_PHONE_MENU + 6, mcc_set_greeting),
    Item(MCC_NAVIGA, TX_SET_PHONE_MENU + 7, mcc_set_select_reset),
    Item(MCC_NAVIGA, TX_SET_PHONE_MENU + 8, mcc_set_activefolder_on_off),
    Item(MCC_NAVIGEA, TX_SET_PHONE_MENU + 9, mcc_set_quiet_mode_alert),
    I(MCC_RETMENU, 1),
};
// Fourteen rows with text offsets 0 to 13. Offsets 8 and 9 lead straight to the SMS and MMS alert
// menus, which mcc_set_message_type offers as well, so a change in those menus shows up in both
// places.
const t_mcc mcc_set_display_sound[] = {
    Menu(TX_SET_DISPLAY_MENU, 14, MENU_LEVEL),
    Item(MCC_NAVIGSA, TX_SET_DISPLAY_MENU + 0, mcc_set_ringer_vol),
    Item(MCC_NAVIGA, TX_SET_DISPLAY_MENU + 1, mcc_set_key_tones),
    Item(MCC_NAVIGA, TX_SET_DISPLAY_MENU + 2, mcc_set_keytone_volume),
    Item(MCC_NAVIGA, TX_SET_DISPLAY_MENU + 3, mcc_set_backlight),
    Item(MCC_NAVIGA, TX_SET_DISPLAY_MENU + 4, mcc_set_lcd_brightness),
    Item(MCC_NAVIGA, TX_SET_DISPLAY_MENU + 5, mcc_set_alert_type),
    Item(MCC_NAVIGA, TX_SET_DISPLAY_MENU + 6, mcc_set_minute_minder),
    Item(MCC_NAVIGA, TX_SET_DISPLAY_MENU + 7, mcc_set_connection_tone),
    Item(MCC_NAVIGA, TX_SET_DISPLAY_MENU + 8, mcc_set_message_sms_alert),
    Item(MCC_NAVIGA, TX_SET_DISPLAY_MENU + 9, mcc_set_message_mms_alert),
    Item(MCC_NAVIGA, TX_SET_DISPLAY_MENU + 10, mcc_set_dim),
    Item(MCC_NAVIGA, TX_SET_DISPLAY_MENU + 11, mcc_set_idle_text),
    Item(MCC_NAVIGA, TX_SET_DISPLAY_MENU + 12, mcc_set_power_onoff_melody),
    Item(MCC_NAVIGEA, TX_SET_DISPLAY_MENU + 13, mcc_set_wallpaper),
    I(MCC_RETMENU, 1),
};

// ---------------------------------------------------------------- setting lists
// The framework lists the text languages in reverse: entry 0 is language 1.
const t_mcc mcc_set_text_language[] = {
    Menu(TX_SET_CHINESE, 2, SETTING_LIST),
    SetItem(MCC_ENAVIGSA, 2, 1, TX_SET_CHINESE, mcc_set_text_language_0),
    SetItem(MCC_ENAVIGEA, 2, 0, TX_SET_ENGLISH, mcc_set_text_language_1),
    I(MCC_RETMENU, 1),
};
// The last operand of Task 111 is the row number, not the value the mark is compared with. Row 0,
// Chinese, is marked while condition 2 gives 1 but passes 0 here; row 1, English, is marked on 0
// and passes 1. Changing one side to match the other would swap the languages.
const t_mcc mcc_set_text_language_0[] = {Task(111, 1, 0), Task(112), k_Saved,
                                         I(MCC_BSRP, SG_SET, 5, 0, 0, mcc_set_menu_back), k_Back};
const t_mcc mcc_set_text_language_1[] = {Task(111, 1, 1), Task(112), k_Saved,
                                         I(MCC_BSRP, SG_SET, 5, 0, 0, mcc_set_menu_back), k_Back};
const t_mcc mcc_set_quiet_mode[] = {
    Menu(TX_SET_ON, 2, SETTING_LIST),
    SetItem(MCC_ENAVIGSA, 13, 1, TX_SET_ON, mcc_set_quiet_mode_1),
    SetItem(MCC_ENAVIGEA, 13, 0, TX_SET_OFF, mcc_set_quiet_mode_0),
    I(MCC_RETMENU, 1),
};
// Task(10, 36) is the same in the on and off scripts, so the choice reaches it only through Task
// 44, which has to run first. Most lists below follow this pattern: a task takes the choice, then
// Task 10 is given the setting's item number. Item 36 is quiet mode itself, whereas condition 36
// marks the vibrate or mute list.
const t_mcc mcc_set_quiet_mode_1[] = {Task(44, 1), Task(10, 36), Task(45), k_Saved, k_Back};
const t_mcc mcc_set_quiet_mode_0[] = {Task(44, 0), Task(10, 36), Task(45), k_Saved, k_Back};
// What quiet mode does to a call (item 35): vibrate or stay mute.
const t_mcc mcc_set_quiet_mode_alert[] = {
    Menu(TX_SET_QUIET_VIB, 2, SETTING_LIST),
    SetItem(MCC_ENAVIGSA, 36, 0, TX_SET_QUIET_VIB + 0, mcc_set_quiet_mode_vib),
    SetItem(MCC_ENAVIGEA, 36, 1, TX_SET_QUIET_VIB + 1, mcc_set_quiet_mode_mute),
    I(MCC_RETMENU, 1),
};
// Here the choice lies in the task code and not in an operand: 42 for vibrate, marked by value 0,
// and 43 for mute, marked by value 1. Both then hand item 35 to Task 10.
const t_mcc mcc_set_quiet_mode_vib[] = {Task(42), Task(10, 35), k_Saved, k_Back};
const t_mcc mcc_set_quiet_mode_mute[] = {Task(43), Task(10, 35), k_Saved, k_Back};
const t_mcc mcc_set_offline_mode[] = {
    Menu(TX_SET_ON, 2, SETTING_LIST),
    SetItem(MCC_ENAVIGSA, 74, 1, TX_SET_ON, mcc_set_offline_mode_1),
    SetItem(MCC_ENAVIGEA, 74, 0, TX_SET_OFF, mcc_set_offline_mode_0),
    I(MCC_RETMENU, 1),
};
// The 1 in the network request means offline mode on, not radio on, and agrees with the 1 given to
// the icon. Unlike the other switches, on and off use two different numbers with Task 10, 42 here
// and 43 in the off script, so the number itself carries the state.
const t_mcc mcc_set_offline_mode_1[] = {I(MCC_BS, SG_NET, NET_REQ_RADIO, 1), Task(10, 42), I(MCC_ICON, IND_OFFLINE, 1), k_Saved, k_Back};
const t_mcc mcc_set_offline_mode_0[] = {I(MCC_BS, SG_NET, NET_REQ_RADIO, 0), Task(10, 43), I(MCC_ICON, IND_OFFLINE, 0), k_Saved, k_Back};
const t_mcc mcc_set_anykey_answer[] = {
    Menu(TX_SET_ON, 2, SETTING_LIST),
    SetItem(MCC_ENAVIGSA, 23, 1, TX_SET_ON, mcc_set_anykey_answer_1),
    SetItem(MCC_ENAVIGEA, 23, 0, TX_SET_OFF, mcc_set_anykey_answer_0),
    I(MCC_RETMENU, 1),
};
// Task 84 takes the choice and the following Task(10, 26) is the same in both scripts. The list
// reads its mark through condition 23, not through 26 or 84.
const t_mcc mcc_set_anykey_answer_1[] = {Task(84, 1), Task(10, 26), k_Saved, k_Back};
const t_mcc mcc_set_anykey_answer_0[] = {Task(84, 0), Task(10, 26), k_Saved, k_Back};
// Answer on open (item 37): opening the folder answers a ringing call.
const t_mcc mcc_set_activefolder_on_off[] = {
    Menu(TX_SET_ON, 2, SETTING_LIST),
    SetItem(MCC_ENAVIGSA, 28, 1, TX_SET_ON, mcc_set_activefolder_on),
    SetItem(MCC_ENAVIGEA, 28, 0, TX_SET_OFF, mcc_set_activefolder_off),
    I(MCC_RETMENU, 1),
};
// No task prepares the value here: Task 10 receives it directly as its last operand, 1 for on and
// 0 for off. The list's condition is 28 while the item is 37; item 28 is auto redial, so the two
// numberings must be kept apart.
const t_mcc mcc_set_activefolder_on[] = {Task(10, 37, 1), k_Saved, k_Back};
const t_mcc mcc_set_activefolder_off[] = {Task(10, 37, 0), k_Saved, k_Back};
const t_mcc mcc_set_auto_redial[] = {
    Menu(TX_SET_ON, 2, SETTING_LIST),
    SetItem(MCC_ENAVIGSA, 24, 1, TX_SET_ON, mcc_set_auto_redial_1),
    SetItem(MCC_ENAVIGEA, 24, 0, TX_SET_OFF, mcc_set_auto_redial_0),
    I(MCC_RETMENU, 1),
};
// The value is passed twice, to Task 83 and again with item 28 to Task 10, and the two must agree.
// The mark comes from condition 24.
const t_mcc mcc_set_auto_redial_1[] = {Task(83, 1), Task(10, 28, 1), k_Saved, k_Back};
const t_mcc mcc_set_auto_redial_0[] = {Task(83, 0), Task(10, 28, 0), k_Saved, k_Back};
// The ring volume in a pop-up: up and down preview the melody at the new
// level, soft key 1 saves it, END, soft key 2 or clear leave it as stored.
const t_mcc mcc_set_ringer_vol[] = {Task(55), Goto(mcc_set_disp_ringer_vol)};
// The loop of the pop-up: show the level, wait for a key, fetch the key into the editor module's
// memory, then test it. MCC_IP has to come before the OnKey rows because they read that memory.
// END, soft key 2, clear and held clear have no row of their own and drop through to
// mcc_set_mel_stop_end.
const t_mcc mcc_set_disp_ringer_vol[] = {
    Task(56),
    I(MCC_GETKEY, 0, 0, k_VolumeKeys),
    I(MCC_IP, SG_ED, ED_KEY_INFO),
    OnKey(KEY_UP, mcc_set_ringer_vol_up),
    OnKey(KEY_VOL_UP, mcc_set_ringer_vol_up),
    OnKey(KEY_DOWN, mcc_set_ringer_vol_down),
    OnKey(KEY_VOL_DOWN, mcc_set_ringer_vol_down),
    OnKey(KEY_LSOFT, mcc_set_ringer_vol_save),
    Goto(mcc_set_mel_stop_end),
};
// Jumps back to the display script and not to mcc_set_ringer_vol, so Task 55 runs once for each
// opening of the pop-up and not again at each key press.
const t_mcc mcc_set_ringer_vol_up[] = {Task(57), Goto(mcc_set_disp_ringer_vol)};
const t_mcc mcc_set_ringer_vol_down[] = {Task(58), Goto(mcc_set_disp_ringer_vol)};
// Task 7 ends the melody preview and stands first in both ways out, so the melody does not play on
// behind the report or the menu. Task 59 is the only difference in what is done to the volume, and
// so it is the step that saves.
const t_mcc mcc_set_ringer_vol_save[] = {Task(7), Task(59), k_Saved, k_Back};
const t_mcc mcc_set_mel_stop_end[] = {Task(7), k_Back};

// The key-tone volume in a pop-up: each step sounds a key tone; soft key 1
// saves, END, soft key 2 or clear restore the volume as it was.
const t_mcc mcc_set_keytone_volume[] = {Task(122), Goto(mcc_set_disp_keytone_volume)};
// Built like the ring volume loop, with Task 122 run once on opening and Task 123 at each turn.
// Pressing up and then soft key 1 runs 122, 123, 124, 123 and then 126 with 1.
const t_mcc mcc_set_disp_keytone_volume[] = {
    Task(123),
    I(MCC_GETKEY, 0, 0, k_VolumeKeys),
    I(MCC_IP, SG_ED, ED_KEY_INFO),
    OnKey(KEY_UP, mcc_set_keytone_volume_up),
    OnKey(KEY_VOL_UP, mcc_set_keytone_volume_up),
    OnKey(KEY_DOWN, mcc_set_keytone_volume_down),
    OnKey(KEY_VOL_DOWN, mcc_set_keytone_volume_down),
    OnKey(KEY_LSOFT, mcc_set_keytone_volume_save),
    Goto(mcc_set_keytone_volume_return),
};
const t_mcc mcc_set_keytone_volume_up[] = {Task(124), Goto(mcc_set_disp_keytone_volume)};
const t_mcc mcc_set_keytone_volume_down[] = {Task(125), Goto(mcc_set_disp_keytone_volume)};
// One task serves both ways out and its operand decides: 1 keeps the new volume, 0 in
// mcc_set_keytone_volume_return puts the old one back. The leaving script therefore cannot do
// without the task, because the steps have already changed the volume.
const t_mcc mcc_set_keytone_volume_save[] = {Task(126, 1), k_Saved, k_Back};
const t_mcc mcc_set_keytone_volume_return[] = {Task(126, 0), k_Back};

const t_mcc mcc_set_key_tones[] = {
    Menu(TX_SET_KEYTONE_OFF, 4, SETTING_LIST),
    SetItem(MCC_ENAVIGSA, 31, 0, TX_SET_KEYTONE_OFF + 0, mcc_set_key_tones_0),
    SetItem(MCC_ENAVIGA, 31, 1, TX_SET_KEYTONE_OFF + 1, mcc_set_key_tones_1),
    SetItem(MCC_ENAVIGA, 31, 2, TX_SET_KEYTONE_OFF + 2, mcc_set_key_tones_2),
    SetItem(MCC_ENAVIGEA, 31, 3, TX_SET_KEYTONE_OFF + 3, mcc_set_key_tones_3),
    I(MCC_RETMENU, 1),
};
// The task codes do not rise with the rows: values 0, 1, 2 and 3 run tasks 23, 26, 25 and 24.
// Choosing the third row, value 2, therefore runs Task 25. Putting the codes in numeric order
// would store a different tone from the one that gets marked.
const t_mcc mcc_set_key_tones_0[] = {Task(23), Task(10, 7), k_Saved, k_Back};
const t_mcc mcc_set_key_tones_1[] = {Task(26), Task(10, 7), k_Saved, k_Back};
const t_mcc mcc_set_key_tones_2[] = {Task(25), Task(10, 7), k_Saved, k_Back};
const t_mcc mcc_set_key_tones_3[] = {Task(24), Task(10, 7), k_Saved, k_Back};
const t_mcc mcc_set_backlight[] = {
    Menu(TX_SET_BACKLIGHT_10S, 5, SETTING_LIST),
    SetItem(MCC_ENAVIGSA, 5, 0, TX_SET_BACKLIGHT_10S + 0, mcc_set_backlight_0),
    SetItem(MCC_ENAVIGA, 5, 1, TX_SET_BACKLIGHT_10S + 1, mcc_set_backlight_1),
    SetItem(MCC_ENAVIGA, 5, 2, TX_SET_BACKLIGHT_10S + 2, mcc_set_backlight_2),
    SetItem(MCC_ENAVIGA, 5, 3, TX_SET_BACKLIGHT_10S + 3, mcc_set_backlight_3),
    SetItem(MCC_ENAVIGEA, 5, 4, TX_SET_BACKLIGHT_10S + 4, mcc_set_backlight_4),
    I(MCC_RETMENU, 1),
};
// Task 16 takes the row number, which is also the value condition 5 is compared with. Item 22 is
// passed to Task 10 before the MCC_BS request, so the light is asked again only after the new time
// has been handed over.
const t_mcc mcc_set_backlight_0[] = {Task(16, 0), Task(20), Task(10, 22), I(MCC_BS, SG_SET, 1), k_Saved, k_Back};
const t_mcc mcc_set_backlight_1[] = {Task(16, 1), Task(20), Task(10, 22), I(MCC_BS, SG_SET, 1), k_Saved, k_Back};
const t_mcc mcc_set_backlight_2[] = {Task(16, 2), Task(20), Task(10, 22), I(MCC_BS, SG_SET, 1), k_Saved, k_Back};
const t_mcc mcc_set_backlight_3[] = {Task(16, 3), Task(20), Task(10, 22), I(MCC_BS, SG_SET, 1), k_Saved, k_Back};
const t_mcc mcc_set_backlight_4[] = {Task(16, 4), Task(20), Task(10, 22), I(MCC_BS, SG_SET, 1), k_Saved, k_Back};
// The dim time after the light's active time (item 14); the light is asked
// again so that the new time holds at once.
const t_mcc mcc_set_dim[] = {
    Menu(TX_SET_DIM_OFF, 5, SETTING_LIST),
    SetItem(MCC_ENAVIGSA, 6, 0, TX_SET_DIM_OFF + 0, mcc_set_dim_off),
    SetItem(MCC_ENAVIGA, 6, 1, TX_SET_DIM_OFF + 1, mcc_set_dim_5sec),
    SetItem(MCC_ENAVIGA, 6, 2, TX_SET_DIM_OFF + 2, mcc_set_dim_30sec),
    SetItem(MCC_ENAVIGA, 6, 3, TX_SET_DIM_OFF + 3, mcc_set_dim_1min),
    SetItem(MCC_ENAVIGEA, 6, 4, TX_SET_DIM_OFF + 4, mcc_set_dim_3min),
    I(MCC_RETMENU, 1),
};
// The operand of Task 17 is the row number, not a time: 1 stands for 5 seconds, 2 for 30 seconds,
// 3 for 1 minute and 4 for 3 minutes. The sequence is that of the backlight scripts without Task
// 20.
const t_mcc mcc_set_dim_off[] = {Task(17, 0), Task(10, 14), I(MCC_BS, SG_SET, 1), k_Saved, k_Back};
const t_mcc mcc_set_dim_5sec[] = {Task(17, 1), Task(10, 14), I(MCC_BS, SG_SET, 1), k_Saved, k_Back};
const t_mcc mcc_set_dim_30sec[] = {Task(17, 2), Task(10, 14), I(MCC_BS, SG_SET, 1), k_Saved, k_Back};
const t_mcc mcc_set_dim_1min[] = {Task(17, 3), Task(10, 14), I(MCC_BS, SG_SET, 1), k_Saved, k_Back};
const t_mcc mcc_set_dim_3min[] = {Task(17, 4), Task(10, 14), I(MCC_BS, SG_SET, 1), k_Saved, k_Back};
// The power on/off tone (item 31): the switch-on melody played or not.
const t_mcc mcc_set_power_onoff_melody[] = {
    Menu(TX_SET_ON, 2, SETTING_LIST),
    SetItem(MCC_ENAVIGSA, 33, 1, TX_SET_ON, mcc_set_power_onoff_melody_basic),
    SetItem(MCC_ENAVIGEA, 33, 0, TX_SET_OFF, mcc_set_power_onoff_melody_off),
    I(MCC_RETMENU, 1),
};
// On is Task 35 and off is Task 34, so the code is 34 plus the value the mark uses. Condition 33
// belongs to this setting while item 33 is the minute minder.
const t_mcc mcc_set_power_onoff_melody_basic[] = {Task(35), Task(10, 31), k_Saved, k_Back};
const t_mcc mcc_set_power_onoff_melody_off[] = {Task(34), Task(10, 31), k_Saved, k_Back};
// The date and time on the idle screen (item 40, byte 1 of block 0x0F68):
// off, at the top, at the bottom.
const t_mcc mcc_set_idle_text[] = {
    Menu(TX_SET_IDLETEXT_OFF, 3, SETTING_LIST),
    SetItem(MCC_ENAVIGSA, 21, 0, TX_SET_IDLETEXT_OFF + 0, mcc_set_idletext_off),
    SetItem(MCC_ENAVIGA, 21, 1, TX_SET_IDLETEXT_OFF + 1, mcc_set_idletext_top),
    SetItem(MCC_ENAVIGEA, 21, 2, TX_SET_IDLETEXT_OFF + 2, mcc_set_idletext_bottom),
    I(MCC_RETMENU, 1),
};
// Task 21 is the only step before the report, with no Task 10 after it as in the neighbouring
// lists, so storing the choice rests on this task alone. The operand equals the value of condition
// 21: 0 off, 1 top, 2 bottom.
const t_mcc mcc_set_idletext_off[] = {Task(21, 0), k_Saved, k_Back};
const t_mcc mcc_set_idletext_top[] = {Task(21, 1), k_Saved, k_Back};
const t_mcc mcc_set_idletext_bottom[] = {Task(21, 2), k_Saved, k_Back};
const t_mcc mcc_set_alert_type[] = {
    Menu(TX_SET_ALERT_MELODY, 4, SETTING_LIST),
    SetItem(MCC_ENAVIGSA, 32, 0, TX_SET_ALERT_MELODY + 0, mcc_set_alert_type_0),
    SetItem(MCC_ENAVIGA, 32, 1, TX_SET_ALERT_MELODY + 1, mcc_set_alert_type_1),
    SetItem(MCC_ENAVIGA, 32, 2, TX_SET_ALERT_MELODY + 2, mcc_set_alert_type_2),
    SetItem(MCC_ENAVIGEA, 32, 3, TX_SET_ALERT_MELODY + 3, mcc_set_alert_type_3),
    I(MCC_RETMENU, 1),
};
// The task code is 28 plus the marked value, so value 2 runs Task 30. Item 9 is handed to Task 10
// and Task 90 comes after it, in all four scripts alike.
const t_mcc mcc_set_alert_type_0[] = {Task(28), Task(10, 9), Task(90), k_Saved, k_Back};
const t_mcc mcc_set_alert_type_1[] = {Task(29), Task(10, 9), Task(90), k_Saved, k_Back};
const t_mcc mcc_set_alert_type_2[] = {Task(30), Task(10, 9), Task(90), k_Saved, k_Back};
const t_mcc mcc_set_alert_type_3[] = {Task(31), Task(10, 9), Task(90), k_Saved, k_Back};
const t_mcc mcc_set_minute_minder[] = {
    Menu(TX_SET_ON, 2, SETTING_LIST),
    SetItem(MCC_ENAVIGSA, 35, 1, TX_SET_ON, mcc_set_minute_minder_1),
    SetItem(MCC_ENAVIGEA, 35, 0, TX_SET_OFF, mcc_set_minute_minder_0),
    I(MCC_RETMENU, 1),
};
// On is Task 39 and off is Task 38, followed by item 33. The list above has the on row first, so
// the codes fall while the rows go down.
const t_mcc mcc_set_minute_minder_1[] = {Task(39), Task(10, 33), k_Saved, k_Back};
const t_mcc mcc_set_minute_minder_0[] = {Task(38), Task(10, 33), k_Saved, k_Back};
const t_mcc mcc_set_connection_tone[] = {
    Menu(TX_SET_ON, 2, SETTING_LIST),
    SetItem(MCC_ENAVIGSA, 34, 1, TX_SET_ON, mcc_set_connection_tone_1),
    SetItem(MCC_ENAVIGEA, 34, 0, TX_SET_OFF, mcc_set_connection_tone_0),
    I(MCC_RETMENU, 1),
};
// The same scheme one pair lower: 37 for on, 36 for off, then item 32. These are task codes;
// conditions 36 and 37 or items with those numbers are unrelated to this setting.
const t_mcc mcc_set_connection_tone_1[] = {Task(37), Task(10, 32), k_Saved, k_Back};
const t_mcc mcc_set_connection_tone_0[] = {Task(36), Task(10, 32), k_Saved, k_Back};
// The input language (item 18): Pinyin, stroke, quick English, English.
const t_mcc mcc_set_input_language[] = {
    Menu(TX_SET_PINYIN, 4, SETTING_LIST),
    SetItem(MCC_ENAVIGSA, 1, 0, TX_SET_PINYIN, mcc_set_input_language_0),
    SetItem(MCC_ENAVIGA, 1, 1, TX_SET_PINYIN + 1, mcc_set_input_language_1),
    SetItem(MCC_ENAVIGA, 1, 2, TX_SET_PINYIN + 2, mcc_set_input_language_2),
    SetItem(MCC_ENAVIGEA, 1, 3, TX_SET_PINYIN + 3, mcc_set_input_language_3),
    I(MCC_RETMENU, 1),
};
// The row number goes straight to Task 10 as the value of item 18 and is the same 0 to 3 that
// condition 1 is compared with. A new order of rows has to keep each text, value and script
// together.
const t_mcc mcc_set_input_language_0[] = {Task(10, 18, 0), k_Saved, k_Back};
const t_mcc mcc_set_input_language_1[] = {Task(10, 18, 1), k_Saved, k_Back};
const t_mcc mcc_set_input_language_2[] = {Task(10, 18, 2), k_Saved, k_Back};
const t_mcc mcc_set_input_language_3[] = {Task(10, 18, 3), k_Saved, k_Back};

// ---------------------------------------------------------------- greeting
// The stored greeting in an editor; soft key 1 or send stores what was typed.
const t_mcc mcc_set_greeting[] = {
    I(MCC_EBUF, 0),
    Task(99),
    I(MCC_EDIT, SG_ED, ED_GREETING, K_SEND | K_END | K_CLEAR_HELD | K_LSOFT | K_RSOFT, TX_SET_GREETING, nullptr, 1),
    I(MCC_IP, SG_ED, ED_KEY_INFO),
    I(MCC_IF, SG_ED, ED_IF_LAST_KEY, KEY_END, 0, mcc_set_greeting_leave),
    I(MCC_IF, SG_ED, ED_IF_LAST_KEY, KEY_RSOFT, 0, mcc_set_greeting_leave),
    I(MCC_IF, SG_ED, ED_IF_LAST_KEY, KEY_CLEAR_HELD, 0, mcc_set_greeting_leave),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_set_save_greetmsg),
};
// The editor is closed before the text is stored. Send and soft key 1 both arrive here because
// mcc_set_greeting tests only END, soft key 2 and held clear and lets the rest fall through. A key
// added to the editor's mask without a test would therefore save the greeting.
const t_mcc mcc_set_save_greetmsg[] = {I(MCC_EDIT_END), I(MCC_EBUF, 1), Task(10, 39, 1), k_Saved, k_Back};
// Closes the editor as the save script does, so both ways out end the MCC_EDIT that was opened,
// but it skips Task 10 and leaves the stored greeting alone. Plain clear is not in the editor's
// mask; only held clear leads here.
const t_mcc mcc_set_greeting_leave[] = {I(MCC_EDIT_END), k_Back};

// ---------------------------------------------------------------- wallpaper
// The wallpaper menu: the built-in pictures, or a picture of the media box
// (behind the privacy password while images are protected).
const t_mcc mcc_set_wallpaper[] = {
    Menu(TX_SET_WALLPAPER_IMAGES, 2, SUBMENU_LEVEL),
    Item(MCC_NAVIGSA, TX_SET_WALLPAPER_IMAGES, mcc_set_image),
    Item(MCC_NAVIGEA, TX_SET_MY_PICTURES, mcc_set_privacy_read_image_in_wallpaper),
    I(MCC_RETMENU, 1),
};
// The four built-in wallpapers one at a time from the stored one: left and
// right (or up and down) step round them, soft key 1 or send asks before
// the shown one becomes the idle wallpaper; clear or soft key 2 goes back
// to the wallpaper menu, END leaves.
const t_mcc mcc_set_image[] = {Task(96, 0), Goto(mcc_set_navig_wallpaper)};
// Every step to another picture and every refusal of the question comes back to this first line,
// so the animation is started again and Task 97 runs for each picture shown. Soft key 2, clear and
// held clear have no test and reach mcc_set_wallpaper_back through the last jump.
const t_mcc mcc_set_navig_wallpaper[] = {
    I(MCC_ANIMATION, ANIM_START, ANIM_WALLPAPER),
    Task(97),
    I(MCC_GETKEY, 0, 0, k_WallpaperKeys),
    I(MCC_IP, SG_ED, ED_KEY_INFO),
    OnKey(KEY_RIGHT, mcc_set_select_next),
    OnKey(KEY_DOWN, mcc_set_select_next),
    OnKey(KEY_LEFT, mcc_set_select_previous),
    OnKey(KEY_UP, mcc_set_select_previous),
    OnKey(KEY_LSOFT, mcc_display_confirm_set_as_wallpaper),
    OnKey(KEY_SEND, mcc_display_confirm_set_as_wallpaper),
    OnKey(KEY_OK, mcc_display_confirm_set_as_wallpaper),
    OnKey(KEY_END, mcc_set_wallpaper_exit),
    Goto(mcc_set_wallpaper_back),
};
// The operand of Task 96 selects the movement: 0 starts from the stored picture, 1 goes to the
// next and 2 to the previous. Returning to mcc_set_navig_wallpaper instead of mcc_set_image
// matters, since the latter would go back to the stored picture at each key.
const t_mcc mcc_set_select_next[] = {Task(96, 1), Goto(mcc_set_navig_wallpaper)};
const t_mcc mcc_set_select_previous[] = {Task(96, 2), Goto(mcc_set_navig_wallpaper)};
// The animation is stopped before the question covers the screen. A refusal by soft key 2 or
// either clear key needs no start step here, because the jump to mcc_set_navig_wallpaper begins
// with one.
const t_mcc mcc_display_confirm_set_as_wallpaper[] = {
    I(MCC_ANIMATION, ANIM_STOP, ANIM_WALLPAPER),
    I(MCC_CONFIRM, SG_SET, SK_SET_YES, SK_SET_NO, TX_SET_WALLPAPER_Q, nullptr, k_ConfirmKeys),
    I(MCC_IP, SG_ED, ED_KEY_INFO),
    OnKey(KEY_LSOFT, mcc_set_save_wallpaper_idle),
    OnKey(KEY_INT, mcc_set_save_wallpaper_idle),
    OnKey(KEY_SEND, mcc_set_save_wallpaper_idle),
    OnKey(KEY_OK, mcc_set_save_wallpaper_idle),
    OnKey(KEY_END, mcc_set_wallpaper_exit),
    Goto(mcc_set_navig_wallpaper),
};
// Has no stop step of its own because the confirmation that leads here has already stopped the
// animation. It returns with k_WallpaperMenu and not k_Back, as the browser's own back script
// does.
const t_mcc mcc_set_save_wallpaper_idle[] = {Task(70, 0), k_Saved, k_WallpaperMenu};
const t_mcc mcc_set_wallpaper_back[] = {I(MCC_ANIMATION, ANIM_STOP, ANIM_WALLPAPER), k_WallpaperMenu};
// END leaves through MCC_EXIT instead of returning to the wallpaper menu, but it too stops the
// animation first.
const t_mcc mcc_set_wallpaper_exit[] = {I(MCC_ANIMATION, ANIM_STOP, ANIM_WALLPAPER), I(MCC_EXIT)};

// The media box's pictures as wallpaper: the list (up and down move), one
// picture on the whole screen (left and right step round them), soft key 1
// asks before it becomes the wallpaper. A picture of a folder needs room
// for the wallpaper file and a format the box decodes.
const t_mcc mcc_set_user_image[] = {
    Mbox(TASK_MBOX_INIT_MMS_IMAGE),
    IfMbox(IF_MBOX_GET_NB_IMAGE, 0, mcc_set_disp_user_image_list),
    I(MCC_REPORT, REPORT_INFO, 2, 0, TX_SET_EMPTY),
    k_WallpaperMenu,
};
// mcc_set_user_image comes here only when its picture condition holds; otherwise it reports an
// empty list. The list is drawn and the keys are bound anew on each pass, and the set-up task
// stays outside, so moving up or down does not run it again.
const t_mcc mcc_set_disp_user_image_list[] = {
    Mbox(TASK_MBOX_DISP_USERIMAGE_LIST),
    Mbox(TASK_MBOX_SCREEN, MBOX_SCR_IMAGES),
    k_WaitStart,
    USER_WAIT_INTERRUPTS,
    OnUserKey(KEY_END, mcc_set_user_image_exit),
    OnUserKey(KEY_UP, mcc_set_select_previous_obj),
    OnUserKey(KEY_DOWN, mcc_set_select_next_obj),
    OnUserKey(KEY_LSOFT, mcc_set_disp_user_image),
    OnUserKey(KEY_INT, mcc_set_disp_user_image),
    OnUserKey(KEY_CLEAR, mcc_set_user_image_back),
    OnUserKey(KEY_RSOFT, mcc_set_user_image_back),
    k_Wait,
    I(MCC_EXIT),
};
// Moves with the same operands as the full-screen view, MBOX_MOVE_IMAGE_UP and
// MBOX_MOVE_IMAGE_DOWN. List and view thus step through the pictures in the same way.
const t_mcc mcc_set_select_previous_obj[] = {Mbox(TASK_MBOX_LIST_MOVE, MBOX_MOVE_IMAGE_UP),
                                             Goto(mcc_set_disp_user_image_list)};
const t_mcc mcc_set_select_next_obj[] = {Mbox(TASK_MBOX_LIST_MOVE, MBOX_MOVE_IMAGE_DOWN),
                                         Goto(mcc_set_disp_user_image_list)};
// Drawing is kept apart from the key wait. Whatever changes the picture or covers it must come
// back to this script and not to mcc_set_navig_user_image, which only waits and would leave the
// old screen standing.
const t_mcc mcc_set_disp_user_image[] = {Mbox(TASK_MBOX_SCREEN, MBOX_SCR_VIEW), Goto(mcc_set_navig_user_image)};
const t_mcc mcc_set_navig_user_image[] = {
    k_WaitStart,
    USER_WAIT_INTERRUPTS,
    OnUserKey(KEY_END, mcc_set_user_image_exit),
    OnUserKey(KEY_LEFT, mcc_set_user_image_previous),
    OnUserKey(KEY_RIGHT, mcc_set_user_image_next),
    OnUserKey(KEY_LSOFT, mcc_display_confirm_set_as_user_wallpaper),
    OnUserKey(KEY_INT, mcc_display_confirm_set_as_user_wallpaper),
    OnUserKey(KEY_CLEAR, mcc_set_user_image_list_again),
    OnUserKey(KEY_RSOFT, mcc_set_user_image_list_again),
    k_Wait,
    I(MCC_EXIT),
};
// The decoder is released before the selection moves, so it is let go while the picture it was
// used for is still the current one. The list's own moves lack this step because no picture is
// open there.
const t_mcc mcc_set_user_image_previous[] = {Mbox(TASK_ANI_GIF_CODEC_DEALLOC),
                                             Mbox(TASK_MBOX_LIST_MOVE, MBOX_MOVE_IMAGE_UP),
                                             Goto(mcc_set_disp_user_image)};
const t_mcc mcc_set_user_image_next[] = {Mbox(TASK_ANI_GIF_CODEC_DEALLOC),
                                         Mbox(TASK_MBOX_LIST_MOVE, MBOX_MOVE_IMAGE_DOWN),
                                         Goto(mcc_set_disp_user_image)};
// Releases the decoder before the list is drawn, and does not move, so the list comes back with
// the selection as the view left it.
const t_mcc mcc_set_user_image_list_again[] = {Mbox(TASK_ANI_GIF_CODEC_DEALLOC), Goto(mcc_set_disp_user_image_list)};
// A yes does not save at once but goes through mcc_set_user_wallpaper_check. A refusal goes to
// mcc_set_disp_user_image, which draws the picture again over the question, and END leaves through
// the script that releases the decoder.
const t_mcc mcc_display_confirm_set_as_user_wallpaper[] = {
    I(MCC_CONFIRM, SG_SET, SK_SET_YES, SK_SET_NO, TX_SET_WALLPAPER_Q, nullptr, k_ConfirmKeys),
    I(MCC_IP, SG_ED, ED_KEY_INFO),
    OnKey(KEY_LSOFT, mcc_set_user_wallpaper_check),
    OnKey(KEY_INT, mcc_set_user_wallpaper_check),
    OnKey(KEY_SEND, mcc_set_user_wallpaper_check),
    OnKey(KEY_OK, mcc_set_user_wallpaper_check),
    OnKey(KEY_END, mcc_set_user_image_exit),
    Goto(mcc_set_disp_user_image),
};
// The order of the cases counts. A picture for which IF_MBOX_EMS_AREA holds is saved at once,
// without the tests for room and size. For the others room is tested first, so a picture that
// fails both tests is reported as lack of memory, and only what passes neither jump nor size test
// falls through to the failure script.
const t_mcc mcc_set_user_wallpaper_check[] = {
    IfMbox(IF_MBOX_EMS_AREA, 0, mcc_set_save_user_wallpaper_idle),
    I(MCC_IF, SG_SET, 80, 1, 0, mcc_user_wallpaper_memory_full),
    IfMbox(IF_MBOX_CHECK_IMAGE_SIZE_FOR_WALLPAPER, 0, mcc_set_save_user_wallpaper_idle),
    Goto(mcc_set_user_wallpaper_failed),
};
// The decoder is released before Task 70 runs. Its operand is 5 here and 0 for a built-in picture.
// The file error is tested after the task and before k_Saved, so a failed write shows the warning
// instead of "Saved".
const t_mcc mcc_set_save_user_wallpaper_idle[] = {
    Mbox(TASK_ANI_GIF_CODEC_DEALLOC),
    Task(70, 5),
    IfMbox(IF_MBOX_FILE_ERR, 0, mcc_set_user_wallpaper_failed),
    k_Saved,
    k_WallpaperMenu,
};
// Goes back to the picture, which is drawn afresh since the decoder has been released and the
// warning has covered the screen. The report for lack of memory below returns to the wallpaper
// menu instead.
const t_mcc mcc_set_user_wallpaper_failed[] = {
    Mbox(TASK_ANI_GIF_CODEC_DEALLOC), I(MCC_REPORT, REPORT_WARNING, 2, 0, TX_MBOX_NOT_SUPPORTED),
    Goto(mcc_set_disp_user_image)};
const t_mcc mcc_user_wallpaper_memory_full[] = {
    Mbox(TASK_ANI_GIF_CODEC_DEALLOC), I(MCC_REPORT, REPORT_WARNING, 2, 0, TX_SET_INSUFFICIENT_MEMORY), k_WallpaperMenu};
// Used from the list, by clear or soft key 2. From the full-screen view the same keys lead to
// mcc_set_user_image_list_again, so it takes two presses to reach the wallpaper menu from a
// picture.
const t_mcc mcc_set_user_image_back[] = {Mbox(TASK_ANI_GIF_CODEC_DEALLOC), k_WallpaperMenu};
// Shared by the list, the view and the confirmation for END. The decoder has to be released before
// MCC_EXIT, because no later step of the script would do it.
const t_mcc mcc_set_user_image_exit[] = {Mbox(TASK_ANI_GIF_CODEC_DEALLOC), I(MCC_EXIT)};

// ---------------------------------------------------------------- message alerts
// The SMS and MMS alerts: tone (five message tones), alert type and
// repetition, each a setting list marked by the stored choice.
const t_mcc mcc_set_message_type[] = {
    Menu(TX_SET_SMS_ALERT, 2, MENU_LEVEL),
    Item(MCC_NAVIGSA, TX_SET_SMS_ALERT, mcc_set_message_sms_alert),
    Item(MCC_NAVIGEA, TX_SET_MMS_ALERT, mcc_set_message_mms_alert),
    I(MCC_RETMENU, 1),
};
// Uses the same three texts as the MMS menu below, so a change to TX_SET_ALERT_MENU shows up in
// both. Only the linked scripts differ.
const t_mcc mcc_set_message_sms_alert[] = {
    Menu(TX_SET_ALERT_MENU, 3, MENU_LEVEL),
    Item(MCC_NAVIGSA, TX_SET_ALERT_MENU + 0, mcc_set_menu_sms_tone),
    Item(MCC_NAVIGA, TX_SET_ALERT_MENU + 1, mcc_set_sms_alert_type),
    Item(MCC_NAVIGEA, TX_SET_ALERT_MENU + 2, mcc_set_sms_repetition),
    I(MCC_RETMENU, 1),
};
// All five rows share one script, unlike the other lists, which have a script for each value. The
// heading is TX_SET_TONE while the rows count from TX_SET_TONE_1, so the row texts are not offsets
// from the heading.
const t_mcc mcc_set_menu_sms_tone[] = {
    Menu(TX_SET_TONE, 5, SETTING_LIST),
    SetItem(MCC_ENAVIGSA, 50, 0, TX_SET_TONE_1 + 0, mcc_set_sms_tone),
    SetItem(MCC_ENAVIGA, 50, 1, TX_SET_TONE_1 + 1, mcc_set_sms_tone),
    SetItem(MCC_ENAVIGA, 50, 2, TX_SET_TONE_1 + 2, mcc_set_sms_tone),
    SetItem(MCC_ENAVIGA, 50, 3, TX_SET_TONE_1 + 3, mcc_set_sms_tone),
    SetItem(MCC_ENAVIGEA, 50, 4, TX_SET_TONE_1 + 4, mcc_set_sms_tone),
    I(MCC_RETMENU, 1),
};
// The tone is the entry chosen.
const t_mcc mcc_set_sms_tone[] = {Task(63, 1), k_Saved, k_Back};
// The values run silent 0, tone 1, vibration 2, vibration then tone 3, and each script passes the
// same number to Task 64. The call alert list is numbered separately from its own first entry, so
// values must not be carried over from one to the other.
const t_mcc mcc_set_sms_alert_type[] = {
    Menu(TX_SET_ALERT_TYPE, 4, SETTING_LIST),
    SetItem(MCC_ENAVIGSA, 51, 0, TX_SET_SILENT, mcc_set_sms_alert_silent),
    SetItem(MCC_ENAVIGA, 51, 1, TX_SET_TONE, mcc_set_sms_alert_tone),
    SetItem(MCC_ENAVIGA, 51, 2, TX_SET_VIBRATION, mcc_set_sms_alert_vibration),
    SetItem(MCC_ENAVIGEA, 51, 3, TX_SET_VIB_THEN_TONE, mcc_set_sms_alert_vibthentone),
    I(MCC_RETMENU, 1),
};
const t_mcc mcc_set_sms_alert_silent[] = {Task(64, 0), k_Saved, k_Back};
const t_mcc mcc_set_sms_alert_tone[] = {Task(64, 1), k_Saved, k_Back};
const t_mcc mcc_set_sms_alert_vibration[] = {Task(64, 2), k_Saved, k_Back};
const t_mcc mcc_set_sms_alert_vibthentone[] = {Task(64, 3), k_Saved, k_Back};
const t_mcc mcc_set_sms_repetition[] = {
    Menu(TX_SET_REPETITION, 2, SETTING_LIST),
    SetItem(MCC_ENAVIGSA, 52, 1, TX_SET_ON, mcc_set_sms_repetition_on),
    SetItem(MCC_ENAVIGEA, 52, 0, TX_SET_OFF, mcc_set_sms_repetition_off),
    I(MCC_RETMENU, 1),
};
// The row for on stands first but its value is 1, so the operand follows the value of condition 52
// and not the row's position.
const t_mcc mcc_set_sms_repetition_on[] = {Task(65, 1), k_Saved, k_Back};
const t_mcc mcc_set_sms_repetition_off[] = {Task(65, 0), k_Saved, k_Back};
// Mirrors the SMS menu with its own numbers: conditions 10, 11 and 12 in place of 50, 51 and 52,
// and tasks 66, 67 and 68 in place of 63, 64 and 65. A change to one set of alerts usually has to
// be made in the other too.
const t_mcc mcc_set_message_mms_alert[] = {
    Menu(TX_SET_ALERT_MENU, 3, MENU_LEVEL),
    Item(MCC_NAVIGSA, TX_SET_ALERT_MENU + 0, mcc_set_menu_mms_tone),
    Item(MCC_NAVIGA, TX_SET_ALERT_MENU + 1, mcc_set_mms_alert_type),
    Item(MCC_NAVIGEA, TX_SET_ALERT_MENU + 2, mcc_set_mms_repetition),
    I(MCC_RETMENU, 1),
};
// Condition 10 marks the stored MMS tone and has nothing to do with Task 10, which the lists
// further up use with an item number. As with SMS, the five rows lead to a single script.
const t_mcc mcc_set_menu_mms_tone[] = {
    Menu(TX_SET_TONE, 5, SETTING_LIST),
    SetItem(MCC_ENAVIGSA, 10, 0, TX_SET_TONE_1 + 0, mcc_set_mms_tone),
    SetItem(MCC_ENAVIGA, 10, 1, TX_SET_TONE_1 + 1, mcc_set_mms_tone),
    SetItem(MCC_ENAVIGA, 10, 2, TX_SET_TONE_1 + 2, mcc_set_mms_tone),
    SetItem(MCC_ENAVIGA, 10, 3, TX_SET_TONE_1 + 3, mcc_set_mms_tone),
    SetItem(MCC_ENAVIGEA, 10, 4, TX_SET_TONE_1 + 4, mcc_set_mms_tone),
    I(MCC_RETMENU, 1),
};
// The tone is the entry chosen.
const t_mcc mcc_set_mms_tone[] = {Task(66, 1), k_Saved, k_Back};
const t_mcc mcc_set_mms_alert_type[] = {
    Menu(TX_SET_ALERT_TYPE, 4, SETTING_LIST),
    SetItem(MCC_ENAVIGSA, 11, 0, TX_SET_SILENT, mcc_set_mms_alert_silent),
    SetItem(MCC_ENAVIGA, 11, 1, TX_SET_TONE, mcc_set_mms_alert_tone),
    SetItem(MCC_ENAVIGA, 11, 2, TX_SET_VIBRATION, mcc_set_mms_alert_vibration),
    SetItem(MCC_ENAVIGEA, 11, 3, TX_SET_VIB_THEN_TONE, mcc_set_mms_alert_vibthentone),
    I(MCC_RETMENU, 1),
};
// The operand of Task 67 repeats the value in the row of condition 11, for example 2 for vibration
// in both. If they drifted apart, the mark would land on another row than the one chosen.
const t_mcc mcc_set_mms_alert_silent[] = {Task(67, 0), k_Saved, k_Back};
const t_mcc mcc_set_mms_alert_tone[] = {Task(67, 1), k_Saved, k_Back};
const t_mcc mcc_set_mms_alert_vibration[] = {Task(67, 2), k_Saved, k_Back};
const t_mcc mcc_set_mms_alert_vibthentone[] = {Task(67, 3), k_Saved, k_Back};
const t_mcc mcc_set_mms_repetition[] = {
    Menu(TX_SET_REPETITION, 2, SETTING_LIST),
    SetItem(MCC_ENAVIGSA, 12, 1, TX_SET_ON, mcc_set_mms_repetition_on),
    SetItem(MCC_ENAVIGEA, 12, 0, TX_SET_OFF, mcc_set_mms_repetition_off),
    I(MCC_RETMENU, 1),
};
// Task 68 takes 1 for on and 0 for off, matching condition 12. As in the other message alert
// scripts, no Task 10 step follows.
const t_mcc mcc_set_mms_repetition_on[] = {Task(68, 1), k_Saved, k_Back};
const t_mcc mcc_set_mms_repetition_off[] = {Task(68, 0), k_Saved, k_Back};

// ---------------------------------------------------------------- contrast
// The main display's contrast (and the control level) in a pop-up applied
// as it changes: soft key 1 stores it, clear goes back and END leaves with
// the stored level restored.
const t_mcc mcc_set_main_contrast_level[] = {
    Task(75, 0),
    I(MCC_GETKEY, 0, 0, k_VolumeKeys),
    I(MCC_IP, SG_ED, ED_KEY_INFO),
    OnKey(KEY_UP, mcc_set_main_contrast_up),
    OnKey(KEY_VOL_UP, mcc_set_main_contrast_up),
    OnKey(KEY_DOWN, mcc_set_main_contrast_down),
    OnKey(KEY_VOL_DOWN, mcc_set_main_contrast_down),
    OnKey(KEY_LSOFT, mcc_set_main_contrast_save),
    OnKey(KEY_END, mcc_set_main_contrast_end_key_exit),
    Goto(mcc_set_main_contrast_clear_key_exit),
};
// The operand says which level is meant: 0 for the main contrast, 4 for the control level. It has
// to be the same in tasks 72 to 77 throughout one pop-up. After the step, the jump to the loop
// runs Task 75 again to show the new level.
const t_mcc mcc_set_main_contrast_up[] = {Task(72, 0), Goto(mcc_set_main_contrast_level)};
const t_mcc mcc_set_main_contrast_down[] = {Task(73, 0), Goto(mcc_set_main_contrast_level)};
const t_mcc mcc_set_main_contrast_save[] = {Task(74, 0), k_Saved, k_Back};
// Each step has already changed the display, so leaving without saving must run Task 77 to bring
// the stored level back. It comes before MCC_EXIT, which ends the script.
const t_mcc mcc_set_main_contrast_end_key_exit[] = {Task(77, 0), I(MCC_EXIT)};
// The default way out of the loop, taken for clear, held clear and soft key 2. It restores the
// level just as END does but returns one level instead of leaving.
const t_mcc mcc_set_main_contrast_clear_key_exit[] = {Task(77, 0), k_Back};
// The same loop as for the main contrast, with operand 4 and its own scripts. They are separate
// because the operand is fixed in each script: a jump from here into a main contrast script would
// change, store or restore level 0 instead.
const t_mcc mcc_set_main_control_contrast_level[] = {
    Task(75, 4),
    I(MCC_GETKEY, 0, 0, k_VolumeKeys),
    I(MCC_IP, SG_ED, ED_KEY_INFO),
    OnKey(KEY_UP, mcc_set_main_control_contrast_up),
    OnKey(KEY_VOL_UP, mcc_set_main_control_contrast_up),
    OnKey(KEY_DOWN, mcc_set_main_control_contrast_down),
    OnKey(KEY_VOL_DOWN, mcc_set_main_control_contrast_down),
    OnKey(KEY_LSOFT, mcc_set_main_control_contrast_save),
    OnKey(KEY_END, mcc_set_main_control_contrast_end_key_exit),
    Goto(mcc_set_main_control_contrast_clear_key_exit),
};
const t_mcc mcc_set_main_control_contrast_up[] = {Task(72, 4), Goto(mcc_set_main_control_contrast_level)};
const t_mcc mcc_set_main_control_contrast_down[] = {Task(73, 4), Goto(mcc_set_main_control_contrast_level)};
const t_mcc mcc_set_main_control_contrast_save[] = {Task(74, 4), k_Saved, k_Back};
const t_mcc mcc_set_main_control_contrast_end_key_exit[] = {Task(77, 4), I(MCC_EXIT)};
const t_mcc mcc_set_main_control_contrast_clear_key_exit[] = {Task(77, 4), k_Back};
// The entry from the display menu. Task 76 runs once here, outside the loop, and the key scripts
// jump to mcc_set_main_contrast_level instead, so it is not repeated while the user is still
// adjusting. Jumping directly to the loop from a menu would skip it.
const t_mcc mcc_set_lcd_brightness[] = {Task(76, 0), Goto(mcc_set_main_contrast_level)};
// The matching entry for level 4: Task 76 with 4, then the control loop. For example, up and then
// soft key 1 gives tasks 76, 75, 72, 75 and 74, each with operand 4.
const t_mcc mcc_set_main_control_contrast[] = {Task(76, 4), Goto(mcc_set_main_control_contrast_level)};
