// The phonebook's screen scripts: the codes they use and their record
// builders.
#pragma once

#include "dirint.h"
#include "look.h"

namespace dirflow {

// Fills one script record. The parameter order is the field order of t_mcc except that a5, the
// last field, comes after the link. The defaults leave unused fields at zero and the link null, so
// each builder below names just what its op needs. Being constexpr, a table made of these calls is
// a constant, and a script can hold another script's address before any code has run.
constexpr t_mcc I(u8 op, u8 a1 = 0, u16 a2 = 0, u16 a3 = 0, u16 a4 = 0, const t_mcc* link = nullptr, u16 a5 = 0) {
  return {op, a1, a2, a3, a4, link, a5};
}
// A task of the phonebook's own module. Its code goes in a2 and its arguments in a3 and a4, so
// Task(T_LIST_TYPE, DIR_LIST_ADN) carries the list type in a3.
constexpr t_mcc Task(u16 code, u16 a3 = 0, u16 a4 = 0) { return I(MCC_TASK, SG_DIR, code, a3, a4); }
// The same record for another module, whose slot takes the place of SG_DIR in a1. The code is then
// a number of that module: the infrared pick passes SG_SMTP with 24 and 0x0100, and 24 has nothing
// to do with a phonebook task 24.
constexpr t_mcc TaskOf(u8 slot, u16 code, u16 a3 = 0) { return I(MCC_TASK, slot, code, a3); }
// Goes to the link for good when the condition holds, because a4 is 0; otherwise the next record
// runs. Several in a row work as a chain of cases, with the record after them as the default:
// mcc_dir_irda_pick tests for a SIM row, then for a card row, and ends in a Transf back to
// scrolling.
constexpr t_mcc If(u16 code, u16 a3, const t_mcc* link) { return I(MCC_IF, SG_DIR, code, a3, 0, link); }
// A condition that calls its link and comes back.
constexpr t_mcc IfCall(u16 code, u16 a3, const t_mcc* link) { return I(MCC_IF, SG_DIR, code, a3, 1, link); }
// A one-way branch on another module's condition. With 1 in a4 it would call the link and come
// back, as IfPrivacyCall does.
constexpr t_mcc IfOf(u8 slot, u16 code, u16 a3, const t_mcc* link) { return I(MCC_IF, slot, code, a3, 0, link); }
// A request and its reply; the error reply goes on at vp_Err.
constexpr t_mcc Bsrp(u16 code, u16 a3, const t_mcc* vp_Err) { return I(MCC_BSRP, SG_DIR, code, a3, 0, vp_Err); }
constexpr t_mcc Ip(u16 code) { return I(MCC_IP, SG_DIR, code); }
// Runs the linked script and continues with the next record once that script reaches a Return.
constexpr t_mcc Call(const t_mcc* link) { return I(MCC_CALL, 0, 0, 0, 0, link); }
// Hands control to the linked script without coming back. A script is known to others by a bare
// pointer with no length, so its last record has to pass control on, and this is the usual way to
// do it.
constexpr t_mcc Transf(const t_mcc* link) { return I(MCC_TRANSF, 0, 0, 0, 0, link); }
constexpr t_mcc Return() { return I(MCC_RETURN); }
// These go into a1, the u8 field that holds the module slot in a task or a condition.
enum : u8 { REPORT_INFO = 1, REPORT_WARNING = 5, REPORT_ERROR = 6 };
// The text number goes in a4, with a fixed 2 in a2. Report(EDIT_BUFFER_TEXT, type) builds the same
// record as ReportBuffer(type), since both put 65535 there.
constexpr t_mcc Report(u16 text, u8 type = REPORT_INFO) { return I(MCC_REPORT, type, 2, 0, text); }
// The edit buffer's first line (an error reply's text) as the report.
constexpr t_mcc ReportBuffer(u8 type = REPORT_INFO) { return I(MCC_REPORT, type, 2, 0, 65535); }
// Draws count texts numbered upwards from first: Menu(level, 4, TX_OPT_CALL_BACK) covers 3543 to
// 3546. The texts of one menu must therefore have consecutive numbers.
constexpr t_mcc Menu(u16 level, u16 count, u16 first) {
  // Bit 0x0040 is set for every menu, and the caller may add flags to the level: 1 |
  // MENU_OWN_TEXTS gives 0x0011 and is stored as 0x0051. The cast is there because the OR is done
  // in int.
  return I(MCC_MENU, 0, first, count, static_cast<u16>(level | 0x0040));
}
// The caller chooses the op, and the text goes in a5, the field behind the link, not in a4 where a
// report has its text.
constexpr t_mcc Item(u8 op, u16 text, const t_mcc* link) { return I(op, 0, 0, 0, 0, link, text); }
// keys is a mask of F_ bits such as EDIT_KEYS, while title is a text number.
constexpr t_mcc Edit(u16 editor, u16 keys, u16 title) { return I(MCC_EDIT, SG_DIR, editor, keys, title); }
// The key that ended an editor or a wait, and a branch on it.
constexpr t_mcc TakeKey() { return I(MCC_IP, SG_ED, 3); }
// Belongs after TakeKey, and several can follow one TakeKey to tell keys apart. It takes a K_
// code, not an F_ bit. Both are plain u16 values, so the compiler accepts a mix-up: F_SEND is 1,
// which here would mean K_BACK_HELD.
constexpr t_mcc OnKey(u16 key, const t_mcc* link) { return I(MCC_IF, SG_ED, 1, key, 0, link); }

// Keys as the scripts test them.
enum : u16 {
  // Plain codes, one per key, compared one at a time. They can't be combined with OR: K_BACK |
  // K_UP is 6, which is K_LEFT.
  K_BACK_HELD = 1, K_BACK = 2, K_UP = 4, K_DOWN = 5, K_LEFT = 6, K_RIGHT = 7, K_SEND = 8, K_END = 9,
  K_SELECT = 14, K_BACK_SOFT = 15, K_VOL_UP = 16, K_EAR = 17, K_INT = 18, K_VOL_DOWN = 19,
};
// Key filters: SEND/OK, END, CLEAR, CLEAR held, up, down, the soft keys,
// volume, the earpiece key.
enum : u16 {
  // One bit per key, so that filters can be combined with OR.
  F_SEND = 0x0001, F_END = 0x0002, F_CLEAR = 0x0004, F_CLEAR_HELD = 0x0008, F_UP = 0x0010, F_DOWN = 0x0020,
  F_SOFT1 = 0x0100, F_SOFT2 = 0x0200, F_VOL_UP = 0x0400, F_VOL_DOWN = 0x0800, F_EAR = 0x8000,
};
// Comes to 0x030B. CLEAR is let through only when held; a short CLEAR is not in the mask.
constexpr u16 EDIT_KEYS = F_SEND | F_END | F_CLEAR_HELD | F_SOFT1 | F_SOFT2;
// Adds the up, down and volume keys to the edit mask, giving 0x0F3B. The short CLEAR stays out
// here too, since the list has a search field to edit.
constexpr u16 LIST_KEYS = EDIT_KEYS | F_UP | F_DOWN | F_VOL_UP | F_VOL_DOWN;
// Here the short CLEAR is included, along with the earpiece key: 0x830F.
constexpr u16 VIEW_KEYS = F_SEND | F_END | F_CLEAR | F_CLEAR_HELD | F_SOFT1 | F_SOFT2 | F_EAR;
// The short CLEAR counts but the held one does not: 0x0307.
constexpr u16 CONFIRM_KEYS = F_SEND | F_END | F_CLEAR | F_SOFT1 | F_SOFT2;
constexpr u16 EDIT_BUFFER_TEXT = 65535;
// A menu whose item texts the module writes (action or list).
constexpr u16 MENU_OWN_TEXTS = 0x0010;
// Editors: the list's search field, the name search, a number, a name, a
// SIM location.
enum : u16 { ED_NAME_SEARCH = 68, ED_NUMBER = 31, ED_NAME = 21, ED_LOCATION = 30 };

// Conditions.
enum : u16 {
  // Codes for If and IfCall. They are numbered apart from the actions and requests below, so one
  // number may occur in all three: 2 is IF_FDN_OFF, T_LOG_ENTRY_DELETED and RQ_SIM_DELETE. The op
  // decides which is meant. A record has a single link, so a test that needs branching both ways
  // has a condition for each side, as with fixed dialling on and off.
  IF_FDN_ON = 1, IF_FDN_OFF = 2, IF_EMPTY_NUMBER = 5, IF_LONG_NUMBER = 6, IF_BOTH_EMPTY = 29, IF_SIM_EMPTY = 31,
  IF_CARDS_EMPTY = 32, IF_LOG_NAMES_LEFT = 33, IF_ONE_CARD = 37, IF_ONE_SIM = 38, IF_LINE_IS_SIM = 39,
  IF_LINE_IS_CARD = 40, IF_SEARCH_START = 41, IF_NO_SDN = 45, IF_NO_NUMBER = 51, IF_NO_SUCH_LOCATION = 55,
  IF_SIM_FULL = 57, IF_AFTER_ADD = 62, IF_SIM_ROW_NEXT = 65, IF_CARD_ROW_NEXT = 66, IF_SIM_ROW_PREV = 67,
  IF_CARD_ROW_PREV = 68, IF_EBUF_EMPTY = 69, IF_RESULT_IS_CARD = 28, IF_CARD_SLOT_EMPTY = 21, IF_FROM_CALLLOG = 91,
  IF_ROWS_READ = 107, IF_INPUT_SHOWN = 70, IF_ADD_TO_SIM = 140, IF_LIST_TYPED = 272, IF_LIST_FIELD_OPEN = 273, IF_IRDA_PICK = 46, IF_SMS_PICK = 48, IF_CARD_CANNOT_SERVE = 115, IF_CF_PICK = 56,
  IF_VMS_PICK = 60, IF_FDN_SHOWN = 138, IF_SD_PICK = 58, IF_IN_CALL = 120, IF_SMS_INSERT_PICK = 49,
  IF_INPUT_VALID = 80, IF_INPUT_FROM_FIRST = 71, IF_INPUT_FROM_LAST = 72, IF_RESULT_IS_SIM = 82,
  IF_READ_SHOWN = 83, IF_DTMF_PICK = 50,
};
// Actions.
enum : u16 {
  // Codes for Task. The infrared scripts define two more for the same module, 115 and 116, in
  // their own source file, so a new action must avoid those as well.
  T_LOG_ENTRY_DELETED = 2, T_LOG_NEXT_NUMBER = 3, T_LOG_PUT_NAME = 4, T_EBUF_TO_NAME = 9, T_EBUF_TO_NUMBER = 10,
  // T_LIST_TYPE takes the list in a3 and has to come before requests that depend on it: the
  // infrared send-all selects DIR_LIST_ADN first and then asks for the counts.
  T_LIST_TYPE = 16, T_READ_NEXT = 20, T_DRAW_LIST = 21, T_DRAW_SIM_VIEW = 36, T_NEW_CARD = 42,
  T_SEARCH_START = 43, T_NUMBER_STORE = 46, T_STORE_NUMBER_NAME = 48, T_CALL_SIM = 51, T_NUMBER_TO_EBUF = 52,
  T_NAME_TO_EBUF = 53, T_SEARCH_INIT = 58, T_OPTION_TITLE = 59, T_NEXT_ROW = 73, T_SCROLL_UP = 74,
  T_SCROLL_DOWN = 75, T_SCROLL_FLAGS_OFF = 76, T_CHOOSE_ROW = 77, T_WINDOW_BY_EDIT = 78, T_WINDOW_SIZE = 79,
  T_CARD_NAME_TO_EBUF = 80, T_SIM_NAME_TO_EBUF = 81, T_SIM_ORDER_COUNT = 82, T_FLASH_ORDER_COUNT = 83,
  T_FIRST_SLOT = 90, T_CALLRECORD_OFF = 94, T_NAMES_CHANGED = 102, T_LOG_NUMBER_CHANGED = 103,
  T_SIM_NUMBER_TO_EBUF = 117, T_CARD_NUMBER_TO_EBUF = 120, T_IDLE_SAVE_MODE = 127, T_FLAGS_OFF = 130,
  T_FIRST_FREE_TO_EBUF = 134, T_LOCATION_FROM_EBUF = 136, T_CALL_ORIGIN = 138, T_ADDNEW_FLAG = 139,
  T_CONFIRM_TEXT = 140, T_NAME_LIMIT = 153, T_LIST_FRAME = 171, T_INPUT_EDIT_ID = 172, T_SELECT_BY_INPUT = 173,
  T_SCROLL_OR_VIEW = 176, T_SCROLL_TO_VIEW = 177, T_VIEW_TO_SCROLL = 178, T_INPUT_READ_ID = 185,
  T_ROWS_LEFT_DOWN = 199, T_STOP_LIST_TIMER = 201, T_SEARCH_TEXT_KEEP = 202, T_SEARCH_TEXT_BACK = 203,
  T_RESULT_SOURCE = 222, T_SMS_IN_PB = 224, T_MENU_ADDNEW = 237, T_ADD_CHOICE = 239, T_DRAW_NUMBER_CHOICE = 118,
  T_NUMBER_CHOICE_STEP = 119, T_SLOT_ROW = 184, T_SELECT_BY_READ = 186, T_WINDOW_AT_LAST = 197,
  // T_WINDOW_IN_ORDER takes its value from the constant in the module's own headers, so the
  // scripts and the code using that constant keep the same number.
  T_INPUT_LINE = 200, T_WINDOW_IN_ORDER = DIR_TASK_WINDOW_IN_ORDER, T_DRAW_SIM_NUMBER = 38,
  T_DRAW_SIM_LOCATION = 39, T_DRAW_LOCATION_LINE = 135,
};
// Requests.
enum : u16 {
  // Codes for Bsrp, each use of which names a script for the error reply. The records after a
  // request rely on its result, as when the infrared hand-over follows RQ_SIM_READ or
  // RQ_CARD_READ.
  RQ_SIM_READ = 0, RQ_SIM_SAVE = 1, RQ_SIM_DELETE = 2, RQ_STATUS = 3, RQ_CARD_READ = 6, RQ_CARD_STATUS = 7,
  RQ_CARD_BY_NAME = 17, RQ_SIM_SEARCH = 18,
};
// Other modules: the settings module's privacy flag task and its privacy
// mask condition (the phonebook's bit), the security module's
// fixed-dialling support condition.
enum : u16 { SET_TASK_PRIVACY_SEEN = 142, SET_IF_PRIVACY = 18, PRIVACY_PHONEBOOK = 32, SEC_IF_FDN_SUPPORTED = 34 };
// The phone password asked, and the flow goes on, when the privacy mask
// protects the phonebook.
constexpr t_mcc IfPrivacyCall(const t_mcc* link) { return I(MCC_IF, SG_SET, SET_IF_PRIVACY, PRIVACY_PHONEBOOK, 1, link); }
// Input 2: what ended the list's editor.
enum : u16 { IP_LIST_INPUT = 2 };

// Texts and soft keys.
enum : u16 {
  TX_SIM = 322, TX_PHONE = 323, TX_SAVED = 2619, TX_DELETED = 2625, TX_ENTER_NUMBER = 2634,
  TX_NOT_ALLOWED = 2475, TX_NO_NUMBER = 1912,
  // From here the numbers count up by themselves, from 2700 to TX_UNKNOWN at 2730. Inserting a
  // name shifts all the later ones to other texts, and one added at the end would get 2731, which
  // is TX_DELETE.
  TX_FIND_NAME = 2700, TX_FDN_LIST, TX_ADD_ENTRY, TX_SPEED_DIAL, TX_INFORMATION, TX_OWN_NUMBER, TX_MANAGEMENT,
  TX_SERVICE_DIR, TX_NO_ENTRY, TX_INITIALIZING, TX_ENTER_NAME, TX_EDIT_NUMBER, TX_EDIT_NAME, TX_SEND_MESSAGE,
  TX_ASSIGN_SPEED, TX_COPY_TO_PHONE, TX_COPY_TO_FDN, TX_DELETE_ENTRY, TX_NO_NUMBER_SIM, TX_NUMBER_TOO_LONG,
  TX_DELETE_ERROR, TX_SAVE_TO, TX_FDN, TX_TO_SIM, TX_OUT_OF_RANGE, TX_EMPTY_ENTRY, TX_SIM_MEMORY_FULL,
  TX_COPY_TO_SIM, TX_EDIT, TX_DELETE_NUMBER, TX_UNKNOWN,
};
// The values from 2731 to 2739 carry on the run above, but each is written out, so their order
// here doesn't matter.
enum : u16 { TX_EMPTY = 341, TX_CALL_BACK = 2631, TX_SURE_TO_DELETE = 329, TX_DELETE = 2731,
             TX_SERVICE_NOT_AVAILABLE = 2732, TX_COPY_ALL = 2733, TX_DELETE_ALL = 2734,
             TX_IDLE_LONG_NUMBER = 2735, TX_MEMORY_STATUS = 2652, TX_FDN_ENABLED = 266, TX_FDN_DISABLED = 2736,
             TX_FDN_ALREADY_ON = 2737, TX_FDN_ALREADY_OFF = 2738, TX_SAVE_Q = 2739, TX_OVERWRITE_Q = 386 };
enum : u16 { TX_SEND_BY_IRDA = 1657, TX_SEND_ALL_BY_IRDA = 1658 };
// A menu draws the texts that follow its first one: each menu's items as a
// block of their own.
enum : u16 {
  // The blocks touch: this one ends at 3542 and the next starts at 3543. A fourth entry would
  // share its number with TX_OPT_CALL_BACK, so a longer menu needs a new range. Some wordings have
  // a second number elsewhere, such as TX_EDIT beside TX_OPT_EDIT, because a block can't borrow a
  // text from outside its run.
  TX_MENU_PHONE = 3540, TX_MENU_SIM, TX_MENU_FDN,
  TX_OPT_CALL_BACK = 3543, TX_OPT_SEND_MESSAGE, TX_OPT_EDIT, TX_OPT_DELETE_NUMBER,
  TX_OPT_EDIT_NUMBER = 3547, TX_OPT_EDIT_NAME, TX_OPT_DELETE,
  TX_MGN_COPY_ALL = 3550, TX_MGN_DELETE_ALL, TX_MGN_MEMORY_STATUS, TX_MGN_SEND_BY_IRDA, TX_MGN_SEND_ALL_BY_IRDA,
};
enum : u16 { SK_YES = 24, SK_NO = 25 };
// Send message: the kinds (a menu block), the refusal.
enum : u16 { TX_MSG_SMS = 3900, TX_MSG_MMS, TX_INVALID_NUMBER };

}  // namespace dirflow

// The multimedia messages' privacy (settings condition 18, bit 2): the
// phone password asked (called, back on success) before the MMS editor.
extern const t_mcc mcc_set_privacy_password[];
extern const t_mcc mcc_mms_call_log_option_send_mms[];
// A ready-made record to place in a script. The 1 in a4 makes it a call, so the script goes on
// with its next record after the password succeeds. It has the form of IfPrivacyCall with mask 2
// in place of 32.
inline constexpr t_mcc k_MmsPrivacy = {MCC_IF, SG_SET, 18, 2, 1, mcc_set_privacy_password, 0};

// Defines a script that other files can name. A const array at namespace scope is private to its
// file in C++, so without the extern declaration first, links from other files would not resolve.
// It belongs at global scope, where the declarations below are; inside a namespace it would define
// a different array.
#define DIR_SCRIPT(name)      \
  extern const t_mcc name[]; \
  const t_mcc name[]

// Scripts refer to each other in circles and across files, so they are declared ahead of their
// definitions. The arrays have no size here, so only their addresses can be used, which is all a
// link needs.
extern const t_mcc mcc_call_mo_setup[];
extern const t_mcc mcc_dir_speed_dial_in_sim_view_option[], mcc_dir_phonebook_info[], mcc_dir_fdn_on[],
    mcc_dir_fdn_off[], mcc_dir_fdn_enabled[], mcc_dir_cl_before_get_buffer_script[],
    mcc_dir_idle_phonebook_save_preprocess[], mcc_dir_check_speed_dial[], mcc_dir_cr_empty_return[],
    mcc_dir_cl_list_nonumber_call[], mcc_dir_mcl_consult_script[], mcc_dir_lnr_consult[], mcc_dir_lnd_consult[],
    mcc_dir_speed_dial_chk_privacy[], mcc_dir_speed_dial[], mcc_dir_set_type_sdn[], mcc_dir_mgn[],
    mcc_dir_set_type_ownnb[], mcc_dir_mgn_fdn[], mcc_dir_mcl_list[], mcc_dir_lnr_list[], mcc_dir_lnd_list[];
// The infrared pick runs from mcc_dir_irda_send_one, which sets the infrared module's state and
// opens the name list, to mcc_dir_irda_pick, which sorts the chosen row into the SIM or the card
// branch. If reading the entry fails, either branch leaves through mcc_dir_in_irda_exit, which
// resets the exchange before going back a level.
extern const t_mcc mcc_dir_irda_send_one[], mcc_dir_irda_send_all[], mcc_dir_irda_pick[], mcc_dir_sim_branch_to_irda[],
    mcc_dir_flash_branch_to_irda[], mcc_dir_in_irda_exit[];
extern const t_mcc mcc_dir_cf_pick[], mcc_dir_in_cf_retmenu[], mcc_dir_in_cf_exit[];
extern const t_mcc mcc_dir_dtmf_pick[], mcc_dir_in_dtmf_retmenu[], mcc_dir_in_dtmf_exit[];
extern const t_mcc mcc_sms_dir_send_init[], mcc_sms_cl_send[], mcc_sms_insert_phonebook[],
    mcc_sms_insert_phonebook_retmenu[], mcc_dir_sms_insert_pick[], mcc_dir_sim_view_option_send_msg[],
    mcc_dir_flash_view_option_send_msg[], mcc_dir_wrong_nonumber_report[];
extern const t_mcc mcc_dir_sms_pick[], mcc_dir_in_sms_retmenu[], mcc_dir_in_sms_exit[],
    mcc_dir_search_phonebook_for_msg[], mcc_dir_privacy_password[], mcc_dir_paste_from_callrecord[];
extern const t_mcc mcc_dir_vms_pick[], mcc_dir_in_vms_retmenu[], mcc_dir_in_vms_exit[], mcc_dir_check_vms_dial[],
    mcc_dir_create_dyn_sel_vm[], mcc_dir_vms_cf_num_get_from_vms[], mcc_dir_fdn_status[], mcc_service_hotline[],
    mcc_customer_manager[], mcc_mobile_secretary[], mcc_cm_create_dyn_sel_sh[], mcc_cm_create_dyn_sel_cm[],
    mcc_cm_create_dyn_sel_ms[], mcc_cm_create_dyn_sel_ac[], mcc_dir_total_add_new_for_fdn_list[], mcc_dir_copy_all[];
extern const t_mcc mcc_dir_sd_pick[], mcc_dir_in_sd_retmenu[], mcc_dir_in_sd_exit[],
    mcc_dir_sim_view_option_copy_sim2fdn[], mcc_dir_sim_view_option_copy_sim2adn[],
    mcc_dir_sim_view_option[], mcc_dir_sim_view_option_from_fdn[], mcc_dir_cr_deleteall_menu[],
    mcc_dir_copy_to_fdn_after_pin2[], mcc_dir_vms_status_ind_script[],
    mcc_dir_vms_dial_for_voice_mail_msg_script[];
// The main flows that the special picks join: the infrared pick enters at
// mcc_dir_total_search_name_script and returns to mcc_smpb_me_dsp_scroll_continue when the row is
// neither a SIM entry nor a card. mcc_dir_not_init_error takes the error reply of both count
// requests in the send-all.
extern const t_mcc mcc_dir_set_main_menu_script[], mcc_dir_set_type_adn[], mcc_dir_set_type_fdn[],
    mcc_dir_set_type_adn_return[], mcc_dir_set_type_fdn_return[], mcc_dir_adn_main_menu[],
    mcc_dir_adn_main_menu_not_sdn[], mcc_dir_fdn_main_menu_not_sdn[], mcc_dir_display_list_empty[],
    mcc_dir_not_init_error[], mcc_dir_general_error[], mcc_dir_fdn_not_allowed[], mcc_dir_branch_retmenu[],
    mcc_dir_branch_exit[], mcc_dir_total_search_name_script[], mcc_dir_total_search_name_for_FDN_check[],
    mcc_dir_total_search_name_for_FDN[], mcc_smpb_search_name[], mcc_dir_total_search_init_new[],
    mcc_dir_search_init[], mcc_read_flash_order[], mcc_read_sim_order[], mcc_dir_flash_only[], mcc_dir_sim_only[],
    mcc_smpb_search_name_list[], mcc_read_record_smpb[], mcc_dir_read_one[], mcc_dir_sim_read[],
    mcc_dir_flash_read[], mcc_dir_list_screen[], mcc_smpb_me_dsp_scroll[], mcc_smpb_me_dsp_scroll_continue[],
    mcc_display_smpb_entry[], mcc_smpb_search_name_input[], mcc_smpb_search_inputed_name_list[],
    mcc_smpb_search_inputed_name_invalid[], mcc_dir_sim_only_input_new[], mcc_dir_flash_only_input_new[],
    mcc_smpb_search_inputed_name_list_from_view[], mcc_dir_list_from_card_view[], mcc_smpb_scroll_up_new[],
    mcc_smpb_scroll_down_new[], mcc_before_view[], mcc_dir_sim_before_view[], mcc_dir_phone_before_view[],
    mcc_dir_total_search_name_view[], mcc_dir_sim_record_view[], mcc_dir_initiate_call[],
    mcc_dir_before_send_call[], mcc_dir_read_sim_before_send_call[], mcc_dir_search_name_list_sim_send_call[],
    mcc_dir_read_flash_before_send_call[], mcc_dir_card_no_number[], mcc_dir_sim_view_option_from_adn[],
    mcc_dir_sim_view_option_edit_number[], mcc_dir_sim_edit_number_editor[], mcc_dir_sim_edit_no_number[],
    mcc_dir_long_number_retmenu[], mcc_dir_sim_view_option_change_name[], mcc_dir_sim_save_changed[],
    mcc_dir_sim_save_error[], mcc_dir_sim_view_option_delete[], mcc_dir_bsrp_delete_req[], mcc_dir_deleted_back[],
    mcc_dir_delete_error[], mcc_calllog_delete_all_update_loop[], mcc_dir_calllog_update_one[],
    mcc_dir_total_before_menu_add_new_path[], mcc_dir_total_menu_add_new_path[],
    mcc_dir_total_menu_add_new_before_save_new[], mcc_dir_total_add_new[], mcc_dir_total_add_new_number[],
    mcc_dir_total_add_new_before_path[], mcc_dir_no_number_error[], mcc_dir_sim_add_new_before_input_name[],
    mcc_dir_sim_add_new_input_name2[], mcc_dir_sim_mem_full[], mcc_dir_sim_add_new_input_pos[],
    mcc_dir_sim_add_new_input_pos_edit[], mcc_dir_sim_add_new_before_save[], mcc_dir_sim_add_new_return_pos[],
    mcc_dir_sim_add_new_save_range_err[], mcc_dir_sim_add_new_save[], mcc_dir_sim_add_new_after_save[],
    mcc_dir_sim_add_new_after_save_view[];
