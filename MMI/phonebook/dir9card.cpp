// The phone card's view (a page per item: three numbers, the e-mail
// address, the alert), its options, and the copies between a card and the
// SIM lists.
#include "dir9flow.h"

using namespace dirflow;

namespace {
// The prefixes keep separate numberings apart, so the same value can recur with another sense: 25
// is the condition IF_EMAIL_VALID when given to If, but the task T_EBUF_TO_CARD_NAME when given to
// Task. Several values, such as T_TYPE_STEP = 40 and TX_SAVING_ERROR = 3264, are also defined in
// dir9addcard.cpp, and the two have to stay equal.
enum : u16 {
  RQ_CARD_SAVE = 14, RQ_CARD_DELETE = 16, CARD_LIST = 5,
  IF_NAME_TOO_LONG = 13, IF_PAGE_EMAIL = 18, IF_PAGE_ALERT = 20, IF_CARD_WOULD_BE_EMPTY = 24,
  IF_EMAIL_VALID = 25, IF_PAGE_NUMBER_EMPTY = 76, IF_PHONE_FULL = 128,
  T_MAX_NAME_TEXT = 5, T_CARD_ENTRY_DELETED = 2, T_CARD_ITEM = 29, T_CARD_TITLE = 30, T_CARD_FRAME = 31,
  T_PAGE = 28, T_SLOT_NUMBER_TO_EBUF = 24, T_NAME_OF_CARD_TO_EBUF = 23, T_EBUF_TO_CARD_NAME = 25,
  T_EBUF_TO_SLOT_NUMBER = 26, T_SLOT_TO_EBUF_FOR_CALL = 27, T_TYPE_STEP = 40, T_DRAW_TYPES = 41,
  T_EBUF_TO_EMAIL = 44, T_EMAIL_TO_EBUF = 45, T_SIM_TO_CARD = 54, T_CARD_TO_SIM = 55, T_ALERT = 71,
  T_LIST_TYPE_KEEP = 241, PAGE_LEFT = 2, PAGE_RIGHT = 3, ALERT_NONE = 2, ALERT_MELODY = 0,
  SET_TASK_RINGER_LIST = 107, SET_RINGERS_OF_CARD = 2, SET_TASK_SOUND_LIST = 61, LOG_CARD = 2,
  F_LEFT = 0x0040, F_RIGHT = 0x0080, ED_EMAIL = 21, SEC_IF_NO_FDN = 40,
  TX_SAVING_ERROR = 3264, TX_INVALID_EMAIL = 3289, TX_COPY_COMPLETED = 3811, TX_NAME_TOO_LONG = 3862,
  TX_ENTER_EMAIL = 3863, TX_OPT_DEFAULT_MELODY = 3865, TX_OPT_DOWNLOADED = 3866,
  TX_OPT_NOT_ASSIGNED = 3867,
};
// Left and right add 0x0040 | 0x0080 = 0x00C0 to the keys of a plain view, because a card has
// pages to step through. The view of a newly added SIM entry has none and waits on VIEW_KEYS by
// itself.
constexpr u16 CARD_VIEW_KEYS = VIEW_KEYS | F_LEFT | F_RIGHT;
constexpr u16 TYPE_KEYS = F_SEND | F_END | F_CLEAR | F_CLEAR_HELD | F_UP | F_DOWN | F_SOFT1 | F_SOFT2;
}  // namespace

// The scripts lead to one another in loops (view, options, view again), so their names are needed
// before the arrays are defined. Some are also entered from elsewhere: the view shown after adding
// a card goes to mcc_dir_flash_view_option and mcc_dir_flash_branch_initiate_call.
extern const t_mcc mcc_dir_flash_record_view[], mcc_dir_flash_view_left[], mcc_dir_flash_view_right[],
    mcc_dir_flash_view_option[], mcc_dir_flash_branch_initiate_call[], mcc_dir_flash_initiate_call[],
    mcc_dir_flash_view_option_branch[], mcc_dir_flash_view_option_nomobile[], mcc_dir_flash_view_option_mobile[],
    mcc_dir_flash_view_option_edit_number[], mcc_dir_flash_edit_number_editor[], mcc_dir_flash_edit_no_number[],
    mcc_dir_flash_view_option_change_name[], mcc_dir_flash_save_changed[], mcc_dir_flash_save_error[],
    mcc_dir_flash_view_option_delete[], mcc_dir_flash_view_option_mobile_delete_req[],
    mcc_dir_flash_view_option_email[], mcc_dir_flash_view_option_email_save[], mcc_dir_flash_invalid_email[],
    mcc_dir_flash_empty_record[], mcc_dir_flash_view_option_before_alert[], mcc_dir_flash_view_option_no_alert[],
    mcc_dir_flash_view_option_default_melody[], mcc_dir_flash_view_option_melody_save[],
    mcc_dir_flash_view_option_my_melody[], mcc_dir_flash_view_option_my_melody_empty[],
    mcc_dir_flash_view_option_check_my_melody[], mcc_dir_flash_view_option_alert_save[],
    mcc_dir_flash_view_option_copy_phone2sim_input_pos[], mcc_dir_flash_copy_phone2sim_pos[],
    mcc_dir_flash_copy_phone2sim_edit[], mcc_dir_flash_copy_phone2sim_before_save[],
    mcc_dir_flash_copy_phone2sim_range_err[], mcc_dir_flash_copy_phone2sim_save[], mcc_dir_max_name_long[],
    mcc_dir_copy2sim_mem_full[], mcc_dir_sim_view_option_copy_sim2phone[], mcc_dir_sim2phone_type_up[],
    mcc_dir_sim2phone_type_down[], mcc_dir_sim_view_option_copy_sim2phone_save[], mcc_dir_phone_mem_full[],
    mcc_dir_copy_save_error[], mcc_dir_after_copy_point[], mcc_ss_no_number[], mcc_dir_sim2phone_types[],
    mcc_dir_flash_view_option_copy_phone2fdn[], mcc_dir_copy_to_fdn_list[], mcc_dir_speed_dial_in_pb_view_option[];

// ---------------------------------------------------------------- the view

// The first page with something on it, then the page shown.
DIR_SCRIPT(mcc_dir_phone_view) = {
    Task(T_FIRST_SLOT, 1),
    Transf(mcc_dir_flash_record_view),
};
// Options and page steps come back here and not to mcc_dir_phone_view, whose T_FIRST_SLOT would
// move the user off the page in use. The title, frame and item are drawn again on every pass,
// since the page or the card may have changed meanwhile. A key with no branch of its own falls to
// the last line and only redraws.
DIR_SCRIPT(mcc_dir_flash_record_view) = {
    Task(T_CARD_TITLE),
    Task(T_CARD_FRAME),
    Task(T_CARD_ITEM),
    I(MCC_GETKEY, 0, 0, CARD_VIEW_KEYS),
    TakeKey(),
    OnKey(K_END, mcc_dir_branch_exit),
    OnKey(K_LEFT, mcc_dir_flash_view_left),
    OnKey(K_RIGHT, mcc_dir_flash_view_right),
    OnKey(K_SELECT, mcc_dir_flash_view_option),
    OnKey(K_INT, mcc_dir_flash_view_option),
    OnKey(K_SEND, mcc_dir_flash_branch_initiate_call),
    OnKey(K_EAR, mcc_dir_flash_branch_initiate_call),
    OnKey(K_BACK_SOFT, mcc_smpb_search_inputed_name_list_from_view),
    OnKey(K_BACK, mcc_smpb_search_inputed_name_list_from_view),
    OnKey(K_BACK_HELD, mcc_smpb_search_inputed_name_list_from_view),
    Transf(mcc_dir_flash_record_view),
};
// T_PAGE only moves the current page; the new one appears because the view script draws again from
// its start.
DIR_SCRIPT(mcc_dir_flash_view_left) = {Task(T_PAGE, PAGE_LEFT), Transf(mcc_dir_flash_record_view)};
DIR_SCRIPT(mcc_dir_flash_view_right) = {Task(T_PAGE, PAGE_RIGHT), Transf(mcc_dir_flash_record_view)};

// Send on a number page calls it; on the e-mail and alert pages it opens
// the options.
DIR_SCRIPT(mcc_dir_flash_branch_initiate_call) = {
    If(IF_PAGE_EMAIL, 0, mcc_dir_flash_view_option),
    If(IF_PAGE_ALERT, 0, mcc_dir_flash_view_option),
    Task(T_FLAGS_OFF),
    Task(T_CALLRECORD_OFF),
    Task(T_ADDNEW_FLAG, 0),
    If(IF_CARD_SLOT_EMPTY, 0, mcc_ss_no_number),
    Transf(mcc_dir_flash_initiate_call),
};
// Reached once the e-mail page, the alert page and an empty number have been ruled out. The number
// travels to the call module in the edit buffer, so no step that writes to that buffer may be put
// between the last task and the transfer.
DIR_SCRIPT(mcc_dir_flash_initiate_call) = {
    Task(T_CALL_ORIGIN, 1, 1),
    Task(T_SLOT_TO_EBUF_FOR_CALL),
    Transf(mcc_call_mo_setup),
};

// ---------------------------------------------------------------- options by page

DIR_SCRIPT(mcc_dir_flash_view_option) = {
    If(IF_PAGE_EMAIL, 0, mcc_dir_flash_view_option_email),
    If(IF_PAGE_ALERT, 0, mcc_dir_flash_view_option_before_alert),
    Transf(mcc_dir_flash_view_option_branch),
};
// The e-mail and alert pages have already branched off, so this is a number page. Without a number
// there is nothing to message, dial or copy, and the shorter menu is used.
DIR_SCRIPT(mcc_dir_flash_view_option_branch) = {
    If(IF_PAGE_NUMBER_EMPTY, 0, mcc_dir_flash_view_option_nomobile),
    Transf(mcc_dir_flash_view_option_mobile),
};
// The 3 in MCC_MENU has to match the rows below it: one MCC_NAVIGSA for the first, one MCC_NAVIGA,
// and one MCC_NAVIGEA for the last. A row added or removed changes that count too.
DIR_SCRIPT(mcc_dir_flash_view_option_nomobile) = {
    Task(T_SMS_IN_PB, 0),
    Task(T_OPTION_TITLE, 3, 1),
    I(MCC_MENU, 0, TX_EDIT_NUMBER, 3, 2 | 0x0040 | MENU_OWN_TEXTS),
    Item(MCC_NAVIGSA, TX_EDIT_NUMBER, mcc_dir_flash_view_option_edit_number),
    Item(MCC_NAVIGA, TX_EDIT_NAME, mcc_dir_flash_view_option_change_name),
    Item(MCC_NAVIGEA, TX_DELETE_ENTRY, mcc_dir_flash_view_option_delete),
    Transf(mcc_dir_flash_record_view),
};
// Seven rows: the first, five MCC_NAVIGA and the last. The four that the shorter menu lacks
// (message, speed dial, copy to SIM, copy to FDN) work on the page's number, so they belong only
// here.
DIR_SCRIPT(mcc_dir_flash_view_option_mobile) = {
    Task(T_SMS_IN_PB, 0),
    Task(T_OPTION_TITLE, 3, 1),
    I(MCC_MENU, 0, TX_EDIT_NUMBER, 7, 2 | 0x0040 | MENU_OWN_TEXTS),
    Item(MCC_NAVIGSA, TX_EDIT_NUMBER, mcc_dir_flash_view_option_edit_number),
    Item(MCC_NAVIGA, TX_EDIT_NAME, mcc_dir_flash_view_option_change_name),
    Item(MCC_NAVIGA, TX_SEND_MESSAGE, mcc_dir_flash_view_option_send_msg),
    Item(MCC_NAVIGA, TX_ASSIGN_SPEED, mcc_dir_speed_dial_in_pb_view_option),
    Item(MCC_NAVIGA, TX_COPY_TO_SIM, mcc_dir_flash_view_option_copy_phone2sim_input_pos),
    Item(MCC_NAVIGA, TX_COPY_TO_FDN, mcc_dir_flash_view_option_copy_phone2fdn),
    Item(MCC_NAVIGEA, TX_DELETE_ENTRY, mcc_dir_flash_view_option_delete),
    Transf(mcc_dir_flash_record_view),
};

// ---------------------------------------------------------------- edit and delete

DIR_SCRIPT(mcc_dir_flash_view_option_edit_number) = {
    Task(T_SLOT_NUMBER_TO_EBUF),
    Transf(mcc_dir_flash_edit_number_editor),
};
// A card left without any number or e-mail is refused.
DIR_SCRIPT(mcc_dir_flash_edit_number_editor) = {
    Edit(ED_NUMBER, EDIT_KEYS, TX_ENTER_NUMBER),
    TakeKey(),
    OnKey(K_END, mcc_dir_exit),
    OnKey(K_BACK_HELD, mcc_dir_retmenu1),
    OnKey(K_BACK_SOFT, mcc_dir_retmenu1),
    Task(T_EBUF_TO_SLOT_NUMBER),
    If(IF_CARD_WOULD_BE_EMPTY, 0, mcc_dir_flash_edit_no_number),
    If(IF_LONG_NUMBER, 1, mcc_dir_long_number_retmenu),
    Transf(mcc_dir_flash_save_changed),
};
// Goes back to the editor and not to the script before it, so the slot's number is not loaded
// again. For example, a card whose only content is one number has it cleared: the empty slot is
// put in the card in hand, the condition holds, and the warning comes before any save. The stored
// card is still unchanged if the user then leaves.
DIR_SCRIPT(mcc_dir_flash_edit_no_number) = {Report(TX_NO_NUMBER_SIM, REPORT_WARNING),
                                            Transf(mcc_dir_flash_edit_number_editor)};
// The limit has to be set before the editor opens. Argument 1 selects the card's name limit, as on
// the road that adds a card; the SIM road calls the same task without it.
DIR_SCRIPT(mcc_dir_flash_view_option_change_name) = {
    Task(T_NAME_OF_CARD_TO_EBUF),
    Task(T_NAME_LIMIT, 1),
    Edit(ED_NAME, EDIT_KEYS, TX_ENTER_NAME),
    TakeKey(),
    OnKey(K_END, mcc_dir_exit),
    OnKey(K_BACK_HELD, mcc_dir_retmenu1),
    OnKey(K_BACK_SOFT, mcc_dir_retmenu1),
    Task(T_EBUF_TO_CARD_NAME),
    Task(T_NAMES_CHANGED, 1),
    Transf(mcc_dir_flash_save_changed),
};
// The card saved and read again from its new place (a new name moves it);
// the call logs follow, the page again.
DIR_SCRIPT(mcc_dir_flash_save_changed) = {
    Bsrp(RQ_CARD_SAVE, CARD_LIST, mcc_dir_flash_save_error),
    Bsrp(RQ_CARD_READ, CARD_LIST, mcc_dir_general_error),
    Task(T_LOG_NUMBER_CHANGED, 1),
    Call(mcc_calllog_delete_all_update_loop),
    Report(TX_SAVED),
    Transf(mcc_dir_flash_record_view),
};
// Shared by the number, name, e-mail and alert saves. It leaves for the menu instead of the view,
// because the card in hand still carries the change that was not stored.
DIR_SCRIPT(mcc_dir_flash_save_error) = {Report(TX_SAVING_ERROR, REPORT_ERROR), Transf(mcc_dir_retmenu1)};

// T_CONFIRM_TEXT puts the question in the edit buffer, which MCC_CONFIRM then shows through
// EDIT_BUFFER_TEXT, so the two steps belong together. The script is also entered from the e-mail
// page when clearing the address leaves the card empty. That change is not saved at this point, so
// answering no keeps the stored card with its address.
DIR_SCRIPT(mcc_dir_flash_view_option_delete) = {
    Task(T_CONFIRM_TEXT, 2, 1),
    I(MCC_CONFIRM, SG_DIR, SK_YES, SK_NO, EDIT_BUFFER_TEXT, nullptr, CONFIRM_KEYS),
    TakeKey(),
    OnKey(K_SELECT, mcc_dir_flash_view_option_mobile_delete_req),
    OnKey(K_INT, mcc_dir_flash_view_option_mobile_delete_req),
    OnKey(K_SEND, mcc_dir_flash_view_option_mobile_delete_req),
    OnKey(K_END, mcc_dir_exit),
    Transf(mcc_dir_retmenu1),
};
// The delete request comes first, so a failure branches away before the call logs are touched.
// Where it ends depends on how the card was reached: from a call log or just after adding it, the
// phonebook is left; otherwise the name search opens again.
DIR_SCRIPT(mcc_dir_flash_view_option_mobile_delete_req) = {
    Bsrp(RQ_CARD_DELETE, CARD_LIST, mcc_dir_delete_error),
    Task(T_CARD_ENTRY_DELETED, LOG_CARD),
    Call(mcc_calllog_delete_all_update_loop),
    Report(TX_DELETED),
    If(IF_FROM_CALLLOG, 0, mcc_dir_exit),
    If(IF_AFTER_ADD, 0, mcc_dir_exit),
    Transf(mcc_smpb_search_name),
};

// The e-mail page: the address edited; a card left with nothing is
// deleted after a confirmation.
DIR_SCRIPT(mcc_dir_flash_view_option_email) = {
    Task(T_EMAIL_TO_EBUF),
    Edit(ED_EMAIL, EDIT_KEYS, TX_ENTER_EMAIL),
    TakeKey(),
    OnKey(K_END, mcc_dir_exit),
    OnKey(K_BACK_HELD, mcc_dir_flash_record_view),
    OnKey(K_BACK_SOFT, mcc_dir_flash_record_view),
    Transf(mcc_dir_flash_view_option_email_save),
};
// The order matters. The address is checked while still in the edit buffer, so a rejected one does
// not reach the card, while the emptiness test looks at the card and has to follow the store.
// Despite its name, IF_EMAIL_VALID is the condition that leads to the invalid-address report;
// falling through means the address was accepted. Clearing the address of a card that still has a
// number simply saves it without one.
DIR_SCRIPT(mcc_dir_flash_view_option_email_save) = {
    If(IF_EMAIL_VALID, 0, mcc_dir_flash_invalid_email),
    Task(T_EBUF_TO_EMAIL),
    If(IF_CARD_WOULD_BE_EMPTY, 0, mcc_dir_flash_empty_record),
    Transf(mcc_dir_flash_save_changed),
};
// Starts the e-mail script over, which loads the card's own address again, so the rejected text is
// not kept for correction.
DIR_SCRIPT(mcc_dir_flash_invalid_email) = {Report(TX_INVALID_EMAIL, REPORT_WARNING),
                                           Transf(mcc_dir_flash_view_option_email)};
DIR_SCRIPT(mcc_dir_flash_empty_record) = {Transf(mcc_dir_flash_view_option_delete)};

// The alert page: the card's ring tone. The melody lists belong to the
// settings module (the eight ringers with the card's marked, the sounds
// folder's files); the chosen one is stored in the card. "Not assigned"
// clears the card's.
DIR_SCRIPT(mcc_dir_flash_view_option_before_alert) = {
    If(IF_IN_CALL, 0, mcc_dir_fdn_not_allowed),
    Task(T_OPTION_TITLE, 3, 1),
    I(MCC_MENU, 0, TX_OPT_DEFAULT_MELODY, 3, 2 | 0x0040 | MENU_OWN_TEXTS),
    Item(MCC_NAVIGSA, TX_OPT_DEFAULT_MELODY, mcc_dir_flash_view_option_default_melody),
    Item(MCC_NAVIGA, TX_OPT_DOWNLOADED, mcc_dir_flash_view_option_my_melody),
    Item(MCC_NAVIGEA, TX_OPT_NOT_ASSIGNED, mcc_dir_flash_view_option_no_alert),
    Transf(mcc_dir_flash_record_view),
};
// The settings module has to build its list before MCC_DYNMENU can show it. The menu takes its
// rows from SG_SET, but the selection is handled under SG_DIR, which brings the choice back to a
// phonebook script.
DIR_SCRIPT(mcc_dir_flash_view_option_default_melody) = {
    TaskOf(SG_SET, SET_TASK_RINGER_LIST, SET_RINGERS_OF_CARD),
    I(MCC_DYNMENU, SG_SET, 0, 0, 3 | MENU_OWN_TEXTS),
    I(MCC_DYNMENU_INDICATOR),
    I(MCC_NAVIGSD, SG_DIR, 0, 0, 0, mcc_dir_flash_view_option_melody_save),
    Transf(mcc_dir_retmenu1),
};
// T_ALERT changes only the card in hand; the choice is lasting once the save that follows
// succeeds.
DIR_SCRIPT(mcc_dir_flash_view_option_melody_save) = {
    Task(T_ALERT, ALERT_MELODY),
    Transf(mcc_dir_flash_view_option_alert_save),
};
// The sounds folder's files ("Empty" without any).
DIR_SCRIPT(mcc_dir_flash_view_option_my_melody) = {
    TaskOf(SG_SET, SET_TASK_SOUND_LIST),
    If(DIR_IF_OTHER_LIST_EMPTY, 0, mcc_dir_flash_view_option_my_melody_empty),
    I(MCC_DYNMENU, SG_SET, 0, 0, 3 | MENU_OWN_TEXTS),
    I(MCC_DYNMENU_INDICATOR),
    I(MCC_NAVIGSD, SG_DIR, 0, 0, 0, mcc_dir_flash_view_option_check_my_melody),
    Transf(mcc_dir_retmenu1),
};
DIR_SCRIPT(mcc_dir_flash_view_option_my_melody_empty) = {Report(TX_EMPTY, REPORT_WARNING), Transf(mcc_dir_retmenu1)};
// A sound from the folder is a file and not one of the ringers, so it has its own task in place of
// T_ALERT. Both roads then share the same save.
DIR_SCRIPT(mcc_dir_flash_view_option_check_my_melody) = {
    Task(DIR_TASK_CARD_SOUND_FILE),
    Transf(mcc_dir_flash_view_option_alert_save),
};
// Unlike mcc_dir_flash_save_changed, this does not read the card back or update the call logs: the
// name and numbers are untouched, so the card keeps its place and the logs have nothing to follow.
DIR_SCRIPT(mcc_dir_flash_view_option_alert_save) = {
    Bsrp(RQ_CARD_SAVE, CARD_LIST, mcc_dir_flash_save_error),
    Report(TX_SAVED),
    Transf(mcc_dir_flash_record_view),
};
DIR_SCRIPT(mcc_dir_flash_view_option_no_alert) = {
    Task(T_ALERT, ALERT_NONE),
    Bsrp(RQ_CARD_SAVE, CARD_LIST, mcc_dir_flash_save_error),
    Report(TX_SAVED),
    Transf(mcc_dir_flash_record_view),
};

// ---------------------------------------------------------------- card to SIM

// The page's number and the card's name as a new SIM entry at a location
// the user confirms; a name too long for the SIM is reported, then cut by
// the save.
DIR_SCRIPT(mcc_dir_flash_view_option_copy_phone2sim_input_pos) = {
    Task(T_LIST_TYPE_KEEP, 1),
    Task(T_LIST_TYPE, DIR_LIST_ADN),
    Bsrp(RQ_STATUS, 0, mcc_dir_general_error),
    Task(T_CARD_TO_SIM),
    If(IF_SIM_FULL, 0, mcc_dir_copy2sim_mem_full),
    IfCall(IF_NAME_TOO_LONG, 0, mcc_dir_max_name_long),
    Transf(mcc_dir_flash_copy_phone2sim_pos),
};
// Entered through IfCall, so Return() resumes the copy where it left off; the long name is a
// notice, not a refusal. The second report shows what T_MAX_NAME_TEXT left in the edit buffer. It
// therefore has to be finished before the location step puts a number there.
DIR_SCRIPT(mcc_dir_max_name_long) = {Report(TX_NAME_TOO_LONG, REPORT_WARNING), Task(T_MAX_NAME_TEXT),
                                     ReportBuffer(REPORT_WARNING), Return()};
// Also the way back after a refused overwrite or a location out of range. The first free location
// is proposed afresh each time, replacing what the user had typed.
DIR_SCRIPT(mcc_dir_flash_copy_phone2sim_pos) = {
    Task(T_FIRST_FREE_TO_EBUF),
    Task(T_DRAW_LOCATION_LINE),
    Transf(mcc_dir_flash_copy_phone2sim_edit),
};
DIR_SCRIPT(mcc_dir_flash_copy_phone2sim_edit) = {
    Edit(ED_LOCATION, EDIT_KEYS, TX_TO_SIM),
    TakeKey(),
    OnKey(K_END, mcc_dir_exit),
    OnKey(K_BACK_HELD, mcc_dir_retmenu1),
    OnKey(K_BACK_SOFT, mcc_dir_retmenu1),
    Transf(mcc_dir_flash_copy_phone2sim_before_save),
};
// The range test has to come before the read. A failed read is taken to mean a free location and
// goes straight to the save, so a location that does not exist would otherwise pass for an empty
// one. For example, if location 12 is free the read fails and the entry is saved at once; if it is
// occupied the read succeeds, and its stored name is shown for confirmation. Any key other than
// the yes keys and end asks for the location again.
DIR_SCRIPT(mcc_dir_flash_copy_phone2sim_before_save) = {
    Task(T_LOCATION_FROM_EBUF),
    If(IF_NO_SUCH_LOCATION, 0, mcc_dir_flash_copy_phone2sim_range_err),
    Bsrp(RQ_SIM_READ, 4, mcc_dir_flash_copy_phone2sim_save),
    Task(T_CONFIRM_TEXT, 1),
    I(MCC_CONFIRM, SG_DIR, SK_YES, SK_NO, EDIT_BUFFER_TEXT, nullptr, CONFIRM_KEYS),
    TakeKey(),
    OnKey(K_SELECT, mcc_dir_flash_copy_phone2sim_save),
    OnKey(K_INT, mcc_dir_flash_copy_phone2sim_save),
    OnKey(K_SEND, mcc_dir_flash_copy_phone2sim_save),
    OnKey(K_END, mcc_dir_exit),
    Transf(mcc_dir_flash_copy_phone2sim_pos),
};
DIR_SCRIPT(mcc_dir_flash_copy_phone2sim_range_err) = {
    Report(TX_OUT_OF_RANGE, REPORT_WARNING),
    Transf(mcc_dir_flash_copy_phone2sim_pos),
};
// The SIM read of an occupied location replaced the entry in hand: the
// card's page is taken again before the save.
DIR_SCRIPT(mcc_dir_flash_copy_phone2sim_save) = {
    Task(T_CARD_TO_SIM),
    Bsrp(RQ_SIM_SAVE, 0, mcc_dir_sim_save_error),
    Task(T_LIST_TYPE_KEEP, 0),
    Task(T_NAMES_CHANGED),
    Report(TX_COPY_COMPLETED),
    Transf(mcc_dir_after_copy_point),
};
// Back in the list at the copied name.
DIR_SCRIPT(mcc_dir_after_copy_point) = {Transf(mcc_smpb_search_inputed_name_list_from_view)};

// The page's number and the card's name to the FDN list after PIN2, as a
// SIM entry's copy; not on a SIM without fixed dialling.
DIR_SCRIPT(mcc_dir_flash_view_option_copy_phone2fdn) = {
    IfOf(SG_SEC, SEC_IF_NO_FDN, 0, mcc_dir_fdn_not_allowed),
    Task(T_LIST_TYPE_KEEP, 1),
    Task(T_CARD_TO_SIM),
    IfCall(IF_NAME_TOO_LONG, 0, mcc_dir_max_name_long),
    Transf(mcc_dir_copy_to_fdn_list),
};

// ---------------------------------------------------------------- SIM entry to the phone

// The number's type chosen, the entry saved as a new card.
DIR_SCRIPT(mcc_dir_sim_view_option_copy_sim2phone) = {Task(T_NEW_CARD), Transf(mcc_dir_sim2phone_types)};
// T_NEW_CARD is run before this loop and not inside it, so that scrolling, which comes back here
// after each step, does not start the card over and lose the type chosen so far.
DIR_SCRIPT(mcc_dir_sim2phone_types) = {
    Task(T_DRAW_TYPES),
    I(MCC_GETKEY, 0, 0, TYPE_KEYS),
    TakeKey(),
    OnKey(K_UP, mcc_dir_sim2phone_type_up),
    OnKey(K_DOWN, mcc_dir_sim2phone_type_down),
    OnKey(K_SELECT, mcc_dir_sim_view_option_copy_sim2phone_save),
    OnKey(K_SEND, mcc_dir_sim_view_option_copy_sim2phone_save),
    OnKey(K_END, mcc_dir_exit),
    Transf(mcc_dir_retmenu1),
};
// Argument 0 steps up and 1 steps down, as in the type list for adding a card; the list is then
// drawn again with the new choice.
DIR_SCRIPT(mcc_dir_sim2phone_type_up) = {Task(T_TYPE_STEP, 0), Transf(mcc_dir_sim2phone_types)};
DIR_SCRIPT(mcc_dir_sim2phone_type_down) = {Task(T_TYPE_STEP, 1), Transf(mcc_dir_sim2phone_types)};
// The card memory's status is requested first so that the full test works on its current state,
// and a full memory is reported before the new card is filled. The entry is copied only after the
// type is chosen, since the type decides which of the card's numbers it becomes. No search for an
// equal name is made here, so a card with the same name does not prompt the overwrite question
// that "Save to" asks.
DIR_SCRIPT(mcc_dir_sim_view_option_copy_sim2phone_save) = {
    Bsrp(RQ_CARD_STATUS, CARD_LIST, mcc_dir_not_init_error),
    If(IF_PHONE_FULL, 0, mcc_dir_phone_mem_full),
    Task(T_SIM_TO_CARD),
    Bsrp(RQ_CARD_SAVE, CARD_LIST, mcc_dir_copy_save_error),
    Report(TX_COPY_COMPLETED),
    Transf(mcc_dir_after_copy_point),
};
// Condition 128 left the report's text in the edit buffer.
DIR_SCRIPT(mcc_dir_phone_mem_full) = {ReportBuffer(REPORT_WARNING), Transf(mcc_dir_retmenu1)};
DIR_SCRIPT(mcc_dir_copy_save_error) = {Report(TX_SAVING_ERROR, REPORT_ERROR), Transf(mcc_dir_retmenu1)};
