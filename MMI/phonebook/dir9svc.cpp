// The service-number list, the management menu with the memory status, and
// the lists' sizes for the engineering page.
#include "dir9flow.h"
#include "smtp.h"

using namespace dirflow;

namespace {
// T_LIST_TYPE chooses a SIM list and the RQ_STATUS after it asks about that list, so the two
// belong together and in this order throughout. The service numbers are read one by one into a
// menu whose lines can be called. Management comes as two menus that differ only in how delete all
// is entered. The size page walks through four lists, and after the first a failed reply moves on
// to the next step instead of ending the page.
enum : u16 { IF_SDN_READ_ALL = 44, T_SDN_MENU = 108, T_SDN_NUMBER_TO_EBUF = 109, T_MEMORY_VIEW = 47,
             SDN_ORIGIN = 15, RQ_LIST_READ = 20, SDN_READ = 8, T_LIST_INFO = 193, INFO_NO_FDN = 18,
             ED_TASK_PAGE_LINES = 141, ANY_KEY = 0x7FFF };
}  // namespace

// Declared ahead because scripts name ones defined further down, such as the shared "not
// available" report.
extern const t_mcc mcc_dir_svc_read_sdn[], mcc_dir_svc_read_sdn_next[], mcc_dir_svc_svc_dir[],
    mcc_dir_svc_item_selection[], mcc_dir_svc_not_available_err[], mcc_dir_mgn_memstatus[],
    mcc_dir_mgn_memstatus_view[], mcc_dir_phonebook_info_fdn_support[], mcc_dir_phonebook_info_no_fdn[],
    mcc_dir_phonebook_info_own[], mcc_dir_phonebook_info_sdn[], mcc_dir_phonebook_info_display[];

// ---------------------------------------------------------------- service numbers

DIR_SCRIPT(mcc_dir_set_type_sdn) = {
    Task(T_ADDNEW_FLAG, 0),
    Task(T_LIST_TYPE, DIR_LIST_ADN),
    Bsrp(RQ_STATUS, 0, mcc_dir_not_init_error),
    Task(T_LIST_TYPE, DIR_LIST_SDN),
    Bsrp(RQ_STATUS, 0, mcc_dir_svc_not_available_err),
    Transf(mcc_dir_svc_read_sdn),
};
// Every entry read, one request each, then the list.
DIR_SCRIPT(mcc_dir_svc_read_sdn) = {
    If(IF_NO_SDN, 0, mcc_dir_svc_not_available_err),
    Transf(mcc_dir_svc_read_sdn_next),
};
// Loops by transferring to itself, one read per pass. With three entries it sends three requests,
// and the fourth pass finds all read and opens the list. A failed read also opens the list, with
// what has been read so far.
DIR_SCRIPT(mcc_dir_svc_read_sdn_next) = {
    If(IF_SDN_READ_ALL, 0, mcc_dir_svc_svc_dir),
    Bsrp(RQ_LIST_READ, SDN_READ, mcc_dir_svc_svc_dir),
    Transf(mcc_dir_svc_read_sdn_next),
};
// T_SDN_MENU prepares the lines before the menu is drawn. One navigation step serves every line,
// so the selection script has to find the chosen entry itself.
DIR_SCRIPT(mcc_dir_svc_svc_dir) = {
    Task(T_SDN_MENU),
    I(MCC_DYNMENU, SG_DIR, 0, 0, 2 | MENU_OWN_TEXTS),
    I(MCC_DYNMENU_INDICATOR),
    I(MCC_NAVIGSD, SG_DIR, 0, 0, 0, mcc_dir_svc_item_selection),
    Transf(mcc_dir_retmenu1),
};
// The flags are cleared only once a number is in the buffer, so an entry without one is reported
// with them untouched.
DIR_SCRIPT(mcc_dir_svc_item_selection) = {
    Task(T_CALL_ORIGIN, 1, SDN_ORIGIN),
    Task(T_SDN_NUMBER_TO_EBUF),
    If(IF_EBUF_EMPTY, 0, mcc_dir_card_no_number),
    Task(T_FLAGS_OFF),
    Transf(mcc_call_mo_setup),
};
// Shared by two cases: the SIM refuses the list's status, or the list has no entries.
DIR_SCRIPT(mcc_dir_svc_not_available_err) = {Report(TX_SERVICE_NOT_AVAILABLE, REPORT_WARNING),
                                             Transf(mcc_dir_retmenu1)};

// ---------------------------------------------------------------- management

extern const t_mcc mcc_dir_delete_all_before_fdn_check[];
// Delete all goes through a fixed-dialling check first, unlike in the FDN menu below.
DIR_SCRIPT(mcc_dir_mgn) = {
    Menu(2, 5, TX_MGN_COPY_ALL),
    Item(MCC_NAVIGSA, TX_MGN_COPY_ALL, mcc_dir_copy_all),
    Item(MCC_NAVIGA, TX_MGN_DELETE_ALL, mcc_dir_delete_all_before_fdn_check),
    Item(MCC_NAVIGA, TX_MGN_MEMORY_STATUS, mcc_dir_mgn_memstatus),
    Item(MCC_NAVIGA, TX_MGN_SEND_BY_IRDA, mcc_dir_irda_send_one),
    Item(MCC_NAVIGEA, TX_MGN_SEND_ALL_BY_IRDA, mcc_dir_irda_send_all),
    Transf(mcc_dir_retmenu1),
};
// Management on the FDN menu: its delete all always offers the FDN list
// (fixed dialling on, so the SIM supports it).
extern const t_mcc mcc_dir_delete_all[], mcc_dir_fdn_del_all[];
// Memory status is the same script as in the normal menu, and it answers "Not allowed" while fixed
// dialling is on.
DIR_SCRIPT(mcc_dir_mgn_fdn) = {
    Menu(2, 5, TX_MGN_COPY_ALL),
    Item(MCC_NAVIGSA, TX_MGN_COPY_ALL, mcc_dir_copy_all),
    Item(MCC_NAVIGA, TX_MGN_DELETE_ALL, mcc_dir_fdn_del_all),
    Item(MCC_NAVIGA, TX_MGN_MEMORY_STATUS, mcc_dir_mgn_memstatus),
    Item(MCC_NAVIGA, TX_MGN_SEND_BY_IRDA, mcc_dir_irda_send_one),
    Item(MCC_NAVIGEA, TX_MGN_SEND_ALL_BY_IRDA, mcc_dir_irda_send_all),
    Transf(mcc_dir_retmenu1),
};
// Skips mcc_dir_delete_all_before_fdn_check and goes directly to the delete menu.
DIR_SCRIPT(mcc_dir_fdn_del_all) = {Transf(mcc_dir_delete_all)};
// Both the SIM's and the cards' status must have arrived before the counts are drawn; if either
// fails, the error is shown instead of half a page.
DIR_SCRIPT(mcc_dir_mgn_memstatus) = {
    If(IF_FDN_ON, 0, mcc_dir_fdn_not_allowed),
    Task(T_LIST_TYPE, DIR_LIST_ADN),
    Bsrp(RQ_STATUS, 0, mcc_dir_not_init_error),
    Bsrp(RQ_CARD_STATUS, 5, mcc_dir_not_init_error),
    Transf(mcc_dir_mgn_memstatus_view),
};
// The used and total counts; any key goes back.
DIR_SCRIPT(mcc_dir_mgn_memstatus_view) = {
    Task(T_MEMORY_VIEW, 1),
    I(MCC_GETKEY, 0, 0, VIEW_KEYS),
    TakeKey(),
    OnKey(K_END, mcc_dir_exit),
    Transf(mcc_dir_retmenu1),
};

// ---------------------------------------------------------------- list sizes

// The ADN, FDN, own-number and service-number lists' sizes and name
// lengths, four lines; any key goes back.
DIR_SCRIPT(mcc_dir_phonebook_info) = {
    Task(T_LIST_TYPE, DIR_LIST_ADN),
    Bsrp(RQ_STATUS, 0, mcc_dir_not_init_error),
    Task(T_LIST_INFO, DIR_LIST_ADN),
    IfOf(SG_SEC, SEC_IF_FDN_SUPPORTED, 0, mcc_dir_phonebook_info_fdn_support),
    Transf(mcc_dir_phonebook_info_no_fdn),
};
// A SIM that supports FDN may still refuse its status; the line is then filled as if there were no
// FDN list.
DIR_SCRIPT(mcc_dir_phonebook_info_fdn_support) = {
    Task(T_LIST_TYPE, DIR_LIST_FDN),
    Bsrp(RQ_STATUS, 0, mcc_dir_phonebook_info_no_fdn),
    Task(T_LIST_INFO, DIR_LIST_FDN),
    Transf(mcc_dir_phonebook_info_own),
};
// INFO_NO_FDN stands in for a list type, so the FDN line is filled without asking the SIM.
DIR_SCRIPT(mcc_dir_phonebook_info_no_fdn) = {Task(T_LIST_INFO, INFO_NO_FDN), Transf(mcc_dir_phonebook_info_own)};
// Reply and error lead to the same place, so a SIM without own numbers does not stop the page.
DIR_SCRIPT(mcc_dir_phonebook_info_own) = {
    Task(T_LIST_TYPE, DIR_LIST_OWN),
    Bsrp(RQ_STATUS, 0, mcc_dir_phonebook_info_sdn),
    Transf(mcc_dir_phonebook_info_sdn),
};
// Here too an error goes on to the display.
DIR_SCRIPT(mcc_dir_phonebook_info_sdn) = {
    Task(T_LIST_TYPE, DIR_LIST_SDN),
    Bsrp(RQ_STATUS, 0, mcc_dir_phonebook_info_display),
    Transf(mcc_dir_phonebook_info_display),
};
// The list type is set back to ADN before the wait, so the service list does not stay selected
// afterwards. END is not tested, so it goes back like the other keys, whereas in the memory status
// it leaves the phonebook.
DIR_SCRIPT(mcc_dir_phonebook_info_display) = {
    Task(T_LIST_INFO, DIR_LIST_SDN),
    Task(T_LIST_TYPE, DIR_LIST_ADN),
    I(MCC_TASK, SG_ED, ED_TASK_PAGE_LINES),
    I(MCC_GETKEY, 0, 0, ANY_KEY),
    I(MCC_RETMENU, 0),  // the engineering SIM menu it was opened from
};
