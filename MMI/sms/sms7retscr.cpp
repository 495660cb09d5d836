// Scripts of the SMS module's roads' ends: the module's reset and
// returns, the way back from the number editor and the recipients, the
// save's memory check (from the options and from END), a message taken
// from the outbox marked sent where it is stored, a failed message kept
// unsent, the send-failure texts, a new message refused while one is
// still sent, and the service and voice-mail indications.
#include "sms7scr.h"

using namespace smsscr;

namespace {
enum : u16 { SMS_STATUS_TO_BE_SENT = SPM_TO_BE_SENT, TX_SMS_NOT_AVAILABLE = 2754 };
}

extern const t_mcc mcc_sms_exit[], mcc_sms_text_editor[], mcc_sms_save[], mcc_sms_save_to[], mcc_sms_save_msg_sim[],
    mcc_sms_exit_end_key[], mcc_sms_send_multi_recipient_list_disp[], mcc_sms_present_ebuf1[],
    mcc_sms_disp_no_sms[], mcc_sms_disp_me_full[], mcc_sms_ctrl_msg_icon[], mcc_sms_vmail_icon_off[],
    mcc_sms_vmail_icon_on_receive_msg[], mcc_sms_report_saved[];
extern const t_mcc mcc_sms_reset[], mcc_sms_return[], mcc_sms_retmenu2[], mcc_sms_retmenu3[], mcc_sms_retmenu4[],
    mcc_sms_retmenu_ml1[], mcc_sms_retmenu_ml2[], mcc_sms_retmenu_ml3[], mcc_sms_retmenu_ml4[],
    mcc_sms_retmenu_ml5[], mcc_sms_retmenu_ml6[], mcc_sms_return_from_multi_recipient[],
    mcc_sms_return_from_multidest[], mcc_sms_return_restore_phonenum[], mcc_sms_send_options_add_new_address_return[],
    mcc_sms_present_ebuf2_back[], mcc_sms_save_mem_check[], mcc_sms_save_mem_check_end_key[],
    mcc_sms_save_to_end_key[], mcc_sms_save_mem_full[], mcc_sms_save_mem_full_end_key[], mcc_sms_set_status_sent[],
    mcc_sms_set_status_sent_sim[], mcc_sms_set_me_status_sent[], mcc_sms_save_not_sent_msg_me[],
    mcc_sms_send_fail_and_save_before_set[], mcc_sms_send_fail_confirm_clear_flag[],
    mcc_sms_send_set_display_confirm_text_normal[], mcc_sms_send_set_display_confirm_text_fdn[],
    mcc_sms_sending_now_report[], mcc_sms_report_not_supported[], mcc_sms_services_ind_ip[],
    mcc_sms_set_vmail_waiting_ind[], mcc_sms_waiting_ind_receive_msg[];

// ---------------------------------------------------------------- reset and returns

// The module's transient flags cleared, the engine's editor and viewer
// left: what END does before it leaves, for the scripts that stay.
SMS_SCRIPT(mcc_sms_reset) = {
    Task(TASK_SMS_VIEW_FROM_IDLE_FLAG2, 0),
    Task(TASK_SMS_DELETE_SET_FLAG, 0),
    Task(TASK_SMS_SET_IKEY_SEND, 0),
    Task(TASK_SMS_SET_FLAG, 2, 0),
    Task(TASK_SMS_USING_SET, 0),
    Task(TASK_SMS_EMOTICON_FLAG_CLEAR),
    Task(TASK_SMS_SET_INCALL_EDITOR_FLAG, 0),
    Task(TASK_SMS_SET_PLAY_MESSAGE, 0),
    Task(TASK_SMS_REPLY_AND_DELETE, 0),
    Task(TASK_SMS_PHONEBOOK_FLAG_SET, 0),
    Task(TASK_SMS_CREATE_SEND_EMOTICON, 0),
    Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_LEAVE),
    Task(TASK_SMS_BNX_POST_EVT, 15),
    Task(TASK_SMS_BNX_POST_EVT, 16),
    Task(TASK_SMS_BNX_POST_EVT, 17),
    Return(),
};
// Back to the menu the module was entered from, its flags cleared.
SMS_SCRIPT(mcc_sms_return) = {Call(mcc_sms_reset), RetMenu(0)};
// Back two, three or four menu levels (retmenu1 is one).
SMS_SCRIPT(mcc_sms_retmenu2) = {RetMenu(1)};
SMS_SCRIPT(mcc_sms_retmenu3) = {RetMenu(2)};
SMS_SCRIPT(mcc_sms_retmenu4) = {RetMenu(3)};
// The end of the write road: its origin forgotten, back n menu levels.
SMS_SCRIPT(mcc_sms_retmenu_ml1) = {Task(TASK_SMS_SET_EDIT_FOR_BACK, 0), RetMenu(0)};
SMS_SCRIPT(mcc_sms_retmenu_ml2) = {Task(TASK_SMS_SET_EDIT_FOR_BACK, 0), RetMenu(1)};
SMS_SCRIPT(mcc_sms_retmenu_ml3) = {Task(TASK_SMS_SET_EDIT_FOR_BACK, 0), RetMenu(2)};
SMS_SCRIPT(mcc_sms_retmenu_ml4) = {Task(TASK_SMS_SET_EDIT_FOR_BACK, 0), RetMenu(3)};
SMS_SCRIPT(mcc_sms_retmenu_ml5) = {Task(TASK_SMS_SET_EDIT_FOR_BACK, 0), RetMenu(4)};
SMS_SCRIPT(mcc_sms_retmenu_ml6) = {Task(TASK_SMS_SET_EDIT_FOR_BACK, 0), RetMenu(5)};

// ---------------------------------------------------------------- recipients

// Back from the number editor: the recipients when there are some, else
// the text.
SMS_SCRIPT(mcc_sms_return_from_multi_recipient) = {
    If(IF_SMS_NO_RECIPIENT, 1, mcc_sms_text_editor),
    Transf(mcc_sms_send_multi_recipient_list_disp),
};
// Back from a number the phonebook put in the editor: the number typed
// before it again in the edit buffer.
SMS_SCRIPT(mcc_sms_return_restore_phonenum) = {
    Task(TASK_SMS_RESTORE_PHONE_NUM),
    Transf(mcc_sms_return_from_multi_recipient),
};
// Back from the recipients: the text, the recipients kept for the next send.
SMS_SCRIPT(mcc_sms_return_from_multidest) = {Transf(mcc_sms_text_editor)};
// A new number taken: listed after the others.
SMS_SCRIPT(mcc_sms_send_options_add_new_address_return) = {
    Task(TASK_SMS_MULTI_RECIPIENT, 9),
    Transf(mcc_sms_send_multi_recipient_list_disp),
};

// ---------------------------------------------------------------- reading

// Back from the reading screen: the engine's viewer ends; the list again,
// or "No message" when it emptied meanwhile.
SMS_SCRIPT(mcc_sms_present_ebuf2_back) = {
    Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_LEAVE),
    If(IF_SMS_COUNT, 0, mcc_sms_disp_no_sms),
    Transf(mcc_sms_present_ebuf1),
};
// An item with nothing behind it here.
SMS_SCRIPT(mcc_sms_report_not_supported) = {Report(TX_SMS_NOT_AVAILABLE, REPORT_WARNING), RetMenu(0)};

// ---------------------------------------------------------------- save

// "Save message": with both stores full nothing can be saved.
SMS_SCRIPT(mcc_sms_save_mem_check) = {
    If(IF_SMS_MSG_FULL, 1, mcc_sms_save_mem_full),
    Transf(mcc_sms_save),
};
SMS_SCRIPT(mcc_sms_save_mem_full) = {Report(TX_SMS_MEMORY_FULL, REPORT_WARNING), Transf(mcc_sms_text_editor)};
// The same from the question END asks: back asks it again.
SMS_SCRIPT(mcc_sms_save_mem_check_end_key) = {
    If(IF_SMS_MSG_FULL, 1, mcc_sms_save_mem_full_end_key),
    Transf(mcc_sms_save_to_end_key),
};
SMS_SCRIPT(mcc_sms_save_mem_full_end_key) = {Report(TX_SMS_MEMORY_FULL, REPORT_WARNING), Transf(mcc_sms_exit)};
SMS_SCRIPT(mcc_sms_save_to_end_key) = {
    Menu(4, 2, TX_SMS_SAVE_PHONE),
    Item(MCC_NAVIGSA, TX_SMS_SAVE_PHONE, mcc_sms_save_to),
    Item(MCC_NAVIGEA, TX_SMS_SAVE_SIM, mcc_sms_save_msg_sim),
    Transf(mcc_sms_exit_end_key),
};

// A message sent again from the outbox: its parts still to be sent are
// marked sent where they are stored (the SIM by request, phone memory in
// its file), no copy made.
SMS_SCRIPT(mcc_sms_set_status_sent) = {
    If(IF_SMS_SAVED_IN_SIM, 1, mcc_sms_set_status_sent_sim),
    Transf(mcc_sms_set_me_status_sent),
};
SMS_SCRIPT(mcc_sms_set_status_sent_sim) = {
    Bsrp(BSRP_SMS_SET_NEW_MSG_TO_STATUS_READ, SMS_STATUS_TO_BE_SENT, mcc_sms_set_me_status_sent),
    Transf(mcc_sms_set_me_status_sent),
};
SMS_SCRIPT(mcc_sms_set_me_status_sent) = {
    Task(TASK_SMS_CHANGE_STATUS_ME, SMS_STATUS_TO_BE_SENT),
    Task(TASK_SMS_DESTROY_MSG),
    Return(),
};
// A message that was not sent, kept in phone memory as still to be sent.
SMS_SCRIPT(mcc_sms_save_not_sent_msg_me) = {
    Task(TASK_SMS_SAVE_MSG_BUF, 3, SMS_STATUS_TO_BE_SENT),
    Task(TASK_SMS_SAVE_ME, SMS_STATUS_TO_BE_SENT),
    Task(TASK_SMS_DESTROY_MSG),
    Return(),
};

// ---------------------------------------------------------------- send failures

// Before a failed message is saved: the barred question's wait and the
// name scrolling are over.
SMS_SCRIPT(mcc_sms_send_fail_and_save_before_set) = {
    Task(TASK_SMS_CLEAR_USERWAIT_CTX, USER_WAIT_SMS_FAIL_BARRED),
    Task(TASK_SMS_STOP_TEXT_SHIFT_TIMER),
    Return(),
};
// A failure question left: no retry is owed and none of the failure
// waits stays stored.
SMS_SCRIPT(mcc_sms_send_fail_confirm_clear_flag) = {
    Task(TASK_SMS_SET_RETRY_MSG, 0),
    Task(TASK_SMS_CLEAR_USERWAIT_CTX, USER_WAIT_SMS_FAIL_RETRY),
    Task(TASK_SMS_CLEAR_USERWAIT_CTX, USER_WAIT_SMS_FAIL_BARRED),
    Task(TASK_SMS_CLEAR_USERWAIT_CTX, USER_WAIT_SMS_FAIL_SCA),
    Transf(mcc_sms_exit),
};
// The retry question's text: fixed dialling on (cause 84), else the
// plain failure.
SMS_SCRIPT(mcc_sms_send_set_display_confirm_text_normal) = {
    If(IF_SMS_SEND_MSG_ERR, 84, mcc_sms_send_set_display_confirm_text_fdn),
    Task(TASK_SMS_CONFIRM_DRAW, SMS_CONFIRM_RETRY),
    Return(),
};
SMS_SCRIPT(mcc_sms_send_set_display_confirm_text_fdn) = {Task(TASK_SMS_CONFIRM_DRAW, SMS_CONFIRM_FDN), Return()};

// A new message while the last one is still sent without its screen
// (END left the sending screen): the send's state is not written over.
SMS_SCRIPT(mcc_sms_sending_now_report) = {Report(TX_SMS_SENDING, REPORT_WARNING), RetMenu(0)};

// ---------------------------------------------------------------- indications

SMS_SCRIPT(mcc_sms_services_ind_ip) = {Ip(IP_SMS_SERVICE_IND), Return()};
// Voice mail waiting: the icon and flag-2 bit 16 set.
SMS_SCRIPT(mcc_sms_set_vmail_waiting_ind) = {
    Task(TASK_SMS_UPDATE_LOOK_FLAG, SMS_LOOK_VMAIL_ON),
    I(MCC_2ND_FLAG, 0, 1, 1, 0),
    Return(),
};
// A waiting indication received after the SIM's start: cleared when it
// resets the waiting state, else set with the voice-mail alert.
SMS_SCRIPT(mcc_sms_waiting_ind_receive_msg) = {
    If(IF_SMS_RESET_VM_WAITING_IND, 0, mcc_sms_vmail_icon_off),
    Transf(mcc_sms_vmail_icon_on_receive_msg),
};
