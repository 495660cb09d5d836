// Copying every SIM entry to the phone: confirmed, then one long request
// the END key, an incoming call or the folder closing can stop.
#include "dir9flow.h"
#include "ed.h"

using namespace dirflow;

namespace {
enum : u16 {
  RQ_COPY_ALL = 8, RQ_COPY_ABORT = 10, COPY_WHOLE = 2, IF_COPY_COMPLETE = 167, T_MEMORY_TEXT = 129,
  MEMORY_PHONE = 1, TX_CANCELLED = 3276, TX_COPY_COMPLETED = 3811, TX_COPYING = 3812, TX_FDN_MODE = 3813,
  TX_COPY_ALL_Q = 3814,
};
}  // namespace

extern const t_mcc mcc_dir_fdn_mode_activated[], mcc_dir_all_copy_2phone[], mcc_dir_all_copy_complete_msg_return[],
    mcc_dir_all_copy_send_abort_exit[], mcc_dir_all_copy_send_call_ind_exit[], mcc_dir_all_copy_send_flip_exit[],
    mcc_dir_all_copy_stopped[];

DIR_SCRIPT(mcc_dir_copy_all) = {
    If(IF_FDN_ON, 0, mcc_dir_fdn_mode_activated),
    Bsrp(RQ_CARD_STATUS, 5, mcc_dir_not_init_error),
    Task(T_LIST_TYPE, DIR_LIST_ADN),
    Bsrp(RQ_STATUS, 0, mcc_dir_not_init_error),
    I(MCC_CONFIRM, SG_DIR, SK_YES, SK_NO, TX_COPY_ALL_Q, nullptr, CONFIRM_KEYS),
    TakeKey(),
    OnKey(K_SELECT, mcc_dir_all_copy_2phone),
    OnKey(K_INT, mcc_dir_all_copy_2phone),
    OnKey(K_SEND, mcc_dir_all_copy_2phone),
    OnKey(K_END, mcc_dir_exit),
    Transf(mcc_dir_retmenu1),
};
DIR_SCRIPT(mcc_dir_fdn_mode_activated) = {Report(TX_FDN_MODE, REPORT_WARNING), Transf(mcc_dir_retmenu1)};

// The wait ends on the reply, the END key, an incoming call or the folder.
DIR_SCRIPT(mcc_dir_all_copy_2phone) = {
    I(MCC_DISABLE_NOACTION_TIMER),
    I(MCC_NOTICE, REPORT_INFO, 0, TX_COPYING),
    I(MCC_ICFBSRP, SG_DIR, RQ_COPY_ALL, 5, F_END, mcc_dir_general_error),
    If(IF_COPY_COMPLETE, 0, mcc_dir_all_copy_complete_msg_return),
    IfOf(SG_ED, ED_IF_ABORTED, 0, mcc_dir_all_copy_send_call_ind_exit),
    TakeKey(),
    OnKey(K_END, mcc_dir_all_copy_send_abort_exit),
    Transf(mcc_dir_all_copy_send_flip_exit),
};
DIR_SCRIPT(mcc_dir_all_copy_complete_msg_return) = {Report(TX_COPY_COMPLETED), Transf(mcc_dir_retmenu1)};
// END: the copy stopped, the phone's count reported with "Cancelled"; a
// copy that had completed meanwhile is reported as such.
DIR_SCRIPT(mcc_dir_all_copy_send_abort_exit) = {
    Bsrp(RQ_COPY_ABORT, 5, mcc_dir_all_copy_stopped),
    Transf(mcc_dir_all_copy_stopped),
};
DIR_SCRIPT(mcc_dir_all_copy_stopped) = {
    If(IF_COPY_COMPLETE, 0, mcc_dir_all_copy_complete_msg_return),
    Bsrp(RQ_CARD_STATUS, 5, mcc_dir_general_error),
    Task(T_MEMORY_TEXT, MEMORY_PHONE),
    Report(TX_CANCELLED, REPORT_WARNING),
    ReportBuffer(),
    Transf(mcc_dir_retmenu1),
};
DIR_SCRIPT(mcc_dir_all_copy_send_call_ind_exit) = {
    Bsrp(RQ_COPY_ABORT, 5, mcc_dir_exit),
    Report(TX_CANCELLED, REPORT_WARNING),
    Transf(mcc_dir_exit),
};
DIR_SCRIPT(mcc_dir_all_copy_send_flip_exit) = {Bsrp(RQ_COPY_ABORT, 5, mcc_dir_exit), Transf(mcc_dir_exit)};

// ---------------------------------------------------------------- one SIM entry to the FDN list

namespace {
enum : u16 { SEC_IF_NO_FDN = 40, T_LIST_KEEP = 241, T_ENTRY_NEW = 22, RQ_LOCATION_READ = 4 };
}  // namespace

extern const t_mcc mcc_dir_copy_to_fdn_list[], mcc_dir_copy_to_fdn_after_pin2[], mcc_dir_copy2sim_mem_full[],
    mcc_dir_view_option_copy2fdn_save[], mcc_dir_after_copy_fdn_point[], mcc_sec_pin2_entry_1[];

// The entry in hand goes to the first free FDN location after PIN2; the
// FDN name list follows.
DIR_SCRIPT(mcc_dir_sim_view_option_copy_sim2fdn) = {
    IfOf(SG_SEC, SEC_IF_NO_FDN, 0, mcc_dir_fdn_not_allowed),
    Task(T_LIST_KEEP, 1),
    Transf(mcc_dir_copy_to_fdn_list),
};
DIR_SCRIPT(mcc_dir_copy_to_fdn_list) = {
    Call(mcc_sec_pin2_entry_1),
    Transf(mcc_dir_copy_to_fdn_after_pin2),
};
DIR_SCRIPT(mcc_dir_copy_to_fdn_after_pin2) = {
    Task(T_LIST_TYPE, DIR_LIST_FDN),
    Task(T_ENTRY_NEW),
    Bsrp(RQ_STATUS, 0, mcc_dir_general_error),
    If(IF_SIM_FULL, 0, mcc_dir_copy2sim_mem_full),
    Task(T_FIRST_FREE_TO_EBUF),
    Task(T_LOCATION_FROM_EBUF),
    Bsrp(RQ_SIM_READ, RQ_LOCATION_READ, mcc_dir_view_option_copy2fdn_save),
    Transf(mcc_dir_view_option_copy2fdn_save),
};
DIR_SCRIPT(mcc_dir_copy2sim_mem_full) = {
    Task(T_LIST_KEEP, 0),
    Report(TX_SIM_MEMORY_FULL, REPORT_WARNING),
    Transf(mcc_dir_retmenu1),
};
DIR_SCRIPT(mcc_dir_view_option_copy2fdn_save) = {
    Bsrp(RQ_SIM_SAVE, 0, mcc_dir_sim_save_error),
    Report(TX_COPY_COMPLETED),
    Task(T_LIST_KEEP, 0),
    Transf(mcc_dir_after_copy_fdn_point),
};
DIR_SCRIPT(mcc_dir_after_copy_fdn_point) = {Transf(mcc_dir_total_search_name_for_FDN)};

extern const t_mcc mcc_dir_sim_view_option_copy_sim2sim_save[];

// An FDN entry copied to the ADN list's first free location; refused while
// fixed dialling is on. The FDN name list follows.
DIR_SCRIPT(mcc_dir_sim_view_option_copy_sim2adn) = {
    If(IF_FDN_ON, 0, mcc_dir_fdn_not_allowed),
    Task(T_LIST_KEEP, 1),
    Task(T_LIST_TYPE, DIR_LIST_ADN),
    Task(T_ENTRY_NEW),
    Bsrp(RQ_STATUS, 0, mcc_dir_general_error),
    If(IF_SIM_FULL, 0, mcc_dir_copy2sim_mem_full),
    Task(T_FIRST_FREE_TO_EBUF),
    Task(T_LOCATION_FROM_EBUF),
    Bsrp(RQ_SIM_READ, RQ_LOCATION_READ, mcc_dir_sim_view_option_copy_sim2sim_save),
    Transf(mcc_dir_sim_view_option_copy_sim2sim_save),
};
DIR_SCRIPT(mcc_dir_sim_view_option_copy_sim2sim_save) = {
    Bsrp(RQ_SIM_SAVE, 0, mcc_dir_sim_save_error),
    Report(TX_COPY_COMPLETED),
    Task(T_LIST_KEEP, 0),
    Transf(mcc_dir_total_search_name_for_FDN),
};
