// Supplementary services scripts: the typed string and its operations, the
// result pages, the SIM's modified requests, USSD both ways, and the
// forwarding, waiting, barring-status and caller-identity menus.
#include "look.h"
#include "ssint.h"
#include "sspick.h"

// Drives the supplementary services through constant tables of t_mcc instructions that jump, call
// and return by their link field. A typed string is classified, sent with Bs and left to a wait
// table, whose MCC_RSP step leads on to the result or the error script. The forwarding, waiting
// and status menus use Bsrp, which takes the reply in the same step, while barring changes go out
// through the editor module and are awaited here. The scripts share the menu indicator (service
// code and basic service), four edit-buffer entries and the flags for menu origin, user abort and
// an open password prompt.
extern const t_mcc mcc_call_check_new_call[];
extern const t_mcc mcc_dir_total_search_name_script[], mcc_dir_vms_cf_num_get_from_vms[];
extern const t_mcc mcc_net_offline_warning[];

namespace {

// The arguments follow the field order of t_mcc, with link ahead of a5, so a caller that needs a5
// must pass a link first, even a null one, as Confirm does. Arguments left out become 0 or a null
// link.
constexpr t_mcc I(u8 op, u8 a1 = 0, u16 a2 = 0, u16 a3 = 0, u16 a4 = 0, const t_mcc* link = nullptr, u16 a5 = 0) {
  return {op, a1, a2, a3, a4, link, a5};
}
// The fourth number stays 0, which makes the branch a jump. Where a script writes MCC_IF out by
// hand with a 1 there, the target is called instead: those targets end with k_Return and the table
// goes on at its next line.
constexpr t_mcc If(u16 code, u16 a3, const t_mcc* link) { return I(MCC_IF, SG_SS, code, a3, 0, link); }
constexpr t_mcc Task(u16 code, u16 a3 = 0, u16 a4 = 0) { return I(MCC_TASK, SG_SS, code, a3, a4); }
constexpr t_mcc Ip(u16 code) { return I(MCC_IP, SG_SS, code); }
// Sends without taking the reply, so a script that needs the answer must go on to a wait table for
// the same request. Bsrp below is the form that takes the reply and the error itself.
constexpr t_mcc Bs(u16 code, u16 a3 = 0) { return I(MCC_BS, SG_SS, code, a3); }
// A request and its reply; an error goes to the link.
constexpr t_mcc Bsrp(u16 code, u16 src, const t_mcc* err) { return I(MCC_BSRP, SG_SS, code, src, 0, err); }
// A jump for good: nothing after it in the same table runs unless a link leads there. Scripts that
// share an ending are chained this way.
constexpr t_mcc Transf(const t_mcc* link) { return I(MCC_TRANSF, 0, 0, 0, 0, link); }
// Runs the linked table up to its k_Return and then goes on with the next line. A table that ends
// in k_Exit or a menu return must not be called if the caller has steps left to do.
constexpr t_mcc Call(const t_mcc* link) { return I(MCC_CALL, 0, 0, 0, 0, link); }
constexpr t_mcc k_Exit = {MCC_EXIT, 0, 0, 0, 0, nullptr, 0};
// Ends a called table only. The page-line, notice, icon and name scripts close with it, since
// their callers still have a request to send or a page to show.
constexpr t_mcc k_Return = {MCC_RETURN, 0, 0, 0, 0, nullptr, 0};
// The 1 is the number of menu levels to go back. mcc_ss_retmenu2 builds the same instruction with
// 2 for scripts that run one menu deeper.
constexpr t_mcc k_RetMenu = {MCC_RETMENU, 1, 0, 0, 0, nullptr, 0};
// The kind of a report. Report takes REPORT_INFO unless told otherwise, so an error text has to
// name REPORT_ERROR itself.
enum : u8 { REPORT_INFO = 1, REPORT_ERROR = 6 };
// The divert indicator (MCC_ICON) on and off.
enum : u8 { IND_DIVERT = 23 };
// Passed as the state of the MCC_ICON step; the two icon scripts differ in nothing but this value.
enum : u16 { IND_OFF = 0, IND_ON = 1 };
// The largest u16 takes the place of a text id where the words come from the edit buffer: the
// network's error texts and the USSD question are shown this way.
enum : u16 { EDIT_BUFFER_TEXT = 65535 };
// The text goes into the fourth number, not the first. With EDIT_BUFFER_TEXT the words must
// already be in the edit buffer when the step runs, which holds after a request has failed.
constexpr t_mcc Report(u16 text, u8 type = REPORT_INFO) { return I(MCC_REPORT, type, 2, 0, text); }
// A result page: edit-buffer entries 1-3 as lines, entry 4 as its title.
constexpr t_mcc Page() { return I(MCC_TPRESENT, 7, 3); }
// The wait notice.
constexpr t_mcc Notice(u16 text) { return I(MCC_NOTICE, REPORT_INFO, 0, text); }
// Menus: a level with its items.
enum : u16 { MENU_LEVEL = 0x0040 | 2, SETTING_LIST = 0x0040 | 0x0010 | 3 };
// The count must match the items written after it. Menu(TXT_SECONDS_5, 6, ...) covers texts 1808
// to 1813 and is followed by six Item lines for exactly those ids.
constexpr t_mcc Menu(u16 first, u16 count, u16 kind) { return I(MCC_MENU, 0, first, count, kind); }
// The op marks the item's place in the list: MCC_NAVIGSA opens it, MCC_NAVIGA continues it and
// MCC_NAVIGEA closes it. A two-item menu has no middle form. When items are added or moved, the
// ops of the first and the last have to stay at the ends.
constexpr t_mcc Item(u8 op, u16 text, const t_mcc* link) { return {op, 0, 0, 0, 0, link, text}; }
// An item of a settings list. The condition and value tell whether this item is the stored choice,
// so value must be the one that the linked script stores. The ops follow the same first, middle
// and last pattern with the MCC_ENAVIG forms.
constexpr t_mcc SetItem(u8 op, u16 cond, u16 value, u16 text, const t_mcc* link) {
  return {op, SG_SS, cond, value, 0, link, text};
}
// Editors, their keys and the key that ended them (the editor module's
// data 3 and condition 1).
enum : u16 { ED_NUMBER = 31, EDIT_KEYS = 0x0001 | 0x0002 | 0x0008 | 0x0100 | 0x0200 };
// Compared with the key that TakeKey fetched, and given to the wait tables as the keys that
// abandon a request. K_CLEAR_HELD, defined further down, belongs to the same set of values.
enum : u16 { K_SEND = 8, K_END = 9, K_LSOFT = 14, K_RSOFT = 15, K_INT = 18 };
// Opens the number editor, which also takes the USSD reply; only the title differs. The text typed
// is left for the steps that follow, and the ending key has to be fetched with TakeKey.
constexpr t_mcc Edit(u16 title) { return I(MCC_EDIT, SG_SS, ED_NUMBER, EDIT_KEYS, title); }
// Has to run after the editor, menu or confirmation and before the first OnKey, which tests the
// key this step fetched. Without it the tests would work on an older key.
constexpr t_mcc TakeKey() { return I(MCC_IP, SG_ED, 3); }
// A key with no OnKey line falls through to the rest of the table. That is how the number editor
// goes on to the number check after any key but END and the right soft key.
constexpr t_mcc OnKey(u16 key, const t_mcc* link) { return I(MCC_IF, SG_ED, 1, key, 0, link); }
// A confirmation over entry 1: "Reply" and "Exit".
enum : u16 { SK_REPLY = 122, SK_EXIT = 11 };
constexpr t_mcc Confirm() { return I(MCC_CONFIRM, SG_SS, SK_REPLY, SK_EXIT, EDIT_BUFFER_TEXT, nullptr, EDIT_KEYS); }
// The editor module's request 0 hands the current editor's string to the
// editor process with one of its actions; the access module's task 19
// frames a prompt; editor 11 takes a four-digit password.
enum : u16 { ED_REQ_EXT_ACTION = 0, ACC_TASK_PROMPT = 19, ED_SS_PWD = 11, K_CLEAR_HELD = 1, SK_OK = 17, SK_BACK = 14 };
// The barring actions start five apart (26, 31, 36 and so on up to 76), and ED_BAR_VOICE is added
// to the base for voice calls. Activating the all-outgoing program therefore sends 26 + 1 = 27,
// and cancelling it 41 + 1 = 42.
enum : u16 {
  EDP_SEND_SS_PASSWORD = 20, EDP_REGISTER_BARRING_CODE = 21, EDP_SAVE_OLD = 22, EDP_SAVE_NEW1 = 23,
  EDP_SAVE_NEW2 = 24, EDP_ABORT_PIN = 25, EDP_BAOC_ALL = 26, EDP_BAOIC_ALL = 31, EDP_BAOIC_EX_HC_ALL = 36,
  EDP_CANCEL_BAOC_ALL = 41, EDP_CANCEL_BAOIC = 46, EDP_CANCEL_BAOIC_EXHC = 51, EDP_BAIC_ALL = 56,
  EDP_ROAMING_ALL = 61, EDP_CANCEL_BAIC_ALL = 66, EDP_CANCEL_BAIC_ROAM = 71, EDP_CANCEL_BAR_ALL = 76,
  ED_BAR_VOICE = 1,  // each program's second action is for voice calls
};
// Works on the string of the editor that is open at that moment, so it must come before
// MCC_EDIT_END. It does not wait: the reply to a request sent by the action is taken by one of the
// wait tables.
constexpr t_mcc EdAction(u16 action) { return I(MCC_BS, SG_ED, ED_REQ_EXT_ACTION, action); }
// The framework's flag word: bit 18 while the network's password prompt is
// open.
enum : u16 { FLAG_SS_PASSWORD_HIGH = 0x0004 };
// The flag word is passed as two halves, high then low. 0x0004 in the high half is 0x00040000 in
// the whole word, which is bit 18. Each path that turns the flag on must turn it off again,
// because the error scripts read it to decide whether an editor has to be stopped.
constexpr t_mcc PasswordFlag(bool on) { return I(MCC_FLAG, 0, on ? 1 : 0, FLAG_SS_PASSWORD_HIGH, 0); }
// Page lines (text id or 0 with the page flags).
constexpr t_mcc L1(u16 text, u16 flags = 0) { return Task(TASK_FILL_EDIT_BUFFER01, text, flags); }
// Entries 2 to 4 work like entry 1. A text id writes that text, while 0 leaves the words to the
// flags or writes none. A page shows what the entries hold, so a script must write the ones an
// earlier step may have left filled.
constexpr t_mcc L2(u16 text, u16 flags = 0) { return Task(TASK_FILL_EDIT_BUFFER02, text, flags); }
constexpr t_mcc L3(u16 text, u16 flags = 0) { return Task(TASK_FILL_EDIT_BUFFER03, text, flags); }
constexpr t_mcc L4(u16 text, u16 flags = 0) { return Task(TASK_FILL_EDIT_BUFFER04, text, flags); }

// Ids of the texts shown by reports, pages, editors and menus. A menu built with Menu and Item
// uses the ids that follow its first one, so the first id cannot be changed alone: the Activate
// menu needs 758 and 759 together.
enum : u16 {
  TXT_INFORMATION = 808, TXT_ERROR = 809, TXT_PLEASE_WAIT = 2621, TXT_NET_WAIT = 1938, TXT_ACTIVE = 1848,
  TXT_DEACTIVATE = 1849, TXT_VOICE_CALLS = 1804, TXT_CALL_DIVERTING = 1747, TXT_CALL_BARRING = 1748,
  TXT_CALL_WAITING = 3419, TXT_ALL_DIVERTING = 1807, TXT_ALL_CALLS = 1870, TXT_REQUESTING = 1827,
  TXT_STRING_TOO_LONG = 1828, TXT_NO_NUMBER = 1912, TXT_SIM_BUSY = 1939, TXT_NOT_ALLOWED = 2912, TXT_DONE = 1937,
  TXT_ENTER_RESPONSE = 1826, TXT_ENTER_NUMBER = 1916, TXT_SERVICE_NA = 1776, TXT_LINE1 = 1917, TXT_LINE2 = 1775,
  TXT_ACTIVATE = 1918, TXT_DEFAULT = 1919, TXT_HIDE = 1875, TXT_SEND = 1874,
  TXT_DIVERT_ALWAYS = 1852, TXT_BUSY = 1853, TXT_NO_REPLY = 1854, TXT_UNREACHABLE = 1855, TXT_CONDITIONAL = 1857,
  TXT_ALL_OUTGOING = 1859, TXT_INTERNATIONAL = 1860, TXT_INTL_EXCEPT_HOME = 1861, TXT_ALL_INCOMING = 1862,
  TXT_INCOMING_ABROAD = 1863, TXT_SECONDS_5 = 1808, TXT_ENTER_PASSWORD = 1045, TXT_ENTER_NEW_PASSWORD = 1824,
  TXT_CONFIRM_NEW_PASSWORD = 1825, TXT_BARRING_PASSWORD_CHANGED = 1832, TXT_PASSWORD_4_DIGITS = 1911,
  TXT_ALL_BARRING = 1814, TXT_BARRING_MENU = 1942, TXT_PHONEBOOK = 1914, TXT_VOICE_SERVER = 1915,
  // a plain menu's items are the consecutive texts from its first
  TXT_ACTIVATE_MENU = 758,
};
// The values 10 to 14 and 17 are the operation codes that GSM MAP gives to these services. 254 and
// 255 are no operations of this module: the first hands the string to the settings module, the
// second to the call module as a plain number.
enum : u8 { OP_REGISTER = 10, OP_ERASE = 11, OP_ACTIVATE = 12, OP_DEACTIVATE = 13, OP_INTERROGATE = 14,
            OP_PASSWORD = 17, OP_USSD = 60, OP_LANG_RESET = 254, OP_NUMBER = 255 };
enum : u16 { BS_ANY = 0xFF, BS_TELEPHONY = 11 };
// The user wait's timer as MCC_USER_TIMER names it, and its time.
inline constexpr u16 k_UserWaitHigh = static_cast<u16>(lk_TimerId(TIMER_USER_WAIT) >> 16);
// The timer id is 32 bits wide and the instruction fields are 16, so it is split. An id of
// 0x00050012 would be passed as 0x0005 and 0x0012, and both halves must come from the same timer.
inline constexpr u16 k_UserWaitLow = static_cast<u16>(lk_TimerId(TIMER_USER_WAIT) & 0xFFFF);
// The limit of each wait table in this module. The count starts anew when a table is entered
// again, as happens after the user has answered the network's password prompt.
enum : u16 { SS_WAIT_SECONDS = 60 };

}  // namespace

// The extern line comes first because a const array at namespace scope would otherwise be private
// to this source file, and other modules link to these tables. It also declares the name before
// its initialiser, which the wait tables need in order to point into themselves with name + 7 or
// name + 8.
#define SS_SCRIPT(name)      \
  extern const t_mcc name[]; \
  const t_mcc name[]

// Left with END, the network-services menus end at the idle screen; other
// keys go back.
#define SS_END_LEAVES TakeKey(), OnKey(K_END, mcc_ss_exit), k_RetMenu

// Scripts link to tables defined further down, and many link in circles: a short password reports
// and reopens its own prompt. The names therefore have to be declared ahead. A new script that is
// linked to before its definition needs an entry here too.
extern const t_mcc mcc_ss_gsm_string[], mcc_ss_gsm_str_long[], mcc_ss_no_number[], mcc_ss_display_error[],
    mcc_ss_register_password[], mcc_ss_need_cfu_init[], mcc_ss_deactivation[], mcc_ss_activation[],
    mcc_ss_registration[], mcc_ss_erasure[], mcc_ss_interrogation[], mcc_ss_unstructured_send_req[],
    mcc_ss_activation_err[], mcc_ss_deactivation_err[], mcc_ss_registration_err[], mcc_ss_erasure_err[],
    mcc_ss_interrogation_err[], mcc_ss_register_password_err[], mcc_ss_unstructured_send_err[],
    mcc_ss_display_result[], mcc_ss_check_numof_popup_value[], mcc_ss_check_return_menu_or_exit[],
    mcc_ss_stk_modified_check_op_type[], mcc_ss_stk_modified_activation_req[], mcc_ss_stk_modified_ussd_req[],
    mcc_ss_stk_modified_deactivation_req[], mcc_ss_stk_modified_registration_req[],
    mcc_ss_stk_modified_erasure_req[], mcc_ss_stk_modified_interrogation_req[],
    mcc_ss_stk_modified_register_password_req[], mcc_ss_exit[], mcc_ss_retmenu1[], mcc_ss_cf_icon_update[],
    mcc_ss_activation_rsp_ss[], mcc_ss_deactivation_rsp_ss[], mcc_ss_registration_rsp_ss[],
    mcc_ss_erasure_rsp_ss[], mcc_ss_interrogation_rsp_ss[], mcc_ss_register_password_rsp_ss[],
    mcc_ss_rsp_stk[], mcc_ss_display_one_screen_for_interrogation[],
    mcc_ss_display_multi_screen_for_interrogation_first[], mcc_ss_display_multi_screen_for_interrogation_second[],
    mcc_ss_display_multi_screen_for_interrogation_third[], mcc_ss_display_multi_screen_for_interrogation_forth[],
    mcc_ss_unstructured_reply[], mcc_ss_unstructured_rjt_user[], mcc_ss_unstructured_err[],
    mcc_ss_unstructured_show_answer[], mcc_ss_sending_timeout[], mcc_ss_menu_err[], mcc_ss_cf_menu_result[],
    mcc_ss_cf_activate[], mcc_ss_cf_inactivate[], mcc_ss_cw_activate[], mcc_ss_cw_inactivate[],
    mcc_ss_cf_status_menu[], mcc_ss_status_active[], mcc_ss_status_inactive[], mcc_ss_lang_reset[],
    mcc_ss_gsm_str_not_supported[], mcc_ss_please_wait[], mcc_ss_please_wait_net[], mcc_ss_start_line5[],
    mcc_ss_cf_no_reply_voice_calls_time_set[], mcc_ss_cf_no_reply_voice_calls_time_set_5[],
    mcc_ss_cf_no_reply_voice_calls_time_set_10[], mcc_ss_cf_no_reply_voice_calls_time_set_15[],
    mcc_ss_cf_no_reply_voice_calls_time_set_20[], mcc_ss_cf_no_reply_voice_calls_time_set_25[],
    mcc_ss_cf_no_reply_voice_calls_time_set_30[], mcc_ss_set_bs_line2[], mcc_ss_set_bs_voice[],
    mcc_ss_bar_status_menu[], mcc_ns_set_callerid_default[], mcc_ns_set_callerid_hidenumber[],
    mcc_ns_set_callerid_sendnumber[], mcc_ss_active_line_not_supported[], mcc_ss_set_active_line_1[],
    mcc_ss_set_active_line_2[], mcc_ss_unawaited_rsp[], mcc_ss_feature_ind_update[],
    mcc_ss_mt_ussd_end[], mcc_ss_notify_rjt[], mcc_ss_information[], mcc_ss_session_done[],
    mcc_ss_user_abort[], mcc_ss_activation_wait[], mcc_ss_deactivation_wait[], mcc_ss_registration_wait[],
    mcc_ss_erasure_wait[], mcc_ss_interrogation_wait[], mcc_ss_register_password_wait[],
    mcc_ss_unstructured_send_wait[], mcc_ss_unstructured_rsp_wait[], mcc_ss_unstructured_rsp[],
    mcc_ss_clear_req[], mcc_ss_unstructured_sending_timeout[], mcc_ss_bar_activate[], mcc_ss_bar_inactivate[],
    mcc_ss_bar_activation_wait[], mcc_ss_bar_deactivation_wait[], mcc_ss_bar_cancel_all_wait[],
    mcc_ss_bar_password_wait[], mcc_ss_password_too_short_on[], mcc_ss_password_too_short_off[],
    mcc_ss_password_too_short_all[], mcc_ss_barring_cancel_all[], mcc_ss_change_barring_password[],
    mcc_ss_new_barring_password[], mcc_ss_confirm_barring_password[], mcc_ss_input_new_barring_password_ret1[],
    mcc_ss_input_barring_password_exit[], mcc_ss_password_too_short[], mcc_ss_password_too_short_new[],
    mcc_ss_password_too_short_confirm[], mcc_ss_exit_edit[], mcc_ss_retmenu1_edit[], mcc_ss_bar_activated[],
    mcc_ss_bar_deactivated[], mcc_ss_bar_all_cancelled[], mcc_ss_bar_password_changed[], mcc_ss_bar_err[],
    mcc_ss_clear_context[], mcc_ss_stop_edit[], mcc_ss_password_ind[], mcc_ss_password_ind_leave[],
    mcc_ss_password_too_short_for_password_ind[];
extern const t_mcc mcc_ss_dial_string[], mcc_ss_cf_on_display_result[], mcc_ss_cf_off_display_result[],
    mcc_ss_cf_icon_on[], mcc_ss_cf_icon_off[], mcc_ss_retmenu2[], mcc_ss_activation_rsp_stk[],
    mcc_ss_deactivation_rsp_stk[], mcc_ss_registration_rsp_stk[], mcc_ss_erasure_rsp_stk[],
    mcc_ss_interrogation_rsp_stk[], mcc_ss_register_password_rsp_stk[],
    mcc_ss_display_multi_screen_for_interrogation_sound[], mcc_ss_ebuf_display_err[], mcc_ss_display_err[],
    mcc_ss_clear_req_keyrelease[], mcc_ss_unstructured_ind_show[], mcc_ss_unstructured_notify_show[],
    mcc_ss_unstructured_notify_end[], mcc_ss_cf_no_reply_voice_calls_time_set_then_activate[],
    mcc_ss_cf_unavailable_voice_calls_time_set_then_activate[], mcc_ss_cf_phonenumber[],
    mcc_ss_cf_register_timed[], mcc_ss_registration_err_ret_ml2[], mcc_ss_cf_cancel_all[], mcc_ss_cw_status[],
    mcc_ss_check_als_for_cw[], mcc_ss_cw_status_for_line2[],
    mcc_ss_cw_voice_calls_activate[], mcc_ss_cw_voice_calls_inactivate[], mcc_ss_cw_line2_activate[],
    mcc_ss_cw_line2_inactivate[], mcc_ss_retmenu2_edit[], mcc_ss_input_barring_password[],
    mcc_ss_input_barring_password_ret1[], mcc_ss_input_confirm_barring_password_ret1[], mcc_ns_caller_id[],
    mcc_ns_check_csp_for_divert_menu[], mcc_ns_divert_menu[], mcc_ns_check_csp_for_barring_menu[],
    mcc_ns_barring_menu[], mcc_ss_active_line[], mcc_ss_reset_clir_eeprom[], mcc_ss_new_sim_card_in[],
    mcc_ss_unstructured_rjt_test[], mcc_ss_unstructured_send_err_for_jv[], mcc_ss_cf_always_status_check[],
    mcc_ss_cf_busy_status_check[], mcc_ss_cf_no_reply_status_check[], mcc_ss_cf_unreachable_status_check[],
    mcc_ss_check_cf_always_voice_calls_status[], mcc_ss_cf_always_voice_calls_already_active[],
    mcc_ss_cf_always_voice_calls_already_inactive[], mcc_ss_cf_always_voice_calls_activate[],
    mcc_ss_cf_always_voice_calls_inactivate[], mcc_ss_check_cf_busy_voice_calls_status[],
    mcc_ss_cf_busy_voice_calls_already_active[], mcc_ss_cf_busy_voice_calls_already_inactive[],
    mcc_ss_cf_busy_voice_calls_activate[], mcc_ss_cf_busy_voice_calls_inactivate[],
    mcc_ss_check_cf_no_reply_voice_calls_status[], mcc_ss_cf_no_reply_voice_calls_already_active[],
    mcc_ss_cf_no_reply_voice_calls_already_inactive[], mcc_ss_cf_no_reply_voice_calls_activate[],
    mcc_ss_cf_no_reply_voice_calls_inactivate[], mcc_ss_check_cf_unreachable_voice_calls_status[],
    mcc_ss_cf_unreachable_voice_calls_already_active[], mcc_ss_cf_unreachable_voice_calls_already_inactive[],
    mcc_ss_cf_unreachable_voice_calls_activate[], mcc_ss_cf_unreachable_voice_calls_inactivate[],
    mcc_ss_cf_unavailable_voice_calls_activate[], mcc_ss_cf_unavailable_voice_calls_time_set[],
    mcc_ss_cf_unavailable_voice_calls_time_set_5[], mcc_ss_cf_unavailable_voice_calls_time_set_10[],
    mcc_ss_cf_unavailable_voice_calls_time_set_15[], mcc_ss_cf_unavailable_voice_calls_time_set_20[],
    mcc_ss_cf_unavailable_voice_calls_time_set_25[], mcc_ss_cf_unavailable_voice_calls_time_set_30[],
    mcc_ss_check_cw_voice_calls_status[], mcc_ss_cw_voice_calls_already_active[],
    mcc_ss_cw_voice_calls_already_inactive[], mcc_ss_cw_line2_already_active[], mcc_ss_cw_line2_already_inactive[],
    mcc_ss_bar_all_outgoing_status_check[], mcc_ss_bar_international_status_check[],
    mcc_ss_bar_international_except_home_status_check[], mcc_ss_bar_all_incoming_status_check[],
    mcc_ss_bar_incoming_while_abroad_status_check[], mcc_ss_check_baoc_voice_calls_status[],
    mcc_ss_baoc_voice_calls_already_active[], mcc_ss_baoc_voice_calls_already_inactive[],
    mcc_ss_baoc_voice_calls_activate[], mcc_ss_baoc_voice_calls_inactivate[],
    mcc_ss_check_baoi_voice_calls_status[], mcc_ss_baoi_voice_calls_already_active[],
    mcc_ss_baoi_voice_calls_already_inactive[], mcc_ss_baoi_voice_calls_activate[],
    mcc_ss_baoi_voice_calls_inactivate[], mcc_ss_check_baoic_except_home_voice_calls_status[],
    mcc_ss_baoic_except_home_voice_calls_already_active[], mcc_ss_baoic_except_home_voice_calls_already_inactive[],
    mcc_ss_baoic_except_home_voice_calls_activate[], mcc_ss_baoic_except_home_voice_calls_inactivate[],
    mcc_ss_check_baic_voice_calls_status[], mcc_ss_baic_voice_calls_already_active[],
    mcc_ss_baic_voice_calls_already_inactive[], mcc_ss_baic_voice_calls_activate[],
    mcc_ss_baic_voice_calls_inactivate[], mcc_ss_check_baic_roaming_voice_calls_status[],
    mcc_ss_baic_roaming_voice_calls_already_active[], mcc_ss_baic_roaming_voice_calls_already_inactive[],
    mcc_ss_baic_roaming_voice_calls_activate[], mcc_ss_baic_roaming_voice_calls_inactivate[];
extern const t_mcc mcc_ss_start_line3[], mcc_ss_start_line4[], mcc_ss_options_menu[],
    mcc_ss_check_return_from_options_menu[], mcc_ss_set_flag_then_call_phonebook[], mcc_ss_number_from_mailbox[],
    mcc_ss_check_return_edit_screen_for_cfu[], mcc_ss_check_return_edit_screen_for_busy[],
    mcc_ss_check_return_edit_screen_for_no_reply[], mcc_ss_check_return_edit_screen_for_not_reachable[],
    mcc_ss_check_return_edit_screen_for_all_condition[], mcc_ss_check_return_edit_screen2[];
// Declares the three scripts that SS_BAR_PROGRAM defines for a barring program: the action to
// switch it on, the action to switch it off and its name line. SS_BAR_EACH pastes the same names
// together, so the suffixes in the three places must agree.
#define SS_BAR_DECL(suffix) \
  extern const t_mcc mcc_ss_bar_on_##suffix[], mcc_ss_bar_off_##suffix[], mcc_ss_bar_name_##suffix[]
SS_BAR_DECL(baoc);
SS_BAR_DECL(boic);
SS_BAR_DECL(boicexhc);
SS_BAR_DECL(baic);
SS_BAR_DECL(bicroam);

// ---------------------------------------------------------------- typed strings

// Entered from the call module with the dialled string in entry 1: too
// long, empty, then analysed by the supervisor.
SS_SCRIPT(mcc_ss_dial_string) = {
    If(IF_SS_GSM_STR_LONG, 0, mcc_ss_gsm_str_long),
    If(IF_SS_NO_NUMBER, 0, mcc_ss_no_number),
    Bsrp(BSRP_SS_CHECK_GSM_STRING, 0, mcc_ss_display_error),
    If(IF_SS_IS_GSM_STRING, OP_NUMBER, mcc_call_check_new_call),
    If(IF_SS_IS_GSM_STRING, OP_LANG_RESET, mcc_ss_lang_reset),
    Transf(mcc_ss_gsm_string),
};
// The settings module resets the language as the string asked.
SS_SCRIPT(mcc_ss_lang_reset) = {I(MCC_TASK, SG_SET, 117), k_Exit};
// Branches on the operation that the string check found. Plain numbers and the language reset have
// left before this point, and what matches no line is reported as an error. The seven operations
// are those of mcc_ss_stk_modified_check_op_type, so a new one needs a line in both tables.
SS_SCRIPT(mcc_ss_gsm_string) = {
    If(IF_SS_IS_GSM_STRING, OP_PASSWORD, mcc_ss_register_password),
    If(IF_SS_IS_GSM_STRING, OP_DEACTIVATE, mcc_ss_deactivation),
    If(IF_SS_IS_GSM_STRING, OP_ACTIVATE, mcc_ss_activation),
    If(IF_SS_IS_GSM_STRING, OP_REGISTER, mcc_ss_registration),
    If(IF_SS_IS_GSM_STRING, OP_ERASE, mcc_ss_erasure),
    If(IF_SS_IS_GSM_STRING, OP_INTERROGATE, mcc_ss_interrogation),
    If(IF_SS_IS_GSM_STRING, OP_USSD, mcc_ss_unstructured_send_req),
    Transf(mcc_ss_gsm_str_not_supported),
};
// The end for operations without a script, both for a typed string and for one the SIM has
// changed.
SS_SCRIPT(mcc_ss_gsm_str_not_supported) = {Report(TXT_ERROR, REPORT_ERROR), k_Exit};
SS_SCRIPT(mcc_ss_gsm_str_long) = {Report(TXT_STRING_TOO_LONG, REPORT_ERROR), k_Exit};
SS_SCRIPT(mcc_ss_no_number) = {Report(TXT_NO_NUMBER, REPORT_ERROR), k_Exit};
// Taken when the string check itself fails, before any operation is known and before anything has
// been sent to the network.
SS_SCRIPT(mcc_ss_display_error) = {Report(TXT_ERROR, REPORT_ERROR), k_Exit};
// Stops forwarding, activation and status requests while the forwarding data is not ready. It
// leaves at once, so the user has to enter the request again.
SS_SCRIPT(mcc_ss_need_cfu_init) = {Report(TXT_SIM_BUSY, REPORT_ERROR), k_Exit};
// The common end of a wait whose 60 seconds ran out. The USSD reply has a timeout script of its
// own, because there a dialogue with the network has to be cleared.
SS_SCRIPT(mcc_ss_sending_timeout) = {Report(TXT_ERROR, REPORT_ERROR), k_Exit};
// Called, not jumped to, just before a request, so that the notice is on the screen while the
// request runs and the caller goes on to send it.
SS_SCRIPT(mcc_ss_please_wait) = {Notice(TXT_PLEASE_WAIT), k_Return};
// The same with the network's wait text, used by the USSD scripts and after a password has been
// sent.
SS_SCRIPT(mcc_ss_please_wait_net) = {Notice(TXT_NET_WAIT), k_Return};

// Needs no forwarding data, so unlike the five operations below it starts without the readiness
// test. SS_SRC_STRING makes the request use the typed string. The wait may still open a prompt if
// the network asks for the current password.
SS_SCRIPT(mcc_ss_register_password) = {
    Report(TXT_REQUESTING),
    Bs(BSRP_SS_REGISTER_PASSWORD, SS_SRC_STRING),
    Transf(mcc_ss_register_password_wait),
};
// The readiness test comes first, so that nothing is shown or sent when it fails. The abort flag
// is cleared before the request because the error script leaves silently while it is set; a flag
// left from an earlier abort would hide the error of this request.
SS_SCRIPT(mcc_ss_deactivation) = {
    If(IF_SS_CHECK_CFU_INIT, 0, mcc_ss_need_cfu_init),
    Task(TASK_SS_USER_ABORT_FLAG, 0),
    Call(mcc_ss_please_wait),
    Bs(BSRP_SS_DEACTIVATION, SS_SRC_STRING),
    Transf(mcc_ss_deactivation_wait),
};
// Takes the same steps as deactivation and for the same reasons. If the SIM changes the request,
// the error script can re-send it as another operation, which deactivation does not do.
SS_SCRIPT(mcc_ss_activation) = {
    If(IF_SS_CHECK_CFU_INIT, 0, mcc_ss_need_cfu_init),
    Task(TASK_SS_USER_ABORT_FLAG, 0),
    Call(mcc_ss_please_wait),
    Bs(BSRP_SS_ACTIVATION, SS_SRC_STRING),
    Transf(mcc_ss_activation_wait),
};
// Leaves the abort flag alone, since mcc_ss_registration_err does not test it. The number to
// register comes from the typed string, not from the editor that the menu path uses.
SS_SCRIPT(mcc_ss_registration) = {
    If(IF_SS_CHECK_CFU_INIT, 0, mcc_ss_need_cfu_init),
    Call(mcc_ss_please_wait),
    Bs(BSRP_SS_REGISTRATION, SS_SRC_STRING),
    Transf(mcc_ss_registration_wait),
};
// Like registration, this has no abort flag to clear. A confirmation shows the result page and
// then refreshes the divert indicator, because erasing may have ended forwarding.
SS_SCRIPT(mcc_ss_erasure) = {
    If(IF_SS_CHECK_CFU_INIT, 0, mcc_ss_need_cfu_init),
    Call(mcc_ss_please_wait),
    Bs(BSRP_SS_ERASURE, SS_SRC_STRING),
    Transf(mcc_ss_erasure_wait),
};
// Its confirmation takes another way than the rest: the reply can fill up to four pages, and their
// number is tested before the first is shown.
SS_SCRIPT(mcc_ss_interrogation) = {
    If(IF_SS_CHECK_CFU_INIT, 0, mcc_ss_need_cfu_init),
    Task(TASK_SS_USER_ABORT_FLAG, 0),
    Call(mcc_ss_please_wait),
    Bs(BSRP_SS_INTERROGATION, SS_SRC_STRING),
    Transf(mcc_ss_interrogation_wait),
};

// ---------------------------------------------------------------- results

// The page the reply built, the divert indicator, then back.
SS_SCRIPT(mcc_ss_display_result) = {Page(), Transf(mcc_ss_cf_icon_update)};
// The task must run before the flag is tested, since the flag tells the state the task worked out.
// Both branches set the indicator and then meet again in mcc_ss_check_return_menu_or_exit.
SS_SCRIPT(mcc_ss_cf_icon_update) = {
    Task(TASK_SS_CFU_ICON_UPDATE),
    If(IF_CHECK_DIVERT_ICON_FLAG, 1, mcc_ss_cf_on_display_result),
    Transf(mcc_ss_cf_off_display_result),
};
// The icon step is called and the way out is a jump, so the same icon script also serves
// mcc_ss_rsp_stk, which goes on differently.
SS_SCRIPT(mcc_ss_cf_on_display_result) = {Call(mcc_ss_cf_icon_on), Transf(mcc_ss_check_return_menu_or_exit)};
SS_SCRIPT(mcc_ss_cf_off_display_result) = {Call(mcc_ss_cf_icon_off), Transf(mcc_ss_check_return_menu_or_exit)};
SS_SCRIPT(mcc_ss_cf_icon_on) = {I(MCC_ICON, IND_DIVERT, IND_ON), k_Return};
SS_SCRIPT(mcc_ss_cf_icon_off) = {I(MCC_ICON, IND_DIVERT, IND_OFF), k_Return};
// Sends the user back where the request came from: one menu level up if it was started in a menu,
// or out of the module if it was a typed string.
SS_SCRIPT(mcc_ss_check_return_menu_or_exit) = {
    If(IF_SS_REQUESTED_THROUGH_MENU, 1, mcc_ss_retmenu1),
    k_Exit,
};
SS_SCRIPT(mcc_ss_exit) = {k_Exit};
// The menu-origin flag is cleared before going back. Left set, it would send the result of a later
// typed request to a menu, and replies that no wait took would end without refreshing the divert
// indicator.
SS_SCRIPT(mcc_ss_retmenu1) = {Task(TASK_SET_FLAG_REQ_THRU_MENU, 0), k_RetMenu};
// Goes back two levels, for registrations made under the time menu. One level would land the user
// in the menu below the divert entry once more, with the change already done.
SS_SCRIPT(mcc_ss_retmenu2) = {Task(TASK_SET_FLAG_REQ_THRU_MENU, 0), I(MCC_RETMENU, 2)};
// Runs on a confirmation only. The five operations with a single result page share these two steps
// but keep separate names, since each wait table links to its own confirmation script.
SS_SCRIPT(mcc_ss_activation_rsp_ss) = {Task(TASK_SS_STK_STATUS_MODIFY), Transf(mcc_ss_display_result)};
SS_SCRIPT(mcc_ss_deactivation_rsp_ss) = {Task(TASK_SS_STK_STATUS_MODIFY), Transf(mcc_ss_display_result)};
SS_SCRIPT(mcc_ss_registration_rsp_ss) = {Task(TASK_SS_STK_STATUS_MODIFY), Transf(mcc_ss_display_result)};
SS_SCRIPT(mcc_ss_erasure_rsp_ss) = {Task(TASK_SS_STK_STATUS_MODIFY), Transf(mcc_ss_display_result)};
SS_SCRIPT(mcc_ss_register_password_rsp_ss) = {Task(TASK_SS_STK_STATUS_MODIFY), Transf(mcc_ss_display_result)};
// Differs from its neighbours because the number of pages has to be looked up first. The pages
// then end in mcc_ss_cf_icon_update themselves.
SS_SCRIPT(mcc_ss_interrogation_rsp_ss) = {
    Task(TASK_SS_STK_STATUS_MODIFY),
    Transf(mcc_ss_check_numof_popup_value),
};
// A reply no wait of this module took (another module's request): the
// divert indicator only; a menu request's ends at once.
SS_SCRIPT(mcc_ss_rsp_stk) = {
    If(IF_SS_REQUESTED_THROUGH_MENU, 1, mcc_ss_exit),
    Task(TASK_SS_CFU_ICON_UPDATE),
    I(MCC_IF, SG_SS, IF_CHECK_DIVERT_ICON_FLAG, 1, 1, mcc_ss_cf_icon_on),
    I(MCC_ELSE, 0, 0, 0, 1, mcc_ss_cf_icon_off),
    k_Exit,
};
// These six are reached from the framework's table when no wait table has taken the reply. They
// show no page, since nobody in this module is waiting for the result.
SS_SCRIPT(mcc_ss_activation_rsp_stk) = {Transf(mcc_ss_rsp_stk)};
SS_SCRIPT(mcc_ss_deactivation_rsp_stk) = {Transf(mcc_ss_rsp_stk)};
SS_SCRIPT(mcc_ss_registration_rsp_stk) = {Transf(mcc_ss_rsp_stk)};
SS_SCRIPT(mcc_ss_erasure_rsp_stk) = {Transf(mcc_ss_rsp_stk)};
SS_SCRIPT(mcc_ss_interrogation_rsp_stk) = {Transf(mcc_ss_rsp_stk)};
SS_SCRIPT(mcc_ss_register_password_rsp_stk) = {Transf(mcc_ss_rsp_stk)};

// Interrogation pages: one, or up to four in turn.
SS_SCRIPT(mcc_ss_check_numof_popup_value) = {
    If(IF_SS_CHECK_NUMOF_POPUP_VALUE, 2, mcc_ss_display_multi_screen_for_interrogation_first),
    If(IF_SS_CHECK_NUMOF_POPUP_VALUE, 3, mcc_ss_display_multi_screen_for_interrogation_first),
    If(IF_SS_CHECK_NUMOF_POPUP_VALUE, 4, mcc_ss_display_multi_screen_for_interrogation_first),
    Transf(mcc_ss_display_one_screen_for_interrogation),
};
// Screen n is chosen first, so that the four fill steps with text 0 take the lines of that screen.
// The flags have 0x02 in common and add a bit of their own for each line: 0x10, 0x20, 0x40 and
// 0x80. Changing the order would show the lines of the page before.
#define SS_PAGE_LINES(n) \
  Task(TASK_NUM_SCREEN_IND, n), L1(0, 0x12), L2(0, 0x22), L3(0, 0x42), L4(0, 0x82), Page()
// Also the way for a count that is not 2, 3 or 4, since only those three are tested before it.
SS_SCRIPT(mcc_ss_display_one_screen_for_interrogation) = {SS_PAGE_LINES(1), Transf(mcc_ss_cf_icon_update)};
// Called once, before the first of several pages, so the later pages of the same reply come up
// without it.
SS_SCRIPT(mcc_ss_display_multi_screen_for_interrogation_sound) = {Task(TASK_MUTI_SS_POPUP_SOUND), k_Return};
// With three pages the path is: screen 1 here, screen 2 in the second table, where the test for 2
// fails, then screen 3 in the third, where the test for 3 holds and leads to the divert indicator.
SS_SCRIPT(mcc_ss_display_multi_screen_for_interrogation_first) = {
    Call(mcc_ss_display_multi_screen_for_interrogation_sound),
    SS_PAGE_LINES(1),
    Transf(mcc_ss_display_multi_screen_for_interrogation_second),
};
// The count is tested after the page has been shown, because this table runs for each reply of two
// pages or more. With exactly two the sequence ends here.
SS_SCRIPT(mcc_ss_display_multi_screen_for_interrogation_second) = {
    SS_PAGE_LINES(2),
    If(IF_SS_CHECK_NUMOF_POPUP_VALUE, 2, mcc_ss_cf_icon_update),
    Transf(mcc_ss_display_multi_screen_for_interrogation_third),
};
// Reached with three or four pages. If the test for 3 fails the count can only be 4, since the
// sequence is started for no count above that.
SS_SCRIPT(mcc_ss_display_multi_screen_for_interrogation_third) = {
    SS_PAGE_LINES(3),
    If(IF_SS_CHECK_NUMOF_POPUP_VALUE, 3, mcc_ss_cf_icon_update),
    Transf(mcc_ss_display_multi_screen_for_interrogation_forth),
};
// The last page needs no test and goes straight to the divert indicator, as the single page does.
SS_SCRIPT(mcc_ss_display_multi_screen_for_interrogation_forth) = {SS_PAGE_LINES(4), Transf(mcc_ss_cf_icon_update)};

// Errors: a SIM modification re-sends the operation, else the error text
// of the edit buffer (not after the user's abort).
SS_SCRIPT(mcc_ss_ebuf_display_err) = {Report(EDIT_BUFFER_TEXT, REPORT_ERROR), k_Return};
// The error text is shown by a call, so the way out still runs: back to the menu for a menu
// request, out of the module for a typed one.
SS_SCRIPT(mcc_ss_display_err) = {Call(mcc_ss_ebuf_display_err), Transf(mcc_ss_check_return_menu_or_exit)};
// The order matters. A stored context is cleared first and the table goes on; a request changed by
// the SIM is then sent again before anything is shown. After that an abort by the user ends
// silently. The open password editor is closed last, and only then comes the plain error text.
SS_SCRIPT(mcc_ss_activation_err) = {
    I(MCC_IF, SG_SS, IF_SS_CLEAR_CONTEXT, 1, 1, mcc_ss_clear_context),
    If(IF_SS_STK_MODIFIED, 1, mcc_ss_stk_modified_check_op_type),
    If(IF_SS_REQ_ABORTED_BY_USER, 1, mcc_ss_exit),
    If(IF_CHECK_SS_PW_FLAG_IN_LOOK, 1, mcc_ss_stop_edit),
    Transf(mcc_ss_display_err),
};
// Follows the order of the activation errors, but a request changed by the SIM is sent again as a
// deactivation, without looking up its operation.
SS_SCRIPT(mcc_ss_deactivation_err) = {
    I(MCC_IF, SG_SS, IF_SS_CLEAR_CONTEXT, 1, 1, mcc_ss_clear_context),
    If(IF_SS_STK_MODIFIED, 1, mcc_ss_stk_modified_deactivation_req),
    If(IF_SS_REQ_ABORTED_BY_USER, 1, mcc_ss_exit),
    If(IF_CHECK_SS_PW_FLAG_IN_LOOK, 1, mcc_ss_stop_edit),
    Transf(mcc_ss_display_err),
};
// Has no tests for an abort or an open prompt, because its wait table takes no password request
// from the network and the abort flag is not used on this path.
SS_SCRIPT(mcc_ss_registration_err) = {
    If(IF_SS_STK_MODIFIED, 1, mcc_ss_stk_modified_registration_req),
    Transf(mcc_ss_display_err),
};
SS_SCRIPT(mcc_ss_erasure_err) = {If(IF_SS_STK_MODIFIED, 1, mcc_ss_stk_modified_erasure_req), Transf(mcc_ss_display_err)};
// An error shows one text, not the pages of a status reply, so the page count is never asked for
// here.
SS_SCRIPT(mcc_ss_interrogation_err) = {
    If(IF_SS_STK_MODIFIED, 1, mcc_ss_stk_modified_interrogation_req),
    Transf(mcc_ss_display_err),
};
// A change by the SIM repeats the password request. The error text then takes the common way out
// to the menu or out of the module.
SS_SCRIPT(mcc_ss_register_password_err) = {
    If(IF_SS_STK_MODIFIED, 1, mcc_ss_stk_modified_register_password_req),
    Transf(mcc_ss_display_err),
};
// The network's password prompt still open: its editor stopped.
SS_SCRIPT(mcc_ss_stop_edit) = {I(MCC_EDIT_END), PasswordFlag(false), Transf(mcc_ss_display_err)};
// For requests known to come from a menu: it goes back one level without testing the menu-origin
// flag, which mcc_ss_retmenu1 clears on the way.
SS_SCRIPT(mcc_ss_menu_err) = {Call(mcc_ss_ebuf_display_err), Transf(mcc_ss_retmenu1)};

// The SIM may have turned an activation into another operation, so the changed string is branched
// on as a typed one is. If nothing matches, the status task still runs before the error, as it
// does after a confirmation.
SS_SCRIPT(mcc_ss_stk_modified_check_op_type) = {
    If(IF_SS_MODIFIED_STRING, OP_PASSWORD, mcc_ss_stk_modified_register_password_req),
    If(IF_SS_MODIFIED_STRING, OP_DEACTIVATE, mcc_ss_stk_modified_deactivation_req),
    If(IF_SS_MODIFIED_STRING, OP_ACTIVATE, mcc_ss_stk_modified_activation_req),
    If(IF_SS_MODIFIED_STRING, OP_REGISTER, mcc_ss_stk_modified_registration_req),
    If(IF_SS_MODIFIED_STRING, OP_ERASE, mcc_ss_stk_modified_erasure_req),
    If(IF_SS_MODIFIED_STRING, OP_INTERROGATE, mcc_ss_stk_modified_interrogation_req),
    If(IF_SS_MODIFIED_STRING, OP_USSD, mcc_ss_stk_modified_ussd_req),
    Task(TASK_SS_STK_STATUS_MODIFY),
    Transf(mcc_ss_gsm_str_not_supported),
};
// Sends the changed string again and returns to the ordinary wait. The readiness test, the notice
// and the abort flag are left out, as the first request went through them. If the SIM changes the
// request once more, the same path is taken again.
SS_SCRIPT(mcc_ss_stk_modified_activation_req) = {
    Bs(BSRP_SS_ACTIVATION, SS_SRC_STRING),
    Transf(mcc_ss_activation_wait),
};
// The deactivation error script comes here directly, and the activation one by way of the
// operation table. Both then wait in the ordinary deactivation table, password prompt included.
SS_SCRIPT(mcc_ss_stk_modified_deactivation_req) = {
    Bs(BSRP_SS_DEACTIVATION, SS_SRC_STRING),
    Transf(mcc_ss_deactivation_wait),
};
// The wait chosen has to match the operation now being sent, not the one first typed. Otherwise
// the confirmation would not be among the events awaited.
SS_SCRIPT(mcc_ss_stk_modified_registration_req) = {
    Bs(BSRP_SS_REGISTRATION, SS_SRC_STRING),
    Transf(mcc_ss_registration_wait),
};
SS_SCRIPT(mcc_ss_stk_modified_erasure_req) = {
    Bs(BSRP_SS_ERASURE, SS_SRC_STRING),
    Transf(mcc_ss_erasure_wait),
};
// The repeated status request ends in the same page count test as the first one, so a changed
// request can also fill several pages.
SS_SCRIPT(mcc_ss_stk_modified_interrogation_req) = {
    Bs(BSRP_SS_INTERROGATION, SS_SRC_STRING),
    Transf(mcc_ss_interrogation_wait),
};
SS_SCRIPT(mcc_ss_stk_modified_register_password_req) = {
    Bs(BSRP_SS_REGISTER_PASSWORD, SS_SRC_STRING),
    Transf(mcc_ss_register_password_wait),
};
// Takes no source argument, in line with the first USSD request. The answer or a further error
// comes back through mcc_ss_unstructured_send_wait.
SS_SCRIPT(mcc_ss_stk_modified_ussd_req) = {Bs(BSRP_SS_USS_REQUEST), Transf(mcc_ss_unstructured_send_wait)};

// ---------------------------------------------------------------- USSD

// The network's text of entry 1 titled "Information".
SS_SCRIPT(mcc_ss_information) = {L2(0), L3(0), L4(TXT_INFORMATION), Page(), k_Return};
// A typed USSD string: the network's answer titled "Information".
SS_SCRIPT(mcc_ss_unstructured_send_req) = {
    Call(mcc_ss_please_wait_net),
    Bs(BSRP_SS_USS_REQUEST),
    Transf(mcc_ss_unstructured_send_wait),
};
// The page is called and not jumped to, because mcc_ss_information ends with a return; the module
// is left after the user has seen the answer.
SS_SCRIPT(mcc_ss_unstructured_show_answer) = {
    Task(TASK_SS_STK_STATUS_MODIFY),
    Call(mcc_ss_information),
    k_Exit,
};
// A USSD string changed by the SIM is sent again and no error is shown. Otherwise the text comes
// from the edit buffer and the module is left, since a typed string has no menu to go back to.
SS_SCRIPT(mcc_ss_unstructured_send_err) = {
    If(IF_SS_STK_MODIFIED, 1, mcc_ss_stk_modified_ussd_req),
    Report(EDIT_BUFFER_TEXT, REPORT_ERROR),
    k_Exit,
};
// The clear request goes out first, then the mark of an open network request is taken away. With
// the mark left set, a later end of a dialogue would be reported as "Done", and a stray error
// would send a rejection.
SS_SCRIPT(mcc_ss_clear_req) = {Bs(BSRP_SS_CLEAR), Task(TASK_SS_USSD_REQUEST_BY_SS, 0), k_Exit};
// A key left the USSD wait: the user time stops, the dialogue is cleared
// as the user's abort.
SS_SCRIPT(mcc_ss_clear_req_keyrelease) = {Task(TASK_SS_STOP_TIMER), Transf(mcc_ss_user_abort)};

// A network request: its text with "Reply" and "Exit"; the reply editor,
// or a rejection.
SS_SCRIPT(mcc_ss_unstructured_ind_show) = {
    Ip(IP_SS_UNSTRUCTURED),
    Task(TASK_SS_USSD_REQUEST_BY_SS, 1),
    Confirm(),
    TakeKey(),
    OnKey(K_LSOFT, mcc_ss_unstructured_reply),
    OnKey(K_SEND, mcc_ss_unstructured_reply),
    OnKey(K_INT, mcc_ss_unstructured_reply),
    Transf(mcc_ss_unstructured_rjt_user),
};
// Leaving the editor with END or the right soft key rejects the question, so the network is not
// left without an answer. Any other ending key sends the text. The reply is sent without waiting
// in place; the wait table then takes the next answer, an error, the end of the dialogue or the
// timeout.
SS_SCRIPT(mcc_ss_unstructured_reply) = {
    I(MCC_EBUF, 0),
    Edit(TXT_ENTER_RESPONSE),
    TakeKey(),
    OnKey(K_END, mcc_ss_unstructured_rjt_user),
    OnKey(K_RSOFT, mcc_ss_unstructured_rjt_user),
    Task(TASK_SS_REQUESTED_BY_SS, 1, BS_ANY),
    Call(mcc_ss_please_wait_net),
    Bs(BSRP_SS_UNSTRUCTURED_RSP),
    Transf(mcc_ss_unstructured_rsp_wait),
};
// The network has taken the reply. The mark of an open request is removed before the report, so an
// end of dialogue that arrives later shows no second "Done".
SS_SCRIPT(mcc_ss_unstructured_rsp) = {Task(TASK_SS_USSD_REQUEST_BY_SS, 0), Report(TXT_DONE), k_Exit};
// Serves the "Exit" choice, a reply editor that was left and an error while a request was still
// open. Nothing is shown, since the user chose to leave or is not waiting.
SS_SCRIPT(mcc_ss_unstructured_rjt_user) = {
    Bs(BSRP_SS_UNSTRUCTURED_RJT),
    Task(TASK_SS_USSD_REQUEST_BY_SS, 0),
    k_Exit,
};
// The error text of a failed reply. The request counts as closed from here on, so no rejection
// follows it.
SS_SCRIPT(mcc_ss_unstructured_err) = {
    Task(TASK_SS_USSD_REQUEST_BY_SS, 0),
    Report(EDIT_BUFFER_TEXT, REPORT_ERROR),
    k_Exit,
};
// After 60 seconds without an answer the dialogue is cleared at the network before the mark is
// removed and the error is shown. The user's abort clears in the same order but stays silent.
SS_SCRIPT(mcc_ss_unstructured_sending_timeout) = {
    Bs(BSRP_SS_CLEAR),
    Task(TASK_SS_USSD_REQUEST_BY_SS, 0),
    Report(TXT_NOT_ALLOWED, REPORT_ERROR),
    k_Exit,
};
// A network notification: kept, acknowledged and shown.
SS_SCRIPT(mcc_ss_unstructured_notify_show) = {
    Ip(IP_SS_UNSTRUCTURED_NOTIFY_SAVE),
    Ip(IP_SS_UNSTRUCTURED_NOTIFY),
    Bs(BSRP_SS_UNSTRUCTURED_NOTIFY_RSP),
    Call(mcc_ss_information),
    Transf(mcc_ss_unstructured_notify_end),
};
SS_SCRIPT(mcc_ss_unstructured_notify_end) = {k_Exit};
// Reached from the wait after a reply and from an end that no wait took. Removing the mark first
// means the same end cannot be reported twice.
SS_SCRIPT(mcc_ss_session_done) = {
    Task(TASK_SS_USSD_REQUEST_BY_SS, 0),
    Report(TXT_DONE),
    k_Exit,
};

// ---------------------------------------------------------------- menus

// Status pages of a menu interrogation (voice calls).
SS_SCRIPT(mcc_ss_status_active) = {Task(TASK_SS_SAVE_STATUS_RESULT), L2(TXT_VOICE_CALLS), L3(TXT_ACTIVE), k_Return};
// Writes the two middle lines only. Entry 1 was filled before the status request and entry 4 is
// added by the page itself. The active form also saves the status result, which is left out here.
SS_SCRIPT(mcc_ss_status_inactive) = {L2(TXT_VOICE_CALLS), L3(TXT_DEACTIVATE), k_Return};

// A status page (voice calls) with the Activate / Deactivate menu.
#define SS_STATUS_PAGE(name, status, title, activate, inactivate)         \
  SS_SCRIPT(name) = {                                                     \
      Call(status),                                                       \
      L4(title),                                                          \
      Page(),                                                             \
      Menu(TXT_ACTIVATE_MENU, 2, MENU_LEVEL),                             \
      Item(MCC_NAVIGSA, TXT_ACTIVATE_MENU, activate),                     \
      Item(MCC_NAVIGEA, TXT_ACTIVATE_MENU + 1, inactivate),               \
      k_RetMenu,                                                          \
  }
// The voice status bit picks the already-active or already-inactive page.
#define SS_STATUS_CHECK(name, active, inactive)                  \
  SS_SCRIPT(name) = {                                            \
      If(IF_CHECK_VOICE_CALLS_STATUS, 0, active),                \
      Transf(inactive),                                          \
  }
// A menu request for a condition or program: sets its code (basic
// service any) and runs the shared steps.
#define SS_MENU_STEP(name, code, shared) \
  SS_SCRIPT(name) = {Task(TASK_SS_SET_MENU_INDICATOR, code, BS_ANY), Transf(shared)}

// Forwarding of one condition: the menu indicator is set by the caller,
// the condition's status check follows the interrogation.
SS_SCRIPT(mcc_ss_cf_status_menu) = {
    If(IF_SS_CHECK_CFU_INIT_FOR_MENU, 0, mcc_ss_need_cfu_init),
    Task(TASK_CHECK_ALS_ACTIVELINE),
    Task(TASK_SS_RESET_SAVED_STATUS_RESULT),
    Task(TASK_CLEAR_PB_NUM_ARRAY),
    Call(mcc_ss_please_wait),
    Bsrp(BSRP_SS_INTERROGATION, SS_SRC_MENU, mcc_ss_menu_err),
    If(IF_CHECK_PB_RET_SCREEN01, 0x21, mcc_ss_check_cf_always_voice_calls_status),
    If(IF_CHECK_PB_RET_SCREEN01, 0x29, mcc_ss_check_cf_busy_voice_calls_status),
    If(IF_CHECK_PB_RET_SCREEN01, 0x2A, mcc_ss_check_cf_no_reply_voice_calls_status),
    If(IF_CHECK_PB_RET_SCREEN01, 0x2B, mcc_ss_check_cf_unreachable_voice_calls_status),
    k_RetMenu,
};
// The title goes into entry 1 before the shared script sends the status request, and the code set
// here brings the reply back to the right pages. A new condition needs its code here, in
// mcc_ss_cf_status_menu and in the tables that choose a name line or reopen the editor.
#define SS_CF_STATUS_CHECK(name, code, title)        \
  SS_SCRIPT(name) = {                                 \
      Task(TASK_SS_SET_MENU_INDICATOR, code, BS_ANY), \
      L1(title),                                      \
      Transf(mcc_ss_cf_status_menu),                  \
  }
// The codes are the supplementary-service codes of GSM: 0x21 for unconditional forwarding, 0x29
// for busy, 0x2A for no reply and 0x2B for not reachable. The group codes 0x20 and 0x28, for all
// and all conditional forwarding, are used elsewhere in this module.
SS_CF_STATUS_CHECK(mcc_ss_cf_always_status_check, 0x21, TXT_DIVERT_ALWAYS);
SS_CF_STATUS_CHECK(mcc_ss_cf_busy_status_check, 0x29, TXT_BUSY);
SS_CF_STATUS_CHECK(mcc_ss_cf_no_reply_status_check, 0x2A, TXT_NO_REPLY);
SS_CF_STATUS_CHECK(mcc_ss_cf_unreachable_status_check, 0x2B, TXT_UNREACHABLE);

// The pattern for each condition: the status check sets 0x21, the shared script asks the network
// and branches here on 0x21, and the voice status picks one of two pages. Both pages lead to the
// same activate and deactivate steps.
SS_STATUS_CHECK(mcc_ss_check_cf_always_voice_calls_status, mcc_ss_cf_always_voice_calls_already_active,
                mcc_ss_cf_always_voice_calls_already_inactive);
// Activate is offered even while forwarding is active, so the user can register another number
// without erasing the old one first.
SS_STATUS_PAGE(mcc_ss_cf_always_voice_calls_already_active, mcc_ss_status_active, TXT_CALL_DIVERTING,
               mcc_ss_cf_always_voice_calls_activate, mcc_ss_cf_always_voice_calls_inactivate);
SS_STATUS_PAGE(mcc_ss_cf_always_voice_calls_already_inactive, mcc_ss_status_inactive, TXT_CALL_DIVERTING,
               mcc_ss_cf_always_voice_calls_activate, mcc_ss_cf_always_voice_calls_inactivate);
// Sets the code again, with the basic service back to any, although the status check has set both.
// This step is also entered on the way back from the phonebook, after the options menu has
// narrowed the basic service to a single one.
SS_MENU_STEP(mcc_ss_cf_always_voice_calls_activate, 0x21, mcc_ss_cf_activate);
// Deactivating forwarding from the menu sends an erasure, so the code set here selects which
// registration is removed.
SS_MENU_STEP(mcc_ss_cf_always_voice_calls_inactivate, 0x21, mcc_ss_cf_inactivate);

// The branch target of code 0x29. The reply of the status request has to be the latest one when
// this test runs, as it carries no code of its own.
SS_STATUS_CHECK(mcc_ss_check_cf_busy_voice_calls_status, mcc_ss_cf_busy_voice_calls_already_active,
                mcc_ss_cf_busy_voice_calls_already_inactive);
SS_STATUS_PAGE(mcc_ss_cf_busy_voice_calls_already_active, mcc_ss_status_active, TXT_CALL_DIVERTING,
               mcc_ss_cf_busy_voice_calls_activate, mcc_ss_cf_busy_voice_calls_inactivate);
SS_STATUS_PAGE(mcc_ss_cf_busy_voice_calls_already_inactive, mcc_ss_status_inactive, TXT_CALL_DIVERTING,
               mcc_ss_cf_busy_voice_calls_activate, mcc_ss_cf_busy_voice_calls_inactivate);
// The number is asked for and registered directly, as no time belongs to this condition.
SS_MENU_STEP(mcc_ss_cf_busy_voice_calls_activate, 0x29, mcc_ss_cf_activate);
SS_MENU_STEP(mcc_ss_cf_busy_voice_calls_inactivate, 0x29, mcc_ss_cf_inactivate);

// The branch target of code 0x2A. The status pages work as for the other conditions; the no-reply
// time plays a part only when forwarding is activated.
SS_STATUS_CHECK(mcc_ss_check_cf_no_reply_voice_calls_status, mcc_ss_cf_no_reply_voice_calls_already_active,
                mcc_ss_cf_no_reply_voice_calls_already_inactive);
SS_STATUS_PAGE(mcc_ss_cf_no_reply_voice_calls_already_active, mcc_ss_status_active, TXT_CALL_DIVERTING,
               mcc_ss_cf_no_reply_voice_calls_activate, mcc_ss_cf_no_reply_voice_calls_inactivate);
SS_STATUS_PAGE(mcc_ss_cf_no_reply_voice_calls_already_inactive, mcc_ss_status_inactive, TXT_CALL_DIVERTING,
               mcc_ss_cf_no_reply_voice_calls_activate, mcc_ss_cf_no_reply_voice_calls_inactivate);
// With 0x2A set, the number check goes on to the time menu: number editor, time, then the timed
// registration, which returns two levels up and not one.
SS_MENU_STEP(mcc_ss_cf_no_reply_voice_calls_activate, 0x2A, mcc_ss_cf_activate);
SS_MENU_STEP(mcc_ss_cf_no_reply_voice_calls_inactivate, 0x2A, mcc_ss_cf_inactivate);

// The branch target of code 0x2B, the last one tested in mcc_ss_cf_status_menu; a code that
// matches none of the four goes back to the menu.
SS_STATUS_CHECK(mcc_ss_check_cf_unreachable_voice_calls_status, mcc_ss_cf_unreachable_voice_calls_already_active,
                mcc_ss_cf_unreachable_voice_calls_already_inactive);
SS_STATUS_PAGE(mcc_ss_cf_unreachable_voice_calls_already_active, mcc_ss_status_active, TXT_CALL_DIVERTING,
               mcc_ss_cf_unreachable_voice_calls_activate, mcc_ss_cf_unreachable_voice_calls_inactivate);
SS_STATUS_PAGE(mcc_ss_cf_unreachable_voice_calls_already_inactive, mcc_ss_status_inactive, TXT_CALL_DIVERTING,
               mcc_ss_cf_unreachable_voice_calls_activate, mcc_ss_cf_unreachable_voice_calls_inactivate);
// Like busy, this goes from the number editor straight to the registration, with 0x2B still in the
// indicator to pick the name line of the result page.
SS_MENU_STEP(mcc_ss_cf_unreachable_voice_calls_activate, 0x2B, mcc_ss_cf_activate);
SS_MENU_STEP(mcc_ss_cf_unreachable_voice_calls_inactivate, 0x2B, mcc_ss_cf_inactivate);
// All conditional forwarding (no menu of the network services offers it):
// the number, then its no-reply time.
SS_MENU_STEP(mcc_ss_cf_unavailable_voice_calls_activate, 0x28, mcc_ss_cf_activate);

// The voice service of the line: 89 on line 2, else telephony.
#define SS_VOICE_SERVICE                                                                 \
  I(MCC_IF, SG_SS, IF_CHECK_ALS_ACTIVELINE, 0, 1, mcc_ss_set_bs_line2),                  \
      I(MCC_ELSE, 0, 0, 0, 1, mcc_ss_set_bs_voice)
// Activation asks for the number (pre-filled: a phonebook pick, the stored
// number or the answering service) and registers it for voice. Its steps:
// line 3 the number editor, line 4 the number's check (empty: the options
// menu; no reply and all conditional: the time menu), line 5 the
// registration.
SS_SCRIPT(mcc_ss_cf_activate) = {
    Task(TASK_WRITE_CF_NUM_INTO_EBUF, BS_TELEPHONY, 0),
    Transf(mcc_ss_start_line3),
};
// END leaves the module and the right soft key goes back to the menu it came from. Other keys
// accept what has been typed, including nothing at all, which the next step sorts out.
SS_SCRIPT(mcc_ss_start_line3) = {
    Edit(TXT_ENTER_NUMBER),
    TakeKey(),
    OnKey(K_END, mcc_ss_exit),
    OnKey(K_RSOFT, mcc_ss_retmenu1),
    Transf(mcc_ss_start_line4),
};
// The empty number is tested first, so it leads to the options menu for each condition and never
// reaches the time menu. With 0x21, 0x29 or 0x2B in the indicator the registration follows at
// once.
SS_SCRIPT(mcc_ss_start_line4) = {
    If(IF_CHECK_PHONE_NUMBER_LENGTH, 0, mcc_ss_options_menu),
    If(IF_CHECK_PB_RET_SCREEN01, 0x2A, mcc_ss_cf_no_reply_voice_calls_time_set),
    If(IF_CHECK_PB_RET_SCREEN01, 0x28, mcc_ss_cf_unavailable_voice_calls_time_set),
    Transf(mcc_ss_start_line5),
};

// The options of an empty number: a number picked from the phonebook or
// taken from the mailbox list. Back returns to the number editor, END
// leaves; the line's basic service tells the returns which editor.
SS_SCRIPT(mcc_ss_options_menu) = {
    SS_VOICE_SERVICE,
    Menu(TXT_PHONEBOOK, 2, MENU_LEVEL),
    Item(MCC_NAVIGSA, TXT_PHONEBOOK, mcc_ss_set_flag_then_call_phonebook),
    Item(MCC_NAVIGEA, TXT_VOICE_SERVER, mcc_ss_number_from_mailbox),
    TakeKey(),
    OnKey(K_END, mcc_ss_exit),
    Transf(mcc_ss_check_return_from_options_menu),
};
// Leaving the options with a key other than END takes the same way as coming back from the
// phonebook. As no number has been picked, the editor opens without one from there.
SS_SCRIPT(mcc_ss_check_return_from_options_menu) = {Transf(mcc_ss_check_return_edit_screen)};
// The name list in pick mode: the options level is dropped (the return
// goes to the editor, not to the menu), an older pick cleared.
// The mailbox list: the options level dropped and an older pick cleared
// as for the phonebook; the phonebook returns to the editor itself.
SS_SCRIPT(mcc_ss_number_from_mailbox) = {
    I(MCC_REDUCE_MENU_STACK, 1),
    Task(TASK_CLEAR_PB_NUM_ARRAY),
    Transf(mcc_dir_vms_cf_num_get_from_vms),
};
// The steps come before the jump because control does not return to this table. An old pick must
// be gone before pick mode is turned on, or it could pass for the new choice. Pick mode is ended
// by mcc_ss_check_return_edit_screen.
SS_SCRIPT(mcc_ss_set_flag_then_call_phonebook) = {
    I(MCC_REDUCE_MENU_STACK, 1),
    Task(TASK_CLEAR_PB_NUM_ARRAY),
    Task(TASK_SET_PB_FLAG, 1),
    Transf(mcc_dir_total_search_name_script),
};
// Back from the options menu or the phonebook (a number picked or not):
// the pick mode ends, the condition's number editor opens again with the
// pick.
SS_SCRIPT(mcc_ss_check_return_edit_screen) = {
    Task(TASK_SET_PB_FLAG, 0),
    If(IF_CHECK_PB_RET_SCREEN01, 0x21, mcc_ss_check_return_edit_screen_for_cfu),
    If(IF_CHECK_PB_RET_SCREEN01, 0x29, mcc_ss_check_return_edit_screen_for_busy),
    If(IF_CHECK_PB_RET_SCREEN01, 0x2A, mcc_ss_check_return_edit_screen_for_no_reply),
    If(IF_CHECK_PB_RET_SCREEN01, 0x2B, mcc_ss_check_return_edit_screen_for_not_reachable),
    If(IF_CHECK_PB_RET_SCREEN01, 0x28, mcc_ss_check_return_edit_screen_for_all_condition),
    Transf(mcc_ss_check_return_edit_screen2),
};
// The editor is opened again only if the options menu had set the basic service to 11. With
// another value the pick is dropped and the module is left.
#define SS_RETURN_EDIT(name, activate)                                \
  SS_SCRIPT(name) = {                                                 \
      If(IF_CHECK_PB_RET_SCREEN02, BS_TELEPHONY, activate),           \
      Transf(mcc_ss_check_return_edit_screen2),                       \
  }
// The five lines tie a code to its activate step, which sets the indicator anew and then fills the
// number editor. Each pairing has to match the code tested in mcc_ss_check_return_edit_screen.
SS_RETURN_EDIT(mcc_ss_check_return_edit_screen_for_cfu, mcc_ss_cf_always_voice_calls_activate);
SS_RETURN_EDIT(mcc_ss_check_return_edit_screen_for_busy, mcc_ss_cf_busy_voice_calls_activate);
SS_RETURN_EDIT(mcc_ss_check_return_edit_screen_for_no_reply, mcc_ss_cf_no_reply_voice_calls_activate);
SS_RETURN_EDIT(mcc_ss_check_return_edit_screen_for_not_reachable, mcc_ss_cf_unreachable_voice_calls_activate);
// For code 0x28, whose activate step leads on from the number to the time menu, as no reply does.
SS_RETURN_EDIT(mcc_ss_check_return_edit_screen_for_all_condition, mcc_ss_cf_unavailable_voice_calls_activate);
// No number editor for the condition and class: the pick is dropped and the
// module leaves.
SS_SCRIPT(mcc_ss_check_return_edit_screen2) = {Task(TASK_CLEAR_PB_NUM_ARRAY), Transf(mcc_ss_exit)};
// The no-reply time (5 to 30 s), then the registration; its page and
// errors go back past the time menu.
#define SS_TIME_MENU(name, s5, s10, s15, s20, s25, s30)                   \
  SS_SCRIPT(name) = {                                                    \
      Menu(TXT_SECONDS_5, 6, MENU_LEVEL),                                \
      Item(MCC_NAVIGSA, TXT_SECONDS_5, s5),                              \
      Item(MCC_NAVIGA, TXT_SECONDS_5 + 1, s10),                          \
      Item(MCC_NAVIGA, TXT_SECONDS_5 + 2, s15),                          \
      Item(MCC_NAVIGA, TXT_SECONDS_5 + 3, s20),                          \
      Item(MCC_NAVIGA, TXT_SECONDS_5 + 4, s25),                          \
      Item(MCC_NAVIGEA, TXT_SECONDS_5 + 5, s30),                         \
      k_RetMenu,                                                         \
  }
// One script for each time: run the task that sets it, then go on to the registration. The task
// numbers rise by one for each 5 seconds, so 5 s is task 15, 20 s is task 18 and 30 s is task 20.
#define SS_TIME_SET(name, task, then) SS_SCRIPT(name) = {Task(task), Transf(then)}
// Reached from the number check with 0x2A. The time has to be set before the request goes out, so
// the registration is sent from the scripts behind the items and not from the menu itself. Leaving
// the menu without a choice goes back one level and registers nothing.
SS_TIME_MENU(mcc_ss_cf_no_reply_voice_calls_time_set, mcc_ss_cf_no_reply_voice_calls_time_set_5,
             mcc_ss_cf_no_reply_voice_calls_time_set_10, mcc_ss_cf_no_reply_voice_calls_time_set_15,
             mcc_ss_cf_no_reply_voice_calls_time_set_20, mcc_ss_cf_no_reply_voice_calls_time_set_25,
             mcc_ss_cf_no_reply_voice_calls_time_set_30);
SS_TIME_SET(mcc_ss_cf_no_reply_voice_calls_time_set_5, 15, mcc_ss_cf_no_reply_voice_calls_time_set_then_activate);
SS_TIME_SET(mcc_ss_cf_no_reply_voice_calls_time_set_10, 16, mcc_ss_cf_no_reply_voice_calls_time_set_then_activate);
SS_TIME_SET(mcc_ss_cf_no_reply_voice_calls_time_set_15, 17, mcc_ss_cf_no_reply_voice_calls_time_set_then_activate);
SS_TIME_SET(mcc_ss_cf_no_reply_voice_calls_time_set_20, 18, mcc_ss_cf_no_reply_voice_calls_time_set_then_activate);
SS_TIME_SET(mcc_ss_cf_no_reply_voice_calls_time_set_25, 19, mcc_ss_cf_no_reply_voice_calls_time_set_then_activate);
SS_TIME_SET(mcc_ss_cf_no_reply_voice_calls_time_set_30, 20, mcc_ss_cf_no_reply_voice_calls_time_set_then_activate);
SS_SCRIPT(mcc_ss_cf_no_reply_voice_calls_time_set_then_activate) = {Transf(mcc_ss_cf_register_timed)};
// The same six times for all conditional forwarding, code 0x28. The tasks 15 to 20 are shared with
// the no-reply menu, and only the scripts' names are separate.
SS_TIME_MENU(mcc_ss_cf_unavailable_voice_calls_time_set, mcc_ss_cf_unavailable_voice_calls_time_set_5,
             mcc_ss_cf_unavailable_voice_calls_time_set_10, mcc_ss_cf_unavailable_voice_calls_time_set_15,
             mcc_ss_cf_unavailable_voice_calls_time_set_20, mcc_ss_cf_unavailable_voice_calls_time_set_25,
             mcc_ss_cf_unavailable_voice_calls_time_set_30);
SS_TIME_SET(mcc_ss_cf_unavailable_voice_calls_time_set_5, 15, mcc_ss_cf_unavailable_voice_calls_time_set_then_activate);
SS_TIME_SET(mcc_ss_cf_unavailable_voice_calls_time_set_10, 16,
            mcc_ss_cf_unavailable_voice_calls_time_set_then_activate);
SS_TIME_SET(mcc_ss_cf_unavailable_voice_calls_time_set_15, 17,
            mcc_ss_cf_unavailable_voice_calls_time_set_then_activate);
SS_TIME_SET(mcc_ss_cf_unavailable_voice_calls_time_set_20, 18,
            mcc_ss_cf_unavailable_voice_calls_time_set_then_activate);
SS_TIME_SET(mcc_ss_cf_unavailable_voice_calls_time_set_25, 19,
            mcc_ss_cf_unavailable_voice_calls_time_set_then_activate);
SS_TIME_SET(mcc_ss_cf_unavailable_voice_calls_time_set_30, 20,
            mcc_ss_cf_unavailable_voice_calls_time_set_then_activate);
SS_SCRIPT(mcc_ss_cf_unavailable_voice_calls_time_set_then_activate) = {Transf(mcc_ss_cf_register_timed)};
// Called when the active line is the second one. It replaces the "any" basic service that the
// activate step had set, so it must run after that step and before the request.
SS_SCRIPT(mcc_ss_set_bs_line2) = {Task(TASK_SS_REQUESTED_BY_SS, 0, 89), k_Return};
// The other branch of the same choice. One of the two always runs, so a forwarding request from
// the menu goes out for a single voice service.
SS_SCRIPT(mcc_ss_set_bs_voice) = {Task(TASK_SS_REQUESTED_BY_SS, 0, BS_TELEPHONY), k_Return};
// The registration's page: the divert name, the line, the number sent and
// "Call diverting".
// The number editor took entry 1: the condition's name is written again.
#define SS_CF_NAME                                                                  \
  I(MCC_IF, SG_SS, IF_CHECK_PB_RET_SCREEN01, 0x21, 1, mcc_ss_cf_name_always),       \
      I(MCC_IF, SG_SS, IF_CHECK_PB_RET_SCREEN01, 0x29, 1, mcc_ss_cf_name_busy),     \
      I(MCC_IF, SG_SS, IF_CHECK_PB_RET_SCREEN01, 0x2A, 1, mcc_ss_cf_name_no_reply), \
      I(MCC_IF, SG_SS, IF_CHECK_PB_RET_SCREEN01, 0x2B, 1, mcc_ss_cf_name_unreachable), \
      I(MCC_IF, SG_SS, IF_CHECK_PB_RET_SCREEN01, 0x28, 1, mcc_ss_cf_name_conditional)
// One of five name lines of which at most one is called, since each is tied to a different code.
// They are needed because the typed number has taken the place of the title written before the
// status request.
SS_SCRIPT(mcc_ss_cf_name_always) = {L1(TXT_DIVERT_ALWAYS), k_Return};
SS_SCRIPT(mcc_ss_cf_name_busy) = {L1(TXT_BUSY), k_Return};
SS_SCRIPT(mcc_ss_cf_name_no_reply) = {L1(TXT_NO_REPLY), k_Return};
SS_SCRIPT(mcc_ss_cf_name_unreachable) = {L1(TXT_UNREACHABLE), k_Return};
SS_SCRIPT(mcc_ss_cf_name_conditional) = {L1(TXT_CONDITIONAL), k_Return};
// The basic service is chosen first, then the request is sent with the code from the indicator and
// the number from the editor. The page lines are written only after the confirmation. An error
// shows its text and goes back one level without touching the page.
SS_SCRIPT(mcc_ss_start_line5) = {
    SS_VOICE_SERVICE,
    Call(mcc_ss_please_wait),
    Bsrp(BSRP_SS_REGISTRATION, SS_SRC_MENU, mcc_ss_menu_err),
    SS_CF_NAME,
    L2(TXT_VOICE_CALLS),
    Call(mcc_ss_cf_phonenumber),
    L4(TXT_CALL_DIVERTING),
    Transf(mcc_ss_cf_menu_result),
};
// Text 0 with flag 0x01 puts the number in the line instead of a fixed text, so the user sees
// where calls are now sent.
SS_SCRIPT(mcc_ss_cf_phonenumber) = {L3(0, 0x01), k_Return};
// The common end of the menu changes for forwarding, waiting and barring. The divert state is
// refreshed after the page, and going back also clears the menu-origin flag.
SS_SCRIPT(mcc_ss_cf_menu_result) = {Page(), Task(TASK_SS_CFU_ICON_UPDATE), Transf(mcc_ss_retmenu1)};
// The same after the time menu.
SS_SCRIPT(mcc_ss_cf_register_timed) = {
    SS_VOICE_SERVICE,
    Call(mcc_ss_please_wait),
    Bsrp(BSRP_SS_REGISTRATION, SS_SRC_MENU, mcc_ss_registration_err_ret_ml2),
    SS_CF_NAME,
    L2(TXT_VOICE_CALLS),
    Call(mcc_ss_cf_phonenumber),
    L4(TXT_CALL_DIVERTING),
    Page(),
    Task(TASK_SS_CFU_ICON_UPDATE),
    Transf(mcc_ss_retmenu2_edit),
};
// The counterpart of mcc_ss_menu_err for the timed registration: it goes back two levels, so that
// a failed request ends in the same place as a successful one.
SS_SCRIPT(mcc_ss_registration_err_ret_ml2) = {Call(mcc_ss_ebuf_display_err), Transf(mcc_ss_retmenu2_edit)};
// Sends an erasure, which removes the registered number, and not a deactivation, which would keep
// it with the network. The page names the condition by the code that is still in the indicator.
SS_SCRIPT(mcc_ss_cf_inactivate) = {
    SS_VOICE_SERVICE,
    Call(mcc_ss_please_wait),
    Bsrp(BSRP_SS_ERASURE, SS_SRC_MENU, mcc_ss_menu_err),
    SS_CF_NAME,
    L2(TXT_VOICE_CALLS),
    L3(TXT_DEACTIVATE),
    L4(TXT_CALL_DIVERTING),
    Transf(mcc_ss_cf_menu_result),
};
// Cancel all: erasure of all forwarding.
SS_SCRIPT(mcc_ss_cf_cancel_all) = {
    Task(TASK_SS_SET_MENU_INDICATOR, 0x20, BS_ANY),
    Call(mcc_ss_please_wait),
    Bsrp(BSRP_SS_ERASURE, SS_SRC_MENU, mcc_ss_menu_err),
    L1(TXT_ALL_DIVERTING),
    L2(TXT_ALL_CALLS),
    L3(TXT_DEACTIVATE),
    L4(TXT_CALL_DIVERTING),
    Transf(mcc_ss_cf_menu_result),
};

// Call waiting: status, then activation or deactivation for voice; line 2
// has scripts of its own (the request takes basic service 89 there).
SS_SCRIPT(mcc_ss_cw_status) = {Task(TASK_CHECK_ALS_ACTIVELINE), Transf(mcc_ss_check_als_for_cw)};
// The interrogation; an error goes back to the menu.
#define SS_CW_INTERROGATE                                       \
  Task(TASK_SS_SET_MENU_INDICATOR, 0x41, BS_ANY), Call(mcc_ss_please_wait), \
      Bsrp(BSRP_SS_INTERROGATION, SS_SRC_MENU, mcc_ss_menu_err), L1(0)
// Relies on mcc_ss_cw_status having looked up the active line just before. Both ways send the same
// status request with code 0x41, the GSM code for call waiting, and any basic service; they differ
// in the pages that follow.
SS_SCRIPT(mcc_ss_check_als_for_cw) = {
    If(IF_CHECK_ALS_ACTIVELINE, 0, mcc_ss_cw_status_for_line2),
    SS_CW_INTERROGATE,
    Transf(mcc_ss_check_cw_voice_calls_status),
};
SS_SCRIPT(mcc_ss_cw_status_for_line2) = {
    SS_CW_INTERROGATE,
    If(IF_CHECK_VOICE_CALLS_STATUS, 0, mcc_ss_cw_line2_already_active),
    Transf(mcc_ss_cw_line2_already_inactive),
};
// Picks the page from the reply just received, as for forwarding. Entry 1 has been written with
// text 0 by then, because call waiting has no condition to name.
SS_STATUS_CHECK(mcc_ss_check_cw_voice_calls_status, mcc_ss_cw_voice_calls_already_active,
                mcc_ss_cw_voice_calls_already_inactive);
SS_STATUS_PAGE(mcc_ss_cw_voice_calls_already_active, mcc_ss_status_active, TXT_CALL_WAITING,
               mcc_ss_cw_voice_calls_activate, mcc_ss_cw_voice_calls_inactivate);
SS_STATUS_PAGE(mcc_ss_cw_voice_calls_already_inactive, mcc_ss_status_inactive, TXT_CALL_WAITING,
               mcc_ss_cw_voice_calls_activate, mcc_ss_cw_voice_calls_inactivate);
// Goes to the shared activation without setting the code, which the shared script does itself. The
// forwarding conditions differ here, since each of them has to bring its own code.
SS_SCRIPT(mcc_ss_cw_voice_calls_activate) = {Transf(mcc_ss_cw_activate)};
SS_SCRIPT(mcc_ss_cw_voice_calls_inactivate) = {Transf(mcc_ss_cw_inactivate)};
SS_STATUS_PAGE(mcc_ss_cw_line2_already_active, mcc_ss_status_active, TXT_CALL_WAITING, mcc_ss_cw_line2_activate,
               mcc_ss_cw_line2_inactivate);
SS_STATUS_PAGE(mcc_ss_cw_line2_already_inactive, mcc_ss_status_inactive, TXT_CALL_WAITING,
               mcc_ss_cw_line2_activate, mcc_ss_cw_line2_inactivate);
SS_SCRIPT(mcc_ss_cw_line2_activate) = {Transf(mcc_ss_cw_activate)};
SS_SCRIPT(mcc_ss_cw_line2_inactivate) = {Transf(mcc_ss_cw_inactivate)};
// Narrows the indicator from any service to telephony, then sends the request and takes the reply
// in one step. Entry 1 is written again with text 0, so that nothing left in it shows up on the
// page.
SS_SCRIPT(mcc_ss_cw_activate) = {
    Task(TASK_SS_SET_MENU_INDICATOR, 0x41, BS_TELEPHONY),
    Call(mcc_ss_please_wait),
    Bsrp(BSRP_SS_ACTIVATION, SS_SRC_MENU, mcc_ss_menu_err),
    L1(0),
    L2(TXT_VOICE_CALLS),
    L3(TXT_ACTIVE),
    L4(TXT_CALL_WAITING),
    Transf(mcc_ss_cf_menu_result),
};
// Call waiting has no number to erase, so this sends a true deactivation where the forwarding menu
// sends an erasure.
SS_SCRIPT(mcc_ss_cw_inactivate) = {
    Task(TASK_SS_SET_MENU_INDICATOR, 0x41, BS_TELEPHONY),
    Call(mcc_ss_please_wait),
    Bsrp(BSRP_SS_DEACTIVATION, SS_SRC_MENU, mcc_ss_menu_err),
    L1(0),
    L2(TXT_VOICE_CALLS),
    L3(TXT_DEACTIVATE),
    L4(TXT_CALL_WAITING),
    Transf(mcc_ss_cf_menu_result),
};

// Barring of one program: its status page, then Activate or Deactivate.
SS_SCRIPT(mcc_ss_bar_status_menu) = {
    Call(mcc_ss_please_wait),
    Bsrp(BSRP_SS_INTERROGATION, SS_SRC_MENU, mcc_ss_menu_err),
    If(IF_CHECK_PB_RET_SCREEN01, 0x92, mcc_ss_check_baoc_voice_calls_status),
    If(IF_CHECK_PB_RET_SCREEN01, 0x93, mcc_ss_check_baoi_voice_calls_status),
    If(IF_CHECK_PB_RET_SCREEN01, 0x94, mcc_ss_check_baoic_except_home_voice_calls_status),
    If(IF_CHECK_PB_RET_SCREEN01, 0x9A, mcc_ss_check_baic_voice_calls_status),
    If(IF_CHECK_PB_RET_SCREEN01, 0x9B, mcc_ss_check_baic_roaming_voice_calls_status),
    k_RetMenu,
};
// Sets the code and the title for the shared status script, as the forwarding macro does. The code
// also picks the editor action and the name line later on, through SS_BAR_EACH.
#define SS_BAR_STATUS_CHECK(name, code, title)        \
  SS_SCRIPT(name) = {                                  \
      Task(TASK_SS_SET_MENU_INDICATOR, code, BS_ANY),  \
      L1(title),                                       \
      Transf(mcc_ss_bar_status_menu),                  \
  }
// The codes are again those of GSM: 0x92 all outgoing, 0x93 outgoing international, 0x94 the same
// except to the home country, 0x9A all incoming and 0x9B incoming while roaming. 0x90 stands for
// all barring and is used by the cancel-all script.
SS_BAR_STATUS_CHECK(mcc_ss_bar_all_outgoing_status_check, 0x92, TXT_ALL_OUTGOING);
SS_BAR_STATUS_CHECK(mcc_ss_bar_international_status_check, 0x93, TXT_INTERNATIONAL);
SS_BAR_STATUS_CHECK(mcc_ss_bar_international_except_home_status_check, 0x94, TXT_INTL_EXCEPT_HOME);
SS_BAR_STATUS_CHECK(mcc_ss_bar_all_incoming_status_check, 0x9A, TXT_ALL_INCOMING);
SS_BAR_STATUS_CHECK(mcc_ss_bar_incoming_while_abroad_status_check, 0x9B, TXT_INCOMING_ABROAD);

// The pattern for each barring program: code 0x92 brings the status reply here, the voice status
// picks a page, and both pages offer the same two steps. The steps ask for the barring password
// before anything changes.
SS_STATUS_CHECK(mcc_ss_check_baoc_voice_calls_status, mcc_ss_baoc_voice_calls_already_active,
                mcc_ss_baoc_voice_calls_already_inactive);
// Asking for the status needs no password, so the page comes up first and the prompt opens only
// once Activate or Deactivate is chosen.
SS_STATUS_PAGE(mcc_ss_baoc_voice_calls_already_active, mcc_ss_status_active, TXT_CALL_BARRING,
               mcc_ss_baoc_voice_calls_activate, mcc_ss_baoc_voice_calls_inactivate);
SS_STATUS_PAGE(mcc_ss_baoc_voice_calls_already_inactive, mcc_ss_status_inactive, TXT_CALL_BARRING,
               mcc_ss_baoc_voice_calls_activate, mcc_ss_baoc_voice_calls_inactivate);
// The code set here outlives the password prompt and the wait. With 0x92 it selects action 27 when
// the password is sent and the "all outgoing" name line when the confirmation arrives.
SS_MENU_STEP(mcc_ss_baoc_voice_calls_activate, 0x92, mcc_ss_bar_activate);
// Leads to the deactivation prompt, where the same code 0x92 selects action 42.
SS_MENU_STEP(mcc_ss_baoc_voice_calls_inactivate, 0x92, mcc_ss_bar_inactivate);

// The branch target of code 0x93 in mcc_ss_bar_status_menu. The table itself tests nothing but the
// voice status.
SS_STATUS_CHECK(mcc_ss_check_baoi_voice_calls_status, mcc_ss_baoi_voice_calls_already_active,
                mcc_ss_baoi_voice_calls_already_inactive);
SS_STATUS_PAGE(mcc_ss_baoi_voice_calls_already_active, mcc_ss_status_active, TXT_CALL_BARRING,
               mcc_ss_baoi_voice_calls_activate, mcc_ss_baoi_voice_calls_inactivate);
SS_STATUS_PAGE(mcc_ss_baoi_voice_calls_already_inactive, mcc_ss_status_inactive, TXT_CALL_BARRING,
               mcc_ss_baoi_voice_calls_activate, mcc_ss_baoi_voice_calls_inactivate);
// Code 0x93 leads to action 32 for switching on; the deactivate step below leads to action 47.
SS_MENU_STEP(mcc_ss_baoi_voice_calls_activate, 0x93, mcc_ss_bar_activate);
SS_MENU_STEP(mcc_ss_baoi_voice_calls_inactivate, 0x93, mcc_ss_bar_inactivate);

// The branch target of code 0x94, the international program that leaves calls to the home country
// free.
SS_STATUS_CHECK(mcc_ss_check_baoic_except_home_voice_calls_status, mcc_ss_baoic_except_home_voice_calls_already_active,
                mcc_ss_baoic_except_home_voice_calls_already_inactive);
SS_STATUS_PAGE(mcc_ss_baoic_except_home_voice_calls_already_active, mcc_ss_status_active, TXT_CALL_BARRING,
               mcc_ss_baoic_except_home_voice_calls_activate, mcc_ss_baoic_except_home_voice_calls_inactivate);
SS_STATUS_PAGE(mcc_ss_baoic_except_home_voice_calls_already_inactive, mcc_ss_status_inactive, TXT_CALL_BARRING,
               mcc_ss_baoic_except_home_voice_calls_activate, mcc_ss_baoic_except_home_voice_calls_inactivate);
// Code 0x94 leads to action 37, and to action 52 in the deactivate step below.
SS_MENU_STEP(mcc_ss_baoic_except_home_voice_calls_activate, 0x94, mcc_ss_bar_activate);
SS_MENU_STEP(mcc_ss_baoic_except_home_voice_calls_inactivate, 0x94, mcc_ss_bar_inactivate);

// The branch target of code 0x9A, the first of the two programs for incoming calls.
SS_STATUS_CHECK(mcc_ss_check_baic_voice_calls_status, mcc_ss_baic_voice_calls_already_active,
                mcc_ss_baic_voice_calls_already_inactive);
SS_STATUS_PAGE(mcc_ss_baic_voice_calls_already_active, mcc_ss_status_active, TXT_CALL_BARRING,
               mcc_ss_baic_voice_calls_activate, mcc_ss_baic_voice_calls_inactivate);
SS_STATUS_PAGE(mcc_ss_baic_voice_calls_already_inactive, mcc_ss_status_inactive, TXT_CALL_BARRING,
               mcc_ss_baic_voice_calls_activate, mcc_ss_baic_voice_calls_inactivate);
// Code 0x9A leads to action 57, and to action 67 in the deactivate step below.
SS_MENU_STEP(mcc_ss_baic_voice_calls_activate, 0x9A, mcc_ss_bar_activate);
SS_MENU_STEP(mcc_ss_baic_voice_calls_inactivate, 0x9A, mcc_ss_bar_inactivate);

// The branch target of code 0x9B. It is the last code tested; an indicator that matches none of
// the five goes back to the menu.
SS_STATUS_CHECK(mcc_ss_check_baic_roaming_voice_calls_status, mcc_ss_baic_roaming_voice_calls_already_active,
                mcc_ss_baic_roaming_voice_calls_already_inactive);
SS_STATUS_PAGE(mcc_ss_baic_roaming_voice_calls_already_active, mcc_ss_status_active, TXT_CALL_BARRING,
               mcc_ss_baic_roaming_voice_calls_activate, mcc_ss_baic_roaming_voice_calls_inactivate);
SS_STATUS_PAGE(mcc_ss_baic_roaming_voice_calls_already_inactive, mcc_ss_status_inactive, TXT_CALL_BARRING,
               mcc_ss_baic_roaming_voice_calls_activate, mcc_ss_baic_roaming_voice_calls_inactivate);
// Code 0x9B leads to action 62, and to action 72 in the deactivate step below.
SS_MENU_STEP(mcc_ss_baic_roaming_voice_calls_activate, 0x9B, mcc_ss_bar_activate);
SS_MENU_STEP(mcc_ss_baic_roaming_voice_calls_inactivate, 0x9B, mcc_ss_bar_inactivate);

// The program's editor action (voice calls; the editor module takes the
// line-2 twin) and its name as the page's first line, chosen by the menu
// indicator.
#define SS_BAR_EACH(what)                                                         \
  I(MCC_IF, SG_SS, IF_CHECK_PB_RET_SCREEN01, 0x92, 1, mcc_ss_bar_##what##_baoc),  \
      I(MCC_IF, SG_SS, IF_CHECK_PB_RET_SCREEN01, 0x93, 1, mcc_ss_bar_##what##_boic), \
      I(MCC_IF, SG_SS, IF_CHECK_PB_RET_SCREEN01, 0x94, 1, mcc_ss_bar_##what##_boicexhc), \
      I(MCC_IF, SG_SS, IF_CHECK_PB_RET_SCREEN01, 0x9A, 1, mcc_ss_bar_##what##_baic), \
      I(MCC_IF, SG_SS, IF_CHECK_PB_RET_SCREEN01, 0x9B, 1, mcc_ss_bar_##what##_bicroam)
// Makes the three scripts that SS_BAR_EACH chooses from. They are called in the middle of a larger
// script, so each has to end with k_Return. Act and deact are the base actions, to which the voice
// offset of 1 is added here and nowhere else.
#define SS_BAR_PROGRAM(suffix, act, deact, title)                               \
  SS_SCRIPT(mcc_ss_bar_on_##suffix) = {EdAction(act + ED_BAR_VOICE), k_Return};  \
  SS_SCRIPT(mcc_ss_bar_off_##suffix) = {EdAction(deact + ED_BAR_VOICE), k_Return}; \
  SS_SCRIPT(mcc_ss_bar_name_##suffix) = {L1(title), k_Return}
// The suffix ties a program to its code in SS_BAR_EACH, and the actions and the title must belong
// to the same program. A wrong pairing would bar one kind of call and name another on the result
// page.
SS_BAR_PROGRAM(baoc, EDP_BAOC_ALL, EDP_CANCEL_BAOC_ALL, TXT_ALL_OUTGOING);
SS_BAR_PROGRAM(boic, EDP_BAOIC_ALL, EDP_CANCEL_BAOIC, TXT_INTERNATIONAL);
SS_BAR_PROGRAM(boicexhc, EDP_BAOIC_EX_HC_ALL, EDP_CANCEL_BAOIC_EXHC, TXT_INTL_EXCEPT_HOME);
SS_BAR_PROGRAM(baic, EDP_BAIC_ALL, EDP_CANCEL_BAIC_ALL, TXT_ALL_INCOMING);
SS_BAR_PROGRAM(bicroam, EDP_ROAMING_ALL, EDP_CANCEL_BAIC_ROAM, TXT_INCOMING_ABROAD);

// A password prompt: the editor of the prompt before closed, the frame
// with the text, the password editor; the right soft key and CLEAR held go
// back, END leaves; a password under four digits is refused.
#define SS_PASSWORD_PROMPT(text, back, leave, too_short)                                           \
  I(MCC_EDIT_END), I(MCC_EBUF, 0), I(MCC_TASK, SG_ACC, ACC_TASK_PROMPT, text),                     \
      I(MCC_SKDISPLAY, SG_SS, 0, SK_OK, SK_BACK, nullptr, 1), I(MCC_EDIT, SG_SS, ED_SS_PWD, EDIT_KEYS), \
      TakeKey(), OnKey(K_RSOFT, back), OnKey(K_CLEAR_HELD, back), OnKey(K_END, leave),             \
      If(IF_PASSWORD_LENGTH_TOO_SHORT, 1, too_short)
// Leaving a prompt closes its editor.
SS_SCRIPT(mcc_ss_exit_edit) = {I(MCC_EDIT_END), Transf(mcc_ss_exit)};
// Closes the editor before going back; mcc_ss_retmenu1 does not do so and is also used where no
// editor is open.
SS_SCRIPT(mcc_ss_retmenu1_edit) = {I(MCC_EDIT_END), Transf(mcc_ss_retmenu1)};
SS_SCRIPT(mcc_ss_retmenu2_edit) = {I(MCC_EDIT_END), Transf(mcc_ss_retmenu2)};

// Activation and deactivation: the barring password, then the editor
// module sends the request as a menu request of this module.
SS_SCRIPT(mcc_ss_bar_activate) = {
    SS_PASSWORD_PROMPT(TXT_ENTER_PASSWORD, mcc_ss_retmenu1_edit, mcc_ss_exit_edit, mcc_ss_password_too_short_on),
    Task(TASK_SS_REQUESTED_BY_SS, 1, BS_TELEPHONY),
    Task(TASK_SET_FLAG_REQ_THRU_MENU, 1),
    Task(TASK_SS_USER_ABORT_FLAG, 0),
    SS_BAR_EACH(on),
    I(MCC_EDIT_END),
    Call(mcc_ss_please_wait),
    Transf(mcc_ss_bar_activation_wait),
};
// The flags are set before the action because the action sends the request. The editor is closed
// only after it, since the action takes the password from the open editor. The notice then
// replaces the prompt and the wait table takes the reply.
SS_SCRIPT(mcc_ss_bar_inactivate) = {
    SS_PASSWORD_PROMPT(TXT_ENTER_PASSWORD, mcc_ss_retmenu1_edit, mcc_ss_exit_edit, mcc_ss_password_too_short_off),
    Task(TASK_SS_REQUESTED_BY_SS, 1, BS_TELEPHONY),
    Task(TASK_SET_FLAG_REQ_THRU_MENU, 1),
    Task(TASK_SS_USER_ABORT_FLAG, 0),
    SS_BAR_EACH(off),
    I(MCC_EDIT_END),
    Call(mcc_ss_please_wait),
    Transf(mcc_ss_bar_deactivation_wait),
};
// Nothing has been sent when this runs, as the length test comes before the flags and the action.
// The prompt starts over by closing its editor, so the short password is not offered again.
SS_SCRIPT(mcc_ss_password_too_short_on) = {Report(TXT_PASSWORD_4_DIGITS, REPORT_ERROR), Transf(mcc_ss_bar_activate)};
SS_SCRIPT(mcc_ss_password_too_short_off) = {Report(TXT_PASSWORD_4_DIGITS, REPORT_ERROR),
                                            Transf(mcc_ss_bar_inactivate)};
// Runs after the confirmation and names the program by the indicator, which has to be unchanged
// since the prompt. The page then takes the common end of the menu changes.
SS_SCRIPT(mcc_ss_bar_activated) = {
    SS_BAR_EACH(name),
    L2(TXT_VOICE_CALLS),
    L3(TXT_ACTIVE),
    L4(TXT_CALL_BARRING),
    Transf(mcc_ss_cf_menu_result),
};
// The same page for a cancelled program. The code alone tells which one it was, since the
// confirmation scripts are shared by all five.
SS_SCRIPT(mcc_ss_bar_deactivated) = {
    SS_BAR_EACH(name),
    L2(TXT_VOICE_CALLS),
    L3(TXT_DEACTIVATE),
    L4(TXT_CALL_BARRING),
    Transf(mcc_ss_cf_menu_result),
};

// Cancel all: every barring program deactivated.
SS_SCRIPT(mcc_ss_barring_cancel_all) = {
    SS_PASSWORD_PROMPT(TXT_ENTER_PASSWORD, mcc_ss_retmenu1_edit, mcc_ss_exit_edit, mcc_ss_password_too_short_all),
    Task(TASK_SS_SET_MENU_INDICATOR, 0x90, BS_ANY),
    Task(TASK_SS_REQUESTED_BY_SS, 1, BS_ANY),
    Task(TASK_SET_FLAG_REQ_THRU_MENU, 1),
    Task(TASK_SS_USER_ABORT_FLAG, 0),
    EdAction(EDP_CANCEL_BAR_ALL),
    I(MCC_EDIT_END),
    Call(mcc_ss_please_wait),
    Transf(mcc_ss_bar_cancel_all_wait),
};
// Goes back to the cancel-all prompt and not to that of a single program, so code 0x90 is still
// set afterwards.
SS_SCRIPT(mcc_ss_password_too_short_all) = {Report(TXT_PASSWORD_4_DIGITS, REPORT_ERROR),
                                            Transf(mcc_ss_barring_cancel_all)};
// Names no single program: the deactivation was sent for the whole group with any basic service,
// so the lines say all barring and all calls.
SS_SCRIPT(mcc_ss_bar_all_cancelled) = {
    L1(TXT_ALL_BARRING),
    L2(TXT_ALL_CALLS),
    L3(TXT_DEACTIVATE),
    L4(TXT_CALL_BARRING),
    Transf(mcc_ss_cf_menu_result),
};

// The password change: old, new and confirmed passwords kept by the
// editor process, which then sends the registration. Leaving after the
// first drops the kept ones.
SS_SCRIPT(mcc_ss_change_barring_password) = {Transf(mcc_ss_input_barring_password)};
// The first of three prompts. Going back or leaving here needs no abort action, since nothing has
// been kept yet. Only a password of sufficient length is handed over for keeping, and then the
// next prompt opens.
SS_SCRIPT(mcc_ss_input_barring_password) = {
    SS_PASSWORD_PROMPT(TXT_ENTER_PASSWORD, mcc_ss_input_barring_password_ret1, mcc_ss_exit_edit,
                       mcc_ss_password_too_short),
    EdAction(EDP_SAVE_OLD),
    Transf(mcc_ss_new_barring_password),
};
// From here on the old password is kept by the editor process, so both ways out run the abort
// action first. A short entry repeats this prompt alone.
SS_SCRIPT(mcc_ss_new_barring_password) = {
    SS_PASSWORD_PROMPT(TXT_ENTER_NEW_PASSWORD, mcc_ss_input_new_barring_password_ret1, mcc_ss_input_barring_password_exit,
                       mcc_ss_password_too_short_new),
    EdAction(EDP_SAVE_NEW1),
    Transf(mcc_ss_confirm_barring_password),
};
// The repeated password is handed over with MCC_BSRP, which takes the reply before going on, while
// the first two are sent without waiting. The registration action must come after it, as it works
// with the three kept passwords. The flags are set in between, so they are ready before the
// network can answer.
SS_SCRIPT(mcc_ss_confirm_barring_password) = {
    SS_PASSWORD_PROMPT(TXT_CONFIRM_NEW_PASSWORD, mcc_ss_input_confirm_barring_password_ret1,
                       mcc_ss_input_barring_password_exit, mcc_ss_password_too_short_confirm),
    I(MCC_BSRP, SG_ED, ED_REQ_EXT_ACTION, EDP_SAVE_NEW2),
    Task(TASK_SS_REQUESTED_BY_SS, 1, BS_ANY),
    Task(TASK_SET_FLAG_REQ_THRU_MENU, 1),
    Task(TASK_SS_USER_ABORT_FLAG, 0),
    EdAction(EDP_REGISTER_BARRING_CODE),
    I(MCC_EDIT_END),
    Call(mcc_ss_please_wait),
    Transf(mcc_ss_bar_password_wait),
};
// A plain way back, in contrast to the two below, because the first prompt is left before any
// password is kept.
SS_SCRIPT(mcc_ss_input_barring_password_ret1) = {Transf(mcc_ss_retmenu1_edit)};
// The abort action drops the kept old password before the menu returns. Without it the next change
// would start with a password left over from this one.
SS_SCRIPT(mcc_ss_input_new_barring_password_ret1) = {EdAction(EDP_ABORT_PIN), Transf(mcc_ss_retmenu1_edit)};
SS_SCRIPT(mcc_ss_input_confirm_barring_password_ret1) = {EdAction(EDP_ABORT_PIN), Transf(mcc_ss_retmenu1_edit)};
// The way out with END from the second and third prompts: drop what has been kept, close the
// editor, leave the module.
SS_SCRIPT(mcc_ss_input_barring_password_exit) = {EdAction(EDP_ABORT_PIN), Transf(mcc_ss_exit_edit)};
// Starts the change from its beginning, which is the same as repeating the first prompt, as
// nothing has been kept at this point.
SS_SCRIPT(mcc_ss_password_too_short) = {Report(TXT_PASSWORD_4_DIGITS, REPORT_ERROR),
                                        Transf(mcc_ss_change_barring_password)};
// Repeats only the prompt for the new password, so the old one stays kept and need not be typed
// again.
SS_SCRIPT(mcc_ss_password_too_short_new) = {Report(TXT_PASSWORD_4_DIGITS, REPORT_ERROR),
                                            Transf(mcc_ss_new_barring_password)};
// Repeats only the confirmation; the old and the first new password both stay kept.
SS_SCRIPT(mcc_ss_password_too_short_confirm) = {Report(TXT_PASSWORD_4_DIGITS, REPORT_ERROR),
                                                Transf(mcc_ss_confirm_barring_password)};
// A short report in place of a result page, as no program changed its state. Going back clears the
// menu-origin flag that the confirmation prompt had set.
SS_SCRIPT(mcc_ss_bar_password_changed) = {Report(TXT_BARRING_PASSWORD_CHANGED), Transf(mcc_ss_retmenu1)};

// An error of a menu request sent by the editor module: a network
// password prompt still open is closed first.
SS_SCRIPT(mcc_ss_clear_context) = {
    I(MCC_CLEAR_STORED_CONTEXT),
    Task(TASK_SS_CLEAR_CONTEXT, 0),
    k_Return,
};
// The context is cleared by a call, so the error text follows in each case. The last step goes
// back one menu level, because these requests come from menus only.
SS_SCRIPT(mcc_ss_bar_err) = {
    I(MCC_IF, SG_SS, IF_SS_CLEAR_CONTEXT, 1, 1, mcc_ss_clear_context),
    Transf(mcc_ss_menu_err),
};

// Caller identity: the stored choice marked.
SS_SCRIPT(mcc_ns_set_callerid_default) = {Task(TASK_SS_SET_CALLERID, CALLERID_DEFAULT), k_RetMenu};
// Stores the choice and goes back one level. The value must be the one tested by the matching item
// of the list below, or the wrong entry would be marked the next time.
SS_SCRIPT(mcc_ns_set_callerid_hidenumber) = {Task(TASK_SS_SET_CALLERID, CALLERID_HIDE_NUMBER), k_RetMenu};
SS_SCRIPT(mcc_ns_set_callerid_sendnumber) = {Task(TASK_SS_SET_CALLERID, CALLERID_SEND_NUMBER), k_RetMenu};
// The three texts have the ids 1919, 1875 and 1874 and do not follow each other, so this is a
// settings list in which each item brings its own text. END leaves the module and other keys go
// back.
SS_SCRIPT(mcc_ns_caller_id) = {
    Menu(TXT_DEFAULT, 3, SETTING_LIST),
    SetItem(MCC_ENAVIGSA, IF_SET_CALLERID, CALLERID_DEFAULT, TXT_DEFAULT, mcc_ns_set_callerid_default),
    SetItem(MCC_ENAVIGA, IF_SET_CALLERID, CALLERID_HIDE_NUMBER, TXT_HIDE, mcc_ns_set_callerid_hidenumber),
    SetItem(MCC_ENAVIGEA, IF_SET_CALLERID, CALLERID_SEND_NUMBER, TXT_SEND, mcc_ns_set_callerid_sendnumber),
    SS_END_LEAVES,
};

// The network-services entries. Offline, the settings' condition 74 sends
// them to the network module's warning.
// The forwarding menu's items are the consecutive texts from 753.
enum : u16 { IF_SET_OFFLINE = 74, TXT_DIVERT_MENU = 753 };
// The offline test belongs to the settings module, so it is written out with SG_SET; the If helper
// would ask this module for its own condition 74.
SS_SCRIPT(mcc_ns_check_csp_for_divert_menu) = {
    I(MCC_IF, SG_SET, IF_SET_OFFLINE, 1, 0, mcc_net_offline_warning),
    Transf(mcc_ns_divert_menu),
};
// The items use the texts 753 to 757, so busy is 754 and cancel all is 757. The next id, 758,
// already belongs to the Activate menu, so a sixth item cannot simply take the following text.
SS_SCRIPT(mcc_ns_divert_menu) = {
    Task(TASK_CHECK_ALS_ACTIVELINE),
    Menu(TXT_DIVERT_MENU, 5, MENU_LEVEL),
    Item(MCC_NAVIGSA, TXT_DIVERT_MENU, mcc_ss_cf_always_status_check),
    Item(MCC_NAVIGA, TXT_DIVERT_MENU + 1, mcc_ss_cf_busy_status_check),
    Item(MCC_NAVIGA, TXT_DIVERT_MENU + 2, mcc_ss_cf_no_reply_status_check),
    Item(MCC_NAVIGA, TXT_DIVERT_MENU + 3, mcc_ss_cf_unreachable_status_check),
    Item(MCC_NAVIGEA, TXT_DIVERT_MENU + 4, mcc_ss_cf_cancel_all),
    SS_END_LEAVES,
};
// Two tests stand before the menu: offline first, then whether the card allows barring. Without
// that permission the user sees the "not available" report that line selection uses, and goes
// back.
SS_SCRIPT(mcc_ns_check_csp_for_barring_menu) = {
    I(MCC_IF, SG_SET, IF_SET_OFFLINE, 1, 0, mcc_net_offline_warning),
    If(IF_CHECK_CSP_FOR_CB, 0, mcc_ns_barring_menu),
    Transf(mcc_ss_active_line_not_supported),
};
// The status of each program, cancel-all and the password change; the
// items are the consecutive texts from 1942.
SS_SCRIPT(mcc_ns_barring_menu) = {
    Menu(TXT_BARRING_MENU, 7, MENU_LEVEL),
    Item(MCC_NAVIGSA, TXT_BARRING_MENU, mcc_ss_bar_all_outgoing_status_check),
    Item(MCC_NAVIGA, TXT_BARRING_MENU + 1, mcc_ss_bar_international_status_check),
    Item(MCC_NAVIGA, TXT_BARRING_MENU + 2, mcc_ss_bar_international_except_home_status_check),
    Item(MCC_NAVIGA, TXT_BARRING_MENU + 3, mcc_ss_bar_all_incoming_status_check),
    Item(MCC_NAVIGA, TXT_BARRING_MENU + 4, mcc_ss_bar_incoming_while_abroad_status_check),
    Item(MCC_NAVIGA, TXT_BARRING_MENU + 5, mcc_ss_barring_cancel_all),
    Item(MCC_NAVIGEA, TXT_BARRING_MENU + 6, mcc_ss_change_barring_password),
    SS_END_LEAVES,
};

// Line selection, refused without the alternate line.
SS_SCRIPT(mcc_ss_active_line_not_supported) = {Report(TXT_SERVICE_NA, REPORT_ERROR), k_RetMenu};
// Stores the line and goes back one level. The forwarding and waiting scripts look the active line
// up again each time they start, so they follow the change.
SS_SCRIPT(mcc_ss_set_active_line_1) = {Task(TASK_SS_SET_ACTIVE_LINE, 1), k_RetMenu};
SS_SCRIPT(mcc_ss_set_active_line_2) = {Task(TASK_SS_SET_ACTIVE_LINE, 2), k_RetMenu};
// Availability is tested before the list opens, so the second line cannot be chosen where it does
// not exist. The texts 1917 and 1775 do not follow each other, which again calls for a settings
// list.
SS_SCRIPT(mcc_ss_active_line) = {
    If(IF_ACTIVE_LINE_AVAILABLE, 0, mcc_ss_active_line_not_supported),
    Menu(TXT_LINE1, 2, SETTING_LIST),
    SetItem(MCC_ENAVIGSA, IF_SET_ACTIVE_LINE, 1, TXT_LINE1, mcc_ss_set_active_line_1),
    SetItem(MCC_ENAVIGEA, IF_SET_ACTIVE_LINE, 2, TXT_LINE2, mcc_ss_set_active_line_2),
    k_RetMenu,
};

// A new card: caller identity and forwarding status reset.
SS_SCRIPT(mcc_ss_reset_clir_eeprom) = {Task(TASK_SS_RESET_CLIR_EEPROM), k_Return};
// Ends with k_Return, so it has to be called from another script and not jumped to. Both values
// belong to the card used before, and neither may be carried over to the new one.
SS_SCRIPT(mcc_ss_new_sim_card_in) = {Call(mcc_ss_reset_clir_eeprom), Task(TASK_SS_RESET_CF_EEPROM), k_Return};


// ---------------------------------------------------------------- reply waits

// The reply of a request sent just before: the confirmation or the error
// runs the module's reply handler (MCC_RSP) and goes on; END or the right
// soft key abandons it with a clear request; the user timer reports.
#define SS_WAIT(name, code, req, on_err, on_ok, on_timeout, on_key)                           \
  SS_SCRIPT(name) = {                                                                         \
      I(MCC_USER_EVENT_START),                                                                \
      I(MCC_USER_EVENT, 6, sps_Cnf(req), 0, 0, name + 7),                                     \
      I(MCC_USER_EVENT, 6, sps_Err(req), 0, 0, name + 7),                                     \
      I(MCC_USER_KEY, 6, K_RSOFT, 0, 0, on_key),                                   \
      I(MCC_USER_KEY, 6, K_END, 0, 0, on_key),                                     \
      I(MCC_USER_TIMER, 6, k_UserWaitHigh, k_UserWaitLow, 0, on_timeout),                     \
      I(MCC_USER_EVENT_WAIT, 4, 0, SS_WAIT_SECONDS),                                          \
      I(MCC_RSP, SG_SS, code, 0, 0, on_err),                                                  \
      Transf(on_ok),                                                                          \
  }
// The same for the operations the network may ask a password for: its
// request opens the prompt, whose answer goes back to the wait.
#define SS_WAIT_PW(name, code, req, on_err, on_ok, on_timeout)                                \
  extern const t_mcc name##_password[], name##_password_short[];                              \
  SS_SCRIPT(name) = {                                                                         \
      I(MCC_USER_EVENT_START),                                                                \
      I(MCC_USER_EVENT, 6, sps_Cnf(req), 0, 0, name + 8),                                     \
      I(MCC_USER_EVENT, 6, sps_Err(req), 0, 0, name + 8),                                     \
      I(MCC_USER_EVENT, 6, APPI_SS_GET_PASSWORD_IND, 0, 0, name##_password),                  \
      I(MCC_USER_KEY, 6, K_RSOFT, 0, 0, mcc_ss_user_abort),                                   \
      I(MCC_USER_KEY, 6, K_END, 0, 0, mcc_ss_user_abort),                                     \
      I(MCC_USER_TIMER, 6, k_UserWaitHigh, k_UserWaitLow, 0, on_timeout),                     \
      I(MCC_USER_EVENT_WAIT, 4, 0, SS_WAIT_SECONDS),                                          \
      I(MCC_RSP, SG_SS, code, 0, 0, on_err),                                                  \
      Transf(on_ok),                                                                          \
  };                                                                                          \
  SS_SCRIPT(name##_password) = {                                                              \
      PasswordFlag(true),                                                                     \
      Task(TASK_SS_CLEAR_CONTEXT, 1),                                                         \
      SS_PASSWORD_PROMPT(TXT_ENTER_PASSWORD, mcc_ss_password_ind_leave, mcc_ss_password_ind_leave, \
                         name##_password_short),                                              \
      EdAction(EDP_SEND_SS_PASSWORD),                                                         \
      I(MCC_EDIT_END),                                                                        \
      PasswordFlag(false),                                                                    \
      Task(TASK_SS_CLEAR_CONTEXT, 0),                                                         \
      Call(mcc_ss_please_wait_net),                                                           \
      Transf(name),                                                                           \
  };                                                                                          \
  SS_SCRIPT(name##_password_short) = {Report(TXT_PASSWORD_4_DIGITS, REPORT_ERROR), Transf(name##_password)}
// The abort flag is set before the clear request goes out. The error that the abandoned request
// may still bring is then met by a set flag, and the activation and deactivation error scripts
// leave without showing it.
SS_SCRIPT(mcc_ss_user_abort) = {Task(TASK_SS_USER_ABORT_FLAG, 1), Transf(mcc_ss_clear_req)};
SS_WAIT_PW(mcc_ss_activation_wait, BSRP_SS_ACTIVATION, APPI_SS_ACTIVATION_REQ, mcc_ss_activation_err,
        mcc_ss_activation_rsp_ss, mcc_ss_sending_timeout);
// The same wait for deactivation. The request code in the events and the one in MCC_RSP must name
// the same operation, since the first wakes the table and the second handles the reply.
SS_WAIT_PW(mcc_ss_deactivation_wait, BSRP_SS_DEACTIVATION, APPI_SS_DEACTIVATION_REQ, mcc_ss_deactivation_err,
        mcc_ss_deactivation_rsp_ss, mcc_ss_sending_timeout);
// Without the password event the MCC_RSP line is entry 7, so the link is name + 7. A confirmation
// and an error both lead there, and MCC_RSP then chooses between the next line and the error link.
SS_WAIT(mcc_ss_registration_wait, BSRP_SS_REGISTRATION, APPI_SS_REGISTRATION_REQ, mcc_ss_registration_err,
        mcc_ss_registration_rsp_ss, mcc_ss_sending_timeout, mcc_ss_user_abort);
// The same wait for erasure. Both keys lead to the user's abort, which clears the request and
// leaves the module without a report.
SS_WAIT(mcc_ss_erasure_wait, BSRP_SS_ERASURE, APPI_SS_ERASURE_REQ, mcc_ss_erasure_err, mcc_ss_erasure_rsp_ss,
        mcc_ss_sending_timeout, mcc_ss_user_abort);
// The confirmation leads to the page count test. Both the typed status request and the one changed
// by the SIM wait here.
SS_WAIT(mcc_ss_interrogation_wait, BSRP_SS_INTERROGATION, APPI_SS_INTERROGATION_REQ, mcc_ss_interrogation_err,
        mcc_ss_interrogation_rsp_ss, mcc_ss_sending_timeout, mcc_ss_user_abort);
// Has the password event as well, since the network may ask for passwords while one is being
// registered. This one serves the typed string; the menu's password change waits in a table of its
// own.
SS_WAIT_PW(mcc_ss_register_password_wait, BSRP_SS_REGISTER_PASSWORD, APPI_SS_REGISTER_PASSWORD_REQ,
        mcc_ss_register_password_err, mcc_ss_register_password_rsp_ss, mcc_ss_sending_timeout);
// The keys lead to a script that first stops the timer and then aborts, which the other waits do
// not do. A timeout takes the general error report.
SS_WAIT(mcc_ss_unstructured_send_wait, BSRP_SS_USS_REQUEST, APPI_SS_UNSTRUCTURED_SEND_REQ,
        mcc_ss_unstructured_send_err, mcc_ss_unstructured_show_answer, mcc_ss_sending_timeout,
        mcc_ss_clear_req_keyrelease);
// Barring requests the editor module sent for the menus.
SS_WAIT_PW(mcc_ss_bar_activation_wait, BSRP_SS_ACTIVATION, APPI_SS_ACTIVATION_REQ, mcc_ss_bar_err,
        mcc_ss_bar_activated, mcc_ss_sending_timeout);
// Waits for the same events as the typed deactivation but ends in the barring page and in the
// menu's error script. Two tables are needed because the results go to different places.
SS_WAIT_PW(mcc_ss_bar_deactivation_wait, BSRP_SS_DEACTIVATION, APPI_SS_DEACTIVATION_REQ, mcc_ss_bar_err,
        mcc_ss_bar_deactivated, mcc_ss_sending_timeout);
// Cancel all is one deactivation at the network, so the codes equal those of a single program.
// Only the result page differs, and it is the reason for a separate table.
SS_WAIT_PW(mcc_ss_bar_cancel_all_wait, BSRP_SS_DEACTIVATION, APPI_SS_DEACTIVATION_REQ, mcc_ss_bar_err,
        mcc_ss_bar_all_cancelled, mcc_ss_sending_timeout);
// The request was sent by the editor process with the three kept passwords. Its confirmation gives
// a short report, and its error goes back to the menu like that of a program.
SS_WAIT_PW(mcc_ss_bar_password_wait, BSRP_SS_REGISTER_PASSWORD, APPI_SS_REGISTER_PASSWORD_REQ, mcc_ss_bar_err,
        mcc_ss_bar_password_changed, mcc_ss_sending_timeout);
// The network's next answer to a reply comes as the send's confirmation;
// or the network ends the dialogue.
SS_SCRIPT(mcc_ss_unstructured_rsp_wait) = {
    I(MCC_USER_EVENT_START),
    I(MCC_USER_EVENT, 6, sps_Cnf(APPI_SS_UNSTRUCTURED_SEND_REQ), 0, 0, mcc_ss_unstructured_rsp_wait + 8),
    I(MCC_USER_EVENT, 6, sps_Err(APPI_SS_UNSTRUCTURED_SEND_REQ), 0, 0, mcc_ss_unstructured_rsp_wait + 8),
    I(MCC_USER_EVENT, 6, APPI_SS_SESSION_COMPLETE_IND, 0, 0, mcc_ss_session_done),
    I(MCC_USER_KEY, 6, K_RSOFT, 0, 0, mcc_ss_user_abort),
    I(MCC_USER_KEY, 6, K_END, 0, 0, mcc_ss_user_abort),
    I(MCC_USER_TIMER, 6, k_UserWaitHigh, k_UserWaitLow, 0, mcc_ss_unstructured_sending_timeout),
    I(MCC_USER_EVENT_WAIT, 4, 0, SS_WAIT_SECONDS),
    I(MCC_RSP, SG_SS, BSRP_SS_UNSTRUCTURED_RSP, 0, 0, mcc_ss_unstructured_err),
    Transf(mcc_ss_unstructured_rsp),
};

// ---------------------------------------------------------------- the framework's entries

extern const t_mcc mcc_ss_unstructured_ind_show[], mcc_ss_unstructured_notify_show[], mcc_ss_session_done[],
    mcc_ss_clear_req[], mcc_ss_unstructured_rjt_user[];

// Replies no wait took end at once for a menu request, update the divert
// indicator otherwise.
SS_SCRIPT(mcc_ss_unawaited_rsp) = {
    If(IF_SS_REQUESTED_THROUGH_MENU, 1, mcc_ss_exit),
    Task(TASK_SS_CFU_ICON_UPDATE),
    k_Exit,
};
// The indication's data has to be taken in first, since the divert state is then worked out from
// it.
SS_SCRIPT(mcc_ss_feature_ind_update) = {Ip(IP_SS_FEATURE_IND), Task(TASK_SS_CFU_ICON_UPDATE), k_Exit};
// The network asks for the barring password: the editor module answers
// with the typed one; leaving the prompt clears the dialogue.
SS_SCRIPT(mcc_ss_password_ind) = {
    PasswordFlag(true),
    Task(TASK_SS_CLEAR_CONTEXT, 1),
    SS_PASSWORD_PROMPT(TXT_ENTER_PASSWORD, mcc_ss_password_ind_leave, mcc_ss_password_ind_leave,
                       mcc_ss_password_too_short_for_password_ind),
    EdAction(EDP_SEND_SS_PASSWORD),
    I(MCC_EDIT_END),
    PasswordFlag(false),
    Task(TASK_SS_CLEAR_CONTEXT, 0),
    k_Exit,
};
// Runs the whole script again. Setting the flag and the context mark once more changes nothing, as
// neither has been taken back by then.
SS_SCRIPT(mcc_ss_password_too_short_for_password_ind) = {Report(TXT_PASSWORD_4_DIGITS, REPORT_ERROR),
                                                         Transf(mcc_ss_password_ind)};
// Takes back what the prompt had set up, in this order: editor, flag, context mark. Only then is
// the clear request sent, so an error that it brings finds no prompt marked as open. The prompts
// inside the wait tables use the same way out.
SS_SCRIPT(mcc_ss_password_ind_leave) = {
    I(MCC_EDIT_END),
    PasswordFlag(false),
    Task(TASK_SS_CLEAR_CONTEXT, 0),
    Bs(BSRP_SS_CLEAR),
    k_Exit,
};
// The end of a network-started dialogue says "Done".
SS_SCRIPT(mcc_ss_mt_ussd_end) = {
    Ip(IP_APPI_SS_SESSION_COMPLETE_IND),
    If(IF_SS_USSD_REQUEST, 1, mcc_ss_session_done),
    k_Exit,
};
// Refuses a notification without showing it. The usual path reads, acknowledges and displays it
// instead.
SS_SCRIPT(mcc_ss_notify_rjt) = {Bs(BSRP_SS_UNSTRUCTURED_NOTIFY_RJT), k_Exit};
// A USSD error no wait took: a network request still open is rejected;
// otherwise the send was another application's, which reports it.
SS_SCRIPT(mcc_ss_unstructured_rjt_test) = {
    If(IF_SS_USSD_REQUEST, 1, mcc_ss_unstructured_rjt_user),
    Transf(mcc_ss_unstructured_send_err_for_jv),
};
SS_SCRIPT(mcc_ss_unstructured_send_err_for_jv) = {k_Exit};

// Holds 21 entries and the end mark. The names are only in the comments, so an entry is known by
// its position and the order must not change. Each is a single instruction and therefore has to
// jump or exit at once. A further entry needs the size raised; the compiler rejects too many
// lines, but fills up with zeros if there are too few.
const t_mcc ga_ss_mcc[22] = {
    // mcc_ss_activation_rsp
    Transf(mcc_ss_activation_rsp_stk),
    // mcc_ss_clear_req_from_folder_off
    Transf(mcc_ss_clear_req),
    // mcc_ss_deactivation_rsp
    Transf(mcc_ss_deactivation_rsp_stk),
    // mcc_ss_deactivation_rsp_ss_for_call
    Transf(mcc_ss_unawaited_rsp),
    // mcc_ss_erasure_rsp
    Transf(mcc_ss_erasure_rsp_stk),
    // mcc_ss_feature_ind
    Transf(mcc_ss_feature_ind_update),
    // mcc_ss_get_password_ind
    Transf(mcc_ss_password_ind),
    // mcc_ss_interrogation_rsp
    Transf(mcc_ss_interrogation_rsp_stk),
    // mcc_ss_interrogation_rsp_ss_for_call
    Transf(mcc_ss_unawaited_rsp),
    // mcc_ss_mt_ussd_complete_report
    Transf(mcc_ss_mt_ussd_end),
    // mcc_ss_mt_ussd_ip
    Transf(mcc_ss_mt_ussd_end),
    // mcc_ss_register_password_rsp
    Transf(mcc_ss_register_password_rsp_stk),
    // mcc_ss_registration_rsp
    Transf(mcc_ss_registration_rsp_stk),
    // mcc_ss_registration_rsp_ss_for_call
    Transf(mcc_ss_unawaited_rsp),
    // mcc_ss_services_ind
    k_Exit,
    // mcc_ss_unstructured_ind
    Transf(mcc_ss_unstructured_ind_show),
    // mcc_ss_unstructured_notify_display
    Transf(mcc_ss_unstructured_notify_show),
    // mcc_ss_unstructured_notify_ind
    Transf(mcc_ss_unstructured_notify_show),
    // mcc_ss_unstructured_notify_rjt
    Transf(mcc_ss_notify_rjt),
    // mcc_ss_unstructured_rjt
    Transf(mcc_ss_unstructured_rjt_test),
    // mcc_ss_unstructured_send_rsp
    Transf(mcc_ss_unawaited_rsp),
    MCC_AREA_END,
};
