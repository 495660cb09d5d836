// Fixed dialling on and off: PIN2 first, then the SIM's restriction
// changed.
#include "dir9flow.h"

using namespace dirflow;

extern const t_mcc mcc_sec_pin2_entry_1[];

namespace {
enum : u16 { IF_QUIET_ERROR = 8, T_READ_OK = 17, RQ_RESTRICTION = 5, FDN_SET_ON = 1, FDN_SET_OFF = 0,
             RQ_RESTRICTION_READ = 4, RQ_FDN_INFO = 26 };
}  // namespace

extern const t_mcc mcc_dir_fdn_enabled[], mcc_dir_fdn_disabled[], mcc_dir_general_error_for_fdn[],
    mcc_dir_fdn_already_on[], mcc_dir_fdn_already_off[];

DIR_SCRIPT(mcc_dir_fdn_on) = {
    If(IF_FDN_ON, 0, mcc_dir_fdn_already_on),
    Call(mcc_sec_pin2_entry_1),
    Transf(mcc_dir_fdn_enabled),
};
DIR_SCRIPT(mcc_dir_fdn_off) = {
    If(IF_FDN_OFF, 0, mcc_dir_fdn_already_off),
    Call(mcc_sec_pin2_entry_1),
    Transf(mcc_dir_fdn_disabled),
};
DIR_SCRIPT(mcc_dir_fdn_enabled) = {
    Bsrp(RQ_RESTRICTION, FDN_SET_ON, mcc_dir_general_error_for_fdn),
    Report(TX_FDN_ENABLED),
    Transf(mcc_dir_retmenu1),
};
DIR_SCRIPT(mcc_dir_fdn_disabled) = {
    Bsrp(RQ_RESTRICTION, FDN_SET_OFF, mcc_dir_general_error_for_fdn),
    Report(TX_FDN_DISABLED),
    Transf(mcc_dir_retmenu1),
};
DIR_SCRIPT(mcc_dir_fdn_already_on) = {Report(TX_FDN_ALREADY_ON, REPORT_WARNING), Transf(mcc_dir_retmenu1)};
DIR_SCRIPT(mcc_dir_fdn_already_off) = {Report(TX_FDN_ALREADY_OFF, REPORT_WARNING), Transf(mcc_dir_retmenu1)};
// The error text of the reply, unless the reply asked for none.
DIR_SCRIPT(mcc_dir_general_error_for_fdn) = {
    Task(T_READ_OK, 0),
    If(IF_QUIET_ERROR, 0, mcc_dir_retmenu1),
    ReportBuffer(REPORT_ERROR),
    Transf(mcc_dir_retmenu1),
};

// The SIM's restriction read again and its state told to the other
// processor (an indication: nothing is awaited).
DIR_SCRIPT(mcc_dir_fdn_status) = {
    Bsrp(RQ_RESTRICTION_READ, 0, mcc_dir_return),
    I(MCC_BS, SG_DIR, RQ_FDN_INFO),
    Return(),
};
