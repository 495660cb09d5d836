// Delete all from Management: the stores ticked (all, phone, SIM, and FDN
// on a SIM with fixed dialling), the phone password (PIN2 for FDN), then
// FDN, the SIM's list entry by entry and the phone's cards in one request,
// each wait stopped by END, an incoming call or the folder.
#include "dir9flow.h"
#include "ed.h"
#include "sec.h"

using namespace dirflow;

namespace {
enum : u16 {
  RQ_CARDS_DELETE = 12, RQ_CARDS_ABORT = 11, CARD_LIST = 5,
  IF_READ_OK = 3, IF_STORE_TICKED = 114, IF_NOTHING_STORED = 156, IF_TICKED_EMPTY = 166, IF_SIM_AND_PHONE = 146,
  T_TICKS = 211, T_UNTICK = 243, T_FIRST_USED = 152, T_MEMORY_TEXT = 129,
  TICKS_CLEAR = 0, TICK_ALL_IF_THREE = 1, TICK_TOGGLE = 6, ROW_ALL = 1, ROW_PHONE = 2, ROW_SIM = 3, ROW_FDN = 4,
  MEMORY_SIM = 0, MEMORY_PHONE = 1, LOG_ALL_NAMES = 0,
  TX_ALL = 3271, TX_DELETE_ALL_Q = 2669, TX_DELETING = 2626, TX_NOTHING_SELECTED = 2668, TX_CANCELLED = 3276,
  LEVEL_DELETE_ALL = 3, TX_TITLE_BOTH = 3903, TX_TITLE_SIM = 3904, TX_TITLE_PHONE = 3905,
};
// A row of the list: ticked while condition 114 holds for it.
constexpr t_mcc Row(u8 op, u16 row, u16 text, const t_mcc* link) {
  return {op, SG_DIR, IF_STORE_TICKED, row, 0, link, text};
}
}  // namespace

extern const t_mcc mcc_dir_delete_all[], mcc_dir_delete_all_no_fdn[], mcc_dir_del_all_menu[],
    mcc_dir_del_all_menu_no_fdn[], mcc_dir_set_del_all_store[], mcc_dir_set_del_all_store_no_fdn[],
    mcc_dir_del_all_cnf[], mcc_dir_del_all_something_ticked[], mcc_dir_disp_nothing_seleted_store[],
    mcc_dir_del_all_confim[], mcc_dir_del_all_selected_type_branch_before[], mcc_dir_del_all_input_pass[],
    mcc_dir_del_all_pass_title[], mcc_dir_del_all_both_input_pass[], mcc_dir_del_all_sim_input_pass[],
    mcc_dir_del_all_phone_input_pass[],
    mcc_dir_del_all_selected_type_branch[], mcc_dir_del_all_sim_fdn[], mcc_dir_del_all_sim[], mcc_dir_del_all_phone[],
    mcc_dir_del_all_sim_loop[], mcc_dir_del_all_sim_step[], mcc_dir_del_all_sim_cancel[],
    mcc_dir_abort_del_all_sim_exit[], mcc_dir_abort_del_all_sim_call_ind_exit[], mcc_dir_delete_all_phone_abort_exit[],
    mcc_dir_delete_all_phone_flipt_exit[], mcc_dir_delete_all_phone_call_ind_exit[], mcc_dir_deleted_all_report[],
    mcc_dir_calllog_delete_all_update[], mcc_dir_del_all_cancelled[];

DIR_SCRIPT(mcc_dir_delete_all_before_fdn_check) = {
    IfOf(SG_SEC, SEC_IF_FDN_SUPPORTED, 0, mcc_dir_delete_all),
    Transf(mcc_dir_delete_all_no_fdn),
};
// The stores' counts (FDN first: its status also sets the shared count),
// nothing to delete anywhere, then the list with nothing ticked.
DIR_SCRIPT(mcc_dir_delete_all) = {
    Task(T_LIST_TYPE, DIR_LIST_FDN),
    Bsrp(RQ_STATUS, 0, mcc_dir_not_init_error),
    Task(T_LIST_TYPE, DIR_LIST_ADN),
    Bsrp(RQ_STATUS, 0, mcc_dir_not_init_error),
    Bsrp(RQ_CARD_STATUS, CARD_LIST, mcc_dir_not_init_error),
    If(IF_NOTHING_STORED, 0, mcc_dir_display_list_empty),
    Task(T_TICKS, TICKS_CLEAR),
    Transf(mcc_dir_del_all_menu),
};
DIR_SCRIPT(mcc_dir_delete_all_no_fdn) = {
    Task(T_LIST_TYPE, DIR_LIST_ADN),
    Bsrp(RQ_STATUS, 0, mcc_dir_not_init_error),
    Bsrp(RQ_CARD_STATUS, CARD_LIST, mcc_dir_not_init_error),
    If(IF_NOTHING_STORED, 0, mcc_dir_display_list_empty),
    Task(T_TICKS, TICKS_CLEAR),
    Transf(mcc_dir_del_all_menu_no_fdn),
};
DIR_SCRIPT(mcc_dir_del_all_menu) = {
    I(MCC_MENU, 0, TX_ALL, 4, LEVEL_DELETE_ALL | 0x0040 | MENU_OWN_TEXTS),
    Row(MCC_ENAVIGSA, ROW_ALL, TX_ALL, mcc_dir_set_del_all_store),
    Row(MCC_ENAVIGA, ROW_PHONE, TX_MENU_PHONE, mcc_dir_set_del_all_store),
    Row(MCC_ENAVIGA, ROW_SIM, TX_MENU_SIM, mcc_dir_set_del_all_store),
    Row(MCC_ENAVIGEA, ROW_FDN, TX_MENU_FDN, mcc_dir_set_del_all_store),
    TakeKey(),
    OnKey(K_END, mcc_dir_exit),
    OnKey(K_BACK_SOFT, mcc_dir_del_all_cnf),
    I(MCC_RETMENU, 0),
};
DIR_SCRIPT(mcc_dir_del_all_menu_no_fdn) = {
    I(MCC_MENU, 0, TX_ALL, 3, LEVEL_DELETE_ALL | 0x0040 | MENU_OWN_TEXTS),
    Row(MCC_ENAVIGSA, ROW_ALL, TX_ALL, mcc_dir_set_del_all_store_no_fdn),
    Row(MCC_ENAVIGA, ROW_PHONE, TX_MENU_PHONE, mcc_dir_set_del_all_store_no_fdn),
    Row(MCC_ENAVIGEA, ROW_SIM, TX_MENU_SIM, mcc_dir_set_del_all_store_no_fdn),
    TakeKey(),
    OnKey(K_END, mcc_dir_exit),
    OnKey(K_BACK_SOFT, mcc_dir_del_all_cnf),
    I(MCC_RETMENU, 0),
};
// Select ticks or unticks the row ("All" every row; the three ticked tick
// "All"); the list is built again in the row's place.
DIR_SCRIPT(mcc_dir_set_del_all_store) = {
    Task(T_TICKS, TICK_TOGGLE),
    Task(T_TICKS, TICK_ALL_IF_THREE),
    I(MCC_REDUCE_MENU_STACK, 1),
    Transf(mcc_dir_del_all_menu),
};
// Without FDN "All" is the phone and the SIM.
DIR_SCRIPT(mcc_dir_set_del_all_store_no_fdn) = {
    Task(T_TICKS, TICK_TOGGLE),
    Task(T_UNTICK, ROW_FDN),
    I(MCC_REDUCE_MENU_STACK, 1),
    Transf(mcc_dir_del_all_menu_no_fdn),
};

// The right soft key: something ticked that holds entries, confirmed.
DIR_SCRIPT(mcc_dir_del_all_cnf) = {
    If(IF_STORE_TICKED, ROW_PHONE, mcc_dir_del_all_something_ticked),
    If(IF_STORE_TICKED, ROW_SIM, mcc_dir_del_all_something_ticked),
    If(IF_STORE_TICKED, ROW_FDN, mcc_dir_del_all_something_ticked),
    Transf(mcc_dir_disp_nothing_seleted_store),
};
DIR_SCRIPT(mcc_dir_disp_nothing_seleted_store) = {Report(TX_NOTHING_SELECTED, REPORT_WARNING),
                                                  Transf(mcc_dir_retmenu1)};
DIR_SCRIPT(mcc_dir_del_all_something_ticked) = {
    If(IF_TICKED_EMPTY, 0, mcc_dir_display_list_empty),
    I(MCC_CONFIRM, SG_DIR, SK_YES, SK_NO, TX_DELETE_ALL_Q, nullptr, CONFIRM_KEYS),
    TakeKey(),
    OnKey(K_SELECT, mcc_dir_del_all_selected_type_branch_before),
    OnKey(K_INT, mcc_dir_del_all_selected_type_branch_before),
    OnKey(K_SEND, mcc_dir_del_all_selected_type_branch_before),
    OnKey(K_END, mcc_dir_exit),
    Transf(mcc_dir_retmenu1),
};
// FDN ticked: PIN2 comes first (and the password with it when the phone is
// ticked too); otherwise the phone password once for every store.
DIR_SCRIPT(mcc_dir_del_all_selected_type_branch_before) = {
    If(IF_STORE_TICKED, ROW_FDN, mcc_dir_del_all_selected_type_branch),
    Transf(mcc_dir_del_all_input_pass),
};
DIR_SCRIPT(mcc_dir_del_all_input_pass) = {
    Call(mcc_dir_del_all_pass_title),
    Call(mcc_sec_phone_password_entry),
    Transf(mcc_dir_del_all_selected_type_branch),
};
// The password prompt's title names what is deleted.
DIR_SCRIPT(mcc_dir_del_all_pass_title) = {
    If(IF_SIM_AND_PHONE, 0, mcc_dir_del_all_both_input_pass),
    If(IF_STORE_TICKED, ROW_SIM, mcc_dir_del_all_sim_input_pass),
    Transf(mcc_dir_del_all_phone_input_pass),
};
DIR_SCRIPT(mcc_dir_del_all_both_input_pass) = {I(MCC_INIT_RESTORE), I(MCC_DISP_TITLE, 0, TX_TITLE_BOTH, 0, 1), Return()};
DIR_SCRIPT(mcc_dir_del_all_sim_input_pass) = {I(MCC_INIT_RESTORE), I(MCC_DISP_TITLE, 0, TX_TITLE_SIM, 0, 1), Return()};
DIR_SCRIPT(mcc_dir_del_all_phone_input_pass) = {I(MCC_INIT_RESTORE), I(MCC_DISP_TITLE, 0, TX_TITLE_PHONE, 0, 1), Return()};

// The next ticked store, FDN before the SIM before the phone; none left:
// "Deleted".
DIR_SCRIPT(mcc_dir_del_all_selected_type_branch) = {
    If(IF_STORE_TICKED, ROW_FDN, mcc_dir_del_all_sim_fdn),
    If(IF_STORE_TICKED, ROW_SIM, mcc_dir_del_all_sim),
    If(IF_STORE_TICKED, ROW_PHONE, mcc_dir_del_all_phone),
    Transf(mcc_dir_deleted_all_report),
};
extern const t_mcc mcc_dir_del_all_phone_confirm[], mcc_dir_del_all_sim_fdn_after_pin2[];
DIR_SCRIPT(mcc_dir_del_all_sim_fdn) = {Call(mcc_sec_pin2_entry_1), Transf(mcc_dir_del_all_sim_fdn_after_pin2)};
DIR_SCRIPT(mcc_dir_del_all_sim_fdn_after_pin2) = {
    IfCall(IF_STORE_TICKED, ROW_PHONE, mcc_dir_del_all_phone_confirm),
    Task(T_UNTICK, ROW_FDN),
    Task(T_LIST_TYPE, DIR_LIST_FDN),
    Transf(mcc_dir_del_all_sim_loop),
};
DIR_SCRIPT(mcc_dir_del_all_phone_confirm) = {
    Call(mcc_dir_del_all_pass_title),
    Call(mcc_sec_phone_password_entry),
    Return(),
};
DIR_SCRIPT(mcc_dir_del_all_sim) = {
    Task(T_UNTICK, ROW_SIM),
    Task(T_LIST_TYPE, DIR_LIST_ADN),
    Transf(mcc_dir_del_all_sim_loop),
};
// The list's first used location deleted until the list is empty; the
// call logs' names are looked up again afterwards.
DIR_SCRIPT(mcc_dir_del_all_sim_loop) = {
    I(MCC_NOTICE, REPORT_INFO, 0, TX_DELETING),
    Bsrp(RQ_STATUS, 0, mcc_dir_general_error),
    If(IF_SIM_EMPTY, 1, mcc_dir_calllog_delete_all_update),
    Task(T_FIRST_USED),
    I(MCC_ICFBSRP, SG_DIR, RQ_SIM_DELETE, 0, F_END, mcc_dir_delete_error),
    If(IF_READ_OK, 0, mcc_dir_del_all_sim_loop),
    IfOf(SG_ED, ED_IF_ABORTED, 0, mcc_dir_abort_del_all_sim_call_ind_exit),
    TakeKey(),
    OnKey(K_END, mcc_dir_del_all_sim_cancel),
    Transf(mcc_dir_abort_del_all_sim_exit),
};
DIR_SCRIPT(mcc_dir_calllog_delete_all_update) = {
    Task(T_LOG_ENTRY_DELETED, LOG_ALL_NAMES),
    Call(mcc_calllog_delete_all_update_loop),
    Transf(mcc_dir_del_all_selected_type_branch),
};
// END: the SIM counts left reported with "Cancelled"; the folder: quietly
// out; an incoming call: "Cancelled" and out.
DIR_SCRIPT(mcc_dir_del_all_sim_cancel) = {
    Task(T_LOG_ENTRY_DELETED, LOG_ALL_NAMES),
    Call(mcc_calllog_delete_all_update_loop),
    Bsrp(RQ_STATUS, 0, mcc_dir_general_error),
    Task(T_MEMORY_TEXT, MEMORY_SIM),
    Report(TX_CANCELLED, REPORT_WARNING),
    ReportBuffer(),
    Transf(mcc_dir_retmenu1),
};
DIR_SCRIPT(mcc_dir_abort_del_all_sim_exit) = {
    Task(T_LOG_ENTRY_DELETED, LOG_ALL_NAMES),
    Call(mcc_calllog_delete_all_update_loop),
    Transf(mcc_dir_exit),
};
DIR_SCRIPT(mcc_dir_abort_del_all_sim_call_ind_exit) = {
    Task(T_LOG_ENTRY_DELETED, LOG_ALL_NAMES),
    Call(mcc_calllog_delete_all_update_loop),
    Transf(mcc_dir_del_all_cancelled),
};
DIR_SCRIPT(mcc_dir_del_all_cancelled) = {Report(TX_CANCELLED, REPORT_WARNING), Transf(mcc_dir_exit)};

// The phone's cards in one request.
DIR_SCRIPT(mcc_dir_del_all_phone) = {
    Task(T_UNTICK, ROW_PHONE),
    If(IF_CARDS_EMPTY, 1, mcc_dir_del_all_selected_type_branch),
    I(MCC_NOTICE, REPORT_INFO, 0, TX_DELETING),
    I(MCC_ICFBSRP, SG_DIR, RQ_CARDS_DELETE, CARD_LIST, F_END, mcc_dir_delete_error),
    If(IF_READ_OK, 0, mcc_dir_calllog_delete_all_update),
    IfOf(SG_ED, ED_IF_ABORTED, 0, mcc_dir_delete_all_phone_call_ind_exit),
    TakeKey(),
    OnKey(K_END, mcc_dir_delete_all_phone_abort_exit),
    Transf(mcc_dir_delete_all_phone_flipt_exit),
};
DIR_SCRIPT(mcc_dir_delete_all_phone_abort_exit) = {
    Bsrp(RQ_CARDS_ABORT, CARD_LIST, mcc_dir_general_error),
    Task(T_LOG_ENTRY_DELETED, LOG_ALL_NAMES),
    Call(mcc_calllog_delete_all_update_loop),
    Bsrp(RQ_CARD_STATUS, CARD_LIST, mcc_dir_general_error),
    Task(T_MEMORY_TEXT, MEMORY_PHONE),
    Report(TX_CANCELLED, REPORT_WARNING),
    ReportBuffer(),
    Transf(mcc_dir_retmenu1),
};
DIR_SCRIPT(mcc_dir_delete_all_phone_flipt_exit) = {
    Bsrp(RQ_CARDS_ABORT, CARD_LIST, mcc_dir_exit),
    Transf(mcc_dir_abort_del_all_sim_exit),
};
DIR_SCRIPT(mcc_dir_delete_all_phone_call_ind_exit) = {
    Bsrp(RQ_CARDS_ABORT, CARD_LIST, mcc_dir_del_all_cancelled),
    Transf(mcc_dir_abort_del_all_sim_call_ind_exit),
};
DIR_SCRIPT(mcc_dir_deleted_all_report) = {Report(TX_DELETED), Transf(mcc_dir_retmenu1)};
