// The speed-dial list: keys 2 to 9 with their names, calling a key's
// number, editing its number and name, deleting it; a key's number called
// from the idle screen.
#include "dir9flow.h"

using namespace dirflow;

namespace {
// Each script is a table of steps run in order until one transfers elsewhere. Privacy and
// fixed-dialling checks lead to the rows, T_SD_PICK takes the chosen key, and later steps work on
// that key, so it has to run before them. Numbers and names pass through the edit buffer:
// T_SD_TO_EBUF fills it, and T_SD_EDIT acts by its argument: 0 for the edited number, 1 for the
// name, 2 to delete, 5 or 6 for an entry from the SIM or a card. The same name lists serve as a
// picker while flag 146 is set, so the ways back from a pick clear it.
enum : u16 { T_SD_ROWS = 64, T_SD_EDIT = 65, T_SD_TO_EBUF = 66, T_SD_PICK = 238, T_SD_NAME_KEEP = 227,
             T_SD_EDITING = 146, IF_SD_SAVED = 155, T_SD_DIGIT_TO_EBUF = 67, ED_TASK_KEEP_STRING = 140,
             SD_LEVEL = 2, SD_ORIGIN = 4, IF_SD_KEY_EMPTY = 149, SD_FROM_SIM = 5, SD_FROM_CARD = 6, SD_VIEW_LEVEL = 4,
             T_HAND_SIM_ENTRY = 144, T_HAND_CARD = 145, PICK_SPEED_DIAL = 1, TX_CONTACT_LIST = 3815,
             TX_FDN_NAME_LIST = 3816 };
}  // namespace

// Declared ahead because the scripts point at each other in circles: the rows lead to the options,
// those to an editor, the editor to the saved report, and that back to the rows.
extern const t_mcc mcc_dir_speed_dial[], mcc_dir_speed_dial_before_select[], mcc_dir_speed_dial_select_call[],
    mcc_dir_speed_dial_options[], mcc_dir_speed_dial_edit_number[], mcc_dir_speed_dial_edit_name[],
    mcc_dir_speed_dial_delete_confirm[], mcc_dir_speed_dial_delete[], mcc_dir_sd_saved_report[],
    mcc_dir_sd_long_number[], mcc_dir_sd_no_number[], mcc_dir_pre_speed_dial[], mcc_dir_sd_empty_key[],
    mcc_dir_speed_dial_save_confirm[], mcc_dir_speed_dial_overwrite_confirm[],
    mcc_dir_speed_dial_before_select_in_sim_view[], mcc_dir_speed_dial_save_confirm_ask[], mcc_select_contact_or_fdn[],
    mcc_dir_speed_list_search_ADN[], mcc_dir_speed_list_search_FDN[], mcc_dir_sim_branch_to_sd[],
    mcc_dir_flash_branch_to_sd[], mcc_dir_sd_picked[];

// Fixed dialling is tested first, so with it on the list is refused before the password check is
// reached.
DIR_SCRIPT(mcc_dir_speed_dial_chk_privacy) = {
    If(IF_FDN_ON, 0, mcc_dir_fdn_not_allowed),
    IfPrivacyCall(mcc_dir_privacy_password),
    Transf(mcc_dir_speed_dial),
};
// Eight rows, one per key 2 to 9.
DIR_SCRIPT(mcc_dir_speed_dial) = {
    Task(T_ADDNEW_FLAG, 0),
    Task(T_SD_ROWS, SD_LEVEL, 8),
    I(MCC_MENU, 0, 0, 8, SD_LEVEL | MENU_OWN_TEXTS),
    Item(MCC_NAVIGSA, 0, mcc_dir_speed_dial_before_select),
    Item(MCC_NAVIGA, 0, mcc_dir_speed_dial_before_select),
    Item(MCC_NAVIGA, 0, mcc_dir_speed_dial_before_select),
    Item(MCC_NAVIGA, 0, mcc_dir_speed_dial_before_select),
    Item(MCC_NAVIGA, 0, mcc_dir_speed_dial_before_select),
    Item(MCC_NAVIGA, 0, mcc_dir_speed_dial_before_select),
    Item(MCC_NAVIGA, 0, mcc_dir_speed_dial_before_select),
    Item(MCC_NAVIGEA, 0, mcc_dir_speed_dial_before_select),
    Transf(mcc_dir_retmenu1),
};
// Send calls the key's number; the other select keys open its options.
DIR_SCRIPT(mcc_dir_speed_dial_before_select) = {
    Task(T_SD_PICK),
    Task(T_SD_NAME_KEEP, 0),
    TakeKey(),
    OnKey(K_SEND, mcc_dir_speed_dial_select_call),
    Transf(mcc_dir_speed_dial_options),
};
// The call origin is set and the number put in the edit buffer before the call module's setup is
// entered. The buffer is tested in between, so a key without a number never starts a call.
DIR_SCRIPT(mcc_dir_speed_dial_select_call) = {
    Task(T_FLAGS_OFF),
    Task(T_CALL_ORIGIN, 1, SD_ORIGIN),
    Task(T_SD_TO_EBUF, 0, 1),
    If(IF_EBUF_EMPTY, 0, mcc_dir_sd_no_number),
    Transf(mcc_call_mo_setup),
};
// Menu level 3 with three items, one level above the rows at SD_LEVEL. The editors and the delete
// script count on this depth when they drop two levels after a change.
DIR_SCRIPT(mcc_dir_speed_dial_options) = {
    Menu(3, 3, TX_OPT_EDIT_NUMBER),
    Item(MCC_NAVIGSA, TX_OPT_EDIT_NUMBER, mcc_dir_speed_dial_edit_number),
    Item(MCC_NAVIGA, TX_OPT_EDIT_NAME, mcc_dir_speed_dial_edit_name),
    Item(MCC_NAVIGEA, TX_OPT_DELETE, mcc_dir_speed_dial_delete_confirm),
    Transf(mcc_dir_retmenu1),
};

// Argument 0 loads the key's number, where the name editor uses 1. The back keys are tested before
// the buffer, so going back with an empty editor does not open "Save from". An empty number that
// is confirmed branches off before T_SD_EDIT, so emptying the editor does not delete the key; that
// is the Delete option's work. The editing flag is cleared only after this test, because the
// picker still needs it. After T_SD_EDIT, IF_SD_SAVED tells a stored number from one that is too
// long.
DIR_SCRIPT(mcc_dir_speed_dial_edit_number) = {
    Task(T_SD_EDITING, 1),
    Task(T_SD_TO_EBUF, 0),
    Edit(ED_NUMBER, EDIT_KEYS, TX_ENTER_NUMBER),
    TakeKey(),
    OnKey(K_END, mcc_dir_exit),
    OnKey(K_BACK_HELD, mcc_dir_in_sd_retmenu),
    OnKey(K_BACK_SOFT, mcc_dir_in_sd_retmenu),
    If(IF_EBUF_EMPTY, 0, mcc_select_contact_or_fdn),
    Task(T_SD_EDITING, 0),
    Task(T_SD_EDIT, 0),
    If(IF_SD_SAVED, 0, mcc_dir_sd_saved_report),
    Transf(mcc_dir_sd_long_number),
};
// Reached from the rows with Send, so it goes back one menu level. The idle screen's counterpart,
// mcc_dir_sd_empty_key, leaves the phonebook instead.
DIR_SCRIPT(mcc_dir_sd_no_number) = {Report(TX_NO_NUMBER_SIM, REPORT_WARNING), Transf(mcc_dir_retmenu1)};

// An empty number: "Save from" opens a name list as the key's picker (the
// pick flag of action 146 stays set); the entry chosen fills the number
// editor again.
DIR_SCRIPT(mcc_select_contact_or_fdn) = {
    Menu(4, 2, TX_CONTACT_LIST),
    Item(MCC_NAVIGSA, TX_CONTACT_LIST, mcc_dir_speed_list_search_ADN),
    Item(MCC_NAVIGEA, TX_FDN_NAME_LIST, mcc_dir_speed_list_search_FDN),
    Transf(mcc_dir_in_sd_retmenu),
};
// Nothing here marks the list as a picker; the flag does, still 1 because
// mcc_dir_speed_dial_edit_number branched off before clearing it.
DIR_SCRIPT(mcc_dir_speed_list_search_ADN) = {Transf(mcc_dir_total_search_name_script)};
// The FDN list relies on the same flag and differs only in the search script it enters.
DIR_SCRIPT(mcc_dir_speed_list_search_FDN) = {Transf(mcc_dir_total_search_name_for_FDN_check)};
// Sorts the chosen line by where it is stored, since SIM entries and cards are read by different
// requests. A line that is neither leaves the list scrolling and the pick open.
DIR_SCRIPT(mcc_dir_sd_pick) = {
    If(IF_LINE_IS_SIM, 0, mcc_dir_sim_branch_to_sd),
    If(IF_LINE_IS_CARD, 0, mcc_dir_flash_branch_to_sd),
    Transf(mcc_smpb_me_dsp_scroll_continue),
};
// The entry must be read before it can be handed over, so the task follows the reply. A failed
// read ends the pick as the back key does. PICK_SPEED_DIAL names the receiver: the message pickers
// use the same task with 2 and 7.
DIR_SCRIPT(mcc_dir_sim_branch_to_sd) = {
    Bsrp(RQ_SIM_READ, 3, mcc_dir_in_sd_retmenu),
    Task(T_HAND_SIM_ENTRY, PICK_SPEED_DIAL),
    Transf(mcc_dir_sd_picked),
};
// As for a SIM entry, with scrolling stopped before the card is read. T_SD_EDIT does not run here;
// it waits until the user confirms the reopened number editor.
DIR_SCRIPT(mcc_dir_flash_branch_to_sd) = {
    Task(T_SCROLL_FLAGS_OFF),
    Bsrp(RQ_CARD_READ, 5, mcc_dir_in_sd_retmenu),
    Task(T_HAND_CARD, PICK_SPEED_DIAL),
    Transf(mcc_dir_sd_picked),
};
// The list and "Save from" levels dropped: the key's number editor again.
DIR_SCRIPT(mcc_dir_sd_picked) = {
    Task(T_SEARCH_START, 0),
    I(MCC_REDUCE_MENU_STACK, 1),
    Transf(mcc_dir_speed_dial_edit_number),
};
// Back without a pick ends the pick; END leaves.
DIR_SCRIPT(mcc_dir_in_sd_retmenu) = {Task(T_SEARCH_START, 0), Task(T_SD_EDITING, 0), Transf(mcc_dir_retmenu1)};
// Clears the same two states as the back script before leaving. If flag 146 stayed set, a name
// list opened later could still act as the speed-dial picker.
DIR_SCRIPT(mcc_dir_in_sd_exit) = {Task(T_SEARCH_START, 0), Task(T_SD_EDITING, 0), Transf(mcc_dir_exit)};
// The editing flag is already 0 when this is reached, so the plain return is enough and
// mcc_dir_in_sd_retmenu is not needed.
DIR_SCRIPT(mcc_dir_sd_long_number) = {Report(TX_NUMBER_TOO_LONG, REPORT_WARNING), Transf(mcc_dir_retmenu1)};
// Saved: the rows again (the options dropped).
DIR_SCRIPT(mcc_dir_sd_saved_report) = {Report(TX_SAVED), I(MCC_REDUCE_MENU_STACK, 2), Transf(mcc_dir_speed_dial)};

// Argument 1 loads the name, and the length limit is set before the editor opens so that it
// applies to the typing. Flag 146 is not set on this path, so back returns directly. Unlike the
// number, the name is tested neither for being empty nor for the result of the save: confirming it
// leads straight to the saved report.
DIR_SCRIPT(mcc_dir_speed_dial_edit_name) = {
    Task(T_SD_TO_EBUF, 1),
    Task(T_NAME_LIMIT, 3),
    Edit(ED_NAME, EDIT_KEYS, TX_ENTER_NAME),
    TakeKey(),
    OnKey(K_END, mcc_dir_exit),
    OnKey(K_BACK_HELD, mcc_dir_retmenu1),
    OnKey(K_BACK_SOFT, mcc_dir_retmenu1),
    Task(T_SD_EDIT, 1),
    Transf(mcc_dir_sd_saved_report),
};

// Three keys count as yes. The No soft key and any other key let through, except END, fall to the
// last step and return to the options with nothing deleted.
DIR_SCRIPT(mcc_dir_speed_dial_delete_confirm) = {
    I(MCC_CONFIRM, SG_DIR, SK_YES, SK_NO, TX_SURE_TO_DELETE, nullptr, CONFIRM_KEYS),
    TakeKey(),
    OnKey(K_SELECT, mcc_dir_speed_dial_delete),
    OnKey(K_INT, mcc_dir_speed_dial_delete),
    OnKey(K_SEND, mcc_dir_speed_dial_delete),
    OnKey(K_END, mcc_dir_exit),
    Transf(mcc_dir_retmenu1),
};
// Drops the same two levels as the saved report, the options at 3 and the rows at 2, so the rows
// opened next do not pile up on the old ones.
DIR_SCRIPT(mcc_dir_speed_dial_delete) = {
    Task(T_SD_EDIT, 2),
    Report(TX_DELETED),
    I(MCC_REDUCE_MENU_STACK, 2),
    Transf(mcc_dir_speed_dial),
};

// Send on a single digit 2 to 9 in the idle screen (the editor module
// keeps the digit): that key's number is called; a key without a number
// is reported.
DIR_SCRIPT(mcc_dir_check_speed_dial) = {
    If(IF_IN_CALL, 0, mcc_call_mo_setup),  // during a call the digit is the call module's
    I(MCC_TASK, SG_ED, ED_TASK_KEEP_STRING, 0),
    IfPrivacyCall(mcc_dir_privacy_password),
    Transf(mcc_dir_pre_speed_dial),
};
// ED_TASK_KEEP_STRING ran with 0 before the password check and runs with 1 here, ahead of the step
// that turns the digit into the key's number. The empty test must follow that step: before it, the
// buffer would be judged by the digit and not by the number.
DIR_SCRIPT(mcc_dir_pre_speed_dial) = {
    I(MCC_TASK, SG_ED, ED_TASK_KEEP_STRING, 1),
    Task(T_CALL_ORIGIN, 1, SD_ORIGIN),
    Task(T_SD_DIGIT_TO_EBUF),
    If(IF_EBUF_EMPTY, 0, mcc_dir_sd_empty_key),
    Transf(mcc_call_mo_setup),
};
// The call began in the idle screen, with no speed-dial menu beneath it to return to, so this
// leaves by the exit script.
DIR_SCRIPT(mcc_dir_sd_empty_key) = {Report(TX_EMPTY, REPORT_WARNING), Transf(mcc_dir_exit)};

// ---------------------------------------------------------------- from a SIM entry's options

// The eight keys; the chosen one takes the entry in hand, asked "Save?"
// when empty, "Overwrite?" otherwise.
DIR_SCRIPT(mcc_dir_speed_dial_in_sim_view_option) = {
    If(IF_FDN_ON, 0, mcc_dir_fdn_not_allowed),
    Task(T_SD_ROWS, SD_VIEW_LEVEL, 8),
    I(MCC_MENU, 0, 0, 8, SD_VIEW_LEVEL | MENU_OWN_TEXTS),
    Item(MCC_NAVIGSA, 0, mcc_dir_speed_dial_save_confirm),
    Item(MCC_NAVIGA, 0, mcc_dir_speed_dial_save_confirm),
    Item(MCC_NAVIGA, 0, mcc_dir_speed_dial_save_confirm),
    Item(MCC_NAVIGA, 0, mcc_dir_speed_dial_save_confirm),
    Item(MCC_NAVIGA, 0, mcc_dir_speed_dial_save_confirm),
    Item(MCC_NAVIGA, 0, mcc_dir_speed_dial_save_confirm),
    Item(MCC_NAVIGA, 0, mcc_dir_speed_dial_save_confirm),
    Item(MCC_NAVIGEA, 0, mcc_dir_speed_dial_save_confirm),
    Transf(mcc_dir_retmenu1),
};
// The key is only tested here. T_SD_PICK and the write come after the user agrees, so either
// question can be refused without changing a key.
DIR_SCRIPT(mcc_dir_speed_dial_save_confirm) = {
    If(IF_SD_KEY_EMPTY, 0, mcc_dir_speed_dial_save_confirm_ask),
    Transf(mcc_dir_speed_dial_overwrite_confirm),
};
// Refusing shows the eight keys again, not the entry's options, so another key can be chosen at
// once.
DIR_SCRIPT(mcc_dir_speed_dial_save_confirm_ask) = {
    I(MCC_CONFIRM, SG_DIR, SK_YES, SK_NO, TX_SAVE_Q, nullptr, CONFIRM_KEYS),
    TakeKey(),
    OnKey(K_SELECT, mcc_dir_speed_dial_before_select_in_sim_view),
    OnKey(K_INT, mcc_dir_speed_dial_before_select_in_sim_view),
    OnKey(K_SEND, mcc_dir_speed_dial_before_select_in_sim_view),
    OnKey(K_END, mcc_dir_exit),
    Transf(mcc_dir_speed_dial_in_sim_view_option),
};
// Differs from the "Save?" script in its question alone; both lead to the same store script, so an
// occupied key is written just like an empty one.
DIR_SCRIPT(mcc_dir_speed_dial_overwrite_confirm) = {
    I(MCC_CONFIRM, SG_DIR, SK_YES, SK_NO, TX_OVERWRITE_Q, nullptr, CONFIRM_KEYS),
    TakeKey(),
    OnKey(K_SELECT, mcc_dir_speed_dial_before_select_in_sim_view),
    OnKey(K_INT, mcc_dir_speed_dial_before_select_in_sim_view),
    OnKey(K_SEND, mcc_dir_speed_dial_before_select_in_sim_view),
    OnKey(K_END, mcc_dir_exit),
    Transf(mcc_dir_speed_dial_in_sim_view_option),
};
// The order matters: the key is picked, then written from the SIM entry in hand, and only then are
// the rows rebuilt, so that they show the new content. T_NAMES_CHANGED follows the write for the
// same reason.
DIR_SCRIPT(mcc_dir_speed_dial_before_select_in_sim_view) = {
    Task(T_SD_PICK),
    Task(T_SD_EDIT, SD_FROM_SIM),
    Task(T_SD_ROWS, SD_VIEW_LEVEL, 8),
    Task(T_NAMES_CHANGED),
    Task(T_SD_NAME_KEEP, 0),
    Report(TX_SAVED),
    Transf(mcc_dir_retmenu1),
};

// The same from a phone card's number page: the page's number and the
// card's name go to the key.
extern const t_mcc mcc_dir_speed_dial_save_confirm_pb[], mcc_dir_speed_dial_save_confirm_ask_pb[],
    mcc_dir_speed_dial_overwrite_confirm_pb[], mcc_dir_speed_dial_before_select_in_pb_view[];
// The items carry text 0 because the menu uses its own texts, so T_SD_ROWS has to fill the rows
// before MCC_MENU shows them. The third row, for example, is key 4.
DIR_SCRIPT(mcc_dir_speed_dial_in_pb_view_option) = {
    If(IF_FDN_ON, 0, mcc_dir_fdn_not_allowed),
    Task(T_SD_ROWS, SD_VIEW_LEVEL, 8),
    I(MCC_MENU, 0, 0, 8, SD_VIEW_LEVEL | MENU_OWN_TEXTS),
    Item(MCC_NAVIGSA, 0, mcc_dir_speed_dial_save_confirm_pb),
    Item(MCC_NAVIGA, 0, mcc_dir_speed_dial_save_confirm_pb),
    Item(MCC_NAVIGA, 0, mcc_dir_speed_dial_save_confirm_pb),
    Item(MCC_NAVIGA, 0, mcc_dir_speed_dial_save_confirm_pb),
    Item(MCC_NAVIGA, 0, mcc_dir_speed_dial_save_confirm_pb),
    Item(MCC_NAVIGA, 0, mcc_dir_speed_dial_save_confirm_pb),
    Item(MCC_NAVIGA, 0, mcc_dir_speed_dial_save_confirm_pb),
    Item(MCC_NAVIGEA, 0, mcc_dir_speed_dial_save_confirm_pb),
    Transf(mcc_dir_retmenu1),
};
// A copy of the SIM branch, needed because the link to the store script is fixed in each table and
// the source of the entry cannot be passed along.
DIR_SCRIPT(mcc_dir_speed_dial_save_confirm_pb) = {
    If(IF_SD_KEY_EMPTY, 0, mcc_dir_speed_dial_save_confirm_ask_pb),
    Transf(mcc_dir_speed_dial_overwrite_confirm_pb),
};
// Refusal returns to the card's own list of keys. Changes to the accepted keys belong in the SIM
// script as well.
DIR_SCRIPT(mcc_dir_speed_dial_save_confirm_ask_pb) = {
    I(MCC_CONFIRM, SG_DIR, SK_YES, SK_NO, TX_SAVE_Q, nullptr, CONFIRM_KEYS),
    TakeKey(),
    OnKey(K_SELECT, mcc_dir_speed_dial_before_select_in_pb_view),
    OnKey(K_INT, mcc_dir_speed_dial_before_select_in_pb_view),
    OnKey(K_SEND, mcc_dir_speed_dial_before_select_in_pb_view),
    OnKey(K_END, mcc_dir_exit),
    Transf(mcc_dir_speed_dial_in_pb_view_option),
};
// Yes leads to the card's store script, which replaces what the key held.
DIR_SCRIPT(mcc_dir_speed_dial_overwrite_confirm_pb) = {
    I(MCC_CONFIRM, SG_DIR, SK_YES, SK_NO, TX_OVERWRITE_Q, nullptr, CONFIRM_KEYS),
    TakeKey(),
    OnKey(K_SELECT, mcc_dir_speed_dial_before_select_in_pb_view),
    OnKey(K_INT, mcc_dir_speed_dial_before_select_in_pb_view),
    OnKey(K_SEND, mcc_dir_speed_dial_before_select_in_pb_view),
    OnKey(K_END, mcc_dir_exit),
    Transf(mcc_dir_speed_dial_in_pb_view_option),
};
// SD_FROM_CARD, 6, is the one difference from the SIM store script: it makes T_SD_EDIT take the
// card's data. Keep the order of pick, write and rebuilt rows.
DIR_SCRIPT(mcc_dir_speed_dial_before_select_in_pb_view) = {
    Task(T_SD_PICK),
    Task(T_SD_EDIT, SD_FROM_CARD),
    Task(T_SD_ROWS, SD_VIEW_LEVEL, 8),
    Task(T_NAMES_CHANGED),
    Task(T_SD_NAME_KEEP, 0),
    Report(TX_SAVED),
    Transf(mcc_dir_retmenu1),
};
