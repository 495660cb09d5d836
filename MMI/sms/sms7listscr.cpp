// Scripts of the inbox and outbox lists' options: the selected message
// viewed, replied to, forwarded, sent again, deleted or called back, and
// delete all of the shown list, without opening the message first. The
// reports of these roads come back to the list.
#include "sms7scr.h"

using namespace smsscr;

extern const t_mcc mcc_sms_present_ebuf1[], mcc_sms_present_ebuf2[], mcc_sms_present_ebuf2_getkey[],
    mcc_sms_reply[], mcc_sms_forward[], mcc_sms_edit[], mcc_sms_delete_sure[], mcc_sms_call_back[],
    mcc_sms_delete_all_inbox_in_list_cnf[], mcc_sms_delete_all_outbox_in_list_cnf[];
extern const t_mcc mcc_sms_menu_options_from_list_inbox[], mcc_sms_menu_options_from_list_outbox[],
    mcc_sms_status_report_options_from_list_inbox[], mcc_sms_menu_not_normal_options_from_list_inbox[],
    mcc_sms_menu_from_list_options_back[], mcc_sms_view_from_list_return_set[], mcc_sms_from_list_option_set[],
    mcc_sms_from_list_send_forward_option_set[], mcc_sms_from_list_edit[], mcc_sms_delete_sure_1[],
    mcc_sms_list_reply[], mcc_sms_list_forward[], mcc_sms_list_delete_all_inbox[], mcc_sms_list_delete_all_outbox[];

// The list's options key: by list, then by the kind of the selected message.
SMS_SCRIPT(mcc_sms_menu_from_list_options) = {
    Task(TASK_SMS_OPTION_FROM_LIST, 1),
    Task(TASK_SMS_SET_BY_MENU_IDX, SMS_SEL_MSG_INDEX),
    If(IF_SMS_MSG_LIST, SMS_LIST_OUTBOX, mcc_sms_menu_options_from_list_outbox),
    If(IF_SMS_MSG_TYPE_STATUS_REPORT, 1, mcc_sms_status_report_options_from_list_inbox),
    If(IF_SMS_OPTION_CHECK_NOT_NORMAL_FROM_LIST, 1, mcc_sms_menu_not_normal_options_from_list_inbox),
    Transf(mcc_sms_menu_options_from_list_inbox),
};
SMS_SCRIPT(mcc_sms_menu_options_from_list_inbox) = {
    Menu(3, 6, TX_SMS_LISTOPT_VIEW),
    Item(MCC_NAVIGSA, TX_SMS_LISTOPT_VIEW, mcc_sms_view_from_list_return_set),
    Item(MCC_NAVIGA, TX_SMS_LISTOPT_REPLY, mcc_sms_list_reply),
    Item(MCC_NAVIGA, TX_SMS_LISTOPT_FORWARD, mcc_sms_list_forward),
    Item(MCC_NAVIGA, TX_SMS_LISTOPT_DELETE, mcc_sms_delete_sure_1),
    Item(MCC_NAVIGA, TX_SMS_LISTOPT_DELETE_ALL, mcc_sms_list_delete_all_inbox),
    Item(MCC_NAVIGEA, TX_SMS_LISTOPT_CALL_BACK, mcc_sms_call_back),
    Transf(mcc_sms_menu_from_list_options_back),
};
SMS_SCRIPT(mcc_sms_menu_options_from_list_outbox) = {
    Menu(3, 4, TX_SMS_LISTOUT_VIEW),
    Item(MCC_NAVIGSA, TX_SMS_LISTOUT_VIEW, mcc_sms_view_from_list_return_set),
    Item(MCC_NAVIGA, TX_SMS_LISTOUT_DELETE, mcc_sms_delete_sure_1),
    Item(MCC_NAVIGA, TX_SMS_LISTOUT_DELETE_ALL, mcc_sms_list_delete_all_outbox),
    Item(MCC_NAVIGEA, TX_SMS_LISTOUT_SEND, mcc_sms_from_list_edit),
    Transf(mcc_sms_menu_from_list_options_back),
};
// A delivery report, and a received message that is not text: no reply
// nor forward.
SMS_SCRIPT(mcc_sms_status_report_options_from_list_inbox) = {
    Menu(3, 3, TX_SMS_LISTOTHER_VIEW),
    Item(MCC_NAVIGSA, TX_SMS_LISTOTHER_VIEW, mcc_sms_view_from_list_return_set),
    Item(MCC_NAVIGA, TX_SMS_LISTOTHER_DELETE, mcc_sms_delete_sure_1),
    Item(MCC_NAVIGEA, TX_SMS_LISTOTHER_DELETE_ALL, mcc_sms_list_delete_all_inbox),
    Transf(mcc_sms_menu_from_list_options_back),
};
SMS_SCRIPT(mcc_sms_menu_not_normal_options_from_list_inbox) = {
    Menu(3, 3, TX_SMS_LISTOTHER_VIEW),
    Item(MCC_NAVIGSA, TX_SMS_LISTOTHER_VIEW, mcc_sms_view_from_list_return_set),
    Item(MCC_NAVIGA, TX_SMS_LISTOTHER_DELETE, mcc_sms_delete_sure_1),
    Item(MCC_NAVIGEA, TX_SMS_LISTOTHER_DELETE_ALL, mcc_sms_list_delete_all_inbox),
    Transf(mcc_sms_menu_from_list_options_back),
};
SMS_SCRIPT(mcc_sms_menu_from_list_options_back) = {
    Task(TASK_SMS_OPTION_FROM_LIST, 0),
    Transf(mcc_sms_present_ebuf1),
};
// Where a report of the options goes back to: the list when they were
// opened from it, else the reading screen.
SMS_SCRIPT(mcc_sms_menu_options_back) = {
    If(IF_SMS_OPTION_FROM_LIST, 1, mcc_sms_menu_from_list_options_back),
    Transf(mcc_sms_present_ebuf2_getkey),
};

// View, delete and delete all go on as from the list itself: the options'
// level leaves the menu stack.
SMS_SCRIPT(mcc_sms_view_from_list_return_set) = {
    I(MCC_REDUCE_MENU_STACK, 1),
    Task(TASK_SMS_OPTION_FROM_LIST, 0),
    Transf(mcc_sms_present_ebuf2),
};
SMS_SCRIPT(mcc_sms_delete_sure_1) = {I(MCC_REDUCE_MENU_STACK, 1), Transf(mcc_sms_delete_sure)};
SMS_SCRIPT(mcc_sms_list_delete_all_inbox) = {
    I(MCC_REDUCE_MENU_STACK, 1),
    Task(TASK_SMS_OPTION_FROM_LIST, 0),
    Transf(mcc_sms_delete_all_inbox_in_list_cnf),
};
SMS_SCRIPT(mcc_sms_list_delete_all_outbox) = {
    I(MCC_REDUCE_MENU_STACK, 1),
    Task(TASK_SMS_OPTION_FROM_LIST, 0),
    Transf(mcc_sms_delete_all_outbox_in_list_cnf),
};

// Reply reads the message for its reply path; forward and send put it
// into the engine, whose editor takes it from there.
SMS_SCRIPT(mcc_sms_from_list_option_set) = {Task(TASK_SMS_READ_MSG, 1), Return()};
SMS_SCRIPT(mcc_sms_from_list_send_forward_option_set) = {Task(TASK_SMS_READ_MSG, 0), Return()};
SMS_SCRIPT(mcc_sms_list_reply) = {Call(mcc_sms_from_list_option_set), Transf(mcc_sms_reply)};
SMS_SCRIPT(mcc_sms_list_forward) = {Call(mcc_sms_from_list_send_forward_option_set), Transf(mcc_sms_forward)};
SMS_SCRIPT(mcc_sms_from_list_edit) = {Call(mcc_sms_from_list_send_forward_option_set), Transf(mcc_sms_edit)};
