// Adding a phone card from "Save to" (the menu's or the idle number's):
// the number's type or the e-mail, the number, the name; a name already on
// a card is confirmed as an overwrite of that card or as a second card;
// the card saved and shown.
#include "dir9flow.h"

using namespace dirflow;

namespace {
enum : u16 {
  RQ_CARD_SAVE = 14, RQ_CARD_SEARCH = 15, CARD_LIST = 5, DUP_FIRST = 30, DUP_NEXT = 31,
  IF_ADD_NEW = 4, IF_PHONE_FULL_300 = 54, IF_DUP_SLOT_USED = 111, IF_NO_CARD_NAME = 112,
  IF_OTHER_NAME = 117, IF_MENU_PATH = 134, IF_EMAIL_TYPE = 135, IF_ADD_TO_PHONE = 139, IF_EMAIL_VALID = 25,
  T_TYPE_STEP = 40, T_DRAW_TYPES = 41, T_EBUF_TO_EMAIL = 44, T_CARD_FROM_NUMBER = 49, T_DUP_SEARCH_ON = 212,
  T_DUP_NUMBER = 207, T_DUP_EMAIL = 209, DUP_NEW_CARD = 0, DUP_OVERWRITE = 1, CARD_NAME_LIMIT = 1,
  ED_EMAIL = 21, T_CARD_ITEM = 29, T_CARD_TITLE = 30, T_CARD_FRAME = 31, T_PAGE = 28, PAGE_LEFT = 2, PAGE_RIGHT = 3,
  F_LEFT = 0x0040, F_RIGHT = 0x0080,
  TX_PHONE_MEMORY_FULL = 2844, TX_SAVING_ERROR = 3264, TX_INVALID_EMAIL = 3289, TX_ENTER_EMAIL = 3863,
  TX_NUMBER_EMPTY = 3864, TX_DUP_OVERWRITE_Q = 3868, TX_DUP_ADD_Q = 3869, TX_NO_ADDRESS = 3870,
};
constexpr u16 TYPE_KEYS = F_SEND | F_END | F_CLEAR | F_CLEAR_HELD | F_UP | F_DOWN | F_SOFT1 | F_SOFT2;
}  // namespace

extern const t_mcc mcc_dir_flash_add_new_class_select[], mcc_dir_flash_add_new_class_scroll_up[],
    mcc_dir_flash_add_new_class_scroll_down[], mcc_dir_total_menu_add_new_select_number_email[],
    mcc_dir_total_before_add_new[], mcc_dir_flash_add_new_input_name[], mcc_dir_flash_menu_add_new_input_email[],
    mcc_dir_flash_menu_add_new_input_name_from_email[], mcc_dir_flash_add_new_save[], mcc_dir_empty_number[],
    mcc_dir_prepare_smpb_check[], mcc_dir_mcc_read_record_smpb_for_dup_check_more[], mcc_dir_ME_save_duplicated_name[],
    mcc_dir_duplicated_overwrite_confirm[], mcc_dir_duplicated_add_confirm[], mcc_dir_backto_input_name_on_dup[],
    mcc_dir_flash_add_new_save_overwrite[], mcc_dir_flash_add_new_save_second[], mcc_dir_flash_add_new_save2[],
    mcc_dir_add_new_save_error[], mcc_dir_flash_add_new_after_save[], mcc_dir_flash_add_new_after_save_view[],
    mcc_dir_flash_add_new_after_save_view_scroll_left[], mcc_dir_flash_add_new_after_save_view_scroll_right[],
    mcc_dir_phone_mem_full_300[], mcc_dir_add_pb_invalid_email_back[], mcc_dir_menu_flash_error_empty_email_record[],
    mcc_dir_flash_view_option[], mcc_dir_flash_branch_initiate_call[];

// "Phone" chosen: not with fixed dialling, not in a full memory.
DIR_SCRIPT(mcc_dir_flash_add_new_before_class_select) = {
    If(IF_FDN_ON, 0, mcc_dir_fdn_not_allowed),
    Task(T_LIST_TYPE, DIR_LIST_ADN),
    Bsrp(RQ_CARD_STATUS, CARD_LIST, mcc_dir_not_init_error),
    If(IF_PHONE_FULL_300, 0, mcc_dir_phone_mem_full_300),
    Transf(mcc_dir_flash_add_new_class_select),
};
DIR_SCRIPT(mcc_dir_phone_mem_full_300) = {Report(TX_PHONE_MEMORY_FULL, REPORT_WARNING), Transf(mcc_dir_retmenu1)};

// A message's cut e-mail address as a new card (the address the messaging
// modules kept in ga_CutAdrsSMPBEmail): the card without a number, its
// e-mail page holding the address (the e-mail type, as the menu's type
// list gives it); then the name and the save as on the menu's e-mail road.
namespace {
enum : u16 { T_CUT_TO_CARD = 248, CUT_EMAIL = 10, TYPE_UP = 0 };
}  // namespace
DIR_SCRIPT(mcc_dir_flash_add_new_before_class_select_from_mms) = {
    If(IF_FDN_ON, 0, mcc_dir_fdn_not_allowed),
    Task(T_LIST_TYPE, DIR_LIST_ADN),
    Bsrp(RQ_CARD_STATUS, CARD_LIST, mcc_dir_not_init_error),
    If(IF_PHONE_FULL_300, 0, mcc_dir_phone_mem_full_300),
    Task(T_NEW_CARD),
    Task(T_MENU_ADDNEW, 1),
    Task(T_TYPE_STEP, TYPE_UP),
    I(MCC_EBUF, 0),
    Task(T_NUMBER_STORE),
    Task(T_CUT_TO_CARD, CUT_EMAIL),
    Transf(mcc_dir_flash_add_new_input_name),
};

// The type: mobile, home, other, and from the menu e-mail.
DIR_SCRIPT(mcc_dir_flash_add_new_class_select) = {
    Task(T_DRAW_TYPES),
    I(MCC_GETKEY, 0, 0, TYPE_KEYS),
    TakeKey(),
    OnKey(K_UP, mcc_dir_flash_add_new_class_scroll_up),
    OnKey(K_DOWN, mcc_dir_flash_add_new_class_scroll_down),
    OnKey(K_SELECT, mcc_dir_total_menu_add_new_select_number_email),
    OnKey(K_SEND, mcc_dir_total_menu_add_new_select_number_email),
    OnKey(K_END, mcc_dir_exit),
    Transf(mcc_dir_retmenu1),
};
DIR_SCRIPT(mcc_dir_flash_add_new_class_scroll_up) = {Task(T_TYPE_STEP, 0), Transf(mcc_dir_flash_add_new_class_select)};
DIR_SCRIPT(mcc_dir_flash_add_new_class_scroll_down) = {Task(T_TYPE_STEP, 1),
                                                      Transf(mcc_dir_flash_add_new_class_select)};
// The number typed in the idle screen is in hand; from the menu it is asked.
DIR_SCRIPT(mcc_dir_total_menu_add_new_select_number_email) = {
    If(IF_EMAIL_TYPE, 0, mcc_dir_flash_menu_add_new_input_email),
    If(IF_MENU_PATH, 0, mcc_dir_total_before_add_new),
    Transf(mcc_dir_flash_add_new_input_name),
};
DIR_SCRIPT(mcc_dir_total_before_add_new) = {
    I(MCC_EBUF, 0),
    IfCall(IF_FROM_CALLLOG, 0, mcc_dir_paste_from_callrecord),
    Edit(ED_NUMBER, EDIT_KEYS, TX_ENTER_NUMBER),
    TakeKey(),
    OnKey(K_END, mcc_dir_exit),
    OnKey(K_BACK_HELD, mcc_dir_retmenu1),
    OnKey(K_BACK_SOFT, mcc_dir_flash_add_new_class_select),
    Task(T_NUMBER_STORE),
    Transf(mcc_dir_flash_add_new_input_name),
};
DIR_SCRIPT(mcc_dir_flash_add_new_input_name) = {
    I(MCC_EBUF, 0),
    Task(T_NAME_LIMIT, CARD_NAME_LIMIT),
    Edit(ED_NAME, EDIT_KEYS, TX_ENTER_NAME),
    TakeKey(),
    OnKey(K_END, mcc_dir_exit),
    OnKey(K_BACK_HELD, mcc_dir_retmenu1),
    OnKey(K_BACK_SOFT, mcc_dir_retmenu1),
    Task(T_CARD_FROM_NUMBER),
    Transf(mcc_dir_flash_add_new_save),
};

// The e-mail road: the address first (checked), then the name; the card
// has no number.
DIR_SCRIPT(mcc_dir_flash_menu_add_new_input_email) = {
    I(MCC_EBUF, 0),
    Task(T_NUMBER_STORE),
    Edit(ED_EMAIL, EDIT_KEYS, TX_ENTER_EMAIL),
    TakeKey(),
    OnKey(K_END, mcc_dir_exit),
    OnKey(K_BACK_HELD, mcc_dir_retmenu1),
    OnKey(K_BACK_SOFT, mcc_dir_flash_add_new_class_select),
    If(IF_EBUF_EMPTY, 0, mcc_dir_menu_flash_error_empty_email_record),
    If(IF_EMAIL_VALID, 0, mcc_dir_add_pb_invalid_email_back),
    Task(T_EBUF_TO_EMAIL),
    Transf(mcc_dir_flash_add_new_input_name),
};
DIR_SCRIPT(mcc_dir_menu_flash_error_empty_email_record) = {Report(TX_NO_ADDRESS, REPORT_WARNING),
                                                           Transf(mcc_dir_flash_menu_add_new_input_email)};
DIR_SCRIPT(mcc_dir_add_pb_invalid_email_back) = {Report(TX_INVALID_EMAIL, REPORT_WARNING),
                                                 Transf(mcc_dir_flash_menu_add_new_input_email)};

// The card built: a number is needed on a number type; no cards or no name
// save at once, else the name is looked up among the cards.
DIR_SCRIPT(mcc_dir_flash_add_new_save) = {
    If(IF_ADD_NEW, 0, mcc_dir_empty_number),
    If(IF_LONG_NUMBER, 1, mcc_dir_long_number_retmenu),
    Transf(mcc_dir_prepare_smpb_check),
};
DIR_SCRIPT(mcc_dir_empty_number) = {Report(TX_NUMBER_EMPTY, REPORT_WARNING), Transf(mcc_dir_retmenu1)};
DIR_SCRIPT(mcc_dir_prepare_smpb_check) = {
    If(IF_CARDS_EMPTY, 1, mcc_dir_flash_add_new_save2),
    If(IF_NO_CARD_NAME, 0, mcc_dir_flash_add_new_save2),
    Task(T_DUP_SEARCH_ON),
    Bsrp(RQ_CARD_SEARCH, DUP_FIRST, mcc_dir_flash_add_new_save2),
    If(IF_OTHER_NAME, 0, mcc_dir_mcc_read_record_smpb_for_dup_check_more),
    Transf(mcc_dir_ME_save_duplicated_name),
};
// The search matches the beginning of a name: the next match until one is
// the same name, or none is left.
DIR_SCRIPT(mcc_dir_mcc_read_record_smpb_for_dup_check_more) = {
    Bsrp(RQ_CARD_SEARCH, DUP_NEXT, mcc_dir_flash_add_new_save2),
    If(IF_OTHER_NAME, 0, mcc_dir_mcc_read_record_smpb_for_dup_check_more),
    Transf(mcc_dir_ME_save_duplicated_name),
};
// The same name: overwrite the card's number of that type when it has
// one, else add a second card; no goes back to the name.
DIR_SCRIPT(mcc_dir_ME_save_duplicated_name) = {
    If(IF_DUP_SLOT_USED, 0, mcc_dir_duplicated_overwrite_confirm),
    Transf(mcc_dir_duplicated_add_confirm),
};
DIR_SCRIPT(mcc_dir_duplicated_overwrite_confirm) = {
    I(MCC_CONFIRM, SG_DIR, SK_YES, SK_NO, TX_DUP_OVERWRITE_Q, nullptr, CONFIRM_KEYS),
    TakeKey(),
    OnKey(K_SELECT, mcc_dir_flash_add_new_save_overwrite),
    OnKey(K_INT, mcc_dir_flash_add_new_save_overwrite),
    OnKey(K_SEND, mcc_dir_flash_add_new_save_overwrite),
    OnKey(K_END, mcc_dir_exit),
    Transf(mcc_dir_backto_input_name_on_dup),
};
DIR_SCRIPT(mcc_dir_duplicated_add_confirm) = {
    I(MCC_CONFIRM, SG_DIR, SK_YES, SK_NO, TX_DUP_ADD_Q, nullptr, CONFIRM_KEYS),
    TakeKey(),
    OnKey(K_SELECT, mcc_dir_flash_add_new_save_second),
    OnKey(K_INT, mcc_dir_flash_add_new_save_second),
    OnKey(K_SEND, mcc_dir_flash_add_new_save_second),
    OnKey(K_END, mcc_dir_exit),
    Transf(mcc_dir_backto_input_name_on_dup),
};
DIR_SCRIPT(mcc_dir_backto_input_name_on_dup) = {Transf(mcc_dir_flash_add_new_input_name)};
extern const t_mcc mcc_dir_flash_add_new_save_overwrite_email[];
DIR_SCRIPT(mcc_dir_flash_add_new_save_overwrite) = {
    If(IF_EMAIL_TYPE, 0, mcc_dir_flash_add_new_save_overwrite_email),
    Task(T_DUP_NUMBER, DUP_OVERWRITE),
    Transf(mcc_dir_flash_add_new_save2),
};
DIR_SCRIPT(mcc_dir_flash_add_new_save_overwrite_email) = {Task(T_DUP_EMAIL, DUP_OVERWRITE),
                                                          Transf(mcc_dir_flash_add_new_save2)};
DIR_SCRIPT(mcc_dir_flash_add_new_save_second) = {Task(T_DUP_NUMBER, DUP_NEW_CARD), Transf(mcc_dir_flash_add_new_save2)};

DIR_SCRIPT(mcc_dir_flash_add_new_save2) = {
    Bsrp(RQ_CARD_SAVE, CARD_LIST, mcc_dir_add_new_save_error),
    Task(T_NAMES_CHANGED, 1),
    Report(TX_SAVED),
    Transf(mcc_dir_flash_add_new_after_save),
};
DIR_SCRIPT(mcc_dir_add_new_save_error) = {Report(TX_SAVING_ERROR, REPORT_ERROR), Transf(mcc_dir_retmenu1)};

// The card read back from its place and shown: its first page with
// something on it; send calls, the options as in the list's view, the
// other keys leave.
DIR_SCRIPT(mcc_dir_flash_add_new_after_save) = {
    Bsrp(RQ_CARD_READ, CARD_LIST, mcc_dir_general_error),
    Task(T_ADDNEW_FLAG, 1),
    Task(T_RESULT_SOURCE, 1),
    Task(T_FIRST_SLOT, 1),
    Transf(mcc_dir_flash_add_new_after_save_view),
};
DIR_SCRIPT(mcc_dir_flash_add_new_after_save_view) = {
    Task(T_CARD_TITLE),
    Task(T_CARD_FRAME),
    Task(T_CARD_ITEM),
    I(MCC_GETKEY, 0, 0, VIEW_KEYS | F_LEFT | F_RIGHT),
    TakeKey(),
    OnKey(K_LEFT, mcc_dir_flash_add_new_after_save_view_scroll_left),
    OnKey(K_RIGHT, mcc_dir_flash_add_new_after_save_view_scroll_right),
    OnKey(K_SEND, mcc_dir_flash_branch_initiate_call),
    OnKey(K_EAR, mcc_dir_flash_branch_initiate_call),
    OnKey(K_SELECT, mcc_dir_flash_view_option),
    OnKey(K_INT, mcc_dir_flash_view_option),
    Transf(mcc_dir_exit),
};
DIR_SCRIPT(mcc_dir_flash_add_new_after_save_view_scroll_left) = {Task(T_PAGE, PAGE_LEFT),
                                                                 Transf(mcc_dir_flash_add_new_after_save_view)};
DIR_SCRIPT(mcc_dir_flash_add_new_after_save_view_scroll_right) = {Task(T_PAGE, PAGE_RIGHT),
                                                                  Transf(mcc_dir_flash_add_new_after_save_view)};
