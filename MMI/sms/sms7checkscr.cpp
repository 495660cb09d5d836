// Scripts of the checks and ways back around the module's roads: an
// outbox message or a message written during a call in the editor, the
// ways back from the editor, END in the phonebook opened from a message,
// the list's names without a report, "Delete all" with only the protected
// line checked, the envelope icon, the emoticon groups' titles, a send
// that failed for one recipient of several.
#include "sms7scr.h"

using namespace smsscr;

extern const t_mcc mcc_sms_access_text_editor[], mcc_sms_text_editor[], mcc_sms_exit[], mcc_sms_exit1[],
    mcc_sms_end_key_exit_before[], mcc_sms_report_incomplete_msg[], mcc_sms_check_phonebook_init[],
    mcc_sms_search_name_back[], mcc_sms_set_del_all_menu[], mcc_sms_disp_nothing_selected[],
    mcc_sms_menu_read_inbox[], mcc_sms_menu_read_outbox[], mcc_sms_check_multi_send[], mcc_sms_not_init_error[];
extern const t_mcc mcc_sms_access_text_editor_into_outbox[], mcc_sms_bnx_exit_return[], mcc_sms_check_edit[],
    mcc_sms_check_editor_return[], mcc_sms_check_editor_return_nocall[], mcc_sms_check_end_key[],
    mcc_sms_check_phonebook_init_without_error_text[], mcc_sms_choose_one[], mcc_sms_create_preset_menu[],
    mcc_sms_delete_all_menu_check_with_lock[], mcc_sms_disp_no_folder_selected[], mcc_sms_disp_no_sms_exit[],
    mcc_sms_emoticon_create_send_title[], mcc_sms_emoticon_option_add_title[], mcc_sms_err_return[],
    mcc_sms_icon_flash[], mcc_sms_icon_off[], mcc_sms_icon_on[], mcc_sms_incall_create_edit_screen[],
    mcc_sms_menu_inbox_outbox_return_select[], mcc_sms_multi_resend_warnning[], mcc_sms_transfer_to[],
    mcc_sms_transfer_direct[];

namespace {

enum : u16 { TX_SMS_NO_FOLDER_SELECTED = 4400, TX_SMS_NOT_SENT_TO_ALL = 4401 };
// The module's icon code of the envelope (the framework's indicator).
enum : u8 { SMS_ICON_ENVELOPE = 16 };
enum : u16 { SMS_ICON_OFF = 0, SMS_ICON_ON = 1, SMS_ICON_FLASH = 2 };
constexpr t_mcc Envelope(u16 vp_State) { return I(MCC_ICON, SMS_ICON_ENVELOPE, vp_State); }
// A menu level's title.
constexpr t_mcc Title(u16 vp_Text, u16 vp_Level) { return I(MCC_TITLE, 0, vp_Text, vp_Level); }
enum : u16 { LEVEL_EMOTICON_SEND = 3, LEVEL_EMOTICON_ADD = 4 };

}  // namespace

// ---------------------------------------------------------------- the editor again

// "Send" of an outbox message: not a chain with parts missing; its text
// in the editor in the forward case (the parts still to be sent are marked
// sent where they are stored, no copy made), the way back the outbox's.
SMS_SCRIPT(mcc_sms_check_edit) = {
    If(IF_SMS_CHECK_INCOMPLET_MSG, 0, mcc_sms_report_incomplete_msg),
    Task(TASK_SMS_SET_CASE_FLAG, SMS_CASE_NEW, 0),
    Task(TASK_SMS_SET_CASE_FLAG, SMS_CASE_FORWARD, 1),
    Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_LEAVE),
    Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_MODIFY),
    Transf(mcc_sms_access_text_editor_into_outbox),
};
SMS_SCRIPT(mcc_sms_access_text_editor_into_outbox) = {
    Task(TASK_SMS_SET_EDIT_FOR_BACK, 3),
    Transf(mcc_sms_access_text_editor),
};
// A message written during a call (the call's options): a new message
// marked as the call's, the editor's in-call state kept.
SMS_SCRIPT(mcc_sms_incall_create_edit_screen) = {
    Task(TASK_SMS_REPLY_AND_DELETE, 0),
    If(IF_SMS_SPV_READ_INIT_END, 0, mcc_sms_not_init_error),
    Task(TASK_SMS_SET_CASE_FLAG, SMS_CASE_NEW, 0),
    Task(TASK_SMS_SET_CASE_FLAG, SMS_CASE_CL_INCALL, 1),
    Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_CREATE),
    Task(TASK_SMS_SET_EDIT_FOR_BACK, 0),
    Transf(mcc_sms_access_text_editor),
};

// ---------------------------------------------------------------- ways back

// Back from the editor to the script that opened it.
SMS_SCRIPT(mcc_sms_bnx_exit_return) = {
    Task(TASK_SMS_USING_SET, 0),
    Task(TASK_SMS_SET_INCALL_EDITOR_FLAG, 0),
    Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_LEAVE),
    Return(),
};
// After a report of the editor's options: the editor while it is in use;
// opened in a call that has ended since, the module is left (the call's
// screens it came from are gone); else the menu before.
SMS_SCRIPT(mcc_sms_check_editor_return) = {
    If(IF_SMS_INCALL_EDITOR_FLAG, 3, mcc_sms_exit),
    Transf(mcc_sms_check_editor_return_nocall),
};
SMS_SCRIPT(mcc_sms_check_editor_return_nocall) = {
    If(IF_SMS_USING_STATUS, 1, mcc_sms_text_editor),
    RetMenu(0),
};
// END in the phonebook opened from a message: the editor's END (save
// offered when something was written), else the module is left.
SMS_SCRIPT(mcc_sms_check_end_key) = {
    Task(TASK_SMS_PB_INSERT_FLAG, 0),
    Task(TASK_SMS_PHONEBOOK_FLAG_SET, 0),
    If(IF_SMS_USING_STATUS, 1, mcc_sms_end_key_exit_before),
    Transf(mcc_sms_exit),
};
// The list the message was opened from, by its type.
SMS_SCRIPT(mcc_sms_menu_inbox_outbox_return_select) = {
    Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_LEAVE),
    If(IF_SMS_MSG_LIST, SMS_LIST_OUTBOX, mcc_sms_menu_read_outbox),
    Transf(mcc_sms_menu_read_inbox),
};
SMS_SCRIPT(mcc_sms_err_return) = {Report(TX_SMS_ERROR, REPORT_ERROR), RetMenu(0)};
// "No message" where the module was entered from outside (idle): out.
SMS_SCRIPT(mcc_sms_disp_no_sms_exit) = {Report(TX_SMS_NO_MESSAGE), Transf(mcc_sms_exit)};

// ---------------------------------------------------------------- lists

// The list's names while the phonebook is loaded; else none and no report.
SMS_SCRIPT(mcc_sms_check_phonebook_init_without_error_text) = {
    If(IF_SMS_PHONEBOOK_INIT_DONE, 0, mcc_sms_search_name_back),
    Transf(mcc_sms_check_phonebook_init),
};
// The preset messages' list drawn.
SMS_SCRIPT(mcc_sms_create_preset_menu) = {Task(TASK_SMS_CREATE_MENU, 1), Return()};
// A transfer (its choice taken): the user picks the store when the
// message has parts in both.
SMS_SCRIPT(mcc_sms_choose_one) = {
    If(IF_SMS_LOC_BOTH, 1, mcc_sms_transfer_to),
    Transf(mcc_sms_transfer_direct),
};

// ---------------------------------------------------------------- delete all

// No folder checked: with only "With protected messages" checked "No
// folder selected", with nothing "Nothing Selected".
SMS_SCRIPT(mcc_sms_delete_all_menu_check_with_lock) = {
    If(IF_SMS_DELETE_ALL_CHECK_WITH_LOCKED, 1, mcc_sms_disp_no_folder_selected),
    Transf(mcc_sms_disp_nothing_selected),
};
SMS_SCRIPT(mcc_sms_disp_no_folder_selected) = {Report(TX_SMS_NO_FOLDER_SELECTED, REPORT_WARNING),
                                               Transf(mcc_sms_set_del_all_menu)};

// ---------------------------------------------------------------- the envelope

SMS_SCRIPT(mcc_sms_icon_on) = {Envelope(SMS_ICON_ON), Return()};
SMS_SCRIPT(mcc_sms_icon_flash) = {Envelope(SMS_ICON_FLASH), Return()};
SMS_SCRIPT(mcc_sms_icon_off) = {Envelope(SMS_ICON_OFF), Return()};

// ---------------------------------------------------------------- emoticon groups

// The groups' menus titled by the road that opened them.
SMS_SCRIPT(mcc_sms_emoticon_create_send_title) = {Title(TX_SMS_EMOTICONS, LEVEL_EMOTICON_SEND), Return()};
SMS_SCRIPT(mcc_sms_emoticon_option_add_title) = {Title(TX_SMS_ADD_EMOTICON, LEVEL_EMOTICON_ADD), Return()};

// ---------------------------------------------------------------- several recipients

// A part refused for one recipient of several: said once, the others are
// still sent to.
SMS_SCRIPT(mcc_sms_multi_resend_warnning) = {
    Task(TASK_SMS_DESTROY_MSG),
    Report(TX_SMS_NOT_SENT_TO_ALL, REPORT_WARNING),
    Transf(mcc_sms_check_multi_send),
};
