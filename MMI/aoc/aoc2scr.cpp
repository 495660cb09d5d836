// Scripts of the cost and timer screens: the call-log menu, the call-time
// menu with its line choice, pop-ups and reset behind the phone password,
// the call-cost menu with its pop-ups, counter reset, cost limit and price
// behind PIN2, the data resets after a new password.
#include "aocint.h"
#include "phonebook.h"
#include "sec.h"
#include "secscr.h"
#include "settings.h"

extern const t_mcc mcc_dir_lnr_consult[], mcc_dir_lnd_consult[], mcc_dir_cr_deleteall_menu[],
    mcc_sec_privacy_enter_pw_from_menu_cl[];

namespace {

constexpr t_mcc I(u8 op, u8 a1 = 0, u16 a2 = 0, u16 a3 = 0, u16 a4 = 0, const t_mcc* link = nullptr, u16 a5 = 0) {
  return {op, a1, a2, a3, a4, link, a5};
}
constexpr t_mcc If(u16 code, u16 a3, const t_mcc* link) { return I(MCC_IF, SG_AOC, code, a3, 0, link); }
constexpr t_mcc Task(u16 code, u16 a3 = 0) { return I(MCC_TASK, SG_AOC, code, a3); }
constexpr t_mcc Sec(u16 code, u16 a3 = 0) { return I(MCC_TASK, SG_SEC, code, a3); }
constexpr t_mcc IfSec(u16 code, u16 a3, const t_mcc* link) { return I(MCC_IF, SG_SEC, code, a3, 0, link); }
constexpr t_mcc Call(const t_mcc* s) { return I(MCC_CALL, 0, 0, 0, 0, s); }
constexpr t_mcc Transf(const t_mcc* s) { return I(MCC_TRANSF, 0, 0, 0, 0, s); }
constexpr t_mcc Bsrp(u16 code, u16 a3, const t_mcc* err) { return I(MCC_BSRP, SG_AOC, code, a3, 0, err); }
// Back to the menu the flow was chosen in, at its item.
constexpr t_mcc k_Back = {MCC_RETMENU, 0, 0, 0, 0, nullptr, 0};
enum : u8 { REPORT_INFO = 1, REPORT_WARNING = 5, REPORT_ERROR = 6 };
enum : u16 { EDIT_BUFFER_TEXT = 65535 };
constexpr t_mcc Report(u16 text, u8 type = REPORT_INFO) { return I(MCC_REPORT, type, 2, 0, text); }
// Menus: digits choose; the call-time menu after the line choice shows
// the line's name as its title (0x0200: the level's own title).
enum : u16 { DIGITS = 0x0040, OWN_TITLE = 0x0200, OWN_TEXTS = 0x0010, LEVEL_LOG = 2, LEVEL_SUB = 3, LEVEL_LINE_MENU = 4 };
constexpr t_mcc Menu(u8 slot, u16 first, u16 count, u16 kind) { return I(MCC_MENU, slot, first, count, kind); }
constexpr t_mcc Item(u8 op, u16 text, const t_mcc* link) { return {op, 0, 0, 0, 0, link, text}; }
constexpr t_mcc DynMenu(u16 level) { return I(MCC_DYNMENU, SG_AOC, 0, 0, static_cast<u16>(level | OWN_TEXTS | OWN_TITLE)); }
constexpr t_mcc DynEnd() { return I(MCC_DYNMENU_INDICATOR); }
constexpr t_mcc OnLine(const t_mcc* link) { return I(MCC_NAVIGSD, SG_AOC, 0, 0, 0, link); }
// Keys of the editor module (its data 3 takes the key, condition 1 tests it).
enum : u16 { K_CLEAR_HELD = 1, K_CLEAR = 2, K_RIGHT = 7, K_SEND = 8, K_END = 9, K_LSOFT = 14, K_RSOFT = 15, K_INT = 18 };
constexpr t_mcc TakeKey() { return I(MCC_IP, SG_ED, 3); }
constexpr t_mcc OnKey(u16 key, const t_mcc* link) { return I(MCC_IF, SG_ED, 1, key, 0, link); }
// Key filters: send, end, clear, clear held, both soft keys (and INT).
constexpr u16 CONFIRM_KEYS = 0x0001 | 0x0002 | 0x0004 | 0x0008 | 0x0100 | 0x0200;
// Editors keep the short clear for themselves.
constexpr u16 EDIT_KEYS = 0x0001 | 0x0002 | 0x0008 | 0x0100 | 0x0200;
constexpr u16 ANY_KEY = 0xFFFF;
enum : u16 { SK_OK = 17, SK_BACK = 14 };
constexpr t_mcc Confirm(u16 text) { return I(MCC_CONFIRM, SG_AOC, SK_OK, SK_BACK, text, nullptr, CONFIRM_KEYS); }
// The key wait of a pop-up drawn by a task.
constexpr t_mcc PopupWait() { return I(MCC_SET_CONFIRM, 0, ANY_KEY); }
// Editors: the price (digits and one point, 11), the limit (8 digits),
// the currency (text, INTEGER1 long), the phone password.
enum : u16 { ED_PRICE = 15, ED_LIMIT = 17, ED_CURRENCY = 23, ED_PASSWORD = 9 };
constexpr t_mcc Edit(u16 editor, u16 title) { return I(MCC_EDIT, SG_AOC, editor, EDIT_KEYS, title); }
// Settings module: condition 18 (privacy mask), tasks 142 and 143.
enum : u16 { SET_IF_PRIVACY = 18, SET_TASK_PRIVACY_ON = 142, SET_TASK_PRIVACY_OFF = 143, PRIVACY_CALL_LOG = 64 };
// Conditions and tasks of this module.
enum : u16 {
  IF_PRICE_INVALID = 1, IF_ALS = 10, IF_EXCEEDS_LIMIT = 11,
  T_CALLTIMERS = 1, T_RESET_TIMERS = 2, T_EEPROM_READ = 7, T_SET_LINE = 26, T_CHOSEN_LINE = 27, T_LINE_TITLE = 28,
  T_LINE_LIST = 29, T_READ_CURRENCY = 30, T_WRITE_CURRENCY = 31, T_WRITE_PRICE = 32, T_READ_PRICE = 33,
  T_PRICE_CAUSE = 34, T_WRITE_LIMIT = 35, T_TIMER_POPUP = 37, T_COST_POPUP = 38, T_RESET_VOLUME = 42,
  T_RESET_DATA_TIME = 43,
};
enum : u16 { RQ_READ = 0, RQ_SAVE = 1, RQ_READ_PUCT = 2, RQ_SAVE_PUCT = 3, ACM = 0, ACMMAX = 1 };
// Purposes of a new phone password (the security module's task 39).
enum : u16 { PW_FOR_TIMERS = 4 };

}  // namespace

#define AOC_SCRIPT(name)     \
  extern const t_mcc name[]; \
  const t_mcc name[]

extern const t_mcc mcc_aoc_main_menu[], mcc_aoc_retmenu1[], mcc_aoc_menu_call_timers[],
    mcc_aoc_menu_call_timers_with_als[], mcc_aoc_menu_call_timers_without_als[], mcc_aoc_choose_line[],
    mcc_aoc_select_active_line[], mcc_aoc_disp_last_call_time[], mcc_aoc_disp_total_sent[],
    mcc_aoc_disp_total_received[], mcc_aoc_disp_total[], mcc_aoc_reset_timers[], mcc_aoc_check_pw[],
    mcc_aoc_reset_pw_short[], mcc_aoc_reset_pw_wrong[], mcc_aoc_reset[], mcc_aoc_menu_call_costs[],
    mcc_aoc_menu_last_call_cost[], mcc_aoc_menu_total_cost[], mcc_aoc_menu_max_cost[],
    mcc_aoc_menu_reset_counters[], mcc_aoc_menu_set_max_cost[], mcc_aoc_menu_set_max_cost_enter[],
    mcc_aoc_menu_set_max_cost_exceed_max_limit[], mcc_aoc_menu_price_unit[], mcc_aoc_charge_rate_editor[],
    mcc_aoc_currency_editor[], mcc_aoc_report_input_error[], mcc_aoc_call_read_charge_rate_err[],
    mcc_aoc_read_charge_rate_err[], mcc_aoc_write_charge_rate_err[], mcc_aoc_acm_read_req_err[],
    mcc_aoc_acm_balance_read_req_err[], mcc_aoc_acmmax_balance_read_req_err[], mcc_aoc_cost_reset_err[],
    mcc_aoc_cost_popup_wait[], mcc_aoc_reset_volume[], mcc_aoc_reset_data_call_timer[];

// Leaves the menus; back to the menu a flow was opened from (codes of
// the security module's prompts cleared).
const t_mcc mcc_aoc_exit[] = {I(MCC_EDIT_END), Sec(31), I(MCC_EBUF, 0), I(MCC_RETMENU, 11)};
AOC_SCRIPT(mcc_aoc_retmenu1) = {I(MCC_EDIT_END), Sec(31), I(MCC_EBUF, 0), k_Back};

// ---------------------------------------------------------------- call log

const t_mcc mcc_aoc_main_menu_check_privacy[] = {
    I(MCC_IF, SG_SET, SET_IF_PRIVACY, PRIVACY_CALL_LOG, 0, mcc_sec_privacy_enter_pw_from_menu_cl),
    Transf(mcc_aoc_main_menu),
};
// Slot 11 with first text 62: the framework drops the last item ("Call
// cost") unless the card offers advice of charge. Titled with the main
// menu's item.
AOC_SCRIPT(mcc_aoc_main_menu) = {
    I(MCC_TASK, SG_SET, SET_TASK_PRIVACY_ON, PRIVACY_CALL_LOG),
    I(MCC_TITLE, 0, AOC_TX_CALL_LOG, LEVEL_LOG),
    Menu(SG_AOC, AOC_TX_CALL_LOG_FIRST, 6, LEVEL_LOG | DIGITS | OWN_TITLE),
    Item(MCC_NAVIGSA, AOC_TX_CALL_LOG_FIRST, mcc_dir_mcl_consult),
    Item(MCC_NAVIGA, AOC_TX_CALL_LOG_FIRST + 1, mcc_dir_lnr_consult),
    Item(MCC_NAVIGA, AOC_TX_CALL_LOG_FIRST + 2, mcc_dir_lnd_consult),
    Item(MCC_NAVIGA, AOC_TX_CALL_LOG_FIRST + 3, mcc_dir_cr_deleteall_menu),
    Item(MCC_NAVIGA, AOC_TX_CALL_TIME, mcc_aoc_menu_call_timers),
    Item(MCC_NAVIGEA, AOC_TX_CALL_TIME + 1, mcc_aoc_menu_call_costs),
    I(MCC_TASK, SG_SET, SET_TASK_PRIVACY_OFF, 0),
    TakeKey(),
    OnKey(K_END, mcc_aoc_exit),
    OnKey(K_RIGHT, mcc_customer_service_menu),
    I(MCC_RETMENU, 1),
};

// ---------------------------------------------------------------- call time

AOC_SCRIPT(mcc_aoc_menu_call_timers) = {
    If(IF_ALS, 0, mcc_aoc_choose_line),
    Transf(mcc_aoc_menu_call_timers_without_als),
};
AOC_SCRIPT(mcc_aoc_choose_line) = {
    Call(mcc_dir_read_ownnum_name_for_als_ringtone_menu),
    Task(T_LINE_LIST, LEVEL_SUB),
    DynMenu(LEVEL_SUB),
    DynEnd(),
    OnLine(mcc_aoc_select_active_line),
    TakeKey(),
    OnKey(K_END, mcc_aoc_exit),
    I(MCC_RETMENU, 1),
};
AOC_SCRIPT(mcc_aoc_select_active_line) = {Task(T_CHOSEN_LINE), Transf(mcc_aoc_menu_call_timers_with_als)};

// The five items of the call-time menu at a level.
#define AOC_TIMERS_MENU(level)                                                    \
  Menu(0, AOC_TX_TIMERS_FIRST, 5, (level) | DIGITS),                              \
      Item(MCC_NAVIGSA, AOC_TX_LAST_CALL_TIME, mcc_aoc_disp_last_call_time),     \
      Item(MCC_NAVIGA, AOC_TX_TOTAL_SENT, mcc_aoc_disp_total_sent),              \
      Item(MCC_NAVIGA, AOC_TX_TOTAL_RECEIVED, mcc_aoc_disp_total_received),      \
      Item(MCC_NAVIGA, AOC_TX_TOTAL_CALL_TIME, mcc_aoc_disp_total),              \
      Item(MCC_NAVIGEA, AOC_TX_TOTAL_CALL_TIME + 1, mcc_aoc_reset_timers), TakeKey(), \
      OnKey(K_END, mcc_aoc_exit), I(MCC_RETMENU, 1)

AOC_SCRIPT(mcc_aoc_menu_call_timers_with_als) = {
    Task(T_LINE_TITLE, LEVEL_LINE_MENU),
    AOC_TIMERS_MENU(LEVEL_LINE_MENU | OWN_TITLE),
};
AOC_SCRIPT(mcc_aoc_menu_call_timers_without_als) = {
    Task(T_SET_LINE, 1),
    AOC_TIMERS_MENU(LEVEL_SUB),
};

// A stored time in its pop-up; END leaves, any other key goes back.
#define AOC_TIMER_POPUP(name, a3) \
  AOC_SCRIPT(name) = {Task(T_CALLTIMERS, a3), Task(T_TIMER_POPUP, a3), PopupWait(), TakeKey(), OnKey(K_END, mcc_aoc_exit), k_Back}
AOC_TIMER_POPUP(mcc_aoc_disp_last_call_time, 3);
AOC_TIMER_POPUP(mcc_aoc_disp_total_sent, 0);
AOC_TIMER_POPUP(mcc_aoc_disp_total_received, 1);
AOC_TIMER_POPUP(mcc_aoc_disp_total, 2);

AOC_SCRIPT(mcc_aoc_reset_timers) = {
    Sec(39, PW_FOR_TIMERS),
    Confirm(AOC_TX_SURE),
    TakeKey(),
    OnKey(K_END, mcc_aoc_exit),
    OnKey(K_RSOFT, mcc_aoc_retmenu1),
    OnKey(K_CLEAR, mcc_aoc_retmenu1),
    OnKey(K_CLEAR_HELD, mcc_aoc_retmenu1),
    Transf(mcc_aoc_check_pw),
};
// The phone password (a first one registered when there is none; the
// security module comes back through mcc_aoc_reset_after_new_pw).
AOC_SCRIPT(mcc_aoc_check_pw) = {
    IfSec(16, 0, mcc_sec_register_new_password),
    I(MCC_EBUF, 0),
    I(MCC_EDIT_END),
    // The confirmation's widgets go; the password editor draws no title of
    // its own.
    I(MCC_INIT_RESTORE),
    I(MCC_DISP_TITLE, 0, AOC_TX_TOTAL_CALL_TIME + 1, 0, 1),
    I(MCC_TASK, SG_ACC, static_cast<u16>(secscr::ACC_TASK_PROMPT), TX_SEC_ENTER_PASSWORD),
    I(MCC_SKDISPLAY, SG_SEC, 0, SK_SEC_OK, SK_SEC_BACK, nullptr, 1),
    I(MCC_EDIT, SG_AOC, ED_PASSWORD, static_cast<u16>(secscr::PROMPT_KEYS), AOC_TX_TOTAL_CALL_TIME + 1),
    TakeKey(),
    OnKey(K_RSOFT, mcc_aoc_retmenu1),
    OnKey(K_CLEAR_HELD, mcc_aoc_retmenu1),
    OnKey(K_END, mcc_aoc_exit),
    KEEP_CODE(secscr::CODE_PASSWD),
    IfSec(29, 1, mcc_aoc_reset_pw_short),
    IfSec(23, 0, mcc_aoc_reset_pw_wrong),
    Sec(29),
    I(MCC_EBUF, 0),
    Transf(mcc_aoc_reset),
};
AOC_SCRIPT(mcc_aoc_reset_pw_short) = {Sec(29), Report(TX_SEC_PASSWORD_TOO_SHORT, REPORT_WARNING), Transf(mcc_aoc_check_pw)};
AOC_SCRIPT(mcc_aoc_reset_pw_wrong) = {Sec(29), Report(TX_SEC_WRONG_PASSWORD, REPORT_ERROR), Transf(mcc_aoc_check_pw)};
AOC_SCRIPT(mcc_aoc_reset) = {I(MCC_EDIT_END), Task(T_RESET_TIMERS), Report(AOC_TX_RESET), k_Back};
const t_mcc mcc_aoc_reset_after_new_pw[] = {Transf(mcc_aoc_reset)};

// Data resets, after a new phone password was registered for them.
AOC_SCRIPT(mcc_aoc_reset_volume) = {Task(T_RESET_VOLUME), Report(AOC_TX_RESET), k_Back};
AOC_SCRIPT(mcc_aoc_reset_data_call_timer) = {Task(T_RESET_DATA_TIME), Report(AOC_TX_RESET), k_Back};
const t_mcc mcc_aoc_reset_data_volume_after_new_pw[] = {Transf(mcc_aoc_reset_volume)};
const t_mcc mcc_aoc_reset_data_call_time_after_new_pw[] = {Transf(mcc_aoc_reset_data_call_timer)};

// ---------------------------------------------------------------- call costs

AOC_SCRIPT(mcc_aoc_menu_call_costs) = {
    Bsrp(RQ_READ, ACM, mcc_aoc_retmenu1),
    Bsrp(RQ_READ, ACMMAX, mcc_aoc_retmenu1),
    Bsrp(RQ_READ_PUCT, 0, mcc_aoc_retmenu1),
    I(MCC_TITLE, 0, AOC_TX_CALL_COSTS, LEVEL_SUB),
    Menu(0, AOC_TX_COSTS_FIRST, 6, LEVEL_SUB | DIGITS | OWN_TITLE),
    Item(MCC_NAVIGSA, AOC_TX_LAST_CALL_COST, mcc_aoc_menu_last_call_cost),
    Item(MCC_NAVIGA, AOC_TX_TOTAL_COST, mcc_aoc_menu_total_cost),
    Item(MCC_NAVIGA, AOC_TX_MAX_COST, mcc_aoc_menu_max_cost),
    Item(MCC_NAVIGA, AOC_TX_MAX_COST + 1, mcc_aoc_menu_reset_counters),
    Item(MCC_NAVIGA, AOC_TX_SET_MAX_COST, mcc_aoc_menu_set_max_cost),
    Item(MCC_NAVIGEA, AOC_TX_SET_MAX_COST + 1, mcc_aoc_menu_price_unit),
    TakeKey(),
    OnKey(K_END, mcc_aoc_exit),
    I(MCC_RETMENU, 1),
};

AOC_SCRIPT(mcc_aoc_menu_last_call_cost) = {
    Bsrp(RQ_READ, ACM, mcc_aoc_acm_balance_read_req_err),
    Bsrp(RQ_READ, ACMMAX, mcc_aoc_acmmax_balance_read_req_err),
    Bsrp(RQ_READ_PUCT, 0, mcc_aoc_call_read_charge_rate_err),
    Task(T_COST_POPUP, 0),
    Transf(mcc_aoc_cost_popup_wait),
};
AOC_SCRIPT(mcc_aoc_menu_total_cost) = {
    Bsrp(RQ_READ, ACM, mcc_aoc_acm_read_req_err),
    Bsrp(RQ_READ_PUCT, 0, mcc_aoc_call_read_charge_rate_err),
    Task(T_COST_POPUP, 1),
    Transf(mcc_aoc_cost_popup_wait),
};
AOC_SCRIPT(mcc_aoc_menu_max_cost) = {
    Bsrp(RQ_READ, ACMMAX, mcc_aoc_acm_read_req_err),
    Bsrp(RQ_READ_PUCT, 0, mcc_aoc_call_read_charge_rate_err),
    Task(T_COST_POPUP, 2),
    Transf(mcc_aoc_cost_popup_wait),
};
AOC_SCRIPT(mcc_aoc_cost_popup_wait) = {PopupWait(), TakeKey(), OnKey(K_END, mcc_aoc_exit), k_Back};
AOC_SCRIPT(mcc_aoc_acm_read_req_err) = {Report(AOC_TX_ACM_READ_ERR, REPORT_ERROR), k_Back};
AOC_SCRIPT(mcc_aoc_acm_balance_read_req_err) = {Report(AOC_TX_ACM_READ_ERR, REPORT_ERROR), k_Back};
AOC_SCRIPT(mcc_aoc_acmmax_balance_read_req_err) = {Report(AOC_TX_ACMMAX_READ_ERR, REPORT_ERROR), k_Back};
// No price: the during-call mode is read again and the menu comes back.
AOC_SCRIPT(mcc_aoc_call_read_charge_rate_err) = {Task(T_EEPROM_READ), k_Back};

AOC_SCRIPT(mcc_aoc_menu_reset_counters) = {
    Call(mcc_sec_pin2_entry),
    Confirm(AOC_TX_SURE),
    TakeKey(),
    OnKey(K_END, mcc_aoc_exit),
    OnKey(K_CLEAR, mcc_aoc_retmenu1),
    OnKey(K_CLEAR_HELD, mcc_aoc_retmenu1),
    OnKey(K_RSOFT, mcc_aoc_retmenu1),
    Bsrp(RQ_SAVE, ACM, mcc_aoc_cost_reset_err),
    Report(AOC_TX_COST_RESET),
    k_Back,
};
AOC_SCRIPT(mcc_aoc_cost_reset_err) = {Report(AOC_TX_ACM_WRITE_ERR, REPORT_ERROR), k_Back};

AOC_SCRIPT(mcc_aoc_menu_set_max_cost) = {
    Call(mcc_sec_pin2_entry),
    Task(T_WRITE_LIMIT),
    Transf(mcc_aoc_menu_set_max_cost_enter),
};
// The typed limit stays in the edit buffer when the editor opens again.
AOC_SCRIPT(mcc_aoc_menu_set_max_cost_enter) = {
    Edit(ED_LIMIT, AOC_TX_SET_MAX_COST),
    TakeKey(),
    OnKey(K_END, mcc_aoc_exit),
    OnKey(K_CLEAR_HELD, mcc_aoc_retmenu1),
    OnKey(K_RSOFT, mcc_aoc_retmenu1),
    If(IF_EXCEEDS_LIMIT, 0, mcc_aoc_menu_set_max_cost_exceed_max_limit),
    Bsrp(RQ_SAVE, ACMMAX, mcc_aoc_cost_reset_err),
    Report(AOC_TX_MAX_CHANGED),
    k_Back,
};
AOC_SCRIPT(mcc_aoc_menu_set_max_cost_exceed_max_limit) = {
    Report(AOC_TX_CHECK_LIMIT, REPORT_WARNING),
    Transf(mcc_aoc_menu_set_max_cost_enter),
};

AOC_SCRIPT(mcc_aoc_menu_price_unit) = {
    Call(mcc_sec_pin2_entry),
    Bsrp(RQ_READ_PUCT, 0, mcc_aoc_read_charge_rate_err),
    Task(T_PRICE_CAUSE, 0),
    Transf(mcc_aoc_charge_rate_editor),
};
AOC_SCRIPT(mcc_aoc_read_charge_rate_err) = {Report(AOC_TX_SIM_READ_ERR, REPORT_ERROR), k_Back};
AOC_SCRIPT(mcc_aoc_charge_rate_editor) = {
    Task(T_WRITE_PRICE),
    Edit(ED_PRICE, AOC_TX_PRICE),
    TakeKey(),
    OnKey(K_END, mcc_aoc_exit),
    OnKey(K_RSOFT, mcc_aoc_retmenu1),
    OnKey(K_CLEAR_HELD, mcc_aoc_retmenu1),
    Task(T_READ_PRICE),
    If(IF_PRICE_INVALID, 0, mcc_aoc_report_input_error),
    Transf(mcc_aoc_currency_editor),
};
// A price of 0 or no number: "Error", and the typed text again.
AOC_SCRIPT(mcc_aoc_report_input_error) = {
    Report(AOC_TX_ERROR, REPORT_ERROR),
    Task(T_PRICE_CAUSE, 1),
    Transf(mcc_aoc_charge_rate_editor),
};
AOC_SCRIPT(mcc_aoc_currency_editor) = {
    Task(T_PRICE_CAUSE, 2),
    Task(T_WRITE_CURRENCY),
    Edit(ED_CURRENCY, AOC_TX_CURRENCY),
    TakeKey(),
    OnKey(K_END, mcc_aoc_exit),
    OnKey(K_CLEAR_HELD, mcc_aoc_charge_rate_editor),
    OnKey(K_RSOFT, mcc_aoc_charge_rate_editor),
    Task(T_READ_CURRENCY),
    Bsrp(RQ_SAVE_PUCT, 0, mcc_aoc_write_charge_rate_err),
    Report(AOC_TX_PRICE_SAVED),
    k_Back,
};
// The reply put the framework's error text in the edit buffer.
AOC_SCRIPT(mcc_aoc_write_charge_rate_err) = {Report(EDIT_BUFFER_TEXT, REPORT_ERROR), k_Back};
