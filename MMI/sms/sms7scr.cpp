// Scripts of the SMS module: the Messages menu, writing and sending with
// its recipients and send errors, the inbox and outbox, the settings, the
// module's exits and its indication scripts.
#include "sms7scr.h"
// The module is run by tables of steps taken in order. Task changes the module's state, If leaves
// for another script when its condition has the given value, Call and IfCall come back at the
// target's Return, and Transf goes on without coming back. A screen is a block from WaitStart to
// Wait whose key and event lines name the next script, and RetMenu or Exit ends a road. The
// scripts share case flags, recipients and send and save indexes that live outside the tables, so
// the order of the steps decides what a later condition sees.
extern const t_mcc mcc_call_mo_setup[], mcc_sec_privacy_enter_pw_from_sms_menu[];
extern const t_mcc mcc_sms_pre_menu_leave_editor_stored[];

using namespace smsscr;

extern const t_mcc mcc_sms_delete_all_cnf[], mcc_sms_scroll_up[], mcc_sms_scroll_down[], mcc_sms_page_up[], mcc_sms_page_down[];
extern const t_mcc mcc_sms_reset[], mcc_sms_retmenu_ml1[], mcc_sms_retmenu_ml2[], mcc_sms_return_from_multi_recipient[],
    mcc_sms_return_restore_phonenum[], mcc_sms_return_from_multidest[], mcc_sms_send_options_add_new_address_return[],
    mcc_sms_present_ebuf2_back[], mcc_sms_save_mem_check[], mcc_sms_save_mem_check_end_key[], mcc_sms_set_status_sent[],
    mcc_sms_save_not_sent_msg_me[], mcc_sms_send_fail_and_save_before_set[], mcc_sms_send_fail_confirm_clear_flag[],
    mcc_sms_send_set_display_confirm_text_normal[], mcc_sms_sending_now_report[], mcc_sms_report_not_supported[],
    mcc_sms_services_ind_ip[], mcc_sms_set_vmail_waiting_ind[], mcc_sms_waiting_ind_receive_msg[];
extern const t_mcc mcc_sms_dir_search_for_display_sms_send[], mcc_sms_dir_search_for_display_sms_sending[];
extern const t_mcc mcc_sms_delete_all_check_lock[], mcc_sms_delete_err[], mcc_sms_reply_delete_err[];
extern const t_mcc mcc_sms_menu_from_list_options[], mcc_sms_menu_options_back[],
    mcc_sms_check_emoticon_enter_msg_return[];
// The scripts name each other in circles (the text editor leads to the options, whose last line
// leads back to the editor), and a table can only be named once it is declared. A new script that
// is used above its own definition needs a line in a list like this one.
extern const t_mcc mcc_sms_main_menu_init[], mcc_sms_main_menu[], mcc_sms_menu_preprocess_send[],
    mcc_sms_menu_send[], mcc_sms_access_text_editor[], mcc_sms_text_editor[], mcc_sms_text_editor_restore[], mcc_sms_end_key_exit_before[],
    mcc_sms_exit_end_key[], mcc_sms_bnx_exit_retmenu1[], mcc_sms_check_num_tpdu[], mcc_sms_check_num_tpdu_2[],
    mcc_sms_send_options[], mcc_sms_phone_number_editor[], mcc_sms_phone_number_editor_after_set[],
    mcc_sms_send_multi_recipient_list_disp_before[], mcc_sms_send_options_add_recipient_list[],
    mcc_sms_send_multi_recipient_list_disp[], mcc_sms_send_multi_recipient_list_select[],
    mcc_sms_send_save_before_empty[], mcc_sms_send_save_for_reply[],
    mcc_sms_send_save[], mcc_sms_send_save_retry[], mcc_sms_disp_send_ani[], mcc_sms_send_more[],
    mcc_sms_send_bs[], mcc_sms_start_shift_timer[], mcc_sms_handle_shift_timer_expire[],
    mcc_sms_check_send_remain_msg[], mcc_sms_check_multi_send[], mcc_sms_multi_resend[],
    mcc_sms_check_multi_send_no_disp[], mcc_sms_save_sent_msg_me[], mcc_sms_save_sent_msg_me_2[],
    mcc_sms_return_after_send[], mcc_sms_send_message_err_parse[], mcc_sms_send_message_err[],
    mcc_sms_send_message_err_endkey[], mcc_sms_send_fail_confirm[], mcc_sms_invalid_sca_confirm[],
    mcc_sms_invalid_sca_confirm_editor[], mcc_sms_call_barred_confirm[], mcc_sms_send_fail_retry_confirm[],
    mcc_sms_send_abort[], mcc_sms_menu_service_center2[], mcc_sms_menu_service_center2_back[],
    mcc_sms_menu_service_center2_confirm[], mcc_sms_recipient_empty[], mcc_sms_offlinemode_enabled_confirm[],
    mcc_sms_exit[], mcc_sms_exit1[], mcc_sms_err_retmenu1[], mcc_sms_err_retmenu1_with_ebuf[], mcc_sms_retmenu1[],
    mcc_sms_save[], mcc_sms_save_to[], mcc_sms_save_msg_sim[], mcc_sms_save_a_msg_sim[], mcc_sms_save_end_key[],
    mcc_sms_return_after_save[], mcc_sms_report_saved[], mcc_sms_disp_msg_full_popup[], mcc_sms_not_init_error[],
    mcc_sms_disp_sim_full[], mcc_sms_disp_me_full[], mcc_sms_report_empty[], mcc_sms_report_please_wait[],
    mcc_sms_present_ebuf1[], mcc_sms_present_ebuf2[], mcc_sms_present_ebuf2_getkey[], mcc_sms_present_ebuf3[],
    mcc_sms_present_other_msg[], mcc_sms_report_loading[], mcc_sms_report_reply_need[], mcc_sms_report_error[],
    mcc_sms_set_status_new_to_old[], mcc_sms_scroll_prev_msg[], mcc_sms_scroll_next_msg[], mcc_sms_call_back[],
    mcc_sms_call_back_no_number[], mcc_sms_menu_options[], mcc_sms_menu_options_inbox_wren[],
    mcc_sms_menu_options_outbox[], mcc_sms_reply[], mcc_sms_edit[], mcc_sms_delete_sure[], mcc_sms_delete[],
    mcc_sms_delete_sim[], mcc_sms_delete_me[], mcc_sms_return_after_delete[], mcc_sms_disp_no_sms[],
    mcc_sms_reply_delete[], mcc_sms_locked_report[], mcc_sms_check_phonebook_init[], mcc_sms_search_name[],
    mcc_sms_menu_settings[], mcc_sms_reply_path[], mcc_sms_reply_path_on[], mcc_sms_reply_path_off[],
    mcc_sms_delivery_report[], mcc_sms_delivery_repot_on[], mcc_sms_delivery_repot_off[],
    mcc_sms_smsp_service_center[], mcc_sms_smsp_service_center_save[], mcc_sms_update_activate_parameter[],
    mcc_sms_parameters_saved[], mcc_smsc_validity_period[], mcc_smsp_setup_validity_period[],
    mcc_smsp_menu_message_type[], mcc_smsp_setup_message_type[], mcc_sms_msg_mem_stutus[],
    mcc_sms_menu_memorystatus[], mcc_mms_menu_memorystatus_init[], mcc_sms_reply_delete_sure[], mcc_sms_reply_delete_report[],
    mcc_sms_reply_delete_locked_report[], mcc_sms_menu_read_outbox[], mcc_sms_send_rp_next[],
    mcc_sms_send_rp_resend[], mcc_sms_send_rp_err_end[], mcc_sms_send_fail_and_save[],
    mcc_sms_send_options_add_new_address_duplicated_return[], mcc_sms_search_name_back[],
    mcc_sms_set_me_status_read[], mcc_sms_list_up[], mcc_sms_list_down[], mcc_sms_delete_go[],
    mcc_sms_delete_a_sim[], mcc_sms_report_error_retmenu[], mcc_sms_report_please_wait_end[], mcc_sms_ctrl_msg_icon[],
    mcc_sms_class_0_flag[], mcc_sms_set_sim_full[], mcc_sms_set_mem_full[], mcc_sms_store_msg_normal[],
    mcc_sms_waiting_ind_vmail_icon_on_off[], mcc_sms_vmail_icon_on[], mcc_sms_vmail_icon_on_receive_msg[],
    mcc_sms_vmail_icon_off[], mcc_sms_menu_delete_all[], mcc_sms_set_del_all_menu[], mcc_sms_delete_all_up[],
    mcc_sms_delete_all_down[], mcc_sms_delete_all_get_key[], mcc_sms_delete_all_menu_check[],
    mcc_sms_disp_nothing_selected[], mcc_sms_delete_all_empty[], mcc_sms_delete_all[],
    mcc_sms_delete_all_sim_inbox[], mcc_sms_delete_all_sim_inbox_one[], mcc_sms_delete_all_sim_outbox[],
    mcc_sms_delete_all_sim_outbox_one[], mcc_sms_delete_all_sim_inbox_done[], mcc_sms_delete_all_sim_inbox_stop[],
    mcc_sms_delete_all_sim_inbox_stopped[], mcc_sms_delete_all_sim_outbox_done[], mcc_sms_delete_all_sim_outbox_stop[],
    mcc_sms_delete_all_sim_outbox_stopped[], mcc_sms_delete_all_me_inbox[], mcc_sms_delete_all_me_outbox[],
    mcc_sms_disp_all_deleted[], mcc_sms_forward[], mcc_sms_report_incomplete_msg[],
    mcc_sms_class0_exit[], mcc_sms_class0_options[], mcc_sms_class0_save[], mcc_sms_class0_save_to[],
    mcc_sms_class0_sim_full[], mcc_sms_class0_save_to_me[], mcc_sms_class0_save_mem_check[],
    mcc_sms_class0_me_full[], mcc_sms_class0_me_error[], mcc_sms_class0_cut_number_list[],
    mcc_sms_clear_userwait_ctx_sending[], mcc_sms_clear_userwait_ctx_fail_retry[],
    mcc_sms_clear_userwait_ctx_fail_barred[], mcc_sms_clear_userwait_ctx_fail_sca[],
    mcc_sms_disp_card_memory_full_popup[];

// ---------------------------------------------------------------- entry and main menu

// The cell-broadcast module's menu; the media box's; the MMS main menu and
// settings.
extern const t_mcc mcc_sms_cb_menu[], mcc_mbox_menu[], mcc_mms_main_menu_init[], mcc_mms_menu_setting[],
    mcc_sms_menu_voice_mail[], mcc_sms_create_send_emoticon[], mcc_sms_preset_msg_list_for_edit[];
// The second number of Menu is the count of its Item lines, nine here. The first item is
// MCC_NAVIGSA and the last MCC_NAVIGEA, with MCC_NAVIGA between them, so adding or moving an item
// means keeping the count and both ends right. The lines after the items are the way out when the
// menu is left without a choice.
SMS_SCRIPT(mcc_sms_pre_menu) = {
    Menu(1, 9, TX_SMS_MENU_SHORT),
    Item(MCC_NAVIGSA, TX_SMS_MENU_SHORT, mcc_sms_main_menu_init),
    Item(MCC_NAVIGA, TX_SMS_MENU_MMS, mcc_mms_main_menu_init),
    Item(MCC_NAVIGA, TX_SMS_MENU_VOICE_MAIL, mcc_sms_menu_voice_mail),
    Item(MCC_NAVIGA, TX_SMS_MENU_BROADCAST, mcc_sms_cb_menu),
    Item(MCC_NAVIGA, TX_SMS_MENU_SETTINGS, mcc_sms_menu_settings),
    Item(MCC_NAVIGA, TX_SMS_MENU_MMS_SETTINGS, mcc_mms_menu_setting),
    Item(MCC_NAVIGA, TX_SMS_MENU_MEM_STATUS, mcc_sms_msg_mem_stutus),
    Item(MCC_NAVIGA, TX_SMS_MENU_PRESET, mcc_sms_preset_msg_list_for_edit),
    Item(MCC_NAVIGEA, TX_SMS_MENU_MEDIA_BOX, mcc_mbox_menu),
    If(IF_SMS_TEXT_EDITOR_STORED, 1, mcc_sms_pre_menu_leave_editor_stored),
    RetMenu(1),
};
// Left with the text editor's screen still stored (the send ends here with
// it, for "Create" to take up): it goes, else it came back, with the text
// sent, as soon as no script ran.
SMS_SCRIPT(mcc_sms_pre_menu_leave_editor_stored) = {I(MCC_CLEAR_CTX, 2), RetMenu(1)};

// Voice mail: the mailbox called or its numbers listed (the phonebook
// module's screens); not in offline mode.
extern const t_mcc mcc_dir_vms_dial_for_voice_mail_msg_script[], mcc_dir_create_dyn_sel_vm[],
    mcc_sms_voice_mail_offline[];
// Offline mode is tested before the menu opens, so neither item can be reached in it. RetMenu(n)
// goes back n + 1 levels: leaving this menu takes two, while the offline report, shown before the
// menu is there, goes back only one.
SMS_SCRIPT(mcc_sms_menu_voice_mail) = {
    IfOf(SG_SET, SET_IF_OFFLINE_MODE, 1, mcc_sms_voice_mail_offline),
    Menu(2, 2, TX_SMS_VM_CONNECT),
    Item(MCC_NAVIGSA, TX_SMS_VM_CONNECT, mcc_dir_vms_dial_for_voice_mail_msg_script),
    Item(MCC_NAVIGEA, TX_SMS_VM_NUMBER, mcc_dir_create_dyn_sel_vm),
    RetMenu(1),
};
SMS_SCRIPT(mcc_sms_voice_mail_offline) = {Report(TX_SMS_OFFLINE, REPORT_WARNING), RetMenu(0)};

// The privacy password first when messages are protected.
SMS_SCRIPT(mcc_sms_main_menu_init) = {
    IfOf(SG_SET, 18, 128, mcc_sec_privacy_enter_pw_from_sms_menu),
    Transf(mcc_sms_main_menu),
};

// Both flags are cleared on each entry because they steer the end of a later send. A
// reply-and-delete flag left at 1 would take an ordinary message to the delete road after "Sent",
// and a left emoticon flag would make mcc_sms_return_after_send go back to the emoticon groups
// instead of to this menu.
SMS_SCRIPT(mcc_sms_main_menu) = {
    Task(TASK_SMS_REPLY_AND_DELETE, 0),
    Task(TASK_SMS_CREATE_SEND_EMOTICON, 0),
    Menu(2, 5, TX_SMS_CREATE),
    Item(MCC_NAVIGSA, TX_SMS_CREATE, mcc_sms_menu_preprocess_send),
    Item(MCC_NAVIGA, TX_SMS_INBOX, mcc_sms_menu_read_inbox),
    Item(MCC_NAVIGA, TX_SMS_OUTBOX, mcc_sms_menu_read_outbox),
    Item(MCC_NAVIGA, TX_SMS_EMOTICONS, mcc_sms_create_send_emoticon),
    Item(MCC_NAVIGEA, TX_SMS_DELETE_ALL, mcc_sms_menu_delete_all),
    RetMenu(1),
};

// The write shortcut of the idle screen.
SMS_SCRIPT(mcc_sms_menu_send_init) = {
    IfOf(SG_SET, 18, 128, mcc_sec_privacy_enter_pw_from_sms_menu),
    Transf(mcc_sms_menu_preprocess_send),
};

// ---------------------------------------------------------------- write

SMS_SCRIPT(mcc_sms_menu_preprocess_send) = {Transf(mcc_sms_menu_send)};

// The running send is tested first, before any step changes state which that send still uses.
// Memory full is only a warning: IfCall comes back and the message can still be written and sent.
// The case flags are reset and the create event posted before the editor opens, since the editor
// road reads the case later to decide whether a number must be asked for.
SMS_SCRIPT(mcc_sms_menu_send) = {
    If(IF_SMS_SENDING_NOW, 1, mcc_sms_sending_now_report),
    Task(TASK_SMS_REPLY_AND_DELETE, 0),
    If(IF_SMS_SPV_READ_INIT_END, 0, mcc_sms_not_init_error),
    IfCall(IF_SMS_MSG_FULL, 1, mcc_sms_disp_msg_full_popup),
    Task(TASK_SMS_SET_CASE_FLAG, SMS_CASE_NEW, 0),
    Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_CREATE),
    Task(TASK_SMS_SET_EDIT_FOR_BACK, 0),
    Transf(mcc_sms_access_text_editor),
};
// A message to a number that the phonebook or a call log leaves in the
// edit buffer: the editor with that recipient known, sent to it at once.
extern const t_mcc mcc_sms_dir_send[], mcc_sms_dir_send_invalid[];
// The number is tested while it is still in the edit buffer and backed up before the road goes on
// to the text editor. Both tests use 0 as the refusing value: an empty buffer and a number that is
// not valid end in the same report.
SMS_SCRIPT(mcc_sms_dir_send_init) = {
    If(IF_SMS_NO_PHONE_NUMBER2, 0, mcc_sms_dir_send_invalid),
    If(IF_SMS_PHONE_NUMBER_IS_VALID, 0, mcc_sms_dir_send_invalid),
    Task(TASK_SMS_BACKUP_PHONE_NUM),
    Transf(mcc_sms_dir_send),
};
// A second way in that adds nothing, so that its numbers pass the same tests as those of
// mcc_sms_dir_send_init.
SMS_SCRIPT(mcc_sms_cl_send) = {Transf(mcc_sms_dir_send_init)};
// A number the recipient list cannot take whole.
enum : u16 { TX_SMS_INVALID_PHONE_NUMBER = 3902 };
SMS_SCRIPT(mcc_sms_dir_send_invalid) = {Report(TX_SMS_INVALID_PHONE_NUMBER, REPORT_WARNING), RetMenu(0)};
// The steps of mcc_sms_menu_send with one more: SMS_CASE_KNOWN is set, and it must come after the
// reset by SMS_CASE_NEW. That flag makes mcc_sms_phone_number_editor skip the number editor and
// the recipient list and go straight to mcc_sms_send_save_for_reply.
SMS_SCRIPT(mcc_sms_dir_send) = {
    If(IF_SMS_SENDING_NOW, 1, mcc_sms_sending_now_report),
    Task(TASK_SMS_REPLY_AND_DELETE, 0),
    If(IF_SMS_SPV_READ_INIT_END, 0, mcc_sms_not_init_error),
    IfCall(IF_SMS_MSG_FULL, 1, mcc_sms_disp_msg_full_popup),
    Task(TASK_SMS_SET_CASE_FLAG, SMS_CASE_NEW, 0),
    Task(TASK_SMS_SET_CASE_FLAG, SMS_CASE_KNOWN, 1),
    Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_CREATE),
    Task(TASK_SMS_SET_EDIT_FOR_BACK, 0),
    Transf(mcc_sms_access_text_editor),
};
// Shared by writing, the inbox, the outbox and "Delete all": none of them may go on before the
// first read of the stored messages has ended.
SMS_SCRIPT(mcc_sms_not_init_error) = {Report(TX_SMS_INITIALIZING, REPORT_WARNING), RetMenu(0)};
// Ends with Return because it is only a notice: its callers, the writing roads and the opening of
// a message, go on after it. With RetMenu here, full memory would block writing and reading.
SMS_SCRIPT(mcc_sms_disp_msg_full_popup) = {Report(TX_SMS_MEMORY_FULL, REPORT_WARNING), Return()};

// All writing roads meet here: new, known number, reply, forward and send again from the outbox.
// The recipients are reset with 0 first, so a message does not start with those of the one before.
// The in-call editor flag set here is cleared again by mcc_sms_reset.
SMS_SCRIPT(mcc_sms_access_text_editor) = {
    Task(TASK_SMS_MULTI_RECIPIENT, 0),
    Task(TASK_SMS_SET_INCALL_EDITOR_FLAG, 1),
    If(IF_SMS_PLAY_MESSAGE, 1, mcc_sms_exit),
    Transf(mcc_sms_text_editor),
};

// The engine's editor; the key that ended it picks the road (select, the
// last, takes the others).
SMS_SCRIPT(mcc_sms_text_editor) = {
    If(IF_SMS_TEXT_EDITOR_STORED, 1, mcc_sms_text_editor_restore),
    Task(TASK_SMS_USING_SET, 1),
    Edit(ED_BNX, EDIT_KEYS, TX_SMS_ENTER_TEXT),
    TakeKey(),
    OnKey(K_END, mcc_sms_end_key_exit_before),
    OnKey(K_BACK, mcc_sms_bnx_exit_retmenu1),
    OnKey(K_BACK_HELD, mcc_sms_bnx_exit_retmenu1),
    OnKey(K_BACK_SOFT, mcc_sms_bnx_exit_retmenu1),
    OnKey(K_SEND, mcc_sms_check_num_tpdu_2),
    Transf(mcc_sms_check_num_tpdu),
};
// Back from the options: the editor's context stored by its options key
// comes back with the menu stack it had, so no trip leaves its menus.
SMS_SCRIPT(mcc_sms_text_editor_restore) = {I(MCC_RESTORE_CTX, 2), Exit()};  // 2: the call state's stack
// Reached by each key that ended the editor and has no line of its own in mcc_sms_text_editor; the
// options are the default road.
SMS_SCRIPT(mcc_sms_check_num_tpdu) = {Transf(mcc_sms_send_options)};
// The send key: straight to the recipients ("Message too long" is never
// reached: condition 65 with 1 is never true).
SMS_SCRIPT(mcc_sms_check_num_tpdu_2) = {
    If(IF_SMS_CHECK_NUM_TPDU, 1, mcc_sms_text_editor),
    Transf(mcc_sms_phone_number_editor),
};

// Leaving by back drops the text without a question. The using flag set before the editor opened
// is taken back and the engine is told to leave, then one level back leads to where the writing
// began.
SMS_SCRIPT(mcc_sms_bnx_exit_retmenu1) = {
    Task(TASK_SMS_USING_SET, 0),
    Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_LEAVE),
    RetMenu(0),
};

// END in the editor: leave when nothing was written, else offer to save.
SMS_SCRIPT(mcc_sms_end_key_exit_before) = {
    If(IF_SMS_CHECK_NUM_TPDU, 3, mcc_sms_exit),
    Transf(mcc_sms_exit_end_key),
};
// Three outcomes: the select, middle and call keys go on to the memory check and the save, both
// back keys return to the text, and a second END leaves without saving. The same question is asked
// after a failed send is aborted and when the save menu behind it is left, so it must not assume
// that the editor was the screen before.
SMS_SCRIPT(mcc_sms_exit_end_key) = {
    Task(TASK_SMS_CONFIRM_DRAW, SMS_CONFIRM_SAVE_OUTBOX),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_SELECT, mcc_sms_save_mem_check_end_key),
    OnUserKey(K_INT, mcc_sms_save_mem_check_end_key),
    OnUserKey(K_SEND, mcc_sms_save_mem_check_end_key),
    OnUserKey(K_BACK_SOFT, mcc_sms_text_editor),
    OnUserKey(K_BACK, mcc_sms_text_editor),
    OnUserKey(K_END, mcc_sms_exit),
    Wait(0),
    Transf(mcc_sms_exit),
};
SMS_SCRIPT(mcc_sms_save_end_key) = {Transf(mcc_sms_save_mem_check_end_key)};

extern const t_mcc mcc_sms_menu_insert_phonebook[], mcc_dir_total_search_name_privacy[],
    mcc_sms_preset_msg_list_for_insert[], mcc_sms_option_add_emoticon[], mcc_sms_text_style_check_last_tpdu[],
    mcc_sms_menu_add_media[];
// Leaving the options goes to mcc_sms_text_editor and not back by menu levels. That script finds
// the editor's stored context and restores it together with its menu stack, so the levels this
// menu added do not pile up with each visit to the options.
SMS_SCRIPT(mcc_sms_send_options) = {
    Menu(3, 7, TX_SMS_SEND),
    Item(MCC_NAVIGSA, TX_SMS_SEND, mcc_sms_phone_number_editor),
    Item(MCC_NAVIGA, TX_SMS_TEXT, mcc_sms_text_style_check_last_tpdu),
    Item(MCC_NAVIGA, TX_SMS_ADD_MEDIA, mcc_sms_menu_add_media),
    Item(MCC_NAVIGA, TX_SMS_ADD_EMOTICON, mcc_sms_option_add_emoticon),
    Item(MCC_NAVIGA, TX_SMS_ADD_FROM_PB, mcc_sms_menu_insert_phonebook),
    Item(MCC_NAVIGA, TX_SMS_PRESET, mcc_sms_preset_msg_list_for_insert),
    Item(MCC_NAVIGEA, TX_SMS_SAVE_MESSAGE, mcc_sms_save_mem_check),
    Transf(mcc_sms_text_editor),
};

// "Add from address book": the phonebook picks a number for the text; back
// from it returns to the editor.
SMS_SCRIPT(mcc_sms_menu_insert_phonebook) = {
    Task(TASK_SMS_PB_INSERT_FLAG, 1),
    Transf(mcc_dir_total_search_name_privacy),
};
SMS_SCRIPT(mcc_sms_insert_phonebook) = {Task(TASK_SMS_INSERT_PB_NUMBER), Transf(mcc_sms_text_editor)};
// Back from the phonebook with nothing picked: the insert flag set by
// mcc_sms_menu_insert_phonebook is cleared, so that it does not outlast this visit.
SMS_SCRIPT(mcc_sms_insert_phonebook_retmenu) = {Task(TASK_SMS_PB_INSERT_FLAG, 0), Transf(mcc_sms_text_editor)};

// ---------------------------------------------------------------- recipients

SMS_SCRIPT(mcc_sms_phone_number_editor) = {
    If(IF_SMS_IN_REPLY, SMS_CASE_REPLY, mcc_sms_send_save_for_reply),
    If(IF_SMS_TEXT_EDITOR_LOC, SMS_CASE_KNOWN, mcc_sms_send_save_for_reply),
    If(IF_SMS_NO_RECIPIENT, 0, mcc_sms_phone_number_editor_after_set),
    Transf(mcc_sms_send_multi_recipient_list_disp),
};
// The buffer is set up for a new number here; the phonebook's variant of this editor has no such
// step because its task brings the picked number in. TakeKey must follow Edit and come before the
// OnKey lines, which test the key it took. A key not listed counts as OK and the number goes on to
// the checks.
SMS_SCRIPT(mcc_sms_phone_number_editor_after_set) = {
    I(MCC_EBUF, 0),
    Edit(ED_SMS_NUMBER, EDIT_KEYS, TX_SMS_ENTER_NUMBER),
    TakeKey(),
    OnKey(K_END, mcc_sms_exit),
    OnKey(K_BACK, mcc_sms_return_from_multi_recipient),
    OnKey(K_BACK_SOFT, mcc_sms_return_from_multi_recipient),
    Transf(mcc_sms_send_multi_recipient_list_disp_before),
};
// Both number editors, the typed one and the one filled by the phonebook, go through here to the
// same checks.
SMS_SCRIPT(mcc_sms_send_multi_recipient_list_disp_before) = {Transf(mcc_sms_send_options_add_recipient_list)};
// The number picked in the phonebook, in the number editor.
SMS_SCRIPT(mcc_sms_phone_number_insert_editor_from_pb) = {
    Task(TASK_SMS_FROM_PB_TO_SMS),
    Edit(ED_SMS_NUMBER, EDIT_KEYS, TX_SMS_ENTER_NUMBER),
    TakeKey(),
    OnKey(K_END, mcc_sms_exit),
    OnKey(K_BACK, mcc_sms_return_restore_phonenum),
    OnKey(K_BACK_SOFT, mcc_sms_return_restore_phonenum),
    Transf(mcc_sms_send_multi_recipient_list_disp_before),
};

// The number typed: refused when empty, not a number or already listed.
SMS_SCRIPT(mcc_sms_send_options_add_recipient_list) = {
    Task(TASK_SMS_GET_PHONE_NUM),
    Task(TASK_SMS_BACKUP_PHONE_NUM),
    If(IF_SMS_NO_PHONE_NUMBER2, 0, mcc_sms_recipient_empty),
    If(IF_SMS_PHONE_NUMBER_IS_VALID, 0, mcc_sms_recipient_empty),
    If(IF_SMS_RECIPIENT_IS_DUPLICATED, 0, mcc_sms_send_options_add_new_address_duplicated_return),
    Transf(mcc_sms_send_options_add_new_address_return),
};
// The editor opens again for another try; the recipients listed so far are not touched.
SMS_SCRIPT(mcc_sms_recipient_empty) = {Report(TX_SMS_NO_NUMBER, REPORT_WARNING),
                                       Transf(mcc_sms_phone_number_editor_after_set)};
// Goes to the list and not back to the editor, because the number asked for is already there. The
// condition before it answers 0, not 1, for a number that is listed.
SMS_SCRIPT(mcc_sms_send_options_add_new_address_duplicated_return) = {
    Report(TX_SMS_DUPLICATED, REPORT_WARNING),
    Transf(mcc_sms_send_multi_recipient_list_disp),
};

// The recipients (title "Send"): the send soft key sends, select adds a
// recipient while there is room.
extern const t_mcc mcc_sms_recipient_up[], mcc_sms_recipient_down[], mcc_sms_send_multi_recipient_list_select_stored[],
    mcc_sms_multi_recipient_list_stored_edit[], mcc_sms_send_multi_recipient_list_stored_index[],
    mcc_sms_send_multi_recipient_list_stored_delete[], mcc_sms_return_to_recipient_list[],
    mcc_sms_recipient_stored_invalid[], mcc_sms_recipient_stored_duplicated[];
// Moving, editing, deleting and refused numbers all come back here by Transf, and the task with 7
// runs each time, so the list shows the latest state. The left and right soft keys do not have
// their usual meaning: K_BACK_SOFT sends, like the call key, and only K_BACK goes back to the
// text.
SMS_SCRIPT(mcc_sms_send_multi_recipient_list_disp) = {
    Task(TASK_SMS_MULTI_RECIPIENT, 7),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_END, mcc_sms_exit),
    OnUserKey(K_UP, mcc_sms_recipient_up),
    OnUserKey(K_DOWN, mcc_sms_recipient_down),
    OnUserKey(K_BACK_SOFT, mcc_sms_send_save_before_empty),
    OnUserKey(K_SEND, mcc_sms_send_save_before_empty),
    OnUserKey(K_BACK, mcc_sms_return_from_multidest),
    OnUserKey(K_SELECT, mcc_sms_send_multi_recipient_list_select),
    OnUserKey(K_INT, mcc_sms_send_multi_recipient_list_select),
    Wait(0),
    Exit(),
};
// 1 moves the mark up and 2, in the next script, down; both return to the list, which draws itself
// again.
SMS_SCRIPT(mcc_sms_recipient_up) = {Task(TASK_SMS_MULTI_RECIPIENT, 1), Transf(mcc_sms_send_multi_recipient_list_disp)};
SMS_SCRIPT(mcc_sms_recipient_down) = {Task(TASK_SMS_MULTI_RECIPIENT, 2), Transf(mcc_sms_send_multi_recipient_list_disp)};
// A stored recipient offers edit and delete; the slot after them adds one.
SMS_SCRIPT(mcc_sms_send_multi_recipient_list_select) = {
    If(IF_SMS_EDIT_RECIPIENTS_STORED, 1, mcc_sms_send_multi_recipient_list_select_stored),
    If(IF_SMS_MULTI_RECIPIENT_NB, SMS_MAX_RECIPIENTS, mcc_sms_send_multi_recipient_list_disp),
    Transf(mcc_sms_phone_number_editor_after_set),
};
// Edit and delete both begin with MCC_REDUCE_MENU_STACK, 1. They go on to the recipient list by
// Transf, which gives back no menu level, so the level this menu took has to be removed by hand;
// otherwise each edit would leave one more behind and a later RetMenu would land too low.
SMS_SCRIPT(mcc_sms_send_multi_recipient_list_select_stored) = {
    Menu(4, 2, TX_SMS_RCPT_EDIT),
    Item(MCC_NAVIGSA, TX_SMS_RCPT_EDIT, mcc_sms_multi_recipient_list_stored_edit),
    Item(MCC_NAVIGEA, TX_SMS_RCPT_DELETE, mcc_sms_send_multi_recipient_list_stored_delete),
    Transf(mcc_sms_send_multi_recipient_list_disp),
};
// Its number in the number editor; OK puts the new one in its place (not
// empty, a number, not another recipient's), else it stays as it was.
SMS_SCRIPT(mcc_sms_multi_recipient_list_stored_edit) = {
    I(MCC_REDUCE_MENU_STACK, 1),
    Task(TASK_SMS_MULTI_RECIPIENT, 8),
    Edit(ED_SMS_NUMBER, EDIT_KEYS, TX_SMS_ENTER_NUMBER),
    TakeKey(),
    OnKey(K_END, mcc_sms_exit),
    OnKey(K_BACK, mcc_sms_send_multi_recipient_list_disp),
    OnKey(K_BACK_SOFT, mcc_sms_send_multi_recipient_list_disp),
    Transf(mcc_sms_send_multi_recipient_list_stored_index),
};
// The three tests come before SMS_RECIPIENT_REPLACE, so a refused number leaves the stored one as
// it was. All three use 0 as the refusing value, also the one for duplicates. A refusal returns to
// the list, where adding a new number would return to the editor for an empty or invalid one.
SMS_SCRIPT(mcc_sms_send_multi_recipient_list_stored_index) = {
    If(IF_SMS_NO_PHONE_NUMBER2, 0, mcc_sms_recipient_stored_invalid),
    If(IF_SMS_PHONE_NUMBER_IS_VALID, 0, mcc_sms_recipient_stored_invalid),
    If(IF_SMS_RECIPIENT_IS_DUPLICATED, 0, mcc_sms_recipient_stored_duplicated),
    Task(TASK_SMS_MULTI_RECIPIENT, SMS_RECIPIENT_REPLACE),
    Transf(mcc_sms_send_multi_recipient_list_disp),
};
SMS_SCRIPT(mcc_sms_recipient_stored_invalid) = {Report(TX_SMS_NO_NUMBER, REPORT_WARNING),
                                                Transf(mcc_sms_send_multi_recipient_list_disp)};
SMS_SCRIPT(mcc_sms_recipient_stored_duplicated) = {Report(TX_SMS_DUPLICATED, REPORT_WARNING),
                                                   Transf(mcc_sms_send_multi_recipient_list_disp)};
// The recipient under the mark is removed with 11 before the report. The next script is not the
// list itself but mcc_sms_return_to_recipient_list, because the one removed may have been the
// last.
SMS_SCRIPT(mcc_sms_send_multi_recipient_list_stored_delete) = {
    I(MCC_REDUCE_MENU_STACK, 1),
    Task(TASK_SMS_MULTI_RECIPIENT, 11),
    Report(TX_SMS_DELETED),
    Transf(mcc_sms_return_to_recipient_list),
};
// No recipient left: the number editor for the first.
SMS_SCRIPT(mcc_sms_return_to_recipient_list) = {
    If(IF_SMS_NO_RECIPIENT, 0, mcc_sms_phone_number_editor_after_set),
    Transf(mcc_sms_send_multi_recipient_list_disp),
};
// An empty list is refused before offline mode is looked at, and both before the task with 12,
// which comes right before mcc_sms_send_save here as well as on the reply road. Nothing of the
// send has started when either test turns the user away.
SMS_SCRIPT(mcc_sms_send_save_before_empty) = {
    If(IF_SMS_NO_RECIPIENT, 1, mcc_sms_report_empty),
    IfOf(SG_SET, SET_IF_OFFLINE_MODE, 1, mcc_sms_offlinemode_enabled_confirm),
    Task(TASK_SMS_MULTI_RECIPIENT, 12),
    Transf(mcc_sms_send_save),
};
// With nobody to send to, the number editor opens for the first recipient instead of showing an
// empty list.
SMS_SCRIPT(mcc_sms_report_empty) = {Report(TX_SMS_EMPTY, REPORT_WARNING),
                                    Transf(mcc_sms_phone_number_editor_after_set)};
// Offline mode does not cost the user the message: END leaves, and otherwise the recipients come
// back with everything still in place, so the send can be tried again once the mode is off.
SMS_SCRIPT(mcc_sms_offlinemode_enabled_confirm) = {
    Task(TASK_SMS_CONFIRM_DRAW, SMS_CONFIRM_OFFLINE),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_END, mcc_sms_exit),
    Wait(0),
    Transf(mcc_sms_send_multi_recipient_list_disp),
};
// A reply or a known recipient: that one number.
SMS_SCRIPT(mcc_sms_send_save_for_reply) = {
    Task(TASK_SMS_MULTI_RECIPIENT, 0),
    Task(TASK_SMS_GET_PHONE_NUM),
    Task(TASK_SMS_MULTI_RECIPIENT, 9),
    Task(TASK_SMS_MULTI_RECIPIENT, 12),
    Transf(mcc_sms_send_save),
};

// ---------------------------------------------------------------- send

// A send starts: no failure confirmation of an earlier one stays stored
// (it would come back over this one).
SMS_SCRIPT(mcc_sms_send_save) = {
    Call(mcc_sms_clear_userwait_ctx_fail_retry),
    Call(mcc_sms_clear_userwait_ctx_fail_barred),
    Call(mcc_sms_clear_userwait_ctx_fail_sca),
    Task(TASK_SMS_SET_SEND_FLAG, 0),
    Task(TASK_SMS_SET_RETRY_MSG, 0),
    If(IF_SMS_SC_IS_EMPTY_WITH_RP_CHECK, 1, mcc_sms_menu_service_center2),
    Call(mcc_sms_dir_search_for_display_sms_send),
    Call(mcc_sms_disp_send_ani),
    Task(TASK_SMS_RESET_SEND_INDEX),
    Transf(mcc_sms_send_more),
};
// A retry takes the short way into the send: the centre is not checked and the recipient's name
// not looked up again, as mcc_sms_send_save does. The retry flag is set to 1 before the first
// request, and the send index is reset so the parts go out again from the first. The centre's
// editor after a failed send also ends here.
SMS_SCRIPT(mcc_sms_send_save_retry) = {
    Task(TASK_SMS_SET_RETRY_MSG, 1),
    Call(mcc_sms_disp_send_ani),
    Task(TASK_SMS_RESET_SEND_INDEX),
    Transf(mcc_sms_send_more),
};
// The sending screen: animation, "Sending" and the recipient.
SMS_SCRIPT(mcc_sms_disp_send_ani) = {
    I(MCC_CLEAR_DISPLAY, 0, 26),
    I(MCC_DISPLAY_INDICATOR, 1, 1),
    I(MCC_DISPLAY, 0, 2, TX_SMS_SENDING, 5),
    Animation(1, SMS_ANI_SENDING),
    I(MCC_SCREEN_DISPLAY, 0, 0, 0, 128, nullptr, 128),
    Return(),
};

// One part per round: the request, then the wait for its reply.
SMS_SCRIPT(mcc_sms_send_more) = {
    Watchdog(),
    Call(mcc_sms_clear_userwait_ctx_sending),
    Bs(BSRP_SMS_SEND_MSG, SMS_SEND_COMPOSED),
    IfCall(IF_SMS_SENDING_SLIDING, 1, mcc_sms_start_shift_timer),
    Transf(mcc_sms_send_bs),
};
// The recipient's name scrolls while the sending screen is shown: the
// timer's step goes back to the wait; a stored or ended wait stops the
// timer (the framework's), so no step runs over another screen.
SMS_SCRIPT(mcc_sms_start_shift_timer) = {
    I(MCC_TIMER, TIMER_SMS_TEXT_SHIFT, 0, 2, 500, mcc_sms_handle_shift_timer_expire),
    Return(),
};
// Goes back to mcc_sms_send_bs, which only waits. Going to mcc_sms_send_more would request the
// same part again on each scroll step.
SMS_SCRIPT(mcc_sms_handle_shift_timer_expire) = {Task(TASK_SMS_SHIFT_TEXT), Transf(mcc_sms_send_bs)};
// This script makes no request, so it can be entered again while one is open. The confirm and the
// error event have separate scripts because an error event may still carry a reply that lets the
// send go on. The wait has a name of its own so that other scripts can clear it by that name once
// the send is over.
SMS_SCRIPT(mcc_sms_send_bs) = {
    WaitStart(),
    OnEvent(EV_SEND_CNF, mcc_sms_check_send_remain_msg),
    OnEvent(EV_SEND_ERR, mcc_sms_send_message_err_parse),
    SMS_INTERRUPTS,
    OnUserKey(K_END, mcc_sms_send_message_err_endkey, 3),
    Wait(USER_WAIT_SMS_SENDING),
    Exit(),
};
// The index moves only after Rsp has accepted the reply, so a failed part is not counted as sent.
// For a message of three parts the first two replies go back to mcc_sms_send_more; the third finds
// no more parts, has the message saved and goes on to the next recipient. Saving must come before
// that step, as it belongs to the recipient just served.
SMS_SCRIPT(mcc_sms_check_send_remain_msg) = {
    Rsp(BSRP_SMS_SEND_MSG, mcc_sms_send_message_err),
    Task(TASK_SMS_INCREASE_SEND_INDEX),
    If(IF_SMS_MORE_MSG_SEND, 1, mcc_sms_send_more),
    Call(mcc_sms_save_sent_msg_me),
    Transf(mcc_sms_check_multi_send),
};
// END while sending: the road goes on without screens. Neither its wait
// nor the text editor kept for the way back stays stored (a stored screen
// comes back as soon as no script runs): the replies find the send by
// gv_sms_SendAway.
SMS_SCRIPT(mcc_sms_send_message_err_endkey) = {
    Task(TASK_SMS_STOP_TEXT_SHIFT_TIMER),
    Animation(3, SMS_ANI_SENDING),
    Task(TASK_SMS_SEND_AWAY, 1),
    I(MCC_CLEAR_STORED_CONTEXT_NOCALL),
    Transf(mcc_sms_exit1),
};

// Runs once per recipient, after the last part. While more recipients wait, the animation and the
// sending wait stay as they are. After the last one the wait is cleared before "Sent" is shown, or
// the stored sending screen could come back over the screens that follow.
SMS_SCRIPT(mcc_sms_check_multi_send) = {
    If(IF_SMS_MORE_MSG_SEND_MULTI_RECIPIENT, 1, mcc_sms_multi_resend),
    Animation(3, SMS_ANI_SENDING),
    Task(TASK_SMS_CLEAR_USERWAIT_CTX, USER_WAIT_SMS_SENDING),
    Report(TX_SMS_SENT),
    If(IF_SMS_MSG_REPLY_AND_DELETE, 1, mcc_sms_reply_delete_sure),
    Transf(mcc_sms_return_after_send),
};
// The next recipient's name is looked up before the screen is drawn, since the screen shows it,
// and the index goes back to the first part. With two recipients and a message of two parts,
// mcc_sms_send_more runs four times in all: parts one and two, this script, then parts one and two
// again.
SMS_SCRIPT(mcc_sms_multi_resend) = {
    Call(mcc_sms_dir_search_for_display_sms_sending),
    Call(mcc_sms_disp_send_ani),
    Task(TASK_SMS_RESET_SEND_INDEX),
    Transf(mcc_sms_send_more),
};
// The road is over: a later plain reply must not delete (the flag was
// kept until the module's exit).
SMS_SCRIPT(mcc_sms_return_after_send) = {
    Task(TASK_SMS_REPLY_AND_DELETE, 0),
    Task(TASK_SMS_USING_SET, 0),
    Task(TASK_SMS_SET_CASE_FLAG, SMS_CASE_NEW, 0),
    Task(TASK_SMS_MULTI_RECIPIENT, 0),
    If(IF_SMS_CREATE_SEND_EMOTICON, 1, mcc_sms_check_emoticon_enter_msg_return),
    Transf(mcc_sms_retmenu_ml2),
};
// A message an emoticon template started: back to the emoticon groups.
SMS_SCRIPT(mcc_sms_check_emoticon_enter_msg_return) = {Transf(mcc_sms_retmenu_ml1)};
// The reply is already sent at this point, so a protected original only gives a report; it is kept
// and the road ends as after any other send.
SMS_SCRIPT(mcc_sms_reply_delete_sure) = {
    If(IF_SMS_STATUS_LOCKED, 1, mcc_sms_reply_delete_locked_report),
    Transf(mcc_sms_reply_delete_report),
};
// Uses the same delete script as the list's options. The failure is tested after the call, because
// mcc_sms_delete returns without telling its result. Good or bad, the road ends in
// mcc_sms_return_after_send, which clears the reply-and-delete flag.
SMS_SCRIPT(mcc_sms_reply_delete_report) = {
    Call(mcc_sms_delete),
    If(IF_SMS_DELETE_FAILED, 1, mcc_sms_reply_delete_err),
    Report(TX_SMS_DELETED),
    Transf(mcc_sms_return_after_send),
};
SMS_SCRIPT(mcc_sms_reply_delete_err) = {Report(TX_SMS_ERROR, REPORT_ERROR), Transf(mcc_sms_return_after_send)};
SMS_SCRIPT(mcc_sms_reply_delete_locked_report) = {Report(TX_SMS_PROTECTED, REPORT_WARNING),
                                                  Transf(mcc_sms_return_after_send)};

// The sent message: a copy with status 5 in phone memory when there is room.
SMS_SCRIPT(mcc_sms_save_sent_msg_me) = {
    If(IF_SMS_CHANGE_STATUS_SENT, 1, mcc_sms_set_status_sent),
    If(IF_SMS_ME_CHECK_AVAILABLE_SENT, 1, mcc_sms_save_sent_msg_me_2),
    Task(TASK_SMS_DESTROY_MSG),
    Return(),
};
// The message is first built in the buffer, then written, then destroyed; destroying it earlier
// would leave nothing to write. Both tasks get the same status, and the other saves follow this
// pattern: 7 when the user saves a text, SMS_STATUS_TO_BE_SENT when a send failed.
SMS_SCRIPT(mcc_sms_save_sent_msg_me_2) = {
    Task(TASK_SMS_SAVE_MSG_BUF, 3, 5),
    Task(TASK_SMS_SAVE_ME, 5),
    Task(TASK_SMS_DESTROY_MSG),
    Return(),
};

// Replies that come after the user left the sending screen.
SMS_SCRIPT(mcc_sms_send_rp_cnf) = {
    If(IF_SMS_SENDING_NOW, 0, mcc_sms_exit1),
    Rsp(BSRP_SMS_SEND_MSG, mcc_sms_exit1),
    Task(TASK_SMS_INCREASE_SEND_INDEX),
    If(IF_SMS_MORE_MSG_SEND, 1, mcc_sms_send_rp_next),
    Call(mcc_sms_save_sent_msg_me),
    Transf(mcc_sms_check_multi_send_no_disp),
};
// Requests the part and leaves at once, without a wait, because no sending screen is open. The
// reply starts mcc_sms_send_rp_cnf or mcc_sms_send_rp_err, and that script carries the send on.
SMS_SCRIPT(mcc_sms_send_rp_next) = {Bs(BSRP_SMS_SEND_MSG, SMS_SEND_COMPOSED), Exit()};
// The counterpart of mcc_sms_check_multi_send for a send without its screen: further recipients
// are served the same way, but nothing is reported and no menu is returned to, since the user may
// be anywhere by now. Only the stored wait and the using flag are cleared.
SMS_SCRIPT(mcc_sms_check_multi_send_no_disp) = {
    If(IF_SMS_MORE_MSG_SEND_MULTI_RECIPIENT, 1, mcc_sms_send_rp_resend),
    Task(TASK_SMS_CLEAR_USERWAIT_CTX, USER_WAIT_SMS_SENDING),
    Task(TASK_SMS_USING_SET, 0),
    Exit(),
};
// The index goes back to the first part for the next recipient. No name is looked up, as there is
// no screen to show it.
SMS_SCRIPT(mcc_sms_send_rp_resend) = {Task(TASK_SMS_RESET_SEND_INDEX), Transf(mcc_sms_send_rp_next)};
// Both roads end in the same script. Rsp still has to come first, because it takes the reply to
// the request.
SMS_SCRIPT(mcc_sms_send_rp_err) = {
    If(IF_SMS_SENDING_NOW, 0, mcc_sms_exit1),
    Rsp(BSRP_SMS_SEND_MSG, mcc_sms_send_rp_err_end),
    Transf(mcc_sms_send_rp_err_end),
};
// The failure is not shown and no retry is offered, as the user has left the send. The message is
// destroyed and the remaining recipients are not tried.
SMS_SCRIPT(mcc_sms_send_rp_err_end) = {
    Task(TASK_SMS_CLEAR_USERWAIT_CTX, USER_WAIT_SMS_SENDING),
    Task(TASK_SMS_DESTROY_MSG),
    Task(TASK_SMS_USING_SET, 0),
    Exit(),
};

// ---------------------------------------------------------------- send errors

SMS_SCRIPT(mcc_sms_send_message_err_parse) = {
    Rsp(BSRP_SMS_SEND_MSG, mcc_sms_send_message_err),
    Transf(mcc_sms_check_send_remain_msg),
};
// The scroll timer, the animation and the sending wait are ended before any question is drawn;
// otherwise a scroll step or the stored sending screen could come over it. When
// IF_SMS_STK_MODIFIED does not answer 0, the message is requested once more as SMS_SEND_MODIFIED
// and counts as sent if that succeeds. In the other case the user is asked what to do.
SMS_SCRIPT(mcc_sms_send_message_err) = {
    Task(TASK_SMS_STOP_TEXT_SHIFT_TIMER),
    Animation(3, SMS_ANI_SENDING),
    Task(TASK_SMS_CLEAR_USERWAIT_CTX, USER_WAIT_SMS_SENDING),
    If(IF_SMS_STK_MODIFIED, 0, mcc_sms_send_fail_confirm),
    Ibsrp(BSRP_SMS_SEND_MSG, SMS_SEND_MODIFIED, mcc_sms_err_retmenu1_with_ebuf),
    Report(TX_SMS_SENT),
    Transf(mcc_sms_return_after_send),
};
// The cause picks the question: 94 asks for the service centre, 10 is the barred question and
// anything else offers a retry. Cause 84 matches neither test, so it takes the retry question too,
// where only the text differs (fixed dialling).
SMS_SCRIPT(mcc_sms_send_fail_confirm) = {
    If(IF_SMS_SEND_MSG_ERR, 94, mcc_sms_invalid_sca_confirm),
    If(IF_SMS_SEND_MSG_ERR, 10, mcc_sms_call_barred_confirm),
    Transf(mcc_sms_send_fail_retry_confirm),
};
// No service centre: the centre's editor, then the message again.
SMS_SCRIPT(mcc_sms_invalid_sca_confirm) = {
    Task(TASK_SMS_CONFIRM_DRAW, SMS_CONFIRM_SCA),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_END, mcc_sms_exit),
    OnUserKey(K_SELECT, mcc_sms_invalid_sca_confirm_editor),
    OnUserKey(K_INT, mcc_sms_invalid_sca_confirm_editor),
    OnUserKey(K_BACK, mcc_sms_invalid_sca_confirm_editor),
    OnUserKey(K_BACK_SOFT, mcc_sms_invalid_sca_confirm_editor),
    Wait(USER_WAIT_SMS_FAIL_SCA),
    Transf(mcc_sms_invalid_sca_confirm_editor),
};
// Unlike mcc_sms_menu_service_center2, the editor starts with the centre that is known, so the
// user can correct it. The new number must be applied, put in the profile and saved before the
// profile is activated, and all of that before the retry, which would otherwise go out with the
// centre that just failed. An empty number is refused with a report and the centre is asked for
// again.
SMS_SCRIPT(mcc_sms_invalid_sca_confirm_editor) = {
    Task(TASK_SMS_READ_SVC_CENTER),
    Edit(ED_SMS_NUMBER, EDIT_KEYS, TX_SMS_ENTER_CENTRE),
    TakeKey(),
    OnKey(K_END, mcc_sms_exit),
    OnKey(K_BACK_SOFT, mcc_sms_exit),
    If(IF_SMS_NO_PHONE_NUMBER2, 0, mcc_sms_menu_service_center2_back),
    Task(TASK_SMS_APPLY_SCA),
    Task(TASK_SMS_SERVICE_CENTER, 1),
    Bsrp(BSRP_SMS_SAVE_PARAM, 0, mcc_sms_err_retmenu1_with_ebuf),
    Task(TASK_SMS_PROFILE_ACTIVATE),
    Transf(mcc_sms_send_save_retry),
};
// Barred: select saves the message to phone memory.
SMS_SCRIPT(mcc_sms_call_barred_confirm) = {
    Task(TASK_SMS_CONFIRM_DRAW, SMS_CONFIRM_BARRED),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_SELECT, mcc_sms_send_fail_and_save),
    OnUserKey(K_INT, mcc_sms_send_fail_and_save),
    OnUserKey(K_END, mcc_sms_send_fail_confirm_clear_flag),
    OnUserKey(K_BACK, mcc_sms_send_fail_confirm_clear_flag),
    OnUserKey(K_BACK_SOFT, mcc_sms_send_fail_confirm_clear_flag),
    Wait(USER_WAIT_SMS_FAIL_BARRED),
    Transf(mcc_sms_send_fail_confirm_clear_flag),
};
// The barred question's wait is cleared before anything else is shown. With no room in phone
// memory, mcc_sms_disp_me_full leads to the save menu, where the SIM can still be chosen, so the
// message is not lost. Otherwise it is kept as still to be sent.
SMS_SCRIPT(mcc_sms_send_fail_and_save) = {
    Call(mcc_sms_send_fail_and_save_before_set),
    If(IF_SMS_ME_CHECK_AVAILABLE_SENT, 0, mcc_sms_disp_me_full),
    Call(mcc_sms_save_not_sent_msg_me),
    Report(TX_SMS_SAVED),
    Transf(mcc_sms_exit),
};
// Other causes (fixed dialling on for 84): retry, or abort and save.
SMS_SCRIPT(mcc_sms_send_fail_retry_confirm) = {
    Call(mcc_sms_send_set_display_confirm_text_normal),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_SELECT, mcc_sms_send_save_retry),
    OnUserKey(K_INT, mcc_sms_send_save_retry),
    OnUserKey(K_BACK_SOFT, mcc_sms_send_abort),
    OnUserKey(K_END, mcc_sms_send_fail_confirm_clear_flag),
    OnUserKey(K_BACK, mcc_sms_send_fail_confirm_clear_flag),
    Wait(USER_WAIT_SMS_FAIL_RETRY),
    Transf(mcc_sms_send_fail_confirm_clear_flag),
};
// The abort is only requested, with no wait for an answer. The user then gets the question of the
// END key, so a message that could not be sent can still be saved.
SMS_SCRIPT(mcc_sms_send_abort) = {Bs(BSRP_SMS_ABORT), Transf(mcc_sms_exit_end_key)};

// The centre's editor before a send when none is known.
SMS_SCRIPT(mcc_sms_menu_service_center2) = {
    I(MCC_EBUF, 0),
    Edit(ED_SMS_NUMBER, EDIT_KEYS, TX_SMS_ENTER_CENTRE),
    TakeKey(),
    OnKey(K_END, mcc_sms_exit),
    OnKey(K_BACK_SOFT, mcc_sms_send_multi_recipient_list_disp),
    OnKey(K_BACK, mcc_sms_send_multi_recipient_list_disp),
    Transf(mcc_sms_menu_service_center2_confirm),
};
// mcc_sms_send_save broke off at its centre check, so the steps it had left are done here: the
// name looked up, the screen drawn, the index reset and the first part requested. They come only
// after the centre is saved and activated. If saving fails, the send does not start.
SMS_SCRIPT(mcc_sms_menu_service_center2_confirm) = {
    If(IF_SMS_NO_PHONE_NUMBER2, 0, mcc_sms_menu_service_center2_back),
    Task(TASK_SMS_APPLY_SCA),
    Task(TASK_SMS_SERVICE_CENTER, 1),
    Bsrp(BSRP_SMS_SAVE_PARAM, 0, mcc_sms_err_retmenu1_with_ebuf),
    Task(TASK_SMS_PROFILE_ACTIVATE),
    Call(mcc_sms_dir_search_for_display_sms_send),
    Call(mcc_sms_disp_send_ani),
    Task(TASK_SMS_RESET_SEND_INDEX),
    Transf(mcc_sms_send_more),
};
// Asks again until a number is typed or the user leaves with a back key or END.
SMS_SCRIPT(mcc_sms_menu_service_center2_back) = {Report(TX_SMS_EMPTY, REPORT_WARNING),
                                                 Transf(mcc_sms_menu_service_center2)};

// ---------------------------------------------------------------- save

SMS_SCRIPT(mcc_sms_save) = {
    Menu(4, 2, TX_SMS_SAVE_PHONE),
    Item(MCC_NAVIGSA, TX_SMS_SAVE_PHONE, mcc_sms_save_to),
    Item(MCC_NAVIGEA, TX_SMS_SAVE_SIM, mcc_sms_save_msg_sim),
    Transf(mcc_sms_text_editor),
};
// Room is checked before the message is built. Status 7 goes both into the buffer and to the
// store, and the built message is destroyed once it is written. When phone memory is full, the
// report leads back to the choice of store.
SMS_SCRIPT(mcc_sms_save_to) = {
    If(IF_SMS_ME_CHECK_AVAILABLE, 0, mcc_sms_disp_me_full),
    Task(TASK_SMS_SAVE_MSG_BUF, 3, 7),
    Task(TASK_SMS_SAVE_ME, 7),
    Task(TASK_SMS_DESTROY_MSG),
    Transf(mcc_sms_report_saved),
};
// The save index is reset here and not in the next script, because that one repeats itself for
// each part and would never get past the first.
SMS_SCRIPT(mcc_sms_save_msg_sim) = {
    If(IF_SMS_SIM_CHECK_AVAILABLE, 1, mcc_sms_disp_sim_full),
    Task(TASK_SMS_RESET_SAVE_INDEX),
    Transf(mcc_sms_save_a_msg_sim),
};
// One round per part, since each part takes a request of its own: a message of three parts passes
// here three times. The index moves only after a request has succeeded, and a failed one leaves
// with the error report instead of "Saved".
SMS_SCRIPT(mcc_sms_save_a_msg_sim) = {
    Bsrp(BSRP_SMS_SAVE_MSG, SMS_SAVE_COMPOSED, mcc_sms_err_retmenu1_with_ebuf),
    Task(TASK_SMS_INCREASE_SAVE_INDEX),
    If(IF_SMS_MORE_MSG_SAVE, 1, mcc_sms_save_a_msg_sim),
    Transf(mcc_sms_report_saved),
};
SMS_SCRIPT(mcc_sms_report_saved) = {Report(TX_SMS_SAVED), Transf(mcc_sms_return_after_save)};
// Also the end of saves from the END question. The case flags are reset, so a reply or forward
// that was saved does not make the next message one too.
SMS_SCRIPT(mcc_sms_return_after_save) = {
    Task(TASK_SMS_USING_SET, 0),
    Task(TASK_SMS_SET_CASE_FLAG, SMS_CASE_NEW, 0),
    RetMenu(1),
};
// Back to the choice of store rather than to the text, because the other store may still have
// room. The next script does the same for phone memory.
SMS_SCRIPT(mcc_sms_disp_sim_full) = {Report(TX_SMS_SIM_FULL, REPORT_WARNING), Transf(mcc_sms_save)};
SMS_SCRIPT(mcc_sms_disp_me_full) = {Report(TX_SMS_PHONE_FULL, REPORT_WARNING), Transf(mcc_sms_save)};

// ---------------------------------------------------------------- inbox and outbox

SMS_SCRIPT(mcc_sms_menu_read_inbox) = {
    Task(TASK_SMS_SMS_CB_FLAG, 1),
    IfOf(SG_ST, 51, 1, mcc_sms_not_init_error),
    If(IF_SMS_SPV_READ_INIT_END, 0, mcc_sms_not_init_error),
    Task(TASK_SMS_SET_LIST_TYPE, SMS_LIST_INBOX),
    Transf(mcc_sms_report_please_wait),
};
// The list type is set before mcc_sms_report_please_wait, whose count, sorting and names all work
// on the list chosen here. Setting it later would test or sort the folder that was open before.
SMS_SCRIPT(mcc_sms_menu_read_outbox) = {
    Task(TASK_SMS_SMS_CB_FLAG, 1),
    If(IF_SMS_SPV_READ_INIT_END, 0, mcc_sms_not_init_error),
    Task(TASK_SMS_SET_LIST_TYPE, SMS_LIST_OUTBOX),
    Transf(mcc_sms_report_please_wait),
};
// "Please Wait", the list sorted and named, then shown.
SMS_SCRIPT(mcc_sms_report_please_wait) = {
    If(IF_SMS_COUNT, 0, mcc_sms_disp_no_sms),
    Task(TASK_SMS_SET_PLEASE_WAIT_TIMER, 800),
    I(MCC_CLEAR_DISPLAY, 0, 26),
    I(MCC_DISPLAY, 0, 2, TX_SMS_PLEASE_WAIT, 5),
    I(MCC_SCREEN_DISPLAY, 0, 0, 0, 128, nullptr, 128),
    WaitStart(),
    SMS_INTERRUPTS,
    Timeout(mcc_sms_report_please_wait_end),
    Wait(0),
    Transf(mcc_sms_report_please_wait_end),
};
// Reached by the timeout as well as by an ended wait, so the timer is set to 0 first and cannot
// fire over the list. Sorting comes before the names and the names before the list is drawn, so
// the list appears complete.
SMS_SCRIPT(mcc_sms_report_please_wait_end) = {
    Task(TASK_SMS_SET_PLEASE_WAIT_TIMER, 0),
    Task(TASK_SMS_SET_PLAY_MESSAGE, 0),
    Task(TASK_SMS_SORT_MSG),
    Call(mcc_sms_check_phonebook_init),
    Transf(mcc_sms_present_ebuf1),
};
// Passes on by Transf and not by Call, so the Return in mcc_sms_search_name_back ends the call
// made from mcc_sms_report_please_wait_end.
SMS_SCRIPT(mcc_sms_check_phonebook_init) = {
    Task(TASK_SMS_RESET_SEARCH_NAME_INDEX),
    Transf(mcc_sms_search_name),
};
// A loop of one entry per round: name the entry, move the index, test again. With two messages the
// third test finds nothing more and ends it. Without the index step the test would not change and
// the loop would not end. It repeats by Transf, so long lists do not nest calls.
SMS_SCRIPT(mcc_sms_search_name) = {
    If(IF_SMS_MORE_TO_SEARCH, 0, mcc_sms_search_name_back),
    Task(TASK_SMS_SELECT_PUT_NAME),
    Task(TASK_SMS_INCREASE_SEARCH_NAME_INDEX),
    Transf(mcc_sms_search_name),
};
SMS_SCRIPT(mcc_sms_search_name_back) = {Return()};
// Serves an empty folder on entry and one that was emptied by deleting its last message.
SMS_SCRIPT(mcc_sms_disp_no_sms) = {Report(TX_SMS_NO_MESSAGE), RetMenu(0)};

// The list: select or the call key opens a message, the options key
// (the left soft key) its options.
SMS_SCRIPT(mcc_sms_present_ebuf1) = {
    Task(TASK_SMS_OPTION_FROM_LIST, 0),
    Task(TASK_SMS_CREATE_MENU, 0),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_END, mcc_sms_exit),
    OnUserKey(K_UP, mcc_sms_list_up),
    OnUserKey(K_DOWN, mcc_sms_list_down),
    OnUserKey(K_SELECT, mcc_sms_menu_from_list_options),
    OnUserKey(K_INT, mcc_sms_present_ebuf2),
    OnUserKey(K_SEND, mcc_sms_present_ebuf2),
    OnUserKey(K_BACK, mcc_sms_retmenu1),
    OnUserKey(K_BACK_SOFT, mcc_sms_retmenu1),
    Wait(0),
    Exit(),
};
// 0 moves to the entry above and 1, in the next script, to the one below. The list script then
// draws the menu again with the new mark.
SMS_SCRIPT(mcc_sms_list_up) = {Task(TASK_SMS_SCROLL_MENUIDX, 0), Transf(mcc_sms_present_ebuf1)};
SMS_SCRIPT(mcc_sms_list_down) = {Task(TASK_SMS_SCROLL_MENUIDX, 1), Transf(mcc_sms_present_ebuf1)};

// Full stores are reported before the message ("SMS memory full" when
// both are, else "SIM full").
extern const t_mcc mcc_sms_present_ebuf2_msg_full[], mcc_sms_present_ebuf2_load[], mcc_sms_disp_sim_full_popup[];
SMS_SCRIPT(mcc_sms_present_ebuf2) = {
    Task(TASK_SMS_SET_BY_MENU_IDX, SMS_SEL_MSG_INDEX),
    If(IF_SMS_SIM_ME_FULL, 1, mcc_sms_present_ebuf2_msg_full),
    IfCall(IF_SMS_SIM_FULL, 1, mcc_sms_disp_sim_full_popup),
    Transf(mcc_sms_present_ebuf2_load),
};
// A script of its own because the two notices exclude each other. Tested with If, this road goes
// straight on to loading; an IfCall would come back and could show the "SIM full" notice after
// "memory full".
SMS_SCRIPT(mcc_sms_present_ebuf2_msg_full) = {Call(mcc_sms_disp_msg_full_popup), Transf(mcc_sms_present_ebuf2_load)};
SMS_SCRIPT(mcc_sms_disp_sim_full_popup) = {Report(TX_SMS_SIM_FULL_POPUP, REPORT_WARNING), Return()};
// Only a concatenated message gets the "Loading" notice; both roads then read and show the message
// in the same way.
SMS_SCRIPT(mcc_sms_present_ebuf2_load) = {
    If(IF_SMS_BNX_CONCAT_MSG, 1, mcc_sms_report_loading),
    Transf(mcc_sms_present_ebuf3),
};
SMS_SCRIPT(mcc_sms_report_loading) = {I(MCC_REPORT, REPORT_INFO, 1, 0, TX_SMS_LOADING),
                                      Transf(mcc_sms_present_ebuf3)};
// A text is the engine's view; a report, a chain with parts missing or a
// callback URL is shown by its kind.
extern const t_mcc mcc_sms_present_text[], mcc_sms_set_status_read[], mcc_sms_present_callback_url[];
// The status is taken before the message is read and marked, so it still tells whether the message
// was unread. An invalid entry goes back to the list and is not marked as read. An ordinary text
// has a road of its own; the other kinds are prepared by a called script, and both roads then meet
// at mcc_sms_set_status_read.
SMS_SCRIPT(mcc_sms_present_ebuf3) = {
    Task(TASK_SMS_GET_MSG_STATUS),
    Task(TASK_SMS_READ_MSG, 0),
    If(IF_SMS_OTHER_MSG, SMS_TYPE_INVALID_BOX_ID, mcc_sms_report_error),
    If(IF_SMS_MSG_TYPE, SMS_TYPE_NORMAL, mcc_sms_present_text),
    Call(mcc_sms_present_other_msg),
    Transf(mcc_sms_set_status_read),
};
// "Needs reply" is called, not transferred to, so the message is still marked read and shown after
// the notice.
SMS_SCRIPT(mcc_sms_present_text) = {
    IfCall(IF_SMS_MSG_MTI, 128, mcc_sms_report_reply_need),
    Transf(mcc_sms_set_status_read),
};
// Runs inside a Call. The road for a callback URL leaves by If but ends with Return as well, so
// either way control comes back to mcc_sms_present_ebuf3, which marks the message as read.
SMS_SCRIPT(mcc_sms_present_other_msg) = {
    If(IF_MSG_TYPE_CALLBACK_URL, 1, mcc_sms_present_callback_url),
    Task(TASK_SMS_DECODE_MSG_TYPE),
    Return(),
};
SMS_SCRIPT(mcc_sms_present_callback_url) = {Task(TASK_PREPARE_CALLBACK_URL_TEXT), Return()};
// An unread message is marked read where it is stored.
SMS_SCRIPT(mcc_sms_set_status_read) = {
    IfCall(IF_SMS_TOREAD_EXIST_IN_SIM, 1, mcc_sms_set_status_new_to_old),
    IfCall(IF_SMS_TOREAD_EXIST_IN_ME, 1, mcc_sms_set_me_status_read),
    Transf(mcc_sms_present_ebuf2_getkey),
};
SMS_SCRIPT(mcc_sms_report_reply_need) = {Report(TX_SMS_NEEDS_REPLY), Return()};
SMS_SCRIPT(mcc_sms_report_error) = {Report(TX_SMS_UNKNOWN_ERROR, REPORT_ERROR), Transf(mcc_sms_present_ebuf1)};
// The SIM's record is changed by a request that can fail; then the road leaves with the error and
// the message is not shown further. The look flags are updated only after the status has changed,
// so they are worked out from the new state.
SMS_SCRIPT(mcc_sms_set_status_new_to_old) = {
    Bsrp(BSRP_SMS_SET_NEW_MSG_TO_STATUS_READ, 3, mcc_sms_err_retmenu1_with_ebuf),
    Task(TASK_SMS_UPDATE_LOOK_FLAG, 0),
    Return(),
};
// Phone memory is changed by a task, with no request and no error road. A message may pass through
// both scripts, since the two stores are tested one after the other with IfCall.
SMS_SCRIPT(mcc_sms_set_me_status_read) = {
    Task(TASK_SMS_CHANGE_STATUS_ME, 3),
    Task(TASK_SMS_UPDATE_LOOK_FLAG, 0),
    Return(),
};

// The reading screen's keys.
SMS_SCRIPT(mcc_sms_present_ebuf2_getkey) = {
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_END, mcc_sms_exit),
    OnUserKey(K_LEFT, mcc_sms_scroll_prev_msg),
    OnUserKey(K_RIGHT, mcc_sms_scroll_next_msg),
    OnUserKey(K_UP, mcc_sms_scroll_up),
    OnUserKey(K_DOWN, mcc_sms_scroll_down),
    OnUserKey(K_PAGE_UP, mcc_sms_page_up),
    OnUserKey(K_PAGE_DOWN, mcc_sms_page_down),
    OnUserKey(K_SEND, mcc_sms_call_back),
    OnUserKey(K_SELECT, mcc_sms_menu_options),
    OnUserKey(K_INT, mcc_sms_menu_options),
    OnUserKey(K_BACK, mcc_sms_present_ebuf2_back),
    OnUserKey(K_BACK_SOFT, mcc_sms_present_ebuf2_back),
    Wait(0),
    Exit(),
};
// Moves the same mark as the list does and then opens the message from the start, with its checks
// and the change to read. Going back therefore shows the list with the message read last as the
// marked one.
SMS_SCRIPT(mcc_sms_scroll_prev_msg) = {Task(TASK_SMS_SCROLL_MENUIDX, 0), Transf(mcc_sms_present_ebuf2)};
SMS_SCRIPT(mcc_sms_scroll_next_msg) = {Task(TASK_SMS_SCROLL_MENUIDX, 1), Transf(mcc_sms_present_ebuf2)};
// Up and down move the text a line, the page keys a page.
SMS_SCRIPT(mcc_sms_scroll_up) = {Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_SCROLL_UP), Transf(mcc_sms_present_ebuf2_getkey)};
// The scroll and page scripts go back to the keys only. The message is not read or marked again,
// and the engine moves the text it already shows.
SMS_SCRIPT(mcc_sms_scroll_down) = {Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_SCROLL_DOWN),
                                   Transf(mcc_sms_present_ebuf2_getkey)};
SMS_SCRIPT(mcc_sms_page_up) = {Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_PAGE_UP), Transf(mcc_sms_present_ebuf2_getkey)};
SMS_SCRIPT(mcc_sms_page_down) = {Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_PAGE_DOWN), Transf(mcc_sms_present_ebuf2_getkey)};

// The call key: the sender is dialled by the call module.
SMS_SCRIPT(mcc_sms_call_back) = {
    Task(TASK_SMS_STORE_NUMBER),
    If(IF_SMS_NO_PHONE_NUMBER2, 0, mcc_sms_call_back_no_number),
    Transf(mcc_call_mo_setup),
};
// Back to the message's options, since there is no number to hand to the call module.
SMS_SCRIPT(mcc_sms_call_back_no_number) = {Report(TX_SMS_NO_SENDER, REPORT_WARNING),
                                           Transf(mcc_sms_menu_options_back)};

// Reply: the editor with the sender as the recipient.
SMS_SCRIPT(mcc_sms_reply) = {
    Task(TASK_SMS_SET_CASE_FLAG, SMS_CASE_NEW, 0),
    Task(TASK_SMS_SET_CASE_FLAG, SMS_CASE_REPLY, 1),
    Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_LEAVE),
    Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_CREATE),
    Task(TASK_SMS_SET_EDIT_FOR_BACK, 2),
    Transf(mcc_sms_access_text_editor),
};
// The flag is set before the reply starts, and nothing on the reply's road clears it, unlike on
// the roads for a new message. It is read only after the last recipient has been served, so the
// original stays until the reply has gone out.
SMS_SCRIPT(mcc_sms_reply_delete) = {Task(TASK_SMS_REPLY_AND_DELETE, 1), Transf(mcc_sms_reply)};
// Forward: the text in the editor for new recipients; not a chain with
// parts missing.
SMS_SCRIPT(mcc_sms_forward) = {
    If(IF_SMS_CHECK_INCOMPLET_MSG, 0, mcc_sms_report_incomplete_msg),
    Task(TASK_SMS_SET_CASE_FLAG, SMS_CASE_NEW, 0),
    Task(TASK_SMS_SET_CASE_FLAG, SMS_CASE_FORWARD, 1),
    Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_LEAVE),
    Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_MODIFY),
    Task(TASK_SMS_SET_EDIT_FOR_BACK, 2),
    Transf(mcc_sms_access_text_editor),
};
SMS_SCRIPT(mcc_sms_report_incomplete_msg) = {Report(TX_SMS_INCOMPLETE, REPORT_WARNING),
                                             Transf(mcc_sms_menu_options_back)};
// Send from the outbox: the text again in the editor.
SMS_SCRIPT(mcc_sms_edit) = {
    Task(TASK_SMS_SET_CASE_FLAG, SMS_CASE_NEW, 0),
    Task(TASK_SMS_SET_CASE_FLAG, SMS_CASE_FORWARD, 1),
    Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_MODIFY),
    Task(TASK_SMS_SET_EDIT_FOR_BACK, 3),
    Transf(mcc_sms_access_text_editor),
};

// ---------------------------------------------------------------- delete

SMS_SCRIPT(mcc_sms_delete_sure) = {
    If(IF_SMS_STATUS_LOCKED, 1, mcc_sms_locked_report),
    Task(TASK_SMS_CONFIRM_DRAW, SMS_CONFIRM_DELETE),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_SELECT, mcc_sms_delete_go),
    OnUserKey(K_INT, mcc_sms_delete_go),
    OnUserKey(K_SEND, mcc_sms_delete_go),
    OnUserKey(K_END, mcc_sms_exit),
    OnUserKey(K_BACK, mcc_sms_menu_options_back),
    OnUserKey(K_BACK_SOFT, mcc_sms_menu_options_back),
    Wait(0),
    Transf(mcc_sms_menu_options_back),
};
// The protection is tested before the question, so a protected message never gets as far as
// "Delete?".
SMS_SCRIPT(mcc_sms_locked_report) = {Report(TX_SMS_PROTECTED, REPORT_WARNING), Transf(mcc_sms_menu_options_back)};
// "Deleting" is drawn without a wait, so the delete runs straight after it. The result is tested
// only when mcc_sms_delete has returned, and a failure goes back to the options instead of
// reporting "Deleted".
SMS_SCRIPT(mcc_sms_delete_go) = {
    I(MCC_CLEAR_DISPLAY, 0, 26),
    I(MCC_DISPLAY, 0, 2, TX_SMS_DELETING, 5),
    I(MCC_SCREEN_DISPLAY, 0, 0, 0, 128, nullptr, 128),
    Call(mcc_sms_delete),
    If(IF_SMS_DELETE_FAILED, 1, mcc_sms_delete_err),
    Report(TX_SMS_DELETED),
    Transf(mcc_sms_return_after_delete),
};
// Phone-memory records the store did not delete: the message stays listed.
SMS_SCRIPT(mcc_sms_delete_err) = {Report(TX_SMS_ERROR, REPORT_ERROR), Transf(mcc_sms_menu_options_back)};
// Every part: SIM records one request each, then the phone-memory parts.
SMS_SCRIPT(mcc_sms_delete) = {
    Task(TASK_SMS_DELETE_SET_FLAG, 1),
    Call(mcc_sms_delete_sim),
    Call(mcc_sms_delete_me),
    Task(TASK_SMS_DELETE_MENU_TABLE),
    Task(TASK_SMS_DELETE_SET_FLAG, 0),
    Task(TASK_SMS_UPDATE_LOOK_FLAG, 0),
    Return(),
};
// The argument picks the parts to take out: 1 those in phone memory, 0 (in mcc_sms_delete_a_sim)
// the SIM record whose request has just succeeded.
SMS_SCRIPT(mcc_sms_delete_me) = {Task(TASK_SMS_DELETE_INDEX_LIST, 1), Return()};
// Loops with the next script until no SIM record of the message is left. The Return then ends the
// call made by mcc_sms_delete, which goes on to the phone-memory parts.
SMS_SCRIPT(mcc_sms_delete_sim) = {
    If(IF_SMS_MORE_TO_DELETE_IN_SIM, 0, mcc_sms_delete_a_sim),
    Return(),
};
// The record leaves the index list only after its request has succeeded. That step is also what
// ends the loop: without it the condition would keep finding the same record and it would be
// requested again.
SMS_SCRIPT(mcc_sms_delete_a_sim) = {
    Bsrp(BSRP_SMS_DELETE_MSG, 0, mcc_sms_err_retmenu1_with_ebuf),
    Task(TASK_SMS_DELETE_INDEX_LIST, 0),
    Transf(mcc_sms_delete_sim),
};
// The entry is already out of the menu table here, so the count tells whether a list is left to
// show.
SMS_SCRIPT(mcc_sms_return_after_delete) = {
    If(IF_SMS_COUNT, 0, mcc_sms_disp_no_sms),
    Transf(mcc_sms_present_ebuf1),
};

// ---------------------------------------------------------------- delete all

// The check list of the folders: up and down move, select checks, SEND or
// the left soft key goes on.
SMS_SCRIPT(mcc_sms_menu_delete_all) = {
    If(IF_SMS_SPV_READ_INIT_END, 0, mcc_sms_not_init_error),
    Task(TASK_SMS_REDUCE_DEL_ALL_FLAG),
    Transf(mcc_sms_set_del_all_menu),
};
// Each key that moves or checks comes back here, and creating the menu again is what shows the new
// mark. The middle key checks a folder, while the left soft key and the call key go on; on most
// other screens of the module the first two do the same.
SMS_SCRIPT(mcc_sms_set_del_all_menu) = {
    Task(TASK_SMS_CREATE_MENU, SMS_MENU_DELETE_ALL),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_END, mcc_sms_exit),
    OnUserKey(K_BACK, mcc_sms_retmenu1),
    OnUserKey(K_BACK_SOFT, mcc_sms_retmenu1),
    OnUserKey(K_UP, mcc_sms_delete_all_up),
    OnUserKey(K_DOWN, mcc_sms_delete_all_down),
    OnUserKey(K_INT, mcc_sms_delete_all_get_key),
    OnUserKey(K_SELECT, mcc_sms_delete_all_menu_check),
    OnUserKey(K_SEND, mcc_sms_delete_all_menu_check),
    Wait(0),
    Exit(),
};
// The scroll task takes 2 and 3 for this check list, where the message list takes 0 and 1, so the
// two lists must not share scripts for up and down.
SMS_SCRIPT(mcc_sms_delete_all_up) = {Task(TASK_SMS_SCROLL_MENUIDX, 2), Transf(mcc_sms_set_del_all_menu)};
SMS_SCRIPT(mcc_sms_delete_all_down) = {Task(TASK_SMS_SCROLL_MENUIDX, 3), Transf(mcc_sms_set_del_all_menu)};
// The line to check is not passed along; the task acts on the line that the scroll scripts last
// moved to.
SMS_SCRIPT(mcc_sms_delete_all_get_key) = {
    Task(TASK_SMS_SET_BY_MENU_IDX, SMS_SEL_DELETE_ALL),
    Transf(mcc_sms_set_del_all_menu),
};
extern const t_mcc mcc_sms_delete_all_memory_check[], mcc_sms_delete_all_menu_check_with_lock[];
SMS_SCRIPT(mcc_sms_delete_all_menu_check) = {
    If(IF_SMS_CHECKED_DELETE_ALL, SMS_DEL_NONE_CHECKED, mcc_sms_delete_all_menu_check_with_lock),
    Transf(mcc_sms_delete_all_memory_check),
};
// The chosen folders that hold nothing are dropped; none left: "Empty".
SMS_SCRIPT(mcc_sms_delete_all_memory_check) = {
    If(IF_SMS_TO_DELETE_COUNT, 0, mcc_sms_delete_all_empty),
    Task(TASK_SMS_CLEAR_COUNT_ZERO_FLAG),
    Transf(mcc_sms_delete_all_cnf),
};
// "Delete all?"
SMS_SCRIPT(mcc_sms_delete_all_cnf) = {
    Task(TASK_SMS_CONFIRM_DRAW, SMS_CONFIRM_DELETE_ALL),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_SELECT, mcc_sms_delete_all_check_lock),
    OnUserKey(K_INT, mcc_sms_delete_all_check_lock),
    OnUserKey(K_SEND, mcc_sms_delete_all_check_lock),
    OnUserKey(K_END, mcc_sms_exit),
    OnUserKey(K_BACK, mcc_sms_set_del_all_menu),
    OnUserKey(K_BACK_SOFT, mcc_sms_set_del_all_menu),
    Wait(0),
    Exit(),
};
SMS_SCRIPT(mcc_sms_disp_nothing_selected) = {Report(TX_SMS_NOTHING_SELECTED, REPORT_WARNING),
                                             Transf(mcc_sms_set_del_all_menu)};
// Nothing to delete in the chosen folders: back to the check list, so others can be chosen.
SMS_SCRIPT(mcc_sms_delete_all_empty) = {Report(TX_SMS_EMPTY, REPORT_WARNING), Transf(mcc_sms_set_del_all_menu)};
// Folder by folder: SIM records one request each, then phone memory.
SMS_SCRIPT(mcc_sms_delete_all) = {
    I(MCC_CLEAR_DISPLAY, 0, 26),
    I(MCC_DISPLAY, 0, 2, TX_SMS_DELETING, 5),
    I(MCC_SCREEN_DISPLAY, 0, 0, 0, 128, nullptr, 128),
    IfCall(IF_SMS_CHECKED_DELETE_ALL, SMS_DEL_SIM_INBOX, mcc_sms_delete_all_sim_inbox),
    IfCall(IF_SMS_CHECKED_DELETE_ALL, SMS_DEL_SIM_OUTBOX, mcc_sms_delete_all_sim_outbox),
    IfCall(IF_SMS_CHECKED_DELETE_ALL, SMS_DEL_ME_INBOX, mcc_sms_delete_all_me_inbox),
    IfCall(IF_SMS_CHECKED_DELETE_ALL, SMS_DEL_ME_OUTBOX, mcc_sms_delete_all_me_outbox),
    Task(TASK_SMS_UPDATE_LOOK_FLAG, 0),
    Transf(mcc_sms_disp_all_deleted),
};
// One SIM record per round. END stops between records: the record asked
// for is still taken out of the list when its reply comes, then the
// module is left.
SMS_SCRIPT(mcc_sms_delete_all_sim_inbox) = {
    If(IF_SMS_MORE_TO_DELETE_IN_SIM, 2, mcc_sms_delete_all_sim_inbox_one),
    Return(),
};
// The request and its wait are separate steps, unlike Bsrp in the delete of a single message, so
// that END can be taken while the SIM is busy. Confirm and error lead to the same script, where
// Rsp tells them apart. The 2 stands for the same folder as in the condition that started this
// round.
SMS_SCRIPT(mcc_sms_delete_all_sim_inbox_one) = {
    Bs(BSRP_SMS_DELETE_MSG, 2),
    WaitStart(),
    OnEvent(EV_DELETE_CNF, mcc_sms_delete_all_sim_inbox_done),
    OnEvent(EV_DELETE_ERR, mcc_sms_delete_all_sim_inbox_done),
    SMS_INTERRUPTS,
    OnUserKey(K_END, mcc_sms_delete_all_sim_inbox_stop),
    Wait(0),
    Exit(),
};
// The record is removed from the list before the loop tests for more, or the same one would be
// asked for again. A failed reply leaves the whole delete, and the folders after this one are not
// started.
SMS_SCRIPT(mcc_sms_delete_all_sim_inbox_done) = {
    Rsp(BSRP_SMS_DELETE_MSG, mcc_sms_err_retmenu1_with_ebuf),
    Task(TASK_SMS_DELETE_ALL_SIM_INBOX),
    Transf(mcc_sms_delete_all_sim_inbox),
};
// A second wait for the reply to the request that is already out. It has no END line of its own
// and makes no new request, so pressing the key again neither skips the reply nor starts another
// record.
SMS_SCRIPT(mcc_sms_delete_all_sim_inbox_stop) = {
    WaitStart(),
    OnEvent(EV_DELETE_CNF, mcc_sms_delete_all_sim_inbox_stopped),
    OnEvent(EV_DELETE_ERR, mcc_sms_delete_all_sim_inbox_stopped),
    SMS_INTERRUPTS,
    Wait(0),
    Exit(),
};
// This road does not return to mcc_sms_delete_all, so it updates the look flags itself before it
// leaves; otherwise the display would not follow the records already deleted.
SMS_SCRIPT(mcc_sms_delete_all_sim_inbox_stopped) = {
    Rsp(BSRP_SMS_DELETE_MSG, mcc_sms_err_retmenu1_with_ebuf),
    Task(TASK_SMS_DELETE_ALL_SIM_INBOX),
    Task(TASK_SMS_UPDATE_LOOK_FLAG, 0),
    Transf(mcc_sms_exit),
};
// The outbox goes the same way as the inbox with 3 in place of 2. Its Return, when no record is
// left, leads back to the next folder in mcc_sms_delete_all.
SMS_SCRIPT(mcc_sms_delete_all_sim_outbox) = {
    If(IF_SMS_MORE_TO_DELETE_IN_SIM, 3, mcc_sms_delete_all_sim_outbox_one),
    Return(),
};
SMS_SCRIPT(mcc_sms_delete_all_sim_outbox_one) = {
    Bs(BSRP_SMS_DELETE_MSG, 3),
    WaitStart(),
    OnEvent(EV_DELETE_CNF, mcc_sms_delete_all_sim_outbox_done),
    OnEvent(EV_DELETE_ERR, mcc_sms_delete_all_sim_outbox_done),
    SMS_INTERRUPTS,
    OnUserKey(K_END, mcc_sms_delete_all_sim_outbox_stop),
    Wait(0),
    Exit(),
};
// The list must lose an outbox record here, so this task is not interchangeable with the inbox
// one; the rest of the round is the same.
SMS_SCRIPT(mcc_sms_delete_all_sim_outbox_done) = {
    Rsp(BSRP_SMS_DELETE_MSG, mcc_sms_err_retmenu1_with_ebuf),
    Task(TASK_SMS_DELETE_ALL_SIM_OUTBOX),
    Transf(mcc_sms_delete_all_sim_outbox),
};
SMS_SCRIPT(mcc_sms_delete_all_sim_outbox_stop) = {
    WaitStart(),
    OnEvent(EV_DELETE_CNF, mcc_sms_delete_all_sim_outbox_stopped),
    OnEvent(EV_DELETE_ERR, mcc_sms_delete_all_sim_outbox_stopped),
    SMS_INTERRUPTS,
    Wait(0),
    Exit(),
};
// As for the inbox, the flags are updated here because the normal end of the delete is not
// reached.
SMS_SCRIPT(mcc_sms_delete_all_sim_outbox_stopped) = {
    Rsp(BSRP_SMS_DELETE_MSG, mcc_sms_err_retmenu1_with_ebuf),
    Task(TASK_SMS_DELETE_ALL_SIM_OUTBOX),
    Task(TASK_SMS_UPDATE_LOOK_FLAG, 0),
    Transf(mcc_sms_exit),
};
// One task clears the folder, without a request per record. The numbers are this task's own: 2 is
// the inbox and 4, in the next script, the outbox, while the SIM requests use 2 and 3.
SMS_SCRIPT(mcc_sms_delete_all_me_inbox) = {Task(TASK_SMS_DELETE_ALL_ME, 2), Return()};
SMS_SCRIPT(mcc_sms_delete_all_me_outbox) = {Task(TASK_SMS_DELETE_ALL_ME, 4), Return()};
// Protected messages kept in a chosen folder are reported.
extern const t_mcc mcc_sms_not_deleted_all_locked_report[];
extern const t_mcc mcc_sms_report_error_retmenu[];
// The first test that holds decides the report: a failure goes before protected messages that were
// kept, and "Deleted" is shown only when neither applies.
SMS_SCRIPT(mcc_sms_disp_all_deleted) = {
    If(IF_SMS_DELETE_FAILED, 1, mcc_sms_report_error_retmenu),
    If(IF_SMS_DELETE_ALL_CHECK_LOCK, 1, mcc_sms_not_deleted_all_locked_report),
    Report(TX_SMS_DELETED),
    RetMenu(0),
};

// ---------------------------------------------------------------- class 0

// A class-0 message on the idle screen: its time and text; select offers
// to save it; leaving clears the pending mark. The idle screen's frames
// stop first (they were drawn over the message).
SMS_SCRIPT(mcc_sms_class_0_display) = {
    Animation(3, SMS_ANI_IDLE),
    I(MCC_CLEAR_DISPLAY, 0, 26),
    Task(TASK_SMS_CLASS_0_TEXT),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_SELECT, mcc_sms_class0_options),
    OnUserKey(K_INT, mcc_sms_class0_options),
    OnUserKey(K_END, mcc_sms_class0_exit),
    OnUserKey(K_BACK, mcc_sms_class0_exit),
    OnUserKey(K_BACK_SOFT, mcc_sms_class0_exit),
    Wait(0),
    Exit(),
};
// Clears the mark that mcc_sms_class_0_flag set when the message came. It leaves through
// mcc_sms_exit1 and not mcc_sms_exit, because the message may have come while a text was being
// written, and the full reset would clear that state.
SMS_SCRIPT(mcc_sms_class0_exit) = {I(MCC_FLAG, 0, 0, SMS_MMI_FLAG_CLASS0, 0), Transf(mcc_sms_exit1)};
// Leaving the options shows the message again. It is still pending, since only mcc_sms_class0_exit
// clears the mark.
SMS_SCRIPT(mcc_sms_class0_options) = {
    Menu(1, 2, TX_SMS_CLASS0_SAVE),
    Item(MCC_NAVIGSA, TX_SMS_CLASS0_SAVE, mcc_sms_class0_save),
    Item(MCC_NAVIGEA, TX_SMS_CLASS0_CUT, mcc_sms_class0_cut_number_list),
    Transf(mcc_sms_class_0_display),
};
// Both items lead to the same script, which tells them apart by the chosen line. The order of the
// items is therefore part of the logic: swapping them would save to the other store.
SMS_SCRIPT(mcc_sms_class0_save) = {
    Menu(2, 2, TX_SMS_SAVE_PHONE),
    Item(MCC_NAVIGSA, TX_SMS_SAVE_PHONE, mcc_sms_class0_save_mem_check),
    Item(MCC_NAVIGEA, TX_SMS_SAVE_SIM, mcc_sms_class0_save_mem_check),
    Transf(mcc_sms_class_0_display),
};
// The chosen line (0 phone memory, 1 SIM) and its room.
SMS_SCRIPT(mcc_sms_class0_save_mem_check) = {
    If(IF_SMS_CLASS0_ME_AVAILABLE, 0, mcc_sms_class0_me_full),
    If(IF_SMS_CLASS0_ME_AVAILABLE, 1, mcc_sms_class0_save_to_me),
    Transf(mcc_sms_class0_save_to),
};
// Back to the choice of store, where the SIM can be taken instead; the message stays pending.
SMS_SCRIPT(mcc_sms_class0_me_full) = {Report(TX_SMS_PHONE_FULL, REPORT_WARNING), Transf(mcc_sms_class0_save)};
// The road reaches mcc_sms_class0_exit, and with it the clearing of the pending mark, only after
// the SIM has accepted the message. A failed request leaves with the error report and the mark
// stays set.
SMS_SCRIPT(mcc_sms_class0_save_to) = {
    If(IF_SMS_SIM_FULL, 0, mcc_sms_class0_sim_full),
    Bsrp(BSRP_SMS_SAVE_MSG, SMS_SAVE_CLASS0, mcc_sms_err_retmenu1_with_ebuf),
    Report(TX_SMS_SAVED),
    Transf(mcc_sms_class0_exit),
};
SMS_SCRIPT(mcc_sms_class0_sim_full) = {Report(TX_SMS_SIM_FULL, REPORT_WARNING), Transf(mcc_sms_class0_save)};
// Phone memory: the kept indication written as a received message.
SMS_SCRIPT(mcc_sms_class0_save_to_me) = {
    Task(TASK_SMS_SAVE_CLASS0_MSG_T0_ME),
    If(IF_SMS_CLASS0_ME_NOT_SAVED, 1, mcc_sms_class0_me_error),
    Report(TX_SMS_SAVED),
    Transf(mcc_sms_class0_exit),
};
SMS_SCRIPT(mcc_sms_class0_me_error) = {Report(TX_SMS_ERROR, REPORT_ERROR), Transf(mcc_sms_class0_save)};

// ---------------------------------------------------------------- settings

SMS_SCRIPT(mcc_sms_menu_settings) = {
    Bsrp(BSRP_SMS_READ_PARAM_PROFILE_INFO, 0, mcc_sms_report_error_retmenu),
    Menu(2, 5, TX_SMS_CENTRE),
    Item(MCC_NAVIGSA, TX_SMS_CENTRE, mcc_sms_smsp_service_center),
    Item(MCC_NAVIGA, TX_SMS_VALIDITY, mcc_smsc_validity_period),
    Item(MCC_NAVIGA, TX_SMS_MSG_TYPES, mcc_smsp_menu_message_type),
    Item(MCC_NAVIGA, TX_SMS_REPLY_PATH, mcc_sms_reply_path),
    Item(MCC_NAVIGEA, TX_SMS_DELIVERY_REPORT, mcc_sms_delivery_report),
    RetMenu(1),
};
SMS_SCRIPT(mcc_sms_report_error_retmenu) = {Report(TX_SMS_ERROR, REPORT_ERROR), RetMenu(0)};

// The task with 0 brings the profile's centre into the editor, and with 1, in the next script,
// takes the edited number back. The old number is thus there to be changed, and leaving by a back
// key or END changes nothing.
SMS_SCRIPT(mcc_sms_smsp_service_center) = {
    Task(TASK_SMS_SERVICE_CENTER, 0),
    Edit(ED_SMS_NUMBER, EDIT_KEYS, TX_SMS_CENTRE),
    TakeKey(),
    OnKey(K_END, mcc_sms_exit),
    OnKey(K_BACK_SOFT, mcc_sms_retmenu1),
    OnKey(K_BACK, mcc_sms_retmenu1),
    Transf(mcc_sms_smsp_service_center_save),
};
SMS_SCRIPT(mcc_sms_smsp_service_center_save) = {
    Task(TASK_SMS_SERVICE_CENTER, 1),
    Transf(mcc_sms_update_activate_parameter),
};
// The profile written back, then made the working settings.
SMS_SCRIPT(mcc_sms_update_activate_parameter) = {
    Bsrp(BSRP_SMS_SAVE_PARAM, 0, mcc_sms_err_retmenu1_with_ebuf),
    Task(TASK_SMS_PROFILE_ACTIVATE),
    Transf(mcc_sms_parameters_saved),
};
SMS_SCRIPT(mcc_sms_parameters_saved) = {Report(TX_SMS_SAVED), RetMenu(0)};

// Each line carries the value that the condition is compared with, which is how the present
// setting is found among the five. All lines lead to the same script and hand it no value, so it
// goes by the chosen line: the order here must stay in step with the task that reads it.
SMS_SCRIPT(mcc_smsc_validity_period) = {
    SettingMenu(3, 5, TX_SMS_1H),
    SetItem(MCC_ENAVIGSA, IF_SMS_VALIDITY_PERIOD, SMS_VAL_PERIOD_1H, TX_SMS_1H, mcc_smsp_setup_validity_period),
    SetItem(MCC_ENAVIGA, IF_SMS_VALIDITY_PERIOD, SMS_VAL_PERIOD_6H, TX_SMS_6H, mcc_smsp_setup_validity_period),
    SetItem(MCC_ENAVIGA, IF_SMS_VALIDITY_PERIOD, SMS_VAL_PERIOD_24H, TX_SMS_24H, mcc_smsp_setup_validity_period),
    SetItem(MCC_ENAVIGA, IF_SMS_VALIDITY_PERIOD, SMS_VAL_PERIOD_1W, TX_SMS_1W, mcc_smsp_setup_validity_period),
    SetItem(MCC_ENAVIGEA, IF_SMS_VALIDITY_PERIOD, SMS_VAL_PERIOD_MAX, TX_SMS_MAXIMUM,
            mcc_smsp_setup_validity_period),
    RetMenu(1),
};
// The choice goes into the profile first; the shared script then saves the profile and makes it
// the working one. If the save fails, the activation is not reached.
SMS_SCRIPT(mcc_smsp_setup_validity_period) = {
    Task(TASK_SMS_SET_BY_MENU_IDX, SMS_SEL_VALID_PERIOD),
    Transf(mcc_sms_update_activate_parameter),
};
// The values are not line numbers (the second line is 34, the third 36), while the script behind
// the lines gets only the chosen line. A line added or moved here needs the same change in what
// SMS_SEL_SUBMIT_TYPE selects.
SMS_SCRIPT(mcc_smsp_menu_message_type) = {
    SettingMenu(3, 6, TX_SMS_TYPE_TEXT),
    SetItem(MCC_ENAVIGSA, IF_SMS_MESSAGE_TYPE, 0, TX_SMS_TYPE_TEXT, mcc_smsp_setup_message_type),
    SetItem(MCC_ENAVIGA, IF_SMS_MESSAGE_TYPE, 34, TX_SMS_TYPE_FAX, mcc_smsp_setup_message_type),
    SetItem(MCC_ENAVIGA, IF_SMS_MESSAGE_TYPE, 36, TX_SMS_TYPE_VOICE, mcc_smsp_setup_message_type),
    SetItem(MCC_ENAVIGA, IF_SMS_MESSAGE_TYPE, 37, TX_SMS_TYPE_ERMES, mcc_smsp_setup_message_type),
    SetItem(MCC_ENAVIGA, IF_SMS_MESSAGE_TYPE, 49, TX_SMS_TYPE_X400, mcc_smsp_setup_message_type),
    SetItem(MCC_ENAVIGEA, IF_SMS_MESSAGE_TYPE, 50, TX_SMS_TYPE_EMAIL, mcc_smsp_setup_message_type),
    RetMenu(1),
};
SMS_SCRIPT(mcc_smsp_setup_message_type) = {
    Task(TASK_SMS_SET_BY_MENU_IDX, SMS_SEL_SUBMIT_TYPE),
    Transf(mcc_sms_update_activate_parameter),
};
// The two lines have scripts of their own, each passing its value (0 or 1) to the task, so unlike
// the validity period the choice does not depend on the line's place.
SMS_SCRIPT(mcc_sms_reply_path) = {
    SettingMenu(3, 2, TX_SMS_OFF),
    SetItem(MCC_ENAVIGSA, IF_SMS_REPLY_PATH, 0, TX_SMS_OFF, mcc_sms_reply_path_off),
    SetItem(MCC_ENAVIGEA, IF_SMS_REPLY_PATH, 1, TX_SMS_ON, mcc_sms_reply_path_on),
    RetMenu(1),
};
// No request and no profile activation follow: this setting is set by the task alone, and the same
// holds for the delivery report below.
SMS_SCRIPT(mcc_sms_reply_path_on) = {Task(TASK_SMS_SET_RP, 1), Report(TX_SMS_SAVED), RetMenu(0)};
SMS_SCRIPT(mcc_sms_reply_path_off) = {Task(TASK_SMS_SET_RP, 0), Report(TX_SMS_SAVED), RetMenu(0)};
SMS_SCRIPT(mcc_sms_delivery_report) = {
    SettingMenu(3, 2, TX_SMS_OFF),
    SetItem(MCC_ENAVIGSA, IF_SMS_DELIVERY_REPORT, 0, TX_SMS_OFF, mcc_sms_delivery_repot_off),
    SetItem(MCC_ENAVIGEA, IF_SMS_DELIVERY_REPORT, 1, TX_SMS_ON, mcc_sms_delivery_repot_on),
    RetMenu(1),
};
SMS_SCRIPT(mcc_sms_delivery_repot_on) = {Task(TASK_SMS_SET_DR, 1), Report(TX_SMS_SAVED), RetMenu(0)};
SMS_SCRIPT(mcc_sms_delivery_repot_off) = {Task(TASK_SMS_SET_DR, 0), Report(TX_SMS_SAVED), RetMenu(0)};

// The memory status: used and total of the SIM and of phone memory.
SMS_SCRIPT(mcc_sms_msg_mem_stutus) = {
    Menu(2, 2, TX_SMS_SHORT_MESSAGES),
    Item(MCC_NAVIGSA, TX_SMS_SHORT_MESSAGES, mcc_sms_menu_memorystatus),
    Item(MCC_NAVIGEA, TX_SMS_MMS, mcc_mms_menu_memorystatus_init),
    RetMenu(1),
};
// A screen to look at only: select closes it just as the back keys do, and END leaves the module.
SMS_SCRIPT(mcc_sms_menu_memorystatus) = {
    Task(TASK_SMS_MEMSTATUS_VIEW),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_END, mcc_sms_exit),
    OnUserKey(K_BACK, mcc_sms_retmenu1),
    OnUserKey(K_BACK_SOFT, mcc_sms_retmenu1),
    OnUserKey(K_SELECT, mcc_sms_retmenu1),
    Wait(0),
    Exit(),
};

// ---------------------------------------------------------------- exits and errors

// END inside the module: the transient flags cleared, then out.
SMS_SCRIPT(mcc_sms_exit) = {Call(mcc_sms_reset), Exit()};
// Out of a screen an indication opened: nothing of the writing is touched.
SMS_SCRIPT(mcc_sms_exit1) = {Task(TASK_SMS_VIEW_FROM_IDLE_FLAG2, 0), Exit()};
SMS_SCRIPT(mcc_sms_retmenu1) = {RetMenu(0)};
// Stops the sending animation before the report, so that its frames are not drawn over it.
SMS_SCRIPT(mcc_sms_err_retmenu1) = {
    Animation(3, SMS_ANI_SENDING),
    Report(TX_SMS_ERROR, REPORT_ERROR),
    RetMenu(0),
};
// Shows the text held in the buffer instead of a fixed one. Saving, deleting, marking as read and
// the settings use it as well as sending, so the animation is stopped here for all of them rather
// than by each caller.
SMS_SCRIPT(mcc_sms_err_retmenu1_with_ebuf) = {
    Animation(3, SMS_ANI_SENDING),
    ReportBuffer(REPORT_ERROR),
    RetMenu(0),
};

// ---------------------------------------------------------------- indications

// A received message: its kind by where it was stored.
SMS_SCRIPT(mcc_sms_receive_msg_ind) = {
    Task(TASK_SMS_RESET_MSG_TYPE),
    Ip(IP_SMS_MSG_RECEIVE_IND),
    Task(TASK_SMS_SET_FLAG, SMS_FLAG_ALERT_IN_CALL, 0),
    Call(mcc_sms_ctrl_msg_icon),
    If(IF_SMS_STORED_MESSAGE_TYPE, SMS_STORED_CLASS0, mcc_sms_class_0_flag),
    If(IF_SMS_STORED_MESSAGE_TYPE, SMS_STORED_SIM_EXCEEDED, mcc_sms_set_sim_full),
    If(IF_SMS_STORED_MESSAGE_TYPE, SMS_STORED_MEM_EXCEEDED, mcc_sms_set_mem_full),
    Transf(mcc_sms_store_msg_normal),
};
// Nothing more until a chain is complete; a message that filled the SIM
// says so.
SMS_SCRIPT(mcc_sms_store_msg_normal) = {
    If(IF_SMS_CONCAT_RX_END, 0, mcc_sms_exit1),
    Task(TASK_SMS_UPDATE_LOOK_FLAG, 1),
    Task(TASK_SMS_ALERT, 2),
    IfCall(IF_SMS_CHECK_CARD_MEMORY_FULL, 1, mcc_sms_disp_card_memory_full_popup),
    Exit(),
};
// The message is not opened here; the flag marks it as pending until mcc_sms_class0_exit clears
// it. The icon is worked out once more after the flag is set, because the first time, in
// mcc_sms_receive_msg_ind, was before it.
SMS_SCRIPT(mcc_sms_class_0_flag) = {
    I(MCC_FLAG, 0, 1, SMS_MMI_FLAG_CLASS0, 0),
    Task(TASK_SMS_ALERT, 2),
    Call(mcc_sms_ctrl_msg_icon),
    Exit(),
};
// Unlike the normal road, this one and the next do not wait for a chain to be complete: a full
// store is reported at once, after the flags and the alert.
SMS_SCRIPT(mcc_sms_set_sim_full) = {
    Task(TASK_SMS_UPDATE_LOOK_FLAG, 1),
    Task(TASK_SMS_ALERT, 2),
    Report(TX_SMS_SIM_FULL, REPORT_WARNING),
    Exit(),
};
SMS_SCRIPT(mcc_sms_set_mem_full) = {
    Task(TASK_SMS_UPDATE_LOOK_FLAG, 1),
    Task(TASK_SMS_ALERT, 2),
    Report(TX_SMS_MEMORY_FULL, REPORT_WARNING),
    Exit(),
};
// The flags, then the envelope: flashing when SIM and phone memory are
// full, on with unread messages, else off.
SMS_SCRIPT(mcc_sms_ctrl_msg_icon) = {Task(TASK_SMS_UPDATE_LOOK_FLAG, 0), Task(TASK_SMS_CTRL_MSG_ICON), Return()};
// Adds nothing of its own: the indication is handled as any received message.
SMS_SCRIPT(mcc_sms_search_name_for_receive_msg) = {Transf(mcc_sms_receive_msg_ind)};
// The indication is taken in first, since the icon is worked out from the state it leaves.
SMS_SCRIPT(mcc_sms_services_ind) = {Call(mcc_sms_services_ind_ip), Call(mcc_sms_ctrl_msg_icon), Exit()};
// The PC connection's phone-memory store and media-folder requests,
// answered at once.
SMS_SCRIPT(mcc_sms_read_cmgr_req) = {Task(TASK_READ_CMGR), Return()};
// This and the request scripts below each run one task and open no screen. They end with Return
// where the message indications end with Exit.
SMS_SCRIPT(mcc_sms_exec_cmgr_req) = {Task(TASK_EXEC_CMGR), Return()};
SMS_SCRIPT(mcc_sms_exec_cmgw_req) = {Task(TASK_EXEC_CMGW), Return()};
SMS_SCRIPT(mcc_sms_exec_cmgd_req) = {Task(TASK_EXEC_CMGD), Return()};
SMS_SCRIPT(mcc_sms_read_fsif_req) = {Task(TASK_READ_FSIF), Return()};
SMS_SCRIPT(mcc_sms_read_fscd_req) = {Task(TASK_READ_FSCD), Return()};
SMS_SCRIPT(mcc_sms_exec_fscd_req) = {Task(TASK_EXEC_FSCD), Return()};
SMS_SCRIPT(mcc_sms_exec_fsci_req) = {Task(TASK_EXEC_FSCI), Return()};
SMS_SCRIPT(mcc_sms_exec_fsdi_req) = {Task(TASK_EXEC_FSDI), Return()};
SMS_SCRIPT(mcc_sms_exec_fsdl_req) = {Task(TASK_EXEC_FSDL), Return()};
SMS_SCRIPT(mcc_sms_exec_fsfe_req) = {Task(TASK_EXEC_FSFE), Return()};
SMS_SCRIPT(mcc_sms_exec_fsfr_req) = {Task(TASK_EXEC_FSFR), Return()};
SMS_SCRIPT(mcc_sms_exec_fsfw_req) = {Task(TASK_EXEC_FSFW), Return()};
SMS_SCRIPT(mcc_sms_exec_fssl_req) = {Task(TASK_EXEC_FSSL), Return()};

// The status message is processed before the icon, which has to show the state after it.
SMS_SCRIPT(mcc_sms_status_msg_list_ind) = {Ip(IP_SMS_STATUS_MSG), Call(mcc_sms_ctrl_msg_icon), Exit()};

// Voice mail waiting: at the SIM's start only the icon; a received
// indication sets the icon, flag-2 bit 16 and the voice-mail alert, or
// clears them when it resets the waiting state.
SMS_SCRIPT(mcc_sms_waiting_ind) = {
    Ip(IP_SMS_WAITING_IND),
    If(IF_SMS_WAITING_IND_INIT_STEP, 0, mcc_sms_waiting_ind_vmail_icon_on_off),
    Transf(mcc_sms_waiting_ind_receive_msg),
};
// Here 0 is the value for voice mail waiting and leads to the icon being set; anything else clears
// it. This road gives no alert, because the state is only read at the start and nothing new has
// come.
SMS_SCRIPT(mcc_sms_waiting_ind_vmail_icon_on_off) = {
    If(IF_SMS_VMAIL_WAITING, 0, mcc_sms_vmail_icon_on),
    Transf(mcc_sms_vmail_icon_off),
};
SMS_SCRIPT(mcc_sms_vmail_icon_on) = {Task(TASK_SMS_UPDATE_LOOK_FLAG, SMS_LOOK_VMAIL_ON), Exit()};
// The icon and the flag are set before the alert, so both are right by the time the user is
// called. The alert is 4 here, where received messages use 2.
SMS_SCRIPT(mcc_sms_vmail_icon_on_receive_msg) = {
    Call(mcc_sms_set_vmail_waiting_ind),
    Task(TASK_SMS_ALERT, 4),
    Exit(),
};
// Clears the flag-2 bit together with the icon, so the two do not disagree. It serves both the
// state at the start and a received indication that resets the waiting.
SMS_SCRIPT(mcc_sms_vmail_icon_off) = {
    Task(TASK_SMS_UPDATE_LOOK_FLAG, SMS_LOOK_VMAIL_OFF),
    I(MCC_2ND_FLAG, 0, 0, 1, 0),
    Exit(),
};
