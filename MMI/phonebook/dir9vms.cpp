// The mailbox and the operator's service items: calling the mailbox from
// the idle screen (the SIM's mailbox list or the stored copy), the mailbox
// list with its options, the items' number editors and their saving, the
// mailbox as a forwarding number, and the phonebook picking a mailbox
// number.
#include "dir9flow.h"
#include "sspick.h"

using namespace dirflow;

extern const t_mcc mcc_ss_check_return_edit_screen[];

namespace {
enum : u16 {
  T_SEL_VOICE = 270, T_ITEM_LOAD = 154, T_VMS_LIST = 155, T_VMS_INDEX = 156, T_ITEM_TO_EBUF = 157,
  T_ITEM_TAKE_NUMBER = 158, T_VMS_PB = 159, T_VMS_FROM_PB = 160, T_ITEM_STORE = 161, T_VMS_ENTRY_STORE = 162,
  T_ITEM_DELETE = 163, T_ITEM_NAME_TO_EBUF = 164, T_ITEM_NAME_EDIT = 165,
  T_CALL_AFTER_SAVE = 167, T_EDIT_CAUSE = 168, T_ITEM_CALL_NUMBER = 169, T_LINE_INFO = 170, T_HAND_EDITED = 226,
  T_ITEM_CLEAR = 227, T_PREFIX_CALL = 271, T_CF_MAILBOXES = 148, T_CF_SLOT = 149, T_CF_MAILBOX_OUT = 147,
  T_CF_ROWS = 150, T_HAND_SIM_ENTRY = 144, T_HAND_CARD = 145, T_ENTRY_DELETED_NAMES = 2,
  IF_VMS_IN_SIM = 59, IF_ITEM_EDIT_EMPTY = 61, IF_ITEM_EMPTY = 63, IF_CALL_AFTER_SAVE = 64,
  IF_VMS_READ_ALL = 73, IF_CF_MAILBOXES = 74, IF_LINE_INFO = 75, IF_SEL_VOICE = 169, IF_NO_AREA_CODE = 170,
  RQ_VMS_READ = 21, VMS_READ = 22,
  VMS_UNKNOWN = 0, VMS_STORED = 1, VMS_SIM = 2, ITEM_MAILBOX = 0, ITEM_HOTLINE = 1, ITEM_MANAGER = 2,
  ITEM_SECRETARY = 3, ITEM_AREA_CODE = 4, PICK_SERVICE = 4, MAILBOX_ORIGIN = 7,
  TX_VMS_EMPTY = 3800, TX_SH_EMPTY, TX_CM_EMPTY, TX_MS_EMPTY, TX_VMS_NUMBER, TX_SH_NUMBER, TX_NUMBER,
  TX_MS_NUMBER, TX_AREA_CODE, TX_ENTER_AREA_CODE, TX_NAME,
  // The customer manager's menu: name, number.
  TX_CM_MENU = 4573,
};
}  // namespace

extern const t_mcc mcc_dir_vms_not_ready[], mcc_dir_read_sim_vms_for_voice_mail_msg[], mcc_dir_read_sim_vms_idle[], mcc_dir_read_eeprom_vms_idle[],
    mcc_dir_read_sim_vms_records[], mcc_dir_read_eeprom_vms[], mcc_dir_vms_check_number[],
    mcc_dir_set_num_for_call[], mcc_dir_vmwi_connect_to_vms[], mcc_dir_report_vms_empty_report[],
    mcc_dir_report_vms_empty[], mcc_dir_report_sh_empty[], mcc_dir_report_cm_empty[], mcc_dir_report_ms_empty[],
    mcc_dir_edit_vms_number[], mcc_dir_edit_vms_num[], mcc_dir_edit_sh_num[], mcc_dir_edit_cm_num[],
    mcc_dir_edit_ms_num[], mcc_dir_edit_ac_num[], mcc_dir_item_number_accepted[], mcc_dir_item_pick_number[],
    mcc_dir_save_vms_in_sim[], mcc_dir_save_vms_in_eeprom[], mcc_dir_vms_post_saving_action[],
    mcc_dir_vms_long_number[], mcc_dir_read_vms_list[], mcc_dir_vms_option[], mcc_dir_change_vms_name[],
    mcc_dir_vms_delete_confirm[], mcc_dir_vms_delete[], mcc_dir_delete_sim_vms[], mcc_dir_delete_eeprom_vms[],
    mcc_dir_vms_deleted[], mcc_dir_vms_read_for_cf_num[], mcc_dir_vms_cf_num_set[], mcc_dir_vms_empty_report[],
    mcc_dir_create_vms_list_cf_num_set[], mcc_dir_vms_cf_num_select[], mcc_dir_cm_ms_add_ac[],
    mcc_dir_item_call[], mcc_dir_sim_branch_to_vms[], mcc_dir_flash_branch_to_vms[], mcc_dir_vms_picked[];

// ---------------------------------------------------------------- reading the mailbox

// The SIM's mailbox list record by record, then back to the caller.
DIR_SCRIPT(mcc_dir_read_sim_vms_records) = {
    If(IF_VMS_READ_ALL, 0, mcc_dir_return),
    Bsrp(RQ_VMS_READ, VMS_READ, mcc_dir_read_sim_vms_records),
    Transf(mcc_dir_read_sim_vms_records),
};
// The mailbox list from the SIM when it has one, else the stored copy; the
// entry of the active line chosen (task 156 with a3).
#define DIR_READ_VMS(name, a3)                                \
  DIR_SCRIPT(name) = {                                        \
      If(IF_VMS_IN_SIM, VMS_STORED, mcc_dir_read_eeprom_vms), \
      Task(T_LIST_TYPE, DIR_LIST_VMS),                        \
      Bsrp(RQ_STATUS, 0, mcc_dir_read_eeprom_vms),            \
      Call(mcc_dir_read_sim_vms_records),                     \
      Task(T_VMS_INDEX, a3),                                  \
      Return(),                                               \
  }
DIR_READ_VMS(mcc_dir_read_sim_vms_idle, 1);
DIR_READ_VMS(mcc_dir_read_sim_vms_for_voice_mail_msg, 2);
DIR_READ_VMS(mcc_dir_read_vms_list, 0);
DIR_SCRIPT(mcc_dir_read_eeprom_vms) = {Task(T_VMS_INDEX, 0), Task(T_ITEM_LOAD), Return()};

// ---------------------------------------------------------------- calling it

// Send on a single 1 in the idle screen.
DIR_SCRIPT(mcc_dir_check_vms_dial) = {
    If(IF_IN_CALL, 0, mcc_call_mo_setup),  // during a call the digit is the call module's
    Task(T_SEL_VOICE, ITEM_MAILBOX),
    If(IF_VMS_IN_SIM, VMS_UNKNOWN, mcc_dir_vms_not_ready),
    Call(mcc_dir_read_sim_vms_idle),
    Transf(mcc_dir_vms_check_number),
};
// The messaging module's voice-mail notice: the mailbox of the notice's
// line.
DIR_SCRIPT(mcc_dir_vms_dial_for_voice_mail_msg_script) = {
    Task(T_SEL_VOICE, ITEM_MAILBOX),
    If(IF_VMS_IN_SIM, VMS_UNKNOWN, mcc_dir_vms_not_ready),
    Call(mcc_dir_read_sim_vms_for_voice_mail_msg),
    Transf(mcc_dir_vms_check_number),
};
// The supervisor's list indication: whether the SIM holds mailbox numbers.
DIR_SCRIPT(mcc_dir_vms_status_ind_script) = {Ip(1), I(MCC_EXIT)};
DIR_SCRIPT(mcc_dir_vms_not_ready) = {Report(TX_INITIALIZING, REPORT_WARNING), Transf(mcc_dir_exit)};
DIR_SCRIPT(mcc_dir_vms_check_number) = {
    If(IF_ITEM_EMPTY, 1, mcc_dir_report_vms_empty_report),
    Transf(mcc_dir_set_num_for_call),
};
DIR_SCRIPT(mcc_dir_set_num_for_call) = {
    Task(T_PREFIX_CALL),
    Task(T_ITEM_CALL_NUMBER),
    Task(T_CALL_ORIGIN, 1, MAILBOX_ORIGIN),
    IfCall(IF_LINE_INFO, 1, mcc_dir_vmwi_connect_to_vms),
    Task(T_FLAGS_OFF),
    Transf(mcc_call_mo_setup),
};
DIR_SCRIPT(mcc_dir_vmwi_connect_to_vms) = {Task(T_LINE_INFO, 2), Return()};

// No number: the item's report, then its number editor; the number is
// called once saved.
DIR_SCRIPT(mcc_dir_report_vms_empty_report) = {
    If(IF_SEL_VOICE, ITEM_HOTLINE, mcc_dir_report_sh_empty),
    If(IF_SEL_VOICE, ITEM_MANAGER, mcc_dir_report_cm_empty),
    If(IF_SEL_VOICE, ITEM_SECRETARY, mcc_dir_report_ms_empty),
    Transf(mcc_dir_report_vms_empty),
};
#define DIR_ITEM_EMPTY(name, text)                    \
  DIR_SCRIPT(name) = {                                \
      Report(text, REPORT_WARNING),                   \
      Task(T_ITEM_CLEAR, 1),                          \
      Task(T_EDIT_CAUSE, 3),                          \
      Task(T_VMS_FROM_PB, 0),                         \
      Task(T_CALL_AFTER_SAVE, 1),                     \
      Transf(mcc_dir_edit_vms_number),                \
  }
DIR_ITEM_EMPTY(mcc_dir_report_vms_empty, TX_VMS_EMPTY);
DIR_ITEM_EMPTY(mcc_dir_report_sh_empty, TX_SH_EMPTY);
DIR_ITEM_EMPTY(mcc_dir_report_cm_empty, TX_CM_EMPTY);
DIR_ITEM_EMPTY(mcc_dir_report_ms_empty, TX_MS_EMPTY);

// ---------------------------------------------------------------- the items' number editors

DIR_SCRIPT(mcc_dir_edit_vms_number) = {
    Task(T_ITEM_TO_EBUF),
    If(IF_SEL_VOICE, ITEM_HOTLINE, mcc_dir_edit_sh_num),
    If(IF_SEL_VOICE, ITEM_MANAGER, mcc_dir_edit_cm_num),
    If(IF_SEL_VOICE, ITEM_SECRETARY, mcc_dir_edit_ms_num),
    If(IF_SEL_VOICE, ITEM_AREA_CODE, mcc_dir_edit_ac_num),
    Transf(mcc_dir_edit_vms_num),
};
#define DIR_ITEM_EDITOR(name, prompt)                     \
  DIR_SCRIPT(name) = {                                    \
      Edit(ED_NUMBER, EDIT_KEYS, prompt),                 \
      TakeKey(),                                          \
      OnKey(K_END, mcc_dir_exit),                         \
      OnKey(K_BACK_HELD, mcc_dir_retmenu1),               \
      OnKey(K_BACK_SOFT, mcc_dir_retmenu1),               \
      Transf(mcc_dir_item_number_accepted),               \
  }
DIR_ITEM_EDITOR(mcc_dir_edit_vms_num, TX_VMS_NUMBER);
DIR_ITEM_EDITOR(mcc_dir_edit_sh_num, TX_SH_NUMBER);
DIR_ITEM_EDITOR(mcc_dir_edit_cm_num, TX_NUMBER);
DIR_ITEM_EDITOR(mcc_dir_edit_ms_num, TX_MS_NUMBER);
DIR_ITEM_EDITOR(mcc_dir_edit_ac_num, TX_AREA_CODE);

// An empty number opens the name list to pick one; otherwise the number is
// kept and saved where the mailbox lives.
DIR_SCRIPT(mcc_dir_item_number_accepted) = {
    Task(T_VMS_PB, 1),
    If(IF_ITEM_EDIT_EMPTY, 0, mcc_dir_item_pick_number),
    Task(T_VMS_PB, 0),
    Task(T_HAND_EDITED),
    Task(T_ITEM_TAKE_NUMBER),
    If(IF_LONG_NUMBER, 1, mcc_dir_vms_long_number),
    Task(T_LIST_TYPE, DIR_LIST_VMS),
    If(IF_VMS_IN_SIM, VMS_SIM, mcc_dir_save_vms_in_sim),
    Transf(mcc_dir_save_vms_in_eeprom),
};
DIR_SCRIPT(mcc_dir_item_pick_number) = {I(MCC_EBUF, 0), Transf(mcc_dir_total_search_name_script)};
DIR_SCRIPT(mcc_dir_vms_long_number) = {Report(TX_NUMBER_TOO_LONG, REPORT_WARNING), Transf(mcc_dir_edit_vms_number)};
DIR_SCRIPT(mcc_dir_save_vms_in_sim) = {
    Bsrp(RQ_SIM_SAVE, 0, mcc_dir_sim_save_error),
    Task(T_VMS_ENTRY_STORE),
    Task(T_LOG_NUMBER_CHANGED),
    Transf(mcc_dir_vms_post_saving_action),
};
// The entry takes the edited text before the block is written from it.
DIR_SCRIPT(mcc_dir_save_vms_in_eeprom) = {
    Task(T_VMS_ENTRY_STORE),
    Task(T_ITEM_STORE),
    Task(T_LOG_NUMBER_CHANGED),
    Transf(mcc_dir_vms_post_saving_action),
};
DIR_SCRIPT(mcc_dir_vms_post_saving_action) = {
    Report(TX_SAVED),
    If(IF_CALL_AFTER_SAVE, 0, mcc_dir_item_call),
    Transf(mcc_dir_retmenu1),
};
DIR_SCRIPT(mcc_dir_item_call) = {Task(T_CALL_AFTER_SAVE, 0), Transf(mcc_dir_set_num_for_call)};

// ---------------------------------------------------------------- the mailbox list

// The messaging module's voice-mail menu: the mailbox numbers as a menu.
DIR_SCRIPT(mcc_dir_create_dyn_sel_vm) = {
    Task(T_SEL_VOICE, ITEM_MAILBOX),
    Call(mcc_dir_read_vms_list),
    Task(T_VMS_LIST),
    I(MCC_DYNMENU, SG_DIR, 0, 0, 2 | MENU_OWN_TEXTS),
    I(MCC_DYNMENU_INDICATOR),
    I(MCC_NAVIGSD, SG_DIR, 0, 0, 0, mcc_dir_vms_option),
    Transf(mcc_dir_retmenu1),
};
DIR_SCRIPT(mcc_dir_vms_option) = {
    Task(T_ITEM_CLEAR, 1),
    Task(T_VMS_INDEX, 3),
    Task(T_VMS_FROM_PB, 0),
    Task(T_CALL_AFTER_SAVE, 0),
    Task(T_EDIT_CAUSE, 0),
    Menu(3, 3, TX_OPT_EDIT_NUMBER),
    Item(MCC_NAVIGSA, TX_OPT_EDIT_NUMBER, mcc_dir_edit_vms_number),
    Item(MCC_NAVIGA, TX_OPT_EDIT_NAME, mcc_dir_change_vms_name),
    Item(MCC_NAVIGEA, TX_OPT_DELETE, mcc_dir_vms_delete_confirm),
    Transf(mcc_dir_retmenu1),
};
DIR_SCRIPT(mcc_dir_change_vms_name) = {
    Task(T_ITEM_NAME_TO_EBUF),
    Task(T_NAME_LIMIT, 3),
    Edit(ED_NAME, EDIT_KEYS, TX_ENTER_NAME),
    TakeKey(),
    OnKey(K_END, mcc_dir_exit),
    OnKey(K_BACK_HELD, mcc_dir_retmenu1),
    OnKey(K_BACK_SOFT, mcc_dir_retmenu1),
    Task(T_ITEM_NAME_EDIT),
    Task(T_LIST_TYPE, DIR_LIST_VMS),
    Task(T_NAMES_CHANGED),
    If(IF_VMS_IN_SIM, VMS_SIM, mcc_dir_save_vms_in_sim),
    Transf(mcc_dir_save_vms_in_eeprom),
};
DIR_SCRIPT(mcc_dir_vms_delete_confirm) = {
    I(MCC_CONFIRM, SG_DIR, SK_YES, SK_NO, TX_SURE_TO_DELETE, nullptr, CONFIRM_KEYS),
    TakeKey(),
    OnKey(K_SELECT, mcc_dir_vms_delete),
    OnKey(K_INT, mcc_dir_vms_delete),
    OnKey(K_SEND, mcc_dir_vms_delete),
    OnKey(K_END, mcc_dir_exit),
    Transf(mcc_dir_retmenu1),
};
DIR_SCRIPT(mcc_dir_vms_delete) = {
    Task(T_LIST_TYPE, DIR_LIST_VMS),
    If(IF_VMS_IN_SIM, VMS_SIM, mcc_dir_delete_sim_vms),
    Transf(mcc_dir_delete_eeprom_vms),
};
DIR_SCRIPT(mcc_dir_delete_sim_vms) = {Bsrp(RQ_SIM_DELETE, 0, mcc_dir_delete_error), Transf(mcc_dir_vms_deleted)};
DIR_SCRIPT(mcc_dir_delete_eeprom_vms) = {Task(T_ITEM_DELETE), Transf(mcc_dir_vms_deleted)};
DIR_SCRIPT(mcc_dir_vms_deleted) = {
    Task(T_ENTRY_DELETED_NAMES, 3),
    Report(TX_DELETED),
    Transf(mcc_dir_retmenu1),
};

// ---------------------------------------------------------------- the operator's items

// Service hotline, customer manager, mobile secretary: the stored number
// called, or its editor when there is none; the secretary's number is
// dialled after the area code, which is asked first while none is stored.
#define DIR_ITEM(name, item, then)              \
  DIR_SCRIPT(name) = {                          \
      Task(T_SEL_VOICE, item),                  \
      Call(mcc_dir_read_eeprom_vms),            \
      Task(T_VMS_INDEX, 0),                     \
      Transf(then),                             \
  }
DIR_ITEM(mcc_service_hotline, ITEM_HOTLINE, mcc_dir_vms_check_number);
DIR_ITEM(mcc_customer_manager, ITEM_MANAGER, mcc_dir_vms_check_number);
extern const t_mcc mcc_dir_secretary_check[], mcc_dir_secretary_area_saved[];
DIR_ITEM(mcc_mobile_secretary, ITEM_SECRETARY, mcc_dir_secretary_check);
DIR_SCRIPT(mcc_dir_secretary_check) = {
    If(IF_ITEM_EMPTY, 1, mcc_dir_report_vms_empty_report),
    If(IF_NO_AREA_CODE, 0, mcc_dir_cm_ms_add_ac),
    Transf(mcc_dir_set_num_for_call),
};
DIR_SCRIPT(mcc_dir_cm_ms_add_ac) = {
    Report(TX_ENTER_AREA_CODE),
    Task(T_SEL_VOICE, ITEM_AREA_CODE),
    Task(T_ITEM_TO_EBUF),
    Edit(ED_NUMBER, EDIT_KEYS, TX_AREA_CODE),
    TakeKey(),
    OnKey(K_END, mcc_dir_exit),
    OnKey(K_BACK_HELD, mcc_dir_retmenu1),
    OnKey(K_BACK_SOFT, mcc_dir_retmenu1),
    Task(T_ITEM_TAKE_NUMBER),
    If(IF_LONG_NUMBER, 1, mcc_dir_long_number_retmenu),
    Task(T_ITEM_STORE),
    Report(TX_SAVED),
    Task(T_SEL_VOICE, ITEM_SECRETARY),
    Call(mcc_dir_read_eeprom_vms),
    Transf(mcc_dir_set_num_for_call),
};
// The items' settings: the number editor of each.
#define DIR_ITEM_SETTING(name, item)          \
  DIR_SCRIPT(name) = {                        \
      Task(T_SEL_VOICE, item),                \
      Call(mcc_dir_read_eeprom_vms),          \
      Task(T_CALL_AFTER_SAVE, 0),             \
      Task(T_EDIT_CAUSE, 0),                  \
      Transf(mcc_dir_edit_vms_number),        \
  }
DIR_ITEM_SETTING(mcc_cm_create_dyn_sel_sh, ITEM_HOTLINE);
DIR_ITEM_SETTING(mcc_cm_create_dyn_sel_ms, ITEM_SECRETARY);
DIR_ITEM_SETTING(mcc_cm_create_dyn_sel_ac, ITEM_AREA_CODE);
extern const t_mcc mcc_dir_cm_option[];
DIR_SCRIPT(mcc_cm_create_dyn_sel_cm) = {
    Task(T_SEL_VOICE, ITEM_MANAGER),
    Call(mcc_dir_read_eeprom_vms),
    Task(T_CALL_AFTER_SAVE, 0),
    Task(T_EDIT_CAUSE, 0),
    Transf(mcc_dir_cm_option),
};
// The customer manager has a name too.
DIR_SCRIPT(mcc_dir_cm_option) = {
    Menu(3, 2, TX_CM_MENU),
    Item(MCC_NAVIGSA, TX_CM_MENU + 0, mcc_dir_change_vms_name),
    Item(MCC_NAVIGEA, TX_CM_MENU + 1, mcc_dir_edit_vms_number),
    Transf(mcc_dir_retmenu1),
};

// ---------------------------------------------------------------- a forwarding number

// One mailbox number goes to the forwarding editor at once; several are
// offered as a menu; none is reported.
DIR_SCRIPT(mcc_dir_vms_cf_num_get_from_vms) = {
    Task(T_SEL_VOICE, ITEM_MAILBOX),
    Transf(mcc_dir_vms_read_for_cf_num),
};
DIR_SCRIPT(mcc_dir_vms_read_for_cf_num) = {
    Call(mcc_dir_read_vms_list),
    Task(T_CF_MAILBOXES),
    If(IF_CF_MAILBOXES, 1, mcc_dir_vms_cf_num_set),
    If(IF_CF_MAILBOXES, 0, mcc_dir_vms_empty_report),
    Transf(mcc_dir_create_vms_list_cf_num_set),
};
DIR_SCRIPT(mcc_dir_vms_cf_num_set) = {Task(T_CF_MAILBOX_OUT), Transf(mcc_ss_check_return_edit_screen)};
DIR_SCRIPT(mcc_dir_vms_empty_report) = {Report(TX_VMS_EMPTY, REPORT_WARNING),
                                        Transf(mcc_ss_check_return_edit_screen)};
DIR_SCRIPT(mcc_dir_create_vms_list_cf_num_set) = {
    Task(T_CF_ROWS),
    I(MCC_DYNMENU, SG_DIR, 0, 0, 2 | MENU_OWN_TEXTS),
    I(MCC_DYNMENU_INDICATOR),
    I(MCC_NAVIGSD, SG_DIR, 0, 0, 0, mcc_dir_vms_cf_num_select),
    Transf(mcc_ss_check_return_edit_screen),
};
DIR_SCRIPT(mcc_dir_vms_cf_num_select) = {Task(T_CF_SLOT), Transf(mcc_dir_vms_cf_num_set)};

// ---------------------------------------------------------------- the phonebook as the mailbox's picker

// The picked entry becomes the item's number and its editor opens again.
DIR_SCRIPT(mcc_dir_vms_pick) = {
    If(IF_LINE_IS_SIM, 0, mcc_dir_sim_branch_to_vms),
    If(IF_LINE_IS_CARD, 0, mcc_dir_flash_branch_to_vms),
    Transf(mcc_smpb_me_dsp_scroll_continue),
};
DIR_SCRIPT(mcc_dir_sim_branch_to_vms) = {
    Bsrp(RQ_SIM_READ, 3, mcc_dir_in_vms_retmenu),
    Task(T_EDIT_CAUSE, 1),
    Task(T_HAND_SIM_ENTRY, PICK_SERVICE),
    Transf(mcc_dir_vms_picked),
};
DIR_SCRIPT(mcc_dir_flash_branch_to_vms) = {
    Task(T_SCROLL_FLAGS_OFF),
    Bsrp(RQ_CARD_READ, 5, mcc_dir_in_vms_retmenu),
    Task(T_EDIT_CAUSE, 1),
    Task(T_HAND_CARD, PICK_SERVICE),
    Transf(mcc_dir_vms_picked),
};
DIR_SCRIPT(mcc_dir_vms_picked) = {
    Task(T_SEARCH_START, 0),
    Task(T_VMS_PB, 0),
    Task(T_VMS_FROM_PB, 1),
    Transf(mcc_dir_edit_vms_number),
};
// Back without a pick: the item's editor again; END leaves.
DIR_SCRIPT(mcc_dir_in_vms_retmenu) = {
    Task(T_SEARCH_START, 0),
    Task(T_VMS_PB, 0),
    Transf(mcc_dir_edit_vms_number),
};
DIR_SCRIPT(mcc_dir_in_vms_exit) = {
    Task(T_SEARCH_START, 0),
    Task(T_VMS_PB, 0),
    Transf(mcc_dir_exit),
};
