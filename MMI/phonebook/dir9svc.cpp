// The service-number list and the management menu with the memory status.
#include "dir9flow.h"

using namespace dirflow;

namespace {
enum : u16 { IF_SDN_READ_ALL = 44, T_SDN_MENU = 108, T_SDN_NUMBER_TO_EBUF = 109, T_MEMORY_VIEW = 47,
             SDN_ORIGIN = 15, RQ_LIST_READ = 20, SDN_READ = 8 };
}  // namespace

extern const t_mcc mcc_dir_svc_read_sdn[], mcc_dir_svc_read_sdn_next[], mcc_dir_svc_svc_dir[],
    mcc_dir_svc_item_selection[], mcc_dir_svc_not_available_err[], mcc_dir_mgn_memstatus[],
    mcc_dir_mgn_memstatus_view[];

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
DIR_SCRIPT(mcc_dir_svc_read_sdn_next) = {
    If(IF_SDN_READ_ALL, 0, mcc_dir_svc_svc_dir),
    Bsrp(RQ_LIST_READ, SDN_READ, mcc_dir_svc_svc_dir),
    Transf(mcc_dir_svc_read_sdn_next),
};
DIR_SCRIPT(mcc_dir_svc_svc_dir) = {
    Task(T_SDN_MENU),
    I(MCC_DYNMENU, SG_DIR, 0, 0, 2 | MENU_OWN_TEXTS),
    I(MCC_DYNMENU_INDICATOR),
    I(MCC_NAVIGSD, SG_DIR, 0, 0, 0, mcc_dir_svc_item_selection),
    Transf(mcc_dir_retmenu1),
};
DIR_SCRIPT(mcc_dir_svc_item_selection) = {
    Task(T_CALL_ORIGIN, 1, SDN_ORIGIN),
    Task(T_SDN_NUMBER_TO_EBUF),
    If(IF_EBUF_EMPTY, 0, mcc_dir_card_no_number),
    Task(T_FLAGS_OFF),
    Transf(mcc_call_mo_setup),
};
DIR_SCRIPT(mcc_dir_svc_not_available_err) = {Report(TX_SERVICE_NOT_AVAILABLE, REPORT_WARNING),
                                             Transf(mcc_dir_retmenu1)};

// ---------------------------------------------------------------- management

DIR_SCRIPT(mcc_dir_mgn) = {
    Menu(2, 3, TX_COPY_ALL),
    Item(MCC_NAVIGSA, TX_COPY_ALL, nullptr),
    Item(MCC_NAVIGA, TX_DELETE_ALL, nullptr),
    Item(MCC_NAVIGEA, TX_MEMORY_STATUS, mcc_dir_mgn_memstatus),
    Transf(mcc_dir_retmenu1),
};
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
