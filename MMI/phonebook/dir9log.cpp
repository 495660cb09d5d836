// The call-log screens: the missed, received and dialled lists and the
// combined log, an entry's page with its options, calling and deleting an
// entry.
#include "dir9flow.h"

using namespace dirflow;

namespace {
// Condition numbers (IF_) and action numbers (T_) are counted separately, so equal values do not
// clash: 93 is IF_NO_CALLABLE_NUMBER when given to If and T_CALLRECORD_ON when given to Task, and
// 97 is likewise both IF_COMBINED_EMPTY and T_CL_PREV. What matters is which helper the number is
// passed to, so a name from one group must not be handed to the helper of the other.
enum : u16 { IF_NO_CALLABLE_NUMBER = 93, T_MCL_COUNT = 19, T_CL_CLEAR = 95, T_CL_LOAD = 101, T_CL_PREV = 97,
             T_CL_NEXT = 98, T_CL_PICK = 99, T_CL_NUMBER_TO_EBUF = 100, T_CL_DELETE_ONE = 106, T_CL_PAGE = 91,
             CL_ORIGIN_LOG = 5, CL_ORIGIN_COMBINED = 6, IF_COMBINED_EMPTY = 97, T_CL_COMBINED_MENU = 107,
             T_MENU_TYPE = 195, T_CALLRECORD_ON = 93 };
}  // namespace

// Shared by the three single lists and by both emptiness tests of the delete-all scripts. The
// combined log has an empty script of its own, because it ends with MCC_EXIT instead of going back
// through mcc_dir_retmenu1.
DIR_SCRIPT(mcc_dir_cr_empty_return) = {Report(TX_EMPTY, REPORT_WARNING), Transf(mcc_dir_retmenu1)};
// Reached from the send scripts of the single lists and of the combined log alike, before any call
// state has been set up. A change of the way back here therefore affects all four.
DIR_SCRIPT(mcc_dir_cl_list_nonumber_call) = {Report(TX_NO_NUMBER, REPORT_WARNING), Transf(mcc_dir_retmenu1)};

// One list's scripts: its code (9, 8, 4) and its list-empty condition,
// which also builds the list's menu.
#define DIR_CALL_LIST(p, code, empty_if)                                                  \
  extern const t_mcc mcc_dir_##p##_list[], mcc_dir_##p##_get_index[], mcc_dir_##p##_list_send_call[],       \
      mcc_dir_##p##_page_view[], mcc_dir_##p##_page_scroll_up[], mcc_dir_##p##_page_scroll_down[],          \
      mcc_dir_##p##_adn_option[], mcc_dir_##p##_op_del[], mcc_dir_##p##_op_del_req[], mcc_dir_##p##_op_paste[], \
      mcc_dir_##p##_option_send_msg[], mcc_dir_##p##_option_send_msg_sms[],                                    \
      mcc_dir_##p##_option_mms_check_privacy[];                                                                \
  DIR_SCRIPT(mcc_dir_##p##_list) = {                                                       \
      Task(T_CL_CLEAR, code),                                                              \
      Task(T_CL_LOAD, code),                                                               \
      If(empty_if, 0, mcc_dir_cr_empty_return),                                            \
      I(MCC_DYNMENU, SG_DIR, 0, 0, 2 | MENU_OWN_TEXTS),                                       \
      I(MCC_DYNMENU_INDICATOR),                                                     \
      I(MCC_NAVIGSD, SG_DIR, 0, 0, 0, mcc_dir_##p##_get_index),                            \
      Transf(mcc_dir_retmenu1),                                                            \
  };                                                                                       \
  /* Send calls the entry; select opens its page. */                                       \
  DIR_SCRIPT(mcc_dir_##p##_get_index) = {                                                  \
      Task(T_CL_PICK, code),                                                               \
      TakeKey(),                                                                           \
      OnKey(K_SEND, mcc_dir_##p##_list_send_call),                                         \
      Transf(mcc_dir_##p##_page_view),                                                     \
  };                                                                                       \
  DIR_SCRIPT(mcc_dir_##p##_list_send_call) = {                                             \
      If(IF_NO_CALLABLE_NUMBER, code, mcc_dir_cl_list_nonumber_call),                      \
      Task(T_CALL_ORIGIN, 1, CL_ORIGIN_LOG),                                               \
      Task(T_CL_NUMBER_TO_EBUF, code),                                                     \
      Task(T_FLAGS_OFF),                                                                   \
      Transf(mcc_call_mo_setup),                                                           \
  };                                                                                       \
  DIR_SCRIPT(mcc_dir_##p##_page_view) = {                                                  \
      Task(T_CL_PAGE, code),                                                               \
      I(MCC_GETKEY, 0, 0, VIEW_KEYS | F_UP | F_DOWN),                                      \
      TakeKey(),                                                                           \
      OnKey(K_END, mcc_dir_exit),                                                          \
      OnKey(K_BACK, mcc_dir_##p##_list),                                                   \
      OnKey(K_BACK_HELD, mcc_dir_##p##_list),                                              \
      OnKey(K_BACK_SOFT, mcc_dir_##p##_list),                                              \
      OnKey(K_UP, mcc_dir_##p##_page_scroll_up),                                           \
      OnKey(K_DOWN, mcc_dir_##p##_page_scroll_down),                                       \
      OnKey(K_SELECT, mcc_dir_##p##_adn_option),                                           \
      OnKey(K_INT, mcc_dir_##p##_adn_option),                                              \
      Transf(mcc_dir_##p##_list_send_call),                                                \
  };                                                                                       \
  DIR_SCRIPT(mcc_dir_##p##_page_scroll_up) = {Task(T_CL_PREV, code), Transf(mcc_dir_##p##_page_view)};   \
  DIR_SCRIPT(mcc_dir_##p##_page_scroll_down) = {Task(T_CL_NEXT, code), Transf(mcc_dir_##p##_page_view)}; \
  DIR_SCRIPT(mcc_dir_##p##_adn_option) = {                                                 \
      Menu(3, 4, TX_OPT_CALL_BACK),                                                            \
      Item(MCC_NAVIGSA, TX_OPT_CALL_BACK, mcc_dir_##p##_list_send_call),                       \
      Item(MCC_NAVIGA, TX_OPT_SEND_MESSAGE, mcc_dir_##p##_option_send_msg),                    \
      Item(MCC_NAVIGA, TX_OPT_EDIT, mcc_dir_##p##_op_paste),                                   \
      Item(MCC_NAVIGEA, TX_OPT_DELETE_NUMBER, mcc_dir_##p##_op_del),                           \
      Transf(mcc_dir_##p##_page_view),                                                     \
  };                                                                                       \
  /* Send message: the call's number to the messaging module's editor. */                 \
  DIR_SCRIPT(mcc_dir_##p##_option_send_msg) = {                                            \
      If(IF_NO_CALLABLE_NUMBER, code, mcc_dir_wrong_nonumber_report),                      \
      If(IF_IN_CALL, 0, mcc_dir_##p##_option_send_msg_sms),                                \
      Menu(4, 2, TX_MSG_SMS),                                                              \
      Item(MCC_NAVIGSA, TX_MSG_SMS, mcc_dir_##p##_option_send_msg_sms),                    \
      Item(MCC_NAVIGEA, TX_MSG_MMS, mcc_dir_##p##_option_mms_check_privacy),               \
      Transf(mcc_dir_##p##_adn_option),                                                    \
  };                                                                                       \
  /* The MMS editor with the call's number as its recipient. */                           \
  DIR_SCRIPT(mcc_dir_##p##_option_mms_check_privacy) = {                                   \
      k_MmsPrivacy,                                                                        \
      Task(T_CL_NUMBER_TO_EBUF, code),                                                     \
      Transf(mcc_mms_call_log_option_send_mms),                                            \
  };                                                                                       \
  DIR_SCRIPT(mcc_dir_##p##_option_send_msg_sms) = {                                        \
      Task(T_CL_NUMBER_TO_EBUF, code),                                                     \
      Transf(mcc_sms_cl_send),                                                             \
  };                                                                                       \
  /* Edit: the entry's number as a new phonebook entry. */                                 \
  DIR_SCRIPT(mcc_dir_##p##_op_paste) = {                                                   \
      If(IF_FDN_ON, 0, mcc_dir_fdn_not_allowed),                                           \
      Task(T_CALLRECORD_ON, code),                                                         \
      Transf(mcc_dir_total_before_menu_add_new_path),                                      \
  };                                                                                       \
  DIR_SCRIPT(mcc_dir_##p##_op_del) = {                                                     \
      I(MCC_CONFIRM, SG_DIR, SK_YES, SK_NO, TX_SURE_TO_DELETE, nullptr, CONFIRM_KEYS),     \
      TakeKey(),                                                                           \
      OnKey(K_SELECT, mcc_dir_##p##_op_del_req),                                           \
      OnKey(K_INT, mcc_dir_##p##_op_del_req),                                              \
      OnKey(K_SEND, mcc_dir_##p##_op_del_req),                                             \
      OnKey(K_END, mcc_dir_exit),                                                          \
      Transf(mcc_dir_##p##_page_view),                                                     \
  };                                                                                       \
  /* Deleted: the list again (one level dropped: the options). */                          \
  DIR_SCRIPT(mcc_dir_##p##_op_del_req) = {                                                 \
      Task(T_CL_DELETE_ONE, code),                                                         \
      Report(TX_DELETED),                                                                  \
      I(MCC_REDUCE_MENU_STACK, 2),                                                         \
      Transf(mcc_dir_##p##_list),                                                          \
  };

// In each expansion T_CL_PICK runs before anything else touches an entry; the later actions get
// only the list code and work on the picked entry. On the page, keys without an OnKey line fall
// through to the send script, so a key added to the mask without its own line would place a call.
// Back from the page re-enters the list script, which clears and loads the list again, so a
// deletion shows at once, and a list left with no entries ends in the empty warning. During a call
// the SMS/MMS choice is skipped and the SMS editor opens directly.
DIR_CALL_LIST(mcl, DIR_CL_MISSED, 100)
DIR_CALL_LIST(lnr, DIR_CL_RECEIVED, 99)
DIR_CALL_LIST(lnd, DIR_CL_DIALLED, 98)
#undef DIR_CALL_LIST

// ---------------------------------------------------------------- the combined log

extern const t_mcc mcc_dir_cl_list_view[], mcc_dir_cl_get_index[], mcc_dir_cl_list_send_call[], mcc_dir_cl_view[],
    mcc_dir_cl_scroll_up[], mcc_dir_cl_scroll_down[], mcc_dir_cl_option[], mcc_dir_cl_op_del[],
    mcc_dir_cl_op_before_del_req[], mcc_dir_cl_empty_return[], mcc_dir_calllog_exit[], mcc_dir_cl_op_paste[],
    mcc_dir_cl_option_send_msg[], mcc_dir_cl_option_send_msg_sms[], mcc_dir_call_log_option_send_msg_sms[],
    mcc_dir_cl_option_mms_check_privacy[];

// From the call module's in-call menu: every call, the newest first, with
// its count.
DIR_SCRIPT(mcc_dir_cl_before_get_buffer_script) = {
    TaskOf(SG_SET, SET_TASK_PRIVACY_SEEN, 64),
    Task(T_CL_CLEAR, DIR_CL_COMBINED),
    Transf(mcc_dir_cl_list_view),
};
// Entered again from the page's back keys and after a deletion, without repeating T_CL_CLEAR,
// which runs only on the way in from mcc_dir_cl_before_get_buffer_script. The missed-call count is
// set to 0 before the emptiness test, so it is reset even when there is nothing to show. Here the
// menu is built by its own action, T_CL_COMBINED_MENU, after the test; in the single lists the
// test itself builds it. The Transf after the rows is taken when the user backs out of the list.
DIR_SCRIPT(mcc_dir_cl_list_view) = {
    Task(T_MCL_COUNT, 0),
    If(IF_COMBINED_EMPTY, 0, mcc_dir_cl_empty_return),
    Task(T_CL_COMBINED_MENU, 0),
    I(MCC_DYNMENU, SG_DIR, 0, 0, 2 | MENU_OWN_TEXTS),
    I(MCC_DYNMENU_INDICATOR),
    I(MCC_NAVIGSD, SG_DIR, 0, 0, 0, mcc_dir_cl_get_index),
    Transf(mcc_dir_calllog_exit),
};
// Also the end of the road after deleting the last entry: the delete script goes back to
// mcc_dir_cl_list_view, whose test then finds the log empty.
DIR_SCRIPT(mcc_dir_cl_empty_return) = {Report(TX_EMPTY, REPORT_WARNING), I(MCC_EXIT)};
// T_CL_PICK has to run first, since the page, call, message and delete scripts pass on only
// DIR_CL_COMBINED and no row number. The key is examined afterwards; K_EAR calls the entry just as
// K_SEND does, which the single lists do not offer, and any other key opens the page.
DIR_SCRIPT(mcc_dir_cl_get_index) = {
    Task(T_CL_PICK, DIR_CL_COMBINED),
    TakeKey(),
    OnKey(K_SEND, mcc_dir_cl_list_send_call),
    OnKey(K_EAR, mcc_dir_cl_list_send_call),
    Transf(mcc_dir_cl_view),
};
// The number test comes before the actions, so an entry that cannot be called leaves the call
// origin and the edit buffer untouched. The origin is 6 here against 5 for the single lists, which
// lets the call setup tell the two apart. The number must be in the edit buffer before
// mcc_call_mo_setup takes over.
DIR_SCRIPT(mcc_dir_cl_list_send_call) = {
    If(IF_NO_CALLABLE_NUMBER, DIR_CL_COMBINED, mcc_dir_cl_list_nonumber_call),
    Task(T_MENU_TYPE),
    Task(T_CALL_ORIGIN, 1, CL_ORIGIN_COMBINED),
    Task(T_CL_NUMBER_TO_EBUF, DIR_CL_COMBINED),
    Task(T_FLAGS_OFF),
    Transf(mcc_call_mo_setup),
};
// Each pass draws the page for the current entry and waits for one key. Scrolling changes the
// entry and comes back here, so the page is always redrawn by T_CL_PAGE and not by the scroll
// scripts. The last Transf catches what no OnKey line took, so a key newly admitted by the mask
// needs its own line above it or it will start a call.
DIR_SCRIPT(mcc_dir_cl_view) = {
    Task(T_CL_PAGE, DIR_CL_COMBINED),
    I(MCC_GETKEY, 0, 0, VIEW_KEYS | F_UP | F_DOWN),
    TakeKey(),
    OnKey(K_END, mcc_dir_calllog_exit),
    OnKey(K_BACK, mcc_dir_cl_list_view),
    OnKey(K_BACK_HELD, mcc_dir_cl_list_view),
    OnKey(K_BACK_SOFT, mcc_dir_cl_list_view),
    OnKey(K_UP, mcc_dir_cl_scroll_up),
    OnKey(K_DOWN, mcc_dir_cl_scroll_down),
    OnKey(K_SELECT, mcc_dir_cl_option),
    OnKey(K_INT, mcc_dir_cl_option),
    Transf(mcc_dir_cl_list_send_call),
};
// Only the current entry moves; the redraw is left to mcc_dir_cl_view. The script makes no test
// for the first entry, so what happens at that end of the log is up to T_CL_PREV.
DIR_SCRIPT(mcc_dir_cl_scroll_up) = {Task(T_CL_PREV, DIR_CL_COMBINED), Transf(mcc_dir_cl_view)};
// The counterpart for K_DOWN; the far end of the log is likewise left to the action, T_CL_NEXT.
DIR_SCRIPT(mcc_dir_cl_scroll_down) = {Task(T_CL_NEXT, DIR_CL_COMBINED), Transf(mcc_dir_cl_view)};
// The second argument of Menu must equal the number of Item lines, here 4. The first row uses
// MCC_NAVIGSA, the last MCC_NAVIGEA and those between MCC_NAVIGA, so adding a row at the end means
// raising the count and turning the old last row into MCC_NAVIGA. Backing out of the options
// reaches the Transf and shows the entry's page again.
DIR_SCRIPT(mcc_dir_cl_option) = {
    Menu(3, 4, TX_OPT_CALL_BACK),
    Item(MCC_NAVIGSA, TX_OPT_CALL_BACK, mcc_dir_cl_list_send_call),
    Item(MCC_NAVIGA, TX_OPT_SEND_MESSAGE, mcc_dir_cl_option_send_msg),
    Item(MCC_NAVIGA, TX_OPT_EDIT, mcc_dir_cl_op_paste),
    Item(MCC_NAVIGEA, TX_OPT_DELETE_NUMBER, mcc_dir_cl_op_del),
    Transf(mcc_dir_cl_view),
};
// Send message from the combined log (opened during a call: the editor at
// once).
DIR_SCRIPT(mcc_dir_cl_option_send_msg) = {
    If(IF_NO_CALLABLE_NUMBER, DIR_CL_COMBINED, mcc_dir_wrong_nonumber_report),
    If(IF_IN_CALL, 0, mcc_dir_call_log_option_send_msg_sms),
    Menu(4, 2, TX_MSG_SMS),
    Item(MCC_NAVIGSA, TX_MSG_SMS, mcc_dir_cl_option_send_msg_sms),
    Item(MCC_NAVIGEA, TX_MSG_MMS, mcc_dir_cl_option_mms_check_privacy),
    Transf(mcc_dir_cl_option),
};
// The k_MmsPrivacy step stands before the number is copied, so the copy is the last thing done to
// the edit buffer before the MMS module takes over. No number test is needed here, because
// mcc_dir_cl_option_send_msg has already turned away entries without one.
DIR_SCRIPT(mcc_dir_cl_option_mms_check_privacy) = {
    k_MmsPrivacy,
    Task(T_CL_NUMBER_TO_EBUF, DIR_CL_COMBINED),
    Transf(mcc_mms_call_log_option_send_mms),
};
// The menu row comes through here, while the in-call branch goes to the next script directly; both
// end in the same SMS editor.
DIR_SCRIPT(mcc_dir_cl_option_send_msg_sms) = {Transf(mcc_dir_call_log_option_send_msg_sms)};
// Relies on the caller's number test: it copies the picked entry's number without checking that
// there is one.
DIR_SCRIPT(mcc_dir_call_log_option_send_msg_sms) = {
    Task(T_CL_NUMBER_TO_EBUF, DIR_CL_COMBINED),
    Transf(mcc_sms_cl_send),
};
// With FDN on, no new entry may be made, so the test stands before T_CALLRECORD_ON and a refusal
// leaves that flag unset. The flag is raised before the shared add-entry script runs, and
// mcc_dir_calllog_exit drops it with T_CALLRECORD_OFF.
DIR_SCRIPT(mcc_dir_cl_op_paste) = {
    If(IF_FDN_ON, 0, mcc_dir_fdn_not_allowed),
    Task(T_CALLRECORD_ON, DIR_CL_COMBINED),
    Transf(mcc_dir_total_before_menu_add_new_path),
};
// Select, K_INT and send all count as yes. END leaves the log altogether, and whatever else ends
// the question returns to the page with the entry kept.
DIR_SCRIPT(mcc_dir_cl_op_del) = {
    I(MCC_CONFIRM, SG_DIR, SK_YES, SK_NO, TX_SURE_TO_DELETE, nullptr, CONFIRM_KEYS),
    TakeKey(),
    OnKey(K_SELECT, mcc_dir_cl_op_before_del_req),
    OnKey(K_INT, mcc_dir_cl_op_before_del_req),
    OnKey(K_SEND, mcc_dir_cl_op_before_del_req),
    OnKey(K_END, mcc_dir_calllog_exit),
    Transf(mcc_dir_cl_view),
};
// The delete must precede the return to the list, which is built from what remains. The menu stack
// is cut before the list is entered again; otherwise each deletion would leave the menus it came
// through on the stack.
DIR_SCRIPT(mcc_dir_cl_op_before_del_req) = {
    Task(T_CL_DELETE_ONE, DIR_CL_COMBINED),
    Report(TX_DELETED),
    I(MCC_REDUCE_MENU_STACK, 2),
    Transf(mcc_dir_cl_list_view),
};
// Leaving the log: the menu stack reset and the module's flags cleared.
DIR_SCRIPT(mcc_dir_calllog_exit) = {
    I(MCC_RESET_MENU_STACK),
    Task(T_FLAGS_OFF),
    Task(T_CALLRECORD_OFF),
    I(MCC_EXIT),
};

// The lists as other modules open them.
DIR_SCRIPT(mcc_dir_mcl_consult_script) = {Transf(mcc_dir_mcl_list)};
// Goes to the script generated by DIR_CALL_LIST, so callers depend on this name and not on the
// names the macro makes.
DIR_SCRIPT(mcc_dir_lnr_consult) = {Transf(mcc_dir_lnr_list)};
DIR_SCRIPT(mcc_dir_lnd_consult) = {Transf(mcc_dir_lnd_list)};

// ---------------------------------------------------------------- delete all

namespace {
// MARK_ALL, the BIT_ values and MARKED_NONE are all arguments of IF_LOG_MARKED. Despite their name
// the bits are plain numbers and not masks: BIT_DIALLED is 3, which does not mean missed and
// received together. They are also not the codes T_LOG_DELETE takes; that action gets a DIR_CL_
// code or ALL_LOGS, so a mark has to be translated into a list code, as the scripts at the end do.
enum : u16 { IF_LOGS_EMPTY = 90, IF_SELECTED_LOGS_EMPTY = 87, IF_LOG_MARKED = 118, T_LOG_MARKS_CLEAR = 213,
             T_LOG_MARK = 215, T_LOG_DELETE = 105, MARK_ALL = 0, MARKED_NONE = 4, ALL_LOGS = 10,
             TX_ALL_CALL_RECORDS = 3761, TX_MISSED_CALLS = 62, TX_RECEIVED_CALLS = 63, TX_DIALLED_CALLS = 64,
             TX_DELETE_ALL_Q = 2669, TX_DELETING = 2626, TX_NOTHING_SELECTED = 2668, LEVEL_DELETE_ALL = 3,
             BIT_MISSED = 1, BIT_RECEIVED = 2, BIT_DIALLED = 3 };
// A row of the list: marked while condition 118 holds for its bit.
constexpr t_mcc Row(u8 op, u16 bit, u16 text, const t_mcc* link) {
  // The order follows the fields of t_mcc, with the text last, after the link. For the
  // missed-calls row this gives condition 118 with argument 1, so the row's mark follows the state
  // kept by T_LOG_MARK and is not stored in the row itself.
  return {op, SG_DIR, IF_LOG_MARKED, bit, 0, link, text};
}
}  // namespace

// Declared ahead because the scripts refer to each other in a circle: the list links to the
// marking script, which goes back to the list, so no order of definitions would do without this.
extern const t_mcc mcc_dir_del_all_log_list[], mcc_dir_set_del_all_menu[], mcc_dir_delete_all_cnf[],
    mcc_dir_delete_all_before_menu_check[], mcc_dir_delete_all_menu_check[], mcc_dir_disp_nothing_seleted[],
    mcc_dir_disp_all_deleted[], mcc_dir_del_all_one_log[], mcc_dir_all_cr_delete_req_deleteall_menu[],
    mcc_dir_mcl_op_del_all_req_deleteall_menu[], mcc_dir_lnd_op_del_all_req_deleteall_menu[],
    mcc_dir_lnr_op_del_all_req_deleteall_menu[];

// From the call-log menu: the lists to empty, none marked at first; select
// marks or unmarks a row ("All call records" all of them), the right soft
// key goes on.
DIR_SCRIPT(mcc_dir_cr_deleteall_menu) = {
    If(IF_LOGS_EMPTY, 0, mcc_dir_cr_empty_return),
    Task(T_LOG_MARKS_CLEAR),
    Transf(mcc_dir_del_all_log_list),
};
// The count of 4 must match the rows. All rows share one link, and T_LOG_MARK is given no row
// number, so it has to find the chosen row from the menu's state; rows cannot be reordered without
// regard to that action. The key tests are reached when the menu is left without choosing a row.
// This script does not clear the marks, so they survive each redraw.
DIR_SCRIPT(mcc_dir_del_all_log_list) = {
    I(MCC_MENU, 0, TX_ALL_CALL_RECORDS, 4, LEVEL_DELETE_ALL | 0x0040 | MENU_OWN_TEXTS),
    Row(MCC_ENAVIGSA, MARK_ALL, TX_ALL_CALL_RECORDS, mcc_dir_set_del_all_menu),
    Row(MCC_ENAVIGA, BIT_MISSED, TX_MISSED_CALLS, mcc_dir_set_del_all_menu),
    Row(MCC_ENAVIGA, BIT_RECEIVED, TX_RECEIVED_CALLS, mcc_dir_set_del_all_menu),
    Row(MCC_ENAVIGEA, BIT_DIALLED, TX_DIALLED_CALLS, mcc_dir_set_del_all_menu),
    TakeKey(),
    OnKey(K_END, mcc_dir_exit),
    OnKey(K_BACK_SOFT, mcc_dir_delete_all_cnf),
    I(MCC_RETMENU, 0),
};
// The list built again (the marks drawn anew, the cursor kept) in the
// place of the row's menu-stack entry.
DIR_SCRIPT(mcc_dir_set_del_all_menu) = {Task(T_LOG_MARK), I(MCC_REDUCE_MENU_STACK, 1),
                                         Transf(mcc_dir_del_all_log_list)};
// The test with MARKED_NONE holds when no row is marked, the opposite sense to the other
// arguments, and stops the question from being asked for nothing. Declining returns to the list
// with the marks as they were, since only mcc_dir_cr_deleteall_menu clears them.
DIR_SCRIPT(mcc_dir_delete_all_cnf) = {
    If(IF_LOG_MARKED, MARKED_NONE, mcc_dir_disp_nothing_seleted),
    I(MCC_CONFIRM, SG_DIR, SK_YES, SK_NO, TX_DELETE_ALL_Q, nullptr, CONFIRM_KEYS),
    TakeKey(),
    OnKey(K_SELECT, mcc_dir_delete_all_before_menu_check),
    OnKey(K_INT, mcc_dir_delete_all_before_menu_check),
    OnKey(K_SEND, mcc_dir_delete_all_before_menu_check),
    OnKey(K_END, mcc_dir_exit),
    Transf(mcc_dir_del_all_log_list),
};
// Back to the list itself and not to its entry script, so the user can go on marking at once.
DIR_SCRIPT(mcc_dir_disp_nothing_seleted) = {Report(TX_NOTHING_SELECTED, REPORT_WARNING),
                                            Transf(mcc_dir_del_all_log_list)};
// The entry test only proves that some log has calls; this one looks at the marked ones. With only
// missed calls marked, and calls only in the received list, the first test lets the user in and
// this one ends with the empty warning, nothing deleted. The deleting text is put on the screen
// before the work starts, so it is visible while the lists are emptied.
DIR_SCRIPT(mcc_dir_delete_all_before_menu_check) = {
    If(IF_SELECTED_LOGS_EMPTY, 0, mcc_dir_cr_empty_return),
    I(MCC_CLEAR_DISPLAY, 0, 26),
    I(MCC_DISPLAY, 0, 2, TX_DELETING, 5),
    I(MCC_SCREEN_DISPLAY, 0, 0, 0, 128, nullptr, 128),
    Transf(mcc_dir_delete_all_menu_check),
};
// Every list at once, or each marked one.
DIR_SCRIPT(mcc_dir_delete_all_menu_check) = {
    If(IF_LOG_MARKED, MARK_ALL, mcc_dir_del_all_one_log),
    IfCall(IF_LOG_MARKED, BIT_MISSED, mcc_dir_mcl_op_del_all_req_deleteall_menu),
    IfCall(IF_LOG_MARKED, BIT_DIALLED, mcc_dir_lnd_op_del_all_req_deleteall_menu),
    IfCall(IF_LOG_MARKED, BIT_RECEIVED, mcc_dir_lnr_op_del_all_req_deleteall_menu),
    Transf(mcc_dir_disp_all_deleted),
};
// Reached by a jump and not a call, so with all logs marked the tests for single lists are skipped
// and one request covers everything.
DIR_SCRIPT(mcc_dir_del_all_one_log) = {Call(mcc_dir_all_cr_delete_req_deleteall_menu),
                                        Transf(mcc_dir_disp_all_deleted)};
// Ends in Return because it is run through Call; control comes back to mcc_dir_del_all_one_log,
// which then reports.
DIR_SCRIPT(mcc_dir_all_cr_delete_req_deleteall_menu) = {Task(T_LOG_DELETE, ALL_LOGS), Return()};
// This and the next two are run by IfCall and must return, so that the following marks are tested
// too. With missed and dialled marked, T_LOG_DELETE runs twice, first for DIR_CL_MISSED and then
// for DIR_CL_DIALLED, the received list is passed over, and a single report follows.
DIR_SCRIPT(mcc_dir_mcl_op_del_all_req_deleteall_menu) = {Task(T_LOG_DELETE, DIR_CL_MISSED), Return()};
DIR_SCRIPT(mcc_dir_lnd_op_del_all_req_deleteall_menu) = {Task(T_LOG_DELETE, DIR_CL_DIALLED), Return()};
DIR_SCRIPT(mcc_dir_lnr_op_del_all_req_deleteall_menu) = {Task(T_LOG_DELETE, DIR_CL_RECEIVED), Return()};
// The missed-call count goes with the lists; back to the call-log menu.
DIR_SCRIPT(mcc_dir_disp_all_deleted) = {Task(T_MCL_COUNT, 0), Report(TX_DELETED), I(MCC_RETMENU, 0)};
