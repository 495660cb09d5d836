// Adding an entry from the phonebook menu or from a number typed in the
// idle screen: the store chosen (the phone's road is in dir9addcard.cpp);
// for the SIM the number, the name and the location asked, an occupied
// location confirmed, the entry saved and shown.
#include "dir9flow.h"

using namespace dirflow;

namespace {
enum : u16 { IF_NUMBER_OVER = 129, IDLE_NUMBER_MAX = 40, T_IDLE_PB = 125, T_CHECK_NUMBER = 221, IF_NUMBER_EXISTS = 121,
             IF_NEXT_SEARCH = 14, RQ_CARD_SEARCH = 15, NUMBER_CHECK_SIM = 20, NUMBER_CHECK_CARD = 21,
             TX_ALREADY_EXIST = 2357, IF_ADD_TO_FDN = 141, IF_ADD_TO_PHONE = 139 };
}  // namespace

extern const t_mcc mcc_dir_idle_long_number[], mcc_dir_idle_phonebook_save[], mcc_dir_no_menu_add_new[],
    mcc_dir_total_no_menu_add_new_before_save_new[], mcc_dir_sim_add_new_before_phone_num_check_sim[],
    mcc_dir_sim_add_new_sim_checked[], mcc_dir_sim_add_new_before_phone_num_check_smpb[],
    mcc_dir_sim_add_new_phone_num_exist_report[], mcc_dir_total_add_new_check_pin[],
    mcc_dir_total_add_new_for_fdn_list[], mcc_dir_add_select_list[], mcc_sec_pin2_entry_1[], mcc_dir_no_menu_add_new_check_pin[],
    mcc_dir_flash_add_new_before_class_select[];

DIR_SCRIPT(mcc_dir_total_before_menu_add_new_path) = {
    IfCall(IF_FDN_ON, 0, mcc_dir_set_type_fdn_return),
    IfCall(IF_FDN_OFF, 0, mcc_dir_set_type_adn_return),
    Bsrp(RQ_STATUS, 0, mcc_dir_not_init_error),
    Bsrp(RQ_CARD_STATUS, 5, mcc_dir_not_init_error),
    Task(T_MENU_ADDNEW, 1),
    Transf(mcc_dir_total_menu_add_new_path),
};
DIR_SCRIPT(mcc_dir_total_menu_add_new_path) = {
    Menu(2, 3, TX_MENU_PHONE),
    Item(MCC_NAVIGSA, TX_MENU_PHONE, mcc_dir_total_menu_add_new_before_save_new),
    Item(MCC_NAVIGA, TX_MENU_SIM, mcc_dir_total_menu_add_new_before_save_new),
    Item(MCC_NAVIGEA, TX_MENU_FDN, mcc_dir_total_menu_add_new_before_save_new),
    Transf(mcc_dir_retmenu1),
};
DIR_SCRIPT(mcc_dir_total_menu_add_new_before_save_new) = {
    Task(T_NEW_CARD, 0),
    Task(T_ADD_CHOICE),
    If(IF_ADD_TO_PHONE, 0, mcc_dir_flash_add_new_before_class_select),
    If(IF_ADD_TO_SIM, 0, mcc_dir_total_add_new),
    If(IF_ADD_TO_FDN, 0, mcc_dir_total_add_new_check_pin),
    Transf(mcc_dir_retmenu1),
};

// The FDN list: PIN2 first (the security module returns once it is
// verified), then the number; the SIM road follows on the FDN list.
DIR_SCRIPT(mcc_dir_total_add_new_check_pin) = {
    Call(mcc_sec_pin2_entry_1),
    Transf(mcc_dir_total_add_new_for_fdn_list),
};
DIR_SCRIPT(mcc_dir_total_add_new_for_fdn_list) = {
    I(MCC_EBUF, 0),
    Transf(mcc_dir_total_add_new_number),
};
// The list the entry goes to: FDN when that was chosen, else ADN.
DIR_SCRIPT(mcc_dir_add_select_list) = {
    If(IF_ADD_TO_FDN, 0, mcc_dir_set_type_fdn_return),
    Transf(mcc_dir_set_type_adn_return),
};

// The number.
DIR_SCRIPT(mcc_dir_total_add_new) = {
    If(IF_FDN_ON, 0, mcc_dir_fdn_not_allowed),
    I(MCC_EBUF, 0),
    IfCall(IF_FROM_CALLLOG, 0, mcc_dir_paste_from_callrecord),
    Transf(mcc_dir_total_add_new_number),
};
// From a call log the editor starts on the entry's number.
DIR_SCRIPT(mcc_dir_paste_from_callrecord) = {Task(T_NUMBER_TO_EBUF), Return()};
DIR_SCRIPT(mcc_dir_total_add_new_number) = {
    Edit(ED_NUMBER, EDIT_KEYS, TX_ENTER_NUMBER),
    TakeKey(),
    OnKey(K_END, mcc_dir_exit),
    OnKey(K_BACK_HELD, mcc_dir_retmenu1),
    OnKey(K_BACK_SOFT, mcc_dir_retmenu1),
    Task(T_NUMBER_STORE),
    Transf(mcc_dir_total_add_new_before_path),
};
DIR_SCRIPT(mcc_dir_total_add_new_before_path) = {
    If(IF_NO_NUMBER, 0, mcc_dir_no_number_error),
    Call(mcc_dir_add_select_list),
    Bsrp(RQ_CARD_STATUS, 5, mcc_dir_not_init_error),
    Bsrp(RQ_STATUS, 0, mcc_dir_not_init_error),
    If(IF_ADD_TO_FDN, 0, mcc_dir_sim_add_new_before_input_name),
    Transf(mcc_dir_sim_add_new_before_phone_num_check_sim),
};
DIR_SCRIPT(mcc_dir_no_number_error) = {
    Report(TX_NO_NUMBER_SIM, REPORT_WARNING),
    If(IF_ADD_TO_FDN, 0, mcc_dir_total_add_new_for_fdn_list),
    Transf(mcc_dir_total_add_new),
};

// The number looked up among the SIM entries, then among the cards: one
// stored already is reported and the entry is added all the same. A miss
// on the SIM (the read's error) leaves no number to compare, so the cards
// are searched next.
DIR_SCRIPT(mcc_dir_sim_add_new_before_phone_num_check_sim) = {
    Bsrp(RQ_SIM_READ, NUMBER_CHECK_SIM, mcc_dir_sim_add_new_sim_checked),
    Transf(mcc_dir_sim_add_new_sim_checked),
};
DIR_SCRIPT(mcc_dir_sim_add_new_sim_checked) = {
    Task(T_CHECK_NUMBER),
    If(IF_NUMBER_EXISTS, 0, mcc_dir_sim_add_new_phone_num_exist_report),
    If(IF_NEXT_SEARCH, 0, mcc_dir_sim_add_new_before_phone_num_check_smpb),
    Transf(mcc_dir_sim_add_new_before_input_name),
};
DIR_SCRIPT(mcc_dir_sim_add_new_before_phone_num_check_smpb) = {
    If(IF_CARDS_EMPTY, 1, mcc_dir_sim_add_new_before_input_name),
    Bsrp(RQ_CARD_SEARCH, NUMBER_CHECK_CARD, mcc_dir_sim_add_new_before_input_name),
    Task(T_CHECK_NUMBER),
    If(IF_NUMBER_EXISTS, 0, mcc_dir_sim_add_new_phone_num_exist_report),
    Transf(mcc_dir_sim_add_new_before_input_name),
};
DIR_SCRIPT(mcc_dir_sim_add_new_phone_num_exist_report) = {
    Report(TX_ALREADY_EXIST, REPORT_WARNING),
    Transf(mcc_dir_sim_add_new_before_input_name),
};

// The name.
DIR_SCRIPT(mcc_dir_sim_add_new_before_input_name) = {
    Bsrp(RQ_STATUS, 0, mcc_dir_general_error),
    If(IF_SIM_FULL, 0, mcc_dir_sim_mem_full),
    I(MCC_EBUF, 0),
    Transf(mcc_dir_sim_add_new_input_name2),
};
DIR_SCRIPT(mcc_dir_sim_add_new_input_name2) = {
    Task(T_NAME_LIMIT),
    Edit(ED_NAME, EDIT_KEYS, TX_ENTER_NAME),
    TakeKey(),
    OnKey(K_END, mcc_dir_exit),
    OnKey(K_BACK_HELD, mcc_dir_retmenu1),
    OnKey(K_BACK_SOFT, mcc_dir_total_add_new),
    Task(T_STORE_NUMBER_NAME),
    Transf(mcc_dir_sim_add_new_input_pos),
};
DIR_SCRIPT(mcc_dir_sim_mem_full) = {Report(TX_SIM_MEMORY_FULL, REPORT_WARNING), Transf(mcc_dir_retmenu1)};

// The location: the first free one proposed.
DIR_SCRIPT(mcc_dir_sim_add_new_input_pos) = {
    Bsrp(RQ_STATUS, 0, mcc_dir_general_error),
    Task(T_FIRST_FREE_TO_EBUF),
    Task(T_DRAW_LOCATION_LINE),
    Transf(mcc_dir_sim_add_new_input_pos_edit),
};
DIR_SCRIPT(mcc_dir_sim_add_new_input_pos_edit) = {
    Edit(ED_LOCATION, EDIT_KEYS, TX_TO_SIM),
    TakeKey(),
    OnKey(K_END, mcc_dir_exit),
    OnKey(K_BACK_HELD, mcc_dir_retmenu1),
    OnKey(K_BACK_SOFT, mcc_dir_sim_add_new_input_name2),
    Transf(mcc_dir_sim_add_new_before_save),
};
// An empty location (the read fails) is saved at once; an occupied one is
// confirmed with its stored name.
DIR_SCRIPT(mcc_dir_sim_add_new_before_save) = {
    Task(T_LOCATION_FROM_EBUF),
    If(IF_NO_SUCH_LOCATION, 0, mcc_dir_sim_add_new_save_range_err),
    Bsrp(RQ_SIM_READ, 4, mcc_dir_sim_add_new_save),
    Task(T_CONFIRM_TEXT, 1),
    I(MCC_CONFIRM, SG_DIR, SK_YES, SK_NO, EDIT_BUFFER_TEXT, nullptr, CONFIRM_KEYS),
    TakeKey(),
    OnKey(K_SELECT, mcc_dir_sim_add_new_save),
    OnKey(K_INT, mcc_dir_sim_add_new_save),
    OnKey(K_SEND, mcc_dir_sim_add_new_save),
    OnKey(K_END, mcc_dir_exit),
    Transf(mcc_dir_sim_add_new_return_pos),
};
// Refused: the location is asked again.
DIR_SCRIPT(mcc_dir_sim_add_new_return_pos) = {Transf(mcc_dir_sim_add_new_input_pos)};
DIR_SCRIPT(mcc_dir_sim_add_new_save_range_err) = {
    Report(TX_OUT_OF_RANGE, REPORT_WARNING),
    Transf(mcc_dir_sim_add_new_input_pos),
};

DIR_SCRIPT(mcc_dir_sim_add_new_save) = {
    If(IF_LONG_NUMBER, 1, mcc_dir_long_number_retmenu),
    Call(mcc_dir_add_select_list),
    Bsrp(RQ_SIM_SAVE, 0, mcc_dir_sim_save_error),
    Task(T_NAMES_CHANGED),
    Report(TX_SAVED),
    Transf(mcc_dir_sim_add_new_after_save),
};
// The entry read back from its location and shown.
DIR_SCRIPT(mcc_dir_sim_add_new_after_save) = {
    Bsrp(RQ_STATUS, 0, mcc_dir_general_error),
    Bsrp(RQ_SIM_READ, 4, mcc_dir_general_error),
    Task(T_ADDNEW_FLAG, 1),
    Task(T_RESULT_SOURCE, 0),
    Transf(mcc_dir_sim_add_new_after_save_view),
};
DIR_SCRIPT(mcc_dir_sim_add_new_after_save_view) = {
    Task(T_DRAW_SIM_VIEW), Task(T_DRAW_SIM_NUMBER), Task(T_DRAW_SIM_LOCATION),
    I(MCC_GETKEY, 0, 0, VIEW_KEYS),
    TakeKey(),
    OnKey(K_SEND, mcc_dir_initiate_call),
    OnKey(K_EAR, mcc_dir_initiate_call),
    OnKey(K_SELECT, mcc_dir_sim_view_option),
    OnKey(K_INT, mcc_dir_sim_view_option),
    Transf(mcc_dir_exit),
};

// ---------------------------------------------------------------- from the idle screen

// A number typed in the idle screen: more than 40 digits keep the first 40.
DIR_SCRIPT(mcc_dir_idle_phonebook_save_preprocess) = {
    If(IF_NUMBER_OVER, IDLE_NUMBER_MAX, mcc_dir_idle_long_number),
    Transf(mcc_dir_idle_phonebook_save),
};
DIR_SCRIPT(mcc_dir_idle_long_number) = {Report(TX_IDLE_LONG_NUMBER, REPORT_WARNING),
                                        Transf(mcc_dir_idle_phonebook_save)};
DIR_SCRIPT(mcc_dir_idle_phonebook_save) = {
    Task(T_IDLE_PB, 1),
    Task(T_NUMBER_STORE),
    Transf(mcc_dir_no_menu_add_new),
};
DIR_SCRIPT(mcc_dir_no_menu_add_new) = {
    Menu(2, 3, TX_MENU_PHONE),
    Item(MCC_NAVIGSA, TX_MENU_PHONE, mcc_dir_total_no_menu_add_new_before_save_new),
    Item(MCC_NAVIGA, TX_MENU_SIM, mcc_dir_total_no_menu_add_new_before_save_new),
    Item(MCC_NAVIGEA, TX_MENU_FDN, mcc_dir_total_no_menu_add_new_before_save_new),
    Transf(mcc_dir_exit),
};
// The number is in hand: the SIM road goes on at the name.
DIR_SCRIPT(mcc_dir_total_no_menu_add_new_before_save_new) = {
    Task(T_NEW_CARD, 0),
    Task(T_ADD_CHOICE),
    If(IF_ADD_TO_FDN, 0, mcc_dir_no_menu_add_new_check_pin),
    If(IF_FDN_ON, 0, mcc_dir_fdn_not_allowed),
    If(IF_ADD_TO_PHONE, 0, mcc_dir_flash_add_new_before_class_select),
    If(IF_ADD_TO_SIM, 0, mcc_dir_total_add_new_before_path),
    Transf(mcc_dir_retmenu1),
};
DIR_SCRIPT(mcc_dir_no_menu_add_new_check_pin) = {
    Call(mcc_sec_pin2_entry_1),
    Transf(mcc_dir_total_add_new_before_path),
};
