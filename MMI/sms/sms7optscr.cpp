// Scripts of the reading screen's options: the options menus by list and
// store, transfer between the SIM and phone memory, protection, the
// cut-address list; "Delete all" with protected messages and of the
// shown list; preset texts inserted, edited, sent and deleted; emoticons
// inserted into the message being written.
#include "sms7scr.h"

using namespace smsscr;

// The script tables name each other in circles, for example a key loop names its scroll script and
// the scroll script goes back to the key loop, so each name has to be declared before the first
// table that uses it. In C++ a const array at namespace scope is also local to its file unless an
// extern declaration comes first, so keep these lines when a script is started from elsewhere.
extern const t_mcc mcc_call_mo_setup[], mcc_sms_text_editor[], mcc_sms_extract_media[], mcc_sms_callback_url_to_wap[];
extern const t_mcc mcc_sms_present_ebuf2_getkey[], mcc_sms_exit[], mcc_sms_reply[], mcc_sms_reply_delete[],
    mcc_sms_forward[], mcc_sms_delete_sure[], mcc_sms_call_back[], mcc_sms_check_edit[], mcc_sms_report_please_wait_end[],
    mcc_sms_delete_sim[], mcc_sms_access_text_editor[], mcc_sms_delete_all[], mcc_sms_set_del_all_menu[];
extern const t_mcc mcc_sms_menu_options_inbox_select[], mcc_sms_menu_options_outbox_select[],
    mcc_sms_menu_options_inbox_wren[], mcc_sms_menu_options_inbox_flash_wren[], mcc_sms_menu_options_outbox[],
    mcc_sms_menu_options_outbox_flash_wren[], mcc_sms_lock[], mcc_sms_lock_menu[], mcc_sms_lock_status_off[],
    mcc_sms_lock_status_on[], mcc_sms_lock_status_select[], mcc_sms_err_lock[], mcc_sms_transfer_sure[],
    mcc_sms_locked_transfer_report[], mcc_sms_transfer[], mcc_sms_transfer_to[], mcc_sms_transfer_direct[],
    mcc_sms_check_transfer_to_me[], mcc_sms_check_transfer_to_sim[], mcc_sms_transfer_to_me[],
    mcc_sms_transfer_to_sim[], mcc_sms_transfer_a_msg_sim[], mcc_sms_err_transfer[], mcc_sms_disp_me_full_transfer[],
    mcc_sms_disp_sim_full_transfer[], mcc_sms_transfered[], mcc_sms_cut_address_list[], mcc_sms_cut_address_keys[],
    mcc_sms_cut_address_list_sub[], mcc_sms_cut_address_up[], mcc_sms_cut_address_down[],
    mcc_sms_disp_address_not_found[], mcc_sms_cut_number_list_back[], mcc_sms_cut_number[],
    mcc_sms_cut_number_redraw[], mcc_sms_cutnum_menu_send[], mcc_sms_cut_number_call_prep[],
    mcc_sms_cut_number_call[], mcc_sms_cut_email_send[], mcc_sms_cut_url[], mcc_sms_reject_from_cut_email[],
    mcc_sms_class0_cutnumber[], mcc_sms_delete_all_check_lock[], mcc_sms_delete_all_check_with_locked[],
    mcc_sms_delete_all_lock_confirm[], mcc_sms_delete_all_not_keep_lock[], mcc_sms_not_deleted_all_locked_report[];

// ---------------------------------------------------------------- options menus

// By list, then by store: a message in phone memory can be protected.
// A callback URL's select is the browser (sms7cutscr.cpp).
SMS_SCRIPT(mcc_sms_menu_options) = {
    If(IF_MSG_TYPE_CALLBACK_URL, 1, mcc_sms_callback_url_to_wap),
    Task(TASK_SMS_GET_TRANSFER_CHOICE),
    If(IF_SMS_MSG_LIST, SMS_LIST_OUTBOX, mcc_sms_menu_options_outbox_select),
    Transf(mcc_sms_menu_options_inbox_select),
};
// The third argument of If is taken when the check gives the second one, and otherwise the script
// runs on to the next line. Here the check's 0 leads to the menu with "Protection". The outbox
// selection below tests the same check for 1, so the two must not be made alike without looking at
// what the check returns.
SMS_SCRIPT(mcc_sms_menu_options_inbox_select) = {
    If(IF_SMS_MENU_OPTIONS_INBOX_FLASH, 0, mcc_sms_menu_options_inbox_flash_wren),
    Transf(mcc_sms_menu_options_inbox_wren),
};
// Same choice for the outbox, but with the check's 1 leading to the menu that has "Protection" and
// the plain menu as the fall-through.
SMS_SCRIPT(mcc_sms_menu_options_outbox_select) = {
    If(IF_SMS_MENU_OPTIONS_INBOX_FLASH, 1, mcc_sms_menu_options_outbox_flash_wren),
    Transf(mcc_sms_menu_options_outbox),
};
// The second number of SmsMenu is the count of Item lines below it, here 8. The first item is
// written with MCC_NAVIGSA, the last with MCC_NAVIGEA and those between with MCC_NAVIGA. An item
// added or removed therefore changes the count too, and one added at either end changes the opcode
// of its neighbour. The closing Transf is the way back to the message when no item was chosen.
SMS_SCRIPT(mcc_sms_menu_options_inbox_wren) = {
    SmsMenu(3, 8, TX_SMS_INOPT_REPLY),
    Item(MCC_NAVIGSA, TX_SMS_INOPT_REPLY, mcc_sms_reply),
    Item(MCC_NAVIGA, TX_SMS_INOPT_REPLY_DELETE, mcc_sms_reply_delete),
    Item(MCC_NAVIGA, TX_SMS_INOPT_FORWARD, mcc_sms_forward),
    Item(MCC_NAVIGA, TX_SMS_INOPT_DELETE, mcc_sms_delete_sure),
    Item(MCC_NAVIGA, TX_SMS_INOPT_CALL_BACK, mcc_sms_call_back),
    Item(MCC_NAVIGA, TX_SMS_INOPT_TRANSFER, mcc_sms_transfer_sure),
    Item(MCC_NAVIGA, TX_SMS_INOPT_CUT, mcc_sms_cut_address_list),
    Item(MCC_NAVIGEA, TX_SMS_INOPT_SAVE_MEDIA, mcc_sms_extract_media),
    Transf(mcc_sms_present_ebuf2_getkey),
};
// The inbox menu plus "Protection", so 9 items instead of 8. It has its own set of text numbers
// (INLOCK instead of INOPT), so a wording changed in one menu has to be changed in the other as
// well.
SMS_SCRIPT(mcc_sms_menu_options_inbox_flash_wren) = {
    SmsMenu(3, 9, TX_SMS_INLOCK_REPLY),
    Item(MCC_NAVIGSA, TX_SMS_INLOCK_REPLY, mcc_sms_reply),
    Item(MCC_NAVIGA, TX_SMS_INLOCK_REPLY_DELETE, mcc_sms_reply_delete),
    Item(MCC_NAVIGA, TX_SMS_INLOCK_FORWARD, mcc_sms_forward),
    Item(MCC_NAVIGA, TX_SMS_INLOCK_DELETE, mcc_sms_delete_sure),
    Item(MCC_NAVIGA, TX_SMS_INLOCK_CALL_BACK, mcc_sms_call_back),
    Item(MCC_NAVIGA, TX_SMS_INLOCK_TRANSFER, mcc_sms_transfer_sure),
    Item(MCC_NAVIGA, TX_SMS_INLOCK_CUT, mcc_sms_cut_address_list),
    Item(MCC_NAVIGA, TX_SMS_INLOCK_PROTECTION, mcc_sms_lock),
    Item(MCC_NAVIGEA, TX_SMS_INLOCK_SAVE_MEDIA, mcc_sms_extract_media),
    Transf(mcc_sms_present_ebuf2_getkey),
};
// The last item reads "Transfer" with its destination (the framework's).
SMS_SCRIPT(mcc_sms_menu_options_outbox) = {
    SmsMenu(3, 4, TX_SMS_OUTOPT_DELETE),
    Item(MCC_NAVIGSA, TX_SMS_OUTOPT_DELETE, mcc_sms_delete_sure),
    Item(MCC_NAVIGA, TX_SMS_OUTOPT_CUT, mcc_sms_cut_address_list),
    Item(MCC_NAVIGA, TX_SMS_OUTOPT_SEND, mcc_sms_check_edit),
    Item(MCC_NAVIGEA, TX_SMS_OUTOPT_TRANSFER, mcc_sms_transfer_sure),
    Transf(mcc_sms_present_ebuf2_getkey),
};
// Item 4 reads "Transfer" with its destination.
SMS_SCRIPT(mcc_sms_menu_options_outbox_flash_wren) = {
    SmsMenu(3, 5, TX_SMS_OUTLOCK_DELETE),
    Item(MCC_NAVIGSA, TX_SMS_OUTLOCK_DELETE, mcc_sms_delete_sure),
    Item(MCC_NAVIGA, TX_SMS_OUTLOCK_CUT, mcc_sms_cut_address_list),
    Item(MCC_NAVIGA, TX_SMS_OUTLOCK_SEND, mcc_sms_check_edit),
    Item(MCC_NAVIGA, TX_SMS_OUTLOCK_PROTECTION, mcc_sms_lock),
    Item(MCC_NAVIGEA, TX_SMS_OUTLOCK_TRANSFER, mcc_sms_transfer_sure),
    Transf(mcc_sms_present_ebuf2_getkey),
};

// ---------------------------------------------------------------- protection

// "Off" / "On", the current one marked; a chain with parts missing cannot
// be protected. Each choice is checked on the record it set.
SMS_SCRIPT(mcc_sms_lock) = {
    If(IF_SMS_CHECK_INCOMPLET_MSG, 0, mcc_sms_err_lock),
    Task(TASK_SMS_GET_LOCK_STATUS),
    Transf(mcc_sms_lock_menu),
};
// Each line carries the value of the lock check that marks it: 0 marks "Off", 1 marks "On". The
// status must already have been fetched, which mcc_sms_lock does just before it comes here.
SMS_SCRIPT(mcc_sms_lock_menu) = {
    SettingMenu(4, 2, TX_SMS_OFF),
    SetItem(MCC_ENAVIGSA, IF_SMS_LOCK_STATUS_SELECT, 0, TX_SMS_OFF, mcc_sms_lock_status_off),
    SetItem(MCC_ENAVIGEA, IF_SMS_LOCK_STATUS_SELECT, 1, TX_SMS_ON, mcc_sms_lock_status_on),
    Transf(mcc_sms_present_ebuf2_getkey),
};
// The check after the task reads the status back. If it still gives 1 after 0 was set, the change
// did not take and the user gets the error instead of the "off" report.
SMS_SCRIPT(mcc_sms_lock_status_off) = {
    Task(TASK_SMS_SET_STATUS_LOCK, 0),
    If(IF_SMS_LOCK_STATUS_SELECT, 1, mcc_sms_err_lock),
    Report(TX_SMS_LOCK_OFF_DONE),
    Transf(mcc_sms_lock_status_select),
};
// The mirror of the script above: 1 is set, and a status that still reads 0 means that the message
// was not protected. "Protected" is reported only once the status has passed this check.
SMS_SCRIPT(mcc_sms_lock_status_on) = {
    Task(TASK_SMS_SET_STATUS_LOCK, 1),
    If(IF_SMS_LOCK_STATUS_SELECT, 0, mcc_sms_err_lock),
    Report(TX_SMS_PROTECTED),
    Transf(mcc_sms_lock_status_select),
};
// Common end of both choices: the message is shown again, so the menu with the old mark does not
// come back.
SMS_SCRIPT(mcc_sms_lock_status_select) = {Transf(mcc_sms_present_ebuf2_getkey)};
// Serves two cases: a message with parts missing, refused before the menu opens, and a status that
// did not change after either choice.
SMS_SCRIPT(mcc_sms_err_lock) = {Report(TX_SMS_CANT_PROTECT, REPORT_WARNING), Transf(mcc_sms_present_ebuf2_getkey)};

// ---------------------------------------------------------------- transfer

SMS_SCRIPT(mcc_sms_transfer_sure) = {
    If(IF_SMS_STATUS_LOCKED, 1, mcc_sms_locked_transfer_report),
    Task(TASK_SMS_CONFIRM_DRAW, SMS_CONFIRM_TRANSFER),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_SELECT, mcc_sms_transfer),
    OnUserKey(K_INT, mcc_sms_transfer),
    OnUserKey(K_SEND, mcc_sms_transfer),
    OnUserKey(K_END, mcc_sms_exit),
    OnUserKey(K_BACK, mcc_sms_present_ebuf2_getkey),
    OnUserKey(K_BACK_SOFT, mcc_sms_present_ebuf2_getkey),
    Wait(0),
    Transf(mcc_sms_present_ebuf2_getkey),
};
// Reached before the transfer question is drawn, so a protected message is turned away with
// nothing copied or deleted. The user has to switch the protection off first.
SMS_SCRIPT(mcc_sms_locked_transfer_report) = {Report(TX_SMS_NOT_ALLOWED, REPORT_WARNING),
                                             Transf(mcc_sms_present_ebuf2_getkey)};
// Parts in both stores: the user picks where it goes.
extern const t_mcc mcc_sms_choose_one[];
// The choice is worked out again after the user has confirmed, although mcc_sms_menu_options
// already did so, and thus follows the records as they stand when the transfer begins.
SMS_SCRIPT(mcc_sms_transfer) = {
    Task(TASK_SMS_GET_TRANSFER_CHOICE),
    Transf(mcc_sms_choose_one),
};
// Both items go to a script that checks for room before anything is written, so neither choice can
// skip that check.
SMS_SCRIPT(mcc_sms_transfer_to) = {
    Menu(4, 2, TX_SMS_SAVE_PHONE),
    Item(MCC_NAVIGSA, TX_SMS_SAVE_PHONE, mcc_sms_check_transfer_to_me),
    Item(MCC_NAVIGEA, TX_SMS_SAVE_SIM, mcc_sms_check_transfer_to_sim),
    Transf(mcc_sms_present_ebuf2_getkey),
};
// No question here: the message goes to the store it is not in. If it lies in phone memory (the
// check gives 1) the SIM is the target, otherwise phone memory is.
SMS_SCRIPT(mcc_sms_transfer_direct) = {
    Task(TASK_SMS_GET_TRANSFER_DESTINATION),
    If(IF_SMS_LOC_ME, 1, mcc_sms_check_transfer_to_sim),
    Transf(mcc_sms_check_transfer_to_me),
};
// Into phone memory: room for every part, the copy written, then the SIM
// records deleted one request each.
SMS_SCRIPT(mcc_sms_check_transfer_to_me) = {
    Task(TASK_SMS_CHOICE_TO_ME),
    Task(TASK_SMS_COPY_TRANSF_MSG),
    If(IF_SMS_ME_AVAILABLE, 0, mcc_sms_disp_me_full_transfer),
    Transf(mcc_sms_transfer_to_me),
};
// The order protects the message: the copy is written and checked first, and only then are the SIM
// records deleted. A failed write leaves through mcc_sms_err_transfer before the first deletion.
// The delete flag is 1 just for the length of the called script and goes back to 0 on its return,
// so later deletions do not run under the transfer's setting.
SMS_SCRIPT(mcc_sms_transfer_to_me) = {
    Task(TASK_SMS_TRANSF_MSG),
    If(IF_SMS_TRANSFER_FAILED, 1, mcc_sms_err_transfer),
    Task(TASK_SMS_DELETE_SET_FLAG, 1),
    Call(mcc_sms_delete_sim),
    Task(TASK_SMS_DELETE_SET_FLAG, 0),
    Transf(mcc_sms_transfered),
};
// Onto the SIM: one save request per part read, then the phone-memory
// records go.
SMS_SCRIPT(mcc_sms_check_transfer_to_sim) = {
    Task(TASK_SMS_CHOICE_TO_SIM),
    Task(TASK_SMS_COPY_TRANSF_MSG),
    If(IF_SMS_TRANSFER_FAILED, 1, mcc_sms_err_transfer),
    If(IF_SMS_SIM_TRANSFER_AVAILABLE, 0, mcc_sms_disp_sim_full_transfer),
    Transf(mcc_sms_transfer_to_sim),
};
// The index is reset before the skipping task runs, so the search for the first part to save
// starts from the beginning and not from where an earlier transfer stopped. If no part is left to
// save at this point, that counts as a failed transfer and not as a finished one.
SMS_SCRIPT(mcc_sms_transfer_to_sim) = {
    Task(TASK_SMS_RESET_SAVE_INDEX),
    Task(TASK_SMS_TRANSFER_SKIP_SIM),
    If(IF_SMS_MORE_MSG_TO_TRANSFER, 0, mcc_sms_err_transfer),
    Transf(mcc_sms_transfer_a_msg_sim),
};
// A loop of one save request per pass. With three parts to save, the first and second pass find
// more to transfer after the index is raised and start again; the third finds none and goes on to
// the success report. The index must be raised before the check, or the same part would be saved
// again. A failed request leaves the loop at once, possibly with earlier parts already on the SIM.
SMS_SCRIPT(mcc_sms_transfer_a_msg_sim) = {
    Bsrp(BSRP_SMS_SAVE_MSG, SMS_SAVE_TRANSFER, mcc_sms_err_transfer),
    Task(TASK_SMS_INCREASE_TRANSFER_INDEX),
    If(IF_SMS_MORE_MSG_TO_TRANSFER, 1, mcc_sms_transfer_a_msg_sim),
    Transf(mcc_sms_transfered),
};
// Success of both directions ends here. The transfer is closed with 0, where the three failure
// scripts below pass 1. The leave event is posted as well, and the script does not go back to the
// message as they do, since the records it was read from have been moved.
SMS_SCRIPT(mcc_sms_transfered) = {
    Task(TASK_SMS_TRANSFER_END, 0),
    Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_LEAVE),
    Report(TX_SMS_TRANSFERED),
    Transf(mcc_sms_report_please_wait_end),
};
// Reached both before anything was written and in the middle of a run of save requests. The
// transfer is closed with 1 before the report, so that it is already ended while the warning is on
// the display.
SMS_SCRIPT(mcc_sms_err_transfer) = {
    Task(TASK_SMS_TRANSFER_END, 1),
    Report(TX_SMS_CANT_TRANSFER, REPORT_WARNING),
    Transf(mcc_sms_present_ebuf2_getkey),
};
// Room is checked after the message was copied for the transfer, so even this early refusal has to
// close the transfer with 1. Nothing has been written to phone memory at this point.
SMS_SCRIPT(mcc_sms_disp_me_full_transfer) = {
    Task(TASK_SMS_TRANSFER_END, 1),
    Report(TX_SMS_PHONE_FULL, REPORT_WARNING),
    Transf(mcc_sms_present_ebuf2_getkey),
};
// The same ending for a SIM without enough room. It is found before the first save request, so no
// part has been stored.
SMS_SCRIPT(mcc_sms_disp_sim_full_transfer) = {
    Task(TASK_SMS_TRANSFER_END, 1),
    Report(TX_SMS_SIM_FULL, REPORT_WARNING),
    Transf(mcc_sms_present_ebuf2_getkey),
};

// ---------------------------------------------------------------- cut address

// The numbers (the sender's first), e-mail addresses and URLs of the text;
// up and down move, the call key calls a number, select opens a number's
// options.
SMS_SCRIPT(mcc_sms_cut_address_list) = {
    Task(TASK_SMS_SET_FLAG_CLASS0, 0),
    Task(TASK_SMS_CREATE_MENU, SMS_MENU_CUT_ADDRESS, 0),
    If(IF_SMS_CUT_ADDRESS_COUNT, 0, mcc_sms_disp_address_not_found),
    Transf(mcc_sms_cut_address_keys),
};
// The key loop of the list. The keys are registered between WaitStart and Wait, and the scroll
// scripts come back here without building the list again, so the chosen line survives. Select and
// K_INT share one target, as do the two back keys; keep such pairs together when a target changes.
SMS_SCRIPT(mcc_sms_cut_address_keys) = {
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_END, mcc_sms_exit),
    OnUserKey(K_UP, mcc_sms_cut_address_up),
    OnUserKey(K_DOWN, mcc_sms_cut_address_down),
    OnUserKey(K_SELECT, mcc_sms_cut_address_list_sub),
    OnUserKey(K_INT, mcc_sms_cut_address_list_sub),
    OnUserKey(K_SEND, mcc_sms_cut_number_call_prep),
    OnUserKey(K_BACK, mcc_sms_cut_number_list_back),
    OnUserKey(K_BACK_SOFT, mcc_sms_cut_number_list_back),
    Wait(0),
    Exit(),
};
// Direction 0 is up and 1, in the next script, is down. Only the scroll task runs before the
// return to the key loop.
SMS_SCRIPT(mcc_sms_cut_address_up) = {Task(TASK_SMS_CUT_ADDRESS_SCROLL, 0), Transf(mcc_sms_cut_address_keys)};
SMS_SCRIPT(mcc_sms_cut_address_down) = {Task(TASK_SMS_CUT_ADDRESS_SCROLL, 1), Transf(mcc_sms_cut_address_keys)};
// The options by the line's kind (sms7cutscr.cpp).
SMS_SCRIPT(mcc_sms_cut_address_list_sub) = {
    If(IF_SMS_CUT_ADDRESS_WHAT, SMS_CUT_NUMBER, mcc_sms_cut_number),
    If(IF_SMS_CUT_ADDRESS_WHAT, SMS_CUT_EMAIL, mcc_sms_cut_email_send),
    If(IF_SMS_CUT_ADDRESS_WHAT, SMS_CUT_URL, mcc_sms_cut_url),
    Transf(mcc_sms_cut_address_keys),
};
// Back, or nothing to list: the message read, or the class-0 message.
SMS_SCRIPT(mcc_sms_disp_address_not_found) = {Report(TX_SMS_NO_ADDRESS, REPORT_WARNING),
                                              Transf(mcc_sms_cut_number_list_back)};
// The origin decides where back leads. mcc_sms_cut_address_list clears the class-0 flag as its
// first step, before it can find the list empty, because the "no address" warning leaves through
// this script too and must not follow a value left from an earlier class-0 message.
SMS_SCRIPT(mcc_sms_cut_number_list_back) = {
    If(IF_SMS_CUT_FROM_CLASS0, 1, mcc_sms_class0_cutnumber),
    Transf(mcc_sms_present_ebuf2_getkey),
};
// Value 2 is neither up (0) nor down (1): it shows the list again where it stood, for a return
// from something that covered the display.
SMS_SCRIPT(mcc_sms_cut_number_redraw) = {Task(TASK_SMS_CUT_ADDRESS_SCROLL, 2), Transf(mcc_sms_cut_address_keys)};
// A new message to the number: the editor with the recipient known.
SMS_SCRIPT(mcc_sms_cutnum_menu_send) = {
    Task(TASK_SMS_INSERT_CUT_NUMBER),
    Task(TASK_SMS_BACKUP_PHONE_NUM),
    Task(TASK_SMS_REPLY_AND_DELETE, 0),
    Task(TASK_SMS_SET_CASE_FLAG, SMS_CASE_NEW, 0),
    Task(TASK_SMS_SET_CASE_FLAG, SMS_CASE_KNOWN, 1),
    Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_LEAVE),
    Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_CREATE),
    Task(TASK_SMS_SET_EDIT_FOR_BACK, 2),
    Transf(mcc_sms_access_text_editor),
};
// The call key by the kind of line: a number is called, an e-mail address is rejected, and any
// other kind, such as a URL, falls through to the key loop, so the key has no effect there.
SMS_SCRIPT(mcc_sms_cut_number_call_prep) = {
    If(IF_SMS_CUT_ADDRESS_WHAT, SMS_CUT_NUMBER, mcc_sms_cut_number_call),
    If(IF_SMS_CUT_ADDRESS_WHAT, SMS_CUT_EMAIL, mcc_sms_reject_from_cut_email),
    Transf(mcc_sms_cut_address_keys),
};
// The number is taken from the chosen line first, while the list is still in use. Only then is the
// leave event posted and the call set up.
SMS_SCRIPT(mcc_sms_cut_number_call) = {
    Task(TASK_SMS_INSERT_CUT_NUMBER),
    Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_LEAVE),
    Transf(mcc_call_mo_setup),
};

// ---------------------------------------------------------------- delete all with protected messages

// Protected messages in a chosen phone-memory folder, their line not
// checked: "Keep protected messages ?" (yes keeps them, no deletes them
// too).
SMS_SCRIPT(mcc_sms_delete_all_check_lock) = {
    If(IF_SMS_DELETE_ALL_CHECK_LOCK, 1, mcc_sms_delete_all_check_with_locked),
    Transf(mcc_sms_delete_all),
};
// Second step, reached only when the first check found protected messages. If this check gives 1
// the user has already included them in the selection, so the question is skipped and the deletion
// starts.
SMS_SCRIPT(mcc_sms_delete_all_check_with_locked) = {
    If(IF_SMS_DELETE_ALL_CHECK_WITH_LOCKED, 1, mcc_sms_delete_all),
    Transf(mcc_sms_delete_all_lock_confirm),
};
// The two back keys differ here, unlike in the other confirmations. The soft key is the answer
// "no" and goes on to delete the protected messages too, while K_BACK gives up and returns to the
// selection menu. Treating them alike would turn a way out into a deletion. "Yes" goes straight to
// the deletion without setting a flag, so the protected messages are kept.
SMS_SCRIPT(mcc_sms_delete_all_lock_confirm) = {
    Task(TASK_SMS_CONFIRM_DRAW, SMS_CONFIRM_KEEP_PROTECTED),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_SELECT, mcc_sms_delete_all),
    OnUserKey(K_INT, mcc_sms_delete_all),
    OnUserKey(K_SEND, mcc_sms_delete_all),
    OnUserKey(K_BACK_SOFT, mcc_sms_delete_all_not_keep_lock),
    OnUserKey(K_END, mcc_sms_exit),
    OnUserKey(K_BACK, mcc_sms_set_del_all_menu),
    Wait(0),
    Exit(),
};
// Both answers end in the same deletion script; this flag is all that tells it to take the
// protected messages as well, so it has to be set before the jump.
SMS_SCRIPT(mcc_sms_delete_all_not_keep_lock) = {
    Task(TASK_SMS_DELETE_ALL_NOT_KEEP_LOCK, 1),
    Transf(mcc_sms_delete_all),
};
SMS_SCRIPT(mcc_sms_not_deleted_all_locked_report) = {Report(TX_SMS_PROTECTED_NOT_DELETED, REPORT_WARNING), RetMenu(0)};

// ---------------------------------------------------------------- delete all of the shown list

// "Delete all" of the inbox or outbox list: "Delete all?", then the list's
// SIM records one request each and its phone-memory messages; protected
// ones stay and are reported, the list shown again; nothing left: "No
// message".
extern const t_mcc mcc_sms_present_ebuf1[], mcc_sms_disp_no_sms[], mcc_sms_report_error_retmenu[],
    mcc_sms_delete_all_sim_inbox[], mcc_sms_delete_all_sim_outbox[], mcc_sms_delete_all_me_inbox[],
    mcc_sms_delete_all_me_outbox[];
extern const t_mcc mcc_sms_delete_all_inbox_in_list_cnf[], mcc_sms_delete_all_inbox_in_list[],
    mcc_sms_delete_all_outbox_in_list_cnf[], mcc_sms_delete_all_outbox_in_list[], mcc_sms_delete_all_me[],
    mcc_sms_disp_all_deleted_in_list[], mcc_sms_all_deleted_in_list_empty[];
// Both back keys mean "no" and show the list again with nothing deleted. The script differs from
// its outbox twin only in the target of the three confirming keys, so a change to one normally
// belongs in both.
SMS_SCRIPT(mcc_sms_delete_all_inbox_in_list_cnf) = {
    Task(TASK_SMS_REDUCE_DEL_ALL_FLAG),
    Task(TASK_SMS_CONFIRM_DRAW, SMS_CONFIRM_DELETE_ALL),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_SELECT, mcc_sms_delete_all_inbox_in_list),
    OnUserKey(K_INT, mcc_sms_delete_all_inbox_in_list),
    OnUserKey(K_SEND, mcc_sms_delete_all_inbox_in_list),
    OnUserKey(K_END, mcc_sms_exit),
    OnUserKey(K_BACK, mcc_sms_present_ebuf1),
    OnUserKey(K_BACK_SOFT, mcc_sms_present_ebuf1),
    Wait(0),
    Exit(),
};
// The outbox twin of the script above. The list kind is fixed by which script is started, and it
// decides which SIM deletion follows.
SMS_SCRIPT(mcc_sms_delete_all_outbox_in_list_cnf) = {
    Task(TASK_SMS_REDUCE_DEL_ALL_FLAG),
    Task(TASK_SMS_CONFIRM_DRAW, SMS_CONFIRM_DELETE_ALL),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_SELECT, mcc_sms_delete_all_outbox_in_list),
    OnUserKey(K_INT, mcc_sms_delete_all_outbox_in_list),
    OnUserKey(K_SEND, mcc_sms_delete_all_outbox_in_list),
    OnUserKey(K_END, mcc_sms_exit),
    OnUserKey(K_BACK, mcc_sms_present_ebuf1),
    OnUserKey(K_BACK_SOFT, mcc_sms_present_ebuf1),
    Wait(0),
    Exit(),
};
// "Deleting" is drawn before the first request, so it is on the display while the records go.
// IfCall comes back after the called script, unlike If, so the two stores are handled one after
// the other and a list with messages in both loses them in one run. The look flag is updated after
// both, when the records have their final state.
SMS_SCRIPT(mcc_sms_delete_all_inbox_in_list) = {
    I(MCC_CLEAR_DISPLAY, 0, 26),
    I(MCC_DISPLAY, 0, 2, TX_SMS_DELETING, 5),
    I(MCC_SCREEN_DISPLAY, 0, 0, 0, 128, nullptr, 128),
    Task(TASK_SMS_GET_SIM_DELETE_ALL_IN_LIST_DESTINATION),
    IfCall(IF_SMS_LOC_SIM_IN_LIST, 0, mcc_sms_delete_all_sim_inbox),
    IfCall(IF_SMS_LOC_ME_IN_LIST, 0, mcc_sms_delete_all_me),
    Task(TASK_SMS_UPDATE_LOOK_FLAG, 0),
    Transf(mcc_sms_disp_all_deleted_in_list),
};
// Only the SIM part differs from the inbox script. For phone memory both call
// mcc_sms_delete_all_me, which finds the list kind by itself.
SMS_SCRIPT(mcc_sms_delete_all_outbox_in_list) = {
    I(MCC_CLEAR_DISPLAY, 0, 26),
    I(MCC_DISPLAY, 0, 2, TX_SMS_DELETING, 5),
    I(MCC_SCREEN_DISPLAY, 0, 0, 0, 128, nullptr, 128),
    Task(TASK_SMS_GET_SIM_DELETE_ALL_IN_LIST_DESTINATION),
    IfCall(IF_SMS_LOC_SIM_IN_LIST, 0, mcc_sms_delete_all_sim_outbox),
    IfCall(IF_SMS_LOC_ME_IN_LIST, 0, mcc_sms_delete_all_me),
    Task(TASK_SMS_UPDATE_LOOK_FLAG, 0),
    Transf(mcc_sms_disp_all_deleted_in_list),
};
// The shown list's phone-memory messages (called; protected ones kept).
SMS_SCRIPT(mcc_sms_delete_all_me) = {
    If(IF_SMS_MSG_LIST, SMS_LIST_OUTBOX, mcc_sms_delete_all_me_outbox),
    Transf(mcc_sms_delete_all_me_inbox),
};
// The order of the checks gives the result its meaning. A failed deletion is sorted out first, so
// messages that remain afterwards can be put down to protection. For example, with five messages
// of which two are protected, the count is 2, the warning is shown and the list comes back with
// those two. With none protected the count is 0 and the list is reported as deleted.
SMS_SCRIPT(mcc_sms_disp_all_deleted_in_list) = {
    If(IF_SMS_DELETE_FAILED, 1, mcc_sms_report_error_retmenu),
    If(IF_SMS_COUNT, 0, mcc_sms_all_deleted_in_list_empty),
    Report(TX_SMS_PROTECTED_NOT_DELETED, REPORT_WARNING),
    Transf(mcc_sms_present_ebuf1),
};
// The empty list is not shown again: after "Deleted" the user gets the "No message" screen.
SMS_SCRIPT(mcc_sms_all_deleted_in_list_empty) = {Report(TX_SMS_DELETED), Transf(mcc_sms_disp_no_sms)};

// ---------------------------------------------------------------- preset messages

// The ten preset texts; select inserts the chosen one at the cursor and
// goes back to the editor ("Empty" for a blank one).
extern const t_mcc mcc_sms_preset_msg_keys[], mcc_sms_preset_up[], mcc_sms_preset_down[],
    mcc_sms_check_preset_msg_empty[], mcc_sms_insert_preset_msg[], mcc_sms_preset_msg_back[],
    mcc_sms_preset_msg_select[], mcc_sms_preset_msg_menu[];
// The insert flag must be set before the key loop is entered, because both select and back read it
// to tell the editor's list from the one under "Messages". Both ways into the list set it
// themselves, so a value left from an earlier visit does no harm.
SMS_SCRIPT(mcc_sms_preset_msg_list_for_insert) = {
    Task(TASK_SMS_SET_FLAG, SMS_FLAG_PRESET_INSERT, 1),
    Task(TASK_SMS_CREATE_MENU, SMS_MENU_PRESET),
    Transf(mcc_sms_preset_msg_keys),
};
// One key loop serves both uses of the list. The call key acts like select here and does not call
// or send by itself.
SMS_SCRIPT(mcc_sms_preset_msg_keys) = {
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_END, mcc_sms_exit),
    OnUserKey(K_UP, mcc_sms_preset_up),
    OnUserKey(K_DOWN, mcc_sms_preset_down),
    OnUserKey(K_SELECT, mcc_sms_preset_msg_select),
    OnUserKey(K_INT, mcc_sms_preset_msg_select),
    OnUserKey(K_SEND, mcc_sms_preset_msg_select),
    OnUserKey(K_BACK, mcc_sms_preset_msg_back),
    OnUserKey(K_BACK_SOFT, mcc_sms_preset_msg_back),
    Wait(0),
    Exit(),
};
// As in the address list, 0 moves up and 1 moves down, and the loop goes on with the list that is
// already built.
SMS_SCRIPT(mcc_sms_preset_up) = {Task(TASK_SMS_PRESET_SCROLL, 0), Transf(mcc_sms_preset_msg_keys)};
SMS_SCRIPT(mcc_sms_preset_down) = {Task(TASK_SMS_PRESET_SCROLL, 1), Transf(mcc_sms_preset_msg_keys)};
// Mind the sense of the check: 1 means that the preset holds text, in spite of its name. A blank
// one gives the warning, and scroll value 2 then brings the list back on the same line, since the
// report has covered it.
SMS_SCRIPT(mcc_sms_check_preset_msg_empty) = {
    If(IF_SMS_CHECK_PRESET_EMPTY, 1, mcc_sms_insert_preset_msg),
    Report(TX_SMS_EMPTY, REPORT_WARNING),
    Task(TASK_SMS_PRESET_SCROLL, 2),
    Transf(mcc_sms_preset_msg_keys),
};
// After the insertion the script leaves the way back does, so the flag is cleared and the editor
// opened in one place for both.
SMS_SCRIPT(mcc_sms_insert_preset_msg) = {
    Task(TASK_SMS_PRESET, SMS_PRESET_INSERT),
    Transf(mcc_sms_preset_msg_back),
};
// Select: inserted from the editor, the text's options from "Messages".
SMS_SCRIPT(mcc_sms_preset_msg_select) = {
    If(IF_SMS_PRESET_MSG_INSERT, 0, mcc_sms_preset_msg_menu),
    Transf(mcc_sms_check_preset_msg_empty),
};
extern const t_mcc mcc_sms_retmenu1[];
// The flag is tested before it is cleared. The other way round, the test would find 0 every time
// and a user who came from the editor would land in the menu instead of in the message being
// written.
SMS_SCRIPT(mcc_sms_preset_msg_back) = {
    If(IF_SMS_PRESET_MSG_INSERT, 0, mcc_sms_retmenu1),
    Task(TASK_SMS_SET_FLAG, SMS_FLAG_PRESET_INSERT, 0),
    Transf(mcc_sms_text_editor),
};

// The preset texts from "Messages": each one edited, sent as a new message,
// deleted, or begun as a multimedia message (sms7mmsscr.cpp); "Empty" for a
// blank one sent or deleted.
extern const t_mcc mcc_sms_preset_msg_list_for_edit[], mcc_sms_preset_msg_edit[], mcc_sms_preset_msg_send_sms[],
    mcc_sms_preset_msg_delete[], mcc_sms_preset_msg_delete_yes[], mcc_sms_preset_msg_send[],
    mcc_sms_preset_msg_empty[], mcc_sms_preset_msg_delete_sure[], mcc_sms_access_text_editor[],
    mcc_sms_not_init_error[];
// Same list and key loop as for inserting, but with the flag at 0: select now opens the options of
// the text and back returns to the menu. The scripts below come back here after an edit or a
// deletion so that the list is built again with the new texts.
SMS_SCRIPT(mcc_sms_preset_msg_list_for_edit) = {
    Task(TASK_SMS_SET_FLAG, SMS_FLAG_PRESET_INSERT, 0),
    Task(TASK_SMS_CREATE_MENU, SMS_MENU_PRESET),
    Transf(mcc_sms_preset_msg_keys),
};
extern const t_mcc mcc_sms_preset_msg_send_mms_check[];
// The menu has no check for a blank text, since a blank one can still be edited. Sending and
// deleting make that check themselves.
SMS_SCRIPT(mcc_sms_preset_msg_menu) = {
    Menu(2, 4, TX_SMS_PRESETMMS_EDIT),
    Item(MCC_NAVIGSA, TX_SMS_PRESETMMS_EDIT, mcc_sms_preset_msg_edit),
    Item(MCC_NAVIGA, TX_SMS_PRESETMMS_SEND, mcc_sms_preset_msg_send_sms),
    Item(MCC_NAVIGA, TX_SMS_PRESETMMS_DELETE, mcc_sms_preset_msg_delete),
    Item(MCC_NAVIGEA, TX_SMS_PRESETMMS_SEND_MMS, mcc_sms_preset_msg_send_mms_check),
    Transf(mcc_sms_preset_msg_list_for_edit),
};
// The text in the editor; OK saves it, back keeps the old one.
SMS_SCRIPT(mcc_sms_preset_msg_edit) = {
    Task(TASK_SMS_PRESET, SMS_PRESET_EDIT),
    Edit(ED_PRESET_MSG, EDIT_KEYS, TX_SMS_PRESETOPT_EDIT),
    TakeKey(),
    OnKey(K_END, mcc_sms_exit),
    OnKey(K_BACK, mcc_sms_preset_msg_menu),
    OnKey(K_BACK_SOFT, mcc_sms_preset_msg_menu),
    Task(TASK_SMS_SAVE_PRESET_MSG),
    Report(TX_SMS_SAVED),
    Transf(mcc_sms_preset_msg_list_for_edit),
};
// Goes through mcc_sms_preset_msg_list_for_edit, so the list is rebuilt and the flag set again; it
// does not return to the options menu.
SMS_SCRIPT(mcc_sms_preset_msg_empty) = {Report(TX_SMS_EMPTY, REPORT_WARNING), Transf(mcc_sms_preset_msg_list_for_edit)};
// Again 1 stands for a preset with text. The new message is begun only after this check, so a
// blank preset never gets as far as creating one.
SMS_SCRIPT(mcc_sms_preset_msg_send_sms) = {
    If(IF_SMS_CHECK_PRESET_EMPTY, 1, mcc_sms_preset_msg_send),
    Transf(mcc_sms_preset_msg_empty),
};
// A new message holding the text.
SMS_SCRIPT(mcc_sms_preset_msg_send) = {
    Task(TASK_SMS_REPLY_AND_DELETE, 0),
    If(IF_SMS_SPV_READ_INIT_END, 0, mcc_sms_not_init_error),
    Task(TASK_SMS_SET_CASE_FLAG, SMS_CASE_NEW, 0),
    Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_CREATE),
    Task(TASK_SMS_SET_EDIT_FOR_BACK, 0),
    Task(TASK_SMS_PRESET, SMS_PRESET_INSERT),
    Transf(mcc_sms_access_text_editor),
};
// A blank preset is reported as empty before the question, so the user is not asked to confirm a
// deletion that would change nothing.
SMS_SCRIPT(mcc_sms_preset_msg_delete) = {
    If(IF_SMS_CHECK_PRESET_EMPTY, 1, mcc_sms_preset_msg_delete_sure),
    Transf(mcc_sms_preset_msg_empty),
};
// Either back key returns to the list, not to the options menu, and leaves the text as it was.
SMS_SCRIPT(mcc_sms_preset_msg_delete_sure) = {
    Task(TASK_SMS_CONFIRM_DRAW, SMS_CONFIRM_DELETE),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_SELECT, mcc_sms_preset_msg_delete_yes),
    OnUserKey(K_INT, mcc_sms_preset_msg_delete_yes),
    OnUserKey(K_SEND, mcc_sms_preset_msg_delete_yes),
    OnUserKey(K_END, mcc_sms_exit),
    OnUserKey(K_BACK, mcc_sms_preset_msg_list_for_edit),
    OnUserKey(K_BACK_SOFT, mcc_sms_preset_msg_list_for_edit),
    Wait(0),
    Exit(),
};
// The list is built again after the deletion, so the line shows its new state.
SMS_SCRIPT(mcc_sms_preset_msg_delete_yes) = {
    Task(TASK_SMS_PRESET, SMS_PRESET_DELETE),
    Report(TX_SMS_DELETED),
    Transf(mcc_sms_preset_msg_list_for_edit),
};

// ---------------------------------------------------------------- emoticons

// "Add emoticon": the groups, then the group's list; select inserts the
// emoticon at the cursor and goes back to the editor.
extern const t_mcc mcc_sms_menu_emoticon[], mcc_sms_emoticon_feeling[], mcc_sms_emoticon_action[],
    mcc_sms_emoticon_etc[], mcc_sms_emoticon_mine[], mcc_sms_emoticon_list[], mcc_sms_emoticon_keys_options[],
    mcc_sms_emoticon_up[], mcc_sms_emoticon_down[], mcc_sms_insert_emoticon_options[];
extern const t_mcc mcc_sms_emoticon_back[];
extern const t_mcc mcc_sms_emoticon_option_add_title[], mcc_sms_emoticon_create_send_title[];
// Sets mode 0, which means "insert into the message being written". The later scripts read this
// mode to choose soft keys, key actions and the way back, so it has to be set before the groups
// are shown. The title script is called and returns here.
SMS_SCRIPT(mcc_sms_option_add_emoticon) = {
    Task(TASK_SMS_EMOTICON_SEND_OR_OPTION, 0),
    Call(mcc_sms_emoticon_option_add_title),
    Transf(mcc_sms_menu_emoticon),
};
// Leaving the groups without a choice returns to the editor, with the message as it was.
SMS_SCRIPT(mcc_sms_menu_emoticon) = {
    Menu(4, 4, TX_SMS_EMO_FEELING),
    Item(MCC_NAVIGSA, TX_SMS_EMO_FEELING, mcc_sms_emoticon_feeling),
    Item(MCC_NAVIGA, TX_SMS_EMO_ACTION, mcc_sms_emoticon_action),
    Item(MCC_NAVIGA, TX_SMS_EMO_ETC, mcc_sms_emoticon_etc),
    Item(MCC_NAVIGEA, TX_SMS_EMO_MINE, mcc_sms_emoticon_mine),
    Transf(mcc_sms_text_editor),
};
// The group is stored first and the common list script builds its lines from it. The stored group
// also lets that script rebuild the same list later, after an emoticon was edited or deleted.
SMS_SCRIPT(mcc_sms_emoticon_feeling) = {Task(TASK_SMS_EMOTICON_SELECT_INDEX, SMS_EMOTICON_FEELING),
                                        Transf(mcc_sms_emoticon_list)};
SMS_SCRIPT(mcc_sms_emoticon_action) = {Task(TASK_SMS_EMOTICON_SELECT_INDEX, SMS_EMOTICON_ACTION),
                                       Transf(mcc_sms_emoticon_list)};
SMS_SCRIPT(mcc_sms_emoticon_etc) = {Task(TASK_SMS_EMOTICON_SELECT_INDEX, SMS_EMOTICON_ETC),
                                    Transf(mcc_sms_emoticon_list)};
// Used directly from the editor's menu, where the mode stays 0, and through
// mcc_sms_my_emoticon_send_list from the templates, where the mode is first set to 2. The lines
// are the same, but select then does something else.
SMS_SCRIPT(mcc_sms_emoticon_mine) = {Task(TASK_SMS_EMOTICON_SELECT_INDEX, SMS_EMOTICON_MINE),
                                     Transf(mcc_sms_emoticon_list)};
// The list's soft keys by where it was opened: "Select" inserts into the
// message, "Send" starts one; the user's own from "Emoticon templates"
// have their options.
extern const t_mcc mcc_sms_emoticon_soft_keys[], mcc_sms_emoticon_skdisp_select[], mcc_sms_emoticon_skdisp_send[],
    mcc_sms_emoticon_keys_send[], mcc_sms_emoticon_send_or_options[], mcc_sms_save_emoticon_options[],
    mcc_sms_access_text_editor_for_emoticon[], mcc_sms_my_emoticon_send[], mcc_sms_my_emoticon_delete[],
    mcc_sms_my_emoticon_empty[], mcc_sms_my_emoticon_save[], mcc_sms_my_emoticon_send_list[],
    mcc_sms_my_emoticon_skdisp[], mcc_sms_menu_send_for_emoticon[], mcc_sms_emoticon_mine[];
// Only this step builds the list. Scripts that change an emoticon come back here, while scrolling
// goes back to the soft keys and keeps the list as it is.
SMS_SCRIPT(mcc_sms_emoticon_list) = {Task(TASK_SMS_EMOTICON_CREATE_LIST), Transf(mcc_sms_emoticon_soft_keys)};
// The mode has three values: 0 for the editor ("Select"), 1 for the ready-made groups of the
// templates ("Send") and 2 for the user's own there ("Options"). This script picks out 0 and the
// send script picks out 2, so what remains is 1. A further value would be treated like 1 until a
// check for it is added.
SMS_SCRIPT(mcc_sms_emoticon_soft_keys) = {
    If(IF_SMS_CHECK_EMOTICON_FLAG, 0, mcc_sms_emoticon_skdisp_select),
    Transf(mcc_sms_emoticon_skdisp_send),
};
SMS_SCRIPT(mcc_sms_emoticon_skdisp_select) = {
    I(MCC_SKDISPLAY, SG_SMS, 0, SK_SMS_SELECT, SK_SMS_BACK, nullptr, 1),
    Transf(mcc_sms_emoticon_keys_options),
};
// Mode 2 has to be sorted out before the soft keys are drawn, or "Send" would appear where select
// really opens the options.
SMS_SCRIPT(mcc_sms_emoticon_skdisp_send) = {
    If(IF_SMS_CHECK_EMOTICON_FLAG, 2, mcc_sms_my_emoticon_skdisp),
    I(MCC_SKDISPLAY, SG_SMS, 0, SK_SMS_SEND, SK_SMS_BACK, nullptr, 1),
    Transf(mcc_sms_emoticon_keys_send),
};
// Only the label differs from mode 1. Both wait in the same key loop, and the mode is looked at
// again when a key is pressed.
SMS_SCRIPT(mcc_sms_my_emoticon_skdisp) = {
    I(MCC_SKDISPLAY, SG_SMS, 0, SK_SMS_OPTIONS, SK_SMS_BACK, nullptr, 1),
    Transf(mcc_sms_emoticon_keys_send),
};
SMS_SCRIPT(mcc_sms_emoticon_keys_send) = {
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_END, mcc_sms_exit),
    OnUserKey(K_UP, mcc_sms_emoticon_up),
    OnUserKey(K_DOWN, mcc_sms_emoticon_down),
    OnUserKey(K_SELECT, mcc_sms_emoticon_send_or_options),
    OnUserKey(K_INT, mcc_sms_emoticon_send_or_options),
    OnUserKey(K_SEND, mcc_sms_emoticon_send_or_options),
    OnUserKey(K_BACK, mcc_sms_emoticon_back),
    OnUserKey(K_BACK_SOFT, mcc_sms_emoticon_back),
    Wait(0),
    Exit(),
};
// The second look at the mode: 2 opens the options of the user's own emoticon, while 1 starts a
// new message at once.
SMS_SCRIPT(mcc_sms_emoticon_send_or_options) = {
    If(IF_SMS_CHECK_EMOTICON_FLAG, 2, mcc_sms_save_emoticon_options),
    Transf(mcc_sms_menu_send_for_emoticon),
};
// "My emoticons" of "Emoticon templates".
SMS_SCRIPT(mcc_sms_my_emoticon_send_list) = {
    Task(TASK_SMS_EMOTICON_SEND_OR_OPTION, 2),
    Transf(mcc_sms_emoticon_mine),
};
// A user emoticon: sent as a new message ("Empty" when blank), edited in
// the text editor (OK saves it: "Saved"), or deleted ("Deleted").
SMS_SCRIPT(mcc_sms_save_emoticon_options) = {
    Task(TASK_SMS_MY_EMOTICON_OF_LINE),
    Menu(4, 3, TX_SMS_MYEMO_SEND),
    Item(MCC_NAVIGSA, TX_SMS_MYEMO_SEND, mcc_sms_my_emoticon_send),
    Item(MCC_NAVIGA, TX_SMS_MYEMO_EDIT, mcc_sms_access_text_editor_for_emoticon),
    Item(MCC_NAVIGEA, TX_SMS_MYEMO_DELETE, mcc_sms_my_emoticon_delete),
    Transf(mcc_sms_emoticon_list),
};
// Each item goes on as from the list: the options' level leaves the menu
// stack again.
SMS_SCRIPT(mcc_sms_my_emoticon_send) = {
    I(MCC_REDUCE_MENU_STACK, 1),
    If(IF_SMS_EMPTY_CHECK_EMOTICON, 1, mcc_sms_my_emoticon_empty),
    Transf(mcc_sms_menu_send_for_emoticon),
};
// Shared by sending, deleting and saving a blank emoticon. Each of them has already taken the
// options' level off the menu stack, so this script must not do it again.
SMS_SCRIPT(mcc_sms_my_emoticon_empty) = {Report(TX_SMS_EMPTY, REPORT_WARNING), Transf(mcc_sms_emoticon_list)};
// The stack is reduced before the check because both outcomes return to the list. Here 1 means
// blank, the opposite sense of the preset check, so the branches must not be copied from one to
// the other.
SMS_SCRIPT(mcc_sms_my_emoticon_delete) = {
    I(MCC_REDUCE_MENU_STACK, 1),
    If(IF_SMS_EMPTY_CHECK_EMOTICON, 1, mcc_sms_my_emoticon_empty),
    Task(TASK_SMS_EMOTICON_DELETE),
    Report(TX_SMS_DELETED),
    Transf(mcc_sms_emoticon_list),
};
// The emoticon is put into the edit buffer before the editor opens, so the user starts from the
// stored text. The end and back keys leave without reaching the save script, the only place here
// that writes the text back. The editor is the one used for the preset texts, with another title.
SMS_SCRIPT(mcc_sms_access_text_editor_for_emoticon) = {
    I(MCC_REDUCE_MENU_STACK, 1),
    I(MCC_EBUF, 0),
    Task(TASK_MY_EMOTICON_WRITE_EBUF),
    Edit(ED_PRESET_MSG, EDIT_KEYS, TX_SMS_MYEMO_EDIT),
    TakeKey(),
    OnKey(K_END, mcc_sms_exit),
    OnKey(K_BACK, mcc_sms_emoticon_list),
    OnKey(K_BACK_SOFT, mcc_sms_emoticon_list),
    Transf(mcc_sms_my_emoticon_save),
};
// A blank text is not an emoticon.
SMS_SCRIPT(mcc_sms_my_emoticon_save) = {
    If(IF_SMS_EMPTY_CHECK_EMOTICON_EDIT, 1, mcc_sms_my_emoticon_empty),
    Task(TASK_MY_EMOTICON_WRITE_E2P),
    Report(TX_SMS_SAVED),
    Transf(mcc_sms_emoticon_list),
};
// The key loop of mode 0. It matches the loop for sending except for select, K_INT and the call
// key, which insert into the message here.
SMS_SCRIPT(mcc_sms_emoticon_keys_options) = {
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_END, mcc_sms_exit),
    OnUserKey(K_UP, mcc_sms_emoticon_up),
    OnUserKey(K_DOWN, mcc_sms_emoticon_down),
    OnUserKey(K_SELECT, mcc_sms_insert_emoticon_options),
    OnUserKey(K_INT, mcc_sms_insert_emoticon_options),
    OnUserKey(K_SEND, mcc_sms_insert_emoticon_options),
    OnUserKey(K_BACK, mcc_sms_emoticon_back),
    OnUserKey(K_BACK_SOFT, mcc_sms_emoticon_back),
    Wait(0),
    Exit(),
};
// Scrolling returns to the soft-key script and not to a key loop, because two loops share these
// scripts and the mode has to choose the right one again.
SMS_SCRIPT(mcc_sms_emoticon_up) = {Task(TASK_SMS_EMOTICON_SCROLL, 0), Transf(mcc_sms_emoticon_soft_keys)};
SMS_SCRIPT(mcc_sms_emoticon_down) = {Task(TASK_SMS_EMOTICON_SCROLL, 1), Transf(mcc_sms_emoticon_soft_keys)};
// A blank emoticon of the user's own inserts nothing. From "Emoticon
// templates" the emoticon starts a new message.
extern const t_mcc mcc_sms_menu_send_for_emoticon[], mcc_sms_menu_emoticon_send[], mcc_sms_emoticon_back[],
    mcc_sms_not_init_error[];
// In mode 0 the first check does not apply, so the emoticon goes in at the cursor and the editor
// is shown again. In mode 1 it starts a new message instead.
SMS_SCRIPT(mcc_sms_insert_emoticon_options) = {
    If(IF_SMS_CHECK_EMOTICON_FLAG, 1, mcc_sms_menu_send_for_emoticon),
    Task(TASK_SMS_EMOTICON_SEND_INSERT),
    Transf(mcc_sms_text_editor),
};
extern const t_mcc mcc_sms_emoticon_back_send[];
// Back to the groups: the group's level leaves the menu stack (each back
// and open again kept one more).
SMS_SCRIPT(mcc_sms_emoticon_back) = {
    I(MCC_REDUCE_MENU_STACK, 1),
    If(IF_SMS_CHECK_EMOTICON_FLAG, 1, mcc_sms_menu_emoticon_send),
    If(IF_SMS_CHECK_EMOTICON_FLAG, 2, mcc_sms_emoticon_back_send),
    Transf(mcc_sms_menu_emoticon),
};
// Coming back from the user's own emoticons, the mode drops from 2 to 1. Without this, a
// ready-made group opened next would still be in mode 2 and would offer "Options" for emoticons
// that are not the user's.
SMS_SCRIPT(mcc_sms_emoticon_back_send) = {Task(TASK_SMS_EMOTICON_SEND_OR_OPTION, 1), Transf(mcc_sms_menu_emoticon_send)};
// "Emoticon templates" of the main menu.
SMS_SCRIPT(mcc_sms_create_send_emoticon) = {
    Task(TASK_SMS_CREATE_SEND_EMOTICON, 1),
    Task(TASK_SMS_EMOTICON_SEND_OR_OPTION, 1),
    Call(mcc_sms_emoticon_create_send_title),
    Transf(mcc_sms_menu_emoticon_send),
};
// Three of the groups are shared with the editor's menu and keep mode 1. The user's own go through
// a script that first sets mode 2, which is what gives them their options. Leaving the menu
// returns to the one above, not to the editor.
SMS_SCRIPT(mcc_sms_menu_emoticon_send) = {
    Menu(3, 4, TX_SMS_EMO_FEELING),
    Item(MCC_NAVIGSA, TX_SMS_EMO_FEELING, mcc_sms_emoticon_feeling),
    Item(MCC_NAVIGA, TX_SMS_EMO_ACTION, mcc_sms_emoticon_action),
    Item(MCC_NAVIGA, TX_SMS_EMO_ETC, mcc_sms_emoticon_etc),
    Item(MCC_NAVIGEA, TX_SMS_EMO_MINE, mcc_sms_my_emoticon_send_list),
    RetMenu(1),
};
// The check that reading the messages has finished comes before the create event, so nothing is
// begun when it has not. The emoticon is inserted after that event, so that it goes into the new
// message, and before the text editor opens. The mode is put back to 0 last, so "Add emoticon"
// inside the new message works in insert mode.
SMS_SCRIPT(mcc_sms_menu_send_for_emoticon) = {
    Task(TASK_SMS_REPLY_AND_DELETE, 0),
    If(IF_SMS_SPV_READ_INIT_END, 0, mcc_sms_not_init_error),
    Task(TASK_SMS_SET_CASE_FLAG, SMS_CASE_NEW, 0),
    Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_CREATE),
    Task(TASK_SMS_SET_EDIT_FOR_BACK, 0),
    Task(TASK_SMS_EMOTICON_SEND_INSERT),
    Task(TASK_SMS_EMOTICON_SEND_OR_OPTION, 0),
    Transf(mcc_sms_access_text_editor),
};
