// The settings resets: a choice of what to reset, a confirmation, the
// phone password (a first one registered through the security module,
// which comes back through the *_after_new_pw scripts), then the factory
// values set and saved and "Changed" reported.
#include "sec.h"
#include "secscr.h"
#include "settext.h"
#include "settings.h"

namespace {
using secscr::I;
constexpr t_mcc Task(u16 vp_Code, u16 a3 = 0, u16 a4 = 0) { return I(MCC_TASK, SG_SET, vp_Code, a3, a4); }
constexpr t_mcc Sec(u16 vp_Code, u16 a3 = 0) { return I(MCC_TASK, SG_SEC, vp_Code, a3); }
constexpr t_mcc IfSec(u16 vp_Code, u16 a3, const t_mcc* pp_Link) { return I(MCC_IF, SG_SEC, vp_Code, a3, 0, pp_Link); }
constexpr t_mcc Goto(const t_mcc* pp_Link) { return I(MCC_TRANSF, 0, 0, 0, 0, pp_Link); }
constexpr t_mcc Call(const t_mcc* pp_Link) { return I(MCC_CALL, 0, 0, 0, 0, pp_Link); }
constexpr t_mcc Item(u8 op, u16 text, const t_mcc* link) { return {op, 0, 0, 0, 0, link, text}; }
constexpr t_mcc TakeKey() { return I(MCC_IP, SG_ED, secscr::ED_IP_KEY); }
constexpr t_mcc OnKey(u16 vp_Key, const t_mcc* pp_Link) { return I(MCC_IF, SG_ED, secscr::ED_IF_KEY, vp_Key, 0, pp_Link); }
enum : u16 { KEY_CLEAR = 2, MENU_LEVEL = 0x0040 | 2 };
constexpr u16 CONFIRM_KEYS = 0x0001 | 0x0002 | 0x0004 | 0x0008 | 0x0100 | 0x0200;
constexpr t_mcc k_Back = {MCC_RETMENU, 1, 0, 0, 0, nullptr, 0};
constexpr t_mcc k_Return = {MCC_RETURN, 0, 0, 0, 0, nullptr, 0};
// The security module: condition 16 a phone password is registered, 17 the
// purpose of a new one, 23 the typed password is right, 29 it is too
// short; task 29 clears the prompt's codes, 39 sets the purpose.
enum : u16 { SEC_IF_HAS_PASSWORD = 16, SEC_IF_PURPOSE = 17, SEC_IF_PASSWORD_OK = 23, SEC_IF_TOO_SHORT = 29,
             SEC_TASK_CLEAR = 29, SEC_TASK_PURPOSE = 39 };
enum : u16 { FOR_ALL = 7, FOR_PHONE = 8, FOR_DISPLAY = 9, FOR_SOUND = 10 };
enum : u16 { ED_PASSWORD = 9, NET_REQ_RADIO = 2, IND_OFFLINE = 26 };
}  // namespace

extern const t_mcc mcc_set_reset_confirm[], mcc_set_check_pw[], mcc_set_reset_pw_short[], mcc_set_reset_pw_wrong[],
    mcc_set_reset_branch[], mcc_set_reset_leave[], mcc_set_reset_retmenu1[], mcc_set_reset_sound[],
    mcc_set_reset_display[], mcc_set_reset_phone[], mcc_set_reset_all[], mcc_set_reset_sound_values[],
    mcc_set_reset_display_values[], mcc_set_reset_phone_values[];

const t_mcc mcc_set_select_reset[] = {
    I(MCC_MENU, 0, TX_SET_RESET_MENU, 3, MENU_LEVEL),
    Item(MCC_NAVIGSA, TX_SET_RESET_MENU + 0, mcc_set_reset_sound_confirm),
    Item(MCC_NAVIGA, TX_SET_RESET_MENU + 1, mcc_set_reset_phone_confirm),
    Item(MCC_NAVIGEA, TX_SET_RESET_MENU + 2, mcc_set_reset_all_confirm),
    I(MCC_RETMENU, 1),
};
const t_mcc mcc_set_reset_sound_confirm[] = {Sec(SEC_TASK_PURPOSE, FOR_SOUND), Goto(mcc_set_reset_confirm)};
const t_mcc mcc_set_reset_phone_confirm[] = {Sec(SEC_TASK_PURPOSE, FOR_PHONE), Goto(mcc_set_reset_confirm)};
const t_mcc mcc_set_reset_all_confirm[] = {Sec(SEC_TASK_PURPOSE, FOR_ALL), Goto(mcc_set_reset_confirm)};
const t_mcc mcc_set_reset_confirm[] = {
    I(MCC_CONFIRM, SG_SET, SK_SEC_OK, SK_SEC_BACK, TX_SET_SURE, nullptr, CONFIRM_KEYS),
    TakeKey(),
    OnKey(secscr::KEY_END, mcc_set_reset_leave),
    OnKey(secscr::KEY_RSOFT, mcc_set_reset_retmenu1),
    OnKey(KEY_CLEAR, mcc_set_reset_retmenu1),
    OnKey(secscr::KEY_CLEAR_HELD, mcc_set_reset_retmenu1),
    Goto(mcc_set_check_pw),
};
// The phone password; a first one is registered when there is none.
const t_mcc mcc_set_check_pw[] = {
    IfSec(SEC_IF_HAS_PASSWORD, 0, mcc_sec_register_new_password),
    I(MCC_EBUF, 0),
    I(MCC_EDIT_END),
    I(MCC_TASK, SG_ACC, secscr::ACC_TASK_PROMPT, TX_SEC_ENTER_PASSWORD),
    I(MCC_SKDISPLAY, SG_SEC, 0, SK_SEC_OK, SK_SEC_BACK, nullptr, 1),
    I(MCC_EDIT, SG_SET, ED_PASSWORD, secscr::PROMPT_KEYS, TX_SET_RESET_SETTINGS),
    TakeKey(),
    OnKey(secscr::KEY_RSOFT, mcc_set_reset_retmenu1),
    OnKey(secscr::KEY_CLEAR_HELD, mcc_set_reset_retmenu1),
    OnKey(secscr::KEY_END, mcc_set_reset_leave),
    KEEP_CODE(secscr::CODE_PASSWD),
    IfSec(SEC_IF_TOO_SHORT, 1, mcc_set_reset_pw_short),
    IfSec(SEC_IF_PASSWORD_OK, 0, mcc_set_reset_pw_wrong),
    Sec(SEC_TASK_CLEAR),
    I(MCC_EBUF, 0),
    I(MCC_EDIT_END),
    Goto(mcc_set_reset_branch),
};
const t_mcc mcc_set_reset_pw_short[] = {Sec(SEC_TASK_CLEAR),
                                        secscr::Report(TX_SEC_PASSWORD_TOO_SHORT, secscr::REPORT_WARNING),
                                        Goto(mcc_set_check_pw)};
const t_mcc mcc_set_reset_pw_wrong[] = {Sec(SEC_TASK_CLEAR), secscr::Report(TX_SEC_WRONG_PASSWORD, secscr::REPORT_ERROR),
                                        Goto(mcc_set_check_pw)};
const t_mcc mcc_set_reset_leave[] = {I(MCC_EDIT_END), Sec(SEC_TASK_CLEAR), I(MCC_EBUF, 0), I(MCC_EXIT)};
const t_mcc mcc_set_reset_retmenu1[] = {I(MCC_EDIT_END), Sec(SEC_TASK_CLEAR), I(MCC_EBUF, 0), k_Back};
// The reset the password was asked for.
const t_mcc mcc_set_reset_branch[] = {
    IfSec(SEC_IF_PURPOSE, FOR_ALL, mcc_set_reset_all),
    IfSec(SEC_IF_PURPOSE, FOR_PHONE, mcc_set_reset_phone),
    IfSec(SEC_IF_PURPOSE, FOR_DISPLAY, mcc_set_reset_display),
    Goto(mcc_set_reset_sound),
};
const t_mcc mcc_set_reset_all_after_new_pw[] = {Goto(mcc_set_reset_all)};
const t_mcc mcc_set_reset_phone_settings_after_new_pw[] = {Goto(mcc_set_reset_phone)};
const t_mcc mcc_set_reset_display_settings_after_new_pw[] = {Goto(mcc_set_reset_display)};
const t_mcc mcc_set_reset_sound_settings_after_new_pw[] = {Goto(mcc_set_reset_sound)};

// ---------------------------------------------------------------- the values

// Line 1, melody 1 at volume 5, melody alert, the message alerts, power
// melody and connection tone on, melody key tones at volume 3, minute
// minder off, quiet mode off (vibrate when on), alerts in a call on.
const t_mcc mcc_set_reset_sound_values[] = {
    Task(118, 1), Task(9), Task(10, 2), Task(15, 5), Task(8), Task(10, 0),
    Task(28), Task(10, 9),
    Task(63, 2), Task(64, 1), Task(65, 1), Task(66, 2), Task(67, 1), Task(68, 1),
    Task(35), Task(10, 31), Task(37), Task(10, 32),
    Task(26), Task(10, 7), Task(27), Task(10, 8),
    Task(38), Task(10, 33), Task(42), Task(10, 35), Task(44, 0), Task(10, 36), Task(45),
    Task(119, 1),
    Task(90), Task(91), Task(92), Task(93), Task(94), Task(95),
    k_Return,
};
// Wallpaper 0, idle text on top in colour 1, light 10 s dimming after 5 s,
// the default contrasts, mono font and caller information 1.
const t_mcc mcc_set_reset_display_values[] = {
    Task(101), Task(21, 1), Task(22, 1),
    Task(16, 0), Task(20), Task(10, 22), I(MCC_BS, SG_SET, 1), Task(17, 1), Task(10, 14),
    Task(102), Task(77), Task(74, 4, 1), Task(77, 4),
    Task(18, 1), Task(10, 15), Task(19, 1), Task(10, 16),
    k_Return,
};
// The default greeting, radio on, auto redial, any-key answer, the active
// folder and the side key on.
const t_mcc mcc_set_reset_phone_values[] = {
    Task(100), Task(10, 39),
    I(MCC_BS, SG_NET, NET_REQ_RADIO, 0), Task(10, 43), I(MCC_ICON, IND_OFFLINE, 0),
    Task(83, 1), Task(10, 28, 1), Task(84, 1), Task(10, 26), Task(10, 37, 1), Task(85, 1), Task(10, 38, 1),
    k_Return,
};
const t_mcc mcc_set_reset_sound[] = {
    Call(mcc_set_reset_sound_values), Call(mcc_set_reset_display_values),
    secscr::Report(TX_SET_CHANGED), k_Back,
};
const t_mcc mcc_set_reset_display[] = {Call(mcc_set_reset_display_values), secscr::Report(TX_SET_CHANGED), k_Back};
const t_mcc mcc_set_reset_phone[] = {Call(mcc_set_reset_phone_values), secscr::Report(TX_SET_CHANGED), k_Back};
const t_mcc mcc_set_reset_all[] = {
    Call(mcc_set_reset_sound_values), Call(mcc_set_reset_display_values), Call(mcc_set_reset_phone_values),
    secscr::Report(TX_SET_CHANGED), k_Back,
};
