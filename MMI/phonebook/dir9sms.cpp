// Sending a message to an entry's number, and picking a message recipient.
//
// Send message (an entry's or a card page's options): during a call the
// messaging module's editor opens at once, otherwise the choice of message
// kind; the number goes over in the edit buffer's first line.
//
// Picking a message recipient: while the messaging module's pick flag is
// set, the entry chosen in the name list hands its number over (task 144
// for a SIM entry, 145 for a card's first number) and the messaging
// module's number editor opens with it; back returns to that editor with
// nothing picked, END leaves through the messaging module's exit.
//
// Picking a number for the text being written (the messaging module's "Add
// from address book"): the same choice, handed with code 7 and inserted by
// the messaging module; back and END return to its editor.
#include "dir9flow.h"
#include "sms.h"

using namespace dirflow;

namespace {
enum : u16 { T_HAND_SIM_ENTRY = 144, T_HAND_CARD = 145, PICK_SMS = 2, PICK_SMS_TEXT = 7, FIRST_NUMBER = 2, IF_SIM_NUMBER_CODE = 96,
             IF_CARD_NUMBER_CODE = 95, T_SLOT_TO_EBUF_FOR_CALL = 27 };
}  // namespace

extern const t_mcc mcc_dir_sim_option_mms_check_privacy[], mcc_dir_flash_option_mms_check_privacy[],
    mcc_dir_sim_view_option_send_msg_mms[], mcc_dir_flash_view_option_send_msg_mms[];
extern const t_mcc mcc_dir_flash_view_option[], mcc_dir_sim_view_option_send_sms[], mcc_dir_sim_view_option_send_msg_sms[],
    mcc_dir_flash_view_option_send_sms[], mcc_dir_flash_view_option_send_msg_sms[];

DIR_SCRIPT(mcc_dir_sim_view_option_send_msg) = {
    If(IF_IN_CALL, 0, mcc_dir_sim_view_option_send_sms),
    If(IF_SIM_NUMBER_CODE, 0, mcc_dir_wrong_nonumber_report),
    Menu(3, 2, TX_MSG_SMS),
    Item(MCC_NAVIGSA, TX_MSG_SMS, mcc_dir_sim_view_option_send_msg_sms),
    Item(MCC_NAVIGEA, TX_MSG_MMS, mcc_dir_sim_option_mms_check_privacy),
    Transf(mcc_dir_sim_view_option),
};
// The MMS editor with the entry's number as its recipient (the edit
// buffer's first line, filled after the privacy password).
DIR_SCRIPT(mcc_dir_sim_option_mms_check_privacy) = {k_MmsPrivacy, Transf(mcc_dir_sim_view_option_send_msg_mms)};
DIR_SCRIPT(mcc_dir_sim_view_option_send_msg_mms) = {
    Task(T_NUMBER_TO_EBUF),
    Transf(mcc_mms_call_log_option_send_mms),
};
DIR_SCRIPT(mcc_dir_sim_view_option_send_msg_sms) = {Transf(mcc_dir_sim_view_option_send_sms)};
DIR_SCRIPT(mcc_dir_sim_view_option_send_sms) = {
    Task(T_SMS_IN_PB, 1),
    Task(T_NUMBER_TO_EBUF),
    Transf(mcc_sms_dir_send_init),
};
DIR_SCRIPT(mcc_dir_flash_view_option_send_msg) = {
    If(IF_IN_CALL, 0, mcc_dir_flash_view_option_send_sms),
    If(IF_CARD_SLOT_EMPTY, 0, mcc_dir_wrong_nonumber_report),
    If(IF_CARD_NUMBER_CODE, 0, mcc_dir_wrong_nonumber_report),
    Menu(3, 2, TX_MSG_SMS),
    Item(MCC_NAVIGSA, TX_MSG_SMS, mcc_dir_flash_view_option_send_msg_sms),
    Item(MCC_NAVIGEA, TX_MSG_MMS, mcc_dir_flash_option_mms_check_privacy),
    Transf(mcc_dir_flash_view_option),
};
DIR_SCRIPT(mcc_dir_flash_option_mms_check_privacy) = {k_MmsPrivacy, Transf(mcc_dir_flash_view_option_send_msg_mms)};
DIR_SCRIPT(mcc_dir_flash_view_option_send_msg_mms) = {
    Task(T_SLOT_TO_EBUF_FOR_CALL),
    Transf(mcc_mms_call_log_option_send_mms),
};
DIR_SCRIPT(mcc_dir_flash_view_option_send_msg_sms) = {Transf(mcc_dir_flash_view_option_send_sms)};
DIR_SCRIPT(mcc_dir_flash_view_option_send_sms) = {
    Task(T_SMS_IN_PB, 1),
    Task(T_SLOT_TO_EBUF_FOR_CALL),
    Transf(mcc_sms_dir_send_init),
};
DIR_SCRIPT(mcc_dir_wrong_nonumber_report) = {Report(TX_INVALID_NUMBER, REPORT_WARNING), Transf(mcc_dir_retmenu1)};

extern const t_mcc mcc_dir_sim_branch_to_sms[], mcc_dir_flash_branch_to_sms[], mcc_dir_sms_picked[],
    mcc_dir_sms_long_number[], mcc_dir_card_no_number[];

DIR_SCRIPT(mcc_dir_sms_pick) = {
    If(IF_LINE_IS_SIM, 0, mcc_dir_sim_branch_to_sms),
    If(IF_LINE_IS_CARD, 0, mcc_dir_flash_branch_to_sms),
    Transf(mcc_smpb_me_dsp_scroll_continue),
};
DIR_SCRIPT(mcc_dir_sim_branch_to_sms) = {
    Bsrp(RQ_SIM_READ, 3, mcc_dir_in_sms_retmenu),
    Task(T_HAND_SIM_ENTRY, PICK_SMS),
    Transf(mcc_dir_sms_picked),
};
DIR_SCRIPT(mcc_dir_flash_branch_to_sms) = {
    Task(T_SCROLL_FLAGS_OFF),
    Bsrp(RQ_CARD_READ, 5, mcc_dir_in_sms_retmenu),
    Task(T_FIRST_SLOT, FIRST_NUMBER),
    If(IF_CARD_CANNOT_SERVE, 0, mcc_dir_card_no_number),
    Task(T_HAND_CARD, PICK_SMS),
    Transf(mcc_dir_sms_picked),
};
// A number too long for the recipient is reported (nothing handed).
DIR_SCRIPT(mcc_dir_sms_picked) = {
    If(IF_LONG_NUMBER, 1, mcc_dir_sms_long_number),
    Task(T_SEARCH_START, 0),
    Task(T_FLAGS_OFF),
    Transf(mcc_sms_phone_number_insert_editor_from_pb),
};
DIR_SCRIPT(mcc_dir_sms_long_number) = {Report(TX_NUMBER_TOO_LONG, REPORT_WARNING), Transf(mcc_dir_in_sms_retmenu)};
DIR_SCRIPT(mcc_dir_in_sms_retmenu) = {
    Task(T_SEARCH_START, 0),
    Task(T_FLAGS_OFF),
    Transf(mcc_sms_phone_number_editor_after_set),
};
DIR_SCRIPT(mcc_dir_in_sms_exit) = {
    Task(T_SEARCH_START, 0),
    Task(T_FLAGS_OFF),
    Transf(mcc_sms_exit),
};

// The messaging module opens the list of the dialling mode as its picker
// (with fixed dialling on, the FDN list rather than "Not allowed").
DIR_SCRIPT(mcc_dir_total_search_name_privacy) = {Task(T_ADDNEW_FLAG, 0), Transf(mcc_dir_search_phonebook_for_msg)};

extern const t_mcc mcc_dir_sim_branch_to_sms_insert[], mcc_dir_flash_branch_to_sms_insert[],
    mcc_dir_sms_insert_picked[], mcc_dir_sms_insert_long_number[];
DIR_SCRIPT(mcc_dir_sms_insert_pick) = {
    If(IF_LINE_IS_SIM, 0, mcc_dir_sim_branch_to_sms_insert),
    If(IF_LINE_IS_CARD, 0, mcc_dir_flash_branch_to_sms_insert),
    Transf(mcc_smpb_me_dsp_scroll_continue),
};
DIR_SCRIPT(mcc_dir_sim_branch_to_sms_insert) = {
    Bsrp(RQ_SIM_READ, 3, mcc_sms_insert_phonebook_retmenu),
    Task(T_HAND_SIM_ENTRY, PICK_SMS_TEXT),
    Transf(mcc_dir_sms_insert_picked),
};
DIR_SCRIPT(mcc_dir_flash_branch_to_sms_insert) = {
    Task(T_SCROLL_FLAGS_OFF),
    Bsrp(RQ_CARD_READ, 5, mcc_sms_insert_phonebook_retmenu),
    Task(T_FIRST_SLOT, FIRST_NUMBER),
    If(IF_CARD_CANNOT_SERVE, 0, mcc_dir_card_no_number),
    Task(T_HAND_CARD, PICK_SMS_TEXT),
    Transf(mcc_dir_sms_insert_picked),
};
DIR_SCRIPT(mcc_dir_sms_insert_picked) = {
    If(IF_LONG_NUMBER, 1, mcc_dir_sms_insert_long_number),
    Task(T_SEARCH_START, 0),
    Task(T_FLAGS_OFF),
    Transf(mcc_sms_insert_phonebook),
};
DIR_SCRIPT(mcc_dir_sms_insert_long_number) = {Report(TX_NUMBER_TOO_LONG, REPORT_WARNING),
                                              Transf(mcc_sms_insert_phonebook_retmenu)};

// Naming a message's number (gv_SmsPhoneNumber) for the messaging module:
// the cards first, then the SIM's list; with fixed dialling on only the
// SIM's lists (the FDN list). The name is in gv_SmsName, empty when no
// entry holds the number.
namespace {
enum : u16 { T_SMS_SIM_LOOKUP = 14, T_SMS_CARD_LOOKUP = 60, T_SMS_NAME = 63, IF_SMS_NAME_NEXT = 14,
             RQ_CARD_SEARCH = 15, LOOKUP_SMS = 12 };
}  // namespace
extern const t_mcc mcc_dir_sim_search_name_for_sms_FDN_mode[], mcc_dir_return[];
DIR_SCRIPT(mcc_dir_flash_search_name_for_sms) = {
    If(IF_FDN_ON, 0, mcc_dir_sim_search_name_for_sms_FDN_mode),
    Task(T_SMS_SIM_LOOKUP, LOOKUP_SMS),
    Task(T_SMS_CARD_LOOKUP, LOOKUP_SMS),
    Bsrp(RQ_CARD_SEARCH, LOOKUP_SMS, mcc_dir_sim_search_name_for_sms_FDN_mode),
    Task(T_SMS_NAME),
    If(IF_SMS_NAME_NEXT, 0, mcc_dir_sim_search_name_for_sms_FDN_mode),
    Return(),
};
// The SIM's list of the mode (the lookup chooses ADN or FDN).
DIR_SCRIPT(mcc_dir_sim_search_name_for_sms_FDN_mode) = {
    Task(T_SMS_SIM_LOOKUP, LOOKUP_SMS),
    Bsrp(RQ_SIM_READ, LOOKUP_SMS, mcc_dir_return),
    Task(T_SMS_NAME),
    Return(),
};

// A message's cut e-mail address (ga_CutAdrsSMPBEmail) into a card chosen
// from the name list: a SIM entry cannot hold it ("Not allowed"), a card
// that holds an address already asks to overwrite it; saved, the
// messaging module's cut list again. Back returns to its choice of card,
// END leaves through its exit.
namespace {
enum : u16 { T_CUT_PICK = 246, CUT_PICK_EMAIL = 1, T_CUT_TO_CARD = 248, CUT_EMAIL = 10, IF_CARD_HAS_EMAIL = 154,
             RQ_CARD_SAVE = 14, TX_SAVING_ERROR = 3264 };
}  // namespace
extern const t_mcc mcc_sms_cut_number_redraw[], mcc_sms_cut_email_save_phonebook_menu[], mcc_sms_exit[],
    mcc_dir_sim_branch_to_cut_address_email[], mcc_dir_flash_branch_to_cut_address_email[],
    mcc_dir_cut_address_email_flash_overwrite_confirm[], mcc_dir_cut_address_email_flash_save[],
    mcc_dir_cut_address_email_flash_save_report[], mcc_dir_cut_address_email_save_error[],
    mcc_dir_in_cut_email_retmenu[], mcc_dir_in_cut_email_exit[];
DIR_SCRIPT(mcc_dir_cut_adrs_save_existed_entry) = {
    If(IF_FDN_ON, 0, mcc_dir_fdn_not_allowed),
    Task(T_CUT_PICK, CUT_PICK_EMAIL, 1),
    Task(T_LIST_TYPE, DIR_LIST_ADN),
    I(MCC_EBUF, 0),
    Transf(mcc_smpb_search_name),
};
DIR_SCRIPT(mcc_dir_cut_email_pick) = {
    If(IF_LINE_IS_SIM, 0, mcc_dir_sim_branch_to_cut_address_email),
    If(IF_LINE_IS_CARD, 0, mcc_dir_flash_branch_to_cut_address_email),
    Transf(mcc_smpb_me_dsp_scroll_continue),
};
DIR_SCRIPT(mcc_dir_sim_branch_to_cut_address_email) = {Report(TX_NOT_ALLOWED, REPORT_WARNING),
                                                       Transf(mcc_smpb_me_dsp_scroll_continue)};
DIR_SCRIPT(mcc_dir_flash_branch_to_cut_address_email) = {
    Task(T_SCROLL_FLAGS_OFF),
    Bsrp(RQ_CARD_READ, 5, mcc_dir_in_cut_email_retmenu),
    If(IF_CARD_HAS_EMAIL, 0, mcc_dir_cut_address_email_flash_overwrite_confirm),
    Transf(mcc_dir_cut_address_email_flash_save),
};
DIR_SCRIPT(mcc_dir_cut_address_email_flash_overwrite_confirm) = {
    I(MCC_CONFIRM, SG_DIR, SK_YES, SK_NO, TX_OVERWRITE_Q, nullptr, CONFIRM_KEYS),
    TakeKey(),
    OnKey(K_SELECT, mcc_dir_cut_address_email_flash_save),
    OnKey(K_INT, mcc_dir_cut_address_email_flash_save),
    OnKey(K_SEND, mcc_dir_cut_address_email_flash_save),
    OnKey(K_END, mcc_dir_in_cut_email_exit),
    Transf(mcc_smpb_me_dsp_scroll_continue),
};
DIR_SCRIPT(mcc_dir_cut_address_email_flash_save) = {
    Task(T_CUT_TO_CARD, CUT_EMAIL),
    Bsrp(RQ_CARD_SAVE, 5, mcc_dir_cut_address_email_save_error),
    Transf(mcc_dir_cut_address_email_flash_save_report),
};
DIR_SCRIPT(mcc_dir_cut_address_email_flash_save_report) = {
    Report(TX_SAVED),
    Task(T_SEARCH_START, 0),
    Task(T_FLAGS_OFF),
    Transf(mcc_sms_cut_number_redraw),
};
DIR_SCRIPT(mcc_dir_cut_address_email_save_error) = {
    Report(TX_SAVING_ERROR, REPORT_ERROR),
    Task(T_SEARCH_START, 0),
    Task(T_FLAGS_OFF),
    Transf(mcc_sms_cut_number_redraw),
};
DIR_SCRIPT(mcc_dir_in_cut_email_retmenu) = {
    Task(T_SEARCH_START, 0),
    Task(T_FLAGS_OFF),
    Transf(mcc_sms_cut_email_save_phonebook_menu),
};
DIR_SCRIPT(mcc_dir_in_cut_email_exit) = {
    Task(T_SEARCH_START, 0),
    Task(T_FLAGS_OFF),
    Transf(mcc_sms_exit),
};
