// The own numbers: the SIM's list (or the copy kept in the parameter store
// when the SIM has no such list), editing an entry's number and name,
// deleting it.
#include "dir9flow.h"

using namespace dirflow;

namespace {
// T_OWN_EDIT is told what to change by its first argument: 0 the number, 1 the name, 2 the whole
// entry for deletion. OWN_STORE marks work on the stored copy, and OWN_READ goes with
// RQ_LIST_READ. OWN_READ and IF_OWN_BOTH_EMPTY are both 7 but are unrelated, one being a request
// argument and the other a condition.
enum : u16 { IF_OWN_READ_ALL = 42, IF_OWN_FIELD_EMPTY = 43, IF_OWN_BOTH_EMPTY = 7, IF_OWN_ENTRY_EMPTY = 26,
             T_OWN_MENU = 84, T_OWN_PICK = 85, T_OWN_TO_ENTRY = 86, T_OWN_EDIT = 87, T_OWN_LOAD = 88,
             T_OWN_SAVE = 89, RQ_LIST_READ = 19, OWN_READ = 7, OWN_STORE = 8, OWN_NAME_LIMIT = 2 };
}  // namespace

extern const t_mcc mcc_dir_own_read_error[], mcc_dir_mgn_read_ownnb[], mcc_dir_mgn_ownnb[],
    mcc_dir_get_ownnb_index[], mcc_dir_ownnb_option[], mcc_dir_ownnb_edit_number[], mcc_dir_ownnb_change_name[],
    mcc_dir_ownnb_save[], mcc_dir_ownnb_save_zero[], mcc_dir_ownnb_saved[], mcc_dir_own_empty_number_return[],
    mcc_dir_ownnb_delete_confirm[], mcc_dir_ownnb_delete[], mcc_dir_ownnb_delete_empty[],
    mcc_dir_mgn_read_ownnb_e2p[], mcc_dir_mgn_ownnb_e2p[], mcc_dir_get_ownnb_index_e2p[],
    mcc_dir_ownnb_option_e2p[], mcc_dir_ownnb_edit_number_e2p[], mcc_dir_ownnb_change_name_e2p[],
    mcc_dir_ownnb_delete_confirm_e2p[], mcc_dir_ownnb_delete_e2p[], mcc_dir_ownnb_saved_e2p[],
    mcc_dir_mgn_read_ownnb_again[];

// ---------------------------------------------------------------- the SIM's list

DIR_SCRIPT(mcc_dir_set_type_ownnb) = {
    Task(T_ADDNEW_FLAG, 0),
    Task(T_LIST_TYPE, DIR_LIST_OWN),
    Bsrp(RQ_STATUS, 0, mcc_dir_own_read_error),
    Transf(mcc_dir_mgn_read_ownnb),
};
// Only a status failure with IF_OWN_FIELD_EMPTY switches to the stored copy, and from there on the
// scripts ending in _e2p are used. Any other failure shows its error text and goes back.
DIR_SCRIPT(mcc_dir_own_read_error) = {
    If(IF_OWN_FIELD_EMPTY, 0, mcc_dir_mgn_read_ownnb_e2p),
    ReportBuffer(REPORT_ERROR),
    Transf(mcc_dir_retmenu1),
};
// A loop with one read request per pass. With two entries it reads twice, and the third test
// leaves for the menu. A failed read goes to the same menu without a report, so the list then
// shows what was read so far.
DIR_SCRIPT(mcc_dir_mgn_read_ownnb) = {
    If(IF_OWN_READ_ALL, 0, mcc_dir_mgn_ownnb),
    Bsrp(RQ_LIST_READ, OWN_READ, mcc_dir_mgn_ownnb),
    Transf(mcc_dir_mgn_read_ownnb),
};
DIR_SCRIPT(mcc_dir_mgn_ownnb) = {
    Task(T_OWN_MENU),
    I(MCC_DYNMENU, SG_DIR, 0, 0, 2 | MENU_OWN_TEXTS),
    I(MCC_DYNMENU_INDICATOR),
    I(MCC_NAVIGSD, SG_DIR, 0, 0, 0, mcc_dir_get_ownnb_index),
    Transf(mcc_dir_retmenu1),
};
// The later scripts pass no row number, so the choice has to be recorded here before the options
// open.
DIR_SCRIPT(mcc_dir_get_ownnb_index) = {Task(T_OWN_PICK), Transf(mcc_dir_ownnb_option)};
DIR_SCRIPT(mcc_dir_ownnb_option) = {
    Menu(3, 3, TX_OPT_EDIT_NUMBER),
    Item(MCC_NAVIGSA, TX_OPT_EDIT_NUMBER, mcc_dir_ownnb_edit_number),
    Item(MCC_NAVIGA, TX_OPT_EDIT_NAME, mcc_dir_ownnb_change_name),
    Item(MCC_NAVIGEA, TX_OPT_DELETE, mcc_dir_ownnb_delete_confirm),
    Transf(mcc_dir_retmenu1),
};

// The picked entry is copied to the working entry first, then its number to the edit buffer. The
// back keys leave before T_OWN_EDIT, so a cancelled edit changes nothing. T_OWN_EDIT takes over
// the text before the empty and long tests, which is why refusing an empty number has to read the
// list again.
DIR_SCRIPT(mcc_dir_ownnb_edit_number) = {
    Task(T_OWN_TO_ENTRY),
    Task(T_CALL_SIM, 0),
    Task(T_NUMBER_TO_EBUF),
    Edit(ED_NUMBER, EDIT_KEYS, TX_ENTER_NUMBER),
    TakeKey(),
    OnKey(K_END, mcc_dir_exit),
    OnKey(K_BACK_HELD, mcc_dir_retmenu1),
    OnKey(K_BACK_SOFT, mcc_dir_retmenu1),
    Task(T_OWN_EDIT, 0),
    If(IF_EMPTY_NUMBER, 0, mcc_dir_own_empty_number_return),
    If(IF_LONG_NUMBER, 1, mcc_dir_long_number_retmenu),
    Transf(mcc_dir_ownnb_save),
};
// An emptied number is refused: the list is read again and edited again.
DIR_SCRIPT(mcc_dir_own_empty_number_return) = {
    Report(TX_NO_NUMBER_SIM, REPORT_WARNING),
    Task(T_LIST_TYPE, DIR_LIST_OWN),
    Bsrp(RQ_STATUS, 0, mcc_dir_general_error),
    Call(mcc_dir_mgn_read_ownnb_again),
    Transf(mcc_dir_ownnb_edit_number),
};
// The same loop as mcc_dir_mgn_read_ownnb, but both ways out lead to mcc_dir_return, so it can be
// used through Call. A failed read also returns, and the editor opens again regardless.
DIR_SCRIPT(mcc_dir_mgn_read_ownnb_again) = {
    If(IF_OWN_READ_ALL, 0, mcc_dir_return),
    Bsrp(RQ_LIST_READ, OWN_READ, mcc_dir_return),
    Transf(mcc_dir_mgn_read_ownnb_again),
};
// An empty name is not refused here; mcc_dir_ownnb_save decides, and objects only when the number
// is empty as well.
DIR_SCRIPT(mcc_dir_ownnb_change_name) = {
    Task(T_OWN_TO_ENTRY),
    Task(T_NAME_TO_EBUF),
    Task(T_NAME_LIMIT, OWN_NAME_LIMIT),
    Edit(ED_NAME, EDIT_KEYS, TX_ENTER_NAME),
    TakeKey(),
    OnKey(K_END, mcc_dir_exit),
    OnKey(K_BACK_HELD, mcc_dir_retmenu1),
    OnKey(K_BACK_SOFT, mcc_dir_retmenu1),
    Task(T_OWN_EDIT, 1),
    Transf(mcc_dir_ownnb_save),
};
// Name and number both empty: the entry is deleted instead.
DIR_SCRIPT(mcc_dir_ownnb_save) = {
    If(IF_OWN_BOTH_EMPTY, 0, mcc_dir_ownnb_save_zero),
    Task(T_LIST_TYPE, DIR_LIST_OWN),
    Bsrp(RQ_SIM_SAVE, 0, mcc_dir_sim_save_error),
    Transf(mcc_dir_ownnb_saved),
};
// In practice reached from the name editor, when the name of an entry without a number is cleared,
// since the number editor refuses an empty number earlier. The user sees the saved report, as for
// any other edit.
DIR_SCRIPT(mcc_dir_ownnb_save_zero) = {
    Task(T_OWN_EDIT, 2),
    Task(T_LIST_TYPE, DIR_LIST_OWN),
    Bsrp(RQ_SIM_DELETE, 0, mcc_dir_delete_error),
    Transf(mcc_dir_ownnb_saved),
};
// Saved: the list read again (the options and the old list dropped).
DIR_SCRIPT(mcc_dir_ownnb_saved) = {Report(TX_SAVED), I(MCC_REDUCE_MENU_STACK, 2), Transf(mcc_dir_set_type_ownnb)};

DIR_SCRIPT(mcc_dir_ownnb_delete_confirm) = {
    I(MCC_CONFIRM, SG_DIR, SK_YES, SK_NO, TX_SURE_TO_DELETE, nullptr, CONFIRM_KEYS),
    TakeKey(),
    OnKey(K_SELECT, mcc_dir_ownnb_delete),
    OnKey(K_INT, mcc_dir_ownnb_delete),
    OnKey(K_SEND, mcc_dir_ownnb_delete),
    OnKey(K_END, mcc_dir_exit),
    Transf(mcc_dir_retmenu1),
};
// The empty test comes first, so no request goes to the SIM for an entry that holds nothing. The
// deleted report stands after the request, whose failure branches to mcc_dir_delete_error, so it
// appears only on success.
DIR_SCRIPT(mcc_dir_ownnb_delete) = {
    If(IF_OWN_ENTRY_EMPTY, 0, mcc_dir_ownnb_delete_empty),
    Task(T_OWN_EDIT, 2),
    Task(T_LIST_TYPE, DIR_LIST_OWN),
    Bsrp(RQ_SIM_DELETE, 0, mcc_dir_delete_error),
    Report(TX_DELETED),
    I(MCC_REDUCE_MENU_STACK, 2),
    Transf(mcc_dir_set_type_ownnb),
};
// Used by the stored copy's delete script as well.
DIR_SCRIPT(mcc_dir_ownnb_delete_empty) = {Report(TX_NO_ENTRY, REPORT_WARNING), Transf(mcc_dir_retmenu1)};

// ---------------------------------------------------------------- the stored copy

DIR_SCRIPT(mcc_dir_mgn_read_ownnb_e2p) = {Task(T_OWN_LOAD), Transf(mcc_dir_mgn_ownnb_e2p)};
// Kept apart from the loading step before it; OWN_STORE makes T_OWN_MENU build the rows from the
// stored copy instead of the SIM's list.
DIR_SCRIPT(mcc_dir_mgn_ownnb_e2p) = {
    Task(T_OWN_MENU, OWN_STORE),
    I(MCC_DYNMENU, SG_DIR, 0, 0, 2 | MENU_OWN_TEXTS),
    I(MCC_DYNMENU_INDICATOR),
    I(MCC_NAVIGSD, SG_DIR, 0, 0, 0, mcc_dir_get_ownnb_index_e2p),
    Transf(mcc_dir_retmenu1),
};
DIR_SCRIPT(mcc_dir_get_ownnb_index_e2p) = {Task(T_OWN_PICK), Transf(mcc_dir_ownnb_option_e2p)};
DIR_SCRIPT(mcc_dir_ownnb_option_e2p) = {
    Menu(3, 3, TX_OPT_EDIT_NUMBER),
    Item(MCC_NAVIGSA, TX_OPT_EDIT_NUMBER, mcc_dir_ownnb_edit_number_e2p),
    Item(MCC_NAVIGA, TX_OPT_EDIT_NAME, mcc_dir_ownnb_change_name_e2p),
    Item(MCC_NAVIGEA, TX_OPT_DELETE, mcc_dir_ownnb_delete_confirm_e2p),
    Transf(mcc_dir_retmenu1),
};
// An emptied number starts this script over without a warning, as there is no SIM list to read
// again. T_OWN_SAVE stands after both tests, so a refused number is not written to the store.
DIR_SCRIPT(mcc_dir_ownnb_edit_number_e2p) = {
    Task(T_OWN_TO_ENTRY),
    Task(T_CALL_SIM, 0),
    Task(T_NUMBER_TO_EBUF),
    Edit(ED_NUMBER, EDIT_KEYS, TX_ENTER_NUMBER),
    TakeKey(),
    OnKey(K_END, mcc_dir_exit),
    OnKey(K_BACK_HELD, mcc_dir_retmenu1),
    OnKey(K_BACK_SOFT, mcc_dir_retmenu1),
    Task(T_OWN_EDIT, 0, OWN_STORE),
    If(IF_EMPTY_NUMBER, 0, mcc_dir_ownnb_edit_number_e2p),
    If(IF_LONG_NUMBER, 1, mcc_dir_long_number_retmenu),
    Task(T_OWN_SAVE),
    Transf(mcc_dir_ownnb_saved_e2p),
};
// Saving is a plain action here, with no SIM request and no error branch, so the saved report
// always follows.
DIR_SCRIPT(mcc_dir_ownnb_change_name_e2p) = {
    Task(T_OWN_TO_ENTRY),
    Task(T_NAME_TO_EBUF),
    Task(T_NAME_LIMIT, OWN_NAME_LIMIT),
    Edit(ED_NAME, EDIT_KEYS, TX_ENTER_NAME),
    TakeKey(),
    OnKey(K_END, mcc_dir_exit),
    OnKey(K_BACK_HELD, mcc_dir_retmenu1),
    OnKey(K_BACK_SOFT, mcc_dir_retmenu1),
    Task(T_OWN_EDIT, 1),
    Task(T_OWN_SAVE),
    Transf(mcc_dir_ownnb_saved_e2p),
};
DIR_SCRIPT(mcc_dir_ownnb_delete_confirm_e2p) = {
    I(MCC_CONFIRM, SG_DIR, SK_YES, SK_NO, TX_SURE_TO_DELETE, nullptr, CONFIRM_KEYS),
    TakeKey(),
    OnKey(K_SELECT, mcc_dir_ownnb_delete_e2p),
    OnKey(K_INT, mcc_dir_ownnb_delete_e2p),
    OnKey(K_SEND, mcc_dir_ownnb_delete_e2p),
    OnKey(K_END, mcc_dir_exit),
    Transf(mcc_dir_retmenu1),
};
// The deletion is the save action with argument 2, the same value T_OWN_EDIT uses for deleting on
// the SIM side. The copy is then loaded again, so the menu is built from what was stored.
DIR_SCRIPT(mcc_dir_ownnb_delete_e2p) = {
    If(IF_OWN_ENTRY_EMPTY, 0, mcc_dir_ownnb_delete_empty),
    Task(T_OWN_SAVE, 2),
    Report(TX_DELETED),
    I(MCC_REDUCE_MENU_STACK, 2),
    Transf(mcc_dir_mgn_read_ownnb_e2p),
};
// Returns to the stored copy's loading script and not to mcc_dir_set_type_ownnb, so the SIM is not
// asked for its status again.
DIR_SCRIPT(mcc_dir_ownnb_saved_e2p) = {Report(TX_SAVED), I(MCC_REDUCE_MENU_STACK, 2),
                                       Transf(mcc_dir_mgn_read_ownnb_e2p)};

// ---------------------------------------------------------------- the lines' names

// The own-number entries of line 1 and line 2 read for a line choice, which
// names a line by its entry; without the SIM's list, the stored copy (line
// 1). A failed read leaves its entry empty; the caller goes on either way.
extern const t_mcc mcc_dir_read_ownnum_name_for_als_ringtone_menu_error_first[],
    mcc_dir_read_ownnum_name_for_als_ringtone_menu_error_second[], mcc_dir_read_ownnum_name_e2p[];
// Has to be run through Call, as its own paths end in a return. It is written out instead of
// looped so that at most two entries are read, one per line. With a single entry, one read is made
// and the second test returns.
DIR_SCRIPT(mcc_dir_read_ownnum_name_for_als_ringtone_menu) = {
    Task(T_LIST_TYPE, DIR_LIST_OWN),
    Bsrp(RQ_STATUS, 0, mcc_dir_read_ownnum_name_for_als_ringtone_menu_error_first),
    If(IF_OWN_READ_ALL, 0, mcc_dir_return),
    Bsrp(RQ_LIST_READ, OWN_READ, mcc_dir_read_ownnum_name_for_als_ringtone_menu_error_second),
    If(IF_OWN_READ_ALL, 0, mcc_dir_return),
    Bsrp(RQ_LIST_READ, OWN_READ, mcc_dir_read_ownnum_name_for_als_ringtone_menu_error_second),
    Return(),
};
// Any status failure other than the missing list returns silently, without loading the stored
// copy.
DIR_SCRIPT(mcc_dir_read_ownnum_name_for_als_ringtone_menu_error_first) = {
    If(IF_OWN_FIELD_EMPTY, 0, mcc_dir_read_ownnum_name_e2p),
    Return(),
};
DIR_SCRIPT(mcc_dir_read_ownnum_name_e2p) = {Task(T_OWN_LOAD), Return()};
// Swallows the failure without a report. Both reads use it, so when the first one fails the second
// is not tried.
DIR_SCRIPT(mcc_dir_read_ownnum_name_for_als_ringtone_menu_error_second) = {Return()};
