// The phonebook's entry screens: the menu, the name list and its search,
// the SIM entry's view and options (edit, delete), calling an entry, and
// the way back to the module that opened the phonebook.
#include "dir9flow.h"
#include "sec.h"

using namespace dirflow;

extern const t_mcc mcc_smpb_me_dsp_scroll_field[], mcc_smpb_me_dsp_scroll_keys[],
    mcc_smpb_search_inputed_name_valid[], mcc_smpb_phone_read_again[], mcc_smpb_sim_read_again[],
    mcc_dir_sim_only_input_new_valid[], mcc_dir_flash_only_input_new_valid[], mcc_smpb_scroll_from_first_name_list[],
    mcc_smpb_scroll_from_last_name_list[], mcc_dir_flash_only_new[], mcc_dir_sim_only_new[],
    mcc_dir_read_until_last_pos[], mcc_smpb_me_redisplay_bg[], mcc_dir_sim_only_read[], mcc_dir_flash_only_read[],
    mcc_smpb_scroll_reverse[], mcc_scroll_reverse_return[], mcc_dir_return[];
extern const t_mcc mcc_dir_code_information[], mcc_dir_mms_pick[], mcc_dir_in_mms_retmenu[], mcc_dir_in_mms_exit[];
// A message's cut e-mail address going into a chosen card (dir9sms.cpp).
extern const t_mcc mcc_dir_cut_email_pick[], mcc_dir_in_cut_email_retmenu[], mcc_dir_in_cut_email_exit[];
namespace {
enum : u16 { IF_MMS_PICK = 108, IF_CUT_EMAIL_PICK = 151 };
}  // namespace

// ---------------------------------------------------------------- opening

DIR_SCRIPT(mcc_dir_set_main_menu_script) = {
    If(IF_FDN_ON, 0, mcc_dir_set_type_fdn),
    Transf(mcc_dir_set_type_adn),
};
// The service-number list decides whether the menu has its item.
DIR_SCRIPT(mcc_dir_set_type_adn) = {
    Task(T_LIST_TYPE, DIR_LIST_SDN),
    Bsrp(RQ_STATUS, 0, mcc_dir_adn_main_menu_not_sdn),
    If(IF_NO_SDN, 0, mcc_dir_adn_main_menu_not_sdn),
    Task(T_LIST_TYPE, DIR_LIST_ADN),
    Transf(mcc_dir_adn_main_menu),
};
DIR_SCRIPT(mcc_dir_set_type_fdn) = {
    Task(T_LIST_TYPE, DIR_LIST_SDN),
    Bsrp(RQ_STATUS, 0, mcc_dir_fdn_main_menu_not_sdn),
    Transf(mcc_dir_fdn_main_menu_not_sdn),
};
DIR_SCRIPT(mcc_dir_set_type_adn_return) = {Task(T_LIST_TYPE, DIR_LIST_ADN), Return()};
DIR_SCRIPT(mcc_dir_set_type_fdn_return) = {Task(T_LIST_TYPE, DIR_LIST_FDN), Return()};

DIR_SCRIPT(mcc_dir_adn_main_menu) = {
    Task(T_IDLE_SAVE_MODE, 0),
    Task(T_MENU_ADDNEW, 0),
    Menu(1, 8, TX_FIND_NAME),
    Item(MCC_NAVIGSA, TX_FIND_NAME, mcc_dir_total_search_name_script),
    Item(MCC_NAVIGA, TX_FDN_LIST, mcc_dir_total_search_name_for_FDN),
    Item(MCC_NAVIGA, TX_ADD_ENTRY, mcc_dir_total_before_menu_add_new_path),
    Item(MCC_NAVIGA, TX_SPEED_DIAL, mcc_dir_speed_dial_chk_privacy),
    Item(MCC_NAVIGA, TX_INFORMATION, mcc_dir_code_information),
    Item(MCC_NAVIGA, TX_OWN_NUMBER, mcc_dir_set_type_ownnb),
    Item(MCC_NAVIGA, TX_MANAGEMENT, mcc_dir_mgn),
    Item(MCC_NAVIGEA, TX_SERVICE_DIR, mcc_dir_set_type_sdn),
    Transf(mcc_dir_exit),
};
// Without the service directory; the list is ADN again.
DIR_SCRIPT(mcc_dir_adn_main_menu_not_sdn) = {
    Task(T_LIST_TYPE, DIR_LIST_ADN),
    Task(T_IDLE_SAVE_MODE, 0),
    Task(T_MENU_ADDNEW, 0),
    Menu(1, 7, TX_FIND_NAME),
    Item(MCC_NAVIGSA, TX_FIND_NAME, mcc_dir_total_search_name_script),
    Item(MCC_NAVIGA, TX_FDN_LIST, mcc_dir_total_search_name_for_FDN_check),
    Item(MCC_NAVIGA, TX_ADD_ENTRY, mcc_dir_total_before_menu_add_new_path),
    Item(MCC_NAVIGA, TX_SPEED_DIAL, mcc_dir_speed_dial_chk_privacy),
    Item(MCC_NAVIGA, TX_INFORMATION, mcc_dir_code_information),
    Item(MCC_NAVIGA, TX_OWN_NUMBER, mcc_dir_set_type_ownnb),
    Item(MCC_NAVIGEA, TX_MANAGEMENT, mcc_dir_mgn),
    Transf(mcc_dir_exit),
};
DIR_SCRIPT(mcc_dir_fdn_main_menu_not_sdn) = {
    Task(T_LIST_TYPE, DIR_LIST_FDN),
    Task(T_IDLE_SAVE_MODE, 0),
    Task(T_MENU_ADDNEW, 0),
    Menu(1, 7, TX_FIND_NAME),
    Item(MCC_NAVIGSA, TX_FIND_NAME, mcc_dir_total_search_name_script),
    Item(MCC_NAVIGA, TX_FDN_LIST, mcc_dir_total_search_name_for_FDN),
    Item(MCC_NAVIGA, TX_ADD_ENTRY, mcc_dir_total_before_menu_add_new_path),
    Item(MCC_NAVIGA, TX_SPEED_DIAL, mcc_dir_speed_dial_chk_privacy),
    Item(MCC_NAVIGA, TX_INFORMATION, mcc_dir_code_information),
    Item(MCC_NAVIGA, TX_OWN_NUMBER, mcc_dir_set_type_ownnb),
    Item(MCC_NAVIGEA, TX_MANAGEMENT, mcc_dir_mgn_fdn),
    Transf(mcc_dir_exit),
};

// ---------------------------------------------------------------- reports

DIR_SCRIPT(mcc_dir_display_list_empty) = {Report(TX_NO_ENTRY, REPORT_WARNING), Transf(mcc_dir_branch_retmenu)};
DIR_SCRIPT(mcc_dir_not_init_error) = {Report(TX_INITIALIZING, REPORT_WARNING), Transf(mcc_dir_branch_retmenu)};
DIR_SCRIPT(mcc_dir_general_error) = {ReportBuffer(REPORT_ERROR), Transf(mcc_dir_retmenu1)};
DIR_SCRIPT(mcc_dir_fdn_not_allowed) = {Report(TX_NOT_ALLOWED, REPORT_WARNING), Transf(mcc_dir_retmenu1)};

// ---------------------------------------------------------------- back to the opener

// Most openers' screens are not built here (but the infrared module's and
// call forwarding's); their pick ends in one level back and the end key
// leaves.
DIR_SCRIPT(mcc_dir_branch_retmenu) = {
    If(IF_IRDA_PICK, 0, mcc_dir_in_irda_exit),
    If(IF_SMS_PICK, 0, mcc_dir_in_sms_retmenu),
    If(IF_SMS_INSERT_PICK, 0, mcc_sms_insert_phonebook_retmenu),
    If(IF_DTMF_PICK, 0, mcc_dir_in_dtmf_retmenu),
    If(IF_MMS_PICK, 0, mcc_dir_in_mms_retmenu),
    If(IF_CF_PICK, 0, mcc_dir_in_cf_retmenu),
    If(IF_VMS_PICK, 0, mcc_dir_in_vms_retmenu),
    If(IF_SD_PICK, 0, mcc_dir_in_sd_retmenu),
    If(IF_CUT_EMAIL_PICK, 0, mcc_dir_in_cut_email_retmenu),
    Task(T_SEARCH_START, 0),
    Transf(mcc_dir_retmenu1),
};
DIR_SCRIPT(mcc_dir_branch_exit) = {
    If(IF_IRDA_PICK, 0, mcc_dir_in_irda_exit),
    If(IF_SMS_PICK, 0, mcc_dir_in_sms_exit),
    If(IF_SMS_INSERT_PICK, 0, mcc_sms_insert_phonebook_retmenu),
    If(IF_DTMF_PICK, 0, mcc_dir_in_dtmf_exit),
    If(IF_MMS_PICK, 0, mcc_dir_in_mms_exit),
    If(IF_CF_PICK, 0, mcc_dir_in_cf_exit),
    If(IF_VMS_PICK, 0, mcc_dir_in_vms_exit),
    If(IF_SD_PICK, 0, mcc_dir_in_sd_exit),
    If(IF_CUT_EMAIL_PICK, 0, mcc_dir_in_cut_email_exit),
    Task(T_SEARCH_START, 0),
    Transf(mcc_dir_exit),
};

// ---------------------------------------------------------------- find a name

DIR_SCRIPT(mcc_dir_total_search_name_script) = {
    Task(T_ADDNEW_FLAG, 0),
    If(IF_SMS_PICK, 0, mcc_dir_search_phonebook_for_msg),
    If(IF_FDN_ON, 0, mcc_dir_fdn_not_allowed),
    IfPrivacyCall(mcc_dir_privacy_password),
    Task(T_LIST_TYPE, DIR_LIST_ADN),
    I(MCC_EBUF, 0),
    Transf(mcc_smpb_search_name),
};
DIR_SCRIPT(mcc_dir_privacy_password) = {Call(mcc_sec_phone_password_entry), Return()};
// A message recipient is picked from the list of the dialling mode.
DIR_SCRIPT(mcc_dir_search_phonebook_for_msg) = {
    IfCall(IF_FDN_ON, 0, mcc_dir_set_type_fdn_return),
    IfCall(IF_FDN_OFF, 0, mcc_dir_set_type_adn_return),
    I(MCC_EBUF, 0),
    Transf(mcc_smpb_search_name),
};
DIR_SCRIPT(mcc_dir_total_search_name_for_FDN_check) = {
    IfOf(SG_SEC, SEC_IF_FDN_SUPPORTED, 0, mcc_dir_total_search_name_for_FDN),
    Report(TX_NO_ENTRY, REPORT_WARNING),
    Transf(mcc_dir_retmenu1),
};
DIR_SCRIPT(mcc_dir_total_search_name_for_FDN) = {
    Task(T_ADDNEW_FLAG, 0),
    Task(T_LIST_TYPE, DIR_LIST_FDN),
    I(MCC_EBUF, 0),
    Transf(mcc_smpb_search_name),
};

DIR_SCRIPT(mcc_smpb_search_name) = {
    TaskOf(SG_SET, SET_TASK_PRIVACY_SEEN, 32),
    Bsrp(RQ_STATUS, 0, mcc_dir_not_init_error),
    Bsrp(RQ_CARD_STATUS, 5, mcc_dir_not_init_error),
    Call(mcc_dir_total_search_init_new),
    Task(T_SEARCH_START, 0),
    If(IF_BOTH_EMPTY, 0, mcc_dir_display_list_empty),
    If(IF_SIM_EMPTY, 1, mcc_dir_flash_only),
    If(IF_CARDS_EMPTY, 1, mcc_dir_sim_only),
    IfCall(IF_ONE_CARD, 0, mcc_read_flash_order),
    IfCall(IF_ONE_SIM, 0, mcc_read_sim_order),
    Task(T_SEARCH_TEXT_BACK),
    Transf(mcc_smpb_search_name_list),
};
DIR_SCRIPT(mcc_dir_total_search_init_new) = {
    Task(T_SEARCH_INIT), Task(T_LIST_FRAME), Task(T_SEARCH_TEXT_KEEP), Return(),
};
DIR_SCRIPT(mcc_dir_search_init) = {Task(T_SEARCH_INIT), Return()};
// Where a single card or a single SIM entry stands among the other store.
DIR_SCRIPT(mcc_read_flash_order) = {
    Bsrp(RQ_CARD_BY_NAME, 5, mcc_dir_return),
    Task(T_CARD_NAME_TO_EBUF),
    Bsrp(RQ_SIM_READ, 13, mcc_dir_return),
    Task(T_SIM_ORDER_COUNT),
    Return(),
};
DIR_SCRIPT(mcc_read_sim_order) = {
    Bsrp(RQ_SIM_SEARCH, 0, mcc_dir_return),
    Task(T_SIM_NAME_TO_EBUF),
    Bsrp(RQ_CARD_READ, 13, mcc_dir_return),
    Task(T_FLASH_ORDER_COUNT),
    Return(),
};
DIR_SCRIPT(mcc_dir_flash_only) = {
    Bsrp(RQ_CARD_BY_NAME, 5, mcc_dir_general_error),
    Task(T_WINDOW_BY_EDIT), Task(T_WINDOW_SIZE),
    Transf(mcc_read_record_smpb),
};
DIR_SCRIPT(mcc_dir_sim_only) = {
    Bsrp(RQ_SIM_SEARCH, 0, mcc_dir_general_error),
    Task(T_WINDOW_BY_EDIT), Task(T_WINDOW_SIZE),
    Transf(mcc_read_record_smpb),
};

DIR_SCRIPT(mcc_smpb_search_name_list) = {
    Task(T_INPUT_EDIT_ID, 0),
    IfCall(IF_EBUF_EMPTY, 0, mcc_dir_search_init),
    If(IF_SIM_EMPTY, 1, mcc_dir_flash_only),
    If(IF_CARDS_EMPTY, 1, mcc_dir_sim_only),
    Bsrp(RQ_SIM_SEARCH, 0, mcc_dir_general_error),
    Bsrp(RQ_CARD_BY_NAME, 5, mcc_dir_general_error),
    Task(T_WINDOW_BY_EDIT), Task(T_WINDOW_SIZE),
    Transf(mcc_read_record_smpb),
};
// The window's rows below the first, one read each, until it is full.
DIR_SCRIPT(mcc_read_record_smpb) = {
    If(IF_ROWS_READ, 0, mcc_dir_list_screen),
    Call(mcc_dir_read_one),
    Task(T_ROWS_LEFT_DOWN),
    Transf(mcc_read_record_smpb),
};
// The row is chosen also when no cursor moved: the other store's pending
// candidate comes next.
DIR_SCRIPT(mcc_dir_read_one) = {
    Task(T_NEXT_ROW), Task(T_READ_NEXT),
    IfCall(IF_SIM_ROW_NEXT, 0, mcc_dir_sim_only_read),
    IfCall(IF_CARD_ROW_NEXT, 0, mcc_dir_flash_only_read),
    Task(T_CHOOSE_ROW),
    Return(),
};
DIR_SCRIPT(mcc_dir_sim_read) = {Bsrp(RQ_SIM_READ, 0, mcc_dir_return), Task(T_CHOOSE_ROW), Return()};
DIR_SCRIPT(mcc_dir_flash_read) = {Bsrp(RQ_CARD_READ, 5, mcc_dir_return), Task(T_CHOOSE_ROW), Return()};
DIR_SCRIPT(mcc_dir_list_screen) = {
    If(IF_SEARCH_START, 1, mcc_smpb_me_dsp_scroll_continue),
    Transf(mcc_smpb_me_dsp_scroll),
};

// The list: the rows and an edit field for the beginning of a name.
DIR_SCRIPT(mcc_smpb_me_dsp_scroll) = {
    Task(T_SCROLL_OR_VIEW, 0),
    Task(T_INPUT_EDIT_ID, 0),
    Transf(mcc_smpb_me_dsp_scroll_continue),
};
DIR_SCRIPT(mcc_smpb_me_dsp_scroll_continue) = {
    Call(mcc_display_smpb_entry),
    Task(T_SEARCH_START, 1),
    I(MCC_EBUF, 1),  // the typed text goes to the first line
    If(IF_LIST_FIELD_OPEN, 0, mcc_smpb_me_dsp_scroll_field),
    Edit(ED_PBSEARCH, LIST_KEYS, TX_ENTER_NAME),
    Transf(mcc_smpb_me_dsp_scroll_keys),
};
// After a typed search the field's editor goes on (a letter still being
// tapped stays in it).
DIR_SCRIPT(mcc_smpb_me_dsp_scroll_field) = {
    I(MCC_EDIT_CURRENT),
    Transf(mcc_smpb_me_dsp_scroll_keys),
};
DIR_SCRIPT(mcc_smpb_me_dsp_scroll_keys) = {
    Ip(IP_LIST_INPUT),
    If(IF_LIST_TYPED, 0, mcc_smpb_search_inputed_name_list),
    TakeKey(),
    OnKey(K_END, mcc_dir_branch_exit),
    OnKey(K_BACK_HELD, mcc_dir_branch_retmenu),
    OnKey(K_SELECT, mcc_before_view),
    OnKey(K_INT, mcc_before_view),
    OnKey(K_BACK_SOFT, mcc_smpb_search_name_input),
    OnKey(K_UP, mcc_smpb_scroll_up_new),
    OnKey(K_VOL_UP, mcc_smpb_scroll_up_new),
    OnKey(K_DOWN, mcc_smpb_scroll_down_new),
    OnKey(K_VOL_DOWN, mcc_smpb_scroll_down_new),
    OnKey(K_SEND, mcc_dir_before_send_call),
    Transf(mcc_smpb_me_dsp_scroll_continue),
};
DIR_SCRIPT(mcc_display_smpb_entry) = {Task(T_DRAW_LIST), Return()};

// A name typed in its own editor searches again from the start.
DIR_SCRIPT(mcc_smpb_search_name_input) = {
    Edit(ED_NAME_SEARCH, EDIT_KEYS, TX_ENTER_NAME),
    TakeKey(),
    OnKey(K_END, mcc_dir_branch_exit),
    OnKey(K_BACK_HELD, mcc_dir_branch_retmenu),
    OnKey(K_BACK_SOFT, mcc_smpb_me_dsp_scroll_continue),
    Transf(mcc_smpb_search_name),
};

// Typing: the first name not below the text becomes current: on its line
// when the window shows it, the window from the first name or over the
// last names when it is among them, else the window restarts at it. A
// result after every entry of the other store is read again with that
// store's cursor at its end.
DIR_SCRIPT(mcc_smpb_search_inputed_name_list) = {
    If(IF_EBUF_EMPTY, 0, mcc_smpb_search_name_list),
    Task(T_INPUT_EDIT_ID, 1),
    If(IF_SIM_EMPTY, 1, mcc_dir_flash_only_input_new),
    If(IF_CARDS_EMPTY, 1, mcc_dir_sim_only_input_new),
    Bsrp(RQ_SIM_SEARCH, 0, mcc_dir_general_error),
    Bsrp(RQ_CARD_BY_NAME, 5, mcc_dir_general_error),
    If(IF_INPUT_VALID, 0, mcc_smpb_search_inputed_name_valid),
    Task(T_READ_NEXT),
    Task(T_INPUT_READ_ID, 1),
    IfCall(IF_RESULT_IS_SIM, 0, mcc_smpb_phone_read_again),
    IfCall(IF_RESULT_IS_CARD, 0, mcc_smpb_sim_read_again),
    Task(T_SLOT_ROW),
    Transf(mcc_smpb_search_inputed_name_invalid),
};
DIR_SCRIPT(mcc_smpb_sim_read_again) = {Bsrp(RQ_SIM_READ, 0, mcc_dir_return), Return()};
DIR_SCRIPT(mcc_smpb_phone_read_again) = {Bsrp(RQ_CARD_READ, 5, mcc_dir_return), Return()};
DIR_SCRIPT(mcc_dir_sim_only_input_new) = {
    Bsrp(RQ_SIM_SEARCH, 0, mcc_dir_general_error),
    Transf(mcc_dir_sim_only_input_new_valid),
};
DIR_SCRIPT(mcc_dir_flash_only_input_new) = {
    Bsrp(RQ_CARD_BY_NAME, 5, mcc_dir_general_error),
    Transf(mcc_dir_flash_only_input_new_valid),
};
// One store: its cursor places the result, nothing is turned.
DIR_SCRIPT(mcc_dir_sim_only_input_new_valid) = {
    If(IF_INPUT_VALID, 0, mcc_smpb_search_inputed_name_valid),
    Transf(mcc_smpb_search_inputed_name_invalid),
};
DIR_SCRIPT(mcc_dir_flash_only_input_new_valid) = {
    If(IF_INPUT_VALID, 0, mcc_smpb_search_inputed_name_valid),
    Transf(mcc_smpb_search_inputed_name_invalid),
};
DIR_SCRIPT(mcc_smpb_search_inputed_name_valid) = {
    If(IF_INPUT_SHOWN, 0, mcc_smpb_me_dsp_scroll_continue),
    If(IF_INPUT_FROM_FIRST, 0, mcc_smpb_scroll_from_first_name_list),
    If(IF_INPUT_FROM_LAST, 0, mcc_smpb_scroll_from_last_name_list),
    Task(T_WINDOW_SIZE),
    Transf(mcc_read_record_smpb),
};
DIR_SCRIPT(mcc_smpb_search_inputed_name_invalid) = {
    Task(T_SELECT_BY_READ),
    If(IF_READ_SHOWN, 0, mcc_smpb_me_dsp_scroll_continue),
    Task(T_WINDOW_SIZE),
    Transf(mcc_read_record_smpb),
};

// The window from the first name, the cursor on the result's line; the
// typed text is kept for the field.
DIR_SCRIPT(mcc_smpb_scroll_from_first_name_list) = {
    Task(T_SEARCH_TEXT_KEEP),
    I(MCC_EBUF, 0),
    Task(T_SEARCH_INIT),
    If(IF_SIM_EMPTY, 1, mcc_dir_flash_only_new),
    If(IF_CARDS_EMPTY, 1, mcc_dir_sim_only_new),
    Bsrp(RQ_SIM_SEARCH, 0, mcc_dir_general_error),
    Bsrp(RQ_CARD_BY_NAME, 5, mcc_dir_general_error),
    Task(T_WINDOW_BY_EDIT), Task(T_WINDOW_SIZE),
    Transf(mcc_dir_read_until_last_pos),
};
DIR_SCRIPT(mcc_dir_sim_only_new) = {
    Bsrp(RQ_SIM_SEARCH, 0, mcc_dir_general_error),
    Task(T_WINDOW_BY_EDIT), Task(T_WINDOW_SIZE),
    Transf(mcc_dir_read_until_last_pos),
};
DIR_SCRIPT(mcc_dir_flash_only_new) = {
    Bsrp(RQ_CARD_BY_NAME, 5, mcc_dir_general_error),
    Task(T_WINDOW_BY_EDIT), Task(T_WINDOW_SIZE),
    Transf(mcc_dir_read_until_last_pos),
};
DIR_SCRIPT(mcc_dir_read_until_last_pos) = {
    If(IF_ROWS_READ, 0, mcc_smpb_me_redisplay_bg),
    Call(mcc_dir_read_one),
    Task(T_ROWS_LEFT_DOWN),
    Transf(mcc_dir_read_until_last_pos),
};
DIR_SCRIPT(mcc_smpb_me_redisplay_bg) = {
    Task(T_INPUT_LINE),
    Task(T_SEARCH_TEXT_BACK),
    Transf(mcc_smpb_me_dsp_scroll_continue),
};

// The last three names: the last entry read, the two before it read
// upward, the lines put in list order, the cursor on the result's line.
DIR_SCRIPT(mcc_smpb_scroll_from_last_name_list) = {
    Task(T_WINDOW_AT_LAST),
    Task(T_READ_NEXT),
    IfCall(IF_SIM_EMPTY, 0, mcc_dir_sim_only_read),
    IfCall(IF_CARDS_EMPTY, 0, mcc_dir_flash_only_read),
    Task(T_CHOOSE_ROW),
    Task(T_WINDOW_SIZE),
    Transf(mcc_smpb_scroll_reverse),
};
DIR_SCRIPT(mcc_dir_sim_only_read) = {Bsrp(RQ_SIM_READ, 0, mcc_dir_return), Return()};
DIR_SCRIPT(mcc_dir_flash_only_read) = {Bsrp(RQ_CARD_READ, 5, mcc_dir_return), Return()};
DIR_SCRIPT(mcc_smpb_scroll_reverse) = {
    If(IF_ROWS_READ, 0, mcc_scroll_reverse_return),
    Task(T_NEXT_ROW), Task(T_READ_NEXT),
    IfCall(IF_SIM_ROW_PREV, 0, mcc_dir_sim_only_read),
    IfCall(IF_CARD_ROW_PREV, 0, mcc_dir_flash_only_read),
    Task(T_CHOOSE_ROW),
    Task(T_ROWS_LEFT_DOWN),
    Transf(mcc_smpb_scroll_reverse),
};
DIR_SCRIPT(mcc_scroll_reverse_return) = {
    Task(T_WINDOW_IN_ORDER),
    Task(T_INPUT_LINE),
    Transf(mcc_smpb_me_dsp_scroll_continue),
};
// Back from a view: the list searched again for the entry's name.
DIR_SCRIPT(mcc_smpb_search_inputed_name_list_from_view) = {
    Task(T_VIEW_TO_SCROLL),
    If(IF_RESULT_IS_CARD, 0, mcc_dir_list_from_card_view),
    Task(T_SIM_NAME_TO_EBUF),
    Transf(mcc_smpb_search_name_list),
};
DIR_SCRIPT(mcc_dir_list_from_card_view) = {Task(T_CARD_NAME_TO_EBUF), Transf(mcc_smpb_search_name_list)};

// ---------------------------------------------------------------- scrolling

// The scroll step moves the cursor and says which store's row to read.
DIR_SCRIPT(mcc_smpb_scroll_up_new) = {
    Task(T_STOP_LIST_TIMER),
    Task(T_SCROLL_UP),
    Task(T_READ_NEXT),
    IfCall(IF_SIM_ROW_PREV, 0, mcc_dir_sim_read),
    IfCall(IF_CARD_ROW_PREV, 0, mcc_dir_flash_read),
    Transf(mcc_smpb_me_dsp_scroll_continue),
};
DIR_SCRIPT(mcc_smpb_scroll_down_new) = {
    Task(T_STOP_LIST_TIMER),
    Task(T_SCROLL_DOWN),
    Task(T_READ_NEXT),
    IfCall(IF_SIM_ROW_NEXT, 0, mcc_dir_sim_read),
    IfCall(IF_CARD_ROW_NEXT, 0, mcc_dir_flash_read),
    Transf(mcc_smpb_me_dsp_scroll_continue),
};

// ---------------------------------------------------------------- view

DIR_SCRIPT(mcc_before_view) = {
    Task(T_SEARCH_START, 0),
    Task(T_SCROLL_TO_VIEW),
    If(IF_IRDA_PICK, 0, mcc_dir_irda_pick),
    If(IF_SMS_PICK, 0, mcc_dir_sms_pick),
    If(IF_SMS_INSERT_PICK, 0, mcc_dir_sms_insert_pick),
    If(IF_DTMF_PICK, 0, mcc_dir_dtmf_pick),
    If(IF_MMS_PICK, 0, mcc_dir_mms_pick),
    If(IF_CF_PICK, 0, mcc_dir_cf_pick),
    If(IF_VMS_PICK, 0, mcc_dir_vms_pick),
    If(IF_SD_PICK, 0, mcc_dir_sd_pick),
    If(IF_CUT_EMAIL_PICK, 0, mcc_dir_cut_email_pick),
    If(IF_LINE_IS_SIM, 0, mcc_dir_sim_before_view),
    If(IF_LINE_IS_CARD, 0, mcc_dir_phone_before_view),
    Transf(mcc_smpb_me_dsp_scroll_continue),
};
DIR_SCRIPT(mcc_dir_sim_before_view) = {
    Bsrp(RQ_SIM_READ, 3, mcc_dir_general_error),
    Transf(mcc_dir_total_search_name_view),
};
DIR_SCRIPT(mcc_dir_phone_before_view) = {
    Task(T_SCROLL_FLAGS_OFF),
    Bsrp(RQ_CARD_READ, 5, mcc_dir_general_error),
    Transf(mcc_dir_total_search_name_view),
};
extern const t_mcc mcc_dir_phone_view[], mcc_dir_sim_view_option_copy_sim2phone[];
DIR_SCRIPT(mcc_dir_total_search_name_view) = {
    If(IF_RESULT_IS_CARD, 0, mcc_dir_phone_view),
    Transf(mcc_dir_sim_record_view),
};
DIR_SCRIPT(mcc_dir_sim_record_view) = {
    Task(T_DRAW_SIM_VIEW), Task(T_DRAW_SIM_NUMBER), Task(T_DRAW_SIM_LOCATION),
    I(MCC_GETKEY, 0, 0, VIEW_KEYS),
    TakeKey(),
    OnKey(K_END, mcc_dir_branch_exit),
    OnKey(K_SELECT, mcc_dir_sim_view_option),
    OnKey(K_INT, mcc_dir_sim_view_option),
    OnKey(K_SEND, mcc_dir_initiate_call),
    OnKey(K_EAR, mcc_dir_initiate_call),
    OnKey(K_BACK_SOFT, mcc_smpb_search_inputed_name_list_from_view),
    OnKey(K_BACK, mcc_smpb_search_inputed_name_list_from_view),
    OnKey(K_BACK_HELD, mcc_smpb_search_inputed_name_list_from_view),
    Transf(mcc_dir_sim_record_view),
};

// ---------------------------------------------------------------- direct access

// A location typed in the dial screen ("5#" in the edit buffer): the
// list of the dialling mode's entry at that location, then its
// neighbours by up and down; select or send calls it. The SIM access
// module's condition reports a card that is out.
extern const t_mcc mcc_dir_adc_disp_name[], mcc_dir_adc_scroll_up[], mcc_dir_adc_scroll_down[],
    mcc_dir_adc_failed[];
enum : u16 { ACC_IF_FAILURE = 10, ACC_SIM_OUT = 3, T_STEP_LOCATION = 137, IF_READ_OK = 3 };
enum : u16 { RQ_BY_LOCATION = 2, RQ_PREVIOUS_USED = 10, RQ_NEXT_USED = 11 };
DIR_SCRIPT(mcc_dir_adc) = {
    IfCall(IF_FDN_ON, 0, mcc_dir_set_type_fdn_return),
    IfCall(IF_FDN_OFF, 0, mcc_dir_set_type_adn_return),
    IfOf(SG_ACC, ACC_IF_FAILURE, ACC_SIM_OUT, mcc_dir_exit),
    Bsrp(RQ_STATUS, 0, mcc_dir_general_error),
    Bsrp(RQ_SIM_READ, RQ_BY_LOCATION, mcc_dir_adc_failed),
    If(IF_READ_OK, 0, mcc_dir_adc_disp_name),
    Transf(mcc_dir_adc_failed),
};
DIR_SCRIPT(mcc_dir_adc_failed) = {Report(TX_EMPTY_ENTRY, REPORT_WARNING), I(MCC_EBUF, 0), Transf(mcc_dir_exit)};
DIR_SCRIPT(mcc_dir_adc_disp_name) = {
    Task(T_DRAW_SIM_VIEW), Task(T_DRAW_SIM_NUMBER), Task(T_DRAW_SIM_LOCATION),
    I(MCC_GETKEY, 0, 0, VIEW_KEYS | F_UP | F_DOWN),
    TakeKey(),
    OnKey(K_UP, mcc_dir_adc_scroll_up),
    OnKey(K_DOWN, mcc_dir_adc_scroll_down),
    OnKey(K_SEND, mcc_dir_initiate_call),
    OnKey(K_EAR, mcc_dir_initiate_call),
    OnKey(K_SELECT, mcc_dir_initiate_call),
    OnKey(K_INT, mcc_dir_initiate_call),
    Transf(mcc_dir_exit),
};
DIR_SCRIPT(mcc_dir_adc_scroll_up) = {
    Task(T_STEP_LOCATION, 1),
    Bsrp(RQ_SIM_READ, RQ_PREVIOUS_USED, mcc_dir_adc_failed),
    Transf(mcc_dir_adc_disp_name),
};
DIR_SCRIPT(mcc_dir_adc_scroll_down) = {
    Task(T_STEP_LOCATION, 0),
    Bsrp(RQ_SIM_READ, RQ_NEXT_USED, mcc_dir_adc_failed),
    Transf(mcc_dir_adc_disp_name),
};

// ---------------------------------------------------------------- calling

// The number goes to the call module in the edit buffer's first line.
// The opener's flags are cleared before the call's origin is marked: the
// call module reads it (a call from an entry is logged with the entry's
// name, not searched again).
DIR_SCRIPT(mcc_dir_initiate_call) = {
    Task(T_FLAGS_OFF),
    Task(T_CALLRECORD_OFF),
    Task(T_ADDNEW_FLAG, 0),
    Task(T_CALL_ORIGIN, 1, 0),
    Task(T_NUMBER_TO_EBUF),
    Transf(mcc_call_mo_setup),
};
// In a pick, send picks as select does.
DIR_SCRIPT(mcc_dir_before_send_call) = {
    If(IF_IRDA_PICK, 0, mcc_before_view),
    If(IF_SMS_PICK, 0, mcc_before_view),
    If(IF_SMS_INSERT_PICK, 0, mcc_before_view),
    If(IF_DTMF_PICK, 0, mcc_before_view),
    If(IF_MMS_PICK, 0, mcc_before_view),
    If(IF_CF_PICK, 0, mcc_before_view),
    If(IF_VMS_PICK, 0, mcc_before_view),
    If(IF_SD_PICK, 0, mcc_before_view),
    Task(T_SEARCH_START, 0),
    Task(T_SCROLL_TO_VIEW),
    If(IF_LINE_IS_SIM, 0, mcc_dir_read_sim_before_send_call),
    If(IF_LINE_IS_CARD, 0, mcc_dir_read_flash_before_send_call),
    Transf(mcc_smpb_me_dsp_scroll_continue),
};
DIR_SCRIPT(mcc_dir_read_sim_before_send_call) = {
    Bsrp(RQ_SIM_READ, 3, mcc_dir_general_error),
    Transf(mcc_dir_search_name_list_sim_send_call),
};
DIR_SCRIPT(mcc_dir_search_name_list_sim_send_call) = {
    Task(T_FLAGS_OFF),
    Task(T_CALLRECORD_OFF),
    Task(T_CALL_ORIGIN, 1, 0),
    Task(T_SIM_NUMBER_TO_EBUF),
    Transf(mcc_call_mo_setup),
};
// A card shows its numbers to choose from (the first one under the
// cursor); select or send dials the one chosen. A card without a number is
// reported (its numbers are tested, not the page of the last card viewed).
extern const t_mcc mcc_dir_search_name_list_flash_before_send_call[], mcc_dir_search_name_list_flash_send_call[],
    mcc_dir_search_name_list_flash_scroll_up[], mcc_dir_search_name_list_flash_scroll_down[];
DIR_SCRIPT(mcc_dir_read_flash_before_send_call) = {
    Task(T_SCROLL_FLAGS_OFF),
    Bsrp(RQ_CARD_READ, 5, mcc_dir_general_error),
    Task(T_FIRST_SLOT, 2),
    If(IF_CARD_CANNOT_SERVE, 0, mcc_dir_card_no_number),
    Transf(mcc_dir_search_name_list_flash_before_send_call),
};
DIR_SCRIPT(mcc_dir_search_name_list_flash_before_send_call) = {
    Task(T_DRAW_NUMBER_CHOICE),
    I(MCC_GETKEY, 0, 0, VIEW_KEYS | F_UP | F_DOWN),
    TakeKey(),
    OnKey(K_UP, mcc_dir_search_name_list_flash_scroll_up),
    OnKey(K_DOWN, mcc_dir_search_name_list_flash_scroll_down),
    OnKey(K_SELECT, mcc_dir_search_name_list_flash_send_call),
    OnKey(K_INT, mcc_dir_search_name_list_flash_send_call),
    OnKey(K_SEND, mcc_dir_search_name_list_flash_send_call),
    OnKey(K_END, mcc_dir_branch_exit),
    Transf(mcc_smpb_search_inputed_name_list_from_view),
};
DIR_SCRIPT(mcc_dir_search_name_list_flash_scroll_up) = {Task(T_NUMBER_CHOICE_STEP, 0),
                                                        Transf(mcc_dir_search_name_list_flash_before_send_call)};
DIR_SCRIPT(mcc_dir_search_name_list_flash_scroll_down) = {Task(T_NUMBER_CHOICE_STEP, 1),
                                                          Transf(mcc_dir_search_name_list_flash_before_send_call)};
DIR_SCRIPT(mcc_dir_search_name_list_flash_send_call) = {
    Task(T_FLAGS_OFF),
    Task(T_CALLRECORD_OFF),
    Task(T_CALL_ORIGIN, 1, 1),
    Task(T_CARD_NUMBER_TO_EBUF),
    Transf(mcc_call_mo_setup),
};
DIR_SCRIPT(mcc_dir_card_no_number) = {Report(TX_NO_NUMBER, REPORT_WARNING), Transf(mcc_smpb_me_dsp_scroll_continue)};

// ---------------------------------------------------------------- SIM entry options

// The FDN list's entries have their own options.
DIR_SCRIPT(mcc_dir_sim_view_option) = {
    If(IF_FDN_SHOWN, 0, mcc_dir_sim_view_option_from_fdn),
    Transf(mcc_dir_sim_view_option_from_adn),
};
DIR_SCRIPT(mcc_dir_sim_view_option_from_adn) = {
    Task(T_SMS_IN_PB, 0),
    Task(T_OPTION_TITLE, 3),
    Menu(2, 7, TX_EDIT_NUMBER),
    Item(MCC_NAVIGSA, TX_EDIT_NUMBER, mcc_dir_sim_view_option_edit_number),
    Item(MCC_NAVIGA, TX_EDIT_NAME, mcc_dir_sim_view_option_change_name),
    Item(MCC_NAVIGA, TX_SEND_MESSAGE, mcc_dir_sim_view_option_send_msg),
    Item(MCC_NAVIGA, TX_ASSIGN_SPEED, mcc_dir_speed_dial_in_sim_view_option),
    Item(MCC_NAVIGA, TX_COPY_TO_PHONE, mcc_dir_sim_view_option_copy_sim2phone),
    Item(MCC_NAVIGA, TX_COPY_TO_FDN, mcc_dir_sim_view_option_copy_sim2fdn),
    Item(MCC_NAVIGEA, TX_DELETE_ENTRY, mcc_dir_sim_view_option_delete),
    Transf(mcc_dir_sim_record_view),
};

// Editing and deleting an FDN entry ask for PIN2 first.
extern const t_mcc mcc_dir_fdn_pin2_edit_number[], mcc_dir_fdn_pin2_change_name[], mcc_dir_fdn_pin2_delete[],
    mcc_sec_pin2_entry_1[];
DIR_SCRIPT(mcc_dir_sim_view_option_from_fdn) = {
    Task(T_SMS_IN_PB, 0),
    Task(T_OPTION_TITLE, 3),
    Menu(2, 7, TX_EDIT_NUMBER),
    Item(MCC_NAVIGSA, TX_EDIT_NUMBER, mcc_dir_fdn_pin2_edit_number),
    Item(MCC_NAVIGA, TX_EDIT_NAME, mcc_dir_fdn_pin2_change_name),
    Item(MCC_NAVIGA, TX_SEND_MESSAGE, mcc_dir_sim_view_option_send_msg),
    Item(MCC_NAVIGA, TX_ASSIGN_SPEED, mcc_dir_speed_dial_in_sim_view_option),
    Item(MCC_NAVIGA, TX_COPY_TO_PHONE, mcc_dir_sim_view_option_copy_sim2phone),
    Item(MCC_NAVIGA, TX_COPY_TO_SIM, mcc_dir_sim_view_option_copy_sim2adn),
    Item(MCC_NAVIGEA, TX_DELETE_ENTRY, mcc_dir_fdn_pin2_delete),
    Transf(mcc_dir_sim_record_view),
};
DIR_SCRIPT(mcc_dir_fdn_pin2_edit_number) = {Call(mcc_sec_pin2_entry_1), Transf(mcc_dir_sim_view_option_edit_number)};
DIR_SCRIPT(mcc_dir_fdn_pin2_change_name) = {Call(mcc_sec_pin2_entry_1), Transf(mcc_dir_sim_view_option_change_name)};
DIR_SCRIPT(mcc_dir_fdn_pin2_delete) = {Call(mcc_sec_pin2_entry_1), Transf(mcc_dir_sim_view_option_delete)};

DIR_SCRIPT(mcc_dir_sim_view_option_edit_number) = {
    Task(T_CALL_SIM, 1),
    Task(T_NUMBER_TO_EBUF),
    Transf(mcc_dir_sim_edit_number_editor),
};
DIR_SCRIPT(mcc_dir_sim_edit_number_editor) = {
    Edit(ED_NUMBER, EDIT_KEYS, TX_ENTER_NUMBER),
    TakeKey(),
    OnKey(K_END, mcc_dir_exit),
    OnKey(K_BACK_HELD, mcc_dir_retmenu1),
    OnKey(K_BACK_SOFT, mcc_dir_retmenu1),
    Task(T_EBUF_TO_NUMBER),
    If(IF_EMPTY_NUMBER, 0, mcc_dir_sim_edit_no_number),
    If(IF_LONG_NUMBER, 1, mcc_dir_long_number_retmenu),
    Transf(mcc_dir_sim_save_changed),
};
DIR_SCRIPT(mcc_dir_sim_edit_no_number) = {Report(TX_NO_NUMBER_SIM, REPORT_WARNING),
                                          Transf(mcc_dir_sim_edit_number_editor)};
DIR_SCRIPT(mcc_dir_long_number_retmenu) = {Report(TX_NUMBER_TOO_LONG, REPORT_WARNING), Transf(mcc_dir_retmenu1)};

DIR_SCRIPT(mcc_dir_sim_view_option_change_name) = {
    Task(T_CALL_SIM, 1),
    Task(T_NAME_TO_EBUF),
    Task(T_NAME_LIMIT),
    Edit(ED_NAME, EDIT_KEYS, TX_ENTER_NAME),
    TakeKey(),
    OnKey(K_END, mcc_dir_exit),
    OnKey(K_BACK_HELD, mcc_dir_retmenu1),
    OnKey(K_BACK_SOFT, mcc_dir_retmenu1),
    Task(T_EBUF_TO_NAME),
    Transf(mcc_dir_sim_save_changed),
};
// The entry saved at its place; the call logs and the list follow.
DIR_SCRIPT(mcc_dir_sim_save_changed) = {
    Bsrp(RQ_SIM_SAVE, 0, mcc_dir_sim_save_error),
    Task(T_NAMES_CHANGED),
    Task(T_LOG_NUMBER_CHANGED),
    Call(mcc_calllog_delete_all_update_loop),
    Bsrp(RQ_SIM_READ, 3, mcc_dir_general_error),
    Report(TX_SAVED),
    Transf(mcc_dir_sim_record_view),
};
DIR_SCRIPT(mcc_dir_sim_save_error) = {ReportBuffer(REPORT_ERROR), Transf(mcc_dir_retmenu1)};

DIR_SCRIPT(mcc_dir_sim_view_option_delete) = {
    Task(T_CONFIRM_TEXT, 2),
    I(MCC_CONFIRM, SG_DIR, SK_YES, SK_NO, EDIT_BUFFER_TEXT, nullptr, CONFIRM_KEYS),
    TakeKey(),
    OnKey(K_SELECT, mcc_dir_bsrp_delete_req),
    OnKey(K_INT, mcc_dir_bsrp_delete_req),
    OnKey(K_SEND, mcc_dir_bsrp_delete_req),
    OnKey(K_END, mcc_dir_exit),
    Transf(mcc_dir_retmenu1),
};
DIR_SCRIPT(mcc_dir_bsrp_delete_req) = {
    Bsrp(RQ_SIM_DELETE, 0, mcc_dir_delete_error),
    Task(T_LOG_ENTRY_DELETED, 3),
    Call(mcc_calllog_delete_all_update_loop),
    Report(TX_DELETED),
    If(IF_FROM_CALLLOG, 0, mcc_dir_exit),
    If(IF_AFTER_ADD, 0, mcc_dir_exit),
    Transf(mcc_dir_deleted_back),
};
// Back to the list, which is read again without the entry.
DIR_SCRIPT(mcc_dir_deleted_back) = {Transf(mcc_dir_retmenu1)};
DIR_SCRIPT(mcc_dir_delete_error) = {Report(TX_DELETE_ERROR, REPORT_ERROR), Transf(mcc_dir_retmenu1)};

// Call-log names after a change: one look-up per entry left.
DIR_SCRIPT(mcc_calllog_delete_all_update_loop) = {
    If(IF_LOG_NAMES_LEFT, 0, mcc_dir_calllog_update_one),
    Return(),
};
DIR_SCRIPT(mcc_dir_calllog_update_one) = {
    Task(T_LOG_NEXT_NUMBER),
    Call(mcc_dir_search_call_name),
    Task(T_LOG_PUT_NAME),
    Transf(mcc_calllog_delete_all_update_loop),
};
